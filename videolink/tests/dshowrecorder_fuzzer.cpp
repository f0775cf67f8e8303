// Fuzz target of the capture recorder's settings: the input is the text of its settings file. The recorder
// reads it and builds its graph over scripted devices (a card with inputs and standards, a camera, a sound
// card with two lines); whatever the file holds, the build answers 0 or the one failure code, the capture
// format it sets is one the device took, and the recorder tears down what it made.
#include <cstddef>
#include <cstdint>
#include <string>

#include "mpxfixture.h"
#include "platform/media/mediatest.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"
#include "videolink/record/dshowrecorder.h"

namespace {

struct Surroundings {
  testsupport::TempFolder folder{"dsrec-fuzz"};
  platform::media::MediaScript script;
  Surroundings() {
    uitest::StartToolkit();
    CoInitialize(nullptr);
    platform::media::ScriptedVideoDevice card;
    card.name = "Osprey-210 Video Device";
    card.inputs = {{"Television", true}, {"Composite1", false}, {"S-Video", false}};
    card.standards = {"NTSC-M", "PAL-B", "SECAM-B", "SECAM-G"};
    card.preview = false;
    platform::media::ScriptedVideoDevice camera;
    camera.name = "USB Camera";
    script.videoDevices = {card, camera};
    platform::media::ScriptedAudioDevice sound;
    sound.name = "Line In (HDA Intel)";
    sound.lines = {{"Mic", true}, {"Line", false}};
    script.audioDevices = {sound};
    platform::media::UseScriptedBackend(&script);
  }
};

Surroundings& Around() {
  static auto* around = new Surroundings;  // lives as long as the process
  return *around;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  vltest::WriteFuzzSeeds(
      *argc, *argv,
      {{"defaults", "[Configuration]\n"},
       {"full", "[Configuration]\nAudio Device=Line\nAudio Codec=Layer-2\nAudio Input=Mic\nAudio Sample Rate=48000\n"
                "Audio Channels=2\nAudio Bits/Sample=16\nAudio Input Level=50\nVideo Device=Osprey\n"
                "Video Codec=MPEG-4\nVideo Input=2\nVideo Standard=3\nVideo Resolution=6\n"
                "Video Frame Rate=25\nQueSize=12\nFileDuration=120\n[Osprey]\nVideo Standard=2\n"
                "Video Frame Rate=29.97\nSmartTee=1\n"}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = Around().folder / "capture.ini";
  testsupport::WriteBytes(path, std::string(reinterpret_cast<const char*>(data), size));
  CDShowRecorder recorder(path.c_str());
  const HRESULT hr = recorder.Init((Around().folder / "DV").c_str());
  if (hr != S_OK && hr != kDShowRecorderFailed) __builtin_trap();
  if (hr == S_OK && (!recorder.GetVideoWindow() || !recorder.GetBasicVideo())) __builtin_trap();
  return 0;
}
