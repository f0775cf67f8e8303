/*
 * Passes bytes from one writer thread to one reader thread through a ring, lending each side a
 * pointer into the storage instead of copying through a caller's buffer. Create sets the sizes,
 * and whichever side starts second allocates the ring. After that each side repeats a get and a
 * release; the release moves m_fill, which tells the other side how much data or space there is,
 * and wakes it if its request is now met. StopWriting lets the reader drain the rest, and
 * StopReading lets the writer go on with its output dropped.
 */
#include "videolink/record/brdgpipe.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "bedrock/assertion.h"

namespace {
constexpr const char* kBridgePipeUnit = "BrdgPipe";
std::atomic<int> g_failingAllocation{0};  // counts down to the allocation that fails; 0: none
}

IMPLEMENT_DYNAMIC(CBridgePipe, CPipe)

CBridgePipe::CBridgePipe() : m_dataEvent(FALSE, FALSE), m_spaceEvent(FALSE, FALSE) {}

CBridgePipe::~CBridgePipe() {
  KVT_ASSERT(m_ring.load() == nullptr, kBridgePipeUnit);
  delete[] m_ring.exchange(nullptr);
}

BOOL CBridgePipe::Create(__int64 reserve, __int64 capacity) {
  KVT_ASSERT(m_ring.load() == nullptr, kBridgePipeUnit);
  if (capacity < 1 || reserve < 0 || reserve >= capacity) {
    KVT_ASSERT(false, kBridgePipeUnit);
    return FALSE;
  }
  CSingleLock hold(&m_lock, TRUE);
  m_reserve = reserve;
  m_capacity = capacity;
  m_fill = 0;
  m_writerRequest = m_readerRequest = 0;
  m_outWrite = m_outRead = 0;
  m_maxWrite = m_maxRead = 0;
  m_overflow = 0;
  m_writing = FALSE;
  m_reading = FALSE;
  return TRUE;
}

void CBridgePipe::FailRingAllocationForTesting(int count) { g_failingAllocation = count > 0 ? count : 0; }

// The exchange leaves a null pointer behind, so a second call deletes nothing.
void CBridgePipe::Destroy() { delete[] m_ring.exchange(nullptr); }

__int64 CBridgePipe::GetFill() { return m_fill.load(); }

BOOL CBridgePipe::IsWriterWaiting() { return m_writerRequest.load() > 0; }

BOOL CBridgePipe::IsReaderWaiting() { return m_readerRequest.load() > 0; }

BOOL CBridgePipe::AllocateRing() {
  if (m_capacity < 1) {  // Create was not called
    KVT_ASSERT(false, kBridgePipeUnit);
    return FALSE;
  }
  int countdown = g_failingAllocation.load();
  // A failed exchange reloads countdown, so after the loop it holds the value this call took. With
  // a count of 3, two allocations take 3 and 2 and succeed; the third takes 1 and fails.
  while (countdown > 0 && !g_failingAllocation.compare_exchange_weak(countdown, countdown - 1)) {
  }
  if (countdown == 1) return FALSE;
  // Both maximum chunks are known by now: capacity 1000 with chunks of 64 and 200 gives 1200
  // bytes.
  BYTE* ring = new (std::nothrow) BYTE[static_cast<size_t>(m_capacity) + static_cast<size_t>(m_overflow)];
  if (!ring) return FALSE;
  delete[] m_ring.exchange(ring);
  m_readPos = m_writePos = 0;
  return TRUE;
}

int CBridgePipe::StartReading(int maxChunk) {
  KVT_ASSERT(!m_reading, kBridgePipeUnit);
  if (maxChunk < 1) {
    KVT_ASSERT(false, kBridgePipeUnit);
    return FALSE;
  }
  CSingleLock hold(&m_lock, TRUE);
  m_maxRead = maxChunk;
  m_overflow = std::max(m_overflow, maxChunk);
  // On failure the side stays marked as not started, so its later buffer requests are refused.
  if (m_writing && !AllocateRing()) return FALSE;
  m_reading = TRUE;
  return TRUE;
}

int CBridgePipe::StartWriting(int maxChunk) {
  KVT_ASSERT(!m_writing, kBridgePipeUnit);
  if (maxChunk < 1) {
    KVT_ASSERT(false, kBridgePipeUnit);
    return FALSE;
  }
  CSingleLock hold(&m_lock, TRUE);
  m_maxWrite = maxChunk;
  m_overflow = std::max(m_overflow, maxChunk);
  if (m_reading && !AllocateRing()) return FALSE;
  m_writing = TRUE;
  return TRUE;
}

int CBridgePipe::GetReadBuffer(int size, const BYTE** data) {
  if (!data) {
    KVT_ASSERT(false, kBridgePipeUnit);
    return 0;
  }
  *data = nullptr;
  BYTE* ring = m_ring.load();
  KVT_ASSERT(m_outRead == 0, kBridgePipeUnit);
  // A chunk the overflow area cannot hold, or one without a ring, would reach outside the storage.
  if (!m_reading || !ring || size < 1 || size > m_maxRead) {
    KVT_ASSERT(false, kBridgePipeUnit);
    return 0;
  }
  if (m_fill.load() - m_reserve.load() < size && m_writing) {
    CSingleLock hold(&m_lock, TRUE);
    // The condition is tested again after each wake-up, because the auto-reset event can still
    // hold an earlier signal. The request is set anew on each pass, since the waker clears it.
    for (;;) {
      m_readerRequest = size;
      if (m_fill.load() - m_reserve.load() >= size || !m_writing) break;
      // The writer needs this lock to signal the event, so it must not be held during the wait.
      hold.Unlock();
      m_dataEvent.Lock(INFINITE);
      hold.Lock();
    }
    m_readerRequest = 0;
  }
  const __int64 readable = m_fill.load() - m_reserve.load();
  // A short grant happens only once the writer has stopped: with 500 bytes left, reads of 256 get
  // 256, then 244, then 0.
  const int granted = static_cast<int>(std::max<__int64>(0, std::min<__int64>(readable, size)));
  if (granted == 0) return 0;
  m_outRead = granted;
  const __int64 end = m_readPos + granted;
  // With capacity 1000, read position 950 and 100 bytes, the ring's first 50 bytes are copied
  // behind its end, so the chunk runs on from 950 to 1049.
  if (end > m_capacity) std::memcpy(ring + m_capacity, ring, static_cast<size_t>(end - m_capacity));
  *data = ring + m_readPos;
  return granted;
}

int CBridgePipe::ReleaseReadBuffer(int size) {
  if (size < 0 || size > m_outRead) {
    KVT_ASSERT(false, kBridgePipeUnit);
    size = std::clamp(size, 0, m_outRead);
  }
  // Only the released bytes are passed over; the rest of the chunk is handed out again by the next
  // read.
  if (m_capacity > 0) m_readPos = (m_readPos + size) % m_capacity;
  m_outRead = 0;
  // Lowered last, because the writer may overwrite the space as soon as the fill shows it free.
  m_fill -= size;
  const int request = m_writerRequest.load();
  if (request > 0 && m_capacity - m_fill.load() >= request) {
    CSingleLock hold(&m_lock, TRUE);
    // Read again under the lock, as the writer may have withdrawn its request since the first
    // look.
    const int waiting = m_writerRequest.load();
    if (waiting > 0 && m_capacity - m_fill.load() >= waiting) {
      m_writerRequest = 0;
      m_spaceEvent.SetEvent();
    }
  }
  return TRUE;
}

int CBridgePipe::StopReading() {
  m_reading = FALSE;
  CSingleLock hold(&m_lock, TRUE);
  if (m_writing) {
    m_fill = m_reserve.load();
    m_spaceEvent.SetEvent();
  }
  return TRUE;
}

int CBridgePipe::GetWriteBuffer(int size, BYTE** data) {
  if (!data) {
    KVT_ASSERT(false, kBridgePipeUnit);
    return 0;
  }
  *data = nullptr;
  KVT_ASSERT(m_outWrite == 0, kBridgePipeUnit);
  BYTE* ring = m_ring.load();
  // Without a ring (the reader never started) there is nowhere to write: 0 ends the writer's output.
  if (!m_writing || !ring || size < 1 || size > m_maxWrite) {
    KVT_ASSERT(false, kBridgePipeUnit);
    return 0;
  }
  if (m_reading && m_capacity - m_fill.load() < size) {
    CSingleLock hold(&m_lock, TRUE);
    for (;;) {
      m_writerRequest = size;
      if (m_capacity - m_fill.load() >= size || !m_reading) break;
      hold.Unlock();
      m_spaceEvent.Lock(INFINITE);
      hold.Lock();
    }
    m_writerRequest = 0;
  }
  // Unlike a read, a write is granted in full or refused.
  m_outWrite = size;
  // The reader stopped: the chunk is dropped at its release, so it may lie anywhere in the storage.
  *data = m_reading ? ring + m_writePos : ring;
  return size;
}

int CBridgePipe::ReleaseWriteBuffer(int size) {
  if (!m_reading) {
    m_outWrite = 0;
    return FALSE;
  }
  if (size < 0 || size > m_outWrite) {
    KVT_ASSERT(false, kBridgePipeUnit);
    size = std::clamp(size, 0, m_outWrite);
  }
  BYTE* ring = m_ring.load();
  const __int64 end = m_writePos + size;
  // With capacity 1000, write position 950 and 100 bytes, the 50 bytes behind the ring's end move
  // to its start and the next position is 50. This must precede the rise of m_fill, which lets the
  // reader at them.
  if (end > m_capacity) std::memmove(ring, ring + m_capacity, static_cast<size_t>(end - m_capacity));
  m_writePos = end % m_capacity;
  m_outWrite = 0;
  m_fill += size;
  const int request = m_readerRequest.load();
  if (request > 0 && m_fill.load() - m_reserve.load() >= request) {
    CSingleLock hold(&m_lock, TRUE);
    const int waiting = m_readerRequest.load();
    if (waiting > 0 && m_fill.load() - m_reserve.load() >= waiting) {
      m_readerRequest = 0;
      m_dataEvent.SetEvent();
    }
  }
  return TRUE;
}

int CBridgePipe::StopWriting() {
  CSingleLock hold(&m_lock, TRUE);
  // The reserve goes before m_writing: a reader that sees the writer stopped, without taking the
  // lock, then counts the held-back bytes too and does not take an early 0 for the end.
  m_reserve = 0;
  m_writing = FALSE;
  if (m_readerRequest.load() > 0) m_dataEvent.SetEvent();
  return TRUE;
}
