// What the tests of the plot windows share: a plot window on a host window, a screen of 96 dots per inch,
// the count of the failed preconditions its source reports, and what a paint of it draws.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"

namespace plottest {

// The failed preconditions reported under the source name a test counts.
inline std::string g_unit;
inline int g_asserts = 0;
inline int CountAssert(const char* sourceFile, LONG, BOOL) {
  if (g_unit == sourceFile) ++g_asserts;
  return 0;
}

// A window of type Window, made by the test, as a child of `host`; the preconditions reported under
// `unit` are counted in g_asserts.
template <class Window>
class WindowTest : public testing::Test {
 protected:
  explicit WindowTest(const char* unit) : m_unit(unit) {}
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    platform::ui::SetScreen(1920, 1080, 96);
    g_unit = m_unit;
    g_asserts = 0;
    m_previousHook = KvtSetAssertHook(&CountAssert);
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1300, 400), nullptr, 0));
  }
  void TearDown() override {
    if (::IsWindow(window.m_hWnd)) window.DestroyWindow();
    host.DestroyWindow();
    uitest::PumpMessages();
    KvtSetAssertHook(m_previousHook);
    platform::ui::ResetSystemMetrics();
  }
  // Paints now whatever is invalid.
  void Paint() {
    window.UpdateWindow();
    uitest::PumpMessages();
  }
  // What a whole paint of the window draws.
  std::vector<platform::ui::DrawRecord> Painted() {
    uitest::DrawingRecorder recorder(window.m_hWnd);
    window.Invalidate();
    Paint();
    return recorder.Records();
  }
  CRect Update() {
    CRect update;
    window.GetUpdateRect(&update);
    return update;
  }

  CWnd host;
  Window window;

 private:
  std::string m_unit;
  KvtAssertHook m_previousHook = nullptr;
};

}  // namespace plottest
