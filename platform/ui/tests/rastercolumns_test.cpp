// Solid one-pixel lines with several points on one column (a trace showing every sample), which the raster
// back end draws as the column from the lowest to the highest of them: the same pixels as the segments
// walked pixel by pixel, for single lines and for the banded batch, with runs that end the line, points on
// and beyond the clip's edges, points far outside the bitmap, flat and single-point columns.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drawtestutil.h"

namespace rastercolumns_test {

// Lines of `columns` columns from x = x0 on, each column holding 1 .. `most` points, line l's rows drawn
// from l * lane - 8 .. l * lane + size + 8 and now and then far outside the bitmap (beyond the neighbourhood
// it cuts lines to).
std::vector<std::vector<POINT>> ColumnLines(int lines, int columns, int most, int x0, int size, int lane, uint32_t seed) {
  const auto next = [&seed](int range) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
  };
  std::vector<std::vector<POINT>> out;
  for (int l = 0; l < lines; ++l) {
    std::vector<POINT> line;
    for (int c = 0; c < columns; ++c) {
      const int n = 1 + next(most);
      for (int k = 0; k < n; ++k) {
        LONG y = l * lane + next(size + 17) - 8;
        if (next(40) == 0) y = next(2) ? 9000 : -9000;
        line.push_back(POINT{x0 + c, y});
      }
    }
    out.push_back(std::move(line));
  }
  return out;
}

TEST(RasterColumns, APolylineWithRunsOnColumnsSetsThePixelsOfItsSegmentsWalkedOneByOne) {
  constexpr int kSize = 48;
  std::vector<drawtest::LineCase> cases = {
      {"a run then a step", {{10, 5}, {10, 30}, {10, 12}, {11, 20}}},
      {"a run going down only", {{10, 5}, {10, 9}, {10, 30}, {12, 31}}},
      {"a run whose last point is its lowest", {{10, 20}, {10, 40}, {10, 2}, {11, 2}}},
      {"the line's last run, its end point left out", {{5, 5}, {6, 10}, {6, 40}, {6, 2}, {6, 20}}},
      {"the line ends one point after a run", {{5, 5}, {6, 10}, {6, 40}, {6, 2}, {7, 20}}},
      {"two points on one column, nothing after", {{3, 3}, {3, 20}}},
      {"a repeated point", {{8, 8}, {8, 8}, {8, 8}, {9, 8}}},
      {"a flat column then a flat line", {{8, 30}, {8, 30}, {8, 31}, {8, 30}, {40, 30}}},
      {"single-point columns", {{0, 0}, {1, 5}, {2, 3}, {3, 47}, {4, 0}}},
      {"on the clips' edges", {{7, 9}, {7, 36}, {7, 37}, {8, 8}, {39, 9}, {39, 36}, {39, 37}, {40, 9}, {40, 36}, {41, 0}}},
      {"on the bitmap's edges", {{0, -1}, {0, 48}, {0, 0}, {47, 47}, {47, 0}, {47, 48}, {48, 5}, {48, 40}, {49, 1}}},
      {"far outside the bitmap", {{20, -9000}, {20, 9000}, {20, 4}, {21, 4}, {21, -5000}, {21, 30}, {22, 9000}, {22, 10}}},
      {"a column outside the bitmap", {{-3, 2}, {-3, 40}, {-3, 9}, {2, 9}, {60, 3}, {60, 44}, {50, 44}}},
  };
  const std::vector<std::vector<POINT>> random = ColumnLines(120, 7, 6, 14, kSize, 0, 4242);
  for (size_t i = 0; i < random.size(); ++i) cases.push_back({"random columns", random[i]});
  const int written = drawtest::ExpectDrawnAsWalked(cases, drawtest::LineClips(kSize), kSize);
  EXPECT_GT(written, 20000);
}

TEST(RasterColumns, ABandedBatchOfLinesWithManyPointsAColumnSetsThePixelsOfItsSegmentsWalkedOneByOne) {
  // Enough points that the batch is cut to its columns' extremes and drawn in bands on the work pool; each
  // line over rows of its own and a few of its neighbours', so that most of its pixels show.
  constexpr int kWidth = 300, kHeight = 160;
  struct Case {
    const char* what;
    int most;
    bool clipped;
  };
  const Case cases[] = {{"ten points a column", 19, false}, {"ten points a column, clipped", 19, true},
                        {"up to four points a column", 4, false}, {"up to six points a column, clipped", 6, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int count = c.most > 10 ? 12 : 24;
    drawtest::ExpectBatchDrawnAsWalked(ColumnLines(count, kWidth - 10, c.most, -5, kHeight / count, kHeight / count, 99),
                                       kWidth, kHeight, c.clipped);
  }
}

}  // namespace rastercolumns_test
