#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "bedrock/bedrockmodule.h"
#include "bedrock/versiontext.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/winhelp.h"
#include "testsupport/filelock.h"

namespace {

struct HelpRequest {
  std::string file;
  UINT command = 0;
  ULONG_PTR context = 0;
  int count = 0;
};
HelpRequest g_request;

BOOL RecordHelp(HWND, LPCSTR file, UINT command, ULONG_PTR context) {
  g_request.file = file;
  g_request.command = command;
  g_request.context = context;
  ++g_request.count;
  return TRUE;
}

std::string Folder(const std::string& path) { return path.substr(0, path.find_last_of('/') + 1); }

// One test, because the help map lies beside the test program and the cases share it.
TEST(HelpFunction, KeysFoldersAndTheDefaultPage) {
  uitest::StartToolkit();
  const testsupport::ExclusiveFileLock helpMap = testsupport::LockHelpMap();
  platform::ui::HelpHandler previous = platform::ui::SetHelpHandler(RecordHelp);
  std::string programFolder = Folder(bedrock::ModuleFile(nullptr));
  std::string map = programFolder + "QUILMARA.HH";

  // Without a help map: the message names the missing file, and no help opens.
  std::remove(map.c_str());
  uitest::AnswerMessageBox(IDOK);
  HelpFunction(nullptr, "IDD_ANY");
  std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_STREQ(boxes[0].text, "Datei Quilmara.hh nicht gefunden!");
  EXPECT_STREQ(boxes[0].caption, "Hilfe Fehler");
  EXPECT_EQ(g_request.count, 0);

  std::ofstream(map) << "x HS_DEFAULT_HELP_PAGE 7\n"
                        "x hs_bedrock_idd_filter_dlg 4711\n"
                        "x HS_bedrock_tests_IDD_FILTER_DLG 11\n"
                        "x HS_Montage 12\n";
  struct Case {
    HINSTANCE module;
    const char* topic;
    ULONG_PTR context;
  } cases[] = {
      {BedrockGetInstance(), "IDD_FILTER_DLG", 4711},  // a library's dialog: its name in the key
      {nullptr, "IDD_FILTER_DLG", 11},                 // the program's own dialog: the program's name
      {BedrockGetInstance(), "Montage", 12},           // not a dialog: the topic alone
      {nullptr, "Unbekannt", 7},                       // unknown: the default page
  };
  for (const Case& c : cases) {
    g_request = HelpRequest();
    HelpFunction(c.module, c.topic);
    EXPECT_EQ(g_request.count, 1) << c.topic;
    EXPECT_EQ(g_request.context, c.context) << c.topic;
    EXPECT_EQ(g_request.command, static_cast<UINT>(HELP_CONTEXT));
    // Libraries other than Workbench keep their help beside the program.
    EXPECT_EQ(g_request.file, programFolder + "QUILMARA.HLP");
  }
  std::remove(map.c_str());
  platform::ui::SetHelpHandler(previous);
}

}  // namespace
