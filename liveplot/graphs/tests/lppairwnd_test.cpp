// The cerebral function monitor and the minimum/maximum windows: the pairs they read from the module's
// array, the colour they draw in and what each looks like.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "graphtest.h"
#include "liveplot/graphs/lpcfmwnd.h"
#include "liveplot/graphs/lpmaxminwnd.h"
#include "liveplot/modules/modulesteps.h"
#include "plotwindowtest.h"
#include "testsupport/tempfolder.h"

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
  // Ten minutes of a monitor's margins on its scale (10 uV at 10, 100 uV at 20), with a gap, two seconds
  // without signal and half a minute beyond the range.
  std::vector<tagMAXMIN> cfmTable;
  for (int i = 0; i < 600; ++i) {
    const double lower = 5 + 3 * std::sin(i / 50.0);
    cfmTable.push_back({lower + 8 + 2 * std::cos(i / 23.0), lower});
  }
  for (int i = 200; i < 260; ++i) cfmTable[i].dMin = kGapMarker;
  cfmTable[400] = cfmTable[401] = {kNoValueMarker, kNoValueMarker};
  // Half a minute above the shown range: red marks along the top.
  for (int i = 480; i < 510; ++i) cfmTable[i] = {30, 27};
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
  std::vector<tagMAXMIN> table = {
      {20, 5}, {23.01, 12}, {7, kGapMarker}, {kNoValueMarker, kNoValueMarker}, {10, 10 * std::log10(12.0)}};
  CStepArray<tagMAXMIN> pairs;
  CLPCFMWnd cfm("CFM", " ");
  Build(cfm, pairs, table, 0, 25);
  cfm.MoveWindow(0, 0, 900, 150, TRUE);
  Paint(cfm);
  const struct {
    double cursor;
    std::string text;
  } cases[] = {{0, "  5.00 \\ 100.00"},
               {1, "  15.85 \\ 199.99"},
               {2, "UNTERBRECHUNG"},
               {3, "  Keine \\ Keine"},
               {4, "  10.00 \\ 12.00"}};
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

static void PrintTo(const CRect& r, std::ostream* out) {
  *out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}

namespace {

using platform::ui::DrawRecord;

constexpr COLORREF kPlot = RGB(160, 0, 160);
constexpr COLORREF kScaleGrey = RGB(220, 220, 220);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A pair window whose drawing the tests call: the axes and the plot of a paint on a memory bitmap of the
// client's size in the base mapping, and the plots a printed page asks for.
template <class Window>
class PlotProbe : public Window {
 public:
  PlotProbe() : Window("CFM", "uV") {}

  // What RedrawCoordinates and then the normal or the overflow plot draw.
  std::vector<DrawRecord> Drawn() {
    return OnMemory([this](CDC* dc) { this->DrawAxesAndPlot(dc); });
  }
  // What the overflow plot alone draws, whatever the items are.
  std::vector<DrawRecord> DrawnOverflow() {
    return OnMemory([this](CDC* dc) { this->DoDrawOverflowPlot(dc); });
  }
  void PrintOverflow(CDC* dc, UINT span) {
    this->PrSetBaseMapMode(dc, span);
    this->PrDoDrawOverflowPlot(dc, 0, span, span);
  }
  UINT PrinterPixels(CDC* dc, UINT pixels, BOOL vertical) { return this->ScrToPr(dc, pixels, vertical); }
  int TickLength() const { return static_cast<int>(this->m_uTickLength); }
  int PrinterYAxis(CDC* dc) { return static_cast<int>(this->PrGetYAxisPlacement(dc)); }
  int PrinterTitle(CDC* dc) { return static_cast<int>(this->PrGetTitlePlacement(dc)); }

  // The plots a printed page asked for: "items" (the base's slot), "overflow".
  std::vector<std::string> printed;

 protected:
  void PrDoDrawPlot(CDC* dc, double x0, UINT count) override {
    printed.push_back("items");
    Window::PrDoDrawPlot(dc, x0, count);
  }
  void PrDoDrawOverflowPlot(CDC* dc, double x0, UINT span, UINT count) override {
    printed.push_back("overflow");
    Window::PrDoDrawOverflowPlot(dc, x0, span, count);
  }

 private:
  template <class Draw>
  std::vector<DrawRecord> OnMemory(Draw draw) {
    return graphtest::DrawnOnMemory(*this, [&](CDC* memory) {
      EXPECT_TRUE(this->SetBaseMapMode(memory));
      draw(memory);
    });
  }
};

// The texts of a recording with the device point their alignment refers to: right-aligned and standing on
// it (TA_RIGHT | TA_BOTTOM, the scale's numbers, the minimum's label) or hanging from it (TA_RIGHT |
// TA_TOP, the maximum's label), for a font of the height given.
std::vector<graphtest::DrawnText> RightAlignedTexts(const std::vector<DrawRecord>& records, int height,
                                                    bool bottom) {
  std::vector<graphtest::DrawnText> texts;
  for (const DrawRecord& r : records) {
    if (r.kind != DrawRecord::Kind::Text) continue;
    int width = 0;
    for (int advance : r.advances) width += advance;
    texts.push_back({r.text, POINT{r.points[0].x + width, r.points[0].y + (bottom ? height : 0)}, r.state.textColor});
  }
  return texts;
}

// The fills of a recording with a pattern brush, as device rectangles.
std::vector<CRect> PatternFills(const std::vector<DrawRecord>& records) {
  return plottest::Fills(records, 0, true);
}

}  // namespace

class PairPlots : public PairWindows {
 protected:
  // The window as its module builds it over the pairs, data 0 to pairs - 1, showing `shown` seconds from
  // 0, with a plot `plotWidth` x 240 pixels and the Y range given.
  template <class Window>
  void Make(PlotProbe<Window>& window, CStepArray<tagMAXMIN>& pairs, const std::vector<tagMAXMIN>& table,
            double shown, int plotWidth, double yMin, double yMax) {
    Build(window, pairs, table, yMin, yMax);
    // The title band follows the title font, which follows the height: a few steps settle it.
    for (int i = 0; i < 4; ++i)
      window.MoveWindow(0, 0, static_cast<int>(window.GetYAxisPlacement()) + plotWidth,
                        static_cast<int>(window.GetTitlePlacement()) + window.GetXAxisHeight() + 240, FALSE);
    window.SetXRange(0, shown - 1);
    CRect client;
    window.GetClientRect(&client);
    W = static_cast<int>(window.GetYAxisPlacement());
    T = static_cast<int>(window.GetTitlePlacement());
    bottom = client.bottom - window.GetXAxisHeight();
    right = client.right;
    ASSERT_EQ(bottom - T, 240);
    ASSERT_EQ(right - W, plotWidth);
  }
  // The device rectangle of items from..to (pixels per item `cell`) between the heights y1 and y2 above
  // the plot's bottom.
  CRect Column(int from, int to, int cell, int y1, int y2) const {
    return CRect(W + from * cell, bottom - y2, W + (to + 1) * cell, bottom - y1);
  }

  int W = 0, T = 0, bottom = 0, right = 0;
  testsupport::TempFolder folder{"liveplot-pair-print"};
};

TEST_F(PairPlots, TheMonitorsScaleLinesLieOnItsSemiLogarithmicScale) {
  const double kUpTo = 10 * std::log10(250.0);
  const struct {
    const char* what;
    size_t seconds;
    bool repeat;
  } cases[] = {
      {"the data fill the shown range", 600, true},
      {"the data end at the middle", 300, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<tagMAXMIN> table(c.seconds, tagMAXMIN{kUpTo, 0.5});
    CStepArray<tagMAXMIN> pairs;
    PlotProbe<CLPCFMWnd> cfm;
    Make(cfm, pairs, table, 600, 600, 0, 24);
    const std::vector<DrawRecord> records = cfm.Drawn();
    std::vector<std::pair<CPoint, CPoint>> expected;
    for (int above : {10, 20, 30, 40, 50, 100, 140, 170, 200, 231})
      expected.push_back({CPoint(W + 1, bottom - above), CPoint(right, bottom - above)});
    EXPECT_EQ(plottest::Lines(records, kScaleGrey), expected);

    TEXTMETRIC metrics{};
    {
      CClientDC dc(&cfm);
      dc.SelectObject(cfm.GetTitleFont());
      dc.GetTextMetrics(&metrics);
    }
    const int half = (metrics.tmHeight + metrics.tmExternalLeading) / 2;
    std::vector<std::string> labels, repeated;
    const char* names[] = {"5", "10", "25", "50", "100", "200"};
    const int above[] = {50, 100, 140, 170, 200, 231};
    const std::vector<graphtest::DrawnText> texts = RightAlignedTexts(records, metrics.tmHeight, true);
    for (const graphtest::DrawnText& t : texts) {
      if (t.at.x == W - 4) labels.push_back(t.text);
      if (t.at.x == (W + right) / 2) repeated.push_back(t.text);
    }
    std::vector<std::string> expectedRepeats;
    for (int i = 0; i < 6; ++i) {
      if (c.repeat) expectedRepeats.push_back(std::string(names[i]) + " uV");
      bool found = false;
      for (const graphtest::DrawnText& t : texts)
        found = found || (t.text == names[i] && t.at.x == W - 4 && t.at.y == bottom - above[i] + half);
      EXPECT_TRUE(found) << names[i];
    }
    EXPECT_EQ(labels, std::vector<std::string>(std::begin(names), std::end(names)));
    EXPECT_EQ(repeated, expectedRepeats);
    cfm.DestroyWindow();
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(PairPlots, TheMonitorDrawsBarsMarksAndGapsAsItsPairsSay) {
  const double k25 = 10 * std::log10(25.0);
  // Items of 40 pixels; the data end at second 5 of the 10 shown. Item 3 holds the case's pair.
  const struct {
    const char* what;
    tagMAXMIN pair;
    int y1, y2;  // the bar's heights above the bottom, y1 -1 none
    int mark;    // the red mark's height above the bottom, -1 none
    bool gap;
  } cases[] = {
      {"a pair stored maximum first", {k25, 5}, 50, 140, -1, false},
      {"a pair stored minimum first", {5, k25}, 50, 140, -1, false},
      {"equal ends", {12, 12}, 120, 121, -1, false},
      {"a lower value above the range", {30, 26}, -1, 0, 240, false},
      {"an upper value below the range", {-1, -2}, -1, 0, 1, false},
      {"no signal", {kNoValueMarker, kNoValueMarker}, -1, 0, -1, false},
      {"a second without a value", {7, kGapMarker}, -1, 0, -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<tagMAXMIN> table(6, tagMAXMIN{2, 1});
    table[3] = c.pair;
    CStepArray<tagMAXMIN> pairs;
    PlotProbe<CLPCFMWnd> cfm;
    Make(cfm, pairs, table, 10, 400, 0, 24);
    const std::vector<DrawRecord> records = cfm.Drawn();
    std::vector<CRect> bars;
    for (const CRect& r : plottest::Fills(records, kPlot))
      if (r.left == W + 120) bars.push_back(r);
    std::vector<CRect> bar;
    if (c.y1 >= 0) bar.push_back(Column(3, 3, 40, c.y1, c.y2));
    EXPECT_EQ(bars, bar);
    std::vector<std::pair<CPoint, CPoint>> marks;
    if (c.mark >= 0) marks.push_back({CPoint(W + 120, bottom - c.mark), CPoint(W + 160, bottom - c.mark)});
    EXPECT_EQ(plottest::Lines(records, kRed), marks);
    // The pattern over a second without a value and beyond the data, short of the plot's top pixel.
    std::vector<CRect> gaps;
    if (c.gap) gaps.push_back(Column(3, 3, 40, 0, 239));
    gaps.push_back(Column(6, 9, 40, 0, 239));
    EXPECT_EQ(PatternFills(records), gaps);
    // The other items' bars of 1 to 2 uV.
    EXPECT_EQ(plottest::Fills(records, kPlot).size(), bar.size() + 5);
    cfm.DestroyWindow();
  }

  // Before the first value: item 0 a bar of a pixel at the bottom, the rest one gap.
  CStepArray<tagMAXMIN> pairs;
  PlotProbe<CLPCFMWnd> cfm;
  Make(cfm, pairs, {{0, 0}}, 10, 400, 0, 24);
  cfm.SetXDataRange(0, 0, 1);
  const std::vector<DrawRecord> records = cfm.Drawn();
  EXPECT_EQ(plottest::Fills(records, kPlot), std::vector<CRect>{Column(0, 0, 40, 1, 2)});
  EXPECT_EQ(PatternFills(records), std::vector<CRect>{Column(1, 9, 40, 0, 239)});
  cfm.DestroyWindow();
  EXPECT_EQ(Reports(), 0);
}

TEST_F(PairPlots, ADayInSixteenHundredColumnsShowsEachColumnsExtremes) {
  // 86,400 seconds, 54 a pixel column; lower and upper wander apart from one another.
  std::vector<tagMAXMIN> table(86400);
  for (size_t i = 0; i < table.size(); ++i) {
    const double lower = 3 + 2 * std::sin(i / 700.0) + (i % 7) * 0.1;
    table[i] = {lower + 4 + 3 * std::cos(i / 900.0) + (i % 11) * 0.2, lower};
  }
  CStepArray<tagMAXMIN> pairs;
  PlotProbe<CLPCFMWnd> cfm;
  Make(cfm, pairs, table, 86400, 1600, 0, 24);
  // Column c holds the seconds x with floor((x + 1) / 54) = c; the last second joins the last column.
  std::vector<double> lo(1600, 1e9), hi(1600, -1e9);
  for (size_t x = 0; x < table.size(); ++x) {
    const size_t c = std::min<size_t>((x + 1) / 54, 1599);
    lo[c] = std::min(lo[c], std::min(table[x].dMax, table[x].dMin));
    hi[c] = std::max(hi[c], std::max(table[x].dMax, table[x].dMin));
  }
  std::vector<CRect> expected;
  for (int c = 0; c < 1600; ++c) {
    const int y1 = static_cast<int>(std::round(240 * lo[c] / 24)), y2 = static_cast<int>(std::round(240 * hi[c] / 24));
    expected.push_back(Column(c, c, 1, y1, y2));
  }
  const std::vector<DrawRecord> records = cfm.Drawn();
  EXPECT_EQ(plottest::Fills(records, kPlot), expected);
  EXPECT_TRUE(PatternFills(records).empty());
  cfm.DestroyWindow();
  EXPECT_EQ(Reports(), 0);
}

TEST_F(PairPlots, TheMinimumMaximumAxisClearingAndGapsAreItsOwn) {
  // The maximum first: items 0 and 1 bars, 2 above the range, 3 a gap, 4 a pair stored minimum first.
  std::vector<tagMAXMIN> table = {{60, 20}, {55.5, 55.5}, {130, 120}, {5, kGapMarker}, {10, 30}};
  CStepArray<tagMAXMIN> pairs;
  PlotProbe<CLPMaxMinWnd> maxMin;
  Make(maxMin, pairs, table, 5, 400, 0, 100);
  const size_t before = asserts.Units().size();
  const std::vector<DrawRecord> records = maxMin.Drawn();
  EXPECT_EQ(std::vector<std::string>(asserts.Units().begin() + static_cast<long>(before), asserts.Units().end()),
            std::vector<std::string>{"LPMaxMinWnd"})
      << "the pair stored minimum first, once";

  // Two labels: the range's ends as the window formats them, right of ticks no longer than a "0".
  const int zero = graphtest::TextSize(maxMin, maxMin.GetTitleFont(), "0").cx;
  const int u = std::min(zero, maxMin.TickLength());
  std::vector<std::string> labels;
  for (const graphtest::DrawnText& t : RightAlignedTexts(records, 0, false))
    if (t.at.x == W - u - 2) labels.push_back(t.text);
  EXPECT_EQ(labels, (std::vector<std::string>{"100.00", "0"}));
  int ticks = 0;
  for (const auto& [from, to] : plottest::Lines(records))
    ticks += from.x == W - 1 && to.x == W - u && from.y == to.y && (from.y == T || from.y == bottom) ? 1 : 0;
  EXPECT_EQ(ticks, 2);

  // A bar's column is cleared below and above it first; a mark's whole column; a gap fills the plot.
  const int cell = 80;
  const std::vector<CRect> white = plottest::Fills(records, kWhite);
  const auto has = [&](const CRect& r) { return std::find(white.begin(), white.end(), r) != white.end(); };
  EXPECT_TRUE(has(Column(0, 0, cell, 0, 48)));
  EXPECT_TRUE(has(Column(0, 0, cell, 144, 240)));
  EXPECT_TRUE(has(Column(2, 2, cell, 0, 240)));
  std::vector<CRect> bars;
  for (const CRect& r : plottest::Fills(records, kPlot))
    if (r.left < W + 4 * cell) bars.push_back(r);
  EXPECT_EQ(bars, (std::vector<CRect>{Column(0, 0, cell, 48, 144), Column(1, 1, cell, 133, 134)}));
  EXPECT_EQ(plottest::Lines(records, kRed),
            (std::vector<std::pair<CPoint, CPoint>>{{CPoint(W + 2 * cell, T), CPoint(W + 3 * cell, T)}}));
  EXPECT_EQ(PatternFills(records), std::vector<CRect>{Column(3, 3, cell, 0, 240)});
  // Cleared before drawn.
  size_t clearAt = records.size(), barAt = records.size();
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].kind != DrawRecord::Kind::Blt) continue;
    const CRect drawn(records[i].rect);
    if (drawn.EqualRect(Column(0, 0, cell, 0, 48))) clearAt = std::min(clearAt, i);
    if (drawn.EqualRect(Column(0, 0, cell, 48, 144))) barAt = std::min(barAt, i);
  }
  EXPECT_LT(clearAt, barAt);
  maxMin.DestroyWindow();
}

TEST_F(PairPlots, TheTitleRowShowsTheCompressedColumnAndTheAlarmMark) {
  // 2,000 seconds in 500 pixel columns: four seconds a column, column 250 holding seconds 999 to 1002.
  std::vector<tagMAXMIN> table(2000, tagMAXMIN{8, 4});
  table[999] = {5, 2.5};
  table[1002] = {20, 4};
  CStepArray<tagMAXMIN> pairs;
  PlotProbe<CLPCFMWnd> cfm;
  Make(cfm, pairs, table, 2000, 500, 0, 24);
  Paint(cfm);
  const int x = W + cfm.GetValueOffset();
  uitest::DrawingRecorder recorder(cfm.m_hWnd);
  cfm.DisplayCursor(1001, 0);
  std::string shown = "(none)";
  for (const graphtest::DrawnText& t : graphtest::TextsOf(recorder.Records()))
    if (t.at.x == x) shown = t.text;
  EXPECT_EQ(shown, "2.50 \\ 100.00" + std::string(152, ' '));
  cfm.DestroyWindow();

  // Alarm status 2 in a window 500 pixels wide: the bell's 16 x 14 pixels at x 480.
  PlotProbe<CLPMaxMinWnd> maxMin;
  Build(maxMin, pairs, table, 0, 24);
  maxMin.MoveWindow(0, 0, 500, 150, TRUE);
  Paint(maxMin);
  uitest::DrawingRecorder title(maxMin.m_hWnd);
  maxMin.DisplayCursor(5, 0);
  std::vector<CRect> bells;
  for (const DrawRecord& r : title.Records())
    if (r.brush.style == BS_PATTERN && r.kind != DrawRecord::Kind::Text) bells.push_back(CRect(r.rect));
  EXPECT_EQ(bells, std::vector<CRect>{CRect(480, 0, 496, 14)});
  maxMin.DestroyWindow();
}

TEST_F(PairPlots, PrintedPagesDrawScaleBarsAndTitleInTheirWindowsOrder) {
  // Ten seconds of the view on a page of 6,000 x 2,000 printer pixels: a column of 600 pixels an item at
  // most. Item 1 has equal ends, items 2 and 3 no value, the data end at 5.
  const CRect area(600, 600, 6600, 2600);
  std::vector<tagMAXMIN> table(6, tagMAXMIN{8, 4});
  table[1] = {12, 12};
  table[2].dMin = table[3].dMin = kGapMarker;
  plottest::PdfPrinter measures(folder);
  CDC* printerDC = &measures.dc;
  const auto firstIndex = [](const std::vector<DrawRecord>& records, const std::function<bool(const DrawRecord&)>& is) {
    for (size_t i = 0; i < records.size(); ++i)
      if (is(records[i])) return static_cast<long>(i);
    return -1L;
  };
  const auto plotFill = [](const DrawRecord& r) {
    return r.kind == DrawRecord::Kind::Blt && r.brush.style == BS_SOLID && r.brush.color == kPlot;
  };
  const auto greyLine = [](const DrawRecord& r) {
    return r.kind == DrawRecord::Kind::Polyline && r.pen.color == kScaleGrey;
  };
  const auto titleText = [](const DrawRecord& r) { return r.kind == DrawRecord::Kind::Text && r.text == "CFM"; };
  // The title on the print rectangle's top line.
  const auto expectTitleAtTop = [&](const std::vector<DrawRecord>& records) {
    for (const DrawRecord* t : plottest::Texts(records)) {
      if (t->text == "CFM") {
        EXPECT_EQ(t->points[0].y, area.top);
      }
    }
  };
  {
    SCOPED_TRACE("the monitor");
    CStepArray<tagMAXMIN> pairs;
    PlotProbe<CLPCFMWnd> cfm;
    Make(cfm, pairs, table, 10, 400, 0, 24);
    const std::vector<DrawRecord> records = plottest::PrintPdfPage(cfm, folder, 1, area);
    EXPECT_TRUE(cfm.printed.empty()) << "its own plot of an item a column";
    const long scale = firstIndex(records, greyLine), bars = firstIndex(records, plotFill);
    ASSERT_GE(scale, 0);
    EXPECT_LT(scale, bars) << "the scale before the bars";
    EXPECT_LT(bars, firstIndex(records, titleText));
    const int w = cfm.PrinterYAxis(printerDC);
    const int onePixel = static_cast<int>(cfm.PrinterPixels(printerDC, 1, FALSE));
    const int onePixelHigh = static_cast<int>(cfm.PrinterPixels(printerDC, 1, TRUE));
    for (const auto& [from, to] : plottest::Lines(records, kScaleGrey)) {
      EXPECT_EQ(from.x, area.left + w + onePixel);
      EXPECT_EQ(to.x, area.right);
    }
    EXPECT_EQ(plottest::Lines(records, kScaleGrey).size(), 10u);
    int repeats = 0;
    for (const DrawRecord* t : plottest::Texts(records)) repeats += t->text.find(" uV") != std::string::npos ? 1 : 0;
    EXPECT_EQ(repeats, 6) << "the middle numbers on paper always";
    const std::vector<CRect> fills = plottest::Fills(records, kPlot);
    ASSERT_EQ(fills.size(), 4u);
    EXPECT_EQ(fills[1].Height(), onePixelHigh) << "equal ends, a screen pixel high";
    expectTitleAtTop(records);
    // The gap of items 2 and 3 (the page ends with the data), a screen pixel short of the top.
    const std::vector<CRect> gaps = PatternFills(records);
    ASSERT_EQ(gaps.size(), 1u);
    const int plotTop = area.top + cfm.PrinterTitle(printerDC);
    EXPECT_EQ(gaps[0].top, plotTop + onePixelHigh);
    EXPECT_EQ(gaps[0].left, fills[1].right);

    // A gap from the first item starts at the plot's left edge: the screen pixel's inset is less than an
    // item of 600 printer pixels.
    pairs.Set(0, {7, kGapMarker});
    const std::vector<CRect> first = PatternFills(plottest::PrintPdfPage(cfm, folder, 1, area));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].left, area.left + w);
    EXPECT_EQ(first[0].right, fills[0].right);

    // A page of more items than printer columns: the overflow plot.
    cfm.printed.clear();
    plottest::PrintPdfPage(cfm, folder, 1, CRect(600, 600, 605 + w, 2600));
    EXPECT_EQ(cfm.printed, std::vector<std::string>{"overflow"});
    cfm.DestroyWindow();
  }
  {
    SCOPED_TRACE("the minimum/maximum");
    CStepArray<tagMAXMIN> pairs;
    PlotProbe<CLPMaxMinWnd> maxMin;
    Make(maxMin, pairs, table, 10, 400, 0, 24);
    const std::vector<DrawRecord> records = plottest::PrintPdfPage(maxMin, folder, 1, area);
    EXPECT_EQ(maxMin.printed, std::vector<std::string>{"items"});
    const long bars = firstIndex(records, plotFill);
    const long axis = firstIndex(records, [](const DrawRecord& r) {
      return r.kind == DrawRecord::Kind::Polyline && r.pen.color == RGB(0, 0, 0);
    });
    ASSERT_GE(bars, 0);
    EXPECT_LT(bars, axis) << "the bars before the base's axes";
    EXPECT_LT(axis, firstIndex(records, titleText));
    expectTitleAtTop(records);
    const std::vector<CRect> gaps = PatternFills(records);
    ASSERT_EQ(gaps.size(), 1u);
    const int plotTop = area.top + maxMin.PrinterTitle(printerDC);
    EXPECT_EQ(gaps[0].top, plotTop) << "the whole plot height";
    EXPECT_EQ(gaps[0].left, plottest::Fills(records, kPlot)[1].right);
    maxMin.printed.clear();
    plottest::PrintPdfPage(maxMin, folder, 1, CRect(600, 600, 605 + maxMin.PrinterYAxis(printerDC), 2600));
    EXPECT_EQ(maxMin.printed, std::vector<std::string>{"overflow"});
    maxMin.DestroyWindow();
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(PairPlots, OverflowPlotsEnteredWhileTheItemsFitAreReportedAndDrawn) {
  std::vector<tagMAXMIN> table(10, tagMAXMIN{8, 4});
  const struct {
    const char* what;
    bool cfm;
    bool printed;
    const char* unit;
  } cases[] = {
      {"the monitor's screen", true, false, "LPCFMWnd"},
      {"the monitor's page", true, true, "LPCFMWnd"},
      {"the minimum/maximum's screen", false, false, "LPMaxMinWnd"},
      {"the minimum/maximum's page", false, true, "LPMaxMinWnd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CStepArray<tagMAXMIN> pairs;
    PlotProbe<CLPCFMWnd> cfm;
    PlotProbe<CLPMaxMinWnd> maxMin;
    const size_t before = asserts.Units().size();
    std::vector<DrawRecord> records;
    const auto run = [&](auto& window) {
      Make(window, pairs, table, 10, 400, 0, 24);
      if (c.printed) {
        plottest::PdfPrinter printer(folder);
        CPrintInfo info;
        window.OnBeginPrinting(&printer.dc, &info, CRect(600, 600, 6600, 2600), 0);
        window.PrintOverflow(&printer.dc, 10);
        records = printer.recorder->Records();
      } else {
        records = window.DrawnOverflow();
      }
      window.DestroyWindow();
    };
    if (c.cfm)
      run(cfm);
    else
      run(maxMin);
    ASSERT_GT(asserts.Units().size(), before);
    EXPECT_EQ(asserts.Units()[before], c.unit);
    EXPECT_FALSE(plottest::Fills(records, kPlot).empty()) << "drawn all the same";
  }
}
