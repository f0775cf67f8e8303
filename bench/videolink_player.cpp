// The review player's tick as the review program runs it every 33 ms, over a 24-hour recording (8,640 anchors
// ten seconds apart, a section an hour, a minute's gap after each) and a graph of the scripted backend:
// GetTickCount while it plays or rests, and Pause with Seek while the cursor is dragged (goal: 1 ms at
// most each). Their baselines are the graph's own position query and seek, which every tick contains.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "baseline_ratio.h"
#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "bedrock/testsupport/privateroot.h"
#include "commons/commonsutil.h"
#include "commons/datetime.h"
#include "platform/media/mediatest.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"
#include "videolink/mpeg/dvfrmidx.h"
#include "videolink/player/dvplayerreview.h"
#include "videolink/record/dvcontrolscript.h"

namespace {

constexpr int kAnchors = 8640;
constexpr int kPerSection = 360;  // an hour of anchors
constexpr double kRate = 25.0;
constexpr double kSpan = kAnchors * 10.0 + (kAnchors / kPerSection) * 60.0;

CSDateTime Base() { return CSDateTime(2024, 3, 1, 8, 0, 0, 0); }

struct Surroundings {
  testsupport::TempFolder folder{"bench-dvplayer"};
  platform::media::MediaScript script;
  CDvPlayerReview* player = nullptr;
  IGraphBuilder* graph = nullptr;
  IMediaSeeking* seeking = nullptr;

  Surroundings() {
    KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
    uitest::StartToolkit();
    // The private user root; the player keeps its settings in the program's ini file in its settings folder.
    testsupport::PrivateTemplates();
    const std::string scripts = folder / "DvControl";
    std::filesystem::create_directories(scripts);
    testsupport::WriteBytes(scripts + "/MPEG2LoadRevDec.bat", "#!/bin/sh\n");
    std::filesystem::permissions(scripts + "/MPEG2LoadRevDec.bat", std::filesystem::perms::owner_all);
    videolink::SetDecoderScriptFolderForTesting((scripts + "/").c_str());

    std::filesystem::create_directories(folder / "DV");
    std::string mpg("\x00\x00\x01\xBA\x21\x00\x01\x00\x01\x80\x1B\x91\x00\x00\x01\xBB", 16);
    mpg.resize(2324, '\0');
    testsupport::WriteBytes(folder / "DV/dv.mpg", mpg);
    const std::string mpx = folder / "DV/DV.MPX";
    CDvFrameIndexFile writer;
    writer.Create(kRate, mpx.c_str());
    for (int i = 0; i < kAnchors; ++i) {
      const int position = i % kPerSection == 0 ? 0 : (i % kPerSection == kPerSection - 1 ? 2 : 1);
      const double seconds = i * 10.0 + (i / kPerSection) * 60.0;
      writer.AppendFrame(i * 250, Base() + CSTimeSpan(seconds), position);
    }
    writer.Close();

    script.container = MEDIASUBTYPE_MPEG1System;
    script.duration = static_cast<REFERENCE_TIME>(kSpan * 10'000'000);
    platform::media::UseScriptedBackend(&script);
    player = new CDvPlayerReview(nullptr, "Reviewing Aufnahme", "", FALSE);
    if (!player->Initialize(mpx.c_str())) std::abort();
    player->Pause();

    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IGraphBuilder),
                     reinterpret_cast<void**>(&graph));
    if (!graph || FAILED(graph->RenderFile(u"/recordings/DV/dv.mpg", nullptr)) ||
        FAILED(graph->QueryInterface(__uuidof(IMediaSeeking), reinterpret_cast<void**>(&seeking)))) {
      std::abort();
    }
  }
};

Surroundings& The() {
  static Surroundings* surroundings = new Surroundings;  // one for the whole run
  return *surroundings;
}

// Times over the whole day, in the sections and in their gaps.
std::vector<CSDateTime> Times() {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> seconds(0.0, kSpan);
  std::vector<CSDateTime> times;
  for (int i = 0; i < 1024; ++i) times.push_back(Base() + CSTimeSpan(seconds(random)));
  return times;
}

void BM_TickCount(benchmark::State& state) {
  CDvPlayerReview& player = *The().player;
  const std::vector<CSDateTime> times = Times();
  size_t i = 0;
  for (auto _ : state) {
    if ((++i & 63) == 0) player.Seek(times[(i >> 6) % times.size()]);  // now and then elsewhere
    benchmark::DoNotOptimize(player.GetTickCount());
  }
}

void BM_PauseSeek(benchmark::State& state) {
  CDvPlayerReview& player = *The().player;
  const std::vector<CSDateTime> times = Times();
  size_t i = 0;
  for (auto _ : state) {
    player.Pause();
    benchmark::DoNotOptimize(player.Seek(times[i++ % times.size()]));
  }
}

void BM_GraphPosition(benchmark::State& state) {
  IMediaSeeking* seeking = The().seeking;
  LONGLONG position = 0;
  for (auto _ : state) {
    seeking->GetCurrentPosition(&position);
    benchmark::DoNotOptimize(position);
  }
}

void BM_GraphSeek(benchmark::State& state) {
  IMediaSeeking* seeking = The().seeking;
  std::mt19937 random(7);
  std::uniform_int_distribution<LONGLONG> positions(0, static_cast<LONGLONG>(kSpan * 10'000'000));
  for (auto _ : state) {
    LONGLONG position = positions(random);
    benchmark::DoNotOptimize(
        seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));
  }
}

BENCHMARK(BM_TickCount);
BENCHMARK(BM_PauseSeek);
BENCHMARK(BM_GraphPosition);
BENCHMARK(BM_GraphSeek);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_TickCount", "BM_GraphPosition"}, {"BM_PauseSeek", "BM_GraphSeek"}});
}
