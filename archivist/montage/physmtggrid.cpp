/*
 * Converts electrode positions between sphere angles and whole grid places, with sin(theta) times
 * the cosine or sine of phi as plane coordinates. Towards the grid, the largest extents are found
 * first and give the shift that moves the centre to the middle of the grid. Towards the sphere,
 * the largest used column and row give the centre, and the montage is written only after every
 * placed electrode has proved to fit.
 */
#include "archivist/montage/physmtggrid.h"

#include <cmath>
#include <vector>

#include "wavestore/model/physmtg.h"

namespace physgrid {

namespace {

// A tenth of a degree in radians, with pi as below.
constexpr double kStep = 0.0017453292519944443;
constexpr double kPi = 3.14159265359;
constexpr double kDegreesPerRadian = 57.29577951307855;
// A grid coordinate's fraction from which it counts as the next whole number.
constexpr double kRoundUp = 0.4;

// 2.3 gives 2 and 2.5 gives 3. Negative values and NaN both fail the first test and give 0.
UINT Whole(double value) {
  if (!(value >= 0)) return 0;
  const double whole = std::floor(value);
  return static_cast<UINT>(whole) + (value - whole >= kRoundUp ? 1 : 0);
}

bool IsPlaced(const CArray<UINT, UINT>& x, const CArray<UINT, UINT>& y, const CArray<int, int>& placed, UINT i) {
  const INT_PTR at = static_cast<INT_PTR>(i);
  return at < placed.GetSize() && at < x.GetSize() && at < y.GetSize() && placed.GetAt(at) != 0;
}

// Degrees of the direction (g, h) in the horizontal plane, 0 ... 360.
double Azimuth(double g, double h) {
  // The axes are handled first to avoid dividing by zero; (0, 0) gives 0. The rest is one case per
  // quadrant: (-1, -1) gives 45 + 180 = 225, (1, -1) gives 360 - 45 = 315.
  if (g == 0 && h > 0) return 90;
  if (g == 0 && h < 0) return 270;
  if (h == 0) return g >= 0 ? 0 : 180;
  if (g > 0 && h > 0) return std::atan(h / g) * kDegreesPerRadian;
  if (g < 0 && h > 0) return (kPi - std::atan(-h / g)) * kDegreesPerRadian;
  if (g < 0) return (std::atan(h / g) + kPi) * kDegreesPerRadian;
  return (2 * kPi - std::atan(-h / g)) * kDegreesPerRadian;
}

}  // namespace

void ThetaPhiToXY(const CPhysicalMontage& montage, CArray<UINT, UINT>& x, CArray<UINT, UINT>& y,
                  CArray<int, int>& placed) {
  const UINT count = montage.GetNumElectrodes();
  std::vector<double> u(count), v(count);
  double U = 0, V = 0;
  for (UINT i = 0; i < count; ++i) {
    const CPolar3D p = montage.GetElectrodePosition(i);
    const double theta = p.theta * kPi / 180, phi = p.phi * kPi / 180;
    u[i] = std::sin(theta) * std::cos(phi);
    v[i] = std::sin(theta) * std::sin(phi);
    if (p.radius > 0) {
      U = std::fmax(U, std::fabs(u[i]));
      V = std::fmax(V, std::fabs(v[i]));
    }
  }
  // Columns 1 to 3 are stored as -1, 0 and 1 step, so NX is (1 + 1) * 2 = 4 and the centre 2
  // restores 1, 2, 3. If rounding error truncates NX to 3, the values 0.5, 1.5 and 2.5 still round
  // up to 1, 2, 3.
  const int NX = static_cast<int>((U / kStep + 1) * 2), NY = static_cast<int>((V / kStep + 1) * 2);
  x.SetSize(count);
  y.SetSize(count);
  placed.SetSize(count);
  for (UINT i = 0; i < count; ++i) {
    const INT_PTR at = static_cast<INT_PTR>(i);
    if (montage.GetElectrodePosition(i).radius > 0) {
      x.SetAt(at, Whole((u[i] + NX * kStep / 2) / kStep));
      y.SetAt(at, Whole((v[i] + NY * kStep / 2) / kStep));
      placed.SetAt(at, 1);
    } else {
      x.SetAt(at, 0);
      y.SetAt(at, 0);
      placed.SetAt(at, 0);
    }
  }
}

bool XYToThetaPhi(CPhysicalMontage& montage, const CArray<UINT, UINT>& x, const CArray<UINT, UINT>& y,
                  const CArray<int, int>& placed) {
  const UINT count = montage.GetNumElectrodes();
  UINT XM = 0, YM = 0;
  for (UINT i = 0; i < count; ++i) {
    if (!IsPlaced(x, y, placed, i)) continue;
    if (x.GetAt(i) > XM) XM = x.GetAt(i);
    if (y.GetAt(i) > YM) YM = y.GetAt(i);
  }
  std::vector<CPolar3D> positions(count, CPolar3D(-1, 0, 0));
  for (UINT i = 0; i < count; ++i) {
    if (!IsPlaced(x, y, placed, i)) continue;
    // With 3 as the highest column the centre is (3 + 1) / 2 = 2, so column 1 lies one step to the
    // negative side.
    const double g = x.GetAt(i) * kStep - (XM + 1.0) * kStep / 2;
    const double h = y.GetAt(i) * kStep - (YM + 1.0) * kStep / 2;
    const double distance = std::sqrt(g * g + h * h);
    // The arcsine below exists only up to 1.
    if (!(distance <= 1)) return false;
    positions[i] = CPolar3D(1, std::asin(distance) * kDegreesPerRadian, Azimuth(g, h));
  }
  for (UINT i = 0; i < count; ++i) montage.SetElectrodePosition(i, positions[i]);
  return true;
}

}  // namespace physgrid
