/*
 * Checks image lists by drawing their images on a green ground and reading pixels back: green
 * means masked, another colour means drawn or filled. Lists made from bitmap resources need the
 * fixture, which points the resource handle at the test program; the list filled from bitmaps in
 * memory does without it. Room in a list is judged by the width of the strip that holds its
 * images.
 */
#include <gtest/gtest.h>

#include <vector>

#include "drawtestutil.h"
#include "platform/ui/app.h"
#include "platform/ui/imagelist.h"
#include "resources/pictures.h"

namespace {

// The test program's resources for the lists made from bitmap resources.
class ImageListTest : public testing::Test {
 protected:
  // The resource handle is shared by the whole program, so the old one is kept and put back in
  // TearDown; otherwise later tests would look up their resources here.
  void SetUp() override {
    m_saved = AfxGetResourceHandle();
    AfxSetResourceHandle(QmThisModule());
  }
  void TearDown() override { AfxSetResourceHandle(m_saved); }

 private:
  HINSTANCE m_saved = nullptr;
};

struct GreenImageDC : drawtest::MemoryDC {
  explicit GreenImageDC(int size) : MemoryDC(size, size) { dc.FillSolidRect(0, 0, size, size, RGB(0, 160, 0)); }
};

// Width of the whole strip, spare room included: divided by the width of an image it gives the
// list's capacity, not its count. Gives -1 if there is no image 0. The bitmap stays the list's own
// and is not deleted.
int StripWidth(const CImageList& list) {
  IMAGEINFO info{};
  if (!list.GetImageInfo(0, &info)) return -1;
  BITMAP strip{};
  GetObject(info.hbmImage, sizeof strip, &strip);
  return strip.bmWidth;
}

TEST_F(ImageListTest, SixteenPixelStripWithWhiteMaskDrawsItsWhitePixelsTransparent) {
  CImageList arrows;
  ASSERT_TRUE(arrows.Create(IDB_ARROWS, 16, 1, RGB(255, 255, 255)));
  EXPECT_EQ(arrows.GetImageCount(), 3);
  // As long as the list has no background colour, both styles leave masked pixels alone.
  for (const UINT style : {UINT{ILD_NORMAL}, UINT{ILD_TRANSPARENT}}) {
    SCOPED_TRACE(style);
    GreenImageDC target(20);
    EXPECT_TRUE(arrows.Draw(&target.dc, 1, CPoint(2, 2), style));
    EXPECT_EQ(target.dc.GetPixel(2, 2), RGB(0, 160, 0));
    EXPECT_EQ(target.dc.GetPixel(2 + 5, 2 + 5), RGB(0, 0, 0));  // the black square of image 1
    EXPECT_EQ(target.dc.GetPixel(2 + 12, 2 + 12), RGB(0, 160, 0));
  }
  // With a background colour, ILD_NORMAL fills the masked pixels with it.
  arrows.SetBkColor(RGB(0, 0, 255));
  GreenImageDC target(20);
  arrows.Draw(&target.dc, 1, CPoint(2, 2), ILD_NORMAL);
  EXPECT_EQ(target.dc.GetPixel(2, 2), RGB(0, 0, 255));
  // Image 0 has an opaque red pixel in this corner, so the background colour does not show there.
  arrows.Draw(&target.dc, 0, CPoint(2, 2), ILD_NORMAL);
  EXPECT_EQ(target.dc.GetPixel(2, 2), RGB(255, 0, 0));
  // Three images have the indices 0 to 2; 3 is the first one refused.
  EXPECT_FALSE(arrows.Draw(&target.dc, 3, CPoint(0, 0), ILD_NORMAL));
}

TEST_F(ImageListTest, ListGrowsByItsGrowthWhenFullAndCountsItsImages) {
  CImageList graphs;
  ASSERT_TRUE(graphs.Create(IDB_GRAPHS, 32, 8, RGB(255, 255, 255)));
  EXPECT_EQ(graphs.GetImageCount(), 2);
  // No spare room at first: two images, two places. The growth of 8 comes in only when an image no
  // longer fits, giving 2 + 8 = 10 places and later 10 + 8 = 18.
  EXPECT_EQ(StripWidth(graphs), 2 * 32);
  CBitmap one;
  one.CreateBitmap(32, 32, 1, 32, nullptr);
  EXPECT_EQ(graphs.Add(&one, RGB(255, 255, 255)), 2);
  EXPECT_EQ(StripWidth(graphs), 10 * 32);
  // Images 3 to 9 fill the ten places exactly, so the strip must keep its width; the next one,
  // index 10, makes it grow again.
  for (int i = 3; i < 10; ++i) EXPECT_EQ(graphs.Add(&one, RGB(255, 255, 255)), i);
  EXPECT_EQ(StripWidth(graphs), 10 * 32);
  EXPECT_EQ(graphs.Add(&one, RGB(255, 255, 255)), 10);
  EXPECT_EQ(graphs.GetImageCount(), 11);
  EXPECT_EQ(StripWidth(graphs), 18 * 32);
  // The images kept before growing are still there.
  GreenImageDC target(32);
  graphs.Draw(&target.dc, 1, CPoint(0, 0), ILD_TRANSPARENT);
  EXPECT_EQ(target.dc.GetPixel(10, 10), RGB(255, 255, 0));
  EXPECT_EQ(target.dc.GetPixel(1, 1), RGB(0, 160, 0));
}

TEST(ImageList, AddReplaceAndRemoveKeepImagesWithTheirMasks) {
  CImageList list;
  ASSERT_TRUE(list.Create(2, 1, ILC_COLOR32 | ILC_MASK, 0, 4));
  EXPECT_EQ(list.GetImageCount(), 0);
  // Two images of 2 x 1: red red, blue blue; the mask lets the second pixel of each through.
  const uint32_t colours[4] = {0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF};
  CBitmap strip, mask;
  strip.CreateBitmap(4, 1, 1, 32, colours);
  // The highest bit is the leftmost pixel: 0x50 is 0101 0000, and a white bit is transparent.
  const BYTE maskBits[2] = {0x50, 0x00};  // black, white, black, white
  mask.CreateBitmap(4, 1, 1, 1, maskBits);
  // Add gives the index of the first image added. The strip is 4 pixels wide and an image 2, so
  // one call adds two.
  EXPECT_EQ(list.Add(&strip, &mask), 0);
  EXPECT_EQ(list.GetImageCount(), 2);
  IMAGEINFO info{};
  ASSERT_TRUE(list.GetImageInfo(1, &info));
  EXPECT_EQ(info.rcImage.left, 2);
  EXPECT_EQ(info.rcImage.right, 4);
  EXPECT_NE(info.hbmMask, nullptr);

  // Each call draws on a fresh green ground, so nothing of an earlier image can show through a
  // transparent pixel.
  auto drawn = [&](int image) {
    GreenImageDC target(2);
    list.Draw(&target.dc, image, CPoint(0, 0), ILD_TRANSPARENT);
    return std::vector<COLORREF>{target.dc.GetPixel(0, 0), target.dc.GetPixel(1, 0)};
  };
  EXPECT_EQ(drawn(1), (std::vector<COLORREF>{RGB(0, 0, 255), RGB(0, 160, 0)}));

  // An icon in place of image 0: its own mask comes along.
  const BYTE iconMask[2] = {0x00, 0x00};
  const uint32_t iconColours[2] = {0x00FFFF, 0xFFFF00};
  CBitmap iconMaskBitmap, iconColourBitmap;
  iconMaskBitmap.CreateBitmap(2, 1, 1, 1, iconMask);
  iconColourBitmap.CreateBitmap(2, 1, 1, 32, iconColours);
  ICONINFO made{TRUE, 0, 0, static_cast<HBITMAP>(iconMaskBitmap.m_hObject), static_cast<HBITMAP>(iconColourBitmap.m_hObject)};
  const HICON icon = CreateIconIndirect(&made);
  EXPECT_EQ(list.Replace(0, icon), 0);
  EXPECT_EQ(drawn(0), (std::vector<COLORREF>{RGB(0, 255, 255), RGB(255, 255, 0)}));
  EXPECT_EQ(list.Add(icon), 2);
  DestroyIcon(icon);

  // The list goes from icon, blue, icon to blue, icon. The blue image moves down to index 0 and
  // must bring its mask along, hence the green second pixel.
  EXPECT_TRUE(list.Remove(0));
  EXPECT_EQ(list.GetImageCount(), 2);
  EXPECT_EQ(drawn(0), (std::vector<COLORREF>{RGB(0, 0, 255), RGB(0, 160, 0)}));
  // With two images left, index 2 is one past the end; -1 is no bad index but removes all images.
  EXPECT_FALSE(list.Remove(2));
  EXPECT_TRUE(list.Remove(-1));
  EXPECT_EQ(list.GetImageCount(), 0);
}

}  // namespace
