/*
 * Builds and reads typed frames of little-endian integers and length-prefixed strings. The writer
 * appends fields to one string through chained calls; the parser walks a position through the
 * caller's bytes, starting after the type byte. Reads of fixed fields and strings pass through one
 * bounds check, and the first failure is kept and makes later reads return zero or empty, so a
 * caller can read a whole message and ask Done() once at the end.
 */
#include "platform/base/ipcframe.h"

namespace platform {
namespace ipc {

void FrameWriter::Put(uint64_t v, int bytes) {
  // Low byte first, whatever the host's order: 0x0102 in four bytes becomes 02 01 00 00.
  for (int i = 0; i < bytes; ++i) m_bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
}

FrameWriter& FrameWriter::U32(uint32_t v) {
  Put(v, 4);
  return *this;
}

FrameWriter& FrameWriter::U64(uint64_t v) {
  Put(v, 8);
  return *this;
}

FrameWriter& FrameWriter::Str(std::string_view s) {
  // A string beyond the frame limit is written with a length that says so; SendFrame then refuses the frame.
  U32(s.size() > kMaxFrameSize ? UINT32_MAX : static_cast<uint32_t>(s.size()));
  m_bytes.append(s);
  return *this;
}

FrameParser::FrameParser(std::string_view frame) : m_frame(frame) {
  if (frame.empty()) Fail("the frame is empty");
  if (frame.size() > kMaxFrameSize) Fail("the frame is larger than " + std::to_string(kMaxFrameSize) + " bytes");
}

void FrameParser::Fail(const std::string& what) {
  if (m_error.empty()) m_error = what;
}

bool FrameParser::Take(size_t n, const char* what) {
  if (!Ok()) return false;
  // Comparing with the remainder avoids the wrap that m_pos + n could give. The subtraction itself
  // holds because an empty frame, where m_pos is already 1, has failed in the constructor.
  if (m_frame.size() - m_pos < n) {
    Fail(std::string(what) + " of " + std::to_string(n) + " bytes at offset " + std::to_string(m_pos) +
         " runs past the end of the frame (" + std::to_string(m_frame.size()) + " bytes)");
    return false;
  }
  return true;
}

uint64_t FrameParser::Fixed(int bytes, const char* what) {
  if (!Take(static_cast<size_t>(bytes), what)) return 0;
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(m_frame[m_pos + i])) << (8 * i);
  m_pos += static_cast<size_t>(bytes);
  return v;
}

uint32_t FrameParser::U32() { return static_cast<uint32_t>(Fixed(4, "a 32-bit field")); }

uint64_t FrameParser::U64() { return Fixed(8, "a 64-bit field"); }

std::string FrameParser::Str() {
  const uint32_t n = U32();
  if (!Take(n, "a string")) return std::string();
  std::string s(m_frame.substr(m_pos, n));
  m_pos += n;
  return s;
}

uint32_t FrameParser::Count(size_t itemBytes) {
  const uint32_t n = U32();
  if (!Ok()) return 0;
  // Dividing avoids an overflow of n * itemBytes. With 10 bytes left and 4 per item, a count of 2
  // passes and 3 fails; itemBytes 0 skips the test.
  if (itemBytes > 0 && n > (m_frame.size() - m_pos) / itemBytes) {
    Fail("a count of " + std::to_string(n) + " items at offset " + std::to_string(m_pos - 4) +
         " is more than the rest of the frame holds");
    return 0;
  }
  return n;
}

bool FrameParser::Done() {
  if (Ok() && m_pos != m_frame.size())
    Fail(std::to_string(m_frame.size() - m_pos) + " bytes are left over after the last field");
  return Ok();
}

}  // namespace ipc
}  // namespace platform
