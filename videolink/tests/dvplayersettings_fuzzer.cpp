// Fuzz target of the players' settings: the input's first byte chooses the player (bit 2: the live monitor,
// else bit 1: the look-back player, else the review player) and its kind (bit 0: ICU mode or browse mode); the
// rest is the text of the player's section, "DvMonitorSettings" in DVMON.INI, "DvPlayerLookBackSettings" in
// DVLB.INI or "DvPlayerReviewSettings" in the program's ini file. The monitor is made over a capture recorder
// of scripted devices. A player is made over a graph of the scripted backend (the bands and modes are read at creation, the
// tools mode and the placement applied when the window is shown). Whatever the settings hold, every bar of
// the player sits once in its rebar under its own id and the window lies on a monitor or was moved there.
// The seeds are settings as the players write them.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bedrock/testsupport/privateroot.h"
#include "commons/commonsutil.h"
#include "mpxfixture.h"
#include "platform/media/mediatest.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windownumber.h"
#include "platform/ui/windowplace.h"
#include "lookbackprobe.h"
#include "scriptedgraph.h"
#include "testsupport/tempfolder.h"
#include "videolink/player/dvmonitor.h"
#include "videolink/player/dvplayerreview.h"
#include "videolink/record/dshowrecorder.h"

struct DvPlayerReviewProbe {
  static void ShowOverGraph(CDvPlayerReview& player) {
    if (!vltest::OpenScriptedGraph({&player.m_pGraph, &player.m_pMediaControl, &player.m_pVideoWindow,
                                    &player.m_pMediaSeeking, &player.m_pBasicVideo, &player.m_pMediaEvent})) {
      __builtin_trap();
    }
    player.PrepareVideoWindow();
    player.ShowPlayer();
    player.m_bDisplayed = TRUE;
  }
  static CReBar& ReBar(CDvPlayerReview& player) { return player.m_wndReBar; }
  static int Bands(const CDvPlayerReview& player) {
    return player.m_bBrowseMode ? CDvPlayerReview::BROWSE_BAND_COUNT : CDvPlayerReview::BAND_COUNT;
  }
  static CWnd* BandWindow(const CDvPlayerReview& player, int id) { return player.m_pBandWnd[id]; }
};

namespace {

struct Surroundings {
  testsupport::TempFolder folder{"dvplayer-fuzz"};
  platform::media::MediaScript script;
  CWnd owner;
  std::string settings;
  std::string lookBackSettings;
  std::string monitorSettings;
  Surroundings() {
    uitest::StartToolkit();
    // The private user root; the player keeps its settings in the program's ini file in its settings folder.
    const std::string path = testsupport::PrivateTemplates();
    settings = path + KvtGetAppIniFileName();
    lookBackSettings = path + "DVLB.INI";
    monitorSettings = path + "DVMON.INI";
    platform::media::ScriptedVideoDevice camera;
    camera.name = "Camera";
    script.videoDevices = {camera};
    platform::media::ScriptedAudioDevice sound;
    sound.name = "Sound";
    script.audioDevices = {sound};
    platform::media::UseScriptedBackend(&script);
    if (!owner.CreateEx(0, nullptr, "owner", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0)) __builtin_trap();
  }
};

Surroundings& Around() {
  static auto* around = new Surroundings;  // lives as long as the process
  return *around;
}

// Every bar once in the rebar, under its own id; the window's normal place on a monitor or at (10, 10).
void Check(CFrameWnd& frame, CReBar& bars, int bands, CWnd* const* windows) {
  CReBarCtrl& rebar = bars.GetReBarCtrl();
  if (static_cast<int>(rebar.GetBandCount()) != bands) __builtin_trap();
  for (int id = 0; id < bands; ++id) {
    const int at = rebar.IDToIndex(static_cast<UINT>(id));
    if (at < 0) __builtin_trap();
    REBARBANDINFO info{};
    info.cbSize = sizeof info;
    info.fMask = RBBIM_CHILD;
    if (!rebar.GetBandInfo(static_cast<UINT>(at), &info) || ULongToHwnd(info.hwndChild) != windows[id]->m_hWnd) {
      __builtin_trap();
    }
  }
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (!::GetWindowPlacement(frame.m_hWnd, &placement)) __builtin_trap();
  const CRect normal(placement.rcNormalPosition);
  if (!MonitorFromRect(&normal, MONITOR_DEFAULTTONULL) && (normal.left != 10 || normal.top != 10)) __builtin_trap();
}

// With `save` the player is closed as the user closes it, which writes its settings back.
void Run(bool browse, bool save) {
  auto player = std::make_unique<CDvPlayerReview>(&Around().owner, "Reviewing", "Name", browse ? TRUE : FALSE);
  if (!player->m_hWnd) __builtin_trap();
  DvPlayerReviewProbe::ShowOverGraph(*player);
  CWnd* windows[CDvPlayerReview::BAND_COUNT];
  for (int id = 0; id < DvPlayerReviewProbe::Bands(*player); ++id) {
    windows[id] = DvPlayerReviewProbe::BandWindow(*player, id);
  }
  Check(*player, DvPlayerReviewProbe::ReBar(*player), DvPlayerReviewProbe::Bands(*player), windows);
  if (save) player->SendMessage(WM_CLOSE);
}

// The look-back player, in ICU mode or not; with `save` closed by the user.
void RunLookBack(bool icu, bool save) {
  auto player = std::make_unique<CDvPlayerLookBack>(nullptr, &Around().owner, "Look-back", icu ? 1 : 0);
  if (!player->m_hWnd) __builtin_trap();
  player->SetPatientName("Name");
  if (icu) player->SetICUMode(TRUE);
  if (!DvPlayerLookBackProbe::ShowOverGraph(*player)) __builtin_trap();
  const std::vector<CWnd*> windows = DvPlayerLookBackProbe::BandTable(*player);
  Check(*player, DvPlayerLookBackProbe::ReBar(*player), static_cast<int>(windows.size()), windows.data());
  // The modes read are modes the window knows.
  const int tools = DvPlayerLookBackProbe::ToolsMode(*player), size = DvPlayerLookBackProbe::SizeMode(*player);
  if (tools < 0 || tools > 2 || size < 0 || size > 3) __builtin_trap();
  if (icu) player->SetICUMode(FALSE);
  if (save) player->SendMessage(WM_CLOSE);
}

// The live monitor over a capture recorder; in ICU mode it is left again. With `save` closed by the user.
void RunMonitor(bool icu, bool save) {
  CDShowRecorder recorder((Around().folder / "none.ini").c_str());
  if (recorder.Init((Around().folder / "DV").c_str()) != S_OK) __builtin_trap();
  auto monitor = std::make_unique<CDvMonitor>(&recorder, nullptr, "Monitor", "Name");
  if (!monitor->m_hWnd) __builtin_trap();
  if (icu) monitor->SetICUMode(TRUE);
  CWnd* rebar = monitor->GetDlgItem(AFX_IDW_REBAR);
  if (!rebar || rebar->SendMessage(RB_GETBANDCOUNT) != 4) __builtin_trap();
  monitor->SetICUMode(FALSE);
  if (save) monitor->SendMessage(WM_CLOSE);
  monitor.reset();
}

// The section's text as the player wrote it.
std::string Section(const std::string& file, const std::string& header) {
  std::string text = testsupport::ReadBytes(file);
  const size_t at = text.find(header);
  return at == std::string::npos ? text : text.substr(at + header.size());
}

const char kReviewHeader[] = "[DvPlayerReviewSettings]";
const char kLookBackHeader[] = "[DvPlayerLookBackSettings]";
const char kMonitorHeader[] = "[DvMonitorSettings]";

std::vector<std::pair<std::string, std::string>> Seeds() {
  std::vector<std::pair<std::string, std::string>> seeds;
  for (bool browse : {false, true}) {
    std::filesystem::remove(Around().settings);
    Run(browse, true);
    seeds.emplace_back(browse ? "browse" : "normal",
                       std::string(1, browse ? '\1' : '\0') + Section(Around().settings, kReviewHeader));
  }
  std::filesystem::remove(Around().lookBackSettings);
  RunLookBack(false, true);
  seeds.emplace_back("lookback", "\2" + Section(Around().lookBackSettings, kLookBackHeader));
  std::filesystem::remove(Around().monitorSettings);
  RunMonitor(false, true);
  seeds.emplace_back("monitor", "\4" + Section(Around().monitorSettings, kMonitorHeader));
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  vltest::WriteFuzzSeeds(*argc, *argv, Seeds());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 4) {
    const std::string version = "[Version]\nMajor=1\nMinor=0\n";
    testsupport::WriteBytes(Around().monitorSettings, version + kMonitorHeader + text);
    RunMonitor((data[0] & 1) != 0, false);
  } else if (data[0] & 2) {
    const std::string version = "[Version]\nMajor=1\nMinor=0\n";
    testsupport::WriteBytes(Around().lookBackSettings, version + kLookBackHeader + text);
    RunLookBack((data[0] & 1) != 0, false);
  } else {
    testsupport::WriteBytes(Around().settings, kReviewHeader + text);
    Run((data[0] & 1) != 0, false);
  }
  return 0;
}
