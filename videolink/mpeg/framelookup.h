// Lookups over a frame index's anchors, shared by the queue and the file: both scan their anchors from the
// first, through a cursor that hands out one anchor at a time (Next: false past the last).
//
// Anchors come from files, so the arithmetic on them saturates: a frame or distance beyond the range of
// the result type gives that type's limit instead of undefined behaviour, and a NaN gives 0.
#pragma once

#include <climits>
#include <cmath>
#include <cstring>

#include "commons/datetime.h"
#include "platform/base/types.h"

namespace videolink {

struct Anchor {
  int frame = 0;
  CSDateTime time;
  int sectPos = 0;
};

// Frame numbers are 64-bit; the limit leaves room to add a 32-bit frame without overflow.
constexpr double kFrameLimit = 4.0e18;

inline LONGLONG SaturateToLongLong(double value) {
  if (std::isnan(value)) return 0;
  if (value >= kFrameLimit) return static_cast<LONGLONG>(kFrameLimit);
  if (value <= -kFrameLimit) return -static_cast<LONGLONG>(kFrameLimit);
  return static_cast<LONGLONG>(value);
}

inline int SaturateToInt(LONGLONG value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

inline int SaturateToInt(double value) { return SaturateToInt(SaturateToLongLong(value)); }

// Sums and differences of frame numbers, held within the limit above.
inline LONGLONG AddFrames(LONGLONG a, LONGLONG b) {
  const LONGLONG limit = static_cast<LONGLONG>(kFrameLimit);
  LONGLONG sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? limit : -limit;
  return sum > limit ? limit : (sum < -limit ? -limit : sum);
}

// A CSDateTime of exactly this value (CSDateTime::SetValue rounds to whole milliseconds).
inline CSDateTime DateTimeOf(double seconds) {
  static_assert(sizeof(CSDateTime) == sizeof(double), "a CSDateTime is its double");
  CSDateTime value;
  std::memcpy(static_cast<void*>(&value), &seconds, sizeof seconds);
  return value;
}

// The distance between two instants in whole milliseconds, as a CSTimeSpan counts it: the whole seconds
// (truncated) and the millisecond part rounded to the nearest, at most 999.
inline double WholeMilliseconds(CSTimeSpan span) {
  const double seconds = span;
  // Beyond 2^31 s the span's whole seconds do not fit its counter; there the milliseconds do not matter.
  if (!(std::fabs(seconds) < 2.0e9)) return seconds;
  return span.GetTotalSeconds() + span.GetMilliSeconds() / 1000.0;
}

// The time of frame n: backwards from the first anchor below it, else from the last anchor at or before it.
// The cursor must hold at least one anchor.
template <class Cursor>
CSDateTime AnchorFrameToTime(Cursor cursor, int n, double period) {
  Anchor anchor;
  cursor.Next(anchor);
  if (n < anchor.frame) return anchor.time - CSTimeSpan((static_cast<double>(anchor.frame) - n) * period);
  Anchor next;
  while (cursor.Next(next) && next.frame <= n) anchor = next;
  return anchor.time + CSTimeSpan((static_cast<double>(n) - anchor.frame) * period);
}

// The frame of instant t, counted in whole periods from the last anchor at or before it; before the first
// anchor, one frame less than the whole periods back from it, but never below 0.
template <class Cursor>
int AnchorTimeToFrame(Cursor cursor, CSDateTime t, double period) {
  Anchor anchor;
  cursor.Next(anchor);
  if (t < anchor.time) {
    const double periods = std::trunc(WholeMilliseconds(anchor.time - t) / period);
    const LONGLONG frame = anchor.frame - SaturateToLongLong(periods) - 1;
    return frame < 0 ? 0 : SaturateToInt(frame);
  }
  Anchor next;
  while (cursor.Next(next) && next.time <= t) anchor = next;
  const double periods = std::trunc(WholeMilliseconds(t - anchor.time) / period);
  return SaturateToInt(anchor.frame + SaturateToLongLong(periods));
}

// TRUE when an anchor of position 0 lies exactly at frame n.
template <class Cursor>
BOOL AnchorIsSectionBegin(Cursor cursor, int n) {
  Anchor anchor;
  while (cursor.Next(anchor)) {
    if (anchor.frame > n) return FALSE;
    if (anchor.frame == n && anchor.sectPos == 0) return TRUE;
  }
  return FALSE;
}

}  // namespace videolink
