// Pixel rules, pen patterns, raster operations and blits, on memory bitmaps and the recording back end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "drawtestutil.h"
#include "platform/ui/rasterbackend.h"
#include "platform/ui/sysmetrics.h"

using drawtest::MemoryDC;
using drawtest::RecordingDC;
using platform::ui::DrawRecord;

namespace {

const COLORREF kRasterWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);

// The pixels of row y from x0 up to x1 as '#' (black) and '.' (white); other colours as '?'.
std::string Row(CDC& dc, int y, int x0, int x1) {
  std::string s;
  for (int x = x0; x < x1; ++x) {
    const COLORREF c = dc.GetPixel(x, y);
    s += c == kBlack ? '#' : c == kRasterWhite ? '.' : '?';
  }
  return s;
}

int CountPixels(CDC& dc, int width, int height, COLORREF color) {
  int n = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) n += dc.GetPixel(x, y) == color;
  return n;
}

// Fills the bitmap with distinct colours so that operations that should cancel out are seen if they do not.
void PaintGradient(CDC& dc, int width, int height) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) dc.SetPixel(x, y, RGB(x * 13 % 256, y * 29 % 256, (x * y) % 256));
}

bool SamePixels(CDC& a, CDC& b, int width, int height) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
  return true;
}

TEST(EdgeRules, FillRectExcludesRightAndBottom) {
  MemoryDC m(20, 20);
  CBrush black(kBlack);
  CRect rect(0, 0, 10, 10);
  m.dc.FillRect(&rect, &black);
  EXPECT_EQ(CountPixels(m.dc, 20, 20, kBlack), 100);
  EXPECT_EQ(m.dc.GetPixel(9, 9), kBlack);
  EXPECT_EQ(m.dc.GetPixel(10, 9), kRasterWhite);
  EXPECT_EQ(m.dc.GetPixel(9, 10), kRasterWhite);

  RecordingDC r;
  r.dc.FillRect(&rect, &black);
  ASSERT_EQ(r.Records().size(), 1u);
  EXPECT_EQ(r.Records()[0].kind, DrawRecord::Kind::FillRect);
  EXPECT_EQ(CRect(r.Records()[0].rect), rect);
}

TEST(EdgeRules, LineToLeavesItsEndPixel) {
  MemoryDC m(16, 3);
  m.dc.MoveTo(0, 1);
  m.dc.LineTo(10, 1);
  EXPECT_EQ(Row(m.dc, 1, 0, 12), "##########..");
  EXPECT_EQ(m.dc.GetCurrentPosition(), CPoint(10, 1));

  RecordingDC r;
  r.dc.MoveTo(0, 1);
  r.dc.LineTo(10, 1);
  ASSERT_EQ(r.Records().size(), 1u);
  const DrawRecord& line = r.Records()[0];
  EXPECT_EQ(line.op, "LineTo");
  ASSERT_EQ(line.points.size(), 2u);
  EXPECT_EQ(line.points[1].x, 10);
  EXPECT_EQ(line.pen.style, PS_SOLID);
  EXPECT_EQ(line.state.rop2, R2_COPYPEN);
}

TEST(EdgeRules, RectangleOutlineAndFillStayInside) {
  RecordingDC r;
  r.dc.SelectStockObject(GRAY_BRUSH);
  r.dc.Rectangle(0, 0, 10, 10);
  r.dc.SelectStockObject(NULL_PEN);
  r.dc.Rectangle(0, 0, 10, 10);
  ASSERT_EQ(r.Records().size(), 3u);
  // With a pen: the inside, then the frame through the last column and row.
  EXPECT_EQ(CRect(r.Records()[0].rect), CRect(1, 1, 9, 9));
  const std::vector<POINT>& frame = r.Records()[1].points;
  ASSERT_EQ(frame.size(), 5u);
  EXPECT_EQ(CPoint(frame[2]), CPoint(9, 9));
  // Without a pen GDI fills one pixel less in each direction.
  EXPECT_EQ(CRect(r.Records()[2].rect), CRect(0, 0, 9, 9));
  EXPECT_EQ(r.Records()[2].brush.color, RGB(128, 128, 128));

  MemoryDC m(12, 12);
  m.dc.Rectangle(0, 0, 10, 10);
  EXPECT_EQ(Row(m.dc, 0, 0, 11), "##########.");
  EXPECT_EQ(Row(m.dc, 5, 0, 11), "#........#.");
  EXPECT_EQ(Row(m.dc, 9, 0, 11), "##########.");
  EXPECT_EQ(Row(m.dc, 10, 0, 11), "...........");
}

struct PatternCase {
  const char* name;
  int style;
  bool extPen;
  int bkMode;
  const char* pixels;  // the first 16 pixels of a line from x = 0 to x = 20, black on white
};

// Cosmetic pen patterns: PS_DOT is 3 pixels on and 3 off, PS_DASH 18 on and 6 off, PS_ALTERNATE every
// other pixel; in OPAQUE mode the gaps take the background colour (here black, so the line is solid).
const PatternCase kPatterns[] = {
    {"dot", PS_DOT, false, TRANSPARENT, "###...###...###."},
    {"dash", PS_DASH, false, TRANSPARENT, "################"},
    {"dashdot", PS_DASHDOT, false, TRANSPARENT, "#########......#"},
    {"dashdotdot", PS_DASHDOTDOT, false, TRANSPARENT, "#########...###."},
    {"alternate", PS_ALTERNATE, true, TRANSPARENT, "#.#.#.#.#.#.#.#."},
    {"dot opaque", PS_DOT, false, OPAQUE, "################"},
};

class PenPatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PenPatternTest, CosmeticPatternAlongTheLine) {
  const PatternCase& c = GetParam();
  MemoryDC m(24, 3);
  CPen pen;
  if (c.extPen) {
    LOGBRUSH lb{BS_SOLID, kBlack, 0};
    ASSERT_TRUE(pen.CreatePen(PS_COSMETIC | c.style, 1, &lb));
  } else {
    ASSERT_TRUE(pen.CreatePen(c.style, 1, kBlack));
  }
  m.dc.SelectObject(&pen);
  m.dc.SetBkMode(c.bkMode);
  m.dc.SetBkColor(kBlack);
  m.dc.MoveTo(0, 1);
  m.dc.LineTo(20, 1);
  EXPECT_EQ(Row(m.dc, 1, 0, 16), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(Styles, PenPatternTest, ::testing::ValuesIn(kPatterns), [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name)
    if (ch == ' ') ch = '_';
  return name;
});

TEST(PenPattern, PatternContinuesAroundPolylineCorners) {
  MemoryDC m(8, 8);
  LOGBRUSH lb{BS_SOLID, kBlack, 0};
  CPen pen(PS_COSMETIC | PS_ALTERNATE, 1, &lb);
  m.dc.SelectObject(&pen);
  POINT points[3] = {{0, 0}, {5, 0}, {5, 5}};
  m.dc.Polyline(points, 3);
  EXPECT_EQ(Row(m.dc, 0, 0, 6), "#.#.#.");
  // The corner pixel (5, 0) is the sixth, off; the column goes on with on, off, on, off, and leaves (5, 5).
  std::string column;
  for (int y = 0; y < 6; ++y) column += m.dc.GetPixel(5, y) == kBlack ? '#' : '.';
  EXPECT_EQ(column, ".#.#..");
}

TEST(EdgeRules, FarAwayCoordinatesDrawOnlyWhatIsVisible) {
  MemoryDC m(16, 16);
  m.dc.MoveTo(-2000000000, 3);
  m.dc.LineTo(2000000000, 3);
  EXPECT_EQ(Row(m.dc, 3, 0, 16), "################");
  // A dotted line keeps its pattern phase across the cut: pixel x is on when (x - start) mod 6 < 3.
  CPen dot(PS_DOT, 1, kBlack);
  m.dc.SelectObject(&dot);
  m.dc.SetBkMode(TRANSPARENT);
  m.dc.MoveTo(-600000, 6);
  m.dc.LineTo(600000, 6);
  EXPECT_EQ(Row(m.dc, 6, 0, 12), "###...###...");
  CPen wide(PS_SOLID, 3, kBlack);
  m.dc.SelectObject(&wide);
  m.dc.MoveTo(8, -2000000000);
  m.dc.LineTo(8, 2000000000);
  EXPECT_EQ(Row(m.dc, 12, 0, 16), ".......###......");
  m.dc.SelectStockObject(BLACK_BRUSH);
  m.dc.SelectStockObject(NULL_PEN);
  const POINT triangle[3] = {{-2000000000, 15}, {2000000000, 15}, {0, -2000000000}};
  m.dc.Polygon(triangle, 3);
  EXPECT_EQ(Row(m.dc, 14, 0, 16), "################");
  CRect huge(-2000000000, -2000000000, 2000000000, 2000000000);
  m.dc.InvertRect(&huge);
  EXPECT_EQ(Row(m.dc, 14, 0, 16), "................");
}

TEST(PenPattern, WidePenIsSolidAndScaledByTheMapping) {
  RecordingDC r;
  CPen pen(PS_DOT, 4, kBlack);
  r.dc.SelectObject(&pen);
  r.dc.SetMapMode(MM_ANISOTROPIC);
  r.dc.SetWindowExt(1, 1);
  r.dc.SetViewportExt(2, 2);
  r.dc.MoveTo(0, 0);
  r.dc.LineTo(10, 0);
  ASSERT_EQ(r.Records().size(), 1u);
  EXPECT_EQ(r.Records()[0].pen.width, 8);
  EXPECT_EQ(r.Records()[0].pen.style, PS_SOLID);
}

// A geometric pen draws its width with its brush: a hatched one gives the hatch's pixels (the gaps in
// the background colour when opaque), exactly those a fill with the same brush gives.
TEST(PenPattern, GeometricPenWithAHatchedBrushDrawsTheHatchAcrossItsWidth) {
  const COLORREF red = RGB(255, 0, 0), grey = RGB(200, 200, 200);
  LOGBRUSH hatch{BS_HATCHED, red, HS_DIAGCROSS};
  CPen pen;
  ASSERT_TRUE(pen.CreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 16, &hatch));
  EXTLOGPEN described{};
  ASSERT_GT(GetObject(pen.m_hObject, sizeof described, &described), 0);
  EXPECT_EQ(described.elpBrushStyle, static_cast<UINT>(BS_HATCHED));
  EXPECT_EQ(described.elpHatch, static_cast<ULONG_PTR>(HS_DIAGCROSS));
  for (int mode : {OPAQUE, TRANSPARENT}) {
    SCOPED_TRACE(mode == OPAQUE ? "opaque" : "transparent");
    MemoryDC line(48, 40), fill(48, 40);
    for (MemoryDC* m : {&line, &fill}) {
      m->dc.FillSolidRect(0, 0, 48, 40, grey);
      m->dc.SetBkColor(RGB(255, 255, 255));
      m->dc.SetBkMode(mode);
    }
    line.dc.SelectObject(&pen);
    line.dc.MoveTo(24, 0);
    line.dc.LineTo(24, 40);
    CBrush brush(HS_DIAGCROSS, red);
    fill.dc.FillRect(CRect(16, 0, 32, 40), &brush);
    int hatchPixels = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 48; ++x) {
        ASSERT_EQ(line.dc.GetPixel(x, y), fill.dc.GetPixel(x, y)) << x << "," << y;
        hatchPixels += line.dc.GetPixel(x, y) == red;
      }
    // Red in every column of the band, the rest background: the hatch fills the whole width.
    for (int x = 16; x < 32; ++x) {
      int red_in_column = 0;
      for (int y = 0; y < 40; ++y) red_in_column += line.dc.GetPixel(x, y) == red;
      EXPECT_GT(red_in_column, 0) << x;
      EXPECT_LT(red_in_column, 40) << x;
    }
    EXPECT_EQ(line.dc.GetPixel(15, 5), grey);
    EXPECT_EQ(line.dc.GetPixel(32, 5), grey);
    EXPECT_GT(hatchPixels, 0);
  }
}

struct Rop2Case {
  int rop;
  uint32_t (*expected)(uint32_t pen, uint32_t dest);
};

const Rop2Case kRop2[] = {
    {R2_BLACK, [](uint32_t, uint32_t) { return 0u; }},
    {R2_NOTMERGEPEN, [](uint32_t p, uint32_t d) { return ~(p | d); }},
    {R2_MASKNOTPEN, [](uint32_t p, uint32_t d) { return ~p & d; }},
    {R2_NOTCOPYPEN, [](uint32_t p, uint32_t) { return ~p; }},
    {R2_MASKPENNOT, [](uint32_t p, uint32_t d) { return p & ~d; }},
    {R2_NOT, [](uint32_t, uint32_t d) { return ~d; }},
    {R2_XORPEN, [](uint32_t p, uint32_t d) { return p ^ d; }},
    {R2_NOTMASKPEN, [](uint32_t p, uint32_t d) { return ~(p & d); }},
    {R2_MASKPEN, [](uint32_t p, uint32_t d) { return p & d; }},
    {R2_NOTXORPEN, [](uint32_t p, uint32_t d) { return ~(p ^ d); }},
    {R2_NOP, [](uint32_t, uint32_t d) { return d; }},
    {R2_MERGENOTPEN, [](uint32_t p, uint32_t d) { return ~p | d; }},
    {R2_COPYPEN, [](uint32_t p, uint32_t) { return p; }},
    {R2_MERGEPENNOT, [](uint32_t p, uint32_t d) { return p | ~d; }},
    {R2_MERGEPEN, [](uint32_t p, uint32_t d) { return p | d; }},
    {R2_WHITE, [](uint32_t, uint32_t) { return 0xFFFFFFu; }},
};

TEST(RasterOperations, AllSixteenBinaryOperations) {
  const COLORREF pen = RGB(0xC3, 0x5A, 0x0F), dest = RGB(0x96, 0x3C, 0xF0);
  for (const Rop2Case& c : kRop2) {
    MemoryDC m(4, 1);
    m.dc.SetPixel(0, 0, dest);
    CPen p(PS_SOLID, 1, pen);
    m.dc.SelectObject(&p);
    m.dc.SetROP2(c.rop);
    m.dc.MoveTo(0, 0);
    m.dc.LineTo(1, 0);
    EXPECT_EQ(m.dc.GetPixel(0, 0), c.expected(pen, dest) & 0xFFFFFF) << "R2 operation " << c.rop;
  }
}

TEST(RasterOperations, XorLineTwiceLeavesTheImage) {
  for (int width : {1, 3}) {
    MemoryDC m(40, 30), reference(40, 30);
    PaintGradient(m.dc, 40, 30);
    PaintGradient(reference.dc, 40, 30);
    CPen pen(PS_SOLID, width, RGB(200, 100, 50));
    m.dc.SelectObject(&pen);
    m.dc.SetROP2(R2_XORPEN);
    // Closed, so the start pixel is the end pixel that the last segment leaves out.
    POINT points[5] = {{2, 2}, {37, 5}, {20, 27}, {3, 20}, {2, 2}};
    m.dc.Polyline(points, 5);
    EXPECT_FALSE(SamePixels(m.dc, reference.dc, 40, 30)) << "width " << width;
    m.dc.Polyline(points, 5);
    EXPECT_TRUE(SamePixels(m.dc, reference.dc, 40, 30)) << "width " << width;
  }
}

TEST(RasterOperations, DstInvertTwiceLeavesTheImage) {
  MemoryDC m(16, 16), reference(16, 16);
  PaintGradient(m.dc, 16, 16);
  PaintGradient(reference.dc, 16, 16);
  CRect rect(2, 3, 12, 14);
  m.dc.InvertRect(&rect);
  EXPECT_EQ(m.dc.GetPixel(2, 3), ~reference.dc.GetPixel(2, 3) & 0xFFFFFF);
  EXPECT_EQ(m.dc.GetPixel(12, 3), reference.dc.GetPixel(12, 3));
  m.dc.PatBlt(2, 3, 10, 11, DSTINVERT);
  EXPECT_TRUE(SamePixels(m.dc, reference.dc, 16, 16));
}

struct Rop3Case {
  const char* name;
  DWORD rop;
  uint32_t (*expected)(uint32_t p, uint32_t s, uint32_t d);
};

const Rop3Case kRop3[] = {
    {"SRCCOPY", SRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return s; }},
    {"SRCPAINT", SRCPAINT, [](uint32_t, uint32_t s, uint32_t d) { return s | d; }},
    {"SRCAND", SRCAND, [](uint32_t, uint32_t s, uint32_t d) { return s & d; }},
    {"SRCINVERT", SRCINVERT, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }},
    {"SRCERASE", SRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return s & ~d; }},
    {"NOTSRCCOPY", NOTSRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return ~s; }},
    {"NOTSRCERASE", NOTSRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return ~(s | d); }},
    {"MERGECOPY", MERGECOPY, [](uint32_t p, uint32_t s, uint32_t) { return p & s; }},
    {"MERGEPAINT", MERGEPAINT, [](uint32_t, uint32_t s, uint32_t d) { return ~s | d; }},
    {"PATCOPY", PATCOPY, [](uint32_t p, uint32_t, uint32_t) { return p; }},
    {"PATPAINT", PATPAINT, [](uint32_t p, uint32_t s, uint32_t d) { return p | ~s | d; }},
    {"PATINVERT", PATINVERT, [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }},
    {"DSTINVERT", DSTINVERT, [](uint32_t, uint32_t, uint32_t d) { return ~d; }},
    {"BLACKNESS", BLACKNESS, [](uint32_t, uint32_t, uint32_t) { return 0u; }},
    {"WHITENESS", WHITENESS, [](uint32_t, uint32_t, uint32_t) { return 0xFFFFFFu; }},
};

TEST(RasterOperations, TernaryOperationsOfBitBlt) {
  const COLORREF p = RGB(0xF0, 0x33, 0x5A), s = RGB(0xCC, 0x0F, 0x96), d = RGB(0xAA, 0x69, 0x3C);
  for (const Rop3Case& c : kRop3) {
    MemoryDC source(2, 2), dest(2, 2);
    source.dc.SetPixel(1, 1, s);
    dest.dc.SetPixel(0, 0, d);
    CBrush brush(p);
    dest.dc.SelectObject(&brush);
    ASSERT_TRUE(dest.dc.BitBlt(0, 0, 1, 1, &source.dc, 1, 1, c.rop)) << c.name;
    EXPECT_EQ(dest.dc.GetPixel(0, 0), c.expected(p, s, d) & 0xFFFFFF) << c.name;
    EXPECT_EQ(dest.dc.GetPixel(1, 0), kRasterWhite) << c.name << " stays inside its rectangle";
  }
}

// A copy reaching past the source's edges and through a clip region with a hole: only the pixels that
// are both in the source and inside the clip change, each to its own source pixel.
TEST(Blits, CopyTakesWhatTheSourceHoldsInsideTheClip) {
  MemoryDC source(5, 4), dest(9, 7);
  PaintGradient(source.dc, 5, 4);
  dest.dc.IntersectClipRect(1, 0, 9, 7);
  dest.dc.ExcludeClipRect(3, 3, 5, 4);
  // Destination (x, y) shows source (x - 2, y - 3).
  ASSERT_TRUE(dest.dc.BitBlt(0, 1, 8, 6, &source.dc, -2, -2, SRCCOPY));
  dest.dc.SelectClipRgn(nullptr);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 9; ++x) {
      const int sx = x - 2, sy = y - 3;
      const bool copied = y >= 1 && x < 8 && x >= 1 && !(x >= 3 && x < 5 && y == 3) && sx >= 0 && sx < 5 &&
                          sy >= 0 && sy < 4;
      EXPECT_EQ(dest.dc.GetPixel(x, y), copied ? source.dc.GetPixel(sx, sy) : kRasterWhite) << x << ", " << y;
    }
  }
}

// Copies and fills of bitmaps large enough to be split into bands of rows: every pixel ends as one pass
// over the rows leaves it, at the bands' edges too (a band count that does not divide the rows, a clip
// region with a hole across several bands, a copy reaching past the source).
TEST(Blits, LargeCopiesAndFillsLeaveEveryRowAsOnePassDoes) {
  const int width = 1031, height = 613;
  const COLORREF green = RGB(0, 200, 0);
  MemoryDC source(width, height), dest(width, height);
  PaintGradient(source.dc, width, height);
  dest.dc.IntersectClipRect(0, 1, width, height - 1);
  dest.dc.ExcludeClipRect(100, 200, 900, 451);
  // Destination (x, y) shows source (x + 3, y - 5).
  ASSERT_TRUE(dest.dc.BitBlt(0, 0, width, height, &source.dc, 3, -5, SRCCOPY));
  dest.dc.SelectClipRgn(nullptr);
  const auto inClip = [&](int x, int y) { return y >= 1 && y < height - 1 && !(x >= 100 && x < 900 && y >= 200 && y < 451); };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int sx = x + 3, sy = y - 5;
      const bool copied = inClip(x, y) && sx < width && sy >= 0;
      ASSERT_EQ(dest.dc.GetPixel(x, y), copied ? source.dc.GetPixel(sx, sy) : kRasterWhite) << x << ", " << y;
    }
  }
  // Through the same clip, a solid fill, then black over a part of it; the hole and the rows outside the
  // clip stay white.
  dest.dc.IntersectClipRect(0, 1, width, height - 1);
  dest.dc.ExcludeClipRect(100, 200, 900, 451);
  CRect all(0, 0, width, height);
  dest.dc.FillSolidRect(&all, green);
  ASSERT_TRUE(dest.dc.PatBlt(7, 0, 600, height, BLACKNESS));
  dest.dc.SelectClipRgn(nullptr);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const COLORREF expected = !inClip(x, y) ? kRasterWhite : x >= 7 && x < 607 ? kBlack : green;
      ASSERT_EQ(dest.dc.GetPixel(x, y), expected) << x << ", " << y;
    }
  }
}

TEST(Blits, TransparentBlitShowsTheBackgroundThroughTheKey) {
  const COLORREF magenta = RGB(255, 0, 255), blue = RGB(0, 0, 255), red = RGB(255, 0, 0);
  MemoryDC source(4, 1), dest(8, 2);
  const COLORREF pixels[4] = {red, magenta, kBlack, magenta};
  for (int x = 0; x < 4; ++x) source.dc.SetPixel(x, 0, pixels[x]);
  CRect all(0, 0, 8, 2);
  dest.dc.FillSolidRect(&all, blue);
  // Stretched twice as wide: each source pixel covers two destination pixels.
  ASSERT_TRUE(dest.dc.TransparentBlt(0, 0, 8, 1, &source.dc, 0, 0, 4, 1, magenta));
  const COLORREF expected[8] = {red, red, blue, blue, kBlack, kBlack, blue, blue};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(dest.dc.GetPixel(x, 0), expected[x]) << "x = " << x;
  EXPECT_EQ(dest.dc.GetPixel(0, 1), blue);
}

TEST(Blits, StretchModeDecidesWhatShrinkingKeeps) {
  struct Case {
    int mode;
    COLORREF pixel;
  };
  // Two source pixels, black and white, onto one: AND keeps the black line, OR the white, HALFTONE mixes,
  // COLORONCOLOR takes the first.
  const Case cases[] = {{BLACKONWHITE, kBlack}, {WHITEONBLACK, kRasterWhite}, {HALFTONE, RGB(127, 127, 127)}, {COLORONCOLOR, kRasterWhite}};
  for (const Case& c : cases) {
    MemoryDC source(2, 1), dest(1, 1);
    source.dc.SetPixel(1, 0, kBlack);
    dest.dc.SetStretchBltMode(c.mode);
    ASSERT_TRUE(dest.dc.StretchBlt(0, 0, 1, 1, &source.dc, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(dest.dc.GetPixel(0, 0), c.pixel) << "mode " << c.mode;
  }
}

TEST(Blits, MaskBltCopiesWhereTheMaskIsBlackAndKeepsWhereWhite) {
  const COLORREF green = RGB(0, 200, 0), grey = RGB(90, 90, 90);
  MemoryDC source(4, 1), dest(4, 1);
  CRect row(0, 0, 4, 1);
  source.dc.FillSolidRect(&row, green);
  dest.dc.FillSolidRect(&row, grey);
  // Mask bits 0101 (rows padded to 16 bits): set bits are white.
  const BYTE bits[2] = {0x50, 0x00};
  CBitmap mask;
  ASSERT_TRUE(mask.CreateBitmap(4, 1, 1, 1, bits));
  ASSERT_TRUE(dest.dc.MaskBlt(0, 0, 4, 1, &source.dc, 0, 0, mask, 0, 0, MAKEROP4(0x00AA0029u, SRCCOPY)));
  const COLORREF expected[4] = {green, grey, green, grey};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(dest.dc.GetPixel(x, 0), expected[x]) << "x = " << x;
}

TEST(Blits, MonochromeSourceTakesTextAndBackgroundColours) {
  const COLORREF text = RGB(10, 20, 30), back = RGB(200, 210, 220);
  CDC mono;
  mono.CreateCompatibleDC(nullptr);
  const BYTE bits[2] = {0x80, 0x00};  // white, black
  CBitmap bitmap;
  bitmap.CreateBitmap(2, 1, 1, 1, bits);
  mono.SelectObject(&bitmap);
  MemoryDC dest(2, 1);
  dest.dc.SetTextColor(text);
  dest.dc.SetBkColor(back);
  dest.dc.BitBlt(0, 0, 2, 1, &mono, 0, 0, SRCCOPY);
  EXPECT_EQ(dest.dc.GetPixel(0, 0), back);
  EXPECT_EQ(dest.dc.GetPixel(1, 0), text);
}

TEST(Fills, PolygonFillModes) {
  // Two squares wound the same way, one inside the other: ALTERNATE leaves the inner one empty.
  const POINT points[8] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {3, 3}, {7, 3}, {7, 7}, {3, 7}};
  const INT counts[2] = {4, 4};
  for (int mode : {ALTERNATE, WINDING}) {
    MemoryDC m(12, 12);
    m.dc.SelectStockObject(NULL_PEN);
    m.dc.SelectStockObject(BLACK_BRUSH);
    m.dc.SetPolyFillMode(mode);
    m.dc.PolyPolygon(points, counts, 2);
    EXPECT_EQ(Row(m.dc, 5, 0, 11), mode == WINDING ? "##########." : "###....###.") << "mode " << mode;
    EXPECT_EQ(CountPixels(m.dc, 12, 12, kBlack), mode == WINDING ? 100 : 84);
  }
}

TEST(Fills, HatchAndPatternBrushes) {
  MemoryDC m(8, 8);
  CBrush hatch(HS_CROSS, kBlack);
  m.dc.SetBkMode(TRANSPARENT);
  CRect rect(0, 0, 8, 8);
  m.dc.SelectObject(&hatch);
  m.dc.PatBlt(0, 0, 8, 8, PATCOPY);
  EXPECT_EQ(Row(m.dc, 0, 0, 8), "########");
  EXPECT_EQ(Row(m.dc, 3, 0, 8), "#.......");

  // A monochrome 2 x 2 checker as pattern: black bits take the text colour, white ones the background.
  const BYTE bits[4] = {0x40, 0x00, 0x80, 0x00};
  CBitmap checker;
  checker.CreateBitmap(2, 2, 1, 1, bits);
  CBrush pattern(&checker);
  MemoryDC p(4, 2);
  p.dc.SetTextColor(kBlack);
  p.dc.SetBkColor(kRasterWhite);
  CRect row(0, 0, 4, 2);
  p.dc.FillRect(&row, &pattern);
  EXPECT_EQ(Row(p.dc, 0, 0, 4), "#.#.");
  EXPECT_EQ(Row(p.dc, 1, 0, 4), ".#.#");
}

TEST(Fills, Draw3dRectColoursItsSides) {
  const COLORREF light = RGB(250, 250, 250), dark = RGB(60, 60, 60);
  MemoryDC m(6, 6);
  m.dc.Draw3dRect(0, 0, 5, 5, light, dark);
  EXPECT_EQ(m.dc.GetPixel(0, 0), light);
  EXPECT_EQ(m.dc.GetPixel(3, 0), light);
  EXPECT_EQ(m.dc.GetPixel(4, 0), dark);  // the right side owns the top-right corner
  EXPECT_EQ(m.dc.GetPixel(0, 4), dark);  // and the bottom side the bottom-left one
  EXPECT_EQ(m.dc.GetPixel(2, 2), kRasterWhite);
  EXPECT_EQ(m.dc.GetPixel(5, 5), kRasterWhite);
  EXPECT_EQ(m.dc.GetBkColor(), dark);  // FillSolidRect leaves its colour as background
}

TEST(Fills, FrameRectDrawsTheBorderInside) {
  MemoryDC m(8, 6);
  CBrush black(kBlack);
  CRect rect(1, 1, 6, 5);
  m.dc.FrameRect(&rect, &black);
  EXPECT_EQ(Row(m.dc, 0, 0, 8), "........");
  EXPECT_EQ(Row(m.dc, 1, 0, 8), ".#####..");
  EXPECT_EQ(Row(m.dc, 2, 0, 8), ".#...#..");
  EXPECT_EQ(Row(m.dc, 4, 0, 8), ".#####..");
  EXPECT_EQ(Row(m.dc, 5, 0, 8), "........");
}

TEST(Fills, FocusRectanglesCancelOut) {
  MemoryDC m(10, 10), reference(10, 10);
  PaintGradient(m.dc, 10, 10);
  PaintGradient(reference.dc, 10, 10);
  CRect rect(1, 1, 9, 8);
  m.dc.DrawFocusRect(&rect);
  EXPECT_NE(m.dc.GetPixel(1, 1), reference.dc.GetPixel(1, 1));
  EXPECT_EQ(m.dc.GetPixel(2, 1), reference.dc.GetPixel(2, 1));
  m.dc.DrawFocusRect(&rect);
  EXPECT_TRUE(SamePixels(m.dc, reference.dc, 10, 10));
}

TEST(Shapes, EllipseStaysInsideItsRectangle) {
  MemoryDC m(12, 12);
  m.dc.SelectStockObject(BLACK_BRUSH);
  m.dc.Ellipse(0, 0, 10, 10);
  EXPECT_EQ(Row(m.dc, 5, 0, 12), "##########..");
  EXPECT_EQ(m.dc.GetPixel(0, 0), kRasterWhite);
  EXPECT_EQ(m.dc.GetPixel(9, 9), kRasterWhite);
  EXPECT_EQ(m.dc.GetPixel(4, 0), kBlack);
  EXPECT_EQ(m.dc.GetPixel(5, 9), kBlack);
  for (int y = 0; y < 12; ++y) EXPECT_EQ(m.dc.GetPixel(10, y), kRasterWhite);
}

TEST(Shapes, PieTakesTheCounterClockwiseSweep) {
  // From the right (3 o'clock) to the top (12 o'clock): counter-clockwise the top-right quarter, clockwise
  // the other three.
  for (int direction : {AD_COUNTERCLOCKWISE, AD_CLOCKWISE}) {
    MemoryDC m(22, 22);
    m.dc.SelectStockObject(BLACK_BRUSH);
    m.dc.SetArcDirection(direction);
    m.dc.Pie(0, 0, 21, 21, 20, 10, 10, 0);
    const bool ccw = direction == AD_COUNTERCLOCKWISE;
    EXPECT_EQ(m.dc.GetPixel(15, 5), ccw ? kBlack : kRasterWhite) << "direction " << direction;
    EXPECT_EQ(m.dc.GetPixel(15, 15), ccw ? kRasterWhite : kBlack) << "direction " << direction;
    EXPECT_EQ(m.dc.GetPixel(5, 15), ccw ? kRasterWhite : kBlack) << "direction " << direction;
    EXPECT_EQ(m.dc.GetPixel(5, 5), ccw ? kRasterWhite : kBlack) << "direction " << direction;
  }
  // With logical y upwards the same quarter, named in logical points, is the same on the device.
  MemoryDC flipped(22, 22);
  flipped.dc.SelectStockObject(BLACK_BRUSH);
  flipped.dc.SetMapMode(MM_ANISOTROPIC);
  flipped.dc.SetViewportExt(1, -1);
  flipped.dc.SetViewportOrg(0, 21);
  flipped.dc.Pie(0, 21, 21, 0, 20, 11, 10, 21);
  EXPECT_EQ(flipped.dc.GetPixel(15, 16), kBlack) << "logical (15, 5) is the top-right";
  EXPECT_EQ(flipped.dc.GetPixel(5, 5), kRasterWhite);
  EXPECT_EQ(flipped.dc.GetPixel(15, 5), kRasterWhite);

  RecordingDC r;
  r.dc.Arc(0, 0, 21, 21, 20, 10, 10, 0);
  ASSERT_EQ(r.Records().size(), 1u);
  EXPECT_EQ(r.Records()[0].op, "Arc");
  EXPECT_EQ(CPoint(r.Records()[0].points.front()), CPoint(20, 10));
  EXPECT_EQ(CPoint(r.Records()[0].points.back()), CPoint(10, 0));
}

TEST(Shapes, DrawEdgeUsesTheSystemColoursAndAdjusts) {
  MemoryDC m(8, 8);
  CRect rect(0, 0, 8, 8);
  m.dc.DrawEdge(&rect, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  EXPECT_EQ(rect, CRect(2, 2, 6, 6));
  EXPECT_EQ(m.dc.GetPixel(0, 3), GetSysColor(COLOR_3DSHADOW));
  EXPECT_EQ(m.dc.GetPixel(1, 3), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(m.dc.GetPixel(7, 3), GetSysColor(COLOR_3DHILIGHT));
  EXPECT_EQ(m.dc.GetPixel(6, 3), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(m.dc.GetPixel(3, 3), kRasterWhite);
}

TEST(Shapes, FrameControlsDrawFaceEdgesAndGlyphs) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  MemoryDC push(20, 12);
  CRect rect(0, 0, 20, 12);
  ASSERT_TRUE(push.dc.DrawFrameControl(&rect, DFC_BUTTON, DFCS_BUTTONPUSH));
  EXPECT_EQ(push.dc.GetPixel(10, 6), face);
  EXPECT_EQ(push.dc.GetPixel(0, 0), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(push.dc.GetPixel(19, 11), GetSysColor(COLOR_3DDKSHADOW));
  ASSERT_TRUE(push.dc.DrawFrameControl(&rect, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED));
  EXPECT_EQ(push.dc.GetPixel(0, 0), GetSysColor(COLOR_3DSHADOW));

  for (UINT state : {0u, static_cast<UINT>(DFCS_CHECKED)}) {
    MemoryDC check(13, 13);
    CRect box(0, 0, 13, 13);
    ASSERT_TRUE(check.dc.DrawFrameControl(&box, DFC_BUTTON, DFCS_BUTTONCHECK | state));
    int ink = 0;
    for (int y = 2; y < 11; ++y)
      for (int x = 2; x < 11; ++x) ink += check.dc.GetPixel(x, y) == GetSysColor(COLOR_BTNTEXT);
    EXPECT_EQ(ink > 0, state != 0) << "state " << state;
  }
  MemoryDC other(4, 4);
  CRect small(0, 0, 4, 4);
  EXPECT_FALSE(other.dc.DrawFrameControl(&small, DFC_MENU, 0));
}

TEST(Blits, StretchDIBitsReadsBottomUpRows) {
  // 2 x 2 bottom-up: the first row in memory is the bottom one.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = 2;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  const uint32_t bits[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0x000000};  // blue, green / red, black
  MemoryDC m(4, 4);
  ASSERT_EQ(m.dc.StretchDIBits(0, 0, 4, 4, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(m.dc.GetPixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(m.dc.GetPixel(3, 1), kBlack);
  EXPECT_EQ(m.dc.GetPixel(1, 3), RGB(0, 0, 255));
  EXPECT_EQ(m.dc.GetPixel(2, 2), RGB(0, 255, 0));
}

TEST(Clipping, IntersectAndExcludeLimitDrawing) {
  MemoryDC m(10, 10);
  m.dc.IntersectClipRect(2, 2, 8, 8);
  EXPECT_EQ(m.dc.ExcludeClipRect(4, 4, 6, 6), COMPLEXREGION);
  CRect box;
  EXPECT_EQ(m.dc.GetClipBox(&box), COMPLEXREGION);
  EXPECT_EQ(box, CRect(2, 2, 8, 8));
  m.dc.PatBlt(0, 0, 10, 10, BLACKNESS);
  EXPECT_EQ(m.dc.GetPixel(1, 1), CLR_INVALID) << "outside the clip region";
  m.dc.SelectClipRgn(nullptr);
  EXPECT_EQ(Row(m.dc, 1, 0, 10), "..........");
  EXPECT_EQ(Row(m.dc, 3, 0, 10), "..######..");
  EXPECT_EQ(Row(m.dc, 4, 0, 10), "..##..##..");
  EXPECT_EQ(m.dc.GetClipBox(&box), SIMPLEREGION);
  EXPECT_EQ(box, CRect(0, 0, 10, 10));
}

// A solid line cut to one clip rectangle (a band of rows or of columns, as a banded batch draws it) writes
// there exactly the pixels of the whole line: lines of every kind of slope in all four directions, starting
// inside, beside or far beyond the bitmap, entering and leaving the band on either axis or passing it by.
// The whole line is walked pixel by pixel (a raster operation that gives the pen's colour on white).
TEST(Clipping, ASolidLineCutToABandWritesThePixelsOfTheWholeLineThere) {
  const int width = 48, height = 40;
  const RECT bands[] = {{0, 17, width, 18},  {0, 17, width, 23}, {0, 0, width, height}, {0, 31, width, height},
                        {19, 0, 26, height}, {0, 0, 1, height},  {9, 12, 33, 29}};
  const POINT slopes[] = {{1, 0}, {0, 1}, {1, 1}, {3, 1}, {1, 3}, {7, 2}, {2, 7}, {29, 1}, {1, 29}, {13, 12}};
  const POINT starts[] = {{24, 20}, {-9, -14}, {5, 37}, {-5000, 21}, {20, 6000}};
  struct Line {
    POINT from, to;
  };
  std::vector<Line> lines;
  for (const POINT& slope : slopes)
    for (int sx : {1, -1})
      for (int sy : {1, -1})
        for (const POINT& start : starts) {
          // Long enough to cross the bitmap from the far starts, some ending inside it.
          const LONG scale = std::abs(start.x) > 1000 || std::abs(start.y) > 1000 ? 6000 / std::max(slope.x, slope.y) : 20 / std::max(slope.x, slope.y) + 3;
          lines.push_back({start, POINT{start.x + sx * slope.x * scale, start.y + sy * slope.y * scale}});
        }
  lines.push_back({{-9000, -40}, {9000, 100}});
  lines.push_back({{30, -9000}, {16, 9000}});
  CPen pen(PS_SOLID, 1, kBlack);
  int written = 0;
  for (const Line& line : lines) {
    MemoryDC whole(width, height);
    whole.dc.SelectObject(&pen);
    whole.dc.SetROP2(R2_MASKPEN);
    whole.dc.MoveTo(line.from);
    whole.dc.LineTo(line.to);
    for (const RECT& band : bands) {
      MemoryDC cut(width, height);
      cut.dc.SelectObject(&pen);
      cut.dc.IntersectClipRect(&band);
      cut.dc.MoveTo(line.from);
      cut.dc.LineTo(line.to);
      cut.dc.SelectClipRgn(nullptr);
      int wrong = 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const bool inside = x >= band.left && x < band.right && y >= band.top && y < band.bottom;
          const COLORREF expected = inside ? whole.dc.GetPixel(x, y) : kRasterWhite;
          wrong += cut.dc.GetPixel(x, y) != expected;
          written += inside && expected == kBlack;
        }
      EXPECT_EQ(wrong, 0) << "line (" << line.from.x << ", " << line.from.y << ") to (" << line.to.x << ", "
                          << line.to.y << "), band " << band.left << " " << band.top << " " << band.right << " " << band.bottom;
    }
  }
  EXPECT_GT(written, 1000);
}

TEST(Regions, CombineModes) {
  struct Case {
    int mode;
    int complexity;
    bool inA, inBoth, inB;
  };
  const Case cases[] = {
      {RGN_AND, SIMPLEREGION, false, true, false},
      {RGN_OR, COMPLEXREGION, true, true, true},
      {RGN_XOR, COMPLEXREGION, true, false, true},
      {RGN_DIFF, COMPLEXREGION, true, false, false},
  };
  for (const Case& c : cases) {
    CRgn a, b, result;
    a.CreateRectRgn(0, 0, 10, 10);
    b.CreateRectRgn(5, 5, 15, 15);
    result.CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(result.CombineRgn(&a, &b, c.mode), c.complexity) << "mode " << c.mode;
    EXPECT_EQ(!!result.PtInRegion(2, 2), c.inA) << "mode " << c.mode;
    EXPECT_EQ(!!result.PtInRegion(7, 7), c.inBoth) << "mode " << c.mode;
    EXPECT_EQ(!!result.PtInRegion(12, 12), c.inB) << "mode " << c.mode;
    EXPECT_FALSE(result.PtInRegion(10, 2)) << "right edges are outside";
  }
}

TEST(Regions, FillAndFrameFollowTheRegion) {
  CRgn a, b, both;
  a.CreateRectRgn(0, 0, 6, 4);
  b.CreateRectRgn(2, 2, 8, 6);
  both.CreateRectRgn(0, 0, 0, 0);
  both.CombineRgn(&a, &b, RGN_OR);
  CBrush black(kBlack);
  MemoryDC fill(10, 7);
  EXPECT_TRUE(fill.dc.FillRgn(&both, &black));
  EXPECT_EQ(Row(fill.dc, 0, 0, 10), "######....");
  EXPECT_EQ(Row(fill.dc, 3, 0, 10), "########..");
  EXPECT_EQ(Row(fill.dc, 5, 0, 10), "..######..");
  MemoryDC frame(10, 7);
  EXPECT_TRUE(frame.dc.FrameRgn(&both, &black, 1, 1));
  EXPECT_EQ(Row(frame.dc, 0, 0, 10), "######....");
  EXPECT_EQ(Row(frame.dc, 1, 0, 10), "#....#....");
  EXPECT_EQ(Row(frame.dc, 2, 0, 10), "#.....##..");
  EXPECT_EQ(Row(frame.dc, 3, 0, 10), "##.....#..");
  EXPECT_EQ(Row(frame.dc, 5, 0, 10), "..######..");
}

TEST(Regions, PolygonRegionHoldsThePixelsThePolygonFills) {
  // A five-pointed star drawn in one stroke: its centre is inside with WINDING and outside with ALTERNATE.
  const POINT star[5] = {{20, 1}, {32, 38}, {1, 14}, {39, 14}, {8, 38}};
  for (int mode : {ALTERNATE, WINDING}) {
    CRgn region;
    ASSERT_TRUE(region.CreatePolygonRgn(star, 5, mode)) << "mode " << mode;
    CBrush black(kBlack);
    MemoryDC filled(42, 42);
    EXPECT_TRUE(filled.dc.FillRgn(&region, &black));
    MemoryDC drawn(42, 42);
    drawn.dc.SelectStockObject(NULL_PEN);
    drawn.dc.SelectStockObject(BLACK_BRUSH);
    drawn.dc.SetPolyFillMode(mode);
    drawn.dc.Polygon(star, 5);
    for (int y = 0; y < 42; ++y) ASSERT_EQ(Row(filled.dc, y, 0, 42), Row(drawn.dc, y, 0, 42)) << "row " << y;
    EXPECT_EQ(region.PtInRegion(20, 22), mode == WINDING) << "mode " << mode;
    RECT box{};
    EXPECT_EQ(region.GetRgnBox(&box), COMPLEXREGION);
    // The apex at y 1 covers no pixel centre: the pixels start a row lower.
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.top, 2);
    EXPECT_EQ(box.right, 39);
    EXPECT_EQ(box.bottom, 38);
    // Combined with a rectangle and used as a clip region like any other.
    CRgn half, clip;
    half.CreateRectRgn(0, 0, 20, 42);
    clip.CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(clip.CombineRgn(&region, &half, RGN_AND), COMPLEXREGION);
    MemoryDC clipped(42, 42);
    clipped.dc.SelectClipRgn(&clip);
    CRect all(0, 0, 42, 42);
    clipped.dc.FillRect(&all, &black);
    int inside = 0;
    for (int y = 0; y < 42; ++y)
      for (int x = 0; x < 42; ++x) {
        const bool set = clipped.dc.GetPixel(x, y) == kBlack;
        ASSERT_EQ(set, x < 20 && drawn.dc.GetPixel(x, y) == kBlack) << x << "," << y;
        inside += set;
      }
    EXPECT_GT(inside, 100);
  }
  // A square covers what FillRect covers; a rectangle region equals it.
  const POINT square[4] = {{2, 3}, {9, 3}, {9, 8}, {2, 8}};
  CRgn polygon, rect;
  polygon.CreatePolygonRgn(square, 4, ALTERNATE);
  rect.CreateRectRgn(2, 3, 9, 8);
  EXPECT_TRUE(polygon.EqualRgn(&rect));
  // Too few points or an unknown fill mode make no region.
  EXPECT_EQ(CreatePolygonRgn(square, 2, ALTERNATE), nullptr);
  EXPECT_EQ(CreatePolygonRgn(square, 4, 3), nullptr);
  EXPECT_EQ(CreatePolygonRgn(nullptr, 4, WINDING), nullptr);
}

TEST(Dibs, SectionRowsRunBottomUpOrTopDown) {
  for (LONG height : {2, -2}) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 3;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP handle = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(handle, nullptr);
    CBitmap bitmap;
    bitmap.Attach(handle);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&bitmap);
    dc.SetPixel(1, 0, RGB(0x11, 0x22, 0x33));  // top row
    const auto* bytes = static_cast<const uint8_t*>(bits);
    const size_t topRow = height > 0 ? 1 : 0;
    const uint8_t* pixel = bytes + topRow * 12 + 4;
    EXPECT_EQ(pixel[0], 0x33) << "blue first, height " << height;
    EXPECT_EQ(pixel[1], 0x22);
    EXPECT_EQ(pixel[2], 0x11);
    // Writing the memory shows through GetPixel.
    static_cast<uint8_t*>(bits)[(1 - topRow) * 12 + 8 + 2] = 0xFF;
    EXPECT_EQ(dc.GetPixel(2, 1), RGB(0xFF, 0, 0));
  }
}

TEST(Dibs, GetAndSetDIBitsRoundTripBottomUp) {
  CBitmap bitmap;
  bitmap.CreateBitmap(2, 2, 1, 32, nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = 2;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;  // rows of 6 bytes padded to 8
  const uint8_t in[16] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  EXPECT_EQ(SetDIBits(nullptr, bitmap, 0, 2, in, &info, DIB_RGB_COLORS), 2);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  dc.SelectObject(&bitmap);
  EXPECT_EQ(dc.GetPixel(0, 1), RGB(3, 2, 1));  // first buffer row is the bottom one
  EXPECT_EQ(dc.GetPixel(1, 0), RGB(12, 11, 10));
  uint8_t out[16] = {};
  EXPECT_EQ(GetDIBits(nullptr, bitmap, 0, 2, out, &info, DIB_RGB_COLORS), 2);
  EXPECT_EQ(0, memcmp(in, out, 6));
  EXPECT_EQ(0, memcmp(in + 8, out + 8, 6));
}

TEST(Objects, SelectReturnsThePreviousObjectAndStockObjectsSurviveDelete) {
  MemoryDC m(2, 2);
  CPen red(PS_SOLID, 1, RGB(255, 0, 0));
  CPen* old = m.dc.SelectObject(&red);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->m_hObject, GetStockObject(BLACK_PEN));
  EXPECT_EQ(m.dc.SelectObject(old)->m_hObject, red.m_hObject);
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), static_cast<DWORD>(OBJ_PEN));
  HGDIOBJ brush = CreateSolidBrush(RGB(1, 2, 3));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_EQ(GetObjectType(brush), 0u);
  LOGBRUSH lb{};
  EXPECT_EQ(GetObject(GetStockObject(LTGRAY_BRUSH), sizeof(lb), &lb), static_cast<int>(sizeof(lb)));
  EXPECT_EQ(lb.lbColor, RGB(192, 192, 192));
}

}  // namespace

namespace {

// Random walks across a 640 x 360 bitmap in logical units of a mapping that halves x, some jumping far out of
// the bitmap, so that lines cross each other, their bands and the clip's edges. With more points than the
// bitmap's 640 columns, several points fall on each column.
std::vector<std::vector<POINT>> CrossingLines(int lines, int points) {
  std::vector<std::vector<POINT>> out(static_cast<size_t>(lines));
  uint32_t seed = 12345;
  const auto next = [&seed](int range) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
  };
  for (int i = 0; i < lines; ++i) {
    int y = next(360);
    for (int k = 0; k < points; ++k) {
      y += next(41) - 20;
      const bool far = next(97) == 0;
      out[static_cast<size_t>(i)].push_back(POINT{k * 1280 / points, far ? (next(2) ? 20000 : -20000) : y});
    }
  }
  return out;
}

}  // namespace

// A batch of lines is drawn as the same lines one after the other: pixel for pixel on bitmaps (the banded
// path for solid pens with one clip rectangle or none, lines of up to twenty points a column among them, and
// the line-by-line path for a dotted pen or two clip rectangles), call for call on the recording back end.
TEST(Polylines, ABatchDrawsAsTheLinesOneAfterTheOther) {
  const auto sparse = CrossingLines(48, 500);
  // Dense lines: twenty points a column over the first 600 columns, each line around a row of its own, ending
  // on a column of its own whose highest point comes before its last, so that only that earlier visit draws
  // it.
  std::vector<std::vector<POINT>> dense(24);
  for (size_t i = 0; i < dense.size(); ++i) {
    const LONG centre = 20 + 14 * static_cast<LONG>(i);
    for (uint32_t k = 0; k < 12000; ++k)
      dense[i].push_back(POINT{static_cast<LONG>(k / 10), centre + static_cast<LONG>((((k + i) * 2654435761u) >> 27) % 25) - 12});
    for (LONG rise : {0, 1, 4, 2, 3, 4}) dense[i].push_back(POINT{1270, centre + rise});
  }
  CPen red(PS_SOLID, 1, RGB(200, 0, 0)), blue(PS_SOLID, 0, RGB(0, 0, 210)), dotted(PS_DOT, 1, RGB(0, 120, 0));
  struct Case {
    const char* name;
    bool withDotted;
    int clipRects;  // 0: none, 1: one rectangle, 2: two
    bool dense;
  };
  const Case cases[] = {{"solid, unclipped", false, 0, false},    {"solid, one clip rectangle", false, 1, false},
                        {"with a dotted pen", true, 1, false},    {"solid, two clip rectangles", false, 2, false},
                        {"dense, unclipped", false, 0, true},     {"dense, one clip rectangle", false, 1, true}};
  for (const Case& c : cases) {
    const auto& lines = c.dense ? dense : sparse;
    drawtest::LineBatch lineBatch(lines, [&](size_t i) {
      return i % 3 == 0 ? nullptr : i % 3 == 1 ? &red : c.withDotted && i % 6 == 2 ? &dotted : &blue;
    });
    const std::vector<const POINT*>& points = lineBatch.points;
    const std::vector<int>& counts = lineBatch.counts;
    const std::vector<CPen*>& pens = lineBatch.pens;
    const auto prepare = [&c](CDC& dc) {
      dc.SetMapMode(MM_ANISOTROPIC);
      dc.SetWindowExt(1280, 360);
      dc.SetViewportExt(640, 360);
      if (c.clipRects >= 1) dc.IntersectClipRect(15, 30, 1250, 330);
      if (c.clipRects == 2) dc.ExcludeClipRect(0, 100, 1280, 120);
    };
    MemoryDC batch(640, 360), single(640, 360);
    prepare(batch.dc);
    prepare(single.dc);
    EXPECT_TRUE(batch.dc.Polylines(points.data(), counts.data(), pens.data(), static_cast<int>(points.size())));
    for (size_t i = 0; i < points.size(); ++i) {
      CPen* old = pens[i] ? single.dc.SelectObject(pens[i]) : nullptr;
      single.dc.Polyline(points[i], counts[i]);
      if (old) single.dc.SelectObject(old);
    }
    batch.dc.SelectClipRgn(nullptr);
    single.dc.SelectClipRgn(nullptr);
    batch.dc.SetMapMode(MM_TEXT);
    single.dc.SetMapMode(MM_TEXT);
    EXPECT_GT(CountPixels(batch.dc, 640, 360, RGB(200, 0, 0)), 1000) << c.name;
    EXPECT_TRUE(SamePixels(batch.dc, single.dc, 640, 360)) << c.name;

    RecordingDC r;
    r.dc.Polylines(points.data(), counts.data(), pens.data(), static_cast<int>(points.size()));
    ASSERT_EQ(r.Records().size(), lines.size()) << c.name;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(r.Records()[i].op, "Polyline");
      EXPECT_EQ(r.Records()[i].pen.color, pens[i] ? (pens[i] == &red ? RGB(200, 0, 0) : pens[i] == &blue ? RGB(0, 0, 210) : RGB(0, 120, 0)) : kBlack);
      ASSERT_EQ(r.Records()[i].points.size(), lines[i].size());
      EXPECT_EQ(r.Records()[i].points[7].x, lines[i][7].x) << "MM_TEXT on the recorder";
    }
  }
}
