// What the tests of the alarm sounds and the pop-up windows share: the test clock, the sound recorder in
// place of the sound card, private registry hives (the media settings), the user's "hwsetup.ini" and wave
// files of their own.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "frameworktest.h"
#include "platform/base/registry.h"
#include "platform/base/systime.h"
#include "platform/media/mediatest.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"

namespace workbenchtest {

class AlarmTest : public FrameworkUiTest {
 protected:
  void SetUp() override {
    profile = TestUserRoot::Get().Templates() + "hwsetup.ini";
    std::filesystem::remove(profile);
    platform::SetClock(&clock);
    platform::media::UseSoundRecorder(&recorder);
  }
  void TearDown() override {
    FrameworkUiTest::TearDown();
    platform::media::UseSoundRecorder(nullptr);
    platform::SetClock(nullptr);
  }

  void WriteProfile(const std::string& text) { std::ofstream(profile, std::ios::binary) << text; }
  std::string ReadProfile() const {
    std::ifstream file(profile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  // A file the recorder plays; it is no wave file, so it measures 1000 ms.
  std::string PlayableFile(const std::string& name) {
    const std::string path = folder / name;
    std::ofstream(path, std::ios::binary) << "not a wave";
    return path;
  }
  // The audio renderer's output: a GStreamer sink ("fakeaudiosink" is silent, anything else no sink).
  void SetAudioOutput(const char* name) {
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, platform::media::kMediaSettingsKey, 0, nullptr, 0,
                                            KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegSetValueEx(key, platform::media::kAudioOutputValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                  static_cast<DWORD>(std::char_traits<char>::length(name) + 1));
    RegCloseKey(key);
  }
  // Moves the test clock on and lets the due timers tick.
  void Advance(ULONGLONG milliseconds) {
    clock.Advance(milliseconds);
    uitest::PumpMessages();
  }

  testsupport::TempFolder folder{"alarm"};
  testsupport::ScopedVariable userHive{"XDG_CONFIG_HOME", folder / "user"};
  testsupport::ScopedVariable machineHive{"QUILMARA_MACHINE_DIR", folder / "machine"};
  platform::TestClock clock{SYSTEMTIME{2025, 11, 3, 12, 9, 30, 0, 0}};
  platform::media::SoundRecorder recorder;
  std::string profile;
};

}  // namespace workbenchtest
