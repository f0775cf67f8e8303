// The peer's document and workspace commands (liveplotapp.h): which recording LivePlot shows, in which
// workspace, and where its window stands beside the peer. The argument texts are read by the shared readers
// of remotecommand.h; the workspace work is the document's (liveplotdoc.h) and the window's the main
// frame's (mainfrm.h).
//
// The current document is the one the observer's open and change commands worked on; the reviewer's
// commands work on the active document and leave it alone. It is forgotten when its document goes.
#include <functional>
#include <string>
#include <vector>

#include "commons/datetime.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/shell/mainfrm.h"
#include "liveplot/shell/remotecommand.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/base/filesystem.h"
#include "platform/ui/app.h"
#include "platform/ui/docview.h"
#include "platform/ui/frame.h"
#include "platform/ui/mdi.h"
#include "platform/ui/windowplace.h"
#include "prompter/kvmsgbox.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr UINT kRemoteCaption = 61473;
constexpr UINT kRemoteCannotOpen = 61498;
constexpr UINT kRemoteStandardName = 61491;
constexpr UINT kRemoteGraphList = 32782;
constexpr LPARAM kRemoteHintShown = 1;
constexpr LPARAM kRemoteHintHidden = 2;
constexpr char kRemoteAutoRefresh[] = "Auto Refresh";

// Process-wide, as the commands may come through any application object of the process.
BOOL g_obsShowBusy = FALSE;
BOOL g_revShowBusy = FALSE;

CString StandardName() { return KvtLoadString(kRemoteStandardName); }

bool FileExists(const CString& path) { return ::GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

// What a workspace path of the peer names: a folder and a name, "EMPTY" (no workspace), or a name alone that
// no workspace file can have, which is shown as the standard workspace.
struct WorkspaceTarget {
  CString folder;
  CString name;
  BOOL hasFolder = FALSE;
};
WorkspaceTarget ReadTarget(const CString& path) {
  WorkspaceTarget target;
  target.hasFolder = lpremote::SplitWorkspacePath(path, &target.folder, &target.name) ? TRUE : FALSE;
  if (!target.hasFolder) target.name = path == CLivePlotDoc::kNoWorkspace ? CString(path) : StandardName();
  return target;
}

// Whether the document can show the workspace: one it holds, or one whose file is there (an observer's in
// the folder of the path, which the apply makes the document's). Another one would fall back to the
// standard workspace after a message in front of the peer's user; the fallback needs none.
bool CanShow(CLivePlotDoc& document, const CString& path, const WorkspaceTarget& target) {
  if (target.name == StandardName() || target.name == CLivePlotDoc::kNoWorkspace || document.IsWorkspaceOpen(target.name))
    return true;
  if (CLivePlotApp::IsObserverMode()) {
    if (target.hasFolder) return FileExists(path + ".lpw");
    if (document.GetWorkspaceFolder().IsEmpty()) return false;
  }
  return FileExists(document.GetWorkspacePath(target.name));
}

// The path a document's apply takes: the peer's own when it holds a folder and names a workspace that can be
// shown, else the standard workspace in that folder (in the document's workspace folder for a name alone;
// an observer's document refuses a path without a folder).
CString AppliedPath(CLivePlotDoc& document, const CString& path, const WorkspaceTarget& target) {
  const bool shown = CanShow(document, path, target);
  if (target.hasFolder && shown) return path;
  return (target.hasFolder ? target.folder : document.GetWorkspaceFolder()) + (shown ? target.name : StandardName());
}

// The reviewer's apply reads "EMPTY" alone as the standard workspace, which also stands for a name alone and
// for a workspace that cannot be shown.
CString ReviewerPath(CLivePlotDoc& document, const CString& path, const WorkspaceTarget& target) {
  return target.hasFolder && CanShow(document, path, target) ? path : CString(CLivePlotDoc::kNoWorkspace);
}

WINDOWPLACEMENT PlacementRecord(const lpremote::Placement& read) {
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  placement.showCmd = static_cast<UINT>(read.show);
  placement.rcNormalPosition = {read.left, read.top, read.right, read.bottom};
  return placement;
}

// The frame's peer layouts, on a program that has its frame.
void HideForPeer(CMainFrame* frame) {
  if (frame) frame->HideForPeer();
}
void ShowBesidePeer(CMainFrame* frame, const CString& tail, BOOL observer) {
  if (frame) frame->ShowBesidePeer(tail, observer);
}

// The frame of the document's first view, or null.
CFrameWnd* FrameOfDocument(CDocument* document) {
  POSITION vpos = document->GetFirstViewPosition();
  CView* view = vpos ? document->GetNextView(vpos) : nullptr;
  return view ? view->GetParentFrame() : nullptr;
}

// Clears the flag however the handler ends.
class BusyMark {
 public:
  explicit BusyMark(BOOL& flag) : m_flag(flag) { m_flag = TRUE; }
  ~BusyMark() { m_flag = FALSE; }
  BusyMark(const BusyMark&) = delete;
  BusyMark& operator=(const BusyMark&) = delete;

 private:
  BOOL& m_flag;
};

}  // namespace

// ---- Registration and state ---------------------------------------------------------------------------------

void CLivePlotApp::RegisterDocumentCommands() {
  using Handler = void (CLivePlotApp::*)(const CString&);
  struct Entry {
    const char* name;
    Handler handler;
  };
  static const Entry entries[] = {
      {"OBSAPPLYWKSP", &CLivePlotApp::ObsApplyWorkspace},
      {"OBSDELETEWKSP", &CLivePlotApp::ObsDeleteWorkspace},
      {"OBSRENAMEWKSP", &CLivePlotApp::ObsRenameWorkspace},
      {"OBSDOCCHANGE", &CLivePlotApp::ObsDocumentChange},
      {"OBSOPENDOC", &CLivePlotApp::ObsOpenDocument},
      {"OBSOPENDOCR", &CLivePlotApp::ObsOpenDocumentRestart},
      {"OBSCLOSEDOC", &CLivePlotApp::ObsCloseDocument},
      {"OBSMOVECURSOR", &CLivePlotApp::ObsMoveCursor},
      {"OBSSHOW", &CLivePlotApp::ObsShow},
      {"OBSHIDE", &CLivePlotApp::ObsHide},
      {"OBSCLOSEWKSPS", &CLivePlotApp::ObsCloseWorkspaces},
      {"REVAPPLYWKSP", &CLivePlotApp::RevApplyWorkspace},
      {"REVDELETEWKSP", &CLivePlotApp::RevDeleteWorkspace},
      {"REVRENAMEWKSP", &CLivePlotApp::RevRenameWorkspace},
      {"REVDOCCHANGE", &CLivePlotApp::RevDocumentChange},
      {"REVOPENDOC", &CLivePlotApp::RevOpenDocument},
      {"REVCLOSEDOC", &CLivePlotApp::RevCloseDocument},
      {"REVMOVECURSOR", &CLivePlotApp::RevMoveCursor},
      {"REVCREATEREPORT", &CLivePlotApp::RevCreateReport},
      {"REVSHOW", &CLivePlotApp::RevShow},
      {"REVHIDE", &CLivePlotApp::RevHide},
  };
  for (const Entry& entry : entries) {
    const Handler handler = entry.handler;
    SetRemoteHandler(entry.name, [handler](CLivePlotApp& app, const CString& arguments) { (app.*handler)(arguments); });
  }
  // The save commands have no handler of their own: the active document takes the whole text.
  SetRemoteHandler("OBSSAVEWKSP", [](CLivePlotApp& app, const CString& arguments) {
    if (CLivePlotDoc* document = app.GetActiveDocument()) document->SaveObserverWorkspace(arguments);
  });
  SetRemoteHandler("REVSAVEWKSP", [](CLivePlotApp& app, const CString& arguments) {
    if (CLivePlotDoc* document = app.GetActiveDocument()) document->SaveReviewerWorkspace(arguments);
  });
}

BOOL CLivePlotApp::IsCommandBusy(const std::string& name) const {
  if (name == "OBSSHOW") return g_obsShowBusy;
  if (name == "REVSHOW") return g_revShowBusy;
  if (name == "REVCREATEREPORT") return m_bReportBusy;
  return FALSE;
}

void CLivePlotApp::ForgetDocument(const CLivePlotDoc* document) {
  if (m_pCurrentDocument == document) m_pCurrentDocument = nullptr;
}

// ---- Finding or opening the document of a recording ---------------------------------------------------------

CMainFrame* CLivePlotApp::PeerFrame() const { return dynamic_cast<CMainFrame*>(m_pMainWnd); }

CLivePlotDoc* CLivePlotApp::FindRecordingDocument(const CString& path) const {
  for (POSITION dpos = m_pDocTemplate ? m_pDocTemplate->GetFirstDocPosition() : nullptr; dpos;) {
    auto* document = dynamic_cast<CLivePlotDoc*>(m_pDocTemplate->GetNextDoc(dpos));
    if (document && document->GetSigFilePath() == path) return document;
  }
  return nullptr;
}

void CLivePlotApp::ActivateDocumentFrame(CLivePlotDoc* document) {
  CFrameWnd* frame = FrameOfDocument(document);
  if (auto* main = dynamic_cast<CMDIFrameWnd*>(m_pMainWnd); main && frame) main->MDIActivate(frame);
}

void CLivePlotApp::ShowDocumentFrames(int show) {
  for (POSITION dpos = m_pDocTemplate ? m_pDocTemplate->GetFirstDocPosition() : nullptr; dpos;) {
    if (CFrameWnd* frame = FrameOfDocument(m_pDocTemplate->GetNextDoc(dpos))) frame->ShowWindow(show);
  }
}

CLivePlotDoc* CLivePlotApp::ClosedDocument(const CString& arguments, CString* sig) const {
  lpremote::QuotedValueFrom(arguments, 0, sig);
  auto* main = dynamic_cast<CMDIFrameWnd*>(m_pMainWnd);
  if (!main || !main->MDIGetActive()) return nullptr;
  return FindRecordingDocument(*sig);
}

void CLivePlotApp::HideWorkspaceFrames(CLivePlotDoc* document) {
  ShowDocumentFrames(SW_HIDE);
  document->NotifyViews(nullptr, kRemoteHintHidden, nullptr);
  SetWorkspaceHidden(TRUE);
}

void CLivePlotApp::TakeMenuOff() {
  if (m_pMainWnd && ::IsWindow(m_pMainWnd->m_hWnd)) ::SetMenu(m_pMainWnd->m_hWnd, nullptr);
}

BOOL CLivePlotApp::OpenWorkspaceOrStandard(CLivePlotDoc* document, const CString& name) {
  const CString standard = StandardName();
  if (name != standard && FileExists(document->GetWorkspacePath(name)) && document->OpenWorkspace(name)) return TRUE;
  document->OpenWorkspace(standard);
  return name == standard ? TRUE : FALSE;
}

void CLivePlotApp::DropUnopened(CLivePlotDoc* document, const CString& path) {
  KvMsgBox(nullptr, KvtLoadString(kRemoteCannotOpen), KvtLoadString(kRemoteCaption), MB_OK | MB_ICONHAND);
  // In the peer modes the close keeps the list as it is: the entry this open made goes here, so that the
  // next command for the recording opens it anew rather than look for a document that is not there.
  const INT_PTR listed = m_openRecordings.GetSize();
  document->OnCloseDocument();
  if (!path.IsEmpty() && m_openRecordings.GetSize() == listed) RemoveOpenRecording(path);
}

CLivePlotDoc* CLivePlotApp::FindOrOpenDocument(const CString& path, OpenOrder order, BOOL activate,
                                               const std::function<void(CLivePlotDoc*)>& beforeOpen) {
  if (IsRecordingOpen(path)) {
    if (CLivePlotDoc* document = FindRecordingDocument(path)) {
      if (activate) ActivateDocumentFrame(document);
      return document;
    }
    // Listed, but no document shows it: as a recording that is not open.
    while (IsRecordingOpen(path)) RemoveOpenRecording(path);
  }
  auto* document = m_pDocTemplate ? dynamic_cast<CLivePlotDoc*>(m_pDocTemplate->OpenDocumentFile(nullptr)) : nullptr;
  if (!document) return nullptr;
  auto* main = dynamic_cast<CMDIFrameWnd*>(m_pMainWnd);
  if (!main || !main->MDIGetActive()) return nullptr;
  if (beforeOpen) beforeOpen(document);
  // An empty path names no recording: it fails as one that cannot be opened.
  BOOL opened = FALSE;
  if (!path.IsEmpty()) {
    document->SetSigFilePath(path);
    AddOpenRecording(path);
    if (order == OpenOrder::kLiveFirst) document->SetLiveMode(TRUE);
    opened = document->OpenSigFile();
  }
  if (!opened) {
    DropUnopened(document, path);
    return nullptr;
  }
  if (order != OpenOrder::kLiveFirst) document->SetLiveMode(order == OpenOrder::kObserver ? TRUE : FALSE);
  return document;
}

// ---- The observer's document commands -----------------------------------------------------------------------

void CLivePlotApp::ObsOpenDocument(const CString& arguments) {
  CString word, sig, workspace;
  // Without its recording (no "/F:", or its quote not closed) the command names nothing to open.
  if (!lpremote::SwitchValue(arguments, "/F:", &sig)) return;
  // The mode comes again from the program's own command line, not from the command.
  CString mode;
  BOOL icuView = FALSE;
  if (lpremote::SwitchValue(m_strCommandLine, "/O:", &mode)) {
    SetObserverModes(TRUE, mode != "REG" ? TRUE : FALSE);
    icuView = mode == "ICU" ? TRUE : FALSE;
  }
  const BOOL local = !lpremote::SwitchValue(arguments, "/Y:", &word) || word == "L" ? TRUE : FALSE;
  lpremote::SwitchValue(arguments, "/W:", &workspace);
  CLivePlotDoc* document = FindOrOpenDocument(sig, OpenOrder::kLiveFirst, TRUE);
  if (!document) return;
  m_pCurrentDocument = document;
  document->SetIcuMode(local);
  TakeMenuOff();
  CMainFrame* frame = PeerFrame();
  if (IsICUMode() && frame) {
    frame->SetICUView(icuView);
    frame->ApplyIcuLayout();
  }
  // An ICU station without its copy of the workspace shows nothing until the copy comes.
  const CString localName = CLivePlotDoc::kIcuLocalWorkspace;
  if (IsICUMode() && !local && workspace.Right(localName.GetLength()) == localName && !FileExists(workspace + ".lpw")) {
    HideForPeer(frame);
    return;
  }
  document->ApplyObserverWorkspace(AppliedPath(*document, workspace, ReadTarget(workspace)));
}

void CLivePlotApp::ObsOpenDocumentRestart(const CString& arguments) {
  CString mode, sig, workspace;
  if (!lpremote::SwitchValue(arguments, "/F:", &sig)) return;
  const BOOL icuView = lpremote::SwitchValue(arguments, "/O:", &mode) && mode == "ICU" ? TRUE : FALSE;
  lpremote::SwitchValue(arguments, "/W:", &workspace);
  // Always a document of its own: the recorder restarted the recording.
  auto* document = m_pDocTemplate ? dynamic_cast<CLivePlotDoc*>(m_pDocTemplate->OpenDocumentFile(nullptr)) : nullptr;
  if (!document) return;
  if (!sig.IsEmpty()) AddOpenRecording(sig);
  auto* main = dynamic_cast<CMDIFrameWnd*>(m_pMainWnd);
  if (!main || !main->MDIGetActive()) return;
  if (!sig.IsEmpty()) document->SetSigFilePath(sig);
  m_pCurrentDocument = document;
  if (sig.IsEmpty() || !document->OpenSigFile()) {
    DropUnopened(document, sig);
    return;
  }
  document->SetLiveMode(TRUE);
  document->SetIcuMode(TRUE);
  TakeMenuOff();
  if (CMainFrame* frame = PeerFrame()) {
    frame->SetICUView(icuView);
    if (IsICUMode()) frame->ApplyIcuLayout();
  }
  const WorkspaceTarget target = ReadTarget(workspace);
  if (target.hasFolder) document->SetWorkspaceFolder(target.folder);
  document->ApplyRestartWorkspace(CLPWorkspace::kRestartWorkspace);
}

void CLivePlotApp::ObsDocumentChange(const CString& arguments) {
  CString word, sig, workspace;
  if (!lpremote::SwitchValue(arguments, "/F:", &sig)) return;
  const BOOL local = !lpremote::SwitchValue(arguments, "/Y:", &word) || word == "L" ? TRUE : FALSE;
  lpremote::SwitchValue(arguments, "/W:", &workspace);
  const CString standard = StandardName();
  CLivePlotDoc* document = IsRecordingOpen(sig) ? FindRecordingDocument(sig) : nullptr;
  if (document) {
    m_pCurrentDocument = document;
    document->SetIcuMode(local);
    const CString active = document->GetActiveWorkspaceName();
    if (active == standard || active.IsEmpty()) {
      HideWorkspaceFrames(document);
    } else {
      ShowDocumentFrames(SW_SHOW);
      document->NotifyViews(nullptr, kRemoteHintShown, nullptr);
      SetWorkspaceHidden(FALSE);
      ActivateDocumentFrame(document);
    }
    TakeMenuOff();
    return;
  }
  document = FindOrOpenDocument(sig, OpenOrder::kObserver, TRUE, [&](CLivePlotDoc* made) {
    made->SetIcuMode(local);
    m_pCurrentDocument = made;
  });
  if (document) {
    const WorkspaceTarget target = ReadTarget(workspace);
    if (target.hasFolder) document->SetWorkspaceFolder(target.folder);
    const BOOL none = target.name == CLivePlotDoc::kNoWorkspace ? TRUE : FALSE;
    if (local) {
      if (none) {
        document->OpenWorkspace(standard);
        HideWorkspaceFrames(document);
      } else {
        OpenWorkspaceOrStandard(document, target.name);
        SetWorkspaceHidden(FALSE);
      }
    } else if (target.name == CLivePlotDoc::kIcuLocalWorkspace) {
      const BOOL opened = target.hasFolder && FileExists(workspace + ".lpw") && document->OpenWorkspace(target.name);
      if (!opened) HideWorkspaceFrames(document);
    } else if (none) {
      HideWorkspaceFrames(document);
    } else {
      OpenWorkspaceOrStandard(document, target.name);
    }
  }
  TakeMenuOff();
}

void CLivePlotApp::ObsCloseDocument(const CString& arguments) {
  CString sig;
  CLivePlotDoc* document = ClosedDocument(arguments, &sig);
  if (!document) return;
  document->SaveRestartWorkspace();
  RemoveOpenRecording(sig);
  document->OnCloseDocument();
  m_pCurrentDocument = GetActiveDocument();
  TakeMenuOff();
}

void CLivePlotApp::ObsShow(const CString& arguments) {
  if (g_obsShowBusy) return;
  BusyMark busy(g_obsShowBusy);
  CString sig, workspace, tail;
  // Without its recording and workspace the command shows nothing.
  if (!lpremote::ShowArguments(arguments, &sig, &workspace, &tail)) return;
  // The beside layout leaves the ICU view: the graph list is offered by the view the command found.
  const BOOL icuView = CMainFrame::IsICUView();
  CWaitCursor wait;
  CLivePlotDoc* document = IsRecordingOpen(sig) ? FindRecordingDocument(sig) : nullptr;
  if (document) {
    ActivateDocumentFrame(document);
  } else {
    document = FindOrOpenDocument(sig, OpenOrder::kObserver, TRUE);
    if (!document) return;
    const WorkspaceTarget target = ReadTarget(workspace);
    if (target.hasFolder) document->SetWorkspaceFolder(target.folder);
    document->OpenWorkspace(StandardName());
  }
  document->PrepareTempWorkspace();
  SetWorkspaceHidden(FALSE);
  CMainFrame* frame = PeerFrame();
  ShowBesidePeer(frame, tail, TRUE);
  if (frame && !icuView) frame->PostMessage(WM_COMMAND, kRemoteGraphList, 0);
  m_pCurrentDocument = document;
}

void CLivePlotApp::ObsHide(const CString&) {
  if (CLivePlotDoc* document = GetActiveDocument())
    if (CLPWorkspace* workspace = document->GetActiveWorkspace()) workspace->BroadcastAlarms(TRUE);
  HideForPeer(PeerFrame());
}

void CLivePlotApp::ObsMoveCursor(const CString& arguments) {
  CSDateTime at;
  at.SetValue(lpremote::ReadSeconds(arguments));
  if (m_pCurrentDocument) m_pCurrentDocument->MoveObserverCursor(at);
}

// ---- The reviewer's document commands -----------------------------------------------------------------------

void CLivePlotApp::RevOpenDocument(const CString& arguments) {
  CString workspace, sig;
  // Without its workspace and its recording the command names nothing to open.
  if (!lpremote::TwoQuotedValues(arguments, 1, &workspace, &sig, nullptr)) return;
  if (!m_pMainWnd) return;
  CLivePlotDoc* document = FindOrOpenDocument(sig, OpenOrder::kReviewer, TRUE);
  if (!document) return;
  if (CLivePlotDoc* active = GetActiveDocument())
    active->ApplyReviewerWorkspace(ReviewerPath(*active, workspace, ReadTarget(workspace)));
  TakeMenuOff();
}

void CLivePlotApp::RevDocumentChange(const CString& arguments) {
  CString workspace, sig;
  if (!lpremote::TwoQuotedValues(arguments, 1, &workspace, &sig, nullptr)) return;
  const WorkspaceTarget target = ReadTarget(workspace);
  const CString standard = StandardName();
  const CString wanted = target.name == CLivePlotDoc::kNoWorkspace ? standard : target.name;
  if (CLivePlotDoc* document = IsRecordingOpen(sig) ? FindRecordingDocument(sig) : nullptr) {
    ActivateDocumentFrame(document);
    if (document->GetActiveWorkspaceName() != wanted)
      document->ApplyReviewerWorkspace(ReviewerPath(*document, workspace, target));
  } else if (FindOrOpenDocument(sig, OpenOrder::kReviewer, TRUE)) {
    CLivePlotDoc* active = GetActiveDocument();
    if (!active) return;
    OpenWorkspaceOrStandard(active, wanted);
    if (GetProfileInt(kRemoteAutoRefresh, "Is Checked", 0) == 1)
      active->StartAutoRefreshTimer(static_cast<int>(GetProfileInt(kRemoteAutoRefresh, "Interval", 10)) * 60000);
  }
  TakeMenuOff();
}

void CLivePlotApp::RevCloseDocument(const CString& arguments) {
  // The recording the review program closed, whichever is active here.
  CString sig;
  CLivePlotDoc* document = ClosedDocument(arguments, &sig);
  if (!document) return;
  RemoveOpenRecording(sig);
  if (CFrameWnd* frame = FrameOfDocument(document)) frame->SendMessage(WM_CLOSE);
  TakeMenuOff();
}

void CLivePlotApp::RevShow(const CString& arguments) {
  if (g_revShowBusy) return;
  BusyMark busy(g_revShowBusy);
  CString sig, workspace, tail;
  if (!lpremote::ShowArguments(arguments, &sig, &workspace, &tail)) return;
  CWaitCursor wait;
  if (CLivePlotDoc* document = IsRecordingOpen(sig) ? FindRecordingDocument(sig) : nullptr) {
    ActivateDocumentFrame(document);
    document->PrepareEmptyDefaultWorkspace();
  } else {
    document = FindOrOpenDocument(sig, OpenOrder::kReviewer, TRUE);
    if (!document) return;
    document->OpenWorkspace(StandardName());
  }
  CMainFrame* frame = PeerFrame();
  ShowBesidePeer(frame, tail, FALSE);
  if (frame) frame->PostMessage(WM_COMMAND, kRemoteGraphList, 0);
}

void CLivePlotApp::RevHide(const CString&) { HideForPeer(PeerFrame()); }

void CLivePlotApp::RevMoveCursor(const CString& arguments) {
  CSDateTime at;
  at.SetValue(lpremote::ReadSeconds(arguments));
  if (CLivePlotDoc* document = m_pMainWnd ? GetActiveDocument() : nullptr) document->MoveReviewerCursor(at);
}

void CLivePlotApp::RevCreateReport(const CString&) {
  if (m_bReportBusy) return;
  BusyMark busy(m_bReportBusy);
  if (!m_pMainWnd) return;
  if (CLivePlotDoc* document = GetActiveDocument()) document->CreateReport();
}

// ---- The workspace commands ---------------------------------------------------------------------------------

void CLivePlotApp::ObsApplyWorkspace(const CString& arguments) {
  CString mode, sig, workspace;
  // Without its recording the command has no document to apply the workspace to.
  if (!lpremote::SwitchValue(arguments, "/F:", &sig)) return;
  const BOOL icuView = lpremote::SwitchValue(arguments, "/O:", &mode) && mode == "ICU" ? TRUE : FALSE;
  int layout = 1;
  lpremote::Placement read;
  CMainFrame* frame = PeerFrame();
  if (lpremote::ApplyPlacement(arguments, &layout, &read) && frame) frame->SetICUView(icuView);
  lpremote::SwitchValue(arguments, "/W:", &workspace);
  CLivePlotDoc* document = FindOrOpenDocument(sig, OpenOrder::kObserver, FALSE);
  if (!document) return;
  m_pCurrentDocument = document;
  const WorkspaceTarget target = ReadTarget(workspace);
  if (target.name != CLivePlotDoc::kNoWorkspace) {
    ShowDocumentFrames(SW_SHOWMAXIMIZED);
    SetWorkspaceHidden(FALSE);
    ActivateDocumentFrame(document);
    document->NotifyViews(nullptr, kRemoteHintShown, nullptr);
    document->ApplyObserverWorkspace(AppliedPath(*document, workspace, target));
    if (frame) frame->ApplyObserverPlacement(layout, PlacementRecord(read));
    return;
  }
  if (CLivePlotDoc* active = GetActiveDocument()) {
    active->ApplyObserverWorkspace(AppliedPath(*active, workspace, target));
    if (CLPWorkspace* shown = active->GetActiveWorkspace()) shown->BroadcastAlarms(TRUE);
    if (active->IsIcuMode()) active->DeleteIcuLocalWorkspace();
  }
  HideForPeer(frame);
}

void CLivePlotApp::RevApplyWorkspace(const CString& arguments) {
  CMainFrame* frame = PeerFrame();
  if (arguments.Find('"') >= 0) {
    CString workspace, sig;
    // A quoted half that is not whole makes the text one the command cannot follow.
    if (!lpremote::TwoQuotedValues(arguments, 1, &workspace, &sig, nullptr)) return;
    const WorkspaceTarget target = ReadTarget(workspace);
    const BOOL none = target.name == CLivePlotDoc::kNoWorkspace ? TRUE : FALSE;
    if (sig.IsEmpty() && none) return HideForPeer(frame);
    if (!m_pMainWnd) return;
    CLivePlotDoc* document = FindOrOpenDocument(sig, OpenOrder::kReviewer, TRUE);
    if (!document) return;
    if (none) return HideForPeer(frame);
    document->ApplyReviewerWorkspace(ReviewerPath(*document, workspace, target));
  }
  int layout = 1;
  lpremote::Placement read;
  if (lpremote::ApplyPlacement(arguments, &layout, &read) && frame)
    frame->ApplyReviewerPlacement(layout, PlacementRecord(read));
}

void CLivePlotApp::ObsDeleteWorkspace(const CString& arguments) {
  CString workspace;
  // Without the workspace's path there is nothing to delete, and the window stays.
  if (lpremote::QuotedValueFrom(arguments, 0, &workspace) < 0) return;
  if (CLivePlotDoc* document = GetActiveDocument()) document->DeleteObserverWorkspace(workspace);
  HideForPeer(PeerFrame());
}

void CLivePlotApp::RevDeleteWorkspace(const CString& arguments) {
  CString workspace;
  if (lpremote::QuotedValueFrom(arguments, 0, &workspace) < 0) return;
  if (CLivePlotDoc* document = GetActiveDocument()) document->DeleteReviewerWorkspace(workspace);
  HideForPeer(PeerFrame());
}

void CLivePlotApp::ObsRenameWorkspace(const CString& arguments) {
  CString oldPath, newPath;
  if (!lpremote::TwoQuotedValues(arguments, 1, &oldPath, &newPath, nullptr)) return;
  if (CLivePlotDoc* document = GetActiveDocument()) document->RenameObserverWorkspace(oldPath, newPath);
}

void CLivePlotApp::RevRenameWorkspace(const CString& arguments) {
  CString oldPath, newPath;
  if (!lpremote::TwoQuotedValues(arguments, 1, &oldPath, &newPath, nullptr)) return;
  if (CLivePlotDoc* document = GetActiveDocument()) document->RenameReviewerWorkspace(oldPath, newPath);
}

void CLivePlotApp::ObsCloseWorkspaces(const CString& arguments) {
  lpremote::WorkspaceNames(arguments, &m_workspaceNames);
  if (m_pCurrentDocument && !m_workspaceNames.empty())
    m_pCurrentDocument->CloseWorkspaces(static_cast<int>(m_workspaceNames.size()), m_workspaceNames.data());
}
