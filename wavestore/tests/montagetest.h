// The fixture of Wavestore's tests that provoke failed-precondition reports: the reports are counted instead
// of showing the dialog, and the unit of the last one is kept.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "bedrock/assertion.h"

namespace wstest {

class ReportCounting : public ::testing::Test {
 protected:
  // Counting starts with the test object, so fixtures that override SetUp need not call this one.
  ReportCounting() : previous_(KvtSetAssertHook(&Count)) {
    Reports() = 0;
    LastUnit().clear();
  }
  ~ReportCounting() override { KvtSetAssertHook(previous_); }

  static int& Reports() {
    static int reports = 0;
    return reports;
  }
  static void ResetReports() { Reports() = 0; }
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
  KvtAssertHook previous_;
};

}  // namespace wstest
