#include "standins/implode/dclcodes.h"

#include <array>
#include <cstddef>

namespace dcl {
namespace {

// The code lengths are written run-length coded, as the format's description gives them: each byte holds
// a bit length in its low four bits and, in its high four bits, how many further symbols share it.
template <std::size_t Symbols, std::size_t Runs>
constexpr std::array<std::uint8_t, Symbols> Expand(const std::uint8_t (&runs)[Runs]) {
  std::array<std::uint8_t, Symbols> lengths{};
  std::size_t n = 0;
  for (std::uint8_t run : runs) {
    for (int repeat = (run >> 4) + 1; repeat > 0; --repeat) lengths[n++] = run & 15;
  }
  return n == Symbols ? lengths : throw "run-length table does not cover every symbol";
}

constexpr std::uint8_t kLengthRuns[] = {2, 35, 36, 53, 38, 23};
constexpr std::uint8_t kDistanceRuns[] = {2, 20, 53, 230, 247, 151, 248};
constexpr std::uint8_t kLiteralRuns[] = {
    11,  124, 8,   7,   28,  7,   188, 13,  76,  4,  10, 8,  12, 10, 12, 10, 8,  23, 8,  9,
    7,   6,   7,   8,   7,   6,   55,  8,   23,  24, 12, 11, 7,  9,  11, 12, 6,  7,  22, 5,
    7,   24,  6,   11,  9,   6,   7,   22,  7,   11, 38, 7,  9,  8,  25, 11, 8,  11, 9,  12,
    8,   12,  5,   38,  5,   38,  5,   11,  7,   5,  6,  21, 6,  10, 53, 8,  7,  24, 10, 27,
    44,  253, 253, 253, 252, 252, 252, 13,  12,  45, 12, 45, 12, 61, 12, 45, 44, 173};


// A prefix code must fill its code space exactly: neither a bit pattern without a symbol nor two symbols
// for one pattern.
template <std::size_t Symbols>
constexpr bool Complete(const std::array<std::uint8_t, Symbols>& lengths) {
  std::uint64_t space = 0;
  for (std::uint8_t length : lengths) {
    if (length == 0 || length > kMaxCodeBits) return false;
    space += std::uint64_t{1} << (kMaxCodeBits - length);
  }
  return space == (std::uint64_t{1} << kMaxCodeBits);
}
static_assert(Complete(Expand<kLengthSymbols>(kLengthRuns)));
static_assert(Complete(Expand<kDistanceSymbols>(kDistanceRuns)));
static_assert(Complete(Expand<kLiteralSymbols>(kLiteralRuns)));

}  // namespace

const std::uint16_t kLengthBase[kLengthSymbols] = {3,  2,  4,  5,  6,  7,   8,   9,
                                                   10, 12, 16, 24, 40, 72, 136, 264};
const std::uint8_t kLengthExtra[kLengthSymbols] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

const std::array<std::uint8_t, kLengthSymbols> kLengthBits = Expand<kLengthSymbols>(kLengthRuns);
const std::array<std::uint8_t, kDistanceSymbols> kDistanceBits = Expand<kDistanceSymbols>(kDistanceRuns);
const std::array<std::uint8_t, kLiteralSymbols> kLiteralBits = Expand<kLiteralSymbols>(kLiteralRuns);

template <int Symbols>
void BuildDecodeTable(const std::uint8_t* lengths, DecodeTable<Symbols>& table) {
  for (auto& count : table.count) count = 0;
  for (int s = 0; s < Symbols; ++s) ++table.count[lengths[s]];
  std::int16_t offset[kMaxCodeBits + 2];
  offset[1] = 0;
  for (int length = 1; length <= kMaxCodeBits; ++length) {
    offset[length + 1] = static_cast<std::int16_t>(offset[length] + table.count[length]);
  }
  for (int s = 0; s < Symbols; ++s) table.symbol[offset[lengths[s]]++] = static_cast<std::int16_t>(s);
}

template <int Symbols>
void BuildEncodeTable(const std::uint8_t* lengths, EncodeTable<Symbols>& table) {
  int count[kMaxCodeBits + 1] = {};
  for (int s = 0; s < Symbols; ++s) ++count[lengths[s]];
  int next[kMaxCodeBits + 1] = {};
  int code = 0;
  for (int length = 1; length <= kMaxCodeBits; ++length) {
    code = (code + count[length - 1]) << 1;
    next[length] = code;
  }
  for (int s = 0; s < Symbols; ++s) {
    const int length = lengths[s];
    const int value = next[length]++;
    // The stream carries the code's first (highest) bit first, inverted; the bit writer takes the lowest
    // bit first, so the code is reversed here once.
    std::uint16_t bits = 0;
    for (int i = 0; i < length; ++i) {
      const int bit = ((value >> (length - 1 - i)) & 1) ^ 1;
      bits = static_cast<std::uint16_t>(bits | (bit << i));
    }
    table.bits[s] = bits;
    table.length[s] = static_cast<std::uint8_t>(length);
  }
}

template void BuildDecodeTable<kLengthSymbols>(const std::uint8_t*, DecodeTable<kLengthSymbols>&);
template void BuildDecodeTable<kDistanceSymbols>(const std::uint8_t*, DecodeTable<kDistanceSymbols>&);
template void BuildDecodeTable<kLiteralSymbols>(const std::uint8_t*, DecodeTable<kLiteralSymbols>&);
template void BuildEncodeTable<kLengthSymbols>(const std::uint8_t*, EncodeTable<kLengthSymbols>&);
template void BuildEncodeTable<kDistanceSymbols>(const std::uint8_t*, EncodeTable<kDistanceSymbols>&);

int LengthSymbol(int length) {
  if (length == 2) return 1;
  if (length == 3) return 0;
  if (length < 10) return length - 2;
  int symbol = 8;
  while (symbol + 1 < kLengthSymbols && kLengthBase[symbol + 1] <= length) ++symbol;
  return symbol;
}

}  // namespace dcl
