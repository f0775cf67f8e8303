// The display record: reduction to each window's extremes, repetition, channel maps, times, the buffer's
// life and the failed preconditions.
#include "workbench/calibration/dsprec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "wavestore/model/sigrec.h"

namespace {

const CSDateTime kRecordTime(2024, 5, 17, 22, 30, 15, 0);

// A record of one channel per vector, with the record time above.
CFmtSigRec Record(const std::vector<std::vector<float>>& channels) {
  std::vector<WORD> counts;
  for (const auto& c : channels) counts.push_back(static_cast<WORD>(c.size()));
  CFmtSigRec record(static_cast<UINT>(channels.size()), counts.data());
  for (UINT c = 0; c < channels.size(); ++c) {
    for (UINT i = 0; i < channels[c].size(); ++i) record.SetAt(c, i, channels[c][i]);
  }
  record.SetTime(kRecordTime);
  return record;
}

std::vector<float> Channel(const CDspRec& d, UINT channel) {
  std::vector<float> out;
  for (UINT i = 0; i < d.GetNumSamples(); ++i) out.push_back(d.GetAt(channel, i));
  return out;
}

double SecondsAfter(const CSDateTime& later, const CSDateTime& earlier) { return later.GetValue() - earlier.GetValue(); }

TEST(DspRec, ReducesToTheWindowsExtremesAndRepeatsToFill) {
  const CFmtSigRec record = Record({{3, 1, 4, 1, 5, 9, 2, 6}});
  const struct {
    UINT samples;
    std::vector<float> expected;
  } cases[] = {
      {3, {1, 5, 9}},
      {4, {1, 4, 9, 2}},
      {5, {1, 4, 1, 9, 2}},
      {8, {3, 1, 4, 1, 5, 9, 2, 6}},
      {16, {3, 3, 1, 1, 4, 4, 1, 1, 5, 5, 9, 9, 2, 2, 6, 6}},
      {1, {9}},  // the sample farthest from 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.samples);
    CDspRec d;
    d.Assign(&record, c.samples, 256.0f);
    ASSERT_EQ(d.GetNumChannels(), 1u);
    EXPECT_EQ(Channel(d, 0), c.expected);
  }
}

TEST(DspRec, AConstantWindowWritesItsFirstSampleTwice) {
  // Signed zeros compare equal: both outputs are the window's first sample, bit for bit.
  const CFmtSigRec record = Record({{-0.0f, 0.0f, 0.0f, 0.0f, 7, 7, 7, 7}});
  CDspRec d;
  d.Assign(&record, 4, 256.0f);
  EXPECT_EQ(Channel(d, 0), (std::vector<float>{0, 0, 7, 7}));
  EXPECT_TRUE(std::signbit(d.GetAt(0, 0)));
  EXPECT_TRUE(std::signbit(d.GetAt(0, 1)));
}

// 1000 samples to 10: five windows of 200, each giving its minimum and maximum in the order they occur.
TEST(DspRec, ReductionKeepsThePeaksOfEachWindowInOrder) {
  std::vector<float> samples(1000, 0.0f);
  for (int k = 0; k < 5; ++k) {
    const float peak = static_cast<float>(k + 1);
    samples[static_cast<size_t>(200 * k + 50)] = k % 2 ? peak : -peak;
    samples[static_cast<size_t>(200 * k + 150)] = k % 2 ? -peak : peak;
  }
  const CFmtSigRec record = Record({samples});
  CDspRec d;
  d.Assign(&record, 10, 1000.0f);
  EXPECT_EQ(Channel(d, 0), (std::vector<float>{-1, 1, 2, -2, -3, 3, 4, -4, -5, 5}));
}

// 1000 samples to 11: the pairs' windows end at 181, 363, 545, 727 and 909; the last value comes from
// samples 909 to 999 and is the one farthest from the tenth output value (100).
TEST(DspRec, AnOddLastValueIsTheLastWindowsSampleFarthestFromTheOneBefore) {
  std::vector<float> samples(1000, 0.0f);
  samples[800] = -100;
  samples[850] = -60;  // farther from 100 than the answer, but in the window before
  samples[900] = 100;
  samples[950] = -50;
  samples[960] = 240;
  samples[970] = -40;
  const CFmtSigRec record = Record({samples});
  CDspRec d;
  d.Assign(&record, 11, 1000.0f);
  EXPECT_EQ(Channel(d, 0), (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, -100, 100, -50}));
}

TEST(DspRec, TheMapPicksTheSourceChannels) {
  const CFmtSigRec record = Record({{1, 1}, {2, 2}, {3, 3}});
  const UINT map[] = {2, 0};
  CDspRec d;
  d.Assign(&record, 2, 2, map, 2.0f);
  ASSERT_EQ(d.GetNumChannels(), 2u);
  EXPECT_EQ(Channel(d, 0), (std::vector<float>{3, 3}));
  EXPECT_EQ(Channel(d, 1), (std::vector<float>{1, 1}));
  d.Assign(&record, 2, 3, nullptr, 2.0f);
  EXPECT_EQ(Channel(d, 2), (std::vector<float>{3, 3}));

  // An entry outside the record is reported and its channel is 0, the others are filled.
  wbtest::AssertCounter reports;
  const UINT bad[] = {0, 3};
  d.Assign(&record, 2, 2, bad, 2.0f);
  EXPECT_EQ(reports.Units(), std::vector<std::string>{"DSPREC"});
  EXPECT_EQ(Channel(d, 0), (std::vector<float>{1, 1}));
  EXPECT_EQ(Channel(d, 1), (std::vector<float>{0, 0}));
}

TEST(DspRec, ARecordEndsItsSamplesPerRecordAfterItsTime) {
  const float frequency = 256.0f;
  for (const int samples : {64, 256}) {
    SCOPED_TRACE(samples);
    const CFmtSigRec record = Record({std::vector<float>(static_cast<size_t>(samples), 1.0f)});
    CDspRec d;
    d.Assign(&record, 16, frequency);
    EXPECT_EQ(d.GetTime().GetValue(), kRecordTime.GetValue());
    EXPECT_NEAR(SecondsAfter(d.GetEndTime(), d.GetTime()), samples / frequency, 1e-5);
  }
}

// A record of 64 samples seen as 16 slots of 4: slots 4 to 7 are the windows 16..23 and 24..31.
TEST(DspRec, AStretchOfSlotsTakesItsSamplesAndTimes) {
  std::vector<float> samples(64);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i % 5);
  samples[20] = -9;
  samples[27] = 11;
  const CFmtSigRec record = Record({samples, std::vector<float>(16, 2.0f)});
  const float f = 256.0f;
  CDspRec d;
  d.AssignWithOffset(&record, 16, 4, 4, f);
  ASSERT_EQ(d.GetNumChannels(), 2u);
  // 16..23: 1 2 3 4 -9 1 2 3; 24..31: 4 0 1 11 3 4 0 1.
  EXPECT_EQ(Channel(d, 0), (std::vector<float>{4, -9, 0, 11}));
  EXPECT_EQ(Channel(d, 1), (std::vector<float>{2, 2, 2, 2}));  // 16 samples in 16 slots: slot by slot
  EXPECT_NEAR(SecondsAfter(d.GetTime(), kRecordTime), 4.0 * 64 / (16 * f), 1e-5);
  EXPECT_NEAR(SecondsAfter(d.GetEndTime(), kRecordTime), 8.0 * 64 / (16 * f), 1e-5);

  // Slots beyond the record are reported and give zeros.
  wbtest::AssertCounter reports;
  d.AssignWithOffset(&record, 16, 4, 14, f);
  EXPECT_EQ(reports.Units(), std::vector<std::string>{"DSPREC"});
  EXPECT_EQ(Channel(d, 0), (std::vector<float>{0, 0, 0, 0}));
}

TEST(DspRec, TheBufferStaysForTheSameCountsAndCopiesAreOwnBuffers) {
  const CFmtSigRec small = Record({{1, 2}, {3, 4}});
  const CFmtSigRec other = Record({{5, 6}, {7, 8}});
  CDspRec d;
  d.Assign(&small, 2, 2.0f);
  const float* buffer = d.GetAt(0);
  d.Assign(&other, 2, 2.0f);
  EXPECT_EQ(d.GetAt(0), buffer);
  EXPECT_EQ(Channel(d, 1), (std::vector<float>{7, 8}));
  d.Assign(&other, 3, 2.0f);
  EXPECT_EQ(d.GetNumSamples(), 3u);
  EXPECT_EQ(Channel(d, 1), (std::vector<float>{7, 7, 8}));

  CDspRec copy;
  copy = d;
  EXPECT_NE(copy.GetAt(0), d.GetAt(0));
  d.SetAll(0.0f);
  EXPECT_EQ(Channel(copy, 1), (std::vector<float>{7, 7, 8}));
  EXPECT_EQ(copy.GetTime().GetValue(), d.GetTime().GetValue());
  EXPECT_EQ(copy.GetEndTime().GetValue(), d.GetEndTime().GetValue());
  copy.SetAt(1, 5.0f);
  copy.SetAt(0, 2, -1.0f);
  EXPECT_EQ(Channel(copy, 0), (std::vector<float>{5, 5, -1}));
  EXPECT_EQ(Channel(copy, 1), (std::vector<float>{5, 5, 5}));
}

TEST(DspRec, TheReviewProgramMakesOneByItsRunTimeClass) {
  std::unique_ptr<CObject> made(RUNTIME_CLASS(CDspRec)->CreateObject());
  ASSERT_NE(made, nullptr);
  auto* d = DYNAMIC_DOWNCAST(CDspRec, made.get());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetNumChannels(), 0u);
  EXPECT_EQ(d->GetNumSamples(), 0u);
  const CFmtSigRec record = Record({{1, 2, 3, 4}});
  d->Assign(&record, 2, 4.0f);
  EXPECT_EQ(Channel(*d, 0), (std::vector<float>{1, 4}));
}

TEST(DspRec, IndexesOutsideTheCountsAreReported) {
  const CFmtSigRec record = Record({{1, 2}, {3, 4}});
  CDspRec d;
  d.Assign(&record, 2, 2.0f);
  wbtest::AssertCounter reports;
  EXPECT_EQ(d.GetAt(2), nullptr);
  EXPECT_EQ(d.GetAt(0, 2), 0.0f);
  EXPECT_EQ(d.GetAt(2, 0), 0.0f);
  d.SetAt(2, 9.0f);
  d.SetAt(0, 2, 9.0f);
  d.SetAt(2, 1, 9.0f);
  EXPECT_EQ(reports.Units(), std::vector<std::string>(6, "DSPREC"));
  EXPECT_EQ(Channel(d, 0), (std::vector<float>{1, 2}));
  EXPECT_EQ(Channel(d, 1), (std::vector<float>{3, 4}));
}

}  // namespace
