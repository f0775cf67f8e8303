#include "testsupport/fifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace testsupport {

namespace {

// The writing end opened without waiting: -1 with ENXIO while no reader holds the pipe.
int OpenWriter(const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); }

// Polls `ready` every millisecond until it answers true or the limit passes.
template <class Ready>
bool PollUntil(Ready ready, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

bool FeedFifo(const std::string& path, const std::string& bytes, std::chrono::milliseconds limit) {
  int fd = -1;
  if (!PollUntil([&] { return (fd = OpenWriter(path)) >= 0 || errno != ENXIO; }, limit) || fd < 0) return false;
  // Blocking writes from here on: the reader takes what the pipe's buffer cannot hold.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  ::close(fd);
  return written == bytes.size();
}

bool AwaitFifoUnread(const std::string& path, std::chrono::milliseconds limit) {
  return PollUntil(
      [&] {
        const int fd = OpenWriter(path);
        if (fd >= 0) ::close(fd);
        return fd < 0 && errno == ENXIO;
      },
      limit);
}

}  // namespace testsupport
