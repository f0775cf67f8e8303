// The bounded queues between the acquisition thread and the recording program's thread.
//
// A queue is a ring of item slots: it holds at most capacity - 1 items. Push runs on the acquisition
// thread, pop on the program's thread; a critical section guards the slots and indexes. The full check of a
// push runs before the lock, which is safe because only the reading thread lowers the count. Slots are
// reused: an item is released only when its slot is written again (or with the queue).
#pragma once

#include "auxio/kvtadd.h"
#include "platform/base/sync.h"
#include "platform/base/types.h"

// Auxio's copy of a driver record: head values and a sample array of its own (samples x channels values,
// interleaved as the driver gave them), allocated with new[] and freed with FreeRecordSamples.
struct KVT_RECORD_COPY {
  uint32_t dwTick;
  uint16_t wSamples;
  uint16_t wChannels;
  int16_t* pSamples;
};

// Copies a driver record, taking its samples at the offset its head gives. The counts must fit the
// acquisition's set-up (samples per record 1 to `maxSamples`, `channels` channels) and the offset must lie
// past the head and below KVDRV_MAX_SAMPLE_OFFSET; 0 with the target empty otherwise, 1 on success.
int CopyDriverRecord(KVT_RECORD_COPY* target, const _KVTADD_Record* source, uint16_t maxSamples, uint16_t channels);
void FreeRecordSamples(KVT_RECORD_COPY* record);

class CDataQueue {
 public:
  explicit CDataQueue(int capacity);
  CDataQueue(const CDataQueue&) = delete;
  CDataQueue& operator=(const CDataQueue&) = delete;
  virtual ~CDataQueue();

  int GetCapacity() const { return m_nCapacity; }
  int GetCount();
  // Keeps a copy of the record unless the queue is full; the fill ratio (count / capacity) after the push,
  // or before it when the record was not kept. `kept` (may be null) tells which.
  float Push(const void* record, bool* kept = nullptr);
  // Takes the oldest item into the caller's record; 0 when empty.
  int Pop(void* target);

 protected:
  virtual void ReleaseItem(void* item) = 0;
  virtual void CopyItem(void* item, void* target) = 0;
  // A new item as a copy of the record; null when the record is refused.
  virtual void* NewItem(const void* record) = 0;
  virtual int Reserved() { return 0; }
  // Releases the items still held; derived destructors call it, as the base cannot reach their release.
  void ReleaseAll();

 private:
  int CountLocked() const;

  void** m_items;
  int m_nCapacity;
  int m_nRead = -1;
  int m_nWrite = -1;
  CRITICAL_SECTION m_lock;
};

// Records of the driver; capacity = base frequency x 100 / samples per record (about 100 seconds).
class CRecordQueue : public CDataQueue {
 public:
  CRecordQueue(int capacity, uint16_t samplesPerRecord, uint16_t channels);
  ~CRecordQueue() override;

 protected:
  void ReleaseItem(void* item) override;
  void CopyItem(void* item, void* target) override;
  void* NewItem(const void* record) override;

 private:
  uint16_t m_samplesPerRecord;
  uint16_t m_channels;
};

class CAnnotationQueue : public CDataQueue {
 public:
  CAnnotationQueue() : CDataQueue(2048) {}
  ~CAnnotationQueue() override;

 protected:
  void ReleaseItem(void* item) override;
  void CopyItem(void* item, void* target) override;
  void* NewItem(const void* record) override;
};
