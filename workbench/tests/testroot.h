// The user root of a Workbench test program: a temporary program folder whose TEMPLATE folder holds the
// user's profiles ("hwsetup.ini", "bposthres.ini"), in a local session. The user root is fixed for the
// process on its first use, here, so every test of the program shares this one, whichever computer a test
// poses as afterwards (the catalogue fixtures name theirs).
#pragma once

#include <filesystem>
#include <string>

#include "bedrock/bedrockmodule.h"
#include "bedrock/userroot.h"
#include "platform/base/sysinfo.h"
#include "testsupport/tempfolder.h"

namespace wbtest {

// The template folder in local form, with a trailing "/".
inline const std::string& Templates() {
  struct LocalSession : platform::SystemInfo {
    bool IsRemoteSession() override { return false; }
  };
  static LocalSession session;
  static testsupport::TempFolder root("workbench-root");
  static const std::string templates = [] {
    platform::SetSystemInfo(&session);
    bedrock::SetModuleFolder(root.path() + "/");
    std::filesystem::create_directories(root / "TEMPLATE");
    GetUserRootPath(nullptr, 0);
    return root / "TEMPLATE/";
  }();
  return templates;
}

// The user root in local form, with a trailing "/".
inline std::string UserRoot() {
  const std::string& templates = Templates();
  return templates.substr(0, templates.size() - std::string("TEMPLATE/").size());
}

}  // namespace wbtest
