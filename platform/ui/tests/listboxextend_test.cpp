// A list box that takes several rows, extended from the row the program selected as a person extends it:
// Shift with an arrow key or a click, Ctrl with a click, or a drag over the rows.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "uifixture.h"

namespace {

class ListBoxExtendTest : public UiTest {
 public:
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 240), nullptr, 0));
  }
  // The point is in the list's client coordinates, the ones the mouse helpers are given here. The
  // check is an EXPECT because a fatal assertion cannot be used in a function that returns a
  // value.
  static POINT Centre(const CListBox& list, int row) {
    RECT r{};
    EXPECT_NE(list.GetItemRect(row, &r), LB_ERR);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // GetSelItems returns how many row indices it copied, or LB_ERR, which is -1. Clamping to 0
  // keeps a failure from turning into a huge size_t, so it comes back as an empty vector. Eight
  // slots are ample for the four rows used here.
  static std::vector<int> Selected(CListBox& list) {
    std::vector<int> rows(8, -1);
    rows.resize(static_cast<size_t>(std::max(list.GetSelItems(8, rows.data()), 0)));
    return rows;
  }
  CWnd host;
};

TEST_F(ListBoxExtendTest, TheUsersGesturesExtendTheSelectionFromTheRowTheProgramSelected) {
  struct Case {
    const char* what;
    std::function<void(ListBoxExtendTest&, CListBox&)> act;
    std::vector<int> selected;
  };
  const Case cases[] = {
      {"Shift+Down", [](ListBoxExtendTest&, CListBox& l) { uitest::TypeKey(l.m_hWnd, VK_DOWN, nullptr, MK_SHIFT); },
       {1, 2}},
      {"Shift+Down twice",
       [](ListBoxExtendTest&, CListBox& l) {
         uitest::TypeKey(l.m_hWnd, VK_DOWN, nullptr, MK_SHIFT);
         uitest::TypeKey(l.m_hWnd, VK_DOWN, nullptr, MK_SHIFT);
       },
       {1, 2, 3}},
      {"Shift+Up", [](ListBoxExtendTest&, CListBox& l) { uitest::TypeKey(l.m_hWnd, VK_UP, nullptr, MK_SHIFT); }, {0, 1}},
      {"Down alone moves the selection",
       [](ListBoxExtendTest&, CListBox& l) { uitest::TypeKey(l.m_hWnd, VK_DOWN); }, {2}},
      {"Shift+click",
       [](ListBoxExtendTest& t, CListBox& l) { uitest::Click(l.m_hWnd, t.Centre(l, 3), MK_LBUTTON, MK_SHIFT); },
       {1, 2, 3}},
      {"Ctrl+click", [](ListBoxExtendTest& t, CListBox& l) { uitest::Click(l.m_hWnd, t.Centre(l, 3), MK_LBUTTON, MK_CONTROL); },
       {1, 3}},
      {"drag",
       [](ListBoxExtendTest& t, CListBox& l) {
         uitest::MouseDown(l.m_hWnd, t.Centre(l, 1));
         uitest::MouseMove(l.m_hWnd, t.Centre(l, 3), MK_LBUTTON);
         uitest::MouseUp(l.m_hWnd, t.Centre(l, 3));
       },
       {1, 2, 3}},
  };
  // Both passes expect the same rows. In the second, the user's click on row 3 comes first, so the
  // gesture must start from the row set by SetSel and not from that older click: Shift+Down must
  // still give 1 and 2.
  for (const bool clickedBefore : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (clickedBefore ? ", after a click on another row and a refill" : ""));
      CListBox list;
      ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_EXTENDEDSEL | LBS_NOTIFY, CRect(0, 0, 200, 150),
                              &host, 60));
      for (const char* text : {"Eins", "Zwei", "Drei", "Vier"}) list.AddString(text);
      if (clickedBefore) {
        uitest::Click(list.m_hWnd, Centre(list, 3));
        list.ResetContent();
        for (const char* text : {"Eins", "Zwei", "Drei", "Vier"}) list.AddString(text);
      }
      // Row 1 is the starting point of each case: Shift+Up from it gives 0 and 1, while Ctrl+click
      // on row 3 leaves row 2 out and gives 1 and 3.
      list.SetSel(1, TRUE);
      list.SetFocus();
      c.act(*this, list);
      EXPECT_EQ(Selected(list), c.selected);
      list.DestroyWindow();
    }
  }
}

}  // namespace
