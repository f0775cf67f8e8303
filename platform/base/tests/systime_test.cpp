#include "platform/base/systime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/base/lasterror.h"
#include "testsupport/childprocess.h"

namespace {

SYSTEMTIME Make(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0) {
  SYSTEMTIME st{};
  st.wYear = y;
  st.wMonth = mo;
  st.wDay = d;
  st.wHour = h;
  st.wMinute = mi;
  st.wSecond = s;
  st.wMilliseconds = ms;
  return st;
}

// Installs a clock for one test and puts the system clock back afterwards.
class ClockScope {
 public:
  explicit ClockScope(platform::Clock* clock) { platform::SetClock(clock); }
  ~ClockScope() { platform::SetClock(nullptr); }
};

TEST(FileTimeTest, SystemTimeRoundTrips) {
  struct Case {
    SYSTEMTIME st;
    ULONGLONG fileTime;
    WORD dayOfWeek;  // 0 is Sunday
  } cases[] = {
      {Make(1601, 1, 1), 0, 1},
      {Make(1970, 1, 1), 116444736000000000ULL, 4},
      {Make(2000, 2, 29, 23, 59, 59, 999), 125963423999990000ULL, 2},  // leap day of a 400th year
      {Make(2024, 2, 29, 12, 34, 56, 789), 133536836967890000ULL, 4},
      {Make(9999, 12, 31, 23, 59, 59, 999), 2650467743999990000ULL, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.st.wYear);
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
    EXPECT_EQ(platform::FileTimeToUint64(ft), c.fileTime);
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, c.st.wYear);
    EXPECT_EQ(back.wMonth, c.st.wMonth);
    EXPECT_EQ(back.wDay, c.st.wDay);
    EXPECT_EQ(back.wHour, c.st.wHour);
    EXPECT_EQ(back.wMinute, c.st.wMinute);
    EXPECT_EQ(back.wSecond, c.st.wSecond);
    EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
    EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek);
  }
  // The day after a leap day is March 1st, one day of ticks later.
  FILETIME leap, next;
  SYSTEMTIME a = Make(2024, 2, 29), b = Make(2024, 3, 1);
  ASSERT_TRUE(SystemTimeToFileTime(&a, &leap) && SystemTimeToFileTime(&b, &next));
  EXPECT_EQ(platform::FileTimeToUint64(next) - platform::FileTimeToUint64(leap), 864'000'000'000ULL);
  EXPECT_EQ(CompareFileTime(&leap, &next), -1);
  EXPECT_EQ(CompareFileTime(&next, &leap), 1);
  EXPECT_EQ(CompareFileTime(&leap, &leap), 0);
}

TEST(FileTimeTest, InvalidDatesAreRefused) {
  const SYSTEMTIME invalid[] = {
      Make(2023, 2, 29), Make(1900, 2, 29), Make(2024, 4, 31), Make(2024, 13, 1), Make(2024, 0, 1),
      Make(2024, 1, 0),  Make(2024, 1, 1, 24), Make(2024, 1, 1, 0, 60), Make(2024, 1, 1, 0, 0, 0, 1000),
      Make(1600, 12, 31),
  };
  for (const SYSTEMTIME& st : invalid) {
    FILETIME ft{};
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
  FILETIME tooLarge = platform::Uint64ToFileTime(0x8000000000000000ULL);
  SYSTEMTIME st;
  EXPECT_FALSE(FileTimeToSystemTime(&tooLarge, &st));
}

TEST(FileTimeTest, UnixSeconds) {
  FILETIME ft = platform::UnixSecondsToFileTime(1.25);
  EXPECT_EQ(platform::FileTimeToUint64(ft), 116444736000000000ULL + 12'500'000ULL);
  EXPECT_DOUBLE_EQ(platform::FileTimeToUnixSeconds(ft), 1.25);
  EXPECT_DOUBLE_EQ(platform::FileTimeToUnixSeconds(platform::Uint64ToFileTime(0)), -11644473600.0);
}

TEST(ClockTest, EveryTimeFunctionReadsTheTestClock) {
  platform::TestClock clock(Make(2024, 2, 28, 23, 30), 3600);
  ClockScope scope(&clock);
  SYSTEMTIME utc, local;
  GetSystemTime(&utc);
  GetLocalTime(&local);
  EXPECT_EQ(utc.wDay, 28);
  EXPECT_EQ(utc.wHour, 23);
  EXPECT_EQ(local.wDay, 29);  // an hour east of UTC it is already the leap day
  EXPECT_EQ(local.wHour, 0);

  FILETIME now, localNow, back;
  GetSystemTimeAsFileTime(&now);
  ASSERT_TRUE(FileTimeToLocalFileTime(&now, &localNow));
  EXPECT_EQ(platform::FileTimeToUint64(localNow) - platform::FileTimeToUint64(now), 36'000'000'000ULL);
  ASSERT_TRUE(LocalFileTimeToFileTime(&localNow, &back));
  EXPECT_EQ(CompareFileTime(&back, &now), 0);

  DWORD ticks = GetTickCount();
  LARGE_INTEGER c0, c1, frequency;
  QueryPerformanceCounter(&c0);
  QueryPerformanceFrequency(&frequency);
  Sleep(1500);  // advances the test clock instead of waiting
  QueryPerformanceCounter(&c1);
  EXPECT_EQ(GetTickCount() - ticks, 1500u);
  EXPECT_EQ((c1.QuadPart - c0.QuadPart) * 1000 / frequency.QuadPart, 1500);
  GetSystemTime(&utc);
  EXPECT_EQ(utc.wSecond, 1);
  EXPECT_EQ(utc.wMilliseconds, 500);
  EXPECT_EQ(CTime::GetCurrentTime().GetTime(), 1709163001);  // 2024-02-28 23:30:01 UTC
}

TEST(ClockTest, AClockThatGoesWhileItIsTheProcesssGivesTheSystemClockBack) {
  platform::SetClock(nullptr);
  const platform::Clock* system = &platform::CurrentClock();
  {
    platform::TestClock clock(Make(2024, 1, 1));
    platform::SetClock(&clock);
    ASSERT_EQ(&platform::CurrentClock(), &clock);
  }
  EXPECT_EQ(&platform::CurrentClock(), system);
  // One that is not the process's clock leaves the one that is.
  platform::TestClock current(Make(2024, 1, 1));
  ClockScope scope(&current);
  { platform::TestClock other(Make(2025, 1, 1)); }
  EXPECT_EQ(&platform::CurrentClock(), &current);
}

// Threads of the platform read the clock all the time (the message queues' and the DDE conversations'
// time-outs), also while a test's clock goes: a clock that goes waits for the readings inside it, so none
// reads a clock that is gone (the thread sanitizer's run of this case sees the reading and the destruction
// ordered, and the address sanitizer's a clock freed only once nothing reads it).
TEST(ClockTest, AClockThatGoesWaitsForTheThreadsReadingIt) {
  platform::SetClock(nullptr);
  std::atomic<bool> done{false};
  std::atomic<ULONGLONG> readings{0};
  std::thread reader([&] {
    while (!done.load()) {
      SYSTEMTIME local;
      GetLocalTime(&local);
      GetTickCount64();
      readings.fetch_add(1);
    }
  });
  for (int round = 0; round < 200; ++round) {
    auto clock = std::make_unique<platform::TestClock>(Make(2024, 1, 1), 3600);
    platform::SetClock(clock.get());
    // The reader reads the clock in force at least once before it goes.
    for (const ULONGLONG before = readings.load(); readings.load() < before + 2;) std::this_thread::yield();
    clock.reset();
    EXPECT_NE(GetTickCount64(), 1000u) << "round " << round;  // the system clock again, not the one gone
  }
  done.store(true);
  reader.join();
}

// A program's threads may still read the time while the program ends and its static objects go. The
// moment a reading thread meets the end is a race: twenty programs end so, and every one must end well.
TEST(ClockTest, TheSystemClockStillAnswersWhileTheProgramEnds) {
  platform::SetClock(nullptr);
  for (int run = 0; run < 20; ++run) {
    testsupport::ChildProcess child;
    ASSERT_TRUE(child.Start([]() -> int {
      std::atomic<bool> reading{false};
      std::thread([&reading] {
        for (;;) {
          GetTickCount64();
          reading.store(true);
        }
      }).detach();
      while (!reading.load()) std::this_thread::yield();
      std::exit(0);  // runs the static objects' destructors while the thread reads on
    }));
    const testsupport::ChildEnd end = child.Wait(std::chrono::seconds(60));
    ASSERT_TRUE(end.Succeeded()) << "run " << run << ": status " << end.status << " signal " << end.signal;
  }
}

TEST(ClockTest, TickCountWrapsAfter49Days) {
  platform::TestClock clock(Make(2024, 1, 1));
  ClockScope scope(&clock);
  ULONGLONG start64 = GetTickCount64();
  DWORD start = GetTickCount();
  const ULONGLONG wrap = 1ULL << 32;
  clock.Advance(wrap - start64 - 10);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF6u);
  clock.Advance(20);
  EXPECT_EQ(GetTickCount(), 10u);
  EXPECT_EQ(GetTickCount64(), wrap + 10);
  // Differences taken in 32 bits still measure the elapsed time across the wrap.
  EXPECT_EQ(static_cast<DWORD>(GetTickCount() - start), static_cast<DWORD>(wrap + 10 - start64));
}

// Central European rules for 2024: +1 h, +2 h from 2024-03-31 01:00 UTC to 2024-10-27 01:00 UTC.
class SummerTimeClock : public platform::TestClock {
 public:
  SummerTimeClock() : TestClock(Make(2024, 6, 1), 3600) {}
  LONG LocalOffsetSeconds(ULONGLONG fileTimeUtc) override {
    time_t t = static_cast<time_t>(platform::FileTimeToUnixSeconds(platform::Uint64ToFileTime(fileTimeUtc)));
    return t >= 1711846800 && t < 1729990800 ? 7200 : 3600;
  }
};

TEST(CTimeTest, LocalPartsFollowTheClocksOffset) {
  SummerTimeClock clock;
  ClockScope scope(&clock);
  struct Case {
    int month, day, hour, minute;
    time_t utc;  // the instant the local time names
    int readBackHour;
  } cases[] = {
      {2, 29, 1, 0, 1709164800, 1},             // winter, a leap day
      {3, 31, 1, 30, 1711845000, 1},            // just before the change
      {3, 31, 2, 30, 1711848600, 3},            // skipped hour: moves forward
      {3, 31, 3, 30, 1711848600, 3},            // just after the change
      {7, 1, 12, 0, 1719828000, 12},            // summer
      {10, 27, 2, 30, 1729992600, 2},           // repeated hour: the later instant
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.month << "-" << c.day << " " << c.hour << ":" << c.minute);
    CTime t(2024, c.month, c.day, c.hour, c.minute, 0);
    EXPECT_EQ(t.GetTime(), c.utc);
    EXPECT_EQ(t.GetHour(), c.readBackHour);
    EXPECT_EQ(t.GetMinute(), c.minute);
  }
  CTime leap(2024, 2, 29, 0, 30, 15);
  EXPECT_EQ(leap.GetDayOfWeek(), 5);  // Thursday; 1 is Sunday
  EXPECT_STREQ(leap.Format("%Y-%m-%d %H:%M:%S %a"), "2024-02-29 00:30:15 Thu");
  EXPECT_STREQ(leap.FormatGmt("%d.%m. %H:%M"), "28.02. 23:30");
  SYSTEMTIME st;
  ASSERT_TRUE(leap.GetAsSystemTime(st));
  EXPECT_EQ(CTime(st), leap);
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));  // st is local; as UTC it is an hour later than `leap`
  EXPECT_EQ(CTime(ft) - leap, CTimeSpan(0, 1, 0, 0));

  CTimeSpan span = CTime(2024, 3, 1, 2, 3, 4) - leap;
  EXPECT_EQ(span.GetDays(), 1);
  EXPECT_EQ(span.GetHours(), 1);
  EXPECT_EQ(span.GetMinutes(), 32);
  EXPECT_EQ(span.GetSeconds(), 49);
}

}  // namespace
