// What the shell's tests share: the toolkit, a user root of the test process's own, and the failed
// preconditions reported through KvtAssert, collected instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "platform/base/cstring.h"
#include "platform/base/paths.h"
#include "platform/base/sysinfo.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"

namespace shelltest {

// The user root lies in the test process's private program folder, so every test has its own profiles.
class TestUserRoot {
 public:
  static const TestUserRoot& Get() {
    static TestUserRoot root;
    return root;
  }
  TestUserRoot(const TestUserRoot&) = delete;
  ~TestUserRoot() { platform::SetSystemInfo(nullptr); }
  // The user folder (TEMPLATE), in local form with a trailing "/".
  std::string Templates() const { return m_folder.path() + "/TEMPLATE/"; }

 private:
  class LocalSystem : public platform::SystemInfo {
   public:
    bool IsRemoteSession() override { return false; }
  };
  TestUserRoot() {
    platform::SetSystemInfo(&m_system);
    bedrock::SetModuleFolder(m_folder.path() + "/");
    std::filesystem::create_directory(m_folder / "TEMPLATE");
  }
  LocalSystem m_system;
  testsupport::TempFolder m_folder{"tracescope"};
};

// The local path of a path the suite made (its folders end with a backslash).
inline std::string Native(const CString& path) {
  std::string native;
  platform::NativePath(path, &native, true);
  return native;
}

// The source name and line of every failed precondition reported while the object lives.
class ReportedAssertions {
 public:
  ReportedAssertions() : m_previous(KvtSetAssertHook(&Hook)) { Reports().clear(); }
  ~ReportedAssertions() { KvtSetAssertHook(m_previous); }
  ReportedAssertions(const ReportedAssertions&) = delete;
  ReportedAssertions& operator=(const ReportedAssertions&) = delete;
  std::vector<std::string> Sources() const { return Reports(); }

 private:
  static std::vector<std::string>& Reports() {
    static std::vector<std::string> reports;
    return reports;
  }
  static int Hook(const char* sourceFile, LONG, BOOL) {
    Reports().push_back(sourceFile ? sourceFile : "");
    return 0;
  }
  KvtAssertHook m_previous;
};

}  // namespace shelltest
