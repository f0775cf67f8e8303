// What the shell's tests share: the toolkit, a user root of the test process's own, and the failed
// preconditions reported through KvtAssert, collected instead of shown (Workbench's test helpers).
#pragma once

#include <string>

#include "frameworktest.h"
#include "platform/base/cstring.h"
#include "platform/base/paths.h"

namespace shelltest {

using workbenchtest::ReportedAssertions;
using workbenchtest::TestUserRoot;

// The local path of a path the suite made (its folders end with a backslash).
inline std::string Native(const CString& path) {
  std::string native;
  platform::NativePath(path, &native, true);
  return native;
}

}  // namespace shelltest
