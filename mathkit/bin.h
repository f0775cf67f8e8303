// One bin of a histogram over float values: a closed interval [lower, upper] and a saturating count of the
// values that fell into it. Both limits belong to the bin, so a value on the shared limit of two adjacent
// bins is inside both.
#pragma once

#include "bedrock/timers.h"
#include "mathkit/digipoint.h"

class CBin {
 public:
  // The interval [0, 1], count 0.
  CBin() = default;
  // The limits are taken as given, unchecked.
  CBin(float low, float high);
  // Copies the count's value and its upper limit.
  CBin(const CBin& other) = default;
  // Copies the interval and the count's value; this bin's count limit stays.
  CBin& operator=(const CBin& other);
  virtual ~CBin() = default;

  int GetCount() const { return static_cast<int>(m_count.GetTime()); }
  // Negative counts give 0.
  void SetCount(int n) { m_count = CTimer(n); }
  void Reset() { m_count = CTimer(0); }
  // Both forms add one, stopping at the count's upper limit, and return the bin itself.
  CBin& operator++();
  CBin& operator++(int);

  // Reports low > high (or a limit that is not a number) as a failed precondition, then sets the limits
  // anyway; such a bin contains no value.
  void SetLimits(float low, float high);
  // 1 when lower <= v <= upper, in single precision; a value that is not a number is never inside.
  int Inside(const float& v) const;
  int Inside(const CDigi_Pt<float, float>& p) const { return Inside(p.x); }

  const CDigi_Interval<float, float>& GetInterval() const { return m_interval; }

 private:
  void PlaceLimits(float low, float high);

  CDigi_Interval<float, float> m_interval;
  CTimer m_count;
};
