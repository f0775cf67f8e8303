// The session repository of the recording session manager, byte for byte, its failures (short, without
// database id, held by another process), and the recovery history logs with their rotation.
#include "workbench/recording/recrepository.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/base/file.h"
#include "platform/base/paths.h"
#include "recsessiontest.h"
#include "testsupport/childprocess.h"
#include "testsupport/tempfolder.h"

namespace {

// GoogleTest builds the fixture anew for each test, so the tests share no files. Native and Suite
// name the same file in two spellings: Native for the helpers and std::filesystem, Suite for the
// calls into recrepository.
class RecRepository : public ::testing::Test {
 protected:
  std::string Native(const char* name) const { return m_temp / name; }
  CString Suite(const char* name) const { return platform::SuitePath(Native(name)).c_str(); }
  testsupport::TempFolder m_temp{"recrepo"};
};

// The fixture's bytes are the reference for both saves. The second save writes what Load returned,
// so a field that was lost or changed on reading would show as a difference in the bytes.
TEST_F(RecRepository, SavesTheSessionByteForByteAndLoadsItBack) {
  const RecSessionState session = recsessiontest::FixtureSession();
  ASSERT_EQ(recrepository::Save(Suite("RecRepository.bin"), session), 1);
  EXPECT_EQ(testsupport::ReadBytes(Native("RecRepository.bin")), recsessiontest::FixtureBytes());
  RecSessionState loaded;
  ASSERT_EQ(recrepository::Load(Suite("RecRepository.bin"), loaded), 1);
  ASSERT_EQ(recrepository::Save(Suite("again.bin"), loaded), 1);
  EXPECT_EQ(testsupport::ReadBytes(Native("again.bin")), recsessiontest::FixtureBytes());
  EXPECT_EQ(loaded.filePaths[0], "D:\\DATA\\REC0001.SIG");
  EXPECT_EQ(loaded.startTick, 123456789u);
  EXPECT_EQ(loaded.dateRecorded, session.dateRecorded);
  EXPECT_EQ(loaded.rebootPending, 1);
  EXPECT_EQ(loaded.registerInCatalogue, 1);
}

// 254 is the longest text whose length fits the one-byte prefix. At 255 the prefix is the marker
// 0xff followed by the length as a little-endian 16-bit number, ff 00. The explicit size 3 keeps
// the zero byte in the expected string.
TEST_F(RecRepository, LongTextsTakeTheLongLengthPrefix) {
  const struct {
    int length;
    std::string prefix;
  } cases[] = {{254, "\xfe"}, {255, std::string("\xff\xff\x00", 3)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    RecSessionState session = recsessiontest::FixtureSession();
    session.filePaths[0] = CString('x', c.length);
    ASSERT_EQ(recrepository::Save(Suite("long.bin"), session), 1);
    const std::string bytes = testsupport::ReadBytes(Native("long.bin"));
    // The list's count, then the text.
    EXPECT_EQ(bytes.substr(2, c.prefix.size()), c.prefix);
    // The text starts right after its prefix: at byte 3 for 254 characters, at byte 5 for 255.
    EXPECT_EQ(bytes.substr(2 + c.prefix.size(), c.length), std::string(c.length, 'x'));
    RecSessionState loaded;
    ASSERT_EQ(recrepository::Load(Suite("long.bin"), loaded), 1);
    EXPECT_EQ(loaded.filePaths[0], session.filePaths[0]);
  }
}

// Save writes a session without database id, or with lists of unequal length, and still returns 1;
// it is Load that turns them down. Of the files Load refuses here, it deletes the one without
// database id and leaves the others in place.
TEST_F(RecRepository, DamagedOrInvalidRepositoriesDoNotLoad) {
  const std::string fixture = recsessiontest::FixtureBytes();
  RecSessionState noDatabase = recsessiontest::FixtureSession();
  noDatabase.databaseId.Empty();
  ASSERT_EQ(recrepository::Save(Suite("nodb.bin"), noDatabase), 1);
  RecSessionState notParallel = recsessiontest::FixtureSession();
  notParallel.fileIds.Add("X");
  ASSERT_EQ(recrepository::Save(Suite("lists.bin"), notParallel), 1);
  testsupport::WriteBytes(Native("short.bin"), fixture.substr(0, fixture.size() - 1));
  // Six zero bytes replace the first 0x39 (57) bytes of the fixture: three two-byte list counts of
  // 0, hence a session without files. The size 6 is needed because the literal consists of zero
  // bytes.
  testsupport::WriteBytes(Native("empty.bin"), std::string("\0\0\0\0\0\0", 6) + fixture.substr(0x39));
  const struct {
    const char* name;
    bool stays;
  } cases[] = {{"nodb.bin", false}, {"lists.bin", true}, {"short.bin", true}, {"empty.bin", true}, {"none.bin", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecSessionState state = recsessiontest::FixtureSession();
    // A value the files do not hold, so that a load which filled the session before it failed
    // would be noticed.
    state.patientNumber = "unchanged";
    EXPECT_EQ(recrepository::Load(Suite(c.name), state), 0);
    EXPECT_EQ(state.patientNumber, "unchanged") << "a failed load leaves the session";
    EXPECT_EQ(std::filesystem::exists(Native(c.name)), c.stays);
  }
  // Clear reports 1 when it removed a file and 0 when there was none. It does not need the
  // contents to be readable.
  EXPECT_EQ(recrepository::Clear(Suite("none.bin")), 0);
  EXPECT_EQ(recrepository::Clear(Suite("short.bin")), 1);
  EXPECT_FALSE(std::filesystem::exists(Native("short.bin")));
}

// The child opens the file exclusively and reports before the parent goes on, so both calls below
// surely meet a held file. Load and Save must then return 0, and the save must not have emptied or
// changed the file.
TEST_F(RecRepository, AnotherProcessHoldingTheFileKeepsItsContents) {
  ASSERT_EQ(recrepository::Save(Suite("held.bin"), recsessiontest::FixtureSession()), 1);
  const CString path = Suite("held.bin");
  testsupport::ChildProcess holder;
  ASSERT_TRUE(holder.Start([&] {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareExclusive)) return 1;
    testsupport::TellParent("holding");
    testsupport::AwaitParent();
    file.Close();
    return 0;
  }));
  std::string message;
  ASSERT_TRUE(holder.Receive(&message));
  RecSessionState state;
  EXPECT_EQ(recrepository::Load(path, state), 0);
  RecSessionState other = recsessiontest::FixtureSession();
  other.patientNumber = "0815";
  EXPECT_EQ(recrepository::Save(path, other), 0);
  holder.Send("done");
  // The bytes are read after the child has ended, since until it closes the file its exclusive
  // hold would shut out this reader too.
  EXPECT_TRUE(holder.Wait(std::chrono::seconds(15)).Succeeded());
  EXPECT_EQ(testsupport::ReadBytes(Native("held.bin")), recsessiontest::FixtureBytes());
}

class HistoryLogs : public RecRepository {
 protected:
  // Ends in a backslash because the log's name is put straight behind it, as the check of
  // CurrentPath below shows.
  CString Folder() const { return platform::SuitePath(m_temp.path()).c_str() + CString("\\"); }
  std::string Log(int number) const { return Native(("RecoverHistory_" + std::to_string(number) + ".log").c_str()); }
  // The entry of one attempt with the standard log's lines.
  static std::string Entry(const std::string& lines, bool withCopy = true) {
    std::string entry =
        "Recover attempt\r\n"
        "File name:          D:\\DATA\\REC0001.SIG\r\n"
        "Database name:      CONN\r\n"
        "Date recorded:      2024-03-01 22:00:00\r\n"
        "Last save time:     2024-03-01 22:00:00\r\n"
        "Copy of the standard recording log file: \r\n";
    // Without a copy the entry stops after the heading line "Copy of the standard recording log
    // file"; the two rules and the blank lines belong to the copy.
    if (withCopy) entry += std::string(50, '<') + "\r\n" + lines + std::string(50, '>') + "\r\n\r\n\r\n";
    return entry;
  }
  // The details come first and the standard log is appended to them. A result of 0 can therefore
  // still leave the details in the log, as the "missing" case shows.
  int AddAttempt(recrepository::HistoryLog& logs, const char* standardLog) {
    if (!logs.AddDetail(recsessiontest::FixtureSession())) return 0;
    return logs.AddStandardLog(Suite(standardLog));
  }
};

// Line ends are made uniform: a bare "\n" and a last line without any end both come out as "\r\n".
// An empty standard log still gets its two rules, while a missing one gives 0 and no rules.
TEST_F(HistoryLogs, AnEntryCopiesTheStandardLog) {
  const struct {
    const char* what;
    const char* file;
    const char* contents;  // null: no standard log
    int result;
    std::string entry;
  } cases[] = {
      {"lines", "a.LOG", "Start 22:00\r\nStop 06:00\nEnde", 1, Entry("Start 22:00\r\nStop 06:00\r\nEnde\r\n")},
      {"empty", "b.LOG", "", 1, Entry("")},
      {"missing", "c.LOG", nullptr, 0, Entry("", false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Log(1));
    if (c.contents) testsupport::WriteBytes(Native(c.file), c.contents);
    recrepository::HistoryLog logs(Folder());
    EXPECT_EQ(AddAttempt(logs, c.file), c.result);
    EXPECT_EQ(testsupport::ReadBytes(Log(1)), c.entry);
  }
}

// The size is compared before an entry is written, without counting the entry. One byte below the
// limit log 1 still takes it whole and grows past the limit; at the limit the entry goes to log 2.
TEST_F(HistoryLogs, EntriesMoveToTheOtherLogAtTheLimit) {
  testsupport::WriteBytes(Native("s.LOG"), "Zeile\r\n");
  const std::string entry = Entry("Zeile\r\n");
  const struct {
    ULONGLONG first;
    int takes;
  } cases[] = {{recrepository::kHistoryLogLimit - 1, 1}, {recrepository::kHistoryLogLimit, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    std::filesystem::remove(Log(2));
    testsupport::WriteBytes(Log(1), std::string(c.first, '.'));
    recrepository::HistoryLog logs(Folder());
    ASSERT_EQ(AddAttempt(logs, "s.LOG"), 1);
    EXPECT_EQ(std::filesystem::file_size(Log(1)), c.first + (c.takes == 1 ? entry.size() : 0));
    EXPECT_EQ(std::filesystem::exists(Log(2)), c.takes == 2);
  }
  // The second log reaching the limit removes the first, which takes the next entry afresh.
  testsupport::WriteBytes(Log(2), std::string(recrepository::kHistoryLogLimit - entry.size(), '.'));
  // Log 1 still has the limit's size from the last case, so this entry goes to log 2, which was
  // filled to reach exactly the limit with it.
  recrepository::HistoryLog logs(Folder());
  ASSERT_EQ(AddAttempt(logs, "s.LOG"), 1);
  EXPECT_EQ(logs.CurrentPath(), Folder() + "RecoverHistory_2.log");
  EXPECT_FALSE(std::filesystem::exists(Log(1)));
  ASSERT_EQ(AddAttempt(logs, "s.LOG"), 1);
  EXPECT_EQ(testsupport::ReadBytes(Log(1)), entry);
}

}  // namespace
