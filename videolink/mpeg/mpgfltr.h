// The capture stream filter of the MPEG-1/2 chains: the worker thread between the demultiplexer and the
// multiplexer. GOP by GOP it keeps the GOPs that fall into the recording sections queued in the section
// list and drops the others with their audio; checks that the stream keeps the shape it had at the start
// (one GOP behind each sequence header, 15 pictures a GOP); rewrites the time code of every kept GOP so that
// the recorded file counts on from 00:00:00:00, marking the first GOP of each recorded piece as a broken
// link; writes the recording's frame index (a begin entry per section, an entry every 20 GOPs, an end
// entry); passes the audio frames of the kept GOPs; and tells the chain's owner through its CDvEvent
// (2: no further section can come, 13: the GOP length changed, 8: the filter has ended).
//
// The recorder and the archiver run the same filter. Everything read is outside data: the header checks
// bound every read by the chunk, and a header the filter cannot follow ends it. Internal errors are reported
// with KVT_ASSERT (units "MpgFltr" and "MpgVidIx"); the audio's end is traced through DebugPrintf.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/collections.h"
#include "platform/base/syncobjects.h"
#include "platform/base/types.h"
#include "videolink/mpeg/dvfrmidx.h"
#include "videolink/record/dvrecsectlist.h"
#include "videolink/record/dvthread.h"
#include "videolink/record/pipe.h"

namespace videolink {

// The offset of the first start code prefix 00 00 01 at `from` or later whose code byte (the byte after the
// prefix) lies inside the `size` bytes, or -1.
int NextStartCode(const BYTE* data, int size, int from);

}  // namespace videolink

// The video index list that the filter writes and the MPEG-2 multiplexer reads. No entries are queued in
// this suite: the list only carries the two sides' flags, which the chain's owner checks between runs.
class CMpgVideoIndexList : public CObject {
 public:
  CMpgVideoIndexList() = default;
  ~CMpgVideoIndexList() override = default;

  // A second start without a stop is reported. TRUE.
  BOOL StartWriting();
  BOOL StopWriting();
  BOOL StartReading();
  BOOL StopReading();
  // Reports a writer or reader still active and entries left. TRUE.
  BOOL VerifyIdle();
  // Empties the list and clears both flags. TRUE.
  BOOL Reset();

  INT_PTR GetCount();

 private:
  CList<ULONGLONG, ULONGLONG> m_list{10};
  BOOL m_writing = FALSE;
  BOOL m_reading = FALSE;
  CCriticalSection m_lock;
};

class CMpgFilter : public CDvThread {
  DECLARE_DYNAMIC(CMpgFilter)
 public:
  // Seconds of written video after which no further GOP is kept: the GOP time code wraps at 24 hours.
  static constexpr double kRecordingLimit = 86390.0;
  static constexpr DWORD kOpenSection = 0xFFFFFFFF;
  static constexpr int kCheckpointGops = 20;

  CMpgFilter() = default;
  ~CMpgFilter() override = default;

  // Binds the pipes, lists, indexes and the event (none may be null) and starts, in this order, reading
  // the video input (2 x video bytes per second) and the audio input (audio bytes per second), reading the
  // section list, writing the video index list, writing the video output (the GOP read size) and the audio
  // output; a failed step undoes the steps before it.
  BOOL Start(CPipe* videoIn, CPipe* audioIn, CPipe* videoOut, CPipe* audioOut, CDvRecordingSectionList* sections,
             CMpgVideoIndexList* videoIndexList, CDvFrameIndex* inputIndex, CDvFrameIndexFile* outputIndex,
             CDvEvent* event, UINT videoBytesPerSecond, UINT audioBytesPerSecond);

  // The thread's job: the header checks, the GOP loop, the outputs stopped and code 8. Always FALSE.
  BOOL InitInstance() override;

  // The written video's length after which GOPs are dropped (kRecordingLimit unless lowered).
  void SetRecordingLimit(double seconds) { m_recordingLimit = seconds; }

  // What the header checks found (for the owner and the tests).
  double GetFrameRate() const { return m_frameRate; }
  DWORD GetFirstGopLength() const { return m_firstGopLength; }
  DWORD GetGopLength() const { return m_gopLength; }
  BOOL IsMpeg2() const { return m_mpeg2; }
  int GetSamplingRate() const { return m_samplingRate; }
  int GetAudioBitRate() const { return m_audioBitRate; }
  int GetAudioFrameLength() const { return m_frameLength; }

  // The header checks alone, on bytes in memory (as the thread does on its first chunks).
  BOOL CheckVideoHeader(const BYTE* data, int size, int* sequenceStart);
  BOOL CheckAudioHeader(const BYTE* data, int size);

 private:
  void StopEverything();
  BOOL VideoHeaderFromInput();
  BOOL AudioHeaderFromInput();
  BOOL GopStep(BOOL kept, BOOL previous, DWORD i, BOOL& endOfSequence);
  BOOL AudioStep(DWORD g);
  BOOL GopInSection(DWORD g) const;
  void TakeSections();
  void AddBegin(CSDateTime time);
  void AddEnd(CSDateTime time);
  void Prune(DWORD g);
  BOOL AllSectionsDone(DWORD g);
  DWORD GopOfFrame(DWORD frame) const;
  void WriteSequenceEnd();
  void AppendEntry(int frame, int picture, int position);
  void PatchTimeCode(BYTE* gop, BOOL brokenLink);

  // Bindings.
  CPipe* m_videoIn = nullptr;
  CPipe* m_audioIn = nullptr;
  CPipe* m_videoOut = nullptr;
  CPipe* m_audioOut = nullptr;
  CDvRecordingSectionList* m_sections = nullptr;
  CMpgVideoIndexList* m_videoIndexList = nullptr;
  CDvFrameIndex* m_inputIndex = nullptr;
  CDvFrameIndexFile* m_outputIndex = nullptr;
  CDvEvent* m_event = nullptr;
  // Sizes.
  int m_headerReadSize = 0;
  int m_gopReadSize = 0;
  int m_audioBytesPerSecond = 0;
  // Video parameters.
  double m_frameRate = 0.0;
  double m_framePeriod = 0.0;
  DWORD m_timeCodeFps = 0;
  DWORD m_firstGopLength = 0;
  DWORD m_gopLength = 0;
  BOOL m_mpeg2 = FALSE;
  BOOL m_initialised = FALSE;
  // Audio parameters.
  int m_samplingRate = 0;
  int m_audioBitRate = 0;
  int m_samplesPerFrame = 0;
  int m_paddingSlot = 0;
  int m_frameLength = 0;
  double m_audioFramesPerGop = 0.0;
  // Counters.
  DWORD m_audioGop = 0;
  DWORD m_audioFramesSeen = 0;
  DWORD m_picturesSeen = 0;
  DWORD m_picturesWritten = 0;
  DWORD m_checkpoint = 0;
  DWORD m_hours = 0, m_minutes = 0, m_seconds = 0, m_pictures = 0;
  DWORD m_picturesToAdd = 0;
  BOOL m_firstGop = TRUE;
  BOOL m_sectionsDone = FALSE;
  double m_recordingLimit = kRecordingLimit;
  // Sections (input picture numbers and input GOP indexes).
  CDWordArray m_beginFrames;
  CDWordArray m_endFrames;
  CDWordArray m_beginGops;
  CDWordArray m_endGops;
};
