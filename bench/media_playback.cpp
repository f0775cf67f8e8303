// Playback of a ten-minute MPEG-2 program stream (made once with GStreamer's encoders and kept in the
// temporary folder): the latency of a key-frame seek at a random position until its first picture is shown
// (goal: under 100 ms), and the pictures shown per second when playing at 16 times normal speed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>

#include "platform/base/encoding.h"
#include "platform/base/filesystem.h"
#include "platform/base/paths.h"
#include "platform/media/dshow.h"
#include "platform/media/mediatest.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"

namespace {

constexpr int kSeconds = 600;

// The graph and the picture count that both benchmarks share. The image callback raises frames
// under the mutex, and the benchmarks read it only through WaitBeyond and Frames, which take the
// same lock.
struct Player {
  std::mutex mutex;
  std::condition_variable shown;
  long frames = 0;
  CWnd window;
  CComPtr<IGraphBuilder> graph;
  CComPtr<IMediaControl> control;
  CComPtr<IMediaSeeking> seeking;
  bool ready = false;

  // Waits for a picture after the given count; false when none came within five seconds.
  bool WaitBeyond(long count) {
    std::unique_lock<std::mutex> lock(mutex);
    // The condition is tested before the first sleep, so a picture that arrived ahead of the call
    // is not missed, and a wake-up without a new picture goes back to waiting.
    return shown.wait_for(lock, std::chrono::seconds(5), [&] { return frames > count; });
  }
  long Frames() {
    std::lock_guard<std::mutex> lock(mutex);
    return frames;
  }
};

// Builds the player at the first successful call and returns the same one afterwards. Every early
// return leaves ready false, so callers must test it before they use the control or seeking
// pointers.
Player& ThePlayer() {
  static Player player;
  if (player.ready) return player;
  char folder[MAX_PATH];
  GetTempPath(sizeof folder, folder);
  // The length is written into the name by hand, and an existing file is taken as it is. A change
  // of kSeconds therefore needs a new name here too, or the old stream would be played.
  std::string file = std::string(folder) + "qm-bench-media-600s.mpg";
  std::string native;
  platform::NativePath(file.c_str(), &native, true);
  if (GetFileAttributes(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::fprintf(stderr, "making the ten-minute program stream %s (once)\n", native.c_str());
    std::string failure =
        platform::media::WriteTestMedia(platform::media::TestMedia::ProgramStream, native, kSeconds, 176, 144);
    if (!failure.empty()) {
      std::fprintf(stderr, "no program stream: %s\n", failure.c_str());
      return player;
    }
  }
  uitest::StartToolkit();
  // COM has to be initialised on this thread before the first CoCreateInstance below.
  CoInitialize(nullptr);
  player.window.CreateEx(0, nullptr, "Video", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 170), nullptr, 0);
  player.graph.CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER);
  const struct {
    CLSID clsid;
    const char16_t* name;
  } filters[] = {{CLSID_MPEG2Splitter, u"Korvanta MPEG Splitter"},
                 {CLSID_MPEG2VideoDecoder, u"Korvanta MPEG Video Decoder"},
                 {CLSID_MPEG2AudioNull, u"Elecard Audio Null"},
                 {CLSID_VideoRenderer, u"Korvanta Video Renderer"}};
  // The filters go into the graph before RenderFile, because the graph builder tries filters
  // already present when it connects the pins. The graph keeps its own reference to each, so the
  // local pointer may go at the end of each turn.
  for (const auto& f : filters) {
    CComPtr<IBaseFilter> filter;
    filter.CoCreateInstance(f.clsid, nullptr, CLSCTX_INPROC_SERVER);
    player.graph->AddFilter(filter, f.name);
  }
  std::u16string wide = platform::Cp1252ToUtf16(file);
  if (FAILED(player.graph->RenderFile(wide.c_str(), nullptr))) return player;
  player.graph.QueryInterface(&player.control);
  player.graph.QueryInterface(&player.seeking);
  CComPtr<IVideoWindow> video;
  player.graph.QueryInterface(&video);
  // The renderer's window becomes a child of the player's, so the position that follows is
  // relative to that window. Its size is that of the stream's pictures, 176 by 144.
  video->put_Owner(reinterpret_cast<OAHWND>(player.window.m_hWnd));
  video->SetWindowPosition(0, 0, 176, 144);
  Player* shownTo = &player;
  platform::media::SetImageCallback([shownTo](const platform::media::VideoFrame&) {
    {
      // The lock ends with the inner block, before the notification, so that a woken waiter does
      // not run straight into a mutex still held.
      std::lock_guard<std::mutex> lock(shownTo->mutex);
      ++shownTo->frames;
    }
    shownTo->shown.notify_all();
  });
  player.control->Pause();
  OAFilterState state;
  // Pause may return before the graph has finished changing state. This call waits for the change
  // to end, so ready is not set while it is still under way.
  player.control->GetState(INFINITE, &state);
  player.ready = true;
  return player;
}

void BM_KeyFrameSeekToFirstPicture(benchmark::State& state) {
  Player& player = ThePlayer();
  if (!player.ready) {
    state.SkipWithError("no graph over the program stream");
    return;
  }
  player.control->Pause();
  std::mt19937 random(37);
  // Positions count units of 100 ns, 10,000,000 to the second. The upper bound is 595 s, which
  // leaves five seconds of stream after the last possible target, and the fixed seed repeats the
  // same targets in each run.
  std::uniform_int_distribution<LONGLONG> position(0, (kSeconds - 5) * 10'000'000LL);
  for (auto _ : state) {
    LONGLONG target = position(random);
    // The count must be taken before the seek. A picture shown quickly would otherwise already be
    // in it, and the wait would run until its timeout.
    long before = player.Frames();
    auto start = std::chrono::steady_clock::now();
    player.seeking->SetPositions(&target, AM_SEEKING_AbsolutePositioning | AM_SEEKING_SeekToKeyFrame, nullptr,
                                 AM_SEEKING_NoPositioning);
    if (!player.WaitBeyond(before)) {
      state.SkipWithError("no picture after the seek");
      break;
    }
    // Only the span from the seek to the picture is reported, which is why the benchmark is
    // registered with manual time.
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_KeyFrameSeekToFirstPicture)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PlaybackAt16TimesSpeed(benchmark::State& state) {
  Player& player = ThePlayer();
  if (!player.ready) {
    state.SkipWithError("no graph over the program stream");
    return;
  }
  long shown = 0;
  for (auto _ : state) {
    // Rewinding and setting the speed are kept out of the measured time.
    state.PauseTiming();
    LONGLONG zero = 0;
    player.control->Pause();
    player.seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    player.seeking->SetRate(16.0);
    player.WaitBeyond(player.Frames() - 1);
    long before = player.Frames();
    state.ResumeTiming();
    // Thirty seconds of the stream: 750 pictures, under 2 s when decoding keeps up.
    player.control->Run();
    LONGLONG position = 0;
    // The limit is thirty seconds in units of 100 ns, which takes 1.875 s at 16 times speed. Each
    // turn sleeps until another picture comes, or for five seconds without one, instead of asking
    // for the position without pause.
    while (position < 300'000'000) {
      player.WaitBeyond(player.Frames());
      player.seeking->GetCurrentPosition(&position);
    }
    player.control->Pause();
    shown += player.Frames() - before;
  }
  // The player outlives this benchmark, so the speed is put back for whatever uses it next.
  player.seeking->SetRate(1.0);
  state.SetItemsProcessed(shown);
  state.counters["pictures/s"] = benchmark::Counter(static_cast<double>(shown), benchmark::Counter::kIsRate);
}
// Wall time is what counts here, since this thread spends most of the run asleep waiting for
// pictures.
BENCHMARK(BM_PlaybackAt16TimesSpeed)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
