// The most recent points of a sampled signal (time index and voltage) in a fixed number of places: when it
// is full, a new point replaces the oldest. The fields of each point live in four parallel rings of equal
// capacity and count; yScale and yOffset are not kept (points handed out carry 1.0 and 0.0).
#pragma once

#include "mathkit/digipoint.h"
#include "mathkit/queuecircle.h"
#include "platform/base/types.h"

typedef CDigi_Pt<DWORD, float> CWavePoint;

class CWaveform {
 public:
  // Capacity 10.
  CWaveform() = default;
  explicit CWaveform(DWORD size) { setSize(size); }
  // Copies the points; the statistics of the copy start stale.
  CWaveform(const CWaveform& other) = default;
  // Copies the points and the cached statistics.
  CWaveform& operator=(const CWaveform& other) = default;
  virtual ~CWaveform() = default;

  void enqueue(const CWavePoint& p);
  // Removes and returns the oldest point; an empty waveform gives the empty point and stays as it is.
  CWavePoint dequeue();
  CWavePoint getOldestPt() const;
  CWavePoint getNewestPt() const;
  // Point i from the oldest (0); the caller keeps i below getSize.
  CWavePoint getPoint(DWORD i);
  // The point of the first occurrence of the largest (smallest) voltage; the empty point when empty.
  CWavePoint maxVoltage();
  CWavePoint minVoltage();
  // 0 when empty.
  float meanVoltage() { return m_voltage.getMean(); }
  // 0 or the current capacity change nothing; shrinking keeps the oldest points.
  void setSize(DWORD size);
  // The number of points held (not the capacity).
  DWORD getSize() const { return m_timeIndex.getCount(); }
  // Removes every point; the capacity stays.
  void Clear();

  CQueueCircle_Math<float>& getVoltageQueue() { return m_voltage; }
  CQueueCircle_Math<DWORD>& getTimeIndexQueue() { return m_timeIndex; }

 private:
  void reset();
  void invalidate();

  CQueueCircle_Math<DWORD> m_timeIndex;
  CQueueCircle<float> m_step;
  CQueueCircle_Math<float> m_voltage;
  CQueueCircle<int> m_flag;
};
