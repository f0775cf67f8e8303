// Shared by the electrode and montage tests: a fixture that counts failed-precondition reports instead of
// showing the dialog, and remembers the unit of the last one.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "bedrock/assertion.h"

namespace wstest {

class ReportCounting : public ::testing::Test {
 protected:
  void SetUp() override {
    Reports() = 0;
    LastUnit().clear();
    previous_ = KvtSetAssertHook(&Count);
  }
  void TearDown() override { KvtSetAssertHook(previous_); }

  static int& Reports() {
    static int reports = 0;
    return reports;
  }
  static std::string& LastUnit() {
    static std::string unit;
    return unit;
  }

 private:
  static int Count(const char* unit, LONG, BOOL) {
    ++Reports();
    LastUnit() = unit ? unit : "";
    return 0;
  }
  KvtAssertHook previous_ = nullptr;
};

}  // namespace wstest
