/*
 * Checks how a list control shows images in column headers and in icon view, and what its parent
 * hears about dividers and selection. The image tests build strips of plain coloured squares,
 * attach them as image lists, grab the window and count pixels of an exact colour in chosen bands,
 * so that position, masking and choice of image all show up as numbers. The parents override
 * OnNotify to record the notifications of interest and then pass them on to CWnd. Simulated mouse
 * input supplies the user's side.
 */
#include <vector>

#include "platform/ui/controlcommon.h"
#include "platform/ui/gdiobject.h"
#include "uifixture.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kStripColours[] = {RGB(0, 0, 255), RGB(255, 0, 0), RGB(0, 160, 0)};

// A strip of three 16 x 16 images side by side: each a square of its colour inside a white surround,
// which is the strip's mask colour.
void MakeStrip(CImageList& images) {
  std::vector<uint32_t> pixels(48 * 16, 0x00FFFFFF);
  for (int image = 0; image < 3; ++image) {
    const COLORREF c = kStripColours[image];
    // A COLORREF keeps red in its lowest byte, while the bitmap's 32-bit pixels keep blue there,
    // so the channels are swapped: RGB(255, 0, 0) is 0x000000FF and becomes 0x00FF0000.
    const uint32_t pixel = (static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    // Coordinates 4 to 11 give a square of 8 x 8, that is 64 pixels, the number the header tests
    // count. In image 1 it covers x 20 to 27 of the strip.
    for (int y = 4; y < 12; ++y) {
      for (int x = 4; x < 12; ++x) pixels[static_cast<size_t>(y * 48 + image * 16 + x)] = pixel;
    }
  }
  CBitmap strip;
  ASSERT_TRUE(strip.CreateBitmap(48, 16, 1, 32, pixels.data()));
  ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 3, 1));
  // One Add splits the 48-pixel strip into three images by the list's width of 16 and returns the
  // index of the first.
  ASSERT_EQ(images.Add(&strip, kWhite), 0);
}

// Counts the pixels of a colour in a band of the picture.
int CountColour(const uitest::WindowPicture& picture, COLORREF colour, int left, int right, int top, int bottom) {
  int n = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) n += picture.At(x, y) == colour;
  }
  return n;
}

// Records the header's notifications as the list's parent hears them.
class HeaderNoteParent : public CWnd {
 public:
  // Each notification is viewed as an NMHEADER, but only the leading hdr is common to them all.
  // The header's own fields may be read only once the code has matched.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    const auto* header = reinterpret_cast<const NMHEADER*>(lParam);
    if (header->hdr.code == HDN_ENDTRACK || header->hdr.code == HDN_DIVIDERDBLCLICK) {
      // A width of -1 records that the notification came without item details.
      notes.push_back({header->hdr.code, header->iItem, header->pitem ? header->pitem->cxy : -1});
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
  }
  struct Note {
    UINT code;
    int column;
    int width;
    bool operator==(const Note&) const = default;
  };
  std::vector<Note> notes;
};

class ListViewImagesTest : public UiTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 420, 240), nullptr, 0));
  }
  HeaderNoteParent host;
};

TEST_F(ListViewImagesTest, SortArrowShowsRightOfTheTitleFromTheSmallImageList) {
  CImageList arrows;
  MakeStrip(arrows);
  CListCtrl list;
  // LVS_SHAREIMAGELISTS leaves the image list with its creator, so the list control does not
  // destroy it. The test's own object, declared first, also outlives the control.
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHAREIMAGELISTS, CRect(0, 0, 400, 200), &host, 91));
  // SetImageList returns the previous list, which is null the first time.
  EXPECT_EQ(list.SetImageList(&arrows, LVSIL_SMALL), nullptr);
  EXPECT_EQ(list.GetImageList(LVSIL_SMALL), &arrows);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(list.SendMessage(LVM_GETIMAGELIST, LVSIL_SMALL)), arrows.GetSafeHandle());
  list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
  // The mask decides which fields count: here a width of 150, subitem 1 and image 1. With 120
  // pixels before it, the column covers x 120 to 269.
  LVCOLUMN sorted{LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM | LVCF_IMAGE,
                  LVCFMT_LEFT | LVCFMT_IMAGE | LVCFMT_BITMAP_ON_RIGHT, 150, const_cast<LPSTR>("Datum"), 0, 1, 1, 0};
  ASSERT_EQ(list.SendMessage(LVM_INSERTCOLUMN, 1, reinterpret_cast<LPARAM>(&sorted)), 1);
  LVCOLUMN back{LVCF_FMT | LVCF_IMAGE, 0, 0, nullptr, 0, 0, 0, 0};
  ASSERT_TRUE(list.GetColumn(1, &back));
  EXPECT_EQ(back.fmt, LVCFMT_LEFT | LVCFMT_IMAGE | LVCFMT_BITMAP_ON_RIGHT);
  EXPECT_EQ(back.iImage, 1);

  const uitest::WindowPicture picture = uitest::GrabWindow(list.m_hWnd);
  ASSERT_GT(picture.width, 0);
  // Image 1's red square, through its mask, in the second column's header, right of where its title starts;
  // nothing of the other images, nothing in the first column, no white surround.
  const int red = CountColour(picture, kStripColours[1], 120, 270, 0, 30);
  // All 64 pixels of the square must be there, so it is neither scaled nor clipped nor covered by
  // the title.
  EXPECT_EQ(red, 64);
  EXPECT_EQ(CountColour(picture, kStripColours[1], 120, 150, 0, 30), 0);
  EXPECT_EQ(CountColour(picture, kStripColours[0], 0, 400, 0, 30) + CountColour(picture, kStripColours[2], 0, 400, 0, 30), 0);
  EXPECT_EQ(CountColour(picture, kStripColours[1], 0, 120, 0, 30), 0);
}

TEST_F(ListViewImagesTest, ColumnImageWithoutRightFormatShowsLeftOfTheTitle) {
  CImageList arrows;
  MakeStrip(arrows);
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHAREIMAGELISTS, CRect(0, 0, 400, 200), &host, 94));
  list.SetImageList(&arrows, LVSIL_SMALL);
  list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
  // The same column and image as in the right-hand case but without LVCFMT_BITMAP_ON_RIGHT, so the
  // band x 120 to 149, which had to be empty there, must now hold all 64 pixels.
  LVCOLUMN titled{LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_IMAGE, LVCFMT_LEFT | LVCFMT_IMAGE, 150,
                  const_cast<LPSTR>("Datum"), 0, 0, 1, 0};
  ASSERT_EQ(list.SendMessage(LVM_INSERTCOLUMN, 1, reinterpret_cast<LPARAM>(&titled)), 1);
  const uitest::WindowPicture picture = uitest::GrabWindow(list.m_hWnd);
  ASSERT_GT(picture.width, 0);
  // Image 1's red square at the column's left edge, where a right-hand image never is; nothing elsewhere.
  EXPECT_EQ(CountColour(picture, kStripColours[1], 120, 150, 0, 30), 64);
  EXPECT_EQ(CountColour(picture, kStripColours[1], 150, 400, 0, 30), 0);
  EXPECT_EQ(CountColour(picture, kStripColours[1], 0, 120, 0, 30), 0);
}

// Records the selection changes of an icon view as its parent hears them.
class SelectionNoteParent : public CWnd {
 public:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
    // Only the selected bit of the new state is kept: 0 means the item is not selected after the
    // change, whatever its other bits say.
    if (change->hdr.code == LVN_ITEMCHANGED) changes.push_back({change->iItem, change->uNewState & LVIS_SELECTED});
    return CWnd::OnNotify(wParam, lParam, pResult);
  }
  std::vector<std::pair<int, UINT>> changes;
};

TEST_F(ListViewImagesTest, IconViewShowsNormalImagesAndEmptySpaceClearsTheSelection) {
  // A strip of three 32-pixel images, growth 8, white as the transparent colour.
  std::vector<uint32_t> pixels(96 * 32, 0x00FFFFFF);
  // Each image gets a 16 x 16 square in its middle, from 8 to 23; the offsets 0, 32 and 64 pick
  // the image within the 96-pixel rows. The values are already in the bitmap's order: blue, red,
  // green.
  for (int y = 8; y < 24; ++y) {
    for (int x = 8; x < 24; ++x) {
      pixels[static_cast<size_t>(y * 96 + x)] = 0x000000FF;
      pixels[static_cast<size_t>(y * 96 + 32 + x)] = 0x00FF0000;
      pixels[static_cast<size_t>(y * 96 + 64 + x)] = 0x0000A000;
    }
  }
  CBitmap strip;
  ASSERT_TRUE(strip.CreateBitmap(96, 32, 1, 32, pixels.data()));
  CImageList images;
  ASSERT_TRUE(images.Create(32, 32, ILC_COLOR24 | ILC_MASK, 3, 8));
  ASSERT_EQ(images.Add(&strip, kWhite), 0);

  SelectionNoteParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "graphs", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_ICON | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS,
                          CRect(0, 0, 380, 280), &parent, 93));
  list.SetImageList(&images, LVSIL_NORMAL);
  for (int i = 0; i < 3; ++i) {
    // All three items use image 1, the red one, so a control that took the item's index as the
    // image would show blue and green as well.
    LVITEM item{LVIF_TEXT | LVIF_IMAGE, i, 0, 0, 0, const_cast<LPSTR>("Graph"), 0, 1, 0, 0};
    ASSERT_EQ(list.InsertItem(&item), i);
  }
  // The image starts as -1, so the 1 expected below can only have been written by the control.
  LVITEM back{LVIF_IMAGE, 2, 0, 0, 0, nullptr, 0, -1, 0, 0};
  ASSERT_TRUE(list.SendMessage(LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&back)));
  EXPECT_EQ(back.iImage, 1);
  uitest::PumpMessages();  // the view lays its items out when the loop runs
  const uitest::WindowPicture picture = uitest::GrabWindow(list.m_hWnd);
  ASSERT_GT(picture.width, 0);
  // Three squares of 16 x 16 make 768 red pixels, so each item must show its whole image.
  EXPECT_EQ(CountColour(picture, RGB(255, 0, 0), 0, picture.width, 0, picture.height), 3 * 16 * 16);
  EXPECT_EQ(CountColour(picture, RGB(0, 0, 255), 0, picture.width, 0, picture.height), 0);

  ASSERT_TRUE(list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED));
  // Forgets the change caused by selecting the item, so that the click's own notification is the
  // only one compared.
  parent.changes.clear();
  // This point is near the bottom right corner of the 380 x 280 view, away from the three items.
  uitest::Click(list.m_hWnd, POINT{370, 270});
  EXPECT_EQ(list.GetSelectedCount(), 0u);
  EXPECT_EQ(parent.changes, (std::vector<std::pair<int, UINT>>{{1, 0u}}));
  // The dialog selects the item again.
  ASSERT_TRUE(list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  // The items' rectangles are where the icons show: a click in the middle of one selects it.
  CRect first, third;
  ASSERT_TRUE(list.GetItemRect(0, &first, LVIR_BOUNDS));
  ASSERT_TRUE(list.GetItemRect(2, &third, LVIR_BOUNDS));
  EXPECT_GE(first.Width(), 32);
  EXPECT_GE(first.Height(), 32);
  // The third item must start at or beyond the first one's right edge, so the items run from left
  // to right and their rectangles do not overlap.
  EXPECT_GE(third.left, first.right);
  uitest::Click(list.m_hWnd, third.CenterPoint());
  // The view is single-selection and the search starts at the front, so getting 2 also shows that
  // item 1 lost its selection.
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
}

TEST_F(ListViewImagesTest, DividerDragAndDoubleClickAreTold) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 400, 200), &host, 92));
  list.InsertColumn(0, "Name", LVCFMT_LEFT, 100);
  list.InsertColumn(1, "Typ", LVCFMT_LEFT, 80);
  list.InsertItem(0, "Ereignis mit langem Namen");
  // Dragging the divider of column 1 by 30 pixels takes it from 80 to 110. The parent must hear
  // that final width, in a single note.
  uitest::DragColumnDivider(list.m_hWnd, 1, 30);
  EXPECT_EQ(list.GetColumnWidth(1), 110);
  ASSERT_EQ(host.notes.size(), 1u);
  EXPECT_EQ(host.notes[0], (HeaderNoteParent::Note{HDN_ENDTRACK, 1, 110}));
  uitest::DoubleClickColumnDivider(list.m_hWnd, 0);
  // The earlier note is still in the record, so a size of 2 means that the double click added
  // exactly one.
  ASSERT_EQ(host.notes.size(), 2u);
  EXPECT_EQ(host.notes[1].code, HDN_DIVIDERDBLCLICK);
  EXPECT_EQ(host.notes[1].column, 0);
}

}  // namespace
