// The module test kit over recordings written through the signal-file layer: the workspace's order of
// calls, a recording that grows while it is followed, the time base's pauses, the alarm reports, the
// records stored by class name, the checks every kind passes, and a graph window the test chooses.
#include "modulekit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "kitmodule.h"
#include "liveplot/modules/modulesteps.h"
#include "platform/base/archive.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "testsupport/tempfolder.h"
#include "workbench/plot/rawbasewnd.h"

namespace {

// Second n of every channel holds n + 1 (a tenth of a unit apart from its neighbours' means never).
std::vector<float> SecondRamp(size_t seconds) {
  std::vector<float> values(seconds);
  for (size_t i = 0; i < seconds; ++i) values[i] = static_cast<float>(i + 1);
  return values;
}

// A kit module on channel C3.
void OnC3(CKitModule& module) {
  module.SetDefaults();
  module.SetSource(0, 0, "C3");
}

// The smallest plot window, holding a loan of the module's values as a trend window does.
class KitPlotWnd : public CRawBaseWnd {
 public:
  void DisplayWindowTitle(BOOL) override {}
  void RedrawXYCoordinates(CDC*) override {}
  CLentArray<double> values;
};

}  // namespace

class ModuleKitTest : public testing::Test {
 protected:
  // A stored open shows its note after a second: on a loaded machine it may, and needs the toolkit.
  static void SetUpTestSuite() { uitest::StartToolkit(); }

  int Reports() const {
    int count = 0;
    for (const std::string& unit : asserts.Units()) count += unit == "KitModule" || unit == "SigFileManager" ? 1 : 0;
    return count;
  }

  testsupport::TempFolder folder{"liveplot-modulekit"};
  wbtest::AssertCounter asserts;
  CSigFileManager manager;
};

TEST_F(ModuleKitTest, APauseBetweenSectionsHoldsAGapMarkerEverySecond) {
  struct Case {
    bool pairs;
    UINT block;
  } cases[] = {{false, 1}, {false, 7}, {false, 60}, {true, 7}};
  // 40 s, a pause of 30 s, 20 s.
  modulekit::KitRecording recording(folder / "pause.sig", {{40, 30}, {20, 0}}, modulekit::PerSecond(SecondRamp(60)));
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.pairs ? "pairs" : "values") << ", blocks of " << c.block);
    CKitModule module;
    OnC3(module);
    module.SetPairs(c.pairs);
    modulekit::KitWorkspace workspace(manager);
    workspace.Add(module);
    workspace.Bind();
    ASSERT_EQ(module.IsCompatible(), 1);
    ASSERT_TRUE(workspace.Prepare());
    workspace.PassToEnd(c.block);
    EXPECT_EQ(workspace.GetNextRecord(), 60u);
    ASSERT_EQ(module.GetDataLength(), 90);
    EXPECT_EQ(module.GetFinalSteps(), 90u);
    int gaps = 0;
    for (UINT step = 0; step < 90; ++step) {
      const double value = c.pairs ? module.Pairs().Get(step).dMin : module.Values().Get(step);
      if (IsGapMarker(value)) {
        ++gaps;
        EXPECT_TRUE(step >= 40 && step < 70) << step;
      } else {
        // Step 70 holds record 40, the first of the second section.
        EXPECT_EQ(value, step < 40 ? step + 1.0 : step - 30 + 1.0) << step;
      }
    }
    EXPECT_EQ(gaps, 30);
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(ModuleKitTest, AFollowedRecordingGrowsBetweenBlocksAndOnlyNewValuesRaiseAlarms) {
  // 100 s in one section, of which 30 are there when the trend starts; 160 at seconds 10 to 14 (already
  // recorded) and 40 to 45 (recorded while followed).
  std::vector<float> values(100, 100.0f);
  for (size_t s : {10, 11, 12, 13, 14, 40, 41, 42, 43, 44, 45}) values[s] = 160.0f;
  modulekit::KitRecording recording(folder / "growing.sig", {{100, 0}}, modulekit::PerSecond(values), 30);
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  modulekit::AlarmRecorder alarms;
  CKitModule module;
  OnC3(module);
  module.SetAlarmSettings(150, 40, 3, 3);
  modulekit::KitWorkspace workspace(manager, "Nacht");
  workspace.Add(module);
  workspace.Bind();
  ASSERT_TRUE(workspace.Prepare());
  workspace.PassToEnd(10);
  const int openAtStart = manager.GetDurationAtOpen();
  EXPECT_GT(openAtStart, 20);
  EXPECT_TRUE(alarms.reports.empty());

  for (LONG grown : {25, 45}) {
    ASSERT_TRUE(recording.Grow(manager, grown));
    EXPECT_GT(manager.GetDurationAtOpen(), openAtStart);
    ASSERT_TRUE(workspace.Prepare());
    workspace.PassToEnd(10);
  }
  EXPECT_EQ(manager.GetDurationAtOpen(), 100);
  ASSERT_EQ(module.GetDataLength(), 100);
  for (UINT step = 0; step < 100; ++step) EXPECT_EQ(module.Values().Get(step), values[step]) << step;
  ASSERT_EQ(alarms.reports.size(), 1u);
  EXPECT_EQ(std::string(alarms.reports[0].text),
            "Testdiagramm, 160, alarm time10:00:43, Alarm settings, Amax: 150, Amin: 40, T1: 3, T2: 3");
  EXPECT_EQ(std::string(alarms.reports[0].workspace), "Nacht");
  EXPECT_EQ(Reports(), 0);
}

TEST_F(ModuleKitTest, AModulePassesTheChecksOfEveryKind) {
  modulekit::KitRecording recording(folder / "checks.sig", {{20, 5}, {15, 0}}, modulekit::PerSecond(SecondRamp(35)));
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  for (bool pairs : {false, true}) {
    SCOPED_TRACE(pairs ? "pairs" : "values");
    CKitModule module;
    OnC3(module);
    module.SetPairs(pairs);
    modulekit::ExpectWindowlessAnswers(module);
    modulekit::KitWorkspace workspace(manager);
    workspace.Add(module);
    workspace.Bind();
    ASSERT_TRUE(workspace.Prepare());
    workspace.PassToEnd(9);
    modulekit::ExpectWindowlessAnswers(module);
    modulekit::ExpectIdleBlockKeepsValues(workspace, module);
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(ModuleKitTest, AStoredModuleComesBackByItsClassName) {
  CKitModule module;
  module.SetDefaults();
  module.SetName("Alpha");
  module.SetTypeCode(5);
  module.SetGraphType(3);
  module.SetPairs(true);
  module.SetSource(1, 2, "C4-EKG");
  module.SetEvents({{4, 7}, {"Links", "Rechts"}});
  module.SetDecimation(3);
  module.SetAlarmSettings(120, 30, 4, 6);
  module.SetAlarmStatus(1);
  module.SetPlacement(0.25, 0.5);
  const std::vector<BYTE> stored = StoreModuleRecord(module);
  std::unique_ptr<CModule> loaded = LoadModuleRecord(stored);
  ASSERT_NE(loaded, nullptr);
  ASSERT_TRUE(loaded->IsKindOf(RUNTIME_CLASS(CKitModule)));
  EXPECT_EQ(StoreModuleRecord(*loaded), stored);
  int type = -1, montage = -1, channel = -1;
  loaded->GetTypeAndSource(&type, &montage, &channel);
  EXPECT_EQ(type, 5);
  EXPECT_EQ(loaded->GetGraphType(), 3);
  EXPECT_EQ(loaded->GetAlarmStatus(), 1);
  EXPECT_EQ(static_cast<CKitModule&>(*loaded).GetEvents().names.at(1), CString("Rechts"));
  // What was computed is never stored: the loaded module starts its calculation anew.
  EXPECT_EQ(loaded->GetCalcState(), 0);
}

TEST_F(ModuleKitTest, ARecordTheKindCannotUseIsAnArchiveError) {
  CKitModule module;
  module.SetDefaults();
  module.SetName("A");
  module.SetSource(0, 0, "C3");
  module.SetEvents({{1}, {"X"}});
  const std::vector<BYTE> stored = StoreModuleRecord(module);
  // The record as the object stream holds it: the class (new class tag, schema 0, the name), then the
  // settings, from the marker on.
  const std::vector<BYTE> head = {0xFF, 0xFF, 0x00, 0x00, 0x0A, 0x00, 'C', 'K', 'i', 't', 'M', 'o', 'd', 'u', 'l', 'e'};
  ASSERT_TRUE(std::equal(head.begin(), head.end(), stored.begin()));
  // Marker, version, type code, name "A", montage, channel, label "C3", then the event count.
  const size_t marker = head.size();
  const size_t events = marker + 4 + 4 + 4 + 2 + 4 + 4 + 3;
  const size_t decimation = events + 4 + 4 + 2;
  auto patched = [&](size_t offset, LONG value) {
    std::vector<BYTE> record = stored;
    std::memcpy(&record[offset], &value, sizeof value);
    return record;
  };
  struct Case {
    const char* name;
    std::vector<BYTE> record;
    int cause;
  } cases[] = {
      {"as stored", stored, 0},
      {"an older layout's first value", patched(marker, 0), CArchiveException::badSchema},
      {"a marker of no layout", patched(marker, 6), CArchiveException::badSchema},
      {"an event count beyond the bytes left", patched(events, 0x7FFFFFFF), CArchiveException::endOfFile},
      {"a decimation of 0", patched(decimation, 0), CArchiveException::genericException},
      {"a record cut short", std::vector<BYTE>(stored.begin(), stored.end() - 3), CArchiveException::endOfFile},
      {"a class of no registered name", patched(6, 0x7A795843), CArchiveException::badClass},
  };
  for (const Case& c : cases) EXPECT_EQ(modulekit::LoadFailure(c.record), c.cause) << c.name;
}

TEST_F(ModuleKitTest, TheTestChoosesTheGraphWindow) {
  modulekit::KitRecording recording(folder / "window.sig", {{30, 0}}, modulekit::PerSecond(SecondRamp(30)));
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 300), nullptr, 0));
  CKitModule module;
  OnC3(module);
  CKitModule::Shape shape;
  shape.makeWindow = [](CKitModule& owner) {
    auto* window = new KitPlotWnd;
    owner.Values().Lend(window->values);
    return window;
  };
  shape.valueTextWidth = [](CRawBaseWnd&) { return 42; };
  module.SetShape(shape);
  modulekit::KitWorkspace workspace(manager);
  workspace.Add(module);
  workspace.Bind();
  ASSERT_TRUE(workspace.Prepare());
  workspace.PassToEnd(10);

  EXPECT_EQ(module.CreateGraphWindow(CRect(0, 0, 600, 120), 1, &host, 0, 0), 0);
  auto* window = static_cast<KitPlotWnd*>(module.GetWindow());
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(::IsWindow(window->m_hWnd));
  EXPECT_EQ(window->GetParent(), &host);
  EXPECT_EQ(window->values.GetAt(12), 13.0);
  double first = -1, last = -1, step = -1;
  module.GetXDataRange(&first, &last, &step);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 29);
  EXPECT_EQ(step, 1);
  EXPECT_EQ(module.GetValueTextWidth(), 42);
  module.SetXRange(0, 29);
  module.DisplayCursor(12, 0);
  EXPECT_EQ(module.IsCursorVisible(), 1);
  EXPECT_EQ(module.GetCursor(), 12);
  module.MarkSection(3, 9, 0);
  EXPECT_EQ(module.IsSectionMarked(), 1);
  // A later layout only hands the window its data range again.
  EXPECT_EQ(module.CreateGraphWindow(CRect(0, 0, 600, 120), 1, &host, 1, 0), 0);
  EXPECT_EQ(module.GetWindow(), window);
  EXPECT_EQ(module.GetWindowsMade(), 1);
  module.DestroyGraphWindow();
  EXPECT_EQ(module.GetWindow(), nullptr);
  EXPECT_EQ(module.IsCursorVisible(), 0);
  host.DestroyWindow();
  uitest::PumpMessages();
  EXPECT_EQ(Reports(), 0);
}
