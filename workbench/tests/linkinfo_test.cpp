// The link file handed to the coherence program: its exact bytes, its name and rights in the temporary
// folder, the reading of damaged files, and the hand-over to the coherence program's stand-in, which the
// link file's Run starts from the program folder.
#include "workbench/framework/linkinfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "platform/base/dde.h"
#include "platform/base/exceptions.h"
#include "platform/base/sync.h"
#include "platform/base/systime.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"

namespace {

namespace fs = std::filesystem;
using LinkInfoLines = std::vector<std::string>;

// DdeInitialize requires a callback even from a client. Nothing has to be handled in it, because
// the one transaction below is synchronous.
HDDEDATA CALLBACK NoCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

// Each test has a temporary folder, a runtime folder (its own DDE services) and a stand-in log of its own.
class LinkInfoTest : public ::testing::Test {
 protected:
  // The test clock is a member of the fixture, so the platform must let go of it before the
  // members are destroyed. Ending the program here also lets it finish while its folders still
  // exist.
  void TearDown() override {
    platform::SetClock(nullptr);
    EndCoherenceProgram();
  }

  // The files of the temporary folder, by name.
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_temp.path())) names.push_back(entry.path().filename());
    // directory_iterator gives no fixed order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Only() const {
    // A wrong count fails the test without stopping it, so an empty folder still needs an answer:
    // the empty string.
    const std::vector<std::string> names = TempFiles();
    EXPECT_EQ(names.size(), 1u);
    return names.empty() ? std::string() : m_temp / names[0];
  }
  LinkInfoLines Log() const {
    LinkInfoLines lines;
    std::istringstream in(testsupport::ReadBytes(m_runtime / "coherenc.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Tells a running coherence program to end, and waits until it has.
  void EndCoherenceProgram() {
    DWORD client = 0;
    ASSERT_EQ(DdeInitialize(&client, NoCallback, APPCMD_CLIENTONLY, 0), static_cast<UINT>(DMLERR_NO_ERROR));
    HSZ topic = DdeCreateStringHandle(client, "system", CP_WINANSI);
    HSZ service = DdeCreateStringHandle(client, "coherenc", CP_WINANSI);
    bool told = false;
    // No conversation means that no coherence program is running. The handles are freed all the
    // same, and the function returns without waiting for a log line that would never come.
    if (HCONV conversation = DdeConnect(client, service, topic, nullptr)) {
      BYTE end[] = "[end]";
      // The length 6 includes the closing zero that CF_TEXT data ends with. The call blocks for at
      // most 10000 ms.
      DdeClientTransaction(end, sizeof end, conversation, nullptr, CF_TEXT, XTYP_EXECUTE, 10000, nullptr);
      DdeDisconnect(conversation);
      told = true;
    }
    DdeFreeStringHandle(client, service);
    DdeFreeStringHandle(client, topic);
    DdeUninitialize(client);
    if (!told) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // "end" as the last line of the log marks the program's end; the deadline keeps a program that
    // hangs from blocking the tests for ever.
    while (Log().empty() || Log().back() != "end") {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the coherence program did not end";
      // Nothing sets this event, so the wait is a pause of 5 ms between two readings of the log.
      static HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
      WaitForSingleObject(never, 5);
    }
  }

  // Members are built in order of declaration, and the variables below take their values from the
  // two folders, so the folders must stay first.
  testsupport::TempFolder m_temp{"linkinfo"};
  testsupport::TempFolder m_runtime{"linkinforun"};
  testsupport::ScopedVariable m_tmpdir{"TMPDIR", m_temp.path()};
  testsupport::ScopedVariable m_xdg{"XDG_RUNTIME_DIR", m_runtime.path()};
  testsupport::ScopedVariable m_log{"COHERENC_LOG", m_runtime / "coherenc.log"};
  platform::TestClock m_clock{SYSTEMTIME{2024, 3, 0, 1, 10, 0, 0, 0}};
};

TEST_F(LinkInfoTest, RunWritesSixLinesForTheUserAloneAndKeepsThemWhenTheProgramIsMissing) {
  CLinkInfo link;
  EXPECT_TRUE(link.Create("D:\\rec\\a.sig", "Bipolar", nullptr));
  link.AddSection(0, 2559);
  // Run writes the file before it fails on the missing program and leaves it there, which lets the
  // test examine its bytes.
  EXPECT_FALSE(link.Run("kein Programm"));
  const std::string file = Only();
  // The null instance gives the empty third line; then come the count 1 and the section's start
  // and end, a line each.
  EXPECT_EQ(testsupport::ReadBytes(file), "D:\\rec\\a.sig\r\nBipolar\r\n\r\n1\r\n0\r\n2559\r\n");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  const std::string name = fs::path(file).filename();
  EXPECT_EQ(name.rfind("lki", 0), 0u) << name;
  EXPECT_EQ(name.substr(name.size() - 4), ".tmp") << name;

  // Without sections the count is the last line; reading it back gives none.
  fs::remove(file);
  CLinkInfo empty;
  empty.Create("a.sig", "", "K 12");
  EXPECT_FALSE(empty.Run("C:\\Programme\\fehlt.exe"));
  const std::string second = Only();
  EXPECT_EQ(testsupport::ReadBytes(second), "a.sig\r\n\r\nK 12\r\n0\r\n");
  CLinkInfo read;
  ASSERT_TRUE(read.Load(second.c_str()));
  EXPECT_STREQ(read.GetFileInstance(), "K 12");
  EXPECT_EQ(read.GetNumSections(), 0u);
}

TEST_F(LinkInfoTest, RunsInTheSameTickMakeFilesOfTheirOwnAndNeverReplaceOne) {
  // With this clock GetTickCount keeps one value through the test, so file names differ just in
  // the counter after the tick.
  platform::SetClock(&m_clock);
  const std::string taken = m_temp / ("lki" + std::to_string(GetTickCount()) + "-0.tmp");
  const std::string linked = m_temp / ("lki" + std::to_string(GetTickCount()) + "-1.tmp");
  const std::string target = m_runtime / "target";
  testsupport::WriteBytes(taken, "fremd");
  testsupport::WriteBytes(target, "Ziel");
  // Counter 0 is taken by a file and 1 by a link. Writing through the link would overwrite the
  // target, so the two Runs must move on to 2 and 3.
  fs::create_symlink(target, linked);
  CLinkInfo link;
  link.Create("a.sig", "m", nullptr);
  link.AddSection(3, 3);
  EXPECT_FALSE(link.Run("kein Programm"));
  EXPECT_FALSE(link.Run("kein Programm"));
  EXPECT_EQ(testsupport::ReadBytes(taken), "fremd");
  EXPECT_EQ(testsupport::ReadBytes(target), "Ziel");
  const std::string tick = std::to_string(GetTickCount());
  EXPECT_EQ(TempFiles(), (std::vector<std::string>{"lki" + tick + "-0.tmp", "lki" + tick + "-1.tmp",
                                                   "lki" + tick + "-2.tmp", "lki" + tick + "-3.tmp"}));
  EXPECT_EQ(testsupport::ReadBytes(m_temp / ("lki" + tick + "-3.tmp")), "a.sig\r\nm\r\n\r\n1\r\n3\r\n3\r\n");
}

TEST_F(LinkInfoTest, LoadReadsWhatTheFileHoldsAndDeletesIt) {
  // `sections` holds start and end in turn. The count in the file is no promise: 2000000000 gives
  // the two sections present, -1 reads to the end, and a start without its end gets the end 0.
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<LONG> sections;
    const char* montage;
  } const cases[] = {
      {"whole", "C:\\a.sig\r\nL\xE4ngs\r\nF1\r\n2\r\n10\r\n20\r\n-5\r\n7\r\n", {10, 20, -5, 7}, "L\xE4ngs"},
      {"lines missing", "C:\\a.sig\r\n", {}, ""},
      {"end of the last section missing", "a\nb\nc\n2\n1\n2\n3\n", {1, 2, 3, 0}, "b"},
      {"a count far beyond the file", "a\r\nb\r\n\r\n2000000000\r\n1\r\n2\r\n3\r\n4\r\n", {1, 2, 3, 4}, "b"},
      {"a negative count reads to the end", "a\r\nb\r\n\r\n-1\r\n5\r\n6\r\n", {5, 6}, "b"},
      {"no count", "a\r\nb\r\nc", {}, "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = m_temp / "lki.tmp";
    testsupport::WriteBytes(path, c.bytes);
    CLinkInfo link;
    // This section must be gone after Load, which replaces the sections instead of adding to them.
    link.AddSection(99, 100);
    ASSERT_TRUE(link.Load(path.c_str()));
    EXPECT_STREQ(link.GetDefMontageName(), c.montage);
    std::vector<LONG> read;
    for (UINT i = 0; i < link.GetNumSections(); ++i) {
      LONG start = 0, end = 0;
      link.GetSectionAt(i, start, end);
      read.insert(read.end(), {start, end});
    }
    EXPECT_EQ(read, c.sections);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(link.Load(path.c_str()));
    EXPECT_EQ(link.GetNumSections(), c.sections.size() / 2) << "a failed load leaves the object as it was";
  }
}

TEST_F(LinkInfoTest, WrongSectionsAreReported) {
  wbtest::AssertCounter asserts;
  CLinkInfo link;
  link.AddSection(7, 7);
  EXPECT_TRUE(asserts.Units().empty());
  // A start equal to its end passed without a report; 9 to 8 is reported but still stored, at
  // index 1.
  link.AddSection(9, 8);
  EXPECT_EQ(asserts.Units(), (std::vector<std::string>{"LinkInfo"}));
  LONG start = 0, end = 0;
  link.GetSectionAt(1, start, end);
  EXPECT_EQ(start, 9);
  EXPECT_EQ(end, 8);
  bool refused = false;
  try {
    link.GetSectionAt(2, start, end);
  } catch (CInvalidArgException* e) {
    refused = true;
    // The exception arrives as a pointer that the handler must release; Delete does that.
    e->Delete();
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(asserts.Units(), (std::vector<std::string>{"LinkInfo", "LinkInfo"}));
}

// Takes seconds: the coherence program's stand-in is started and waited for.
TEST_F(LinkInfoTest, RunStartsTheCoherenceProgramWhichReadsAndDeletesTheFile) {
  CLinkInfo link;
  link.Create("D:\\rec\\a.sig", "Bipolar", "Instanz 4");
  link.AddSection(0, 2559);
  link.AddSection(5120, 7679);
  ASSERT_TRUE(link.Run("C:\\Programme\\Quilmara\\coherenc.exe"));
  const LinkInfoLines log = Log();
  ASSERT_GE(log.size(), 8u);
  EXPECT_EQ(log[0], "ready");
  EXPECT_EQ(log[1].rfind("open ", 0), 0u) << log[1];
  EXPECT_EQ(LinkInfoLines(log.begin() + 2, log.begin() + 8),
            (LinkInfoLines{"recording D:\\rec\\a.sig", "montage Bipolar", "instance Instanz 4", "sections 2",
                           "section 0 2559", "section 5120 7679"}));
  EXPECT_TRUE(TempFiles().empty()) << "the coherence program deletes the file it read";

  // A second Run finds the program running.
  link.Create("E:\\b.sig", "Referenz", nullptr);
  ASSERT_TRUE(link.Run("coherenc"));
  const LinkInfoLines again = Log();
  ASSERT_GE(again.size(), 14u);
  EXPECT_EQ(again[9], "recording E:\\b.sig");
  // A second "ready" would mean that Run had started another program instead of reaching the
  // running one.
  EXPECT_EQ(std::count(again.begin(), again.end(), "ready"), 1);
}

}  // namespace
