#include "platform/base/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

#include "platform/base/lasterror.h"
#include "testsupport/buildtree.h"
#include "testsupport/tempfolder.h"

namespace {

const std::string kChildPath = testsupport::BuildProgram("platform_base_child_helper");
const char* const kChild = kChildPath.c_str();

class Processes : public ::testing::Test {
 protected:
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  testsupport::TempFolder m_temp{"processes"};
  std::string m_folder = m_temp.path();
};

TEST_F(Processes, ArgumentsArriveUnchangedAndTheExitCodeComesBack) {
  std::string out = m_folder + "/args.txt";
  // Blanks, quotes, shell characters and a Windows-1252 letter, each one argument; no shell sees them.
  std::vector<CString> arguments = {out.c_str(), "7", "two words", "\"quoted\"", "$HOME;ls|*", "M\xFCller", ""};
  DWORD code = 0;
  ASSERT_TRUE(platform::RunProgram(kChild, arguments, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(Read(out), "two words\n\"quoted\"\n$HOME;ls|*\nM\xC3\xBCller\n\n");

  // A descriptor of this process (here one without close-on-exec) does not reach the program.
  int fd = open(out.c_str(), O_RDONLY);
  ASSERT_GE(fd, 3);
  ASSERT_TRUE(platform::RunProgram(kChild, {"--fd-open", std::to_string(fd).c_str()}, &code));
  EXPECT_EQ(code, 0u);
  close(fd);
}

TEST_F(Processes, WaitWithTimeOutThenExitCode) {
  // The helper runs until the test closes the pipe it reads.
  const std::string end = m_folder + "/end";
  ASSERT_EQ(mkfifo(end.c_str(), 0600), 0);
  platform::Process process;
  ASSERT_TRUE(process.Start(kChild, {"--until", end.c_str()}));
  EXPECT_GT(process.GetId(), 0u);
  DWORD code = 0;
  ASSERT_TRUE(process.GetExitCode(&code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_FALSE(process.Wait(0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(WAIT_TIMEOUT));
  std::ofstream(end) << "end\n";
  ASSERT_TRUE(process.Wait(60000));
  ASSERT_TRUE(process.GetExitCode(&code));
  EXPECT_EQ(code, 0u);
}

TEST_F(Processes, WorkingFolderAndStartFailures) {
  // A relative output path lands in the working folder given.
  DWORD code = 99;
  ASSERT_TRUE(platform::RunProgram(kChild, {"here.txt", "0", "x"}, &code, INFINITE, m_folder.c_str()));
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(Read(m_folder + "/here.txt"), "x\n");

  std::string plain = m_folder + "/plain.txt";
  std::ofstream(plain) << "not a program";
  struct Case {
    std::string program;
    DWORD error;
  } cases[] = {
      {m_folder + "/missing", ERROR_FILE_NOT_FOUND},
      {m_folder + "/no/such/folder/program", ERROR_PATH_NOT_FOUND},
      {plain, ERROR_ACCESS_DENIED},  // not executable
  };
  for (const Case& c : cases) {
    platform::Process process;
    EXPECT_FALSE(process.Start(c.program.c_str(), {}));
    EXPECT_EQ(GetLastError(), c.error) << c.program;
    EXPECT_FALSE(process.IsValid());
  }
}

TEST_F(Processes, WaitsForTheEndOfAProcessItDidNotStart) {
  // The other process runs until the test closes the pipe it reads, however slow the machine.
  int end[2];
  ASSERT_EQ(pipe(end), 0);
  pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    close(end[1]);
    char byte;
    while (read(end[0], &byte, 1) > 0) {
    }
    _exit(3);
  }
  close(end[0]);
  platform::Process process;
  ASSERT_TRUE(process.Open(static_cast<DWORD>(other)));
  EXPECT_FALSE(process.Wait(0));
  close(end[1]);
  EXPECT_TRUE(process.Wait(60000));
  int status = 0;
  EXPECT_EQ(waitpid(other, &status, 0), other);
  platform::Process none;
  EXPECT_FALSE(none.Open(0x7FFFFFF0));
}

}  // namespace
