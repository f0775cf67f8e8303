/*
 * Answers Win32-style file and folder calls on the local file system. A call turns its suite path
 * into a native one with NativePath, makes the system calls, and reports failure through the
 * thread's last error, mostly by way of Fail and FailErrno. A search is listed, sorted and stored
 * whole by FindFirstFile, read by FindNextFile and freed by FindClose; CFileFind wraps those three
 * and stays one name ahead. The set of open searches and the replaceable disk space query are
 * shared by the process, each under its own mutex. Moves, deletions and tree removal ask
 * DeleteDenied before they take a regular file away.
 */
#include "platform/base/filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

#include "platform/base/encoding.h"
#include "platform/base/lasterror.h"
#include "platform/base/localfile.h"
#include "platform/base/paths.h"
#include "platform/base/sharemode.h"

IMPLEMENT_DYNAMIC(CFileFind, CObject)

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }


bool SameChar(char a, char b) { return platform::ToLower1252(a) == platform::ToLower1252(b); }

// '*' and '?' against a whole name, without case; '*' backtracks to the last star only, which suffices
// because a later star can absorb anything an earlier one would.
bool WildMatch(std::string_view pattern, std::string_view name) {
  // starP and starN remember the last star and how far it has swallowed the name. With "a*b" and
  // "aXbYb" the star is at 1; the 'b' at 2 is taken first, then 'Y' finds the pattern used up, so
  // the star grows until the last 'b' ends both together.
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || SameChar(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      // Mismatch after a star: the star takes one more character, and matching resumes just behind
      // it in the pattern.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up, so only trailing stars may remain; "ab*" matches "ab", but "ab?" does
  // not.
  return p == pattern.size();
}

bool PatternMatches(std::string_view pattern, std::string_view name) {
  if (WildMatch(pattern, name)) return true;
  // "name.*" covers "name" too, so "*.*" lists names without an extension.
  return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
         WildMatch(pattern.substr(0, pattern.size() - 2), name);
}

// FILETIME counts units of 100 ns from 1601, timespec from 1970; the constant is the distance
// between the two. One second and 500 ns become 10,000,005 units plus the constant, split into two
// 32-bit halves.
FILETIME ToFileTime(const timespec& ts) {
  ULONGLONG t = static_cast<ULONGLONG>(ts.tv_sec) * 10000000ULL + static_cast<ULONGLONG>(ts.tv_nsec) / 100 +
                116444736000000000ULL;
  return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

// Only the owner's write bit counts: mode 0464 is read-only here although the group may write.
bool IsReadOnlyMode(mode_t mode) { return !(mode & S_IWUSR); }

DWORD AttributesOf(const struct stat& st, std::string_view name) {
  // A named pipe, socket or device is no file to read: it answers as the system's devices did.
  const bool special = !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode);
  DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : special ? FILE_ATTRIBUTE_DEVICE : FILE_ATTRIBUTE_ARCHIVE;
  if (IsReadOnlyMode(st.st_mode)) attributes |= FILE_ATTRIBUTE_READONLY;
  // The size test keeps "." from being hidden and the last test does so for ".."; ".profile" is
  // hidden.
  if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  return attributes;
}

// The name must be shorter than MAX_PATH, because it is copied with its terminator and without a
// length check; FindFirstFile drops longer names beforehand.
void FillFindData(const struct stat& st, const std::string& name, WIN32_FIND_DATA* data) {
  std::memset(data, 0, sizeof *data);
  data->dwFileAttributes = AttributesOf(st, name);
  data->ftCreationTime = ToFileTime(st.st_ctim);
  data->ftLastAccessTime = ToFileTime(st.st_atim);
  data->ftLastWriteTime = ToFileTime(st.st_mtim);
  // Folders report size 0. A file of 5 GiB (0x140000000) gives a high half of 1 and a low half of
  // 0x40000000.
  ULONGLONG size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size);
  std::memcpy(data->cFileName, name.c_str(), name.size() + 1);
}

// The object behind a search handle: the complete result list, and the index of the entry that
// FindNextFile hands out next.
struct Search {
  std::vector<WIN32_FIND_DATA> found;
  size_t next = 0;
};

// Guards g_searches and also the `next` index of the registered searches, so one handle can be
// stepped or closed from several threads.
std::mutex g_searchMutex;
std::set<Search*> g_searches;

std::mutex g_diskMutex;
platform::DiskSpaceQuery g_diskQuery;

DWORD StatvfsQuery(const std::string& folder, platform::DiskSpace* space) {
  struct statvfs vfs;
  if (::statvfs(folder.c_str(), &vfs) != 0) return platform::Win32ErrorFromErrno(errno, folder.c_str());
  // f_bavail leaves out the blocks reserved for privileged users, which f_bfree includes. The
  // counts are in units of f_frsize, and the cast comes first so that the product is computed in
  // 64 bits.
  space->freeToCaller = static_cast<ULONGLONG>(vfs.f_bavail) * vfs.f_frsize;
  space->total = static_cast<ULONGLONG>(vfs.f_blocks) * vfs.f_frsize;
  space->free = static_cast<ULONGLONG>(vfs.f_bfree) * vfs.f_frsize;
  return ERROR_SUCCESS;
}

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

// Takes the error code as a parameter, so a caller can save errno before its clean-up calls change
// it.
BOOL FailErrno(int err, const std::string& native) {
  platform::SetLastErrorFromErrno(err, native.c_str());
  return FALSE;
}

std::string LastComponent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name without a slash lies in ".", and "/x" lies in "/" rather than in an empty path.
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The suite's last component of a path, as given (for renames that change only the case).
std::string GivenLastComponent(LPCSTR path) {
  // Trailing separators are skipped first, then the name runs back to a separator or a drive
  // colon: "C:\Data\REPORT.txt\" and "C:REPORT.txt" both give "REPORT.txt".
  std::string_view p(path);
  size_t end = p.size();
  while (end > 0 && IsSeparator(p[end - 1])) --end;
  size_t start = end;
  while (start > 0 && !IsSeparator(p[start - 1]) && p[start - 1] != ':') --start;
  return platform::Cp1252ToUtf8(p.substr(start, end - start));
}

// Copies one file's bytes, mode and last-write time; a failure removes the partial target.
BOOL CopyNative(const std::string& from, const std::string& to, bool failIfExists) {
  struct stat src;
  if (::stat(from.c_str(), &src) != 0) return FailErrno(errno, from);
  if (S_ISDIR(src.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  struct stat dst;
  if (::stat(to.c_str(), &dst) == 0) {
    // This must come before the target is opened: O_TRUNC on the same file, reached by another
    // spelling or a link, would empty the source.
    if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) return Fail(ERROR_SHARING_VIOLATION);
    if (failIfExists) return Fail(ERROR_FILE_EXISTS);
    if (S_ISDIR(dst.st_mode) || IsReadOnlyMode(dst.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  }
  int in = platform::OpenLocalFile(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return FailErrno(errno, from);
  // With failIfExists, O_EXCL also refuses a target that appeared after the check above.
  int out = platform::OpenLocalFile(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0),
                                    static_cast<int>(src.st_mode & 07777));
  if (out < 0) {
    int err = errno;
    ::close(in);
    return FailErrno(err, to);
  }
  std::vector<char> buffer(1 << 16);
  int err = 0;
  for (;;) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      break;
    }
    if (n == 0) break;
    // write may take fewer bytes than offered, so the rest of the block is offered again until all
    // n bytes are out.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        err = errno;
        break;
      }
      done += w;
    }
    // The break in the write loop leaves only that loop; this one ends the copy.
    if (err) break;
  }
  // The mode given to open is reduced by the umask and ignored for an existing file, so it is set
  // again here. Making the file read-only does not disturb the descriptor already open.
  if (!err && ::fchmod(out, src.st_mode & 07777) != 0) err = errno;
  timespec times[2] = {src.st_atim, src.st_mtim};
  // The times are set after the last write, since writing would move the last-write time to now.
  if (!err && ::futimens(out, times) != 0) err = errno;
  ::close(in);
  // Some file systems report a failed write only at close, so its result counts too, unless an
  // earlier error is already held.
  if (::close(out) != 0 && !err) err = errno;
  if (err) {
    ::unlink(to.c_str());
    return FailErrno(err, to);
  }
  return TRUE;
}

}  // namespace

HANDLE FindFirstFile(LPCSTR fileName, LPWIN32_FIND_DATA findData) {
  if (!fileName || !*fileName || !findData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string_view path(fileName);
  // The cut falls behind the last separator, or behind a drive colon: "C:\Data\*.txt" splits into
  // "C:\Data\" and "*.txt", "C:*.txt" into "C:" and "*.txt". A path ending in a separator leaves
  // no pattern and finds nothing.
  size_t cut = path.size();
  while (cut > 0 && !IsSeparator(path[cut - 1]) && !(cut == 2 && path[1] == ':')) --cut;
  std::string folder(path.substr(0, cut));
  std::string pattern(path.substr(cut));
  if (pattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::string native;
  if (!platform::NativePath(folder.empty() ? "." : folder.c_str(), &native)) return INVALID_HANDLE_VALUE;
  DIR* dir = ::opendir(native.c_str());
  if (!dir) {
    // A folder that cannot be found is error 3 here; error 2 is kept for a folder without a match.
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : platform::Win32ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  auto search = std::make_unique<Search>();
  std::vector<std::pair<std::string, std::string>> names;  // suite name, local name
  while (dirent* entry = ::readdir(dir)) {
    std::string name = platform::Utf8ToCp1252(entry->d_name);
    // Matching and the length limit apply to the Windows-1252 form, whose terminator must also fit
    // in cFileName.
    if (name.size() >= MAX_PATH || !PatternMatches(pattern, name)) continue;
    // The local name is kept beside the converted one because the file must be looked up under its
    // exact bytes.
    names.emplace_back(std::move(name), entry->d_name);
  }
  ::closedir(dir);
  auto rank = [](const std::string& n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
  std::sort(names.begin(), names.end(), [&](const auto& a, const auto& b) {
    if (rank(a.first) != rank(b.first)) return rank(a.first) < rank(b.first);
    int c = platform::CompareUpper1252(a.first, b.first);
    // Names that differ only in case compare equal above; the local name then decides, so the
    // order does not depend on how the folder lists them.
    return c != 0 ? c < 0 : a.second < b.second;
  });
  for (const auto& [name, local] : names) {
    std::string full = native == "/" ? "/" + local : native + "/" + local;
    struct stat st;
    struct stat link;
    if (::lstat(full.c_str(), &link) != 0) continue;  // gone meanwhile
    if (::stat(full.c_str(), &st) != 0) st = link;    // a dangling link
    search->found.emplace_back();
    FillFindData(st, name, &search->found.back());
    // The attributes, size and times come from the link's target; this flag alone tells that the
    // entry is a link.
    if (S_ISLNK(link.st_mode)) search->found.back().dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  }
  // Also reached when names matched but were all gone before they could be examined.
  if (search->found.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *findData = search->found[0];
  // Entry 0 has just been handed out, so the first FindNextFile continues with entry 1.
  search->next = 1;
  std::lock_guard<std::mutex> lock(g_searchMutex);
  // Registered before the release, so the unique_ptr still frees the search if the insertion
  // throws. From then on the handle owns it until FindClose.
  g_searches.insert(search.get());
  return search.release();
}

BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATA findData) {
  std::lock_guard<std::mutex> lock(g_searchMutex);
  Search* search = static_cast<Search*>(find);
  // The handle is only compared with the registered pointers before use, so a closed or foreign
  // one is refused without being dereferenced.
  if (!g_searches.count(search) || !findData) return Fail(ERROR_INVALID_HANDLE);
  // The index stays at the end, so further calls keep giving the same error.
  if (search->next >= search->found.size()) return Fail(ERROR_NO_MORE_FILES);
  *findData = search->found[search->next++];
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  std::lock_guard<std::mutex> lock(g_searchMutex);
  Search* search = static_cast<Search*>(find);
  // Erasing comes first and decides: a second close of the same handle finds nothing in the set
  // and does not reach the delete.
  if (!g_searches.erase(search)) return Fail(ERROR_INVALID_HANDLE);
  delete search;
  return TRUE;
}

DWORD GetFileAttributes(LPCSTR fileName) {
  std::string native;
  if (!platform::NativePath(fileName, &native)) return INVALID_FILE_ATTRIBUTES;
  struct stat st;
  // stat follows links, so a link is described by its target, and a dangling link fails.
  if (::stat(native.c_str(), &st) != 0) {
    platform::SetLastErrorFromErrno(errno, native.c_str());
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(st, platform::SuitePath(LastComponent(native)));
}

BOOL SetFileAttributes(LPCSTR fileName, DWORD attributes) {
  std::string native;
  if (!platform::NativePath(fileName, &native)) return FALSE;
  struct stat st;
  if (::stat(native.c_str(), &st) != 0) return FailErrno(errno, native);
  mode_t mode = st.st_mode & 07777;
  // Read-only removes write permission for everyone, but taking it away gives it back to the owner
  // alone: 0664 becomes 0444 and then 0644. Other attribute bits are ignored without an error.
  if (attributes & FILE_ATTRIBUTE_READONLY)
    mode &= ~static_cast<mode_t>(0222);
  else if (IsReadOnlyMode(mode))
    mode |= S_IWUSR;
  if (mode != (st.st_mode & 07777) && ::chmod(native.c_str(), mode) != 0) return FailErrno(errno, native);
  return TRUE;
}

BOOL platform::IsSameFileObject(LPCSTR path1, LPCSTR path2) {
  std::string first, second;
  if (!path1 || !path2) return Fail(ERROR_INVALID_PARAMETER);
  if (!platform::NativePath(path1, &first) || !platform::NativePath(path2, &second)) return FALSE;
  struct stat a, b;
  if (::stat(first.c_str(), &a) != 0) return FailErrno(errno, first);
  if (::stat(second.c_str(), &b) != 0) return FailErrno(errno, second);
  // File numbers are unique only within one device, hence both comparisons. Two hard links to one
  // file count as the same object.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

BOOL CopyFile(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists) {
  std::string from, to;
  if (!platform::NativePath(existingFileName, &from) || !platform::NativePath(newFileName, &to, true)) return FALSE;
  return CopyNative(from, to, failIfExists);
}

BOOL MoveFile(LPCSTR existingFileName, LPCSTR newFileName) {
  // MOVEFILE_REPLACE_EXISTING is not passed, so an existing target makes the move fail.
  return MoveFileEx(existingFileName, newFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL MoveFileEx(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags) {
  std::string from, to;
  if (!platform::NativePath(existingFileName, &from) || !platform::NativePath(newFileName, &to, true)) return FALSE;
  struct stat src, dst;
  // lstat looks at the name itself, so a link is renamed as a link and its target stays where it
  // is.
  if (::lstat(from.c_str(), &src) != 0) return FailErrno(errno, from);
  // Only the file moved away is checked: a file replaced by MOVEFILE_REPLACE_EXISTING may be held open by
  // its readers, who go on reading the file they opened (the safe rewrite of a file relies on it).
  if (S_ISREG(src.st_mode) && platform::share::DeleteDenied(from)) return Fail(ERROR_SHARING_VIOLATION);
  if (::lstat(to.c_str(), &dst) == 0) {
    if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
      // The target resolved to the file itself: a rename that changes only the case of the name.
      std::string renamed = FolderOf(to) + "/" + GivenLastComponent(newFileName);
      // Old and new spelling are equal, so nothing is left to rename.
      if (renamed == from) return TRUE;
      if (::rename(from.c_str(), renamed.c_str()) != 0) return FailErrno(errno, renamed);
      return TRUE;
    }
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
    // rename needs write access only to the folder and would replace a read-only file, so the
    // attribute is enforced here.
    if (S_ISDIR(dst.st_mode) || IsReadOnlyMode(dst.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  }
  int rc;
  if (flags & MOVEFILE_REPLACE_EXISTING) {
    rc = ::rename(from.c_str(), to.c_str());
  } else {
    // Refuses a target created since the check above.
    rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    // A file system without support for the flag answers EINVAL, and the plain rename is tried
    // after the lstat check above. A folder moved into itself also gives EINVAL, and the second
    // call then reports it again.
    if (rc != 0 && errno == EINVAL) rc = ::rename(from.c_str(), to.c_str());
    if (rc != 0 && errno == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
  }
  if (rc == 0) return TRUE;
  // EXDEV means the target is on another file system, where rename cannot work; other errors end
  // the move here.
  if (errno != EXDEV) return FailErrno(errno, to);
  if (S_ISDIR(src.st_mode) || !(flags & MOVEFILE_COPY_ALLOWED)) return Fail(ERROR_NOT_SAME_DEVICE);
  if (!CopyNative(from, to, !(flags & MOVEFILE_REPLACE_EXISTING))) return FALSE;
  // The source goes only after a complete copy. If it cannot be removed, the call fails and both
  // files exist.
  if (::unlink(from.c_str()) != 0) return FailErrno(errno, from);
  return TRUE;
}

BOOL DeleteFile(LPCSTR fileName) {
  std::string native;
  if (!platform::NativePath(fileName, &native)) return FALSE;
  struct stat st;
  if (::lstat(native.c_str(), &st) != 0) return FailErrno(errno, native);
  // unlink would remove a read-only file if its folder is writable, so the rule is kept here. The
  // mode is tested for regular files only.
  if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && IsReadOnlyMode(st.st_mode))) return Fail(ERROR_ACCESS_DENIED);
  if (S_ISREG(st.st_mode) && platform::share::DeleteDenied(native)) return Fail(ERROR_SHARING_VIOLATION);
  if (::unlink(native.c_str()) != 0) return FailErrno(errno, native);
  return TRUE;
}

BOOL CreateDirectory(LPCSTR pathName, LPSECURITY_ATTRIBUTES) {
  std::string native;
  if (!platform::NativePath(pathName, &native, true)) return FALSE;
  // The umask narrows 0777 to the permissions the new folder really gets.
  if (::mkdir(native.c_str(), 0777) != 0)
    return errno == EEXIST ? Fail(ERROR_ALREADY_EXISTS) : FailErrno(errno, native);
  return TRUE;
}

BOOL RemoveDirectory(LPCSTR pathName) {
  std::string native;
  if (!platform::NativePath(pathName, &native)) return FALSE;
  if (::rmdir(native.c_str()) != 0) {
    // ENOTDIR can concern the name itself or a folder above it. If stat finds the name, it exists
    // but is no folder; otherwise the error from stat is reported.
    if (errno == ENOTDIR) {
      struct stat st;
      if (::stat(native.c_str(), &st) == 0) return Fail(ERROR_DIRECTORY);
    }
    // POSIX lets rmdir report a folder with entries as EEXIST or ENOTEMPTY; the first is
    // translated here, the second by FailErrno.
    return errno == EEXIST ? Fail(ERROR_DIR_NOT_EMPTY) : FailErrno(errno, native);
  }
  return TRUE;
}

BOOL GetDiskFreeSpaceEx(LPCSTR directoryName, ULARGE_INTEGER* freeBytesAvailable, ULARGE_INTEGER* totalBytes,
                        ULARGE_INTEGER* totalFreeBytes) {
  std::string native;
  if (!platform::NativePath(directoryName && *directoryName ? directoryName : ".", &native)) return FALSE;
  // A root asked for as such ("E:\") reaches the query as a folder with its separator.
  const size_t length = directoryName ? std::strlen(directoryName) : 0;
  if (length > 0 && IsSeparator(directoryName[length - 1]) && native.back() != '/') native += '/';
  platform::DiskSpaceQuery query;
  {
    std::lock_guard<std::mutex> lock(g_diskMutex);
    // The query is copied under the lock and called outside it, so a slow one holds up nobody and
    // may itself call SetDiskSpaceQuery.
    query = g_diskQuery;
  }
  platform::DiskSpace space{};
  DWORD rc = query ? query(native, &space) : StatvfsQuery(native, &space);
  if (rc != ERROR_SUCCESS) return Fail(rc);
  if (freeBytesAvailable) freeBytesAvailable->QuadPart = space.freeToCaller;
  if (totalBytes) totalBytes->QuadPart = space.total;
  if (totalFreeBytes) totalFreeBytes->QuadPart = space.free;
  return TRUE;
}

namespace platform {
namespace {

// Empties the open folder `fd` (whose path, for the share check and messages, is `path`); closes nothing.
DWORD EmptyFolderAt(int fd, const std::string& path) {
  struct stat self {};
  // Entries can be removed only from a writable folder, so a mode like 0555 becomes 0755. A
  // failure here is not reported; it shows when the entries cannot be removed.
  if (::fstat(fd, &self) == 0 && !(self.st_mode & S_IWUSR)) ::fchmod(fd, (self.st_mode & 07777) | S_IRWXU);
  // closedir closes the descriptor given to fdopendir, so the listing gets a duplicate and `fd`
  // stays open for the removals below.
  const int listFd = ::dup(fd);
  if (listFd < 0) return platform::Win32ErrorFromErrno(errno, path.c_str());
  DIR* dir = ::fdopendir(listFd);
  if (!dir) {
    ::close(listFd);
    return platform::Win32ErrorFromErrno(errno, path.c_str());
  }
  // All names are read before anything is removed, since POSIX leaves open what readdir returns
  // for a folder that changes meanwhile.
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  DWORD result = ERROR_SUCCESS;
  for (const std::string& name : names) {
    const std::string entryPath = path + "/" + name;
    struct stat st {};
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    DWORD rc = ERROR_SUCCESS;
    if (S_ISDIR(st.st_mode)) {
      // Should the entry have become a link since fstatat, O_NOFOLLOW makes the open fail. The
      // recursion keeps one descriptor open per level of depth.
      const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) {
        rc = platform::Win32ErrorFromErrno(errno, entryPath.c_str());
      } else {
        rc = EmptyFolderAt(child, entryPath);
        ::close(child);
        if (rc == ERROR_SUCCESS && ::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0)
          rc = platform::Win32ErrorFromErrno(errno, entryPath.c_str());
      }
    } else if (S_ISREG(st.st_mode) && platform::share::DeleteDenied(entryPath)) {
      rc = ERROR_SHARING_VIOLATION;
    } else if (::unlinkat(fd, name.c_str(), 0) != 0) {
      rc = platform::Win32ErrorFromErrno(errno, entryPath.c_str());
    }
    // The first error is kept and the loop goes on, so one file that is held does not stop the
    // others from being removed.
    if (result == ERROR_SUCCESS) result = rc;
  }
  return result;
}

}  // namespace

BOOL RemoveFolderTree(LPCSTR folder) {
  std::string native;
  if (!platform::NativePath(folder, &native)) return FALSE;
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  const size_t slash = native.rfind('/');
  // "/a/b" splits into "/a" and "b", "/a" into "/" and "a", and a bare "b" into "." and "b". The
  // root leaves an empty name, which is refused below.
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
  const std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return Fail(ERROR_INVALID_PARAMETER);
  const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) return FailErrno(errno, parent);
  struct stat st {};
  DWORD rc = ERROR_SUCCESS;
  // The link itself is examined, so a link to a folder ends in ERROR_DIRECTORY.
  if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    rc = platform::Win32ErrorFromErrno(errno, native.c_str());
  } else if (!S_ISDIR(st.st_mode)) {
    rc = ERROR_DIRECTORY;
  } else {
    const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      rc = platform::Win32ErrorFromErrno(errno, native.c_str());
    } else {
      rc = EmptyFolderAt(fd, native);
      ::close(fd);
      if (rc == ERROR_SUCCESS && ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0)
        rc = platform::Win32ErrorFromErrno(errno, native.c_str());
    }
  }
  ::close(parentFd);
  // The last error is set after the descriptors are closed, from the code kept in rc.
  return rc == ERROR_SUCCESS ? TRUE : Fail(rc);
}

BOOL IsSymbolicLink(LPCSTR path) {
  std::string native;
  if (!platform::NativePath(path, &native)) return FALSE;
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  // Trailing slashes had to go first: with one, lstat would follow the link and describe its
  // target.
  struct stat st {};
  return ::lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode) ? TRUE : FALSE;
}

BOOL IsPathInFolder(LPCSTR path, LPCSTR folder) {
  std::string nativePath, nativeFolder;
  if (!platform::NativePath(path, &nativePath) || !platform::NativePath(folder, &nativeFolder)) return FALSE;
  char resolvedPath[PATH_MAX], resolvedFolder[PATH_MAX];
  // realpath needs an existing path, so a name yet to be created fails here with the last error
  // set.
  if (!::realpath(nativePath.c_str(), resolvedPath)) return FailErrno(errno, nativePath);
  if (!::realpath(nativeFolder.c_str(), resolvedFolder)) return FailErrno(errno, nativeFolder);
  const std::string inside = resolvedPath, base = resolvedFolder;
  if (inside == base) return TRUE;
  // The slash stops a longer sibling from matching: "/data/ab" does not begin with "/data/a/". The
  // root already ends in one.
  const std::string prefix = base == "/" ? base : base + "/";
  return inside.compare(0, prefix.size(), prefix) == 0 ? TRUE : FALSE;
}

BOOL CreateUniqueFiles(LPCSTR folder, std::initializer_list<LPCSTR> extensions, CString* stem) {
  if (!folder || !stem || extensions.size() == 0) return Fail(ERROR_INVALID_PARAMETER);
  // A name that someone else holds already (by chance, or planted) is given up whole and another drawn.
  for (int attempt = 0; attempt < 16; ++attempt) {
    uint32_t random = 0;
    if (::getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return FailErrno(errno, "");
    char name[16];
    std::snprintf(name, sizeof name, "%08X", static_cast<unsigned>(random));
    // No separator is added, so the folder must bring its own. A random value of 0x1A2B gives the
    // name "00001A2B".
    const CString base = CString(folder) + name;
    std::vector<std::string> made;
    int err = 0;
    for (LPCSTR extension : extensions) {
      std::string native;
      if (!platform::NativePath(base + extension, &native, true)) {
        // Differs from every errno value, so a path that cannot be translated ends the call below
        // instead of drawing another name.
        err = -1;
        break;
      }
      const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
      if (fd < 0) {
        err = errno;
        platform::SetLastErrorFromErrno(err, native.c_str());
        break;
      }
      ::close(fd);
      // Only files this call created are listed, so the clean-up cannot delete one that was there
      // before.
      made.push_back(native);
    }
    if (err == 0) {
      *stem = base;
      return TRUE;
    }
    // Saved across the clean-up, so the caller sees why the creation failed.
    const DWORD code = GetLastError();
    for (const std::string& native : made) ::unlink(native.c_str());
    SetLastError(code);
    // Only a name already taken is worth another draw; other errors would most likely come back.
    if (err != EEXIST) return FALSE;
  }
  return Fail(ERROR_FILE_EXISTS);
}

void SetDiskSpaceQuery(DiskSpaceQuery query) {
  std::lock_guard<std::mutex> lock(g_diskMutex);
  g_diskQuery = std::move(query);
}

}  // namespace platform

// ---- CFileFind ----

CFileFind::~CFileFind() { Close(); }

void CFileFind::Close() {
  if (m_search) ::FindClose(m_search);
  m_search = nullptr;
  // Clearing the flags makes the accessors answer empty again, though the old entries stay in
  // m_current and m_next.
  m_hasCurrent = m_hasNext = false;
  m_root.Empty();
}

BOOL CFileFind::FindFile(LPCSTR name, DWORD) {
  Close();
  if (!name) name = "*.*";
  // The first match goes into m_next, not m_current, so FindNextFile must be called once before
  // the accessors have a name.
  HANDLE search = ::FindFirstFile(name, &m_next);
  if (search == INVALID_HANDLE_VALUE) return FALSE;
  m_search = search;
  m_hasNext = true;
  char full[4096];
  LPSTR filePart = nullptr;
  DWORD length = ::GetFullPathName(name, sizeof full, full, &filePart);
  // If the full path does not fit, m_root stays empty and the search still succeeds.
  if (length > 0 && length < sizeof full) {
    // filePart points at the pattern, so "C:\Data\*.txt" leaves "C:\Data\".
    m_root = CString(full, filePart ? static_cast<int>(filePart - full) : static_cast<int>(length));
  }
  return TRUE;
}

BOOL CFileFind::FindNextFile() {
  if (!m_hasNext) return FALSE;
  // With files A and B, the first call makes A current, reads B ahead and returns TRUE; the second
  // makes B current and returns FALSE, with B still to be used. A third returns FALSE and leaves B
  // current.
  m_current = m_next;
  m_hasCurrent = true;
  m_hasNext = ::FindNextFile(m_search, &m_next) != FALSE;
  return m_hasNext;
}

CString CFileFind::GetFileName() const { return m_hasCurrent ? CString(m_current.cFileName) : CString(); }

CString CFileFind::GetFilePath() const { return m_hasCurrent ? m_root + m_current.cFileName : CString(); }

CString CFileFind::GetFileTitle() const {
  if (!m_hasCurrent) return CString();
  std::string_view name = m_current.cFileName;
  size_t dot = name.find_last_of('.');
  // A leading dot (".profile") starts the title, not an extension.
  if (dot == std::string_view::npos || dot == 0) return CString(name);
  // Only the last extension goes: "a.tar.gz" gives "a.tar".
  return CString(name.substr(0, dot));
}

CString CFileFind::GetRoot() const { return m_root; }

ULONGLONG CFileFind::GetLength() const {
  if (!m_hasCurrent) return 0;
  // The cast must come before the shift, since a 32-bit value cannot be shifted by 32.
  return (static_cast<ULONGLONG>(m_current.nFileSizeHigh) << 32) | m_current.nFileSizeLow;
}

BOOL CFileFind::GetLastWriteTime(FILETIME* time) const {
  if (!m_hasCurrent || !time) return FALSE;
  *time = m_current.ftLastWriteTime;
  return TRUE;
}

BOOL CFileFind::GetLastWriteTime(CTime& time) const {
  if (!m_hasCurrent) return FALSE;
  ULONGLONG t = (static_cast<ULONGLONG>(m_current.ftLastWriteTime.dwHighDateTime) << 32) |
                m_current.ftLastWriteTime.dwLowDateTime;
  // Reverses ToFileTime: the 1601 offset is taken off and the units are divided down to whole
  // seconds, dropping the fraction.
  time = CTime(static_cast<time_t>((t - 116444736000000000ULL) / 10000000ULL));
  return TRUE;
}

BOOL CFileFind::GetLastAccessTime(FILETIME* time) const {
  if (!m_hasCurrent || !time) return FALSE;
  *time = m_current.ftLastAccessTime;
  return TRUE;
}

BOOL CFileFind::GetCreationTime(FILETIME* time) const {
  if (!m_hasCurrent || !time) return FALSE;
  *time = m_current.ftCreationTime;
  return TRUE;
}

BOOL CFileFind::IsDots() const {
  // The folder attribute is required as well as the name; before the first step the answer is
  // FALSE.
  if (!m_hasCurrent || !(m_current.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return FALSE;
  std::string_view name = m_current.cFileName;
  return name == "." || name == "..";
}

// One common bit is enough, so a mask of several attributes asks for any of them, and a mask of 0
// gives FALSE.
BOOL CFileFind::MatchesMask(DWORD mask) const { return m_hasCurrent && (m_current.dwFileAttributes & mask) != 0; }
