// Frames come from other processes: reading any bytes with any sequence of fields must neither crash nor read
// past the frame, a failure must say why, and a frame read to its end must be what its fields write again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/base/ipcframe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  // The first four bytes choose up to sixteen fields, two bits each; the rest is the frame.
  uint32_t plan = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                  static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
  const std::string_view frame(reinterpret_cast<const char*>(data + 4), size - 4);
  platform::ipc::FrameParser parser(frame);
  platform::ipc::FrameWriter writer(parser.Type());
  for (int field = 0; field < 16 && parser.Ok(); ++field, plan >>= 2) {
    switch (plan & 3) {
      case 0: writer.U32(parser.U32()); break;
      case 1: writer.U64(parser.U64()); break;
      case 2: writer.Str(parser.Str()); break;
      case 3: writer.U32(parser.Count(3)); break;
    }
  }
  const bool done = parser.Done();
  if (done != parser.Error().empty()) std::abort();
  if (done && writer.Bytes() != frame) std::abort();
  return 0;
}
