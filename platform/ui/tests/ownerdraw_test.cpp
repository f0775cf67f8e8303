#include <QComboBox>
#include <QListWidget>
#include <QWidget>
#include <map>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/dc.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/internal/windowinternal.h"
#include "uifixture.h"

namespace {

struct Drawn {
  UINT type;
  UINT state;
  int height;
  ULONG_PTR data;
};

// Items 20 + data pixels high (fixed boxes: 17); records what it is asked to draw.
template <class Box>
class DrawingBox : public Box {
 public:
  void MeasureItem(LPMEASUREITEMSTRUCT m) override {
    measured.push_back(m->itemID);
    m->itemHeight = m->itemData ? static_cast<UINT>(20 + m->itemData) : 17;
  }
  void DrawItem(LPDRAWITEMSTRUCT d) override {
    EXPECT_EQ(d->hwndItem, this->m_hWnd);
    if (d->itemState & ODS_COMBOBOXEDIT) return;  // a closed combo box's field, not one of the list's items
    drawn[d->itemID] = {d->CtlType, d->itemState & ODS_SELECTED, d->rcItem.bottom - d->rcItem.top, d->itemData};
  }
  std::vector<UINT> measured;
  std::map<UINT, Drawn> drawn;
};

class OwnerDrawTest : public UiTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, "h", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 300), nullptr, 0));
  }
  CWnd host;
};

TEST_F(OwnerDrawTest, ListBoxItemsAreMeasuredAndDrawnByTheControl) {
  struct Case {
    DWORD style;
    std::vector<UINT> measured;  // itemIDs asked for
    std::vector<int> heights;
  } cases[] = {
      {LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, {0}, {17, 17, 17}},
      {LBS_OWNERDRAWVARIABLE, {0, 1, 2}, {21, 22, 23}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    DrawingBox<CListBox> box;
    ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | c.style, CRect(0, 0, 200, 200), &host, 40));
    for (LPARAM i = 1; i <= 3; ++i) {
      if (c.style & LBS_HASSTRINGS) {
        box.AddString("item");
      } else {
        ::SendMessage(box.m_hWnd, LB_ADDSTRING, 0, i);  // no strings: the value is the item's data
      }
    }
    box.SetCurSel(1);
    EXPECT_EQ(box.measured, c.measured);
    platform::ui::WidgetOf(box.m_hWnd)->grab();
    ASSERT_EQ(box.drawn.size(), 3u);
    for (UINT i = 0; i < 3; ++i) {
      EXPECT_EQ(box.drawn[i].type, static_cast<UINT>(ODT_LISTBOX));
      EXPECT_EQ(box.drawn[i].height, c.heights[i]) << i;
      EXPECT_EQ(box.drawn[i].state, i == 1 ? static_cast<UINT>(ODS_SELECTED) : 0u) << i;
      EXPECT_EQ(box.drawn[i].data, (c.style & LBS_HASSTRINGS) ? 0u : i + 1) << i;
      EXPECT_EQ(box.GetItemData(static_cast<int>(i)), box.drawn[i].data);
    }
    box.DestroyWindow();
  }
}

// Fills its rows through the DC it is given: red when selected, blue otherwise.
class FillingBox : public CListBox {
 public:
  void MeasureItem(LPMEASUREITEMSTRUCT m) override { m->itemHeight = 20; }
  void DrawItem(LPDRAWITEMSTRUCT d) override {
    CDC* dc = CDC::FromHandle(d->hDC);
    ASSERT_NE(dc, nullptr);
    dc->FillSolidRect(&d->rcItem, (d->itemState & ODS_SELECTED) ? RGB(255, 0, 0) : RGB(0, 0, 255));
    rows[d->itemID] = d->rcItem;
  }
  std::map<UINT, CRect> rows;
};

TEST_F(OwnerDrawTest, RowsDrawnThroughTheDcShowAtTheirPlaceInTheWindow) {
  FillingBox box;
  ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, CRect(10, 10, 210, 210), &host, 42));
  for (int i = 0; i < 3; ++i) box.AddString("row");
  box.SetCurSel(1);
  const uitest::WindowPicture picture = uitest::GrabWindow(host.m_hWnd);
  ASSERT_EQ(box.rows.size(), 3u);
  auto* list = static_cast<QListWidget*>(platform::ui::WidgetOf(box.m_hWnd));
  QWidget* hostWidget = platform::ui::WidgetOf(host.m_hWnd);
  for (UINT i = 0; i < 3; ++i) {
    const CRect& r = box.rows[i];
    EXPECT_EQ(r.Height(), 20) << i;
    const COLORREF expected = i == 1 ? RGB(255, 0, 0) : RGB(0, 0, 255);
    // Both corners: a row drawn off its place, or cut short, misses one of them.
    for (const QPoint corner : {QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)}) {
      const QPoint at = list->viewport()->mapTo(hostWidget, corner);
      EXPECT_EQ(picture.At(at.x(), at.y()), expected) << i << " at " << at.x() << "," << at.y();
    }
  }
  const QPoint below = list->viewport()->mapTo(hostWidget, QPoint(box.rows[2].left, box.rows[2].bottom + 1));
  EXPECT_EQ(picture.At(below.x(), below.y()), GetSysColor(COLOR_WINDOW));
}

// Keeps the height its rows are preset to, and draws each row's text through the DC it is given.
class TextBox : public CListBox {
 public:
  void MeasureItem(LPMEASUREITEMSTRUCT m) override { preset = static_cast<int>(m->itemHeight); }
  void DrawItem(LPDRAWITEMSTRUCT d) override {
    CDC* dc = CDC::FromHandle(d->hDC);
    TEXTMETRIC metrics{};
    dc->GetTextMetrics(&metrics);
    drawnFontHeight = metrics.tmHeight;
    CString text;
    GetText(static_cast<int>(d->itemID), text);
    CRect r(d->rcItem);
    dc->FillSolidRect(&r, RGB(255, 255, 255));
    dc->SetTextColor(RGB(0, 0, 0));
    dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    rows[d->itemID] = r;
  }
  int preset = -1;
  LONG drawnFontHeight = 0;
  std::map<UINT, CRect> rows;
};

// The lowest and highest row of dark pixels in a rectangle of a picture; {-1, -1} without any.
std::pair<int, int> InkRows(const uitest::WindowPicture& picture, const QRect& area) {
  std::pair<int, int> rows{-1, -1};
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const COLORREF c = picture.At(x, y);
      if (GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96) {
        if (rows.first < 0) rows.first = y;
        rows.second = y;
        break;
      }
    }
  return rows;
}

// As the system's boxes do, an owner-drawn box presets its rows to its font's height (so an owner that
// measures nothing gets rows its text fits in), answers that height before its first row, and hands the
// owner a DC with its font: the rows show their texts whole, as the font draws them anywhere.
TEST_F(OwnerDrawTest, RowsTakeTheBoxsFontAndItsHeight) {
  CFont font;
  ASSERT_TRUE(font.CreatePointFont(80, "Arial"));
  CDC reference;
  ASSERT_TRUE(reference.CreateCompatibleDC(nullptr));
  CFont* old = reference.SelectObject(&font);
  TEXTMETRIC metrics{};
  ASSERT_TRUE(reference.GetTextMetrics(&metrics));
  TextBox box;
  ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, CRect(10, 10, 210, 210),
                         &host, 43));
  box.SetFont(&font);
  EXPECT_EQ(box.GetItemHeight(0), metrics.tmHeight);
  EXPECT_EQ(box.preset, metrics.tmHeight);
  box.AddString("Fp2");
  box.AddString("Cz");
  const uitest::WindowPicture picture = uitest::GrabWindow(host.m_hWnd);
  ASSERT_EQ(box.rows.size(), 2u);
  EXPECT_EQ(box.drawnFontHeight, metrics.tmHeight);
  EXPECT_EQ(box.rows[0].Height(), metrics.tmHeight);

  // "Fp2" drawn with the font on a bitmap of a row's size: its ink reaches as high and as low in the row.
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&reference, 60, metrics.tmHeight));
  CBitmap* oldBitmap = reference.SelectObject(&bitmap);
  CRect cell(0, 0, 60, metrics.tmHeight);
  reference.FillSolidRect(&cell, RGB(255, 255, 255));
  reference.SetTextColor(RGB(0, 0, 0));
  reference.SetBkMode(TRANSPARENT);
  reference.DrawText("Fp2", &cell, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  std::pair<int, int> expected{-1, -1};
  for (int y = 0; y < metrics.tmHeight; ++y)
    for (int x = 0; x < 60; ++x)
      if (GetRValue(reference.GetPixel(x, y)) < 96) {
        if (expected.first < 0) expected.first = y;
        expected.second = y;
        break;
      }
  reference.SelectObject(oldBitmap);
  reference.SelectObject(old);
  ASSERT_GE(expected.first, 0);
  auto* list = static_cast<QListWidget*>(platform::ui::WidgetOf(box.m_hWnd));
  const CRect& row = box.rows[0];
  const QPoint topLeft = list->viewport()->mapTo(platform::ui::WidgetOf(host.m_hWnd), QPoint(row.left, row.top));
  const std::pair<int, int> shown = InkRows(picture, QRect(topLeft, QSize(60, row.Height())));
  EXPECT_EQ(shown.first - topLeft.y(), expected.first);
  EXPECT_EQ(shown.second - topLeft.y(), expected.second);
}

// A parent that handles the owner-draw messages itself keeps them from the control.
class MeasuringParent : public CWnd {
 public:
  afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT m) {
    ids.push_back(nIDCtl);
    m->itemHeight = 30;
  }
  std::vector<int> ids;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MeasuringParent, CWnd)
  ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

TEST_F(OwnerDrawTest, ParentsOwnHandlerAnswersAndComboItemsGetItsHeight) {
  MeasuringParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 200), nullptr, 0));
  DrawingBox<CComboBox> combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS,
                           CRect(0, 0, 150, 100), &parent, 41));
  combo.AddString("a");
  combo.AddString("b");
  EXPECT_EQ(parent.ids, (std::vector<int>{41, 41}));
  EXPECT_TRUE(combo.measured.empty());
  auto* box = static_cast<QComboBox*>(platform::ui::WidgetOf(combo.m_hWnd));
  box->showPopup();
  uitest::PumpMessages();
  box->view()->grab();
  box->hidePopup();
  ASSERT_EQ(combo.drawn.size(), 2u);
  EXPECT_EQ(combo.drawn[0].type, static_cast<UINT>(ODT_COMBOBOX));
  EXPECT_EQ(combo.drawn[1].height, 30);
}

}  // namespace
