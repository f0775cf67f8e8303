// The cerebral function monitor and the minimum/maximum windows: the pairs they read from the module's
// array, the colour they draw in and what each looks like.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "graphtest.h"
#include "liveplot/graphs/lpcfmwnd.h"
#include "liveplot/graphs/lpmaxminwnd.h"
#include "liveplot/modules/modulesteps.h"

class PairWindows : public graphtest::GraphTest {
 protected:
  // The window as its module builds it over the pairs, showing all of them.
  void Build(CLPPairWnd& window, CStepArray<tagMAXMIN>& pairs, const std::vector<tagMAXMIN>& table, double yMin,
             double yMax) {
    graphtest::Fill(pairs, table);
    graphtest::BuildLikeModule(window, host, table.size(), CSDateTime(2024, 3, 1, 8, 0, 0, 0), CRect(0, 0, 420, 150),
                               [&](CLPPairWnd& w) {
                                 w.SetValueBuffer(&pairs);
                                 w.SetYRange(yMin, yMax);
                                 w.SetColor(RGB(160, 0, 160));
                               },
                               1, 2);
  }
};

TEST_F(PairWindows, EachReadsThePairOfTheSecondAsItsScaleHasIt) {
  CStepArray<tagMAXMIN> pairs;
  // The module stores the maximum first; the second of the pair marks a gap.
  graphtest::Fill(pairs, {{12, 3}, {3, 12}, {kNoValueMarker, kNoValueMarker}, {7, kGapMarker}});
  const struct {
    const char* what;
    bool cfm;
    bool lent;
    double last, x;
    BOOL result;
    double low, high;
  } cases[] = {
      {"CFM without an array", true, false, 3, 1, TRUE, 0, 0},
      {"CFM with the data range 0 to 0", true, true, 0, 1, TRUE, 0, 0},
      {"CFM, maximum first", true, true, 3, 0.5, TRUE, 3, 12},
      {"CFM, either order", true, true, 3, 1, TRUE, 3, 12},
      {"CFM, no signal", true, true, 3, 2, TRUE, kNoValueMarker, kNoValueMarker},
      {"CFM, a gap", true, true, 3, 3, FALSE, -5, -5},
      {"min/max without an array", false, false, 3, 1, TRUE, 0, 0},
      {"min/max as stored", false, true, 3, 0, TRUE, 3, 12},
      {"min/max not reordered", false, true, 3, 1, TRUE, 12, 3},
      {"min/max, a gap", false, true, 3, 3.9, FALSE, -5, -5},
  };
  for (const auto& c : cases) {
    std::unique_ptr<CLPPairWnd> window;
    if (c.cfm)
      window.reset(new CLPCFMWnd("CFM", " "));
    else
      window.reset(new CLPMaxMinWnd("Druck", "cmH2O"));
    window->SetXDataRange(0, c.last, 1);
    if (c.lent) window->SetValueBuffer(&pairs);
    double low = -5, high = -5;
    EXPECT_EQ(window->EvalEv2(c.x, low, high), c.result) << c.what;
    EXPECT_EQ(low, c.low) << c.what;
    EXPECT_EQ(high, c.high) << c.what;
  }
}

TEST_F(PairWindows, ThePlotColourLeavesTheBasesOwn) {
  CLPCFMWnd cfm("CFM", " ");
  CLPMaxMinWnd maxMin("Druck", "cmH2O");
  for (CLPPairWnd* window : {static_cast<CLPPairWnd*>(&cfm), static_cast<CLPPairWnd*>(&maxMin)}) {
    const COLORREF own = window->GetColor();
    window->SetColor(RGB(1, 2, 3));
    EXPECT_EQ(window->GetPlotColor(), RGB(1, 2, 3));
    EXPECT_EQ(window->GetColor(), own);
  }
  EXPECT_STREQ(cfm.FormatYValue(kNoValueMarker), "Keine");
  EXPECT_STREQ(maxMin.FormatYValue(12.5), "12.50");
}

TEST_F(PairWindows, TheMonitorAndTheMinimumMaximumLookAsTheirReferences) {
  // Ten minutes of a monitor's margins on its scale (10 uV at 10, 100 uV at 20), with a gap and two
  // seconds without signal.
  std::vector<tagMAXMIN> cfmTable;
  for (int i = 0; i < 600; ++i) {
    const double lower = 5 + 3 * std::sin(i / 50.0);
    cfmTable.push_back({lower + 8 + 2 * std::cos(i / 23.0), lower});
  }
  for (int i = 200; i < 260; ++i) cfmTable[i].dMin = kGapMarker;
  cfmTable[400] = cfmTable[401] = {kNoValueMarker, kNoValueMarker};
  CStepArray<tagMAXMIN> cfmPairs;
  CLPCFMWnd cfm("CFM C3-P3", " ");
  Build(cfm, cfmPairs, cfmTable, 0, 25);
  Paint(cfm);
  ExpectPicture(cfm, "cfm_margins");
  EXPECT_EQ(cfm.GetColor(), RGB(0, 0, 255));

  // Ten minutes of a pressure's minimum and maximum, the maximum first.
  std::vector<tagMAXMIN> pressureTable;
  for (int i = 0; i < 600; ++i) pressureTable.push_back({9 + 2 * std::sin(i / 30.0) + 1.5, 9 + 2 * std::sin(i / 30.0)});
  for (int i = 420; i < 480; ++i) pressureTable[i].dMin = kGapMarker;
  CStepArray<tagMAXMIN> pressurePairs;
  CLPMaxMinWnd pressure("PAP", "cmH2O");
  Build(pressure, pressurePairs, pressureTable, 0, 15);
  Paint(pressure);
  ExpectPicture(pressure, "maxmin_pressure");
  cfm.DestroyWindow();
  pressure.DestroyWindow();
  EXPECT_EQ(Reports(), 0);
}

TEST_F(PairWindows, TheReadOutShowsThePairAtTheCursor) {
  std::vector<tagMAXMIN> table = {{20, 5}, {23.01, 12}, {7, kGapMarker}, {kNoValueMarker, kNoValueMarker}};
  CStepArray<tagMAXMIN> pairs;
  CLPCFMWnd cfm("CFM", " ");
  Build(cfm, pairs, table, 0, 25);
  cfm.MoveWindow(0, 0, 900, 150, TRUE);
  Paint(cfm);
  const struct {
    double cursor;
    std::string text;
  } cases[] = {{0, "  5.00 \\ 100.00"}, {1, "  15.85 \\ 199.99"}, {2, "UNTERBRECHUNG"}, {3, "  Keine \\ Keine"}};
  const int x = static_cast<int>(cfm.GetYAxisPlacement()) + cfm.GetValueOffset();
  for (const auto& c : cases) {
    uitest::DrawingRecorder recorder(cfm.m_hWnd);
    cfm.DisplayCursor(c.cursor, 0);
    std::string shown = "(none)";
    for (const graphtest::DrawnText& t : graphtest::TextsOf(recorder.Records()))
      if (t.at.x == x) shown = t.text;
    EXPECT_EQ(shown, c.text + std::string(152, ' ')) << c.cursor;
  }
  cfm.DestroyWindow();
}
