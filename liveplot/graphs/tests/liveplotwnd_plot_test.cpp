// The line and bar trend window's own drawing: its axes, its plot with one or more pixel columns a second
// and with several seconds a column, the read-out of the second kind, the printed plot, the alarm bell,
// and what Ctrl and a hidden cursor do to its mouse and keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "graphlinkstest.h"
#include "graphtest.h"
#include "liveplot/graphs/liveplotwnd.h"
#include "liveplotprobe.h"
#include "plotwindowtest.h"
#include "testsupport/tempfolder.h"

namespace liveplotdrawing {

// The vertical lines of the X ticks from the axis down, and the horizontal Y ticks left of the Y axis.
std::vector<int> XTicks(const std::vector<DrawRecord>& records, int axis) {
  std::vector<int> at;
  for (const auto& [from, to] : plottest::Lines(records))
    if (from.x == to.x && from.y == axis && to.y > axis) at.push_back(from.x);
  return at;
}
std::vector<int> YTicks(const std::vector<DrawRecord>& records, int axisX, int* end = nullptr) {
  std::vector<int> at;
  for (const auto& [from, to] : plottest::Lines(records))
    if (from.y == to.y && from.x == axisX && to.x < axisX) {
      at.push_back(from.y);
      if (end) *end = to.x;
    }
  return at;
}

TEST_F(LivePlotDrawing, TheAxesStandAsTheirBandsAndTheShownSecondsSay) {
  Probe window("Puls", "bpm", 1);
  Make(window, std::vector<double>(600, 50), 600, 660, 200);
  const int height = 200;
  std::vector<DrawRecord> records = window.Drawn(true);
  // 600 seconds on 600 pixels: one pixel each.
  EXPECT_EQ(XTicks(records, bottom), (std::vector<int>{60, 659, 209, 358, 507}));
  // Labels in that order: left-aligned at the first tick, right-aligned at the second, then centred.
  std::vector<graphtest::DrawnText> labels;
  for (const graphtest::DrawnText& t : graphtest::TextsOf(records))
    if (t.text.find(':') != std::string::npos) labels.push_back(t);
  ASSERT_EQ(labels.size(), 5u);
  EXPECT_EQ(labels[0].text, std::string(window.FormatXValue(0)));
  EXPECT_EQ(labels[0].at.x, 60);
  EXPECT_EQ(labels[1].text, std::string(window.FormatXValue(599)));
  EXPECT_LT(labels[1].at.x, 659);
  EXPECT_LT(labels[2].at.x, 209);

  // The Y ticks end at the smaller of the tick length and the width of "0"; their labels stand 2 pixels
  // left of that end, right-aligned.
  CClientDC measure(&window);
  measure.SelectObject(window.GetTitleFont());
  const int zero = measure.GetTextExtent("0").cx;
  const int length = std::min(window.TickLength(), zero);
  int end = 0;
  const std::vector<int> yTicks = YTicks(records, 59, &end);
  ASSERT_EQ(yTicks.size(), 5u);
  EXPECT_EQ(end, 60 - length);
  EXPECT_EQ(yTicks[1], bottom);
  for (const DrawRecord* text : plottest::Texts(records)) {
    if (std::string(text->text).find(':') != std::string::npos) continue;
    int width = 0;
    for (int advance : text->advances) width += advance;
    EXPECT_EQ(text->points[0].x + width, 60 - length - 2) << text->text;
  }

  // 300 seconds: two pixels each, the end ticks a pixel in.
  window.SetXRange(0, 299);
  std::vector<int> ticks = XTicks(window.Drawn(true), bottom);
  ASSERT_EQ(ticks.size(), 5u);
  EXPECT_EQ(ticks[0], 61);
  EXPECT_EQ(ticks[1], 658);

  // Without the X axis band: no band filled, the lowest Y tick a pixel higher.
  window.SetStyle(30);
  window.SetXRange(0, 599);
  records = window.Drawn(true);
  for (const CRect& fill : plottest::Fills(records, ::GetSysColor(COLOR_WINDOW)))
    EXPECT_LT(fill.top, height - 20) << "an X axis band filled";
  const std::vector<int> lower = YTicks(records, 59);
  ASSERT_EQ(lower.size(), 5u);
  EXPECT_EQ(lower[1], height - 1);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(LivePlotDrawing, WithPixelsToASecondTheLineRunsAsStepsAndBarsStandOnTheBase) {
  const double no = kNoValueMarker, gap = kGapMarker;
  // 300 seconds on 600 pixels: two each, second i from x 60 + 2i.
  const struct {
    const char* what;
    std::vector<double> start;
    DWORD style;
    // The horizontal parts expected in the colour pen and in the red one among the first steps, as
    // (step, pixels above the bottom).
    std::vector<std::pair<int, int>> colour, red;
  } cases[] = {
      {"zero steps without the X axis band", {0, 0, 50, 50}, 30, {{0, 1}, {1, 1}, {2, 50}, {3, 50}}, {}},
      {"zero steps with the X axis band", {0, 0, 50, 50}, 31, {{0, 2}, {1, 2}, {2, 50}, {3, 50}}, {}},
      {"two values above the range", {50, 150, 150, 50}, 31, {{0, 50}, {1, 100}, {3, 50}}, {{2, 100}}},
      {"a value before no value", {40, no, 60, 60}, 31, {{1, 2}, {2, 60}, {3, 60}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> table(200, 60);
    std::copy(c.start.begin(), c.start.end(), table.begin());
    Probe window("Puls", "bpm", 1);
    Make(window, table, 300, 660, 0, c.style);
    ASSERT_FALSE(window.InColumns());
    const int plotHeight = bottom - static_cast<int>(window.GetTitlePlacement());
    const auto at = [&](const std::vector<std::pair<int, int>>& steps) {
      std::vector<std::pair<CPoint, CPoint>> lines;
      for (const auto& [step, above] : steps) {
        const int y = bottom - above * plotHeight / 100;
        lines.push_back({CPoint(60 + 2 * step, y), CPoint(62 + 2 * step, y)});
      }
      return lines;
    };
    ASSERT_EQ(plotHeight, 100) << "a pixel a unit of the Y range";
    const std::vector<DrawRecord> records = window.Drawn();
    std::vector<std::pair<CPoint, CPoint>> colour = Horizontal(records, kColour), red = Horizontal(records, kRed);
    colour.resize(std::min(colour.size(), c.colour.size()));
    EXPECT_EQ(colour, at(c.colour));
    EXPECT_EQ(red, at(c.red));
    for (const DrawRecord& r : records)
      if (r.kind == DrawRecord::Kind::Polyline && r.pen.color == kRed) {
        EXPECT_EQ(r.pen.width, 3);
      }
    // The seconds beyond the data (200 to 299) hatched over the full plot height.
    const std::vector<CRect> gaps = plottest::Fills(records, 0, true);
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_EQ(gaps[0], CRect(60 + 400, bottom - plotHeight, 660, bottom));
  }
  // The no-value second: at the height of 0, joined to the next value.
  {
    std::vector<double> table(200, 60);
    table[0] = 40;
    table[1] = no;
    Probe window("Puls", "bpm", 1);
    Make(window, table, 300, 660, 0, 31);
    const auto lines = plottest::Lines(window.Drawn(), kColour);
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::make_pair(CPoint(64, bottom - 2), CPoint(64, bottom - 60))),
              lines.end());
  }
  // Bars from the base line, none for 0; a gap inside hatched over the full height.
  {
    std::vector<double> table(300, 0);
    table[1] = 50;
    for (int i = 10; i < 20; ++i) table[i] = gap;
    Probe window("Puls", "bpm", 0);
    Make(window, table, 300, 660, 0, 31);
    const std::vector<DrawRecord> records = window.Drawn();
    EXPECT_EQ(plottest::Fills(records, kColour), (std::vector<CRect>{CRect(62, bottom - 50, 64, bottom)}));
    EXPECT_EQ(plottest::Fills(records, 0, true), (std::vector<CRect>{CRect(80, bottom - 100, 100, bottom)}));
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(LivePlotDrawing, WithSecondsToAColumnEachColumnDrawsOnceAndTheReadOutTakesItsFirstValue) {
  // A day on 600 columns: 144 seconds a column. Column k holds seconds 144k - 1 to 144k + 142.
  std::vector<double> table(86400, 60);
  for (int i = 0; i < 2000; ++i) table[i] = 0;                // columns 0 to 13: zeros
  // An hour's gap over whole columns: 300 to 324.
  for (int i = 300 * 144 - 1; i < 325 * 144 - 1; ++i) table[i] = kGapMarker;
  // Column 20 begins with a gap, a 0 and a 30.
  table[20 * 144 - 1] = kGapMarker;
  table[20 * 144] = 0;
  table[20 * 144 + 1] = 30;
  for (int outline : {1, 0}) {
    for (DWORD style : {30u, 31u}) {
      SCOPED_TRACE(outline ? "line" : "bars");
      SCOPED_TRACE(style);
      Probe window("Puls", "bpm", outline);
      Make(window, table, 86400, 660, 220, style);
      ASSERT_TRUE(window.InColumns());
      const std::vector<DrawRecord> records = window.Drawn();
      const std::vector<CRect> gaps = plottest::Fills(records, 0, true);
      ASSERT_EQ(gaps.size(), 1u) << "one fill for the gap run";
      EXPECT_EQ(gaps[0].left, 60 + 300);
      EXPECT_EQ(gaps[0].Width(), static_cast<int>(std::ceil(3600 * (600 / 86400.0))));
      int lines = 0, bars = 0;
      for (const DrawRecord& r : records) {
        if (r.kind == DrawRecord::Kind::Polyline && r.pen.color == kColour) ++lines;
        if (r.kind == DrawRecord::Kind::Blt && r.rop == PATCOPY && r.brush.color == kColour) ++bars;
      }
      EXPECT_LE(lines, 600);
      EXPECT_LE(bars, 600);
      if (outline) {
        // The zeros' points: two pixels above the bottom without the X axis band, one with it.
        const int lift = style == 30 ? 2 : 1;
        const auto drawn = plottest::Lines(records, kColour);
        ASSERT_GT(drawn.size(), 3u);
        EXPECT_EQ(drawn[1].first.y, bottom - lift);
        EXPECT_EQ(drawn[1].second.y, bottom - lift);
      } else {
        // A column of zeros draws nothing: the first bar is column 13's, whose seconds reach 60.
        const std::vector<CRect> filled = plottest::Fills(records, kColour);
        ASSERT_FALSE(filled.empty());
        EXPECT_EQ(filled[0].left, 60 + 13);
      }
      // The read-out at the cursor.
      const struct {
        double cursor;
        double value;
      } reads[] = {
          {100, 0},
          {20 * 144 + 10, outline ? 0.0 : 30.0},
          {43200 + 1800, kGapMarker},
          {50000, 60},
      };
      for (const auto& read : reads) {
        window.DisplayCursor(read.cursor, -1);
        ASSERT_TRUE(window.IsCursorVisible());
        double from = 0, to = 0;
        EXPECT_EQ(window.GetCursorOverflowAmp(from, to), read.value) << read.cursor;
        EXPECT_LE(from, read.cursor);
        EXPECT_GE(to, read.cursor);
        EXPECT_LT(to - from, 150);
      }
      window.DisplayCursor(43200 + 1800, -1);
      const std::vector<DrawRecord> title = [&] {
        uitest::DrawingRecorder recorder(window.m_hWnd);
        window.DisplayWindowTitle(FALSE);
        return recorder.Records();
      }();
      bool gapShown = false;
      for (const graphtest::DrawnText& t : graphtest::TextsOf(title))
        gapShown = gapShown || t.text == "UNTERBRECHUNG" + std::string(152, ' ');
      EXPECT_TRUE(gapShown);
    }
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(LivePlotDrawing, TheBellRingsOnlyWithTheAlarmRaised) {
  for (int status : {2, 1, 0}) {
    SCOPED_TRACE(status);
    Probe window("Puls", "bpm", 1);
    Make(window, std::vector<double>(600, 50), 600, 600, 200);
    window.SetAlarmStatus(status);
    uitest::DrawingRecorder recorder(window.m_hWnd);
    window.DisplayWindowTitle(FALSE);
    std::vector<CRect> bell;
    for (const DrawRecord& r : recorder.Records())
      if (r.brush.style == BS_PATTERN && r.kind != DrawRecord::Kind::Text) bell.push_back(CRect(r.rect));
    if (status == 2)
      EXPECT_EQ(bell, (std::vector<CRect>{CRect(576, 0, 592, 14)}));
    else
      EXPECT_TRUE(bell.empty());
  }
}

TEST_F(LivePlotDrawing, APrintedPageLiftsZerosOnlyWithTheXAxisBandAndDrawsTheBaseLineLast) {
  testsupport::TempFolder folder("liveplot-printedplot");
  for (DWORD style : {30u, 31u}) {
    SCOPED_TRACE(style);
    std::vector<double> table(600, 50);
    table[0] = table[1] = 0;
    for (int i = 80; i < 150; ++i) table[i] = kGapMarker;
    Probe window("Puls", "bpm", 1);
    Make(window, table, 300, 660, 200, style);
    CPoint origin;
    // A page of 300 seconds of which 100 are drawn.
    const std::vector<DrawRecord> records = window.Printed(folder, 0, 300, 100, origin);
    const std::vector<std::pair<CPoint, CPoint>> zeros = Horizontal(records, kColour);
    ASSERT_GE(zeros.size(), 2u);
    EXPECT_EQ(zeros[0].first.y, origin.y - (style == 31 ? 1 : 0));
    // The gap run ends at the page's last step, 99: 20 of the page's 300 steps.
    const std::vector<CRect> gaps = plottest::Fills(records, 0, true);
    ASSERT_EQ(gaps.size(), 1u);
    const double perStep = (4800 - window.PrinterYAxis()) / 300.0;
    EXPECT_NEAR(gaps[0].Width(), 20 * perStep, 1.0);
    // The base line, without the X axis band or with 0 inside the range, after the plot.
    for (const auto& [lo, hi] : {std::make_pair(0.0, 100.0), std::make_pair(-50.0, 50.0), std::make_pair(10.0, 100.0)}) {
      SCOPED_TRACE(lo);
      window.SetYRange(lo, hi);
      const std::vector<DrawRecord> page = window.Printed(folder, 0, 300, 100, origin);
      const bool drawn = style == 30 || (lo < 0 && 0 <= hi);
      int last = -1, base = -1;
      for (size_t i = 0; i < page.size(); ++i) {
        if (page[i].kind != DrawRecord::Kind::Polyline) continue;
        if (page[i].pen.color == kColour) last = static_cast<int>(i);
        if (page[i].pen.color == RGB(0, 0, 0)) base = static_cast<int>(i);
      }
      if (!drawn) {
        EXPECT_EQ(base, -1);
        continue;
      }
      ASSERT_GT(base, last);
      const int plotHeight = 1200 - window.PrinterTitle() - (style & 1 ? window.PrinterXAxis() : 0);
      const int expected = lo < 0 ? origin.y - plotHeight / 2 : origin.y;
      EXPECT_NEAR(page[base].points[0].y, expected, 1);
    }
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(LivePlotDrawing, APrintedPagesBaseLineSpansThePagesStepsWhateverTheScreenShows) {
  testsupport::TempFolder folder("liveplot-printedbase");
  const std::vector<double> table(600, 50);
  // Pages of more, as many and fewer steps than the 100 the screen shows, each a printer column or more.
  for (UINT perPage : {300u, 100u, 40u}) {
    SCOPED_TRACE(perPage);
    Probe window("Puls", "bpm", 1);
    Make(window, table, 100, 660, 200, 30);
    CPoint origin;
    const std::vector<DrawRecord> page = window.Printed(folder, 0, perPage, perPage, origin);
    std::vector<const DrawRecord*> base;
    for (const DrawRecord& r : page)
      if (r.kind == DrawRecord::Kind::Polyline && r.pen.color == RGB(0, 0, 0)) base.push_back(&r);
    ASSERT_EQ(base.size(), 1u);
    ASSERT_EQ(base[0]->points.size(), 2u);
    EXPECT_EQ(base[0]->points[0].x, origin.x);
    EXPECT_NEAR(base[0]->points[1].x, origin.x + 4800 - window.PrinterYAxis(), 1);
  }
  EXPECT_EQ(Reports(), 0);
}

class LivePlotMouse : public graphtest::GraphTest {};

TEST_F(LivePlotMouse, CtrlHeldStartsNoDragAndLeavesARunningOneRunning) {
  using graphtest::Call;
  graphtest::GraphLinks links(host);
  CLivePlotWnd window("Puls", "bpm", 1);
  window.SetStyle(31);
  window.SetXDataRange(0, 599, 1);
  window.SetAutoModeOn(FALSE);
  ASSERT_TRUE(window.Create("Graph", WS_CHILD | WS_VISIBLE, CRect(0, 0, 660, 120), links.view, 10));
  window.SetYAxisPlacement(60);
  window.SetXRange(0, 599);
  links.workspace.graphs = {&window};
  window.SetCurrentTool(2);
  uitest::MouseDown(window.m_hWnd, CPoint(100, 50), MK_LBUTTON, MK_CONTROL);
  EXPECT_TRUE(links.Take().empty());
  EXPECT_EQ(::GetCapture(), nullptr);
  uitest::MouseUp(window.m_hWnd, CPoint(100, 50), MK_LBUTTON, MK_CONTROL);

  uitest::MouseDown(window.m_hWnd, CPoint(100, 50));
  EXPECT_EQ(links.Take().size(), 3u);
  uitest::MouseMove(window.m_hWnd, CPoint(150, 50), MK_LBUTTON, MK_CONTROL);
  uitest::MouseUp(window.m_hWnd, CPoint(150, 50), MK_LBUTTON, MK_CONTROL);
  EXPECT_TRUE(links.Take().empty()) << "the release with Ctrl held ends nothing";
  EXPECT_EQ(::GetCapture(), window.m_hWnd);
  uitest::MouseUp(window.m_hWnd, CPoint(200, 50));
  EXPECT_EQ(links.Take(), (std::vector<std::string>{Call("MarkSection", {40, 140, 0}), Call("SetSectionFlag", {0}),
                                                    "FetchSection"}));
  EXPECT_EQ(::GetCapture(), nullptr);
  window.DestroyWindow();
}

TEST_F(LivePlotMouse, AHiddenCursorCountsAsStandingAtTheShownMinimum) {
  using graphtest::Call;
  graphtest::GraphLinks links(host);
  CLivePlotWnd window("Puls", "bpm", 1);
  window.SetStyle(31);
  window.SetXDataRange(0, 999, 1);
  window.SetAutoModeOn(FALSE);
  ASSERT_TRUE(window.Create("Graph", WS_CHILD | WS_VISIBLE | WS_HSCROLL, CRect(0, 0, 660, 120), links.view, 10));
  window.SetHScrollOn(TRUE);
  window.SetXRange(100, 199);
  window.HideCursor();
  ASSERT_FALSE(window.IsCursorVisible());
  links.workspace.graphs = {&window};
  links.Take();
  uitest::TypeKey(window.m_hWnd, VK_RIGHT);
  const std::vector<std::string> calls = links.Take();
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[0], Call("DisplayCursor", {110, -1})) << "the cursor at 100 lies left of the new range";
  EXPECT_EQ(calls[1], Call("SetXRange", {110, 209}));
  EXPECT_EQ(Reports(), 0);
  window.DestroyWindow();
}

}  // namespace liveplotdrawing
