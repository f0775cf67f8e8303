/*
 * Keeps one entry per recording, oldest first, spread over three string arrays that share an
 * index: signal file, name and stored template name. BrowseInfo replaces the arrays with what the
 * profile section holds and SaveInfo writes them back, so a profile must be bound before either.
 * Both forms of Add first search for the signal file and append only when it is new, taking the
 * stored name from MakeRoomAndName. StoreTemplateAt then uses the entry's index to find the file
 * it has to write. The name array is read or changed only after NamesInStep has compared its
 * length with that of the signal files.
 */
#include "workbench/recording/trasrectemplatemgr.h"

#include <cstdlib>

#include "auxio/recconfig.h"
#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/base/filesystem.h"
#include "platform/base/lasterror.h"

namespace {

constexpr const char* kTransientTemplatesUnit = "TrasRecTemplateMgr";
constexpr const char* kTransientTemplatesSection = "Transcient Template Information";
constexpr const char* kCount = "Number of Templates";
constexpr const char* kStoredFolder = "Stored Record Template";

// Null gives an empty string. Only spaces are cut, at both ends; tabs and inner spaces stay.
CString Trimmed(const char* text) {
  CString trimmed(text ? text : "");
  trimmed.Trim(' ');
  return trimmed;
}

// SaveInfo writes a named entry's first field "%s(%s)": the name's bracket closes the field. The position
// of the "(" that opens it, matched over the brackets the name holds itself; -1 for an unnamed entry, whose
// path may hold brackets anywhere but at its end.
int NameBracket(const CString& first) {
  if (first.IsEmpty() || first[first.GetLength() - 1] != ')') return -1;
  // Counting from the end finds the outer pair. For "r.eeg(A(2))" the depth goes 1, 2 at the
  // closing brackets, then 1 at position 7 and 0 at position 5, which is returned.
  int depth = 0;
  for (int at = first.GetLength() - 1; at >= 0; --at) {
    if (first[at] == ')') ++depth;
    if (first[at] == '(' && --depth == 0) return at;
  }
  return -1;
}

CString EntryKey(INT_PTR number) {
  CString key;
  key.Format("%d", static_cast<int>(number));
  return key;
}

}  // namespace

CTranscientRecTemplateManager::CTranscientRecTemplateManager() = default;

CTranscientRecTemplateManager::CTranscientRecTemplateManager(CRecordConfiguration* configuration) {
  SetRecordConfig(configuration);
}

CTranscientRecTemplateManager::~CTranscientRecTemplateManager() = default;

void CTranscientRecTemplateManager::SetRecordConfig(CRecordConfiguration* configuration) {
  KVT_ASSERT(configuration != nullptr, kTransientTemplatesUnit);
  m_pConfiguration = configuration;
}

bool CTranscientRecTemplateManager::CheckIndex(UINT index) const {
  KVT_ASSERT(index < GetNumTemplates(), kTransientTemplatesUnit);
  return index < GetNumTemplates();
}

int CTranscientRecTemplateManager::BrowseInfo() {
  KVT_ASSERT(m_pConfiguration != nullptr, kTransientTemplatesUnit);
  // Cleared before the profile is checked, so that a call without a profile leaves an empty list
  // and not the old one.
  m_signalFiles.RemoveAll();
  m_names.RemoveAll();
  m_storedNames.RemoveAll();
  if (!m_pConfiguration) return 0;
  UINT count = 0;
  if (!m_pConfiguration->Read(kTransientTemplatesSection, kCount, count, 0)) return 1;
  // Every entry is a key of its own: a count beyond the keys that follow it ends at the first missing one.
  for (UINT i = 1; i <= count; ++i) {
    CString value;
    if (!m_pConfiguration->Read(kTransientTemplatesSection, EntryKey(i), value)) return 0;
    // The stored name (saved01 to saved20) holds no comma; the signal file and its name may, so the fields
    // part at the last one.
    const int comma = value.ReverseFind(',');
    if (comma < 0) return 0;
    CString signalFile = Trimmed(value.Left(comma));
    CString name;
    const int open = NameBracket(signalFile);
    if (open >= 0) {
      // The length leaves out the two outer brackets: "r.eeg(A(2))" has 11 characters and its
      // bracket at 5, so 4 characters from position 6 give "A(2)", and the signal file becomes
      // "r.eeg".
      name = signalFile.Mid(open + 1, signalFile.GetLength() - open - 2);
      signalFile = signalFile.Left(open);
    }
    m_signalFiles.Add(Trimmed(signalFile));
    // An unnamed entry adds an empty name, which keeps the name array in step after reading.
    m_names.Add(Trimmed(name));
    m_storedNames.Add(value.Mid(comma + 1));
  }
  return 1;
}

int CTranscientRecTemplateManager::SaveInfo() {
  KVT_ASSERT(m_pConfiguration != nullptr, kTransientTemplatesUnit);
  if (!m_pConfiguration) return 0;
  if (!m_pConfiguration->Write(kTransientTemplatesSection, kCount, GetNumTemplates())) return 0;
  // Decides for the whole list whether m_names may be indexed by i; out of step, its entries could
  // belong to other signal files.
  const bool named = NamesInStep();
  for (INT_PTR i = 0; i < m_signalFiles.GetSize(); ++i) {
    CString first = Trimmed(m_signalFiles[i]);
    if (named) {
      const CString name = Trimmed(m_names[i]);
      if (!name.IsEmpty()) {
        CString joined;
        joined.Format("%s(%s)", first.GetString(), name.GetString());
        first = joined;
      }
    }
    // Keys count from 1, so the entry at index 0 goes under "1", as BrowseInfo expects. Entries
    // written before a failing one are not taken back.
    if (!m_pConfiguration->Write(kTransientTemplatesSection, EntryKey(i + 1), first + "," + m_storedNames[i])) return 0;
  }
  return 1;
}

CString CTranscientRecTemplateManager::GetSignalFileAt(UINT index) const {
  CheckIndex(index);
  return m_signalFiles.GetAt(index);
}

CString CTranscientRecTemplateManager::GetTemplateFileNameAt(UINT index) const {
  CheckIndex(index);
  return m_storedNames.GetAt(index);
}

CString CTranscientRecTemplateManager::GetTemplateFileFullPathAt(UINT index) const {
  CheckIndex(index);
  CString path;
  // No separator is put after the user path, so it has to end with one itself. The folder must be
  // the same as the one StoreTemplateAt creates.
  path.Format("%s%s\\%s.%s", KvtGetUserPath(), kStoredFolder, m_storedNames.GetAt(index).GetString(), "TEM");
  return path;
}

int CTranscientRecTemplateManager::SearchBySignalFile(const char* signalFile) const {
  const CString wanted = Trimmed(signalFile);
  for (INT_PTR i = 0; i < m_signalFiles.GetSize(); ++i) {
    if (m_signalFiles[i] == wanted) return static_cast<int>(i);
  }
  return -1;
}

int CTranscientRecTemplateManager::SearchBySignalFile(const char* signalFile, const CString* name) {
  if (!name || name->IsEmpty() || !NamesInStep()) return SearchBySignalFile(signalFile);
  const int found = SearchBySignalFile(signalFile);
  if (found >= 0) {
    // Only an empty name is filled in; a name the entry already has stays, even when it differs
    // from the one given.
    if (m_names[found].IsEmpty()) m_names.SetAt(found, *name);
    return found;
  }
  for (INT_PTR i = 0; i < m_names.GetSize(); ++i) {
    if (m_names[i].CompareNoCase(*name) == 0) return static_cast<int>(i);
  }
  return -1;
}

int CTranscientRecTemplateManager::SearchByTemplateFile(const char* storedName) const {
  for (INT_PTR i = 0; i < m_storedNames.GetSize(); ++i) {
    if (m_storedNames[i] == (storedName ? storedName : "")) return static_cast<int>(i);
  }
  return -1;
}

CString CTranscientRecTemplateManager::MakeRoomAndName() {
  if (GetNumTemplates() >= kMaxTemplates) {
    // The names go first: once a signal file is removed the lengths differ, and NamesInStep would
    // no longer tell whether the names matched.
    if (NamesInStep()) m_names.RemoveAt(0);
    m_signalFiles.RemoveAt(0);
    m_storedNames.RemoveAt(0);
  }
  long number = 1;
  if (!m_storedNames.IsEmpty()) {
    const CString last = m_storedNames[m_storedNames.GetSize() - 1];
    // The last two characters carry the number: "saved07" gives 7 and so "saved08", while
    // "saved20" gives 20, which is not below 20, and so "saved01". Text without a number reads as
    // 0 and also leads to 1.
    const CString digits = last.GetLength() >= 2 ? last.Right(2) : last;
    // 20 comes round to 1 again; anything beyond (a name written by hand) counts as 0 too.
    const long previous = std::strtol(digits, nullptr, 10);
    number = previous >= 0 && previous < static_cast<long>(kMaxTemplates) ? previous + 1 : 1;
  }
  CString stored;
  // Two digits at least, so that the next call can read the whole number back from the last two
  // characters.
  stored.Format("saved%02d", static_cast<int>(number));
  return stored;
}

UINT CTranscientRecTemplateManager::Add(const char* signalFile) {
  const CString file = Trimmed(signalFile);
  const int found = SearchBySignalFile(file);
  if (found >= 0) return static_cast<UINT>(found);
  // Called before anything is appended, since it takes the number from the last entry. On a full
  // list it also moves every remaining entry down by one, so indices obtained earlier no longer
  // fit; the new entry then gets index 19.
  const CString stored = MakeRoomAndName();
  m_signalFiles.Add(file);
  m_storedNames.Add(stored);
  return GetNumTemplates() - 1;
}

UINT CTranscientRecTemplateManager::Add(const char* signalFile, const CString* name) {
  if (!name || name->IsEmpty() || !NamesInStep()) return Add(signalFile);
  const CString file = Trimmed(signalFile);
  const int found = SearchBySignalFile(file);
  // An entry that exists already is returned unchanged; the given name is not entered, unlike in
  // the search with a name.
  if (found >= 0) return static_cast<UINT>(found);
  const CString stored = MakeRoomAndName();
  m_signalFiles.Add(file);
  m_names.Add(*name);
  m_storedNames.Add(stored);
  return GetNumTemplates() - 1;
}

int CTranscientRecTemplateManager::RemoveAt(UINT index) {
  CheckIndex(index);
  // Tested and removed before the signal file, for the same reason as in MakeRoomAndName.
  if (NamesInStep()) m_names.RemoveAt(index);
  m_signalFiles.RemoveAt(index);
  m_storedNames.RemoveAt(index);
  return 1;
}

int CTranscientRecTemplateManager::StoreTemplateAt(UINT index, const char* templatePath) {
  const CString target = GetTemplateFileFullPathAt(index);
  const CString folder = CString(KvtGetUserPath()) + kStoredFolder;
  // A folder that exists already is the usual case and no failure. The error code has to be read
  // directly after the call, before another system call can change it.
  if (!CreateDirectory(folder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return 0;
  return CopyFile(templatePath ? templatePath : "", target, FALSE) ? 1 : 0;
}
