// The MPEG-1/2 recorder's whole chain (device controller, demultiplexer, capture stream filter, multiplexer,
// file pipe) over ten minutes of MPEG-2 program stream at the worked example's rates (video 4,000,000 and
// audio 224,000 bits per second, the device reporting the same), served by the simulated recording device
// as fast as the chain takes it, with a look-back of 30 s and one section over the whole stream: from Start to
// the end of Stop (goal: at least ten times real time). Reported beside it: the ratio to real time, the
// packets the recorder program received, the video written, the resident memory the chain added at its
// peak (the largest of the iterations: the first, whose pipes touch fresh memory), and the pipes'
// capacities that bound what the chain holds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "bedrock/assertion.h"
#include "mpeggen/mpeggen.h"
#include "recorderprogram.h"
#include "residentmemory.h"
#include "simdvsetup.h"
#include "testsupport/tempfolder.h"
#include "videolink/record/dvrecdev.h"
#include "videolink/record/mpgrec.h"

namespace {

constexpr double kLookBack = 30.0;
constexpr int kGops = 1000;  // 600 s at 25 pictures a second, 15 a GOP

struct Stream {
  testsupport::TempFolder folder{"bench-mpgrec"};
  std::string path;
  size_t bytes = 0;
  double seconds = 0;

  Stream() {
    mpeggen::Options o;
    o.mpeg2 = true;
    o.gops = kGops;
    o.gopPattern = "IBBPBBPBBPBBPBB";
    o.videoBitRate = 4000000;
    o.audioBitRateIndex = 11;  // 224,000 bits per second
    o.muxRate = 550000;
    const mpeggen::Stream s = mpeggen::Generate(o);
    path = folder / "served.mpg";
    mpeggen::WriteFile(path, s.bytes);
    bytes = s.bytes.size();
    seconds = s.pictures / s.frameRate;
  }
};

Stream& TheStream() {
  static Stream* stream = new Stream;  // one for the whole run
  return *stream;
}

void BM_RecordTenMinutes(benchmark::State& state) {
  Stream& stream = TheStream();
  simdv::Settings settings;
  settings.videoBitRate = 4000000;
  settings.audioBitRate = 224000;
  settings.stream = stream.path;
  const std::string driver = simdv::Install(stream.folder.path(), settings);
  const size_t packets = stream.bytes / (15 * 2324);  // 2,324-byte chunks, handed over from 32,768 bytes on
  double seconds = 0, peakMb = 0, pipesMb = 0, writtenMb = 0;
  size_t received = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(stream.folder / "DV");
    vltest::RecorderProgram program(false);
    if (!program.Start()) return state.SkipWithError("no recorder program");
    auto* device = new CDvRecordingDevice;
    if (!device->Open(driver.c_str())) return state.SkipWithError("the simulated device does not open");
    auto* recorder = new CMpgRecorder(device);
    BOOL opened = FALSE;
    const std::string signal = stream.folder / "REC.SIG";
    program.Call([&] { opened = recorder->Open(nullptr, kLookBack, signal.c_str(), 0.0, program.Window(), &program); });
    if (!opened) return state.SkipWithError("Open failed");
    pipesMb = 0;
    for (auto pipe : {CMpgRecorder::kRawPipe, CMpgRecorder::kVideoPipe, CMpgRecorder::kAudioPipe,
                      CMpgRecorder::kFilteredVideoPipe, CMpgRecorder::kFilteredAudioPipe})
      pipesMb += static_cast<double>(recorder->GetPipe(pipe).GetCapacity()) / 1e6;
    const long before = bench::ResidentKilobytes("VmRSS:");
    bench::ResetResidentPeak();
    state.ResumeTiming();

    const auto start = std::chrono::steady_clock::now();
    BOOL started = FALSE;
    program.Call([&] {
      started = recorder->Start() && recorder->StartCapture();
      if (started) recorder->BeginSection(CSDateTime::GetTickCount() - CSTimeSpan(kLookBack));
    });
    if (!started) return state.SkipWithError("Start failed");
    program.AwaitPackets(packets);
    __int64 size = 0;
    program.Call([&] {
      recorder->StopCapture();
      recorder->Stop();
    });
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    state.PauseTiming();
    peakMb = std::max(peakMb, static_cast<double>(bench::ResidentKilobytes("VmHWM:") - before) / 1e3);
    received = program.PacketCount();
    program.Call([&] {
      recorder->Close(&size);
      recorder->Destroy();
    });
    writtenMb = static_cast<double>(size) / 1e6;
    state.ResumeTiming();
  }
  state.counters["x_real_time"] = seconds > 0 ? stream.seconds / seconds : 0;
  state.counters["stream_s"] = stream.seconds;
  state.counters["stream_MB"] = static_cast<double>(stream.bytes) / 1e6;
  state.counters["packets"] = static_cast<double>(received);
  state.counters["written_MB"] = writtenMb;
  state.counters["peak_added_MB"] = peakMb;
  state.counters["pipes_MB"] = pipesMb;
}

BENCHMARK(BM_RecordTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
