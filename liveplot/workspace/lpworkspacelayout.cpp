// The workspace's graphs in the view: their placements (top and height as fractions of the view's usable
// height, kept in the modules) and the pixel layout of their windows.
//
// The placements come from the files' module records, so any double may arrive: every pixel is converted
// with the plot windows' saturating conversion, and a graph's pixels stay within kFarthestPixel of the view,
// so that the sizes and far edges a window works out from its rectangle stay within an int too.
#include <algorithm>
#include <cmath>

#include "liveplot/modules/module.h"
#include "liveplot/shell/mainfrm.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/liveplotview.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/ui/sysmetrics.h"
#include "workbench/plot/saturatingcast.h"

namespace {

// The X axis under the last trend graph.
constexpr int kXAxis = 20;
constexpr int kLargeXAxis = 40;
// The least width of a read-out column in the ICU view.
constexpr int kIcuColumn = 120;
// The windows stand that far inside their graph rectangles (a read-out further at the bottom).
constexpr int kInset = 2;
constexpr int kReadoutBottomInset = 4;

// Farther than any view reaches: a graph placed beyond it is out of sight all the same.
constexpr int kFarthestPixel = 1 << 24;

// The pixel of a fraction of the height: floor(height x fraction + 0.5), within kFarthestPixel.
int PixelOf(int height, double fraction) {
  return std::clamp(SaturatingCast<int>(std::floor(height * fraction + 0.5)), -kFarthestPixel, kFarthestPixel);
}

// The pixels of a graph's share of the height: never more than the view's height (a share of a sound
// layout is at most 1), so that a damaged share cannot ask for a window, and its picture, of millions of
// rows; none for a share below 0.
int HeightOf(int height, double share) { return std::clamp(PixelOf(height, share), 0, std::max(height, 0)); }

}  // namespace

CLivePlotView* CLPWorkspace::FirstView() const { return m_pDocument ? m_pDocument->GetFirstView() : nullptr; }

double CLPWorkspace::ShownHours() const { return m_fTimeScale != 0 ? m_fTimeScale : m_fFitScale; }

int CLPWorkspace::GetXAxisHeight() { return XAxisHeightOver(m_nDataLength); }

int CLPWorkspace::XAxisHeightOver(double dataLength) {
  if (m_nNumTrend == 0) return 0;
  int height = m_bLargeFont ? kLargeXAxis : kXAxis;
  if (static_cast<float>(ShownSeconds()) < static_cast<float>(dataLength)) height += ::GetSystemMetrics(SM_CYHSCROLL);
  return height;
}

int CLPWorkspace::UsableHeight(const CRect& client) {
  const int height = client.bottom + 1 - GetXAxisHeight();
  return height > 0 ? height : 0;
}

double CLPWorkspace::PlacementShare(int height) const {
  const double share = 1.0 / (m_nNumTrend + (m_nNumDigital > 0 ? 1 : 0));
  if (SaturatingCast<int>(std::floor(height * share)) > kTallestTrend && height > 0)
    return static_cast<double>(kTallestTrend) / height;
  return share;
}

int CLPWorkspace::NewRowPixels(int height) const {
  return kDigitalRow + 2 * m_nNumTrend < height ? kDigitalRow : height - 2 * m_nNumTrend;
}

void CLPWorkspace::SetGraphLists(int digitalCount, const int* digitalPlaces, int trendCount, const int* trendPlaces) {
  const auto fits = [&](int count, int most, const int* places) {
    if (count < 0 || count > most) return false;
    for (int p = 0; p < count; ++p)
      if (places[p] < 0 || places[p] >= m_nNumModules) return false;
    return true;
  };
  if (!fits(digitalCount, kDigitalPlaces, digitalPlaces) || !fits(trendCount, kTrendPlaces, trendPlaces)) {
    Report(__LINE__);
    return;
  }
  for (int p = 0; p < kDigitalPlaces; ++p) m_digitalPlaces[p] = p < digitalCount ? digitalPlaces[p] : -1;
  for (int p = 0; p < kTrendPlaces; ++p) m_trendPlaces[p] = p < trendCount ? trendPlaces[p] : -1;
  m_nNumDigital = digitalCount;
  m_nNumTrend = trendCount;
  if (m_nSelectedGraph >= digitalCount + trendCount) m_nSelectedGraph = -1;
}

void CLPWorkspace::ApplyDefaultPlacement() {
  if (m_nNumDigital == 0 && m_nNumTrend == 0) return;
  CRect client(0, 0, 0, 0);
  if (CLivePlotView* view = FirstView()) view->GetClientRect(&client);
  const int height = UsableHeight(client);
  double share = PlacementShare(height);
  // The share of a view without height is kept as it is: no pixel limits it.
  const auto limit = [&](int pixels) {
    if (pixels > kTallestTrend && height > 0) share = static_cast<double>(kTallestTrend) / height;
  };
  int pixels = SaturatingCast<int>(std::floor(height * (1.0 / (m_nNumTrend + (m_nNumDigital > 0 ? 1 : 0)))));
  double row = 0;
  if (m_nNumDigital > 0) {
    if (pixels == kDigitalRow) {
      row = share;
    } else {
      const int rowPixels = NewRowPixels(height);
      row = height > 0 ? static_cast<double>(rowPixels) / height : 0;
      if (m_nNumTrend > 0) {
        pixels = (height - rowPixels) / m_nNumTrend;
        share = height > 0 ? static_cast<double>(pixels) / height : share;
        limit(pixels);
      }
    }
  }
  for (int p = 0; p < m_nNumDigital; ++p)
    if (CModule* module = DigitalModule(p)) module->SetPlacement(0, row);
  for (int p = 0; p < m_nNumTrend; ++p)
    if (CModule* module = TrendModule(p)) module->SetPlacement(row + p * share, share);
  m_bModified = TRUE;
}

void CLPWorkspace::ArrangeGraphs() {
  CLivePlotView* view = FirstView();
  if (!view) return;
  if (m_nNumModules == 0 || (m_nNumDigital == 0 && m_nNumTrend == 0)) {
    view->SetLayout(0, 0, m_digitalPlaces, m_trendPlaces, 0, -1);
    return;
  }
  CRect client;
  view->GetClientRect(&client);
  const int height = UsableHeight(client);
  if (height <= 2 * m_nNumTrend) return;
  int column = (client.right + 1) / kDigitalPlaces;
  if (CMainFrame::IsICUView()) column = std::max(column, kIcuColumn);
  const int xAxis = GetXAxisHeight();

  // The digital row keeps 80 pixels; the trend graphs share what it leaves them as they did before.
  double row = 0, newRow = 0, factor = 1;
  if (m_nNumDigital > 0) {
    double top = 0;
    DigitalModule(0)->GetPlacement(&top, &row);
    const int pixels = row == -1 ? kDigitalRow + 1 : SaturatingCast<int>(row * height);
    int rowPixels = pixels;
    if (pixels < kDigitalRow)
      rowPixels = NewRowPixels(height);
    else if (pixels > kDigitalRow)
      rowPixels = kDigitalRow;
    newRow = static_cast<double>(rowPixels) / height;
    // A stored row as high as the view leaves nothing to rescale.
    factor = row != 1 ? (1 - newRow) / (1 - row) : 1;
  }
  for (int p = 0; p < m_nNumDigital; ++p) {
    CModule* module = DigitalModule(p);
    module->SetPlacement(0, newRow);
    const CRect rect(p * column, 0, (p + 1) * column - 1, HeightOf(height, newRow) - 1);
    module->SetGraphRect(rect.left, rect.top, rect.right, rect.bottom);
    module->MoveGraph(rect.left + kInset, rect.top + kInset, rect.right - kInset, rect.bottom - kReadoutBottomInset);
  }
  int widest = 0;
  for (int p = 0; p < m_nNumTrend; ++p) {
    CModule* module = TrendModule(p);
    double top = 0, share = 0;
    module->GetPlacement(&top, &share);
    top = (top - row) * factor + newRow;
    share *= factor;
    module->SetPlacement(top, share);
    const int pixelTop = PixelOf(height, top);
    int bottom = SaturatingCast<int>(static_cast<double>(pixelTop) + HeightOf(height, share) - 1);
    if (p == m_nNumTrend - 1) bottom = SaturatingCast<int>(static_cast<double>(bottom) + xAxis);
    module->SetGraphRect(0, pixelTop, client.right, bottom);
    module->MoveGraph(kInset, SaturatingCast<int>(pixelTop + static_cast<double>(kInset)), client.right - kInset,
                      SaturatingCast<int>(bottom - static_cast<double>(kInset)));
    widest = std::max(widest, module->GetValueTextWidth());
  }
  for (int p = 0; p < m_nNumTrend; ++p) TrendModule(p)->SetYAxisPlacement(static_cast<UINT>(widest));
  view->SetLayout(m_nNumDigital, m_nNumTrend, m_digitalPlaces, m_trendPlaces, xAxis, m_nSelectedGraph);
}

void CLPWorkspace::CreateGraphWindows(BOOL keep) {
  if (m_nNumDigital == 0 && m_nNumTrend == 0) return;
  CLivePlotView* view = FirstView();
  if (!view) return;
  CRect client;
  view->GetClientRect(&client);
  const int height = UsableHeight(client);
  const int column = (client.right + 1) / kDigitalPlaces;
  const int xAxis = GetXAxisHeight();
  const float hours = static_cast<float>(ShownHours());
  // Outside ICU mode the windows show no alarm state.
  const int hideAlarm = m_pDocument->IsIcuMode() ? 0 : 1;
  for (int p = 0; p < m_nNumDigital; ++p) {
    CModule* module = DigitalModule(p);
    double top = 0, share = 0;
    module->GetPlacement(&top, &share);
    const CRect rect(p * column, 0, (p + 1) * column - 1, HeightOf(height, share) - 1);
    module->SetGraphRect(rect.left, rect.top, rect.right, rect.bottom);
    module->CreateGraphWindow(
        CRect(rect.left + kInset, rect.top + kInset, rect.right - kInset, rect.bottom - kReadoutBottomInset), 0, view,
        keep, hideAlarm);
    module->SetCurrentTool(m_nCurrentTool);
  }
  for (int p = 0; p < m_nNumTrend; ++p) {
    CModule* module = TrendModule(p);
    double top = 0, share = 0;
    module->GetPlacement(&top, &share);
    const bool last = p == m_nNumTrend - 1;
    const int pixelTop = PixelOf(height, top);
    int bottom = SaturatingCast<int>(static_cast<double>(pixelTop) + HeightOf(height, share) - 1);
    if (last) bottom = SaturatingCast<int>(static_cast<double>(bottom) + xAxis);
    module->SetGraphRect(0, pixelTop, client.right, bottom);
    module->CreateGraphWindow(CRect(kInset, SaturatingCast<int>(pixelTop + static_cast<double>(kInset)),
                                    client.right - kInset, SaturatingCast<int>(bottom - static_cast<double>(kInset))),
                              last ? 1 : 0, view, keep, hideAlarm);
    module->SetTimeScale(hours);
    module->SetTimeMode(m_nTimeMode);
    module->SetCurrentTool(m_nCurrentTool);
  }
  if (m_nProcessedEnd == 0) ArrangeGraphs();
  const int shown = SaturatingCast<int>(ShownSeconds());
  if (m_nNumTrend > 0 && m_nDataLength > shown && !m_bScroll) {
    ArrangeGraphs();
    m_bScroll = 1;
  }
  if (m_bScroll && m_nDataLength < shown) {
    ArrangeGraphs();
    m_bScroll = 0;
  }
}
