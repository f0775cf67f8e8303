// CLivePlotView: the trend document's only view. Its client area is the parent of the graph windows of the
// document's active workspace, which lays them out in it (lpworkspace.h) and hands it the layout: the
// counts and places of the graphs, the height of the X axis under the last trend graph and the selected
// graph.
//
// The view paints the frames around the graphs: every graph's rectangle in RGB(180, 180, 180), three lines
// under the digital row, and the selected graph's in RGB(232, 106, 28) with a pen 2 pixels wide. Its timer
// 3 drives the document's refresh; a size change arranges the graphs again.
//
// Its timer 10 is the auto-refresh timer. Keys: Tab steps the selection through the graphs and none; Left and
// Right reach the last trend graph as the Up and Down arrows with the cursor tool, and move the selected
// trend graph one pixel up or down with the move tool; the arrows Up and Down are dropped. The context menu
// of the view's background and of the graphs offers the time scales, the graphs' moves and edits, their
// removal and the insertion of candidates, with the refresh suspended while it is open.
//
// Printing: the active workspace's trend graphs page by page, the shown seconds on each page, under a
// header "LivePlot Arbeitsbereich: " with the title, the patient and the time mode, and above a footer with
// the catalogue's institute and "Page n of m". The print dialog offers no selection, copies and collation
// only where the printer has them, and no print to file; it is the program's registered one
// (workspacedialogs.h) when there is one, the platform's otherwise.
//
// The refresh step runs on the document's calculation thread, while a cursor belongs to the window thread:
// the step posts kRefreshCursor (wParam 1 wait, 0 arrow) and the view sets the cursor.
#pragma once

#include "liveplot/graphs/graphlinks.h"
#include "platform/ui/docview.h"
#include "platform/ui/menu.h"
#include "platform/ui/windowdefs.h"

class CLivePlotDoc;
class CLPWorkspace;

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

  // The view's timer 10 with that period.
  void SetAutoRefreshTimer(int milliseconds);

  // The context menu of the graph of that name (empty: of the view's background) at the point of the graph
  // window (of the view for the background), whose window kind is given; the chosen command runs.
  void ShowContextMenu(const CString& name, CPoint point, int kind) override;
  // The menu of the last right click: gone (before a new one and when the document closes).
  void DestroyContextMenu();
  CString GetContextGraphName() const { return m_strContextGraph; }
  CPoint GetContextPosition() const { return m_contextPosition; }

  // Printing. The footer's institution (the catalogue's institute, "Korvanta" without a catalogue), set by
  // the print commands.
  CString GetInstitution() const { return m_strInstitution; }
  // The header of the printed pages.
  CString GetHeaderText();
  // The rectangles of the header (at the top) and of the footer (at the bottom) of the page, each text
  // word-wrapped in the print font across the page less 4 pixels on each side.
  void HeaderFooterRects(CDC* dc, const CString& header, const CString& footer, CRect* headerRect,
                         CRect* footerRect);
  BOOL OnPreparePrinting(CPrintInfo* info) override;
  void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
  void OnPrint(CDC* dc, CPrintInfo* info) override;
  void OnEndPrintPreview(CDC* dc, CPrintInfo* info, POINT point, CView* view) override;
  void OnInitialUpdate() override;
  void OnUpdate(CView* sender, LPARAM hint, CObject* object) override;

 protected:
  void OnDraw(CDC* dc) override;
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnRButtonDown(UINT flags, CPoint point);
  afx_msg LRESULT OnRefreshCursor(WPARAM wait, LPARAM);
  afx_msg void OnPrintCommand();
  afx_msg void OnPrintPreviewCommand();
  afx_msg void OnUpdatePrint(CCmdUI* ui);
  afx_msg void OnNextGraph();
  afx_msg void OnLeft();
  afx_msg void OnRight();
  afx_msg void OnNextWindow();
  DECLARE_MESSAGE_MAP()

 private:
  // The active workspace of the document, or null.
  CLPWorkspace* ActiveWorkspace() const;
  // The catalogue's institute, or "Korvanta".
  static CString CatalogueInstitute();
  // Left (up) or right (down): the arrow for the cursor tool, the move for the move tool.
  void StepSelected(bool up);
  // Builds and tracks the context menu, then runs the chosen command.
  void RunContextMenu(const CString& name, CPoint point, int kind);
  void RunContextCommand(UINT command, const CString& name);

  int m_nXAxisHeight = 0;
  int m_nSelectedGraph = -1;
  UINT_PTR m_nRefreshTimer = 0;
  CString m_strContextGraph;
  CPoint m_contextPosition{0, 0};
  CMenu m_contextMenu;
  CString m_strInstitution;
};
