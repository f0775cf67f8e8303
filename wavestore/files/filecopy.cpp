/*
 * Copies a file block by block while telling a progress reporter how far it has come and asking it
 * whether to stop. The loop writes the block read last and then fetches the next, so a failed
 * read, a failed write and a cancel all meet in one check after it. Past that check the file times
 * are carried over and the destination is closed.
 */
#include "wavestore/files/filecopy.h"

#include "commons/extdirw.h"
#include "platform/base/file.h"
#include "platform/base/lasterror.h"
#include "platform/ui/dialog.h"
#include "wavestore/files/progressinfo.h"
#include "wavestore/files/wavestoremodule.h"

namespace {

constexpr UINT kBlock = 16384;

// One read; -1 when the read fails.
LONG ReadBlock(CFile& file, BYTE* buffer) {
  // Turning the exception into -1 keeps a failed read distinct from 0, the end of the file.
  try {
    return static_cast<LONG>(file.Read(buffer, kBlock));
  } catch (CFileException* e) {
    e->Delete();
    return -1;
  }
}

}  // namespace

BOOL KvtCopyFile(LPCSTR source, LPCSTR destination, CProgressInfo* progress, BOOL reportDiskFull) {
  CFile in;
  if (!in.Open(source, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary)) return FALSE;
  CFile out;
  if (!out.Open(destination, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive | CFile::typeBinary)) {
    in.Abort();
    return FALSE;
  }

  BYTE buffer[kBlock];
  LONG got = ReadBlock(in, buffer);
  ULONGLONG size = in.GetLength();

  // The title names the recording and the file's extension; a part that cannot be had is left out.
  char logicalName[MAX_PATH], extension[MAX_PATH];
  LPCSTR namePart = ExtractLogicalFName(source, logicalName, sizeof logicalName);
  LPCSTR extPart = ExtractExt(source, extension, sizeof extension);
  CString name = CString(namePart ? namePart : "") + (extPart ? extPart : "");
  CString title;
  title.Format(WavestoreLoadString(3).GetString(), name.GetString());
  BOOL canceled = FALSE;
  if (progress) {
    progress->SetTitle(title);
    progress->SetRange(0, static_cast<LONGLONG>(size));
    progress->Started();
    canceled = progress->IsCanceled();
  }

  DWORD writeError = 0;
  ULONGLONG written = 0;
  // An empty source skips the loop and still succeeds. A source of 40000 bytes goes in blocks of
  // 16384, 16384 and 7232, with positions 16384, 32768 and 40000 reported.
  while (got > 0 && !writeError && !canceled) {
    try {
      out.Write(buffer, static_cast<UINT>(got));
      written += static_cast<ULONGLONG>(got);
    } catch (CFileException* e) {
      // The fallback keeps writeError nonzero when the exception carries no system code; with 0,
      // the check after the loop would take the failed write for success.
      writeError = e->m_lOsError > 0 ? static_cast<DWORD>(e->m_lOsError) : ERROR_WRITE_FAULT;
      e->Delete();
      break;
    }
    if (progress) progress->SetPos(static_cast<LONGLONG>(written));
    got = ReadBlock(in, buffer);
    if (progress) canceled = progress->IsCanceled();
  }

  if (got < 0 || writeError || canceled) {
    in.Abort();
    out.Abort();
    if (writeError == ERROR_DISK_FULL && reportDiskFull)
      AfxMessageBox(WavestoreLoadString(4), MB_OK);
    return FALSE;
  }

  FILETIME created, accessed, modified;
  if (GetFileTime(in, &created, &accessed, &modified)) SetFileTime(out, &created, &accessed, &modified);
  in.Abort();
  try {
    // Close is used here because Abort would hide an error at this last step.
    out.Close();
  } catch (CFileException* e) {
    e->Delete();
    return FALSE;
  }
  return TRUE;
}
