#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class AssertDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/assertdlgXXXXXX";
    dir_ = std::string(mkdtemp(pattern)) + "/";
    log_ = dir_ + "bedrock_assert_helperAsrt.log";
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

  // Runs the helper program (or a copy of it); its exit code.
  int Run(const char* mode, const std::string& program = ASSERT_HELPER_PROGRAM) {
    pid_t pid = fork();
    if (pid == 0) {
      alarm(30);
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      execl(program.c_str(), program.c_str(), dir_.c_str(), mode, static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Log() const {
    std::ifstream in(log_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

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
  EXPECT_NE(log.find(" | wavestore/files/sigfile.cpp\r\nKanal 3 gewählt, dann Montage gewechselt\r\n"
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
  std::string program = ASSERT_HELPER_PROGRAM;
  std::string glancer = program.substr(0, program.find_last_of('/') + 1) + "Glancer_help_test";
  ASSERT_EQ(std::system(("cp " + program + " " + glancer).c_str()), 0);
  int code = Run("help", glancer);
  std::remove(glancer.c_str());
  EXPECT_EQ(code, 20);  // told so in a message box, and no help engine asked
}

}  // namespace
