#include "workbench/framework/linkinfo.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "platform/base/crtfile.h"
#include "platform/base/exceptions.h"
#include "platform/base/filesystem.h"
#include "platform/base/lasterror.h"
#include "platform/base/paths.h"
#include "platform/base/systime.h"
#include "platform/ui/windowdefs.h"
#include "workbench/framework/ddeexec.h"

namespace {

constexpr char kLinkInfoUnit[] = "LinkInfo";
constexpr char kService[] = "coherenc";
// Names tried after the first before a Run gives up: each already taken by another file.
constexpr int kNameTries = 10000;

// One line without its line feed, of any length; false at the end of the file.
bool ReadLine(FILE* file, CString* line) {
  std::string text;
  int c = 0;
  bool any = false;
  while ((c = std::fgetc(file)) != EOF) {
    any = true;
    if (c == '\n') break;
    text += static_cast<char>(c);
  }
  *line = text.c_str();
  return any;
}

// A new file of the user's alone, named from the prefix and a number that no file of the folder has.
FILE* CreateUniqueFile(const CString& folder, const CString& prefix, CString* path) {
  for (int number = 0; number < kNameTries; ++number) {
    CString candidate;
    candidate.Format("%s%s-%d.tmp", folder.GetString(), prefix.GetString(), number);
    if (FILE* file = platform::OpenCrtFile(candidate, "wxt", platform::CrtAccess::OwnerOnly)) {
      *path = candidate;
      return file;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return nullptr;
  }
  return nullptr;
}

}  // namespace

BOOL CLinkInfo::Create(const char* sigFileName, const char* defMontageName, const char* fileInstance) {
  m_strSigFileName = sigFileName ? sigFileName : "";
  m_strDefMontageName = defMontageName ? defMontageName : "";
  m_strFileInstance = fileInstance ? fileInstance : "";
  return TRUE;
}

void CLinkInfo::AddSection(LONG start, LONG end) {
  KVT_ASSERT(end >= start, kLinkInfoUnit);
  m_sections.push_back(start);
  m_sections.push_back(end);
}

void CLinkInfo::GetSectionAt(UINT index, LONG& start, LONG& end) const {
  const bool there = index < GetNumSections();
  KVT_ASSERT(there, kLinkInfoUnit);
  if (!there) AfxThrowInvalidArgException();
  start = m_sections[2 * static_cast<size_t>(index)];
  end = m_sections[2 * static_cast<size_t>(index) + 1];
}

BOOL CLinkInfo::Run(const char* programName) {
  char folder[257] = "";
  const DWORD length = GetTempPath(sizeof folder - 1, folder);
  if (length == 0 || length >= sizeof folder - 1) return FALSE;
  CString prefix;
  prefix.Format("lki%d", static_cast<int>(GetTickCount()));
  // The name is made and the file created in one step, so that no other file or link of the folder is
  // replaced or followed; the file names a patient's recording and is readable by the user alone.
  CString path;
  FILE* file = CreateUniqueFile(folder, prefix, &path);
  if (!file) return FALSE;
  std::fprintf(file, "%s\n", m_strSigFileName.GetString());
  std::fprintf(file, "%s\n", m_strDefMontageName.GetString());
  std::fprintf(file, "%s\n", m_strFileInstance.GetString());
  std::fprintf(file, "%d\n", static_cast<int>(GetNumSections()));
  KVT_ASSERT(m_sections.size() % 2 == 0, kLinkInfoUnit);
  for (size_t i = 0; i + 1 < m_sections.size(); i += 2) {
    std::fprintf(file, "%d\n", static_cast<int>(m_sections[i]));
    std::fprintf(file, "%d\n", static_cast<int>(m_sections[i + 1]));
  }
  const bool written = std::ferror(file) == 0;
  if (std::fclose(file) != 0 || !written) return FALSE;

  char name[256] = "";
  const CString program = CString(KvtGetModuleDir()) + ExtractFName(programName ? programName : "", name, sizeof name) +
                          ".exe";
  const CString command = "[open(\"" + path + "\")]";
  return DdeExec(program, kService, command, SW_SHOWNORMAL);
}

BOOL CLinkInfo::Load(const char* linkFilePath) {
  FILE* file = linkFilePath ? platform::OpenCrtFile(linkFilePath, "rt") : nullptr;
  if (!file) return FALSE;
  ReadLine(file, &m_strSigFileName);
  ReadLine(file, &m_strDefMontageName);
  ReadLine(file, &m_strFileInstance);
  m_sections.clear();
  CString line;
  ReadLine(file, &line);
  // The count comes from another program's file: only the sections the file holds lines for are read, and a
  // count below 0 reads them all. A last section without its end line ends at 0.
  const long count = std::atol(line);
  for (long i = 0; count < 0 || i < count; ++i) {
    if (!ReadLine(file, &line)) break;
    const LONG start = static_cast<LONG>(std::atol(line));
    const LONG end = ReadLine(file, &line) ? static_cast<LONG>(std::atol(line)) : 0;
    m_sections.push_back(start);
    m_sections.push_back(end);
  }
  std::fclose(file);
  DeleteFile(linkFilePath);
  return TRUE;
}
