/*
 * Passes data and coded messages between threads in a fixed pool of buffers. A buffer goes from
 * the free queue to a writer, through PutUsedBuffer into the used queue, to a reader, and back
 * through ReleaseBuffer; m_state tracks that round. Each queue has a mutex guarding its links and
 * a semaphore counting its entries. WriteStream and ReadStream copy bytes across buffer boundaries
 * on top of this, while WriteMessage slips its buffer in ahead of stream data.
 */
#include "videolink/record/kviolink.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "bedrock/assertion.h"
#include "platform/base/debugoutput.h"

namespace {

constexpr const char* kKvIoLinkUnit = "KvIOLink";

// An abandoned mutex still passes to the waiter, so those results count as success too. For count
// 2 the accepted values are 0, 1, 0x80 and 0x81; a timeout is not among them.
bool Obtained(DWORD result, DWORD count) {
  return result < WAIT_OBJECT_0 + count || (result >= WAIT_ABANDONED_0 && result < WAIT_ABANDONED_0 + count);
}

}  // namespace

CKvIOLink::CKvIOLink(int count, int capacity) {
  // INT_MAX is refused because count + 1 is the semaphores' maximum below. The + 1 also keeps that
  // maximum above zero for an empty pool, as CreateSemaphore requires.
  if (count < 0 || count == INT_MAX || capacity < 0) {
    KVT_ASSERT(false, kKvIoLinkUnit);
    count = 0;
  }
  m_usedSemaphore = CreateSemaphore(nullptr, 0, count + 1, nullptr);
  m_freeSemaphore = CreateSemaphore(nullptr, 0, count + 1, nullptr);
  m_usedMutex = CreateMutex(nullptr, FALSE, nullptr);
  m_freeMutex = CreateMutex(nullptr, FALSE, nullptr);
  for (int i = 0; i < count; ++i) {
    void* memory = ::operator new(sizeof(LinkBuffer) + static_cast<size_t>(capacity), std::nothrow);
    if (!memory) {
      DebugPrintf("Exception in CKvIOLink::CKvIOLink\n");
      break;
    }
    auto* buffer = static_cast<LinkBuffer*>(memory);
    buffer->capacity = capacity;
    ResetBuffer(buffer);
    m_all.push_back(buffer);
  }
  // IndexOf does a binary search of m_all by address, so the order must not change afterwards: a
  // buffer's index here is also its index in m_state.
  std::sort(m_all.begin(), m_all.end());
  m_state.reset(new std::atomic<State>[m_all.size()]);
  for (size_t i = 0; i < m_all.size(); ++i) {
    m_state[i] = State::free;
    m_freeQueue.AddTail(m_all[i]);
    ReleaseSemaphore(m_freeSemaphore, 1, nullptr);
  }
  m_bufferCount = static_cast<int>(m_all.size());
}

CKvIOLink::~CKvIOLink() {
  CloseHandle(m_usedSemaphore);
  CloseHandle(m_freeSemaphore);
  // Frees from m_all rather than from the queues, so buffers in a caller's hands go too; every
  // user must be done with the link by now.
  for (LinkBuffer* buffer : m_all) {
    ::operator delete(buffer);
    --m_bufferCount;
  }
  CloseHandle(m_usedMutex);
  CloseHandle(m_freeMutex);
}

void CKvIOLink::ResetBuffer(LinkBuffer* buffer) {
  buffer->key = 1;
  buffer->code = 0;
  buffer->length = 0;
  buffer->read = buffer->data();
}

int CKvIOLink::IndexOf(const LinkBuffer* buffer) const {
  const auto it = std::lower_bound(m_all.begin(), m_all.end(), buffer);
  return it != m_all.end() && *it == buffer ? static_cast<int>(it - m_all.begin()) : -1;
}

LinkBuffer* CKvIOLink::TakeFirstFree() {
  if (m_freeQueue.IsEmpty()) return nullptr;
  LinkBuffer* buffer = m_freeQueue.RemoveHead();
  m_state[IndexOf(buffer)] = State::held;
  return buffer;
}

LinkBuffer* CKvIOLink::GetFreeBuffer(DWORD timeout) {
  const HANDLE both[2] = {m_freeMutex, m_freeSemaphore};
  // Waiting for both at once takes neither until both are ready. Holding the mutex while waiting
  // for a count would block ReleaseBuffer, which needs it to add one.
  const DWORD result = WaitForMultipleObjects(2, both, TRUE, timeout);
  if (!Obtained(result, 2)) return nullptr;
  LinkBuffer* buffer = TakeFirstFree();
  ReleaseMutex(m_freeMutex);
  return buffer;
}

LinkBuffer* CKvIOLink::GetFreeBufferUnless(HANDLE event, DWORD timeout) {
  return TakeCountedUnless(m_freeSemaphore, m_freeMutex, &CKvIOLink::TakeFirstFree, event, timeout);
}

LinkBuffer* CKvIOLink::TakeCountedUnless(HANDLE semaphore, HANDLE mutex, LinkBuffer* (CKvIOLink::*take)(),
                                         HANDLE event, DWORD timeout) {
  // A count of the side's semaphore stands for one buffer in its queue (both change under the side's mutex),
  // so the buffer is there once the count is taken; a queued buffer goes before the event.
  const HANDLE either[2] = {semaphore, event};
  if (WaitForMultipleObjects(2, either, FALSE, timeout) != WAIT_OBJECT_0) return nullptr;
  WaitForSingleObject(mutex, INFINITE);
  LinkBuffer* buffer = (this->*take)();
  ReleaseMutex(mutex);
  return buffer;
}

BOOL CKvIOLink::ReleaseBuffer(LinkBuffer* buffer) {
  const int index = IndexOf(buffer);
  // Only a buffer in a caller's hands may come back. A second release, or one of a buffer still
  // queued, is refused, as it would put the same buffer in a queue twice.
  if (index < 0 || m_state[index] != State::held) {
    KVT_ASSERT(false, kKvIoLinkUnit);
    return FALSE;
  }
  WaitForSingleObject(m_freeMutex, INFINITE);
  m_state[index] = State::free;
  ResetBuffer(buffer);
  m_freeQueue.AddTail(buffer);
  ReleaseSemaphore(m_freeSemaphore, 1, nullptr);
  return ReleaseMutex(m_freeMutex);
}

LinkBuffer* CKvIOLink::TakeFirstUsed() {
  if (m_usedQueue.IsEmpty()) return nullptr;
  LinkBuffer* buffer = m_usedQueue.RemoveHead();
  m_state[IndexOf(buffer)] = State::held;
  return buffer;
}

LinkBuffer* CKvIOLink::GetUsedBuffer(DWORD timeout) {
  const HANDLE both[2] = {m_usedMutex, m_usedSemaphore};
  const DWORD result = WaitForMultipleObjects(2, both, TRUE, timeout);
  if (!Obtained(result, 2)) return nullptr;
  LinkBuffer* buffer = TakeFirstUsed();
  ReleaseMutex(m_usedMutex);
  return buffer;
}

LinkBuffer* CKvIOLink::GetUsedBufferUnless(HANDLE event, DWORD timeout) {
  return TakeCountedUnless(m_usedSemaphore, m_usedMutex, &CKvIOLink::TakeFirstUsed, event, timeout);
}

BOOL CKvIOLink::PutUsedBuffer(LinkBuffer* buffer) {
  const int index = IndexOf(buffer);
  if (index < 0 || m_state[index] != State::held) {
    KVT_ASSERT(false, kKvIoLinkUnit);
    return FALSE;
  }
  WaitForSingleObject(m_usedMutex, INFINITE);
  m_state[index] = State::queued;
  // Keeps the queue in rising key order, first come first served among equals, since <= steps past
  // them. With keys 0, 1, 1 queued, a new 0 goes second and a new 1 goes last.
  POSITION position = m_usedQueue.GetHeadPosition();
  while (position && m_usedQueue.GetAt(position)->key <= buffer->key) m_usedQueue.GetNext(position);
  if (position)
    m_usedQueue.InsertBefore(position, buffer);
  else
    m_usedQueue.AddTail(buffer);
  ReleaseSemaphore(m_usedSemaphore, 1, nullptr);
  ReleaseMutex(m_usedMutex);
  return TRUE;
}

BOOL CKvIOLink::FlushUsed() {
  WaitForSingleObject(m_usedMutex, INFINITE);
  while (WaitForSingleObject(m_usedSemaphore, 1) == WAIT_OBJECT_0) {
    // ReleaseBuffer takes m_freeMutex while m_usedMutex is held, here and in ReadStream. Code that
    // took the two in the reverse order could deadlock.
    if (LinkBuffer* buffer = TakeFirstUsed()) ReleaseBuffer(buffer);
  }
  return ReleaseMutex(m_usedMutex);
}

int CKvIOLink::WriteMessage(int code, const void* data, int length) {
  LinkBuffer* buffer = GetFreeBuffer(INFINITE);
  if (!buffer) return 0;
  if (data && (length < 0 || length > buffer->capacity)) {
    ReleaseBuffer(buffer);
    return 0;
  }
  // Key 0 sorts before the 1 of stream data, so the message overtakes queued data but stays behind
  // earlier messages.
  buffer->key = 0;
  buffer->code = code;
  if (data) {
    std::memcpy(buffer->data(), data, static_cast<size_t>(length));
    buffer->length = length;
  }
  PutUsedBuffer(buffer);
  return 0;
}

LinkBuffer* CKvIOLink::PeekUsedBuffer(DWORD timeout) {
  if (WaitForSingleObject(m_usedSemaphore, timeout) != WAIT_OBJECT_0) return nullptr;
  WaitForSingleObject(m_usedMutex, INFINITE);
  LinkBuffer* buffer = m_usedQueue.IsEmpty() ? nullptr : m_usedQueue.GetHead();
  // A key 0 buffer leaves the queue and is the caller's to release. Any other stays queued with
  // its count given back, so the caller may look at it but must not release it.
  if (buffer && buffer->key == 0) {
    TakeFirstUsed();
  } else if (buffer) {
    ReleaseSemaphore(m_usedSemaphore, 1, nullptr);
  }
  ReleaseMutex(m_usedMutex);
  return buffer;
}

// Copies until length is met, a wait times out or a buffer with a nonzero code is in front; the
// timeout applies to each wait separately. With two 100-byte buffers queued, a read of 150 frees
// the first and leaves the second in front with read advanced by 50 and 50 bytes left.
int CKvIOLink::ReadStream(void* destination, int length, DWORD timeout) {
  if (length > 0 && !destination) {
    KVT_ASSERT(false, kKvIoLinkUnit);
    return 0;
  }
  auto* out = static_cast<BYTE*>(destination);
  int copied = 0;
  while (length > 0) {
    if (WaitForSingleObject(m_usedSemaphore, timeout) != WAIT_OBJECT_0) break;
    WaitForSingleObject(m_usedMutex, INFINITE);
    LinkBuffer* buffer = m_usedQueue.IsEmpty() ? nullptr : m_usedQueue.GetHead();
    if (!buffer || buffer->code != 0) {
      if (buffer) ReleaseSemaphore(m_usedSemaphore, 1, nullptr);
      ReleaseMutex(m_usedMutex);
      break;
    }
    const int n = std::min(length, buffer->length);
    std::memcpy(out, buffer->read, static_cast<size_t>(n));
    buffer->read += n;
    buffer->length -= n;
    out += n;
    length -= n;
    copied += n;
    if (buffer->length == 0) {
      ReleaseBuffer(TakeFirstUsed());
    } else {
      ReleaseSemaphore(m_usedSemaphore, 1, nullptr);
    }
    ReleaseMutex(m_usedMutex);
  }
  return copied;
}

// Splits the source over as many buffers as it needs: 250 bytes at capacity 100 go out as 100, 100
// and 50. If a wait times out, what is already queued stays and the smaller total is returned.
int CKvIOLink::WriteStream(const void* source, int length, DWORD timeout) {
  if (length > 0 && !source) {
    KVT_ASSERT(false, kKvIoLinkUnit);
    return 0;
  }
  const auto* in = static_cast<const BYTE*>(source);
  int copied = 0;
  while (length >= 1) {
    LinkBuffer* buffer = GetFreeBuffer(timeout);
    if (!buffer) break;
    if (buffer->capacity < 1) {  // buffers without room would be queued for ever
      ReleaseBuffer(buffer);
      break;
    }
    const int n = std::min(length, buffer->capacity);
    buffer->key = 1;
    buffer->code = 0;
    std::memcpy(buffer->data(), in, static_cast<size_t>(n));
    buffer->length = n;
    buffer->read = buffer->data();
    PutUsedBuffer(buffer);
    in += n;
    length -= n;
    copied += n;
  }
  return copied;
}

// Text beyond 1023 characters is cut off.
void DebugPrintf(const char* format, ...) {
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  OutputDebugStringA(text);
}
