/*
 * Sorts incoming packets by kind onto two pins, each a locked queue drained by its own streaming
 * thread. AppendStream is the entry: a format packet goes through ReadFormat, which points both
 * pins at media types held by the filter, and samples are copied into a queue. FillBuffer strips
 * the sample header and hands the bytes downstream. The m_bStarted flag gates both queues, so
 * audio flows only after video has reached a sync point. Each pin's event ties its queue and stop
 * flag together, and both change it only under the queue lock.
 */
#include "videolink/player/dvsplitter.h"

#include <algorithm>
#include <cstring>

#include "platform/base/sync.h"
#include "platform/base/systime.h"

namespace {

// The records of the network stream messages (32-bit layouts).
constexpr DWORD kMediaTypeRecord = 72;
constexpr DWORD kSampleHeader = 48;
// Offsets in the media type record.
constexpr DWORD kMajorAt = 0, kSubtypeAt = 16, kFixedAt = 32, kTemporalAt = 36, kSampleSizeAt = 40,
                kFormatTypeAt = 44, kFormatLengthAt = 64;
// Offsets in the sample header: the sample flags and the count of bytes that follow.
constexpr DWORD kSampleFlagsAt = 8, kSampleBytesAt = 12;
// The video format block: its VIDEOINFOHEADER, and the average time per frame in it.
constexpr DWORD kVideoInfoBytes = 88, kTimePerFrameAt = 40;
constexpr REFERENCE_TIME kQuarterSecond = 2'500'000;

// Builds the value byte by byte, lowest first, so packet data needs no alignment: the bytes 48 00
// 00 00 (hex) give 72.
DWORD Get32(const BYTE* at) {
  return static_cast<DWORD>(at[0]) | static_cast<DWORD>(at[1]) << 8 | static_cast<DWORD>(at[2]) << 16 |
         static_cast<DWORD>(at[3]) << 24;
}

GUID GetGuid(const BYTE* at) {
  GUID guid{};
  guid.Data1 = Get32(at);
  guid.Data2 = static_cast<WORD>(at[4] | at[5] << 8);
  guid.Data3 = static_cast<WORD>(at[6] | at[7] << 8);
  memcpy(guid.Data4, at + 8, 8);
  return guid;
}

// One media type record and its format block at `at`, within `end`; the format kept up to `keep` bytes.
// Null when the record or its block runs past the end; else the byte after the block.
const BYTE* ReadMediaType(const BYTE* at, const BYTE* end, CMediaType& type, const BYTE** format, DWORD* formatLength) {
  if (end - at < static_cast<ptrdiff_t>(kMediaTypeRecord)) return nullptr;
  const DWORD length = Get32(at + kFormatLengthAt);
  // The record size is subtracted from what is left instead of being added to length, so a huge
  // length cannot wrap around. With 100 bytes left, 28 remain for the block, and a length of 29 is
  // refused.
  if (static_cast<DWORD>(end - at) - kMediaTypeRecord < length) return nullptr;
  type.InitMediaType();
  type.majortype = GetGuid(at + kMajorAt);
  type.subtype = GetGuid(at + kSubtypeAt);
  type.bFixedSizeSamples = Get32(at + kFixedAt) != 0;
  type.bTemporalCompression = Get32(at + kTemporalAt) != 0;
  type.lSampleSize = Get32(at + kSampleSizeAt);
  type.formattype = GetGuid(at + kFormatTypeAt);
  *format = at + kMediaTypeRecord;
  *formatLength = length;
  return *format + length;
}

}  // namespace

// ---- pins ----

CDvSplitterPin::CDvSplitterPin(HRESULT* result, CDVSplitter* filter, LPCWSTR name, const GUID& major)
    : CSourceStream(nullptr, result, filter, name), m_ready(CreateEvent(nullptr, TRUE, FALSE, nullptr)), m_major(major) {}

// The stop comes first because a thread waiting in FillBuffer could not answer CMD_EXIT. The event
// is closed last, once the thread that waits on it has ended.
CDvSplitterPin::~CDvSplitterPin() {
  SetStop();
  if (ThreadExists()) {
    CallWorker(CMD_EXIT);
    Close();
  }
  CloseHandle(m_ready);
}

// Queues a copy, so the caller may reuse its bytes. The event is set under the same lock as the
// push; otherwise FillBuffer could reset it between the two and leave the packet waiting.
void CDvSplitterPin::Append(const BYTE* packet, DWORD length) {
  CAutoLock lock(&m_queueLock);
  m_queue.emplace_back(packet, packet + length);
  SetEvent(m_ready);
}

void CDvSplitterPin::Flush() {
  CAutoLock lock(&m_queueLock);
  m_queue.clear();
  // After a stop the event has to stay set, or FillBuffer would wait forever on the emptied queue.
  if (!m_stop) ResetEvent(m_ready);
}

size_t CDvSplitterPin::Count() {
  CAutoLock lock(&m_queueLock);
  return m_queue.size();
}

void CDvSplitterPin::SetStop() {
  CAutoLock lock(&m_queueLock);
  m_stop = true;
  SetEvent(m_ready);
}

HRESULT CDvSplitterPin::OnThreadCreate() {
  CAutoLock lock(&m_queueLock);
  return S_OK;
}

// Delivers the oldest queued packet. Packets still queued at a stop go out first; S_FALSE follows
// once the queue is empty, and the base class takes it as the end of the stream.
HRESULT CDvSplitterPin::FillBuffer(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  for (;;) {
    // The wait is on an event the queue and the stop set, not a poll.
    WaitForSingleObject(m_ready, INFINITE);
    std::vector<BYTE> packet;
    {
      CAutoLock lock(&m_queueLock);
      if (m_queue.empty()) {
        if (m_stop) return S_FALSE;
        // Taking the last packet leaves the event set, so the next pass arrives here, finds
        // nothing and clears it before waiting again.
        ResetEvent(m_ready);
        continue;
      }
      // The packet is moved out so that the copying below runs without the lock and does not hold
      // up Append.
      packet = std::move(m_queue.front());
      m_queue.pop_front();
    }
    // Copies carry at least their sample header (Append is given no shorter packets).
    const DWORD flags = Get32(packet.data() + kSampleFlagsAt);
    const DWORD declared = Get32(packet.data() + kSampleBytesAt);
    // A sample too large for the video decoder is thrown away, and the pin goes on with the next one.
    if (Oversized(declared)) continue;
    BYTE* buffer = nullptr;
    if (FAILED(sample->GetPointer(&buffer)) || !buffer) return E_POINTER;
    // The smallest of three sizes is copied, so neither the packet nor the buffer is overrun. A
    // header declaring 1000 bytes in a 548-byte packet has 500 present; with an 800-byte buffer,
    // 500 are copied.
    const DWORD present = static_cast<DWORD>(packet.size()) - kSampleHeader;
    const DWORD bytes = std::min({declared, present, static_cast<DWORD>(std::max<LONG>(sample->GetSize(), 0))});
    memcpy(buffer, packet.data() + kSampleHeader, bytes);
    HRESULT hr = sample->SetActualDataLength(static_cast<LONG>(bytes));
    if (SUCCEEDED(hr)) hr = sample->SetSyncPoint((flags & AM_SAMPLE_SPLICEPOINT) ? TRUE : FALSE);
    if (SUCCEEDED(hr)) hr = sample->SetDiscontinuity((flags & AM_SAMPLE_DATADISCONTINUITY) ? TRUE : FALSE);
    return FAILED(hr) ? hr : S_OK;
  }
}

HRESULT CDvSplitterPin::GetMediaType(CMediaType* type) {
  CAutoLock lock(m_pLock);
  if (!type) return E_INVALIDARG;
  // Until a format packet has been read there is no type to offer, so the pin cannot be connected.
  if (!m_pMediaType) return E_UNEXPECTED;
  *type = *m_pMediaType;
  return S_OK;
}

HRESULT CDvSplitterPin::CheckMediaType(const CMediaType* type) {
  CAutoLock lock(m_pLock);
  if (!type) return E_INVALIDARG;
  return m_pMediaType && *type == *m_pMediaType ? S_OK : E_FAIL;
}

HRESULT CDvSplitterPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  CAutoLock lock(m_pLock);
  if (!allocator || !request) return E_POINTER;
  if (CurrentMediaType().majortype != m_major) return E_FAIL;
  // The size always comes from the format, whatever the downstream pin asked for, while its buffer
  // count is kept when positive.
  request->cbBuffer = BufferSize(CurrentMediaType());
  if (request->cbBuffer <= 0) return E_FAIL;
  if (request->cBuffers <= 0) request->cBuffers = 100;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  // An allocator may succeed and still grant smaller buffers, which would cut samples short.
  return actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
}

LONG CVideoOutPin::BufferSize(const CMediaType& type) const {
  if (type.cbFormat < sizeof(VIDEOINFOHEADER) || !type.pbFormat) return 0;
  VIDEOINFOHEADER info;
  memcpy(&info, type.pbFormat, sizeof info);
  // The cap keeps the cast from turning a size above 2^31 - 1 negative.
  return static_cast<LONG>(std::min<DWORD>(info.bmiHeader.biSizeImage, 0x7FFFFFFF));
}

// Asks for one second of sound: 16-bit stereo at 44100 Hz gives 176400 bytes. The format may lack
// the trailing cbSize field, so 16 bytes are enough.
LONG CAudioOutPin::BufferSize(const CMediaType& type) const {
  if (type.cbFormat < sizeof(WAVEFORMATEX) - sizeof(WORD) || !type.pbFormat) return 0;
  DWORD bytesPerSecond = 0;
  memcpy(&bytesPerSecond, type.pbFormat + offsetof(WAVEFORMATEX, nAvgBytesPerSec), sizeof bytesPerSecond);
  return static_cast<LONG>(std::min<DWORD>(bytesPerSecond, 0x7FFFFFFF));
}

// ---- the filter ----

CDVSplitter::CDVSplitter(const char* name, IUnknown* outer, HRESULT* result)
    : CSource(name, outer, CLSID_DVSplitter, result) {
  HRESULT hr = S_OK;
  m_pVideoPin = new (std::nothrow) CVideoOutPin(&hr, this);
  if (!m_pVideoPin || FAILED(hr)) {
    if (result) *result = E_OUTOFMEMORY;
    return;
  }
  m_pAudioPin = new (std::nothrow) CAudioOutPin(&hr, this);
  if (!m_pAudioPin || FAILED(hr)) {
    if (result) *result = E_OUTOFMEMORY;
  }
}

// The pins belong to CSource, whose destructor deletes them; here only their waiting is ended.
CDVSplitter::~CDVSplitter() {
  if (m_pVideoPin) m_pVideoPin->SetStop();
  if (m_pAudioPin) m_pAudioPin->SetStop();
}

CDVSplitter* CDVSplitter::CreateInstance(IUnknown* outer, HRESULT* result) {
  HRESULT hr = S_OK;
  auto* splitter = new (std::nothrow) CDVSplitter(nullptr, outer, &hr);
  if (!splitter) hr = E_OUTOFMEMORY;
  if (result) *result = hr;
  return splitter;
}

// The flags must be set before CSource::Stop, which waits for the streaming threads and would hang
// on one still waiting for a packet.
STDMETHODIMP CDVSplitter::Stop() {
  if (m_pVideoPin) m_pVideoPin->SetStop();
  if (m_pAudioPin) m_pAudioPin->SetStop();
  CSource::Stop();
  return S_OK;
}

// Everything is parsed and checked in locals first, so a refused packet leaves the earlier format
// in force.
BOOL CDVSplitter::ReadFormat(const BYTE* data, DWORD length) {
  if (!data) return FALSE;
  const BYTE* const end = data + length;
  CMediaType video, audio;
  const BYTE* videoFormat = nullptr;
  const BYTE* audioFormat = nullptr;
  DWORD videoLength = 0, audioLength = 0;
  const BYTE* at = ReadMediaType(data, end, video, &videoFormat, &videoLength);
  if (!at || !ReadMediaType(at, end, audio, &audioFormat, &audioLength)) return FALSE;
  if (video.formattype != FORMAT_VideoInfo || videoLength < kVideoInfoBytes) return FALSE;
  REFERENCE_TIME frameDuration = 0;
  memcpy(&frameDuration, videoFormat + kTimePerFrameAt, sizeof frameDuration);
  // Without a frame duration there is no quarter second to count frames by.
  if (frameDuration <= 0) return FALSE;
  if (!video.SetFormat(videoFormat, kVideoInfoBytes)) return FALSE;
  if (audioLength > 0 && !audio.SetFormat(audioFormat, audioLength)) return FALSE;
  // This is the lock the pins hold in GetMediaType and CheckMediaType, so they never see a
  // half-replaced type.
  CAutoLock lock(pStateLock());
  m_mtVideo = video;
  m_mtAudio = audio;
  m_rtFrameDuration = frameDuration;
  // Both values are in 100 ns units: at 25 frames a second a frame lasts 400000, which gives 6
  // frames.
  m_llQuarterFrames = kQuarterSecond / frameDuration;
  if (m_pVideoPin) m_pVideoPin->PointAtType(&m_mtVideo);
  if (m_pAudioPin) m_pAudioPin->PointAtType(&m_mtAudio);
  m_bHasFormat = TRUE;
  return TRUE;
}

void CDVSplitter::AppendStream(DWORD kind, DWORD length, const BYTE* data) {
  if (!m_pVideoPin || !m_pAudioPin) return;
  switch (kind) {
    case kDvFormatPacket:
      ReadFormat(data, length);
      return;
    case kDvVideoPacket: {
      const DWORD now = GetTickCount();
      // Unsigned subtraction stays right when the tick count wraps: from FFFFFFF0 to 10 (hex) is
      // 32 ms. With a limit of 6 frames, 7 waiting packets trigger the flush. The packet that
      // triggers it can itself restart the video if it is a sync point.
      if (m_bVideoSeen && (now - m_dwLastVideoTick > kLateMs ||
                           static_cast<LONGLONG>(m_pVideoPin->Count()) > m_llQuarterFrames)) {
        m_pVideoPin->Flush();
        m_pAudioPin->Flush();
        m_bStarted = FALSE;
      }
      // A packet without its whole sample header carries no sample.
      if (data && length >= kSampleHeader) {
        if (m_bStarted) {
          m_pVideoPin->Append(data, length);
        } else if (Get32(data + kSampleFlagsAt) & AM_SAMPLE_SPLICEPOINT) {
          m_bStarted = TRUE;
          m_pVideoPin->Append(data, length);
        }
      }
      // Skipped packets count as well, so the gap is measured between arrivals, not between queued
      // samples.
      m_bVideoSeen = TRUE;
      m_dwLastVideoTick = now;
      return;
    }
    case kDvAudioPacket:
      if (m_bStarted && data && length >= kSampleHeader) m_pAudioPin->Append(data, length);
      return;
    default:
      return;
  }
}
