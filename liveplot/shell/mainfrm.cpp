/*
 * Runs the main MDI window of the plotting program, either on its own or as a peer that follows
 * another process and talks to it over a DDE conversation. Creation reads the layout switches of
 * the command line, builds all bars and then picks one arrangement, so that LoadFrame afterwards
 * knows whether to take the menu away. Later calls for showing bars depend on the same layout
 * number and stripped flag. Resizing and activation are reported to the peer through short timers
 * that let bursts settle. A close request, from the user or from the parent watch, ends in
 * CloseFrame once no modal loop is running.
 */
#include "liveplot/shell/mainfrm.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bedrock/versiontext.h"
#include "commons/extdirw.h"
#include "liveplot/dialogs/dlgworkspace.h"
#include "liveplot/shell/commandline.h"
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
#include "platform/ui/dockbar.h"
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

// The title of the message boxes below. OnTimer also searches for a window with exactly this title
// to find out whether such a box is open, so a box with another title would not hold back the
// activation notice.
constexpr UINT kFrameCaption = 61473;
constexpr UINT kFrameSaveWorkspaces = 61469;
constexpr UINT kFrameDefaultWorkspace = 61491;
// "Der Standard-Arbeitsbereich für SIG Dateien", the recording, " wurde geändert. Wollen Sie speichern?".
constexpr UINT kFrameDefaultChanged = 61503;
constexpr UINT kFrameDefaultChangedEnd = 61504;
// "Aufgezeichnete Zeit %s  Verstrichene Zeit %s ", the widest text of pane 1.
constexpr UINT kFrameCursorTimes = 41386;
// The bars, their resources and captions.
constexpr UINT kMainToolBarId = 32847;
// The bitmap and button resource of the main tool bar; kMainToolBarId is the window's child id and
// the menu command, which is a separate number.
constexpr UINT kMainToolBarResource = 128;
constexpr UINT kCompactBarId = 20001;
constexpr UINT kGraphBarId = 32848;
constexpr UINT kCDSBarId = 32992;
// Each split bar exists twice, upright for the side-by-side layout 1 and flat for the other
// layouts. Both forms share one caption, and ShowControlBars shows the pair that fits m_nLayout.
constexpr UINT kSplitBar1VertId = 20002;
constexpr UINT kSplitBar2VertId = 20003;
constexpr UINT kSplitBar1HorzId = 20004;
constexpr UINT kSplitBar2HorzId = 20005;
constexpr UINT kMainToolBarCaption = 41547;
constexpr UINT kCompactBarCaption = 41573;
constexpr UINT kGraphBarCaption = 41548;
constexpr UINT kCDSBarCaption = 165;
constexpr UINT kSplitBar1Caption = 41576;
constexpr UINT kSplitBar2Caption = 41577;
constexpr COLORREF kIcuBackground = RGB(0, 99, 165);
// The views' hint of a changed workspace.
constexpr LPARAM kFrameHintWorkspace = 5;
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
// Also the delay of WaitForRemoteCommands, so a change here alters both waits.
constexpr UINT kFrameCloseRetry = 50;

// One flag for the whole process, because IsICUView is static and is asked without a frame at
// hand. The command line changes it only when /O: is present.
BOOL g_frameIcuView = FALSE;

// _Exit runs no static destructors and no atexit handlers, and need not write out buffered
// streams. The flush beforehand keeps pending stdio output from being lost.
void EndAtOnce(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}
// EndProcess goes through this pointer so that a test can put its own function here and survive
// the end of the program.
CMainFrame::ProcessEnd g_processEnd = EndAtOnce;

// The message is registered with the program's static data, before the application starts.
UINT g_alarmChangedMessage = RegisterWindowMessage("ALARMCHANGED_TOLIVE");

// The parent watch: waits for the recorder's process to end, then closes the main window (a message sent
// from this thread waits for the window's thread). A process that could not be followed counts as ended.
struct ParentWatch {
  platform::Process process;
  BOOL opened = FALSE;
  // A plain handle, not a CWnd pointer: the framework keeps its window objects per thread, and
  // this one is used from the watching thread.
  HWND mainWindow = nullptr;
};

// Owns the watch from its first line on; OnParentProcess must not touch it once the thread has
// started.
UINT ParentWatchThread(LPVOID parameter) {
  std::unique_ptr<ParentWatch> watch(static_cast<ParentWatch*>(parameter));
  if (watch->opened) watch->process.Wait(INFINITE);
  // The handle is copied out because the watch is freed before the message is sent. SendMessage
  // can block for as long as the close takes, and the process object need not be held open
  // meanwhile.
  const HWND mainWindow = watch->mainWindow;
  watch.reset();
  ::SendMessage(mainWindow, WM_CLOSE, 0, 0);
  return 0;
}

}  // namespace

// The bar commands carry the same numbers as the child ids of the bars (32847 is kMainToolBarId,
// 20001 is kCompactBarId). OnBarCheck finds the bar by the command number, so an id changed above
// must be changed here as well.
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
  // The View menu shows and hides the bars, as a person expects of its check marks.
  ON_COMMAND_EX(32847, OnBarCheck)
  ON_COMMAND_EX(32848, OnBarCheck)
  ON_COMMAND_EX(32992, OnBarCheck)
  ON_COMMAND_EX(20001, OnBarCheck)
  ON_UPDATE_COMMAND_UI(32847, OnUpdateControlBarMenu)
  ON_UPDATE_COMMAND_UI(32848, OnUpdateControlBarMenu)
  ON_UPDATE_COMMAND_UI(32992, OnUpdateControlBarMenu)
  ON_UPDATE_COMMAND_UI(20001, OnUpdateControlBarMenu)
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

// Gives null before the window exists, when no child is active, or when the active child holds a
// document of another class. Callers test the result for this reason.
CLivePlotDoc* CMainFrame::GetActiveLivePlotDoc() {
  CMDIChildWnd* child = GetSafeHwnd() ? MDIGetActive() : nullptr;
  return child ? dynamic_cast<CLivePlotDoc*>(child->GetActiveDocument()) : nullptr;
}

CMainFrame* CMainFrame::Get() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

// Works out three settings: ICU view, stripped frame and layout number. With /O: the value decides
// the ICU view, so "ICU" turns it on and another value turns it off. Without /O: and /V the frame
// cannot be stripped by default, though a show command given with the layout can still set the
// flag in the last line.
void CMainFrame::ReadLayoutSwitches(const CString& line) {
  const bool observer = lpcommandline::HasSwitch(line, "/O:");
  if (observer) {
    CString mode;
    lpcommandline::QuotedValue(line, "/O:", true, &mode);
    SetICUView(mode == "ICU");
  }
  if (!observer && !lpcommandline::HasSwitch(line, "/V")) m_bStripped = FALSE;
  // The peers always pass the show command with the layout; without it the stripped flag stays.
  bool showGiven = false, normalShow = false;
  if (!lpcommandline::LayoutSwitches(line, &m_nLayout, &showGiven, &normalShow)) return;
  if (showGiven) m_bStripped = normalShow ? TRUE : FALSE;
}

// Creates the bars and sizes the status panes, but docks nothing; OnCreate does that afterwards.
// The conditions are chained, so the first bar that fails stops the rest, and OnCreate then
// refuses the window. Bars whose style lacks WS_VISIBLE start hidden until a layout shows them.
BOOL CMainFrame::CreateBars() {
  constexpr DWORD kShownTop = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY;
  constexpr DWORD kCompactTop =
      WS_CHILD | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC | CBRS_HIDE_INPLACE;
  constexpr DWORD kCompactLeft =
      WS_CHILD | CBRS_LEFT | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC | CBRS_HIDE_INPLACE;
  constexpr DWORD kCDS = WS_CHILD | CBRS_ALIGN_TOP | CBRS_ALIGN_LEFT | CBRS_BORDER_BOTTOM | CBRS_BORDER_RIGHT |
                         CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY;
  if (!m_wndToolBar.Create(this, kShownTop, kMainToolBarId) || !m_wndToolBar.LoadToolBar(kMainToolBarResource) ||
      !m_wndCompactBar.Create(this, kCompactTop, kCompactBarId) ||
      !m_wndGraphBar.Create(this, kShownTop, kGraphBarId) || !m_wndCDSBar.Create(this, kCDS, kCDSBarId) ||
      !m_wndSplitBar1Vert.Create(this, kCompactLeft, kSplitBar1VertId) ||
      !m_wndSplitBar2Vert.Create(this, kCompactLeft, kSplitBar2VertId) ||
      !m_wndSplitBar1Horz.Create(this, kCompactTop, kSplitBar1HorzId) ||
      !m_wndSplitBar2Horz.Create(this, kCompactTop, kSplitBar2HorzId) ||
      !m_wndICUBar.Create(this, CICUToolbar::kTemplate, WS_CHILD | CBRS_LEFT | CBRS_TOOLTIPS, CICUToolbar::kTemplate) ||
      !m_wndICUHoriBar.Create(this, CICUHoriToolbar::kTemplate, WS_CHILD | CBRS_TOP | CBRS_TOOLTIPS,
                              CICUHoriToolbar::kTemplate) ||
      !m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM | CBRS_BORDER_TOP, kStatusBarId)) {
    return FALSE;
  }
  for (CICUBar* bar : {static_cast<CICUBar*>(&m_wndICUBar), static_cast<CICUBar*>(&m_wndICUHoriBar)}) {
    bar->SetKvtBackgrColor(kIcuBackground, kIcuBackground);
    ShowBar(*bar, FALSE);
  }
  const UINT panes[] = {ID_SEPARATOR, ID_SEPARATOR};
  if (!m_wndStatusBar.SetIndicators(panes, 2)) return FALSE;
  // Pane 1, the times of the cursor and the section, is twice as wide as the framework makes it; the
  // framework gives a pane of no text no width, so it is at least as wide as the cursor's times.
  UINT id = 0, style = 0;
  int width = 0;
  // Reads id and style along with the width, because SetPaneInfo below replaces all three and
  // would otherwise lose them.
  m_wndStatusBar.GetPaneInfo(1, id, style, width);
  CString sample;
  sample.Format(KvtLoadString(kFrameCursorTimes), "00:00:00", "00:00:00");
  CClientDC dc(&m_wndStatusBar);
  CFont* font = m_wndStatusBar.GetFont();
  // A fresh device context starts with the system font. The text is measured in the status bar's
  // own font, or the width would not match what is drawn; the old font goes back before the
  // context is released.
  CFont* old = font ? dc.SelectObject(font) : nullptr;
  const int textWidth = dc.GetTextExtent(sample).cx + 2 * ::GetSystemMetrics(SM_CXEDGE);
  if (old) dc.SelectObject(old);
  // With a framework width of 100 and a text of 150 the pane gets 200; with a width of 40 it gets
  // 150, as the doubled 80 would cut the text.
  m_wndStatusBar.SetPaneInfo(1, id, style, std::max(2 * width, textWidth));
  return TRUE;
}

// Moves the CDS bar to the left or the top edge. The old alignment and border bits are cleared
// first, since CBRS_LEFT and CBRS_TOP each bring their own and a mix would name two edges. Any
// side but CBRS_ALIGN_LEFT means the top. Docking is enabled for bar and frame before the bar is
// docked, as the framework requires.
void CMainFrame::DockCDSBar(DWORD side, DWORD docking) {
  const DWORD style = m_wndCDSBar.GetBarStyle() & ~(CBRS_ALIGN_ANY | CBRS_BORDER_ANY);
  m_wndCDSBar.SetBarStyle(style | CBRS_GRIPPER | (side == CBRS_ALIGN_LEFT ? CBRS_LEFT : CBRS_TOP));
  m_wndCDSBar.EnableDocking(docking);
  EnableDocking(docking);
  DockOn(m_wndCDSBar, side == CBRS_ALIGN_LEFT ? AFX_IDW_DOCKBAR_LEFT : AFX_IDW_DOCKBAR_TOP);
}

// A bar that already sits on the wanted dock bar is left where it is, so repeated calls from
// ShowCDSBar do not move it about.
void CMainFrame::DockOn(CControlBar& bar, UINT dockBar) {
  if (!bar.m_pDockBar || static_cast<UINT>(bar.m_pDockBar->GetDlgCtrlID()) != dockBar) DockControlBar(&bar, dockBar);
}

// Chooses between three arrangements: stripped frame, peer with its normal bars, and independent
// program. The stripped case is tested first and wins even for a peer. Within it, layout 1 puts
// things side by side, and the ICU view has its own bars.
void CMainFrame::LayOutBars(BOOL peer) {
  if (m_bStripped) {
    // The flag of the command line: the frame is stripped now.
    m_bStripped = FALSE;
    StripFrame(FALSE);
    const BOOL beside = m_nLayout == 1;
    if (!IsICUView()) {
      ShowStrippedLayout(beside, CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
    } else {
      if (beside)
        DockCDSBar(CBRS_ALIGN_LEFT, CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
      else
        DockCDSBarOnTop();
      ShowIcuLayout(beside);
      // Takes away the sizing border. Windows caches the frame's measurements, so SWP_FRAMECHANGED
      // is needed to have them worked out again.
      ModifyStyle(WS_THICKFRAME, 0, SWP_FRAMECHANGED);
    }
  } else if (peer) {
    HideIcuBars();
    ShowBar(m_wndToolBar, FALSE);
    ShowBar(m_wndStatusBar, TRUE);
    ShowBar(m_wndCompactBar, TRUE);
    ShowBar(m_wndGraphBar, TRUE);
    HideCompactPairs();
    ModifyStyle(WS_MAXIMIZEBOX | WS_MINIMIZEBOX, 0, SWP_FRAMECHANGED);
    // Hidden until the child frame shows it.
    DockCDSBarOnTop();
  } else {
    HideIcuBars();
    DockCDSBarOnTop();
    ShowBar(m_wndCDSBar, TRUE);
    m_wndCDSBar.SetBarStyle(m_wndCDSBar.GetBarStyle() | CBRS_TOOLTIPS);
  }
  // LoadFrame reads this after the window has been created, to decide about the menu.
  m_bPeerFrame = peer;
}

// The base class creates the window and thereby runs OnCreate, which sets m_bPeerFrame. The test
// must therefore come after that call. For a peer the menu is remembered before it is detached,
// because GetMenu would return null afterwards.
BOOL CMainFrame::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  if (!CMDIFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext)) return FALSE;
  if (m_bPeerFrame) {
    // A stripped frame lost its menu with its layout: it keeps none.
    if (m_bStripped)
      m_hSavedMenu = nullptr;
    else
      SaveMenu();
    ::SetMenu(m_hWnd, nullptr);
  }
  return TRUE;
}

// The order matters: switches first, since the layout depends on them; then the base class, whose
// window is the parent of the bars; then the bars, their docking, and last the arrangement. A
// return of -1 makes the window creation fail.
int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  // The layout switches are read again from the command line.
  CLivePlotApp* app = CLivePlotApp::Get();
  const CString line = app ? app->GetCommandLineText() : CString();
  ReadLayoutSwitches(line);
  const BOOL peer = lpcommandline::HasSwitch(line, "/O:") || lpcommandline::HasSwitch(line, "/V");
  if (CMDIFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  if (!CreateBars()) return -1;
  // No document is open yet. UpdateDocumentCount enables both sets of controls when the first one
  // arrives.
  m_wndGraphBar.EnableGraphControls(FALSE);
  m_wndCDSBar.EnableCDSControls(FALSE);
  // One row for each bar docked in the loop below: a text of 0 leaves the bar without a caption,
  // and docking names the edges it may be attached to. The CDS bar is not in the table because
  // LayOutBars chooses its edge.
  struct Caption {
    CControlBar* bar;
    UINT text;
    DWORD docking;
  };
  const Caption captions[] = {
      {&m_wndToolBar, kMainToolBarCaption, CBRS_ALIGN_ANY},
      {&m_wndCompactBar, kCompactBarCaption, CBRS_ALIGN_TOP},
      {&m_wndGraphBar, kGraphBarCaption, CBRS_ALIGN_ANY},
      {&m_wndSplitBar1Vert, kSplitBar1Caption, CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT},
      {&m_wndSplitBar2Vert, kSplitBar2Caption, CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT},
      {&m_wndSplitBar1Horz, kSplitBar1Caption, CBRS_ALIGN_TOP},
      {&m_wndSplitBar2Horz, kSplitBar2Caption, CBRS_ALIGN_TOP},
      {&m_wndICUBar, 0, CBRS_ALIGN_LEFT},
      {&m_wndICUHoriBar, 0, CBRS_ALIGN_TOP},
  };
  m_wndCDSBar.SetWindowText(KvtLoadString(kCDSBarCaption));
  // The frame must accept docking before the loop docks the first bar.
  EnableDocking(CBRS_ALIGN_ANY);
  for (const Caption& c : captions) {
    if (c.text) c.bar->SetWindowText(KvtLoadString(c.text));
    c.bar->EnableDocking(c.docking);
    DockControlBar(c.bar);
  }
  LayOutBars(peer);
  return 0;
}

void CMainFrame::SetStatusText(int pane, const CString& text) {
  if (!m_wndStatusBar.GetSafeHwnd()) return;
  // An empty text is stored as one blank, so the pane keeps some text and GetStatusText gives back
  // a blank rather than an empty string.
  m_wndStatusBar.SetPaneText(pane, text.IsEmpty() ? " " : text.GetString(), TRUE);
  UpdateWindow();
}

CString CMainFrame::GetStatusText(int pane) const {
  return m_wndStatusBar.GetSafeHwnd() ? m_wndStatusBar.GetPaneText(pane) : CString();
}

// Shows or hides the set of bars that belongs to the current mode: the full set when independent,
// the compact set for an unstripped peer, otherwise the split pair of the layout. Hiding also
// hides the CDS bar in each mode. Showing does not bring it back for a peer here; the views of the
// active document are told of the change instead.
void CMainFrame::ShowControlBars(BOOL show) {
  if (!m_wndStatusBar.GetSafeHwnd()) return;
  if (!CLivePlotApp::IsObserverMode() && !CLivePlotApp::IsReviewerMode()) {
    for (CControlBar* bar : {static_cast<CControlBar*>(&m_wndToolBar), static_cast<CControlBar*>(&m_wndStatusBar),
                             static_cast<CControlBar*>(&m_wndGraphBar), static_cast<CControlBar*>(&m_wndCDSBar)})
      ShowBar(*bar, show);
  } else if (!m_bStripped) {
    for (CControlBar* bar : {static_cast<CControlBar*>(&m_wndStatusBar), static_cast<CControlBar*>(&m_wndCompactBar),
                             static_cast<CControlBar*>(&m_wndGraphBar)})
      ShowBar(*bar, show);
  } else if (m_nLayout == 1) {
    ShowBar(m_wndSplitBar1Vert, show);
    ShowBar(m_wndSplitBar2Vert, show);
  } else {
    ShowBar(m_wndSplitBar1Horz, show);
    ShowBar(m_wndSplitBar2Horz, show);
  }
  if (!show) {
    ShowBar(m_wndCDSBar, FALSE);
    return;
  }
  if (CLivePlotDoc* document = GetActiveLivePlotDoc()) document->NotifyViews(nullptr, kFrameHintWorkspace, nullptr);
}

// Docks and shows the CDS bar only for a peer outside the ICU view. The layout and the full
// repaint at the end run in the other cases too, so a caller can rely on them.
void CMainFrame::ShowCDSBar(BOOL show) {
  const BOOL peer = CLivePlotApp::IsObserverMode() || CLivePlotApp::IsReviewerMode();
  if (peer && !IsICUView() && m_wndCDSBar.GetSafeHwnd()) {
    if (show) {
      // Docked before it is shown, so that it appears at its final edge. The left edge is used
      // only by a stripped frame with layout 1.
      if (m_bStripped && m_nLayout == 1)
        DockCDSBar(CBRS_ALIGN_LEFT, CBRS_ALIGN_LEFT);
      else
        DockCDSBar(CBRS_ALIGN_TOP, CBRS_ALIGN_TOP);
      ShowBar(m_wndCDSBar, TRUE);
      m_wndCDSBar.SetBarStyle(m_wndCDSBar.GetBarStyle() | CBRS_TOOLTIPS);
    } else {
      ShowBar(m_wndCDSBar, FALSE);
    }
  }
  RecalcLayout();
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CMainFrame::UpdateICUTimeScale() {
  if (IsICUView()) ShowIcuTimeScale();
}

// Calls must come in pairs, TRUE for a document opened and FALSE for one closed. Going from 0 to 1
// enables the controls, from 2 to 1 leaves them enabled, and from 1 to 0 disables them.
// OnUpdateDocumentCommand greys the menu commands by the same count.
void CMainFrame::UpdateDocumentCount(BOOL add) {
  m_nDocumentCount += add ? 1 : -1;
  const BOOL any = m_nDocumentCount != 0 ? TRUE : FALSE;
  if (m_wndGraphBar.GetSafeHwnd()) m_wndGraphBar.EnableGraphControls(any);
  m_wndCDSBar.EnableCDSControls(any);
}

void CMainFrame::SendNotice(const CString& text) {
  const HCONV conversation = CLivePlotApp::GetDdeConversation();
  if (!conversation) return;
  // A failed notice is dropped.
  KvtDdeCommand(CLivePlotApp::GetDdeInstance(), conversation, text, 0);
}

void CMainFrame::SendCloseCommand() {
  if (!GetSafeHwnd()) return;
  // An activation notice still waiting on its timer must not follow the close notice.
  KillTimer(kActivationTimer);
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  if (!GetWindowPlacement(&placement)) return;
  const RECT& normal = placement.rcNormalPosition;
  if (normal.bottom < 20 || normal.right < 20) return;
  // The peer reads the numbers with a decimal point, whatever the locale.
  char text[96];
  // The numbers are whole, and the decimals are fixed text. A bottom of 768 and a right of 1024
  // give "<LPCLOSE> 768.000000,1024.000000#", bottom first.
  std::snprintf(text, sizeof text, "<LPCLOSE> %d.000000,%d.000000#", static_cast<int>(normal.bottom),
                static_cast<int>(normal.right));
  SendNotice(text);
}

// Reports the frame's normal position to the peer while it is being dragged. In the ICU view
// nothing happens at all, not even in the base class.
void CMainFrame::OnSizing(UINT side, LPRECT rect) {
  if (IsICUView()) return;
  CMDIFrameWnd::OnSizing(side, rect);
  if (!CLivePlotApp::GetDdeConversation()) return;
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  if (!GetWindowPlacement(&placement)) return;
  const RECT& normal = placement.rcNormalPosition;
  // Top comes before left, and the third number depends on the layout. For top 0, left 10, right
  // 640 and bottom 480, layout 1 sends "0,10,640" and another layout "0,10,480". A newer text
  // overwrites one that has not been sent.
  m_strPendingPlacement.Format("<LPPLACEMENT> %d,%d,%d#", static_cast<int>(normal.top), static_cast<int>(normal.left),
                               static_cast<int>(m_nLayout == 1 ? normal.right : normal.bottom));
  // Setting a running timer again restarts it, so a steady drag sends one notice after it pauses,
  // not one for every step.
  SetTimer(kPlacementTimer, kFramePlacementDelay, nullptr);
}

void CMainFrame::OnActivateApp(BOOL active, DWORD thread) {
  m_bAppActive = active;
  // Notes the state and lets the timer decide. If the focus leaves again within the delay,
  // m_bAppActive is FALSE by then and no notice goes out.
  SetTimer(kActivationTimer, kFrameActivationDelay, nullptr);
  CMDIFrameWnd::OnActivateApp(active, thread);
}

// The placement, activation and remote timers are stopped on their first tick and so act once. The
// close timer keeps ticking until the modal loops have ended.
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
      // The peer is told of the activation only when no dialog, colour dialog or message box of
      // this program's title is open, and the program is still the active one.
      if (CLivePlotApp::GetDdeConversation() && !CLivePlotApp::GetOpenDialog() &&
          !CLivePlotApp::GetOpenColorDialog() && !::FindWindow(nullptr, KvtLoadString(kFrameCaption)) &&
          m_bAppActive) {
        SendNotice("<LPACTIVATE>");
      }
      return;
    case kRemoteTimer:
      KillTimer(kRemoteTimer);
      if (CLivePlotApp* app = CLivePlotApp::Get()) app->RunRemoteCommand(-1);
      return;
    case kCloseTimer:
      // The close waits until the modal loop it arrived in has ended.
      if (platform::IsModalLoopActive()) {
        CLivePlotApp::CloseModalWindows(TRUE);
        return;
      }
      // Stopped before CloseFrame, which may put up questions of its own. Their modal loop would
      // still deliver this timer, and the branch above would close the question under the user.
      KillTimer(kCloseTimer);
      CloseFrame();
      return;
    default:
      CMDIFrameWnd::OnTimer(id);
  }
}

void CMainFrame::OnSysCommand(UINT command, LPARAM lParam) {
  // Only the double click on the caption is swallowed. The maximise command of the system menu
  // arrives as 0xF030 and still reaches the base class.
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

// The usual route through active child, frame and application comes first. A command that nobody
// took there is offered once more to this frame's own message map.
BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  if (CMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMainFrame::OnUpdateDocumentCommand(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nDocumentCount != 0); }

LRESULT CMainFrame::OnRemoteCommand(WPARAM number, LPARAM) {
  if (CLivePlotApp* app = CLivePlotApp::Get()) app->RunRemoteCommand(static_cast<int>(number));
  return 1;
}

// Asks for another run of the remote commands after a short wait. OnTimer makes the call from the
// message loop; a second request before the tick restarts the wait and does not add a run.
void CMainFrame::WaitForRemoteCommands() {
  if (GetSafeHwnd()) SetTimer(kRemoteTimer, kFrameCloseRetry, nullptr);
}

// TRUE means the caller may go on, which includes the case that no user was given. A failure is
// shown to the user before FALSE is returned.
BOOL CMainFrame::LogOnRecorderUser() {
  CLivePlotApp* app = CLivePlotApp::Get();
  if (!app || app->GetLogonUser().IsEmpty()) return TRUE;
  // The process's rights object takes the identity, for the whole run.
  const BOOL loggedOn = app->LogOnUser(app->GetLogonUser(), app->GetLogonPassword(), app->GetLogonDomain());
  // Done straight after the attempt, whether it succeeded or not, so the texts do not stay in
  // memory during the message box or the rest of the run.
  app->WipeLogonTexts();
  if (loggedOn) return TRUE;
  KvMsgBox(m_hWnd, app->GetLogonStatusText(), KvtLoadString(kFrameCaption), MB_OK | MB_ICONERROR);
  return FALSE;
}

// Logs on, offers the graph list where it applies, and starts the parent watch. The watch belongs
// to this method until the thread has started: a failed logon or a thread that cannot be started
// deletes it here, otherwise the thread does.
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
    // Posted rather than sent, so the dialog opens after this handler has returned and does not
    // hold up the start of the watch.
    PostMessage(WM_COMMAND, kFrameAddRemoveGraphs, 0);
  }
  if (!AfxBeginThread(ParentWatchThread, watch, THREAD_PRIORITY_BELOW_NORMAL)) delete watch;
  return 1;
}

// The message number comes from a registered name, so another program that registers the same name
// can send it. Only the active document takes over the new states; without one, wParam is handed
// back unchanged as it is at the end.
LRESULT CMainFrame::OnAlarmChanged(WPARAM wParam, LPARAM) {
  CLivePlotDoc* document = GetActiveLivePlotDoc();
  if (!document) return static_cast<LRESULT>(wParam);
  if (CLPWorkspace* workspace = document->GetActiveWorkspace()) workspace->ApplyAlarmStates();
  // The ICU station keeps its copy of the workspace with the new states (the document asks its /Y: flag).
  if (document->IsIcuMode()) document->SaveIcuLocalWorkspace();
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
    // A further close request during the wait only restarts this timer, so the frame still closes
    // once.
    SetTimer(kCloseTimer, kFrameCloseRetry, nullptr);
    return;
  }
  CloseFrame();
}

// Returns FALSE when the close must be given up, by a cancelled question or a failed save.
// Modified default workspaces are asked about one at a time during the walk, each with the name of
// its recording. The others are only collected there and share one question at the end.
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
        // The mask keeps the bits that name the button; without it an answer with other bits set
        // would match neither Yes nor No.
        const int answer =
            KvMsgBox(m_hWnd, question, KvtLoadString(kFrameCaption), MB_YESNOCANCEL | MB_ICONERROR) & KVID_BUTTONMASK;
        if (answer == KVID_YES) {
          CDlgWorkspaceSaveAs dialog(this, CString(), document);
          if (dialog.DoModal() == IDOK) {
            workspace->SetName(dialog.GetName());
            workspace->SetModified(TRUE);
            // A save that fails is told and stops the close, the workspace still the modified default one.
            if (!document->SaveTelling(workspace)) {
              workspace->SetName(standard);
              return FALSE;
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
  // Anything but a clear Yes or No counts as cancel, before a collected workspace has been saved
  // or its flag changed.
  if (answer != KVID_YES && answer != KVID_NO) return FALSE;
  for (INT_PTR i = 0; i < modified.GetSize(); ++i) {
    // A save that fails is told and stops the close; that workspace and those after it stay modified.
    if (answer == KVID_YES && !modified[i]->GetDocument()->SaveTelling(modified[i])) return FALSE;
    modified[i]->SetModified(FALSE);
  }
  return TRUE;
}

// The common end of all close paths. An independent program stores its window state and may be
// stopped by the user's answers; a peer asks nothing and closes at once.
void CMainFrame::CloseFrame() {
  CWinApp* app = AfxGetApp();
  // A null entry name removes the whole section from the profile.
  if (app) app->WriteProfileString("Graph Alarms", nullptr, nullptr);
  const BOOL independent = !CLivePlotApp::IsObserverMode() && !CLivePlotApp::IsReviewerMode();
  if (independent) {
    CKvtAppWndState::SaveState(m_hWnd);
    if (!AskSaveWorkspaces()) return;
    // The framework asks the application only when no document is active; the last workspace is kept.
    if (app && MDIGetActive()) app->SaveAllModified();
  }
  // Must run before the base class closes the window, because the notice reads the placement from
  // the living window.
  SendCloseCommand();
  CMDIFrameWnd::OnClose();
  // Ends a peer's process with status 0. With the normal EndAtOnce this does not return, so
  // nothing placed after it would run for a peer.
  if (!independent) EndProcess(0);
}
