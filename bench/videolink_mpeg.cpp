// The MPEG program-stream parser over one hour of MPEG-2 program stream at the recorders' mux rate of
// 181,650 bytes per second (about 654 MB, generated): the archiver and the review program find the GOP and
// the audio frame of a time with GetVideoAudioIdx (goal: 0.18 s at most per seek), here at 100 random times,
// beside libavformat seeking the same file to the same times and reading on to the next video key frame;
// and the recovery of the hour cut short (goal: 0.36 s at most, no longer than of ten minutes cut short: it
// never scans from the start of the file); and building the hour's index as the recorder's chain does, the
// demultiplexer and the capture stream filter passing the hour as one recorded section and writing its .MPX
// while readers drain the filter's outputs (goal: 0.44 s at most), beside libavformat reading every packet of
// the same file.
//
// One iteration of a seek benchmark seeks all 100 times; "bytes_per_seek" is what the parser read from the
// file per seek, "slowest_ms" the slowest of the 100 seeks.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "baseline_ratio.h"
#include "bedrock/assertion.h"
#include "mpeggen/mpeggen.h"
#include "videolink/record/dvthread.h"
#include "testsupport/tempfolder.h"
#include "videolink/mpeg/mpegrecover.h"
#include "videolink/mpeg/mpegstream.h"
#include "videolink/mpeg/mpgdmux.h"
#include "videolink/mpeg/mpgfltr.h"
#include "videolink/record/brdgpipe.h"
#include "videolink/record/dvrecsectlist.h"
#include "videolink/record/flpipex.h"

namespace {

constexpr int kSeeks = 100;
constexpr int kGopsPerIndexEntry = 20;  // the capture filter's checkpoint spacing
constexpr long long kTailBytes = 4 << 20;  // the bytes a repair may change, saved to undo it

// A recording's video folder with DV.MPG cut short in its last GOPs and the DV.MPX of the whole recording;
// Restore puts both back as they were before a recovery.
struct CutRecording {
  testsupport::TempFolder folder{"bench-mpeg"};
  std::string mpg, mpx;
  std::string tail, index;
  long long size = 0;
  double duration = 0.0;

  explicit CutRecording(int gops) {
    KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
    std::filesystem::create_directories(folder / "DV");
    mpg = folder / "DV/DV.MPG";
    mpx = folder / "DV/DV.MPX";
    mpeggen::Options o;
    o.mpeg2 = true;
    o.gops = gops;
    o.endCode = false;
    mpeggen::Stream stream = mpeggen::Generate(o);
    duration = stream.pictures / stream.frameRate;
    // Cut in the middle of the third GOP from the end.
    size = stream.gops[stream.gops.size() - 3].offset + 20000;
    stream.bytes.resize(static_cast<size_t>(size));
    mpeggen::WriteFile(mpg, stream.bytes);
    mpeggen::WriteMpx(mpx, stream, kGopsPerIndexEntry, true);
    tail = stream.bytes.substr(static_cast<size_t>(size - kTailBytes));
    index = testsupport::ReadBytes(mpx);
  }

  void Restore() const {
    std::filesystem::resize_file(mpg, static_cast<uintmax_t>(size));
    std::fstream file(mpg, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(size - kTailBytes);
    file.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    file.close();
    testsupport::WriteBytes(mpx, index);
  }
};

// The hour, whole (with its end code), for the seeks.
struct Hour {
  testsupport::TempFolder folder{"bench-mpeg-hour"};
  std::string path;
  double duration = 0.0;
  std::vector<double> times;  // seconds from the first picture

  Hour() {
    KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
    path = folder / "DV.MPG";
    mpeggen::Options o;
    o.mpeg2 = true;
    o.gops = 6000;  // 3,600 s at 25 frames per second
    const mpeggen::Stream stream = mpeggen::Generate(o);
    mpeggen::WriteFile(path, stream.bytes);
    duration = stream.pictures / stream.frameRate;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> seconds(0.0, duration - 1.0);
    for (int i = 0; i < kSeeks; ++i) times.push_back(seconds(random));
    // Warm the file cache, as a file being reviewed is.
    std::ifstream warm(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    while (warm.read(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
};

Hour& TheHour() {
  static Hour hour;
  return hour;
}

void BM_GetVideoAudioIdx(benchmark::State& state) {
  Hour& hour = TheHour();
  CMpegStream stream;
  if (!stream.Open(CString(hour.path.c_str()), false)) {
    state.SkipWithError("the generated hour does not open");
    return;
  }
  double slowest = 0.0;
  LONGLONG seeks = 0;
  const LONGLONG readBefore = stream.GetBytesRead();
  for (auto _ : state) {
    for (double t : hour.times) {
      const auto begin = std::chrono::steady_clock::now();
      LONGLONG video = -1, audio = -1;
      if (!stream.GetVideoAudioIdx(t, video, audio)) {
        state.SkipWithError("a time of the hour was not found");
        return;
      }
      benchmark::DoNotOptimize(video + audio);
      slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
      ++seeks;
    }
  }
  state.counters["bytes_per_seek"] = static_cast<double>(stream.GetBytesRead() - readBefore) / static_cast<double>(seeks);
  state.counters["slowest_ms"] = slowest * 1000.0;
}

// libavformat: the file opened once with its streams probed; each seek goes to the time and reads packets
// up to the next video key frame.
void BM_AvSeekToKeyFrame(benchmark::State& state) {
  Hour& hour = TheHour();
  AVFormatContext* context = nullptr;
  if (avformat_open_input(&context, hour.path.c_str(), nullptr, nullptr) != 0 ||
      avformat_find_stream_info(context, nullptr) < 0) {
    state.SkipWithError("libavformat does not open the generated hour");
    if (context) avformat_close_input(&context);
    return;
  }
  const int video = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int64_t start = context->start_time == AV_NOPTS_VALUE ? 0 : context->start_time;
  AVPacket* packet = av_packet_alloc();
  double slowest = 0.0;
  for (auto _ : state) {
    for (double t : hour.times) {
      const auto begin = std::chrono::steady_clock::now();
      const int64_t target = start + static_cast<int64_t>(t * AV_TIME_BASE);
      if (avformat_seek_file(context, -1, INT64_MIN, target, target, 0) < 0) {
        state.SkipWithError("libavformat could not seek");
        break;
      }
      bool key = false;
      while (!key && av_read_frame(context, packet) >= 0) {
        key = packet->stream_index == video && (packet->flags & AV_PKT_FLAG_KEY) != 0;
        av_packet_unref(packet);
      }
      slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
  }
  state.counters["slowest_ms"] = slowest * 1000.0;
  av_packet_free(&packet);
  avformat_close_input(&context);
}

// Recover of a recording cut short; the files are put back between the runs, outside the time.
void RecoverCut(benchmark::State& state, const CutRecording& recording) {
  for (auto _ : state) {
    state.PauseTiming();
    recording.Restore();
    state.ResumeTiming();
    if (!CMpegRecover().Recover(recording.mpx.c_str())) {
      state.SkipWithError("the recovery failed");
      return;
    }
  }
  recording.Restore();
  state.counters["seconds_of_video"] = recording.duration;
}

void BM_RecoverHour(benchmark::State& state) {
  static const CutRecording hour(6000);
  RecoverCut(state, hour);
}

void BM_RecoverTenMinutes(benchmark::State& state) {
  static const CutRecording tenMinutes(1000);
  RecoverCut(state, tenMinutes);
}

// A thread that reads a pipe to its end, keeping nothing.
class Drain : public CDvThread {
 public:
  explicit Drain(CPipe& pipe) : m_pipe(pipe) {}
  BOOL InitInstance() override {
    const BYTE* data = nullptr;
    for (int n; (n = m_pipe.GetReadBuffer(kChunk, &data)) > 0;) m_pipe.ReleaseReadBuffer(n);
    m_pipe.StopReading();
    return FALSE;
  }
  static constexpr int kChunk = 65536;

 private:
  CPipe& m_pipe;
};

// The processor time of the whole process so far (all its threads).
double ProcessSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

class NoNotice : public CDvEvent {
 public:
  int Notify(int) override { return 1; }
};

void BM_BuildIndex(benchmark::State& state) {
  Hour& hour = TheHour();
  const std::string mpx = hour.folder / "DV.MPX";
  constexpr UINT kVideoBytesPerSecond = 1150000 / 8, kAudioBytesPerSecond = 24000;
  constexpr __int64 kCapacity = 8 << 20;
  const double processorBefore = ProcessSeconds();
  for (auto _ : state) {
    CFilePipeEx input;
    CBridgePipe video, audio, videoOut, audioOut;
    input.Create(hour.path.c_str(), 0x40, nullptr, 0, FALSE);
    for (CBridgePipe* p : {&video, &audio, &videoOut, &audioOut}) p->Create(0, kCapacity);
    CDvRecordingSectionList sections;
    sections.StartWriting();
    const CSDateTime start(2024, 3, 1, 8, 0, 0, 0);
    sections.AddSectionBegin(start);
    sections.StopWriting();
    CDvFrameIndexQueue times;
    times.Create(25.0, -1.0, FALSE);
    times.AppendFrame(0, start, DVSECT_BEGIN);
    CDvFrameIndexFile index;
    index.Create(25.0, mpx.c_str());
    CMpgVideoIndexList indexList;
    NoNotice event;
    CMpgDemux demux;
    CMpgFilter filter;
    Drain videoDrain(videoOut), audioDrain(audioOut);
    videoOut.StartReading(Drain::kChunk);
    audioOut.StartReading(Drain::kChunk);
    if (!demux.Start(&input, &video, &audio, &event, FALSE) ||
        !filter.Start(&video, &audio, &videoOut, &audioOut, &sections, &indexList, &times, &index, &event,
                      kVideoBytesPerSecond, kAudioBytesPerSecond)) {
      state.SkipWithError("the chain does not start");
      return;
    }
    videoDrain.CreateThread();
    audioDrain.CreateThread();
    filter.CreateThread();
    demux.CreateThread();
    demux.WaitForThreadEnd();
    filter.WaitForThreadEnd();
    videoDrain.WaitForThreadEnd();
    audioDrain.WaitForThreadEnd();
    index.Close();
    input.Destroy();
    for (CBridgePipe* p : {&video, &audio, &videoOut, &audioOut}) p->Destroy();
  }
  // The processor time of all the chain's threads, beside the real time that the machine's load stretches.
  state.counters["all_threads_cpu_ms"] = (ProcessSeconds() - processorBefore) * 1000.0 / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(std::filesystem::file_size(hour.path)));
}

// libavformat reading every packet of the hour.
void BM_AvReadAllPackets(benchmark::State& state) {
  Hour& hour = TheHour();
  for (auto _ : state) {
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, hour.path.c_str(), nullptr, nullptr) != 0) {
      state.SkipWithError("libavformat does not open the generated hour");
      return;
    }
    AVPacket* packet = av_packet_alloc();
    int64_t packets = 0;
    while (av_read_frame(context, packet) >= 0) {
      ++packets;
      av_packet_unref(packet);
    }
    benchmark::DoNotOptimize(packets);
    av_packet_free(&packet);
    avformat_close_input(&context);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(std::filesystem::file_size(hour.path)));
}

}  // namespace

BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AvReadAllPackets)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetVideoAudioIdx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AvSeekToKeyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecoverHour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecoverTenMinutes)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  av_log_set_level(AV_LOG_ERROR);
  return bench::RunWithRatios(argc, argv,
                              {{"BM_GetVideoAudioIdx", "BM_AvSeekToKeyFrame"},
                               {"BM_BuildIndex", "BM_AvReadAllPackets"},
                               {"BM_RecoverHour", "BM_RecoverTenMinutes"}});
}
