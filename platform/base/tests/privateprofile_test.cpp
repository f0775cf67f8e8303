#include "platform/base/privateprofile.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

#include "platform/base/lasterror.h"
#include "platform/base/replacefile.h"
#include "testsupport/tempfolder.h"

namespace {

class PrivateProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder = m_temp.path();
    m_file = m_folder + "/test.ini";
  }

  void WriteFile(const std::string& bytes) { std::ofstream(m_file, std::ios::binary) << bytes; }
  std::string ReadFile() const {
    std::ifstream in(m_file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Get(LPCSTR section, LPCSTR key, LPCSTR fallback = "", DWORD size = 256) {
    std::string buffer(size, '#');
    DWORD n = GetPrivateProfileString(section, key, fallback, buffer.data(), size, m_file.c_str());
    return buffer.substr(0, n);
  }

  testsupport::TempFolder m_temp{"privateprofile"};
  std::string m_folder;
  std::string m_file;
};

// A hand-written file with the usual irregularities: blanks, quotes, mixed case, a comment, a key without a
// value, a repeated section and a part with LF line ends only.
const char kSampleProfile[] =
    "; settings\r\n"
    "[Main]\r\n"
    "  Name  =  Value with blanks  \r\n"
    "Quoted=\"  in quotes  \"\r\n"
    "Single='x'\r\n"
    "Mixed=\"x'\r\n"
    "Empty=\r\n"
    "Bare\r\n"
    "Number= 42 \r\n"
    "Negative=-7\r\n"
    "Hex=0x1F\r\n"
    "\r\n"
    "[\xC4rger]\n"
    "Key=lower\n"
    "[main]\r\n"
    "Name=second\r\n";

TEST_F(PrivateProfile, ReadsValuesAsTheSystemDid) {
  WriteFile(kSampleProfile);
  struct Case {
    LPCSTR section, key, fallback, expected;
  } cases[] = {
      {"main", "NAME", "", "Value with blanks"},   // case, blanks, first of two same-named sections
      {"MAIN", "quoted", "", "  in quotes  "},     // one pair of quotes removed, blanks inside kept
      {"Main", "Single", "", "x"},
      {" Main ", " single\t", "", "x"},             // blanks around the names asked for do not count
      {"Main", "Mixed", "", "\"x'"},               // quotes of two kinds are not a pair
      {"Main", "Empty", "dflt", ""},               // an empty value is a value
      {"Main", "Bare", "dflt", ""},
      {"Main", "Missing", "dflt  ", "dflt"},       // the default loses its trailing blanks
      {"Missing", "Name", nullptr, ""},
      {"\xE4RGER", "KEY", "", "lower"},            // Windows-1252 case rules, LF line ends
      {"Main", "; settings", "dflt", "dflt"},      // comments are not keys
  };
  for (const Case& c : cases)
    EXPECT_EQ(Get(c.section, c.key, c.fallback), c.expected) << c.section << "/" << c.key;

  struct IntCase {
    LPCSTR key;
    UINT expected;
  } ints[] = {{"Number", 42}, {"Negative", static_cast<UINT>(-7)}, {"Hex", 31}, {"Empty", 5}, {"Missing", 5},
              {"Name", 0}};
  for (const IntCase& c : ints)
    EXPECT_EQ(GetPrivateProfileInt("Main", c.key, 5, m_file.c_str()), c.expected) << c.key;
}

TEST_F(PrivateProfile, MissingFileGivesDefaultsAndEmptyLists) {
  SetLastError(0);
  EXPECT_EQ(Get("Main", "Name", "fallback"), "fallback");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  char list[8] = {'#', '#', '#'};
  EXPECT_EQ(GetPrivateProfileSectionNames(list, sizeof list, m_file.c_str()), 0u);
  EXPECT_EQ(list[0], '\0');
  EXPECT_EQ(list[1], '\0');
  EXPECT_EQ(GetPrivateProfileInt("Main", "Number", -3, m_file.c_str()), static_cast<UINT>(-3));
}

TEST_F(PrivateProfile, ListsAndTruncation) {
  WriteFile(kSampleProfile);
  // Null section: the section names, each once, ending with a double NUL; the result leaves out the last NUL.
  EXPECT_EQ(Get(nullptr, nullptr), std::string("Main\0\xC4rger\0", 11));
  // Null key: the keys of the first section of that name.
  EXPECT_EQ(Get("MAIN", nullptr),
            std::string("Name\0Quoted\0Single\0Mixed\0Empty\0Bare\0Number\0Negative\0Hex\0", 56));
  char section[40];
  DWORD n = GetPrivateProfileSection("main", section, sizeof section, m_file.c_str());
  EXPECT_EQ(n, 38u);  // does not fit: size - 2
  EXPECT_EQ(std::string(section, 40), std::string("Name=Value with blanks\0Quoted=\"  in qu\0\0", 40));

  struct Case {
    LPCSTR section;
    DWORD size;
    DWORD result;
    std::string bytes;  // the whole buffer
  } cases[] = {
      {nullptr, 12, 11, std::string("Main\0\xC4rger\0\0", 12)},  // fits exactly
      {nullptr, 11, 9, std::string("Main\0\xC4rge\0\0", 11)},    // last name cut, still two NULs
      {nullptr, 2, 0, std::string("\0\0", 2)},
      {"Main", 5, 4, std::string("Valu\0", 5)},                   // a value is cut to size - 1
  };
  for (const Case& c : cases) {
    std::string buffer(c.size, '#');
    DWORD got = GetPrivateProfileString(c.section, c.section ? "Name" : nullptr, "", buffer.data(), c.size,
                                        m_file.c_str());
    EXPECT_EQ(got, c.result) << c.size;
    EXPECT_EQ(buffer, c.bytes) << c.size;
  }
}

TEST_F(PrivateProfile, WritesCreateFileSectionAndKeyWithCrLf) {
  LPCSTR file = m_file.c_str();
  ASSERT_TRUE(WritePrivateProfileString("S", "a", "1", file));
  ASSERT_TRUE(WritePrivateProfileString("S", "b", "2", file));
  ASSERT_TRUE(WritePrivateProfileString("T", "c", "3", file));
  ASSERT_TRUE(WritePrivateProfileString("s", "A", "10", file));  // existing key keeps place and spelling
  EXPECT_EQ(ReadFile(), "[S]\r\na=10\r\nb=2\r\n[T]\r\nc=3\r\n");
  EXPECT_EQ(Get("S", "a"), "10");

  ASSERT_TRUE(WritePrivateProfileString("S", "B", nullptr, file));  // null value deletes the key
  ASSERT_TRUE(WritePrivateProfileString("t", nullptr, "x", file));  // null key deletes the section
  EXPECT_EQ(ReadFile(), "[S]\r\na=10\r\n");
  ASSERT_TRUE(WritePrivateProfileString("Gone", "k", nullptr, file));  // deleting nothing is no error
  EXPECT_EQ(ReadFile(), "[S]\r\na=10\r\n");
}

TEST_F(PrivateProfile, WritesKeepTheRestOfTheFile) {
  WriteFile("; head\n[A]\nx=1\n; note\n\n[B]\ny=2\n[a]\nx=dup\n");
  LPCSTR file = m_file.c_str();
  ASSERT_TRUE(WritePrivateProfileString("a", "z", "3", file));
  EXPECT_EQ(ReadFile(), "; head\r\n[A]\r\nx=1\r\n; note\r\nz=3\r\n\r\n[B]\r\ny=2\r\n[a]\r\nx=dup\r\n");
  ASSERT_TRUE(WritePrivateProfileString("A", nullptr, nullptr, file));  // every section of the name goes
  EXPECT_EQ(ReadFile(), "; head\r\n[B]\r\ny=2\r\n");

  ASSERT_TRUE(WritePrivateProfileSection("B", "p=1\0q = 2\0", file));
  ASSERT_TRUE(WritePrivateProfileSection("C", "r=3\0", file));
  EXPECT_EQ(ReadFile(), "; head\r\n[B]\r\np=1\r\nq = 2\r\n[C]\r\nr=3\r\n");
  EXPECT_EQ(Get("B", "Q"), "2");
}

TEST_F(PrivateProfile, RefusesWritesThatWouldBreakTheFile) {
  WriteFile("[A]\r\nx=1\r\n");
  struct Case {
    LPCSTR section, key, value;
    DWORD error;
  } cases[] = {
      {"A", "x", "1\r\n[Evil]", ERROR_INVALID_PARAMETER},
      {"A", "k=v", "1", ERROR_INVALID_PARAMETER},
      {"A]x", "k", "1", ERROR_INVALID_PARAMETER},
      {nullptr, "k", "1", ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, m_file.c_str()));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(ReadFile(), "[A]\r\nx=1\r\n");

  std::string missing = m_folder + "/no/such/folder/x.ini";
  EXPECT_FALSE(WritePrivateProfileString("A", "k", "v", missing.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(PrivateProfile, TwoProcessesWritingAtOnceLoseNothing) {
  const int perProcess = 60;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  const char* prefix = child == 0 ? "child" : "parent";
  for (int i = 0; i < perProcess; ++i) {
    std::string key = std::string(prefix) + std::to_string(i);
    if (!WritePrivateProfileString("Shared", key.c_str(), "v", m_file.c_str()) && child == 0) _exit(2);
  }
  if (child == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (const char* who : {"child", "parent"})
    for (int i = 0; i < perProcess; ++i) {
      std::string key = std::string(who) + std::to_string(i);
      EXPECT_EQ(Get("Shared", key.c_str(), "lost"), "v") << key;
    }
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), std::filesystem::directory_iterator()), 1);
}

}  // namespace

namespace {

// The profile is replaced whole: a write that fails at the last step keeps the old text and leaves no file
// beside it.
TEST_F(PrivateProfile, AFailedReplacementKeepsTheOldText) {
  WriteFile(kSampleProfile);
  platform::FailNextReplaceForTesting(platform::ReplaceStep::kFolderFlush);
  EXPECT_FALSE(WritePrivateProfileString("Main", "Name", "changed", m_file.c_str()));
  EXPECT_EQ(ReadFile(), kSampleProfile);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), {}), 1);
  EXPECT_TRUE(WritePrivateProfileString("Main", "Name", "changed", m_file.c_str()));
  EXPECT_EQ(Get("Main", "Name"), "changed");
}

}  // namespace
