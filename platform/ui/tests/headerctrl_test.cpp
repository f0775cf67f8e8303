// The report list's header window: its items, order, hit test and notifications; owner-drawn rows measured
// by the list's parent.
#include <QTreeWidget>
#include <vector>

#include "platform/ui/headerctrl.h"
#include "platform/ui/internal/windowinternal.h"
#include "uifixture.h"

namespace {

// A list that takes the header's divider double clicks itself and records them.
class DividerList : public CListCtrl {
 public:
  afx_msg void OnDividerDoubleClick(NMHDR* hdr, LRESULT* result) {
    taken.push_back(reinterpret_cast<NMHEADER*>(hdr)->iItem);
    *result = 0;
  }
  std::vector<int> taken;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(DividerList, CListCtrl)
  ON_NOTIFY(HDN_DIVIDERDBLCLICK, 0, OnDividerDoubleClick)
END_MESSAGE_MAP()

// Records the header notifications its list passes on, with where they came from.
class HeaderHost : public CWnd {
 public:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    const auto* header = reinterpret_cast<const NMHEADER*>(lParam);
    if (header->hdr.code == HDN_ENDTRACK || header->hdr.code == HDN_DIVIDERDBLCLICK) {
      heard.push_back({header->hdr.code, header->hdr.hwndFrom, header->iItem});
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
  }
  struct Heard {
    UINT code;
    HWND from;
    int item;
    bool operator==(const Heard&) const = default;
  };
  std::vector<Heard> heard;
  // The context menu requests that reach the list's parent: the window asked about and the screen point.
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos) { menus.push_back({pWnd ? pWnd->m_hWnd : nullptr, pos}); }
  struct Menu {
    HWND from;
    CPoint at;
    bool operator==(const Menu& other) const { return from == other.from && at.x == other.at.x && at.y == other.at.y; }
  };
  std::vector<Menu> menus;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(HeaderHost, CWnd)
  ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

class HeaderCtrlTest : public UiTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 420, 240), nullptr, 0));
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 400, 200), &host, 40));
    const char* titles[] = {"Name", "Typ", "Zeit", "Dauer"};
    for (int c = 0; c < 4; ++c) list.InsertColumn(c, titles[c], LVCFMT_LEFT, 60 + 10 * c);
    list.InsertItem(0, "Ereignis");
    uitest::PumpMessages();
  }
  void TearDown() override {
    host.DestroyWindow();
    UiTest::TearDown();
  }
  HeaderHost host;
  DividerList list;
};

TEST_F(HeaderCtrlTest, HeaderIsAWindowOfTheListWithTheColumnsAsItems) {
  CHeaderCtrl* header = list.GetHeaderCtrl();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(list.GetHeaderCtrl(), header);
  EXPECT_TRUE(::IsWindow(header->m_hWnd));
  EXPECT_EQ(::GetParent(header->m_hWnd), list.m_hWnd);
  EXPECT_EQ(header->GetDlgCtrlID(), 0);
  EXPECT_TRUE(header->IsKindOf(RUNTIME_CLASS(CHeaderCtrl)));
  ASSERT_EQ(header->GetItemCount(), 4);

  // Items lie side by side at their columns' widths, as high as the header.
  CRect rects[4];
  for (int c = 0; c < 4; ++c) ASSERT_TRUE(header->GetItemRect(c, &rects[c]));
  EXPECT_EQ(rects[0].left, 0);
  EXPECT_EQ(rects[0].Width(), 60);
  EXPECT_EQ(rects[3].Width(), 90);
  EXPECT_EQ(rects[1].left, rects[0].right);
  CRect client;
  header->GetClientRect(&client);
  EXPECT_EQ(rects[2].bottom, client.bottom);
  EXPECT_GT(client.Height(), 0);
  CRect none;
  EXPECT_FALSE(header->GetItemRect(4, &none));

  // The items are the list's columns, both ways.
  char title[32] = "";
  HDITEM item{HDI_TEXT | HDI_WIDTH | HDI_FORMAT, 0, title, nullptr, sizeof title, 0, 0, 0, 0};
  ASSERT_TRUE(header->GetItem(2, &item));
  EXPECT_STREQ(title, "Zeit");
  EXPECT_EQ(item.cxy, 80);
  EXPECT_EQ(item.fmt & HDF_JUSTIFYMASK, HDF_LEFT);
  HDITEM widen{HDI_WIDTH | HDI_FORMAT | HDI_IMAGE, 120, nullptr, nullptr, 0, HDF_RIGHT | HDF_IMAGE, 0, 2, 0};
  ASSERT_TRUE(header->SetItem(2, &widen));
  EXPECT_EQ(list.GetColumnWidth(2), 120);
  LVCOLUMN column{LVCF_FMT | LVCF_IMAGE, 0, 0, nullptr, 0, 0, 0, 0};
  ASSERT_TRUE(list.GetColumn(2, &column));
  EXPECT_EQ(column.fmt, LVCFMT_RIGHT | LVCFMT_IMAGE);
  EXPECT_EQ(column.iImage, 2);
  EXPECT_FALSE(header->GetItem(7, &item));

  // The order the user sees, from either side.
  int order[] = {3, 0, 1, 2};
  ASSERT_TRUE(header->SetOrderArray(4, order));
  int back[4] = {};
  ASSERT_TRUE(list.GetColumnOrderArray(back, 4));
  EXPECT_EQ(std::vector<int>(back, back + 4), std::vector<int>(order, order + 4));
  EXPECT_EQ(header->OrderToIndex(0), 3);
  EXPECT_EQ(header->OrderToIndex(3), 2);
  HDITEM placed{HDI_ORDER, 0, nullptr, nullptr, 0, 0, 0, 0, -1};
  ASSERT_TRUE(header->GetItem(3, &placed));
  EXPECT_EQ(placed.iOrder, 0);
}

TEST_F(HeaderCtrlTest, HitTestFindsTheItemUnderAPoint) {
  CHeaderCtrl* header = list.GetHeaderCtrl();
  ASSERT_NE(header, nullptr);
  CRect typ;
  ASSERT_TRUE(header->GetItemRect(1, &typ));
  CRect last;
  ASSERT_TRUE(header->GetItemRect(3, &last));
  struct Case {
    POINT pt;
    int item;
    UINT flags;
  } cases[] = {
      {{typ.left + 5, 4}, 1, HHT_ONHEADER},
      {{typ.right - 2, 4}, 1, HHT_ONDIVIDER},
      {{last.right + 10, 4}, -1, HHT_TORIGHT},
      {{-3, 4}, -1, HHT_TOLEFT},
      {{typ.left + 5, 500}, -1, HHT_NOWHERE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pt.x << "," << c.pt.y);
    HDHITTESTINFO info{c.pt, 0, 99};
    EXPECT_EQ(header->HitTest(&info), c.item);
    EXPECT_EQ(info.iItem, c.item);
    EXPECT_EQ(info.flags, c.flags);
  }
}

TEST_F(HeaderCtrlTest, NotificationsComeFromTheHeaderThroughTheList) {
  const HWND header = list.GetHeaderCtrl()->m_hWnd;
  // A divider drag the list does not handle reaches its parent from the header window.
  uitest::DragColumnDivider(list.m_hWnd, 1, 20);
  ASSERT_EQ(host.heard.size(), 1u);
  EXPECT_EQ(host.heard[0], (HeaderHost::Heard{HDN_ENDTRACK, header, 1}));
  // A double click the list handles stays with the list.
  uitest::DoubleClickColumnDivider(list.m_hWnd, 2);
  EXPECT_EQ(list.taken, std::vector<int>{2});
  EXPECT_EQ(host.heard.size(), 1u);

  // The header goes with its list; a new list makes a header of its own.
  list.DestroyWindow();
  EXPECT_FALSE(::IsWindow(header));
  uitest::PumpMessages();
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 400, 200), &host, 40));
  list.InsertColumn(0, "Name", LVCFMT_LEFT, 60);
  ASSERT_NE(list.GetHeaderCtrl(), nullptr);
  EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 1);
}

TEST_F(HeaderCtrlTest, ARightClickOnTheHeaderAsksTheListsParentForTheContextMenu) {
  CHeaderCtrl* header = list.GetHeaderCtrl();
  ASSERT_NE(header, nullptr);
  CRect item;
  ASSERT_TRUE(header->GetItemRect(2, &item));
  const CPoint at(item.left + 5, item.CenterPoint().y);
  uitest::MouseDown(header->m_hWnd, at, MK_RBUTTON);
  EXPECT_TRUE(host.menus.empty());
  uitest::MouseUp(header->m_hWnd, at, MK_RBUTTON);
  CPoint screen = at;
  header->ClientToScreen(&screen);
  EXPECT_EQ(host.menus, (std::vector<HeaderHost::Menu>{{header->m_hWnd, screen}}));
  // The left button asks for nothing.
  uitest::Click(header->m_hWnd, at);
  EXPECT_EQ(host.menus.size(), 1u);
}

TEST_F(HeaderCtrlTest, OnlyReportViewsHaveAHeader) {
  CListCtrl icons;
  ASSERT_TRUE(icons.Create(WS_CHILD | WS_VISIBLE | LVS_ICON, CRect(0, 0, 100, 100), &host, 41));
  EXPECT_EQ(icons.GetHeaderCtrl(), nullptr);
}

// Owner-drawn rows: the parent measures them, or passes the question on to the list.
class MeasuringList : public CListCtrl {
 public:
  void MeasureItem(LPMEASUREITEMSTRUCT measure) override {
    asked.push_back(*measure);
    measure->itemHeight = 24;
  }
  std::vector<MEASUREITEMSTRUCT> asked;
};

class MeasuringHost : public CWnd {
 public:
  afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT measure) {
    asked.push_back(*measure);
    if (answer > 0) {
      measure->itemHeight = static_cast<UINT>(answer);
    } else {
      CWnd::OnMeasureItem(id, measure);
    }
  }
  int answer = 0;
  std::vector<MEASUREITEMSTRUCT> asked;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MeasuringHost, CWnd)
  ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

TEST_F(HeaderCtrlTest, OwnerDrawnRowsTakeTheMeasuredHeight) {
  MeasuringHost parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "rows", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 300), nullptr, 0));
  struct Case {
    int answer;     // the parent's; 0 passes the question on to the list
    int height;     // the rows' height that follows
    bool listAsked;
  } cases[] = {{30, 30, false}, {0, 24, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    parent.answer = c.answer;
    parent.asked.clear();
    MeasuringList rows;
    ASSERT_TRUE(rows.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 280, 280), &parent, 42));
    ASSERT_EQ(parent.asked.size(), 1u);
    EXPECT_EQ(parent.asked[0].CtlType, static_cast<UINT>(ODT_LISTVIEW));
    EXPECT_EQ(parent.asked[0].CtlID, 42u);
    EXPECT_GT(parent.asked[0].itemHeight, 0u);  // preset to the font's row height
    EXPECT_EQ(rows.asked.size(), c.listAsked ? 1u : 0u);
    rows.InsertColumn(0, "Name", LVCFMT_LEFT, 200);
    for (int i = 0; i < 3; ++i) rows.InsertItem(i, "Zeile");
    uitest::PumpMessages();
    auto* tree = qobject_cast<QTreeWidget*>(platform::ui::WidgetOf(rows.m_hWnd));
    ASSERT_NE(tree, nullptr);
    const QRect first = tree->visualItemRect(tree->topLevelItem(0));
    const QRect second = tree->visualItemRect(tree->topLevelItem(1));
    EXPECT_EQ(first.height(), c.height);
    EXPECT_EQ(second.top() - first.top(), c.height);
  }

  // A new font asks again, preset to that font's height; a list that is not owner drawn never asks.
  parent.answer = 40;
  parent.asked.clear();
  MeasuringList rows;
  ASSERT_TRUE(rows.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 280, 280), &parent, 43));
  CFont big;
  ASSERT_TRUE(big.CreatePointFont(240, "Arial"));
  rows.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(big.GetSafeHandle()));
  ASSERT_EQ(parent.asked.size(), 2u);
  EXPECT_GT(parent.asked[1].itemHeight, parent.asked[0].itemHeight);
  CListCtrl plain;
  parent.asked.clear();
  ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 280, 280), &parent, 44));
  plain.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(big.GetSafeHandle()));
  EXPECT_TRUE(parent.asked.empty());
  parent.DestroyWindow();
}

}  // namespace
