/*
 * Builds and frees value scales, each a colour array with a matching brush array, in variables the
 * caller owns and passes by reference. Users are counted, so every add needs one matching remove.
 */
#include "workbench/plot/densityscale.h"

#include <iterator>

namespace {

// The default colour scale: red rising, then yellow over full red, then white over yellow.
const COLORREF kDefaultColours[] = {
    0x0000000B, 0x00000020, 0x00000035, 0x0000004A, 0x00000060, 0x00000075, 0x0000008A, 0x0000009F,
    0x000000B5, 0x000000CA, 0x000000DF, 0x000000F4, 0x00000BFF, 0x000020FF, 0x000035FF, 0x00004AFF,
    0x000060FF, 0x000075FF, 0x00008AFF, 0x00009FFF, 0x0000B5FF, 0x0000CAFF, 0x0000DFFF, 0x0000F4FF,
    0x0010FFFF, 0x0030FFFF, 0x0050FFFF, 0x0070FFFF, 0x008FFFFF, 0x00AFFFFF};
constexpr UINT kDefaultGreys = 32;

}  // namespace

bool SetDensityScale(UINT& size, COLORREF*& colours, CBrush*& brushes, UINT n, const COLORREF* source) {
  if (n == 0 || !source) return false;
  auto* newColours = new COLORREF[n];
  auto* newBrushes = new CBrush[n];
  for (UINT i = 0; i < n; ++i) {
    newColours[i] = source[i];
    newBrushes[i].CreateSolidBrush(source[i]);
  }
  // The old arrays go only after the new ones are filled, so source may point into the scale being
  // replaced.
  FreeDensityScale(size, colours, brushes);
  size = n;
  colours = newColours;
  brushes = newBrushes;
  return true;
}

void FreeDensityScale(UINT& size, COLORREF*& colours, CBrush*& brushes) {
  delete[] colours;
  delete[] brushes;
  colours = nullptr;
  brushes = nullptr;
  size = 0;
}

void AddDensityScaleUser(const DensityScales& scales) {
  // Later users keep the current scales, even ones replaced since the first user came.
  if (scales.users++ > 0) return;
  SetDensityScale(scales.colourSize, scales.colours, scales.colourBrushes,
                  static_cast<UINT>(std::size(kDefaultColours)), kDefaultColours);
  COLORREF defaultGreys[kDefaultGreys];
  for (UINT i = 0; i < kDefaultGreys; ++i) {
    // The cast cuts the fraction: i = 31 gives 225.06, so 225 and a grey of 15.
    const int v = 240 - static_cast<int>(i * 7.26);
    defaultGreys[i] = RGB(v, v, v);
  }
  SetDensityScale(scales.greySize, scales.greys, scales.greyBrushes, kDefaultGreys, defaultGreys);
}

void RemoveDensityScaleUser(const DensityScales& scales) {
  // Once the last user has gone, the next add builds the defaults again.
  if (--scales.users > 0) return;
  FreeDensityScale(scales.colourSize, scales.colours, scales.colourBrushes);
  FreeDensityScale(scales.greySize, scales.greys, scales.greyBrushes);
}
