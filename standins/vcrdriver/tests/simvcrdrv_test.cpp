// The simulated VCR driver on its own: its log of messages and records, and the messages it refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/module.h"
#include "simvcrsetup.h"
#include "testsupport/tempfolder.h"
#include "videolink/record/vcrctrl.h"

namespace {

// Loads the installed copy by its path and calls it through its exported entry point, then judges
// it by the return values and by the log file read back from beside the library.
class SimulatedVcrDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    m_path = simvcr::Install(m_folder.path());
    m_library = LoadLibrary(m_path.c_str());
    ASSERT_NE(m_library, nullptr);
    m_entry = reinterpret_cast<AVDEVICEDRIVERPROC>(GetProcAddress(m_library, AVDEV_ENTRY_NAME));
    ASSERT_NE(m_entry, nullptr);
  }
  // Runs even when an assertion in SetUp has failed, so the handle may still be null here.
  void TearDown() override {
    if (m_library) FreeLibrary(m_library);
  }

  testsupport::TempFolder m_folder{"simvcr"};
  std::string m_path;
  HMODULE m_library = nullptr;
  AVDEVICEDRIVERPROC m_entry = nullptr;
};

TEST_F(SimulatedVcrDriver, LogsEachMessageWithItsRecord) {
  tagAVDEVRECINFO record{};
  record.dwTimeOfDay = 45296789;
  record.dwUserValue = 7;
  std::snprintf(record.szText1, sizeof record.szText1, "%s", "tape 1");
  std::memcpy(record.szText2, "twelve bytes", 12);  // no terminator: cut at the field's end
  EXPECT_EQ(m_entry(AVDEV_OPEN, nullptr), 0);
  EXPECT_EQ(m_entry(AVDEV_START_TIMESYNC, &record), 0);
  // Message 290 carries no record, so the driver logs this pointer only as a number and does not
  // dereference it; that is why a bare 1 can be passed.
  EXPECT_EQ(m_entry(AVDEV_STOP_TIMESYNC, reinterpret_cast<void*>(1)), 0);

  const std::vector<simvcr::Entry> log = simvcr::Log(m_path);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].message, AVDEV_OPEN);
  EXPECT_FALSE(log[0].hasRecord);
  EXPECT_EQ(log[1].message, AVDEV_START_TIMESYNC);
  ASSERT_TRUE(log[1].hasRecord);
  EXPECT_EQ(log[1].timeOfDay, 45296789u);
  EXPECT_EQ(log[1].value, 7u);
  EXPECT_EQ(log[1].text1, "tape 1");
  EXPECT_EQ(log[1].text2, "twelve bytes");
  EXPECT_EQ(log[2].message, AVDEV_STOP_TIMESYNC);
  EXPECT_EQ(log[2].parameter, 1);
}

TEST_F(SimulatedVcrDriver, RefusesTheMessagesItIsToldOf) {
  // The driver reads its settings at every message, so a new list takes effect on the library
  // already loaded.
  simvcr::Refuse(m_path, "110,290");
  for (int message : {AVDEV_OPEN, AVDEV_INFO, AVDEV_CONFIGURE, AVDEV_STOP_TIMESYNC, AVDEV_CLOSE}) {
    SCOPED_TRACE(message);
    EXPECT_EQ(m_entry(message, nullptr), message == AVDEV_INFO || message == AVDEV_STOP_TIMESYNC ? 1 : 0);
  }
  simvcr::Refuse(m_path, "");
  EXPECT_EQ(m_entry(AVDEV_STOP_TIMESYNC, nullptr), 0);
  // Refused messages appear too, because the driver logs before it consults the list; the last 290
  // is the call made after the list was replaced.
  EXPECT_EQ(simvcr::Messages(m_path), (std::vector<int>{100, 110, 130, 290, 190, 290}));
}

}  // namespace
