// A limit on the size of every file this process writes, standing in for a full disk on ordinary files.
//
// While the object lives, a write that would take a file beyond `bytes` writes up to the limit and then
// fails with EFBIG (the file-size signal is ignored, so the process is not killed); the platform reports that
// as a full disk. The limit is the whole process's, for every thread and every file: keep the scope short,
// or take it inside a ChildProcess. The previous limit and signal handling come back at the end of the scope.
#pragma once

#include <cstdint>

namespace testsupport {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  // false when the limit could not be set (the test should fail then).
  bool Active() const { return m_active; }

 private:
  bool m_active = false;
  std::uint64_t m_savedCurrent = 0;
  std::uint64_t m_savedMaximum = 0;
  void (*m_savedHandler)(int) = nullptr;
};

}  // namespace testsupport
