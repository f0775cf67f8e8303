// CChannelZoomTool ("Cha&nnel Zoom"): a vertical bar over a run of adjacent rows, which a zoom window as
// wide as the view shows enlarged. The view refreshes the tool after every change of the page, forwards
// the zoom window's notifications to it and keeps the window and the bar in place while the view is
// resized.
//
// Until its bar and its zoom window are built the tool refuses to attach, so its command leaves no tool;
// the operations the view calls on it do nothing.
#pragma once

#include "platform/base/geometry.h"
#include "tracescope/tools/tracetool.h"

class CChannelZoomTool : public CTraceTool {
  DECLARE_DYNCREATE(CChannelZoomTool)
 public:
  BOOL Attach(CTraceView* pView, UINT nCommandId) override;

  // Brings the zoom window up to date with the page.
  virtual void Refresh();
  // Stores the zoom settings and closes the zoom window; bAlreadyGone when the window is being destroyed.
  virtual void CloseZoomFrame(BOOL bAlreadyGone);
  // The last pointer position becomes (-1, -1) (the zoom window is gone).
  virtual void ResetLastPoint();
  // The zoom window's drawing area became size (width and height) at zoom factor nZoom.
  virtual void OnZoomResized(const CSize* size, UINT nZoom);
  // The zoom window's rectangle in screen coordinates (empty without a window) and the bar's ends.
  void GetZoomPlacement(CRect& rcWindow, CRect& rcCursor);
  // Places the window and the bar at fractions of the view's new client width and height.
  void RestorePlacement(float fWindowX, float fWindowY, float fCursorX, float fCursorY);
};
