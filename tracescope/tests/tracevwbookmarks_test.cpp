// The trace view's stored display states: placing bookmarks, the properties they keep, going back to them,
// applying stored settings from bookmarks and observed traces, the traces as observed on page moves and
// the bookmark commands with the bookmark-kind box.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "filtertest.h"
#include "platform/ui/testdriver.h"
#include "tracescope/tools/voltagemapcursortool.h"
#include "traceviewtest.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/reviewbars/chnnlbar.h"

namespace {

using traceviewtest::GroupSpec;
using traceviewtest::ItemSpec;
using traceviewtest::ProbeView;
using traceviewtest::SignalSpec;
using Properties = std::vector<std::pair<CString, CString>>;

// Checks how the trace view keeps its display state in bookmark items and brings it back.
// AddBookmark writes the montage, time scale, filters and channel values into an item's
// properties, and GoToBookmark looks for an item by kind and direction, moves the page there and
// applies what it holds. Items of the observed group are applied as the page moves through their
// ranges. ApplyStoredSettings is also called directly, with 1 for bookmarks and 2 for observed
// traces. The fixture opens a recording with four channels, and results are read from the view,
// its display file and the program's configuration.
constexpr char kBookmarks[] = "8D1996CC-55A2-41B7-9477-839A46DE2ABE";
// The id of the observed group. Groups are looked up by id; a group that merely has the right name
// does not count.
constexpr char kObserved[] = "1A81FC5E-4022-44FF-9ABC-483925EF8D19";
constexpr COLORREF kOrange = RGB(253, 134, 2);
constexpr LONG kBookmarkRecords = 400;  // 64 samples each at 256 Hz: 100 s
// The order matters: a new bookmark group must list its properties in this sequence, as the first
// test compares them index by index.
const char* const kKeys[] = {"Montage",      "TimeScale",     "MMSec",         "LFperType", "HFperType",
                             "NOTCHperType", "CurentSelType", "FilterperChan", "LFperChan", "HFperChan",
                             "NOTCHperChan", "Channels",      "Sensitivities", "Baselines", "Widths",
                             "Channel Type", "Grids",         "Type"};

// Three EEG channels and an ECG channel (type 2); display montages "Quer" (four channels) and "Kurz" (two).
SignalSpec FourChannels() {
  SignalSpec signal;
  signal.channels = {{"E1", 1, 256}, {"E2", 1, 256}, {"E3", 1, 256}, {"EKG", 2, 256}};
  // In these tests command 32777 shows "Quer" and 32776 the recording montage "Rec". "Kurz" has
  // two channels, so a channel list of three entries cannot fit it.
  signal.montages = {{"Quer", {{"E1-E2", "E1-E2"}, {"E2-E3", "E2-E3"}, {"E3-E1", "E3-E1"}, {"EKG", "EKG"}}},
                     {"Kurz", {{"E1-E2", "E1-E2"}, {"EKG", "EKG"}}}};
  return signal;
}

GroupSpec BookmarkGroup() { return {kBookmarks, "Lesezeichen", 3, 0, 7, 0}; }
GroupSpec ObservedGroup() { return {kObserved, "Beobachtet", 3, 0, 7, 0}; }

// A bookmark or observed item of group `group` at the record, with the properties.
ItemSpec BookmarkAt(int group, LONG record, Properties properties, const char* name = "B1") {
  // The group is an index into the list given to OpenFour. Begin and end are the same sample, so
  // the item marks a point: record 40 is sample 2560.
  return {group, record * 64, record * 64, name, -1, {}, std::move(properties)};
}

// Keeps the open view in m_view for the helpers. The accessors below go through it or through the
// document without a check, so they may be used once OpenFour has returned a view.
class TraceViewBookmarks : public traceviewtest::TraceViewTest {
 protected:
  void SetUp() override {
    TraceViewTest::SetUp();
    // The names that the stored settings refer to have to exist as filters. A name outside this
    // set, such as "Fehlt", brings up the missing-filter message.
    filtertest::FilterSetScope::Set({{"Tief 20", 2}, {"Hoch 30", 1}, {"Kerbe", 3}});
    // Boxes and beeps are collected until they are taken. Taking them here means that a test
    // counts its own.
    uitest::TakeMessageBoxes();
    uitest::TakeBeeps();
  }
  ProbeView* OpenFour(std::vector<GroupSpec> groups = {}, std::vector<ItemSpec> items = {}, LONG records = kBookmarkRecords) {
    MakeProgram();
    // The view is replaced on each call, so a test may open a second program after it has closed
    // the first.
    m_view = Open(records, std::move(groups), std::move(items), FourChannels());
    uitest::PumpMessages();
    if (m_view) SecondsPerPage(m_view, 10, 800);
    return m_view;
  }
  CDspFile* file() const { return m_view->GetDspFile(); }
  CVSigFile* fileSet() const { return doc->GetVSigFile(); }
  const CStatusGroup* Group(const char* id) const { return CTraceView::FindGroupById(fileSet(), id, TRUE); }
  // The items of the group, in the recording's order.
  std::vector<CStatusItem*> Items(const char* id) const {
    std::vector<CStatusItem*> items;
    for (int i = 0; i < fileSet()->GetNumStatusItems(); ++i) {
      CStatusItem* item = fileSet()->GetStatusItemAt(i);
      // Items without a group are passed over. Several tests place bookmarks at one point and read
      // the newest with back() or by index, so they rely on equal times keeping the order of
      // placing.
      if (item->GetGroup() && item->GetGroup()->GetGroupID() == id) items.push_back(item);
    }
    return items;
  }
  // A settings item outside the recording, of a group with every key.
  const CStatusItem& Stored(const std::map<std::string, std::string>& values) {
    // The group gets every key before the item is made, and the item then receives values for the
    // keys in the map; the others stay without one.
    for (const char* key : kKeys) m_group.AddProperty(key, "");
    // The new item replaces the previous one, so a reference returned earlier is no longer valid
    // after the next call.
    m_item = std::make_unique<CStatusItem>(&m_group, 0, CSDateTime(), 0, CSDateTime(), "", "B1", "", 0, 1);
    for (const auto& [key, value] : values) m_item->SetPropertyValueAt(key.c_str(), value.c_str());
    return *m_item;
  }
  // A montage's state that bookmarks keep.
  void SetState() {
    // The four values differ in sign and size, so a list stored in the wrong order or with lost
    // decimals would be noticed.
    file()->SetSensitivity(0, 7.5f);
    file()->SetSensitivity(1, -15.0f);
    file()->SetSensitivity(2, 0.25f);
    file()->SetSensitivity(3, 100.0f);
    for (int c = 0; c < 4; ++c) file()->SetBaseLine(c, c == 2 ? -1.5f : 0.0f);
    // Channel 1 is hidden, channel 3 gets a grid and channel 2 its own filters. In the stored T
    // and F lists these become TFTT, FFFT and FFTF.
    file()->ShowChannel(1, 0);
    file()->SetGridOn(3, 1);
    file()->SetFilterPerChannelOn(2, 1);
    file()->SetLowFilterOfChannel(2, "Tief 20");
    file()->SetHighFilterOfChannel(2, "Hoch 30");
    file()->SetNotchOfChannel(2, 1);
    // All 32 types are cleared first, because the expected lists name every type and must not
    // depend on filters that were set before.
    for (int t = 1; t <= 32; ++t) {
      file()->SetLowFilterOfType(t, "<NONE>");
      file()->SetHighFilterOfType(t, "<NONE>");
      file()->SetNotchOfType(t, 0);
    }
    // Types count from 1. The low filter is set on the first type and the high filter on the last,
    // so the two ends of the stored lists are covered.
    file()->SetLowFilterOfType(1, "Tief 20");
    file()->SetHighFilterOfType(32, "Hoch 30");
    file()->SetNotchOfType(2, 1);
    file()->SetTypeForFilter(1);
  }

  // The item refers to the group, and members are destroyed in reverse order, so declaring the
  // group before the item lets it outlive the item.
  ProbeView* m_view = nullptr;
  CStatusGroup m_group;
  std::unique_ptr<CStatusItem> m_item;
};

// ---- Placing a bookmark ----------------------------------------------------------------------------------------

TEST_F(TraceViewBookmarks, AFirstBookmarkMakesTheGroupAndLiesTenPointsAfterThePageStart) {
  ASSERT_NE(OpenFour(), nullptr);
  // The page starts at record 40 and not at 0, so a bookmark placed relative to the recording's
  // start would be caught.
  m_view->MoveCursor(40, 0, FALSE, FALSE);
  m_view->AddBookmark(TRUE);
  const CStatusGroup* group = Group(kBookmarks);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetGroupID(), kBookmarks);
  EXPECT_EQ(group->GetGroupName(), GetDefaultGroupName(kBookmarks));
  EXPECT_EQ(group->GetGroupDescription(), "");
  EXPECT_EQ(group->GetGroupType(), 3u);
  EXPECT_EQ(group->GetGroupFlags(), 0u);
  EXPECT_EQ(group->GetGroupExtent(), 0u);
  EXPECT_EQ(group->GetGroupChannelType(), 0xFFFFFFFFu);
  EXPECT_EQ(group->GetGroupColor(), kOrange);
  EXPECT_EQ(group->GetGroupAccess(), 6u);
  EXPECT_EQ(group->GetGroupVisibility(), 1u);
  EXPECT_EQ(group->GetGroupEventNameType(), 1u);
  ASSERT_EQ(group->GetNumDefaultEventNames(), 2);
  EXPECT_EQ(group->GetDefaultEventNameAt(0), "B1");
  EXPECT_EQ(group->GetDefaultEventNameAt(1), "B2");
  EXPECT_EQ(group->GetDefaultEventColorAt(0), kOrange);
  EXPECT_EQ(group->GetDefaultEventColorAt(1), kOrange);
  // The count is asserted before the loop, which indexes kKeys with the group's own property
  // numbers.
  ASSERT_EQ(group->GetNumProperties(), static_cast<int>(std::size(kKeys)));
  for (int k = 0; k < group->GetNumProperties(); ++k) {
    EXPECT_EQ(group->GetPropertyKeyAt(k), kKeys[k]);
    EXPECT_EQ(group->GetPropertyDescriptionAt(k), GetGroupPropertyDesc(kBookmarks, kKeys[k]));
  }
  const std::vector<CStatusItem*> items = Items(kBookmarks);
  ASSERT_EQ(items.size(), 1u);
  CRect page;
  m_view->GetPageRect(&page);
  // The expected place is worked out from the page's left edge plus 10 display points, turned into
  // a sample. It must lie beyond 40 * 64 = 2560, the page's first sample.
  const LONG sample = file()->DisplayPointToSample(m_view->XToPoint(page.left) + 10);
  EXPECT_EQ(items[0]->GetBeginSample(), sample);
  EXPECT_EQ(items[0]->GetEndSample(), sample);
  EXPECT_GT(sample, 40 * 64);
  EXPECT_EQ(items[0]->GetName(), "B1");
  EXPECT_EQ(items[0]->GetColor(), kOrange);
  EXPECT_STREQ(items[0]->GetPropertyValueAt("Type"), "1");
  // The second kind.
  m_view->AddBookmark(FALSE);
  // The group already exists now, so the second call adds an item to it and makes no other group.
  ASSERT_EQ(Items(kBookmarks).size(), 2u);
  EXPECT_EQ(Items(kBookmarks)[1]->GetName(), "B2");
  EXPECT_STREQ(Items(kBookmarks)[1]->GetPropertyValueAt("Type"), "2");
}

TEST_F(TraceViewBookmarks, AnEmptyPageRectangleAndAGroupWithOneDefaultName) {
  ASSERT_NE(OpenFour(), nullptr);
  // A page rectangle without width: display point 10.
  m_view->SetPageWidth(0);
  m_view->AddBookmark(TRUE);
  ASSERT_EQ(Items(kBookmarks).size(), 1u);
  // With no page width there is no left edge to start from, and the 10 points count from the start
  // of the recording.
  EXPECT_EQ(Items(kBookmarks)[0]->GetBeginSample(), file()->DisplayPointToSample(10));
  // A group with one default event: its name and colour for the first kind, "B2" added for the second.
  auto* group = const_cast<CStatusGroup*>(Group(kBookmarks));
  // Removing the second default event leaves a group as a user might have changed it. Name and
  // colour of the first kind must then come from the group and not from the built-in "B1".
  group->DeleteDefaultEventAt(1);
  group->SetDefaultEventAt(0, "Eins", RGB(1, 2, 3));
  m_view->AddBookmark(TRUE);
  EXPECT_EQ(Items(kBookmarks)[1]->GetName(), "Eins");
  EXPECT_EQ(Items(kBookmarks)[1]->GetColor(), RGB(1, 2, 3));
  m_view->AddBookmark(FALSE);
  // Placing the second kind has added the missing default event to the group itself, not just to
  // the new item.
  ASSERT_EQ(group->GetNumDefaultEventNames(), 2);
  EXPECT_EQ(group->GetDefaultEventNameAt(1), "B2");
  EXPECT_EQ(group->GetDefaultEventColorAt(1), kOrange);
  EXPECT_EQ(Items(kBookmarks)[2]->GetName(), "B2");
}

TEST_F(TraceViewBookmarks, AGroupOfTheBookmarkGroupsNameBlocksIt) {
  const CString name = GetDefaultGroupName(kBookmarks);
  // The id is a different one, so the lookup by id finds no bookmark group, but the name it would
  // need is taken.
  ASSERT_NE(OpenFour({{"11111111-2222-3333-4444-555555555555", name, 3, 0, 7, 0}}), nullptr);
  // The answer is arranged before the call, since the message box opens while AddBookmark runs.
  uitest::AnswerMessageBox(IDOK);
  m_view->AddBookmark(TRUE);
  EXPECT_EQ(Group(kBookmarks), nullptr);
  EXPECT_EQ(fileSet()->GetNumStatusItems(), 1);
  const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  CString expected;
  expected.Format(KvtLoadString(61403), name.GetString());
  EXPECT_EQ(boxes[0].text, expected);
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
}

TEST_F(TraceViewBookmarks, ARecordingWithoutDataRecordsPlacesNothing) {
  ASSERT_NE(OpenFour({}, {}, 0), nullptr);
  // Asserting the empty recording makes sure that the missing group below comes from having no
  // data records.
  ASSERT_EQ(fileSet()->GetNumRecords(), 0);
  m_view->AddBookmark(TRUE);
  EXPECT_EQ(Group(kBookmarks), nullptr);
}

// ---- What a bookmark keeps ----------------------------------------------------------------------------------------

TEST_F(TraceViewBookmarks, TheKeptPropertiesFollowTheDisplayState) {
  ASSERT_NE(OpenFour(), nullptr);
  // The montage is chosen before SetState, whose channel values belong to the montage on display:
  // four channels in the order of "Quer".
  m_view->OnMontage(32777);
  SetState();
  // The lists are built for types 1 to 32. The low list has its filter first and 31 times <NONE>
  // after it, the high list has its filter last, and the notch list is 32 letters with a T in
  // second place.
  CString lowTypes = "Tief 20", highTypes = "<NONE>", notchTypes = "FT";
  for (int t = 2; t <= 32; ++t) {
    lowTypes += ",<NONE>";
    highTypes += t == 32 ? ",Hoch 30" : ",<NONE>";
  }
  for (int t = 3; t <= 32; ++t) notchTypes += "F";
  // These values do not depend on the time scale, so all cases share them. Numbers are kept with
  // six decimals, switches as one letter per channel, and the ECG channel shows as type 2 at the
  // end.
  const std::map<std::string, CString> common = {
      {"Montage", "Quer"},
      {"LFperType", lowTypes},
      {"HFperType", highTypes},
      {"NOTCHperType", notchTypes},
      {"CurentSelType", "1"},
      {"FilterperChan", "FFTF"},
      {"LFperChan", "<NONE>,<NONE>,Tief 20,<NONE>"},
      {"HFperChan", "<NONE>,<NONE>,Hoch 30,<NONE>"},
      {"NOTCHperChan", "FFTF"},
      {"Channels", "TFTT"},
      {"Sensitivities", "7.500000,-15.000000,0.250000,100.000000"},
      {"Baselines", "0.000000,0.000000,-1.500000,0.000000"},
      {"Widths", "1.000000,1.000000,1.000000,1.000000"},
      {"Channel Type", "1,1,1,2"},
      {"Grids", "FFFT"}};
  struct Case {
    BOOL showAll;
    BOOL mms;
    UINT speed;
    UINT seconds;
    BOOL first;
    const char* timeScale;
    const char* mmSec;
    const char* type;
  };
  // TimeScale holds the speed with MMSec 1 and the seconds per page with MMSec 0, so 30 and 20
  // show which was taken. With all data shown it holds 999 whatever the scale is.
  const Case cases[] = {{FALSE, TRUE, 30, 20, TRUE, "30", "1", "1"},
                        {FALSE, FALSE, 30, 20, FALSE, "20", "0", "2"},
                        {TRUE, FALSE, 0, 0, TRUE, "999", "0", "1"}};
  for (const Case& c : cases) {
    m_view->SetTimeScale(c.mms, c.speed, c.seconds);
    m_view->SetShowAllData(c.showAll);
    m_view->AddBookmark(c.first);
    // All cases place at the same page start, so the newest bookmark is the last in the list.
    const CStatusItem* item = Items(kBookmarks).back();
    SCOPED_TRACE(c.timeScale);
    for (const auto& [key, value] : common) EXPECT_STREQ(item->GetPropertyValueAt(key.c_str()), value.GetString()) << key;
    EXPECT_STREQ(item->GetPropertyValueAt("TimeScale"), c.timeScale);
    EXPECT_STREQ(item->GetPropertyValueAt("MMSec"), c.mmSec);
    EXPECT_STREQ(item->GetPropertyValueAt("Type"), c.type);
  }
}

// ---- Going to a bookmark --------------------------------------------------------------------------------------------

TEST_F(TraceViewBookmarks, GoingToABookmarkFindsItsKindAndMovesThePage) {
  // The two kinds carry different page lengths, 20 s and 30 s. The length found after a jump thus
  // tells which of two bookmarks on the same record was applied.
  const Properties first = {{"Type", "1"}, {"TimeScale", "20"}, {"MMSec", "0"}};
  const Properties second = {{"Type", "2"}, {"TimeScale", "30"}, {"MMSec", "0"}};
  ASSERT_NE(OpenFour({BookmarkGroup()}, {BookmarkAt(0, 40, first), BookmarkAt(0, 40, second, "B2"), BookmarkAt(0, 100, second, "B2"),
                                         BookmarkAt(0, 200, first), BookmarkAt(0, 200, second, "B2")}),
            nullptr);
  struct Step {
    const char* what;
    int from;  // page start record
    int kind;
    BOOL previous;
    int record;  // where the page goes; -1: it stays, with a beep
    UINT seconds;
  };
  // The steps share one document and their order counts. The first "next" finds the bookmark at
  // record 40 where the page stands; the same call again starts after it and goes on to 100.
  const Step steps[] = {
      // The first "next" of the document starts at the page start: a bookmark there is found.
      {"next from 40", 40, 0, FALSE, 40, 20},
      // Later ones start a record later.
      {"next again from 40", 40, 0, FALSE, 100, 30},
      {"next of the first kind from 40", 40, 1, FALSE, 200, 20},
      {"previous of the first kind from 150", 150, 1, TRUE, 40, 20},
      {"previous of the second kind from 250 passes first ones", 250, 2, TRUE, 200, 30},
      {"previous from 30: none", 30, 0, TRUE, -1, 0},
      {"next of the second kind from 200: none", 200, 2, FALSE, -1, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Each step starts from 10 s per page, a length that no bookmark holds, so 20 or 30 must come
    // from the jump and an unchanged 10 shows that nothing was applied.
    SecondsPerPage(m_view, 10, 800);
    m_view->MoveCursor(s.from, 0, FALSE, FALSE);
    uitest::TakeBeeps();
    // The start is given in display points, so the record number is multiplied by the points per
    // record.
    m_view->GoToBookmark(static_cast<LONG>(s.from) * file()->GetPointsPerRecord(), s.kind, s.previous);
    if (s.record < 0) {
      // A search that finds nothing gives one warning beep and leaves both page and time scale as
      // they were.
      EXPECT_EQ(uitest::TakeBeeps(), std::vector<UINT>{MB_ICONWARNING});
      EXPECT_EQ(m_view->GetFirstRecord(), s.from);
      EXPECT_EQ(m_view->GetSecondsPerPage(), 10u);
    } else {
      EXPECT_TRUE(uitest::TakeBeeps().empty());
      EXPECT_EQ(m_view->GetFirstRecord(), s.record);
      EXPECT_EQ(m_view->GetPointOffset(), 0);
      EXPECT_EQ(m_view->GetSecondsPerPage(), s.seconds);
    }
  }
}

TEST_F(TraceViewBookmarks, GoingToABookmarkWithoutTheGroupBeepsAndToolsStepAside) {
  ASSERT_NE(OpenFour(), nullptr);
  m_view->GoToBookmark(0, 0, FALSE);
  EXPECT_EQ(uitest::TakeBeeps(), std::vector<UINT>{MB_ICONWARNING});
  // OpenFour makes a new program, so the first one is closed completely: documents, then the main
  // window, then the messages still waiting. The pointer is cleared as its window is gone.
  app.CloseAllDocuments(TRUE);
  main->DestroyWindow();
  main = nullptr;
  uitest::PumpMessages();
  // A voltage-map cursor tool is deleted; another tool is hidden for the change and shown again.
  ASSERT_NE(OpenFour({BookmarkGroup()}, {BookmarkAt(0, 100, {{"Type", "1"}}), BookmarkAt(0, 200, {{"Type", "1"}})}), nullptr);
  // Notes each call as a sign in order, so "-+" proves one hide followed by one show, with no
  // repeats.
  struct Watching : traceviewtest::CountingTool {
    void OnDisplayChanging() override { calls += "-"; }
    void OnDisplayChanged() override { calls += "+"; }
    std::string calls;
  };
  auto* tool = new Watching;
  m_view->SetToolRaw(tool);
  m_view->GoToBookmark(0, 0, FALSE);
  EXPECT_EQ(tool->calls, "-+");
  // The tool is taken out of the view before it is deleted, as the view would otherwise keep a
  // pointer to freed memory.
  m_view->SetToolRaw(nullptr);
  delete tool;
  // This tool is not deleted by the test: the jump removes it from the view and resets the tool
  // id. The id is set along with it so that its return to 0 can be seen.
  m_view->SetToolRaw(new CVoltageMapCursorTool);
  m_view->SetToolId(33194);
  // This is the second "next" in this document, so the search starts after record 100 and reaches
  // 200.
  m_view->GoToBookmark(100 * file()->GetPointsPerRecord(), 0, FALSE);
  EXPECT_EQ(m_view->GetTool(), nullptr);
  EXPECT_EQ(m_view->GetToolId(), 0u);
  EXPECT_EQ(m_view->GetFirstRecord(), 200);
}

TEST_F(TraceViewBookmarks, TheRecordedFilterCheckRunsOncePerDocumentAndGroup) {
  // "Fehlt" is not among the filters set up by the fixture, so each check of these items has
  // something to report.
  const Properties missing = {{"Type", "1"}, {"LFperType", "Fehlt"}};
  ASSERT_NE(OpenFour({BookmarkGroup(), ObservedGroup()}, {BookmarkAt(0, 100, missing), BookmarkAt(0, 200, missing), BookmarkAt(1, 0, missing)}),
            nullptr);
  uitest::TakeMessageBoxTexts();
  m_view->GoToBookmark(0, 0, FALSE);
  m_view->GoToBookmark(0, 0, FALSE);
  // Two jumps give one message, although they reach different bookmarks with the same missing
  // filter.
  EXPECT_EQ(uitest::TakeMessageBoxTexts().size(), 1u);
  m_view->SetTracesAsObserved(TRUE);
  // The observed group is checked separately: it brings one more message in the same document, and
  // applying it a second time adds none.
  m_view->ApplyTracesAsObserved(0);
  m_view->ApplyTracesAsObserved(0);
  EXPECT_EQ(uitest::TakeMessageBoxTexts().size(), 1u);
}

// ---- Applying stored settings ---------------------------------------------------------------------------------------

TEST_F(TraceViewBookmarks, StoredSettingsComeBack) {
  ASSERT_NE(OpenFour(), nullptr);
  m_view->OnMontage(32777);
  SetState();
  // The stored scale is 30 mm/s, while the later change goes to 10 s per page, so both the unit
  // and the value have to come back.
  m_view->SetTimeScale(TRUE, 30, 20);
  m_view->AddBookmark(TRUE);
  const CStatusItem* saved = Items(kBookmarks).back();
  // Everything changed, type 32's filter too.
  m_view->OnMontage(32776);
  // The bookmark holds "Hoch 30" for type 32. Clearing it here shows below that the last type is
  // stored but not restored.
  file()->SetHighFilterOfType(32, "<NONE>");
  file()->SetLowFilterOfType(1, "<NONE>");
  m_view->SetTimeScale(FALSE, 10, 10);
  file()->SetTypeForFilter(0);
  // The first argument names the source, here a bookmark, for which every stored part is applied.
  EXPECT_TRUE(m_view->ApplyStoredSettings(1, saved));
  EXPECT_STREQ(file()->GetMontage()->GetMontageName(), "Quer");
  EXPECT_EQ(m_view->GetMontageCmd(), 32777u);
  EXPECT_FLOAT_EQ(file()->GetSensitivity(1), -15.0f);
  EXPECT_FLOAT_EQ(file()->GetBaseLine(2), -1.5f);
  EXPECT_FALSE(file()->IsChannelShown(1));
  EXPECT_TRUE(file()->GetGridOn(3));
  EXPECT_TRUE(file()->GetFiltersOn(2));
  EXPECT_EQ(file()->GetLowFilter(2), "Tief 20");
  EXPECT_EQ(file()->GetLowFilterOfType(1), "Tief 20");
  // A restored per-type filter is also the configuration's choice.
  EXPECT_STREQ(app.GetAppCfg().GetLFPerType(1), "Tief 20");
  // Types 1 to 31 only: type 32 keeps its filter.
  EXPECT_EQ(file()->GetHighFilterOfType(32), "<NONE>");
  EXPECT_EQ(file()->GetTypeForFilter(), 1);
  EXPECT_EQ(app.GetAppCfg().GetTypeForFilter(), 1u);
  // The per-channel records of the channels with their own filters, in both lists.
  ASSERT_EQ(file()->GetFilterPerChannelCount(), 1);
  EXPECT_EQ(file()->GetFilterPerChannelAt(0).strLabel, "E3-E1");
  ASSERT_EQ(app.GetAppCfg().GetFilterPerChannelCount(), 1);
  EXPECT_TRUE(m_view->IsTimeScaleMMs());
  EXPECT_EQ(m_view->GetSpeed(), 30u);
  EXPECT_EQ(app.GetAppCfg().GetRecentTimeScale(TRUE, 0), 30);
}

TEST_F(TraceViewBookmarks, StoredSettingsEdgeCases) {
  ASSERT_NE(OpenFour(), nullptr);
  struct Case {
    const char* what;
    std::map<std::string, std::string> values;
    const char* montage;  // the montage shown afterwards
    BOOL showAll;
    BOOL mms;
    UINT scale;
  };
  // A montage that matches nothing leaves montage and channels alone but still applies the time
  // scale. If TimeScale or MMSec is missing the scale becomes 10 mm/s, even with a TimeScale of
  // 40. "kurz" does match "Kurz", so names are compared without regard to case.
  const Case cases[] = {
      {"Show All Data whatever MMSec says", {{"Montage", "nirgends"}, {"TimeScale", "999"}, {"MMSec", "1"}}, "Rec", TRUE, TRUE, 0},
      {"a montage matching nothing applies only the time scale",
       {{"Montage", "nirgends"}, {"Channels", "TTTT"}, {"TimeScale", "15"}, {"MMSec", "0"}}, "Rec", FALSE, FALSE, 15},
      {"no TimeScale: 10 mm/s", {{"Montage", "nirgends"}, {"MMSec", "0"}}, "Rec", FALSE, TRUE, 10},
      {"no MMSec: 10 mm/s", {{"Montage", "nirgends"}, {"TimeScale", "40"}}, "Rec", FALSE, TRUE, 10},
      {"a channel list of another length keeps the display",
       {{"Montage", "kurz"}, {"Channels", "TTT"}, {"Sensitivities", "1,1,1"}, {"TimeScale", "20"}, {"MMSec", "0"}}, "Rec",
       FALSE, FALSE, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_view->OnMontage(32776);
    // Read after the switch back to "Rec" and before the settings are applied, so it is the value
    // that a rejected channel list must leave in place.
    const float sensitivity = file()->GetSensitivity(0);
    EXPECT_TRUE(m_view->ApplyStoredSettings(1, &Stored(c.values)));
    EXPECT_STREQ(file()->GetMontage()->GetMontageName(), c.montage);
    EXPECT_EQ(file()->GetSensitivity(0), sensitivity);
    EXPECT_EQ(m_view->IsShowAllData(), c.showAll);
    EXPECT_EQ(m_view->IsTimeScaleMMs() != 0, c.mms != 0);
    // Showing all data means one display point per sample, 64 for a record, and a scale type of -1
    // in place of either unit.
    if (c.showAll) {
      EXPECT_EQ(file()->GetPointsPerRecord(), 64);
      EXPECT_EQ(file()->GetTimeScaleTypeMMs(), -1);
    } else {
      EXPECT_EQ(c.mms ? m_view->GetSpeed() : m_view->GetSecondsPerPage(), c.scale);
    }
  }
  // A channel list of another length still shows the named montage in the channel bar.
  ASSERT_NE(m_view->GetChannelBar()->GetReformatMtg(), nullptr);
  EXPECT_STREQ(m_view->GetChannelBar()->GetReformatMtg()->GetMontageName(), "Kurz");
  // Any other source applies nothing.
  EXPECT_FALSE(m_view->ApplyStoredSettings(3, &Stored({{"TimeScale", "20"}, {"MMSec", "0"}})));
}

TEST_F(TraceViewBookmarks, ObservedSettingsApplyOnlyTheEnabledParts) {
  ASSERT_NE(OpenFour(), nullptr);
  CAppCfg& cfg = app.GetAppCfg();
  const std::map<std::string, std::string> values = {{"Montage", "Quer"}, {"Channels", "TFTT"},
                                                     {"Sensitivities", "3,3,3,3"}, {"Grids", "TTTT"},
                                                     {"TimeScale", "25"}, {"MMSec", "0"}};
  struct Case {
    const char* what;
    int montage, channel, sensitivity, grid, timeScale;
    const char* shown;
    BOOL channelHidden;
    float sensitivityOf0;
    BOOL grid0;
    UINT seconds;
  };
  // The montage switch governs the channel parts too: with it off, channels, sensitivities and
  // grids stay as they were although their own switches are on. A sensitivity of -1 in the table
  // stands for an unchanged value.
  const Case cases[] = {
      {"every part", 1, 1, 1, 1, 1, "Quer", TRUE, 3.0f, TRUE, 25},
      {"montage part off: only the time scale", 0, 1, 1, 1, 1, "Rec", FALSE, -1.0f, FALSE, 25},
      {"sensitivities and time scale off", 1, 1, 0, 1, 0, "Quer", TRUE, -1.0f, TRUE, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Montage, page length, grids and the hidden channel are put back first, since the cases share
    // one view and a leftover would look like an applied part.
    m_view->OnMontage(32776);
    SecondsPerPage(m_view, 10, 800);
    for (int ch = 0; ch < 4; ++ch) file()->SetGridOn(ch, 0);
    file()->ShowChannel(1, 1);
    const float before = file()->GetSensitivity(0);
    cfg.SetTracesAsObservedMontageOn(c.montage);
    cfg.SetTracesAsObservedChannelOn(c.channel);
    cfg.SetTracesAsObservedSensitivityOn(c.sensitivity);
    cfg.SetTracesAsObservedGridOn(c.grid);
    cfg.SetTracesAsObservedTimeScaleOn(c.timeScale);
    // The source is 2 here, which makes the configuration's switches count.
    m_view->ApplyStoredSettings(2, &Stored(values));
    EXPECT_STREQ(file()->GetMontage()->GetMontageName(), c.shown);
    EXPECT_EQ(file()->IsChannelShown(1) == 0, c.channelHidden != 0);
    EXPECT_EQ(file()->GetSensitivity(0), c.sensitivityOf0 < 0 ? before : c.sensitivityOf0);
    EXPECT_EQ(file()->GetGridOn(0) != 0, c.grid0 != 0);
    EXPECT_EQ(m_view->GetSecondsPerPage(), c.seconds);
  }
}

TEST_F(TraceViewBookmarks, InSleepModeRestoredSettingsSwitchTheSleepFilterOn) {
  // The mode is chosen before the program is made by OpenFour.
  app.Choose(FALSE, 3);
  ASSERT_NE(OpenFour(), nullptr);
  // The filter is switched off by hand, so finding it on afterwards is the work of the restored
  // settings. The filter bar's button has to follow.
  file()->SetSleepFilterOn(FALSE);
  m_view->ApplyStoredSettings(1, &Stored({{"Montage", "Quer"}, {"Channels", "TTTT"}}));
  EXPECT_TRUE(file()->GetSleepFilterOn());
  EXPECT_TRUE(main->GetFilterBar().IsSleepFilterClicked());
}

// ---- Traces as observed --------------------------------------------------------------------------------------------

TEST_F(TraceViewBookmarks, TracesAsObservedFollowThePage) {
  // The two items differ in montage and in sensitivity, so each check below can tell whose
  // settings are in force.
  const Properties quer = {{"Montage", "Quer"}, {"Channels", "TTTT"}, {"Sensitivities", "2,2,2,2"}};
  const Properties rec = {{"Montage", "Rec"}, {"Channels", "TTTT"}, {"Sensitivities", "4,4,4,4"}};
  ASSERT_NE(OpenFour({ObservedGroup()}, {BookmarkAt(0, 50, quer), BookmarkAt(0, 150, rec)}), nullptr);
  // These items hold no time scale, so that part is switched off and the page length stays out of
  // the test.
  app.GetAppCfg().SetTracesAsObservedTimeScaleOn(0);
  m_view->SetTracesAsObserved(TRUE);
  // Before the first observed item its settings hold.
  m_view->MoveCursor(10, 0, FALSE, FALSE);
  EXPECT_STREQ(file()->GetMontage()->GetMontageName(), "Quer");
  EXPECT_FLOAT_EQ(file()->GetSensitivity(3), 2.0f);
  // Into the range of the next one: its montage and sensitivities.
  m_view->MoveCursor(160, 0, FALSE, FALSE);
  EXPECT_STREQ(file()->GetMontage()->GetMontageName(), "Rec");
  EXPECT_FLOAT_EQ(file()->GetSensitivity(3), 4.0f);
  // The mode off: nothing is applied.
  m_view->SetTracesAsObserved(FALSE);
  // Record 60 is in the range of the first item, which would bring back "Quer" if the mode were
  // still on.
  m_view->MoveCursor(60, 0, FALSE, FALSE);
  EXPECT_STREQ(file()->GetMontage()->GetMontageName(), "Rec");
}

TEST_F(TraceViewBookmarks, TracesAsObservedSwitchOffWithoutTheGroup) {
  ASSERT_NE(OpenFour(), nullptr);
  m_view->SetTracesAsObserved(TRUE);
  // Switching the mode on does not look for the group in this test; the check comes after a page
  // move, by which time the mode has switched itself off.
  m_view->MoveCursor(20, 0, FALSE, FALSE);
  EXPECT_FALSE(m_view->IsTracesAsObserved());
  EXPECT_FALSE(m_view->ApplyTracesAsObserved(0));
}

// ---- The commands ---------------------------------------------------------------------------------------------------

TEST_F(TraceViewBookmarks, PlacingCommandsAndTheKindBox) {
  ASSERT_NE(OpenFour(), nullptr);
  // No bookmark group: "Place Bookmark 2" is enabled and the box's entries stay untouched.
  EXPECT_TRUE(Update(m_view, 33097).enabled);
  EXPECT_EQ(Update(m_view, 32755).text, "");
  m_view->SendMessage(WM_COMMAND, 33096, 0);
  ASSERT_EQ(Items(kBookmarks).size(), 1u);
  EXPECT_TRUE(Update(m_view, 33097).enabled);
  // Once the group exists, the box offers any kind and the two event names. Any kind is the choice
  // at the start.
  const State any = Update(m_view, 32754);
  EXPECT_EQ(any.text, KvtLoadString(32757));
  EXPECT_EQ(any.check, 1);
  EXPECT_EQ(Update(m_view, 32755).text, "B1");
  EXPECT_EQ(Update(m_view, 32756).text, "B2");
  // Choosing an entry sets the kind, checks it and gives the focus to the active view.
  m_view->SendMessage(WM_COMMAND, 32756, 0);
  // Entries 32754, 32755 and 32756 stand for the kinds 0, 1 and 2 that GoToBookmark takes.
  EXPECT_EQ(m_view->GetBookmarkMode(), 2);
  EXPECT_EQ(Update(m_view, 32756).check, 1);
  EXPECT_EQ(Update(m_view, 32754).check, 0);
  EXPECT_EQ(CWnd::GetFocus(), m_view);
  // One default name: "Place Bookmark 2" off, the box shows that name and "B2"; names follow changes.
  auto* group = const_cast<CStatusGroup*>(Group(kBookmarks));
  group->DeleteDefaultEventAt(1);
  group->SetDefaultEventAt(0, "Anfang", kOrange);
  // With the group present but one default name left, the second command is off, while a recording
  // without the group had it on.
  EXPECT_FALSE(Update(m_view, 33097).enabled);
  EXPECT_TRUE(Update(m_view, 33096).enabled);
  EXPECT_EQ(Update(m_view, 32755).text, "Anfang");
  EXPECT_EQ(Update(m_view, 32756).text, "B2");
}

TEST_F(TraceViewBookmarks, AReadOnlyRecordingKeepsOnlyTheJumps) {
  // Read-only access is requested before the recording is opened.
  app.RequestReadOnly(TRUE);
  ASSERT_NE(OpenFour({BookmarkGroup()}, {BookmarkAt(0, 40, {{"Type", "1"}}), BookmarkAt(0, 100, {{"Type", "2"}}, "B2"),
                                         BookmarkAt(0, 200, {{"Type", "1"}})}),
            nullptr);
  ASSERT_TRUE(fileSet()->IsReadOnly());
  // Placing would change the recording, so both commands are off; the jumps just read it and stay
  // on.
  EXPECT_FALSE(Update(m_view, 33096).enabled);
  EXPECT_FALSE(Update(m_view, 33097).enabled);
  EXPECT_TRUE(Update(m_view, 33098).enabled);
  EXPECT_TRUE(Update(m_view, 33099).enabled);
  // Kind 2: Shift+Left jumps to the previous second bookmark past the first ones.
  m_view->SendMessage(WM_COMMAND, 32756, 0);
  m_view->MoveCursor(300, 0, FALSE, FALSE);
  // From record 300 the nearest earlier bookmark is at 200, but it is of the first kind. The
  // search passes it and stops at 100.
  m_view->SendMessage(WM_COMMAND, 33098, 0);
  EXPECT_EQ(m_view->GetFirstRecord(), 100);
}

}  // namespace
