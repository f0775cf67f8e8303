#pragma once
// A clock for tests whose code under test polls until a time-out passes: the clock that was in force when it
// was made (the system's), except that Sleep returns at once and moves this clock on by the time slept
// (calendar and monotonic time alike), as if it had waited. Install it with platform::SetClock.

#include <atomic>

#include "platform/base/systime.h"

namespace testsupport {

class NoWaitClock : public platform::Clock {
 public:
  ULONGLONG NowFileTime() override { return m_base.NowFileTime() + m_slept.load() * 10'000ULL; }
  ULONGLONG MonotonicNanoseconds() override { return m_base.MonotonicNanoseconds() + m_slept.load() * 1'000'000ULL; }
  LONG LocalOffsetSeconds(ULONGLONG fileTimeUtc) override { return m_base.LocalOffsetSeconds(fileTimeUtc); }
  void SleepMilliseconds(DWORD milliseconds) override {
    if (milliseconds == INFINITE) m_base.SleepMilliseconds(milliseconds);
    m_slept += milliseconds;
  }

 private:
  platform::Clock& m_base = platform::CurrentClock();
  std::atomic<ULONGLONG> m_slept{0};  // milliseconds
};

}  // namespace testsupport
