#include "platform/base/paths.h"

#include "platform/base/encoding.h"
#include "platform/base/lasterror.h"

namespace platform {

bool NativePath(LPCSTR path, std::string* native, bool) {
  if (!path || !*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::string p = Cp1252ToUtf8(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  *native = p;
  return true;
}

}  // namespace platform
