// A device context that draws nothing and lists what is drawn on it (platform/ui/recordingbackend.h), for
// the tests of Workbench's drawing code.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/dc.h"
#include "platform/ui/recordingbackend.h"

namespace wbtest {

struct RecordingDC {
  CDC dc;
  std::shared_ptr<platform::ui::RecordingBackend> recorder = std::make_shared<platform::ui::RecordingBackend>();
  RecordingDC(int width, int height) {
    platform::ui::DeviceCaps caps;
    caps.width = width;
    caps.height = height;
    dc.AttachBackend(recorder, caps);
  }
  const std::vector<platform::ui::DrawRecord>& Records() const { return recorder->Records(); }
};

}  // namespace wbtest
