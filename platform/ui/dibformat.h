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
// A bitmap file: the 14-byte file header ("BM", file size, pixel offset), the BITMAPINFOHEADER with its
// colour table before the pixel offset, and the pixel rows from there.
struct DibFile {
  uint32_t statedSize = 0;  // bfSize, as the header states it
  uint32_t headerSize = 0;  // biSize
  DibLayout layout;
  size_t infoOffset = 14;   // where the header starts
  size_t infoBytes = 0;     // from the header to the pixel offset
  size_t bitsOffset = 0;    // bfOffBits
};
// Reads a bitmap file of `size` bytes. False for another kind of file, a pixel offset before the end of the
// two headers (54) or beyond the data, a header that ReadDibHeader refuses within the bytes before the pixel
// offset (so the colour table fits there), and pixel rows (layout.ImageBytes()) the data does not hold.
bool ReadDibFile(const uint8_t* data, size_t size, DibFile& out);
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

// One entry of an RT_GROUP_ICON or RT_GROUP_CURSOR directory.
struct IconGroupEntry {
  int width = 0;
  int height = 0;  // the image's own rows (a cursor entry's count of both masks is halved)
  int bitCount = 0;
  uint32_t bytes = 0;
  uint16_t id = 0;  // the RT_ICON or RT_CURSOR ordinal
};
// A directory: a 6-byte header (0, type 1 for icons or 2 for cursors, count) and 14 bytes per image. False
// when the type is the other one, there is no image, or the entries do not fit the bytes.
bool ReadIconGroup(const uint8_t* data, size_t size, bool cursor, std::vector<IconGroupEntry>& out);

// An icon or cursor image: colours (XOR) and mask (AND; true where the screen shows through), top row first.
struct IconPixels {
  int width = 0;
  int height = 0;
  POINT hotSpot{0, 0};
  std::vector<uint32_t> colour;
  std::vector<uint8_t> transparent;
};
// One RT_ICON or RT_CURSOR resource (a cursor's starts with its hot spot): a header counting the rows of
// both masks, the colour table, the colour rows and the 1-bit mask rows, bottom-up. False when a count or
// length does not fit the bytes or the hot spot lies outside the image.
bool ReadIconImage(const uint8_t* data, size_t size, bool cursor, IconPixels& out);

}  // namespace platform::ui
