// Recovery of the video of an interrupted recording: brings its video files and index back to a consistent,
// playable state, or removes the recording's video when that cannot be done. Workbench's recording session
// manager calls Recover with the path of the recording's .MPX index.
#pragma once

#include "platform/base/types.h"

class CMpegRecover {
 public:
  CMpegRecover() = default;
  virtual ~CMpegRecover() = default;
  CMpegRecover(const CMpegRecover&) {}
  CMpegRecover& operator=(const CMpegRecover&) { return *this; }

  // TRUE when the video is usable afterwards. Otherwise the video is deleted: the whole video folder when
  // the index lies in a recording's "DV" folder, else only the index and its .MPG beside it.
  BOOL Recover(const char* path);

 private:
  BOOL RecoverMpeg4(const char* path);
  BOOL RecoverMpeg1and2(const char* path);
};
