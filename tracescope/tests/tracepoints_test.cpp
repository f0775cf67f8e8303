// The row's trace points in vectors against the value-by-value mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tracescope/traceview/tracepoints.h"

namespace {

TEST(TracePoints, VectorsGiveTheValueByValuePointsForEveryLimitAndCount) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Values on both sides of every limit: the band's edges (centre 100, band 80 .. 120 at scale 1), the
  // +-1e8 clamp, halves that truncate towards zero on either side of the centre, NaNs and infinities.
  const std::vector<float> values = {0.0f,    -0.0f,   0.49f,  0.5f,  -0.5f,  -0.51f,  -1.5f,  19.4f,   19.5f,
                                     -20.0f,  -20.6f,  -19.4f, 20.0f, 1.0e9f, -1.0e9f, 1.0e8f, -1.0e8f, nan,
                                     -nan,    inf,     -inf,   7.25f, -7.75f, 3.0e7f,  1e-30f, 123.0f,  -77.0f};
  struct Case {
    const char* what;
    float baseline, scale;
    int centre, top, bottom;
  };
  const Case cases[] = {
      {"a band around the centre", 0.0f, 1.0f, 100, 80, 120},
      {"a baseline and a negative scale", 2.5f, -3.0f, 100, 80, 120},
      {"a band of one row", 0.0f, 1.0f, 100, 100, 101},
      {"a band whose edges cross (top wins)", 0.0f, 1.0f, 100, 110, 90},
      {"the whole page", -1.0f, 0.125f, 500, 0, 1000},
      {"no scale", 4.0f, 0.0f, 30, 0, 64},
      {"a centre far down", 0.0f, 50.0f, 2000000000, -2000000000, 2100000000},
  };
  for (const Case& c : cases) {
    // Every count up to one past two vectors, and every start, so that the tail and the vectors both meet
    // each value.
    for (size_t start = 0; start < values.size(); ++start) {
      for (int count = 0; count <= 9 && start + static_cast<size_t>(count) <= values.size(); ++count) {
        std::vector<POINT> out(static_cast<size_t>(count) + 1, POINT{-7, -7});
        ValuesToPoints(values.data() + start, count, 40 + static_cast<int>(start), c.baseline, c.scale, c.centre, c.top,
                       c.bottom, out.data());
        for (int k = 0; k < count; ++k) {
          const float v = values[start + static_cast<size_t>(k)];
          EXPECT_EQ(out[static_cast<size_t>(k)].x, 40 + static_cast<int>(start) + k) << c.what;
          EXPECT_EQ(out[static_cast<size_t>(k)].y, ValueToY(v, c.baseline, c.scale, c.centre, c.top, c.bottom))
              << c.what << ", value " << v << ", count " << count;
        }
        // Nothing past the count is written.
        EXPECT_EQ(out[static_cast<size_t>(count)].x, -7) << c.what;
      }
    }
  }
}

}  // namespace
