// The user root of a Workbench test program (bedrock/testsupport/privateroot.h), in a local session: its
// TEMPLATE folder holds the user's profiles ("hwsetup.ini", "bposthres.ini"). The user root is fixed for
// the process before the first test, so every test of the program shares this one, whichever computer a
// test poses as afterwards (the catalogue fixtures name theirs).
#pragma once

#include <string>

#include "bedrock/testsupport/privateroot.h"
#include "platform/base/sysinfo.h"

namespace wbtest {

// The template folder in local form, with a trailing "/".
inline const std::string& Templates() {
  struct LocalSession : platform::SystemInfo {
    bool IsRemoteSession() override { return false; }
  };
  static LocalSession session;
  static const std::string templates = [] {
    platform::SetSystemInfo(&session);
    return testsupport::PrivateTemplates();
  }();
  return templates;
}

// The user root in local form, with a trailing "/".
inline std::string UserRoot() {
  Templates();
  return testsupport::PrivateUserRoot();
}

}  // namespace wbtest
