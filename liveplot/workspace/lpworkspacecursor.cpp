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
#include <iterator>

#include "commons/datetime.h"
#include "liveplot/modules/module.h"
#include "liveplot/shell/mainfrm.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/liveplotview.h"
#include "liveplot/workspace/lpworkspace.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/ui/app.h"
#include "workbench/framework/workbenchmodule.h"
#include "platform/ui/window.h"

namespace {

// The status bar's texts: "Aufgezeichnete Zeit %s  Verstrichene Zeit %s " and "Anfang %s  Ende %s  Laenge %s".
constexpr UINT kIdsCursorTimes = 41386;
constexpr UINT kIdsSectionTimes = 41409;
// The status bar's pane of the times.
constexpr int kCursorTimePane = 1;
// CSDateTime's clock time and CSTimeSpan's span text.
constexpr UINT kCursorClockForm = 2;
constexpr UINT kCursorSpanForm = 6;

// The text in the main frame's pane of the times; nothing without a main frame.
void ShowCursorPaneText(const CString& text) {
  if (auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) main->SetStatusText(kCursorTimePane, text);
}

}  // namespace

double CLPWorkspace::LimitToData(double position) const {
  const double last = m_nDataLength > 0 ? m_nDataLength - 1.0 : 0.0;
  return std::min(position, last);
}

void CLPWorkspace::DisplayCursor(double position, double value) {
  if (m_nNumDigital == 0 && m_nNumTrend == 0) return;
  // A workspace of read-outs alone has no time axis of its own: its read-outs show the second they are
  // handed (the newest after a live pass, the review program's cursor), within the first read-out's data.
  if (m_nNumTrend > 0) {
    position = LimitToData(position);
  } else if (CModule* first = DigitalModule(0)) {
    double from = 0, last = 0, step = 0;
    first->GetXDataRange(&from, &last, &step);
    position = std::min(position, last);
  }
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
  if (flag) {
    ShowSectionTimes(from, to);
    return;
  }
  CModule* last = TrendModule(m_nNumTrend - 1);
  if (last && last->IsCursorVisible())
    ShowCursorTime(last->GetCursor());
  else
    ShowCursorPaneText(CString());
}

bool CLPWorkspace::IsInFirstGraphRange(double position, bool trendOnly) const {
  CModule* module = m_nNumTrend > 0 ? TrendModule(0) : (trendOnly ? nullptr : DigitalModule(0));
  if (!module) return false;
  double first = 0, last = 0, step = 0;
  module->GetXDataRange(&first, &last, &step);
  return first <= position && position <= last;
}

CSDateTime CLPWorkspace::RecordingStart() const {
  CSigFileManager* manager = m_pDocument ? m_pDocument->GetSigFileManager() : nullptr;
  return manager ? manager->GetStartTime() : CSDateTime();
}

void CLPWorkspace::ShowCursorTime(double position) {
  if (!IsActive() || (m_nNumDigital == 0 && m_nNumTrend == 0) || !IsInFirstGraphRange(position, false)) return;
  const CString clock = (RecordingStart() + CSTimeSpan(position)).AsString(kCursorClockForm);
  const CString elapsed = CSTimeSpan(position).AsString(kCursorSpanForm);
  CString text;
  text.Format(KvtLoadString(kIdsCursorTimes), clock.GetString(), elapsed.GetString());
  ShowCursorPaneText(text);
}

void CLPWorkspace::ShowSectionTimes(double from, double to) {
  if (!IsActive() || m_nNumTrend == 0 || !IsInFirstGraphRange(from, true) || !IsInFirstGraphRange(to, true)) return;
  if (from > to) std::swap(from, to);
  const CSDateTime start = RecordingStart();
  const CString begin = (start + CSTimeSpan(from)).AsString(kCursorClockForm);
  const CString end = (start + CSTimeSpan(to)).AsString(kCursorClockForm);
  const CString length = CSTimeSpan(to - from).AsString(kCursorSpanForm);
  CString text;
  text.Format(KvtLoadString(kIdsSectionTimes), begin.GetString(), end.GetString(), length.GetString());
  ShowCursorPaneText(text);
}

void CLPWorkspace::SetTimeScale(float hours) {
  if (hours == m_fTimeScale) return;
  m_fTimeScale = hours;
  const double shown = hours != 0 ? hours : (m_pDocument ? m_pDocument->GetRecordingHours() : 0.0f);
  m_bModified = TRUE;
  double from = 0, to = 0, cursor = 0;
  for (int p = 0; p < m_nNumTrend; ++p) {
    CModule* module = TrendModule(p);
    if (!module) continue;
    module->GetXRange(&from, &to);
    cursor = module->GetCursor();
    module->SetTimeScale(static_cast<float>(shown));
  }
  if (m_nNumTrend == 0) return;
  const double seconds = shown * 3600.0;
  double first = 0, dataEnd = 0, step = 0;
  if (CModule* module = TrendModule(0)) module->GetXDataRange(&first, &dataEnd, &step);
  double newFrom = 0, newTo = seconds - 1;
  if (static_cast<float>(seconds - 1) < static_cast<float>(dataEnd)) {
    if (cursor == dataEnd)
      newFrom = cursor - seconds + 1;
    else if (cursor == from)
      newFrom = from;
    else
      newFrom = to > from ? cursor - ((cursor - from) / (to - from)) * seconds + 1 : cursor;
    if (newFrom < 0) newFrom = 0;
    newTo = newFrom + seconds - 1;
    if (dataEnd < newTo) {
      newTo = dataEnd;
      newFrom = dataEnd - seconds + 1;
    }
  }
  SetXRange(newFrom, newTo);
  DisplayCursor(cursor, kGraphCursorValue);
  StoreXRange(newFrom, newTo);
  StoreCursor(cursor);
  // The views arrange the graphs for the new scale.
  if (m_pDocument) {
    for (POSITION pos = m_pDocument->GetFirstViewPosition(); pos;) {
      CView* view = m_pDocument->GetNextView(pos);
      if (!::IsWindow(view->m_hWnd)) continue;
      CRect client;
      view->GetClientRect(&client);
      view->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
    }
  }
  m_bScroll = seconds < m_nDataLength ? 1 : 0;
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

// ---- The section --------------------------------------------------------------------------------------------

void CLPWorkspace::SetSectionFlag(int flag) { m_nSectionFlag = flag; }

void CLPWorkspace::FetchSection() {
  CModule* first = m_nNumTrend > 0 ? TrendModule(0) : nullptr;
  if (!first) {
    m_bSectionMarked = 0;
    m_dSectionStart = 0;
    m_dSectionEnd = 0;
    return;
  }
  m_bSectionMarked = first->IsSectionMarked() ? 1 : 0;
  if (m_bSectionMarked) first->GetRectSection(&m_dSectionStart, &m_dSectionEnd);
}

void CLPWorkspace::GetSection(double* from, double* to) const {
  *from = m_dSectionStart;
  *to = m_dSectionEnd;
}

void CLPWorkspace::ClearSection() {
  CModule* first = m_nNumTrend > 0 ? TrendModule(0) : nullptr;
  if (!first || !first->IsSectionMarked()) return;
  for (int p = 0; p < m_nNumDigital; ++p)
    if (CModule* module = DigitalModule(p)) module->SetCurrentTool(m_nCurrentTool);
  for (int p = 0; p < m_nNumTrend; ++p)
    if (CModule* module = TrendModule(p)) module->HideSection();
  m_dSectionStart = 0;
  m_dSectionEnd = 0;
  m_bSectionMarked = 0;
}

// ---- The time window ----------------------------------------------------------------------------------------

void CLPWorkspace::ShowLatest() {
  CSigFileManager* manager = m_pDocument ? m_pDocument->GetSigFileManager() : nullptr;
  const double read = manager ? manager->GetDuration() : 0;
  const double shown = ShownSeconds();
  if (shown > read)
    SetXRange(0, shown - 1);
  else
    SetXRange(read - shown, read - 1);
  DisplayCursor(read - 1, kGraphCursorValue);
}

void CLPWorkspace::SetTimeMode(int mode) {
  m_nTimeMode = mode;
  for (int p = 0; p < m_nNumTrend; ++p)
    if (CModule* module = TrendModule(p)) module->SetTimeMode(mode);
}

void CLPWorkspace::NextTimeScale() {
  static constexpr float kSteps[] = {0.25f, 0.5f, 1, 2, 4, 8, 12, 16, 20, 24};
  constexpr size_t kCount = std::size(kSteps);
  // A scale of no step (fit to window) counts as the place after the last.
  size_t place = std::find(std::begin(kSteps), std::end(kSteps), m_fTimeScale) - std::begin(kSteps);
  SetTimeScale(kSteps[(place + 1) % kCount]);
}

void CLPWorkspace::ScrollToCursor(double position) {
  const double shown = ShownSeconds();
  if (m_nNumTrend == 0) {
    DisplayCursor(position, kGraphCursorValue);
    return;
  }
  double from = 0, to = 0, first = 0, dataEnd = 0, step = 0;
  if (CModule* module = TrendModule(0)) {
    module->GetXRange(&from, &to);
    module->GetXDataRange(&first, &dataEnd, &step);
  }
  double newFrom = 0, newTo = shown - 1;
  if (static_cast<float>(shown - 1) < static_cast<float>(dataEnd)) {
    // The cursor keeps its distance from the window's edge it leaves by.
    const double cursor = m_dCursor;
    if (position < from) {
      newFrom = cursor - from > position ? 0 : position - (cursor - from);
    } else if (position > to) {
      newFrom = to - cursor < dataEnd - position ? position - cursor + from : dataEnd - shown + 1;
    } else {
      newFrom = from;
    }
    newTo = newFrom + shown - 1;
  }
  SetXRange(newFrom, newTo);
  DisplayCursor(position, kGraphCursorValue);
  StoreXRange(newFrom, newTo);
  StoreCursor(position);
  m_bScroll = shown < m_nDataLength ? 1 : 0;
}

// ---- The mouse tools ----------------------------------------------------------------------------------------

void CLPWorkspace::SetTool(int tool) {
  m_nCurrentTool = tool;
  ForEachGraph([tool](CModule& module) { module.SetCurrentTool(tool); });
}

void CLPWorkspace::ToggleCursorTool() {
  SetTool(m_nCurrentTool == 1 ? 0 : 1);
  // Without the cursor tool a live view follows the newest data again.
  if (m_nCurrentTool == 0 && m_pDocument && m_pDocument->IsLiveMode()) ShowLatest();
}

void CLPWorkspace::ToggleSectionTool() { SetTool(m_nCurrentTool == 2 ? 0 : 2); }

void CLPWorkspace::ToggleMoveTool() { SetTool(m_nCurrentTool == 3 ? 0 : 3); }

void CLPWorkspace::SendKeyToLastTrendGraph(int key) {
  if (m_nNumTrend == 0) return;
  if (CModule* module = TrendModule(m_nNumTrend - 1)) module->SendKeyDown(key);
}

