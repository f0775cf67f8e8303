#include "testsupport/readonlyfolder.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

ReadOnlyFolder::ReadOnlyFolder(const std::string& folder) : m_folder(folder) {
  m_saved = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
  if (m_saved < 0 || ::unshare(CLONE_NEWNS) != 0) return;
  // The new namespace's mounts stay its own, and the read-only binding is made on the copy.
  m_available = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  if (!m_available) {
    ::setns(m_saved, CLONE_NEWNS);
    ::close(m_saved);
    m_saved = -1;
  }
}

ReadOnlyFolder::~ReadOnlyFolder() {
  if (m_saved < 0) return;
  // The namespace goes with its last thread; its binding with it. A thread that this one started meanwhile
  // shares its view of the files, and the system then keeps it from going back: the binding is undone in the
  // namespace instead, which then shows what the process's own does.
  if (::setns(m_saved, CLONE_NEWNS) != 0) ::umount2(m_folder.c_str(), MNT_DETACH);
  ::close(m_saved);
}

}  // namespace testsupport
