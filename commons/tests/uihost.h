// Tests of Commons' controls: the toolkit started and a visible top-level window to put the controls in.
#pragma once

#include <gtest/gtest.h>

#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"

namespace commonstest {

// Host is the window class of the host (a plain CWnd unless a test paints its background), height its
// client height.
template <class Host = CWnd, int height = 240>
class UiHostTestOf : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, height), nullptr, 0));
  }
  void TearDown() override {
    host.DestroyWindow();
    uitest::PumpMessages();
  }
  Host host;
};

using UiHostTest = UiHostTestOf<>;

}  // namespace commonstest
