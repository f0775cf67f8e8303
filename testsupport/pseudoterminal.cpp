/*
 * Opens a terminal pair, keeps both ends for the object's life and reads the master end with a
 * timeout.
 */
#include "testsupport/pseudoterminal.h"

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>

namespace testsupport {

PseudoTerminal::PseudoTerminal() {
  if (openpty(&m_master, &m_device, nullptr, nullptr, nullptr) != 0) {
    m_master = m_device = -1;
    return;
  }
  const char* name = ttyname(m_device);
  if (name) m_name = name;
}

PseudoTerminal::~PseudoTerminal() {
  if (m_master >= 0) close(m_master);
  if (m_device >= 0) close(m_device);
}

std::string PseudoTerminal::Read(size_t count, int quietMs) {
  std::string bytes;
  while (bytes.size() < count) {
    pollfd ready{m_master, POLLIN, 0};
    // The quiet time starts anew for each piece, so the whole call may last longer than quietMs.
    if (poll(&ready, 1, quietMs) <= 0) break;
    char buffer[256];
    // Of a count of 300, at most 256 bytes come first, then no more than are still missing.
    const ssize_t got = read(m_master, buffer, std::min(sizeof(buffer), count - bytes.size()));
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

}  // namespace testsupport
