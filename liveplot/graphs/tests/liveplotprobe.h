// What the tests of the line and bar trend window's drawing share: the window with what they call of its
// drawing (the axes and the plot on a memory bitmap as its paint draws them, a printed page), a fixture
// that makes it over a table of values, and the horizontal lines of a recording.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "graphtest.h"
#include "liveplot/graphs/liveplotwnd.h"
#include "plotwindowtest.h"
#include "testsupport/tempfolder.h"

namespace liveplotdrawing {

using platform::ui::DrawRecord;

constexpr COLORREF kColour = RGB(0, 0, 200);
constexpr COLORREF kRed = RGB(255, 0, 0);

// The window with what the tests call of its drawing: the axes and the plot of a paint on a memory bitmap
// of the client's size in the base mapping, as the paint draws them.
class Probe : public CLivePlotWnd {
 public:
  using CLivePlotWnd::CLivePlotWnd;

  std::vector<DrawRecord> Drawn(bool axesOnly = false) {
    return graphtest::DrawnOnMemory(*this, [&](CDC* memory) {
      EXPECT_TRUE(SetBaseMapMode(memory));
      if (axesOnly)
        RedrawCoordinates(memory);
      else
        DrawAxesAndPlot(memory);
    });
  }
  bool InColumns() { return !CanShowCursorVal(); }
  // A printed page of perPage seconds from first, onPage of them drawn, into a print rectangle of 4,800 x
  // 1,200 printer pixels; origin becomes the device point of the plot's bottom left.
  std::vector<DrawRecord> Printed(testsupport::TempFolder& folder, double first, UINT perPage, UINT onPage,
                                  CPoint& origin) {
    plottest::PdfPrinter printer(folder);
    m_rcPrint = RECT{600, 600, 600 + 4800, 600 + 1200};
    PrSetBaseMapMode(&printer.dc, perPage);
    m_nPrYAxis = static_cast<int>(PrGetYAxisPlacement(&printer.dc));
    m_nPrTitle = (m_dwStyle & TitleBand) ? static_cast<int>(PrGetTitlePlacement(&printer.dc)) : 0;
    m_nPrXAxis = static_cast<int>(PrGetXAxisPlacement(&printer.dc));
    origin = CPoint(0, 0);
    printer.dc.LPtoDP(&origin, 1);
    m_dPrRatio = PrGetPxlToXUnitRatio(&printer.dc, perPage);
    if (PrIsMoreXDataThenPixels(&printer.dc, perPage))
      PrDoDrawOverflowPlot(&printer.dc, first, perPage, onPage);
    else
      PrDoDrawPlot(&printer.dc, first, perPage, onPage);
    return printer.recorder->Records();
  }
  int TickLength() const { return static_cast<int>(m_uTickLength); }
  // The printer bands of the page last printed's printer.
  int PrinterYAxis() { return m_nPrYAxis; }
  int PrinterTitle() { return m_nPrTitle; }
  int PrinterXAxis() { return m_nPrXAxis; }
  // The printer columns a second of the page last printed.
  double PrinterRatio() const { return m_dPrRatio; }
  int m_nPrYAxis = 0, m_nPrTitle = 0, m_nPrXAxis = 0;
  double m_dPrRatio = 0;
};

class LivePlotDrawing : public graphtest::GraphTest {
 protected:
  // A window of client width x height (Y axis band 60 pixels) in style `style` over the values, the data
  // 0 to their end, showing `shown` seconds from 0, Y range 0 to 100.
  void Make(Probe& window, const std::vector<double>& table, double shown, int width, int height,
            DWORD style = 31) {
    graphtest::Fill(values, table);
    window.SetStyle(style);
    window.SetXDataRange(0, table.size() - 1.0, 1);
    window.SetAutoModeOn(FALSE);
    window.SetValueBuffer(&values);
    window.SetYRange(0, 100);
    window.SetColor(kColour);
    window.SetNumYTicks(5);
    ASSERT_TRUE(window.Create("Graph", WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), &host, 10));
    window.SetLargeFont(0);
    // height 0: a plot 100 pixels high; the title band follows the title font, which follows the height,
    // and a few steps settle it.
    for (int i = 0; height == 0 && i < 4; ++i)
      window.MoveWindow(0, 0, width,
                        static_cast<int>(window.GetTitlePlacement()) + window.GetXAxisHeight() + 100, FALSE);
    window.SetYAxisPlacement(60);
    window.SetXRange(0, shown - 1);
    CRect client;
    window.GetClientRect(&client);
    ASSERT_EQ(client.Width(), width);
    bottom = client.bottom - window.GetXAxisHeight();
  }
  // The plot's bottom row in client pixels (the X axis line, or the client's bottom without the band).
  int bottom = 0;
  CStepArray<double> values;
};

// The lines of a recording in the colour, as their ends; and the fills of the gap pattern.
inline std::vector<std::pair<CPoint, CPoint>> Horizontal(const std::vector<DrawRecord>& records, COLORREF colour) {
  std::vector<std::pair<CPoint, CPoint>> lines;
  for (const auto& line : plottest::Lines(records, colour))
    if (line.first.y == line.second.y && line.first.x != line.second.x) lines.push_back(line);
  return lines;
}

}  // namespace liveplotdrawing
