/*
 * These tests pin down the ring buffer and the waveform built on it. The ring tests cover
 * overwriting, resizing, the answers of an empty ring, and the cached sum, mean and extremes. The
 * waveform tests then check that the fields of a point stay together while points are added,
 * removed, searched and copied. Rings hold 10 elements unless resized, and many expected values
 * follow from that.
 */
#include "mathkit/waveform.h"

#include <gtest/gtest.h>

#include <vector>

#include "mathkit/queuecircle.h"

namespace {

// Reading moves the ring's cursor, hence the non-const reference and the reset first; the elements
// come out from oldest to newest.
std::vector<int> Contents(CQueueCircle<int>& q) {
  std::vector<int> out;
  q.resetCursor();
  for (DWORD i = 0; i < q.getCount(); ++i) out.push_back(q.readNext());
  return out;
}

// Going past ten values pushes out the oldest: 1 to 12 leaves 3 to 12.
CQueueCircle<int> Filled(int from, int to) {
  CQueueCircle<int> q;
  for (int v = from; v <= to; ++v) q.enqueue(v);
  return q;
}

TEST(QueueCircle, OverwritesTheOldestWhenFull) {
  CQueueCircle<int> q = Filled(1, 12);
  EXPECT_EQ(q.getCount(), 10u);
  EXPECT_EQ(q.front(), 3);
  EXPECT_EQ(q.back(), 12);
  EXPECT_EQ(Contents(q), std::vector<int>({3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  CQueueCircle<int> copy(q);
  EXPECT_EQ(Contents(copy), Contents(q));
  q.dequeue();
  EXPECT_EQ(q.front(), 4);
  EXPECT_EQ(copy.front(), 3);
}

TEST(QueueCircle, EmptyRingAnswersZero) {
  CQueueCircle<int> q;
  q.dequeue();
  EXPECT_EQ(q.getCount(), 0u);
  EXPECT_EQ(q.front(), 0);
  EXPECT_EQ(q.back(), 0);
  EXPECT_EQ(q.readNext(), 0);
  q.enqueue(4);
  q.dequeue();
  // The 4 that was just removed must not show through as the newest element.
  EXPECT_EQ(q.back(), 0);
}

TEST(QueueCircle, ResizeKeepsTheOldest) {
  CQueueCircle<int> q = Filled(1, 8);
  // A size of 0 and the present capacity are both ignored, so the eight values stay.
  q.resize(0);
  q.resize(10);
  EXPECT_EQ(Contents(q), std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8}));
  q.resize(5);
  EXPECT_EQ(q.getCapacity(), 5u);
  EXPECT_EQ(Contents(q), std::vector<int>({1, 2, 3, 4, 5}));
  // Growing to 20 keeps the five values, and 6 to 20 then fill the ring exactly; the 21 after them
  // is the first to push out the 1.
  q.resize(20);
  for (int v = 6; v <= 20; ++v) q.enqueue(v);
  EXPECT_EQ(q.getCount(), 20u);
  EXPECT_EQ(q.front(), 1);
  q.enqueue(21);
  EXPECT_EQ(q.front(), 2);
  EXPECT_EQ(q.back(), 21);
}

TEST(QueueCircleMath, ExtremesTakeTheFirstOccurrence) {
  CQueueCircle_Math<int> q;
  for (int v : {3, 7, 7, 1}) q.enqueue(v);
  // The argument limits the search to that many of the oldest elements; a number above the count
  // takes in the whole ring.
  EXPECT_EQ(q.getMax(0xFFFFFFFF), 7);
  EXPECT_EQ(q.getExtremePos(), 1u);
  EXPECT_EQ(q.getMin(0xFFFFFFFF), 1);
  EXPECT_EQ(q.getExtremePos(), 3u);
  // Asking for the maximum after the minimum must bring the position back to the first 7.
  EXPECT_EQ(q.getMax(0xFFFFFFFF), 7);
  EXPECT_EQ(q.getExtremePos(), 1u);
  // Over the two oldest only; then the whole ring again.
  EXPECT_EQ(q.getMin(2), 3);
  EXPECT_EQ(q.getExtremePos(), 0u);
  EXPECT_EQ(q.getMin(4), 1);
  // A search over no elements gives 0 at position 0.
  EXPECT_EQ(q.getMax(0), 0);
  EXPECT_EQ(q.getExtremePos(), 0u);
}

TEST(QueueCircleMath, MeanAndCacheCopies) {
  CQueueCircle_Math<float> q;
  // The answer for an empty ring is not cached: the mean below sees the new values without a call
  // to invalidate.
  EXPECT_EQ(q.getMean(), 0.0f);
  for (float v : {1.0f, 2.0f, 4.0f}) q.enqueue(v);
  EXPECT_EQ(q.getMean(), 7.0f / 3.0f);
  EXPECT_EQ(q.getSum(), 7.0f);

  // The cache stays until invalidated: a later enqueue is not seen.
  q.enqueue(9.0f);
  EXPECT_EQ(q.getSum(), 7.0f);
  CQueueCircle_Math<float> copied(q);
  CQueueCircle_Math<float> assigned;
  assigned = q;
  // A copy constructed from q starts with a stale cache and sums afresh, 1 + 2 + 4 + 9 = 16, while
  // assignment takes over the cached 7.
  EXPECT_EQ(copied.getSum(), 16.0f);
  EXPECT_EQ(assigned.getSum(), 7.0f);
  q.invalidate();
  EXPECT_EQ(q.getSum(), 16.0f);
  // Removing an element refreshes the statistics without invalidate: 16 - 1 = 15.
  q.dequeue();
  EXPECT_EQ(q.getSum(), 15.0f);
}

CWavePoint Point(DWORD x, float y, float step = 1.0f) {
  CWavePoint p;
  p.x = x;
  p.y = y;
  p.xStep = step;
  // The flag is derived from x, so a flag read from the wrong place shows up: point 12 must carry
  // 112.
  p.flag = static_cast<int>(x) + 100;
  return p;
}

TEST(Waveform, KeepsTheMostRecentPoints) {
  CWaveform w;
  for (DWORD x = 1; x <= 12; ++x) w.enqueue(Point(x, static_cast<float>(x) / 2));
  EXPECT_EQ(w.getSize(), 10u);
  EXPECT_EQ(w.getOldestPt().x, 3u);
  EXPECT_EQ(w.getNewestPt().x, 12u);
  EXPECT_EQ(w.getNewestPt().flag, 112);
  const CWavePoint third = w.getPoint(2);
  EXPECT_EQ(third.x, 5u);
  EXPECT_EQ(third.y, 2.5f);
  EXPECT_EQ(third.flag, 105);
  // Reading from the start again shows that the earlier getPoint(2) left no cursor offset behind.
  EXPECT_EQ(w.getPoint(0).x, 3u);
  const CWavePoint removed = w.dequeue();
  EXPECT_EQ(removed.x, 3u);
  EXPECT_EQ(w.getOldestPt().x, 4u);
  EXPECT_EQ(w.getSize(), 9u);
}

TEST(Waveform, ExtremesGiveTheirPoints) {
  struct Case {
    std::vector<float> voltages;
    DWORD maxX, minX;
  };
  // The x values count up from 10, so {2, 5, 5, 1} has its first maximum at 11 and its minimum at
  // 13.
  const std::vector<Case> cases = {
      {{2, 5, 5, 1}, 11, 13},
      {{9, 5, 5, 1}, 10, 13},
      {{3, 0, 4, 0}, 12, 11},
  };
  for (const Case& c : cases) {
    CWaveform w;
    DWORD x = 10;
    for (float v : c.voltages) w.enqueue(Point(x++, v));
    EXPECT_EQ(w.maxVoltage().x, c.maxX);
    EXPECT_EQ(w.minVoltage().x, c.minX);
    EXPECT_EQ(w.maxVoltage().x, c.maxX);
  }
  // After a change the cached extreme is not reused.
  CWaveform w;
  for (float v : {2.0f, 5.0f}) w.enqueue(Point(static_cast<DWORD>(v), v));
  EXPECT_EQ(w.maxVoltage().x, 5u);
  w.enqueue(Point(8, 8.0f));
  EXPECT_EQ(w.maxVoltage().x, 8u);
}

TEST(Waveform, EmptyWaveformGivesTheEmptyPoint) {
  CWaveform w;
  for (const CWavePoint& p : {w.dequeue(), w.maxVoltage(), w.getNewestPt()}) {
    EXPECT_EQ(p.x, 0u);
    EXPECT_EQ(p.xStep, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.yScale, 1.0f);
    EXPECT_EQ(p.yOffset, 0.0f);
    EXPECT_EQ(p.flag, 0);
  }
  EXPECT_EQ(w.getSize(), 0u);
  EXPECT_EQ(w.meanVoltage(), 0.0f);
}

TEST(Waveform, SizeMeanStepAndCopies) {
  CWaveform w;
  for (DWORD x = 1; x <= 6; ++x) w.enqueue(Point(x, static_cast<float>(x)));
  CWaveform copy(w);
  w.setSize(10);
  EXPECT_EQ(w.getSize(), 6u);
  w.setSize(4);
  EXPECT_EQ(w.getSize(), 4u);
  // Shrinking from six points to four drops the newest ones, 5 and 6, which leaves a mean of 10 /
  // 4.
  EXPECT_EQ(w.getNewestPt().x, 4u);
  EXPECT_EQ(w.getOldestPt().x, 1u);
  EXPECT_EQ(w.meanVoltage(), 2.5f);
  EXPECT_EQ(copy.getSize(), 6u);
  EXPECT_EQ(copy.meanVoltage(), 3.5f);

  w.Clear();
  EXPECT_EQ(w.getSize(), 0u);
  EXPECT_EQ(w.meanVoltage(), 0.0f);
  for (float v : {1.0f, 2.0f, 3.0f}) w.enqueue(Point(1, v, 0.1f));
  EXPECT_EQ(w.meanVoltage(), 2.0f);
  // The stored step is the reciprocal of a rounded reciprocal and may differ from 0.1f in the last
  // bit. The volatile variable forces the same rounding to float here.
  volatile float inverse = 1.0f / 0.1f;
  EXPECT_EQ(w.getOldestPt().xStep, 1.0f / inverse);
  // 1 / 0 is infinity and 1 / infinity is 0, so a zero step comes back as 0.
  w.enqueue(Point(2, 0.0f, 0.0f));
  EXPECT_EQ(w.getNewestPt().xStep, 0.0f);

  CWaveform sized(3);
  for (DWORD x = 1; x <= 5; ++x) sized.enqueue(Point(x, 0));
  EXPECT_EQ(sized.getOldestPt().x, 3u);
}

}  // namespace
