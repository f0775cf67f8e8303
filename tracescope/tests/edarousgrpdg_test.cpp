// The review program's arousal group dialog, driven as the reader would through the UI test driver: a new
// group and its EEG channel chosen in the montages, an existing group's fixed extent and channel, the
// default events added and deleted with the group's events, read-only use and help.
#include "tracescope/groups/edarousgrpdg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "groupdialogtest.h"
#include "grouptest.h"
#include "helptest.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/processing/grpeditdlg.h"

namespace edarousgrpdgtest {

using groupdialogtest::AnswerDefaultEvent;
using groupdialogtest::BoldRows;
using groupdialogtest::Boxes;
using groupdialogtest::Columns;
using groupdialogtest::ExpectReadOnly;
using groupdialogtest::GroupDialogTest;
using groupdialogtest::GroupSpec;
using groupdialogtest::ItemTexts;
using groupdialogtest::Row;
using groupdialogtest::ShownEvent;
using groupdialogtest::Texts;

constexpr COLORREF kOrange = 0x000286FD;
const char* const kFreeText = "<Freier Text>";
using Titled = std::vector<std::pair<std::string, UINT>>;

// An arousal group as a recording holds it: on a channel, named from its default events.
GroupSpec ArousalGroup(const char* name = "Arousal") {
  GroupSpec group{kvtgroupid::kArousal, name, 3, 0, 7, 1};
  group.defaultEvents = {"Arousal"};
  return group;
}

class ArousalGroupDialog : public GroupDialogTest {
 protected:
  // The recording montage begins with an EMG channel before three EEG channels; "Bipolar" holds an EEG
  // channel of its own, "Kinn" only the EMG channel.
  ArousalGroupDialog() {
    signal.channels = {{"EMG1", 3, 256}, {"Fp1", 1, 256}, {"Fp2", 1, 256}, {"C3", 1, 256}};
    signal.montages = {{"Bipolar", {{"Fp1-Fp2", "FP1-FP2"}}}, {"Kinn", {{"EMG1x", "EMG1"}}}};
  }
  INT_PTR Run(int position, int readOnly, const std::function<void(uitest::DialogDriver&)>& script) {
    return RunDialog<CEditArousGroupDlg>(position, readOnly, script);
  }
  // Opens a recording with the arousal group on the channel.
  void OpenArousal(const char* channel, std::vector<groupdialogtest::ItemSpec> items = {}) {
    ASSERT_NE(Open({ArousalGroup(), {StsGroupId::kUserDefined, "Andere", 3, 0, 7, 0}}, std::move(items)), nullptr);
    Group("Arousal")->SetGroupChannelAndType(channel, 0);
  }
};

// ---- A new group ----

TEST_F(ArousalGroupDialog, ANewGroupOpensWithItsDefaultsAndTakesTheEegChannelShownInTheChosenRow) {
  ASSERT_NE(Open({}, {}), nullptr);
  const int groups = set->GetNumOrderedGroups();
  EXPECT_EQ(Run(-1, 0,
                [](uitest::DialogDriver& d) {
                  EXPECT_EQ(d.Caption(), "Definition Arousal Gruppe");
                  EXPECT_EQ(d.Text(IDC_GRPEDIT_NAME), "Arousal");
                  EXPECT_EQ(d.Text(IDC_GRPEDIT_DESCRIPTION), "");
                  EXPECT_EQ(d.CheckState(IDC_GRPEDIT_NODURATION), BST_CHECKED);
                  EXPECT_EQ(d.CheckState(IDC_GRPEDIT_VISIBLE_YES), BST_CHECKED);
                  EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_EVENTS), (Texts{Row(kFreeText, kOrange), Row("Arousal", kOrange)}));
                  EXPECT_EQ(Columns(d, IDC_GRPEDIT_MONTAGES), (Titled{{"Verf\xFCgbare Montage(n)", 100}}));
                  EXPECT_EQ(Columns(d, IDC_GRPEDIT_CHANNELS), (Titled{{"Montagekan\xE4le", 100}}));
                  // The montage of the group's channel is chosen; a new group has none, so the recording
                  // montage is, and only its EEG channels are offered, the first chosen.
                  EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_MONTAGES), (Texts{"Rec", "Bipolar", "Kinn"}));
                  EXPECT_EQ(d.Selection(IDC_GRPEDIT_MONTAGES), 0);
                  EXPECT_EQ(BoldRows(d, IDC_GRPEDIT_MONTAGES), (std::vector<int>{1, 0, 0}));
                  EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_CHANNELS), (Texts{"Fp1", "Fp2", "C3"}));
                  EXPECT_EQ(d.Selection(IDC_GRPEDIT_CHANNELS), 0);
                  for (int id : {IDC_GRPEDIT_WITHDURATION, IDC_GRPEDIT_MONTAGES, IDC_GRPEDIT_CHANNELS, IDC_GRPEDIT_ADDEVENT})
                    EXPECT_TRUE(d.IsEnabled(id)) << id;
                  EXPECT_EQ(d.Text(IDOK), "&OK");
                  EXPECT_TRUE(d.IsVisible(IDCANCEL));
                  // Row 1 shows the montage's channel 2.
                  d.Select(IDC_GRPEDIT_CHANNELS, 1);
                  d.Click(IDC_GRPEDIT_WITHDURATION);
                  d.SetText(IDC_GRPEDIT_DESCRIPTION, "Weckreaktionen");
                  d.Click(IDOK);
                }),
            IDOK);
  ASSERT_EQ(set->GetNumOrderedGroups(), groups + 1);
  CStatusGroup expected(kvtgroupid::kArousal, "Arousal", "Weckreaktionen", 3, 0, 1, 0, "Fp2", kOrange, 7, 1, 1);
  expected.AddDefaultEvent("Arousal", kOrange);
  EXPECT_EQ(grouptest::Describe(*set->GetOrderedGroupAt(Position("Arousal"))), grouptest::Describe(expected));
}

// A montage without EEG channels offers none, and OK then stays open; another montage's EEG channel is
// taken, and the bold rows follow the choice.
TEST_F(ArousalGroupDialog, OkWantsAnEegChannelOfTheChosenMontage) {
  ASSERT_NE(Open({}, {}), nullptr);
  EXPECT_EQ(Run(-1, 0,
                [](uitest::DialogDriver& d) {
                  d.Select(IDC_GRPEDIT_MONTAGES, 2);
                  EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_CHANNELS), Texts{});
                  EXPECT_EQ(Boxes(d, IDOK), Texts{"Die gew\xE4hlte Montage enth\xE4lt keinen EEG-Kanal."});
                  EXPECT_EQ(uitest::TakeMessageBoxes().size(), 0u);
                  d.Select(IDC_GRPEDIT_MONTAGES, 1);
                  EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_CHANNELS), Texts{"Fp1-Fp2"});
                  EXPECT_EQ(d.Selection(IDC_GRPEDIT_CHANNELS), 0);
                  EXPECT_EQ(BoldRows(d, IDC_GRPEDIT_MONTAGES), (std::vector<int>{0, 1, 0}));
                  d.Click(IDOK);
                }),
            IDOK);
  const CStatusGroup* added = set->GetOrderedGroupAt(Position("Arousal"));
  EXPECT_EQ(added->GetGroupChannel(), "Fp1-Fp2");
  EXPECT_EQ(added->GetGroupChannelType(), 0u);
}

TEST_F(ArousalGroupDialog, TheThirtySeventhDefaultEventIsRefused) {
  ASSERT_NE(Open({}, {}), nullptr);
  EXPECT_EQ(Run(-1, 0,
                [](uitest::DialogDriver& d) {
                  // The group starts with one; 35 more are accepted, the last row chosen each time.
                  for (int i = 2; i <= 36; ++i) {
                    AnswerDefaultEvent(("Ereignis " + std::to_string(i)).c_str(), 0x112233);
                    d.Click(IDC_GRPEDIT_ADDEVENT);
                    ASSERT_EQ(d.Selection(IDC_GRPEDIT_EVENTS), i);
                  }
                  EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_EVENTS).back(), Row("Ereignis 36", 0x112233));
                  EXPECT_EQ(Boxes(d, IDC_GRPEDIT_ADDEVENT), Texts{"Nur 36 Standardereignisnamen k\xF6nnen hinzugef. werden!"});
                  EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_EVENTS).size(), 37u);
                  d.Click(IDOK);
                }),
            IDOK);
  EXPECT_EQ(set->GetOrderedGroupAt(Position("Arousal"))->GetNumDefaultEventNames(), 36);
}

// ---- Existing groups ----

// An existing group keeps its extent and its channel, also one that the lists do not offer.
TEST_F(ArousalGroupDialog, AnExistingGroupShowsItsChannelAndKeepsItsExtentAndChannel) {
  const struct {
    const char* channel;
    int montage;
    Texts channels;
    int chosen;
  } cases[] = {
      {"FP1-FP2", 1, {"Fp1-Fp2"}, 0},
      {"C3", 0, {"Fp1", "Fp2", "C3"}, 2},
      // Not an EEG channel: the list of its montage offers only the others.
      {"EMG1", 0, {"Fp1", "Fp2", "C3"}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    OpenArousal(c.channel);
    std::string before = grouptest::Describe(*Group("Arousal"));
    EXPECT_EQ(Run(Position("Arousal"), 0,
                  [&](uitest::DialogDriver& d) {
                    EXPECT_EQ(d.CheckState(IDC_GRPEDIT_WITHDURATION), BST_CHECKED);
                    EXPECT_EQ(d.Selection(IDC_GRPEDIT_MONTAGES), c.montage);
                    EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_CHANNELS), c.channels);
                    EXPECT_EQ(d.Selection(IDC_GRPEDIT_CHANNELS), c.chosen);
                    for (int id : {IDC_GRPEDIT_WITHDURATION, IDC_GRPEDIT_NODURATION, IDC_GRPEDIT_MONTAGES,
                                   IDC_GRPEDIT_CHANNELS})
                      EXPECT_FALSE(d.IsEnabled(id)) << id;
                    EXPECT_TRUE(d.IsEnabled(IDC_GRPEDIT_ADDEVENT));
                    EXPECT_EQ(d.Text(IDOK), "&Beenden");
                    EXPECT_TRUE(d.IsEnabled(IDOK));
                    EXPECT_FALSE(d.IsVisible(IDCANCEL));
                    d.PressKey(VK_ESCAPE);
                  }),
              IDOK);
    EXPECT_EQ(grouptest::Describe(*set->GetOrderedGroupAt(Position("Arousal"))), before);
    set->Close();
    set = nullptr;
  }
}

// Deleting the default event "Arousal" of an existing group takes every event of that name of the group
// after Yes, the recording's first event too; No and the free-text row change nothing. A new group is not
// asked.
TEST_F(ArousalGroupDialog, DeletingADefaultEventDeletesTheGroupsEventsOfItsNameAfterYes) {
  const std::string question =
      "Warnung! Alle Ereignisse mit Namen 'Arousal' dieser Gruppe werden gel\xF6scht.\n\nDieser Vorgang kann nicht "
      "r\xFC" "ckg\xE4ngig gemacht werden. Wollen Sie fortfahren?";
  OpenArousal("C3", {{0, 0, 10, "Arousal"}, {0, 300, 310, "AROUSAL"}, {0, 400, 410, "Kurz"}, {1, 500, 510, "Arousal"}});
  ASSERT_EQ(set->GetStatusItemAt(0)->GetGroup()->GetGroupName(), "Arousal");
  const std::vector<ShownEvent> others = Events("Andere");
  const std::vector<ShownEvent> all = Events("Arousal");
  EXPECT_EQ(Run(Position("Arousal"), 0,
                [&](uitest::DialogDriver& d) {
                  d.Select(IDC_GRPEDIT_EVENTS, 0);
                  d.Click(IDC_GRPEDIT_DELETEEVENT);
                  EXPECT_EQ(uitest::TakeMessageBoxTexts(), Texts{});
                  EXPECT_EQ(Events("Arousal"), all);
                  d.Select(IDC_GRPEDIT_EVENTS, 1);
                  EXPECT_EQ(Boxes(d, IDC_GRPEDIT_DELETEEVENT, IDNO), Texts{question});
                  EXPECT_EQ(Events("Arousal"), all);
                  d.Select(IDC_GRPEDIT_EVENTS, 1);
                  EXPECT_EQ(Boxes(d, IDC_GRPEDIT_DELETEEVENT, IDYES), Texts{question});
                  EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_EVENTS), Texts{Row(kFreeText, 0x00FF00)});
                  EXPECT_EQ(Events("Arousal"), (std::vector<ShownEvent>{{"Kurz", 0x00FF00, 400}}));
                  d.Click(IDOK);
                }),
            IDOK);
  EXPECT_EQ(FileEvents("Arousal"), 1);
  EXPECT_EQ(Events("Andere"), others);
  EXPECT_EQ(set->GetOrderedGroupAt(Position("Arousal"))->GetNumDefaultEventNames(), 0);

  EXPECT_EQ(Run(-1, 0,
                [](uitest::DialogDriver& d) {
                  d.SetText(IDC_GRPEDIT_NAME, "Neu");
                  d.Select(IDC_GRPEDIT_EVENTS, 1);
                  d.Click(IDC_GRPEDIT_DELETEEVENT);
                  EXPECT_EQ(uitest::TakeMessageBoxTexts(), Texts{});
                  EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_EVENTS), Texts{Row(kFreeText, kOrange)});
                  d.Click(IDCANCEL);
                }),
            IDCANCEL);
}

TEST_F(ArousalGroupDialog, ReadOnlyNothingChangesAndHelpNamesTheArousalTopic) {
  const wbtest::HelpRecorder help("x HS_" + wbtest::HelpRecorder::ProgramName() + "_IDD_EDIT_AROUS_GROUP 4713\n");
  OpenArousal("C3");
  const std::string before = grouptest::Describe(*Group("Arousal"));
  const UINT changes = set->GetChangeCount();
  EXPECT_EQ(Run(Position("Arousal"), 1,
                [](uitest::DialogDriver& d) {
                  ExpectReadOnly(d, {IDC_GRPEDIT_ADDEVENT, IDC_GRPEDIT_EDITEVENT, IDC_GRPEDIT_DELETEEVENT,
                                     IDC_GRPEDIT_WITHDURATION, IDC_GRPEDIT_NODURATION, IDC_GRPEDIT_MONTAGES,
                                     IDC_GRPEDIT_CHANNELS, IDC_GRPEDIT_VISIBLE_YES, IDC_GRPEDIT_VISIBLE_NO});
                  d.Click(IDC_GRPEDIT_HELP);
                  d.PressKey(VK_F1);
                  d.Click(IDOK);
                }),
            IDOK);
  EXPECT_EQ(help.Count(), 2);
  EXPECT_EQ(help.Context(), 4713u);
  EXPECT_EQ(grouptest::Describe(*Group("Arousal")), before);
  EXPECT_EQ(set->GetChangeCount(), changes);
}

}  // namespace edarousgrpdgtest
