/*
 * Turns a segment feature table into class numbers by way of the seed table held in the base
 * class. SeedInit fills that table from sampled segments and has SeedMerge thin them out; Kmeans
 * moves the seeds and leaves a class for each segment; GetSeedsFromCentroids turns those classes
 * back into seeds, and the flags from ClusterGroups steer ElimRedundClusters. The order of calls
 * matters, since a step works on the seeds or memberships that the previous one left behind.
 */
#include "mathkit/kmeanscluster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "mathkit/mathmessage.h"
#include "mathkit/numeric.h"

namespace {

const DWORD kMaxSeeds = 100;
// Membership of a segment with all-zero features during the passes; a seed index must stay below it.
const double kNullMember = 99.0;
// Seed indices run from 0 to 98 under this limit, so none can equal kNullMember.
const DWORD kMaxKmeansSeeds = 99;
const int kMaxPasses = 1000;
const int kMaxPassMembers = 100000;
const double kStopError = 0.00001;
const DWORD kMaxGroupSeeds = 16;
const char kOrdinary = '0';
const char kOutlying = 'f';

void WriteText(const char* text, char* buffer) {
  if (buffer == nullptr) return;
  std::strncpy(buffer, text, 255);
  buffer[255] = '\0';
}

}  // namespace

int CKMeansCluster::SeedInit(DWORD numCluster, char* error, int* usable) {
  *usable = 1;
  SetNumCluster(numCluster);
  const DWORD features = GetNumFeat();
  std::vector<DWORD> list;
  for (DWORD s = 0; s < GetTotNumSeg(); ++s)
    for (DWORD f = 0; f < features; ++f)
      if (GetSegmentFeatureAt(f, s) != 0.0) {
        list.push_back(s);
        break;
      }
  const DWORD n = static_cast<DWORD>(list.size());
  if (n == 0) {
    mathkit::WriteMessage(mathkit::kMsgNoNonZeroSegment, error);
    *usable = 0;
    return 0;
  }
  // Fewer than 100 candidates become one seed each; from 100 on they are sampled at an even step.
  // With n = 250 the step is 2, so list[1], list[3] .. list[197] are taken, then list[249] as the
  // last seed.
  DWORD seeds = n, step = 1;
  if (n >= kMaxSeeds) {
    seeds = kMaxSeeds;
    step = static_cast<DWORD>(std::floor(static_cast<float>(n) / static_cast<float>(kMaxSeeds)));
  }
  // The backup must come before SetNumSeed, because the old seeds are put back from it when the
  // new table cannot be made.
  if (!BackupSeed(error)) return 0;
  if (!SetNumSeed(seeds, error)) {
    RestoreSeedFromBackup(error);
    return 0;
  }
  auto placeSeed = [&](DWORD seed, DWORD segment) {
    for (DWORD f = 0; f < features; ++f) SetSeedAt(f, seed, GetSegmentFeatureAt(f, segment));
  };
  for (DWORD k = 1; k < seeds; ++k) placeSeed(k - 1, list[k * step - 1]);
  placeSeed(seeds - 1, list[n - 1]);

  const int merged = SeedMerge(error);
  if (merged < 0) return 0;
  if (merged == 0) {
    if (!RestoreSeedFromBackup(error)) return 0;
    mathkit::WriteMessage(mathkit::kMsgNoNonZeroSegment, error);
    *usable = 0;
    return 0;
  }
  if (static_cast<DWORD>(merged) != GetNumSeed() && !ResizeSeeds(static_cast<DWORD>(merged), error)) return 0;
  return 1;
}

int CKMeansCluster::SeedMerge(char* error) {
  // The loops below address seeds 0 .. m-1, so they count on NonZeroSeeds leaving the non-zero
  // seeds at the front of the table.
  const DWORD n = NonZeroSeeds();
  if (n == 0) {
    mathkit::WriteMessage(mathkit::kMsgNoNonZeroSeed, error);
    return -1;
  }
  const DWORD features = GetNumFeat();
  std::vector<double> maxF(features);
  double G = 0.0;
  for (DWORD f = 0; f < features; ++f) {
    maxF[f] = GetMaxSeed(f, n);
    if (f == 0 || maxF[f] > G) G = maxF[f];
  }
  // Without a common scale the feature with the largest values would dominate the distances.
  // Maxima 2 and 10 give G = 10 and factors 5 and 1; after the merging the factors 0.2 and 1 undo
  // this.
  for (DWORD f = 0; f < features; ++f)
    if (maxF[f] != 0.0) ScaleSeedFeature(G / maxF[f], f);

  DWORD m = n;
  // The subtraction in the loop is unsigned, so asking for more clusters than there are seeds
  // would wrap to a huge count without this test. 100 seeds and 8 clusters take 92 merges.
  if (GetNumCluster() <= n) {
    for (DWORD merge = 0; merge < n - GetNumCluster(); ++merge) {
      std::vector<double> D(static_cast<size_t>(m) * m);
      double largest = 0.0;
      for (DWORD i = 0; i < m; ++i)
        for (DWORD j = 0; j < m; ++j) {
          D[i * m + j] = SeedDistance(i, j);
          if ((i == 0 && j == 0) || D[i * m + j] > largest) largest = D[i * m + j];
        }
      // Lifting the diagonal above the largest distance keeps a seed from being its own closest
      // partner while m is above 1, and lets the search start at (0, 0).
      for (DWORD i = 0; i < m; ++i) D[i * m + i] = largest + 1.0;
      DWORD closeI = 0, closeJ = 0;
      for (DWORD i = 0; i < m; ++i)
        for (DWORD j = 0; j < m; ++j)
          if (D[i * m + j] < D[closeI * m + closeJ]) {
            closeI = i;
            closeJ = j;
          }
      // The pair's unweighted midpoint takes one slot; the other is zeroed so that the recount by
      // NonZeroSeeds leaves it out.
      for (DWORD f = 0; f < features; ++f) {
        SetSeedAt(f, closeI, (GetSeedAt(f, closeI) + GetSeedAt(f, closeJ)) / 2);
        SetSeedAt(f, closeJ, 0.0);
      }
      m = NonZeroSeeds();
      if (m == 0) {
        mathkit::WriteMessage(mathkit::kMsgNoNonZeroSeed, error);
        return -1;
      }
    }
  }
  if (G != 0.0)
    for (DWORD f = 0; f < features; ++f) ScaleSeedFeature(maxF[f] / G, f);
  if (m != GetNumSeed() && !ResizeSeeds(m, error)) return -1;
  return static_cast<int>(m);
}

int CKMeansCluster::Kmeans(char* error) {
  const DWORD seeds = GetNumSeed();
  if (seeds == 0) {
    mathkit::WriteMessage(mathkit::kMsgNoNonZeroSeed, error);
    return -1;
  }
  if (seeds > kMaxKmeansSeeds) {
    WriteText("K-means clustering takes at most 99 seeds.", error);
    return -1;
  }
  const DWORD features = GetNumFeat();
  const DWORD segments = GetTotNumSeg();
  std::vector<double> errors(kMaxPasses, 0.0);
  ResetClusMember();
  ResetClusMemberOld();
  // The running counts carry over from pass to pass because the incremental means need them;
  // inPass restarts at 0 and serves only the overflow check.
  std::vector<int> running(seeds, 0), inPass(seeds);

  for (int pass = 0; pass < kMaxPasses; ++pass) {
    std::fill(inPass.begin(), inPass.end(), 0);
    if (!BackupSeed(error)) return -2;
    for (DWORD s = 0; s < segments; ++s) {
      const std::vector<double> x = SegmentPoint(s);
      double squares = 0.0;
      for (double v : x) squares += v * v;
      if (squares == 0.0) {
        SetClusMemberAt(s, kNullMember);
        continue;
      }
      const DWORD k = MinError(static_cast<int>(s));
      const int nk = ++running[k];
      if (++inPass[k] > kMaxPassMembers) {
        mathkit::WriteMessage(mathkit::kMsgSeedOverflow, error);
        return -1;
      }
      SetClusMemberAt(s, static_cast<double>(k));
      // Incremental mean: 2 members at mean 2 joined by x = 5 give (2 * 2 + 5) / 3 = 3. The first
      // segment to join a seed has nk = 1 in the first pass and so replaces the start position
      // outright.
      for (DWORD f = 0; f < features; ++f)
        SetSeedAt(f, k, ((nk - 1) * GetSeedAt(f, k) + x[f]) * (1.0 / nk));
      // Removal reverses the mean: 3 members at mean 3 losing x = 5 give (3 * 3 - 5) / 2 = 2. When
      // the old and new seed are the same, joining and leaving cancel out except for rounding.
      if (pass >= 1) {
        // The segment leaves the seed of its previous pass; a seed losing its last member stays where it is.
        const DWORD j = static_cast<DWORD>(static_cast<int>(GetClusMemberOldAt(s)));
        const int nj = running[j];
        if (nj > 1)
          for (DWORD f = 0; f < features; ++f) SetSeedAt(f, j, (nj * GetSeedAt(f, j) - x[f]) * (1.0 / (nj - 1)));
        --running[j];
      }
    }
    // Either this pass's error or ErrorThr over the errors recorded so far can end the passes.
    // Running through all 1000 passes ends the loop too and is not reported as a failure.
    const double e = ErrorStop();
    errors[pass] = e;
    if (e <= kStopError) break;
    if (ErrorThr(errors.data(), pass) <= kStopError) break;
    // The next pass reads these memberships to know which seed a segment leaves, so they are saved
    // only once the whole pass is done.
    SaveClusMemberToClusMemberOld();
  }
  // Seed indices become class numbers: the null mark 99 turns into 0 and seed 4 into class 5. If 5
  // is the highest class, the result is 6.
  for (DWORD s = 0; s < segments; ++s) {
    const double m = GetClusMemberAt(s);
    SetClusMemberAt(s, m == kNullMember ? 0.0 : m + 1.0);
  }
  return static_cast<int>(GetMaxClusMember()) + 1;
}

int CKMeansCluster::GetSeedsFromCentroids(int minMembers, char* error) {
  const DWORD classes = Centroid();
  std::vector<DWORD> kept;
  // Class 0 is passed over. A class with exactly minMembers members is dropped too, and its
  // segments' features are zeroed even when no class is kept and the result is 0.
  for (DWORD c = 1; c < classes; ++c) {
    if (GetClustMemCtrAt(c) > minMembers) {
      kept.push_back(c);
      continue;
    }
    for (DWORD s = 0; s < GetTotNumSeg(); ++s)
      if (GetClusMemberAt(s) == static_cast<double>(c)) ResetFeatureOfSegment(s);
  }
  if (kept.empty()) return 0;
  if (!SetNumSeed(static_cast<DWORD>(kept.size()), error)) return -1;
  for (DWORD k = 0; k < kept.size(); ++k)
    for (DWORD f = 0; f < GetNumFeat(); ++f) SetSeedAt(f, k, GetCentroidAt(f, kept[k]));
  return static_cast<int>(kept.size());
}

int CKMeansCluster::ClusterGroups(char* const flags) {
  const DWORD n = GetNumSeed();
  if (n > kMaxGroupSeeds) return 0;
  std::vector<double> meanDistance(n, 0.0);
  for (DWORD i = 0; i < n; ++i) {
    for (DWORD j = 0; j < n; ++j) meanDistance[i] += SeedDistance(j, i);
    meanDistance[i] /= n;
  }
  double mean = 0.0;
  for (double d : meanDistance) mean += d;
  mean /= n;
  std::vector<double> deviation(n);
  for (DWORD i = 0; i < n; ++i) deviation[i] = meanDistance[i] - mean;
  const double sd = n > 1 ? std::sqrt(PrclCovar(deviation.data(), static_cast<int>(n))) : 0.0;
  // One deviation cannot exceed (n - 1) / sqrt(n) standard deviations, about 1.79 for 5 seeds, so
  // singling out a seed takes at least 6. With sd = 0, as for a single seed, the strict comparison
  // flags every seed 'f'.
  for (DWORD i = 0; i < n; ++i) flags[i] = std::fabs(deviation[i]) < 2.0 * sd ? kOrdinary : kOutlying;
  return 1;
}

int CKMeansCluster::ElimRedundClusters(char* const flags, char* error) {
  const DWORD features = GetNumFeat();
  typedef std::vector<std::vector<double>> Group;  // points, one per seed
  Group far, near;
  // The points are copied out first because the seed table becomes the work area for merging each
  // group. The flags must still match the current seed order.
  for (DWORD k = 0; k < GetNumSeed(); ++k) {
    std::vector<double> point(features);
    for (DWORD f = 0; f < features; ++f) point[f] = GetSeedAt(f, k);
    if (flags[k] == kOutlying) far.push_back(point);
    if (flags[k] == kOrdinary) near.push_back(point);
  }
  if (!BackupSeed(error)) return -2;
  auto mergeGroup = [&](Group& group) {
    if (!SetNumSeed(static_cast<DWORD>(group.size()), error)) return false;
    for (DWORD k = 0; k < group.size(); ++k)
      for (DWORD f = 0; f < features; ++f) SetSeedAt(f, k, group[k][f]);
    const DWORD left = ClustMerge();
    group.resize(left);
    for (DWORD k = 0; k < left; ++k)
      for (DWORD f = 0; f < features; ++f) group[k][f] = GetSeedAt(f, k);
    return true;
  };
  // Groups of one or two points skip the merge and are kept as they are.
  if (far.size() > 2) {
    if (!mergeGroup(far) || !RestoreSeedFromBackup(error)) return -2;
  }
  if (near.size() > 2 && !mergeGroup(near)) return -2;
  if (!SetNumSeed(static_cast<DWORD>(far.size() + near.size()), error)) return -2;
  DWORD k = 0;
  for (const Group* group : {&far, &near})
    for (const std::vector<double>& point : *group) {
      for (DWORD f = 0; f < features; ++f) SetSeedAt(f, k, point[f]);
      ++k;
    }
  return static_cast<int>(GetNumSeed());
}
