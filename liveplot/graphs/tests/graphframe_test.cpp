// Every graph window made by a module of the module test kit in a frame of the test, over a recording of
// two sections with a minute's pause between them, laid out as a workspace lays out its graphs (the
// read-out on top, the trend graphs below it, the last with the X axis, every Y axis as wide as the widest
// value text), with no workspace or document behind it: what a person sees of them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "graphtest.h"
#include "kitmodule.h"
#include "liveplot/graphs/digitalbasewnd.h"
#include "liveplot/graphs/liveplotwnd.h"
#include "liveplot/graphs/lpbposwnd.h"
#include "liveplot/graphs/lpcfmwnd.h"
#include "liveplot/graphs/lphypwnd.h"
#include "liveplot/graphs/lpmaxminwnd.h"
#include "liveplot/graphs/lppresencewnd.h"
#include "liveplot/graphs/lptimefreqwnd.h"
#include "liveplot/modules/modulesteps.h"
#include "modulekit.h"
#include "testsupport/tempfolder.h"

namespace {

constexpr int kFrameWidth = 900;
constexpr int kGraphHeight = 88;
// Five minutes, a minute's pause, four minutes.
constexpr UINT kFrameSeconds = 600;
constexpr UINT kPauseFrom = 300, kPauseTo = 360;

// C3 a slow wave, EKG a pressure that swings within each second (its maximum and minimum).
float FrameSample(UINT channel, LONG second, LONG sample) {
  if (channel == 0) return static_cast<float>(50 + 40 * std::sin(second / 40.0));
  return static_cast<float>(9 + 2 * std::sin(second / 30.0) + (sample % 2 ? 1.5 : 0));
}

const CString kFrameEvents[2] = {"Apnoe", "Hypopnoe"};
const CString kFramePositions[5] = {"Aufrecht", "Bauch", "Links", "Rechts", "R\xFC" "cken"};

bool InFramePause(UINT second) { return second >= kPauseFrom && second < kPauseTo; }

}  // namespace

class GraphFrame : public graphtest::GraphTest {
 protected:
  // A kit module on a channel, with the window of its shape.
  CKitModule& AddModule(const char* name, int channel, const char* label, int graphType, bool pairs,
                        CKitModule::Shape shape) {
    modules.push_back(std::make_unique<CKitModule>());
    CKitModule& module = *modules.back();
    module.SetDefaults();
    module.SetName(name);
    module.SetSource(0, channel, label);
    module.SetGraphType(graphType);
    module.SetPairs(pairs);
    module.SetShape(std::move(shape));
    return module;
  }

  // The arrays of the windows whose kinds the kit's module does not compute: events present, stages,
  // epochs, REM periods, body positions, spectra and their columns, one entry a second.
  void FillOwnArrays() {
    std::vector<double> present(kFrameSeconds);
    for (UINT s = 0; s < kFrameSeconds; ++s) present[s] = InFramePause(s) ? -1.0 : static_cast<double>((s / 23) % 4);
    graphtest::Fill(present_, present);
    std::vector<int> stage(kFrameSeconds), epoch(kFrameSeconds), rem(kFrameSeconds), position(kFrameSeconds);
    std::vector<short> column(kFrameSeconds);
    const int stages[] = {0, 1, 2, 3, 2, 5, 5, 1, 2, 4};
    for (UINT s = 0; s < kFrameSeconds; ++s) {
      stage[s] = InFramePause(s) ? -1 : stages[s / 60];
      epoch[s] = static_cast<int>(s / 30 + 1);
      rem[s] = InFramePause(s) ? -1 : stage[s] == 5 ? 1 : 0;
      position[s] = InFramePause(s) ? -1 : static_cast<int>((s / 100) % 5);
      column[s] = InFramePause(s) ? -1 : static_cast<short>(s / 30 + 1);
    }
    graphtest::Fill(stages_, stage);
    graphtest::Fill(epochs_, epoch);
    graphtest::Fill(rems_, rem);
    graphtest::Fill(positions_, position);
    graphtest::Fill(columns_, column);
    std::vector<float> spectrum;
    for (UINT k = 0; k < kFrameSeconds / 30; ++k)
      for (int r = 0; r <= 32; ++r)
        spectrum.push_back(static_cast<float>(95 * std::exp(-std::pow((r - 8 - std::sin(k / 3.0) * 5) / 5.0, 2))));
    graphtest::Fill(spectra_, spectrum);
  }

  testsupport::TempFolder folder{"liveplot-graphframe"};
  CSigFileManager manager;
  std::vector<std::unique_ptr<CKitModule>> modules;
  CStepArray<double> present_;
  CStepArray<int> stages_, epochs_, rems_, positions_;
  CStepArray<float> spectra_;
  CStepArray<short> columns_;
};

TEST_F(GraphFrame, EveryWindowPaintsWhatItsModuleComputedWithoutAWorkspace) {
  modulekit::KitRecording recording(folder / "frame.sig", {{300, 60}, {240, 0}}, &FrameSample);
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  FillOwnArrays();
  const CSDateTime start(2024, 3, 1, 22, 30, 0, 0);

  CKitModule::Shape readoutShape;
  readoutShape.makeReadout = [](CKitModule&) { return new CDigitalBaseWnd("Mittel C3", "uV"); };
  readoutShape.decimals = 1;
  CKitModule& readout = AddModule("Mittel C3", 0, "C3", 3, false, readoutShape);
  readout.SetColor(RGB(0, 100, 200));
  AddModule("Mittel C3", 0, "C3", 0, false, KitWindowShape<CLivePlotWnd>([&](CKitModule& owner) {
              auto* window = new CLivePlotWnd("Mittel C3", "uV", 1);
              window->SetStartTime(start);
              window->SetValueBuffer(&owner.Values());
              window->SetYRange(0, 100);
              window->SetNumYTicks(5);
              window->SetColor(RGB(0, 0, 200));
              return window;
            }));
  AddModule("Ereignisse", 1, "C4", 1, false, KitWindowShape<CLPPresenceWnd>([&](CKitModule&) {
              auto* window = new CLPPresenceWnd("Ereignisse", "Atmung", 2, "Atmung", kFrameEvents);
              window->SetStartTime(start);
              window->SetValueBuffer(&present_);
              window->SetColor(RGB(200, 120, 0));
              return window;
            }));
  AddModule("PAP", 2, "EKG", 2, true, KitWindowShape<CLPMaxMinWnd>([&](CKitModule& owner) {
              auto* window = new CLPMaxMinWnd("PAP", "cmH2O");
              window->SetStartTime(start);
              window->SetValueBuffer(&owner.Pairs());
              window->SetYRange(0, 15);
              window->SetColor(RGB(160, 0, 160));
              return window;
            }));
  AddModule("CFM", 2, "EKG", 7, true, KitWindowShape<CLPCFMWnd>([&](CKitModule& owner) {
              auto* window = new CLPCFMWnd("CFM", " ");
              window->SetStartTime(start);
              window->SetValueBuffer(&owner.Pairs());
              window->SetYRange(0, 25);
              window->SetColor(RGB(0, 140, 70));
              return window;
            }));
  AddModule("Hypnogramm", 0, "C3", 4, false, KitWindowShape<CLPHypWnd>([&](CKitModule&) {
              auto* window = new CLPHypWnd("Hypnogramm", "Schlafstadium", 1, 2);
              window->SetStartTime(start);
              window->SetValueBuffers(&stages_, &epochs_, &rems_);
              return window;
            }));
  AddModule("K\xF6" "rperlage", 0, "C3", 5, false, KitWindowShape<CLPBposWnd>([&](CKitModule&) {
              auto* window = new CLPBposWnd("K\xF6" "rperlage", "Bpos", 5, kFramePositions);
              window->SetStartTime(start);
              window->SetValueBuffer(&positions_);
              window->SetNumYDataItem(5);
              window->SetColor(RGB(0, 128, 0));
              return window;
            }));
  AddModule("CDSA C3", 0, "C3", 6, false, KitWindowShape<CLPTimeFreqWnd>([&](CKitModule&) {
              auto* window = new CLPTimeFreqWnd("CDSA C3", " ");
              window->SetStartTime(start);
              window->SetSpectraBuffer(&spectra_);
              window->SetColumnBuffer(&columns_);
              window->SetYGrid(0, 32, 1);
              window->SetYRange(0, 32);
              std::vector<COLORREF> colours;
              for (int i = 0; i < 32; ++i) colours.push_back(RGB(i * 8, 255 - std::abs(16 - i) * 14, 255 - i * 8));
              window->SetNumColors(32);
              window->SetColorTable(colours.data());
              window->SetValueRange(0, 100);
              return window;
            }));

  modulekit::KitWorkspace workspace(manager);
  for (auto& module : modules) workspace.Add(*module);
  workspace.Bind();
  ASSERT_TRUE(workspace.Prepare());
  workspace.PassToEnd(60);

  // Laid out as the workspace lays out its graphs: the read-out in its place, the trend graphs one below
  // the other, the last with the X axis, then fonts, one Y axis width, the time scale, the clock time.
  host.MoveWindow(0, 0, kFrameWidth, kGraphHeight * static_cast<int>(modules.size()), TRUE);
  int widest = 0;
  for (size_t i = 0; i < modules.size(); ++i) {
    const int top = kGraphHeight * static_cast<int>(i);
    CKitModule& module = *modules[i];
    module.CreateGraphWindow(CRect(0, top, i == 0 ? 220 : kFrameWidth, top + kGraphHeight), i + 1 == modules.size(),
                             &host, 0, 0);
    module.SetLargeFont(0);
    widest = std::max(widest, module.GetValueTextWidth());
  }
  for (auto& module : modules) {
    module->SetYAxisPlacement(static_cast<UINT>(widest));
    module->SetTimeScale(kFrameSeconds / 3600.0f);
    module->SetTimeMode(1);
    module->SetCurrentTool(1);
  }
  for (auto& module : modules) module->DisplayCursor(200, -1);
  Paint(host);
  for (auto& module : modules)
    if (module->GetWindow()) Paint(*module->GetWindow());
  ASSERT_NE(readout.GetReadout(), nullptr);
  Paint(*readout.GetReadout());
  EXPECT_EQ(std::string(readout.GetReadout()->GetShownText()),
            std::string(CDigitalBaseWnd::FormatNumber(readout.Values().Get(200), 1)));
  ExpectPicture(host, "graph_frame");
  for (auto& module : modules) module->DestroyGraphWindow();
  EXPECT_EQ(Reports(), 0);
}
