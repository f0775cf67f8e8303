// CMainFrame: TraceScope's main window, the multiple-document frame that holds the trace frames of the open
// recordings, the bars, the status bar and the menu. One per process (GetMainFrameWnd). Besides hosting the
// bars it keeps the stack of status-bar messages, the pending cursor command for the trend program (sent
// by timer 5), the active document, the notch and auto-save settings and the full-screen mode of print
// preview. Main thread only.
#pragma once

#include "platform/base/collections.h"
#include "platform/ui/mdi.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/windowplace.h"
#include "tracescope/shell/barids.h"
#include "tracescope/shell/combobar.h"
#include "tracescope/shell/sensitivitybar.h"
#include "tracescope/shell/sliderbar.h"
#include "workbench/display/filterbar.h"
#include "workbench/hypno/hypbar.h"

class CDocument;
class CWorkspace;

enum : UINT {
  // The event bar's list: the commands that mark with an event group.
  kFirstEventCommand = 32706,
  kLastEventCommand = 32753,
  // The bookmark bar's list: the bookmarks to go to.
  kFirstBookmarkCommand = 32754,
  kLastBookmarkCommand = 32756,
  // The timer that sends "<REVACTIVATE>" after the program became active.
  kActivationTimer = 4,
  // The timer that sends the pending cursor command.
  kCursorTimer = 5,
};

class CMainFrame : public CMDIFrameWnd {
  DECLARE_DYNAMIC(CMainFrame)
 public:
  // Reads the "Auto Save" values and the default workspace name of the program ini, and becomes the
  // process's main frame.
  CMainFrame();
  ~CMainFrame() override;

  CToolBar& GetMainToolBar() { return m_wndMainBar; }
  CToolBar& GetTraceToolBar() { return m_wndTraceBar; }
  CToolBar& GetGoToBar() { return m_wndGoToBar; }
  CComboBar& GetBookmarkBar() { return m_wndBookmarkBar; }
  CComboBar& GetComboBar() { return m_wndEventBar; }
  CSensitivityBar& GetSensitivityBar() { return m_wndSensitivityBar; }
  CFilterlDlgBar& GetFilterBar() { return m_wndFilterBar; }
  CSliderBar& GetSliderBar() { return m_wndSliderBar; }
  CHypBar& GetHypBar() { return m_wndHypBar; }
  CStatusBar& GetStatusBar() { return m_wndStatusBar; }

  // The menu (the bar itself or one of its sub-menus) that holds the command, searched depth first by
  // position; null when none does or the menu is not one.
  static HMENU FindMenuWithCommand(HMENU menu, UINT command);

  // The status-message stack: level 0 is the base; the top level shows in status pane 1.
  int PushStatusMessage();
  // A level not below the count (compared unsigned, so a negative one too) is the top level.
  void SetStatusMessage(int level, LPCSTR text);
  // Popping the base level raises the invalid-argument exception.
  void PopStatusMessage();
  int GetStatusLevelCount() const { return static_cast<int>(m_statusMessages.GetSize()); }

  // The trace view's "<REVMOVECURSOR> %f": kept, and timer 5 (re)started with 100 ms; when it fires the text
  // goes to the linked trend program and is emptied (without a link it stays).
  void SetPendingCursorCommand(LPCSTR text);
  const CString& GetPendingCursorCommand() const { return m_strPendingCursor; }

  void SetActiveSigDoc(CDocument* document);
  CDocument* GetActiveSigDoc() const { return m_pActiveDoc; }
  // The current review workspace; none until the workspaces join the start layouts.
  CWorkspace* GetWorkspace() const { return m_pWorkspace; }
  const CString& GetCurrentWorkspaceName() const { return m_strCurrentWorkspace; }
  const CString& GetDefaultWorkspaceName() const { return m_strDefaultWorkspace; }

  BOOL IsTrendProgramHidden() const { return m_bTrendHidden; }
  void SetTrendProgramHidden(BOOL hidden) { m_bTrendHidden = hidden; }
  void SetAppActive(BOOL active) { m_bAppActive = active; }
  BOOL IsAppActive() const { return m_bAppActive; }
  // The trend program's placement "a,b,c#": horizontal arrangement, a above 200: the normal rectangle's
  // bottom a, left b, right c; vertical, b above 200: top a, right b, bottom c. Anything else changes
  // nothing; the show state stays.
  void ApplyTrendPlacement(LPCSTR text);
  // The trend program's close "a,b#": the normal rectangle's bottom a and right b, then the trace windows
  // side by side.
  void ApplyTrendClose(LPCSTR text);
  // The trend program's own activation: unless maximised, the frame goes to the top without being
  // activated, and the application-active flag is cleared.
  void ApplyTrendActivation();
  // Also the configuration's "Notch Type" (1 for 60 Hz, 0 for 50 Hz).
  void SetNotch60Hz(BOOL on);
  BOOL IsNotch60Hz() const { return m_bNotch60Hz; }
  UINT GetAutoSaveInterval() const { return m_nAutoSaveInterval; }
  void SetAutoSaveInterval(UINT minutes) { m_nAutoSaveInterval = minutes; }
  BOOL IsAutoSaveOn() const { return m_bAutoSaveOn; }
  void SetAutoSaveOn(BOOL on) { m_bAutoSaveOn = on; }

  // On: no caption, menu or bars, maximised; off: menu, bars and placement as before.
  void SetFullScreen(BOOL on);
  BOOL IsFullScreen() const { return m_bFullScreen; }

  void RecalcLayout(BOOL bNotify = TRUE) override;

  // The close allowance: a close request passes while it is above 0 (each takes one); the trace view's
  // printing adds one per print job.
  static int& CloseAllowance();
  // Raised while the trace view's print preview is on the screen (and for a print run started from it):
  // a close then leaves the window placement and the bar layout as they were saved before.
  static BOOL& PrintPreviewFlag();

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnClose();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  BOOL CreateBars();
  // Titles, docking sides and the docking of the nine bars on the top dock bar.
  void DockBars();
  // The start layout; FALSE (after showing why) when the program cannot start with it.
  BOOL ApplyStartLayout();
  void ShowStatusText(LPCSTR text);

  CString m_strPendingCursor;
  CToolBar m_wndMainBar;
  CToolBar m_wndTraceBar;
  CComboBar m_wndEventBar;
  CSensitivityBar m_wndSensitivityBar;
  CFilterlDlgBar m_wndFilterBar;
  CSliderBar m_wndSliderBar;
  CHypBar m_wndHypBar;
  CToolBar m_wndGoToBar;
  CStatusBar m_wndStatusBar;
  CStringArray m_statusMessages;
  CDocument* m_pActiveDoc = nullptr;
  UINT m_nAutoSaveInterval = 20;
  BOOL m_bAutoSaveOn = FALSE;
  CComboBar m_wndBookmarkBar;
  BOOL m_bNotch60Hz = TRUE;
  CStringArray m_workspaceNames;
  CString m_strDefaultWorkspace;
  CString m_strCurrentWorkspace;
  CWorkspace* m_pWorkspace = nullptr;
  BOOL m_bTrendHidden = FALSE;
  BOOL m_bAppActive = FALSE;
  HMENU m_hSavedMenu = nullptr;
  BOOL m_bFullScreen = FALSE;
  WINDOWPLACEMENT m_savedPlacement{};
  // The nine bars in their docking order (full screen hides them).
  CPtrArray m_bars;
};

// The process's main frame (null before it is constructed and after it is gone).
CMainFrame* GetMainFrameWnd();
