// The video index of an MPEG-4 recording (a series of AVI files), and its writer.
//
// The index keeps no per-frame anchors: it models the capture as a frame clock, frame n of the recording
// lying at start + n x period, with start and period fitted by least squares to (frame count, time) samples
// taken about once a second while recording. Sections are time ranges; files are ranges of clock frames.
// A section [begin, end] covers the clock frames ceil((begin - start) / period) to
// floor((end - start) / period).
//
// .MPX version 3, little-endian, 64-bit values low half first:
//   0  WORD   version 3
//   2  WORD   flags: nonzero = the frame rate follows at the end (always written as 1)
//   4  double frame period, seconds per frame
//   12 double start: time of clock frame 0 (a CSDateTime value)
//   20 QWORD  total size of the video files in bytes
//   28 DWORD  section count S, then S x (begin, end) as two CSDateTime values
//   then DWORD file count F, then F x (first frame, dropped frames, total frames as 64-bit values, name as
//   an archive text: a BYTE length below 255, else 0xFF and a WORD, else 0xFF 0xFFFF and a DWORD; a reader
//   also takes 16-bit names after 0xFF 0xFFFE)
//   then double frame rate, only when flags is nonzero.
// The frame-count samples are not stored.
//
// Failed preconditions are reported with KVT_ASSERT (unit "Mpeg4VideoIdx") and the operation goes on. An
// index object is used by one thread at a time; the factories, the frame-count check and the log share
// process-wide state that assumes one recording at a time.
#pragma once

#include "commons/datetime.h"
#include "platform/base/coll_ob.h"
#include "platform/base/collections.h"
#include "platform/base/cstring.h"
#include "platform/base/file.h"
#include "videolink/mpeg/dvidx.h"

struct tagVIDEOSECTION {
  CSDateTime begin;
  CSDateTime end;
};
static_assert(sizeof(tagVIDEOSECTION) == 16, "a section is 16 bytes");

struct tagVIDEOFILE {
  LONGLONG firstFrame = 0;    // clock frame of the file's first frame
  LONGLONG droppedFrames = 0; // frames of the file's span the capture dropped (not stored in the file)
  LONGLONG totalFrames = 0;   // frames of the file's span, dropped ones included
  CString name;               // relative to the index file's folder
};

// A frame-count sample, in memory only.
struct tagVIDEOFRAME {
  LONGLONG frameCount;
  double time;
};
static_assert(sizeof(tagVIDEOFRAME) == 16, "a sample is 16 bytes");

class CMpeg4VideoIdx : public CDvIdx {
 public:
  // For the recorder: creates the file (replacing one that exists), read-write and shared for reading.
  static CMpeg4VideoIdx* Create(const char* path);
  // For the archiver: creates the file unless it exists (then opens it, its length kept) and takes the
  // source's frame clock.
  static CMpeg4VideoIdx* CreateFrom(const char* path, CMpeg4VideoIdx* source);
  // For readers: null when the file cannot be opened or read, or lists no video file.
  static CMpeg4VideoIdx* Open(const char* path);

  // Writing.
  void AddSection(CSDateTime begin, CSDateTime end);
  void SetLastSectionEnd(CSDateTime end);
  void AddVideoFile(LONGLONG firstFrame, LONGLONG droppedFrames, LONGLONG totalFrames, const char* name);
  // A frame-count sample from the recorder. FALSE when the count has stayed the same "DV MAX ERRORS" times
  // in a row (CAPTURON.INI, default 5) or is 0; both are logged in DVIdx.log of the most recent index's
  // folder. A count that did not rise by about one second of frames is not kept.
  BOOL AddFrameSample(LONGLONG frameCount, CSDateTime time, double frameRate, BOOL refit);
  void SetFrameRate(double frameRate) { m_frameRate = frameRate; }
  // Rewrites the whole index in place under a range lock (the file is never shortened) and flushes it.
  BOOL Save();

  // Reading.
  CSDateTime GetFrameTime(LONGLONG clockFrame) const;
  LONGLONG GetFrameAtTime(CSDateTime time) const;
  // TRUE when [begin, end] overlaps a section; without closedLast the last section counts as still open.
  BOOL OverlapsSection(CSDateTime begin, CSDateTime end, BOOL closedLast) const;
  // Adds to `files` the index of every video file with frames in [begin, end] (none twice).
  void GetFilesInRange(CSDateTime begin, CSDateTime end, CUIntArray& files) const;
  int GetNumSections() const { return static_cast<int>(m_sections.GetSize()); }
  tagVIDEOSECTION GetSectionAt(int i) const { return m_sections[i]; }
  tagVIDEOFILE GetVideoFileAt(int i) const { return m_files[i]; }
  LONGLONG GetFileDrops(int i) const;
  double GetPeriod() const { return m_period; }
  double GetStartTime() const { return m_start; }

  void Release() override;
  LONGLONG FileFrameToVideoFrame(LONGLONG fileFrame, int file) override;
  LONGLONG VideoFrameToFileFrame(LONGLONG videoFrame, int* file) override;
  LONGLONG StreamToFileFrame(LONGLONG streamFrame, int file) override;
  LONGLONG FileFrameToStream(LONGLONG fileFrame, int file) override;
  CSDateTime FrameToTime(LONGLONG videoFrame) override;
  LONGLONG TimeToFrame(CSDateTime time) override;
  LONGLONG GetFrameCount() override;
  BOOL IsTimeInVideo(CSDateTime time) override;
  BOOL GetSectionEndFrame(LONGLONG fileFrame, int file, LONGLONG* endFrame) override;
  CSDateTime GetEndTime() override;
  BOOL GetPrevSectionEnd(CSDateTime time, CSDateTime* end) override;
  BOOL GetNextSectionBegin(CSDateTime time, CSDateTime* begin) override;
  int GetNumFiles() override { return static_cast<int>(m_files.GetSize()); }
  CString GetVideoFileName(int file) override { return File(file).name; }
  int GetVideoKind() override { return DVKIND_MPEG4; }
  double GetFrameRate() override { return m_frameRate; }
  ULONGLONG GetVideoSize() override { return m_totalSize; }

 private:
  CMpeg4VideoIdx();
  ~CMpeg4VideoIdx() override;
  static CMpeg4VideoIdx* CreateIndexFile(const char* path, UINT openFlags);
  BOOL WriteIndex();
  BOOL ReadIndex();
  void FitClock();
  void Log(const char* line) const;
  // The first and last clock frames of section i.
  LONGLONG SectionFirstFrame(int i) const;
  // The suite's time equality in clock frames.
  double EqualFrames() const;
  LONGLONG SectionLastFrame(int i) const;
  // File entry f: reported and the invalid-argument exception when there is none.
  const tagVIDEOFILE& File(int f) const;

  CArray<tagVIDEOFILE, const tagVIDEOFILE&> m_files;
  CArray<tagVIDEOFRAME, const tagVIDEOFRAME&> m_samples;
  CArray<tagVIDEOSECTION, const tagVIDEOSECTION&> m_sections;
  double m_period = 0.0;
  double m_start = 0.0;
  ULONGLONG m_totalSize = 0;
  double m_frameRate = 0.0;
  int m_maxRepeats = 5;
  CString m_path;
  CFile* m_pFile = nullptr;
};
