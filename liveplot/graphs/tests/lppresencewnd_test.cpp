// The presence window: which rows a second's value has present, the text of a second's value and the
// read-out at the cursor.
#include "liveplot/graphs/lppresencewnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graphtest.h"
#include "plotwindowtest.h"
#include "testsupport/tempfolder.h"

namespace {

// The index is the bit number, so the order matters: a value of 4, bit 2 alone, has to read "C".
// The tests pass the number of events separately from this array.
const CString kPresenceEvents[3] = {"A", "B", "C"};

}  // namespace

class PresenceWindow : public graphtest::GraphTest {};

TEST_F(PresenceWindow, TheTextOfAValueNamesTheFirstEventPresent) {
  // Bit r of a second's value is event r: 5 has A and C, 6 has B and C.
  CStepArray<double> values;
  // The last value has bits 3 and 31 set and none of bits 0 to 2, yet it is expected to read "A".
  // It lies above the largest signed 32-bit integer, so it does not follow the bit-by-bit reading
  // that gives the others their texts.
  graphtest::Fill(values, {5, 0, -1, 6, 4, 2147483648.0 + 8});
  CLPPresenceWnd window("Apnoe", "Ereignis", 3, "Atmung", kPresenceEvents);
  window.SetXDataRange(0, 5, 1);
  window.SetValueBuffer(&values);
  // The lowest event wins: 6 has bits 1 and 2 and reads "B". The negative value has to be told
  // apart before its bits are looked at, since -1 has every bit set in two's complement and would
  // otherwise read "A".
  const char* texts[] = {"A", "Null", "UNTERBRECHUNG", "B", "C", "A"};
  for (UINT step = 0; step < 6; ++step) EXPECT_EQ(std::string(window.GetPresenceText(step)), texts[step]) << step;
  // The arguments are the step and the row, and the answer has three values: 1 for present, 0 for
  // absent and -1 for a gap. A caller that treats it as a truth value would take a gap for an
  // event.
  EXPECT_EQ(window.EvalPr(0, 2), 1);
  EXPECT_EQ(window.EvalPr(0, 1), 0);
  EXPECT_EQ(window.EvalPr(2, 0), -1);
  // Only bits 0 to 30 carry rows.
  EXPECT_EQ(window.EvalPr(3, 31), 0);
}

TEST_F(PresenceWindow, WithAnEventCountOfZeroOnlyRowZeroIsAsked) {
  // Bit 1 alone: a window that asked row 1 would find it present.
  CStepArray<double> values;
  graphtest::Fill(values, {2, 1, -1});
  // With no events there are no names to pass, so the name array is null. The text for a set bit 0
  // then comes from the fourth argument, as the value 1 shows at step 1.
  CLPPresenceWnd window("Apnoe", "Ereignis", 0, "Atmung", nullptr);
  window.SetXDataRange(0, 2, 1);
  window.SetValueBuffer(&values);
  EXPECT_EQ(std::string(window.GetPresenceText(0)), "Null");
  EXPECT_EQ(std::string(window.GetPresenceText(1)), "Atmung");
  EXPECT_EQ(std::string(window.GetPresenceText(2)), "UNTERBRECHUNG");
  EXPECT_STREQ(window.FormatYValue(0), "Atmung");
}

TEST_F(PresenceWindow, WithoutAnArrayNothingIsPresent) {
  CLPPresenceWnd window("Apnoe", "Ereignis", 3, "Atmung", kPresenceEvents);
  // No value buffer is set, but step 4 lies inside this range. The empty answers below therefore
  // come from the absent array and not from a step out of range.
  window.SetXDataRange(0, 9, 1);
  EXPECT_EQ(window.EvalPr(4, 0), 0);
  EXPECT_EQ(std::string(window.GetPresenceText(4)), "Null");
}

TEST_F(PresenceWindow, TheReadOutNamesWhatIsPresentAtTheCursor) {
  CStepArray<double> values;
  graphtest::Fill(values, {1, 3, 0, -1, 4});
  CLPPresenceWnd window("Apnoe", "Ereignis", 3, "Atmung", kPresenceEvents);
  window.SetStyle(31);
  window.SetXDataRange(0, 4, 1);
  window.SetAutoModeOn(FALSE);
  window.SetValueBuffer(&values);
  ASSERT_TRUE(window.Create("Apnoe", WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 120), &host, 10));
  window.SetLargeFont(0);
  window.SetTimeScale(5 / 3600.0f);
  EXPECT_EQ(window.GetNumYDataItem(), 3u);
  Paint(window);
  // A value of 3 has both A and B, and the read-out is blank instead of naming the first event as
  // GetPresenceText does. A value of 0 reads "Keine" here but "Null" there. The trailing blanks
  // belong to the comparison; the text for a gap has none.
  const struct {
    double cursor;
    std::string text;
  } cases[] = {{0, "A" + std::string(27, ' ')},
               {1, std::string(27, ' ')},
               {2, "Keine" + std::string(26, ' ')},
               {3, "UNTERBRECHUNG"},
               {4, "C" + std::string(27, ' ')}};
  // The read-out is recognised by where it starts, because the window may draw other texts in the
  // same call.
  const int x = static_cast<int>(window.GetYAxisPlacement()) + window.GetValueOffset();
  for (const auto& c : cases) {
    // A new recorder for each cursor position keeps the texts of the previous position out of the
    // search.
    uitest::DrawingRecorder recorder(window.m_hWnd);
    window.DisplayCursor(c.cursor, 0);
    // The start value differs from a blank read-out, so the case at cursor 1 fails if nothing is
    // drawn at x. If several texts start there, the last one drawn counts.
    std::string shown = "(none)";
    for (const graphtest::DrawnText& t : graphtest::TextsOf(recorder.Records()))
      if (t.at.x == x) shown = t.text;
    EXPECT_EQ(shown, c.text) << c.cursor;
  }
  window.DestroyWindow();
  // Read after DestroyWindow, so that reports made while the window goes away count too.
  EXPECT_EQ(Reports(), 0);
}

namespace {

using PresenceProbe = graphtest::DrawProbe<CLPPresenceWnd>;

// The tests find an event's fills by colour, so this must stay different from the white of cleared
// rows and the 0 used to look up gaps.
const COLORREF kBrown = RGB(200, 120, 0);

}  // namespace

// The buffer is a member, so it outlives the windows that the tests create as locals. Every window
// built in one test is given this same buffer, and a further Build replaces the values of the
// earlier window as well.
class PresencePlot : public graphtest::GraphTest {
 protected:
  // The table must not be empty, as its last index ends both ranges. A failed ASSERT_TRUE leaves
  // only this helper; the calling test carries on with its next line.
  void Build(PresenceProbe& window, const std::vector<double>& table, int width, int height, DWORD style) {
    graphtest::Fill(values, table);
    window.SetStyle(style);
    // Subtracting 1.0 makes this a floating-point calculation, free of unsigned wrap-around: five
    // values give the range 0 to 4.
    window.SetXDataRange(0, table.size() - 1.0, 1);
    window.SetAutoModeOn(FALSE);
    window.SetValueBuffer(&values);
    window.SetColor(kBrown);
    ASSERT_TRUE(window.Create("Apnoe", WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), &host, 10));
    window.SetLargeFont(0);
    window.SetXRange(0, table.size() - 1.0);
  }
  CStepArray<double> values;
};

TEST_F(PresencePlot, EachEventHasItsBandAndGapsFillTheHeightOnce) {
  // Three events over 120 pixels without bands: row 0 the top 40, row 2 the bottom 40; ten pixels an item.
  PresenceProbe window("Apnoe", "Ereignis", 3, "Atmung", kPresenceEvents);
  // The value 5 sets bits 0 and 2, and 2 sets bit 1. The two equal seconds at the start are
  // expected as one fill 20 pixels wide, not as two of 10.
  Build(window, {5, 5, -1, 0, 2}, 50, 120, 0);
  const std::vector<platform::ui::DrawRecord> records = window.Draw(false);
  // Events 0 and 2 in the first two seconds, event 1 in the last.
  EXPECT_EQ(plottest::Fills(records, kBrown),
            (std::vector<CRect>{CRect(0, 0, 20, 40), CRect(40, 40, 50, 80), CRect(0, 80, 20, 120)}));
  // Row 1 is absent in the first two seconds, so its band is cleared there. The rectangle is
  // searched for instead of comparing the whole list, because other white fills may be recorded.
  const std::vector<CRect> white = plottest::Fills(records, RGB(255, 255, 255));
  EXPECT_NE(std::find(white.begin(), white.end(), CRect(0, 40, 20, 80)), white.end());
  // The gap at item 2 covers pixels 20 to 30 over all three bands. Comparing the whole list also
  // shows that it is filled once and not once per row.
  EXPECT_EQ(plottest::Fills(records, 0, true), std::vector<CRect>{CRect(20, 0, 30, 120)});
  window.DestroyWindow();
}

TEST_F(PresencePlot, TheOverflowPlotMarksAColumnWhenAnyOfItsItemsHasTheEvent) {
  // 7,200 items on 600 pixels: twelve a column; event 0 only in item 131 (column 11).
  std::vector<double> table(7200, 0);
  // 131 / 12 is about 10.9, and the mark is expected at pixel 11, not at the rounded-down 10. With
  // one event the band is the full 120 pixels high.
  table[131] = 1;
  PresenceProbe window("Apnoe", "Ereignis", 1, "Atmung", kPresenceEvents);
  Build(window, table, 600, 120, 0);
  const std::vector<CRect> marks = plottest::Fills(window.Draw(true), kBrown);
  EXPECT_EQ(marks, std::vector<CRect>{CRect(11, 0, 12, 120)});
  window.DestroyWindow();
}

TEST_F(PresencePlot, TheOverflowPlotClearsItsRowsAWholeBandHeightApart) {
  // Seven events over 120 pixels: bands of 120 / 7 = 17.14, cleared 18 high from 18 * (k + 1) below the
  // top (a row's own band would start at 17, 34, 51 ...).
  PresenceProbe window("Apnoe", "Ereignis", 7, "Atmung", kPresenceEvents);
  Build(window, std::vector<double>(7200, 0), 600, 120, 0);
  const std::vector<CRect> white = plottest::Fills(window.Draw(true), RGB(255, 255, 255));
  // The last rectangle runs from 108 to 126, past the window's height of 120, and is expected
  // unclipped.
  for (int k = 0; k < 7; ++k)
    EXPECT_NE(std::find(white.begin(), white.end(), CRect(0, 18 * k, 600, 18 * k + 18)), white.end()) << k;
  window.DestroyWindow();
}

TEST_F(PresencePlot, RowsAreNamedAtTheMiddleOfTheirBandsAndLongNamesShortened) {
  const CString names[3] = {"A", "Obstruktive Apnoe mit langer Beschreibung", "C"};
  PresenceProbe window("Apnoe", "Ereignis", 3, "Atmung", names);
  Build(window, std::vector<double>(60, 1), 400, 150, 31);
  const std::vector<platform::ui::DrawRecord> records = window.Draw(false, true);
  const int yAxis = static_cast<int>(window.GetYAxisPlacement());
  const int top = static_cast<int>(window.GetTitlePlacement());
  CRect client;
  window.GetClientRect(&client);
  // The band height stays fractional until the final cast. With top 10 and p 33.5 the ticks are at
  // 26, 60 and 93; cutting p to 33 first would give 26, 59 and 92.
  const double p = (client.Height() - static_cast<int>(window.GetXAxisPlacement()) - top) / 3.0;
  std::vector<int> ticks;
  // A tick is a horizontal line that starts one pixel left of the Y axis and runs further left,
  // which keeps the other lines out of the list.
  for (const auto& l : plottest::Lines(records))
    if (l.first.x == yAxis - 1 && l.first.y == l.second.y && l.second.x < l.first.x) ticks.push_back(l.first.y);
  std::vector<int> expected;
  for (int k = 0; k < 3; ++k) expected.push_back(static_cast<int>(top + p / 2 + k * p));
  EXPECT_EQ(ticks, expected);
  std::vector<std::string> texts;
  // Texts with a colon are left out, and the count of three below confirms that what remains is
  // one name per row.
  for (const graphtest::DrawnText& t : graphtest::TextsOf(records))
    if (t.text.find(':') == std::string::npos) texts.push_back(t.text);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "A");
  EXPECT_EQ(texts[2], "C");
  // The long name keeps its first characters and the dots, and fits left of the ticks.
  ASSERT_GT(texts[1].size(), 3u);
  // The size check above keeps this subtraction from wrapping below zero. The rfind from position
  // 0 on the next line is a test for "starts with".
  EXPECT_EQ(texts[1].substr(texts[1].size() - 3), "...");
  EXPECT_EQ(std::string(names[1]).rfind(texts[1].substr(0, texts[1].size() - 3), 0), 0u);
  EXPECT_LE(graphtest::TextSize(window, window.GetTitleFont(), texts[1].c_str()).cx, yAxis);
  EXPECT_EQ(Reports(), 0);
  window.DestroyWindow();
}

TEST_F(PresencePlot, APrintedPageFillsPresentRunsAndGapsAndMarksTwoUnitsWide) {
  testsupport::TempFolder folder("presenceprint");
  const RECT area{0, 0, 4800, 900};
  // Ten items of 480 printer pixels, three bands of 300: event 0 in items 0 and 1, a gap in 4 and 5.
  PresenceProbe window("Apnoe", "Ereignis", 3, "Atmung", kPresenceEvents);
  Build(window, {1, 1, 0, 0, -1, -1, 4, 4, 0, 0}, 100, 120, 0);
  const std::vector<platform::ui::DrawRecord> page = plottest::PrintPdfPage(window, folder, 1, area);
  const std::vector<CRect> present = plottest::Fills(page, kBrown);
  ASSERT_EQ(present.size(), 2u);
  EXPECT_EQ(present[0].Width(), 2 * 480);
  EXPECT_EQ(present[0].left, 0);
  EXPECT_EQ(present[1].left, 6 * 480);
  // On paper there is nothing old to paint over, so absent rows stay unfilled, unlike on the
  // screen.
  EXPECT_TRUE(plottest::Fills(page, RGB(255, 255, 255)).empty());
  const std::vector<CRect> gaps = plottest::Fills(page, 0, true);
  ASSERT_EQ(gaps.size(), 1u);
  EXPECT_EQ(gaps[0], CRect(4 * 480, 0, 6 * 480, 900));
  bool base = false;
  // One horizontal line across the full width of the page is enough; its height is not checked.
  for (const auto& l : plottest::Lines(page)) base |= l.first.x == 0 && l.second.x == area.right && l.first.y == l.second.y;
  EXPECT_TRUE(base);

  // 7,200 items on the page: the overflow page marks 2 units wide and clears no band.
  std::vector<double> table(7200, 0);
  table[100] = 1;
  PresenceProbe many("Apnoe", "Ereignis", 1, "Atmung", kPresenceEvents);
  // This refills the buffer that the first window also uses, so the first page has to be printed
  // before this point.
  Build(many, table, 600, 120, 0);
  const std::vector<platform::ui::DrawRecord> overflow = plottest::PrintPdfPage(many, folder, 1, area);
  const std::vector<CRect> marks = plottest::Fills(overflow, kBrown);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].Width(), 2);
  EXPECT_TRUE(plottest::Fills(overflow, RGB(255, 255, 255)).empty());
  EXPECT_EQ(Reports(), 0);
  window.DestroyWindow();
  many.DestroyWindow();
}

TEST_F(PresencePlot, FailedPreconditionsAreReportedAndDrawingGoesOn) {
  PresenceProbe window("Apnoe", "Ereignis", 3, "Atmung", kPresenceEvents);
  Build(window, {1, 2, 4}, 300, 120, 31);
  graphtest::ExpectReported(window, 3, asserts, {{"no rows on the axis", [&] {
                                                 // This replaces the 3 rows given to the constructor
                                                 // after the window is built, so the draw that
                                                 // follows meets a row count it cannot divide the
                                                 // height by.
                                                 window.SetNumYDataItem(0);
                                                 window.Draw(false, true);
                                               }}});
  window.DestroyWindow();
}
