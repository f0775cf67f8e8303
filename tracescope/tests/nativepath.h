// The local path of a path the suite made (its folders end with a backslash); shared by the tests and the
// fuzz targets, which link no test framework.
#pragma once

#include <string>

#include "platform/base/cstring.h"
#include "platform/base/paths.h"

namespace shelltest {

inline std::string Native(const CString& path) {
  std::string native;
  platform::NativePath(path, &native, true);
  return native;
}

}  // namespace shelltest
