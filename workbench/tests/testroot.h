// The user root of the Workbench test program. The root is fixed for the whole process on its first use:
// a private folder with its template folder, so that the settings files of test processes running side by
// side never meet.
#pragma once

#include <filesystem>
#include <string>

#include "bedrock/bedrockmodule.h"
#include "testsupport/tempfolder.h"

namespace wbtest {

// The program folder (and so the user root), without a trailing separator.
inline const std::string& UserRoot() {
  static testsupport::TempFolder folder("qm-workbench");
  static const bool ready = [] {
    bedrock::SetModuleFolder(folder.path() + "/");
    std::filesystem::create_directories(folder / "TEMPLATE");
    return true;
  }();
  (void)ready;
  return folder.path();
}

}  // namespace wbtest
