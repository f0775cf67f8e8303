// What the seven trend graph windows share: the time scale, the fonts of normal and large mode with the
// layout they give, the value text width of each window's own sample text, and the times of the X axis.
#include "liveplot/graphs/lptrendwnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphtest.h"
#include "liveplot/graphs/liveplotwnd.h"
#include "liveplot/graphs/lpbposwnd.h"
#include "liveplot/graphs/lpcfmwnd.h"
#include "liveplot/graphs/lphypwnd.h"
#include "liveplot/graphs/lpmaxminwnd.h"
#include "liveplot/graphs/lppresencewnd.h"
#include "liveplot/graphs/lptimefreqwnd.h"

namespace {

// One window kind: how to make it and what the common operations answer, through the window's own class.
struct TrendKind {
  const char* name = "";
  const char* sample = "";  // the window's own sample value text
  // Expected only in normal size: the test adds it to the measured sample width when large is 0
  // and adds nothing in large mode.
  int margin = 0;           // what normal size adds to the value text width
  // Returns a new window that the caller must delete.
  std::function<CRawBaseWnd*()> make;
  std::function<void(CRawBaseWnd&, int)> largeFont;
  std::function<void(CRawBaseWnd&, float)> timeScale;
  std::function<void(CRawBaseWnd&, int)> timeMode;
  std::function<void(CRawBaseWnd&, const CSDateTime&)> startTime;
  std::function<int(CRawBaseWnd&)> valueTextWidth, titleOffset, valueOffset;
  std::function<CFont*(CRawBaseWnd&)> titleFont;
};

// Fills the table with functions that cast the base reference to Window and call that class's own
// methods. The cast is unchecked, so a kind's functions may only be given a window from the same
// kind's make.
template <class Window>
TrendKind KindOf(const char* name, const char* sample, int margin, std::function<Window*()> make) {
  TrendKind kind;
  kind.name = name;
  kind.sample = sample;
  kind.margin = margin;
  kind.make = [make] { return make(); };
  kind.largeFont = [](CRawBaseWnd& w, int large) { static_cast<Window&>(w).SetLargeFont(large); };
  kind.timeScale = [](CRawBaseWnd& w, float hours) { static_cast<Window&>(w).SetTimeScale(hours); };
  kind.timeMode = [](CRawBaseWnd& w, int mode) { static_cast<Window&>(w).SetTimeMode(mode); };
  kind.startTime = [](CRawBaseWnd& w, const CSDateTime& start) { static_cast<Window&>(w).SetStartTime(start); };
  kind.valueTextWidth = [](CRawBaseWnd& w) { return static_cast<Window&>(w).GetValueTextWidth(); };
  kind.titleOffset = [](CRawBaseWnd& w) { return static_cast<Window&>(w).GetTitleOffset(); };
  kind.valueOffset = [](CRawBaseWnd& w) { return static_cast<Window&>(w).GetValueOffset(); };
  kind.titleFont = [](CRawBaseWnd& w) { return static_cast<Window&>(w).GetTitleFont(); };
  return kind;
}

// At namespace scope the names outlive every window built from them, whether or not a window keeps
// the pointer.
const CString kTrendNames[2] = {"Rechts", "Links"};

// A kind added here goes through all checks of the common test, so its sample text must be the one
// its class measures.
std::vector<TrendKind> TrendKinds() {
  return {
      KindOf<CLivePlotWnd>("line and bar", "00000.00", 0, [] { return new CLivePlotWnd("Puls", "bpm", 1); }),
      KindOf<CLPPresenceWnd>("presence", "00000.00", 0,
                             [] { return new CLPPresenceWnd("Apnoe", "Ereignis", 2, "Atmung", kTrendNames); }),
      KindOf<CLPMaxMinWnd>("minimum/maximum", "000000.00", 0, [] { return new CLPMaxMinWnd("Druck", "cmH2O"); }),
      KindOf<CLPHypWnd>("hypnogram", "0000.00", 0, [] { return new CLPHypWnd("Hypnogramm", "Schlafstadium", 1, 2); }),
      KindOf<CLPBposWnd>("body position", "00000.00", 0, [] { return new CLPBposWnd("Lage", "Bpos", 2, kTrendNames); }),
      KindOf<CLPTimeFreqWnd>("time-frequency", "0000.0", 14, [] { return new CLPTimeFreqWnd("CDSA", " "); }),
      KindOf<CLPCFMWnd>("cerebral function monitor", "0000", 0, [] { return new CLPCFMWnd("CFM", " "); }),
  };
}

}  // namespace

class TrendWindowCommon : public graphtest::GraphTest {};

// One window per kind passes through creation, time scale, both font modes and the axis times in
// turn, so each step starts from the state the previous one left.
TEST_F(TrendWindowCommon, EveryWindowLaysOutItsTimeScaleFontsAndTimes) {
  for (const TrendKind& kind : TrendKinds()) {
    SCOPED_TRACE(kind.name);
    std::unique_ptr<CRawBaseWnd> window(kind.make());
    window->SetStyle(31);
    // 10000 positions of one second, enough to contain the two hours set below.
    window->SetXDataRange(0, 9999, 1);
    window->SetAutoModeOn(FALSE);
    ASSERT_TRUE(window->Create("Graph", WS_CHILD | WS_VISIBLE | WS_HSCROLL, CRect(0, 0, 900, 160), &host, 10));

    kind.timeScale(*window, 2.0f);
    // Start values that no correct range has, so ends left unwritten fail the checks.
    double from = -1, to = -1;
    window->GetXRange(from, to);
    EXPECT_FALSE(window->IsAutoModeOn());
    EXPECT_EQ(from, 0);
    // 2 h x 3600 = 7200 seconds, counted from 0, so the last one is 7199.
    EXPECT_EQ(to, 7199);

    // Large mode runs first, so the normal row also proves that switching back restores the
    // smaller layout.
    const struct {
      int large;
      int fontHeight, baseHeight;
      UINT ticks, xAxis;
      double offsetDivisor;
    } modes[] = {{1, 30, 160, 3, 40, 2.5}, {0, 15, 80, 5, 20, 1}};
    for (const auto& mode : modes) {
      SCOPED_TRACE(mode.large);
      kind.largeFont(*window, mode.large);
      LOGFONT base{};
      // Stops the test here, as the next line dereferences the font.
      ASSERT_NE(window->GetWndFont(), nullptr);
      window->GetWndFont()->GetLogFont(&base);
      EXPECT_EQ(base.lfHeight, mode.fontHeight);
      EXPECT_EQ(window->GetBaseHeight(), mode.baseHeight);
      EXPECT_EQ(window->GetNumXTicks(), mode.ticks);
      EXPECT_EQ(window->GetXAxisPlacement(), mode.xAxis);
      // Measured after the mode change with the font then in use. The quotient is truncated: in
      // large mode a width of 101 would give 101 / 2.5 = 40.
      const int titleOffset = graphtest::TextSize(*window, window->GetWndFont(), "WWWWWW").cx;
      const int valueOffset = graphtest::TextSize(*window, window->GetWndFont(), CString('W', 30)).cx;
      EXPECT_EQ(kind.titleOffset(*window), static_cast<int>(titleOffset / mode.offsetDivisor));
      EXPECT_EQ(kind.valueOffset(*window), static_cast<int>(valueOffset / mode.offsetDivisor));
      // The title font, not the window font, sets both the value text width and the height of the
      // title band.
      const CSize sample = graphtest::TextSize(*window, kind.titleFont(*window), kind.sample);
      EXPECT_EQ(kind.valueTextWidth(*window), sample.cx + (mode.large ? 0 : kind.margin));
      EXPECT_EQ(window->GetTitlePlacement(), static_cast<UINT>(sample.cy));
    }

    // Mode 0 shows elapsed time and does not wrap at 24 hours: 90061 s is 25:01:01. Mode 1 adds
    // the start time and wraps at midnight: 23:30:00 plus 25:01:01 gives 00:31:01.
    const struct {
      int mode;
      double x;
      const char* text;
    } times[] = {{0, 3725, "01:02:05"}, {0, 90061, "25:01:01"}, {0, 180000, "50:00:00"},
                 {1, 3600, "00:30:00"}, {1, 90061, "00:31:01"}};
    kind.startTime(*window, CSDateTime(2024, 3, 1, 23, 30, 0, 0));
    for (const auto& t : times) {
      kind.timeMode(*window, t.mode);
      EXPECT_STREQ(window->FormatXValue(t.x), t.text) << t.mode << " " << t.x;
    }
    // The window goes before its object is deleted and before the next kind is created under the
    // same host and id.
    window->DestroyWindow();
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(TrendWindowCommon, TheTitleFontFollowsThePlotHeightWithinTheBaseHeight) {
  // Point sizes in tenths: 1.2 x (client height - X axis), between a third of the base height and it.
  const struct {
    int large, height, tenths;
  } cases[] = {{0, 60, 48}, {0, 300, 80}, {0, 25, 26}, {1, 60, 53}, {1, 200, 160}, {1, 150, 132}};
  // Normal mode has X axis 20 and base height 80: height 60 gives 1.2 x 40 = 48, 300 gives 336,
  // cut to 80, and 25 gives 6, raised to 26. Large mode has 40 and 160: 60 gives 24, raised to 53,
  // 200 gives 192, cut to 160, and 150 gives 132.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.large << " " << c.height);
    CLivePlotWnd window("Puls", "bpm", 1);
    window.SetStyle(31);
    window.SetXDataRange(0, 99, 1);
    window.SetAutoModeOn(FALSE);
    window.SetXRange(0, 99);
    // Without a scroll bar or border the client height equals c.height, which the expected sizes
    // rely on.
    ASSERT_TRUE(window.Create("Puls", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, c.height), &host, 10));
    window.SetLargeFont(c.large);
    CFont expected;
    CClientDC dc(&window);
    // Converting the point size through the window's own device context keeps the comparison
    // independent of the screen's resolution.
    expected.CreatePointFont(c.tenths, "Arial", &dc);
    LOGFONT want{}, got{};
    expected.GetLogFont(&want);
    window.GetTitleFont()->GetLogFont(&got);
    EXPECT_EQ(got.lfHeight, want.lfHeight);
    // The bold title font exists in large mode only; in normal mode the pointer is null.
    EXPECT_EQ(window.GetBoldTitleFont() != nullptr, c.large != 0);
    window.DestroyWindow();
  }
}
