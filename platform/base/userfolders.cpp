#include "platform/base/userfolders.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/encoding.h"
#include "platform/base/lasterror.h"
#include "platform/base/paths.h"

namespace platform {

namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  struct passwd* pw = ::getpwuid(::geteuid());
  return pw && pw->pw_dir ? pw->pw_dir : "/";
}

std::string FromEnvironment(const char* variable, const char* fallbackBelowHome) {
  const char* value = std::getenv(variable);
  if (value && *value == '/') return value;
  return HomeFolder() + "/" + fallbackBelowHome;
}

// Creates every missing folder of the path (new ones private to the user).
bool MakeFolders(const std::string& path) {
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      SetLastErrorFromErrno(errno, part.c_str());
      return false;
    }
  }
  return true;
}

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

}  // namespace

bool CanAccess(LPCSTR path, bool forWriting) {
  std::string native;
  if (!NativePath(path, &native)) return false;
  // The system answers for the process's effective user and groups (what an open would be judged by), and
  // knows what the mode bits do not tell: a file system mounted read-only, access-control lists.
  int wanted = R_OK;
  if (forWriting) {
    struct stat st {};
    const bool folder = ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    // New files in a folder need its write and search rights.
    wanted = folder ? (W_OK | X_OK) : (R_OK | W_OK);
  }
  if (::faccessat(AT_FDCWD, native.c_str(), wanted, AT_EACCESS) == 0) return true;
  SetLastErrorFromErrno(errno, native.c_str());
  return false;
}

bool UserDataFolder(std::string* folder) {
  std::string path = FromEnvironment("XDG_DATA_HOME", ".local/share");
  if (!MakeFolders(path)) return false;
  *folder = WithSlash(path);
  return true;
}

bool UserTemporaryFolder(std::string* folder) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string path = runtime && *runtime == '/' ? std::string(runtime) : FromEnvironment("XDG_CACHE_HOME", ".cache");
  if (!MakeFolders(path)) return false;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & (S_IWGRP | S_IWOTH))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  *folder = WithSlash(path);
  return true;
}

std::string UserSettingsFolder() {
  return Utf8ToCp1252(WithSlash(FromEnvironment("XDG_CONFIG_HOME", ".config")) + "quilmara/");
}

std::string MachineSettingsFolder() {
  const char* dir = std::getenv("QUILMARA_MACHINE_DIR");
  return Utf8ToCp1252(WithSlash(dir && *dir ? dir : "/etc/quilmara"));
}

namespace {

// A regular file of this user (or of root, when `rootToo`) with none of the `forbidden` permission bits.
FilePrivacy CheckOwnership(LPCSTR path, mode_t forbidden, bool rootToo = false) {
  std::string native;
  struct stat st {};
  if (!NativePath(path, &native) || ::stat(native.c_str(), &st) != 0) return FilePrivacy::kMissing;
  const bool owner = st.st_uid == ::geteuid() || (rootToo && st.st_uid == 0);
  if (!S_ISREG(st.st_mode) || !owner || (st.st_mode & forbidden) != 0) return FilePrivacy::kExposed;
  return FilePrivacy::kPrivate;
}

}  // namespace

FilePrivacy CheckPrivateFile(LPCSTR path) { return CheckOwnership(path, S_IRWXG | S_IRWXO); }

FilePrivacy CheckOwnFile(LPCSTR path) { return CheckOwnership(path, S_IWGRP | S_IWOTH); }

FilePrivacy CheckSharedSecretFile(LPCSTR path) { return CheckOwnership(path, S_IWGRP | S_IRWXO, true); }

}  // namespace platform
