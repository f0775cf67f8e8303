/*
 * Checks the codec for DOS recordings: how samples are packed into bytes, where each header type
 * keeps the record time, and how the codec itself is archived. Build prepares a codec from a small
 * montage, then tests either compress a record and look at the words, or hand-build a byte record
 * and decompress it. Samples are interleaved by channel, so sample s of channel c is element s *
 * channels + c. Tests that read Reports() rely on the fixture counting the reports raised while
 * they run.
 */
#include "wavestore/formats/dos/doscodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "archivebytes.h"
#include "dosfixture.h"
#include "montagefixture.h"
#include "montagetest.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"

using namespace wstest;

namespace {

using DosCoDec = ReportCounting;

// A codec of `channels` channels (a montage of C3-A1, C4-A2, ... at 256 Hz) with the header type and
// storage given, recording on 5 March 1998 from 13:45:07.
void Build(CDosCoDec& codec, unsigned channels, short type, short storage) {
  // The montage lives only inside this function, while the callers go on using the codec after it
  // has returned.
  CPhysicalMontage physical;
  FillPhysicalMontage(physical);
  CRecordingMontage* montage = physical.CreateRecordingMontage();
  ASSERT_EQ(montage->SetBaseFrequency(256), 1);
  // Three pairs are listed, so channels may be at most 3.
  const char* pairs[][2] = {{"C3", "A1"}, {"C4", "A2"}, {"Fp1", "A1"}};
  // A failed ASSERT here leaves only Build; the calling test carries on with a codec that is not
  // fully set up.
  for (unsigned c = 0; c < channels; ++c) ASSERT_EQ(montage->AddChannel(pairs[c][0], pairs[c][1], 1, 1, 256, 0, 0, ""), 1);
  CDosCoDec built(montage, storage);
  codec = built;
  codec.SetTbqFmt(type);
  EXPECT_EQ(codec.SetStorage(storage), 1);
  codec.SetDate(CSDateTime(1998, 3, 5, 13, 45, 7, 0));
  codec.SetDateBeg(CSDateTime(1998, 3, 5, 13, 45, 7, 0));
  codec.SetDateEnd(CSDateTime(1998, 3, 5, 14, 0, 0, 0));
}

// An empty input skips the copy and leaves a zero-length array, so no null pointer reaches memcpy.
void ToArray(const Bytes& bytes, CByteArray& array) {
  array.SetSize(static_cast<INT_PTR>(bytes.size()));
  if (!bytes.empty()) memcpy(array.GetData(), bytes.data(), bytes.size());
}

// The index e counts 16-bit words, not bytes, and the low byte comes first: e = 2 reads bytes 4
// and 5.
WORD WordAt(const CByteArray& bytes, size_t e) {
  return static_cast<WORD>(bytes[static_cast<INT_PTR>(2 * e)] | (bytes[static_cast<INT_PTR>(2 * e + 1)] << 8));
}

// A default codec has size 0 and no per-channel table. With 64 samples per channel, three channels
// take 3 * 64 * 2 = 384 bytes in two-byte storage and 192 in one-byte storage.
TEST_F(DosCoDec, ShapeFromTheMontage) {
  CDosCoDec codec;
  EXPECT_EQ(codec.GetCompRecSize(), 0u);
  EXPECT_EQ(codec.GetSamplesChannel(), nullptr);
  Build(codec, 3, 1, 2);
  EXPECT_EQ(codec.GetCompRecSize(), 3u * 64 * 2);
  EXPECT_EQ(codec.GetNumChannels(), 3u);
  EXPECT_EQ(codec.GetSamplesRecord(), 64u);
  EXPECT_EQ(codec.GetSamplesChannel()[2], 64);
  std::unique_ptr<CRawSigRec> raw(codec.CreateCompatibleRawCapturon());
  std::unique_ptr<CFmtSigRec> fmt(codec.CreateCompatibleFmtCapturon());
  EXPECT_EQ(raw->GetNumChannels(), 3u);
  EXPECT_EQ(fmt->GetNumSamples(2), 64u);
  CDosCoDec eight;
  Build(eight, 3, 0, 1);
  EXPECT_EQ(eight.GetCompRecSize(), 3u * 64);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(DosCoDec, CompressStoresTwelveBitsAndClips) {
  CDosCoDec codec;
  Build(codec, 2, 1, 2);
  std::unique_ptr<CRawSigRec> rec(codec.CreateCompatibleRawCapturon());
  rec->SetAll(0);
  // Each sample is clipped to -2048..2047 and stored with 2048 added: -1 becomes 0x7FF, while 2048
  // clips to 2047 and becomes 0xFFF.
  const short samples[] = {-2048, 2047, -2049, 2048, 0, -1, 32767, -32768};
  for (UINT i = 0; i < 8; ++i) rec->SetAt(0, 10 + i, samples[i]);
  // Midnight makes all time digits zero, so the upper four bits of the words stay clear and whole
  // words can be compared.
  rec->SetTime(CSDateTime(1998, 3, 5, 0, 0, 0, 0));
  CByteArray bytes;
  codec.Compress(rec.get(), &bytes);
  ASSERT_EQ(bytes.GetSize(), 256);
  const WORD expected[] = {0x000, 0xFFF, 0x000, 0xFFF, 0x800, 0x7FF, 0xFFF, 0x000};
  // With two interleaved channels, sample 10 + i of channel 0 is word (10 + i) * 2.
  for (UINT i = 0; i < 8; ++i) EXPECT_EQ(WordAt(bytes, (10 + i) * 2), expected[i]) << samples[i];
}

TEST_F(DosCoDec, TypeOneRoundTripKeepsSamplesAndTime) {
  CDosCoDec codec;
  Build(codec, 3, 1, 2);
  std::unique_ptr<CRawSigRec> rec(codec.CreateCompatibleRawCapturon());
  // The values run from -2048 to 191 * 21 - 2048 = 1963, all different and within 12 bits, so
  // clipping cannot hide a misplaced sample.
  for (UINT c = 0; c < 3; ++c)
    for (UINT s = 0; s < 64; ++s) rec->SetAt(c, s, static_cast<short>((c * 64 + s) * 21 - 2048));
  // Type 1 keeps time to hundredths of a second, so the milliseconds must be a multiple of 10 to
  // survive the round trip.
  rec->SetTime(CSDateTime(1998, 3, 5, 23, 59, 58, 990));
  CByteArray bytes;
  codec.Compress(rec.get(), &bytes);
  std::unique_ptr<CRawSigRec> back(codec.CreateCompatibleRawCapturon());
  codec.DeCompress(&bytes, back.get());
  for (UINT c = 0; c < 3; ++c)
    for (UINT s = 0; s < 64; ++s) ASSERT_EQ(back->GetAt(c, s), rec->GetAt(c, s)) << c << "/" << s;
  EXPECT_STREQ(back->GetTime().AsString(0x11), "1998-03-05 23:59:58.990");
  EXPECT_EQ(Reports(), 0);
}

TEST_F(DosCoDec, TypeOneRecordTimes) {
  struct Case {
    const char* name;
    std::vector<unsigned> nibbles;
    const char* begin;
    const char* expected;
  };
  // Each pair of nibbles is one number, high nibble first: 3, 11 is 3 * 16 + 11 = 59 minutes, and
  // 2, 5 is 37 hundredths. The record holds no date, so it comes from the beginning of the
  // recording; a time of day earlier than the beginning belongs to the next day. A field out of
  // range gives the date 0001-01-01.
  const Case cases[] = {
      {"nibbles", {0, 9, 3, 11, 0, 5, 2, 5}, "1998-03-05 09:00:00", "1998-03-05 09:59:05.370"},
      {"after midnight", TimeNibbles(0, 10, 0, 0), "1998-03-05 23:50:00", "1998-03-06 00:10:00.000"},
      {"month end", TimeNibbles(0, 10, 0, 0), "1998-02-28 23:50:00", "1998-03-01 00:10:00.000"},
      {"hour 24", TimeNibbles(24, 0, 0, 0), "1998-03-05 00:00:00", "0001-01-01 00:00:00.000"},
      {"minute 60", TimeNibbles(1, 60, 0, 0), "1998-03-05 00:00:00", "0001-01-01 00:00:00.000"},
      {"hundredths 100", TimeNibbles(1, 0, 0, 100), "1998-03-05 00:00:00", "0001-01-01 00:00:00.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDosCoDec codec;
    Build(codec, 2, 1, 2);
    CSDateTime begin;
    ASSERT_EQ(begin.FromString(c.begin), 1);
    codec.SetDate(begin);
    codec.SetDateBeg(begin);
    CByteArray bytes;
    ToArray(DosRecord12(2, [](unsigned ch, unsigned s) { return static_cast<int>(ch + s); }, c.nibbles), bytes);
    std::unique_ptr<CRawSigRec> rec(codec.CreateCompatibleRawCapturon());
    codec.DeCompress(&bytes, rec.get());
    EXPECT_STREQ(rec->GetTime().AsString(0x11), c.expected);
    // The samples are decoded even when the time is invalid; here 1 + 63 = 64.
    EXPECT_EQ(rec->GetAt(1, 63), 64);
  }
}

TEST_F(DosCoDec, StoredLayoutsOfTheOtherHeaderTypes) {
  const CSDateTime stamp(1998, 3, 5, 13, 46, 0, 500);
  Bytes time(8);
  memcpy(time.data(), &stamp, 8);
  // Channel 0 runs 0..63 and channel 1 runs -64..-1, which fits both 8-bit and 12-bit storage and
  // shows up swapped channels.
  auto sample = [](unsigned c, unsigned s) { return static_cast<int>(s) - 64 * static_cast<int>(c); };

  // Type 0, 8-bit: time first, then bytes of sample + 128 (0x80 is 0, 0x00 is -128).
  CDosCoDec eight;
  Build(eight, 2, 0, 1);
  Bytes b = time;
  Bytes rec8 = DosRecord8(2, sample);
  b.insert(b.end(), rec8.begin(), rec8.end());
  EXPECT_EQ(b[8], 0x80);
  EXPECT_EQ(b[9], 0x40);
  CByteArray bytes;
  ToArray(b, bytes);
  std::unique_ptr<CRawSigRec> rec(eight.CreateCompatibleRawCapturon());
  eight.DeCompress(&bytes, rec.get());
  EXPECT_EQ(rec->GetAt(0, 0), 0);
  EXPECT_EQ(rec->GetAt(1, 0), -64);
  EXPECT_EQ(rec->GetAt(1, 63), -1);
  EXPECT_TRUE(rec->GetTime() == stamp);
  bytes[8] = 0x00;
  eight.DeCompress(&bytes, rec.get());
  EXPECT_EQ(rec->GetAt(0, 0), -128);

  // Type 0, 12-bit: time first, then the words.
  CDosCoDec zero;
  Build(zero, 2, 0, 2);
  b = time;
  Bytes rec12 = DosRecord12(2, sample, {15, 15, 15});  // upper nibbles are ignored
  b.insert(b.end(), rec12.begin(), rec12.end());
  ToArray(b, bytes);
  zero.DeCompress(&bytes, rec.get());
  EXPECT_EQ(rec->GetAt(0, 0), 0);
  EXPECT_EQ(rec->GetAt(1, 0), -64);
  EXPECT_EQ(rec->GetAt(0, 63), 63);
  EXPECT_TRUE(rec->GetTime() == stamp);

  // Types 2 and 3: the words first, the time in the last 8 bytes.
  for (short type : {2, 3}) {
    CDosCoDec codec;
    Build(codec, 2, type, 2);
    b = rec12;
    b.insert(b.end(), time.begin(), time.end());
    ToArray(b, bytes);
    // The record still holds the same expected values from the previous decoding, so it is
    // overwritten first.
    rec->SetAll(99);
    codec.DeCompress(&bytes, rec.get());
    EXPECT_EQ(rec->GetAt(1, 0), -64);
    EXPECT_EQ(rec->GetAt(1, 63), -1);
    EXPECT_TRUE(rec->GetTime() == stamp);
  }
}

TEST_F(DosCoDec, ShortOrEmptyArraysStayInBounds) {
  CDosCoDec codec;
  Build(codec, 2, 1, 2);
  std::unique_ptr<CRawSigRec> rec(codec.CreateCompatibleRawCapturon());
  CByteArray empty;
  bool invalid = false;
  try {
    codec.DeCompress(&empty, rec.get());
  } catch (CInvalidArgException* e) {
    // MFC exceptions are thrown as pointers, and the handler must release them with Delete.
    invalid = true;
    e->Delete();
  }
  EXPECT_TRUE(invalid);
  // Half a record: the samples it holds are decoded, the others stay.
  rec->SetAll(99);
  CByteArray half;
  ToArray(DosRecord12(2, [](unsigned, unsigned) { return 5; }), half);
  // 128 bytes are 64 words, or 32 samples for each of the two channels: sample 31 is the last one
  // decoded and sample 32 keeps its 99.
  half.SetSize(128);
  codec.DeCompress(&half, rec.get());
  EXPECT_EQ(rec->GetAt(1, 31), 5);
  EXPECT_EQ(rec->GetAt(0, 32), 99);
  // A record of another shape is reported; only what both hold is converted.
  CRawSigRec small(1, 64u);
  small.SetAll(7);
  CByteArray bytes;
  codec.Compress(&small, &bytes);
  EXPECT_EQ(bytes.GetSize(), 256);
  // Word 2 is sample 1 of channel 0; the mask removes the upper nibble, which may carry a time
  // digit.
  EXPECT_EQ(WordAt(bytes, 2) & 0x0FFF, 2048 + 7);
  EXPECT_GE(Reports(), 1);
}

TEST_F(DosCoDec, StoredFormAndAssignment) {
  CDosCoDec codec;
  Build(codec, 3, 3, 2);
  Bytes stored = StoreData(codec);
  // Schema 1, then channels before the record size.
  ASSERT_GE(stored.size(), 8u);
  EXPECT_EQ(stored[0], 1);
  EXPECT_EQ(stored[2], 3);
  EXPECT_EQ(stored[4] | (stored[5] << 8), 384);
  EXPECT_EQ(stored[6], 64);
  // The total is 8 + 6 + 24 + 2 + 2 = 42 bytes, so a field added to or dropped from the stored
  // form fails here.
  EXPECT_EQ(stored.size(), 8u + 3 * 2 + 3 * 8 + 2 + 2);

  CDosCoDec loaded;
  EXPECT_EQ(LoadFailure(loaded, stored), 0);
  EXPECT_EQ(loaded.GetNumChannels(), 3u);
  EXPECT_EQ(loaded.GetCompRecSize(), 384u);
  EXPECT_EQ(loaded.GetTbqFmt(), 3);
  EXPECT_EQ(loaded.GetStorage(), 2);
  EXPECT_TRUE(loaded.GetDateEnd() == codec.GetDateEnd());
  EXPECT_EQ(StoreData(loaded), stored);

  Bytes schema2 = stored;
  schema2[0] = 2;
  EXPECT_EQ(LoadFailure(loaded, schema2), CArchiveException::badSchema);
  // Ten bytes end just after the leading four words, so loading must fail partway through the
  // data.
  Bytes cut(stored.begin(), stored.begin() + 10);
  EXPECT_NE(LoadFailure(loaded, cut), 0);

  CDosCoDec copy;
  // Assigning through a reference to the base class must still carry over the whole state, which
  // the equal stored bytes show.
  copy = static_cast<const CSigCoDec&>(codec);
  EXPECT_EQ(StoreData(copy), stored);
  EXPECT_EQ(Reports(), 0);
}

}  // namespace
