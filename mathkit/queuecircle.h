// Fixed-capacity rings that never refuse a value: when full, a new value overwrites the oldest.
// CQueueCircle_Math adds the sum, mean, largest and smallest value of the contents, each computed on demand
// and cached until marked stale. enqueue and resize leave the cache alone; the owner calls invalidate after
// them. Not thread-safe.
#pragma once

#include <algorithm>
#include <memory>

#include "platform/base/types.h"

template <typename T>
class CQueueCircle {
 public:
  CQueueCircle() : m_buffer(new T[kDefaultCapacity]()), m_capacity(kDefaultCapacity) {}
  // Same capacity; the source's elements from its oldest, placed from the start of a new buffer. The
  // source's cursor is not moved.
  CQueueCircle(const CQueueCircle& source) : m_buffer(new T[source.m_capacity]()), m_capacity(source.m_capacity) {
    CopyElements(source);
  }
  CQueueCircle& operator=(const CQueueCircle& source) {
    if (this != &source) {
      m_buffer.reset(new T[source.m_capacity]());
      m_capacity = source.m_capacity;
      m_head = m_tail = m_cursor = 0;
      m_count = 0;
      CopyElements(source);
    }
    return *this;
  }
  virtual ~CQueueCircle() = default;

  void enqueue(const T& value) {
    m_buffer[m_tail] = value;
    m_tail = Next(m_tail);
    if (m_count == m_capacity)
      m_head = Next(m_head);
    else
      ++m_count;
  }
  void dequeue() {
    if (m_count == 0) return;
    m_head = Next(m_head);
    m_cursor = m_head;
    --m_count;
  }
  // 0 when empty.
  T front() const { return m_count ? m_buffer[m_head] : T(0); }
  T back() const { return m_count ? m_buffer[m_tail == 0 ? m_capacity - 1 : m_tail - 1] : T(0); }
  void resetCursor() { m_cursor = m_head; }
  // The element at the cursor, which then advances (wrapping at the capacity); 0 and no move when empty.
  T readNext() {
    if (m_count == 0) return T(0);
    const T value = m_buffer[m_cursor];
    m_cursor = Next(m_cursor);
    return value;
  }
  // 0 or the current capacity change nothing; otherwise the oldest min(capacity, count) elements are kept.
  void resize(DWORD capacity) {
    if (capacity == 0 || capacity == m_capacity) return;
    const CQueueCircle old(*this);
    m_buffer.reset(new T[capacity]());
    m_capacity = capacity;
    m_head = m_tail = m_cursor = 0;
    m_count = 0;
    const DWORD keep = std::min(capacity, old.m_count);
    for (DWORD i = 0; i < keep; ++i) enqueue(old.m_buffer[i]);
  }
  DWORD getCount() const { return m_count; }
  DWORD getCapacity() const { return m_capacity; }

 protected:
  static constexpr DWORD kDefaultCapacity = 10;

  DWORD Next(DWORD position) const { return position + 1 == m_capacity ? 0 : position + 1; }

 private:
  void CopyElements(const CQueueCircle& source) {
    DWORD position = source.m_head;
    for (DWORD i = 0; i < source.m_count; ++i) {
      enqueue(source.m_buffer[position]);
      position = source.Next(position);
    }
  }

  std::unique_ptr<T[]> m_buffer;
  DWORD m_head = 0;
  DWORD m_tail = 0;
  DWORD m_cursor = 0;
  DWORD m_count = 0;
  DWORD m_capacity;
};

template <typename T>
class CQueueCircle_Math : public CQueueCircle<T> {
 public:
  CQueueCircle_Math() = default;
  // The elements only: every statistic of the copy starts stale.
  CQueueCircle_Math(const CQueueCircle_Math& source) : CQueueCircle<T>(source) {}
  // The elements and every cached statistic with its state.
  CQueueCircle_Math& operator=(const CQueueCircle_Math& source) = default;
  ~CQueueCircle_Math() override = default;

  void dequeue() {
    invalidate();
    CQueueCircle<T>::dequeue();
  }
  void invalidate() { m_sumStale = m_maxStale = m_minStale = m_meanStale = 1; }

  // The elements added from the oldest in T arithmetic; 0 when empty.
  T getSum() {
    if (this->getCount() == 0) return T(0);
    if (m_sumStale) {
      this->resetCursor();
      T sum = T(0);
      for (DWORD i = 0; i < this->getCount(); ++i) sum += this->readNext();
      m_sum = sum;
      m_sumStale = 0;
    }
    return m_sum;
  }
  // getSum / count; 0 when empty.
  T getMean() {
    if (this->getCount() == 0) return T(0);
    if (m_meanStale) {
      m_mean = static_cast<T>(getSum() / this->getCount());
      m_meanStale = 0;
    }
    return m_mean;
  }
  // Over the n oldest elements (all when n >= count); the first occurrence of the extreme wins and its
  // index from the oldest becomes the extreme position. 0 (position 0) when nothing is considered.
  T getMax(DWORD n) { return Extreme(n, true, m_max, m_maxPos, m_maxN, m_maxStale); }
  T getMin(DWORD n) { return Extreme(n, false, m_min, m_minPos, m_minN, m_minStale); }
  DWORD getExtremePos() const { return m_extremePos; }

 private:
  T Extreme(DWORD n, bool largest, T& value, DWORD& position, DWORD& askedFor, int& stale) {
    const DWORD k = std::min(n, this->getCount());
    if (k == 0) {
      m_extremePos = 0;
      return T(0);
    }
    if (stale || askedFor != n) {
      this->resetCursor();
      value = this->readNext();
      position = 0;
      for (DWORD i = 1; i < k; ++i) {
        const T next = this->readNext();
        if (largest ? next > value : next < value) {
          value = next;
          position = i;
        }
      }
      askedFor = n;
      stale = 0;
    }
    m_extremePos = position;
    return value;
  }

  T m_sum = T(0);
  T m_max = T(0);
  DWORD m_maxPos = 0;
  T m_min = T(0);
  DWORD m_minPos = 0;
  T m_mean = T(0);
  DWORD m_extremePos = 0;
  DWORD m_maxN = 0;
  DWORD m_minN = 0;
  int m_sumStale = 1;
  int m_maxStale = 1;
  int m_minStale = 1;
  int m_meanStale = 1;
};
