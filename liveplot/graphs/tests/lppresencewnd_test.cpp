// The presence window: which rows a second's value has present, the text of a second's value and the
// read-out at the cursor.
#include "liveplot/graphs/lppresencewnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphtest.h"

namespace {

const CString kPresenceEvents[3] = {"A", "B", "C"};

}  // namespace

class PresenceWindow : public graphtest::GraphTest {};

TEST_F(PresenceWindow, TheTextOfAValueNamesTheFirstEventPresent) {
  // Bit r of a second's value is event r: 5 has A and C, 6 has B and C.
  CStepArray<double> values;
  graphtest::Fill(values, {5, 0, -1, 6, 4, 2147483648.0 + 8});
  CLPPresenceWnd window("Apnoe", "Ereignis", 3, "Atmung", kPresenceEvents);
  window.SetXDataRange(0, 5, 1);
  window.SetValueBuffer(&values);
  const char* texts[] = {"A", "Null", "UNTERBRECHUNG", "B", "C", "A"};
  for (UINT step = 0; step < 6; ++step) EXPECT_EQ(std::string(window.GetPresenceText(step)), texts[step]) << step;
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
  const struct {
    double cursor;
    std::string text;
  } cases[] = {{0, "A" + std::string(27, ' ')},
               {1, std::string(27, ' ')},
               {2, "Keine" + std::string(26, ' ')},
               {3, "UNTERBRECHUNG"},
               {4, "C" + std::string(27, ' ')}};
  const int x = static_cast<int>(window.GetYAxisPlacement()) + window.GetValueOffset();
  for (const auto& c : cases) {
    uitest::DrawingRecorder recorder(window.m_hWnd);
    window.DisplayCursor(c.cursor, 0);
    std::string shown = "(none)";
    for (const graphtest::DrawnText& t : graphtest::TextsOf(recorder.Records()))
      if (t.at.x == x) shown = t.text;
    EXPECT_EQ(shown, c.text) << c.cursor;
  }
  window.DestroyWindow();
  EXPECT_EQ(Reports(), 0);
}
