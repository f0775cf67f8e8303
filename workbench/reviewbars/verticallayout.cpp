#include "workbench/reviewbars/verticallayout.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/docview.h"
#include "platform/ui/sysmetrics.h"

CVerticalLayout::CVerticalLayout(CView* view) : m_pView(view) {
  MeasureClient();
  m_nTracesBottom = m_nClientTop + static_cast<UINT>(m_nClientHeight);
  m_nTimeDisplayTop = m_nTracesBottom;
  m_nTimeDisplayBottom = m_nTracesBottom;
}

CVerticalLayout::~CVerticalLayout() = default;

void CVerticalLayout::MeasureClient() {
  CRect client(0, 0, 0, 0);
  if (m_pView) m_pView->GetClientRect(&client);
  m_nClientTop = static_cast<UINT>(client.top);
  m_nClientHeight = client.bottom - client.top;
}

namespace {

int GetBand(UINT bandTop, UINT bandBottom, int flag, UINT& top, UINT& bottom) {
  top = bandTop;
  bottom = bandBottom;
  return flag;
}

}  // namespace

int CVerticalLayout::GetHorizAnnotBand(UINT& top, UINT& bottom) const {
  return GetBand(m_nHorizAnnotTop, m_nHorizAnnotBottom, m_bHorizAnnot, top, bottom);
}

int CVerticalLayout::GetSectionsBand(UINT& top, UINT& bottom) const {
  return GetBand(m_nSectionsTop, m_nSectionsBottom, m_bSections, top, bottom);
}

int CVerticalLayout::GetSleepStagesBand(UINT& top, UINT& bottom) const {
  return GetBand(m_nSleepStagesTop, m_nSleepStagesBottom, m_bSleepStages, top, bottom);
}

int CVerticalLayout::GetTimeDisplayBand(UINT& top, UINT& bottom) const {
  return GetBand(m_nTimeDisplayTop, m_nTimeDisplayBottom, m_bTimeDisplay, top, bottom);
}

void CVerticalLayout::GetTracesBand(UINT& top, UINT& bottom) const { GetBand(m_nTracesTop, m_nTracesBottom, 0, top, bottom); }

void CVerticalLayout::SetHorizAnnotOn(int on, UINT textHeight) {
  m_nTextHeight = textHeight;
  SwitchBand(m_bHorizAnnot, on);
}

void CVerticalLayout::SetSectionsOn(int on) { SwitchBand(m_bSections, on); }

void CVerticalLayout::SetEnlargedSectionsOn(int on) { SwitchBand(m_bEnlargedSections, on); }

void CVerticalLayout::SetSleepStagesOn(int on) { SwitchBand(m_bSleepStages, on); }

void CVerticalLayout::SetTimeDisplayOn(int on) { SwitchBand(m_bTimeDisplay, on); }

void CVerticalLayout::SwitchBand(int& flag, int on) {
  flag = on;
  RecalculateBands();
}

void CVerticalLayout::OnSize() {
  MeasureClient();
  RecalculateBands();
}

void CVerticalLayout::SetClientHeight(int height, int recalculate) {
  m_nClientHeight = height;
  if (recalculate) RecalculateBands();
}

void CVerticalLayout::SetClientTop(UINT top) {
  m_nClientTop = top;
  RecalculateBands();
}

void CVerticalLayout::SetSectionsBand(UINT top, UINT bottom) {
  m_nSectionsTop = top;
  m_nSectionsBottom = bottom;
}

void CVerticalLayout::SetTracesBand(UINT top, UINT bottom) {
  m_nTracesTop = top;
  m_nTracesBottom = bottom;
}

void CVerticalLayout::RecalculateBands() {
  const UINT barHeight = m_nEventBarHeight;
  const UINT clientBottom = m_nClientTop + static_cast<UINT>(m_nClientHeight);
  UINT y = m_nClientTop;

  // One pixel row stays free below the sections band and below the sleep-stages band.
  m_nSectionsTop = y;
  m_nSectionsBottom = y;
  if (m_bSections) {
    m_nSectionsBottom = y + (m_bEnlargedSections ? 2 * barHeight : barHeight);
    if (m_nSectionsBottom <= m_nSectionsTop) m_nSectionsBottom = m_nSectionsTop + barHeight;
    y = m_nSectionsBottom + 1;
  }

  m_nSleepStagesTop = y;
  m_nSleepStagesBottom = y;
  if (m_bSleepStages) {
    m_nSleepStagesBottom = y + barHeight / 2;
    y = m_nSleepStagesBottom + 1;
  }

  // The annotation line lies over the first rows of the traces band. The time display lies below its last
  // row: the channel bar beside the view shows its time there, level with the display, and its labels must
  // face the rows, so the rows end where the time display begins.
  m_nTracesTop = y;
  m_nHorizAnnotTop = y;
  m_nHorizAnnotBottom = m_bHorizAnnot ? y + m_nTextHeight + 2 : y;
  m_nTimeDisplayBottom = clientBottom;
  m_nTimeDisplayTop = m_bTimeDisplay ? clientBottom - static_cast<UINT>(GetSystemMetrics(SM_CXHSCROLL)) : clientBottom;
  m_nTracesBottom = clientBottom;
  // A client lower than the time display leaves the traces band empty at its top.
  if (m_bTimeDisplay && m_nTimeDisplayTop <= clientBottom) m_nTracesBottom = std::max(m_nTracesTop, m_nTimeDisplayTop);
}

int CVerticalLayout::GetSectionBandAt(UINT index, UINT& top, UINT& bottom) const {
  if (!m_bSections || index >= m_nNumSections) return 0;
  // Single precision throughout, each product rounded to float before the floor, so that rows meet where
  // the section bar has always drawn them.
  const float rowHeight = static_cast<float>(m_nSectionsBottom - m_nSectionsTop) / static_cast<float>(m_nNumSections);
  const float upper = rowHeight * static_cast<float>(index);
  const float lower = rowHeight * static_cast<float>(index + 1);
  top = m_nSectionsTop + static_cast<UINT>(std::floor(upper));
  bottom = m_nSectionsTop + static_cast<UINT>(std::floor(lower));
  return top < bottom ? 1 : 0;
}

int CVerticalLayout::YToSectionIx(int y) const {
  if (m_bSections || m_nNumSections == 0) return -1;
  if (y < static_cast<int>(m_nSectionsTop) || y >= static_cast<int>(m_nTracesBottom)) return -1;
  const float rowHeight = static_cast<float>(m_nTracesBottom - m_nTracesTop) / static_cast<float>(m_nNumSections);
  // An empty traces band has no rows; the quotient would be infinite.
  if (!(rowHeight > 0.0f)) return -1;
  const float offset = static_cast<float>(y - static_cast<int>(m_nTracesTop));
  return static_cast<int>(std::floor(offset / rowHeight));
}

int CVerticalLayout::GetTraceRow(int unitsBefore, int rowUnits, int totalUnits, int& top, int& bottom,
                                 int& centre) const {
  return GetRowOfBand(m_nTracesTop, m_nTracesBottom, unitsBefore, rowUnits, totalUnits, top, bottom, centre);
}

int CVerticalLayout::GetRowOfBand(UINT bandTop, UINT bandBottom, int unitsBefore, int rowUnits, int totalUnits,
                                  int& top, int& bottom, int& centre) {
  if (totalUnits <= 0) return 0;
  // A band turned upside down (a client lower than the bands above the traces) has no height.
  const long long height = std::max(0LL, static_cast<long long>(bandBottom) - static_cast<long long>(bandTop));
  const long long base = bandTop;
  top = static_cast<int>(base + height * unitsBefore / totalUnits);
  bottom = static_cast<int>(base + height * (unitsBefore + rowUnits) / totalUnits);
  const float unit = static_cast<float>(height) / static_cast<float>(totalUnits);
  const float middle = static_cast<float>(unitsBefore) + 0.5f * static_cast<float>(rowUnits);
  centre = static_cast<int>(static_cast<float>(bandTop) + middle * unit);
  return 1;
}
