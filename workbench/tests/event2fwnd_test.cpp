#include "workbench/plot/event2fwnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/app.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/moduleresources.h"
#include "platform/ui/recordingbackend.h"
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

constexpr COLORREF kBand = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kEvent2FWhite = RGB(255, 255, 255);
constexpr COLORREF kEvent2FYellow = RGB(255, 255, 0);

// The window as a trend view makes it: the coordinates it must supply, and pairs of the test's own when it
// gives them (else the class's sample pattern).
class TestPairs : public CEvent2FWnd {
 public:
  std::function<BOOL(double x, double& low, double& high)> pairs;

  void RedrawXYCoordinates(CDC*) override {}
  BOOL EvalEv2(double x, double& low, double& high) override {
    return pairs ? pairs(x, low, high) : CEvent2FWnd::EvalEv2(x, low, high);
  }

  using CEvent2FWnd::CanShowCursorVal;
  using CEvent2FWnd::DoDrawOverflowPlot;
  using CEvent2FWnd::GetCursorOverflowAmp;
  using CEvent2FWnd::PrDoDrawOverflowPlot;
  using CEvent2FWnd::PrRedrawCoordinates;
  using CEvent2FWnd::SwitchToScientificFmt;
  UINT TickLength() const { return m_uTickLength; }
};

// Pairs by item: item i (x step 1) has pairs[i], a NaN pair standing for an item without values.
std::function<BOOL(double, double&, double&)> Table(std::vector<std::pair<double, double>> table) {
  return [table](double x, double& low, double& high) {
    const auto& p = table[static_cast<size_t>(x) % table.size()];
    if (std::isnan(p.first)) return FALSE;
    low = p.first;
    high = p.second;
    return TRUE;
  };
}

class PairWindow : public plottest::WindowTest<TestPairs> {
 protected:
  PairWindow() : WindowTest("event2wdf") {}
  // The window with a client area of width x height over the data 0 to dataMax (x step 1), showing the
  // view viewMin to viewMax.
  void Make(int width, int height, DWORD style, double dataMax, double viewMin, double viewMax) {
    MakeWindow(width, height, style, dataMax, viewMin, viewMax);
  }

  // The texts drawn by showing the cursor at x, with their x.
  std::vector<std::pair<std::string, int>> ShowCursor(double x) { return plottest::ShowCursor(pairs, x); }

  // What one page of a job in mode 0 prints into the print rectangle, with the printer font's make-up and
  // the line height of the printed annotation texts ("System" at half the starting font's height).
  std::vector<DrawRecord> PrintPage(UINT page, RECT area) {
    plottest::PdfPrinter printer(folder);
    TEXTMETRIC metrics{};
    printer.dc.GetTextMetrics(&metrics);
    CFont system;
    system.CreateFont(metrics.tmHeight / 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "System");
    CDC probe;
    printer.Attach(probe, std::make_shared<platform::ui::RecordingBackend>());
    probe.SelectObject(&system);
    probe.GetTextMetrics(&metrics);
    annotationLine = metrics.tmHeight;
    CPrintInfo info;
    pairs.OnBeginPrinting(&printer.dc, &info, area, 0);
    info.m_nCurPage = page;
    pairs.OnPrint(&printer.dc, &info);
    printerFont = printer.FontOf(pairs.GetPrBaseFont(&printer.dc));
    return printer.recorder->Records();
  }
  // Screen pixels as the window scales them to the printer.
  static int ToPrinter(UINT pixels) { return static_cast<int>(600 * (pixels / 96.0)); }

  testsupport::TempFolder folder{"pairprint"};
  int annotationLine = 0;
  platform::ui::FontSpec printerFont;

  TestPairs& pairs = window;
};

// ---------------------------------------------------------------------------------------------------------
// Number format and the sample pattern

TEST(PairNumberFormat, ValuesInEveryRange) {
  const struct {
    double y;
    const char* text;
  } cases[] = {{12345, "1.2e+04"}, {0.00005, "5e-05"}, {0, "0"},        {0.5, "0.5000"},
               {1, "1.00"},        {9999.5, "9999.50"}, {10000, "1e+04"}, {-0.25, "-0.2500"}};
  TestPairs pairs;
  for (const auto& c : cases) {
    CString text;
    pairs.SwitchToScientificFmt(text, c.y);
    EXPECT_STREQ(text, c.text) << c.y;
  }
  EXPECT_STREQ(pairs.FormatYValue(12345), "1.2e+04");
  EXPECT_STREQ(pairs.FormatXValue(119.6), "120");
}

TEST(PairSample, PatternGapsAndAnnotations) {
  TestPairs pairs;
  pairs.SetXDataRange(0, 999, 1);
  const struct {
    double x;
    BOOL values;
    double low, high;
    BOOL annotation;
  } cases[] = {{60, TRUE, 39, 61, TRUE},   {61, TRUE, 0, 0, FALSE},    {100, TRUE, 49, 51, TRUE},
               {101, FALSE, 0, 0, FALSE},  {120, FALSE, 0, 0, FALSE},  {150, TRUE, 49, 51, FALSE},
               {160, TRUE, 39, 61, TRUE},  {300, TRUE, 49, 51, TRUE},  {499.5, FALSE, 0, 0, FALSE},
               {500, TRUE, 49, 51, TRUE},  {98, TRUE, 1, 99, FALSE},   {1000, TRUE, 49, 51, FALSE}};
  for (const auto& c : cases) {
    double low = -1, high = -1;
    EXPECT_EQ(pairs.EvalEv2(c.x, low, high), c.values) << c.x;
    if (c.values) {
      EXPECT_EQ(low, c.low) << c.x;
      EXPECT_EQ(high, c.high) << c.x;
    }
    // Outside the data range (1000) there is no annotation, whatever the pattern gives.
    EXPECT_EQ(pairs.IsAnnotationAt(c.x), c.annotation) << c.x;
  }
  EXPECT_STREQ(pairs.GetAnnotationTextAt(60), "husten");
}

// ---------------------------------------------------------------------------------------------------------
// Bands

class PairBands : public PairWindow {
 protected:
  // Four items of 10 pixels each on a plot 100 high, y range 0 to 100: a pair with low = high, one
  // reaching beyond both ends, one above and one below the range.
  void SetUp() override {
    PairWindow::SetUp();
    Make(40, 100, 0, 3, 0, 3);
    pairs.pairs = Table({{20, 20}, {-50, 150}, {120, 130}, {-20, -10}});
    pairs.SetBaseLineOn(FALSE);
    pairs.SetYRange(0, 100);
  }
};

TEST_F(PairBands, OnTheScreen) {
  Painted();
  const uitest::WindowPicture picture = uitest::GrabWindow(pairs.m_hWnd);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 10; ++x) {
      // Logical y 20 is device row 79, with the window colour below and above it.
      ASSERT_EQ(picture.At(x, y), y == 79 ? kBand : kEvent2FWhite) << x << "," << y;
      ASSERT_EQ(picture.At(10 + x, y), kBand) << x << "," << y;
    }
  }
  // Beyond the range only the red mark, from 99 upward, of which the plot's top row is left; the rest of
  // the column is cleared.
  for (int item : {2, 3}) {
    for (int y = 0; y < 100; ++y) {
      ASSERT_EQ(picture.At(item * 10 + 5, y), y == 0 ? kRed : kEvent2FWhite) << item << "," << y;
    }
  }
  const std::vector<CRect> red = Fills(Painted(), kRed);
  ASSERT_EQ(red.size(), 2u);
  EXPECT_EQ(red[0], CRect(20, -4, 30, 1));
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(PairBands, OnPaperOnlyTheBandPart) {
  const std::vector<DrawRecord> records = PrintPage(1, RECT{0, 0, 400, 1000});
  // A band one screen pixel high for low = high (6 printer pixels at 600 dpi), the whole column for the
  // pair beyond both ends, nothing for the pairs outside the range and no window colour.
  EXPECT_EQ(Fills(records, kBand), (std::vector<CRect>{CRect(0, 794, 100, 800), CRect(100, 0, 200, 1000)}));
  EXPECT_TRUE(Fills(records, kRed).empty());
  EXPECT_TRUE(Fills(records, kEvent2FWhite).empty());
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(PairBands, AnEmptyRangeDrawsOnlyGapsAndTheFrame) {
  pairs.pairs = Table({{20, 20}, {std::nan(""), 0}, {std::nan(""), 0}, {10, std::nan("")}});
  pairs.SetShowAnnotationsOn(TRUE);
  pairs.SetBaseLineOn(TRUE);
  g_asserts = 0;
  pairs.SetYRange(50, 50);
  EXPECT_EQ(g_asserts, 1);
  const std::vector<DrawRecord> records = Painted();
  EXPECT_TRUE(Fills(records, kBand).empty());
  EXPECT_TRUE(Fills(records, kRed).empty());
  EXPECT_TRUE(Lines(records, RGB(0, 0, 0)).empty());
  // The NaN pair of item 3 counts as no values: items 1 to 3 are one gap run.
  EXPECT_EQ(Fills(records, 0, true), (std::vector<CRect>{CRect(10, 0, 40, 100)}));
  EXPECT_EQ(g_asserts, 1);
}

// ---------------------------------------------------------------------------------------------------------
// The sample data: gap runs and the title block

TEST_F(PairWindow, SampleGapRunsAndAnnotationMarks) {
  Make(600, 100, 0, 999, 0, 599);
  pairs.SetYRange(0, 100);
  pairs.SetShowAnnotationsOn(TRUE);
  const std::vector<DrawRecord> records = Painted();
  EXPECT_EQ(Fills(records, 0, true), (std::vector<CRect>{CRect(101, 0, 150, 100), CRect(301, 0, 500, 100)}));
  std::vector<CRect> expected;
  for (int x = 0; x < 600; x += 20) {
    if ((100 < x && x < 150) || (300 < x && x < 500)) continue;
    expected.push_back(CRect(x, 0, x + 1, 100));
  }
  EXPECT_EQ(Fills(records, kEvent2FYellow), expected);
  // The base line a pixel above the plot's bottom, in the context's pen.
  EXPECT_EQ(Lines(records, RGB(0, 0, 0)), (std::vector<std::pair<CPoint, CPoint>>{{CPoint(0, 99), CPoint(600, 99)}}));
  // Without the gap bitmap the runs take the band colour.
  CResourceModuleScope withoutWorkbench(AfxGetInstanceHandle());
  const std::vector<CRect> band = Fills(Painted(), kBand);
  const CRect run(301, 0, 500, 100);
  EXPECT_TRUE(std::any_of(band.begin(), band.end(), [&](const CRect& r) { return r.EqualRect(&run) != FALSE; }));
  EXPECT_EQ(g_asserts, 0);
}

using PairTitle = PairWindow;

TEST_F(PairTitle, NormalPlotEpochCountValuesAndAnnotation) {
  Make(600, 100, CRawBaseWnd::TitleBand, 999, 0, 599);
  const int title = static_cast<int>(pairs.GetTitlePlacement());
  const int k = Width("SAO    Epoche 5978 v. 5978");
  {
    uitest::DrawingRecorder recorder(pairs.m_hWnd);
    pairs.DisplayCursor(120, 0);
    const std::vector<std::pair<std::string, int>> expected = {
        {"SAO  ", 0},
        {std::string(Padded("  Epoche 0120", "  Epoche 5978 ")), Width("SAO  ")},
        {std::string(Padded(" v. 1000", " v. 5978 ")), Width("SAO    Epoche 5978")},
        {"    UNTERBRECHUNG", k}};
    EXPECT_EQ(TitleTexts(recorder.Records()), expected);
    EXPECT_TRUE(ClearedFrom(recorder.Records(), k + Width("    UNTERBRECHUNG"), 600, title));
  }
  const CString values = Padded("    39.0  61.0", "    UNTERBRECHUNG (5697-5697)  ");
  // Without annotations shown nothing follows the values.
  std::vector<std::pair<std::string, int>> texts = ShowCursor(60);
  EXPECT_EQ(texts.back(), std::make_pair(std::string(values), k));

  pairs.SetShowAnnotationsOn(TRUE);
  Paint();
  const int k2 = Width("SAO    Epoche 5978 v. 5978    57  57");
  {
    uitest::DrawingRecorder recorder(pairs.m_hWnd);
    pairs.DisplayCursor(61, 0);
    EXPECT_EQ(TitleTexts(recorder.Records()).back(),
              std::make_pair(std::string(Padded("    0.0  0.0", "    UNTERBRECHUNG (5697-5697)  ")), k));
    EXPECT_TRUE(ClearedFrom(recorder.Records(), k2, 600, title));
  }

  {
    uitest::DrawingRecorder recorder(pairs.m_hWnd);
    pairs.DisplayCursor(60, 0);
    texts = TitleTexts(recorder.Records());
    // A cursor that moves has the title drawn without it first: the last five texts are the new title.
    ASSERT_GE(texts.size(), 5u);
    EXPECT_EQ(texts[texts.size() - 2], std::make_pair(std::string(values), k));
    EXPECT_EQ(texts.back(), std::make_pair(std::string("    husten"), k2));
    EXPECT_TRUE(ClearedFrom(recorder.Records(), k2 + Width("    husten"), 600, title));
  }
  // Without a cursor only the label, the word and the count.
  uitest::DrawingRecorder recorder(pairs.m_hWnd);
  pairs.HideCursor();
  const std::vector<std::pair<std::string, int>> hidden = {
      {"SAO", 0},
      {std::string(Padded("    Epoche", "    Epoche 5978 ")), Width("SAO")},
      {std::string(Padded(" v. 1000", " v. 5978 ")), Width("SAO    Epoche 5978")}};
  EXPECT_EQ(TitleTexts(recorder.Records()), hidden);
  EXPECT_TRUE(ClearedFrom(recorder.Records(), k, 600, title));
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Overflow plot

TEST_F(PairTitle, OverflowColumnsTakeTheirExtremesAndReadOut) {
  Make(300, 100, CRawBaseWnd::TitleBand, 999, 0, 999);  // 0.3 pixels per item
  ASSERT_FALSE(pairs.CanShowCursorVal());
  pairs.SetShowAnnotationsOn(TRUE);
  const int k = Width("SAO    Epoche 5978 v. 5978");
  const int k2 = Width("SAO    Epoche 5978 v. 5978    57  57 (5978-5978) ");
  // Column floor(61 * 0.3) = 18 holds items 59 to 62: (0, 0), (39, 61), (0, 0), (37, 63).
  std::vector<std::pair<std::string, int>> texts = ShowCursor(60);
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[3], std::make_pair(std::string(Padded("    0.0  63.0 (0059\\0062)", "    UNTERBRECHUNG (5697-5697)  ")), k));
  EXPECT_EQ(texts[4], std::make_pair(std::string("    husten"), k2));
  double from = 0, to = 0, low = 0, high = 0;
  EXPECT_TRUE(pairs.GetCursorOverflowAmp(from, to, low, high));
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 63);
  // Column 36 holds items 119 to 122, all in the first gap: a hyphen between its ends.
  texts = ShowCursor(120);
  EXPECT_EQ(texts.back(), std::make_pair(std::string("    UNTERBRECHUNG (0119-0122)"), k));
  EXPECT_FALSE(pairs.GetCursorOverflowAmp(from, to, low, high));
  EXPECT_EQ(from, 119);
  EXPECT_EQ(to, 122);
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(PairWindow, OverflowGapRunsBandsAndRedMarks) {
  Make(300, 100, CRawBaseWnd::TitleBand, 999, 0, 999);  // 0.3 pixels per item
  pairs.SetYRange(0, 100);
  const int top = static_cast<int>(pairs.GetTitlePlacement());
  std::vector<DrawRecord> records = Painted();
  // Items 101 and 102 share column 30 with 99 and 100; 103 to 149 are a run from column 31, (int)(47 * 0.3)
  // = 14 columns wide; 303 to 499 from column 91, 59 columns.
  EXPECT_EQ(Fills(records, 0, true), (std::vector<CRect>{CRect(31, top, 45, 100), CRect(91, top, 150, 100)}));
  // Column 18 (items 59 to 62) from 0 to 63.
  const int h = 100 - top;
  const int y63 = 100 - static_cast<int>(std::round(h * 0.63));
  const CRect column18(18, y63, 19, 100);
  const std::vector<CRect> bands = Fills(records, kBand);
  EXPECT_TRUE(std::any_of(bands.begin(), bands.end(), [&](const CRect& r) { return r.EqualRect(&column18) != FALSE; }));

  // Every pair above the range: the red mark in each column, and the title block drawn once more.
  auto titles = [](const std::vector<DrawRecord>& drawn) {
    int count = 0;
    for (const DrawRecord* t : Texts(drawn)) count += t->text == "SAO";
    return count;
  };
  EXPECT_EQ(titles(records), 1);
  pairs.pairs = Table({{150, 160}, {101, 200}});
  records = Painted();
  EXPECT_EQ(Fills(records, kRed).size(), 300u);
  EXPECT_TRUE(Fills(records, kBand).empty());
  EXPECT_EQ(titles(records), 2);
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(PairWindow, OverflowRepaintOfAStripDrawsTheSamePixels) {
  Make(300, 100, 0, 1999, 0, 1999);
  pairs.SetYRange(0, 100);
  pairs.SetShowAnnotationsOn(TRUE);
  Painted();
  const uitest::WindowPicture whole = uitest::GrabWindow(pairs.m_hWnd);
  {
    CClientDC dc(&pairs);
    dc.FillSolidRect(0, 0, 300, 100, RGB(12, 34, 56));
  }
  for (const CRect part : {CRect(0, 0, 31, 100), CRect(31, 0, 46, 100), CRect(46, 0, 298, 100), CRect(298, 0, 300, 100)}) {
    pairs.InvalidateRect(part, FALSE);
    Paint();
  }
  EXPECT_EQ(uitest::GrabWindow(pairs.m_hWnd).pixels, whole.pixels);
}

// ---------------------------------------------------------------------------------------------------------
// The y range, the colour, the cursor and the mouse

TEST_F(PairWindow, SetYRangeInvalidatesEvenWhenUnchangedAndSetColorDoesNot) {
  const DWORD style = CRawBaseWnd::TitleBand | CRawBaseWnd::XAxisBand | CRawBaseWnd::YAxisBand | CRawBaseWnd::YAxisLabels;
  Make(400, 150, style, 999, 0, 299);
  const int ya = static_cast<int>(pairs.GetYAxisPlacement()), title = static_cast<int>(pairs.GetTitlePlacement());
  const int bottom = 150 - static_cast<int>(pairs.GetXAxisPlacement()), tick = static_cast<int>(pairs.TickLength());
  pairs.SetColor(RGB(1, 2, 3));
  EXPECT_TRUE(Update().IsRectEmpty());
  EXPECT_EQ(pairs.GetColor(), RGB(1, 2, 3));
  pairs.SetYRange(0, 1);  // the current range
  CRgn update;
  update.CreateRectRgn(0, 0, 0, 0);
  pairs.GetUpdateRgn(&update);
  const struct {
    int x, y;
    bool invalid;
  } points[] = {{ya, title, true},         {399, bottom - 1, true},   {ya, title - 1, false},
                {ya, bottom, false},       {0, title, true},          {ya - tick - 1, 60, true},
                {ya - tick, 60, false},    {0, bottom, false}};
  for (const auto& p : points) EXPECT_EQ(update.PtInRegion(p.x, p.y) != FALSE, p.invalid) << p.x << "," << p.y;
  EXPECT_EQ(g_asserts, 0);
  // A reversed range is reported, stored and repainted all the same.
  Paint();
  pairs.SetYRange(5, 2);
  EXPECT_EQ(g_asserts, 1);
  double min = 0, max = 0;
  pairs.GetYRange(min, max);
  EXPECT_EQ(min, 5);
  EXPECT_EQ(max, 2);
  EXPECT_FALSE(Update().IsRectEmpty());
}

TEST_F(PairWindow, TheMouseMovesTheCursorOrMarksASection) {
  Make(300, 100, 0, 999, 0, 299);
  uitest::MouseDown(pairs.m_hWnd, CPoint(100, 50));
  EXPECT_EQ(pairs.GetCursor(), 100);
  EXPECT_EQ(CWnd::GetCapture(), &pairs);
  uitest::MouseMove(pairs.m_hWnd, CPoint(120, 50), MK_LBUTTON);
  EXPECT_EQ(pairs.GetCursor(), 120);
  uitest::MouseUp(pairs.m_hWnd, CPoint(120, 50));
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  // A section dragged leftwards becomes a rect section from where the button is let go to the start.
  pairs.SetCurrentTool(2);
  uitest::MouseDown(pairs.m_hWnd, CPoint(200, 50));
  uitest::MouseMove(pairs.m_hWnd, CPoint(150, 50), MK_LBUTTON);
  EXPECT_TRUE(pairs.IsFrameSectionActive());
  uitest::MouseUp(pairs.m_hWnd, CPoint(140, 50));
  EXPECT_FALSE(pairs.IsFrameSectionActive());
  double min = 0, max = 0;
  ASSERT_TRUE(pairs.IsSectionMarked());
  pairs.GetRectSection(min, max);
  EXPECT_EQ(min, 140);
  EXPECT_EQ(max, 200);
  // A press beyond the data's end lands on it; tools 0 and 3 do nothing.
  pairs.SetXDataRange(0, 250, 1);
  pairs.SetCurrentTool(1);
  uitest::Click(pairs.m_hWnd, CPoint(280, 50));
  EXPECT_EQ(pairs.GetCursor(), 250);
  for (int tool : {0, 3}) {
    pairs.SetCurrentTool(tool);
    uitest::MouseDown(pairs.m_hWnd, CPoint(50, 50));
    uitest::MouseUp(pairs.m_hWnd, CPoint(60, 50));
    EXPECT_EQ(pairs.GetCursor(), 250) << tool;
    EXPECT_EQ(pairs.GetXSectionMin(), 140) << tool;
    EXPECT_EQ(CWnd::GetCapture(), nullptr) << tool;
  }
  // A paint drops a cursor the view has left.
  pairs.DisplayCursor(50, 0);
  pairs.SetXRange(100, 299);
  Paint();
  EXPECT_FALSE(pairs.IsCursorVisible());
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Printing

using PairPrinting = PairWindow;

TEST_F(PairPrinting, APageHasItsTitleFrameAndPlotWithoutGapsOrClipping) {
  const DWORD style = CRawBaseWnd::TitleBand | CRawBaseWnd::XAxisLabels | CRawBaseWnd::YAxisBand | CRawBaseWnd::YAxisLabels;
  Make(400, 150, style, 999, 0, 299);
  pairs.SetYRange(0, 100);
  pairs.SetShowAnnotationsOn(TRUE);
  const std::vector<DrawRecord> records = PrintPage(2, RECT{100, 200, 4900, 2200});  // items 300 to 599
  for (const DrawRecord& r : records) EXPECT_FALSE(r.clipped) << r.op;
  EXPECT_TRUE(Fills(records, 0, true).empty());

  const std::vector<const DrawRecord*> texts = Texts(records);
  ASSERT_FALSE(texts.empty());
  const DrawRecord& title = *texts.back();
  EXPECT_EQ(title.text, "SAO");
  EXPECT_EQ(CPoint(title.points[0]), CPoint(100, 200));
  EXPECT_EQ(title.font.faceName, printerFont.faceName);
  EXPECT_EQ(title.font.emPixels, printerFont.emPixels);

  // The y axis in black at the printed placement; without the x-axis band the base line lies at the
  // plot's bottom.
  const int ya = 100 + ToPrinter(pairs.GetYAxisPlacement());
  const int plotTop = 200 + static_cast<int>(ToPrinter(pairs.GetTitlePlacement()) * 0.8);
  const std::vector<std::pair<CPoint, CPoint>> black = Lines(records, RGB(0, 0, 0));
  EXPECT_NE(std::find(black.begin(), black.end(), std::make_pair(CPoint(ya, plotTop), CPoint(ya, 2200))), black.end());
  EXPECT_NE(std::find(black.begin(), black.end(), std::make_pair(CPoint(ya, 2200), CPoint(4900, 2200))), black.end());

  // "husten" down the page at each annotated item (300, 500, 520, ..., 580), one character a line in
  // "System" half the height of the context's font.
  std::vector<const DrawRecord*> husten;
  for (const DrawRecord* t : texts) {
    if (t->font.faceName == "System") husten.push_back(t);
  }
  ASSERT_EQ(husten.size(), 6u * 6);
  for (size_t i = 0; i < husten.size(); ++i) EXPECT_EQ(husten[i]->text, std::string(1, "husten"[i % 6]));
  EXPECT_EQ(husten[0]->points[0].y, plotTop);
  EXPECT_EQ(husten[1]->points[0].y, plotTop + annotationLine);
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(PairPrinting, OverflowPagesEndTheirGroupsAtThePagesLastItem) {
  Make(300, 100, 0, 999, 0, 999);
  plottest::PdfPrinter pdf(folder);
  CDC& printer = pdf.dc;
  CPrintInfo info;
  pairs.OnBeginPrinting(&printer, &info, RECT{0, 0, 400, 300}, 0);
  // A page of 500 items on 400 printer pixels: item 499, the page's last, lacks values, item 500 has them;
  // both lie at or beyond the last column, and the test stops at the page's end.
  pairs.pairs = [](double x, double& low, double& high) {
    low = high = 1;
    return x != 499;
  };
  EXPECT_TRUE(pairs.PrIsGroupDiscontinues(&printer, 499, 0, 500));
  // On a page of 1000 items items 499 and 500 share column 200, and 500 has values.
  EXPECT_FALSE(pairs.PrIsGroupDiscontinues(&printer, 499, 0, 1000));
  EXPECT_EQ(g_asserts, 0);

  // An overflow page: annotation marks two pixel columns wide, no red marks.
  pairs.SetShowAnnotationsOn(TRUE);
  pairs.SetYRange(0, 100);
  pairs.pairs = nullptr;
  const std::vector<DrawRecord> records = PrintPage(1, RECT{0, 0, 400, 300});
  const std::vector<CRect> marks = Fills(records, kEvent2FYellow);
  ASSERT_FALSE(marks.empty());
  for (const CRect& m : marks) EXPECT_EQ(m.Width(), 2);
  EXPECT_TRUE(Fills(records, kRed).empty());
}

TEST_F(PairPrinting, TheFontBeforeTheXLabelsIsSelectedAgain) {
  Make(300, 100, CRawBaseWnd::XAxisBand | CRawBaseWnd::XAxisLabels, 999, 0, 299);
  plottest::PdfPrinter pdf(folder);
  CDC& printer = pdf.dc;
  CPrintInfo info;
  pairs.OnBeginPrinting(&printer, &info, RECT{0, 0, 3000, 1000}, 0);
  CFont before, probe;
  before.CreateFont(40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Sans");
  probe.CreateFont(30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Sans");
  printer.SelectObject(&before);
  pairs.PrRedrawCoordinates(&printer, 0, 300);
  EXPECT_EQ(printer.SelectObject(&probe)->GetSafeHandle(), before.GetSafeHandle());
}

// ---------------------------------------------------------------------------------------------------------
// Preconditions: reported, and the operation goes on.

// One tick, before the start of the axis.
class TickBeforeTheStart : public TestPairs {
 public:
  bool given = false;
  BOOL GetNextXTick(double from, double, double& x) override {
    if (given) return FALSE;
    given = true;
    x = from - 1;
    return TRUE;
  }
};

TEST_F(PairWindow, FailedPreconditionsAreReported) {
  Make(300, 100, 0, 999, 0, 299);
  CClientDC screen(&pairs);
  ASSERT_TRUE(pairs.CanShowCursorVal());
  const struct {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"y range reversed", [&] { pairs.SetYRange(1, 0); }},
      {"low above high", [&] {
         pairs.pairs = Table({{5, 4}});
         pairs.Invalidate();
         Paint();
         pairs.pairs = nullptr;
       }},
      {"annotation where there is none", [&] { pairs.GetAnnotationTextAt(120); }},
      {"overflow plot of a normal view", [&] { pairs.DoDrawOverflowPlot(&screen); }},
      {"gap test of a normal view", [&] { pairs.IsGroupDiscontinues(10); }},
      {"read-out without a cursor", [&] {
         double from, to, low, high;
         pairs.GetCursorOverflowAmp(from, to, low, high);
       }},
  };
  for (const auto& c : cases) {
    g_asserts = 0;
    c.call();
    EXPECT_GE(g_asserts, 1) << c.what;
  }
  pairs.SetYRange(0, 1);
  // A gap test outside the data in an overflow view.
  pairs.SetXRange(0, 999);
  g_asserts = 0;
  pairs.IsGroupDiscontinues(2000);
  EXPECT_EQ(g_asserts, 1);

  // A tick before the start of the x axis.
  TickBeforeTheStart ticks;
  ticks.SetXDataRange(0, 99, 1);
  ticks.SetAutoModeOn(FALSE);
  ticks.SetXRange(0, 99);
  ticks.SetXTicksMode(1);
  ticks.SetStyle(CRawBaseWnd::XAxisBand);
  ASSERT_TRUE(ticks.Create("ticks", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 80), &host, 2));
  g_asserts = 0;
  ticks.Invalidate();
  ticks.UpdateWindow();
  EXPECT_GE(g_asserts, 1);
  ticks.DestroyWindow();
}

// ---------------------------------------------------------------------------------------------------------
// Pictures

class PairPicture : public PairWindow {
 protected:
  void Expect(double min, double max, const char* name) {
    Make(320, 120, CRawBaseWnd::XAxisBand, 299, 0, 299);
    pairs.SetYRange(min, max);
    Painted();
    const std::string reference = testsupport::SourcePath(std::string("workbench/tests/pictures/") + name);
    const uitest::PictureComparison compared = uitest::ComparePicture(uitest::GrabWindow(pairs.m_hWnd), reference);
    EXPECT_TRUE(compared.equal) << compared.message;
    EXPECT_EQ(g_asserts, 0);
  }
};

TEST_F(PairPicture, WholeRange) { Expect(0, 100, "pairs_whole.png"); }

TEST_F(PairPicture, ClampedBandsAndRedMarks) { Expect(40, 60, "pairs_clamped.png"); }

}  // namespace
