// System time: calendar time (UTC and local), FILETIME, tick counts and the performance counter, Sleep,
// and the framework's CTime.
//
// Every clock reads through one replaceable source, so tests can set the time and advance it instead of
// sleeping (see platform::TestClock).
#pragma once

#include <atomic>
#include <ctime>

#include "platform/base/cstring.h"
#include "platform/base/types.h"

void GetSystemTime(LPSYSTEMTIME time);     // UTC
void GetLocalTime(LPSYSTEMTIME time);      // in the local time zone
void GetSystemTimeAsFileTime(LPFILETIME time);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

// Milliseconds since an arbitrary start; the 32-bit count wraps after 49.7 days, as on Windows.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
void Sleep(DWORD milliseconds);

namespace platform {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (month 1-12), and back.
LONGLONG DaysFromCivil(LONGLONG year, unsigned month, unsigned day);
void CivilFromDays(LONGLONG days, LONGLONG* year, unsigned* month, unsigned* day);

// FILETIME <-> seconds since 1970-01-01 UTC (with fractions).
ULONGLONG FileTimeToUint64(const FILETIME& time);
FILETIME Uint64ToFileTime(ULONGLONG value);
double FileTimeToUnixSeconds(const FILETIME& time);
FILETIME UnixSecondsToFileTime(double seconds);

// The clock behind every time function above. The default reads the system's clocks.
class Clock {
 public:
  // A clock that goes while it is the process's clock gives the system clock back, so that threads that
  // read the time later do not call a clock that is gone; a thread inside a reading of it (the time, the
  // offset of local time) meanwhile is waited for, not one inside its Sleep or a call through a reference
  // kept from CurrentClock. A deriving clock that threads may read while it goes gives itself back first, in
  // its own destructor or by SetClock, as TestClock does: when this destructor runs it is no longer of its kind.
  virtual ~Clock();
  // 100-ns units since 1601-01-01 UTC.
  virtual ULONGLONG NowFileTime() = 0;
  // Nanoseconds of a monotonic clock with an arbitrary start.
  virtual ULONGLONG MonotonicNanoseconds() = 0;
  // Offset of local time from UTC, in seconds (east positive), at the given UTC time.
  virtual LONG LocalOffsetSeconds(ULONGLONG fileTimeUtc) = 0;
  virtual void SleepMilliseconds(DWORD milliseconds) = 0;
};

// Replaces the clock for the whole process (null restores the system clock). Not owned. Returns once no
// reading of the clock replaced is under way.
void SetClock(Clock* clock);
Clock& CurrentClock();

// A clock for tests: time stands still until Advance; Sleep advances it instead of waiting. Threads may
// read it and advance it at once (a worker's Sleep while the test's thread reads the time).
class TestClock : public Clock {
 public:
  // Starts at the given UTC calendar time; local time is UTC plus the given offset.
  explicit TestClock(const SYSTEMTIME& startUtc, LONG localOffsetSeconds = 0);
  ~TestClock() override;
  void Advance(ULONGLONG milliseconds);
  void SetLocalOffset(LONG seconds) { m_offset = seconds; }

  ULONGLONG NowFileTime() override { return m_fileTime.load(); }
  ULONGLONG MonotonicNanoseconds() override { return m_monotonic.load(); }
  LONG LocalOffsetSeconds(ULONGLONG) override { return m_offset; }
  void SleepMilliseconds(DWORD milliseconds) override { Advance(milliseconds); }

 private:
  std::atomic<ULONGLONG> m_fileTime;
  std::atomic<ULONGLONG> m_monotonic{1'000'000'000ULL};
  LONG m_offset;
};

}  // namespace platform

class CTimeSpan {
 public:
  CTimeSpan() = default;
  explicit CTimeSpan(time_t seconds) : m_span(seconds) {}
  CTimeSpan(LONG days, int hours, int minutes, int seconds)
      : m_span(((static_cast<time_t>(days) * 24 + hours) * 60 + minutes) * 60 + seconds) {}
  LONGLONG GetDays() const { return m_span / 86400; }
  LONGLONG GetTotalHours() const { return m_span / 3600; }
  LONGLONG GetTotalMinutes() const { return m_span / 60; }
  LONGLONG GetTotalSeconds() const { return m_span; }
  LONG GetHours() const { return static_cast<LONG>(GetTotalHours() - GetDays() * 24); }
  LONG GetMinutes() const { return static_cast<LONG>(GetTotalMinutes() - GetTotalHours() * 60); }
  LONG GetSeconds() const { return static_cast<LONG>(GetTotalSeconds() - GetTotalMinutes() * 60); }
  time_t GetTimeSpan() const { return m_span; }
  friend bool operator==(CTimeSpan a, CTimeSpan b) { return a.m_span == b.m_span; }
  friend bool operator<(CTimeSpan a, CTimeSpan b) { return a.m_span < b.m_span; }

 private:
  time_t m_span = 0;
};

// Seconds since 1970-01-01 UTC; calendar parts are in local time, as the framework's CTime gave them.
class CTime {
 public:
  CTime() = default;
  explicit CTime(time_t time) : m_time(time) {}
  // Local calendar time; -1 for isDst lets the system decide.
  CTime(int year, int month, int day, int hour, int minute, int second, int isDst = -1);
  explicit CTime(const SYSTEMTIME& localTime, int isDst = -1);
  explicit CTime(const FILETIME& fileTime, int isDst = -1);

  static CTime GetCurrentTime();

  time_t GetTime() const { return m_time; }
  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;  // 1 is Sunday
  BOOL GetAsSystemTime(SYSTEMTIME& localTime) const;
  // strftime conventions, in the "C" locale.
  CString Format(LPCSTR format) const;
  CString FormatGmt(LPCSTR format) const;

  friend bool operator==(CTime a, CTime b) { return a.m_time == b.m_time; }
  friend bool operator!=(CTime a, CTime b) { return a.m_time != b.m_time; }
  friend bool operator<(CTime a, CTime b) { return a.m_time < b.m_time; }
  friend bool operator>(CTime a, CTime b) { return a.m_time > b.m_time; }
  friend bool operator<=(CTime a, CTime b) { return a.m_time <= b.m_time; }
  friend bool operator>=(CTime a, CTime b) { return a.m_time >= b.m_time; }
  friend CTimeSpan operator-(CTime a, CTime b) { return CTimeSpan(a.m_time - b.m_time); }
  friend CTime operator+(CTime a, CTimeSpan b) { return CTime(a.m_time + b.GetTimeSpan()); }
  friend CTime operator-(CTime a, CTimeSpan b) { return CTime(a.m_time - b.GetTimeSpan()); }

 private:
  struct tm Local() const;
  time_t m_time = 0;
};
