/*
 * Pins the stored value, calendar, parsing, text forms, comparison and archive form of CSDateTime
 * and CSTimeSpan. Both hold seconds in a double, and the difference of two dates is a span, so
 * fields and texts are worked out from a single number. Both parsers leave the variable as it was
 * when they refuse a text.
 */
#include "commons/datetime.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "platform/base/archive.h"
#include "platform/base/file.h"

namespace {

TEST(DateTimeTest, Anchors) {
  CSDateTime origin;
  // A default date is not 0: 31622400 = 366 * 86400, so the count starts one leap year before
  // 0001-01-01.
  EXPECT_EQ(origin.GetValue(), 31622400.0);
  EXPECT_STREQ(origin.AsString(0x11), "0001-01-01 00:00:00.000");
  CSDateTime epoch(1970, 1, 1, 0, 0, 0, 0);
  EXPECT_EQ(epoch.GetValue(), 62167219200.0);
  EXPECT_STREQ(epoch.AsString(0x12), "1970-01-01 00:00:00");
  // Days count from Sunday = 1, so this Thursday is 5. SYSTEMTIME counts from Sunday = 0, which is
  // why the Tuesday below is 3 in one and 2 in the other.
  EXPECT_EQ(epoch.GetDayOfWeek(), 5u);
  EXPECT_EQ(CSDateTime(2000, 2, 29, 12, 0, 0, 0).GetDayOfWeek(), 3u);
  SYSTEMTIME st = CSDateTime(2000, 2, 29, 12, 0, 0, 0);
  EXPECT_EQ(st.wDayOfWeek, 2);
}

TEST(DateTimeTest, CalendarFieldsRoundTripOverTheYears) {
  // Every month start and end of a spread of years, leap and century years among them.
  for (UINT year : {1u, 4u, 99u, 100u, 400u, 1582u, 1899u, 1900u, 1999u, 2000u, 2024u, 2100u, 2999u})
    for (UINT month = 1; month <= 12; ++month)
      for (UINT day : {1u, DaysInMonth(year, month)}) {
        // The last millisecond of a day: any rounding up would spill into the next day and, at a
        // month's end, the next month.
        CSDateTime t(year, month, day, 23, 59, 59, 999);
        ASSERT_EQ(t.GetYear(), year);
        ASSERT_EQ(t.GetMonth(), month) << year;
        ASSERT_EQ(t.GetDay(), day) << year << "-" << month;
        ASSERT_EQ(t.GetHour(), 23u);
        ASSERT_EQ(t.GetMilliSecond(), 999u);
      }
  EXPECT_EQ(DaysInMonth(1900, 2), 28u);
  EXPECT_EQ(DaysInMonth(2000, 2), 29u);
}

TEST(DateTimeTest, MillisecondRounding) {
  CSDateTime t;
  // SetValue reduces the fraction to whole milliseconds without carrying: .9996 becomes .999, not
  // the next full second.
  t.SetValue(62167219200.0 + 10.9996);
  EXPECT_DOUBLE_EQ(t.GetValue(), 62167219210.999);
  CSDateTime u;
  u += CSTimeSpan(62167219200.0 - 31622400.0 + 10.9996);  // fraction 0.9996 kept as it is
  EXPECT_EQ(u.GetMilliSecond(), 999u);
  EXPECT_EQ(u.GetSecond(), 10u);
}

TEST(DateTimeTest, Parsing) {
  // Digits after the point are a count of milliseconds, so .5 means 5 ms. A date alone means
  // midnight, and a time alone falls on 0001-01-01. Text after a complete value is ignored, but a
  // time without seconds is refused.
  struct Case {
    const char* text;
    int ok;
    const char* expected;  // 0x11 form
  } cases[] = {
      {"2007-07-06", 1, "2007-07-06 00:00:00.000"},
      {"12:30:15", 1, "0001-01-01 12:30:15.000"},
      {"2007/7/6 8:05:03.5", 1, "2007-07-06 08:05:03.005"},
      {"  2007-07-06 12:30:15 und mehr", 1, "2007-07-06 12:30:15.000"},
      {"2000-02-29", 1, "2000-02-29 00:00:00.000"},
      {"2007-07-06 12:30", 0, nullptr},
      {"2007-02-30", 0, nullptr},
      {"1900-02-29", 0, nullptr},
      {"3000-01-01", 0, nullptr},
      {"06/07/2007", 0, nullptr},
      {"x2007-07-06", 0, nullptr},
      {"2007-07-", 0, nullptr},
      {"99999999999999999999-01-01", 0, nullptr},
  };
  for (const Case& c : cases) {
    // A value no case produces, so a refused text that still changed something would show.
    CSDateTime t(1999, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(t.FromString(c.text), c.ok) << c.text;
    EXPECT_STREQ(t.AsString(0x11), c.ok ? c.expected : "1999-01-01 01:01:01.001") << c.text;
  }
}

TEST(DateTimeTest, TextForms) {
  CSDateTime t(2007, 7, 6, 14, 0, 33, 250);
  // The high hex digit of a code picks the date part and the low one the time part, and 0 leaves a
  // part out: 0x10 is the date, 0x02 the time, 0x12 both with a blank between.
  struct Case {
    UINT code;
    const char* text;
  } cases[] = {{0x12, "2007-07-06 14:00:33"}, {0x40, "07-06"}, {0x0A, ".250"}, {0x10, "2007-07-06"},
               {0x02, "14:00:33"},            {0x35, "2007 00:33.250"},        {0x60, "06"}};
  for (const Case& c : cases) EXPECT_STREQ(t.AsString(c.code), c.text) << c.code;
  // A code nobody uses leaves nothing of an earlier text behind.
  EXPECT_STREQ(t.AsString(0x7F), "");
}

TEST(DateTimeTest, ToleranceOfEquality) {
  // At this magnitude the stored difference comes out just below 0.0001 s.
  CSDateTime a(2007, 7, 6, 0, 0, 0, 0);
  CSDateTime b = a + CSTimeSpan(0.0001);
  CSDateTime c = a + CSTimeSpan(0.00011);
  EXPECT_EQ(a == b, 1);
  EXPECT_EQ(a < b, 1);  // exact order and tolerant equality can both hold
  EXPECT_EQ(a == c, 0);
  EXPECT_EQ(a != c, 1);
  // Near zero a double is fine enough to hold 0.0001 itself, which is no longer within the
  // tolerance.
  EXPECT_EQ(CSTimeSpan(0.0) == CSTimeSpan(0.0001), 0);
  EXPECT_EQ(CSTimeSpan(0.0) != CSTimeSpan(0.0001), 1);
  EXPECT_EQ(CSTimeSpan(0.0) == CSTimeSpan(0.00009), 1);
  EXPECT_NEAR(static_cast<double>(c - a), 0.00011, 1e-5);
}

TEST(TimeSpanTest, TextForms) {
  // The minus sign goes with the day count, so -30 seconds, with 0 days, show none. Milliseconds
  // count up from the next lower second: -0.25 = -1 + 0.750.
  struct Case {
    double seconds;
    UINT form;
    const char* text;
  } cases[] = {{-1.5 * 86400, 0, "-1:12:00:00.000"}, {-30, 0, "0:00:00:30.000"}, {25 * 3600, 6, "01:00:00"},
               {125, 11, "02"},                      {-0.25, 14, ".750"},         {3723.5, 9, "02:03.500"}};
  for (const Case& c : cases) EXPECT_STREQ(CSTimeSpan(c.seconds).AsString(c.form), c.text) << c.seconds;
  EXPECT_EQ(CSTimeSpan(-0.25).GetMilliSeconds(), 750);
  // Parts may be negative or exceed their usual range and are simply summed: 1440 + 25 * 60 - 1 =
  // 2939 minutes.
  EXPECT_EQ(CSTimeSpan(1, 25, -1, 0, 0).GetTotalMinutes(), 2939);
}

// Whole counts truncate toward zero; spans beyond the 32-bit count (a damaged file's value) stop at its ends.
TEST(TimeSpanTest, WholeCountsStayWithinTheirRange) {
  EXPECT_EQ(CSTimeSpan(-90.9).GetTotalSeconds(), -90);
  EXPECT_EQ(CSTimeSpan(3e9).GetTotalSeconds(), 2147483647);
  // Written as a difference because 2147483648 does not fit an int.
  EXPECT_EQ(CSTimeSpan(-3e9).GetTotalSeconds(), -2147483647 - 1);
  EXPECT_EQ(CSTimeSpan(1e300).GetTotalMinutes(), 2147483647);
  EXPECT_EQ(CSTimeSpan(-1e300).GetDays(), -2147483647 - 1);
  EXPECT_EQ(CSTimeSpan(std::nan("")).GetTotalHours(), 0);
}

TEST(TimeSpanTest, Parsing) {
  // Hours, minutes and seconds must stay within their ranges, so 90 and 24:00:00 are refused,
  // while 400 days pass. A blank text or a lone minus is a span of zero.
  struct Case {
    const char* text;
    int ok;
    double seconds;
  } cases[] = {
      {"1:02:03:04.5", 1, 86400 + 2 * 3600 + 3 * 60 + 4 + 0.005},
      {"90", 0, 0},
      {"-5", 1, -5},
      {"", 1, 0},
      {"   ", 1, 0},
      {"-", 1, 0},
      {"1:2:3 x", 0, 0},
      {"1:2:3  ", 1, 3723},
      {"24:00:00", 0, 0},
      {"1:", 0, 0},
      {"400:00:00:00", 1, 400 * 86400.0},
  };
  for (const Case& c : cases) {
    CSTimeSpan span(77.0);
    EXPECT_EQ(span.FromString(c.text), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(static_cast<double>(span), c.ok ? c.seconds : 77.0) << c.text;
  }
}

TEST(DateTimeTest, ArchiveFormIsTheBareDouble) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    ar << CSDateTime() << CSTimeSpan(1.5);
    ar.Close();
  }
  // Two doubles of eight bytes each, with no tag or version before them; any added field would
  // shift whatever follows in an archive.
  ASSERT_EQ(file.GetLength(), 16u);
  file.SeekToBegin();
  BYTE bytes[16];
  file.Read(bytes, 16);
  const BYTE origin[8] = {0x00, 0x00, 0x00, 0x00, 0x50, 0x28, 0x7e, 0x41};
  EXPECT_EQ(std::memcmp(bytes, origin, 8), 0);
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  // Starts away from the default, so a load that left it untouched would fail.
  CSDateTime t(2000, 1, 1, 0, 0, 0, 0);
  CSTimeSpan s;
  ar >> t >> s;
  EXPECT_EQ(t.GetValue(), 31622400.0);
  EXPECT_EQ(static_cast<double>(s), 1.5);
}

}  // namespace
