#include "platform/base/runtimefolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace platform
