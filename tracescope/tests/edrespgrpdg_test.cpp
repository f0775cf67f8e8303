// The review program's respiratory detection group dialog, driven as the reader would through the UI test
// driver, with the detector-defaults stand-in registered in a hive of the test's own: new groups from the
// detector's default groups on the FLOW channel chosen, existing groups given their four fixed names in
// place, the names offered, chosen and typed, the colours and removals that reach the recorded events, the
// name rules, a failing detector, help and the read-only mode.
#include "tracescope/groups/edrespgrpdg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commons/lstboxex.h"
#include "detectortest.h"
#include "groupdialogtest.h"
#include "grouptest.h"
#include "helptest.h"
#include "platform/base/inprocserver.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/processing/detectordefaults.h"
#include "workbench/processing/evtgrprespeditdlg.h"
#include "workbench/processing/grpeditdlg.h"

namespace edrespgrpdgtest {

using groupdialogtest::AnswerColour;
using groupdialogtest::AnswerDefaultEvent;
using groupdialogtest::Columns;
using groupdialogtest::Control;
using groupdialogtest::FailedPreconditions;
using groupdialogtest::GroupDialogTest;
using groupdialogtest::GroupSpec;
using groupdialogtest::ExpectReadOnly;
using groupdialogtest::ItemTexts;
using groupdialogtest::Row;
using groupdialogtest::ShownEvent;
using groupdialogtest::Texts;
using Units = std::vector<std::string>;
using Entries = std::vector<std::pair<const char*, COLORREF>>;

const char* const kGroup = "Atmung";
const char* const kNameTaken = "Eine Gruppe mit diesem Namen existiert bereits.";
const char* const kNameEmpty = "Bitte geben sie einen Namen f\xFCr diese Gruppe ein.";
const char* const kTooManyOwn = "Es d\xFCrfen maximal 5 benutzerdefinierte Namen hinzugef\xFCgt werden.";
const char* const kOffered[] = {"RERA", "Periodische Atmung", "Cheyne-Stokes"};
constexpr COLORREF kGreen = RGB(0, 255, 0);
// The detector's colours of the names it offers.
constexpr COLORREF kReraColor = 0x00FFFF, kPeriodicColor = 0x00FF00, kCheyneColor = 0x0000FF;
// The colours a missing fixed name is inserted in.
constexpr COLORREF kOaColor = RGB(255, 169, 169), kOhColor = RGB(169, 169, 255), kCaColor = RGB(169, 255, 169),
                   kMaColor = RGB(255, 255, 169);

std::string DeleteQuestion(const char* names) {
  return std::string("Warnung! Alle Ereignisse mit Namen '") + names +
         "' dieser Gruppe werden gel\xF6scht.\n\nDieser Vorgang kann nicht r\xFC" "ckg\xE4ngig gemacht werden. "
         "Wollen Sie fortfahren?";
}

Texts Rows(const Entries& entries) {
  Texts rows;
  for (const auto& [name, color] : entries) rows.push_back(Row(name, color));
  return rows;
}

Entries::value_type Entry(const char* name, COLORREF color) { return {name, color}; }

std::vector<std::pair<std::string, COLORREF>> DefaultEvents(const CStatusGroup& group) {
  std::vector<std::pair<std::string, COLORREF>> entries;
  for (int i = 0; i < group.GetNumDefaultEventNames(); ++i)
    entries.emplace_back(group.GetDefaultEventNameAt(i).GetString(), group.GetDefaultEventColorAt(i));
  return entries;
}
std::vector<std::pair<std::string, COLORREF>> Strings(const Entries& entries) {
  std::vector<std::pair<std::string, COLORREF>> strings;
  for (const auto& [name, color] : entries) strings.emplace_back(name, color);
  return strings;
}

std::vector<std::string> OwnNames(const CStatusGroup& group) {
  std::vector<std::string> names;
  for (int i = 0; i < CRespGroupNames::kMaxCustomNames; ++i)
    names.emplace_back(group.GetGroupPropertyValueAt(("RespCustom" + std::to_string(i)).c_str()).GetString());
  return names;
}

class RespGroupDialog : public GroupDialogTest {
 protected:
  // Two FLOW channels beside an EEG channel; the reformatted montage "Atemfluss" holds the first again (in
  // capitals) and a third FLOW label.
  RespGroupDialog() {
    signal.channels = {{"Fp1", 1, 256}, {"Flow", 23, 256}, {"Flow2", 23, 256}};
    signal.montages = {{"Atemfluss", {{"FLOW", "FLOW"}, {"Nase", "FLOW"}}}};
  }

  INT_PTR Run(int position, int readOnly, const std::function<void(uitest::DialogDriver&)>& script) {
    return RunDialog<CEditRespGroupDlg>(position, readOnly, script);
  }

  // A respiratory group on "Flow" that names its fixed events itself and lacks the detector's other
  // properties, with the default events given, and a group of another kind; the events given.
  CVSigFile* OpenWithGroup(const Entries& defaults, std::vector<filesettest::ItemSpec> items = {},
                           GroupSpec spec = {kvtgroupid::kRespiratory, kGroup, 2, 0, 7, 1}) {
    spec.properties = {{"OA", "Obstruktiv"}, {"OH", "Hypo"}, {"CA", "Zentral"}, {"MA", "Gemischt"}};
    if (!Open({spec, {StsGroupId::kUserDefined, "Andere", 3, 0, 7, 0}}, std::move(items))) return nullptr;
    CStatusGroup* group = Group(kGroup);
    group->SetGroupChannelAndType("Flow", 0);
    group->SetGroupColor(0x0000AA);
    GiveDefaultEvents(kGroup, defaults);
    return set;
  }
  static Units Reported() {
    Units units;
    units.swap(FailedPreconditions());
    return units;
  }
  static std::unique_ptr<CStatusGroup> Defaults(const char* id) { return KvtCreateDetectorGroup(id, "test"); }

  // The fixed events as the group above names them, in their own colours.
  const Entries fixed = {{"Obstruktiv", 1}, {"Hypo", 2}, {"Zentral", 3}, {"Gemischt", 4}};
  wbtest::DetectorStandIn standIn;
};

// ---- New groups ----

TEST_F(RespGroupDialog, NewGroupsStartGreenFromTheDetectorsGroupOnTheFlowChannelChosen) {
  const struct {
    int position;
    const char* id;
    int chosen;
    const char* channel;
  } cases[] = {
      {-1, kvtgroupid::kRespiratory, 0, "Flow"},
      {-2, kvtgroupid::kRespiratoryPap, 2, "Nase"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    ASSERT_NE(Open({}, {}), nullptr);
    const std::unique_ptr<CStatusGroup> defaults = Defaults(c.id);
    ASSERT_NE(defaults, nullptr);
    ASSERT_EQ(defaults->GetNumDefaultEventNames(), 4);
    Texts fixedRows;
    for (int i = 0; i < 4; ++i)
      fixedRows.push_back(Row(defaults->GetDefaultEventNameAt(i), defaults->GetDefaultEventColorAt(i)));
    EXPECT_EQ(Run(c.position, 0,
                  [&](uitest::DialogDriver& d) {
                    EXPECT_EQ(d.Caption(), "Definition Gruppe f\xFCr Respiratorische Erkennung");
                    EXPECT_EQ(d.Text(IDC_GRPEDIT_NAME), defaults->GetGroupName());
                    // Recording montage first, then the reformatted one, each label once.
                    EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_CHANNEL), (Texts{"Flow", "Flow2", "Nase"}));
                    EXPECT_EQ(d.Selection(IDC_GRPEDIT_CHANNEL), 0);
                    EXPECT_EQ(ItemTexts(d, IDC_RESPGRP_FIXED), fixedRows);
                    EXPECT_EQ(ItemTexts(d, IDC_RESPGRP_AVAILABLE), Texts(std::begin(kOffered), std::end(kOffered)));
                    EXPECT_EQ(ItemTexts(d, IDC_RESPGRP_CHOSEN), Texts{});
                    using Titled = std::vector<std::pair<std::string, UINT>>;
                    EXPECT_EQ(Columns(d, IDC_RESPGRP_FIXED), (Titled{{"Name", 55}, {"Color", 45}}));
                    EXPECT_EQ(Columns(d, IDC_RESPGRP_CHOSEN), (Titled{{"Name", 60}, {"Color", 40}}));
                    EXPECT_EQ(d.Text(IDOK), "&OK");
                    EXPECT_TRUE(d.IsVisible(IDCANCEL));
                    d.Select(IDC_GRPEDIT_CHANNEL, c.chosen);
                    d.Click(IDOK);
                  }),
              IDOK);
    defaults->SetGroupChannelAndType(c.channel, 0);
    defaults->SetGroupColor(kGreen);
    EXPECT_EQ(grouptest::Describe(*set->GetOrderedGroupAt(Position(defaults->GetGroupName()))),
              grouptest::Describe(*defaults));
    set->Close();
    set = nullptr;
  }
}

// The names offered, chosen, given back and typed, in a new group, where nothing asks before a name goes.
TEST_F(RespGroupDialog, NamesMoveBetweenTheListsAndAtMostFiveAreOnesOwn) {
  ASSERT_NE(Open({}, {}), nullptr);
  EXPECT_EQ(Run(-1, 0,
                [&](uitest::DialogDriver& d) {
                  d.Select(IDC_RESPGRP_AVAILABLE, 1);
                  d.Click(IDC_RESPGRP_ADDONE);
                  EXPECT_EQ(ItemTexts(d, IDC_RESPGRP_CHOSEN), Rows({Entry("Periodische Atmung", kPeriodicColor)}));
                  EXPECT_EQ(ItemTexts(d, IDC_RESPGRP_AVAILABLE), (Texts{"RERA", "Cheyne-Stokes"}));
                  EXPECT_EQ(d.Selection(IDC_RESPGRP_AVAILABLE), 1);
                  // Given back, a detector name goes to the end of the offer.
                  d.Select(IDC_RESPGRP_CHOSEN, 0);
                  d.Click(IDC_RESPGRP_REMOVEONE);
                  EXPECT_EQ(ItemTexts(d, IDC_RESPGRP_AVAILABLE),
                            (Texts{"RERA", "Cheyne-Stokes", "Periodische Atmung"}));
                  d.Click(IDC_RESPGRP_ADDALL);
                  EXPECT_EQ(ItemTexts(d, IDC_RESPGRP_CHOSEN),
                            Rows({Entry("RERA", kReraColor), Entry("Cheyne-Stokes", kCheyneColor),
                                  Entry("Periodische Atmung", kPeriodicColor)}));
                  EXPECT_EQ(ItemTexts(d, IDC_RESPGRP_AVAILABLE), Texts{});
                  d.Click(IDC_RESPGRP_REMOVEALL);
                  EXPECT_EQ(ItemTexts(d, IDC_RESPGRP_AVAILABLE), Texts(std::begin(kOffered), std::end(kOffered)));
                  EXPECT_EQ(ItemTexts(d, IDC_RESPGRP_CHOSEN), Texts{});
                  // Names of one's own; taking back the second moves the third up one key.
                  for (const char* name : {"Eigen1", "Eigen2", "Eigen3"}) {
                    AnswerDefaultEvent(name, 0x000011);
                    d.Click(IDC_RESPGRP_ADDNAME);
                  }
                  d.Select(IDC_RESPGRP_CHOSEN, 1);
                  d.Click(IDC_RESPGRP_REMOVEONE);
                  EXPECT_EQ(ItemTexts(d, IDC_RESPGRP_CHOSEN), Rows({Entry("Eigen1", 0x11), Entry("Eigen3", 0x11)}));
                  // An offered name typed in other letter case moves with the detector's colour.
                  AnswerDefaultEvent("rera", 0x000099);
                  d.Click(IDC_RESPGRP_ADDNAME);
                  EXPECT_EQ(ItemTexts(d, IDC_RESPGRP_CHOSEN).back(), Row("RERA", kReraColor));
                  EXPECT_EQ(ItemTexts(d, IDC_RESPGRP_AVAILABLE), (Texts{"Periodische Atmung", "Cheyne-Stokes"}));
                  for (const char* name : {"Eigen4", "Eigen5", "Eigen6"}) {
                    AnswerDefaultEvent(name, 0x000022);
                    d.Click(IDC_RESPGRP_ADDNAME);
                  }
                  // The sixth is refused before the name dialog opens (an unscripted one would be reported).
                  uitest::AnswerMessageBox(IDOK);
                  d.Click(IDC_RESPGRP_ADDNAME);
                  const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
                  ASSERT_EQ(boxes.size(), 1u);
                  EXPECT_EQ(boxes[0].text, kTooManyOwn);
                  EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
                  d.Click(IDOK);
                }),
            IDOK);
  const CStatusGroup& stored = *set->GetOrderedGroupAt(Position("Respirat. Erkennung"));
  EXPECT_EQ(OwnNames(stored), (std::vector<std::string>{"Eigen1", "Eigen3", "Eigen4", "Eigen5", "Eigen6"}));
  const auto events = DefaultEvents(stored);
  ASSERT_EQ(events.size(), 10u);
  EXPECT_EQ(std::vector(events.begin() + 4, events.end()),
            Strings({Entry("Eigen1", 0x11), Entry("Eigen3", 0x11), Entry("RERA", kReraColor), Entry("Eigen4", 0x22),
                     Entry("Eigen5", 0x22), Entry("Eigen6", 0x22)}));
}

// A colour changed in a new group reaches no event, not even those of another group of the same name; the
// group's name must be its own and not empty before OK takes it.
TEST_F(RespGroupDialog, ANewGroupsColoursTouchNoEventAndItsNameMustBeFreeAndGiven) {
  ASSERT_NE(Open({{StsGroupId::kUserDefined, "Respirat. Erkennung", 3, 0, 7, 0}},
                 {{0, 100, 100, "Obstruktive Apnoe"}, {0, 200, 200, "RERA"}}),
            nullptr);
  const std::vector<ShownEvent> before = Events("Respirat. Erkennung");
  const UINT changes = set->GetChangeCount();
  EXPECT_EQ(Run(-1, 0,
                [&](uitest::DialogDriver& d) {
                  AnswerColour(0x123456);
                  d.Select(IDC_RESPGRP_FIXED, 0);
                  d.Click(IDC_RESPGRP_FIXEDCOLOR);
                  d.Select(IDC_RESPGRP_AVAILABLE, 0);
                  d.Click(IDC_RESPGRP_ADDONE);
                  AnswerColour(0x654321);
                  d.Select(IDC_RESPGRP_CHOSEN, 0);
                  d.Click(IDC_RESPGRP_CHOSENCOLOR);
                  EXPECT_EQ(ItemTexts(d, IDC_RESPGRP_CHOSEN), Rows({Entry("RERA", 0x654321)}));
                  EXPECT_EQ(groupdialogtest::Boxes(d, IDOK), Texts{kNameTaken});
                  d.SetText(IDC_GRPEDIT_NAME, "");
                  EXPECT_EQ(groupdialogtest::Boxes(d, IDOK), Texts{kNameEmpty});
                  EXPECT_EQ(Events("Respirat. Erkennung"), before);
                  EXPECT_EQ(set->GetChangeCount(), changes);
                  d.SetText(IDC_GRPEDIT_NAME, kGroup);
                  d.Click(IDOK);
                }),
            IDOK);
  EXPECT_EQ(Events("Respirat. Erkennung"), before);
  const CStatusGroup& stored = *set->GetOrderedGroupAt(Position(kGroup));
  // The first fixed name's colour is the group's.
  EXPECT_EQ(stored.GetGroupColor(), 0x123456u);
  EXPECT_EQ(stored.GetDefaultEventColorAt(0), 0x123456u);
}

// ---- Existing groups ----

// Whatever the order of its default events, an existing group opens with its four fixed names in place and
// green; Esc writes name, description and visibility as OK does.
TEST_F(RespGroupDialog, AnExistingGroupGetsItsFixedNamesInPlace) {
  const Texts all(std::begin(kOffered), std::end(kOffered));
  const struct {
    const char* label;
    Entries defaults;
    Entries fixedAfter;
    Entries chosenAfter;
    Texts offered;
  } cases[] = {
      {"in place", {{"Obstruktiv", 1}, {"Hypo", 2}, {"Zentral", 3}, {"Gemischt", 4}, {"RERA", 5}},
       {{"Obstruktiv", 1}, {"Hypo", 2}, {"Zentral", 3}, {"Gemischt", 4}}, {{"RERA", 5}},
       {"Periodische Atmung", "Cheyne-Stokes"}},
      {"out of order", {{"Hypo", 2}, {"Obstruktiv", 1}, {"Zentral", 3}, {"Gemischt", 4}},
       {{"Obstruktiv", kOaColor}, {"Hypo", kOhColor}, {"Zentral", 3}, {"Gemischt", 4}}, {}, all},
      // The names after the gap no longer stand in their places.
      {"one missing", {{"Obstruktiv", 1}, {"Zentral", 3}, {"Gemischt", 4}, {"Eigen", 6}},
       {{"Obstruktiv", 1}, {"Hypo", kOhColor}, {"Zentral", kCaColor}, {"Gemischt", kMaColor}}, {{"Eigen", 6}}, all},
      {"none", {}, {{"Obstruktiv", kOaColor}, {"Hypo", kOhColor}, {"Zentral", kCaColor}, {"Gemischt", kMaColor}}, {},
       all},
      {"misplaced duplicates",
       {{"Obstruktiv", 1}, {"Hypo", 2}, {"Zentral", 3}, {"Gemischt", 4}, {"hypo", 7}, {"RERA", 5}, {"OBSTRUKTIV", 8}},
       {{"Obstruktiv", 1}, {"Hypo", 2}, {"Zentral", 3}, {"Gemischt", 4}}, {{"RERA", 5}},
       {"Periodische Atmung", "Cheyne-Stokes"}},
      // Another name where a fixed one belongs: the fixed names after it stand once, with their colours.
      {"another name in a fixed place", {{"Obstruktiv", 1}, {"Alt", 9}, {"Zentral", 3}, {"Gemischt", 4}},
       {{"Obstruktiv", 1}, {"Hypo", kOhColor}, {"Zentral", 3}, {"Gemischt", 4}}, {{"Alt", 9}}, all},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NE(OpenWithGroup(c.defaults), nullptr);
    EXPECT_EQ(Run(Position(kGroup), 0,
                  [&](uitest::DialogDriver& d) {
                    EXPECT_EQ(ItemTexts(d, IDC_RESPGRP_FIXED), Rows(c.fixedAfter));
                    EXPECT_EQ(ItemTexts(d, IDC_RESPGRP_CHOSEN), Rows(c.chosenAfter));
                    EXPECT_EQ(ItemTexts(d, IDC_RESPGRP_AVAILABLE), c.offered);
                    EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_CHANNEL), Texts{"Flow"});
                    EXPECT_FALSE(d.IsEnabled(IDC_GRPEDIT_CHANNEL));
                    EXPECT_EQ(d.Text(IDOK), "&Beenden");
                    EXPECT_FALSE(d.IsVisible(IDCANCEL));
                    d.SetText(IDC_GRPEDIT_NAME, "Atmung neu");
                    d.SetText(IDC_GRPEDIT_DESCRIPTION, "Neu beschrieben");
                    d.Click(IDC_GRPEDIT_VISIBLE_NO);
                    d.PressKey(VK_ESCAPE);
                  }),
              IDOK);
    const CStatusGroup& stored = *set->GetOrderedGroupAt(Position("Atmung neu"));
    Entries all = c.fixedAfter;
    all.insert(all.end(), c.chosenAfter.begin(), c.chosenAfter.end());
    EXPECT_EQ(DefaultEvents(stored), Strings(all));
    EXPECT_EQ(stored.GetGroupColor(), kGreen);
    EXPECT_EQ(stored.GetGroupDescription(), "Neu beschrieben");
    EXPECT_EQ(stored.GetGroupVisibility(), 0u);
    // The detector's properties it lacked are added; its own values stay.
    EXPECT_EQ(stored.GetGroupPropertyValueAt("OA"), "Obstruktiv");
    std::vector<std::string> keys;
    for (int i = 0; i < stored.GetGroupNumProperties(); ++i)
      keys.emplace_back(stored.GetGroupPropertyKeyAt(i).GetString());
    EXPECT_EQ(keys, (std::vector<std::string>{"OA", "OH", "CA", "MA", "DetChan", "RespCustom0", "RespCustom1",
                                              "RespCustom2", "RespCustom3", "RespCustom4"}));
    set->Close();
    set = nullptr;
  }
}

// In an existing group a colour reaches the group's events of that name (any letter case) at once; the
// first fixed name's is the group colour too.
TEST_F(RespGroupDialog, AnExistingGroupsColoursReachItsEventsOfTheName) {
  const struct {
    int list;
    int row;
    std::vector<size_t> changed;  // the group's events (in the recording's order) that change
    COLORREF groupColor;
  } cases[] = {
      {IDC_RESPGRP_FIXED, 0, {0, 2}, 0x123456},
      {IDC_RESPGRP_CHOSEN, 0, {1}, kGreen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    Entries defaults = fixed;
    defaults.emplace_back("RERA", 5);
    ASSERT_NE(OpenWithGroup(defaults, {{0, 100, 100, "Obstruktiv"}, {0, 200, 200, "RERA"}, {0, 300, 300, "OBSTRUKTIV"},
                                       {0, 400, 400, "Hypo"}, {1, 500, 500, "Obstruktiv"}, {1, 600, 600, "RERA"}}),
              nullptr);
    std::vector<ShownEvent> expected = Events(kGroup);
    ASSERT_EQ(expected.size(), 4u);
    for (size_t i : c.changed) expected[i].color = 0x123456;
    const std::vector<ShownEvent> others = Events("Andere");
    EXPECT_EQ(Run(Position(kGroup), 0,
                  [&](uitest::DialogDriver& d) {
                    AnswerColour(0x123456);
                    d.Select(c.list, c.row);
                    d.Click(c.list == IDC_RESPGRP_FIXED ? IDC_RESPGRP_FIXEDCOLOR : IDC_RESPGRP_CHOSENCOLOR);
                    EXPECT_EQ(d.Selection(c.list), c.row);
                    EXPECT_EQ(Events(kGroup), expected);
                    d.Click(IDOK);
                  }),
              IDOK);
    EXPECT_EQ(Events(kGroup), expected);
    EXPECT_EQ(Events("Andere"), others);
    EXPECT_EQ(set->GetOrderedGroupAt(Position(kGroup))->GetGroupColor(), c.groupColor);
    set->Close();
    set = nullptr;
  }
}

// Removing names of an existing group asks first; Yes takes every recorded event of the group with one of
// the names along at once, No keeps names and events.
TEST_F(RespGroupDialog, RemovingNamesOfAnExistingGroupDeletesTheirEventsAfterTheQuestion) {
  const struct {
    const char* label;
    int button;
    int answer;
    const char* asked;
    std::vector<LONG> left;  // the beginnings of the group's events afterwards
    Texts chosen;            // the chosen names afterwards
    std::vector<std::string> own;
  } cases[] = {
      {"one, yes", IDC_RESPGRP_REMOVEONE, IDYES, "RERA", {300, 400}, {"Eigen"}, {"Eigen", "", "", "", ""}},
      {"one, no", IDC_RESPGRP_REMOVEONE, IDNO, "RERA", {100, 200, 300, 400, 500}, {"RERA", "Eigen"},
       {"Eigen", "", "", "", ""}},
      {"all, yes", IDC_RESPGRP_REMOVEALL, IDYES, "RERA, Eigen", {300}, {}, {"", "", "", "", ""}},
      {"all, no", IDC_RESPGRP_REMOVEALL, IDNO, "RERA, Eigen", {100, 200, 300, 400, 500}, {"RERA", "Eigen"},
       {"Eigen", "", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Entries defaults = fixed;
    defaults.emplace_back("RERA", 5);
    defaults.emplace_back("Eigen", 6);
    ASSERT_NE(OpenWithGroup(defaults, {{0, 100, 100, "RERA"}, {0, 200, 200, "rera"}, {0, 300, 300, "Obstruktiv"},
                                       {0, 400, 400, "Eigen"}, {1, 450, 450, "RERA"}, {0, 500, 500, "RERA"}}),
              nullptr);
    Group(kGroup)->AddGroupProperty("RespCustom0", "", "Eigen");
    const std::vector<ShownEvent> others = Events("Andere");
    EXPECT_EQ(Run(Position(kGroup), 0,
                  [&](uitest::DialogDriver& d) {
                    d.Select(IDC_RESPGRP_CHOSEN, 0);
                    uitest::AnswerMessageBox(c.answer);
                    d.Click(c.button);
                    const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
                    ASSERT_EQ(boxes.size(), 1u);
                    EXPECT_EQ(boxes[0].text.GetString(), DeleteQuestion(c.asked));
                    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
                    Texts chosen;
                    for (const std::string& row : ItemTexts(d, IDC_RESPGRP_CHOSEN))
                      chosen.push_back(row.substr(0, row.find('\t')));
                    EXPECT_EQ(chosen, c.chosen);
                    // At once, before the dialog closes.
                    std::vector<LONG> left;
                    for (const ShownEvent& event : Events(kGroup)) left.push_back(event.begin);
                    EXPECT_EQ(left, c.left);
                    d.Click(IDOK);
                  }),
              IDOK);
    std::vector<LONG> left;
    for (const ShownEvent& event : Events(kGroup)) left.push_back(event.begin);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(Events("Andere"), others);
    EXPECT_EQ(OwnNames(*set->GetOrderedGroupAt(Position(kGroup))), c.own);
    set->Close();
    set = nullptr;
  }
}

// ---- Failures, help and read-only ----

// The component left out of the hive after the creation check, or refusing its queries: reported once; a new
// group's dialog ends as it opens, an existing group opens without offered names and takes no property.
TEST_F(RespGroupDialog, AFailingDetectorEndsANewGroupsDialogAndAnExistingGroupOpensWithoutItsOffer) {
  for (const bool unregistered : {true, false}) {
    SCOPED_TRACE(unregistered ? "left out of the hive" : "queries refused");
    Entries defaults = fixed;
    defaults.emplace_back("RERA", 5);
    ASSERT_NE(OpenWithGroup(defaults), nullptr);
    const int properties = Group(kGroup)->GetGroupNumProperties();
    ASSERT_NE(Defaults(kvtgroupid::kRespiratory), nullptr);
    if (unregistered)
      ASSERT_EQ(platform::UnregisterInprocServer(CLSID_KvtRespiratoryDefaults), S_OK);
    else
      standIn.FailQueries(1);
    const UINT changes = set->GetChangeCount();
    const int groups = set->GetNumOrderedGroups();
    // No script: the dialog never shows.
    EXPECT_EQ(CEditRespGroupDlg(set, -1, 0, nullptr).DoModal(), IDCANCEL);
    EXPECT_EQ(Reported(), Units{"EdRespGrpDg"});
    EXPECT_EQ(set->GetNumOrderedGroups(), groups);
    EXPECT_EQ(set->GetChangeCount(), changes);

    EXPECT_EQ(Run(Position(kGroup), 0,
                  [&](uitest::DialogDriver& d) {
                    EXPECT_EQ(ItemTexts(d, IDC_RESPGRP_FIXED), Rows(fixed));
                    EXPECT_EQ(ItemTexts(d, IDC_RESPGRP_CHOSEN), Rows({Entry("RERA", 5)}));
                    EXPECT_EQ(ItemTexts(d, IDC_RESPGRP_AVAILABLE), Texts{});
                    d.Click(IDOK);
                  }),
              IDOK);
    EXPECT_EQ(Reported(), Units{"EdRespGrpDg"});
    EXPECT_EQ(set->GetOrderedGroupAt(Position(kGroup))->GetGroupNumProperties(), properties);
    standIn.FailQueries(0);
    ASSERT_EQ(standIn.Register(), S_OK);
    set->Close();
    set = nullptr;
  }
}

TEST_F(RespGroupDialog, ExistingGroupsOfAnotherFormAreReportedAndTheDialogGoesOn) {
  const struct {
    const char* label;
    GroupSpec group;
    UINT channelType;
    Units reported;
  } cases[] = {
      {"another kind", {kvtgroupid::kDesaturation, kGroup, 2, 0, 7, 1}, 0, {"EdRespGrpDg"}},
      {"any channel", {kvtgroupid::kRespiratory, kGroup, 2, 0, 7, 1}, static_cast<UINT>(-2), {"EdRespGrpDg"}},
      {"without duration", {kvtgroupid::kRespiratoryPap, kGroup, 3, 0, 7, 0}, 0, {"EdRespGrpDg"}},
      {"a section group", {kvtgroupid::kRespiratory, kGroup, 1, 0, 7, 1}, 0, {"EdRespGrpDg"}},
      {"an ordinary group with PAP", {kvtgroupid::kRespiratoryPap, kGroup, 3, 0, 7, 1}, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NE(OpenWithGroup(fixed, {}, c.group), nullptr);
    Group(kGroup)->SetGroupChannelAndType(c.channelType == 0 ? "Flow" : "", c.channelType);
    // A section group names no events from default events: the group itself reports that.
    Reported();
    EXPECT_EQ(Run(Position(kGroup), 0, [](uitest::DialogDriver& d) { d.Click(IDOK); }), IDOK);
    EXPECT_EQ(Reported(), c.reported);
    set->Close();
    set = nullptr;
  }
  // Without a FLOW channel only a new group is reported: an existing one keeps its own.
  signal = EegSignal();
  ASSERT_NE(OpenWithGroup(fixed), nullptr);
  EXPECT_EQ(Run(Position(kGroup), 0, [](uitest::DialogDriver& d) { d.Click(IDOK); }), IDOK);
  EXPECT_EQ(Reported(), Units{});
  EXPECT_EQ(Run(-1, 0,
                [](uitest::DialogDriver& d) {
                  EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_CHANNEL), Texts{});
                  d.Click(IDCANCEL);
                }),
            IDCANCEL);
  EXPECT_EQ(Reported(), Units{"EdRespGrpDg"});
}

TEST_F(RespGroupDialog, ReadOnlyNothingCanChangeAndHelpNamesItsTopic) {
  const wbtest::HelpRecorder help("x HS_" + wbtest::HelpRecorder::ProgramName() + "_IDD_EDIT_RESP_GROUP 4714\n");
  ASSERT_NE(OpenWithGroup(fixed), nullptr);
  const std::string before = grouptest::Describe(*Group(kGroup));
  const UINT changes = set->GetChangeCount();
  EXPECT_EQ(Run(Position(kGroup), 1,
                [](uitest::DialogDriver& d) {
                  ExpectReadOnly(d, {IDC_GRPEDIT_VISIBLE_YES, IDC_GRPEDIT_VISIBLE_NO, IDC_GRPEDIT_CHANNEL,
                                     IDC_RESPGRP_FIXED, IDC_RESPGRP_AVAILABLE, IDC_RESPGRP_CHOSEN,
                                     IDC_RESPGRP_FIXEDCOLOR, IDC_RESPGRP_ADDNAME, IDC_RESPGRP_ADDONE,
                                     IDC_RESPGRP_ADDALL, IDC_RESPGRP_REMOVEONE, IDC_RESPGRP_REMOVEALL,
                                     IDC_RESPGRP_CHOSENCOLOR});
                  d.Click(IDC_GRPEDIT_HELP);
                  d.PressKey(VK_F1);
                  d.Click(IDOK);
                }),
            IDOK);
  EXPECT_EQ(set->GetChangeCount(), changes);
  EXPECT_EQ(grouptest::Describe(*Group(kGroup)), before);
  EXPECT_EQ(help.Count(), 2);
  EXPECT_EQ(help.Context(), 4714u);
}

}  // namespace edrespgrpdgtest
