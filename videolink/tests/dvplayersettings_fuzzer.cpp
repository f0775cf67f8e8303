// Fuzz target of the review player's settings: the input's first byte chooses the normal or the browse-mode
// player, the rest is the text of its section "DvPlayerReviewSettings" in the program's ini file. A player is
// made over a graph of the scripted backend (the bands are read at creation, the tools mode and the placement
// when the window is shown). Whatever the settings hold, every bar of the player sits once in its rebar and
// the window lies on a monitor or was moved there. The seeds are settings as the player writes them.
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
#include "testsupport/tempfolder.h"
#include "videolink/player/dvplayerreview.h"

struct DvPlayerReviewProbe {
  static void ShowOverGraph(CDvPlayerReview& player) {
    if (CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IGraphBuilder),
                         reinterpret_cast<void**>(&player.m_pGraph)) != S_OK ||
        FAILED(player.m_pGraph->RenderFile(u"/recordings/DV/dv.mpg", nullptr)) ||
        player.m_pGraph->QueryInterface(__uuidof(IVideoWindow), reinterpret_cast<void**>(&player.m_pVideoWindow)) !=
            S_OK ||
        player.m_pGraph->QueryInterface(__uuidof(IBasicVideo), reinterpret_cast<void**>(&player.m_pBasicVideo)) !=
            S_OK) {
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
  Surroundings() {
    uitest::StartToolkit();
    // The private user root; the player keeps its settings in the program's ini file in its settings folder.
    const std::string path = testsupport::PrivateTemplates();
    settings = path + KvtGetAppIniFileName();
    platform::media::UseScriptedBackend(&script);
    if (!owner.CreateEx(0, nullptr, "owner", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0)) __builtin_trap();
  }
};

Surroundings& Around() {
  static auto* around = new Surroundings;  // lives as long as the process
  return *around;
}

// With `save` the player is closed as the user closes it, which writes its settings back.
void Run(bool browse, bool save) {
  auto player = std::make_unique<CDvPlayerReview>(&Around().owner, "Reviewing", "Name", browse ? TRUE : FALSE);
  if (!player->m_hWnd) __builtin_trap();
  DvPlayerReviewProbe::ShowOverGraph(*player);
  // Every bar once in the rebar, under its own id.
  CReBarCtrl& rebar = DvPlayerReviewProbe::ReBar(*player).GetReBarCtrl();
  const int bands = DvPlayerReviewProbe::Bands(*player);
  if (static_cast<int>(rebar.GetBandCount()) != bands) __builtin_trap();
  for (int id = 0; id < bands; ++id) {
    const int at = rebar.IDToIndex(static_cast<UINT>(id));
    if (at < 0) __builtin_trap();
    REBARBANDINFO info{};
    info.cbSize = sizeof info;
    info.fMask = RBBIM_CHILD;
    if (!rebar.GetBandInfo(static_cast<UINT>(at), &info) ||
        ULongToHwnd(info.hwndChild) != DvPlayerReviewProbe::BandWindow(*player, id)->m_hWnd) {
      __builtin_trap();
    }
  }
  // The restored window's normal place lies on a monitor, or was moved to (10, 10).
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (!::GetWindowPlacement(player->m_hWnd, &placement)) __builtin_trap();
  const CRect normal(placement.rcNormalPosition);
  if (!MonitorFromRect(&normal, MONITOR_DEFAULTTONULL) && (normal.left != 10 || normal.top != 10)) __builtin_trap();
  if (save) player->SendMessage(WM_CLOSE);
}

std::string Settings() { return testsupport::ReadBytes(Around().settings); }

std::vector<std::pair<std::string, std::string>> Seeds() {
  std::vector<std::pair<std::string, std::string>> seeds;
  for (bool browse : {false, true}) {
    std::filesystem::remove(Around().settings);
    Run(browse, true);
    std::string text = Settings();
    const std::string header = "[DvPlayerReviewSettings]";
    const size_t at = text.find(header);
    if (at != std::string::npos) text = text.substr(at + header.size());
    seeds.emplace_back(browse ? "browse" : "normal", std::string(1, browse ? '\1' : '\0') + text);
  }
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
  testsupport::WriteBytes(Around().settings,
                          "[DvPlayerReviewSettings]" + std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  Run((data[0] & 1) != 0, false);
  return 0;
}
