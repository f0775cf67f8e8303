// State and shared steps of clustering the segments of a CSegmentFeature table: the seeds (cluster centres
// in feature space, feature-major), the membership of every segment with that of the previous pass, the
// centroids with their member counts, and the steps that assign, measure, merge and save seeds. Clients use
// it through a class derived from CKMeansCluster.
//
// The table is not owned and must outlive this object; it is filled completely before Init. Indices are not
// checked. Operations that can fail write a message into the caller's buffer (at least 256 characters) and
// return 0. Copies are deep (they share only the table). Not thread-safe.
#pragma once

#include <vector>

#include "mathkit/segmentfeature.h"
#include "platform/base/types.h"

class CBaseCluster {
 public:
  CBaseCluster() = default;
  CBaseCluster(const CBaseCluster&) = default;
  CBaseCluster& operator=(const CBaseCluster&) = default;
  virtual ~CBaseCluster() = default;

  // Binds the table and sizes the memberships by its current segment count; merge threshold 0.3.
  int Init(CSegmentFeature* table, char* error);
  DWORD GetTotNumSeg() const { return m_table ? m_table->GetTotNumSeg() : 0; }

 protected:
  int IsInitDone() const { return m_initDone; }
  const CSegmentFeature* GetSegmentFeatures() const { return m_table; }
  DWORD GetNumFeat() const { return m_table ? m_table->GetNumFeat() : 0; }
  double GetSegmentFeatureAt(DWORD feature, DWORD s) const { return m_table->GetSegmentFeatureAt(feature, s); }
  DWORD GetNumSeed() const { return m_numSeed; }
  DWORD GetNumNonZeroSeed() const { return m_numNonZeroSeed; }
  double GetSeedAt(DWORD feature, DWORD seed) const { return m_seeds[feature][seed]; }
  void SetSeedAt(DWORD feature, DWORD seed, double value) { m_seeds[feature][seed] = value; }
  // The largest coordinate of seeds 0..count - 1; seed 0's when count is 0.
  double GetMaxSeed(DWORD feature, DWORD count) const;
  void ScaleSeedFeature(double factor, DWORD feature, DWORD seed) { m_seeds[feature][seed] *= factor; }
  void ScaleSeedFeature(double factor, DWORD feature);
  void SetNumCluster(DWORD count) { m_numCluster = count; }
  DWORD GetNumCluster() const { return m_numCluster; }
  double GetClusMemberAt(DWORD s) const { return m_member[s]; }
  // Here and in the table.
  void SetClusMemberAt(DWORD s, double value);
  double GetClusMemberOldAt(DWORD s) const { return m_memberOld[s]; }
  void ResetClusMember();
  void ResetClusMemberOld();
  void SaveClusMemberToClusMemberOld() { m_memberOld = m_member; }
  double GetMaxClusMember() const;
  DWORD GetNumCentroid() const { return m_numCentroid; }
  double GetCentroidAt(DWORD feature, DWORD centroid) const { return m_centroids[feature][centroid]; }
  int GetClustMemCtrAt(DWORD centroid) const { return m_memberCounts[centroid]; }

  void ScaleSegFeature(double factor, DWORD feature) { m_table->ScaleSegFeature(factor, feature); }
  int LogSegFeature(DWORD feature) { return m_table->LogSegFeature(feature); }
  int BackupSegmentFeatures(char* error) { return m_table->BackupSegmentFeatures(error); }
  void RetrieveSegmentFeaturesFromBackup() { m_table->RetrieveSegmentFeaturesFromBackup(); }
  void ResetFeatureOfSegment(DWORD s) { m_table->ResetFeatureOfSegment(s); }
  void ResetFeatureOfSegment(DWORD s, DWORD feature) { m_table->ResetFeatureOfSegment(s, feature); }

  // Moves the seeds that are not the zero point to the front (zero points behind them); numSeed stays.
  DWORD NonZeroSeeds();
  // The seed nearest the segment, the lowest index winning ties. At least one seed must exist.
  DWORD MinError(int segment);
  // How far the seeds moved since BackupSeed (Euclidean over all seeds and features).
  double ErrorStop() const;
  // errors[n] for n <= 20, else the sample standard deviation of errors[n - 20..n - 1].
  double ErrorThr(double* errors, int n) const;
  // Centroids and member counts of memberships 0..largest; returns numCentroid.
  DWORD Centroid();
  // Merges the closest pair while it is closer than the merge threshold times the mean pair distance, at
  // most numSeed - 3 times; the merged-away seeds become zero points at the end. Returns the seeds left.
  DWORD ClustMerge();
  int BackupSeed(char* error);
  int RestoreSeedFromBackup(char* error);
  // Sizes the seeds to count and zeroes every coordinate.
  int SetNumSeed(DWORD count, char* error);
  // Sizes the seeds to count, keeping the first ones and adding zero points.
  int ResizeSeeds(DWORD count, char* error);

  // The segment's feature point and the distance of two seeds.
  std::vector<double> SegmentPoint(DWORD s) const;
  double SeedDistance(DWORD a, DWORD b);

 private:
  typedef std::vector<std::vector<double>> Points;
  int CopySeed(Points& destination, DWORD& destinationCount, const Points& source, DWORD sourceCount,
               char* error);

  CSegmentFeature* m_table = nullptr;
  DWORD m_numCluster = 0;
  std::vector<double> m_member;
  std::vector<double> m_memberOld;
  DWORD m_numSeed = 0;
  DWORD m_numNonZeroSeed = 0;
  DWORD m_backupSeedCount = 0;
  Points m_seeds;
  Points m_seedBackup;
  std::vector<double> m_work;
  DWORD m_numCentroid = 0;
  Points m_centroids;
  std::vector<int> m_memberCounts;
  double m_mergeThreshold = 0.0;
  int m_initDone = 0;
};
