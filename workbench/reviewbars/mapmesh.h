// The topographic map's geometry (kvtmap.h): the list of electrode entries and the grid of cells with the
// projections between the head sphere and the map plane and the interpolation of electrode values.
//
// The head is seen from above: the vertex in the centre, the front up, the right ear to the right. The plane
// has x growing to the right and y upward; its origin is the vertex. Angles are radians here; the map takes
// pi as 3.14159265359 and computes the geometry in floats, the interpolation's sums in doubles.
//
// Failed preconditions are reported with the map's source name "KvtMap". Everything runs on the map's
// window thread.
#pragma once

#include <vector>

#include "platform/base/types.h"

// A point of the map plane.
struct POINT2D {
  float x;
  float y;
};

// A point of the head sphere: radius, azimuth (0 toward the right ear, counter-clockwise seen from above)
// and polar angle (0 at the vertex), both in radians.
struct POINT3DSPH {
  float radius;
  float azimuth;
  float polar;
};

namespace kvtmap {
// The map's value of pi.
constexpr float kPi = 3.14159265359f;
}  // namespace kvtmap

// The electrodes of a map: entries {radius, azimuth, polar angle, value} in order. A singly linked list that
// remembers the last entry reached, so that reading entries in increasing order walks forward from there; a
// lower index starts again from the head.
class CElectrodeArray {
 public:
  CElectrodeArray();
  virtual ~CElectrodeArray();
  CElectrodeArray(const CElectrodeArray&) = delete;
  CElectrodeArray& operator=(const CElectrodeArray&) = delete;

  void RemoveAll();
  // Appends an entry.
  void Add(float radius, float azimuth, float polar, float value);
  UINT GetCount() const { return m_nCount; }
  // 0 when index is beyond the list.
  int GetAt(UINT index, float& radius, float& azimuth, float& polar, float& value);
  int SetValueAt(UINT index, float value);

 private:
  struct Entry {
    float radius = 0;
    float azimuth = 0;
    float polar = 0;
    float value = 0;
    Entry* next = nullptr;
  };
  // The entry at index (below the count), walking from the remembered one when it lies at or before it.
  Entry* Find(UINT index);

  Entry m_head;  // sentinel; the first entry is m_head.next
  Entry* m_pTail = &m_head;
  UINT m_nCount = 0;
  // The entry reached last and its index; the sentinel stands before index 0.
  Entry* m_pLast = &m_head;
  UINT m_nLastIndex = 0;
  bool m_bLastIsHead = true;
};

// The grid of cells over the map plane, the projections, and the inverse-distance interpolation on the
// sphere (chord distances, weights 1 / d^2; a point on an electrode takes that electrode's value). The
// weight power (2) and the projection are fixed.
//
// Shape 1 is a disc of diameter min(width, height) centred on the origin, shape 2 the rectangle width x
// height. Build makes about `resolution` cells inside the shape: an n x n grid of cells from (-width/2,
// -height/2) upward and rightward, cell sides width / sqrt(b) and height / sqrt(b) with n = floor(sqrt(b)),
// so the grid may stop short of the right and top edges by less than a cell; the disc keeps the cells
// whose centre lies within its radius.
class CMapMesh {
 public:
  CMapMesh();
  virtual ~CMapMesh();
  CMapMesh(const CMapMesh&) = delete;
  CMapMesh& operator=(const CMapMesh&) = delete;

  // 1 for shape 1 or 2; otherwise 0 and nothing changes.
  int SetShape(UINT shape);
  // Both must be above 0.
  int SetSize(float width, float height);
  // Not 0.
  int SetResolution(UINT resolution);
  // Replaces the mesh's copy of the electrodes (a null list leaves it empty). A list with the positions of
  // the current one only takes its values.
  void SetElectrodes(CElectrodeArray* electrodes);
  // Makes the cells anew, each with the value 0.
  void Build();
  // Each cell's value: the interpolation at the sphere point of its centre; 0 everywhere without electrodes.
  void ComputeValues();
  // Cell index (below the cell count): its left-top and right-bottom corners in the plane (top has the
  // larger y) and its value; 0 beyond the cells.
  int GetCell(UINT index, POINT2D& leftTop, POINT2D& rightBottom, float& value) const;
  // The interpolated value at a point of the sphere (0 without electrodes).
  void Interpolate(POINT3DSPH point, float& value) const;
  // Plane to sphere: the disc has radius 1 and a polar angle growing 1.1 times as fast as the distance from
  // the centre (pi/2 at most); the rectangle has the distance as radius and the polar angle pi/2.
  void PlaneToSphere(POINT2D point, POINT3DSPH& sphere) const;
  // Sphere to plane, the polar angle folded into 0 to pi/2 first (a point below the equator lands on its
  // mirror image above it): the disc puts it at 1.8 r theta / pi from the centre (the equator at 0.9 r),
  // the rectangle at r sin theta. Not the exact inverse of PlaneToSphere: 0.9 on the disc comes back as
  // 89.1 degrees.
  void SphereToPlane(POINT3DSPH sphere, POINT2D& point) const;

  float GetWidth() const { return m_fWidth; }
  float GetHeight() const { return m_fHeight; }
  UINT GetShape() const { return m_nShape; }
  UINT GetNumCells() const { return m_nCells; }
  UINT GetResolution() const { return m_nResolution; }

 private:
  struct Cell {
    float left;
    float top;
    float right;
    float bottom;
    float value;
  };
  // An electrode as the interpolation uses it: its point in Cartesian coordinates and its value.
  struct Source {
    float x;
    float y;
    float z;
    float value;
  };
  // What a cell's value is made of, kept from one computation to the next while cells and electrode
  // positions stay: the electrode the centre lies on (or kNoElectrode), else the weight of each electrode
  // (cell-major) and their sum.
  static constexpr UINT kNoElectrode = 0xFFFFFFFFu;

  static void ToCartesian(const POINT3DSPH& point, float& x, float& y, float& z);
  // The electrode at distance 0, or kNoElectrode with the weights (when `weights` is given) and their sum.
  UINT Weigh(const POINT3DSPH& point, double* weights, double& sum) const;
  POINT3DSPH CellCentre(const Cell& cell) const;
  void ForgetWeights();

  float m_fWidth = 1;
  float m_fHeight = 1;
  UINT m_nShape = 1;
  UINT m_nCells = 0;
  UINT m_nResolution = 1600;
  std::vector<Cell> m_cells;
  CElectrodeArray m_electrodes;
  std::vector<Source> m_sources;  // the electrodes in the interpolation's form

  bool m_bWeighed = false;
  std::vector<UINT> m_hit;         // per cell
  std::vector<double> m_weights;   // per cell and electrode
  std::vector<double> m_weightSum; // per cell
};
