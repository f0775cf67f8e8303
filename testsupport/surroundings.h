// The private surroundings of a test process: every folder in which the suite keeps what it would share with
// the user's or the computer's other processes, made anew in a private temporary folder and named by the
// environment before the first test runs, and removed when the process ends:
//   config/   the user's settings (XDG_CONFIG_HOME: the registry store's user hive, "CatalogueLogins")
//   data/     the user's data folder (XDG_DATA_HOME)
//   runtime/  the runtime folder (XDG_RUNTIME_DIR, mode 0700: named mutexes, shared memory, local sockets)
//   machine/  the computer's settings (QUILMARA_MACHINE_DIR: the machine hive, the data sources)
//   global/   the folder the suite's users of the computer share (QUILMARA_GLOBAL_DIR, mode 2770)
//   program/  an empty folder for a program folder of the test's own (a library's tests may make it the
//             user root, which otherwise lies beside the libraries and is shared by every test program)
//
// The user's cache (XDG_CACHE_HOME) stays shared: it holds what outside libraries keep about the machine
// (GStreamer's registry of plug-ins, the font caches), which each would otherwise build anew in every test,
// and the suite keeps nothing there while a runtime folder is named.
//
// Every test program makes them in its main (testmain.cpp). CTest starts each test (the cases of one test
// suite) in a process of its own, so every suite has surroundings of its own and suites run beside each
// other; cases run one after another in one process (a suite, or a test program started by hand) share them. Programs a test starts inherit them through
// the environment. A test may still point a variable elsewhere for its own scope (ScopedVariable).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"

namespace testsupport {

class PrivateSurroundings {
 public:
  // Makes the folders and sets the variables; throws std::runtime_error when a folder cannot be made. One
  // object per process at a time.
  PrivateSurroundings();
  // Gives the variables back as they were and removes the folders.
  ~PrivateSurroundings();
  PrivateSurroundings(const PrivateSurroundings&) = delete;
  PrivateSurroundings& operator=(const PrivateSurroundings&) = delete;

  // The surroundings of this process; throws std::logic_error when there are none.
  static const PrivateSurroundings& Current();

  // A folder of the surroundings ("runtime", "program", ...), without a trailing separator.
  std::string operator/(const std::string& name) const { return m_folder / name; }
  // A name for something that lies outside the process and that other test processes may make too (a
  // database or a login on a shared server): `base` followed by a mark of this process, in lower-case
  // letters, digits and '_', so that two processes that run at the same time never use the same name.
  static std::string OwnName(const std::string& base);

 private:
  TempFolder m_folder{"qm-surroundings"};
  std::vector<std::unique_ptr<ScopedVariable>> m_variables;
};

}  // namespace testsupport
