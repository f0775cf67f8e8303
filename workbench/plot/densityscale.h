// The class-wide value scales of the density plots (the colour-map trend window and the 3D window): one
// default table of colours and greys, and a scale's colours with one solid brush per entry.
#pragma once

#include "platform/ui/gdiobject.h"

// Replaces a scale by n colours of source, lowest value first, with one solid brush each. FALSE, with the
// scale left as it was, when there is no entry.
bool SetDensityScale(UINT& size, COLORREF*& colours, CBrush*& brushes, UINT n, const COLORREF* source);
void FreeDensityScale(UINT& size, COLORREF*& colours, CBrush*& brushes);
// A class's two shared scales and the count of its windows that use them.
struct DensityScales {
  UINT& users;
  UINT& colourSize;
  COLORREF*& colours;
  CBrush*& colourBrushes;
  UINT& greySize;
  COLORREF*& greys;
  CBrush*& greyBrushes;
};
// A window of the class comes: the first builds both default scales, 30 colours from dark red through red
// and yellow to nearly white and 32 greys from 240 down to 15.
void AddDensityScaleUser(const DensityScales& scales);
// A window of the class goes: the last frees both scales.
void RemoveDensityScaleUser(const DensityScales& scales);
