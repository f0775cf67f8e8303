// Table of signal segments and their feature values, the input of the clustering classes. A signal comes
// in blocks of float samples; the caller cuts each block into consecutive segments by the index of each
// segment's last sample and groups blocks into sections (a stretch of recording with its own start time and
// start number). A deriving class supplies the feature computation.
//
// Indices are not checked against the counts: the caller keeps segment indices below GetTotNumSeg, feature
// indices below GetNumFeat and block indices below the block count. Operations that can fail write a
// message into the caller's buffer (at least 256 characters) and return 0. Copies are deep. Not
// thread-safe.
#pragma once

#include <vector>

#include "platform/base/types.h"

class CSegmentFeature {
 public:
  struct tagBLOCK {
    DWORD sectionStartNumber;
    // 0 for the first block of a section.
    DWORD blockNumInSection;
    DWORD numSegInBlock;
    SYSTEMTIME sectionStartTime;
  };
  struct tagSEGMENT {
    // Index into the block records.
    DWORD blockIdx;
    DWORD startSamp;
    DWORD endSamp;
    double clusterMember;
    // In samples.
    double duration;
  };

  CSegmentFeature();
  CSegmentFeature(const CSegmentFeature&) = default;
  CSegmentFeature& operator=(const CSegmentFeature&) = default;
  virtual ~CSegmentFeature() = default;

  // The value of one feature of the samples first to last (inclusive) of a block.
  virtual double ComputeFeature(const float* samples, DWORD first, DWORD last, DWORD feature) = 0;

  // Room for 100 segments and 100 blocks with numFeat features each.
  int Init(DWORD numFeat, char* error);
  int IsInitDone() const { return m_initDone; }
  // The blocks appended from now on belong to a section with this start time and number.
  void NewSection(const SYSTEMTIME* startTime, DWORD startNumber);
  // Appends a block of the current section and its numSeg segments; segmentEnds holds each segment's last
  // sample within the block. On failure the block record and the segments appended before stay. Refused
  // (0, empty message) before Init.
  int AppendBlock(const float* samples, const DWORD* segmentEnds, DWORD numSeg, char* error);

  DWORD GetBlockNumInSection(DWORD block) const { return m_blocks[block].blockNumInSection; }
  DWORD GetNumSegInBlock(DWORD block) const { return m_blocks[block].numSegInBlock; }
  const SYSTEMTIME* GetBlockSectionStartTime(DWORD block) const { return &m_blocks[block].sectionStartTime; }
  const SYSTEMTIME* GetSegmentSectionStartTime(DWORD segment) const {
    return GetBlockSectionStartTime(m_segments[segment].blockIdx);
  }
  // Takes a segment index and answers for the segment's block.
  DWORD GetSectionStartNumber(DWORD segment) const {
    return m_blocks[m_segments[segment].blockIdx].sectionStartNumber;
  }

  DWORD GetTotNumSeg() const { return m_totNumSeg; }
  DWORD GetSegmentBlockIdxAt(DWORD s) const { return m_segments[s].blockIdx; }
  DWORD GetSegmentStartSampAt(DWORD s) const { return m_segments[s].startSamp; }
  void SetSegmentStartSampAt(DWORD s, DWORD value) { m_segments[s].startSamp = value; }
  DWORD GetSegmentEndSampAt(DWORD s) const { return m_segments[s].endSamp; }
  void SetSegmentEndSampAt(DWORD s, DWORD value) { m_segments[s].endSamp = value; }
  double GetClusterMemberAt(DWORD s) const { return m_segments[s].clusterMember; }
  void SetClusterMemberAt(DWORD s, double value) { m_segments[s].clusterMember = value; }
  double GetSegmentDurationAt(DWORD s) const { return m_segments[s].duration; }
  void SetSegmentDurationAt(DWORD s, double value) { m_segments[s].duration = value; }

  DWORD GetNumFeat() const { return m_numFeat; }
  double GetSegmentFeatureAt(DWORD feature, DWORD s) const { return m_values[feature][s]; }
  void SetSegmentFeatureAt(DWORD feature, DWORD s, double value) { m_values[feature][s] = value; }
  // Element s for segment s; GetTotNumSeg entries are valid. The array moves when the table grows.
  const double* GetAllSegAtFeature(DWORD feature) const { return m_values[feature].data(); }
  void ResetFeatureOfSegment(DWORD s, DWORD feature) { m_values[feature][s] = 0.0; }
  void ResetFeatureOfSegment(DWORD s);
  void ScaleSegFeature(double factor, DWORD feature);
  // value := log10(value + 1e-6) from the first segment on; stops with 0 at the first value that is not
  // positive after the addition, leaving it increased and the later ones untouched. 1 when all were done.
  int LogSegFeature(DWORD feature);
  // Saves every feature value; RetrieveSegmentFeaturesFromBackup puts them back once. No segment may be
  // appended in between.
  int BackupSegmentFeatures(char* error);
  void RetrieveSegmentFeaturesFromBackup();

 private:
  int AppendBlock(const tagBLOCK* block, char* error);
  int AppendSegment(const float* samples, const tagSEGMENT* segment, char* error);

  int m_initDone = 0;
  std::vector<std::vector<double>> m_values;
  std::vector<std::vector<double>> m_backup;
  int m_backupValid = 0;
  DWORD m_numFeat = 0;
  // Sized to the segment capacity; m_totNumSeg records are in use.
  std::vector<tagSEGMENT> m_segments;
  DWORD m_totNumSeg = 0;
  DWORD m_segCapacity = 0;
  DWORD m_segGrowth = 0;
  std::vector<tagBLOCK> m_blocks;
  DWORD m_blockCount = 0;
  DWORD m_blockCapacity = 0;
  DWORD m_blockGrowth = 0;
  DWORD m_blockNumInSection = 0;
  SYSTEMTIME m_sectionStartTime;
  DWORD m_sectionStartNumber = 0;
};
