// The review program's video-synchronised paging: one tick of the video tool's timer that moves the blue
// cursor with the running video (the player asked for its time, the status text and the player's time field
// written, the page image copied into the off-screen image, the cursor drawn, the off-screen image copied to
// the window), and one tick that turns the page to the video's time with the page painted anew, on a
// 128-channel recording at 1,024 Hz with 100,000 events, against the page paint alone in the same run. The
// player runs over the platform's scripted media backend on the platform's test clock.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "baseline_ratio.h"
#include "benchprogram.h"
#include "benchreview.h"
#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "platform/base/systime.h"
#include "platform/media/mediatest.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/tools/dvsynctool.h"
#include "tracescope/traceview/tracevw.h"
#include "videolink/player/dvplayerreview.h"
#include "videolink/record/dvcontrolscript.h"

namespace {

constexpr UINT kChannels = 128;
constexpr UINT kRate = 1024;
constexpr int kSeconds = 600;
constexpr int kSamplesRecord = 64;  // the native writer's records
constexpr int kEvents = 100'000;
constexpr UINT kVideoPlayer = 33082;

// Little-endian bytes of a video index.
class Bytes {
 public:
  Bytes& Word(uint16_t v) { return Raw(&v, 2); }
  Bytes& Dword(uint32_t v) { return Raw(&v, 4); }
  Bytes& Double(double v) { return Raw(&v, 8); }
  const std::string& str() const { return m_bytes; }

 private:
  Bytes& Raw(const void* p, size_t n) {
    m_bytes.append(static_cast<const char*>(p), n);
    return *this;
  }
  std::string m_bytes;
};

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// The recording's video: one section over all of it at 25 frames a second, and the start of the MPEG-2
// program stream the index names (the scripted backend plays nothing of it).
void WriteVideo(const std::string& signalPath) {
  const std::filesystem::path signal(signalPath);
  const int frames = kSeconds * 25;
  const CSDateTime start = benchreview::Start();
  Bytes b;
  b.Word(2).Word(0).Double(0.04).Dword(3);
  b.Dword(0).Double(start.GetValue()).Dword(0);
  b.Dword(frames / 2).Double((start + CSTimeSpan(frames / 2 * 0.04)).GetValue()).Dword(1);
  b.Dword(frames - 1).Double((start + CSTimeSpan((frames - 1) * 0.04)).GetValue()).Dword(2);
  WriteFile((signal.parent_path() / (signal.stem().string() + ".MPX")).string(), b.str());
  std::string stream("\x00\x00\x01\xBA\x44\x00\x04\x00\x04\x01\x01\x89\xC3\xF8\x00\x00\x01\xBB", 18);
  stream.resize(4096, '\0');
  WriteFile((signal.parent_path() / (signal.stem().string() + ".mpg")).string(), stream);
}

// The review program with the recording open in a view of 1920 x 1080 and the video tool started.
class Program : public benchprogram::Single<Program> {
 public:
  void Close() {
    if (view) view->SendMessage(WM_COMMAND, kVideoPlayer);
    benchprogram::CloseProgram(app);
    platform::media::UseScriptedBackend(nullptr);
    videolink::SetDecoderScriptFolderForTesting(nullptr);
    platform::SetClock(nullptr);
  }
  bool Ok() const { return tool != nullptr; }
  // The video on by one frame, as the scripted backend plays it.
  void Advance(ULONGLONG ms) {
    clock.Advance(ms);
    script.Update();
  }
  void PagePaint() {
    view->SetRedrawPage(TRUE);
    view->Invalidate(FALSE);
    view->UpdateWindow();
  }
  CSigApp app;
  CTraceView* view = nullptr;
  CDvSyncTool* tool = nullptr;
  platform::TestClock clock{SYSTEMTIME{2026, 12, 4, 17, 9, 0, 0, 0}};
  platform::media::MediaScript script;

 private:
  Program() {
    KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
    bedrock::SetModuleFolder(m_folder.path() + "/");
    uitest::StartToolkit();
    platform::ui::SetScreen(2400, 1500, 96);
    platform::SetClock(&clock);
    script.duration = static_cast<REFERENCE_TIME>(kSeconds + 10) * 10'000'000;
    platform::media::UseScriptedBackend(&script);
    std::filesystem::create_directories(m_folder / "scripts");
    for (const char* name : {"MPEG2LoadRevDec.bat", "MPEG4LoadDec.bat"}) {
      const std::string path = m_folder / (std::string("scripts/") + name);
      WriteFile(path, "#!/bin/sh\n");
      std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    videolink::SetDecoderScriptFolderForTesting((m_folder / "scripts/").c_str());
    const std::string path = m_folder / "video.sig";
    if (!benchreview::WriteRecording(path, kChannels, kRate, kSeconds * kRate / kSamplesRecord, kEvents)) return;
    WriteVideo(path);
    CAppCfg& config = app.GetAppCfg();
    config.SetUseGroupFile(0);
    config.SetTimeScaleTypeMMs(0);
    config.SetLastTimeScaleUsed(10);
    CSigDocTemplate* docs = benchprogram::MakeMainFrame(app, 2400, 1500, RUNTIME_CLASS(CTraceView));
    if (!docs) return;
    view = benchprogram::OpenFirstView<CTraceView>(docs, path);
    if (!view) return;
    benchprogram::PlaceView(view, 0, 0, 1920, 1080);
    PagePaint();
    view->SendMessage(WM_COMMAND, kVideoPlayer);
    tool = view->GetDvSyncTool();
    if (tool) tool->GetPlayer()->Play();
  }
  testsupport::TempFolder m_folder{"bench-video"};
  friend class benchprogram::Single<Program>;
};

Program* Ready(benchmark::State& state) {
  Program& p = Program::Get();
  if (!p.Ok()) {
    state.SkipWithError("the recording with its video did not open with the video tool");
    return nullptr;
  }
  return &p;
}

// The video runs a frame a tick; back to the page's start before it leaves the page.
void BM_TickMovesCursor(benchmark::State& state) {
  Program* p = Ready(state);
  if (!p) return;
  CDspFile* file = p->view->GetDspFile();
  CDvPlayerReview* player = p->tool->GetPlayer();
  const LONG first = p->view->GetFirstPoint();
  const LONG last = p->view->GetLastPoint();
  const CSDateTime pageStart = file->GetClockTimeAtPoint(first + (last - first) / 10);
  const CSDateTime pageEnd = file->GetClockTimeAtPoint(last - (last - first) / 10);
  player->Seek(pageStart);
  for (auto _ : state) {
    p->Advance(40);
    if (player->GetTickCount() > pageEnd) player->Seek(pageStart);
    p->tool->OnTimer();
  }
  if (p->view->GetFirstPoint() != first) state.SkipWithError("the page turned");
}

// The video jumps a page on (and back to the start after the recording's end): the tick turns the view to
// its page, which is painted anew.
void BM_TickTurnsPage(benchmark::State& state) {
  Program* p = Ready(state);
  if (!p) return;
  CDspFile* file = p->view->GetDspFile();
  CDvPlayerReview* player = p->tool->GetPlayer();
  const LONG pageLength = p->view->GetLastPoint() - p->view->GetFirstPoint();
  const LONG end = static_cast<LONG>(static_cast<long long>(kSeconds) * file->GetPointsPerRecord() * kRate / kSamplesRecord) -
                   2 * pageLength;
  LONG point = p->view->GetFirstPoint() + pageLength / 2;
  LONG turned = 0;
  for (auto _ : state) {
    point += pageLength + 1;
    if (point > end) point = pageLength / 2;
    player->Seek(file->GetClockTimeAtPoint(point));
    const LONG before = p->view->GetFirstPoint();
    p->tool->OnTimer();
    p->view->UpdateWindow();
    if (p->view->GetFirstPoint() != before) ++turned;
  }
  if (turned != state.iterations()) state.SkipWithError("a tick did not turn the page");
}

void BM_PagePaint(benchmark::State& state) {
  Program* p = Ready(state);
  if (!p) return;
  for (auto _ : state) p->PagePaint();
}

BENCHMARK(BM_TickMovesCursor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickTurnsPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PagePaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const int result =
      bench::RunWithRatios(argc, argv, {{"BM_TickMovesCursor", "BM_PagePaint"}, {"BM_TickTurnsPage", "BM_PagePaint"}});
  Program::End();
  return result;
}
