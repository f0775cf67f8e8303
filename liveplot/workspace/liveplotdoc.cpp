#include "liveplot/workspace/liveplotdoc.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "liveplot/dialogs/dlgworkspace.h"
#include "liveplot/shell/childfrm.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/shell/mainfrm.h"
#include "liveplot/workspace/liveplotview.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/base/sync.h"
#include "platform/base/systime.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "platform/ui/window.h"
#include "prompter/kvmsgbox.h"
#include "workbench/framework/objtracker.h"
#include "workbench/framework/workbenchmodule.h"

IMPLEMENT_DYNCREATE(CLivePlotDoc, CDocument)

namespace {

constexpr const char kDocUnit[] = "LivePlotDoc";
constexpr UINT kDocCaption = 61473;
constexpr UINT kDocSaveWorkspaces = 61469;
constexpr UINT kDocDefaultModified = 61500;
constexpr UINT kDocDefaultWorkspace = 61491;
// The first tick after a workspace change.
constexpr int kDocFirstTick = 5;
// A tick that started a background open comes again this much later, and a wait for the open steps this
// much at a time (ms).
constexpr int kDocReopenTick = 10;
constexpr DWORD kDocOpenWait = 50;
// Hints of NotifyViews.
constexpr LPARAM kDocHintEnableBars = 1;
constexpr LPARAM kDocHintDisableBars = 2;
constexpr LPARAM kDocHintGraphs = 3;
constexpr LPARAM kDocHintWorkspace = 5;

// The tests' look at a command that waits for a running pass.
void (*g_passWaitHook)(CLivePlotDoc*) = nullptr;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The part of a folder that no cut reaches: the drive with the separator after it ("C:\"), a share's
// "\\server\share\", or the first separator of a path that begins with one.
int KeptPrefix(const CString& folder) {
  const int length = folder.GetLength();
  if (length >= 2 && folder[1] == ':') return length > 2 && IsSeparator(folder[2]) ? 3 : 2;
  if (length >= 2 && IsSeparator(folder[0]) && IsSeparator(folder[1])) {
    // The server's and the share's names, each with the separator after it.
    int i = 2;
    for (int names = 0; names < 2 && i < length; ++names) {
      while (i < length && !IsSeparator(folder[i])) ++i;
      if (i < length) ++i;
    }
    return i;
  }
  return length >= 1 && IsSeparator(folder[0]) ? 1 : 0;
}

// The folder less its last `names` folder names, each with its separator.
CString CutFolderNames(const CString& folder, int names) {
  const int kept = KeptPrefix(folder);
  int end = folder.GetLength();
  for (int n = 0; n < names && end > kept; ++n) {
    if (IsSeparator(folder[end - 1])) --end;
    while (end > kept && !IsSeparator(folder[end - 1])) --end;
  }
  return folder.Left(end);
}

}  // namespace

CLivePlotDoc::CLivePlotDoc() { CLivePlotApp::GetObjTracker()->Add(this); }

CLivePlotDoc::~CLivePlotDoc() {
  m_bStopRequest.store(TRUE);
  JoinOpenThread();
  JoinCalculationThread();
  DeleteWorkspaces();
  delete m_pSigFileManager;
  CLivePlotApp::GetObjTracker()->CloseObject(this);
  // The peer's commands never reach a document that went.
  if (CLivePlotApp* app = CLivePlotApp::Get()) app->ForgetDocument(this);
}

void CLivePlotDoc::DeleteWorkspaces() {
  while (!m_workspaces.IsEmpty()) delete m_workspaces.RemoveHead();
  m_nNumWorkspaces = 0;
}

BOOL CLivePlotDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return FALSE;
  if (CMainFrame* main = CMainFrame::Get()) main->UpdateDocumentCount(TRUE);
  return TRUE;
}

void CLivePlotDoc::OnCloseDocument() {
  if (CLivePlotView* view = GetFirstView()) view->DestroyContextMenu();
  WaitForBackgroundOpen();
  SetCommandActive(TRUE);
  if (m_bTimerRunning) StopRefreshTimer();
  JoinCalculationThread();
  if (CLivePlotApp::IsObserverMode() || CLivePlotApp::IsReviewerMode()) {
    // The peer program decides about its workspaces: nothing is asked or saved.
    RequestStop();
    if (CLPWorkspace* active = GetActiveWorkspace()) active->BroadcastAlarms(TRUE);
  } else {
    if (!AskToSaveWorkspaces()) {
      ResumeRefresh();
      return;
    }
    RequestStop();
    if (CLivePlotApp* app = CLivePlotApp::Get()) app->RemoveOpenRecording(m_strSigFilePath);
  }
  FinishClose();
  CDocument::OnCloseDocument();
}

BOOL CLivePlotDoc::AskToSaveWorkspaces() {
  // The default workspace, which has no file, is saved under a name of its own when the user wants it; the
  // modified workspaces with a name of their own are saved together, or none.
  const CString standard = KvtLoadString(kDocDefaultWorkspace);
  CMainFrame* main = CMainFrame::Get();
  const auto ask = [main](UINT text) {
    return KvMsgBox(main ? main->m_hWnd : nullptr, KvtLoadString(text), KvtLoadString(kDocCaption),
                    MB_YESNOCANCEL | MB_ICONSTOP) &
           KVID_BUTTONMASK;
  };
  BOOL modified = FALSE;
  for (POSITION pos = m_workspaces.GetHeadPosition(); pos;) {
    CLPWorkspace* workspace = m_workspaces.GetNext(pos);
    if (workspace->GetName() != standard) {
      if (workspace->IsModified()) modified = TRUE;
      continue;
    }
    if (!workspace->IsModified()) continue;
    const int answer = ask(kDocDefaultModified);
    if (answer != KVID_YES && answer != KVID_NO) return FALSE;
    if (answer == KVID_YES && !SaveDefaultWorkspaceAs(*workspace)) return FALSE;
  }
  if (!modified) return TRUE;
  const int answer = ask(kDocSaveWorkspaces);
  if (answer != KVID_YES && answer != KVID_NO) return FALSE;
  // A save that fails is told and keeps the document open, so that the changes are not lost with it.
  for (POSITION pos = m_workspaces.GetHeadPosition(); answer == KVID_YES && pos;) {
    CLPWorkspace* workspace = m_workspaces.GetNext(pos);
    if (workspace->GetName() != standard && !SaveTelling(workspace)) return FALSE;
  }
  return TRUE;
}

BOOL CLivePlotDoc::SaveDefaultWorkspaceAs(CLPWorkspace& workspace) {
  CDlgWorkspaceSaveAs dialog(nullptr, CString(), this);
  if (dialog.DoModal() != IDOK) return TRUE;
  const CString standard = workspace.GetName();
  // A close put off at a later question keeps showing it: the document finds it by its new name.
  const bool active = GetActiveWorkspace() == &workspace;
  workspace.SetName(dialog.GetName());
  workspace.SetModified(TRUE);
  if (SaveTelling(&workspace)) {
    if (active) SetActiveWorkspaceName(workspace.GetName());
    return TRUE;
  }
  // Still the default workspace, which the document may show as its active one.
  workspace.SetName(standard);
  return FALSE;
}

void CLivePlotDoc::FinishClose() {
  DeleteWorkspaces();
  if (!m_pSigFileManager) Report(__LINE__);
  if (m_pSigFileManager) m_pSigFileManager->Close();
  delete m_pSigFileManager;
  m_pSigFileManager = nullptr;
  if (CMainFrame* main = CMainFrame::Get()) main->UpdateDocumentCount(FALSE);
  // The ICU station's copy of its workspace lives as long as the document.
  if (m_bIcuMode) DeleteIcuLocalWorkspace();
}

void CLivePlotDoc::SetTitle(LPCSTR) {
  if (CLivePlotApp::IsObserverMode()) {
    CDocument::SetTitle("");
    return;
  }
  if (!m_pSigFileManager) return;
  char name[MAX_PATH] = {};
  char drive[MAX_PATH] = {};
  ExtractLogicalFName(m_strSigFilePath, name, sizeof name);
  ExtractDrive(m_strSigFilePath, drive, sizeof drive);
  const CString title = CString(name) + "  " + m_pSigFileManager->GetVolumeName() + "  [" + drive + "]  " +
                        m_strActiveWorkspace;
  CDocument::SetTitle(title);
  // The main frame shows the active document's title beside its own.
  if (auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd())) main->OnUpdateFrameTitle(TRUE);
}

void CLivePlotDoc::Report(LONG line) {
  KvtDumpStack();
  KvtAssert(nullptr, kDocUnit, line);
}

// ---- Recording ------------------------------------------------------------------------------------------------

void CLivePlotDoc::SetSigFilePath(const CString& path) {
  if (path.IsEmpty()) Report(__LINE__);
  m_strSigFilePath = path;
}

CSigFileManager* CLivePlotDoc::MakeSigFileManager() {
  if (m_pSigFileManager) return m_pSigFileManager;
  try {
    m_pSigFileManager = new CSigFileManager;
  } catch (const std::bad_alloc&) {
  } catch (CException* e) {
    e->Delete();
  }
  if (m_pSigFileManager) return m_pSigFileManager;
  // Without an accessor the program cannot follow its recording: the peer program is told that it ends, and
  // the program that started it sees a failure.
  if (CMainFrame* main = CMainFrame::Get()) main->SendCloseCommand();
  std::exit(1);
}

BOOL CLivePlotDoc::OpenSigFile() {
  MakeSigFileManager();
  if (m_strSigFilePath.IsEmpty()) return FALSE;
  if (m_pSigFileManager->Open(m_bLiveMode, m_strSigFilePath, FALSE) != 1) return FALSE;
  m_fRecordingHours = static_cast<float>((m_pSigFileManager->GetDurationAtOpen() + 2.0) / 3600.0);
  return TRUE;
}

CString CLivePlotDoc::GetPatientText() const {
  return m_pSigFileManager ? m_pSigFileManager->GetPatientText() : CString();
}

void CLivePlotDoc::WaitForBackgroundOpen() {
  while (m_pSigFileManager && m_pSigFileManager->GetState() == 2) Sleep(kDocOpenWait);
  JoinOpenThread();
}

UINT CLivePlotDoc::OpenSigFileThread(LPVOID parameter) {
  auto* document = static_cast<CLivePlotDoc*>(parameter);
  document->OpenSigFile();
  // An open that returned before it reached the accessor leaves no state 2 behind.
  if (CSigFileManager* manager = document->m_pSigFileManager; manager && manager->GetState() == 2)
    manager->SetState(0);
  return 0;
}

void CLivePlotDoc::JoinOpenThread() { JoinThread(m_pOpenThread); }

CWinThread* CLivePlotDoc::StartThread(UINT (*procedure)(LPVOID), LPVOID parameter) {
  CWinThread* thread = AfxBeginThread(procedure, parameter, THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED);
  if (!thread) return nullptr;
  thread->m_bAutoDelete = FALSE;
  thread->ResumeThread();
  return thread;
}

void CLivePlotDoc::JoinThread(CWinThread*& thread) {
  if (!thread) return;
  ::WaitForSingleObject(thread->m_hThread, INFINITE);
  delete thread;
  thread = nullptr;
}

// ---- Workspaces -----------------------------------------------------------------------------------------------

void CLivePlotDoc::SetActiveWorkspaceName(const CString& name) {
  m_strActiveWorkspace = name;
  NotifyViews(nullptr, kDocHintWorkspace, nullptr);
}

void CLivePlotDoc::ActivateWorkspace(const CString& name) {
  m_strActiveWorkspace = name;
  NotifyViews(nullptr, kDocHintWorkspace, nullptr);
  StartRefreshTimer(kDocFirstTick);
}

CLPWorkspace* CLivePlotDoc::FindWorkspace(const CString& name) const {
  for (POSITION pos = m_workspaces.GetHeadPosition(); pos;) {
    CLPWorkspace* workspace = m_workspaces.GetNext(pos);
    if (workspace->GetName() == name) return workspace;
  }
  return nullptr;
}

CLPWorkspace* CLivePlotDoc::GetActiveWorkspace() { return FindWorkspace(m_strActiveWorkspace); }

CLPWorkspace* CLivePlotDoc::GetWorkspace(int index) const {
  if (index < 0 || index >= m_nNumWorkspaces) {
    Report(__LINE__);
    return nullptr;
  }
  return m_workspaces.GetAt(m_workspaces.FindIndex(index));
}

void CLivePlotDoc::AddWorkspace(CLPWorkspace* workspace) {
  m_workspaces.AddTail(workspace);
  ++m_nNumWorkspaces;
}

BOOL CLivePlotDoc::OpenWorkspace(const CString& name) {
  CLPWorkspace* workspace = nullptr;
  if (CLPWorkspace::Create(this, &workspace) != 0) return FALSE;
  if (m_bLiveMode) WaitForBackgroundOpen();
  if (m_bLiveMode && !OpenSigFile()) {
    delete workspace;
    return FALSE;
  }
  if (!workspace->Load(name)) {
    delete workspace;
    return FALSE;
  }
  m_strActiveWorkspace = name;
  AddWorkspace(workspace);
  NotifyViews(nullptr, kDocHintWorkspace, nullptr);
  NotifyViews(nullptr, kDocHintGraphs, nullptr);
  SaveIcuLocalWorkspace();
  StartRefreshTimer(kDocFirstTick);
  return TRUE;
}

CString CLivePlotDoc::GetWorkspacePath(const CString& name) const {
  const CString user = KvtGetUserPath();
  if (name == CLPWorkspace::kRestartWorkspace) return user + "LivePlot\\Workspace\\Observer\\" + name + ".lpw";
  if (CLivePlotApp::IsObserverMode()) {
    if (m_strWorkspaceFolder.IsEmpty()) Report(__LINE__);
    return m_strWorkspaceFolder + name + ".lpw";
  }
  if (CLivePlotApp::IsReviewerMode()) return user + "LivePlot\\Workspace\\Reviewer\\" + name + ".lpw";
  return user + "LivePlot\\Workspace\\Independent\\" + name + ".lpw";
}

CString CLivePlotDoc::GetGraphListFolder() const {
  if (CLivePlotApp::IsObserverMode()) return CutFolderNames(m_strWorkspaceFolder, 2) + "GraphList\\";
  return CString(KvtGetUserPath()) + "LivePlot\\GraphList\\";
}

CString CLivePlotDoc::GetObserverRootFolder() const { return CutFolderNames(m_strWorkspaceFolder, 3); }

CString CLivePlotDoc::GetGraphListPath(const CString& name) const { return GetGraphListFolder() + name + ".glf"; }

int CLivePlotDoc::LastSeparator(const CString& path) {
  return std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
}

CString CLivePlotDoc::WithExtension(const CString& chosen, const CString& extension) {
  const int name = LastSeparator(chosen) + 1;
  const int found = chosen.Mid(name).Find(extension);
  return (found >= 0 ? chosen.Left(name + found) : chosen) + extension;
}

void CLivePlotDoc::SplitPath(const CString& path, CString& folder, CString& name) {
  const int last = LastSeparator(path);
  if (last < 0) Report(__LINE__);
  name = path.Mid(last + 1);
  folder = path.Left(last + 1);
}

// ---- Refresh --------------------------------------------------------------------------------------------------

void CLivePlotDoc::RunCalculationPass(HWND mainFrame) {
  if (m_bStopRequest.load()) return;
  m_bCalculating.store(TRUE);
  for (POSITION pos = m_workspaces.GetHeadPosition(); pos;) {
    CLPWorkspace* workspace = m_workspaces.GetNext(pos);
    if (m_bStopRequest.load()) break;
    workspace->RefreshStep();
  }
  if (m_bStopRequest.load()) {
    m_bCalculating.store(FALSE);
    return;
  }
  ::PostMessage(mainFrame, kCalculationDone, 0, reinterpret_cast<LPARAM>(this));
  m_bCalculating.store(FALSE);
}

UINT CLivePlotDoc::CalculationThread(LPVOID parameter) {
  const auto* block = static_cast<const ThreadBlock*>(parameter);
  block->document->RunCalculationPass(block->mainFrame);
  return 0;
}

void CLivePlotDoc::JoinCalculationThread() { JoinThread(m_pCalculationThread); }

CWnd* CLivePlotDoc::MainFrameOfViews() const {
  CLivePlotView* view = GetFirstView();
  CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
  CFrameWnd* main = frame ? frame->GetParentFrame() : nullptr;
  return main ? static_cast<CWnd*>(main) : AfxGetMainWnd();
}

void CLivePlotDoc::OnRefreshTimer() {
  if (m_bStopRequest.load()) return;
  if (m_bLiveMode) {
    CSigFileManager* manager = MakeSigFileManager();
    const int state = manager->GetState();
    if (state == 2) return;
    // The background open before has ended (its thread ends at once).
    JoinOpenThread();
    if (state == 0) {
      // The recording is read again on the background thread; the pass follows closely.
      manager->SetState(2);
      m_pOpenThread = StartThread(&OpenSigFileThread, this);
      if (m_pOpenThread)
        m_bReopened = TRUE;
      else
        manager->SetState(0);
      StartRefreshTimer(kDocReopenTick);
      return;
    }
  }
  StopRefreshTimer();
  // The pass before has posted its completion already; its thread ends at once.
  JoinCalculationThread();
  if (m_bReopened) {
    // Graphs that the re-read recording does not suit leave their workspaces.
    for (POSITION pos = m_workspaces.GetHeadPosition(); pos;) m_workspaces.GetNext(pos)->RemoveIncompatibleGraphs();
    m_bReopened = FALSE;
  }
  CWnd* main = MainFrameOfViews();
  m_threadBlock = {this, main ? main->m_hWnd : nullptr};
  m_bCalculating.store(TRUE);
  m_pCalculationThread = StartThread(&CalculationThread, &m_threadBlock);
  if (!m_pCalculationThread) m_bCalculating.store(FALSE);
}

void CLivePlotDoc::OnCalculationDone() {
  if (m_bCommandActive) return;
  BOOL caughtUp = TRUE;
  int period = 0;
  for (POSITION pos = m_workspaces.GetHeadPosition(); pos;) {
    CLPWorkspace* workspace = m_workspaces.GetNext(pos);
    workspace->CheckAlarms();
    workspace->UpdateAfterRefresh();
    if (m_bStopRequest.load()) return;
    if (!workspace->IsCaughtUp()) {
      caughtUp = FALSE;
      period = workspace->GetNextPeriod();
    }
  }
  if (m_bLiveMode && caughtUp && m_pSigFileManager) {
    // The next tick opens the recording again, which then shows what the acquisition program added.
    JoinCalculationThread();
    m_pSigFileManager->SetState(0);
    m_pSigFileManager->Close();
  }
  if (!caughtUp)
    m_nNextPeriod = period;
  else if (CLPWorkspace* active = GetActiveWorkspace())
    m_nNextPeriod = active->GetNextPeriod();
  // A stored recording worked through is not refreshed again until a command restarts the timer.
  if (m_bLiveMode || !caughtUp) StartRefreshTimer(m_nNextPeriod);
}

void CLivePlotDoc::StartRefreshTimer(int milliseconds) {
  m_bTimerRunning = TRUE;
  if (CLivePlotView* view = GetFirstView()) view->SetRefreshTimer(milliseconds);
}

void CLivePlotDoc::StopRefreshTimer() {
  m_bTimerRunning = FALSE;
  if (CLivePlotView* view = GetFirstView()) view->KillRefreshTimer();
}

void CLivePlotDoc::SuspendRefresh() {
  m_bCommandActive = TRUE;
  WaitForBackgroundOpen();
  if (m_bTimerRunning) StopRefreshTimer();
  if (m_pCalculationThread && g_passWaitHook) g_passWaitHook(this);
  JoinCalculationThread();
}

void CLivePlotDoc::SetPassWaitHookForTesting(void (*hook)(CLivePlotDoc*)) { g_passWaitHook = hook; }

void CLivePlotDoc::ResumeRefresh() {
  if (!m_bTimerRunning) StartRefreshTimer(kDocFirstTick);
  m_bCommandActive = FALSE;
}

void CLivePlotDoc::RequestStop() {
  m_bStopRequest.store(TRUE);
  for (POSITION pos = m_workspaces.GetHeadPosition(); pos;) m_workspaces.GetNext(pos)->MarkClosing();
}

void CLivePlotDoc::NotifyViews(CView* sender, LPARAM hint, CObject* object) {
  CLivePlotView* view = GetFirstView();
  CLPWorkspace* active = GetActiveWorkspace();
  if (!view || !active) return;
  if (hint == kDocHintEnableBars || hint == kDocHintDisableBars) {
    CWnd* main = MainFrameOfViews();
    auto* frame = dynamic_cast<CMDIFrameWnd*>(main);
    if (auto* child = frame ? dynamic_cast<CChildFrame*>(frame->MDIGetActive()) : nullptr)
      child->EnableBars(hint == kDocHintEnableBars);
  } else if (hint == kDocHintGraphs) {
    active->ArrangeGraphs();
  } else if (hint == kDocHintWorkspace) {
    SetTitle(nullptr);
    if (CMainFrame* main = CMainFrame::Get()) main->UpdateICUTimeScale();
  }
  UpdateAllViews(sender, hint, object);
}

CLivePlotView* CLivePlotDoc::GetFirstView() const {
  POSITION pos = GetFirstViewPosition();
  return pos ? dynamic_cast<CLivePlotView*>(GetNextView(pos)) : nullptr;
}
