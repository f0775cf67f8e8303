/*
 * Hands copies of driver data from a pushing thread to a popping one through a ring of item
 * pointers that the queue owns. The base class does the indexing and locking; the derived queues
 * decide how an item is made, copied out and released. Both indexes are -1 while the ring is
 * empty, otherwise they mark the oldest and the newest unread item.
 */
#include "auxio/dataqueue.h"

#include <cstring>

int CopyDriverRecord(KVT_RECORD_COPY* target, const _KVTADD_Record* source, uint16_t maxSamples, uint16_t channels) {
  *target = KVT_RECORD_COPY{0, 0, 0, nullptr};
  // Nothing is allocated before these checks pass, so a refused record leaves nothing to free.
  // Offsets from 12, the head's size, to 65536 inclusive are accepted.
  if (source->wSamples < 1 || source->wSamples > maxSamples || source->wChannels != channels ||
      source->dwSampleOffset < sizeof(_KVTADD_Record) || source->dwSampleOffset > KVDRV_MAX_SAMPLE_OFFSET)
    return 0;
  const size_t count = size_t{source->wSamples} * source->wChannels;
  target->dwTick = source->dwTick;
  target->wSamples = source->wSamples;
  target->wChannels = source->wChannels;
  target->pSamples = new int16_t[count];
  // The offset counts bytes, hence the cast; 64 samples of 128 channels make 8192 values, or 16384
  // bytes.
  std::memcpy(target->pSamples, reinterpret_cast<const uint8_t*>(source) + source->dwSampleOffset,
              count * sizeof(int16_t));
  return 1;
}

void FreeRecordSamples(KVT_RECORD_COPY* record) {
  delete[] record->pSamples;
  record->pSamples = nullptr;
}

// The empty parentheses null the slots; Push and ReleaseAll rely on null meaning never filled.
CDataQueue::CDataQueue(int capacity) : m_items(new void*[capacity]()), m_nCapacity(capacity) {
  InitializeCriticalSection(&m_lock);
}

CDataQueue::~CDataQueue() {
  delete[] m_items;
  DeleteCriticalSection(&m_lock);
}

void CDataQueue::ReleaseAll() {
  for (int i = 0; i < m_nCapacity; ++i) {
    if (m_items[i]) ReleaseItem(m_items[i]);
    m_items[i] = nullptr;
  }
}

int CDataQueue::CountLocked() const {
  if (m_nRead < 0) return 0;
  // With capacity 8, read 6 and write 1, this gives 1 - 6 + 1 + 8 = 4: slots 6, 7, 0 and 1.
  return m_nWrite - m_nRead + 1 + (m_nWrite < m_nRead ? m_nCapacity : 0);
}

int CDataQueue::GetCount() {
  EnterCriticalSection(&m_lock);
  const int count = CountLocked();
  LeaveCriticalSection(&m_lock);
  return count;
}

float CDataQueue::Push(const void* record, bool* kept) {
  if (kept) *kept = false;
  int count = GetCount();
  // With capacity 8, a push at count 6 is kept and one at count 7 is refused, so the write index
  // never reaches an unread slot. This holds for one pushing thread only.
  if (count + 1 >= m_nCapacity) return static_cast<float>(count) / m_nCapacity;
  // Made outside the lock, so allocating and copying do not hold up Pop.
  void* item = NewItem(record);
  if (!item) return static_cast<float>(count) / m_nCapacity;
  EnterCriticalSection(&m_lock);
  if (m_nRead < 0) m_nRead = 0;
  // From the empty state, -1 becomes 0, the slot the read index was just set to.
  m_nWrite = (m_nWrite + 1) % m_nCapacity;
  if (m_items[m_nWrite]) ReleaseItem(m_items[m_nWrite]);
  m_items[m_nWrite] = item;
  count = CountLocked();
  LeaveCriticalSection(&m_lock);
  if (kept) *kept = true;
  return static_cast<float>(count) / m_nCapacity;
}

int CDataQueue::Pop(void* target) {
  EnterCriticalSection(&m_lock);
  if (m_nRead < 0) {
    LeaveCriticalSection(&m_lock);
    return 0;
  }
  CopyItem(m_items[m_nRead], target);
  if (m_nRead == m_nWrite)
    m_nRead = m_nWrite = -1;
  else
    m_nRead = (m_nRead + 1) % m_nCapacity;
  LeaveCriticalSection(&m_lock);
  return 1;
}

CRecordQueue::CRecordQueue(int capacity, uint16_t samplesPerRecord, uint16_t channels)
    : CDataQueue(capacity), m_samplesPerRecord(samplesPerRecord), m_channels(channels) {}

CRecordQueue::~CRecordQueue() { ReleaseAll(); }

void CRecordQueue::ReleaseItem(void* item) {
  auto* record = static_cast<KVT_RECORD_COPY*>(item);
  FreeRecordSamples(record);
  delete record;
}

void CRecordQueue::CopyItem(void* item, void* target) {
  const auto* source = static_cast<const KVT_RECORD_COPY*>(item);
  auto* copy = static_cast<KVT_RECORD_COPY*>(target);
  const size_t count = size_t{source->wSamples} * source->wChannels;
  *copy = *source;
  // The assignment above also copied the item's pointer; without an array of its own the caller
  // would share, and later free, the queue's samples. An array the target already held is not
  // freed here.
  copy->pSamples = new int16_t[count];
  std::memcpy(copy->pSamples, source->pSamples, count * sizeof(int16_t));
}

void* CRecordQueue::NewItem(const void* record) {
  auto* copy = new KVT_RECORD_COPY;
  if (!CopyDriverRecord(copy, static_cast<const _KVTADD_Record*>(record), m_samplesPerRecord, m_channels)) {
    delete copy;
    return nullptr;
  }
  return copy;
}

CAnnotationQueue::~CAnnotationQueue() { ReleaseAll(); }

void CAnnotationQueue::ReleaseItem(void* item) { delete static_cast<_KVTADD_Annotation*>(item); }

void CAnnotationQueue::CopyItem(void* item, void* target) {
  std::memcpy(target, item, sizeof(_KVTADD_Annotation));
}

void* CAnnotationQueue::NewItem(const void* record) {
  auto* copy = new _KVTADD_Annotation;
  // The annotation holds no pointers, so a flat copy is complete.
  std::memcpy(copy, record, sizeof *copy);
  return copy;
}
