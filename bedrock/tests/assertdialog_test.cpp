#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/tempfolder.h"

namespace {

class AssertDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path() + "/";
    log_ = dir_ + "bedrock_assert_helperAsrt.log";
  }

  // Runs the helper program (or a copy of it); its exit code.
  int Run(const char* mode, const std::string& program = testsupport::BuildProgram("bedrock_assert_helper")) {
    const testsupport::ChildEnd end =
        testsupport::RunProgram({program, dir_, mode}, nullptr, nullptr, {"QT_QPA_PLATFORM=offscreen"},
                                std::chrono::seconds(30));
    return end.exited ? end.status : -1;
  }
  std::string Log() const {
    std::ifstream in(log_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  testsupport::TempFolder temp_{"assertdlg"};
  std::string dir_, log_;
};

int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(AssertDialogTest, EndingLogsTheEntryAndExitsWithCode3) {
  EXPECT_EQ(Run("end"), 3);
  std::string log = Log();
  // Text mode on disk: "\n" is CR LF, and the stack lines' "\r\n" are CR CR LF.
  EXPECT_EQ(log.rfind("\r\n____________  Found Error  ____________\r\n", 0), 0u) << log;
  EXPECT_NE(log.find(" | Line 1234 | Version "), std::string::npos) << log;
  EXPECT_NE(log.find(" | wavestore/files/sigfile.cpp\r\nKanal 3 gew\xE4hlt, dann Montage gewechselt\r\n"
                     "> Begin Call Stack Output\r\r\n>"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("> End Call Stack Output\r\r\n________________  End  ________________\r\n\r\n"), std::string::npos);
  EXPECT_EQ(log.find("Successful Run"), std::string::npos);
}

TEST_F(AssertDialogTest, ShiftAndControlContinueWithoutLogging) {
  EXPECT_EQ(Run("continue"), 10);
  EXPECT_EQ(Log(), "");  // neither an entry nor, after the assertion, a success line
}

TEST_F(AssertDialogTest, ACleanRunWritesOneSuccessLine) {
  EXPECT_EQ(Run("clean"), 0);
  std::string log = Log();
  EXPECT_EQ(CountOf(log, "| Successful Run\r\r\n"), 1) << log;
  EXPECT_EQ(log.size(), std::string("2026-12-14 at 09:50 | Successful Run\r\r\n").size());
}

TEST_F(AssertDialogTest, DatabaseEntryHasAnEmptyDescription) {
  EXPECT_EQ(Run("db"), 3);
  std::string log = Log();
  EXPECT_NE(log.find(" | archivist/catalog/database.cpp\r\n\r\n> Begin Call Stack Output"), std::string::npos) << log;
}

TEST_F(AssertDialogTest, TheBrowseEditionHasNoHelp) {
  // The helper's copy beside its own, so that it finds the libraries; removed again afterwards.
  std::string program = testsupport::BuildProgram("bedrock_assert_helper");
  std::string glancer = program.substr(0, program.find_last_of('/') + 1) + "Glancer_help_test";
  std::filesystem::copy_file(program, glancer, std::filesystem::copy_options::overwrite_existing);
  int code = Run("help", glancer);
  std::remove(glancer.c_str());
  EXPECT_EQ(code, 20);  // told so in a message box, and no help engine asked
}

}  // namespace
