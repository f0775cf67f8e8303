// CMainFrame: the trend program's MDI main window. It holds the status bar (pane 1 shows the cursor and
// section times of the active workspace), counts the open documents and hands the end of a calculation
// pass (WM_USER+1, lParam the document) to its document on the window thread; a document that closed
// meanwhile is known to the application's object tracker, and its completion is dropped.
//
// The workspaces ask whether the frame shows the ICU view, the frame of an intensive-care station; without
// a main frame (a workspace used on its own, as in the tests) none shows. Tests set the answer through the
// setter below. Main thread only.
#pragma once

#include "liveplot/shell/icutoolbars.h"
#include "liveplot/shell/toolbars.h"
#include "platform/base/types.h"
#include "platform/ui/mdi.h"
#include "platform/ui/statusbar.h"

class CMainFrame : public CMDIFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)

 public:
  // The end of a calculation pass, posted by the document's calculation thread.
  static constexpr UINT kCalculationDone = WM_USER + 1;
  // The status bar's control id.
  static constexpr UINT kStatusBarId = 59393;

  CMainFrame();
  ~CMainFrame() override;

  // TRUE while the frame shows the ICU view.
  static BOOL IsICUView();
  // Tests only.
  static void SetICUViewForTesting(BOOL shown);

  // The pane's text (a single blank for an empty one), repainted at once.
  void SetStatusText(int pane, const CString& text);
  CString GetStatusText(int pane) const;
  // One open document more (TRUE) or less.
  void UpdateDocumentCount(BOOL add);
  int GetDocumentCount() const { return m_nDocumentCount; }
  // The ICU toolbars' time scale; there are no ICU toolbars yet.
  void UpdateICUTimeScale() {}
  // Hides or shows the frame's bars (around the print preview); of them there is the status bar yet.
  void ShowControlBars(BOOL show);
  // Tells the peer program that the program ends: stops the activation timer (frame timer 2). Without a
  // link to a peer (independent use) nothing is sent.
  void SendCloseCommand();
  // The frame's activation timer.
  static constexpr UINT_PTR kActivationTimer = 2;
  // The running program's main frame, or null.
  static CMainFrame* Get();

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnClose();
  afx_msg LRESULT OnCalculationDone(WPARAM, LPARAM document);
  DECLARE_MESSAGE_MAP()

 private:
  CStatusBar m_wndStatusBar;
  int m_nDocumentCount = 0;

 public:
  // The graph and CDS tool bars (the child frame refills the one and shows or hides the other).
  CGraphBar* GetGraphBar() { return &m_wndGraphBar; }
  CCDSBar* GetCDSBar() { return &m_wndCDSBar; }
  // What the child frame asks and sets of the frame's layout: the stripped flag (no caption, no menu, the
  // standard bars hidden), the layout flag (1 beside the peer, 0 above it) and the maximise-box mark.
  void SetStripped(BOOL stripped) { m_bStripped = stripped; }
  BOOL IsStripped() const { return m_bStripped; }
  void SetLayoutFlag(int layout) { m_nLayout = layout; }
  int GetLayoutFlag() const { return m_nLayout; }
  void SetMaxBoxMark(BOOL mark) { m_bMaxBoxMark = mark; }
  BOOL GetMaxBoxMark() const { return m_bMaxBoxMark; }
  // Beside a peer program outside the ICU view: the CDS tool bar docked on the left of a stripped frame in
  // the beside layout, else on top, and shown; or hidden. In every mode the frame is laid out again.
  void ShowCDSBar(BOOL show);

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
  int m_nLayout = 0;
  BOOL m_bStripped = FALSE;
  BOOL m_bMaxBoxMark = FALSE;
};
