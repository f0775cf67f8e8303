// The pipe whose far side is a file, opened for one direction only.
//
// Writing (the multiplexer into the recording's DV.MPG): the file is kept ahead of the data by reserving real
// disk blocks in steps, so a full disk shows before data is lost. The owner is told, once each, of a
// reservation that cannot be had (code 3), of the reserved size reaching the write size limit (code 5) and of
// a failed write (code 6). The file is flushed after its first write and, when asked, every so many bytes;
// StopWriting cuts the reservation that holds no data. A file that never got data, or that suffered a write
// error, is deleted by Destroy.
//
// Reading (a demultiplexer from a stored DV.MPG): chunks from one buffer, filled a megabyte at a time, with
// positioning, progress counters, a way for the owner to end the reader, and read errors caught here: after
// one the reader gets the bytes held and then 0, and IsReadErrorOccured says so. A chunk's bytes past the
// end of the stream read as zeros.
//
// Threads. One worker uses the data side; the owner reads the flags and counters and calls KillReadingProcess
// from its own thread (these are atomics). Everything else is the worker's.
#pragma once

#include <atomic>

#include "platform/base/cstring.h"
#include "platform/base/file.h"
#include "videolink/record/pipe.h"

class CFilePipeEx : public CPipe {
  DECLARE_DYNAMIC(CFilePipeEx)
 public:
  CFilePipeEx();
  // Frees the buffer; the file closes with its object (Destroy does both, and deletes what must go).
  ~CFilePipeEx() override;

  // Opens the file for reading or (with modeWrite, which needs modeCreate and an event) for writing;
  // modeReadWrite is refused. step: bytes reserved ahead (0: none); extend: keep reserving while writing.
  // FALSE when the file cannot be opened (nothing stays open) or a precondition fails.
  BOOL Create(const char* name, UINT openFlags, CDvEvent* event, __int64 step, BOOL extend);
  void Destroy();

  int StartWriting(int size) override;
  int GetWriteBuffer(int size, BYTE** data) override;
  int ReleaseWriteBuffer(int size) override;
  int StopWriting() override;
  // Flush every `bytes` written; 0 changes nothing.
  void SetBackupInterval(DWORD bytes);
  void SetWriteSizeLimit(__int64 bytes);
  BOOL IsWritingDataToDiskStarted() const { return m_diskStarted.load(); }
  BOOL IsCriticalWriteErrorOccured() const { return m_criticalWriteError.load(); }
  __int64 GetNrBytesWritten() const { return m_bytesWritten.load(); }
  const char* GetFileName() const { return m_fileName.GetString(); }

  int StartReading(int size) override;
  int GetReadBuffer(int size, const BYTE** data) override;
  int ReleaseReadBuffer(int size) override;
  int StopReading() override;
  // Restarts the stream at `position` (below the file length); the bytes read are not reset.
  BOOL Seek(__int64 position);
  __int64 GetFileLength() const;
  __int64 GetNumBytesRead() const;
  BOOL IsReadingStopped() const;
  // The reader's next GetReadBuffer returns 0, whatever is held.
  void KillReadingProcess() { m_killed = TRUE; }
  // A read of the file failed; the stream ended there.
  BOOL IsReadErrorOccured() const { return m_readError.load(); }

  __int64 GetReservedEnd() const { return m_reservedEnd.load(); }
  // Flushes asked of the file so far (after the first write and at each backup interval). The platform's
  // files hand every write to the system at once, so a flush adds nothing there; the count shows the
  // pipe's own schedule.
  int GetFlushCount() const { return m_flushCount.load(); }

 private:
  // Takes disk blocks up to `length`; FALSE (the file as it was) when they cannot be had.
  BOOL ReserveTo(__int64 length);
  void FlushFile();

  CFile m_file;
  BYTE* m_buffer = nullptr;
  int m_bufferLength = 0;  // the largest chunk
  int m_held = 0;          // bytes of the stream held, from m_start
  // Reading: the storage holds the largest chunk and a read-ahead block; the held bytes start at m_start.
  static constexpr int kReadAhead = 1 << 20;
  int m_capacity = 0;
  int m_start = 0;
  int m_outWrite = 0;
  __int64 m_step = 0;
  BOOL m_extend = FALSE;
  CString m_fileName;
  BOOL m_writeMode = FALSE;
  std::atomic<__int64> m_reservedEnd{0};
  std::atomic<__int64> m_bytesWritten{0};
  std::atomic<BOOL> m_reservationStopped{FALSE};
  std::atomic<BOOL> m_diskStarted{FALSE};
  std::atomic<BOOL> m_criticalWriteError{FALSE};
  BOOL m_backupOn = FALSE;
  DWORD m_backupInterval = 0;
  __int64 m_lastBackup = 0;
  std::atomic<__int64> m_fileLength{0};
  std::atomic<__int64> m_bytesRead{0};
  std::atomic<BOOL> m_readingStopped{FALSE};
  std::atomic<BOOL> m_killed{FALSE};
  BOOL m_firstFlushDone = FALSE;
  CDvEvent* m_event = nullptr;
  std::atomic<__int64> m_writeSizeLimit{0x0FFFFFFFFFFFFFFFLL};
  std::atomic<BOOL> m_readError{FALSE};
  std::atomic<int> m_flushCount{0};
};
