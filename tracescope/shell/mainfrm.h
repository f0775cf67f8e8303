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

class CDockState;
class CDocument;
class CWorkspace;

enum : UINT {
  // The event bar's list: the commands that mark with an event group.
  kFirstEventCommand = 32706,
  kLastEventCommand = 32753,
  // The bookmark bar's list: the bookmarks to go to.
  kFirstBookmarkCommand = 32754,
  kLastBookmarkCommand = 32756,
  // The Workspaces menu: the listed workspaces (33135 + index), the standard workspace and the commands.
  kFirstWorkspaceCommand = 33135,
  kLastWorkspaceCommand = 33155,
  kSaveWorkspaceCommand = 33132,
  kSaveWorkspaceAsCommand = 33133,
  kStandardWorkspaceCommand = 33162,
  kDeleteWorkspaceCommand = 33164,
  kRenameWorkspaceCommand = 33165,
  // Trends (show or hide the trend program) and the two arrangements beside it.
  kTrendsCommand = 33167,
  kTileTrendHorzCommand = 33204,
  kTileTrendVertCommand = 33205,
  // The timers that send the pending move and placement commands.
  kMoveTimer = 2,
  kPlacementTimer = 3,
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

  // Records the active document; another one than before is told to the linked and shown trend program
  // ("<REVDOCCHANGE>" with the current workspace's trend path, or "EMPTY", and the recording).
  void SetActiveSigDoc(CDocument* document);
  CDocument* GetActiveSigDoc() const { return m_pActiveDoc; }
  // The current review workspace object (null before creation).
  CWorkspace* GetWorkspace() const { return m_pWorkspace; }
  // The application mode that the menus and the workspaces follow: the loaded workspace's (a workspace
  // object with a current name), else the application's.
  int GetWorkspaceMode() const;

  // The workspace names: at most 20, from the "*.rwk" files of the user folder; the current name (empty:
  // the standard workspace) and the default one (the program ini's "Workspaces"/"Default"). The setters
  // change the frame only.
  int GetWorkspaceCount() const { return static_cast<int>(m_workspaceNames.GetSize()); }
  CString GetWorkspaceName(int index) const { return m_workspaceNames[index]; }
  void ClearWorkspaceList() { m_workspaceNames.RemoveAll(); }
  void AddWorkspaceName(LPCSTR name) { m_workspaceNames.Add(name); }
  const CString& GetCurrentWorkspaceName() const { return m_strCurrentWorkspace; }
  void SetCurrentWorkspaceName(LPCSTR name) { m_strCurrentWorkspace = name; }
  const CString& GetDefaultWorkspaceName() const { return m_strDefaultWorkspace; }
  void SetDefaultWorkspaceName(LPCSTR name) { m_strDefaultWorkspace = name; }
  // The names of the "*.rwk" files of the user folder, sorted without regard to case, the first 20; a
  // current or default name not among them is emptied. FALSE (the list as it was) when there is no file.
  BOOL RefreshWorkspaceList();
  // The entries of the menu holding the standard workspace (33162): the listed names in front of it, as
  // 33135 + index, the current one checked. Nothing without that menu.
  void UpdateWorkspaceMenu();
  // The workspace file of the name in the user folder into the workspace: FALSE when there is none, when it
  // cannot be opened (after showing 61334) or cannot be read.
  BOOL LoadWorkspace(LPCSTR name, CWorkspace& workspace);
  // Applies the workspace to the active document, the frame's placement and the trend program (started or
  // told, by its "LivePlotting", "ShowCmd", "LivePlHoriz" and "SizeRatio").
  void ApplyWorkspace(CWorkspace& workspace);
  // The frame's part of a workspace: the mode, the cleaned dock state at the present screen size and the
  // active document's part with its two time-scale lists.
  void FillWorkspace(CWorkspace& workspace);
  // A dock state's bar lists without the remembered places of hidden bars outside their own dock bar and
  // without repeated ids, each non-empty list ending in one 0.
  static void CleanDockState(CDockState& state);
  // The default name, also kept in the program ini.
  void StoreDefaultWorkspace(LPCSTR name);
  // The current workspace under the new name: the trend program told, the default name and the file
  // renamed. FALSE when the file could not be renamed (the reason shown).
  BOOL RenameWorkspace(LPCSTR oldName, LPCSTR newName);
  // Removes the current workspace's file, then returns to the standard workspace.
  void DeleteWorkspace();
  // The standard workspace: a reset workspace applied, the standard sensitivities and baselines, and the
  // default bar layout ("RevDockState.cfg"; 61349 when it cannot be read).
  void ResetToStandardWorkspace();
  // The trend program's workspace of the name: the program folder's
  // "TEMPLATE\LivePlot\Workspace\Reviewer\<name>".
  static CString TrendWorkspacePath(LPCSTR name);
  // The file name of the active document's recording; empty without one.
  CString ActiveRecordingName() const;
  // The frame's normal rectangle with the show state, as the trend program's arrangements place it.
  void PlaceFrame(int left, int top, int right, int bottom, UINT showCmd = SW_SHOWNORMAL);
  // Starts the trend program beside the frame: below it (horizontal, its top at `edge`) or right of it (its
  // left at `edge`), with the recording and the trend workspace of the name on its command line.
  void StartTrendProgramBeside(BOOL horizontal, int edge, UINT showCmd, LPCSTR recording, LPCSTR workspaceName);
  // Sent to the linked trend program, queued when that fails; a text whose quoted values are not sound is
  // dropped.
  void SendOrQueueTrendCommand(LPCSTR text, int quotedValues = 0);
  BOOL IsTrendLinked() const;
  const CString& GetPendingMoveCommand() const { return m_strPendingMove; }
  const CString& GetPendingPlacementCommand() const { return m_strPendingPlacement; }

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
  // The frame, then the workspace entries of its menu.
  BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                 CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;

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
  afx_msg void OnSizing(UINT fwSide, LPRECT pRect);
  afx_msg void OnMoving(UINT fwSide, LPRECT pRect);
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
  afx_msg void OnTrends();
  afx_msg void OnUpdateTrends(CCmdUI* pCmdUI);
  afx_msg void OnTileTrendHorz();
  afx_msg void OnTileTrendVert();
  afx_msg void OnUpdateTileTrend(CCmdUI* pCmdUI);
  afx_msg void OnChooseWorkspace(UINT nID);
  afx_msg void OnUpdateChooseWorkspace(CCmdUI* pCmdUI);
  afx_msg void OnStandardWorkspace();
  afx_msg void OnUpdateStandardWorkspace(CCmdUI* pCmdUI);
  afx_msg void OnSaveWorkspace();
  afx_msg void OnSaveWorkspaceAs();
  afx_msg void OnUpdateSaveWorkspace(CCmdUI* pCmdUI);
  afx_msg void OnDeleteWorkspace();
  afx_msg void OnRenameWorkspace();
  afx_msg void OnUpdateCurrentWorkspace(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  BOOL CreateBars();
  // Titles, docking sides and the docking of the nine bars on the top dock bar.
  void DockBars();
  // The start layout; FALSE (after showing why) when the program cannot start with it.
  BOOL ApplyStartLayout();
  // The workspace of the name as the start layout: loaded into a new current workspace and, when it loads,
  // made current, the trend program started beside the frame when it shows it, and its bars taken.
  BOOL ApplyStartWorkspace(LPCSTR name);
  // Save and Save As: the workspace filled, named (asked unless Save has a current name) and written.
  void SaveWorkspaceAs(BOOL askName);
  // The name the user typed into the workspace-name dialog, trimmed; FALSE on Cancel.
  BOOL AskWorkspaceName(CString& name);
  // The listed name equal to the name without regard to case; -1 when none is.
  int FindListedWorkspace(LPCSTR name) const;
  // The user folder's file of the workspace.
  static CString WorkspaceFilePath(LPCSTR name);
  // A pending command of the timer: sent alone while the trend program is linked, then emptied.
  void SendPending(CString& pending);
  void ShowStatusText(LPCSTR text);

  CString m_strPendingCursor;
  CString m_strPendingMove;
  CString m_strPendingPlacement;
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
