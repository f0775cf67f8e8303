// Page painting of the trace view: the paint handler with its page and off-screen contexts, the copies to
// the window, the page drawing (OnDraw) with the order of its layers, and the grid lines and traces.
//
// The page is drawn only when m_bRedrawPage is set; any other paint is one block copy of the stored page.
// The point buffer and the row table stay between paints and are made again only when the number of
// points changes; each row is drawn with one Polyline.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/base/workpool.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/tools/dvsynctool.h"
#include "tracescope/tools/tracetool.h"
#include "tracescope/traceview/pageunits.h"
#include "tracescope/traceview/tracepoints.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/logmtg.h"
#include "workbench/calibration/dsprec.h"
#include "workbench/reviewbars/verticallayout.h"

namespace {

// The rectangle of the page in the context's logical units.
CRect LogicalPage(CDC* pDC, const CRect& page) {
  CRect r = page;
  pDC->DPtoLP(&r);
  r.NormalizeRect();
  return r;
}

}  // namespace

// ---- Paint handler --------------------------------------------------------------------------------------

void CTraceView::MakePageBitmaps(CDC* pDC, const CRect& client) {
  // The virtual screen less caption and menu covers any window the screen holds; a client beyond it (a
  // screen added later) makes both bitmaps again, as large as the client.
  const int width = std::max(GetSystemMetrics(SM_CXVIRTUALSCREEN), client.Width());
  const int height = std::max(
      GetSystemMetrics(SM_CYVIRTUALSCREEN) - GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYMENU),
      client.Height());
  if (m_bNewBitmaps) {
    m_dcPage.CreateCompatibleDC(pDC);
    m_dcOffscreen.CreateCompatibleDC(pDC);
  }
  auto* page = new CBitmap;
  auto* offscreen = new CBitmap;
  page->CreateCompatibleBitmap(pDC, width, height);
  offscreen->CreateCompatibleBitmap(pDC, width, height);
  if (m_dcPage.GetSafeHdc()) m_dcPage.SelectObject(page);
  if (m_dcOffscreen.GetSafeHdc()) m_dcOffscreen.SelectObject(offscreen);
  delete m_pPageBitmap;
  delete m_pOffscreenBitmap;
  m_bOffscreenClearDue = false;  // the clear was the old bitmap's
  m_pPageBitmap = page;
  m_pOffscreenBitmap = offscreen;
  m_szPageBitmaps = CSize(width, height);
  // New bitmaps hold no page yet.
  if (!m_bNewBitmaps) m_bRedrawPage = TRUE;
  m_bNewBitmaps = 0;
}

void CTraceView::OnPaint() {
  // 1. A paint inside a paint (a tool's Show pumping messages) draws straight onto the window.
  if (m_bInPaint) {
    CView::OnPaint();
    return;
  }
  // 2.
  std::optional<CPaintDC> paint(std::in_place, this);
  CPaintDC& dc = *paint;
  OnPrepareDC(&dc);
  m_bInPaint = TRUE;
  m_rcUpdate = dc.m_ps.rcPaint;
  CRect client;
  GetClientRect(&client);
  const auto basePaint = [&]() {
    m_bInPaint = FALSE;
    paint.reset();
    CView::OnPaint();
  };
  // 3.
  if (client.Width() == 0 || client.Height() == 0) {
    if (CWnd* main = AfxGetMainWnd()) main->EnableWindow(TRUE);
    basePaint();
    return;
  }
  // 4.
  m_DrawInfo.m_rcPage = client;
  // 5.
  if (m_bNewBitmaps || client.Width() > m_szPageBitmaps.cx || client.Height() > m_szPageBitmaps.cy)
    MakePageBitmaps(&dc, client);
  const int cx = client.Width();
  const int cy = client.Height();
  // 6.
  if (m_bRedrawPage && m_dcPage.GetSafeHdc()) {
    m_dcPage.SetMapMode(MM_TEXT);
    CBrush background(m_clrBackground);
    CBrush* oldBrush = m_dcPage.SelectObject(&background);
    m_dcPage.PatBlt(0, 0, cx, cy, PATCOPY);
    m_dcPage.SelectObject(oldBrush);
    // The off-screen copy of the cleared page, filled alike rather than copied (a fill writes the pixels
    // without reading the page's) once it is used.
    m_dcOffscreen.SetMapMode(MM_TEXT);
    m_bOffscreenClearDue = true;
    m_szOffscreenClear = CSize(cx, cy);
    m_clrOffscreenClear = m_clrBackground;
  }
  // 7.
  if (!m_dcPage.GetSafeHdc()) {
    basePaint();
    return;
  }
  // 8. Display points across, pixels down.
  const int savedPage = m_dcPage.SaveDC();
  const int savedOffscreen = m_dcOffscreen.SaveDC();
  ScalePage();
  const CSize extent = PageWindowExtent();
  const int paintMode = dc.SetMapMode(MM_ANISOTROPIC);
  for (CDC* context : {static_cast<CDC*>(&dc), &m_dcPage, &m_dcOffscreen}) {
    context->SetMapMode(MM_ANISOTROPIC);
    context->SetWindowExt(extent);
    context->SetViewportExt(cx, cy);
    context->SetViewportOrg(0, 0);
  }
  // 9.
  if (m_bRedrawPage) {
    OnDraw(&m_dcPage);
    m_bRedrawPage = FALSE;
    TakeReadError();
  }
  // 10.
  for (CDC* context : {static_cast<CDC*>(&dc), &m_dcPage, &m_dcOffscreen}) {
    context->SetMapMode(MM_TEXT);
    context->SetViewportOrg(0, 0);
  }
  // 11. The tools draw over a copy of the page, each copied to the window.
  CTraceTool* dvSync = m_pDvSyncTool;
  if (m_pTool || m_pTool2 || dvSync) {
    // The copy covers what the clear would have.
    if (m_bOffscreenClearDue && m_szOffscreenClear.cx <= cx && m_szOffscreenClear.cy <= cy)
      m_bOffscreenClearDue = false;
    ClearOffscreenIfDue();
    m_dcOffscreen.BitBlt(0, 0, cx, cy, &m_dcPage, 0, 0, SRCCOPY);
    for (CTraceTool* tool : {m_pTool, m_pTool2, dvSync}) {
      if (!tool) continue;
      tool->Show(TRUE);
      CopyOffscreenToScreen();
    }
  } else if (!dc.BitBlt(0, 0, cx, cy, &m_dcPage, 0, 0, SRCCOPY)) {
    m_bInPaint = FALSE;
    m_dcPage.RestoreDC(savedPage);
    m_dcOffscreen.RestoreDC(savedOffscreen);
    return;
  }
  // 12.
  m_dcPage.RestoreDC(savedPage);
  m_dcOffscreen.RestoreDC(savedOffscreen);
  dc.SetMapMode(paintMode);
  m_bInPaint = FALSE;
}

namespace {

// Copies the client-sized top-left part of a memory context to the window.
void CopyToWindow(CWnd* window, CDC& memory, const CRect& page) {
  if (!memory.GetSafeHdc()) return;
  CClientDC dc(window);
  const int saved = memory.SaveDC();
  const int savedWindow = dc.SaveDC();
  for (CDC* context : {static_cast<CDC*>(&dc), &memory}) {
    context->SetMapMode(MM_TEXT);
    context->SetViewportOrg(0, 0);
  }
  dc.BitBlt(0, 0, page.Width(), page.Height(), &memory, 0, 0, SRCCOPY);
  dc.RestoreDC(savedWindow);
  memory.RestoreDC(saved);
}

}  // namespace

void CTraceView::ClearOffscreenIfDue() {
  if (!m_bOffscreenClearDue) return;
  m_bOffscreenClearDue = false;
  if (!m_dcOffscreen.GetSafeHdc()) return;
  const int saved = m_dcOffscreen.SaveDC();
  m_dcOffscreen.SetMapMode(MM_TEXT);
  m_dcOffscreen.SetViewportOrg(0, 0);
  m_dcOffscreen.SetWindowOrg(0, 0);
  m_dcOffscreen.SelectClipRgn(nullptr);
  CBrush background(m_clrOffscreenClear);
  m_dcOffscreen.SelectObject(&background);
  m_dcOffscreen.PatBlt(0, 0, m_szOffscreenClear.cx, m_szOffscreenClear.cy, PATCOPY);
  m_dcOffscreen.RestoreDC(saved);
}

void CTraceView::CopyOffscreenToScreen() {
  ClearOffscreenIfDue();
  CopyToWindow(this, m_dcOffscreen, m_DrawInfo.m_rcPage);
  m_bInPaint = FALSE;
}

void CTraceView::CopyPageToScreen() { CopyToWindow(this, m_dcPage, m_DrawInfo.m_rcPage); }

// ---- Page drawing ---------------------------------------------------------------------------------------

void CTraceView::OnDraw(CDC* pDC) {
  CDspFile* file = GetDspFile();
  if (!file || !m_pLayout) return;
  CAppCfg& cfg = GetRunningAppCfg();
  // 1. The annotation line takes the height of the context's font.
  TEXTMETRIC tm{};
  pDC->GetTextMetrics(&tm);
  m_pLayout->SetHorizAnnotOn(cfg.GetHorizontalAnnotation(), static_cast<UINT>(tm.tmHeight + 2));
  // 2. The screen's drawing parameters (the print job brings its own), put back on every way out.
  struct KeepInfo {
    TRACEDRAWINFO*& in;
    TRACEDRAWINFO* saved;
    ~KeepInfo() { in = saved; }
  } keep{m_pDrawInfo, m_pDrawInfo};
  if (!pDC->IsPrinting() || !m_pDrawInfo) m_pDrawInfo = &m_DrawInfo;
  const CRect page = m_pDrawInfo->m_rcPage;
  const CRect logicalPage = LogicalPage(pDC, page);
  // 3. An excluded section is hatched.
  if (!m_bSectionIncluded) {
    CBrush hatch(HS_BDIAGONAL, RGB(127, 127, 127));
    pDC->FillRect(&logicalPage, &hatch);
    return;
  }
  // 4. A recording without data is a white page.
  const PageUnits u = UnitsOf(file);
  if (u.records <= 0) {
    CBrush white(RGB(255, 255, 255));
    pDC->FillRect(&logicalPage, &white);
    return;
  }
  // 5. What lies on the page is added again by the layers.
  const CRect visible(0, 0, page.Width(), page.Height());
  m_AnnTipList.RemoveFromRectangle(page, visible);
  m_DROList.RemoveFromRectangle(page, visible);
  // 6. The records: the page's and the one its right edge reaches into.
  const int first = m_pDrawInfo->m_nFirstRecord;
  const int n = static_cast<int>(m_nRecordsPerPage);
  int last = first + n + (m_dPointsPerPixel > 0.0 ? static_cast<int>(n / m_dPointsPerPixel) : 0);
  const int reach = first + (m_nPointOffset + std::max(m_nPageRight, 0)) / u.ppr;
  last = std::min({last, reach, u.records - 1});
  if (last < first) {
    KvtDumpStack();
    KvtAssert(nullptr, "tracevw", 3771);
  }
  // 7. Rows: position, pen and clip band.
  const int rows = std::min(file->GetNumShownRows(), static_cast<int>(CDspFile::kMaxChannels));
  int rowY[CDspFile::kMaxChannels];
  int clipTop[CDspFile::kMaxChannels];
  int clipBottom[CDspFile::kMaxChannels];
  CPen pens[CDspFile::kMaxChannels];
  CPen* rowPens[CDspFile::kMaxChannels];
  const BOOL colour = cfg.GetColorTraces();
  const BOOL clip = file->GetClipTraces();
  UINT bandTop = 0, bandBottom = 0;
  m_pLayout->GetTracesBand(bandTop, bandBottom);
  const int units = file->GetNumShownRows() + file->GetNumWideRows();
  const int half = units > 0 ? static_cast<int>((bandBottom - bandTop) / static_cast<UINT>(2 * units)) : 0;
  for (int i = 0; i < rows; ++i) {
    rowY[i] = GetRowPosition(i);
    const int channel = file->GetRowChannel(i);
    rowPens[i] = nullptr;
    if (colour) {
      pens[i].CreatePen(PS_SOLID, 0, static_cast<COLORREF>(file->GetTraceColor(channel)));
      rowPens[i] = &pens[i];
    }
    const int extent = file->IsWideChannel(channel) ? 2 * half : half;
    clipTop[i] = clip ? rowY[i] - extent : 0;
    clipBottom[i] = clip ? rowY[i] + extent : 0;
  }
  // 8. The sections bar's band over the drawn records (a one-pixel line when the bar is off).
  {
    CBrush shadow(static_cast<COLORREF>(GetSysColor(COLOR_BTNSHADOW)));
    CBrush* oldBrush = pDC->SelectObject(&shadow);
    const CRect& strip = m_pDrawInfo->m_rcSectionStrip;
    pDC->PatBlt(-m_nPointOffset, strip.top, u.ppr * (last - first + 1), strip.Height() + 1, PATCOPY);
    pDC->SelectObject(oldBrush);
  }
  // 9. The layers, bottom to top.
  DrawSelections(pDC, first, last);
  DrawTimeLines(pDC, first, last, FALSE, FALSE);
  if (!pDC->IsPrinting()) DrawGoToMark(pDC, &page);
  DrawEvents(pDC, first, last);
  DrawGridLines(pDC, first, last, clipTop, clipBottom);
  DrawTraces(pDC, first, last, rowY, rowPens, 1, clipTop, clipBottom, -1, -1);
  DrawDigitalReadouts(pDC, first, last);
  // 10. The pointer over the new page's annotations; while a context menu is open its event stays the one
  // under the pointer.
  if (!pDC->IsPrinting() && m_ToolTip.GetSafeHwnd() && !m_bInContextMenu) {
    CPoint pointer;
    ::GetCursorPos(&pointer);
    ScreenToClient(&pointer);
    UpdateHover(pointer.x, pointer.y, FALSE);
  }
}

void CTraceView::DrawGridLines(CDC* pDC, int nFirst, int nLast, const int* clipTop, const int* clipBottom) {
  CDspFile* file = GetDspFile();
  if (!file || !m_pLayout) return;
  const CLogicalMontage* montage = file->GetMontage();
  const PageUnits u = UnitsOf(file);
  const BOOL clip = file->GetClipTraces();
  CPen grid(PS_DOT, 0, m_clrGrid);
  CPen* oldPen = nullptr;
  bool started = false;
  int top = 0, bottom = 0, xEnd = 0;
  const int rows = std::min(file->GetNumShownRows(), static_cast<int>(CDspFile::kMaxChannels));
  for (int r = 0; r < rows; ++r) {
    const int channel = file->GetRowChannel(r);
    if (!file->GetGridOn(channel)) continue;
    if (!started) {
      started = true;
      nFirst = std::max(nFirst, 0);
      nLast = std::min(nLast, u.records - 1);
      UINT bandTop = 0, bandBottom = 0;
      m_pLayout->GetTracesBand(bandTop, bandBottom);
      top = static_cast<int>(bandTop);
      bottom = m_pDrawInfo->m_rcPage.bottom;
      oldPen = pDC->SelectObject(&grid);
      xEnd = RecordToPagePoint(nLast) + u.ppr - 1;
    }
    const int rowTop = clip ? clipTop[r] : top;
    const int rowBottom = clip ? clipBottom[r] : bottom;
    const float sensitivity = file->GetSensitivity(channel);
    const float scale = sensitivity != 0.0f ? m_pDrawInfo->m_fPixelsPerMmY / sensitivity : 0.0f;
    const float baseline = file->GetBaseLine(channel);
    const int type = montage ? static_cast<int>(montage->GetType(static_cast<UINT>(channel))) : 0;
    const int centre = GetRowPosition(r);
    const int lines = file->GetNumGridLines(type);
    for (int g = 0; g < lines; ++g) {
      float f = (file->GetGridLineAt(type, g) - baseline) * scale + 0.5f;
      if (!(f > -1.0e8f && f < 1.0e8f)) continue;
      const int y = centre + static_cast<int>(f);
      if (y <= rowTop || y >= rowBottom) continue;
      pDC->MoveTo(0, y);
      pDC->LineTo(xEnd, y);
    }
  }
  if (started) pDC->SelectObject(oldPen);
}

void CTraceView::DrawTraces(CDC* pDC, int nFirst, int nLast, const int* rowY, CPen* const* pens, int nGain,
                            const int* clipTop, const int* clipBottom, int firstRow, int lastRow) {
  CDspFile* file = GetDspFile();
  if (!file || !m_pLayout || !m_pDrawInfo) return;
  // 1.
  const PageUnits u = UnitsOf(file);
  nFirst = std::max(nFirst, 0);
  nLast = std::min(nLast, u.records - 1);
  if (nLast < nFirst) return;
  const int rows = std::min(file->GetNumShownRows(), static_cast<int>(CDspFile::kMaxChannels));
  if (rows <= 0) return;
  // 2. The row table once; the point buffer when the number of points changes.
  if (!m_pRowBuf) m_pRowBuf = new DWORD[CDspFile::kMaxChannels][5]();
  static_assert(sizeof(CPoint) == sizeof(POINT), "the point buffer is written as POINTs");
  const int perRow = (nLast - nFirst + 1) * u.ppr + 2;
  if (rows * perRow != m_nPointBufSize) {
    delete[] m_pPointBuf;
    m_pPointBuf = new CPoint[static_cast<size_t>(rows) * static_cast<size_t>(perRow)];
    m_nPointBufSize = rows * perRow;
  }
  // 3. Limits; a zoomed drawing starts at the top.
  UINT bandTop = 0, bandBottom = 0;
  m_pLayout->GetTracesBand(bandTop, bandBottom);
  int top = static_cast<int>(bandTop);
  const int bottom = m_pDrawInfo->m_rcPage.bottom;
  if (firstRow < 0 && nGain >= 2) top *= nGain;
  if (firstRow >= 0) top = 0;
  if (firstRow < 0) firstRow = 0;
  if (lastRow < 0 || lastRow >= rows) lastRow = rows - 1;
  const BOOL clip = file->GetClipTraces();
  // 4. Per row: clip band, place in the buffer, scale and baseline.
  struct RowScale {
    int top, bottom, offset, centre;
    float scale, baseline;
    bool skip;
  };
  RowScale rs[CDspFile::kMaxChannels];
  for (int r = firstRow; r <= lastRow; ++r) {
    RowScale& s = rs[r];
    const int channel = file->GetRowChannel(r);
    s.skip = clipTop && clipBottom && clipTop[r] == kSkipRow && clipBottom[r] == kSkipRow;
    s.top = clip && clipTop ? clipTop[r] : top;
    s.bottom = clip && clipBottom ? clipBottom[r] : bottom;
    s.offset = perRow * r;
    const float sensitivity = file->GetSensitivity(channel);
    s.scale = sensitivity != 0.0f ? m_pDrawInfo->m_fPixelsPerMmY / sensitivity * static_cast<float>(nGain) : 0.0f;
    s.baseline = file->GetBaseLine(channel);
    s.centre = rowY[r];
    m_pRowBuf[r][0] = static_cast<DWORD>(s.top);
    m_pRowBuf[r][1] = static_cast<DWORD>(s.bottom);
    m_pRowBuf[r][2] = static_cast<DWORD>(s.offset);
    std::memcpy(&m_pRowBuf[r][3], &s.scale, sizeof(float));
    std::memcpy(&m_pRowBuf[r][4], &s.baseline, sizeof(float));
  }
  // 5. The points, record by record; a record or row missing from the page cache ends the drawing. The
  // records are looked up (and loaded) here, their points then computed row by row on the work pool: all
  // records at once when the page cache keeps every looked-up record until the last (the screen's page),
  // else each record's right after its look-up, before the next can reuse its entry (a printed piece or
  // selection longer than the screen's page).
  if (m_nPointOffset >= u.ppr) m_nPointOffset = 0;
  struct Span {
    const CDspRec* display;
    int from, points, at;  // the record's points [from, points) go to the row's points from `at` on
  };
  const bool keep = file->KeepsDisplayRecords(nFirst, nLast);
  std::vector<Span> spans;
  spans.reserve(keep ? static_cast<size_t>(nLast - nFirst + 1) : 1);
  const auto computePoints = [&] {
    platform::WorkPool::Shared().For(static_cast<size_t>(lastRow - firstRow + 1), [&](size_t index) {
      const int r = firstRow + static_cast<int>(index);
      const RowScale& s = rs[r];
      if (s.skip) return;
      for (const Span& span : spans) {
        const float* values = span.display->GetAt(static_cast<UINT>(r));
        ValuesToPoints(values + span.from, span.points - span.from, span.at, s.baseline, s.scale, s.centre, s.top,
                       s.bottom, m_pPointBuf + s.offset + span.at);
      }
    });
    spans.clear();
  };
  int count = 0;
  for (int j = nFirst; j <= nLast; ++j) {
    const CDspRec* display = file->LookUpDisplayRecord(j);
    if (!display || display->GetNumChannels() < static_cast<UINT>(lastRow + 1)) return;
    const int from = j == nFirst ? m_nPointOffset : 0;
    const int points = std::min(u.ppr, static_cast<int>(display->GetNumSamples()));
    if (points <= from) continue;
    // A record holding samples holds every channel's: its rows all have values when its first has.
    if (!display->GetAt(static_cast<UINT>(firstRow))) return;
    spans.push_back({display, from, points, count});
    count += points - from;
    if (!keep) computePoints();
  }
  if (keep) computePoints();
  // 6. One connected line a row, all rows in one batch.
  const POINT* lines[CDspFile::kMaxChannels];
  int counts[CDspFile::kMaxChannels];
  CPen* linePens[CDspFile::kMaxChannels];
  int drawn = 0;
  for (int r = firstRow; r <= lastRow; ++r) {
    if (rs[r].skip) continue;
    lines[drawn] = m_pPointBuf + rs[r].offset;
    counts[drawn] = count;
    linePens[drawn] = pens ? pens[r] : nullptr;
    ++drawn;
  }
  pDC->Polylines(lines, counts, linePens, drawn);
  // 7.
  m_nRowBufSize = count;
  if (pDC->IsPrinting() && count > 0) {
    pDC->MoveTo(m_pPointBuf[rs[firstRow].offset].x, top);
    pDC->LineTo(m_pPointBuf[rs[firstRow].offset].x, bottom);
  }
}

// ---- Read errors -------------------------------------------------------------------------------------------

void CTraceView::TakeReadError() {
  CDspFile* file = GetDspFile();
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  if (!fileSet || !fileSet->IsIOError()) return;
  const CSigFile* signal = fileSet->GetSigFile();
  const LONG code = signal ? signal->GetIOError() : 0;
  fileSet->ClearIOError();
  if (m_bReadErrorTold) return;
  m_bReadErrorTold = TRUE;
  PostMessage(WM_USER + 679, static_cast<WPARAM>(code));
}

LRESULT CTraceView::OnReportReadError(WPARAM wParam, LPARAM) {
  CDspFile* file = GetDspFile();
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  // A latch set without a code is reported as a failed read.
  const LONG code = wParam ? static_cast<LONG>(wParam) : static_cast<LONG>(ERROR_READ_FAULT);
  if (fileSet) CSigFile::ErrorMessageBox(fileSet->GetFileName(), code);
  return 0;
}
