// Solid one-pixel lines that the raster back end draws as the runs of their walk, each cut to the clip by
// its ends (lines whose minor axis steps at most once, and lines of long runs): the same pixels as the
// step-by-step walk of Bresenham's line, cut to the same clip, in every direction, with end points inside
// the bitmap, outside it and on the clip's edges.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "drawtestutil.h"

namespace rasterruns_test {

using drawtest::MemoryDC;

const COLORREF kRunsPen = RGB(0, 0, 0);
constexpr int kSize = 48;

// The bitmap's pixels, row after row.
std::vector<uint32_t> Pixels(const CBitmap& bitmap) {
  std::vector<uint32_t> pixels(static_cast<size_t>(kSize) * kSize);
  bitmap.GetBitmapBits(static_cast<DWORD>(pixels.size() * sizeof(uint32_t)), pixels.data());
  return pixels;
}

TEST(RasterRuns, ALineOfRunsCutToAClipWritesThePixelsOfTheWalkedLineThere) {
  // A line of runs: its minor axis steps at most once, or its runs are at least eight pixels long.
  std::vector<POINT> slopes;
  for (int minor = -3; minor <= 3; ++minor)
    for (int major = -34; major <= 34; ++major) {
      if (std::abs(minor) > 1 && 8 * std::abs(minor) > std::abs(major)) continue;
      slopes.push_back(POINT{minor, major});  // steep
      slopes.push_back(POINT{major, minor});  // wide
    }
  const POINT starts[] = {{23, 21}, {-6, 30}, {30, -9}, {52, 50}, {0, 47}};
  // The whole bitmap, bands of rows and of columns, a rectangle inside, one column, one row.
  const RECT clips[] = {{0, 0, kSize, kSize}, {0, 13, kSize, 30}, {11, 0, 29, kSize},
                        {7, 9, 40, 37},       {20, 0, 21, kSize}, {0, 24, kSize, 25}};
  CPen pen(PS_SOLID, 1, kRunsPen);
  int written = 0;
  for (const POINT& start : starts)
    for (const POINT& slope : slopes) {
      const POINT to = {start.x + slope.x, start.y + slope.y};
      // The reference walks pixel by pixel: a raster operation other than copying the pen (black on white
      // gives black either way).
      MemoryDC walked(kSize, kSize);
      walked.dc.SelectObject(&pen);
      walked.dc.SetROP2(R2_MASKPEN);
      walked.dc.MoveTo(start);
      walked.dc.LineTo(to);
      const std::vector<uint32_t> whole = Pixels(walked.bitmap);
      const uint32_t white = Pixels(MemoryDC(kSize, kSize).bitmap)[0];
      for (const RECT& clip : clips) {
        MemoryDC cut(kSize, kSize);
        cut.dc.SelectObject(&pen);
        cut.dc.IntersectClipRect(&clip);
        cut.dc.MoveTo(start);
        cut.dc.LineTo(to);
        const std::vector<uint32_t> drawn = Pixels(cut.bitmap);
        std::string wrong;
        for (int y = 0; y < kSize; ++y)
          for (int x = 0; x < kSize; ++x) {
            const size_t at = static_cast<size_t>(y) * kSize + x;
            const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
            const uint32_t expected = inside ? whole[at] : white;
            written += inside && expected != white;
            if (drawn[at] != expected) wrong += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
          }
        ASSERT_EQ(wrong, "") << "line (" << start.x << ", " << start.y << ") to (" << to.x << ", " << to.y
                             << "), clip " << clip.left << " " << clip.top << " " << clip.right << " " << clip.bottom;
      }
    }
  EXPECT_GT(written, 10000);
}

}  // namespace rasterruns_test
