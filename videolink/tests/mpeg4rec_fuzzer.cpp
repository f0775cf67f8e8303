// Fuzz target of the MPEG-4 recorder's settings: the input's first byte is the look-back in seconds, the next
// eight give four closed files (first frame step, frames) with a section around the second, and the rest is
// the text of the driver's settings file. The recorder reads it, builds its graph over scripted devices, sorts
// the files and closes; whatever the file holds, the look-back keeps at least one file, the drop limit becomes
// 100 or 700, the files left are the index's, and a recording without files leaves no folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "acqfixture.h"
#include "mpxfixture.h"
#include "platform/base/privateprofile.h"
#include "platform/media/mediatest.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"
#include "videolink/mpeg/mpeg4videoidx.h"
#include "videolink/record/dvcontrolscript.h"
#include "videolink/record/dvrecdev.h"
#include "videolink/record/mpeg4rec.h"

namespace {

class Sink : public CDvStatusSink {
 public:
  void ReportStatus(CSDateTime, const char*, const char*) override {}
};

struct Surroundings {
  testsupport::TempFolder folder{"mp4rec-fuzz"};
  testsupport::TempFolder scripts{"mp4rec-fuzz-scripts"};
  platform::media::MediaScript script;
  vltest::QuietAcquisition acquisition;
  Sink sink;
  Surroundings() {
    uitest::StartToolkit();
    CoInitialize(nullptr);
    vltest::UserSettingsFolder();
    platform::media::ScriptedVideoDevice camera;
    camera.name = "USB Camera";
    script.videoDevices = {camera};
    platform::media::ScriptedAudioDevice sound;
    sound.name = "Line In (HDA Intel)";
    script.audioDevices = {sound};
    platform::media::UseScriptedBackend(&script);
    const std::string encoder = scripts / "MPEG4LoadEnc.bat";
    testsupport::WriteBytes(encoder, "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(encoder, std::filesystem::perms::owner_all);
    videolink::SetDecoderScriptFolderForTesting((scripts.path() + "/").c_str());
  }
};

Surroundings& Around() {
  static auto* around = new Surroundings;  // lives as long as the process
  return *around;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  vltest::WriteFuzzSeeds(*argc, *argv,
                         {{"defaults", std::string("\x1e\x00\x10\x10\x10\x10\x10\x10\x10\x10", 10) + "[Configuration]\n"},
                          {"convertx", std::string("\x3c\x05\x20\x05\x20\x05\x20\x05\x20", 9) +
                                           "[Configuration]\nFileDuration=0\nVideo Device=ConvertX\nVideo Standard=2\n"}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  Surroundings& around = Around();
  const std::string driver = around.folder / "driver.so";
  const std::string video = around.folder / "DV";
  std::filesystem::remove_all(video);
  testsupport::WriteBytes(around.folder / "driver.ini", std::string(reinterpret_cast<const char*>(data + 9), size - 9));
  const std::string limits = vltest::UserSettingsFolder() + "DVDropLimit.ini";
  std::filesystem::remove(limits);
  CString error;
  CMpeg4Recorder* recorder = CMpeg4Recorder::Create(new CDvRecordingDevice, driver.c_str(), error);
  if (!recorder) __builtin_trap();  // the settings file exists
  const std::string signal = around.folder / "REC.SIG";
  if (recorder->Open(&around.acquisition, data[0], signal.c_str(), 0.0, nullptr, &around.sink)) {
    if (recorder->GetPendingMaximum() < 1) __builtin_trap();
    const UINT limit = GetPrivateProfileInt("Config", "DV Dropped Frames Limit", 0, limits.c_str());
    if (limit != 100 && limit != 700) __builtin_trap();  // nothing was stored before
    LONGLONG first = 0;
    for (int f = 0; f < 4; ++f) {
      const std::u16string name = u"DV" + std::u16string(1, static_cast<char16_t>(u'0' + f)) + u".avi";
      testsupport::WriteBytes(video + "/" + std::string(name.begin(), name.end()), "v");
      first += data[1 + 2 * f];
      if (f == 1) recorder->BeginSection(CSDateTime() + CSTimeSpan(1.0));
      CMpeg4Recorder::OnFileClosed(first, data[2 + 2 * f] / 4, data[2 + 2 * f], name.c_str());
      if (f == 2) recorder->EndSection(CSDateTime() + CSTimeSpan(2.0));
      first += data[2 + 2 * f];
    }
    __int64 size = -1;
    recorder->Close(&size);
    if (std::filesystem::exists(video)) {
      CMpeg4VideoIdx* index = CMpeg4VideoIdx::Open((video + "/DV.MPX").c_str());
      if (!index) __builtin_trap();  // a folder is kept only for files
      int avis = 0;
      for (const auto& entry : std::filesystem::directory_iterator(video)) avis += entry.path().extension() == ".avi";
      if (avis != index->GetNumFiles()) __builtin_trap();
      index->Release();
    } else if (size != 0) {
      __builtin_trap();
    }
  }
  recorder->Destroy();
  uitest::PumpMessages();
  return 0;
}
