#include "workbench/hypno/sleephypwnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/moduleresources.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "plotwindowtest.h"
#include "testsupport/buildtree.h"

namespace {

using platform::ui::DrawRecord;
using plottest::Fills;
using plottest::g_asserts;
using plottest::Lines;
using plottest::Texts;
using Line = std::pair<CPoint, CPoint>;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kGrey = RGB(127, 127, 127);

// The hypnogram as the review program's bar and the trend program's view make it: it paints through Draw,
// with stage codes of the test's own when it gives them (else the class's sample pattern).
class TestHyp : public CSleepHypWnd {
 public:
  std::function<int(double x)> stages;
  int paintStageType = 2;

  int EvalHyp(double x) override {
    if (!stages) return CSleepHypWnd::EvalHyp(x);
    return IsXValid(x) ? stages(x) : -1;
  }

  using CSleepHypWnd::CanShowCursorVal;
  using CSleepHypWnd::PrDoDrawOverflowPlot;
  UINT TickLength() const { return m_uTickLength; }

 protected:
  afx_msg void OnPaint() { Draw(paintStageType, GetColorMode()); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestHyp, CSleepHypWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

// Stage codes by item, -1 beyond the list.
std::function<int(double)> Codes(std::vector<int> codes) {
  return [codes](double x) {
    const size_t i = static_cast<size_t>(x);
    return i < codes.size() ? codes[i] : -1;
  };
}

class HypWindow : public plottest::WindowTest<TestHyp> {
 protected:
  HypWindow() : WindowTest("sleephypwnd") {}
  TestHyp& hyp = window;
};




// ---------------------------------------------------------------------------------------------------------
// Rows and colours

TEST_F(HypWindow, StageCodesLieOnTheirLayoutsRows) {
  const struct {
    const char* layout;
    int stageType;
    BOOL remp;
    int height;
    int code;
    int y;
  } cases[] = {
      {"standard with REM periods", 2, TRUE, 140, 0, 120},  {"standard with REM periods", 2, TRUE, 140, 5, 100},
      {"standard with REM periods", 2, TRUE, 140, 1, 80},   {"standard with REM periods", 2, TRUE, 140, 2, 60},
      {"standard with REM periods", 2, TRUE, 140, 3, 40},   {"standard with REM periods", 2, TRUE, 140, 4, 20},
      {"standard with REM periods", 2, TRUE, 140, 6, 140},  {"standard", 2, FALSE, 120, 0, 100},
      {"standard", 2, FALSE, 120, 5, 80},                   {"standard", 2, FALSE, 120, 1, 60},
      {"standard", 2, FALSE, 120, 2, 40},                   {"standard", 2, FALSE, 120, 3, 20},
      {"standard, raised from 0", 2, FALSE, 120, 4, 1},     {"standard", 2, FALSE, 120, 6, 120},
      {"stage type 0 is standard", 0, FALSE, 120, 3, 20},   {"neonate", 1, TRUE, 120, 0, 100},
      {"neonate", 1, FALSE, 120, 1, 80},                    {"neonate", 1, TRUE, 120, 2, 60},
      {"neonate", 1, TRUE, 120, 3, 40},                     {"neonate", 1, TRUE, 120, 5, 20},
      {"neonate", 1, TRUE, 120, 6, 120},                    {"standard, truncated", 2, TRUE, 100, 1, 57},
  };
  // A context whose base mapping has a plot of the height.
  auto y = [&](int stageType, int height, int code) {
    CDC dc;
    dc.AttachBackend(std::make_shared<platform::ui::RecordingBackend>(), platform::ui::DeviceCaps{});
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(10, -height);
    hyp.SetStageType(stageType);
    return hyp.TransformStageToY(&dc, code);
  };
  for (const auto& c : cases) {
    hyp.SetShowRempOn(c.remp);
    EXPECT_EQ(y(c.stageType, c.height, c.code), c.y) << c.layout << " code " << c.code;
  }
  EXPECT_EQ(g_asserts, 0);
  // Codes the layout has no row for are reported and lie on y 1.
  const struct {
    int stageType;
    int code;
  } unknown[] = {{1, 4}, {1, 7}, {2, 7}, {2, -1}, {2, 9}};
  for (const auto& c : unknown) {
    g_asserts = 0;
    EXPECT_EQ(y(c.stageType, 120, c.code), 1) << c.stageType << " " << c.code;
    EXPECT_EQ(g_asserts, 1) << c.stageType << " " << c.code;
  }
}

TEST_F(HypWindow, EveryStageIsFilledInItsColour) {
  // Items 0 to 6 carry the codes 0 to 6, ten pixels each; the plot is 140 pixels high, so that even
  // stage 4's fill (up to y 19) covers row 125, above the REM-period bar of stage 5 (rows 130 to 139).
  MakeWindow(70, 140, 0, 6, 0, 6);
  hyp.stages = Codes({0, 1, 2, 3, 4, 5, 6});
  for (int stageType : {2, 0}) {
    hyp.paintStageType = stageType;
    Painted();
    const uitest::WindowPicture picture = uitest::GrabWindow(hyp.m_hWnd);
    const COLORREF expected[] = {RGB(0, 255, 0),   RGB(0, 255, 255), RGB(255, 255, 0),
                                 stageType == 2 ? RGB(255, 0, 255) : RGB(100, 0, 0),
                                 RGB(128, 0, 128), RGB(255, 0, 0),   RGB(127, 127, 127)};
    for (int code = 0; code < 7; ++code) EXPECT_EQ(picture.At(code * 10 + 5, 125), expected[code]) << code;
  }
  // Colour mode 0 fills nothing.
  hyp.SetColorMode(0);
  Painted();
  EXPECT_EQ(uitest::GrabWindow(hyp.m_hWnd).At(5, 125), kWhite);
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(HypWindow, AnOverflowColumnTakesItsLastItemsColour) {
  // Half a pixel per item: column p holds the items 2p - 1 and 2p.
  MakeWindow(100, 140, 0, 199, 0, 199);
  ASSERT_FALSE(hyp.CanShowCursorVal());
  hyp.stages = [](double x) {
    if (x == 20) return 9;
    if (x == 40) return -1;
    return x == 60 ? 0 : 2;
  };
  const std::vector<DrawRecord> records = Painted();
  // Stage 2 lies at y 60: the fill reaches from y 59 (row 81) down.
  const std::vector<CRect> white = Fills(records, kWhite);
  EXPECT_NE(std::find(white.begin(), white.end(), CRect(10, 81, 11, 140)), white.end());
  const std::vector<CRect> grey = Fills(records, kGrey);
  EXPECT_EQ(grey, std::vector<CRect>{CRect(20, 81, 21, 140)});
  // Stage 0 (y 120) and stage 2 share column 30: the fill up to the highest, green for the last item.
  EXPECT_EQ(Fills(records, kGreen), std::vector<CRect>{CRect(30, 21, 31, 140)});
  const uitest::WindowPicture picture = uitest::GrabWindow(hyp.m_hWnd);
  EXPECT_EQ(picture.At(20, 100), kGrey);
  EXPECT_EQ(picture.At(30, 100), kGreen);
  // The column's span from stage 0 down to stage 2, then its step at stage 2.
  const std::vector<Line> lines = Lines(records);
  EXPECT_NE(std::find(lines.begin(), lines.end(), Line(CPoint(30, 20), CPoint(30, 80))), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), Line(CPoint(30, 80), CPoint(31, 80))), lines.end());
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Steps, holes and gap runs

TEST_F(HypWindow, AnUnscoredItemLeavesAHoleAndGapRunsTakeTheGapBrush) {
  // Stage 2, unscored, stage 1, no stage, stage 1, then two items beyond the data.
  MakeWindow(70, 140, 0, 4, 0, 6);
  hyp.SetShowRempOn(FALSE);
  hyp.stages = Codes({2, 9, 1, -1, 1});
  const std::vector<DrawRecord> records = Painted();
  // A sixth of 140 between rows: stage 2 at y 46 (row 94), stage 1 at y 70 (row 70); the base line along
  // y 1 before and after.
  const std::vector<Line> expected = {{CPoint(0, 139), CPoint(70, 139)}, {CPoint(0, 94), CPoint(10, 94)},
                                      {CPoint(20, 70), CPoint(30, 70)},  {CPoint(40, 70), CPoint(50, 70)},
                                      {CPoint(0, 139), CPoint(70, 139)}};
  EXPECT_EQ(Lines(records), expected);
  // The hole is not a gap; the item without a stage and the run to the end of the view are.
  EXPECT_EQ(Fills(records, 0, true), (std::vector<CRect>{CRect(30, 0, 40, 140), CRect(50, 0, 70, 140)}));
  EXPECT_EQ(Fills(records, RGB(255, 255, 0)), std::vector<CRect>{CRect(0, 95, 10, 140)});
  EXPECT_EQ(Fills(records, RGB(0, 255, 255)), (std::vector<CRect>{CRect(20, 71, 30, 140), CRect(40, 71, 50, 140)}));

  // Without bitmap 16413 the runs are solid black.
  CResourceModuleScope withoutWorkbench(AfxGetInstanceHandle());
  EXPECT_EQ(Fills(Painted(), kBlack), (std::vector<CRect>{CRect(30, 0, 40, 140), CRect(50, 0, 70, 140)}));
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(HypWindow, RemPeriodsAreBarsAlongTheBottom) {
  MakeWindow(40, 140, 0, 3, 0, 3);
  hyp.stages = Codes({5, 5, 0, 4});
  hyp.SetBaseLineOn(FALSE);
  // A fourteenth of the plot height under each REM item.
  EXPECT_EQ(Fills(Painted(), kBlack), (std::vector<CRect>{CRect(0, 130, 10, 140), CRect(10, 130, 20, 140)}));
  // Without REM periods: no bars, and stage 4 on y 1.
  hyp.SetShowRempOn(FALSE);
  const std::vector<DrawRecord> records = Painted();
  EXPECT_TRUE(Fills(records, kBlack).empty());
  EXPECT_EQ(Lines(records).back(), Line(CPoint(30, 139), CPoint(40, 139)));
  // A plot 13 pixels high has no room for them.
  hyp.SetShowRempOn(TRUE);
  hyp.MoveWindow(0, 0, 40, 13);
  EXPECT_TRUE(Fills(Painted(), kBlack).empty());
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(HypWindow, AnnotationMarksLieUnderTheFillInTheNormalPlotAndOverItInTheOverflowPlot) {
  MakeWindow(200, 140, 0, 199, 0, 19);  // ten pixels per item
  hyp.stages = [](double) { return 0; };  // wake: y 120, filled from row 21 down
  hyp.SetShowAnnotationsOn(TRUE);
  Painted();
  uitest::WindowPicture picture = uitest::GrabWindow(hyp.m_hWnd);
  EXPECT_EQ(picture.At(5, 10), kYellow);
  EXPECT_EQ(picture.At(5, 100), kGreen);
  EXPECT_EQ(picture.At(15, 10), kWhite);
  // Half a pixel per item: item 20 marks column 10 over its fill.
  hyp.SetXRange(0, 399);
  ASSERT_FALSE(hyp.CanShowCursorVal());
  Painted();
  picture = uitest::GrabWindow(hyp.m_hWnd);
  EXPECT_EQ(picture.At(10, 100), kYellow);
  EXPECT_EQ(picture.At(12, 100), kGreen);
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Frames

class HypFrame : public HypWindow {
 protected:
  static constexpr DWORD kStyle =
      CRawBaseWnd::XAxisBand | CRawBaseWnd::YAxisBand | CRawBaseWnd::YAxisLabels | CRawBaseWnd::TitleBand;
  // The y ticks: the short horizontal lines left of the y axis.
  std::vector<int> YTicks(const std::vector<DrawRecord>& records) {
    const int ya = static_cast<int>(hyp.GetYAxisPlacement()), tick = static_cast<int>(hyp.TickLength());
    std::vector<int> ticks;
    for (const Line& l : Lines(records)) {
      if (l.first.x == ya - 1 && l.second.x == ya - tick && l.first.y == l.second.y) ticks.push_back(l.first.y);
    }
    return ticks;
  }
  // The label texts, top to bottom.
  static std::vector<std::string> Labels(const std::vector<DrawRecord>& records, int yAxis) {
    std::vector<std::string> labels;
    for (const DrawRecord* t : Texts(records)) {
      if (t->points[0].x < yAxis && t->points[0].y > 0) labels.push_back(t->text);
    }
    return labels;
  }
};

TEST_F(HypFrame, StandardAndNeonateLabelsAndRowLines) {
  MakeWindow(400, 300, kStyle, 299, 0, 299);
  hyp.stages = [](double) { return 0; };  // a stage both layouts have
  const int ya = static_cast<int>(hyp.GetYAxisPlacement());
  const std::string w = std::string(Padded("W", "WW"));
  std::vector<DrawRecord> records = Painted();
  EXPECT_EQ(Labels(records, ya), (std::vector<std::string>{"M", w, "R", std::string(Padded("1", "WW")), "2",
                                                           std::string(Padded("3", "WW")), "4",
                                                           std::string(Padded("RP", "WW"))}));
  EXPECT_EQ(YTicks(records).size(), 8u);
  hyp.SetShowRempOn(FALSE);
  records = Painted();
  EXPECT_EQ(Labels(records, ya), (std::vector<std::string>{"M", w, "R", std::string(Padded("1", "WW")), "2",
                                                           std::string(Padded("3", "WW")), "4"}));
  EXPECT_EQ(YTicks(records).size(), 7u);

  hyp.paintStageType = 1;
  records = Painted();
  const std::string aw = std::string(Padded("AW", "WWW"));
  const std::vector<std::string> neonate = {"M",  aw, "QW", std::string(Padded("QS", "WWW")), "IS",
                                            std::string(Padded("AS", "WWW"))};
  EXPECT_EQ(Labels(records, ya), neonate);
  EXPECT_EQ(YTicks(records).size(), 7u);
  hyp.SetShowRempOn(TRUE);
  records = Painted();
  std::vector<std::string> withAsp = neonate;
  CString asp = "ASP";
  while (Width(asp) < Width("WWW")) asp = " " + asp;
  withAsp.push_back(std::string(asp));
  EXPECT_EQ(Labels(records, ya), withAsp);
  EXPECT_EQ(YTicks(records).size(), 7u);

  // Stage type 0: no frame.
  hyp.paintStageType = 0;
  records = Painted();
  EXPECT_TRUE(Labels(records, ya).empty());
  EXPECT_TRUE(YTicks(records).empty());
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(HypFrame, LabelPositionsAndTheLowerWakeLabelOfCloseRows) {
  const TEXTMETRIC probe = [&] {
    MakeWindow(400, 300, kStyle, 299, 0, 299);
    return Metrics();
  }();
  const int f = (probe.tmHeight + probe.tmExternalLeading) / 2;
  for (int height : {300, 100}) {
    hyp.MoveWindow(0, 0, 400, height);
    const std::vector<DrawRecord> records = Painted();
    const int ya = static_cast<int>(hyp.GetYAxisPlacement()), t = static_cast<int>(hyp.GetTitlePlacement());
    const int axis = height - static_cast<int>(hyp.GetXAxisPlacement());
    const double step = (axis - t) / 7.0;
    std::vector<const DrawRecord*> labels;
    for (const DrawRecord* r : Texts(records)) {
      if (r->points[0].x < ya && r->points[0].y > 0) labels.push_back(r);
    }
    ASSERT_EQ(labels.size(), 8u) << height;
    // Top-left corners: right-aligned at the labels' x, the top one hanging from the top.
    const int right = ya - static_cast<int>(hyp.TickLength()) - 2;
    EXPECT_EQ(labels[0]->points[0].y, t - probe.tmDescent) << height;
    const bool close = 2 * probe.tmHeight >= f + step;
    EXPECT_EQ(close, height == 100);
    const int wakeBottom = close ? static_cast<int>(t + step + 1.5 * f) : static_cast<int>(t + step + f);
    EXPECT_EQ(labels[1]->points[0].y, wakeBottom - probe.tmHeight) << height;
    EXPECT_EQ(labels[1]->points[0].x, right - Width(labels[1]->text.c_str())) << height;
    EXPECT_EQ(labels[4]->points[0].y, static_cast<int>(t + 4 * step + f) - probe.tmHeight) << height;
    EXPECT_EQ(labels[7]->points[0].y, axis + f - probe.tmHeight) << height;
    // The y ticks: top, bottom, then the row lines.
    const std::vector<int> ticks = YTicks(records);
    ASSERT_EQ(ticks.size(), 8u);
    EXPECT_EQ(ticks[0], t);
    EXPECT_EQ(ticks[1], axis);
    EXPECT_EQ(ticks[2], t + static_cast<int>(std::ceil(step)));
  }
  // Without the x-axis band the bottom label stands half a descent below the client's bottom.
  hyp.SetStyle(kStyle & ~CRawBaseWnd::XAxisBand);
  const std::vector<DrawRecord> records = Painted();
  const std::vector<const DrawRecord*> texts = Texts(records);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back()->points[0].y, 100 + probe.tmDescent / 2 - probe.tmHeight);
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(HypFrame, ToolbarModeTakesASmallFontAndCompactBands) {
  MakeWindow(450, 120, kStyle | CRawBaseWnd::XAxisLabels, 299, 0, 299);
  const UINT yAxis = hyp.GetYAxisPlacement(), xAxis = hyp.GetXAxisPlacement();
  hyp.SetToolbarModeOn(TRUE);
  LOGFONT font{};
  hyp.GetWndFont()->GetLogFont(&font);
  EXPECT_STREQ(font.lfFaceName, "Arial");
  EXPECT_EQ(font.lfHeight, 14);
  const TEXTMETRIC metrics = Metrics();
  const int t = metrics.tmHeight / 3 + 1;
  EXPECT_EQ(hyp.GetYAxisPlacement(), static_cast<UINT>(Width("WWW") + t));
  EXPECT_EQ(hyp.GetXAxisPlacement(), static_cast<UINT>(t + metrics.tmHeight - 2 * metrics.tmDescent + 3));
  // The x labels (the evenly spaced ticks' "0" and "299") stand higher by the descent less one.
  const int labelTop = 120 - static_cast<int>(hyp.GetXAxisPlacement()) + static_cast<int>(hyp.TickLength()) -
                       metrics.tmDescent + 1;
  int xLabels = 0;
  const std::vector<DrawRecord> records = Painted();
  for (const DrawRecord* r : Texts(records)) {
    if (r->text == "0" || r->text == "299") {
      EXPECT_EQ(r->points[0].y, labelTop) << r->text;
      ++xLabels;
    }
  }
  EXPECT_EQ(xLabels, 2);
  hyp.SetToolbarModeOn(FALSE);
  EXPECT_EQ(hyp.GetYAxisPlacement(), yAxis);
  EXPECT_EQ(hyp.GetXAxisPlacement(), xAxis);
  EXPECT_EQ(g_asserts, 0);
  // Before the window exists the mode is reported.
  TestHyp early;
  early.SetToolbarModeOn(TRUE);
  EXPECT_EQ(g_asserts, 1);
}

// Tick positions of its own every 100 items, as the hypnogram bar has; the first one before the start.
class TickedHyp : public TestHyp {
 public:
  bool started = false;
  BOOL GetNextXTick(double from, double to, double& x) override {
    if (!started) {
      started = true;
      x = from - 1;
      return TRUE;
    }
    x = std::ceil(x / 100) * 100;
    return x <= to;
  }
};

TEST_F(HypFrame, TicksOfTheWindowsOwnHangBelowThePlotAsBlocks) {
  MakeWindow(400, 120, kStyle, 299, 0, 299);
  TickedHyp ticked;
  ticked.SetXDataRange(0, 299, 1);
  ticked.SetAutoModeOn(FALSE);
  ticked.SetXRange(0, 299);
  ticked.SetStyle(kStyle | CRawBaseWnd::XAxisLabels);
  ticked.SetXTicksMode(1);
  ASSERT_TRUE(ticked.Create("ticked", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 120), &host, 2));
  std::vector<DrawRecord> records;
  {
    uitest::DrawingRecorder recorder(ticked.m_hWnd);
    ticked.Invalidate();
    ticked.UpdateWindow();
    uitest::PumpMessages();
    records = recorder.Records();
  }
  // The tick before the start is reported and drawn; then 0, 100 and 200, each an item wide (the plot
  // holds more than one pixel per item), five pixels down from the plot's bottom.
  EXPECT_EQ(g_asserts, 1);
  const int ya = static_cast<int>(ticked.GetYAxisPlacement());
  const int bottom = 120 - static_cast<int>(ticked.GetXAxisPlacement());
  const double perItem = (600.0 - ya) / 300;
  std::vector<CRect> blocks;
  for (const CRect& r : Fills(records, kBlack)) {
    if (r.top == bottom) blocks.push_back(r);
  }
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[1].left, ya);
  EXPECT_EQ(blocks[1].bottom, bottom + 5);
  EXPECT_GE(blocks[1].Width(), 1);
  EXPECT_LE(blocks[1].Width(), 2);
  EXPECT_NEAR(blocks[2].left, ya + 100 * perItem, 1);
  EXPECT_NEAR(blocks[3].left, ya + 200 * perItem, 1);
  std::set<std::string> labels;
  for (const DrawRecord* t : Texts(records)) labels.insert(t->text);
  EXPECT_TRUE(labels.count("100") && labels.count("200"));
  ticked.DestroyWindow();
}

// ---------------------------------------------------------------------------------------------------------
// Title block

class HypTitle : public HypWindow {
 protected:
  // The texts drawn by showing the cursor at x (or hiding it), with their x.
  std::vector<std::pair<std::string, int>> Shown(const std::function<void()>& move) {
    uitest::DrawingRecorder recorder(hyp.m_hWnd);
    move();
    std::vector<std::pair<std::string, int>> texts;
    for (const DrawRecord* r : Texts(recorder.Records())) {
      if (r->points[0].y == 0) texts.emplace_back(r->text, r->points[0].x);
    }
    return texts;
  }
  // A cursor shown before is removed first, which writes the fields without a cursor: the last five are
  // the new cursor's.
  std::vector<std::pair<std::string, int>> ShowCursor(double x) {
    std::vector<std::pair<std::string, int>> texts = Shown([&] { hyp.DisplayCursor(x, 0); });
    const long count = (hyp.IsShowRempOn() ? 5 : 4) + (hyp.IsShowAnnotationsOn() && hyp.IsAnnotationAt(x) ? 1 : 0);
    if (static_cast<long>(texts.size()) > count) texts.erase(texts.begin(), texts.end() - count);
    return texts;
  }
  // The fields drawn for a cursor: time, epoch, count, stage and (with REM periods) the REM field.
  std::vector<std::pair<std::string, int>> Expected(const char* time, const char* epoch, const char* count,
                                                    const char* stage, const char* rem) {
    std::vector<std::pair<std::string, int>> fields = {
        {std::string(Padded(time, "E22:59:57 ")), 0},
        {std::string(Padded(epoch, "  Epoche 59787")), Width("E22:59:59")},
        {std::string(Padded(count, " v. 5978 ")), Width("E22:59:59  Epoche 5978")},
        {std::string(Padded(stage, "  Stad. UNTERBRECHUNG")), Width("E22:59:59  Epoche 5978 v. 5978")}};
    if (rem)
      fields.emplace_back(std::string(Padded(rem, "  REMP=Ja")),
                          Width("E22:59:59  Epoche 2595 v. 2595  Stad. UNTERBRECHUNG"));
    return fields;
  }
};

TEST_F(HypTitle, TheFieldsOfTheCursorsEpoch) {
  MakeWindow(900, 120, CRawBaseWnd::TitleBand, 2999, 0, 2999);
  hyp.paintStageType = 2;
  Painted();
  // 2880 % 7 = 3: stage 1; the time of day wraps after a day of epochs.
  EXPECT_EQ(ShowCursor(2880), Expected("E00:00:00", " Epoche 2880", " v. 3000", "  Stad. Stufe1", "  REMP=No"));
  EXPECT_EQ(ShowCursor(121), Expected("E01:00:30", " Epoche 0121", " v. 3000", "  Stad. UNTERBRECHUNG", "  REMP="));
  EXPECT_EQ(ShowCursor(220), Expected("E01:50:00", " Epoche 0220", " v. 3000", "  Stad. Stad.U", "  REMP="));
  EXPECT_EQ(ShowCursor(2), Expected("E00:01:00", " Epoche 0002", " v. 3000", "  Stad. REM", "  REMP=Ja"));
  // Without a cursor.
  std::vector<std::pair<std::string, int>> hidden = Expected("E", "  Epoche", " v. 3000", "", "  REMP=");
  hidden[3] = {std::string(Padded("  Stad.", "Stad. UNTERBRECHUNG")), hidden[3].second};
  EXPECT_EQ(Shown([&] { hyp.HideCursor(); }), hidden);

  // Without REM periods there is no REM field, and the annotation follows the stage field's template.
  hyp.SetShowRempOn(FALSE);
  hyp.SetShowAnnotationsOn(TRUE);
  Painted();
  std::vector<std::pair<std::string, int>> texts = ShowCursor(2880);
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[4], std::make_pair(std::string("  cough"),
                                     Width("E22:59:59  Epoche 2595 v. 2595  Stad. UNTERBRECHUNG")));
  // With them the annotation stands after the REM field's template, and the band is cleared after it.
  hyp.SetShowRempOn(TRUE);
  Painted();
  uitest::DrawingRecorder recorder(hyp.m_hWnd);
  hyp.DisplayCursor(2860, 0);
  const int annotation = Width("E22:59:59  Epoche 2595 v. 2595  Stad. UNTERBRECHUNG  REMP=Ja");
  const std::vector<const DrawRecord*> drawn = Texts(recorder.Records());
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back()->text, "  cough");
  EXPECT_EQ(drawn.back()->points[0].x, annotation);
  const std::vector<CRect> cleared = Fills(recorder.Records(), kWhite);
  ASSERT_FALSE(cleared.empty());
  EXPECT_EQ(cleared.back(), CRect(annotation + Width("  cough"), 0, 900, static_cast<int>(hyp.GetTitlePlacement())));
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Painting entries and the mouse

TEST_F(HypWindow, DrawDropsACursorOutsideTheViewAndTheMouseStopsAtTheDataMax) {
  MakeWindow(300, 100, 0, 250, 0, 299);
  plottest::ExpectMouseTools(hyp);
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(HypWindow, RecolouringDrawsOnlyThePendingRegion) {
  MakeWindow(300, 140, CRawBaseWnd::TitleBand | CRawBaseWnd::YAxisBand | CRawBaseWnd::YAxisLabels, 299, 0, 299);
  hyp.stages = [](double) { return 0; };
  hyp.SetColorMode(0);
  Painted();
  constexpr COLORREF kScribble = RGB(12, 34, 56);
  {
    CClientDC dc(&hyp);
    dc.FillSolidRect(0, 0, 300, 140, kScribble);
  }
  const CRect pending(150, 50, 160, 140);
  uitest::DrawingRecorder recorder(hyp.m_hWnd);
  hyp.InvalidateRect(pending, FALSE);
  hyp.ColorHypBarWnd(1);
  EXPECT_EQ(hyp.GetColorMode(), 1);
  EXPECT_TRUE(Update().IsRectEmpty());
  // No title, no frame: no text.
  EXPECT_TRUE(Texts(recorder.Records()).empty());
  const uitest::WindowPicture picture = uitest::GrabWindow(hyp.m_hWnd);
  for (int x = 0; x < 300; ++x) {
    for (int y = 0; y < 140; ++y) {
      if (pending.PtInRect(CPoint(x, y))) continue;
      ASSERT_EQ(picture.At(x, y), kScribble) << x << "," << y;
    }
  }
  // Inside it the wake stage's fill.
  EXPECT_EQ(picture.At(155, 130), kGreen);
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Printing

class HypPrinting : public HypWindow {
 protected:
  std::vector<DrawRecord> PrintPage(UINT page, RECT area) {
    return plottest::PrintPdfPage(hyp, folder, page, area, &printerFont);
  }

  testsupport::TempFolder folder{"hypprint"};
  platform::ui::FontSpec printerFont;
};

TEST_F(HypPrinting, APageHasItsTitleFrameAndPlotWithoutGaps) {
  const DWORD style = CRawBaseWnd::TitleBand | CRawBaseWnd::XAxisBand | CRawBaseWnd::YAxisBand |
                      CRawBaseWnd::YAxisLabels;
  MakeWindow(400, 150, style, 999, 0, 299);
  hyp.SetShowAnnotationsOn(TRUE);
  hyp.SetStageType(2);
  // Items 300 to 599: no stage in 301 to 499.
  const RECT area{100, 200, 4900, 2200};
  const std::vector<DrawRecord> records = PrintPage(2, area);
  EXPECT_TRUE(Fills(records, 0, true).empty());
  EXPECT_TRUE(Fills(records, kBlack).size() > 0u);  // REM-period bars

  const std::vector<const DrawRecord*> texts = Texts(records);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back()->text, "Hypnogramm");
  EXPECT_EQ(CPoint(texts.back()->points[0]), CPoint(100, 200));
  EXPECT_EQ(texts.back()->font.emPixels, printerFont.emPixels);
  std::set<std::string> labels;
  for (const DrawRecord* t : texts) {
    if (t->font.faceName == printerFont.faceName && t->font.emPixels == printerFont.emPixels)
      labels.insert(t->text);
  }
  EXPECT_TRUE(labels.count("M") && labels.count("R") && labels.count("2") && labels.count("4")) << labels.size();

  // The axes in black, the y axis at the printed placement itself.
  const int ya = 100 + static_cast<int>(600 * (hyp.GetYAxisPlacement() / 96.0));
  const int plotTop = 200 + static_cast<int>(static_cast<int>(600 * (hyp.GetTitlePlacement() / 96.0)) * 0.8);
  const int axis = 2200 - static_cast<int>(600 * (hyp.GetXAxisPlacement() / 96.0));
  const std::vector<Line> black = Lines(records);
  EXPECT_NE(std::find(black.begin(), black.end(), Line(CPoint(ya, plotTop), CPoint(ya, axis))), black.end());
  EXPECT_NE(std::find(black.begin(), black.end(), Line(CPoint(ya, axis), CPoint(4900, axis))), black.end());

  // Item 300 (300 % 7 = 6: stage 4) fills from y(4) - 2: y(4) is a seventh of the plot height.
  const int plotHeight = axis - plotTop;
  const int y4 = static_cast<int>(plotHeight - 6 * (plotHeight / 7.0));
  const std::vector<CRect> fill = Fills(records, RGB(128, 0, 128));
  ASSERT_FALSE(fill.empty());
  EXPECT_EQ(fill.front().bottom, axis);
  EXPECT_EQ(fill.front().top, axis - (y4 - 2));
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(HypPrinting, NarrowItemsHaveMarksTwoItemsWideAndTheNeonatePageNoBottomLabelWithoutRemPeriods) {
  MakeWindow(400, 150, CRawBaseWnd::YAxisBand | CRawBaseWnd::YAxisLabels, 999, 0, 299);
  hyp.SetShowAnnotationsOn(TRUE);
  hyp.SetShowRempOn(FALSE);
  hyp.SetStageType(1);
  hyp.stages = [](double) { return 0; };
  // 300 items on 500 printer pixels: under two pixels an item.
  const std::vector<DrawRecord> records = PrintPage(1, RECT{0, 0, 500 + static_cast<int>(600 * (hyp.GetYAxisPlacement() / 96.0)), 1000});
  const std::vector<CRect> marks = Fills(records, kYellow);
  ASSERT_FALSE(marks.empty());
  EXPECT_GE(marks.front().Width(), 3);
  std::vector<std::string> labels;
  for (const DrawRecord* t : Texts(records)) {
    if (t->font.faceName != "System") labels.push_back(t->text);
  }
  ASSERT_EQ(labels.size(), 6u);
  EXPECT_EQ(labels.front(), "M");
  EXPECT_EQ(labels.back().find("AS"), 0u);
  // The stage type 0 prints no frame.
  hyp.SetStageType(0);
  const std::vector<DrawRecord> frameless = PrintPage(1, RECT{0, 0, 3000, 1000});
  for (const DrawRecord* t : Texts(frameless)) EXPECT_EQ(t->font.faceName, "System");
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Preconditions: reported, and the operation goes on.

TEST_F(HypWindow, FailedPreconditionsAreReported) {
  MakeWindow(300, 100, 0, 999, 0, 299);
  ASSERT_TRUE(hyp.CanShowCursorVal());
  CClientDC screen(&hyp);
  plottest::ExpectReported({
      {"annotation where there is none", [&] { hyp.GetAnnotationTextAt(21); }},
      {"overflow plot of a normal view", [&] { hyp.DoDrawOverflowPlot(&screen, 1); }},
      {"gap test of a normal view", [&] { hyp.IsGroupDiscontinues(10); }},
      {"a negative remainder", [&] {
         hyp.SetXDataRange(-10, 999, 1);
         EXPECT_EQ(hyp.EvalHyp(-3), -1);
         hyp.SetXDataRange(0, 999, 1);
       }},
      {"overflow page of a normal page", [&] {
         plottest::BarePrinter printer(hyp, RECT{0, 0, 5000, 100});
         hyp.PrDoDrawOverflowPlot(&printer.dc, 0, 300, 300, 1);
       }},
  });
  hyp.SetXRange(0, 999);
  g_asserts = 0;
  hyp.IsGroupDiscontinues(2000);
  EXPECT_EQ(g_asserts, 1);
}

// ---------------------------------------------------------------------------------------------------------
// Pictures

class HypPicture : public HypWindow {
 protected:
  void Expect(double dataMax, const char* name) {
    MakeWindow(480, 160, CRawBaseWnd::XAxisBand | CRawBaseWnd::YAxisBand, dataMax, 0, dataMax);
    hyp.SetShowAnnotationsOn(TRUE);
    Painted();
    const std::string reference = testsupport::SourcePath(std::string("workbench/tests/pictures/") + name);
    const uitest::PictureComparison compared = uitest::ComparePicture(uitest::GrabWindow(hyp.m_hWnd), reference);
    EXPECT_TRUE(compared.equal) << compared.message;
    EXPECT_EQ(g_asserts, 0);
  }
};

TEST_F(HypPicture, OverflowPlot) { Expect(959, "hypnogram_overflow.png"); }

TEST_F(HypPicture, NormalPlot) { Expect(299, "hypnogram_normal.png"); }

}  // namespace
