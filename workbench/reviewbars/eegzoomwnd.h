// CEEGZoomWnd: the zoom frame's child window under the bar. It keeps the magnified traces in a bitmap
// that the trace view draws (WM_ZOOM_DRAWPAGE, WM_ZOOM_DRAWCHANNELS, sent with a memory context that
// holds the bitmap) and paints the part under the zoom cursor (EEG zoom) or the top of it (channel zoom)
// with the channel labels over it. The bitmap stays valid until the factor, the trace area or the channel
// data change; a cursor move in EEG zoom only copies another part of it. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/coll_ob.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/window.h"


// The record that WM_ZOOM_DRAWCHANNELS carries in lParam: the channels first to last (inclusive) at the
// zoom factor, drawn nHeight pixels high around the sample position nCenter.
struct EEGZOOMCHANNELS {
  uint32_t nZoom;
  uint32_t nFirstChannel;
  uint32_t nLastChannel;
  int32_t nHeight;
  int64_t nCenter;
};
static_assert(sizeof(EEGZOOMCHANNELS) == 24 && offsetof(EEGZOOMCHANNELS, nCenter) == 16,
              "the trace view reads the channel record as 24 bytes with the centre at offset 16");

// Create takes the zoom window's own arguments and hides the window's on purpose; clang's warning about
// that is silenced for this class only.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CEEGZoomWnd : public CWnd {
  DECLARE_DYNAMIC(CEEGZoomWnd)
 public:
  // The channel number that stands for no channel: nothing is drawn for such a range.
  static constexpr UINT kNoChannel = 9999;
  // The window's background, behind the bitmap and the labels.
  static constexpr COLORREF kBackground = RGB(238, 243, 251);

  CEEGZoomWnd() = default;
  ~CEEGZoomWnd() override;

  // EEG zoom: a child of the frame at (0, nBarHeight), as wide as rcFrame and as high as rcFrame less
  // the bar, showing the part of the trace area rcClient under the zoom cursor rcCursor magnified by
  // nZoom. 0 when the window cannot be made.
  int Create(CWnd* pFrame, CWnd* pView, UINT nBarHeight, const CRect& rcFrame, const CRect& rcCursor,
             const CRect& rcClient, const CStringArray& labels, const CWordArray& labelFlags, UINT nZoom);
  // Channel zoom: the channels nFirst to nLast around the sample position nStart, magnified vertically.
  int Create(CWnd* pFrame, CWnd* pView, UINT nBarHeight, const CRect& rcFrame, const CRect& rcClient, UINT nFirst,
             UINT nLast, int64_t nStart, const CStringArray& labels, const CWordArray& labelFlags, UINT nZoom);

  // Prepares the bitmap when it is not ready and repaints at once; 0 only when an EEG zoom bitmap could
  // not be made (the window then shows why).
  int OnUpdateWindow();
  // A new zoom cursor and labels; the bitmap stays valid and nothing is repainted.
  void UpdateCursor(const CRect& rcCursor, const CStringArray& labels, const CWordArray& labelFlags);
  // New channels, position and labels: the label font is made anew and the bitmap is no longer ready.
  void UpdateChannelCursor(UINT nFirst, UINT nLast, int64_t nStart, const CStringArray& labels,
                           const CWordArray& labelFlags);
  // A new factor: the bitmap is no longer ready.
  void SetZoomFactor(UINT nZoom) {
    m_nZoom = nZoom;
    m_bReady = 0;
  }
  void SetClientRect(const CRect& rcClient) { m_rcClient = rcClient; }
  void SetBarHeight(UINT nBarHeight) { m_nBarHeight = nBarHeight; }
  // Moves the window to (0, bar height) with the width right - left and the height bottom - top.
  void Resize(int left, int top, int right, int bottom);

  int IsBitmapReady() const { return m_bReady; }

  // The y of each label's text in a zoom area nHeight pixels high: nLabels rows, a flagged label at the
  // bottom of its row (a missing flag counts as 0), the others centred for a text nTextHeight high; a label
  // that would land where the one before it did moves down by a row, and so do all after it.
  static std::vector<int> LabelRows(int nLabels, const CWordArray& labelFlags, int nHeight, int nTextHeight);

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  int CreateWindowAt(CWnd* pFrame, CWnd* pView, UINT nBarHeight, const CRect& rcFrame, const CRect& rcClient,
                     const CStringArray& labels, const CWordArray& labelFlags, UINT nZoom, LPCSTR lpszTitle);
  int PrepareEEGZoomBitmap();
  void PrepareChannelZoomBitmap();
  void DeleteBitmap();
  // The frame's client area less the bar: the part of the frame the zoom window fills.
  CRect ZoomArea() const;
  void SetFrameTitle();
  void DrawLabels(CDC& dc, int nHeight);
  void DrawNoMemory(CDC& dc, int nWidth, int nHeight);

  CWnd* m_pView = nullptr;
  CWnd* m_pFrame = nullptr;
  CBitmap* m_pBitmap = nullptr;
  UINT m_nZoom = 2;
  int m_bReady = 0;
  UINT m_nBarHeight = 0;
  CRect m_rcCursor;
  CRect m_rcClient;
  int m_bChannelZoom = 0;
  UINT m_nFirstChannel = kNoChannel;
  UINT m_nLastChannel = kNoChannel;
  int64_t m_nStart = 0;
  CStringArray m_labels;
  CWordArray m_labelFlags;
  CFont* m_pLabelFont = nullptr;
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
