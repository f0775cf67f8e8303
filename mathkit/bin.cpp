/*
 * Counts hits for a closed interval; Inside only tests a value, and the increment operators do the
 * counting.
 */
#include "mathkit/bin.h"

#include "bedrock/assertion.h"

namespace {

// Failed preconditions are reported under this module's name.
const char kSource[] = "Bin";

CDigi_Pt<float, float> LimitPoint(float x) {
  CDigi_Pt<float, float> p;
  p.x = x;
  p.y = 1.0f;
  return p;
}

}  // namespace

CBin::CBin(float low, float high) { PlaceLimits(low, high); }

CBin& CBin::operator=(const CBin& other) {
  m_interval = other.m_interval;
  m_count = other.m_count;
  return *this;
}

CBin& CBin::operator++() {
  m_count++;
  return *this;
}

// Returns the bin itself after counting, not a copy with the old count.
CBin& CBin::operator++(int) {
  m_count++;
  return *this;
}

void CBin::SetLimits(float low, float high) {
  KVT_ASSERT(low <= high, kSource);
  PlaceLimits(low, high);
}

void CBin::PlaceLimits(float low, float high) {
  m_interval.SetLower(LimitPoint(low));
  m_interval.SetUpper(LimitPoint(high));
}

// Both limits belong to the bin: with limits 0 and 1, both 0 and 1 are inside. NaN is not.
int CBin::Inside(const float& v) const {
  const bool aboveLower = m_interval.GetLower().x < v || m_interval.GetLower().x == v;
  const bool belowUpper = v <= m_interval.GetUpper().x;
  return aboveLower && belowUpper ? 1 : 0;
}
