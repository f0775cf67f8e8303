// The staff and study-type lists: fixed entries and the ids they hand back, active members only, the sort
// menu, the database-less staff list, and the study types in their set's order.
#include "archivist/staff/staffcombo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stafftest.h"

namespace {

using stafftest::kAdler;
using stafftest::kBerg;
using stafftest::kZeh;
using stafftest::Strings;
using Items = std::vector<std::string>;

class StaffLists : public stafftest::StaffTest {
 protected:
  void SetUp() override {
    StaffTest::SetUp();
    if (!Ready()) return;
    ASSERT_TRUE(m_host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  }
  void TearDown() override {
    if (m_host.GetSafeHwnd()) m_host.DestroyWindow();
    uitest::PumpMessages();
    StaffTest::TearDown();
  }
  // A drop-down list in the host window, as the dialogs' templates make it.
  template <class Box>
  void Make(Box& box) {
    ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, CRect(10, 10, 250, 150), &m_host, 100));
  }
  static Items Listed(CComboBox& box) {
    Items items;
    for (int i = 0; i < box.GetCount(); ++i) {
      CString text;
      box.GetLBText(i, text);
      items.push_back(text.GetString());
    }
    return items;
  }
  // The user right-clicks the list and chooses the command from its menu; the menu's items as shown.
  std::vector<uitest::ShownMenuItem> RightClick(CComboBoxStaff& box, UINT command) {
    uitest::TakePopupMenus();
    uitest::ChooseFromPopupMenu(command);
    uitest::MouseDown(box, POINT{5, 5}, MK_RBUTTON);
    uitest::MouseUp(box, POINT{5, 5}, MK_RBUTTON);
    uitest::PumpMessages();
    const auto menus = uitest::TakePopupMenus();
    EXPECT_EQ(menus.size(), 1u);
    return menus.empty() ? std::vector<uitest::ShownMenuItem>() : menus.front();
  }

  CWnd m_host;
};

TEST_P(StaffLists, FixedEntriesAndActiveMembers) {
  CComboBoxStaff box;
  Make(box);
  // Nobody with its second text, selected; the inactive member is not listed; names read first, last.
  box.Load(&m_db, 0, 1, 0, 1, 0);
  EXPECT_EQ(Listed(box), (Items{"<Nicht zugewiesen>", "Carl Adler", "Anna Berg"}));
  EXPECT_EQ(box.GetCurSel(), 0);
  EXPECT_STREQ(box.GetCurSelStaffDbObjId(), "");
  EXPECT_EQ(box.SelectStaff(kZeh.id), -1);
  EXPECT_EQ(box.GetCurSel(), -1);

  box.Load(&m_db, 1, 1, 1, 0, -1);
  EXPECT_EQ(Listed(box), (Items{"<Alle>", "<Niemand>", "<Somebody>", "Carl Adler", "Anna Berg"}));
  EXPECT_EQ(box.GetCurSel(), -1);
  const struct {
    const char* id;
    int index;
    const char* handedBack;
  } picks[] = {{"!", 2, "!"}, {"*", 0, "*"}, {"", 1, ""}, {nullptr, 1, ""}, {kBerg.id, 4, kBerg.id},
               {kAdler.id, 3, kAdler.id}};
  for (const auto& pick : picks) {
    SCOPED_TRACE(pick.id ? pick.id : "null");
    EXPECT_EQ(box.SelectStaff(pick.id), pick.index);
    EXPECT_EQ(box.GetCurSel(), pick.index);
    EXPECT_STREQ(box.GetCurSelStaffDbObjId(), pick.handedBack);
  }
  EXPECT_EQ(m_reports.Reports(), 0);

  // Where "!" lands with the other fixed entries shown or not; without it "!" selects nothing.
  const struct {
    int all, none, somebody, index;
  } somebody[] = {{0, 0, 1, 0}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 2}, {1, 1, 0, -1}};
  for (const auto& c : somebody) {
    SCOPED_TRACE(testing::Message() << c.all << c.none << c.somebody);
    box.Load(&m_db, c.all, c.none, c.somebody, 1, -1);
    EXPECT_EQ(box.SelectStaff("!"), c.index);
    if (c.index >= 0) {
      EXPECT_STREQ(box.GetCurSelStaffDbObjId(), "!");
    }
  }
  // Nothing selected: asking for the id is a failed precondition and gives nothing.
  box.SetCurSel(-1);
  EXPECT_STREQ(box.GetCurSelStaffDbObjId(), "");
  EXPECT_EQ(m_reports.Reports(), 1);
}

TEST_P(StaffLists, SortMenuOrdersAndKeepsTheSelection) {
  CComboBoxStaff box;
  Make(box);
  box.Load(&m_db, 0, 0, 0, 0, -1);
  ASSERT_EQ(box.SelectStaff(kAdler.id), 0);

  // The menu shows the current order's checks; by first name the selected member stays selected.
  auto shown = RightClick(box, ID_STAFF_SORT_FIRSTNAME);
  ASSERT_EQ(shown.size(), 5u);
  const struct {
    UINT id;
    const char* text;
    bool checked;
  } items[] = {{ID_STAFF_SORT_LASTNAME, "nach Nachname sortieren", true},
               {ID_STAFF_SORT_FIRSTNAME, "nach Vorname Sortieren", false},
               {0, "", false},
               {ID_STAFF_SORT_ASCENDING, "Aufsteigend sortieren", true},
               {ID_STAFF_SORT_DESCENDING, "Absteigend sortieren", false}};
  for (size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown[i].id, items[i].id);
    EXPECT_STREQ(shown[i].text, items[i].text);
    EXPECT_EQ((shown[i].state & MF_CHECKED) != 0, items[i].checked);
  }
  EXPECT_EQ(Listed(box), (Items{"Anna Berg", "Carl Adler"}));
  EXPECT_STREQ(box.GetCurSelStaffDbObjId(), kAdler.id);

  // The same order again changes nothing: a member added meanwhile is not listed yet.
  AddMember({"S4", "E5", "Ernst", "Bea", "Active"});
  shown = RightClick(box, ID_STAFF_SORT_FIRSTNAME);
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0].state & MF_CHECKED, 0u);
  EXPECT_NE(shown[1].state & MF_CHECKED, 0u);
  EXPECT_EQ(Listed(box), (Items{"Anna Berg", "Carl Adler"}));

  // Descending reads the list again.
  RightClick(box, ID_STAFF_SORT_DESCENDING);
  EXPECT_EQ(Listed(box), (Items{"Carl Adler", "Bea Ernst", "Anna Berg"}));
  EXPECT_STREQ(box.GetCurSelStaffDbObjId(), kAdler.id);
  shown = RightClick(box, 0);
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[3].state & MF_CHECKED, 0u);
  EXPECT_NE(shown[4].state & MF_CHECKED, 0u);
  RightClick(box, ID_STAFF_SORT_LASTNAME);
  EXPECT_EQ(Listed(box), (Items{"Bea Ernst", "Anna Berg", "Carl Adler"}));
  EXPECT_EQ(m_reports.Reports(), 0);
}

TEST_P(StaffLists, DatabaseLessListComesFromTheSavedStaffSet) {
  CComboBoxStaff box;
  Make(box);
  // No list in the user's folder: the fixed entries only.
  box.Load(nullptr, 1, 1, 0, 0, 1);
  EXPECT_EQ(Listed(box), (Items{"<Alle>", "<Niemand>"}));
  EXPECT_STREQ(box.GetCurSelStaffDbObjId(), "");

  // A staff set saved by the data layer: its active members, in the list's order.
  {
    CStaffSet saved(&m_db);
    ASSERT_EQ(saved.OpenSet(), 1);
    ASSERT_EQ(saved.Save(DbLessStaffPath()), 1);
    saved.Close();
  }
  box.Load(nullptr, 1, 1, 0, 0, -1);
  EXPECT_EQ(Listed(box), (Items{"<Alle>", "<Niemand>", "Carl Adler", "Anna Berg"}));
  EXPECT_EQ(box.SelectStaff(kBerg.id), 3);
  EXPECT_STREQ(box.GetCurSelStaffDbObjId(), kBerg.id);
  EXPECT_EQ(box.SelectStaff(kZeh.id), -1);
  RightClick(box, ID_STAFF_SORT_FIRSTNAME);
  EXPECT_EQ(Listed(box), (Items{"<Alle>", "<Niemand>", "Anna Berg", "Carl Adler"}));

  // A file of another format counts as missing.
  std::string native;
  ASSERT_TRUE(platform::NativePath(DbLessStaffPath(), &native, true));
  testsupport::WriteBytes(native, std::string("\x00\x01\x02\x03" "ADTG staff", 14));
  box.Load(nullptr, 0, 1, 0, 0, -1);
  EXPECT_EQ(Listed(box), (Items{"<Niemand>"}));
  EXPECT_EQ(m_reports.Reports(), 0);
}

TEST_P(StaffLists, StudyTypesInTheirSetsOrder) {
  for (const char* row : {"('T1', 'EEG')", "('T2', 'Schlaf')", "('T3', 'LTM')"})
    m_db.Execute((CString("INSERT INTO StudyType (DbObjId, StudyType) VALUES ") + row).GetString());
  Items order;
  std::vector<CString> ids;
  {
    CStudyTypeInfoSet set(&m_db);
    ASSERT_EQ(set.OpenSet(), 1);
    for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) {
      order.push_back(set.GetFieldAt("StudyType").GetString());
      ids.push_back(set.GetFieldAt("DbObjId"));
    }
  }
  CComboBoxStudyType box;
  Make(box);
  box.Load(&m_db, -1);
  EXPECT_EQ(Listed(box), order);
  EXPECT_EQ(box.GetCurSel(), -1);
  for (int i = 0; i < static_cast<int>(ids.size()); ++i) {
    EXPECT_EQ(box.SelectStudyType(ids[i]), i);
    EXPECT_STREQ(box.GetCurSelStudyTypeDbObjId(), ids[i]);
  }
  // A refresh keeps the selected type.
  box.Refresh(nullptr);
  EXPECT_STREQ(box.GetCurSelStudyTypeDbObjId(), ids.back());
  for (const char* none : {"", static_cast<const char*>(nullptr), "T9"}) {
    EXPECT_EQ(box.SelectStudyType(none), -1);
    EXPECT_EQ(box.GetCurSel(), -1);
  }
  EXPECT_EQ(m_reports.Reports(), 0);

  // Without a catalogue: a failed precondition, an empty list and nothing selected.
  CComboBoxStudyType alone;
  Make(alone);
  alone.Load(nullptr, 0);
  EXPECT_EQ(alone.GetCount(), 0);
  EXPECT_EQ(alone.GetCurSel(), -1);
  EXPECT_EQ(m_reports.Reports(), 1);
}

CATTEST_ENGINES(StaffLists);

}  // namespace
