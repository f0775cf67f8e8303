/*
 * A child window that shows a time range as stacked rows, each covering the same number of
 * seconds, with time labels on both sides. Layout derives the row count, rectangles and seconds
 * per pixel from the client size; TimeAtPoint and PointOfTime convert between pixels and times
 * with them. CutIntoRows splits an interval into one rectangle per row in the shared buffer
 * m_pRowRects, which the drawing, marking and invalidating methods read at once, since the next
 * call overwrites it. The mark is painted by inverting pixels, so inverting it again under the
 * same geometry removes it. Mouse input goes to OnTimeClick as times, and painting asks DrawRange
 * for the span that needs it.
 */
#include "tracescope/document/sectionwnd.h"

#include <algorithm>

#include "bedrock/assertion.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowdefs.h"

namespace {
const int kRowHeight = 20;
const int kLabelMargin = 12;

// Whole seconds from one time to another.
LONG WholeSeconds(const CSDateTime& from, const CSDateTime& to) { return (to - from).GetTotalSeconds(); }
}  // namespace

BEGIN_MESSAGE_MAP(CSectionWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_VSCROLL()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CSectionWnd::CSectionWnd(const CSDateTime& tRangeBegin, const CSDateTime& tRangeEnd, UINT nSecondsPerRow,
                         UINT nRows, UINT nBands)
    : m_tRangeBegin(tRangeBegin),
      m_tRangeEnd(tRangeEnd),
      m_tFirstShown(tRangeBegin),
      m_nSecondsPerRow(std::max<UINT>(1, nSecondsPerRow)),
      m_nRows(std::max<UINT>(1, nRows)),
      m_nTotalRows(0),
      m_nRowHeight(kRowHeight),
      m_nBands(std::max<UINT>(1, nBands)),
      m_dSecondsPerPixel(1.0),
      m_pRowRects(nullptr) {
  const LONG seconds = std::max<LONG>(0, WholeSeconds(m_tRangeBegin, m_tRangeEnd));
  // Rounds up so that a partly filled last row counts: 3601 seconds at 3600 per row make 2 rows. A
  // range that ends before it begins has 0 rows.
  m_nTotalRows = static_cast<int>((seconds + m_nSecondsPerRow - 1) / m_nSecondsPerRow);
  m_tLastShown = m_tFirstShown + CSTimeSpan(static_cast<double>(m_nRows) * m_nSecondsPerRow);
  AllocateRowRects();
}

CSectionWnd::~CSectionWnd() { delete[] m_pRowRects; }

BOOL CSectionWnd::Create(const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP, rect, pParentWnd,
                      nID);
}

void CSectionWnd::AllocateRowRects() {
  delete[] m_pRowRects;
  // CutIntoRows can fill one piece per visible row plus a final one, hence the extra element.
  // Whoever changes m_nRows must call this again before the next cut.
  m_pRowRects = new CRect[m_nRows + 1];
}

// Kept at 1 or more because it is used as a divisor, also while the strip is still empty or the
// window is narrower than its labels.
int CSectionWnd::DivisorWidth() const { return std::max(1, m_rcStrip.Width()); }

int CSectionWnd::RowTop(int nRow) const {
  return m_rcStrip.top + MulDiv(m_rcStrip.Height(), nRow, static_cast<int>(m_nRows));
}

int CSectionWnd::BandOffset(UINT nBand) const {
  // One pixel of the row is left for the separator line. MulDiv rounds to nearest, so with
  // 20-pixel rows and 3 bands the offsets are 0, 6 and 13, and the bands end at 19.
  return MulDiv(m_nRowHeight - 1, static_cast<int>(nBand), static_cast<int>(m_nBands));
}

// Taking the difference of two rounded offsets makes neighbouring bands meet without gap or
// overlap; with 3 bands in a 20-pixel row the heights are 6, 7 and 6.
int CSectionWnd::BandHeight(UINT nBand) const { return BandOffset(nBand + 1) - BandOffset(nBand); }

int CSectionWnd::TopRow() const {
  return static_cast<int>(WholeSeconds(m_tRangeBegin, m_tFirstShown) / static_cast<LONG>(m_nSecondsPerRow));
}

CSDateTime CSectionWnd::TimeAtPoint(CPoint point) const {
  // Points outside the strip are pulled to its edge, as happens when a captured mouse leaves the
  // window. The inner max keeps the upper limit from falling below the lower one in an empty
  // strip.
  const int x = std::clamp<int>(point.x, m_rcStrip.left, std::max(m_rcStrip.left, m_rcStrip.right - 1));
  const int y = std::clamp<int>(point.y, m_rcStrip.top, std::max(m_rcStrip.top, m_rcStrip.bottom - 1));
  // Rows are treated as one long line of pixels. With a strip 600 wide at 6 seconds per pixel,
  // column 300 of row 1 is pixel 900, or 5400 seconds after the first shown time.
  const double pixel = static_cast<double>(x - m_rcStrip.left) +
                       static_cast<double>(y / std::max(1, m_nRowHeight)) * DivisorWidth();
  return m_tFirstShown + CSTimeSpan(pixel * m_dSecondsPerPixel);
}

CPoint CSectionWnd::PointOfTime(CSDateTime time, UINT nBand) const {
  // Times outside the shown span land on its edges. m_tLastShown itself can map to column 0 of the
  // row just below the last visible one.
  time = std::clamp(time, m_tFirstShown, m_tLastShown);
  const int width = DivisorWidth();
  const int pixel = static_cast<int>(static_cast<double>(time - m_tFirstShown) / m_dSecondsPerPixel);
  const int row = pixel / width;
  return CPoint(pixel % width + m_rcStrip.left, RowTop(row) + BandOffset(nBand));
}

// Needs t1 not later than t2. An interval wholly outside the shown span is not skipped: both ends
// clamp to the same point and a one-pixel piece comes back, so callers that don't want it must
// test first.
int CSectionWnd::CutIntoRows(CSDateTime t1, CSDateTime t2, UINT nBand) {
  const CPoint p1 = PointOfTime(t1, nBand);
  const CPoint p2 = PointOfTime(t2, nBand);
  const int height = BandHeight(nBand);
  int count = 0;
  CPoint start = p1;
  // At most one piece per visible row and the row below them.
  while (start.y != p2.y && count < static_cast<int>(m_nRows)) {
    m_pRowRects[count++] = CRect(start.x, start.y, m_rcStrip.right, start.y + height);
    // The loop ends when the tops are equal, so stepping by m_nRowHeight must hit the values of
    // RowTop exactly. Layout ensures this by making the strip a whole number of rows high.
    start = CPoint(m_rcStrip.left, start.y + m_nRowHeight);
  }
  // The added pixel includes the end column, so an interval of zero length is still visible and
  // the count is at least 1.
  m_pRowRects[count++] = CRect(start.x, start.y, p2.x + 1, p2.y + height);
  return count;
}

std::vector<CRect> CSectionWnd::RowPieces(const CSDateTime& t1, const CSDateTime& t2, UINT nBand) {
  const int count = CutIntoRows(t1, t2, nBand);
  // Copied out, so the result survives later cuts.
  return std::vector<CRect>(m_pRowRects, m_pRowRects + count);
}

int CSectionWnd::DrawBar(CDC* pDC, const CSDateTime& tBegin, const CSDateTime& tEnd, UINT nBand, COLORREF color) {
  const int count = CutIntoRows(tBegin, tEnd, nBand);
  if (count <= 0) return count;
  CBrush brush;
  brush.CreateSolidBrush(color);
  CBrush* old = pDC->SelectObject(&brush);
  for (int i = 0; i < count; ++i) {
    const CRect& piece = m_pRowRects[i];
    pDC->PatBlt(piece.left, piece.top, piece.Width(), piece.Height(), PATCOPY);
  }
  // The brush is local and must be out of the device context before it is destroyed.
  pDC->SelectObject(old);
  return count;
}

void CSectionWnd::InvertMark(CDC* pDC, CSDateTime tBegin, CSDateTime tEnd) {
  if (tEnd < tBegin) std::swap(tBegin, tEnd);
  const int count = CutIntoRows(tBegin, tEnd, 0);
  const int lastBandHeight = BandHeight(m_nBands - 1);
  for (int i = 0; i < count; ++i) {
    CRect piece = m_pRowRects[i];
    // Stretches the piece from band 0 over all bands but the last, which the mark leaves
    // uncovered: with 3 bands in a 20-pixel row, 20 - 6 - 1 = 13 pixels.
    piece.bottom = piece.top + m_nRowHeight - lastBandHeight - 1;
    pDC->PatBlt(piece.left, piece.top, piece.Width(), piece.Height(), DSTINVERT);
  }
}

void CSectionWnd::GetMark(CSDateTime& tBegin, CSDateTime& tEnd) const {
  tBegin = m_tMarkBegin;
  tEnd = m_tMarkEnd;
}

void CSectionWnd::SetMark(const CSDateTime& tBegin, const CSDateTime& tEnd) {
  if (GetSafeHwnd() != nullptr) {
    CClientDC dc(this);
    // Inverting the old mark a second time restores its pixels, so this must happen before the
    // members are overwritten.
    if (m_tFirstShown <= m_tMarkBegin && m_tMarkBegin <= m_tLastShown) InvertMark(&dc, m_tMarkBegin, m_tMarkEnd);
    // A mark that begins outside the shown span is neither painted nor taken away later, so it is not
    // inverted now either (its clamped piece would stay behind).
    if (m_tFirstShown <= tBegin && tBegin <= m_tLastShown) InvertMark(&dc, tBegin, tEnd);
  }
  m_tMarkBegin = tBegin;
  m_tMarkEnd = tEnd;
}

void CSectionWnd::ClearMark() {
  if (GetSafeHwnd() != nullptr && m_tFirstShown <= m_tMarkBegin && m_tMarkBegin <= m_tLastShown) {
    CClientDC dc(this);
    InvertMark(&dc, m_tMarkBegin, m_tMarkEnd);
  }
  // A default date-time stands for no mark; BringMarkIntoView tests for it.
  m_tMarkBegin = CSDateTime();
  m_tMarkEnd = CSDateTime();
}

void CSectionWnd::InvalidateRange(const CSDateTime& t1, const CSDateTime& t2) {
  // Accepts the two times in either order, since CutIntoRows does not.
  const int count = t2 < t1 ? CutIntoRows(t2, t1, 0) : CutIntoRows(t1, t2, 0);
  for (int i = 0; i < count; ++i) {
    CRect piece = m_pRowRects[i];
    piece.bottom = piece.top + m_nRowHeight - 1;
    InvalidateRect(&piece, TRUE);
  }
}

void CSectionWnd::SetZoom(UINT nSecondsPerRow, UINT nRows) {
  m_nSecondsPerRow = std::max<UINT>(1, nSecondsPerRow);
  if (std::max<UINT>(1, nRows) != m_nRows) {
    m_nRows = std::max<UINT>(1, nRows);
    AllocateRowRects();
  }
  // Once the window exists, Layout may replace the requested row count with the one that fits the
  // client height.
  Layout();
  Invalidate();
}

void CSectionWnd::SetBands(UINT nBands) {
  if (std::max<UINT>(1, nBands) == m_nBands) return;
  m_nBands = std::max<UINT>(1, nBands);
  if (GetSafeHwnd() != nullptr) Invalidate();
}

CFont* CSectionWnd::ParentFont() const {
  CWnd* parent = GetParent();
  if (parent == nullptr) return nullptr;
  HFONT font = reinterpret_cast<HFONT>(parent->SendMessage(WM_GETFONT));
  // FromHandle wraps a font that the parent still owns, so callers select it but must not delete
  // it.
  return font != nullptr ? CFont::FromHandle(font) : nullptr;
}

void CSectionWnd::Layout() {
  if (GetSafeHwnd() == nullptr) return;
  CRect client;
  GetClientRect(&client);
  int labelWidth = kLabelMargin;
  {
    CClientDC dc(this);
    CFont* font = ParentFont();
    CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    // Rows of an hour or more are labelled with hours alone; this must agree with the character
    // count in OnEraseBkgnd.
    const char* sample = m_nSecondsPerRow > 3599 ? "00" : "00:00";
    labelWidth += dc.GetTextExtent(sample, static_cast<int>(strlen(sample))).cx;
    if (old != nullptr) dc.SelectObject(old);
  }
  // Rows of 20 pixels; at least one even in a strip lower than a row.
  if (client.Height() / static_cast<int>(m_nRows) != kRowHeight) {
    const UINT rows = static_cast<UINT>(std::max(1, client.Height() / kRowHeight));
    if (rows != m_nRows) {
      m_nRows = rows;
      AllocateRowRects();
    }
  }
  const LONG seconds = std::max<LONG>(0, WholeSeconds(m_tRangeBegin, m_tRangeEnd));
  m_nTotalRows = static_cast<int>((seconds + m_nSecondsPerRow - 1) / m_nSecondsPerRow);
  // When every row of the span fits, the span is shown from its begin: a top row left over from a finer
  // zoom would hide the span's begin where the scroll bar (range 0 .. 0) cannot bring it back.
  if (static_cast<int>(m_nRows) >= m_nTotalRows) m_tFirstShown = m_tRangeBegin;
  m_tLastShown = m_tFirstShown + CSTimeSpan(static_cast<double>(m_nRows) * m_nSecondsPerRow);

  const int height = static_cast<int>(m_nRows) * kRowHeight;
  m_rcLeftLabels = CRect(0, 0, labelWidth, height);
  m_rcRightLabels = CRect(client.Width() - labelWidth, 0, client.Width(), height);
  m_rcStrip = CRect(labelWidth, 0, client.Width() - labelWidth, height);
  m_nRowHeight = m_rcStrip.Height() / static_cast<int>(m_nRows);
  // DivisorWidth reads m_rcStrip, so the strip has to be set first.
  m_dSecondsPerPixel =
      static_cast<double>(m_tLastShown - m_tFirstShown) / (static_cast<double>(DivisorWidth()) * m_nRows);
  // May move the first shown time, so it comes before the scroll position is taken from TopRow.
  BringMarkIntoView();
  SetScrollRange(SB_VERT, 0, std::max(0, m_nTotalRows - static_cast<int>(m_nRows)), FALSE);
  SetScrollPos(SB_VERT, TopRow(), TRUE);
}

void CSectionWnd::BringMarkIntoView() {
  if (m_tMarkBegin == CSDateTime()) return;
  if (!(m_tMarkBegin < m_tFirstShown || m_tMarkBegin > m_tLastShown)) return;
  // Places the mark's begin about a third of the way down. With 30 rows in all, 12 shown and the
  // mark in row 25, 25 - 4 = 21 is limited to 18. The limit at 0 comes last because the one before
  // it is negative when all rows fit.
  int top = static_cast<int>(WholeSeconds(m_tRangeBegin, m_tMarkBegin) / static_cast<LONG>(m_nSecondsPerRow)) -
            static_cast<int>(m_nRows) / 3;
  top = std::min(top, m_nTotalRows - static_cast<int>(m_nRows));
  top = std::max(top, 0);
  m_tFirstShown = m_tRangeBegin + CSTimeSpan(static_cast<double>(top) * m_nSecondsPerRow);
  m_tLastShown = m_tFirstShown + CSTimeSpan(static_cast<double>(m_nRows) * m_nSecondsPerRow);
  Invalidate();
}

void CSectionWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  Layout();
}

BOOL CSectionWnd::OnEraseBkgnd(CDC* pDC) {
  CRect clip;
  pDC->GetClipBox(&clip);
  pDC->FillSolidRect(&clip, GetSysColor(COLOR_WINDOW));
  const int labelWidth = m_rcLeftLabels.Width();
  pDC->MoveTo(labelWidth - 1, clip.top);
  pDC->LineTo(labelWidth - 1, clip.bottom);
  pDC->MoveTo(m_rcRightLabels.left, clip.top);
  pDC->LineTo(m_rcRightLabels.left, clip.bottom);

  CFont* font = ParentFont();
  CFont* oldFont = font != nullptr ? pDC->SelectObject(font) : nullptr;
  const int oldMode = pDC->SetBkMode(TRANSPARENT);
  // Cuts "hh:mm" to its hours for rows of an hour or more.
  const int chars = m_nSecondsPerRow < 3600 ? 5 : 2;
  const UINT format = DT_SINGLELINE | DT_CENTER | DT_BOTTOM;
  for (UINT i = 0; i < m_nRows; ++i) {
    const CSDateTime start = m_tFirstShown + CSTimeSpan(static_cast<double>(i) * m_nSecondsPerRow);
    const CSDateTime end = start + CSTimeSpan(static_cast<double>(m_nSecondsPerRow));
    const int rowBottom = RowTop(static_cast<int>(i) + 1);
    char text[16];
    snprintf(text, sizeof text, "%02u:%02u", start.GetHour(), start.GetMinute());
    // The rectangle starts at 0, but DT_BOTTOM sets the text against the row's lower edge.
    CRect left(m_rcLeftLabels.left, 0, m_rcLeftLabels.right, rowBottom);
    pDC->DrawText(text, chars, &left, format);
    snprintf(text, sizeof text, "%02u:%02u", end.GetHour(), end.GetMinute());
    CRect right(m_rcRightLabels.left + 1, 0, m_rcRightLabels.right, rowBottom);
    pDC->DrawText(text, chars, &right, format);
    // Draws in the last pixel of the row, which BandOffset keeps free of bands.
    pDC->MoveTo(m_rcStrip.left, rowBottom - 1);
    pDC->LineTo(m_rcStrip.right, rowBottom - 1);
  }
  pDC->SetBkMode(oldMode);
  if (oldFont != nullptr) pDC->SelectObject(oldFont);
  return TRUE;
}

void CSectionWnd::OnPaint() {
  CPaintDC dc(this);
  CRect area;
  if (area.IntersectRect(&dc.m_ps.rcPaint, &m_rcStrip)) {
    // The two corners bound the times to draw; where the area spans several rows, this takes in
    // the full width between them.
    DrawRange(&dc, TimeAtPoint(area.TopLeft()), TimeAtPoint(area.BottomRight()));
  }
  // Runs after DrawRange so that the bars are inverted too. The paint context clips to the update
  // region, so parts of the mark that are still on screen are not inverted twice.
  if (m_tFirstShown <= m_tMarkBegin && m_tMarkBegin <= m_tLastShown) InvertMark(&dc, m_tMarkBegin, m_tMarkEnd);
}

void CSectionWnd::ScrollTo(UINT nSBCode, UINT nPos) {
  const int oldTop = TopRow();
  const int rows = static_cast<int>(m_nRows);
  const int lastTop = std::max(0, m_nTotalRows - rows);
  int top = oldTop;
  switch (nSBCode) {
    case SB_LINEUP: top = oldTop - 1; break;
    case SB_LINEDOWN: top = oldTop + 1; break;
    case SB_PAGEUP: top = oldTop - rows; break;
    case SB_PAGEDOWN: top = oldTop + rows; break;
    // Thumb tracking falls to the default case, so dragging scrolls on release.
    case SB_THUMBPOSITION:
      if (static_cast<int>(nPos) > m_nTotalRows - rows) {
        KvtDumpStack();
        KvtAssert(nullptr, "SCTNWND", 503);
      }
      top = static_cast<int>(nPos);
      break;
    case SB_TOP: top = 0; break;
    case SB_BOTTOM: top = m_nTotalRows - rows; break;
    default: return;
  }
  // Also catches the negative row that SB_BOTTOM gives when all rows fit.
  top = std::clamp(top, 0, lastTop);
  if (top == oldTop) return;
  SetScrollPos(SB_VERT, top, TRUE);
  m_tFirstShown = m_tRangeBegin + CSTimeSpan(static_cast<double>(top) * m_nSecondsPerRow);
  m_tLastShown = m_tFirstShown + CSTimeSpan(static_cast<double>(rows) * m_nSecondsPerRow);
  // After a move of a full page or more, no row on screen can be reused.
  if (std::abs(oldTop - top) >= rows) {
    Invalidate();
    return;
  }
  CRect area(0, 0, m_rcRightLabels.right, m_rcStrip.bottom);
  // Shifts the rows still visible together with their labels and invalidates the uncovered part.
  // Going from row 5 to 7 in a strip of 20 rows and 400 pixels moves it by -40.
  ScrollWindow(0, MulDiv(m_rcStrip.Height(), oldTop - top, rows), &area, &area);
}

// ScrollTo reads the position for SB_THUMBPOSITION alone, so the 0 passed by the methods below has
// no effect.
void CSectionWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*) { ScrollTo(nSBCode, nPos); }
void CSectionWnd::ScrollToTop() { ScrollTo(SB_TOP, 0); }
void CSectionWnd::ScrollToBottom() { ScrollTo(SB_BOTTOM, 0); }
void CSectionWnd::ScrollPageUp() { ScrollTo(SB_PAGEUP, 0); }
void CSectionWnd::ScrollPageDown() { ScrollTo(SB_PAGEDOWN, 0); }

void CSectionWnd::OnLButtonDown(UINT, CPoint point) {
  // Capture keeps the moves and the release coming when the pointer leaves the window, and tells a
  // drag from plain hovering in the handlers below. TRUE marks the press that starts it.
  SetCapture();
  OnTimeClick(TimeAtPoint(point), TRUE);
}

void CSectionWnd::OnMouseMove(UINT, CPoint point) {
  if (GetCapture() != this) return;
  OnTimeClick(TimeAtPoint(point), FALSE);
}

void CSectionWnd::OnLButtonUp(UINT, CPoint point) {
  if (GetCapture() != this) return;
  // The release point is reported as the last position before the drag ends.
  OnTimeClick(TimeAtPoint(point), FALSE);
  ReleaseCapture();
}
