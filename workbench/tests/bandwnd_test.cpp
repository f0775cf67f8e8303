#include "workbench/plot/bandwnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/app.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/moduleresources.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/sysmetrics.h"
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

constexpr COLORREF kBandWndYellow = RGB(255, 255, 0);
constexpr COLORREF kBandWndBand = RGB(0, 0, 200);

// The band window as a trend view makes it: the coordinates it must supply, and values of the test's own
// when it gives them (else the class's sample curve).
class TestBand : public CBandWnd {
 public:
  std::function<double(double x, int raw)> values;
  int evals = 0;

  void RedrawXYCoordinates(CDC*) override {}
  double Eval(double x, int raw) override {
    ++evals;
    return values ? values(x, raw) : CBandWnd::Eval(x, raw);
  }

  using CBandWnd::CanShowCursorVal;
  using CBandWnd::DoDrawOverflowPlot;
  using CBandWnd::GetCursorOverflowAmp;
  using CBandWnd::PrDoDrawOverflowPlot;
  using CBandWnd::SwitchToScientificFmt;
  UINT TickLength() const { return m_uTickLength; }
};

class BandWindow : public plottest::WindowTest<TestBand> {
 protected:
  BandWindow() : WindowTest("bandwnd") {}
  // The window with a client area of width x height over the data 0 to dataMax (x step 1), showing the
  // view viewMin to viewMax.
  void Make(int width, int height, DWORD style, double dataMax, double viewMin, double viewMax) {
    band.SetColor(kBandWndBand);
    MakeWindow(width, height, style, dataMax, viewMin, viewMax);
  }

  TestBand& band = window;
};



// The horizontal ones among them.
std::vector<std::pair<CPoint, CPoint>> HorizontalLines(const std::vector<DrawRecord>& records, COLORREF color) {
  std::vector<std::pair<CPoint, CPoint>> lines = Lines(records, color);
  lines.erase(std::remove_if(lines.begin(), lines.end(), [](const auto& l) { return l.first.y != l.second.y; }),
              lines.end());
  return lines;
}


// ---------------------------------------------------------------------------------------------------------
// Number format

TEST(BandNumberFormat, ValuesInEveryRangeUnderAnyLocale) {
  const struct {
    double y;
    const char* text;
  } cases[] = {{12345, "1.2e+04"},   {10000, "1e+04"},    {-12345, "-1.2e+04"}, {-0.5, "-0.5000"},
               {0.00005, "5e-05"},   {0, "0"},            {5, "5.00"},          {9999.5, "9999.50"},
               {1e100, "1e+100"},    {-1e-100, "-1e-100"}, {0.0001, "0.0001"},  {1, "1.00"}};
  TestBand band;
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    // The German locale may not be installed on a developer's machine; CI generates it.
    if (!std::setlocale(LC_NUMERIC, locale)) continue;
    for (const auto& c : cases) {
      CString text;
      band.SwitchToScientificFmt(text, c.y);
      EXPECT_STREQ(text, c.text) << c.y << " under " << locale;
    }
    EXPECT_STREQ(band.FormatYValue(0.25), "0.2500") << locale;
  }
  std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST(BandConstants, TheMarkersTheTrendProgramReads) {
  EXPECT_EQ(CBandWnd::DISCONT, static_cast<double>(FLT_MAX));
  EXPECT_EQ(CBandWnd::POSINF, 3.4028232737618185e32);
  EXPECT_EQ(CBandWnd::NEGINF, -CBandWnd::POSINF);
}

// ---------------------------------------------------------------------------------------------------------
// Gap runs and annotation marks

// The gap brush's pattern, aligned to the window's origin.
bool GapPatternGrey(int x, int y) { return (y % 4 == 0 && x % 4 == 0) || (y % 4 == 2 && x % 4 == 2); }

TEST_F(BandWindow, SampleGapsArePaintedWithTheGapBrushAndAnnotationsMarked) {
  Make(600, 100, 0, 999, 0, 599);
  band.SetShowAnnotationsOn(TRUE);
  const std::vector<DrawRecord> records = Painted();
  EXPECT_EQ(Fills(records, 0, true), (std::vector<CRect>{CRect(101, 0, 150, 100), CRect(301, 0, 500, 100)}));
  // The pattern of bitmap 16413 on the screen (the zero line runs along the bottom row).
  const uitest::WindowPicture picture = uitest::GrabWindow(band.m_hWnd);
  for (int y = 0; y < 99; ++y) {
    for (int x = 101; x < 150; ++x) {
      ASSERT_EQ(picture.At(x, y), GapPatternGrey(x, y) ? RGB(128, 128, 128) : RGB(255, 255, 255)) << x << "," << y;
    }
  }
  std::vector<CRect> expected;
  for (int x = 0; x < 600; x += 20) {
    if ((100 < x && x < 150) || (300 < x && x < 500)) continue;
    expected.push_back(CRect(x, 0, x + 1, 100));
  }
  std::vector<CRect> marks = Fills(records, kBandWndYellow);
  std::sort(marks.begin(), marks.end(), [](const CRect& a, const CRect& b) { return a.left < b.left; });
  EXPECT_EQ(marks, expected);
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(BandWindow, WithoutTheGapBitmapRunsAreBandColouredOrBlack) {
  Make(600, 100, 0, 999, 0, 599);
  // The search of the test program's own module alone, which has no bitmap 16413.
  CResourceModuleScope withoutWorkbench(AfxGetInstanceHandle());
  EXPECT_EQ(Fills(Painted(), kBandWndBand), (std::vector<CRect>{CRect(101, 0, 150, 100), CRect(301, 0, 500, 100)}));
  band.SetXRange(0, 999);  // 0.6 pixels per item: the overflow plot
  ASSERT_FALSE(band.CanShowCursorVal());
  const std::vector<CRect> black = Fills(Painted(), RGB(0, 0, 0));
  ASSERT_EQ(black.size(), 2u);
  // Items 101 and 102 fill column floor(102 * 0.6) = 61 and start the first run; its 49 items take
  // ceil(29.4) = 30 columns.
  EXPECT_EQ(black[0], CRect(61, 0, 91, 100));
}

TEST_F(BandWindow, OverflowGapRunsTakeTheColumnsWhoseItemsLackValuesToTheirEnd) {
  Make(300, 100, 0, 999, 0, 999);  // 0.3 pixels per item
  // The sample gaps, and in column floor((x + 1) * 0.3) = 200 (items 666 to 668) only the last item has a
  // value: the column is not a gap, though the walk's item lacks a value.
  band.values = [this](double x, int raw) {
    if (x >= 666 && x <= 667) return CBandWnd::DISCONT;
    return band.CBandWnd::Eval(x, raw);
  };
  const std::vector<DrawRecord> records = Painted();
  // Items 99 and 100 keep column 30 (99 to 102) for their values; 103 to 149 are a run from column 31,
  // ceil(47 * 0.3) = 15 columns; 303 to 499 from column 91, ceil(197 * 0.3) = 60 columns.
  EXPECT_EQ(Fills(records, 0, true), (std::vector<CRect>{CRect(31, 0, 46, 100), CRect(91, 0, 151, 100)}));
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Title block

class BandTitle : public BandWindow {
 protected:
  // The texts drawn by showing the cursor at x, with their x.
  std::vector<std::pair<std::string, int>> ShowCursor(double x) { return plottest::ShowCursor(band, x); }
};

TEST_F(BandTitle, NormalPlotEpochCountAndGapReadOut) {
  Make(600, 100, CRawBaseWnd::TitleBand, 999, 0, 599);
  const int title = static_cast<int>(band.GetTitlePlacement());
  const int readOut = Width("AL    Epoche 5978 v. 5978");
  {
    uitest::DrawingRecorder recorder(band.m_hWnd);
    band.DisplayCursor(120, 0);
    const std::vector<std::pair<std::string, int>> expected = {
        {"AL", 0},
        {std::string(Padded("    Epoche 0120", "    Epoche 5978 ")), Width("AL")},
        {std::string(Padded(" v. 1000", " v. 5978 ")), Width("AL    Epoche 5978")},
        {"    UNTERBRECHUNG", readOut}};
    EXPECT_EQ(TitleTexts(recorder.Records()), expected);
    EXPECT_TRUE(ClearedFrom(recorder.Records(), readOut + Width("    UNTERBRECHUNG"), 600, title));
  }

  // A value, in the number format; annotations follow only when they are shown.
  band.SetShowAnnotationsOn(TRUE);
  EXPECT_EQ(ShowCursor(60).back(), std::make_pair(std::string("    cough"), readOut + Width("    0.8660")));
  EXPECT_EQ(ShowCursor(61).back(), std::make_pair(std::string("    0.8746"), readOut));

  // Without a cursor only the label, the word and the count.
  uitest::DrawingRecorder recorder(band.m_hWnd);
  band.HideCursor();
  const std::vector<std::pair<std::string, int>> hidden = {
      {"AL", 0},
      {std::string(Padded("    Epoche", "    Epoche 5978 ")), Width("AL")},
      {std::string(Padded(" v. 1000", " v. 5978 ")), Width("AL    Epoche 5978")}};
  EXPECT_EQ(TitleTexts(recorder.Records()), hidden);
  EXPECT_TRUE(ClearedFrom(recorder.Records(), readOut, 600, title));
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(BandTitle, OverflowReadOutNamesTheColumnsItems) {
  Make(300, 100, CRawBaseWnd::TitleBand, 999, 0, 999);  // 0.3 pixels per item
  band.SetShowAnnotationsOn(TRUE);
  const int readOut = Width("AL    Epoche 5978 v. 5978");
  // Column floor(61 * 0.3) = 18 holds items 59 to 62.
  CString mean;
  band.SwitchToScientificFmt(mean, (std::sin(59 * 3.1415926536 / 180) + std::sin(60 * 3.1415926536 / 180) +
                                    std::sin(61 * 3.1415926536 / 180) + std::sin(62 * 3.1415926536 / 180)) /
                                       4);
  const CString value = "    " + mean + " (0059-0062)";
  std::vector<std::pair<std::string, int>> texts = ShowCursor(60);
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[3], std::make_pair(std::string(value), readOut));
  EXPECT_EQ(texts[4], std::make_pair(std::string("    cough"), readOut + Width(value)));
  // Column 36 holds items 119 to 122, all in the first gap.
  texts = ShowCursor(120);
  EXPECT_EQ(texts.back(), std::make_pair(std::string("    UNTERBRECHUNG (0119-0122)"), readOut));
  double from = 0, to = 0;
  EXPECT_EQ(band.GetCursorOverflowAmp(from, to), CBandWnd::DISCONT);
  EXPECT_EQ(from, 119);
  EXPECT_EQ(to, 122);
  // The last column takes the items whose column formula reaches the plot width: 996 to 999.
  band.DisplayCursor(999, 0);
  band.GetCursorOverflowAmp(from, to);
  EXPECT_EQ(from, 996);
  EXPECT_EQ(to, 999);
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Heights, the zero line and the two styles

TEST_F(BandWindow, ZeroLineAndHeightsFollowTheYRange) {
  Make(100, 100, 0, 99, 0, 99);
  band.values = [](double, int) { return 0.5; };
  band.SetOutlineStyleOn(FALSE);
  band.SetYRange(-1, 1);
  std::vector<DrawRecord> records = Painted();
  // Logical y 50 is device row 50; a bar from the zero line up to 75 covers rows 25 to 49.
  EXPECT_EQ(Lines(records, RGB(0, 0, 0)), (std::vector<std::pair<CPoint, CPoint>>{{CPoint(0, 50), CPoint(100, 50)}}));
  const std::vector<CRect> bars = Fills(records, kBandWndBand);
  ASSERT_EQ(bars.size(), 100u);
  EXPECT_EQ(bars[7], CRect(7, 25, 8, 50));

  // Zero at the bottom: with the x-axis band the axis serves; without it the line lies at y 1.
  band.SetYRange(0, 1);
  EXPECT_EQ(Lines(Painted(), RGB(0, 0, 0)), (std::vector<std::pair<CPoint, CPoint>>{{CPoint(0, 99), CPoint(100, 99)}}));
  band.SetStyle(CRawBaseWnd::XAxisBand);
  const int axis = 100 - static_cast<int>(band.GetXAxisPlacement());
  EXPECT_EQ(HorizontalLines(Painted(), RGB(0, 0, 0)),
            (std::vector<std::pair<CPoint, CPoint>>{{CPoint(0, axis), CPoint(100, axis)}}));
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(BandWindow, OutlineOfOnePixelItemsDrawsRisersAndStepsOnlyAtZero) {
  Make(100, 100, 0, 99, 0, 99);
  const double values[] = {0.2, 0.6, 0.0, 0.6, 0.2};
  band.values = [&](double x, int) { return x < 5 ? values[static_cast<int>(x)] : CBandWnd::DISCONT; };
  const std::vector<std::pair<CPoint, CPoint>> lines = Lines(Painted(), kBandWndBand);
  // Item 2 lies at 0: its step is raised to 2 over the zero line at the bottom and drawn whole.
  const std::vector<std::pair<CPoint, CPoint>> expected = {{CPoint(0, 80), CPoint(1, 40)},
                                                           {CPoint(1, 40), CPoint(2, 100)},
                                                           {CPoint(2, 98), CPoint(3, 98)},
                                                           {CPoint(3, 98), CPoint(3, 40)},
                                                           {CPoint(3, 40), CPoint(4, 80)}};
  EXPECT_EQ(lines, expected);
  for (const DrawRecord& r : Painted()) {
    if (r.kind == DrawRecord::Kind::Polyline && r.pen.color == kBandWndBand) {
      EXPECT_EQ(r.pen.width, 1);
    }
  }
}

TEST_F(BandWindow, FilledBarsGoDownwardsBelowZero) {
  Make(200, 100, 0, 99, 0, 99);  // two pixels per item
  band.values = [](double x, int) { return x < 1 ? -0.5 : 0.25; };
  band.SetYRange(-1, 1);
  band.SetOutlineStyleOn(FALSE);
  const std::vector<CRect> bars = Fills(Painted(), kBandWndBand);
  ASSERT_EQ(bars.size(), 100u);
  EXPECT_EQ(bars[0], CRect(0, 50, 2, 75));
  EXPECT_EQ(bars[1], CRect(2, 37, 4, 50));
  // In black without the colour style.
  band.SetColorStyleOn(FALSE);
  EXPECT_EQ(Fills(Painted(), RGB(0, 0, 0)).size(), 100u);
}

TEST_F(BandWindow, APartialRepaintDrawsOnlyItsItemsAndTheSamePixels) {
  Make(400, 120, CRawBaseWnd::XAxisBand | CRawBaseWnd::YAxisBand, 1999, 0, 199);
  band.SetYRange(-1, 1);
  band.SetShowAnnotationsOn(TRUE);
  band.values = [](double x, int) {
    if (x > 1500 && x < 1530) return CBandWnd::DISCONT;
    return x > 1700 && x < 1705 ? std::nan("") : std::sin(x / 7) * 1.2;
  };
  for (double viewMax : {199.0, 1999.0}) {  // a normal plot, and an overflow plot with gaps
    band.SetXRange(0, viewMax);
    for (BOOL outline : {TRUE, FALSE}) {
      band.SetOutlineStyleOn(outline);
      Painted();
      const uitest::WindowPicture whole = uitest::GrabWindow(band.m_hWnd);
      {
        // Scribbled over, then painted again in parts.
        CClientDC dc(&band);
        dc.FillSolidRect(0, 0, 400, 120, RGB(12, 34, 56));
      }
      for (const CRect part : {CRect(0, 0, 200, 120), CRect(200, 0, 318, 120), CRect(318, 0, 320, 120),
                               CRect(320, 0, 400, 120)}) {
        uitest::DrawingRecorder recorder(band.m_hWnd);
        band.evals = 0;
        band.InvalidateRect(part, FALSE);
        Paint();
        // Only what meets the part (with the pixel beside it) is drawn.
        for (const DrawRecord& r : recorder.Records()) {
          if (r.kind == DrawRecord::Kind::Blt && r.brush.color == kBandWndBand) {
            EXPECT_LT(r.rect.left, part.right) << outline;
            EXPECT_GT(r.rect.right, part.left) << outline;
          }
          if (r.kind == DrawRecord::Kind::Polyline && r.pen.color == kBandWndBand) {
            EXPECT_LE(std::min(r.points[0].x, r.points[1].x), part.right) << outline;
            EXPECT_GE(std::max(r.points[0].x, r.points[1].x), part.left - 1) << outline;
          }
        }
        // A strip of two columns of the overflow plot asks for the values of a few columns only.
        if (viewMax > 1000 && part.Width() == 2) {
          EXPECT_LT(band.evals, 200) << outline;
        }
      }
      EXPECT_EQ(uitest::GrabWindow(band.m_hWnd).pixels, whole.pixels) << outline << " " << viewMax;
    }
  }
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(BandWindow, WithoutAValidRangeOrValueOnlyGapsAndTheFrameShow) {
  Make(100, 100, CRawBaseWnd::XAxisBand, 99, 0, 99);
  band.values = [](double x, int) { return x < 10 ? std::nan("") : 0.5; };
  band.SetOutlineStyleOn(FALSE);
  std::vector<DrawRecord> records = Painted();
  EXPECT_EQ(Fills(records, 0, true), std::vector<CRect>{CRect(0, 0, 10, 100 - static_cast<int>(band.GetXAxisPlacement()))});
  EXPECT_EQ(Fills(records, kBandWndBand).size(), 90u);
  // A range stored after its precondition failed.
  band.SetYRange(1, 1);
  EXPECT_EQ(g_asserts, 1);
  band.SetStyle(0);
  records = Painted();
  EXPECT_EQ(Fills(records, 0, true).size(), 1u);
  EXPECT_TRUE(Fills(records, kBandWndBand).empty());
  EXPECT_TRUE(Lines(records, RGB(0, 0, 0)).empty());
  band.SetXRange(0, 99 * 3);
  ASSERT_FALSE(band.CanShowCursorVal());
  records = Painted();
  EXPECT_TRUE(Fills(records, kBandWndBand).empty());
  EXPECT_TRUE(Lines(records, RGB(0, 0, 0)).empty());
}

// ---------------------------------------------------------------------------------------------------------
// Overflow plot

TEST_F(BandWindow, OverflowColumnsShowTheirMeanInTheUnit) {
  Make(300, 100, 0, 999, 0, 999);  // 0.3 pixels per item
  band.SetOutlineStyleOn(FALSE);
  const struct {
    int unit;
    double raw;  // every item's raw value
    double min, max;
    CRect bar;   // column 100's bar
  } cases[] = {
      {2, 0, -1, 1, CRect(100, 50, 101, 100)},  // NEGINF, drawn at y min
      {0, 4, 0, 4, CRect(100, 50, 101, 100)},   // the root 2, half way up
      {1, 3, 0, 4, CRect(100, 25, 101, 100)},
      {2, 100, 0, 40, CRect(100, 50, 101, 100)},  // 20 dB
  };
  for (const auto& c : cases) {
    band.values = [&](double, int) { return c.raw; };
    band.SetUnit(c.unit);
    band.SetYRange(c.min, c.max);
    const std::vector<CRect> bars = Fills(Painted(), kBandWndBand);
    ASSERT_EQ(bars.size(), 300u) << c.unit;
    EXPECT_EQ(bars[100], c.bar) << c.unit << " " << c.raw;
  }
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(BandWindow, ItemsBeyondThePlotWidthJoinTheLastColumn) {
  Make(300, 100, 0, 999, 0, 999);
  band.SetOutlineStyleOn(FALSE);
  band.SetYRange(0, 4);
  // Items 996 to 998 lie in column 299, item 999's formula gives 300: the mean of 0.4, 0.4, 0.4 and 4 is
  // 1.3, 33 of 100 pixels.
  band.values = [](double x, int) { return x >= 999 ? 4.0 : 0.4; };
  const std::vector<CRect> bars = Fills(Painted(), kBandWndBand);
  ASSERT_EQ(bars.size(), 300u);
  EXPECT_EQ(bars.front(), CRect(0, 90, 1, 100));
  EXPECT_EQ(bars.back(), CRect(299, 67, 300, 100));
  // The outline goes through every column's left edge.
  band.SetOutlineStyleOn(TRUE);
  const std::vector<std::pair<CPoint, CPoint>> lines = Lines(Painted(), kBandWndBand);
  ASSERT_EQ(lines.size(), 299u);
  EXPECT_EQ(lines.back(), std::make_pair(CPoint(298, 90), CPoint(299, 67)));
}

// ---------------------------------------------------------------------------------------------------------
// Cursor, mouse and the y range

TEST_F(BandWindow, ACursorOutsideTheViewIsDroppedForGood) {
  Make(300, 100, 0, 999, 0, 299);
  band.DisplayCursor(50, 0);
  band.SetXRange(100, 299);
  Paint();
  EXPECT_FALSE(band.IsCursorVisible());
  band.SetXRange(0, 299);
  Paint();
  EXPECT_FALSE(band.IsCursorVisible());
}

TEST_F(BandWindow, TheMouseMovesTheCursorOrMarksASection) {
  Make(300, 100, 0, 999, 0, 299);
  uitest::MouseDown(band.m_hWnd, CPoint(100, 50));
  EXPECT_EQ(band.GetCursor(), 100);
  EXPECT_EQ(CWnd::GetCapture(), &band);
  uitest::MouseMove(band.m_hWnd, CPoint(120, 50), MK_LBUTTON);
  EXPECT_EQ(band.GetCursor(), 120);
  uitest::MouseUp(band.m_hWnd, CPoint(120, 50));
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  uitest::MouseMove(band.m_hWnd, CPoint(150, 50));
  EXPECT_EQ(band.GetCursor(), 120);

  // A section dragged leftwards: an outline while the button is held, a rect section from the end point to
  // the start when it is let go.
  band.SetCurrentTool(2);
  uitest::MouseDown(band.m_hWnd, CPoint(200, 50));
  uitest::MouseMove(band.m_hWnd, CPoint(150, 50), MK_LBUTTON);
  EXPECT_TRUE(band.IsFrameSectionActive());
  double min = 0, max = 0;
  band.GetFrameSection(min, max);
  EXPECT_EQ(min, 150);
  EXPECT_EQ(max, 200);
  uitest::MouseUp(band.m_hWnd, CPoint(140, 50));
  EXPECT_FALSE(band.IsFrameSectionActive());
  ASSERT_TRUE(band.IsSectionMarked());
  band.GetRectSection(min, max);
  EXPECT_EQ(min, 140);
  EXPECT_EQ(max, 200);
  EXPECT_EQ(CWnd::GetCapture(), nullptr);

  // A press beyond the data's end lands on it.
  band.SetXDataRange(0, 250, 1);
  band.SetCurrentTool(1);
  uitest::Click(band.m_hWnd, CPoint(280, 50));
  EXPECT_EQ(band.GetCursor(), 250);

  for (int tool : {0, 3}) {
    band.SetCurrentTool(tool);
    uitest::MouseDown(band.m_hWnd, CPoint(50, 50));
    uitest::MouseMove(band.m_hWnd, CPoint(60, 50), MK_LBUTTON);
    uitest::MouseUp(band.m_hWnd, CPoint(60, 50));
    EXPECT_EQ(band.GetCursor(), 250) << tool;
    EXPECT_EQ(band.GetXSectionMin(), 140) << tool;
    EXPECT_EQ(CWnd::GetCapture(), nullptr) << tool;
  }
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(BandWindow, SetYRangeInvalidatesThePlotAndTheLabelColumn) {
  const DWORD style = CRawBaseWnd::TitleBand | CRawBaseWnd::XAxisBand | CRawBaseWnd::YAxisBand | CRawBaseWnd::YAxisLabels;
  Make(400, 150, style, 999, 0, 299);
  const int ya = static_cast<int>(band.GetYAxisPlacement()), title = static_cast<int>(band.GetTitlePlacement());
  const int bottom = 150 - static_cast<int>(band.GetXAxisPlacement()), tick = static_cast<int>(band.TickLength());
  band.SetYRange(0, 1);
  EXPECT_TRUE(Update().IsRectEmpty());
  band.SetYRange(-1, 1);
  CRgn update;
  update.CreateRectRgn(0, 0, 0, 0);
  band.GetUpdateRgn(&update);
  const struct {
    int x, y;
    bool invalid;
  } points[] = {{ya, title - 1, true},          {399, bottom - 1, true},  {ya, bottom, false},
                {0, title, true},               {ya - tick - 1, 60, true}, {ya - tick, 60, false},
                {ya - 1, 60, false},            {0, title - 1, false},     {0, bottom, false}};
  for (const auto& p : points) EXPECT_EQ(update.PtInRegion(p.x, p.y) != FALSE, p.invalid) << p.x << "," << p.y;
  // Without the labels only the plot columns.
  Paint();
  band.SetStyle(style & ~CRawBaseWnd::YAxisLabels);
  Paint();
  band.SetYRange(-2, 2);
  EXPECT_EQ(Update(), CRect(ya, title - 1, 400, bottom));
}

// ---------------------------------------------------------------------------------------------------------
// Printing

class BandPrinting : public BandWindow {
 protected:
  // What one page of a job in mode 0 prints into the print rectangle. Beside it: the height of the font the
  // context starts with, and what the window's printer font is made of there.
  std::vector<DrawRecord> PrintPage(UINT page, RECT area) {
    plottest::PdfPrinter printer(folder);
    TEXTMETRIC metrics{};
    printer.dc.GetTextMetrics(&metrics);
    fontHeight = metrics.tmHeight;
    CPrintInfo info;
    band.OnBeginPrinting(&printer.dc, &info, area, 0);
    info.m_nCurPage = page;
    band.OnPrint(&printer.dc, &info);
    printerFont = printer.FontOf(band.GetPrBaseFont(&printer.dc));
    return printer.recorder->Records();
  }
  // Screen pixels as the window scales them to the printer.
  static int ToPrinter(UINT pixels) { return static_cast<int>(600 * (pixels / 96.0)); }

  testsupport::TempFolder folder{"bandprint"};
  int fontHeight = 0;
  platform::ui::FontSpec printerFont;
};

TEST_F(BandPrinting, APageHasItsTitleFrameAndPlotWithoutGapsOrClipping) {
  const DWORD style = CRawBaseWnd::TitleBand | CRawBaseWnd::XAxisBand | CRawBaseWnd::XAxisLabels |
                      CRawBaseWnd::YAxisBand | CRawBaseWnd::YAxisLabels;
  Make(400, 150, style, 999, 0, 299);
  band.SetShowAnnotationsOn(TRUE);
  const std::vector<DrawRecord> records = PrintPage(2, RECT{100, 200, 4900, 2200});  // items 300 to 599
  for (const DrawRecord& r : records) EXPECT_FALSE(r.clipped) << r.op;
  EXPECT_TRUE(Fills(records, 0, true).empty());

  const std::vector<const DrawRecord*> texts = Texts(records);
  ASSERT_FALSE(texts.empty());
  const DrawRecord& title = *texts.back();
  EXPECT_EQ(title.text, "Band");
  EXPECT_EQ(CPoint(title.points[0]), CPoint(100, 200));
  EXPECT_EQ(title.font.faceName, printerFont.faceName);
  EXPECT_EQ(title.font.emPixels, printerFont.emPixels);

  // The axis lines in black, the y axis at the printed placement itself.
  const int ya = 100 + ToPrinter(band.GetYAxisPlacement());
  const int plotTop = 200 + static_cast<int>(ToPrinter(band.GetTitlePlacement()) * 0.8);
  const int axis = 2200 - ToPrinter(band.GetXAxisPlacement());
  const std::vector<std::pair<CPoint, CPoint>> black = Lines(records, RGB(0, 0, 0));
  EXPECT_NE(std::find(black.begin(), black.end(), std::make_pair(CPoint(ya, plotTop), CPoint(ya, axis))), black.end());
  EXPECT_NE(std::find(black.begin(), black.end(), std::make_pair(CPoint(ya, axis), CPoint(4900, axis))), black.end());

  // The x labels name the page's first and last item.
  std::set<std::string> labels;
  for (const DrawRecord* t : texts) labels.insert(t->text);
  EXPECT_TRUE(labels.count("300") && labels.count("599"));

  // "cough" down the page at each annotated item (300, 500, 520, ..., 580), one character a line in
  // "System" half the height of the context's font.
  std::vector<const DrawRecord*> cough;
  for (const DrawRecord* t : texts) {
    if (t->font.faceName == "System") cough.push_back(t);
  }
  ASSERT_EQ(cough.size(), 5u * 6);
  for (size_t i = 0; i < cough.size(); ++i) EXPECT_EQ(cough[i]->text, std::string(1, "cough"[i % 5]));
  CDC probe;
  plottest::PdfPrinter(folder).Attach(probe, std::make_shared<platform::ui::RecordingBackend>());
  CFont system;
  system.CreateFont(fontHeight / 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "System");
  probe.SelectObject(&system);
  TEXTMETRIC metrics{};
  probe.GetTextMetrics(&metrics);
  EXPECT_EQ(cough[0]->points[0].y, plotTop);
  EXPECT_EQ(cough[1]->points[0].y, plotTop + metrics.tmHeight);
  // The page's first item begins its text at its middle; the others are centred on theirs.
  const double itemWidth = (4900.0 - ya) / 300;
  EXPECT_NEAR(cough[0]->points[0].x, ya + 0.5 * itemWidth, 1);
  ASSERT_FALSE(cough[5]->advances.empty());
  EXPECT_NEAR(cough[5]->points[0].x + cough[5]->advances[0] / 2.0, ya + 200.5 * itemWidth, 2);
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(BandPrinting, TheFirstItemsTextBeginsAtItsMiddle) {
  Make(400, 150, 0, 999, 0, 299);
  band.SetShowAnnotationsOn(TRUE);
  const std::vector<DrawRecord> records = PrintPage(1, RECT{0, 0, 3000, 1000});  // items 0 to 299
  std::vector<const DrawRecord*> cough;
  for (const DrawRecord* t : Texts(records)) {
    if (t->font.faceName == "System") cough.push_back(t);
  }
  ASSERT_FALSE(cough.empty());
  EXPECT_EQ(cough[0]->points[0].x, 5);  // item 0 spans 0 to 10
  // The marks are one item wide where an item is wider than two printer pixels.
  EXPECT_EQ(Fills(records, kBandWndYellow).front(), CRect(0, 0, 10, 1000));
}

TEST_F(BandPrinting, PaperTruncatesWhereTheScreenRounds) {
  Make(100, 99, 0, 999, 0, 99);
  band.values = [](double, int) { return 0.5; };
  band.SetOutlineStyleOn(FALSE);
  // 0.5 of 99 pixels is 49.5: 50 on the screen.
  const std::vector<CRect> screen = Fills(Painted(), kBandWndBand);
  ASSERT_FALSE(screen.empty());
  EXPECT_EQ(screen[0].Height(), 50);
  const std::vector<CRect> paper = Fills(PrintPage(1, RECT{0, 0, 500, 99}), kBandWndBand);
  ASSERT_EQ(paper.size(), 100u);
  EXPECT_EQ(paper[0], CRect(0, 50, 5, 99));
  // The overflow page of the same: its bars one printer pixel wide.
  band.SetXRange(0, 999);
  const std::vector<CRect> overflow = Fills(PrintPage(1, RECT{0, 0, 500, 99}), kBandWndBand);
  ASSERT_EQ(overflow.size(), 500u);
  EXPECT_EQ(overflow[0], CRect(0, 50, 1, 99));
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Preconditions: reported, and the operation goes on.

// One tick, before the start of the axis.
class BandWndTickBeforeTheStart : public TestBand {
 public:
  bool given = false;
  BOOL GetNextXTick(double from, double, double& x) override {
    if (given) return FALSE;
    given = true;
    x = from - 1;
    return TRUE;
  }
};

TEST_F(BandWindow, FailedPreconditionsAreReported) {
  Make(300, 100, 0, 999, 0, 299);
  CClientDC screen(&band);
  ASSERT_TRUE(band.CanShowCursorVal());
  plottest::ExpectReported({
      {"y range reversed", [&] { band.SetYRange(1, 0); }},
      {"unit", [&] { band.SetUnit(3); }},
      {"annotation where there is none", [&] { band.GetAnnotationTextAt(120); }},
      {"overflow plot of a normal view", [&] { band.DoDrawOverflowPlot(&screen); }},
      {"gap test of a normal view", [&] { band.IsGroupDiscontinues(10); }},
      {"read-out without a cursor", [&] {
         double from, to;
         band.GetCursorOverflowAmp(from, to);
       }},
      {"overflow page of a normal page", [&] {
         plottest::BarePrinter printer(band, RECT{0, 0, 5000, 100});
         band.PrDoDrawOverflowPlot(&printer.dc, 0, 300, 300);
       }},
  });
  // A gap test outside the data in an overflow view.
  band.SetXRange(0, 999);
  g_asserts = 0;
  band.IsGroupDiscontinues(2000);
  EXPECT_EQ(g_asserts, 1);

  // A tick before the start of the x axis.
  BandWndTickBeforeTheStart ticks;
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

class BandPicture : public BandWindow {
 protected:
  void Expect(BOOL outline, const char* name) {
    Make(320, 120, CRawBaseWnd::XAxisBand, 299, 0, 299);
    band.SetYRange(-1, 1);
    band.SetOutlineStyleOn(outline);
    band.SetShowAnnotationsOn(TRUE);
    band.DisplayCursor(60, 0);
    Painted();
    const std::string reference = testsupport::SourcePath(std::string("workbench/tests/pictures/") + name);
    const uitest::PictureComparison compared = uitest::ComparePicture(uitest::GrabWindow(band.m_hWnd), reference);
    EXPECT_TRUE(compared.equal) << compared.message;
    EXPECT_EQ(g_asserts, 0);
  }
};

TEST_F(BandPicture, Outline) { Expect(TRUE, "band_outline.png"); }

TEST_F(BandPicture, Filled) { Expect(FALSE, "band_filled.png"); }

}  // namespace
