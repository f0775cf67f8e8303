// A bitmap read from a Windows bitmap file ("BM") or made from a header and pixel rows in memory, held as
// a DIB section whose pixel memory can be copied in and out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/gdiobject.h"

class CBitmapFile : public CGdiObject {
  DECLARE_DYNAMIC(CBitmapFile)
 public:
  CBitmapFile() = default;
  ~CBitmapFile() override = default;  // the base deletes the bitmap

  // Reads the file; 1 when it made a bitmap of it. A file that cannot be read, is of another kind, states
  // another size than its length, has a header other than the 40-byte one, compressed rows, a colour
  // table or pixel rows that the file does not hold is refused with Commons' text 51 in an error box,
  // keeping the previous bitmap.
  int LoadBitmapA(const char* path);
  // A bitmap of 1, 4, 8, 16, 24 or 32 bits per pixel (another depth asserts), its colour table zeroed,
  // filled from bits (rows padded to four bytes, bottom-up); 1 when filled.
  int CreateBitmap(int width, int height, UINT bitsPerPixel, const void* bits);
  // Replaces the bitmap by a DIB section of the header filled from bits. Without bits (null) the new,
  // unfilled section stays, Commons' text 51 is shown in an error box and the result is 0.
  int CreateBitmapIndirect(BITMAPINFO* header, const void* bits);
  // The bitmap's description; bmBits is the section's pixel memory. Asserts when there is no bitmap.
  int GetBitmap(BITMAP* out);
  // Copies bytes into or out of the pixel memory, at most as many as it holds; the bytes copied (0 for a
  // null pointer or no bitmap).
  DWORD SetBitmapBits(DWORD count, const void* bits);
  DWORD GetBitmapBits(DWORD count, void* out);

  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
  static CBitmapFile* FromHandle(HBITMAP handle);

 protected:
  // Colour-table entries of a depth: 2, 16, 256 for 1, 4, 8 bits; 0 for 16, 24, 32; another depth asserts
  // and gives 0.
  int GetColorNumber(WORD bitsPerPixel);
};

namespace commons {

// A bitmap file's header with its colour table, and its pixel rows, as LoadBitmapA takes them from the
// file's bytes; false for every file it refuses.
struct BitmapFileParts {
  std::vector<uint32_t> info;  // BITMAPINFO: header and colour table, aligned for it
  size_t bitsOffset = 0;       // where the rows start in the bytes
};
bool ReadBitmapFile(const uint8_t* data, size_t size, BitmapFileParts& out);

}  // namespace commons
