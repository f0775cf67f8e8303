// The review program's PAP group dialog, driven as the reader would through the UI test driver: the form
// every PAP group is brought into (the two naming properties, the three event properties and the two
// default events), help and the closing. The recolouring of its rows, which the body-position dialog
// shares, is tested with the frame (grpkinddlg_test.cpp).
#include "tracescope/groups/edpapgrpdg.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "groupdialogtest.h"
#include "grouptest.h"
#include "helptest.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/processing/grpeditdlg.h"

namespace edpapgrpdgtest {

using groupdialogtest::AnswerColour;
using groupdialogtest::GroupDialogTest;
using groupdialogtest::GroupSpec;
using groupdialogtest::ItemTexts;
using groupdialogtest::Row;
using groupdialogtest::ShownEvent;
using groupdialogtest::Texts;

constexpr COLORREF kYellow = 0x0000FFFF;
constexpr UINT kNoChannel = static_cast<UINT>(-1);

using groupdialogtest::DefaultEvents;
using groupdialogtest::Entries;
using groupdialogtest::GroupProperties;
using groupdialogtest::Properties;

// A PAP group as a recording holds it.
GroupSpec PapGroup(std::vector<std::pair<CString, CString>> properties = {}) {
  return {kvtgroupid::kPap, "Pap", 3, 0, 7, 0, std::move(properties)};
}

// Key and description of each event property.
Properties EventProperties(const CStatusGroup& group) {
  Properties properties;
  for (int i = 0; i < group.GetNumProperties(); ++i)
    properties.push_back({group.GetPropertyKeyAt(i).GetString(), group.GetPropertyDescriptionAt(i).GetString()});
  return properties;
}

const Properties kEventProperties = {{"Name", "PAP Labelname (string)"},
                                     {"Low Value", "Unterer  Wert (int)"},
                                     {"HighValue", "Oberer Wert (f\xFCr cpap oberer = unterer) (int)"}};
const char* const kCpapDescription = "Wert f\xFCr die Identifikation von Cpap Ereignissen (string)";
const char* const kBilevelDescription = "Wert f\xFCr die Identifikation von Bilevel Ereignissen (string)";

class PapGroupDialog : public GroupDialogTest {
 protected:
  INT_PTR Run(int position, const std::function<void(uitest::DialogDriver&)>& script) {
    return RunDialog<CEditPapGroupDlg>(position, 0, script);
  }
};

TEST_F(PapGroupDialog, ANewGroupIsTheYellowPapGroupWithItsTwoKindsOfEvent) {
  ASSERT_NE(Open({}, {}), nullptr);
  const int groups = set->GetNumOrderedGroups();
  EXPECT_EQ(Run(-1,
                [](uitest::DialogDriver& d) {
                  EXPECT_EQ(d.Caption(), "Definition PAP Gruppe");
                  EXPECT_EQ(d.Text(IDC_GRPEDIT_NAME), "Pap");
                  EXPECT_EQ(d.Text(IDC_GRPEDIT_DESCRIPTION), "Pap Ereignisse");
                  EXPECT_EQ(d.CheckState(IDC_GRPEDIT_VISIBLE_YES), BST_CHECKED);
                  // No free-text row.
                  EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_EVENTS), (Texts{Row("Cpap", kYellow), Row("Bilevel", kYellow)}));
                  EXPECT_EQ(d.Text(IDOK), "&OK");
                  EXPECT_TRUE(d.IsVisible(IDCANCEL));
                  d.Click(IDOK);
                }),
            IDOK);
  ASSERT_EQ(set->GetNumOrderedGroups(), groups + 1);
  const CStatusGroup& added = *set->GetOrderedGroupAt(Position("Pap"));
  EXPECT_EQ(added.GetGroupID(), kvtgroupid::kPap);
  EXPECT_EQ(added.GetGroupDescription(), "Pap Ereignisse");
  EXPECT_EQ(added.GetGroupType(), 3u);
  EXPECT_EQ(added.GetGroupExtent(), 0u);
  EXPECT_EQ(added.GetGroupChannelType(), kNoChannel);
  EXPECT_EQ(added.GetGroupChannel(), "");
  EXPECT_EQ(added.GetGroupColor(), kYellow);
  EXPECT_EQ(added.GetGroupAccess(), 7u);
  EXPECT_EQ(added.GetGroupEventNameType(), 1u);
  EXPECT_EQ(GroupProperties(added),
            (Properties{{"CPAP", kCpapDescription, "Cpap"}, {"BILEVEL", kBilevelDescription, "Bilevel"}}));
  EXPECT_EQ(EventProperties(added), kEventProperties);
  EXPECT_EQ(DefaultEvents(added), (Entries{{"Cpap", kYellow}, {"Bilevel", kYellow}}));
}

// Whatever an existing group held, it ends with the two properties and the two default events named by
// them; an entry keeps its colour only where it already stood with its name.
TEST_F(PapGroupDialog, AnExistingGroupIsBroughtIntoThePapForm) {
  const struct {
    const char* label;
    std::vector<std::pair<CString, CString>> properties;
    std::vector<std::pair<const char*, COLORREF>> defaults;  // none: the group's events bear its name
    Entries events;                                          // the default events afterwards
    Properties groupProperties;
  } cases[] = {
      {"both in place, in other letter case",
       {{"CPAP", "Cpap"}, {"BILEVEL", "Bilevel"}},
       {{"cpap", 0x11}, {"BILEVEL", 0x22}},
       {{"Cpap", 0x11}, {"Bilevel", 0x22}},
       {{"CPAP", "", "Cpap"}, {"BILEVEL", "", "Bilevel"}}},
      {"another name first",
       {{"CPAP", "Cpap"}, {"BILEVEL", "Bilevel"}},
       {{"Anders", 0x11}, {"Bilevel", 0x22}, {"Cpap", 0x33}, {"Rest", 0x44}},
       {{"Cpap", kYellow}, {"Bilevel", 0x22}},
       {{"CPAP", "", "Cpap"}, {"BILEVEL", "", "Bilevel"}}},
      // A key in other letter case counts as present; the missing one is added with its description.
      {"a key in small letters",
       {{"cpap", "Konstant"}},
       {{"Konstant", 0x11}},
       {{"Konstant", 0x11}, {"Bilevel", kYellow}},
       {{"cpap", "", "Konstant"}, {"BILEVEL", kBilevelDescription, "Bilevel"}}},
      {"events named after the group",
       {},
       {},
       {{"Cpap", kYellow}, {"Bilevel", kYellow}},
       {{"CPAP", kCpapDescription, "Cpap"}, {"BILEVEL", kBilevelDescription, "Bilevel"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NE(Open({PapGroup(c.properties)}, {}), nullptr);
    if (!c.defaults.empty()) GiveDefaultEvents("Pap", c.defaults);
    EXPECT_EQ(Run(Position("Pap"),
                  [&](uitest::DialogDriver& d) {
                    groupdialogtest::ExpectFixedRowsOfExistingGroup(d, c.events);
                    d.PressKey(VK_ESCAPE);
                  }),
              IDOK);
    const CStatusGroup& stored = *set->GetOrderedGroupAt(Position("Pap"));
    EXPECT_EQ(stored.GetGroupEventNameType(), 1u);
    EXPECT_EQ(DefaultEvents(stored), c.events);
    EXPECT_EQ(stored.GetGroupColor(), c.events[0].second);
    EXPECT_EQ(GroupProperties(stored), c.groupProperties);
    EXPECT_EQ(EventProperties(stored), kEventProperties);
    set->Close();
    set = nullptr;
  }
}

TEST_F(PapGroupDialog, ANewGroupsColoursTouchNoEventAndCancelLeavesTheRecording) {
  ASSERT_NE(Open({{StsGroupId::kUserDefined, "Pap alt", 3, 0, 7, 0}}, {{0, 100, 100, "Bilevel"}}), nullptr);
  const std::vector<ShownEvent> before = Events("Pap alt");
  const UINT changes = set->GetChangeCount();
  const int groups = set->GetNumOrderedGroups();
  EXPECT_EQ(Run(-1,
                [](uitest::DialogDriver& d) {
                  AnswerColour(0x123456);
                  d.Select(IDC_GRPEDIT_EVENTS, 1);
                  d.Click(IDC_GRPEDIT_EDITEVENT);
                  EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_EVENTS), (Texts{Row("Cpap", kYellow), Row("Bilevel", 0x123456)}));
                  d.Click(IDCANCEL);
                }),
            IDCANCEL);
  EXPECT_EQ(Events("Pap alt"), before);
  EXPECT_EQ(set->GetChangeCount(), changes);
  EXPECT_EQ(set->GetNumOrderedGroups(), groups);
}

TEST_F(PapGroupDialog, AGroupOfAnotherFormIsReportedAndHelpNamesTheWorkbenchTopic) {
  GroupSpec spec = PapGroup();
  spec.extent = 1;
  ASSERT_NE(Open({spec}, {}), nullptr);
  // The topic does not begin with "IDD": the key names no program.
  const wbtest::HelpRecorder help("x HS_WORKBENCH_IDD_EDIT_PAP_GROUP 4712\n");
  EXPECT_EQ(Run(Position("Pap"),
                [](uitest::DialogDriver& d) {
                  d.Click(IDC_GRPEDIT_HELP);
                  d.PressKey(VK_F1);
                  d.Click(IDOK);
                }),
            IDOK);
  EXPECT_EQ(groupdialogtest::FailedPreconditions(), std::vector<std::string>{"EdPapGrpDg"});
  groupdialogtest::FailedPreconditions().clear();
  EXPECT_EQ(help.Count(), 2);
  EXPECT_EQ(help.Context(), 4712u);
}

}  // namespace edpapgrpdgtest
