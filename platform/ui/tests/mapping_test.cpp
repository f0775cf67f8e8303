// Mapping modes, origins and extents against GDI's arithmetic.
#include <gtest/gtest.h>

#include "drawtestutil.h"

using drawtest::RecordingDC;

namespace {

// One row of the mapping table. Per axis the device value is (logical - windowOrg) * viewportExt /
// windowExt + viewportOrg, with the scaled part rounded to nearest. In "anisotropic origins", x is
// (6 - 5) * 20 / 10 + 100 = 102.
struct MapCase {
  const char* name;
  int mode;
  SIZE windowExt;    // applied in the scalable modes only
  SIZE viewportExt;
  POINT windowOrg;
  POINT viewportOrg;
  POINT logical;
  POINT device;
};

// Screen of 1920 x 1080 at 96 DPI: HORZSIZE 508 mm, VERTSIZE 286 mm.
const MapCase kCases[] = {
    {"text identity", MM_TEXT, {1, 1}, {1, 1}, {0, 0}, {0, 0}, {17, -4}, {17, -4}},
    {"text origins", MM_TEXT, {1, 1}, {1, 1}, {10, 20}, {5, 7}, {10, 20}, {5, 7}},
    {"anisotropic x=1 rounds up", MM_ANISOTROPIC, {1000, 480}, {640, 480}, {0, 0}, {0, 0}, {1, 1}, {1, 1}},
    {"anisotropic x=999 rounds down", MM_ANISOTROPIC, {1000, 480}, {640, 480}, {0, 0}, {0, 0}, {999, 0}, {639, 0}},
    {"anisotropic half rounds up", MM_ANISOTROPIC, {1000, 480}, {640, 480}, {0, 0}, {0, 0}, {25, 0}, {16, 0}},
    {"anisotropic negative", MM_ANISOTROPIC, {1000, 480}, {640, 480}, {0, 0}, {0, 0}, {-1, 0}, {-1, 0}},
    {"anisotropic flipped y", MM_ANISOTROPIC, {100, 100}, {200, -50}, {0, 0}, {0, 100}, {10, 10}, {20, 95}},
    {"anisotropic origins", MM_ANISOTROPIC, {10, 10}, {20, 20}, {5, 5}, {100, 100}, {6, 7}, {102, 104}},
    {"lometric 1 cm", MM_LOMETRIC, {}, {}, {0, 0}, {0, 0}, {100, -100}, {38, 38}},
    {"himetric 1 cm", MM_HIMETRIC, {}, {}, {0, 0}, {0, 0}, {1000, -1000}, {38, 38}},
    {"loenglish 1 inch", MM_LOENGLISH, {}, {}, {0, 0}, {0, 0}, {100, -100}, {96, 96}},
    {"hienglish 1 inch", MM_HIENGLISH, {}, {}, {0, 0}, {0, 0}, {1000, 0}, {96, 0}},
    {"twips 1 inch", MM_TWIPS, {}, {}, {0, 0}, {0, 0}, {1440, -1440}, {96, 96}},
};

class MappingTest : public ::testing::TestWithParam<MapCase> {};

// Traced for x = 999: 999 * 640 / 1000 = 639.36, which gives 639. For x = -1 the result is -0.64,
// which gives -1.
TEST_P(MappingTest, LogicalToDeviceRoundsToNearest) {
  const MapCase& c = GetParam();
  RecordingDC r;
  r.dc.SetMapMode(c.mode);
  // The mode must be set first, since extents are ignored outside the scalable modes. The metric
  // and English rows leave theirs empty because those modes bring their own.
  if (c.mode == MM_ANISOTROPIC) {
    r.dc.SetWindowExt(c.windowExt);
    r.dc.SetViewportExt(c.viewportExt);
  }
  // Origins apply in MM_TEXT too: "text origins" maps x = 10 to 10 - 10 + 5 = 5.
  r.dc.SetWindowOrg(c.windowOrg);
  r.dc.SetViewportOrg(c.viewportOrg);
  POINT p = c.logical;
  r.dc.LPtoDP(&p);
  EXPECT_EQ(p.x, c.device.x);
  EXPECT_EQ(p.y, c.device.y);
}

INSTANTIATE_TEST_SUITE_P(Modes, MappingTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           // Test names may not hold spaces or "=", so "anisotropic x=1 rounds up"
                           // becomes "anisotropic_x_1_rounds_up". Row names must stay distinct
                           // after this replacement.
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(Mapping, DeviceToLogicalInvertsWithTheSameRounding) {
  RecordingDC r;
  r.dc.SetMapMode(MM_ANISOTROPIC);
  r.dc.SetWindowExt(1000, 480);
  r.dc.SetViewportExt(640, 480);
  // 1 * 1000 / 640 = 1.5625 -> 2; 639 -> 998.4 -> 998; 320 -> 500 exactly.
  POINT points[3] = {{1, 0}, {639, 0}, {320, 0}};
  // The way back multiplies by window over viewport extent. Rounding makes a round trip inexact:
  // logical 999 maps to device 639, which comes back as 998.
  r.dc.DPtoLP(points, 3);
  EXPECT_EQ(points[0].x, 2);
  EXPECT_EQ(points[1].x, 998);
  EXPECT_EQ(points[2].x, 500);
}

TEST(Mapping, MulDivRoundsHalvesAwayFromZero) {
  struct Case {
    int number, numerator, denominator, result;
  };
  // 5 * 2 / 4 = 2.5 gives 3, and -2.5 gives -3. A zero denominator or a result too large for an
  // int gives -1, which is also a valid quotient, as the second case shows. In the last case the
  // product exceeds 32 bits but the quotient fits, so the product needs a wider type.
  const Case cases[] = {{1, 1, 2, 1},   {-1, 1, 2, -1},  {5, 2, 4, 3},  {-5, 2, 4, -3}, {7, 1, -2, -4},
                        {1, 1, 3, 0},   {2, 1, 3, 1},    {3, 4, 0, -1}, {0x40000000, 8, 2, -1},
                        {2000000000, 3, 3, 2000000000}};
  for (const Case& c : cases)
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result)
        << c.number << " * " << c.numerator << " / " << c.denominator;
}

TEST(Mapping, ExtentsOnlyChangeInScalableModes) {
  RecordingDC r;
  r.dc.SetViewportExt(5, 5);
  EXPECT_EQ(r.dc.GetViewportExt(), CSize(1, 1));
  r.dc.SetMapMode(MM_LOMETRIC);
  // The window extent is the screen size in tenths of a millimetre, 508 mm giving 5080. The
  // viewport extent is its size in pixels, with y negative because logical y points up.
  EXPECT_EQ(r.dc.GetWindowExt(), CSize(5080, 2860));
  EXPECT_EQ(r.dc.GetViewportExt(), CSize(1920, -1080));
  // Anisotropic keeps the extents of the mode before it.
  r.dc.SetMapMode(MM_ANISOTROPIC);
  EXPECT_EQ(r.dc.GetWindowExt(), CSize(5080, 2860));
  r.dc.SetWindowExt(0, 10);  // zero extents are refused
  // One zero is enough to refuse the pair: the 10 is not taken either.
  EXPECT_EQ(r.dc.GetWindowExt(), CSize(5080, 2860));
}

TEST(Mapping, IsotropicShrinksTheLongerViewportAxis) {
  RecordingDC r;
  r.dc.SetMapMode(MM_ISOTROPIC);
  r.dc.SetWindowExt(100, 100);
  r.dc.SetViewportExt(400, -200);
  // A square window needs equal scales on both axes, so the shorter side, 200, sets the size and
  // 400 shrinks to it. The sign of y is kept.
  EXPECT_EQ(r.dc.GetViewportExt(), CSize(200, -200));
  r.dc.SetViewportExt(100, 300);
  EXPECT_EQ(r.dc.GetViewportExt(), CSize(100, 100));
  POINT p{50, 50};
  r.dc.LPtoDP(&p);
  EXPECT_EQ(p.x, 50);
  EXPECT_EQ(p.y, 50);
}

TEST(Mapping, SaveAndRestoreBringBackModeOriginAndColours) {
  RecordingDC r;
  const int level = r.dc.SaveDC();
  r.dc.SetMapMode(MM_LOMETRIC);
  r.dc.SetViewportOrg(10, 10);
  r.dc.SetTextColor(RGB(1, 2, 3));
  // A second, nested level, so that the restore below has to undo the changes made after both
  // saves.
  r.dc.SaveDC();
  r.dc.SetBkMode(TRANSPARENT);
  // Restoring the outer level also discards the one saved after it.
  EXPECT_TRUE(r.dc.RestoreDC(level));
  EXPECT_EQ(r.dc.GetMapMode(), MM_TEXT);
  EXPECT_EQ(r.dc.GetViewportOrg(), CPoint(0, 0));
  EXPECT_EQ(r.dc.GetTextColor(), RGB(0, 0, 0));
  EXPECT_EQ(r.dc.GetBkMode(), OPAQUE);
  EXPECT_FALSE(r.dc.RestoreDC(-1));  // both levels are gone
}

}  // namespace
