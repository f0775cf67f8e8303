/*
 * Watches the openings of one file through a fanotify group and answers them from a thread of its
 * own, running the test's action before the chosen one is allowed. The constructor starts that
 * thread only once the mark is set; a failure before that leaves the object unavailable and
 * without a thread. The destructor wakes the thread through the event descriptor and joins it
 * before closing what it polls.
 */
#include "testsupport/opengate.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace testsupport {

OpenGate::OpenGate(const std::string& path, int nth, std::function<void(int fd)> act)
    : m_nth(nth), m_act(std::move(act)) {
  // The descriptors handed with the events are opened read-write.
  m_fd = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDWR | O_LARGEFILE);
  if (m_fd < 0) return;
  m_stop = ::eventfd(0, EFD_CLOEXEC);
  if (m_stop < 0 || ::fanotify_mark(m_fd, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, path.c_str()) != 0) {
    ::close(m_fd);
    m_fd = -1;
    return;
  }
  m_thread = std::thread([this] { Run(); });
}

OpenGate::~OpenGate() {
  if (m_thread.joinable()) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_stop, &one, sizeof one);
    m_thread.join();
  }
  if (m_fd >= 0) ::close(m_fd);
  if (m_stop >= 0) ::close(m_stop);
}

bool OpenGate::Rewrite(int fd, const std::string& bytes) {
  // Emptied first, so shorter contents leave no old tail.
  if (::ftruncate(fd, 0) != 0) return false;
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + written, bytes.size() - written, static_cast<off_t>(written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return true;
}

void OpenGate::Run() {
  alignas(fanotify_event_metadata) char buffer[4096];
  for (;;) {
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_stop, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
    if (length <= 0) continue;
    auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
    ssize_t left = length;
    for (; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
      // No descriptor comes with such an event, so there is nothing to answer or close.
      if (event->fd < 0) continue;
      if ((event->mask & FAN_OPEN_PERM) != 0) {
        // With m_nth 2, the first and third openings pass at once and the second runs the action.
        // Its opener stays held until the response below, so it finds what the action left.
        if (++m_openings == m_nth) {
          m_act(event->fd);
          m_acted = true;
        }
        fanotify_response response{event->fd, FAN_ALLOW};
        [[maybe_unused]] ssize_t n = ::write(m_fd, &response, sizeof response);
      }
      ::close(event->fd);
    }
  }
}

}  // namespace testsupport
