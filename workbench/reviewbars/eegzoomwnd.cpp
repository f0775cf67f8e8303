/*
 * Keeps the magnified traces in a bitmap and paints them, with the channel labels on top, inside
 * the zoom frame. The update methods store new cursor data, OnUpdateWindow has the view draw a new
 * bitmap while m_bReady is 0, and OnPaint merely copies from it. An EEG zoom bitmap covers the
 * whole trace area and survives cursor moves; a channel zoom bitmap holds one range of channels,
 * so UpdateChannelCursor marks it as outdated. Since OnPaint takes m_bReady at 0 for a lack of
 * memory, OnUpdateWindow should follow such a change before the next paint.
 */
#include "workbench/reviewbars/eegzoomwnd.h"

#include <algorithm>

#include "bedrock/assertion.h"
#include "platform/ui/dc.h"
#include "platform/ui/menu.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowclass.h"
#include "platform/ui/windowdc.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/reviewbars/eegzoomframe.h"

IMPLEMENT_DYNAMIC(CEEGZoomWnd, CWnd)

namespace {

// The texts of the window and of the frame.
constexpr UINT kEegZoomEEGZoomTitle = 16623;
constexpr UINT kEegZoomChannelZoomTitle = 16624;
constexpr UINT kEegZoomNoMemory = 16628;
constexpr UINT kNoMemoryHint1 = 60160;
constexpr UINT kNoMemoryHint2 = 60161;
// The pop-up menu's texts in EEG zoom and in channel zoom, and the bar toggle's.
constexpr UINT kEegZoomEEGZoomInText = 16621;
constexpr UINT kEegZoomEEGZoomOutText = 16622;
constexpr UINT kEegZoomChannelZoomInText = 16625;
constexpr UINT kEegZoomChannelZoomOutText = 16626;
constexpr UINT kEegZoomDisplayBarText = 16627;
// The labels stand this far from the left edge; the label font is sized for at least this many rows.
constexpr int kLabelLeft = 10;
constexpr int kLabelFontRows = 12;
// The pop-up menu opens this far right of the pointer.
constexpr int kMenuOffset = 8;

}  // namespace

BEGIN_MESSAGE_MAP(CEEGZoomWnd, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

CEEGZoomWnd::~CEEGZoomWnd() {
  DeleteBitmap();
  delete m_pLabelFont;
}

int CEEGZoomWnd::Create(CWnd* pFrame, CWnd* pView, UINT nBarHeight, const CRect& rcFrame, const CRect& rcCursor,
                        const CRect& rcClient, const CStringArray& labels, const CWordArray& labelFlags, UINT nZoom) {
  m_bChannelZoom = 0;
  m_rcCursor = rcCursor;
  return CreateWindowAt(pFrame, pView, nBarHeight, rcFrame, rcClient, labels, labelFlags, nZoom, "EEG Zoom 2X");
}

int CEEGZoomWnd::Create(CWnd* pFrame, CWnd* pView, UINT nBarHeight, const CRect& rcFrame, const CRect& rcClient,
                        UINT nFirst, UINT nLast, int64_t nStart, const CStringArray& labels,
                        const CWordArray& labelFlags, UINT nZoom) {
  m_bChannelZoom = 1;
  m_nFirstChannel = nFirst;
  m_nLastChannel = nLast;
  m_nStart = nStart;
  return CreateWindowAt(pFrame, pView, nBarHeight, rcFrame, rcClient, labels, labelFlags, nZoom, "Channel Zoom 1X");
}

int CEEGZoomWnd::CreateWindowAt(CWnd* pFrame, CWnd* pView, UINT nBarHeight, const CRect& rcFrame,
                                const CRect& rcClient, const CStringArray& labels, const CWordArray& labelFlags,
                                UINT nZoom, LPCSTR lpszTitle) {
  m_pFrame = pFrame;
  m_pView = pView;
  m_nBarHeight = nBarHeight;
  m_rcClient = rcClient;
  // The window keeps its own copies of the labels and flags, so the caller's arrays need not
  // outlive the call.
  m_labels.Copy(labels);
  m_labelFlags.Copy(labelFlags);
  m_nZoom = nZoom;
  m_bReady = 0;
  const int top = static_cast<int>(nBarHeight);
  // The bottom comes out as the frame's height: with a bar of 30 and a frame 360 high, the window
  // runs from 30 to 360.
  const CRect rect(0, top, rcFrame.Width(), top + rcFrame.Height() - top);
  if (!CreateEx(WS_EX_CLIENTEDGE, AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW), lpszTitle, WS_CHILD | WS_CLIPSIBLINGS,
                rect, pFrame, 0))
    return 0;
  ShowWindow(SW_SHOW);
  return 1;
}

// ---- Feeding ----

int CEEGZoomWnd::OnUpdateWindow() {
  int result = 1;
  // Only an EEG zoom can return 0. A channel zoom that gets no bitmap still returns 1 and shows
  // the failure in the window instead.
  if (!m_bReady) {
    if (m_bChannelZoom)
      PrepareChannelZoomBitmap();
    else
      result = PrepareEEGZoomBitmap();
  }
  Invalidate();
  UpdateWindow();
  return result;
}

// m_bReady stays as it is: the bitmap already holds the whole trace area, and the next paint
// copies from the new cursor position.
void CEEGZoomWnd::UpdateCursor(const CRect& rcCursor, const CStringArray& labels, const CWordArray& labelFlags) {
  m_labels.Copy(labels);
  m_labelFlags.Copy(labelFlags);
  m_rcCursor = rcCursor;
}

void CEEGZoomWnd::UpdateChannelCursor(UINT nFirst, UINT nLast, int64_t nStart, const CStringArray& labels,
                                      const CWordArray& labelFlags) {
  m_labels.Copy(labels);
  m_labelFlags.Copy(labelFlags);
  // One font for all labels, sized for at least twelve rows of the frame's client height and never taller
  // than a menu-bar button allows.
  CRect frameClient;
  if (m_pFrame) m_pFrame->GetClientRect(&frameClient);
  const int rows = std::max(static_cast<int>(m_labels.GetSize()), kLabelFontRows);
  // With a client height of 360 and 5 labels, 12 rows count and give 30; a menu button size of 20
  // then limits the height to 15. With 40 labels the height is 9.
  const int height =
      std::min(frameClient.Height() / rows, static_cast<int>(0.75 * GetSystemMetrics(SM_CYMENUSIZE)));
  // The old font can go because DrawLabels puts the previous font back before it returns, so no
  // context still holds this one.
  delete m_pLabelFont;
  m_pLabelFont = new CFont;
  m_pLabelFont->CreateFont(-height, 0, 0, 0, FW_SEMIBOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                           CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial");
  m_nFirstChannel = nFirst;
  m_nLastChannel = nLast;
  m_nStart = nStart;
  m_bReady = 0;
}

void CEEGZoomWnd::Resize(int left, int top, int right, int bottom) {
  // Only the differences of the arguments count; the position always comes from m_nBarHeight,
  // which therefore has to be current.
  MoveWindow(0, static_cast<int>(m_nBarHeight), right - left, bottom - top, TRUE);
}

CRect CEEGZoomWnd::ZoomArea() const {
  CRect area(0, 0, 0, 0);
  if (m_pFrame) m_pFrame->GetClientRect(&area);
  area.top += static_cast<int>(m_nBarHeight);
  return area;
}

// ---- The bitmap ----

void CEEGZoomWnd::DeleteBitmap() {
  // The null pointer lets DeleteBitmap run again without harm and tells OnPaint that there is
  // nothing to copy.
  delete m_pBitmap;
  m_pBitmap = nullptr;
}

// Makes a bitmap of the trace area times the factor and has the view draw into it: 1000 by 600 at
// factor 4 needs 4000 by 2400 pixels. The old bitmap is freed first, so the two never take up
// memory together. On failure m_bReady and m_pBitmap stay empty and OnPaint shows the message.
int CEEGZoomWnd::PrepareEEGZoomBitmap() {
  DeleteBitmap();
  CClientDC dc(this);
  CDC memory;
  memory.CreateCompatibleDC(&dc);
  const int zoom = static_cast<int>(m_nZoom);
  auto* bitmap = new CBitmap;
  // The bitmap is made to match the window's context; a fresh memory context holds a monochrome
  // bitmap and would give a monochrome one.
  if (!bitmap->CreateCompatibleBitmap(&dc, m_rcClient.Width() * zoom, m_rcClient.Height() * zoom)) {
    delete bitmap;
    m_bReady = 0;
    return 0;
  }
  m_pBitmap = bitmap;
  CBitmap* previous = memory.SelectObject(m_pBitmap);
  // The send returns only after the view has handled it, so the local context is still alive while
  // the view draws.
  if (m_pView) m_pView->SendMessage(WM_ZOOM_DRAWPAGE, reinterpret_cast<WPARAM>(&memory), static_cast<LPARAM>(m_nZoom));
  m_bReady = 1;
  // A bitmap can be selected into only one context at a time, so it is released here for OnPaint
  // to select.
  memory.SelectObject(previous);
  memory.DeleteDC();
  return 1;
}

void CEEGZoomWnd::PrepareChannelZoomBitmap() {
  // With no channel to show, the window counts as ready, so that OnPaint does not report a lack of
  // memory. A bitmap from before is kept.
  if (m_nFirstChannel == kNoChannel || m_nLastChannel == kNoChannel) {
    m_bReady = 1;
    return;
  }
  DeleteBitmap();
  const CRect area = ZoomArea();
  CClientDC dc(this);
  CDC memory;
  memory.CreateCompatibleDC(&dc);
  auto* bitmap = new CBitmap;
  if (!bitmap->CreateCompatibleBitmap(&dc, m_rcClient.Width(), area.Height())) {
    // Not ready: the window says that the memory ran out, as for an EEG zoom.
    delete bitmap;
    m_bReady = 0;
    return;
  }
  m_pBitmap = bitmap;
  CBitmap* previous = memory.SelectObject(m_pBitmap);
  KVT_ASSERT(m_nLastChannel >= m_nFirstChannel, "ZoomWnd");
  CRect frameClient(0, 0, 0, 0);
  if (m_pFrame) m_pFrame->GetClientRect(&frameClient);
  // The last value is the start plus half the frame's client width: 5000 and a width of 1000 give
  // 5500. The view gets a pointer to this local and may use it only during the send.
  EEGZOOMCHANNELS channels{m_nZoom, m_nFirstChannel, m_nLastChannel, area.Height(), m_nStart + frameClient.Width() / 2};
  if (m_pView)
    m_pView->SendMessage(WM_ZOOM_DRAWCHANNELS, reinterpret_cast<WPARAM>(&memory), reinterpret_cast<LPARAM>(&channels));
  m_bReady = 1;
  memory.SelectObject(previous);
  memory.DeleteDC();
}

// ---- Painting ----

BOOL CEEGZoomWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CEEGZoomWnd::OnPaint() {
  CPaintDC dc(this);
  const CRect area = ZoomArea();
  const int width = area.Width();
  const int height = area.Height();
  // OnEraseBkgnd leaves the old pixels standing, so every paint begins by covering them.
  dc.FillSolidRect(0, 0, width, height, kBackground);
  if (!m_bReady) {
    DrawNoMemory(dc, width, height);
    SetFrameTitle();
    return;
  }
  if (m_pBitmap) {
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* previous = memory.SelectObject(m_pBitmap);
    // The cursor is in unmagnified coordinates: a left of 100 and a top of 50 at factor 4 copy
    // from 400, 200. A channel zoom bitmap is drawn for the window's height and is copied from its
    // origin.
    const int zoom = static_cast<int>(m_nZoom);
    if (m_bChannelZoom)
      dc.BitBlt(0, 0, width, height, &memory, 0, 0, SRCCOPY);
    else
      dc.BitBlt(0, 0, width, height, &memory, m_rcCursor.left * zoom, m_rcCursor.top * zoom, SRCCOPY);
    memory.SelectObject(previous);
  }
  // In EEG zoom this is where a changed factor reaches the frame's title.
  SetFrameTitle();
  DrawLabels(dc, height);
}

void CEEGZoomWnd::SetFrameTitle() {
  if (!m_pFrame) return;
  CString title;
  title.Format(KvtLoadString(m_bChannelZoom ? kEegZoomChannelZoomTitle : kEegZoomEEGZoomTitle), m_nZoom);
  m_pFrame->SetWindowText(title);
}

// Returns one y position per label, in label order, and an empty list for no labels, which also
// avoids the division by zero. Flags missing at the end of labelFlags count as 0. For a height of
// 400, 4 labels, a text height of 16 and no flags, the results are 41, 142, 242 and 342; the first
// is one less because previousOffset starts at -1.
std::vector<int> CEEGZoomWnd::LabelRows(int nLabels, const CWordArray& labelFlags, int nHeight, int nTextHeight) {
  std::vector<int> rows;
  if (nLabels <= 0) return rows;
  auto flag = [&](int i) { return i < labelFlags.GetSize() && labelFlags[i] != 0; };
  const float row = static_cast<float>(nHeight) / static_cast<float>(nLabels);
  const int wholeRow = static_cast<int>(row);
  int shift = 0;
  int previousY = 0;
  int previousOffset = -1;
  for (int i = 0; i < nLabels; ++i) {
    // A plain label is centred in its row; a flagged one moves down by a whole row, to the border
    // with the next.
    const int offset = flag(i) ? wholeRow : static_cast<int>(row / 2 - static_cast<float>(nTextHeight / 2));
    if (i > 0) previousOffset = flag(i - 1) ? wholeRow : 0;
    const int y = static_cast<int>(static_cast<float>(i) * row + static_cast<float>(offset + previousOffset));
    // A flagged label also pushes the next one down, which can land it on its successor. In the
    // example above with label 0 flagged, labels 1 and 2 both come to 242, so label 2 moves to
    // 342. The shift stays in force for the labels after it.
    if (y == previousY) shift += wholeRow;
    rows.push_back(y + shift);
    previousY = y;
  }
  return rows;
}

void CEEGZoomWnd::DrawLabels(CDC& dc, int nHeight) {
  const int count = static_cast<int>(m_labels.GetSize());
  if (count == 0) return;
  CFont* previous = m_pLabelFont ? dc.SelectObject(m_pLabelFont) : nullptr;
  dc.SetTextColor(GetSysColor(COLOR_ACTIVECAPTION));
  dc.SetBkColor(kBackground);
  TEXTMETRIC metrics{};
  // The metrics are those of the selected font, so the font has to be chosen before this call.
  dc.GetTextMetrics(&metrics);
  const std::vector<int> rows = LabelRows(count, m_labelFlags, nHeight, metrics.tmHeight);
  for (int i = 0; i < count; ++i) dc.TextOut(kLabelLeft, rows[static_cast<size_t>(i)], m_labels[i]);
  if (previous) dc.SelectObject(previous);
}

void CEEGZoomWnd::DrawNoMemory(CDC& dc, int nWidth, int nHeight) {
  CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
  CPen* previousPen = dc.SelectObject(&pen);
  CString first;
  first.Format(KvtLoadString(kEegZoomNoMemory), m_nZoom);
  TEXTMETRIC metrics{};
  dc.GetTextMetrics(&metrics);
  // The width is estimated from the average character: 40 characters of 7 in a window 600 wide
  // start at 160. The two hint lines begin at the same x.
  const int x = nWidth / 2 - (first.GetLength() * metrics.tmAveCharWidth) / 2;
  dc.TextOut(x, nHeight / 2 - 2 * metrics.tmHeight, first);
  dc.TextOut(x, nHeight / 2 - metrics.tmHeight, KvtLoadString(kNoMemoryHint1));
  dc.TextOut(x, nHeight / 2, KvtLoadString(kNoMemoryHint2));
  // The local pen must be out of the context before it is destroyed at the end of the method.
  dc.SelectObject(previousPen);
}

// ---- The pop-up menu ----

void CEEGZoomWnd::OnRButtonDown(UINT, CPoint point) {
  auto* frame = DYNAMIC_DOWNCAST(CEEGZoomFrame, m_pFrame);
  if (!frame) return;
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  menu.AppendMenu(MF_STRING, CEEGZoomFrame::kZoomIn,
                  KvtLoadString(m_bChannelZoom ? kEegZoomChannelZoomInText : kEegZoomEEGZoomInText));
  menu.AppendMenu(MF_STRING, CEEGZoomFrame::kZoomOut,
                  KvtLoadString(m_bChannelZoom ? kEegZoomChannelZoomOutText : kEegZoomEEGZoomOutText));
  menu.AppendMenu(MF_STRING | (m_nBarHeight != 0 ? MF_CHECKED : MF_UNCHECKED), CEEGZoomFrame::kDisplayBar,
                  KvtLoadString(kEegZoomDisplayBarText));
  // TrackPopupMenu expects screen coordinates, while the mouse message gives client ones.
  ClientToScreen(&point);
  const UINT chosen = static_cast<UINT>(
      menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_VCENTERALIGN | TPM_RETURNCMD, point.x + kMenuOffset, point.y, this));
  menu.DestroyMenu();
  // TPM_RETURNCMD makes the menu return the chosen id instead of sending a command. It is 0 when
  // the menu is dismissed, and then no branch applies.
  if (chosen == CEEGZoomFrame::kZoomIn)
    frame->ZoomIn();
  else if (chosen == CEEGZoomFrame::kZoomOut)
    frame->ZoomOut();
  else if (chosen == CEEGZoomFrame::kDisplayBar)
    frame->DisplayBar();
}
