// Frames of the note channel as the note program takes them: any bytes must be refused or read whole,
// never read past their end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/internal/noteframe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::ui::note::Command command;
  std::string error;
  platform::ui::note::ReadFrame(std::string_view(reinterpret_cast<const char*>(data), size), &command, &error);
  return 0;
}
