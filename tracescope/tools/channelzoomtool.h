// CChannelZoomTool ("Cha&nnel Zoom"): a vertical bar over a run of adjacent rows, dragged downwards from the
// first row to the last, which a zoom window as wide as the view shows enlarged. The first completed drag
// opens the zoom window, later drags choose other rows. The view refreshes the tool after every change of
// the page, forwards the zoom window's notifications to it and keeps the window and the bar in place while
// the view is resized. The zoom factor, the window's factors and whether its tool bar shows are kept in the
// configuration between uses. The tool owns its zoom window. Main thread only.
#pragma once

#include "platform/base/geometry.h"
#include "tracescope/tools/tracetool.h"

class CEEGZoomFrame;

class CChannelZoomTool : public CTraceTool {
  DECLARE_DYNCREATE(CChannelZoomTool)
 public:
  CChannelZoomTool();
  ~CChannelZoomTool() override;

  BOOL Attach(CTraceView* pView, UINT nCommandId) override;
  // A double click drags as a press does.
  BOOL OnLButtonDown(int x, int y, BOOL bDoubleClick) override;
  // Draws the bar of a drag that went down or stayed on its row (FALSE also gives the view the channel
  // zoom pointer).
  void Show(BOOL bShow) override;
  void OnEndDrag(BOOL bCompleted) override;

  // Brings the zoom window up to date with the page: the same rows at the bar's x.
  virtual void Refresh();
  // Stores the zoom settings and closes the zoom window; bAlreadyGone when the window is being destroyed.
  virtual void CloseZoomFrame(BOOL bAlreadyGone);
  // The last pointer position becomes (-1, -1) (the zoom window is gone).
  virtual void ResetCursor();
  // The zoom window's drawing area became size (width and height): its factors of the client area.
  virtual void OnZoomSizeChanged(const CSize* size, UINT nZoom);
  // The zoom window's rectangle in screen coordinates (empty without a window) and the bar's ends.
  void GetZoomPlacement(CRect& rcWindow, CRect& rcCursor);
  // Places the window and the bar's top at fractions of the view's new client width and height.
  void RestorePlacement(float fWindowX, float fWindowY, float fCursorX, float fCursorY);

 protected:
  // The bar's ends at the current x, from the top of the pressed row's band to the bottom of the current
  // row's.
  void PlaceBar();

  CEEGZoomFrame* m_pZoomFrame;
  float m_fCursorFactorX;
  float m_fCursorFactorY;
  CRect m_rcView;
  CPoint m_ptLastCursor;
  UINT m_nZoomFactor;
  CPoint m_ptBarTop;
  CPoint m_ptBarBottom;

 private:
  void ReadSettings();
  int m_bShowBar = 0;
};
