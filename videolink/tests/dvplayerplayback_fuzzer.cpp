// Fuzz target of the review and look-back players' playback over an index file from outside: the input's first
// byte chooses the player (bit 2: the look-back player, which also reads the index again at its timer's
// refresh) and the video files beside the index (an MPEG-1 or MPEG-2 program stream's start, or three AVI files),
// the next eight bytes are the commands played on the player (seeks to times around the recording, play,
// pause, steps, rates, the refresh timer, the graph's completion), the rest is the .MPX file. The player is
// built over graphs of the scripted backend. Whatever the index holds, the player opens or refuses it, and
// a displayed player takes every command and seeks without failing.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bedrock/testsupport/privateroot.h"
#include "commons/commonsutil.h"
#include "mpxfixture.h"
#include "platform/base/systime.h"
#include "platform/media/mediatest.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"
#include "videolink/player/dvplayerlookback.h"
#include "videolink/player/dvplayerreview.h"
#include "videolink/record/dvcontrolscript.h"

namespace {

struct Surroundings {
  testsupport::TempFolder folder{"dvplayback-fuzz"};
  platform::media::MediaScript script;
  // The look-back player waits between its attempts to open an index: on this clock the waits take no time.
  platform::TestClock clock{SYSTEMTIME{2024, 3, 5, 1, 8, 0, 0, 0}};
  CWnd owner;
  Surroundings() {
    uitest::StartToolkit();
    platform::SetClock(&clock);
    // The private user root; the player keeps its settings in the program's ini file in its settings folder.
    testsupport::PrivateTemplates();
    const std::string scripts = folder / "DvControl";
    std::filesystem::create_directories(scripts);
    for (const char* name : {"/MPEG2LoadRevDec.bat", "/MPEG2UnloadDec.bat", "/MPEG4LoadDec.bat"}) {
      testsupport::WriteBytes(scripts + name, "#!/bin/sh\n");
      std::filesystem::permissions(scripts + name, std::filesystem::perms::owner_all);
    }
    videolink::SetDecoderScriptFolderForTesting((scripts + "/").c_str());
    std::filesystem::create_directories(folder / "DV");
    for (const char* name : {"DV0.AVI", "DV1.AVI", "DV2.AVI"}) {
      testsupport::WriteBytes(folder / (std::string("DV/") + name), "RIFF");
    }
    platform::media::UseScriptedBackend(&script);
    if (!owner.CreateEx(0, nullptr, "owner", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0)) __builtin_trap();
  }
};

Surroundings& Around() {
  static auto* around = new Surroundings;  // lives as long as the process
  return *around;
}

constexpr size_t kCommands = 8;
const UINT kMenuCommands[] = {32794, 32795, 32796, 32797, 32798, 32800, 32801, 32802, 32804, 32805, 32806};

// The look-back player reads its index again every 40 ticks (MPEG-2: 240).
template <class Player>
constexpr UINT_PTR kTimerId = 1;
template <>
constexpr UINT_PTR kTimerId<CDvPlayerLookBack> = 44444;
template <class Player>
constexpr int kTicks = 1;
template <>
constexpr int kTicks<CDvPlayerLookBack> = 40;

std::unique_ptr<CDvPlayerReview> MakePlayer(CWnd& owner, CDvPlayerReview*) {
  return std::make_unique<CDvPlayerReview>(&owner, "Reviewing", "", FALSE);
}
std::unique_ptr<CDvPlayerLookBack> MakePlayer(CWnd& owner, CDvPlayerLookBack*) {
  return std::make_unique<CDvPlayerLookBack>(nullptr, &owner, "Look-back", 0);
}

template <class Player>
void Run(uint8_t files, const uint8_t* commands, const std::string& index) {
  Surroundings& around = Around();
  const std::string mpx = around.folder / "DV/DV.MPX";
  testsupport::WriteBytes(mpx, index);
  testsupport::WriteBytes(around.folder / "DV/dv.mpg",
                          ((files & 1) ? vltest::Mpeg1Start() : vltest::Mpeg2Start(0)) + std::string(4096, '\0'));
  around.script.container = (files % 3) == 2 ? MEDIASUBTYPE_Avi
                            : (files & 1)     ? MEDIASUBTYPE_MPEG1System
                                              : MEDIASUBTYPE_MPEG2_PROGRAM;
  auto player = MakePlayer(around.owner, static_cast<Player*>(nullptr));
  if (!player->Initialize(mpx.c_str())) {
    if (player->IsWindowDisplayed()) __builtin_trap();
    return;
  }
  for (size_t i = 0; i < kCommands; ++i) {
    const uint8_t c = commands[i];
    switch (c % 5) {
      case 0:
        // Times from before the recording's first anchor to well after its last.
        if (!player->Seek(vltest::At(static_cast<double>(c) * 0.25 - 10.0))) __builtin_trap();
        break;
      case 1:
        player->SendMessage(WM_COMMAND, kMenuCommands[(c / 5) % std::size(kMenuCommands)]);
        break;
      case 2:
        for (int tick = 0; tick < kTicks<Player>; ++tick) player->SendMessage(WM_TIMER, kTimerId<Player>);
        break;
      case 3:
        around.script.RaiseEvent(EC_COMPLETE);
        uitest::PumpMessages();
        break;
      default:
        player->GetTickCount();
        (c & 8) ? player->Play() : player->Pause();
        break;
    }
  }
  player->SendMessage(WM_CLOSE);
}

std::vector<std::pair<std::string, std::string>> Seeds() {
  const std::string commands = std::string("\x00\x05\x02\x03\x19\x0B\x28\x04", 8);
  const std::string mpeg2 = vltest::Mpx2(0.04, {{0, 0.0, 0}, {99, 3.96, 2}, {100, 10.0, 0}, {199, 13.96, 2}});
  const std::string mpeg4 = vltest::Mpx3(0.04, 0.0, 0, {{1.0, 5.0}, {10.0, 12.0}},
                                         {{0, 0, 100, "DV0.AVI"}, {100, 0, 150, "DV1.AVI"}, {250, 0, 100, "DV2.AVI"}});
  return {{"mpeg2", std::string(1, '\0') + commands + mpeg2},
          {"mpeg1", std::string(1, '\1') + commands + mpeg2},
          {"mpeg4", std::string(1, '\2') + commands + mpeg4},
          {"lookback-mpeg2", std::string(1, '\4') + commands + mpeg2},
          {"lookback-mpeg4", std::string(1, '\x0E') + commands + mpeg4}};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  vltest::WriteFuzzSeeds(*argc, *argv, Seeds());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 + kCommands) return 0;
  const std::string index(reinterpret_cast<const char*>(data + 1 + kCommands), size - 1 - kCommands);
  if (data[0] & 4) {
    Run<CDvPlayerLookBack>(data[0], data + 1, index);
  } else {
    Run<CDvPlayerReview>(data[0], data + 1, index);
  }
  uitest::TakeMessageBoxes();
  uitest::TakeUnexpectedDialogs();
  return 0;
}
