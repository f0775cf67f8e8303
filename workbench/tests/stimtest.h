// Photic protocols as the object stream holds them, shared by the protocol tests and the protocol-list fuzz
// target, and the two helpers that store and read them through a memory file.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

#include "platform/base/archive.h"
#include "platform/base/file.h"

namespace stimtest {

// Bytes from hex pairs separated by blanks ("01 00 03").
inline std::string Bytes(const std::string& hex) {
  std::istringstream in(hex);
  std::string bytes, pair;
  while (in >> pair) bytes.push_back(static_cast<char>(std::stoi(pair, nullptr, 16)));
  return bytes;
}

// "3Hz": one step of 3 Hz for 120 s.
inline std::string ThreeHertz() { return Bytes("01 00 03 33 48 7a 01 00 00 00 40 40 01 00 78 00"); }
// "Test": (1 Hz, 10 s), (10.5 Hz, 120 s), (63.5 Hz, 70000 s kept as 4464).
inline std::string ThreeSteps() {
  return Bytes("01 00 04 54 65 73 74 03 00 00 00 80 3f 00 00 28 41 00 00 7e 42 03 00 0a 00 78 00 70 11");
}
// "Bad": three frequencies but two durations.
inline std::string UnevenCounts() {
  return Bytes("01 00 03 42 61 64 03 00 00 00 80 3f 00 00 00 40 00 00 40 40 02 00 0a 00 14 00");
}

// The bytes an object (or a list) writes.
template <class T>
std::string Store(T& value) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    value.Serialize(ar);
    ar.Close();
  }
  const ULONGLONG length = file.GetLength();
  std::string bytes(static_cast<size_t>(length), '\0');
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<UINT>(length));
  return bytes;
}

// Reads the value from the bytes; an archive failure passes on to the caller.
template <class T>
void Load(const std::string& bytes, T& value) {
  CMemFile file(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  value.Serialize(ar);
  ar.Close();
}

}  // namespace stimtest
