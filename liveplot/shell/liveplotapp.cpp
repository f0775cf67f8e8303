/*
 * Carries the trend program from its command line to its exit status. Start reads the switches,
 * prepares the profile, makes the document template and the main frame, and then takes one of four
 * start paths, which share OpenRecording. Beside a peer program the link is opened after the frame
 * exists and before the peer's recording. From then on the DDE callback puts the peer's executes
 * on a queue and posts their numbers; RunRemoteCommand takes them from the head and
 * ExecuteRemoteCommand finds the handler by name. The modes and DDE handles are globals of the
 * process, because the static accessors and the callback work without an object.
 */
#include "liveplot/shell/liveplotapp.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "archivist/catalog/ado/catalogsource.h"
#include "bedrock/sysstatus.h"
#include "bedrock/userroot.h"
#include "commons/commonsutil.h"
#include "liveplot/dialogs/lpcommondialogs.h"
#include "liveplot/shell/childfrm.h"
#include "liveplot/shell/commandline.h"
#include "liveplot/shell/mainfrm.h"
#include "liveplot/shell/remotecommand.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/liveplotview.h"
#include "platform/base/com.h"
#include "platform/base/identity.h"
#include "platform/base/modalloop.h"
#include "platform/base/process.h"
#include "platform/base/thread.h"
#include "platform/base/winprocess.h"
#include "platform/ui/dialog.h"
#include "platform/ui/docview.h"
#include "platform/ui/printdlg.h"
#include "platform/ui/printing.h"
#include "prompter/kvmsgbox.h"
#include "workbench/framework/ddeexec.h"
#include "workbench/framework/kvtappwndstate.h"
#include "workbench/framework/objtracker.h"
#include "workbench/framework/workbenchmodule.h"

IMPLEMENT_DYNAMIC(CLivePlotApp, CKvtWinApp)

namespace {

constexpr UINT kAppCaption = 61473;
constexpr UINT kAppCannotOpen = 61498;
constexpr UINT kAppDefaultWorkspace = 61491;
// Room for 260 characters and the terminating zero; PrepareProfile cuts a longer path off at that
// length.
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
// 0 means that there is no link: the callback then answers every transaction with null, and
// StartLink may register the service.
DWORD g_ddeInstance = 0;
HCONV g_ddeConversation = nullptr;
HWND g_openColorDialog = nullptr;
CString g_lastSigFolder;
BOOL g_icuMode = FALSE;
HCONV g_serverConversation = nullptr;
// The callback serves one conversation only: the first that reached it (for the instance's life).
HCONV g_firstConversation = nullptr;

constexpr char kAppPasswordVariable[] = "QUILMARA_LIVEPLOT_PASSWORD";
constexpr char kAppService[] = "Live Plotting";
constexpr char kAppObserverTopic[] = "Korvanta Observer";
constexpr char kAppReviewerTopic[] = "Korvanta Reviewer";
constexpr char kAppPeerTopic[] = "LivePlotting";
constexpr char kAppEmptyWorkspace[] = "EMPTY";
constexpr char kAppAutoRefresh[] = "Auto Refresh";
constexpr UINT kAppGraphListCommand = 32782;
constexpr UINT kAppMonitorTransaction = 0x80F2;

// The map is made at the first call, so a constructor that registers handlers finds it ready
// however early it runs. It belongs to the process: every application object fills and reads the
// same one.
std::map<std::string, CLivePlotApp::RemoteHandler>& RemoteHandlers() {
  static std::map<std::string, CLivePlotApp::RemoteHandler> handlers;
  return handlers;
}

// The status records of the start, whose failures do not end it.
constexpr DWORD kAppStartStatus = 0xA1300002;
void PushStatus(const CString& text) { SysStatus::Put(kAppStartStatus, text); }

// The writes go through a volatile pointer because the compiler may drop plain stores to a buffer
// that is not read again. The loop has to come before clear(), which sets the size to 0 and would
// leave the loop nothing to overwrite.
void WipeBytes(std::string& text) {
  volatile char* bytes = text.data();
  for (size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
  text.clear();
}

}  // namespace

// The handlers are registered here, before any Start, so the first command that the link brings in
// already finds its handler.
CLivePlotApp::CLivePlotApp() {
  InstallWindowAndIcuHandlers();
  RegisterDocumentCommands();
}

CLivePlotApp::~CLivePlotApp() {
  if (m_bAlarmSinkInstalled) SetModuleAlarmSink(std::move(m_previousAlarmSink));
  // The profile name points into the buffer deleted on the next line. Resetting it keeps the base
  // class, whose destructor runs afterwards, from holding a pointer to freed memory.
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
void CLivePlotApp::SetWorkspaceHidden(BOOL hidden) { g_workspaceHidden = hidden; }
// Sets two of the three mode flags; the reviewer flag keeps its value.
void CLivePlotApp::SetObserverModes(BOOL observer, BOOL icu) {
  g_observerMode = observer;
  g_icuMode = icu;
}

void CLivePlotApp::SetOpenDialog(HWND dialog) { g_openDialog = dialog; }
HWND CLivePlotApp::GetOpenDialog() { return g_openDialog; }

void CLivePlotApp::SetOpenColorDialog(HWND dialog) { g_openColorDialog = dialog; }
HWND CLivePlotApp::GetOpenColorDialog() { return g_openColorDialog; }

void CLivePlotApp::SetLastSigFolder(const CString& folder) { g_lastSigFolder = folder; }
CString CLivePlotApp::GetLastSigFolder() { return g_lastSigFolder; }

CLivePlotApp* CLivePlotApp::Get() { return dynamic_cast<CLivePlotApp*>(AfxGetApp()); }

// The two parts are joined with nothing between them, so the separator has to come from one of
// them.
CString CLivePlotApp::GetProfilePath() { return CString(KvtGetUserPath()) + KvtGetAppIniFileName(); }

CObjTracker* CLivePlotApp::GetObjTracker() {
  // One for the process, made with the first document and kept to its end, so that a completion of a
  // document that closed meanwhile is still recognised.
  static CObjTracker* tracker = new CObjTracker;
  return tracker;
}

// The pointer serves as a key for the tracker and is not dereferenced here, so the address of a
// document already destroyed may be asked about. A tracked document with a closed state of 0 gives
// TRUE, one with any other state FALSE, and an address the tracker does not know gives
// `otherwise`.
BOOL CLivePlotApp::IsDocumentAlive(const void* document, BOOL otherwise) {
  unsigned int closed = 0;
  if (!GetObjTracker()->GetObjectState(const_cast<void*>(document), &closed)) return otherwise;
  return closed == 0 ? TRUE : FALSE;
}

// ---- Start --------------------------------------------------------------------------------------------------

BOOL CLivePlotApp::InitInstance() { return Start(platform::ArgumentTextAsGiven()); }

// The order matters: the path is copied into the object's own buffer and made the profile name
// first, so that the standard settings, with their list of 4 recent files, are read from this
// profile. Start calls it before the frame and the start paths, which read the profile as well.
void CLivePlotApp::PrepareProfile() {
  m_pszProfilePath = new char[kAppProfilePathSize];
  std::snprintf(m_pszProfilePath, kAppProfilePathSize, "%s", GetProfilePath().GetString());
  m_pszProfileName = m_pszProfilePath;
  VerifyIniFileVersion(m_pszProfilePath, 1, 0, FALSE);
  LoadStdProfileSettings(4);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

// FALSE comes from three places: the browse edition without arguments, a frame that cannot be
// loaded, and an observer's recording that cannot be opened. The last two also set m_bStartFailed,
// which ExitInstance turns into status 1. When switches are mixed, the observer goes before the
// reviewer, the reviewer before the direct open, and the plain start is what remains.
BOOL CLivePlotApp::Start(const CString& commandLine) {
  m_strCommandLine = commandLine;
  // 1. The edition; its start without arguments ends at once.
  g_browseMode = CString(m_pszExeName).CompareNoCase(kAppBrowseEdition) == 0 ? TRUE : FALSE;
  if (g_browseMode) {
    // Trim changes the string it is called on, hence the copy. A command line of blanks counts as
    // no arguments, and the start ends before a profile or a window is touched.
    CString rest = commandLine;
    if (rest.Trim().IsEmpty()) return FALSE;
    if (!IsAppRootFolderWritable()) UseTemporaryRootPath();
  }
  // 2, 3. The profile, its version, the standard settings.
  PrepareProfile();
  // The graphs' alarms leave for the recorder.
  if (!m_bAlarmSinkInstalled) {
    // The sink that was there is kept for the destructor. The flag around this block lets the
    // exchange happen once per object; a second one would store the program's own sink as the
    // previous one. The lambda captures nothing and so holds no pointer to this object.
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
  // 5. The first pass over the observer's switch: the frame asks for the modes when it is made.
  CString mode;
  const BOOL observer = lpcommandline::QuotedValue(commandLine, "/O:", true, &mode) ? TRUE : FALSE;
  g_observerMode = observer;
  // Two flags come from the same mode word and differ for "SETUP". "REG" gives ICU mode FALSE and
  // ICU view FALSE, "SETUP" gives TRUE and FALSE, and any other word gives TRUE and TRUE. The view
  // flag is set in the observer pass below.
  g_icuMode = observer && mode != "REG" ? TRUE : FALSE;
  g_reviewerMode = !observer && lpcommandline::HasSwitch(commandLine, "/V") ? TRUE : FALSE;
  // 6. The main frame.
  auto* frame = new CMainFrame;
  if (!frame->LoadFrame(kFrameResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
    // A frame whose load failed has deleted itself with its window (PostNcDestroy).
    m_bStartFailed = TRUE;
    return FALSE;
  }
  // Has to be set before StartLink: an execute may arrive as soon as the service is registered,
  // and QueueRemoteCommand posts its number only to a main window that is set.
  m_pMainWnd = frame;
  frame->DragAcceptFiles(TRUE);
  // 7. The ICU view and the /Y: value before the passes.
  m_bIcuView = FALSE;
  // The value when "/Y:" is missing. When it is given, "L" keeps TRUE and every other word gives
  // FALSE.
  m_bYFlag = TRUE;
  // 8. The observer pass.
  if (observer) {
    m_bIcuView = mode != "REG" && mode != "SETUP" ? TRUE : FALSE;
    StartLink(kAppObserverTopic);
    CString word;
    if (lpcommandline::QuotedValue(commandLine, "/Y:", true, &word)) m_bYFlag = word == "L" ? TRUE : FALSE;
    lpcommandline::QuotedValue(commandLine, "/F:", true, &m_strSigPath);
    if (!lpcommandline::QuotedValue(commandLine, "/W:", false, &m_strWorkspacePath))
      PushStatus("LivePlot: the recorder's command line names no workspace (/W:)");
    CString user, domain;
    lpcommandline::LogonTexts(commandLine, &user, &domain);
    // The password never travels on the command line (every local user can read that): the text after
    // "/P:" is not read; the recorder passes it in the start's environment, taken once and removed there.
    CString password;
    platform::TakeEnvironmentSecret(kAppPasswordVariable, &password);
    // With an empty user nothing is kept, and the password taken above goes with the local text
    // wiped on the next line.
    SetLogonTexts(user, password, domain);
    catalogue::WipeText(password);
  } else if (g_reviewerMode) {
    // 9. The reviewer pass.
    StartLink(kAppReviewerTopic);
    lpcommandline::QuotedValue(commandLine, "/F:", true, &m_strSigPath);
    // Unlike the observer pass, a missing "/W:" is not recorded as a status here: "EMPTY" stands
    // in for it, and StartReviewer turns that word into the standard workspace.
    if (!lpcommandline::QuotedValue(commandLine, "/W:", false, &m_strWorkspacePath))
      m_strWorkspacePath = kAppEmptyWorkspace;
  }
  if (lpcommandline::HasSwitch(commandLine, "/H:") && !lpcommandline::HasSwitch(commandLine, "/S:"))
    PushStatus("LivePlot: the command line gives a layout (/H:) without a placement (/S:)");
  // 10. The direct open.
  m_bDirectOpen = lpcommandline::DirectOpenPath(commandLine, &m_strDirectOpenPath) ? TRUE : FALSE;
  // 11. The placement.
  lpremote::Placement placement;
  // The record below is filled whether or not the chain was found; this flag is what PlaceFrame
  // and GetStartPlacement go by.
  m_bPlacementGiven = lpremote::PlacementChain(commandLine, true, &placement) ? TRUE : FALSE;
  m_placement = {};
  // SetWindowPlacement needs the structure's length filled in.
  m_placement.length = sizeof(WINDOWPLACEMENT);
  m_placement.showCmd = static_cast<UINT>(placement.show);
  m_placement.rcNormalPosition = {placement.left, placement.top, placement.right, placement.bottom};
  // 12. The start path.
  BOOL result = TRUE;
  if (observer) {
    result = StartObserver();
    // The recorder's recording could not be opened: a failure, not a run that ended well.
    if (!result) m_bStartFailed = TRUE;
  } else if (g_reviewerMode) {
    StartReviewer();
  } else if (m_bDirectOpen) {
    result = StartDirectOpen();
  } else {
    StartPlain();
  }
  // 13. Beside the recorder the program yields to the recording.
  if (observer && result) {
    // Comes last, so that the recording and its workspace are opened at the priority the process
    // was started with. The process class and the thread's level add up: a below-normal thread in
    // the idle class has base priority 3, against 8 for a normal thread in a normal process.
    SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS);
    ::SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
  }
  return result;
}

// On FALSE *placement is left as the caller had it.
BOOL CLivePlotApp::GetStartPlacement(WINDOWPLACEMENT* placement) const {
  if (!m_bPlacementGiven) return FALSE;
  *placement = m_placement;
  return TRUE;
}

// Both conversations are cleared before the service is registered, because the callback can run
// during the two calls below and would otherwise compare with handles of an earlier link. An
// instance that exists already is used again. A failure of either step is recorded as a status and
// the start goes on without that part of the link.
void CLivePlotApp::StartLink(const char* peerService) {
  // A new instance serves a new first conversation.
  g_firstConversation = nullptr;
  g_serverConversation = nullptr;
  if (!g_ddeInstance) KvtDdeInitialize(g_ddeInstance, LivePlotDdeCallback, kAppService);
  if (!g_ddeInstance) {
    PushStatus("LivePlot: the DDE service \"Live Plotting\" could not be registered");
    return;
  }
  g_ddeConversation = KvtDdeConnect(g_ddeInstance, nullptr, peerService, kAppPeerTopic, FALSE, 0);
  if (!g_ddeConversation) PushStatus(CString("LivePlot: no connection to the peer's service ") + peerService);
}

// SetWindowPlacement also applies the show state, so the "/S:" branch needs no ShowWindow, and a
// show state of 0 leaves the frame hidden.
void CLivePlotApp::PlaceFrame() {
  // Without "/S:" the frame keeps its default placement, shown.
  if (m_bPlacementGiven)
    m_pMainWnd->SetWindowPlacement(&m_placement);
  else
    m_pMainWnd->ShowWindow(SW_SHOW);
  m_pMainWnd->UpdateWindow();
  ::SetMenu(m_pMainWnd->m_hWnd, nullptr);
}

// The recording decides the result: FALSE when it cannot be opened, while a workspace that cannot
// be opened is replaced by the standard one and the start still succeeds. The live flag is set
// before a workspace is opened, and the frame is placed and given its ICU view before that too.
BOOL CLivePlotApp::StartObserver() {
  CWaitCursor wait;
  const CString standard = KvtLoadString(kAppDefaultWorkspace);
  m_pCurrentDocument = OpenRecording(m_strSigPath, nullptr);
  if (!m_pCurrentDocument) return FALSE;
  m_pCurrentDocument->SetLiveMode(TRUE);
  CString name = standard;
  // A workspace is taken from "/W:" when the text holds a separator; a bare name leaves the
  // standard workspace. StartReviewer differs here and uses a bare name as it stands.
  if (CLivePlotDoc::LastSeparator(m_strWorkspacePath) >= 0) {
    CString folder;
    CLivePlotDoc::SplitPath(m_strWorkspacePath, folder, name);
    m_pCurrentDocument->SetWorkspaceFolder(folder);
    if (name == kAppEmptyWorkspace) name = standard;
  }
  PlaceFrame();
  if (auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd)) frame->SetICUView(m_bIcuView);
  // The argument is the "/Y:" flag, not the ICU mode of the mode word, in spite of the method's
  // name.
  m_pCurrentDocument->SetIcuMode(m_bYFlag);
  // A workspace the recorder names without a file falls back to the standard workspace without a message
  // in front of the recorder's user.
  if (!OpenWorkspaceOrStandard(m_pCurrentDocument, name)) name = standard;
  // With the mode word "SETUP" this block runs although the ICU view is off: the large font is
  // then set to FALSE and the ICU layout is applied all the same.
  if (g_icuMode) {
    m_pCurrentDocument->SetLargeFont(m_bIcuView);
    if (auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd)) frame->ApplyIcuLayout();
  }
  m_pCurrentDocument->NotifyViews(nullptr, 5, nullptr);
  // `name` was set to the standard workspace above when the named one could not be opened, so the
  // graph list is due in that case as well. StartReviewer keeps the requested name and does not
  // offer the list then.
  g_addRemoveAtStart = name == standard && !m_strSigPath.IsEmpty() && !m_bIcuView ? TRUE : FALSE;
  return TRUE;
}

// Without a recording path no document is made, and the frame is just placed. With one, `name`
// becomes the folder path's last part, the bare name, or the standard workspace for "EMPTY".
void CLivePlotApp::StartReviewer() {
  const CString standard = KvtLoadString(kAppDefaultWorkspace);
  CString name = standard;
  if (!m_strSigPath.IsEmpty()) {
    CWaitCursor wait;
    m_pCurrentDocument = OpenRecording(m_strSigPath, nullptr);
    if (!m_pCurrentDocument) return;
    m_pCurrentDocument->SetLiveMode(FALSE);
    CString folder;
    if (CLivePlotDoc::LastSeparator(m_strWorkspacePath) >= 0)
      CLivePlotDoc::SplitPath(m_strWorkspacePath, folder, name);
    else if (!m_strWorkspacePath.IsEmpty())
      name = m_strWorkspacePath;
    if (name == kAppEmptyWorkspace) name = standard;
    // The graph list is offered for the standard workspace the review program asked for, not for the one
    // that stands in for a workspace it named that cannot be opened.
    OpenWorkspaceOrStandard(m_pCurrentDocument, name);
    // The timer starts when the profile holds exactly 1 for "Is Checked"; a missing entry reads as
    // 0. The interval is multiplied by 60000, so the default of 10 gives 600000, which is ten
    // minutes in milliseconds.
    if (GetProfileInt(kAppAutoRefresh, "Is Checked", 0) == 1)
      m_pCurrentDocument->StartAutoRefreshTimer(GetProfileInt(kAppAutoRefresh, "Interval", 10) * 60000);
  }
  PlaceFrame();
  // The command is posted, not sent, so it is handled once messages are dispatched and not in the
  // middle of the start.
  if (name == standard && !m_strSigPath.IsEmpty() && !CMainFrame::IsICUView())
    m_pMainWnd->PostMessage(WM_COMMAND, kAppGraphListCommand, 0);
}

void CLivePlotApp::ShowError(HWND owner, UINT textId) {
  KvMsgBox(owner, KvtLoadString(textId), KvtLoadString(kAppCaption), MB_OK | MB_ICONERROR);
}

BOOL CLivePlotApp::StartDirectOpen() {
  CWaitCursor wait;
  CKvtAppWndState::RestoreState(m_pMainWnd->m_hWnd);
  // Painted at once, since the recording is opened before the message loop runs and the window
  // would otherwise stay unpainted for that time.
  m_pMainWnd->UpdateWindow();
  m_pCurrentDocument = OpenRecordingDocument(m_strDirectOpenPath, FALSE, nullptr);
  return TRUE;
}

// Each step may come up empty (no MDI main frame, no active child, a document of another class),
// and each of these gives null.
CLivePlotDoc* CLivePlotApp::GetActiveDocument() const {
  auto* main = dynamic_cast<CMDIFrameWnd*>(m_pMainWnd);
  CMDIChildWnd* child = main ? main->MDIGetActive() : nullptr;
  return child ? dynamic_cast<CLivePlotDoc*>(child->GetActiveDocument()) : nullptr;
}

// The template is asked for a new, empty document with its frame, since the file name it gets is
// null; the recording is then opened on it in a second step. The path has to be set first, because
// OpenSigFile takes no argument. Null means that no usable document is left.
CLivePlotDoc* CLivePlotApp::OpenRecording(const CString& path, HWND owner) {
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
    ShowError(owner, kAppCannotOpen);
    // Closing also destroys the document in the usual MFC way, so the pointer is not used after
    // this line. The message comes first.
    document->OnCloseDocument();
    return nullptr;
  }
  return document;
}

CLivePlotDoc* CLivePlotApp::OpenRecordingDocument(const CString& path, BOOL live, CString* workspace) {
  CLivePlotDoc* document = OpenRecording(path, m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr);
  if (!document) return nullptr;
  document->SetLiveMode(live);
  OpenLastWorkspace(document, workspace);
  return document;
}

void CLivePlotApp::OpenLastWorkspace(CLivePlotDoc* document, CString* workspace) {
  // A first run has no workspace of its own yet: the standard workspace, which has no file.
  const CString standard = KvtLoadString(kAppDefaultWorkspace);
  CString name = GetProfileString(kAppLastOpen, kAppFileName, "");
  // An empty name is caught before OpenWorkspace is asked. If the stored name fails, the name
  // handed back is the standard one, so the caller learns which workspace was tried last.
  if (name.IsEmpty() || !document->OpenWorkspace(name)) {
    name = standard;
    document->OpenWorkspace(standard);
  }
  if (workspace) *workspace = name;
}

void CLivePlotApp::StartPlain() {
  CKvtAppWndState::RestoreState(m_pMainWnd->m_hWnd);
  m_pMainWnd->UpdateWindow();
}

// ---- End ----------------------------------------------------------------------------------------------------

BOOL CLivePlotApp::SaveAllModified() {
  const BOOL result = CKvtWinApp::SaveAllModified();
  // A peer start shows the workspace its peer chose; writing that name would change what the next
  // independent start opens. In independent use the name is written whatever the framework's pass
  // returned, and without an active document it is empty, which OpenLastWorkspace reads as the
  // standard workspace.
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
  if (g_ddeInstance) {
    KvtDdeClose(g_ddeInstance, g_ddeConversation);
    // The handles are cleared together with the link, so that a later call of the callback or of
    // an accessor finds no link instead of a closed one.
    g_ddeInstance = 0;
    g_ddeConversation = nullptr;
    g_serverConversation = nullptr;
  }
  const int status = CKvtWinApp::ExitInstance();
  // A failed start outranks the framework's status, so the process that started the program can
  // tell it from a normal end.
  return m_bStartFailed ? 1 : status;
}

// ---- Open recordings ----------------------------------------------------------------------------------------

void CLivePlotApp::AddOpenRecording(const CString& path) { m_openRecordings.Add(path); }

// Takes out the first match and stops there. A path listed twice stays listed once: from A, B, A
// the removal of A leaves B, A, and IsRecordingOpen still answers TRUE for A.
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

void CLivePlotApp::SetDdeConversation(HCONV conversation) { g_ddeConversation = conversation; }
void CLivePlotApp::SetServerConversation(HCONV conversation) { g_serverConversation = conversation; }
HCONV CLivePlotApp::GetServerConversation() { return g_serverConversation; }

void CLivePlotApp::SetDdeLinkForTesting(DWORD instance, HCONV conversation) {
  g_ddeInstance = instance;
  g_ddeConversation = conversation;
  g_firstConversation = nullptr;
  g_serverConversation = nullptr;
}

namespace {

// The name is compared whole and with case. The buffer takes 63 characters and a zero, far more
// than the 17 of either topic, so a longer name that was cut off cannot match, and neither can the
// empty text left by a failed query.
BOOL IsPeerTopic(DWORD instance, HSZ topic) {
  char name[64] = {};
  DdeQueryString(instance, topic, name, sizeof name, CP_WINANSI);
  return std::strcmp(name, kAppObserverTopic) == 0 || std::strcmp(name, kAppReviewerTopic) == 0 ? TRUE : FALSE;
}

}  // namespace

HDDEDATA CALLBACK LivePlotDdeCallback(UINT type, UINT, HCONV conversation, HSZ hsz1, HSZ, HDDEDATA data, ULONG_PTR,
                                      ULONG_PTR) {
  if (conversation) {
    // A connect request carries no conversation handle and passes by this filter. The first handle
    // seen is kept after a disconnect too; StartLink and the test setter are what clear it.
    if (!g_firstConversation) g_firstConversation = conversation;
    if (conversation != g_firstConversation) return nullptr;
  }
  const DWORD instance = CLivePlotApp::GetDdeInstance();
  if (type == kAppMonitorTransaction || !instance) return nullptr;
  switch (type) {
    case XTYP_CONNECT:
      return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(IsPeerTopic(instance, hsz1)));
    case XTYP_CONNECT_CONFIRM:
      // The first confirmed conversation stays; a later confirmation does not replace it. Executes
      // are refused until one is recorded here.
      if (IsPeerTopic(instance, hsz1) && !g_serverConversation) g_serverConversation = conversation;
      return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(TRUE));
    case XTYP_DISCONNECT:
      // Later notices to the peer then find no conversation to go over.
      g_ddeConversation = nullptr;
      return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(TRUE));
    case XTYP_EXECUTE: {
      CLivePlotApp* app = CLivePlotApp::Get();
      if (!g_serverConversation || !app || !data) return nullptr;
      DWORD size = 0;
      const LPBYTE bytes = DdeAccessData(data, &size);
      // The command is queued and not run here, because the peer's transaction waits for the
      // callback to return. Queuing copies the text, which is needed since the bytes are valid
      // only until DdeUnaccessData. The acknowledgement therefore means "accepted", not "done"; a
      // refused text gives null, which the peer sees as not processed.
      const BOOL queued = bytes ? app->QueueRemoteCommand(bytes, size) : FALSE;
      if (bytes) DdeUnaccessData(data);
      return queued ? reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(DDE_FACK)) : nullptr;
    }
    default:
      return nullptr;
  }
}

BOOL CLivePlotApp::QueueRemoteCommand(const unsigned char* data, size_t size) {
  DDECommand command;
  if (!lpremote::QueuedText(data, size, &command.text)) return FALSE;
  // Numbers go to accepted texts only, so the queue is in rising order without gaps.
  // RunRemoteCommand relies on that order when it stops at the first higher number.
  command.number = m_nNextCommand++;
  const int number = command.number;
  m_commandQueue.push_back(std::move(command));
  // Without a main window the command just stays queued; the next run with an equal or higher
  // number, or with -1, takes it along.
  if (m_pMainWnd) m_pMainWnd->PostMessage(CMainFrame::kRemoteCommand, static_cast<WPARAM>(number), 0);
  return TRUE;
}

void CLivePlotApp::RunRemoteCommand(int number) {
  // A command that a handler's own modal loop lets through runs inside it; the one running is off the queue.
  while (!m_commandQueue.empty()) {
    DDECommand& head = m_commandQueue.front();
    // Example: with 0, 1 and 2 queued, the message for 1 runs 0 and 1 and stops at 2. If the
    // message for 0 arrives later, it finds 2 at the head and does nothing. A negative number sets
    // no limit.
    if (number >= 0 && head.number > number) return;
    std::string name;
    CString arguments;
    // A look ahead that leaves the command on the queue. A text that cannot be split or an unknown
    // name gives null, passes both tests below and is taken off the queue by
    // ExecuteRemoteCommand's path, which ignores it, so it cannot block the commands behind it.
    const lpremote::CommandEntry* entry =
        lpremote::SplitCommand(head.text, &name, &arguments) ? lpremote::FindCommand(name) : nullptr;
    catalogue::WipeText(arguments);
    if (entry && IsCommandBusy(name)) {
      // A second one of a command that still runs is ignored as its turn comes, whatever it would wait for.
      DDECommand dropped = std::move(head);
      m_commandQueue.pop_front();
      // The flag belongs to the command at the head and has to be reset whenever the head leaves
      // the queue; otherwise the next command would not close the modal windows.
      m_bHeadClosedModal = FALSE;
      WipeBytes(dropped.text);
      continue;
    }
    if (entry && entry->kind == lpremote::CommandKind::kDocument && platform::IsModalLoopActive()) {
      // Nothing that a modal loop's caller holds changes under it: the command waits at the head.
      if (entry->closesModalFirst && !m_bHeadClosedModal) {
        // Set before the call, because closing windows can dispatch messages and bring a nested
        // run here, which must not close them again. `head` is not used after the call for the
        // same reason: a nested run may change the queue.
        m_bHeadClosedModal = TRUE;
        CloseModalWindows(TRUE);
      }
      if (auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd)) frame->WaitForRemoteCommands();
      return;
    }
    // Moved out and taken off the queue before it runs. The handler may start a modal loop in
    // which this method is entered again, and a command still at the head would run twice. The
    // reference `head` is invalid after pop_front, hence the local object.
    DDECommand command = std::move(head);
    m_commandQueue.pop_front();
    m_bHeadClosedModal = FALSE;
    ExecuteRemoteCommand(command.text.c_str());
    WipeBytes(command.text);
  }
}

// A later handler replaces the earlier one of the same name; an empty function removes the entry,
// after which the name does nothing, apart from the two close commands.
void CLivePlotApp::SetRemoteHandler(const char* name, RemoteHandler handler) {
  if (handler)
    RemoteHandlers()[name] = std::move(handler);
  else
    RemoteHandlers().erase(name);
}

// The guards come before the handler in a fixed order: a known name, a live main window, a visible
// one, and then the closing of the modal windows. A command stopped by the visibility guard thus
// closes nothing.
void CLivePlotApp::ExecuteRemoteCommand(const char* text) {
  std::string name;
  CString arguments;
  if (!text || !lpremote::SplitCommand(text, &name, &arguments)) return;
  const lpremote::CommandEntry* entry = lpremote::FindCommand(name);
  if (!entry) return;
  CWnd* main = m_pMainWnd && ::IsWindow(m_pMainWnd->m_hWnd) ? m_pMainWnd : nullptr;
  if (entry->windowGuard && !main) return;
  if (entry->showGuard) {
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    // A hidden window's placement keeps the state it will show in: hidden reads as the show state 0.
    if (!main->GetWindowPlacement(&placement) || placement.showCmd == SW_HIDE || !main->IsWindowVisible()) return;
  }
  if (entry->closesModalFirst) {
    if (!main) return;
    CloseModalWindows(TRUE);
  }
  const auto handler = RemoteHandlers().find(name);
  // A registered handler goes first, so one given for OBSCLOSE or REVCLOSE replaces the built-in
  // close.
  if (handler != RemoteHandlers().end()) {
    handler->second(*this, arguments);
  } else if (name == "OBSCLOSE" || name == "REVCLOSE") {
    // Posted, so this method returns, and the texts are wiped, before the window handles the
    // close.
    if (main) main->PostMessage(WM_CLOSE, 0, 0);
  }
  catalogue::WipeText(arguments);
}

void CLivePlotApp::SetLogonTexts(const CString& user, const CString& password, const CString& domain) {
  // Wiping comes before the test, so a call with an empty user also removes the log-on of an
  // earlier call.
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
