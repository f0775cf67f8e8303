// Replacing a file whole: the new contents go to a new file beside the old one (same folder, so the same file
// system), which is flushed to the disk, renamed over the old one, and the folder flushed after it. Readers
// and a crash see the old file or the new one, never a part. On any failure the old file stays as it was,
// byte for byte, and the new file is removed.
//
// Every file of the platform and the suite that is rewritten whole goes through here. The new file takes the
// permissions of the file it replaces (a new file those of any file the suite creates), unless the caller
// names them. A file the new one replaces is unlinked, not overwritten: a handle still open on it goes on
// reading the old contents, and a lock held on it does not pass to the new file.
//
// A crash while the new file is written leaves it beside the target under the target's name followed by
// ".<process id>-<number>~"; it is never taken for the target.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/base/file.h"
#include "platform/base/types.h"

namespace platform {

// The simple forms. `path` is a suite path (see paths.h). TRUE once the new contents are the file on the
// disk; FALSE with the last error set, the old file untouched.
BOOL ReplaceFileContents(LPCSTR path, const void* data, size_t size);
// `write` fills the new file (opened for writing, shareExclusive) and returns FALSE to give up; a
// CException it throws is caught and deleted, and also gives up (the last error then tells why, for a
// CFileException its Win32 code).
BOOL ReplaceFileContents(LPCSTR path, const std::function<BOOL(CFile& file)>& write);

// For the platform's own stores that keep local (UTF-8) paths. `mode` gives the permissions of the new file
// (-1: as above). FALSE with the last error set.
bool ReplaceLocalFile(const std::string& nativePath, std::string_view data, int mode = -1);

// The open form, for a caller that writes the new file through its own handle and keeps that handle as its
// file afterwards:
//
//   platform::FileReplacement replacement;
//   if (!replacement.Open(path, CFile::modeReadWrite | CFile::shareDenyWrite, &error)) ...;
//   replacement.File().Write(...);
//   if (!replacement.Commit(&myFile)) ...;   // myFile now holds the new file, still open, under `path`
//   replacement.File().Close();              // the handle myFile held before: the replaced file
//
// Destroying the object before a successful Commit closes and removes the new file. One thread at a time.
class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Creates the new file beside `path` and opens it through File() with the caller's flags: the access must
  // be modeWrite or modeReadWrite, the share mode and os* flags are the caller's, modeCreate is implied.
  // `mode` as for ReplaceLocalFile. FALSE with the last error (and `error`, when given) set.
  BOOL Open(LPCSTR path, UINT openFlags, CFileException* error = nullptr, int mode = -1);

  // The new file while it is written; after a Commit with `keep`, the handle `keep` held before.
  CFile& File() { return m_file; }

  // Flushes the new file to the disk, renames it over the target and flushes the folder. File() then stays
  // open, now under the target's name (GetFilePath gives the path given to Open). With `keep` (a plain CFile,
  // open or not), the open new file moves into *keep, and what *keep held (the replaced file, say) moves
  // into File() for the caller to close, so that the caller's own handle names the new file from then on.
  // On failure FALSE with the last error (and `error`) set, the target as it was, the new file removed and
  // *keep untouched.
  BOOL Commit(CFile* keep = nullptr, CFileException* error = nullptr);

  // Closes and removes the new file (nothing after a successful Commit).
  void Abandon();

 private:
  CFile m_file;
  CString m_path;            // the target as the caller named it
  std::string m_target;      // local path of the target
  std::string m_temporary;   // local path of the new file while it is not committed
  int m_permissions = -1;    // given to the new file on commit; -1: as created
};

// Tests only: the steps of a replacement, at which the next replacement of this process fails as if the
// system had reported an input/output error there.
// kWrite fails the simple forms' writing; in the open form the caller writes, and its own failure counts.
enum class ReplaceStep { kNone, kCreate, kWrite, kFlush, kRename, kFolderFlush };
void FailNextReplaceForTesting(ReplaceStep step);

}  // namespace platform
