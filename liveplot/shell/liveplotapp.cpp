#include "liveplot/shell/liveplotapp.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "archivist/catalog/ado/catalogsource.h"
#include "bedrock/userroot.h"
#include "commons/commonsutil.h"
#include "liveplot/dialogs/lpcommondialogs.h"
#include "liveplot/shell/childfrm.h"
#include "liveplot/shell/commandline.h"
#include "liveplot/shell/mainfrm.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/liveplotview.h"
#include "platform/base/com.h"
#include "platform/base/winprocess.h"
#include "platform/ui/dialog.h"
#include "platform/ui/docview.h"
#include "platform/ui/printdlg.h"
#include "platform/ui/printing.h"
#include "prompter/kvmsgbox.h"
#include "workbench/framework/kvtappwndstate.h"
#include "workbench/framework/objtracker.h"
#include "workbench/framework/workbenchmodule.h"

IMPLEMENT_DYNAMIC(CLivePlotApp, CKvtWinApp)

namespace {

constexpr UINT kAppCaption = 61473;
constexpr UINT kAppCannotOpen = 61498;
constexpr UINT kAppDefaultWorkspace = 61491;
constexpr int kAppProfilePathSize = 261;
constexpr char kAppLastOpen[] = "Last Open";
constexpr char kAppFileName[] = "File Name";
// The edition of the browse program, by the executable's name.
constexpr char kAppBrowseEdition[] = "Skimview";

BOOL g_observerMode = FALSE;
BOOL g_reviewerMode = FALSE;
BOOL g_browseMode = FALSE;
BOOL g_addRemoveAtStart = FALSE;
BOOL g_workspaceHidden = FALSE;
HWND g_openDialog = nullptr;
DWORD g_ddeInstance = 0;
HCONV g_ddeConversation = nullptr;
HWND g_openColorDialog = nullptr;
CString g_lastSigFolder;
BOOL g_icuMode = FALSE;

}  // namespace

CLivePlotApp::CLivePlotApp() = default;

CLivePlotApp::~CLivePlotApp() {
  if (m_bAlarmSinkInstalled) SetModuleAlarmSink(std::move(m_previousAlarmSink));
  if (m_pszProfileName == m_pszProfilePath) m_pszProfileName = nullptr;
  delete[] m_pszProfilePath;
}

BOOL CLivePlotApp::IsObserverMode() { return g_observerMode; }
BOOL CLivePlotApp::IsReviewerMode() { return g_reviewerMode; }
BOOL CLivePlotApp::IsBrowseMode() { return g_browseMode; }
BOOL CLivePlotApp::IsAddRemoveAtStart() { return g_addRemoveAtStart; }

void CLivePlotApp::SetStartModesForTesting(BOOL observer, BOOL reviewer) {
  g_observerMode = observer;
  g_reviewerMode = reviewer;
}

void CLivePlotApp::SetBrowseModeForTesting(BOOL browse) { g_browseMode = browse; }

void CLivePlotApp::SetAddRemoveAtStartForTesting(BOOL open) { g_addRemoveAtStart = open; }

BOOL CLivePlotApp::IsWorkspaceHidden() { return g_workspaceHidden; }
void CLivePlotApp::SetWorkspaceHiddenForTesting(BOOL hidden) { g_workspaceHidden = hidden; }

void CLivePlotApp::SetOpenDialog(HWND dialog) { g_openDialog = dialog; }
HWND CLivePlotApp::GetOpenDialog() { return g_openDialog; }

void CLivePlotApp::SetOpenColorDialog(HWND dialog) { g_openColorDialog = dialog; }
HWND CLivePlotApp::GetOpenColorDialog() { return g_openColorDialog; }

void CLivePlotApp::SetPrinterLandscape() {
  if (m_bLandscapeDone) return;
  PRINTDLG selection = {};
  if (!GetPrinterDeviceDefaults(&selection) || !m_hDevMode) return;
  if (auto* mode = static_cast<DEVMODE*>(GlobalLock(m_hDevMode))) {
    mode->dmFields |= DM_ORIENTATION;
    mode->dmOrientation = DMORIENT_LANDSCAPE;
    GlobalUnlock(m_hDevMode);
    m_bLandscapeDone = TRUE;
  }
}
void CLivePlotApp::SetLastSigFolder(const CString& folder) { g_lastSigFolder = folder; }
CString CLivePlotApp::GetLastSigFolder() { return g_lastSigFolder; }

CLivePlotApp* CLivePlotApp::Get() { return dynamic_cast<CLivePlotApp*>(AfxGetApp()); }

CString CLivePlotApp::GetProfilePath() { return CString(KvtGetUserPath()) + KvtGetAppIniFileName(); }

CObjTracker* CLivePlotApp::GetObjTracker() {
  // One for the process, made with the first document and kept to its end, so that a completion of a
  // document that closed meanwhile is still recognised.
  static CObjTracker* tracker = new CObjTracker;
  return tracker;
}

BOOL CLivePlotApp::IsDocumentAlive(const void* document, BOOL otherwise) {
  unsigned int closed = 0;
  if (!GetObjTracker()->GetObjectState(const_cast<void*>(document), &closed)) return otherwise;
  return closed == 0 ? TRUE : FALSE;
}

// ---- Start --------------------------------------------------------------------------------------------------

BOOL CLivePlotApp::InitInstance() { return Start(platform::ArgumentTextAsGiven()); }

void CLivePlotApp::PrepareProfile() {
  m_pszProfilePath = new char[kAppProfilePathSize];
  std::snprintf(m_pszProfilePath, kAppProfilePathSize, "%s", GetProfilePath().GetString());
  m_pszProfileName = m_pszProfilePath;
  VerifyIniFileVersion(m_pszProfilePath, 1, 0, FALSE);
  LoadStdProfileSettings(4);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

BOOL CLivePlotApp::Start(const CString& commandLine) {
  m_strCommandLine = commandLine;
  // 1. The edition; its start without arguments ends at once.
  g_browseMode = CString(m_pszExeName).CompareNoCase(kAppBrowseEdition) == 0 ? TRUE : FALSE;
  if (g_browseMode) {
    CString rest = commandLine;
    if (rest.Trim().IsEmpty()) return FALSE;
    if (!IsAppRootFolderWritable()) UseTemporaryRootPath();
  }
  // 2, 3. The profile, its version, the standard settings.
  PrepareProfile();
  // The graphs' alarms leave for the recorder.
  if (!m_bAlarmSinkInstalled) {
    m_previousAlarmSink = SetModuleAlarmSink([](const CString& text, const CString& workspace) {
      WriteAlarmLog(text);
      SendAlarmToRecorder(text, workspace);
    });
    m_bAlarmSinkInstalled = TRUE;
  }
  // The workspace code runs the program's own colour, file and print dialogs and its graph dialogs.
  if (!m_pCommonDialogs) m_pCommonDialogs = std::make_unique<lpdialogs::CommonDialogEntries>();
  // 4. The document template.
  m_pDocTemplate = new CMultiDocTemplate(kDocumentResource, RUNTIME_CLASS(CLivePlotDoc), RUNTIME_CLASS(CChildFrame),
                                         RUNTIME_CLASS(CLivePlotView));
  AddDocTemplate(m_pDocTemplate);
  // 6. The main frame.
  auto* frame = new CMainFrame;
  if (!frame->LoadFrame(kFrameResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
    delete frame;
    return FALSE;
  }
  m_pMainWnd = frame;
  frame->DragAcceptFiles(TRUE);
  // 10. The direct open.
  m_bDirectOpen = lpcommandline::DirectOpenPath(commandLine, &m_strDirectOpenPath) ? TRUE : FALSE;
  // 12. The start path.
  if (m_bDirectOpen) return StartDirectOpen();
  StartPlain();
  return TRUE;
}

void CLivePlotApp::ShowError(HWND owner, UINT textId) {
  KvMsgBox(owner, KvtLoadString(textId), KvtLoadString(kAppCaption), MB_OK | MB_ICONERROR);
}

BOOL CLivePlotApp::StartDirectOpen() {
  CWaitCursor wait;
  CKvtAppWndState::RestoreState(m_pMainWnd->m_hWnd);
  m_pMainWnd->UpdateWindow();
  m_pCurrentDocument = OpenRecordingDocument(m_strDirectOpenPath, FALSE, nullptr);
  return TRUE;
}

CLivePlotDoc* CLivePlotApp::GetActiveDocument() const {
  auto* main = dynamic_cast<CMDIFrameWnd*>(m_pMainWnd);
  CMDIChildWnd* child = main ? main->MDIGetActive() : nullptr;
  return child ? dynamic_cast<CLivePlotDoc*>(child->GetActiveDocument()) : nullptr;
}

CLivePlotDoc* CLivePlotApp::OpenRecordingDocument(const CString& path, BOOL live, CString* workspace) {
  auto* document = dynamic_cast<CLivePlotDoc*>(m_pDocTemplate->OpenDocumentFile(nullptr));
  if (!document) return nullptr;
  // An empty path (a "/D:" with an empty pair of quotes, a connect dialog left without a file) names no
  // recording: it fails as a recording that cannot be opened.
  BOOL opened = FALSE;
  if (!path.IsEmpty()) {
    document->SetSigFilePath(path);
    AddOpenRecording(path);
    opened = document->OpenSigFile();
  }
  if (!opened) {
    ShowError(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, kAppCannotOpen);
    document->OnCloseDocument();
    return nullptr;
  }
  document->SetLiveMode(live);
  // A first run has no workspace of its own yet: the standard workspace, which has no file.
  const CString standard = KvtLoadString(kAppDefaultWorkspace);
  CString name = GetProfileString(kAppLastOpen, kAppFileName, "");
  if (name.IsEmpty() || !document->OpenWorkspace(name)) {
    name = standard;
    document->OpenWorkspace(standard);
  }
  if (workspace) *workspace = name;
  return document;
}

void CLivePlotApp::StartPlain() {
  CKvtAppWndState::RestoreState(m_pMainWnd->m_hWnd);
  m_pMainWnd->UpdateWindow();
}

// ---- End ----------------------------------------------------------------------------------------------------

BOOL CLivePlotApp::SaveAllModified() {
  const BOOL result = CKvtWinApp::SaveAllModified();
  if (!g_observerMode && !g_reviewerMode) {
    CString name;
    auto* main = dynamic_cast<CMainFrame*>(m_pMainWnd);
    CMDIChildWnd* child = main ? main->MDIGetActive() : nullptr;
    if (auto* document = child ? dynamic_cast<CLivePlotDoc*>(child->GetActiveDocument()) : nullptr)
      name = document->GetActiveWorkspaceName();
    WriteProfileString(kAppLastOpen, kAppFileName, name);
  }
  return result;
}

int CLivePlotApp::ExitInstance() {
  CoUninitialize();
  return CKvtWinApp::ExitInstance();
}

// ---- Open recordings ----------------------------------------------------------------------------------------

void CLivePlotApp::AddOpenRecording(const CString& path) { m_openRecordings.Add(path); }

void CLivePlotApp::RemoveOpenRecording(const CString& path) {
  for (INT_PTR i = 0; i < m_openRecordings.GetSize(); ++i) {
    if (m_openRecordings[i] == path) {
      m_openRecordings.RemoveAt(i);
      return;
    }
  }
}

BOOL CLivePlotApp::IsRecordingOpen(const CString& path) const {
  for (INT_PTR i = 0; i < m_openRecordings.GetSize(); ++i)
    if (m_openRecordings[i] == path) return TRUE;
  return FALSE;
}

// ---- The peer link ------------------------------------------------------------------------------------------

BOOL CLivePlotApp::IsICUMode() { return g_icuMode; }
void CLivePlotApp::SetICUModeForTesting(BOOL icu) { g_icuMode = icu; }

DWORD CLivePlotApp::GetDdeInstance() { return g_ddeInstance; }
HCONV CLivePlotApp::GetDdeConversation() { return g_ddeConversation; }

void CLivePlotApp::SetDdeLinkForTesting(DWORD instance, HCONV conversation) {
  g_ddeInstance = instance;
  g_ddeConversation = conversation;
}

void CLivePlotApp::RunRemoteCommand(UINT) {}

void CLivePlotApp::SetLogonTexts(const CString& user, const CString& password, const CString& domain) {
  WipeLogonTexts();
  if (user.IsEmpty()) return;
  m_strLogonUser = user;
  m_strLogonPassword = password;
  m_strLogonDomain = domain;
}

void CLivePlotApp::WipeLogonTexts() {
  catalogue::WipeText(m_strLogonUser);
  catalogue::WipeText(m_strLogonPassword);
  catalogue::WipeText(m_strLogonDomain);
}
