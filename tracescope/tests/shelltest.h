// What the shell's tests share: the toolkit, a user root of the test process's own, and the failed
// preconditions reported through KvtAssert, collected instead of shown (Workbench's test helpers).
#pragma once

#include <string>
#include <vector>

#include "frameworktest.h"
#include "platform/base/cstring.h"
#include "platform/base/dde.h"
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

// What a test partner of the trend program received, oldest first.
inline std::vector<std::string>& TrendReceived() {
  static std::vector<std::string> received;
  return received;
}

// The DDE callback of a test partner of the trend program: accepts every conversation and keeps every
// command it is sent.
inline HDDEDATA CALLBACK TrendPartner(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
  if (type == XTYP_CONNECT) return reinterpret_cast<HDDEDATA>(1);
  if (type == XTYP_EXECUTE) {
    DWORD size = 0;
    const LPBYTE bytes = DdeAccessData(data, &size);
    TrendReceived().emplace_back(bytes ? reinterpret_cast<const char*>(bytes) : "");
    DdeUnaccessData(data);
    return reinterpret_cast<HDDEDATA>(DDE_FACK);
  }
  return nullptr;
}

}  // namespace shelltest
