// CTools' small operations: text padded to a width, and waiting on the platform's clock.
#include <gtest/gtest.h>

#include "archivist/storage/tools.h"
#include "platform/base/systime.h"

namespace {

// Checks how CatStrA and CatStrB append text padded with blanks to a width, and that Delay waits
// exactly as long as asked on a replaced clock.
TEST(SmallTools, TextIsPaddedToTheWidth) {
  // The result is the number of blanks added. CatStrB never cuts and returns width minus length
  // when the text is longer: 4 - 6 = -2. CatStrA returns 0 there, and a width of -1 makes it
  // append everything.
  struct Case {
    bool cut;  // CatStrA, else CatStrB
    const char* text;
    int width;
    const char* appended;
    int result;
  } cases[] = {
      {true, "ABCDEF", 4, "ABCD", 0},   {true, "AB", 4, "AB  ", 2},       {true, "ABCDEF", -1, "ABCDEF", 0},
      {true, "", 3, "   ", 3},          {true, nullptr, 2, "  ", 2},      {true, "ABCD", 4, "ABCD", 0},
      {false, "ABCDEF", 4, "ABCDEF", -2}, {false, "AB", 4, "AB  ", 2},    {false, "ABCD", 4, "ABCD", 0},
      {false, "AB", -1, "AB", -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cut << " " << (c.text ? c.text : "null") << " " << c.width);
    CString target = "x|";
    EXPECT_EQ(c.cut ? CTools::CatStrA(target, c.text, c.width) : CTools::CatStrB(target, c.text, c.width), c.result);
    EXPECT_STREQ(target, CString("x|") + c.appended);
  }
}

TEST(SmallTools, DelayWaitsTheGivenTime) {
  SYSTEMTIME start{};
  start.wYear = 2026;
  start.wMonth = 12;
  start.wDay = 15;
  platform::TestClock clock(start);
  platform::SetClock(&clock);
  const ULONGLONG before = clock.MonotonicNanoseconds();
  CTools::Delay(200);
  const ULONGLONG waited = clock.MonotonicNanoseconds() - before;
  // The test clock is a local object, so it must be unhooked before the test returns.
  platform::SetClock(nullptr);
  EXPECT_EQ(waited, 200'000'000ULL);
}

}  // namespace
