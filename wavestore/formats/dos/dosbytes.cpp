#include "wavestore/formats/dos/dosbytes.h"

#include <cstdint>
#include <cstdlib>

#include "commons/extdirw.h"
#include "platform/base/file.h"

namespace dosfmt {

bool ReadFilePrefix(LPCSTR path, size_t maxBytes, std::vector<BYTE>* bytes) {
  bytes->clear();
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) return false;
  try {
    const ULONGLONG length = file.GetLength();
    const size_t wanted = length < maxBytes ? static_cast<size_t>(length) : maxBytes;
    bytes->resize(wanted);
    size_t got = 0;
    while (got < wanted) {
      const UINT n = file.Read(bytes->data() + got, static_cast<UINT>(wanted - got));
      if (n == 0) break;
      got += n;
    }
    // A file that shrank while it was read holds only what was read.
    bytes->resize(got);
  } catch (CException* e) {
    e->Delete();
    bytes->clear();
    return false;
  }
  return true;
}

bool SidePath(LPCSTR recording, LPCSTR ext, char* buffer, size_t size) {
  if (recording == nullptr || ExtractDriveDirFName(recording, buffer, size) == nullptr) return false;
  const size_t used = strlen(buffer), extra = strlen(ext);
  if (used + extra >= size) return false;
  memcpy(buffer + used, ext, extra + 1);
  return true;
}

LONG ParseInt(const char* text, size_t length) {
  char copy[32];
  size_t n = 0;
  // Blanks, a sign and ten digits fill no more than the copy; a longer number is cut like a huge one.
  while (n < length && n + 1 < sizeof copy && text[n] != 0) {
    copy[n] = text[n];
    ++n;
  }
  copy[n] = 0;
  const long value = std::strtol(copy, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<LONG>(value);
}

}  // namespace dosfmt
