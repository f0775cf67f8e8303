// What the tests of the display levels share: holders of the sensitivity and grid levels over a folder of
// the test's own (the process-wide ones belong to the user's template folder), the lists as vectors, and
// profiles and archives laid out byte by byte as the suite writes them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "workbench/display/gridsettings.h"
#include "workbench/display/sensitivitysettings.h"

namespace leveltest {

// A sensitivity holder of "SensiSet.Ini" and "default.sns" in the folder (a local path).
class Sensitivity : public CSensitivitySettings {
 public:
  explicit Sensitivity(const std::string& folder) : CSensitivitySettings((folder + "/").c_str()) {}
};

// A grid holder of "Gridset.Ini" and "default.gri" in the folder.
class Grid : public CGridSettings {
 public:
  explicit Grid(const std::string& folder) : CGridSettings((folder + "/").c_str()) {}
};

// A type's levels as the holder answers them one by one.
template <class Holder>
std::vector<float> LevelsOf(const Holder& holder, UINT type) {
  std::vector<float> levels;
  for (UINT i = 0; i < holder.GetNumSensitivityLevels(type); ++i) levels.push_back(holder.GetSensitivityLevelAt(type, i));
  return levels;
}
inline std::vector<float> LinesOf(const CGridSettings& holder, UINT type) {
  std::vector<float> lines;
  for (UINT i = 0; i < holder.GetNumGridLine(type); ++i) lines.push_back(holder.GetGridAmplitudeAt(type, i));
  return lines;
}
inline std::vector<float> ToVector(const CFloatArray& array) {
  return std::vector<float>(array.GetData(), array.GetData() + array.GetSize());
}

// Profile text as the suite's profiles lie on disk: lines ended by CR LF.
inline std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Archive bytes: a schema number, then one list a type (a 16-bit count and the floats, little-endian).
class ArchiveBytes {
 public:
  explicit ArchiveBytes(uint16_t schema) { Word(schema); }
  ArchiveBytes& List(const std::vector<float>& levels) {
    Word(static_cast<uint16_t>(levels.size()));
    for (float level : levels) {
      uint32_t bits;
      static_assert(sizeof bits == sizeof level);
      std::memcpy(&bits, &level, sizeof bits);
      for (int shift = 0; shift < 32; shift += 8) m_bytes.push_back(static_cast<char>(bits >> shift));
    }
    return *this;
  }
  // The same list for `count` types.
  ArchiveBytes& Lists(UINT count, const std::vector<float>& levels) {
    for (UINT i = 0; i < count; ++i) List(levels);
    return *this;
  }
  const std::string& str() const { return m_bytes; }

 private:
  void Word(uint16_t value) {
    m_bytes.push_back(static_cast<char>(value & 0xFF));
    m_bytes.push_back(static_cast<char>(value >> 8));
  }
  std::string m_bytes;
};

}  // namespace leveltest
