#include "wavestore/model/calib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "archivebytes.h"
#include "bedrock/assertion.h"
#include "wavestore/model/sigrec.h"

using namespace wstest;

namespace {

int g_calibReports = 0;
int CountCalibReport(const char*, LONG, BOOL) {
  ++g_calibReports;
  return 0;
}

class Calibration : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calibReports = 0;
    previous_ = KvtSetAssertHook(&CountCalibReport);
  }
  void TearDown() override { KvtSetAssertHook(previous_); }
  KvtAssertHook previous_ = nullptr;
};

TEST_F(Calibration, CreateGivesVolts) {
  CCalibration cal(2, -2048, -0.5f, 2047, 0.5f, 256);
  for (UINT c = 0; c < 2; ++c) {
    EXPECT_NEAR(cal.AdToWorld(c, 2047), 0.5, 1e-7);
    EXPECT_NEAR(cal.AdToWorld(c, -2048), -0.5, 1e-7);
    EXPECT_FLOAT_EQ(cal.GetGain(c), 1.0f / 4095);
  }
  EXPECT_EQ(cal.WorldToAd(0, 0.5), 2047);
  EXPECT_EQ(cal.VoltToAd(-0.5), -2048);
  float gain, offset;
  cal.SetCalibFromGain(0, 10, 0, 1);
  cal.GetCalibGain(0, gain, offset, 1);
  EXPECT_NEAR(gain, 10, 1e-3);
  EXPECT_NEAR(offset, 0, 1e-9);
  EXPECT_EQ(g_calibReports, 0);
}

TEST_F(Calibration, DecalibrateRoundsAndClips) {
  // One count is one world unit: AD 0..1000 over 0..1000 volts, world = volts.
  CCalibration cal(1, 0, 0, 1000, 1000, 100);
  struct Case {
    float world;
    short roundedCount;    // Decalibrate: half away from zero, clipped to 16 bits
    short truncatedCount;  // DecalibrateAsVolts: toward zero, clipped
  } cases[] = {
      {2.5f, 3, 2},       {-2.5f, -3, -2},     {2.9f, 3, 2},         {-2.9f, -3, -2},
      {40000.f, 32767, 32767}, {-40000.f, -32768, -32768},
  };
  const UINT n = sizeof cases / sizeof cases[0];
  CFmtSigRec fmt(1, n);
  for (UINT i = 0; i < n; ++i) fmt.SetAt(0, i, cases[i].world);
  CRawSigRec raw(1, n), rawVolts(1, n);
  cal.Decalibrate(fmt, raw);
  cal.DecalibrateAsVolts(fmt, rawVolts);
  for (UINT i = 0; i < n; ++i) {
    SCOPED_TRACE(cases[i].world);
    EXPECT_EQ(raw.GetAt(0, i), cases[i].roundedCount);
    EXPECT_EQ(rawVolts.GetAt(0, i), cases[i].truncatedCount);
  }
}

TEST_F(Calibration, InsertChannelMovesGains) {
  CCalibration cal(2, -2048, -0.5f, 2047, 0.5f, 256);
  cal.SetCalibFromGain(1, 0.5, 0, 3);  // channel 1: two world units per volt
  ASSERT_EQ(cal.InsertChannel(0, 0, 0, 0.25f, 100), 1);  // 400 world units per volt
  ASSERT_EQ(cal.GetNumChannels(), 3u);
  CRawSigRec raw(3, 1u);
  raw.SetAll(2047);
  CFmtSigRec fmt(3, 1u);
  cal.Calibrate(raw, fmt);
  EXPECT_NEAR(fmt.GetAt(0, 0), 200, 1e-3);
  EXPECT_NEAR(fmt.GetAt(1, 0), 0.5, 1e-6);
  EXPECT_NEAR(fmt.GetAt(2, 0), 1.0, 1e-6);
  ASSERT_EQ(cal.DeleteChannel(0), 1);
  cal.Calibrate(CRawSigRec(2, 1u), fmt);  // layout differs: reported, nothing converted
  EXPECT_EQ(g_calibReports, 1);
  EXPECT_EQ(cal.InsertChannel(5, 0, 0, 1, 1), 0);
  EXPECT_EQ(g_calibReports, 2);
}

// Calibration data of the given schema for one channel (world = volts over -1..1 V and +-1000 counts;
// world2 other than 1 gives another factor, world2 = 0 a channel whose factor back to counts is zero).
Bytes CalibBytes(unsigned schema, float world2 = 1, unsigned positions = 1) {
  Bytes b;
  Put16(b, schema);
  PutDouble(b, 512);
  Put16(b, static_cast<unsigned>(-1000) & 0xFFFF);
  PutFloat(b, -1);
  Put16(b, 1000);
  PutFloat(b, 1);
  Put16(b, 1);
  if (schema == 1) Put16(b, 0xBEEF);  // the old per-channel block, skipped
  Put32(b, 0xFFFFFFFF);
  PutFloat(b, 0);
  PutFloat(b, 0);
  Put32(b, 0xFFFFFFFF);
  PutFloat(b, 1);
  PutFloat(b, world2);
  if (schema >= 3) {
    Put16(b, positions);
    Put16(b, 1);  // thresholds: count 1, one WORD
    Put16(b, 300);
    Put16(b, 1);
    PutText(b, "Links");
    Put16(b, 1);
    PutText(b, "L");
    Put16(b, 1);
    Put16(b, 7);
  }
  return b;
}

TEST_F(Calibration, LoadsEverySchema) {
  for (unsigned schema : {1u, 2u, 3u}) {
    SCOPED_TRACE(schema);
    CCalibration cal;
    ASSERT_EQ(LoadFailure(cal, CalibBytes(schema)), 0);
    EXPECT_EQ(cal.GetNumChannels(), 1u);
    EXPECT_EQ(cal.GetTrueFrequency(), 512);
    EXPECT_NEAR(cal.AdToWorld(0, 1000), 1.0, 1e-6);  // derived again from the points
    EXPECT_EQ(cal.GetNumBpos(), schema >= 3 ? 1u : 0u);
    if (schema >= 3) {
      EXPECT_STREQ(cal.GetBposNamesAt(0), "Links");
      EXPECT_EQ(cal.GetBposUidAt(0), 7);
      EXPECT_EQ(StoreData(cal), CalibBytes(3));
    }
  }
  CCalibration cal;
  EXPECT_EQ(LoadFailure(cal, CalibBytes(4)), CArchiveException::badSchema);
  // More body positions than the lists hold: a damaged file.
  EXPECT_EQ(LoadFailure(cal, CalibBytes(3, 1, 2)), CArchiveException::genericException);
  ASSERT_EQ(LoadFailure(cal, CalibBytes(3, 1, 0)), 0);
  EXPECT_EQ(cal.GetNumBpos(), 0u);
}

// A calibration that cannot be converted back is refused where it is set; one loaded from a file writes
// zeros instead of converting NaN or infinities to counts.
TEST_F(Calibration, DegenerateCalibrationIsRefusedAndWritesZeros) {
  CCalibration cal(1, -1000, -1, 1000, 1, 512);
  const double before = cal.AdToWorld(0, 1000);
  cal.SetCalibFromPoints(0, -1, 0, 5, -1, 1, 5);  // equal world values
  cal.SetCalibFromGain(0, std::numeric_limits<double>::infinity(), 0, 3);
  cal.SetBaseCalib(0, -1, 0, 1);                  // equal AD ends
  cal.SetBaseCalib(-1000, 1, 1000, 1);            // equal volt ends
  EXPECT_EQ(g_calibReports, 4);
  EXPECT_EQ(cal.AdToWorld(0, 1000), before);
  EXPECT_EQ(cal.GetAdMin(), -1000);
  EXPECT_EQ(cal.InsertChannel(0, 0, 1, 1, 1), 0);
  EXPECT_EQ(cal.GetNumChannels(), 1u);
  CCalibration empty;
  EXPECT_EQ(empty.Create(1, 0, 0, 0, 0, 256), 0);
  EXPECT_EQ(g_calibReports, 6);

  const float inf = std::numeric_limits<float>::infinity();
  const float worlds[] = {0.5f, -3.0f, inf, std::numeric_limits<float>::quiet_NaN()};
  for (float world2 : {0.0f, inf}) {
    CCalibration loaded;
    ASSERT_EQ(LoadFailure(loaded, CalibBytes(3, world2)), 0);
    CFmtSigRec fmt(1, 4u);
    for (UINT i = 0; i < 4; ++i) fmt.SetAt(0, i, worlds[i]);
    CRawSigRec raw(1, 4u);
    raw.SetAll(77);
    loaded.Decalibrate(fmt, raw);
    for (UINT i = 0; i < 4; ++i) {
      EXPECT_EQ(raw.GetAt(0, i), 0) << world2 << " " << i;
      EXPECT_EQ(loaded.WorldToAd(0, worlds[i]), 0) << world2 << " " << i;
    }
  }
  // Values beyond the counts clip to them.
  EXPECT_EQ(cal.WorldToAd(0, 1e12), 32767);
  EXPECT_EQ(cal.WorldToAd(0, -1e12), -32768);
  // Volts far beyond the base range give the nearest int; a loaded base range with equal volt ends gives 0.
  EXPECT_EQ(cal.VoltToAd(1e300), std::numeric_limits<int>::max());
  EXPECT_EQ(cal.VoltToAd(-1e300), std::numeric_limits<int>::min());
  Bytes flat = CalibBytes(3);
  const float voltMin = -1;
  std::memcpy(flat.data() + 18, &voltMin, sizeof voltMin);  // the upper volt end, after schema, rate, ends
  CCalibration degenerate;
  ASSERT_EQ(LoadFailure(degenerate, flat), 0);
  EXPECT_EQ(degenerate.GetVoltMax(), -1.0f);
  for (double volts : {-1.0, 0.25, 1e300}) EXPECT_EQ(degenerate.VoltToAd(volts), 0) << volts;
}

}  // namespace
