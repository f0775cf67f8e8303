// CLivePlotView: the trend document's only view. Its client area is the parent of the graph windows of the
// document's active workspace, which lays them out in it (lpworkspace.h) and hands it the layout: the
// counts and places of the graphs, the height of the X axis under the last trend graph and the selected
// graph.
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
  int GetSelectedGraph() const { return m_nSelectedGraph; }

  // Not built yet, and doing nothing: the graphs' context menu.
  void ShowContextMenu(const CString& name, CPoint point, int kind) override;

 protected:
  // The frames around the graphs are not drawn yet: the view paints its background only.
  void OnDraw(CDC* dc) override;
  afx_msg LRESULT OnRefreshCursor(WPARAM wait, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  int m_nXAxisHeight = 0;
  int m_nSelectedGraph = -1;
};
