// The input of a fuzz target read from its start, one byte or little-endian word at a time; past its end
// every byte is 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace testsupport {

class FuzzBytes {
 public:
  FuzzBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  unsigned Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  unsigned Word() { return Byte() | (Byte() << 8); }
  // Whether bytes of the input are left.
  bool Left() const { return m_at < m_size; }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

}  // namespace testsupport
