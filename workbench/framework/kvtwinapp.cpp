/*
 * Adds read-only opening, a folder-aware recent-file list and a landscape default to the
 * framework's application. A read-only request reaches m_bOpenReadOnly either from the command
 * line, where the parser's flag is handed over by ProcessShellCommand, or from a marker in a DDE
 * command. IsOpenReadOnly then hands it out and resets it. LoadStdProfileSettings installs the
 * recent-file list, which supplies its own display names when the menu is filled.
 */
#include "workbench/framework/kvtwinapp.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "commons/extdirw.h"
#include "platform/base/globalmem.h"
#include "platform/ui/printdlg.h"
#include "platform/ui/printing.h"

namespace {

constexpr char kWinAppUnit[] = "KvtWinApp";
constexpr char kReadOnlySwitch[] = "ReadOnly";
constexpr char kReadOnlyMarker[] = "[ReadOnly]";

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// CKvtCommandLineInfo

void CKvtCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) {
  if (bFlag) {
    ParseParamFlag(pszParam);
  } else {
    ParseParamNotFlag(pszParam);
  }
  // Has to follow the handlers: at the last parameter the framework settles the shell command from
  // the file name they have stored.
  ParseLast(bLast);
}

void CKvtCommandLineInfo::ParseParamFlag(const char* pszParam) {
  if (std::strcmp(pszParam, kReadOnlySwitch) == 0) {
    m_bReadOnly = TRUE;
  } else {
    CCommandLineInfo::ParseParamFlag(pszParam);
  }
}

void CKvtCommandLineInfo::ParseParamNotFlag(const char* pszParam) { CCommandLineInfo::ParseParamNotFlag(pszParam); }

// ---------------------------------------------------------------------------------------------------------
// CRecentFileListFolderBased

CRecentFileListFolderBased::CRecentFileListFolderBased(UINT nStart, LPCSTR lpszSection, LPCSTR lpszEntryFormat,
                                                       int nSize, int nMaxDispLen)
    : CRecentFileList(nStart, lpszSection, lpszEntryFormat, nSize, nMaxDispLen) {}

BOOL CRecentFileListFolderBased::GetDisplayName(CString& strName, int nIndex, LPCSTR, int, BOOL) const {
  KVT_ASSERT(m_arrNames != nullptr, kWinAppUnit);
  KVT_ASSERT(nIndex < m_nSize, kWinAppUnit);
  // Reported above; an index outside the list has no entry to show.
  if (!m_arrNames || nIndex < 0 || nIndex >= m_nSize) return FALSE;
  const CString& path = m_arrNames[nIndex];
  if (path.IsEmpty()) return FALSE;
  strName = path;
  if (IsFolderBasedStorage(path.GetString(), nullptr, 0)) {
    // The recording folder's own path: the text before the last separator (the list holds the paths the
    // file dialogs gave, with "/" on this system).
    const int cut = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    // For "C:\rec\a\data.x" the last separator is at index 8, so the name shown is "C:\rec\a". The
    // larger of the two positions counts, as a separator that does not occur gives -1.
    strName = path.Left(cut);
  }
  return TRUE;
}

void CRecentFileListFolderBased::UpdateMenu(CCmdUI* pCmdUI) {
  KVT_ASSERT(m_arrNames != nullptr, kWinAppUnit);
  // The framework's filling of the menu asks GetDisplayName for each entry's name, so it shows the names
  // given above; the current folder it offers is not used.
  CRecentFileList::UpdateMenu(pCmdUI);
}

// ---------------------------------------------------------------------------------------------------------
// CKvtWinApp

IMPLEMENT_DYNAMIC(CKvtWinApp, CWinApp)

BEGIN_MESSAGE_MAP(CKvtWinApp, CWinApp)
END_MESSAGE_MAP()

CKvtWinApp::CKvtWinApp(LPCSTR lpszAppName) : CWinApp(lpszAppName) {}

CKvtWinApp::~CKvtWinApp() = default;

void CKvtWinApp::ParseCommandLine(CKvtCommandLineInfo& rCmdInfo) { CWinApp::ParseCommandLine(rCmdInfo); }

BOOL CKvtWinApp::ProcessShellCommand(CKvtCommandLineInfo& rCmdInfo) {
  // Assigned rather than only set, so opening a file without the switch also drops a request still
  // pending.
  if (rCmdInfo.m_nShellCommand == CCommandLineInfo::FileOpen) m_bOpenReadOnly = rCmdInfo.m_bReadOnly;
  return CWinApp::ProcessShellCommand(rCmdInfo);
}

BOOL CKvtWinApp::IsOpenReadOnly() {
  const BOOL readOnly = m_bOpenReadOnly;
  m_bOpenReadOnly = FALSE;
  return readOnly;
}

void CKvtWinApp::SetLandscapeOnce() {
  // The flag is set only once the orientation has been written, so a call that finds no printer
  // leaves the next call free to try again.
  if (m_bPrinterLandscapeSet) return;
  PRINTDLG selection = {};
  if (!GetPrinterDeviceDefaults(&selection) || !m_hDevMode) return;
  if (auto* mode = static_cast<DEVMODE*>(GlobalLock(m_hDevMode))) {
    // The driver heeds dmOrientation only when this bit marks the field as in use; the other
    // fields keep their values.
    mode->dmFields |= DM_ORIENTATION;
    mode->dmOrientation = DMORIENT_LANDSCAPE;
    GlobalUnlock(m_hDevMode);
    m_bPrinterLandscapeSet = TRUE;
  }
}

BOOL CKvtWinApp::OnDDECommand(LPSTR lpszCommand) {
  std::string command = lpszCommand ? lpszCommand : "";
  const size_t marker = command.find(kReadOnlyMarker);
  if (marker != std::string::npos) {
    // The array's size counts its terminator, hence the minus one: 10 characters go.
    // "[ReadOnly][open("a.x")]" becomes "[open("a.x")]", which the framework can parse.
    command.erase(marker, sizeof kReadOnlyMarker - 1);
    if (command.find("[open") != std::string::npos) m_bOpenReadOnly = TRUE;
  }
  // The framework's handler takes a writable string, so it gets a terminated copy of its own.
  std::vector<char> rest(command.begin(), command.end());
  rest.push_back('\0');
  return CWinApp::OnDDECommand(rest.data());
}

void CKvtWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
  KVT_ASSERT(m_pRecentFileList == nullptr, kWinAppUnit);
  if (nMaxMRU != 0) {
    // A list from an earlier call gives way to the new one.
    delete m_pRecentFileList;
    m_pRecentFileList = new CRecentFileListFolderBased(0, "Recent File List", "File%d", static_cast<int>(nMaxMRU));
    m_pRecentFileList->ReadList();
  }
  // Read even when nMaxMRU is 0 and no list is made.
  m_nNumPreviewPages = GetProfileInt("Settings", "PreviewPages", 0);
}
