// The MPEG-1/2 archiver: copies the chosen spans of a recording's MPEG-1 system stream or MPEG-2 program
// stream, cut at whole GOPs and whole audio frames, into a new stream and frame index beside the saved
// signal file (DV\DV.MPG and DV\DV.MPX in folder-based storage, B.MPG and B.MPX beside a flat B.SIG).
//
// The spans become ranges of source GOPs (adjacent and overlapping ones merged) and, split where the source
// has a break, the sections of the destination index; each GOP range gets the run of audio frames nearest
// to it. Archive runs the chain source file pipe -> archiving demultiplexer -> capture stream filter ->
// MPEG-2 multiplexer -> destination file pipe on worker threads, while the caller's thread shows a
// progress dialog with a cancel button. After a cancel, a write failure or a read failure of the source no
// destination file is left, and Close reports -1.
//
// Failed preconditions are reported with KVT_ASSERT (unit "MpgArchr") and the work goes on.
#pragma once

#include "commons/datetime.h"
#include "platform/base/collections.h"
#include "platform/base/cstring.h"
#include "videolink/mpeg/dvfrmidx.h"
#include "videolink/mpeg/mpg2mux.h"
#include "videolink/mpeg/mpgdmux.h"
#include "videolink/mpeg/mpgfltr.h"
#include "videolink/record/brdgpipe.h"
#include "videolink/record/dvarchiver.h"
#include "videolink/record/dvrecsectlist.h"
#include "videolink/record/flpipex.h"
#include "videolink/record/mpgfileinfo.h"

class CMpgArchiver;

// The chain's notices to the archiver; from any thread, it only ends the source reading.
class CMpgArchEvent : public CDvEvent {
 public:
  explicit CMpgArchEvent(CMpgArchiver* archiver) : m_archiver(archiver) {}
  int Notify(int code) override;

 private:
  CMpgArchiver* m_archiver;
};

class CMpgArchiver : public CDvArchiver {
 public:
  // The archiver of the recording's .MPG and .MPX (named by GetDvVideoPaths); null with the reason in
  // errorText: 24 the stream facts cannot be read, 23 the stream ends after its first GOP, 26 the .MPX
  // cannot be opened, 27 it has fewer than 2 entries, does not start with a section begin or names no
  // usable frame rate.
  static CMpgArchiver* Create(const char* recordingPath, CString& errorText);
  ~CMpgArchiver() override;

  void BeginSection(CSDateTime begin) override;
  void EndSection(CSDateTime end) override;
  __int64 GetArchiveSize() override;
  BOOL Archive(const char* destination, CWnd* parent, CString& errorText, double value) override;
  BOOL Close(__int64* size) override;
  void Reset() override;

  // What the spans gave so far (for the tests).
  const CArray<SGopRange, const SGopRange&>& GetGopRanges() const { return m_gopRanges; }
  const CArray<SGopRange, const SGopRange&>& GetIndexRanges() const { return m_indexRanges; }
  const CArray<SAudioRange, const SAudioRange&>& GetAudioRanges() const { return m_audioRanges; }
  CSTimeSpan GetArchiveDuration() const { return m_archiveDuration; }
  const SMpgFileInfo& GetStreamFacts() const { return m_facts; }
  // The audio ranges of the GOP ranges, and the destination index entries (frame, source time, section
  // position) of the index ranges, as Archive computes them.
  BOOL ComputeAudioRanges();
  BOOL BuildOutputIndex(CDvFrameIndex* queue);
  // The output frame of GOP g's first (or last) picture.
  DWORD GopToOutputFrame(DWORD g, BOOL last);

  // The chain's notices (CMpgArchEvent).
  int OnChainEvent(int code);

 private:
  CMpgArchiver();
  BOOL PrepareArchive(double value);
  void FinishArchive();
  void UndoPrepare(int stepsDone);
  void AddGopRange(DWORD first, DWORD last);
  void AddAudioRange(DWORD start, DWORD end);
  void AddArchivedPart(CSDateTime begin, CSDateTime end);
  DWORD TimeToGop(CSDateTime t);
  DWORD GopToFrame(DWORD g) const;
  double GopEnd(DWORD i) const;
  LONGLONG AudioFrameNear(double seconds) const;
  void SetErrorCode(int code);

  CDvRecordingSectionList m_sectionList;
  CMpgVideoIndexList m_videoIndexList;
  CFilePipeEx m_sourcePipe;
  CDvFrameIndexFile m_sourceIndex;
  CFilePipeEx m_destinationPipe;
  CDvFrameIndexFile m_destinationIndex;
  CBridgePipe m_demuxVideo, m_demuxAudio, m_muxVideo, m_muxAudio;
  CMpgAdvDemux m_demux;
  CMpgFilter m_filter;
  CMpg2Mux m_mux;
  CString m_sourceMpg, m_sourceMpx, m_destinationMpg, m_destinationMpx;
  CSDateTime m_spanBegin, m_spanEnd;
  BOOL m_noSpanYet = TRUE;
  CSTimeSpan m_archiveDuration;
  BOOL m_cancelled = FALSE;
  CSDateTime m_lastArchivedEnd;
  CMpgArchEvent* m_event = nullptr;
  int m_errorCode = 0;
  CSDateTime m_firstArchivedTime;
  BOOL m_firstTimeSet = FALSE;
  CArray<SGopRange, const SGopRange&> m_gopRanges;
  CArray<SGopRange, const SGopRange&> m_indexRanges;
  CArray<SAudioRange, const SAudioRange&> m_audioRanges;
  DWORD m_picturesFirstGop = 0;
  DWORD m_picturesPerGop = 0;
  double m_gopDuration = 0.0;
  double m_firstGopDuration = 0.0;
  double m_audioFrameDuration = 0.0;
  DWORD m_audioFrequency = 0;
  CDvFrameIndexQueue m_destinationQueue;
  DWORD m_muxRate = 0;
  DWORD m_videoRate = 0;
  DWORD m_audioRate = 0;
  BOOL m_mpeg2 = FALSE;
  SMpgFileInfo m_facts;
  BOOL m_sourceIndexOpen = FALSE;
  BOOL m_archived = FALSE;  // the last Archive ran to its end
};
