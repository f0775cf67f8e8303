// CLPCFMWnd: the graph window of the cerebral function monitor module: per second a bar from the lower to
// the upper amplitude of one EEG channel, on the monitor's semi-logarithmic scale (an amplitude a in uV is
// a itself up to 10 and 10 x log10(a) above, so 100 uV lies at 20 and 200 uV at 23.01). The module's array
// holds the two values of a second in either order; the title row shows them in uV, lower first.
//
// The scale, with the Y axis band, over the X axis: a line along the top of the plot, light grey grid lines
// (RGB(220, 220, 220)) at 1 to 4 uV and scale lines at 5, 10, 25, 50, 100 and 200 uV, each at
// bottom - ceil(H x position / Y max) for a plot H pixels high (the Y range's lower end taken as 0), across
// the plot from a pixel right of the Y axis; the scale lines' numbers right-aligned 4 pixels left of the
// axis, standing half a line below their line, in the title font, and once the data reach past the middle
// of the shown range by the width of "200uV" (the pixels added to the seconds) again with " uV" in the
// middle of the plot. A printed page draws the same in printer pixels (a screen pixel right of the axis,
// the numbers two screen pixels left of it, always with the middle repetition) before its bars.
#pragma once

#include "liveplot/graphs/lppairwnd.h"

class CLPCFMWnd : public CLPPairWnd {
 public:
  // The module passes its name and a single blank.
  CLPCFMWnd(CString title, CString axisLabel);
  ~CLPCFMWnd() override;

 protected:
  // The smaller and the larger of the two (the first when they are equal).
  void ReadPair(const tagMAXMIN& pair, double& low, double& high) override;
  // A value above 10 back to uV (10^(v / 10)); one up to 10 stays.
  double ShownValue(double v) override;

  // The X axis (CLPTrendWnd::RedrawXAxis), then the scale.
  void RedrawCoordinates(CDC* dc) override;
  // One printed page: the page's base mapping, the scale, the bars (an item a printer column through
  // PrDoDrawPlotEx, else the overflow plot) and, with the title band, the title at the print rectangle's
  // top.
  void PrintPage(CDC* dc, double x0, UINT span, UINT count) override;
  void PrDoDrawPlotEx(CDC* dc, double x0, UINT span, UINT count);
  // The printed X axis of the base in a black pen, then the scale; leaves dc in device pixels at the print
  // rectangle's corner.
  void PrRedrawCoordinates(CDC* dc, double x0, UINT span) override;
  // The printed title row in device pixels from the print rectangle's corner.
  void PrDisplayWindowTitle(CDC* dc) override;

 private:
  // Where the scale goes, in device pixels of the context's current mapping.
  struct ScaleFrame {
    int left = 0;       // the Y axis
    int top = 0;        // the plot's top and bottom, and the right end of the lines
    int bottom = 0;
    int right = 0;
    int lineStart = 0;  // where the grid and scale lines begin
    int labelX = 0;     // where the numbers end
    bool repeat = false;
  };
  void DrawScale(CDC* dc, CFont* font, const ScaleFrame& frame);

  static const int kScaleLabels[6];
  static const float kScalePositions[6];
};
