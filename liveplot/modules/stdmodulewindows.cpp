// The standard module's alarm check and its graph windows: the window of each graph type made from the
// settings and lent the arrays, and the operations the view and the workspace forward to it.
#include <type_traits>

#include "liveplot/graphs/digitalbasewnd.h"
#include "liveplot/graphs/liveplotwnd.h"
#include "liveplot/graphs/lpmaxminwnd.h"
#include "liveplot/graphs/lppresencewnd.h"
#include "liveplot/modules/plotmodule.h"
#include "liveplot/modules/stdmodule.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/ui/windowdefs.h"

// Retired arrays are released first, before the alarm check is given the present ones. Both arrays
// go to the check together with UsesPairs(), and without a manager the start time passed is a
// default-constructed CSDateTime.
void CStdModule::CheckAlarm() {
  FreeRetiredArrays();
  const CSDateTime start = m_pManager ? m_pManager->GetStartTime() : CSDateTime();
  m_alarms.Check(m_values, m_pairs, UsesPairs(), m_settings.limits, m_settings.nAlarmStatus, m_strWorkspace,
                 m_settings.strName, start);
}

// Calls f with the window of the current graph type under its concrete class, so f must be a
// generic lambda that compiles for all three plot classes. If that window has not been made, or
// the type is the read-out or unknown, f is not called and the result is false. Callers that
// return a value therefore set a default first, and those that serve the read-out handle it
// themselves.
template <class F>
bool CStdModule::WithPlotWindow(F&& f) {
  switch (m_settings.nGraphType) {
    case kStdTrendWindow:
      if (!m_pTrendWnd) return false;
      f(*m_pTrendWnd);
      return true;
    case kStdPresenceWindow:
      if (!m_pPresenceWnd) return false;
      f(*m_pPresenceWnd);
      return true;
    case kStdMaxMinWindow:
      if (!m_pMaxMinWnd) return false;
      f(*m_pMaxMinWnd);
      return true;
    default:
      return false;
  }
}

// Unlike WithPlotWindow this covers the read-out too, at the price of giving only the CWnd base.
// The result is null for an unknown type or a window not made yet, so callers test it.
CWnd* CStdModule::CurrentWindow() const {
  switch (m_settings.nGraphType) {
    case kStdTrendWindow:
      return m_pTrendWnd;
    case kStdPresenceWindow:
      return m_pPresenceWnd;
    case kStdMaxMinWindow:
      return m_pMaxMinWnd;
    case kStdDigitalWindow:
      return m_pDigitalWnd;
    default:
      return nullptr;
  }
}

// The windows receive pointers to the module's own arrays, so the arrays must stay in place while
// a window may draw from them. The max-min window takes the pairs, the read-out both arrays, the
// other two the single values. A window that does not exist is passed over.
void CStdModule::LendArrays() {
  switch (m_settings.nGraphType) {
    case kStdTrendWindow:
      if (m_pTrendWnd) m_pTrendWnd->SetValueBuffer(&m_values);
      break;
    case kStdPresenceWindow:
      if (m_pPresenceWnd) m_pPresenceWnd->SetValueBuffer(&m_values);
      break;
    case kStdMaxMinWindow:
      if (m_pMaxMinWnd) m_pMaxMinWnd->SetValueBuffer(&m_pairs);
      break;
    case kStdDigitalWindow:
      if (m_pDigitalWnd) m_pDigitalWnd->SetValueBuffers(&m_values, &m_pairs);
      break;
    default:
      break;
  }
}

// Dereferences the read-out without a test, so it may run only once that window exists;
// CreateGraphWindow asks HasWindow() before it calls this.
void CStdModule::FeedReadout() {
  // The range ends at the index of the last step: 120 steps give 0 to 119. The test for zero keeps
  // an empty trend at 0 to 0, where the subtraction alone would give -1.
  m_pDigitalWnd->SetXDataRange(0, m_nDataLength ? m_nDataLength - 1.0 : 0.0);
  LendArrays();
  m_pDigitalWnd->SetFlashAlarm(m_settings.bFlash);
  m_pDigitalWnd->SetAlarmLimits(m_settings.limits.dAmax, m_settings.limits.dAmin);
}

// Works in two ways: with reconfigure set and a window present, that window is only brought up to
// date; otherwise a new one is built. The read-out is completed inside the switch and returns
// there, while the three plot windows share the set-up after it. Every path returns 0, the
// reported unknown type included, so the result does not tell whether a window was made.
int CStdModule::CreateGraphWindow(RECT rect, int hScroll, CWnd* parent, int reconfigure, int hideAlarm) {
  const tagSTDSETTINGS& s = m_settings;
  const double last = m_nDataLength ? m_nDataLength - 1.0 : 0.0;
  const CSDateTime start = m_pManager ? m_pManager->GetStartTime() : CSDateTime();
  if (reconfigure && HasWindow()) {
    if (s.nGraphType == kStdDigitalWindow) {
      FeedReadout();
      return 0;
    }
    WithPlotWindow([&](auto& window) {
      window.SetXDataRange(0, last, 1);
      // An existing window changes to the scrolling style only if scrolling is asked for, the
      // lowest bit of its style is clear and its scroll bar is on. With hScroll at 0 this path
      // leaves the style alone.
      if (hScroll && !(window.GetStyle() & 1) && window.IsHScrollOn()) window.SetStyle(kPlotScrollStyle);
      window.SetStartTime(start);
    });
    LendArrays();
    return 0;
  }
  // Comes before the switch, which overwrites the pointer: an earlier window of this type would
  // otherwise be lost. For the presence window it also comes before m_presenceNames is replaced,
  // as that may move the names the old window points to.
  DestroyWindowOf(s.nGraphType);
  // Hiding affects only the status shown in the new window; CheckAlarm goes on using the status in
  // the settings.
  const int alarmStatus = hideAlarm ? 0 : s.nAlarmStatus;
  switch (s.nGraphType) {
    case kStdTrendWindow:
      m_pTrendWnd = new CLivePlotWnd(s.strName, s.strYUnit, s.bOutline);
      break;
    case kStdPresenceWindow:
      // The window keeps a pointer to the names: the module's copy lives as long as the window.
      m_presenceNames = s.events.names;
      // An empty vector's data() need not be null, so the null for a group without names is passed
      // explicitly.
      m_pPresenceWnd = new CLPPresenceWnd(s.strName, s.strYUnit, s.events.GetCount(), s.strEventGroupName,
                                          m_presenceNames.empty() ? nullptr : m_presenceNames.data());
      break;
    case kStdMaxMinWindow:
      m_pMaxMinWnd = new CLPMaxMinWnd(s.strName, s.strYUnit);
      break;
    case kStdDigitalWindow:
      m_pDigitalWnd = new CDigitalBaseWnd(s.strName, s.strYUnit);
      m_pDigitalWnd->SetXDataRange(0, last);
      m_pDigitalWnd->SetPairMode(s.bPairMode);
      LendArrays();
      m_pDigitalWnd->SetColor(s.crColor);
      m_pDigitalWnd->SetNumDecimals(s.nDecimals);
      m_pDigitalWnd->Create(s.strName, kReadoutWindowStyle, rect, parent, kReadoutWindowId);
      m_pDigitalWnd->SetLargeFont(m_bLargeFont);
      m_pDigitalWnd->SetFlashAlarm(s.bFlash);
      m_pDigitalWnd->SetAlarmLimits(s.limits.dAmax, s.limits.dAmin);
      m_pDigitalWnd->SetAlarmStatus(alarmStatus);
      return 0;
    default:
      Report(__LINE__);
      return 0;
  }
  // The plot windows, in the order they are built in.
  double yMin = 0, yMax = 0;
  // Any other display style leaves both limits at 0, and SetYRange below then receives 0 to 0.
  if (s.nDisplayStyle == kStdBarGraph) {
    yMin = s.scales.dBarYMin;
    yMax = s.scales.dBarYMax;
  } else if (s.nDisplayStyle == kStdLineGraph) {
    yMin = s.scales.dLineYMin;
    yMax = s.scales.dLineYMax;
  }
  // LendArrays can be called from inside the lambda because it chooses by the same graph type as
  // WithPlotWindow, and so reaches the window being set up. Style, ranges and arrays are set
  // before Create; scrolling, font and alarm status follow once the window exists.
  WithPlotWindow([&](auto& window) {
    using Window = std::decay_t<decltype(window)>;
    window.SetStyle(hScroll ? kPlotScrollStyle : kPlotPlainStyle);
    window.SetXDataRange(0, last, 1);
    window.SetStartTime(start);
    window.SetAutoModeOn(FALSE);
    LendArrays();
    // Decided at compile time, so the call is not even compiled for the presence window, whose
    // class need not accept it.
    if constexpr (!std::is_same_v<Window, CLPPresenceWnd>) window.SetYRange(yMin, yMax);
    window.SetColor(s.crColor);
    window.Create(s.strName, kPlotWindowStyle, rect, parent, kPlotWindowId);
    window.SetHScrollOn(hScroll);
    if constexpr (std::is_same_v<Window, CLivePlotWnd>) {
      window.EnableWindow(TRUE);
      window.ShowWindow(SW_SHOW);
      window.SetNumYTicks(5);
    }
    window.SetLargeFont(m_bLargeFont);
    window.SetAlarmStatus(alarmStatus);
  });
  return 0;
}

// Goes by the graph type the settings hold at the time of the call.
void CStdModule::DestroyGraphWindow() { DestroyWindowOf(m_settings.nGraphType); }

// ---- What reaches the window ------------------------------------------------------------------------------------

void CStdModule::DisplayCursor(double x, double) {
  if (m_settings.nGraphType == kStdDigitalWindow) {
    if (m_pDigitalWnd) m_pDigitalWnd->DisplayCursor(x);
    return;
  }
  // The caller's second coordinate is ignored; plot windows get kGapMarker in its place.
  WithPlotWindow([&](auto& window) { window.DisplayCursor(x, kGapMarker); });
}

int CStdModule::IsCursorVisible() {
  int visible = 0;
  WithPlotWindow([&](auto& window) { visible = window.IsCursorVisible(); });
  return visible;
}

// The read-out needs its own branch here because WithPlotWindow does not reach it. DisplayCursor,
// SetLargeFont and SetCurrentTool follow the same pattern.
void CStdModule::MarkSection(double from, double to, int flag) {
  if (m_settings.nGraphType == kStdDigitalWindow) {
    if (m_pDigitalWnd) m_pDigitalWnd->MarkSection(from, to, flag);
    return;
  }
  WithPlotWindow([&](auto& window) { window.MarkSection(from, to, flag); });
}

void CStdModule::HideSection() {
  WithPlotWindow([](auto& window) { window.HideSection(); });
}

// Without a plot window neither output is written, so a caller must initialise both. The same
// holds for GetXRange.
void CStdModule::GetRectSection(double* from, double* to) {
  WithPlotWindow([&](auto& window) { window.GetRectSection(*from, *to); });
}

int CStdModule::IsSectionMarked() {
  int marked = 0;
  WithPlotWindow([&](auto& window) { marked = window.IsSectionMarked(); });
  return marked;
}

// SendMessage returns only after the window has handled the key. The read-out receives it too,
// since the window comes from CurrentWindow.
void CStdModule::SendKeyDown(int key) {
  if (CWnd* window = CurrentWindow()) window->SendMessage(WM_KEYDOWN, static_cast<WPARAM>(key), 0);
}

// A result of 0 may mean a cursor at 0 or no plot window at all.
double CStdModule::GetCursor() {
  double cursor = 0;
  WithPlotWindow([&](auto& window) {
    // A read-out's display style goes with the read-out.
    if (m_settings.nDisplayStyle == kStdDigital) Report(__LINE__);
    cursor = window.GetCursor();
  });
  return cursor;
}

void CStdModule::GetXRange(double* from, double* to) {
  WithPlotWindow([&](auto& window) { window.GetXRange(*from, *to); });
}

void CStdModule::SetXRange(double from, double to) {
  WithPlotWindow([&](auto& window) { window.SetXRange(from, to); });
}

// The read-out supplies only the two ends, so its step is filled in here as 1. If the window is
// missing, all three outputs keep the caller's values.
void CStdModule::GetXDataRange(double* first, double* last, double* step) {
  if (m_settings.nGraphType == kStdDigitalWindow) {
    if (!m_pDigitalWnd) return;
    m_pDigitalWnd->GetXDataRange(*first, *last);
    *step = 1;
    return;
  }
  WithPlotWindow([&](auto& window) { window.GetXDataRange(*first, *last, *step); });
}

// For a read-out the call is reported and the answer is 0, because WithPlotWindow skips it.
int CStdModule::GetXAxisPlacement() {
  // A read-out has no X axis.
  if (m_settings.nGraphType == kStdDigitalWindow && m_pDigitalWnd) Report(__LINE__);
  UINT placement = 0;
  WithPlotWindow([&](auto& window) { placement = window.GetXAxisPlacement(); });
  return static_cast<int>(placement);
}

void CStdModule::MoveGraph(int left, int top, int right, int bottom) {
  // Converts edges to a position and a size: 10, 20, 210, 120 becomes 200 by 100 at (10, 20).
  if (CWnd* window = CurrentWindow()) window->MoveWindow(left, top, right - left, bottom - top, TRUE);
}

void CStdModule::SetNumXTicks(int few) {
  WithPlotWindow([&](auto& window) { window.SetNumXTicks(few ? 3 : 5); });
}

// A read-out does not print.
UINT CStdModule::PrGetXAxisPlacement(CDC*) {
  if (m_settings.nGraphType == kStdDigitalWindow && m_pDigitalWnd) Report(__LINE__);
  // The printed axis is placed as on the screen.
  UINT placement = 0;
  WithPlotWindow([&](auto& window) { placement = window.GetXAxisPlacement(); });
  return placement;
}

// The font is null when there is no plot window, which includes the read-out.
CFont* CStdModule::GetPrBaseFont(CDC* dc) {
  if (m_settings.nGraphType == kStdDigitalWindow && m_pDigitalWnd) Report(__LINE__);
  CFont* font = nullptr;
  WithPlotWindow([&](auto& window) { font = window.GetPrBaseFont(dc); });
  return font;
}

void CStdModule::OnBeginPrinting(CDC* dc, CPrintInfo* info, RECT rect, UINT mode) {
  if (m_settings.nGraphType == kStdDigitalWindow && m_pDigitalWnd) Report(__LINE__);
  WithPlotWindow([&](auto& window) { window.OnBeginPrinting(dc, info, rect, mode); });
}

void CStdModule::OnPrint(CDC* dc, CPrintInfo* info) {
  if (m_settings.nGraphType == kStdDigitalWindow && m_pDigitalWnd) Report(__LINE__);
  WithPlotWindow([&](auto& window) { window.OnPrint(dc, info); });
}

int CStdModule::GetValueTextWidth() {
  int width = 0;
  WithPlotWindow([&](auto& window) { width = window.GetValueTextWidth(); });
  return width;
}

void CStdModule::SetYAxisPlacement(UINT placement) {
  WithPlotWindow([&](auto& window) { window.SetYAxisPlacement(placement); });
}

void CStdModule::SetLargeFont(int large) {
  // Stored even when no window exists, because CreateGraphWindow applies it to each window it
  // builds.
  m_bLargeFont = large;
  if (m_settings.nGraphType == kStdDigitalWindow) {
    if (m_pDigitalWnd) m_pDigitalWnd->SetLargeFont(large);
    return;
  }
  WithPlotWindow([&](auto& window) { window.SetLargeFont(large); });
}

void CStdModule::SetCurrentTool(int tool) {
  if (m_settings.nGraphType == kStdDigitalWindow) {
    if (m_pDigitalWnd) m_pDigitalWnd->SetCurrentTool(tool);
    return;
  }
  WithPlotWindow([&](auto& window) { window.SetCurrentTool(tool); });
}

// The scale goes to the present plot window and is not stored here, so CreateGraphWindow does not
// pass it on to a window built later.
void CStdModule::SetTimeScale(float hours) {
  WithPlotWindow([&](auto& window) { window.SetTimeScale(hours); });
}

void CStdModule::SetTimeMode(int mode) {
  WithPlotWindow([&](auto& window) { window.SetTimeMode(mode); });
}
