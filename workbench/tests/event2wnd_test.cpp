/*
 * Checks a window that draws a low and a high value per item as a vertical bar, on screen, in its
 * title block and on a printed page. A test makes the window with a data range and a shown range,
 * sets the y range and the source of the pairs, then paints. The result is read in two ways: as
 * recorded drawing calls and as pixels grabbed from the window. Whether items outnumber pixel
 * columns decides between the normal and the overflow plot, so tests assert CanShowCursorVal
 * before relying on one of them. Failed preconditions are counted in the shared g_asserts.
 */
#include "workbench/plot/event2wnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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
using plottest::Texts;
using plottest::TitleTexts;

constexpr COLORREF kEvent2Black = RGB(0, 0, 0);
constexpr COLORREF kEvent2White = RGB(255, 255, 255);
constexpr COLORREF kEvent2Yellow = RGB(255, 255, 0);

// The window as a deriving window makes it: the coordinates it must supply, and pairs of the test's own
// when it gives them (else the class's sample pattern).
class TestEvent2Pairs : public CEvent2Wnd {
 public:
  // May be exchanged between two paints. Assigning nullptr returns to the sample pattern, as the
  // precondition test does.
  std::function<BOOL(double x, UINT& low, UINT& high)> pairs;

  // Left empty so that no coordinate lines add black pixels to the columns BlackRows reads.
  void RedrawXYCoordinates(CDC*) override {}
  BOOL EvalEv2(double x, UINT& low, UINT& high) override {
    // The qualified call reaches the base pattern directly; an unqualified one would come back to
    // this override without end.
    return pairs ? pairs(x, low, high) : CEvent2Wnd::EvalEv2(x, low, high);
  }

  using CEvent2Wnd::CanShowCursorVal;
  using CEvent2Wnd::DoDrawOverflowPlot;
  using CEvent2Wnd::GetCursorOverflowAmp;
  using CEvent2Wnd::IsGroupDiscontinues;
};

struct Pair {
  UINT low, high;
};

// The same pair for every item of a run of `every` items, the runs taking the pairs in turn (x step 1,
// items from 0).
std::function<BOOL(double, UINT&, UINT&)> Runs(std::vector<Pair> pairs, int every) {
  // Both values are captured by copy because the function outlives this call. The item number is
  // cut to a whole number, divided into runs and wrapped: with five pairs and runs of 4, item 9
  // gives 9 / 4 = 2, the third pair, and item 21 gives 5 % 5 = 0, the first again. The pairs must
  // not be empty, the run length not 0 and x not negative.
  return [pairs, every](double x, UINT& low, UINT& high) {
    const Pair& p = pairs[static_cast<size_t>(x) / static_cast<size_t>(every) % pairs.size()];
    low = p.low;
    high = p.high;
    return TRUE;
  };
}

class Event2Window : public plottest::WindowTest<TestEvent2Pairs> {
 protected:
  Event2Window() : WindowTest("event2wd") {}

  // The rows of the picture's column x that are black, from the top.
  std::vector<int> BlackRows(int x, int height) {
    // The picture is grabbed once, so all rows come from the same state of the window.
    const uitest::WindowPicture picture = uitest::GrabWindow(pairs.m_hWnd);
    std::vector<int> rows;
    for (int y = 0; y < height; ++y) {
      const COLORREF color = picture.At(x, y);
      // An expectation rather than an assertion, since gtest's fatal assertions cannot be used in
      // a function that returns a value. A pixel of another colour fails the test, and the scan
      // goes on.
      EXPECT_TRUE(color == kEvent2Black || color == kEvent2White) << x << "," << y;
      if (color == kEvent2Black) rows.push_back(y);
    }
    return rows;
  }
  // Rows from to to - 1.
  static std::vector<int> Rows(int from, int to) {
    // With from equal to to the list is empty, which is how a column without a bar is expected.
    std::vector<int> rows;
    for (int y = from; y < to; ++y) rows.push_back(y);
    return rows;
  }

  testsupport::TempFolder folder{"event2print"};
  // Another name for the fixture's window, which the base class has already constructed. The pair
  // function is therefore set as pairs.pairs.
  TestEvent2Pairs& pairs = window;
};

// ---------------------------------------------------------------------------------------------------------
// The sample pattern

TEST(Event2Sample, PairsGapsAndAnnotations) {
  TestEvent2Pairs pairs;
  pairs.SetXDataRange(0, 999, 1);
  // Item 11 returns TRUE with 0/0, so a zero pair is a value and not a gap; gaps are told by the
  // return value alone.
  const struct {
    double x;
    BOOL values;
    UINT low, high;
    BOOL annotation;
  } cases[] = {{10, TRUE, 39, 61, FALSE}, {11, TRUE, 0, 0, FALSE},   {12, TRUE, 37, 63, FALSE},
               {60, TRUE, 39, 61, TRUE},  {98, TRUE, 1, 99, FALSE},  {100, TRUE, 49, 51, TRUE},
               {101, FALSE, 0, 0, FALSE}, {120, FALSE, 0, 0, FALSE}, {150, TRUE, 49, 51, FALSE},
               {499, FALSE, 0, 0, FALSE}, {500, TRUE, 49, 51, TRUE}, {1000, TRUE, 49, 51, FALSE}};
  for (const auto& c : cases) {
    // No case expects 7, so an output left unwritten where values are promised is noticed.
    UINT low = 7, high = 7;
    EXPECT_EQ(pairs.EvalEv2(c.x, low, high), c.values) << c.x;
    if (c.values) {
      EXPECT_EQ(low, c.low) << c.x;
      EXPECT_EQ(high, c.high) << c.x;
    }
    // Outside the data range (1000) there is no annotation, whatever the pattern gives.
    EXPECT_EQ(pairs.IsAnnotationAt(c.x), c.annotation) << c.x;
  }
  EXPECT_STREQ(pairs.GetAnnotationTextAt(60), "cough");
  EXPECT_STREQ(pairs.FormatYValue(100), "100");
}

// ---------------------------------------------------------------------------------------------------------
// Bars

TEST_F(Event2Window, SampleBarsGapRunsAndAnOverflowColumn) {
  // A pixel an item, y range 0 to 100 on a plot 100 high: logical y v is the device row 100 - v.
  MakeWindow(300, 100, 0, 999, 0, 299);
  // The base line would otherwise put black pixels of its own among the bars.
  pairs.SetBaseLineOn(FALSE);
  pairs.SetYRange(0, 100);
  const std::vector<DrawRecord> records = Painted();
  // The high value 61 gives the first row, 100 - 61 = 39, and the low value 39 the end, 100 - 39 =
  // 61, which is not painted itself.
  EXPECT_EQ(BlackRows(10, 100), Rows(39, 61));
  // Low and high are both 0, and the bar still gets one pixel: the bottom row, 99.
  EXPECT_EQ(BlackRows(11, 100), Rows(99, 100));
  // The gap items 101 to 149 must come as one rectangle over the full height, not as one for each
  // item; its right edge 150 is exclusive.
  EXPECT_EQ(Fills(records, 0, true), (std::vector<CRect>{CRect(101, 0, 150, 100)}));
  // Items 2 to 301 on 100 columns: items 10, 11 and 12 (39/61, 0/0, 37/63) make column 3, from 37 to 63:
  // the zero low value does not pull the column down.
  pairs.SetXRange(2, 301);
  // Three items now share a column, and the three named above are those nearest to column 3: (10 -
  // 2) / 3 = 2.67 and (12 - 2) / 3 = 3.33, while item 13 at 3.67 belongs to column 4.
  pairs.MoveWindow(0, 0, 100, 100);
  Painted();
  ASSERT_FALSE(pairs.CanShowCursorVal());
  EXPECT_EQ(BlackRows(3, 100), Rows(37, 63));
  EXPECT_EQ(g_asserts, 0);
}

// Pairs against the y range 20 to 100 on a plot 100 high, in the normal and in the overflow plot.
TEST_F(Event2Window, PairsAreClampedToTheYRangeOrLeaveTheirColumnEmpty) {
  // The 80 values of the range cover 100 rows, 1.25 rows each, counted from the bottom and cut to
  // whole pixels. For 50 that is 30 * 1.25 = 37.5, so 37, and a bar from there to the top fills
  // rows 0 to 62. For 30 it is 12.5, so 12, and the single pixel is row 87.
  const struct {
    Pair pair;
    int from, to;  // black device rows
  } cases[] = {
      {{120, 130}, 0, 0},   // above the range
      {{5, 10}, 0, 0},      // below it
      {{50, 150}, 0, 63},   // beyond the top: 37 to 100
      {{10, 40}, 75, 100},  // beyond the bottom: 0 to 25
      {{30, 30}, 87, 88},   // equal: one pixel at 12
  };
  std::vector<Pair> table;
  for (const auto& c : cases) table.push_back(c.pair);
  // Normal plot: ten pixels an item. Overflow plot: items 1 to 400 on 100 columns, column c holding items
  // 4c to 4c + 3, a run of one pair.
  for (const bool overflow : {false, true}) {
    // The second pass needs a window of another size and range, so the first one is destroyed; on
    // the first pass there is none yet.
    if (::IsWindow(pairs.m_hWnd)) pairs.DestroyWindow();
    pairs.pairs = Runs(table, overflow ? 4 : 1);
    pairs.SetBaseLineOn(FALSE);
    pairs.SetYRange(20, 100);
    if (overflow)
      MakeWindow(100, 100, 0, 999, 1, 400);
    else
      MakeWindow(50, 100, 0, 4, 0, 4);
    // Makes sure each pass really tests its own plot: 400 items on 100 columns against 5 items on
    // 50.
    ASSERT_EQ(pairs.CanShowCursorVal(), overflow ? FALSE : TRUE);
    for (size_t i = 0; i < table.size(); ++i) {
      // In the overflow plot run i is column i. In the normal plot the middle of the item's ten
      // pixels is read, column 25 for item 2, away from the bar's edges.
      const int x = overflow ? static_cast<int>(i) : static_cast<int>(i) * 10 + 5;
      EXPECT_EQ(BlackRows(x, 100), Rows(cases[i].from, cases[i].to)) << overflow << " " << i;
    }
  }
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(Event2Window, AnEmptyYRangePaintsNoBars) {
  MakeWindow(300, 100, 0, 999, 0, 999);
  pairs.SetShowAnnotationsOn(TRUE);
  // An empty range (50 to 50) and a reversed one (50 to 40). Each is reported once when set, so
  // the count starts again for each.
  for (const UINT max : {50u, 40u}) {
    g_asserts = 0;
    pairs.SetYRange(50, max);
    EXPECT_EQ(g_asserts, 1);
    for (const bool overflow : {true, false}) {
      // On 300 columns, 1000 items give the overflow plot and 300 items the normal one.
      pairs.SetXRange(0, overflow ? 999 : 299);
      const std::vector<DrawRecord> records = Painted();
      EXPECT_TRUE(Fills(records, kEvent2Black).empty()) << max;
      EXPECT_TRUE(Fills(records, kEvent2White).empty()) << max;
      EXPECT_TRUE(Fills(records, kEvent2Yellow).empty()) << max;
      // Gaps are still painted, since they do not depend on the y range.
      EXPECT_FALSE(Fills(records, 0, true).empty()) << max;
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// Title block

using Event2Title = Event2Window;

TEST_F(Event2Title, NormalPlotValuesAndAnnotation) {
  MakeWindow(600, 100, CRawBaseWnd::TitleBand, 999, 0, 599);
  const int title = static_cast<int>(pairs.GetTitlePlacement());
  // The fields are placed by the width of this fixed text and not of the text shown, so the values
  // do not shift when the digits under the cursor change.
  const int x0 = Width("SAO    Epoche 5978 v. 5978");
  const CString widenTo = "    UNTERBRECHUNG (5697-5697)  ";
  {
    // Each step has a recorder of its own, so the texts compared are those of a single cursor
    // call.
    uitest::DrawingRecorder recorder(pairs.m_hWnd);
    pairs.DisplayCursor(10, 0);
    const std::vector<std::pair<std::string, int>> expected = {
        {"SAO  ", 0},
        {std::string(Padded("  Epoche 0010", "  Epoche 5978 ")), Width("SAO  ")},
        {std::string(Padded(" v. 1000", " v. 5978 ")), Width("SAO    Epoche 5978")},
        {std::string(Padded("    39  61", widenTo)), x0}};
    EXPECT_EQ(TitleTexts(recorder.Records()), expected);
  }
  {
    uitest::DrawingRecorder recorder(pairs.m_hWnd);
    pairs.DisplayCursor(120, 0);
    // Item 120 is a gap: the word takes the place of the values, and the rest of the title is
    // cleared so that nothing of the earlier read-out stays.
    EXPECT_EQ(TitleTexts(recorder.Records()).back(), std::make_pair(std::string("    UNTERBRECHUNG"), x0));
    EXPECT_TRUE(ClearedFrom(recorder.Records(), x0 + Width("    UNTERBRECHUNG"), 600, title));
  }
  pairs.SetShowAnnotationsOn(TRUE);
  Paint();
  const int x1 = Width("SAO    Epoche 5978 v. 5978    57  57");
  {
    uitest::DrawingRecorder recorder(pairs.m_hWnd);
    pairs.DisplayCursor(60, 0);
    const std::vector<std::pair<std::string, int>> texts = TitleTexts(recorder.Records());
    // The annotation comes last, so the values are the text before it.
    EXPECT_EQ(texts[texts.size() - 2], std::make_pair(std::string(Padded("    39  61", widenTo)), x0));
    EXPECT_EQ(texts.back(), std::make_pair(std::string("    cough"), x1));
    EXPECT_TRUE(ClearedFrom(recorder.Records(), x1 + Width("    cough"), 600, title));
  }
  uitest::DrawingRecorder recorder(pairs.m_hWnd);
  pairs.HideCursor();
  // Without a cursor the item number is dropped but the total of 1000 items stays, and the title
  // is cleared from the value field on.
  const std::vector<std::pair<std::string, int>> hidden = {
      {"SAO", 0},
      {std::string(Padded("    Epoche", "    Epoche 5978 ")), Width("SAO")},
      {std::string(Padded(" v. 1000", " v. 5978 ")), Width("SAO    Epoche 5978")}};
  EXPECT_EQ(TitleTexts(recorder.Records()), hidden);
  EXPECT_TRUE(ClearedFrom(recorder.Records(), x0, 600, title));
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(Event2Title, OverflowReadOutMergesTheCursorsColumn) {
  // Items 2 to 2401 on 800 columns: items 10 to 12 make column 3, items 118 to 120 column 39.
  MakeWindow(800, 100, CRawBaseWnd::TitleBand, 2999, 2, 2401);
  ASSERT_FALSE(pairs.CanShowCursorVal());
  pairs.SetShowAnnotationsOn(TRUE);
  const int title = static_cast<int>(pairs.GetTitlePlacement());
  const int x0 = Width("SAO    Epoche 5978 v. 5978");
  std::vector<std::pair<std::string, int>> texts = plottest::ShowCursor(pairs, 11);
  ASSERT_EQ(texts.size(), 4u);
  // The read-out merges the column as its bar does: 39/61 and 37/63 give 37 and 63, the 0/0 of
  // item 11 is left out, and the item range is added in brackets.
  EXPECT_EQ(texts[3],
            std::make_pair(std::string(Padded("    37  63 (0010-0012)", "    UNTERBRECHUNG (5697-5697)  ")), x0));
  double from = 0, to = 0;
  UINT low = 0, high = 0;
  EXPECT_TRUE(pairs.GetCursorOverflowAmp(from, to, low, high));
  EXPECT_EQ(low, 37u);
  EXPECT_EQ(high, 63u);
  // An annotated item: the field of the overflow plot.
  texts = plottest::ShowCursor(pairs, 60);
  EXPECT_EQ(texts.back(),
            std::make_pair(std::string("    cough"), Width("SAO    Epoche 5978 v. 5978    57  57 (5978-5978) ")));
  uitest::DrawingRecorder recorder(pairs.m_hWnd);
  pairs.DisplayCursor(119, 0);
  EXPECT_EQ(TitleTexts(recorder.Records()).back(), std::make_pair(std::string("    UNTERBRECHUNG (0118-0120)"), x0));
  EXPECT_TRUE(ClearedFrom(recorder.Records(), x0 + Width("    UNTERBRECHUNG (0118-0120)"), 800, title));
  // All three items of this column are gaps, so there is no amplitude to return.
  EXPECT_FALSE(pairs.GetCursorOverflowAmp(from, to, low, high));
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Mouse, printing, preconditions and the picture

TEST_F(Event2Window, TheMouseMovesTheCursorOrMarksASection) {
  MakeWindow(300, 100, 0, 250, 0, 299);
  plottest::ExpectMouseTools(pairs);
  EXPECT_EQ(g_asserts, 0);
}

using Event2Printing = Event2Window;

TEST_F(Event2Printing, APageShowsTitleAndOnlyTheBars) {
  const DWORD style = CRawBaseWnd::TitleBand | CRawBaseWnd::YAxisBand | CRawBaseWnd::YAxisLabels;
  MakeWindow(400, 150, style, 999, 0, 4);
  pairs.SetYRange(20, 100);
  // Above the range, equal, beyond the top, a gap, below the range.
  pairs.pairs = [](double x, UINT& low, UINT& high) {
    // Indexed by the item itself, so the view has to stay within items 0 to 4.
    static const Pair kPairs[] = {{120, 130}, {30, 30}, {50, 150}, {0, 0}, {5, 10}};
    const int item = static_cast<int>(x);
    low = kPairs[item].low;
    high = kPairs[item].high;
    return item != 3;
  };
  platform::ui::FontSpec printerFont;
  const std::vector<DrawRecord> records =
      plottest::PrintPdfPage(pairs, folder, 1, RECT{0, 0, 4000, 2000}, &printerFont);
  // Item 3 is a gap, yet nothing is filled for it on paper.
  EXPECT_TRUE(Fills(records, 0, true).empty());
  EXPECT_TRUE(Fills(records, kEvent2White).empty());
  // The plot below the title band; item 1 one printer pixel high at 12 of 100, item 2 from 37 to the top.
  const int top = static_cast<int>(600 * (pairs.GetTitlePlacement() / 96.0) * 0.8);
  const std::vector<CRect> bars = Fills(records, kEvent2Black);
  // Items 0 and 4 lie outside the y range and item 3 is a gap, which leaves items 1 and 2.
  ASSERT_EQ(bars.size(), 2u);
  const int h = 2000 - top;
  EXPECT_EQ(bars[0].Height(), 1);
  // The value 30 lies 10 above the lower limit 20 in a range of 80, an eighth of the plot's height
  // above the page's bottom. For item 2 the low value 50 gives 30 / 80 in the same way, and its
  // high value 150 is held at the top.
  EXPECT_EQ(bars[0].bottom, 2000 - h * 10 / 80);
  EXPECT_EQ(bars[1].top, top);
  EXPECT_EQ(bars[1].bottom, 2000 - h * 30 / 80);
  const DrawRecord& title = *Texts(records).back();
  EXPECT_EQ(title.text, "SAO");
  EXPECT_EQ(CPoint(title.points[0]), CPoint(0, 0));
  EXPECT_EQ(title.font.emPixels, printerFont.emPixels);
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(Event2Window, FailedPreconditionsAreReported) {
  MakeWindow(300, 100, 0, 999, 0, 299);
  CClientDC screen(&pairs);
  // The overflow calls below count as misuse only while the view is a normal one, here 300 items
  // on 300 columns.
  ASSERT_TRUE(pairs.CanShowCursorVal());
  auto lowAboveHigh = [](double, UINT& low, UINT& high) {
    low = 5;
    high = 4;
    return TRUE;
  };
  plottest::ExpectReported({
      {"y range reversed", [&] { pairs.SetYRange(1, 0); }},
      {"low above high",
       [&] {
         pairs.pairs = lowAboveHigh;
         Painted();
       }},
      {"low above high on paper",
       [&] {
         pairs.pairs = lowAboveHigh;
         plottest::PrintPdfPage(pairs, folder, 1, RECT{0, 0, 4000, 2000});
       }},
      {"annotation where there is none",
       [&] {
         // Back to the sample pattern, since the reversed pairs of the earlier steps would
         // otherwise still be in use; item 121 lies in its gap.
         pairs.pairs = nullptr;
         pairs.GetAnnotationTextAt(121);
       }},
      {"overflow plot of a normal view", [&] { pairs.DoDrawOverflowPlot(&screen); }},
      {"gap test of a normal view", [&] { pairs.IsGroupDiscontinues(10); }},
      {"read-out without a cursor",
       [&] {
         double from = 0, to = 0;
         UINT low = 0, high = 0;
         pairs.GetCursorOverflowAmp(from, to, low, high);
       }},
  });
}

TEST_F(Event2Window, Picture) {
  MakeWindow(320, 120, CRawBaseWnd::XAxisBand, 299, 0, 299);
  pairs.SetYRange(0, 100);
  // Paints first, so that the grabbed picture shows the y range just set.
  Painted();
  const std::string reference = testsupport::SourcePath("workbench/tests/pictures/events_pairs.png");
  const uitest::PictureComparison compared = uitest::ComparePicture(uitest::GrabWindow(pairs.m_hWnd), reference);
  EXPECT_TRUE(compared.equal) << compared.message;
  EXPECT_EQ(g_asserts, 0);
}

}  // namespace
