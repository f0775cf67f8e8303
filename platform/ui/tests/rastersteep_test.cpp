// Solid one-pixel lines whose minor axis steps at most once (a trace's segment from one column to the next,
// or a flat one from one row to the next), which the raster back end walks as two runs: the same pixels as
// the step-by-step walk of Bresenham's line in every direction and at every length.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "drawtestutil.h"

namespace {

using drawtest::MemoryDC;

const COLORREF kPenBlack = RGB(0, 0, 0);

TEST(SteepLines, ALineStepping1OnItsMinorAxisDrawsThePixelsOfTheWalkedLine) {
  const int size = 64;
  const POINT from = {31, 30};
  CPen pen(PS_SOLID, 1, kPenBlack);
  int drawn = 0;
  for (int dx = -7; dx <= 7; ++dx)
    for (int dy = -25; dy <= 25; ++dy) {
      if (std::abs(dx) > 1 && std::abs(dy) > 1) continue;  // the minor axis steps more than once
      const POINT to = {from.x + dx, from.y + dy};
      // The reference walks pixel by pixel: a raster operation other than copying the pen (black on white
      // gives black either way).
      MemoryDC walked(size, size);
      walked.dc.SelectObject(&pen);
      walked.dc.SetROP2(R2_MASKPEN);
      walked.dc.MoveTo(from);
      walked.dc.LineTo(to);
      MemoryDC fast(size, size);
      fast.dc.SelectObject(&pen);
      fast.dc.MoveTo(from);
      fast.dc.LineTo(to);
      std::string wrong;
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
          const COLORREF expected = walked.dc.GetPixel(x, y);
          drawn += expected == kPenBlack;
          if (fast.dc.GetPixel(x, y) != expected) wrong += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
      EXPECT_EQ(wrong, "") << "line by " << dx << ", " << dy;
    }
  // Every line but the one of no length writes its pixels (the end point is left out).
  EXPECT_GT(drawn, 0);
}

}  // namespace
