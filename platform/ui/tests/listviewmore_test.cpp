/*
 * Checks report-mode list controls by setting something through the list's own calls or through
 * simulated header drags and then reading it back. Each test creates its list as a visible child
 * of the fixture's host window. The first test compares grabbed pixels with the chosen colours and
 * string widths with those a DC measures. The second follows five columns through reordering and a
 * change of format.
 */
#include <vector>

#include "platform/ui/controlcommon.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"
#include "uifixture.h"

namespace {

class ListViewMoreTest : public UiTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 420, 240), nullptr, 0));
  }
  // Parent of the lists under test; as a fixture member it outlives them, since they are locals of
  // the test bodies.
  CWnd host;
};

TEST_F(ListViewMoreTest, ColoursDrawTheRowsAndStringWidthMeasuresInTheControlsFont) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &host, 61));
  list.InsertColumn(0, "Name", LVCFMT_LEFT, 200);
  list.InsertItem(0, "Fp1");
  list.InsertItem(1, "Fp2");
  list.SetExtendedStyle(LVS_EX_REGIONAL | LVS_EX_FULLROWSELECT);
  EXPECT_EQ(list.GetExtendedStyle(), static_cast<DWORD>(LVS_EX_REGIONAL | LVS_EX_FULLROWSELECT));
  ASSERT_TRUE(list.SetBkColor(RGB(0, 0, 128)));
  ASSERT_TRUE(list.SetTextColor(RGB(255, 255, 255)));
  EXPECT_EQ(list.GetBkColor(), RGB(0, 0, 128));
  EXPECT_EQ(list.GetTextColor(), RGB(255, 255, 255));
  const uitest::WindowPicture picture = uitest::GrabWindow(list.m_hWnd);
  ASSERT_GT(picture.width, 0);
  // Below the rows the background shows; within the first row's text there is white ink on it.
  EXPECT_EQ(picture.At(150, 180), RGB(0, 0, 128));
  // Each comparison adds 0 or 1, so these count the exact matches in the top left 60 x 60 pixels.
  // Blended edge pixels of the text count for neither.
  int navy = 0, white = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 60; ++x) {
      navy += picture.At(x, y) == RGB(0, 0, 128);
      white += picture.At(x, y) == RGB(255, 255, 255);
    }
  }
  EXPECT_GT(navy, 0);
  EXPECT_GT(white, 0);

  CFont font;
  ASSERT_TRUE(font.CreatePointFont(120, "Arial"));
  // The list has to measure in the font it was sent, so its width must equal the extent from a DC
  // with the same font selected.
  list.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font.GetSafeHandle()));
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CFont* old = dc.SelectObject(&font);
  const CSize extent = dc.GetTextExtent("WWW");
  dc.SelectObject(old);
  EXPECT_GT(extent.cx, 0);
  EXPECT_EQ(list.GetStringWidth("WWW"), extent.cx);
  EXPECT_EQ(list.GetStringWidth(""), 0);
  EXPECT_TRUE(list.Update(1));
  // The rows are 0 and 1, so 2 is the first index past the end.
  EXPECT_FALSE(list.Update(2));
}

TEST_F(ListViewMoreTest, DraggedHeaderChangesTheColumnOrderAndColumnsReadBack) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 400, 200), &host, 60));
  const char* titles[] = {"Name", "Datum", "Zeit", "Dauer", "Pfad"};
  for (int c = 0; c < 5; ++c) list.InsertColumn(c, titles[c], LVCFMT_LEFT, 70);
  list.InsertItem(0, "a");
  // A null array with a count of 0 asks for the number of columns.
  EXPECT_EQ(list.GetColumnOrderArray(nullptr, 0), 5);

  // Without LVS_EX_HEADERDRAGDROP the header does not move.
  uitest::DragHeader(list.m_hWnd, 4, 0);
  // Filled with -1 so that an entry the call leaves unwritten fails the comparison.
  std::vector<int> order(5, -1);
  ASSERT_TRUE(list.GetColumnOrderArray(order.data(), 5));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));

  list.SetExtendedStyle(LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT);
  uitest::DragHeader(list.m_hWnd, 4, 0);
  ASSERT_TRUE(list.GetColumnOrderArray(order.data(), 5));
  // Entries run by position and hold column indexes: column 4 now stands first and the others move
  // one place right.
  EXPECT_EQ(order, (std::vector<int>{4, 0, 1, 2, 3}));
  char text[32] = "";
  LVCOLUMN column{LVCF_TEXT | LVCF_ORDER | LVCF_WIDTH, 0, 0, text, sizeof text, 0, 0, 0};
  // The drag changes positions, not indexes: "Pfad" is still column 4, shown at position 0.
  ASSERT_TRUE(list.GetColumn(4, &column));
  EXPECT_STREQ(text, "Pfad");
  EXPECT_EQ(column.iOrder, 0);
  EXPECT_EQ(column.cx, 70);
  column.mask = LVCF_ORDER;
  ASSERT_TRUE(list.GetColumn(0, &column));
  EXPECT_EQ(column.iOrder, 1);

  // The program's order: refused when it is not a permutation of the columns.
  int bad[] = {0, 0, 1, 2, 3};
  // Here 0 stands twice and 4 is missing.
  EXPECT_FALSE(list.SetColumnOrderArray(5, bad));
  int back[] = {0, 1, 2, 3, 4};
  ASSERT_TRUE(list.SetColumnOrderArray(5, back));
  ASSERT_TRUE(list.GetColumnOrderArray(order.data(), 5));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));

  // Setting a column's format, image and title reads back.
  LVCOLUMN set{LVCF_FMT | LVCF_IMAGE | LVCF_TEXT, LVCFMT_RIGHT | LVCFMT_IMAGE | LVCFMT_BITMAP_ON_RIGHT, 0,
               const_cast<LPSTR>("Gr\xF6\xDF" "e"), 0, 0, 1, 0};
  ASSERT_TRUE(list.SetColumn(2, &set));
  // The format 0 and image -1 differ from what was set, so matching values must come from the
  // list.
  LVCOLUMN read{LVCF_FMT | LVCF_IMAGE | LVCF_TEXT, 0, 0, text, sizeof text, 0, -1, 0};
  ASSERT_TRUE(list.GetColumn(2, &read));
  EXPECT_EQ(read.fmt, LVCFMT_RIGHT | LVCFMT_IMAGE | LVCFMT_BITMAP_ON_RIGHT);
  EXPECT_EQ(read.iImage, 1);
  // The literal is split because the hex escape would otherwise take the "e" as a further digit.
  EXPECT_STREQ(text, "Gr\xF6\xDF" "e");
  EXPECT_FALSE(list.GetColumn(5, &read));
}

}  // namespace
