// CFile, CStdioFile and CMemFile.
//
// Share modes and range locks are kept between the suite's processes (and between handles of one process)
// with open-file-description locks on the file: a write open refused by another handle's deny-write fails
// with a sharing violation (cause 11, last error 32). They bind only programs that take the same locks, that
// is the suite itself; other programs are not kept out. Range locks likewise bind LockRange against
// LockRange; reads and writes of a locked range by another handle are not refused.
//
// File names may be Windows-shaped (see paths.h); they are resolved to the local file system on opening.
// modeCreate in a folder that other users may change (another user's, one writable by others or by a group
// other than the user's own private group, or a sticky one) never follows a final symbolic link: such a link
// fails with access denied (error 5), so a link planted there under the name cannot turn the creation into
// the truncation of another file. In the user's own folders links are followed as the system follows them.
// Errors are reported as CFileException (cause as the framework numbers them, m_lOsError the Win32 code),
// and the thread's last error is set to the Win32 code.
#pragma once

#include <utility>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/exceptions.h"
#include "platform/base/object.h"
#include "platform/base/systime.h"

namespace platform {
class FileReplacement;

// While an object of this class lives, every file this thread opens by name through the platform (CFile and
// its kinds, the run-time streams, private profiles, CreateFile) is opened without following a final symbolic
// link and without waiting for a named pipe or a device, and only a regular file is let through: anything
// else fails with ERROR_ACCESS_DENIED. For the code that reads files which anybody may have put where it
// looks (the scan of a storage medium, a folder other users write): a pipe planted under a recording's name
// cannot hold the thread, and a link cannot lead it to a file elsewhere. Scopes nest; they bind the thread
// that made them only.
class RegularFilesOnly {
 public:
  RegularFilesOnly();
  ~RegularFilesOnly();
  RegularFilesOnly(const RegularFilesOnly&) = delete;
  RegularFilesOnly& operator=(const RegularFilesOnly&) = delete;
};
}  // namespace platform

struct CFileStatus {
  CTime m_ctime;       // creation (here: the last status change)
  CTime m_mtime;       // last modification
  CTime m_atime;       // last access
  ULONGLONG m_size;
  BYTE m_attribute;    // CFile::Attribute
  char m_szFullName[MAX_PATH];
};

class CFile : public CObject {
  DECLARE_DYNAMIC(CFile)
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,  // opens as shareExclusive, as the framework's Open does
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
    osNoBuffer = 0x10000,
    osWriteThrough = 0x20000,
    osRandomAccess = 0x40000,
    osSequentialScan = 0x80000,
  };
  enum Attribute : BYTE {
    normal = 0x00,
    readOnly = 0x01,
    hidden = 0x02,
    system = 0x04,
    volume = 0x08,
    directory = 0x10,
    archive = 0x20,
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };

  static const int hFileNull = -1;

  CFile();
  // Opens or throws CFileException.
  CFile(LPCSTR fileName, UINT openFlags);
  ~CFile() override;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // FALSE on failure; the exception (when given) receives cause, Win32 code and file name.
  virtual BOOL Open(LPCSTR fileName, UINT openFlags, CFileException* error = nullptr);
  virtual void Close();
  // Closes without throwing, whatever state the file is in.
  virtual void Abort();

  virtual UINT Read(void* buffer, UINT count);
  // Reads up to count bytes from the given position in one call to the system, leaving the file position
  // where it was; fewer only at the end of the file. Throws as Read does.
  UINT ReadAt(ULONGLONG position, void* buffer, UINT count);
  // One buffer of a scattered read.
  struct ScatterPart {
    void* buffer;
    UINT count;
  };
  // Reads the file from the given position on into the parts in turn, filling each before the next, in one
  // call to the system where it can; the file position stays where it was. Returns the bytes read, fewer
  // than the parts hold only at the end of the file. Throws as Read does.
  ULONGLONG ReadScatterAt(ULONGLONG position, const ScatterPart* parts, UINT count);
  virtual void Write(const void* buffer, UINT count);
  // Writes count bytes at the given position, leaving the file position where it was. Throws as Write
  // does; what was written before a failure stays in the file.
  void WriteAt(ULONGLONG position, const void* buffer, UINT count);
  // Copies count bytes of source, from sourcePosition on, into this file at position, inside the kernel
  // where the two file systems allow it (otherwise through a buffer); neither file position moves. Returns
  // the bytes copied, fewer only where the source ends first. Throws this file's exception on a failure
  // (the source's name for a failed read through the buffer); what was copied before it stays.
  ULONGLONG CopyRangeFrom(CFile& source, ULONGLONG sourcePosition, ULONGLONG position, ULONGLONG count);
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  virtual ULONGLONG GetPosition() const;
  virtual ULONGLONG GetLength() const;
  virtual void SetLength(ULONGLONG newLength);
  // Takes disk space for the file's first `length` bytes, so that writing anywhere below `length` afterwards
  // cannot fail for lack of space (on file systems that write in place; copy-on-write ones may still
  // refuse). A shorter file grows to `length` with zero bytes; the bytes it has stay. Throws diskFull (last
  // error 112) when the space cannot be had, a file-size limit of the process below `length` included; the
  // file then keeps its length and bytes. Beyond the limit the system also raises SIGXFSZ, as for any write
  // there: a process that sets such a limit ignores that signal. Lengths count file bytes (CR LF in text).
  void Reserve(ULONGLONG length);
  // Hands buffered data to the system. CFile buffers nothing; data that reached the system survives a
  // crash of the program, not of the machine (open with osWriteThrough for that).
  virtual void Flush();
  // Exclusive lock of a byte range against LockRange by other handles, and by this handle for a range
  // overlapping one it holds; fails with a lock violation. Ranges end below 2^62 (above lie the share-mode
  // markers). UnlockRange takes exactly a range that was locked (otherwise error 158, not locked).
  virtual void LockRange(ULONGLONG position, ULONGLONG count);
  virtual void UnlockRange(ULONGLONG position, ULONGLONG count);

  virtual CString GetFileName() const;
  virtual CString GetFileTitle() const;
  virtual CString GetFilePath() const { return m_strFileName; }
  virtual void SetFilePath(LPCSTR newName) { m_strFileName = newName; }
  BOOL GetStatus(CFileStatus& status) const;
  static BOOL GetStatus(LPCSTR fileName, CFileStatus& status);
  static void Rename(LPCSTR oldName, LPCSTR newName);
  static void Remove(LPCSTR fileName);

  BOOL IsOpen() const { return m_hFile != hFileNull; }
  UINT GetOpenFlags() const { return m_openFlags; }
  // Exchanges what two plain CFile handles hold (open file, name, flags, share and range locks; either may
  // be closed), so that a file opened anew takes an old handle's place only once its open succeeded. Not
  // for CFile's kinds, whose own state would stay behind.
  void Swap(CFile& other);
  // The descriptor of the open file (hFileNull when closed); for the platform's own services.
  int m_hFile;

 protected:
  CString m_strFileName;
  UINT m_openFlags = 0;
  bool m_shareLocked = false;

 private:
  // Gives the new file the open flags the caller asked for.
  friend class platform::FileReplacement;

  // Read from the file position (position < 0) or from the given one.
  UINT ReadFrom(LONGLONG position, void* buffer, UINT count);

  std::vector<std::pair<ULONGLONG, ULONGLONG>> m_lockedRanges;  // (position, count) held by LockRange
};

// The times of an open file, as the system's GetFileTime and SetFileTime gave them (FILETIME, UTC). The
// local file system keeps no creation time: reading it gives the last status change, and a creation time
// given to SetFileTime is ignored. A null pointer reads or changes nothing. FALSE with the last error set
// when the file is not open or the system refuses.
BOOL GetFileTime(const CFile& file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
BOOL SetFileTime(CFile& file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);

// A file read and written as text: "\n" is written as CR LF, and CR LF is read as "\n", as the Windows
// run-time library did (a CR not followed by LF stays, and CTRL+Z ends the text on reading). In binary mode
// (typeBinary) bytes pass unchanged. Text is buffered; positions are offsets in the file.
class CStdioFile : public CFile {
  DECLARE_DYNAMIC(CStdioFile)
 public:
  CStdioFile();
  CStdioFile(LPCSTR fileName, UINT openFlags);
  ~CStdioFile() override;

  BOOL Open(LPCSTR fileName, UINT openFlags, CFileException* error = nullptr) override;
  void Close() override;
  void Abort() override;

  // Writes the text (without adding a line break).
  virtual void WriteString(LPCSTR text);
  // Reads one line without its line break; FALSE at the end of the file with nothing read.
  virtual BOOL ReadString(CString& text);
  // Reads up to max-1 characters or through the line break, which is kept ("\n"); null at the end.
  virtual LPSTR ReadString(LPSTR buffer, UINT max);

  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetPosition() const override;
  ULONGLONG GetLength() const override;
  void SetLength(ULONGLONG newLength) override;
  void Flush() override;

 private:
  bool IsText() const { return !(m_openFlags & typeBinary); }
  void FlushWrite();
  // Gives back the read-ahead: moves the descriptor to the caller's position and empties the buffer.
  void DropReadAhead();
  // Appends more of the file to the read buffer (keeping unread bytes); false at the end of the file.
  bool FillRead();
  // The next character as the caller sees it (CR LF joined in text mode), or -1 at the end.
  int NextChar();
  // Throws as CFile::Read does for a closed or write-only file.
  void CheckReadable() const;

  std::vector<char> m_readBuffer;   // bytes read from the file not yet handed out
  size_t m_readPos = 0;
  std::vector<char> m_writeBuffer;  // translated bytes not yet written
};

// A file in memory. It grows by `growBytes` steps; a CMemFile attached to a caller's buffer with
// growBytes 0 cannot grow (a write past its end fails with diskFull).
class CMemFile : public CFile {
  DECLARE_DYNAMIC(CMemFile)
 public:
  explicit CMemFile(UINT growBytes = 1024);
  CMemFile(BYTE* buffer, UINT size, UINT growBytes = 0);
  ~CMemFile() override;

  void Attach(BYTE* buffer, UINT size, UINT growBytes = 0);
  // Gives up the memory (the caller owns it from then on) and empties the file.
  BYTE* Detach();

  BOOL Open(LPCSTR, UINT, CFileException* error = nullptr) override;
  void Close() override;
  void Abort() override;
  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetPosition() const override { return m_position; }
  ULONGLONG GetLength() const override { return m_fileSize; }
  void SetLength(ULONGLONG newLength) override;
  void Flush() override {}
  void LockRange(ULONGLONG, ULONGLONG) override;
  void UnlockRange(ULONGLONG, ULONGLONG) override;

 protected:
  // Where the file's own memory comes from (malloc here). A file over memory of another kind replaces all
  // three; its destructor must release that memory itself, since the base destructor calls no override.
  // Alloc and Realloc throw CMemoryException when there is no memory.
  virtual BYTE* Alloc(SIZE_T bytes);
  virtual BYTE* Realloc(BYTE* block, SIZE_T bytes);
  virtual void Free(BYTE* block);

  BYTE* m_buffer = nullptr;
  size_t m_bufferSize = 0;
  size_t m_fileSize = 0;
  size_t m_position = 0;
  UINT m_growBytes;
  bool m_autoDelete = true;  // the file owns m_buffer

 private:
  void GrowFile(size_t newLength);
};
