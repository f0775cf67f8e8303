// Contexts for the drawing tests: a memory bitmap to read pixels from, a recording context.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dc.h"
#include "platform/ui/recordingbackend.h"

namespace drawtest {

// A memory context with a width x height 32-bit bitmap selected, filled white.
struct MemoryDC {
  CDC dc;
  CBitmap bitmap;
  MemoryDC(int width, int height) {
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateBitmap(width, height, 1, 32, nullptr);
    dc.SelectObject(&bitmap);
    dc.PatBlt(0, 0, width, height, WHITENESS);
  }
};

inline platform::ui::DeviceCaps ScreenLikeCaps() {
  platform::ui::DeviceCaps caps;
  caps.width = 1920;
  caps.height = 1080;
  caps.dpiX = caps.dpiY = 96;
  return caps;
}

struct RecordingDC {
  CDC dc;
  std::shared_ptr<platform::ui::RecordingBackend> recorder = std::make_shared<platform::ui::RecordingBackend>();
  explicit RecordingDC(const platform::ui::DeviceCaps& caps = ScreenLikeCaps()) { dc.AttachBackend(recorder, caps); }
  const std::vector<platform::ui::DrawRecord>& Records() const { return recorder->Records(); }
};

// A batch of lines as CDC::Polylines takes it, line i drawn with pen(i) (null: the selected pen).
struct LineBatch {
  template <class Pen>
  LineBatch(const std::vector<std::vector<POINT>>& lines, Pen&& pen) {
    for (size_t i = 0; i < lines.size(); ++i) {
      points.push_back(lines[i].data());
      counts.push_back(static_cast<int>(lines[i].size()));
      pens.push_back(pen(i));
    }
  }
  std::vector<const POINT*> points;
  std::vector<int> counts;
  std::vector<CPen*> pens;
};

// The bitmap's pixels, row after row.
inline std::vector<uint32_t> Pixels(const CBitmap& bitmap, int width, int height) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  bitmap.GetBitmapBits(static_cast<DWORD>(pixels.size() * sizeof(uint32_t)), pixels.data());
  return pixels;
}

// The pixels that differ, as " (x, y)" each (the first few).
inline std::string Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width) {
  std::string wrong;
  for (size_t i = 0; i < a.size() && wrong.size() < 200; ++i)
    if (a[i] != b[i])
      wrong += " (" + std::to_string(i % static_cast<size_t>(width)) + ", " + std::to_string(i / static_cast<size_t>(width)) + ")";
  return wrong;
}

// A polyline of a table of cases, and what it shows.
struct LineCase {
  const char* what;
  std::vector<POINT> points;
};

// Clips of a size x size bitmap (size at least 41) that lines are cut to in the raster tests: the whole
// bitmap, bands of rows and of columns, a rectangle inside, one column, one row.
inline std::vector<RECT> LineClips(int size) {
  return {{0, 0, size, size}, {0, 13, size, 30}, {11, 0, 29, size}, {7, 9, 40, 37}, {20, 0, 21, size}, {0, 24, size, 25}};
}

// Draws each case with a solid one-pixel black pen on a white size x size bitmap under each of the clips
// and fails the test where a picture differs from the same polyline walked pixel by pixel (a raster
// operation other than copying the pen, which black on white gives the same pixels). Returns how many
// pixels the walks set in all, so that a test can require its cases to show.
inline int ExpectDrawnAsWalked(const std::vector<LineCase>& cases, const std::vector<RECT>& clips, int size) {
  CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
  const std::vector<uint32_t> white = Pixels(MemoryDC(size, size).bitmap, size, size);
  int written = 0;
  for (const LineCase& c : cases)
    for (const RECT& clip : clips) {
      MemoryDC walked(size, size), drawn(size, size);
      for (MemoryDC* m : {&walked, &drawn}) {
        m->dc.SelectObject(&pen);
        m->dc.IntersectClipRect(&clip);
      }
      walked.dc.SetROP2(R2_MASKPEN);
      walked.dc.Polyline(c.points.data(), static_cast<int>(c.points.size()));
      drawn.dc.Polyline(c.points.data(), static_cast<int>(c.points.size()));
      const std::vector<uint32_t> expected = Pixels(walked.bitmap, size, size);
      for (size_t k = 0; k < expected.size(); ++k) written += expected[k] != white[k];
      const std::string wrong = Differences(Pixels(drawn.bitmap, size, size), expected, size);
      if (!wrong.empty()) {
        ADD_FAILURE() << c.what << ", clip " << clip.left << " " << clip.top << " " << clip.right << " " << clip.bottom
                      << ": pixels differ at" << wrong;
        return written;
      }
    }
  return written;
}

// Draws the lines as one batch (CDC::Polylines, drawn in bands on the work pool once it holds at least
// 16,384 points) with a solid black pen on a white width x height bitmap, clipped to 3, 40 .. width - 9,
// height - 7 when `clipped`, and fails the test where the picture differs from the lines walked pixel by
// pixel one after the other, or where the walks set less than a quarter of the bitmap (lines that barely
// show test little).
inline void ExpectBatchDrawnAsWalked(const std::vector<std::vector<POINT>>& lines, int width, int height, bool clipped) {
  CPen pen(PS_SOLID, 0, RGB(0, 0, 0));
  const LineBatch batch(lines, [&](size_t) { return &pen; });
  int points = 0;
  for (int n : batch.counts) points += n;
  ASSERT_GE(points, 16384);
  MemoryDC walked(width, height), drawn(width, height);
  for (MemoryDC* m : {&walked, &drawn}) {
    m->dc.SelectObject(&pen);
    if (clipped) m->dc.IntersectClipRect(3, 40, width - 9, height - 7);
  }
  walked.dc.SetROP2(R2_MASKPEN);
  for (size_t i = 0; i < lines.size(); ++i) walked.dc.Polyline(batch.points[i], batch.counts[i]);
  EXPECT_TRUE(drawn.dc.Polylines(batch.points.data(), batch.counts.data(), batch.pens.data(),
                                 static_cast<int>(batch.points.size())));
  const std::vector<uint32_t> expected = Pixels(walked.bitmap, width, height);
  const std::vector<uint32_t> white = Pixels(MemoryDC(width, height).bitmap, width, height);
  int written = 0;
  for (size_t k = 0; k < expected.size(); ++k) written += expected[k] != white[k];
  EXPECT_GT(written, width * height / 4);
  EXPECT_EQ(Differences(Pixels(drawn.bitmap, width, height), expected, width), "");
}

}  // namespace drawtest
