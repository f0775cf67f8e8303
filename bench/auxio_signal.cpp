// The delay from the amplifier's data-event signal to the record message that the recording device posts to
// the program's window: the simulated amplifier (128 channels, 8 samples a record at 256 Hz, 32 records a
// second) notes the moment it signals, and the program's thread takes the message off its queue as soon as
// it is there. Each iteration is one record; its time is that delay.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "auxio/recaqcdev.h"
#include "bedrock/bedrockmodule.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "simcontrol.h"
#include "testsupport/buildtree.h"
#include "testsupport/tempfolder.h"

namespace {

int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void BM_SignalToMessage(benchmark::State& state) {
  uitest::StartToolkit();
  testsupport::TempFolder root("qm-bench");
  bedrock::SetModuleFolder(root.path() + "/");
  CWnd window;
  if (!window.CreateEx(0, "STATIC", "Aufnahme", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0)) {
    state.SkipWithError("no window");
    return;
  }
  simdriver::AcquisitionSettings settings;
  settings.trueFrequency = 256.0;
  simdriver::SetSettings(settings);
  CRecAqcDev device;
  std::vector<_KVTADD_Channel_Properties> properties(128);
  if (device.Open(testsupport::BuildLibrary("simacq").c_str()) != 1 ||
      device.Init(window.m_hWnd, 8, 256, 128, properties.data(), nullptr, 0, 0) != 1 || device.Start(nullptr) != 1) {
    state.SkipWithError("the simulated amplifier did not start");
    window.DestroyWindow();
    return;
  }
  const HWND hWnd = window.m_hWnd;
  MSG msg;
  for (auto _ : state) {
    while (PeekMessage(&msg, hWnd, WM_AUXIO_RECORD, WM_AUXIO_RECORD, PM_REMOVE)) {
    }
    while (!PeekMessage(&msg, hWnd, WM_AUXIO_RECORD, WM_AUXIO_RECORD, PM_REMOVE)) {
    }
    const int64_t arrived = SteadyNanoseconds();
    state.SetIterationTime(static_cast<double>(arrived - simdriver::LastSignalNanoseconds()) * 1e-9);
  }
  device.Stop();
  device.Close();
  window.DestroyWindow();
}
BENCHMARK(BM_SignalToMessage)->UseManualTime()->Iterations(64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
