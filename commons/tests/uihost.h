// Tests of Commons' controls: the toolkit started and a visible top-level window to put the controls in.
#pragma once

#include <gtest/gtest.h>

#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"

namespace commonstest {

class UiHostTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 240), nullptr, 0));
  }
  void TearDown() override {
    host.DestroyWindow();
    uitest::PumpMessages();
  }
  CWnd host;
};

}  // namespace commonstest
