// The digital read-out: the number texts and the markers' texts it shows, the caption that does not fit,
// the flashing at the alarm limits on the test clock, the limits shown for alarm status 2, a marked section
// and a cursor beyond the data; a read-out that the module test kit's module builds and feeds; and the
// mouse on a read-out in a view over a workspace.
#include "liveplot/graphs/digitalbasewnd.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "graphlinkstest.h"
#include "graphtest.h"
#include "kitmodule.h"
#include "liveplot/modules/modulesteps.h"
#include "modulekit.h"
#include "platform/base/systime.h"
#include "testsupport/tempfolder.h"

namespace {

constexpr COLORREF kReadoutColour = RGB(0, 128, 255);

// The texts a paint of the read-out draws.
std::vector<graphtest::DrawnText> ReadoutTexts(CDigitalBaseWnd& window) {
  uitest::DrawingRecorder recorder(window.m_hWnd);
  window.Invalidate();
  window.UpdateWindow();
  uitest::PumpMessages();
  return graphtest::TextsOf(recorder.Records());
}

// The colour the read-out's digits were drawn in by a paint (the text drawn last).
COLORREF DigitColour(CDigitalBaseWnd& window) {
  const std::vector<graphtest::DrawnText> texts = ReadoutTexts(window);
  return texts.empty() ? CLR_INVALID : texts.back().color;
}

}  // namespace

class DigitalReadout : public graphtest::GraphTest {
 protected:
  // The read-out as its module builds it over the values (or pairs), 200 x 90 pixels.
  void Build(CDigitalBaseWnd& window, int decimals, bool pairMode, int width = 200) {
    window.SetXDataRange(0, (pairMode ? pairTable.size() : table.size()) - 1.0);
    window.SetPairMode(pairMode);
    graphtest::Fill(values, table);
    graphtest::Fill(pairs, pairTable);
    window.SetValueBuffers(&values, &pairs);
    window.SetColor(kReadoutColour);
    window.SetNumDecimals(decimals);
    ASSERT_TRUE(window.Create("Herzrate", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, CRect(0, 0, width, 90), &host, 1));
    window.SetLargeFont(FALSE);
  }
  std::string ShownAt(CDigitalBaseWnd& window, double cursor) {
    window.DisplayCursor(cursor);
    Paint(window);
    return std::string(window.GetShownText());
  }

  std::vector<double> table = {12345.678, 0.004, 3.14159, 0, kGapMarker, kNoValueMarker, 100, -7.5};
  std::vector<tagMAXMIN> pairTable = {{12.5, 3.25}, {7, kGapMarker}, {kNoValueMarker, kNoValueMarker}};
  CStepArray<double> values;
  CStepArray<tagMAXMIN> pairs;
};

TEST_F(DigitalReadout, ValuesAndMarkersShowTheirTexts) {
  CDigitalBaseWnd window("Herzrate", "bpm");
  Build(window, 2, false);
  const char* texts[] = {"1.23e+04", "0.004", "3.14", "0", "UNTERBRECHUNG", "Keine", "100.00", "-7.50"};
  for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(ShownAt(window, static_cast<double>(i)), texts[i]) << i;

  CDigitalBaseWnd pairWindow("Druck", "cmH2O");
  Build(pairWindow, 1, true);
  EXPECT_EQ(ShownAt(pairWindow, 0), "3.3 \\ 12.5");
  EXPECT_EQ(ShownAt(pairWindow, 1), "UNTERBRECHUNG");
  EXPECT_EQ(ShownAt(pairWindow, 2), "Keine");
  // The number text alone: three significant digits at the ends of the range.
  EXPECT_EQ(std::string(CDigitalBaseWnd::FormatNumber(0.00012345, 3)), "0.000123");
  EXPECT_EQ(std::string(CDigitalBaseWnd::FormatNumber(-10000, 0)), "-1e+04");
  EXPECT_EQ(std::string(CDigitalBaseWnd::FormatNumber(2.345, 2)), "2.35");
}

TEST_F(DigitalReadout, ACursorOutsideTheDataShowsNothingAndAMarkedSectionKeepsTheValue) {
  CDigitalBaseWnd window("Herzrate", "bpm");
  Build(window, 2, false);
  // The array holds more than the data range says: what lies beyond it is not read.
  window.SetXDataRange(0, 3);
  EXPECT_EQ(ShownAt(window, 6), "");
  EXPECT_EQ(ShownAt(window, 50), "");
  EXPECT_EQ(ShownAt(window, -1), "");
  EXPECT_EQ(ShownAt(window, 2.7), "3.14");
  window.MarkSection(1, 2, 0);
  EXPECT_EQ(std::string(window.GetShownText()), "-------");
  Paint(window);
  EXPECT_EQ(std::string(window.GetShownText()), "-------");
  window.Invalidate();
  Paint(window);
  EXPECT_EQ(std::string(window.GetShownText()), "3.14");
}

TEST_F(DigitalReadout, ACaptionWiderThanTheWindowEndsInDots) {
  CDigitalBaseWnd window("Herzrate", "bpm");
  Build(window, 2, false, 40);
  bool dots = false;
  for (const graphtest::DrawnText& t : ReadoutTexts(window)) {
    if (t.text != "......") continue;
    dots = true;
    EXPECT_EQ(t.at.y, 0);
    CClientDC dc(&window);
    CFont caption;
    // A height of 90 pixels asks for 108 tenths of a point, the base height 80 at most.
    caption.CreatePointFont(80, "Arial", &dc);
    EXPECT_EQ(t.at.x + graphtest::TextSize(window, &caption, "......").cx, 40);
  }
  EXPECT_TRUE(dots);
  CDigitalBaseWnd wide("Herzrate", "bpm");
  Build(wide, 2, false, 400);
  for (const graphtest::DrawnText& t : ReadoutTexts(wide)) EXPECT_NE(t.text, "......");
}

TEST_F(DigitalReadout, AValueAtALimitFlashesEveryHalfSecondOfTheTestClock) {
  platform::TestClock clock(SYSTEMTIME{2024, 3, 5, 1, 8, 0, 0, 0});
  platform::SetClock(&clock);
  for (double cursor : {6.0, 3.0}) {
    SCOPED_TRACE(cursor);
    CDigitalBaseWnd window("Herzrate", "bpm");
    Build(window, 2, false);
    // The upper limit is 100 (step 6), the lower one 0 (step 3).
    window.SetFlashAlarm(TRUE);
    window.SetAlarmLimits(100, 0);
    window.DisplayCursor(cursor);
    EXPECT_EQ(DigitColour(window), kReadoutColour);
    const COLORREF phases[] = {RGB(255, 255, 255), kReadoutColour, RGB(255, 255, 255)};
    for (COLORREF expected : phases) {
      clock.Advance(499);
      uitest::PumpMessages();
      EXPECT_EQ(window.GetTextColor(), expected == kReadoutColour ? RGB(255, 255, 255) : kReadoutColour);
      clock.Advance(1);
      uitest::PumpMessages();
      EXPECT_EQ(window.GetTextColor(), expected);
    }
    // A value within the limits stops it, in the graph colour.
    window.DisplayCursor(2);
    EXPECT_EQ(DigitColour(window), kReadoutColour);
    clock.Advance(1000);
    uitest::PumpMessages();
    EXPECT_EQ(window.GetTextColor(), kReadoutColour);
    window.DestroyWindow();
  }
  platform::SetClock(nullptr);
}

TEST_F(DigitalReadout, AlarmStatusTwoShowsTheLimitsWithoutFlashing) {
  platform::TestClock clock(SYSTEMTIME{2024, 3, 5, 1, 8, 0, 0, 0});
  platform::SetClock(&clock);
  CDigitalBaseWnd window("Herzrate", "bpm");
  Build(window, 2, false);
  window.SetAlarmLimits(120, 0.5);
  window.SetAlarmStatus(2);
  window.DisplayCursor(6);
  std::vector<std::string> texts;
  for (const graphtest::DrawnText& t : ReadoutTexts(window)) texts.push_back(t.text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "120"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "0.50"), texts.end());
  clock.Advance(1500);
  uitest::PumpMessages();
  EXPECT_EQ(window.GetTextColor(), kReadoutColour);
  // Without the status and without flashing the limits are not shown.
  window.SetAlarmStatus(0);
  for (const graphtest::DrawnText& t : ReadoutTexts(window)) EXPECT_NE(t.text, "120");
  window.DestroyWindow();
  platform::SetClock(nullptr);
}

TEST_F(DigitalReadout, TheKitsModuleBuildsAndFeedsItsReadout) {
  testsupport::TempFolder folder{"liveplot-readout"};
  std::vector<float> seconds(40);
  std::iota(seconds.begin(), seconds.end(), 1.0f);
  modulekit::KitRecording recording(folder / "readout.sig", {{40, 0}}, modulekit::PerSecond(seconds));
  ASSERT_TRUE(recording.IsWritten());
  CSigFileManager manager;
  ASSERT_TRUE(recording.Open(manager));
  CKitModule module;
  module.SetDefaults();
  module.SetSource(0, 0, "C3");
  module.SetGraphType(3);
  module.SetAlarmSettings(30, 2, 1, 1);
  CKitModule::Shape shape;
  shape.makeReadout = [](CKitModule& owner) {
    CString name;
    owner.GetName(name);
    return new CDigitalBaseWnd(name, "uV");
  };
  shape.decimals = 1;
  module.SetShape(shape);
  modulekit::KitWorkspace workspace(manager);
  workspace.Add(module);
  workspace.Bind();
  ASSERT_TRUE(workspace.Prepare());
  workspace.PassToEnd(10);

  module.CreateGraphWindow(CRect(0, 0, 220, 90), 0, &host, 0, 0);
  CDigitalBaseWnd* readout = module.GetReadout();
  ASSERT_NE(readout, nullptr);
  EXPECT_EQ(readout->GetParent(), &host);
  double first = -1, last = -1, step = -1;
  module.GetXDataRange(&first, &last, &step);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 39);
  module.DisplayCursor(12, 0);
  Paint(*readout);
  EXPECT_EQ(std::string(readout->GetShownText()), "13.0");
  module.SetDigitalFlash(1);
  module.DisplayCursor(35, 0);
  Paint(*readout);
  EXPECT_EQ(std::string(readout->GetShownText()), "36.0");
  EXPECT_TRUE(readout->IsFlashAlarm());
  ExpectPicture(*readout, "readout_kit");
  module.DestroyGraphWindow();
  EXPECT_EQ(module.GetReadout(), nullptr);
}

TEST_F(DigitalReadout, TheMouseSelectsOpensTheMenuAndResizesThePlaceAtItsBottom) {
  using graphtest::Call;
  graphtest::GraphLinks links(host);
  CDigitalBaseWnd window("Herzrate", "bpm");
  window.SetXDataRange(0, 9);
  ASSERT_TRUE(window.Create("Herzrate", WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 100), links.view, 1));
  window.SetLargeFont(FALSE);
  const int height = 90;

  uitest::DoubleClick(window.m_hWnd, CPoint(50, 40));
  EXPECT_EQ(links.Take(), std::vector<std::string>{Call("SelectGraphByName", {}, "Herzrate")});
  uitest::Click(window.m_hWnd, CPoint(60, 30), MK_RBUTTON);
  EXPECT_EQ(links.Take(), std::vector<std::string>{Call("ShowContextMenu", {60, 30, 3}, "Herzrate")});

  // Other tools than the move/resize tool drag nothing.
  window.SetCurrentTool(1);
  uitest::MouseDown(window.m_hWnd, CPoint(50, height - 5));
  EXPECT_EQ(::GetCapture(), nullptr);
  uitest::MouseUp(window.m_hWnd, CPoint(50, height + 15));
  EXPECT_TRUE(links.Take().empty()) << "a release without a drag does nothing";

  window.SetCurrentTool(3);
  const HCURSOR arrow = ::LoadCursor(nullptr, IDC_ARROW), sizeNorthSouth = ::LoadCursor(nullptr, IDC_SIZENS);
  uitest::MouseMove(window.m_hWnd, CPoint(50, height - 11));
  EXPECT_EQ(::GetCursor(), arrow);
  uitest::MouseMove(window.m_hWnd, CPoint(50, height - 10));
  EXPECT_EQ(::GetCursor(), sizeNorthSouth);
  uitest::MouseMove(window.m_hWnd, CPoint(50, 20));
  EXPECT_EQ(::GetCursor(), arrow);
  uitest::MouseDown(window.m_hWnd, CPoint(50, height - 5));
  EXPECT_EQ(::GetCursor(), sizeNorthSouth);
  EXPECT_EQ(::GetCapture(), window.m_hWnd);
  uitest::MouseMove(window.m_hWnd, CPoint(50, height + 15), MK_LBUTTON);
  EXPECT_TRUE(links.Take().empty());
  uitest::MouseUp(window.m_hWnd, CPoint(50, height + 15));
  EXPECT_EQ(links.Take(),
            std::vector<std::string>{Call("ResizeGraphByDrag", {0, height - 5.0, height + 15.0}, "Herzrate")});
  EXPECT_EQ(::GetCapture(), nullptr);

  // Without an active workspace only the view's menu answers.
  links.document.active = nullptr;
  uitest::MouseDown(window.m_hWnd, CPoint(50, height - 5));
  EXPECT_EQ(::GetCapture(), nullptr);
  uitest::MouseUp(window.m_hWnd, CPoint(50, height + 15));
  uitest::DoubleClick(window.m_hWnd, CPoint(50, 40));
  EXPECT_TRUE(links.Take().empty());
  window.DestroyWindow();
}
