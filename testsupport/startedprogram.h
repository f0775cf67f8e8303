// What the tests that start the built programs share.
#pragma once

#include <string>

#include "testsupport/surroundings.h"

namespace shelltest {

// The environment variable that starts a program of the build tree as from a remote session (see below).
constexpr const char* kRemoteSession = "SSH_CONNECTION=127.0.0.1 50000 127.0.0.1 22";

// The user folder of a program the test starts as from a remote session: the program keeps its user root in
// the user's data folder, which is the test's own, rather than beside the suite's libraries, which every test
// would share.
inline std::string StartedProgramUserFolder() {
  return testsupport::PrivateSurroundings::Current() / "data" + "/Quilmara/TEMPLATE/";
}

}  // namespace shelltest
