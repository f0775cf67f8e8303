/*
 * Checks how COleDateTime turns calendar parts into a day number and back, and how it compares two
 * such numbers. A table of parts goes through SetDateTime, and the outcome is read back through
 * the return value, the status, m_dt and the getters. The second test starts from raw numbers and
 * a SYSTEMTIME instead.
 */
#include "platform/base/oledatetime.h"

#include <gtest/gtest.h>

namespace {

TEST(COleDateTime, SettingPartsValidatesThem) {
  struct Case {
    int year, month, day, hour, minute, second;
    bool valid;
    // The whole part counts days from 1899-12-30 and the fraction is the time of day whatever the
    // sign, so 1899-12-29 06:00 is -1 with .25 appended, -1.25, and not -0.75.
    double date;
  } cases[] = {
      {1899, 12, 30, 0, 0, 0, true, 0.0},
      {1899, 12, 30, 18, 0, 0, true, 0.75},  // a time alone sits on the zero date
      {1899, 12, 29, 6, 0, 0, true, -1.25},
      {2024, 2, 29, 12, 0, 0, true, 45351.5},
      {2023, 2, 29, 12, 0, 0, false, 0.0},
      {2023, 6, 31, 0, 0, 0, false, 0.0},
      {2023, 6, 30, 24, 0, 0, false, 0.0},
      {2023, 6, 30, 23, 60, 0, false, 0.0},
      {99, 12, 31, 0, 0, 0, false, 0.0},
      {10000, 1, 1, 0, 0, 0, false, 0.0},
      {2023, -1, 1, 0, 0, 0, false, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
    // Starting from a valid, non-zero date shows that rejected parts reset m_dt to 0.0 instead of
    // leaving the old value.
    COleDateTime t(1.0);
    EXPECT_EQ(t.SetDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second), c.valid ? 0 : 1);
    EXPECT_EQ(t.GetStatus(), c.valid ? COleDateTime::valid : COleDateTime::invalid);
    EXPECT_DOUBLE_EQ(t.m_dt, c.date);
    if (c.valid) {
      EXPECT_EQ(t.GetYear(), c.year);
      EXPECT_EQ(t.GetHour(), c.hour);
    } else {
      EXPECT_EQ(t.GetYear(), AFX_OLE_DATETIME_ERROR);
      EXPECT_EQ(t.GetSecond(), AFX_OLE_DATETIME_ERROR);
      SYSTEMTIME s;
      EXPECT_FALSE(t.GetAsSystemTime(s));
    }
  }
  COleDateTime time;
  // Setting a time alone puts the value on day zero, hence the 1899-12-30 expected below.
  time.SetTime(6, 30, 15);
  EXPECT_EQ(time.GetYear(), 1899);
  EXPECT_EQ(time.GetDay(), 30);
  EXPECT_EQ(time.GetMinute(), 30);
  EXPECT_EQ(time.GetDayOfWeek(), 7);  // Saturday
}

TEST(COleDateTime, DatesOrderByTimeAndOutOfRangeIsInvalid) {
  // -1.0 is 1899-12-29 00:00, -1.25 that day at 06:00, -0.5 the zero date at 12:00.
  EXPECT_LT(COleDateTime(-1.0), COleDateTime(-1.25));
  EXPECT_LT(COleDateTime(-1.25), COleDateTime(-0.5));
  EXPECT_LT(COleDateTime(-0.5), COleDateTime(0.75));
  EXPECT_GT(COleDateTime(45351.5), COleDateTime(45351.25));
  // The range ends at 9999-12-31, day 2958465, and begins at 0100-01-01, day -657434; both numbers
  // here lie one day outside.
  EXPECT_EQ(COleDateTime(2958466.0).GetStatus(), COleDateTime::invalid);
  EXPECT_EQ(COleDateTime(-657435.0).GetStatus(), COleDateTime::invalid);
  // SYSTEMTIME holds the day of the week before the day, so this is 1 January 2000 at 18:00: day
  // 36526 plus 18/24.
  SYSTEMTIME s = {2000, 1, 0, 1, 18, 0, 0, 0};
  COleDateTime fromSystem(s);
  EXPECT_DOUBLE_EQ(fromSystem.m_dt, 36526.75);
}

}  // namespace
