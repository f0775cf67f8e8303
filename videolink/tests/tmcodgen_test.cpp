#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "platform/base/registry.h"
#include "platform/base/sync.h"
#include "platform/base/winfile.h"
#include "testsupport/pseudoterminal.h"
#include "timecodefixture.h"
#include "videolink/record/tmcodgen.h"

namespace {

using timecodetest::g_reports;

// A pseudo-terminal behind "COM1": the generator writes to its device side, the test reads the master.
class SerialTimeCode : public timecodetest::TimeCodeTest {
 protected:
  void SetUp() override {
    TimeCodeTest::SetUp();
    ASSERT_TRUE(m_line.IsOpen());
    m_device_fd = m_line.DeviceDescriptor();
    const std::string name = m_line.DeviceName();
    HKEY ports;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, platform::kSerialPortKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &ports, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(ports, "COM1", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                            static_cast<DWORD>(name.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(ports);
  }
  void TearDown() override {
    if (m_generator.IsActive()) m_generator.Stop();
    if (m_generator.IsOpen()) m_generator.Close();
    TimeCodeTest::TearDown();
  }

  // Reads until `count` bytes have arrived (or the line stays quiet for `quietMs`).
  std::string Read(size_t count, int quietMs = 10000) { return m_line.Read(count, quietMs); }
  // Lets the platform's clock run until the worker's next pass has sent `count` bytes: the worker sets its
  // timer after a pass, so the clock is moved on again while the line stays quiet.
  std::string AdvanceToPass(ULONGLONG milliseconds, size_t count) {
    std::string bytes;
    for (int attempt = 0; attempt < 200 && bytes.size() < count; ++attempt) {
      m_clock->Advance(milliseconds);
      bytes += Read(count - bytes.size(), 50);
    }
    return bytes;
  }
  static std::string Pass(const char* label, const char* date, const char* time) {
    std::string bytes;
    if (label) bytes = std::string("\x10") + label + "\r\x04" + date + "\r";
    return bytes + "\x14" + time + "\r";
  }
  void StartAt(const CSDateTime& time, const char* label) {
    m_device.Set(time);
    ASSERT_TRUE(m_generator.Open(1));
    ASSERT_TRUE(m_generator.Start(&m_device, label));
    EXPECT_TRUE(m_generator.IsActive());
  }

  testsupport::PseudoTerminal m_line;
  int m_device_fd = -1;
  CTimeCodeGenerator m_generator;
};

TEST_F(SerialTimeCode, OpenSetsTheCharacterGeneratorsLineAndHoldsThePort) {
  termios before;
  ASSERT_EQ(tcgetattr(m_device_fd, &before), 0);
  cfsetspeed(&before, B1200);
  before.c_cflag = (before.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB | CRTSCTS;
  before.c_iflag |= IXON | IXOFF;
  ASSERT_EQ(tcsetattr(m_device_fd, TCSANOW, &before), 0);

  ASSERT_TRUE(m_generator.Open(1));
  EXPECT_TRUE(m_generator.IsOpen());
  EXPECT_FALSE(m_generator.IsActive());
  termios after;
  ASSERT_EQ(tcgetattr(m_device_fd, &after), 0);
  EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B9600));
  EXPECT_EQ(after.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(after.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(after.c_iflag & (IXON | IXOFF), 0u);

  // The port is held exclusively: another handle cannot have it, and a second generator fails.
  EXPECT_EQ(CreateFile("COM1", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  CTimeCodeGenerator other;
  EXPECT_FALSE(other.Open(1));
  EXPECT_FALSE(other.IsOpen());
  EXPECT_EQ(g_reports, 0);
  m_generator.Close();
  EXPECT_FALSE(m_generator.IsOpen());
}

TEST_F(SerialTimeCode, APortHeldElsewhereOrOutsideOneToFourFails) {
  HANDLE holder = CreateFile("COM1", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(m_generator.Open(1));
  EXPECT_FALSE(m_generator.IsOpen());
  CloseHandle(holder);
  EXPECT_EQ(g_reports, 0);

  // COM5 has no device behind it here; the number is reported all the same.
  HKEY ports;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, platform::kSerialPortKey, 0, KEY_SET_VALUE, &ports), ERROR_SUCCESS);
  const char missing[] = "/dev/no-such-port";
  ASSERT_EQ(RegSetValueEx(ports, "COM5", 0, REG_SZ, reinterpret_cast<const BYTE*>(missing), sizeof(missing)),
            ERROR_SUCCESS);
  RegCloseKey(ports);
  EXPECT_FALSE(m_generator.Open(5));
  EXPECT_EQ(g_reports, 1);
}

TEST_F(SerialTimeCode, StartPassesAndStopSendTheirBytes) {
  struct Case {
    const char* label;
    CSDateTime start;
    const char* expectedLabel;
    const char* date;
    const char* firstTime;
  };
  const Case cases[] = {
      {"video1", CSDateTime(2024, 3, 5, 12, 59, 30, 0), "VIDEO1", "24,03,05", "12,59,30"},
      {"recording7", CSDateTime(1999, 12, 31, 8, 0, 10, 400), "RECORDIN", "99,12,31", "08,00,10"},
      {"x", CSDateTime(2005, 1, 2, 23, 10, 5, 700), "X", "05,01,02", "23,10,06"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    StartAt(c.start, c.label);
    EXPECT_EQ(Read(2), "\t\r");
    const std::string first = Pass(c.expectedLabel, c.date, c.firstTime);
    EXPECT_EQ(Read(first.size()), first);
    m_generator.Stop();
    EXPECT_FALSE(m_generator.IsActive());
    const std::string stop = std::string("\x03") + c.firstTime + "\r";
    EXPECT_EQ(Read(stop.size()), stop);
    m_generator.Close();
  }
  EXPECT_EQ(g_reports, 0);
}

TEST_F(SerialTimeCode, PassesFallOnSecondThirtyAndTheLabelComesBackEachHour) {
  StartAt(CSDateTime(2024, 3, 5, 12, 59, 30, 0), "video1");
  EXPECT_EQ(Read(2), "\t\r");
  std::string expected = Pass("VIDEO1", "24,03,05", "12,59,30");
  EXPECT_EQ(Read(expected.size()), expected);

  // At second 30 the next pass is due 60 s later: the hour changed, so the label and date come again.
  m_device.Set(CSDateTime(2024, 3, 5, 13, 0, 30, 0));
  expected = Pass("VIDEO1", "24,03,05", "13,00,30");
  EXPECT_EQ(AdvanceToPass(60000, expected.size()), expected);

  // Within the hour only the time.
  m_device.Set(CSDateTime(2024, 3, 5, 13, 1, 30, 0));
  expected = Pass(nullptr, nullptr, "13,01,30");
  EXPECT_EQ(AdvanceToPass(60000, expected.size()), expected);

  // A stop at 10:15:59.600 sends the rounded time with its carry into the minute.
  m_device.Set(CSDateTime(2024, 3, 5, 10, 15, 59, 600));
  m_generator.Stop();
  EXPECT_EQ(Read(10), "\x03" "10,16,00\r");
  EXPECT_EQ(g_reports, 0);
}

TEST_F(SerialTimeCode, ARecordingStartedAtSecond45IsNextStampedAtSecond30) {
  StartAt(CSDateTime(2024, 3, 5, 9, 20, 45, 0), "cam");
  EXPECT_EQ(Read(2), "\t\r");
  std::string expected = Pass("CAM", "24,03,05", "09,20,45");
  EXPECT_EQ(Read(expected.size()), expected);
  const int readsAfterFirst = m_device.reads;

  // 44 s is not enough (the pass is due 90 - 45 = 45 s later); nothing leaves the port.
  m_device.Set(CSDateTime(2024, 3, 5, 9, 21, 30, 0));
  m_clock->Advance(44000);
  EXPECT_EQ(Read(1, 200), "");
  EXPECT_EQ(m_device.reads, readsAfterFirst);
  expected = Pass(nullptr, nullptr, "09,21,30");
  EXPECT_EQ(AdvanceToPass(1000, expected.size()), expected);

  // 23:59:59.600 at stop carries into the next day.
  m_device.Set(CSDateTime(2024, 3, 5, 23, 59, 59, 600));
  m_generator.Stop();
  EXPECT_EQ(Read(10), "\x03" "00,00,00\r");
}

TEST_F(SerialTimeCode, CloseWhileRunningIsReported) {
  StartAt(CSDateTime(2024, 3, 5, 9, 20, 45, 0), "cam");
  Read(2 + Pass("CAM", "24,03,05", "09,20,45").size());
  m_generator.Close();
  EXPECT_EQ(g_reports, 1);
  // The port stays open under the running worker.
  EXPECT_TRUE(m_generator.IsOpen());
}

}  // namespace
