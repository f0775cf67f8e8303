#include "platform/base/replacefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/base/exceptions.h"
#include "platform/base/lasterror.h"
#include "platform/base/paths.h"

namespace platform {
namespace {

std::atomic<int> g_failAt{static_cast<int>(ReplaceStep::kNone)};
std::atomic<unsigned> g_counter{0};

// Whether the test hook asks this step to fail; a failure is taken once.
bool Faulted(ReplaceStep step) {
  int expected = static_cast<int>(step);
  if (!g_failAt.compare_exchange_strong(expected, static_cast<int>(ReplaceStep::kNone))) return false;
  errno = EIO;
  return true;
}

// The name suffix of a new file: unique within the process, and apart from other processes by the id.
std::string NextSuffix() {
  return "." + std::to_string(::getpid()) + "-" + std::to_string(g_counter.fetch_add(1)) + "~";
}

std::string FolderOf(const std::string& native) {
  size_t slash = native.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : native.substr(0, slash);
}

// The permissions the new file ends with: the caller's, else those of the file it replaces; -1 when neither
// (the new file then keeps what its creation gave it under the umask).
int FinalPermissions(const std::string& target, int mode) {
  if (mode >= 0) return mode & 07777;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return static_cast<int>(st.st_mode & 07777);
  return -1;
}

// Creates the new file, which must not exist yet (a name left by another writer is never reused). Until it
// is committed only this user may open it when its final permissions are set then. -1 with errno set.
int CreateNew(const std::string& temporary, int permissions) {
  if (Faulted(ReplaceStep::kCreate)) return -1;
  return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, permissions >= 0 ? 0600 : 0666);
}

// Flushes the new file, puts it in the target's place and flushes the folder. On failure (errno set) the
// target is as it was and the new file's name removed. Where the system can, the two names are exchanged
// rather than the new one renamed over the old: a failed folder flush can then still put the old file back.
bool CommitNew(int fd, const std::string& temporary, const std::string& target, int permissions) {
  int err = 0;
  if (permissions >= 0 && ::fchmod(fd, static_cast<mode_t>(permissions)) != 0) err = errno;
  if (!err && (Faulted(ReplaceStep::kFlush) || ::fsync(fd) != 0)) err = errno;
  bool exchanged = false, created = false;
  if (!err && Faulted(ReplaceStep::kRename)) err = errno;
  // A folder is never replaced (an exchange would move it aside under the new file's name).
  struct stat st;
  if (!err && ::lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) err = EISDIR;
  if (!err) {
    const char* from = temporary.c_str();
    const char* to = target.c_str();
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0) {
      exchanged = true;
    } else if (errno == ENOENT && ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
      created = true;
    } else if ((errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) && ::rename(from, to) == 0) {
      // A file system that cannot exchange names: the old file is gone from here on.
    } else {
      err = errno;
    }
  }
  if (err) {
    ::unlink(temporary.c_str());
    errno = err;
    return false;
  }

  // A folder this user may write but not read cannot be opened to be flushed; nothing more can be done there.
  int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0 && errno != EACCES) err = errno;
  if (folder >= 0) {
    if (Faulted(ReplaceStep::kFolderFlush) || (::fsync(folder) != 0 && errno != EINVAL)) err = errno;
    ::close(folder);
  }
  if (!err) {
    if (exchanged) ::unlink(temporary.c_str());  // the old file now
    return true;
  }
  if (exchanged) {
    // Back again; should even that fail, the old file stays under the new file's name rather than be lost.
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0)
      ::unlink(temporary.c_str());
  } else if (created) {
    ::unlink(target.c_str());
  }
  errno = err;
  return false;
}

void FillError(CFileException* error, DWORD code, LPCSTR path) {
  if (!error) return;
  error->m_cause = CFileException::OsErrorToException(static_cast<LONG>(code));
  error->m_lOsError = static_cast<LONG>(code);
  error->m_strFileName = path;
}

}  // namespace

void FailNextReplaceForTesting(ReplaceStep step) { g_failAt = static_cast<int>(step); }

bool ReplaceLocalFile(const std::string& nativePath, std::string_view data, int mode) {
  const int permissions = FinalPermissions(nativePath, mode);
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = nativePath + NextSuffix();
    fd = CreateNew(temporary, permissions);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    SetLastErrorFromErrno(errno, nativePath.c_str());
    return false;
  }
  int err = 0;
  for (size_t done = 0; done < data.size();) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n == 0 ? ENOSPC : errno;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (!err && Faulted(ReplaceStep::kWrite)) err = errno;
  if (err) {
    ::unlink(temporary.c_str());
  } else if (!CommitNew(fd, temporary, nativePath, permissions)) {
    err = errno;
  }
  ::close(fd);
  if (err) SetLastErrorFromErrno(err, nativePath.c_str());
  return !err;
}

BOOL ReplaceFileContents(LPCSTR path, const std::function<BOOL(CFile& file)>& write) {
  FileReplacement replacement;
  if (!replacement.Open(path, CFile::modeWrite | CFile::shareExclusive)) return FALSE;
  BOOL written = FALSE;
  SetLastError(ERROR_SUCCESS);
  try {
    written = write(replacement.File());
  } catch (CException* e) {
    auto* fileError = dynamic_cast<CFileException*>(e);
    SetLastError(fileError && fileError->m_lOsError ? static_cast<DWORD>(fileError->m_lOsError) : ERROR_WRITE_FAULT);
    e->Delete();
  }
  if (written && Faulted(ReplaceStep::kWrite)) {
    SetLastErrorFromErrno(errno);
    written = FALSE;
  }
  if (!written) {
    DWORD code = GetLastError();
    replacement.Abandon();
    SetLastError(code == ERROR_SUCCESS ? ERROR_WRITE_FAULT : code);
    return FALSE;
  }
  return replacement.Commit();
}

BOOL ReplaceFileContents(LPCSTR path, const void* data, size_t size) {
  return ReplaceFileContents(path, [&](CFile& file) {
    const BYTE* bytes = static_cast<const BYTE*>(data);
    for (size_t done = 0; done < size;) {
      UINT part = static_cast<UINT>(std::min<size_t>(size - done, 1u << 30));
      file.Write(bytes + done, part);
      done += part;
    }
    return TRUE;
  });
}

FileReplacement::~FileReplacement() { Abandon(); }

BOOL FileReplacement::Open(LPCSTR path, UINT openFlags, CFileException* error, int mode) {
  auto fail = [&](DWORD code) {
    SetLastError(code);
    FillError(error, code, path);
    return FALSE;
  };
  if (m_file.IsOpen() || !m_temporary.empty()) return fail(ERROR_INVALID_HANDLE);
  const UINT access = openFlags & 3;
  if (!path || (access != CFile::modeWrite && access != CFile::modeReadWrite)) return fail(ERROR_INVALID_PARAMETER);
  if (!NativePath(path, &m_target, true)) return fail(GetLastError());

  // The new file is named as the caller named the target, so that it resolves into the same folder; made
  // here first, exclusively, and only then opened through the caller's handle.
  const int permissions = FinalPermissions(m_target, mode);
  CString temporaryPath;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporaryPath = CString(path) + CString(NextSuffix().c_str());
    if (!NativePath(temporaryPath, &m_temporary, true)) return fail(GetLastError());
    if (FolderOf(m_temporary) != FolderOf(m_target)) {
      m_temporary.clear();
      return fail(ERROR_INVALID_NAME);
    }
    fd = CreateNew(m_temporary, permissions);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    DWORD code = Win32ErrorFromErrno(errno, m_target.c_str());
    m_temporary.clear();
    return fail(code);
  }
  struct stat made {}, opened {};
  ::fstat(fd, &made);
  ::close(fd);
  bool ok = m_file.Open(temporaryPath, openFlags | CFile::modeCreate, error);
  DWORD code = GetLastError();
  // Someone who put another file in its place between the two opens gets nothing written to it.
  if (ok && (::fstat(m_file.m_hFile, &opened) != 0 || opened.st_dev != made.st_dev || opened.st_ino != made.st_ino)) {
    ok = false;
    code = ERROR_ACCESS_DENIED;
    m_file.Abort();
  }
  if (!ok) {
    ::unlink(m_temporary.c_str());
    m_temporary.clear();
    return fail(code);
  }
  // The handle reports the flags the caller asked for: the creation is this service's affair.
  m_file.m_openFlags = openFlags;
  m_path = path;
  m_permissions = permissions;
  return TRUE;
}

BOOL FileReplacement::Commit(CFile* keep, CFileException* error) {
  auto fail = [&](DWORD code) {
    SetLastError(code);
    FillError(error, code, m_path);
    return FALSE;
  };
  if (!m_file.IsOpen() || m_temporary.empty()) return fail(ERROR_INVALID_HANDLE);
  if (keep && keep->GetRuntimeClass() != RUNTIME_CLASS(CFile)) return fail(ERROR_INVALID_PARAMETER);
  if (!CommitNew(m_file.m_hFile, m_temporary, m_target, m_permissions)) {
    DWORD code = Win32ErrorFromErrno(errno, m_target.c_str());
    m_file.Abort();
    m_temporary.clear();
    return fail(code);
  }
  m_temporary.clear();
  m_file.SetFilePath(m_path);
  if (keep) m_file.Swap(*keep);
  return TRUE;
}

void FileReplacement::Abandon() {
  if (m_temporary.empty()) return;
  m_file.Abort();
  ::unlink(m_temporary.c_str());
  m_temporary.clear();
}

}  // namespace platform
