/*
 * Pins down what the spectrum plot draws, to the pixel: bars, axis labels, band colours, the
 * cursor cross and printed pages. A subclass supplies the spectrum values and notes which
 * frequencies were asked for, and a plain struct of settings is applied before drawing. Tests
 * without a window draw into a recording device context, mostly in a 1000 x 1000 rectangle where
 * coordinates can be worked out by hand. A fixture with a host window covers painting,
 * invalidation and erasing the cursor. Conversions between values and pixels are asked for after a
 * draw, since they depend on the rectangle drawn into.
 */
#include "workbench/display/frqplotwnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "drawrecorder.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"

namespace {

using platform::ui::DrawRecord;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kFrqPlotRed = RGB(255, 0, 0);
constexpr COLORREF kCyan = RGB(0, 255, 255);

// A spectrum of the test's own values.
class Spectra : public CSpectraWnd {
 public:
  // A flat 0.5 puts the bars half-way up the default Y range of 0 to 1. Tests replace the function
  // to place single outliers.
  std::function<float(float)> values = [](float) { return 0.5f; };
  // Every frequency passed to Eval, in order. An empty list proves that a window without a usable
  // range did not evaluate anything.
  std::vector<float> asked;
  float Eval(float frequency) override {
    asked.push_back(frequency);
    return values(frequency);
  }
  using CSpectraWnd::DrawCursor;
};

// The defaults give 11 grid points, 0 to 10, and thus ten bars. In a plot 720 pixels wide one step
// takes 72 pixels, the figure used in the geometry tests.
struct Layout {
  DWORD style = 0x01;
  float xMin = 0, xMax = 10;
  float yMin = 0, yMax = 1;
  float first = 0, last = 10, step = 1;
  unsigned xDivisions = 5, yDivisions = 2;
  float xAxis = 0, yAxis = 0;
};

// Hands all settings to the window. It runs before the first draw or before the window is created,
// so nothing is drawn with half of them.
void FrqPlotApply(CSpectraWnd& w, const Layout& s) {
  w.SetStyle(s.style);
  w.SetXRange(s.xMin, s.xMax);
  w.SetYRange(s.yMin, s.yMax);
  w.SetXAxis(s.xAxis, s.xDivisions);
  w.SetYAxis(s.yAxis, s.yDivisions);
  w.SetDataRange(s.first, s.last, s.step);
}

// The suite's one configuration for a rate of 128 Hz.
Layout SuiteSetup() {
  Layout s;
  s.style = 0x79;
  // 64 Hz is half of the 128 Hz rate. With a step of 1 this gives 65 grid points, and with eight
  // divisions a tick every 8 Hz.
  s.xMax = 64;
  s.last = 64;
  s.xDivisions = 8;
  return s;
}

std::vector<DrawRecord> RecordsOfKind(const std::vector<DrawRecord>& records, DrawRecord::Kind kind) {
  std::vector<DrawRecord> out;
  for (const auto& r : records)
    if (r.kind == kind) out.push_back(r);
  return out;
}
std::vector<CRect> Fills(const std::vector<DrawRecord>& records, COLORREF color) {
  std::vector<CRect> out;
  for (const auto& r : RecordsOfKind(records, DrawRecord::Kind::FillRect))
    if (r.brush.color == color) out.push_back(CRect(r.rect));
  return out;
}
// The text must match completely, including the blank the window puts after its label. The result
// points into the records passed in and lives no longer than they do.
const DrawRecord* FindText(const std::vector<DrawRecord>& records, const std::string& text) {
  for (const auto& r : records)
    if (r.kind == DrawRecord::Kind::Text && r.text == text) return &r;
  return nullptr;
}
// The fill whose left edge is at x, or null.
const CRect* FillAt(const std::vector<CRect>& fills, int x) {
  for (const CRect& r : fills)
    if (r.left == x) return &r;
  return nullptr;
}

// Drawn into a rectangle of 1000 x 1000 pixels: plot left 180, width 720, bottom 850, height 670 (the Y
// maximum at 180), clamp line 170, arrow size 30.
std::vector<DrawRecord> DrawSpectra(Spectra& w, const Layout& s, bool printing = false) {
  // Each call records into a new device context, so the result holds one draw alone. The window
  // keeps the geometry, and callers can convert values to pixels afterwards.
  FrqPlotApply(w, s);
  wbtest::RecordingDC rec;
  rec.dc.m_bPrinting = printing;
  rec.dc.SetBkMode(TRANSPARENT);  // as the window paints
  w.DrawGraph(CRect(0, 0, 1000, 1000), &rec.dc);
  return rec.Records();
}

TEST(SpectraGeometry, ClampsValuesAboveThePlotAndMarksThem) {
  Spectra w;
  // One value just above the Y maximum of 1, one below the minimum of 0, and the rest in the
  // middle.
  w.values = [](float f) { return f == 2 ? 1.01f : f == 6 ? -0.5f : 0.5f; };
  std::vector<DrawRecord> records = DrawSpectra(w, Layout{});
  std::vector<CRect> bars = Fills(records, kBlack);
  // 1.01 lies under the clamp line: drawn at 173, no marker, no text.
  ASSERT_NE(FillAt(bars, 180 + 2 * 72), nullptr);
  // 850 - 1.01 * 670 is 173.3, so the bar ends three pixels below the clamp line at 170, in the
  // margin above the Y maximum at 180.
  EXPECT_EQ(*FillAt(bars, 180 + 2 * 72), CRect(324, 173, 396, 850));
  // Below the Y minimum: clamped to the plot bottom, the bar to the base line empty.
  EXPECT_EQ(FillAt(bars, 180 + 6 * 72), nullptr);
  // Ten bars less the empty one at 6.
  EXPECT_EQ(bars.size(), 9u);
  EXPECT_EQ(FindText(records, "Abgeschnitten"), nullptr);
  // The raw value at a grid point, truncated toward zero.
  EXPECT_EQ(w.GetAmplitude(2), 1);
  EXPECT_EQ(w.GetAmplitude(6), 0);
  for (const auto& line : RecordsOfKind(records, DrawRecord::Kind::Polyline)) EXPECT_NE(line.pen.color, kFrqPlotRed);

  // 1.2 would reach 850 - 1.2 * 670 = 46, above the clamp line, so the bar is cut at 170 and
  // marked.
  w.values = [](float f) { return f == 4 ? 1.2f : 0.5f; };
  records = DrawSpectra(w, Layout{});
  bars = Fills(records, kBlack);
  ASSERT_NE(FillAt(bars, 180 + 4 * 72), nullptr);
  EXPECT_EQ(FillAt(bars, 180 + 4 * 72)->top, 170);
  // The marker: at the height of the Y arrow's tip (170 - 3 * 30), one grid step (72 pixels) wide.
  std::vector<DrawRecord> red;
  for (const auto& line : RecordsOfKind(records, DrawRecord::Kind::Polyline))
    if (line.pen.color == kFrqPlotRed) red.push_back(line);
  ASSERT_EQ(red.size(), 1u);
  // 468 is 180 + 4 * 72, the left edge of the cut bar, and 540 is one step further.
  EXPECT_EQ(red[0].points.front().x, 468);
  EXPECT_EQ(red[0].points.front().y, 80);
  EXPECT_EQ(red[0].points.back().x, 540);
  EXPECT_EQ(red[0].points.back().y, 80);
  const DrawRecord* cut = FindText(records, "Abgeschnitten");
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->state.textColor, kFrqPlotRed);
  EXPECT_EQ(cut->points[0].x, 0);
  EXPECT_EQ(cut->points[0].y, 0);
}

TEST(SpectraGeometry, NeighboursOnOnePixelColumnStillGiveABarAndZeroDecibelsShowAsZero) {
  Spectra w;
  Layout narrow;
  // 720 pixels for 10000 Hz make 0.072 pixels per step, so most neighbouring grid points fall on
  // the same column. Without a minimum width of one pixel such bars would vanish.
  narrow.xMax = 10000;
  narrow.last = 20;
  for (const CRect& bar : Fills(DrawSpectra(w, narrow), kBlack)) EXPECT_EQ(bar.Width(), 1) << bar.left;

  // The range of 20 dB over 670 pixels gives 33.5 pixels per dB. Zero has no logarithm and is
  // drawn at 0 dB: 850 - 10 * 33.5 = 515.
  Layout decibel;
  decibel.style = 0x101;
  decibel.yMin = -10;
  decibel.yMax = 10;
  decibel.yAxis = -10;
  w.values = [](float f) { return f == 1 ? 0.0f : 10.0f; };
  const std::vector<CRect> bars = Fills(DrawSpectra(w, decibel), kBlack);
  ASSERT_NE(FillAt(bars, 180 + 72), nullptr);
  EXPECT_EQ(FillAt(bars, 180 + 72)->top, 515);  // 0 shown as 0, half-way up
  EXPECT_EQ(FillAt(bars, 180 + 144)->top, 180);  // 10 shown as 10 dB, the Y maximum
}

TEST(SpectraGeometry, AWindowWithoutARangeDrawsItsLabelAlone) {
  struct Case {
    const char* what;
    std::function<void(Layout&)> change;
  } cases[] = {
      {"no X divisions", [](Layout& s) { s.xDivisions = 0; }},
      {"no Y divisions", [](Layout& s) { s.yDivisions = 0; }},
      {"a step of 0", [](Layout& s) { s.step = 0; }},
      {"an empty Y range", [](Layout& s) { s.yMax = s.yMin; }},
      {"an empty X range", [](Layout& s) { s.xMax = s.xMin; }},
  };
  // Each case breaks one setting of an otherwise complete configuration, so each condition is
  // shown to be enough by itself.
  for (const Case& c : cases) {
    Spectra w;
    w.SetLabel("Etikett");
    Layout s = SuiteSetup();
    c.change(s);
    const std::vector<DrawRecord> records = DrawSpectra(w, s);
    // A single record means that no axis, tick or bar was drawn, and the empty list of frequencies
    // shows that the drawing stopped before the values were read.
    ASSERT_EQ(records.size(), 1u) << c.what;
    EXPECT_EQ(records[0].text, "Etikett ") << c.what;
    EXPECT_TRUE(w.asked.empty()) << c.what;
  }
}

class SpectraWindow : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    // A fixed screen size and resolution keep the pixel positions independent of the machine the
    // tests run on.
    platform::ui::SetScreen(1920, 1080, 96);
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 600, 400), nullptr, 0));
  }
  void TearDown() override {
    // The check covers a test that ended before the plot was created. The child goes before its
    // host, and the metrics are reset so that later tests do not inherit this screen.
    if (::IsWindow(w.m_hWnd)) w.DestroyWindow();
    host.DestroyWindow();
    uitest::PumpMessages();
    platform::ui::ResetSystemMetrics();
  }
  // The settings go in before Create, so the first paint already uses them. Painting at once gives
  // the tests valid geometry for their conversions.
  void Make(const Layout& s, int width = 400, int height = 300) {
    FrqPlotApply(w, s);
    ASSERT_TRUE(w.Create("Spektrum", WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), &host, 1));
    Paint();
  }
  void Paint() {
    w.UpdateWindow();
    uitest::PumpMessages();
  }
  // Invalidating the whole client area forces a full redraw. The recorder is in place before that,
  // otherwise the paint would go by unrecorded.
  std::vector<DrawRecord> Painted() {
    uitest::DrawingRecorder recorder(w.m_hWnd);
    w.Invalidate();
    Paint();
    return recorder.Records();
  }
  CWnd host;
  Spectra w;
};

TEST_F(SpectraWindow, TheSuitesConfigurationDrawsHertzBarsAndLabelledTicks) {
  Make(SuiteSetup(), 500, 300);
  const std::vector<DrawRecord> records = Painted();
  // 65 grid points, 64 bars one hertz wide that tile the plot.
  const std::vector<CRect> bars = Fills(records, kBlack);
  ASSERT_EQ(bars.size(), 64u);
  // Both edges are compared with converted grid values, so one bar ends exactly where the next
  // begins and rounding leaves neither gaps nor overlaps.
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(bars[i].left, w.XValueToClient(static_cast<float>(i))) << i;
    EXPECT_EQ(bars[i].right, w.XValueToClient(static_cast<float>(i + 1))) << i;
    EXPECT_EQ(bars[i].top, w.YValueToClient(0.5f)) << i;
    EXPECT_EQ(bars[i].bottom, w.YValueToClient(0)) << i;
  }
  std::vector<std::string> texts;
  for (const auto& r : RecordsOfKind(records, DrawRecord::Kind::Text)) texts.push_back(r.text);
  // Eight X divisions give nine ticks but five labels, every second one, padded to three
  // characters. The last text is the empty window label with its trailing blank.
  EXPECT_EQ(texts, (std::vector<std::string>{"  0", " 16", " 32", " 48", " 64", "0.00", "0.50", "1.00", " "}));
  // The Y labels end at the tick's left end and stand centred on it: plot bottom 255, height 201, ticks
  // at 255, 154 and 54; font height 30; Y axis at 90, tick length 10.
  const int ticks[] = {255, 154, 54};
  const char* labels[] = {"0.00", "0.50", "1.00"};
  for (int k = 0; k < 3; ++k) {
    const DrawRecord* label = FindText(records, labels[k]);
    ASSERT_NE(label, nullptr);
    // The record gives the text's left end, so the sum of the character advances is needed to find
    // the right one: 90 - 10 = 80.
    const int width = std::accumulate(label->advances.begin(), label->advances.end(), 0);
    EXPECT_EQ(label->points[0].x + width, 80) << labels[k];
    EXPECT_NEAR(label->points[0].y, ticks[k] - 15, 3) << labels[k];
  }
  unsigned xIncrement = 0, yIncrement = 0;
  w.GetIncrement(xIncrement, yIncrement);
  // The plot is 500 * 0.72 = 360 pixels wide and 300 * 0.67 = 201 high. The Y increment is a whole
  // number, 201 / 2 = 100.
  EXPECT_EQ(xIncrement, 360u / 8);
  EXPECT_EQ(yIncrement, 201u / 2);
}

TEST(SpectraBands, OverlapsAreGreyAndTheTotalBandNeverIs) {
  const float lows[] = {0, 4, 3, 0};
  const float highs[] = {4, 8, 5, 30};
  const COLORREF colors[] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(200, 200, 0)};
  Spectra w;
  w.SetBandColors(4, lows, highs, colors);
  // The index counts from 1, so 4 is the last band, 0 to 30.
  w.SetTotalBandIndex(4);
  Layout s;
  s.style = 0x02;
  s.xMax = 40;
  s.last = 40;
  // Draws anew on each call, so later changes to the colours take effect, and looks for the bar
  // that starts at the frequency's column.
  auto colorAt = [&](float f) -> COLORREF {
    const std::vector<DrawRecord> records = DrawSpectra(w, s);
    for (const auto& r : RecordsOfKind(records, DrawRecord::Kind::FillRect))
      if (r.rect.left == w.XValueToClient(f)) return r.brush.color;
    return CLR_INVALID;
  };
  // 3 Hz lies in the first and the third band, which makes it grey. 6 Hz is in the second alone,
  // and the total band covering it does not count as an overlap. 10 Hz has the total band alone
  // and shows its colour, and 35 Hz lies in no band and stays black.
  EXPECT_EQ(colorAt(3), RGB(127, 127, 127));
  EXPECT_EQ(colorAt(6), RGB(0, 200, 0));
  EXPECT_EQ(colorAt(10), RGB(200, 200, 0));
  EXPECT_EQ(colorAt(35), kBlack);

  unsigned count = 0;
  float* ownLows = nullptr;
  float* ownHighs = nullptr;
  COLORREF* ownColors = nullptr;
  w.GetBandColors(count, ownLows, ownHighs, ownColors);
  ASSERT_EQ(count, 4u);
  // The window works on copies, so the arrays passed to SetBandColors need not outlive the call.
  EXPECT_NE(ownColors, colors);
  EXPECT_EQ(std::vector<float>(ownHighs, ownHighs + 4), std::vector<float>(highs, highs + 4));
  // They are the window's: a change through them is what it draws.
  ownColors[1] = RGB(1, 2, 3);
  EXPECT_EQ(colorAt(6), RGB(1, 2, 3));
}

TEST(SpectraCursor, SnapsToTheNearestGridPoint) {
  Spectra w;
  Layout s;
  // 720 Hz over 720 pixels makes pixel offsets equal to frequencies, while the grid of step 2 ends
  // at 100.
  s.xMax = 720;
  s.last = 100;
  s.step = 2;
  DrawSpectra(w, s);  // one hertz a pixel from x = 180
  EXPECT_EQ(w.ClientToXValue(181), 2.0f);  // half-way between 0 and 2: the upper
  EXPECT_EQ(w.ClientToXValue(180 + 6), 6.0f);
  EXPECT_EQ(w.ClientToXValue(180 + 9), 10.0f);
  EXPECT_EQ(w.ClientToXValue(180 + 150), 150.0f);  // beyond the grid: unchanged
  // Left of the plot the value is neither raised to the axis minimum nor to the first grid point.
  EXPECT_EQ(w.ClientToXValue(170), -10.0f);
}

TEST(SpectraCursor, PlainOnAPrinterWithTheTitleAndUnderXorOnTheScreenWithout) {
  for (const bool printing : {false, true}) {
    Spectra w;
    w.SetTitle("Titel");
    Layout s = SuiteSetup();
    FrqPlotApply(w, s);
    wbtest::RecordingDC rec;
    rec.dc.m_bPrinting = printing;
    w.DrawGraph(CRect(0, 0, 1000, 1000), &rec.dc);
    const DrawRecord* title = FindText(rec.Records(), "Titel");
    if (printing) {
      ASSERT_NE(title, nullptr);
      EXPECT_EQ(title->points[0].x, 500);
      EXPECT_EQ(title->points[0].y, 0);
    } else {
      EXPECT_EQ(title, nullptr);
    }
    // Drops the strokes of the plot itself, so that the two arms of the cross are the only lines
    // left to count.
    rec.recorder->Clear();
    w.DrawCursor(&rec.dc, 10);
    const std::vector<DrawRecord> strokes = rec.Of(DrawRecord::Kind::Polyline);
    ASSERT_EQ(strokes.size(), 2u) << printing;
    const int cx = w.XValueToClient(10);
    const int cy = w.YValueToClient(0.5f);
    for (const auto& stroke : strokes) {
      // On the screen, XOR lets a second stroke erase the first. Paper needs no erasing, and the
      // cross is drawn plainly in its own colour.
      EXPECT_EQ(stroke.state.rop2, printing ? R2_COPYPEN : R2_XORPEN);
      EXPECT_EQ(stroke.pen.color, kCyan);
      EXPECT_EQ(stroke.pen.width, 2);
    }
    EXPECT_EQ(CPoint(strokes[0].points.front()), CPoint(cx - 7, cy));
    EXPECT_EQ(CPoint(strokes[1].points.front()), CPoint(cx, cy - 7));
  }
}

TEST(SpectraPrinting, PrintsIntoThePrintRectangleWithAFontOfItsSize) {
  Spectra w;
  w.SetTitle("Titel");
  FrqPlotApply(w, SuiteSetup());
  wbtest::RecordingDC rec;
  rec.dc.m_bPrinting = TRUE;
  rec.dc.SetBkMode(TRANSPARENT);
  CPrintInfo info;
  // The page is again 1000 x 1000 but shifted by 100 and 200, so the expected positions are the
  // usual ones plus that offset.
  const CRect page(100, 200, 1100, 1200);
  // Stores the page in the print info, from which OnPrint takes its rectangle. The calls must keep
  // the order begin, print, end.
  w.OnBeginPrinting(&rec.dc, &info, page);
  EXPECT_EQ(info.m_rectDraw, page);
  w.OnPrint(&rec.dc, &info);
  w.OnEndPrinting(&rec.dc, &info);
  // The title from the middle of the top edge; the Y maximum's label in a font a tenth of the page high.
  const DrawRecord* title = FindText(rec.Records(), "Titel");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->points[0].x, 600);
  EXPECT_EQ(title->points[0].y, 200);
  const DrawRecord* top = FindText(rec.Records(), "1.00");
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->font.faceName, "Arial");
  EXPECT_EQ(top->font.family, "Liberation Sans");
  // The bars stand on the page's X axis: plot bottom 850 below the page's top.
  const std::vector<CRect> bars = Fills(rec.Records(), kBlack);
  ASSERT_EQ(bars.size(), 64u);
  EXPECT_EQ(bars[0].bottom, 200 + 850);
  EXPECT_EQ(bars[0].left, 100 + 180);
}

TEST_F(SpectraWindow, ShowingTwiceLeavesOneCrossAndHidingRestoresEveryPixel) {
  Make(SuiteSetup());
  const uitest::WindowPicture before = uitest::GrabWindow(w.m_hWnd);
  w.ShowCursor(10);
  // Showing the cursor at 20 must first erase the one at 10. A leftover cross would be caught
  // below as a changed pixel away from the new centre.
  w.ShowCursor(20);
  const uitest::WindowPicture shown = uitest::GrabWindow(w.m_hWnd);
  const int cx = w.XValueToClient(20);
  const int cy = w.YValueToClient(0.5f);
  int changed = 0;
  for (int y = 0; y < before.height; ++y) {
    for (int x = 0; x < before.width; ++x) {
      if (shown.At(x, y) == before.At(x, y)) continue;
      ++changed;
      // The arms reach 7 pixels from the centre, and the pen of width 2 may add one more.
      EXPECT_TRUE(std::abs(x - cx) <= 8 && std::abs(y - cy) <= 8) << x << ", " << y;
    }
  }
  // Guards against a cursor that draws nothing, which would pass the position check without a
  // single comparison.
  EXPECT_GT(changed, 20);
  w.HideCursor();
  const uitest::WindowPicture after = uitest::GrabWindow(w.m_hWnd);
  EXPECT_EQ(after.pixels, before.pixels);

  // A cursor beyond the last grid frequency draws nothing, and hiding it nothing either.
  uitest::DrawingRecorder recorder(w.m_hWnd);
  w.ShowCursor(64.5f);
  w.HideCursor();
  EXPECT_TRUE(recorder.Records().empty());
}

TEST_F(SpectraWindow, ALabelInvalidatesTheStripAboveHalfTheClampLine) {
  Make(SuiteSetup(), 400, 300);
  // Clears the update region, so that what is read afterwards comes from SetLabel alone.
  w.ValidateRect(nullptr);
  w.SetLabel("1.00Hz, 0.50");
  CRect update;
  w.GetUpdateRect(&update);
  // The clamp line is at 17 percent of the height: 51 of 300 pixels, and half of that is 25 in
  // whole pixels.
  EXPECT_EQ(update, CRect(0, 0, 400, 51 / 2));
  EXPECT_EQ(w.GetLabel(), "1.00Hz, 0.50");
  const std::vector<DrawRecord> records = Painted();
  const DrawRecord* label = FindText(records, "1.00Hz, 0.50 ");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->state.textColor, RGB(0, 0, 255));
  const int width = std::accumulate(label->advances.begin(), label->advances.end(), 0);
  // The label, with its trailing blank, ends at the right edge of the client area.
  EXPECT_EQ(label->points[0].x + width, 400);
}

TEST_F(SpectraWindow, WithoutDivisionsItPaintsItsBackgroundAndLabelOnly) {
  Layout s = SuiteSetup();
  s.xDivisions = 0;
  w.SetLabel("leer");
  Make(s);
  const std::vector<DrawRecord> records = Painted();
  // The background arrives as one block copy, followed by the label. The label was set before the
  // window existed and must survive its creation.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].kind, DrawRecord::Kind::Blt);
  EXPECT_EQ(records[1].text, "leer ");
  EXPECT_TRUE(w.asked.empty());
}

}  // namespace
