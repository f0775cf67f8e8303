// System metrics and colours from their one settable source, and the screen description contexts use.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#include "drawtestutil.h"
#include "platform/ui/guiapplication.h"
#include "platform/ui/sysmetrics.h"

namespace {

// Metrics and colours belong to the whole process, so a test that changes them declares this guard
// first. Its destructor runs the reset even when a failed ASSERT_ leaves the body early.
struct ResetMetrics {
  ~ResetMetrics() { platform::ui::ResetSystemMetrics(); }
};

TEST(SystemMetrics, ScreenSizeAndResolutionReachMetricsAndContexts) {
  ResetMetrics reset;
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
  platform::ui::SetScreen(1280, 1024, 120);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
  // 16 × 120 / 96 = 20.
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 20) << "16 pixels at 96 DPI scale with the resolution";
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 1280);
  EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 120);
  EXPECT_EQ(dc.GetDeviceCaps(HORZSIZE), 271);  // 1280 / 120 inch
  // A metric set by hand is reported as given: 30 stays 30 and is not scaled by 120 / 96.
  platform::ui::SetSystemMetric(SM_CYCAPTION, 30);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 30);
  platform::ui::ResetSystemMetrics();
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
}

TEST(SystemMetrics, SysColorBrushFollowsTheColour) {
  ResetMetrics reset;
  HBRUSH brush = GetSysColorBrush(COLOR_BTNFACE);
  ASSERT_NE(brush, nullptr);
  // A second call gives the same handle, so the brush is shared by its callers.
  EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), brush);
  const int element = COLOR_BTNFACE;
  const COLORREF teal = RGB(0, 128, 128);
  ASSERT_TRUE(SetSysColors(1, &element, &teal));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), teal);
  drawtest::MemoryDC m(2, 2);
  CRect rect(0, 0, 2, 2);
  // The handle was taken before SetSysColors and still paints the new colour, so code may keep it
  // across a colour change.
  m.dc.FillRect(&rect, brush);
  EXPECT_EQ(m.dc.GetPixel(1, 1), teal);
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_EQ(GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH)) << "system brushes are never deleted";
}

TEST(SystemMetrics, OleColoursTranslateToRgb) {
  ResetMetrics reset;
  const int element = COLOR_WINDOW;
  const COLORREF sand = RGB(200, 180, 120);
  ASSERT_TRUE(SetSysColors(1, &element, &sand));
  // The top byte selects the form: 0x00 is a plain RGB value and 0x80 an index into the system
  // colours. COLOR_COUNT is one past the last index.
  struct Case {
    OLE_COLOR colour;
    HRESULT result;
    COLORREF rgb;
  } cases[] = {
      {RGB(1, 2, 3), S_OK, RGB(1, 2, 3)},
      {0, S_OK, 0},
      {0x80000000u | COLOR_WINDOW, S_OK, sand},
      {0x80000000u | COLOR_COUNT, E_INVALIDARG, 0x12345678},
      {0x01000000u | 5, E_INVALIDARG, 0x12345678},
      {0x81000000u, E_INVALIDARG, 0x12345678},
  };
  for (const Case& c : cases) {
    // Preset to a marker, so the failing cases also show that the output is left untouched.
    COLORREF rgb = 0x12345678;
    EXPECT_EQ(OleTranslateColor(c.colour, nullptr, &rgb), c.result) << std::hex << c.colour;
    EXPECT_EQ(rgb, c.rgb) << std::hex << c.colour;
  }
}

TEST(GuiApplication, NumbersStayInTheCLocale) {
  // The application is made once per process, so the check runs in a fresh one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child switches to German before making the application, so finding "C" afterwards is not
  // just the startup default. It exits with 0 when both categories are "C" and 1 when either is
  // not.
  EXPECT_EXIT(
      {
        setenv("LC_ALL", "de_DE.UTF-8", 1);  // the toolkit takes the locale from the environment
        const bool german = std::setlocale(LC_ALL, "") != nullptr;
        platform::ui::EnsureGuiApplication();
        const bool numeric = std::strcmp(std::setlocale(LC_NUMERIC, nullptr), "C") == 0;
        const bool time = std::strcmp(std::setlocale(LC_TIME, nullptr), "C") == 0;
        std::exit(!german ? 2 : numeric && time ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "")
      << "exit 2 means the German locale is not generated on this machine";
}

}  // namespace
