// Shared by the time-code generator tests: an acquisition device whose clock the test sets, the platform's
// test clock that the generators' waits follow, and a count of internal-error reports.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "acqfixture.h"
#include "auxio/acqdev.h"
#include "bedrock/assertion.h"
#include "commons/datetime.h"
#include "platform/base/systime.h"

namespace timecodetest {

inline std::atomic<int> g_reports{0};

// An acquisition device that acquires nothing; it is active and its clock reads what the test set.
class ClockedDevice : public vltest::QuietAcquisition {
 public:
  int IsActive() const override { return active; }
  CSDateTime GetTickCount() override {
    std::lock_guard<std::mutex> hold(m_lock);
    ++reads;
    return m_time;
  }
  void Set(const CSDateTime& time) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_time = time;
  }
  std::atomic<int> active{1};
  std::atomic<int> reads{0};

 private:
  std::mutex m_lock;
  CSDateTime m_time{2024, 3, 5, 12, 0, 0, 0};
};

class TimeCodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_reports = 0;
    m_previousHook = KvtSetAssertHook([](const char*, LONG, BOOL) {
      ++g_reports;
      return 0;
    });
    m_clock = std::make_unique<platform::TestClock>(SYSTEMTIME{2024, 3, 5, 1, 8, 0, 0, 0});
    platform::SetClock(m_clock.get());
  }
  void TearDown() override {
    platform::SetClock(nullptr);
    KvtSetAssertHook(m_previousHook);
  }

  ClockedDevice m_device;
  std::unique_ptr<platform::TestClock> m_clock;

 private:
  KvtAssertHook m_previousHook = nullptr;
};

}  // namespace timecodetest
