// The colour scale of the colour density spectral arrays: 32 colours (COLORREF, 0x00BBGGRR), the first for
// the lowest value, from dark red (11, 0, 0) through red and yellow to nearly white (255, 255, 239). Entry i
// has, rounded, red (i + 0.5) x 255 / 12 for i < 12 and 255 above; green 0 below 12, (i - 12 + 0.5) x 255 / 12
// up to 23 and 255 above; blue 0 below 24 and (i - 24 + 0.5) x 255 / 8 from there.
//
// One table for the whole program: the colour density spectral array module hands it to its time-frequency
// window (which copies it), and the CDS toolbar's legend and the colour-mapping dialogs show it by pointer.
#pragma once

#include "platform/base/types.h"

constexpr UINT kCdsaColors = 32;

inline constexpr COLORREF kCdsaColorTable[kCdsaColors] = {
    // Red rising.
    0x0000000B, 0x00000020, 0x00000035, 0x0000004A, 0x00000060, 0x00000075, 0x0000008A, 0x0000009F,
    0x000000B5, 0x000000CA, 0x000000DF, 0x000000F4,
    // Red with green rising.
    0x00000BFF, 0x000020FF, 0x000035FF, 0x00004AFF, 0x000060FF, 0x000075FF, 0x00008AFF, 0x00009FFF,
    0x0000B5FF, 0x0000CAFF, 0x0000DFFF, 0x0000F4FF,
    // Yellow with blue rising.
    0x0010FFFF, 0x0030FFFF, 0x0050FFFF, 0x0070FFFF, 0x008FFFFF, 0x00AFFFFF, 0x00CFFFFF, 0x00EFFFFF,
};
