// The queue of recording section times between the recorder (or archiver) and the capture stream filter.
//
// One writer appends begin and end times alternately, rising, oldest first; one reader takes them out in the
// same order (the list does not tell begins from ends: the reader knows which it expects next). The reader
// polls: GetSectionBegin/GetSectionEnd return FALSE while the list is empty, and IsExhausted says when no
// time can come any more.
#pragma once

#include <atomic>

#include "commons/datetime.h"
#include "platform/base/collections.h"
#include "platform/base/syncobjects.h"

class CDvRecordingSectionList : public CObject {
 public:
  CDvRecordingSectionList();
  ~CDvRecordingSectionList() override;

  // Reports each of: writer active, reader active, times left. Always TRUE.
  BOOL VerifyIdle();
  // Removes every time and clears both flags.
  BOOL Reset();

  // A second start without a stop is reported and leaves the writer active.
  BOOL StartWriting();
  void AddSectionBegin(CSDateTime time);
  void AddSectionEnd(CSDateTime time);
  BOOL StopWriting();

  BOOL StartReading();
  // TRUE when no time is left and the writer has stopped; it then stays TRUE.
  BOOL IsExhausted();
  // Takes the oldest time; FALSE with *time unchanged when there is none.
  BOOL GetSectionBegin(CSDateTime* time);
  BOOL GetSectionEnd(CSDateTime* time);
  BOOL StopReading();

 private:
  void Append(const CSDateTime& time);
  BOOL TakeOldest(CSDateTime* time);

  CList<CSDateTime, const CSDateTime&> m_times{10};
  std::atomic<BOOL> m_writerActive{FALSE};
  std::atomic<BOOL> m_readerActive{FALSE};
  CCriticalSection m_lock;
};
