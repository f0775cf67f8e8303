/*
 * Pins the arithmetic of CTimer, the ringing rules of CAlarmClock and the time steps of Chrono.
 * Timer values are unsigned and stop at zero and at an upper limit, but the ways of setting a
 * value treat that limit differently.
 */
#include "bedrock/timers.h"

#include <gtest/gtest.h>

namespace {

TEST(TimerTest, SaturatesAtTheLimitAndAtZero) {
  CTimer big(4294967290u);
  // Plain 32-bit addition would wrap round to 4.
  big.Increment(10u);
  EXPECT_EQ(big.GetTime(), 4294967295u);

  CTimer t(95);
  t.SetUpperLimit(100);
  EXPECT_EQ(t.Increment(10u), 100u);
  EXPECT_EQ(t.Decrement(200u), 0u);

  CTimer u(0);
  u.SetUpperLimit(100);
  u = 150u;  // above the limit: ignored
  EXPECT_EQ(u.GetTime(), 0u);
  u.SetTime(150u);
  EXPECT_EQ(u.GetTime(), 100u);
  u = -1;  // negative: ignored
  EXPECT_EQ(u.GetTime(), 100u);
}

TEST(TimerTest, LoweredLimitWrapsTheDifference) {
  CTimer t(50);
  t.SetUpperLimit(10);
  EXPECT_EQ(t.GetTime(), 50u);
  // Lowering the limit left the time at 50. The room left, 10 - 50, is 4294967256 in unsigned
  // arithmetic, so the step is not held back.
  t.Increment(1u);
  EXPECT_EQ(t.GetTime(), 51u);
}

TEST(TimerTest, PlusOperatorsAndCopies) {
  CTimer t(95);
  t.SetUpperLimit(100);
  // A negative addend changes nothing, and the result keeps the limit of 100, unlike the sum
  // below.
  CTimer same = t + (-3);
  EXPECT_EQ(same.GetTime(), 95u);
  EXPECT_EQ(same.GetUpperLimit(), 100u);
  CTimer more = t + 10;
  EXPECT_EQ(more.GetTime(), 100u);  // saturated at this timer's limit
  EXPECT_EQ(more.GetUpperLimit(), 0xFFFFFFFFu);
  EXPECT_EQ((t - 200u).GetTime(), 0u);
  CTimer copy;
  copy.SetUpperLimit(5);
  copy = t;  // the time only, not clamped
  EXPECT_EQ(copy.GetTime(), 95u);
  EXPECT_EQ(copy.GetUpperLimit(), 5u);
  CTimer counted(0);
  counted++;
  ++counted;
  counted--;
  EXPECT_EQ(counted.GetTime(), 1u);
  EXPECT_EQ(CTimer(-7).GetTime(), 0u);
}

TEST(AlarmClockTest, RingsByTheSwitches) {
  CAlarmClock clock(5, 10);
  EXPECT_FALSE(clock.isAlarmRinging());
  clock += 5;
  EXPECT_TRUE(clock.isAlarmRinging());
  clock.DisableAutoAlarm();
  EXPECT_FALSE(clock.isAlarmRinging());
  EXPECT_FALSE(clock.isAlarmEnabled());
  clock.EnableManAlarm();
  EXPECT_TRUE(clock.isAlarmRinging());
  clock.DisableManAlarm();
  clock.EnableAutoAlarm();
  EXPECT_TRUE(clock.isAlarmRinging());

  // An alarm time of 0 means none is set: even 1000 does not ring until the manual switch is on.
  CAlarmClock noAlarm(1000, 0);
  EXPECT_FALSE(noAlarm.isAlarmRinging());
  noAlarm.EnableManAlarm();
  EXPECT_TRUE(noAlarm.isAlarmRinging());

  CAlarmClock later = CAlarmClock(5, 10) + 7;
  EXPECT_EQ(later.GetClock(), 12u);
  EXPECT_TRUE(later.isAlarmRinging());
  CAlarmClock negative(3, -4);
  EXPECT_EQ(negative.GetAlarm(), 0u);
}

TEST(ChronoTest, SecondsAndNames) {
  // The weekday is given as 0 (Sunday), yet Saturday is expected below: it must come from the
  // date.
  SYSTEMTIME start = {2000, 1, 0, 1, 0, 0, 0, 0};
  Chrono a(start);
  Chrono b(a);
  b.AddSecs(1.5f);
  // One unit is 100 ns, so 1.5 s makes 15000000.
  EXPECT_EQ(b.GetInt64() - a.GetInt64(), 15000000u);
  EXPECT_EQ(b > a, 1);
  EXPECT_STREQ(a.GetDayString_Eng(), "Saturday");
  EXPECT_STREQ(a.GetMonthString_Eng(), "January");
  b.SubSecs(1.5f);
  EXPECT_EQ(b == a, 1);
  EXPECT_EQ(b.GetSYSTEMTIME().wYear, 2000);
}

}  // namespace
