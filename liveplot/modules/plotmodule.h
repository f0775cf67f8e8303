// CPlotModule: what a module whose graph window is a plot window (CRawBaseWnd) does with the window
// operations it only hands on: cursor, sections, keys, ranges, axes, moving, ticks, printing, the mouse
// tool. Each acts on the plot window of the module's current graph type (GetPlotWindow) and, without one,
// does nothing: the answers are 0 and the outputs stay as they were. A kind derives from it and keeps
// creating, feeding and destroying its windows itself.
#pragma once

#include "liveplot/modules/module.h"
#include "platform/ui/windowdefs.h"

class CRawBaseWnd;

// How the modules make their trend windows and digital read-outs as children of the view: the plot styles
// (title, Y axis and X axis with labels, with (31) or without (30) the scroll bar's room), the window
// styles and the control ids.
constexpr DWORD kPlotScrollStyle = 0x1F;
constexpr DWORD kPlotPlainStyle = 0x1E;
constexpr DWORD kPlotWindowStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_HSCROLL;
constexpr DWORD kReadoutWindowStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
constexpr UINT kPlotWindowId = 10;
constexpr UINT kReadoutWindowId = 1;

class CPlotModule : public CModule {
  DECLARE_DYNAMIC(CPlotModule)

 public:
  void SetCurrentTool(int tool) override;
  // The cursor at step x; the window is given the gap marker as y, which it does not use.
  void DisplayCursor(double x, double y) override;
  int IsCursorVisible() override;
  void MarkSection(double from, double to, int flag) override;
  void HideSection() override;
  void GetRectSection(double* from, double* to) override;
  int IsSectionMarked() override;
  // A key-down message with the key.
  void SendKeyDown(int key) override;
  double GetCursor() override;
  void GetXRange(double* from, double* to) override;
  void SetXRange(double from, double to) override;
  void GetXDataRange(double* first, double* last, double* step) override;
  int GetXAxisPlacement() override;
  // Moved to (left, top), right - left wide and bottom - top high, and repainted.
  void MoveGraph(int left, int top, int right, int bottom) override;
  // 3 X ticks when few is set, else 5.
  void SetNumXTicks(int few) override;
  // The plot window keeps its printed axis placement to itself until the graphs print: 0.
  UINT PrGetXAxisPlacement(CDC* dc) override;
  CFont* GetPrBaseFont(CDC* dc) override;
  void OnBeginPrinting(CDC* dc, CPrintInfo* info, RECT rect, UINT mode) override;
  void OnPrint(CDC* dc, CPrintInfo* info) override;
  void SetYAxisPlacement(UINT placement) override;
  // The graph's rectangle in the view, and its place as a share of the view (top and height, -1 while
  // unplaced) as workspace files store it.
  void SetGraphRect(int left, int top, int right, int bottom) override { m_rcGraph = {left, top, right, bottom}; }
  RECT GetGraphRect() override { return m_rcGraph; }
  void SetPlacement(double top, double height) override;
  void GetPlacement(double* top, double* height) override;

 protected:
  CPlotModule() = default;
  // The plot window of the current graph type; null when there is none.
  virtual CRawBaseWnd* GetPlotWindow() = 0;

  double m_dTop = -1, m_dHeight = -1;
  RECT m_rcGraph{};
};
