/*
 * Implements the framework's file class on POSIX descriptors, with Windows-style share modes,
 * byte-range locks and error codes laid on top. A suite path is turned into a native one, opened,
 * checked against the share rules and only then truncated and taken into the object. Later
 * operations check that the file is open and, where data is moved, test the access mode kept from
 * opening. Failures set the last error and mostly leave as file exceptions, while opening and the
 * status and time queries return FALSE. The rest handles renaming, removal and the conversion of
 * times.
 */
#include "platform/base/file.h"

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <climits>
#include <limits>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/base/localfile.h"
#include "platform/base/paths.h"
#include "platform/base/sharemode.h"

IMPLEMENT_DYNAMIC(CFile, CObject)

namespace {

using platform::share::Gate;
using platform::share::kMarkerBase;
using platform::share::Wish;
constexpr DWORD kErrorNotLocked = 158;

// Splits the open flags into wanted access and denied sharing for share::Acquire. For example
// modeReadWrite with shareDenyWrite sets read, write, denyWrite and denyDelete.
Wish WishOf(UINT flags) {
  Wish w{};
  UINT access = flags & 3;
  w.read = access == CFile::modeRead || access == CFile::modeReadWrite;
  w.write = access == CFile::modeWrite || access == CFile::modeReadWrite;
  switch (flags & 0x70) {
    case CFile::shareDenyNone: break;
    case CFile::shareDenyRead: w.denyRead = true; break;
    case CFile::shareDenyWrite: w.denyWrite = true; break;
    // Compatibility mode is documented to map to exclusive in the framework's 32-bit Open.
    default: w.denyRead = w.denyWrite = true; break;
  }
  // The framework's files never share deletion.
  w.denyDelete = true;
  return w;
}

// Moves a regular file to another file system as a copy followed by removal of the original (folders do
// not move across). The copy is written and synced before the original goes, so a failure at any point
// leaves the original in place; a half-written copy is removed. Returns 0 or the errno of the failure.
int MoveAcrossDevices(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (in == -1) return errno;
  struct stat st;
  // Anything but a regular file gives EXDEV, the same error Rename came here with, so the caller
  // reports the move as impossible between devices.
  int statErr = ::fstat(in, &st) == -1 ? errno : S_ISREG(st.st_mode) ? 0 : EXDEV;
  if (statErr) {
    ::close(in);
    return statErr;
  }
  // O_EXCL keeps the rule that a move does not replace an existing file. It also means that the
  // unlink at the end removes only a file created here.
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, st.st_mode & 07777);
  if (out == -1) {
    // errno is saved first because close may overwrite it.
    int err = errno;
    ::close(in);
    return err;
  }
  int err = 0;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == -1 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == -1) err = errno;
      break;
    }
    // write may take fewer bytes than asked, so the rest is offered again; an interrupted write is
    // simply repeated.
    for (ssize_t done = 0; done < n && !err;) {
      ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
      if (w == -1 && errno != EINTR) err = errno;
      if (w > 0) done += w;
    }
    if (err) break;
  }
  // The times are set after the last write, which would otherwise move the modification time.
  // Failing to set them does not fail the move.
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (!err) ::futimens(out, times);
  if (!err && ::fsync(out) == -1) err = errno;
  // Some file systems report a failed write only at close, so its result counts while the original
  // still exists.
  if (::close(out) == -1 && !err) err = errno;
  ::close(in);
  // If the original cannot be removed, the copy is deleted again, so that a failed move does not
  // leave two files.
  if (!err && ::unlink(from.c_str()) == -1) err = errno;
  if (err) ::unlink(to.c_str());
  return err;
}

// Sets the last error and throws with the same code, so callers that look at GetLastError and
// those that catch see one reason.
[[noreturn]] void ThrowCode(DWORD code, LPCSTR fileName) {
  SetLastError(code);
  AfxThrowFileException(CFileException::OsErrorToException(static_cast<LONG>(code)), static_cast<LONG>(code),
                        fileName);
}

// Unlike CFileException::ThrowErrno, this throws whatever the value is, so it is to be called only
// after a failure.
[[noreturn]] void ThrowErrno(int err, LPCSTR fileName, const char* nativePath = nullptr) {
  ThrowCode(platform::SetLastErrorFromErrno(err, nativePath), fileName);
}

// The part after the last separator of a suite path.
CString LastComponent(const CString& path) {
  const std::string& s = path.str();
  // Both slashes and the drive colon separate: "C:\DATA\A.TXT" and "C:A.TXT" both give "A.TXT". A
  // path that ends in a separator gives an empty name.
  size_t cut = s.find_last_of("\\/:");
  return CString(cut == std::string::npos ? s : s.substr(cut + 1));
}

void FillStatus(const struct stat& st, LPCSTR fullName, CFileStatus& status) {
  status.m_ctime = CTime(st.st_ctim.tv_sec);
  status.m_mtime = CTime(st.st_mtim.tv_sec);
  status.m_atime = CTime(st.st_atim.tv_sec);
  status.m_size = static_cast<ULONGLONG>(st.st_size);
  BYTE attribute = CFile::normal;
  if (S_ISDIR(st.st_mode)) attribute |= CFile::directory;
  // Read-only means that owner, group and others all lack write permission; whether this process
  // may write is not tested.
  if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) attribute |= CFile::readOnly;
  CString name = LastComponent(fullName ? fullName : "");
  // A leading dot marks a hidden file, as in ".profile", but the folder names "." and ".." are
  // left out.
  if (name.GetLength() > 1 && name[0] == '.' && name != "..") attribute |= CFile::hidden;
  status.m_attribute = attribute;
  // A name longer than the field is cut and still terminated.
  std::snprintf(status.m_szFullName, sizeof status.m_szFullName, "%s", fullName ? fullName : "");
}

}  // namespace

CFile::CFile() : m_hFile(hFileNull) {}

// The destructor does not run when a constructor throws, so this relies on Open closing its
// descriptor on each failure.
CFile::CFile(LPCSTR fileName, UINT openFlags) : m_hFile(hFileNull) {
  CFileException e;
  if (!Open(fileName, openFlags, &e)) AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CFile::~CFile() {
  // Abort is used because Close can throw, which a destructor must not do.
  if (IsOpen()) Abort();
}

// The object's fields are set only after the last check has passed, so a failed Open leaves it
// closed and ready for another try.
BOOL CFile::Open(LPCSTR fileName, UINT openFlags, CFileException* error) {
  // Reports a failure both through the last error and, if given, the caller's exception object,
  // which is filled in but not thrown.
  auto fail = [&](DWORD code) {
    SetLastError(code);
    if (error) {
      error->m_cause = CFileException::OsErrorToException(static_cast<LONG>(code));
      error->m_lOsError = static_cast<LONG>(code);
      error->m_strFileName = fileName;
    }
    return FALSE;
  };
  // A handle is opened once; reopening an open CFile would lose track of the first descriptor.
  if (IsOpen()) return fail(ERROR_INVALID_HANDLE);
  UINT access = openFlags & 3;
  // 3 is not an access mode, and share values above shareDenyNone do not exist.
  if (access == 3 || (openFlags & 0x70) > shareDenyNone) return fail(ERROR_INVALID_PARAMETER);

  const bool create = openFlags & modeCreate;
  std::string native;
  if (!platform::NativePath(fileName, &native, create)) return fail(GetLastError());

  // The descriptor is never inherited by programs this one starts (modeNoInherit is always in effect).
  // Write-through makes every Write reach the disk before it returns; the other os* hints are not needed.
  int flags = O_CLOEXEC | O_NOCTTY | (create ? O_CREAT : 0) | (openFlags & osWriteThrough ? O_DSYNC : 0);
  bool lockable = true;
  // Files for modeWrite are opened for reading too, because a shared lock needs a readable
  // descriptor. If that is denied, the write-only retry below follows, and lockable tells Acquire
  // so. The descriptor may thus allow more than the caller asked for, which is why the read
  // functions test m_openFlags themselves.
  int fd = platform::OpenLocalFile(native, flags | (access == modeRead ? O_RDONLY : O_RDWR));
  if (fd == -1 && errno == EACCES && access == modeWrite) {
    fd = platform::OpenLocalFile(native, flags | O_WRONLY);
    lockable = false;
  }
  if (fd == -1) return fail(platform::Win32ErrorFromErrno(errno, native.c_str()));

  struct stat st;
  // POSIX lets a folder be opened for reading, so it is refused here as the Win32 call would.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail(ERROR_ACCESS_DENIED);
  }

  bool shareLocked = false;
  if (!platform::share::Acquire(fd, WishOf(openFlags), lockable, &shareLocked)) {
    ::close(fd);
    return fail(ERROR_SHARING_VIOLATION);
  }
  // Truncation waits for the share check so that a refused open leaves the other handle's data alone.
  if (create && !(openFlags & modeNoTruncate) && ::ftruncate(fd, 0) == -1) {
    int err = errno;
    ::close(fd);
    return fail(platform::Win32ErrorFromErrno(err, native.c_str()));
  }

  m_hFile = fd;
  m_openFlags = openFlags;
  m_shareLocked = shareLocked;
  m_strFileName = fileName;
  m_lockedRanges.clear();
  return TRUE;
}

void CFile::Close() {
  // The name is copied because the member is emptied before the exception that needs it is thrown.
  CString name = m_strFileName;
  bool failed = false;
  int err = 0;
  if (m_hFile != hFileNull && ::close(m_hFile) == -1) {
    failed = true;
    err = errno;
  }
  // The object is reset even when close failed: Linux has released the descriptor by then, and
  // closing the number again could hit a file opened meanwhile.
  m_hFile = hFileNull;
  m_shareLocked = false;
  m_lockedRanges.clear();
  m_strFileName.Empty();
  if (failed) ThrowErrno(err, name);
}

void CFile::Abort() {
  if (m_hFile != hFileNull) ::close(m_hFile);
  m_hFile = hFileNull;
  m_shareLocked = false;
  m_lockedRanges.clear();
  m_strFileName.Empty();
}

// The fields must move together: the flags decide which operations the descriptor allows, and the
// ranges describe locks taken through it.
void CFile::Swap(CFile& other) {
  std::swap(m_hFile, other.m_hFile);
  std::swap(m_strFileName, other.m_strFileName);
  std::swap(m_openFlags, other.m_openFlags);
  std::swap(m_shareLocked, other.m_shareLocked);
  std::swap(m_lockedRanges, other.m_lockedRanges);
}

// Position -1 makes ReadFrom use and advance the file position.
UINT CFile::Read(void* buffer, UINT count) { return ReadFrom(-1, buffer, count); }

UINT CFile::ReadAt(ULONGLONG position, void* buffer, UINT count) {
  // Besides overflow, this keeps a huge position from turning negative in the cast, which ReadFrom
  // would take as a request to read at the current position.
  if (position > static_cast<ULONGLONG>(std::numeric_limits<off_t>::max()) - count)
    ThrowCode(ERROR_NEGATIVE_SEEK, m_strFileName);
  return ReadFrom(static_cast<LONGLONG>(position), buffer, count);
}

// Fills the parts in order from one stretch of the file without moving the file position. A result
// below the sum of the parts means the file ended.
ULONGLONG CFile::ReadScatterAt(ULONGLONG position, const ScatterPart* parts, UINT count) {
  if (!IsOpen()) ThrowCode(ERROR_INVALID_HANDLE, m_strFileName);
  ULONGLONG total = 0;
  for (UINT i = 0; i < count; ++i) total += parts[i].count;
  if (position > static_cast<ULONGLONG>(std::numeric_limits<off_t>::max()) - total)
    ThrowCode(ERROR_NEGATIVE_SEEK, m_strFileName);
  if (total == 0) return 0;
  if ((m_openFlags & 3) == modeWrite) ThrowCode(ERROR_ACCESS_DENIED, m_strFileName);
  // The parts still to fill, at most IOV_MAX per call; a part read in part goes on from where it stopped.
  std::vector<iovec> pending(count);
  for (UINT i = 0; i < count; ++i) pending[i] = iovec{parts[i].buffer, parts[i].count};
  size_t next = 0;
  ULONGLONG done = 0;
  while (next < pending.size()) {
    // Empty parts are skipped here because a preadv over nothing but empty parts returns 0, which
    // would look like the end of the file.
    if (pending[next].iov_len == 0) {
      ++next;
      continue;
    }
    const int n = static_cast<int>(std::min<size_t>(pending.size() - next, IOV_MAX));
    ssize_t got = ::preadv(m_hFile, &pending[next], n, static_cast<off_t>(position + done));
    if (got == -1) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, m_strFileName);
    }
    if (got == 0) break;
    done += static_cast<ULONGLONG>(got);
    // Spreads the bytes received over the parts. With parts of 100 and 50 and 120 bytes read, the
    // first is finished and the second goes on at offset 20 with 30 to come.
    for (size_t left = static_cast<size_t>(got); left > 0;) {
      const size_t taken = std::min(left, pending[next].iov_len);
      pending[next].iov_base = static_cast<char*>(pending[next].iov_base) + taken;
      pending[next].iov_len -= taken;
      left -= taken;
      if (pending[next].iov_len == 0) ++next;
    }
  }
  return done;
}

// Repeats short reads until count is reached or the file ends, so a smaller result means end of
// file. A count of 0 returns before the access mode is tested.
UINT CFile::ReadFrom(LONGLONG position, void* buffer, UINT count) {
  if (!IsOpen()) ThrowCode(ERROR_INVALID_HANDLE, m_strFileName);
  if (count == 0) return 0;
  if ((m_openFlags & 3) == modeWrite) ThrowCode(ERROR_ACCESS_DENIED, m_strFileName);
  char* out = static_cast<char*>(buffer);
  UINT done = 0;
  while (done < count) {
    ssize_t n = position < 0 ? ::read(m_hFile, out + done, count - done)
                             : ::pread(m_hFile, out + done, count - done, static_cast<off_t>(position + done));
    if (n == -1) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, m_strFileName);
    }
    if (n == 0) break;
    done += static_cast<UINT>(n);
  }
  return done;
}

// Either writes all count bytes or throws; short writes are continued.
void CFile::Write(const void* buffer, UINT count) {
  if (!IsOpen()) ThrowCode(ERROR_INVALID_HANDLE, m_strFileName);
  if (count == 0) return;
  if ((m_openFlags & 3) == modeRead) ThrowCode(ERROR_ACCESS_DENIED, m_strFileName);
  const char* in = static_cast<const char*>(buffer);
  UINT done = 0;
  while (done < count) {
    ssize_t n = ::write(m_hFile, in + done, count - done);
    if (n == -1) {
      if (errno == EINTR) continue;
      // What was written before the failure stays in the file; the position is after it.
      ThrowErrno(errno, m_strFileName);
    }
    done += static_cast<UINT>(n);
  }
}

// Writes at the given place and leaves the file position where it was. The range is checked before
// the shortcut for an empty write, so a bad position fails even with count 0.
void CFile::WriteAt(ULONGLONG position, const void* buffer, UINT count) {
  if (!IsOpen()) ThrowCode(ERROR_INVALID_HANDLE, m_strFileName);
  if (position > static_cast<ULONGLONG>(std::numeric_limits<off_t>::max()) - count)
    ThrowCode(ERROR_NEGATIVE_SEEK, m_strFileName);
  if (count == 0) return;
  if ((m_openFlags & 3) == modeRead) ThrowCode(ERROR_ACCESS_DENIED, m_strFileName);
  const char* in = static_cast<const char*>(buffer);
  UINT done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(m_hFile, in + done, count - done, static_cast<off_t>(position + done));
    if (n == -1) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, m_strFileName);
    }
    done += static_cast<UINT>(n);
  }
}

// Copies inside the kernel where possible and through a buffer otherwise, without moving the
// position of either file. A result below count means the source ended.
ULONGLONG CFile::CopyRangeFrom(CFile& source, ULONGLONG sourcePosition, ULONGLONG position,
                               ULONGLONG count) {
  if (!IsOpen()) ThrowCode(ERROR_INVALID_HANDLE, m_strFileName);
  if (!source.IsOpen()) ThrowCode(ERROR_INVALID_HANDLE, source.m_strFileName);
  constexpr ULONGLONG kMax = static_cast<ULONGLONG>(std::numeric_limits<off_t>::max());
  if (sourcePosition > kMax - count || position > kMax - count) ThrowCode(ERROR_NEGATIVE_SEEK, m_strFileName);
  if (count == 0) return 0;
  if ((m_openFlags & 3) == modeRead) ThrowCode(ERROR_ACCESS_DENIED, m_strFileName);
  if ((source.m_openFlags & 3) == modeWrite) ThrowCode(ERROR_ACCESS_DENIED, source.m_strFileName);
  ULONGLONG done = 0;
  bool inKernel = true;
  std::vector<char> buffer;
  while (done < count) {
    // One kernel call is asked for at most 1 GiB, so a copy of 3 GiB takes at least three rounds.
    const size_t step = static_cast<size_t>(std::min<ULONGLONG>(count - done, 1u << 30));
    if (inKernel) {
      // copy_file_range advances the offsets it is given, so fresh ones are made from done in each
      // round.
      off_t from = static_cast<off_t>(sourcePosition + done);
      off_t to = static_cast<off_t>(position + done);
      const ssize_t n = ::copy_file_range(source.m_hFile, &from, m_hFile, &to, step, 0);
      if (n > 0) {
        done += static_cast<ULONGLONG>(n);
        continue;
      }
      if (n == 0) break;
      if (errno == EINTR) continue;
      // File systems or kernels that cannot copy between these two files: the same through a buffer.
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF)
        ThrowErrno(errno, m_strFileName);
      // The switch is for the rest of this call and goes on from done, keeping what the kernel has
      // already copied. The 1 MiB buffer is allocated only in this case.
      inKernel = false;
      buffer.resize(1u << 20);
    }
    const UINT chunk = static_cast<UINT>(std::min<size_t>(step, buffer.size()));
    const UINT got = source.ReadFrom(static_cast<LONGLONG>(sourcePosition + done), buffer.data(), chunk);
    if (got == 0) break;
    WriteAt(position + done, buffer.data(), got);
    done += got;
  }
  return done;
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  if (!IsOpen()) ThrowCode(ERROR_INVALID_HANDLE, m_strFileName);
  LONGLONG base;
  switch (from) {
    case begin: base = 0; break;
    // The qualified calls use CFile's own position and length even if a derived class overrides
    // them, since the result is applied to this descriptor.
    case current: base = static_cast<LONGLONG>(CFile::GetPosition()); break;
    case end: base = static_cast<LONGLONG>(CFile::GetLength()); break;
    default: ThrowCode(ERROR_INVALID_PARAMETER, m_strFileName);
  }
  LONGLONG target;
  // In a file of 100 bytes, -10 from the end gives 90, while -101 would land before the start and
  // throws with the position unchanged. A target past the end is allowed and does not lengthen the
  // file by itself.
  if (__builtin_add_overflow(base, offset, &target) || target < 0) ThrowCode(ERROR_NEGATIVE_SEEK, m_strFileName);
  off_t at = ::lseek(m_hFile, static_cast<off_t>(target), SEEK_SET);
  if (at == -1) ThrowErrno(errno, m_strFileName);
  return static_cast<ULONGLONG>(at);
}

ULONGLONG CFile::GetPosition() const {
  if (!IsOpen()) ThrowCode(ERROR_INVALID_HANDLE, m_strFileName);
  off_t at = ::lseek(m_hFile, 0, SEEK_CUR);
  if (at == -1) ThrowErrno(errno, m_strFileName);
  return static_cast<ULONGLONG>(at);
}

ULONGLONG CFile::GetLength() const {
  if (!IsOpen()) ThrowCode(ERROR_INVALID_HANDLE, m_strFileName);
  struct stat st;
  if (::fstat(m_hFile, &st) == -1) ThrowErrno(errno, m_strFileName);
  return static_cast<ULONGLONG>(st.st_size);
}

// Does not move the file position, which may end up past the new end. Bytes added by growing read
// as zero.
void CFile::SetLength(ULONGLONG newLength) {
  if (!IsOpen()) ThrowCode(ERROR_INVALID_HANDLE, m_strFileName);
  if ((m_openFlags & 3) == modeRead) ThrowCode(ERROR_ACCESS_DENIED, m_strFileName);
  // File lengths stop at kMarkerBase, the same limit that LockRange sets for ranges.
  if (newLength > static_cast<ULONGLONG>(kMarkerBase)) ThrowCode(ERROR_INVALID_PARAMETER, m_strFileName);
  int rc;
  while ((rc = ::ftruncate(m_hFile, static_cast<off_t>(newLength))) == -1 && errno == EINTR) {
  }
  if (rc == -1) ThrowErrno(errno, m_strFileName);
}

// Allocates disk space for the first length bytes so that a full disk shows now and not in a later
// write. A shorter file grows to length; a longer one keeps its size.
void CFile::Reserve(ULONGLONG length) {
  if (!IsOpen()) ThrowCode(ERROR_INVALID_HANDLE, m_strFileName);
  if ((m_openFlags & 3) == modeRead) ThrowCode(ERROR_ACCESS_DENIED, m_strFileName);
  if (length > static_cast<ULONGLONG>(kMarkerBase)) ThrowCode(ERROR_INVALID_PARAMETER, m_strFileName);
  if (length == 0) return;
  struct stat before;
  if (::fstat(m_hFile, &before) == -1) ThrowErrno(errno, m_strFileName);
  int err;
  // posix_fallocate returns its error and does not set errno, so err is what must be tested and
  // thrown.
  while ((err = ::posix_fallocate(m_hFile, 0, static_cast<off_t>(length))) == EINTR) {
  }
  if (err == 0) return;
  // A reservation that ran out part way may have grown the file; it is cut back to what it was.
  struct stat after;
  if (::fstat(m_hFile, &after) == 0 && after.st_size > before.st_size) {
    while (::ftruncate(m_hFile, before.st_size) == -1 && errno == EINTR) {
    }
  }
  ThrowErrno(err, m_strFileName);
}

// CFile keeps no buffer of its own: every Write has reached the kernel when it returns, so the data
// survives a crash of this process but not of the system (there is no fsync).
void CFile::Flush() {
  if (!IsOpen()) return;
}

void CFile::LockRange(ULONGLONG position, ULONGLONG count) {
  if (!IsOpen()) ThrowCode(ERROR_INVALID_HANDLE, m_strFileName);
  if (count == 0) return;
  // The sum is compared by subtraction, as position + count could overflow.
  if (position >= static_cast<ULONGLONG>(kMarkerBase) || count > static_cast<ULONGLONG>(kMarkerBase) - position)
    ThrowCode(ERROR_INVALID_PARAMETER, m_strFileName);
  // The object's own ranges are checked here because the kernel does not treat a second lock by
  // the same owner as a conflict. With 100 to 149 locked, a range starting at 149 is refused and
  // one starting at 150 is accepted.
  for (const auto& [p, c] : m_lockedRanges)
    if (position < p + c && p < position + count) ThrowCode(ERROR_LOCK_VIOLATION, m_strFileName);
  off_t start = static_cast<off_t>(position), length = static_cast<off_t>(count);
  {
    // The gate spans both the check and the lock; without it, two openers could each find the
    // range free and both take a shared lock.
    Gate gate(m_hFile);
    if (platform::share::OtherHolds(m_hFile, start, length)) ThrowCode(ERROR_LOCK_VIOLATION, m_strFileName);
    // A shared lock, made exclusive by the check above under the gate; a write-only descriptor can only
    // take the exclusive kind.
    if (!platform::share::SetLock(m_hFile, F_RDLCK, start, length) && !platform::share::SetLock(m_hFile, F_WRLCK, start, length))
      ThrowErrno(errno, m_strFileName);
  }
  // The range is noted only once the lock is held, so a refused lock cannot be unlocked later.
  m_lockedRanges.emplace_back(position, count);
}

// The position and count must match an earlier LockRange exactly: after locking 0 to 99, unlocking
// just the first 50 bytes throws kErrorNotLocked.
void CFile::UnlockRange(ULONGLONG position, ULONGLONG count) {
  if (!IsOpen()) ThrowCode(ERROR_INVALID_HANDLE, m_strFileName);
  if (count == 0) return;
  for (auto it = m_lockedRanges.begin(); it != m_lockedRanges.end(); ++it) {
    if (it->first != position || it->second != count) continue;
    if (!platform::share::SetLock(m_hFile, F_UNLCK, static_cast<off_t>(position), static_cast<off_t>(count)))
      ThrowErrno(errno, m_strFileName);
    // Erasing invalidates the iterator, so the function returns at once.
    m_lockedRanges.erase(it);
    return;
  }
  ThrowCode(kErrorNotLocked, m_strFileName);
}

CString CFile::GetFileName() const { return LastComponent(m_strFileName); }

CString CFile::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  // Only the last extension goes: "A.TAR.GZ" gives "A.TAR". A dot in first place does not count,
  // so ".profile" stays whole.
  return dot > 0 ? name.Left(dot) : name;
}

BOOL CFile::GetStatus(CFileStatus& status) const {
  struct stat st;
  if (!IsOpen() || ::fstat(m_hFile, &st) == -1) {
    SetLastError(IsOpen() ? platform::Win32ErrorFromErrno(errno) : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  FillStatus(st, m_strFileName, status);
  return TRUE;
}

// Works by name without opening the file, so no share rules apply. A symbolic link is followed to
// its target.
BOOL CFile::GetStatus(LPCSTR fileName, CFileStatus& status) {
  std::string native;
  if (!platform::NativePath(fileName, &native)) return FALSE;
  struct stat st;
  if (::stat(native.c_str(), &st) == -1) {
    platform::SetLastErrorFromErrno(errno, native.c_str());
    return FALSE;
  }
  FillStatus(st, fileName, status);
  return TRUE;
}

// Tries the atomic rename first, then a plain rename for file systems without RENAME_NOREPLACE,
// and last a copy between devices. Exceptions carry the old name even when the target is at fault.
void CFile::Rename(LPCSTR oldName, LPCSTR newName) {
  std::string from, to;
  if (!platform::NativePath(oldName, &from)) ThrowCode(GetLastError(), oldName);
  if (!platform::NativePath(newName, &to, true)) ThrowCode(GetLastError(), oldName);
  if (platform::share::DeleteDenied(from)) ThrowCode(ERROR_SHARING_VIOLATION, oldName);
  // A file is never renamed over an existing one.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  int err = errno;
  // EINVAL is what a file system without support for the flag returns, so the existence test is
  // done by hand. lstat is used so that a dangling link at the target also counts as existing.
  if (err == EINVAL) {
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) ThrowCode(ERROR_ALREADY_EXISTS, oldName);
    if (::rename(from.c_str(), to.c_str()) == 0) return;
    err = errno;
  }
  if (err == EXDEV) {
    err = MoveAcrossDevices(from, to);
    if (err == 0) return;
  }
  if (err == EEXIST) ThrowCode(ERROR_ALREADY_EXISTS, oldName);
  // A missing source names the source; a missing target folder is a bad path.
  struct stat st;
  // ENOENT does not say which side is missing. If the source is still there it must be the
  // target's folder, so the target path is given for the translation.
  if (err == ENOENT && ::lstat(from.c_str(), &st) == 0) ThrowErrno(err, oldName, to.c_str());
  ThrowErrno(err, oldName, from.c_str());
}

void CFile::Remove(LPCSTR fileName) {
  std::string native;
  if (!platform::NativePath(fileName, &native)) ThrowCode(GetLastError(), fileName);
  if (platform::share::DeleteDenied(native)) ThrowCode(ERROR_SHARING_VIOLATION, fileName);
  // unlink removes files and links but not folders.
  if (::unlink(native.c_str()) == -1) ThrowErrno(errno, fileName, native.c_str());
}

namespace {

// 100-ns units since 1601-01-01 of 1970-01-01.
constexpr ULONGLONG kUnixEpochUnits = 116444736000000000ULL;

// Parts below 100 ns are dropped: 1 s and 250 ns after 1970 is 10000002 units. Times before 1970
// give negative units, and the unsigned addition still arrives at the right value.
FILETIME FileTimeOf(const timespec& t) {
  LONGLONG units = static_cast<LONGLONG>(t.tv_sec) * 10000000 + t.tv_nsec / 100;
  return platform::Uint64ToFileTime(kUnixEpochUnits + static_cast<ULONGLONG>(units));
}

timespec ToTimespec(const FILETIME& time) {
  // 100-ns units since 1601 to whole seconds and nanoseconds since 1970, exactly.
  LONGLONG units = static_cast<LONGLONG>(platform::FileTimeToUint64(time) - kUnixEpochUnits);
  LONGLONG seconds = units / 10000000;
  LONGLONG rest = units % 10000000;
  // Division rounds towards zero, but tv_nsec may not be negative. One unit before 1970 gives
  // seconds 0 and rest -1, which becomes -1 s and 9999999 units, or 999999900 ns.
  if (rest < 0) {
    rest += 10000000;
    --seconds;
  }
  return timespec{static_cast<time_t>(seconds), static_cast<long>(rest * 100)};
}

}  // namespace

// Each time is optional; a null pointer skips it.
BOOL GetFileTime(const CFile& file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
  struct stat st;
  if (!file.IsOpen() || ::fstat(file.m_hFile, &st) != 0) {
    if (file.IsOpen())
      platform::SetLastErrorFromErrno(errno);
    else
      SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (creation) *creation = FileTimeOf(st.st_ctim);
  if (lastAccess) *lastAccess = FileTimeOf(st.st_atim);
  if (lastWrite) *lastWrite = FileTimeOf(st.st_mtim);
  return TRUE;
}

// The creation time is accepted but ignored, because futimens has places only for access and
// modification.
BOOL SetFileTime(CFile& file, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite) {
  // UTIME_OMIT leaves a time as it is, so a null argument changes nothing.
  timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
  if (lastAccess) times[0] = ToTimespec(*lastAccess);
  if (lastWrite) times[1] = ToTimespec(*lastWrite);
  if (!file.IsOpen() || ::futimens(file.m_hFile, times) != 0) {
    if (file.IsOpen())
      platform::SetLastErrorFromErrno(errno);
    else
      SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
