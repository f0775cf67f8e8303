#include "platform/base/localfile.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/base/file.h"

namespace platform {

namespace {

// Scopes of RegularFilesOnly open on this thread.
thread_local int t_regularOnly = 0;

// Whether the group is this user's own private group, as systems that give every user a group of the same
// name make it: named as the user, with no other member listed. Its write bit (a umask of 002 sets it on
// every new folder) lets nobody else in.
bool IsOwnPrivateGroup(gid_t gid) {
  const uid_t self = ::geteuid();
  std::vector<char> buffer(16384);
  struct passwd user {};
  struct passwd* userFound = nullptr;
  if (::getpwuid_r(self, &user, buffer.data(), buffer.size() / 2, &userFound) != 0 || !userFound) return false;
  if (user.pw_gid != gid) return false;
  struct group group {};
  struct group* groupFound = nullptr;
  char* groupBuffer = buffer.data() + buffer.size() / 2;
  if (::getgrgid_r(gid, &group, groupBuffer, buffer.size() / 2, &groupFound) != 0 || !groupFound) return false;
  if (std::strcmp(group.gr_name, user.pw_name) != 0) return false;
  for (char** member = group.gr_mem; member && *member; ++member)
    if (std::strcmp(*member, user.pw_name) != 0) return false;
  return true;
}

}  // namespace

RegularFilesOnly::RegularFilesOnly() { ++t_regularOnly; }

RegularFilesOnly::~RegularFilesOnly() { --t_regularOnly; }

bool IsSharedFolder(const std::string& nativeFolder) {
  struct stat st {};
  if (::stat(nativeFolder.c_str(), &st) != 0) return true;
  const uid_t self = ::geteuid();
  if (st.st_uid != 0 && st.st_uid != self) return true;
  if (st.st_mode & (S_IWOTH | S_ISVTX)) return true;
  return (st.st_mode & S_IWGRP) && !IsOwnPrivateGroup(st.st_gid);
}

std::string LocalFolderOf(const std::string& native) {
  const size_t slash = native.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : native.substr(0, slash);
}

int OpenLocalFile(const std::string& native, int flags, int mode) {
  const bool regularOnly = t_regularOnly > 0;
  const bool addedNonBlock = regularOnly && !(flags & O_NONBLOCK);
  if (regularOnly) flags |= O_NOFOLLOW | O_NONBLOCK;
  if ((flags & O_CREAT) && !(flags & O_EXCL) && !(flags & O_NOFOLLOW) && IsSharedFolder(LocalFolderOf(native)))
    flags |= O_NOFOLLOW;
  int fd;
  do {
    fd = ::open(native.c_str(), flags, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  // A final link refused, or (under RegularFilesOnly) a pipe with no reader to write to: the caller was denied
  // the file.
  if (fd < 0 && (((flags & O_NOFOLLOW) && errno == ELOOP) || (regularOnly && errno == ENXIO))) errno = EACCES;
  if (fd < 0 || !regularOnly) return fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  if (addedNonBlock) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace platform
