// Compression into the imploded data format, binary literal mode. Matches are found greedily through hash
// chains over a window twice the dictionary size; the window slides by one dictionary when the look-ahead
// would run off its end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "standins/implode/dclcodes.h"
#include "standins/implode/implode.h"

namespace {

constexpr unsigned int kMaxDictionary = 4096;
constexpr unsigned int kMinMatch = 3;
// The look-ahead Fill keeps up until the input ends: the longest copy, plus enough that the last
// position it covers still has the kMinMatch bytes Hash reads. Small pieces from the reader
// therefore do not shorten matches.
constexpr unsigned int kLookahead = dcl::kMaxCopy + kMinMatch + 1;
constexpr unsigned int kHashSize = 4096;
constexpr unsigned int kChain = 96;  // positions tried per match search: compression against speed
constexpr unsigned int kOutput = 1024;

// History and uncoded bytes share one window, and position + lookahead never exceeds 2 *
// dictionary. Positions thus fit the 16-bit chain entries.
struct ImplodeState {
  DclReader read;
  DclWriter write;
  void* param;
  unsigned int dictionaryBits;
  unsigned int dictionary;  // bytes a copy may reach back; the window holds twice as many

  unsigned char window[2 * kMaxDictionary];
  // Hash chains of window positions; 0 ends a chain (position 0 is never a match, which costs little).
  std::uint16_t head[kHashSize];
  // Indexed by position modulo the dictionary size, so a slot is reused once its position lies a
  // whole dictionary back; LongestMatch stops before that.
  std::uint16_t previous[kMaxDictionary];
  unsigned int position;   // next byte to code
  unsigned int lookahead;  // bytes read and not yet coded, from `position` on
  bool inputDone;

  unsigned char output[kOutput];
  unsigned int outputLength;
  std::uint32_t bitBuffer;
  int bitCount;

  dcl::EncodeTable<dcl::kLengthSymbols> lengths;
  dcl::EncodeTable<dcl::kDistanceSymbols> distances;
};
static_assert(sizeof(ImplodeState) + alignof(ImplodeState) - 1 <= kImplodeWorkSize,
              "the compressor's state, aligned anywhere in the caller's work area, must fit it");

void FlushOutput(ImplodeState& s) {
  // PutBits may just have emptied the buffer; the writer is then not called with zero bytes.
  if (s.outputLength == 0) return;
  unsigned int size = s.outputLength;
  s.write(reinterpret_cast<char*>(s.output), &size, s.param);
  s.outputLength = 0;
}

// At most 7 bits are pending on entry, so up to 25 more fit the 32-bit buffer. `value` must have
// no bits set at or above `count`, or they would corrupt the bits that follow.
void PutBits(ImplodeState& s, unsigned int value, int count) {
  s.bitBuffer |= value << s.bitCount;
  s.bitCount += count;
  while (s.bitCount >= 8) {
    s.output[s.outputLength++] = static_cast<unsigned char>(s.bitBuffer);
    s.bitBuffer >>= 8;
    s.bitCount -= 8;
    if (s.outputLength == kOutput) FlushOutput(s);
  }
}

void PutLength(ImplodeState& s, int length) {
  const int symbol = dcl::LengthSymbol(length);
  PutBits(s, s.lengths.bits[symbol], s.lengths.length[symbol]);
  PutBits(s, static_cast<unsigned int>(length - dcl::kLengthBase[symbol]), dcl::kLengthExtra[symbol]);
}

void PutCopy(ImplodeState& s, int length, unsigned int distance) {
  PutBits(s, 1, 1);
  PutLength(s, length);
  const unsigned int lowBits = length == 2 ? 2 : s.dictionaryBits;
  // Distances are stored less one. With 4 low bits (dictionary 1,024), distance 1000 gives back
  // 999, upper 62 and low bits 7, as 62 * 16 + 7 = 999.
  const unsigned int back = distance - 1;
  const unsigned int upper = back >> lowBits;
  PutBits(s, s.distances.bits[upper], s.distances.length[upper]);
  PutBits(s, back & ((1u << lowBits) - 1), static_cast<int>(lowBits));
}

unsigned int Hash(const unsigned char* p) {
  const std::uint32_t key = p[0] | (p[1] << 8) | (p[2] << 16);
  // The product wraps at 32 bits and its top 12 bits are the index, 0 to 4095, so the 12 must
  // change together with kHashSize.
  return (key * 2654435761u) >> (32 - 12);
}

// Puts `at` at the front of its chain, linking the old head before replacing it. Three bytes must
// be present from `at` on, hence the look-ahead checks in Run.
void Insert(ImplodeState& s, unsigned int at) {
  const unsigned int h = Hash(s.window + at);
  s.previous[at & (s.dictionary - 1)] = s.head[h];
  s.head[h] = static_cast<std::uint16_t>(at);
}

// Moves the upper half of the window down by one dictionary; chain entries that fall out of it end.
void Slide(ImplodeState& s) {
  const unsigned int d = s.dictionary;
  std::memcpy(s.window, s.window + d, d);
  s.position -= d;
  // Subtracting d leaves a position's slot modulo d unchanged, so the links are adjusted in place:
  // with d = 4096, position 4100 becomes 4 and keeps slot 4.
  for (auto& entry : s.head) entry = static_cast<std::uint16_t>(entry >= d ? entry - d : 0);
  for (unsigned int i = 0; i < d; ++i) {
    s.previous[i] = static_cast<std::uint16_t>(s.previous[i] >= d ? s.previous[i] - d : 0);
  }
}

// Reads until the look-ahead is full or the input has ended.
bool Fill(ImplodeState& s) {
  const unsigned int end = 2 * s.dictionary;
  while (!s.inputDone && s.lookahead < kLookahead) {
    if (s.position >= end - kLookahead) Slide(s);
    // Here position is below end - kLookahead and lookahead below kLookahead, so room is never 0
    // and a reader's 0 can only mean the end of the input.
    const unsigned int room = end - (s.position + s.lookahead);
    unsigned int size = room;
    const unsigned int given =
        s.read(reinterpret_cast<char*>(s.window + s.position + s.lookahead), &size, s.param);
    if (given > room) return false;
    if (given == 0) s.inputDone = true;
    s.lookahead += given;
  }
  return true;
}

// The longest earlier match for the bytes at the current position, searched along its hash chain.
unsigned int LongestMatch(const ImplodeState& s, unsigned int candidate, unsigned int& distance) {
  const unsigned int here = s.position;
  // Candidates must lie above this, which keeps distances below the dictionary size and their
  // slots in `previous` not yet reused.
  const unsigned int limit = here > s.dictionary ? here - s.dictionary : 0;
  const unsigned int most = s.lookahead < static_cast<unsigned int>(dcl::kMaxCopy)
                                ? s.lookahead
                                : static_cast<unsigned int>(dcl::kMaxCopy);
  // A result of 2 means nothing was found and `distance` is untouched. With the 3 bytes of
  // look-ahead Run ensures, best stays below most, so the index `best` is within the look-ahead.
  unsigned int best = kMinMatch - 1;
  for (unsigned int tries = kChain; candidate > limit && tries; --tries) {
    const unsigned char* a = s.window + candidate;
    const unsigned char* b = s.window + here;
    if (a[best] == b[best] && a[0] == b[0]) {
      // The match may run on past `here`: in a run of equal bytes, distance 1 serves any length,
      // because the decoder copies byte by byte.
      unsigned int length = 0;
      while (length < most && a[length] == b[length]) ++length;
      // Chains run from newest to oldest, so requiring a longer match keeps the shortest distance
      // among equals.
      if (length > best) {
        best = length;
        distance = here - candidate;
        if (length == most) break;
      }
    }
    const unsigned int next = s.previous[candidate & (s.dictionary - 1)];
    if (next >= candidate) break;
    candidate = next;
  }
  return best;
}

unsigned int Run(ImplodeState& s) {
  PutBits(s, kImplodeBinary, 8);
  PutBits(s, s.dictionaryBits, 8);
  if (!Fill(s)) return kDclAborted;
  while (s.lookahead) {
    unsigned int length = 0;
    unsigned int distance = 0;
    if (s.lookahead >= kMinMatch) {
      // The head is read before Insert, or the position would find itself at distance 0.
      const unsigned int candidate = s.head[Hash(s.window + s.position)];
      length = LongestMatch(s, candidate, distance);
      Insert(s, s.position);
    }
    if (length >= kMinMatch) {
      PutCopy(s, static_cast<int>(length), distance);
      // Covered positions enter the chains too, so later matches can start inside this copy. A
      // length of 5 takes 4 steps here and the fifth below.
      for (unsigned int i = 1; i < length; ++i) {
        ++s.position;
        --s.lookahead;
        if (s.lookahead >= kMinMatch) Insert(s, s.position);
      }
    } else {
      PutBits(s, 0, 1);
      PutBits(s, s.window[s.position], 8);
    }
    ++s.position;
    --s.lookahead;
    if (!Fill(s)) return kDclAborted;
  }
  // The end code is written as a copy's flag and length, with no distance after it.
  PutBits(s, 1, 1);
  PutLength(s, dcl::kEndLength);
  if (s.bitCount) PutBits(s, 0, 8 - s.bitCount);
  FlushOutput(s);
  return kDclOk;
}

}  // namespace

unsigned int implode(DclReader read, DclWriter write, char* workArea, void* param, unsigned int* type,
                     unsigned int* dictionarySize) {
  if (!read || !write || !workArea || !type || !dictionarySize) return kDclAborted;
  if (*type != kImplodeBinary) return kDclBadMode;
  unsigned int bits = 0;
  // The code is the number of low distance bits; the size equals 64 << bits.
  switch (*dictionarySize) {
    case 1024: bits = 4; break;
    case 2048: bits = 5; break;
    case 4096: bits = 6; break;
    default: return kDclBadDictionary;
  }
  void* place = workArea;
  std::size_t room = kImplodeWorkSize;
  // The static_assert on the size means std::align always finds room. The new-expression leaves
  // the fields unset, hence the assignments below.
  auto* s = new (std::align(alignof(ImplodeState), sizeof(ImplodeState), place, room)) ImplodeState;
  s->read = read;
  s->write = write;
  s->param = param;
  s->dictionaryBits = bits;
  s->dictionary = *dictionarySize;
  std::memset(s->head, 0, sizeof s->head);
  std::memset(s->previous, 0, sizeof s->previous);
  s->position = 0;
  s->lookahead = 0;
  s->inputDone = false;
  s->outputLength = 0;
  s->bitBuffer = 0;
  s->bitCount = 0;
  dcl::BuildEncodeTable(dcl::kLengthBits.data(), s->lengths);
  dcl::BuildEncodeTable(dcl::kDistanceBits.data(), s->distances);
  return Run(*s);
}
