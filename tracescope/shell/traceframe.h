// CTraceFrame: the MDI child window of one open recording. Its client area is a dynamic splitter of at most
// two by two panes (CSplitterWndEx), one pane per trace view. The frame loads its own menu by edition and
// mode whenever it is activated, keeps the panes' time cursors together on request (pane sync) and absorbs
// a few commands whose buttons and menu entries stay enabled. The first trace frame opens maximised.
//
// CSplitterWndEx refuses to split in the browse edition; otherwise it keeps one split at a time as its
// base does. Main thread only.
#pragma once

#include "platform/ui/mdi.h"
#include "platform/ui/menu.h"
#include "workbench/framework/basesplitterwndex.h"

class CTraceView;
class CWorkspace;

class CSplitterWndEx : public CBaseSplitterWndEx {
 public:
  CSplitterWndEx() = default;
  ~CSplitterWndEx() override = default;

  // FALSE in the browse edition. A splitter split into rows whose next split is to be into columns loses
  // its top row first (and one split into columns loses its left column before a row split); then the
  // base's split.
  BOOL SplitRow(int cyBefore) override;
  BOOL SplitColumn(int cxBefore) override;
};

class CTraceFrame : public CMDIChildWnd {
  DECLARE_DYNCREATE(CTraceFrame)
 public:
  // Pane Sync and the update of Remove Split.
  static constexpr UINT kPaneSyncCommand = 61250;
  static constexpr UINT kRemoveSplitCommand = 33131;

  CTraceFrame() = default;
  // Destroys the frame's menu.
  ~CTraceFrame() override;

  CSplitterWndEx& GetSplitter() { return m_wndSplitter; }
  // The document of the creation context.
  CDocument* GetFrameDocument() const { return m_pDocument; }
  BOOL IsPaneSync() const { return m_bPaneSync; }
  void TogglePaneSync() { m_bPaneSync = !m_bPaneSync; }
  // With pane sync on, every pane's view but the caller's takes the sync flag and the page start (record
  // and sample offset); with repaintNow each is repainted at once. A pane without a trace view is reported.
  void SyncCursorInPanes(CTraceView* caller, int record, float sampleOffset, BOOL syncCursor, BOOL repaintNow);

  // The first trace frame opens maximised (no MDI child is active yet); later ones as the framework opens
  // them, in the state of the active one. The first activation applies the main frame's current workspace
  // and opens the recording in the trend program, or starts it beside the main frame when the workspace
  // shows it. Nothing is shown while the application closes. A trace frame always keeps its system menu.
  void ActivateFrame(int nCmdShow = -1) override;
  // Loads the menu of the edition and the current mode (4 in the browse edition, else 184, 183, 182 or 178
  // for mode 1, 2, 3 or any other) in place of the frame's previous one and lets the MDI frame show it. The
  // frame being activated fills the montage, bookmark, add-on and (modes 0 and 3) stage parts and sets the
  // event bar's Edit Sections button; the main frame's workspace entries are rebuilt each time.
  using CMDIChildWnd::OnUpdateFrameMenu;
  void OnUpdateFrameMenu(BOOL bActive, CWnd* pActivateWnd, HMENU hMenuAlt) override;
  // The text of "Show All Data" (33172): the entry leaves the menu of the main frame's menu bar that holds
  // the first recent time scale (32979) and comes back at position 5 with the text. Nothing happens when no
  // menu holds 32979.
  void SetShowAllDataText(LPCSTR text);
  // The Montage menu (the menu holding 32776): the recording montage as 32776 ("%s\tCtrl + 1"), a
  // separator, the display montages as 32777 upwards (at most 37; the first nine with "\tCtrl + 2" .. 9
  // and 0), a separator, then the menu's entries from "&Edit..." (32891) on. Nothing without the anchor.
  void RebuildMontageMenu(BOOL redraw);
  // The event-marker part of the Events menu (after "Place Bookmark 2", 33097, full edition only): a
  // separator and one entry 32706 + k for each group the event markers mark, then one more entry; the trace
  // view names them. Nothing without the anchor.
  void RebuildBookmarkMenu(BOOL redraw);
  // The stage entries of the Staging menu (the menu holding 32968, whose last 13 entries stay): those of
  // the previous build go, then the document's staging scheme's come first: 2 the adult stages 32960 to
  // 32967, 1 the neonatal stages 61293 to 61299, another scheme none. Nothing without the anchor.
  void RebuildStageMenu(BOOL redraw);
  // The add-on sub-menus of the Analysis menu (the last three entries of the menu holding "Processors...",
  // 33042: EEG, epilepsy, sleep), full edition with add-ons only: the first 16 add-ons as 33065 + index by
  // their category (2 epilepsy, else 4 sleep, else EEG); the sleep mode keeps only the sleep sub-menu, the
  // long-term mode drops it, the routine EEG mode drops the sub-menus and "Processors...".
  void RebuildAddOnMenu(BOOL redraw);
  static constexpr UINT kRecordingMontageCommand = 32776;
  static constexpr UINT kMaxDisplayMontages = 37;

  // The frame's part of a review workspace: an existing split goes, the view of the first pane takes the
  // workspace's first pane settings; a split workspace splits the frame side by side (fewer than 2 rows) or
  // into rows at its relative size of the client area, and the second pane takes the second settings (a
  // split that cannot be made clears the workspace's split); the frame takes its pane-sync flag, and the
  // menu is rebuilt. FillWorkspace captures the mode, the pane-sync flag, the split, the first pane's
  // settings and, when split, the first pane's share of the client width (height with rows) and the
  // second pane's settings.
  void ApplyWorkspace(CWorkspace& workspace);
  void FillWorkspace(CWorkspace& workspace);
  // The trace view of the pane (reported with the line when the pane holds none); null without the pane.
  CTraceView* GetPaneView(int row, int col, LONG line);

  // Shows the document's events bar or display-montage bar (anything else is reported): floating at the
  // place its information keeps, or docked at the right edge next to the other bar when that one is docked
  // and visible, with the saved docked width unless keepWidth.
  void PlaceDialogBar(CControlBar* bar, BOOL floating, BOOL keepWidth);
  // The docked and visible dialog bars of the document stand at the right edge of the client area, one
  // above the other in the order they have; then the framework's layout.
  void RecalcLayout(BOOL bNotify = TRUE) override;

 protected:
  // The splitter: dynamic, at most 2 x 2 panes of at least 16 x 16 pixels, the first pane's id.
  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  // Dragging the frame's border: the view of the first pane follows each step (its zoom keeps its scale).
  afx_msg void OnSizing(UINT fwSide, LPRECT pRect);
  afx_msg void OnPaneSync();
  afx_msg void OnUpdatePaneSync(CCmdUI* pCmdUI);
  afx_msg void OnUpdateRemoveSplit(CCmdUI* pCmdUI);
  afx_msg void OnAbsorbedCommand();
  // Auto Save (33106): dialog 187 on the main frame's values; a change starts (1625) or stops (1626) the
  // active view's saving, and the choice is kept in "Auto Save" of the program ini.
  afx_msg void OnAutoSave();
  // The menu of the main frame's menu bar, else of the frame's own menu, that holds the command; null when
  // none does.
  HMENU FindMenuWithAnchor(UINT command);
  DECLARE_MESSAGE_MAP()

 private:
  void OnFirstActivation();
  // "<REVOPENDOC>" with the trend workspace and the recording, sent or queued.
  static void SendOpenDocument(const CString& workspacePath, const CString& recording);


 private:
  CDocument* m_pDocument = nullptr;
  CSplitterWndEx m_wndSplitter;
  BOOL m_bPaneSync = FALSE;
  BOOL m_bFirstActivation = TRUE;
  CMenu m_menu;
  BOOL m_bInBarLayout = FALSE;  // the dialog bars are being docked by RecalcLayout
};
