// CLivePlotView: the trend document's only view. Its client area is the parent of the graph windows of the
// document's active workspace, which lays them out in it (lpworkspace.h) and hands it the layout: the
// counts and places of the graphs, the height of the X axis under the last trend graph and the selected
// graph.
//
// The view paints the frames around the graphs: every graph's rectangle in RGB(180, 180, 180), three lines
// under the digital row, and the selected graph's in RGB(232, 106, 28) with a pen 2 pixels wide. Its timer
// 3 drives the document's refresh; a size change arranges the graphs again.
//
// The refresh step runs on the document's calculation thread, while a cursor belongs to the window thread:
// the step posts kRefreshCursor (wParam 1 wait, 0 arrow) and the view sets the cursor.
#pragma once

#include "liveplot/graphs/graphlinks.h"
#include "platform/ui/docview.h"
#include "platform/ui/windowdefs.h"

class CLivePlotDoc;

class CLivePlotView : public CView, public IGraphView {
  DECLARE_DYNCREATE(CLivePlotView)

 public:
  static constexpr UINT kRefreshCursor = WM_APP + 0x131;

  CLivePlotView();
  ~CLivePlotView() override;

  CLivePlotDoc* GetDocument() const;

  // Stores the X-axis height and the selected graph and repaints the whole client area.
  void SetLayout(int digitalCount, int trendCount, const int* digitalPlaces, const int* trendPlaces, int xAxisHeight,
                 int selectedGraph);
  int GetXAxisHeight() const { return m_nXAxisHeight; }
  // The view's timer 3 with that period, and stopped (a failure to stop it beeps).
  void SetRefreshTimer(int milliseconds);
  void KillRefreshTimer();
  int GetSelectedGraph() const { return m_nSelectedGraph; }

  // Not built yet, and doing nothing: the graphs' context menu.
  void ShowContextMenu(const CString& name, CPoint point, int kind) override;

 protected:
  void OnDraw(CDC* dc) override;
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg LRESULT OnRefreshCursor(WPARAM wait, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  int m_nXAxisHeight = 0;
  int m_nSelectedGraph = -1;
  UINT_PTR m_nRefreshTimer = 0;
};
