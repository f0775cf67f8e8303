// The replacement and deletion of a group's events that the group dialogs use: every matched event once,
// whatever shares its begin, the recording's first event included; events that went with an earlier step
// passed over; the run markers of the record sequence changed where they are.
#include "tracescope/groups/grpevents.h"

#include <gtest/gtest.h>

#include <vector>

#include "groupdialogtest.h"

namespace {

using groupdialogtest::ShownEvent;
using groupdialogtest::GroupDialogTest;
using groupdialogtest::GroupSpec;
using groupdialogtest::ItemSpec;

class GroupEvents : public GroupDialogTest {};

auto NamedInGroup(const char* group, const char* name) {
  return [group = CString(group), name = CString(name)](const CStatusItem& item) {
    return item.GetGroup()->GetGroupName() == group && item.GetName().CompareNoCase(name) == 0;
  };
}

// Three of the five events named "A" in any case share their begin with a "B"; the first lies at the
// recording's first position (extent 1, the shortest at sample 0, before the sample section).
TEST_F(GroupEvents, EveryMatchedEventIsReplacedOrDeletedOnceWhateverSharesItsBegin) {
  const GroupSpec marks{"AAAAAAAA-1796-405F-8D4A-BAFC8E385163", "Marke", 3, 0, 7, 1};
  const GroupSpec other{"AAAAAAAA-1796-405F-8D4A-BAFC8E385163", "Andere", 3, 0, 7, 1};
  const std::vector<ItemSpec> items = {{0, 0, 10, "A"},    {0, 256, 300, "A"}, {0, 256, 300, "a"}, {0, 256, 300, "B"},
                                       {0, 256, 300, "A"}, {0, 512, 600, "A"}, {1, 256, 300, "A"}};
  const struct {
    const char* what;
    bool remove;
    int answer;
    std::vector<ShownEvent> left;
  } cases[] = {
      {"rename", false, 5,
       {{"Neu", 0xFF, 0}, {"B", 0x00FF00, 256}, {"Neu", 0xFF, 256}, {"Neu", 0xFF, 256}, {"Neu", 0xFF, 256},
        {"Neu", 0xFF, 512}}},
      {"delete", true, 5, {{"B", 0x00FF00, 256}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(Open({marks, other}, items), nullptr);
    ASSERT_EQ(set->GetStatusItemAt(0)->GetGroup(), Group("Marke"));
    ASSERT_EQ(set->GetStatusItemAt(0)->GetBeginSample(), 0);
    hints.counts.clear();
    const int answer =
        c.remove ? DeleteGroupEvents(set, NamedInGroup("Marke", "a"))
                 : ReplaceGroupEvents(
                       set, NamedInGroup("Marke", "a"),
                       [](CStatusItem& copy) {
                         copy.SetName("Neu");
                         copy.SetColor(0xFF);
                       },
                       "test");
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(Events("Marke"), c.left);
    EXPECT_EQ(FileEvents("Marke"), static_cast<int>(c.left.size()));
    EXPECT_EQ(Events("Andere"), (std::vector<ShownEvent>{{"A", 0x00FF00, 256}}));
    // Told once per event: a replacement before it changes, each a removal and (replaced) an addition.
    EXPECT_EQ(Hints(CVSigFile::kHintItemChanged), c.remove ? 0 : 5);
    EXPECT_EQ(Hints(CVSigFile::kHintItemRemoving), 5);
    EXPECT_EQ(Hints(CVSigFile::kHintItemAdded), c.remove ? 0 : 5);
    set->Close();
    set = nullptr;
  }
}

// 20,000 events of one group, eight to a begin. About 7 s under the sanitizers (1 s without): each replacement
// moves the file set's and the signal file's sorted arrays of 20,000 entries four times.
TEST_F(GroupEvents, TwentyThousandEventsAreEachRecolouredOnce) {
  const GroupSpec many{"AAAAAAAA-1796-405F-8D4A-BAFC8E385163", "Viele", 3, 0, 7, 0};
  std::vector<ItemSpec> items;
  for (LONG i = 0; i < 20000; ++i) items.push_back({0, i / 8, i / 8, "x"});
  ASSERT_NE(Open({many}, items, 40), nullptr);
  ASSERT_EQ(Events("Viele").size(), 20000u);
  hints.counts.clear();
  const CStatusGroup* group = Group("Viele");
  EXPECT_EQ(ReplaceGroupEvents(
                set, [group](const CStatusItem& item) { return item.GetGroup() == group; },
                [](CStatusItem& copy) { copy.SetColor(0x123456); }, "test"),
            20000);
  EXPECT_EQ(Hints(CVSigFile::kHintItemChanged), 20000);
  const std::vector<ShownEvent> events = Events("Viele");
  ASSERT_EQ(events.size(), 20000u);
  for (size_t i = 0; i < events.size(); ++i) {
    ASSERT_EQ(events[i].color, 0x123456u) << i;
    ASSERT_EQ(events[i].begin, static_cast<LONG>(i / 8)) << i;
  }
  EXPECT_EQ(FileEvents("Viele"), 20000);
}

// Sample sections over records 0-3 and 5-9 leave a gap at record 4: the second run begins with a run
// marker of the recording-start group, and a calibration section over records 2-7 (a section group that
// is not shown) stands there twice.
TEST_F(GroupEvents, ARunMarkerChangesWhereItIsAndASectionCrossingAGapIsReplacedOnce) {
  const GroupSpec calibration{StsGroupId::kCalibrationSection, "Kalibrationsabschnitt", 1, 0, 7, 1};
  ASSERT_NE(Open({filesettest::StartGroup(), filesettest::SectionGroup(), calibration},
                 {{1, 0, 255, "Abschnitt"}, {1, 320, 639, "Abschnitt"}, {2, 128, 511, "Kalibrierung"}}, 10, 0, false),
            nullptr);
  // The calibration sections do not make the sequence.
  set->ShowSectionGroup(set->GetSectionGroupNumber(Group("Kalibrationsabschnitt")), FALSE);
  set->ApplySectionLayout(nullptr);
  ASSERT_EQ(set->GetNumRecords(), 9);
  ASSERT_EQ(Events("Aufzeichnungsbeginn").size(), 1u);
  ASSERT_EQ(Events("Kalibrationsabschnitt").size(), 2u);

  const CStatusGroup* start = Group("Aufzeichnungsbeginn");
  EXPECT_EQ(ReplaceGroupEvents(
                set, [start](const CStatusItem& item) { return item.GetGroup() == start; },
                [](CStatusItem& copy) { copy.SetColor(0xFF); }, "test"),
            1);
  EXPECT_EQ(Events("Aufzeichnungsbeginn"), (std::vector<ShownEvent>{{"", 0xFF, 256}}));
  EXPECT_EQ(FileEvents("Aufzeichnungsbeginn"), 0) << "the marker was written into the recording";

  const CStatusGroup* sections = Group("Kalibrationsabschnitt");
  EXPECT_EQ(ReplaceGroupEvents(
                set, [sections](const CStatusItem& item) { return item.GetGroup() == sections; },
                [](CStatusItem& copy) { copy.SetColor(0xFF00); }, "test"),
            1);
  EXPECT_EQ(FileEvents("Kalibrationsabschnitt"), 1);
  for (const ShownEvent& e : Events("Kalibrationsabschnitt")) EXPECT_EQ(e.color, 0xFF00u);
}

// A section of a kind with dependent detections takes the detections inside it along; those it took are
// passed over, the one outside it is deleted on its own.
TEST_F(GroupEvents, DetectionsDeletedWithTheirSectionArePassedOver) {
  const GroupSpec section{"5D9F7244-502D-494c-8288-E5275C75AA4C", "Sektion", 3, 0, 7, 0};
  const GroupSpec detections{"DDE23DE2-238D-4296-A1AD-ECB325D49048", "Erkennung", 2, 0, 7, 0};
  ASSERT_NE(Open({section, detections},
                 {{0, 256, 1023, "X"}, {1, 300, 300, "X"}, {1, 400, 400, "X"}, {1, 1500, 1500, "X"}, {1, 1600, 1600, "Y"}}),
            nullptr);
  const auto named = [](const CStatusItem& item) { return item.GetName() == "X"; };
  EXPECT_EQ(DeleteGroupEvents(set, named), 4);
  EXPECT_EQ(Events("Sektion"), std::vector<ShownEvent>{});
  EXPECT_EQ(Events("Erkennung"), (std::vector<ShownEvent>{{"Y", 0x00FF00, 1600}}));
  EXPECT_EQ(FileEvents("Erkennung"), 1);
}

}  // namespace
