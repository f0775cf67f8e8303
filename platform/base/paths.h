// Windows-shaped paths on the local file system.
//
// The suite builds paths with drive letters, backslashes and UNC names. Every file function of the platform
// passes them through NativePath before it touches the file system.
#pragma once

#include <string>

#include "platform/base/types.h"

namespace platform {

// The local (UTF-8) path for a suite path (Windows-1252). `forCreate` is true when the last component may
// not exist yet: it keeps the case the caller gave. Returns false, with the last error set (3 for a path
// that cannot be mapped), when there is no local path for it.
bool NativePath(LPCSTR path, std::string* native, bool forCreate = false);

}  // namespace platform
