#include "testsupport/xserver.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

namespace testsupport {

bool XServer::Available() {
  return std::filesystem::exists("/usr/bin/Xvfb") && std::filesystem::exists("/usr/bin/xwininfo");
}

XServer::~XServer() {
  if (m_server.Running()) m_server.Kill(SIGTERM);
}

bool XServer::Start(const std::string& screen) {
  int channel[2];
  if (::pipe(channel) != 0) return false;
  // -displayfd: the server takes the first free display number and writes it, with a new line, once it is
  // ready for clients.
  // -noreset: the server keeps going when its last client leaves. By default it starts afresh then and ends
  // every client whose connection it has taken but not yet set up: a program connecting while one of the
  // test's xwininfo calls ends could not reach the display. A desktop, with its window manager connected
  // all the while, never does that.
  const std::string fd = std::to_string(channel[1]);
  const bool started = m_server.Start([&] {
    ::close(channel[0]);
    execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
          "-noreset", static_cast<char*>(nullptr));
    return 127;
  });
  ::close(channel[1]);
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (started) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd readable = {channel[0], POLLIN, 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(left > 0 ? left : 0));
    if (ready < 0 && errno == EINTR) continue;
    char c = 0;
    if (ready <= 0 || ::read(channel[0], &c, 1) != 1) break;
    if (c == '\n') {
      if (!number.empty()) m_name = ":" + number;
      break;
    }
    number += c;
  }
  ::close(channel[0]);
  if (m_name.empty() && m_server.Running()) m_server.Kill(SIGTERM);
  return !m_name.empty();
}

}  // namespace testsupport
