// Imploded streams checked against two independent decoders of the format, round trips through readers and
// writers that work in small pieces, damaged streams, and the library's crc32.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "oracles.h"
#include "standins/implode/dclcodes.h"
#include "standins/implode/implode.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The caller's side of the callbacks: input given in pieces of at most `piece` bytes (0: whatever the
// library asks for), output collected.
struct Pipe {
  const Bytes* in = nullptr;
  std::size_t at = 0;
  unsigned int piece = 0;
  Bytes out;
  unsigned int reads = 0;
};

unsigned int Read(char* buffer, unsigned int* size, void* param) {
  auto* p = static_cast<Pipe*>(param);
  std::size_t n = std::min<std::size_t>(*size, p->in->size() - p->at);
  if (p->piece) n = std::min<std::size_t>(n, p->piece);
  if (n) std::memcpy(buffer, p->in->data() + p->at, n);  // an empty input has no data pointer
  p->at += n;
  ++p->reads;
  return static_cast<unsigned int>(n);
}

void Write(char* buffer, unsigned int* size, void* param) {
  auto* p = static_cast<Pipe*>(param);
  p->out.insert(p->out.end(), buffer, buffer + *size);
}

unsigned int Implode(const Bytes& data, unsigned int dictionary, Bytes& stream, unsigned int piece = 0) {
  // An odd offset into the work area: the library must not rely on the caller's alignment.
  std::vector<char> work(kImplodeWorkSize + 1);
  Pipe p{&data, 0, piece, {}, 0};
  unsigned int type = kImplodeBinary;
  const unsigned int result = implode(Read, Write, work.data() + 1, &p, &type, &dictionary);
  EXPECT_EQ(p.at, data.size()) << "implode must consume all of its input";
  stream = std::move(p.out);
  return result;
}

unsigned int Explode(const Bytes& stream, Bytes& data, unsigned int piece = 0) {
  std::vector<char> work(kExplodeWorkSize + 3);
  Pipe p{&stream, 0, piece, {}, 0};
  const unsigned int result = explode(Read, Write, work.data() + 3, &p);
  data = std::move(p.out);
  return result;
}

Bytes Text(std::size_t size) {
  static const std::string words =
      "Befund: Im Wach-EEG ein gut ausgepr\xE4gter Alpha-Grundrhythmus von 9/s okzipital, seitengleich, "
      "gut blockierbar. Unter Hyperventilation keine Herdbefunde, keine epilepsietypischen Potentiale. ";
  Bytes text(size);
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<unsigned char>(words[i % words.size()]);
  // Vary the repetition so that matches of every length and distance occur.
  std::mt19937 rng(7);
  for (std::size_t i = 0; i + 40 < size; i += 97) text[i + rng() % 40] = static_cast<unsigned char>('a' + rng() % 26);
  return text;
}

Bytes Random(std::size_t size, unsigned int seed) {
  std::mt19937 rng(seed);
  Bytes data(size);
  for (auto& b : data) b = static_cast<unsigned char>(rng());
  return data;
}

// Runs of zeros, text, noise and short repeats, in blocks of varying size.
Bytes Mixed(std::size_t size) {
  std::mt19937 rng(11);
  Bytes data;
  data.reserve(size);
  const Bytes text = Text(5000);
  while (data.size() < size) {
    const std::size_t block = std::min<std::size_t>(size - data.size(), 1 + rng() % 9000);
    switch (rng() % 4) {
      case 0: data.insert(data.end(), block, 0); break;
      case 1: for (std::size_t i = 0; i < block; ++i) data.push_back(text[i % text.size()]); break;
      case 2: for (std::size_t i = 0; i < block; ++i) data.push_back(static_cast<unsigned char>(rng())); break;
      default: for (std::size_t i = 0; i < block; ++i) data.push_back(static_cast<unsigned char>("ab\r\n"[i % 4]));
    }
  }
  return data;
}

struct RoundTripCase {
  const char* name;
  Bytes data;
};

std::vector<RoundTripCase> RoundTripCases() {
  std::vector<RoundTripCase> cases = {{"empty", {}}, {"one byte", {0x5A}}};
  for (std::size_t size : {2047u, 2048u, 4095u, 4096u}) {
    cases.push_back({"text", Text(size)});
    cases.push_back({"random", Random(size, static_cast<unsigned int>(size))});
  }
  cases.push_back({"mixed 4 MiB", Mixed(4u << 20)});
  return cases;
}

TEST(Implode, RoundTripsAndDecodesWithBothOtherDecodersAtEveryDictionarySize) {
  for (const RoundTripCase& c : RoundTripCases()) {
    for (unsigned int dictionary : {1024u, 2048u, 4096u}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.data.size()) + " bytes, dictionary " +
                   std::to_string(dictionary));
      Bytes stream;
      ASSERT_EQ(Implode(c.data, dictionary, stream), kDclOk);
      ASSERT_GE(stream.size(), 2u);
      EXPECT_EQ(stream[0], 0) << "binary literal mode";
      EXPECT_EQ(stream[1], dictionary == 1024 ? 4 : dictionary == 2048 ? 5 : 6);

      Bytes back;
      ASSERT_EQ(Explode(stream, back), kDclOk);
      EXPECT_TRUE(back == c.data);
      Bytes other;
      ASSERT_TRUE(oracle::DynamiteExplode(stream, other));
      EXPECT_TRUE(other == c.data);
      // The other implementation's decoder refuses a stream holding nothing but its end code; the
      // catalogue never stores one (empty contents have no stream).
      if (c.data.empty()) continue;
      ASSERT_TRUE(oracle::StormExplode(stream, other));
      EXPECT_TRUE(other == c.data);
    }
  }
}

TEST(Implode, ReaderAndWriterInSmallPiecesGiveTheSameStream) {
  const Bytes data = Mixed(300000);
  Bytes whole, pieces;
  ASSERT_EQ(Implode(data, 4096, whole), kDclOk);
  ASSERT_EQ(Implode(data, 4096, pieces, 7), kDclOk);
  EXPECT_TRUE(whole == pieces);
  Bytes back;
  ASSERT_EQ(Explode(whole, back, 3), kDclOk);
  EXPECT_TRUE(back == data);
}

TEST(Implode, TextCompressesBelowItsSize) {
  const Bytes text = Text(100000);
  Bytes stream;
  ASSERT_EQ(Implode(text, 4096, stream), kDclOk);
  EXPECT_LT(stream.size(), text.size() / 3);
  // Noise cannot be compressed; a literal costs 9 bits.
  const Bytes noise = Random(100000, 3);
  ASSERT_EQ(Implode(noise, 4096, stream), kDclOk);
  EXPECT_LE(stream.size(), noise.size() * 9 / 8 + 8);
}

TEST(Explode, DecodesTheOtherImplementationsStreamsOfBothLiteralModes) {
  // The other compressor picks no dictionary itself: ask for each, in binary and in coded literal mode
  // (the coded mode exercises the fixed literal code).
  const Bytes data = Mixed(200000);
  for (bool coded : {false, true}) {
    for (unsigned int dictionary : {1024u, 2048u, 4096u}) {
      SCOPED_TRACE(std::string(coded ? "coded" : "binary") + ", dictionary " + std::to_string(dictionary));
      Bytes stream;
      ASSERT_TRUE(oracle::StormImplode(data, dictionary, coded, stream));
      ASSERT_GE(stream.size(), 2u);
      EXPECT_EQ(stream[0], coded ? 1 : 0);
      Bytes back;
      ASSERT_EQ(Explode(stream, back), kDclOk);
      EXPECT_TRUE(back == data);
    }
  }
}

// Writes bits as the format takes them, lowest first, for hand-made streams.
struct BitWriter {
  Bytes bytes;
  unsigned int buffer = 0;
  int count = 0;
  void Put(unsigned int value, int bits) {
    buffer |= value << count;
    count += bits;
    while (count >= 8) {
      bytes.push_back(static_cast<unsigned char>(buffer));
      buffer >>= 8;
      count -= 8;
    }
  }
  Bytes Done() {
    if (count) Put(0, 8 - count);
    return bytes;
  }
};

TEST(Explode, RefusesDamagedStreams) {
  dcl::EncodeTable<dcl::kLengthSymbols> lengths;
  dcl::EncodeTable<dcl::kDistanceSymbols> distances;
  dcl::BuildEncodeTable(dcl::kLengthBits.data(), lengths);
  dcl::BuildEncodeTable(dcl::kDistanceBits.data(), distances);

  Bytes valid;
  Bytes text = Text(1500);
  const Bytes noise = Random(1500, 9);
  text.insert(text.end(), noise.begin(), noise.end());
  ASSERT_EQ(Implode(text, 2048, valid), kDclOk);

  // A copy of 3 bytes from 5 bytes back, after only 2 literals.
  BitWriter early;
  early.Put(0, 8);
  early.Put(4, 8);
  early.Put(0, 1);
  early.Put('A', 8);
  early.Put(0, 1);
  early.Put('B', 8);
  early.Put(1, 1);
  early.Put(lengths.bits[0], lengths.length[0]);  // length 3
  early.Put(distances.bits[0], distances.length[0]);
  early.Put(4, 4);  // distance 4 + 1
  early.Put(1, 1);
  early.Put(lengths.bits[15], lengths.length[15]);
  early.Put(255, 8);

  // Two literals and no end code: the padding reads as the start of another literal.
  BitWriter endless;
  endless.Put(0, 8);
  endless.Put(6, 8);
  endless.Put(0, 1);
  endless.Put('A', 8);
  endless.Put(0, 1);
  endless.Put('B', 8);

  struct Case {
    const char* name;
    Bytes stream;
    unsigned int result;
  };
  std::vector<Case> cases = {
      {"empty", {}, kDclBadData},
      {"header cut", {0x00}, kDclBadData},
      {"mode 2", {0x02, 0x04, 0xFF}, kDclBadMode},
      {"dictionary code 3", {0x00, 0x03, 0xFF}, kDclBadDictionary},
      {"dictionary code 7", {0x00, 0x07, 0xFF}, kDclBadDictionary},
      {"copy before the start", early.Done(), kDclBadData},
      {"no end code", endless.Done(), kDclBadData},
  };
  for (std::size_t cut : {3u, 100u, 1000u}) {
    ASSERT_LT(cut, valid.size());
    cases.push_back({"truncated", Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(cut)),
                     kDclBadData});
  }
  cases.push_back({"last byte missing", Bytes(valid.begin(), valid.end() - 1), kDclBadData});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    EXPECT_EQ(Explode(c.stream, out), c.result);
    // What was decoded before the damage is a prefix of the truth, never more.
    if (std::string(c.name) == "truncated") {
      ASSERT_LE(out.size(), text.size());
      EXPECT_TRUE(std::equal(out.begin(), out.end(), text.begin()));
    }
  }
}

TEST(Implode, RefusesModesAndDictionariesItDoesNotWrite) {
  std::vector<char> work(kImplodeWorkSize);
  const Bytes data = Text(10);
  Pipe p{&data, 0, 0, {}, 0};
  unsigned int type = kImplodeCoded;
  unsigned int dictionary = 4096;
  EXPECT_EQ(implode(Read, Write, work.data(), &p, &type, &dictionary), kDclBadMode);
  type = kImplodeBinary;
  for (unsigned int bad : {0u, 512u, 3000u, 8192u}) {
    dictionary = bad;
    EXPECT_EQ(implode(Read, Write, work.data(), &p, &type, &dictionary), kDclBadDictionary) << bad;
  }
  EXPECT_EQ(implode(nullptr, Write, work.data(), &p, &type, &dictionary), kDclAborted);
  EXPECT_TRUE(p.out.empty());
  EXPECT_EQ(p.reads, 0u);
}

TEST(Crc32, IsTheCommonCrcWhenStartedFromOnesAndComplemented) {
  const char digits[] = "123456789";
  unsigned int size = 9;
  unsigned int start = 0xFFFFFFFFu;
  EXPECT_EQ(~crc32(digits, &size, &start), 0xCBF43926u);

  const Bytes data = Random(10000, 5);
  unsigned int whole = static_cast<unsigned int>(data.size());
  const unsigned int all = crc32(reinterpret_cast<const char*>(data.data()), &whole, &start);
  unsigned int first = 4321;
  unsigned int rest = whole - first;
  unsigned int partial = crc32(reinterpret_cast<const char*>(data.data()), &first, &start);
  EXPECT_EQ(crc32(reinterpret_cast<const char*>(data.data()) + first, &rest, &partial), all);
}

}  // namespace
