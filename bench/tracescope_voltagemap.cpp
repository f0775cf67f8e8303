// The review program's voltage map: one cursor step of the map over a recording of 128 channels, as the
// map frame takes it (the display values of the 128 channels, ColourHead with 78 mapped head electrodes over
// scalps of 5,000, 20,000 and 50,000 vertices, the flat map's new values at 1,600 and 25,600 cells and its
// repaint), against the weighted sums of the same scalp alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "baseline_ratio.h"
#include "benchreview.h"
#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "bedrock/testsupport/privateroot.h"
#include "commons/commonsutil.h"
#include "platform/ui/frame.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/tools/voltagemap.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/physmtg.h"

namespace {

constexpr UINT kChannels = 128;
constexpr int kElectrodes = 78;

class BenchView : public CTraceView {};

// Points spread over the upper half of a sphere of radius 90.
void SpherePoint(int i, int count, float& x, float& y, float& z) {
  const double t = std::acos(1.0 - (i + 0.5) / count), p = i * 2.399963229728653;
  x = static_cast<float>(90 * std::sin(t) * std::cos(p));
  y = static_cast<float>(90 * std::sin(t) * std::sin(p));
  z = static_cast<float>(90 * std::cos(t));
}

class Recording {
 public:
  static Recording& Get() {
    static Recording recording;
    return recording;
  }
  std::string signal;
  // A scalp of the vertex count in the user folder.
  void WriteScalp(int vertices) {
    std::ofstream out(testsupport::PrivateTemplates() + "scalp.s3d", std::ios::trunc);
    out << vertices << "\n";
    for (int i = 0; i < vertices; ++i) {
      float x, y, z;
      SpherePoint(i, vertices, x, y, z);
      out << x << " " << y << " " << z << " " << x / 90 << " " << y / 90 << " " << z / 90 << "\n";
    }
    out << "1\n0 1 2\n";
  }

 private:
  Recording() {
    KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
    uitest::StartToolkit();
    signal = m_folder / "signal.sig";
    benchreview::WriteRecording(signal, kChannels, 1024, 40, 0);
  }
  testsupport::TempFolder m_folder{"bench-voltagemap"};
};

// The display file, the head electrodes (all mapped), the flat map in a window and the scalp read.
class Map {
 public:
  Map(int vertices, UINT resolution) {
    Recording& recording = Recording::Get();
    LONG error = 0;
    set = CVSigFile::Open(nullptr, recording.signal.c_str(), 1, &error);
    if (set == nullptr) return;
    auto* physical = const_cast<CPhysicalMontage*>(set->GetPhysicalMontage());
    file = CDspFile::Create(set, &view, physical->GetRecordingMontageAt(0), 64, 1);
    electrodes.resize(kElectrodes, tagKVTELECT{});
    for (int j = 0; j < kElectrodes; ++j) {
      SpherePoint(j * 13 % 997, 997, electrodes[j].x, electrodes[j].y, electrodes[j].z);
      electrodes[j].channel = j;
    }
    std::vector<CPolar3D> positions(kChannels);
    values.assign(kChannels, 0.0f);
    for (UINT c = 0; c < kChannels; ++c) positions[c] = CPolar3D(1.0, (c * 7) % 90, (c * 37) % 360);
    frame.Create(nullptr, "map", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 640, 640));
    CRect rect(0, 0, 600, 600);
    if (!map.Create(&frame, rect, kChannels, positions.data(), values.data(), -1, 1, 0, nullptr, 1, 2, 2, resolution,
                    WS_CHILD | WS_VISIBLE | 1, 1, "", 0))
      return;
    recording.WriteScalp(vertices);
    ok = map.LoadScalpModel(kElectrodes, electrodes.data()) && map.GetNumScalpVertices() == vertices;
  }
  ~Map() {
    if (map.GetSafeHwnd()) map.DestroyWindow();
    if (frame.GetSafeHwnd()) frame.DestroyWindow();
    CDspFile::Destroy(file);
    if (set) set->Close();
  }
  // One step of the cursor to the display point.
  void Step(int point) {
    int found = 0;
    for (UINT r = 0; r < kChannels; ++r) values[r] = file->GetDisplayValue(point, static_cast<int>(r), &found);
    map.ColourHead(file, point, kElectrodes, electrodes.data());
    map.SetElectrodeValues(values.data(), kChannels);
    map.UpdateWindow();
  }
  // The weighted means of the scalp alone.
  float Sums() {
    float check = 0;
    const tagKVTSCALPV* vertex = map.GetScalpVertices();
    for (int v = 0; v < map.GetNumScalpVertices(); ++v, ++vertex) {
      float sum = 0, total = 0;
      for (int j = 0; j < kElectrodes; ++j) {
        sum += vertex->weights[j] * electrodes[j].value;
        total += vertex->weights[j];
      }
      check += sum / total;
    }
    return check;
  }
  bool ok = false;
  BenchView view;
  CVSigFile* set = nullptr;
  CDspFile* file = nullptr;
  std::vector<tagKVTELECT> electrodes;
  std::vector<float> values;
  // The frame is destroyed by hand before the object goes (it would delete itself with its window).
  struct Frame : CFrameWnd {
    void PostNcDestroy() override {}
  } frame;
  CVoltageMap map;
};

void BM_CursorStep(benchmark::State& state) {
  Map m(static_cast<int>(state.range(0)), static_cast<UINT>(state.range(1)));
  if (!m.ok) {
    state.SkipWithError("the map was not made");
    return;
  }
  int point = 100;
  for (auto _ : state) {
    m.Step(point);
    point = point == 100 ? 101 : 100;
  }
}
void BM_WeightedSums(benchmark::State& state) {
  Map m(static_cast<int>(state.range(0)), static_cast<UINT>(state.range(1)));
  if (!m.ok) {
    state.SkipWithError("the map was not made");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(m.Sums());
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int vertices : {5000, 20000, 50000})
    for (int resolution : {1600, 25600}) b->Args({vertices, resolution});
}
BENCHMARK(BM_CursorStep)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeightedSums)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // A user root of the process's own, so that the scalps written here stay out of the build's folders.
  testsupport::PrivateUserRoot();
  return bench::RunWithRatios(argc, argv, {{"BM_CursorStep", "BM_WeightedSums"}});
}
