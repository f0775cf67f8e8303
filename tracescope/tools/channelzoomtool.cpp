/*
 * Turns a downward drag over rows into a range for a zoom window and keeps a bar on the view that
 * marks it. OnEndDrag opens the window the first time and afterwards only gives it the new rows,
 * while Refresh repeats that for a changed page. The range is held as anchor row and current row,
 * and the bar is worked out from them at each drawing. m_ptLastCursor at (-1, -1) means that no
 * selection stands, and Show then draws only during a drag.
 */
#include "tracescope/tools/channelzoomtool.h"

#include <algorithm>

#include "platform/base/coll_ob.h"
#include "platform/ui/app.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/tools/zoomframes.h"
#include "tracescope/traceview/tracevw.h"
#include "workbench/reviewbars/eegzoomframe.h"

IMPLEMENT_DYNCREATE(CChannelZoomTool, CTraceTool)

namespace {

constexpr UINT kChannelZoomPointer = 214;
// The zoom window reaches this far past both sides of the view.
constexpr int kOverhang = 6;
// Half the width of the bar's caps.
constexpr int kCap = 4;

}  // namespace

CChannelZoomTool::CChannelZoomTool()
    : m_pZoomFrame(nullptr), m_fCursorFactorX(0.25f), m_fCursorFactorY(0.25f), m_ptLastCursor(-1, -1), m_nZoomFactor(2) {}

CChannelZoomTool::~CChannelZoomTool() {
  zoomframes::Close(m_pZoomFrame, FALSE, TRUE, m_fCursorFactorX, m_fCursorFactorY);
}

// Runs at Attach and again just before a window is opened, so settings changed in between take
// effect.
void CChannelZoomTool::ReadSettings() {
  const zoomframes::Settings s = zoomframes::ReadChannelZoom(GetRunningAppCfg());
  m_nZoomFactor = s.zoom;
  m_fCursorFactorX = s.factorX;
  m_fCursorFactorY = s.factorY;
  m_bShowBar = s.showBar;
}

BOOL CChannelZoomTool::Attach(CTraceView* pView, UINT nCommandId) {
  CTraceTool::Attach(pView, nCommandId);
  if (m_pView) m_pView->GetPageRect(&m_rcView);
  ReadSettings();
  return TRUE;
}

BOOL CChannelZoomTool::OnLButtonDown(int x, int y, BOOL) { return CTraceTool::OnLButtonDown(x, y, FALSE); }

// Needs a view, and a current row not above the anchor row; with the rows the other way round the
// bar's ends would be swapped.
void CChannelZoomTool::PlaceBar() {
  CRect first, last;
  m_pView->GetChannelBand(&first, m_nAnchorRow);
  m_pView->GetChannelBand(&last, m_nRow);
  m_ptBarTop = CPoint(m_ptCurrent.x, first.top);
  m_ptBarBottom = CPoint(m_ptCurrent.x, last.bottom);
}

void CChannelZoomTool::Show(BOOL bShow) {
  if (!m_pView) return;
  // Before the first completed drag there is no bar to redraw; afterwards it is drawn outside
  // drags too.
  if (!IsDragging() && zoomframes::IsNoCursor(m_ptLastCursor)) return;
  m_pView->GetClientRect(&m_rcView);
  RestoreOffscreen();
  if (!bShow) ::SetCursor(::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(kChannelZoomPointer)));
  // A drag upwards shows no bar.
  if (m_nRow < m_nAnchorRow) return;
  // The bar is placed from the rows and m_ptCurrent.x at each drawing, so code that moves it must
  // change those and not only the bar's points.
  PlaceBar();
  const int x = m_ptBarTop.x;
  CMarkContext dc(m_pView);
  CPen pen(PS_SOLID, 2, RGB(255, 0, 0));
  CPen* oldPen = dc->SelectObject(&pen);
  dc->MoveTo(x, m_ptBarTop.y);
  dc->LineTo(x, m_ptBarBottom.y);
  dc->MoveTo(x - kCap, m_ptBarTop.y);
  dc->LineTo(x + kCap, m_ptBarTop.y);
  dc->MoveTo(x - kCap, m_ptBarBottom.y);
  dc->LineTo(x + kCap, m_ptBarBottom.y);
  dc->SelectObject(oldPen);
}

void CChannelZoomTool::OnEndDrag(BOOL) {
  // After an upward drag the window keeps its old rows, and m_nRow stays above the anchor until
  // Refresh corrects it.
  if (!m_pView || m_nRow < m_nAnchorRow) return;
  ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
  const int first = std::min(m_nAnchorRow, m_nRow);
  const int last = std::max(m_nAnchorRow, m_nRow);
  CStringArray labels;
  CWordArray wide;
  GetShownRows(first, last, labels, wide);
  const int64_t x = m_pView->PointToX(m_nPoint);
  if (!m_pZoomFrame) {
    m_pView->GetClientRect(&m_rcView);
    ReadSettings();
    const float h = static_cast<float>(m_rcView.Height());
    // The window is centred on the view's height. With a height of 800 and a factor of 0.25 it
    // runs from 300 to 500; with a width of 1000 it runs from -6 to 1006.
    CRect window(-kOverhang, static_cast<int>(h / 2 - m_fCursorFactorY * h / 2), m_rcView.Width() + kOverhang,
                 static_cast<int>(h / 2 + m_fCursorFactorY * h / 2));
    m_pZoomFrame = zoomframes::Adopt(new CEEGZoomFrame(m_pView, static_cast<UINT>(first), static_cast<UINT>(last), x,
                                                       window, m_rcView, labels, wide, m_nZoomFactor, m_bShowBar));
    if (m_pZoomFrame) m_pZoomFrame->OnUpdateWindow();
  } else {
    m_pZoomFrame->UpdateChannelCursor(static_cast<UINT>(first), static_cast<UINT>(last), x, labels, wide);
    m_pZoomFrame->OnUpdateWindow();
    CTraceTool::Show(TRUE);
  }
  m_pView->GetClientRect(&m_rcView);
  m_pView->SetFocus();
  PlaceBar();
  // From here on Show takes the selection as standing and draws the bar without a drag.
  m_ptLastCursor = m_ptCurrent;
}

void CChannelZoomTool::Refresh() {
  if (!m_pView) return;
  if (m_nRow < m_nAnchorRow) {
    // An upward drag left no usable range, so it shrinks to the pressed row before the rows are
    // read.
    m_nRow = m_nAnchorRow;
    m_ptBarBottom = m_ptBarTop;
    Show(TRUE);
  }
  if (!m_pZoomFrame) return;
  CStringArray labels;
  CWordArray wide;
  GetShownRows(std::min(m_nAnchorRow, m_nRow), std::max(m_nAnchorRow, m_nRow), labels, wide);
  // The bar stays at its pixel while the page under it may have changed, so the point is worked
  // out anew from x.
  m_nPoint = m_pView->XToPoint(m_ptBarTop.x);
  // The rows found decide the range's end: three labels from anchor row 10 make row 12 the last.
  m_nRow = m_nAnchorRow + static_cast<int>(labels.GetSize()) - 1;
  m_pView->GetClientRect(&m_rcView);
  m_pZoomFrame->UpdateBitmap(m_rcView);
  m_pZoomFrame->UpdateChannelCursor(static_cast<UINT>(std::min(m_nAnchorRow, m_nRow)),
                                    static_cast<UINT>(std::max(m_nAnchorRow, m_nRow)), m_pView->PointToX(m_nPoint),
                                    labels, wide);
  m_pZoomFrame->OnUpdateWindow();
}

void CChannelZoomTool::OnZoomSizeChanged(const CSize* size, UINT) {
  if (!m_pView || !size) return;
  m_pView->GetClientRect(&m_rcView);
  // A minimised view has no client area: the factors stay as they were.
  if (m_rcView.Width() <= 0 || m_rcView.Height() <= 0) return;
  // In a client area of 1000 by 800, a size of 1000 by 200 gives 1.0 and 0.25. OnEndDrag takes a
  // window's height from the second.
  m_fCursorFactorX = static_cast<float>(size->cx) / static_cast<float>(m_rcView.Width());
  m_fCursorFactorY = static_cast<float>(size->cy) / static_cast<float>(m_rcView.Height());
  Show(TRUE);
  m_pView->CopyOffscreenToScreen();
}

void CChannelZoomTool::GetZoomPlacement(CRect& rcWindow, CRect& rcCursor) {
  rcWindow = zoomframes::ScreenRect(m_pZoomFrame);
  // Both ends share one x, so this rectangle has no width and would count as empty.
  rcCursor = CRect(m_ptBarTop.x, m_ptBarTop.y, m_ptBarBottom.x, m_ptBarBottom.y);
}

void CChannelZoomTool::RestorePlacement(float fWindowX, float fWindowY, float fCursorX, float fCursorY) {
  if (!m_pZoomFrame || !m_pView) return;
  CRect client;
  m_pView->GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  zoomframes::MoveTo(m_pZoomFrame, m_pView, fWindowX, fWindowY);
  // The bar keeps its length in pixels; only its top is scaled. A bar from 100 to 220 with
  // fCursorY 0.25 in a height of 600 then runs from 150 to 270.
  const int length = m_ptBarBottom.y - m_ptBarTop.y;
  m_ptBarTop = CPoint(static_cast<int>(fCursorX * static_cast<float>(client.Width())),
                      static_cast<int>(fCursorY * static_cast<float>(client.Height())));
  m_ptBarBottom = CPoint(m_ptBarTop.x, m_ptBarTop.y + length);
  // PlaceBar takes x from m_ptCurrent, so without this the next Show would put the bar back at its
  // old x.
  m_ptLastCursor.x = m_ptCurrent.x = m_ptBarTop.x;
}

void CChannelZoomTool::CloseZoomFrame(BOOL bAlreadyGone) {
  if (!m_pZoomFrame || !m_pView) return;
  m_pView->GetClientRect(&m_rcView);
  zoomframes::Close(m_pZoomFrame, bAlreadyGone, TRUE, m_fCursorFactorX, m_fCursorFactorY);
}

void CChannelZoomTool::ResetCursor() { m_ptLastCursor = CPoint(-1, -1); }
