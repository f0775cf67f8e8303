// Contexts for the drawing tests: a memory bitmap to read pixels from, a recording context.
#pragma once

#include <memory>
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

}  // namespace drawtest
