// The event group dialog of the review program, driven as the reader would through the UI test driver:
// a new group, the existing groups of every kind, the naming modes, the default events with their changes
// of the recording's events, the channel choice, read-only use, help and the properties.
#include "tracescope/groups/edgrpdg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "groupdialogtest.h"
#include "helptest.h"
#include "platform/ui/commdlg.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/processing/defeventdlg.h"
#include "workbench/processing/eventgrpeditdlg.h"
#include "workbench/processing/evtgrpseditdlg.h"

namespace {

using groupdialogtest::AnswerColour;
using groupdialogtest::AnswerDefaultEvent;
using groupdialogtest::BoldRows;
using groupdialogtest::Boxes;
using groupdialogtest::Control;
using groupdialogtest::GroupDialogTest;
using groupdialogtest::GroupSpec;
using groupdialogtest::ExpectReadOnly;
using groupdialogtest::ItemSpec;
using groupdialogtest::ItemTexts;
using groupdialogtest::Row;
using groupdialogtest::ShownEvent;
using groupdialogtest::Texts;

// The message texts are compared whole, so a changed word or line break in the dialog fails the
// tests. The umlauts are single bytes, \xFC being the u-umlaut, to match the narrow strings that
// the driver returns.
const char* const kNameMissing = "Bitte geben sie einen Namen f\xFCr diese Gruppe ein.";
const char* const kNameTaken = "Eine Gruppe mit diesem Namen existiert bereits.";
const char* const kNameEmpty =
    "Dieser Vorgang kann nicht ausgef\xFChrt werden, da die Gruppe leer ist!\n\nBitte geben Sie einen Gruppennamen ein.";

// The 3 and the 7 equal the type and access that the first test expects of a group the dialog adds
// itself. Groups built here share one id, so the tests tell them apart by name and not by id.
GroupSpec Ordinary(const char* name, UINT extent = 0) { return {StsGroupId::kUserDefined, name, 3, 0, 7, extent}; }

// Reads the colour out of the live control object instead of off the screen. FromHandle gives the
// dialog's own CColorBox only while that object is attached to the window; otherwise the cast
// yields null and the result is CLR_INVALID, which equals no real RGB value, so a comparison with
// a colour fails instead of crashing.
COLORREF Swatch(uitest::DialogDriver& d) {
  auto* box = dynamic_cast<CColorBox*>(CWnd::FromHandle(Control(d, IDC_GRPEDIT_COLOR)));
  return box ? box->GetColor() : CLR_INVALID;
}

// Binds the shared fixture to the event group dialog. The tests build a recording with Open, act
// on it through Run, and then read the outcome back from the inherited set.
class GroupDialog : public GroupDialogTest {
 protected:
  // Runs the dialog on the group at the order position (-1: a new group) with the script.
  INT_PTR Run(int position, int readOnly, const std::function<void(uitest::DialogDriver&)>& script) {
    // The script runs while the dialog is open, and the result is the code the dialog ended with.
    // That is why the tests wrap the whole call in an expectation of IDOK or IDCANCEL, and why a
    // script has to close the dialog itself.
    return RunDialog<CEditGroupDlg>(position, readOnly, script);
  }
};

// ---- A new group ----

TEST_F(GroupDialog, ANewGroupStartsEmptyAndIsAddedOnlyUnderAFreeName) {
  ASSERT_NE(Open({Ordinary("Ents\xE4ttigung")}, {}), nullptr);
  // Counted after opening, so the later checks are relative and hold whatever number of groups the
  // opened set starts with.
  const UINT groups = set->GetNumGroups();
  EXPECT_EQ(Run(-1, 0,
                [&](uitest::DialogDriver& d) {
                  EXPECT_EQ(d.Caption(), "Ereignisgruppendefinition");
                  EXPECT_EQ(d.Text(IDC_GRPEDIT_NAME), "");
                  // The name box itself stops input at 32 characters, so the limit is checked on
                  // the edit control and not through a message.
                  EXPECT_EQ(::SendMessage(Control(d, IDC_GRPEDIT_NAME), EM_GETLIMITTEXT, 0, 0), 32);
                  EXPECT_EQ(d.CheckState(IDC_GRPEDIT_NODURATION), BST_CHECKED);
                  EXPECT_EQ(d.CheckState(IDC_GRPEDIT_ALLCHANNELS), BST_CHECKED);
                  EXPECT_EQ(d.CheckState(IDC_GRPEDIT_VISIBLE_YES), BST_CHECKED);
                  EXPECT_EQ(d.CheckState(IDC_GRPEDIT_SAMENAME), BST_CHECKED);
                  EXPECT_EQ(d.Text(IDC_GRPEDIT_SAMENAME), "Gleichen Namen f\xFCr alle Ereignisse:");
                  EXPECT_TRUE(d.IsVisible(IDC_GRPEDIT_COLOR));
                  // 65280 is 0x00FF00. A COLORREF is laid out as 0x00BBGGRR, so this is pure
                  // green, the colour the other tests write in hex.
                  EXPECT_EQ(Swatch(d), 65280u);
                  // Default events belong to list mode. A new group starts in one-name mode, so
                  // there is nothing to add to yet.
                  EXPECT_FALSE(d.IsEnabled(IDC_GRPEDIT_ADDEVENT));
                  EXPECT_TRUE(d.IsEnabled(IDC_GRPEDIT_ONECHANNEL));
                  EXPECT_TRUE(d.IsVisible(IDCANCEL));
                  EXPECT_EQ(d.Text(IDOK), "&OK");
                  // OK with an empty name must leave the dialog open: the steps that follow still
                  // work on it.
                  EXPECT_EQ(Boxes(d, IDOK), Texts{kNameMissing});
                  // The existing name has a small a-umlaut (\xE4) and this one the capital (\xC4).
                  // A comparison that folds only ASCII letters would take the two for different
                  // names and let the duplicate in.
                  d.SetText(IDC_GRPEDIT_NAME, "ENTS\xC4TTIGUNG");
                  EXPECT_EQ(Boxes(d, IDOK), Texts{kNameTaken});
                  d.SetText(IDC_GRPEDIT_NAME, "Neue Gruppe");
                  // In one-name mode the event name follows the name box while it is edited,
                  // before anything is written to the set.
                  EXPECT_EQ(d.Text(IDC_GRPEDIT_EVENTNAME), "Neue Gruppe");
                  d.SetText(IDC_GRPEDIT_DESCRIPTION, "Beschreibung");
                  d.Click(IDC_GRPEDIT_WITHDURATION);
                  d.Click(IDOK);
                }),
            IDOK);
  ASSERT_EQ(set->GetNumGroups(), groups + 1);
  // The group is looked up in the set again, so the checks below see what OK stored and not what
  // the dialog's controls showed.
  const CStatusGroup* added = set->GetOrderedGroupAt(Position("Neue Gruppe"));
  EXPECT_EQ(added->GetGroupID(), StsGroupId::kUserDefined);
  EXPECT_EQ(added->GetGroupType(), 3u);
  EXPECT_EQ(added->GetGroupAccess(), 7u);
  // Extent 1 comes from the click on the with-duration radio; the dialog had started on no
  // duration.
  EXPECT_EQ(added->GetGroupExtent(), 1u);
  // A channel type of -1 goes with the untouched all-channels radio. A group bound to one channel
  // gets type 0, as the next test shows.
  EXPECT_EQ(added->GetGroupChannelType(), static_cast<UINT>(-1));
  EXPECT_EQ(added->GetGroupColor(), 65280u);
  EXPECT_EQ(added->GetGroupDescription(), "Beschreibung");
  // Name type 0 is one name for all events; 1 is the list of default events.
  EXPECT_EQ(added->GetGroupEventNameType(), 0u);
  // The set keeps a plain and an ordered view of its groups. A group entered in just one of them
  // would make the two counts differ.
  EXPECT_EQ(set->GetNumOrderedGroups(), static_cast<int>(set->GetNumGroups()));

  // A valid name is typed before Cancel, so it is Cancel alone, and not a refused name, that keeps
  // the group out.
  EXPECT_EQ(Run(-1, 0,
                [](uitest::DialogDriver& d) {
                  d.SetText(IDC_GRPEDIT_NAME, "Verworfen");
                  d.Click(IDCANCEL);
                }),
            IDCANCEL);
  EXPECT_EQ(set->GetNumGroups(), groups + 1);
}

// One channel chosen in a new group: the recording montage's first, then another montage's.
TEST_F(GroupDialog, ANewGroupTakesTheChannelChosenInAMontage) {
  ASSERT_NE(Open({}, {}), nullptr);
  EXPECT_EQ(Run(-1, 0,
                [](uitest::DialogDriver& d) {
                  d.Click(IDC_GRPEDIT_ONECHANNEL);
                  EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_MONTAGES), (Texts{"Rec", "Bipolar"}));
                  // BoldRows gives one number per row, 1 for bold. Bold marks the montage that
                  // holds the chosen channel, which is a different thing from the selected row.
                  EXPECT_EQ(BoldRows(d, IDC_GRPEDIT_MONTAGES), (std::vector<int>{1, 0}));
                  EXPECT_EQ(d.Selection(IDC_GRPEDIT_MONTAGES), 0);
                  EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_CHANNELS), (Texts{"Fp1", "Fp2", "C3"}));
                  EXPECT_EQ(d.Selection(IDC_GRPEDIT_CHANNELS), 0);
                  // Row 2 is chosen so that the next step has something to lose: changing the
                  // montage refills the channel list and must bring the choice back to row 0.
                  d.Select(IDC_GRPEDIT_CHANNELS, 2);
                  d.Select(IDC_GRPEDIT_MONTAGES, 1);
                  EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_CHANNELS), Texts{"Fp1-Fp2"});
                  EXPECT_EQ(d.Selection(IDC_GRPEDIT_CHANNELS), 0);
                  // The bold mark moves along because the chosen channel is now Fp1-Fp2 of the
                  // second montage and no longer C3 of the first.
                  EXPECT_EQ(BoldRows(d, IDC_GRPEDIT_MONTAGES), (std::vector<int>{0, 1}));
                  d.SetText(IDC_GRPEDIT_NAME, "Kanal");
                  d.Click(IDOK);
                }),
            IDOK);
  const CStatusGroup* added = set->GetOrderedGroupAt(Position("Kanal"));
  EXPECT_EQ(added->GetGroupChannel(), "Fp1-Fp2");
  EXPECT_EQ(added->GetGroupChannelType(), 0u);
}

// ---- Existing groups ----

TEST_F(GroupDialog, ExistingGroupsCloseWithBeendenAndOfferTheNamingTheirKindAllows) {
  // One row for each kind of group, with what the dialog leaves open for it. Naming and visibility
  // are separate columns because they vary independently: an annotation group, for instance, has
  // fixed naming but free visibility.
  const struct {
    GroupSpec group;
    bool naming;      // both naming radios enabled
    bool visibility;  // both visibility radios enabled
    // The expected label of the first naming radio; null leaves it unchecked. The type 2 group
    // offers to use no name at all where an ordinary group offers the same name.
    const char* first;
  } cases[] = {
      {Ordinary("Marke"), true, true, "Gleichen Namen f\xFCr alle Ereignisse:"},
      {{"5417524E-7EDD-4E6F-911A-224C22D744EE", "Taster", 2, 0, 7, 0}, true, true, "Keinen Namen verwenden:"},
      {filesettest::StartGroup(), false, false, "Gleichen Namen f\xFCr alle Ereignisse:"},
      {{StsGroupId::kCalibrationSection, "Kalibrationsabschnitt", 1, 0, 7, 1}, false, false, nullptr},
      {filesettest::StageGroup(), false, false, nullptr},
      {{StsGroupId::kHyperventilation, "Hyperventilation", 5, 0, 7, 1}, false, false, nullptr},
      {filesettest::AnnotationGroup(), false, true, nullptr},
      {{StsGroupId::kCalibrationLabel, "Kalibrierung", 3, 0, 7, 0}, false, true, nullptr},
      {{StsGroupId::kTracesAsObserved, "Wie aufgezeichnet", 3, 0, 7, 0}, false, true, nullptr},
      {{StsGroupId::kBookmark, "Lesezeichen", 3, 0, 7, 0}, false, true, nullptr},
      {{"84ADC1B5-45A8-4264-9AB9-F4B33127019A", "Fest", 3, 0, 7, 0}, false, true, nullptr},
  };
  // The groups go into one recording that is opened once, since the runs change nothing in it.
  // Each is found by name, because its order position need not be its place in this table.
  std::vector<GroupSpec> groups;
  for (const auto& c : cases) groups.push_back(c.group);
  ASSERT_NE(Open(groups, {}), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group.name.GetString());
    EXPECT_EQ(Run(Position(c.group.name),
                  0,
                  [&](uitest::DialogDriver& d) {
                    EXPECT_EQ(d.Text(IDOK), "&Beenden");
                    EXPECT_TRUE(d.IsEnabled(IDOK));
                    // With Cancel hidden and OK labelled as closing, an existing group has no way
                    // to discard edits; the Escape test below covers the remaining key.
                    EXPECT_FALSE(d.IsVisible(IDCANCEL));
                    for (int id : {IDC_GRPEDIT_SAMENAME, IDC_GRPEDIT_NAMELIST})
                      EXPECT_EQ(d.IsEnabled(id), c.naming) << id;
                    for (int id : {IDC_GRPEDIT_VISIBLE_YES, IDC_GRPEDIT_VISIBLE_NO})
                      EXPECT_EQ(d.IsEnabled(id), c.visibility) << id;
                    if (c.first) {
                      EXPECT_EQ(d.Text(IDC_GRPEDIT_SAMENAME), c.first);
                    }
                    // Extent and channel stay as they are.
                    for (int id : {IDC_GRPEDIT_WITHDURATION, IDC_GRPEDIT_NODURATION, IDC_GRPEDIT_ALLCHANNELS,
                                   IDC_GRPEDIT_ANYCHANNEL, IDC_GRPEDIT_ONECHANNEL})
                      EXPECT_FALSE(d.IsEnabled(id)) << id;
                    d.Click(IDOK);
                  }),
              IDOK);
  }
}

TEST_F(GroupDialog, EscapeOnAnExistingGroupWritesItAsOkDoes) {
  // The second group is there only to give the rename something to clash with.
  ASSERT_NE(Open({Ordinary("Marke"), Ordinary("Andere")}, {}), nullptr);
  EXPECT_EQ(Run(Position("Marke"), 0,
                [](uitest::DialogDriver& d) {
                  d.SetText(IDC_GRPEDIT_NAME, "");
                  // The answer is set before the key press because the message box is modal: it
                  // opens and has to be answered inside PressKey.
                  uitest::AnswerMessageBox(IDOK);
                  d.PressKey(VK_ESCAPE);
                  EXPECT_EQ(uitest::TakeMessageBoxTexts(), Texts{kNameMissing});
                  // Small letters against the stored "Andere": a clash is found regardless of
                  // case.
                  d.SetText(IDC_GRPEDIT_NAME, "andere");
                  uitest::AnswerMessageBox(IDOK);
                  d.PressKey(VK_ESCAPE);
                  EXPECT_EQ(uitest::TakeMessageBoxTexts(), Texts{kNameTaken});
                  // With a free name Escape closes the dialog, and the run ends with IDOK and not
                  // IDCANCEL, so callers see it as an accepted edit.
                  d.SetText(IDC_GRPEDIT_NAME, "Umbenannt");
                  d.SetText(IDC_GRPEDIT_DESCRIPTION, "Neu beschrieben");
                  d.PressKey(VK_ESCAPE);
                }),
            IDOK);
  const CStatusGroup* group = set->GetOrderedGroupAt(Position("Umbenannt"));
  EXPECT_EQ(group->GetGroupDescription(), "Neu beschrieben");
}

// Renaming and recolouring at OK: an ordinary group's events take the new name, a section group's only a
// new colour; a section group renamed in its own colour leaves its events as they are.
TEST_F(GroupDialog, OkRenamesAnOrdinaryGroupsEventsAndOnlyRecoloursASectionGroups) {
  // For "Marke" both events become "Punkt", even the one called "Eigen", so the rename does not
  // depend on the old event name. In the section group K1 and K2 keep their names and change only
  // from 0x00FF00 to 0xFF, and without a new colour nothing is touched.
  const struct {
    const char* group;
    COLORREF colour;  // CLR_INVALID: not changed
    std::vector<ShownEvent> events;
    // How many events the set reports as changed. The 0 of the last row proves that events were
    // not rewritten with the same values, which a look at the events alone could not show.
    int replaced;
  } cases[] = {
      {"Marke", CLR_INVALID, {{"Punkt", 0x00FF00, 100}, {"Punkt", 0x00FF00, 200}}, 2},
      {"Kalibrationsabschnitt", 0xFF, {{"K1", 0xFF, 0}, {"K2", 0xFF, 640}}, 2},
      {"Kalibrationsabschnitt", CLR_INVALID, {{"K1", 0x00FF00, 0}, {"K2", 0x00FF00, 640}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group);
    // Opened anew for every case, because the run renames the group and may rewrite its events. An
    // event is given as group index, begin, end and name, and is later compared as name, colour
    // and begin.
    ASSERT_NE(Open({Ordinary("Marke"), {StsGroupId::kCalibrationSection, "Kalibrationsabschnitt", 1, 0, 7, 1}},
                   {{0, 100, 100, "Marke"}, {0, 200, 200, "Eigen"}, {1, 0, 255, "K1"}, {1, 640, 767, "K2"}}),
              nullptr);
    // Cleared after opening, so that the count holds just the notifications caused by the dialog.
    hints.counts.clear();
    EXPECT_EQ(Run(Position(c.group), 0,
                  [&](uitest::DialogDriver& d) {
                    if (c.colour != CLR_INVALID) {
                      // The colour is handed over first because the click opens the colour dialog
                      // and does not return until it is closed.
                      AnswerColour(c.colour);
                      d.Click(IDC_GRPEDIT_CHANGECOLOR);
                      EXPECT_EQ(Swatch(d), c.colour);
                    }
                    d.SetText(IDC_GRPEDIT_NAME, "Punkt");
                    d.Click(IDOK);
                  }),
              IDOK);
    EXPECT_EQ(Events("Punkt"), c.events);
    EXPECT_EQ(Hints(CVSigFile::kHintItemChanged), c.replaced);
    EXPECT_EQ(set->GetOrderedGroupAt(Position("Punkt"))->GetGroupColor(), c.colour == CLR_INVALID ? 0x00FF00 : c.colour);
    // The next round opens another recording, so this one is closed and the pointer cleared,
    // leaving no reference to a closed set.
    set->Close();
    set = nullptr;
  }
}

TEST_F(GroupDialog, ReadOnlyTheDialogChangesNothingAndClosesWithoutWriting) {
  ASSERT_NE(Open({Ordinary("Marke")}, {{0, 100, 100, "Marke"}}), nullptr);
  // A default event puts the group in list mode, where an editable dialog would have its event
  // buttons in use; read-only must win over that.
  GiveDefaultEvents("Marke", {{"A", 0xFF}});
  // The change count also catches a write that puts back the same values, which comparing the
  // group's fields would miss.
  const UINT changes = set->GetChangeCount();
  EXPECT_EQ(Run(Position("Marke"), 1,
                [](uitest::DialogDriver& d) {
                  ExpectReadOnly(d, {IDC_GRPEDIT_CHANGECOLOR, IDC_GRPEDIT_ADDEVENT, IDC_GRPEDIT_EDITEVENT,
                                     IDC_GRPEDIT_DELETEEVENT, IDC_GRPEDIT_ALLCHANNELS, IDC_GRPEDIT_ANYCHANNEL,
                                     IDC_GRPEDIT_ONECHANNEL, IDC_GRPEDIT_MONTAGES, IDC_GRPEDIT_CHANNELS,
                                     IDC_GRPEDIT_WITHDURATION, IDC_GRPEDIT_NODURATION, IDC_GRPEDIT_SAMENAME,
                                     IDC_GRPEDIT_NAMELIST, IDC_GRPEDIT_VISIBLE_YES, IDC_GRPEDIT_VISIBLE_NO});
                  EXPECT_EQ(d.Text(IDOK), "&Beenden");
                  d.Click(IDOK);
                }),
            IDOK);
  EXPECT_EQ(set->GetChangeCount(), changes);
}

// ---- Naming modes ----

TEST_F(GroupDialog, SwitchingToOneNameAsksUnlessTheOnlyDefaultEventIsTheGroupsName) {
  // With the one default "liste" the name matches the group's in other letters, so there is no
  // question, and the events stay as they are, even "B". Two defaults need a Yes, which turns both
  // events into "Liste", while No leaves events and mode alone. The detection group asks even for
  // a single default, and its event names are emptied.
  const struct {
    const char* group;
    std::vector<const char*> defaults;
    int answer;           // 0: no question
    // Null means the text is not compared; the third row shares its question with the second and
    // checks only that a box came.
    const char* question;
    std::vector<ShownEvent> events;
    bool oneName;         // the dialog ends in one-name mode
  } cases[] = {
      {"Liste", {"liste"}, 0, nullptr, {{"liste", 0x00FF00, 100}, {"B", 0x00FF00, 200}}, true},
      {"Liste", {"A", "B"}, IDNO,
       "Warnung! Alle Ereignisse dieser Gruppe werden in 'Liste' umbenannt.\n\nDieser Vorgang kann nicht "
       "r\xFC" "ckg\xE4ngig gemacht werden! Wollen Sie fortfahren?",
       {{"liste", 0x00FF00, 100}, {"B", 0x00FF00, 200}}, false},
      {"Liste", {"A", "B"}, IDYES, nullptr, {{"Liste", 0x00FF00, 100}, {"Liste", 0x00FF00, 200}}, true},
      {"Erkennung", {"A"}, IDYES,
       "Warnung! Namen aller Ereignisse dieser Erkennungsgruppe werden gel\xF6scht.\n\nDiese Operation kann nicht "
       "r\xFC" "ckg\xE4ngig gemacht werden! Fortfahren?",
       {{"", 0x00FF00, 100}, {"", 0x00FF00, 200}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.group << " " << c.defaults.size() << " " << c.answer);
    const GroupSpec detection{"5417524E-7EDD-4E6F-911A-224C22D744EE", "Erkennung", 2, 0, 7, 0};
    // The index, in the list passed to Open, of the group that owns the two events, so that the
    // events always belong to the group under test.
    const int g = std::string(c.group) == "Liste" ? 0 : 1;
    ASSERT_NE(Open({Ordinary("Liste"), detection}, {{g, 100, 100, "liste"}, {g, 200, 200, "B"}}), nullptr);
    std::vector<std::pair<const char*, COLORREF>> defaults;
    for (const char* name : c.defaults) defaults.emplace_back(name, 0x00FF00);
    GiveDefaultEvents(c.group, defaults);
    EXPECT_EQ(Run(Position(c.group), 0,
                  [&](uitest::DialogDriver& d) {
                    // Having default events is what makes the dialog open in list mode; the switch
                    // below starts from there.
                    EXPECT_EQ(d.CheckState(IDC_GRPEDIT_NAMELIST), BST_CHECKED);
                    EXPECT_FALSE(d.IsVisible(IDC_GRPEDIT_COLOR));
                    if (c.answer) uitest::AnswerMessageBox(c.answer);
                    d.Click(IDC_GRPEDIT_SAMENAME);
                    // Taken as whole boxes and not just texts, since the buttons and the icon are
                    // checked too.
                    const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
                    EXPECT_EQ(boxes.size(), c.answer ? 1u : 0u);
                    if (c.question && !boxes.empty()) {
                      EXPECT_EQ(boxes[0].text, c.question);
                    }
                    if (!boxes.empty()) {
                      // Only these bits are compared, so other flags may be added freely. The
                      // second button, No, must be the default, because the renaming cannot be
                      // undone.
                      EXPECT_EQ(boxes[0].type & (MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2),
                                static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
                    }
                    EXPECT_EQ(d.CheckState(IDC_GRPEDIT_SAMENAME), c.oneName ? BST_CHECKED : BST_UNCHECKED);
                    EXPECT_EQ(d.CheckState(IDC_GRPEDIT_NAMELIST), c.oneName ? BST_UNCHECKED : BST_CHECKED);
                    EXPECT_EQ(d.IsEnabled(IDC_GRPEDIT_ADDEVENT), !c.oneName);
                    EXPECT_EQ(d.IsVisible(IDC_GRPEDIT_COLOR), c.oneName);
                    // Checked while the dialog is still open: the events are renamed at the moment
                    // of the switch and not at OK.
                    EXPECT_EQ(Events(c.group), c.events);
                    d.Click(IDOK);
                  }),
              IDOK);
    EXPECT_EQ(set->GetOrderedGroupAt(Position(c.group))->GetGroupEventNameType(), c.oneName ? 0u : 1u);
    set->Close();
    set = nullptr;
  }
}

TEST_F(GroupDialog, SwitchingToListModeAppendsTheOneEventName) {
  ASSERT_NE(Open({Ordinary("Marke")}, {{0, 100, 100, "Marke"}}), nullptr);
  // The group turns red while its event keeps the green it was created with, so the checks below
  // can tell which of the two a colour was taken from.
  Group("Marke")->SetGroupColor(0x0000FF);
  EXPECT_EQ(Run(Position("Marke"), 0,
                [](uitest::DialogDriver& d) {
                  EXPECT_EQ(d.Text(IDC_GRPEDIT_EVENTNAME), "Marke");
                  EXPECT_TRUE(ItemTexts(d, IDC_GRPEDIT_EVENTS).empty());
                  d.Click(IDC_GRPEDIT_NAMELIST);
                  // Row 0 stands for free text and shows the group's colour. The one event name is
                  // appended after it in the same colour, hence 0xFF twice.
                  EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_EVENTS), (Texts{Row("<Freier Text>", 0xFF), Row("Marke", 0xFF)}));
                  EXPECT_EQ(d.Text(IDC_GRPEDIT_EVENTNAME), "");
                  EXPECT_FALSE(d.IsVisible(IDC_GRPEDIT_COLOR));
                  EXPECT_TRUE(d.IsEnabled(IDC_GRPEDIT_ADDEVENT));
                  EXPECT_FALSE(d.IsEnabled(IDC_GRPEDIT_CHANGECOLOR));
                  d.Click(IDOK);
                }),
            IDOK);
  const CStatusGroup* group = set->GetOrderedGroupAt(Position("Marke"));
  // The free text row is part of the display and not a stored default event, so two rows give a
  // count of one.
  ASSERT_EQ(group->GetNumDefaultEventNames(), 1);
  EXPECT_EQ(group->GetDefaultEventNameAt(0), "Marke");
  // Changing the mode rewrites no events: this one is still green although the group and its new
  // default are red.
  EXPECT_EQ(Events("Marke"), (std::vector<ShownEvent>{{"Marke", 0x00FF00, 100}}));
}

// One name for all events and then the list again gives back the names the list held, in their order and
// colours; the one event name joins them only when the list does not hold it yet.
TEST_F(GroupDialog, SwitchingToOneNameAndBackKeepsTheListedNames) {
  ASSERT_NE(Open({Ordinary("Liste")}, {{0, 100, 100, "A"}, {0, 200, 200, "B"}}), nullptr);
  GiveDefaultEvents("Liste", {{"A", 0xFF}, {"B", 0xFF0000}});
  EXPECT_EQ(Run(Position("Liste"), 0,
                [](uitest::DialogDriver& d) {
                  EXPECT_EQ(Boxes(d, IDC_GRPEDIT_SAMENAME, IDYES).size(), 1u);
                  EXPECT_TRUE(ItemTexts(d, IDC_GRPEDIT_EVENTS).empty());
                  d.Click(IDC_GRPEDIT_NAMELIST);
                  // A and B return with their own colours. "Liste" was not among them, so it is
                  // appended last in the group's green.
                  EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_EVENTS),
                            (Texts{Row("<Freier Text>", 0x00FF00), Row("A", 0xFF), Row("B", 0xFF0000),
                                   Row("Liste", 0x00FF00)}));
                  d.Click(IDOK);
                }),
            IDOK);
  const CStatusGroup* group = set->GetOrderedGroupAt(Position("Liste"));
  EXPECT_EQ(group->GetGroupEventNameType(), 1u);
  // The three names are A, B and "Liste", stored in row order, so row n of the dialog is default
  // event n - 1.
  ASSERT_EQ(group->GetNumDefaultEventNames(), 3);
  EXPECT_EQ(group->GetDefaultEventNameAt(0), "A");
  EXPECT_EQ(group->GetDefaultEventColorAt(1), 0xFF0000u);
  EXPECT_EQ(group->GetDefaultEventNameAt(2), "Liste");
  // Going back to the list does not bring back the old event names; the renaming done by the first
  // switch stays.
  EXPECT_EQ(Events("Liste"), (std::vector<ShownEvent>{{"Liste", 0x00FF00, 100}, {"Liste", 0x00FF00, 200}}));

  // The second half uses a new group. Its first switch to the list enters "Neu", and "Alpha" is
  // added behind it. The second switch finds "Neu" already listed and must not add it again, which
  // leaves two names.
  EXPECT_EQ(Run(-1, 0,
                [](uitest::DialogDriver& d) {
                  d.SetText(IDC_GRPEDIT_NAME, "Neu");
                  d.Click(IDC_GRPEDIT_NAMELIST);
                  AnswerDefaultEvent("Alpha", 0xFF);
                  d.Click(IDC_GRPEDIT_ADDEVENT);
                  // No answer is prepared here: the group is not in the set yet and has no events
                  // that a switch could rename.
                  d.Click(IDC_GRPEDIT_SAMENAME);
                  d.Click(IDC_GRPEDIT_NAMELIST);
                  EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_EVENTS),
                            (Texts{Row("<Freier Text>", 0x00FF00), Row("Neu", 0x00FF00), Row("Alpha", 0xFF)}));
                  d.Click(IDOK);
                }),
            IDOK);
  EXPECT_EQ(set->GetOrderedGroupAt(Position("Neu"))->GetNumDefaultEventNames(), 2);
}

// A mode chosen again and then refused (No to the question, or a name box that stops the operation) puts
// the radios back to the mode the group is in, not to the other one.
TEST_F(GroupDialog, ARefusedRepeatOfTheChosenModeLeavesTheRadiosAtThatMode) {
  // In the first row the list still holds A and B behind the one-name mode, so choosing that mode
  // again asks again and gets No. In the other two the empty name box stops the operation before
  // any question.
  const struct {
    bool listMode;  // the mode the group is in before the repeat
    int repeat;
    const char* nameBox;
    int answer;  // 0: no question
  } cases[] = {
      {false, IDC_GRPEDIT_SAMENAME, "Liste", IDNO},
      {false, IDC_GRPEDIT_SAMENAME, "", 0},
      {true, IDC_GRPEDIT_NAMELIST, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.repeat << " \"" << c.nameBox << '"');
    ASSERT_NE(Open({Ordinary("Liste")}, {{0, 100, 100, "A"}}), nullptr);
    GiveDefaultEvents("Liste", {{"A", 0xFF}, {"B", 0xFF0000}});
    EXPECT_EQ(Run(Position("Liste"), 0,
                  [&](uitest::DialogDriver& d) {
                    // The default events open the dialog in list mode, so the one-name cases have
                    // to switch first, with Yes, before the repeat can be tried.
                    if (!c.listMode) {
                      EXPECT_EQ(Boxes(d, IDC_GRPEDIT_SAMENAME, IDYES).size(), 1u);
                    }
                    d.SetText(IDC_GRPEDIT_NAME, c.nameBox);
                    // One box is expected in every case, either the question or the refusal; where
                    // no question is due, IDOK dismisses the refusal.
                    EXPECT_EQ(Boxes(d, c.repeat, c.answer ? c.answer : IDOK).size(), 1u);
                    EXPECT_EQ(d.CheckState(IDC_GRPEDIT_NAMELIST), c.listMode ? BST_CHECKED : BST_UNCHECKED);
                    EXPECT_EQ(d.CheckState(IDC_GRPEDIT_SAMENAME), c.listMode ? BST_UNCHECKED : BST_CHECKED);
                    EXPECT_EQ(d.IsEnabled(IDC_GRPEDIT_ADDEVENT), c.listMode);
                    // The name is put back because OK would refuse the empty box and the dialog
                    // would stay open.
                    d.SetText(IDC_GRPEDIT_NAME, "Liste");
                    d.Click(IDOK);
                  }),
              IDOK);
    EXPECT_EQ(set->GetOrderedGroupAt(Position("Liste"))->GetGroupEventNameType(), c.listMode ? 1u : 0u);
    set->Close();
    set = nullptr;
  }
}

TEST_F(GroupDialog, ThirtySixDefaultEventsAreTheMost) {
  // Both sides of the limit: with 35 there is room for one more, with 36 there is none. Either way
  // the group ends with 36.
  for (const int have : {35, 36}) {
    SCOPED_TRACE(have);
    ASSERT_NE(Open({Ordinary("Marke")}, {}), nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < have; ++i) names.push_back("E" + std::to_string(i));
    std::vector<std::pair<const char*, COLORREF>> defaults;
    // The pointers are taken in a second loop, once the strings are all in place. Taken while
    // names was still growing, they could be left dangling when the vector moves its strings.
    for (const std::string& name : names) defaults.emplace_back(name.c_str(), 0xFF);
    GiveDefaultEvents("Marke", defaults);
    EXPECT_EQ(Run(Position("Marke"), 0,
                  [&](uitest::DialogDriver& d) {
                    if (have == 35) {
                      AnswerDefaultEvent("Letztes", 0xFF00);
                      d.Click(IDC_GRPEDIT_ADDEVENT);
                      // 36 default events and the free text row make 37 rows. The new event is the
                      // last one, at index 36, and is selected.
                      EXPECT_EQ(d.Items(IDC_GRPEDIT_EVENTS).size(), 37u);
                      EXPECT_EQ(d.Selection(IDC_GRPEDIT_EVENTS), 36);
                    } else {
                      EXPECT_EQ(Boxes(d, IDC_GRPEDIT_ADDEVENT),
                                Texts{"Nur 36 Standardereignisnamen k\xF6nnen hinzugef. werden!"});
                    }
                    d.Click(IDOK);
                  }),
              IDOK);
    EXPECT_EQ(set->GetOrderedGroupAt(Position("Marke"))->GetNumDefaultEventNames(), 36);
    set->Close();
    set = nullptr;
  }
}

// An empty name box, or one that names another group in other letters, stops every operation that may
// change the events before it changes anything (and the mode switches put their radios back).
TEST_F(GroupDialog, EventOperationsRefuseAnEmptyOrClashingNameBox) {
  // The message quotes the name as typed, "ANDERE", and not as the other group spells it.
  const std::string clash =
      "Dieser Vorgang kann nicht ausgef\xFChrt werden, da die Gruppe \"ANDERE\" bereits in der Signaldatei "
      "existiert!\n\nBitte geben Sie einen anderen Gruppennamen ein.";
  // The operations that can touch events, each with the mode in which its control is usable:
  // adding, editing and deleting need the list, while the colour button needs one name.
  const struct {
    bool listMode;
    int operation;
    int row;  // selected before the operation
  } operations[] = {{true, IDC_GRPEDIT_SAMENAME, -1}, {false, IDC_GRPEDIT_NAMELIST, -1},
                    {false, IDC_GRPEDIT_CHANGECOLOR, -1}, {true, IDC_GRPEDIT_ADDEVENT, -1},
                    {true, IDC_GRPEDIT_EDITEVENT, 1}, {true, IDC_GRPEDIT_DELETEEVENT, 1}};
  for (const char* name : {"", "ANDERE"}) {
    for (const auto& o : operations) {
      SCOPED_TRACE(testing::Message() << '"' << name << "\" " << o.operation);
      ASSERT_NE(Open({Ordinary("Marke"), Ordinary("Andere")}, {{0, 100, 100, "A"}}), nullptr);
      // Without default events the group opens in one-name mode, so this line alone decides the
      // starting mode.
      if (o.listMode) GiveDefaultEvents("Marke", {{"A", 0xFF}});
      const UINT changes = set->GetChangeCount();
      Run(Position("Marke"), 0, [&](uitest::DialogDriver& d) {
        // Editing and deleting act on the selected row. Row 1 is the default event "A", as row 0
        // is the free text.
        if (o.row >= 0) d.Select(IDC_GRPEDIT_EVENTS, o.row);
        d.SetText(IDC_GRPEDIT_NAME, name);
        EXPECT_EQ(Boxes(d, o.operation), Texts{*name ? clash : kNameEmpty});
        EXPECT_EQ(d.CheckState(IDC_GRPEDIT_NAMELIST), o.listMode ? BST_CHECKED : BST_UNCHECKED);
        // Two rows are the free text and "A"; in one-name mode the list stays empty. Either count
        // would change if the refused operation had run halfway.
        EXPECT_EQ(d.Items(IDC_GRPEDIT_EVENTS).size(), o.listMode ? 2u : 0u);
        EXPECT_EQ(set->GetChangeCount(), changes);
        // Back to the stored name, so that OK can close the dialog. Because the name is then
        // unchanged, OK leaves the event "A" alone even in one-name mode.
        d.SetText(IDC_GRPEDIT_NAME, "Marke");
        d.Click(IDOK);
      });
      EXPECT_EQ(Events("Marke"), (std::vector<ShownEvent>{{"A", 0x00FF00, 100}}));
      set->Close();
      set = nullptr;
    }
  }
}

// ---- Default events and the recording's events ----

// "Frei" names its events from "Alpha" and "Beta"; its first event is the recording's first (extent 1, the
// shortest at sample 0), three share their begin at 256, two carry free text.
class DefaultEvents : public GroupDialog {
 protected:
  // The names "alpha", "Alpha" and "ALPHA" test matching without regard to case, and "Text" and
  // "Sonst" match no default. The other group has an "Alpha" at the same begin, which must survive
  // whatever is done to "Frei".
  void SetUp() override {
    GroupDialog::SetUp();
    ASSERT_NE(Open({Ordinary("Frei", 1), Ordinary("Andere", 1)},
                   {{0, 0, 10, "alpha"}, {0, 256, 300, "Alpha"}, {0, 256, 300, "ALPHA"}, {0, 256, 300, "Beta"},
                    {0, 512, 600, "Text"}, {1, 256, 300, "Alpha"}, {0, 700, 800, "Sonst"}}),
              nullptr);
    // Checks the premise of the fixture: a loop over the items that skips index 0, for instance
    // while deleting, would show up in these tests.
    ASSERT_EQ(set->GetStatusItemAt(0)->GetGroup(), Group("Frei"));
    GiveDefaultEvents("Frei", {{"Alpha", 0x0000FF}, {"Beta", 0xFF0000}});
  }
  std::vector<ShownEvent> Others() const { return Events("Andere"); }
  // What Others() must still return after each operation; a change that matched events by name
  // without looking at their group would break it.
  const std::vector<ShownEvent> m_others{{"Alpha", 0x00FF00, 256}};
};

TEST_F(DefaultEvents, RenamingADefaultEventRenamesTheEventsOfItsOldNameInAnyCase) {
  EXPECT_EQ(Run(Position("Frei"), 0,
                [&](uitest::DialogDriver& d) {
                  EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_EVENTS),
                            (Texts{Row("<Freier Text>", 0x00FF00), Row("Alpha", 0xFF), Row("Beta", 0xFF0000)}));
                  d.Select(IDC_GRPEDIT_EVENTS, 1);
                  // Fills in the default event dialog, which opens during the click on the edit
                  // button.
                  AnswerDefaultEvent("Gamma", 0x00FFFF);
                  d.Click(IDC_GRPEDIT_EDITEVENT);
                  EXPECT_EQ(d.Selection(IDC_GRPEDIT_EVENTS), 1);
                  EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_EVENTS)[1], Row("Gamma", 0x00FFFF));
                  // The three spellings of Alpha become Gamma in 0x00FFFF. Beta stays 0x00FF00
                  // although its default colour is 0xFF0000: a default colour reaches existing
                  // events only when that default is edited. Of the events at 256, the two renamed
                  // ones now come after Beta.
                  EXPECT_EQ(Events("Frei"),
                            (std::vector<ShownEvent>{{"Gamma", 0x00FFFF, 0}, {"Beta", 0x00FF00, 256},
                                                     {"Gamma", 0x00FFFF, 256}, {"Gamma", 0x00FFFF, 256},
                                                     {"Text", 0x00FF00, 512}, {"Sonst", 0x00FF00, 700}}));
                  d.Click(IDOK);
                }),
            IDOK);
  EXPECT_EQ(Others(), m_others);
  // Row 1 is default event 0, because the free text row is not counted.
  EXPECT_EQ(set->GetOrderedGroupAt(Position("Frei"))->GetDefaultEventNameAt(0), "Gamma");
}

TEST_F(DefaultEvents, RecolouringTheFreeTextRowRecoloursTheEventsOfNoDefaultName) {
  EXPECT_EQ(Run(Position("Frei"), 0,
                [&](uitest::DialogDriver& d) {
                  d.Select(IDC_GRPEDIT_EVENTS, 0);
                  // The free text row has no name to edit, so the edit button leads to the plain
                  // colour dialog and not to the default event dialog.
                  AnswerColour(0x808080);
                  d.Click(IDC_GRPEDIT_EDITEVENT);
                  EXPECT_EQ(d.Selection(IDC_GRPEDIT_EVENTS), 0);
                  EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_EVENTS)[0], Row("<Freier Text>", 0x808080));
                  d.Click(IDOK);
                }),
            IDOK);
  // "Text" and "Sonst" turn grey. The spellings of Alpha count as a default name whatever their
  // case and stay green, and so does Beta.
  EXPECT_EQ(Events("Frei"),
            (std::vector<ShownEvent>{{"alpha", 0x00FF00, 0}, {"Alpha", 0x00FF00, 256}, {"ALPHA", 0x00FF00, 256},
                                     {"Beta", 0x00FF00, 256}, {"Text", 0x808080, 512}, {"Sonst", 0x808080, 700}}));
  EXPECT_EQ(Others(), m_others);
  // The free text colour is stored as the group's colour, which is where the first row gets it
  // from.
  EXPECT_EQ(set->GetOrderedGroupAt(Position("Frei"))->GetGroupColor(), 0x808080u);
}

TEST_F(DefaultEvents, DeletingADefaultEventDeletesItsEventsAfterYes) {
  // The literal is broken after \xFC because a hex escape takes every hex digit that follows, and
  // the next letter, c, is one.
  const std::string question =
      "Warnung! Alle Ereignisse mit Namen 'Alpha' dieser Gruppe werden gel\xF6scht.\n\nDieser Vorgang kann nicht "
      "r\xFC" "ckg\xE4ngig gemacht werden. Wollen Sie fortfahren?";
  // Kept from before the dialog, so that a No can be compared with the complete list of events.
  const std::vector<ShownEvent> all = Events("Frei");
  EXPECT_EQ(Run(Position("Frei"), 0,
                [&](uitest::DialogDriver& d) {
                  d.Select(IDC_GRPEDIT_EVENTS, 1);
                  EXPECT_EQ(Boxes(d, IDC_GRPEDIT_DELETEEVENT, IDNO), Texts{question});
                  EXPECT_EQ(Events("Frei"), all);
                  EXPECT_EQ(d.Items(IDC_GRPEDIT_EVENTS).size(), 3u);
                  // The row is selected again, so the second attempt does not depend on the
                  // selection surviving the refusal.
                  d.Select(IDC_GRPEDIT_EVENTS, 1);
                  EXPECT_EQ(Boxes(d, IDC_GRPEDIT_DELETEEVENT, IDYES), Texts{question});
                  EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_EVENTS), (Texts{Row("<Freier Text>", 0x00FF00), Row("Beta", 0xFF0000)}));
                  d.Click(IDOK);
                }),
            IDOK);
  EXPECT_EQ(Events("Frei"), (std::vector<ShownEvent>{{"Beta", 0x00FF00, 256}, {"Text", 0x00FF00, 512},
                                                     {"Sonst", 0x00FF00, 700}}));
  // Six events less the three spellings of Alpha. The count comes from a second helper, so the
  // deletion is confirmed in two ways.
  EXPECT_EQ(FileEvents("Frei"), 3);
  EXPECT_EQ(Others(), m_others);
}

TEST_F(GroupDialog, ABookmarkGroupKeepsItsFirstTwoDefaultEvents) {
  ASSERT_NE(Open({{StsGroupId::kBookmark, "Lesezeichen", 3, 0, 7, 0}}, {{0, 100, 100, "Drei"}}), nullptr);
  GiveDefaultEvents("Lesezeichen", {{"Eins", 0xFF}, {"Zwei", 0xFF}, {"Drei", 0xFF}});
  EXPECT_EQ(Run(Position("Lesezeichen"), 0,
                [&](uitest::DialogDriver& d) {
                  // Row 0 is the free text and rows 1 and 2 are the first two defaults. For each
                  // of them the button gives just a tone, with no question and no deletion.
                  for (int row : {0, 1, 2}) {
                    d.Select(IDC_GRPEDIT_EVENTS, row);
                    d.Click(IDC_GRPEDIT_DELETEEVENT);
                    EXPECT_EQ(uitest::TakeTones(), (std::vector<uitest::Tone>{{300, 100}})) << row;
                  }
                  // Row 3, "Drei", is the first one past the protected two, and here the usual
                  // question comes instead of the tone.
                  d.Select(IDC_GRPEDIT_EVENTS, 3);
                  EXPECT_EQ(Boxes(d, IDC_GRPEDIT_DELETEEVENT, IDYES).size(), 1u);
                  EXPECT_TRUE(uitest::TakeTones().empty());
                  EXPECT_EQ(d.Items(IDC_GRPEDIT_EVENTS).size(), 3u);
                  d.Click(IDOK);
                }),
            IDOK);
  // The recording's one event was called "Drei" and went with its default name.
  EXPECT_EQ(Events("Lesezeichen"), std::vector<ShownEvent>{});
  EXPECT_EQ(set->GetOrderedGroupAt(Position("Lesezeichen"))->GetNumDefaultEventNames(), 2);
}

// ---- Channel choice ----

TEST_F(GroupDialog, AnExistingGroupShowsTheMontageThatHoldsItsChannel) {
  // The label is looked up in the montages regardless of case: "fp1-fp2" finds the second montage,
  // "C3" the third channel of the first. "Fehlt" is in neither, so nothing is bold or selected
  // (-1) and the channel list is empty.
  const struct {
    const char* label;
    std::vector<int> bold;
    int montage;
    Texts channels;
    int channel;
  } cases[] = {
      {"fp1-fp2", {0, 1}, 1, {"Fp1-Fp2"}, 0},
      {"C3", {1, 0}, 0, {"Fp1", "Fp2", "C3"}, 2},
      {"Fehlt", {0, 0}, -1, {}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NE(Open({Ordinary("Kanal")}, {}), nullptr);
    // Set directly on the group, since a label that no montage knows could not be chosen through
    // the dialog.
    Group("Kanal")->SetGroupChannelAndType(c.label, 0);
    EXPECT_EQ(Run(Position("Kanal"), 0,
                  [&](uitest::DialogDriver& d) {
                    EXPECT_EQ(d.CheckState(IDC_GRPEDIT_ONECHANNEL), BST_CHECKED);
                    EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_MONTAGES), (Texts{"Rec", "Bipolar"}));
                    EXPECT_EQ(BoldRows(d, IDC_GRPEDIT_MONTAGES), c.bold);
                    EXPECT_EQ(d.Selection(IDC_GRPEDIT_MONTAGES), c.montage);
                    EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_CHANNELS), c.channels);
                    EXPECT_EQ(d.Selection(IDC_GRPEDIT_CHANNELS), c.channel);
                    d.Click(IDOK);
                  }),
              IDOK);
    const CStatusGroup* group = set->GetOrderedGroupAt(Position("Kanal"));
    EXPECT_EQ(group->GetGroupChannelType(), 0u);
    // Closing with OK must not lose the channel, even "Fehlt", for which the dialog had no row to
    // select. Case is ignored, so either the stored or the montage's spelling passes.
    EXPECT_EQ(group->GetGroupChannel().CompareNoCase(c.label), 0) << group->GetGroupChannel().GetString();
    set->Close();
    set = nullptr;
  }
}

// ---- Help and properties ----

TEST_F(GroupDialog, HelpAndThePropertiesOfTheWorkingCopy) {
  // Maps the dialog's help name to the context number 4711 and counts the calls. It has to exist
  // before the dialog opens and outlive it, since the counts are read at the end.
  const wbtest::HelpRecorder help("x HS_" + wbtest::HelpRecorder::ProgramName() + "_IDD_EDITGROUP 4711\n");
  GroupSpec marks = Ordinary("Marke");
  marks.properties = {{"Schwelle", "3"}};
  ASSERT_NE(Open({marks}, {}), nullptr);
  Run(Position("Marke"), 0, [](uitest::DialogDriver& d) {
    d.Click(IDC_GRPEDIT_HELP);
    d.PressKey(VK_F1);
    // Set by the handler below. If the properties dialog never opened, the checks inside the
    // handler would not run and the test would pass without them.
    bool shown = false;
    // Registered before the click, because the properties dialog is modal and runs inside it.
    uitest::OnDialog(IDD_VIEW_GRP_PROPS_DLG, [&](uitest::DialogDriver& p) {
      shown = true;
      const std::vector<CString> rows = p.Items(IDC_GRPPROPS_GROUP);
      ASSERT_EQ(rows.size(), 1u);
      // Eleven characters are the 8 of the name, a tab, the value "3" and another tab. What
      // follows in the row is left open.
      EXPECT_EQ(rows[0].Left(11), "Schwelle\t3\t");
      p.Click(IDOK);
    });
    d.Click(IDC_GRPEDIT_PROPERTIES);
    EXPECT_TRUE(shown);
    d.Click(IDOK);
  });
  // One call from the help button and one from F1; both must lead to the same context.
  EXPECT_EQ(help.Count(), 2);
  EXPECT_EQ(help.Context(), 4711u);
}

}  // namespace
