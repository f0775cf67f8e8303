#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/file.h"
#include "platform/base/lasterror.h"

IMPLEMENT_DYNAMIC(CStdioFile, CFile)

// The buffers sit on top of CFile's descriptor. The descriptor's position is always the end of the
// read-ahead (while reading) or the start of the pending bytes (while writing); never both: reading first
// writes out what is pending, writing first gives back the read-ahead. Both buffers hold file bytes (CR LF
// on disk in text mode), so positions are file offsets, as the run-time library's were.
//
// Text mode follows the run-time library: "\n" is written as CR LF; CR LF reads as "\n", a CR followed by
// anything else stays; CTRL+Z (0x1A) ends the text on reading.
namespace {

constexpr size_t kBufferSize = 4096;
constexpr char kCtrlZ = 0x1A;

}  // namespace

CStdioFile::CStdioFile() = default;

CStdioFile::CStdioFile(LPCSTR fileName, UINT openFlags) {
  CFileException e;
  if (!Open(fileName, openFlags, &e)) AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

// Pending text is written out; a failure to do so cannot be reported from here and is lost with the text.
CStdioFile::~CStdioFile() {
  if (!IsOpen()) return;
  try {
    FlushWrite();
  } catch (CException* e) {
    e->Delete();
  }
  CFile::Abort();
}

BOOL CStdioFile::Open(LPCSTR fileName, UINT openFlags, CFileException* error) {
  if (!CFile::Open(fileName, openFlags, error)) return FALSE;
  m_readBuffer.clear();
  m_readPos = 0;
  m_writeBuffer.clear();
  return TRUE;
}

// The file is closed even when writing out the pending text fails; the failure is thrown afterwards.
void CStdioFile::Close() {
  try {
    FlushWrite();
  } catch (CException*) {
    Abort();
    throw;
  }
  m_readBuffer.clear();
  m_readPos = 0;
  CFile::Close();
}

void CStdioFile::Abort() {
  m_readBuffer.clear();
  m_readPos = 0;
  m_writeBuffer.clear();
  CFile::Abort();
}

void CStdioFile::FlushWrite() {
  if (m_writeBuffer.empty()) return;
  // Emptied first: a failing write drops the text rather than failing again at every later call.
  std::vector<char> pending;
  pending.swap(m_writeBuffer);
  CFile::Write(pending.data(), static_cast<UINT>(pending.size()));
}

void CStdioFile::DropReadAhead() {
  size_t unread = m_readBuffer.size() - m_readPos;
  m_readBuffer.clear();
  m_readPos = 0;
  if (unread) CFile::Seek(-static_cast<LONGLONG>(unread), current);
}

bool CStdioFile::FillRead() {
  FlushWrite();
  m_readBuffer.erase(m_readBuffer.begin(), m_readBuffer.begin() + static_cast<std::ptrdiff_t>(m_readPos));
  m_readPos = 0;
  size_t had = m_readBuffer.size();
  m_readBuffer.resize(had + kBufferSize);
  UINT got = CFile::Read(m_readBuffer.data() + had, kBufferSize);
  m_readBuffer.resize(had + got);
  return got > 0;
}

int CStdioFile::NextChar() {
  if (m_readPos >= m_readBuffer.size() && !FillRead()) return -1;
  char c = m_readBuffer[m_readPos];
  if (IsText()) {
    if (c == kCtrlZ) return -1;
    if (c == '\r') {
      if (m_readPos + 1 >= m_readBuffer.size()) FillRead();
      if (m_readPos + 1 < m_readBuffer.size() && m_readBuffer[m_readPos + 1] == '\n') {
        m_readPos += 2;
        return '\n';
      }
    }
  }
  ++m_readPos;
  return static_cast<unsigned char>(c);
}

UINT CStdioFile::Read(void* buffer, UINT count) {
  CheckReadable();
  FlushWrite();
  char* out = static_cast<char*>(buffer);
  UINT done = 0;
  if (!IsText()) {
    size_t buffered = std::min<size_t>(m_readBuffer.size() - m_readPos, count);
    std::memcpy(out, m_readBuffer.data() + m_readPos, buffered);
    m_readPos += buffered;
    done = static_cast<UINT>(buffered);
    // Large reads bypass the buffer once it is drained.
    if (done < count && count - done >= kBufferSize) return done + CFile::Read(out + done, count - done);
  }
  while (done < count) {
    int c = NextChar();
    if (c < 0) break;
    out[done++] = static_cast<char>(c);
  }
  return done;
}

void CStdioFile::Write(const void* buffer, UINT count) {
  if (!IsOpen() || (m_openFlags & 3) == modeRead) return CFile::Write(buffer, count);  // throws
  DropReadAhead();
  const char* in = static_cast<const char*>(buffer);
  if (!IsText()) {
    m_writeBuffer.insert(m_writeBuffer.end(), in, in + count);
  } else {
    for (UINT i = 0; i < count; ++i) {
      if (in[i] == '\n') m_writeBuffer.push_back('\r');
      m_writeBuffer.push_back(in[i]);
    }
  }
  if (m_writeBuffer.size() >= kBufferSize) FlushWrite();
}

void CStdioFile::WriteString(LPCSTR text) {
  if (!text) AfxThrowInvalidArgException();
  Write(text, static_cast<UINT>(std::strlen(text)));
}

BOOL CStdioFile::ReadString(CString& text) {
  CheckReadable();
  std::string line;
  int c;
  while ((c = NextChar()) >= 0 && c != '\n') line += static_cast<char>(c);
  text = CString(std::move(line));
  return c >= 0 || !text.IsEmpty();
}

LPSTR CStdioFile::ReadString(LPSTR buffer, UINT max) {
  if (!buffer || max == 0) AfxThrowInvalidArgException();
  CheckReadable();
  UINT n = 0;
  while (n + 1 < max) {
    int c = NextChar();
    if (c < 0) break;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  return n == 0 && max > 1 ? nullptr : buffer;
}

void CStdioFile::CheckReadable() const {
  DWORD code = !IsOpen() ? ERROR_INVALID_HANDLE : (m_openFlags & 3) == modeWrite ? ERROR_ACCESS_DENIED : 0;
  if (!code) return;
  SetLastError(code);
  AfxThrowFileException(CFileException::OsErrorToException(static_cast<LONG>(code)), static_cast<LONG>(code),
                        m_strFileName);
}

ULONGLONG CStdioFile::Seek(LONGLONG offset, UINT from) {
  if (!IsOpen()) return CFile::Seek(offset, from);  // throws
  if (from == current) {
    offset += static_cast<LONGLONG>(GetPosition());
    from = begin;
  }
  FlushWrite();
  m_readBuffer.clear();
  m_readPos = 0;
  return CFile::Seek(offset, from);
}

ULONGLONG CStdioFile::GetPosition() const {
  ULONGLONG at = CFile::GetPosition();
  return at - (m_readBuffer.size() - m_readPos) + m_writeBuffer.size();
}

// The pending bytes overwrite or extend the file from the descriptor's position on.
ULONGLONG CStdioFile::GetLength() const {
  ULONGLONG length = CFile::GetLength();
  if (m_writeBuffer.empty()) return length;
  return std::max(length, CFile::GetPosition() + m_writeBuffer.size());
}

void CStdioFile::SetLength(ULONGLONG newLength) {
  if (IsOpen()) {
    FlushWrite();
    DropReadAhead();
  }
  CFile::SetLength(newLength);
}

// Hands the buffered text to the system (see CFile::Flush for what that survives).
void CStdioFile::Flush() {
  if (IsOpen()) FlushWrite();
}
