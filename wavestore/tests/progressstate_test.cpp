/*
 * Moves a test clock by hand and feeds positions to a CProgressState, so that the percentage and
 * the time left come out as exact texts. SetPos fills a Display only when the whole percent
 * changes, and Cancel leaves a request that TakeCanceled hands out once. The clock is installed
 * globally, so the fixture sets it before a state starts.
 */
#include "wavestore/files/progressstate.h"

#include <gtest/gtest.h>
#include <memory>

#include "platform/base/systime.h"

namespace {

// A lone percent sign vanishes and the character after it stays, so "%02d%:" with 5 gives "05:".
// The 02 is a minimum width: 123 keeps its three digits.
TEST(ProgressLabel, FormatsAreNotPrintf) {
  struct Case {
    const char* format;
    UINT value;
    const char* text;
  } cases[] = {
      {"%u%% Erledigt", 42, "42% Erledigt"},
      {"%02d%:", 5, "05:"},
      {"%02d%:", 123, "123:"},
      {"%02d%  verbl. Zeit", 7, "07  verbl. Zeit"},
      {" ", 1, " "},
      {"%x%", 1, "x"},
  };
  for (const Case& c : cases) EXPECT_STREQ(FormatProgressLabel(c.format, c.value), c.text) << c.format;
}

class ProgressStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SYSTEMTIME start = {2024, 3, 0, 1, 8, 0, 0, 0};
    clock_ = std::make_unique<platform::TestClock>(start, 0);
    platform::SetClock(clock_.get());
  }
  // The global pointer is cleared while clock_ still lives; the fixture destroys the clock only
  // after this.
  void TearDown() override { platform::SetClock(nullptr); }
  std::unique_ptr<platform::TestClock> clock_;
};

TEST_F(ProgressStateTest, PercentRemainingTimeAndChangesOnly) {
  CProgressState state;
  state.Start(0, 1000);
  // The advances add up: at position 10 the clock has moved 10 s, so the 990 s left read 16
  // minutes 30 seconds.
  struct Step {
    ULONGLONG advanceMs;  // clock moves before the position is set
    LONGLONG position;
    BOOL shown;
    const char *percent, *hours, *minutes, *seconds, *status;
  } steps[] = {
      {0, 0, TRUE, "0% Erledigt", "00:", "00:", "00  verbl. Zeit", "Unbekannt"},
      {5000, 4, FALSE, "", "", "", "", ""},  // still 0 %
      {5000, 10, TRUE, "1% Erledigt", "00:", "16:", "30  verbl. Zeit", ""},  // 10 s for 10: 990 s left
      {3590000, 500, TRUE, "50% Erledigt", "01:", "00:", "00  verbl. Zeit", ""},  // 3600 s for half
      {0, 505, FALSE, "", "", "", "", ""},
      {0, 1500, TRUE, "100% Erledigt", "00:", "00:", "00  verbl. Zeit", ""},  // beyond upper: 100 %, none left
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.position);
    clock_->Advance(s.advanceMs);
    CProgressState::Display d{-1, "", "", "", "", ""};
    EXPECT_EQ(state.SetPos(s.position, d), s.shown);
    EXPECT_EQ(state.GetPos(), s.position);
    if (!s.shown) {
      EXPECT_EQ(d.percent, -1);  // nothing to show
      continue;
    }
    EXPECT_STREQ(d.percentText, s.percent);
    EXPECT_STREQ(d.hoursText, s.hours);
    EXPECT_STREQ(d.minutesText, s.minutes);
    EXPECT_STREQ(d.secondsText, s.seconds);
    EXPECT_STREQ(d.status, s.status);
  }
}

TEST_F(ProgressStateTest, EqualBoundsAndCancel) {
  CProgressState state;
  // Equal bounds are widened to 5 and 6, so position 6 is one step of one, 100 percent.
  state.Start(5, 5);
  EXPECT_EQ(state.GetUpper(), 6);
  CProgressState::Display d;
  ASSERT_TRUE(state.SetPos(6, d));
  EXPECT_EQ(d.percent, 100);

  state.Cancel();
  state.Cancel();  // pressed twice before one poll
  EXPECT_TRUE(state.TakeCanceled());
  EXPECT_FALSE(state.TakeCanceled());
  state.Cancel();
  state.Start(0, 10);  // a new start clears it
  EXPECT_FALSE(state.TakeCanceled());
}

}  // namespace
