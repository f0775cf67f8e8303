// CSectionWnd: a span of clock time laid out as a stack of rows of a fixed number of seconds each, like
// the lines of a page of text, with a column of row-start labels at the left and one of row-end labels at
// the right. Each row is split into horizontal bands; the owner draws bars over time spans into them
// (DrawBar from its DrawRange), marks one span (inverted over every band but the last) and hears the clock
// time under the mouse through OnTimeClick. Rows are 20 pixels high; the vertical scroll bar moves row by
// row through the whole span. Abstract: the owner derives the drawing and the clicks. Main thread only.
#pragma once

#include <vector>

#include "commons/datetime.h"
#include "platform/ui/window.h"

class CDC;
class CScrollBar;

class CSectionWnd : public CWnd {
 public:
  // The whole span the window can show, its zoom (seconds per row, visible rows) and the number of bands
  // per row. The window shows the span from its begin and has no mark.
  CSectionWnd(const CSDateTime& tRangeBegin, const CSDateTime& tRangeEnd, UINT nSecondsPerRow, UINT nRows,
              UINT nBands);
  ~CSectionWnd() override;
  CSectionWnd(const CSectionWnd&) = delete;
  CSectionWnd& operator=(const CSectionWnd&) = delete;

  using CWnd::Create;
  // The window as a visible child with border, vertical scroll bar and tab stop, on the plain window
  // class. TRUE when it exists.
  BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nID);

  // Changes the zoom, lays the window out again and repaints all of it.
  void SetZoom(UINT nSecondsPerRow, UINT nRows);
  // Changes the number of bands per row (at least one) and repaints all of the window.
  void SetBands(UINT nBands);

  // The marked span; both ends are the null date-time when there is none.
  void GetMark(CSDateTime& tBegin, CSDateTime& tEnd) const;
  // Moves the mark (a begin equal to the end marks one pixel column).
  void SetMark(const CSDateTime& tBegin, const CSDateTime& tEnd);
  void ClearMark();
  // Repaints the rows that the span touches, with background.
  void InvalidateRange(const CSDateTime& t1, const CSDateTime& t2);

  // Fills the pieces of the span in the band with the colour; the number of pieces.
  int DrawBar(CDC* pDC, const CSDateTime& tBegin, const CSDateTime& tEnd, UINT nBand, COLORREF color);

  // Scrolling as the scroll bar's SB_TOP, SB_BOTTOM, SB_PAGEUP and SB_PAGEDOWN do it.
  void ScrollToTop();
  void ScrollToBottom();
  void ScrollPageUp();
  void ScrollPageDown();

  // What the window shows (for the owner and for checks).
  CSDateTime GetFirstShown() const { return m_tFirstShown; }
  CSDateTime GetLastShown() const { return m_tLastShown; }
  UINT GetSecondsPerRow() const { return m_nSecondsPerRow; }
  UINT GetRows() const { return m_nRows; }
  int GetTotalRows() const { return m_nTotalRows; }
  const CRect& GetStripRect() const { return m_rcStrip; }
  const CRect& GetLeftLabelRect() const { return m_rcLeftLabels; }
  const CRect& GetRightLabelRect() const { return m_rcRightLabels; }
  // The pieces of the span [t1, t2] (t1 not after t2) in the band, one per row touched.
  std::vector<CRect> RowPieces(const CSDateTime& t1, const CSDateTime& t2, UINT nBand);
  // The clock time under a point of the client area (points outside the strip are clamped into it).
  CSDateTime TimeAtPoint(CPoint point) const;
  // Offset of a band from its row's top and its height.
  int BandOffset(UINT nBand) const;
  int BandHeight(UINT nBand) const;

 protected:
  // Draws everything that falls between the two times.
  virtual void DrawRange(CDC* pDC, const CSDateTime& tFrom, const CSDateTime& tTo) = 0;
  // The mouse reports a clock time: TRUE on the button press, FALSE while dragging and on release.
  virtual void OnTimeClick(const CSDateTime& time, BOOL bButtonDown) = 0;

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  // Fills m_pRowRects with the pieces of [t1, t2] in the band; their count.
  int CutIntoRows(CSDateTime t1, CSDateTime t2, UINT nBand);
  CPoint PointOfTime(CSDateTime time, UINT nBand) const;
  int RowTop(int nRow) const;
  // The strip width used in divisions: at least one pixel.
  int DivisorWidth() const;
  int TopRow() const;
  void Layout();
  void BringMarkIntoView();
  void InvertMark(CDC* pDC, CSDateTime tBegin, CSDateTime tEnd);
  void ScrollTo(UINT nSBCode, UINT nPos);
  void AllocateRowRects();
  CFont* ParentFont() const;

  CRect m_rcLeftLabels;
  CRect m_rcRightLabels;
  CRect m_rcStrip;
  CSDateTime m_tRangeBegin;
  CSDateTime m_tRangeEnd;
  CSDateTime m_tFirstShown;
  CSDateTime m_tLastShown;
  UINT m_nSecondsPerRow;
  UINT m_nRows;
  int m_nTotalRows;
  int m_nRowHeight;
  UINT m_nBands;
  double m_dSecondsPerPixel;
  CSDateTime m_tMarkBegin;
  CSDateTime m_tMarkEnd;
  CRect* m_pRowRects;
};
