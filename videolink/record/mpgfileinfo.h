// The stream facts of a stored MPEG-1 system stream or MPEG-2 program stream, read from its first two
// seconds: what the MPEG-1/2 archiver needs to cut the stream at GOPs and audio frames and to size the copy.
//
// Everything read is outside data: the bytes read are bounded by the file's length and by two seconds at
// the mux rate the first pack names, and every header and packet length is checked against the bytes held
// before it is used. Unexpected stream features are reported with KVT_ASSERT (unit "MpgFileInfo").
#pragma once

#include <cstddef>

#include "platform/base/types.h"

struct SMpgFileInfo {
  DWORD muxRate = 0;            // bits per second
  BOOL mpeg2 = FALSE;
  DWORD picturesFirstGop = 0;
  DWORD picturesPerGop = 0;     // 0 when the first GOP is followed by a sequence end code
  DWORD videoBitRate = 0;       // bits per second
  double firstVideoTime = 0.0;  // seconds (the first video time stamp)
  DWORD audioFrequency = 0;     // Hz
  DWORD audioBitRate = 0;       // bits per second
  double firstAudioTime = 0.0;  // seconds
};

// Reads the facts of the .MPG at path (opened for reading, shared with everyone). FALSE when the file cannot
// be read or its head is not such a stream.
BOOL ReadMpgFileInfo(const char* path, SMpgFileInfo& info);
// The same on the stream's first bytes in memory (at most two seconds of it are looked at).
BOOL ParseMpgFileInfo(const BYTE* data, size_t size, SMpgFileInfo& info);
