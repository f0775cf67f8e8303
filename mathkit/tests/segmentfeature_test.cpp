/*
 * These tests drive a segment feature table through a small subclass whose features are easy to
 * work out by hand. Samples go in block by block with a list of segment ends, and the getters must
 * then give back the bounds, the block and section records and the computed features. Further
 * tests cover refusal before Init, growth past 100 records, the log transform, and backup with
 * restore. The fixture calls Init for three features first, because AppendBlock refuses to work
 * without it.
 */
#include "mathkit/segmentfeature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Feature 0: sum of the segment's samples; feature 1: its last sample; feature 2: number of calls so far.
class SumTable : public CSegmentFeature {
 public:
  // Both first and last belong to the segment. The counter is raised before the feature is chosen,
  // so feature 2 includes the current call and is 1 on the very first one.
  double ComputeFeature(const float* samples, DWORD first, DWORD last, DWORD feature) override {
    ++calls;
    if (feature == 1) return samples[last];
    if (feature == 2) return calls;
    double sum = 0;
    for (DWORD i = first; i <= last; ++i) sum += samples[i];
    return sum;
  }
  int calls = 0;
};

SYSTEMTIME Time(WORD hour) {
  SYSTEMTIME t{};
  t.wYear = 2024;
  t.wHour = hour;
  return t;
}

class SegmentFeatureTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so the tests can rely on a table with
  // three features.
  void SetUp() override { ASSERT_EQ(table.Init(3, error), 1); }
  SumTable table;
  char error[256] = {};
};

TEST_F(SegmentFeatureTest, BlocksAreCutAtTheSegmentEnds) {
  std::vector<float> samples(15);
  for (int i = 0; i < 15; ++i) samples[i] = static_cast<float>(i);
  const SYSTEMTIME first = Time(8), second = Time(9);
  table.NewSection(&first, 11);
  // Ends are inclusive, and a segment starts one past the previous end: 0-4, 5-9 and 10-14.
  const DWORD ends[] = {4, 9, 14};
  ASSERT_EQ(table.AppendBlock(samples.data(), ends, 3, error), 1);
  // A block without segments is accepted and still gets a record, which is why the next block has
  // index 2.
  ASSERT_EQ(table.AppendBlock(samples.data(), ends, 0, error), 1);
  table.NewSection(&second, 12);
  ASSERT_EQ(table.AppendBlock(samples.data(), ends, 1, error), 1);

  struct Expected {
    DWORD start, end, block;
    double sum;
  };
  // With samples[i] = i the sums are 0+1+2+3+4 = 10, then 35 and 60. The last row starts at 0
  // again because positions count from the start of the block.
  const std::vector<Expected> expected = {{0, 4, 0, 10}, {5, 9, 0, 35}, {10, 14, 0, 60}, {0, 4, 2, 10}};
  ASSERT_EQ(table.GetTotNumSeg(), expected.size());
  for (DWORD s = 0; s < expected.size(); ++s) {
    EXPECT_EQ(table.GetSegmentStartSampAt(s), expected[s].start) << s;
    EXPECT_EQ(table.GetSegmentEndSampAt(s), expected[s].end) << s;
    EXPECT_EQ(table.GetSegmentDurationAt(s), 5.0) << s;
    EXPECT_EQ(table.GetSegmentBlockIdxAt(s), expected[s].block) << s;
    EXPECT_EQ(table.GetClusterMemberAt(s), 0.0) << s;
    EXPECT_EQ(table.GetSegmentFeatureAt(0, s), expected[s].sum) << s;
    EXPECT_EQ(table.GetSegmentFeatureAt(1, s), static_cast<double>(expected[s].end)) << s;
  }
  // The block number starts again at 0 with the new section, while the block index runs on.
  const std::vector<DWORD> blockNumbers = {0, 1, 0}, segCounts = {3, 0, 1};
  for (DWORD b = 0; b < 3; ++b) {
    EXPECT_EQ(table.GetBlockNumInSection(b), blockNumbers[b]);
    EXPECT_EQ(table.GetNumSegInBlock(b), segCounts[b]);
  }
  EXPECT_EQ(table.GetBlockSectionStartTime(1)->wHour, 8);
  EXPECT_EQ(table.GetSegmentSectionStartTime(3)->wHour, 9);
  // The argument is a segment index: segment 2 is the last one of the section numbered 11, segment
  // 3 the first of section 12.
  EXPECT_EQ(table.GetSectionStartNumber(2), 11u);
  EXPECT_EQ(table.GetSectionStartNumber(3), 12u);
}

TEST(SegmentFeature, NothingIsAppendedBeforeInit) {
  SumTable table;
  char error[256] = "stale";
  const float samples[] = {1.0f};
  const DWORD ends[] = {0};
  EXPECT_EQ(table.IsInitDone(), 0);
  // The refusal comes before any feature is computed, as the call counter below shows.
  EXPECT_EQ(table.AppendBlock(samples, ends, 1, error), 0);
  EXPECT_EQ(table.GetTotNumSeg(), 0u);
  EXPECT_EQ(table.calls, 0);
}

TEST_F(SegmentFeatureTest, GrowsAtTheHundredAndFirstSegment) {
  std::vector<float> samples(1000, 1.0f);
  std::vector<DWORD> ends(101);
  for (DWORD i = 0; i < ends.size(); ++i) ends[i] = i;
  // The first block brings exactly 100 segments, so the next one appended is the 101st.
  ASSERT_EQ(table.AppendBlock(samples.data(), ends.data(), 100, error), 1);
  // 110 blocks also take the block records past their first 100.
  for (int b = 0; b < 110; ++b) ASSERT_EQ(table.AppendBlock(samples.data(), ends.data() + 100, 1, error), 1);
  const double* after = table.GetAllSegAtFeature(2);
  ASSERT_EQ(table.GetTotNumSeg(), 210u);
  // Three features are computed per segment and feature 2 comes last of them, so segment s sees
  // call 3s + 3: 3 for segment 0, 630 for segment 209.
  for (DWORD s = 0; s < 210; ++s) ASSERT_EQ(after[s], 3.0 * s + 3) << s;
  EXPECT_EQ(table.GetSegmentEndSampAt(209), 100u);
  EXPECT_EQ(table.GetSegmentBlockIdxAt(209), 110u);
  EXPECT_EQ(table.GetBlockNumInSection(110), 110u);
}

TEST_F(SegmentFeatureTest, LogStopsAtTheFirstValueNotAboveZero) {
  std::vector<float> samples = {0.0f, -1.0f, 5.0f};
  const DWORD ends[] = {0, 1, 2};
  ASSERT_EQ(table.AppendBlock(samples.data(), ends, 3, error), 1);
  EXPECT_EQ(table.LogSegFeature(0), 0);
  // The transform is log10(v + 0.000001), so a value of 0 becomes -6.
  EXPECT_NEAR(table.GetSegmentFeatureAt(0, 0), -6.0, 1e-9);
  // The value that stops the pass keeps the added offset, -1 + 0.000001, but gets no logarithm;
  // the 5.0 after it is untouched.
  EXPECT_DOUBLE_EQ(table.GetSegmentFeatureAt(0, 1), -0.999999);
  EXPECT_EQ(table.GetSegmentFeatureAt(0, 2), 5.0);
  // Feature 2 holds 3, 6, 9: all transformed.
  EXPECT_EQ(table.LogSegFeature(2), 1);
  EXPECT_DOUBLE_EQ(table.GetSegmentFeatureAt(2, 2), std::log10(9.000001));
}

TEST_F(SegmentFeatureTest, BackupIsRestoredOnce) {
  std::vector<float> samples = {1.0f, 2.0f, 4.0f};
  const DWORD ends[] = {0, 1, 2};
  ASSERT_EQ(table.AppendBlock(samples.data(), ends, 3, error), 1);
  table.ScaleSegFeature(10.0, 0);
  table.RetrieveSegmentFeaturesFromBackup();
  // Without a backup the restore changes nothing, so the scaled 4 * 10 stays.
  EXPECT_EQ(table.GetSegmentFeatureAt(0, 2), 40.0);

  ASSERT_EQ(table.BackupSegmentFeatures(error), 1);
  table.ScaleSegFeature(0.3, 0);
  table.ResetFeatureOfSegment(1);
  table.RetrieveSegmentFeaturesFromBackup();
  const std::vector<double> restored = {10.0, 20.0, 40.0};
  for (DWORD s = 0; s < 3; ++s) EXPECT_EQ(table.GetSegmentFeatureAt(0, s), restored[s]);
  // The reset cleared segment 1 in the other features too, so the backup has to cover more than
  // feature 0.
  EXPECT_EQ(table.GetSegmentFeatureAt(1, 1), 2.0);

  table.ScaleSegFeature(2.0, 0);
  table.RetrieveSegmentFeaturesFromBackup();
  // The first restore used up the backup, so this second one leaves the doubled 10 as it is.
  EXPECT_EQ(table.GetSegmentFeatureAt(0, 0), 20.0);

  // Copies own their values.
  SumTable copy(table);
  copy.SetSegmentFeatureAt(0, 0, -1.0);
  EXPECT_EQ(table.GetSegmentFeatureAt(0, 0), 20.0);
}

}  // namespace
