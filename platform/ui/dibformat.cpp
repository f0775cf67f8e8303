// Device-independent bitmap rows to and from 32-bit pixels, and the DIB sections' own bytes.
#include "platform/ui/dibformat.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/drawbackend.h"

namespace platform::ui {

namespace {

// Reads four bytes, lowest first, whatever their alignment. The top byte is widened before the
// shift because a value of 128 or more shifted by 24 does not fit an int.
uint32_t Dword(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// At this side length and 32 bits per pixel a row is 65536 bytes and the image 2^30 bytes, which
// still fits a 32-bit size_t.
constexpr int kMaxSide = 0x4000;

// 5 bits to 8 with the high bits repeated, so that 31 is 255 and white stays white.
uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }

// Linear search by squared distance over red, green and blue. An exact match ends it at once, and
// among equally near colours the lowest index wins. An empty table gives 0, so the result need not
// be a valid index.
int NearestIndex(const std::vector<uint32_t>& colours, uint32_t pixel) {
  pixel &= 0xFFFFFF;
  int best = 0;
  int64_t bestDistance = INT64_MAX;
  for (size_t i = 0; i < colours.size(); ++i) {
    const uint32_t c = colours[i];
    if (c == pixel) return static_cast<int>(i);
    const int64_t dr = int64_t((c >> 16) & 0xFF) - ((pixel >> 16) & 0xFF);
    const int64_t dg = int64_t((c >> 8) & 0xFF) - ((pixel >> 8) & 0xFF);
    const int64_t db = int64_t(c & 0xFF) - (pixel & 0xFF);
    const int64_t distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int>(i);
    }
  }
  return best;
}

}  // namespace

size_t DibRowBytes(int width, int bitCount) {
  // The operands are widened before multiplying so that the product does not overflow an int; a
  // negative width counts as 0. Example: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 is 4,
  // so the row takes 16 bytes, one of them padding.
  return ((static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(bitCount) + 31) / 32) * 4;
}

// The order of the checks matters: 40 bytes must be there before a field is read, headerSize must
// not exceed size before it is subtracted, and the entry count is bounded before it is multiplied
// by 4. out is assigned at the very end, so a refused header leaves it untouched.
bool ReadDibHeader(const uint8_t* info, size_t size, DibLayout& out, bool rowsHalved) {
  if (!info || size < 40) return false;
  const uint32_t headerSize = Dword(info);
  const int32_t width = static_cast<int32_t>(Dword(info + 4));
  int32_t height = static_cast<int32_t>(Dword(info + 8));
  const int bits = info[14] | (info[15] << 8);
  const uint32_t compression = Dword(info + 16);
  const uint32_t used = Dword(info + 32);
  if (headerSize < 40 || headerSize > size || compression != BI_RGB) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (rowsHalved) {
    // An icon image's header counts the colour rows and the mask rows; both run bottom-up.
    if (height <= 0 || height % 2 != 0) return false;
    // For a 32 x 32 icon the header says 64 rows, and the layout gets 32.
    height /= 2;
  }
  // The lower bound on height also keeps out the most negative int32_t, whose sign could not be
  // reversed below.
  if (width <= 0 || width > kMaxSide || height == 0 || height > kMaxSide || height < -kMaxSide) return false;
  // Depths of more than 8 bits may still carry a table (a hint for palette devices); it is skipped.
  const uint32_t tableEntries = bits <= 8 ? (used == 0 ? 1u << bits : used) : used;
  if ((bits <= 8 && tableEntries > (1u << bits)) || tableEntries > 256) return false;
  // An 8-bit header with a used count of 0 means 256 entries, so 1024 bytes must follow it; with a
  // 40-byte header infoBytes then becomes 1064.
  if (tableEntries * 4 > size - headerSize) return false;
  DibLayout layout;
  layout.width = width;
  layout.height = height > 0 ? height : -height;
  layout.bitCount = bits;
  layout.bottomUp = height > 0;
  layout.rowBytes = DibRowBytes(width, bits);
  layout.infoBytes = headerSize + tableEntries * 4;
  if (bits <= 8) {
    // A table entry is four bytes: blue, green, red and one that is dropped. The top byte of a
    // stored colour is thus 0, as NearestIndex needs for its exact match.
    const uint8_t* table = info + headerSize;
    for (uint32_t i = 0; i < tableEntries; ++i)
      layout.colours.push_back(table[i * 4] | (table[i * 4 + 1] << 8) | (table[i * 4 + 2] << 16));
  }
  out = std::move(layout);
  return true;
}

// Checks from the outside in: file header, pixel offset, info header, then the rows. statedSize is
// passed on as read and not compared with size.
bool ReadDibFile(const uint8_t* data, size_t size, DibFile& out) {
  constexpr size_t kFileHeader = 14, kHeaders = kFileHeader + 40;
  if (!data || size < kHeaders || data[0] != 'B' || data[1] != 'M') return false;
  DibFile file;
  file.statedSize = Dword(data + 2);
  file.bitsOffset = Dword(data + 10);
  file.headerSize = Dword(data + kFileHeader);
  if (file.bitsOffset < kHeaders || file.bitsOffset > size) return false;
  // Limits ReadDibHeader to the bytes before the pixels. The offset is at least 54 here, so at
  // least 40 remain.
  file.infoBytes = file.bitsOffset - kFileHeader;
  if (!ReadDibHeader(data + kFileHeader, file.infoBytes, file.layout)) return false;
  // The subtraction cannot wrap, since bitsOffset was checked against size. A 5 x 2 image of 24
  // bits needs 2 * 16 = 32 bytes, so with an offset of 54 the data must hold at least 86.
  if (file.layout.ImageBytes() > size - file.bitsOffset) return false;
  out = std::move(file);
  return true;
}

// There is no byte count from the caller, so one is worked out from the header's own fields and
// handed to ReadDibHeader, which makes the actual decisions.
bool ReadCallerDibHeader(const BITMAPINFO* info, UINT usage, DibLayout& out) {
  if (!info) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  size_t entries = h.biClrUsed;
  if (h.biBitCount <= 8 && h.biClrUsed == 0) entries = size_t{1} << h.biBitCount;
  // Capping the entries at 256 bounds the count only; ReadDibHeader reads the used field itself
  // and still refuses a larger table.
  const size_t bytes = std::max<size_t>(h.biSize, sizeof(BITMAPINFOHEADER)) + std::min<size_t>(entries, 256) * 4;
  if (!ReadDibHeader(reinterpret_cast<const uint8_t*>(info), bytes, out)) return false;
  // Palette indices matter only where pixels are indices. By this point out has been filled, even
  // when the result is false.
  return out.bitCount > 8 || usage == DIB_RGB_COLORS;
}

// Depths other than 1, 4 and 8 get an empty table.
std::vector<uint32_t> DefaultDibColours(int bitCount) {
  static const uint32_t kStandard[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                         0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                         0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  if (bitCount == 1) return {0x000000, 0xFFFFFF};
  if (bitCount == 4) return std::vector<uint32_t>(std::begin(kStandard), std::end(kStandard));
  if (bitCount != 8) return {};
  std::vector<uint32_t> colours(std::begin(kStandard), std::end(kStandard));
  // Adds 216 colours after the first 16, in steps of 51 from 0 to 255 with blue changing fastest,
  // so r, g, b lies at 16 + 36r + 6g + b. Some repeat a standard colour; NearestIndex then returns
  // the lower index.
  for (uint32_t r = 0; r < 6; ++r)
    for (uint32_t g = 0; g < 6; ++g)
      for (uint32_t b = 0; b < 6; ++b) colours.push_back((r * 51) << 16 | (g * 51) << 8 | b * 51);
  // Fills the remaining 24 places, 232 to 255, with greys from 8 to 238.
  for (uint32_t i = 0; colours.size() < 256; ++i) {
    const uint32_t v = 8 + i * 10;
    colours.push_back(v << 16 | v << 8 | v);
  }
  return colours;
}

namespace {
// Where the index of pixel x lies in a row of 1, 4 or 8 bits: its byte, and its bits within that byte
// (the leftmost pixel in the high bits).
struct IndexBits {
  size_t byte;
  int shift;
  uint32_t mask;  // unshifted
};
// bitCount must be 1, 4 or 8. Example for 4 bits and x = 5: two pixels per byte, so byte 2, shift
// 0, mask 15; x = 4 is in the same byte with shift 4.
IndexBits IndexBitsOf(int bitCount, int x) {
  const int perByte = 8 / bitCount;
  return IndexBits{static_cast<size_t>(x / perByte), (perByte - 1 - x % perByte) * bitCount, (1u << bitCount) - 1};
}
}  // namespace

uint32_t ReadDibPixel(const DibLayout& layout, const uint8_t* row, int x) {
  switch (layout.bitCount) {
    case 1:
    case 4:
    case 8: {
      const IndexBits at = IndexBitsOf(layout.bitCount, x);
      const uint32_t index = (row[at.byte] >> at.shift) & at.mask;
      return index < layout.colours.size() ? layout.colours[index] : 0;
    }
    case 16: {
      // Two bytes, low one first, with red in bits 10 to 14, green in 5 to 9 and blue in 0 to 4;
      // the top bit is ignored. 0x7C00 reads as 0xFF0000.
      const uint32_t v = row[x * 2] | (row[x * 2 + 1] << 8);
      return Expand5((v >> 10) & 31) << 16 | Expand5((v >> 5) & 31) << 8 | Expand5(v & 31);
    }
    case 24: {
      const uint8_t* p = row + static_cast<size_t>(x) * 3;
      return p[0] | (p[1] << 8) | (p[2] << 16);
    }
    // 32 bits: blue, green, red, and a fourth byte that is not looked at.
    default: {
      const uint8_t* p = row + static_cast<size_t>(x) * 4;
      return p[0] | (p[1] << 8) | (p[2] << 16);
    }
  }
}

void WriteDibPixel(const DibLayout& layout, uint8_t* row, int x, uint32_t pixel) {
  switch (layout.bitCount) {
    case 1:
    case 4:
    case 8: {
      const IndexBits at = IndexBitsOf(layout.bitCount, x);
      const auto mask = static_cast<uint8_t>(at.mask << at.shift);
      const auto index = static_cast<uint32_t>(NearestIndex(layout.colours, pixel));
      uint8_t& byte = row[at.byte];
      // Changes this pixel's bits and keeps its neighbours in the same byte. With 4 bits, x = 5
      // and index 9, a byte of 0xA3 becomes 0xA9.
      byte = static_cast<uint8_t>((byte & ~mask) | ((index << at.shift) & mask));
      break;
    }
    case 16: {
      // Keeps the top five bits of each channel. This undoes Expand5 exactly, so a 16-bit colour
      // that is read and written back does not drift.
      const uint32_t v = (((pixel >> 19) & 31) << 10) | (((pixel >> 11) & 31) << 5) | ((pixel >> 3) & 31);
      row[x * 2] = static_cast<uint8_t>(v);
      row[x * 2 + 1] = static_cast<uint8_t>(v >> 8);
      break;
    }
    // Serves 24 and 32 bits, which differ in the step between pixels and in the fourth byte, set
    // to 0 for 32.
    default: {
      uint8_t* p = row + static_cast<size_t>(x) * (layout.bitCount / 8);
      p[0] = pixel & 0xFF;
      p[1] = (pixel >> 8) & 0xFF;
      p[2] = (pixel >> 16) & 0xFF;
      if (layout.bitCount == 32) p[3] = 0;
      break;
    }
  }
}

// Checks no lengths: the caller must have made sure that bits holds layout.ImageBytes(). In a
// bottom-up image of 3 rows, output row 0 comes from stored row 2.
std::vector<uint32_t> DibToPixels(const DibLayout& layout, const uint8_t* bits) {
  std::vector<uint32_t> out(static_cast<size_t>(layout.width) * layout.height);
  for (int y = 0; y < layout.height; ++y) {
    const uint8_t* row = bits + layout.rowBytes * static_cast<size_t>(layout.bottomUp ? layout.height - 1 - y : y);
    for (int x = 0; x < layout.width; ++x) out[static_cast<size_t>(y) * layout.width + x] = ReadDibPixel(layout, row, x);
  }
  return out;
}

bool ReadIconGroup(const uint8_t* data, size_t size, bool cursor, std::vector<IconGroupEntry>& out) {
  if (!data || size < 6) return false;
  auto word = [&](size_t at) { return static_cast<uint32_t>(data[at] | (data[at + 1] << 8)); };
  const uint32_t count = word(4);
  // Dividing the space left by the entry size avoids a product that could overflow: 34 bytes leave
  // 28, room for 2 entries. With this settled, the loop reads its 14 bytes per entry unchecked.
  if (word(0) != 0 || word(2) != (cursor ? 2u : 1u) || count == 0 || (size - 6) / 14 < count) return false;
  std::vector<IconGroupEntry> entries;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = data + 6 + 14 * static_cast<size_t>(i);
    IconGroupEntry entry;
    // The first four bytes differ by kind: a cursor has two 16-bit numbers, and a height of 64
    // there means 32 rows.
    if (cursor) {
      entry.width = e[0] | (e[1] << 8);
      entry.height = (e[2] | (e[3] << 8)) / 2;
    } else {
      // A byte each; 0 stands for 256.
      entry.width = e[0] ? e[0] : 256;
      entry.height = e[1] ? e[1] : 256;
    }
    entry.bitCount = e[6] | (e[7] << 8);
    entry.bytes = e[8] | (e[9] << 8) | (e[10] << 16) | (static_cast<uint32_t>(e[11]) << 24);
    entry.id = static_cast<uint16_t>(e[12] | (e[13] << 8));
    entries.push_back(entry);
  }
  out = std::move(entries);
  return true;
}

// Takes the parts in stored order: hot spot (cursors only), header and colour table, colour rows,
// mask rows. All lengths are checked before DibToPixels runs, and out is replaced only on success.
bool ReadIconImage(const uint8_t* data, size_t size, bool cursor, IconPixels& out) {
  if (!data) return false;
  POINT hotSpot{0, 0};
  if (cursor) {
    if (size < 4) return false;
    hotSpot = POINT{data[0] | (data[1] << 8), data[2] | (data[3] << 8)};
    // From here on data and size describe the image without its hot spot, so that the offsets in
    // layout count from the header.
    data += 4;
    size -= 4;
  }
  DibLayout layout;
  if (!ReadDibHeader(data, size, layout, true) || !layout.bottomUp) return false;
  DibLayout mask;
  // The mask has no header of its own, so its layout is built from the colour image's size;
  // bottomUp keeps its default of true.
  mask.width = layout.width;
  mask.height = layout.height;
  mask.bitCount = 1;
  mask.rowBytes = DibRowBytes(layout.width, 1);
  // With this table ReadDibPixel returns the mask bit itself, 0 or 1, which goes straight into
  // transparent.
  mask.colours = {0, 1};
  const size_t room = size - layout.infoBytes;
  // Subtracts rather than adds, so that no sum can overflow. A 32 x 32 image of 4 bits needs 512
  // bytes of colour rows and 128 of mask rows.
  if (layout.ImageBytes() > room || mask.ImageBytes() > room - layout.ImageBytes()) return false;
  if (hotSpot.x >= layout.width || hotSpot.y >= layout.height) return false;
  IconPixels pixels;
  pixels.width = layout.width;
  pixels.height = layout.height;
  pixels.hotSpot = hotSpot;
  pixels.colour = DibToPixels(layout, data + layout.infoBytes);
  const std::vector<uint32_t> bits = DibToPixels(mask, data + layout.infoBytes + layout.ImageBytes());
  pixels.transparent.assign(bits.begin(), bits.end());
  out = std::move(pixels);
  return true;
}

namespace {
// Describes the surface's own bytes so that the pixel functions above can work on them. infoBytes
// stays 0 because dibStorage is indexed from its first row, with no header in front.
DibLayout LayoutOf(const Surface& s) {
  DibLayout layout;
  layout.width = s.width;
  layout.height = s.height;
  layout.bitCount = s.dibBitCount;
  layout.bottomUp = s.bottomUp;
  layout.rowBytes = DibRowBytes(s.width, s.dibBitCount);
  layout.colours = s.dibColours;
  return layout;
}
}  // namespace

// Rebuilds the 32-bit pixels from the DIB bytes, and PushDib goes the other way. Pulling
// overwrites all pixels, so drawing that has not been pushed yet is lost.
void Surface::PullDib() {
  if (!Converted()) return;
  const DibLayout layout = LayoutOf(*this);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = dibStorage.data() + layout.rowBytes * static_cast<size_t>(bottomUp ? height - 1 - y : y);
    uint32_t* pixels = Row(y);
    for (int x = 0; x < width; ++x) pixels[x] = ReadDibPixel(layout, row, x);
  }
}

// Writes back just the pixels whose colour changed. The comparison ignores the top byte of a
// pixel, since ReadDibPixel returns 0 there. An unchanged 32-bit pixel thereby also keeps its
// fourth byte, which WriteDibPixel would set to 0.
void Surface::PushDib() {
  if (!Converted()) return;
  const DibLayout layout = LayoutOf(*this);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = dibStorage.data() + layout.rowBytes * static_cast<size_t>(bottomUp ? height - 1 - y : y);
    const uint32_t* pixels = Row(y);
    for (int x = 0; x < width; ++x) {
      // Pixels that still read as what the bytes hold are left alone, so that an index whose colour the
      // table repeats keeps its value.
      if (ReadDibPixel(layout, row, x) != (pixels[x] & 0xFFFFFF)) WriteDibPixel(layout, row, x, pixels[x]);
    }
  }
}

}  // namespace platform::ui
