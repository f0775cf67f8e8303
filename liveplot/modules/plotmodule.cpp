/*
 * Passes the view's operations on to the plot window of the current graph type. Each call asks
 * GetPlotWindow again and keeps no pointer, so a derived kind may replace or destroy its window
 * between two calls. The state held here is the placement and the graph rectangle, which work
 * without a window.
 */
#include "liveplot/modules/plotmodule.h"

#include "liveplot/modules/modulesteps.h"
#include "platform/ui/windowdefs.h"
#include "workbench/plot/rawbasewnd.h"

IMPLEMENT_DYNAMIC(CPlotModule, CModule)

void CPlotModule::SetPlacement(double top, double height) {
  // Stores the share of the view and moves nothing; MoveGraph is what shifts the window.
  m_dTop = top;
  m_dHeight = height;
}

void CPlotModule::GetPlacement(double* top, double* height) {
  *top = m_dTop;
  *height = m_dHeight;
}

void CPlotModule::SetCurrentTool(int tool) {
  if (CRawBaseWnd* window = GetPlotWindow()) window->SetCurrentTool(tool);
}

void CPlotModule::DisplayCursor(double x, double) {
  if (CRawBaseWnd* window = GetPlotWindow()) window->DisplayCursor(x, kGapMarker);
}

int CPlotModule::IsCursorVisible() {
  CRawBaseWnd* window = GetPlotWindow();
  return window ? window->IsCursorVisible() : 0;
}

void CPlotModule::MarkSection(double from, double to, int flag) {
  if (CRawBaseWnd* window = GetPlotWindow()) window->MarkSection(from, to, flag);
}

void CPlotModule::HideSection() {
  if (CRawBaseWnd* window = GetPlotWindow()) window->HideSection();
}

void CPlotModule::GetRectSection(double* from, double* to) {
  // The window takes references, so both pointers must be valid once a window exists. Callers
  // should preset the values, since without a window nothing is written.
  if (CRawBaseWnd* window = GetPlotWindow()) window->GetRectSection(*from, *to);
}

int CPlotModule::IsSectionMarked() {
  CRawBaseWnd* window = GetPlotWindow();
  return window ? window->IsSectionMarked() : 0;
}

void CPlotModule::SendKeyDown(int key) {
  // SendMessage returns after the window has handled the key, so a cursor position read next
  // already reflects it. The zero lParam carries no repeat count or scan code.
  if (CRawBaseWnd* window = GetPlotWindow()) window->SendMessage(WM_KEYDOWN, static_cast<WPARAM>(key), 0);
}

double CPlotModule::GetCursor() {
  CRawBaseWnd* window = GetPlotWindow();
  // 0 is also the first step, so the answer alone does not tell a missing window from a cursor at
  // the start.
  return window ? window->GetCursor() : 0;
}

void CPlotModule::GetXRange(double* from, double* to) {
  if (CRawBaseWnd* window = GetPlotWindow()) window->GetXRange(*from, *to);
}

void CPlotModule::SetXRange(double from, double to) {
  if (CRawBaseWnd* window = GetPlotWindow()) window->SetXRange(from, to);
}

void CPlotModule::GetXDataRange(double* first, double* last, double* step) {
  if (CRawBaseWnd* window = GetPlotWindow()) window->GetXDataRange(*first, *last, *step);
}

int CPlotModule::GetXAxisPlacement() {
  CRawBaseWnd* window = GetPlotWindow();
  return window ? static_cast<int>(window->GetXAxisPlacement()) : 0;
}

void CPlotModule::MoveGraph(int left, int top, int right, int bottom) {
  // Edges become an extent: (10, 20, 110, 70) gives a window 100 wide and 50 high.
  if (CRawBaseWnd* window = GetPlotWindow()) window->MoveWindow(left, top, right - left, bottom - top, TRUE);
}

void CPlotModule::SetNumXTicks(int few) {
  if (CRawBaseWnd* window = GetPlotWindow()) window->SetNumXTicks(few ? 3 : 5);
}

UINT CPlotModule::PrGetXAxisPlacement(CDC*) { return 0; }

CFont* CPlotModule::GetPrBaseFont(CDC* dc) {
  CRawBaseWnd* window = GetPlotWindow();
  return window ? window->GetPrBaseFont(dc) : nullptr;
}

void CPlotModule::OnBeginPrinting(CDC* dc, CPrintInfo* info, RECT rect, UINT mode) {
  if (CRawBaseWnd* window = GetPlotWindow()) window->OnBeginPrinting(dc, info, rect, mode);
}

void CPlotModule::OnPrint(CDC* dc, CPrintInfo* info) {
  if (CRawBaseWnd* window = GetPlotWindow()) window->OnPrint(dc, info);
}

void CPlotModule::SetYAxisPlacement(UINT placement) {
  if (CRawBaseWnd* window = GetPlotWindow()) window->SetYAxisPlacement(placement);
}
