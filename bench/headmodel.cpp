// The head model's frame on the software device (headscene.h): a 20,000-triangle scalp and 78 electrode
// spheres of 928 triangles at 800 x 600 through the stand-in vertex program, on one thread and on all of
// them. The goal is under 50 ms per frame on one core, so that turning the head by mouse stays interactive.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "headscene.h"
#include "platform/ui/testdriver.h"
#include "testsupport/buildtree.h"

namespace {

void HeadFrame(benchmark::State& state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  uitest::StartToolkit();
  headscene::Scene scene(testsupport::SourcePath("standins/headmodel/brain.vsh"));
  if (!scene.ok) {
    state.SkipWithError("no device or program");
    return;
  }
  platform::ui::SetSoftwareDeviceThreads(static_cast<unsigned>(state.range(0)));
  for (auto _ : state) scene.Frame();
  platform::ui::SetSoftwareDeviceThreads(0);
}
// Argument: rendering threads (1: one core; 0: every processor).
BENCHMARK(HeadFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
