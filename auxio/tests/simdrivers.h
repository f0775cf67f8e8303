// Paths of the simulated drivers and a fixture that starts each test with a clean driver log.
#pragma once

#include <gtest/gtest.h>
#include <string>

#include "bedrock/assertion.h"
#include "simcontrol.h"
#include "testsupport/buildtree.h"

namespace auxiotest {

inline std::string DriverPath(const char* name) { return testsupport::BuildLibrary(name); }

// Counts failed preconditions instead of showing the assertion dialog.
class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    simdriver::Reset();
    s_reports = 0;
    m_previousHook = KvtSetAssertHook(&CountReport);
  }
  void TearDown() override {
    KvtSetAssertHook(m_previousHook);
    simdriver::Reset();
  }
  static int CountReport(const char*, LONG, BOOL) {
    ++s_reports;
    return 0;
  }
  static inline int s_reports = 0;
  KvtAssertHook m_previousHook = nullptr;
};

}  // namespace auxiotest
