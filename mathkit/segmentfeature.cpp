/*
 * Grows a table of segments in steps of 100 rows and fills each row's feature values through the
 * deriving class's ComputeFeature. Init must succeed first; NewSection then sets the start time
 * and number that the public AppendBlock stamps on a block record before adding its segments one
 * by one. Values lie feature by feature, so m_values[f][s] and m_segments[s] describe the same
 * segment. Scaling, logarithm, backup and restore work on the rows already in use.
 */
#include "mathkit/segmentfeature.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "mathkit/mathmessage.h"

namespace {

const DWORD kInitialCapacity = 100;
const DWORD kGrowth = 100;
// Keeps the logarithm of a zero feature finite.
const double kLogOffset = 0.000001;

}  // namespace

// SYSTEMTIME has no initialiser of its own; zeroed, it gives blocks appended before the first
// NewSection a defined start time.
CSegmentFeature::CSegmentFeature() { std::memset(&m_sectionStartTime, 0, sizeof m_sectionStartTime); }

// Also empties a table already in use: counts return to 0 and the backup is dropped, but the
// current section and its block number stay.
int CSegmentFeature::Init(DWORD numFeat, char* error) {
  try {
    m_segCapacity = kInitialCapacity;
    m_segGrowth = kGrowth;
    m_totNumSeg = 0;
    m_blockCapacity = kInitialCapacity;
    m_blockGrowth = kGrowth;
    m_blockCount = 0;
    m_numFeat = numFeat;
    m_values.assign(numFeat, std::vector<double>(kInitialCapacity, 0.0));
    m_backup.assign(numFeat, std::vector<double>());
    m_backupValid = 0;
    m_segments.assign(kInitialCapacity, tagSEGMENT{});
    m_blocks.assign(kInitialCapacity, tagBLOCK{});
  } catch (const std::bad_alloc&) {
    mathkit::WriteMessage(mathkit::kMsgNoMemory, error);
    return 0;
  }
  // Set last, so that after a failed first Init AppendBlock still refuses to run.
  m_initDone = 1;
  return 1;
}

void CSegmentFeature::NewSection(const SYSTEMTIME* startTime, DWORD startNumber) {
  m_sectionStartTime = *startTime;
  m_sectionStartNumber = startNumber;
  m_blockNumInSection = 0;
}

int CSegmentFeature::AppendBlock(const float* samples, const DWORD* segmentEnds, DWORD numSeg, char* error) {
  // Before Init there are no arrays to grow.
  if (!m_initDone) {
    if (error != nullptr) error[0] = '\0';
    return 0;
  }
  tagBLOCK block{};
  block.sectionStartNumber = m_sectionStartNumber;
  block.blockNumInSection = m_blockNumInSection;
  block.numSegInBlock = numSeg;
  block.sectionStartTime = m_sectionStartTime;
  // The record goes in before its segments, which makes m_blockCount - 1 the index they refer to.
  if (!AppendBlock(&block, error)) return 0;
  for (DWORD i = 0; i < numSeg; ++i) {
    tagSEGMENT segment{};
    segment.blockIdx = m_blockCount - 1;
    // Segments adjoin: ends 9 and 24 give samples 0 to 9 and 10 to 24, with durations 10 and 15.
    // The ends must not descend, since the unsigned difference would wrap to a huge duration.
    segment.startSamp = i == 0 ? 0 : segmentEnds[i - 1] + 1;
    segment.endSamp = segmentEnds[i];
    segment.clusterMember = 0.0;
    segment.duration = i == 0 ? static_cast<double>(segmentEnds[0] + 1)
                              : static_cast<double>(static_cast<DWORD>(segmentEnds[i] - segmentEnds[i - 1]));
    if (!AppendSegment(samples, &segment, error)) return 0;
  }
  ++m_blockNumInSection;
  return 1;
}

int CSegmentFeature::AppendBlock(const tagBLOCK* block, char* error) {
  if (m_blockCount == m_blockCapacity) {
    try {
      m_blocks.resize(static_cast<size_t>(m_blockCapacity) + m_blockGrowth, tagBLOCK{});
    } catch (const std::bad_alloc&) {
      mathkit::WriteMessage(mathkit::kMsgNoMemory, error);
      return 0;
    }
    // Raised only after the resize succeeded, so the capacity never exceeds the records that
    // exist.
    m_blockCapacity += m_blockGrowth;
  }
  m_blocks[m_blockCount++] = *block;
  return 1;
}

int CSegmentFeature::AppendSegment(const float* samples, const tagSEGMENT* segment, char* error) {
  if (m_totNumSeg == m_segCapacity) {
    // A failure part-way leaves some arrays longer than the capacity, which stays as it was: the table
    // remains usable and the next append tries again.
    const size_t capacity = static_cast<size_t>(m_segCapacity) + m_segGrowth;
    try {
      m_segments.resize(capacity, tagSEGMENT{});
      for (std::vector<double>& values : m_values) values.resize(capacity, 0.0);
    } catch (const std::bad_alloc&) {
      mathkit::WriteMessage(mathkit::kMsgNoMemory, error);
      return 0;
    }
    m_segCapacity = static_cast<DWORD>(capacity);
  }
  m_segments[m_totNumSeg] = *segment;
  for (DWORD f = 0; f < m_numFeat; ++f)
    m_values[f][m_totNumSeg] = ComputeFeature(samples, segment->startSamp, segment->endSamp, f);
  // Counted only once the row is complete; during ComputeFeature, m_totNumSeg is still the index
  // of the segment being added.
  ++m_totNumSeg;
  return 1;
}

void CSegmentFeature::ResetFeatureOfSegment(DWORD s) {
  for (DWORD f = 0; f < m_numFeat; ++f) m_values[f][s] = 0.0;
}

void CSegmentFeature::ScaleSegFeature(double factor, DWORD feature) {
  for (DWORD s = 0; s < m_totNumSeg; ++s) m_values[feature][s] *= factor;
}

int CSegmentFeature::LogSegFeature(DWORD feature) {
  std::vector<double>& values = m_values[feature];
  for (DWORD s = 0; s < m_totNumSeg; ++s) {
    values[s] += kLogOffset;
    // Written as a negation so that NaN stops the loop too. A feature of 0 passes and becomes
    // log10(0.000001) = -6.
    if (!(values[s] > 0.0)) return 0;
    values[s] = std::log10(values[s]);
  }
  return 1;
}

int CSegmentFeature::BackupSegmentFeatures(char* error) {
  for (DWORD f = 0; f < m_numFeat; ++f) {
    try {
      // Sized to the capacity, not the count: entries past the last segment hold 0.0, which a
      // restore would copy over segments appended in the meantime.
      m_backup[f].assign(m_segCapacity, 0.0);
    } catch (const std::bad_alloc&) {
      mathkit::WriteMessage(mathkit::kMsgNoMemory, error);
      return 0;
    }
    std::copy(m_values[f].begin(), m_values[f].begin() + m_totNumSeg, m_backup[f].begin());
  }
  m_backupValid = 1;
  return 1;
}

void CSegmentFeature::RetrieveSegmentFeaturesFromBackup() {
  if (m_backupValid != 1) return;
  for (DWORD f = 0; f < m_numFeat; ++f) {
    // The backup was sized at backup time; a table grown since keeps its later values.
    const size_t count = std::min<size_t>(m_totNumSeg, m_backup[f].size());
    std::copy(m_backup[f].begin(), m_backup[f].begin() + count, m_values[f].begin());
  }
  m_backupValid = 0;
}
