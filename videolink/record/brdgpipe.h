// The memory pipe between two worker threads: a ring of bytes with an overflow area behind it, so that every
// chunk handed out is contiguous even where it crosses the ring's end.
//
// Sizes. The reserve and the capacity are 64-bit (a look-back span at a high rate passes 2^31 bytes); chunks
// are int. The ring holds capacity + the larger side's maximum chunk, allocated when the second side starts.
//
// Reserve. While the writer writes, the newest `reserve` bytes are held back from the reader; StopWriting drops
// the reserve, and the reader then drains everything and gets 0.
//
// Threads. One writer thread and one reader thread; start, stop, Create and Destroy come from the chain's owner
// or the side concerned. Each side blocks, without time-out, only on its own event, until the other side's
// release covers its request or the other side stops. A writer whose reader has stopped (or never started
// the ring) is not blocked: its chunks are dropped and each release returns FALSE.
#pragma once

#include <atomic>

#include "platform/base/syncobjects.h"
#include "videolink/record/pipe.h"

class CBridgePipe : public CPipe {
  DECLARE_DYNAMIC(CBridgePipe)
 public:
  CBridgePipe();
  // Reports an internal error when the ring is still allocated (the owner calls Destroy first), and frees it.
  ~CBridgePipe() override;

  // Sets the sizes and clears the state; allocates nothing. Precondition: no ring allocated. A capacity
  // below 1 or a reserve outside [0, capacity) is reported and refused (FALSE): the ring arithmetic divides
  // by the capacity, and a reserve that fills the ring would block both sides for ever.
  BOOL Create(__int64 reserve, __int64 capacity);
  // Frees the ring; after both sides have stopped and their threads have ended.
  void Destroy();

  int StartReading(int maxChunk) override;
  int GetReadBuffer(int size, const BYTE** data) override;
  int ReleaseReadBuffer(int size) override;
  int StopReading() override;
  int StartWriting(int maxChunk) override;
  int GetWriteBuffer(int size, BYTE** data) override;
  int ReleaseWriteBuffer(int size) override;
  int StopWriting() override;

  __int64 GetCapacity() const { return m_capacity; }
  // Bytes written and not yet released by the reader.
  __int64 GetFill();
  BOOL HasRing() const { return m_ring.load() != nullptr; }
  // Whether a side has published a request that the other side has not covered yet (it waits, or is about
  // to: the wake-up is kept by the event).
  BOOL IsWriterWaiting();
  BOOL IsReaderWaiting();
  __int64 GetReserve() const { return m_reserve.load(); }

  // Tests: the `count`-th ring allocation from now on, in any pipe of the process, fails as if memory had
  // run out (1: the next one); 0 lets them all be made again.
  static void FailRingAllocationForTesting(int count);

 private:
  // Allocates the ring when both sides have started; under the lock.
  BOOL AllocateRing();

  // The fields each side changes at every chunk lie in cache lines of their own, apart from the other
  // side's: the two threads run on different processors.
  // Set up at the start; read by both sides.
  std::atomic<BYTE*> m_ring{nullptr};
  int m_overflow = 0;        // the larger maximum chunk; that many bytes follow the ring
  int m_maxWrite = 0;
  int m_maxRead = 0;
  __int64 m_capacity = 0;
  // The fill, the reserve and the requests are atomics: a side whose chunk is there (or whose space is free)
  // goes on without the lock. A side that must wait publishes its request, then checks again; the other
  // side changes the fill, then looks for a request: one of the two sees the other, and the wake-up is kept
  // by the event. Waking a side takes the lock.
  std::atomic<__int64> m_reserve{0};
  std::atomic<BOOL> m_writing{FALSE};  // changed under the lock
  std::atomic<BOOL> m_reading{FALSE};  // cleared without the lock; the writer sees it at its next operation
  alignas(64) std::atomic<int> m_writerRequest{0};  // 0 when the writer does not wait
  std::atomic<int> m_readerRequest{0};              // 0 when the reader does not wait
  alignas(64) std::atomic<__int64> m_fill{0};
  alignas(64) __int64 m_writePos = 0;  // offset of the next write chunk; the writer's own
  int m_outWrite = 0;                  // the writer's own
  alignas(64) __int64 m_readPos = 0;   // offset of the next read chunk; the reader's own
  int m_outRead = 0;                   // the reader's own
  alignas(64) CCriticalSection m_lock;
  CEvent m_dataEvent;   // auto-reset; the reader waits on it
  CEvent m_spaceEvent;  // auto-reset; the writer waits on it
};
