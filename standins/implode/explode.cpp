// Decompression of imploded data. Nothing of the input is trusted: every bit is read through one reader
// that fails at the end of the input, every copy is checked against what has been decoded, and output leaves
// only through the caller's writer, in whole pieces of the window.
#include <cstddef>
#include <memory>
#include <new>

#include "standins/implode/dclcodes.h"
#include "standins/implode/implode.h"

namespace {

constexpr unsigned int kWindow = 4096;  // the largest dictionary; copies reach back at most this far
constexpr unsigned int kInput = 2048;

struct ExplodeState {
  DclReader read;
  DclWriter write;
  void* param;

  unsigned char input[kInput];
  unsigned int inputNext;
  unsigned int inputEnd;
  bool inputDone;

  unsigned int bitBuffer;
  int bitCount;

  // Output is decoded into the window and handed to the writer each time the window is full; copies take
  // their bytes from the window, wrapping round, so the last kWindow bytes are always at hand.
  unsigned char window[kWindow];
  unsigned int next;
  bool wrapped;  // false while the window holds everything decoded so far (then copies must stay inside)

  dcl::DecodeTable<dcl::kLengthSymbols> lengths;
  dcl::DecodeTable<dcl::kDistanceSymbols> distances;
  dcl::DecodeTable<dcl::kLiteralSymbols> literals;
};
static_assert(sizeof(ExplodeState) + alignof(ExplodeState) - 1 <= kExplodeWorkSize,
              "the decoder's state, aligned anywhere in the caller's work area, must fit it");

// Next input byte, or -1 at the end of the input.
int NextByte(ExplodeState& s) {
  if (s.inputNext == s.inputEnd) {
    if (s.inputDone) return -1;
    unsigned int size = kInput;
    const unsigned int given = s.read(reinterpret_cast<char*>(s.input), &size, s.param);
    if (given == 0 || given > kInput) {
      // A reader claiming more than it was asked for is treated as the end: its bytes cannot be trusted.
      s.inputDone = true;
      return -1;
    }
    s.inputNext = 0;
    s.inputEnd = given;
  }
  return s.input[s.inputNext++];
}

// The next `count` bits (0 to 16), lowest first, or -1 when the input ends first.
int Bits(ExplodeState& s, int count) {
  while (s.bitCount < count) {
    const int byte = NextByte(s);
    if (byte < 0) return -1;
    s.bitBuffer |= static_cast<unsigned int>(byte) << s.bitCount;
    s.bitCount += 8;
  }
  const int value = static_cast<int>(s.bitBuffer & ((1u << count) - 1));
  s.bitBuffer >>= count;
  s.bitCount -= count;
  return value;
}

// One symbol of a prefix code, or -1 when the input ends inside it.
template <int Symbols>
int Decode(ExplodeState& s, const dcl::DecodeTable<Symbols>& table) {
  int code = 0;
  int first = 0;
  int index = 0;
  for (int length = 1; length <= dcl::kMaxCodeBits; ++length) {
    const int bit = Bits(s, 1);
    if (bit < 0) return -1;
    code |= bit ^ 1;
    const int count = table.count[length];
    if (code - first < count) return table.symbol[index + (code - first)];
    index += count;
    first = (first + count) << 1;
    code <<= 1;
  }
  return -1;  // cannot happen with complete codes
}

void Put(ExplodeState& s, unsigned char byte) {
  s.window[s.next++] = byte;
  if (s.next == kWindow) {
    unsigned int size = kWindow;
    s.write(reinterpret_cast<char*>(s.window), &size, s.param);
    s.next = 0;
    s.wrapped = true;
  }
}

unsigned int Run(ExplodeState& s) {
  const int mode = Bits(s, 8);
  const int dictionary = Bits(s, 8);
  if (mode < 0 || dictionary < 0) return kDclBadData;
  if (mode > 1) return kDclBadMode;
  if (dictionary < 4 || dictionary > 6) return kDclBadDictionary;

  for (;;) {
    const int kind = Bits(s, 1);
    if (kind < 0) return kDclBadData;  // the stream ended without its end code
    if (kind == 0) {
      const int literal = mode ? Decode(s, s.literals) : Bits(s, 8);
      if (literal < 0) return kDclBadData;
      Put(s, static_cast<unsigned char>(literal));
      continue;
    }
    const int symbol = Decode(s, s.lengths);
    if (symbol < 0) return kDclBadData;
    const int extra = Bits(s, dcl::kLengthExtra[symbol]);
    if (extra < 0) return kDclBadData;
    const int length = dcl::kLengthBase[symbol] + extra;
    if (length == dcl::kEndLength) break;

    const int lowBits = length == 2 ? 2 : dictionary;
    const int upper = Decode(s, s.distances);
    const int lower = Bits(s, lowBits);
    if (upper < 0 || lower < 0) return kDclBadData;
    const unsigned int distance = (static_cast<unsigned int>(upper) << lowBits) + lower + 1;
    if (!s.wrapped && distance > s.next) return kDclBadData;  // reaches before the start of the data
    for (int i = 0; i < length; ++i) Put(s, s.window[(s.next - distance) & (kWindow - 1)]);
  }
  if (s.next) {
    unsigned int size = s.next;
    s.write(reinterpret_cast<char*>(s.window), &size, s.param);
  }
  return kDclOk;
}

}  // namespace

unsigned int explode(DclReader read, DclWriter write, char* workArea, void* param) {
  if (!read || !write || !workArea) return kDclAborted;
  void* place = workArea;
  std::size_t room = kExplodeWorkSize;
  auto* s = new (std::align(alignof(ExplodeState), sizeof(ExplodeState), place, room)) ExplodeState;
  s->read = read;
  s->write = write;
  s->param = param;
  s->inputNext = s->inputEnd = 0;
  s->inputDone = false;
  s->bitBuffer = 0;
  s->bitCount = 0;
  s->next = 0;
  s->wrapped = false;
  dcl::BuildDecodeTable(dcl::kLengthBits.data(), s->lengths);
  dcl::BuildDecodeTable(dcl::kDistanceBits.data(), s->distances);
  dcl::BuildDecodeTable(dcl::kLiteralBits.data(), s->literals);
  return Run(*s);
}
