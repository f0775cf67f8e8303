// Splitter windows: a window divided into rows and columns of panes, usually views of one document.
//
// A static splitter has a fixed grid, each pane made by CreateView. A dynamic splitter starts with one
// pane and can be split up to its maximum rows and columns: the user drags a split box (at the start of
// the shared scroll bars) or a splitter bar, and each new pane is a view of the class the creation context
// named, on the document of the active pane. Panes have the control ids AFX_IDW_PANE_FIRST + 16 x row +
// column; with the scroll styles the splitter holds one horizontal scroll bar per column
// (AFX_IDW_HSCROLL_FIRST + column) and one vertical bar per row (AFX_IDW_VSCROLL_FIRST + row), which the
// views of that column or row share (CView::GetScrollBarCtrl) and whose messages reach each of them.
//
// Tracking: a press on a box or bar (or StartTracking with its hit code) captures the mouse and shows an
// inverted tracker; the release ends it in SplitRow/SplitColumn (boxes) or a new row height or column
// width (bars); Escape cancels. A bar dragged to less than the minimum pane size removes that row or
// column. The operations are virtual so that a program's splitter can narrow them.
//
// UI thread only. The splitter does not delete itself; its panes do (views delete themselves).
#pragma once

#include "platform/ui/docview.h"

// The dynamic-split style (the window style's low word).
#define SPLS_DYNAMIC_SPLIT 0x0001

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CSplitterWnd : public CWnd {
  DECLARE_DYNAMIC(CSplitterWnd)
 public:
  CSplitterWnd();
  ~CSplitterWnd() override;

  // A dynamic splitter of at most nMaxRows x nMaxCols (each 1 or 2) panes of at least sizeMin; its first
  // pane is the view of pContext's view class. WS_HSCROLL/WS_VSCROLL in dwStyle ask for shared scroll bars.
  BOOL Create(CWnd* pParentWnd, int nMaxRows, int nMaxCols, SIZE sizeMin, CCreateContext* pContext,
              DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | SPLS_DYNAMIC_SPLIT,
              UINT nID = AFX_IDW_PANE_FIRST);
  // A static splitter of nRows x nCols (each 1 to 16); every pane is then made with CreateView.
  BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                    UINT nID = AFX_IDW_PANE_FIRST);
  // Makes the pane (row, col) a window of pViewClass (a CWnd made by its run-time class) with the pane's id;
  // sizeInit is its ideal size. FALSE when the class makes no window.
  virtual BOOL CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext);

  int GetRowCount() const { return m_nRows; }
  int GetColumnCount() const { return m_nCols; }
  void GetRowInfo(int row, int& cyCur, int& cyMin) const;
  void SetRowInfo(int row, int cyIdeal, int cyMin);
  void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
  void SetColumnInfo(int col, int cxIdeal, int cxMin);
  DWORD GetScrollStyle() const;
  void SetScrollStyle(DWORD dwStyle);

  CWnd* GetPane(int row, int col) const;
  BOOL IsChildPane(CWnd* pWnd, int* pRow, int* pCol);
  int IdFromRowCol(int row, int col) const { return AFX_IDW_PANE_FIRST + row * 16 + col; }
  // The pane of the frame's active view (or of the focus) with its row and column; null when neither is
  // one of this splitter's panes.
  virtual CWnd* GetActivePane(int* pRow = nullptr, int* pCol = nullptr);
  virtual void SetActivePane(int row, int col, CWnd* pWnd = nullptr);

  // Splits off a new last row below cyBefore pixels of the row above (a new column right of cxBefore);
  // FALSE without the dynamic style, at the maximum, or when either part would be below the minimum.
  virtual BOOL SplitRow(int cyBefore);
  virtual BOOL SplitColumn(int cxBefore);
  virtual void DeleteRow(int rowDelete);
  virtual void DeleteColumn(int colDelete);
  virtual void DeleteView(int row, int col);
  // The frame's active view moves to the next pane (bPrev: the previous one), row by row, wrapping.
  virtual void ActivateNext(BOOL bPrev = FALSE);
  virtual BOOL CanActivateNext(BOOL bPrev = FALSE);
  // Starts tracking from the keyboard: the intersection, a bar or the split boxes, whichever exists.
  virtual BOOL DoKeyboardSplit();
  virtual void RecalcLayout();

  // Hit codes of the tracking.
  enum HitTestValue {
    noHit = 0,
    vSplitterBox = 1,
    hSplitterBox = 2,
    bothSplitterBox = 3,
    vSplitterBar1 = 101,
    vSplitterBar15 = 115,
    hSplitterBar1 = 201,
    hSplitterBar15 = 215,
    splitterIntersection1 = 301,
    splitterIntersection225 = 525
  };

 protected:
  struct CRowColInfo {
    int nMinSize;
    int nIdealSize;
    int nCurSize;
  };

  // The keyboard split for these counts of rows and columns, now and at most: the target is chosen from
  // them as DoKeyboardSplit says, tracking starts and the pointer is put on the tracker. FALSE when
  // nothing can be tracked.
  BOOL KeyboardSplit(int nRows, int nCols, int nMaxRows, int nMaxCols);
  // The pane after (bPrev: before) row, col, row by row, wrapping at either end of the grid.
  void StepPane(BOOL bPrev, int& row, int& col) const;
  virtual int HitTest(CPoint pt) const;
  virtual void StartTracking(int ht);
  virtual void StopTracking(BOOL bAccept);
  virtual void OnInvertTracker(const CRect& rect);
  virtual void OnDrawSplitter(CDC* pDC, int nType, const CRect& rect);
  virtual void TrackRowSize(int y, int row);
  virtual void TrackColumnSize(int x, int col);
  // The panes' area: the client area without the shared scroll bars.
  void GetInsideRect(CRect& rect) const;
  // The rectangle of a hit code's box or bar, in client coordinates (empty when there is none).
  void GetHitRect(int ht, CRect& rect) const;
  BOOL CreateScrollBarCtrl(DWORD dwStyle, UINT nID);
  BOOL CreateCommon(CWnd* pParentWnd, SIZE sizeMin, DWORD dwStyle, UINT nID);

  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg LRESULT OnCancelMode(WPARAM, LPARAM);
  afx_msg LRESULT OnCaptureChanged(WPARAM, LPARAM);

  // The view class of new panes of a dynamic splitter.
  CRuntimeClass* m_pDynamicViewClass = nullptr;
  int m_nMaxRows = 1;
  int m_nMaxCols = 1;
  int m_nRows = 1;
  int m_nCols = 1;
  CSize m_sizeMin{0, 0};
  BOOL m_bHasHScroll = FALSE;
  BOOL m_bHasVScroll = FALSE;
  CRowColInfo* m_pRowInfo = nullptr;
  CRowColInfo* m_pColInfo = nullptr;
  // Sizes in pixels: the splitter bar and the gap it takes between panes.
  int m_cxSplitter = 6;
  int m_cySplitter = 6;
  int m_cxSplitterGap = 6;
  int m_cySplitterGap = 6;

  // Tracking state: the bar or box being tracked, where its tracker is (and the second one of an
  // intersection or of both boxes), the rectangle it may move in, and the offset of the mouse from the
  // tracker's top-left corner.
  BOOL m_bTracking = FALSE;
  BOOL m_bTracking2 = FALSE;
  int m_htTrack = noHit;
  CPoint m_ptTrackOffset{0, 0};
  CRect m_rectLimit{0, 0, 0, 0};
  CRect m_rectTracker{0, 0, 0, 0};
  CRect m_rectTracker2{0, 0, 0, 0};

  DECLARE_MESSAGE_MAP()

 private:
  struct Axis;
  CCreateContext PaneContext();
  BOOL SplitAlong(const Axis& a, int before);
  void DeleteAlong(const Axis& a, int index);
  void TrackAlong(const Axis& a, int pos, int i);
  void ScrollAlong(const Axis& a, UINT message, WPARAM wParam, CScrollBar* bar);
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
