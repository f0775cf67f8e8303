// The MPEG program-stream parser: reads a video file (.MPG) of the suite's MPEG-1/2 recorders and answers
// whether it is an MPEG system stream and ends properly, which byte positions belong to a time (the start of
// a group of pictures and the nearest audio frame), and closes off in place a file cut short.
//
// The streams are those the suite writes: an MPEG-1 system stream or an MPEG-2 program stream of 2324-byte
// packs at multiples of 2324, one video stream (0xE0) and one audio stream (0xC0, Layer II frames of 1152
// samples), a constant mux rate. Start codes are held as the four bytes in file order, most significant
// first (the pack code is 0x000001BA); so is the audio frame header pattern (its padding bit, 0x200, cleared).
//
// Everything read from the file is outside data: every length is checked against what the file holds, a
// packet payload above 2324 bytes fails the operation, and every search ends at the end code, at the end of
// the file or at bytes that are no system element. The parser moves the file pointer of its handle; each
// operation says where it leaves it. Failed preconditions are reported with KVT_ASSERT (unit "MpegStream").
#pragma once

#include <cstdint>

#include "platform/base/cstring.h"
#include "platform/base/types.h"
#include "platform/base/winfile.h"

// Picture coding types of a picture header.
enum PictureKind { PICTURE_I = 0, PICTURE_P = 1, PICTURE_B = 2, PICTURE_D = 3, PICTURE_OTHER = 4 };

class CMpegStream {
 public:
  static constexpr int kPackSize = 2324;
  static constexpr int kPicturesPerGop = 15;

  CMpegStream();
  // Closes a handle it opened; a caller's handle goes back to the file pointer it had at Open.
  virtual ~CMpegStream();
  CMpegStream(const CMpegStream&) = delete;
  CMpegStream& operator=(const CMpegStream&) = delete;

  // Opens the file for random access: writable, for reading and writing without sharing (a recorder of the
  // suite still writing it makes this fail); otherwise for reading, shared with readers and writers.
  // True when the file is an MPEG stream (IsMpegFile) and its facts were read.
  bool Open(CString path, bool writable);
  // The same on a caller's handle, which stays the caller's.
  bool Open(HANDLE file);
  void Close();

  // The first pack header followed by a system header (MPEG-1 at byte 12, MPEG-2 at 14 + stuffing).
  // File pointer at 0 afterwards.
  bool IsMpegFile();
  // The last four bytes are the end code 00 00 01 B9. File pointer at 0 afterwards.
  bool IsMpegComplete();
  bool IsMPEG2() const { return !m_mpeg1; }
  // The file's size now; the file pointer is left at its end.
  LONGLONG GetFileSize();

  // The sequence header nearest `time` (seconds from the first video time) by GOP index, the earlier on a
  // tie; `time` becomes its time, `position` its offset.
  bool FindTargetVideoTime(double& time, LONGLONG& position);
  // The audio frame header nearest `time` (seconds from the first audio time); file pointer on it.
  bool FindTargetAudioTime(double time, LONGLONG& position);
  // The GOP for `time` and the audio frame at that GOP's time.
  bool GetVideoAudioIdx(double time, LONGLONG& videoPosition, LONGLONG& audioPosition);
  // Indexes embedded in the stream as four 7-bit groups, least significant first: bytes 16 to 19 from the
  // next picture start code (video), bytes 4 to 7 of the audio frame header at the file pointer (audio).
  bool GetGOPindex(DWORD& index);
  bool GetAudioFrameIndex(DWORD& index);
  bool CheckVideoError(double time, LONGLONG position);
  bool CheckAudioError(double time, LONGLONG position);
  bool CheckError(double time, LONGLONG videoPosition, LONGLONG audioPosition);

  // Ends the stream at the sequence header at `position` (or, when it lies closer than 14 bytes to its pack
  // end, at an earlier one, `frame` losing 15 per GOP given up): sequence end code, padding packet and end
  // code up to the pack end, the file cut there, the last video packet ending after the sequence end code
  // without a time stamp. Needs a writable stream; every read and write is checked.
  bool RepairMovieAt(LONGLONG position, int& frame);

  // Bytes per second: measured at the GOP chosen for `duration` when it is at least one hour, else the mux
  // rate.
  double CalcMuxRateEstimated(double duration);
  double GetMuxRateModified() const;

  // The facts read at opening.
  double GetFrameRate() const { return m_frameRate; }
  int GetVideoBitRate() const { return m_videoBitRate; }
  int GetMuxRate() const { return m_muxRate; }
  DWORD GetAudioHeader() const { return m_audioHeader; }
  double GetAudioFrequency() const { return m_audioFrequency; }
  int GetAudioBitRate() const { return m_audioBitRate; }
  int GetAudioFrameSize() const { return m_audioFrameSize; }
  double GetAudioFrameSizeExact() const { return m_audioFrameSizeExact; }
  double GetAudioFrameDuration() const { return m_audioFrameDuration; }
  double GetFirstVideoTime() const { return m_firstVideoTime; }
  double GetFirstAudioTime() const { return m_firstAudioTime; }
  LONGLONG GetNumberOfPacks() const { return m_numberOfPacks; }

  // Bytes read from the file since opening (the cost of the searches).
  LONGLONG GetBytesRead() const { return m_totalRead; }

  // GOP and audio frame index of a time (−1 for a negative time).
  LONGLONG TimeToGOPindex(double time) const;
  LONGLONG TimeToAudioFrameIndex(double time) const;

 private:
  struct Element;
  class EsReader;

  bool Initialize();
  LONGLONG FSeek(LONGLONG distance, DWORD method);
  // Reads up to n bytes at offset through the window; the count read.
  int ReadAt(LONGLONG offset, BYTE* buffer, int n);
  bool ReadExact(LONGLONG offset, BYTE* buffer, int n) { return ReadAt(offset, buffer, n) == n; }
  bool WriteAt(LONGLONG offset, const BYTE* buffer, int n);
  bool ParseElement(LONGLONG offset, Element& element);
  int PacketHeaderLength(const BYTE* bytes, int available, BYTE streamId) const;
  int ByteAt(LONGLONG offset);
  double GetPTS(LONGLONG packet);
  bool GoToPack(LONGLONG index, LONGLONG& start);
  bool GotoNearTime(double time);
  bool SeekSystemCode(LONGLONG from, DWORD code, LONGLONG& found);
  bool SeekStartCode(DWORD code, LONGLONG& found);
  bool GoToNextPacket(BYTE streamId, double& time, LONGLONG& position);
  bool GoToPrevPacket(BYTE streamId, double& time, LONGLONG& position);
  bool PrevTimedVideoPacket(LONGLONG before, double& time, LONGLONG& position);
  bool SequenceHeaderTime(LONGLONG header, double& time);
  bool GoToNextVideoSequence(double& time, LONGLONG& position);
  bool GoToPrevVideoSequence(double& time, LONGLONG& position);
  bool GetPictureKind(LONGLONG from, PictureKind& kind);
  bool AudioFrameTime(LONGLONG frame, double& time);
  bool IsAudioHeader(DWORD word) const { return m_audioHeader != 0 && (word & ~DWORD{0x200}) == m_audioHeader; }

  int m_picturesFirstGop = kPicturesPerGop;
  int m_picturesPerGop = kPicturesPerGop;
  double m_frameRate = -1.0;
  int m_videoBitRate = 0;
  int m_muxRate = 0;
  LONGLONG m_numberOfPacks = 0;
  LONGLONG m_fileSize = 0;
  double m_audioFrequency = -1.0;
  int m_audioFrameSize = 0;
  double m_audioFrameSizeExact = 0.0;
  int m_audioBitRate = 0;
  double m_audioFrameDuration = 0.0;
  CString m_fileName;
  bool m_ownsHandle = false;
  LONGLONG m_startPosition = 0;
  HANDLE m_file;
  double m_firstVideoTime = -1.0;
  double m_firstAudioTime = -1.0;
  DWORD m_audioHeader = 0;
  bool m_mpeg1 = true;
  bool m_writable = false;
  // The read window: one pack-aligned block of the file.
  BYTE m_window[kPackSize];
  LONGLONG m_windowOffset = -1;
  int m_windowBytes = 0;
  LONGLONG m_totalRead = 0;
  // Where the searches stand (the file pointer of the operations).
  LONGLONG m_pos = 0;
};
