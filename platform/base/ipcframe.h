// The contents of the frames that the platform's local endpoints carry (ipcsocket.h): a type byte, then
// fields of fixed size (32 or 64 bits, little-endian) and texts or byte strings (a 32-bit length, then the
// bytes). DDE conversations and the windows of other processes speak through it.
//
// A frame comes from another process and is read as outside data: every length and count is checked
// against what the frame still holds, and a reader that has taken its fields asks Done(), which holds only
// when nothing failed and nothing is left over. After the first failure every field reads as 0 or empty
// and Error() tells what was wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
namespace ipc {

// The largest frame an endpoint sends or takes (also the limit of SendFrame).
inline constexpr size_t kMaxFrameSize = 16u << 20;

class FrameWriter {
 public:
  explicit FrameWriter(uint8_t type) { m_bytes.push_back(static_cast<char>(type)); }
  FrameWriter& U32(uint32_t v);
  FrameWriter& U64(uint64_t v);
  // A byte string of at most kMaxFrameSize bytes; a longer one makes the whole frame too large to send.
  FrameWriter& Str(std::string_view s);
  const std::string& Bytes() const { return m_bytes; }

 private:
  void Put(uint64_t v, int bytes);

  std::string m_bytes;
};

class FrameParser {
 public:
  // The frame stays the caller's and must outlive the parser.
  explicit FrameParser(std::string_view frame);
  // The type byte; 0 for an empty frame.
  uint8_t Type() const { return m_frame.empty() ? 0 : static_cast<uint8_t>(m_frame[0]); }
  uint32_t U32();
  uint64_t U64();
  std::string Str();
  // A count (32 bits) of items that take at least `itemBytes` each: one that the rest of the frame cannot
  // hold fails, so a caller may reserve for it.
  uint32_t Count(size_t itemBytes);
  // Nothing failed so far.
  bool Ok() const { return m_error.empty(); }
  // Nothing failed and the frame was read to its end.
  bool Done();
  // What failed first ("" when nothing did).
  const std::string& Error() const { return m_error; }

 private:
  bool Take(size_t n, const char* what);
  uint64_t Fixed(int bytes, const char* what);
  void Fail(const std::string& what);

  std::string_view m_frame;
  size_t m_pos = 1;
  std::string m_error;
};

}  // namespace ipc
}  // namespace platform
