/*
 * Exercises the helpers that other tests build on: temporary folders, child processes, a file size
 * limit, scoped environment variables, named pipes and the private surroundings of the process.
 * Where a helper acts when its object goes, an inner block ends its life and the checks after the
 * closing brace look at what it left or gave back. Children report through their exit status,
 * captured output, a file or messages, and short limits provoke the timeouts on purpose. The last
 * test relies on a main that made the surroundings before any test ran.
 */
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/childprocess.h"
#include "testsupport/environment.h"
#include "testsupport/fifo.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/surroundings.h"
#include "testsupport/tempfolder.h"

using namespace std::chrono_literals;
using testsupport::ChildEnd;
using testsupport::ChildProcess;
using testsupport::FileSizeLimit;
using testsupport::RemoveTree;
using testsupport::RunInChild;
using testsupport::RunProgram;
using testsupport::TempFolder;

using testsupport::Exists;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// The two path strings live outside both blocks, so they can still be checked once the folders are
// gone. The inner folder goes while the link's target still stands; only then can the test tell a
// removed link from a followed one.
TEST(TempFolder, IsFreshPrivateAndGoesWithEverythingInIt) {
  std::string kept;
  std::string outside;
  {
    TempFolder other("qm-outside");
    outside = other / "target.txt";
    WriteBytes(outside, "stays");
    {
      TempFolder folder;
      kept = folder.path();
      struct stat status;
      ASSERT_EQ(::stat(folder.c_str(), &status), 0);
      EXPECT_TRUE(S_ISDIR(status.st_mode));
      EXPECT_EQ(status.st_mode & 0777, 0700u);
      char resolved[4096];
      EXPECT_EQ(std::string(::realpath(folder.c_str(), resolved)), folder.path()) << "the path is canonical";
      // A tree a test left locked: a read-only, unlistable subfolder, a file inside, and a link out.
      ASSERT_EQ(::mkdir((folder / "locked").c_str(), 0700), 0);
      WriteBytes(folder / "locked/file.dat", "x");
      ASSERT_EQ(::symlink(outside.c_str(), (folder / "locked/link").c_str()), 0);
      // The rights go last, since the file and the link could not be made in a folder of mode 0.
      // RemoveTree has to give them back before it lists the folder: for an ordinary user the
      // listing would otherwise fail, the entries stay and rmdir refuse a folder that is not
      // empty.
      ASSERT_EQ(::chmod((folder / "locked").c_str(), 0), 0);
      // Made with the same prefix while the first still exists, so the names can differ only in
      // the part mkdtemp fills in.
      TempFolder second;
      EXPECT_NE(second.path(), folder.path());
    }
    EXPECT_FALSE(Exists(kept));
    EXPECT_TRUE(Exists(outside)) << "a link is removed, not followed";
  }
  EXPECT_FALSE(Exists(outside));
}

// RemoveTree counts a missing name as success because lstat reports ENOENT, and it unlinks
// anything that is not a folder without trying to list it.
TEST(TempFolder, RemoveTreeOfMissingOrSingleFile) {
  TempFolder folder;
  EXPECT_TRUE(RemoveTree(folder / "missing"));
  EXPECT_EQ(ReadBytes(folder / "missing"), "");
  WriteBytes(folder / "single", "x");
  EXPECT_TRUE(RemoveTree(folder / "single"));
  EXPECT_FALSE(Exists(folder / "single"));
}

TEST(TempFolder, BytesGoAndComeBackWhole) {
  TempFolder folder;
  // The length is given because the text holds a zero byte: without it the string would end after
  // "a" and have 1 byte instead of 5. The line ends and the byte above 127 would show any
  // conversion as text.
  const std::string bytes("a\0\r\n\xFC", 5);
  WriteBytes(folder / "f", bytes);
  WriteBytes(folder / "f", bytes);  // replaced, not appended
  EXPECT_EQ(ReadBytes(folder / "f"), bytes);
  // WriteBytes makes no missing folders: the stream fails to open, stays failed through write and
  // close, and the check at the end throws.
  EXPECT_THROW(WriteBytes(folder / "no/such/folder", "x"), std::runtime_error);
}

TEST(ChildProcess, TellsHowTheChildEnded) {
  struct Case {
    const char* what;
    std::function<int()> body;
    // A child ends in one of two ways: by exiting, with its status and signal 0, or by a signal,
    // with status -1 and the signal's number. An exception that leaves the body counts as an exit
    // with status 125.
    bool exited;
    int status;
    int signal;
  } cases[] = {
      {"exit status", [] { return 7; }, true, 7, 0},
      {"success", [] { return 0; }, true, 0, 0},
      {"exception", []() -> int { throw std::runtime_error("x"); }, true, 125, 0},
      {"signal", [] { ::raise(SIGTERM); return 0; }, false, -1, SIGTERM},
  };
  for (const Case& c : cases) {
    const ChildEnd end = RunInChild(c.body, 10s);
    EXPECT_EQ(end.exited, c.exited) << c.what;
    EXPECT_EQ(end.status, c.status) << c.what;
    EXPECT_EQ(end.signal, c.signal) << c.what;
    EXPECT_FALSE(end.timedOut) << c.what;
    // Succeeded needs both an exit and status 0, so the rows with 7, 125 and SIGTERM must all give
    // false.
    EXPECT_EQ(end.Succeeded(), c.exited && c.status == 0) << c.what;
  }
}

TEST(ChildProcess, ChildThatDoesNotEndIsKilledAtTheLimit) {
  ChildProcess child;
  ASSERT_TRUE(child.Start([] {
    // pause returns after a handled signal, hence the loop. The return that is never reached gives
    // the lambda its int result; without it the body would return void and not fit.
    for (;;) ::pause();
    return 0;
  }));
  EXPECT_TRUE(child.Running());
  const int pid = child.Pid();
  const ChildEnd end = child.Wait(50ms);
  EXPECT_TRUE(end.timedOut);
  EXPECT_EQ(end.signal, SIGKILL);
  EXPECT_FALSE(child.Running());
  // Signal 0 sends nothing and only asks whether the process exists. A killed child that nobody
  // waited for would still be found, so -1 shows that Wait collected it.
  EXPECT_EQ(::kill(pid, 0), -1) << "the child was reaped";
}

TEST(ChildProcess, ChildSeesTheParentsMemoryAsItWasAtTheFork) {
  // The lambda holds a reference, but after the fork it refers to the child's own copy, which is
  // still 41. The parent's later 0 does not reach it, so the status is 41 + 1 = 42.
  int value = 41;
  ChildProcess child;
  ASSERT_TRUE(child.Start([&] { return value + 1; }));
  value = 0;
  EXPECT_EQ(child.Wait(10s).status, 42);
}

TEST(FileSizeLimit, WritesBeyondTheLimitFailWithEfbigUntilTheScopeEnds) {
  TempFolder folder;
  const std::string path = folder / "big.dat";
  const std::string block(1500, 'b');
  {
    FileSizeLimit limit(1000);
    ASSERT_TRUE(limit.Active());
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Written straight to the descriptor, since the buffer of the FILE would put the failure off
    // until a flush. These 1000 bytes end exactly at the limit and must all be accepted; the next
    // single byte begins at the limit and must fail.
    ASSERT_EQ(::write(::fileno(file), block.data(), 1000), 1000);
    errno = 0;
    // Beyond the limit the system also raises SIGXFSZ, whose default action ends the process.
    // Reaching the next line shows that the limit object keeps that action off while it lives.
    EXPECT_EQ(::write(::fileno(file), block.data(), 1), -1);
    EXPECT_EQ(errno, EFBIG);
    std::fclose(file);
  }
  struct stat status;
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_size, 1000);
  // The old limit and the default action of the signal are back.
  std::ofstream(path, std::ios::binary) << block;
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_size, 1500);
  struct sigaction action;
  ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &action), 0);
  EXPECT_EQ(action.sa_handler, SIG_DFL);
}

TEST(ChildProcess, RunProgramCollectsOutputAndStatus) {
  std::string output, errors;
  ChildEnd end = RunProgram({"/bin/sh", "-c", "echo out; echo err >&2; echo $QM_RUN_PROGRAM; exit 3"}, &output,
                            &errors, {"QM_RUN_PROGRAM=given"}, 10s);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 3);
  EXPECT_EQ(output, "out\ngiven\n");
  EXPECT_EQ(errors, "err\n");
  // A program that cannot be executed shows up as exit status 127, the number shells use for a
  // command not found.
  EXPECT_EQ(RunProgram({"/nonexistent/program"}, &output).status, 127);
  // With exec the sleep takes over the shell's process, so the kill at the limit hits the sleep
  // itself. As a child of the shell it could live on for its 30 seconds with the output still
  // open.
  end = RunProgram({"/bin/sh", "-c", "exec sleep 30"}, &output, nullptr, {}, 50ms);
  EXPECT_TRUE(end.timedOut);
}

// A program's environment is this process's with the given changes: a variable set replaces the one the
// process has, a bare name removes it.
TEST(ChildProcess, AProgramsEnvironmentIsThisProcesssWithTheChanges) {
  testsupport::ScopedVariable kept("QM_ENV_KEPT", "kept");
  testsupport::ScopedVariable replaced("QM_ENV_REPLACED", "old");
  testsupport::ScopedVariable removed("QM_ENV_REMOVED", "old");
  // Only the first '=' separates name from value, so QM_ENV_ADDED gets the value "a=b". The entry
  // without '=' is the removal.
  const std::vector<std::string> changes = {"QM_ENV_REPLACED=new", "QM_ENV_REMOVED", "QM_ENV_ADDED=a=b"};
  const std::string expected = "QM_ENV_ADDED=a=b\nQM_ENV_KEPT=kept\nQM_ENV_REPLACED=new\n";
  std::string output;
  ASSERT_TRUE(RunProgram({"/bin/sh", "-c", "env | grep ^QM_ENV_ | sort"}, &output, nullptr, changes, 10s).Succeeded());
  EXPECT_EQ(output, expected);
  // The same through a start that does not wait, its output through a file.
  testsupport::TempFolder folder("childenv");
  const std::string file = folder / "env";
  ChildProcess child;
  ASSERT_TRUE(child.StartProgram({"/bin/sh", "-c", "env | grep ^QM_ENV_ | sort > " + file}, changes));
  // The shell writes the file itself, so it is complete only once the child has ended; reading
  // before the wait could find it missing or partly written.
  ASSERT_TRUE(child.Wait(10s).Succeeded());
  EXPECT_EQ(testsupport::ReadBytes(file), expected);
}

TEST(ScopedVariable, GivesTheOldValueBackOrRemovesTheVariable) {
  ::setenv("QM_SCOPED_SET", "old", 1);
  ::unsetenv("QM_SCOPED_UNSET");
  {
    testsupport::ScopedVariable set("QM_SCOPED_SET", "new");
    testsupport::ScopedVariable unset("QM_SCOPED_UNSET", "new");
    EXPECT_STREQ(std::getenv("QM_SCOPED_SET"), "new");
    EXPECT_STREQ(std::getenv("QM_SCOPED_UNSET"), "new");
  }
  EXPECT_STREQ(std::getenv("QM_SCOPED_SET"), "old");
  // A null pointer, not an empty text: a variable that did not exist before must be gone, not left
  // set to nothing.
  EXPECT_EQ(std::getenv("QM_SCOPED_UNSET"), nullptr);
  ::unsetenv("QM_SCOPED_SET");
}

// Other threads of a test process read the environment at any time (the media framework, the sound library
// and the toolkit look up their variables on threads of their own): a variable set and given back for a
// scope leaves every table of entries such a reader may still walk whole.
TEST(ScopedVariable, ThreadsThatReadTheEnvironmentMeanwhileReadWholeEntries) {
  std::atomic<bool> stop{false};
  std::atomic<long> walks{0};
  std::atomic<long> broken{0};
  std::thread reader([&] {
    while (!stop) {
      // As the C library's lookup walks it, from the table the process shows now.
      char** table = __atomic_load_n(&environ, __ATOMIC_ACQUIRE);
      bool home = false;
      for (char** entry = table; *entry; ++entry) {
        // Each entry must have the form name=value, and HOME must turn up in each walk. An entry
        // without '=' or a walk without HOME means the reader met a table in the middle of a
        // change. The test therefore needs HOME in the environment it starts with.
        if (!std::strchr(*entry, '=')) ++broken;
        if (std::strncmp(*entry, "HOME=", 5) == 0) home = true;
      }
      if (!home) ++broken;
      ++walks;
    }
  });
  // Runs at least 400 rounds and goes on until the reader has finished 100 walks, so a reader
  // thread that starts late cannot make the test pass unseen. The names repeat every seven rounds
  // (0, 7 and 14 all use QM_SCOPED_0), which sets and removes the same variables again and again.
  for (int i = 0; i < 400 || walks < 100; ++i) {
    testsupport::ScopedVariable variable("QM_SCOPED_" + std::to_string(i % 7), "wert " + std::to_string(i));
    // Sets HOME to the value it already has, so a correct reader finds it at every moment although
    // its entry is being replaced.
    testsupport::ScopedVariable home("HOME", std::getenv("HOME"));
  }
  stop = true;
  reader.join();
  EXPECT_EQ(broken, 0);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(std::getenv(("QM_SCOPED_" + std::to_string(i)).c_str()), nullptr);
}

TEST(ChildProcess, ParentAndChildPassMessagesBothWays) {
  ChildProcess child;
  ASSERT_TRUE(child.Start([] {
    // Eight bytes: "ready", a new line, a zero byte and "x". Neither the new line nor the zero
    // byte may end the message. Status 1 stands for a failed send and 2 for a wrong answer.
    if (!testsupport::TellParent(std::string("ready\n\0x", 8))) return 1;
    const std::string answer = testsupport::AwaitParent();
    testsupport::TellParent("got " + answer);
    return answer == "go" ? 0 : 2;
  }));
  std::string message;
  ASSERT_TRUE(child.Receive(&message, 10s));
  EXPECT_EQ(message, std::string("ready\n\0x", 8));
  EXPECT_FALSE(child.Receive(&message, 20ms)) << "nothing more until the parent answers";
  ASSERT_TRUE(child.Send("go"));
  ASSERT_TRUE(child.Receive(&message, 10s));
  EXPECT_EQ(message, "got go");
  EXPECT_TRUE(child.Wait(10s).Succeeded());
  EXPECT_FALSE(child.Receive(&message, 10s)) << "the child ended without another message";
}

TEST(ChildProcess, KillEndsAChildWaitingForItsParent) {
  ChildProcess child;
  ASSERT_TRUE(child.Start([] {
    testsupport::TellParent("waiting");
    testsupport::AwaitParent();
    return 0;
  }));
  std::string message;
  // Waiting for this message makes sure the child is running its body before it is killed.
  ASSERT_TRUE(child.Receive(&message, 10s));
  const ChildEnd end = child.Kill();
  EXPECT_EQ(end.signal, SIGKILL);
  // A kill the test asks for is no timeout, unlike the SIGKILL that Wait sends at its limit.
  EXPECT_FALSE(end.timedOut);
  EXPECT_FALSE(child.Send("late")) << "no child to hear it";
}

TEST(TempFolder, FileNumberTellsAReplacedFileFromARewrittenOne) {
  TempFolder folder;
  EXPECT_EQ(testsupport::FileNumber(folder / "none"), 0u);
  WriteBytes(folder / "a", "1");
  const auto first = testsupport::FileNumber(folder / "a");
  EXPECT_NE(first, 0u);
  WriteBytes(folder / "a", "2");
  EXPECT_EQ(testsupport::FileNumber(folder / "a"), first);
  // Made while "a" still exists, so the two must have different numbers. Had "a" been removed
  // first, the file system could have given its number to the new file.
  WriteBytes(folder / "b", "3");
  ASSERT_EQ(std::rename((folder / "b").c_str(), (folder / "a").c_str()), 0);
  EXPECT_NE(testsupport::FileNumber(folder / "a"), first);
}

TEST(Fifo, ReaderWaitsUntilFedAndIsSeenToLeave) {
  testsupport::TempFolder folder;
  const std::string pipe = folder / "device";
  ASSERT_TRUE(testsupport::MakeFifo(pipe));
  EXPECT_FALSE(testsupport::FeedFifo(pipe, "none", std::chrono::milliseconds(20)));  // nobody reads
  std::string got;
  // Opening a pipe for reading blocks until a writer opens it, so the reader needs a thread of its
  // own. It then reads until the writer has closed its end.
  std::thread reader([&] {
    std::ifstream in(pipe, std::ios::binary);  // waits here for a writer
    got.assign(std::istreambuf_iterator<char>(in), {});
  });
  EXPECT_TRUE(testsupport::FeedFifo(pipe, "volume"));
  EXPECT_TRUE(testsupport::AwaitFifoUnread(pipe));
  // The join must come before the comparison, as the other thread fills the plain string.
  reader.join();
  EXPECT_EQ(got, "volume");
}

// Every test program runs its tests in private surroundings (the program's main makes them): each folder
// exists with its mode, its variable names it, and a second set in the same process is refused.
TEST(PrivateSurroundings, EveryFolderIsTheProcesssOwnAndNamedByItsVariable) {
  const testsupport::PrivateSurroundings& surroundings = testsupport::PrivateSurroundings::Current();
  const struct {
    const char* folder;
    const char* variable;
    mode_t mode;
  } folders[] = {{"config", "XDG_CONFIG_HOME", 0700},      {"data", "XDG_DATA_HOME", 0700},
                 {"runtime", "XDG_RUNTIME_DIR", 0700},     {"machine", "QUILMARA_MACHINE_DIR", 0700},
                 {"global", "QUILMARA_GLOBAL_DIR", 02770}, {"program", nullptr, 0700}};
  for (const auto& f : folders) {
    SCOPED_TRACE(f.folder);
    const std::string path = surroundings / f.folder;
    struct stat status;
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // The mask keeps the setgid bit of the global folder; with 0777 the mode 02770 would read as
    // 0770.
    EXPECT_EQ(status.st_mode & 07777, f.mode);
    EXPECT_EQ(status.st_uid, ::geteuid());
    if (f.variable) {
      const char* value = std::getenv(f.variable);
      ASSERT_NE(value, nullptr);
      EXPECT_EQ(std::string(value), path);
    }
  }
  // The constructor throws in its body, after its temporary folder was made: the folder member is
  // destroyed again, but the class's destructor does not run, so the first set stays the current
  // one.
  EXPECT_THROW(testsupport::PrivateSurroundings second, std::logic_error);
  const std::string name = testsupport::PrivateSurroundings::OwnName("qm_x");
  EXPECT_EQ(name, "qm_x_p" + std::to_string(::getpid()));
}
