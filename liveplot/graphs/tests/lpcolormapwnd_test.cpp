// The colour map as the time-frequency window uses it, on a window of the test's own that derives from it:
// the inverting cursor cross, the Y values of client rows, the colours of values, the read-out of a
// compressed map, the mouse tools, the brush drawings and the printed page.
#include "liveplot/graphs/lpcolormapwnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "graphlinkstest.h"
#include "graphtest.h"
#include "platform/ui/moduleresources.h"
#include "plotwindowtest.h"
#include "testsupport/tempfolder.h"

// Named, not anonymous: the fixture holds its types, and the tests share a translation unit with others.
namespace colormap {

using platform::ui::DrawRecord;

constexpr double kNone = CRawBaseWnd::kNoValue;
constexpr char kUnit[] = "LPColormapWnd";

// The colour map over the test's cells: columns[k] is the data column of item k (1 beyond the table, and
// for every item without one), value(x, y) the value of a cell.
class TestMap : public CLPColormapWnd {
 public:
  double EvalXY(double x, double y) override { return value(x, y); }
  short GetColumnAt(double x) override {
    const double k = std::floor(x);
    return k >= 0 && k < static_cast<double>(columns.size()) ? columns[static_cast<size_t>(k)] : 1;
  }
  void DisplayWindowTitle(BOOL) override { ++titles; }
  void RedrawXYCoordinates(CDC*) override {}
  void RedrawCoordinates(CDC* dc) override {
    if (paintHiddenCursor && !m_bCursorVisible) DoPaintingCursor(dynamic_cast<CPaintDC*>(dc));
  }
  // A text of its own, to be found in what the page draws.
  void PrDisplayWindowTitle(CDC* dc) override {
    titleMapMode = dc->GetMapMode();
    titleOrigin = dc->GetViewportOrg();
    dc->TextOut(0, 0, "Titel");
  }
  BOOL IsAnnotationAt(double x) override {
    return std::find(annotated.begin(), annotated.end(), x) != annotated.end() ? TRUE : FALSE;
  }
  BOOL GetNextXTick(double from, double to, double& x) override {
    if (!tickBeforePage) return CLPColormapWnd::GetNextXTick(from, to, x);
    // One tick, before the page.
    tickBeforePage = false;
    x = from - 1;
    return TRUE;
  }

  using CLPColormapWnd::CanShowCursorVal;
  using CLPColormapWnd::DoDrawPlot;
  using CLPColormapWnd::PrDoDrawPlot;
  using CLPColormapWnd::PrGetTitlePlacement;
  using CLPColormapWnd::PrGetXAxisPlacement;
  using CLPColormapWnd::PrGetYAxisPlacement;
  using CLPColormapWnd::SetBaseMapMode;

  std::vector<short> columns;
  std::vector<double> annotated;
  std::function<double(double x, double y)> value = [](double x, double y) { return x + y; };
  int titles = 0;
  bool paintHiddenCursor = false;
  bool tickBeforePage = false;
  int titleMapMode = 0;
  CPoint titleOrigin{-1, -1};
};

// 32 colours, each of its own.
std::vector<COLORREF> Colours() {
  std::vector<COLORREF> colours;
  for (int i = 0; i < 32; ++i) colours.push_back(RGB(8 * i, 200 - 6 * i, 40 + 5 * i));
  return colours;
}

// A window of the map's geometry: its bands (style bits), their placements and the plot's size.
struct Geometry {
  DWORD style = 0x1F;
  int yAxis = 30, title = 20, xAxis = 20;
  int plotWidth = 100, plotHeight = 100;
};

class ColormapWindow : public graphtest::GraphTest {
 protected:
  // The map over items 0 to items - 1, all of them shown, the grid 0 to `highest` a row each `step`, the
  // shown Y range 0 to highest, 32 colours over the values 0 to 200; made in `parent` (the host when null)
  // and painted.
  void Make(TestMap& map, const Geometry& g, int items, double highest, double step = 1, CWnd* parent = nullptr) {
    map.SetStyle(g.style);
    map.SetXDataRange(0, items - 1, 1);
    map.SetAutoModeOn(FALSE);
    map.SetXRange(0, items - 1);
    map.SetYGrid(0, highest, step);
    map.SetYRange(0, highest);
    map.SetNumColors(32);
    map.SetColorTable(colours.data());
    map.SetValueRange(0, 200);
    const int width = g.plotWidth + ((g.style & CRawBaseWnd::YAxisBand) ? g.yAxis : 0);
    const int height = g.plotHeight + ((g.style & CRawBaseWnd::XAxisBand) ? g.xAxis : 0) +
                       ((g.style & CRawBaseWnd::TitleBand) ? g.title : 0);
    ASSERT_TRUE(map.Create("map", WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), parent ? parent : &host, 10));
    map.SetYAxisPlacement(g.yAxis);
    map.SetTitlePlacement(g.title);
    map.SetXAxisPlacement(g.xAxis);
    Paint(map);
  }
  int MapReports() const {
    return static_cast<int>(std::count(asserts.Units().begin(), asserts.Units().end(), std::string(kUnit)));
  }

  std::vector<COLORREF> colours = Colours();
};

// The pixels of a picture that differ from another's.
std::vector<CPoint> Changed(const uitest::WindowPicture& before, const uitest::WindowPicture& after) {
  std::vector<CPoint> changed;
  for (int y = 0; y < after.height; ++y)
    for (int x = 0; x < after.width; ++x)
      if (before.At(x, y) != after.At(x, y)) changed.emplace_back(x, y);
  return changed;
}

// The pixels of a cursor cross at client column `column` and row `row` over the plot (left, top, right,
// bottom), the crossing left out, in the order Changed lists them.
std::vector<CPoint> Cross(const CRect& plot, int column, int row) {
  std::vector<CPoint> cross;
  for (int y = plot.top; y < plot.bottom; ++y) {
    if (y == row) {
      for (int x = plot.left; x < plot.right; ++x)
        if (x != column) cross.emplace_back(x, y);
    } else {
      cross.emplace_back(column, y);
    }
  }
  return cross;
}


// The fills of a recording (PATCOPY blits), in the order drawn.
struct Fill {
  CRect rect;
  COLORREF color;  // of a solid brush
  bool pattern;
  bool operator==(const Fill& other) const {
    return rect.EqualRect(&other.rect) && pattern == other.pattern && (pattern || color == other.color);
  }
};
std::ostream& operator<<(std::ostream& out, const Fill& f) {
  out << "(" << f.rect.left << "," << f.rect.top << ")-(" << f.rect.right << "," << f.rect.bottom << ")";
  if (f.pattern) return out << " pattern";
  char colour[16];
  std::snprintf(colour, sizeof colour, " %06X", static_cast<unsigned>(f.color));
  return out << colour;
}
std::vector<Fill> Fills(const std::vector<DrawRecord>& records) {
  std::vector<Fill> fills;
  for (const DrawRecord& r : records) {
    if (r.kind != DrawRecord::Kind::Blt || r.rop != PATCOPY) continue;
    CRect rect(r.rect);
    rect.NormalizeRect();
    fills.push_back({rect, r.brush.color, r.brush.style == BS_PATTERN});
  }
  return fills;
}

// ---------------------------------------------------------------------------------------------------------
// The cursor cross

TEST_F(ColormapWindow, TheCursorCrossInvertsAColumnAndARowAndGivesEveryPixelBack) {
  // A pixel an item and a pixel a row: the plot is client (30, 20) to (130, 120), item x in column 30 + x,
  // value y in row 119 - y.
  TestMap map;
  Make(map, Geometry(), 100, 99);
  const CRect plot(30, 20, 130, 120);
  const uitest::WindowPicture bare = uitest::GrabWindow(map.m_hWnd);
  map.titles = 0;
  map.DisplayCursor(40, 25);
  const uitest::WindowPicture shown = uitest::GrabWindow(map.m_hWnd);
  const std::vector<CPoint> cross = Cross(plot, 70, 94);
  EXPECT_EQ(Changed(bare, shown), cross);
  for (const CPoint& p : cross)
    ASSERT_EQ(shown.At(p.x, p.y), bare.At(p.x, p.y) ^ RGB(255, 50, 50)) << p.x << "," << p.y;
  EXPECT_EQ(map.titles, 1);

  // A paint draws it again after the map, within what it paints: the whole window, or a strip across it.
  map.Invalidate();
  Paint(map);
  EXPECT_TRUE(Changed(shown, uitest::GrabWindow(map.m_hWnd)).empty());
  map.InvalidateRect(CRect(50, 60, 80, 100), FALSE);
  Paint(map);
  EXPECT_TRUE(Changed(shown, uitest::GrabWindow(map.m_hWnd)).empty());

  // Hidden, and moved away from its column and its row: every other pixel is given back.
  map.titles = 0;
  map.HideCursor();
  EXPECT_TRUE(Changed(bare, uitest::GrabWindow(map.m_hWnd)).empty());
  EXPECT_FALSE(map.IsCursorVisible());
  EXPECT_EQ(map.titles, 1);
  map.DisplayCursor(40, 25);
  map.titles = 0;
  map.DisplayCursor(60, 70);
  EXPECT_EQ(Changed(bare, uitest::GrabWindow(map.m_hWnd)), Cross(plot, 90, 49));
  EXPECT_EQ(map.titles, 2);

  // Calls that change nothing: the same place, a time before the data, or outside the view.
  map.SetXDataRange(10, 99, 1);
  Paint(map);
  const uitest::WindowPicture before = uitest::GrabWindow(map.m_hWnd);
  map.titles = 0;
  for (const double x : {60.0, 5.0, 120.0, -1.0}) {
    map.DisplayCursor(x, x == 60 ? 70 : 30);
    EXPECT_EQ(map.GetCursor(), 60) << x;
    EXPECT_EQ(map.GetCursorY(), 70) << x;
  }
  EXPECT_TRUE(Changed(before, uitest::GrabWindow(map.m_hWnd)).empty());
  EXPECT_EQ(map.titles, 0);
  EXPECT_EQ(MapReports(), 0);
}

TEST_F(ColormapWindow, TheCursorsRowIsRaisedIntoTheGridAndTheViewAndItsColumnIsAPixelOfACompressedMap) {
  const CRect plot(30, 20, 130, 120);
  // The horizontal line at max(y, grid lowest, Y low), at most Y high.
  const struct {
    double gridLowest, yLow, y, row;
  } rows[] = {{10, 0, -5, 10}, {10, 20, -5, 20}, {0, 0, 150, 99}, {0, 0, 99, 99}, {10, 0, 33, 33}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "grid from " << r.gridLowest << ", Y from " << r.yLow << ", y " << r.y);
    TestMap map;
    Make(map, Geometry(), 100, 99);
    map.SetYGrid(r.gridLowest, 99, 1);
    map.SetYRange(r.yLow, 99);
    Paint(map);
    const uitest::WindowPicture bare = uitest::GrabWindow(map.m_hWnd);
    map.DisplayCursor(40, r.y);
    EXPECT_EQ(map.GetCursorY(), r.row);
    // The row of value v: floor((v - Y low) * 99 / (99 - Y low)) from the bottom.
    const int up = static_cast<int>(std::floor((r.row - r.yLow) * 99 / (99 - r.yLow)));
    EXPECT_EQ(Changed(bare, uitest::GrabWindow(map.m_hWnd)), Cross(plot, 70, 119 - up));
    map.DestroyWindow();
  }

  // 250 items over 100 pixel columns: item x in column floor((x + 1) * 0.4), at most the last.
  TestMap map;
  Make(map, Geometry(), 250, 99);
  ASSERT_FALSE(map.CanShowCursorVal());
  const uitest::WindowPicture bare = uitest::GrabWindow(map.m_hWnd);
  const struct {
    double x;
    int column;
  } columns[] = {{0, 0}, {1, 0}, {10, 4}, {123, 49}, {248, 99}, {249, 99}};
  for (const auto& c : columns) {
    map.DisplayCursor(c.x, 50);
    EXPECT_EQ(Changed(bare, uitest::GrabWindow(map.m_hWnd)), Cross(plot, 30 + c.column, 69)) << c.x;
  }
  EXPECT_EQ(MapReports(), 0);
}

// ---------------------------------------------------------------------------------------------------------
// Rows, colours and the read-out

TEST_F(ColormapWindow, ClientRowsGiveYValuesAndTheRowsFitThePlotWhenEachGetsAPixel) {
  // A client 200 pixels high with a title and an X axis of 20 each: a plot of 160 rows (20 to 179).
  TestMap map;
  Geometry g;
  g.plotHeight = 160;
  Make(map, g, 100, 128);
  const struct {
    int y;
    double value;
  } values[] = {{0, 128}, {20, 128}, {21, 159 * 128 / 159.0}, {100, 80 * 128 / 159.0}, {179, 128 / 159.0},
                {180, 0}, {199, 0},  {400, 0}};
  for (const auto& v : values) EXPECT_DOUBLE_EQ(map.ClientToYValue(v.y), v.value) << v.y;

  // Rows of the shown Y range against the 160 pixel rows.
  const struct {
    double lowest, highest, step, yHigh;
    bool fit;
    double ratio;
  } grids[] = {{0, 128, 1, 128, true, 160 / 129.0},  {0, 128, 0.5, 128, false, 160 / 257.0},
               {0, 200, 1, 159, true, 1},           {0, 200, 1, 160, false, 160 / 161.0},
               {64, 64, 0, 128, true, 160}};
  for (const auto& r : grids) {
    SCOPED_TRACE(testing::Message() << "grid " << r.lowest << " to " << r.highest << " by " << r.step);
    map.SetYGrid(r.lowest, r.highest, r.step);
    map.SetYRange(0, r.yHigh);
    EXPECT_EQ(map.CanShowCursorYVal() != FALSE, r.fit);
    EXPECT_DOUBLE_EQ(map.GetPxlToYUnitRatio(), r.ratio);
  }
  // A grid of one row maps and paints as one row.
  CClientDC dc(&map);
  ASSERT_TRUE(map.SetBaseMapMode(&dc));
  EXPECT_EQ(dc.GetWindowExt().cy, -1);
  map.DisplayCursor(50, 64);
  Paint(map);
  EXPECT_EQ(MapReports(), 0);
}

TEST_F(ColormapWindow, ValuesTakeTheirColoursLevelByLevelAndEqualEndsSplitAtTheirValue) {
  TestMap map;
  std::vector<COLORREF> eight(colours.begin(), colours.begin() + 8);
  map.SetNumColors(8);
  map.SetColorTable(eight.data());
  // 8 colours over 10 to 50: a level every 5.
  map.SetValueRange(10, 50);
  const struct {
    double v;
    int level;
  } levels[] = {{-1e300, 0}, {0, 0},  {10, 0},  {14.99, 0}, {15, 1},      {30, 4},
                {44.99, 6}, {45, 7}, {49.99, 7}, {50, 7},   {1e300, 7}, {INFINITY, 7}};
  for (const auto& l : levels) EXPECT_EQ(map.ValueToColor(l.v), eight[static_cast<size_t>(l.level)]) << l.v;
  // Equal ends: the first colour at and below them, the last above.
  map.SetValueRange(20, 20);
  const struct {
    double v;
    int level;
  } split[] = {{-5, 0}, {19.99, 0}, {20, 0}, {20.01, 7}, {1e9, 7}};
  for (const auto& l : split) EXPECT_EQ(map.ValueToColor(l.v), eight[static_cast<size_t>(l.level)]) << l.v;
  // A value exactly on a level's lower boundary takes that level, over ranges whose colours per unit have
  // no exact binary value: 32 colours over 49 units put level k at 49 k / 32 above the low end.
  map.SetNumColors(32);
  map.SetColorTable(colours.data());
  const struct {
    double low, high, v;
    int level;
  } boundaries[] = {{0, 49, 1.53125, 1},  {0, 49, 12.25, 8},      {0, 49, 21.4375, 14}, {0, 49, 12.2499, 7},
                    {-10, 39, 2.25, 8},   {-10, 39, -8.46875, 1}, {0, 98, 24.5, 8},     {0, 100, 3.125, 1}};
  for (const auto& b : boundaries) {
    map.SetValueRange(b.low, b.high);
    EXPECT_EQ(map.ValueToColor(b.v), colours[static_cast<size_t>(b.level)])
        << b.v << " in " << b.low << " .. " << b.high;
  }
  EXPECT_EQ(MapReports(), 0);
}

TEST_F(ColormapWindow, TheReadOutOfACompressedMapTakesTheFirstItemWithAValueInTheCursorsColumn) {
  // 250 items over 100 pixel columns: items 9 to 11 make column 4, 12 and 13 column 5.
  TestMap map;
  Make(map, Geometry(), 250, 99);
  std::vector<double> without;
  map.value = [&](double x, double y) {
    return std::find(without.begin(), without.end(), x) != without.end() ? kNone : x * 1000 + y;
  };
  const struct {
    const char* what;
    std::vector<double> without;
    double cursor;
    double value, first, last;
  } cases[] = {
      {"the cursor's item", {}, 9, 9030, 9, 11},
      {"the next item", {10}, 10, 11030, 9, 11},
      {"an item before the cursor", {10, 11}, 10, 9030, 9, 11},
      {"none in the column", {9, 10, 11}, 10, kNone, 9, 11},
      {"the last column's items", {}, 248, 248030, 247, 249},
  };
  for (const auto& c : cases) {
    without = c.without;
    map.DisplayCursor(c.cursor, 30);
    double first = -1, last = -1;
    EXPECT_EQ(map.GetCursorValue(first, last), c.value) << c.what;
    EXPECT_EQ(first, c.first) << c.what;
    EXPECT_EQ(last, c.last) << c.what;
  }
  EXPECT_EQ(MapReports(), 0);

  // What it needs; the call goes on after each report.
  const struct {
    const char* what;
    std::function<void()> arrange;
  } preconditions[] = {
      {"a plot of a pixel an item and a row", [&] { map.SetXRange(0, 99); }},
      {"no cursor", [&] { map.HideCursor(); }},
      {"a cursor beyond the data", [&] { map.SetXDataRange(0, 200, 1); map.DisplayCursor(230, 30); }},
      {"a cursor above the grid", [&] { map.SetYGrid(0, 50, 1); map.DisplayCursor(100, 80); }},
  };
  for (const auto& p : preconditions) {
    map.SetXDataRange(0, 249, 1);
    map.SetXRange(0, 249);
    map.SetYGrid(0, 99, 1);
    map.DisplayCursor(10, 30);
    p.arrange();
    const int before = MapReports();
    double first = 0, last = 0;
    map.GetCursorValue(first, last);
    EXPECT_GT(MapReports(), before) << p.what;
  }
}

// ---------------------------------------------------------------------------------------------------------
// The mouse

TEST_F(ColormapWindow, TheMouseToolsMoveTheCrossOrDragASectionInTheWindowItself) {
  graphtest::GraphLinks links(host);
  TestMap map;
  // Client x is item x - 30, client y the value 120 - y; the data end at 89 and the grid at 80.
  Make(map, Geometry(), 100, 99, 1, links.view);
  map.SetXDataRange(0, 89, 1);
  map.SetYGrid(0, 80, 1);
  map.SetCurrentTool(1);
  uitest::MouseDown(map.m_hWnd, CPoint(60, 70));
  EXPECT_EQ(CWnd::GetCapture(), &map);
  EXPECT_EQ(map.GetCursor(), 30);
  EXPECT_EQ(map.GetCursorY(), 50);
  uitest::MouseMove(map.m_hWnd, CPoint(80, 40), MK_LBUTTON);
  EXPECT_EQ(map.GetCursor(), 50);
  EXPECT_EQ(map.GetCursorY(), 80);
  uitest::MouseUp(map.m_hWnd, CPoint(80, 40));
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  // Without the button the cross stays; beyond the data and the grid it stops at their ends.
  uitest::MouseMove(map.m_hWnd, CPoint(90, 90));
  EXPECT_EQ(map.GetCursor(), 50);
  uitest::Click(map.m_hWnd, CPoint(125, 21));
  EXPECT_EQ(map.GetCursor(), 89);
  EXPECT_EQ(map.GetCursorY(), 80);

  map.SetCurrentTool(2);
  uitest::MouseDown(map.m_hWnd, CPoint(40, 70));
  EXPECT_EQ(CWnd::GetCapture(), &map);
  EXPECT_TRUE(map.IsFrameSectionActive());
  EXPECT_EQ(map.GetSectionStartXValue(), 10);
  uitest::MouseMove(map.m_hWnd, CPoint(90, 70), MK_LBUTTON);
  double from = 0, to = 0;
  map.GetFrameSection(from, to);
  EXPECT_EQ(from, 10);
  EXPECT_EQ(to, 60);
  uitest::MouseUp(map.m_hWnd, CPoint(100, 75));
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  EXPECT_FALSE(map.IsFrameSectionActive());
  ASSERT_TRUE(map.IsSectionMarked());
  map.GetRectSection(from, to);
  EXPECT_EQ(from, 10);
  EXPECT_EQ(to, 70);

  map.HideCursor();
  map.HideSection();
  for (const int tool : {0, 3}) {
    map.SetCurrentTool(tool);
    uitest::MouseDown(map.m_hWnd, CPoint(60, 70));
    EXPECT_EQ(CWnd::GetCapture(), nullptr) << tool;
    uitest::MouseMove(map.m_hWnd, CPoint(80, 70), MK_LBUTTON);
    uitest::MouseUp(map.m_hWnd, CPoint(80, 70));
    EXPECT_FALSE(map.IsCursorVisible()) << tool;
    EXPECT_FALSE(map.IsFrameSectionActive() || map.IsSectionMarked()) << tool;
  }
  // The map's own tools act on the window alone, not through the workspace.
  EXPECT_TRUE(links.Take().empty());
  EXPECT_EQ(MapReports(), 0);
}

// ---------------------------------------------------------------------------------------------------------
// The brush drawings

class BrushDrawing : public ColormapWindow {
 protected:
  // The drawing's fills and lines, on a context of the map in its base mapping.
  void Draw(TestMap& map, void (TestMap::*draw)(CDC*)) {
    uitest::DrawingRecorder recorder(map.m_hWnd);
    {
      CClientDC dc(&map);
      ASSERT_TRUE(map.SetBaseMapMode(&dc));
      (map.*draw)(&dc);
    }
    fills = Fills(recorder.Records());
    lines = plottest::Lines(recorder.Records());
  }
  // The fills of a column of cells from the bottom, x to x + width, of rows `height` pixels high with the
  // values of item `item` at the Y values given.
  std::vector<Fill> Column(TestMap& map, int x, int width, int height, double item, const std::vector<double>& ys) {
    std::vector<Fill> cells;
    for (size_t j = 0; j < ys.size(); ++j) {
      const int bottom = plotHeight - static_cast<int>(j) * height;
      cells.push_back({CRect(x, bottom - height, x + width, bottom), map.ValueToColor(map.value(item, ys[j])), false});
    }
    return cells;
  }
  Fill Gap(int x, int width) { return {CRect(x, 0, x + width, plotHeight), 0, true}; }
  // A plot `width` pixels wide that is the whole client area: no band is shown or has a placement (the
  // rows are counted against the client height less the placements stored).
  Geometry Bare(int width) const {
    Geometry g;
    g.style = 0;
    g.yAxis = g.title = g.xAxis = 0;
    g.plotWidth = width;
    g.plotHeight = plotHeight;
    return g;
  }

  int plotHeight = 8;
  std::vector<Fill> fills;
  std::vector<std::pair<CPoint, CPoint>> lines;
};

TEST_F(BrushDrawing, ACompressedMapFillsEachPixelColumnFromItsFirstItemWithAValue) {
  // 25 items over 10 pixel columns (style 0: the plot is the client area, the base line along the
  // bottom): columns of items {0, 1}, {2, 3}, {4, 5, 6}, {7, 8}, {9, 10, 11} and so on, the last one with
  // item 24 beyond the edge; 4 grid rows of 2 pixels.
  Geometry g = Bare(10);
  TestMap map;
  Make(map, g, 25, 3);
  map.value = [](double x, double y) { return (x == 0 || (x >= 4 && x <= 8)) ? kNone : x * 8 + y * 2; };
  Draw(map, &TestMap::DoDrawPlot);
  const std::vector<double> rows = {0, 1, 2, 3};
  std::vector<Fill> expected = Column(map, 0, 1, 2, 1, rows);
  for (const Fill& f : Column(map, 1, 1, 2, 2, rows)) expected.push_back(f);
  expected.push_back(Gap(2, 2));
  const std::pair<int, double> firstItems[] = {{4, 9}, {5, 12}, {6, 14}, {7, 17}, {8, 19}, {9, 22}};
  for (const auto& [column, item] : firstItems)
    for (const Fill& f : Column(map, column, 1, 2, item, rows)) expected.push_back(f);
  EXPECT_EQ(fills, expected);

  // 32 grid rows over 8 pixel rows: pixel row i shows grid row 4 i.
  map.SetYGrid(0, 31, 1);
  map.SetYRange(0, 31);
  ASSERT_FALSE(map.CanShowCursorYVal());
  Draw(map, &TestMap::DoDrawPlot);
  ASSERT_EQ(fills.size(), 8u * 8 + 1);
  EXPECT_EQ(std::vector<Fill>(fills.begin(), fills.begin() + 8),
            Column(map, 0, 1, 1, 1, {0, 4, 8, 12, 16, 20, 24, 28}));
  EXPECT_EQ(MapReports(), 0);
}

TEST_F(BrushDrawing, AMapOfAPixelColumnAnItemFillsACellPerItemAndItsZeroRowWhereItShows) {
  // 10 items of 2 pixels; items 3 and 4 and those beyond the data (8 and 9) without values.
  Geometry g = Bare(20);
  TestMap map;
  Make(map, g, 10, 3);
  map.SetXDataRange(0, 7, 1);
  map.value = [](double x, double y) { return (x == 3 || x == 4) ? kNone : x * 8 + y * 2; };
  Draw(map, &TestMap::PrDoDrawPlot);
  const std::vector<double> rows = {0, 1, 2, 3};
  std::vector<Fill> expected;
  for (const double item : {0.0, 1.0, 2.0})
    for (const Fill& f : Column(map, 2 * static_cast<int>(item), 2, 2, item, rows)) expected.push_back(f);
  expected.push_back(Gap(6, 4));
  for (const double item : {5.0, 6.0, 7.0})
    for (const Fill& f : Column(map, 2 * static_cast<int>(item), 2, 2, item, rows)) expected.push_back(f);
  expected.push_back(Gap(16, 4));
  EXPECT_EQ(fills, expected);

  // With annotations shown, the annotated items with values are marked in yellow over the whole height.
  map.annotated = {1, 4, 6};
  map.SetShowAnnotationsOn(TRUE);
  Draw(map, &TestMap::PrDoDrawPlot);
  ASSERT_EQ(fills.size(), expected.size() + 2);
  EXPECT_EQ(std::vector<Fill>(fills.begin(), fills.begin() + static_cast<long>(expected.size())), expected);
  EXPECT_EQ(std::vector<Fill>(fills.end() - 2, fills.end()),
            (std::vector<Fill>{{CRect(2, 0, 4, 8), RGB(255, 255, 0), false},
                               {CRect(12, 0, 14, 8), RGB(255, 255, 0), false}}));
  map.SetShowAnnotationsOn(FALSE);

  // 16 rows over 8 pixels: each pixel row the first of its two grid rows.
  map.SetYGrid(0, 15, 1);
  map.SetYRange(0, 15);
  Draw(map, &TestMap::PrDoDrawPlot);
  EXPECT_EQ(std::vector<Fill>(fills.begin(), fills.begin() + 8), Column(map, 0, 2, 1, 0, {0, 2, 4, 6, 8, 10, 12, 14}));
  // A grid of one value is one row over the whole height.
  map.SetYGrid(0, 0, 0);
  Draw(map, &TestMap::PrDoDrawPlot);
  EXPECT_EQ(std::vector<Fill>(fills.begin(), fills.begin() + 3),
            (std::vector<Fill>{Column(map, 0, 2, 8, 0, {0})[0], Column(map, 2, 2, 8, 1, {0})[0],
                               Column(map, 4, 2, 8, 2, {0})[0]}));

  // The zero row across the plot: with the base line on, when the X axis band is off or zero is shown.
  const struct {
    const char* what;
    DWORD style;
    double yLow, yHigh;
    BOOL baseLine;
    std::vector<std::pair<CPoint, CPoint>> lines;
  } zero[] = {
      {"no X axis band, zero at the bottom", 0, 0, 3, TRUE, {{CPoint(0, 8), CPoint(20, 8)}}},
      {"no X axis band, zero above the view", 0, -4, -1, TRUE, {{CPoint(0, 0), CPoint(20, 0)}}},
      {"the X axis band, zero shown", CRawBaseWnd::XAxisBand, -2, 1, TRUE, {{CPoint(0, 4), CPoint(20, 4)}}},
      {"the X axis band, zero above the view", CRawBaseWnd::XAxisBand, -4, -1, TRUE, {}},
      {"the base line off", 0, 0, 3, FALSE, {}},
  };
  for (const auto& z : zero) {
    TestMap rows;
    Geometry band = g;
    band.style = z.style;
    if (z.style & CRawBaseWnd::XAxisBand) band.xAxis = 6;
    Make(rows, band, 10, 3);
    rows.SetYGrid(z.yLow, z.yHigh, 1);
    rows.SetYRange(z.yLow, z.yHigh);
    rows.SetBaseLineOn(z.baseLine);
    Draw(rows, &TestMap::PrDoDrawPlot);
    EXPECT_EQ(lines, z.lines) << z.what;
    rows.DestroyWindow();
  }
  EXPECT_EQ(MapReports(), 0);
}

// ---------------------------------------------------------------------------------------------------------
// The printed page

class PrintedMap : public ColormapWindow {
 protected:
  // The page of the map's 10 items, all shown, in the print rectangle.
  std::vector<DrawRecord> Print(TestMap& map, const CRect& area = kArea) {
    return plottest::PrintPdfPage(map, folder, 1, area);
  }
  // A map of 10 items and the Y range 0 to 100, of the style given, with no bands to speak of.
  void MakePage(TestMap& map, DWORD style) {
    Geometry g;
    g.style = style;
    g.yAxis = 48;
    g.xAxis = 24;
    g.title = 20;
    Make(map, g, 10, 100);
  }

  // 10 items of 600 printer pixels, a plot of 1000 without bands.
  static inline const CRect kArea{600, 600, 6600, 1600};
  testsupport::TempFolder folder{"liveplot-colormap-print"};
};

TEST_F(PrintedMap, RunsOfEqualColumnsAndRowsPrintAsOneRectangleEach) {
  TestMap map;
  MakePage(map, 0);
  // One spectrum of four runs of equal values over the 1000 printer rows, Y 0.1 a row.
  map.value = [](double, double y) { return y < 24.95 ? 10 : y < 49.95 ? 60 : y < 74.95 ? 110 : 160; };
  std::vector<Fill> expected;
  const int bottoms[] = {1600, 1350, 1100, 850, 600};
  for (int k = 0; k < 4; ++k)
    expected.push_back({CRect(600, bottoms[k + 1], 6600, bottoms[k]), map.ValueToColor(10 + 50.0 * k), false});
  EXPECT_EQ(Fills(Print(map)), expected);

  // A page of the marked items 0 to 9 where the data begin at 2: items 0 and 1 print nothing; 2 and 3
  // without a column white, 4 to 6 in a gap the pattern, 7 to 9 a spectrum of one value.
  map.SetXDataRange(2, 9, 1);
  map.SetXRange(0, 9);
  map.SetRectSection(0, 9);
  map.columns = {5, 5, 0, 0, -1, -1, -1, 3, 3, 3};
  map.value = [](double, double) { return 120; };
  EXPECT_EQ(Fills(Print(map)),
            (std::vector<Fill>{{CRect(1800, 600, 3000, 1600), RGB(255, 255, 255), false},
                               {CRect(3000, 600, 4800, 1600), 0, true},
                               {CRect(4800, 600, 6600, 1600), map.ValueToColor(120), false}}));
  {
    // The search of the test program's own module alone, which has no bitmap 16413.
    CResourceModuleScope withoutWorkbench(AfxGetInstanceHandle());
    const std::vector<Fill> fills = Fills(Print(map));
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[1], (Fill{CRect(3000, 600, 4800, 1600), RGB(0, 0, 0), false}));
  }
  EXPECT_EQ(MapReports(), 0);
}

TEST_F(PrintedMap, TheAxesTicksLabelsAndTitleFollowTheStyleAndTheTickCounts) {
  const struct {
    const char* what;
    DWORD style;
    UINT xTicks;
    size_t xTickLines;
    std::vector<std::string> texts;
  } cases[] = {
      {"every band, one X tick", 0x1F, 1, 1, {"0", "100.0", "0", "Titel"}},
      {"every band, more X ticks than items", 0x1F, 20, 10,
       {"0", "9", "1", "2", "3", "4", "5", "6", "7", "8", "100.0", "0", "Titel"}},
      {"no title and no Y axis", 0x03, 2, 2, {"0", "9"}},
      {"no X axis band", 0x1C, 2, 0, {"100.0", "0", "Titel"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestMap map;
    MakePage(map, c.style);
    map.SetNumXTicks(c.xTicks);
    map.titleMapMode = 0;
    const std::vector<DrawRecord> records = Print(map);
    // The measures on the printer: Y axis b, X axis c, title d; e and f the print rectangle's.
    plottest::PdfPrinter printer(folder);
    CDC* dc = &printer.dc;
    const int b = (c.style & CRawBaseWnd::YAxisBand) ? static_cast<int>(map.PrGetYAxisPlacement(dc)) : 0;
    const int cx = (c.style & CRawBaseWnd::XAxisBand) ? static_cast<int>(map.PrGetXAxisPlacement(dc)) : 0;
    const int d = (c.style & CRawBaseWnd::TitleBand) ? static_cast<int>(map.PrGetTitlePlacement(dc)) : 0;
    const int e = kArea.Width(), f = kArea.Height();
    const CPoint o = kArea.TopLeft();
    // The axis lines in black: the X axis always, the Y axis with its band.
    using Segment = std::pair<CPoint, CPoint>;
    const std::vector<Segment> lines = plottest::Lines(records);
    std::vector<Segment> axes = {{o + CPoint(b, f - cx), o + CPoint(e, f - cx)}};
    if (c.style & CRawBaseWnd::YAxisBand) axes.push_back({o + CPoint(b, d), o + CPoint(b, f - cx)});
    ASSERT_GE(lines.size(), axes.size());
    EXPECT_EQ(std::vector<Segment>(lines.begin(), lines.begin() + static_cast<long>(axes.size())), axes);
    // The ticks: down from the X axis, tick 0 in the middle of the first item; left from the Y axis at the
    // top and the bottom of the plot.
    const int m = (e - b) / 10;
    size_t down = 0, left = 0;
    bool first = false;
    for (size_t i = axes.size(); i < lines.size(); ++i) {
      const auto& [from, to] = lines[i];
      if (from.x == to.x && from.y == o.y + f - cx && to.y > from.y) {
        ++down;
        first = first || from.x == o.x + b + m / 2;
      }
      if (from.y == to.y && from.x == o.x + b && to.x < from.x) {
        EXPECT_TRUE(from.y == o.y + d || from.y == o.y + f - cx) << from.y;
        ++left;
      }
    }
    EXPECT_EQ(down, c.xTickLines);
    EXPECT_EQ(first, c.xTickLines > 0);
    EXPECT_EQ(left, (c.style & CRawBaseWnd::YAxisBand) ? 2u : 0u);
    std::vector<std::string> texts;
    for (const DrawRecord* t : plottest::Texts(records)) texts.push_back(t->text);
    EXPECT_EQ(texts, c.texts);
    // The title last, in device pixels at the print rectangle; the page leaves the context so.
    if (c.style & CRawBaseWnd::TitleBand) {
      EXPECT_EQ(records.back().text, "Titel");
      EXPECT_EQ(map.titleMapMode, MM_TEXT);
      EXPECT_EQ(map.titleOrigin, o);
    }
    map.DestroyWindow();
  }
  EXPECT_EQ(MapReports(), 0);
}

// ---------------------------------------------------------------------------------------------------------
// Failed preconditions

TEST_F(PrintedMap, FailedPreconditionsAreReportedAndTheDrawingGoesOn) {
  TestMap map;
  MakePage(map, 0x1F);
  const struct {
    const char* what;
    std::function<bool()> drawn;
  } cases[] = {
      {"the compressed drawing of a map of a pixel column an item",
       [&] {
         uitest::DrawingRecorder recorder(map.m_hWnd);
         CClientDC dc(&map);
         map.SetBaseMapMode(&dc);
         map.DoDrawPlot(&dc);
         return !Fills(recorder.Records()).empty();
       }},
      {"the cursor painted without a cursor shown",
       [&] {
         map.HideCursor();
         map.paintHiddenCursor = true;
         const std::vector<DrawRecord> records = Painted(map);
         map.paintHiddenCursor = false;
         return !records.empty();
       }},
      {"a printed tick before the page's first X",
       [&] {
         map.SetXTicksMode(1);
         map.tickBeforePage = true;
         const std::vector<DrawRecord> records = Print(map);
         map.SetXTicksMode(0);
         return !records.empty() && records.back().text == "Titel";
       }},
  };
  for (const auto& c : cases) {
    const int before = MapReports();
    EXPECT_TRUE(c.drawn()) << c.what;
    EXPECT_GT(MapReports(), before) << c.what;
  }
}

}  // namespace colormap
