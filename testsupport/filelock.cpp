/*
 * Takes an flock on a file at construction, waiting as long as another holder has it, and drops it
 * at destruction; a helper derives the lock's path from the running program's own.
 */
#include "testsupport/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace testsupport {

ExclusiveFileLock::ExclusiveFileLock(const std::string& lockFile) {
  m_fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (m_fd < 0) throw std::runtime_error("cannot open the lock file " + lockFile + ": " + std::strerror(errno));
  while (::flock(m_fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    // Saved before close can change errno; the descriptor is closed here because a constructor
    // that throws gets no destructor call.
    const int error = errno;
    ::close(m_fd);
    throw std::runtime_error("cannot lock " + lockFile + ": " + std::strerror(error));
  }
}

ExclusiveFileLock::~ExclusiveFileLock() {
  // Closing the descriptor gives the lock up.
  ::close(m_fd);
}

ExclusiveFileLock LockHelpMap() {
  char program[4096];
  const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
  if (length <= 0) throw std::system_error(errno, std::generic_category(), "the test program's path");
  std::string folder(program, static_cast<size_t>(length));
  // Keeps the last slash: "/t/bin/prog" becomes "/t/bin/".
  folder.erase(folder.find_last_of('/') + 1);
  return ExclusiveFileLock(folder + "QUILMARA.HH.lock");
}

}  // namespace testsupport
