// The colour map and the time-frequency window on it: the grid and the colour levels, the pixels of the
// columns (spectra, none, gaps), the logarithmic scale, the pixel buffer's size and what a small map looks
// like.
#include "liveplot/graphs/lptimefreqwnd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "graphtest.h"
#include "platform/ui/sysmetrics.h"

namespace {

// The window with its pixel buffer in reach.
class MapProbe : public CLPTimeFreqWnd {
 public:
  MapProbe() : CLPTimeFreqWnd("CDSA", " ") {}
  using CLPColormapWnd::FillMapBits;
  using CLPColormapWnd::GetMapBits;
  using CLPColormapWnd::GetMapBitsSize;
  BYTE Pixel(int width, int row, int column) const { return GetMapBits()[static_cast<size_t>(row) * width + column]; }
};

// 32 colours from blue to red.
std::vector<COLORREF> MapColours() {
  std::vector<COLORREF> colours;
  for (int i = 0; i < 32; ++i) colours.push_back(RGB(i * 8, 40, 255 - i * 8));
  return colours;
}

// Spectra of `rows` values: spectrum k (from 0) rises from k * 10 by 5 a row.
std::vector<float> Spectra(int count, int rows) {
  std::vector<float> values;
  for (int k = 0; k < count; ++k)
    for (int r = 0; r < rows; ++r) values.push_back(static_cast<float>(k * 10 + r * 5));
  return values;
}

}  // namespace

class TimeFrequencyWindow : public graphtest::GraphTest {
 protected:
  // The window as its module builds it: the grid 0 to `highest` Hz a row each Hz, the colours and the
  // value range 0 to 100, over the columns given.
  void Build(CLPTimeFreqWnd& window, const std::vector<short>& table, double highest, int width, int height) {
    graphtest::Fill(columns, table);
    graphtest::BuildLikeModule(window, host, table.size(), CSDateTime(2024, 3, 1, 8, 0, 0, 0),
                               CRect(0, 0, width, height),
                               [&](CLPTimeFreqWnd& w) {
                                 w.SetSpectraBuffer(&spectra);
                                 w.SetColumnBuffer(&columns);
                                 w.SetYGrid(0, highest, 1);
                                 w.SetYRange(0, highest);
                                 w.SetNumColors(32);
                                 w.SetColorTable(colours.data());
                                 w.SetValueRange(0, 100);
                                 w.SetLinearScale(1);
                               },
                               1);
  }

  std::vector<COLORREF> colours = MapColours();
  CStepArray<float> spectra;
  CStepArray<short> columns;
};

TEST_F(TimeFrequencyWindow, TheGridCountsItsRowsAndTheColoursTheirLevels) {
  MapProbe window;
  window.SetYGrid(0, 128, 1);
  EXPECT_EQ(window.GetGridRowCount(), 129);
  window.SetYGrid(64, 0, 0.5);
  double lowest = -1, highest = -1, step = -1;
  window.GetYGrid(lowest, highest, step);
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, 64);
  EXPECT_EQ(window.GetGridRowCount(), 129);
  EXPECT_EQ(Reports(), 0);

  window.SetNumColors(32);
  window.SetColorTable(colours.data());
  window.SetValueRange(0, 100);
  const struct {
    double v;
    int level;
  } levels[] = {{-5, 0},  {0, 0},   {0.1, 0},   {3.125, 1}, {50, 16}, {99.9, 31},
                {100, 31}, {1e30, 31}, {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& l : levels) EXPECT_EQ(window.ColorLevel(l.v), l.level) << l.v;
  EXPECT_EQ(window.ValueToColor(100), colours[31]);

  const struct {
    const char* what;
    std::function<void()> call;
  } preconditions[] = {
      {"a negative step", [&] { window.SetYGrid(0, 10, -1); }},
      {"a step of 0 with distinct ends", [&] { window.SetYGrid(0, 10, 0); }},
      {"a shown range without height", [&] { window.SetYRange(5, 5); }},
  };
  for (const auto& p : preconditions) {
    const int before = Reports();
    p.call();
    EXPECT_GT(Reports(), before) << p.what;
  }
}

TEST_F(TimeFrequencyWindow, EachSecondShowsItsSpectrumNoneOrTheGap) {
  // Eight seconds, one pixel column each: spectra 1 and 2, none, a gap, spectra 3 and 4; the grid has 4
  // rows of 1 Hz and the plot 4 pixel rows.
  MapProbe window;
  graphtest::Fill(spectra, Spectra(4, 4));
  graphtest::Fill(columns, {1, 2, 0, -1, 3, 3, 4, 0});
  window.SetXDataRange(0, 6, 1);
  window.SetXRange(0, 7);
  window.SetSpectraBuffer(&spectra);
  window.SetColumnBuffer(&columns);
  window.SetYGrid(0, 3, 1);
  window.SetYRange(0, 3);
  window.SetNumColors(32);
  window.SetColorTable(colours.data());
  window.SetValueRange(0, 100);
  window.FillMapBits(8, 4);
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    // Spectrum k at row r holds (k - 1) * 10 + r * 5: level floor(32 * value / 100).
    const auto level = [row](int k) { return static_cast<int>(32 * ((k - 1) * 10 + row * 5) / 100.0); };
    EXPECT_EQ(window.Pixel(8, row, 0), level(1));
    EXPECT_EQ(window.Pixel(8, row, 1), level(2));
    EXPECT_EQ(window.Pixel(8, row, 2), CLPColormapWnd::kBackgroundIndex);
    EXPECT_EQ(window.Pixel(8, row, 4), level(3));
    EXPECT_EQ(window.Pixel(8, row, 5), level(3));
    EXPECT_EQ(window.Pixel(8, row, 6), level(4));
    // The gap and the second beyond the data keep the dots: rows 0, 4, ... at columns 1, 5, ...; rows
    // 2, 6, ... at columns 3, 7, ...
    const BYTE dotted = row == 2 ? CLPColormapWnd::kGapIndex : CLPColormapWnd::kBackgroundIndex;
    EXPECT_EQ(window.Pixel(8, row, 3), dotted);
    EXPECT_EQ(window.Pixel(8, row, 7), dotted);
  }
}

TEST_F(TimeFrequencyWindow, TheLogarithmicScaleCountsZeroAndBelowAsMinus100) {
  MapProbe window;
  graphtest::Fill(spectra, {100, 0, -3, 0.01f});
  graphtest::Fill(columns, {1, 0, -1});
  window.SetXDataRange(0, 2, 1);
  window.SetSpectraBuffer(&spectra);
  window.SetColumnBuffer(&columns);
  window.SetYGrid(0, 3, 1);
  EXPECT_EQ(window.EvalXY(0, 0), 100);
  window.SetLinearScale(0x100);
  EXPECT_EQ(window.EvalXY(0, 0), 2);
  EXPECT_EQ(window.EvalXY(0, 1.5), -100);
  EXPECT_EQ(window.EvalXY(0, 2), -100);
  // A power below 1 keeps its value: its logarithm is negative, not -100.
  EXPECT_NEAR(window.EvalXY(0, 3), -2, 1e-6);
  // Without a spectrum, and in a gap: 0.
  EXPECT_EQ(window.EvalXY(1, 0), 0);
  EXPECT_EQ(window.EvalXY(2, 0), 0);
  EXPECT_EQ(window.GetColumnAt(2.5), -1);
  EXPECT_EQ(window.GetCursorValueText(2, 0), "UNTERBRECHUNG");
  EXPECT_EQ(window.GetCursorValueText(1, 0), "Keine");
  EXPECT_EQ(window.GetCursorValueText(0, 0), "2.0");
}

TEST_F(TimeFrequencyWindow, NumbersAndValueTexts) {
  const struct {
    double v;
    const char* text;
  } cases[] = {{12345, "1e+04"}, {0.00005, "5e-05"}, {0, "0"},        {0.5, "0.5"},
               {9999.96, "10000.0"}, {1e123, "1e+123"}, {-2.25, "-2.2"}};
  for (const auto& c : cases) {
    CString text;
    CLPColormapWnd::FormatNumber(text, c.v);
    EXPECT_STREQ(text, c.text) << c.v;
  }
  MapProbe window;
  EXPECT_STREQ(window.FormatValue(3.4028234663852886e38), "UNTERBRECHUNG");
  EXPECT_STREQ(window.FormatValue(1.0000000116860974e-07), "Keine");
  EXPECT_STREQ(window.FormatValue(12.5), "12.5");
}

TEST_F(TimeFrequencyWindow, AMapOfFourSpectraWithAGapLooksAsTheReference) {
  // Four spectra of 33 rows (0 to 32 Hz), each shown for 30 s; then 20 s without a spectrum, 30 s of gap
  // and the fourth spectrum again.
  std::vector<float> values;
  for (int k = 0; k < 4; ++k)
    for (int r = 0; r <= 32; ++r) values.push_back(static_cast<float>(90 * std::exp(-std::pow((r - 6 - 5 * k) / 4.0, 2))));
  graphtest::Fill(spectra, values);
  std::vector<short> table;
  for (short k = 1; k <= 4; ++k) table.insert(table.end(), 30, k);
  table.insert(table.end(), 20, 0);
  table.insert(table.end(), 30, -1);
  table.insert(table.end(), 30, 4);
  MapProbe window;
  Build(window, table, 32, 700, 160);
  window.DisplayCursor(45, 10);
  Paint(window);
  ExpectPicture(window, "timefreq_map");
  window.DestroyWindow();
  EXPECT_EQ(Reports(), 0);
}

TEST_F(TimeFrequencyWindow, ThePixelBufferHoldsTheScreensPlotAndGrowsForALargerWindow) {
  platform::ui::SetScreen(640, 400, 96);
  MapProbe window;
  std::vector<short> table(100, 1);
  graphtest::Fill(spectra, Spectra(1, 33));
  Build(window, table, 32, 300, 150);
  Paint(window);
  const size_t screen =
      static_cast<size_t>(640 - 2 * ::GetSystemMetrics(SM_CXBORDER) - static_cast<int>(window.GetYAxisPlacement())) *
      static_cast<size_t>(400 - static_cast<int>(window.GetXAxisPlacement()) -
                          static_cast<int>(window.GetTitlePlacement()) - 2 * ::GetSystemMetrics(SM_CYBORDER) -
                          ::GetSystemMetrics(SM_CYMENU));
  EXPECT_EQ(window.GetMapBitsSize(), screen);
  // A window larger than that screen paints its whole map.
  window.MoveWindow(0, 0, 1200, 600, TRUE);
  Paint(window);
  CRect client;
  window.GetClientRect(&client);
  const size_t width = (client.Width() - window.GetYAxisPlacement() + 3) / 4 * 4;
  const size_t height = client.Height() - window.GetXAxisPlacement() - window.GetTitlePlacement();
  EXPECT_EQ(window.GetMapBitsSize(), width * height);
  window.DestroyWindow();
  EXPECT_EQ(Reports(), 0);
}

TEST_F(TimeFrequencyWindow, TheFrequencyCursorStaysInTheShownRangeAndRowsMapToFrequencies) {
  MapProbe window;
  std::vector<short> table(100, 1);
  graphtest::Fill(spectra, Spectra(1, 33));
  Build(window, table, 32, 500, 160);
  window.SetYRange(8, 24);
  Paint(window);
  // y below the grid's lowest and Y low lands on the higher of them, never above Y high.
  const struct {
    double x, y;
    bool shown;
    double cursorY;
  } cursors[] = {{10, -5, true, 8}, {20, 40, true, 24}, {30, 12.5, true, 12.5}, {150, 20, false, 12.5}};
  for (const auto& c : cursors) {
    window.DisplayCursor(c.x, c.y);
    EXPECT_EQ(window.GetCursor() == c.x, c.shown) << c.x;
    EXPECT_EQ(window.GetCursorY(), c.cursorY) << c.x;
  }
  // A range that leaves the cursor out moves it to the nearer end; the same range again changes nothing.
  window.SetYRange(16, 30);
  EXPECT_EQ(window.GetCursorY(), 16);
  Paint(window);
  window.SetYRange(16, 30);
  CRect update;
  EXPECT_FALSE(window.GetUpdateRect(&update));
  // Client rows: Y high at and above the title band, Y low from the plot's bottom on, linear between.
  CRect client;
  window.GetClientRect(&client);
  const int title = static_cast<int>(window.GetTitlePlacement());
  const int bottom = client.Height() - static_cast<int>(window.GetXAxisPlacement());
  const int plot = bottom - title;
  EXPECT_EQ(window.ClientToYValue(0), 30);
  EXPECT_EQ(window.ClientToYValue(title), 30);
  EXPECT_EQ(window.ClientToYValue(bottom + 3), 16);
  EXPECT_DOUBLE_EQ(window.ClientToYValue(bottom - 10), 16 + 10 * 14.0 / (plot - 1));
  window.DestroyWindow();
  EXPECT_EQ(Reports(), 0);
}
