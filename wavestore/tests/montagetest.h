// The fixture of the electrode and montage tests: failed-precondition reports are counted instead of shown.
#pragma once

#include <gtest/gtest.h>

#include "assertreports.h"

namespace wstest {

class ReportCounting : public ::testing::Test {
 protected:
  int Reports() const { return reports_.Reports(); }

 private:
  AssertReports reports_;
};

}  // namespace wstest
