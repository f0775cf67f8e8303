// The coordinate frame of a plot window: the x-axis and y-axis lines, the x ticks (evenly spaced, or
// placed by the window's GetNextXTick) with their labels, and the evenly spaced y ticks with their labels,
// drawn in device pixels around the plot area of the window or around the plot of a printed page. Every
// plot window of the suite draws its frame with it; what a window shows at its y ticks is its own.
//
// The screen and the paper differ: on the screen the axis bands are cleared with the window colour first,
// the y-axis line and the y ticks start one pixel left of the y-axis placement, the last evenly spaced x tick
// lies one pixel further left and, without the x-axis band, the bottom y tick one pixel up; on paper nothing
// is cleared, the y-axis line lies at the placement itself and the measures are the printer's
// (CRawBaseWnd::GetFrameLayout and PrGetFrameLayout fill them in).
#pragma once

#include <functional>
#include <vector>

#include "platform/ui/dc.h"

class CBrush;
class CFont;
class CPen;
class CRawBaseWnd;

struct PlotFrameLayout {
  bool printer = false;
  POINT origin{0, 0};  // device point of the frame's top-left: the client's, or the print rectangle's
  int width = 0;       // the client area or the print rectangle
  int height = 0;
  int title = 0;       // placements of the bands in use, 0 for the others
  int xAxis = 0;
  int yAxis = 0;
  int xTickLength = 0;
  int yTickLength = 0;
  int yLabelOffset = 0;  // y labels stand right-aligned at yAxis - yLabelOffset
  UINT items = 0;        // items across the plot: the view's, or a page's
  double first = 0;      // x of the first item: x min, or the page's first x
  double last = 0;       // ticks by GetNextXTick run up to here: x max, or the page's end within the data
  double labelLast = 0;  // evenly spaced labels run from first to here: x max, or the page's last item
  double step = 1;
  DWORD style = 0;  // the window's style bits
  bool raiseXLabels = false;  // the x labels' tops lie higher by their font's descent less one pixel
  // DrawRowLabels' lowered line 1 stands a whole row spacing and a whole 1.5 F below the top (each cut to
  // whole pixels before they are added), not their sum cut.
  bool wholeLoweredRowLabel = false;

  // Pixels per item, (width - yAxis) / items in whole pixels.
  int ItemWidth() const;
  int PlotHeight() const { return height - xAxis - title; }
};

// A label of a row line of a plot of rows (the hypnogram's stages), widened with blanks to the width of
// widenTo (appended, or put in front with atFront) when widenTo is given; an empty text draws nothing.
struct PlotRowLabel {
  CString text;
  const char* widenTo = nullptr;
  bool atFront = false;
};

class CPlotFrame {
 public:
  // Switches dc to device pixels with the frame's origin (MM_TEXT). On the screen the destructor gives dc
  // back its mapping; on paper dc is left so. `font` draws the labels (the base or the printer font);
  // `unit` names the window's source in the reports of a failed precondition.
  CPlotFrame(CDC* dc, CRawBaseWnd* wnd, const PlotFrameLayout& layout, CFont* font, const char* unit);
  ~CPlotFrame();
  CPlotFrame(const CPlotFrame&) = delete;
  CPlotFrame& operator=(const CPlotFrame&) = delete;

  // The axis lines of the bands in use (x axis 0x01, y axis 0x04), in axisPen or, when null, in dc's pen;
  // on the screen each band is cleared with the window colour first.
  void DrawAxes(CPen* axisPen);
  // The frame of a plot over a y scale: the axes (in axisPen, or dc's pen when null), the x ticks with
  // their labels and count y ticks with their labels, label(k) the text of tick k.
  void DrawScale(CPen* axisPen, UINT count, const std::function<CString(UINT k)>& label);
  // The x ticks of the window's x ticks mode, with their labels (FormatXValue) when style bit 0x02 is set;
  // without tickLines, in x ticks mode 1 the labels alone (for a window that marks its ticks itself).
  void DrawXTicks(bool tickLines = true);
  // count y ticks (style bit 0x04): tick 0 at the top of the plot, tick 1 at its bottom, tick k >= 2 the
  // k-th line of the even spacing from the top.
  void DrawYTicks(UINT count);
  // Their labels (style bits 0x04 and 0x08): label(k) is the text of tick k, centred on it; the top label
  // hangs from the top, the bottom label stands on the bottom.
  void DrawYLabels(UINT count, const std::function<CString(UINT k)>& label);
  // The labels of a y range from min (the bottom) to max (the top): tick 0 names max, tick 1 min and tick
  // k >= 2 the value of its line of the even spacing from the top, each as format writes it.
  void DrawYRangeLabels(UINT count, double min, double max, const std::function<CString(double y)>& format);
  // The labels of a plot of rows (style bits 0x04 and 0x08), right-aligned at the y labels' x, for the row
  // lines 0 (the top) to `intervals` (the bottom), labels[line]. With F half the font's line height: line
  // j between them stands with its bottom at the top + j row spacings + F; line 1 half an F lower when two
  // text heights are at least F and a row spacing (rows too close for its text); the top label hangs from
  // the top by the font's descent; the bottom label stands at the x axis + F, or without the x-axis band
  // half a descent below the bottom.
  void DrawRowLabels(UINT intervals, const std::vector<PlotRowLabel>& labels);
  // The ticks of a plot of `rows` equal bands, row 0 at the top (style bit 0x04): one at the middle of each
  // band.
  void DrawBandTicks(UINT rows);
  // Their labels (style bits 0x04 and 0x08), right-aligned at the y labels' x and centred on the ticks:
  // label(row) with blanks trimmed on both sides, shortened to its first characters and "..." when it is
  // wider than the room left of the labels' x (to "..." alone when nothing else fits).
  void DrawBandLabels(UINT rows, const std::function<CString(UINT row)>& label);

 private:
  int YTick(UINT k, UINT count) const;
  double YSpacing(UINT count) const;
  // The middle of a band, from the top of the frame.
  int BandMiddle(UINT row, UINT rows) const;
  void Label(int x, int y, UINT align, const CString& text);
  // Runs draw with the labels' font selected and transparent text, given the font's metrics; gives back
  // dc's font, background mode and alignment after it.
  void DrawLabels(const std::function<void(const TEXTMETRIC& metrics)>& draw);

  CDC* m_dc;
  CRawBaseWnd* m_wnd;
  PlotFrameLayout m_layout;
  CFont* m_font;
  const char* m_unit;
  CSize m_windowExtent;
  CSize m_viewportExtent;
  CPoint m_viewportOrigin;
  int m_mapMode;
};
