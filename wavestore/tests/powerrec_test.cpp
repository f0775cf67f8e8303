// Spectrum records: layouts, power from an FFT record, averaging, smoothing and the stored form.
#include "wavestore/files/powerrec.h"

#include <cmath>
#include <vector>

#include "archivebytes.h"
#include "montagetest.h"
#include "wavestore/files/fft.h"

using namespace wstest;

namespace {

using SpecRecTest = ReportCounting;

// The stored form of a record: schema, resolution 0.5, largest count, time 0, the offsets and the values.
Bytes StoredPowerRecord(WORD schema, WORD largest, const std::vector<WORD>& offsets, size_t values) {
  Bytes b;
  Put16(b, schema);
  PutFloat(b, 0.5f);
  Put16(b, largest);
  PutDouble(b, 0.0);
  Put16(b, static_cast<unsigned>(offsets.size() - 1));
  for (WORD o : offsets) Put16(b, o);
  for (size_t v = 0; v < values; ++v) PutFloat(b, static_cast<float>(v));
  return b;
}

TEST_F(SpecRecTest, LayoutsAndTheirLimits) {
  const WORD counts[] = {4, 8};
  CSpecRec rec(0.5f, 2, counts);
  EXPECT_EQ(rec.GetNumChannels(), 2u);
  EXPECT_EQ(rec.GetNumFreq(1), 8u);
  EXPECT_EQ(rec.GetMaxNumFreq(), 8u);
  EXPECT_EQ(rec.GetAt(1) - rec.GetAt(0), 4);
  rec.SetAt(0, 5, 3.0f);  // runs on into channel 1
  EXPECT_EQ(rec.GetAt(1, 1), 3.0f);
  EXPECT_EQ(Reports(), 0);
  EXPECT_EQ(rec.GetAt(1, 8), 0.0f);  // past the record
  EXPECT_EQ(rec.GetAt(2), nullptr);
  EXPECT_EQ(Reports(), 2);
  EXPECT_EQ(LastUnit(), "Specrec");

  CSpecRec uniform(1.0f, 3, 16u);
  for (UINT c = 0; c < 3; ++c) EXPECT_EQ(uniform.GetNumFreq(c), 16u);
  // The 16-bit offsets hold at most 65,535 values.
  EXPECT_EQ(uniform.Create(1.0f, 128, 511u), TRUE);
  EXPECT_EQ(uniform.Create(1.0f, 128, 512u), FALSE);
  EXPECT_EQ(uniform.GetNumChannels(), 0u);
  EXPECT_EQ(uniform.Create(1.0f, 0x10001, 0u), FALSE);

  // Assignment rebuilds another layout and copies time, resolution and values.
  uniform = rec;
  EXPECT_TRUE(uniform.IsCompatible(rec));
  EXPECT_EQ(uniform.GetFreqRes(), 0.5f);
  EXPECT_EQ(uniform.GetAt(1, 1), 3.0f);
}

TEST_F(SpecRecTest, PowerAveragingAndAmplitude) {
  const WORD frequencies[] = {8};
  CFftRec fft(1.0, 1, frequencies);  // 4 values
  fft.GetAt(0)[1] = CComplex(3, 4);
  fft.SetTime(CSDateTime(2022, 3, 4, 5, 6, 7, 0));
  const WORD counts[] = {4};
  CSpecRec sum(0.5f, 1, counts), rec(0.5f, 1, counts);
  for (int i = 0; i < 4; ++i) sum.SetAt(0, i, 0.0f);
  for (float scale : {1.0f, 2.0f, 3.0f}) {
    rec.Transform(fft);
    rec /= 1.0f / scale;
    sum += rec;
  }
  sum /= 3;
  EXPECT_FLOAT_EQ(sum.GetAt(0, 1), 50.0f);  // 25 times the mean scale 2
  EXPECT_EQ(sum.GetAt(0, 0), 0.0f);
  EXPECT_TRUE(rec.GetTime() == fft.GetTime());
  sum.Sqrt();
  EXPECT_FLOAT_EQ(sum.GetAt(0, 1), std::sqrt(50.0f));
  EXPECT_EQ(Reports(), 0);

  const WORD other[] = {8};
  CSpecRec wider(0.5f, 1, other);
  sum += wider;
  EXPECT_EQ(Reports(), 1);
  EXPECT_FLOAT_EQ(sum.GetAt(0, 1), std::sqrt(50.0f));
}

TEST_F(SpecRecTest, SmoothingZeroesTheEdges) {
  // Width 0 or 1: one weight of 1; values 2 .. n - 2 stay.
  for (UINT width : {0u, 1u}) {
    CSpecRec rec(1.0f, 1, 10u);
    for (UINT i = 0; i < 10; ++i) rec.SetAt(0, i, static_cast<float>(i + 1));
    rec.SmoothWindow(width);
    for (UINT i = 0; i < 10; ++i) EXPECT_EQ(rec.GetAt(0, i), i < 2 || i == 9 ? 0.0f : i + 1.0f) << width << " " << i;
  }
  float w[3];
  CSpecRec::TriangularWindow(w, 3);
  EXPECT_FLOAT_EQ(w[0], 1.0f / 3);
  EXPECT_FLOAT_EQ(w[2], 1.0f / 9);
  // Width 4 on a constant: K = 3.
  CSpecRec rec(1.0f, 2, 100u);
  for (UINT c = 0; c < 2; ++c)
    for (UINT i = 0; i < 100; ++i) rec.SetAt(c, i, 7.0f);
  rec.SmoothWindow(4);
  for (UINT i = 0; i < 100; ++i) {
    if (i >= 4 && i <= 96)
      EXPECT_NEAR(rec.GetAt(1, i), 7.0f, 1e-5) << i;
    else
      EXPECT_EQ(rec.GetAt(1, i), 0.0f) << i;
  }
}

TEST_F(SpecRecTest, StoredForm) {
  const WORD counts[] = {4, 8};
  CSpecRec rec(0.5f, 2, counts);
  for (UINT i = 0; i < 12; ++i) rec.SetAt(0, i, static_cast<float>(i));
  CSDateTime origin;
  origin.SetValue(0);
  rec.SetTime(origin);
  const Bytes bytes = StoreData(rec);
  EXPECT_EQ(bytes.size(), 72u);
  EXPECT_EQ(bytes, StoredPowerRecord(1, 8, {0, 4, 12}, 12));
  CSpecRec read;
  LoadData(read, bytes);
  EXPECT_TRUE(read.IsCompatible(rec));
  EXPECT_EQ(read.GetMaxNumFreq(), 8u);
  EXPECT_TRUE(read.GetTime() == rec.GetTime());
  EXPECT_EQ(read.GetAt(1, 7), 11.0f);

  // Schema 0 reads like 1; a newer one, a falling or shifted table, a wrong largest count and a short
  // value block are refused, and the record keeps what it had.
  struct Case {
    const char* what;
    Bytes bytes;
    int cause;
  } cases[] = {
      {"schema 0", StoredPowerRecord(0, 8, {0, 4, 12}, 12), 0},
      {"schema 2", StoredPowerRecord(2, 8, {0, 4, 12}, 12), CArchiveException::badSchema},
      {"falling", StoredPowerRecord(1, 8, {0, 8, 4}, 4), CArchiveException::genericException},
      {"shifted", StoredPowerRecord(1, 4, {2, 6}, 6), CArchiveException::genericException},
      {"largest", StoredPowerRecord(1, 4, {0, 4, 12}, 12), CArchiveException::genericException},
      {"short", StoredPowerRecord(1, 8, {0, 4, 12}, 11), CArchiveException::endOfFile},
      {"no channels", StoredPowerRecord(1, 0, {0}, 0), 0},
  };
  for (const Case& c : cases) {
    CSpecRec target(1.0f, 1, 3u);
    EXPECT_EQ(LoadFailure(target, c.bytes), c.cause) << c.what;
    if (c.cause != 0) {
      EXPECT_EQ(target.GetNumFreq(0), 3u) << c.what;
    }
  }
}

}  // namespace
