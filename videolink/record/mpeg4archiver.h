// The MPEG-4 archiver: copies the AVI files of an MPEG-4 recording that cover the chosen spans, whole, into
// the folder "DV" beside the saved signal file, and writes there a new index listing the recorded sections
// inside the spans and the copied files. Nothing is cut or re-encoded. Plain storage has no form for MPEG-4
// video, so a destination outside folder-based storage is refused.
//
// Failed preconditions are reported with KVT_ASSERT (unit "Mpeg4Archr") and the work goes on.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/collections.h"
#include "videolink/mpeg/mpeg4videoidx.h"
#include "videolink/record/dvarchiver.h"

class CMpeg4Archiver : public CDvArchiver {
 public:
  // The archiver of the index at indexPath, whose folder holds the AVI files; null with text 22101 when the
  // index cannot be opened or lists no video file.
  static CMpeg4Archiver* Create(const char* indexPath, CString& errorText);
  ~CMpeg4Archiver() override;

  void BeginSection(CSDateTime begin) override;
  void EndSection(CSDateTime end) override;
  // The sizes of the files that cover the spans and of the source index; 0 when no file covers them.
  __int64 GetArchiveSize() override;
  BOOL Archive(const char* destination, CWnd* parent, CString& errorText, double ignored) override;
  BOOL Close(__int64* size) override;
  void Reset() override;

  // The intersections of the spans with the recorded sections and the files that cover them, as the last
  // GetArchiveSize or Archive selected them (for the tests).
  const CArray<tagVIDEOSECTION, const tagVIDEOSECTION&>& GetArchiveSections() const { return m_archiveSections; }
  const CUIntArray& GetFiles() const { return m_files; }

 private:
  CMpeg4Archiver() = default;
  void SelectFiles();

  CMpeg4VideoIdx* m_sourceIndex = nullptr;
  BOOL m_cancelled = FALSE;
  BOOL m_failed = FALSE;
  BOOL m_spanOpen = FALSE;
  CArray<tagVIDEOSECTION, const tagVIDEOSECTION&> m_requestedSpans;
  CArray<tagVIDEOSECTION, const tagVIDEOSECTION&> m_archiveSections;
  CUIntArray m_files;
  CSDateTime m_spanBegin;
  CString m_sourceFolder;
  CString m_sourceIndexPath;
};
