#include "platform/base/sharedmemory.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/lasterror.h"
#include "platform/base/runtimefolder.h"

namespace platform {

namespace {

// Byte beyond any block on which each process that has the block open holds a read lock (an open-
// file-description lock, which the system drops with the process); a write lock succeeds only when no
// other process has it open.
constexpr off_t kPresenceOffset = off_t(1) << 40;

bool LockPresence(int fd, short type, bool wait) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kPresenceOffset;
  lock.l_len = 1;
  return ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0;
}

}  // namespace

BOOL SharedMemoryBlock::Open(LPCSTR name, size_t size) {
  Close();
  if (!name || !*name || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string folder;
  if (!UserRuntimeFolder(&folder)) return FALSE;
  std::string path = folder + "/" + RuntimeObjectFileName("shm", name);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    SetLastErrorFromErrno(errno, path.c_str());
    return FALSE;
  }
  auto fail = [&](int err) {
    SetLastErrorFromErrno(err, path.c_str());
    ::close(fd);
    return FALSE;
  };
  // The whole-file flock serialises opening between processes: the test for "first", the zeroing and
  // the growth happen before anyone else can map the block.
  if (::flock(fd, LOCK_EX) != 0) return fail(errno);
  bool first = LockPresence(fd, F_WRLCK, false);
  if (first && ::ftruncate(fd, 0) != 0) return fail(errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) return fail(errno);
  if (static_cast<size_t>(st.st_size) < size && ::ftruncate(fd, static_cast<off_t>(size)) != 0) return fail(errno);
  if (!LockPresence(fd, F_RDLCK, true)) return fail(errno);
  void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) return fail(errno);
  ::flock(fd, LOCK_UN);
  m_fd = fd;
  m_data = data;
  m_size = size;
  m_first = first ? TRUE : FALSE;
  return TRUE;
}

void SharedMemoryBlock::Close() {
  if (m_data) ::munmap(m_data, m_size);
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_data = nullptr;
  m_size = 0;
  m_first = FALSE;
}

}  // namespace platform
