#include "workbench/plot/eventwnd.h"
#include "workbench/plot/eventscale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/moduleresources.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "testsupport/buildtree.h"
#include "testsupport/tempfolder.h"
#include "plotwindowtest.h"

namespace {

using platform::ui::DrawRecord;
using plottest::ClearedFrom;
using plottest::Fills;
using plottest::g_asserts;
using plottest::Lines;
using plottest::Texts;
using plottest::TitleTexts;

constexpr COLORREF kEventWndBlack = RGB(0, 0, 0);
constexpr COLORREF kEventWndWhite = RGB(255, 255, 255);
constexpr COLORREF kEventWndYellow = RGB(255, 255, 0);
const char kLabel[] = "Ents\xE4t. Nr.";

// The window as a deriving window makes it: the coordinates it must supply, and counts of the test's own
// when it gives them (else the class's sample pattern).
class TestEvents : public CEventWnd {
 public:
  std::function<int(double x)> counts;

  void RedrawXYCoordinates(CDC*) override {}
  int EvalEv(double x) override { return counts ? counts(x) : CEventWnd::EvalEv(x); }

  using CEventWnd::CanShowCursorVal;
  using CEventWnd::DoDrawOverflowPlot;
  using CEventWnd::GetCursorOverflowAmp;
  using CEventWnd::IsGroupDiscontinues;
  using CEventWnd::PrDoDrawOverflowPlot;
  using CEventWnd::PrIsGroupDiscontinues;
};

// One count for every item (x step 1).
std::function<int(double)> Every(int count) {
  return [count](double) { return count; };
}

class EventWindow : public plottest::WindowTest<TestEvents> {
 protected:
  EventWindow() : WindowTest("eventwnd") {}

  // The rows of the picture's column x that are black, from the top.
  static std::vector<int> BlackRows(const uitest::WindowPicture& picture, int x, int top, int bottom) {
    std::vector<int> rows;
    for (int y = top; y < bottom; ++y) {
      if (picture.At(x, y) == kEventWndBlack) rows.push_back(y);
    }
    return rows;
  }
  static std::vector<int> Rows(int from, int to) {
    std::vector<int> rows;
    for (int y = from; y < to; ++y) rows.push_back(y);
    return rows;
  }

  testsupport::TempFolder folder{"eventprint"};
  TestEvents& events = window;
};

// ---------------------------------------------------------------------------------------------------------
// The sample pattern

TEST(EventSample, CountsGapsAndAnnotations) {
  TestEvents events;
  events.SetXDataRange(0, 999, 1);
  const struct {
    double x;
    int count;
    BOOL annotation;
  } cases[] = {{0, 0, TRUE},     {1, 0, FALSE},    {20, 20, TRUE},   {63, 0, FALSE},   {64, 64, FALSE}, {100, 0, TRUE},
               {101, -1, FALSE}, {120, -1, FALSE}, {149, -1, FALSE}, {150, 50, FALSE}, {160, 60, TRUE}, {300, 0, TRUE},
               {301, -1, FALSE}, {499, -1, FALSE}, {500, 0, TRUE},   {1000, 0, FALSE}};
  for (const auto& c : cases) {
    EXPECT_EQ(events.EvalEv(c.x), c.count) << c.x;
    // Outside the data range (1000) there is no annotation, whatever the pattern gives.
    EXPECT_EQ(events.IsAnnotationAt(c.x), c.annotation) << c.x;
  }
  EXPECT_STREQ(events.GetAnnotationTextAt(40), "cough");
  EXPECT_STREQ(events.FormatXValue(119.6), "120");
  EXPECT_STREQ(events.FormatYValue(57), "57");
}

// Heights truncate toward zero without overflowing; tick values of a range beyond 2^31 stay right.
TEST(EventScale, HeightsAndTickValues) {
  const struct {
    long long value;
    UINT min, max;
    int plot;
    long long height;
  } heights[] = {{25, 0, 50, 100, 50},
                 {5, 10, 50, 100, -12},
                 {-5, 0, 10, 100, -50},
                 {100000000, 0, 100, 100, 101},
                 {4000000000LL * 86400, 0, 4000000000u, 2000000000, 2000000000}};
  for (const auto& c : heights) EXPECT_EQ(EventHeight(c.value, c.min, c.max, c.plot), c.height) << c.value;
  EXPECT_EQ(EventTickValue(0, 0, 4000000000u, 5), 4000000000u);
  EXPECT_EQ(EventTickValue(1, 0, 4000000000u, 5), 0u);
  EXPECT_EQ(EventTickValue(4, 0, 4000000000u, 5), 1000000000u);
  EXPECT_EQ(EventTickValue(2, 10, 100, 4), 70u);
  TestEvents events;
  EXPECT_STREQ(events.FormatYValue(3000000000u), "3000000000");
}

TEST_F(EventWindow, SampleGapRunsAndAnnotationMarks) {
  MakeWindow(600, 100, 0, 999, 0, 599);
  events.SetYRange(0, 100);
  events.SetShowAnnotationsOn(TRUE);
  const std::vector<DrawRecord> records = Painted();
  EXPECT_EQ(Fills(records, 0, true), (std::vector<CRect>{CRect(101, 0, 150, 100), CRect(301, 0, 500, 100)}));
  std::vector<CRect> marks;
  for (int x = 0; x < 600; x += 20) {
    if ((100 < x && x < 150) || (300 < x && x < 500)) continue;
    marks.push_back(CRect(x, 0, x + 1, 100));
  }
  EXPECT_EQ(Fills(records, kEventWndYellow), marks);
  // The base line a pixel above the plot's bottom, in the context's pen.
  EXPECT_EQ(Lines(records), (std::vector<std::pair<CPoint, CPoint>>{{CPoint(0, 99), CPoint(600, 99)}}));
  // Without the gap bitmap the runs are solid black.
  CResourceModuleScope withoutWorkbench(AfxGetInstanceHandle());
  const std::vector<CRect> black = Fills(Painted(), kEventWndBlack);
  const CRect run(301, 0, 500, 100);
  EXPECT_TRUE(std::any_of(black.begin(), black.end(), [&](const CRect& r) { return r.EqualRect(&run) != FALSE; }));
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Heights

// Four items of 10 pixels each on a plot 100 high.
TEST_F(EventWindow, NormalPlotClampsTheCountToTheYRange) {
  MakeWindow(40, 100, 0, 3, 0, 3);
  events.SetBaseLineOn(FALSE);
  const struct {
    UINT min, max;
    int count;
    int black;  // rows from the bottom
  } cases[] = {{0, 50, 25, 50}, {0, 50, 80, 100}, {10, 50, 5, 0}, {10, 50, 30, 50},
               {0, 1, 1, 100},  {0, 1, 7, 100},   {0, 1, 0, 0},   {0, 300, 100, 33}};
  for (const auto& c : cases) {
    events.SetYRange(c.min, c.max);
    events.counts = Every(c.count);
    Painted();
    const uitest::WindowPicture picture = uitest::GrabWindow(events.m_hWnd);
    EXPECT_EQ(BlackRows(picture, 15, 0, 100), Rows(100 - c.black, 100)) << c.min << "-" << c.max << ": " << c.count;
    // The window colour above the bar.
    if (c.black < 100) {
      EXPECT_EQ(picture.At(15, 0), kEventWndWhite) << c.count;
    }
  }
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(EventWindow, OverflowSumsAreNotClampedAndTheClipStopsThemAtTheTop) {
  // 6000 items on 600 pixel columns: ten items a column; the title band above the plot.
  MakeWindow(600, 120, CRawBaseWnd::TitleBand, 5999, 0, 5999);
  ASSERT_FALSE(events.CanShowCursorVal());
  events.SetYRange(0, 100);
  events.SetBaseLineOn(FALSE);
  const int top = static_cast<int>(events.GetTitlePlacement()), h = 120 - top;
  // Column c holds items 10c - 1 to 10c + 8.
  events.counts = [](double x) {
    const int item = static_cast<int>(x);
    if (item == 5000) return 100000000;            // its product with the plot height overflows 32 bits
    if (item >= 5099 && item <= 5108) return 5;    // column 510: 50 of 100
    if (item >= 5199 && item <= 5208) return 20;   // column 520: 200, twice the y maximum
    return item >= 5299 && item <= 5308 ? -1 : 0;  // column 530: a gap
  };
  const std::vector<DrawRecord> records = Painted();
  const uitest::WindowPicture picture = uitest::GrabWindow(events.m_hWnd);
  EXPECT_EQ(BlackRows(picture, 500, top, 120), Rows(top, 120));
  EXPECT_EQ(BlackRows(picture, 510, top, 120), Rows(120 - h / 2, 120));
  EXPECT_EQ(BlackRows(picture, 520, top, 120), Rows(top, 120));
  EXPECT_TRUE(BlackRows(picture, 505, top, 120).empty());
  // Above the plot the title band stays as the title block left it.
  for (int x : {500, 520}) EXPECT_EQ(picture.At(x, top - 1), kEventWndWhite) << x;
  // The bar of column 520 is drawn beyond the plot's top, and the clip region stops it there.
  const std::vector<CRect> black = Fills(records, kEventWndBlack);
  const auto bar = std::find_if(black.begin(), black.end(), [](const CRect& r) { return r.left == 520; });
  ASSERT_NE(bar, black.end());
  EXPECT_LT(bar->top, top);
  EXPECT_EQ(bar->bottom, 120);
  EXPECT_EQ(Fills(records, 0, true), (std::vector<CRect>{CRect(530, top, 531, 120)}));
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(EventWindow, OverflowGapRunsCoverTheirColumns) {
  // 1000 items on 300 columns: column c holds the items x with floor((x + 1) * 0.3) = c. Items 103 to 105
  // are column 31, whole; 3 x 0.3 truncates to no column, yet the run is drawn over its column.
  MakeWindow(300, 100, 0, 999, 0, 999);
  events.counts = [](double x) { return x >= 103 && x <= 105 ? -1 : 1; };
  EXPECT_EQ(Fills(Painted(), 0, true), (std::vector<CRect>{CRect(31, 0, 32, 100)}));
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(EventWindow, AnEmptyYRangeDrawsOnlyGapsAndTheFrame) {
  MakeWindow(200, 100, CRawBaseWnd::YAxisBand | CRawBaseWnd::YAxisLabels, 3, 0, 3);
  events.counts = [](double x) { return x == 1 ? -1 : 7; };
  events.SetShowAnnotationsOn(TRUE);
  g_asserts = 0;
  events.SetYRange(50, 50);
  EXPECT_EQ(g_asserts, 1);
  const std::vector<DrawRecord> records = Painted();
  const int ya = static_cast<int>(events.GetYAxisPlacement());
  for (const CRect& r : Fills(records, kEventWndBlack)) EXPECT_LT(r.left, ya) << "a bar";
  for (const CRect& r : Fills(records, kEventWndWhite)) EXPECT_LT(r.left, ya) << "a window-colour fill";
  EXPECT_TRUE(Fills(records, kEventWndYellow).empty());
  EXPECT_EQ(Fills(records, 0, true).size(), 1u);
  // The frame's y axis is drawn all the same.
  EXPECT_FALSE(Lines(records).empty());
  EXPECT_EQ(g_asserts, 1);
}

// ---------------------------------------------------------------------------------------------------------
// Title block

using EventTitle = EventWindow;

TEST_F(EventTitle, NormalPlotEpochCountAndAnnotation) {
  MakeWindow(600, 100, CRawBaseWnd::TitleBand, 999, 0, 599);
  const int title = static_cast<int>(events.GetTitlePlacement());
  const CString label(kLabel);
  const int x0 = Width(label + "    Epoche 5978 v. 5978");
  {
    uitest::DrawingRecorder recorder(events.m_hWnd);
    events.DisplayCursor(120, 0);
    const std::vector<std::pair<std::string, int>> expected = {
        {std::string(label + "  "), 0},
        {std::string(Padded("  Epoche 0120", "  Epoche 5978 ")), Width(label + "  ")},
        {std::string(Padded(" v. 1000", " v. 5978 ")), Width(label + "    Epoche 5978")},
        {"    UNTERBRECHUNG", x0}};
    EXPECT_EQ(TitleTexts(recorder.Records()), expected);
    EXPECT_TRUE(ClearedFrom(recorder.Records(), x0 + Width("    UNTERBRECHUNG"), 600, title));
  }
  // Without annotations shown nothing follows the count.
  std::vector<std::pair<std::string, int>> texts = plottest::ShowCursor(events, 64);
  EXPECT_EQ(texts.back(), std::make_pair(std::string(Padded("    64", "    UNTERBRECHUNG ")), x0));

  events.SetShowAnnotationsOn(TRUE);
  Paint();
  const int x1 = Width(label + "    Epoche 5978 v. 5978    57");
  {
    uitest::DrawingRecorder recorder(events.m_hWnd);
    events.DisplayCursor(40, 0);
    texts = TitleTexts(recorder.Records());
    EXPECT_EQ(texts[texts.size() - 2], std::make_pair(std::string(Padded("    40", "    UNTERBRECHUNG ")), x0));
    EXPECT_EQ(texts.back(), std::make_pair(std::string("    cough"), x1));
    EXPECT_TRUE(ClearedFrom(recorder.Records(), x1 + Width("    cough"), 600, title));
  }
  {
    // An item without annotation: the field is cleared from its place.
    uitest::DrawingRecorder recorder(events.m_hWnd);
    events.DisplayCursor(41, 0);
    EXPECT_EQ(TitleTexts(recorder.Records()).back(),
              std::make_pair(std::string(Padded("    0", "    UNTERBRECHUNG ")), x0));
    EXPECT_TRUE(ClearedFrom(recorder.Records(), x1, 600, title));
  }
  // Without a cursor only the label, the word and the count.
  uitest::DrawingRecorder recorder(events.m_hWnd);
  events.HideCursor();
  const std::vector<std::pair<std::string, int>> hidden = {
      {std::string(label), 0},
      {std::string(Padded("    Epoche", "    Epoche 5978 ")), Width(label)},
      {std::string(Padded(" v. 1000", " v. 5978 ")), Width(label + "    Epoche 5978")}};
  EXPECT_EQ(TitleTexts(recorder.Records()), hidden);
  EXPECT_TRUE(ClearedFrom(recorder.Records(), x0, 600, title));
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(EventTitle, OverflowReadOutSumsTheCursorsColumn) {
  // Items 1 to 3200 on 800 pixel columns: column c holds items 4c to 4c + 3.
  MakeWindow(800, 100, CRawBaseWnd::TitleBand, 3999, 1, 3200);
  ASSERT_FALSE(events.CanShowCursorVal());
  events.counts = [](double x) {
    const int item = static_cast<int>(x);
    if (item == 120) return 3;
    if (item == 122) return 4;
    return (item == 121 || item == 123 || (item >= 124 && item <= 127)) ? -1 : 1;
  };
  events.SetShowAnnotationsOn(TRUE);
  const int title = static_cast<int>(events.GetTitlePlacement());
  const int x0 = Width(CString(kLabel) + "    Epoche 5978 v. 5978");
  std::vector<std::pair<std::string, int>> texts = plottest::ShowCursor(events, 121);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[3], std::make_pair(std::string(Padded("    7 (0120-0123)", "    UNTERBRECHUNG ")), x0));
  double from = 0, to = 0;
  EXPECT_EQ(events.GetCursorOverflowAmp(from, to), 7);
  EXPECT_EQ(from, 120);
  EXPECT_EQ(to, 123);
  // The annotation field of the overflow plot: empty here, so the band is cleared from its place.
  uitest::DrawingRecorder recorder(events.m_hWnd);
  events.DisplayCursor(125, 0);
  EXPECT_EQ(TitleTexts(recorder.Records()).back(), std::make_pair(std::string("    UNTERBRECHUNG (0124-0127)"), x0));
  EXPECT_TRUE(ClearedFrom(recorder.Records(), x0 + Width("    UNTERBRECHUNG (0124-0127)"), 800, title));
  EXPECT_EQ(events.GetCursorOverflowAmp(from, to), -1);
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Frame

using EventFrame = EventWindow;

TEST_F(EventFrame, TicksAndLabels) {
  const DWORD style =
      CRawBaseWnd::XAxisBand | CRawBaseWnd::XAxisLabels | CRawBaseWnd::YAxisBand | CRawBaseWnd::YAxisLabels;
  MakeWindow(400, 150, style, 299, 0, 299);
  events.SetYRange(0, 90);
  const int ya = static_cast<int>(events.GetYAxisPlacement()),
            bottom = 150 - static_cast<int>(events.GetXAxisPlacement());
  auto labels = [&] {
    std::vector<std::string> texts;
    const std::vector<DrawRecord> records = Painted();
    for (const DrawRecord* t : Texts(records)) texts.push_back(t->text);
    return texts;
  };
  auto yTicks = [&](const std::vector<DrawRecord>& records) {
    std::vector<int> ys;
    for (const auto& line : Lines(records)) {
      if (line.first.x == ya - 1 && line.first.y == line.second.y) ys.push_back(line.first.y);
    }
    return ys;
  };
  // Four ticks: 90, 0, 60 and 30 in whole numbers.
  events.SetNumYTicks(4);
  EXPECT_EQ(labels(), (std::vector<std::string>{"0", "299", "90", "0", "60", "30"}));
  // One y tick: only the top tick and the label of the maximum; none without ticks.
  events.SetNumYTicks(1);
  EXPECT_EQ(yTicks(Painted()), std::vector<int>{0});
  EXPECT_EQ(labels(), (std::vector<std::string>{"0", "299", "90"}));
  events.SetNumYTicks(0);
  EXPECT_TRUE(yTicks(Painted()).empty());
  EXPECT_EQ(labels(), (std::vector<std::string>{"0", "299"}));
  // Ticks mode 1 with the class's own GetNextXTick: the x axis has its line, no ticks or labels.
  events.SetXTicksMode(1);
  const std::vector<DrawRecord> records = Painted();
  EXPECT_TRUE(Texts(records).empty());
  const std::vector<std::pair<CPoint, CPoint>> lines = Lines(records);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const auto& l) { return l.first.y == bottom; }), 1);
  EXPECT_NE(std::find(lines.begin(), lines.end(), std::make_pair(CPoint(ya, bottom), CPoint(400, bottom))),
            lines.end());
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Mouse, printing, preconditions and the picture

TEST_F(EventWindow, TheMouseMovesTheCursorOrMarksASection) {
  MakeWindow(300, 100, 0, 250, 0, 299);
  plottest::ExpectMouseTools(events);
  EXPECT_EQ(g_asserts, 0);
}

using EventPrinting = EventWindow;

TEST_F(EventPrinting, APageShowsTitleBarsAndAnnotationTextsWithoutGaps) {
  // The y-axis band without the x-axis band: the bottom tick at the plot's bottom all the same.
  const DWORD style = CRawBaseWnd::TitleBand | CRawBaseWnd::YAxisBand | CRawBaseWnd::YAxisLabels;
  MakeWindow(400, 150, style, 999, 0, 299);
  events.SetYRange(0, 100);
  events.SetShowAnnotationsOn(TRUE);
  platform::ui::FontSpec printerFont;
  const RECT area{100, 200, 4900, 2200};
  const std::vector<DrawRecord> records = plottest::PrintPdfPage(events, folder, 1, area, &printerFont);
  for (const DrawRecord& r : records) EXPECT_FALSE(r.clipped) << r.op;
  EXPECT_TRUE(Fills(records, 0, true).empty());
  EXPECT_TRUE(Fills(records, kEventWndWhite).empty());
  EXPECT_FALSE(Fills(records, kEventWndBlack).empty());
  const std::vector<const DrawRecord*> texts = Texts(records);
  ASSERT_FALSE(texts.empty());
  const DrawRecord& title = *texts.back();
  EXPECT_EQ(title.text, "DESAT Count");
  EXPECT_EQ(CPoint(title.points[0]), CPoint(100, 200));
  EXPECT_EQ(title.font.faceName, printerFont.faceName);
  EXPECT_EQ(title.font.emPixels, printerFont.emPixels);
  // "cough" down the page at items 0, 20, ..., 100 and 160 to 280: one character a line in "System".
  std::vector<const DrawRecord*> cough;
  for (const DrawRecord* t : texts) {
    if (t->font.faceName == "System") cough.push_back(t);
  }
  ASSERT_EQ(cough.size(), 13u * 5);
  for (size_t i = 0; i < cough.size(); ++i) EXPECT_EQ(cough[i]->text, std::string(1, "cough"[i % 5]));
  // The y axis at the printed placement itself, its bottom tick at the plot's bottom.
  const int ya = 100 + static_cast<int>(600 * (events.GetYAxisPlacement() / 96.0));
  const std::vector<std::pair<CPoint, CPoint>> lines = Lines(records);
  const auto axis = std::find_if(lines.begin(), lines.end(), [&](const auto& l) {
    return l.first.x == ya && l.second.x == ya && l.second.y == 2200;
  });
  EXPECT_NE(axis, lines.end());
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const auto& l) {
    return l.first.x == ya && l.first.y == 2200 && l.second.y == 2200 && l.second.x < ya;
  }));
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(EventPrinting, OverflowPagesSumWithinThePlot) {
  MakeWindow(300, 100, 0, 999, 0, 999);
  events.SetShowAnnotationsOn(TRUE);
  events.SetYRange(0, 10);
  // 1000 items on 400 printer pixels: two or three items a column, 50 each, far above the y maximum.
  events.counts = Every(50);
  const std::vector<DrawRecord> records = plottest::PrintPdfPage(events, folder, 1, RECT{0, 0, 400, 300});
  const std::vector<CRect> bars = Fills(records, kEventWndBlack);
  ASSERT_FALSE(bars.empty());
  // Without a clip region on paper the bars stop at the plot's top.
  for (const CRect& b : bars) EXPECT_EQ(b, CRect(b.left, 0, b.left + 1, 300));
  const std::vector<CRect> marks = Fills(records, kEventWndYellow);
  ASSERT_FALSE(marks.empty());
  for (const CRect& m : marks) EXPECT_EQ(m.Width(), 2);
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(EventPrinting, AnOverflowPageOfASectionSumsOnlyTheSectionsItems) {
  MakeWindow(300, 100, 0, 999, 0, 999);
  events.SetYRange(0, 30);
  // A count of 1 up to the section's end, 20 after it.
  events.counts = [](double x) { return x <= 400 ? 1 : 20; };
  events.SetRectSection(0, 400);
  // The view's 1000 items a page on 400 printer pixels: the section's 401 items fill 161 columns of two or
  // three items, the last of them ending the section with its items 399 and 400.
  const std::vector<DrawRecord> records = plottest::PrintPdfPage(events, folder, 1, RECT{0, 0, 400, 300});
  const std::vector<CRect> bars = Fills(records, kEventWndBlack);
  ASSERT_EQ(bars.size(), 161u);
  for (const CRect& b : bars) {
    SCOPED_TRACE(b.left);
    // At most three counts of 1: 30 printer pixels.
    EXPECT_GE(b.top, 270);
  }
  EXPECT_EQ(bars.back(), CRect(160, 280, 161, 300));
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(EventWindow, FailedPreconditionsAreReported) {
  MakeWindow(300, 100, 0, 999, 0, 299);
  CClientDC screen(&events);
  ASSERT_TRUE(events.CanShowCursorVal());
  plottest::BarePrinter printer(events, RECT{0, 0, 3000, 1000});
  plottest::ExpectReported({
      {"y range reversed", [&] { events.SetYRange(1, 0); }},
      {"annotation where there is none", [&] { events.GetAnnotationTextAt(121); }},
      {"overflow plot of a normal view", [&] { events.DoDrawOverflowPlot(&screen); }},
      {"gap test of a normal view", [&] { events.IsGroupDiscontinues(10); }},
      {"read-out without a cursor",
       [&] {
         double from = 0, to = 0;
         events.GetCursorOverflowAmp(from, to);
       }},
      {"overflow page of a page with room", [&] { events.PrDoDrawOverflowPlot(&printer.dc, 0, 10, 10); }},
      {"gap test of a page with room", [&] { events.PrIsGroupDiscontinues(&printer.dc, 0, 0, 10); }},
  });
  // A gap test outside the data in an overflow view.
  events.SetXRange(0, 1999);
  g_asserts = 0;
  events.IsGroupDiscontinues(1500);
  EXPECT_EQ(g_asserts, 1);
}

TEST_F(EventWindow, Picture) {
  MakeWindow(320, 120, CRawBaseWnd::XAxisBand, 299, 0, 299);
  events.SetYRange(0, 100);
  Painted();
  const std::string reference = testsupport::SourcePath("workbench/tests/pictures/events_normal.png");
  const uitest::PictureComparison compared = uitest::ComparePicture(uitest::GrabWindow(events.m_hWnd), reference);
  EXPECT_TRUE(compared.equal) << compared.message;
  EXPECT_EQ(g_asserts, 0);
}

}  // namespace
