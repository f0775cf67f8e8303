// The time axis every graph of a workspace shares: one cursor, one marked section and one shown range,
// kept by the workspace and handed to every graph through its module (digital places first, then trend
// places).
//
// A plot window keeps a shown cursor at its place on the screen when its shown range moves by a whole
// shift, so that a window scrolled on its own carries its cursor along. The graphs of a workspace scroll
// together and their cursor is the workspace's: a new shown range would carry the trend graphs' cursor to
// another second than the read-outs show (a page moves the cursor to the new range's first second in every
// read-out). So the trend graphs get their cursor back at the second the workspace last showed it at,
// whenever that second lies in the new range.
#include <algorithm>

#include "liveplot/modules/module.h"
#include "liveplot/workspace/lpworkspace.h"

double CLPWorkspace::LimitToData(double position) const {
  const double last = m_nDataLength > 0 ? m_nDataLength - 1.0 : 0.0;
  return std::min(position, last);
}

void CLPWorkspace::DisplayCursor(double position, double value) {
  if (m_nNumDigital == 0 && m_nNumTrend == 0) return;
  // A workspace of read-outs alone has no time axis: its read-outs show the newest value.
  position = m_nNumTrend > 0 ? LimitToData(position) : 0;
  m_dShownCursor = position;
  ForEachGraph([&](CModule& module) { module.DisplayCursor(position, value); });
  ShowCursorTime(position);
}

void CLPWorkspace::DisplayCursorOnDigitalGraphs(double position) {
  for (int p = 0; p < m_nNumDigital; ++p)
    if (CModule* module = DigitalModule(p)) module->DisplayCursor(position, kGraphCursorValue);
}

void CLPWorkspace::StoreCursor(double position) {
  if (m_nNumDigital == 0 && m_nNumTrend == 0) return;
  m_dCursor = m_nNumTrend > 0 ? LimitToData(position) : 0;
}

void CLPWorkspace::StoreXRange(double from, double to) {
  if (m_nNumDigital == 0 && m_nNumTrend == 0) return;
  if (m_nNumTrend > 0) {
    m_dXFrom = from;
    m_dXTo = to;
    return;
  }
  m_dXFrom = 0;
  m_dXTo = ShownSeconds() - 1;
}

void CLPWorkspace::GetStoredXRange(double* from, double* to) const {
  *from = m_dXFrom;
  *to = m_dXTo;
}

void CLPWorkspace::SetXRange(double from, double to) {
  for (int p = 0; p < m_nNumTrend; ++p)
    if (CModule* module = TrendModule(p)) module->SetXRange(from, to);
  ShowCursorOnTrendGraphs();
}

void CLPWorkspace::ShowCursorOnTrendGraphs() {
  for (int p = 0; p < m_nNumTrend; ++p) {
    CModule* module = TrendModule(p);
    if (!module || !module->IsCursorVisible() || module->GetCursor() == m_dShownCursor) continue;
    double from = 0, to = 0;
    module->GetXRange(&from, &to);
    if (from <= m_dShownCursor && m_dShownCursor <= to) module->DisplayCursor(m_dShownCursor, kGraphCursorValue);
  }
}

void CLPWorkspace::MarkSection(double from, double to, int flag) {
  if (m_nNumTrend == 0) return;
  from = LimitToData(from);
  to = LimitToData(to);
  ForEachGraph([&](CModule& module) { module.MarkSection(from, to, flag); });
  // The section's times in the status bar come with the main frame's bar; the cursor's go there already.
  if (flag) return;
  CModule* last = TrendModule(m_nNumTrend - 1);
  if (last && last->IsCursorVisible()) ShowCursorTime(last->GetCursor());
}

void CLPWorkspace::ResetViewState() {
  m_dCursor = 0;
  m_dXFrom = 0;
  m_dXTo = ShownSeconds() - 1;
  m_dSectionStart = 0;
  m_dSectionEnd = 0;
  m_bSectionMarked = 0;
}

void CLPWorkspace::ApplyViewState(int sectionFlag) {
  if (m_nNumDigital == 0 && m_nNumTrend == 0) return;
  double first = 0, last = 0, step = 0;
  if (m_nNumTrend == 0) {
    if (CModule* module = DigitalModule(0)) module->GetXDataRange(&first, &last, &step);
    DisplayCursor(last, kGraphCursorValue);
    return;
  }
  if (CModule* module = TrendModule(0)) module->GetXDataRange(&first, &last, &step);
  SetXRange(m_dXFrom, m_dXTo);
  DisplayCursor(m_dCursor, kGraphCursorValue);
  if (m_bSectionMarked && m_dSectionStart < last)
    MarkSection(m_dSectionStart, std::min(m_dSectionEnd, last), sectionFlag);
}

// Not built yet: the status bar's times (the main frame's), the section the windows mark with the mouse,
// the selection of a graph by a click and the drags that move and resize graphs.
void CLPWorkspace::ShowCursorTime(double) {}

void CLPWorkspace::SetSectionFlag(int) {}

void CLPWorkspace::FetchSection() {}

void CLPWorkspace::SelectGraphByName(const CString&) {}

void CLPWorkspace::ResizeGraphByDrag(const CString&, BOOL, int, int) {}

void CLPWorkspace::MoveTrendGraphByDrag(const CString&, int, int) {}
