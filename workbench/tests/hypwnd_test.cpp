#include "workbench/hypno/hypwnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/moduleresources.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "plotwindowtest.h"
#include "testsupport/buildtree.h"
#include "testsupport/tempfolder.h"

namespace {

using platform::ui::DrawRecord;
using plottest::ClearedFrom;
using plottest::Fills;
using plottest::g_asserts;
using plottest::Lines;
using plottest::Texts;
using plottest::TitleTexts;
using Line = std::pair<CPoint, CPoint>;

constexpr COLORREF kHypWndBlack = RGB(0, 0, 0);
constexpr COLORREF kHypWndYellow = RGB(255, 255, 0);

// The window as the body-position view makes it: the coordinates it must supply, and levels of the test's
// own when it gives them (else the class's sample series).
class TestSteps : public CHypWnd {
 public:
  std::function<int(double x)> levels;

  void RedrawXYCoordinates(CDC*) override {}
  int EvalHyp(double x) override {
    if (!levels) return CHypWnd::EvalHyp(x);
    return IsXValid(x) ? levels(x) : -1;
  }

  using CHypWnd::CanShowCursorVal;
  using CHypWnd::DoDrawOverflowPlot;
  using CHypWnd::IsGroupDiscontinues;
  using CHypWnd::PrDoDrawOverflowPlot;
  using CHypWnd::PrIsGroupDiscontinues;
  UINT TickLength() const { return m_uTickLength; }
};

// Levels by item, -1 beyond the list.
std::function<int(double)> Levels(std::vector<int> levels) {
  return [levels](double x) {
    const size_t i = static_cast<size_t>(x);
    return i < levels.size() ? levels[i] : -1;
  };
}

class StepWindow : public plottest::WindowTest<TestSteps> {
 protected:
  StepWindow() : WindowTest("hypwnd") {}
  TestSteps& steps = window;

  // The y of a level on a plot of the height with the window's number of levels.
  int Y(int height, int level) {
    CDC dc;
    dc.AttachBackend(std::make_shared<platform::ui::RecordingBackend>(), platform::ui::DeviceCaps{});
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(10, -height);
    return steps.TransformStageToY(&dc, level);
  }
  static bool Has(const std::vector<Line>& lines, Line line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

// ---------------------------------------------------------------------------------------------------------
// Levels

TEST_F(StepWindow, LevelsLieEvenlyFromTheBottomRowToTheTop) {
  const struct {
    UINT levels;
    int height;
    int level;
    int y;
  } cases[] = {{2, 100, 0, 1},  {2, 100, 1, 100}, {5, 100, 0, 1},   {5, 100, 1, 25}, {5, 100, 2, 50},
               {5, 100, 3, 75}, {5, 100, 4, 100}, {3, 101, 1, 50},  {3, 101, 0, 1},  {3, 101, 2, 101}};
  for (const auto& c : cases) {
    steps.SetNumYDataItem(c.levels);
    EXPECT_EQ(Y(c.height, c.level), c.y) << c.levels << " levels, level " << c.level;
  }
  EXPECT_EQ(g_asserts, 0);
  // A level outside the range is reported and lies on y 1; so does every level of fewer than two levels.
  steps.SetNumYDataItem(3);
  for (int level : {-1, 3}) {
    g_asserts = 0;
    EXPECT_EQ(Y(100, level), 1) << level;
    EXPECT_EQ(g_asserts, 1) << level;
  }
  g_asserts = 0;
  steps.SetNumYDataItem(1);
  EXPECT_EQ(g_asserts, 1);
  EXPECT_EQ(Y(100, 0), 1);
  EXPECT_EQ(g_asserts, 1);
}

TEST_F(StepWindow, TheSampleSeries) {
  steps.SetXDataRange(0, 999, 1);
  steps.SetNumYDataItem(3);
  const struct {
    double x;
    int level;
    bool annotated;
  } cases[] = {{7, 1, false},   {6, 0, false},    {120, -1, false}, {400, -1, false}, {220, -2, true},
               {20, 2, true},   {60, 0, true},    {100, 1, true},   {150, 0, false},  {160, 1, true},   {1000, -1, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(steps.EvalHyp(c.x), c.level) << c.x;
    EXPECT_EQ(steps.IsAnnotationAt(c.x) != FALSE, c.annotated) << c.x;
  }
  EXPECT_STREQ(steps.GetAnnotationTextAt(20), "cough");
  EXPECT_STREQ(steps.FormatYValue(1), "#1");
  EXPECT_STREQ(steps.FormatXValue(12.4), "12");
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Plots

TEST_F(StepWindow, SegmentsRisersHolesAndGapRuns) {
  // Ten pixels per item on a plot 100 high, 2 levels: level 0 on y 1 (row 99), level 1 on y 100 (row 0).
  MakeWindow(80, 100, 0, 5, 0, 7);
  steps.levels = Levels({0, 1, 1, -2, 1, -1});
  const std::vector<DrawRecord> records = Painted();
  const std::vector<Line> expected = {{CPoint(0, 99), CPoint(80, 99)},  // base line
                                      {CPoint(0, 99), CPoint(10, 99)},  {CPoint(10, 99), CPoint(10, 0)},
                                      {CPoint(10, 0), CPoint(20, 0)},   {CPoint(20, 0), CPoint(20, 0)},
                                      {CPoint(20, 0), CPoint(30, 0)},
                                      // the hole: no segment, no riser into it; item 4 starts anew
                                      {CPoint(40, 0), CPoint(50, 0)},   {CPoint(0, 99), CPoint(80, 99)}};
  EXPECT_EQ(Lines(records), expected);
  // The item without a level and the run to the end of the view are gaps; the hole is not.
  EXPECT_EQ(Fills(records, 0, true), std::vector<CRect>{CRect(50, 0, 80, 100)});

  // Without bitmap 16413 the runs are solid black.
  CResourceModuleScope withoutWorkbench(AfxGetInstanceHandle());
  EXPECT_EQ(Fills(Painted(), kHypWndBlack), std::vector<CRect>{CRect(50, 0, 80, 100)});
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(StepWindow, SampleGapsHolesAndAnnotationMarks) {
  // Items 100 to 259, two pixels each.
  MakeWindow(320, 100, 0, 999, 100, 259);
  steps.SetShowAnnotationsOn(TRUE);
  const std::vector<DrawRecord> records = Painted();
  // 101 to 149 are a gap; 200 < x < 250 is undetermined and no gap.
  EXPECT_EQ(Fills(records, 0, true), std::vector<CRect>{CRect(2, 0, 100, 100)});
  for (const Line& l : Lines(records)) {
    // Nothing is drawn over the undetermined items (columns 202 to 299), the base line aside.
    if (l.first.y == 99 && l.second.y == 99 && l.first.x == 0) continue;
    EXPECT_FALSE(std::max(l.first.x, l.second.x) > 202 && std::min(l.first.x, l.second.x) < 300)
        << l.first.x << "," << l.first.y << " " << l.second.x << "," << l.second.y;
  }
  // Marks at 100, then 160 to 240 (220 too), each once, two pixels wide.
  std::vector<int> marks;
  for (const CRect& r : Fills(records, kHypWndYellow)) {
    marks.push_back(r.left);
    EXPECT_EQ(r.Width(), 2);
  }
  EXPECT_EQ(marks, (std::vector<int>{0, 120, 160, 200, 240, 280}));
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(StepWindow, TheOverflowPlotDrawsOneSpanAndOneStepPerColumn) {
  // Two items per pixel column; levels 0 and 1 alternate, so each column spans the plot.
  MakeWindow(100, 100, 0, 199, 0, 199);
  ASSERT_FALSE(steps.CanShowCursorVal());
  steps.SetBaseLineOn(FALSE);
  const std::vector<DrawRecord> records = Painted();
  const std::vector<Line> lines = Lines(records);
  // Column 10 holds items 19 and 20: from the previous column's step up to the top, down and a pixel on.
  EXPECT_TRUE(Has(lines, Line(CPoint(10, 99), CPoint(10, 0))));
  EXPECT_TRUE(Has(lines, Line(CPoint(10, 0), CPoint(10, 99))));
  EXPECT_TRUE(Has(lines, Line(CPoint(10, 99), CPoint(11, 99))));
  // At most three lines a column, and 101 to 149 a gap run (columns 51 to 74).
  EXPECT_LE(lines.size(), 3u * 100);
  const std::vector<CRect> gaps = Fills(records, 0, true);
  ASSERT_EQ(gaps.size(), 1u);
  EXPECT_EQ(gaps[0].left, 51);
  EXPECT_EQ(gaps[0].right, 75);
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Frame

class StepFrame : public StepWindow {
 protected:
  static constexpr DWORD kStyle = CRawBaseWnd::XAxisBand | CRawBaseWnd::XAxisLabels | CRawBaseWnd::YAxisBand |
                                  CRawBaseWnd::YAxisLabels;
  std::vector<int> YTicks(const std::vector<DrawRecord>& records) {
    const int ya = static_cast<int>(steps.GetYAxisPlacement()), tick = static_cast<int>(steps.TickLength());
    std::vector<int> ticks;
    for (const Line& l : Lines(records)) {
      if (l.first.x == ya - 1 && l.second.x == ya - tick && l.first.y == l.second.y) ticks.push_back(l.first.y);
    }
    return ticks;
  }
  std::vector<std::string> YLabels(const std::vector<DrawRecord>& records) {
    std::vector<std::string> labels;
    for (const DrawRecord* t : Texts(records)) {
      if (t->text[0] == '#') labels.push_back(t->text);
    }
    return labels;
  }
};

TEST_F(StepFrame, LevelTicksAndLabelsTopFirst) {
  steps.SetNumYDataItem(4);
  MakeWindow(400, 160, kStyle, 299, 0, 299);
  const std::vector<DrawRecord> records = Painted();
  const int axis = 160 - static_cast<int>(steps.GetXAxisPlacement());
  const double spacing = axis / 3.0;
  EXPECT_EQ(YTicks(records), (std::vector<int>{0, axis, static_cast<int>(std::ceil(spacing)),
                                               static_cast<int>(std::ceil(2 * spacing))}));
  EXPECT_EQ(YLabels(records), (std::vector<std::string>{"#3", "#0", "#2", "#1"}));
  // Evenly spaced x ticks label the view's ends; in x ticks mode 1 there are none.
  std::set<std::string> texts;
  for (const DrawRecord* t : Texts(records)) texts.insert(t->text);
  EXPECT_TRUE(texts.count("0") && texts.count("299"));
  steps.SetXTicksMode(1);
  const std::vector<DrawRecord> ticksMode1 = Painted();
  for (const DrawRecord* t : Texts(ticksMode1)) EXPECT_EQ(t->text[0], '#') << t->text;
  for (const Line& l : Lines(ticksMode1)) EXPECT_FALSE(l.first.y == axis && l.second.y > axis);
  // Fewer than two levels: no y ticks or labels.
  steps.SetNumYDataItem(1);
  const std::vector<DrawRecord> single = Painted();
  EXPECT_TRUE(YTicks(single).empty());
  EXPECT_TRUE(YLabels(single).empty());
  EXPECT_EQ(g_asserts, 1);
}

// ---------------------------------------------------------------------------------------------------------
// Title block

class StepTitle : public StepWindow {
 protected:
  // The fields drawn for a cursor: time, epoch, count and level.
  std::vector<std::pair<std::string, int>> Expected(const char* time, const char* epoch, const char* count,
                                                    const char* level) {
    return {{std::string(Padded(time, "E22:59:57 ")), 0},
            {std::string(Padded(epoch, "  Epoche 59787")), Width("E22:59:59")},
            {std::string(Padded(count, " v. 5978 ")), Width("E22:59:59  Epoche 5978")},
            {std::string(Padded(level, " Stad.  UNTERBRECHUNG")), Width("E22:59:59  Epoche 5978 v. 5978")}};
  }
  // A cursor shown before is removed first, which writes the fields without a cursor: the last ones are the
  // new cursor's.
  std::vector<std::pair<std::string, int>> Cursor(double x, size_t fields = 4) {
    std::vector<std::pair<std::string, int>> texts = plottest::ShowCursor(steps, x);
    if (texts.size() > fields) texts.erase(texts.begin(), texts.end() - static_cast<long>(fields));
    return texts;
  }
};

TEST_F(StepTitle, TheFieldsOfTheCursorsEpoch) {
  steps.SetNumYDataItem(3);
  MakeWindow(900, 120, CRawBaseWnd::TitleBand, 2999, 0, 2999);
  // 2880 epochs are a day: the time wraps; 2880 % 3 = 0.
  EXPECT_EQ(Cursor(2880), Expected("E00:00:00", "  Epoche 2880", " v. 3000", "  Stad. #0"));
  EXPECT_EQ(Cursor(7), Expected("E00:03:30", "  Epoche 0007", " v. 3000", "  Stad. #1"));
  EXPECT_EQ(Cursor(121), Expected("E01:00:30", "  Epoche 0121", " v. 3000", "  Stad. UNTERBRECHUNG"));
  EXPECT_EQ(Cursor(220), Expected("E01:50:00", "  Epoche 0220", " v. 3000", "  Stad. Unbekannt"));
  // Without a cursor.
  uitest::DrawingRecorder recorder(steps.m_hWnd);
  steps.HideCursor();
  std::vector<std::pair<std::string, int>> hidden = Expected("E", "  Epoche", " v. 3000", "");
  hidden[3].first = std::string(Padded("  Stad.", "Stad. UNTERBRECHUNG"));
  EXPECT_EQ(TitleTexts(recorder.Records()), hidden);
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(StepTitle, TheCountAnnotationAndStyle) {
  MakeWindow(900, 120, CRawBaseWnd::TitleBand, 959, 0, 959);
  EXPECT_EQ(Cursor(5)[2].first, std::string(Padded(" v. 0960", " v. 5978 ")));
  // With annotations shown the annotation follows the template, and the band is cleared after it.
  steps.SetShowAnnotationsOn(TRUE);
  Painted();
  uitest::DrawingRecorder recorder(steps.m_hWnd);
  steps.DisplayCursor(40, 0);
  const int annotation = Width("E22:59:59  Epoche 2595 v. 2595  Stad. UNTERBRECHUNG");
  const std::vector<std::pair<std::string, int>> texts = TitleTexts(recorder.Records());
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), std::make_pair(std::string("  cough"), annotation));
  const int band = static_cast<int>(steps.GetTitlePlacement());
  EXPECT_TRUE(ClearedFrom(recorder.Records(), annotation + Width("  cough"), 900, band));
  // Without an annotation at the cursor the band is cleared from the template's width.
  uitest::DrawingRecorder again(steps.m_hWnd);
  steps.DisplayCursor(41, 0);
  EXPECT_TRUE(ClearedFrom(again.Records(), annotation, 900, band));
  // Without the title band nothing is written.
  steps.SetStyle(0);
  EXPECT_TRUE(Texts(Painted()).empty());
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Mouse and painting

TEST_F(StepWindow, TheMouseStopsAtTheDataMaxAndARepaintDropsACursorOutsideTheView) {
  MakeWindow(300, 100, 0, 250, 0, 299);
  plottest::ExpectMouseTools(steps);
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Printing

class StepPrinting : public StepWindow {
 protected:
  // A page printed with a grey pen in the context: the frame draws in black all the same.
  std::vector<DrawRecord> PrintPage(UINT page, RECT area) {
    CPen grey(PS_SOLID, 1, RGB(128, 128, 128));
    return plottest::PrintPdfPage(steps, folder, page, area, &printerFont, &grey);
  }

  testsupport::TempFolder folder{"stepprint"};
  platform::ui::FontSpec printerFont;
};

TEST_F(StepPrinting, APageHasItsTitleBlackFrameAndPlotWithoutGaps) {
  const DWORD style = CRawBaseWnd::TitleBand | CRawBaseWnd::XAxisBand | CRawBaseWnd::YAxisBand |
                      CRawBaseWnd::YAxisLabels;
  steps.SetNumYDataItem(4);
  MakeWindow(400, 150, style, 999, 0, 299);
  steps.SetShowAnnotationsOn(TRUE);
  // Items 300 to 599: a gap from 301 to 499.
  const std::vector<DrawRecord> records = PrintPage(2, RECT{100, 200, 4900, 2200});
  EXPECT_TRUE(Fills(records, 0, true).empty());
  EXPECT_TRUE(Fills(records, kHypWndBlack).empty());
  const std::vector<const DrawRecord*> texts = Texts(records);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back()->text, "Hypnogram");
  EXPECT_EQ(CPoint(texts.back()->points[0]), CPoint(100, 200));
  EXPECT_EQ(texts.back()->font.emPixels, printerFont.emPixels);
  // The y ticks are black like the axes, and start at the y axis itself.
  const int ya = 100 + static_cast<int>(600 * (steps.GetYAxisPlacement() / 96.0));
  const std::vector<Line> black = Lines(records);
  int ticks = 0;
  for (const Line& l : black) {
    if (l.first.x == ya && l.second.x < ya && l.first.y == l.second.y) ++ticks;
  }
  EXPECT_EQ(ticks, 4);
  EXPECT_TRUE(Lines(records, RGB(128, 128, 128)).size() > 0u);  // the steps in the context's pen
  // Annotated items (500 on the page's gap's end, 520 ...) get yellow marks and texts written downward.
  EXPECT_FALSE(Fills(records, kHypWndYellow).empty());
  int system = 0;
  for (const DrawRecord* t : texts) system += t->font.faceName == "System" ? 1 : 0;
  EXPECT_EQ(system % 5, 0);
  EXPECT_GT(system, 0);

  // Without the title band there is no title.
  steps.SetStyle(style & ~CRawBaseWnd::TitleBand);
  const std::vector<DrawRecord> untitled = PrintPage(1, RECT{100, 200, 4900, 2200});
  for (const DrawRecord* t : Texts(untitled)) EXPECT_NE(t->text, "Hypnogram");
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Preconditions: reported, and the operation goes on.

TEST_F(StepWindow, FailedPreconditionsAreReported) {
  MakeWindow(300, 100, 0, 999, 0, 299);
  ASSERT_TRUE(steps.CanShowCursorVal());
  CClientDC screen(&steps);
  plottest::ExpectReported({
      {"fewer than two levels", [&] { steps.SetNumYDataItem(0); }},
      {"a level out of range", [&] { steps.FormatYValue(2); }},
      {"annotation where there is none", [&] { steps.GetAnnotationTextAt(21); }},
      {"overflow plot of a normal view", [&] { steps.DoDrawOverflowPlot(&screen); }},
      {"gap test of a normal view", [&] { steps.IsGroupDiscontinues(10); }},
      {"overflow page of a normal page", [&] {
         plottest::BarePrinter printer(steps, RECT{0, 0, 5000, 100});
         steps.PrDoDrawOverflowPlot(&printer.dc, 0, 300, 300);
       }},
      {"gap test of a normal page", [&] {
         plottest::BarePrinter printer(steps, RECT{0, 0, 5000, 100});
         steps.PrIsGroupDiscontinues(&printer.dc, 10, 0, 300);
       }},
  });
  // With no levels the sample series still paints.
  EXPECT_EQ(steps.EvalHyp(7), 0);
  Painted();
  steps.SetNumYDataItem(2);
  steps.SetXRange(0, 999);
  g_asserts = 0;
  steps.IsGroupDiscontinues(2000);
  EXPECT_EQ(g_asserts, 1);
}

// ---------------------------------------------------------------------------------------------------------
// Picture

TEST_F(StepWindow, Picture) {
  steps.SetNumYDataItem(4);
  MakeWindow(320, 120, CRawBaseWnd::XAxisBand, 299, 0, 299);
  Painted();
  const std::string reference = testsupport::SourcePath("workbench/tests/pictures/steps_normal.png");
  const uitest::PictureComparison compared = uitest::ComparePicture(uitest::GrabWindow(steps.m_hWnd), reference);
  EXPECT_TRUE(compared.equal) << compared.message;
  EXPECT_EQ(g_asserts, 0);
}

}  // namespace
