#include "liveplot/shell/mainfrm.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "archivist/catalog/rights/permissions.h"
#include "bedrock/sysstatus.h"
#include "bedrock/versiontext.h"
#include "commons/extdirw.h"
#include "liveplot/dialogs/dlgworkspace.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/base/modalloop.h"
#include "platform/base/process.h"
#include "platform/base/thread.h"
#include "platform/ui/app.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/dialog.h"
#include "platform/ui/docview.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowplace.h"
#include "prompter/kvmsgbox.h"
#include "workbench/framework/ddeexec.h"
#include "workbench/framework/kvtappwndstate.h"
#include "workbench/framework/workbenchmodule.h"

IMPLEMENT_DYNCREATE(CMainFrame, CMDIFrameWnd)

namespace {

constexpr UINT kFrameCaption = 61473;
constexpr UINT kFrameSaveWorkspaces = 61469;
constexpr UINT kFrameDefaultWorkspace = 61491;
// "Der Standard-Arbeitsbereich für SIG Dateien", the recording, " wurde geändert. Wollen Sie speichern?".
constexpr UINT kFrameDefaultChanged = 61503;
constexpr UINT kFrameDefaultChangedEnd = 61504;
// "Aufgezeichnete Zeit %s  Verstrichene Zeit %s ", the widest text of pane 1.
constexpr UINT kFrameCursorTimes = 41386;
// The graph list dialog of the document.
constexpr UINT kFrameAddRemoveGraphs = 32782;
// The frame's help topic.
constexpr char kFrameHelpTopic[] = "IDD_MAINVIEW";
// The caption's double click: maximise and restore.
constexpr UINT kFrameCaptionMaximize = 0xF032;
constexpr UINT kFrameCaptionRestore = 0xF122;
// The time until the placement and activation notices, and between the tries of a close held up by a
// modal loop.
constexpr UINT kFramePlacementDelay = 100;
constexpr UINT kFrameActivationDelay = 200;
constexpr UINT kFrameCloseRetry = 50;
// The facility of the rights model's status records.
constexpr DWORD kFrameRightsFacility = 0x70000;

BOOL g_frameIcuView = FALSE;

void EndAtOnce(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}
CMainFrame::ProcessEnd g_processEnd = EndAtOnce;

// The message is registered with the program's static data, before the application starts.
UINT g_alarmChangedMessage = RegisterWindowMessage("ALARMCHANGED_TOLIVE");

// The parent watch: waits for the recorder's process to end, then closes the main window (a message sent
// from this thread waits for the window's thread). A process that could not be followed counts as ended.
struct ParentWatch {
  platform::Process process;
  BOOL opened = FALSE;
  HWND mainWindow = nullptr;
};

UINT ParentWatchThread(LPVOID parameter) {
  std::unique_ptr<ParentWatch> watch(static_cast<ParentWatch*>(parameter));
  if (watch->opened) watch->process.Wait(INFINITE);
  const HWND mainWindow = watch->mainWindow;
  watch.reset();
  ::SendMessage(mainWindow, WM_CLOSE, 0, 0);
  return 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_WM_SIZING()
  ON_WM_ACTIVATEAPP()
  ON_WM_TIMER()
  ON_WM_SYSCOMMAND()
  ON_WM_HELPINFO()
  ON_COMMAND(32920, OnHelpTopics)
  ON_UPDATE_COMMAND_UI(1290, OnUpdateDocumentCommand)
  ON_UPDATE_COMMAND_UI(1291, OnUpdateDocumentCommand)
  ON_UPDATE_COMMAND_UI(1292, OnUpdateDocumentCommand)
  ON_UPDATE_COMMAND_UI(1294, OnUpdateDocumentCommand)
  ON_MESSAGE(kCalculationDone, OnCalculationDone)
  ON_MESSAGE(kRemoteCommand, OnRemoteCommand)
  ON_MESSAGE(kParentProcess, OnParentProcess)
  ON_REGISTERED_MESSAGE(g_alarmChangedMessage, OnAlarmChanged)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::IsICUView() { return g_frameIcuView; }

void CMainFrame::SetICUView(BOOL icu) { g_frameIcuView = icu; }

void CMainFrame::SetICUViewForTesting(BOOL shown) { g_frameIcuView = shown; }

UINT CMainFrame::GetAlarmChangedMessage() { return g_alarmChangedMessage; }

void CMainFrame::SetProcessEndForTesting(ProcessEnd end) { g_processEnd = end ? end : EndAtOnce; }

void CMainFrame::EndProcess(int status) { g_processEnd(status); }

void CMainFrame::SaveMenu() { m_hSavedMenu = GetSafeHwnd() ? ::GetMenu(m_hWnd) : nullptr; }

CLivePlotDoc* CMainFrame::GetActiveLivePlotDoc() {
  CMDIChildWnd* child = GetSafeHwnd() ? MDIGetActive() : nullptr;
  return child ? dynamic_cast<CLivePlotDoc*>(child->GetActiveDocument()) : nullptr;
}

CMainFrame* CMainFrame::Get() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CMDIFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM | CBRS_BORDER_TOP, kStatusBarId)) return -1;
  const UINT panes[] = {ID_SEPARATOR, ID_SEPARATOR};
  if (!m_wndStatusBar.SetIndicators(panes, 2)) return -1;
  // Pane 1, the times of the cursor and the section, is twice as wide as the framework makes it; the
  // framework gives a pane of no text no width, so it is at least as wide as the cursor's times.
  UINT id = 0, style = 0;
  int width = 0;
  m_wndStatusBar.GetPaneInfo(1, id, style, width);
  CString sample;
  sample.Format(KvtLoadString(kFrameCursorTimes), "00:00:00", "00:00:00");
  CClientDC dc(&m_wndStatusBar);
  CFont* font = m_wndStatusBar.GetFont();
  CFont* old = font ? dc.SelectObject(font) : nullptr;
  const int textWidth = dc.GetTextExtent(sample).cx + 2 * ::GetSystemMetrics(SM_CXEDGE);
  if (old) dc.SelectObject(old);
  m_wndStatusBar.SetPaneInfo(1, id, style, std::max(2 * width, textWidth));
  EnableDocking(CBRS_ALIGN_ANY);
  return 0;
}

void CMainFrame::SetStatusText(int pane, const CString& text) {
  if (!m_wndStatusBar.GetSafeHwnd()) return;
  m_wndStatusBar.SetPaneText(pane, text.IsEmpty() ? " " : text.GetString(), TRUE);
  UpdateWindow();
}

CString CMainFrame::GetStatusText(int pane) const {
  return m_wndStatusBar.GetSafeHwnd() ? m_wndStatusBar.GetPaneText(pane) : CString();
}

void CMainFrame::ShowControlBars(BOOL show) {
  if (m_wndStatusBar.GetSafeHwnd()) ShowControlBar(&m_wndStatusBar, show, FALSE);
}

void CMainFrame::UpdateDocumentCount(BOOL add) { m_nDocumentCount += add ? 1 : -1; }

void CMainFrame::SendNotice(const CString& text) {
  const HCONV conversation = CLivePlotApp::GetDdeConversation();
  if (!conversation) return;
  // A failed notice is dropped.
  KvtDdeCommand(CLivePlotApp::GetDdeInstance(), conversation, text, 0);
}

void CMainFrame::SendCloseCommand() {
  if (!GetSafeHwnd()) return;
  KillTimer(kActivationTimer);
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  if (!GetWindowPlacement(&placement)) return;
  const RECT& normal = placement.rcNormalPosition;
  if (normal.bottom < 20 || normal.right < 20) return;
  // The peer reads the numbers with a decimal point, whatever the locale.
  char text[96];
  std::snprintf(text, sizeof text, "<LPCLOSE> %d.000000,%d.000000#", static_cast<int>(normal.bottom),
                static_cast<int>(normal.right));
  SendNotice(text);
}

void CMainFrame::OnSizing(UINT side, LPRECT rect) {
  if (IsICUView()) return;
  CMDIFrameWnd::OnSizing(side, rect);
  if (!CLivePlotApp::GetDdeConversation()) return;
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  if (!GetWindowPlacement(&placement)) return;
  const RECT& normal = placement.rcNormalPosition;
  m_strPendingPlacement.Format("<LPPLACEMENT> %d,%d,%d#", static_cast<int>(normal.top), static_cast<int>(normal.left),
                               static_cast<int>(m_nLayout == 1 ? normal.right : normal.bottom));
  SetTimer(kPlacementTimer, kFramePlacementDelay, nullptr);
}

void CMainFrame::OnActivateApp(BOOL active, DWORD thread) {
  m_bAppActive = active;
  SetTimer(kActivationTimer, kFrameActivationDelay, nullptr);
  CMDIFrameWnd::OnActivateApp(active, thread);
}

void CMainFrame::OnTimer(UINT_PTR id) {
  switch (id) {
    case kPlacementTimer:
      KillTimer(kPlacementTimer);
      if (!m_strPendingPlacement.IsEmpty() && CLivePlotApp::GetDdeConversation()) {
        SendNotice(m_strPendingPlacement);
        m_strPendingPlacement.Empty();
      }
      return;
    case kActivationTimer:
      KillTimer(kActivationTimer);
      if (CLivePlotApp::GetDdeConversation() && !CLivePlotApp::GetOpenDialog() &&
          !CLivePlotApp::GetOpenColorDialog() && !::FindWindow(nullptr, KvtLoadString(kFrameCaption)) &&
          m_bAppActive) {
        SendNotice("<LPACTIVATE>");
      }
      return;
    case kCloseTimer:
      // The close waits until the modal loop it arrived in has ended.
      if (platform::IsModalLoopActive()) {
        CLivePlotApp::CloseModalWindows(TRUE);
        return;
      }
      KillTimer(kCloseTimer);
      CloseFrame();
      return;
    default:
      CMDIFrameWnd::OnTimer(id);
  }
}

void CMainFrame::OnSysCommand(UINT command, LPARAM lParam) {
  if ((CLivePlotApp::IsObserverMode() || CLivePlotApp::IsReviewerMode()) &&
      (command == kFrameCaptionMaximize || command == kFrameCaptionRestore)) {
    return;
  }
  CMDIFrameWnd::OnSysCommand(command, lParam);
}

BOOL CMainFrame::OnHelpInfo(HELPINFO*) {
  HelpFunction(nullptr, kFrameHelpTopic);
  return TRUE;
}

void CMainFrame::OnHelpTopics() { HelpFunction(nullptr, kFrameHelpTopic); }

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  if (CMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMainFrame::OnUpdateDocumentCommand(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nDocumentCount != 0); }

LRESULT CMainFrame::OnRemoteCommand(WPARAM number, LPARAM) {
  if (CLivePlotApp* app = CLivePlotApp::Get()) app->RunRemoteCommand(static_cast<UINT>(number));
  return 1;
}

BOOL CMainFrame::LogOnRecorderUser() {
  CLivePlotApp* app = CLivePlotApp::Get();
  if (!app || app->GetLogonUser().IsEmpty()) return TRUE;
  // The process's rights object takes the identity, for the whole run.
  auto* rights = const_cast<CPermissions*>(CPermissions::GetPermissionObject(nullptr, nullptr, 2));
  const int loggedOn =
      rights ? rights->LogonAndImpersonate(app->GetLogonUser(), app->GetLogonPassword(), app->GetLogonDomain()) : 0;
  app->WipeLogonTexts();
  if (loggedOn) return TRUE;
  std::string status;
  SysStatus::GetSpecific(kFrameRightsFacility, &status);
  app->SetLogonStatusText(status.c_str());
  KvMsgBox(m_hWnd, status.c_str(), KvtLoadString(kFrameCaption), MB_OK | MB_ICONERROR);
  return FALSE;
}

LRESULT CMainFrame::OnParentProcess(WPARAM processId, LPARAM) {
  auto* watch = new ParentWatch;
  watch->opened = watch->process.Open(static_cast<DWORD>(processId));
  watch->mainWindow = m_hWnd;
  if (!LogOnRecorderUser()) {
    delete watch;
    // The failure is the program's end: the recorder sees it in the status.
    EndProcess(1);
    return 1;
  }
  CLivePlotDoc* document = GetActiveLivePlotDoc();
  if (document && !IsICUView() && document->GetActiveWorkspace() &&
      document->GetActiveWorkspaceName() == KvtLoadString(kFrameDefaultWorkspace)) {
    PostMessage(WM_COMMAND, kFrameAddRemoveGraphs, 0);
  }
  if (!AfxBeginThread(ParentWatchThread, watch, THREAD_PRIORITY_BELOW_NORMAL)) delete watch;
  return 1;
}

LRESULT CMainFrame::OnAlarmChanged(WPARAM wParam, LPARAM) {
  CLivePlotDoc* document = GetActiveLivePlotDoc();
  if (!document) return static_cast<LRESULT>(wParam);
  if (CLPWorkspace* workspace = document->GetActiveWorkspace()) workspace->ApplyAlarmStates();
  return static_cast<LRESULT>(wParam);
}

LRESULT CMainFrame::OnCalculationDone(WPARAM, LPARAM lParam) {
  // A pass of a document that closed meanwhile is dropped: the tracker keeps the closed address.
  auto* document = reinterpret_cast<CLivePlotDoc*>(lParam);
  if (document && CLivePlotApp::IsDocumentAlive(document, FALSE)) document->OnCalculationDone();
  return 1;
}

void CMainFrame::OnClose() {
  // A close that arrives inside a modal loop (the parent watch, a command of the peer) would take the
  // documents from under the dialog's caller: the modal windows are closed first, and the close waits.
  if (platform::IsModalLoopActive()) {
    CLivePlotApp::CloseModalWindows(TRUE);
    SetTimer(kCloseTimer, kFrameCloseRetry, nullptr);
    return;
  }
  CloseFrame();
}

BOOL CMainFrame::AskSaveWorkspaces() {
  CWinApp* app = AfxGetApp();
  const CString standard = KvtLoadString(kFrameDefaultWorkspace);
  // The modified workspaces with a name of their own are saved together, or none.
  CArray<CLPWorkspace*, CLPWorkspace*> modified;
  for (POSITION tpos = app ? app->GetFirstDocTemplatePosition() : nullptr; tpos;) {
    CDocTemplate* docTemplate = app->GetNextDocTemplate(tpos);
    for (POSITION dpos = docTemplate->GetFirstDocPosition(); dpos;) {
      auto* document = dynamic_cast<CLivePlotDoc*>(docTemplate->GetNextDoc(dpos));
      for (int w = 0; document && w < document->GetNumWorkspaces(); ++w) {
        CLPWorkspace* workspace = document->GetWorkspace(w);
        if (!workspace || !workspace->IsModified()) continue;
        if (workspace->GetName() != standard) {
          modified.Add(workspace);
          continue;
        }
        char name[MAX_PATH] = "";
        ExtractLogicalFName(document->GetSigFilePath(), name, sizeof name);
        const CString question =
            CString(KvtLoadString(kFrameDefaultChanged)) + name + KvtLoadString(kFrameDefaultChangedEnd);
        const int answer =
            KvMsgBox(m_hWnd, question, KvtLoadString(kFrameCaption), MB_YESNOCANCEL | MB_ICONERROR) & KVID_BUTTONMASK;
        if (answer == KVID_YES) {
          CDlgWorkspaceSaveAs dialog(this, CString(), document);
          if (dialog.DoModal() == IDOK) {
            workspace->SetName(dialog.GetName());
            workspace->SetModified(TRUE);
            try {
              workspace->Save();
            } catch (CException* e) {
              e->Delete();
            }
          }
        } else if (answer != KVID_NO) {
          return FALSE;
        }
        workspace->SetModified(FALSE);
      }
    }
  }
  if (modified.GetSize() == 0) return TRUE;
  const int answer = KvMsgBox(m_hWnd, KvtLoadString(kFrameSaveWorkspaces), KvtLoadString(kFrameCaption),
                              MB_YESNOCANCEL | MB_ICONERROR) & KVID_BUTTONMASK;
  if (answer != KVID_YES && answer != KVID_NO) return FALSE;
  for (INT_PTR i = 0; i < modified.GetSize(); ++i) {
    if (answer == KVID_YES) {
      try {
        modified[i]->Save();
      } catch (CException* e) {
        e->Delete();
      }
    }
    modified[i]->SetModified(FALSE);
  }
  return TRUE;
}

void CMainFrame::CloseFrame() {
  CWinApp* app = AfxGetApp();
  if (app) app->WriteProfileString("Graph Alarms", nullptr, nullptr);
  const BOOL independent = !CLivePlotApp::IsObserverMode() && !CLivePlotApp::IsReviewerMode();
  if (independent) {
    CKvtAppWndState::SaveState(m_hWnd);
    if (!AskSaveWorkspaces()) return;
    // The framework asks the application only when no document is active; the last workspace is kept.
    if (app && MDIGetActive()) app->SaveAllModified();
  }
  SendCloseCommand();
  CMDIFrameWnd::OnClose();
  if (!independent) EndProcess(0);
}
