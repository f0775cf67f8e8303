// The recording montage editor on a full montage: Replace of electrode 2 over 128 selected channels, and
// Delete of all 128 channels, in a recording montage with 10 display montages of 128 channels each (every
// step trial-compiles the display montages). Only the button's work is timed, not building the montage or
// opening the dialog.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "archivist/montage/editrecmtgdlg.h"
#include "platform/ui/app.h"
#include "platform/ui/testdriver.h"
#include "prompter/kvmsgbox.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

namespace {

constexpr int kChannels = 128;
constexpr int kDisplayMontages = 10;
constexpr char kApp[] = "RecMtgBench";

std::unique_ptr<CPhysicalMontage> FullMontage() {
  auto physical = std::make_unique<CPhysicalMontage>("Voll", 1);
  for (int e = 1; e <= kChannels; ++e) physical->AddElectrode(("E" + std::to_string(e)).c_str(), CPolar3D(1, 45, 0));
  for (const char* reference : {"A1", "A2"}) physical->AddElectrode(reference, CPolar3D(1, 45, 0));
  CRecordingMontage* recording = physical->CreateRecordingMontage();
  recording->SetMontageName("Alle");
  recording->SetBaseFrequency(256);
  for (int e = 1; e <= kChannels; ++e)
    recording->AddChannel(("E" + std::to_string(e)).c_str(), "A1", 1, 1, 256, 0, 1, "");
  for (int m = 0; m < kDisplayMontages; ++m) {
    CReformatedMontage* display = recording->CreateReformatedMontage();
    display->SetMontageName(("Anzeige" + std::to_string(m)).c_str());
    for (int e = 1; e <= kChannels; ++e) {
      const std::string name = "E" + std::to_string(e);
      display->AddChannel(name.c_str(), name.c_str(), 0);
    }
  }
  return physical;
}

void SelectAll(uitest::DialogDriver& d) {
  const HWND list = ::GetDlgItem(d.Handle(), IDC_RECMTG_CHANNELS);
  ::SendMessage(list, LB_SETSEL, TRUE, -1);
  ::SendMessage(d.Handle(), WM_COMMAND, MAKEWPARAM(IDC_RECMTG_CHANNELS, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// Runs the editor on a new full montage; `act` is timed.
void RunEditor(benchmark::State& state, const uitest::DialogScript& prepare, int button) {
  uitest::StartToolkit();
  CWinApp app(kApp);
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<CPhysicalMontage> physical = FullMontage();
    uitest::OnDialog(IDD_EDITRECORDINGMONTAGE, [&](uitest::DialogDriver& d) {
      SelectAll(d);
      prepare(d);
      state.ResumeTiming();
      d.Click(button);
      state.PauseTiming();
      d.End(IDCANCEL);
    });
    CEditRecordingMontageDialog dialog;
    dialog.Edit(physical->GetRecordingMontageAt(0), 1);
    state.ResumeTiming();
  }
}

void BM_ReplaceReference(benchmark::State& state) {
  RunEditor(state, [](uitest::DialogDriver& d) { d.SetText(IDC_RECMTG_ELECTRODE2, "A2"); }, IDC_RECMTG_REPLACE);
}
BENCHMARK(BM_ReplaceReference)->Unit(benchmark::kMillisecond);

void BM_DeleteAll(benchmark::State& state) {
  RunEditor(
      state,
      [](uitest::DialogDriver&) {
        uitest::OnDialogCaption(kApp, [](uitest::DialogDriver& box) {
          box.Click(KVID_ASKAGAIN);
          box.Click(KVID_YES);
        });
      },
      IDC_RECMTG_DELETE);
}
BENCHMARK(BM_DeleteAll)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
