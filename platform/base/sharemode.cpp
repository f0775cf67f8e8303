/*
 * Decides whether one open of a file can coexist with the others by testing and setting one-byte
 * locks through fcntl. Acquire enters the Gate, lets Conflict look for what other descriptions
 * hold, and then has HoldMarkers leave this open's own locks for later callers to find.
 * DeleteDenied makes a similar test from a short-lived descriptor that takes no markers.
 */
#include "platform/base/sharemode.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform::share {

namespace {

// Each value is an offset from kMarkerBase, and processes running together must agree on it:
// kDeniesWrite is the byte at 2^62 + 3.
enum Marker { kMayRead = 0, kMayWrite = 1, kDeniesRead = 2, kDeniesWrite = 3, kDeniesDelete = 4 };

// denyDelete is not tested here, since it refuses no open; DeleteDenied alone looks for that
// marker.
bool Conflict(int fd, const Wish& w) {
  return (w.read && OtherHolds(fd, kMarkerBase + kDeniesRead, 1)) ||
         (w.write && OtherHolds(fd, kMarkerBase + kDeniesWrite, 1)) ||
         (w.denyRead && OtherHolds(fd, kMarkerBase + kMayRead, 1)) ||
         (w.denyWrite && OtherHolds(fd, kMarkerBase + kMayWrite, 1));
}

bool HoldMarkers(int fd, const Wish& w) {
  const std::pair<bool, Marker> marks[] = {{w.read, kMayRead},
                                           {w.write, kMayWrite},
                                           {w.denyRead, kDeniesRead},
                                           {w.denyWrite, kDeniesWrite},
                                           {w.denyDelete, kDeniesDelete}};
  for (const auto& [wanted, marker] : marks)
    if (wanted && !SetLock(fd, F_RDLCK, kMarkerBase + marker, 1)) return false;
  return true;
}

}  // namespace

bool OtherHolds(int fd, off_t start, off_t length) {
  // The braces also zero l_pid, which the kernel requires for open-file-description locks.
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  if (::fcntl(fd, F_OFD_GETLK, &fl) == -1) return false;
  return fl.l_type != F_UNLCK;
}

bool SetLock(int fd, short type, off_t start, off_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool Acquire(int fd, const Wish& wish, bool lockable, bool* locked) {
  *locked = false;
  Gate gate(fd);
  if (Conflict(fd, wish)) return false;
  // Failing to take the markers does not refuse the open: the result is still true, with *locked
  // false.
  if (lockable) *locked = HoldMarkers(fd, wish);
  return true;
}

bool DeleteDenied(const std::string& native) {
  int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd == -1) return false;
  bool held;
  {
    // The inner scope releases the flock while fd is still open, because the Gate's destructor
    // uses the descriptor.
    Gate gate(fd);
    held = OtherHolds(fd, kMarkerBase + kDeniesDelete, 1);
  }
  ::close(fd);
  return held;
}

Gate::Gate(int fd) : m_fd(fd) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
      m_held = true;
      return;
    }
    // An error other than contention or a signal ends the attempts at once. m_held then stays
    // false, so the destructor unlocks nothing.
    if (errno != EWOULDBLOCK && errno != EINTR) return;
    // Real time on purpose: this waits for another process, whatever clock the suite runs on.
    timespec pause{0, 1'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

Gate::~Gate() {
  if (m_held) ::flock(m_fd, LOCK_UN);
}

}  // namespace platform::share
