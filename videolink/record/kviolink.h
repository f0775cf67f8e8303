// Fixed-size buffers handed from producer threads to consumer threads, and the library's debug trace.
//
// The link makes all its buffers at construction and moves them between a free queue (empty buffers for the
// producers) and a used queue (filled buffers for the consumers). Two semaphores count the buffers in the
// queues and two mutexes guard them, so either side can wait with a time-out (INFINITE: without limit).
// Priority messages (order key 0) overtake the data buffers (key 1) waiting in the used queue. ReadStream and
// WriteStream move a byte stream across buffers.
//
// Ownership: every buffer belongs to the link. A caller holds a buffer from the operation that hands it out
// until it passes it back with PutUsedBuffer or ReleaseBuffer; a buffer that is not the link's, or that the
// caller does not hold, is reported and refused. Any number of producers and consumers may use a link; it must
// not be destroyed while a thread waits on it. Lock order: the used side before the free side.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "platform/base/collections.h"
#include "platform/base/sync.h"

struct LinkBuffer {
  int key;       // 0: a priority message; 1: data
  int code;      // 0 for data; the message's code
  int capacity;  // bytes of the data area, fixed
  BYTE* read;    // where unread data begins
  int length;    // valid bytes from `read`
  // The data area follows the header in the same allocation.
  BYTE* data() { return reinterpret_cast<BYTE*>(this + 1); }
};

class CKvIOLink {
 public:
  // count buffers of capacity bytes each; a buffer that cannot be made is left out (traced).
  CKvIOLink(int count, int capacity);
  virtual ~CKvIOLink();
  CKvIOLink(const CKvIOLink&) = delete;
  CKvIOLink& operator=(const CKvIOLink&) = delete;

  // An empty buffer, or null when none came within the time-out.
  virtual LinkBuffer* GetFreeBuffer(DWORD timeout);
  // An empty buffer, or null when none is free while the event is set (the consumer will free none), or
  // when none came within the time-out.
  LinkBuffer* GetFreeBufferUnless(HANDLE event, DWORD timeout);
  // Gives a held buffer back to the free queue (reset). FALSE for a buffer the caller does not hold.
  virtual BOOL ReleaseBuffer(LinkBuffer* buffer);
  // The first used buffer (messages first, then the oldest), or null after the time-out. The caller holds
  // it and gives it back with ReleaseBuffer.
  virtual LinkBuffer* GetUsedBuffer(DWORD timeout);
  // The first used buffer, or null when none is queued while the event is set, or after the time-out.
  LinkBuffer* GetUsedBufferUnless(HANDLE event, DWORD timeout);
  // Queues a held buffer for the consumers by its key (after those of the same key).
  virtual BOOL PutUsedBuffer(LinkBuffer* buffer);
  // Gives every used buffer back to the free queue.
  virtual BOOL FlushUsed();
  // Queues a priority message (with up to capacity bytes of data, or none). Waits for a free buffer without
  // limit; an oversize message is dropped. Always 0.
  virtual int WriteMessage(int code, const void* data, int length);
  // The first used buffer, or null after the time-out. A message is taken out (the caller holds it and gives
  // it back with ReleaseBuffer); a data buffer stays queued and is only shown.
  virtual LinkBuffer* PeekUsedBuffer(DWORD timeout);
  // Copies up to length bytes from the used data buffers, freeing each buffer it empties; stops at a
  // time-out or at a message, which stays first. Returns the bytes copied.
  virtual int ReadStream(void* destination, int length, DWORD timeout);
  // Copies length bytes into as many free buffers as needed and queues them; stops when no free buffer
  // comes within the time-out. Returns the bytes copied.
  virtual int WriteStream(const void* source, int length, DWORD timeout);

  int GetBufferCount() const { return m_bufferCount; }

 private:
  enum class State : int { free, held, queued };
  // The index of a buffer of this link in m_all, or -1.
  int IndexOf(const LinkBuffer* buffer) const;
  static void ResetBuffer(LinkBuffer* buffer);
  // Under the mutex of their side (free, used); the caller holds the buffer afterwards.
  LinkBuffer* TakeFirstFree();
  LinkBuffer* TakeFirstUsed();
  // A buffer of one side (its semaphore, mutex and take), or null when none is queued while the event is set
  // or after the time-out.
  LinkBuffer* TakeCountedUnless(HANDLE semaphore, HANDLE mutex, LinkBuffer* (CKvIOLink::*take)(), HANDLE event,
                                DWORD timeout);

  int m_bufferCount = 0;
  HANDLE m_freeSemaphore = nullptr;
  HANDLE m_usedSemaphore = nullptr;
  HANDLE m_usedMutex = nullptr;
  HANDLE m_freeMutex = nullptr;
  CList<LinkBuffer*, LinkBuffer*> m_freeQueue;
  CList<LinkBuffer*, LinkBuffer*> m_usedQueue;
  // Every buffer made, by address, and where each one is; a buffer is held by a caller, in the used queue
  // (both: the handed-out set) or in the free queue.
  std::vector<LinkBuffer*> m_all;
  std::unique_ptr<std::atomic<State>[]> m_state;
};

// Formats into at most 1,023 characters and sends the text to the debugger output.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
