// The recent-file list: entries in the application's profile, items in the File menu.
#include "platform/ui/recentfilelist.h"

#include "platform/base/exceptions.h"
#include "platform/base/paths.h"
#include "platform/ui/app.h"
#include "platform/ui/internal/windowinternal.h"
#include "platform/ui/menu.h"

namespace {

// The entry's name: the format with its "%d" replaced by the number (the format is the program's, but
// it is never handed to a printf-style function).
CString EntryName(const CString& format, int number) {
  CString name = format;
  CString digits;
  digits.Format("%d", number);
  const int at = name.Find("%d");
  if (at >= 0) {
    name.Delete(at, 2);
    name.Insert(at, digits.GetString());
  } else {
    name += digits;
  }
  return name;
}


// Shortens a path to at most maxLength bytes by leaving out folders after its root: "C:\...\x\name".
// The file name itself is kept whole even when it alone is longer (bAtLeastName).
CString Abbreviate(const CString& path, int maxLength, BOOL atLeastName) {
  if (maxLength <= 0 || path.GetLength() <= maxLength) return path;
  int nameStart = 0;
  for (int i = path.GetLength() - 1; i >= 0; --i) {
    if (path[i] == '\\' || path[i] == '/') {
      nameStart = i + 1;
      break;
    }
  }
  const CString name = path.Mid(nameStart);
  if (name.GetLength() + 4 > maxLength) return atLeastName ? name : path.Left(maxLength);
  // The root: a drive ("C:\") or the first separator.
  int rootEnd = path.Find('\\');
  const int slash = path.Find('/');
  if (rootEnd < 0 || (slash >= 0 && slash < rootEnd)) rootEnd = slash;
  const CString root = rootEnd >= 0 ? path.Left(rootEnd + 1) : CString();
  const char separator = nameStart > 0 ? path[nameStart - 1] : '\\';
  // Keep as many trailing folders as fit after "<root>...".
  int keepFrom = nameStart - 1;
  for (int i = nameStart - 2; i > rootEnd; --i) {
    if (path[i] != '\\' && path[i] != '/') continue;
    if (root.GetLength() + 3 + (path.GetLength() - i) > maxLength) break;
    keepFrom = i;
  }
  if (keepFrom < 0) return name;
  CString shortened = root + "..." + path.Mid(keepFrom);
  if (shortened.GetLength() > maxLength) shortened = CString("...") + separator + name;
  return shortened;
}

}  // namespace

CRecentFileList::CRecentFileList(UINT nStart, LPCSTR lpszSection, LPCSTR lpszEntryFormat, int nSize, int nMaxDispLen)
    : m_arrNames(new CString[nSize > 0 ? nSize : 1]),
      m_strSectionName(lpszSection),
      m_strEntryFormat(lpszEntryFormat),
      m_nStart(nStart),
      m_nMaxDisplayLength(nMaxDispLen),
      m_nSize(nSize > 0 ? nSize : 0) {}

CRecentFileList::~CRecentFileList() { delete[] m_arrNames; }

CString& CRecentFileList::operator[](int nIndex) {
  if (nIndex < 0 || nIndex >= m_nSize) AfxThrowInvalidArgException();
  return m_arrNames[nIndex];
}

void CRecentFileList::Remove(int nIndex) {
  if (nIndex < 0 || nIndex >= m_nSize) return;
  for (int i = nIndex; i < m_nSize - 1; ++i) m_arrNames[i] = m_arrNames[i + 1];
  m_arrNames[m_nSize - 1].Empty();
}

void CRecentFileList::Add(LPCSTR lpszPathName) {
  if (m_nSize == 0 || !lpszPathName || !*lpszPathName) return;
  // A full path, so that the same file opened by two spellings shows once.
  const CString path = platform::ui::FullPath(lpszPathName);
  int at = 0;
  while (at < m_nSize - 1 && m_arrNames[at].CompareNoCase(path.GetString()) != 0) ++at;
  for (; at > 0; --at) m_arrNames[at] = m_arrNames[at - 1];
  m_arrNames[0] = path;
}

BOOL CRecentFileList::GetDisplayName(CString& strName, int nIndex, LPCSTR lpszCurDir, int nCurDir,
                                     BOOL bAtLeastName) const {
  if (nIndex < 0 || nIndex >= m_nSize || m_arrNames[nIndex].IsEmpty()) return FALSE;
  const CString& path = m_arrNames[nIndex];
  if (lpszCurDir && nCurDir > 0 && nCurDir < path.GetLength() &&
      path.Left(nCurDir).CompareNoCase(CString(lpszCurDir, nCurDir).GetString()) == 0) {
    strName = path.Mid(nCurDir);
  } else {
    strName = Abbreviate(path, m_nMaxDisplayLength, bAtLeastName);
  }
  return TRUE;
}

void CRecentFileList::UpdateMenu(CCmdUI* pCmdUI) {
  CMenu* menu = pCmdUI->m_pMenu;
  if (m_strOriginal.IsEmpty() && menu) menu->GetMenuString(pCmdUI->m_nID, m_strOriginal, MF_BYCOMMAND);
  if (m_nSize == 0 || m_arrNames[0].IsEmpty()) {
    if (!m_strOriginal.IsEmpty()) pCmdUI->SetText(m_strOriginal.GetString());
    pCmdUI->Enable(FALSE);
    return;
  }
  if (!menu) return;
  for (int i = 0; i < m_nSize; ++i) menu->DeleteMenu(pCmdUI->m_nID + static_cast<UINT>(i), MF_BYCOMMAND);
  char current[4096];
  int currentLength = static_cast<int>(GetCurrentDirectory(sizeof current - 1, current));
  if (currentLength <= 0 || currentLength >= static_cast<int>(sizeof current) - 1) {
    currentLength = 0;
  } else if (current[currentLength - 1] != '/' && current[currentLength - 1] != '\\') {
    current[currentLength++] = '/';
  }
  current[currentLength] = '\0';
  CString name;
  for (int i = 0; i < m_nSize; ++i) {
    if (!GetDisplayName(name, i, current, currentLength)) break;
    name.Replace("&", "&&");
    CString text;
    text.Format("&%d ", static_cast<int>((static_cast<UINT>(i) + 1 + m_nStart) % 10));
    text += name;
    menu->InsertMenu(pCmdUI->m_nIndex++, MF_STRING | MF_BYPOSITION, pCmdUI->m_nID++, text.GetString());
  }
  pCmdUI->m_nIndex--;
  pCmdUI->m_nIndexMax = menu->GetMenuItemCount();
  pCmdUI->m_bEnableChanged = TRUE;
}

void CRecentFileList::ReadList() {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  for (int i = 0; i < m_nSize; ++i) {
    m_arrNames[i] = app->GetProfileString(m_strSectionName.GetString(), EntryName(m_strEntryFormat, i + 1).GetString());
  }
}

void CRecentFileList::WriteList() {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  // The section is written anew, so that entries of a longer list from before do not stay behind.
  app->WriteProfileString(m_strSectionName.GetString(), nullptr, nullptr);
  for (int i = 0; i < m_nSize; ++i) {
    if (m_arrNames[i].IsEmpty()) continue;
    app->WriteProfileString(m_strSectionName.GetString(), EntryName(m_strEntryFormat, i + 1).GetString(),
                            m_arrNames[i].GetString());
  }
}
