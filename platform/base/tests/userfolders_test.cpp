#include "platform/base/userfolders.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "testsupport/childprocess.h"
#include "testsupport/readonlyfolder.h"
#include "testsupport/tempfolder.h"

namespace {

namespace fs = std::filesystem;

// Whether a folder takes new files, and a file may be read or written, is the system's answer for the
// process's effective user: asked of another user (a child that has become "nobody"), a folder of root's or
// a file it may only read refuses writing, its own folder does not; and nothing is created to find out.
TEST(CanAccess, AnswersForTheEffectiveUserWithoutMakingAnything) {
  if (::geteuid() != 0) GTEST_SKIP() << "only an administrator can become another user";
  testsupport::TempFolder temp{"canaccess"};
  // The other user must reach the folders below.
  fs::permissions(temp.path(), fs::perms(0755));
  const std::string roots = temp / "roots", theirs = temp / "theirs", readable = temp / "readable.txt";
  fs::create_directory(roots);
  fs::permissions(roots, fs::perms(0755));
  fs::create_directory(theirs);
  fs::permissions(theirs, fs::perms(0700));
  ASSERT_TRUE(testsupport::GiveToOtherUser(theirs));
  testsupport::WriteBytes(readable, "text");
  fs::permissions(readable, fs::perms(0644));
  struct Case {
    std::string path;
    bool forWriting;
    bool allowed;
  };
  const Case cases[] = {
      {roots, false, true}, {roots, true, false}, {theirs, true, true},
      {readable, false, true}, {readable, true, false}, {temp / "missing", false, false},
  };
  for (const Case& c : cases) {
    const testsupport::ChildEnd end = testsupport::RunInChild([&] {
      if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
        return 2;
      return platform::CanAccess(c.path.c_str(), c.forWriting) ? 1 : 0;
    });
    ASSERT_TRUE(end.exited) << c.path;
    EXPECT_EQ(end.status, c.allowed ? 1 : 0) << c.path << (c.forWriting ? " for writing" : " for reading");
  }
  // The administrator itself may write where the rights bits say no, as its opens may.
  fs::permissions(roots, fs::perms(0555));
  EXPECT_TRUE(platform::CanAccess(roots.c_str(), true));
  EXPECT_TRUE(fs::is_empty(roots));
  EXPECT_TRUE(fs::is_empty(theirs));
}

// A medium mounted read-only takes no new files, for the administrator too; reading goes on.
TEST(CanAccess, AFolderOnAReadOnlyMediumIsNotWritable) {
  testsupport::TempFolder temp{"canaccess-ro"};
  testsupport::WriteBytes(temp / "REC.SIG", "recording");
  ASSERT_TRUE(platform::CanAccess(temp.c_str(), true));
  testsupport::ReadOnlyFolder readOnly(temp.path());
  if (!readOnly.Available()) GTEST_SKIP() << "no right to mount a read-only folder";
  EXPECT_FALSE(platform::CanAccess(temp.c_str(), true));
  EXPECT_FALSE(platform::CanAccess((temp / "REC.SIG").c_str(), true));
  EXPECT_TRUE(platform::CanAccess((temp / "REC.SIG").c_str(), false));
}

}  // namespace
