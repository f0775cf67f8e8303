// Object streams in memory for the tests: the bytes an object writes, and an object read from bytes.
#pragma once

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/base/archive.h"
#include "platform/base/file.h"

namespace wstest {

using Bytes = std::vector<BYTE>;

// The bytes an archive holds after `write` stored into it.
template <class Write>
Bytes ArchiveBytes(Write write) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    write(ar);
    ar.Close();
  }
  Bytes bytes(static_cast<size_t>(file.GetLength()));
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

// The bytes that Serialize writes for the object's data (no object tag).
template <class T>
Bytes StoreData(T& object) {
  return ArchiveBytes([&](CArchive& ar) { object.Serialize(ar); });
}

// Reads the object's data from the bytes (throws what the archive throws).
template <class T>
void LoadData(T& object, const Bytes& bytes) {
  CMemFile file;
  file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  object.Serialize(ar);
  ar.Close();
}

// The cause of the archive failure that loading raises; 0 when none is raised.
template <class T>
int LoadFailure(T& object, const Bytes& bytes) {
  try {
    LoadData(object, bytes);
  } catch (CArchiveException* e) {
    int cause = e->m_cause;
    e->Delete();
    return cause;
  }
  return 0;
}

// Little-endian fixture builders.
inline void Put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<BYTE>(v));
  b.push_back(static_cast<BYTE>(v >> 8));
}
inline void Put32(Bytes& b, unsigned v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
}
inline void PutFloat(Bytes& b, float v) {
  unsigned u;
  memcpy(&u, &v, 4);
  Put32(b, u);
}
inline void PutDouble(Bytes& b, double v) {
  BYTE raw[8];
  memcpy(raw, &v, 8);
  b.insert(b.end(), raw, raw + 8);
}
// A short text (below 255 characters): BYTE length and the characters.
inline void PutText(Bytes& b, const char* text) {
  size_t n = strlen(text);
  b.push_back(static_cast<BYTE>(n));
  b.insert(b.end(), text, text + n);
}

}  // namespace wstest
