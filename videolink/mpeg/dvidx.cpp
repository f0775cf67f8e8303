/*
 * Reads an index's leading version word and passes the path on to the matching implementation's
 * Open.
 */
#include "videolink/mpeg/dvidx.h"

#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "videolink/mpeg/mpeg2videoidx.h"
#include "videolink/mpeg/mpeg4videoidx.h"

CDvIdx* CDvIdx::Create(const char* path) {
  WORD version = 0;
  {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return nullptr;
    try {
      CArchive ar(&file, CArchive::load, 4096);
      ar >> version;
    } catch (CMemoryException*) {
      // Running out of memory reaches the caller; other archive failures, such as a file too short
      // for the word, give null.
      throw;
    } catch (CException* e) {
      e->Delete();
      return nullptr;
    }
  }
  if (version > 3) return nullptr;
  if (version == 3) return CMpeg4VideoIdx::Open(path);
  return CMpeg2VideoIdx::Open(path);
}
