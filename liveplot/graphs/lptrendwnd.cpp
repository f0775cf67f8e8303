/*
 * Fits the fonts and bands of a trend graph, draws its title row and paints it through a kept
 * bitmap, for each plot base instantiated at the end. SetLargeFont and every resize lead to
 * LayoutFonts, whose title font and band height the title row then uses. Keys are turned into
 * scroll bar codes, and these go through the workspace, which sets range and cursor for its
 * graphs. A move or resize drag is classified at the press and handed over by graph name at the
 * release.
 */
#include "liveplot/graphs/lptrendwnd.h"

#include <algorithm>

#include "liveplot/graphs/graphfonts.h"
#include "liveplot/graphs/lpcolormapwnd.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "workbench/plot/plotframe.h"
#include "workbench/hypno/hypwnd.h"
#include "workbench/hypno/presencewnd.h"
#include "workbench/hypno/sleephypwnd.h"
#include "workbench/plot/bandwnd.h"
#include "workbench/plot/event2fwnd.h"
#include "workbench/plot/plottitle.h"

namespace {

// LivePlot's alarm mark: a bell of 16 x 16 pixels.
constexpr UINT kAlarmMarkBitmap = 219;
// The move/resize tool's edge zones, in pixels from the top and the bottom of the client area.
constexpr int kEdgeZone = 8;
// What the printed title leaves between the axis label and the title.
constexpr char kPrintedTitleGap[] = "BBBBBGGGGGHHHHHFFFFFRRRRR";

// A null font measures in whatever font the context already holds.
CSize TextSize(CDC& dc, CFont* font, const CString& text) {
  CFont* previous = font ? dc.SelectObject(font) : nullptr;
  const CSize size = dc.GetTextExtent(text);
  if (previous) dc.SelectObject(previous);
  return size;
}

}  // namespace

// The sample text is kept as a pointer, not copied, and LayoutFonts reads it at each resize, so it
// must outlive the window.
template <class Base>
CLPTrendWnd<Base>::CLPTrendWnd(const CString& title, const CString& axisLabel, const char* sampleText)
    : m_strTitle(title), m_strAxisLabel(axisLabel), m_pszSampleText(sampleText) {}

template <class Base>
CLPTrendWnd<Base>::~CLPTrendWnd() {
  delete m_pTitleFont;
  delete m_pLabelFont;
  delete m_pBoldTitleFont;
}

template <class Base>
void CLPTrendWnd<Base>::SetTimeScale(float hours) {
  // One item a second makes the last second hours x 3600 - 1: 8 hours show 0 to 28799.
  this->SetAutoModeOn(FALSE);
  // In single precision, as the hours come: 0.1 hours end at 359, not a fraction beyond it.
  this->SetXRange(0, hours * 3600.0f - 1.0f);
}

template <class Base>
void CLPTrendWnd<Base>::SetTimeMode(int mode) {
  m_nTimeMode = mode;
  // The mode may be set before the window exists; there is nothing to invalidate then.
  if (::IsWindow(this->m_hWnd)) this->Invalidate(FALSE);
}

template <class Base>
const char* CLPTrendWnd<Base>::FormatXValue(double x) {
  const CSDateTime zero;
  // With a start of 23:00:00 and x = 7200, clock mode gives 01:00:00, as the hour is taken from
  // the date, while elapsed mode adds x to the zero time and gives 02:00:00.
  const CSDateTime at = (m_nTimeMode != 0 ? m_startTime : zero) + CSTimeSpan(x);
  // Elapsed time counts whole hours past a day.
  const long hours = m_nTimeMode != 0 ? static_cast<long>(at.GetHour()) : static_cast<long>((at - zero).GetTotalHours());
  m_strFormatted.Format("%02ld:%02u:%02u", hours, at.GetMinute(), at.GetSecond());
  return m_strFormatted;
}

template <class Base>
int CLPTrendWnd<Base>::GetBaseHeight() {
  return m_bLargeFont ? 160 : 80;
}

template <class Base>
void CLPTrendWnd<Base>::InitializeXYTitlePlacement() {
  CClientDC dc(this);
  const CSize sample = TextSize(dc, this->GetWndFont(), "00000.00");
  this->m_uYAxisPlacement = static_cast<UINT>(sample.cx);
  this->m_uTitlePlacement = static_cast<UINT>(sample.cy);
  // Whole-number division: a text 16 pixels high gives ticks of 6.
  this->m_uTickLength = static_cast<UINT>(sample.cy / 3 + 1);
}

template <class Base>
void CLPTrendWnd<Base>::SetLargeFont(int large) {
  m_bLargeFont = large;
  CClientDC dc(this);
  delete m_pLabelFont;
  m_pLabelFont = MakeGraphFont(GraphFontHeight(dc, large != 0));
  this->SetBaseFont(m_pLabelFont);
  this->m_uTitlePlacement = static_cast<UINT>(TextSize(dc, m_pLabelFont, "00000.00").cy);
  // The X axis band has to be set before LayoutFonts runs below, because both font sizes there are
  // computed from the height it leaves.
  if (this->m_dwStyle & CRawBaseWnd::XAxisBand) {
    this->SetNumXTicks(large ? 3 : 5);
    this->m_uXAxisPlacement = large ? 40 : 20;
  }
  m_nTitleOffset = TextSize(dc, m_pLabelFont, "WWWWWW").cx;
  m_nValueOffset = TextSize(dc, m_pLabelFont, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW").cx;
  // The large base font is twice as high, so its text is about twice as wide; dividing by 2.5 puts
  // title and value at roughly 0.8 of their normal offsets.
  if (large) {
    m_nTitleOffset = static_cast<int>(m_nTitleOffset / 2.5);
    m_nValueOffset = static_cast<int>(m_nValueOffset / 2.5);
  }
  LayoutFonts();
}

template <class Base>
void CLPTrendWnd<Base>::LayoutFonts() {
  CRect client(0, 0, 0, 0);
  if (::IsWindow(this->m_hWnd)) this->GetClientRect(&client);
  CClientDC dc(this);
  const int base = GetBaseHeight();
  // Without a window the height counts as 0 and the lower bound applies. In normal size, a client
  // 60 pixels high with a band of 20 gives 48 tenths of a point; one 90 high gives 84, cut to 80;
  // the least is 80 / 3 = 26.
  int size = std::max(static_cast<int>(1.2 * (client.Height() - this->GetXAxisHeight())), 0);
  size = std::max(std::min(size, base), base / 3);
  delete m_pTitleFont;
  m_pTitleFont = new CFont;
  m_pTitleFont->CreatePointFont(size, "Arial", &dc);
  const CSize sample = TextSize(dc, m_pTitleFont, m_pszSampleText);
  this->m_uTitlePlacement = static_cast<UINT>(sample.cy);
  m_nValueTextWidth = sample.cx + (m_bLargeFont ? 0 : m_nValueTextMargin);
  // Normal size leaves an earlier bold font in place; DrawTitleRow uses it only in large mode.
  if (!m_bLargeFont) return;
  int bold = GraphFontHeight(dc, true);
  const int room = client.Height() - static_cast<int>(this->m_uXAxisPlacement) + 1;
  // The bold title may take at most half the room above the X axis: with a height of 30 and 41
  // pixels of room it becomes 30 x 41 / 60 = 20. The floor of 10 below also catches a room of zero
  // or less.
  if (room < 2 * bold) bold = static_cast<int>(static_cast<double>(bold) * room / (2 * bold));
  bold = std::max(bold, 10);
  delete m_pBoldTitleFont;
  m_pBoldTitleFont = MakeGraphBoldFont(bold);
}

template <class Base>
void CLPTrendWnd<Base>::DrawTitleRow(const CString* valueText, const TitleRowForm& form) {
  if (!(this->m_dwStyle & CRawBaseWnd::TitleBand) || !::IsWindow(this->m_hWnd)) return;
  const int band = static_cast<int>(this->m_uTitlePlacement);
  const int yAxis = static_cast<int>(this->m_uYAxisPlacement);
  CPlotTitle title(this, m_pTitleFont, this->m_uTitlePlacement);
  CDC* dc = title.DC();
  if (form.clearBand) title.ClearFrom(0);
  const double lift = 1.2 * dc->GetTextExtent(m_strTitle).cy;
  // The two forms can differ by a pixel: with a band of 20 and a lift of 16.8, the whole lift
  // gives 20 - 16 = 4, the other 3.2 cut to 3. A lift larger than the band puts the label at the
  // top.
  const int labelY = std::max(form.wholeLabelLift ? band - static_cast<int>(lift) : static_cast<int>(band - lift), 0);
  if (!m_strAxisLabel.IsEmpty())
    dc->TextOut(std::max(yAxis - dc->GetTextExtent(m_strAxisLabel).cx, 0), labelY, m_strAxisLabel);
  const int x = yAxis + m_nTitleOffset;
  if (m_bLargeFont && m_pBoldTitleFont) {
    CString upper = m_strTitle;
    upper.MakeUpper();
    CFont* previous = dc->SelectObject(m_pBoldTitleFont);
    // The opaque form only reads the mode, so that the restore below suits both forms.
    const int mode = form.opaqueLargeTitle ? dc->GetBkMode() : dc->SetBkMode(TRANSPARENT);
    dc->TextOut(x, 0, upper);
    dc->SetBkMode(mode);
    dc->SelectObject(previous);
  } else {
    dc->TextOut(x, 0, m_strTitle);
  }
  if (valueText) dc->TextOut(yAxis + m_nValueOffset, 0, *valueText);
  if (!form.alarmMark || this->GetAlarmStatus() != 2) return;
  CBitmap bell;
  if (!bell.LoadBitmap(kAlarmMarkBitmap)) return;
  CBrush brush;
  brush.CreatePatternBrush(&bell);
  CRect client;
  this->GetClientRect(&client);
  // A pattern brush repeats from its origin, so the left edge must be a multiple of 16 or the bell
  // would appear split. A client 205 wide gives 189 / 16 x 16 = 176; one narrower than 16 gives 0.
  // The height of 14 leaves out the bell's last two rows.
  const CRect mark((client.Width() - 16) / 16 * 16, 0, (client.Width() - 16) / 16 * 16 + 16, 14);
  dc->FillRect(&mark, &brush);
}

template <class Base>
void CLPTrendWnd<Base>::SendCursorTime() {
  IGraphDocument* document = FindGraphDocument(this);
  if (!document) return;
  document->SendMoveCursor((m_startTime + CSTimeSpan(this->m_dCursorX)) - CSDateTime());
}

template <class Base>
void CLPTrendWnd<Base>::ScrollShownRange(IGraphWorkspace& workspace, UINT code) {
  if (code > SB_ENDSCROLL) return;
  if (code == SB_ENDSCROLL) {
    SendCursorTime();
  } else if (code != SB_THUMBTRACK) {
    // The message carries the thumb's position in 16 bits; the bar keeps it whole.
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    const int thumb =
        code == SB_THUMBPOSITION && this->GetScrollInfo(SB_HORZ, &info, SIF_TRACKPOS) ? info.nTrackPos : 0;
    int position = 0, page = 0;
    // When the bar cannot move, this return also skips showing and storing the cursor at the end.
    if (!this->ScrollTarget(code, thumb, position, page)) return;
    const double from = this->NXTodX(position), to = this->NXTodX(position + page);
    double cursor = CursorOrShownMin();
    // A cursor the new range would leave behind is moved before the range changes: at 100, with a
    // new range of 299 to 598, it goes to 299.
    if (cursor < from || cursor > to) {
      cursor = cursor < from ? from : to;
      workspace.DisplayCursor(cursor, kGraphCursorValue);
    }
    workspace.SetXRange(from, to);
    workspace.DisplayCursorOnDigitalGraphs(cursor);
    workspace.StoreXRange(from, to);
  }
  // Read afresh, since the workspace calls above may have changed this window's cursor and range.
  workspace.ShowCursorTime(CursorOrShownMin());
  workspace.StoreCursor(CursorOrShownMin());
}

template <class Base>
void CLPTrendWnd<Base>::StepByKey(IGraphWorkspace& workspace, UINT key) {
  const bool scrolls = this->m_bHScrollOn != FALSE;
  // Each key, as the scroll bar code it stands for.
  const auto scroll = [&](UINT code) {
    if (scrolls) ScrollShownRange(workspace, code);
  };
  switch (key) {
    case VK_PRIOR:
      scroll(SB_PAGELEFT);
      break;
    case VK_NEXT:
      scroll(SB_PAGERIGHT);
      break;
    case VK_END:
      scroll(SB_RIGHT);
      break;
    case VK_HOME:
      scroll(SB_LEFT);
      break;
    case VK_LEFT:
      scroll(SB_LINELEFT);
      break;
    case VK_RIGHT:
      scroll(SB_LINERIGHT);
      break;
    case VK_UP: {
      // The target is taken before paging, because the page scroll may itself move the cursor.
      // With 300 to 599 shown and the cursor at 300, Up pages back and then sets the cursor to
      // 299.
      const double to = CursorOrShownMin() - 1;
      if (to < this->m_dXMin) scroll(SB_PAGELEFT);
      workspace.DisplayCursor(to, kGraphCursorValue);
      break;
    }
    case VK_DOWN: {
      const double to = CursorOrShownMin() + 1;
      if (to > this->m_dXMax) scroll(SB_PAGERIGHT);
      workspace.DisplayCursor(to, kGraphCursorValue);
      break;
    }
    default:
      break;
  }
  SendCursorTime();
}

template <class Base>
void CLPTrendWnd<Base>::BeginMoveResize(int y) {
  CRect client;
  this->GetClientRect(&client);
  // Both bounds are exclusive: in a client 100 pixels high, rows 9 to 91 drag the body, row 8 the
  // top edge and row 92 the bottom edge. ShowMoveResizePointer repeats this test, so the two must
  // change together for the pointer to match the drag.
  m_bBodyDrag = kEdgeZone < y && y < client.bottom - kEdgeZone;
  if (m_bBodyDrag) {
    m_nBodyStartY = y;
  } else if (y > kEdgeZone) {
    m_bTopEdgeDrag = FALSE;
    m_nBottomStartY = y;
  } else {
    m_bTopEdgeDrag = TRUE;
    m_nTopStartY = y;
  }
}

template <class Base>
void CLPTrendWnd<Base>::EndMoveResize(IGraphWorkspace& workspace, int y) {
  // The flags set at the press decide, not the release row, which may lie in another zone. The
  // body flag is tested first because a body press leaves m_bTopEdgeDrag as the last edge drag set
  // it.
  if (m_bBodyDrag) {
    m_nBodyEndY = y;
    workspace.MoveTrendGraphByDrag(m_strTitle, m_nBodyStartY, m_nBodyEndY);
  } else if (m_bTopEdgeDrag) {
    m_nTopEndY = y;
    workspace.ResizeGraphByDrag(m_strTitle, TRUE, m_nTopStartY, m_nTopEndY);
  } else {
    m_nBottomEndY = y;
    workspace.ResizeGraphByDrag(m_strTitle, FALSE, m_nBottomStartY, m_nBottomEndY);
  }
}

template <class Base>
void CLPTrendWnd<Base>::ShowMoveResizePointer(int y) {
  CRect client;
  this->GetClientRect(&client);
  const bool body = kEdgeZone < y && y < client.bottom - kEdgeZone;
  ::SetCursor(::LoadCursor(nullptr, body ? IDC_SIZEALL : IDC_SIZENS));
}

template <class Base>
void CLPTrendWnd<Base>::RedrawXAxis(CDC* dc) {
  CPlotFrame frame(dc, this, this->GetFrameLayout(), this->GetBaseFont(), "LPTrendWnd");
  frame.DrawAxes(nullptr);
  frame.DrawXTicks();
}

template <class Base>
void CLPTrendWnd<Base>::PaintThroughBitmap(const std::function<void(CDC*)>& axesAndPlot, bool blankUnmapped) {
  // Constructed before the minimised check, since beginning the paint validates the update region;
  // without it Windows would keep sending WM_PAINT.
  CPaintDC dc(this);
  if (this->IsIconic()) return;
  this->DropCursorOutsideView();
  CRect client;
  this->GetClientRect(&client);
  CDC memory;
  if (!memory.CreateCompatibleDC(&dc)) return;
  // The bitmap is kept for the next paints of the same size.
  if (m_paintSize.cx != client.Width() || m_paintSize.cy != client.Height() || !m_paintBitmap.GetSafeHandle()) {
    m_paintBitmap.DeleteObject();
    // The size is reset first, so that after a failed creation the next paint tries again instead
    // of taking the bitmap as fitting.
    m_paintSize = CSize(0, 0);
    if (!m_paintBitmap.CreateCompatibleBitmap(&dc, client.Width(), client.Height())) return;
    m_paintSize = client.Size();
  }
  CBitmap* previous = memory.SelectObject(&m_paintBitmap);
  CBrush window(::GetSysColor(COLOR_WINDOW));
  memory.FillRect(&client, &window);
  const bool mapped = this->SetBaseMapMode(&memory) != FALSE;
  if (mapped) {
    axesAndPlot(&memory);
    // The copy below reads the memory context in logical coordinates, so the plot's mapping must
    // be back to plain pixels by then.
    memory.SetMapMode(MM_TEXT);
    memory.SetWindowOrg(0, 0);
    memory.SetViewportOrg(0, 0);
  }
  // Without room for a plot the window still shows its colour, not what it showed before, unless the
  // window wants nothing drawn then.
  if (mapped || blankUnmapped) dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
  // A bitmap still selected in one context cannot be selected in another or deleted, and the next
  // paint needs to do either.
  memory.SelectObject(previous);
  if (!mapped) return;
  // The cursor, section and title go straight onto the window after the copy, so the kept bitmap
  // never holds them.
  this->PaintCursorAndSection(&dc);
  this->DisplayWindowTitle(TRUE);
}

template <class Base>
void CLPTrendWnd<Base>::PrintTitleRow(CDC* dc) {
  const DWORD needed = CRawBaseWnd::TitleBand | CRawBaseWnd::YAxisBand;
  if ((this->m_dwStyle & needed) != needed) return;
  // The mapping mode stays MM_TEXT on return; font, background mode and alignment are put back.
  dc->SetMapMode(MM_TEXT);
  CFont* previousFont = dc->SelectObject(this->GetPrBaseFont(dc));
  const int mode = dc->SetBkMode(TRANSPARENT);
  const UINT align = dc->SetTextAlign(TA_LEFT | TA_TOP);
  const int x = static_cast<int>(this->PrGetYAxisPlacement(dc));
  dc->TextOut(x, 0, m_strAxisLabel);
  // The gap is measured in the printer font, so it grows with the printer's resolution.
  dc->TextOut(x + dc->GetTextExtent(kPrintedTitleGap).cx, 0, m_strTitle);
  dc->SetTextAlign(align);
  dc->SetBkMode(mode);
  dc->SelectObject(previousFont);
}

template <class Base>
int CLPTrendWnd<Base>::OnCreate(LPCREATESTRUCT create) {
  // -1 makes the window's creation fail, so the defaults are set only once the base has succeeded.
  if (Base::OnCreate(create) == -1) return -1;
  this->SetCurrentTool(0);
  this->SetShowAnnotationsOn(FALSE);
  this->SetNumXTicks(5);
  return 0;
}

template <class Base>
void CLPTrendWnd<Base>::OnSize(UINT type, int cx, int cy) {
  // The fonts come first, so the base handles the new size with the title band already fitted to
  // it.
  LayoutFonts();
  Base::OnSize(type, cx, cy);
}

// The member definitions are in this source file only, so each base a window stands on needs its
// line here, or its use elsewhere fails to link.
template class CLPTrendWnd<CBandWnd>;
template class CLPTrendWnd<CEvent2FWnd>;
template class CLPTrendWnd<CSleepHypWnd>;
template class CLPTrendWnd<CHypWnd>;
template class CLPTrendWnd<CPresenceWnd>;
template class CLPTrendWnd<CLPColormapWnd>;
