/*
 * Writes login-accounting files into a temporary folder and reads them back through the event log
 * functions as the System log. Boots appear as event 6009 and clean shutdowns as 6006, while
 * logins and run-level changes give no event. The file must be written and selected before the log
 * is opened, since damaged content already fails the open.
 */
#include "platform/base/eventlog.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/base/lasterror.h"
#include "testsupport/loginaccounting.h"
#include "testsupport/tempfolder.h"

namespace {

using testsupport::LoginRecord;
constexpr LoginRecord kBoot = LoginRecord::kBoot, kShutdown = LoginRecord::kShutdown, kLogin = LoginRecord::kLogin,
                      kRunLevel = LoginRecord::kRunLevel;

class SystemEventLog : public ::testing::Test {
 protected:
  void TearDown() override { platform::SetLoginAccountingFile(""); }
  void Write(const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the path is handed over.
    std::ofstream(m_file, std::ios::binary) << bytes;
    platform::SetLoginAccountingFile(m_file);
  }
  // Event ids (low 16 bits) newest first, read with a buffer that grows to the size asked for.
  static std::vector<int> Backwards(HANDLE log) {
    std::vector<int> ids;
    // Room for the bare header is too little, since the source name follows it, so the first read
    // exercises the growing path.
    std::vector<char> buffer(sizeof(EVENTLOGRECORD));
    for (;;) {
      DWORD read = 0, needed = 0;
      if (!ReadEventLog(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0, buffer.data(),
                        static_cast<DWORD>(buffer.size()), &read, &needed)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
        // The failed read did not consume the record; the next turn asks for the same one again.
        buffer.resize(needed);
        continue;
      }
      // One read may deliver several records back to back; Length leads from one to the next.
      for (DWORD at = 0; at < read;) {
        EVENTLOGRECORD r;
        // Copied out because a char buffer promises no alignment for the structure.
        std::memcpy(&r, buffer.data() + at, sizeof r);
        DWORD trailer;
        // The last four bytes of a record repeat its length, which lets a reader walk the buffer
        // from its end.
        std::memcpy(&trailer, buffer.data() + at + r.Length - sizeof trailer, sizeof trailer);
        EXPECT_EQ(trailer, r.Length);
        ids.push_back(static_cast<int>(r.EventID & 0xFFFF));
        at += r.Length;
      }
    }
    // Whatever error ended the loop must be the end of the log, so a real read failure does not
    // pass as a short list.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HANDLE_EOF));
    return ids;
  }
  // The recorder's question: did the previous start end without a clean shutdown?
  static int AbnormalPreviousShutdown(const std::vector<int>& newestFirst) {
    // The first 6009 is the current start. With 6009, 6006 the shutdown is met first and the
    // answer is 0; with 6009, 6009 the second start is met first and the answer is 1. A list that
    // runs out also gives 1.
    bool start = false;
    for (int id : newestFirst) {
      if (id == 6006) return 0;
      if (id == 6009) {
        if (start) return 1;
        start = true;
      }
    }
    return 1;
  }
  // Must stay declared before m_file, whose initializer uses its path.
  testsupport::TempFolder m_temp{"eventlog"};
  std::string m_file = m_temp.path() + "/wtmp";
};

TEST_F(SystemEventLog, StartsAndCleanShutdownsReadBackwards) {
  struct Case {
    std::vector<LoginRecord> records;
    std::vector<int> newestFirst;
    int abnormal;
  };
  // Records are listed oldest first, the expected ids newest first.
  const Case cases[] = {
      {{kBoot, kLogin, kShutdown, kRunLevel, kBoot, kLogin}, {6009, 6006, 6009}, 0},
      {{kBoot, kLogin, kBoot}, {6009, 6009}, 1},
      {{kBoot}, {6009}, 1},
      {{}, {}, 1},
  };
  for (const Case& c : cases) {
    Write(testsupport::LoginAccountingRecords(c.records));
    HANDLE log = OpenEventLog(nullptr, "System");
    ASSERT_NE(log, nullptr);
    std::vector<int> ids = Backwards(log);
    EXPECT_EQ(ids, c.newestFirst);
    EXPECT_EQ(AbnormalPreviousShutdown(ids), c.abnormal);
    EXPECT_TRUE(CloseEventLog(log));
  }
}

TEST_F(SystemEventLog, RecordsInTheSystemsLayoutAndBufferSizes) {
  Write(testsupport::LoginAccountingRecords({kBoot, kShutdown, kBoot}));
  HANDLE log = OpenEventLog(nullptr, "system");
  ASSERT_NE(log, nullptr);
  char small[10];
  DWORD read = 1, needed = 0;
  EXPECT_FALSE(ReadEventLog(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0, small, sizeof small, &read,
                            &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(read, 0u);
  EXPECT_GT(needed, sizeof(EVENTLOGRECORD));
  EXPECT_EQ(needed % 4, 0u);

  // Room for exactly one record gives the newest one whole.
  std::vector<char> one(needed + 10);
  // The ten spare bytes cannot hold a second record, so exactly one comes back although more are
  // waiting.
  ASSERT_TRUE(ReadEventLog(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0, one.data(),
                           static_cast<DWORD>(one.size()), &read, &needed));
  ASSERT_GE(read, sizeof(EVENTLOGRECORD));
  EVENTLOGRECORD r;
  std::memcpy(&r, one.data(), sizeof r);
  EXPECT_EQ(read, r.Length);
  // Numbers count from the oldest record, so the newest of three is 3.
  EXPECT_EQ(r.RecordNumber, 3u);
  EXPECT_EQ(r.EventID & 0xFFFF, 6009u);
  EXPECT_EQ(r.TimeGenerated, 1700000180u);
  EXPECT_STREQ(one.data() + sizeof r, "EventLog");
  EXPECT_TRUE(CloseEventLog(log));

  // Only the local System log; bytes that are not whole records fail the open.
  EXPECT_EQ(OpenEventLog(nullptr, "Application"), nullptr);
  EXPECT_EQ(OpenEventLog("\\\\elsewhere", "System"), nullptr);
  // A single extra byte makes the size no multiple of the record size.
  Write(testsupport::LoginAccountingRecords({kBoot}) + "x");
  EXPECT_EQ(OpenEventLog(nullptr, "System"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_EVENTLOG_FILE_CORRUPT));
}

}  // namespace
