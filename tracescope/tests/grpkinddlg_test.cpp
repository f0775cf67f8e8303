// The review program's dialogs of the desaturation, ECG arrhythmia, ECG premature-beat and leg-movement
// groups and the frame they share (with the PAP and body-position dialogs where the frame serves them
// alike), driven as the reader would through the UI test driver, with the detector-defaults stand-in
// registered in a hive of the test's own: new groups from the detectors' default groups, existing groups
// brought into their kind's fixed form, the default events with their changes to the recording's events,
// the channel choice, the name rules, help and the properties.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "detectortest.h"
#include "groupdialogtest.h"
#include "grouptest.h"
#include "helptest.h"
#include "platform/base/inprocserver.h"
#include "tracescope/groups/edbodyposgrpdg.h"
#include "tracescope/groups/eddesatgrpdg.h"
#include "tracescope/groups/edecgarrgrpdg.h"
#include "tracescope/groups/edecgpremgrpdg.h"
#include "tracescope/groups/edlmplmgrpdg.h"
#include "tracescope/groups/edpapgrpdg.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/processing/detectordefaults.h"
#include "workbench/processing/evtgrpseditdlg.h"
#include "workbench/processing/grpeditdlg.h"

namespace grpkinddlgtest {

using groupdialogtest::AnswerColour;
using groupdialogtest::AnswerDefaultEvent;
using groupdialogtest::Boxes;
using groupdialogtest::FailedPreconditions;
using groupdialogtest::GroupDialogTest;
using groupdialogtest::GroupSpec;
using groupdialogtest::ItemSpec;
using groupdialogtest::ExpectReadOnly;
using groupdialogtest::ItemTexts;
using groupdialogtest::Row;
using groupdialogtest::ShownEvent;
using groupdialogtest::Texts;
using Units = std::vector<std::string>;

const char* const kAll = "<Alle>";
const char* const kFreeText = "<Freier Text>";
const char* const kDesatName = "Ents\xE4ttigung";

// One group kind: its identifier, template, dialog and what its failed preconditions name.
struct Kind {
  const char* label;
  const char* id;
  UINT templateId;
  std::function<INT_PTR(CVSigFile*, int, int)> run;
  const char* unit;
  const char* topic;
};

template <class Dialog>
INT_PTR RunKind(CVSigFile* set, int position, int readOnly) {
  Dialog dialog(set, position, readOnly, nullptr);
  return dialog.DoModal();
}

const Kind kDesat{"desaturation", kvtgroupid::kDesaturation, CEditDesatGroupDlg::IDD, RunKind<CEditDesatGroupDlg>,
                  "EdDesatGrpDg", "IDD_EDIT_DESAT_GROUP"};
const Kind kArr{"arrhythmia", kvtgroupid::kArrhythmia, CEditEcgArrGroupDlg::IDD, RunKind<CEditEcgArrGroupDlg>,
                "EdEcgArrGrpDg", "IDD_EDIT_ECGARR_GROUP"};
const Kind kPrem{"premature beats", kvtgroupid::kPrematureBeats, CEditEcgPremGroupDlg::IDD,
                 RunKind<CEditEcgPremGroupDlg>, "EdEcgPremGrpDg", "IDD_EDIT_ECGPREM_GROUP"};
const Kind kPlm{"leg movements", kvtgroupid::kPlm, CEditLmPlmGroupDlg::IDD, RunKind<CEditLmPlmGroupDlg>,
                "EdLmPlmGrpDg", "IDD_EDIT_LMPLM_GROUP"};
// The kinds whose default events are fixed.
const Kind kPap{"PAP", kvtgroupid::kPap, CEditPapGroupDlg::IDD, RunKind<CEditPapGroupDlg>, "EdPapGrpDg",
                "WORKBENCH_IDD_EDIT_PAP_GROUP"};
const Kind kBodypos{"body position", kvtgroupid::kBodyPosition, CEditBodyposGroupDlg::IDD,
                    RunKind<CEditBodyposGroupDlg>, "EdBodyposGrpDg", "WORKBENCH_IDD_EDIT_BODYPOS_GROUP"};

// A group of the kind as a recording holds it (type 3); extent 1 unless given.
GroupSpec KindGroup(const Kind& kind, const char* name, UINT extent = 1) { return {kind.id, name, 3, 0, 7, extent}; }

// The group properties that name the events of a kind, each valued by its key.
std::vector<std::pair<CString, CString>> NamingKeys(const Kind& kind) {
  std::vector<const char*> keys;
  if (&kind == &kArr) keys = {"Bradycardia", "Tachycardia"};
  if (&kind == &kPrem) keys = {"PRE", "PVC", "PAC", "PJC"};
  if (&kind == &kPlm) keys = {"PLMS", "PLMA", "PLMW", "PLMX"};
  std::vector<std::pair<CString, CString>> properties;
  for (const char* key : keys) properties.emplace_back(key, key);
  return properties;
}

// The group properties' values by key, "" for a missing key.
std::vector<std::string> Values(const CStatusGroup& group, const std::vector<const char*>& keys) {
  std::vector<std::string> values;
  for (const char* key : keys) values.emplace_back(group.GetGroupPropertyValueAt(key).GetString());
  return values;
}

// The default-event list as the dialog shows a group: the free-text row, then the first `listed` events.
Texts ListedRows(const CStatusGroup& group, int listed) {
  Texts rows{Row(kFreeText, group.GetGroupColor())};
  for (int i = 0; i < group.GetNumDefaultEventNames() && i < listed; ++i)
    rows.push_back(Row(group.GetDefaultEventNameAt(i), group.GetDefaultEventColorAt(i)));
  return rows;
}

class GroupKindDialog : public GroupDialogTest {
 protected:
  // SpO2, two ECG and one EMG channel beside an EEG channel; the reformatted montage "Sat" holds the SpO2
  // channel again (its label in capitals) and a second SpO2 label, "Herz" a third ECG label.
  GroupKindDialog() {
    signal.channels = {{"Fp1", 1, 256}, {"SpO2", 5, 256}, {"EKG", 8, 256}, {"EKG2", 8, 256}, {"Tib", 3, 256}};
    signal.montages = {{"Sat", {{"SPO2", "SPO2"}, {"Sat2", "SPO2"}}}, {"Herz", {{"EKG-EKG2", "EKG-EKG2"}}}};
  }

  // Runs the kind's dialog on the group at the order position (-1: a new group) with the script.
  INT_PTR Run(const Kind& kind, int position, int readOnly, const std::function<void(uitest::DialogDriver&)>& script) {
    bool ran = false;
    uitest::OnDialog(kind.templateId, [&](uitest::DialogDriver& d) {
      ran = true;
      script(d);
    });
    const INT_PTR result = kind.run(set, position, readOnly);
    EXPECT_TRUE(ran);
    return result;
  }
  // Takes the failed preconditions reported so far.
  static Units Reported() {
    Units units;
    units.swap(FailedPreconditions());
    return units;
  }
  // The kind's default group as the stand-in gives it.
  static std::unique_ptr<CStatusGroup> Defaults(const Kind& kind) { return KvtCreateDetectorGroup(kind.id, "test"); }

  wbtest::DetectorStandIn standIn;
};

// ---- New groups ----

TEST_F(GroupKindDialog, NewGroupsTakeTheDetectorsDefaultGroupAndTheChannelChosen) {
  const struct {
    const Kind& kind;
    Texts offered;
    int chosen;
    const char* channel;
    UINT channelType;
    const char* channelKey;
    int listed;  // default events listed after the free-text row
  } cases[] = {
      // The SpO2 label of the recording montage stands in "Sat" too and is offered once.
      {kDesat, {"SpO2", "Sat2"}, 1, "Sat2", 0, "Channel", 36},
      {kArr, {kAll, "EKG", "EKG2", "EKG-EKG2"}, 0, "", static_cast<UINT>(-2), "DetChan", 4},
      {kArr, {kAll, "EKG", "EKG2", "EKG-EKG2"}, 1, "EKG", 0, "DetChan", 4},
      {kPrem, {kAll, "EKG", "EKG2", "EKG-EKG2"}, 3, "EKG-EKG2", 0, "DetChan", 4},
      {kPlm, {kAll, "Tib"}, 1, "Tib", 0, "DetChan", 4},
      {kPlm, {kAll, "Tib"}, 0, "", static_cast<UINT>(-2), "DetChan", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind.label << " " << c.chosen);
    ASSERT_NE(Open({}, {}), nullptr);
    const std::unique_ptr<CStatusGroup> defaults = Defaults(c.kind);
    ASSERT_NE(defaults, nullptr);
    const int before = set->GetNumOrderedGroups();
    EXPECT_EQ(Run(c.kind, -1, 0,
                  [&](uitest::DialogDriver& d) {
                    EXPECT_EQ(d.Text(IDC_GRPEDIT_NAME), defaults->GetGroupName());
                    EXPECT_EQ(d.Text(IDC_GRPEDIT_DESCRIPTION), defaults->GetGroupDescription());
                    EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_CHANNEL), c.offered);
                    EXPECT_EQ(d.Selection(IDC_GRPEDIT_CHANNEL), 0);
                    EXPECT_TRUE(d.IsEnabled(IDC_GRPEDIT_CHANNEL));
                    EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_EVENTS), ListedRows(*defaults, c.listed));
                    EXPECT_EQ(d.Text(IDOK), "&OK");
                    EXPECT_TRUE(d.IsVisible(IDCANCEL));
                    d.Select(IDC_GRPEDIT_CHANNEL, c.chosen);
                    d.Click(IDOK);
                  }),
              IDOK);
    ASSERT_EQ(set->GetNumOrderedGroups(), before + 1);
    // Everything of the default group but the channel, which the choice gives, also to its property.
    defaults->SetGroupChannelAndType(c.channel, c.channelType);
    defaults->SetGroupPropertyAt(c.channelKey, c.channel);
    EXPECT_EQ(grouptest::Describe(*set->GetOrderedGroupAt(Position(defaults->GetGroupName()))),
              grouptest::Describe(*defaults));
    set->Close();
    set = nullptr;
  }
}

TEST_F(GroupKindDialog, CancellingANewGroupLeavesTheRecordingAsItWas) {
  ASSERT_NE(Open({}, {}), nullptr);
  const UINT changes = set->GetChangeCount();
  const int groups = set->GetNumOrderedGroups();
  EXPECT_EQ(Run(kDesat, -1, 0,
                [](uitest::DialogDriver& d) {
                  d.SetText(IDC_GRPEDIT_NAME, "Verworfen");
                  AnswerColour(0x123456);
                  d.Select(IDC_GRPEDIT_EVENTS, 0);
                  d.Click(IDC_GRPEDIT_EDITEVENT);
                  d.Click(IDCANCEL);
                }),
            IDCANCEL);
  EXPECT_EQ(set->GetNumOrderedGroups(), groups);
  EXPECT_EQ(set->GetChangeCount(), changes);
  EXPECT_EQ(Hints(CVSigFile::kHintGroupAdded), 0);
}

// The component left out of the hive after the creation check, or refusing its query: a new group's dialog
// reports it and ends as it opens; an existing premature-beat group opens as it is, at most four of its
// default events listed.
TEST_F(GroupKindDialog, AFailingDetectorEndsANewGroupsDialogAndLeavesAnExistingGroupAsItIs) {
  for (const bool unregistered : {true, false}) {
    SCOPED_TRACE(unregistered ? "left out of the hive" : "query refused");
    GroupSpec beats = KindGroup(kPrem, "Extrasystole", 0);
    beats.properties = {{"PRE", "Vorzeitig"}};
    beats.defaultEvents = {"A", "B", "C", "D", "E", "F"};
    ASSERT_NE(Open({beats}, {}), nullptr);
    Group("Extrasystole")->SetGroupChannelAndType("EKG", 0);
    const std::string before = grouptest::Describe(*Group("Extrasystole"));
    // The plug-in's creation check finds the component.
    ASSERT_NE(Defaults(kPrem), nullptr);
    if (unregistered)
      ASSERT_EQ(platform::UnregisterInprocServer(CLSID_KvtEcgDefaults), S_OK);
    else
      standIn.FailQueries(1);
    const UINT changes = set->GetChangeCount();
    const int groups = set->GetNumOrderedGroups();
    // No script: the dialog never shows.
    EXPECT_EQ(kPrem.run(set, -1, 0), IDCANCEL);
    EXPECT_EQ(Reported(), Units{kPrem.unit});
    EXPECT_EQ(set->GetNumOrderedGroups(), groups);
    EXPECT_EQ(set->GetChangeCount(), changes);

    EXPECT_EQ(Run(kPrem, Position("Extrasystole"), 0,
                  [&](uitest::DialogDriver& d) {
                    EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_EVENTS), ListedRows(*Group("Extrasystole"), 4));
                    EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_CHANNEL), Texts{"EKG"});
                    d.Click(IDOK);
                  }),
              IDOK);
    EXPECT_EQ(Reported(), Units{kPrem.unit});
    EXPECT_EQ(grouptest::Describe(*Group("Extrasystole")), before);
    standIn.FailQueries(0);
    ASSERT_EQ(standIn.Register(), S_OK);
    set->Close();
    set = nullptr;
  }
}

// ---- Existing groups ----

TEST_F(GroupKindDialog, AnExistingDesaturationGroupIsNamedFromItsListAndEscapeWritesItAsOkDoes) {
  std::string written[2];
  for (const int close : {IDOK, VK_ESCAPE}) {
    SCOPED_TRACE(close);
    ASSERT_NE(Open({KindGroup(kDesat, kDesatName)}, {{0, 100, 200, kDesatName}}), nullptr);
    CStatusGroup* group = Group(kDesatName);
    group->SetGroupChannelAndType("SpO2", 0);
    const COLORREF color = group->GetGroupColor();
    ASSERT_EQ(group->GetGroupEventNameType(), 0u);
    EXPECT_EQ(Run(kDesat, Position(kDesatName), 0,
                  [&](uitest::DialogDriver& d) {
                    EXPECT_EQ(d.Caption(), "Ents\xE4ttigungsgruppe Definition");
                    EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_EVENTS), (Texts{Row(kFreeText, color), Row(kDesatName, color)}));
                    EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_CHANNEL), Texts{"SpO2"});
                    EXPECT_FALSE(d.IsEnabled(IDC_GRPEDIT_CHANNEL));
                    EXPECT_EQ(d.Text(IDOK), "&Beenden");
                    EXPECT_TRUE(d.IsEnabled(IDOK));
                    EXPECT_FALSE(d.IsVisible(IDCANCEL));
                    d.SetText(IDC_GRPEDIT_DESCRIPTION, "Neu beschrieben");
                    d.Click(IDC_GRPEDIT_VISIBLE_NO);
                    if (close == IDOK)
                      d.Click(IDOK);
                    else
                      d.PressKey(VK_ESCAPE);
                  }),
              IDOK);
    const CStatusGroup* stored = set->GetOrderedGroupAt(Position(kDesatName));
    EXPECT_EQ(stored->GetGroupEventNameType(), 1u);
    ASSERT_EQ(stored->GetNumDefaultEventNames(), 1);
    EXPECT_EQ(stored->GetDefaultEventNameAt(0), kDesatName);
    EXPECT_EQ(stored->GetDefaultEventColorAt(0), color);
    EXPECT_EQ(stored->GetGroupVisibility(), 0u);
    written[close == IDOK ? 0 : 1] = grouptest::Describe(*stored);
    set->Close();
    set = nullptr;
  }
  EXPECT_EQ(written[1], written[0]);
}

TEST_F(GroupKindDialog, ANameOfAnotherGroupInAnyLetterCaseIsRefusedTheGroupsOwnIsTaken) {
  const char* const nameTaken = "Eine Gruppe mit diesem Namen existiert bereits.";
  ASSERT_NE(Open({KindGroup(kDesat, kDesatName), {StsGroupId::kUserDefined, "Marke", 3, 0, 7, 0}}, {}), nullptr);
  Group(kDesatName)->SetGroupChannelAndType("SpO2", 0);
  // A new group's default name is the existing group's.
  EXPECT_EQ(Run(kDesat, -1, 0,
                [&](uitest::DialogDriver& d) {
                  EXPECT_EQ(Boxes(d, IDOK), Texts{nameTaken});
                  d.Click(IDCANCEL);
                }),
            IDCANCEL);
  EXPECT_EQ(Run(kDesat, Position(kDesatName), 0,
                [&](uitest::DialogDriver& d) {
                  d.SetText(IDC_GRPEDIT_NAME, "");
                  EXPECT_EQ(Boxes(d, IDOK), Texts{"Bitte geben sie einen Namen f\xFCr diese Gruppe ein."});
                  d.SetText(IDC_GRPEDIT_NAME, "MARKE");
                  EXPECT_EQ(Boxes(d, IDOK), Texts{nameTaken});
                  d.SetText(IDC_GRPEDIT_NAME, "ENTS\xC4TTIGUNG");
                  d.Click(IDOK);
                }),
            IDOK);
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
  EXPECT_EQ(set->GetOrderedGroupAt(Position("ENTS\xC4TTIGUNG"))->GetGroupID(), kvtgroupid::kDesaturation);
}

// Each kind's form: arrhythmia keeps two named events, premature beats and leg movements four, named by
// their group properties; premature beats take a property they lack from the detector's default group.
TEST_F(GroupKindDialog, ExistingGroupsAreBroughtIntoTheirKindsFixedForm) {
  const COLORREF g = 0x00FF00;  // a recording's group colour
  const struct {
    const char* label;
    const Kind& kind;
    UINT extent;
    UINT channelType;
    std::vector<std::pair<CString, CString>> properties;
    std::vector<std::pair<const char*, COLORREF>> defaults;  // none: the events bear the group's name
    const char* entry;                                         // the channel choice's one entry
    std::vector<std::pair<std::string, COLORREF>> events;     // the default events afterwards
    std::vector<const char*> keys;
    std::vector<std::string> values;  // of the keys afterwards
    Units reported;
  } cases[] = {
      {"three default events",
       kArr, 1, 0, {{"Bradycardia", "Brady"}, {"Tachycardia", "Tachy"}},
       {{"A", 0x11}, {"Tachy", 0x22}, {"C", 0x33}}, "EKG",
       {{"Brady", 0x11}, {"Tachy", 0x22}}, {"DetChan"}, {"EKG"}, {}},
      {"no default events",
       kArr, 1, static_cast<UINT>(-2), {{"Bradycardia", "Brady"}, {"Tachycardia", "Tachy"}, {"DetChan", "EKG2"}},
       {}, kAll, {{"Brady", g}, {"Tachy", g}}, {"DetChan"}, {"EKG2"}, {}},
      {"a missing key", kArr, 1, 0, {{"Bradycardia", "Brady"}}, {{"A", 0x11}, {"B", 0x22}}, "EKG",
       {{"Brady", 0x11}, {"", 0x22}}, {"Tachycardia"}, {""}, {"stsitm"}},
      {"premature beats without PAC",
       kPrem, 0, 0, {{"PRE", "P1"}, {"PVC", "P2"}, {"PJC", "P4"}}, {{"P1", 0x11}, {"X", 0x22}}, "EKG",
       {{"P1", 0x11}, {"P2", 0x22}, {"PAC", g}, {"P4", g}}, {"PAC", "DetChan"}, {"PAC", "EKG"}, {}},
      {"five leg movements", kPlm, 1, static_cast<UINT>(-2),
       {{"PLMS", "S"}, {"PLMA", "A"}, {"PLMW", "W"}, {"PLMX", "X"}},
       {{"S", 1}, {"A", 2}, {"W", 3}, {"X", 4}, {"Y", 5}}, kAll,
       {{"S", 1}, {"A", 2}, {"W", 3}, {"X", 4}}, {"DetChan"}, {""}, {}},
      {"leg movements on one channel", kPlm, 1, 0, {}, {}, "EKG",
       {{"", g}, {"", g}, {"", g}, {"", g}}, {"PLMS"}, {""}, {"stsitm", "stsitm", "stsitm", "stsitm"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    GroupSpec spec = KindGroup(c.kind, "Gruppe", c.extent);
    spec.properties = c.properties;
    ASSERT_NE(Open({spec}, {}), nullptr);
    CStatusGroup* group = Group("Gruppe");
    group->SetGroupChannelAndType(c.channelType == 0 ? "EKG" : "", c.channelType);
    if (!c.defaults.empty()) GiveDefaultEvents("Gruppe", c.defaults);
    const int properties = group->GetGroupNumProperties();
    std::vector<std::pair<std::string, COLORREF>> shown;
    EXPECT_EQ(Run(c.kind, Position("Gruppe"), 0,
                  [&](uitest::DialogDriver& d) {
                    EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_CHANNEL), Texts{c.entry});
                    const Texts rows = ItemTexts(d, IDC_GRPEDIT_EVENTS);
                    ASSERT_EQ(rows.size(), c.events.size() + 1);
                    EXPECT_EQ(rows[0], Row(kFreeText, g));
                    for (size_t i = 0; i < c.events.size(); ++i)
                      EXPECT_EQ(rows[i + 1], Row(c.events[i].first.c_str(), c.events[i].second));
                    d.PressKey(VK_ESCAPE);
                  }),
              IDOK);
    EXPECT_EQ(Reported(), c.reported);
    const CStatusGroup* stored = set->GetOrderedGroupAt(Position("Gruppe"));
    EXPECT_EQ(stored->GetGroupEventNameType(), 1u);
    for (int i = 0; i < stored->GetNumDefaultEventNames(); ++i)
      shown.emplace_back(stored->GetDefaultEventNameAt(i).GetString(), stored->GetDefaultEventColorAt(i));
    EXPECT_EQ(shown, c.events);
    EXPECT_EQ(Values(*stored, c.keys), c.values);
    // Leg-movement groups get no property; the ECG kinds "DetChan" and what the detector gives.
    if (&c.kind == &kPlm) {
      EXPECT_EQ(stored->GetGroupNumProperties(), properties);
    }
    set->Close();
    set = nullptr;
  }
}

TEST_F(GroupKindDialog, ExistingGroupsOfAnotherFormAreReportedAndTheDialogGoesOn) {
  const struct {
    const char* label;
    const Kind& kind;
    GroupSpec group;
    UINT channelType;
  } cases[] = {
      {"another kind", kDesat, KindGroup(kPlm, "Gruppe"), 0},
      {"any channel", kDesat, KindGroup(kDesat, "Gruppe"), static_cast<UINT>(-2)},
      {"without duration", kDesat, KindGroup(kDesat, "Gruppe", 0), 0},
      {"a detection group", kDesat, {kvtgroupid::kDesaturation, "Gruppe", 2, 0, 7, 1}, 0},
      {"all channels", kArr, KindGroup(kArr, "Gruppe"), static_cast<UINT>(-1)},
      {"arrhythmia without duration", kArr, KindGroup(kArr, "Gruppe", 0), 0},
      {"premature beats with duration", kPrem, KindGroup(kPrem, "Gruppe", 1), 0},
      {"another kind of leg movements", kPlm, KindGroup(kArr, "Gruppe"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    GroupSpec spec = c.group;
    spec.properties = NamingKeys(c.kind);
    ASSERT_NE(Open({spec}, {}), nullptr);
    Group("Gruppe")->SetGroupChannelAndType(c.channelType == 0 ? "EKG" : "", c.channelType);
    EXPECT_EQ(Run(c.kind, Position("Gruppe"), 0, [](uitest::DialogDriver& d) { d.Click(IDOK); }), IDOK);
    EXPECT_EQ(Reported(), Units{c.kind.unit});
    set->Close();
    set = nullptr;
  }
  // A recording without a channel of the kind.
  signal = EegSignal();
  ASSERT_NE(Open({}, {}), nullptr);
  EXPECT_EQ(Run(kDesat, -1, 0,
                [](uitest::DialogDriver& d) {
                  EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_CHANNEL), Texts{});
                  d.Click(IDCANCEL);
                }),
            IDCANCEL);
  EXPECT_EQ(Reported(), Units{kDesat.unit});
}

// ---- Default events ----

TEST_F(GroupKindDialog, TheFreeTextRowRecoloursFreeTextEventsARenamedEventTakesItsEventsAlong) {
  const struct {
    const char* label;
    int row;
    const char* name;  // null: the free-text row's colour dialog
    COLORREF color;
    std::vector<size_t> changed;  // the group's events (in the recording's order) that change
  } cases[] = {
      // Only "Frei" is named by none of the default events.
      {"free text", 0, nullptr, 0x123456, {2}},
      // "Tief" in any letter case.
      {"renamed", 2, "Flach", 0x00AA00, {1, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NE(Open({KindGroup(kDesat, kDesatName), {StsGroupId::kUserDefined, "Andere", 3, 0, 7, 0}},
                   {{0, 100, 150, kDesatName}, {0, 200, 250, "tief"}, {0, 300, 350, "Frei"}, {0, 400, 450, "TIEF"},
                    {1, 500, 500, "Tief"}}),
              nullptr);
    Group(kDesatName)->SetGroupChannelAndType("SpO2", 0);
    GiveDefaultEvents(kDesatName, {{kDesatName, 0xFF}, {"Tief", 0xFF0000}});
    std::vector<ShownEvent> expected = Events(kDesatName);
    ASSERT_EQ(expected.size(), 4u);
    for (size_t i : c.changed) {
      if (c.name) expected[i].name = c.name;
      expected[i].color = c.color;
    }
    const std::vector<ShownEvent> others = Events("Andere");
    EXPECT_EQ(Run(kDesat, Position(kDesatName), 0,
                  [&](uitest::DialogDriver& d) {
                    if (c.name)
                      AnswerDefaultEvent(c.name, c.color);
                    else
                      AnswerColour(c.color);
                    d.Select(IDC_GRPEDIT_EVENTS, c.row);
                    d.Click(IDC_GRPEDIT_EDITEVENT);
                    EXPECT_EQ(d.Selection(IDC_GRPEDIT_EVENTS), c.row);
                    // Changed at once, before the dialog closes.
                    EXPECT_EQ(Events(kDesatName), expected);
                    d.Click(IDOK);
                  }),
              IDOK);
    EXPECT_EQ(Events(kDesatName), expected);
    EXPECT_EQ(Events("Andere"), others);
    EXPECT_EQ(Hints(CVSigFile::kHintItemChanged), static_cast<int>(c.changed.size()));
    const CStatusGroup* stored = set->GetOrderedGroupAt(Position(kDesatName));
    if (c.name) {
      EXPECT_EQ(stored->GetDefaultEventNameAt(1), c.name);
      EXPECT_EQ(stored->GetDefaultEventColorAt(1), c.color);
    } else {
      EXPECT_EQ(stored->GetGroupColor(), c.color);
    }
    set->Close();
    set = nullptr;
    hints.counts.clear();
  }
}

TEST_F(GroupKindDialog, RenamingANamedEventSetsItsGroupProperty) {
  const struct {
    const Kind& kind;
    UINT extent;
    std::vector<std::pair<CString, CString>> properties;
    int row;
    const char* key;
  } cases[] = {
      {kArr, 1, {{"Bradycardia", "B1"}, {"Tachycardia", "B2"}}, 2, "Tachycardia"},
      {kPrem, 0, {{"PRE", "B1"}, {"PVC", "B2"}, {"PAC", "B3"}, {"PJC", "B4"}}, 2, "PVC"},
      {kPlm, 1, {{"PLMS", "B1"}, {"PLMA", "B2"}, {"PLMW", "B3"}, {"PLMX", "B4"}}, 3, "PLMW"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    GroupSpec spec = KindGroup(c.kind, "Gruppe", c.extent);
    spec.properties = c.properties;
    const CString old = c.properties[static_cast<size_t>(c.row - 1)].second;
    ASSERT_NE(Open({spec}, {{0, 100, 150, old}, {0, 200, 250, "B1"}}), nullptr);
    Group("Gruppe")->SetGroupChannelAndType("", static_cast<UINT>(-2));
    EXPECT_EQ(Run(c.kind, Position("Gruppe"), 0,
                  [&](uitest::DialogDriver& d) {
                    AnswerDefaultEvent("Neu", 0x0000AA);
                    d.Select(IDC_GRPEDIT_EVENTS, c.row);
                    d.Click(IDC_GRPEDIT_EDITEVENT);
                    d.Click(IDOK);
                  }),
              IDOK);
    const CStatusGroup* stored = set->GetOrderedGroupAt(Position("Gruppe"));
    EXPECT_EQ(stored->GetGroupPropertyValueAt(c.key), "Neu");
    EXPECT_EQ(stored->GetDefaultEventNameAt(c.row - 1), "Neu");
    const std::vector<ShownEvent> events = Events("Gruppe");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (ShownEvent{"Neu", 0x0000AA, 100}));
    EXPECT_EQ(events[1].name, "B1");
    set->Close();
    set = nullptr;
  }
}

// The kinds whose default events are fixed (PAP, body position): a row's colour reaches the group's events
// whose names contain the row's name, case counting (row 1: "Bilevel:14,6" and "Bilevel", not "bilevel"),
// and row 0 is the group colour too. The colour dialog always starts from the group colour.
TEST_F(GroupKindDialog, AFixedRowsColourReachesTheEventsWhoseNamesContainItsName) {
  const char* const supine = "R\xFC" "cken.";
  const struct {
    const Kind& kind;
    const char* group;
    std::vector<std::pair<CString, CString>> properties;
    std::vector<const char*> defaults;  // in the order of the rows
    std::vector<const char*> events;    // the group's, in the recording's order; the other group's is events[2]
    int row;
    std::vector<size_t> changed;  // the group's events that change
  } cases[] = {
      {kPap, "Pap", {{"CPAP", "Cpap"}, {"BILEVEL", "Bilevel"}}, {"Cpap", "Bilevel"},
       {"Cpap:8", "Bilevel:14,6", "Bilevel", "bilevel"}, 1, {1, 2}},
      {kPap, "Pap", {{"CPAP", "Cpap"}, {"BILEVEL", "Bilevel"}}, {"Cpap", "Bilevel"},
       {"Cpap:8", "Bilevel:14,6", "Bilevel", "bilevel"}, 0, {0}},
      {kBodypos, "K\xF6rperposition", {}, {supine, "Rechts", "Links", "Bauchl.", "Aufr."},
       {supine, "Rechts 2", "Rechts", "rechts"}, 1, {1, 2}},
      {kBodypos, "K\xF6rperposition", {}, {supine, "Rechts", "Links", "Bauchl.", "Aufr."},
       {supine, "Rechts 2", "Rechts", "rechts"}, 0, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind.label << " row " << c.row);
    GroupSpec group = KindGroup(c.kind, c.group, 0);
    group.properties = c.properties;
    std::vector<ItemSpec> items;
    for (size_t i = 0; i < c.events.size(); ++i) items.push_back({0, 100 * LONG(i + 1), 100 * LONG(i + 1), c.events[i]});
    items.push_back({1, 500, 500, c.events[2]});
    ASSERT_NE(Open({group, {StsGroupId::kUserDefined, "Andere", 3, 0, 7, 0}}, items), nullptr);
    std::vector<std::pair<const char*, COLORREF>> defaults;
    for (size_t i = 0; i < c.defaults.size(); ++i) defaults.emplace_back(c.defaults[i], i == 0 ? 0x0000AA : 0x00BB00);
    GiveDefaultEvents(c.group, defaults);
    std::vector<ShownEvent> expected = Events(c.group);
    ASSERT_EQ(expected.size(), 4u);
    for (size_t i : c.changed) expected[i].color = 0x123456;
    const std::vector<ShownEvent> others = Events("Andere");
    COLORREF shownFrom = 0;
    EXPECT_EQ(Run(c.kind, Position(c.group), 0,
                  [&](uitest::DialogDriver& d) {
                    shownFrom = groupdialogtest::RecolourRow(d, c.row, 0x123456);
                    EXPECT_EQ(d.Selection(IDC_GRPEDIT_EVENTS), c.row);
                    EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_EVENTS)[static_cast<size_t>(c.row)],
                              Row(c.defaults[static_cast<size_t>(c.row)], 0x123456));
                    // At once, before the dialog closes.
                    EXPECT_EQ(Events(c.group), expected);
                    d.Click(IDOK);
                  }),
              IDOK);
    // The group colour is the first row's.
    EXPECT_EQ(shownFrom, 0x0000AAu);
    const CStatusGroup& stored = *set->GetOrderedGroupAt(Position(c.group));
    EXPECT_EQ(stored.GetDefaultEventNameAt(c.row), c.defaults[static_cast<size_t>(c.row)]);
    EXPECT_EQ(stored.GetDefaultEventColorAt(c.row), 0x123456u);
    EXPECT_EQ(stored.GetGroupColor(), c.row == 0 ? 0x123456u : 0x0000AAu);
    EXPECT_EQ(Events(c.group), expected);
    EXPECT_EQ(Events("Andere"), others);
    set->Close();
    set = nullptr;
  }
}

// ---- Read-only, help and properties ----

TEST_F(GroupKindDialog, ReadOnlyTheDialogChangesNothingAndClosesWithoutWriting) {
  GroupSpec spec = KindGroup(kPlm, "PLMS");
  spec.properties = NamingKeys(kPlm);
  ASSERT_NE(Open({spec}, {}), nullptr);
  Group("PLMS")->SetGroupChannelAndType("Tib", 0);
  const UINT changes = set->GetChangeCount();
  EXPECT_EQ(Run(kPlm, Position("PLMS"), 1,
                [](uitest::DialogDriver& d) {
                  ExpectReadOnly(d, {IDC_GRPEDIT_EDITEVENT, IDC_GRPEDIT_VISIBLE_YES, IDC_GRPEDIT_VISIBLE_NO,
                                     IDC_GRPEDIT_CHANNEL, IDC_GRPEDIT_EVENTS});
                  EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_CHANNEL), Texts{"Tib"});
                  d.Click(IDOK);
                }),
            IDOK);
  EXPECT_EQ(set->GetChangeCount(), changes);
  EXPECT_EQ(Group("PLMS")->GetGroupEventNameType(), 0u);
}

TEST_F(GroupKindDialog, HelpAndThePropertiesOfTheWorkingCopy) {
  for (const Kind* kind : {&kDesat, &kArr, &kPrem, &kPlm}) {
    SCOPED_TRACE(kind->label);
    const wbtest::HelpRecorder help("x HS_" + wbtest::HelpRecorder::ProgramName() + "_" + kind->topic + " 4711\n");
    ASSERT_NE(Open({}, {}), nullptr);
    const std::unique_ptr<CStatusGroup> defaults = Defaults(*kind);
    ASSERT_NE(defaults, nullptr);
    Run(*kind, -1, 0, [&](uitest::DialogDriver& d) {
      d.Click(IDC_GRPEDIT_HELP);
      d.PressKey(VK_F1);
      bool shown = false;
      uitest::OnDialog(IDD_VIEW_GRP_PROPS_DLG, [&](uitest::DialogDriver& p) {
        shown = true;
        EXPECT_EQ(p.Items(IDC_GRPPROPS_GROUP).size(), static_cast<size_t>(defaults->GetGroupNumProperties()));
        p.Click(IDOK);
      });
      d.Click(IDC_GRPEDIT_PROPERTIES);
      EXPECT_TRUE(shown);
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(help.Count(), 2);
    EXPECT_EQ(help.Context(), 4711u);
    set->Close();
    set = nullptr;
  }
}

}  // namespace grpkinddlgtest
