/*
 * Checks icons and cursors from loading to drawn pixels. Some come from the test program's
 * resources, some are made from bitmaps in memory, and some are resources built byte by byte and
 * registered under a handle of their own, to show which damage makes loading fail. Drawing goes
 * over a plain background, so that a pixel still in that colour tells where the mask let it
 * through. The cursor test needs a window for its pointer and therefore runs on the UI fixture.
 */
#include <cstring>
#include <vector>

#include "drawtestutil.h"
#include "platform/base/lasterror.h"
#include "platform/ui/icon.h"
#include "platform/ui/resource.h"
#include "resources/pictures.h"
#include "uifixture.h"

// Declared by hand here. The tests rely on this module having neither the icon nor the zoom cursor
// of the test program.
HINSTANCE OtherResourceModule();

namespace {

// Size of the icon's colour bitmap, or 0 x 0 if the icon's data cannot be had, so that a failed
// load shows up as a wrong size.
SIZE ColourSize(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return SIZE{0, 0};
  BITMAP colour{};
  GetObject(info.hbmColor, sizeof colour, &colour);
  // GetIconInfo hands both bitmaps over to its caller; without these two calls each measurement
  // would leak them. The size has been copied out by now.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return SIZE{colour.bmWidth, colour.bmHeight};
}

// A memory context filled with green, for seeing where an icon lets the background through.
struct GreenDC : drawtest::MemoryDC {
  GreenDC() : MemoryDC(40, 40) {
    CBrush green;
    green.CreateSolidBrush(RGB(0, 255, 0));
    dc.FillRect(CRect(0, 0, 40, 40), &green);
  }
};

TEST(Icons, ResourceIconsComeAtTheNearestSizeAndDrawThroughTheirMasks) {
  const HINSTANCE program = QmThisModule();
  const HICON big = LoadIcon(program, MAKEINTRESOURCE(IDI_TWOSIZES));
  ASSERT_NE(big, nullptr);
  // LoadIcon shares its icons: asking again gives the same handle, so this one is not destroyed
  // here. LoadImage without LR_SHARED gives a handle of the caller's own, which the test does
  // destroy.
  EXPECT_EQ(LoadIcon(program, MAKEINTRESOURCE(IDI_TWOSIZES)), big);
  const SIZE bigSize = ColourSize(big);
  EXPECT_EQ(bigSize.cx, 32);
  EXPECT_EQ(bigSize.cy, 32);
  const auto small = static_cast<HICON>(LoadImage(program, MAKEINTRESOURCE(IDI_TWOSIZES), IMAGE_ICON, 16, 16, 0));
  ASSERT_NE(small, nullptr);
  EXPECT_NE(small, big);
  EXPECT_EQ(ColourSize(small).cx, 16);

  // Drawn at (2, 2), image pixel (x, y) lands on (2 + x, 2 + y). Thus 2 + 31 is the last row and
  // column of the 32-pixel image, and 2 + 32 is the first pixel outside it, still background.
  GreenDC target;
  EXPECT_TRUE(target.dc.DrawIcon(2, 2, big));
  EXPECT_EQ(target.dc.GetPixel(2 + 7, 2 + 7), RGB(0, 255, 0));  // the transparent 8 x 8 corner
  EXPECT_EQ(target.dc.GetPixel(2 + 8, 2 + 8), RGB(255, 0, 0));
  EXPECT_EQ(target.dc.GetPixel(2 + 31, 2 + 31), RGB(255, 0, 0));
  EXPECT_EQ(target.dc.GetPixel(2 + 32, 2 + 32), RGB(0, 255, 0));

  GreenDC second;
  // Width and height 0 without DI_DEFAULTSIZE mean the icon's own size. Blue instead of red shows
  // that the small image was chosen, and green at (16, 16) that it was not drawn at 32 pixels.
  EXPECT_TRUE(DrawIconEx(second.dc.GetSafeHdc(), 0, 0, small, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(second.dc.GetPixel(3, 3), RGB(0, 255, 0));
  EXPECT_EQ(second.dc.GetPixel(4, 4), RGB(0, 0, 255));
  EXPECT_EQ(second.dc.GetPixel(16, 16), RGB(0, 255, 0));
  EXPECT_TRUE(DestroyIcon(small));

  // A size that no image has: the nearest one, stretched.
  const auto large = static_cast<HICON>(LoadImage(program, MAKEINTRESOURCE(IDI_TWOSIZES), IMAGE_ICON, 48, 48, 0));
  EXPECT_EQ(ColourSize(large).cx, 48);
  DestroyIcon(large);
}

TEST(Icons, EachModuleLoadsItsOwnAndAMissingOneGivesNull) {
  // Cleared first, so that an error code left by an earlier call cannot satisfy the check below.
  SetLastError(0);
  EXPECT_EQ(LoadIcon(QmThisModule(), MAKEINTRESOURCE(IDI_TWOSIZES + 100)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(LoadIcon(OtherResourceModule(), MAKEINTRESOURCE(IDI_TWOSIZES)), nullptr);
  EXPECT_EQ(LoadCursor(OtherResourceModule(), MAKEINTRESOURCE(IDC_ZOOM_CURSOR)), nullptr);
  EXPECT_EQ(LoadCursor(QmThisModule(), MAKEINTRESOURCE(2014)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  // An icon is no cursor.
  EXPECT_EQ(LoadCursor(QmThisModule(), MAKEINTRESOURCE(IDI_TWOSIZES)), nullptr);
}

TEST(Icons, MadeFromMaskAndColoursTheyKeepInvertAndCoverTheScreen) {
  // Three pixels over red: transparent, opaque blue, and one that inverts (mask and colour white).
  CBitmap mask, colour;
  // The leftmost pixel is the highest bit: 0xA0 is 1010 0000. The second byte only pads the row to
  // 16 bits.
  const BYTE maskBits[2] = {0xA0, 0x00};  // white, black, white
  mask.CreateBitmap(3, 1, 1, 1, maskBits);
  // Pixels of a 32-bit bitmap are 0xRRGGBB, the reverse of a COLORREF: 0x0000FF is blue here,
  // while RGB(0, 0, 255) is 0xFF0000.
  const uint32_t colours[3] = {0x000000, 0x0000FF, 0xFFFFFF};
  colour.CreateBitmap(3, 1, 1, 32, colours);
  ICONINFO made{TRUE, 0, 0, static_cast<HBITMAP>(mask.m_hObject), static_cast<HBITMAP>(colour.m_hObject)};
  const HICON icon = CreateIconIndirect(&made);
  ASSERT_NE(icon, nullptr);

  drawtest::MemoryDC target(3, 1);
  CBrush red;
  red.CreateSolidBrush(RGB(255, 0, 0));
  target.dc.FillRect(CRect(0, 0, 3, 1), &red);
  EXPECT_TRUE(DrawIcon(target.dc.GetSafeHdc(), 0, 0, icon));
  // Each result is (screen AND mask) XOR colour. Over red, white mask and black leave FF0000;
  // black mask and blue give 0000FF; white mask and white give FF0000 XOR FFFFFF = 00FFFF.
  EXPECT_EQ(target.dc.GetPixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(target.dc.GetPixel(1, 0), RGB(0, 0, 255));
  EXPECT_EQ(target.dc.GetPixel(2, 0), RGB(0, 255, 255));

  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  EXPECT_TRUE(info.fIcon);
  uint32_t back[3] = {};
  CBitmap copy;
  // The attached colour bitmap is deleted by the destructor of copy, which is why only the mask is
  // deleted by hand below.
  copy.Attach(info.hbmColor);
  copy.GetBitmapBits(sizeof back, back);
  EXPECT_EQ(std::memcmp(back, colours, sizeof back), 0);
  DeleteObject(info.hbmMask);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(icon));

  // Sizes of mask and colours that differ make no icon.
  CBitmap wide;
  // Four pixels wide against the three of the mask, with the same height, so the width alone is at
  // fault.
  wide.CreateBitmap(4, 1, 1, 32, nullptr);
  ICONINFO uneven{TRUE, 0, 0, static_cast<HBITMAP>(mask.m_hObject), static_cast<HBITMAP>(wide.m_hObject)};
  EXPECT_EQ(CreateIconIndirect(&uneven), nullptr);
}

// Resources whose counts and lengths do not fit their bytes, built here byte by byte.
TEST(Icons, DamagedIconAndCursorResourcesGiveNull) {
  // A 1 x 1 icon image of 32 bits: header (height 2 for both masks), one pixel, one mask row.
  std::vector<BYTE> image = {40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0};
  // The other header fields stay 0. With the 8 bytes added next the image has 48 bytes, the length
  // written in the directory entry.
  image.resize(40, 0);
  // The pixel is stored blue, green, red, so it is read back below as RGB(0x33, 0x22, 0x11). The
  // mask row is padded to 4 bytes, and its 0 bit makes the pixel opaque.
  image.insert(image.end(), {0x11, 0x22, 0x33, 0, 0x00, 0, 0, 0});
  // Builds a 6-byte directory header and one 14-byte entry, whatever count says: with count 2 the
  // header promises 34 bytes where there are 20. Type, count and id are cut to their low byte and
  // must stay below 256.
  auto group = [](WORD type, WORD count, WORD id) {
    std::vector<BYTE> g = {0, 0, static_cast<BYTE>(type), 0, static_cast<BYTE>(count), 0};
    const BYTE entry[14] = {1, 0, 2, 0, 1, 0, 32, 0, 48, 0, 0, 0, static_cast<BYTE>(id), 0};
    g.insert(g.end(), entry, entry + 14);
    return g;
  };
  const std::vector<BYTE> good = group(1, 1, 5);
  const std::vector<BYTE> tooMany = group(1, 2, 5);  // a second entry the bytes do not hold
  const std::vector<BYTE> cursorGroup = group(2, 1, 5);
  const std::vector<BYTE> cutGroup = group(1, 1, 6);
  const std::vector<BYTE> cut(image.begin(), image.end() - 1);  // the mask row cut short
  // A cursor's image is preceded by its hot spot, two 16-bit words. In an image one pixel wide the
  // only column is 0, so x = 1 lies just outside.
  std::vector<BYTE> cursorImage = {1, 0, 0, 0};  // hot spot (1, 0) outside the 1 x 1 image
  cursorImage.insert(cursorImage.end(), image.begin(), image.end());
  // The entries point into the vectors above, which must not be changed or resized from here on.
  // The row of nulls ends the table.
  const QmResourceEntry entries[] = {
      {RT_ICON, MAKEINTRESOURCE(5), image.data(), static_cast<DWORD>(image.size())},
      {RT_ICON, MAKEINTRESOURCE(6), cut.data(), static_cast<DWORD>(cut.size())},
      {RT_CURSOR, MAKEINTRESOURCE(5), cursorImage.data(), static_cast<DWORD>(cursorImage.size())},
      {RT_GROUP_ICON, MAKEINTRESOURCE(1), good.data(), static_cast<DWORD>(good.size())},
      {RT_GROUP_ICON, MAKEINTRESOURCE(2), tooMany.data(), static_cast<DWORD>(tooMany.size())},
      {RT_GROUP_ICON, MAKEINTRESOURCE(3), cursorGroup.data(), static_cast<DWORD>(cursorGroup.size())},
      {RT_GROUP_CURSOR, MAKEINTRESOURCE(4), cursorGroup.data(), static_cast<DWORD>(cursorGroup.size())},
      {RT_GROUP_ICON, MAKEINTRESOURCE(7), cutGroup.data(), static_cast<DWORD>(cutGroup.size())},
      {nullptr, nullptr, nullptr, 0},
  };
  const QmResourceString noStrings[] = {{0, nullptr, 0}};
  const QmResourceTables tables = {entries, noStrings};
  const HINSTANCE module = reinterpret_cast<HINSTANCE>(0x1C0);
  // Declared after the tables it is given, so that it is destroyed before them.
  QmResourceRegistrar registered(&tables, module);

  // The undamaged icon goes first: since it loads and draws, the failures below come from the
  // damage and not from the way the resources are built or registered.
  const auto one = static_cast<HICON>(LoadImage(module, MAKEINTRESOURCE(1), IMAGE_ICON, 1, 1, 0));
  ASSERT_NE(one, nullptr);
  drawtest::MemoryDC target(1, 1);
  DrawIcon(target.dc.GetSafeHdc(), 0, 0, one);
  EXPECT_EQ(target.dc.GetPixel(0, 0), RGB(0x33, 0x22, 0x11));
  DestroyIcon(one);

  struct Case {
    const char* what;
    LPCSTR name;
    UINT type;
  } cases[] = {
      {"directory longer than its bytes", MAKEINTRESOURCE(2), IMAGE_ICON},
      {"cursor directory as icon", MAKEINTRESOURCE(3), IMAGE_ICON},
      {"hot spot outside the image", MAKEINTRESOURCE(4), IMAGE_CURSOR},
      {"mask rows cut short", MAKEINTRESOURCE(7), IMAGE_ICON},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_EQ(LoadImage(module, c.name, c.type, 1, 1, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  }
}

class CursorTest : public UiTest {};

TEST_F(CursorTest, ResourceCursorIsTheWindowsPointerWithItsHotSpot) {
  const HCURSOR zoom = LoadCursor(QmThisModule(), MAKEINTRESOURCE(IDC_ZOOM_CURSOR));
  ASSERT_NE(zoom, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(zoom, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 5u);
  EXPECT_EQ(info.yHotspot, 7u);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);

  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "h", WS_POPUP | WS_VISIBLE, CRect(0, 0, 60, 60), nullptr, 0));
  uitest::MouseMove(host.m_hWnd, POINT{10, 10});
  SetCursor(zoom);
  EXPECT_EQ(GetCursor(), zoom);
  // Asks for the pointer the window really shows, since GetCursor only proves that the handle was
  // remembered. The hot spot must arrive there unchanged.
  const uitest::WindowCursor shown = uitest::CursorOf(host.m_hWnd);
  EXPECT_TRUE(shown.picture);
  EXPECT_EQ(shown.hotSpot.x, 5);
  EXPECT_EQ(shown.hotSpot.y, 7);
  EXPECT_EQ(shown.size.cx, 32);
  // With a null module the name means one of the system's cursors. The arrow is a standard shape
  // and no picture, so the zoom picture must be gone.
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  EXPECT_FALSE(uitest::CursorOf(host.m_hWnd).picture);
  host.DestroyWindow();
}

}  // namespace
