// An exclusive lock on a file for the life of the object, taken in turn by every process that asks for it.
//
// Test programs run in parallel (CTest's -j): tests in different programs that write one shared file, such
// as the help map that lies beside every test program, hold a lock on a companion file while they use it.
// The lock file is created when missing and left in place.
#pragma once

#include <string>

namespace testsupport {

class ExclusiveFileLock {
 public:
  // Waits until the lock is had. Throws std::runtime_error when the lock file cannot be opened or locked.
  explicit ExclusiveFileLock(const std::string& lockFile);
  ~ExclusiveFileLock();
  ExclusiveFileLock(const ExclusiveFileLock&) = delete;
  ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

 private:
  int m_fd = -1;
};

// The lock of the help map "QUILMARA.HH" beside the running test program.
ExclusiveFileLock LockHelpMap();

}  // namespace testsupport
