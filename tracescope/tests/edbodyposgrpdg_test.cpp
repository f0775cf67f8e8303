// The review program's body-position group dialog, driven as the reader would through the UI test driver:
// the fixed form every body-position group is brought into (the five position properties and the five
// position events, in their order), read-only use and help. The recolouring of its rows, which the PAP
// dialog shares, is tested with the frame (grpkinddlg_test.cpp).
#include "tracescope/groups/edbodyposgrpdg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "groupdialogtest.h"
#include "helptest.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/processing/grpeditdlg.h"

namespace edbodyposgrpdgtest {

using groupdialogtest::Columns;
using groupdialogtest::ExpectReadOnly;
using groupdialogtest::GroupDialogTest;
using groupdialogtest::GroupSpec;
using groupdialogtest::ItemTexts;
using groupdialogtest::Row;
using groupdialogtest::Texts;

constexpr COLORREF kGreen = 0x0000FF00;
const char* const kBodyposName = "K\xF6rperposition";

using groupdialogtest::DefaultEvents;
using groupdialogtest::Entries;
using groupdialogtest::GroupProperties;
using groupdialogtest::Properties;

const char* const kSupine = "R\xFC" "cken.";
const char* const kPositions[] = {kSupine, "Rechts", "Links", "Bauchl.", "Aufr."};

// A body-position group as a recording holds it.
GroupSpec BodyposGroup(std::vector<std::pair<CString, CString>> properties = {}) {
  return {kvtgroupid::kBodyPosition, kBodyposName, 3, 0, 7, 0, std::move(properties)};
}

// The five position events, those given at their index with their colours, the others green.
Entries Positions(const std::vector<std::pair<int, COLORREF>>& kept = {}) {
  Entries entries;
  for (const char* name : kPositions) entries.emplace_back(name, kGreen);
  for (const auto& [index, color] : kept) entries[static_cast<size_t>(index)].second = color;
  return entries;
}

std::string Description(const char* position) {
  return std::string("Dieser Wert ist f\xFCr die Identifkation von ") + position + " Ereignissen (string)";
}

const Properties kProperties = {{"Supine", Description("R\xFC" "ckenlage"), "R\xFC" "cken."},
                                {"Right", Description("Rechtslage"), "Rechts"},
                                {"Left", Description("Linkslage"), "Links"},
                                {"Prone", Description("Bauchlage"), "Bauchl."},
                                {"Upright", Description("Aufrechte Position"), "Aufr."}};

class BodyposGroupDialog : public GroupDialogTest {
 protected:
  INT_PTR Run(int position, int readOnly, const std::function<void(uitest::DialogDriver&)>& script) {
    return RunDialog<CEditBodyposGroupDlg>(position, readOnly, script);
  }
};

TEST_F(BodyposGroupDialog, ANewGroupHoldsTheFivePositionsInGreen) {
  ASSERT_NE(Open({}, {}), nullptr);
  const int groups = set->GetNumOrderedGroups();
  Texts rows;
  for (const auto& [name, color] : Positions()) rows.push_back(Row(name.c_str(), color));
  EXPECT_EQ(Run(-1, 0,
                [&](uitest::DialogDriver& d) {
                  EXPECT_EQ(d.Caption(), "Definition K\xF6rperpositions-Gruppe");
                  EXPECT_EQ(d.Text(IDC_GRPEDIT_NAME), kBodyposName);
                  EXPECT_EQ(d.Text(IDC_GRPEDIT_DESCRIPTION), "K\xF6rperpos. Ereignisse");
                  EXPECT_EQ(d.CheckState(IDC_GRPEDIT_VISIBLE_YES), BST_CHECKED);
                  // No free-text row: the positions' names are fixed.
                  EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_EVENTS), rows);
                  EXPECT_EQ(Columns(d, IDC_GRPEDIT_EVENTS).size(), 2u);
                  EXPECT_EQ(d.Text(IDOK), "&OK");
                  EXPECT_TRUE(d.IsVisible(IDCANCEL));
                  d.Click(IDOK);
                }),
            IDOK);
  ASSERT_EQ(set->GetNumOrderedGroups(), groups + 1);
  const CStatusGroup& added = *set->GetOrderedGroupAt(Position(kBodyposName));
  EXPECT_EQ(added.GetGroupID(), kvtgroupid::kBodyPosition);
  EXPECT_EQ(added.GetGroupType(), 3u);
  EXPECT_EQ(added.GetGroupExtent(), 0u);
  EXPECT_EQ(added.GetGroupChannelType(), static_cast<UINT>(-1));
  EXPECT_EQ(added.GetGroupColor(), kGreen);
  EXPECT_EQ(added.GetGroupAccess(), 7u);
  EXPECT_EQ(added.GetGroupEventNameType(), 1u);
  EXPECT_EQ(GroupProperties(added), kProperties);
  EXPECT_EQ(DefaultEvents(added), Positions());
}

// Whatever an existing group held, it ends with the five properties and the five position events in their
// order; an event keeps its colour only where it already stood with its name. The form is in place from
// the dialog's start and reaches the recording when it closes.
TEST_F(BodyposGroupDialog, AnExistingGroupIsBroughtIntoTheFixedForm) {
  const struct {
    const char* label;
    std::vector<std::pair<CString, CString>> properties;
    std::vector<std::pair<const char*, COLORREF>> defaults;  // none: the group's events bear its name
    Entries events;                                          // the default events afterwards
  } cases[] = {
      // "Rechts" stands where "Rücken." belongs and "Rücken." behind it: all five are new.
      {"two out of place", {}, {{"Rechts", 0x11}, {"R\xFC" "cken.", 0x22}}, Positions()},
      {"all in place in other letter case, and a sixth",
       {},
       {{"r\xFC" "cken.", 0x11}, {"RECHTS", 0x22}, {"Links", 0x33}, {"Bauchl.", 0x44}, {"Aufr.", 0x55}, {"Eigen", 0x66}},
       Positions({{0, 0x11}, {1, 0x22}, {2, 0x33}, {3, 0x44}, {4, 0x55}})},
      // A name of none of the positions does not hold a position's place.
      {"one of its own first", {}, {{"Eigen", 0x11}, {"Rechts", 0x22}}, Positions({{1, 0x22}})},
      {"events named after the group", {}, {}, Positions()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NE(Open({BodyposGroup(c.properties)}, {}), nullptr);
    if (!c.defaults.empty()) GiveDefaultEvents(kBodyposName, c.defaults);
    EXPECT_EQ(Run(Position(kBodyposName), 0,
                  [&](uitest::DialogDriver& d) {
                    groupdialogtest::ExpectFixedRowsOfExistingGroup(d, c.events);
                    d.PressKey(VK_ESCAPE);
                  }),
              IDOK);
    const CStatusGroup& stored = *set->GetOrderedGroupAt(Position(kBodyposName));
    EXPECT_EQ(stored.GetGroupEventNameType(), 1u);
    EXPECT_EQ(DefaultEvents(stored), c.events);
    EXPECT_EQ(stored.GetGroupColor(), c.events[0].second);
    EXPECT_EQ(GroupProperties(stored), kProperties);
    set->Close();
    set = nullptr;
  }
}

// A property that names a position otherwise (its key in other letter case counts) names that position's
// event.
TEST_F(BodyposGroupDialog, ThePropertiesNameThePositionsEvents) {
  ASSERT_NE(Open({BodyposGroup({{"right", "Seite R"}})}, {}), nullptr);
  EXPECT_EQ(Run(Position(kBodyposName), 0, [](uitest::DialogDriver& d) { d.Click(IDOK); }), IDOK);
  const CStatusGroup& stored = *set->GetOrderedGroupAt(Position(kBodyposName));
  EXPECT_EQ(stored.GetGroupPropertyValueAt("Right"), "Seite R");
  EXPECT_EQ(stored.GetGroupNumProperties(), 5);
  ASSERT_EQ(stored.GetNumDefaultEventNames(), 5);
  EXPECT_EQ(stored.GetDefaultEventNameAt(1), "Seite R");
}

TEST_F(BodyposGroupDialog, ReadOnlyNothingChangesAndHelpNamesTheWorkbenchTopic) {
  // The topic does not begin with "IDD": the key names no program.
  const wbtest::HelpRecorder help("x HS_WORKBENCH_IDD_EDIT_BODYPOS_GROUP 4714\n");
  ASSERT_NE(Open({BodyposGroup()}, {}), nullptr);
  const UINT changes = set->GetChangeCount();
  EXPECT_EQ(Run(Position(kBodyposName), 1,
                [](uitest::DialogDriver& d) {
                  ExpectReadOnly(d, {IDC_GRPEDIT_EDITEVENT, IDC_GRPEDIT_VISIBLE_YES, IDC_GRPEDIT_VISIBLE_NO});
                  d.Click(IDC_GRPEDIT_HELP);
                  d.PressKey(VK_F1);
                  d.Click(IDOK);
                }),
            IDOK);
  EXPECT_EQ(help.Count(), 2);
  EXPECT_EQ(help.Context(), 4714u);
  EXPECT_EQ(set->GetOrderedGroupAt(Position(kBodyposName))->GetNumDefaultEventNames(), 0);
  EXPECT_EQ(set->GetChangeCount(), changes);
}

}  // namespace edbodyposgrpdgtest
