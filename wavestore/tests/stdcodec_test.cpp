#include "wavestore/files/stdcodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "archivebytes.h"
#include "montagefixture.h"
#include "montagetest.h"
#include "wavestore/model/recmtg.h"

using namespace wstest;

namespace {

using StdCoDec = ReportCounting;

// The stored data of a codec: schema, channels, record size, samples per record, table.
Bytes CodecData(std::initializer_list<unsigned> table, unsigned recSize, unsigned samplesRecord = 64,
                unsigned schema = 1) {
  Bytes b;
  Put16(b, schema);
  Put16(b, static_cast<unsigned>(table.size()));
  Put16(b, recSize);
  Put16(b, samplesRecord);
  for (unsigned n : table) Put16(b, n);
  return b;
}

// A recording montage at 256 Hz with C3-A1 at 256 Hz, C4-A2 at 128 Hz and Fp1-A1 at 256 Hz: 64, 32 and 64
// samples per record.
class ThreeChannelMontage {
 public:
  ThreeChannelMontage() {
    FillPhysicalMontage(physical_);
    montage_ = physical_.CreateRecordingMontage();
    EXPECT_EQ(montage_->SetBaseFrequency(256), 1);
    EXPECT_EQ(montage_->AddChannel("C3", "A1", 1, 1, 256, 0, 0, ""), 1);
    EXPECT_EQ(montage_->AddChannel("C4", "A2", 1, 1, 128, 0, 0, ""), 1);
    EXPECT_EQ(montage_->AddChannel("Fp1", "A1", 1, 1, 256, 0, 0, ""), 1);
  }
  CRecordingMontage* operator->() { return montage_; }
  const CRecordingMontage* get() const { return montage_; }

 private:
  CPhysicalMontage physical_;
  CRecordingMontage* montage_ = nullptr;
};

// The codec of 3 channels with 64, 32 and 64 samples per record, as a recording is created with it.
void LoadThreeChannels(CStdCoDec& codec) {
  ThreeChannelMontage montage;
  CStdCoDec built(montage.get());
  codec = built;
}

// A record of the shape with distinct samples: channel c sample i = c * 1000 + i - 500.
std::unique_ptr<CRawSigRec> NumberedRecord(std::initializer_list<WORD> counts) {
  auto rec = std::make_unique<CRawSigRec>(static_cast<UINT>(counts.size()), counts.begin());
  for (UINT c = 0; c < rec->GetNumChannels(); ++c)
    for (UINT i = 0; i < rec->GetNumSamples(c); ++i) rec->SetAt(c, i, static_cast<short>(c * 1000 + i - 500));
  rec->SetTime(CSDateTime(2024, 3, 1, 22, 15, 30, 125));
  return rec;
}

short SampleAt(const CByteArray& bytes, size_t offset) {
  return static_cast<short>(bytes[static_cast<INT_PTR>(offset)] | (bytes[static_cast<INT_PTR>(offset + 1)] << 8));
}

TEST_F(StdCoDec, StoredRecordLayout) {
  CStdCoDec codec;
  LoadThreeChannels(codec);
  EXPECT_EQ(codec.GetCompRecSize(), 328u);
  EXPECT_EQ(codec.GetRecordOffset(10), 3280u);
  // Offsets are 64-bit: record 13,100,000 of this codec lies beyond 4 GiB.
  EXPECT_EQ(codec.GetRecordOffset(13100000), 4296800000ull);

  auto rec = NumberedRecord({64, 32, 64});
  CByteArray bytes;
  codec.Compress(rec.get(), &bytes);
  ASSERT_EQ(bytes.GetSize(), 328);
  const double seconds = rec->GetTime().GetValue();
  EXPECT_EQ(memcmp(bytes.GetData(), &seconds, 8), 0);
  // Channel 0 at 8, channel 1 at 8 + 128, channel 2 at 8 + 192, each sample little-endian.
  const size_t starts[] = {8, 136, 200};
  const UINT counts[] = {64, 32, 64};
  for (UINT c = 0; c < 3; ++c)
    for (UINT i = 0; i < counts[c]; ++i)
      ASSERT_EQ(SampleAt(bytes, starts[c] + 2 * i), rec->GetAt(c, i)) << "channel " << c << " sample " << i;

  std::unique_ptr<CRawSigRec> back(codec.CreateCompatibleRawCapturon());
  ASSERT_EQ(back->GetStartTable(), rec->GetStartTable());
  back->SetAll(0);
  codec.DeCompress(&bytes, back.get());
  EXPECT_EQ(back->GetTime().GetValue(), seconds);
  for (UINT i = 0; i < 160; ++i) ASSERT_EQ(back->GetAt(0)[i], rec->GetAt(0)[i]) << "sample " << i;
  EXPECT_EQ(Reports(), 0);
}

TEST_F(StdCoDec, DeCompressPadsShortBytesWithZeros) {
  CStdCoDec codec;
  LoadThreeChannels(codec);
  CByteArray bytes;
  bytes.SetSize(300);
  for (INT_PTR i = 0; i < 300; ++i) bytes[i] = static_cast<BYTE>(i * 7 + 1);
  auto rec = NumberedRecord({64, 32, 64});
  codec.DeCompress(&bytes, rec.get());
  ASSERT_EQ(bytes.GetSize(), 328);
  for (INT_PTR i = 300; i < 328; ++i) EXPECT_EQ(bytes[i], 0) << "byte " << i;
  // Channel 2 starts at byte 200: its first 50 samples come from the bytes, the last 14 are the padding.
  EXPECT_EQ(rec->GetAt(2, 49), SampleAt(bytes, 298));
  for (UINT i = 50; i < 64; ++i) EXPECT_EQ(rec->GetAt(2, i), 0) << "sample " << i;
  EXPECT_EQ(Reports(), 0);
}

// Records of another shape: each codec channel that the record lacks or holds with another count is
// reported, and only the samples that both hold are copied.
struct ShapeCase {
  const char* name;
  std::initializer_list<WORD> counts;
  int reports;
  UINT copied[3];  // samples copied per codec channel
};

TEST_F(StdCoDec, OtherShapesCopyOnlyWhatBothHold) {
  const ShapeCase cases[] = {
      {"fewer channels", {64, 32}, 1, {64, 32, 0}},
      {"shorter channel", {64, 16, 64}, 1, {64, 16, 64}},
      {"longer channel", {64, 40, 64}, 1, {64, 32, 64}},
      {"more channels", {64, 32, 64, 8}, 0, {64, 32, 64}},
      {"empty record", {}, 3, {0, 0, 0}},
  };
  CStdCoDec codec;
  LoadThreeChannels(codec);
  const size_t starts[] = {8, 136, 200};
  for (const ShapeCase& t : cases) {
    SCOPED_TRACE(t.name);
    auto rec = NumberedRecord(t.counts);
    CByteArray bytes;
    bytes.SetSize(328);
    for (INT_PTR i = 0; i < 328; ++i) bytes[i] = 0xAB;

    Reports() = 0;
    codec.Compress(rec.get(), &bytes);
    EXPECT_EQ(Reports(), t.reports);
    ASSERT_EQ(bytes.GetSize(), 328);
    for (UINT c = 0; c < 3; ++c) {
      const UINT table = codec.GetSamplesChannel()[c];
      for (UINT i = 0; i < table; ++i) {
        const size_t at = starts[c] + 2 * i;
        if (i < t.copied[c])
          ASSERT_EQ(SampleAt(bytes, at), rec->GetAt(c, i)) << "channel " << c << " sample " << i;
        else
          ASSERT_EQ(SampleAt(bytes, at), static_cast<short>(0xABAB)) << "channel " << c << " sample " << i;
      }
    }

    // Back again into a record of the same shape whose samples are all 9: the same samples come back.
    auto back = NumberedRecord(t.counts);
    back->SetAll(9);
    Reports() = 0;
    codec.DeCompress(&bytes, back.get());
    EXPECT_EQ(Reports(), t.reports);
    for (UINT c = 0; c < back->GetNumChannels(); ++c)
      for (UINT i = 0; i < back->GetNumSamples(c); ++i) {
        const bool copied = c < 3 && i < t.copied[c];
        ASSERT_EQ(back->GetAt(c, i), copied ? rec->GetAt(c, i) : 9) << "channel " << c << " sample " << i;
      }
  }
}

// A damaged status file may give a record size that is smaller than the table needs: the copies stay within
// the bytes.
TEST_F(StdCoDec, CopiesStayWithinARecordSizeReadFromAFile) {
  CStdCoDec codec;
  LoadData(codec, CodecData({64, 32, 64}, 100));
  auto rec = NumberedRecord({64, 32, 64});
  CByteArray bytes;
  codec.Compress(rec.get(), &bytes);
  ASSERT_EQ(bytes.GetSize(), 100);
  EXPECT_EQ(SampleAt(bytes, 98), rec->GetAt(0, 45));  // 46 samples of channel 0 fit behind the time

  auto back = NumberedRecord({64, 32, 64});
  back->SetAll(9);
  codec.DeCompress(&bytes, back.get());
  EXPECT_EQ(back->GetAt(0, 45), rec->GetAt(0, 45));
  EXPECT_EQ(back->GetAt(0, 46), 9);
  EXPECT_EQ(back->GetAt(2, 0), 9);

  CStdCoDec tiny;
  LoadData(tiny, CodecData({4}, 6));
  auto small = NumberedRecord({4});
  const CSDateTime before = small->GetTime();
  tiny.DeCompress(&bytes, small.get());
  EXPECT_EQ(bytes.GetSize(), 6);
  EXPECT_TRUE(small->GetTime() == before);  // no whole time stamp in 6 bytes
  EXPECT_EQ(Reports(), 0);
}

TEST_F(StdCoDec, BuiltFromARecordingMontage) {
  ThreeChannelMontage montage;
  CStdCoDec codec(montage.get());
  EXPECT_EQ(codec.GetNumChannels(), 3u);
  EXPECT_EQ(codec.GetSamplesRecord(), 64u);
  EXPECT_EQ(codec.GetCompRecSize(), 328u);
  const WORD* table = codec.GetSamplesChannel();
  EXPECT_EQ(std::vector<WORD>(table, table + 3), (std::vector<WORD>{64, 32, 64}));
  EXPECT_EQ(StoreData(codec), (Bytes{0x01, 0x00, 0x03, 0x00, 0x48, 0x01, 0x40, 0x00, 0x40, 0x00, 0x20, 0x00, 0x40, 0x00}));
  std::unique_ptr<CFmtSigRec> formatted(codec.CreateCompatibleFmtCapturon());
  EXPECT_EQ(formatted->GetStartTable(), (std::vector<WORD>{0, 64, 96, 160}));
  EXPECT_EQ(Reports(), 0);
}

// Montages the codec cannot describe are reported and leave it empty (record size 0). Channel frequencies
// are stored without a check by ReplaceChannelConfirmed: at 256 Hz base, a channel of f Hz has f / 4
// samples per record.
TEST_F(StdCoDec, MontagesThatDoNotFitAreRefused) {
  struct Case {
    const char* name;
    std::vector<UINT> frequencies;  // of the first channels; the others are deleted
    UINT recordSize;                // 0: refused
  } cases[] = {
      {"largest record", {65535, 65520}, 65534},  // 16383 + 16380 samples
      {"one sample too many", {65535, 65524}, 0},
      {"far too many", {65535, 65535, 65535}, 0},
      {"channel frequency 0", {256, 0, 256}, 0},
      {"0 samples per record", {256, 3, 256}, 0},
  };
  const char* pairs[3][2] = {{"C3", "A1"}, {"C4", "A2"}, {"Fp1", "A1"}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    ThreeChannelMontage montage;
    for (UINT c = 0; c < t.frequencies.size(); ++c)
      ASSERT_EQ(montage->ReplaceChannelConfirmed(c, pairs[c][0], pairs[c][1], 1, 1, t.frequencies[c], 0, 0, ""), 1);
    while (montage->GetNumChannels() > t.frequencies.size())
      ASSERT_EQ(montage->DeleteChannelConfirmed(montage->GetNumChannels() - 1), 1);
    Reports() = 0;
    CStdCoDec codec(montage.get());
    EXPECT_EQ(codec.GetCompRecSize(), t.recordSize);
    EXPECT_EQ(Reports(), t.recordSize ? 0 : 1);
    if (t.recordSize == 0) {
      EXPECT_EQ(LastUnit(), "stdcodec");
      EXPECT_EQ(codec.GetNumChannels(), 0u);
      EXPECT_EQ(codec.GetSamplesChannel(), nullptr);
    }
  }
  Reports() = 0;
  CStdCoDec none(nullptr);
  EXPECT_EQ(Reports(), 1);
  EXPECT_EQ(none.GetCompRecSize(), 0u);
}

TEST_F(StdCoDec, StoredFormRoundTrips) {
  CStdCoDec codec;
  const Bytes data = CodecData({64, 32, 64}, 328);
  LoadData(codec, data);
  EXPECT_EQ(codec.GetNumChannels(), 3u);
  EXPECT_EQ(codec.GetSamplesRecord(), 64u);
  EXPECT_EQ(StoreData(codec), data);

  CStdCoDec older;
  LoadData(older, CodecData({10, 20}, 68, 32, 0));  // schema 0 reads like 1
  EXPECT_EQ(older.GetCompRecSize(), 68u);
  EXPECT_EQ(older.GetSamplesRecord(), 32u);
  EXPECT_EQ(older.GetSamplesChannel()[1], 20);

  // Loading replaces the table of a codec that had one.
  LoadData(codec, CodecData({8}, 24));
  EXPECT_EQ(codec.GetNumChannels(), 1u);
  EXPECT_EQ(codec.GetSamplesChannel()[0], 8);
}

TEST_F(StdCoDec, LoadingRefusesWhatCannotBeRead) {
  CStdCoDec codec;
  EXPECT_EQ(LoadFailure(codec, CodecData({64}, 136, 64, 2)), CArchiveException::badSchema);
  // Samples per record 0 would divide by zero where the signal files turn sample positions into records.
  EXPECT_EQ(LoadFailure(codec, CodecData({64}, 136, 0)), CArchiveException::genericException);
  Bytes truncated = CodecData({64, 32, 64}, 328);
  truncated.resize(truncated.size() - 2);
  EXPECT_EQ(LoadFailure(codec, truncated), CArchiveException::endOfFile);
}

TEST_F(StdCoDec, AssignmentCopiesOnlyAnotherStdCoDec) {
  CStdCoDec source;
  LoadThreeChannels(source);
  CStdCoDec target;
  LoadData(target, CodecData({8}, 24, 16));
  CSigCoDec& asBase = target;
  asBase = source;
  EXPECT_EQ(target.GetNumChannels(), 3u);
  EXPECT_EQ(target.GetCompRecSize(), 328u);
  EXPECT_EQ(target.GetSamplesRecord(), 64u);
  EXPECT_NE(target.GetSamplesChannel(), source.GetSamplesChannel());  // a copy of the table
  EXPECT_EQ(target.GetSamplesChannel()[1], 32);

  const CStdCoDec& itself = target;  // self-assignment through another name, as callers reach it
  target = itself;
  EXPECT_EQ(target.GetSamplesChannel()[2], 64);
  EXPECT_EQ(Reports(), 0);

  // Another codec class is refused and reported; so is any assignment through the base alone.
  struct OtherCoDec : CSigCoDec {
    UINT GetCompRecSize() const override { return 10; }
    UINT GetNumChannels() const override { return 1; }
    UINT GetSamplesRecord() const override { return 1; }
    const WORD* GetSamplesChannel() const override { return &one; }
    CRawSigRec* CreateCompatibleRawCapturon() const override { return new CRawSigRec(1, 1u); }
    CFmtSigRec* CreateCompatibleFmtCapturon() const override { return new CFmtSigRec(1, 1u); }
    void Compress(const CRawSigRec*, CByteArray*) const override {}
    void DeCompress(CByteArray*, CRawSigRec*) const override {}
    WORD one = 1;
  } other;
  asBase = other;
  EXPECT_EQ(Reports(), 1);
  EXPECT_EQ(target.GetCompRecSize(), 328u);
  static_cast<CSigCoDec&>(other) = source;
  EXPECT_EQ(Reports(), 2);
}

}  // namespace
