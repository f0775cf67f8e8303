// The application's document manager, shell commands (command line and DDE), profile values and help.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/dde.h"
#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"
#include "platform/base/registry.h"
#include "platform/ui/app.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/dialog.h"
#include "platform/ui/docview.h"
#include "platform/ui/frame.h"
#include "platform/ui/internal/windowinternal.h"
#include "platform/ui/recentfilelist.h"
#include "platform/ui/shellcommand.h"

// Runs a document-based application from start to end. Templates added at start-up form the list
// that opening, saving, printing and idle work walk, and a file name goes to the template that
// answers MatchDocType with the highest confidence. Command line and DDE requests meet in
// OpenDocumentFile and PrintDocumentFile, with m_nCmdShow and m_pCmdInfo carrying their state
// between calls. Profile values go to the registry once SetRegistryKey has set a key, otherwise to
// an ini file, so that choice has to come before the first profile access. ExitInstance saves the
// settings and must run before EndShellServices, which deletes the recent file list.
BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
  ON_COMMAND(ID_APP_EXIT, OnAppExit)
  ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFileMenu)
  ON_COMMAND_EX_RANGE(ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST, OnOpenRecentFile)
END_MESSAGE_MAP()

namespace {


// The shell's DDE conversations reach the application on the thread that enabled them.
HDDEDATA CALLBACK ShellDdeCallback(UINT type, UINT, HCONV, HSZ hsz1, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
  CWinApp* app = AfxGetApp();
  switch (type) {
    case XTYP_CONNECT: {
      // The topic is hsz1; only "System" is served.
      char topic[64] = "";
      // String handles belong to a DDE instance, so the query needs the one EnableShellOpen
      // stored. A topic longer than 63 characters is cut, which cannot make it equal to "System".
      DdeQueryString(platform::ui::ShellDdeInstance(), hsz1, topic, sizeof topic, CP_WINANSI);
      // A connect is answered with a nonzero value to accept and zero to refuse, hence the
      // comparison result dressed up as a data handle.
      return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(CString(topic).CompareNoCase("System") == 0));
    }
    case XTYP_EXECUTE: {
      DWORD size = 0;
      const LPBYTE bytes = DdeAccessData(data, &size);
      // The sender's bytes up to its terminating zero; the copy is ours to change.
      std::string text(bytes ? reinterpret_cast<const char*>(bytes) : "", bytes ? size : 0);
      DdeUnaccessData(data);
      // The data handle's size may reach past the command's terminator; cutting at the first zero
      // keeps trailing bytes out of the parser.
      text.resize(std::strlen(text.c_str()));
      std::vector<char> command(text.begin(), text.end());
      command.push_back('\0');
      // OnDDECommand takes a writable string, so it gets the vector's buffer with a terminator of
      // its own. Without an application object the command is reported as not processed.
      const BOOL done = app && app->OnDDECommand(command.data());
      return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(done ? DDE_FACK : DDE_FNOTPROCESSED));
    }
    default:
      return nullptr;
  }
}

// Bytes as letters 'A'..'P', the low half of each byte first, as profiles of the framework kept them.
CString EncodeBinary(const BYTE* data, UINT size) {
  CString text;
  for (UINT i = 0; i < size; ++i) {
    text += static_cast<char>('A' + (data[i] & 0x0F));
    text += static_cast<char>('A' + ((data[i] >> 4) & 0x0F));
  }
  return text;
}

}  // namespace

namespace platform::ui {

namespace {
// Copy of the application's m_ddeInstance for the callback, which is a free function. Zero while
// no DDE service is running.
DWORD g_shellDdeInstance = 0;
}

DWORD ShellDdeInstance() { return g_shellDdeInstance; }

// Falls back to the path as given when the call fails (0) or the result does not fit, in which
// case the returned length is at least the buffer size.
CString FullPath(LPCSTR path) {
  char buffer[4096];
  const DWORD n = GetFullPathName(path, sizeof buffer, buffer, nullptr);
  return n > 0 && n < sizeof buffer ? CString(buffer) : CString(path);
}

// Turns letter pairs back into bytes: "KD" gives low 10 and high 3, hence 0x3A. An odd length or a
// letter outside 'A'..'P' fails and leaves the output empty, because the bytes are collected apart
// and handed over only at the end. Empty text succeeds with no bytes.
bool DecodeProfileBinary(std::string_view text, std::vector<BYTE>* bytes) {
  bytes->clear();
  if (text.size() % 2 != 0) return false;
  std::vector<BYTE> out;
  out.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int low = text[i] - 'A', high = text[i + 1] - 'A';
    if (low < 0 || low > 15 || high < 0 || high > 15) return false;
    out.push_back(static_cast<BYTE>((high << 4) | low));
  }
  *bytes = std::move(out);
  return true;
}

}  // namespace platform::ui

// ---------------------------------------------------------------------------------------------------------
// Documents

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
  if (!pTemplate) return;
  pTemplate->LoadTemplate();
  m_templateList.AddTail(pTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const { return m_templateList.GetHeadPosition(); }

// Moves pos on before returning, and pos becomes null after the last template, which is what ends
// the loops here. It must not be null on entry.
CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const { return m_templateList.GetNext(pos); }

int CWinApp::GetOpenDocumentCount() const {
  int count = 0;
  for (POSITION pos = GetFirstDocTemplatePosition(); pos;) {
    CDocTemplate* t = GetNextDocTemplate(pos);
    for (POSITION d = t->GetFirstDocPosition(); d; t->GetNextDoc(d)) ++count;
  }
  return count;
}

// Returns the document for a file, opening it only when no template reports it as open already.
// Null means an empty name, no matching template or a failed open.
CDocument* CWinApp::OpenDocumentFile(LPCSTR lpszFileName) {
  if (!lpszFileName || !*lpszFileName) return nullptr;
  const CString path = platform::ui::FullPath(lpszFileName);
  CDocTemplate* best = nullptr;
  CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
  CDocument* open = nullptr;
  for (POSITION pos = GetFirstDocTemplatePosition(); pos;) {
    CDocTemplate* t = GetNextDocTemplate(pos);
    CDocument* match = nullptr;
    const CDocTemplate::Confidence c = t->MatchDocType(path.GetString(), match);
    // Strictly greater, so the first of equally confident templates wins, and one that answers
    // noAttempt is never chosen.
    if (c > bestMatch) {
      bestMatch = c;
      best = t;
    }
    // No other template can do better than a document already open, so the search ends here.
    if (c == CDocTemplate::yesAlreadyOpen) {
      open = match;
      break;
    }
  }
  // An open document is brought to the front instead of being loaded again, which keeps its
  // unsaved changes. Its own frame is activated first, then the main frame if that is a different
  // window.
  if (open) {
    POSITION pos = open->GetFirstViewPosition();
    if (pos) {
      CView* view = open->GetNextView(pos);
      CFrameWnd* frame = view->GetParentFrame();
      if (frame) frame->ActivateFrame();
      CFrameWnd* main = dynamic_cast<CFrameWnd*>(m_pMainWnd);
      if (main && main != frame) main->ActivateFrame();
    }
    return open;
  }
  if (!best) {
    AfxMessageBox("Das Dokument konnte nicht ge\xF6" "ffnet werden.", MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
  return best->OpenDocumentFile(path.GetString());
}

// Stops at the first template that answers FALSE, so the later ones are not asked once the
// operation is called off.
BOOL CWinApp::SaveAllModified() {
  for (POSITION pos = GetFirstDocTemplatePosition(); pos;) {
    if (!GetNextDocTemplate(pos)->SaveAllModified()) return FALSE;
  }
  return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL bEndSession) {
  for (POSITION pos = GetFirstDocTemplatePosition(); pos;) GetNextDocTemplate(pos)->CloseAllDocuments(bEndSession);
}

// The file dialog offers the template's filter (every template's when opening without one), then all
// files; saving adds the template's extension to a name without one.
BOOL CWinApp::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                               CDocTemplate* pTemplate) {
  CString filter, defExt;
  // Adds one filter pair and skips templates lacking a filter name or extension. The name "Text"
  // with the extension "txt" or ".txt" gives "Text|*.txt|". The first extension found also becomes
  // the default one.
  auto offer = [&](CDocTemplate* t) {
    CString name, ext;
    if (!t->GetDocString(name, CDocTemplate::filterName) || name.IsEmpty() ||
        !t->GetDocString(ext, CDocTemplate::filterExt) || ext.IsEmpty()) {
      return;
    }
    filter += name + "|*" + (ext[0] == '.' ? ext : "." + ext) + "|";
    if (defExt.IsEmpty()) defExt = ext;
  };
  if (pTemplate) {
    offer(pTemplate);
  } else {
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;) offer(GetNextDocTemplate(pos));
  }
  // The doubled bar closes the filter list, so this entry has to come last.
  filter += "Alle Dateien (*.*)|*.*||";
  CFileDialog dialog(bOpenFileDialog, bOpenFileDialog || defExt.IsEmpty() ? nullptr : defExt.GetString(),
                     fileName.IsEmpty() ? nullptr : fileName.GetString(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | lFlags,
                     filter);
  // The dialog keeps only a pointer to the title, so the string has to live until DoModal returns.
  CString title;
  if (nIDSTitle && title.LoadString(nIDSTitle)) dialog.m_ofn.lpstrTitle = title;
  // On cancel the caller's fileName stays as it was.
  if (dialog.DoModal() != IDOK) return FALSE;
  fileName = dialog.GetPathName();
  return TRUE;
}

void CWinApp::AddToRecentFileList(LPCSTR lpszPathName) {
  if (m_pRecentFileList) m_pRecentFileList->Add(lpszPathName);
}

// Several templates would offer a choice of document type; the suite's programs have one template for
// new documents, so the first one makes them.
void CWinApp::OnFileNew() {
  POSITION pos = GetFirstDocTemplatePosition();
  if (!pos) return;
  GetNextDocTemplate(pos)->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen() {
  CString name;
  if (!DoPromptFileName(name, 0, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TRUE, nullptr)) return;
  OpenDocumentFile(name.GetString());
}

BOOL CWinApp::OnOpenRecentFile(UINT nID) {
  if (!m_pRecentFileList) return FALSE;
  // The command ids map to list positions counted from 0: ID_FILE_MRU_FILE1 + 2 is the third
  // entry, index 2.
  const int index = static_cast<int>(nID) - ID_FILE_MRU_FILE1;
  if (index < 0 || index >= m_pRecentFileList->GetSize()) return FALSE;
  const CString path = (*m_pRecentFileList)[index];
  if (path.IsEmpty()) return FALSE;
  // A file that cannot be opened any more leaves the list.
  if (!OpenDocumentFile(path.GetString())) m_pRecentFileList->Remove(index);
  // TRUE even when the open failed, because the command was dealt with; FALSE would let it be
  // routed on to other handlers.
  return TRUE;
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI) {
  if (!m_pRecentFileList) {
    pCmdUI->Enable(FALSE);
    return;
  }
  m_pRecentFileList->UpdateMenu(pCmdUI);
}

void CWinApp::OnAppExit() {
  // Closing goes through the main window's own WM_CLOSE handling, so whatever it does before
  // closing also applies to the exit command.
  if (m_pMainWnd) m_pMainWnd->SendMessage(WM_CLOSE);
}

void CWinApp::OnHelpFinder() { WinHelp(0, HELP_FINDER); }

void CWinApp::OnHelp() { WinHelp(0, HELP_INDEX); }

// A request that no help viewer takes is told once, as the framework tells a help that failed to start.
void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
  // HELP_QUIT is exempt from the message: with no viewer there is nothing to close, and the user
  // asked for no help.
  if (!::WinHelp(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, m_pszHelpFilePath, nCmd, dwData) && nCmd != HELP_QUIT) {
    AfxMessageBox("Die Hilfe kann nicht angezeigt werden: es ist kein Hilfeprogramm eingerichtet, oder es l\xE4"
                  "sst sich nicht starten.",
                  MB_OK | MB_ICONEXCLAMATION);
  }
}

BOOL CWinApp::OnIdle(LONG lCount) {
  const BOOL more = CWinThread::OnIdle(lCount);
  // Templates get their idle call only in the first round of an idle period. They have no say in
  // whether more idle time is wanted; that answer is the thread's alone.
  if (lCount <= 0) {
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;) GetNextDocTemplate(pos)->OnIdle();
  }
  return more;
}

int CWinApp::ExitInstance() {
  // ProcessShellCommand sets m_pCmdInfo for AppUnregister so that this test can skip saving and
  // leave the profile untouched.
  if (!m_pCmdInfo || m_pCmdInfo->m_nShellCommand != CCommandLineInfo::AppUnregister) SaveStdProfileSettings();
  return CWinThread::ExitInstance();
}

void CWinApp::EndShellServices() {
  // The DDE service ends first, so that no shell command can arrive while the templates it would
  // use are being deleted. The members are reset, which makes a second call harmless.
  if (m_ddeInstance) {
    DdeUninitialize(m_ddeInstance);
    if (platform::ui::g_shellDdeInstance == m_ddeInstance) platform::ui::g_shellDdeInstance = 0;
    m_ddeInstance = 0;
  }
  while (!m_templateList.IsEmpty()) delete m_templateList.RemoveHead();
  delete m_pRecentFileList;
  m_pRecentFileList = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Shell commands

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
  const std::vector<char*>& args = platform::ui::ProgramArguments();
  AfxParseCommandLine(rCmdInfo, static_cast<int>(args.size()), args.data());
}

// Opens the document if necessary and sends its first view the direct print command. TRUE says
// that the document could be opened, not that something was printed.
BOOL CWinApp::PrintDocumentFile(LPCSTR lpszFileName, CCommandLineInfo* pInfo) {
  bool wasOpen = false;
  const CString path = platform::ui::FullPath(lpszFileName);
  // This has to be found out before OpenDocumentFile, after which the document is open in either
  // case. The result decides whether it is closed at the end.
  for (POSITION pos = GetFirstDocTemplatePosition(); pos && !wasOpen;) {
    CDocument* match = nullptr;
    wasOpen = GetNextDocTemplate(pos)->MatchDocType(path.GetString(), match) == CDocTemplate::yesAlreadyOpen;
  }
  CDocument* doc = OpenDocumentFile(path.GetString());
  if (!doc) return FALSE;
  CCommandLineInfo* saved = m_pCmdInfo;
  // Makes the printer names in pInfo reachable during the print command. SendMessage returns only
  // after the command is handled, so the old pointer can be restored straight afterwards; pInfo
  // may be a local of the caller, as in OnDDECommand.
  m_pCmdInfo = pInfo;
  POSITION pos = doc->GetFirstViewPosition();
  if (CView* view = pos ? doc->GetNextView(pos) : nullptr) view->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
  m_pCmdInfo = saved;
  // A document opened only to be printed closes again.
  if (!wasOpen) doc->OnCloseDocument();
  return TRUE;
}

// The result tells the caller whether to go on running: FALSE after printing, registering or
// unregistering, and when nothing could be opened.
BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
  switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
      // Command routing comes first so that a program's own handler for ID_FILE_NEW is used;
      // OnFileNew steps in only when nobody took the command.
      if (!OnCmdMsg(ID_FILE_NEW, 0, nullptr, nullptr)) OnFileNew();
      return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
      return OpenDocumentFile(rCmdInfo.m_strFileName.GetString()) != nullptr;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
      // The program prints hidden and then ends.
      m_nCmdShow = SW_HIDE;
      PrintDocumentFile(rCmdInfo.m_strFileName.GetString(), &rCmdInfo);
      return FALSE;
    case CCommandLineInfo::FileDDE:
      // Hidden until the shell's DDE command says what to show.
      m_nShellCmdShow = m_nCmdShow;
      m_nCmdShow = SW_HIDE;
      return TRUE;
    case CCommandLineInfo::AppUnregister:
      // Nothing was registered with a shell here; the profile is left as it is at exit.
      m_pCmdInfo = &rCmdInfo;
      return FALSE;
    case CCommandLineInfo::AppRegister:
      return FALSE;
    default:
      return TRUE;
  }
}

void CWinApp::EnableShellOpen() {
  if (m_ddeInstance) return;
  if (DdeInitialize(&m_ddeInstance, ShellDdeCallback, APPCLASS_STANDARD | CBF_SKIP_ALLNOTIFICATIONS, 0) !=
      DMLERR_NO_ERROR) {
    m_ddeInstance = 0;
    return;
  }
  // Set before the service name is registered, because clients can connect from then on and the
  // callback needs the instance to read their topic.
  platform::ui::g_shellDdeInstance = m_ddeInstance;
  HSZ service = DdeCreateStringHandle(m_ddeInstance, m_pszExeName, CP_WINANSI);
  DdeNameService(m_ddeInstance, service, nullptr, DNS_REGISTER);
}

// Carries out the commands in order and stops at the first that fails, is unknown or has the wrong
// number of arguments. Earlier ones have taken effect by then, even though the answer is FALSE.
BOOL CWinApp::OnDDECommand(LPSTR lpszCommand) {
  std::vector<platform::ui::ShellDdeCommand> commands;
  if (!lpszCommand || !platform::ui::ParseShellDdeCommands(lpszCommand, &commands)) return FALSE;
  for (const platform::ui::ShellDdeCommand& c : commands) {
    if (c.name.CompareNoCase("open") == 0 && c.args.size() == 1) {
      if (!OpenDocumentFile(c.args[0].GetString())) return FALSE;
      if (m_pMainWnd) {
        // After a start with FileDDE, m_nCmdShow is SW_HIDE and the wanted state is in
        // m_nShellCmdShow. If that was SW_SHOWMAXIMIZED, the first "open" shows the window
        // maximized.
        int show = m_nCmdShow == SW_HIDE ? m_nShellCmdShow : m_nCmdShow;
        // With no special state wanted, a minimized window is restored and others are just shown,
        // so a maximized window keeps its size.
        if (show == -1 || show == SW_SHOWNORMAL) show = m_pMainWnd->IsIconic() ? SW_RESTORE : SW_SHOW;
        m_pMainWnd->ShowWindow(show);
        if (show != SW_MINIMIZE) m_pMainWnd->SetForegroundWindow();
      }
      // The start-up state is used up. A later "open" finds -1 and takes the restore-or-show path
      // above.
      m_nCmdShow = -1;
    } else if (c.name.CompareNoCase("print") == 0 && c.args.size() == 1) {
      if (!PrintDocumentFile(c.args[0].GetString(), nullptr)) return FALSE;
    } else if (c.name.CompareNoCase("printto") == 0 && c.args.size() == 4) {
      CCommandLineInfo info;
      info.m_nShellCommand = CCommandLineInfo::FilePrintTo;
      info.m_strFileName = c.args[0];
      info.m_strPrinterName = c.args[1];
      info.m_strDriverName = c.args[2];
      info.m_strPortName = c.args[3];
      if (!PrintDocumentFile(c.args[0].GetString(), &info)) return FALSE;
    } else {
      return FALSE;
    }
  }
  return TRUE;
}

// ---------------------------------------------------------------------------------------------------------
// Profile

namespace {

// The section's key under HKEY_CURRENT_USER\Software\<key>\<application>; null when it cannot be opened
// (or made, for writing).
HKEY SectionKey(LPCSTR registryKey, LPCSTR appName, LPCSTR section, bool create) {
  CString path;
  path.Format("Software\\%s\\%s\\%s", registryKey, appName ? appName : "", section);
  HKEY key = nullptr;
  const LONG result = create ? RegCreateKeyEx(HKEY_CURRENT_USER, path.GetString(), 0, nullptr,
                                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr)
                             : RegOpenKeyEx(HKEY_CURRENT_USER, path.GetString(), 0, KEY_READ, &key);
  return result == ERROR_SUCCESS ? key : nullptr;
}

}  // namespace

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
  // The list is created and read once; a second call keeps it and only reads the preview pages
  // again. With nMaxMRU 0 there is no list, which the other methods allow for.
  if (m_pRecentFileList == nullptr && nMaxMRU != 0) {
    m_pRecentFileList = new CRecentFileList(0, "Recent File List", "File%d", static_cast<int>(nMaxMRU));
    m_pRecentFileList->ReadList();
  }
  m_nNumPreviewPages = GetProfileInt("Settings", "PreviewPages", 0);
}

void CWinApp::SaveStdProfileSettings() {
  if (m_pRecentFileList) m_pRecentFileList->WriteList();
  if (m_nNumPreviewPages != 0) WriteProfileInt("Settings", "PreviewPages", static_cast<int>(m_nNumPreviewPages));
}

void CWinApp::SetRegistryKey(LPCSTR lpszRegistryKey) {
  m_registryKey = lpszRegistryKey ? lpszRegistryKey : "";
  // The raw pointers refer to the buffers of the member strings, so they must be set again
  // whenever those strings change. A null or empty key leaves m_pszRegistryKey null, which selects
  // the ini file.
  m_pszRegistryKey = m_registryKey.IsEmpty() ? nullptr : m_registryKey.GetString();
  m_profileName = m_appName;
  m_pszProfileName = m_profileName.GetString();
}

UINT CWinApp::GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault) {
  if (!m_pszRegistryKey) return GetPrivateProfileInt(lpszSection, lpszEntry, nDefault, m_pszProfileName);
  HKEY key = SectionKey(m_pszRegistryKey, m_pszAppName, lpszSection, false);
  if (!key) return static_cast<UINT>(nDefault);
  DWORD value = 0, type = 0, size = sizeof value;
  const LONG result = RegQueryValueEx(key, lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
  RegCloseKey(key);
  // A value of another type or size counts as missing. Negative numbers come back as large
  // unsigned ones: a stored -1 reads as 4294967295 and is -1 again once cast to int.
  return result == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? value : static_cast<UINT>(nDefault);
}

CString CWinApp::GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault) {
  if (!m_pszRegistryKey) {
    std::vector<char> buffer(4096);
    for (;;) {
      const DWORD n = GetPrivateProfileString(lpszSection, lpszEntry, lpszDefault ? lpszDefault : "", buffer.data(),
                                              static_cast<DWORD>(buffer.size()), m_pszProfileName);
      // A result that fills the buffer to its last place may have been cut, so the buffer grows
      // fourfold and the read is repeated: 4096, 16384 and so on up to 1048576, where the text is
      // taken as it is.
      if (n + 1 < buffer.size() || buffer.size() >= (1u << 20)) return CString(buffer.data(), static_cast<int>(n));
      buffer.resize(buffer.size() * 4);
    }
  }
  HKEY key = SectionKey(m_pszRegistryKey, m_pszAppName, lpszSection, false);
  if (!key) return CString(lpszDefault);
  DWORD type = 0, size = 0;
  CString value(lpszDefault);
  if (RegQueryValueEx(key, lpszEntry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
    // Registry strings need not be stored with a terminator; the extra zero byte guarantees one.
    std::vector<BYTE> data(size + 1, 0);
    if (RegQueryValueEx(key, lpszEntry, nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
      value = CString(reinterpret_cast<const char*>(data.data()));
    }
  }
  RegCloseKey(key);
  return value;
}

BOOL CWinApp::WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue) {
  if (!m_pszRegistryKey) {
    CString text;
    text.Format("%d", nValue);
    return WritePrivateProfileString(lpszSection, lpszEntry, text.GetString(), m_pszProfileName);
  }
  HKEY key = SectionKey(m_pszRegistryKey, m_pszAppName, lpszSection, true);
  if (!key) return FALSE;
  const DWORD value = static_cast<DWORD>(nValue);
  const LONG result = RegSetValueEx(key, lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

BOOL CWinApp::WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue) {
  if (!m_pszRegistryKey) return WritePrivateProfileString(lpszSection, lpszEntry, lpszValue, m_pszProfileName);
  // A null entry means the whole section. If the application's key cannot be opened, there is
  // taken to be nothing to delete, and the call succeeds.
  if (!lpszEntry) {
    HKEY app = SectionKey(m_pszRegistryKey, m_pszAppName, "", false);
    if (!app) return TRUE;
    RegDeleteKey(app, lpszSection);
    RegCloseKey(app);
    return TRUE;
  }
  HKEY key = SectionKey(m_pszRegistryKey, m_pszAppName, lpszSection, true);
  if (!key) return FALSE;
  LONG result = ERROR_SUCCESS;
  if (!lpszValue) {
    // A null value removes the entry. The outcome is not looked at, so removing an entry that does
    // not exist also counts as success.
    RegDeleteValue(key, lpszEntry);
  } else {
    result = RegSetValueEx(key, lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue),
                           static_cast<DWORD>(std::strlen(lpszValue) + 1));
  }
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

// On success the caller owns *ppData and frees it with delete[]. The buffer is never null then,
// even for an empty registry value, which gives TRUE with *pBytes 0. In the ini file empty text
// counts as missing and gives FALSE.
BOOL CWinApp::GetProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, LPBYTE* ppData, UINT* pBytes) {
  if (!ppData || !pBytes) return FALSE;
  *ppData = nullptr;
  *pBytes = 0;
  std::vector<BYTE> bytes;
  if (!m_pszRegistryKey) {
    const CString text = GetProfileString(lpszSection, lpszEntry, nullptr);
    if (text.IsEmpty() || !platform::ui::DecodeProfileBinary(text.str(), &bytes)) return FALSE;
  } else {
    HKEY key = SectionKey(m_pszRegistryKey, m_pszAppName, lpszSection, false);
    if (!key) return FALSE;
    DWORD type = 0, size = 0;
    // The first query yields type and size only; the data is fetched in a second one after the
    // buffer has been sized, then trimmed to the count actually delivered.
    LONG result = RegQueryValueEx(key, lpszEntry, nullptr, &type, nullptr, &size);
    if (result == ERROR_SUCCESS && type == REG_BINARY) {
      bytes.resize(size);
      result = RegQueryValueEx(key, lpszEntry, nullptr, &type, bytes.data(), &size);
      bytes.resize(size);
    }
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_BINARY) return FALSE;
  }
  *ppData = new BYTE[bytes.empty() ? 1 : bytes.size()];
  std::copy(bytes.begin(), bytes.end(), *ppData);
  *pBytes = static_cast<UINT>(bytes.size());
  return TRUE;
}

BOOL CWinApp::WriteProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, LPBYTE pData, UINT nBytes) {
  if (!m_pszRegistryKey) {
    // An ini file holds text only, so the bytes are stored as two letters each, in the form
    // GetProfileBinary decodes.
    return WriteProfileString(lpszSection, lpszEntry, EncodeBinary(pData, nBytes).GetString());
  }
  HKEY key = SectionKey(m_pszRegistryKey, m_pszAppName, lpszSection, true);
  if (!key) return FALSE;
  const LONG result = RegSetValueEx(key, lpszEntry, 0, REG_BINARY, pData, nBytes);
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}
