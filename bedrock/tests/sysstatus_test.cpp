/*
 * Checks the status records that SysStatus keeps: how Put recycles slots, how the readers hand
 * back code and text, and what a dump looks like. The calls are static, so records outlive a test
 * and are still there in the next one; cases that depend on the full contents therefore put 25
 * records themselves. GetLast starts a walk at the newest record, and each successful GetPrev goes
 * one older.
 */
#include "bedrock/sysstatus.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

#include "platform/base/systime.h"
#include "testsupport/tempfolder.h"

namespace {

// Puts 25 records so that every slot holds a known code and text.
void Fill(const char* prefix) {
  for (int i = 0; i < 25; ++i) SysStatus::Put(0x80020000u + static_cast<DWORD>(i), (prefix + std::to_string(i)).c_str());
}

TEST(SysStatusTest, GetPrevWalksTwentyFourOlderRecordsThenStops) {
  Fill("r");
  DWORD code = 1;
  std::string text;
  SysStatus::GetLast(&code, &text);
  // The last put of Fill has i = 24, which is 0x18.
  EXPECT_EQ(code, 0x80020018u);
  EXPECT_EQ(text, "r24");
  int steps = 0;
  while (SysStatus::GetPrev(&code, &text)) ++steps;
  EXPECT_EQ(steps, 24);
  EXPECT_EQ(code, 0x80020000u);  // the oldest, from the last successful call
  EXPECT_EQ(SysStatus::GetPrev(&code, &text), 0);
}

TEST(SysStatusTest, TheTwentySixthPutDropsTheFirst) {
  SysStatus::Put(0x80070105u, "first");
  Fill("x");
  std::string text;
  // The fill's codes share bit 0x20000 with 0x70000, so a result of 0 also needs the facility
  // compared as a whole, not tested for a common bit.
  EXPECT_EQ(SysStatus::GetSpecific(0x70000, &text), 0);
}

TEST(SysStatusTest, GetSpecificMatchesTheFacilityBits) {
  Fill("y");
  SysStatus::Put(0x80070101u, "Anmeldung fehlgeschlagen");
  SysStatus::Put(0x80020001u, "repository");
  char buffer[64];
  ASSERT_EQ(SysStatus::GetSpecific(0x70000, buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "Anmeldung fehlgeschlagen");
  EXPECT_EQ(SysStatus::GetSpecific(0x90000, buffer, sizeof buffer), 0);
  // A lookup does not move the browse cursor.
  DWORD code;
  SysStatus::GetLast(&code, nullptr, 0);
  ASSERT_EQ(SysStatus::GetPrev(&code, nullptr, 0), 1);
  EXPECT_EQ(code, 0x80070101u);
}

// The repository puts its results without a text; such a record must not show the text of the record it
// recycled (here a failed log-on's).
TEST(SysStatusTest, ARecordPutWithoutTextHasNone) {
  SysStatus::Put(0x80070101u, "Anmeldung fehlgeschlagen");
  for (int i = 0; i < 24; ++i) SysStatus::Put(0x80020000u, "z");
  // The log-on record and 24 fillers occupy all 25 slots, so this put takes the log-on's slot.
  SysStatus::Put(0x80020001u, nullptr);
  DWORD code = 0;
  std::string text = "unset";
  SysStatus::GetLast(&code, &text);
  EXPECT_EQ(code, 0x80020001u);
  EXPECT_EQ(text, "");
  char buffer[64] = "unset";
  SysStatus::GetLast(&code, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "");
}

TEST(SysStatusTest, TextBuffersAreTruncated) {
  SysStatus::Put(5, "0123456789ABC");
  struct Case {
    int size;
    const char* expected;
  } cases[] = {{1, ""}, {10, "012345678"}, {64, "0123456789ABC"}};
  for (const Case& c : cases) {
    char buffer[64];
    // The size counts the terminator: 10 leaves room for nine characters. The 'z' filling makes a
    // missing terminator show up in the comparison.
    std::memset(buffer, 'z', sizeof buffer);
    DWORD code = 0;
    SysStatus::GetLast(&code, buffer, c.size);
    EXPECT_EQ(code, 5u);
    EXPECT_STREQ(buffer, c.expected) << "size " << c.size;
  }
  char untouched[4] = "abc";
  DWORD code;
  SysStatus::GetLast(&code, untouched, 0);
  EXPECT_STREQ(untouched, "abc");
}

TEST(SysStatusTest, DumpWritesAllRecordsOldestFirst) {
  SYSTEMTIME start = {2008, 4, 2, 1, 10, 30, 5, 0};  // 2008-04-01 10:30:05 UTC
  // Local time runs 3600 seconds ahead of UTC, so 10:30:05 appears as 11:30:05 in the dump.
  platform::TestClock clock(start, 3600);
  platform::SetClock(&clock);
  // These 24 and the one after them replace whatever earlier tests left.
  for (int i = 0; i < 24; ++i) SysStatus::Put(0, "");
  SysStatus::Put(0x80020001u, "Repository-Fehler");

  testsupport::TempFolder dir("sysstatus");
  std::string path = dir / "dump.txt";
  SysStatus::Dump(path.c_str(), SysStatusDumpNew);
  SysStatus::Dump(path.c_str(), SysStatusDumpAppend);
  // The clock is a local object and must be uninstalled before it goes out of scope.
  platform::SetClock(nullptr);

  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::string one = "\r\n\tSystem Status Dump\r\n\t------------------\r\n\r\n\tApr. 01, 2008 11:30:05\r\n\r\n";
  for (int i = 0; i < 24; ++i) one += "0x00000000 : Apr. 01, 2008 11:30:05 - \r\n";
  one += "0x80020001 : Apr. 01, 2008 11:30:05 - Repository-Fehler\r\n\r\n\t------------------\r\n\r\n";
  EXPECT_EQ(bytes, one + one);
}

}  // namespace
