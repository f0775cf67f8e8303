// Device-independent bitmaps of 1, 4, 8, 16, 24 and 32 bits per pixel (BI_RGB): reading their headers and
// colour tables, and converting their rows to and from the 32-bit pixels the drawing layer works on.
// Internal to platform/ui. Headers from outside the process (resources, icon images) are read with the
// number of bytes really there; every count and length is checked against it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/gdi.h"

namespace platform::ui {

struct DibLayout {
  int width = 0;
  int height = 0;  // rows, always positive
  int bitCount = 0;
  bool bottomUp = true;  // positive biHeight
  size_t rowBytes = 0;   // padded to four bytes
  size_t infoBytes = 0;  // header and colour table: where the bits of a packed DIB start
  std::vector<uint32_t> colours;  // the colour table as 0x00RRGGBB pixels (1, 4 and 8 bits only)
  size_t ImageBytes() const { return rowBytes * static_cast<size_t>(height); }
};

// Row length of a DIB: (width * bits + 31) / 32 * 4 bytes.
size_t DibRowBytes(int width, int bitCount);

// Reads a BITMAPINFOHEADER and its colour table from `size` bytes. `rowsHalved` is for icon images, whose
// header counts the rows of both masks. False for a header shorter than 40 bytes or longer than `size`, a
// compression other than BI_RGB, an unsupported depth, an empty image or one beyond 16384 pixels a side, or
// a colour table that the bytes do not hold. The bits are not checked: see ImageBytes().
bool ReadDibHeader(const uint8_t* info, size_t size, DibLayout& out, bool rowsHalved = false);
// A BITMAPINFO handed in by a caller in this process, which GDI trusts to be as long as its header says.
// Palette indices (DIB_PAL_COLORS) would name entries of the context's logical palette, which this library
// does not keep: they are refused for 1, 4 and 8 bits.
bool ReadCallerDibHeader(const BITMAPINFO* info, UINT usage, DibLayout& out);

// The colour table GetDIBits gives a bitmap of another depth: black and white for 1 bit, the 16 standard
// colours for 4 bits, and for 8 bits those 16, a 6 x 6 x 6 cube and greys.
std::vector<uint32_t> DefaultDibColours(int bitCount);

// Pixel x of a row of the layout's format, as 0x00RRGGBB. Indices beyond the colour table give black.
uint32_t ReadDibPixel(const DibLayout& layout, const uint8_t* row, int x);
// Stores a pixel into a row: the colour table's entry nearest to it for 1, 4 and 8 bits (an exact match
// first), 5-5-5 for 16 bits.
void WriteDibPixel(const DibLayout& layout, uint8_t* row, int x, uint32_t pixel);

// The rows of `bits` (layout.ImageBytes() long) as 32-bit pixels, top row first.
std::vector<uint32_t> DibToPixels(const DibLayout& layout, const uint8_t* bits);

}  // namespace platform::ui
