// A user root of the tests' own for the whole test process: a temporary program folder whose TEMPLATE
// folder holds the user's files ("default.flt", "Screen.ini"). The root is fixed on first use and removed
// when the process ends.
//
// Screen.ini there sets the screen's horizontal resolution to kTestPixelsPerMm, so everything that scales by
// the screen (time scales of bookmarks, say) gives the same numbers on every machine.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "bedrock/bedrockmodule.h"
#include "platform/base/sysinfo.h"
#include "testsupport/tempfolder.h"

namespace wstest {

constexpr float kTestPixelsPerMm = 4.0f;

class TestUserRoot {
 public:
  static const TestUserRoot& Get() {
    static TestUserRoot root;
    return root;
  }
  // The TEMPLATE folder in local form, with a trailing "/".
  std::string Templates() const { return folder_.path() + "/TEMPLATE/"; }
  TestUserRoot(const TestUserRoot&) = delete;
  ~TestUserRoot() {
    platform::SetSystemInfo(nullptr);
  }

 private:
  // A local session whatever the environment of the test run says.
  class LocalSystem : public platform::SystemInfo {
   public:
    bool IsRemoteSession() override { return false; }
  };

  TestUserRoot() {
    platform::SetSystemInfo(&system_);
    bedrock::SetModuleFolder(folder_.path() + "/");
    std::filesystem::create_directory(folder_ / "TEMPLATE");
    std::ofstream(Templates() + "Screen.ini", std::ios::binary)
        << "[Version]\r\nMajor=1\r\nMinor=0\r\n[Screen info]\r\nLogical Pixel in X=" << kTestPixelsPerMm
        << "\r\n";
  }

  LocalSystem system_;
  testsupport::TempFolder folder_{"wavestore"};
};

}  // namespace wstest
