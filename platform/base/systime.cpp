#include "platform/base/systime.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <locale.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>

#include "platform/base/clockwait.h"
#include "platform/base/lasterror.h"
#include "platform/base/sync.h"

namespace {

constexpr ULONGLONG kTicksPerSecond = 10'000'000ULL;  // FILETIME units (100 ns) per second
constexpr ULONGLONG kTicksPerMillisecond = 10'000ULL;
constexpr LONGLONG kTicksPerDay = 86'400LL * 10'000'000LL;
// 1970-01-01 in FILETIME units.
constexpr ULONGLONG kUnixEpoch = 116'444'736'000'000'000ULL;
// FILETIME values at and above this are refused, as the system refused them.
constexpr ULONGLONG kMaxFileTime = 0x8000000000000000ULL;


bool IsLeap(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned DaysInSystemMonth(unsigned year, unsigned month) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

const LONGLONG kDays1601To1970 = -platform::DaysFromCivil(1601, 1, 1);

class SystemClock : public platform::Clock {
 public:
  ULONGLONG NowFileTime() override {
    timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return kUnixEpoch + static_cast<ULONGLONG>(ts.tv_sec) * kTicksPerSecond + static_cast<ULONGLONG>(ts.tv_nsec) / 100;
  }
  ULONGLONG MonotonicNanoseconds() override {
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<ULONGLONG>(ts.tv_sec) * 1'000'000'000ULL + static_cast<ULONGLONG>(ts.tv_nsec);
  }
  LONG LocalOffsetSeconds(ULONGLONG fileTimeUtc) override {
    time_t t = static_cast<time_t>((static_cast<LONGLONG>(fileTimeUtc) - static_cast<LONGLONG>(kUnixEpoch)) /
                                   static_cast<LONGLONG>(kTicksPerSecond));
    struct tm local;
    if (!::localtime_r(&t, &local)) return 0;
    return static_cast<LONG>(local.tm_gmtoff);
  }
  void SleepMilliseconds(DWORD milliseconds) override {
    while (milliseconds == INFINITE) ::pause();
    timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1'000'000L};
    while (::nanosleep(&left, &left) == -1 && errno == EINTR) {
    }
  }
};

// The system clock is never destroyed: threads that outlive the program's static objects (a library's
// workers at exit) still read the time. The union leaves it alone when the program ends.
union SystemClockHolder {
  constexpr SystemClockHolder() : clock() {}
  ~SystemClockHolder() {}
  SystemClock clock;
};
constinit SystemClockHolder g_system;
std::atomic<platform::Clock*> g_clock{nullptr};
// Threads inside a reading of a clock that replaces the system's: a clock that goes waits until they are out
// (Clock::~Clock). Readings of the system clock, the only ones outside tests, are not counted.
std::atomic<int> g_readers{0};
// A child of fork has no other thread, so none inside a reading, whatever the parent's count was.
[[maybe_unused]] const int g_readersAtFork = ::pthread_atfork(nullptr, nullptr, [] { g_readers.store(0); });

// Reads the process's clock: read(clock) for the clock in force. A reading of a replacing clock counts as
// one of g_readers while it runs, and takes the clock only once it is counted, so that a clock going at the
// same time either is not taken or waits until the reading is done. A reading must not wait for anything.
template <class Read>
auto ReadClock(Read read) {
  if (!g_clock.load()) return read(static_cast<platform::Clock&>(g_system.clock));
  g_readers.fetch_add(1);
  platform::Clock* clock = g_clock.load();
  const auto value = read(clock ? *clock : static_cast<platform::Clock&>(g_system.clock));
  g_readers.fetch_sub(1);
  return value;
}

void WaitForReadings() {
  while (g_readers.load() != 0) std::this_thread::yield();
}

// The clock gives the system clock back when it is in force, and whatever reading took it, now or before it
// was replaced, is done when this returns.
void GiveBack(platform::Clock* clock) {
  g_clock.compare_exchange_strong(clock, nullptr);
  WaitForReadings();
}

ULONGLONG Now() {
  return ReadClock([](platform::Clock& clock) { return clock.NowFileTime(); });
}

// The clock's offset of local time from UTC at a UTC time, in FILETIME units.
LONGLONG BiasTicksAt(platform::Clock& clock, ULONGLONG fileTimeUtc) {
  return static_cast<LONGLONG>(clock.LocalOffsetSeconds(fileTimeUtc)) * static_cast<LONGLONG>(kTicksPerSecond);
}

// The time and the offset of local time at it, both of one clock.
ULONGLONG NowLocal() {
  return ReadClock([](platform::Clock& clock) {
    const ULONGLONG now = clock.NowFileTime();
    return now + static_cast<ULONGLONG>(BiasTicksAt(clock, now));
  });
}

// Offset of local time now: the conversions between UTC and local FILETIMEs use the offset in force now,
// not the one at the converted time, as the system's conversions did.
LONGLONG CurrentBiasTicks() {
  return ReadClock([](platform::Clock& clock) { return BiasTicksAt(clock, clock.NowFileTime()); });
}

void ToSystemTime(ULONGLONG fileTime, SYSTEMTIME* st) {
  LONGLONG days = static_cast<LONGLONG>(fileTime / kTicksPerDay);
  ULONGLONG inDay = fileTime % kTicksPerDay;
  LONGLONG year;
  unsigned month, day;
  platform::CivilFromDays(days - kDays1601To1970, &year, &month, &day);
  st->wYear = static_cast<WORD>(year);
  st->wMonth = static_cast<WORD>(month);
  st->wDay = static_cast<WORD>(day);
  st->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  ULONGLONG ms = inDay / kTicksPerMillisecond;
  st->wHour = static_cast<WORD>(ms / 3'600'000);
  st->wMinute = static_cast<WORD>(ms / 60'000 % 60);
  st->wSecond = static_cast<WORD>(ms / 1000 % 60);
  st->wMilliseconds = static_cast<WORD>(ms % 1000);
}

bool FromSystemTime(const SYSTEMTIME& st, ULONGLONG* fileTime) {
  if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
      st.wDay > DaysInSystemMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
      st.wMilliseconds > 999)
    return false;
  LONGLONG days = platform::DaysFromCivil(st.wYear, st.wMonth, st.wDay) + kDays1601To1970;
  *fileTime = static_cast<ULONGLONG>(days) * kTicksPerDay +
              ((st.wHour * 60ULL + st.wMinute) * 60ULL + st.wSecond) * kTicksPerSecond +
              st.wMilliseconds * kTicksPerMillisecond;
  return true;
}

ULONGLONG FileTimeOfUnix(time_t seconds) {
  return static_cast<ULONGLONG>(static_cast<LONGLONG>(kUnixEpoch) +
                                static_cast<LONGLONG>(seconds) * static_cast<LONGLONG>(kTicksPerSecond));
}

// Local offset at a UTC time, in seconds.
LONG OffsetAt(time_t utc) {
  return ReadClock([utc](platform::Clock& clock) { return clock.LocalOffsetSeconds(FileTimeOfUnix(utc)); });
}

time_t UtcFromParts(LONGLONG year, int month, int day, int hour, int minute, int second) {
  // Months outside 1..12 carry into the year, as mktime normalises them; days, hours... carry by arithmetic.
  LONGLONG m0 = month - 1;
  year += m0 >= 0 ? m0 / 12 : (m0 - 11) / 12;
  m0 = ((m0 % 12) + 12) % 12;
  LONGLONG days = platform::DaysFromCivil(year, static_cast<unsigned>(m0 + 1), 1) + (day - 1);
  return static_cast<time_t>(((days * 24 + hour) * 60 + minute) * 60 + second);
}

locale_t TimeCLocale() {
  static locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

CString FormatTm(const struct tm& tm, LPCSTR format) {
  if (!format || !*format) return CString();
  std::string buffer(256, '\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    size_t n = ::strftime_l(buffer.data(), buffer.size(), format, &tm, TimeCLocale());
    if (n > 0) return CString(std::string(buffer.data(), n));
    buffer.resize(buffer.size() * 4);
  }
  return CString();
}

}  // namespace

namespace platform {

Clock::~Clock() { GiveBack(this); }

void SetClock(Clock* clock) {
  g_clock.store(clock);
  // The clock replaced may go once this returns.
  WaitForReadings();
}

Clock& CurrentClock() {
  Clock* clock = g_clock.load();
  return clock ? *clock : g_system.clock;
}

// Given back here, not in the base's destructor: a reading still inside it must find it a test clock.
TestClock::~TestClock() { GiveBack(this); }

TestClock::TestClock(const SYSTEMTIME& startUtc, LONG localOffsetSeconds) : m_fileTime(0), m_offset(localOffsetSeconds) {
  ULONGLONG start = 0;
  FromSystemTime(startUtc, &start);
  m_fileTime.store(start);
}

ULONGLONG ClockNanoseconds() {
  return ReadClock([](Clock& clock) { return clock.MonotonicNanoseconds(); });
}

std::chrono::nanoseconds RealWait(ULONGLONG nanoseconds) {
  constexpr auto kLongestNap = std::chrono::milliseconds(20);
  const std::chrono::nanoseconds wait(static_cast<std::chrono::nanoseconds::rep>(
      std::min<ULONGLONG>(nanoseconds, static_cast<ULONGLONG>(std::chrono::nanoseconds::max().count()))));
  if (ReadClock([](Clock& clock) { return dynamic_cast<TestClock*>(&clock) != nullptr; }))
    return std::min<std::chrono::nanoseconds>(wait, kLongestNap);
  return wait;
}

DWORD WaitOnClock(HANDLE object, ULONGLONG milliseconds) {
  const ULONGLONG deadline = ClockNanoseconds() + milliseconds * 1'000'000ULL;
  for (;;) {
    const ULONGLONG now = ClockNanoseconds();
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(RealWait(now >= deadline ? 0 : deadline - now));
    const DWORD result =
        WaitForSingleObject(object, static_cast<DWORD>(std::min<long long>(wait.count(), INFINITE - 1)));
    if (result != WAIT_TIMEOUT || ClockNanoseconds() >= deadline) return result;
  }
}

void TestClock::Advance(ULONGLONG milliseconds) {
  m_fileTime.fetch_add(milliseconds * kTicksPerMillisecond);
  m_monotonic.fetch_add(milliseconds * 1'000'000ULL);
}

ULONGLONG FileTimeToUint64(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME Uint64ToFileTime(ULONGLONG value) {
  return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

double FileTimeToUnixSeconds(const FILETIME& time) {
  return static_cast<double>(static_cast<LONGLONG>(FileTimeToUint64(time) - kUnixEpoch)) /
         static_cast<double>(kTicksPerSecond);
}

FILETIME UnixSecondsToFileTime(double seconds) {
  return Uint64ToFileTime(kUnixEpoch + static_cast<ULONGLONG>(std::llround(seconds * kTicksPerSecond)));
}

}  // namespace platform

void GetSystemTime(LPSYSTEMTIME time) { ToSystemTime(Now(), time); }

void GetLocalTime(LPSYSTEMTIME time) { ToSystemTime(NowLocal(), time); }

void GetSystemTimeAsFileTime(LPFILETIME time) { *time = platform::Uint64ToFileTime(Now()); }

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime) {
  ULONGLONG value;
  if (!systemTime || !fileTime || !FromSystemTime(*systemTime, &value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *fileTime = platform::Uint64ToFileTime(value);
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
  if (!fileTime || !systemTime || platform::FileTimeToUint64(*fileTime) >= kMaxFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ToSystemTime(platform::FileTimeToUint64(*fileTime), systemTime);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
  if (!fileTime || !localFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *localFileTime = platform::Uint64ToFileTime(platform::FileTimeToUint64(*fileTime) +
                                              static_cast<ULONGLONG>(CurrentBiasTicks()));
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
  if (!fileTime || !localFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *fileTime = platform::Uint64ToFileTime(platform::FileTimeToUint64(*localFileTime) -
                                         static_cast<ULONGLONG>(CurrentBiasTicks()));
  return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  ULONGLONG x = platform::FileTimeToUint64(*a), y = platform::FileTimeToUint64(*b);
  return x < y ? -1 : x > y ? 1 : 0;
}

DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

ULONGLONG GetTickCount64() { return platform::ClockNanoseconds() / 1'000'000ULL; }

// The counter counts nanoseconds of the monotonic clock.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  count->QuadPart = static_cast<LONGLONG>(platform::ClockNanoseconds());
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  frequency->QuadPart = 1'000'000'000LL;
  return TRUE;
}

void Sleep(DWORD milliseconds) { platform::CurrentClock().SleepMilliseconds(milliseconds); }

// CTime: local calendar parts come from the clock's offset, so a test clock decides the time zone too.

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int isDst) {
  // The local parts read as UTC, then moved by the offset in force at the result. Two rounds settle on
  // the right side of a change of offset; in the hour that a change repeats, the later offset wins, and in
  // the hour it skips the time moves forward. isDst is not needed to decide that.
  (void)isDst;
  time_t asUtc = UtcFromParts(year, month, day, hour, minute, second);
  time_t guess = asUtc - OffsetAt(asUtc);
  guess = asUtc - OffsetAt(guess);
  m_time = guess;
}

CTime::CTime(const SYSTEMTIME& localTime, int isDst)
    : CTime(localTime.wYear, localTime.wMonth, localTime.wDay, localTime.wHour, localTime.wMinute,
            localTime.wSecond, isDst) {}

CTime::CTime(const FILETIME& fileTime, int)
    : m_time(static_cast<time_t>(
          (static_cast<LONGLONG>(platform::FileTimeToUint64(fileTime)) - static_cast<LONGLONG>(kUnixEpoch)) /
          static_cast<LONGLONG>(kTicksPerSecond))) {}

CTime CTime::GetCurrentTime() {
  return CTime(static_cast<time_t>((static_cast<LONGLONG>(Now()) - static_cast<LONGLONG>(kUnixEpoch)) /
                                   static_cast<LONGLONG>(kTicksPerSecond)));
}

struct tm CTime::Local() const {
  LONG offset = OffsetAt(m_time);
  time_t shifted = m_time + offset;
  struct tm tm {};
  ::gmtime_r(&shifted, &tm);
  tm.tm_gmtoff = offset;
  tm.tm_zone = "";
  tm.tm_isdst = -1;
  return tm;
}

int CTime::GetYear() const { return Local().tm_year + 1900; }
int CTime::GetMonth() const { return Local().tm_mon + 1; }
int CTime::GetDay() const { return Local().tm_mday; }
int CTime::GetHour() const { return Local().tm_hour; }
int CTime::GetMinute() const { return Local().tm_min; }
int CTime::GetSecond() const { return Local().tm_sec; }
int CTime::GetDayOfWeek() const { return Local().tm_wday + 1; }

BOOL CTime::GetAsSystemTime(SYSTEMTIME& localTime) const {
  struct tm tm = Local();
  if (tm.tm_year + 1900 < 1601 || tm.tm_year + 1900 > 30827) return FALSE;
  localTime.wYear = static_cast<WORD>(tm.tm_year + 1900);
  localTime.wMonth = static_cast<WORD>(tm.tm_mon + 1);
  localTime.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  localTime.wDay = static_cast<WORD>(tm.tm_mday);
  localTime.wHour = static_cast<WORD>(tm.tm_hour);
  localTime.wMinute = static_cast<WORD>(tm.tm_min);
  localTime.wSecond = static_cast<WORD>(tm.tm_sec);
  localTime.wMilliseconds = 0;
  return TRUE;
}

CString CTime::Format(LPCSTR format) const { return FormatTm(Local(), format); }

CString CTime::FormatGmt(LPCSTR format) const {
  struct tm tm {};
  time_t t = m_time;
  ::gmtime_r(&t, &tm);
  return FormatTm(tm, format);
}

namespace platform {

LONGLONG DaysFromCivil(LONGLONG y, unsigned m, unsigned d) {
  y -= m <= 2;
  const LONGLONG era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<LONGLONG>(doe) - 719468;
}

void CivilFromDays(LONGLONG z, LONGLONG* year, unsigned* month, unsigned* day) {
  z += 719468;
  const LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *day = doy - (153 * mp + 2) / 5 + 1;
  *month = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<LONGLONG>(yoe) + era * 400 + (*month <= 2);
}

}  // namespace platform
