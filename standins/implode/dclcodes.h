// The fixed prefix codes of the imploded data format, shared by the compressor and the decompressor.
//
// Each code is given by the bit lengths of its symbols; codes are canonical (shorter codes first, symbols of
// one length in order) and travel with every bit inverted, the code's first bit first.
#pragma once

#include <array>
#include <cstdint>

namespace dcl {

constexpr int kMaxCodeBits = 13;
constexpr int kLengthSymbols = 16;
constexpr int kDistanceSymbols = 64;
constexpr int kLiteralSymbols = 256;

constexpr int kMinCopy = 2;
constexpr int kMaxCopy = 518;
constexpr int kEndLength = 519;  // the length that ends a stream

// Copy lengths: symbol -> smallest length and number of extra bits after the code.
extern const std::uint16_t kLengthBase[kLengthSymbols];
extern const std::uint8_t kLengthExtra[kLengthSymbols];

// Bit lengths of the three codes.
extern const std::array<std::uint8_t, kLengthSymbols> kLengthBits;
extern const std::array<std::uint8_t, kDistanceSymbols> kDistanceBits;
extern const std::array<std::uint8_t, kLiteralSymbols> kLiteralBits;

// Decoding form of a code: how many codes each length has, and the symbols in canonical order.
template <int Symbols>
struct DecodeTable {
  std::int16_t count[kMaxCodeBits + 1];
  std::int16_t symbol[Symbols];
};

// Encoding form: per symbol the bits to put into the stream (already inverted and in stream order, lowest
// bit first) and their number.
template <int Symbols>
struct EncodeTable {
  std::uint16_t bits[Symbols];
  std::uint8_t length[Symbols];
};

template <int Symbols>
void BuildDecodeTable(const std::uint8_t* lengths, DecodeTable<Symbols>& table);
template <int Symbols>
void BuildEncodeTable(const std::uint8_t* lengths, EncodeTable<Symbols>& table);

// The length symbol of a copy length from kMinCopy to kEndLength.
int LengthSymbol(int length);

}  // namespace dcl
