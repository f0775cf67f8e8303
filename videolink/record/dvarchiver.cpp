/*
 * Picks the archiver for a recording by the kind its video index reports, holding that index only
 * long enough to ask.
 */
#include "videolink/record/dvarchiver.h"

#include "videolink/mpeg/dvidx.h"
#include "videolink/mpeg/dvpaths.h"
#include "videolink/record/mpeg4archiver.h"
#include "videolink/record/mpgarchiver.h"

CDvArchiver* CDvArchiver::Create(const char* recordingPath, CString& errorText) {
  DvVideoPaths paths;
  if (!GetDvVideoPaths(recordingPath, paths)) return nullptr;
  CDvIdx* index = CDvIdx::Create(paths.index);
  if (!index) return nullptr;
  const int kind = index->GetVideoKind();
  index->Release();
  // This archiver starts from the index path found above, the other from the recording path.
  if (kind == DVKIND_MPEG4) return CMpeg4Archiver::Create(paths.index, errorText);
  return CMpgArchiver::Create(recordingPath, errorText);
}
