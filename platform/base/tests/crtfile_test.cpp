/*
 * Tests the FILE* streams from OpenCrtFile, which translate line ends in text mode, pass bytes
 * through in binary mode and can create files exclusively or for the owner only. Each test works
 * on one path in its own temporary folder. The contents are prepared and checked through binary
 * fstreams, so the expectations are about the real bytes on disk and not about a second
 * translation.
 */
#include "platform/base/crtfile.h"
#include "platform/base/lasterror.h"
#include "testsupport/tempfolder.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class CrtFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
    path_ = dir_ + "/log.txt";
  }

  std::string Bytes() {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void SetBytes(const std::string& bytes) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  testsupport::TempFolder temp_{"crtfile"};
  std::string dir_;
  std::string path_;
};

// Each LF gets a CR in front, whether or not one is there already: "b\r\n" becomes "b\r\r\n".
TEST_F(CrtFileTest, TextModeWritesCrLfAndDoublesTheCrOfCrLf) {
  FILE* f = platform::OpenCrtFile(path_.c_str(), "wt");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "a\nb\r\n");
  std::fclose(f);
  EXPECT_EQ(Bytes(), "a\r\nb\r\r\n");
}

// A CR is dropped only when an LF follows. The one before z is kept, and so is the last one, which
// has no byte after it.
TEST_F(CrtFileTest, TextModeReadsCrLfAsLfAndKeepsLoneCr) {
  // The CR LF pair straddles the 4096-byte read-ahead on purpose.
  std::string bytes(4095, 'x');
  bytes += "\r\ny\rz\r";
  SetBytes(bytes);
  FILE* f = platform::OpenCrtFile(path_.c_str(), "rt");
  ASSERT_NE(f, nullptr);
  std::string text;
  // c is an int so that EOF stays distinct from every byte value.
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  std::fclose(f);
  EXPECT_EQ(text, std::string(4095, 'x') + "\ny\rz\r");
}

TEST_F(CrtFileTest, AppendPlusReadsFromTheStartAndAppendsAtTheEnd) {
  SetBytes("2008-01-01 at 10:00 | Successful Run\r\n");
  FILE* f = platform::OpenCrtFile(path_.c_str(), "at+");
  ASSERT_NE(f, nullptr);
  // Ten characters, as the %10s limits it, plus the terminator.
  char word[11] = {};
  ASSERT_EQ(std::fscanf(f, "%10s", word), 1);
  EXPECT_STREQ(word, "2008-01-01");
  // C requires a repositioning call between reading and writing on the same stream.
  std::fseek(f, 0, SEEK_END);
  std::fprintf(f, "next\n");
  std::fclose(f);
  EXPECT_EQ(Bytes(), "2008-01-01 at 10:00 | Successful Run\r\nnext\r\n");
}

TEST_F(CrtFileTest, BinaryModePassesBytesAndMissingFileFails) {
  FILE* f = platform::OpenCrtFile(path_.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("a\nb", f);
  std::fclose(f);
  EXPECT_EQ(Bytes(), "a\nb");
  EXPECT_EQ(platform::OpenCrtFile((dir_ + "/missing.txt").c_str(), "r"), nullptr);
}

// The line read has three characters but takes four bytes in the file (a, b, CR, LF). The position
// must count the latter, although the stream has probably read further ahead.
TEST_F(CrtFileTest, TellCountsFileBytes) {
  SetBytes("ab\r\ncd");
  FILE* f = platform::OpenCrtFile(path_.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char line[16];
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "ab\n");
  EXPECT_EQ(std::ftell(f), 4);
  std::fclose(f);
}

}  // namespace

namespace {

TEST_F(CrtFileTest, OwnerOnlyFilesAreCreatedPrivate) {
  FILE* f = platform::OpenCrtFile(path_.c_str(), "wb", platform::CrtAccess::OwnerOnly);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  struct stat st;
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  // The mask drops the file type bits, leaving the permissions: read and write for the owner,
  // nothing for group and others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(CrtFileTest, ExclusiveCreationRefusesEveryExistingName) {
  FILE* f = platform::OpenCrtFile(path_.c_str(), "wxt", platform::CrtAccess::OwnerOnly);
  ASSERT_NE(f, nullptr);
  std::fputs("neu\n", f);
  std::fclose(f);
  EXPECT_EQ(Bytes(), "neu\r\n");
  // A second creation fails and leaves the file as it is; so does a name that is a link to another file.
  EXPECT_EQ(platform::OpenCrtFile(path_.c_str(), "wx"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(Bytes(), "neu\r\n");
  const std::string link = dir_ + "/link.txt";
  ASSERT_EQ(::symlink(path_.c_str(), link.c_str()), 0);
  EXPECT_EQ(platform::OpenCrtFile(link.c_str(), "wxb"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  // Nothing exists at this link's target, so following it would succeed and create missing.txt.
  // The stat below shows that no such file appeared.
  const std::string dangling = dir_ + "/dangling.txt";
  ASSERT_EQ(::symlink((dir_ + "/missing.txt").c_str(), dangling.c_str()), 0);
  EXPECT_EQ(platform::OpenCrtFile(dangling.c_str(), "wx"), nullptr);
  struct stat st;
  EXPECT_NE(::stat((dir_ + "/missing.txt").c_str(), &st), 0) << "a link is never followed";
}

}  // namespace
