/*
 * Moves a byte stream to or from one file through a single heap buffer, in the direction fixed by
 * Create. A writer calls StartWriting, then pairs GetWriteBuffer with ReleaseWriteBuffer, which
 * does the disk write, the flushes and the growth of the reservation, and ends with StopWriting
 * before Destroy. A reader pairs GetReadBuffer with ReleaseReadBuffer over a window of held bytes
 * described by m_start and m_held.
 */
#include "videolink/record/flpipex.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"

namespace {

constexpr const char* kFlPipexUnit = "FlPipEx";
constexpr __int64 kMaxLength = std::numeric_limits<__int64>::max();

// Needs b >= 0, so that kMaxLength - b cannot overflow. With a = kMaxLength - 1 and b = 5 the
// result is kMaxLength instead of an overflowed sum.
__int64 SaturatingAdd(__int64 a, __int64 b) { return a > kMaxLength - b ? kMaxLength : a + b; }

void Swallow(CException* e) { e->Delete(); }

}  // namespace

IMPLEMENT_DYNAMIC(CFilePipeEx, CPipe)

CFilePipeEx::CFilePipeEx() = default;

CFilePipeEx::~CFilePipeEx() { delete[] m_buffer; }

BOOL CFilePipeEx::Create(const char* name, UINT openFlags, CDvEvent* event, __int64 step, BOOL extend) {
  const bool write = (openFlags & CFile::modeWrite) != 0;
  if (!name || (openFlags & CFile::modeReadWrite) || (write && (!(openFlags & CFile::modeCreate) || !event)) ||
      step < 0 || m_file.IsOpen()) {
    KVT_ASSERT(false, kFlPipexUnit);
    return FALSE;
  }
  if (!m_file.Open(name, openFlags)) return FALSE;
  m_step = step;
  m_extend = extend;
  m_fileName = name;
  m_event = event;
  if (write) {
    m_writeMode = TRUE;
  } else {
    try {
      m_fileLength = static_cast<__int64>(m_file.GetLength());
    } catch (CException* e) {
      Swallow(e);
      m_file.Abort();
      return FALSE;
    }
  }
  return TRUE;
}

void CFilePipeEx::Destroy() {
  if (m_file.IsOpen()) {
    try {
      m_file.Close();
    } catch (CException* e) {
      Swallow(e);
      m_file.Abort();
    }
    // The removal comes after the close and inside the open check, so a second Destroy finds the
    // file closed and deletes nothing.
    if (m_writeMode && (!m_diskStarted || m_criticalWriteError)) {
      try {
        CFile::Remove(m_fileName);
      } catch (CException* e) {
        Swallow(e);
      }
    }
  }
  delete[] m_buffer;
  m_buffer = nullptr;
  m_bufferLength = 0;
}

BOOL CFilePipeEx::ReserveTo(__int64 length) {
  try {
    m_file.Reserve(static_cast<ULONGLONG>(length));
    return TRUE;
  } catch (CException* e) {
    Swallow(e);
    return FALSE;
  }
}

void CFilePipeEx::FlushFile() {
  try {
    m_file.Flush();
  } catch (CException* e) {
    Swallow(e);
  }
  ++m_flushCount;
}

// Write side.

int CFilePipeEx::StartWriting(int size) {
  if (!m_writeMode || !m_file.IsOpen() || m_buffer || size < 1) {
    KVT_ASSERT(false, kFlPipexUnit);
    return FALSE;
  }
  m_buffer = new (std::nothrow) BYTE[static_cast<size_t>(size)];
  if (!m_buffer) return FALSE;
  m_bufferLength = size;
  m_outWrite = 0;
  if (m_step > 0) {
    // With extend the file starts two steps ahead: a step of 100 reserves 200, and
    // ReleaseWriteBuffer tops that up later. Without it the one step is all that is reserved.
    const __int64 initial = m_extend ? SaturatingAdd(m_step, m_step) : m_step;
    if (!ReserveTo(initial)) {
      try {
        m_file.SetLength(0);
      } catch (CException* e) {
        Swallow(e);
      }
      return FALSE;
    }
    m_reservedEnd = initial;
  }
  return TRUE;
}

int CFilePipeEx::GetWriteBuffer(int size, BYTE** data) {
  if (!data) {
    KVT_ASSERT(false, kFlPipexUnit);
    return 0;
  }
  *data = nullptr;
  KVT_ASSERT(m_outWrite == 0, kFlPipexUnit);
  if (!m_buffer || size < 0 || size > m_bufferLength) {
    KVT_ASSERT(false, kFlPipexUnit);
    return 0;
  }
  *data = m_buffer;
  // Remembers how much was lent: ReleaseWriteBuffer accepts at most this many bytes and sets it
  // back to 0, which the check above expects on the next call.
  m_outWrite = size;
  return size;
}

int CFilePipeEx::ReleaseWriteBuffer(int size) {
  if (size < 0 || size > m_outWrite) {
    KVT_ASSERT(false, kFlPipexUnit);
    size = std::clamp(size, 0, m_outWrite);
  }
  m_diskStarted = TRUE;
  try {
    m_file.Write(m_buffer, static_cast<UINT>(size));
  } catch (CException* e) {
    Swallow(e);
    m_outWrite = 0;
    // The exchange returns the old value, so only the first failed write notifies the owner.
    if (!m_criticalWriteError.exchange(TRUE) && m_event) m_event->Notify(CDvEvent::kWriteError);
    return FALSE;
  }
  if (!m_firstFlushDone) {
    FlushFile();
    m_firstFlushDone = TRUE;
  }
  const __int64 written = m_bytesWritten += size;
  // The comparison is strict and counts from the last flush: with an interval of 1000 and
  // m_lastBackup 0, a total of 1000 does not flush, 1200 does, and the next flush needs more than
  // 2200.
  if (m_backupOn && written > m_lastBackup + static_cast<__int64>(m_backupInterval)) {
    FlushFile();
    m_lastBackup = written;
  }
  m_outWrite = 0;

  // Adds at most one step per call. With a step of 100 and 200 reserved, 100 written leaves 100
  // and does nothing; 101 leaves 99 and asks for 300. Nothing clears m_reservationStopped, so at
  // most one of the two events below is sent, and only once.
  if (m_step > 0 && m_extend && !m_reservationStopped && m_reservedEnd - written < m_step) {
    const __int64 target = SaturatingAdd(m_reservedEnd, m_step);
    char drive[MAX_PATH] = "";
    ExtractDrive(m_fileName, drive, sizeof drive);
    ULARGE_INTEGER free{};
    const bool room = KvtGetStorageDeviceFreeSpace(drive, free) && free.QuadPart >= static_cast<ULONGLONG>(m_step);
    if (room && ReserveTo(target)) {
      m_reservedEnd = target;
      if (target >= m_writeSizeLimit) {
        m_reservationStopped = TRUE;
        if (m_event) m_event->Notify(CDvEvent::kWriteSizeLimit);
      }
    } else {
      // The data goes on without a reservation; a full disk then shows as a failed write.
      m_reservationStopped = TRUE;
      if (m_event) m_event->Notify(CDvEvent::kCannotExtend);
    }
  }
  return TRUE;
}

int CFilePipeEx::StopWriting() {
  if (m_diskStarted && m_file.IsOpen()) {
    try {
      m_file.SetLength(m_file.GetPosition());
    } catch (CException* e) {
      Swallow(e);
    }
  }
  return TRUE;
}

void CFilePipeEx::SetBackupInterval(DWORD bytes) {
  KVT_ASSERT(m_writeMode, kFlPipexUnit);
  if (!m_writeMode || bytes == 0) return;
  m_backupOn = TRUE;
  m_backupInterval = bytes;
  m_lastBackup = 0;
}

void CFilePipeEx::SetWriteSizeLimit(__int64 bytes) { m_writeSizeLimit = bytes; }

// Read side.

int CFilePipeEx::StartReading(int size) {
  if (m_writeMode || !m_file.IsOpen() || m_buffer || size < 1) {
    KVT_ASSERT(false, kFlPipexUnit);
    return FALSE;
  }
  // The extra block lets a chunk start up to kReadAhead into the storage and still fit whole: size
  // 120000 gives a capacity of 1168576.
  const size_t capacity = static_cast<size_t>(size) + kReadAhead;
  m_buffer = new (std::nothrow) BYTE[capacity];
  if (!m_buffer) return FALSE;
  m_bufferLength = size;
  m_capacity = static_cast<int>(capacity);
  m_start = 0;
  m_held = 0;
  return TRUE;
}

int CFilePipeEx::GetReadBuffer(int size, const BYTE** data) {
  if (!data) {
    KVT_ASSERT(false, kFlPipexUnit);
    return 0;
  }
  *data = nullptr;
  if (!m_buffer || size < 0 || size > m_bufferLength) {
    KVT_ASSERT(false, kFlPipexUnit);
    return 0;
  }
  if (m_killed) {
    *data = m_buffer;
    std::memset(m_buffer, 0, static_cast<size_t>(m_bufferLength));
    return 0;
  }
  // The held bytes move to the front when the storage cannot take a whole chunk from where they start.
  if (m_start + m_bufferLength > m_capacity) {
    // At size 120000, nine released chunks put m_start at 1080000, and the 88576 bytes still held
    // move down. This keeps m_start + m_bufferLength within m_capacity, which the zero fill below
    // relies on. Large chunks can overlap their target, hence memmove.
    std::memmove(m_buffer, m_buffer + m_start, static_cast<size_t>(m_held));
    m_start = 0;
  }
  if (m_held < size && !m_readError) {
    // Reads whole blocks ahead: one system call serves many chunks.
    try {
      while (m_held < size && m_start + m_held < m_capacity) {
        const UINT got = m_file.Read(m_buffer + m_start + m_held, static_cast<UINT>(m_capacity - m_start - m_held));
        if (got == 0) break;
        m_held += static_cast<int>(got);
      }
    } catch (CException* e) {
      // Ends the stream here; the archiver counts the copy as failed.
      Swallow(e);
      m_readError = TRUE;
    }
  }
  *data = m_buffer + m_start;
  // The chunk's bytes past the end of the stream read as zeros.
  if (m_held < m_bufferLength) std::memset(m_buffer + m_start + m_held, 0, static_cast<size_t>(m_bufferLength - m_held));
  return std::min(m_held, size);
}

int CFilePipeEx::ReleaseReadBuffer(int size) {
  if (size < 0 || size > m_held) {
    KVT_ASSERT(false, kFlPipexUnit);
    size = std::clamp(size, 0, m_held);
  }
  // An emptied window goes back to the front, leaving the full storage for the next read. Bytes
  // not released are handed out again: 500 held with 200 released leaves 300.
  m_start = m_held == size ? 0 : m_start + size;
  m_held -= size;
  m_bytesRead += size;
  return TRUE;
}

int CFilePipeEx::StopReading() {
  m_readingStopped = TRUE;
  return TRUE;
}

BOOL CFilePipeEx::Seek(__int64 position) {
  KVT_ASSERT(!m_writeMode, kFlPipexUnit);
  if (position < 0) {
    KVT_ASSERT(false, kFlPipexUnit);
    return FALSE;
  }
  if (m_writeMode || position >= m_fileLength) return FALSE;
  // The file position runs ahead of the reader by what is held, so these bytes belong to the old
  // place and must be dropped when the file moves.
  m_held = 0;
  m_start = 0;
  if (m_buffer) std::memset(m_buffer, 0, static_cast<size_t>(m_bufferLength));
  try {
    m_file.Seek(position, CFile::begin);
  } catch (CException* e) {
    Swallow(e);
    return FALSE;
  }
  return TRUE;
}

__int64 CFilePipeEx::GetFileLength() const {
  KVT_ASSERT(!m_writeMode, kFlPipexUnit);
  return m_fileLength;
}

__int64 CFilePipeEx::GetNumBytesRead() const {
  KVT_ASSERT(!m_writeMode, kFlPipexUnit);
  return m_bytesRead;
}

BOOL CFilePipeEx::IsReadingStopped() const {
  KVT_ASSERT(!m_writeMode, kFlPipexUnit);
  return m_readingStopped;
}
