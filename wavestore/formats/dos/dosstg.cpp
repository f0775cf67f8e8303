// The stage file ".STG": an 84-byte header and 6-byte entries, one per scoring page.
#include <cstring>
#include <new>
#include <vector>

#include "wavestore/formats/dos/dosbytes.h"
#include "wavestore/formats/dos/dosside.h"

namespace {

constexpr size_t kDosStgHeaderBytes = 84;
constexpr size_t kEntryBytes = 6;

// Also serves handles that stg_open gives up halfway: entries is then still null from the
// value-initialisation, and deleting a null array does nothing.
void ReleaseStg(STGFILE* file) {
  if (file == nullptr) return;
  delete[] file->entries;
  delete file;
}

}  // namespace

// Unpacks the file field by field into a handle that the caller gives back through stg_close. A
// failed path, read, size check or handle allocation gives null.
STGFILE* stg_open(LPCSTR recording) {
  STGFILE* file = new (std::nothrow) STGFILE{};
  if (file == nullptr) return nullptr;
  std::vector<BYTE> bytes;
  // The count is a signed 16-bit field, so a file can declare at most 32767 entries: 84 + 32767 *
  // 6 = 196686 bytes.
  const size_t most = kDosStgHeaderBytes + 32767 * kEntryBytes;
  if (!dosfmt::SidePath(recording, ".STG", file->path, sizeof file->path) ||
      !dosfmt::ReadFilePrefix(file->path, most, &bytes) || bytes.size() < kDosStgHeaderBytes) {
    ReleaseStg(file);
    return nullptr;
  }
  const BYTE* p = bytes.data();
  STGHDR& header = file->header;
  memcpy(header.unused0, p, sizeof header.unused0);
  memcpy(header.date, p + 39, sizeof header.date);
  header.unused51 = p[51];
  memcpy(header.time, p + 52, sizeof header.time);
  memcpy(header.unused63, p + 63, sizeof header.unused63);
  header.freq = dosfmt::GetS16(p + 78);
  header.pagelen = dosfmt::GetU16(p + 80);
  header.count = dosfmt::GetS16(p + 82);
  if (header.count < 0) header.count = 0;
  // A file shorter than its count declares is refused whole; 100 entries need 84 + 600 = 684
  // bytes.
  if (bytes.size() < kDosStgHeaderBytes + static_cast<size_t>(header.count) * kEntryBytes) {
    ReleaseStg(file);
    return nullptr;
  }
  // At least one element is allocated, so entries is non-null even when the count is 0.
  file->entries = new (std::nothrow) STGENTRY[header.count > 0 ? header.count : 1]{};
  if (file->entries == nullptr) {
    ReleaseStg(file);
    return nullptr;
  }
  for (short i = 0; i < header.count; ++i) {
    const BYTE* e = p + kDosStgHeaderBytes + i * kEntryBytes;
    STGENTRY& entry = file->entries[i];
    entry.bits = dosfmt::GetU16(e);
    entry.time.hour = static_cast<signed char>(e[2]);
    entry.time.minute = static_cast<signed char>(e[3]);
    entry.time.second = static_cast<signed char>(e[4]);
    entry.time.hundredth = static_cast<signed char>(e[5]);
  }
  return file;
}

short stg_close(STGFILE* file) {
  ReleaseStg(file);
  return 1;
}
