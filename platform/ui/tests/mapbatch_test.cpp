// Points mapped to the device in a batch (two at a time in vectors) against the same points mapped one by
// one: the same device points under scaling mappings, for values that round at halves and below zero, and
// for values mapped outside the range of a LONG.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "drawtestutil.h"

namespace mapbatch_test {

using drawtest::MemoryDC;

TEST(MapBatch, PointsMappedTogetherAreThoseMappedOneByOne) {
  struct Mapping {
    SIZE window, viewport;
    POINT windowOrg, viewportOrg;
  };
  const Mapping mappings[] = {
      {{1, 1}, {1, 1}, {0, 0}, {0, 0}},                // one to one
      {{1920, 1000}, {1844, 1000}, {0, 0}, {12, -3}},  // a page narrower than its points
      {{2, 2}, {1, 1}, {-7, 5}, {0, 0}},               // halves, which round up
      {{7, -3}, {3, 11}, {100, -40}, {-5, 9}},         // uneven factors, a flipped axis
      {{1, 1}, {60000, 60000}, {0, 0}, {0, 0}},        // points far outside a LONG's range
  };
  std::mt19937 random(5);
  std::uniform_int_distribution<int> near(-300, 300), far(-200000, 200000);
  for (const Mapping& m : mappings) {
    MemoryDC target(8, 8);
    target.dc.SetMapMode(MM_ANISOTROPIC);
    target.dc.SetWindowExt(m.window);
    target.dc.SetViewportExt(m.viewport);
    target.dc.SetWindowOrg(m.windowOrg);
    target.dc.SetViewportOrg(m.viewportOrg);
    for (int count : {1, 2, 7, 64, 301}) {
      std::vector<POINT> points(static_cast<size_t>(count));
      for (size_t i = 0; i < points.size(); ++i) {
        const bool wide = i % 5 == 4;  // now and then a point mapped outside the range
        points[i] = POINT{wide ? far(random) : near(random), wide ? far(random) : near(random)};
      }
      std::vector<POINT> batch = points;
      target.dc.LPtoDP(batch.data(), count);
      for (size_t i = 0; i < points.size(); ++i) {
        POINT single = points[i];
        target.dc.LPtoDP(&single, 1);
        ASSERT_EQ(batch[i].x, single.x) << "point " << i << " of " << count << ", logical " << points[i].x;
        ASSERT_EQ(batch[i].y, single.y) << "point " << i << " of " << count << ", logical " << points[i].y;
      }
    }
  }
  // The one-to-one mapping leaves points as they are, and halves round up.
  MemoryDC plain(8, 8);
  POINT same[2] = {{3, -4}, {-5, 6}};
  plain.dc.LPtoDP(same, 2);
  EXPECT_EQ(same[0].x, 3);
  EXPECT_EQ(same[1].y, 6);
  plain.dc.SetMapMode(MM_ANISOTROPIC);
  plain.dc.SetWindowExt(2, 2);
  plain.dc.SetViewportExt(1, 1);
  POINT halves[2] = {{-3, 3}, {5, -5}};
  plain.dc.LPtoDP(halves, 2);
  EXPECT_EQ(halves[0].x, -1);  // -1.5 up to -1
  EXPECT_EQ(halves[0].y, 2);   // 1.5 up to 2
  EXPECT_EQ(halves[1].x, 3);
  EXPECT_EQ(halves[1].y, -2);
}

}  // namespace mapbatch_test
