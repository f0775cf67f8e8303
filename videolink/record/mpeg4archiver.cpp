/*
 * Cuts chosen time spans out of an MPEG-4 recording by file: spans collected between BeginSection
 * and EndSection are intersected with the sections of the source index, and the files covering the
 * result are copied whole. SelectFiles rebuilds the cut sections and file numbers from the
 * requested spans, and both GetArchiveSize and Archive start with it. Archive leaves its outcome
 * in m_cancelled and m_failed, which Close reads to decide whether it can report a size. Close
 * also destroys the object, so it has to be the last call.
 */
#include "videolink/record/mpeg4archiver.h"

#include <memory>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "videolink/mpeg/dvpaths.h"
#include "videolink/player/videolinkmodule.h"
#include "wavestore/files/filecopy.h"
#include "wavestore/files/progressdlg.h"

namespace {

constexpr char kMpeg4ArchiverUnit[] = "Mpeg4Archr";

constexpr UINT kInvalidFrame = 22101;
constexpr UINT kNoOutputIndex = 23784;
constexpr UINT kNoMemory = 23785;
constexpr UINT kCancelled = 23786;
constexpr UINT kNoVideo = 23787;
constexpr UINT kCopyFailed = 23788;
constexpr UINT kFolderBasedOnly = 23793;

}  // namespace

CMpeg4Archiver* CMpeg4Archiver::Create(const char* indexPath, CString& errorText) {
  // Held by unique_ptr until success, so a missing folder, an unreadable index or an empty one
  // destroys the archiver, whose destructor releases an index opened by then.
  std::unique_ptr<CMpeg4Archiver> archiver(new CMpeg4Archiver);
  char folder[MAX_PATH];
  if (indexPath && ExtractDriveDir(indexPath, folder, sizeof folder)) {
    archiver->m_sourceIndex = CMpeg4VideoIdx::Open(indexPath);
    if (archiver->m_sourceIndex && archiver->m_sourceIndex->GetNumFiles() > 0) {
      archiver->m_sourceFolder = folder;
      archiver->m_sourceIndexPath = indexPath;
      return archiver.release();
    }
  }
  errorText = VideolinkLoadString(kInvalidFrame);
  return nullptr;
}

CMpeg4Archiver::~CMpeg4Archiver() {
  if (m_sourceIndex) m_sourceIndex->Release();
}

void CMpeg4Archiver::BeginSection(CSDateTime begin) {
  KVT_ASSERT(!m_spanOpen, kMpeg4ArchiverUnit);
  // A span still open is reported, yet its begin is replaced by the new one.
  m_spanBegin = begin;
  m_spanOpen = TRUE;
}

void CMpeg4Archiver::EndSection(CSDateTime end) {
  KVT_ASSERT(m_spanOpen, kMpeg4ArchiverUnit);
  // Without an open span m_spanBegin would be a leftover from an earlier one, so nothing is added.
  if (!m_spanOpen) return;
  m_requestedSpans.Add(tagVIDEOSECTION{m_spanBegin, end});
  m_spanOpen = FALSE;
}

// Forgets spans, selection and outcome but keeps the source index, so new spans can be chosen on
// the same recording.
void CMpeg4Archiver::Reset() {
  m_cancelled = FALSE;
  m_failed = FALSE;
  m_spanOpen = FALSE;
  m_requestedSpans.RemoveAll();
  m_archiveSections.RemoveAll();
  m_files.RemoveAll();
}

void CMpeg4Archiver::SelectFiles() {
  // Emptied first because both callers may run in turn; otherwise the same cuts would be listed
  // twice.
  m_archiveSections.RemoveAll();
  m_files.RemoveAll();
  if (!m_sourceIndex) return;
  for (INT_PTR r = 0; r < m_requestedSpans.GetSize(); ++r) {
    const tagVIDEOSECTION span = m_requestedSpans[r];
    for (int s = 0; s < m_sourceIndex->GetNumSections(); ++s) {
      const tagVIDEOSECTION section = m_sourceIndex->GetSectionAt(s);
      tagVIDEOSECTION cut;
      // With sections 10:00-10:10 and 10:20-10:30, a span 10:05-10:25 gives the cuts 10:05-10:10
      // and 10:20-10:25. A section that ends exactly where the span begins gives none.
      if (section.begin <= span.begin) {
        if (section.end <= span.begin) continue;
        cut.begin = span.begin;
      } else {
        // Leaving the loop here relies on the index listing its sections in ascending time.
        if (section.begin >= span.end) break;
        cut.begin = section.begin;
      }
      cut.end = section.end < span.end ? section.end : span.end;
      m_archiveSections.Add(cut);
    }
  }
  for (INT_PTR i = 0; i < m_archiveSections.GetSize(); ++i)
    m_sourceIndex->GetFilesInRange(m_archiveSections[i].begin, m_archiveSections[i].end, m_files);
}

__int64 CMpeg4Archiver::GetArchiveSize() {
  // m_files holds positions in the source index, not names, so it has meaning only while that
  // index is open.
  SelectFiles();
  if (m_files.IsEmpty()) return 0;
  ULONGLONG total = 0;
  for (INT_PTR i = 0; i < m_files.GetSize(); ++i)
    total += KvtGetFileSize(m_sourceFolder + m_sourceIndex->GetVideoFileName(static_cast<int>(m_files[i])));
  total += KvtGetFileSize(m_sourceIndexPath);
  return static_cast<__int64>(total);
}

BOOL CMpeg4Archiver::Archive(const char* destination, CWnd* parent, CString& errorText, double /*ignored*/) {
  m_cancelled = FALSE;
  // Assumed failed until the end, so each early return below leaves Close reporting -1.
  m_failed = TRUE;
  SelectFiles();
  if (m_archiveSections.IsEmpty()) {
    errorText = VideolinkLoadString(kNoVideo);
    return FALSE;
  }
  DvVideoPaths paths;
  // Checked before an index or a file is created, so a refused destination stays untouched.
  if (!GetDvVideoPaths(destination, paths) || !paths.folderBased) {
    errorText = VideolinkLoadString(kFolderBasedOnly);
    return FALSE;
  }
  CMpeg4VideoIdx* index = CMpeg4VideoIdx::CreateFrom(paths.index, m_sourceIndex);
  if (!index) {
    errorText = VideolinkLoadString(kNoOutputIndex);
    return FALSE;
  }
  index->SetFrameRate(m_sourceIndex->GetFrameRate());
  for (INT_PTR i = 0; i < m_archiveSections.GetSize(); ++i)
    index->AddSection(m_archiveSections[i].begin, m_archiveSections[i].end);
  const INT_PTR files = m_files.GetSize();
  auto progress = std::make_unique<CProgressDlg>("Archiving DV data...", 0, files, TRUE, parent);
  if (!progress->GetSafeHwnd()) {
    errorText = VideolinkLoadString(kNoMemory);
    index->Release();
    return FALSE;
  }
  INT_PTR count = 1;
  for (; count <= files; ++count) {
    const tagVIDEOFILE file = m_sourceIndex->GetVideoFileAt(static_cast<int>(m_files[count - 1]));
    CString message;
    message.Format("Transfering DV segment %d of %d", static_cast<int>(count), static_cast<int>(files));
    progress->SetMessage(message);
    // Entered once copied, so that the index counts the file's size.
    if (!KvtCopyFile(m_sourceFolder + file.name, paths.folder + file.name, nullptr, 0)) {
      index->Release();
      progress->DestroyWindow();
      errorText = VideolinkLoadString(kCopyFailed);
      return FALSE;
    }
    // Entered before the cancel check, so the file just copied is listed even when the user stops
    // here.
    index->AddVideoFile(file.firstFrame, file.droppedFrames, file.totalFrames, file.name);
    if (progress->IsCanceled()) {
      errorText = VideolinkLoadString(kCancelled);
      m_cancelled = TRUE;
      // Cancelling leaves only the loop: the index is still saved with the files copied so far and
      // the call returns TRUE, while m_cancelled makes Close report -1.
      break;
    }
    progress->SetPos(count);
  }
  progress->SetPos(count + 1);
  // Copied files without their index are no video of the saved recording: an index that cannot be written
  // (a full destination) fails the archive as a failed copy does.
  const BOOL saved = index->Save();
  // The result of Save is kept, so that index and dialog are cleaned up the same way on success
  // and failure.
  index->Release();
  progress->DestroyWindow();
  if (!saved) {
    errorText = VideolinkLoadString(kCopyFailed);
    return FALSE;
  }
  m_failed = FALSE;
  return TRUE;
}

BOOL CMpeg4Archiver::Close(__int64* size) {
  __int64 total = -1;
  // Measured before the index is released, since the selection and the file names come from it.
  if (!m_cancelled && !m_failed) total = GetArchiveSize();
  if (m_sourceIndex) m_sourceIndex->Release();
  // Cleared so that the destructor, run by the delete below, does not release the index a second
  // time.
  m_sourceIndex = nullptr;
  m_requestedSpans.RemoveAll();
  m_archiveSections.RemoveAll();
  m_files.RemoveAll();
  if (size) *size = total;
  delete this;
  return TRUE;
}
