// CLPGraphWnd: the common behaviour of the graph windows of the cerebral function monitor and the
// minimum/maximum (on CEvent2FWnd), the hypnogram (on CSleepHypWnd), the body position (on CHypWnd) and the
// event presence (on CPresenceWnd): how the mouse tools, the scroll bar and the keys reach the workspace
// whose graph the window shows (graphlinks.h), the context menu, the paint through a memory bitmap and the
// printed title. Written once over the plot window base; a window's GraphForm says where its behaviour
// differs.
//
// The workspace's mouse tool (the base's current tool): 0 none, 1 the cursor, 2 the section, 3 moving and
// resizing the graph. X below is the X value under the pointer (ClientToXValue).
//   - Tool 1: a press captures the mouse, shows the cursor at X in every graph and stores it with the shown
//     range; a move with the button held moves it; the release shows it at X, ends the capture, sends the
//     cursor time to the peer program and stores cursor and range again.
//   - Tool 2: a press captures the mouse and marks the frame section from X (its anchor); a move with the
//     button held extends it; the release marks the section from the anchor to X.
//   - Tool 3: see CLPTrendWnd::BeginMoveResize; the release hands the drag to the workspace.
//   - A double click selects the graph; a right click opens the view's context menu at the click.
// Each handler then does the window's default processing. The handlers replace the Workbench base's own
// mouse, key and scroll handling; without a document or an active workspace the window does its default
// processing only. A drag's capture ends with the button's release, whatever the tool is by then.
//
// Everything runs on the window's thread.
#pragma once

#include "liveplot/graphs/lptrendwnd.h"
#include "workbench/plot/plotframe.h"

// How a window's common behaviour differs from the others'.
struct GraphForm {
  // The window kind passed with the context menu request.
  int kind = 0;
  // The cursor tool stores the shown range with the cursor (not the body-position window).
  bool storesXRange = true;
  // The cursor tool's release shows the cursor at the release point first (not the body-position window).
  bool cursorAtRelease = true;
  // An exception of the release's default processing is answered with a beep of 100 Hz for 100 ms and
  // the window goes on; without the guard it passes to the caller (the presence window).
  bool guardsRelease = true;
  // While Ctrl is held the press, the move and the release do nothing at all, not even default processing
  // (the line and bar window): a press starts no drag and a release leaves a running drag running.
  bool stopsWithCtrl = false;
  // A client area too small for the bands shows the window colour; else the paint copies nothing to the
  // window (the line and bar window).
  bool blanksUnmapped = true;
};

template <class Base>
class CLPGraphWnd : public CLPTrendWnd<Base> {
 public:
  ~CLPGraphWnd() override;

  const GraphForm& GetGraphForm() const { return m_form; }

 protected:
  CLPGraphWnd(const CString& title, const CString& axisLabel, const char* sampleText, const GraphForm& form);

  // The axes and the plot of a paint, in the base mapping on the memory bitmap: the base's axes
  // (RedrawCoordinates), then its plot, or its overflow plot when the items shown outnumber the plot's
  // pixel columns (the hypnogram's frame is that of its layout and its plots take its colour mode).
  virtual void DrawAxesAndPlot(CDC* dc);
  // The printed title row (CLPTrendWnd::PrintTitleRow).
  void PrDisplayWindowTitle(CDC* dc) override;
  // The screen frame of a window's rows (the body positions, the events), drawn after the X axis in the
  // title font: its ticks as long as the smaller of the width of "0" in that font (measured on dc) and the
  // base's tick length, its row names right-aligned 2 pixels left of their ticks.
  PlotFrameLayout RowFrameLayout(CDC* dc);

  // The second value the cursor tool hands the workspace with the X under the pointer: kGraphCursorValue,
  // the time-frequency window's the frequency there.
  virtual double CursorValueAt(CPoint point);

  // The message handlers, which each window's map lists (LP_GRAPH_WINDOW_MESSAGES) in this order.
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
  afx_msg void OnPaint();
  afx_msg void OnKeyDown(UINT key, UINT repeats, UINT flags);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnRButtonDown(UINT flags, CPoint point);

 private:
  // Ctrl is held down and the window's form stops its drags for it.
  bool HeldByCtrl() const;
  GraphForm m_form;
};

// The entries of the common behaviour in a window's message map.
#define LP_GRAPH_WINDOW_MESSAGES() \
  ON_WM_LBUTTONDOWN()              \
  ON_WM_MOUSEMOVE()                \
  ON_WM_LBUTTONUP()                \
  ON_WM_CREATE()                   \
  ON_WM_HSCROLL()                  \
  ON_WM_PAINT()                    \
  ON_WM_KEYDOWN()                  \
  ON_WM_LBUTTONDBLCLK()            \
  ON_WM_RBUTTONDOWN()              \
  ON_WM_SIZE()
