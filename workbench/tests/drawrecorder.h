// A device context that draws nothing and lists what is drawn on it, in device coordinates (the platform's
// recording back end), on a screen of 96 dpi.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/dc.h"
#include "platform/ui/recordingbackend.h"

namespace wbtest {

struct RecordingDC {
  CDC dc;
  std::shared_ptr<platform::ui::RecordingBackend> recorder = std::make_shared<platform::ui::RecordingBackend>();
  RecordingDC() {
    platform::ui::DeviceCaps caps;
    caps.width = 1920;
    caps.height = 1080;
    caps.dpiX = caps.dpiY = 96;
    dc.AttachBackend(recorder, caps);
  }
  const std::vector<platform::ui::DrawRecord>& Records() const { return recorder->Records(); }
  // The records of one kind, in order.
  std::vector<platform::ui::DrawRecord> Of(platform::ui::DrawRecord::Kind kind) const {
    std::vector<platform::ui::DrawRecord> out;
    for (const auto& r : Records()) {
      if (r.kind == kind) out.push_back(r);
    }
    return out;
  }
};

}  // namespace wbtest
