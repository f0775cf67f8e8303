#include "platform/base/geometry.h"

#include <gtest/gtest.h>

namespace {

TEST(Geometry, PointFromMessageParameterIsSigned) {
  // A mouse message left of and above a window carries negative 16-bit coordinates.
  CPoint p(static_cast<LPARAM>(MAKELPARAM(-5, -300)));
  EXPECT_EQ(p.x, -5);
  EXPECT_EQ(p.y, -300);
}

TEST(Geometry, PtInRectExcludesRightAndBottomEdges) {
  const CRect r(10, 20, 30, 40);
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {{10, 20, true}, {29, 39, true}, {30, 20, false}, {10, 40, false}, {9, 25, false}};
  for (const Case& c : cases) EXPECT_EQ(!!r.PtInRect(CPoint(c.x, c.y)), c.inside) << c.x << "," << c.y;
}

TEST(Geometry, IntersectAndUnionAsTheSystemComputesThem) {
  struct Case {
    CRect a, b, intersection, unionRect;
    bool intersects;
  } cases[] = {
      {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, {0, 0, 20, 20}, true},
      // Touching edges do not intersect; the empty result is all zeros.
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, {0, 0, 20, 10}, false},
      // An empty rectangle does not widen a union.
      {{0, 0, 10, 10}, {50, 50, 50, 60}, {0, 0, 0, 0}, {0, 0, 10, 10}, false},
  };
  for (const Case& c : cases) {
    CRect i, u;
    EXPECT_EQ(!!i.IntersectRect(&c.a, &c.b), c.intersects);
    EXPECT_EQ(i, c.intersection);
    u.UnionRect(&c.a, &c.b);
    EXPECT_EQ(u, c.unionRect);
  }
}

TEST(Geometry, TopLeftAndBottomRightAreViewsIntoTheRectangle) {
  CRect r(1, 2, 3, 4);
  r.BottomRight() = CPoint(7, 8);
  r.TopLeft().Offset(1, 1);
  EXPECT_EQ(r, CRect(2, 3, 7, 8));
  EXPECT_EQ(r.Size(), CSize(5, 5));
  r.NormalizeRect();
  CRect flipped(7, 8, 2, 3);
  flipped.NormalizeRect();
  EXPECT_EQ(flipped, r);
  EXPECT_EQ(CPoint(5, 5) - CPoint(2, 1), CSize(3, 4));
}

}  // namespace
