// Byte-level helpers of the legacy DOS readers and writers: little-endian fields at fixed offsets, texts in
// fixed-width fields, and bounded reads of whole side files.
//
// Every field is taken at its offset with these readers (no structure overlays), so a record's layout in
// memory never has to match the file. The callers check that the offset and size lie inside what they read.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/types.h"

namespace dosfmt {

inline WORD GetU16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
inline short GetS16(const BYTE* p) { return static_cast<short>(GetU16(p)); }
inline DWORD GetU32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}
inline LONG GetS32(const BYTE* p) { return static_cast<LONG>(GetU32(p)); }

inline void PutU16(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
inline void PutU32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

// The text of a fixed-width field: its bytes up to the first zero byte, at most `width` of them (a text
// that fills its field has no terminator).
inline CString GetText(const BYTE* p, size_t width) {
  size_t n = 0;
  while (n < width && p[n] != 0) ++n;
  return CString(reinterpret_cast<const char*>(p), static_cast<int>(n));
}

// Copies a text into a field of `width` bytes: at most `width` characters, the rest zero. With
// `terminated` the last byte always stays zero (at most width - 1 characters).
inline void PutText(char* field, size_t width, const char* text, bool terminated) {
  memset(field, 0, width);
  if (text == nullptr) return;
  const size_t room = terminated ? width - 1 : width;
  size_t n = 0;
  while (n < room && text[n] != 0) ++n;
  memcpy(field, text, n);
}

// Reads the first `maxBytes` bytes of a file (all of a shorter file) into `bytes`. false when the file
// cannot be opened or read (the last error tells why); a read is never larger than `maxBytes`.
bool ReadFilePrefix(LPCSTR path, size_t maxBytes, std::vector<BYTE>* bytes);

// The recording path with its extension replaced by `ext` (".LBL" and the like), in `buffer` of MAX_PATH
// bytes; false when the path cannot be split or the result does not fit.
bool SidePath(LPCSTR recording, LPCSTR ext, char* buffer, size_t size);

// The integer at the start of a text of at most `length` characters, as the C run time's atoi reads it
// (leading blanks, a sign, then digits up to the first other character); 0 when there is none.
LONG ParseInt(const char* text, size_t length);

}  // namespace dosfmt
