// The trace view's side of the two zoom windows: Workbench's zoom window asks the view, with a message sent
// while it waits, to draw the page magnified into its bitmap (the EEG zoom: the whole page by a factor; the
// channel zoom: a run of rows over the window's whole height), and tells it that its frame closes, was
// resized, is gone or must be refreshed; the view passes these on to its zoom tool.
//
// A drawing puts back everything it changes before it returns, the page geometry of the screen included:
// the zoom window draws after the view has painted, and the keys, the mouse and the stage commands that
// come before the view's next paint work on the page the reader sees.
#include <algorithm>

#include "bedrock/assertion.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/tools/channelzoomtool.h"
#include "tracescope/tools/eegzoomtool.h"
#include "tracescope/traceview/pageunits.h"
#include "tracescope/traceview/tracevw.h"
#include "workbench/reviewbars/eegzoomframe.h"
#include "workbench/reviewbars/eegzoomwnd.h"
#include "workbench/reviewbars/verticallayout.h"

namespace {

// The page geometry of the screen: points per pixel, the page's width in points, the records a page, the
// display file's points per record and kind of time scale, and the offset inside the first record (which
// the display file takes back to the record's start whenever its points per record change).
struct PageGeometry {
  double& pointsPerPixel;
  int& pageRight;
  UINT& recordsPerPage;
  int& pointOffset;
};

// What a zoom drawing puts back: the layout's client height, the page rectangle, the drawing parameters in
// use and the page geometry of the screen.
class KeepPage {
 public:
  KeepPage(CVerticalLayout* layout, CRect& page, TRACEDRAWINFO*& info, CDspFile* file, PageGeometry geometry)
      : m_layout(layout), m_height(static_cast<int>(layout->GetClientHeight())), m_page(page), m_saved(page),
        m_info(info), m_savedInfo(info), m_file(file), m_geometry(geometry),
        m_pointsPerPixel(geometry.pointsPerPixel), m_pageRight(geometry.pageRight),
        m_recordsPerPage(geometry.recordsPerPage), m_pointOffset(geometry.pointOffset),
        m_pointsPerRecord(file->GetPointsPerRecord()), m_timeScaleType(file->GetTimeScaleTypeMMs()) {}
  ~KeepPage() {
    m_layout->SetClientHeight(m_height, 0);
    m_page = m_saved;
    m_info = m_savedInfo;
    // The records a page first: the display file sizes its page cache by them.
    m_geometry.recordsPerPage = m_recordsPerPage;
    m_file->SetTimeScaleTypeMMs(m_timeScaleType);
    // A display file that has not been given its points yet keeps none.
    if (m_pointsPerRecord >= 1) m_file->SetPointsPerRecord(m_pointsPerRecord);
    m_geometry.pointOffset = m_pointOffset;
    m_geometry.pointsPerPixel = m_pointsPerPixel;
    m_geometry.pageRight = m_pageRight;
  }
  KeepPage(const KeepPage&) = delete;
  KeepPage& operator=(const KeepPage&) = delete;

 private:
  CVerticalLayout* m_layout;
  int m_height;
  CRect& m_page;
  CRect m_saved;
  TRACEDRAWINFO*& m_info;
  TRACEDRAWINFO* m_savedInfo;
  CDspFile* m_file;
  PageGeometry m_geometry;
  double m_pointsPerPixel;
  int m_pageRight;
  UINT m_recordsPerPage;
  int m_pointOffset;
  int m_pointsPerRecord;
  int m_timeScaleType;
};

// The grey hatch of a page whose section is excluded, over the rectangle in pixels.
void HatchExcluded(CDC* dc, const CRect& rect) {
  const int saved = dc->SaveDC();
  dc->SetMapMode(MM_TEXT);
  CBrush hatch(HS_BDIAGONAL, RGB(127, 127, 127));
  dc->FillRect(&rect, &hatch);
  dc->RestoreDC(saved);
}

void FillBackground(CDC* dc, int x, int y, int width, int height) {
  CBrush background(CEEGZoomWnd::kBackground);
  CBrush* old = dc->SelectObject(&background);
  dc->PatBlt(x, y, width, height, PATCOPY);
  dc->SelectObject(old);
}

void ReportRange() {
  KvtDumpStack();
  KvtAssert(nullptr, "tracevw", 6301);
}

}  // namespace

BOOL CTraceView::PrepareZoomPage(CDC* dc, UINT factor, BOOL scaled, int zoomHeight) {
  CDspFile* file = GetDspFile();
  CRect client;
  GetClientRect(&client);
  const int f = static_cast<int>(factor);
  const CRect zoomed = scaled ? CRect(client.left, client.top, client.right * f, client.bottom * f) : client;
  m_pLayout->SetClientHeight(zoomHeight, 0);
  dc->SetMapMode(MM_ANISOTROPIC);
  m_DrawInfo.m_rcPage = zoomed;
  // A zoom draws on the screen's drawing parameters.
  m_pDrawInfo = &m_DrawInfo;
  if (m_bShowAllData) {
    file->SetTimeScaleTypeMMs(-1);
    dc->SetWindowExt(client.right, zoomed.Height());
    m_dPointsPerPixel = 1.0 / f;
    file->SetPointsPerRecord(64);
    m_nRecordsPerPage = static_cast<UINT>(client.Width()) / 64;
    m_nPageRight = client.right;
  } else {
    // The magnified page at z times the paper speed, or over z times the width in seconds per page.
    const UINT speed = m_nSpeed;
    if (m_bTimeScaleMMs) m_nSpeed *= factor;
    ScalePage();
    m_nSpeed = speed;
    dc->SetWindowExt(m_nPageRight, zoomed.Height());
  }
  dc->SetViewportExt(zoomed.Size());
  return m_dPointsPerPixel > 0.0;
}

void CTraceView::DrawZoomRecords(CDC* dc, int first, int end, const int* rowY, const int* clipTop,
                                 const int* clipBottom, int gain, int firstRow, int lastRow) {
  CDspFile* file = GetDspFile();
  CAppCfg& cfg = GetRunningAppCfg();
  const int rows = std::min(file->GetNumShownRows(), static_cast<int>(CDspFile::kMaxChannels));
  CPen pens[CDspFile::kMaxChannels];
  CPen* rowPens[CDspFile::kMaxChannels] = {};
  const BOOL colour = cfg.GetColorTraces();
  for (int r = 0; r < rows && colour; ++r) {
    pens[r].CreatePen(PS_SOLID, 0, static_cast<COLORREF>(file->GetTraceColor(file->GetRowChannel(r))));
    rowPens[r] = &pens[r];
  }
  CPen black(PS_SOLID, 0, RGB(0, 0, 0));
  CPen* oldPen = dc->SelectObject(&black);
  // Time lines every 0.2 s, whatever the view's own setting.
  const double interval = file->GetTimeLineInterval();
  const int fileInSeconds = file->GetTimelinesInSeconds();
  const int inSeconds = cfg.GetTimelinesInSeconds();
  file->SetTimeLineInterval(0.2);
  file->SetTimelinesInSeconds(TRUE);
  cfg.SetTimelinesInSeconds(TRUE);
  DrawTimeLines(dc, first, end, FALSE, FALSE);
  DrawTraces(dc, first, end, rowY, rowPens, gain, clipTop, clipBottom, firstRow, lastRow);
  file->SetTimeLineInterval(interval);
  file->SetTimelinesInSeconds(fileInSeconds);
  cfg.SetTimelinesInSeconds(inSeconds);
  dc->SelectObject(oldPen);
}

LRESULT CTraceView::OnDrawEEGZoom(WPARAM wParam, LPARAM lParam) {
  auto* dc = reinterpret_cast<CDC*>(wParam);
  const UINT z = static_cast<UINT>(std::max<LPARAM>(lParam, 1));
  CDspFile* file = GetDspFile();
  CRect client;
  GetClientRect(&client);
  // 1.
  if (!dc || !file || !m_pLayout || client.Width() == 0 || client.Height() == 0) return 0;
  const PageUnits u = UnitsOf(file);
  if (u.records <= 0) return 0;
  // 2.
  const CRect page = m_DrawInfo.m_rcPage;
  const int zi = static_cast<int>(z);
  FillBackground(dc, 0, page.top, page.Width() * zi, page.Height() * zi);
  // 3. - 5.
  KeepPage keep(m_pLayout, m_DrawInfo.m_rcPage, m_pDrawInfo, file,
                {m_dPointsPerPixel, m_nPageRight, m_nRecordsPerPage, m_nPointOffset});
  if (!PrepareZoomPage(dc, z, TRUE, client.bottom * zi - client.top)) return 0;
  // 6.
  if (!m_bSectionIncluded) {
    HatchExcluded(dc, m_DrawInfo.m_rcPage);
    return 0;
  }
  // 7. The records of the zoomed width, up to the recording's last.
  const double s = m_dPointsPerPixel;
  const int first = PagePointToRecord(0);
  int end = 1 + PagePointToRecord(static_cast<int>(m_DrawInfo.m_rcPage.Width() * s - 1));
  const int n = end - first;
  end = std::min(static_cast<int>(end + n / s), u.records - 1);
  if (end < first) {
    ReportRange();
    return 0;
  }
  // 8. The rows magnified, each clipped to its share of the zoomed height.
  const int rows = std::min(file->GetNumShownRows(), static_cast<int>(CDspFile::kMaxChannels));
  int rowY[CDspFile::kMaxChannels];
  int clipTop[CDspFile::kMaxChannels];
  int clipBottom[CDspFile::kMaxChannels];
  const BOOL clip = file->GetClipTraces();
  const int units = (rows + file->GetNumWideRows()) * 2;
  const int half = units > 0 ? m_DrawInfo.m_rcPage.Height() / units : 0;
  for (int r = 0; r < rows; ++r) {
    rowY[r] = GetRowPosition(r) * zi;
    const int extent = file->IsWideChannel(file->GetRowChannel(r)) ? 2 * half : half;
    clipTop[r] = clip ? rowY[r] - extent : 0;
    clipBottom[r] = clip ? rowY[r] + extent : 0;
  }
  // 9.
  DrawZoomRecords(dc, first, end, rowY, clipTop, clipBottom, zi, -1, -1);
  // 10. KeepPage puts the layout, the page, the drawing parameters and the screen's geometry back.
  return 0;
}

LRESULT CTraceView::OnDrawChannelZoom(WPARAM wParam, LPARAM lParam) {
  auto* dc = reinterpret_cast<CDC*>(wParam);
  const auto* info = reinterpret_cast<const EEGZOOMCHANNELS*>(lParam);
  CDspFile* file = GetDspFile();
  CRect client;
  GetClientRect(&client);
  if (!dc || !info || !file || !m_pLayout || client.Width() == 0 || client.Height() == 0) return 0;
  const PageUnits u = UnitsOf(file);
  const int rows = std::min(file->GetNumShownRows(), static_cast<int>(CDspFile::kMaxChannels));
  if (u.records <= 0 || rows <= 0) return 0;
  if (info->nLastChannel < info->nFirstChannel) {
    ReportRange();
    return 0;
  }
  // Rows beyond the page's are not there to be drawn.
  const int firstRow = static_cast<int>(std::min<uint32_t>(info->nFirstChannel, static_cast<uint32_t>(rows)));
  const int lastRow = static_cast<int>(std::min<uint32_t>(info->nLastChannel, static_cast<uint32_t>(rows - 1)));
  if (firstRow > lastRow) return 0;
  // The background at the page's own size.
  const CRect page = m_DrawInfo.m_rcPage;
  FillBackground(dc, 0, page.top, page.Width(), page.Height());
  KeepPage keep(m_pLayout, m_DrawInfo.m_rcPage, m_pDrawInfo, file,
                {m_dPointsPerPixel, m_nPageRight, m_nRecordsPerPage, m_nPointOffset});
  if (!PrepareZoomPage(dc, 1, FALSE, client.Height())) return 0;
  if (!m_bSectionIncluded) {
    HatchExcluded(dc, m_DrawInfo.m_rcPage);
    return 0;
  }
  // The page's records, up to the recording's last.
  const int first = PagePointToRecord(0);
  const double perPixel = GetPointsPerPixel();
  int end = static_cast<int>((first + static_cast<int>(m_nRecordsPerPage)) + m_nRecordsPerPage / perPixel);
  end = std::min(end, u.records - 1);
  if (end < first) {
    ReportRange();
    return 0;
  }
  // The range's rows share the height; the others are left out.
  const int height = info->nHeight;
  const float band = static_cast<float>(height) / static_cast<float>(info->nLastChannel - info->nFirstChannel + 1);
  const BOOL clip = file->GetClipTraces();
  int rowY[CDspFile::kMaxChannels];
  int clipTop[CDspFile::kMaxChannels];
  int clipBottom[CDspFile::kMaxChannels];
  for (int r = 0; r < rows; ++r) {
    if (r < firstRow || r > lastRow) {
      rowY[r] = clipTop[r] = clipBottom[r] = kSkipRow;
      continue;
    }
    const int k = r - firstRow + 1;
    rowY[r] = static_cast<int>(k * band - band * 0.5f);
    const float extent = file->IsWideChannel(file->GetRowChannel(r)) ? band : band * 0.5f;
    clipTop[r] = clip ? static_cast<int>(rowY[r] - extent) : 0;
    clipBottom[r] = clip ? static_cast<int>(rowY[r] + extent) : 0;
  }
  DrawZoomRecords(dc, first, end, rowY, clipTop, clipBottom, static_cast<int>(info->nZoom), firstRow, lastRow);
  return 0;
}

LRESULT CTraceView::OnZoomFrameClosing(WPARAM, LPARAM) {
  if (auto* eeg = dynamic_cast<CEEGZoomTool*>(m_pTool))
    eeg->CloseZoomFrame(TRUE);
  else if (auto* channel = dynamic_cast<CChannelZoomTool*>(m_pTool))
    channel->CloseZoomFrame(TRUE);
  return 0;
}

LRESULT CTraceView::OnZoomFrameResized(WPARAM wParam, LPARAM lParam) {
  const auto* size = reinterpret_cast<const CSize*>(wParam);
  const UINT zoom = static_cast<UINT>(lParam);
  if (auto* eeg = dynamic_cast<CEEGZoomTool*>(m_pTool)) eeg->OnZoomSizeChanged(size, zoom);
  if (auto* channel = dynamic_cast<CChannelZoomTool*>(m_pTool)) channel->OnZoomSizeChanged(size, zoom);
  return 0;
}

LRESULT CTraceView::OnZoomFrameDestroyed(WPARAM, LPARAM) {
  if (auto* eeg = dynamic_cast<CEEGZoomTool*>(m_pTool)) eeg->ResetCursor();
  if (auto* channel = dynamic_cast<CChannelZoomTool*>(m_pTool)) channel->ResetCursor();
  return 0;
}

LRESULT CTraceView::OnZoomRefresh(WPARAM, LPARAM) {
  if (auto* channel = dynamic_cast<CChannelZoomTool*>(m_pTool)) channel->Refresh();
  if (auto* eeg = dynamic_cast<CEEGZoomTool*>(m_pTool)) eeg->Refresh();
  return 0;
}
