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
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "workbench/framework/ddeexec.h"

namespace shelltest {

using workbenchtest::ReportedAssertions;
using workbenchtest::TestUserRoot;


// What a command's update handlers make of it: enabled, and the check state (-1 when none was set).
struct CommandState {
  bool enabled;
  int check;
  CString text;  // empty when the handlers set none
};
// The state of the command after the target's update handlers; with disableIfNoHandler a command that no
// handler takes is disabled, as a frame's menu does it.
inline CommandState UpdateCommand(CCmdTarget* target, UINT id, BOOL disableIfNoHandler) {
  struct Probe : CCmdUI {
    bool enabled = true;
    int check = -1;
    void Enable(BOOL on) override {
      m_bEnableChanged = TRUE;
      enabled = on != FALSE;
    }
    void SetCheck(int state) override { check = state; }
    void SetText(LPCSTR text) override { this->text = text; }
    CString text;
  } probe;
  probe.m_nID = id;
  probe.DoUpdate(target, disableIfNoHandler);
  return {probe.enabled, probe.check, probe.text};
}

// What a test partner of the trend program received, oldest first.
inline std::vector<std::string>& TrendReceived() {
  static std::vector<std::string> received;
  return received;
}

// How many of the next commands a test partner of the trend program does not take (it answers that it did
// not process them and does not keep them), as a busy trend program would not.
inline int& TrendRefusals() {
  static int refusals = 0;
  return refusals;
}

// The DDE callback of a test partner of the trend program: accepts every conversation and keeps every
// command it is sent, but for the refusals asked for.
inline HDDEDATA CALLBACK TrendPartner(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
  if (type == XTYP_CONNECT) return reinterpret_cast<HDDEDATA>(1);
  if (type == XTYP_EXECUTE) {
    if (TrendRefusals() > 0) {
      --TrendRefusals();
      return nullptr;
    }
    DWORD size = 0;
    const LPBYTE bytes = DdeAccessData(data, &size);
    TrendReceived().emplace_back(bytes ? reinterpret_cast<const char*>(bytes) : "");
    DdeUnaccessData(data);
    return reinterpret_cast<HDDEDATA>(DDE_FACK);
  }
  return nullptr;
}

// Links the application to a test partner of the trend program under the DDE instance given (made here), as
// the trend program would be linked; the test closes the instance. A main frame shown before made the
// program the active one, and its activation timer (200 ms) would send "<REVACTIVATE>" into whatever a slow
// test checks next: that activation is over here.
inline void LinkTrendPartner(CSigApp& app, DWORD& instance) {
  ASSERT_TRUE(KvtDdeInitialize(instance, TrendPartner, "Testtrend"));
  HCONV conversation = KvtDdeConnect(instance, nullptr, "Testtrend", "system", FALSE, 0);
  ASSERT_NE(conversation, nullptr);
  app.SetDdeInstanceForTest(instance);
  app.SetTrendConversation(conversation);
  if (auto* main = dynamic_cast<CMainFrame*>(app.m_pMainWnd)) main->SetAppActive(FALSE);
}

}  // namespace shelltest
