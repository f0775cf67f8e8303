/*
 * Builds the complete disk text in memory before the platform is asked to replace the file, in a
 * single call; a null text yields no bytes.
 */
#include "commons/profilefile.h"

#include "commons/profile.h"
#include "platform/base/replacefile.h"

std::string ProfileDiskText(LPCSTR text) {
  std::string bytes;
  for (LPCSTR at = text; at && *at; ++at) {
    if (*at == '\n') bytes += '\r';
    bytes += *at;
  }
  return bytes;
}

BOOL ReplaceFileWithProfile(LPCSTR path, const CProfile& profile) {
  const std::string bytes = ProfileDiskText(profile.GetContents());
  return platform::ReplaceFileContents(path, bytes.data(), bytes.size());
}
