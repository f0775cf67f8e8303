/*
 * Provides the working state and the single steps from which a derived class builds its clustering
 * passes: finding the nearest seed, averaging members into centroids, measuring seed movement and
 * merging close seeds. Init must come first, because it binds the table and sizes the rows that
 * the other steps index directly. Memberships are doubles that serve as cluster indices and are
 * mirrored into the table. SeedDistance and NonZeroSeeds share the scratch buffer m_work, so its
 * content does not outlast either call.
 */
#include "mathkit/basecluster.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "mathkit/mathmessage.h"
#include "mathkit/numeric.h"

namespace {

const double kMergeThreshold = 0.3;
// Larger than any distance: the starting point of the closest-pair search.
const double kFarAway = 1e100;
// The pass errors whose spread decides convergence.
const int kErrorWindow = 20;

}  // namespace

int CBaseCluster::Init(CSegmentFeature* table, char* error) {
  try {
    m_table = table;
    const DWORD segments = table->GetTotNumSeg();
    const DWORD features = table->GetNumFeat();
    m_member.assign(segments, 0.0);
    m_memberOld.assign(segments, 0.0);
    m_work.assign(features, 0.0);
    m_mergeThreshold = kMergeThreshold;
    m_numSeed = 0;
    m_seeds.assign(features, std::vector<double>());
    m_seedBackup.assign(features, std::vector<double>());
    m_centroids.assign(features, std::vector<double>());
    m_memberCounts.clear();
    // The backup count has to return to 0 together with its emptied rows: CopySeed sizes rows only
    // when the counts differ, so an old count equal to the new one would make it copy into empty
    // rows.
    m_backupSeedCount = 0;
    m_numCentroid = 0;
  } catch (const std::bad_alloc&) {
    mathkit::WriteMessage(mathkit::kMsgNoMemory, error);
    return 0;
  }
  m_initDone = 1;
  return 1;
}

double CBaseCluster::GetMaxSeed(DWORD feature, DWORD count) const {
  const std::vector<double>& seeds = m_seeds[feature];
  double largest = seeds[0];
  for (DWORD k = 1; k < count; ++k) largest = std::max(largest, seeds[k]);
  return largest;
}

void CBaseCluster::ScaleSeedFeature(double factor, DWORD feature) {
  for (DWORD k = 0; k < m_numSeed; ++k) m_seeds[feature][k] *= factor;
}

void CBaseCluster::SetClusMemberAt(DWORD s, double value) {
  m_member[s] = value;
  m_table->SetClusterMemberAt(s, value);
}

void CBaseCluster::ResetClusMember() {
  // Going through SetClusMemberAt clears the table's copy as well; the old memberships exist only
  // here.
  for (DWORD s = 0; s < m_member.size(); ++s) SetClusMemberAt(s, 0.0);
}

void CBaseCluster::ResetClusMemberOld() { std::fill(m_memberOld.begin(), m_memberOld.end(), 0.0); }

double CBaseCluster::GetMaxClusMember() const {
  double largest = 0.0;
  for (size_t s = 0; s < m_member.size(); ++s)
    if (s == 0 || m_member[s] > largest) largest = m_member[s];
  return largest;
}

std::vector<double> CBaseCluster::SegmentPoint(DWORD s) const {
  std::vector<double> point(GetNumFeat());
  for (DWORD f = 0; f < point.size(); ++f) point[f] = m_table->GetSegmentFeatureAt(f, s);
  return point;
}

double CBaseCluster::SeedDistance(DWORD a, DWORD b) {
  for (DWORD f = 0; f < m_work.size(); ++f) m_work[f] = m_seeds[f][a] - m_seeds[f][b];
  return PrclNorm(m_work.data(), static_cast<int>(m_work.size()));
}

DWORD CBaseCluster::NonZeroSeeds() {
  const DWORD features = GetNumFeat();
  DWORD j = 0;
  // j is the next free front place and never passes k, so moving a seed overwrites only a place
  // already handled. With seeds A, 0, B the zero point is skipped, B moves to index 1, index 2 is
  // zeroed and the result is 2.
  for (DWORD k = 0; k < m_numSeed; ++k) {
    for (DWORD f = 0; f < features; ++f) m_work[f] = m_seeds[f][k];
    if (PrclNorm(m_work.data(), static_cast<int>(features)) == 0.0) continue;
    if (j != k) {
      for (DWORD f = 0; f < features; ++f) {
        m_seeds[f][j] = m_seeds[f][k];
        m_seeds[f][k] = 0.0;
      }
    }
    ++j;
  }
  m_numNonZeroSeed = j;
  return j;
}

DWORD CBaseCluster::MinError(int segment) {
  const DWORD features = GetNumFeat();
  DWORD best = 0;
  double bestDistance = 0.0;
  for (DWORD k = 0; k < m_numSeed; ++k) {
    double sum = 0.0;
    for (DWORD f = 0; f < features; ++f) {
      // Squared distances rank the seeds as the distances themselves would, so no root is needed.
      const double d = m_table->GetSegmentFeatureAt(f, static_cast<DWORD>(segment)) - m_seeds[f][k];
      sum += d * d;
    }
    if (k == 0 || sum < bestDistance) {
      best = k;
      bestDistance = sum;
    }
  }
  return best;
}

// BackupSeed must have run since the seed count last grew, because the backup is read at every
// index below m_numSeed.
double CBaseCluster::ErrorStop() const {
  double sum = 0.0;
  for (DWORD f = 0; f < m_seeds.size(); ++f)
    for (DWORD k = 0; k < m_numSeed; ++k) {
      const double d = m_seeds[f][k] - m_seedBackup[f][k];
      sum += d * d;
    }
  return std::sqrt(sum);
}

double CBaseCluster::ErrorThr(double* errors, int n) const {
  if (n <= kErrorWindow) return errors[n];
  // The window ends before errors[n]: for n = 25 it covers errors[5] to errors[24].
  return std::sqrt(PrclCovar(errors + n - kErrorWindow, kErrorWindow));
}

DWORD CBaseCluster::Centroid() {
  const DWORD features = GetNumFeat();
  // Memberships index the arrays below and so must not be negative. Memberships 0, 2, 2 give three
  // centroids with counts 1, 0, 2; the unused centroid 1 stays at zero, as the count test below
  // avoids dividing by 0. Without segments the result is one empty centroid.
  m_numCentroid = static_cast<DWORD>(static_cast<int>(GetMaxClusMember()) + 1);
  m_memberCounts.assign(m_numCentroid, 0);
  for (DWORD f = 0; f < features; ++f) m_centroids[f].assign(m_numCentroid, 0.0);
  for (DWORD s = 0; s < m_member.size(); ++s) {
    const int c = static_cast<int>(m_member[s]);
    ++m_memberCounts[c];
    for (DWORD f = 0; f < features; ++f) m_centroids[f][c] += m_table->GetSegmentFeatureAt(f, s);
  }
  for (DWORD c = 0; c < m_numCentroid; ++c)
    if (m_memberCounts[c] != 0)
      for (DWORD f = 0; f < features; ++f) m_centroids[f][c] /= m_memberCounts[c];
  return m_numCentroid;
}

DWORD CBaseCluster::ClustMerge() {
  m_numNonZeroSeed = m_numSeed;
  const DWORD N = m_numNonZeroSeed;
  // Every round measures all remaining pairs anew, since a merge changes both the mean and the
  // closest pair. With four seeds only one round runs: if the six distances sum to 36, the mean is
  // 6 and the limit 1.8, so a closest pair at 1 merges while one at 2 ends the loop.
  for (DWORD step = 1; step + 2 < N; ++step) {
    double sum = 0.0, smallest = kFarAway;
    DWORD pairs = 0, closeI = 0, closeJ = 0;
    for (DWORD i = 0; i < m_numNonZeroSeed; ++i)
      for (DWORD j = i + 1; j < m_numNonZeroSeed; ++j) {
        const double d = SeedDistance(i, j);
        sum += d;
        ++pairs;
        if (d < smallest) {
          smallest = d;
          closeI = i;
          closeJ = j;
        }
      }
    // Fewer than two seeds left (merged means at the origin vanish): nothing to merge.
    if (pairs == 0 || m_mergeThreshold * (sum / pairs) <= smallest) break;
    for (std::vector<double>& seeds : m_seeds) {
      // The merged seed is the plain midpoint of the two, whatever their member counts.
      seeds[closeI] = (seeds[closeI] + seeds[closeJ]) / 2;
      seeds[closeJ] = 0.0;
    }
    // Closes the gap left at closeJ, because the pair search looks only at the first
    // m_numNonZeroSeed places.
    m_numNonZeroSeed = NonZeroSeeds();
  }
  return m_numNonZeroSeed;
}

int CBaseCluster::CopySeed(Points& destination, DWORD& destinationCount, const Points& source, DWORD sourceCount,
                           char* error) {
  try {
    // Equal counts mean that the rows already have the right size, so repeated backups reuse their
    // memory. The count is a reference, which is how a restore also brings back m_numSeed.
    if (destinationCount != sourceCount) {
      destinationCount = sourceCount;
      for (std::vector<double>& d : destination) d.assign(sourceCount, 0.0);
    }
    for (size_t f = 0; f < destination.size(); ++f)
      std::copy(source[f].begin(), source[f].begin() + sourceCount, destination[f].begin());
  } catch (const std::bad_alloc&) {
    mathkit::WriteMessage(mathkit::kMsgNoMemory, error);
    return 0;
  }
  return 1;
}

int CBaseCluster::BackupSeed(char* error) {
  return CopySeed(m_seedBackup, m_backupSeedCount, m_seeds, m_numSeed, error);
}

int CBaseCluster::RestoreSeedFromBackup(char* error) {
  return CopySeed(m_seeds, m_numSeed, m_seedBackup, m_backupSeedCount, error);
}

int CBaseCluster::SetNumSeed(DWORD count, char* error) {
  try {
    for (std::vector<double>& seeds : m_seeds) seeds.assign(count, 0.0);
  } catch (const std::bad_alloc&) {
    mathkit::WriteMessage(mathkit::kMsgNoMemory, error);
    return 0;
  }
  // Reached only once every feature's row has the new size; a failed allocation leaves m_numSeed
  // as it was.
  m_numSeed = count;
  return 1;
}

int CBaseCluster::ResizeSeeds(DWORD count, char* error) {
  try {
    for (std::vector<double>& seeds : m_seeds) seeds.resize(count, 0.0);
  } catch (const std::bad_alloc&) {
    mathkit::WriteMessage(mathkit::kMsgNoMemory, error);
    return 0;
  }
  m_numSeed = count;
  return 1;
}
