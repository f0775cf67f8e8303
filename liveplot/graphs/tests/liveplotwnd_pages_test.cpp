// The line and bar trend window's printed day (several seconds a printer column) on a page that holds
// fewer seconds than it could, its time labels in both time modes and its gaps without the gap pattern.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "commons/datetime.h"
#include "graphtest.h"
#include "liveplotprobe.h"
#include "platform/ui/moduleresources.h"
#include "plotwindowtest.h"
#include "testsupport/tempfolder.h"

namespace liveplotdrawing {

TEST_F(LivePlotDrawing, APrintedDayLiftsZerosOnlyWithTheXAxisBandAndEndsAtThePagesLastStep) {
  testsupport::TempFolder folder("liveplot-printedday");
  // A day: an hour of zeros, then 50; a gap from second 40,000 past the page's last drawn step, 43,199.
  std::vector<double> table(86400, 50);
  std::fill(table.begin(), table.begin() + 3600, 0);
  std::fill(table.begin() + 40000, table.begin() + 50000, kGapMarker);
  for (int outline : {1, 0}) {
    for (DWORD style : {30u, 31u}) {
      SCOPED_TRACE(testing::Message() << (outline ? "line " : "bars ") << style);
      Probe window("Puls", "bpm", outline);
      Make(window, table, 86400, 660, 200, style);
      CPoint origin;
      // The page could take the whole day; half of it is drawn.
      const std::vector<DrawRecord> records = window.Printed(folder, 0, 86400, 43200, origin);
      const int columns = 4800 - window.PrinterYAxis();
      const double r = window.PrinterRatio();
      ASSERT_NEAR(r, columns / 86400.0, 1e-4);
      ASSERT_LT(r, 1) << "several seconds a printer column";
      // One fill for the gap run, which begins with the first column that begins with a gap (second x lies
      // in column floor((x + 1) r): the column after that of 40,000) and ends at the page's last step.
      const int gapColumn = static_cast<int>(std::floor(40001 * r)) + 1;
      const double runFirst = std::ceil(gapColumn / r) - 1;
      const std::vector<CRect> gaps = plottest::Fills(records, 0, true);
      ASSERT_EQ(gaps.size(), 1u);
      EXPECT_EQ(gaps[0].left - origin.x, gapColumn);
      EXPECT_EQ(gaps[0].Width(), static_cast<int>(std::ceil((43200 - runFirst) * r)));
      // Nothing is drawn right of the page's last drawn column.
      const int lastColumn = static_cast<int>(std::floor(43200 * r));
      if (outline) {
        const auto lines = plottest::Lines(records, kColour);
        ASSERT_GT(lines.size(), 2u);
        // The zeros stay on the bottom without the X axis band and are lifted by one unit with it.
        EXPECT_EQ(lines[1].first.y, origin.y - (style == 31 ? 1 : 0));
        EXPECT_EQ(lines[1].second.y, origin.y - (style == 31 ? 1 : 0));
        int right = 0;
        for (const auto& [from, to] : lines) right = std::max({right, static_cast<int>(from.x), static_cast<int>(to.x)});
        EXPECT_LE(right - origin.x, lastColumn);
        EXPECT_GE(right - origin.x, static_cast<int>(std::floor(40000 * r)) - 1);
        EXPECT_LE(lines.size(), static_cast<size_t>(columns));
      } else {
        // A column of zero bars draws nothing: the first bar stands where the 50s begin.
        const std::vector<CRect> bars = plottest::Fills(records, kColour);
        ASSERT_FALSE(bars.empty());
        EXPECT_EQ(bars.front().left - origin.x, static_cast<int>(std::floor(3601 * r)));
        EXPECT_LE(bars.back().right - origin.x, lastColumn + 1);
        EXPECT_LE(bars.size(), static_cast<size_t>(columns));
      }
    }
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(LivePlotDrawing, TheTimeLabelsCountElapsedHoursPastADayOrShowTheRecordedTimeOfDay) {
  Probe window("Puls", "bpm", 1);
  Make(window, std::vector<double>(100000, 50), 600, 660, 200);
  window.SetStartTime(CSDateTime(2024, 3, 1, 23, 30, 0, 0));
  window.SetXRange(90061, 90660);
  const struct {
    int mode;
    const char* first;
    const char* last;
  } modes[] = {{0, "25:01:01", "25:11:00"}, {1, "00:31:01", "00:41:00"}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.mode);
    window.SetTimeMode(m.mode);
    std::vector<std::string> labels;
    for (const graphtest::DrawnText& t : graphtest::TextsOf(window.Drawn(true)))
      if (t.text.find(':') != std::string::npos) labels.push_back(t.text);
    ASSERT_EQ(labels.size(), 5u);
    EXPECT_EQ(labels[0], m.first);
    EXPECT_EQ(labels[1], m.last);
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(LivePlotDrawing, WithoutTheGapPatternGapsAreSolidBlack) {
  std::vector<double> table(300, 50);
  for (int i = 10; i < 20; ++i) table[i] = kGapMarker;
  for (const double shown : {300.0, 86400.0}) {
    SCOPED_TRACE(shown);
    Probe window("Puls", "bpm", 1);
    Make(window, table, shown, 660, 0, 31);
    const std::vector<DrawRecord> patterned = window.Drawn();
    ASSERT_FALSE(plottest::Fills(patterned, 0, true).empty());
    // The search of the test program's own module alone, which has no bitmap 16413.
    CResourceModuleScope withoutWorkbench(AfxGetInstanceHandle());
    const std::vector<DrawRecord> records = window.Drawn();
    EXPECT_TRUE(plottest::Fills(records, 0, true).empty());
    EXPECT_EQ(plottest::Fills(records, RGB(0, 0, 0)), plottest::Fills(patterned, 0, true));
  }
  EXPECT_EQ(Reports(), 0);
}

}  // namespace liveplotdrawing
