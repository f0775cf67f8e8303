// The fixture of the printing tests: the program's main frame, and the process's print choices and printer
// list as at the start of the process before and after each test.
#pragma once

#include "tracescope/traceview/printdialogs.h"
#include "tracescope/traceview/tracevwprint.h"
#include "traceviewtest.h"

namespace printtest {

class PrintTest : public traceviewtest::TraceViewTest {
 protected:
  void SetUp() override {
    TraceViewTest::SetUp();
    CTracePrintState::Get().Reset();
    MakeProgram();
  }
  void TearDown() override {
    CMyPrintDialog::SetEnumerationForTesting(nullptr);
    CTracePrintState::Get().Reset();
    TraceViewTest::TearDown();
  }
};

}  // namespace printtest
