/*
 * The code spreads each point over four rings and puts it together again on the way out. Every
 * change is applied to all four, so one position in the rings belongs to one point. The time and
 * voltage rings cache statistics, which are marked stale after an enqueue, a resize or a clear.
 */
#include "mathkit/waveform.h"

namespace {

// A point from the fields read off the four rings; yScale and yOffset stay at 1.0 and 0.0.
CWavePoint MakePoint(DWORD x, float step, float y, int flag) {
  CWavePoint p;
  p.x = x;
  p.xStep = step;
  p.y = y;
  p.flag = flag;
  return p;
}

const DWORD kAllElements = 0xFFFFFFFF;

}  // namespace

void CWaveform::enqueue(const CWavePoint& p) {
  m_timeIndex.enqueue(p.x);
  m_timeIndex.invalidate();
  // The step is stored through its reciprocal, in single precision (a step of 0 stays 0).
  const float inverse = 1.0f / p.xStep;
  m_step.enqueue(1.0f / inverse);
  m_voltage.enqueue(p.y);
  m_voltage.invalidate();
  m_flag.enqueue(p.flag);
}

CWavePoint CWaveform::dequeue() {
  // The point has to be read before the four rings drop it.
  const CWavePoint oldest = getOldestPt();
  m_timeIndex.dequeue();
  m_step.dequeue();
  m_voltage.dequeue();
  m_flag.dequeue();
  return oldest;
}

CWavePoint CWaveform::getOldestPt() const {
  return MakePoint(m_timeIndex.front(), m_step.front(), m_voltage.front(), m_flag.front());
}

CWavePoint CWaveform::getNewestPt() const {
  return MakePoint(m_timeIndex.back(), m_step.back(), m_voltage.back(), m_flag.back());
}

CWavePoint CWaveform::getPoint(DWORD i) {
  // Reading goes through the rings' shared cursors, so they start again from the oldest point; the
  // loop then skips i points and the next read is point i.
  reset();
  for (DWORD k = 0; k < i; ++k) {
    m_timeIndex.readNext();
    m_step.readNext();
    m_voltage.readNext();
    m_flag.readNext();
  }
  const DWORD x = m_timeIndex.readNext();
  const float step = m_step.readNext();
  const float y = m_voltage.readNext();
  const int flag = m_flag.readNext();
  return MakePoint(x, step, y, flag);
}

CWavePoint CWaveform::maxVoltage() {
  // The returned value is not needed: the search also records the position of the extreme, counted
  // from the oldest, which getPoint uses to fetch the matching time, step and flag.
  m_voltage.getMax(kAllElements);
  return getPoint(m_voltage.getExtremePos());
}

CWavePoint CWaveform::minVoltage() {
  m_voltage.getMin(kAllElements);
  return getPoint(m_voltage.getExtremePos());
}

void CWaveform::setSize(DWORD size) {
  m_timeIndex.resize(size);
  m_step.resize(size);
  m_voltage.resize(size);
  m_flag.resize(size);
  invalidate();
}

void CWaveform::Clear() {
  while (m_timeIndex.getCount()) m_timeIndex.dequeue();
  while (m_step.getCount()) m_step.dequeue();
  while (m_voltage.getCount()) m_voltage.dequeue();
  while (m_flag.getCount()) m_flag.dequeue();
  invalidate();
}

void CWaveform::reset() {
  m_timeIndex.resetCursor();
  m_step.resetCursor();
  m_voltage.resetCursor();
  m_flag.resetCursor();
}

void CWaveform::invalidate() {
  m_timeIndex.invalidate();
  m_voltage.invalidate();
}
