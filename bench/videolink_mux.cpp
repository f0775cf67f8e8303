// The MPEG multiplexer library over the elementary streams of one generated hour of MPEG-2 program stream
// at the recorders' mux rate of 181,650 bytes per second (the parser's benchmark hour): mux_init and mux
// with the inputs handed over from memory in the recorders' read sizes and the packs counted, not kept
// (goal: 2 s at most), beside the platform's CopyFile of a file of the hour's size, both in real time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "baseline_ratio.h"
#include "bedrock/assertion.h"
#include "mpeggen/mpeggen.h"
#include "platform/base/filesystem.h"
#include "standins/mpspsm/mpspsm.h"
#include "testsupport/tempfolder.h"

namespace {

// The inputs handed to the library from memory in the recorders' read sizes; the packs counted.
struct Input {
  std::string_view bytes;
  size_t at = 0;
  size_t chunk = 0;
};
long long g_written = 0;

extern "C" int Idle(void*) { return 0; }
extern "C" int Write(void*, const void*, int size) {
  g_written += size;
  return 1;
}
extern "C" void Notice(void*) {}
extern "C" void Fill(void*, MpsRing* ring, MpsSource* source) {
  auto* in = static_cast<Input*>(source->pipe);
  if (ring->read != ring->write) return;
  const size_t n = std::min({in->bytes.size() - in->at, static_cast<size_t>(ring->size - 1), in->chunk});
  std::memcpy(ring->start, in->bytes.data() + in->at, n);
  ring->read = ring->recorded = ring->start;
  ring->write = ring->start + n;
  in->at += n;
}

struct Hour {
  testsupport::TempFolder folder{"bench-mux"};
  std::string video, audio;
  std::string file, copy;
  long long bytes = 0;

  Hour() {
    mpeggen::Options o;
    o.mpeg2 = true;
    o.gops = 6000;  // 3,600 s at 25 frames per second
    mpeggen::Stream stream = mpeggen::Generate(o);
    video = std::move(stream.videoEs);
    audio = std::move(stream.audioEs);
    bytes = static_cast<long long>(stream.bytes.size());
    file = folder / "DV.MPG";
    copy = folder / "COPY.MPG";
    mpeggen::WriteFile(file, stream.bytes);
  }
};

Hour& TheHour() {
  static Hour hour;
  return hour;
}

void BM_Multiplex(benchmark::State& state) {
  Hour& hour = TheHour();
  long long written = 0;
  initsdk(Idle, Write, Notice, Notice, Fill);
  for (auto _ : state) {
    Input video{hour.video, 0, 2 * 143750}, audio{hour.audio, 0, 24000};
    MpsSource videoSource{1, 0, &video}, audioSource{0, 0, &audio};
    MpsVideoStream videoStream{};
    videoStream.ringKilobytes = 2048;
    videoStream.present = 1;
    videoStream.streamId = kMpsVideoStreamId;
    videoStream.reordered = 1;
    videoStream.source = &videoSource;
    MpsAudioStream audioStream{};
    audioStream.ringKilobytes = 512;
    audioStream.present = 1;
    audioStream.streamId = kMpsAudioStreamId;
    audioStream.source = &audioSource;
    MpsSettings settings{};
    settings.programStream = 1;
    settings.packSize = kMpsPackSize;
    settings.constantRate = 1;
    for (int32_t& v : settings.switches) v = 1;
    settings.clockKilohertz = 90;
    settings.video = &videoStream;
    settings.audio = &audioStream;
    g_written = 0;
    int bitRate = 0;
    void* handle = mux_init(&settings, &bitRate);
    if (!handle) return state.SkipWithError("mux_init refused the hour");
    mux(handle);
    written = g_written;
  }
  state.counters["output_MB"] = static_cast<double>(written) / 1e6;
  state.counters["hour_MB"] = static_cast<double>(hour.bytes) / 1e6;
}

void BM_CopyFile(benchmark::State& state) {
  Hour& hour = TheHour();
  for (auto _ : state) {
    if (!CopyFile(hour.file.c_str(), hour.copy.c_str(), FALSE)) return state.SkipWithError("the copy failed");
  }
}

BENCHMARK(BM_Multiplex)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CopyFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  return bench::RunWithRatios(argc, argv, {{"BM_Multiplex", "BM_CopyFile"}});
}
