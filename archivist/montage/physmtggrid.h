// The grid coordinate system of physical montages. An electrode placed on the grid has a whole column (X)
// and row (Y) number; the montage keeps every position on the unit head sphere, so grid places are stored
// as a small cap around the vertex: one grid step is a tenth of a degree of sin(theta), centred on the middle
// of the used columns and rows. Workbench and the montages already stored read places through the same
// conversion, so its constants stay as they are (pi as 3.14159265359, the 0.4 rounding threshold).
#pragma once

#include "platform/base/collections.h"

class CPhysicalMontage;

namespace physgrid {

// The grid places of the montage's electrodes, one element per electrode: X and Y, and placed 1 for an
// electrode with a radius above 0 (the others get 0, 0 and 0).
void ThetaPhiToXY(const CPhysicalMontage& montage, CArray<UINT, UINT>& x, CArray<UINT, UINT>& y,
                  CArray<int, int>& placed);

// The sphere positions of the grid places: (1, theta, phi) for a placed electrode, (-1, 0, 0) for the
// others; an electrode without an element in the arrays counts as not placed. false, the montage left as it
// was, when a placed electrode lies more than 1 / 0.0017453... (about 573) steps from the centre of the used
// columns and rows: such a place has no position on the sphere.
bool XYToThetaPhi(CPhysicalMontage& montage, const CArray<UINT, UINT>& x, const CArray<UINT, UINT>& y,
                  const CArray<int, int>& placed);

}  // namespace physgrid
