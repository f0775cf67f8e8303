#include "platform/base/runtimefolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/encoding.h"
#include "platform/base/lasterror.h"

namespace platform {

namespace {

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates the folder when missing and checks that it is ours alone.
bool PrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    SetLastErrorFromErrno(errno, path.c_str());
    return false;
  }
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    SetLastErrorFromErrno(errno, path.c_str());
    return false;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

}  // namespace

bool UserRuntimeFolder(std::string* folder) {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  std::string path;
  if (xdg && xdg[0] == '/' && IsFolder(xdg))
    path = std::string(xdg) + "/quilmara-run";
  else
    path = "/tmp/quilmara-run-" + std::to_string(::geteuid());
  if (!PrivateFolder(path)) return false;
  *folder = path;
  return true;
}

std::string RuntimeObjectFileName(const char* kind, const char* name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char* p = name; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                 c == '_' || c == '-';
    if (plain) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  // File names are limited to 255 bytes; keep a readable prefix and make the rest unique by a hash
  // (64-bit FNV-1a of the whole name).
  constexpr size_t kMaxEncoded = 180;
  if (encoded.size() > kMaxEncoded) {
    unsigned long long hash = 14695981039346656037ULL;
    for (const char* p = name; *p; ++p) {
      hash ^= static_cast<unsigned char>(*p);
      hash *= 1099511628211ULL;
    }
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "~%016llx", hash);
    encoded = encoded.substr(0, kMaxEncoded - 20) + suffix;
  }
  return std::string(kind) + "-" + encoded;
}

bool MachineRuntimeFolder(std::string* folder) {
  const char* configured = std::getenv("QUILMARA_GLOBAL_DIR");
  std::string path = configured && *configured ? configured : "/var/lib/quilmara/global";
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT)
      SetLastError(ERROR_PATH_NOT_FOUND);
    else
      SetLastErrorFromErrno(errno, path.c_str());
    return false;
  }
  // A folder that anybody may write lets anybody hold the suite's machine-wide locks or replace their files.
  if (!S_ISDIR(st.st_mode) || (st.st_mode & S_IWOTH) || (st.st_uid != 0 && st.st_uid != ::geteuid())) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  *folder = path;
  return true;
}

int OpenMachineRuntimeFile(const std::string& fileName) {
  std::string folder;
  if (!MachineRuntimeFolder(&folder)) return -1;
  const std::string path = folder + "/" + fileName;
  // An existing file is opened without O_CREAT: the kernel refuses O_CREAT on another user's file in a
  // sticky folder (protected_regular), should a site make the folder sticky as well. O_NONBLOCK keeps a FIFO
  // from blocking the open.
  const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 3; ++attempt) {
    fd = ::open(path.c_str(), flags);
    if (fd >= 0 || errno != ENOENT) break;
    fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0660);
    if (fd >= 0 && ::fchmod(fd, 0660) != 0) {
      SetLastErrorFromErrno(errno, path.c_str());
      ::close(fd);
      return -1;
    }
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    SetLastErrorFromErrno(errno == ELOOP ? EACCES : errno, path.c_str());
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool MachineRuntimeFile(const char* name, std::string* path) {
  const std::string fileName = RuntimeObjectFileName("file", name);
  const int fd = OpenMachineRuntimeFile(fileName);
  if (fd < 0) return false;
  ::close(fd);
  std::string folder;
  if (!MachineRuntimeFolder(&folder)) return false;
  *path = Utf8ToCp1252(folder + "/" + fileName);
  return true;
}

}  // namespace platform
