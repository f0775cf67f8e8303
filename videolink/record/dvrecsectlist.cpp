/*
 * Hands times from a writer to a polling reader through one locked list. Both section-add calls
 * append at the tail and both section-get calls remove the head, so the alternation of begins and
 * ends rests on the callers. The activity flags are atomics outside the lock; they bar nobody from
 * the list, and only the writer's flag affects a result, that of IsExhausted.
 */
#include "videolink/record/dvrecsectlist.h"

#include "bedrock/assertion.h"

namespace {
constexpr const char* kDvRecSectListUnit = "DvRecSectList";
}

CDvRecordingSectionList::CDvRecordingSectionList() = default;

CDvRecordingSectionList::~CDvRecordingSectionList() = default;

BOOL CDvRecordingSectionList::VerifyIdle() {
  KVT_ASSERT(!m_writerActive, kDvRecSectListUnit);
  KVT_ASSERT(!m_readerActive, kDvRecSectListUnit);
  CSingleLock hold(&m_lock, TRUE);
  KVT_ASSERT(m_times.IsEmpty(), kDvRecSectListUnit);
  return TRUE;
}

BOOL CDvRecordingSectionList::Reset() {
  CSingleLock hold(&m_lock, TRUE);
  m_times.RemoveAll();
  m_writerActive = FALSE;
  m_readerActive = FALSE;
  return TRUE;
}

BOOL CDvRecordingSectionList::StartWriting() {
  KVT_ASSERT(!m_writerActive, kDvRecSectListUnit);
  m_writerActive = TRUE;
  return TRUE;
}

void CDvRecordingSectionList::Append(const CSDateTime& time) {
  CSingleLock hold(&m_lock, TRUE);
  m_times.AddTail(time);
}

void CDvRecordingSectionList::AddSectionBegin(CSDateTime time) { Append(time); }

void CDvRecordingSectionList::AddSectionEnd(CSDateTime time) { Append(time); }

BOOL CDvRecordingSectionList::StopWriting() {
  m_writerActive = FALSE;
  return TRUE;
}

BOOL CDvRecordingSectionList::StartReading() {
  m_readerActive = TRUE;
  return TRUE;
}

// The count is read under the lock as well: the writer's append changes it.
BOOL CDvRecordingSectionList::IsExhausted() {
  // The flag is sampled before the list. Were the list checked first, the writer could append its
  // last time and stop in between, and the reader would be told TRUE with that time still queued.
  const BOOL writerStopped = !m_writerActive;
  CSingleLock hold(&m_lock, TRUE);
  return writerStopped && m_times.IsEmpty();
}

BOOL CDvRecordingSectionList::TakeOldest(CSDateTime* time) {
  if (!time) {
    KVT_ASSERT(false, kDvRecSectListUnit);
    return FALSE;
  }
  CSingleLock hold(&m_lock, TRUE);
  if (m_times.IsEmpty()) return FALSE;
  *time = m_times.RemoveHead();
  return TRUE;
}

BOOL CDvRecordingSectionList::GetSectionBegin(CSDateTime* time) { return TakeOldest(time); }

BOOL CDvRecordingSectionList::GetSectionEnd(CSDateTime* time) { return TakeOldest(time); }

BOOL CDvRecordingSectionList::StopReading() {
  m_readerActive = FALSE;
  return TRUE;
}
