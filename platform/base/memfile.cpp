// CMemFile: a file in memory. The memory comes from malloc, so that a caller who detaches it frees it
// with free(), as with the framework.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/base/file.h"

IMPLEMENT_DYNAMIC(CMemFile, CFile)

CMemFile::CMemFile(UINT growBytes) : m_growBytes(growBytes) {}

CMemFile::CMemFile(BYTE* buffer, UINT size, UINT growBytes) : m_growBytes(growBytes) {
  Attach(buffer, size, growBytes);
}

CMemFile::~CMemFile() {
  if (m_autoDelete) std::free(m_buffer);
}

void CMemFile::Attach(BYTE* buffer, UINT size, UINT growBytes) {
  if (m_autoDelete && m_buffer) Free(m_buffer);
  m_buffer = buffer;
  m_bufferSize = buffer ? size : 0;
  // A fixed block is the file's content; a growable one is room to write into from the start.
  m_fileSize = growBytes == 0 ? m_bufferSize : 0;
  m_position = 0;
  m_growBytes = growBytes;
  m_autoDelete = false;
}

BYTE* CMemFile::Detach() {
  BYTE* buffer = m_buffer;
  m_buffer = nullptr;
  m_bufferSize = m_fileSize = m_position = 0;
  m_autoDelete = true;
  return buffer;
}

BOOL CMemFile::Open(LPCSTR, UINT, CFileException*) { AfxThrowNotSupportedException(); }

void CMemFile::Close() {
  if (m_autoDelete && m_buffer) Free(m_buffer);
  m_buffer = nullptr;
  m_bufferSize = m_fileSize = m_position = 0;
  m_autoDelete = true;
}

void CMemFile::Abort() { Close(); }

UINT CMemFile::Read(void* buffer, UINT count) {
  if (m_position >= m_fileSize || count == 0) return 0;
  size_t n = m_fileSize - m_position;
  if (n > count) n = count;
  std::memcpy(buffer, m_buffer + m_position, n);
  m_position += n;
  return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  size_t end = m_position + count;
  if (end < m_position) AfxThrowFileException(CFileException::diskFull);
  if (end > m_bufferSize) GrowFile(end);
  // Bytes between the old end and a position sought beyond it read as zeros.
  if (m_position > m_fileSize) std::memset(m_buffer + m_fileSize, 0, m_position - m_fileSize);
  std::memcpy(m_buffer + m_position, buffer, count);
  m_position = end;
  if (end > m_fileSize) m_fileSize = end;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
  LONGLONG base;
  switch (from) {
    case begin: base = 0; break;
    case current: base = static_cast<LONGLONG>(m_position); break;
    case end: base = static_cast<LONGLONG>(m_fileSize); break;
    default: AfxThrowFileException(CFileException::badSeek);
  }
  LONGLONG position;
  if (__builtin_add_overflow(base, offset, &position) || position < 0)
    AfxThrowFileException(CFileException::badSeek);
  m_position = static_cast<size_t>(position);
  return m_position;
}

void CMemFile::SetLength(ULONGLONG newLength) {
  if (newLength > m_bufferSize) GrowFile(static_cast<size_t>(newLength));
  if (newLength > m_fileSize) std::memset(m_buffer + m_fileSize, 0, static_cast<size_t>(newLength) - m_fileSize);
  m_fileSize = static_cast<size_t>(newLength);
  if (m_position > m_fileSize) m_position = m_fileSize;
}

void CMemFile::LockRange(ULONGLONG, ULONGLONG) { AfxThrowNotSupportedException(); }
void CMemFile::UnlockRange(ULONGLONG, ULONGLONG) { AfxThrowNotSupportedException(); }

// Grows in steps of growBytes, but at least doubling, so that a file written in small pieces is not
// copied over and over. A file that cannot grow fails with diskFull and stays as it was.
void CMemFile::GrowFile(size_t newLength) {
  if (newLength <= m_bufferSize) return;
  if (m_growBytes == 0) AfxThrowFileException(CFileException::diskFull);
  if (newLength > (SIZE_MAX >> 2)) AfxThrowMemoryException();
  size_t size = m_bufferSize * 2 > newLength ? m_bufferSize * 2 : newLength;
  size = (size + m_growBytes - 1) / m_growBytes * m_growBytes;
  BYTE* grown;
  if (m_autoDelete && m_buffer) {
    grown = Realloc(m_buffer, size);
  } else {
    // The caller's block stays the caller's; the file moves to memory of its own.
    grown = Alloc(size);
    if (m_fileSize) std::memcpy(grown, m_buffer, m_fileSize);
    m_autoDelete = true;
  }
  m_buffer = grown;
  m_bufferSize = size;
}

BYTE* CMemFile::Alloc(SIZE_T bytes) {
  BYTE* block = static_cast<BYTE*>(std::malloc(bytes));
  if (!block) AfxThrowMemoryException();
  return block;
}

BYTE* CMemFile::Realloc(BYTE* block, SIZE_T bytes) {
  BYTE* grown = static_cast<BYTE*>(std::realloc(block, bytes));
  if (!grown) AfxThrowMemoryException();
  return grown;
}

void CMemFile::Free(BYTE* block) { std::free(block); }
