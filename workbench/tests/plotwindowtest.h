// What the tests of the plot windows share: a plot window on a host window, a screen of 96 dots per inch,
// the count of the failed preconditions its source reports, and what a paint of it draws.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "platform/ui/windowdc.h"
#include "testsupport/tempfolder.h"
#include "workbench/plot/rawbasewnd.h"

namespace plottest {

using platform::ui::DrawRecord;

// The PATCOPY fills of a recording with a brush of the colour (or the pattern brush), as device rectangles.
inline std::vector<CRect> Fills(const std::vector<DrawRecord>& records, COLORREF color, bool pattern = false) {
  std::vector<CRect> rects;
  for (const DrawRecord& r : records) {
    if (r.kind != DrawRecord::Kind::Blt || r.rop != PATCOPY) continue;
    if (pattern ? r.brush.style == BS_PATTERN : (r.brush.style == BS_SOLID && r.brush.color == color))
      rects.push_back(CRect(r.rect));
  }
  return rects;
}

// The lines of a recording drawn with a pen of the colour, as their two end points.
inline std::vector<std::pair<CPoint, CPoint>> Lines(const std::vector<DrawRecord>& records, COLORREF color) {
  std::vector<std::pair<CPoint, CPoint>> lines;
  for (const DrawRecord& r : records) {
    if (r.kind == DrawRecord::Kind::Polyline && r.pen.color == color && r.points.size() == 2)
      lines.emplace_back(CPoint(r.points[0]), CPoint(r.points[1]));
  }
  return lines;
}

inline std::vector<const DrawRecord*> Texts(const std::vector<DrawRecord>& records) {
  std::vector<const DrawRecord*> texts;
  for (const DrawRecord& r : records) {
    if (r.kind == DrawRecord::Kind::Text) texts.push_back(&r);
  }
  return texts;
}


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

// Drives the left mouse button over a plot window made 300 pixels wide over the data 0 to 999 (x step 1),
// showing 0 to 299 with the cursor tool: tool 1 drags the cursor, tool 2 a frame section that becomes a
// rect section when the button is let go, x limited to the data's end; tools 0 and 3 do nothing.
template <class Window>
void DriveMouseTools(Window& window) {
  uitest::MouseDown(window.m_hWnd, CPoint(100, 50));
  EXPECT_EQ(window.GetCursor(), 100);
  EXPECT_EQ(CWnd::GetCapture(), &window);
  uitest::MouseMove(window.m_hWnd, CPoint(120, 50), MK_LBUTTON);
  EXPECT_EQ(window.GetCursor(), 120);
  uitest::MouseUp(window.m_hWnd, CPoint(120, 50));
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  uitest::MouseMove(window.m_hWnd, CPoint(150, 50));
  EXPECT_EQ(window.GetCursor(), 120);

  // A section dragged leftwards: an outline while the button is held, a rect section from the end point to
  // the start when it is let go.
  window.SetCurrentTool(2);
  uitest::MouseDown(window.m_hWnd, CPoint(200, 50));
  uitest::MouseMove(window.m_hWnd, CPoint(150, 50), MK_LBUTTON);
  EXPECT_TRUE(window.IsFrameSectionActive());
  double min = 0, max = 0;
  window.GetFrameSection(min, max);
  EXPECT_EQ(min, 150);
  EXPECT_EQ(max, 200);
  uitest::MouseUp(window.m_hWnd, CPoint(140, 50));
  EXPECT_FALSE(window.IsFrameSectionActive());
  ASSERT_TRUE(window.IsSectionMarked());
  window.GetRectSection(min, max);
  EXPECT_EQ(min, 140);
  EXPECT_EQ(max, 200);
  EXPECT_EQ(CWnd::GetCapture(), nullptr);

  // A press beyond the data's end lands on it.
  window.SetXDataRange(0, 250, 1);
  window.SetCurrentTool(1);
  uitest::Click(window.m_hWnd, CPoint(280, 50));
  EXPECT_EQ(window.GetCursor(), 250);

  for (int tool : {0, 3}) {
    window.SetCurrentTool(tool);
    uitest::MouseDown(window.m_hWnd, CPoint(50, 50));
    uitest::MouseMove(window.m_hWnd, CPoint(60, 50), MK_LBUTTON);
    uitest::MouseUp(window.m_hWnd, CPoint(60, 50));
    EXPECT_EQ(window.GetCursor(), 250) << tool;
    EXPECT_EQ(window.GetXSectionMin(), 140) << tool;
    EXPECT_EQ(CWnd::GetCapture(), nullptr) << tool;
  }
}

// One tick, before the start of the axis.
template <class Window>
class TickBeforeTheStart : public Window {
 public:
  bool given = false;
  BOOL GetNextXTick(double from, double, double& x) override {
    if (given) return FALSE;
    given = true;
    x = from - 1;
    return TRUE;
  }
};

// A window of type Window whose GetNextXTick gives a tick before the start of the x axis reports it when
// it paints its frame in x ticks mode 1.
template <class Window>
void ExpectTickBeforeTheStartReported(CWnd& host) {
  TickBeforeTheStart<Window> ticks;
  ticks.SetXDataRange(0, 99, 1);
  ticks.SetAutoModeOn(FALSE);
  ticks.SetXRange(0, 99);
  ticks.SetXTicksMode(1);
  ticks.SetStyle(CRawBaseWnd::XAxisBand);
  ASSERT_TRUE(ticks.Create("ticks", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 80), &host, 2));
  g_asserts = 0;
  ticks.Invalidate();
  ticks.UpdateWindow();
  EXPECT_GE(g_asserts, 1);
  ticks.DestroyWindow();
}

// The title block of a plot window: texts measured and padded in the window's base font.
template <class Base>
class TitleTest : public Base {
 protected:
  // The width of a text in the window's base font, and a text padded by the title block's own loop: a
  // blank, then the measure, until it is as wide as the template.
  int Width(const CString& text) {
    CClientDC dc(&this->window);
    CFont* previous = dc.SelectObject(this->window.GetWndFont());
    const int width = dc.GetTextExtent(text).cx;
    dc.SelectObject(previous);
    return width;
  }
  CString Padded(CString text, const CString& templateText) {
    do {
      text += ' ';
    } while (Width(text) < Width(templateText));
    return text;
  }
  // The texts drawn by showing the cursor at x, with their x.
  std::vector<std::pair<std::string, int>> ShowCursor(double x) {
    uitest::DrawingRecorder recorder(this->window.m_hWnd);
    this->window.DisplayCursor(x, 0);
    return TextsOf(recorder.Records());
  }
  // The title block's texts, all at y 0, with their x.
  static std::vector<std::pair<std::string, int>> TextsOf(const std::vector<DrawRecord>& records) {
    std::vector<std::pair<std::string, int>> texts;
    for (const DrawRecord* r : Texts(records)) {
      EXPECT_EQ(r->points[0].y, 0) << r->text;
      texts.emplace_back(r->text, r->points[0].x);
    }
    return texts;
  }
  // The band cleared right of x, as the title block's last fill.
  static bool ClearedFrom(const std::vector<DrawRecord>& records, int x, int width, int height) {
    const std::vector<CRect> window = Fills(records, RGB(255, 255, 255));
    const CRect cleared(x, 0, width, height);
    return !window.empty() && window.back().EqualRect(&cleared);
  }
};

// Printed pages of a plot window, on a recording context with the measures of the PDF printer (600 dpi).
template <class Base>
class PrintingTest : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    CDC pdf;
    ASSERT_TRUE(pdf.CreateDC(nullptr, nullptr, (folder / "plot.pdf").c_str(), nullptr));
    caps.technology = DT_RASPRINTER;
    caps.width = pdf.GetDeviceCaps(HORZRES);
    caps.height = pdf.GetDeviceCaps(VERTRES);
    caps.dpiX = pdf.GetDeviceCaps(LOGPIXELSX);
    caps.dpiY = pdf.GetDeviceCaps(LOGPIXELSY);
    ASSERT_EQ(caps.dpiY, 600);
  }
  // A recording printer context with the PDF printer's measures.
  std::shared_ptr<platform::ui::RecordingBackend> Printer(CDC& dc) {
    auto recorder = std::make_shared<platform::ui::RecordingBackend>();
    dc.AttachBackend(recorder, caps);
    dc.m_bPrinting = TRUE;
    return recorder;
  }
  // What one page of a job in mode 0 prints into the print rectangle. Beside it: the height of the font the
  // context starts with, and what the window's printer font is made of there.
  std::vector<DrawRecord> PrintPage(UINT page, RECT area) {
    CDC printer;
    auto recorder = Printer(printer);
    TEXTMETRIC metrics{};
    printer.GetTextMetrics(&metrics);
    fontHeight = metrics.tmHeight;
    CPrintInfo info;
    this->window.OnBeginPrinting(&printer, &info, area, 0);
    info.m_nCurPage = page;
    this->window.OnPrint(&printer, &info);
    std::vector<DrawRecord> records = recorder->Records();
    recorder->Clear();
    printer.SelectObject(this->window.GetPrBaseFont(&printer));
    printer.TextOut(0, 0, "x", 1);
    for (const DrawRecord* probe : Texts(recorder->Records())) printerFont = probe->font;
    return records;
  }
  // The height of a line of the printed annotation texts: "System" at half the height of the font the
  // printer context starts with.
  int AnnotationLineHeight() {
    CDC probe;
    Printer(probe);
    CFont system;
    system.CreateFont(fontHeight / 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "System");
    probe.SelectObject(&system);
    TEXTMETRIC metrics{};
    probe.GetTextMetrics(&metrics);
    return metrics.tmHeight;
  }
  // Screen pixels as the window scales them to the printer.
  static int ToPrinter(UINT pixels) { return static_cast<int>(600 * (pixels / 96.0)); }

  testsupport::TempFolder folder{"plotprint"};
  platform::ui::DeviceCaps caps;
  int fontHeight = 0;
  platform::ui::FontSpec printerFont;
};

}  // namespace plottest
