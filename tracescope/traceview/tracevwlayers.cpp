// The layers of a page that lie over and under the traces: the selections, the time lines, the go-to
// cursor mark, the status items (drawn by the drawers registered for their groups) and the digital
// read-outs. They draw in the page's units: display points of the page across, pixels down.
#include <algorithm>
#include <cmath>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/ui/sysmetrics.h"
#include "tracescope/document/dspcache.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/traceview/pageunits.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/reviewbars/verticallayout.h"

namespace {

// Trace types whose read-out keeps one decimal: X1 to X8, PRES, VOL, ACID, TEMP and LENG.
bool HasDecimalReadout(UINT type) { return (type >= 9 && type <= 16) || (type >= 18 && type <= 21) || type == 26; }

// Read-outs of this type show a position name in place of a number, provided the calibration holds
// body positions; otherwise the value is written as a whole number with its unit.
constexpr UINT kLayersBodyPositionType = 22;

}  // namespace

// ---- Time lines -------------------------------------------------------------------------------------------

BOOL CTraceView::TimeLinesOn() const {
  const CDspFile* file = GetDspFile();
  if (!file) return FALSE;
  // The configuration decides which setting counts: the interval in seconds, or the greatest
  // number of lines. A 0 in the deciding one turns the lines off, whatever the other holds.
  if (GetRunningAppCfg().GetTimelinesInSeconds()) return file->GetTimeLineInterval() > 0;
  return file->GetMaximumTimelines() > 0;
}

// Gives the seconds between two lines. In seconds mode that is the file's interval as it stands;
// otherwise it follows from the seconds the page covers and the greatest number of lines.
float CTraceView::GetTimeLineStep(int pageWidth) const {
  const CDspFile* file = GetDspFile();
  if (!file) return 1.0f;
  if (GetRunningAppCfg().GetTimelinesInSeconds()) return static_cast<float>(file->GetTimeLineInterval());
  // A base frequency of 0 counts as 1, because the page width is divided by it.
  const double base = file->GetBaseFrequency() ? file->GetBaseFrequency() : 1;
  double seconds;
  if (m_bShowAllData)
    seconds = pageWidth / base;
  else if (m_bTimeScaleMMs)
    seconds = (pageWidth / KvtGetLogPixelsX()) / (m_nSpeed ? m_nSpeed : 1);
  else
    seconds = m_nSecondsPerPage;
  const int lines = file->GetMaximumTimelines();
  // Rounding up keeps the number of intervals within the maximum: 30 seconds with at most 20 lines
  // give ceil(1.5) = 2 seconds, so 15 intervals.
  float step = lines > 0 ? static_cast<float>(std::ceil(seconds / lines)) : 1.0f;
  // Where the maximum allows five lines a second, the step drops to a fifth of a second: 2 seconds
  // with 10 lines first give ceil(0.2) = 1, and 10 >= 5 * 2 then makes it 0.2.
  if (step == 1.0f && lines >= 5 * seconds) step = 0.2f;
  // A page of 0 seconds ends up here with a step of 0.
  if (step == 0.0f) step = 1.0f;
  return step;
}

// Returns the display point of the line with the given index, counted from the last line at or
// before the start sample. The drawing loops have no other end than a point past the page, so the
// result must grow with the index. bFifth forces fifths of a second in place of the page's own
// step.
LONG CTraceView::GetTimeLinePoint(LONG startSample, int index, BOOL* whole, BOOL bFifth) const {
  const CDspFile* file = GetDspFile();
  const PageUnits u = UnitsOf(file);
  const LONG base = file && file->GetBaseFrequency() ? static_cast<LONG>(file->GetBaseFrequency()) : 1;
  // 1, 2.
  CRect client;
  GetClientRect(&client);
  float step = bFifth ? 0.2f : GetTimeLineStep(client.Width());
  // An interval that is not above 0 would put every line on the first.
  if (!(step > 0.0f)) step = 1.0f;
  // 3. Multiples of the step from the recording start, the first at or before the start sample.
  const double s = step;
  // With a base frequency of 200, start sample 2600 is second 13; a step of 5 gives floor(13 / 5)
  // * 5 = 10, so index 0 is second 10 and index 1 second 15. As a float, 0.2 is slightly more than
  // a fifth, so fifteen steps come to a little over 3 seconds; the tolerance below still takes
  // that for a whole second, while 13.2 is not one.
  const double t = std::floor(static_cast<double>(startSample / base) / s) * s + index * s;
  // 5.
  if (whole) *whole = !(step < 1.0f && t - std::floor(t) > t * 0.000001 + 0.001);
  // 4.
  return static_cast<LONG>(static_cast<double>(base) * t * static_cast<double>(u.ppr) / static_cast<double>(u.spr));
}

void CTraceView::DrawTimeLines(CDC* pDC, int nFirst, int nLast, BOOL bFromTop, BOOL bHighlight) {
  // 1.
  CDspFile* file = GetDspFile();
  if (!file || !m_pLayout || !TimeLinesOn()) return;
  // 2.
  const PageUnits u = UnitsOf(file);
  // The page may reach past the end of the recording; lines stop at the last record.
  nLast = std::min(nLast, u.records - 1);
  UINT bandTop = 0, bandBottom = 0;
  m_pLayout->GetTracesBand(bandTop, bandBottom);
  const int top = bFromTop ? 0 : static_cast<int>(bandTop);
  const BOOL printing = pDC->IsPrinting();
  COLORREF colour = bHighlight ? RGB(0, 255, 0) : m_clrTimeline;
  // A printer with one bit per pixel gets black in place of either colour.
  if (printing && pDC->GetDeviceCaps(BITSPIXEL) * pDC->GetDeviceCaps(PLANES) <= 1) colour = RGB(0, 0, 0);
  // Pens of width 0 are one pixel wide whatever the mapping mode, and a dotted pen needs such a
  // thin line to come out dotted.
  CPen solid(PS_SOLID, 0, colour);
  CPen dotted(PS_DOT, 0, colour);
  CPen* oldPen = pDC->SelectObject(&solid);
  BOOL whole = TRUE;
  if (!printing) {
    // 3. The first line may lie left of the page; it falls outside.
    const LONG end = (static_cast<LONG>(nLast) + 1) * u.ppr - 1;
    const int bottom = m_pDrawInfo->m_rcPage.bottom;
    for (int k = 0;; ++k) {
      // The flag for lines from the top also asks for fifths of a second, so these lines run over
      // the full height and are dotted between whole seconds.
      const LONG p = GetTimeLinePoint(nFirst * u.spr, k, &whole, bFromTop);
      if (p > end) break;
      const int x = static_cast<int>(PointToPagePoint(p));
      pDC->SelectObject(whole ? &solid : &dotted);
      pDC->MoveTo(x, top);
      pDC->LineTo(x, bottom);
    }
  } else {
    // 4. From the print job's first record, lines right of the page start only, down to the traces.
    const LONG printFirst = m_pDrawInfo->m_nFirstRecord;
    const LONG end = printFirst * u.ppr + (static_cast<LONG>(nLast) - nFirst + 1) * u.ppr - 1;
    for (int k = 0;; ++k) {
      const LONG p = GetTimeLinePoint((k == 0 ? printFirst : nFirst) * u.spr, k, &whole, FALSE);
      if (p > end) break;
      const LONG x = PointToPagePoint(p);
      // Skipped rather than ended, as later lines lie further right and may still fall on the
      // page.
      if (x < 0) continue;
      pDC->SelectObject(whole ? &solid : &dotted);
      pDC->MoveTo(static_cast<int>(x), top);
      pDC->LineTo(static_cast<int>(x), static_cast<int>(bandBottom));
    }
  }
  // Both pens are local, so neither may stay selected in the device context when they are
  // destroyed.
  pDC->SelectObject(oldPen);
}

// ---- Selections and the go-to mark -----------------------------------------------------------------------

void CTraceView::DrawSelections(CDC* pDC, int nFirst, int nLast) {
  // 1.
  CDspFile* file = GetDspFile();
  if (!file || !m_pLayout || !file->HasSelections()) return;
  // 2.
  const PageUnits u = UnitsOf(file);
  nLast = std::min(nLast, u.records - 1);
  // Both ends are inclusive: records 10 to 12 at 100 points each give points 1000 to 1299.
  const LONG from = static_cast<LONG>(nFirst) * u.ppr;
  const LONG to = (static_cast<LONG>(nLast) + 1) * u.ppr - 1;
  UINT bandTop = 0, bandBottom = 0;
  m_pLayout->GetTracesBand(bandTop, bandBottom);
  CRect page = m_pDrawInfo->m_rcPage;
  // The page rectangle is brought into the units of the selection rectangles. IntersectRect needs
  // left below right and top below bottom, which the conversion alone does not ensure.
  pDC->DPtoLP(&page);
  page.NormalizeRect();
  // 3.
  CBrush flagged(RGB(134, 125, 208));
  CBrush plain(static_cast<COLORREF>(GetSysColor(COLOR_BTNFACE)));
  // GetSelectionAt moves the position on and the loop ends when it becomes 0. The body runs before
  // that test, hence the check for selections at the start.
  int position = 1;
  do {
    SELECTION sel;
    file->GetSelectionAt(&sel, &position);
    // In a do loop, continue goes to the test of the position, so a selection off the page does
    // not stop the walk.
    if (sel.nLast < from || sel.nFirst > to) continue;
    CRect r(static_cast<int>(PointToPagePoint(sel.nFirst)), static_cast<int>(bandTop),
            static_cast<int>(PointToPagePoint(sel.nLast)), m_pDrawInfo->m_rcPage.bottom);
    CRect cut;
    // An empty intersection is skipped, which also drops a selection whose two ends fall on the
    // same page point.
    if (!cut.IntersectRect(&r, &page)) continue;
    pDC->FillRect(&cut, sel.bVideo ? &flagged : &plain);
  } while (position != 0);
}

void CTraceView::DrawGoToMark(CDC* pDC, LPCRECT clip) {
  // 1.
  if (pDC->IsPrinting() || !m_pLayout) return;
  // 2. In pixels, exclusive or: a second mark at the same place takes the first away.
  UINT top = 0, bottom = 0;
  m_pLayout->GetTracesBand(top, bottom);
  const int t = static_cast<int>(top);
  const int x = m_nGoToCursorX;
  // Saves the mapping mode, the origins, the clip region and the drawing mode changed below;
  // RestoreDC brings them back together.
  const int saved = pDC->SaveDC();
  pDC->SetMapMode(MM_TEXT);
  pDC->SetViewportOrg(0, 0);
  pDC->SetWindowOrg(0, 0);
  if (clip) pDC->IntersectClipRect(clip);
  CPen pen(PS_SOLID, 0, RGB(50, 50, 50));
  CPen* oldPen = pDC->SelectObject(&pen);
  // Taking the mark away needs the same m_nGoToCursorX and the same traces band as drawing it did;
  // if either changed in between, the old mark stays and a new one appears.
  pDC->SetROP2(R2_XORPEN);
  pDC->MoveTo(x - 6, t + 1);
  pDC->LineTo(x + 6, t + 1);
  pDC->MoveTo(x - 3, t + 4);
  pDC->LineTo(x + 3, t + 4);
  // The vertical stroke starts below the two bars. Strokes that crossed would cancel each other in
  // the shared pixels.
  pDC->MoveTo(x, t + 6);
  pDC->LineTo(x, static_cast<int>(bottom));
  m_nGoToMarkTop = t + 3;
  pDC->SelectObject(oldPen);
  pDC->RestoreDC(saved);
}

// ---- Status items -------------------------------------------------------------------------------------------

void CTraceView::DrawEvents(CDC* pDC, int nFirst, int nLast) {
  CDspFile* file = GetDspFile();
  if (!file || !m_pLayout) return;
  // 1. The sections strip.
  if (m_bDisplaySections) {
    UINT top = 0, bottom = 0;
    // Sections that are displayed without a band in the layout contradict each other, which is
    // reported with a stack dump and an assertion.
    if (!m_pLayout->GetSectionsBand(top, bottom)) {
      KvtDumpStack();
      KvtAssert(nullptr, "tracevw", 3362);
    }
    if (!pDC->IsPrinting()) {
      CBrush strip(RGB(130, 150, 150));
      CBrush* oldBrush = pDC->SelectObject(&strip);
      // Pixels become page points across: with 0.5 points per pixel, a width of 999 gives (999 +
      // 1) * 0.5 = 500.
      const int width = static_cast<int>((m_pDrawInfo->m_rcPage.Width() + 1) * m_dPointsPerPixel);
      pDC->PatBlt(0, static_cast<int>(top), width, static_cast<int>(bottom - top), PATCOPY);
      pDC->SelectObject(oldBrush);
    }
  }
  // 2.
  if (!m_bDisplayEvents && !m_bDisplayStages && !m_bDisplaySections) return;
  // 3. Items that begin a little left of the page (and, without the horizontal annotation, end a little
  // right of it) still reach onto it with their texts.
  const PageUnits u = UnitsOf(file);
  // Two conversions in a row: pixels to display points, then display points to samples.
  const auto samplesOf = [&](int pixels) {
    return file->DisplayPointToSample(static_cast<LONG>(pixels * m_dPointsPerPixel));
  };
  int from;
  int to = nLast;
  if (GetRunningAppCfg().GetHorizontalAnnotation()) {
    CRect client;
    GetClientRect(&client);
    from = static_cast<int>((nFirst * u.spr - samplesOf(client.Width() / 4)) / u.spr);
  } else {
    const LONG widest = samplesOf(m_pDrawInfo->m_tmFont1.tmMaxCharWidth);
    // With 200 samples a record, a page of records 5 to 7 and a widest character of 300 samples,
    // the first record becomes (1000 - 300) / 200 = 3 and the last (1600 + 150) / 200 = 8.
    from = static_cast<int>((nFirst * u.spr - widest) / u.spr);
    to = static_cast<int>(((static_cast<LONG>(nLast) + 1) * u.spr + widest / 2) / u.spr);
  }
  from = std::max(from, 0);
  // 4. Items of groups of type 0 (section borders and the like) go over all others.
  m_arrLastItems.clear();
  CStatusItemItr items(file, from - 1, to + 1);
  while (CStatusItem* item = items.GetNext()) {
    if (item->GetVisibility() != 1) continue;
    const CStatusGroup* group = item->GetGroup();
    if (group && group->GetGroupType() == 0) {
      // The position is kept along with the item, because the iterator has moved on by the time
      // these items are drawn.
      m_arrLastItems.emplace_back(item, items.GetPosition());
      continue;
    }
    m_StsItmManager.Draw(item, pDC, this, items.GetPosition(), -10, -1, -1);
  }
  for (const auto& [item, position] : m_arrLastItems) m_StsItmManager.Draw(item, pDC, this, position, -10, -1, -1);
}

// ---- Digital read-outs ----------------------------------------------------------------------------------------

void CTraceView::DrawDigitalReadouts(CDC* pDC, int nFirst, int nLast) {
  // 1.
  CDspFile* file = GetDspFile();
  if (!file || !m_pLayout || !TimeLinesOn()) return;
  if (!(file->GetTimeLineInterval() > 0) && file->GetMaximumTimelines() <= 0) return;
  // 2.
  CFont* oldFont = pDC->SelectObject(&m_pDrawInfo->m_font2);
  const int oldMode = pDC->SetBkMode(TRANSPARENT);
  const UINT oldAlign = pDC->SetTextAlign(TA_LEFT);
  const COLORREF oldColour = pDC->SetTextColor(RGB(0, 0, 0));
  pDC->GetTextMetrics(&m_pDrawInfo->m_tmFont2);
  const int fontHeight = m_pDrawInfo->m_tmFont2.tmHeight;
  // A text takes a seventh sixth of the font height: 12 pixels of font give 14, so 2 pixels stay
  // free between text and trace.
  const int h = fontHeight * 7 / 6;
  const BOOL printing = pDC->IsPrinting();
  const int shift = printing ? fontHeight / 12 : fontHeight / 3;
  // 3.
  const PageUnits u = UnitsOf(file);
  const CLogicalMontage* montage = file->GetMontage();
  const CCalibration* calibration = file->GetCalibration();
  const bool bodyPositions = calibration && calibration->GetNumBpos() > 0;
  UINT bandTop = 0, bandBottom = 0;
  m_pLayout->GetTracesBand(bandTop, bandBottom);
  const LONG end = (static_cast<LONG>(nLast) + 1) * u.ppr - 1;
  // Lines up to ten records left of the page count too, since a text begins at its line and may
  // reach onto the page from there.
  const LONG earliest = static_cast<LONG>(nFirst) * u.ppr - 10 * u.ppr;
  const int rows = file->GetNumShownRows();
  // A page that starts past the last record gets no read-outs.
  for (int r = 0; r < rows && nFirst < u.records; ++r) {
    const int channel = file->GetRowChannel(r);
    if (!file->GetDigitalROOn(channel)) continue;
    const UINT type = montage ? montage->GetType(static_cast<UINT>(channel)) : 0;
    const LPCSTR unit = montage ? KvtGetUnitName(montage->GetUnit(static_cast<UINT>(channel))) : "";
    BOOL whole = TRUE;
    for (int k = 0;; ++k) {
      const LONG p = GetTimeLinePoint(nFirst * u.spr, k, &whole, FALSE);
      if (p > end) break;
      // Read-outs stand at whole seconds; the dotted lines between them have none.
      if (p < earliest || !whole) continue;
      // 3.1
      int found = 0;
      const float v = file->GetDisplayValue(static_cast<int>(p), r, &found);
      // Adding 0.499999 before cutting the fraction turns 2.6 into 3 and 2.5 into 2. The clamp
      // keeps the sum within the range of int, as converting a larger float is undefined.
      CString text;
      if (type == kLayersBodyPositionType && bodyPositions)
        text = GetBodyPositionName(v);
      else if (HasDecimalReadout(type))
        text.Format("%.1f%s", v, unit);
      else
        text.Format("%d%s", static_cast<int>(std::clamp(v + 0.499999f, -2.0e9f, 2.0e9f)), unit);
      // 3.2
      const int x = static_cast<int>(PointToPagePoint(p)) + shift;
      // The text sits above the trace and is kept inside the band: with a band from 100, a height
      // of 14 and a trace at 105, the top would be 91, so y becomes 114 and the text starts at
      // 100.
      int y = GetTraceY(p, r);
      if (y - h < static_cast<int>(bandTop))
        y = static_cast<int>(bandTop) + h;
      else if (y > static_cast<int>(bandBottom))
        y = static_cast<int>(bandBottom);
      // 3.3 The first text in row and line order keeps its place.
      const CSize size = pDC->GetTextExtent(text);
      const CRect rect(x, y - h, x + size.cx, y - h + fontHeight);
      // Texts are gathered here and drawn together after the loops; one that would overlap an
      // earlier text is dropped.
      if (!m_DROList.Intersect(rect)) m_DROList.Add(rect, text);
    }
  }
  // 4.
  CRect clip;
  pDC->GetClipBox(&clip);
  // On paper, a text that begins left of the page start is cut there.
  if (printing) clip.left = std::max(clip.left, 0);
  m_DROList.DrawAll(pDC, &clip);
  pDC->SetTextColor(oldColour);
  pDC->SetBkMode(oldMode);
  pDC->SetTextAlign(oldAlign);
  pDC->SelectObject(oldFont);
}
