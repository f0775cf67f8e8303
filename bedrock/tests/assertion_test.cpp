/*
 * Checks the assertion log: the bytes of its records, when the old log moves to the backup file,
 * and what is left of a record that does not fit on the disk. The fixture points the log at a
 * temporary folder and sets a test clock, so file names and time stamps are known in advance. Each
 * log test writes through the library's calls and then reads the files back from disk. The stack
 * dump format is checked apart from that, on made-up addresses and without files.
 */
#include "bedrock/assertion.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <thread>

#include "platform/base/systime.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/tempfolder.h"

namespace {

class AssertLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path() + "/";
    bedrock::SetLogFolder(dir_);
    log_ = dir_ + "bedrock_testsAsrt.log";
    backup_ = dir_ + "bedrock_testsAsrt.bak";
  }
  // The clock goes first: the platform was given a bare pointer to the object clock_ owns, which
  // dies with the fixture.
  void TearDown() override {
    platform::SetClock(nullptr);
    bedrock::SetLogFolder("");
  }

  // Replacing clock_ destroys the clock set before, so nothing may ask for the time until SetClock
  // has the new pointer. The third value of SYSTEMTIME is the day of the week, left at 0 for
  // whatever date is given.
  void At(WORD year, WORD month, WORD day, WORD hour = 9, WORD minute = 5) {
    SYSTEMTIME t = {year, month, 0, day, hour, minute, 0, 0};
    clock_ = std::make_unique<platform::TestClock>(t, 0);
    platform::SetClock(clock_.get());
  }

  // Binary mode keeps every CR and LF as it is on disk. A file that does not exist reads as "".
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }

  testsupport::TempFolder temp_{"assertlog"};
  std::string dir_, log_, backup_;
  std::unique_ptr<platform::TestClock> clock_;
};

// The age counts from the date that opens the log: from 2008-01-01 to 2008-03-31 is 90 days (2008
// is a leap year) and the log stays, one day more and it is rotated. A first word that gives no
// real date, or one in the future, rotates it as well.
TEST_F(AssertLogTest, RotationByTheFirstWordOfTheLog) {
  struct Case {
    const char* name;
    const char* firstRecord;  // empty: no log yet
    WORD year, month, day;    // day of writing
    bool rotated;
  } cases[] = {
      {"empty log", "", 2008, 4, 1, false},
      {"90 days old", "2008-01-01 at 10:00 | Successful Run\r\n", 2008, 3, 31, false},
      {"91 days old", "2008-01-01 at 10:00 | Successful Run\r\n", 2008, 4, 1, true},
      {"slashes count as a date", "2008/01/01 at 10:00 | Successful Run\r\n", 2008, 3, 31, false},
      {"future date", "2008-05-01 at 10:00 | Successful Run\r\n", 2008, 4, 1, true},
      {"starts with an error entry", "\r\n____________  Found Error  ____________\r\n", 2008, 4, 1, true},
      {"no such day", "2008-02-30 at 10:00 | Successful Run\r\n", 2008, 3, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without the log of the case before, and with a known backup whose survival
    // shows that nothing was rotated.
    std::remove(log_.c_str());
    Write(backup_, "old backup");
    if (*c.firstRecord) Write(log_, c.firstRecord);
    At(c.year, c.month, c.day);
    KvtReportEvent("x");
    std::string log = Read(log_);
    if (c.rotated) {
      // The backup now holds the old log in place of "old backup", and the new log starts with the
      // report itself.
      EXPECT_EQ(Read(backup_), c.firstRecord);
      EXPECT_EQ(log.rfind("-------------------Event Report Begin", 0), 0u);
    } else {
      EXPECT_EQ(Read(backup_), "old backup");
      // The report was appended behind the old record. For the empty log this comparison holds for
      // any content, so there the backup decides.
      EXPECT_EQ(log.rfind(c.firstRecord, 0), 0u);
    }
  }
}

TEST_F(AssertLogTest, EventReportAndSuccessLineBytes) {
  At(2008, 4, 1, 14, 7);
  RunSuccess();
  KvtReportEvent("Find function selected");
  // Text mode: every "\n" of the records reaches the disk as CR LF, so their "\r\n" becomes CR CR LF.
  EXPECT_EQ(Read(log_),
            "2008-04-01 at 14:07 | Successful Run\r\r\n"
            "-------------------Event Report Begin-----------------\r\r\n"
            "2008-04-01 at 14:07 \r\r\n"
            "Info: Find function selected\r\r\n"
            "-------------------Event Report End-------------------\r\r\n\r\r\n");
}

TEST_F(AssertLogTest, WorkerThreadAssertionLogsAndReturns) {
  At(2008, 4, 1, 14, 7);
  int result = -1;
  std::thread worker([&] {
    KvtDumpStack();
    result = KvtAssert(nullptr, "wavestore/files/sigfile.cpp", 1234);
  });
  // The join must come before result and the log are read, since the worker writes both.
  worker.join();
  EXPECT_EQ(result, 0);
  std::string log = Read(log_);
  std::string head = "\r\n____________  Found Error  ____________\r\n2008-04-01 at 14:07 | Line 1234 | ";
  ASSERT_EQ(log.rfind(head, 0), 0u) << log;
  // No user is asked on a worker thread: a fixed text stands where the dialog's description would,
  // and the call returns 0.
  EXPECT_NE(log.find(" | wavestore/files/sigfile.cpp\r\n(raised on a worker thread)\r\n> Begin Call Stack Output\r\r\n>"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("> End Call Stack Output\r\r\n________________  End  ________________\r\n\r\n"), std::string::npos);
  // An assertion was raised: the success line is not written any more.
  RunSuccess();
  EXPECT_EQ(Read(log_), log);
}

TEST_F(AssertLogTest, ARecordTheDiskCannotTakeIsReportedLost) {
  At(2008, 4, 1);
  const std::string first = "2008-04-01 at 09:00 | Successful Run\r\n";
  Write(log_, first);
  const std::string record = "2008-04-01 at 09:05 | Successful Run\r\n";
  {
    // The first record has 38 bytes, so the limit is 48 and ten bytes of the new record still fit.
    // The limit ends with this block, which lets the last append succeed.
    testsupport::FileSizeLimit limit(first.size() + 10);
    ASSERT_TRUE(limit.Active());
    EXPECT_FALSE(bedrock::AppendToLog(record));
  }
  EXPECT_EQ(Read(log_).substr(0, first.size()), first);
  EXPECT_EQ(Read(log_).size(), first.size() + 10);  // what fitted; the rest is lost
  EXPECT_TRUE(bedrock::AppendToLog(record));
}

TEST(StackDumpFormat, EntriesOneToCountLessTwoEightALine) {
  const void* addresses[30];
  // The addresses are only printed, so they need not point to anything.
  for (int i = 0; i < 30; ++i) addresses[i] = reinterpret_cast<const void*>(static_cast<uintptr_t>(0x1000 + i));
  EXPECT_EQ(bedrock::FormatStackDump(addresses, 0), ">\r\n");
  EXPECT_EQ(bedrock::FormatStackDump(addresses, 2), ">\r\n");
  EXPECT_EQ(bedrock::FormatStackDump(addresses, 3), ">0000000000001001: \r\n");
  std::string full = bedrock::FormatStackDump(addresses, 30);
  std::string expected = ">";
  // The first and the last address are left out: 30 addresses give entries 1 to 28, in lines of 8,
  // 8, 8 and 4. Three addresses leave one entry, two or none leave only the ">".
  for (int i = 1; i <= 28; ++i) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%016X: ", 0x1000 + i);
    expected += entry;
    if (i == 8 || i == 16 || i == 24) expected += "\r\n>";
  }
  expected += "\r\n";
  EXPECT_EQ(full, expected);
}

}  // namespace
