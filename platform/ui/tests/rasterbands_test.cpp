// The banded drawing of a batch of solid lines where the lines crowd into a few rows, so that the bands,
// which share the lines' work rather than the rows, come out of very different heights (some of a row or
// none): pixel for pixel the same as the lines drawn one after the other.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drawtestutil.h"

namespace rasterbands_test {

bool SameBitmaps(CDC& a, CDC& b, int width, int height) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
  return true;
}

// Lines of `points` points across 1,200 columns: `crowded` of them swinging steeply over rows 40..60 (when
// `far`, now and then to far above and below the bitmap), the others flat on rows of their own further down.
std::vector<std::vector<POINT>> CrowdedLines(int crowded, int flat, int points, bool far) {
  std::vector<std::vector<POINT>> out;
  uint32_t seed = 777;
  const auto next = [&seed](int range) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
  };
  for (int i = 0; i < crowded + flat; ++i) {
    std::vector<POINT> line;
    for (int k = 0; k < points; ++k) {
      const LONG x = k * 1200 / points;
      LONG y = i < crowded ? 40 + next(21) : 120 + 3 * (i - crowded);
      if (far && i < crowded && next(50) == 0) y = next(2) ? 30000 : -30000;
      line.push_back(POINT{x, y});
    }
    out.push_back(std::move(line));
  }
  return out;
}

TEST(BalancedBands, CrowdedLinesDrawAsTheLinesOneAfterTheOther) {
  struct Case {
    int crowded, flat, points;
    bool far, clipped;
  };
  const Case cases[] = {{30, 0, 2400, false, false}, {30, 40, 1200, true, false}, {2, 60, 4000, false, true},
                        {60, 2, 600, false, true},   {60, 2, 600, true, true}};
  CPen red(PS_SOLID, 1, RGB(200, 0, 0)), blue(PS_SOLID, 0, RGB(0, 0, 210));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.crowded << " crowded, " << c.flat << " flat, " << c.points << " points"
                                    << (c.far ? ", far" : "") << (c.clipped ? ", clipped" : ""));
    const auto lines = CrowdedLines(c.crowded, c.flat, c.points, c.far);
    const drawtest::LineBatch lineBatch(lines, [&](size_t i) { return i % 2 ? &red : &blue; });
    const std::vector<const POINT*>& points = lineBatch.points;
    const std::vector<int>& counts = lineBatch.counts;
    const std::vector<CPen*>& pens = lineBatch.pens;
    drawtest::MemoryDC batch(1200, 400), single(1200, 400);
    for (CDC* dc : {&batch.dc, &single.dc})
      if (c.clipped) dc->IntersectClipRect(10, 35, 1190, 380);
    EXPECT_TRUE(batch.dc.Polylines(points.data(), counts.data(), pens.data(), static_cast<int>(points.size())));
    for (size_t i = 0; i < points.size(); ++i) {
      CPen* old = single.dc.SelectObject(pens[i]);
      single.dc.Polyline(points[i], counts[i]);
      single.dc.SelectObject(old);
    }
    batch.dc.SelectClipRgn(nullptr);
    single.dc.SelectClipRgn(nullptr);
    const COLORREF background = single.dc.GetPixel(0, 399);
    int drawn = 0;
    for (int y = 35; y < 66; ++y)
      for (int x = 0; x < 1200; ++x) drawn += batch.dc.GetPixel(x, y) != background;
    EXPECT_GT(drawn, 5000);
    EXPECT_TRUE(SameBitmaps(batch.dc, single.dc, 1200, 400));
  }
}

}  // namespace rasterbands_test
