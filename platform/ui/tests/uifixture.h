// The fixture of the window tests: one toolkit for the whole program, on the offscreen platform, started
// under a German locale when the machine has one so that the start-up's locale handling is exercised.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ostream>

#include "platform/base/systime.h"
#include "platform/ui/testdriver.h"

// Failure messages show rectangles as their coordinates.
inline void PrintTo(const CRect& r, std::ostream* os) {
  *os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

class UiTest : public testing::Test {
 public:
  static void SetUpTestSuite() {
    if (!s_started) {
      if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        setenv("LC_ALL", "de_DE.UTF-8", 1);
        s_germanLocale = true;
      }
      uitest::StartToolkit();
      s_started = true;
    }
  }
  void TearDown() override { uitest::PumpMessages(); }

  static inline bool s_started = false;
  static inline bool s_germanLocale = false;
};

// Window tests on the test clock: timers fire when the test advances it.
class ClockedUiTest : public UiTest {
 protected:
  static SYSTEMTIME ClockStart() {
    SYSTEMTIME t{};
    t.wYear = 2025;
    t.wMonth = 3;
    t.wDay = 14;
    return t;
  }
  void SetUp() override {
    platform::SetClock(&clock);
    uitest::PumpMessages();
  }
  void TearDown() override {
    UiTest::TearDown();
    platform::SetClock(nullptr);
  }
  platform::TestClock clock{ClockStart()};
};
