// Sequential k-means clustering of the segments of a CSegmentFeature table. Seeds are picked from the
// segments and merged down to the number of clusters asked for; every segment goes to its nearest seed, which
// follows the mean of its members as they come and go, pass after pass until the seeds stop moving. Segments
// whose features are all zero stay out and end in class 0; the others end in class 1 + their seed's index.
// Clients derive from this class and call the steps in turn: Init, SeedInit, Kmeans, then optionally
// GetSeedsFromCentroids, ClusterGroups and ElimRedundClusters before a last Kmeans.
#pragma once

#include "mathkit/basecluster.h"

class CKMeansCluster : public CBaseCluster {
 public:
  CKMeansCluster() = default;
  CKMeansCluster(const CKMeansCluster&) = default;
  CKMeansCluster& operator=(const CKMeansCluster&) = default;
  ~CKMeansCluster() override = default;

 protected:
  // Up to 100 seeds spread over the segments with a non-zero feature, merged down to numCluster. 1 when
  // seeds were made; usable is 0 only when there is nothing to cluster.
  int SeedInit(DWORD numCluster, char* error, int* usable);
  // Merges the closest seeds (features scaled to a common largest value) until numCluster are left.
  // Returns the number of seeds, -1 on failure.
  int SeedMerge(char* error);
  // Returns the number of classes counting class 0; -1 when there are no seeds, more than 99, or a seed
  // gathered more than 100000 segments in one pass; -2 when the seeds could not be saved.
  int Kmeans(char* error);
  // Seeds from the centroids of the classes with more than minMembers members; the segments of the other
  // classes get all-zero features. Returns the number of seeds, 0 when no class qualifies, -1 on failure.
  int GetSeedsFromCentroids(int minMembers, char* error);
  // Flags each seed "0" (ordinary) or "f" (outlying by its mean distance to the others); one character per
  // seed, no terminator. 0 with the flags untouched for more than 16 seeds, else 1.
  int ClusterGroups(char* const flags);
  // Merges within the "f" group and within the "0" group; the seeds become the far group followed by the
  // near group. Returns the number of seeds, -2 on failure.
  int ElimRedundClusters(char* const flags, char* error);
};
