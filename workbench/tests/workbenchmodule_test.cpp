#include "workbench/framework/workbenchmodule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/base/module.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resource.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/winhelp.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/tempfolder.h"

namespace {

const UINT kErrorCaption = 22100;
const UINT kNoHelpHeader = 22101;

std::vector<std::string> g_moduleAsserts;
int KeepAssert(const char* sourceFile, LONG, BOOL) {
  g_moduleAsserts.push_back(sourceFile);
  return 0;
}

class AssertsKept : public testing::Test {
 protected:
  void SetUp() override {
    g_moduleAsserts.clear();
    m_previous = KvtSetAssertHook(&KeepAssert);
  }
  void TearDown() override { KvtSetAssertHook(m_previous); }
  KvtAssertHook m_previous = nullptr;
};

using WorkbenchStrings = AssertsKept;

TEST_F(WorkbenchStrings, ATextLivesForTheNext99CallsOfItsThread) {
  const char* first = KvtLoadString(kNoHelpHeader);
  ASSERT_STREQ(first, "Cannot find the Quilmara.hh file !");
  for (int i = 0; i < 99; ++i) ASSERT_STREQ(KvtLoadString(kErrorCaption), "Error");
  EXPECT_STREQ(first, "Cannot find the Quilmara.hh file !");
  // The 100th call takes the first call's place (a shorter text in the same memory).
  const char* hundredth = KvtLoadString(kErrorCaption);
  EXPECT_EQ(hundredth, first);
  EXPECT_STREQ(first, "Error");
  EXPECT_TRUE(g_moduleAsserts.empty());
}

TEST_F(WorkbenchStrings, CallsOnAnotherThreadLeaveThisThreadsTextsAlone) {
  const char* mine = KvtLoadString(kErrorCaption);
  std::vector<const char*> theirs;
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) theirs.push_back(KvtLoadString(kNoHelpHeader));
  });
  worker.join();
  EXPECT_STREQ(mine, "Error");
  EXPECT_EQ(std::find(theirs.begin(), theirs.end(), mine), theirs.end());
}

TEST_F(WorkbenchStrings, AnIdNoModuleHoldsIsReportedAndGivesAnEmptyText) {
  const char* text = KvtLoadString(kErrorCaption);
  ASSERT_STREQ(text, "Error");
  // Skip ahead so that the missing id lands in the slot that held "Error".
  for (int i = 0; i < 99; ++i) KvtLoadString(kNoHelpHeader);
  const char* missing = KvtLoadString(39999);
  EXPECT_EQ(missing, text);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(g_moduleAsserts, std::vector<std::string>{"RcTools"});
}

// The texts of the modules that the resource search goes through must not share ids: the program's text
// would hide the library's, or an earlier library's a later one's.
TEST(ResourceSearch, ModulesOfTheChainDefineNoStringIdTwice) {
  const std::vector<HINSTANCE> searched = platform::ui::ResourceSearchOrder();
  ASSERT_NE(std::find(searched.begin(), searched.end(), WorkbenchGetLibInstance()), searched.end());
  // Libraries that load their own texts with their own loaders stay out of the search.
  for (LPCSTR library : {"bedrock", "prompter", "commons", "wavestore", "archivist"}) {
    EXPECT_EQ(std::find(searched.begin(), searched.end(), GetModuleHandle(library)), searched.end()) << library;
  }
  std::map<UINT, std::string> owner;
  int strings = 0;
  for (HINSTANCE module : platform::ui::ModulesWithResources()) {
    const bool inSearch = std::find(searched.begin(), searched.end(), module) != searched.end();
    for (UINT id : platform::ui::ModuleStringIds(module)) {
      CString text;
      EXPECT_TRUE(QmLoadString(module, id, text)) << platform::ModuleName(module) << " " << id;
      ++strings;
      if (!inSearch) continue;
      const auto [it, added] = owner.emplace(id, platform::ModuleName(module));
      EXPECT_TRUE(added) << "string id " << id << " is defined by " << it->second << " and "
                         << platform::ModuleName(module);
    }
  }
  EXPECT_GT(strings, 0);
}

// A program of its own, whose string table shares the id 22100 with Workbench's.
TEST(ResourceSearch, TheProgramsTextsComeFirstThenWorkbenchs) {
  std::string output, errors;
  const testsupport::ChildEnd end = testsupport::RunProgram({testsupport::BuildProgram("workbench_stringchain_helper")},
                                                            &output, &errors, {"QT_QPA_PLATFORM=offscreen"});
  ASSERT_TRUE(end.Succeeded()) << errors;
  std::map<std::string, std::vector<std::string>> shown;
  size_t start = 0;
  for (size_t end = output.find('\n'); end != std::string::npos; start = end + 1, end = output.find('\n', start)) {
    const std::string line = output.substr(start, end - start);
    const size_t equals = line.find('=');
    if (equals != std::string::npos) shown[line.substr(0, equals)].push_back(line.substr(equals + 1));
  }
  using Texts = std::vector<std::string>;
  EXPECT_EQ(shown["shared"], Texts{"Fehler des Programms"});
  EXPECT_EQ(shown["shared-cstring"], Texts{"Fehler des Programms"});
  EXPECT_EQ(shown["workbench"], Texts{"Cannot find the Quilmara.hh file !"});
  EXPECT_EQ(shown["workbench-cstring"], Texts{"Cannot find the Quilmara.hh file !"});
  EXPECT_EQ(shown["program"], Texts{"nur im Programm"});
  EXPECT_EQ(shown["nowhere"], Texts{""});
  EXPECT_EQ(shown["asserts"], Texts{"RcTools;"});
  EXPECT_EQ(shown["gap-bitmap"], Texts{"found"});
  EXPECT_EQ(shown["message-box"], Texts{"Cannot find the Quilmara.hh file !"});
  EXPECT_EQ(shown["dialog"], Texts{"Ort"});
  // The start-up report names the shared id and both modules, the program's first.
  EXPECT_NE(errors.find("string id 22100 is defined by both workbench_stringchain_helper and libworkbench.so"),
            std::string::npos)
      << errors;
}

// The older help: a copy of a small library in a folder of its own, with the help header beside it.
class OldHelp : public testing::Test {
 protected:
  struct Request {
    std::string file;
    UINT command;
    ULONG_PTR data;
  };
  static inline std::vector<Request> s_requests;
  static BOOL Keep(HWND, LPCSTR helpFile, UINT command, ULONG_PTR data) {
    s_requests.push_back(Request{helpFile, command, data});
    return TRUE;
  }
  void SetUp() override {
    uitest::StartToolkit();
    s_requests.clear();
    m_previous = platform::ui::SetHelpHandler(&Keep);
    std::filesystem::copy_file(testsupport::BuildLibrary("workbench_helpmodule"), m_folder / "libquilhelp.so");
    m_module = LoadLibrary((m_folder / "libquilhelp.so").c_str());
    ASSERT_NE(m_module, nullptr);
  }
  void TearDown() override {
    FreeLibrary(m_module);
    platform::ui::SetHelpHandler(m_previous);
    uitest::TakeMessageBoxes();
  }
  void WriteHeader(const std::string& text) { testsupport::WriteBytes(m_folder / "HQUILMARA.HH", text); }

  testsupport::TempFolder m_folder{"obsohelp"};
  HMODULE m_module = nullptr;
  platform::ui::HelpHandler m_previous = nullptr;
};

TEST_F(OldHelp, TopicsMapToContextNumbersOfTheHeader) {
  ASSERT_EQ(platform::ModuleName(m_module), "quilhelp");
  const struct {
    const char* header;
    const char* topic;
    UINT command;
    ULONG_PTR number;
  } cases[] = {
      // Dialog topics carry the module's name, whatever the case of their prefix; others do not.
      {"#define HS_quilhelp_IDD_FOO 17\n#define HS_FOO 3\n", "IDD_FOO", HELP_CONTEXT, 17},
      {"#define HS_QUILHELP_idd_foo 18\n", "idd_foo", HELP_CONTEXT, 18},
      {"#define HS_IDD_FOO 5\n#define HS_FILTER 19\n", "Filter", HELP_CONTEXT, 19},
      // A name that only begins with the key is another name; the default serves before or after.
      {"#define HS_FILTER_DLG 4\n#define HS_DEFAULT_HELP_PAGE 9\n", "FILTER", HELP_CONTEXT, 9},
      {"#define HS_DEFAULT_HELP_PAGE 9\n#define HS_OTHER 2\n#define HS_FILTER 21\n", "FILTER", HELP_CONTEXT, 21},
      {"#define HS_DEFAULT_HELP_PAGE 8\n#define HS_DEFAULT_HELP_PAGE 11\n", "FILTER", HELP_CONTEXT, 11},
      // Neither the key nor the default: the help file's contents.
      {"#define HS_OTHER 2\n", "FILTER", HELP_CONTENTS, 0},
  };
  for (const auto& c : cases) {
    WriteHeader(c.header);
    s_requests.clear();
    ObsoHelpFunction(m_module, c.topic);
    ASSERT_EQ(s_requests.size(), 1u) << c.header;
    EXPECT_EQ(s_requests[0].file, m_folder / "HQUILMARA.HLP");
    EXPECT_EQ(s_requests[0].command, c.command) << c.header;
    EXPECT_EQ(s_requests[0].data, c.number) << c.header;
  }
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

TEST_F(OldHelp, WithoutTheHeaderOnlyAMessageIsShown) {
  uitest::AnswerMessageBox(IDOK);
  ObsoHelpFunction(m_module, "IDD_FOO");
  const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_STREQ(boxes[0].caption, "Error");
  EXPECT_STREQ(boxes[0].text, "Cannot find the Quilmara.hh file !");
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, UINT(MB_ICONERROR));
  EXPECT_TRUE(s_requests.empty());
}

}  // namespace
