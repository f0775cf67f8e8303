// What the tests of Workbench's application framework share: the toolkit, a user root of the test
// process's own (fixed on first use, removed when the process ends), the failed preconditions
// reported through KvtAssert, collected instead of shown, and the help contexts a dialog asks for.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "bedrock/testsupport/privateroot.h"
#include "platform/base/sysinfo.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/winhelp.h"
#include "testsupport/filelock.h"
#include "workbench/framework/workbenchmodule.h"
#include "testsupport/tempfolder.h"

namespace workbenchtest {

class TestUserRoot {
 public:
  static const TestUserRoot& Get() {
    static TestUserRoot root;
    return root;
  }
  TestUserRoot(const TestUserRoot&) = delete;
  ~TestUserRoot() { platform::SetSystemInfo(nullptr); }
  // The TEMPLATE folder, where the programs' own profiles lie, in local form with a trailing "/".
  std::string Templates() const { return testsupport::PrivateTemplates(); }

 private:
  // A local session whatever the environment of the test run says.
  class LocalSystem : public platform::SystemInfo {
   public:
    bool IsRemoteSession() override { return false; }
  };
  TestUserRoot() {
    platform::SetSystemInfo(&m_system);
    testsupport::PrivateUserRoot();
  }
  LocalSystem m_system;
};

// The source name and line of every failed precondition reported while the object lives.
class ReportedAssertions {
 public:
  struct Report {
    std::string source;
    LONG line;
  };
  ReportedAssertions() : m_previous(KvtSetAssertHook(&Hook)) { Reports().clear(); }
  ~ReportedAssertions() { KvtSetAssertHook(m_previous); }
  ReportedAssertions(const ReportedAssertions&) = delete;
  ReportedAssertions& operator=(const ReportedAssertions&) = delete;
  // The source names reported so far, oldest first.
  std::vector<std::string> Sources() const {
    std::vector<std::string> sources;
    for (const Report& r : Reports()) sources.push_back(r.source);
    return sources;
  }
  // The lines reported so far, oldest first.
  std::vector<LONG> Lines() const {
    std::vector<LONG> lines;
    for (const Report& r : Reports()) lines.push_back(r.line);
    return lines;
  }

 private:
  static std::vector<Report>& Reports() {
    static std::vector<Report> reports;
    return reports;
  }
  static int Hook(const char* sourceFile, LONG line, BOOL) {
    Reports().push_back({sourceFile ? sourceFile : "", line});
    return 0;
  }
  KvtAssertHook m_previous;
};

// The contexts of the help requests made while the action runs, with a help map beside the Workbench
// library (which the test programs share, so it is locked meanwhile) that gives "HS_" + topic the context.
inline std::vector<ULONG_PTR> HelpContextsOf(const char* topic, ULONG_PTR context, const std::function<void()>& action) {
  const std::string library = bedrock::ModuleFile(WorkbenchGetLibInstance());
  const std::string map = library.substr(0, library.find_last_of('/') + 1) + "QUILMARA.HH";
  const testsupport::ExclusiveFileLock lock(map + ".lock");
  std::ofstream(map) << "x HS_DEFAULT_HELP_PAGE 1\nx HS_" << topic << " " << context << "\n";
  static std::vector<ULONG_PTR> contexts;
  contexts.clear();
  const platform::ui::HelpHandler previous =
      platform::ui::SetHelpHandler([](HWND, LPCSTR, UINT command, ULONG_PTR asked) -> BOOL {
        contexts.push_back(command == HELP_CONTEXT ? asked : 0);
        return TRUE;
      });
  action();
  platform::ui::SetHelpHandler(previous);
  return contexts;
}

// Window tests: the toolkit started once for the program; messages handled after each test.
class FrameworkUiTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void TearDown() override {
    uitest::ClearScripts();
    uitest::PumpMessages();
  }
};

}  // namespace workbenchtest
