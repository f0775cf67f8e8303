// CTracePane: the child window of a splitter pane that holds one trace view under its channel bar. The
// trace view makes its pane with the arguments the splitter gave the view and sits inside it with the
// pane's own id; the pane lays its channel bar out with the view filling the rest, passes the shared scroll
// bar's messages, the channel bar's commands and the splitter's initial update on to the view, and deletes itself when its window goes.
// Main thread only.
#pragma once

#include "platform/ui/window.h"
#include "workbench/reviewbars/chnnlbar.h"

class CTraceView;

class CTracePane : public CWnd {
 public:
  // The channel bar's id and the range of its commands.
  static constexpr UINT kChannelBarId = 61372;
  static constexpr UINT kLastChannelBarCommand = 61398;

  CTracePane() = default;
  // Destroys the channel bar.
  ~CTracePane() override;

  // The pane's window with the splitter's arguments (no creation context). A pane whose window was made
  // deletes itself when the window is destroyed.
  BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID, void* pContext = nullptr) override;
  void SetView(CTraceView* view) { m_pView = view; }
  CTraceView* GetView() const { return m_pView; }
  CChannelBar& GetChannelBar() { return m_wndChannelBar; }
  // The channel bar at the left, the view (the pane's own id) in the rest.
  void RecalcLayout();

 protected:
  void PostNcDestroy() override;
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnChannelBarCommand(UINT nID);
  // A splitter hands a new pane its initial update; the view inside takes it (once).
  afx_msg LRESULT OnInitialUpdate(WPARAM wParam, LPARAM lParam);
  // The tool tip's text requests (both character sets) are the view's to answer.
  afx_msg BOOL OnToolTipText(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
  // The view stops its timers and tools before the pane and the view go.
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CTraceView* m_pView = nullptr;
  CChannelBar m_wndChannelBar;
  BOOL m_bDeleteWithWindow = FALSE;
};
