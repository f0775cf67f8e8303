#include "wavestore/formats/nihonkohden/nkcodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "archivebytes.h"
#include "montagefixture.h"
#include "montagetest.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"

using namespace wstest;

namespace {

using NkCoDec = ReportCounting;

const CSDateTime kRecordTime(1998, 3, 5, 13, 45, 7, 320);

// A codec of `channels` montage channels over `stored` stored channels at `frequency` Hz, the filter's
// coefficient index chosen by the frequency, electrode codes 0, 1, 2, ...
std::unique_ptr<CNkCoDec> BuildCodec(unsigned channels, WORD stored, int frequency) {
  CPhysicalMontage physical;
  FillPhysicalMontage(physical);
  CRecordingMontage* montage = physical.CreateRecordingMontage();
  EXPECT_EQ(montage->SetBaseFrequency(frequency), 1);
  const char* pairs[][2] = {{"C3", "A1"}, {"C4", "A2"}, {"Fp1", "A1"}};
  for (unsigned c = 0; c < channels; ++c)
    EXPECT_EQ(montage->AddChannel(pairs[c][0], pairs[c][1], 1, 1, frequency, 0, 0, ""), 1);
  auto codec = std::make_unique<CNkCoDec>(montage, 2, stored);
  codec->SetSamplingRate(frequency);
  codec->SetnCof(frequency == 100 ? 0 : frequency == 200 ? 2 : frequency == 500 ? 4 : 6);
  for (unsigned c = 0; c < channels; ++c) codec->SetElectNum(static_cast<int>(c), static_cast<int>(c));
  return codec;
}

// The stored record of `stored` channels whose word (s, c) is word(s, c), followed by the record's time.
template <class Word>
void PutStored(CByteArray& array, WORD stored, Word word) {
  Bytes b;
  for (unsigned s = 0; s < 64; ++s) {
    for (unsigned c = 0; c < stored; ++c) Put16(b, word(s, c));
    Put16(b, 0x1234);
  }
  PutDouble(b, kRecordTime.GetValue());
  array.SetSize(static_cast<INT_PTR>(b.size()));
  memcpy(array.GetData(), b.data(), b.size());
}

// Decodes a record whose every stored sample of every channel has the value v.
void DecodeConstant(CNkCoDec& codec, CRawSigRec& record, int v) {
  CByteArray bytes;
  PutStored(bytes, codec.GetNumStoredChannels(), [&](unsigned, unsigned) { return static_cast<unsigned>(v + 32768); });
  codec.DeCompress(&bytes, &record);
}

TEST_F(NkCoDec, ShapeFromTheMontage) {
  const auto codec = BuildCodec(2, 3, 200);
  EXPECT_EQ(codec->GetCompRecSize(), 2u * 64 * 4);
  EXPECT_EQ(codec->GetNumChannels(), 2u);
  EXPECT_EQ(codec->GetNumStoredChannels(), 3);
  EXPECT_EQ(codec->GetSamplesRecord(), 64u);
  EXPECT_EQ(codec->GetSamplesChannel()[1], 64);
  std::unique_ptr<CRawSigRec> raw(codec->CreateCompatibleRawCapturon());
  EXPECT_EQ(raw->GetNumChannels(), 2u);
  CByteArray untouched;
  codec->Compress(raw.get(), &untouched);
  EXPECT_EQ(untouched.GetSize(), 0);
}

// Words are offset binary; of 3 stored channels a 2-channel montage takes the first two, and the extra
// word of each sample (0x1234) is skipped.
TEST_F(NkCoDec, DecodesOffsetBinaryWords) {
  const auto codec = BuildCodec(2, 3, 200);
  codec->SetCurrentRecord(7);
  std::unique_ptr<CRawSigRec> raw(codec->CreateCompatibleRawCapturon());
  CByteArray bytes;
  const unsigned words[3] = {0x8000, 0x0000, 0xFFFF};
  PutStored(bytes, 3, [&](unsigned s, unsigned c) { return s == 0 ? words[c] : 0x8000 + 10 * s + c; });
  codec->DeCompress(&bytes, raw.get());
  EXPECT_EQ(raw->GetAt(0, 0), 0);
  EXPECT_EQ(raw->GetAt(1, 0), -32768);
  EXPECT_EQ(raw->GetAt(0, 5), 50);
  EXPECT_EQ(raw->GetAt(1, 63), 631);
  EXPECT_TRUE(raw->GetTime() == kRecordTime);
  EXPECT_EQ(codec->GetLastRecord(), 8);

  const auto three = BuildCodec(3, 3, 200);
  std::unique_ptr<CRawSigRec> all(three->CreateCompatibleRawCapturon());
  three->DeCompress(&bytes, all.get());
  EXPECT_EQ(all->GetAt(2, 0), 32767);
  EXPECT_EQ(all->GetAt(2, 1), 12);

  // A short array gives the samples it holds; the rest are 0.
  bytes.SetSize(2 * 4 + 8);
  three->DeCompress(&bytes, all.get());
  EXPECT_EQ(all->GetAt(2, 0), 32767);
  EXPECT_EQ(all->GetAt(0, 1), 0);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(NkCoDec, LowCutFilter) {
  // 100 Hz, primed with 1000: a constant 1000 is no drift left.
  auto codec = BuildCodec(1, 1, 100);
  codec->SetFilterSwitchFlag(1);
  codec->SetCurrentRecord(5);
  std::unique_ptr<CRawSigRec> raw(codec->CreateCompatibleRawCapturon());
  codec->SetInitFlag(1);
  DecodeConstant(*codec, *raw, 1000);
  EXPECT_EQ(raw->GetAt(0, 63), 1000) << "a priming record stays unfiltered";
  codec->SetInitFlag(0);
  codec->SetCurrentRecord(6);
  DecodeConstant(*codec, *raw, 1000);
  for (unsigned s = 0; s < 64; ++s) ASSERT_EQ(raw->GetAt(0, s), 0) << s;

  // 500 Hz: a constant equal to the primed value gives 0; after priming with 0 a step to 1000 gives
  // d = 1000, e = 585.070205, f = 342.307.
  codec = BuildCodec(1, 1, 500);
  codec->SetFilterSwitchFlag(1);
  codec->SetCurrentRecord(3);
  codec->SetInitFlag(1);
  DecodeConstant(*codec, *raw, -200);
  codec->SetInitFlag(0);
  DecodeConstant(*codec, *raw, -200);
  EXPECT_EQ(raw->GetAt(0, 0), 0);
  codec->SetInitFlag(1);
  DecodeConstant(*codec, *raw, 0);
  codec->SetInitFlag(0);
  DecodeConstant(*codec, *raw, 1000);
  EXPECT_EQ(raw->GetAt(0, 0), 342);

  // The initial flag clears the state and leaves the record as stored.
  codec->SetInitial(1);
  DecodeConstant(*codec, *raw, 1000);
  EXPECT_EQ(raw->GetAt(0, 10), 1000);
  codec->SetInitial(0);
  // Record 0 starts from a cleared state: the first sample passes whole at 100 Hz.
  codec = BuildCodec(1, 1, 100);
  codec->SetFilterSwitchFlag(1);
  DecodeConstant(*codec, *raw, 1000);
  EXPECT_EQ(raw->GetAt(0, 0), 1000);
  EXPECT_LT(raw->GetAt(0, 63), 1000);
}

TEST_F(NkCoDec, DcChannelsAndSaturation) {
  const auto codec = BuildCodec(2, 2, 100);
  codec->SetElectNum(1, 50);
  codec->SetFilterSwitchFlag(1);
  codec->SetCurrentRecord(1);
  std::unique_ptr<CRawSigRec> raw(codec->CreateCompatibleRawCapturon());
  codec->SetInitFlag(1);
  DecodeConstant(*codec, *raw, 32767);
  codec->SetInitFlag(0);
  DecodeConstant(*codec, *raw, -32768);
  // d = -65535 on channel 0: saturated, where the low 16 bits would read +1.
  EXPECT_EQ(raw->GetAt(0, 0), -32768);
  EXPECT_EQ(raw->GetAt(1, 0), -32768);
  EXPECT_EQ(raw->GetAt(1, 63), -32768);
  DecodeConstant(*codec, *raw, 123);
  EXPECT_EQ(raw->GetAt(1, 17), 123) << "electrode code 50 is a DC channel";
  EXPECT_NE(raw->GetAt(0, 17), 123);
}

TEST_F(NkCoDec, StoredForm) {
  const auto codec = BuildCodec(2, 3, 500);
  codec->SetDate(CSDateTime(1998, 3, 5, 13, 45, 7, 0));
  codec->SetDateBeg(CSDateTime(1998, 3, 5, 13, 45, 7, 0));
  codec->SetDisFlag(1);
  codec->SetFilterSwitchFlag(1);
  codec->SetnBackRec(80);
  codec->SetElectNum(0, 50);
  const Bytes stored = StoreData(*codec);
  CNkCoDec loaded;
  ASSERT_EQ(LoadFailure(loaded, stored), 0);
  EXPECT_EQ(loaded.GetNumChannels(), 2u);
  EXPECT_EQ(loaded.GetNumStoredChannels(), 3);
  EXPECT_EQ(loaded.GetCompRecSize(), codec->GetCompRecSize());
  EXPECT_EQ(loaded.GetSamplesChannel()[1], 64);
  EXPECT_TRUE(loaded.GetDateBeg() == codec->GetDateBeg());
  EXPECT_EQ(loaded.GetStorage(), 2);
  EXPECT_EQ(loaded.GetSamplingRate(), 500.0);
  EXPECT_EQ(loaded.GetDisFlag(), 1);
  EXPECT_EQ(loaded.GetFilterSwitchFlag(), 1);
  EXPECT_EQ(loaded.GetnCof(), 4);
  EXPECT_EQ(loaded.GetBackRec(), 80);
  EXPECT_EQ(loaded.GetElectNum(0), 0) << "electrode codes are read again from the recording";
  EXPECT_EQ(StoreData(loaded), stored);

  // Version 1 has no stored-channel count: the channels stand for it.
  Bytes v1 = stored;
  v1[0] = 1;
  v1.erase(v1.begin() + 4, v1.begin() + 6);
  CNkCoDec old;
  ASSERT_EQ(LoadFailure(old, v1), 0);
  EXPECT_EQ(old.GetNumStoredChannels(), 2);
  EXPECT_EQ(old.GetBackRec(), 80);

  Bytes v3 = stored;
  v3[0] = 3;
  EXPECT_EQ(LoadFailure(old, v3), CArchiveException::badSchema);
  // A channel table longer than the archive is refused before it is allocated.
  Bytes huge = stored;
  huge[2] = 0xFF;
  huge[3] = 0xFF;
  EXPECT_NE(LoadFailure(old, huge), 0);
  EXPECT_NE(LoadFailure(old, Bytes(stored.begin(), stored.end() - 1)), 0);
}

TEST_F(NkCoDec, AssignmentKeepsOrCopiesTheState) {
  const auto source = BuildCodec(2, 2, 200);
  source->SetElectNum(1, 60);
  source->SetCurrentRecord(9);
  source->SetnBackRec(35);
  CNkCoDec shape;
  shape = static_cast<const CSigCoDec&>(*source);
  EXPECT_EQ(shape.GetNumChannels(), 2u);
  EXPECT_EQ(shape.GetBackRec(), 35);
  EXPECT_EQ(shape.GetElectNum(1), 0);
  EXPECT_EQ(shape.GetCurrentRecord(), 0);
  CNkCoDec whole;
  whole = *source;
  EXPECT_EQ(whole.GetElectNum(1), 60);
  EXPECT_EQ(whole.GetCurrentRecord(), 9);
  std::unique_ptr<CRawSigRec> raw(whole.CreateCompatibleRawCapturon());
  DecodeConstant(whole, *raw, 5);
  EXPECT_EQ(raw->GetAt(1, 3), 5);
  EXPECT_EQ(Reports(), 0);
}

}  // namespace
