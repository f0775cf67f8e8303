// The review program's snoring group dialog, driven as the reader would through the UI test driver, with
// the detector-defaults stand-in registered in a hive of the test's own: a new group from the detector's
// default group on the MIC or EMG channel chosen, the event name that follows the name typed, and an
// existing group's events that take its new name and colour at OK.
#include "tracescope/groups/edsnorgrpdg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "detectortest.h"
#include "groupdialogtest.h"
#include "grouptest.h"
#include "helptest.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/processing/grpeditdlg.h"

namespace edsnorgrpdgtest {

using groupdialogtest::FailedPreconditions;
using groupdialogtest::GroupDialogTest;
using groupdialogtest::GroupSpec;
using groupdialogtest::ExpectReadOnly;
using groupdialogtest::IsReadOnlyEdit;
using groupdialogtest::ItemTexts;
using groupdialogtest::ShownEvent;
using groupdialogtest::Texts;

const char* const kSnoring = "Schnarchen";

class SnoringGroupDialog : public GroupDialogTest {
 protected:
  // An EMG channel before a MIC channel, beside an EEG channel; the reformatted montage holds the MIC
  // channel again.
  SnoringGroupDialog() {
    signal.channels = {{"Fp1", 1, 256}, {"Kinn", 3, 256}, {"Mikro", 29, 256}};
    signal.montages = {{"Schnarchen", {{"MIKRO", "MIKRO"}}}};
  }

  INT_PTR Run(int position, int readOnly, const std::function<void(uitest::DialogDriver&)>& script) {
    return RunDialog<CEditSnorGroupDlg>(position, readOnly, script);
  }
  // A snoring group on the MIC channel, and a group of another kind, each with events: the snoring group's
  // bear its name (one in small letters), the other's too.
  CVSigFile* OpenWithSnoring(UINT eventNameType = 0) {
    if (!Open({{kvtgroupid::kSnoring, kSnoring, 3, 0, 7, 1}, {StsGroupId::kUserDefined, "Andere", 3, 0, 7, 1}},
              {{0, 100, 150, kSnoring}, {1, 200, 250, kSnoring}, {0, 300, 350, "schnarchen"}}))
      return nullptr;
    CStatusGroup* group = Group(kSnoring);
    group->SetGroupChannelAndType("Mikro", 0);
    group->SetGroupColor(0x0000AA);
    group->SetGroupEventNameType(eventNameType);
    return set;
  }

  wbtest::DetectorStandIn standIn;
};

TEST_F(SnoringGroupDialog, ANewGroupTakesTheDetectorsGroupTheNameTypedTheColourAndTheChannelChosen) {
  ASSERT_NE(Open({}, {}), nullptr);
  const std::unique_ptr<CStatusGroup> defaults = KvtCreateDetectorGroup(kvtgroupid::kSnoring, "test");
  ASSERT_NE(defaults, nullptr);
  COLORREF shownFrom = CLR_INVALID;
  EXPECT_EQ(Run(-1, 0,
                [&](uitest::DialogDriver& d) {
                  EXPECT_EQ(d.Caption(), "Definition Schnarchgruppe");
                  EXPECT_EQ(d.Text(IDC_GRPEDIT_NAME), defaults->GetGroupName());
                  EXPECT_EQ(d.Text(IDC_GRPEDIT_EVENTNAME), defaults->GetGroupName());
                  EXPECT_TRUE(IsReadOnlyEdit(d, IDC_GRPEDIT_EVENTNAME));
                  // Both trace types, in montage order.
                  EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_CHANNEL), (Texts{"Kinn", "Mikro"}));
                  EXPECT_EQ(d.Selection(IDC_GRPEDIT_CHANNEL), 0);
                  d.SetText(IDC_GRPEDIT_NAME, "Schnarchen laut");
                  EXPECT_EQ(d.Text(IDC_GRPEDIT_EVENTNAME), "Schnarchen laut");
                  uitest::OnDialog(COLORDLGORD, [&](uitest::DialogDriver& c) {
                    shownFrom = c.Asked().color;
                    c.AnswerColor(0x123456);
                  });
                  d.Click(IDC_GRPEDIT_CHANGECOLOR);
                  d.Select(IDC_GRPEDIT_CHANNEL, 1);
                  d.Click(IDOK);
                }),
            IDOK);
  EXPECT_EQ(shownFrom, defaults->GetGroupColor());
  defaults->SetGroupName("Schnarchen laut");
  defaults->SetGroupColor(0x123456);
  defaults->SetGroupChannelAndType("Mikro", 0);
  defaults->SetGroupPropertyAt("DetChan", "Mikro");
  EXPECT_EQ(grouptest::Describe(*set->GetOrderedGroupAt(Position("Schnarchen laut"))), grouptest::Describe(*defaults));
}

// The events change only at OK (Esc does what OK does), and only when the name (case counting) or the
// colour changed: then every event of the group bears the name and colour, an event of another group with
// the same name none of it. The group keeps its form.
TEST_F(SnoringGroupDialog, AnExistingGroupsEventsTakeItsNewNameAndColourAtOk) {
  const struct {
    const char* label;
    const char* name;  // typed (null: left)
    COLORREF color;    // chosen (CLR_INVALID: left)
    int close;
    bool changed;
  } cases[] = {
      {"renamed", "Schnarchen laut", CLR_INVALID, IDOK, true},
      {"in capitals", "SCHNARCHEN", CLR_INVALID, VK_ESCAPE, true},
      {"recoloured", nullptr, 0x123456, IDOK, true},
      {"left as it was", nullptr, CLR_INVALID, VK_ESCAPE, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NE(OpenWithSnoring(), nullptr);
    const std::vector<ShownEvent> before = Events(kSnoring);
    ASSERT_EQ(before.size(), 2u);
    const std::vector<ShownEvent> others = Events("Andere");
    CStatusGroup expected = *Group(kSnoring);
    const UINT changes = set->GetChangeCount();
    const CString name = c.name ? c.name : kSnoring;
    const COLORREF color = c.color != CLR_INVALID ? c.color : 0x0000AA;
    EXPECT_EQ(Run(Position(kSnoring), 0,
                  [&](uitest::DialogDriver& d) {
                    EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_CHANNEL), Texts{"Mikro"});
                    EXPECT_FALSE(d.IsEnabled(IDC_GRPEDIT_CHANNEL));
                    EXPECT_EQ(d.Text(IDOK), "&Beenden");
                    EXPECT_FALSE(d.IsVisible(IDCANCEL));
                    if (c.name) d.SetText(IDC_GRPEDIT_NAME, c.name);
                    if (c.color != CLR_INVALID) {
                      groupdialogtest::AnswerColour(c.color);
                      d.Click(IDC_GRPEDIT_CHANGECOLOR);
                    }
                    EXPECT_EQ(Events(kSnoring), before);
                    if (c.close == IDOK)
                      d.Click(IDOK);
                    else
                      d.PressKey(VK_ESCAPE);
                  }),
              IDOK);
    std::vector<ShownEvent> after = before;
    if (c.changed)
      for (ShownEvent& event : after) event = {name, color, event.begin};
    EXPECT_EQ(Events(name), after);
    EXPECT_EQ(Events("Andere"), others);
    EXPECT_EQ(Hints(CVSigFile::kHintItemChanged), c.changed ? 2 : 0);
    EXPECT_GT(set->GetChangeCount(), changes);
    expected.SetGroupName(name);
    expected.SetGroupColor(color);
    EXPECT_EQ(grouptest::Describe(*set->GetOrderedGroupAt(Position(name))), grouptest::Describe(expected));
    set->Close();
    set = nullptr;
    hints.counts.clear();
  }
}

TEST_F(SnoringGroupDialog, ReadOnlyNothingChangesAGroupOfAnotherFormIsReportedHelpNamesItsTopic) {
  const wbtest::HelpRecorder help("x HS_" + wbtest::HelpRecorder::ProgramName() + "_IDD_EDIT_SNOR_GROUP 4713\n");
  ASSERT_NE(OpenWithSnoring(), nullptr);
  const std::string before = grouptest::Describe(*Group(kSnoring));
  const UINT changes = set->GetChangeCount();
  EXPECT_EQ(Run(Position(kSnoring), 1,
                [](uitest::DialogDriver& d) {
                  ExpectReadOnly(d, {IDC_GRPEDIT_CHANGECOLOR, IDC_GRPEDIT_VISIBLE_YES, IDC_GRPEDIT_VISIBLE_NO,
                                     IDC_GRPEDIT_CHANNEL});
                  d.Click(IDC_GRPEDIT_HELP);
                  d.PressKey(VK_F1);
                  d.Click(IDOK);
                }),
            IDOK);
  EXPECT_EQ(set->GetChangeCount(), changes);
  EXPECT_EQ(grouptest::Describe(*Group(kSnoring)), before);
  EXPECT_EQ(help.Count(), 2);
  EXPECT_EQ(help.Context(), 4713u);
  set->Close();
  set = nullptr;

  // Events named from default events are not the snoring form.
  ASSERT_NE(OpenWithSnoring(1), nullptr);
  EXPECT_EQ(Run(Position(kSnoring), 0, [](uitest::DialogDriver& d) { d.Click(IDOK); }), IDOK);
  EXPECT_EQ(FailedPreconditions(), std::vector<std::string>{"EdSnorGrpDg"});
  FailedPreconditions().clear();
}

}  // namespace edsnorgrpdgtest
