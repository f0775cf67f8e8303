/*
 * Creates small plot windows on a hidden-from-production subclass of CRawBaseWnd and checks
 * geometry, cursor and section drawing, scrolling, printing and precondition reports. A fixture
 * sets the data range and style, creates the window and pumps its messages; the tests then change
 * the view and read back placements, the pending update region, recorded drawing calls or window
 * pixels. PlotWnd counts or stores the calls the base class makes to its overrides, so printing is
 * judged by the pages requested. Reports accumulate in the shared counter g_asserts, which tests
 * compare with 0 or clear before a deliberate violation.
 */
#include "workbench/plot/rawbasewnd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "testsupport/buildtree.h"
#include "testsupport/tempfolder.h"
#include "plotwindowtest.h"

namespace {

using platform::ui::DrawRecord;

using plottest::g_asserts;

// The smallest plot window: a white plot with the cursor and the section drawn over it, as the derived
// windows paint.
class PlotWnd : public CRawBaseWnd {
 public:
  // The arguments of one PrintPage call, in calling order: the x value the page starts at, the
  // item capacity of a page, and the items really on it. A last page can hold fewer than its
  // capacity, such as 100 of 300.
  struct Page {
    double start;
    UINT perPage;
    UINT onPage;
  };
  int titles = 0;
  int coordinates = 0;
  std::vector<Page> pages;

  void DisplayWindowTitle(BOOL) override { ++titles; }
  void RedrawXYCoordinates(CDC*) override { ++coordinates; }
  void PrintPage(CDC*, double start, UINT perPage, UINT onPage) override { pages.push_back({start, perPage, onPage}); }

  using CRawBaseWnd::CanShowCursorVal;
  using CRawBaseWnd::DXTonX;
  using CRawBaseWnd::NXTodX;
  using CRawBaseWnd::PrGetTitlePlacement;
  using CRawBaseWnd::PrGetXAxisPlacement;
  using CRawBaseWnd::SetBaseMapMode;
  // Gives the tests read access to the tick length, which the class offers here through its member
  // variable.
  UINT TickLength() const { return m_uTickLength; }

  afx_msg void OnPaint() {
    CPaintDC dc(this);
    CBrush white;
    white.CreateSolidBrush(RGB(255, 255, 255));
    // White goes down first because cursor and section are drawn by inverting what lies beneath.
    // Over leftover pixels they would give other colours, and drawing them a second time would no
    // longer lead back to a white plot.
    dc.FillRect(&dc.m_ps.rcPaint, &white);
    // The mapping fails when the bands leave no row for the plot or the step is zero; there is
    // then no scale by which to place a cursor or section, so the background stays alone.
    if (!SetBaseMapMode(&dc)) return;
    if (IsCursorVisible()) DoPaintingCursor(&dc);
    if (IsFrameSectionActive())
      DoPaintingSection(&dc, GetXSectionMin(), GetXSectionMax(), TRUE);
    else if (IsSectionMarked())
      DoPaintingSection(&dc, GetXSectionMin(), GetXSectionMax(), FALSE);
  }
  DECLARE_MESSAGE_MAP()
};
// Painting relies on this entry: it routes WM_PAINT to the OnPaint above, and messages without an
// entry go on to the map of CRawBaseWnd.
BEGIN_MESSAGE_MAP(PlotWnd, CRawBaseWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

class PlotWindow : public plottest::WindowTest<PlotWnd> {
 protected:
  PlotWindow() : WindowTest("rawbaswd") {}
  // Data and view as given, then the window with a client area of width x height.
  void Make(int width, int height, double dataMin, double dataMax, double step, DWORD style = 0,
            DWORD windowStyle = 0, bool autoMode = false) {
    // Range, mode and style are set before Create because creating a window that has no step is
    // reported as a failed precondition. With the automatic mode off by default, the view is the
    // one a test sets and does not follow the window width.
    plot.SetXDataRange(dataMin, dataMax, step);
    plot.SetAutoModeOn(autoMode ? TRUE : FALSE);
    plot.SetStyle(style);
    ASSERT_TRUE(plot.Create("plot", WS_CHILD | WS_VISIBLE | windowStyle, CRect(0, 0, width, height), &host, 1));
    uitest::PumpMessages();
  }

  PlotWnd& plot = window;
};

// ---------------------------------------------------------------------------------------------------------
// Geometry

TEST_F(PlotWindow, ItemsOfTheViewCountOneUnitOfXNotOneStep) {
  // An item count is (max - min + 1) / step. For step 30 over 0 to 3570 that is 3571 / 30, so 119,
  // where counting steps would give 120; for step 0.5 over 10 to 10.5 it is 1.5 / 0.5 = 3, not 2.
  const struct {
    double step, min, max;
    UINT items;
  } cases[] = {{2, 0, 9, 5}, {30, 0, 3570, 119}, {1, 0, 99, 100}, {0.5, 10, 10.5, 3}};
  for (const auto& c : cases) {
    PlotWnd unmade;
    unmade.SetXDataRange(0, 10000, c.step);
    unmade.SetXRange(c.min, c.max);
    EXPECT_EQ(unmade.GetNumXDataItem(), c.items) << c.step << " " << c.max;
  }
  EXPECT_EQ(g_asserts, 0);
}

// In the automatic mode, which these windows keep from construction, one column takes one item at
// step 1, so 300 columns show 300 items even if the data end at 99. A view from 800 would end at
// 1099, past the data, so it is moved back to 700 to 999.
TEST_F(PlotWindow, AutoModeFitsTheViewToThePlotWidth) {
  const struct {
    double dataMax, viewMin;
    double min, max;
  } cases[] = {{999, 0, 0, 299}, {99, 0, 0, 299}, {999, 800, 700, 999}};
  for (const auto& c : cases) {
    PlotWnd window;
    window.SetXDataRange(0, c.dataMax, 1);
    window.SetXRange(c.viewMin, c.viewMin + 10);
    ASSERT_TRUE(window.Create("plot", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 80), &host, 2));
    double min = 0, max = 0;
    window.GetXRange(min, max);
    EXPECT_EQ(min, c.min) << c.dataMax << " " << c.viewMin;
    EXPECT_EQ(max, c.max) << c.dataMax << " " << c.viewMin;
    // A wider window takes more items; the y-axis band takes its columns.
    window.MoveWindow(0, 0, 350, 80);
    window.GetXRange(min, max);
    EXPECT_EQ(max - min + 1, 350) << c.dataMax;
    // Reserving the y-axis band refits the view at once, without a resize: the 350 columns lose
    // the width of the band, and the item count drops by the same number.
    window.SetStyle(CRawBaseWnd::YAxisBand);
    window.GetXRange(min, max);
    EXPECT_EQ(max - min + 1, 350 - static_cast<double>(window.GetYAxisPlacement()));
    window.DestroyWindow();
  }
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(PlotWindow, TheDefaultFontGivesThePlacements) {
  Make(400, 100, 0, 99, 1);
  EXPECT_EQ(plot.TickLength(), 6u);
  EXPECT_EQ(plot.GetTitlePlacement(), 16u);
  EXPECT_EQ(plot.GetXAxisPlacement(), 24u);
  EXPECT_GT(plot.GetYAxisPlacement(), 40u);
  // A font of the caller's: the window keeps copies, and a font that cannot be described changes nothing.
  CFont big;
  big.CreateFont(30, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  // The taller font moves the title placement from 16 to 31. The font object that follows was
  // never created, so it has no description to copy, and the placement from the previous font has
  // to remain.
  plot.SetBaseFont(&big);
  EXPECT_EQ(plot.GetTitlePlacement(), 31u);
  CFont empty;
  plot.SetBaseFont(&empty);
  EXPECT_EQ(plot.GetTitlePlacement(), 31u);
}

// The title gets three tenths of the height above the x-axis band, at most 20 pixels. With 100
// rows and a band of 25 that is 75 * 0.3 = 22, capped to 20; with a band of 80 it is 20 * 0.3 = 6.
// A band of 150 makes the unsigned difference wrap to a huge value, which the cap also brings to
// 20.
TEST_F(PlotWindow, TitleFromTheWindowHeight) {
  Make(400, 100, 0, 99, 1, CRawBaseWnd::XAxisBand);
  plot.SetXAxisPlacement(25);
  plot.SetNumPixelsFromTop();
  EXPECT_EQ(plot.GetTitlePlacement(), 20u);  // 22 capped
  plot.SetXAxisPlacement(80);
  plot.SetNumPixelsFromTop();
  EXPECT_EQ(plot.GetTitlePlacement(), 6u);
  // A client area lower than the x-axis band: the unsigned placement is capped.
  plot.SetXAxisPlacement(150);
  plot.SetNumPixelsFromTop();
  EXPECT_EQ(plot.GetTitlePlacement(), 20u);
}

TEST_F(PlotWindow, BandsThatDoNotFitLeaveNothingToDraw) {
  Make(400, 100, 0, 99, 1, CRawBaseWnd::XAxisBand | CRawBaseWnd::TitleBand);
  plot.SetXRange(0, 99);
  CClientDC dc(&plot);
  plot.SetXAxisPlacement(60);
  plot.SetTitlePlacement(39);
  // Bands of 60 and 39 leave one of the 100 rows. The extent is 100 units across and -1 down, so y
  // grows upwards from an origin at row 40, the upper edge of the x-axis band. One more title row
  // leaves nothing, and the mapping is refused.
  EXPECT_TRUE(plot.SetBaseMapMode(&dc));
  EXPECT_EQ(dc.GetWindowExt(), CSize(100, -1));
  EXPECT_EQ(dc.GetViewportOrg(), CPoint(0, 40));
  plot.SetTitlePlacement(40);
  EXPECT_FALSE(plot.SetBaseMapMode(&dc));
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(PlotWindow, SetXRangeInvalidatesOnlyWhatChanged) {
  Make(400, 100, 0, 999, 1, CRawBaseWnd::XAxisBand | CRawBaseWnd::YAxisBand);
  plot.SetXRange(0, 99);
  // Painting empties the update region, so what is found afterwards comes from the next SetXRange
  // alone. Setting an unchanged range must leave it empty.
  Paint();
  ASSERT_TRUE(Update().IsRectEmpty());
  plot.SetXRange(0, 99);
  EXPECT_TRUE(Update().IsRectEmpty());
  // The plot columns and the x-axis band, not the y-axis band.
  plot.SetXRange(10, 109);
  // The region itself is needed here. The x-axis band reaches to column 0, so a bounding rectangle
  // would also cover the y-axis band and hide that its columns were left out.
  CRgn update;
  update.CreateRectRgn(0, 0, 0, 0);
  plot.GetUpdateRgn(&update);
  const int left = static_cast<int>(plot.GetYAxisPlacement());
  EXPECT_FALSE(update.PtInRegion(left - 1, 10));
  EXPECT_TRUE(update.PtInRegion(left, 10));
  EXPECT_TRUE(update.PtInRegion(399, 10));
  EXPECT_TRUE(update.PtInRegion(0, 99));
}

// Moving the view from 0..99 to 10..109 keeps its width, so the cursor keeps its place on the
// screen and goes from 30 to 40. Widening it to 10..209 changes the scale, and the cursor then
// keeps its x value instead.
TEST_F(PlotWindow, AVisibleCursorMovesWithTheViewWhenItsWidthStays) {
  Make(400, 100, 0, 999, 1);
  plot.SetXRange(0, 99);
  plot.DisplayCursor(30, 0);
  plot.SetXRange(10, 109);
  EXPECT_EQ(plot.GetCursor(), 40);
  plot.SetXRange(10, 209);
  EXPECT_EQ(plot.GetCursor(), 40);
  // A frame section's free end goes along with the view.
  plot.MarkSection(50, 50, TRUE);
  // The first call fixes the start at 50, the second drags the free end to 70. Shifting the view
  // by 10 at equal width takes the end to 80 while the start stays on its x value.
  plot.MarkSection(50, 70, TRUE);
  plot.SetXRange(20, 219);
  double min = 0, max = 0;
  plot.GetFrameSection(min, max);
  EXPECT_EQ(min, 50);
  EXPECT_EQ(max, 80);
  EXPECT_EQ(plot.GetSectionStartXValue(), 50);
  EXPECT_EQ(g_asserts, 0);
}

// Columns left of the plot answer with the view's minimum and columns right of it with its
// maximum, 199, not 200. In between, the plot width stands for 100 units, one more than max - min,
// because the last item has a width too.
TEST_F(PlotWindow, ClientColumnsToXValues) {
  Make(400, 100, 0, 999, 1, CRawBaseWnd::YAxisBand);
  const int left = static_cast<int>(plot.GetYAxisPlacement());
  plot.SetXRange(100, 199);
  const int plotWidth = 400 - left;
  EXPECT_EQ(plot.ClientToXValue(left), 100);
  EXPECT_EQ(plot.ClientToXValue(left - 10), 100);
  EXPECT_EQ(plot.ClientToXValue(-5), 100);
  EXPECT_EQ(plot.ClientToXValue(400), 199);
  EXPECT_EQ(plot.ClientToXValue(5000), 199);
  EXPECT_DOUBLE_EQ(plot.ClientToXValue(left + plotWidth / 2), 100 + 100.0 * (plotWidth / 2) / plotWidth);
}

// The counting definitions, kept here as the reference of the closed forms.
int CountedDXTonX(double x, double lo, double hi, double step) {
  // Counts the item starts not greater than x and takes one off. With lo 0, step 2 and x 5, the
  // starts 0, 2 and 4 count, so the index is 2. The step must be positive or the loop would not
  // end.
  if (x < lo || x > hi) return -1;
  int n = 0;
  while (!(x < lo + n * step)) ++n;
  return n - 1;
}
// Counts the item starts from lo up to and including hi: 0 to 9 in steps of 2 gives 0, 2, 4, 6, 8,
// so 5. Each start is lo plus a multiple of the step, not a running sum, so rounding errors do not
// build up.
int CountedItems(double lo, double hi, double step) {
  int e = 0;
  while (!(lo + e * step > hi)) ++e;
  return e;
}

// The indexes from the class must equal plain counting even where rounding is delicate, hence
// steps such as 0.1 and 1/3 that a double cannot hold exactly. Some views reach outside the data.
TEST_F(PlotWindow, ItemIndexesAnswerAsTheCountingDoes) {
  const struct {
    double dataMin, dataMax, step, min, max;
  } cases[] = {{0, 999, 1, 0, 299},        {0.1, 500.1, 0.1, 100, 400}, {3, 20000, 1, 0, 1599},
               {-7.25, 11.5, 0.25, -2, 40}, {0, 1e6, 30, 50, 3620},      {1.0 / 3, 500, 1.0 / 3, 7, 9}};
  for (const auto& c : cases) {
    PlotWnd window;
    window.SetXDataRange(c.dataMin, c.dataMax, c.step);
    window.SetXRange(c.min, c.max);
    // Items are numbered over the union of data and view. With data from 3 and a view from 0, item
    // 0 lies at 0, before the first data value.
    const double lo = std::min(c.dataMin, c.min), hi = std::max(c.dataMax, c.max);
    const int count = CountedItems(lo, hi, c.step);
    for (int i = 0; i < 120; ++i) {
      // Values on, just below and between the item boundaries, and below and beyond the range.
      const double k = std::floor((i - 10) * (count + 20) / 100.0);
      for (double x : {lo + k * c.step, std::nextafter(lo + k * c.step, -1e300), lo + (k + 0.5) * c.step})
        ASSERT_EQ(window.DXTonX(x), CountedDXTonX(x, lo, hi, c.step)) << x << " step " << c.step;
    }
    EXPECT_EQ(window.NXTodX(0), lo);
    EXPECT_EQ(window.NXTodX(count - 1), lo + (count - 1) * c.step);
  }
  EXPECT_EQ(g_asserts, 0);
  // NXTodX past the last item is reported.
  PlotWnd window;
  window.SetXDataRange(0, 99, 1);
  window.SetXRange(0, 99);
  // The 100 items have indexes 0 to 99, so 100 is the first one past the end and brings exactly
  // one report.
  window.NXTodX(100);
  EXPECT_EQ(g_asserts, 1);
}

TEST_F(PlotWindow, RefreshXDataRegionInvalidatesTheItemsColumns) {
  Make(400, 100, 0, 99, 1, CRawBaseWnd::TitleBand);
  plot.SetXRange(0, 99);
  Paint();
  plot.RefreshXDataRegion(50, 50);
  const int title = static_cast<int>(plot.GetTitlePlacement());
  CRgn update;
  update.CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(plot.GetUpdateRgn(&update), SIMPLEREGION);
  // Each of the 100 items is 4 pixels wide, so item 50 covers columns 200 to 204. The update adds
  // 5 pixels on either side, giving 195 to 209, and begins below the title band.
  EXPECT_EQ(Update(), CRect(195, title, 209, 100));
  // The title band joins when the cursor lies in the refreshed range.
  plot.DisplayCursor(52, 0);
  Paint();
  plot.RefreshXDataRegion(50, 51);
  EXPECT_EQ(Update().top, title);
  // Item 52 carries the cursor, so the title band is refreshed too. Its full width together with
  // the columns down to the bottom makes the bounding rectangle the whole client area.
  plot.RefreshXDataRegion(50, 52);
  EXPECT_EQ(Update(), CRect(0, 0, 400, 100));
  // Outside the view nothing.
  Paint();
  plot.RefreshXDataRegion(120, 130);
  EXPECT_TRUE(Update().IsRectEmpty());
}

// ---------------------------------------------------------------------------------------------------------
// Cursor and sections

// The inverting blits of a recording, as device rectangles.
std::vector<CRect> Inversions(const std::vector<DrawRecord>& records) {
  // Background fills and lines are skipped; what remains is the order in which bands were
  // inverted, which shows whether an old band was removed before a new one appeared.
  std::vector<CRect> rects;
  for (const DrawRecord& r : records) {
    if (r.kind == DrawRecord::Kind::Blt && r.rop == PATINVERT) rects.push_back(CRect(r.rect));
  }
  return rects;
}

// At 4 pixels an item, x 95 is the band from 380 to 384. Positions are accepted up to the larger
// of data and view maximum, so 95 is shown although the data end at 90, while 120 and -1 draw
// nothing and call neither title nor coordinate override.
TEST_F(PlotWindow, TheCursorIsABandOfOneItemInverted) {
  Make(400, 100, 0, 90, 1);
  plot.SetXRange(0, 99);
  Paint();
  const uitest::WindowPicture plain = uitest::GrabWindow(plot.m_hWnd);
  uitest::DrawingRecorder recorder(plot.m_hWnd);
  plot.DisplayCursor(120, 0);  // beyond x max
  plot.DisplayCursor(-1, 0);   // before the data
  EXPECT_TRUE(recorder.Records().empty());
  EXPECT_FALSE(plot.IsCursorVisible());
  plot.DisplayCursor(95, 0);  // between x data max and x max
  ASSERT_TRUE(plot.IsCursorVisible());
  EXPECT_EQ(Inversions(recorder.Records()), std::vector<CRect>{CRect(380, 0, 384, 100)});
  EXPECT_EQ(recorder.Records()[0].brush.color, RGB(255, 50, 50));
  EXPECT_EQ(plot.titles, 1);
  EXPECT_EQ(plot.coordinates, 1);
  recorder.Clear();
  plot.DisplayCursor(95, 0);  // where it is
  EXPECT_TRUE(recorder.Records().empty());
  // A second cursor: the first band is inverted back first.
  plot.DisplayCursor(30, 0);
  EXPECT_EQ(Inversions(recorder.Records()), (std::vector<CRect>{CRect(380, 0, 384, 100), CRect(120, 0, 124, 100)}));
  const uitest::WindowPicture shown = uitest::GrabWindow(plot.m_hWnd);
  for (int x = 0; x < 400; ++x) {
    const bool band = x >= 120 && x < 124;
    ASSERT_EQ(shown.At(x, 50) != plain.At(x, 50), band) << x;
  }
  // Inverting the same band twice restores the pixels beneath it, so hiding needs no repaint and
  // the picture must match the plain one exactly.
  plot.HideCursor();
  EXPECT_EQ(uitest::GrabWindow(plot.m_hWnd).pixels, plain.pixels);
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(PlotWindow, InAnOverflowPlotTheCursorIsOnePixel) {
  Make(400, 100, 0, 999, 1);
  plot.SetXRange(0, 999);
  ASSERT_FALSE(plot.CanShowCursorVal());
  uitest::DrawingRecorder recorder(plot.m_hWnd);
  plot.DisplayCursor(500, 0);
  // floor((500 + 1) * 0.4) = 200
  EXPECT_EQ(Inversions(recorder.Records()), std::vector<CRect>{CRect(200, 0, 201, 100)});
  recorder.Clear();
  // floor((999 + 1) * 0.4) = 400, the plot width: the last column.
  plot.DisplayCursor(999, 0);
  // The last record is the new line; the one before it takes the line at 200 away. The computed
  // column 400 lies just outside the plot and is pulled back to 399.
  EXPECT_EQ(Inversions(recorder.Records()).back(), CRect(399, 0, 400, 100));
}

TEST_F(PlotWindow, RectSectionsCoverWholeItemsAndAtLeastAPixel) {
  Make(100, 50, 0, 399, 1);
  plot.SetXRange(0, 399);  // 0.25 pixels per item
  uitest::DrawingRecorder recorder(plot.m_hWnd);
  plot.MarkSection(1, 1, FALSE);
  // One item widened to five: logical 1 to 6, device 0.25 to 1.5, rounded 0 to 2.
  const std::vector<CRect> bands = Inversions(recorder.Records());
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(bands[0], CRect(0, 0, 2, 50));
  EXPECT_EQ(recorder.Records()[0].brush.color, RGB(40, 40, 40));
  EXPECT_TRUE(plot.IsSectionMarked());
  double min = 0, max = 0;
  // The widening to five items concerns the drawing alone: the section still reports the single
  // item that was marked.
  plot.GetRectSection(min, max);
  EXPECT_EQ(min, 1);
  EXPECT_EQ(max, 1);
}

// The vertical and horizontal lines a frame section drew, as device x of the vertical ones.
std::vector<int> VerticalLines(const std::vector<DrawRecord>& records) {
  // A vertical line is a two-point polyline with equal x at both ends. The drawing order is kept,
  // so the tests can tell the removal of an old frame from the drawing of a new one.
  std::vector<int> xs;
  for (const DrawRecord& r : records) {
    if (r.kind == DrawRecord::Kind::Polyline && r.points.size() == 2 && r.points[0].x == r.points[1].x)
      xs.push_back(r.points[0].x);
  }
  return xs;
}

TEST_F(PlotWindow, FrameSectionsAreOpenWhereTheyLeaveTheView) {
  Make(400, 100, 0, 999, 1);
  plot.SetXRange(100, 199);
  uitest::DrawingRecorder recorder(plot.m_hWnd);
  plot.MarkSection(150, 199, TRUE);
  // The right line one pixel inside the plot's right edge.
  EXPECT_EQ(VerticalLines(recorder.Records()), (std::vector<int>{399, 200}));
  for (const DrawRecord& r : recorder.Records()) {
    EXPECT_EQ(r.state.rop2, R2_XORPEN);
    EXPECT_EQ(r.pen.color, RGB(255, 128, 64));
  }
  recorder.Clear();
  plot.MarkSection(50, 120, TRUE);  // starts before x min: no left line; the old frame goes first
  const std::vector<int> lines = VerticalLines(recorder.Records());
  // The first two lines repeat the old frame, since XOR drawing removes a line by drawing it again
  // at the same place. The new right line is at (120 + 1 - 100) * 4 = 84.
  EXPECT_EQ(lines, (std::vector<int>{399, 200, 84}));
  EXPECT_TRUE(plot.IsFrameSectionActive());
  EXPECT_FALSE(plot.IsSectionMarked());
}

class PlotPicture : public PlotWindow {
 protected:
  // Keeps the picture of the bare plot before anything is shown, as the measure for the state
  // after hiding.
  void SetUp() override {
    PlotWindow::SetUp();
    Make(400, 100, 0, 99, 1);
    plot.SetXRange(0, 99);
    Paint();
    plain = uitest::GrabWindow(plot.m_hWnd);
  }
  // The cursor at 30 and a section over the plain plot equal the reference, shown at once and painted again;
  // hiding both gives back the plain plot pixel for pixel.
  void ExpectPicture(double lo, double hi, BOOL frame, const char* name) {
    plot.DisplayCursor(30, 0);
    plot.MarkSection(lo, hi, frame);
    const std::string reference = testsupport::SourcePath(std::string("workbench/tests/pictures/") + name);
    // The first pass compares what the display calls drew directly, then forces a repaint; the
    // second compares what OnPaint made of the same state. Both ways of drawing must agree.
    for (const char* when : {"shown", "painted"}) {
      const uitest::PictureComparison compared = uitest::ComparePicture(uitest::GrabWindow(plot.m_hWnd), reference);
      EXPECT_TRUE(compared.equal) << when << ": " << compared.message;
      plot.Invalidate();
      Paint();
    }
    plot.HideCursor();
    plot.HideSection();
    EXPECT_EQ(uitest::GrabWindow(plot.m_hWnd).pixels, plain.pixels);
  }
  uitest::WindowPicture plain;
};

TEST_F(PlotPicture, CursorAndRectSection) { ExpectPicture(50, 59, FALSE, "cursor_rectsection.png"); }

TEST_F(PlotPicture, CursorAndFrameSection) { ExpectPicture(70, 89, TRUE, "cursor_framesection.png"); }

// ---------------------------------------------------------------------------------------------------------
// Scrolling

class PlotScrolling : public PlotWindow {
 protected:
  void SetUp() override {
    PlotWindow::SetUp();
    Make(300, 100, 0, 999, 1, 0, WS_HSCROLL);
    plot.SetXRange(300, 599);
  }
  // Also checks that scrolling kept the width of the view, 300 items, so a test that asks for the
  // start notices a changed scale as well.
  double ViewStart() {
    double min = 0, max = 0;
    plot.GetXRange(min, max);
    EXPECT_EQ(max - min, 299);
    return min;
  }
  void Scroll(UINT code, UINT position = 0) { plot.SendMessage(WM_HSCROLL, MAKEWPARAM(code, position), 0); }
};

// The bar runs over possible view starts, so it ends at 700, where the view 700 to 999 reaches the
// last item. A line is a tenth of the view, 30 items, and a page is all 300; a page right from 600
// stops at 700.
TEST_F(PlotScrolling, LinesAndPagesOfTheView) {
  ASSERT_TRUE(plot.IsHScrollOn());
  int min = 0, max = 0;
  plot.GetScrollRange(SB_HORZ, &min, &max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 700);
  EXPECT_EQ(plot.GetScrollPos(SB_HORZ), 300);
  Scroll(SB_LINERIGHT);
  EXPECT_EQ(ViewStart(), 330);
  Scroll(SB_LINELEFT);
  EXPECT_EQ(ViewStart(), 300);
  Scroll(SB_PAGERIGHT);
  EXPECT_EQ(ViewStart(), 600);
  Scroll(SB_PAGERIGHT);
  EXPECT_EQ(ViewStart(), 700);
  EXPECT_EQ(plot.GetScrollPos(SB_HORZ), 700);
  Scroll(SB_LEFT);
  EXPECT_EQ(ViewStart(), 0);
  // The thumb moves the view only when it is let go.
  Scroll(SB_THUMBTRACK, 250);
  EXPECT_EQ(ViewStart(), 0);
  Scroll(SB_THUMBPOSITION, 250);
  EXPECT_EQ(ViewStart(), 250);
  uitest::TypeKey(plot.m_hWnd, VK_END);
  EXPECT_EQ(ViewStart(), 700);
  uitest::TypeKey(plot.m_hWnd, VK_PRIOR);
  EXPECT_EQ(ViewStart(), 400);
  uitest::TypeKey(plot.m_hWnd, VK_HOME);
  EXPECT_EQ(ViewStart(), 0);
  EXPECT_EQ(g_asserts, 0);
}

// A view starting at -100 does not extend the bar: its range and position stay at 0. Going right
// and then left again ends at 0, the start of the data.
TEST_F(PlotScrolling, HomeGoesToTheRangesMinimumBeforeTheData) {
  plot.SetXRange(-100, 199);
  int min = 0, max = 0;
  plot.GetScrollRange(SB_HORZ, &min, &max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(plot.GetScrollPos(SB_HORZ), 0);
  Scroll(SB_RIGHT);
  EXPECT_EQ(ViewStart(), 700);
  Scroll(SB_LEFT);
  EXPECT_EQ(ViewStart(), 0);
}

TEST_F(PlotScrolling, WithoutTheBarOnlyShiftedArrowsWork) {
  plot.DisplayCursor(400, 0);
  plot.SetHScrollOn(FALSE);
  EXPECT_FALSE(plot.IsHScrollOn());
  int min = 0, max = 0;
  plot.GetScrollRange(SB_HORZ, &min, &max);
  EXPECT_EQ(max, 0);
  for (UINT key : {VK_PRIOR, VK_NEXT, VK_HOME, VK_END, VK_LEFT, VK_RIGHT}) {
    uitest::TypeKey(plot.m_hWnd, key);
    EXPECT_EQ(ViewStart(), 300) << key;
  }
  EXPECT_EQ(plot.GetCursor(), 400);
  // Shift is held down around the arrow keys, which then move the cursor by one item: 400 to 401,
  // then back twice to 399. The view stays where it is.
  uitest::KeyDown(plot.m_hWnd, VK_SHIFT, nullptr, MK_SHIFT);
  uitest::TypeKey(plot.m_hWnd, VK_RIGHT, nullptr, MK_SHIFT);
  EXPECT_EQ(plot.GetCursor(), 401);
  uitest::TypeKey(plot.m_hWnd, VK_LEFT, nullptr, MK_SHIFT);
  uitest::TypeKey(plot.m_hWnd, VK_LEFT, nullptr, MK_SHIFT);
  EXPECT_EQ(plot.GetCursor(), 399);
  uitest::KeyUp(plot.m_hWnd, VK_SHIFT);
  EXPECT_EQ(ViewStart(), 300);
}

// Data from 350 to 500 fit into the view 300 to 599, leaving nothing to scroll, so the range
// collapses and the window loses its scroll bar style. Longer data bring both back.
TEST_F(PlotScrolling, DataInsideTheViewHideTheBar) {
  plot.SetXDataRange(350, 500, 1);
  int min = 0, max = 0;
  plot.GetScrollRange(SB_HORZ, &min, &max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 0);
  EXPECT_FALSE(plot.CWnd::GetStyle() & WS_HSCROLL);
  plot.SetXDataRange(0, 999, 1);
  plot.GetScrollRange(SB_HORZ, &min, &max);
  EXPECT_EQ(max, 700);
  EXPECT_TRUE(plot.CWnd::GetStyle() & WS_HSCROLL);
}

// ---------------------------------------------------------------------------------------------------------
// Printing

class PlotPrinting : public PlotWindow {
 protected:
  void SetUp() override {
    PlotWindow::SetUp();
    ASSERT_TRUE(printer.CreateDC(nullptr, nullptr, (folder / "plot.pdf").c_str(), nullptr));
    ASSERT_EQ(printer.GetDeviceCaps(LOGPIXELSX), 600);
  }
  // The pages of a job: their number, and what each page prints.
  UINT Begin(UINT mode, RECT area = RECT{0, 0, 4800, 3000}) {
    CPrintInfo info;
    plot.OnBeginPrinting(&printer, &info, area, mode);
    EXPECT_EQ(info.GetMinPage(), 1u);
    return info.GetMaxPage();
  }
  PlotWnd::Page PrintOne(UINT page) {
    CPrintInfo info;
    info.m_nCurPage = page;
    plot.pages.clear();
    plot.OnPrint(&printer, &info);
    EXPECT_EQ(plot.pages.size(), 1u);
    // The expectation above does not stop the test, so an empty list yields a zeroed page instead
    // of an access past its end.
    return plot.pages.empty() ? PlotWnd::Page{} : plot.pages[0];
  }
  // Declared before the device context and so destroyed after it: the folder outlives the context
  // that prints into it.
  testsupport::TempFolder folder{"plotprint"};
  CDC printer;
};

TEST_F(PlotPrinting, PagesHoldTheViewsItemsOrTheSection) {
  Make(400, 100, 0, 999, 1);
  plot.SetXRange(0, 299);
  // Mode 0 puts the view's 300 items on a page, so 1000 items need four pages and the last holds
  // 100 from x 900. Mode 2 puts everything on one page. A marked rect section replaces the data
  // range, here 100 items from 100.
  EXPECT_EQ(Begin(0), 4u);
  const PlotWnd::Page last = PrintOne(4);
  EXPECT_EQ(last.start, 900);
  EXPECT_EQ(last.perPage, 300u);
  EXPECT_EQ(last.onPage, 100u);
  EXPECT_EQ(PrintOne(2).start, 300);
  EXPECT_EQ(PrintOne(2).onPage, 300u);
  EXPECT_EQ(Begin(2), 1u);
  const PlotWnd::Page all = PrintOne(1);
  EXPECT_EQ(all.start, 0);
  EXPECT_EQ(all.onPage, 1000u);

  plot.SetRectSection(100, 199);
  EXPECT_EQ(Begin(0), 1u);
  const PlotWnd::Page section = PrintOne(1);
  EXPECT_EQ(section.start, 100);
  EXPECT_EQ(section.onPage, 100u);
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(PlotPrinting, SameScaleAndPrinterPixelPages) {
  Make(400, 100, 0, 999, 1);
  plot.SetXRange(0, 99);
  // At 192 items, 4800 printer pixels give 25 an item, the printed size of the screen's 4 pixels.
  // Five full pages hold 960 items and the sixth the other 40. Mode 3 gives each item one printer
  // pixel, so 500 pixels make two pages.
  EXPECT_EQ(Begin(1), 6u);  // 192 items a page
  EXPECT_EQ(PrintOne(6).perPage, 192u);
  EXPECT_EQ(PrintOne(6).onPage, 1000u - 5 * 192);
  EXPECT_EQ(Begin(3, RECT{0, 0, 500, 300}), 2u);
  EXPECT_EQ(PrintOne(2).onPage, 500u);
  // A printed plot without a pixel: no page, and OnPrint draws nothing.
  plot.SetStyle(CRawBaseWnd::YAxisBand);
  EXPECT_EQ(Begin(3, RECT{0, 0, 10, 300}), 0u);
  CPrintInfo info;
  plot.pages.clear();
  plot.OnPrint(&printer, &info);
  EXPECT_TRUE(plot.pages.empty());
}

TEST_F(PlotPrinting, ScreenMeasuresScaleToThePrinter) {
  Make(400, 100, 0, 999, 1, CRawBaseWnd::TitleBand | CRawBaseWnd::XAxisBand);
  ASSERT_EQ(plot.GetXAxisPlacement(), 24u);
  ASSERT_EQ(plot.GetTitlePlacement(), 16u);
  // The x-axis band grows by the resolution ratio, 24 * 6.25 = 150. The title goes from 16 to 80
  // and so does not follow that ratio.
  EXPECT_EQ(plot.PrGetXAxisPlacement(&printer), 150u);
  EXPECT_EQ(plot.PrGetTitlePlacement(&printer), 80u);
  CFont* font = plot.GetPrBaseFont(&printer);
  ASSERT_NE(font, nullptr);
  LOGFONT description{};
  font->GetLogFont(&description);
  EXPECT_EQ(description.lfHeight, 69);
  // A character height keeps its sign.
  CFont character;
  character.CreateFont(-15, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  plot.SetBaseFont(&character);
  plot.GetPrBaseFont(&printer)->GetLogFont(&description);
  EXPECT_EQ(description.lfHeight, -69);
  EXPECT_EQ(description.lfWeight, FW_BOLD);
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Preconditions: reported, and the operation goes on.

TEST_F(PlotWindow, FailedPreconditionsAreReportedAndTheOperationGoesOn) {
  Make(400, 100, 0, 99, 1);
  plot.SetXRange(0, 99);
  CClientDC screen(&plot);
  const struct {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"negative step", [&] { plot.SetXDataRange(0, 10, -1); }},
      {"zero step over a range", [&] { plot.SetXDataRange(0, 10, 0); }},
      {"view ends reversed", [&] { plot.SetXRange(20, 10); }},
      {"refresh ends reversed", [&] { plot.RefreshXDataRegion(20, 10); }},
      {"tool", [&] { plot.SetCurrentTool(4); }},
      {"ticks mode", [&] { plot.SetXTicksMode(2); }},
      {"null font", [&] { plot.SetBaseFont(nullptr); }},
      {"ticks of the base", [&] {
         // PlotWnd does not override GetNextXTick, so the call lands in the base version, which
         // reports.
         double x = 0;
         plot.GetNextXTick(0, 1, x);
       }},
      {"cursor hidden", [&] { plot.GetCursor(); }},
      {"no rect section", [&] {
         double a, b;
         plot.GetRectSection(a, b);
       }},
      {"no frame section", [&] {
         double a, b;
         plot.GetFrameSection(a, b);
       }},
      {"no frame section start", [&] { plot.GetSectionStartXValue(); }},
      {"print mode", [&] {
         CPrintInfo info;
         plot.OnBeginPrinting(&screen, &info, RECT{0, 0, 100, 100}, 4);
       }},
      {"screen context", [&] { plot.GetPrBaseFont(&screen); }},
      {"printed title without the band", [&] { plot.PrGetTitlePlacement(&screen); }},
      {"band without a placement", [&] {
         plot.SetStyle(CRawBaseWnd::XAxisBand);
         // The loop restores data range and view between cases but neither style nor placement, so
         // this case saves the placement and puts both back itself.
         const UINT placement = plot.GetXAxisPlacement();
         plot.SetXAxisPlacement(0);
         plot.SetBaseMapMode(&screen);
         plot.SetXAxisPlacement(placement);
         plot.SetStyle(0);
       }},
      {"placements without a window", [&] {
         PlotWnd unmade;
         unmade.InitializeXYTitlePlacement();
       }},
      {"window without a step", [&] {
         PlotWnd unmade;
         unmade.SetXDataRange(0, 0, 0);
         if (unmade.Create("plot", WS_CHILD, CRect(0, 0, 50, 50), &host, 3)) unmade.DestroyWindow();
       }},
  };
  for (const auto& c : cases) {
    // Every case starts from a valid range and view, and the counter is cleared after they are
    // set, so the reports counted belong to the call under test.
    plot.SetXDataRange(0, 99, 1);
    plot.SetXRange(0, 99);
    g_asserts = 0;
    c.call();
    EXPECT_GE(g_asserts, 1) << c.what;
  }
  // A window without a step: nothing is drawn and nothing divides by zero.
  plot.SetXDataRange(5, 5, 0);
  g_asserts = 0;
  CClientDC dc(&plot);
  EXPECT_FALSE(plot.SetBaseMapMode(&dc));
  // Without a step there are no items: an x value has no index and gives -1, and an index has no x
  // value and gives 0. Each of these calls adds its own report.
  EXPECT_EQ(plot.DXTonX(5), -1);
  EXPECT_EQ(plot.NXTodX(3), 0);
  EXPECT_GE(g_asserts, 3);
  PlotWnd unmade;
  g_asserts = 0;
  // Switching the scroll bar on needs a window; without one the request is reported once.
  unmade.SetHScrollOn(TRUE);
  EXPECT_EQ(g_asserts, 1);
}

}  // namespace
