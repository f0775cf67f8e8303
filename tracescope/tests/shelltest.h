// What the shell's tests share: the toolkit, a user root of the test process's own, and the failed
// preconditions reported through KvtAssert, collected instead of shown (Workbench's test helpers).
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "frameworktest.h"
#include "nativepath.h"
#include "platform/base/cstring.h"
#include "platform/base/dde.h"
#include "platform/base/paths.h"
#include "tracescope/shell/sigapp.h"
#include "workbench/framework/ddeexec.h"

namespace shelltest {

using workbenchtest::ReportedAssertions;
using workbenchtest::TestUserRoot;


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

// Links the application to a test partner of the trend program under the DDE instance given (made here), as
// the trend program would be linked; the test closes the instance.
inline void LinkTrendPartner(CSigApp& app, DWORD& instance) {
  ASSERT_TRUE(KvtDdeInitialize(instance, TrendPartner, "Testtrend"));
  HCONV conversation = KvtDdeConnect(instance, nullptr, "Testtrend", "system", FALSE, 0);
  ASSERT_NE(conversation, nullptr);
  app.SetDdeInstanceForTest(instance);
  app.SetTrendConversation(conversation);
}

}  // namespace shelltest
