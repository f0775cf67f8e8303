// The DOS products' montage file ".MTG" as the legacy converter reads and writes it: where it lies and its
// lines, each cut at 79 characters.
//
// Layout: a title line, then montage blocks. A head line (under 9 characters) holds the montage name
// (characters 0-1) and its line count (from character 2); a line whose character 7 is a point introduces a
// reformatted block (line count from character 10).
#pragma once

#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/exceptions.h"
#include "platform/base/file.h"

namespace dosfmt {

constexpr int kMontageLineLength = 79;

// folder (a backslash added when it ends in none) + name, cut to 39 characters, trailing blanks removed,
// + ".MTG".
inline CString MontageFilePath(CString folder, const CString& name) {
  constexpr int kMaxMontagePath = 39;
  if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\' && folder[folder.GetLength() - 1] != '/')
    folder += "\\";
  CString path = (folder + name).Left(kMaxMontagePath);
  int end = path.GetLength();
  while (end > 0 && path[end - 1] == ' ') --end;
  return path.Left(end) + ".MTG";
}

class MontageFile {
 public:
  bool Open(const CString& path) {
    return m_file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeText) != FALSE;
  }
  // The next line, cut at 79 characters; false at the end or on a read error.
  bool Next(CString* line) {
    if (m_pushed) {
      m_pushed = false;
      *line = m_last;
      return true;
    }
    try {
      if (!m_file.ReadString(m_last)) return false;
    } catch (CException* e) {
      e->Delete();
      return false;
    }
    m_last = m_last.Left(kMontageLineLength);
    *line = m_last;
    return true;
  }
  // The last line is read again by the next call.
  void PushBack() { m_pushed = true; }

 private:
  CStdioFile m_file;
  CString m_last;
  bool m_pushed = false;
};

enum class MontageSearch { kAbsent, kSame, kOther, kFull };

// Looks for the montage `name` of pairs.size() channels in the montage file at `path`, whose channel lines
// must begin with the 7-character pair texts ("E1 -E2  ", compared ignoring case): kAbsent when the file
// cannot be read or holds no montage of that name and size, kSame or kOther by the pairs of the first one,
// kFull when the file reaches its 20th head line first.
MontageSearch SearchMontageFile(const CString& path, const CString& name, const std::vector<CString>& pairs);

}  // namespace dosfmt
