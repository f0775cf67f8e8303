#include "workbench/plot/mapwnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "testsupport/buildtree.h"
#include "testsupport/tempfolder.h"
#include "plotwindowtest.h"

namespace {

using platform::ui::DrawRecord;

using plottest::Fills;
using plottest::g_asserts;
using plottest::Lines;
using plottest::Texts;
using plottest::TitleTexts;

constexpr COLORREF kMapWndWhite = RGB(255, 255, 255);

const std::vector<COLORREF> kDefaultColours = {
    0x0000000B, 0x00000020, 0x00000035, 0x0000004A, 0x00000060, 0x00000075, 0x0000008A, 0x0000009F,
    0x000000B5, 0x000000CA, 0x000000DF, 0x000000F4, 0x00000BFF, 0x000020FF, 0x000035FF, 0x00004AFF,
    0x000060FF, 0x000075FF, 0x00008AFF, 0x00009FFF, 0x0000B5FF, 0x0000CAFF, 0x0000DFFF, 0x0000F4FF,
    0x0010FFFF, 0x0030FFFF, 0x0050FFFF, 0x0070FFFF, 0x008FFFFF, 0x00AFFFFF};

// The colour-map window as a deriving window makes it: the coordinates it must supply, and values of the
// test's own when it gives them (else the class's sample pattern).
class TestMapWnd : public CMapWnd {
 public:
  std::function<double(double x, double y, int raw)> values;
  long long evals = 0;

  void RedrawXYCoordinates(CDC*) override {}
  double Eval(double x, double y, int raw) override {
    ++evals;
    return values ? values(x, y, raw) : CMapWnd::Eval(x, y, raw);
  }

  using CMapWnd::CanShowCursorVal;
  using CMapWnd::ColorIndex;
  using CMapWnd::DoDrawOverflowPlot;
  using CMapWnd::GetNumYDataItem;
  using CMapWnd::IsYDataOverflow;
  using CMapWnd::IsYGroupDiscontinues;
  using CMapWnd::PrDoDrawOverflowPlot;
  using CMapWnd::PrIsYGroupDiscontinues;
  using CMapWnd::SwitchToScientificFmt;
};

class MapWindow : public plottest::WindowTest<TestMapWnd> {
 protected:
  MapWindow() : WindowTest("mapwnd") {}
  // The window with a client area of width x height over the x data 0 to dataMax (x step 1) showing
  // viewMin to viewMax, and the y data and view yMin to yMax in steps of yStep.
  void Make(int width, int height, DWORD style, double dataMax, double viewMin, double viewMax, double yMin,
            double yMax, double yStep) {
    map.SetYDataRange(yMin, yMax, yStep);
    map.SetYRange(yMin, yMax);
    MakeWindow(width, height, style, dataMax, viewMin, viewMax);
  }
  // The cells a recording fills in a column: solid PATCOPY fills whose device rectangle starts there, each
  // with its colour, top to bottom.
  static std::vector<std::pair<CRect, COLORREF>> Column(const std::vector<DrawRecord>& records, int x) {
    std::vector<std::pair<CRect, COLORREF>> cells;
    for (const DrawRecord& r : records) {
      if (r.kind == DrawRecord::Kind::Blt && r.rop == PATCOPY && r.brush.style == BS_SOLID && r.rect.left == x)
        cells.emplace_back(CRect(r.rect), r.brush.color);
    }
    std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.first.top < b.first.top; });
    return cells;
  }
  // The PATINVERT blits of a recording.
  static std::vector<const DrawRecord*> Inversions(const std::vector<DrawRecord>& records) {
    std::vector<const DrawRecord*> blits;
    for (const DrawRecord& r : records) {
      if (r.kind == DrawRecord::Kind::Blt && r.rop == PATINVERT) blits.push_back(&r);
    }
    return blits;
  }

  TestMapWnd& map = window;
};

// ---------------------------------------------------------------------------------------------------------
// The shared scales and the colour index

TEST_F(MapWindow, DefaultScalesHoldThirtyColoursAndThirtyTwoGreys) {
  std::vector<COLORREF> colours(map.CDSAGetNumColScale());
  map.CDSAGetColorScale(colours.data());
  EXPECT_EQ(colours, kDefaultColours);
  std::vector<COLORREF> greys(map.CDSAGetNumGrayScale());
  ASSERT_EQ(greys.size(), 32u);
  map.CDSAGetGrayScale(greys.data());
  const struct {
    size_t index;
    int v;
  } samples[] = {{0, 240}, {1, 233}, {10, 168}, {30, 23}, {31, 15}};
  for (const auto& s : samples) EXPECT_EQ(greys[s.index], RGB(s.v, s.v, s.v)) << s.index;
  for (size_t i = 1; i < greys.size(); ++i) EXPECT_LT(GetRValue(greys[i]), GetRValue(greys[i - 1]));
}

TEST_F(MapWindow, AScaleSetThroughOneWindowRecoloursAnotherAtItsNextRepaint) {
  Make(20, 20, 0, 19, 0, 19, 0, 1, 1);
  map.values = [](double, double, int) { return 0.75; };
  map.SetZScale(0, 1);
  TestMapWnd other;
  other.SetXDataRange(0, 9, 1);
  other.SetYDataRange(0, 1, 1);
  other.SetYRange(0, 1);
  ASSERT_TRUE(other.Create("other", WS_CHILD | WS_VISIBLE, CRect(0, 30, 10, 40), &host, 2));
  const COLORREF mine[] = {RGB(1, 2, 3), RGB(4, 5, 6)};
  other.CDSASetColorScale(2, mine);
  // The window that set it repaints; this one shows the new scale when it repaints next: 0.75 * 2 = 1.5.
  CRect update;
  other.GetUpdateRect(&update);
  EXPECT_FALSE(update.IsRectEmpty());
  EXPECT_EQ(Fills(Painted(), RGB(4, 5, 6)).size(), 20u * 2);
  EXPECT_TRUE(Fills(Painted(), kDefaultColours[22]).empty());
  const COLORREF greys[] = {RGB(9, 9, 9), RGB(8, 8, 8), RGB(7, 7, 7), RGB(6, 6, 6)};
  other.CDSASetGrayScale(4, greys);
  map.SetColorStyleOn(FALSE);
  EXPECT_EQ(Fills(Painted(), RGB(6, 6, 6)).size(), 20u * 2);

  // A scale without entries is refused, and the shared scale stays.
  g_asserts = 0;
  other.CDSASetColorScale(0, mine);
  other.CDSASetGrayScale(0, greys);
  EXPECT_EQ(g_asserts, 2);
  EXPECT_EQ(map.CDSAGetNumColScale(), 2u);
  EXPECT_EQ(map.CDSAGetNumGrayScale(), 4u);
  other.DestroyWindow();
}

TEST(MapScales, TheLastWindowTakesTheScalesWithIt) {
  uitest::StartToolkit();
  const COLORREF mine[] = {RGB(1, 2, 3)};
  {
    TestMapWnd first;
    first.CDSASetColorScale(1, mine);
    TestMapWnd second;
    EXPECT_EQ(second.CDSAGetNumColScale(), 1u);
    // The first goes; the scale lasts while the second exists.
  }
  TestMapWnd fresh;
  std::vector<COLORREF> colours(fresh.CDSAGetNumColScale());
  fresh.CDSAGetColorScale(colours.data());
  EXPECT_EQ(colours, kDefaultColours);
}

TEST(MapColourIndex, TheZScaleMapsOntoTheScaleAndNeverBeyond) {
  uitest::StartToolkit();
  TestMapWnd map;
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // The ends a window starts with, 0 and 0: values from 0 up take the last colour, below 0 the first.
  const struct {
    double z;
    int index;
  } defaults[] = {{0, 29}, {5, 29}, {-1e-9, 0}, {-7, 0}, {nan, -1}};
  for (const auto& c : defaults) EXPECT_EQ(map.ColorIndex(c.z), c.index) << c.z;
  map.SetZScale(-1, 1);
  const struct {
    double z;
    int index;
  } scaled[] = {{1, 29},  {-1, 0},  {-1 + 1e-9, 0}, {0, 15},    {0.9, 28},  {0.999, 29},
                {inf, 29}, {-inf, 0}, {1e300, 29},    {-1e300, 0}, {nan, -1}};
  for (const auto& c : scaled) EXPECT_EQ(map.ColorIndex(c.z), c.index) << c.z;
  // The grey scale's 32 entries.
  map.SetColorStyleOn(FALSE);
  EXPECT_EQ(map.ColorIndex(0), 16);
  EXPECT_EQ(map.ColorIndex(1), 31);
}

// ---------------------------------------------------------------------------------------------------------
// The normal plot

TEST_F(MapWindow, NormalPlotCellsRowsAndGapColumns) {
  // 7 rows (0 to 1.5 in quarters) on 100 pixels: cells ceil(100 / 7) = 15 pixels high from floor(100 j / 7)
  // = 0, 14, 28, 42, 57, 71, 85. The data 0.1 to 1.1: y 0 lies 0.1 outside, within half a step, and is
  // evaluated; 1.25 lies 0.15 outside and takes the window colour.
  map.SetYDataRange(0.1, 1.1, 0.25);
  map.SetYRange(0, 1.5);
  map.SetZScale(0, 1);
  std::set<double> asked;
  map.values = [&](double x, double y, int raw) {
    EXPECT_EQ(raw, 0);
    if (x == 0) asked.insert(y);
    // Column 3 has no value at the y data min: a gap over the whole height.
    if (x == 3 && y == 0.1) return CMapWnd::DISCONT;
    return y;
  };
  MakeWindow(100, 100, 0, 99, 0, 99);
  ASSERT_FALSE(map.IsYDataOverflow());
  const std::vector<DrawRecord> records = Painted();
  const std::vector<std::pair<CRect, COLORREF>> expected = {
      {CRect(0, 0, 1, 15), kMapWndWhite},                  // 1.5
      {CRect(0, 14, 1, 29), kMapWndWhite},                 // 1.25
      {CRect(0, 28, 1, 43), kDefaultColours[29]},    // 1.0
      {CRect(0, 43, 1, 58), kDefaultColours[22]},    // 0.75: 22.5
      {CRect(0, 57, 1, 72), kDefaultColours[15]},    // 0.5
      {CRect(0, 71, 1, 86), kDefaultColours[7]},     // 0.25: 7.5
      {CRect(0, 85, 1, 100), kDefaultColours[0]}};   // 0
  EXPECT_EQ(Column(records, 0), expected);
  EXPECT_EQ(asked, (std::set<double>{0, 0.1, 0.25, 0.5, 0.75, 1.0}));
  EXPECT_EQ(Fills(records, 0, true), std::vector<CRect>{CRect(3, 0, 4, 100)});
  EXPECT_TRUE(Column(records, 3).empty());
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(MapWindow, SampleGapsAndValuesThatAreNotNumbers) {
  Make(600, 60, 0, 999, 0, 599, 0, 1, 0.5);
  map.SetZScale(-1, 1);
  std::vector<DrawRecord> records = Painted();
  // The sample pattern's gaps, 101 to 149 and 301 to 499, are runs of the gap brush.
  EXPECT_EQ(Fills(records, 0, true), (std::vector<CRect>{CRect(101, 0, 150, 60), CRect(301, 0, 500, 60)}));
  // A value that is not a number counts as none: the window colour, or a gap at the y data min.
  map.values = [](double x, double y, int) { return (x == 7 && y == 0) || (x == 8 && y == 1) ? std::nan("") : 0.5; };
  records = Painted();
  EXPECT_EQ(Fills(records, 0, true), std::vector<CRect>{CRect(7, 0, 8, 60)});
  EXPECT_EQ(Column(records, 8).front(), std::make_pair(CRect(8, 0, 9, 20), kMapWndWhite));
}

TEST_F(MapWindow, WithoutRowsOrAValidZScaleOnlyGapsAndTheFrameShow) {
  Make(100, 60, CRawBaseWnd::XAxisBand, 99, 0, 99, 0, 1, 0.5);
  map.SetZScale(0, 1);
  map.values = [](double x, double, int) { return x < 10 ? CMapWnd::DISCONT : 0.5; };
  ASSERT_EQ(Fills(Painted(), kDefaultColours[15]).size(), 90u * 3);
  const int bottom = 60 - static_cast<int>(map.GetXAxisPlacement());
  // A z scale stored after its precondition failed, a y view without height, and no y step: the columns
  // with values are cleared, the gap run and the axis stay.
  const std::vector<std::function<void()>> breaks = {[&] { map.SetZScale(1, 1); },
                                                     [&] { map.SetYRange(1, 1); },
                                                     [&] { map.SetYDataRange(0, 1, 0); }};
  for (size_t i = 0; i < breaks.size(); ++i) {
    breaks[i]();
    const std::vector<DrawRecord> records = Painted();
    EXPECT_EQ(Fills(records, 0, true), std::vector<CRect>{CRect(0, 0, 10, bottom)}) << i;
    const std::vector<std::pair<CRect, COLORREF>> cleared = {{CRect(50, 0, 51, bottom), kMapWndWhite}};
    EXPECT_EQ(Column(records, 50), cleared) << i;
    const std::vector<std::pair<CPoint, CPoint>> lines = Lines(records);
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::make_pair(CPoint(0, bottom), CPoint(100, bottom))),
              lines.end())
        << i;
  }
  // The three setters, and the normal plot's report of the y step 0.
  EXPECT_EQ(g_asserts, 4);
}

TEST_F(MapWindow, MoreItemsThanPixelColumnsAreEachFilledOneUnitWide) {
  Make(50, 40, 0, 199, 0, 199, 0, 3, 1);
  const COLORREF scale[] = {RGB(10, 0, 0), RGB(20, 0, 0), RGB(30, 0, 0)};
  map.CDSASetColorScale(3, scale);
  map.SetZScale(0, 1);
  // Items alternate between the two ends of the z scale: a mean of them would take the middle colour.
  std::set<double> items;
  map.values = [&](double x, double y, int) {
    if (y == 2) items.insert(x);
    return static_cast<int>(x) % 2 == 0 ? 0.0 : 1.0;
  };
  ASSERT_FALSE(map.CanShowCursorVal());
  ASSERT_FALSE(map.IsYDataOverflow());
  const std::vector<DrawRecord> records = Painted();
  EXPECT_TRUE(Fills(records, RGB(20, 0, 0)).empty());
  // Four items a pixel column: the mapping lets one item of each reach it, and only those are asked for.
  std::vector<CRect> cells = Fills(records, RGB(10, 0, 0));
  const std::vector<CRect> odd = Fills(records, RGB(30, 0, 0));
  cells.insert(cells.end(), odd.begin(), odd.end());
  EXPECT_EQ(cells.size(), 50u * 4);
  for (const CRect& cell : cells) EXPECT_EQ(cell.Width(), 1);
  EXPECT_EQ(items.size(), 50u);
  // The cursor alone goes down to a pixel column: floor((101 + 1) * 0.25) = 25.
  uitest::DrawingRecorder recorder(map.m_hWnd);
  map.DisplayCursor(101, 0);
  const std::vector<const DrawRecord*> blits = Inversions(recorder.Records());
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(CRect(blits[0]->rect), CRect(25, 0, 26, 40));
}

TEST_F(MapWindow, APartialRepaintDrawsTheSamePixels) {
  Make(400, 120, CRawBaseWnd::XAxisBand | CRawBaseWnd::YAxisBand, 999, 0, 399, 0, 3.14, 0.2);
  map.SetZScale(-1, 1);
  for (double yStep : {0.2, 0.01}) {  // a normal plot, and an overflow plot
    map.SetYDataRange(0, 3.14, yStep);
    Painted();
    const uitest::WindowPicture whole = uitest::GrabWindow(map.m_hWnd);
    {
      CClientDC dc(&map);
      dc.FillSolidRect(0, 0, 400, 120, RGB(12, 34, 56));
    }
    for (const CRect strip : {CRect(0, 0, 200, 120), CRect(200, 0, 318, 120), CRect(318, 0, 400, 120)}) {
      map.InvalidateRect(strip, FALSE);
      Paint();
    }
    EXPECT_EQ(uitest::GrabWindow(map.m_hWnd).pixels, whole.pixels) << yStep;
  }
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// The overflow plot

class MapOverflow : public MapWindow {
 protected:
  // 100 rows (0 to 99) on 20 pixels, 0.2 pixels a row: pixel row floor((y + 1) * 0.2) holds rows 4 to 8,
  // 9 to 13, ...; rows 0 to 3 fill pixel row 0, and row 99 (pixel row 20) joins the group of 94 to 98.
  void SetUp() override {
    MapWindow::SetUp();
    const COLORREF scale[] = {RGB(10, 0, 0), RGB(20, 0, 0), RGB(30, 0, 0), RGB(40, 0, 0)};
    map.CDSASetColorScale(4, scale);
    map.SetZScale(0, 4);
    Make(50, 20, 0, 49, 0, 49, 0, 99, 1);
  }
};

TEST_F(MapOverflow, PixelRowsShowTheirRowsMeanInTheUnit) {
  ASSERT_TRUE(map.IsYDataOverflow());
  ASSERT_EQ(map.GetNumYDataItem(), 100u);
  const struct {
    int unit;
    double raw;
    COLORREF colour;
  } cases[] = {
      {2, 0, RGB(10, 0, 0)},   // NEGINF: the first colour
      {2, -3, RGB(10, 0, 0)},
      {0, 4, RGB(30, 0, 0)},   // the root 2: 2 * 4 / 4
      {1, 3, RGB(40, 0, 0)},
      {2, 10, RGB(40, 0, 0)},  // 10 dB
      {0, -4, kMapWndWhite},         // the root of a negative mean is no number: the window colour
  };
  for (const auto& c : cases) {
    map.values = [&](double, double, int raw) { return raw ? c.raw : 1.0; };
    map.SetUnit(c.unit);
    const std::vector<std::pair<CRect, COLORREF>> cells = Column(Painted(), 0);
    // One cell 2 pixels high per pixel row, from floor(0.2 e) of the group's last row e: 3 -> 0, 8 -> 1, ...,
    // 99 -> 19.
    ASSERT_EQ(cells.size(), 20u) << c.unit << " " << c.raw;
    for (const auto& cell : cells) EXPECT_EQ(cell.second, c.colour) << c.unit << " " << c.raw;
    EXPECT_EQ(cells.back().first, CRect(0, 18, 1, 20));
    EXPECT_EQ(cells[18].first, CRect(0, 17, 1, 19));
    EXPECT_EQ(cells.front().first, CRect(0, -1, 1, 1));
  }
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(MapOverflow, AveragesOnlyTheRowsWithValues) {
  map.SetUnit(1);
  // Pixel row 1 (rows 4 to 8): 1, 2, 3 and two without value, mean 2.
  map.values = [](double, double y, int) {
    if (y >= 4 && y <= 8) return y <= 6 ? y - 3 : CMapWnd::DISCONT;
    return 0.5;
  };
  const std::vector<std::pair<CRect, COLORREF>> cells = Column(Painted(), 0);
  ASSERT_EQ(cells.size(), 20u);
  EXPECT_EQ(cells[18], std::make_pair(CRect(0, 17, 1, 19), RGB(30, 0, 0)));
  EXPECT_EQ(cells[19].second, RGB(10, 0, 0));
}

TEST_F(MapOverflow, RowGapRunsTakeTheWindowColourOnTheScreenWithTheWaitCursor) {
  CWinApp app("map");
  const HCURSOR wait = ::LoadCursor(nullptr, IDC_WAIT), arrow = ::LoadCursor(nullptr, IDC_ARROW);
  ::SetCursor(arrow);
  bool waited = true;
  // Rows 14 to 29 of column 5 have no value; row 9 begins pixel row 2 and has one.
  map.values = [&](double x, double y, int) {
    waited = waited && ::GetCursor() == wait;
    return x == 5 && y >= 10 && y <= 29 ? CMapWnd::DISCONT : 2.0;
  };
  const std::vector<DrawRecord> records = Painted();
  EXPECT_TRUE(waited);
  EXPECT_EQ(::GetCursor(), arrow);
  // Rows 14 to 29, a run of 16 from pixel row floor(15 * 0.2) = 3, ceil(16 * 0.2) = 4 pixel rows.
  const std::vector<std::pair<CRect, COLORREF>> cells = Column(records, 5);
  std::vector<CRect> window;
  for (const auto& cell : cells) {
    if (cell.second == kMapWndWhite) window.push_back(cell.first);
  }
  EXPECT_EQ(window, std::vector<CRect>{CRect(5, 13, 6, 17)});
  // Row 9 alone makes pixel row 2's cell; rows 30 to 33 pixel row 6's, from floor(0.2 * 33) = 6.
  EXPECT_NE(std::find(cells.begin(), cells.end(), std::make_pair(CRect(5, 16, 6, 18), RGB(30, 0, 0))), cells.end());
  EXPECT_NE(std::find(cells.begin(), cells.end(), std::make_pair(CRect(5, 12, 6, 14), RGB(30, 0, 0))), cells.end());
  // Pixel rows 3 to 5 have the run instead of their cells.
  EXPECT_EQ(cells.size(), 20u - 3 + 1);
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Cursor

TEST_F(MapWindow, CursorMarksByItemWidthAndDrawingItTwiceRestoresEveryPixel) {
  const struct {
    int width;       // 10 items on this many pixels
    double x;
    bool colour;
  } cases[] = {{60, 3, true}, {60, 8, true}, {50, 3, true}, {50, 3, false}, {8, 3, true}};
  for (const auto& c : cases) {
    Make(c.width, 50, 0, 9, 0, c.width < 10 ? 49 : 9, 0, 1, 1);
    map.SetColorStyleOn(c.colour ? TRUE : FALSE);
    Painted();
    const uitest::WindowPicture before = uitest::GrabWindow(map.m_hWnd);
    std::vector<DrawRecord> records;
    {
      uitest::DrawingRecorder recorder(map.m_hWnd);
      map.DisplayCursor(c.x, 0);
      records = recorder.Records();
    }
    EXPECT_NE(uitest::GrabWindow(map.m_hWnd).pixels, before.pixels) << c.width;
    const std::vector<const DrawRecord*> blits = Inversions(records);
    if (c.width == 60) {
      // An outline in a white pen 2 pixels wide, exclusive-or: x0 = 6 x, x1 = x0 + 6, less 1 for the item
      // before x max.
      const int x0 = static_cast<int>(6 * c.x), x1 = x0 + 6 - (c.x == 8 ? 1 : 0);
      const std::vector<std::pair<CPoint, CPoint>> expected = {{CPoint(x0 + 1, 2), CPoint(x1, 2)},
                                                               {CPoint(x1, 4), CPoint(x1, 49)},
                                                               {CPoint(x1 - 2, 49), CPoint(x0 + 1, 49)},
                                                               {CPoint(x0 + 1, 47), CPoint(x0 + 1, 4)}};
      EXPECT_EQ(Lines(records, kMapWndWhite), expected) << c.x;
      for (const DrawRecord& r : records) {
        if (r.kind != DrawRecord::Kind::Polyline) continue;
        EXPECT_EQ(r.pen.width, 2);
        EXPECT_EQ(r.state.rop2, R2_XORPEN);
      }
      EXPECT_TRUE(blits.empty());
    } else if (c.width == 50) {
      // A band w = 5 pixels wide, inverted with the context's white brush or the cursor's red.
      ASSERT_EQ(blits.size(), 1u);
      EXPECT_EQ(CRect(blits[0]->rect), CRect(15, 0, 20, 50));
      EXPECT_EQ(blits[0]->brush.color, c.colour ? kMapWndWhite : RGB(255, 50, 50));
    } else {
      // 50 items on 8 pixels: the pixel column floor((3 + 1) * 0.16) = 0.
      ASSERT_EQ(blits.size(), 1u);
      EXPECT_EQ(CRect(blits[0]->rect), CRect(0, 0, 1, 50));
    }
    map.HideCursor();
    EXPECT_EQ(uitest::GrabWindow(map.m_hWnd).pixels, before.pixels) << c.width << " " << c.x;
    map.DestroyWindow();
  }
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(MapWindow, APaintedCursorIsRemovedByHidingIt) {
  Make(60, 50, 0, 9, 0, 9, 0, 1, 1);
  const uitest::WindowPicture without = uitest::GrabWindow(map.m_hWnd);
  map.SetCursor(4);
  Painted();
  EXPECT_NE(uitest::GrabWindow(map.m_hWnd).pixels, without.pixels);
  map.HideCursor();
  EXPECT_EQ(uitest::GrabWindow(map.m_hWnd).pixels, without.pixels);
}

TEST_F(MapWindow, TheMouseMovesTheCursorOrMarksASection) {
  Make(300, 100, 0, 250, 0, 299, 0, 1, 0.5);
  plottest::ExpectMouseTools(map);
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Frame and texts

TEST_F(MapWindow, XTicksFallOnMultiplesOfFiftyAndYLabelsAreDegrees) {
  double x = 123.5;
  EXPECT_TRUE(map.GetNextXTick(0, 0, x));
  EXPECT_EQ(x, 150.5);
  x = 1e300;
  EXPECT_FALSE(map.GetNextXTick(0, 0, x));
  EXPECT_STREQ(map.FormatYValue(1.5707963), "90");
  EXPECT_STREQ(map.FormatXValue(149.6), "150");

  map.SetXTicksMode(1);
  Make(320, 120, CRawBaseWnd::XAxisBand | CRawBaseWnd::XAxisLabels | CRawBaseWnd::YAxisBand | CRawBaseWnd::YAxisLabels,
       299, 0, 299, 0, 3.14, 0.2);
  map.SetNumYTicks(3);
  std::vector<std::string> texts;
  const std::vector<DrawRecord> records = Painted();
  for (const DrawRecord* t : Texts(records)) texts.push_back(t->text);
  const std::vector<std::string> expected = {"0", "50", "100", "150", "200", "250", "180", "0", "90"};
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(MapWindow, TitleBlockNamesTheZScaleAroundAnInchOfLegend) {
  Make(400, 100, CRawBaseWnd::TitleBand, 299, 0, 299, 0, 1, 0.5);
  map.SetZScale(-1, 12345);
  Paint();
  const int title = static_cast<int>(map.GetTitlePlacement());
  uitest::DrawingRecorder recorder(map.m_hWnd);
  map.DisplayWindowTitle(FALSE);
  const int s = Width("Spektrogramm    ") + Width("-1.00 ");
  const std::vector<std::pair<std::string, int>> expected = {
      {"Spektrogramm", 0}, {"-1.00 ", Width("Spektrogramm    ")}, {"1.2e+04", s + 96 + Width(" ")}};
  EXPECT_EQ(TitleTexts(recorder.Records()), expected);
  // 30 entries over 96 pixels: entry i from s + (int)(i * 3.2), 4 pixels wide, from y 2, title - 4 high.
  std::vector<CRect> legend;
  for (size_t i = 0; i < kDefaultColours.size(); ++i) {
    const std::vector<CRect> entry = Fills(recorder.Records(), kDefaultColours[i]);
    ASSERT_EQ(entry.size(), 1u) << i;
    const int left = s + static_cast<int>(i * 3.2);
    EXPECT_EQ(entry[0], CRect(left, 2, left + 4, title - 2)) << i;
  }
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Printing

class MapPrinting : public MapWindow {
 protected:
  // Screen pixels as the window scales them to the printer.
  static int ToPrinter(UINT pixels) { return static_cast<int>(600 * (pixels / 96.0)); }
  testsupport::TempFolder folder{"mapprint"};
};

TEST_F(MapPrinting, APageHasItsTitleLegendFrameAndCellsWithoutBlanks) {
  const DWORD style = CRawBaseWnd::TitleBand | CRawBaseWnd::XAxisBand | CRawBaseWnd::XAxisLabels |
                      CRawBaseWnd::YAxisBand | CRawBaseWnd::YAxisLabels;
  // The y view reaches past the data: its top rows have no value.
  map.SetYDataRange(0, 3.14, 0.2);
  map.SetYRange(0, 4);
  map.SetZScale(-1, 1);
  MakeWindow(400, 150, style, 999, 0, 299);
  CPen pen(PS_SOLID, 1, RGB(0, 128, 0));
  plottest::PdfPrinter printer(folder);
  printer.dc.SelectObject(&pen);
  CPrintInfo info;
  map.OnBeginPrinting(&printer.dc, &info, RECT{100, 200, 4900, 2200}, 0);
  info.m_nCurPage = 1;  // items 0 to 299, with the sample gap 101 to 149
  map.OnPrint(&printer.dc, &info);
  const std::vector<DrawRecord> records = printer.recorder->Records();
  for (const DrawRecord& r : records) EXPECT_FALSE(r.clipped) << r.op;
  // Gap columns, cells without value: blank.
  EXPECT_TRUE(Fills(records, 0, true).empty());
  EXPECT_TRUE(Fills(records, kMapWndWhite).empty());
  EXPECT_FALSE(Fills(records, kDefaultColours[15]).empty());

  // The title in the printer font from the print rectangle's corner, the legend one printer inch wide.
  const platform::ui::FontSpec font = printer.FontOf(map.GetPrBaseFont(&printer.dc));
  std::vector<const DrawRecord*> title;
  for (const DrawRecord* t : Texts(records)) {
    if (t->points[0].y == 200) title.push_back(t);
  }
  ASSERT_EQ(title.size(), 3u);
  EXPECT_EQ(title[0]->text, "Spektrogramm");
  EXPECT_EQ(CPoint(title[0]->points[0]), CPoint(100, 200));
  EXPECT_EQ(title[0]->font.emPixels, font.emPixels);
  EXPECT_EQ(title[1]->text, "-1.00 ");
  EXPECT_EQ(title[2]->text, "1.00");
  CFont* previous = printer.dc.SelectObject(map.GetPrBaseFont(&printer.dc));
  printer.dc.SetMapMode(MM_TEXT);
  const int name = printer.dc.GetTextExtent("Spektrogramm    ").cx;
  const int s = 100 + name + printer.dc.GetTextExtent("-1.00 ").cx;
  const int blank = printer.dc.GetTextExtent(" ").cx;
  printer.dc.SelectObject(previous);
  EXPECT_EQ(title[1]->points[0].x, 100 + name);
  EXPECT_EQ(title[2]->points[0].x, s + 600 + blank);
  const int margin = ToPrinter(2);
  const int titleHeight = static_cast<int>(ToPrinter(map.GetTitlePlacement()) * 0.8);
  for (size_t i = 0; i < kDefaultColours.size(); ++i) {
    const std::vector<CRect> entries = Fills(records, kDefaultColours[i]);
    const CRect legend(s + 20 * static_cast<int>(i), 200 + margin, s + 20 * static_cast<int>(i) + 21,
                       200 + titleHeight - margin);
    EXPECT_NE(std::find(entries.begin(), entries.end(), legend), entries.end()) << i;
  }

  // The y-axis line at the printed placement itself, in the context's pen.
  const int ya = 100 + ToPrinter(map.GetYAxisPlacement());
  const int axis = 2200 - ToPrinter(map.GetXAxisPlacement());
  const std::vector<std::pair<CPoint, CPoint>> lines = Lines(records, RGB(0, 128, 0));
  EXPECT_NE(std::find(lines.begin(), lines.end(), std::make_pair(CPoint(ya, 200 + titleHeight), CPoint(ya, axis))),
            lines.end());
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(MapPrinting, AnOverflowPageLeavesRowGapRunsBlank) {
  // 400 rows on a printed plot 300 printer pixels high.
  map.SetYDataRange(0, 3.99, 0.01);
  map.SetYRange(0, 3.99);
  map.SetZScale(-1, 1);
  map.values = [](double, double y, int) { return y > 1 && y < 2 ? CMapWnd::DISCONT : 0.0; };
  MakeWindow(300, 100, 0, 299, 0, 299);
  ASSERT_TRUE(map.IsYDataOverflow());
  const std::vector<DrawRecord> records = plottest::PrintPdfPage(map, folder, 1, RECT{0, 0, 600, 300});
  EXPECT_TRUE(Fills(records, kMapWndWhite).empty());
  const std::vector<CRect> cells = Fills(records, kDefaultColours[15]);
  // 300 items, each with the pixel rows of the y below 1 and above 2, some 225 of the 300.
  EXPECT_GT(cells.size(), 300u * 220);
  EXPECT_LT(cells.size(), 300u * 230);
  for (const CRect& cell : cells) EXPECT_EQ(cell.Height(), 2);
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Preconditions: reported, and the operation goes on with the values given.

TEST_F(MapWindow, FailedPreconditionsAreReportedAndTheValuesStored) {
  Make(300, 100, 0, 999, 0, 299, 0, 1, 0.5);
  ASSERT_FALSE(map.IsYDataOverflow());
  CClientDC screen(&map);
  plottest::ExpectReported({
      {"y data range reversed", [&] { map.SetYDataRange(1, 0, 0.5); }},
      {"y step 0", [&] { map.SetYDataRange(0, 1, 0); }},
      {"y view empty", [&] { map.SetYRange(2, 2); }},
      {"z scale reversed", [&] { map.SetZScale(1, -1); }},
      {"unit", [&] { map.SetUnit(5); }},
      {"overflow plot of a normal plot", [&] { map.DoDrawOverflowPlot(&screen); }},
      {"row gap test of a normal plot", [&] { map.IsYGroupDiscontinues(10, 0.5); }},
      {"overflow page of a normal page", [&] {
         plottest::BarePrinter printer(map, RECT{0, 0, 5000, 100});
         map.PrDoDrawOverflowPlot(&printer.dc, 0, 300, 300);
       }},
      {"row gap test of a normal page", [&] {
         plottest::BarePrinter printer(map, RECT{0, 0, 5000, 100});
         map.PrIsYGroupDiscontinues(&printer.dc, 10, 0.5);
       }},
  });
  double min = 0, max = 0, step = 0;
  map.GetYDataRange(min, max, step);
  EXPECT_EQ(std::vector<double>({min, max, step}), std::vector<double>({0, 1, 0}));
  map.GetYRange(min, max);
  EXPECT_EQ(std::vector<double>({min, max}), std::vector<double>({2, 2}));
  map.GetZScale(min, max);
  EXPECT_EQ(std::vector<double>({min, max}), std::vector<double>({1, -1}));
  EXPECT_EQ(map.GetUnit(), 5);

  // In an overflow plot: x outside the data, y outside the valid rows.
  map.SetYDataRange(0, 199, 1);
  map.SetYRange(0, 199);
  ASSERT_TRUE(map.IsYDataOverflow());
  g_asserts = 0;
  map.IsYGroupDiscontinues(2000, 5);
  map.IsYGroupDiscontinues(10, 200);
  EXPECT_EQ(g_asserts, 2);
}

// ---------------------------------------------------------------------------------------------------------
// Pictures

class MapPicture : public MapWindow {
 protected:
  void Expect(BOOL colour, const char* name) {
    map.SetZScale(-1, 1);
    map.SetColorStyleOn(colour);
    Make(320, 120, CRawBaseWnd::XAxisBand, 299, 0, 299, 0, 3.14, 0.2);
    Painted();
    const std::string reference = testsupport::SourcePath(std::string("workbench/tests/pictures/") + name);
    const uitest::PictureComparison compared = uitest::ComparePicture(uitest::GrabWindow(map.m_hWnd), reference);
    EXPECT_TRUE(compared.equal) << compared.message;
    EXPECT_EQ(g_asserts, 0);
  }
};

TEST_F(MapPicture, Colours) { Expect(TRUE, "map_colours.png"); }

TEST_F(MapPicture, Greys) { Expect(FALSE, "map_greys.png"); }

}  // namespace
