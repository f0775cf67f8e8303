// Fuzz target of the blocks that callers hand the printer and folder functions: a printer's settings
// (DEVMODE with its private option texts) and a folder's item list. The input is copied to a buffer of its
// exact length, so that a read past its end shows up under the address sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/ui/commdlg.h"
#include "platform/ui/printdlg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<BYTE> bytes(data, data + size);

  platform::ui::PrinterSettings settings;
  if (platform::ui::ReadDevMode(bytes.data(), bytes.size(), &settings)) {
    // What was read writes back as a block that reads the same.
    const std::vector<BYTE> written = platform::ui::WriteDevMode("fuzz", settings);
    platform::ui::PrinterSettings again;
    if (!platform::ui::ReadDevMode(written.data(), written.size(), &again) || again.options != settings.options) {
      __builtin_trap();
    }
  }

  // An item list: its first item's count word, then its bytes; the text must end inside the item.
  if (size >= 2) {
    USHORT cb = 0;
    std::memcpy(&cb, bytes.data(), 2);
    if (cb <= size) {
      const std::vector<BYTE> item(bytes.begin(), bytes.begin() + cb);
      std::vector<BYTE> list(item);
      list.resize(std::max<size_t>(cb, 2));
      char path[MAX_PATH];
      if (SHGetPathFromIDList(reinterpret_cast<LPCITEMIDLIST>(list.data()), path) && std::strlen(path) >= MAX_PATH) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
