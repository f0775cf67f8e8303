// A folder that the system refuses to write to, whoever asks, as on a medium mounted read-only: for tests that
// run as root, whom no rights bits keep out. The calling thread moves into a mount namespace of its own in
// which the folder is bound read-only onto itself; threads it starts meanwhile see the same, other threads
// and processes see the folder as it is. The object's end makes the folder writable again: it brings the
// thread back to the process's mounts, or, when threads it started still share its view, undoes the binding.
//
// It needs the right to mount (root, or CAP_SYS_ADMIN); Available() tells whether it has it.
#pragma once

#include <string>

namespace testsupport {

class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const std::string& folder);
  ~ReadOnlyFolder();
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  bool Available() const { return m_available; }

 private:
  std::string m_folder;
  int m_saved = -1;  // the thread's mount namespace before
  bool m_available = false;
};

}  // namespace testsupport
