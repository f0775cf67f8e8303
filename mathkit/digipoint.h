// Points and intervals of sampled values: CDigi_Pt carries two coordinates with their scale fields, and
// CDigi_Interval is a pair of such points (lower, upper). The histogram bin takes its limits from an
// interval's x coordinates; the waveform keeps its samples as points.
#pragma once

template <typename X, typename Y>
class CDigi_Pt {
 public:
  CDigi_Pt() = default;
  CDigi_Pt(const CDigi_Pt&) = default;
  CDigi_Pt& operator=(const CDigi_Pt&) = default;
  virtual ~CDigi_Pt() = default;

  X x = 0;
  // Step of x; carried for the owner, not interpreted here.
  float xStep = 1.0f;
  Y y = 0;
  // Carried with the point; nothing in this library reads them.
  float yScale = 1.0f;
  float yOffset = 0.0f;
  int flag = 1;
};

template <typename X, typename Y>
class CDigi_Interval {
 public:
  CDigi_Interval() { m_upper.x = 1; }
  CDigi_Interval(const CDigi_Interval&) = default;
  CDigi_Interval& operator=(const CDigi_Interval&) = default;
  virtual ~CDigi_Interval() = default;

  void SetLower(const CDigi_Pt<X, Y>& p) { m_lower = p; }
  void SetUpper(const CDigi_Pt<X, Y>& p) { m_upper = p; }
  const CDigi_Pt<X, Y>& GetLower() const { return m_lower; }
  const CDigi_Pt<X, Y>& GetUpper() const { return m_upper; }

 private:
  CDigi_Pt<X, Y> m_lower;
  CDigi_Pt<X, Y> m_upper;
};
