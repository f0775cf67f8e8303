/*
 * Draws a red rectangle over the traces page and keeps a separate window that shows the region
 * inside it enlarged. Attaching reads the stored factors; Show then places the rectangle at the
 * drag point, or at the last kept point between drags, and passes it to the window with the labels
 * of the rows beneath. A drag that ends with no window creates one, and later drags only update
 * it. m_rcView is shared and holds the page or the client area, depending on which method ran
 * last, so a method must set it before sizing anything by it.
 */
#include "tracescope/tools/eegzoomtool.h"

#include "platform/base/coll_ob.h"
#include "platform/ui/app.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/tools/zoomframes.h"
#include "tracescope/traceview/tracevw.h"
#include "workbench/reviewbars/eegzoomframe.h"

IMPLEMENT_DYNCREATE(CEEGZoomTool, CTraceTool)

namespace {

constexpr UINT kZoomPointer = 2014;

}  // namespace

CEEGZoomTool::CEEGZoomTool()
    : m_pZoomFrame(nullptr),
      m_fCursorFactorX(0.125f),
      m_fCursorFactorY(0.125f),
      m_fFrameFactorX(0.25f),
      m_fFrameFactorY(0.25f),
      m_ptLastCursor(-1, -1),
      m_nZoomFactor(2) {}

CEEGZoomTool::~CEEGZoomTool() {
  m_ptLastCursor = CPoint(-1, -1);
  zoomframes::Close(m_pZoomFrame, FALSE, FALSE, m_fCursorFactorX, m_fCursorFactorY);
}

void CEEGZoomTool::ReadSettings() {
  const zoomframes::Settings s = zoomframes::ReadEEGZoom(GetRunningAppCfg());
  m_nZoomFactor = s.zoom;
  m_fCursorFactorX = s.factorX;
  m_fCursorFactorY = s.factorY;
  // The window's share of the page is the cursor's share times the zoom: 0.125 at zoom 2 gives
  // 0.25, the room that the region needs once enlarged.
  m_fFrameFactorX = s.factorX * static_cast<float>(s.zoom);
  m_fFrameFactorY = s.factorY * static_cast<float>(s.zoom);
  m_bShowBar = s.showBar;
}

BOOL CEEGZoomTool::Attach(CTraceView* pView, UINT nCommandId) {
  CTraceTool::Attach(pView, nCommandId);
  if (m_pView) m_pView->GetPageRect(&m_rcView);
  ReadSettings();
  return TRUE;
}

BOOL CEEGZoomTool::OnLButtonDown(int x, int y, BOOL) { return CTraceTool::OnLButtonDown(x, y, FALSE); }

// Sizes by m_rcView, which the caller must have set. A width of 801 at 0.125 truncates to 100, so
// a centre at x = 300 gives 250 to 350. The right and bottom edges are built from the left and
// top, so halving an odd size loses no pixel.
CRect CEEGZoomTool::CursorAround(CPoint centre) const {
  const int w = static_cast<int>(static_cast<float>(m_rcView.Width()) * m_fCursorFactorX);
  const int h = static_cast<int>(static_cast<float>(m_rcView.Height()) * m_fCursorFactorY);
  const int left = centre.x - w / 2;
  const int top = centre.y - h / 2;
  return CRect(left, top, left + w, top + h);
}

void CEEGZoomTool::RowsUnderCursor(CStringArray& labels, CWordArray& wide) const {
  // The zoom window shows the page magnified as a whole, so its rows are the page's rows under the cursor,
  // found in the view's layout as it stands (not in one enlarged by the zoom factor).
  GetShownRows(m_pView->GetRowAtY(m_rcCursor.top, 1), m_pView->GetRowAtY(m_rcCursor.bottom, 1), labels, wide);
}

void CEEGZoomTool::UpdateFrameCursor() {
  if (!m_pZoomFrame || !m_pZoomFrame->OnUpdateWindow()) return;
  CStringArray labels;
  CWordArray wide;
  RowsUnderCursor(labels, wide);
  m_pZoomFrame->UpdateCursor(m_rcCursor, labels, wide);
}

void CEEGZoomTool::Show(BOOL bShow) {
  if (!m_pView) return;
  // The point (-1, -1) means that no cursor is placed: outside a drag nothing is drawn before a
  // first drag has ended or after the zoom window was closed.
  if (!IsDragging() && zoomframes::IsNoCursor(m_ptLastCursor)) return;
  const CPoint centre = IsDragging() ? m_ptCurrent : m_ptLastCursor;
  m_pView->GetClientRect(&m_rcView);
  RestoreOffscreen();
  if (!bShow) ::SetCursor(::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(kZoomPointer)));
  // Inside the client area: down to the top, up from the bottom, right to pixel 1, left from the right.
  CRect cursor = CursorAround(centre);
  // Each test shifts the rectangle without resizing it, so the enlarged region keeps its size near
  // the edges. A rectangle 100 wide with its left edge at -20 moves by 21 and spans 1 to 101. The
  // bottom and right edges are tested last and win when the rectangle is larger than the area.
  if (cursor.top < 0) cursor.OffsetRect(0, -cursor.top);
  if (cursor.bottom > m_rcView.bottom) cursor.OffsetRect(0, m_rcView.bottom - cursor.bottom);
  if (cursor.left < 0) cursor.OffsetRect(1 - cursor.left, 0);
  if (cursor.right > m_rcView.right) cursor.OffsetRect(m_rcView.right - cursor.right, 0);
  cursor.NormalizeRect();
  m_rcCursor = cursor;
  {
    CMarkContext dc(m_pView);
    CPen pen(PS_SOLID, 2, RGB(255, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    // The hollow brush keeps the traces inside the rectangle visible.
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(&m_rcCursor);
    // The old pen must be selected again before the block ends, because GDI cannot delete a pen
    // that is still selected.
    dc->SelectObject(oldPen);
    if (oldBrush) dc->SelectObject(oldBrush);
  }
  UpdateFrameCursor();
  CTraceTool::Show(TRUE);
}

void CEEGZoomTool::OnEndDrag(BOOL) {
  if (!m_pView) return;
  ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
  if (!m_pZoomFrame) {
    // The new window is laid out on the page, not on the client area that Show left in m_rcView.
    m_pView->GetPageRect(&m_rcView);
    ReadSettings();
    const float w = static_cast<float>(m_rcView.Width());
    const float h = static_cast<float>(m_rcView.Height());
    // Centred on the page: with a width of 800 and a frame factor of 0.25 the window runs from 300
    // to 500.
    CRect window(static_cast<int>(w / 2 - m_fFrameFactorX * w / 2), static_cast<int>(h / 2 - m_fFrameFactorY * h / 2),
                 static_cast<int>(w / 2 + m_fFrameFactorX * w / 2), static_cast<int>(h / 2 + m_fFrameFactorY * h / 2));
    CStringArray labels;
    CWordArray wide;
    RowsUnderCursor(labels, wide);
    m_pZoomFrame = zoomframes::Adopt(
        new CEEGZoomFrame(m_pView, window, m_rcCursor, m_rcView, labels, wide, m_nZoomFactor, m_bShowBar));
  } else {
    UpdateFrameCursor();
    CTraceTool::Show(TRUE);
  }
  // Back to the client area, which CursorAround must size by here as it does in Show.
  m_pView->GetClientRect(&m_rcView);
  m_pView->SetFocus();
  m_rcCursor = CursorAround(m_ptCurrent);
  m_rcCursor.NormalizeRect();
  // Keeps the drop point, from which Show redraws the cursor once the drag is over.
  m_ptLastCursor = m_ptCurrent;
}

void CEEGZoomTool::Refresh() {
  if (!m_pZoomFrame || !m_pView) return;
  m_pView->GetPageRect(&m_rcView);
  m_pZoomFrame->UpdateBitmap(m_rcView);
  UpdateFrameCursor();
  CTraceTool::Show(TRUE);
}

void CEEGZoomTool::OnZoomSizeChanged(const CSize* size, UINT nZoom) {
  if (!m_pView || !size) return;
  m_pView->GetClientRect(&m_rcView);
  // A minimised view has no client area: the factors stay as they were.
  if (m_rcView.Width() <= 0 || m_rcView.Height() <= 0 || nZoom == 0) return;
  // Inverts the enlargement: an area 400 wide in a view 800 wide at zoom 2 gives 0.25, a cursor of
  // 200 pixels that fills the 400 when doubled.
  m_fCursorFactorX = static_cast<float>(size->cx) / static_cast<float>(m_rcView.Width()) / static_cast<float>(nZoom);
  m_fCursorFactorY = static_cast<float>(size->cy) / static_cast<float>(m_rcView.Height()) / static_cast<float>(nZoom);
  Show(TRUE);
  m_pView->CopyOffscreenToScreen();
  UpdateFrameCursor();
}

void CEEGZoomTool::GetZoomPlacement(CRect& rcWindow, CRect& rcCursor) {
  rcWindow = zoomframes::ScreenRect(m_pZoomFrame);
  rcCursor = m_rcCursor;
}

void CEEGZoomTool::RestorePlacement(float fWindowX, float fWindowY, float fCursorX, float fCursorY) {
  if (!m_pZoomFrame || !m_pView) return;
  CRect client;
  m_pView->GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  zoomframes::MoveTo(m_pZoomFrame, m_pView, fWindowX, fWindowY);
  // The rectangle keeps its pixel size here; only its corner follows the fractions.
  const CSize size = m_rcCursor.Size();
  const CPoint corner(static_cast<int>(fCursorX * static_cast<float>(client.Width())),
                      static_cast<int>(fCursorY * static_cast<float>(client.Height())));
  m_rcCursor = CRect(corner, size);
  // Both points move to the new centre, so the next Show draws the cursor here whether or not a
  // drag is running.
  m_ptCurrent = m_ptLastCursor = m_rcCursor.CenterPoint();
}

void CEEGZoomTool::ResizeZoomContent() {
  if (!m_pZoomFrame) return;
  CRect client;
  m_pZoomFrame->GetClientRect(&client);
  // Sends the window its own unchanged client size, so that its size handling runs although no
  // resize took place.
  m_pZoomFrame->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
}

void CEEGZoomTool::CloseZoomFrame(BOOL bAlreadyGone) {
  if (!m_pZoomFrame || !m_pView) return;
  m_ptLastCursor = CPoint(-1, -1);
  m_pView->GetClientRect(&m_rcView);
  zoomframes::Close(m_pZoomFrame, bAlreadyGone, FALSE, m_fCursorFactorX, m_fCursorFactorY);
}

void CEEGZoomTool::ResetCursor() { m_ptLastCursor = CPoint(-1, -1); }
