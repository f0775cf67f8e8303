// Graph windows that paint in a loop while a calculation thread grows and writes the arrays they were lent,
// as the windows paint during a refresh pass. Run once more under ThreadSanitizer by the test command.
#include <gtest/gtest.h>

#include <atomic>

#include "graphtest.h"
#include "liveplot/graphs/digitalbasewnd.h"
#include "liveplot/graphs/liveplotwnd.h"
#include "liveplot/graphs/lpcfmwnd.h"
#include "liveplot/graphs/lptimefreqwnd.h"
#include "platform/base/sync.h"
#include "platform/base/thread.h"

namespace {

// What the calculation writes at a step: the step + 1 (never the zero of new storage), a pair of it, the
// spectrum of the step's own column.
double CalculatedAt(UINT step) { return static_cast<double>(step) + 1; }

struct GraphCalculation {
  static constexpr UINT kGrowths = 12;
  static constexpr UINT kRows = 4;
  static constexpr UINT kSteps = kGrowths * (kGrowthSteps / 2 + 1);
  CStepArray<double> values;
  CStepArray<tagMAXMIN> pairs;
  CStepArray<float> spectra;
  CStepArray<short> columns;
  std::atomic<int> painting{0};
  std::atomic<bool> done{false};
};

// Grows every array past its capacity and writes each new step, once the windows have begun to paint.
DWORD CalculateGraphs(LPVOID parameter) {
  auto& calc = *static_cast<GraphCalculation*>(parameter);
  calc.painting.wait(0);
  UINT filled = 0;
  for (UINT g = 0; g < GraphCalculation::kGrowths; ++g) {
    const UINT needed = filled + kGrowthSteps / 2 + 1;
    if (!calc.values.Grow(needed, filled, 0.0) || !calc.pairs.Grow(needed, filled, tagMAXMIN{0, 0}) ||
        !calc.columns.Grow(needed, filled, 0))
      break;
    // One spectrum a step: the spectra grow to the rows of every step so far.
    if (!calc.spectra.Reallocate(needed * GraphCalculation::kRows, filled * GraphCalculation::kRows, 0.0f)) break;
    for (; filled < needed; ++filled) {
      calc.values.Set(filled, CalculatedAt(filled));
      calc.pairs.Set(filled, {CalculatedAt(filled) + 1, CalculatedAt(filled)});
      for (UINT r = 0; r < GraphCalculation::kRows; ++r)
        calc.spectra.Set(filled * GraphCalculation::kRows + r, static_cast<float>(r * 20));
      calc.columns.Set(filled, static_cast<short>(1 + filled % 1000));
    }
  }
  calc.done.store(true);
  return 0;
}

}  // namespace

class GraphWindowThreads : public graphtest::GraphTest {};

TEST_F(GraphWindowThreads, WindowsPaintWhileTheCalculationReplacesTheirArrays) {
  GraphCalculation calc;
  const double last = GraphCalculation::kSteps - 1.0;
  CLivePlotWnd line("Trend", "uV", 1);
  CLPCFMWnd cfm("CFM", " ");
  CLPTimeFreqWnd map("CDSA", " ");
  CDigitalBaseWnd readout("Trend", "uV");
  line.SetValueBuffer(&calc.values);
  cfm.SetValueBuffer(&calc.pairs);
  map.SetSpectraBuffer(&calc.spectra);
  map.SetColumnBuffer(&calc.columns);
  readout.SetValueBuffers(&calc.values, nullptr);
  line.SetYRange(0, GraphCalculation::kSteps);
  cfm.SetYRange(0, 25);
  map.SetYGrid(0, GraphCalculation::kRows - 1, 1);
  map.SetYRange(0, GraphCalculation::kRows - 1);
  const COLORREF colours[2] = {RGB(0, 0, 255), RGB(255, 0, 0)};
  map.SetNumColors(2);
  map.SetColorTable(colours);
  map.SetValueRange(0, 100);
  // A frame of fewer than 131,072 pixels, whose picture the toolkit converts on its own thread (larger ones
  // it converts in parts on threads of its own, which are not built with ThreadSanitizer).
  host.MoveWindow(0, 0, 640, 200, TRUE);
  CRawBaseWnd* plots[] = {&line, &cfm, &map};
  const CRect places[] = {{0, 0, 320, 100}, {320, 0, 640, 100}, {0, 100, 320, 200}};
  for (int i = 0; i < 3; ++i) {
    CRawBaseWnd& plot = *plots[i];
    plot.SetStyle(31);
    plot.SetXDataRange(0, last, 1);
    plot.SetAutoModeOn(FALSE);
    plot.SetXRange(0, last);
    ASSERT_TRUE(plot.Create("Graph", WS_CHILD | WS_VISIBLE, places[i], &host, 10));
  }
  line.SetLargeFont(0);
  cfm.SetLargeFont(0);
  map.SetLargeFont(0);
  readout.SetXDataRange(0, last);
  ASSERT_TRUE(readout.Create("Trend", WS_CHILD | WS_VISIBLE, CRect(320, 100, 520, 200), &host, 1));
  readout.DisplayCursor(last);

  HANDLE thread = ::CreateThread(nullptr, 0, &CalculateGraphs, &calc, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  int paints = 0;
  while (!calc.done.load()) {
    for (CRawBaseWnd* plot : plots) plot->Invalidate();
    readout.Invalidate();
    uitest::PumpMessages();
    if (++paints == 1) {
      calc.painting.store(1);
      calc.painting.notify_one();
    }
  }
  ::WaitForSingleObject(thread, INFINITE);
  ::CloseHandle(thread);
  EXPECT_GT(paints, 0);

  // After the pass the main thread frees what was replaced; the windows read the last storage.
  calc.values.FreeRetired();
  calc.pairs.FreeRetired();
  calc.spectra.FreeRetired();
  calc.columns.FreeRetired();
  Painted(line);
  Painted(map);
  for (UINT step : {0u, 7200u, GraphCalculation::kSteps - 1}) {
    EXPECT_EQ(line.Eval(step, 0), CalculatedAt(step)) << step;
    double low = 0, high = 0;
    EXPECT_TRUE(cfm.EvalEv2(step, low, high));
    EXPECT_EQ(low, CalculatedAt(step)) << step;
    EXPECT_EQ(map.EvalXY(step, 2), 40) << step;
  }
  readout.Invalidate();
  Paint(readout);
  EXPECT_EQ(std::string(readout.GetShownText()), std::string(CDigitalBaseWnd::FormatNumber(CalculatedAt(GraphCalculation::kSteps - 1), 2)));
  EXPECT_EQ(Reports(), 0);
}
