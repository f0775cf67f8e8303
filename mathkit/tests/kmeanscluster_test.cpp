/*
 * Runs the k-means clustering and its single steps on small tables whose feature values are the
 * input samples themselves, so that expected seeds and classes can be worked out by hand. A test
 * fills a table, binds the clusters to it, sets seeds directly or through SeedInit, runs a step
 * and reads back seeds and classes. The class of a segment is shared state: what the clusters
 * assign is read from the table. Class 0 holds the unclassified segments, and seed k stands for
 * class k + 1.
 */
#include "mathkit/kmeanscluster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "mathkit/numeric.h"

namespace {

// One inner vector per segment or seed, one value per feature. The seed and centroid accessors
// take the indices the other way round, feature first.
typedef std::vector<std::vector<double>> PointList;

// Each segment covers numFeat samples, which are its feature values.
class PointTable : public CSegmentFeature {
 public:
  double ComputeFeature(const float* samples, DWORD first, DWORD, DWORD feature) override {
    return samples[first + feature];
  }
  // The first point sets the number of features, so the list must not be empty and all points need
  // the same length. A failed ASSERT leaves only this function; the calling test runs on.
  void Fill(const PointList& points) {
    const DWORD features = static_cast<DWORD>(points.at(0).size());
    char error[256];
    ASSERT_EQ(Init(features, error), 1);
    std::vector<float> samples;
    std::vector<DWORD> ends;
    for (const std::vector<double>& p : points) {
      for (double v : p) samples.push_back(static_cast<float>(v));
      // Ends are the indices of the last sample of each segment, inclusive: points of two features
      // end at 1, 3, 5.
      ends.push_back(static_cast<DWORD>(samples.size() - 1));
    }
    ASSERT_EQ(AppendBlock(samples.data(), ends.data(), static_cast<DWORD>(ends.size()), error), 1);
  }
};

// Opens the steps to the tests.
class Clusters : public CKMeansCluster {
 public:
  using CBaseCluster::Centroid;
  using CBaseCluster::ClustMerge;
  using CBaseCluster::ErrorThr;
  using CBaseCluster::GetCentroidAt;
  using CBaseCluster::GetClusMemberAt;
  using CBaseCluster::GetClustMemCtrAt;
  using CBaseCluster::GetNumSeed;
  using CBaseCluster::GetSeedAt;
  using CBaseCluster::MinError;
  using CBaseCluster::NonZeroSeeds;
  using CBaseCluster::SetClusMemberAt;
  using CKMeansCluster::ClusterGroups;
  using CKMeansCluster::ElimRedundClusters;
  using CKMeansCluster::GetSeedsFromCentroids;
  using CKMeansCluster::Kmeans;
  using CKMeansCluster::SeedInit;

  void Bind(PointTable& table) {
    char error[256];
    ASSERT_EQ(Init(&table, error), 1);
  }
  void Seeds(const PointList& seeds) {
    char error[256];
    ASSERT_EQ(SetNumSeed(static_cast<DWORD>(seeds.size()), error), 1);
    for (DWORD k = 0; k < seeds.size(); ++k)
      for (DWORD f = 0; f < seeds[k].size(); ++f) SetSeedAt(f, k, seeds[k][f]);
  }
  // Reads all GetNumSeed() slots, including the zeroed ones that compacting or merging leaves at
  // the end.
  PointList SeedPoints() const {
    PointList out(GetNumSeed());
    for (DWORD k = 0; k < out.size(); ++k)
      for (DWORD f = 0; f < GetNumFeat(); ++f) out[k].push_back(GetSeedAt(f, k));
    return out;
  }
};

PointList Line(const std::vector<double>& values) {
  PointList out;
  for (double v : values) out.push_back({v});
  return out;
}

class ClusterTest : public ::testing::Test {
 protected:
  void Use(const PointList& points) {
    table.Fill(points);
    clusters.Bind(table);
  }
  // Declared before the clusters, which hold on to its address, so it is destroyed after them.
  PointTable table;
  Clusters clusters;
  char error[256] = {};
};

TEST_F(ClusterTest, NonZeroSeedsCompactsAndMinErrorTakesTheLowerIndex) {
  Use({{1, 1}, {2, 2}});
  clusters.Seeds({{1, 0}, {0, 0}, {0, 2}});
  // Only a seed with all features zero counts as empty: (1, 0) and (0, 2) stay, (0, 0) moves
  // behind them, and the number of seeds remains 3.
  EXPECT_EQ(clusters.NonZeroSeeds(), 2u);
  EXPECT_EQ(clusters.GetNumSeed(), 3u);
  EXPECT_EQ(clusters.SeedPoints(), PointList({{1, 0}, {0, 2}, {0, 0}}));
  // Segment (1, 1) is equally near both seeds.
  EXPECT_EQ(clusters.MinError(0), 0u);
  clusters.Seeds({{5, 5}, {3, 3}, {1, 3}, {3, 1}});
  // The squared distances from (1, 1) are 32, 8, 4 and 4, so seeds 2 and 3 tie. From (2, 2) they
  // are 18, 2, 2 and 2, so seed 1 wins over two equals.
  EXPECT_EQ(clusters.MinError(0), 2u);
  EXPECT_EQ(clusters.MinError(1), 1u);
}

// Up to index 20 the error itself comes back, for example 25 % 7 = 4 at index 5. At index 25 the
// result covers errors 5 to 24 and leaves out the error at 25.
TEST_F(ClusterTest, ErrorThrIsTheSpreadOfTheTwentyErrorsBefore) {
  Use({{1}});
  std::vector<double> errors(30);
  for (size_t i = 0; i < errors.size(); ++i) errors[i] = static_cast<double>(i * i % 7);
  EXPECT_EQ(clusters.ErrorThr(errors.data(), 5), errors[5]);
  EXPECT_EQ(clusters.ErrorThr(errors.data(), 20), errors[20]);
  EXPECT_DOUBLE_EQ(clusters.ErrorThr(errors.data(), 25), std::sqrt(PrclCovar(errors.data() + 5, 20)));
}

// A merged pair is replaced by its mean, the later seeds move up and the freed slots become zero:
// 2 and 3 give 2.5 and the fourth slot ends as 0. The return value counts the seeds left, while
// GetNumSeed keeps the old size.
TEST_F(ClusterTest, ClustMergeJoinsCloseSeeds) {
  Use({{1}});
  struct Case {
    std::vector<double> seeds;
    DWORD left;
    std::vector<double> after;
  };
  const std::vector<Case> cases = {
      {{2, 3, 12, 22}, 3, {2.5, 12, 22, 0}},
      {{1, 1.5, 30}, 3, {1, 1.5, 30}},
      // Five seeds merge at most twice.
      {{10, 10.1, 10.2, 10.3, 100}, 3, {10.05, 10.25, 100, 0, 0}},
      // Far apart: nothing merges.
      {{100, 200, 300, 400}, 4, {100, 200, 300, 400}},
  };
  for (const Case& c : cases) {
    clusters.Seeds(Line(c.seeds));
    EXPECT_EQ(clusters.ClustMerge(), c.left);
    const PointList after = clusters.SeedPoints();
    ASSERT_EQ(after.size(), c.after.size());
    for (size_t k = 0; k < after.size(); ++k) EXPECT_NEAR(after[k][0], c.after[k], 1e-12) << k;
  }
}

// Class 2 holds segments 1 and 2, so its centroid is (2 + 4) / 2 = 3 and (20 + 40) / 2 = 30. The
// count of 3 includes class 0.
TEST_F(ClusterTest, CentroidCountsMembers) {
  Use({{1, 10}, {2, 20}, {4, 40}, {8, 80}});
  const std::vector<double> members = {0, 2, 2, 1};
  for (DWORD s = 0; s < 4; ++s) clusters.SetClusMemberAt(s, members[s]);
  EXPECT_EQ(table.GetClusterMemberAt(2), 2.0);
  ASSERT_EQ(clusters.Centroid(), 3u);
  const std::vector<int> counts = {1, 1, 2};
  for (DWORD c = 0; c < 3; ++c) EXPECT_EQ(clusters.GetClustMemCtrAt(c), counts[c]);
  EXPECT_EQ(clusters.GetCentroidAt(0, 2), 3.0);
  EXPECT_EQ(clusters.GetCentroidAt(1, 2), 30.0);
  EXPECT_EQ(clusters.GetCentroidAt(1, 1), 80.0);
}

TEST_F(ClusterTest, SeedInitSpreadsSeedsOverUsableSegments) {
  // 500 segments, every other one all zero; usable segment p has the value p + 1.
  PointList points;
  for (int p = 0; p < 250; ++p) {
    points.push_back({static_cast<double>(p + 1)});
    points.push_back({0.0});
  }
  Use(points);
  // Starts at -1, a value that neither outcome gives, so a call that fails to set it shows.
  int usable = -1;
  ASSERT_EQ(clusters.SeedInit(100, error, &usable), 1);
  EXPECT_EQ(usable, 1);
  const PointList seeds = clusters.SeedPoints();
  ASSERT_EQ(seeds.size(), 100u);
  // With 250 usable segments for 100 seeds the spacing is 2: seed 0 has the value 2, seed 98 has
  // 198. The last seed leaves this pattern and takes the last usable segment, 250.
  for (int k = 0; k < 99; ++k) ASSERT_EQ(seeds[k][0], 2.0 * k + 2) << k;
  EXPECT_EQ(seeds[99][0], 250.0);

  // Merged down to three: the closest pairs go first, every seed stays within the data.
  ASSERT_EQ(clusters.SeedInit(3, error, &usable), 1);
  ASSERT_EQ(clusters.GetNumSeed(), 3u);
  for (const std::vector<double>& seed : clusters.SeedPoints()) {
    EXPECT_GT(seed[0], 1.0);
    EXPECT_LE(seed[0], 250.0);
  }
}

TEST_F(ClusterTest, SeedInitWithoutUsableSegments) {
  Use({{0, 0}, {0, 0}});
  int usable = -1;
  EXPECT_EQ(clusters.SeedInit(2, error, &usable), 0);
  EXPECT_EQ(usable, 0);
  EXPECT_GT(std::strlen(error), 0u);
}

// The groups are interleaved, so segment s belongs to group s % 3, and segment 24 is all zero. The
// result 4 is three classes plus class 0. Which group gets which number is left open, hence the
// set.
TEST_F(ClusterTest, KmeansFindsSeparatedGroups) {
  PointList points;
  for (int i = 0; i < 8; ++i) {
    points.push_back({10.0 + 0.1 * i, 5.0});
    points.push_back({50.0 - 0.1 * i, 45.0});
    points.push_back({90.0 + 0.05 * i, 5.0 + 0.1 * i});
  }
  points.push_back({0.0, 0.0});
  Use(points);
  int usable = 0;
  ASSERT_EQ(clusters.SeedInit(3, error, &usable), 1);
  ASSERT_EQ(clusters.GetNumSeed(), 3u);
  ASSERT_EQ(clusters.Kmeans(error), 4);
  std::set<double> classes;
  for (int g = 0; g < 3; ++g) {
    const double first = table.GetClusterMemberAt(g);
    classes.insert(first);
    for (DWORD s = g; s < 24; s += 3) EXPECT_EQ(table.GetClusterMemberAt(s), first) << s;
  }
  EXPECT_EQ(classes, std::set<double>({1, 2, 3}));
  EXPECT_EQ(table.GetClusterMemberAt(24), 0.0);
  EXPECT_EQ(clusters.GetClusMemberAt(24), 0.0);
}

TEST_F(ClusterTest, KmeansSeedsEndAtTheMeansOfTheirMembers) {
  // Poor starting seeds: segments change seeds between passes, and each seed must shed the segments that
  // left it.
  Use(Line({1, 2, 3, 10, 11, 12, 6, 7}));
  clusters.Seeds(Line({1, 2}));
  ASSERT_EQ(clusters.Kmeans(error), 3);
  const PointList seeds = clusters.SeedPoints();
  // Recomputes the means from the final classes alone, independently of how the seeds moved during
  // the passes. A seed left with members 1, 2 and 3 must therefore stand at 2.
  ASSERT_EQ(clusters.Centroid(), 3u);
  for (DWORD k = 0; k < 2; ++k) EXPECT_NEAR(seeds[k][0], clusters.GetCentroidAt(0, k + 1), 1e-9) << k;
}

TEST_F(ClusterTest, KmeansRefusesSeedCountsItCannotMark) {
  Use({{1}, {1}});
  clusters.Seeds(PointList(100, std::vector<double>{1.0}));
  EXPECT_EQ(clusters.Kmeans(error), -1);
  clusters.Seeds(PointList(99, std::vector<double>{1.0}));
  // The result is 2 and not 100: all 99 seeds are equally near, ties go to the lowest index, and
  // both segments land in class 1.
  EXPECT_EQ(clusters.Kmeans(error), 2);
}

TEST(KmeansLimit, ASeedTakesAtMostOneHundredThousandSegmentsAPass) {
  for (const DWORD count : {100000u, 100001u}) {
    PointTable table;
    char error[256] = {};
    ASSERT_EQ(table.Init(1, error), 1);
    std::vector<float> samples(count, 1.0f);
    std::vector<DWORD> ends(count);
    // Each sample is a segment of its own, so all of them compete for the single seed.
    for (DWORD i = 0; i < count; ++i) ends[i] = i;
    ASSERT_EQ(table.AppendBlock(samples.data(), ends.data(), count, error), 1);
    Clusters clusters;
    clusters.Bind(table);
    clusters.Seeds({{1.0}});
    EXPECT_EQ(clusters.Kmeans(error), count == 100000u ? 2 : -1) << count;
    EXPECT_EQ(std::strlen(error) > 0, count == 100001u);
  }
}

// The minimum is exclusive: with 5 given, a class of 5 members goes and one of 6 stays, with the
// seed (6 + ... + 11) / 6 = 8.5. The features of dissolved segments are set to zero in the table,
// which makes them unusable for later seeding.
TEST_F(ClusterTest, SmallClassesAreDissolved) {
  // Class 1 has 5 members, class 2 has 6.
  PointList points;
  for (int i = 0; i < 11; ++i) points.push_back({static_cast<double>(i + 1)});
  Use(points);
  for (DWORD s = 0; s < 11; ++s) clusters.SetClusMemberAt(s, s < 5 ? 1.0 : 2.0);
  ASSERT_EQ(clusters.GetSeedsFromCentroids(5, error), 1);
  EXPECT_EQ(clusters.SeedPoints(), PointList({{8.5}}));
  for (DWORD s = 0; s < 11; ++s) EXPECT_EQ(table.GetSegmentFeatureAt(0, s), s < 5 ? 0.0 : s + 1.0) << s;

  // Now the only class has 11 members and the limit is 11, so no class survives; the call returns
  // 0 and leaves the seeds as they were.
  for (DWORD s = 0; s < 11; ++s) clusters.SetClusMemberAt(s, 2.0);
  EXPECT_EQ(clusters.GetSeedsFromCentroids(11, error), 0);
  EXPECT_EQ(clusters.SeedPoints(), PointList({{8.5}}));
}

// One character per seed: 'f' marks a seed that stands alone, a digit names its group. A single
// seed has nothing to group with and gets 'f'. Seventeen seeds are refused before any flag is
// written, as the '?' marks show.
TEST_F(ClusterTest, ClusterGroupsFlagsOutlyingSeeds) {
  Use({{1, 1, 1}});
  struct Case {
    PointList seeds;
    std::string flags;
  };
  const std::vector<Case> cases = {
      {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, "fff"},
      {Line({1, 2, 3, 4, 5, 6, 100}), "000000f"},
      {Line({7}), "f"},
  };
  for (const Case& c : cases) {
    clusters.Seeds(c.seeds);
    std::string flags(c.seeds.size(), '?');
    EXPECT_EQ(clusters.ClusterGroups(flags.data()), 1);
    EXPECT_EQ(flags, c.flags);
  }
  clusters.Seeds(Line(std::vector<double>(17, 1.0)));
  std::string flags(17, '?');
  EXPECT_EQ(clusters.ClusterGroups(flags.data()), 0);
  EXPECT_EQ(flags, std::string(17, '?'));
}

// Seeds flagged 'f' come first, unmerged. Group '0' holds 2, 3, 12 and 22, which merge to 2.5, 12
// and 22 as in the ClustMerge test. The seed 7, flagged 'x', is dropped. Here the number of seeds
// itself shrinks to 2 + 3 = 5.
TEST_F(ClusterTest, RedundantSeedsMergeWithinTheirGroup) {
  Use({{1}});
  clusters.Seeds(Line({2, 500, 3, 12, 900, 22, 7}));
  char flags[] = {'0', 'f', '0', '0', 'f', '0', 'x'};
  EXPECT_EQ(clusters.ElimRedundClusters(flags, error), 5);
  EXPECT_EQ(clusters.SeedPoints(), Line({500, 900, 2.5, 12, 22}));
}

}  // namespace
