// A fixture for tests that provoke precondition reports: the assertion dialog is replaced by a counter for
// the duration of each test, so that nothing blocks and the test can check how many reports were raised.
#pragma once

#include <gtest/gtest.h>

#include "bedrock/assertion.h"

namespace wstest {

class AssertCountingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Counter() = 0;
    previous_ = KvtSetAssertHook(&Count);
  }
  void TearDown() override { KvtSetAssertHook(previous_); }

  // Reports raised since the test began, or since the last ResetReports.
  static int Reports() { return Counter(); }
  static void ResetReports() { Counter() = 0; }

 private:
  static int& Counter() {
    static int reports = 0;
    return reports;
  }
  static int Count(const char*, LONG, BOOL) {
    ++Counter();
    return 0;
  }
  KvtAssertHook previous_ = nullptr;
};

}  // namespace wstest
