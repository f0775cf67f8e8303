// The page geometry of the trace view: conversions between display points, data records, horizontal
// pixels and rows, with their rounding and clamping; and the page's extent for the client size.
#include <algorithm>
#include <cmath>

#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/traceview/tracevw.h"
#include "workbench/reviewbars/verticallayout.h"

namespace {

// Never below 1, even without a file, so the callers can divide by it unchecked.
int PointsPerRecord(const CDspFile* file) { return file ? std::max(file->GetPointsPerRecord(), 1) : 1; }

// Without a file or its file set the count is 0, which the callers turn into an empty range.
int NumRecords(const CDspFile* file) {
  const CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  return fileSet ? fileSet->GetNumRecords() : 0;
}

}  // namespace

// Drawing parameters set through m_pDrawInfo, such as a print job's, take precedence over the
// screen's m_DrawInfo, so the conversions below follow the page being drawn.
int CTraceView::GetFirstRecord() const { return (m_pDrawInfo ? m_pDrawInfo : &m_DrawInfo)->m_nFirstRecord; }

UINT CTraceView::GetRecordsPerPage() const { return m_nRecordsPerPage; }

int CTraceView::GetLastRecord() const {
  const int records = NumRecords(GetDspFile());
  const int last = GetFirstRecord() + static_cast<int>(m_nRecordsPerPage) - 1;
  return last < records ? last : records;
}

// With first record 10, 64 points a record and an offset of 5, the result is 640 when
// withoutOffset is set and 645 otherwise.
LONG CTraceView::GetFirstPoint(BOOL withoutOffset) const {
  const LONG first = static_cast<LONG>(GetFirstRecord()) * PointsPerRecord(GetDspFile());
  return withoutOffset ? first : first + m_nPointOffset;
}

// The last point is inclusive: the end of the last record or the last point the client width
// holds, whichever comes first. From s = 640, a client of 500 pixels at 1.2 points each holds k =
// 600 points, so the result is at most 1239.
LONG CTraceView::GetLastPoint() const {
  const LONG p = PointsPerRecord(GetDspFile());
  const LONG e = (static_cast<LONG>(GetLastRecord()) + 1) * p - 1;
  const LONG s = GetFirstPoint(TRUE);
  CRect client;
  GetClientRect(&client);
  const LONG k = static_cast<LONG>(client.Width() * m_dPointsPerPixel);
  return e - s < k ? e : s + k - 1;
}

void CTraceView::GetPageRect(CRect* rect) const { *rect = (m_pDrawInfo ? m_pDrawInfo : &m_DrawInfo)->m_rcPage; }

int CTraceView::PagePointToRecord(int point) const { return point / PointsPerRecord(GetDspFile()) + GetFirstRecord(); }

int CTraceView::RecordToPagePoint(int record) const {
  return (record - GetFirstRecord()) * PointsPerRecord(GetDspFile()) - m_nPointOffset;
}

// Page point 0 is the first point after the offset, so points before it come out negative.
LONG CTraceView::PointToPagePoint(LONG point) const { return point - GetFirstPoint(TRUE) - m_nPointOffset; }

LONG CTraceView::PagePointToPoint(LONG point) const {
  const CDspFile* file = GetDspFile();
  const LONG total = static_cast<LONG>(NumRecords(file)) * PointsPerRecord(file);
  LONG q = GetFirstPoint(TRUE) + point;
  if (q < GetFirstRecord()) q = GetFirstRecord();
  // The offset is added before the upper limit, so the result stays within the recording. With no
  // records, total is 0 and the result cannot exceed -1.
  return std::min(q + m_nPointOffset, total - 1);
}

LONG CTraceView::XToPoint(int x) const {
  const CDspFile* file = GetDspFile();
  const LONG total = static_cast<LONG>(NumRecords(file)) * PointsPerRecord(file);
  // Rounds up to the first point at or right of the pixel: x = 3 at 1.5 points per pixel from
  // point 640 gives 644.5, hence 645.
  LONG q = static_cast<LONG>(std::ceil(x * m_dPointsPerPixel + static_cast<double>(GetFirstPoint(TRUE))));
  if (q < GetFirstRecord()) q = GetFirstRecord();
  return std::min(q + m_nPointOffset, total - 1);
}

// The reverse of XToPoint, without its limits: points outside the page give a negative x or one
// beyond the width. m_dPointsPerPixel must not be zero.
LONGLONG CTraceView::PointToX(LONG point) const {
  const LONG d = point - GetFirstPoint(TRUE);
  LONGLONG a;
  if (d >= 0)
    a = static_cast<LONGLONG>(std::floor(static_cast<float>(d)) / m_dPointsPerPixel);
  else
    a = static_cast<LONGLONG>(d / m_dPointsPerPixel);
  // The result is truncated a second time here. With d = 7, 1.5 points per pixel and an offset of
  // 2, a is 4, and 4 - 1.33 becomes 2.
  return static_cast<LONGLONG>(static_cast<double>(a) - m_nPointOffset / m_dPointsPerPixel);
}

// Returns the vertical centre of a row. The band is shared out in units, one for a normal row and
// two for a wide one; for rows normal, wide, normal there are 4 units, and row 2 has 3 before it.
int CTraceView::GetRowPosition(int row) const {
  const CDspFile* file = GetDspFile();
  if (!file || !m_pLayout) return 0;
  UINT bandTop = 0, bandBottom = 0;
  m_pLayout->GetTracesBand(bandTop, bandBottom);
  const int units = file->GetNumShownRows() + file->GetNumWideRows();
  if (units <= 0) return static_cast<int>(bandTop);
  // The units of the rows before this one; the channel bar labels the rows of the same layout.
  const int before = row + (row > 0 ? file->CountWideRowsUpTo(row - 1) : 0);
  const bool wide = file->IsWideChannel(file->GetRowChannel(row)) != 0;
  int top = 0, bottom = 0, centre = 0;
  m_pLayout->GetTraceRow(before, wide ? 2 : 1, units, top, bottom, centre);
  return centre;
}

void CTraceView::GetChannelBand(CRect* rect, int row) const {
  const CDspFile* file = GetDspFile();
  UINT top = 0, bottom = 0;
  if (m_pLayout) m_pLayout->GetTracesBand(top, bottom);
  const int units = file ? file->GetNumShownRows() + file->GetNumWideRows() : 0;
  // Half the height of one unit, rounded down: a band of 400 pixels with 4 units gives 50, so a
  // wide row reaches 100 either side of its centre. OnDraw derives its clip bands in the same way.
  const int half = units > 0 ? static_cast<int>(bottom - top) / (2 * units) : 0;
  const int centre = GetRowPosition(row);
  const bool wide = file && file->IsWideChannel(file->GetRowChannel(row)) != 0;
  const int extent = wide ? 2 * half : half;
  const CRect page = (m_pDrawInfo ? m_pDrawInfo : &m_DrawInfo)->m_rcPage;
  *rect = CRect(0, centre - extent, page.Width(), centre + extent);
}

// Returns -1 only when there are no rows or no layout. A y above the band gives the first row and
// one below it the last.
int CTraceView::GetRowAtY(int y, float factor) const {
  const CDspFile* file = GetDspFile();
  const int rows = file ? file->GetNumShownRows() : 0;
  if (rows <= 0 || !m_pLayout) return -1;
  CRect client;
  GetClientRect(&client);
  const bool scaled = factor > 1.0f;
  // The layout is shared, so the enlarged height is only lent to it for this search. Any way out
  // added below must first restore the client height.
  if (scaled) m_pLayout->SetClientHeight(static_cast<int>(factor * client.bottom - client.top), TRUE);
  UINT top = 0, bottom = 0;
  m_pLayout->GetTracesBand(top, bottom);
  const int height = static_cast<int>(bottom - top);
  const int units = rows + file->GetNumWideRows();
  const int relative = y - static_cast<int>(top);
  int result = rows - 1;
  int used = 0;
  for (int k = 0; k < rows; ++k) {
    used += file->IsWideChannel(file->GetRowChannel(k)) ? 2 : 1;
    // Multiplies before dividing, so rounding does not build up from row to row. With a height of
    // 400 and rows of 1, 2 and 1 units, the lower edges are 100, 300 and 400, and 250 falls in row
    // 1.
    if (relative < height * used / units) {
      result = k;
      break;
    }
  }
  if (scaled) m_pLayout->SetClientHeight(client.Height(), TRUE);
  return result;
}

int CTraceView::GetTraceY(LONG point, int row) const {
  CDspFile* file = GetDspFile();
  const LONG total = static_cast<LONG>(NumRecords(file)) * PointsPerRecord(file);
  // Without a file total is 0, so a point from 0 up returns here before file is dereferenced;
  // callers must not pass a negative point.
  if (point >= total) return static_cast<int>(total);
  const int channel = file->GetRowChannel(row);
  int found = 0;
  const float value = file->GetDisplayValue(static_cast<int>(point), row, &found);
  const float sensitivity = file->GetSensitivity(channel);
  // A zero sensitivity gives a flat trace on the row's centre instead of a division by zero.
  const float scale = sensitivity != 0.0f ? (m_pDrawInfo ? m_pDrawInfo : &m_DrawInfo)->m_fPixelsPerMmY / sensitivity : 0.0f;
  const double offset = static_cast<double>(value - file->GetBaseLine(channel)) * scale + 0.5;
  // Far outside the row the value is limited before it becomes a pixel.
  const double clamped = std::clamp(offset, -1.0e9, 1.0e9);
  int y = GetRowPosition(row) + static_cast<int>(clamped);
  UINT top = 0, bottom = 0;
  if (m_pLayout) m_pLayout->GetTracesBand(top, bottom);
  const int pageBottom = (m_pDrawInfo ? m_pDrawInfo : &m_DrawInfo)->m_rcPage.bottom - 1;
  y = std::max(y, static_cast<int>(top));
  // The lower limit comes last, so it wins if the band starts below the page's bottom.
  y = std::min(y, pageBottom);
  return y;
}

// Returns 0 when the rate cannot be determined, so callers must check before dividing by it.
UINT CTraceView::GetPointsPerSecond() const {
  const CDspFile* file = GetDspFile();
  const CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  if (!fileSet) return 0;
  if (m_bShowAllData || m_bTimeScaleMMs) {
    const UINT samples = fileSet->GetSamplesRecord();
    // Records per second times points per record: 256 samples a second, 128 samples and 64 points
    // a record give 128.
    return samples ? static_cast<UINT>(fileSet->GetTrueFrequency() * PointsPerRecord(file) / samples) : 0;
  }
  // A negative width would turn into a huge unsigned number, hence the floor of 0.
  const UINT width = static_cast<UINT>(std::max((m_pDrawInfo ? m_pDrawInfo : &m_DrawInfo)->m_rcPage.Width(), 0));
  return m_nSecondsPerPage ? width / m_nSecondsPerPage : 0;
}

void CTraceView::RecalcLayout() {
  CRect client;
  GetClientRect(&client);
  // 1. The text height: a 24th of the client, at most three quarters of a menu button.
  int h = client.Height() / 24;
  const double limit = 0.75 * GetSystemMetrics(SM_CYMENUSIZE);
  if (h > limit) h = static_cast<int>(limit);
  // 2. Three light "Arial" fonts of that height and six times it.
  const int heights[3] = {h, h, 6 * h};
  CFont* fonts[3] = {&m_DrawInfo.m_font1, &m_DrawInfo.m_font2, &m_DrawInfo.m_font3};
  for (int i = 0; i < 3; ++i) {
    // The font members are reused at every layout, so the previous font is released before a new
    // one is created.
    fonts[i]->DeleteObject();
    // A negative height asks GDI for the character height without internal leading, not the cell
    // height.
    fonts[i]->CreateFont(-heights[i], 0, 0, 0, 300, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                         CLIP_DEFAULT_PRECIS, PROOF_QUALITY, 6, "Arial");
  }
  {
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&m_DrawInfo.m_font1);
    dc.GetTextMetrics(&m_DrawInfo.m_tmFont1);
    // The font must not stay selected, since the next layout deletes it.
    dc.SelectObject(old);
  }
  // 3 to 5.
  LayOutPage();
}

void CTraceView::LayOutPage() {
  CRect client;
  GetClientRect(&client);
  // The sections strip above the page while the sections are shown, and the stages below it.
  m_DrawInfo.m_rcSectionStrip =
      m_bDisplaySections ? CRect(client.left, client.top, client.right, client.top + 16) : CRect(0, 0, 0, 0);
  // The sections take 16 pixels and the stages 10 more, so with both shown the page starts 26
  // below the client's top.
  m_DrawInfo.m_rcPage = CRect(client.left, m_bDisplaySections ? client.top + 16 : client.top, client.right, client.bottom);
  if (m_bDisplayStages) m_DrawInfo.m_rcPage.top += 10;
  ScalePage();
  UpdateStatusText();
  Invalidate(FALSE);
  // Without this flag the paint just requested would only copy the stored page, still in its old
  // layout.
  m_bRedrawPage = TRUE;
  if (CScrollBar* bar = GetPageScrollBar()) bar->SetScrollRange(0, 1000, TRUE);
  // The bands may have changed with the sections or stages shown: the labels follow the rows.
  ShareLayoutWithChannelBar();
}

// Also run by OnPaint before it sets the mapping, which relies on the scale left here.
void CTraceView::ScalePage() {
  CDspFile* file = GetDspFile();
  const int width = m_DrawInfo.m_rcPage.Width();
  // Keeps the previous scale when there is nothing to measure, and protects the division by width
  // at the end.
  if (!file || width <= 0) return;
  if (m_bShowAllData) {
    file->SetTimeScaleTypeMMs(-1);
    m_dPointsPerPixel = 1.0;
    m_nRecordsPerPage = static_cast<UINT>(width) / static_cast<UINT>(PointsPerRecord(file));
    file->SetPointsPerRecord(64);
    m_nPageRight = width;
    return;
  }
  file->SetTimeScaleTypeMMs(m_bTimeScaleMMs ? 1 : 0);
  const UINT points = ComputePointsPerRecord(m_bTimeScaleMMs ? m_nSpeed : m_nSecondsPerPage);
  file->SetPointsPerRecord(static_cast<int>(points));
  const int w = m_bTimeScaleMMs ? GetPagePointsForSpeed() : GetPagePointsForSeconds();
  m_nPageRight = w;
  // Spreads the page's points over its pixels: 1500 points on 1000 pixels give 1.5.
  m_dPointsPerPixel = static_cast<double>(w) / width;
}
