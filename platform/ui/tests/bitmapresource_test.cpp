/*
 * Checks that bitmaps held in resource tables load with the right pixels and that the latest
 * registration for a module answers its lookups. A QmResourceRegistrar ties kTables to a made-up
 * module handle while it lives, LoadBitmap and CreateMappedBitmap read from there, and Pixels
 * turns the resulting handle into colours to compare.
 */
#include <gtest/gtest.h>
#include <vector>

#include "platform/ui/gdiobject.h"
#include "platform/ui/resource.h"
#include "platform/ui/sysmetrics.h"

namespace {

// A 3 x 2 bitmap of 4 bits per pixel with three colours (black, red, 0x102030), rows stored bottom-up:
// the top row is 0 1 2, the bottom row 2 1 0.
const unsigned char kPalette[] = {
    40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 4, 0, 0, 0, 0, 0,
    0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0,
    0,  0, 0, 0, 0, 0, 0xFF, 0, 0x30, 0x20, 0x10, 0,
    0x21, 0x00, 0, 0,  // bottom row
    0x01, 0x20, 0, 0,  // top row
};
const QmResourceEntry kEntries[] = {
    {RT_BITMAP, MAKEINTRESOURCE(7), kPalette, sizeof kPalette},
    // The same without its last row.
    {RT_BITMAP, MAKEINTRESOURCE(8), kPalette, sizeof kPalette - 4},
    {nullptr, nullptr, nullptr, 0},
};
const QmResourceString kNoStrings[] = {{0, nullptr, 0}};
const QmResourceTables kTables = {kEntries, kNoStrings};

// Gives the pixels top row first as 0xRRGGBB, or an empty vector when the handle yields no 3 x 2
// bitmap. The local CBitmap owns the handle after Attach and deletes it on return, so a caller
// cannot use it again.
std::vector<uint32_t> Pixels(HBITMAP handle) {
  CBitmap bitmap;
  bitmap.Attach(handle);
  BITMAP info{};
  if (!bitmap.GetBitmap(&info) || info.bmWidth != 3 || info.bmHeight != 2) return {};
  std::vector<uint32_t> pixels(6);
  bitmap.GetBitmapBits(24, pixels.data());
  return pixels;
}

TEST(BitmapResource, PaletteBitmapReadTopDownAndMapped) {
  const HINSTANCE module = reinterpret_cast<HINSTANCE>(0x7E57);
  QmResourceRegistrar registered(&kTables, module);
  EXPECT_EQ(Pixels(LoadBitmap(module, MAKEINTRESOURCE(7))),
            (std::vector<uint32_t>{0x000000, 0xFF0000, 0x102030, 0x102030, 0xFF0000, 0x000000}));
  EXPECT_EQ(LoadBitmap(module, MAKEINTRESOURCE(8)), nullptr);
  EXPECT_EQ(LoadBitmap(module, MAKEINTRESOURCE(9)), nullptr);

  COLORMAP map[] = {{RGB(0x10, 0x20, 0x30), RGB(1, 2, 3)}};
  EXPECT_EQ(Pixels(CreateMappedBitmap(module, 7, 0, map, 1)),
            (std::vector<uint32_t>{0x000000, 0xFF0000, 0x010203, 0x010203, 0xFF0000, 0x000000}));
  const COLORREF text = GetSysColor(COLOR_BTNTEXT);
  // A COLORREF keeps red in its lowest byte, the pixels keep it in bits 16 to 23, so red and blue
  // trade places: RGB(1, 2, 3) is 0x030201 but reads back as 0x010203.
  const uint32_t textPixel = (uint32_t{GetRValue(text)} << 16) | (uint32_t{GetGValue(text)} << 8) | GetBValue(text);
  const std::vector<uint32_t> standard = Pixels(CreateMappedBitmap(module, 7, 0, nullptr, 0));
  ASSERT_EQ(standard.size(), 6u);
  EXPECT_EQ(standard[0], textPixel);
  EXPECT_EQ(standard[5], textPixel);
  EXPECT_EQ(standard[2], 0x102030u);
}

TEST(BitmapResource, SecondRegistrationStandsInUntilItEnds) {
  const HINSTANCE module = reinterpret_cast<HINSTANCE>(0x7E58);
  static const QmResourceEntry kOther[] = {{nullptr, nullptr, nullptr, 0}};
  static const QmResourceTables kOtherTables = {kOther, kNoStrings};
  QmResourceRegistrar first(&kTables, module);
  {
    // The empty table hides the first one completely: a lookup that misses here does not fall
    // through to it.
    QmResourceRegistrar second(&kOtherTables, module);
    EXPECT_EQ(FindResource(module, MAKEINTRESOURCE(7), RT_BITMAP), nullptr);
  }
  EXPECT_NE(FindResource(module, MAKEINTRESOURCE(7), RT_BITMAP), nullptr);
}

}  // namespace
