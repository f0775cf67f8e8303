#include "workbench/plot/3dbasewnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/docview.h"
#include "platform/ui/frame.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/preview.h"
#include "platform/ui/rasterbackend.h"
#include "platform/ui/testdriver.h"
#include "plotwindowtest.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/environment.h"

namespace {

using plottest::g_asserts;

constexpr COLORREF kWhite = RGB(255, 255, 255);

// A 3D window as a deriving program makes it: the value at (x, y) is computed from both, unless the test
// gives values of its own; the spectrum holds the values of the displayed X values inside the data.
class Test3dWnd : public C3dSpecBaseWnd {
 public:
  std::function<double(double x, double y)> values;
  int spectra = 0;
  std::vector<double> fetched;

  double GetZValue(double x, double y) override { return values ? values(x, y) : x + 100 * y; }
  const float* GetSpectrum(double y) override {
    ++spectra;
    fetched.push_back(y);
    m_spectrum.clear();
    double x = m_dXMin;
    for (UINT k = 0; k < GetXRangeSize(); ++k, x += m_dXDataStep)
      if (IsXYValid(x, y)) m_spectrum.push_back(static_cast<float>(GetZValue(x, y)));
    return m_spectrum.data();
  }

  // Labels "x<value>" and "r<value>"; the annotated row.
  const char* FormatXValue(double x) override {
    m_label.Format("x%g", x);
    return m_label;
  }
  const char* FormatYValue(double y) override {
    m_label.Format("r%g", y);
    return m_label;
  }
  BOOL IsAnnotation(double y) override { return y == annotated; }
  BOOL GetSpecEdgeMarkForLastY(double& x) override {
    x = edge;
    return !std::isnan(edge);
  }
  BOOL AGIsYToShow(double y) override { return y != hidden; }
  double annotated = -1;
  double edge = std::nan("");
  double hidden = -1;

  using C3dSpecBaseWnd::CDSAColorIndex;
  using C3dSpecBaseWnd::RedrawCoordinates;
  using C3dSpecBaseWnd::Cell;
  using C3dSpecBaseWnd::GetCells;
  using C3dSpecBaseWnd::DYTonY;
  using C3dSpecBaseWnd::GetLogicalNet;
  using C3dSpecBaseWnd::GetPenIndex;
  using C3dSpecBaseWnd::NYTodY;
  using C3dSpecBaseWnd::UpdateScrollSettings;
  double ScrollRest(bool density) const { return density ? m_dCDSAScrollRest : m_dAGScrollRest; }
  void SetScrollRests(double rest) { m_dCDSAScrollRest = m_dAGScrollRest = rest; }
  BOOL DataValid() const { return m_bDataValid; }
  BOOL CursorShown() const { return m_bCursorShown; }
  BOOL Cursor2Shown() const { return m_bCursor2Shown; }
  double AGZMin() const { return m_dAGZMin; }
  using C3dSpecBaseWnd::AGPrAdjustZScale;
  using C3dSpecBaseWnd::PrCDSASetMapModes;
  using C3dSpecBaseWnd::PrGetPxlToXUnitRatio;
  using C3dSpecBaseWnd::PrGetXAxisPlacement;
  using C3dSpecBaseWnd::PrGetYAxisPlacement;
  using C3dSpecBaseWnd::ScrToPr;

 private:
  std::vector<float> m_spectrum;
  CString m_label;
};

class ThreeDWindow : public plottest::WindowTest<Test3dWnd> {
 protected:
  ThreeDWindow() : WindowTest("3dbase") {}
  // The window with a client area of width x height, the X data and view 0 to xMax in steps of 1, and
  // the Y view yMin to yMax over the data 0 to yDataMax (step 1).
  void Make(int width, int height, DWORD style, double xMax, double yDataMax, double yMin, double yMax,
            DWORD windowStyle = 0) {
    window.SetStyle(style);
    window.SetZScale(0, 30);
    window.SetXDataRange(0, xMax, 1);
    window.SetXRange(0, xMax);
    window.SetYDataRange(0, yDataMax, 1, FALSE, FALSE);
    window.SetYRange(yMin, yMax);
    ASSERT_TRUE(window.Create("3d", WS_CHILD | WS_VISIBLE | windowStyle, CRect(0, 0, width, height), &host, 1));
    Paint();
  }
  // Whether the invalid region of the window is exactly the union of the rectangles.
  bool InvalidIs(const std::vector<CRect>& rects) {
    CRgn invalid;
    invalid.CreateRectRgn(0, 0, 0, 0);
    window.GetUpdateRgn(&invalid);
    CRgn expected;
    expected.CreateRectRgn(0, 0, 0, 0);
    for (const CRect& r : rects) {
      CRgn part;
      part.CreateRectRgnIndirect(&r);
      expected.CombineRgn(&expected, &part, RGN_OR);
    }
    return invalid.EqualRgn(&expected);
  }
  // The window of the pictures, 400 x 300 over 40 spectra of 40 values showing the rows 0 to yMax, with
  // both bands and labels, a band colouring, an annotated spectrum and a spectral edge.
  void MakePictured(DWORD mode, double yMax) {
    const double limits[] = {10, 25};
    const COLORREF bands[] = {RGB(0, 0, 200), RGB(0, 150, 0), RGB(200, 0, 0)};
    window.values = [](double x, double y) { return 15 + 12 * std::sin(x * 0.2 + y * 0.4) * std::cos(x * 0.05); };
    window.annotated = 12;
    window.edge = 20;
    window.AGSetBandColors(3, limits, bands);
    window.SetNumXTicks(3);
    window.SetNumYTicks(4);
    Make(400, 300, mode | S3DS_COLOR | S3DS_XAXIS | S3DS_YAXIS | S3DS_XLABELS | S3DS_YLABELS, 39, 39, 0, yMax);
    window.SetXAxisPlacement(mode == S3DS_AG ? 20 : 30);
  }
  std::pair<int, int> ScrollRange() {
    int min = -1;
    int max = -1;
    window.GetScrollRange(SB_VERT, &min, &max);
    return {min, max};
  }
};

TEST_F(ThreeDWindow, NewWindowAndSharedScales) {
  EXPECT_EQ(window.GetStyle(), 0x41u);
  EXPECT_EQ(window.GetNumXTicks(), 2u);
  EXPECT_EQ(window.GetNumYTicks(), 2u);
  EXPECT_EQ(window.GetXAxisPlacement(), 20u);
  EXPECT_EQ(window.GetYAxisPlacement(), 40u);
  double min = 0, max = 0, step = 0;
  window.GetYDataRange(min, max, step);
  EXPECT_EQ(step, 1.0);
  ASSERT_EQ(window.CDSAGetNumColScale(), 30u);
  ASSERT_EQ(window.CDSAGetNumGrayScale(), 32u);
  std::vector<COLORREF> colours(30), greys(32);
  window.CDSAGetColorScale(colours.data());
  window.CDSAGetGrayScale(greys.data());
  EXPECT_EQ(colours.front(), 0x0000000Bu);
  EXPECT_EQ(colours[12], 0x00000BFFu);
  EXPECT_EQ(colours.back(), 0x00AFFFFFu);
  EXPECT_EQ(greys.front(), RGB(240, 240, 240));
  EXPECT_EQ(greys[1], RGB(233, 233, 233));
  EXPECT_EQ(greys.back(), RGB(15, 15, 15));

  EXPECT_EQ(g_asserts, 0);
}

// The scales live from the first window to the last; a later first window builds the defaults again.
TEST(ThreeDScales, FirstWindowBuildsLastFrees) {
  auto first = std::make_unique<Test3dWnd>();
  auto second = std::make_unique<Test3dWnd>();
  const COLORREF two[] = {RGB(1, 2, 3), RGB(4, 5, 6)};
  second->CDSASetColorScale(2, two);
  EXPECT_EQ(first->CDSAGetNumColScale(), 2u);
  second.reset();
  EXPECT_EQ(first->CDSAGetNumColScale(), 2u);
  first.reset();
  Test3dWnd later;
  ASSERT_EQ(later.CDSAGetNumColScale(), 30u);
  std::vector<COLORREF> colours(30);
  later.CDSAGetColorScale(colours.data());
  EXPECT_EQ(colours.back(), 0x00AFFFFFu);
}

TEST_F(ThreeDWindow, ColourScaleRepaintsTheCallerAndRecoloursTheOthers) {
  Make(200, 100, S3DS_CDSA, 9, 9, 0, 9);
  Test3dWnd other;
  ASSERT_TRUE(other.Create("other", WS_CHILD | WS_VISIBLE, CRect(0, 200, 200, 300), &host, 2));
  other.UpdateWindow();
  uitest::PumpMessages();
  const COLORREF three[] = {RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0)};
  window.CDSASetColorScale(3, three);
  EXPECT_TRUE(InvalidIs({CRect(0, 0, 200, 100)}));
  CRect update;
  EXPECT_FALSE(other.GetUpdateRect(&update));
  std::vector<COLORREF> seen(3);
  other.CDSAGetColorScale(seen.data());
  EXPECT_EQ(seen, std::vector<COLORREF>(std::begin(three), std::end(three)));
  other.DestroyWindow();
}

TEST_F(ThreeDWindow, GridAndRowIndices) {
  UINT nx = 0, ny = 0;
  window.SetXRange(3, 3);
  window.SetYRange(5, 5);
  window.GetLogicalNet(nx, ny);
  EXPECT_EQ(nx, 2u);
  EXPECT_EQ(ny, 2u);
  window.SetXDataRange(0, 10, 0.5);
  window.SetXRange(0, 10);
  EXPECT_EQ(window.GetXRangeSize(), 21u);
  window.GetLogicalNet(nx, ny);
  EXPECT_EQ(nx, 42u);

  // Against the counting loop, over 100,000 rows of fractional steps from a base that is not 0.
  for (const double s : {0.1, 0.3, 1.0 / 3, 0.7}) {
    window.SetYDataRange(2.5, 2.5 + 100000 * s, s, TRUE, FALSE);
    window.SetYRange(2.5 + 10 * s, 2.5 + 20 * s);
    EXPECT_EQ(window.DYTonY(2.5 - s / 2), -1);
    EXPECT_EQ(window.DYTonY(2.5 + 100001 * s), -1);
    int n = 0;
    for (int i = 0; i < 100000; ++i) {
      const double y = 2.5 + i * s + (i % 3) * s / 3;
      while (2.5 + (n + 1) * s <= y) ++n;
      ASSERT_EQ(window.DYTonY(y), n) << "step " << s << " row " << i;
      ASSERT_LE(window.NYTodY(window.DYTonY(y)), y);
    }
  }
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(ThreeDWindow, ExtendingDataBeyondTheViewInvalidatesNothing) {
  Make(200, 100, S3DS_CDSA, 9, 20, 5, 10);
  window.SetYDataRange(0, 21, 1, FALSE, FALSE);
  CRect update;
  EXPECT_FALSE(window.GetUpdateRect(&update));
  // A view no longer inside the data repaints everything.
  window.SetYDataRange(0, 8, 1, FALSE, FALSE);
  EXPECT_TRUE(InvalidIs({CRect(0, 0, 200, 100)}));
}

TEST_F(ThreeDWindow, AppendingRefreshesTheNewRowAndTheLabels) {
  // Density: plot 400 x 200 right of the Y band and above the X band; rows 20 pixels high.
  Make(440, 220, S3DS_CDSA | S3DS_XAXIS | S3DS_YAXIS, 9, 5, 0, 9);
  window.SetYDataRange(0, 6, 1, FALSE, FALSE);
  EXPECT_TRUE(InvalidIs({CRect(40, 119, 440, 141), CRect(0, 0, 40, 220)}));
  Paint();
  // Without the Y band only the row.
  window.SetStyle(S3DS_CDSA);
  Paint();
  window.SetYDataRange(0, 7, 1, FALSE, FALSE);
  EXPECT_TRUE(InvalidIs({CRect(0, 153, 440, 177)}));
  Paint();
  window.DestroyWindow();

  // Amplitude: 10 rows of 20 pixels on 200; the values rise with x from z min to z max of the row's band.
  window.values = [](double x, double) { return x; };
  Make(100, 200, S3DS_AG, 9, 5, 0, 9);
  window.SetZScale(0, 9);
  Paint();
  window.SetYDataRange(0, 6, 1, FALSE, FALSE);
  // Row 6: z high = 9 * 7, z low = -9 * 4, band 120 to 140: x = 0 lies on 140, x = 9 on 120.
  EXPECT_TRUE(InvalidIs({CRect(0, 119, 100, 141)}));
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(ThreeDWindow, ScrollBar) {
  // All data visible: the range is 0..0.
  Make(200, 260, S3DS_CDSA, 9, 20, 0, 25, WS_VSCROLL);
  EXPECT_EQ(ScrollRange(), std::make_pair(0, 0));

  window.SetYDataRange(0, 99, 1, FALSE, FALSE);
  EXPECT_EQ(ScrollRange(), std::make_pair(0, 74));
  EXPECT_EQ(window.GetScrollPos(SB_VERT), 0);
  // 26 visible rows: a line is 2 rows, a page 26.
  window.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
  double min = 0, max = 0;
  window.GetYRange(min, max);
  EXPECT_EQ(min, 2);
  EXPECT_EQ(max, 27);
  EXPECT_EQ(window.GetScrollPos(SB_VERT), 2);
  window.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
  window.GetYRange(min, max);
  EXPECT_EQ(min, 28);
  window.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 60), 0);
  window.GetYRange(min, max);
  EXPECT_EQ(min, 28);
  window.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 60), 0);
  window.GetYRange(min, max);
  EXPECT_EQ(min, 60);
  EXPECT_EQ(max, 85);

  // The keys act as their scroll codes.
  struct Key {
    UINT key;
    double first;
  };
  const Key keys[] = {{VK_NEXT, 74}, {VK_PRIOR, 48}, {VK_HOME, 0}, {VK_DOWN, 2}, {VK_END, 74}, {VK_UP, 72}};
  for (const Key& k : keys) {
    window.SendMessage(WM_KEYDOWN, k.key, 0);
    window.GetYRange(min, max);
    EXPECT_EQ(min, k.first) << k.key;
    EXPECT_EQ(max, k.first + 25) << k.key;
  }
  // 4 visible rows: a line is 1 row.
  window.SetYRange(10, 13);
  window.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
  window.GetYRange(min, max);
  EXPECT_EQ(min, 9);
  EXPECT_EQ(max, 12);
  // At the top, up does nothing.
  window.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
  window.SendMessage(WM_KEYDOWN, VK_UP, 0);
  window.GetYRange(min, max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(ThreeDWindow, StyleChangeRescalesTheXBandAndResetsTheRests) {
  window.SetScrollRests(0.4);
  window.SetStyle(S3DS_AG);
  EXPECT_EQ(window.GetXAxisPlacement(), 6u);
  EXPECT_EQ(window.ScrollRest(true), 0);
  EXPECT_EQ(window.ScrollRest(false), 0);
  window.SetScrollRests(0.4);
  window.SetStyle(S3DS_CDSA);
  EXPECT_EQ(window.GetXAxisPlacement(), 18u);
  EXPECT_EQ(window.ScrollRest(true), 0);
  // The same mode again keeps both.
  window.SetScrollRests(0.4);
  window.SetStyle(S3DS_CDSA | S3DS_COLOR);
  EXPECT_EQ(window.GetXAxisPlacement(), 18u);
  EXPECT_EQ(window.ScrollRest(true), 0.4);
}

TEST_F(ThreeDWindow, ValuesUnderAPixel) {
  // X 0 to 9 on 400 pixels right of the 40-pixel band: 40 pixels a column.
  Make(440, 220, S3DS_CDSA | S3DS_YAXIS | S3DS_XAXIS, 9, 9, 0, 9);
  EXPECT_EQ(window.ClientToXValue(10), 0);
  EXPECT_EQ(window.ClientToXValue(40), 0);
  EXPECT_EQ(window.ClientToXValue(79), 0);
  EXPECT_EQ(window.ClientToXValue(80), 1);
  EXPECT_EQ(window.ClientToXValue(439), 9);
  EXPECT_EQ(window.ClientToXValue(440), 9);
  EXPECT_EQ(window.ClientToXValue(1000), 9);
  // Y 0 to 9 on 200 pixels above the X band.
  EXPECT_EQ(window.ClientToYValue(-3), 0);
  EXPECT_EQ(window.ClientToYValue(19), 0);
  EXPECT_EQ(window.ClientToYValue(20), 1);
  EXPECT_EQ(window.ClientToYValue(199), 9);
  EXPECT_EQ(window.ClientToYValue(205), 9);
  window.DestroyWindow();

  // 30 X values on 10 pixels: 3 a column; the greatest of x's column from x on, and the first X holding it.
  window.values = [](double x, double) {
    const double v[] = {1, 5, 5, 2, 9, 3, 7, 7, 7, 0, 0, 0};
    return x < 12 ? v[static_cast<int>(x)] : 0.0;
  };
  Make(10, 10, S3DS_CDSA, 29, 9, 0, 9);
  EXPECT_TRUE(window.IsMoreXDataThenPixels());
  // Columns: floor((x + 1) / 3): {0, 1}, {2, 3, 4}, {5, 6, 7}, {8, 9, 10}.
  EXPECT_EQ(window.GetAmpForCursor(0, 0), 5);
  EXPECT_EQ(window.GetCorrectedX(0, 0), 1);
  EXPECT_EQ(window.GetAmpForCursor(2, 0), 9);
  EXPECT_EQ(window.GetCorrectedX(2, 0), 4);
  EXPECT_EQ(window.GetAmpForCursor(3, 0), 9);
  EXPECT_EQ(window.GetCorrectedX(5, 0), 6);  // 7 first at 6, not again at 7
  EXPECT_EQ(window.GetAmpForCursor(7, 0), 7);
  EXPECT_EQ(window.GetCorrectedX(9, 0), 9);
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(ThreeDWindow, CellsOfARow) {
  // 512 X values on 256 pixels: positions 1 and 2, 3 and 4, ... 509 and 510 share a pixel column.
  window.values = [](double x, double) { return static_cast<int>(x) % 3; };
  Make(256, 50, S3DS_CDSA, 511, 9, 0, 9);
  std::vector<Test3dWnd::Cell> cells;
  window.GetCells(2, window.GetSpectrum(2), cells);
  ASSERT_EQ(cells.size(), 257u);
  EXPECT_EQ(cells.front().first, 0u);
  EXPECT_EQ(cells.front().last, 0u);
  EXPECT_EQ(cells.back().first, 511u);
  EXPECT_EQ(cells.back().last, 511u);
  for (size_t i = 1; i + 1 < cells.size(); ++i) {
    const Test3dWnd::Cell& c = cells[i];
    ASSERT_EQ(c.first, 2 * i - 1);
    ASSERT_EQ(c.last, 2 * i);
    ASSERT_EQ(c.lastX, c.last);
    ASSERT_TRUE(c.hasValue);
    ASSERT_EQ(c.value, std::max(c.first % 3, c.last % 3)) << i;
  }
  window.DestroyWindow();

  // 200 X values on 256 pixels: nothing merges; positions outside the X data have no value and take no
  // element of the spectrum.
  window.values = nullptr;
  Make(256, 50, S3DS_CDSA, 199, 9, 0, 9);
  window.SetXRange(-3, 196);
  window.GetCells(4, window.GetSpectrum(4), cells);
  ASSERT_EQ(cells.size(), 200u);
  for (UINT k = 0; k < 200; ++k) {
    ASSERT_EQ(cells[k].first, k);
    ASSERT_EQ(cells[k].last, k);
    ASSERT_EQ(cells[k].hasValue, k >= 3);
    if (k >= 3) {
      ASSERT_EQ(cells[k].value, (k - 3.0) + 400);
    }
  }
  EXPECT_EQ(g_asserts, 0);
}

// The axes as a recording of their drawing on a context of the window.
class ThreeDAxes : public ThreeDWindow {
 protected:
  std::vector<platform::ui::DrawRecord> Axes() {
    uitest::DrawingRecorder recorder(window.m_hWnd);
    {
      CClientDC dc(&window);
      UINT nx = 0, ny = 0;
      window.GetLogicalNet(nx, ny);
      window.RedrawCoordinates(&dc, nx / 2, ny / 2);
    }
    return recorder.Records();
  }
  // A text's width in the window's own font (the context's font when the window names none).
  int TextWidth(const std::string& text) {
    CClientDC dc(&window);
    CFont* font = window.GetFont();
    CFont* previous = font ? dc.SelectObject(font) : nullptr;
    const int width = dc.GetTextExtent(text.c_str(), static_cast<int>(text.size())).cx;
    if (previous) dc.SelectObject(previous);
    return width;
  }
  static bool Has(const std::vector<std::pair<CPoint, CPoint>>& lines, CPoint a, CPoint b) {
    return std::find(lines.begin(), lines.end(), std::make_pair(a, b)) != lines.end();
  }
  static std::vector<std::string> TextsOf(const std::vector<platform::ui::DrawRecord>& records) {
    std::vector<std::string> texts;
    for (const platform::ui::DrawRecord* r : plottest::Texts(records)) texts.push_back(r->text);
    return texts;
  }
};

TEST_F(ThreeDAxes, BothBands) {
  // 440 x 220: plot 400 x 200 from x 40; 10 columns of 40 pixels, 10 rows of 20; data up to row 5.
  Make(440, 220, S3DS_CDSA | S3DS_COLOR | S3DS_XAXIS | S3DS_YAXIS | S3DS_XLABELS | S3DS_YLABELS, 9, 5, 0, 9);
  window.SetZScale(0, 12);
  window.annotated = 2;
  const auto records = Axes();
  const auto lines = plottest::Lines(records);
  EXPECT_TRUE(Has(lines, {39, 0}, {39, 200}));
  EXPECT_TRUE(Has(lines, {39, 200}, {440, 200}));
  // X ticks at the centres of the first and last column, less a pixel; Z ticks under the colour bar.
  EXPECT_TRUE(Has(lines, {59, 200}, {59, 206}));
  EXPECT_TRUE(Has(lines, {419, 200}, {419, 206}));
  EXPECT_TRUE(Has(lines, {40, 214}, {40, 220}));
  EXPECT_TRUE(Has(lines, {439, 214}, {439, 220}));
  // Y ticks at the first and the last row's centre.
  EXPECT_TRUE(Has(lines, {39, 10}, {33, 10}));
  EXPECT_TRUE(Has(lines, {39, 190}, {33, 190}));
  // The colour bar: 30 entries over 400 pixels from x 40, the middle third of the band.
  std::vector<CRect> first;
  for (const platform::ui::DrawRecord& r : records)
    if (r.kind == platform::ui::DrawRecord::Kind::FillRect && r.brush.color == 0x0000000B) first.emplace_back(r.rect);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0], CRect(40, 207, 54, 213));
  // Texts: Z limits, X labels, the rows up to the last spectrum, the annotated row once more, widened.
  const auto texts = TextsOf(records);
  ASSERT_EQ(texts.size(), 2u + 2u + 6u + 1u);
  EXPECT_EQ(texts[0], "0");
  EXPECT_EQ(texts[1], "12");
  EXPECT_EQ(texts[2], "x0");
  EXPECT_EQ(texts[3], "x9");
  EXPECT_EQ(std::vector<std::string>(texts.begin() + 4, texts.begin() + 10),
            (std::vector<std::string>{"r0", "r1", "r2", "r3", "r4", "r5"}));
  EXPECT_EQ(texts[10].rfind("r2 ", 0), 0u);
  EXPECT_GE(TextWidth(texts[10]), 40);
  EXPECT_LT(TextWidth(texts[10].substr(0, texts[10].size() - 1)), 40);

  window.SetZScale(0, 12.5);
  EXPECT_EQ(TextsOf(Axes())[1], "12.50");
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(ThreeDAxes, XBandOnlyAndRowsWithoutData) {
  Make(440, 220, S3DS_AG | S3DS_XAXIS, 9, 5, 0, 9);
  window.SetNumXTicks(1);
  auto lines = plottest::Lines(Axes());
  EXPECT_TRUE(Has(lines, {0, 214}, {440, 214}));
  // One tick, at the centre of the first of 10 columns of 44 pixels.
  EXPECT_TRUE(Has(lines, {22, 214}, {22, 220}));
  EXPECT_EQ(lines.size(), 2u);
  window.DestroyWindow();

  // No data yet: rows are labelled only when SetYDataRange said so.
  Test3dWnd fresh;
  fresh.SetStyle(S3DS_CDSA | S3DS_YAXIS | S3DS_YLABELS);
  fresh.SetXDataRange(0, 9, 1);
  fresh.SetXRange(0, 9);
  fresh.SetYRange(0, 9);
  ASSERT_TRUE(fresh.Create("fresh", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &host, 3));
  const auto labels = [&] {
    uitest::DrawingRecorder recorder(fresh.m_hWnd);
    {
      CClientDC dc(&fresh);
      fresh.RedrawCoordinates(&dc, 10, 10);
    }
    return TextsOf(recorder.Records());
  };
  EXPECT_TRUE(labels().empty());
  fresh.SetYDataRange(0, 3, 1, FALSE, TRUE);
  EXPECT_EQ(labels(), (std::vector<std::string>{"r0", "r1", "r2", "r3"}));
  EXPECT_FALSE(fresh.DataValid());
  fresh.DestroyWindow();
}

TEST_F(ThreeDWindow, DensityPlot) {
  // 10 x 10 cells of 10 pixels; the value 3x selects entry 3x of the colour scale over Z 0 to 30.
  window.values = [](double x, double) { return 3 * x; };
  Make(100, 100, S3DS_CDSA | S3DS_COLOR, 9, 7, 0, 9);
  window.SetXDataRange(2, 9, 1);
  window.SetZScale(0, 30);
  window.annotated = 3;
  window.edge = 4.5;
  const auto records = Painted();
  const auto white = plottest::Fills(records, kWhite);
  // Rows 8 and 9 lie beyond the data: white across the plot; columns 0 and 1 lie before the X data and
  // keep the paint's white brush.
  EXPECT_NE(std::find(white.begin(), white.end(), CRect(0, 80, 100, 90)), white.end());
  EXPECT_NE(std::find(white.begin(), white.end(), CRect(0, 90, 100, 100)), white.end());
  EXPECT_NE(std::find(white.begin(), white.end(), CRect(10, 50, 20, 60)), white.end());
  std::vector<COLORREF> colours(30);
  window.CDSAGetColorScale(colours.data());
  for (int x = 2; x < 10; ++x) {
    const auto cells = plottest::Fills(records, colours[3 * x]);
    ASSERT_EQ(cells.size(), 8u) << x;
    EXPECT_EQ(cells[7], CRect(10 * x, 70, 10 * x + 10, 80));
  }
  // The edge halfway between 4 and 5 marks 4 only, in each row of data, green with the colour scale.
  std::vector<CRect> marks;
  for (const platform::ui::DrawRecord& r : records)
    if (r.kind == platform::ui::DrawRecord::Kind::FillRect && r.brush.color == RGB(0, 255, 0)) marks.emplace_back(r.rect);
  ASSERT_EQ(marks.size(), 8u);
  EXPECT_EQ(marks[0], CRect(40, 0, 42, 10));
  EXPECT_EQ(marks[7], CRect(40, 70, 42, 80));
  // The annotated row is framed yellow.
  int frames = 0;
  for (const platform::ui::DrawRecord& r : records) {
    if (r.kind != platform::ui::DrawRecord::Kind::Polyline || r.pen.color != RGB(255, 255, 0)) continue;
    ++frames;
    ASSERT_EQ(r.points.size(), 5u);
    EXPECT_EQ(CPoint(r.points[0]), CPoint(1, 31));
    EXPECT_EQ(CPoint(r.points[2]), CPoint(98, 39));
  }
  EXPECT_EQ(frames, 1);

  // An edge more than half a step beyond the displayed X range is not marked.
  window.SetXRange(0, 3);
  window.edge = 4;
  int greens = 0;
  for (const platform::ui::DrawRecord& r : Painted())
    greens += r.kind == platform::ui::DrawRecord::Kind::FillRect && r.brush.color == RGB(0, 255, 0);
  EXPECT_EQ(greens, 0);
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(ThreeDWindow, DensityColourIndex) {
  window.SetStyle(S3DS_CDSA | S3DS_COLOR);
  window.SetZScale(0, 30);
  const std::pair<double, UINT> cases[] = {{0, 0},   {0.99, 0},    {1, 1}, {29.5, 29},
                                           {30, 29}, {1000, 29},   {-5, 0}, {std::nan(""), 0}};
  for (const auto& [value, entry] : cases) EXPECT_EQ(window.CDSAColorIndex(value), entry) << value;
  // The grey scale has 32 entries.
  window.SetStyle(S3DS_CDSA);
  EXPECT_EQ(window.CDSAColorIndex(29.99), 31u);
  EXPECT_EQ(window.CDSAColorIndex(15), 16u);
}

TEST_F(ThreeDWindow, BandOfAnXValue) {
  const double limits[] = {4, 8, 13};
  const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(9, 9, 9)};
  window.AGSetBandColors(4, limits, colours);
  EXPECT_EQ(window.AGGetNumBands(), 4u);
  double seenLimits[3] = {};
  COLORREF seenColours[4] = {};
  window.AGGetBandColors(seenLimits, seenColours);
  EXPECT_EQ(seenLimits[2], 13);
  EXPECT_EQ(seenColours[3], RGB(9, 9, 9));
  // With S3DS_NOBANDPENS (the default style) no band.
  EXPECT_EQ(window.GetPenIndex(5), -1);
  window.SetStyle(S3DS_AG | S3DS_COLOR);
  const std::pair<double, int> cases[] = {{3.9, 0}, {4, 1}, {12.99, 2}, {13, 3}, {40, 3}};
  for (const auto& [x, band] : cases) EXPECT_EQ(window.GetPenIndex(x), band) << x;
  window.AGSetBandColors(1, nullptr, colours);
  EXPECT_EQ(window.GetPenIndex(100), 0);
  window.AGSetBandColors(0, nullptr, nullptr);
  EXPECT_EQ(window.GetPenIndex(1), -1);
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(ThreeDWindow, SensitivityPerMillimetre) {
  // 10 rows on a plot 400 pixels high, 96 pixels an inch: bands of 40 pixels, 10.583 mm.
  Make(200, 400, S3DS_AG, 9, 9, 0, 9);
  window.AGSetSensitivityPerMm(10, 25);
  double min = 0, max = 0;
  window.GetZScale(min, max);
  EXPECT_NEAR(max - min, 105.833, 1e-3);
  EXPECT_NEAR(min, -26.458, 1e-3);
  EXPECT_NEAR(max, 79.375, 1e-3);
  Paint();
  window.AGSetSensitivityPerMm(10, 25);
  CRect update;
  EXPECT_FALSE(window.GetUpdateRect(&update));
  // Twice the rows: half the span.
  window.SetYRange(0, 19);
  window.GetZScale(min, max);
  EXPECT_NEAR(max - min, 105.833 / 2, 1e-3);
  // A fixed scale turns the sensitivity off and stays through a resize.
  window.SetZScale(-1, 1);
  double perMm = -1, base = -1;
  window.AGGetSensitivityPerMm(perMm, base);
  EXPECT_EQ(perMm, 0);
  EXPECT_EQ(base, 0);
  window.MoveWindow(0, 0, 200, 300);
  window.GetZScale(min, max);
  EXPECT_EQ(min, -1);
  EXPECT_EQ(max, 1);
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(ThreeDWindow, PreconditionsReportAndGoOn) {
  plottest::ExpectReported({
      {"X step 0 over a range", [&] { window.SetXDataRange(0, 1, 0); }},
      {"negative X step", [&] { window.SetXDataRange(0, 1, -1); }},
      {"Y step 0 over a range", [&] { window.SetYDataRange(0, 1, 0, FALSE, FALSE); }},
      {"equal Z ends", [&] { window.SetZScale(1, 1); }},
      {"sensitivity without window", [&] { window.AGSetSensitivityPerMm(1, 10); }},
      {"X view reversed", [&] {
         window.SetXDataRange(0, 1, 1);
         window.SetXRange(2, 1);
         window.GetXRangeSize();
       }},
      {"row index without step", [&] {
         window.SetYDataRange(0, 1, 0, TRUE, FALSE);
         window.DYTonY(0);
       }},
      {"scroll settings without bar", [&] { window.UpdateScrollSettings(); }},
      {"row cursor without a mode", [&] {
         window.SetStyle(0);
         window.DisplayCursor2(0);
       }},
      {"row cursor hidden without a mode", [&] { window.HideCursor2(); }},
  });
  // After the reports nothing divides by zero: no column or row, the ranges' starts.
  Make(100, 100, S3DS_CDSA, 9, 9, 0, 9);
  window.SetXDataRange(0, 10, 0);
  window.SetXRange(0, 10);
  EXPECT_EQ(window.GetXRangeSize(), 0u);
  EXPECT_EQ(window.ClientToXValue(50), 0);
  window.SetYDataRange(0, 10, 0, TRUE, FALSE);
  window.SetYRange(2, 8);
  UINT nx = 1, ny = 1;
  window.GetLogicalNet(nx, ny);
  EXPECT_EQ(nx, 0u);
  EXPECT_EQ(ny, 0u);
  EXPECT_EQ(window.DYTonY(3), -1);
  EXPECT_EQ(window.ClientToYValue(50), 2);
}

}  // namespace

namespace {

using platform::ui::DrawRecord;

// The lines of a recording drawn by LineTo with their pen colour.
struct Segment {
  CPoint from;
  CPoint to;
  COLORREF colour;
};
std::vector<Segment> Segments(const std::vector<DrawRecord>& records) {
  std::vector<Segment> segments;
  for (const DrawRecord& r : records)
    if (r.kind == DrawRecord::Kind::Polyline && r.op == "LineTo" && r.points.size() == 2)
      segments.push_back({CPoint(r.points[0]), CPoint(r.points[1]), r.pen.color});
  return segments;
}

int CountFills(const std::vector<DrawRecord>& records, COLORREF colour) {
  int n = 0;
  for (const DrawRecord& r : records)
    n += r.kind == DrawRecord::Kind::FillRect && r.brush.style == BS_SOLID && r.brush.color == colour;
  return n;
}

constexpr COLORREF kYellow = RGB(255, 255, 0);

TEST_F(ThreeDWindow, AmplitudeGraph) {
  // 10 columns of 10 pixels, 10 rows of 20 on 100 x 200, Z 0 to 10: x 0 at the Z minimum, x 1 at the
  // maximum, x 2 and 3 far above and below the row's reach, the rest halfway.
  window.values = [](double x, double) {
    const double v[] = {0, 10, 1000, -1000};
    return x < 4 ? v[static_cast<int>(x)] : 5;
  };
  Make(100, 200, S3DS_AG, 9, 9, 0, 9);
  window.SetZScale(0, 10);
  std::vector<Segment> segments = Segments(Painted());
  ASSERT_EQ(segments.size(), 90u);
  for (int i = 0; i < 10; ++i) {
    const Segment* row = &segments[9 * i];
    // The minimum on the band's bottom edge (the last row: the plot's bottom pixel), the maximum on its
    // top edge; far above the plot's top row, far below its bottom row; column centres at 10 k + 5.
    EXPECT_EQ(row[0].from, CPoint(5, i == 9 ? 199 : 20 * (i + 1))) << i;
    EXPECT_EQ(row[0].to, CPoint(15, 20 * i)) << i;
    EXPECT_EQ(row[1].to, CPoint(25, 0)) << i;
    EXPECT_EQ(row[2].to, CPoint(35, 199)) << i;
    EXPECT_EQ(row[0].colour, RGB(0, 0, 0));
  }

  // Bands limited at 4, 8 and 13 colour the segments by the X value each ends at, only with S3DS_COLOR
  // and without S3DS_NOBANDPENS.
  const double limits[] = {4, 8, 13};
  const COLORREF colours[] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(9, 9, 9)};
  window.AGSetBandColors(4, limits, colours);
  window.SetXDataRange(0, 19, 1);
  window.SetXRange(0, 19);
  for (DWORD style : {S3DS_AG | S3DS_COLOR, S3DS_AG | S3DS_COLOR | S3DS_NOBANDPENS, DWORD{S3DS_AG}}) {
    window.SetStyle(style);
    segments = Segments(Painted());
    ASSERT_EQ(segments.size(), 190u);
    const bool banded = style == (S3DS_AG | S3DS_COLOR);
    // Row 0: segments ending at x 1 .. 19; x 3.x ends in band 0, 4 in band 1, 13 and 19 in band 3.
    EXPECT_EQ(segments[2].colour, banded ? colours[0] : RGB(0, 0, 0)) << style;
    EXPECT_EQ(segments[3].colour, banded ? colours[1] : RGB(0, 0, 0)) << style;
    EXPECT_EQ(segments[11].colour, banded ? colours[2] : RGB(0, 0, 0)) << style;
    EXPECT_EQ(segments[12].colour, banded ? colours[3] : RGB(0, 0, 0)) << style;
    EXPECT_EQ(segments[18].colour, banded ? colours[3] : RGB(0, 0, 0)) << style;
  }
  window.AGSetBandColors(0, nullptr, nullptr);
  window.SetStyle(S3DS_AG | S3DS_COLOR);
  for (const Segment& segment : Segments(Painted())) EXPECT_EQ(segment.colour, RGB(0, 0, 0));
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(ThreeDWindow, AmplitudeFillsAndBlankRows) {
  window.values = [](double x, double) { return x; };
  Make(100, 200, S3DS_AG, 9, 9, 0, 9);
  window.SetZScale(0, 10);
  // Only row 3 is filled yellow; every other spectrum white.
  window.annotated = 3;
  auto records = Painted();
  std::vector<CRect> yellow;
  for (const DrawRecord& r : records)
    if (r.kind == DrawRecord::Kind::FillRect && r.brush.color == kYellow) yellow.emplace_back(r.rect);
  ASSERT_FALSE(yellow.empty());
  CRect box = yellow.front();
  for (const CRect& r : yellow) box.UnionRect(&box, &r);
  // Under the trace from the first column's centre (x 0 on the zero line, 80) to the last's (x 9 at 62),
  // down to the zero line.
  EXPECT_EQ(box, CRect(10, 63, 95, 80));
  // A row that AGIsYToShow hides stays blank: no trace in its band.
  window.hidden = 4;
  records = Painted();
  int inBand4 = 0;
  for (const Segment& segment : Segments(records))
    inBand4 += segment.from.y > 80 && segment.from.y < 100 && segment.to.y > 80 && segment.to.y < 100;
  EXPECT_EQ(inBand4, 0);
  EXPECT_EQ(Segments(records).size(), 81u);
  // One X value of the spectra in the data: neither filled nor traced.
  window.hidden = -1;
  window.SetXDataRange(9, 30, 1);
  records = Painted();
  EXPECT_TRUE(Segments(records).empty());
  EXPECT_EQ(CountFills(records, kYellow), 0);
  // An amplitude Z scale with equal ends: neither plot nor axes.
  window.SetXDataRange(0, 9, 1);
  window.SetStyle(S3DS_AG | S3DS_XAXIS | S3DS_YAXIS | S3DS_XLABELS);
  window.SetZScale(0, 10);
  EXPECT_FALSE(Segments(Painted()).empty());
  window.SetZScale(5, 5);
  --g_asserts;
  records = Painted();
  EXPECT_TRUE(Segments(records).empty());
  EXPECT_TRUE(plottest::Texts(records).empty());
  EXPECT_EQ(g_asserts, 0);
}

// Sections and cursors on the raster back end: what the window shows, pixel by pixel.
class ThreeDMarks : public ThreeDWindow {
 protected:
  uitest::WindowPicture Shown() {
    Paint();
    return uitest::GrabWindow(window.m_hWnd);
  }
  static bool Same(const uitest::WindowPicture& a, const uitest::WindowPicture& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
  }
  void MakeMode(DWORD mode) {
    window.values = [](double x, double y) { return std::fmod(x * 3 + y, 30.0); };
    Make(240, 200, mode | S3DS_COLOR | S3DS_XAXIS | S3DS_YAXIS | S3DS_YLABELS, 19, 30, 5, 14);
    window.SetZScale(0, 30);
  }
};

TEST_F(ThreeDMarks, SectionsDrawOnceAndHideWhole) {
  for (DWORD mode : {S3DS_CDSA, S3DS_AG}) {
    MakeMode(mode);
    const auto plain = Shown();
    window.MarkSection(10, 7, 1);
    const auto outline = Shown();
    EXPECT_FALSE(Same(outline, plain)) << mode;
    window.MarkSection(7, 10, 1);
    EXPECT_TRUE(Same(Shown(), outline)) << mode;
    window.HideSection();
    EXPECT_TRUE(Same(Shown(), plain)) << mode;
    window.MarkSection(7, 10, 0);
    const auto marked = Shown();
    EXPECT_FALSE(Same(marked, plain)) << mode;
    window.HideSection();
    // Another kind removes the first figure before it draws.
    window.MarkSection(7, 10, 1);
    window.MarkSection(7, 10, 0);
    EXPECT_TRUE(Same(Shown(), marked)) << mode;
    // A repaint of part of the window draws the section again there.
    const CRect part(60, 50, 150, 120);
    window.InvalidateRect(&part, TRUE);
    EXPECT_TRUE(Same(Shown(), marked)) << mode;
    window.HideSection();
    EXPECT_TRUE(Same(Shown(), plain)) << mode;
    window.DestroyWindow();
  }
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(ThreeDMarks, CursorsAreIndependentAndSurviveRepaints) {
  for (DWORD mode : {S3DS_CDSA, S3DS_AG}) {
    MakeMode(mode);
    const auto plain = Shown();
    window.DisplayCursor2(9);
    const auto rowOnly = Shown();
    EXPECT_FALSE(Same(rowOnly, plain)) << mode;
    window.HideCursor2();
    window.DisplayCursor(4, 11);
    const auto cellOnly = Shown();
    EXPECT_FALSE(Same(cellOnly, plain)) << mode;
    // Both together; the same cursor twice changes nothing.
    window.DisplayCursor2(9);
    const auto both = Shown();
    window.DisplayCursor(4, 11);
    window.DisplayCursor2(9);
    EXPECT_TRUE(Same(Shown(), both)) << mode;
    // A partial repaint leaves both whole.
    const CRect part(70, 60, 160, 150);
    window.InvalidateRect(&part, TRUE);
    EXPECT_TRUE(Same(Shown(), both)) << mode;
    window.Invalidate(TRUE);
    EXPECT_TRUE(Same(Shown(), both)) << mode;
    // Hiding one leaves the other.
    window.HideCursor();
    EXPECT_TRUE(Same(Shown(), rowOnly)) << mode;
    window.DisplayCursor(4, 11);
    window.HideCursor2();
    EXPECT_TRUE(Same(Shown(), cellOnly)) << mode;
    EXPECT_TRUE(window.CursorShown());
    EXPECT_FALSE(window.Cursor2Shown());
    // Outside the data nothing is drawn.
    window.DisplayCursor(4, 31);
    window.DisplayCursor2(-1);
    EXPECT_TRUE(Same(Shown(), cellOnly)) << mode;
    window.HideCursor();
    EXPECT_TRUE(Same(Shown(), plain)) << mode;
    window.DestroyWindow();
  }
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(ThreeDMarks, CursorFigures) {
  // Density: the row cursor spans the plot width less 2 pixels from the plot's left edge, whatever X range.
  Make(140, 120, S3DS_CDSA | S3DS_YAXIS, 9, 20, 0, 9);
  window.SetXRange(3, 6);
  {
    uitest::DrawingRecorder recorder(window.m_hWnd);
    window.DisplayCursor2(2);
    ASSERT_EQ(recorder.Records().size(), 1u);
    const DrawRecord& r = recorder.Records()[0];
    ASSERT_EQ(r.points.size(), 5u);
    EXPECT_EQ(CPoint(r.points[0]), CPoint(40, 24));
    EXPECT_EQ(CPoint(r.points[1]), CPoint(40 + 98, 24));
    EXPECT_EQ(CPoint(r.points[2]), CPoint(40 + 98, 36));
    EXPECT_EQ(r.state.rop2, R2_XORPEN);
  }
  window.DestroyWindow();
  // Amplitude: a move within one spectrum redraws only the marker.
  window.values = [](double x, double) { return x; };
  Make(100, 200, S3DS_AG, 9, 9, 0, 9);
  window.SetZScale(0, 10);
  window.DisplayCursor(2, 4);
  uitest::DrawingRecorder recorder(window.m_hWnd);
  window.DisplayCursor(6, 4);
  int markers = 0;
  for (const DrawRecord& r : recorder.Records()) {
    EXPECT_NE(r.kind, DrawRecord::Kind::Polyline);
    if (r.kind != DrawRecord::Kind::Blt) continue;
    EXPECT_EQ(r.rop, static_cast<DWORD>(PATINVERT));
    ++markers;
  }
  EXPECT_EQ(markers, 2);
  // Another spectrum: the highlight moves as well.
  recorder.Clear();
  window.DisplayCursor(6, 5);
  int highlights = 0;
  for (const DrawRecord& r : recorder.Records()) highlights += r.kind == DrawRecord::Kind::Polyline;
  EXPECT_EQ(highlights, 2);
  EXPECT_EQ(g_asserts, 0);
}

// Following new spectra: one step scrolls the pixels, the rest stays true to the row height.
TEST_F(ThreeDMarks, FollowingTheEndScrolls) {
  // 10 rows of 4.7 pixels; one column; every row its own colour.
  window.values = [](double, double y) { return std::fmod(y, 30.0) + 0.5; };
  Make(20, 47, S3DS_CDSA | S3DS_COLOR, 0, 9, 0, 9);
  std::vector<COLORREF> colours(30);
  window.CDSAGetColorScale(colours.data());
  auto topOf = [&](const uitest::WindowPicture& picture, COLORREF colour) {
    for (int y = 0; y < picture.height; ++y)
      if (picture.At(10, y) == colour) return y;
    return -100;
  };
  for (int step = 1; step <= 100; ++step) {
    window.SetYDataRange(0, 9 + step, 1, FALSE, FALSE);
    window.SetYRange(step, 9 + step);
    // Only the uncovered strip at the bottom is left to paint.
    CRect update;
    ASSERT_TRUE(window.GetUpdateRect(&update));
    ASSERT_GE(update.top, 40) << step;
    ASSERT_LE(std::fabs(window.ScrollRest(true)), 0.5) << step;
    const auto scrolled = Shown();
    window.Invalidate(FALSE);
    const auto whole = Shown();
    for (int row = step + 1; row < step + 9; ++row) {
      const COLORREF colour = colours[row % 30];
      ASSERT_LE(std::abs(topOf(scrolled, colour) - topOf(whole, colour)), 1) << "step " << step << " row " << row;
    }
  }
  // Two steps at once, or a cursor shown: the whole window, and the rests start over.
  window.SetYDataRange(0, 111, 1, FALSE, FALSE);
  window.SetYRange(102, 111);
  EXPECT_TRUE(InvalidIs({CRect(0, 0, 20, 47)}));
  EXPECT_EQ(window.ScrollRest(true), 0.0);
  Paint();
  window.SetScrollRests(0.25);
  window.DisplayCursor(0, 105);
  window.SetYDataRange(0, 112, 1, FALSE, FALSE);
  window.SetYRange(103, 112);
  EXPECT_TRUE(InvalidIs({CRect(0, 0, 20, 47)}));
  EXPECT_EQ(window.ScrollRest(false), 0.0);
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(ThreeDMarks, FollowingTheEndInTheAmplitudeModeDrawsTheNewestAtOnce) {
  window.values = [](double x, double) { return x; };
  Make(100, 200, S3DS_AG, 9, 9, 0, 9);
  window.SetZScale(0, 10);
  Paint();
  window.SetYDataRange(0, 10, 1, FALSE, FALSE);
  uitest::DrawingRecorder recorder(window.m_hWnd);
  window.SetYRange(1, 10);
  // The newest trace is drawn at once and its strip needs no paint.
  EXPECT_EQ(Segments(recorder.Records()).size(), 9u);
  CRect update;
  EXPECT_FALSE(window.GetUpdateRect(&update));
  const auto scrolled = uitest::GrabWindow(window.m_hWnd);
  window.Invalidate(TRUE);
  const auto whole = Shown();
  // The same as a whole paint: the rows above and the newest row's band. The formerly last row (band 161
  // to 180) lies a pixel higher where it touched the plot's bottom, which only the last row's Z minimum
  // does; the plot's first pixel row is cleared by a paint and filled from the row above by the scroll.
  ASSERT_EQ(whole.pixels.size(), scrolled.pixels.size());
  auto rowsEqual = [&](int from, int to) {
    return std::equal(whole.pixels.begin() + from * whole.width, whole.pixels.begin() + to * whole.width,
                      scrolled.pixels.begin() + from * whole.width);
  };
  EXPECT_TRUE(rowsEqual(1, 161));
  EXPECT_TRUE(rowsEqual(181, 200));
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(ThreeDMarks, PartialRepaintWhileFollowingRepaintsEverything) {
  Make(100, 200, S3DS_CDSA, 9, 9, 0, 9);
  // Taller than one row (20 pixels): the paint asks for the whole window.
  const CRect tall(10, 100, 50, 150);
  window.InvalidateRect(&tall, FALSE);
  window.UpdateWindow();
  EXPECT_TRUE(InvalidIs({CRect(0, 0, 100, 200)}));
  Paint();
  // One row high, or as wide as the window: painted as it is.
  CRect update;
  const CRect row(10, 100, 50, 115);
  window.InvalidateRect(&row, FALSE);
  window.UpdateWindow();
  EXPECT_FALSE(window.GetUpdateRect(&update));
  const CRect wide(0, 100, 100, 150);
  window.InvalidateRect(&wide, FALSE);
  window.UpdateWindow();
  EXPECT_FALSE(window.GetUpdateRect(&update));
  EXPECT_EQ(g_asserts, 0);
}

// A density and an amplitude window of 40 spectra with both bands and labels, a band colouring, an
// annotated spectrum, a spectral edge and both cursors, as the reference pictures show them.
TEST_F(ThreeDMarks, Pictures) {
  const std::pair<DWORD, const char*> modes[] = {{S3DS_CDSA, "plot3d_density.png"},
                                                 {S3DS_AG, "plot3d_amplitude.png"}};
  for (const auto& [mode, reference] : modes) {
    MakePictured(mode, 39);
    window.Invalidate(TRUE);
    Paint();
    window.DisplayCursor(17, 20);
    window.DisplayCursor2(30);
    const uitest::PictureComparison compared = uitest::ComparePicture(
        Shown(), testsupport::SourcePath(std::string("workbench/tests/pictures/") + reference));
    EXPECT_TRUE(compared.equal) << reference << ": " << compared.message;
    window.DestroyWindow();
  }
  EXPECT_EQ(g_asserts, 0);
}


// ---------------------------------------------------------------------------------------------------------
// Printing

using platform::ui::DrawRecord;

// The cells a printed density page fills (PatBlt with a brush), as device rectangles.
std::vector<CRect> Cells(const std::vector<DrawRecord>& records) {
  std::vector<CRect> cells;
  for (const DrawRecord& r : records)
    if (r.kind == DrawRecord::Kind::Blt && r.rop == PATCOPY) cells.push_back(CRect(r.rect));
  return cells;
}

int LowestBottom(const std::vector<CRect>& rects) {
  int bottom = INT_MIN;
  for (const CRect& r : rects) bottom = std::max(bottom, static_cast<int>(r.bottom));
  return bottom;
}

class ThreeDPrinting : public ThreeDWindow {
 protected:
  // A window of 300 x 220 pixels (with the X band a plot 200 pixels high) over the spectra 0 to rows - 1 of
  // the X values 0 to 49, showing the rows 0 to visible - 1.
  void MakePrinted(DWORD style, double rows, double visible) {
    window.values = [](double x, double y) { return std::fmod(x + 2 * y, 30.0); };
    Make(300, 220, style, 49, rows - 1, 0, visible - 1);
  }
  // Begins a job on the PDF printer's measures; the last page.
  UINT Begin(RECT area, UINT mode, CDC* dc = nullptr) {
    CPrintInfo info;
    window.OnBeginPrinting(dc ? dc : &printer.dc, &info, area, mode);
    EXPECT_EQ(info.GetMinPage(), 1u);
    return info.GetMaxPage();
  }
  // What printing page `page` draws; window.fetched holds the rows asked for.
  std::vector<DrawRecord> Print(UINT page) {
    printer.recorder->Clear();
    window.fetched.clear();
    CPrintInfo info;
    info.m_nCurPage = page;
    window.OnPrint(&printer.dc, &info);
    return printer.recorder->Records();
  }

  testsupport::TempFolder folder{"3dprint_test"};
  plottest::PdfPrinter printer{folder};
};

TEST_F(ThreeDPrinting, PagesOfTheThreeModes) {
  MakePrinted(S3DS_CDSA | S3DS_XAXIS, 95, 20);
  // The printed X band is 125 pixels: the plot is 6100 pixels high.
  const RECT tall{0, 0, 4000, 6225};
  EXPECT_EQ(Begin(tall, 0), 5u);
  // The fifth page holds 15 rows at the height of 20.
  std::vector<CRect> cells = Cells(Print(5));
  ASSERT_EQ(window.fetched.size(), 15u);
  EXPECT_EQ(window.fetched.front(), 80);
  EXPECT_EQ(window.fetched.back(), 94);
  EXPECT_NEAR(LowestBottom(cells), 6100 * 15 / 20, 1);
  Print(2);
  ASSERT_EQ(window.fetched.size(), 20u);
  EXPECT_EQ(window.fetched.front(), 20);

  EXPECT_EQ(Begin(tall, 2), 1u);
  cells = Cells(Print(1));
  ASSERT_EQ(window.fetched.size(), 95u);
  EXPECT_EQ(window.fetched.front(), 0);
  EXPECT_NEAR(LowestBottom(cells), 6100, 1);

  // A row is 10 of 96 inches on the screen; a plot of 1050 printer pixels is 1.75 inches: 16 rows a page.
  const RECT small{0, 0, 4000, 1175};
  EXPECT_EQ(Begin(small, 1), 6u);
  Print(6);
  ASSERT_EQ(window.fetched.size(), 95u - 5 * 16);
  EXPECT_EQ(window.fetched.front(), 80);
  Print(2);
  ASSERT_EQ(window.fetched.size(), 16u);
  EXPECT_EQ(window.fetched.front(), 16);

  // One shown row of 200 pixels does not fit on 500 printer pixels: a row a page, at the page's height.
  window.SetYRange(0, 0);
  const RECT shallow{0, 0, 4000, 625};
  EXPECT_EQ(Begin(shallow, 1), 95u);
  cells = Cells(Print(95));
  EXPECT_EQ(window.fetched, std::vector<double>{94});
  EXPECT_NEAR(LowestBottom(cells), 500, 1);
  // Counted, not printed: more pages than 16 bits hold.
  window.SetYDataRange(0, 69999, 1, FALSE, FALSE);
  window.SetYRange(0, 0);
  EXPECT_EQ(Begin(shallow, 1), 70000u);
  Print(70000);
  EXPECT_EQ(window.fetched, std::vector<double>{69999});
  EXPECT_EQ(g_asserts, 0);

  // Another mode is reported and prints nothing.
  EXPECT_EQ(Begin(tall, 3), 0u);
  EXPECT_GE(g_asserts, 1);
  EXPECT_TRUE(Print(1).empty());
  EXPECT_TRUE(window.fetched.empty());
}

TEST_F(ThreeDPrinting, MarkedSectionRestrictsTheRowsWhenPrinted) {
  MakePrinted(S3DS_CDSA | S3DS_XAXIS, 95, 20);
  const RECT area{0, 0, 4000, 6225};
  window.MarkSection(10, 29, 0);
  EXPECT_EQ(Begin(area, 2), 1u);
  Print(1);
  ASSERT_EQ(window.fetched.size(), 20u);
  EXPECT_EQ(window.fetched.front(), 10);
  // An outline does not restrict printing.
  window.MarkSection(10, 29, 1);
  Print(1);
  EXPECT_EQ(window.fetched.size(), 95u);
  // Each page takes the rows from the window as it is then: the count of pages stays.
  window.HideSection();
  EXPECT_EQ(Begin(area, 0), 5u);
  window.MarkSection(40, 49, 0);
  Print(1);
  ASSERT_EQ(window.fetched.size(), 10u);
  EXPECT_EQ(window.fetched.front(), 40);
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(ThreeDPrinting, ScreenSizesOnThePrinter) {
  MakePrinted(S3DS_CDSA | S3DS_COLOR | S3DS_XAXIS | S3DS_YAXIS, 20, 20);
  CDC& dc = printer.dc;
  EXPECT_EQ(window.ScrToPr(&dc, 10, 1), 62u);
  EXPECT_EQ(window.ScrToPr(&dc, 2, 0), 12u);
  EXPECT_EQ(window.PrGetXAxisPlacement(&dc), 125u);
  // The printed Y band is 1.4 times the converted screen band (250).
  EXPECT_EQ(window.PrGetYAxisPlacement(&dc), 350u);
  // A screen of 120 pixels per inch.
  platform::ui::SetScreen(1920, 1080, 120);
  EXPECT_EQ(window.ScrToPr(&dc, 10, 1), 50u);
  platform::ui::SetScreen(1920, 1080, 96);
  EXPECT_EQ(g_asserts, 0);
  // A context that does not print is reported and gets the pixels as they are.
  CDC screen;
  screen.AttachBackend(std::make_shared<platform::ui::RecordingBackend>(), platform::ui::DeviceCaps{});
  EXPECT_EQ(window.ScrToPr(&screen, 10, 1), 10u);
  EXPECT_GE(g_asserts, 1);
}

TEST_F(ThreeDPrinting, AnnotationFrameAndEdgeMarksInPrinterPixels) {
  window.annotated = 3;
  window.edge = 20;
  MakePrinted(S3DS_CDSA | S3DS_COLOR | S3DS_XAXIS | S3DS_YAXIS, 20, 20);
  // The plot: 1000 x 2000 printer pixels from (450, 200); 20 pixels a column, 100 a row.
  const RECT area{100, 200, 100 + 350 + 1000, 200 + 2000 + 125};
  EXPECT_EQ(Begin(area, 0), 1u);
  const std::vector<DrawRecord> records = Print(1);
  std::vector<const DrawRecord*> frames;
  std::vector<CRect> marks;
  for (const DrawRecord& r : records) {
    if (r.kind == DrawRecord::Kind::Polyline && r.pen.color == RGB(255, 255, 0)) frames.push_back(&r);
    if (r.kind == DrawRecord::Kind::FillRect && r.brush.color == RGB(0, 255, 0)) marks.push_back(CRect(r.rect));
  }
  // One millimetre wide (trunc(600 / 25.4) = 23), inset by 11, inside the fourth row (300 to 400).
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]->pen.width, 23);
  const std::vector<POINT> outline = frames[0]->points;
  ASSERT_EQ(outline.size(), 5u);
  EXPECT_EQ(CPoint(outline[0]), CPoint(461, 511));
  EXPECT_EQ(CPoint(outline[1]), CPoint(1439, 511));
  EXPECT_EQ(CPoint(outline[2]), CPoint(1439, 589));
  EXPECT_EQ(CPoint(outline[3]), CPoint(461, 589));
  // A density edge mark a row, 12 printer pixels wide, at the left edge of the column of X value 20.
  ASSERT_EQ(marks.size(), 20u);
  EXPECT_EQ(marks[0], CRect(850, 200, 862, 300));
  EXPECT_EQ(marks[19], CRect(850, 2100, 862, 2200));

  // The amplitude edge mark: 2 printer pixels wide, 62 long.
  window.DestroyWindow();
  MakePrinted(S3DS_AG | S3DS_XAXIS | S3DS_YAXIS, 20, 20);
  Begin(area, 0);
  std::vector<std::pair<CPoint, CPoint>> red;
  for (const DrawRecord& r : Print(1))
    if (r.kind == DrawRecord::Kind::Polyline && r.pen.color == RGB(255, 0, 0) && r.pen.width == 2)
      red.emplace_back(r.points[0], r.points[1]);
  ASSERT_EQ(red.size(), 20u);
  for (const auto& [from, to] : red) {
    EXPECT_EQ(from.x, to.x);
    EXPECT_EQ(to.y - from.y, 62);
  }
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(ThreeDPrinting, PrintedAxes) {
  MakePrinted(S3DS_CDSA | S3DS_XAXIS | S3DS_XLABELS, 20, 20);
  window.SetNumXTicks(1);
  const RECT area{100, 200, 1100, 2325};
  Begin(area, 0);
  std::vector<DrawRecord> records = Print(1);
  // With only the X band and one tick: one tick, 37 printer pixels long, at the centre of the first column
  // (20 pixels wide), and the axis line along the band.
  const auto lines = plottest::Lines(records);
  const std::pair<CPoint, CPoint> tick{CPoint(110, 2200), CPoint(110, 2237)};
  EXPECT_EQ(std::count(lines.begin(), lines.end(), tick), 1);
  const std::pair<CPoint, CPoint> axis{CPoint(100, 2200), CPoint(1100, 2200)};
  EXPECT_EQ(std::count(lines.begin(), lines.end(), axis), 1);
  // The grey bar (32 entries) in the band's middle third, its lower line, and the Z limits below it.
  std::vector<CRect> bar;
  for (const DrawRecord& r : records)
    if (r.op == "FillRect") bar.push_back(CRect(r.rect));
  ASSERT_EQ(bar.size(), 32u);
  EXPECT_EQ(bar.front().left, 100);
  EXPECT_EQ(bar.front().top, 2325 - 2 * 125 / 3);
  EXPECT_EQ(bar.front().Height(), 125 / 3);
  const std::pair<CPoint, CPoint> lower{CPoint(100, 2325 - 41), CPoint(1099, 2325 - 41)};
  EXPECT_EQ(std::count(lines.begin(), lines.end(), lower), 1);
  std::vector<std::string> texts;
  for (const DrawRecord* t : plottest::Texts(records)) texts.push_back(t->text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "0"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "30"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "x0"), texts.end());

  // Row labels: clipped to the label band (x to 100 + 350 - 37 - 1), one a row on the page.
  window.DestroyWindow();
  MakePrinted(S3DS_CDSA | S3DS_YAXIS | S3DS_YLABELS, 23, 10);
  Begin(area, 0);
  records = Print(3);
  const std::vector<const DrawRecord*> labels = plottest::Texts(records);
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0]->text, "r20");
  EXPECT_EQ(labels[2]->text, "r22");
  for (const DrawRecord* label : labels) {
    ASSERT_EQ(label->clip.size(), 1u);
    EXPECT_EQ(CRect(label->clip[0]), CRect(100, 200, 412, 2325));
  }
  // In print preview the band is in the preview's screen pixels: a fifth of the printer's, from (30, 40).
  CPreviewDC preview;
  preview.SetAttribDC(printer.dc.m_hDC);
  CDC out;
  auto shown = std::make_shared<platform::ui::RecordingBackend>();
  out.AttachBackend(shown, platform::ui::DeviceCaps{DT_RASDISPLAY, 2000, 2000});
  preview.SetOutputDC(out.m_hDC);
  preview.SetScaleRatio(1, 5);
  preview.SetTopLeftOffset(CSize(30, 40));
  Begin(area, 0, &preview);
  CPrintInfo info;
  info.m_nCurPage = 3;
  window.OnPrint(&preview, &info);
  preview.ReleaseOutputDC();
  const std::vector<const DrawRecord*> previewed = plottest::Texts(shown->Records());
  ASSERT_EQ(previewed.size(), 3u);
  for (const DrawRecord* label : previewed) {
    ASSERT_FALSE(label->clip.empty());
    CRect box(label->clip[0]);
    for (const RECT& r : label->clip) box.UnionRect(&box, &r);
    EXPECT_EQ(box, CRect(100 / 5 + 30, 200 / 5 + 40, 412 / 5 + 30, 2325 / 5 + 40));
  }
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(ThreeDPrinting, ShortLastPageKeepsItsRowsAtTheTop) {
  const RECT area{0, 0, 1000, 2125};
  for (DWORD mode : {S3DS_CDSA, S3DS_AG}) {
    MakePrinted(mode | S3DS_XAXIS, 23, 10);
    // The amplitude mode's band is a third of the density's.
    window.SetXAxisPlacement(20);
    window.annotated = 21;
    EXPECT_EQ(Begin(area, 0), 3u);
    const std::vector<DrawRecord> records = Print(3);
    // The amplitude mode asks for a spectrum for its fill and again for its trace.
    EXPECT_EQ(window.fetched.size(), mode == S3DS_CDSA ? 3u : 3u * 2);
    // Rows of 200 printer pixels: the three rows end at 600; below only the X band is printed.
    int bottom = INT_MIN;
    int drawn = 0;
    for (const DrawRecord& r : records) {
      const bool trace = r.kind == DrawRecord::Kind::Polyline && r.pen.color != RGB(0, 0, 0);
      const bool fill = (r.kind == DrawRecord::Kind::Blt && r.rop == PATCOPY) ||
                        (r.kind == DrawRecord::Kind::FillRect && r.rect.bottom <= 2000);
      if (!trace && !fill) continue;
      ++drawn;
      for (const POINT& p : r.points) bottom = std::max(bottom, static_cast<int>(p.y));
      if (fill) bottom = std::max(bottom, static_cast<int>(r.rect.bottom));
    }
    EXPECT_GT(drawn, 3) << mode;
    EXPECT_LE(bottom, 600) << mode;
    EXPECT_GT(bottom, 400) << mode;
    window.DestroyWindow();
  }
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(ThreeDPrinting, PrintedAmplitudeZScale) {
  MakePrinted(S3DS_AG | S3DS_XAXIS, 20, 20);
  window.SetXAxisPlacement(20);
  // A printer of 254 dots per inch: 10 printer pixels a millimetre.
  CDC dc;
  platform::ui::DeviceCaps caps;
  caps.technology = DT_RASPRINTER;
  caps.dpiX = caps.dpiY = 254;
  dc.AttachBackend(std::make_shared<platform::ui::RecordingBackend>(), caps);
  dc.m_bPrinting = TRUE;
  // The printed X band is trunc(254 x 20 / 96) = 52: a plot of 500 pixels, 10 bands of 5 mm.
  Begin(RECT{0, 0, 1000, 552}, 0, &dc);
  double zMin = 0, zMax = 0;
  window.AGPrAdjustZScale(&dc, zMin, zMax, 10);
  EXPECT_EQ(zMin, 0);
  EXPECT_EQ(zMax, 30);
  window.AGSetSensitivityPerMm(10, 20);
  ASSERT_LT(window.AGZMin(), 0);
  window.AGPrAdjustZScale(&dc, zMin, zMax, 10);
  EXPECT_DOUBLE_EQ(zMax, 50);
  EXPECT_EQ(zMin, window.AGZMin());
  EXPECT_EQ(g_asserts, 0);
  // A Z scale with equal ends prints nothing, axes included.
  window.SetZScale(5, 5);
  Begin(RECT{0, 0, 1000, 552}, 0);
  EXPECT_TRUE(Print(1).empty());
}

TEST_F(ThreeDPrinting, NoCursorOnPaperAndMergedRuns) {
  for (DWORD mode : {S3DS_CDSA, S3DS_AG}) {
    MakePrinted(mode | S3DS_XAXIS, 20, 20);
    window.DisplayCursor(10, 5);
    window.DisplayCursor2(7);
    Begin(RECT{0, 0, 1000, 2125}, 0);
    for (const DrawRecord& r : Print(1)) {
      EXPECT_NE(r.rop, static_cast<DWORD>(PATINVERT)) << mode;
      EXPECT_NE(r.state.rop2, R2_XORPEN) << mode;
      EXPECT_NE(r.pen.color, RGB(255, 255, 255)) << mode;
    }
    window.DestroyWindow();
  }
  // 1024 X values on a printed plot of 500 pixels (q = 0.488): merged runs are 2 x trunc(1 / q + 1) = 6
  // logical units wide.
  window.values = [](double x, double y) { return std::fmod(x + y, 30.0); };
  Make(300, 220, S3DS_CDSA | S3DS_YAXIS, 1023, 9, 0, 9);
  const RECT area{0, 0, 850, 1000};
  Begin(area, 0);
  const std::vector<CRect> cells = Cells(Print(1));
  std::vector<Test3dWnd::Cell> walk;
  window.GetCells(0, window.GetSpectrum(0), walk, window.PrGetPxlToXUnitRatio(&printer.dc));
  CDC probe;
  printer.Attach(probe, std::make_shared<platform::ui::RecordingBackend>());
  window.PrCDSASetMapModes(&probe, 2048, 20);
  int merged = 0;
  for (const Test3dWnd::Cell& cell : walk) {
    if (cell.first == cell.last) continue;
    ++merged;
    CRect run(2 * static_cast<int>(cell.first), 0, 2 * static_cast<int>(cell.first) + 6, 2);
    probe.LPtoDP(&run);
    EXPECT_NE(std::find(cells.begin(), cells.end(), run), cells.end()) << cell.first;
  }
  EXPECT_GT(merged, 400);
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(ThreeDPrinting, ValuesUnderAPrintedPoint) {
  MakePrinted(S3DS_CDSA | S3DS_XAXIS | S3DS_YAXIS, 95, 20);
  // The printed Y band is 350, the X band 125: 50 columns of 20 pixels, 20 rows of 100.
  const RECT page{0, 0, 1350, 2125};
  CDC& dc = printer.dc;
  const struct {
    int x;
    double value;
  } xs[] = {{350, 0}, {-5, 0}, {1350, 49}, {5000, 49}, {351, 0}, {350 + 7 * 20 + 5, 7}, {1349, 49}};
  for (const auto& c : xs) EXPECT_EQ(window.PrClientToXValue(&dc, page, c.x), c.value) << c.x;
  const struct {
    int y;
    UINT rows;
    double value;
  } ys[] = {{0, 20, 40}, {-3, 20, 40}, {2000, 20, 59}, {2125, 20, 59}, {550, 20, 45}, {1999, 20, 59},
            {1500, 3, 42}, {2000, 3, 42}};
  for (const auto& c : ys) EXPECT_EQ(window.PrClientToYValue(&dc, page, c.y, 40, c.rows), c.value) << c.y;
  EXPECT_EQ(g_asserts, 0);
}

// The pages on a small printable rectangle of a 600 dots per inch printer, drawn by the raster back end.
TEST_F(ThreeDPrinting, Pictures) {
  const std::pair<DWORD, const char*> modes[] = {{S3DS_CDSA, "plot3d_density_printed.png"},
                                                 {S3DS_AG, "plot3d_amplitude_printed.png"}};
  for (const auto& [mode, reference] : modes) {
    MakePictured(mode, 19);
    window.DisplayCursor(17, 5);
    const int width = 900, height = 700;
    auto surface = platform::ui::Surface::Create(width, height, 32, false);
    auto raster = std::make_shared<platform::ui::RasterBackend>(surface);
    platform::ui::DeviceCaps caps = printer.caps;
    caps.width = width;
    caps.height = height;
    CDC page;
    page.AttachBackend(raster, caps);
    page.m_bPrinting = TRUE;
    page.PatBlt(0, 0, width, height, WHITENESS);
    CPrintInfo info;
    window.OnBeginPrinting(&page, &info, RECT{20, 20, width - 20, height - 20}, 0);
    EXPECT_EQ(info.GetMaxPage(), 2u);
    info.m_nCurPage = 1;
    window.OnPrint(&page, &info);
    uitest::WindowPicture picture;
    picture.width = width;
    picture.height = height;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) picture.pixels.push_back(raster->GetPixel(x, y));
    const uitest::PictureComparison compared = uitest::ComparePicture(
        picture, testsupport::SourcePath(std::string("workbench/tests/pictures/") + reference));
    EXPECT_TRUE(compared.equal) << reference << ": " << compared.message;
    window.DestroyWindow();
  }
  EXPECT_EQ(g_asserts, 0);
}

// A view whose print handlers print the 3D window into the whole printable page, in the mode the test sets.
class SpectralPrintView : public CView {
  DECLARE_DYNCREATE(SpectralPrintView)
 public:
  void OnDraw(CDC*) override {}
  BOOL OnPreparePrinting(CPrintInfo* info) override { return DoPreparePrinting(info); }
  void OnBeginPrinting(CDC* dc, CPrintInfo* info) override {
    area = CRect(0, 0, dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));
    spectral->OnBeginPrinting(dc, info, area, mode);
  }
  void OnPrint(CDC* dc, CPrintInfo* info) override {
    printed.push_back(info->m_nCurPage);
    spectral->OnPrint(dc, info);
  }
  Test3dWnd* spectral = nullptr;
  UINT mode = 0;
  CRect area;
  std::vector<UINT> printed;

 protected:
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(SpectralPrintView, CView)
BEGIN_MESSAGE_MAP(SpectralPrintView, CView)
  ON_COMMAND(ID_FILE_PRINT_DIRECT, CView::OnFilePrint)
  ON_COMMAND(ID_FILE_PRINT_PREVIEW, CView::OnFilePrintPreview)
END_MESSAGE_MAP()

// A pdftoppm picture of a patch of a PDF page: the pixels from (x, y), width x height, at the resolution.
struct PagePatch {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  COLORREF At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return RGB(rgb[i], rgb[i + 1], rgb[i + 2]);
  }
};
PagePatch RenderPatch(const std::string& pdf, int page, int resolution, CRect patch, const std::string& stem) {
  PagePatch picture;
  const std::string p = std::to_string(page);
  if (!testsupport::RunProgram({"/usr/bin/pdftoppm", "-f", p, "-l", p, "-r", std::to_string(resolution), "-x",
                                std::to_string(patch.left), "-y", std::to_string(patch.top), "-W",
                                std::to_string(patch.Width()), "-H", std::to_string(patch.Height()), "-singlefile",
                                pdf, stem})
           .Succeeded())
    return picture;
  std::ifstream in(stem + ".ppm", std::ios::binary);
  std::string magic;
  int max = 0;
  in >> magic >> picture.width >> picture.height >> max;
  in.get();
  picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
  in.read(reinterpret_cast<char*>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
  if (static_cast<size_t>(in.gcount()) != picture.rgb.size()) picture = PagePatch{};
  return picture;
}

// The 3D window in a frame's view that prints it, on the PDF printer (the print system has none).
class ThreeDPrintLoop : public ThreeDWindow {
 protected:
  void SetUp() override {
    ThreeDWindow::SetUp();
    std::filesystem::create_directories(folder.path() + "/Documents");
    platform::ui::SetPrintSystemForTesting(&none);
    doc = new CDocument;
    doc->m_bAutoDelete = FALSE;
    doc->SetTitle("Spektren");
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(SpectralPrintView);
    context.m_pCurrentDoc = doc;
    frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Spektren", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 400), nullptr, nullptr, 0,
                              &context));
    app.m_pMainWnd = frame;
    view = static_cast<SpectralPrintView*>(frame->GetDlgItem(AFX_IDW_PANE_FIRST));
    ASSERT_NE(view, nullptr);
    frame->ShowWindow(SW_SHOW);
    frame->SetActiveView(view);
    view->spectral = &window;
  }
  void TearDown() override {
    if (::IsWindow(window.m_hWnd)) window.DestroyWindow();
    app.m_pMainWnd = nullptr;
    if (::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
    delete doc;
    platform::ui::SetPrintSystemForTesting(nullptr);
    ThreeDWindow::TearDown();
  }
  // The window as a child of the view: 300 x 220 pixels over the X values 0 to 29 and the spectra 0 to
  // rows - 1, 10 of them shown.
  void MakeInView(DWORD style, double rows) {
    window.SetStyle(style);
    window.SetZScale(0, 30);
    window.SetXDataRange(0, 29, 1);
    window.SetXRange(0, 29);
    window.SetYDataRange(0, rows - 1, 1, FALSE, FALSE);
    window.SetYRange(0, 9);
    ASSERT_TRUE(window.Create("3d", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 220), view, 1));
    window.SetXAxisPlacement(20);
    Paint();
  }

  CWinApp app{"Spektren"};
  testsupport::TempFolder folder{"3dprintloop_test"};
  testsupport::ScopedVariable home{"HOME", folder.path()};
  testsupport::ScopedVariable config{"XDG_CONFIG_HOME", folder.path() + "/.config"};
  const std::vector<platform::ui::PrinterDescription> none{};
  CDocument* doc = nullptr;
  CFrameWnd* frame = nullptr;
  SpectralPrintView* view = nullptr;
};

// One job of three pages on the PDF printer: the cells' colours and a trace where they are printed, and
// the lower part of the short last page white.
TEST_F(ThreeDPrintLoop, PdfJobShowsCellsAndTraces) {
  // Every row the same: the cell of X value x has the value x, colour entry x.
  window.values = [](double x, double) { return x + 0.5; };
  MakeInView(S3DS_CDSA | S3DS_COLOR | S3DS_XAXIS, 23);
  std::vector<COLORREF> colours(30);
  window.CDSAGetColorScale(colours.data());
  view->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
  EXPECT_EQ(view->printed, (std::vector<UINT>{1, 2, 3}));
  const std::string pdf = folder.path() + "/Documents/Spektren.pdf";
  ASSERT_TRUE(std::filesystem::exists(pdf));
  // At 60 dots per inch a printer pixel is a tenth of a picture pixel; the X band is 125 printer pixels.
  const CRect area = view->area;
  const int columnWidth = area.Width() / 30;
  const int plotHeight = area.Height() - 125;
  auto render = [&](int page) {
    return RenderPatch(pdf, page, 60, CRect(0, 0, area.Width() / 10, area.Height() / 10),
                       folder.path() + "/page" + std::to_string(page));
  };
  const PagePatch first = render(1);
  ASSERT_GT(first.width, 0);
  for (int x : {0, 7, 15, 29}) {
    const int cx = (x * columnWidth + columnWidth / 2) / 10;
    for (int row : {0, 5, 9}) {
      const int cy = (row * plotHeight / 10 + plotHeight / 20) / 10;
      EXPECT_EQ(first.At(cx, cy), colours[static_cast<size_t>(x)]) << "column " << x << " row " << row;
    }
  }
  const PagePatch last = render(3);
  ASSERT_GT(last.width, 0);
  const int cx = (7 * columnWidth + columnWidth / 2) / 10;
  EXPECT_EQ(last.At(cx, (2 * plotHeight / 10 + plotHeight / 20) / 10), colours[7]);
  for (int row : {3, 6, 9})
    EXPECT_EQ(last.At(cx, (row * plotHeight / 10 + plotHeight / 20) / 10), RGB(255, 255, 255)) << row;

  // The amplitude graph: a flat trace at a third of each band in the band's colour, seen at the printer's
  // resolution.
  window.DestroyWindow();
  std::filesystem::remove(pdf);
  view->printed.clear();
  window.values = [](double, double) { return 10.0; };
  const double limits[] = {100};
  const COLORREF bands[] = {RGB(0, 0, 255), RGB(255, 0, 0)};
  window.AGSetBandColors(2, limits, bands);
  MakeInView(S3DS_AG | S3DS_COLOR | S3DS_XAXIS, 10);
  view->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
  EXPECT_EQ(view->printed, (std::vector<UINT>{1}));
  ASSERT_TRUE(std::filesystem::exists(pdf));
  for (int row : {0, 4, 9}) {
    const int traceY = (row + 1) * plotHeight / 10 - plotHeight / 30;
    const int x = area.Width() / 2;
    const PagePatch patch =
        RenderPatch(pdf, 1, 600, CRect(x, traceY - 10, x + 4, traceY + 10), folder.path() + "/trace");
    ASSERT_EQ(patch.height, 20) << row;
    int blue = 0;
    for (int y = 0; y < patch.height; ++y) blue += patch.At(1, y) == RGB(0, 0, 255) ? 1 : 0;
    EXPECT_GE(blue, 1) << "row " << row;
    EXPECT_EQ(patch.At(1, 0), RGB(255, 255, 255)) << row;
    EXPECT_EQ(patch.At(1, 19), RGB(255, 255, 255)) << row;
  }
  EXPECT_EQ(g_asserts, 0);
}

// The framework's print preview: the row labels stop at the label band's edge on the preview's screen.
TEST_F(ThreeDPrintLoop, PreviewClipsRowLabelsToTheirBand) {
  MakeInView(S3DS_CDSA | S3DS_XAXIS | S3DS_YAXIS | S3DS_YLABELS, 23);
  view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
  uitest::PumpMessages();
  CView* active = frame->GetActiveView();
  ASSERT_TRUE(active && active->IsKindOf(RUNTIME_CLASS(CPreviewView)));
  auto* preview = static_cast<CPreviewView*>(active);
  std::vector<DrawRecord> records;
  {
    uitest::DrawingRecorder recorder(preview->m_hWnd);
    preview->Invalidate();
    preview->UpdateWindow();
    uitest::PumpMessages();
    records = recorder.Records();
  }
  int num = 0, den = 0;
  preview->GetScale(&num, &den);
  ASSERT_GT(num, 0);
  const CPoint corner = preview->GetPageCorner(0);
  // The band ends at 350 - 37 - 1 printer pixels.
  const int right = static_cast<int>(std::floor(312.0 * num / den)) + corner.x;
  int labels = 0;
  for (const DrawRecord* text : plottest::Texts(records)) {
    if (text->text.empty() || text->text[0] != 'r') continue;
    ++labels;
    ASSERT_FALSE(text->clip.empty()) << text->text;
    CRect box(text->clip[0]);
    for (const RECT& r : text->clip) box.UnionRect(&box, &r);
    EXPECT_EQ(box.right, right) << text->text;
    EXPECT_LE(box.left, corner.x) << text->text;
  }
  EXPECT_EQ(labels, 10);
  frame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE);
  uitest::PumpMessages();
  EXPECT_EQ(frame->GetActiveView(), view);
  EXPECT_EQ(g_asserts, 0);
}

}  // namespace

