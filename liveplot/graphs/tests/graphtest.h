// What the tests of the graph windows share: a host window on a screen of 96 dots per inch, the failed
// preconditions counted by source name, module arrays filled by the test, text widths in a window's fonts,
// what a paint draws and a picture compared with its reference in liveplot/graphs/tests/pictures/.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "assertcounter.h"
#include "plotwindowtest.h"
#include "commons/datetime.h"
#include "liveplot/modules/valuearray.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "platform/ui/windowdc.h"
#include "testsupport/buildtree.h"
#include "workbench/hypno/sleephypwnd.h"

namespace graphtest {

// A module's array holding the values given, one a step, as a module's calculation leaves it.
template <class T>
void Fill(CStepArray<T>& array, const std::vector<T>& values) {
  ASSERT_TRUE(array.Grow(static_cast<UINT>(values.size()), 0, T{}));
  for (size_t i = 0; i < values.size(); ++i) array.Set(static_cast<UINT>(i), values[i]);
}

// The width and the height of a text in a font, on a context of the window.
inline CSize TextSize(CWnd& window, CFont* font, const CString& text) {
  CClientDC dc(&window);
  CFont* previous = font ? dc.SelectObject(font) : nullptr;
  const CSize size = dc.GetTextExtent(text);
  if (previous) dc.SelectObject(previous);
  return size;
}

// The texts a recording lists, with their position.
struct DrawnText {
  std::string text;
  POINT at;
  COLORREF color;
};
inline std::vector<DrawnText> TextsOf(const std::vector<platform::ui::DrawRecord>& records) {
  std::vector<DrawnText> texts;
  for (const platform::ui::DrawRecord& r : records)
    if (r.kind == platform::ui::DrawRecord::Kind::Text) texts.push_back({r.text, r.points[0], r.state.textColor});
  return texts;
}

// A window whose axes and plots a test draws on a memory context of its client size in its base mapping,
// as its paint does, and gets what they draw.
template <class Window>
class DrawProbe : public Window {
 public:
  using Window::Window;
  // The axes, the overflow plot or the plot (those of the hypnogram base in the window's colour mode).
  std::vector<platform::ui::DrawRecord> Draw(bool overflow, bool axes = false) {
    return Record([&](CDC* dc) {
      if (axes) {
        this->RedrawCoordinates(dc);
      } else if constexpr (std::is_base_of_v<CSleepHypWnd, Window>) {
        if (overflow)
          this->DoDrawOverflowPlot(dc, this->GetColorMode());
        else
          this->DoDrawPlot(dc, this->GetColorMode());
      } else if (overflow) {
        this->DoDrawOverflowPlot(dc);
      } else {
        this->DoDrawPlot(dc);
      }
    });
  }
  // What draw draws on the memory context in the base mapping (or, when the base refuses the mapping and
  // the test expects it to, in the context's own).
  std::vector<platform::ui::DrawRecord> Record(const std::function<void(CDC*)>& draw, bool mapped = true) {
    CClientDC client(this);
    CRect rect;
    this->GetClientRect(&rect);
    CDC dc;
    CBitmap bitmap;
    EXPECT_TRUE(dc.CreateCompatibleDC(&client));
    EXPECT_TRUE(bitmap.CreateCompatibleBitmap(&client, rect.Width(), rect.Height()));
    CBitmap* previous = dc.SelectObject(&bitmap);
    uitest::DrawingRecorder recorder(&dc);
    EXPECT_EQ(this->SetBaseMapMode(&dc) != FALSE, mapped);
    draw(&dc);
    std::vector<platform::ui::DrawRecord> records = recorder.Records();
    dc.SelectObject(previous);
    return records;
  }
};

// A failed precondition a test provokes: what it is and the call that meets it.
struct ProvokedReport {
  const char* what;
  std::function<void()> act;
};

// Each call reports (counted under any source name, the Workbench bases' included) and returns. The
// overflow plots of a probe whose items fit its pixels, on the screen and on a page of `items` items, come
// first; then the window's own.
template <class Probe>
void ExpectReported(Probe& window, UINT items, const wbtest::AssertCounter& asserts,
                    const std::vector<ProvokedReport>& own) {
  std::vector<ProvokedReport> cases = {
      {"the overflow plot while the items fit", [&] { window.Draw(true); }},
      {"the overflow page while the items fit", [&] {
         plottest::BarePrinter printer(window, RECT{0, 0, 4800, 800});
         if constexpr (std::is_base_of_v<CSleepHypWnd, Probe>)
           window.PrDoDrawOverflowPlot(&printer.dc, 0, items, items, window.GetColorMode());
         else
           window.PrDoDrawOverflowPlot(&printer.dc, 0, items, items);
       }}};
  cases.insert(cases.end(), own.begin(), own.end());
  for (const ProvokedReport& c : cases) {
    const size_t before = asserts.Units().size();
    c.act();
    EXPECT_GT(asserts.Units().size(), before) << c.what;
  }
}

// Builds a plot window as its module does: the style with the X axis, the data of `seconds` seconds, the
// recording's start, no automatic range, then feed(window) (its arrays, Y range and colour), Create in the
// host, no scroll bar, normal fonts, the alarm status, every second shown, the time mode.
template <class Window, class Feed>
void BuildLikeModule(Window& window, CWnd& host, size_t seconds, const CSDateTime& start, const CRect& rect,
                     Feed feed, int timeMode, int alarmStatus = 0) {
  window.SetStyle(31);
  window.SetXDataRange(0, seconds - 1.0, 1);
  window.SetStartTime(start);
  window.SetAutoModeOn(FALSE);
  feed(window);
  ASSERT_TRUE(window.Create("Graph", WS_CHILD | WS_VISIBLE | WS_HSCROLL, rect, &host, 10));
  window.SetHScrollOn(FALSE);
  window.SetLargeFont(0);
  window.SetAlarmStatus(alarmStatus);
  window.SetTimeScale(seconds / 3600.0f);
  window.SetTimeMode(timeMode);
}

// What draw(dc) draws on a memory bitmap of the window's client size, compatible with the window's context.
template <class Draw>
std::vector<platform::ui::DrawRecord> DrawnOnMemory(CWnd& window, Draw draw) {
  CRect client;
  window.GetClientRect(&client);
  CClientDC screen(&window);
  CDC memory;
  CBitmap bitmap;
  EXPECT_TRUE(memory.CreateCompatibleDC(&screen));
  EXPECT_TRUE(bitmap.CreateCompatibleBitmap(&screen, client.Width(), client.Height()));
  CBitmap* previous = memory.SelectObject(&bitmap);
  std::vector<platform::ui::DrawRecord> records;
  {
    uitest::DrawingRecorder recorder(&memory);
    draw(&memory);
    records = recorder.Records();
  }
  memory.SelectObject(previous);
  return records;
}

// The host of the windows under test, on the screen of the tests, and the failed preconditions of the
// graph windows' sources.
class GraphTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    platform::ui::SetScreen(1920, 1080, 96);
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1400, 700), nullptr, 0));
  }
  void TearDown() override {
    host.DestroyWindow();
    uitest::PumpMessages();
    platform::ui::ResetSystemMetrics();
  }
  // Paints now whatever is invalid in the window.
  static void Paint(CWnd& window) {
    window.UpdateWindow();
    uitest::PumpMessages();
  }
  // What a whole paint of the window draws.
  static std::vector<platform::ui::DrawRecord> Painted(CWnd& window) {
    uitest::DrawingRecorder recorder(window.m_hWnd);
    window.Invalidate();
    Paint(window);
    return recorder.Records();
  }
  // The window's picture against the reference of that name.
  static void ExpectPicture(CWnd& window, const std::string& name) {
    const std::string reference = testsupport::SourcePath("liveplot/graphs/tests/pictures/" + name + ".png");
    const uitest::PictureComparison compared = uitest::ComparePicture(uitest::GrabWindow(window.m_hWnd), reference);
    EXPECT_TRUE(compared.equal) << name << ": " << compared.message;
  }
  // The failed preconditions reported by the graph windows (source names beginning "LP") and the plot
  // window bases.
  int Reports() const {
    int count = 0;
    for (const std::string& unit : asserts.Units())
      count += unit.rfind("LP", 0) == 0 || unit == "LivePlotWnd" || unit == "rawbaswd" ? 1 : 0;
    return count;
  }

  wbtest::AssertCounter asserts;
  CWnd host;
};

}  // namespace graphtest
