#include "liveplot/graphs/liveplotwnd.h"


IMPLEMENT_DYNAMIC(CLivePlotWnd, CBandWnd)

BEGIN_MESSAGE_MAP(CLivePlotWnd, CBandWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
END_MESSAGE_MAP()

CLivePlotWnd::CLivePlotWnd(CString title, CString unit, int outline)
    : CLPTrendWnd(title, unit, "00000.00"), m_bLineStyle(outline) {
  m_bCursorVisible = TRUE;
}

CLivePlotWnd::~CLivePlotWnd() = default;

void CLivePlotWnd::SetValueBuffer(CStepArray<double>* values) { LendToWindow(values, m_values); }

void CLivePlotWnd::SetTimeMode(int mode) {
  CLPTrendWnd::SetTimeMode(mode);
  if (!::IsWindow(m_hWnd)) return;
  Invalidate(TRUE);
  CRect client;
  GetClientRect(&client);
  SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
}

void CLivePlotWnd::InitializeXYTitlePlacement() {
  CLPTrendWnd::InitializeXYTitlePlacement();
  if (m_dwStyle & XAxisBand) m_uXAxisPlacement = m_bLargeFont ? 40 : 20;
}

int CLivePlotWnd::OnCreate(LPCREATESTRUCT create) {
  if (CLPTrendWnd::OnCreate(create) == -1) return -1;
  SetOutlineStyleOn(m_bLineStyle != 0);
  SetUnit(1);
  return 0;
}

double CLivePlotWnd::Eval(double x, int) {
  if (!m_values.Get() || (m_dXDataMin == 0 && m_dXDataMax == 0)) return 0;
  return StepValueAt(m_values, x);
}

const char* CLivePlotWnd::FormatYValue(double y) {
  if (!FormatMarker(m_strFormatted, y)) SwitchToScientificFmt(m_strFormatted, y);
  return m_strFormatted;
}

void CLivePlotWnd::DisplayWindowTitle(BOOL) {
  CString value;
  if (m_bCursorVisible) {
    double shown = DISCONT;
    if (CanShowCursorVal()) {
      shown = Eval(m_dCursorX, 0);
    } else if (IsXValid(m_dCursorX)) {
      double from = 0, to = 0;
      shown = GetCursorOverflowAmp(from, to);
    }
    value = FormatYValue(shown);
    value += CString(' ', 152);
  }
  TitleRowForm form;
  form.alarmMark = true;
  DrawTitleRow(m_bCursorVisible ? &value : nullptr, form);
}

void CLivePlotWnd::RedrawXYCoordinates(CDC*) {}
