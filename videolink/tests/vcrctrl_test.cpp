// The VCR time-code generator: the user bits of a time and back, the driver protocol against the simulated
// VCR driver (messages, records, refusals) and the driver's keys in "VcrControl.Ini".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mpxfixture.h"
#include "platform/base/privateprofile.h"
#include "simvcrsetup.h"
#include "testsupport/tempfolder.h"
#include "timecodefixture.h"
#include "videolink/record/vcrctrl.h"

namespace {

using timecodetest::g_reports;

// The user bits are the milliseconds since midnight and hold no date, so decoding needs a
// reference time to find the day.
TEST(VcrUserBits, TimesOfDayAndTheirDecoding) {
  struct Code {
    CSDateTime time;
    DWORD bits;
  };
  // For 12:34:56.789 the sum is 43200000 + 2040000 + 56000 + 789 = 45296789. The last millisecond
  // of a day gives 86399999.
  const Code codes[] = {
      {CSDateTime(2024, 3, 1, 0, 1, 0, 0), 60000},
      {CSDateTime(2024, 3, 1, 23, 59, 59, 999), 86399999},
      {CSDateTime(2024, 3, 1, 12, 34, 56, 789), 45296789},
  };
  for (const Code& c : codes) EXPECT_EQ(CVcrBase::CodeUserBits(c.time), c.bits);

  struct Decode {
    DWORD bits;
    CSDateTime reference, expected;
  };
  // 3600000 is 01:00. Against a reference of 23:30 that is earlier in the day, so the date moves
  // on by one; against 00:30 it stays. A time equal to the reference keeps its day, and the step
  // also carries over the end of a year.
  const Decode decodes[] = {
      // Earlier in the day than the reference: the day after.
      {3600000, CSDateTime(2024, 3, 1, 23, 30, 0, 0), CSDateTime(2024, 3, 2, 1, 0, 0, 0)},
      {3600000, CSDateTime(2024, 3, 1, 0, 30, 0, 0), CSDateTime(2024, 3, 1, 1, 0, 0, 0)},
      {45296789, CSDateTime(2024, 12, 31, 23, 0, 0, 0), CSDateTime(2025, 1, 1, 12, 34, 56, 789)},
      {45296789, CSDateTime(2024, 3, 1, 12, 34, 56, 789), CSDateTime(2024, 3, 1, 12, 34, 56, 789)},
  };
  for (const Decode& d : decodes) {
    // The argument works both ways: it goes in as the reference and comes back as the decoded
    // time.
    CSDateTime time = d.reference;
    CVcrBase::VcrToSdtTime(d.bits, time);
    EXPECT_TRUE(time == d.expected) << d.bits << " -> day " << time.GetDay() << " hour " << time.GetHour();
    EXPECT_EQ(time.GetMilliSecond(), d.expected.GetMilliSecond());
  }
}

// Each test gets its own simulated driver, installed in a temporary folder; m_path names it for
// the generator, for its refusals and for its log. Clock, device and report count come from
// TimeCodeTest.
class VcrTimeCode : public timecodetest::TimeCodeTest {
 protected:
  void SetUp() override {
    TimeCodeTest::SetUp();
    m_path = simvcr::Install(m_folder.path());
  }
  void TearDown() override {
    if (m_generator.Active()) {
      // Refusals are lifted first: a refused 290 would leave the generator active, and Close fails
      // while the worker runs. All this happens before the base class takes the test clock away.
      simvcr::Refuse(m_path, "");
      m_generator.StopTimeSync();
    }
    if (m_generator.Opened()) m_generator.Close();
    TimeCodeTest::TearDown();
  }
  // Lets the platform's clock run until the driver has received `count` messages in all.
  std::vector<simvcr::Entry> AdvanceUntil(size_t count, ULONGLONG milliseconds) {
    std::vector<simvcr::Entry> log = simvcr::Log(m_path);
    // At most 400 waits of 25 ms, about 10 s. When the messages do not come, the shorter log is
    // returned, so a caller that indexes it must check the size first.
    for (int attempt = 0; attempt < 400 && log.size() < count; ++attempt) {
      // With 0 the clock stands still and the loop only gives the worker thread time to send what
      // is already due.
      if (milliseconds) m_clock->Advance(milliseconds);
      WaitBriefly();
      log = simvcr::Log(m_path);
    }
    return log;
  }
  static void WaitBriefly() {
    // Nobody sets this event, so the lock below ends by its timeout.
    CEvent never(FALSE, FALSE);
    CSingleLock lock(&never, FALSE);
    lock.Lock(25);  // the platform's waits keep real time
  }

  testsupport::TempFolder m_folder{"vcrtc"};
  std::string m_path;
  CVcrTimeCodeGenerator m_generator;
};

TEST_F(VcrTimeCode, TimeSyncTellsTheDriverTheDeviceClockAtEachPass) {
  ASSERT_TRUE(m_generator.Open(m_path.c_str()));
  EXPECT_TRUE(m_generator.Opened());
  EXPECT_FALSE(m_generator.Active());
  m_device.Set(CSDateTime(2024, 3, 5, 12, 0, 10, 250));
  ASSERT_TRUE(m_generator.StartTimeSync(&m_device, 42));
  EXPECT_TRUE(m_generator.Active());
  // The first pass comes right after the start, without the clock being moved: open, start and one
  // record make three.
  std::vector<simvcr::Entry> log = AdvanceUntil(3, 0);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].message, AVDEV_OPEN);
  EXPECT_EQ(log[1].message, AVDEV_START_TIMESYNC);
  // 12:00:10.250 is 43200000 + 10250 ms.
  EXPECT_EQ(log[1].timeOfDay, 43210250u);
  EXPECT_EQ(log[1].value, 42u);
  EXPECT_EQ(log[1].text1, "");
  EXPECT_EQ(log[1].text2, "");
  EXPECT_EQ(log[2].message, AVDEV_SET_RECDATA);
  EXPECT_EQ(log[2].timeOfDay, 43210250u);

  // The next pass falls on second 30: 20 s later.
  m_device.Set(CSDateTime(2024, 3, 5, 12, 0, 30, 0));
  log = AdvanceUntil(4, 20000);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[3].message, AVDEV_SET_RECDATA);
  EXPECT_EQ(log[3].timeOfDay, 43230000u);
  EXPECT_EQ(log[3].value, 42u);

  ASSERT_TRUE(m_generator.StopTimeSync());
  EXPECT_FALSE(m_generator.Active());
  ASSERT_TRUE(m_generator.Close());
  EXPECT_FALSE(m_generator.Opened());
  log = simvcr::Log(m_path);
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[4].message, AVDEV_STOP_TIMESYNC);
  EXPECT_EQ(log[4].parameter, 1);
  EXPECT_EQ(log[5].message, AVDEV_CLOSE);
  EXPECT_EQ(g_reports, 0);
}

// The driver logs a refused message like any other, so the waits below count refused ones too.
// Refuse takes the message numbers to turn down, and an empty text accepts everything again.
TEST_F(VcrTimeCode, RefusalsLeaveTheObjectAsItWas) {
  // A refused 100 frees the library again.
  simvcr::Refuse(m_path, "100");
  EXPECT_FALSE(m_generator.Open(m_path.c_str()));
  EXPECT_FALSE(m_generator.Opened());
  simvcr::Refuse(m_path, "");
  ASSERT_TRUE(m_generator.Open(m_path.c_str()));

  // A refused 200: no worker, not active.
  simvcr::Refuse(m_path, "200");
  EXPECT_FALSE(m_generator.StartTimeSync(&m_device, 1));
  EXPECT_FALSE(m_generator.Active());

  // A refused 290 keeps time sync running in the driver; the next start sends no 200.
  simvcr::Refuse(m_path, "290");
  ASSERT_TRUE(m_generator.StartTimeSync(&m_device, 2));
  // The log then holds 100, 100, 200, 200, 210. Waiting for the pass before each stop keeps the
  // order of messages fixed for the comparison at the end.
  AdvanceUntil(5, 0);
  EXPECT_FALSE(m_generator.StopTimeSync());
  EXPECT_TRUE(m_generator.Active());
  simvcr::Refuse(m_path, "");
  ASSERT_TRUE(m_generator.StartTimeSync(&m_device, 3));
  // The refused 290 was the sixth message and the new worker's 210 is the seventh.
  AdvanceUntil(7, 0);
  EXPECT_TRUE(m_generator.StopTimeSync());
  EXPECT_FALSE(m_generator.Active());

  // A close while the worker runs is reported and refused: the worker still calls the driver.
  ASSERT_TRUE(m_generator.StartTimeSync(&m_device, 4));
  // Number 10 is the 210 of this start, after the 290 that ended the last one and a new 200, which
  // is sent again because that stop was accepted.
  AdvanceUntil(10, 0);
  EXPECT_FALSE(m_generator.Close());
  EXPECT_EQ(g_reports, 1);
  EXPECT_TRUE(m_generator.Opened());
  EXPECT_TRUE(m_generator.StopTimeSync());
  // Set back so that the check at the end covers only what follows the intended report.
  g_reports = 0;

  // A refused 190 keeps the library.
  simvcr::Refuse(m_path, "190");
  EXPECT_FALSE(m_generator.Close());
  EXPECT_TRUE(m_generator.Opened());
  simvcr::Refuse(m_path, "");
  EXPECT_TRUE(m_generator.Close());
  // Both 190s belong to the last two closes; the close tried while the worker ran sent nothing.
  EXPECT_EQ(simvcr::Messages(m_path),
            (std::vector<int>{100, 100, 200, 200, 210, 290, 210, 290, 200, 210, 290, 190, 190}));
  // Entry 6 is the pass after the restart. It carries 3, the value of the new start, although no
  // 200 told the driver about it.
  EXPECT_EQ(simvcr::Log(m_path)[6].value, 3u);
  EXPECT_EQ(g_reports, 0);
}

TEST_F(VcrTimeCode, InfoStatusAndConfigurePassTheCallersRecords) {
  ASSERT_TRUE(m_generator.Open(m_path.c_str()));
  // Made-up addresses that the test never reads through; they only have to turn up unchanged as
  // the parameters in the driver's log.
  auto* info = reinterpret_cast<tagAVDEVINFO*>(0x1000);
  auto* status = reinterpret_cast<tagAVDEVSTATUS*>(0x2000);
  auto* parent = reinterpret_cast<HWND>(0x3000);
  EXPECT_TRUE(m_generator.Info(info));
  EXPECT_TRUE(m_generator.Configure(parent));
  // Status only while active: otherwise reported and not sent.
  EXPECT_FALSE(m_generator.Status(status));
  EXPECT_EQ(g_reports, 1);
  ASSERT_TRUE(m_generator.StartTimeSync(&m_device, 0));
  // Five messages: 100, 110, 130, 200 and 210. The status call made too early is not among them.
  AdvanceUntil(5, 0);
  EXPECT_TRUE(m_generator.Status(status));
  simvcr::Refuse(m_path, "110,120,130");
  EXPECT_FALSE(m_generator.Info(info));
  EXPECT_FALSE(m_generator.Status(status));
  EXPECT_FALSE(m_generator.Configure(parent));

  std::vector<std::pair<int, intptr_t>> sent;
  for (const simvcr::Entry& e : simvcr::Log(m_path))
    if (e.message >= 110 && e.message <= 130) sent.emplace_back(e.message, e.parameter);
  // The first three were accepted and the last three refused; a refused call reaches the driver
  // with its record all the same.
  EXPECT_EQ(sent, (std::vector<std::pair<int, intptr_t>>{
                      {110, 0x1000}, {130, 0x3000}, {120, 0x2000}, {110, 0x1000}, {120, 0x2000}, {130, 0x3000}}));
}

TEST_F(VcrTimeCode, TheDriverKeysLiveInVcrControlIni) {
  const std::string ini = vltest::UserSettingsFolder() + "VcrControl.Ini";
  // A file of another major version starts again from the defaults.
  WritePrivateProfileString("Version", "Major", "2", ini.c_str());
  // A name from the old version, which must not survive the reset to the defaults.
  WritePrivateProfileString("VCR Device Selection", "VCR Time Code Name", "Old", ini.c_str());
  CString name, dll;
  CVcrTimeCodeGenerator::LoadDeviceName(name);
  CVcrTimeCodeGenerator::LoadDllName(dll);
  EXPECT_EQ(name, "None");
  EXPECT_EQ(dll, "");
  // Loading has also written the current major version back to the file.
  EXPECT_EQ(GetPrivateProfileInt("Version", "Major", 0, ini.c_str()), 1u);
  // Without a library named there is nothing to open.
  EXPECT_FALSE(m_generator.Open(nullptr));

  CVcrTimeCodeGenerator::SaveDeviceName("Studiorekorder");
  CVcrTimeCodeGenerator::SaveDllName(m_path.c_str());
  CVcrTimeCodeGenerator::LoadDeviceName(name);
  CVcrTimeCodeGenerator::LoadDllName(dll);
  EXPECT_EQ(name, "Studiorekorder");
  EXPECT_EQ(dll, m_path.c_str());
  char stored[512] = {};
  GetPrivateProfileString("VCR Device Selection", "VCR Time Code DLL", "", stored, sizeof stored, ini.c_str());
  EXPECT_EQ(std::string(stored), m_path);

  // A null path means the library named in the settings. The single 100 shows that this open
  // reached the driver and the earlier one, with no name saved, did not.
  ASSERT_TRUE(m_generator.Open(nullptr));
  EXPECT_EQ(simvcr::Messages(m_path), (std::vector<int>{100}));
}

}  // namespace
