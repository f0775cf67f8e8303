/*
 * Keeps electrode readings in a linked list and turns them into a coloured map's cell values by
 * inverse-distance weighting on a sphere. The shape, size and resolution setters only store their
 * settings; Build then lays out the cells, all with value 0, so ComputeValues has to run after it.
 * SetElectrodes likewise changes no cell value until ComputeValues runs. Weights are kept between
 * computations and dropped when the cells or electrode places change, which makes a mere change of
 * values cheap. Cells and single points share the same projection and weighing code.
 */
#include "workbench/reviewbars/mapmesh.h"

#include <algorithm>
#include <cmath>

#include "bedrock/assertion.h"

using kvtmap::kPi;

namespace {
constexpr char kMapMeshUnit[] = "KvtMap";
}  // namespace

// ---- CElectrodeArray ----

CElectrodeArray::CElectrodeArray() = default;

CElectrodeArray::~CElectrodeArray() { RemoveAll(); }

// The remembered position has to go back to the sentinel along with the tail, since both may point
// at entries just deleted.
void CElectrodeArray::RemoveAll() {
  Entry* entry = m_head.next;
  while (entry) {
    Entry* next = entry->next;
    delete entry;
    entry = next;
  }
  m_head.next = nullptr;
  m_pTail = &m_head;
  m_nCount = 0;
  m_pLast = &m_head;
  m_nLastIndex = 0;
  m_bLastIsHead = true;
}

void CElectrodeArray::Add(float radius, float azimuth, float polar, float value) {
  Entry* entry = new Entry;
  entry->radius = radius;
  entry->azimuth = azimuth;
  entry->polar = polar;
  entry->value = value;
  // The tail starts out as the sentinel, so the first entry is linked through m_head.next without
  // a special case.
  m_pTail->next = entry;
  m_pTail = entry;
  ++m_nCount;
}

// The caller must have checked index against the count, because the walk does not test for the end
// of the list. After entry 5 was reached, index 7 takes two steps, while index 3 starts over and
// takes three.
CElectrodeArray::Entry* CElectrodeArray::Find(UINT index) {
  // The flag is needed because the remembered index is 0 both for the sentinel and for the first
  // entry.
  if (m_bLastIsHead || index < m_nLastIndex) {
    m_pLast = m_head.next;
    m_nLastIndex = 0;
    m_bLastIsHead = false;
  }
  while (m_nLastIndex < index) {
    m_pLast = m_pLast->next;
    ++m_nLastIndex;
  }
  return m_pLast;
}

int CElectrodeArray::GetAt(UINT index, float& radius, float& azimuth, float& polar, float& value) {
  if (index >= m_nCount) return 0;
  const Entry* entry = Find(index);
  radius = entry->radius;
  azimuth = entry->azimuth;
  polar = entry->polar;
  value = entry->value;
  return 1;
}

int CElectrodeArray::SetValueAt(UINT index, float value) {
  if (index >= m_nCount) return 0;
  Find(index)->value = value;
  return 1;
}

// ---- CMapMesh ----

CMapMesh::CMapMesh() = default;

CMapMesh::~CMapMesh() = default;

int CMapMesh::SetShape(UINT shape) {
  if (shape != 1 && shape != 2) return 0;
  m_nShape = shape;
  return 1;
}

int CMapMesh::SetSize(float width, float height) {
  // Written as a negated comparison so that a NaN is refused too.
  if (!(width > 0) || !(height > 0)) return 0;
  m_fWidth = width;
  m_fHeight = height;
  return 1;
}

int CMapMesh::SetResolution(UINT resolution) {
  if (resolution == 0) return 0;
  m_nResolution = resolution;
  return 1;
}

void CMapMesh::ToCartesian(const POINT3DSPH& point, float& x, float& y, float& z) {
  const float s = std::sin(point.polar);
  x = point.radius * s * std::cos(point.azimuth);
  y = point.radius * s * std::sin(point.azimuth);
  z = point.radius * std::cos(point.polar);
}

// The new points are built completely before the old ones are replaced, as both sets are needed to
// see whether any place moved. Places are compared as exact Cartesian floats, so at polar angle 0
// a different azimuth still counts as the same place.
void CMapMesh::SetElectrodes(CElectrodeArray* electrodes) {
  std::vector<Source> sources;
  const UINT count = electrodes ? electrodes->GetCount() : 0;
  sources.reserve(count);
  for (UINT i = 0; i < count; ++i) {
    POINT3DSPH point{};
    float value = 0;
    electrodes->GetAt(i, point.radius, point.azimuth, point.polar, value);
    Source source{};
    ToCartesian(point, source.x, source.y, source.z);
    source.value = value;
    sources.push_back(source);
  }
  // Same places as before: the weights stay good, only the values are new.
  bool samePlaces = sources.size() == m_sources.size();
  for (size_t i = 0; samePlaces && i < sources.size(); ++i) {
    samePlaces = sources[i].x == m_sources[i].x && sources[i].y == m_sources[i].y && sources[i].z == m_sources[i].z;
  }
  // When the list handed in is the mesh's own, it is left alone; emptying it would lose the
  // entries to be copied.
  if (electrodes != &m_electrodes) m_electrodes.RemoveAll();
  for (UINT i = 0; electrodes != &m_electrodes && i < count; ++i) {
    POINT3DSPH point{};
    float value = 0;
    electrodes->GetAt(i, point.radius, point.azimuth, point.polar, value);
    m_electrodes.Add(point.radius, point.azimuth, point.polar, value);
  }
  m_sources.swap(sources);
  if (!samePlaces) ForgetWeights();
}

// The three vectors are indexed by cell and electrode count, so they are valid only for the cells
// and sources they were made with.
void CMapMesh::ForgetWeights() {
  m_bWeighed = false;
  m_hit.clear();
  m_weights.clear();
  m_weightSum.clear();
}

void CMapMesh::Build() {
  KVT_ASSERT(m_nShape == 1 || m_nShape == 2, kMapMeshUnit);
  KVT_ASSERT(m_fWidth > 0 && m_fHeight > 0, kMapMeshUnit);
  m_cells.clear();
  m_nCells = 0;
  ForgetWeights();
  // The assertions only report, so an unusable size ends here with an empty mesh.
  if (!(m_fWidth > 0) || !(m_fHeight > 0) || m_nResolution == 0) return;
  const bool disc = m_nShape != 2;
  float c = 0;
  UINT b = m_nResolution;
  if (disc) {
    c = std::min(m_fWidth, m_fHeight) / 2;
    // Raises the count by the ratio of rectangle to disc area, to make up for the corner cells
    // dropped below. For a 2 x 2 disc and 1,600 cells, c is 1 and b is 2,037, which gives n = 45
    // and a grid of 2,025, of which about pi/4 stay.
    b = static_cast<UINT>(std::floor(static_cast<float>(m_nResolution) * m_fWidth * m_fHeight / (kPi * c * c)));
  }
  const float root = std::sqrt(static_cast<float>(b));
  const UINT n = static_cast<UINT>(std::floor(root));
  if (n == 0) return;
  const float dx = m_fWidth / root;
  const float dy = m_fHeight / root;
  m_cells.reserve(static_cast<size_t>(n) * n);
  for (UINT row = 0; row < n; ++row) {
    const float y = -m_fHeight / 2 + static_cast<float>(row) * dy;
    for (UINT column = 0; column < n; ++column) {
      const float x = -m_fWidth / 2 + static_cast<float>(column) * dx;
      // y grows upward, so the row's y is the bottom edge and y + dy the top.
      const Cell cell{x, y + dy, x + dx, y, 0.0f};
      if (disc) {
        const float cx = x + dx / 2;
        const float cy = y + dy / 2;
        if (std::sqrt(cx * cx + cy * cy) > c) continue;
      }
      m_cells.push_back(cell);
    }
  }
  m_nCells = static_cast<UINT>(m_cells.size());
}

POINT3DSPH CMapMesh::CellCentre(const Cell& cell) const {
  POINT3DSPH sphere{};
  PlaneToSphere(POINT2D{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2}, sphere);
  return sphere;
}

// On a hit the loop stops early, leaving weights and sum incomplete, so callers must look at the
// result before using them. If several electrodes share the place, the first one wins.
UINT CMapMesh::Weigh(const POINT3DSPH& point, double* weights, double& sum) const {
  float x = 0, y = 0, z = 0;
  ToCartesian(point, x, y, z);
  sum = 0;
  const size_t count = m_sources.size();
  for (size_t i = 0; i < count; ++i) {
    const float dx = m_sources[i].x - x;
    const float dy = m_sources[i].y - y;
    const float dz = m_sources[i].z - z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Without this exit the weight would be infinite and the quotient of the sums NaN.
    if (d == 0) return static_cast<UINT>(i);
    const double weight = 1.0 / (static_cast<double>(d) * d);
    if (weights) weights[i] = weight;
    sum += weight;
  }
  return kNoElectrode;
}

void CMapMesh::Interpolate(POINT3DSPH point, float& value) const {
  const size_t count = m_sources.size();
  if (count == 0) {
    value = 0;
    return;
  }
  std::vector<double> weights(count);
  double sum = 0;
  const UINT hit = Weigh(point, weights.data(), sum);
  if (hit != kNoElectrode) {
    value = m_sources[hit].value;
    return;
  }
  double weighted = 0;
  for (size_t i = 0; i < count; ++i) weighted += weights[i] * m_sources[i].value;
  // With electrodes at distances 0.5 and 1 and values 10 and 20, the weights are 4 and 1 and the
  // result is (40 + 20) / 5 = 12.
  value = static_cast<float>(weighted / sum);
}

void CMapMesh::ComputeValues() {
  const size_t count = m_sources.size();
  if (count == 0) {
    for (Cell& cell : m_cells) cell.value = 0;
    return;
  }
  // The weights depend on the cells and the electrode places only; they are made once for both and the
  // values are the same sums as Interpolate's.
  if (!m_bWeighed) {
    m_hit.assign(m_cells.size(), kNoElectrode);
    m_weights.assign(m_cells.size() * count, 0.0);
    m_weightSum.assign(m_cells.size(), 0.0);
    for (size_t c = 0; c < m_cells.size(); ++c)
      m_hit[c] = Weigh(CellCentre(m_cells[c]), &m_weights[c * count], m_weightSum[c]);
    m_bWeighed = true;
  }
  for (size_t c = 0; c < m_cells.size(); ++c) {
    if (m_hit[c] != kNoElectrode) {
      m_cells[c].value = m_sources[m_hit[c]].value;
      continue;
    }
    // Each cell owns a run of count weights: with 3 electrodes, cell 2 uses entries 6 to 8.
    const double* weights = &m_weights[c * count];
    double weighted = 0;
    for (size_t i = 0; i < count; ++i) weighted += weights[i] * m_sources[i].value;
    m_cells[c].value = static_cast<float>(weighted / m_weightSum[c]);
  }
}

// Cells are numbered from the bottom row upward, left to right. A refused index leaves the outputs
// untouched.
int CMapMesh::GetCell(UINT index, POINT2D& leftTop, POINT2D& rightBottom, float& value) const {
  KVT_ASSERT(index < m_nCells, kMapMeshUnit);
  if (index >= m_nCells) return 0;
  const Cell& cell = m_cells[index];
  leftTop = POINT2D{cell.left, cell.top};
  rightBottom = POINT2D{cell.right, cell.bottom};
  value = cell.value;
  return 1;
}

void CMapMesh::PlaneToSphere(POINT2D point, POINT3DSPH& sphere) const {
  const float x = point.x;
  const float y = point.y;
  const float distance = std::sqrt(x * x + y * y);
  const bool disc = m_nShape != 2;
  sphere.radius = disc ? 1.0f : distance;
  // The branches keep x = 0 out of the division and bring the angle into 0 to 2 pi: (-1, 1) gives
  // 135 degrees, (1, -1) gives 315.
  float azimuth = 0;
  if (x == 0 && y == 0)
    azimuth = 0;
  else if (x == 0)
    azimuth = y > 0 ? kPi / 2 : 3 * kPi / 2;
  else if (y == 0)
    azimuth = x < 0 ? kPi : 0;
  else if (x > 0 && y > 0)
    azimuth = std::atan(y / x);
  else if (x < 0 && y > 0)
    azimuth = kPi - std::atan(y / -x);
  else if (x < 0)
    azimuth = std::atan(y / x) + kPi;
  else
    azimuth = 2 * kPi - std::atan(-y / x);
  sphere.azimuth = azimuth;
  if (disc) {
    // Points outside the unit circle are treated as lying on its rim.
    const float t = std::min(distance, sphere.radius);
    const float v = t * kPi / (2 * sphere.radius);
    float polar = v + 0.1f * v;
    // A distance of 0.5 gives 49.5 degrees; the cap takes hold from about 0.91 outward, so points
    // beyond that differ only by azimuth.
    if (polar > kPi / 2) polar = kPi / 2;
    sphere.polar = polar;
  } else {
    // With the distance as radius, this puts the point at (x, y) in the equator's plane, with z
    // practically 0.
    sphere.polar = kPi / 2;
  }
}

void CMapMesh::SphereToPlane(POINT3DSPH sphere, POINT2D& point) const {
  float polar = std::fabs(sphere.polar);
  // Folded into 0 to pi/2 (a bounded loop: a polar angle that is not finite stays as it is).
  if (std::isfinite(polar)) polar = std::fmod(polar, kPi);
  // 120 degrees becomes 60, which on a disc with radius 1 lands 0.6 from the centre.
  if (polar > kPi / 2) polar = kPi - polar;
  const float rho = m_nShape != 2 ? sphere.radius * 2 * (polar - 0.1f * polar) / kPi : sphere.radius * std::sin(polar);
  point.x = std::fabs(rho) * std::cos(sphere.azimuth);
  point.y = std::fabs(rho) * std::sin(sphere.azimuth);
}
