// The line and bar trend window: the values it reads from the module's array, the texts of the markers and
// what a line and a bar trend with a gap look like.
#include "liveplot/graphs/liveplotwnd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphtest.h"
#include "liveplot/modules/modulesteps.h"

namespace {

// Ten minutes of a slow wave with a minute's gap from second 300 and two seconds without value.
std::vector<double> TrendMinutes() {
  std::vector<double> values(600);
  for (size_t i = 0; i < values.size(); ++i) values[i] = 50 + 40 * std::sin(static_cast<double>(i) / 40);
  for (size_t i = 300; i < 360; ++i) values[i] = kGapMarker;
  values[450] = values[451] = kNoValueMarker;
  return values;
}

}  // namespace

class LivePlotWindow : public graphtest::GraphTest {
 protected:
  // The window as its module builds it, over the values, showing all of them.
  void Build(CLivePlotWnd& window, CStepArray<double>& values, const std::vector<double>& table) {
    graphtest::Fill(values, table);
    graphtest::BuildLikeModule(window, host, table.size(), CSDateTime(2024, 3, 1, 22, 0, 0, 0),
                               CRect(0, 0, 380, 150),
                               [&](CLivePlotWnd& w) {
                                 w.SetValueBuffer(&values);
                                 w.SetYRange(0, 100);
                                 w.SetColor(RGB(0, 0, 200));
                                 w.SetNumYTicks(5);
                               },
                               0);
    window.SetCurrentTool(1);
  }
};

TEST_F(LivePlotWindow, EvalReadsTheElementOfTheTruncatedSecond) {
  CStepArray<double> values;
  graphtest::Fill(values, {4.5, 7.25, kGapMarker, kNoValueMarker});
  const struct {
    const char* what;
    bool lent;
    double last;
    double x;
    double value;
  } cases[] = {
      {"no array", false, 3, 1, 0},
      {"the data range 0 to 0", true, 0, 1, 0},
      {"a whole second", true, 3, 1, 7.25},
      {"within a second", true, 3, 1.99, 7.25},
      {"the gap marker", true, 3, 2.5, kGapMarker},
      {"the no-value marker", true, 3, 3, kNoValueMarker},
      {"beyond the array", true, 3, 40, 0},
  };
  for (const auto& c : cases) {
    CLivePlotWnd window("Puls", "bpm", 1);
    window.SetXDataRange(0, c.last, 1);
    if (c.lent) window.SetValueBuffer(&values);
    EXPECT_EQ(window.Eval(c.x, 0), c.value) << c.what;
  }
}

TEST_F(LivePlotWindow, TheMarkersHaveTheirTextsAndValuesTheNumberFormat) {
  CLivePlotWnd window("Puls", "bpm", 0);
  EXPECT_STREQ(window.FormatYValue(kGapMarker), "UNTERBRECHUNG");
  EXPECT_STREQ(window.FormatYValue(kNoValueMarker), "Keine");
  EXPECT_STREQ(window.FormatYValue(72.5), "72.50");
  EXPECT_STREQ(window.FormatYValue(0.25), "0.2500");
}

TEST_F(LivePlotWindow, ALineAndABarTrendWithAGapLookAsTheirReferences) {
  for (int outline : {1, 0}) {
    CStepArray<double> values;
    CLivePlotWnd window("Puls", "bpm", outline);
    Build(window, values, TrendMinutes());
    EXPECT_EQ(window.IsOutlineStyleOn(), outline);
    // The alarm raised: the bell at the right end of the title row.
    window.SetAlarmStatus(2);
    Paint(window);
    ExpectPicture(window, outline ? "liveplot_line" : "liveplot_bars");
    window.DestroyWindow();
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(LivePlotWindow, TheTitleRowReadsTheValueAtTheCursor) {
  CStepArray<double> values;
  CLivePlotWnd window("Puls", "bpm", 1);
  Build(window, values, TrendMinutes());
  window.MoveWindow(0, 0, 700, 150, TRUE);
  Paint(window);
  const struct {
    double cursor;
    const char* value;
  } cases[] = {{320, "UNTERBRECHUNG"}, {450, "Keine"}, {0, "50.00"}};
  for (const auto& c : cases) {
    uitest::DrawingRecorder recorder(window.m_hWnd);
    window.DisplayCursor(c.cursor, 0);
    bool found = false;
    for (const graphtest::DrawnText& t : graphtest::TextsOf(recorder.Records()))
      found = found || t.text.rfind(c.value, 0) == 0;
    EXPECT_TRUE(found) << c.cursor;
  }
  window.DestroyWindow();
}
