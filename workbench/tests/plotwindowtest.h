// What the tests of the plot windows share: a plot window on a host window, a screen of 96 dots per inch,
// the count of the failed preconditions its source reports, and what a paint of it draws.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/dc.h"
#include "platform/ui/printing.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "platform/ui/windowdc.h"
#include "testsupport/tempfolder.h"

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
  // Creates the window with a client area of width x height over the data 0 to dataMax (x step 1), showing
  // the view viewMin to viewMax, and paints it.
  void MakeWindow(int width, int height, DWORD style, double dataMax, double viewMin, double viewMax) {
    window.SetXDataRange(0, dataMax, 1);
    window.SetAutoModeOn(FALSE);
    window.SetXRange(viewMin, viewMax);
    window.SetStyle(style);
    ASSERT_TRUE(window.Create("plot", WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), &host, 1));
    Paint();
  }
  // The width of a text in the window's base font, its metrics, and a text widened by a loop of the test's
  // own: a blank, then the measure, until it is as wide as the template.
  int Width(const CString& text) {
    CClientDC dc(&window);
    CFont* previous = dc.SelectObject(window.GetWndFont());
    const int width = dc.GetTextExtent(text).cx;
    dc.SelectObject(previous);
    return width;
  }
  TEXTMETRIC Metrics() {
    CClientDC dc(&window);
    CFont* previous = dc.SelectObject(window.GetWndFont());
    TEXTMETRIC metrics{};
    dc.GetTextMetrics(&metrics);
    dc.SelectObject(previous);
    return metrics;
  }
  CString Padded(CString text, const CString& templateText) {
    do {
      text += ' ';
    } while (Width(text) < Width(templateText));
    return text;
  }

  CWnd host;
  Window window;

 private:
  std::string m_unit;
  KvtAssertHook m_previousHook = nullptr;
};

// Calls that each report at least one failed precondition of the source counted.
struct Precondition {
  const char* what;
  std::function<void()> call;
};
inline void ExpectReported(const std::vector<Precondition>& cases) {
  for (const Precondition& c : cases) {
    g_asserts = 0;
    c.call();
    EXPECT_GE(g_asserts, 1) << c.what;
  }
}

// A recording printer context without measures of its own, printing into the print rectangle given.
struct BarePrinter {
  template <class Window>
  explicit BarePrinter(Window& window, RECT printRect) {
    dc.AttachBackend(std::make_shared<platform::ui::RecordingBackend>(), platform::ui::DeviceCaps{});
    dc.m_bPrinting = TRUE;
    CPrintInfo info;
    window.OnBeginPrinting(&dc, &info, printRect, 0);
  }
  CDC dc;
};

// The PATCOPY fills of a recording with a solid brush of the colour (or, with pattern, the pattern brush),
// as device rectangles.
inline std::vector<CRect> Fills(const std::vector<platform::ui::DrawRecord>& records, COLORREF color,
                                bool pattern = false) {
  std::vector<CRect> rects;
  for (const platform::ui::DrawRecord& r : records) {
    if (r.kind != platform::ui::DrawRecord::Kind::Blt || r.rop != PATCOPY) continue;
    if (pattern ? r.brush.style == BS_PATTERN : (r.brush.style == BS_SOLID && r.brush.color == color))
      rects.push_back(CRect(r.rect));
  }
  return rects;
}

// The lines of a recording drawn with a pen of the colour, as their two end points.
inline std::vector<std::pair<CPoint, CPoint>> Lines(const std::vector<platform::ui::DrawRecord>& records,
                                                    COLORREF color = RGB(0, 0, 0)) {
  std::vector<std::pair<CPoint, CPoint>> lines;
  for (const platform::ui::DrawRecord& r : records) {
    if (r.kind == platform::ui::DrawRecord::Kind::Polyline && r.pen.color == color && r.points.size() == 2)
      lines.emplace_back(CPoint(r.points[0]), CPoint(r.points[1]));
  }
  return lines;
}

// The texts of a recording; they point into it.
inline std::vector<const platform::ui::DrawRecord*> Texts(const std::vector<platform::ui::DrawRecord>& records) {
  std::vector<const platform::ui::DrawRecord*> texts;
  for (const platform::ui::DrawRecord& r : records) {
    if (r.kind == platform::ui::DrawRecord::Kind::Text) texts.push_back(&r);
  }
  return texts;
}

// The title block's texts in a recording, each with its x; all stand at y 0.
inline std::vector<std::pair<std::string, int>> TitleTexts(const std::vector<platform::ui::DrawRecord>& records) {
  std::vector<std::pair<std::string, int>> texts;
  for (const platform::ui::DrawRecord* r : Texts(records)) {
    EXPECT_EQ(r->points[0].y, 0) << r->text;
    texts.emplace_back(r->text, r->points[0].x);
  }
  return texts;
}

// The title block's texts drawn by showing the window's cursor at x.
template <typename Window>
std::vector<std::pair<std::string, int>> ShowCursor(Window& window, double x) {
  uitest::DrawingRecorder recorder(window.m_hWnd);
  window.DisplayCursor(x, 0);
  return TitleTexts(recorder.Records());
}

// Whether the title band was cleared right of x, as the title block's last fill.
inline bool ClearedFrom(const std::vector<platform::ui::DrawRecord>& records, int x, int width, int height) {
  const std::vector<CRect> window = Fills(records, RGB(255, 255, 255));
  const CRect cleared(x, 0, width, height);
  return !window.empty() && window.back().EqualRect(&cleared);
}

// A recording printer context with the measures of the PDF printer (600 dots per inch), which it asks
// for through a PDF file in `folder`.
struct PdfPrinter {
  explicit PdfPrinter(testsupport::TempFolder& folder) {
    CDC pdf;
    EXPECT_TRUE(pdf.CreateDC(nullptr, nullptr, (folder / "measures.pdf").c_str(), nullptr));
    caps.technology = DT_RASPRINTER;
    caps.width = pdf.GetDeviceCaps(HORZRES);
    caps.height = pdf.GetDeviceCaps(VERTRES);
    caps.dpiX = pdf.GetDeviceCaps(LOGPIXELSX);
    caps.dpiY = pdf.GetDeviceCaps(LOGPIXELSY);
    EXPECT_EQ(caps.dpiY, 600);
    Attach(dc, recorder);
  }
  // Another context of the same printer.
  void Attach(CDC& other, const std::shared_ptr<platform::ui::RecordingBackend>& backend) const {
    other.AttachBackend(backend, caps);
    other.m_bPrinting = TRUE;
  }
  // What a text in the font is drawn with on this printer.
  platform::ui::FontSpec FontOf(CFont* font) const {
    CDC probe;
    auto backend = std::make_shared<platform::ui::RecordingBackend>();
    Attach(probe, backend);
    probe.SelectObject(font);
    probe.TextOut(0, 0, "x", 1);
    return backend->Records().empty() ? platform::ui::FontSpec{} : backend->Records().back().font;
  }

  platform::ui::DeviceCaps caps;
  std::shared_ptr<platform::ui::RecordingBackend> recorder = std::make_shared<platform::ui::RecordingBackend>();
  CDC dc;
};

// Prints page `page` of the window (print mode 0) into the print rectangle on the PDF printer, with a
// known font selected (the annotation texts take half of whatever font is selected) and, when given, a pen
// of the test's; returns what the page draws and, when asked, sets the font the printer base font draws
// with.
template <class Window>
std::vector<platform::ui::DrawRecord> PrintPdfPage(Window& window, testsupport::TempFolder& folder, UINT page,
                                                   RECT area, platform::ui::FontSpec* printerFont = nullptr,
                                                   CPen* pen = nullptr) {
  PdfPrinter printer(folder);
  CFont known;
  known.CreateFont(-100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  printer.dc.SelectObject(&known);
  if (pen) printer.dc.SelectObject(pen);
  CPrintInfo info;
  window.OnBeginPrinting(&printer.dc, &info, area, 0);
  info.m_nCurPage = page;
  window.OnPrint(&printer.dc, &info);
  if (printerFont) *printerFont = printer.FontOf(window.GetPrBaseFont(&printer.dc));
  return printer.recorder->Records();
}

// The left mouse button of a window 300 pixels wide over the data 0 to 250, showing 0 to 299 (a pixel an
// item): a press beyond the data puts the cursor on the data max without keeping the capture; the section
// tool drags a frame section that becomes a rect section on release, its end on the data max too. Then a
// view that leaves the cursor outside drops it at the next paint.
template <class Window>
void ExpectMouseTools(Window& window) {
  uitest::Click(window.m_hWnd, CPoint(280, 50));
  EXPECT_EQ(window.GetCursor(), 250);
  EXPECT_TRUE(window.IsCursorVisible());
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  window.SetCurrentTool(2);
  uitest::MouseDown(window.m_hWnd, CPoint(100, 50));
  uitest::MouseMove(window.m_hWnd, CPoint(290, 50), MK_LBUTTON);
  EXPECT_TRUE(window.IsFrameSectionActive());
  uitest::MouseUp(window.m_hWnd, CPoint(290, 50));
  EXPECT_FALSE(window.IsFrameSectionActive());
  EXPECT_TRUE(window.IsSectionMarked());
  double min = 0, max = 0;
  window.GetRectSection(min, max);
  EXPECT_EQ(min, 100);
  EXPECT_EQ(max, 250);
  window.SetXRange(0, 199);
  window.UpdateWindow();
  uitest::PumpMessages();
  EXPECT_FALSE(window.IsCursorVisible());
}

}  // namespace plottest
