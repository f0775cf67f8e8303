// The standard module's alarms over a recording that grows while the module follows it, and its graph
// windows: the window of each graph type as it is built, a reconfiguration, the operations that reach the
// window of the graph type, the arrays the windows are lent and a module without a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assertcounter.h"
#include "liveplot/graphs/digitalbasewnd.h"
#include "liveplot/graphs/liveplotwnd.h"
#include "liveplot/graphs/lpmaxminwnd.h"
#include "liveplot/graphs/lppresencewnd.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "stdmodulefixture.h"
#include "testsupport/tempfolder.h"

using stdmoduletest::Trend;

namespace {

// A channel module whose step k shows the mean (or the extremes) of second k - 1: windows of 1 s every
// second.
void OnSeconds(CTestStdModule& module, int statistic, const tagALARMLIMITS& limits, int alarmStatus = 2) {
  stdmoduletest::OnChannel(module, stdmoduletest::Values(kStdValueWindow, statistic, 1, 1));
  module.Settings().strName = "Kurve";
  module.Settings().limits = limits;
  module.Settings().nAlarmStatus = alarmStatus;
}

// Seconds of the value `base`, but `value` in the seconds [from, to).
std::vector<float> SecondsOf(size_t seconds, float base, std::vector<std::pair<size_t, float>> changes = {}) {
  std::vector<float> values(seconds, base);
  for (const auto& [second, value] : changes) values[second] = value;
  return values;
}

}  // namespace

class StdModuleAlarmsTest : public stdmoduletest::RecordingTest {
 protected:
  StdModuleAlarmsTest() : RecordingTest("liveplot-stdmodule-alarms") {}
  // The reports of a module that follows a recording of the sections with those values per second, which
  // has `first` records when the module starts and grows by `block` records before each later pass.
  std::vector<std::string> Follow(CTestStdModule& module, std::vector<modulekit::SectionSpec> sections,
                                  std::vector<float> values, LONG first, UINT block) {
    modulekit::KitRecording recording(Path("alarms"), std::move(sections),
                                      modulekit::PerSecond(std::move(values)), first);
    EXPECT_TRUE(recording.IsWritten() && recording.Open(manager));
    modulekit::AlarmRecorder recorder;
    modulekit::KitWorkspace workspace(manager);
    workspace.Add(module);
    workspace.Bind();
    EXPECT_TRUE(workspace.Prepare());
    workspace.Pass(block);
    for (UINT passes = 0; recording.GetRecords() < recording.GetTotalRecords() && passes < 1000; ++passes) {
      EXPECT_TRUE(recording.Grow(manager, static_cast<LONG>(block)));
      workspace.Pass(block);
    }
    workspace.PassToEnd(block);
    std::vector<std::string> texts;
    for (const modulekit::AlarmRecorder::Report& report : recorder.reports) {
      EXPECT_EQ(report.workspace, "Arbeitsbereich");
      texts.emplace_back(report.text.GetString());
    }
    return texts;
  }
  // The report of an alarm that began with `value` and was raised at `step` of the kit's recordings.
  static std::string Report(const tagALARMLIMITS& limits, double value, UINT step) {
    return FormatAlarmText("Kurve", value, nativerecording::Start(), step, limits).GetString();
  }

  wbtest::AssertCounter asserts;
};

TEST_F(StdModuleAlarmsTest, ARunLongerThanItsTimeIsReportedOnce) {
  const tagALARMLIMITS limits{40, -40, 3, 3};
  const struct {
    const char* what;
    std::vector<float> values;  // of seconds 0 to 59
    std::vector<std::pair<double, UINT>> reports;  // first value, step
  } cases[] = {
      // Steps 10 to 13 show seconds 9 to 12: the counter exceeds T1 at step 13.
      {"four steps above", SecondsOf(60, 0, {{9, 50}, {10, 60}, {11, 55}, {12, 45}}), {{50, 13}}},
      {"three steps above", SecondsOf(60, 0, {{9, 50}, {10, 60}, {11, 55}}), {}},
      // Above, then below within T1: the run goes on downwards and is reported at its fourth step.
      {"above, then below", SecondsOf(60, 0, {{9, 50}, {10, 60}, {11, -50}, {12, -45}, {13, -60}, {14, -41}}),
       {{-50, 15}}},
      // Two runs, in passes of their own.
      {"two runs", SecondsOf(60, 0, {{9, 50}, {10, 50}, {11, 50}, {12, 50}, {40, -50}, {41, -50}, {42, -50}, {43, -50}}),
       {{50, 13}, {-50, 44}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CTestStdModule module;
    OnSeconds(module, kStdMean, limits);
    std::vector<std::string> expected;
    for (const auto& [value, step] : c.reports) expected.push_back(Report(limits, value, step));
    EXPECT_EQ(Follow(module, {{60, 0}}, c.values, 5, 5), expected);
  }
  EXPECT_TRUE(asserts.Units().empty());
}

TEST_F(StdModuleAlarmsTest, MarkersEndRunsAndAlarms) {
  const tagALARMLIMITS limits{40, -40, 2, 2};
  // 20 s, a pause of 10 s, 20 s: steps 0 to 19, the gap 20 to 29, step 30 without a value, 31 to 49. The
  // steps before 3 were in the recording at the start. An alarm raised in the first section stays through
  // the gap and ends at step 30: the second section's run is an alarm of its own. A run still pending at a
  // section's end is not taken into the next.
  CTestStdModule alarmed;
  OnSeconds(alarmed, kStdMean, limits);
  EXPECT_EQ(Follow(alarmed, {{20, 10}, {20, 0}}, SecondsOf(40, 50), 4, 4),
            (std::vector<std::string>{Report(limits, 50, 5), Report(limits, 50, 33)}));
  CTestStdModule pending;
  OnSeconds(pending, kStdMean, limits);
  EXPECT_EQ(Follow(pending, {{20, 10}, {20, 0}}, SecondsOf(40, 0, {{18, 50}, {19, 50}, {20, 50}}), 4, 4),
            std::vector<std::string>{});
  EXPECT_TRUE(asserts.Units().empty());
}

TEST_F(StdModuleAlarmsTest, OnlyAnAlarmThatIsOnIsReportedAndOnlyNewValuesRaiseOne) {
  const tagALARMLIMITS limits{40, -40, 1, 1};
  const std::vector<float> values = SecondsOf(60, 0, {{9, 50}, {10, 50}, {44, -50}, {45, -50}});
  // Set up but not reporting: nothing reaches the sink.
  CTestStdModule silent;
  OnSeconds(silent, kStdMean, limits, 1);
  EXPECT_EQ(Follow(silent, {{60, 0}}, values, 5, 5), std::vector<std::string>{});
  // Values already in the recording when the module starts (30 s) raise no alarm.
  CTestStdModule late;
  OnSeconds(late, kStdMean, limits);
  EXPECT_EQ(Follow(late, {{60, 0}}, values, 30, 5), std::vector<std::string>{Report(limits, -50, 46)});
  EXPECT_TRUE(asserts.Units().empty());
}

TEST_F(StdModuleAlarmsTest, PairsRunADetectorForEachMember) {
  // The extremes of each second: its first half holds the second's value, its second half 0 (Amin -40:
  // never below), so the maxima run above Amax and nothing runs below.
  const tagALARMLIMITS limits{40, -40, 2, 0};
  CTestStdModule module;
  OnSeconds(module, kStdMaxMin, limits);
  ASSERT_TRUE(module.UsesPairs());
  EXPECT_EQ(Follow(module, {{60, 0}}, SecondsOf(60, 0, {{9, 50}, {10, 60}, {11, 70}, {30, -50}}), 5, 5),
            (std::vector<std::string>{Report(limits, 50, 12), Report(limits, -50, 31)}));
  EXPECT_TRUE(asserts.Units().empty());
}

// ---- The graph windows ------------------------------------------------------------------------------------------

class StdModuleWindowsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 400), nullptr, 0));
    recording = stdmoduletest::EventRecording(folder / "windows.sig", {{60, 0}},
                                              {{10, 2, "A"}, {20, 3, "B"}, {30, 1, "A"}}, {}, -1,
                                              modulekit::PerSecond(SecondsOf(60, 3, {{20, 7}, {21, -1}})));
    ASSERT_TRUE(recording->IsWritten() && recording->Open(manager));
  }
  void TearDown() override {
    host.DestroyWindow();
    uitest::PumpMessages();
  }

  // A module of each graph type: 0 a windowed channel mean as a line, 1 the presence of A and B, 2 the
  // windowed extremes, 3 the extremes as a read-out in pair mode.
  void Configure(CTestStdModule& module, int graphType) {
    switch (graphType) {
      case kStdPresenceWindow:
        stdmoduletest::OnEvents(module, stdmoduletest::Presence(), {"A", "B"});
        break;
      case kStdTrendWindow:
        stdmoduletest::OnChannel(module, stdmoduletest::Values(kStdValueWindow, kStdMean, 2, 1));
        break;
      default:
        stdmoduletest::OnChannel(module, stdmoduletest::Values(kStdValueWindow, kStdMaxMin, 2, 1));
        break;
    }
    tagSTDSETTINGS& s = module.Settings();
    s.strName = "Kurve";
    s.strYUnit = "uV";
    s.crColor = 0x00336699;
    s.scales = {-1, 9, 10, -5, 15, 20};
    s.nAlarmStatus = 2;
    s.limits = {8, -3, 1, 1};
    s.bFlash = 1;
    if (graphType == kStdDigitalWindow) {
      s.nDisplayStyle = kStdDigital;
      s.nGraphType = kStdDigitalWindow;
      s.bPairMode = 1;
    }
  }

  testsupport::TempFolder folder{"liveplot-stdmodule-windows"};
  wbtest::AssertCounter asserts;
  CSigFileManager manager;
  std::unique_ptr<modulekit::KitRecording> recording;
  CWnd host;
};

TEST_F(StdModuleWindowsTest, EachGraphTypeHasItsWindow) {
  for (int graphType : {kStdTrendWindow, kStdPresenceWindow, kStdMaxMinWindow, kStdDigitalWindow}) {
    for (int scroll : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "graph type " << graphType << (scroll ? ", scroll bar" : ""));
      CTestStdModule module;
      Configure(module, graphType);
      ASSERT_EQ(module.GetGraphType(), graphType);
      // Made before the calculation: the arrays it is lent grow afterwards.
      EXPECT_EQ(module.CreateGraphWindow(CRect(0, 0, 800, 200), scroll, &host, 0, scroll), 0);
      const Trend trend = stdmoduletest::Feed(manager, module, 7);
      ASSERT_EQ(trend.values.size(), 60u);
      // Step 21 shows seconds 19 and 20 (3 and 7), step 22 seconds 20 and 21 (7 and -1).
      if (graphType == kStdTrendWindow) {
        EXPECT_EQ(trend.values[21], 5);
      } else if (graphType != kStdPresenceWindow) {
        EXPECT_EQ(trend.pairs[22], (tagMAXMIN{7, -1}));
      }
      EXPECT_EQ(module.GetTrendWnd() != nullptr, graphType == kStdTrendWindow);
      EXPECT_EQ(module.GetPresenceWnd() != nullptr, graphType == kStdPresenceWindow);
      EXPECT_EQ(module.GetMaxMinWnd() != nullptr, graphType == kStdMaxMinWindow);
      EXPECT_EQ(module.GetDigitalWnd() != nullptr, graphType == kStdDigitalWindow);
      // The alarm status shown: 0 when the view hides it (here with the scroll bar).
      const int shownAlarm = scroll ? 0 : 2;
      CWnd* window = nullptr;
      if (CLivePlotWnd* w = module.GetTrendWnd()) {
        window = w;
        EXPECT_EQ(w->GetStyle(), scroll ? 0x1Fu : 0x1Eu);
        EXPECT_EQ(w->IsLineStyle(), 1);
        EXPECT_EQ(w->GetNumYTicks(), 5u);
        EXPECT_EQ(w->GetColor(), 0x00336699u);
        double min = 0, max = 0;
        w->GetYRange(min, max);
        EXPECT_EQ(min, -5);
        EXPECT_EQ(max, 15);
        EXPECT_EQ(w->GetAlarmStatus(), shownAlarm);
        EXPECT_TRUE(w->IsWindowEnabled() && w->IsWindowVisible());
        w->SetXDataRange(0, 59, 1);
        for (UINT step = 0; step < 60; ++step) EXPECT_EQ(w->Eval(step, 0), trend.values[step]) << step;
      }
      if (CLPPresenceWnd* w = module.GetPresenceWnd()) {
        window = w;
        EXPECT_EQ(w->GetStyle(), scroll ? 0x1Fu : 0x1Eu);
        EXPECT_EQ(w->GetEventCount(), 2);
        EXPECT_EQ(w->GetGroupName(), stdmoduletest::kGroupName);
        EXPECT_EQ(w->GetColor(), 0x00336699u);
        EXPECT_EQ(w->GetAlarmStatus(), shownAlarm);
        w->SetXDataRange(0, 59, 1);
        EXPECT_EQ(w->EvalPr(20, 1), 1);
        EXPECT_EQ(w->EvalPr(20, 0), 0);
        EXPECT_EQ(w->FormatYValue(1), std::string("B"));
      }
      if (CLPMaxMinWnd* w = module.GetMaxMinWnd()) {
        window = w;
        EXPECT_EQ(w->GetStyle(), scroll ? 0x1Fu : 0x1Eu);
        EXPECT_EQ(w->GetPlotColor(), 0x00336699u);
        double min = 0, max = 0;
        w->GetYRange(min, max);
        EXPECT_EQ(max, 15);
        EXPECT_EQ(w->GetAlarmStatus(), shownAlarm);
        double low = 0, high = 0;
        w->SetXDataRange(0, 59, 1);
        EXPECT_TRUE(w->EvalEv2(22, low, high));
        EXPECT_EQ(high, 7);
        EXPECT_EQ(low, -1);
      }
      if (CDigitalBaseWnd* w = module.GetDigitalWnd()) {
        window = w;
        EXPECT_EQ(w->GetAlarmStatus(), shownAlarm);
        EXPECT_TRUE(w->IsFlashAlarm());
        // The data range it was made with; the read-out in pair mode shows the extremes of the cursor's
        // step.
        double first = -1, last = -1;
        w->GetXDataRange(first, last);
        EXPECT_EQ(last, 0);
        w->SetXDataRange(0, 59);
        w->SetFlashAlarm(FALSE);
        module.DisplayCursor(22, 0);
        w->UpdateWindow();
        uitest::PumpMessages();
        EXPECT_EQ(std::string(w->GetShownText()), "-1.00 \\ 7.00");
      }
      ASSERT_NE(window, nullptr);
      // A child, visible, clipping its siblings; a plot window's scroll bar shows as the view asks.
      const LONG style = ::GetWindowLong(window->m_hWnd, GWL_STYLE);
      EXPECT_EQ(style & 0x54000000, 0x54000000);
      EXPECT_EQ(style & WS_HSCROLL, graphType != kStdDigitalWindow && scroll ? WS_HSCROLL : 0);
      EXPECT_EQ(window->GetDlgCtrlID(), graphType == kStdDigitalWindow ? 1 : 10);
      EXPECT_EQ(::GetParent(window->m_hWnd), host.m_hWnd);
      // Made again, the old window is replaced; reconfigured, it stays.
      module.CreateGraphWindow(CRect(0, 0, 800, 200), scroll, &host, 1, 0);
      EXPECT_TRUE(::IsWindow(window->m_hWnd));
      module.DestroyGraphWindow();
      EXPECT_EQ(module.GetTrendWnd() || module.GetPresenceWnd() || module.GetMaxMinWnd() || module.GetDigitalWnd(), false);
    }
  }
  EXPECT_TRUE(asserts.Units().empty());
}

TEST_F(StdModuleWindowsTest, AReconfigurationHandsOverRangesArraysAndStart) {
  CTestStdModule module;
  Configure(module, kStdTrendWindow);
  module.CreateGraphWindow(CRect(0, 0, 800, 200), 0, &host, 0, 0);
  CLivePlotWnd* window = module.GetTrendWnd();
  ASSERT_NE(window, nullptr);
  double first = -1, last = -1, step = -1;
  window->GetXDataRange(first, last, step);
  EXPECT_EQ(last, 0);
  stdmoduletest::Feed(manager, module, 60);
  module.CreateGraphWindow(CRect(0, 0, 800, 200), 1, &host, 1, 0);
  EXPECT_EQ(module.GetTrendWnd(), window);
  window->GetXDataRange(first, last, step);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 59);
  EXPECT_EQ(step, 1);
  EXPECT_EQ(window->GetStartTime(), manager.GetStartTime());
  // The scroll bar's style only when the window's own scroll bar is on.
  EXPECT_EQ(window->GetStyle(), 0x1Eu);
  window->SetHScrollOn(TRUE);
  module.CreateGraphWindow(CRect(0, 0, 800, 200), 1, &host, 1, 0);
  EXPECT_EQ(window->GetStyle(), 0x1Fu);
  // A new calculation replaces the arrays, and the window paints from the new ones.
  module.SetCalcState(0);
  module.Settings().analysis.nWindowValueStatistic = kStdDeviation;
  const Trend deviations = stdmoduletest::Feed(manager, module, 60);
  EXPECT_EQ(window->Eval(22, 0), deviations.values[22]);
  EXPECT_NE(deviations.values[22], 0);
  EXPECT_TRUE(asserts.Units().empty());
}

TEST_F(StdModuleWindowsTest, OperationsReachTheWindowOfTheGraphType) {
  for (int graphType : {kStdTrendWindow, kStdPresenceWindow, kStdMaxMinWindow, kStdDigitalWindow}) {
    SCOPED_TRACE(graphType);
    wbtest::AssertCounter reports;
    CTestStdModule module;
    Configure(module, graphType);
    stdmoduletest::Feed(manager, module, 60);
    // Without a window of the graph type nothing is reached, also with the other kinds' windows there.
    modulekit::ExpectWindowlessAnswers(module);
    module.CreateGraphWindow(CRect(0, 0, 800, 200), 0, &host, 0, 0);
    const bool readout = graphType == kStdDigitalWindow;
    module.SetXRange(0, 59);
    module.DisplayCursor(17, 0);
    module.MoveGraph(10, 20, 610, 220);
    module.SetLargeFont(1);
    module.SetCurrentTool(2);
    CRect rect;
    if (readout) {
      CDigitalBaseWnd* w = module.GetDigitalWnd();
      EXPECT_EQ(w->GetCursor(), 17);
      EXPECT_EQ(w->GetCurrentTool(), 2);
      EXPECT_EQ(w->GetBaseHeight(), 160);
      double first = -1, last = -1, step = -1;
      module.GetXDataRange(&first, &last, &step);
      EXPECT_EQ(std::vector<double>({first, last, step}), std::vector<double>({0, 59, 1}));
      // What a read-out does not have answers 0; printing and its axis are failed preconditions.
      EXPECT_EQ(module.IsCursorVisible(), 0);
      EXPECT_EQ(module.GetCursor(), 0);
      EXPECT_EQ(module.GetValueTextWidth(), 0);
      EXPECT_EQ(module.GetXAxisPlacement(), 0);
      EXPECT_EQ(module.GetPrBaseFont(nullptr), nullptr);
      EXPECT_EQ(reports.Units(), (std::vector<std::string>{"StdModule", "StdModule"}));
      module.MarkSection(2, 5, 1);
      w->UpdateWindow();
      uitest::PumpMessages();
      w->GetWindowRect(&rect);
    } else {
      CRawBaseWnd* w = module.GetTrendWnd() ? static_cast<CRawBaseWnd*>(module.GetTrendWnd())
                       : module.GetPresenceWnd() ? static_cast<CRawBaseWnd*>(module.GetPresenceWnd())
                                                 : module.GetMaxMinWnd();
      EXPECT_EQ(module.IsCursorVisible(), 1);
      EXPECT_EQ(module.GetCursor(), 17);
      EXPECT_EQ(w->GetCurrentTool(), 2);
      module.MarkSection(2, 5, 0);
      EXPECT_EQ(module.IsSectionMarked(), 1);
      double from = 0, to = 0, step = 0;
      module.GetRectSection(&from, &to);
      EXPECT_EQ(from, 2);
      EXPECT_EQ(to, 5);
      module.HideSection();
      EXPECT_EQ(module.IsSectionMarked(), 0);
      module.SetXRange(10, 40);
      module.GetXRange(&from, &to);
      EXPECT_EQ(from, 10);
      EXPECT_EQ(to, 40);
      module.SetTimeScale(0.5f);
      module.GetXRange(&from, &to);
      EXPECT_EQ(to, 1799);
      module.GetXDataRange(&from, &to, &step);
      EXPECT_EQ(to, 59);
      module.SetNumXTicks(1);
      EXPECT_EQ(w->GetNumXTicks(), 3u);
      module.SetYAxisPlacement(77);
      EXPECT_EQ(w->GetYAxisPlacement(), 77u);
      EXPECT_EQ(module.GetXAxisPlacement(), static_cast<int>(w->GetXAxisPlacement()));
      EXPECT_GT(module.GetValueTextWidth(), 0);
      w->GetWindowRect(&rect);
      EXPECT_TRUE(reports.Units().empty());
    }
    EXPECT_EQ(rect.Width(), 600);
    EXPECT_EQ(rect.Height(), 200);
    module.DestroyGraphWindow();
    // The font choice stays for the next window.
    module.CreateGraphWindow(CRect(0, 0, 800, 200), 0, &host, 0, 0);
    if (module.GetTrendWnd()) {
      EXPECT_EQ(module.GetTrendWnd()->IsLargeFont(), 1);
    }
  }
}
