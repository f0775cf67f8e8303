/*
 * Loads and stores the index and name pairs of settings records, and throws archive exceptions for
 * records that cannot be used. The size check comes before the vectors grow, so a corrupt count is
 * not allocated for.
 */
#include "liveplot/modules/modulerecord.h"

#include <utility>

#include "platform/base/archive.h"
#include "platform/base/exceptions.h"

namespace modulerecord {

void RefuseLayout() { AfxThrowArchiveException(CArchiveException::badSchema); }

void RefuseValue() { AfxThrowArchiveException(CArchiveException::genericException); }

void CheckCount(CArchive& ar, LONG count, UINT leastBytes) {
  if (count < 1) return;
  // Widened before multiplying: 1,000,000,000 entries of 5 bytes need 5,000,000,000, which would
  // wrap in 32 bits.
  ar.EnsureAvailable(static_cast<ULONGLONG>(count) * leastBytes);
}

void ReadIndexedNames(CArchive& ar, LONG count, tagINDEXEDNAMES& list) {
  CheckCount(ar, count, kIndexedNameBytes);
  tagINDEXEDNAMES read;
  if (count > 0) {
    read.indexes.resize(static_cast<size_t>(count));
    read.names.resize(static_cast<size_t>(count));
    for (LONG i = 0; i < count; ++i) {
      LONG index = 0;
      ar >> index;
      read.indexes[static_cast<size_t>(i)] = index;
      ar >> read.names[static_cast<size_t>(i)];
    }
  }
  list = std::move(read);
}

void WriteIndexedNames(CArchive& ar, const tagINDEXEDNAMES& list) {
  for (size_t i = 0; i < list.indexes.size(); ++i) {
    ar << static_cast<LONG>(list.indexes[i]);
    // A missing name is stored as empty text, so the indexes and names stay paired when read back.
    ar << (i < list.names.size() ? list.names[i] : CString());
  }
}

}  // namespace modulerecord
