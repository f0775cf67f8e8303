// CEEGZoomFrame: a small captioned frame inside the trace view that shows a piece of the traces
// magnified, in one of two modes chosen when it is made:
// - EEG zoom: the view draws its whole trace area magnified by the factor (2 to 8 in steps of 2) into a
//   bitmap once; the frame shows the part under the zoom cursor, so a cursor move copies another part.
// - Channel zoom: the view draws a range of channels around a sample position, magnified vertically by
//   the factor (1 to 64, doubling), into a bitmap as wide as the trace area; the frame spans the view's
//   width and moves only up and down.
// The frame never draws traces: it sends the view the WM_ZOOM_* messages below and the view draws into the
// memory context it is handed, inside the send. The zoom tool makes the frame with new, checks IsCreated,
// and calls UpdateBitmap, OnUpdateWindow and UpdateCursor (UpdateChannelCursor) whenever the page, the
// display or the cursor changes. The frame deletes itself after its window is destroyed; the tool forgets
// it on WM_ZOOM_CLOSING. Main thread only.
#pragma once

#include <cstdint>

#include "platform/base/coll_ob.h"
#include "platform/ui/frame.h"

class CEEGZoomBar;
class CEEGZoomWnd;

// The messages to the view. wParam and lParam are as wide as pointers and carry them unchanged.
// WM_ZOOM_DRAWPAGE: wParam the memory context (CDC*) holding the EEG zoom bitmap, lParam the factor.
#define WM_ZOOM_DRAWPAGE (WM_USER + 400)
// WM_ZOOM_CLOSING: wParam 1; the frame's window is being destroyed.
#define WM_ZOOM_CLOSING (WM_USER + 401)
// WM_ZOOM_RESIZED: wParam a CSize* (width and height of the zoom area), lParam the factor.
#define WM_ZOOM_RESIZED (WM_USER + 402)
// WM_ZOOM_CLOSED: right after WM_ZOOM_CLOSING.
#define WM_ZOOM_CLOSED (WM_USER + 403)
// WM_ZOOM_DRAWCHANNELS: wParam the memory context holding the channel zoom bitmap, lParam an
// EEGZOOMCHANNELS* (eegzoomwnd.h).
#define WM_ZOOM_DRAWCHANNELS (WM_USER + 404)
// WM_ZOOM_REFRESH: the view recomputes the zoom cursor and refreshes the frame.
#define WM_ZOOM_REFRESH (WM_USER + 405)

class CEEGZoomFrame : public CFrameWnd {
  DECLARE_DYNAMIC(CEEGZoomFrame)
 public:
  // The commands: zoom in and out (also as the bar sends them) and showing or hiding the bar.
  static constexpr UINT kZoomIn = 2325;
  static constexpr UINT kZoomOut = 2326;
  static constexpr UINT kDisplayBar = 2328;
  // The factors each mode allows.
  static constexpr UINT kEEGZoomMin = 2;
  static constexpr UINT kEEGZoomMax = 8;
  static constexpr UINT kChannelZoomMin = 1;
  static constexpr UINT kChannelZoomMax = 64;
  // The smallest height the frame may be sized to.
  static constexpr int kMinHeight = 100;

  // EEG zoom over the trace area rcClient of pView (its client coordinates), the frame at rcFrame, the
  // zoom cursor at rcCursor. rcFrame comes back grown by the bar's height above and below: where the frame
  // was placed.
  CEEGZoomFrame(CWnd* pView, CRect& rcFrame, CRect& rcCursor, CRect& rcClient, CStringArray& labels,
                CWordArray& labelFlags, UINT nZoom, int bShowBar);
  // Channel zoom of the channels nFirst to nLast around the sample position nStart.
  CEEGZoomFrame(CWnd* pView, UINT nFirst, UINT nLast, int64_t nStart, CRect& rcFrame, CRect& rcClient,
                CStringArray& labels, CWordArray& labelFlags, UINT nZoom, int bShowBar);
  ~CEEGZoomFrame() override;

  // Non-zero when the frame and the zoom window exist; the caller checks it after construction.
  int IsCreated() const { return m_bCreated; }
  // Prepares the bitmap when it is not ready and repaints; 0 only when an EEG zoom bitmap could not be
  // made.
  int OnUpdateWindow();
  // A new trace area: the bitmap is drawn again at the next update; a channel zoom frame is placed anew.
  void UpdateBitmap(CRect& rcClient);
  void UpdateCursor(CRect& rcCursor, CStringArray& labels, CWordArray& labelFlags);
  void UpdateChannelCursor(UINT nFirst, UINT nLast, int64_t nStart, CStringArray& labels, CWordArray& labelFlags);

  UINT GetZoomFactor() const { return m_nZoom; }
  int GetIsChannelZoom() const { return m_bChannelZoom; }
  // The bar's client height, 0 while the bar is hidden.
  UINT GetBarHeight() const { return m_nBarHeight; }

  void ZoomIn() { OnZoomIn(); }
  void ZoomOut() { OnZoomOut(); }
  void DisplayBar() { OnDisplayBar(); }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnZoomIn();
  afx_msg void OnZoomOut();
  afx_msg void OnDisplayBar();
  afx_msg void OnUpdateDisplayBar(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  void Construct(CRect& rcFrame, const CRect& rcClient, const CRect* rcCursor, CStringArray& labels,
                 CWordArray& labelFlags);
  UINT BarClientHeight() const;
  // The factor changed: the zoom window, the title (channel zoom) and the view hear of it.
  void ZoomChanged();
  // The client area less the bar.
  CRect ZoomArea() const;
  void FitZoomWindow(const CRect& rcZoom);
  // Channel zoom: the frame spans the trace area's width and stays within its height.
  void PlaceChannelZoom();
  void SendResized();

  CEEGZoomBar* m_pBar = nullptr;
  CEEGZoomWnd* m_pWnd = nullptr;
  CWnd* m_pView = nullptr;
  UINT m_nZoom = 2;
  UINT m_nBarHeight = 0;
  CRect m_rcClient;
  int m_bChannelZoom = 0;
  UINT m_nFirstChannel = 0;
  UINT m_nLastChannel = 0;
  int64_t m_nStart = 0;
  // At construction: the bar is to show; after the first toggle: the bar is hidden.
  int m_bBarState = 0;
  int m_bCreated = 0;
  int m_bReady = 0;
  // Set while OnSize applies its own placement, so that the size it causes is not handled twice.
  int m_nSizing = 0;
};
