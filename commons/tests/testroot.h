// The user root of the Commons test program. The root is fixed for the whole process on its first use, so
// every test that needs it (the template folder, profiles under the root) shares one program folder.
#pragma once

#include <string>

#include "bedrock/bedrockmodule.h"
#include "platform/base/sysinfo.h"
#include "testsupport/tempfolder.h"

namespace commonstest {

// A local session with the user's numeric conventions chosen by the test.
class FakeSystem : public platform::SystemInfo {
 public:
  bool IsRemoteSession() override { return false; }
  bool LocaleUsesDecimalComma() override { return comma; }
  bool LocaleIsMetric() override { return metric; }
  bool comma = false;
  bool metric = true;
};

// The program folder (and so the user root), without a trailing separator; the session is a local one.
inline const std::string& Root() {
  static FakeSystem system;
  static testsupport::TempFolder folder;
  static bool ready = [] {
    platform::SetSystemInfo(&system);
    bedrock::SetModuleFolder(folder.path() + "/");
    return true;
  }();
  (void)ready;
  return folder.path();
}

}  // namespace commonstest
