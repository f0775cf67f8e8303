// The video index of a recording: the one view through which the players, the archivers and the recovery
// see a recording's video, whatever its kind (MPEG-1/2 in one program stream, MPEG-4 in a series of AVI
// files).
//
// Three frame numberings meet here, all 64-bit: a video frame counts the frames of the recorded sections
// only, from 0, across sections and files; a file frame is a frame inside one video file; a stream frame
// (MPEG-4) is the position among the frames an AVI file really stores (for MPEG-1/2 the same as the file
// frame). Video kinds: 0 MPEG-1, 1 MPEG-2, 2 MPEG-4.
//
// Callers never delete an index: they call Release.
#pragma once

#include "commons/datetime.h"
#include "platform/base/cstring.h"
#include "platform/base/types.h"

enum DvVideoKind { DVKIND_MPEG1 = 0, DVKIND_MPEG2 = 1, DVKIND_MPEG4 = 2 };

class CDvIdx {
 public:
  // Opens the .MPX index at `path` (shared for reading and writing: a recorder may hold it open) and builds
  // the implementation its version word names: 3 the MPEG-4 index, below 3 the MPEG-1/2 index. Null when
  // the file cannot be opened or read, for a version above 3, or when the implementation does not open.
  static CDvIdx* Create(const char* path);

  virtual void Release() = 0;
  virtual LONGLONG FileFrameToVideoFrame(LONGLONG fileFrame, int file) = 0;
  virtual LONGLONG VideoFrameToFileFrame(LONGLONG videoFrame, int* file) = 0;
  virtual LONGLONG StreamToFileFrame(LONGLONG streamFrame, int file) = 0;
  virtual LONGLONG FileFrameToStream(LONGLONG fileFrame, int file) = 0;
  virtual CSDateTime FrameToTime(LONGLONG videoFrame) = 0;
  virtual LONGLONG TimeToFrame(CSDateTime time) = 0;
  virtual LONGLONG GetFrameCount() = 0;
  virtual BOOL IsTimeInVideo(CSDateTime time) = 0;
  virtual BOOL GetSectionEndFrame(LONGLONG fileFrame, int file, LONGLONG* endFrame) = 0;
  virtual CSDateTime GetEndTime() = 0;
  virtual BOOL GetPrevSectionEnd(CSDateTime time, CSDateTime* end) = 0;
  virtual BOOL GetNextSectionBegin(CSDateTime time, CSDateTime* begin) = 0;
  virtual int GetNumFiles() = 0;
  // The file name with extension, relative to the index's folder.
  virtual CString GetVideoFileName(int file) = 0;
  virtual int GetVideoKind() = 0;
  virtual double GetFrameRate() = 0;
  virtual ULONGLONG GetVideoSize() = 0;

 protected:
  virtual ~CDvIdx() = default;
};
