// Solid one-pixel lines of a few points a column, each point one column right of the one before or on the
// same column (a trace of each column's lowest and highest value), which the raster back end draws as one
// span of pixels a column: the same pixels as the segments walked pixel by pixel, for single lines and for
// the banded batch, with jumps of every height between columns, last columns of one to three points, points
// on and beyond the clip's and the bitmap's edges, and lines that leave the pattern (drawn segment by
// segment).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drawtestutil.h"

namespace rastersweep_test {

// Lines of `columns` columns from x = x0 on, 1 .. `wide` columns apart, each of 1 .. `most` points, line l's rows drawn from
// l * lane - 8 .. l * lane + size + 8 and now and then up to 300 rows above or below the bitmap (inside the
// neighbourhood lines are cut to), so that the jumps between columns take every height.
std::vector<std::vector<POINT>> SweptLines(int lines, int columns, int most, int wide, int x0, int size, int lane, uint32_t seed) {
  const auto next = [&seed](int range) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
  };
  std::vector<std::vector<POINT>> out;
  for (int l = 0; l < lines; ++l) {
    std::vector<POINT> line;
    for (int c = 0, x = x0; c < columns; ++c, x += 1 + next(wide)) {
      const int n = 1 + next(most);
      for (int k = 0; k < n; ++k) {
        LONG y = l * lane + next(size + 17) - 8;
        if (next(30) == 0) y = next(2) ? size + 300 : -300;
        line.push_back(POINT{x, y});
      }
    }
    out.push_back(std::move(line));
  }
  return out;
}

TEST(RasterSweep, ALineOfAFewPointsAColumnSetsThePixelsOfItsSegmentsWalkedOneByOne) {
  constexpr int kSize = 48;
  std::vector<drawtest::LineCase> cases = {
      {"jumps of 0 to 5 rows between single points", {{4, 20}, {5, 20}, {6, 21}, {7, 23}, {8, 26}, {9, 30}, {10, 35}, {11, 30}}},
      {"jumps of 0 to 5 rows between pairs", {{4, 20}, {4, 22}, {5, 22}, {5, 18}, {6, 21}, {6, 25}, {7, 28}, {7, 20}, {8, 24}, {8, 30}, {9, 35}, {9, 36}}},
      {"a long jump up and down", {{10, 40}, {10, 38}, {11, 2}, {11, 5}, {12, 45}, {12, 44}, {13, 44}}},
      {"the last column of one point", {{3, 3}, {3, 9}, {4, 30}}},
      {"the last column of two points", {{3, 3}, {3, 9}, {4, 30}, {4, 12}}},
      {"the last column of three points", {{3, 3}, {3, 9}, {4, 30}, {4, 12}, {4, 44}}},
      {"two points on one column only", {{6, 4}, {6, 40}}},
      {"two points on two columns", {{6, 4}, {7, 40}}},
      {"on the clips' edges", {{7, 9}, {7, 36}, {8, 37}, {8, 8}, {9, 9}, {9, 36}, {10, 37}, {10, 9}, {11, 36}}},
      {"on the bitmap's edges", {{-1, 0}, {-1, 47}, {0, -1}, {0, 48}, {1, 0}, {1, 47}, {46, 47}}},
      {"columns left and right of the bitmap", {{-3, 2}, {-3, 40}, {-2, 9}, {-1, 30}, {0, 9}, {1, 3}, {1, 44}}},
      {"columns past the right edge", {{45, 2}, {45, 40}, {46, 9}, {47, 30}, {48, 9}, {49, 3}, {50, 44}}},
      {"far above and below the bitmap", {{20, -300}, {20, 330}, {21, 4}, {22, -300}, {23, 330}, {23, 329}, {24, 10}}},
      {"steps of two and more columns", {{5, 5}, {5, 30}, {7, 10}, {7, 40}, {8, 2}, {11, 2}, {14, 40}, {15, 41}, {30, 20}}},
      // Lines that leave the pattern somewhere: a step back, a point beyond the neighbourhood.
      {"a step back", {{5, 5}, {6, 30}, {5, 10}, {6, 40}, {7, 2}}},
      {"a point beyond the neighbourhood", {{5, 5}, {5, 30}, {6, -9000}, {7, 10}, {7, 40}, {8, 2}}},
  };
  const std::vector<std::vector<POINT>> random = SweptLines(160, 9, 3, 1, 12, kSize, 0, 777);
  for (size_t i = 0; i < random.size(); ++i) cases.push_back({"random columns", random[i]});
  const std::vector<std::vector<POINT>> apart = SweptLines(160, 9, 2, 3, 8, kSize, 0, 778);
  for (size_t i = 0; i < apart.size(); ++i) cases.push_back({"random columns 1 to 3 apart", apart[i]});
  const int written = drawtest::ExpectDrawnAsWalked(cases, drawtest::LineClips(kSize), kSize);
  EXPECT_GT(written, 20000);
}

TEST(RasterSweep, ABandedBatchOfLinesOfTwoPointsAColumnSetsThePixelsOfItsSegmentsWalkedOneByOne) {
  // Enough points that the batch is drawn in bands of rows on the work pool, so that lines cross the bands'
  // edges; each line over rows of its own and a few of its neighbours'.
  constexpr int kWidth = 500, kHeight = 160, kLines = 24;
  for (const bool clipped : {false, true}) {
    SCOPED_TRACE(clipped ? "clipped" : "whole bitmap");
    drawtest::ExpectBatchDrawnAsWalked(SweptLines(kLines, kWidth - 10, 2, 1, -5, kHeight / kLines, kHeight / kLines, 31),
                                       kWidth, kHeight, clipped);
  }
}

}  // namespace rastersweep_test
