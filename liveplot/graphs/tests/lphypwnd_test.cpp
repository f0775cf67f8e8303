// The hypnogram window: the names of the stage codes in both layouts, the codes it reads from the
// module's arrays, its rows and colours, step and overflow plots, title row, axes and printed pages.
#include "liveplot/graphs/lphypwnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphtest.h"
#include "hyprecording.h"
#include "liveplot/modules/dedmodulehyp.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/ui/app.h"
#include "platform/ui/moduleresources.h"
#include "plotwindowtest.h"
#include "testsupport/tempfolder.h"

class HypnogramWindow : public graphtest::GraphTest {};

TEST_F(HypnogramWindow, StageNamesOfBothLayouts) {
  const struct {
    int type;
    int code;
    const char* name;
  } cases[] = {
      {2, 0, "Wach"},          {2, 1, "Stufe1"},           {2, 2, "Stufe2"},
      {2, 3, "Stufe3"},        {2, 4, "Stufe4"},           {2, 5, "REM"},
      {2, 6, "Stad.M"},        {2, 9, "Stad.U"},           {1, 0, "Aktiv Wach"},
      {1, 1, "Ruhig Wach"},    {1, 2, "Ruhiger Schlaf"},   {1, 3, "Unbestimmter Schlaf"},
      {1, 5, "Aktiver Schlaf"}, {1, 6, "Bewegungszeit"},   {1, 9, "Ungestuft"},
      {1, 4, "UNTERBRECHUNG"}, {1, 7, "UNTERBRECHUNG"},    {2, 7, "UNTERBRECHUNG"},
      {2, 8, "UNTERBRECHUNG"}, {1, -1, "UNTERBRECHUNG"},   {2, -1, "UNTERBRECHUNG"},
      {0, 0, ""},              {3, 5, ""},                 {-1, 9, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(std::string(CLPHypWnd::GetStageName(static_cast<UINT>(c.code), c.type)), c.name)
        << c.type << " " << c.code;
}

TEST_F(HypnogramWindow, CodesOutsideTheStagesReadAsGaps) {
  CStepArray<int> stages, epochs, rem;
  graphtest::Fill(stages, {0, 5, 9, -1, 10, -2, 7, 12345});
  graphtest::Fill(epochs, {1, 1, 2, 2, 3, 3, 4, 4});
  graphtest::Fill(rem, {0, 1, 1, -1, 0, 0, 0, 0});
  CLPHypWnd window("Hypnogramm", "Schlafstadium", 1, 2);
  window.SetXDataRange(0, 7, 1);
  EXPECT_EQ(window.EvalHyp(1), 9);
  EXPECT_EQ(window.EvalRemp(1), 0);
  EXPECT_EQ(window.EvalEpoch(1), 0);
  window.SetValueBuffers(&stages, &epochs, &rem);
  const int codes[] = {0, 5, 9, -1, -1, -1, 7, -1};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(window.EvalHyp(x + 0.5), codes[x]) << x;
  EXPECT_EQ(window.EvalRemp(1.7), 1);
  EXPECT_EQ(window.EvalEpoch(6), 4);
}

namespace {

using platform::ui::DrawRecord;
using HypLine = std::pair<CPoint, CPoint>;

constexpr COLORREF kHypBlack = RGB(0, 0, 0);
constexpr COLORREF kHypGrey = RGB(127, 127, 127);
constexpr COLORREF kHypWhite = RGB(255, 255, 255);
constexpr COLORREF kHypYellow = RGB(255, 255, 0);

// The stage colours of the codes 0 to 6 in the adult layout; code 3 of the neonate layout is dark red.
const COLORREF kStageColors[7] = {RGB(0, 255, 0),  RGB(0, 255, 255), RGB(255, 255, 0), RGB(255, 0, 255),
                                  RGB(128, 0, 128), RGB(255, 0, 0),   RGB(127, 127, 127)};
COLORREF StageColor(int type, int code) { return type == 1 && code == 3 ? RGB(100, 0, 0) : kStageColors[code]; }

// The row lines of the codes, counted from the top of the plot: adult movement, wake, REM, stages 1 to 4;
// neonate movement, active wake, quiet wake, quiet sleep, indeterminate and active sleep.
int RowLine(int type, int code) {
  static const int adult[7] = {1, 3, 4, 5, 6, 2, 0};
  static const int neonate[7] = {1, 2, 3, 4, -1, 5, 0};
  return type == 1 ? neonate[code] : adult[code];
}

// The solid PATCOPY fills of a recording, with their colours, in order.
std::vector<std::pair<COLORREF, CRect>> SolidFills(const std::vector<DrawRecord>& records) {
  std::vector<std::pair<COLORREF, CRect>> fills;
  for (const DrawRecord& r : records)
    if (r.kind == DrawRecord::Kind::Blt && r.rop == PATCOPY && r.brush.style == BS_SOLID)
      fills.emplace_back(r.brush.color, CRect(r.rect));
  return fills;
}

bool Has(const std::vector<HypLine>& lines, const HypLine& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class HypProbe : public graphtest::DrawProbe<CLPHypWnd> {
 public:
  using DrawProbe::DrawProbe;
  using CLPHypWnd::CanShowCursorVal;
  using CLPHypWnd::PrGetYAxisPlacement;
  int TickLength() const { return static_cast<int>(m_uTickLength); }
};

}  // namespace

class HypnogramPlot : public graphtest::GraphTest {
 protected:
  // The window over the codes (the REM-period flags given, 0 after them; every 30 seconds an epoch, the
  // first numbered 1), `shown` seconds on width x height client pixels in the style.
  void Build(HypProbe& window, const std::vector<int>& codes, std::vector<int> flags, double shown, int width,
             int height, DWORD style = 0) {
    graphtest::Fill(stages, codes);
    flags.resize(codes.size(), 0);
    graphtest::Fill(rem, flags);
    std::vector<int> numbers(codes.size());
    for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<int>(i / 30 + 1);
    graphtest::Fill(epochs, numbers);
    window.SetStyle(style);
    window.SetXDataRange(0, codes.size() - 1.0, 1);
    window.SetAutoModeOn(FALSE);
    window.SetValueBuffers(&stages, &epochs, &rem);
    ASSERT_TRUE(window.Create("Hypnogramm", WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), &host, 10));
    window.SetLargeFont(0);
    window.SetXRange(0, shown - 1);
  }
  // The failed preconditions of the window and its bases (the Workbench hypnogram's rows among them).
  int HypReports() const {
    return Reports() + static_cast<int>(std::count(asserts.Units().begin(), asserts.Units().end(), "sleephypwnd"));
  }
  CStepArray<int> stages, epochs, rem;
};

TEST_F(HypnogramPlot, EveryStageLiesOnItsRowInItsColour) {
  // Ten pixels a second, the plot 140 (adult) or 120 (neonate) pixels high: a row every 20 pixels.
  const struct {
    const char* what;
    int type;
    int colorMode;
    std::vector<int> codes;
  } cases[] = {{"adult", 2, 1, {6, 0, 5, 1, 2, 3, 4}},
               {"neonate", 1, 1, {6, 0, 1, 2, 3, 5}},
               {"colour mode 0", 2, 0, {6, 0, 5, 1, 2, 3, 4}}};
  for (const auto& c : cases) {
    HypProbe window("Hypnogramm", "Schlafstadium", c.colorMode, c.type);
    const int h = c.type == 1 ? 120 : 140;
    const int n = static_cast<int>(c.codes.size());
    Build(window, c.codes, {}, n, 10 * n, h);
    const std::vector<DrawRecord> records = window.Draw(false);
    const std::vector<HypLine> lines = plottest::Lines(records, kHypBlack);
    std::vector<std::pair<COLORREF, CRect>> bars;
    for (int i = 0; i < n; ++i) {
      const int row = 20 * RowLine(c.type, c.codes[i]);
      EXPECT_TRUE(Has(lines, {{10 * i, row}, {10 * i + 10, row}})) << c.what << " " << i;
      // The bar from one unit below the line down to the bottom.
      if (c.colorMode) bars.emplace_back(StageColor(c.type, c.codes[i]), CRect(10 * i, row + 1, 10 * i + 10, h));
    }
    EXPECT_EQ(SolidFills(records), bars) << c.what;
    window.DestroyWindow();
  }
  EXPECT_EQ(HypReports(), 0);
}

TEST_F(HypnogramPlot, TheStepPlotsEdgeCases) {
  // Ten pixels a second over 14 seconds, 12 of them with data: wake, two of REM (in a REM period), a gap
  // of two, stage 2, unscored, stage 1, 7, stage 3, 8, stage 4.
  const std::vector<int> codes = {0, 5, 5, -1, -1, 2, 9, 1, 7, 3, 8, 4};
  const std::vector<int> flags = {0, 1, 1, -1, -1};
  const struct {
    const char* what;
    int type;
    int colorMode;
  } cases[] = {{"adult", 2, 1}, {"neonate: stage 4 has no row", 1, 1}, {"colour mode 0", 2, 0}};
  for (const auto& c : cases) {
    HypProbe window("Hypnogramm", "Schlafstadium", c.colorMode, c.type);
    const int h = c.type == 1 ? 120 : 140;
    Build(window, codes, flags, 14, 140, h);
    const auto row = [&](int code) { return 20 * RowLine(c.type, code); };
    const std::vector<DrawRecord> records = window.Draw(false);
    // Without the X axis the base line one unit above the bottom, before and after the plot.
    const HypLine base = {{0, h - 1}, {140, h - 1}};
    std::vector<HypLine> expected = {base,
                                     {{0, row(0)}, {10, row(0)}},
                                     {{10, row(0)}, {10, row(5)}},  // the riser at the boundary column
                                     {{10, row(5)}, {20, row(5)}},
                                     {{20, row(5)}, {20, row(5)}},
                                     {{20, row(5)}, {30, row(5)}},  // into the gap no riser
                                     {{50, row(2)}, {60, row(2)}},  // into the unscored second none
                                     {{70, row(1)}, {80, row(1)}},  // into 7 none, and 7 draws nothing
                                     {{90, row(3)}, {100, row(3)}}};
    if (c.type == 2) expected.push_back({{110, row(4)}, {120, row(4)}});
    expected.push_back(base);
    EXPECT_EQ(plottest::Lines(records, kHypBlack), expected) << c.what;
    // The gap and the seconds beyond the data end, to the right edge, in the pattern over the full height;
    // the unscored second is no gap.
    EXPECT_EQ(plottest::Fills(records, 0, true), (std::vector<CRect>{CRect(30, 0, 50, h), CRect(120, 0, 140, h)}))
        << c.what;
    std::vector<std::pair<COLORREF, CRect>> fills;
    if (c.colorMode) {
      for (int i : {0, 1, 2, 5, 7, 9, 11}) {
        if (codes[i] == 4 && c.type == 1) continue;
        fills.emplace_back(StageColor(c.type, codes[i]), CRect(10 * i, row(codes[i]) + 1, 10 * i + 10, h));
      }
    }
    // The REM-period strip, black, trunc(H / 14) high, under each flagged second.
    for (int i : {1, 2}) fills.emplace_back(kHypBlack, CRect(10 * i, h - h / 14, 10 * i + 10, h));
    EXPECT_EQ(SolidFills(records), fills) << c.what;

    // Without bitmap 16413 the gaps are solid black on the screen.
    {
      CResourceModuleScope withoutWorkbench(AfxGetInstanceHandle());
      const std::vector<std::pair<COLORREF, CRect>> black = SolidFills(window.Draw(false));
      EXPECT_EQ(std::count(black.begin(), black.end(), std::make_pair(kHypBlack, CRect(30, 0, 50, h))), 1) << c.what;
    }
    // Whole paints of the codes without a row report nothing, however many there are.
    for (int paint = 0; paint < 3; ++paint) Painted(window);
    EXPECT_EQ(HypReports(), 0) << c.what;
    window.DestroyWindow();
  }
}

TEST_F(HypnogramPlot, TheOverflowPlotDrawsAStrokeAColumn) {
  // 36,000 seconds on 600 pixels: the column of second x is floor((x + 1) / 60). Stage 2 throughout,
  // but column 10 meets wake and stage 3 and ends on a gap, column 12 ends unscored, column 20 is all gap,
  // column 30 ends on 7, column 40 is all 7, and the seconds of columns 50 and 51 lie in a REM period.
  std::vector<int> codes(36000, 2), flags(36000, 0);
  codes[600] = 0;
  codes[620] = 3;
  codes[658] = -1;
  codes[778] = 9;
  std::fill(codes.begin() + 1199, codes.begin() + 1259, -1);
  codes[1800] = 7;
  codes[1858] = 7;
  std::fill(codes.begin() + 2399, codes.begin() + 2459, 7);
  std::fill(flags.begin() + 2999, flags.begin() + 3119, 1);
  HypProbe window("Hypnogramm", "Schlafstadium", 1, 2);
  Build(window, codes, flags, 36000, 600, 140);
  ASSERT_FALSE(window.CanShowCursorVal());
  const std::vector<DrawRecord> records = window.Draw(true);
  const auto row = [](int code) { return 20 * RowLine(2, code); };
  const std::vector<HypLine> lines = plottest::Lines(records, kHypBlack);
  // Joined to column 9 at stage 2, from wake down to stage 3, then its step.
  EXPECT_TRUE(Has(lines, {{10, row(2)}, {10, row(0)}}));
  EXPECT_TRUE(Has(lines, {{10, row(0)}, {10, row(3)}}));
  EXPECT_TRUE(Has(lines, {{10, row(3)}, {11, row(3)}}));
  // One stroke in every column but the gap column and the one without a stage row.
  std::set<int> strokes;
  for (const HypLine& l : lines)
    if (l.first.x == l.second.x) strokes.insert(l.first.x);
  std::set<int> columns;
  for (int x = 0; x < 600; ++x)
    if (x != 20 && x != 40) columns.insert(x);
  EXPECT_EQ(strokes, columns);
  // The bars: two units below the stroke's top under the column, one unit under the column it joins, in
  // the colour of the column's last second.
  const std::vector<std::pair<COLORREF, CRect>> fills = SolidFills(records);
  const auto has = [&](COLORREF color, CRect rect) {
    return std::find(fills.begin(), fills.end(), std::make_pair(color, rect)) != fills.end();
  };
  EXPECT_TRUE(has(kHypGrey, CRect(10, row(0) + 2, 11, 140)));
  EXPECT_TRUE(has(kHypGrey, CRect(9, row(0) + 1, 10, 140)));
  EXPECT_TRUE(has(kHypWhite, CRect(12, row(2) + 2, 13, 140)));
  EXPECT_TRUE(has(kHypGrey, CRect(30, row(2) + 2, 31, 140)));
  // After the gap column the line starts afresh: column 21's bar only under itself.
  EXPECT_TRUE(has(kHypYellow, CRect(21, row(2) + 2, 22, 140)));
  for (const auto& [color, rect] : fills) {
    EXPECT_FALSE(rect.left == 20 || rect.left == 40) << rect.left;
    if (color == kHypBlack) {
      EXPECT_TRUE(rect.left == 50 || rect.left == 51) << rect.left;
      EXPECT_EQ(rect.top, 140 - 10);
    }
  }
  EXPECT_TRUE(has(kHypBlack, CRect(50, 130, 51, 140)) && has(kHypBlack, CRect(51, 130, 52, 140)));
  // The gap column in the pattern over its pixel.
  EXPECT_EQ(plottest::Fills(records, 0, true), std::vector<CRect>{CRect(20, 0, 21, 140)});
  EXPECT_EQ(HypReports(), 0);
  window.DestroyWindow();
}

TEST_F(HypnogramPlot, TheTitleRowNamesTheStageAndEpochAtTheCursor) {
  std::vector<int> codes(400, 2);
  codes[333] = 5;
  codes[100] = -1;
  codes[200] = 4;
  const struct {
    const char* what;
    int type;
    double cursor;
    std::string text;
  } cases[] = {{"a scored second", 2, 333, "  REM    Epoche Nr.12"},
               {"a gap", 2, 100, "  UNTERBRECHUNG    Epoche Nr.4"},
               {"stage 4 of the neonate layout", 1, 200, "  UNTERBRECHUNG    Epoche Nr.7"}};
  for (const auto& c : cases) {
    HypProbe window("Hypnogramm", "Schlafstadium", 1, c.type);
    Build(window, codes, {}, 400, 900, 120, 31);
    Paint(window);
    const int x = static_cast<int>(window.GetYAxisPlacement()) + window.GetValueOffset();
    uitest::DrawingRecorder recorder(window.m_hWnd);
    window.DisplayCursor(c.cursor, 0);
    std::string shown = "(none)";
    for (const graphtest::DrawnText& t : graphtest::TextsOf(recorder.Records()))
      if (t.at.x == x) shown = t.text;
    EXPECT_EQ(shown, c.text + std::string(152, ' ')) << c.what;
    window.DestroyWindow();
  }

  // Large fonts: the title upper-cased in "Arial Bold" on a transparent background.
  HypProbe window("Hypnogramm", "Schlafstadium", 1, 2);
  Build(window, codes, {}, 400, 900, 200, 31);
  window.SetLargeFont(1);
  Paint(window);
  uitest::DrawingRecorder large(window.m_hWnd);
  window.DisplayCursor(5, 0);
  bool title = false;
  for (const DrawRecord* t : plottest::Texts(large.Records())) {
    EXPECT_NE(t->text, "Hypnogramm");
    if (t->text != "HYPNOGRAMM") continue;
    title = true;
    EXPECT_EQ(t->font.faceName, "Arial Bold");
    EXPECT_EQ(t->state.bkMode, TRANSPARENT);
  }
  EXPECT_TRUE(title);
  // Without the title bit nothing is drawn.
  window.SetStyle(31 & ~CRawBaseWnd::TitleBand);
  Paint(window);
  uitest::DrawingRecorder none(window.m_hWnd);
  window.DisplayCursor(6, 0);
  for (const DrawRecord* t : plottest::Texts(none.Records()))
    EXPECT_TRUE(t->text != "Hypnogramm" && t->text != "Schlafstadium" && t->text.find("Epoche") == std::string::npos)
        << t->text;
  EXPECT_EQ(HypReports(), 0);
  window.DestroyWindow();
}

class HypnogramAxes : public HypnogramPlot {
 protected:
  // A window of 400 x height pixels over 300 seconds in the style, with a title row and a time axis of 20
  // pixels each.
  void BuildAxes(HypProbe& window, int height, DWORD style = 31) {
    Build(window, std::vector<int>(300, 2), {}, 300, 400, height, style);
    window.SetTitlePlacement(20);
    window.SetXAxisPlacement(20);
  }
  // The axes of the window's layout (mapped: with the base mapping, which a view of no item refuses).
  static std::vector<DrawRecord> Axes(HypProbe& window, bool mapped = true) {
    return window.Record(
        [&](CDC* dc) {
          if (window.GetHypType() == 1)
            window.RedrawNeonateCoordinates(dc);
          else
            window.RedrawCoordinates(dc);
        },
        mapped);
  }
  // The stage ticks: lines from one pixel left of the stage axis `length` pixels to the left.
  static std::vector<int> StageTicks(HypProbe& window, const std::vector<DrawRecord>& records, int length) {
    const int yAxis = static_cast<int>(window.GetYAxisPlacement());
    std::vector<int> ticks;
    for (const HypLine& l : plottest::Lines(records))
      if (l.first.x == yAxis - 1 && l.second.x == yAxis - length && l.first.y == l.second.y) ticks.push_back(l.first.y);
    return ticks;
  }
  // The texts left of the stage axis, top to bottom as drawn.
  static std::vector<const DrawRecord*> Names(HypProbe& window, const std::vector<DrawRecord>& records) {
    std::vector<const DrawRecord*> names;
    for (const DrawRecord* t : plottest::Texts(records))
      if (t->points[0].x < static_cast<int>(window.GetYAxisPlacement())) names.push_back(t);
    return names;
  }
  static TEXTMETRIC TitleMetrics(HypProbe& window) {
    CClientDC dc(&window);
    CFont* previous = dc.SelectObject(window.GetTitleFont());
    TEXTMETRIC metrics{};
    dc.GetTextMetrics(&metrics);
    dc.SelectObject(previous);
    return metrics;
  }
  // The text followed by blanks, at least one, until it is as wide as the width text in the title font.
  static std::string Widened(HypProbe& window, std::string text, const char* width) {
    const auto wide = [&](const std::string& t) {
      return graphtest::TextSize(window, window.GetTitleFont(), t.c_str()).cx;
    };
    do {
      text += ' ';
    } while (wide(text) < wide(width));
    return text;
  }
};

TEST_F(HypnogramAxes, TheStageRowsAndTheirNamesInBothLayouts) {
  HypProbe adult("Hypnogramm", "Schlafstadium", 1, 2);
  BuildAxes(adult, 300);
  const int tick = std::min(graphtest::TextSize(adult, adult.GetTitleFont(), "0").cx, adult.TickLength());
  std::vector<DrawRecord> records = Axes(adult);
  EXPECT_EQ(StageTicks(adult, records, tick), (std::vector<int>{20, 280, 58, 95, 132, 169, 206, 243}));
  std::vector<std::string> names;
  const TEXTMETRIC metrics = TitleMetrics(adult);
  const int m = (metrics.tmHeight + metrics.tmExternalLeading) / 2;
  const double g = 260 / 7.0;
  const std::vector<const DrawRecord*> adultNames = Names(adult, records);
  for (size_t k = 0; k < adultNames.size(); ++k) {
    const DrawRecord* t = adultNames[k];
    names.push_back(t->text);
    // Right-aligned 2 pixels left of the ticks, in the title font.
    EXPECT_EQ(t->points[0].x + graphtest::TextSize(adult, adult.GetTitleFont(), t->text.c_str()).cx,
              static_cast<int>(adult.GetYAxisPlacement()) - tick - 2)
        << t->text;
    // The rows' names with their bottoms at T + trunc((k - 1) g) + m, the top one hanging from T.
    if (k >= 1 && k <= 6) {
      EXPECT_EQ(t->points[0].y + metrics.tmHeight, 20 + static_cast<int>(k * g) + m) << t->text;
    }
  }
  ASSERT_FALSE(adultNames.empty());
  EXPECT_EQ(adultNames.front()->points[0].y, 20 - metrics.tmDescent);
  EXPECT_EQ(adultNames.back()->points[0].y + metrics.tmHeight, 280 + m);
  EXPECT_EQ(names, (std::vector<std::string>{"M", Widened(adult, "W", "WW"), "R", Widened(adult, "1", "WW"), "2",
                                             Widened(adult, "3", "WW"), "4", Widened(adult, "RP", "WW")}));

  HypProbe neonate("Hypnogramm", "Schlafstadium", 1, 1);
  BuildAxes(neonate, 300);
  records = Axes(neonate);
  std::vector<int> ticks = {20, 280};
  for (int k = 2; k < 7; ++k) ticks.push_back(20 + static_cast<int>(std::ceil((k - 1) * 260 / 6.0)));
  EXPECT_EQ(StageTicks(neonate, records, neonate.TickLength()), ticks);
  names.clear();
  for (const DrawRecord* t : Names(neonate, records)) names.push_back(t->text);
  std::string asp = "ASP";
  while (graphtest::TextSize(neonate, neonate.GetTitleFont(), asp.c_str()).cx <
         graphtest::TextSize(neonate, neonate.GetTitleFont(), "WWW").cx)
    asp = " " + asp;
  EXPECT_EQ(names, (std::vector<std::string>{"M", Widened(neonate, "AW", "WWW"), "QW", Widened(neonate, "QS", "WWW"),
                                             "IS", Widened(neonate, "AS", "WWW"), asp}));
  EXPECT_EQ(HypReports(), 0);
  adult.DestroyWindow();
  neonate.DestroyWindow();
}

TEST_F(HypnogramAxes, TheEdgesOfBothAxes) {
  HypProbe window("Hypnogramm", "Schlafstadium", 1, 2);
  BuildAxes(window, 300);
  const int yAxis = static_cast<int>(window.GetYAxisPlacement());
  const int xTick = window.TickLength();
  // The X ticks: lines down from the time axis.
  const auto xTicks = [&](const std::vector<DrawRecord>& records) {
    std::vector<int> at;
    for (const HypLine& l : plottest::Lines(records))
      if (l.first.y == 280 && l.second.y == 280 + xTick && l.first.x == l.second.x) at.push_back(l.first.x);
    return at;
  };
  const auto times = [&](const std::vector<DrawRecord>& records) {
    std::vector<std::pair<std::string, int>> at;
    for (const DrawRecord* t : plottest::Texts(records))
      if (t->points[0].y == 280 + xTick) at.emplace_back(t->text, t->points[0].x);
    return at;
  };
  // One tick: only tick 0, at the first second's centre, with the X minimum's time left-aligned there.
  window.SetNumXTicks(1);
  const int a = (400 - yAxis) / 300;
  std::vector<DrawRecord> records = Axes(window);
  EXPECT_EQ(xTicks(records), std::vector<int>{yAxis + a / 2});
  EXPECT_EQ(times(records), (std::vector<std::pair<std::string, int>>{{"00:00:00", yAxis + a / 2}}));
  // More seconds than pixel columns: ticks 0 and 1 at the plot's left edge and at R - 1.
  window.SetNumXTicks(2);
  window.SetXDataRange(0, 999, 1);
  window.SetXRange(0, 999);
  EXPECT_EQ(xTicks(Axes(window)), (std::vector<int>{yAxis, 399}));
  // No second shown (a data step of 2 over one second): the band and its line, no tick and no time.
  window.SetXDataRange(0, 999, 2);
  window.SetXRange(0, 0);
  records = Axes(window, false);
  EXPECT_TRUE(xTicks(records).empty());
  EXPECT_TRUE(times(records).empty());
  EXPECT_TRUE(Has(plottest::Lines(records), {{yAxis, 280}, {400, 280}}));
  window.SetXDataRange(0, 299, 1);
  window.SetXRange(0, 299);

  // Without the time axis (style 30): no band, no times, the bottom tick at B - 1 and the bottom name at
  // B + descent / 2.
  window.SetStyle(30);
  window.SetTitlePlacement(20);
  const TEXTMETRIC metrics = TitleMetrics(window);
  const int tick = std::min(graphtest::TextSize(window, window.GetTitleFont(), "0").cx, window.TickLength());
  records = Axes(window);
  const std::vector<int> ticks = StageTicks(window, records, tick);
  ASSERT_EQ(ticks.size(), 8u);
  EXPECT_EQ(ticks[1], 299);
  const std::vector<const DrawRecord*> names = Names(window, records);
  ASSERT_EQ(names.size(), 8u);
  EXPECT_EQ(names.back()->points[0].y + metrics.tmHeight, 300 + metrics.tmDescent / 2);
  for (const DrawRecord* t : plottest::Texts(records)) EXPECT_LT(t->points[0].x, yAxis) << t->text;
  for (const CRect& fill : plottest::Fills(records, ::GetSysColor(COLOR_WINDOW))) EXPECT_NE(fill.top, 300) << "no band";

  // Without the Y-axis bit: no stage band, tick or name.
  window.SetStyle(31 & ~CRawBaseWnd::YAxisBand);
  records = Axes(window);
  for (const DrawRecord* t : plottest::Texts(records)) EXPECT_TRUE(t->text.find(':') != std::string::npos) << t->text;
  for (const CRect& fill : plottest::Fills(records, ::GetSysColor(COLOR_WINDOW))) EXPECT_NE(fill.top, 20) << "no band";
  for (const HypLine& l : plottest::Lines(records)) EXPECT_FALSE(l.first.y == l.second.y && l.second.x < 0);

  // Rows so close that 2h >= m + g: the wake name half of m lower, T + trunc(g) + trunc(1.5 m) (each term
  // cut to whole pixels: the heights give odd and even m and row pitches with fractions above and below a
  // half).
  window.SetStyle(31);
  for (int height : {52, 72, 100}) {
    window.MoveWindow(0, 0, 400, height);
    window.SetTitlePlacement(20);
    window.SetXAxisPlacement(20);
    const TEXTMETRIC close = TitleMetrics(window);
    const int m = (close.tmHeight + close.tmExternalLeading) / 2;
    const double g = (height - 40) / 7.0;
    ASSERT_GE(2 * close.tmHeight, m + g) << height;
    const std::vector<DrawRecord> closeAxes = Axes(window);
    const std::vector<const DrawRecord*> lowered = Names(window, closeAxes);
    ASSERT_EQ(lowered.size(), 8u) << height;
    EXPECT_EQ(lowered[1]->points[0].y + close.tmHeight, 20 + static_cast<int>(g) + static_cast<int>(1.5 * m)) << height;
    EXPECT_EQ(lowered[2]->points[0].y + close.tmHeight, 20 + static_cast<int>(2 * g) + m) << height;
  }
  EXPECT_EQ(HypReports(), 0);
  window.DestroyWindow();
}

TEST_F(HypnogramPlot, PrintedPages) {
  testsupport::TempFolder folder("hypprint");
  const RECT area{0, 0, 4800, 700};
  // Page 1 of 10 seconds, 480 printer pixels each, over 20 seconds of data: wake, REM, unscored, a gap,
  // stage 2 and stage 1 up to second 9, wake from second 10 (page 2) on.
  std::vector<int> codes = {0, 5, 9, -1, -1, 2, 2, 1, 1, 1};
  codes.resize(20, 0);
  HypProbe window("Hypnogramm", "Schlafstadium", 1, 2);
  Build(window, codes, {0, 1}, 10, 100, 80);
  CPen red(PS_SOLID, 1, RGB(200, 0, 0));
  std::vector<DrawRecord> page = plottest::PrintPdfPage(window, folder, 1, area, nullptr, &red);
  // The rows of the printed plot, 700 printer pixels high, as device rows.
  const auto row = [](int code) { return 700 - static_cast<int>(700 - RowLine(2, code) * (700 / 7.0)); };
  // The bars from two units below the line.
  const std::vector<std::pair<COLORREF, CRect>> fills = SolidFills(page);
  EXPECT_NE(std::find(fills.begin(), fills.end(), std::make_pair(kStageColors[0], CRect(0, row(0) + 2, 480, 700))),
            fills.end());
  // The stage line in the context's pen. Risers only to seconds on the page: from stage 1 at second 9 none
  // to the wake of second 10.
  const std::vector<HypLine> steps = plottest::Lines(page, RGB(200, 0, 0));
  EXPECT_TRUE(Has(steps, {{480, row(0)}, {480, row(5)}}));
  for (const HypLine& l : steps) EXPECT_FALSE(l.first.x == 4800 && l.first.x == l.second.x) << l.first.y;
  const std::vector<HypLine> lines = plottest::Lines(page, kHypBlack);
  // The gap in the pattern; without the X axis the base line on the bottom edge after the plot, black
  // whatever pen the context had.
  EXPECT_EQ(plottest::Fills(page, 0, true), std::vector<CRect>{CRect(3 * 480, 0, 5 * 480, 700)});
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines, std::vector<HypLine>{HypLine({0, 700}, {4800, 700})});
  EXPECT_EQ(page.back().kind, DrawRecord::Kind::Polyline);
  EXPECT_EQ(page.back().pen.color, kHypBlack);
  {
    CResourceModuleScope withoutWorkbench(AfxGetInstanceHandle());
    const std::vector<std::pair<COLORREF, CRect>> yellow = SolidFills(plottest::PrintPdfPage(window, folder, 1, area));
    EXPECT_EQ(std::count(yellow.begin(), yellow.end(), std::make_pair(kHypYellow, CRect(3 * 480, 0, 5 * 480, 700))), 1);
  }

  // 7,200 seconds on pages of 3,600 on 1,200 printer pixels: a stroke with a single bar a column, and the
  // page's last column ends with its last second (the wake of page 2 does not reach it).
  std::vector<int> many(7200, 2);
  std::fill(many.begin() + 3600, many.end(), 0);
  HypProbe overflow("Hypnogramm", "Schlafstadium", 1, 2);
  Build(overflow, many, {}, 3600, 100, 80);
  page = plottest::PrintPdfPage(overflow, folder, 1, RECT{0, 0, 1200, 700});
  std::set<int> columns;
  int bars = 0;
  for (const auto& [color, rect] : SolidFills(page)) {
    EXPECT_EQ(color, kStageColors[2]);
    EXPECT_EQ(rect.top, row(2) + 2);
    ++bars;
    columns.insert(rect.left);
  }
  EXPECT_EQ(bars, static_cast<int>(columns.size()));
  EXPECT_GE(bars, 1199);
  for (const HypLine& l : plottest::Lines(page, kHypBlack)) EXPECT_NE(l.second.y, row(0));
  EXPECT_EQ(HypReports(), 0);
  window.DestroyWindow();
  overflow.DestroyWindow();
}

TEST_F(HypnogramPlot, ThePrintedTitle) {
  testsupport::TempFolder folder("hyptitle");
  const RECT area{0, 0, 4800, 1400};
  const struct {
    const char* what;
    DWORD style;
    bool printed;
  } cases[] = {{"title and Y axis", 31, true},
               {"no title row", 31 & ~CRawBaseWnd::TitleBand, false},
               {"no Y axis", 31 & ~CRawBaseWnd::YAxisBand, false}};
  for (const auto& c : cases) {
    HypProbe window("Hypnogramm", "Schlafstadium", 1, 2);
    Build(window, std::vector<int>(60, 1), {}, 60, 400, 150, c.style);
    plottest::PdfPrinter measures(folder);
    const int yAxis = static_cast<int>(window.PrGetYAxisPlacement(&measures.dc));
    const std::vector<DrawRecord> page = plottest::PrintPdfPage(window, folder, 1, area);
    std::vector<std::pair<std::string, CPoint>> texts;
    for (const DrawRecord* t : plottest::Texts(page))
      if (t->text == "Schlafstadium" || t->text == "Hypnogramm") texts.emplace_back(t->text, CPoint(t->points[0]));
    if (!c.printed) {
      EXPECT_TRUE(texts.empty()) << c.what;
    } else {
      ASSERT_EQ(texts.size(), 2u) << c.what;
      EXPECT_EQ(texts[0], std::make_pair(std::string("Schlafstadium"), CPoint(yAxis, 0)));
      EXPECT_EQ(texts[1].first, "Hypnogramm");
      EXPECT_GT(texts[1].second.x, yAxis);
      EXPECT_EQ(texts[1].second.y, 0);
    }
    window.DestroyWindow();
  }
}

TEST_F(HypnogramPlot, FailedPreconditionsAreReportedAndDrawingGoesOn) {
  HypProbe window("Hypnogramm", "Schlafstadium", 1, 2);
  Build(window, {1, 2, 2, 2}, {}, 4, 100, 80, 31);
  ASSERT_TRUE(window.CanShowCursorVal());
  graphtest::ExpectReported(window, 4, asserts, {});
  EXPECT_GE(std::count(asserts.Units().begin(), asserts.Units().end(), "LPHypWnd"), 2);
  EXPECT_FALSE(plottest::Lines(window.Draw(false)).empty());
  window.DestroyWindow();
}

TEST_F(HypnogramPlot, ANightFromTheModuleLooksAsTheReference) {
  // The hypnogram module over a staged recording: epochs of 30 s of wake, stages 1 to 4, REM, movement and
  // unscored ones, in two sections with a pause between them; two hours in the overflow plot, six minutes
  // a pixel column or more a second; the time axis and the scroll bar under them.
  const char* night[] = {"0", "0", "1", "2", "2", "3", "4", "4", "3", "2", "5", "5",
                         "5", "2", "1", "6", "9", "9", "2", "3", "2", "5", "5", "0"};
  const struct {
    const char* name;
    std::vector<modulekit::SectionSpec> sections;
  } cases[] = {{"hypnogram_normal", {{240, 60}, {60, 0}}}, {"hypnogram_overflow", {{4800, 600}, {1800, 0}}}};
  testsupport::TempFolder folder("hypnight");
  for (const auto& c : cases) {
    std::vector<const char*> stageTexts;
    const LONG epochs = modulekit::RecordsOf(c.sections) / 30;
    for (LONG e = 0; e < epochs; ++e) stageTexts.push_back(night[e * 24 / epochs]);
    hyptest::HypRecording staged(folder / (std::string(c.name) + ".sig"), c.sections, hyptest::HypStages(stageTexts));
    CSigFileManager manager;
    ASSERT_TRUE(staged.recording.Open(manager));
    CDedModuleHyp module;
    module.SetDefaults();
    module.SetHypnogram(0, 1, 15);
    modulekit::KitWorkspace workspace(manager, "Schlaflabor");
    workspace.Add(module);
    workspace.Bind();
    ASSERT_TRUE(workspace.Prepare());
    workspace.PassToEnd(600);
    ASSERT_EQ(module.CreateGraphWindow(CRect(0, 0, 480, 190), 1, &host, 0, 0), 0);
    module.SetTimeScale(static_cast<float>(module.GetDataLength() / 3600.0));
    module.SetTimeMode(1);
    CLPHypWnd* window = module.GetWindow();
    ASSERT_NE(window, nullptr);
    window->DisplayCursor(module.GetDataLength() * 0.45, 0);
    Paint(*window);
    ExpectPicture(*window, c.name);
    module.DestroyGraphWindow();
  }
  EXPECT_EQ(HypReports(), 0);
}
