// What a GDI handle points at. Internal to platform/ui.
#pragma once

#include <memory>

#include "platform/ui/drawbackend.h"

namespace platform::ui::detail {

struct GdiObjectData {
  DWORD type = 0;  // OBJ_PEN, OBJ_EXTPEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP, OBJ_REGION
  bool stock = false;
  LOGPEN pen{};          // OBJ_PEN and OBJ_EXTPEN (lopnStyle keeps the type, end cap and join bits)
  LOGBRUSH brush{};
  std::shared_ptr<Surface> pattern;  // a pattern brush's copy of its bitmap
  LOGFONT font{};
  std::shared_ptr<Surface> bitmap;
  Region region;
};

// The object behind a live handle, or null for a handle that is null, deleted or never was.
GdiObjectData* Lookup(HGDIOBJ handle);
HGDIOBJ Register(std::unique_ptr<GdiObjectData> data);

}  // namespace platform::ui::detail
