// The demultiplexers of the MPEG-1/2 chains: worker threads that split an MPEG-1 system stream or MPEG-2
// program stream into its video and audio elementary streams, each written to its own pipe. Only the payloads
// of the stream's video packet (0xE0-0xEF) and audio packet (0xC0-0xDF) ids are kept; pack headers, system
// headers, packet headers and other streams stay behind.
//
// CMpgDemux takes a whole stream as it comes (the recorder: device controller -> demultiplexer -> capture
// stream filter) and tells the owner how it ended: code 7 at the end code, 0 when the stream broke off.
// CMpgAdvDemux copies chosen GOP ranges of a stored .MPG (the archiver), each with a run of whole audio
// frames, finding the GOPs' byte positions with the program-stream parser or in a position table.
//
// Both are CDvThreads: the owner starts the pipes' sides with Start, starts the thread once every worker of
// the chain has started, and waits for it. Everything read is outside data: each length is checked against
// the chunk that holds it, and bytes that are no system element end the work. Unexpected stream features
// are reported with KVT_ASSERT (units "MpgDMux" and "MpgAdvDMux") and the work goes on.
#pragma once

#include "platform/base/collections.h"
#include "platform/base/types.h"
#include "videolink/mpeg/dvfrmidx.h"
#include "videolink/mpeg/mpegstream.h"
#include "videolink/record/dvthread.h"
#include "videolink/record/pipe.h"

class CFilePipeEx;

// The first and the last GOP of a range (both included; GOP 0 is the file's first).
struct SGopRange {
  DWORD first;
  DWORD last;
};

// The first audio frame of a range (frame k starts k frame durations after the file's first) and the
// number of frames.
struct SAudioRange {
  DWORD first;
  DWORD count;
};

namespace videolink {

// What the system layer's first pack and system header say.
struct SystemStreams {
  bool mpeg2 = false;
  bool hasVideo = false;
  bool hasAudio = false;
  BYTE videoId = 0;
  BYTE audioId = 0;
};

// The MPEG-1 Layer II bit rate (bits per second) of a bitrate_index and the sampling frequency (Hz) of a
// sampling_frequency index; 0 for the free and forbidden indexes and outside the tables.
int Layer2BitRate(int index);
int AudioFrequency(int index);

// The stream header check on a chunk that begins with the first pack: the kind from the pack header and
// the stream ids from the system header. false when the chunk holds no valid pack and system header.
// Unexpected kinds and streams are reported under the unit; a null unit reports nothing.
bool CheckSystemStreams(const BYTE* chunk, int size, const char* unit, SystemStreams& streams);

// The length of a pack header at the chunk's start (12 for MPEG-1, 14 + stuffing for MPEG-2); 0 when the
// chunk cannot hold it.
int PackHeaderLength(const BYTE* chunk, int size, bool mpeg2);

// Where the payload of a video or audio packet begins, counted from its start code (the packet is
// `length` bytes long, start code included); -1 when the header is invalid or does not fit. MPEG-2 headers
// with unexpected fields are reported; so are invalid MPEG-1 headers when `reportInvalid`.
int PacketPayloadStart(const BYTE* packet, int length, bool mpeg2, const char* unit, bool reportInvalid);

}  // namespace videolink

class CMpgDemux : public CDvThread {
  DECLARE_DYNAMIC(CMpgDemux)
 public:
  static constexpr int kChunk = 2500;  // one 2324-byte pack with the start code after it

  CMpgDemux() = default;
  ~CMpgDemux() override = default;

  // Binds the pipes and the event and starts reading the input and writing both outputs (chunks of 2500);
  // a failed start stops the sides started before it. With continueAfterEnd an end code followed by a pack
  // in the same chunk is stepped over (the recorder passes FALSE).
  BOOL Start(CPipe* input, CPipe* videoOut, CPipe* audioOut, CDvEvent* event, BOOL continueAfterEnd);

  // The thread's job: the header check, the packs, the outputs stopped, the owner told. Always FALSE.
  BOOL InitInstance() override;

 private:
  // Reads one pack; false when it fails. `ended` tells that the stream's end code was reached.
  bool ReadPack(bool& ended);
  void WritePayload(CPipe* output, const BYTE* bytes, int size);

  CPipe* m_input = nullptr;
  CPipe* m_videoOut = nullptr;
  CPipe* m_audioOut = nullptr;
  videolink::SystemStreams m_streams;
  const BYTE* m_chunk = nullptr;
  CDvEvent* m_event = nullptr;
  BOOL m_continueAfterEnd = FALSE;
};

class CMpgAdvDemux : public CDvThread {
  DECLARE_DYNAMIC(CMpgAdvDemux)
 public:
  static constexpr int kPack = 2324;
  static constexpr int kAudioBuffer = 2 * kPack;

  CMpgAdvDemux() = default;
  // Frees the audio buffer; the stream closes with the object.
  ~CMpgAdvDemux() override;

  // Binds the input (the stored .MPG), the outputs, the optional position table (NULL: the parser finds
  // the GOPs) and the ranges (one audio range per GOP range); starts the pipes' sides (input 2324, video
  // 2324, audio 4648) and opens the parser on the input's file. A failed step stops what was started.
  BOOL Start(CFilePipeEx* input, CPipe* videoOut, CPipe* audioOut, CArray<SAudVidIx, const SAudVidIx&>* positions,
             CArray<SGopRange, const SGopRange&>* gopRanges, CArray<SAudioRange, const SAudioRange&>* audioRanges,
             double firstGopDuration, double gopDuration);

  // The thread's job: every range in order, the outputs stopped, the stream closed. Always FALSE; no notice.
  BOOL InitInstance() override;

 private:
  // The video and audio positions (pack and offset in it) of GOP g.
  bool GopPositions(DWORD g, DWORD& videoPack, DWORD& videoOffset, DWORD& audioPack, DWORD& audioOffset);
  bool CopyRange();
  bool ReadPack();
  bool WriteVideo(const BYTE* pack, int start, int end);
  bool WriteAudio(const BYTE* pack, int start, int end);
  void StopAll();

  CFilePipeEx* m_input = nullptr;
  CPipe* m_videoOut = nullptr;
  CPipe* m_audioOut = nullptr;
  videolink::SystemStreams m_streams;
  const BYTE* m_chunk = nullptr;
  CArray<SAudVidIx, const SAudVidIx&>* m_positions = nullptr;
  CArray<SGopRange, const SGopRange&>* m_gopRanges = nullptr;
  CArray<SAudioRange, const SAudioRange&>* m_audioRanges = nullptr;
  DWORD m_currentPack = 0;
  DWORD m_videoStartPack = 0;
  DWORD m_videoStartOffset = 0;
  DWORD m_audioStartPack = 0;
  DWORD m_audioStartOffset = 0;
  DWORD m_videoEndPack = 0xFFFFFFFF;  // 0xFFFFFFFF: copy to the end of the file
  DWORD m_videoEndOffset = 0;
  DWORD m_framesToDeliver = 0;
  BOOL m_videoDone = FALSE;
  BOOL m_audioDone = FALSE;
  BYTE* m_audioBuffer = nullptr;
  DWORD m_pendingAudio = 0;
  BOOL m_frameSizeKnown = FALSE;
  DWORD m_audioFrameSize = 0;
  DWORD m_framesDelivered = 0;
  CMpegStream m_stream;
  double m_firstGopDuration = 0.0;
  double m_gopDuration = 0.0;
};
