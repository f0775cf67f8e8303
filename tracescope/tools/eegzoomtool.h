// CEEGZoomTool ("EEG &Zoom"): a rectangular zoom cursor on the page whose region a zoom window shows
// enlarged by the zoom factor. The first completed drag opens the zoom window, later drags move the cursor
// and bring the window up to date. The view refreshes the tool after every change of the page, forwards the
// zoom window's notifications to it and keeps the window and the cursor in place while the view is
// resized. The zoom factor, the cursor's factors and whether the window's tool bar shows are kept in the
// configuration between uses. The tool owns its zoom window. Main thread only.
#pragma once

#include "platform/base/geometry.h"
#include "tracescope/tools/tracetool.h"

class CEEGZoomFrame;

class CEEGZoomTool : public CTraceTool {
  DECLARE_DYNCREATE(CEEGZoomTool)
 public:
  CEEGZoomTool();
  ~CEEGZoomTool() override;

  BOOL Attach(CTraceView* pView, UINT nCommandId) override;
  // A double click drags as a press does.
  BOOL OnLButtonDown(int x, int y, BOOL bDoubleClick) override;
  // Draws the cursor (both values draw; FALSE also gives the view the zoom pointer).
  void Show(BOOL bShow) override;
  void OnEndDrag(BOOL bCompleted) override;

  // Brings the zoom window up to date with the page.
  virtual void Refresh();
  // Stores the zoom settings and closes the zoom window; bAlreadyGone when the window is being destroyed.
  virtual void CloseZoomFrame(BOOL bAlreadyGone);
  // The last cursor position becomes (-1, -1) (the zoom window is gone).
  virtual void ResetCursor();
  // The zoom window's drawing area became size (width and height) at zoom factor nZoom: the cursor takes
  // the size that the area shows.
  virtual void OnZoomSizeChanged(const CSize* size, UINT nZoom);
  // The zoom window's rectangle in screen coordinates (empty without a window) and the cursor rectangle.
  void GetZoomPlacement(CRect& rcWindow, CRect& rcCursor);
  // Places the window and the cursor's top-left corner at fractions of the view's new client width and
  // height.
  void RestorePlacement(float fWindowX, float fWindowY, float fCursorX, float fCursorY);
  // Lays out the zoom window's content again after the view was resized.
  void ResizeZoomContent();

 protected:
  // The cursor of the client area's size times the cursor factors, centred on the point.
  CRect CursorAround(CPoint centre) const;
  // The labels and wide flags of the page's rows under the cursor.
  void RowsUnderCursor(CStringArray& labels, CWordArray& wide) const;
  // Those, to the zoom window when it is ready.
  void UpdateFrameCursor();

  CEEGZoomFrame* m_pZoomFrame;
  float m_fCursorFactorX;
  float m_fCursorFactorY;
  float m_fFrameFactorX;
  float m_fFrameFactorY;
  CRect m_rcCursor;
  CRect m_rcView;
  CPoint m_ptLastCursor;
  UINT m_nZoomFactor;

 private:
  void ReadSettings();
  int m_bShowBar = 0;
};
