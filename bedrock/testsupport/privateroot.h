// The user root of a test program. The suite keeps the user's profiles, logs and caches under a root fixed
// for the whole process on its first use; for a program started from the build tree that is the folder
// beside the libraries, which every test program of the build (and every suite of one, run beside the
// others) would share. Test programs built with USER_ROOT (cmake/Suite.cmake) make the program folder of
// the process's private surroundings (testsupport/surroundings.h) the module folder before the first test
// object is made (privateroot.cpp), so the root lies there.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "bedrock/bedrockmodule.h"
#include "bedrock/userroot.h"
#include "testsupport/surroundings.h"

namespace testsupport {

// The private surroundings of the process: those of the test main, or, in a program without one (a fuzz
// target), surroundings made on first use and kept until the process ends.
inline const PrivateSurroundings& ProcessSurroundings() {
  try {
    return PrivateSurroundings::Current();
  } catch (const std::logic_error&) {
    static const PrivateSurroundings own;
    return own;
  }
}

// The program folder of the process's surroundings, with a trailing '/', made the module folder.
inline const std::string& PrivateProgramFolder() {
  static const std::string folder = [] {
    const std::string program = ProcessSurroundings() / "program" + "/";
    bedrock::SetModuleFolder(program);
    return program;
  }();
  return folder;
}

// The user root in local form with a trailing '/' (fixed here if nothing fixed it before), and its TEMPLATE
// folder made.
inline const std::string& PrivateUserRoot() {
  static const std::string root = [] {
    PrivateProgramFolder();
    char buffer[261] = {};
    std::string path = GetUserRootPath(buffer, sizeof buffer) ? buffer : "";
    for (char& c : path)
      if (c == '\\') c = '/';
    std::filesystem::create_directories(path + "TEMPLATE");
    return path;
  }();
  return root;
}

// The user's TEMPLATE folder in local form, with a trailing '/'.
inline std::string PrivateTemplates() { return PrivateUserRoot() + "TEMPLATE/"; }

}  // namespace testsupport
