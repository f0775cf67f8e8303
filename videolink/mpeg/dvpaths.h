// Where a recording's video lies. In folder-based storage the recording's folder holds a folder "DV" with
// the index DV.MPX and either DV.MPG (MPEG-1/2) or the AVI files DV0.AVI, DV1.AVI ... (MPEG-4); beside a
// flat recording X.SIG lie X.MPX and X.MPG (MPEG-1/2 only). The archivers and every reader of a recording's
// video name the files through this one function.
#pragma once

#include "platform/base/cstring.h"

struct DvVideoPaths {
  bool folderBased = false;
  // The folder of the video files, ending in a backslash: "<recording folder>\DV\" or, for a flat recording,
  // the folder of the signal file.
  CString folder;
  CString index;   // the .MPX
  CString stream;  // the .MPG
};

// The paths of the recording's video; false (all empty) when the path cannot be split.
bool GetDvVideoPaths(const char* recordingPath, DvVideoPaths& paths);
