// An X server of the test's own (Xvfb), as a person's desktop would be: a display number of its own, ended
// with the test.
#pragma once

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/ui/testdriver.h"
#include "testsupport/childprocess.h"

namespace shelltest {

class TestXServer {
 public:
  // Whether the machine has Xvfb and xwininfo (tools/install-deps.sh installs them).
  static bool Available() {
    return std::filesystem::exists("/usr/bin/Xvfb") && std::filesystem::exists("/usr/bin/xwininfo");
  }
  // Starts the server on a display number taken from `unique` (the name of a private folder of the test,
  // unique among running tests); false when it did not come up.
  bool Start(const std::string& unique) {
    const int display = 100 + static_cast<int>(std::hash<std::string>()(unique) % 800);
    m_name = ":" + std::to_string(display);
    if (!m_server.StartProgram({"/usr/bin/Xvfb", m_name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"})) {
      return false;
    }
    // The server is up once its socket exists (an outside program: there is no event to wait for).
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
    return uitest::PumpUntil([&] { return std::filesystem::exists(socket); }, 5000);
  }
  ~TestXServer() {
    if (m_server.Running()) m_server.Kill(SIGTERM);
  }
  // ":<number>", for DISPLAY.
  const std::string& Name() const { return m_name; }

 private:
  testsupport::ChildProcess m_server;
  std::string m_name;
};

}  // namespace shelltest
