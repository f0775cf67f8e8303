/*
 * Converts clock times to and from hundredths of a second, and adds or subtracts them on a 24-hour
 * clock that wraps at midnight.
 */
#include "wavestore/formats/dos/dosside.h"

namespace {

constexpr LONG kDay = 8640000;

DOSTIME MakeTime(LONG hour, LONG minute, LONG second, LONG hundredth) {
  DOSTIME t;
  t.hour = static_cast<signed char>(hour);
  t.minute = static_cast<signed char>(minute);
  t.second = static_cast<signed char>(second);
  t.hundredth = static_cast<signed char>(hundredth);
  return t;
}

}  // namespace

LONG time2cc(DOSTIME time) {
  return time.hour * 360000 + time.minute * 6000 + time.second * 100 + time.hundredth;
}

DOSTIME cc2time(LONG cc) { return MakeTime(cc / 360000, cc / 6000 % 60, cc / 100 % 60, cc % 100); }

DOSTIME timediff(DOSTIME a, DOSTIME b) {
  // A negative difference means midnight lies between: 00:10 minus 23:50 is 60000 - 8580000, plus
  // a day 120000, or 20 minutes.
  LONG diff = time2cc(a) % kDay - time2cc(b) % kDay;
  if (diff < 0) diff += kDay;
  return cc2time(diff);
}

DOSTIME AddTime(DOSTIME a, DOSTIME b) {
  // One carry per field is enough while both times are in range.
  LONG hundredth = a.hundredth + b.hundredth, second = a.second + b.second, minute = a.minute + b.minute,
       hour = a.hour + b.hour;
  if (hundredth >= 100) {
    hundredth -= 100;
    ++second;
  }
  if (second >= 60) {
    second -= 60;
    ++minute;
  }
  if (minute >= 60) {
    minute -= 60;
    ++hour;
  }
  if (hour >= 24) hour -= 24;
  return MakeTime(hour, minute, second, hundredth);
}
