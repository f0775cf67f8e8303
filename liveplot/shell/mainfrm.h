// CMainFrame: the trend program's MDI main window. It holds the status bar (pane 1 shows the cursor and
// section times of the active workspace), counts the open documents and hands the end of a calculation
// pass (WM_USER+1, lParam the document) to its document on the window thread; a document that closed
// meanwhile is known to the application's object tracker, and its completion is dropped.
//
// Beside a peer program (observer and reviewer modes) it tells the peer where it lies ("<LPPLACEMENT>",
// 100 ms after the last sizing step), that it was activated ("<LPACTIVATE>", 200 ms after the change, not
// while a dialog or message box of the program is open) and that it closes ("<LPCLOSE>"), over the
// application's own conversation, and nothing without one. Its close asks for the modified workspaces in
// independent use; in the peer modes the process ends after the close with status 0. A close that arrives
// while a modal loop runs (the parent watch, a peer's command) first closes the program's modal windows and
// is tried again every 50 ms until no modal loop runs. WM_USER+202 (wParam the id of the recorder's process)
// logs the recorder's user on, when the command line named one, and follows the process: its end closes the
// frame. The recorder's registered "ALARMCHANGED_TOLIVE" makes the active workspace take its alarm states.
//
// The workspaces ask whether the frame shows the ICU view, the frame of an intensive-care station; without
// a main frame (a workspace used on its own, as in the tests) none shows. Tests set the answer through the
// setter below. Main thread only, but the parent watch, which only waits and then sends WM_CLOSE.
#pragma once

#include "liveplot/shell/icutoolbars.h"
#include "liveplot/shell/toolbars.h"
#include "platform/base/types.h"
#include "platform/ui/mdi.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/windowplace.h"

class CLivePlotDoc;

class CMainFrame : public CMDIFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)

 public:
  // The end of a calculation pass, posted by the document's calculation thread.
  static constexpr UINT kCalculationDone = WM_USER + 1;
  // The status bar's control id.
  static constexpr UINT kStatusBarId = 59393;

  CMainFrame();
  ~CMainFrame() override;
  // The framework attaches the menu after the window's creation: a frame beside a peer takes it off here
  // (keeping a full frame's menu as the saved one).
  BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                 CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;

  // A queued command of the peer (wParam its number) to run.
  static constexpr UINT kRemoteCommand = WM_USER + 2;
  // The recorder's process (wParam its id).
  static constexpr UINT kParentProcess = WM_USER + 202;
  // The frame's timers: the placement notice, the activation notice, the retried close.
  static constexpr UINT_PTR kPlacementTimer = 1;
  static constexpr UINT_PTR kActivationTimer = 2;
  static constexpr UINT_PTR kRemoteTimer = 3;
  static constexpr UINT_PTR kCloseTimer = 4;
  // The peer's commands that wait for a modal loop to end are taken up again every 50 ms (timer 3).
  void WaitForRemoteCommands();
  // The registered message of the recorder's changed alarm states ("ALARMCHANGED_TOLIVE").
  static UINT GetAlarmChangedMessage();

  // TRUE while the frame shows the ICU view (process-wide, so that a workspace without a frame asks too).
  static BOOL IsICUView();
  void SetICUView(BOOL icu);
  // Tests only.
  static void SetICUViewForTesting(BOOL shown);
  // The stripped frame: no caption, no menu, the standard bars hidden (compact view).
  void SetStripped(BOOL stripped) { m_bStripped = stripped; }
  BOOL IsStripped() const { return m_bStripped; }
  // 1: the beside layout, 0: the above layout.
  void SetLayoutFlag(int layout) { m_nLayout = layout; }
  int GetLayoutFlag() const { return m_nLayout; }
  // The menu taken off the window is kept here.
  void SaveMenu();
  HMENU GetSavedMenu() const { return m_hSavedMenu; }
  // Set by the child frame when it takes the menu off a stripped frame.
  void SetMaxBoxMark(BOOL mark) { m_bMaxBoxMark = mark; }
  BOOL GetMaxBoxMark() const { return m_bMaxBoxMark; }

  // How the process ends after a close in the peer modes and after a failed log-on: at once, with the
  // status. Tests replace it (and record the status); null restores the real end.
  using ProcessEnd = void (*)(int status);
  static void SetProcessEndForTesting(ProcessEnd end);

  // The pane's text (a single blank for an empty one), repainted at once.
  void SetStatusText(int pane, const CString& text);
  CString GetStatusText(int pane) const;
  // One open document more (TRUE) or less.
  void UpdateDocumentCount(BOOL add);
  int GetDocumentCount() const { return m_nDocumentCount; }
  // In the ICU view: the active workspace's time scale on both ICU bars.
  void UpdateICUTimeScale();
  // Hides or shows the bars of the frame's mode (around the print preview): in independent use the main,
  // graph and CDS tool bars and the status bar; beside a peer the status bar, the compact-view bar and the
  // graph tool bar of a full frame, the compact pair of a stripped frame's layout. Showing tells the active
  // document's views that the workspace changed (hint 5); hiding hides the CDS tool bar too.
  void ShowControlBars(BOOL show);
  // Beside a peer program outside the ICU view: the CDS tool bar docked on the left of a stripped frame in
  // the beside layout, else on top, and shown; or hidden. In every mode the frame is laid out again.
  void ShowCDSBar(BOOL show);
  // Tells the peer program that the program ends ("<LPCLOSE> bottom,right#" of the normal rectangle, not
  // for a rectangle whose bottom or right edge is below 20) and stops the activation timer. Without a link
  // to a peer (independent use) nothing is sent.
  void SendCloseCommand();
  // The running program's main frame, or null.
  static CMainFrame* Get();

  // ---- The peer's window commands (mainfrmremote.cpp) ----------------------------------------------------------
  // The peer decides where the frame lies and how it looks. The layouts: the full frame (caption; status
  // bar, compact-view bar and graph tool bar; the CDS tool bar on top), the stripped frame beside the peer
  // (no caption; the vertical compact pair; the CDS tool bar on the left) or above or below it (the
  // horizontal compact pair; the CDS tool bar on top), and the ICU view's stripped frame with the vertical
  // ICU bar on the left or the horizontal one on top. A text that ends before its numbers are read, or
  // holds a number field of 50 characters or more, changes nothing.
  //
  // PLACEMENT ("top,left,edge#"): the normal rectangle's top and left, and its right edge beside the peer or
  // its bottom edge above it; the show state stays. The observer's lays the ICU bar of the layout out again
  // in the ICU view.
  void RemotePlacement(const CString& text, BOOL observer);
  // MOVE ("top,left#", the first field not empty): the normal rectangle moved there, its size kept.
  void RemoteMove(const CString& text);
  // TILEHORZ and TILEVERT ("/L:l /T:t /R:r /B:b#"): the stripped frame beside (horizontal tiling) or above
  // the peer, shown normal at the rectangle when the text has all four switches; the menu stays as it is.
  void RemoteTileHorz(const CString& text);
  void RemoteTileVert(const CString& text);
  // MAXIMIZE: a stripped frame gets its caption and its standard bars back (not the main tool bar); the
  // frame shows maximised without the maximise and minimise boxes.
  void RemoteMaximize();
  // RESTORE: a minimised frame shows as it did before MINIMIZE; any other is stripped (its menu taken off
  // and kept), shown normal and given both boxes.
  void RemoteRestore();
  // MINIMIZE: the program's modal windows closed, the show state kept for RESTORE, the frame minimised.
  void RemoteMinimize();
  // ACTIVATE: a stripped frame raised without being activated, and no "<LPACTIVATE>" sent for it; a frame
  // with a caption is left alone.
  void RemoteActivate();
  // The frame hidden for the peer, after the close notice (SendCloseCommand).
  void HideForPeer();
  // OBSSHOW and REVSHOW: the stripped frame beside the peer with the vertical compact pair (the observer's
  // also leaves the ICU view and hides both ICU bars); " left,top,right,bottom" after the text's first blank
  // places it shown normal. The CDS tool bar keeps its style.
  void ShowBesidePeer(const CString& text, BOOL observer);
  // The placement of a peer's apply command with its layout digit (1 beside, 0 above): show state 1 gives
  // the stripped layout of the digit (the ICU layout in the observer's ICU view), 3 the full frame
  // maximised (the ICU view's vertical bar for the observer); any other show state only sets the layout.
  // The observer's shows the active workspace's time scale on both ICU bars.
  void ApplyObserverPlacement(int layout, const WINDOWPLACEMENT& placement);
  void ApplyReviewerPlacement(int layout, const WINDOWPLACEMENT& placement);
  // After an observer's open: the frame laid out again for its stripped flag, layout and ICU view, with the
  // active workspace's time scale on both ICU bars.
  void ApplyIcuLayout();
  // OBSICUCHANGEMODE's frame part ("mode,show,top,left,bottom,right,view,...#"): the ICU view (mode 1,
  // shown normal) or the plain view in the show state given, at the rectangle, with the ICU view number
  // passed to the active document.
  void ApplyIcuMode(const CString& text);
  // The application-active flag of WM_ACTIVATEAPP, which the activation notice waits for.
  void SetAppActive(BOOL active) { m_bAppActive = active; }
  BOOL IsAppActive() const { return m_bAppActive; }
  // The show state before the frame was minimised (SW_SHOWNORMAL until it was).
  UINT GetSavedShowState() const { return m_nSavedShowState; }

 protected:
  // The ICU bars' ids lie below the commands that an active child hands on to its frame: the frame's own
  // handlers answer them after the child.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnClose();
  afx_msg LRESULT OnCalculationDone(WPARAM, LPARAM document);
  afx_msg void OnSizing(UINT side, LPRECT rect);
  afx_msg void OnActivateApp(BOOL active, DWORD thread);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnSysCommand(UINT command, LPARAM lParam);
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg void OnHelpTopics();
  afx_msg void OnUpdateDocumentCommand(CCmdUI* pCmdUI);
  afx_msg LRESULT OnRemoteCommand(WPARAM number, LPARAM);
  afx_msg LRESULT OnParentProcess(WPARAM processId, LPARAM);
  afx_msg LRESULT OnAlarmChanged(WPARAM wParam, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  // The close of the frame: in independent use the save questions (FALSE when one was cancelled), then the
  // close notice, the framework's close and, in the peer modes, the end of the process.
  BOOL AskSaveWorkspaces();
  void CloseFrame();
  // The notice over the application's own conversation; nothing without one.
  static void SendNotice(const CString& text);
  static void EndProcess(int status);
  // The log-on of the recorder's user; FALSE when it failed (its message shown).
  BOOL LogOnRecorderUser();
  // The active child frame's document, or null.
  CLivePlotDoc* GetActiveLivePlotDoc();
  // The creation's steps: the flags from the command line, the bars, their layout by the start mode.
  void ReadLayoutSwitches(const CString& commandLine);
  BOOL CreateBars();
  void LayOutBars(BOOL peer);
  // The CDS tool bar in the style and on the side given (CBRS_ALIGN_TOP or CBRS_ALIGN_LEFT), docked.
  void DockCDSBar(DWORD side, DWORD docking);
  void ShowBar(CControlBar& bar, BOOL show) { ShowControlBar(&bar, show, FALSE); }
  // The layouts' steps (mainfrmremote.cpp). A frame not yet stripped loses its caption (and, with
  // `takeMenu`, its menu) and its standard bars; a stripped one gets its caption and standard bars back.
  void StripFrame(BOOL takeMenu);
  void UnstripFrame(BOOL takeMenu);
  // The window's menu taken off and kept as the saved menu (nothing when it shows none).
  void TakeMenuOff();
  // The compact pair of the layout shown and the other hidden; all four hidden; both ICU bars hidden.
  void ShowCompactPair(int layout);
  void HideCompactPairs();
  void HideIcuBars();
  // The ICU bar of the layout shown, laid out and docked (compact pairs, CDS tool bar and the other ICU bar
  // hidden).
  void ShowIcuLayout(BOOL beside);
  // The stripped layout's bars: the compact pair, the CDS tool bar in the layout's style (beside: docking on
  // `besideDocking`), both ICU bars hidden.
  void ShowStrippedLayout(BOOL beside, DWORD besideDocking);
  // The CDS tool bar in the top style docking on top.
  void DockCDSBarOnTop() { DockCDSBar(CBRS_ALIGN_TOP, CBRS_ALIGN_TOP); }
  // The active workspace's time scale on both ICU bars, whatever the view.
  void ShowIcuTimeScale();
  // The bar docked on that dock bar, unless it is docked there already.
  void DockOn(CControlBar& bar, UINT dockBar);
  BOOL ReadPlacement(WINDOWPLACEMENT* placement) const;
  // A placement that keeps the show state of a hidden window moves it without showing it.
  void KeepHidden(WINDOWPLACEMENT* placement) const;
  // The placement switches of a tiling text: the frame shown normal at their rectangle (nothing when a
  // switch is missing).
  void PlaceShownNormal(const CString& text);
  void WritePlacement(const WINDOWPLACEMENT& placement) { SetWindowPlacement(&placement); }
  // The show state that MINIMIZE kept.
  UINT m_nSavedShowState = SW_SHOWNORMAL;

  int m_nLayout = 0;
  BOOL m_bStripped = FALSE;
  BOOL m_bAppActive = FALSE;
  BOOL m_bMaxBoxMark = FALSE;
  // Beside a peer: the menu comes off once the framework has attached it.
  BOOL m_bPeerFrame = FALSE;
  HMENU m_hSavedMenu = nullptr;
  CString m_strPendingPlacement;
  CStatusBar m_wndStatusBar;
  int m_nDocumentCount = 0;

 public:
  // The graph and CDS tool bars (the child frame refills the one and shows or hides the other).
  CGraphBar* GetGraphBar() { return &m_wndGraphBar; }
  CCDSBar* GetCDSBar() { return &m_wndCDSBar; }

 private:
  // The tool bars beside the status bar: the main tool bar (resource 128), the compact-view bar, the graph
  // and CDS tool bars, the vertical (20002, 20003) and horizontal (20004, 20005) compact pairs and the
  // vertical and horizontal ICU bars.
  CToolBar m_wndToolBar;
  COnlineCompactBar m_wndCompactBar;
  CGraphBar m_wndGraphBar;
  CCDSBar m_wndCDSBar;
  CSplitCompactBar1 m_wndSplitBar1Vert;
  CSplitCompactBar2 m_wndSplitBar2Vert;
  CSplitCompactBar1 m_wndSplitBar1Horz;
  CSplitCompactBar2 m_wndSplitBar2Horz;
  CICUToolbar m_wndICUBar;
  CICUHoriToolbar m_wndICUHoriBar;
};
