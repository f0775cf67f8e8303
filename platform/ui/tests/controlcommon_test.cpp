/*
 * Drives the progress bar, slider, spin button, tab, list view and extended combo box wrappers
 * through program calls, keys and mouse clicks, and checks both their state and what they tell
 * their parent. The controls are children of one Panel, whose handlers turn scroll messages and
 * notifications into short strings in a shared event list. Tests compare that list with an exact
 * sequence, so the order and number of events matter as well as their content. SetUp empties the
 * list and resets the tab refusal before it creates the panel, which keeps events of one test out
 * of the next.
 */
#include <string>
#include <vector>

#include "platform/ui/controlcommon.h"
#include "uifixture.h"

namespace {

std::vector<std::string> g_events;
// Handed back as the result of TCN_SELCHANGING, where a nonzero value makes the tab control stay
// on its current tab.
bool g_refuseTabChange = false;

class Panel : public CWnd {
 public:
  afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    g_events.push_back("h " + std::to_string(code) + " " + std::to_string(pos));
  }
  afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    g_events.push_back("v " + std::to_string(code) + " " + std::to_string(pos));
  }
  afx_msg void OnDelta(NMHDR* hdr, LRESULT* result) {
    // NMUPDOWN begins with an NMHDR, so the header pointer also points to the whole record. Its
    // iPos is still the position before the step; iDelta is the change being proposed.
    auto* change = reinterpret_cast<NMUPDOWN*>(hdr);
    g_events.push_back("delta " + std::to_string(change->iPos) + " " + std::to_string(change->iDelta));
    *result = 0;
  }
  afx_msg void OnTabChanging(NMHDR*, LRESULT* result) {
    g_events.push_back("changing");
    *result = g_refuseTabChange;
  }
  afx_msg void OnTabChange(NMHDR*, LRESULT*) { g_events.push_back("changed"); }
  afx_msg void OnItemChanged(NMHDR* hdr, LRESULT*) {
    auto* change = reinterpret_cast<NMLISTVIEW*>(hdr);
    g_events.push_back("item " + std::to_string(change->iItem) + " " + std::to_string(change->uNewState));
  }
  DECLARE_MESSAGE_MAP()
};
// ON_NOTIFY matches the control id as well as the code, so a spin button must be created with id
// 2, tabs with id 3 and a list with id 4 to be recorded here.
BEGIN_MESSAGE_MAP(Panel, CWnd)
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_NOTIFY(UDN_DELTAPOS, 2, OnDelta)
  ON_NOTIFY(TCN_SELCHANGING, 3, OnTabChanging)
  ON_NOTIFY(TCN_SELCHANGE, 3, OnTabChange)
  ON_NOTIFY(LVN_ITEMCHANGED, 4, OnItemChanged)
END_MESSAGE_MAP()

class CommonControlTest : public UiTest {
 protected:
  void SetUp() override {
    g_events.clear();
    g_refuseTabChange = false;
    ASSERT_TRUE(panel.CreateEx(0, nullptr, "panel", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  }
  Panel panel;
};

TEST_F(CommonControlTest, ProgressClampsAndStepsRoundAgain) {
  CProgressCtrl progress;
  ASSERT_TRUE(progress.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 10), &panel, 1));
  progress.SetRange(0, 50);
  progress.SetStep(20);
  struct Step {
    const char* action;
    int previous, now;
  } steps[] = {{"set 70", 0, 50}, {"set -5", 50, 0}, {"step", 0, 20}, {"step", 20, 40}, {"step", 40, 9}, {"offset 5", 9, 14}};
  for (const Step& s : steps) {
    const std::string a = s.action;
    int previous = 0;
    if (a == "step") {
      previous = progress.StepIt();
    } else if (a.rfind("set", 0) == 0) {
      // The calls return the position before the change. The offsets 4 and 7 skip "set " and
      // "offset " to reach the number.
      previous = progress.SetPos(std::stoi(a.substr(4)));
    } else {
      previous = progress.OffsetPos(std::stoi(a.substr(7)));
    }
    EXPECT_EQ(previous, s.previous) << a;
    EXPECT_EQ(progress.GetPos(), s.now) << a;
  }
  int low = -1, high = -1;
  progress.GetRange(low, high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 50);
}

TEST_F(CommonControlTest, SliderMovesWithTheUserAndTellsTheParent) {
  CSliderCtrl slider;
  ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 200, 30), &panel, 1));
  slider.SetRange(0, 10);
  slider.SetPos(4);
  slider.SetPageSize(3);
  EXPECT_TRUE(g_events.empty());  // the program's changes are not announced
  // Right adds a line, 4 to 5, and Next adds the page size, 5 to 8. Each key gives two messages
  // with the new position: the move (code 1 or 3), then the end of tracking (code 8).
  uitest::TypeKey(slider, VK_RIGHT);
  uitest::TypeKey(slider, VK_NEXT);
  EXPECT_EQ(slider.GetPos(), 8);
  EXPECT_EQ(g_events, (std::vector<std::string>{"h 1 5", "h 8 5", "h 3 8", "h 8 8"}));
}

TEST_F(CommonControlTest, SpinButtonAsksTheParentAndUpdatesItsBuddy) {
  CWnd edit;
  // UDS_AUTOBUDDY takes the preceding sibling as buddy, so the edit has to exist before the spin
  // button is created.
  ASSERT_TRUE(edit.Create("EDIT", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 20), &panel, 10));
  CSpinButtonCtrl spin;
  ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT, CRect(60, 0, 76, 20), &panel, 2));
  EXPECT_EQ(spin.GetBuddy(), &edit);
  spin.SetRange32(0, 3);
  spin.SetPos32(2);
  CString text;
  edit.GetWindowText(text);
  EXPECT_STREQ(text, "2");
  uitest::Click(spin, CPoint(8, 4));   // up
  uitest::Click(spin, CPoint(8, 4));   // at the top already: nothing happens
  uitest::Click(spin, CPoint(8, 16));  // down
  // A step first asks with the old position and the change, then scrolls with the new position
  // (code 4) and ends (code 8). The second click, at the limit 3, adds no entry.
  EXPECT_EQ(g_events, (std::vector<std::string>{"delta 2 1", "v 4 3", "v 8 3", "delta 3 -1", "v 4 2", "v 8 2"}));
  edit.SetWindowText("1");
  EXPECT_EQ(spin.GetPos32(), 1);  // the buddy's number is the position
}

TEST_F(CommonControlTest, TabChangeCanBeRefusedByTheParent) {
  CTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 30), &panel, 3));
  for (const char* title : {"Kan\xE4le", "Filter", "Anzeige"}) tabs.InsertItem(tabs.GetItemCount(), title);
  // SetCurSel returns the previous selection; it is 0 because inserting the first tab already
  // selected it.
  EXPECT_EQ(tabs.SetCurSel(0), 0);
  EXPECT_TRUE(g_events.empty());
  g_refuseTabChange = true;
  uitest::TypeKey(tabs, VK_RIGHT);
  EXPECT_EQ(tabs.GetCurSel(), 0);
  g_refuseTabChange = false;
  uitest::TypeKey(tabs, VK_RIGHT);
  EXPECT_EQ(tabs.GetCurSel(), 1);
  // The refused key leaves a lone "changing"; the accepted one adds "changing" and "changed".
  EXPECT_EQ(g_events, (std::vector<std::string>{"changing", "changing", "changed"}));
  char text[16];
  TCITEM item{TCIF_TEXT, 0, 0, text, sizeof text, 0, 0};
  ASSERT_TRUE(tabs.GetItem(0, &item));
  EXPECT_STREQ(text, "Kan\xE4le");
}

TEST_F(CommonControlTest, ListViewReportRowsColumnsAndSelection) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &panel, 4));
  EXPECT_EQ(list.InsertColumn(0, "Kanal", LVCFMT_LEFT, 80), 0);
  EXPECT_EQ(list.InsertColumn(1, "Einheit", LVCFMT_LEFT, 60), 1);
  for (const char* name : {"C3", "C4"}) {
    const int row = list.InsertItem(list.GetItemCount(), name);
    list.SetItemText(row, 1, "\xB5V");
    list.SetItemData(row, static_cast<DWORD_PTR>(100 + row));
  }
  // Inserting at the front moves C3 to row 1 and C4 to row 2 together with their second column and
  // data, so row 2 now carries the 101 stored while it was row 1.
  EXPECT_EQ(list.InsertItem(0, "Fp1"), 0);
  EXPECT_STREQ(list.GetItemText(1, 0), "C3");
  EXPECT_STREQ(list.GetItemText(2, 1), "\xB5V");
  EXPECT_EQ(list.GetItemData(2), DWORD_PTR(101));
  g_events.clear();
  list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
  // The search begins after the given row, so -1 covers the list from row 0 and starting at 2
  // skips row 2 itself.
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
  EXPECT_EQ(list.GetNextItem(2, LVNI_SELECTED), -1);
  EXPECT_EQ(list.GetSelectedCount(), 1u);
  list.DeleteColumn(0);
  EXPECT_STREQ(list.GetItemText(2, 0), "\xB5V");
  // The row number is followed by the new state, where 2 is LVIS_SELECTED. Deleting the column
  // added no event.
  EXPECT_EQ(g_events, std::vector<std::string>{"item 2 2"});
}

}  // namespace

namespace {

TEST_F(CommonControlTest, ComboBoxExItemsKeepTextImagesAndData) {
  CComboBoxEx combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 0, 120, 100), &panel, 30));
  struct Case {
    INT_PTR at;
    LPCSTR text;
    int image;
    int got;
  } cases[] = {{-1, "EEG", 3, 0}, {-1, "EMG", 5, 1}, {0, "EOG", 7, 0}, {9, "ECG", 1, -1}};
  for (const Case& c : cases) {
    COMBOBOXEXITEM item{CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_LPARAM, c.at, const_cast<LPSTR>(c.text),
                        0, c.image, c.image + 1, 0, 0, c.image * 10};
    EXPECT_EQ(combo.InsertItem(&item), c.got) << c.text;
  }
  EXPECT_EQ(combo.GetCount(), 3);
  EXPECT_EQ(combo.GetCurSel(), CB_ERR);
  const std::pair<std::string, int> want[] = {{"EOG", 7}, {"EEG", 3}, {"EMG", 5}};
  for (int i = 0; i < 3; ++i) {
    char text[16] = "";
    COMBOBOXEXITEM item{CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_LPARAM, i, text, sizeof text, 0, 0, 0, 0, 0};
    ASSERT_TRUE(combo.GetItem(&item));
    EXPECT_EQ(text, want[i].first);
    EXPECT_EQ(item.iImage, want[i].second);
    EXPECT_EQ(item.iSelectedImage, want[i].second + 1);
    EXPECT_EQ(item.lParam, want[i].second * 10);
  }
  // The mask names the image alone, so SetItem must leave the text "EMG" as it was.
  COMBOBOXEXITEM change{CBEIF_IMAGE, 2, nullptr, 0, 11, 0, 0, 0, 0};
  EXPECT_TRUE(combo.SetItem(&change));
  COMBOBOXEXITEM back{CBEIF_IMAGE, 2, nullptr, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(combo.GetItem(&back));
  EXPECT_EQ(back.iImage, 11);
  CString text;
  combo.GetLBText(2, text);
  EXPECT_EQ(text, CString("EMG"));
  // DeleteItem returns the number of items left, not the deleted index.
  EXPECT_EQ(combo.DeleteItem(0), 2);

  // Dialog initialisation data inserts into an extended combo box with its own record kind.
  BYTE data[] = {30, 0, 0x34, 0x12, 4, 0, 0, 0, 'E', 'K', 'G', 0, 0, 0};
  EXPECT_TRUE(panel.ExecuteDlgInit(static_cast<LPVOID>(data)));
  combo.GetLBText(2, text);
  EXPECT_EQ(text, CString("EKG"));
}

}  // namespace
