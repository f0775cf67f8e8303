/*
 * Checks a named memory block shared between real processes, using fork rather than threads so
 * that each side opens the block by name for itself. One test counts from two children at once,
 * the other passes a value from a child to the parent. Children report through their exit status
 * and end with _exit, which keeps them from running the parent's test code and cleanup. An alarm
 * ends a child that hangs.
 */
#include "platform/base/sharedmemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/sync.h"
#include "testsupport/tempfolder.h"

namespace {

class SharedMemory : public ::testing::Test {
 protected:
  // The environment variable is set once, before the first block is opened, and children inherit
  // it through fork. The folder lasts for the whole suite.
  static void SetUpTestSuite() {
    s_temp = new testsupport::TempFolder("sharedmemory");
    s_folder = s_temp->path();
    ::setenv("XDG_RUNTIME_DIR", s_folder.c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete s_temp;
    s_temp = nullptr;
  }
  static testsupport::TempFolder* s_temp;
  static std::string s_folder;
};
testsupport::TempFolder* SharedMemory::s_temp = nullptr;
std::string SharedMemory::s_folder;

TEST_F(SharedMemory, CountersAreSharedByEveryProcessThatHasTheBlockOpen) {
  // The process id keeps test runs that happen at the same time from meeting in the same block.
  std::string name = "count " + std::to_string(getpid());
  platform::SharedMemoryBlock block;
  ASSERT_TRUE(block.Open(name.c_str(), 64));
  EXPECT_TRUE(block.IsFirst());
  auto* count = static_cast<LONG volatile*>(block.Data());
  EXPECT_EQ(*count, 0);

  pid_t children[2];
  for (pid_t& child : children) {
    child = ::fork();
    if (child == 0) {
      ::alarm(20);
      platform::SharedMemoryBlock mine;
      if (!mine.Open(name.c_str(), 64) || mine.IsFirst()) ::_exit(1);
      // Two children times 20000 increments must give exactly 40000; a lost update would leave the
      // count lower.
      for (int i = 0; i < 20000; ++i) InterlockedIncrement(static_cast<LONG volatile*>(mine.Data()));
      ::_exit(0);
    }
    ASSERT_GT(child, 0);
  }
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(*count, 40000);

  // Reopened while no other process has it: a new generation, zeroed.
  block.Close();
  ASSERT_TRUE(block.Open(name.c_str(), 64));
  EXPECT_TRUE(block.IsFirst());
  EXPECT_EQ(*static_cast<LONG volatile*>(block.Data()), 0);
}

TEST_F(SharedMemory, ValuesSurviveWhileAnotherProcessKeepsItOpen) {
  std::string name = "kept " + std::to_string(getpid());
  // One pipe tells the parent that the value is written, the other tells the child that the parent
  // has finished looking.
  int toChild[2], toParent[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(toParent), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::alarm(20);
    platform::SharedMemoryBlock mine;
    if (!mine.Open(name.c_str(), 16)) ::_exit(1);
    InterlockedExchange(static_cast<LONG volatile*>(mine.Data()), 1234);
    char c = 'o';
    (void)!::write(toParent[1], &c, 1);
    (void)!::read(toChild[0], &c, 1);  // keeps the block open until the parent has looked
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  ::close(toParent[1]);
  ::close(toChild[0]);
  char c = 0;
  // The parent has closed its own write end, so if the child exits early this read returns 0 and
  // the test fails instead of blocking.
  ASSERT_EQ(::read(toParent[0], &c, 1), 1);
  platform::SharedMemoryBlock block;
  ASSERT_TRUE(block.Open(name.c_str(), 32));  // larger: grows, keeps the values
  EXPECT_FALSE(block.IsFirst());
  EXPECT_EQ(*static_cast<LONG volatile*>(block.Data()), 1234);
  // Offset 31 lies beyond the 16 bytes the child asked for, so this checks that the added part
  // reads as zero.
  EXPECT_EQ(static_cast<const char*>(block.Data())[31], 0);
  (void)!::write(toChild[1], &c, 1);
  ::waitpid(child, nullptr, 0);
  for (int fd : {toChild[1], toParent[0]}) ::close(fd);
}

}  // namespace
