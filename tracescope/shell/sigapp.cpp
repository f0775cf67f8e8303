#include "tracescope/shell/sigapp.h"

#include <algorithm>
#include <cstring>

#include "archivist/catalog/database/quilmaramodes.h"
#include "archivist/catalog/rights/permissions.h"
#include "bedrock/userroot.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "commons/waitdlg.h"
#include "platform/base/com.h"
#include "platform/base/filesystem.h"
#include "platform/base/registry.h"
#include "platform/ui/printdlg.h"
#include "tracescope/shell/fileopeninfodlg.h"
#include "tracescope/shell/filetypeserver.h"
#include "workbench/framework/aboutdlg.h"
#include "platform/ui/dialog.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/shell/sigdoctemplate.h"
#include "tracescope/shell/traceframe.h"
#include "tracescope/traceview/tracevw.h"
#include "bedrock/worktools/folders.h"
#include "platform/ui/commdlg.h"
#include "workbench/framework/addonmgr.h"
#include "workbench/framework/ddeexec.h"

IMPLEMENT_DYNAMIC(CSigApp, CKvtWinApp)

BEGIN_MESSAGE_MAP(CSigApp, CKvtWinApp)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
  ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
  ON_COMMAND(33215, OnFileOpenExternal)
  ON_UPDATE_COMMAND_UI(33215, OnUpdateFileOpenExternal)
END_MESSAGE_MAP()

namespace {

// The right "modify SIG file" of the catalogue's rights table.
constexpr UINT kModifySigFileAction = 17;
constexpr int kProfilePathSize = 261;
// At most this many recordings are open at the same time.
constexpr int kMaxDocuments = 10;
// The folder Open External falls back to when the last one cannot be reached.
constexpr const char* kFallbackFolder = "D:\\ZoroVoz";

// The folder part (drive and folders, with the closing separator) of a chosen path.
CString FolderOf(const CString& path) {
  const int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
  return slash >= 0 ? path.Left(slash + 1) : CString();
}

bool FileExists(const CString& path) {
  WIN32_FIND_DATA data;
  HANDLE found = FindFirstFile(path, &data);
  if (found == INVALID_HANDLE_VALUE) return false;
  FindClose(found);
  return true;
}

}  // namespace

CSigApp* GetSigApp() { return dynamic_cast<CSigApp*>(AfxGetApp()); }

CAppCfg& GetRunningAppCfg() {
  if (CSigApp* app = GetSigApp()) return app->GetAppCfg();
  static CAppCfg defaults;
  return defaults;
}

BOOL IsBrowseEditionRunning() {
  CSigApp* app = GetSigApp();
  return app && app->IsBrowseEdition() ? TRUE : FALSE;
}

CSigApp::CSigApp() = default;

CSigApp::~CSigApp() {
  EmptyTrendQueue();
  delete m_pAddOnManager;
  if (m_pszProfileName == m_pszIniPath) m_pszProfileName = nullptr;
  delete[] m_pszIniPath;
}

UINT CSigApp::DocResourceFor(BOOL browse, int mode) {
  if (browse) return 4;
  switch (mode) {
    case 1:
      return 184;
    case 2:
      return 183;
    case 3:
      return 182;
    default:
      return 178;
  }
}

int CSigApp::GetCurrentMode() const {
  // The loaded workspace's own mode, else the application's.
  const CMainFrame* main = GetMainFrameWnd();
  return main ? main->GetWorkspaceMode() : m_nAppMode;
}

void CSigApp::PrepareProfiles() {
  // 1. The edition by the executable's name.
  if (CString(m_pszExeName).CompareNoCase("GLANCER") == 0) {
    if (!IsAppRootFolderWritable()) UseTemporaryRootPath();
    m_bBrowseEdition = TRUE;
  }
  // 2. The framework's profile: the framework ini folder and the program's ini name.
  m_pszIniPath = new char[kProfilePathSize];
  std::snprintf(m_pszIniPath, kProfilePathSize, "%s%s", KvtGetMfcIniFolderPath(), KvtGetAppIniFileName());
  const bool firstRun = !FileExists(m_pszIniPath);
  m_pszProfileName = m_pszIniPath;
  // 3. First run of the full edition: every sample is drawn unless the hardware set-up says otherwise.
  if (!m_bBrowseEdition && firstRun) {
    const CString user = KvtGetUserPath();
    CFileProfile hw;
    CString value;
    if (hw.Open(user + "hwsetup.ini", FALSE) && !hw.Read("Device Information", "Draw All Samples", value)) {
      hw.Write("Device Information", "Draw All Samples", 1);
      hw.Close();
      CFileProfile glancer;
      if (glancer.Open(user + "glancer.ini", FALSE)) {
        glancer.Write("Device Information", "Draw All Samples", 1);
        glancer.Close();
      }
    }
  }
  // 4, 5. Both copies of the program ini are of version 1.0.
  VerifyIniFileVersion(m_pszIniPath, 1, 0, FALSE);
  VerifyIniFileVersion(CAppCfg::ProgramIniPath(), 1, 0, FALSE);
  // 6. COM for the thread, the standard profile settings with four recent files.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  LoadStdProfileSettings(4);
  // 7. The help file.
  m_strHelpFilePath = CString(KvtGetModuleDir()) + "QUILMARA.HLP";
  m_pszHelpFilePath = m_strHelpFilePath.GetString();
}

void CSigApp::ReadUserRights() {
  if (m_bBrowseEdition) return;
  if (!FileExists(CString(KvtGetUserPath()) + "PD.Dat")) return;
  const CPermissions* permissions = nullptr;
  {
    CString text;
    text.LoadString(215);
    CDelayedWaitDlg wait(text, nullptr, 1000);
    permissions = CPermissions::GetPermissionObject(nullptr, nullptr, 2);
  }
  if (!permissions || !permissions->CanPermitDbAction(kModifySigFileAction)) m_bReadOnlyUser = TRUE;
}

BOOL CSigApp::InitInstance() {
  PrepareProfiles();

  // 8. The service of the trend program's commands; without it every DDE link is skipped.
  KvtDdeInitialize(m_dwDdeInstance, AppDdeCallback, "Korvanta Reviewer");

  // 9. The main frame from the edition's resources.
  // A frame that cannot be made has already gone with its window: nothing is left here to delete.
  auto* frame = new CMainFrame;
  if (!frame->LoadFrame(FrameResourceFor(m_bBrowseEdition), WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) return FALSE;
  m_pMainWnd = frame;

  // 10. The rights of the user.
  ReadUserRights();

  // 11. The application mode and the document template of the edition and mode; the shell opens
  // recordings.
  m_nAppMode = m_bBrowseEdition ? -1 : static_cast<int>(CQuilmaraModes::GetMode());
  AddSigDocTemplate();
  EnableShellOpen();
  RemoveShellNewKey();

  // 12. Dropped files open; the configuration.
  frame->DragAcceptFiles(TRUE);
  m_appCfg.Load();
  m_bAppCfgLoaded = TRUE;

  // 13. The browse edition's notch follows the configuration.
  if (m_bBrowseEdition) frame->SetNotch60Hz(m_appCfg.GetNotchType() == 1);

  // 14. The grid-electrode viewer beside the program.
  m_bElectrodeViewer = FileExists(GetProgramFolder() + "Korvanta Orvelle.exe") ||
                       FileExists(GetProgramFolder() + "Korvanta Orvelle");

  frame->ShowWindow(m_nCmdShow);
  // 15.
  frame->UpdateWindow();

  // 16. The review add-ons.
  if (!m_bBrowseEdition) {
    m_pAddOnManager = new CAddOnManager;
    CString error;
    if (!m_pAddOnManager->LoadDLLsAndInit(frame, error)) {
      AfxMessageBox(error, MB_OK);
      delete m_pAddOnManager;
      m_pAddOnManager = nullptr;
    }
  }

  // 17. The command line; without a file nothing opens.
  ParseCommandLine(m_cmdInfo);
  m_pSavedCmdInfo = m_pCmdInfo;
  // A start for the shell's DDE command shows the window with this command once the command comes.
  if (m_cmdInfo.m_nShellCommand == CCommandLineInfo::FileDDE) m_nDdeStartShow = m_nCmdShow;
  if (m_cmdInfo.m_nShellCommand != CCommandLineInfo::FileNew) return ProcessShellCommand(m_cmdInfo);
  return TRUE;
}

int CSigApp::ExitInstance() {
  delete m_pAddOnManager;
  m_pAddOnManager = nullptr;
  m_pCmdInfo = m_pSavedCmdInfo;
  // A start that ended before the configuration was read holds only its defaults: writing them would
  // replace every setting the reader stored.
  if (m_bAppCfgLoaded) m_appCfg.Save();
  CoUninitialize();
  if (m_hViewerConversation) DdeDisconnect(m_hViewerConversation);
  m_hViewerConversation = nullptr;
  // A command the trend program did not take at once waits in the queue, and its timer does not come again:
  // the close the main frame queued when its sending failed would be lost, and the trend program stay
  // open. One more pass sends what waits, in its order, before the link closes.
  SendQueuedTrendCommands();
  KvtDdeClose(m_dwDdeInstance, m_hPeerConversation);
  m_hPeerConversation = nullptr;
  m_hServerConversation = nullptr;
  m_dwDdeInstance = 0;
  return CKvtWinApp::ExitInstance();
}

void CSigApp::AddSigDocTemplate() {
  m_pDocTemplate = new CSigDocTemplate(DocResourceFor(m_bBrowseEdition, m_nAppMode), RUNTIME_CLASS(CSigDoc),
                                       RUNTIME_CLASS(CTraceFrame), RUNTIME_CLASS(CTraceView));
  AddDocTemplate(m_pDocTemplate);
}

BOOL CSigApp::IsDocumentLimitReached() {
  int documents = 0;
  if (m_pDocTemplate) {
    POSITION pos = m_pDocTemplate->GetFirstDocPosition();
    while (pos) {
      m_pDocTemplate->GetNextDoc(pos);
      ++documents;
    }
  }
  if (documents < kMaxDocuments) return FALSE;
  CString text;
  text.LoadString(61404);
  AfxMessageBox(text, MB_OK | MB_ICONERROR);
  return TRUE;
}

void CSigApp::OnFileOpenExternal() {
  // 1. The document limit and the filter of the edition.
  if (IsDocumentLimitReached()) return;
  CString filter;
  if (m_bBrowseEdition) {
    filter.LoadString(61281);
  } else {
    CString all;
    filter.LoadString(5039);
    all.LoadString(5162);
    filter += GetExternalFileFilter();
    filter += all;
  }
  // 2, 3. The last folder, or the fallback when it cannot be reached.
  CString folder = m_appCfg.GetFileOpenDirectory();
  {
    CString text;
    text.LoadString(12);
    CDelayedWaitDlg wait(text, nullptr, 1000);
    if (!IsPathExist(folder)) folder = kFallbackFolder;
  }
  CFileDialog dialog(TRUE, ".SIG", nullptr, OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_LONGNAMES, filter, m_pMainWnd);
  dialog.m_ofn.lpstrInitialDir = folder;
  if (dialog.DoModal() != IDOK) return;
  // 4. The folder is remembered; the read-only check box decides.
  const CString path = dialog.GetPathName();
  m_appCfg.SetFileOpenDirectory(FolderOf(path));
  m_bOpenReadOnly = dialog.GetReadOnlyPref();
  OpenDocumentFile(path);
}

CString CSigApp::GetExternalFileFilter() {
  CString filter;
  const HRESULT result = ForEachServerFileType([&](const char*, const char* description, const char* pattern, ULONG flags) {
    if (flags & 2) return;
    CString upper = pattern;
    upper.MakeUpper();
    filter += upper + " (" + description + ")|" + upper + "|";
  });
  return FAILED(result) ? CString() : filter;
}

void CSigApp::OnUpdateFileOpenExternal(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

void CSigApp::RemoveShellNewKey() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, ".SIG", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  RegDeleteKey(key, "ShellNew");
  RegCloseKey(key);
}

void CSigApp::OnFileOpen() {
  if (IsDocumentLimitReached()) return;
  CFileOpenInfoDlg dialog;
  if (dialog.DoModal() != IDOK) return;
  // "Open" with no row chosen names no recording: nothing to open.
  const CString path = dialog.GetPath();
  if (path.IsEmpty()) return;
  m_appCfg.SetFileOpenDirectory(FolderOf(path));
  m_bOpenReadOnly = FALSE;
  OpenDocumentFile(path);
}

void CSigApp::OnFilePrintSetup() {
  SetLandscapeOnce();
  CKvtWinApp::OnFilePrintSetup();
}

void CSigApp::OnAppAbout() {
  CAboutDlg about(static_cast<UINT>(GetCurrentMode()), nullptr, m_bBrowseEdition ? 0 : 1);
  about.DoModal();
}
