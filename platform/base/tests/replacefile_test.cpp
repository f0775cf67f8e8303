/*
 * Drives the ways of replacing a file's contents and checks that the target ends up either fully
 * new or exactly as it was. The fixture supplies a folder holding nothing but the target, so a
 * leftover temporary file shows up as an extra name. Replace() puts the four call forms behind one
 * signature, which lets the first two tests loop over them, once with an old file present and once
 * without. The later tests cover a writer that gives up, a commit that swaps open handles, and
 * refused open flags. Failure injection is state shared beyond a single test, so the fixture
 * switches it off again at the end.
 */
#include "platform/base/replacefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "path_scratch.h"
#include "platform/base/lasterror.h"

namespace {

using platform::ReplaceStep;

class ReplaceFile : public PathScratch {
 protected:
  // The folder exists after this but the target does not; a test that needs old contents creates
  // the file itself.
  void SetUp() override {
    PathScratch::SetUp();
    target_ = MakeFolder("store") + "/Data.bin";
  }
  // A test that stops at a failed assertion can leave an injected failure armed, which would then
  // hit the next test's first replace.
  void TearDown() override {
    platform::FailNextReplaceForTesting(ReplaceStep::kNone);
    PathScratch::TearDown();
  }
  // Directory iteration has no defined order. That does not matter here, as the tests expect at
  // most one name.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_ + "/store"))
      names.push_back(entry.path().filename().string());
    return names;
  }
  // Keeps the permission bits together with set-uid, set-gid and sticky. If stat fails, the zeroed
  // struct makes the result 0.
  static unsigned Mode(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
  }

  // Old contents with a zero byte and line ends, so that any rewrite or truncation shows.
  const std::string old_ = std::string("old\r\ncontents\0tail", 18);
  std::string target_;
};

// How each form writes "new contents" to the target; FALSE or false on failure.
enum class Form { kBytes, kCallback, kLocal, kOpen };

bool Replace(Form form, const std::string& target) {
  // Static storage lets the lambda below use the string without capturing it.
  static const std::string fresh = "new contents";
  switch (form) {
    case Form::kBytes: return platform::ReplaceFileContents(target.c_str(), fresh.data(), fresh.size());
    case Form::kCallback:
      return platform::ReplaceFileContents(target.c_str(), [](CFile& file) {
        // Two writes, 3 and then 9 bytes, so the callback form must join pieces into the 12 bytes
        // expected.
        file.Write(fresh.data(), 3);
        file.Write(fresh.data() + 3, static_cast<UINT>(fresh.size() - 3));
        return TRUE;
      });
    case Form::kLocal: return platform::ReplaceLocalFile(target, fresh);
    case Form::kOpen: {
      platform::FileReplacement replacement;
      if (!replacement.Open(target.c_str(), CFile::modeReadWrite | CFile::shareDenyWrite)) return false;
      replacement.File().Write(fresh.data(), static_cast<UINT>(fresh.size()));
      return replacement.Commit();
    }
  }
  return false;
}

TEST_F(ReplaceFile, EachFormReplacesTheContentsAndKeepsThePermissions) {
  for (Form form : {Form::kBytes, Form::kCallback, Form::kLocal, Form::kOpen}) {
    SCOPED_TRACE(static_cast<int>(form));
    MakeFile("store/Data.bin", old_);
    // The mode is set explicitly so that the later check does not depend on the process's umask.
    chmod(target_.c_str(), 0640);
    ASSERT_TRUE(Replace(form, target_));
    EXPECT_EQ(Read(target_), "new contents");
    EXPECT_EQ(Mode(target_), 0640u);
    EXPECT_EQ(Names(), std::vector<std::string>{"Data.bin"});

    std::filesystem::remove(target_);
    ASSERT_TRUE(Replace(form, target_));
    EXPECT_EQ(Read(target_), "new contents");
    EXPECT_EQ(Names(), std::vector<std::string>{"Data.bin"});
  }
}

TEST_F(ReplaceFile, AFailureAtAnyStepLeavesTheOldFileWholeAndNoNewFile) {
  for (Form form : {Form::kBytes, Form::kCallback, Form::kLocal, Form::kOpen}) {
    // The steps include the folder flush, listed after the rename: even a failure there must leave
    // the old contents under the target's name.
    for (ReplaceStep step : {ReplaceStep::kCreate, ReplaceStep::kWrite, ReplaceStep::kFlush, ReplaceStep::kRename,
                             ReplaceStep::kFolderFlush}) {
      // In the open form the caller writes; its own failure is a case of its own below.
      if (form == Form::kOpen && step == ReplaceStep::kWrite) continue;
      SCOPED_TRACE(testing::Message() << "form " << static_cast<int>(form) << ", step " << static_cast<int>(step));
      MakeFile("store/Data.bin", old_);
      platform::FailNextReplaceForTesting(step);
      // Cleared first, so that a nonzero code afterwards must come from the failed replace.
      SetLastError(ERROR_SUCCESS);
      EXPECT_FALSE(Replace(form, target_));
      EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
      EXPECT_EQ(Read(target_), old_);
      EXPECT_EQ(Names(), std::vector<std::string>{"Data.bin"});

      // Where there was no file, there is none afterwards.
      std::filesystem::remove(target_);
      // Armed anew, because this is a second replace, this time with no old file to fall back on.
      platform::FailNextReplaceForTesting(step);
      EXPECT_FALSE(Replace(form, target_));
      EXPECT_TRUE(Names().empty());
    }
  }
}

TEST_F(ReplaceFile, AWriterThatGivesUpOrThrowsLeavesTheOldFile) {
  MakeFile("store/Data.bin", old_);
  EXPECT_FALSE(platform::ReplaceFileContents(target_.c_str(), [](CFile& file) {
    file.Write("partial", 7);
    return FALSE;
  }));
  // The return type is spelled out because TRUE alone would not make the lambda return BOOL. The
  // exception must not escape ReplaceFileContents; its system error arrives as the last error
  // instead.
  EXPECT_FALSE(platform::ReplaceFileContents(target_.c_str(), [](CFile& file) -> BOOL {
    file.Write("partial", 7);
    CFileException::ThrowOsError(ERROR_DISK_FULL, "Data.bin");
    return TRUE;
  }));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  {
    platform::FileReplacement replacement;
    ASSERT_TRUE(replacement.Open(target_.c_str(), CFile::modeWrite | CFile::shareExclusive));
    replacement.File().Write("partial", 7);
  }  // destroyed without a commit
  EXPECT_EQ(Read(target_), old_);
  EXPECT_EQ(Names(), std::vector<std::string>{"Data.bin"});
}

// The caller's handle on the old file ends up holding the new one, under the target's name, with the
// caller's share mode; the replaced file's handle is handed back to be closed.
TEST_F(ReplaceFile, CommitHandsTheOpenNewFileToTheCallersHandle) {
  MakeFile("store/Data.bin", old_);
  const UINT flags = CFile::modeReadWrite | CFile::shareDenyWrite;
  CFile mine;
  ASSERT_TRUE(mine.Open(target_.c_str(), flags));

  platform::FileReplacement replacement;
  // This open succeeds although the handle above denies other writers on the target.
  ASSERT_TRUE(replacement.Open(target_.c_str(), flags));
  replacement.File().Write("new", 3);
  ASSERT_TRUE(replacement.Commit(&mine));

  EXPECT_EQ(mine.GetFilePath(), CString(target_.c_str()));
  EXPECT_EQ(mine.GetOpenFlags(), flags);
  // Three bytes were written before the commit, so these two land at offsets 3 and 4 and give
  // "newer".
  mine.Write("er", 2);  // at the position the new file was written to
  EXPECT_EQ(Read(target_), "newer");
  CFile other;
  // This open denies nothing itself, so the sharing violation comes from the deny-write mode that
  // the swapped handle carried over.
  EXPECT_FALSE(other.Open(target_.c_str(), CFile::modeWrite | CFile::shareDenyNone));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

  // The handle handed back still reads the replaced file.
  CFile& replaced = replacement.File();
  ASSERT_TRUE(replaced.IsOpen());
  replaced.SeekToBegin();
  char buffer[32] = {};
  EXPECT_EQ(replaced.Read(buffer, sizeof buffer), old_.size());
  // The length is passed explicitly because the old contents hold a zero byte at offset 13, where
  // a plain C string would end.
  EXPECT_EQ(std::string(buffer, old_.size()), old_);
  replaced.Close();
  EXPECT_EQ(Names(), std::vector<std::string>{"Data.bin"});
}

TEST_F(ReplaceFile, TheOpenFormRefusesAReadOnlyHandle) {
  platform::FileReplacement replacement;
  CFileException error;
  // The target does not exist in this test, so the empty folder below also shows that the refusal
  // leaves no file behind.
  EXPECT_FALSE(replacement.Open(target_.c_str(), CFile::modeRead | CFile::shareDenyNone, &error));
  EXPECT_EQ(error.m_lOsError, ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(Names().empty());
}

}  // namespace
