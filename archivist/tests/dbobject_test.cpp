// Catalogue object ids and the record base.
#include "archivist/catalog/database/dbobject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/database/lastdbobjid.h"
#include "archivist/testsupport/catalogtest.h"
#include "platform/base/sync.h"
#include "platform/base/sysinfo.h"
#include "platform/base/systime.h"
#include "testsupport/childprocess.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"

namespace {

// A computer with a given adapter (or none) and machine identity.
class Workstation : public platform::SystemInfo {
 public:
  // Without an adapter the caller's buffer is left as it was, so the return value has to be looked
  // at first.
  bool AdapterAddress(BYTE address[6]) override {
    if (!hasAdapter) return false;
    std::copy(adapter, adapter + 6, address);
    return true;
  }
  std::string MachineIdentity() override { return identity; }

  // Tests change these fields while the object is installed, and the next id follows them. The six
  // address bytes, written as hex digits, are the 000C29ABCDEF that starts the ids expected below.
  bool hasAdapter = true;
  BYTE adapter[6] = {0x00, 0x0C, 0x29, 0xAB, 0xCD, 0xEF};
  std::string identity = "0123456789abcdef0123456789abcdef";
};

class DbObjId : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Shared());
    // The leading 2 is the set-group-id bit: files made in the folder take the folder's group,
    // which is how the last-id file comes to be shared by that group.
    std::filesystem::permissions(Shared(), std::filesystem::perms(02770));
    platform::SetSystemInfo(&m_workstation);
  }
  // The platform was given the address of m_workstation, so it has to be detached here, before the
  // fixture's members are destroyed.
  void TearDown() override {
    platform::SetClock(nullptr);
    platform::SetSystemInfo(nullptr);
  }
  std::string Shared() const { return m_temp / "global"; }
  std::string LastIdFile() const { return Shared() + "/file-NewDbObjId"; }

  // m_temp must stay the first member: m_global is built from its path, and Shared() leads to the
  // same folder.
  testsupport::TempFolder m_temp{"dbobjid"};
  testsupport::ScopedVariable m_global{"QUILMARA_GLOBAL_DIR", m_temp / "global"};
  Workstation m_workstation;
  cattest::ReportCounter m_reports;
};

TEST_F(DbObjId, AdapterAndLocalTimeMakeTheIdAndEveryIdIsLaterThanTheLast) {
  // Local time one hour ahead of UTC.
  platform::TestClock clock(CSDateTime(2007, 3, 5, 13, 7, 9, 42), 3600);
  platform::SetClock(&clock);
  // An id is the adapter's 12 hex digits and 17 digits of local time down to the millisecond, 29
  // characters in all. Here 13:07:09.042 UTC and the offset of 3600 seconds give 14:07:09.042, so
  // the time part is 20070305140709042.
  EXPECT_STREQ(CKorvantaDatabase::GetNewDbObjId(), "000C29ABCDEF20070305140709042");
  // The clock stands: the next millisecond is taken.
  EXPECT_STREQ(CKorvantaDatabase::GetNewDbObjId(), "000C29ABCDEF20070305140709043");
  // 42 and 5 make 47 milliseconds, which is past the 43 last given out, so the clock's own time is
  // used again.
  clock.Advance(5);
  EXPECT_STREQ(CKorvantaDatabase::GetNewDbObjId(), "000C29ABCDEF20070305140709047");
  // Summer time ends: the local clock goes back an hour.
  clock.SetLocalOffset(0);
  // The local clock now reads 13:07:09.047, an hour before the last id. The id is therefore the
  // last one plus a millisecond, 14:07:09.048; following the clock would break the rising order.
  EXPECT_STREQ(CKorvantaDatabase::GetNewDbObjId(), "000C29ABCDEF20070305140709048");
  // A month boundary is crossed by counting on from the last id.
  testsupport::WriteBytes(LastIdFile(), "000C29ABCDEF20070331235959999");
  // The clock still stands on 5 March, so the later time in the file wins, and one millisecond
  // after 31 March 23:59:59.999 is 1 April 00:00:00.000.
  EXPECT_STREQ(CKorvantaDatabase::GetNewDbObjId(), "000C29ABCDEF20070401000000000");
  // The file is shared by the suite's users, the folder's group, and by nobody else.
  EXPECT_EQ(std::filesystem::status(LastIdFile()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0660));
  EXPECT_EQ(testsupport::ReadBytes(LastIdFile()), "000C29ABCDEF20070401000000000");
  EXPECT_EQ(m_reports.Reports(), 0);
}

TEST_F(DbObjId, DamagedLastIdLeavesTheClockToDecide) {
  platform::TestClock clock(CSDateTime(2007, 3, 5, 14, 7, 9, 42));
  platform::SetClock(&clock);
  for (const char* damaged : {"", "000C29ABCDEF2007030514070", "000C29ABCDEF2099133114070904x",
                              "000C29ABCDEF20991301140709042", "000C29ABCDEF20990230140709042",
                              "000C29ABCDEF20990101240709042", "0000000000000000000000000000000000"}) {
    // Several of these texts carry a date in 2099, so taking one as the last id would show at once
    // as an id from that year. Each round overwrites the id made in the round before, which is why
    // the same millisecond comes out every time.
    testsupport::WriteBytes(LastIdFile(), damaged);
    EXPECT_STREQ(CKorvantaDatabase::GetNewDbObjId(), "000C29ABCDEF20070305140709042") << damaged;
  }
}

TEST_F(DbObjId, WithoutAdapterTheMachineIdentityNamesTheWorkstation) {
  platform::TestClock clock(CSDateTime(2007, 3, 5, 14, 7, 9, 42));
  platform::SetClock(&clock);
  m_workstation.hasAdapter = false;
  auto prefix = [] {
    const std::string id = CKorvantaDatabase::GetNewDbObjId().GetString();
    // The last 17 characters are the time, which differs from call to call; what is left names the
    // workstation and must stay the same until the identity changes.
    return id.substr(0, id.size() - 17);
  };
  const std::string first = prefix();
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first.find_first_not_of("0123456789"), std::string::npos) << first;
  EXPECT_EQ(prefix(), first);
  m_workstation.identity = "fedcba9876543210fedcba9876543210";
  EXPECT_NE(prefix(), first);
}

TEST_F(DbObjId, WithoutTheSharedFolderIdsStillIncreaseAndTheFaultIsReportedOnce) {
  // This overrides the fixture's folder variable until the test ends. As the clock stands still,
  // the second id can be the greater one only by counting on from the first, and both calls
  // together give a single report.
  testsupport::ScopedVariable missing("QUILMARA_GLOBAL_DIR", m_temp / "missing");
  platform::TestClock clock(CSDateTime(2007, 3, 5, 14, 7, 9, 42));
  platform::SetClock(&clock);
  const CString first = CKorvantaDatabase::GetNewDbObjId();
  const CString second = CKorvantaDatabase::GetNewDbObjId();
  EXPECT_LT(std::string(first.GetString()), std::string(second.GetString()));
  EXPECT_EQ(m_reports.Reports(), 1);
}

// Another process that holds the machine-wide lock and does not let go costs a wait of ten seconds on the
// platform's clock and the catalogue's error; the id is made all the same, and the next one after the holder
// let go takes the lock again.
TEST_F(DbObjId, AHeldLockGivesTheCataloguesErrorNotAHang) {
  platform::TestClock clock(CSDateTime(2007, 3, 5, 14, 7, 9, 42));
  platform::SetClock(&clock);
  testsupport::ChildProcess holder;
  ASSERT_TRUE(holder.Start([] {
    // TRUE asks for ownership at once, but that is granted only if the call creates the mutex.
    // ERROR_SUCCESS tells a new mutex from one that was already there, where the child would hold
    // nothing.
    HANDLE mutex = CreateMutex(nullptr, TRUE, "Global\\NewDbObjId");
    testsupport::TellParent(mutex && GetLastError() == ERROR_SUCCESS ? "held" : "not held");
    // The child keeps the lock until the parent sends its message, and then ends.
    testsupport::AwaitParent();
    return 0;
  }));
  std::string message;
  ASSERT_TRUE(holder.Receive(&message));
  ASSERT_EQ(message, "held");

  // The id is made on a second thread because that call blocks on the lock, while this thread has
  // to move the test clock on. At 2000 milliseconds a step, the ten seconds are over after about
  // five rounds.
  std::promise<std::string> made;
  std::future<std::string> id = made.get_future();
  std::thread writer([&made] { made.set_value(CKorvantaDatabase::GetNewDbObjId().GetString()); });
  // The wait's end is an event of the test clock: advanced until the id comes.
  while (id.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) clock.Advance(2000);
  writer.join();
  const std::string first = id.get();
  EXPECT_EQ(first.size(), 29u);
  EXPECT_EQ(first.substr(0, 12), "000C29ABCDEF");
  EXPECT_EQ(m_reports.Reports(), 1);
  // An id made without the lock must not be written down, since the file belongs to whoever holds
  // the lock.
  EXPECT_FALSE(std::filesystem::exists(LastIdFile())) << "made without the lock";

  ASSERT_TRUE(holder.Send("let go"));
  // The holder must have ended before the next id is asked for, or that call would wait for the
  // lock again. The report count staying at 1 shows that this time it got through.
  EXPECT_TRUE(holder.Wait(std::chrono::seconds(30)).Succeeded());
  const std::string next = CKorvantaDatabase::GetNewDbObjId().GetString();
  EXPECT_EQ(testsupport::ReadBytes(LastIdFile()), next);
  EXPECT_EQ(m_reports.Reports(), 1);
}

TEST_F(DbObjId, ProcessesCallingAtOnceGetDifferentIncreasingIds) {
  constexpr int kProcesses = 4;
  constexpr int kIds = 500;
  std::vector<std::unique_ptr<testsupport::ChildProcess>> children;
  for (int i = 0; i < kProcesses; ++i) {
    children.push_back(std::make_unique<testsupport::ChildProcess>());
    ASSERT_TRUE(children.back()->Start([] {
      // Each child waits here until all of them have been started, so that their calls really
      // overlap.
      testsupport::AwaitParent();
      std::string ids;
      for (int n = 0; n < kIds; ++n) ids += std::string(CKorvantaDatabase::GetNewDbObjId().GetString()) + "\n";
      testsupport::TellParent(ids);
      return 0;
    }));
  }
  for (auto& child : children) ASSERT_TRUE(child->Send("go"));
  std::set<std::string> all;
  for (auto& child : children) {
    std::string message;
    ASSERT_TRUE(child->Receive(&message));
    std::istringstream lines(message);
    std::string id, previous;
    int count = 0;
    while (std::getline(lines, id)) {
      EXPECT_EQ(id.size(), 29u);
      // Comparing as text gives the order in time, because the ids of one child share their prefix
      // and have a fixed width. The empty previous of the first round is less than any id.
      EXPECT_LT(previous, id);
      previous = id;
      all.insert(id);
      ++count;
    }
    EXPECT_EQ(count, kIds);
    EXPECT_TRUE(child->Wait(std::chrono::seconds(30)).Succeeded());
  }
  // The set drops duplicates, so 4 times 500 ids leave 2000 entries only if no two processes were
  // given the same one.
  EXPECT_EQ(all.size(), static_cast<size_t>(kProcesses * kIds));
}

// The time is read from the last 17 characters; the prefix may be hex digits, other digits or
// nothing. 29 February passes in 2024 and fails in 2023, and year 0, 16 digits, a stray character
// and a doubled prefix are refused too.
TEST(LastDbObjId, OnlyAWholeIdWithAValidTimeIsRead) {
  struct Case {
    const char* text;
    bool valid;
    CSDateTime time;
  } cases[] = {
      {"000C29ABCDEF20070305140709042", true, CSDateTime(2007, 3, 5, 14, 7, 9, 42)},
      {"123420240229235959999", true, CSDateTime(2024, 2, 29, 23, 59, 59, 999)},
      {"00010101000000000", true, CSDateTime(1, 1, 1, 0, 0, 0, 0)},
      {"20230229000000000", false, {}},
      {"0000010100000000", false, {}},
      {"00000101000000000", false, {}},
      {"2007030514070904-", false, {}},
      {"000C29ABCDEF000C29ABCDEF20070305140709042", false, {}},
  };
  for (const Case& c : cases) {
    LONGLONG ms = -1;
    const std::string text = c.text;
    EXPECT_EQ(catalogue::ParseLastDbObjId(reinterpret_cast<const BYTE*>(text.data()), text.size(), &ms), c.valid)
        << text;
    if (!c.valid) continue;
    SYSTEMTIME back{};
    // Turning the milliseconds back into a calendar time checks both directions at once, down to
    // the year 1.
    catalogue::MillisecondsToLocalTime(ms, &back);
    EXPECT_EQ(CSDateTime(back), c.time) << text;
    EXPECT_EQ(back.wMilliseconds, c.time.GetMilliSecond()) << text;
  }
}

// A record that lets the test change what only records and their sets change.
class Record : public CDbObject {
 public:
  using CDbObject::SetDbObjCreated;
  using CDbObject::SetDbObjId;
  using CDbObject::SetDbObjModified;
};

TEST_F(DbObjId, RecordBaseStampsTheModificationTime) {
  platform::TestClock clock(CSDateTime(2007, 3, 5, 14, 7, 9, 42));
  platform::SetClock(&clock);
  const CSDateTime start(2007, 3, 5, 14, 7, 9, 42);
  Record record;
  EXPECT_EQ(record.HasDbObjId(), 0);
  EXPECT_STREQ(record.GetDbObjId(), "");
  EXPECT_EQ(record.GetDbObjCreated(), start);
  EXPECT_EQ(record.GetDbObjModified(), start);

  // The clock moves a second before each change, so every stamp below can be traced to the setter
  // that made it.
  clock.Advance(1000);
  const std::string longest(32, '7');
  record.SetDbObjId(longest.c_str());
  EXPECT_EQ(m_reports.Reports(), 0);
  EXPECT_EQ(record.HasDbObjId(), 1);
  EXPECT_EQ(record.GetDbObjModified(), CSDateTime(2007, 3, 5, 14, 7, 10, 42));
  // 32 characters are the longest id taken without a report; the 33rd raises one, but the text is
  // kept uncut.
  const std::string tooLong(33, '7');
  record.SetDbObjId(tooLong.c_str());
  EXPECT_EQ(m_reports.Reports(), 1);
  EXPECT_STREQ(record.GetDbObjId(), tooLong.c_str()) << "kept after the report";

  clock.Advance(1000);
  // Setting the creation time counts as a change too: the modification stamp moves to the clock's
  // 14:07:11.042.
  record.SetDbObjCreated("2001-02-03 04:05:06");
  EXPECT_EQ(record.GetDbObjCreated(), CSDateTime(2001, 2, 3, 4, 5, 6, 0));
  EXPECT_EQ(record.GetDbObjModified(), CSDateTime(2007, 3, 5, 14, 7, 11, 42));

  clock.Advance(1000);
  // This setter alone takes the stamp from its argument and not from the clock, and it leaves the
  // id and the creation time as they are.
  record.SetDbObjModified("2002-03-04 05:06:07");
  EXPECT_EQ(record.GetDbObjModified(), CSDateTime(2002, 3, 4, 5, 6, 7, 0));
  EXPECT_EQ(record.GetDbObjCreated(), CSDateTime(2001, 2, 3, 4, 5, 6, 0));
  EXPECT_STREQ(record.GetDbObjId(), tooLong.c_str());

  // A copied record carries the id and the stamp along, whereas assigning one CDatabaseInfo to
  // another keeps the target's id.
  Record copy(record);
  EXPECT_STREQ(copy.GetDbObjId(), record.GetDbObjId());
  EXPECT_EQ(copy.GetDbObjModified(), record.GetDbObjModified());
}

}  // namespace
