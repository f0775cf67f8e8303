/*
 * Computes a CRC-32 byte by byte from a table built at compile time for the reflected polynomial
 * 0xEDB88320. The result is not inverted at the end, so it can be passed back as previous to
 * continue over the next block.
 */
#include <array>
#include <cstdint>

#include "standins/implode/implode.h"

namespace {

constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

}  // namespace

unsigned int crc32(const char* buffer, unsigned int* size, unsigned int* previous) {
  std::uint32_t crc = previous ? *previous : 0xFFFFFFFFu;
  const unsigned int count = size ? *size : 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer);
  for (unsigned int i = 0; bytes && i < count; ++i) crc = kTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}
