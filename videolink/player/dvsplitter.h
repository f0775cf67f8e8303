// The stream splitter source: turns the packets of an MPEG-4 capture (the stream controller's network stream
// messages, which the MPEG-4 recorder wraps into data packets with the message type as kind) into a push
// source with a video pin ("VideoOut") and an audio pin ("AudioOut"). The format packet (kind 0) gives both
// pins their media types; video samples (kind 10) and audio samples (kind 11) are queued on their pin, whose
// streaming thread delivers them downstream without time stamps, so that the renderers show them at once.
// Late or piling video is thrown away with the audio queued beside it, and the video starts again at its
// next sync point: the picture stays close to live.
//
// Threads: the player's thread calls AppendStream; each pin's streaming thread takes its queue's packets.
// Each queue has its own lock; the media types are set under the filter's state lock. A stop ends the pins'
// waiting for good: from then on an empty queue ends the pin's stream at once.
#pragma once

#include <atomic>
#include <deque>
#include <vector>

#include "platform/media/baseclasses.h"
#include "platform/media/mediatype.h"

class CDVSplitter;

constexpr CLSID CLSID_DVSplitter = platform::GuidFromText("{B27CB44B-55F0-40D3-98B3-E5E30A52A42C}");

// The packet kinds the splitter takes.
enum { kDvFormatPacket = 0, kDvVideoPacket = 10, kDvAudioPacket = 11 };

// One output pin with its queue of packet copies (sample header and bytes).
class CDvSplitterPin : public CSourceStream {
 public:
  CDvSplitterPin(HRESULT* result, CDVSplitter* filter, LPCWSTR name, const GUID& major);
  ~CDvSplitterPin() override;

  HRESULT FillBuffer(IMediaSample* sample) override;
  HRESULT OnThreadCreate() override;
  HRESULT GetMediaType(CMediaType* type) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

  void Append(const BYTE* packet, DWORD length);
  void Flush();
  size_t Count();
  // For good: waiting ends and an empty queue ends the stream.
  void SetStop();
  void PointAtType(const CMediaType* type) { m_pMediaType = type; }

 protected:
  // Video: a sample of this many bytes or more is thrown away.
  virtual bool Oversized(DWORD bytes) const { return false; }
  // The buffer size the pin asks for, from its format; 0 when the format says none.
  virtual LONG BufferSize(const CMediaType& type) const = 0;

 private:
  CCritSec m_queueLock;
  std::deque<std::vector<BYTE>> m_queue;
  HANDLE m_ready;  // manual-reset: a packet waits or the pin stopped
  std::atomic<bool> m_stop{false};
  const CMediaType* m_pMediaType = nullptr;
  GUID m_major;
};

class CVideoOutPin : public CDvSplitterPin {
 public:
  CVideoOutPin(HRESULT* result, CDVSplitter* filter) : CDvSplitterPin(result, filter, u"VideoOut", MEDIATYPE_Video) {}
  static constexpr DWORD kLargestSample = 65535;

 protected:
  bool Oversized(DWORD bytes) const override { return bytes >= kLargestSample; }
  LONG BufferSize(const CMediaType& type) const override;
};

class CAudioOutPin : public CDvSplitterPin {
 public:
  CAudioOutPin(HRESULT* result, CDVSplitter* filter) : CDvSplitterPin(result, filter, u"AudioOut", MEDIATYPE_Audio) {}

 protected:
  LONG BufferSize(const CMediaType& type) const override;
};

class CDVSplitter : public CSource {
 public:
  // Its two pins; *result is E_OUTOFMEMORY when one cannot be made. Reference counted: the creator holds the
  // first reference.
  CDVSplitter(const char* name, IUnknown* outer, HRESULT* result);
  ~CDVSplitter() override;
  // A splitter with no name, or null with E_OUTOFMEMORY in *result.
  static CDVSplitter* CreateInstance(IUnknown* outer, HRESULT* result);

  // Takes one packet of the capture (see above); other kinds change nothing. The bytes stay the caller's.
  void AppendStream(DWORD kind, DWORD length, const BYTE* data);
  // Sets both pins' stop flags, then stops as every filter does. S_OK.
  STDMETHOD(Stop)() override;

  CDvSplitterPin* VideoPin() { return m_pVideoPin; }
  CDvSplitterPin* AudioPin() { return m_pAudioPin; }
  REFERENCE_TIME FrameDuration() const { return m_rtFrameDuration; }
  LONGLONG QuarterSecondFrames() const { return m_llQuarterFrames; }
  BOOL IsStarted() const { return m_bStarted; }
  BOOL HasFormat() const { return m_bHasFormat; }

  // The largest gap between two video packets that keeps the queues.
  static constexpr DWORD kLateMs = 250;

 private:
  // The format packet read with its lengths checked; FALSE (nothing changed) when they run past its end.
  BOOL ReadFormat(const BYTE* data, DWORD length);

  CMediaType m_mtVideo;
  CMediaType m_mtAudio;
  CVideoOutPin* m_pVideoPin = nullptr;
  CAudioOutPin* m_pAudioPin = nullptr;
  REFERENCE_TIME m_rtFrameDuration = 0;
  LONGLONG m_llQuarterFrames = 0;
  BOOL m_bStarted = FALSE;
  BOOL m_bHasFormat = FALSE;
  BOOL m_bVideoSeen = FALSE;
  DWORD m_dwLastVideoTick = 0;
};
