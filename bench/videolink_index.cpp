// The MPEG-1/2 video index of a 24-hour recording (8,640 anchors ten seconds apart, a section an hour): the
// review program maps its time to a video frame and back every 33 ms. Each lookup runs beside a binary search
// over the same anchors as its baseline (goal: 50 us at most); opening the index through the factory beside
// reading the same file whole with CFile (goal: 5 ms at most); and following a growing index by one anchor,
// beside reading the header and that anchor with CFile.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "baseline_ratio.h"
#include "bedrock/assertion.h"
#include "commons/datetime.h"
#include "platform/base/file.h"
#include "testsupport/tempfolder.h"
#include "videolink/mpeg/dvfrmidx.h"
#include "videolink/mpeg/dvidx.h"

namespace {

constexpr int kAnchors = 8640;
constexpr int kPerSection = 360;  // an hour of anchors
constexpr double kRate = 25.0;

CSDateTime Base() { return CSDateTime(2024, 3, 1, 8, 0, 0, 0); }

struct Recording {
  testsupport::TempFolder folder{"bench-dvidx"};
  std::string mpx;
  std::vector<double> times;   // of the anchors, as the baselines search them
  std::vector<int> frames;
  CDvIdx* index = nullptr;

  Recording() {
    KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
    mpx = folder / "DV.MPX";
    std::string mpg("\x00\x00\x01\xBA\x21\x00\x01\x00\x01\x80\x1B\x91\x00\x00\x01\xBB", 16);
    mpg.resize(2324, '\0');
    testsupport::WriteBytes(folder / "DV.MPG", mpg);
    CDvFrameIndexFile writer;
    writer.Create(kRate, mpx.c_str());
    for (int i = 0; i < kAnchors; ++i) {
      const int position = i % kPerSection == 0 ? 0 : (i % kPerSection == kPerSection - 1 ? 2 : 1);
      // Ten seconds between anchors, and a minute's gap after each section.
      const double seconds = i * 10.0 + (i / kPerSection) * 60.0;
      const int frame = i * 250;
      writer.AppendFrame(frame, Base() + CSTimeSpan(seconds), position);
      times.push_back((Base() + CSTimeSpan(seconds)).GetValue());
      frames.push_back(frame);
    }
    writer.Close();
    index = CDvIdx::Create(mpx.c_str());
  }
};

Recording& TheRecording() {
  static Recording* recording = new Recording;  // one for the whole run
  return *recording;
}

// Instants spread over the whole day, the same for every benchmark.
std::vector<CSDateTime> Instants() {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> seconds(0.0, kAnchors * 10.0);
  std::vector<CSDateTime> out;
  for (int i = 0; i < 1024; ++i) out.push_back(Base() + CSTimeSpan(seconds(random)));
  return out;
}

void BM_TimeToFrame(benchmark::State& state) {
  CDvIdx* index = TheRecording().index;
  const auto instants = Instants();
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(index->TimeToFrame(instants[i++ & 1023]));
}

void BM_FrameToTime(benchmark::State& state) {
  CDvIdx* index = TheRecording().index;
  const LONGLONG frames = index->GetFrameCount();
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(index->FrameToTime(static_cast<LONGLONG>((i++ * 7919) % frames)));
}

void BM_IsTimeInVideo(benchmark::State& state) {
  CDvIdx* index = TheRecording().index;
  const auto instants = Instants();
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(index->IsTimeInVideo(instants[i++ & 1023]));
}

// The baselines: one binary search over the anchors' times, or frames.
void BM_SearchTimes(benchmark::State& state) {
  const std::vector<double>& times = TheRecording().times;
  const auto instants = Instants();
  size_t i = 0;
  for (auto _ : state) {
    const double t = instants[i++ & 1023].GetValue();
    benchmark::DoNotOptimize(std::upper_bound(times.begin(), times.end(), t));
  }
}

void BM_SearchFrames(benchmark::State& state) {
  const std::vector<int>& frames = TheRecording().frames;
  const int count = frames.back();
  size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(std::upper_bound(frames.begin(), frames.end(), static_cast<int>((i++ * 7919) % count)));
}

void BM_Create(benchmark::State& state) {
  const std::string& mpx = TheRecording().mpx;
  for (auto _ : state) {
    CDvIdx* index = CDvIdx::Create(mpx.c_str());
    benchmark::DoNotOptimize(index);
    index->Release();
  }
  state.SetLabel("8,640 anchors");
}

void BM_ReadWhole(benchmark::State& state) {
  const std::string& mpx = TheRecording().mpx;
  std::vector<char> bytes(16 + 16 * kAnchors);
  for (auto _ : state) {
    CFile file(mpx.c_str(), CFile::modeRead | CFile::shareDenyNone);
    benchmark::DoNotOptimize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
  }
}

// A reader following a writer that appends one anchor between refreshes.
void BM_RefreshOneAnchor(benchmark::State& state) {
  testsupport::TempFolder folder("bench-refresh");
  const std::string mpx = folder / "DV.MPX";
  CDvFrameIndexFile writer;
  writer.Create(kRate, mpx.c_str());
  int frame = 0;
  CSDateTime t = Base();
  writer.AppendFrame(frame, t, 0);
  writer.AppendFrame(frame += 250, t += CSTimeSpan(10.0), 1);
  CDvFrameIndexFile reader;
  reader.Open(mpx.c_str(), false);
  for (auto _ : state) {
    state.PauseTiming();
    writer.AppendFrame(frame += 250, t += CSTimeSpan(10.0), 1);
    state.ResumeTiming();
    if (!reader.RefreshData()) state.SkipWithError("refresh failed");
  }
  reader.Close();
  writer.Close();
}

void BM_ReadHeaderAndAnchor(benchmark::State& state) {
  const std::string& mpx = TheRecording().mpx;
  CFile file(mpx.c_str(), CFile::modeRead | CFile::shareDenyNone);
  char bytes[16];
  for (auto _ : state) {
    benchmark::DoNotOptimize(file.ReadAt(0, bytes, 16));
    benchmark::DoNotOptimize(file.ReadAt(16 + 16 * 4000, bytes, 16));
  }
}

BENCHMARK(BM_TimeToFrame);
BENCHMARK(BM_FrameToTime);
BENCHMARK(BM_IsTimeInVideo);
BENCHMARK(BM_SearchTimes);
BENCHMARK(BM_SearchFrames);
BENCHMARK(BM_Create)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadWhole)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefreshOneAnchor);
BENCHMARK(BM_ReadHeaderAndAnchor);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_TimeToFrame", "BM_SearchTimes"},
                               {"BM_FrameToTime", "BM_SearchFrames"},
                               {"BM_IsTimeInVideo", "BM_SearchTimes"},
                               {"BM_Create", "BM_ReadWhole"},
                               {"BM_RefreshOneAnchor", "BM_ReadHeaderAndAnchor"}});
}
