/*
 * Checks device-independent bitmaps by comparing raw pixel bytes with the colours GDI reports for
 * them. MakeInfo builds the header and colour table, and Put packs the pixels the first test
 * copies straight into a section's memory. Most sections are then selected into a memory DC, drawn
 * from or drawn on, deselected and deleted in that order. The remaining tests cover caller-owned
 * buffers, refused headers and sizes too large to allocate.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "drawtestutil.h"
#include "platform/ui/bitmaplimit.h"
#include "platform/ui/gdiobject.h"

namespace {

// A BITMAPINFO with room for a full colour table.
struct Info {
  // The table must follow the header directly, because Get() reinterprets this struct as a
  // BITMAPINFO, whose bmiColors begins right after its header.
  BITMAPINFOHEADER header{};
  RGBQUAD colours[256]{};
  BITMAPINFO* Get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// A positive height describes a bottom-up image, a negative one top-down. The table may hold at
// most 256 colours, the size of the array it is copied into; an empty one leaves biClrUsed at 0.
Info MakeInfo(int width, int height, int bits, const std::vector<COLORREF>& table) {
  Info info;
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(bits);
  info.header.biCompression = BI_RGB;
  info.header.biClrUsed = static_cast<DWORD>(table.size());
  // RGBQUAD is laid out blue, green, red, while a COLORREF has red in its low byte, so the parts
  // are picked out one by one.
  for (size_t i = 0; i < table.size(); ++i)
    info.colours[i] = RGBQUAD{GetBValue(table[i]), GetGValue(table[i]), GetRValue(table[i]), 0};
  return info;
}

// DIB rows are padded to whole 32-bit units. Seven pixels of 24 bits are 168 bits: (168 + 31) / 32
// = 6 units, or 24 bytes.
size_t RowBytes(int width, int bits) { return static_cast<size_t>((width * bits + 31) / 32) * 4; }

// Stores pixel x of a row as a packed index, a 5-5-5 word or blue-green-red bytes.
void Put(std::vector<BYTE>& bits, size_t rowStart, int bitCount, int x, uint32_t value) {
  BYTE* row = bits.data() + rowStart;
  if (bitCount <= 8) {
    const int perByte = 8 / bitCount;
    // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 0 is shifted by 4
    // and x = 1 by 0.
    const int shift = (perByte - 1 - x % perByte) * bitCount;
    // The bits are merged with OR, so the buffer must start zeroed and each pixel be stored just
    // once.
    row[x / perByte] = static_cast<BYTE>(row[x / perByte] | (value << shift));
  } else if (bitCount == 16) {
    // The 16-bit word is stored low byte first.
    row[x * 2] = static_cast<BYTE>(value);
    row[x * 2 + 1] = static_cast<BYTE>(value >> 8);
  } else {
    row[x * 3] = GetBValue(value);
    row[x * 3 + 1] = GetGValue(value);
    row[x * 3 + 2] = GetRValue(value);
  }
}

struct DepthCase {
  // The table is empty for 16 and 24 bits, where the pixels carry the colours themselves.
  int bits;
  std::vector<COLORREF> table;
};

TEST(DibSection, EachDepthReadsBackAndBlitsThroughItsColours) {
  const std::vector<DepthCase> cases = {
      {1, {RGB(0, 0, 0), RGB(0x12, 0x34, 0x56)}},
      {4, {RGB(255, 255, 255), RGB(200, 0, 0), RGB(0, 90, 0), RGB(1, 2, 3), RGB(0, 0, 250)}},
      {8, {RGB(10, 20, 30), RGB(40, 50, 60), RGB(70, 80, 90), RGB(255, 0, 255)}},
      {16, {}},
      {24, {}},
  };
  // Seven pixels leave padding at the end of the row at each depth tested; at 8 bits, for
  // instance, 7 bytes are used out of 8.
  const int width = 7, height = 3;
  for (const DepthCase& c : cases) {
    SCOPED_TRACE(c.bits);
    Info info = MakeInfo(width, height, c.bits, c.table);
    void* bits = nullptr;
    // With DIB_RGB_COLORS the table comes from the header, so no DC is needed. The section owns
    // the memory behind bits, which goes away with DeleteObject.
    HBITMAP section = CreateDIBSection(nullptr, info.Get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(bits, nullptr);

    DIBSECTION described{};
    ASSERT_EQ(GetObject(section, sizeof described, &described), static_cast<int>(sizeof described));
    EXPECT_EQ(described.dsBm.bmWidthBytes, static_cast<LONG>(RowBytes(width, c.bits)));
    EXPECT_EQ(described.dsBm.bmBitsPixel, c.bits);
    EXPECT_EQ(described.dsBmih.biBitCount, c.bits);
    EXPECT_EQ(described.dsBm.bmBits, bits);

    // Image row y (0 = top) is stored as buffer row height - 1 - y; every pixel gets its own value.
    const size_t rowBytes = RowBytes(width, c.bits);
    // The zeroed padding takes part in the comparisons below, which cover whole rows.
    std::vector<BYTE> pattern(rowBytes * height, 0);
    std::vector<COLORREF> expected(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const size_t rowStart = rowBytes * static_cast<size_t>(height - 1 - y);
        COLORREF colour;
        if (c.bits <= 8) {
          // With five colours, pixel (4, 2) gets index (4 + 4) % 5 = 3.
          const size_t index = static_cast<size_t>(x + 2 * y) % c.table.size();
          Put(pattern, rowStart, c.bits, x, static_cast<uint32_t>(index));
          colour = c.table[index];
        } else if (c.bits == 16) {
          // Red x, green 31 - y, blue 3 * x + y in five bits each; 31 becomes 255.
          const uint32_t r = static_cast<uint32_t>(x), g = static_cast<uint32_t>(31 - y), b = static_cast<uint32_t>(3 * x + y);
          Put(pattern, rowStart, c.bits, x, (r << 10) | (g << 5) | b);
          // Copying the top three bits into the low end stretches five bits over the full 0 to 255
          // range: 6 becomes 48 | 1 = 49.
          colour = RGB((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
        } else {
          colour = RGB(30 * x, 80 * y, 255 - x);
          Put(pattern, rowStart, c.bits, x, colour);
        }
        expected[static_cast<size_t>(y) * width + x] = colour;
      }
    }
    std::memcpy(bits, pattern.data(), pattern.size());

    // The 0xEE filler makes any byte GetDIBits fails to write show up as a difference.
    std::vector<BYTE> readBack(pattern.size(), 0xEE);
    // The request carries no colours, so those found in it afterwards were supplied by GetDIBits.
    // Its positive height asks for the same bottom-up order as pattern.
    Info asked = MakeInfo(width, height, c.bits, {});
    EXPECT_EQ(GetDIBits(nullptr, section, 0, height, readBack.data(), asked.Get(), DIB_RGB_COLORS), height);
    EXPECT_EQ(readBack, pattern);
    for (size_t i = 0; i < c.table.size(); ++i) {
      EXPECT_EQ(RGB(asked.colours[i].rgbRed, asked.colours[i].rgbGreen, asked.colours[i].rgbBlue), c.table[i]);
    }

    CDC source;
    source.CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(source.GetSafeHdc(), section);
    drawtest::MemoryDC target(width, height);
    ASSERT_TRUE(target.dc.BitBlt(0, 0, width, height, &source, 0, 0, SRCCOPY));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        EXPECT_EQ(target.dc.GetPixel(x, y), expected[static_cast<size_t>(y) * width + x]) << x << "," << y;
    // A blit from the section leaves its bytes alone.
    EXPECT_EQ(std::memcmp(bits, pattern.data(), pattern.size()), 0);
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(source.GetSafeHdc(), old);
    DeleteObject(section);
  }
}

TEST(DibSection, NarrowRowsArePaddedAndTopDownKeepsTheFirstRowOnTop) {
  // Three 8-bit pixels fill 3 bytes, padded to 4, so the second row starts at rows[4]. The height
  // of -2 puts y = 0 first in memory.
  Info info = MakeInfo(3, -2, 8, {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 0, 255)});
  BYTE* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, info.Get(), DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
  ASSERT_NE(section, nullptr);
  BITMAP described{};
  GetObject(section, sizeof described, &described);
  EXPECT_EQ(described.bmWidthBytes, 4);
  // First row in memory: red, blue, red; second: black.
  const BYTE rows[8] = {1, 2, 1, 0, 0, 0, 0, 0};
  std::memcpy(bits, rows, sizeof rows);
  CDC source;
  source.CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(source.GetSafeHdc(), section);
  drawtest::MemoryDC target(3, 2);
  target.dc.BitBlt(0, 0, 3, 2, &source, 0, 0, SRCCOPY);
  EXPECT_EQ(target.dc.GetPixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(target.dc.GetPixel(1, 0), RGB(0, 0, 255));
  EXPECT_EQ(target.dc.GetPixel(0, 1), RGB(0, 0, 0));
  SelectObject(source.GetSafeHdc(), old);
  DeleteObject(section);
}

TEST(DibSection, DrawingStoresNearestIndicesAndTheColourTableCanChange) {
  // Eight 4-bit pixels fill exactly 4 bytes, so these rows have no padding.
  Info info = MakeInfo(8, 2, 4, {RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 128, 0)});
  BYTE* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, info.Get(), DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
  ASSERT_NE(section, nullptr);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc.GetSafeHdc(), section);
  // Near green on the left half of the top row, pure white on the right half of the bottom row.
  CBrush green, white;
  // This colour is not in the table. Its squared distance to RGB(0, 128, 0) is 100 + 64 + 25 =
  // 189, far less than to black or white, so index 2 is stored and two pixels make 0x22.
  green.CreateSolidBrush(RGB(10, 120, 5));
  white.CreateSolidBrush(RGB(255, 255, 255));
  // The right and bottom edges of the rectangle are excluded: this fills x 0 to 3 of row 0.
  dc.FillRect(CRect(0, 0, 4, 1), &green);
  dc.FillRect(CRect(4, 1, 8, 2), &white);
  // Bottom-up: the bottom row is stored first.
  const BYTE stored[8] = {0x00, 0x00, 0x11, 0x11, 0x22, 0x22, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(bits, stored, sizeof stored), 0);

  RGBQUAD table[4]{};
  // Four entries are asked for from index 1, but the table has three, so only entries 1 and 2 come
  // back; table[1] is therefore entry 2.
  EXPECT_EQ(GetDIBColorTable(dc.GetSafeHdc(), 1, 4, table), 2u);
  EXPECT_EQ(table[1].rgbGreen, 128);
  const RGBQUAD red{0, 0, 200, 0};
  // Only the table entry changes. The pixels keep index 2 and show the new colour, while the bytes
  // in memory stay as they were.
  EXPECT_EQ(SetDIBColorTable(dc.GetSafeHdc(), 2, 1, &red), 1u);
  EXPECT_EQ(dc.GetPixel(0, 0), RGB(200, 0, 0));
  EXPECT_EQ(std::memcmp(bits, stored, sizeof stored), 0);
  SelectObject(dc.GetSafeHdc(), old);
  DeleteObject(section);
}

TEST(DibSection, CallerBuffersOfLowDepthGoThroughTheirColourTable) {
  // A 2 x 2 8-bit buffer, bottom-up: bottom row indices 0 1, top row 2 0.
  Info info = MakeInfo(2, 2, 8, {RGB(1, 2, 3), RGB(200, 100, 50), RGB(0, 0, 255)});
  // Each row is 2 index bytes and 2 of padding.
  const BYTE indices[8] = {0, 1, 0, 0, 2, 0, 0, 0};
  CBitmap bitmap;
  bitmap.CreateBitmap(2, 2, 1, 32, nullptr);
  EXPECT_EQ(SetDIBits(nullptr, static_cast<HBITMAP>(bitmap.m_hObject), 0, 2, indices, info.Get(), DIB_RGB_COLORS), 2);
  uint32_t pixels[4] = {};
  bitmap.GetBitmapBits(sizeof pixels, pixels);
  // GetBitmapBits returns the top row first, so pixels[0] is index 2, the blue entry. Blue is the
  // low byte here, the reverse of a COLORREF, and RGB(200, 100, 50) reads 0xC86432.
  EXPECT_EQ(pixels[0], 0x0000FFu);
  EXPECT_EQ(pixels[3], 0xC86432u);

  drawtest::MemoryDC target(2, 2);
  EXPECT_EQ(target.dc.StretchDIBits(0, 0, 2, 2, 0, 0, 2, 2, indices, info.Get(), DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(target.dc.GetPixel(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(target.dc.GetPixel(1, 1), RGB(200, 100, 50));
  // The same buffer and header are refused, with no lines copied, once the table is declared to
  // hold palette indices.
  EXPECT_EQ(target.dc.StretchDIBits(0, 0, 2, 2, 0, 0, 2, 2, indices, info.Get(), DIB_PAL_COLORS, SRCCOPY), 0);
}

TEST(DibSection, HeadersOutsideTheFormatsAreRefused) {
  struct Bad {
    const char* what;
    int bits;
    DWORD compression;
    DWORD used;
    UINT usage;
  };
  const Bad cases[] = {
      {"2 bits", 2, BI_RGB, 0, DIB_RGB_COLORS},
      {"bit fields", 16, BI_BITFIELDS, 0, DIB_RGB_COLORS},
      {"more colours than indices", 4, BI_RGB, 17, DIB_RGB_COLORS},
      {"palette indices", 8, BI_RGB, 0, DIB_PAL_COLORS},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.what);
    Info info = MakeInfo(4, 4, c.bits, {});
    info.header.biCompression = c.compression;
    info.header.biClrUsed = c.used;
    // The starting value is not null, so the check below proves that the failed call cleared the
    // pointer.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, info.Get(), c.usage, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
  }
}

}  // namespace

namespace {

// Bitmaps whose pixels cannot be allocated come back null instead of ending the process: over the test
// limit, and for a size no allocator can satisfy.
TEST(BitmapMemory, BitmapsThatCannotBeAllocatedAreRefused) {
  CDC screen;
  ASSERT_TRUE(screen.CreateCompatibleDC(nullptr));
  // The limit counts pixels and is inclusive: 100 x 100 = 10000 still fits, while 100 x 101 =
  // 10100 does not.
  platform::ui::SetBitmapPixelLimit(100 * 100);
  CBitmap fits, over;
  EXPECT_TRUE(fits.CreateCompatibleBitmap(&screen, 100, 100));
  EXPECT_FALSE(over.CreateCompatibleBitmap(&screen, 100, 101));
  EXPECT_EQ(over.m_hObject, nullptr);
  EXPECT_EQ(::CreateBitmap(101, 100, 1, 32, nullptr), nullptr);
  Info info = MakeInfo(101, 100, 8, {0, 0xFFFFFF});
  void* bits = &info;
  EXPECT_EQ(::CreateDIBSection(nullptr, info.Get(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  platform::ui::SetBitmapPixelLimit(0);
  CBitmap now;
  EXPECT_TRUE(now.CreateCompatibleBitmap(&screen, 100, 101)) << "0 lifts the limit";
  // 2^31 x 2^31 pixels: more than any machine holds.
  CBitmap huge;
  // The limit is already lifted here, so this refusal has to come from the size itself.
  EXPECT_FALSE(huge.CreateCompatibleBitmap(&screen, 0x7FFFFFFF, 0x7FFFFFFF));
}

}  // namespace
