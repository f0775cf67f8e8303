/*
 * Serves a file that may still be growing to an asynchronous reader. SetPointer checks a position
 * against the announced size and seeks there, and Read then waits until that size covers the
 * request. The filter class only joins this stream to CAsyncReader and passes size and file
 * changes on to it.
 */
#include "videolink/player/dvsrcfltlookback.h"

#include "platform/base/systime.h"
#include "platform/ui/dialog.h"

CDvDynamicFileStream::CDvDynamicFileStream(const char* path) { OpenFile(path); }

CDvDynamicFileStream::~CDvDynamicFileStream() { CloseFile(); }

HRESULT CDvDynamicFileStream::OpenFile(const char* path) {
  CloseFile();
  if (path && *path) {
    m_hFile = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_RANDOM_ACCESS, nullptr);
  }
  if (m_hFile != INVALID_HANDLE_VALUE) return S_OK;
  CString text;
  text.Format("CDvDynamicFileStream::OpenFile: Could not open %s\n", path ? path : "");
  // The message box holds the calling thread until it is dismissed.
  AfxMessageBox(text, MB_OK);
  return E_HANDLE;
}

BOOL CDvDynamicFileStream::CloseFile() {
  if (m_hFile != INVALID_HANDLE_VALUE) {
    CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
  }
  // Drops the old position, so nothing is read from a newly opened file before a seek in it.
  m_bPositioned = FALSE;
  return TRUE;
}

LONGLONG CDvDynamicFileStream::FSeek(HANDLE file, LONGLONG distance, DWORD method) {
  LARGE_INTEGER move{}, position{};
  move.QuadPart = distance;
  return SetFilePointerEx(file, move, &position, method) ? position.QuadPart : -1;
}

HRESULT CDvDynamicFileStream::SetPointer(LONGLONG position) {
  if (position < 0 || position > m_llValidSize.load()) {
    m_bPositioned = FALSE;
    return S_OK;
  }
  m_llPosition = position;
  // Read does not advance m_llPosition, so its size check matches the file pointer only when a
  // SetPointer precedes each read.
  m_bPositioned = IsOpen() && FSeek(m_hFile, position, FILE_BEGIN) == position;
  return S_OK;
}

HRESULT CDvDynamicFileStream::Read(BYTE* buffer, DWORD bytes, BOOL, LPDWORD bytesRead) {
  if (bytesRead) *bytesRead = 0;
  // Only a later SetPointer could give a refused position back, and it would come from the thread that reads
  // here: the read ends at once instead of waiting for it.
  if (!m_bPositioned || !IsOpen() || !bytesRead || (!buffer && bytes)) return S_FALSE;
  // The position is at most the valid size and bytes below 2^32, so the sum cannot overflow.
  while (m_llPosition + static_cast<LONGLONG>(bytes) > m_llValidSize.load()) Sleep(1);
  // With position 1000 and 500 bytes wanted, this point is reached once the valid size is at least
  // 1500.
  DWORD read = 0;
  if (!ReadFile(m_hFile, buffer, bytes, &read, nullptr)) read = 0;
  *bytesRead = read;
  return S_OK;
}

LONGLONG CDvDynamicFileStream::Size(LONGLONG* available) {
  const LONGLONG size = m_llValidSize.load();
  if (available) *available = size;
  return size;
}

void CDvDynamicFileStream::SetSize(LONGLONG size) { m_llValidSize.store(size < 0 ? 0 : size); }

CDvSrcFltLookback::CDvSrcFltLookback(const char* path, CMediaType* type, HRESULT* result)
    : CAsyncReader(nullptr, nullptr, &m_stream, result), m_stream(path) {
  if (type) m_mt = *type;
  // Members are built after the base class, so whether the file opened is known only here.
  if (result && !m_stream.IsOpen()) *result = E_HANDLE;
}

CDvSrcFltLookback::~CDvSrcFltLookback() = default;
