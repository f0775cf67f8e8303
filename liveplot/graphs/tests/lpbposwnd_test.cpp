// The body-position window: the codes it reads from the module's array, their texts and what five
// positions with a gap look like.
#include "liveplot/graphs/lpbposwnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphtest.h"
#include "platform/ui/app.h"
#include "platform/ui/moduleresources.h"
#include "plotwindowtest.h"
#include "testsupport/tempfolder.h"

namespace {

const CString kBposNames[5] = {"Aufrecht", "Bauch", "Links", "Rechts", "R\xFC" "cken"};

}  // namespace

class BodyPositionWindow : public graphtest::GraphTest {};

TEST_F(BodyPositionWindow, CodesAreReadOnlyWithAnArrayAndData) {
  CStepArray<int> codes;
  graphtest::Fill(codes, {4, 3, -1, 2});
  const struct {
    const char* what;
    bool lent;
    double last, x;
    int code;
  } cases[] = {{"no array", false, 3, 1, 0},   {"the data range 0 to 0", true, 0, 1, 0},
               {"a position", true, 3, 1.6, 3}, {"a gap", true, 3, 2, -1},
               {"the first second", true, 3, 0, 4}};
  for (const auto& c : cases) {
    CLPBposWnd window("Lage", "Bpos", 5, kBposNames);
    window.SetXDataRange(0, c.last, 1);
    if (c.lent) window.SetValueBuffer(&codes);
    EXPECT_EQ(window.GetCodeAt(c.x), c.code) << c.what;
    EXPECT_EQ(window.EvalHyp(c.x), c.code) << c.what;
  }
  CLPBposWnd window("Lage", "Bpos", 5, kBposNames);
  EXPECT_STREQ(window.FormatYValue(static_cast<UINT>(-1)), "UNTERBRECHUNG");
  EXPECT_STREQ(window.FormatYValue(4), "R\xFC" "cken");
  EXPECT_STREQ(window.FormatYValue(0), "Aufrecht");
  EXPECT_EQ(Reports(), 0);
  // A code that names no position is reported and has no text.
  EXPECT_STREQ(window.FormatYValue(5), "");
  EXPECT_EQ(Reports(), 1);
}

TEST_F(BodyPositionWindow, FivePositionsWithAGapLookAsTheReference) {
  // Twenty minutes: each position for a while, two minutes without signal, the rest on the back.
  std::vector<int> table;
  for (int position : {4, 2, 4, 3, 1, 0}) table.insert(table.end(), 150, position);
  table.insert(table.end(), 120, -1);
  table.insert(table.end(), 180, 4);
  CStepArray<int> codes;
  graphtest::Fill(codes, table);
  CLPBposWnd window("K\xF6" "rperlage", "Bpos", 5, kBposNames);
  graphtest::BuildLikeModule(window, host, table.size(), CSDateTime(2024, 3, 1, 23, 0, 0, 0), CRect(0, 0, 420, 150),
                             [&](CLPBposWnd& w) {
                               w.SetValueBuffer(&codes);
                               w.SetNumYDataItem(5);
                               w.SetColor(RGB(0, 128, 0));
                             },
                             1);
  window.DisplayCursor(400, 0);
  Paint(window);
  ExpectPicture(window, "bpos_positions");
  window.DestroyWindow();
  EXPECT_EQ(Reports(), 0);
}

namespace {

using Line = std::pair<CPoint, CPoint>;
const COLORREF kGreen = RGB(0, 128, 0);
const COLORREF kBlack = RGB(0, 0, 0);

// The window's plots drawn as its paint draws them, and its tick length.
class BposProbe : public graphtest::DrawProbe<CLPBposWnd> {
 public:
  using DrawProbe::DrawProbe;
  using CLPBposWnd::CanShowCursorVal;
  using CLPBposWnd::PrDoDrawOverflowPlot;
  int TickLength() const { return static_cast<int>(m_uTickLength); }
};

}  // namespace

class BodyPositionPlot : public graphtest::GraphTest {
 protected:
  // Five positions in a window without bands, `width` x 80 pixels, over the codes, showing `shown` items.
  void Build(BposProbe& window, const std::vector<int>& table, double shown, int width, DWORD style = 0) {
    graphtest::Fill(codes, table);
    window.SetStyle(style);
    window.SetXDataRange(0, table.size() - 1.0, 1);
    window.SetAutoModeOn(FALSE);
    window.SetValueBuffer(&codes);
    window.SetNumYDataItem(5);
    window.SetColor(kGreen);
    ASSERT_TRUE(window.Create("Lage", WS_CHILD | WS_VISIBLE, CRect(0, 0, width, 80), &host, 20));
    window.SetLargeFont(0);
    window.SetXRange(0, shown - 1);
  }
  // The device row of a code on a plot 80 pixels high: c x 80 / 4 above the bottom, at least 1.
  static int Row(int code) { return 80 - std::max(1, code * 20); }
  CStepArray<int> codes;
};

TEST_F(BodyPositionPlot, StepsRisersHolesAndGapsOverTheRows) {
  BposProbe window("Lage", "Bpos", 5, kBposNames);
  // Ten pixels an item; item 9 lies beyond the data.
  Build(window, {0, 4, 4, -1, -1, 2, -2, 3, 1}, 10, 100);
  const std::vector<platform::ui::DrawRecord> records = window.Draw(false);
  const std::vector<Line> expected = {
      {{0, Row(0)}, {10, Row(0)}},  {{10, Row(0)}, {10, Row(4)}},  // riser at the boundary column
      {{10, Row(4)}, {20, Row(4)}}, {{20, Row(4)}, {20, Row(4)}},  {{20, Row(4)}, {30, Row(4)}},
      // into the gap no riser; after it a move
      {{50, Row(2)}, {60, Row(2)}},
      // the undrawn item keeps the line open: the next step joins it
      {{60, Row(2)}, {70, Row(3)}}, {{70, Row(3)}, {80, Row(3)}},  {{80, Row(3)}, {80, Row(1)}},
      {{80, Row(1)}, {90, Row(1)}}};
  EXPECT_EQ(plottest::Lines(records, kGreen), expected);
  for (const platform::ui::DrawRecord& r : records)
    if (r.kind == platform::ui::DrawRecord::Kind::Polyline && r.pen.color == kGreen) {
      // One unit of the item mapping: an item's ten pixels.
      EXPECT_EQ(r.pen.width, 10);
    }
  // The gap in the middle and the columns beyond the data, over the full height.
  EXPECT_EQ(plottest::Fills(records, 0, true), (std::vector<CRect>{CRect(30, 0, 50, 80), CRect(90, 0, 100, 80)}));
  // Without the X axis the base line one pixel above the bottom, before (in the context's pen) and after.
  const std::vector<Line> base = plottest::Lines(records, kBlack);
  EXPECT_EQ(base, (std::vector<Line>{{{0, 79}, {100, 79}}, {{0, 79}, {100, 79}}}));
  // Without the gap bitmap the gaps take the graph colour.
  {
    CResourceModuleScope withoutWorkbench(AfxGetInstanceHandle());
    EXPECT_EQ(plottest::Fills(window.Draw(false), kGreen).size(), 2u);
  }
  EXPECT_EQ(Reports(), 0);
  window.DestroyWindow();
}

TEST_F(BodyPositionPlot, BeforeAnArrayEveryItemReadsAsTheFirstPosition) {
  BposProbe window("Lage", "Bpos", 5, kBposNames);
  Build(window, {3, 3, 3, 3}, 4, 40);
  window.SetValueBuffer(nullptr);
  const std::vector<Line> lines = plottest::Lines(window.Draw(false), kGreen);
  ASSERT_FALSE(lines.empty());
  for (const Line& l : lines) EXPECT_EQ(l.first.y, Row(0));
  window.DestroyWindow();
}

TEST_F(BodyPositionPlot, OnePositionDrawsNoRowAndDividesByNothing) {
  BposProbe window("Lage", "Bpos", 1, kBposNames);
  graphtest::Fill(codes, {0, 0, -1, 0});
  window.SetStyle(31);
  window.SetXDataRange(0, 3, 1);
  window.SetAutoModeOn(FALSE);
  window.SetValueBuffer(&codes);
  // The base reports a single row and keeps it.
  window.SetNumYDataItem(1);
  window.SetColor(kGreen);
  ASSERT_TRUE(window.Create("Lage", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 120), &host, 20));
  window.SetLargeFont(0);
  window.SetXRange(0, 3);
  // No name is written and no tick drawn left of the Y axis line.
  const std::vector<platform::ui::DrawRecord> axes = window.Draw(false, true);
  for (const graphtest::DrawnText& t : graphtest::TextsOf(axes)) EXPECT_NE(std::string(t.text), "Aufrecht");
  // The gap is still filled and the items lie on the lowest row.
  const std::vector<platform::ui::DrawRecord> plot = window.Draw(false);
  EXPECT_EQ(plottest::Fills(plot, 0, true).size(), 1u);
  EXPECT_FALSE(plottest::Lines(plot, kGreen).empty());
  window.DestroyWindow();
}

TEST_F(BodyPositionPlot, TheOverflowPlotDrawsOneStrokePerPixelColumn) {
  // 3,600 items on 600 pixels: six a column; column 10 holds codes 1 to 3, the others one code each.
  std::vector<int> table(3600);
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<int>(i / 6 % 5);
  const int column10[6] = {2, 3, -1, 1, -2, 2};
  // The column of item x is floor((x + 1) / 6): items 59 to 64 form column 10.
  for (int i = 0; i < 6; ++i) table[59 + i] = column10[i];
  BposProbe window("Lage", "Bpos", 5, kBposNames);
  Build(window, table, 3600, 600);
  ASSERT_FALSE(window.CanShowCursorVal());
  const std::vector<Line> lines = plottest::Lines(window.Draw(true), kGreen);
  auto has = [&](Line l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  EXPECT_TRUE(has({{10, Row(3)}, {10, Row(1)}}));
  EXPECT_TRUE(has({{10, Row(1)}, {11, Row(1)}}));
  EXPECT_LE(lines.size(), 3u * 601);
  // The cursor's column: the first known code among its items, without the leading blanks.
  window.DisplayCursor(61, 0);
  EXPECT_EQ(window.GetCursorOverflowCode(), 2);
  EXPECT_EQ(Reports(), 0);
  // Entered while the items fit the pixels, the overflow plot reports and draws on.
  window.SetXRange(0, 99);
  window.Draw(true);
  EXPECT_GE(Reports(), 1);
  window.DestroyWindow();
}

TEST_F(BodyPositionPlot, TheRowsAxisWritesTheNamesAtTheirTicks) {
  BposProbe window("Lage", "Bpos", 5, kBposNames);
  Build(window, std::vector<int>(60, 1), 60, 400, 31);
  const std::vector<platform::ui::DrawRecord> records = window.Draw(false, true);
  const int yAxis = static_cast<int>(window.GetYAxisPlacement());
  const int tick = std::min(graphtest::TextSize(window, window.GetTitleFont(), "0").cx,
                            window.TickLength());
  const int top = static_cast<int>(window.GetTitlePlacement());
  CRect client;
  window.GetClientRect(&client);
  const double h = client.Height() - static_cast<int>(window.GetXAxisPlacement()) - top;
  std::vector<int> ticks;
  for (const Line& l : plottest::Lines(records))
    if (l.first.x == yAxis - 1 && l.second.x == yAxis - tick && l.first.y == l.second.y) ticks.push_back(l.first.y);
  const int bottom = client.Height() - static_cast<int>(window.GetXAxisPlacement());
  std::vector<int> expected = {top, bottom};
  for (int k = 2; k <= 4; ++k) expected.push_back(top + static_cast<int>(std::ceil((k - 1) * h / 4)));
  EXPECT_EQ(ticks, expected);
  std::vector<std::string> names;
  for (const graphtest::DrawnText& t : graphtest::TextsOf(records))
    // Right-aligned: each ends 2 pixels left of the ticks.
    if (t.at.x + graphtest::TextSize(window, window.GetTitleFont(), t.text.c_str()).cx == yAxis - tick - 2)
      names.push_back(t.text);
  EXPECT_EQ(names, (std::vector<std::string>{"R\xFC" "cken", "Aufrecht", "Rechts", "Links", "Bauch"}));
  window.DestroyWindow();
}

TEST_F(BodyPositionPlot, APrintedPageEndsItsGapsAtItsLastItem) {
  testsupport::TempFolder folder("bposprint");
  const RECT area{0, 0, 4800, 800};
  // A page of 10 items, 480 printer pixels each, of which the data fill 6: items 3 to 5 without position.
  BposProbe window("Lage", "Bpos", 5, kBposNames);
  Build(window, {1, 2, 2, -1, -1, -1}, 10, 100);
  window.SetXRange(0, 9);
  const std::vector<platform::ui::DrawRecord> page = plottest::PrintPdfPage(window, folder, 1, area);
  const std::vector<CRect> gaps = plottest::Fills(page, 0, true);
  ASSERT_EQ(gaps.size(), 1u);
  EXPECT_EQ(gaps[0].left, 3 * 480);
  EXPECT_EQ(gaps[0].right, 6 * 480);
  // The step line in the graph colour; without the X axis the base line on the plot's bottom edge, black.
  EXPECT_FALSE(plottest::Lines(page, kGreen).empty());
  bool base = false;
  for (const Line& l : plottest::Lines(page, kBlack)) base |= l.first.x == 0 && l.second.x == area.right && l.first.y == l.second.y;
  EXPECT_TRUE(base);

  // 3,600 items on the same page: the overflow page fills its gap over the run length x pixels per item.
  std::vector<int> table(3600, 2);
  std::fill(table.begin() + 3000, table.end(), -1);
  BposProbe many("Lage", "Bpos", 5, kBposNames);
  Build(many, table, 3600, 600);
  const std::vector<CRect> runs = plottest::Fills(plottest::PrintPdfPage(many, folder, 1, area), 0, true);
  ASSERT_EQ(runs.size(), 1u);
  // About 4/3 printer pixels an item (the page's ratio is the printer's, within a pixel over the run).
  const double perItem = 4800.0 / 3600;
  EXPECT_NEAR(runs[0].left, 3000 * perItem, 2);
  EXPECT_NEAR(runs[0].Width(), 600 * perItem, 2);
  EXPECT_EQ(Reports(), 0);
  window.DestroyWindow();
  many.DestroyWindow();
}

TEST_F(BodyPositionPlot, WithoutPositionsNothingIsPrintedInTheTitle) {
  testsupport::TempFolder folder("bpostitle");
  BposProbe window("Lage", "Bpos", 0, nullptr);
  Build(window, {0, 0}, 2, 100, 31);
  for (const graphtest::DrawnText& t : graphtest::TextsOf(plottest::PrintPdfPage(window, folder, 1, RECT{0, 0, 4800, 800})))
    EXPECT_TRUE(t.text != "Bpos" && t.text != "Lage") << t.text;
  window.DestroyWindow();
}

TEST_F(BodyPositionPlot, FailedPreconditionsAreReportedAndDrawingGoesOn) {
  BposProbe window("Lage", "Bpos", 5, kBposNames);
  Build(window, {1, 7, 2, 2}, 4, 100, 31);
  ASSERT_TRUE(window.CanShowCursorVal());
  graphtest::ExpectReported(window, 4, asserts,
                            {{"a cursor code not below the position count", [&] { window.DisplayCursor(1, 0); }}});
  // The window still paints.
  EXPECT_FALSE(plottest::Lines(window.Draw(false), kGreen).empty());
  window.DestroyWindow();
}
