// The standard filters and their pins, and the class objects that make them through COM-lite.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/base/encoding.h"
#include "platform/base/paths.h"
#include "platform/media/internal/capturedevices.h"

namespace platform::media {
namespace {

// Asked through QueryInterface to tell the library's own pins and filters from others.
struct IMediaPinInternal;
struct IMediaFilterInternal;
// The answer to either IID is a plain MediaPin or MediaFilter pointer, not an interface. No
// reference comes with it, so whoever asks must not release it, and must not use it after the
// object is gone.
constexpr IID kPinInternal = platform::GuidFromText("{5B1E8F3A-6C2D-4E7F-9A10-3C4D5E6F7A81}");
constexpr IID kFilterInternal = platform::GuidFromText("{5B1E8F3A-6C2D-4E7F-9A10-3C4D5E6F7A82}");

// ClassAccepts compares both GUIDs exactly, so GUID_NULL as a subtype is no wildcard: it matches a
// type whose subtype is itself GUID_NULL, such as the one the crossbar offers to the video capture
// filter.
struct TypePair {
  GUID major;
  GUID subtype;
};

// One row of the class table. The role decides which pins the constructor makes and which types
// OutputTypes offers; the class identifier separates classes that share a role.
struct FilterClass {
  CLSID clsid;
  FilterRole role;
  // What an input pin of the class takes and what EnumMediaTypes lists for it. With an empty list
  // ClassAccepts refuses every type.
  std::vector<TypePair> inputs;
  bool automatic;  // the graph builder may insert it by itself
};

// Built on the first call and unchanged afterwards, so the pointers FindClass gives out into it
// stay valid for the life of the program. AutomaticFilterClasses keeps the order of the rows.
const std::vector<FilterClass>& Classes() {
  static const std::vector<FilterClass> classes = {
      {CLSID_MPEG1Splitter, FilterRole::Splitter, {{MEDIATYPE_Stream, MEDIASUBTYPE_MPEG1System}}, true},
      {CLSID_MPEG2Splitter, FilterRole::Splitter, {{MEDIATYPE_Stream, MEDIASUBTYPE_MPEG2_PROGRAM}}, true},
      {CLSID_MPEG2StreamSplitter, FilterRole::Splitter, {{MEDIATYPE_Stream, MEDIASUBTYPE_MPEG2_PROGRAM}}, false},
      {CLSID_AviSplitter, FilterRole::Splitter, {{MEDIATYPE_Stream, MEDIASUBTYPE_Avi}}, true},
      {CLSID_WAVEParser, FilterRole::Splitter, {{MEDIATYPE_Stream, MEDIASUBTYPE_WAVE}}, true},
      {CLSID_CMpegVideoCodec, FilterRole::VideoDecoder, {{MEDIATYPE_Video, MEDIASUBTYPE_MPEG1Payload}}, true},
      {CLSID_MPEG2VideoDecoder,
       FilterRole::VideoDecoder,
       {{MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO}, {MEDIATYPE_Video, MEDIASUBTYPE_MPEG1Payload}},
       true},
      {CLSID_MPEG4VideoDecoder,
       FilterRole::VideoDecoder,
       {{MEDIATYPE_Video, MEDIASUBTYPE_MP4V}, {MEDIATYPE_Video, MEDIASUBTYPE_XVID}, {MEDIATYPE_Video, MEDIASUBTYPE_FMP4}},
       true},
      {CLSID_MPEGAudioDecoder,
       FilterRole::AudioDecoder,
       {{MEDIATYPE_Audio, MEDIASUBTYPE_MPEG1AudioPayload},
        {MEDIATYPE_Audio, MEDIASUBTYPE_MPEG2_AUDIO},
        {MEDIATYPE_Audio, MEDIASUBTYPE_MP3}},
       true},
      // Discards MPEG audio: the sink for the audio stream of a graph that has no audio renderer.
      {CLSID_MPEG2AudioNull,
       FilterRole::AudioDiscard,
       {{MEDIATYPE_Audio, MEDIASUBTYPE_MPEG1AudioPayload}, {MEDIATYPE_Audio, MEDIASUBTYPE_MPEG2_AUDIO}},
       false},
      {CLSID_DSoundRender, FilterRole::AudioRenderer, {{MEDIATYPE_Audio, MEDIASUBTYPE_PCM}}, true},
      {CLSID_VideoRenderer, FilterRole::VideoRenderer, {{MEDIATYPE_Video, MEDIASUBTYPE_RGB32}}, true},
      {CLSID_AsyncReader, FilterRole::FileSource, {}, false},
      // MPEG-4 video and MPEG audio streams in; the AVI file's bytes out to the writer.
      {CLSID_AviDest,
       FilterRole::AviMux,
       {{MEDIATYPE_Video, MEDIASUBTYPE_MP4V},
        {MEDIATYPE_Video, MEDIASUBTYPE_XVID},
        {MEDIATYPE_Video, MEDIASUBTYPE_FMP4},
        {MEDIATYPE_Audio, MEDIASUBTYPE_MPEG1AudioPayload},
        {MEDIATYPE_Audio, MEDIASUBTYPE_MPEG2_AUDIO},
        {MEDIATYPE_Audio, MEDIASUBTYPE_MP3}},
       false},
      {CLSID_FileWriter, FilterRole::FileWriter, {{MEDIATYPE_Stream, MEDIASUBTYPE_Avi}}, false},
      // Capture: devices (made by their monikers), the crossbar (by the capture graph builder), the tee and
      // the compressors.
      {kVideoCaptureClass, FilterRole::VideoCapture, {{MEDIATYPE_AnalogVideo, GUID_NULL}}, false},
      {kAudioCaptureClass, FilterRole::AudioCapture, {}, false},
      {kCrossbarClass, FilterRole::Crossbar, {}, false},
      {CLSID_SmartTee, FilterRole::SmartTee, {{MEDIATYPE_Video, MEDIASUBTYPE_RGB32}}, false},
      {CLSID_Mpeg4VideoEncoder, FilterRole::VideoEncoder, {{MEDIATYPE_Video, MEDIASUBTYPE_RGB32}}, false},
      {CLSID_MpegLayer2Encoder, FilterRole::AudioEncoder, {{MEDIATYPE_Audio, MEDIASUBTYPE_PCM}}, false},
      {CLSID_MpegLayer3Encoder, FilterRole::AudioEncoder, {{MEDIATYPE_Audio, MEDIASUBTYPE_PCM}}, false},
  };
  return classes;
}

// Gives null for a class that is not in the table; the callers turn that into a refusal or an
// empty list.
const FilterClass* FindClass(REFCLSID clsid) {
  for (const FilterClass& entry : Classes())
    if (entry.clsid == clsid) return &entry;
  return nullptr;
}

// Tells whether a pin belongs to this library: a null pin and a pin that does not know the private
// IID both give null. Connect and ReceiveConnection use the answer to choose between the internal
// pipeline and ordinary sample transport.
MediaPin* AsMediaPin(IPin* pin) {
  void* inner = nullptr;
  if (!pin || FAILED(pin->QueryInterface(kPinInternal, &inner))) return nullptr;
  // The cast from void* is right because QueryInterface stored a MediaPin pointer and not one of
  // its interface bases; the two places must keep to the same type.
  return static_cast<MediaPin*>(inner);  // the internal answer adds no reference
}

// Cuts a name that does not fit and ends it with a zero: with 128 characters of room at most 127
// are copied. The capacity must be at least 1, or the subtraction wraps round.
void CopyName(WCHAR* target, size_t capacity, const std::u16string& name) {
  size_t length = std::min(name.size(), capacity - 1);
  std::memcpy(target, name.data(), length * sizeof(WCHAR));
  target[length] = 0;
}

// The decoded form of a stream: 32-bit RGB video of the stream's size and frame time, or PCM audio.
CMediaType DecodedType(const StreamInfo& stream) {
  CMediaType type;
  if (stream.video) {
    type.SetType(&MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_RGB32);
    type.SetFormatType(&FORMAT_VideoInfo);
    VIDEOINFOHEADER info{};
    // The header is taken only when the format block is of the expected kind and long enough.
    // Otherwise it stays zero, and the type then describes a picture of zero size.
    if (stream.type.formattype == FORMAT_VideoInfo && stream.type.cbFormat >= sizeof(VIDEOINFOHEADER))
      std::memcpy(&info, stream.type.pbFormat, sizeof info);
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = 0;
    // A negative height marks a top-down picture, so the size uses its absolute value: 720 by 576
    // gives 720 * 4 * 576 = 1658880 bytes, either way up.
    info.bmiHeader.biSizeImage = static_cast<DWORD>(info.bmiHeader.biWidth * 4 * std::abs(info.bmiHeader.biHeight));
    type.SetFormat(reinterpret_cast<const BYTE*>(&info), sizeof info);
    type.SetSampleSize(info.bmiHeader.biSizeImage);
  } else {
    type.SetType(&MEDIATYPE_Audio);
    type.SetSubtype(&MEDIASUBTYPE_PCM);
    type.SetFormatType(&FORMAT_WaveFormatEx);
    WAVEFORMATEX format{};
    if (stream.type.formattype == FORMAT_WaveFormatEx && stream.type.cbFormat >= sizeof(WAVEFORMATEX))
      std::memcpy(&format, stream.type.pbFormat, sizeof format);
    // Channels and sampling rate are kept from the compressed stream, and the rest is rewritten
    // for 16-bit samples. For stereo at 48000 Hz the block is 2 * 2 = 4 bytes and the rate 48000 *
    // 4 = 192000 bytes a second.
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(format.nChannels * 2);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    format.cbSize = 0;
    type.SetFormat(reinterpret_cast<const BYTE*>(&format), sizeof format);
    type.SetSampleSize(format.nBlockAlign);
  }
  return type;
}

// What an enumerator hands out: a reference of its own to an interface, or a copy of a media type.
template <class Item>
Item* HandOut(const CComPtr<Item>& item) {
  item->AddRef();
  return item;
}
// The caller owns the copy, format block included, and frees it with DeleteMediaType. A failed
// allocation gives null, which Next checks for.
AM_MEDIA_TYPE* HandOut(const CMediaType& type) { return CreateMediaType(&type); }

// An enumerator over a list taken when it was made: pins, filters or media types.
template <class Interface, class Item, class Stored>
class Enumerator : public UnknownImpl<Interface> {
 public:
  // The position is given by Clone; a fresh enumerator starts at the first item.
  explicit Enumerator(std::vector<Stored> items, size_t position = 0) : m_items(std::move(items)), m_position(position) {}
  STDMETHOD(Next)(ULONG count, Item** items, ULONG* fetched) override {
    if (!items) return E_POINTER;
    // A caller that asks for several items must be able to learn how many came, so the count
    // pointer may be null only for a single item.
    if (count > 1 && !fetched) return E_INVALIDARG;
    ULONG n = 0;
    while (n < count && m_position < m_items.size()) {
      items[n] = HandOut(m_items[m_position]);
      // An item that could not be copied ends the round without moving the position, so the next
      // call tries the same item again.
      if (!items[n]) break;
      ++m_position;
      ++n;
    }
    if (fetched) *fetched = n;
    // S_FALSE tells that fewer items came than were asked for. With two items left and a count of
    // 3, two are stored, fetched becomes 2 and the answer is S_FALSE.
    return n == count ? S_OK : S_FALSE;
  }
  STDMETHOD(Skip)(ULONG count) override {
    m_position = std::min(m_items.size(), m_position + count);
    return m_position < m_items.size() ? S_OK : S_FALSE;
  }
  STDMETHOD(Reset)() override {
    m_position = 0;
    return S_OK;
  }
  // The copy goes on from the same position but moves independently afterwards, with its own list
  // and so its own references to the items.
  STDMETHOD(Clone)(Interface** clone) override {
    if (!clone) return E_POINTER;
    *clone = new Enumerator(m_items, m_position);
    return S_OK;
  }

 private:
  std::vector<Stored> m_items;
  size_t m_position;
};

// Each CComPtr takes a reference, so the listed objects outlive the enumerator even if the graph
// or filter drops them meanwhile.
template <class Item>
std::vector<CComPtr<Item>> Held(const std::vector<Item*>& items) {
  return std::vector<CComPtr<Item>>(items.begin(), items.end());
}

}  // namespace

// ---- pins ----

MediaPin::MediaPin(MediaFilter* filter, PIN_DIRECTION direction, std::u16string name, int index)
    : m_filter(filter), m_direction(direction), m_name(std::move(name)), m_index(index) {}

// A pin answers for itself, then for its memory input if it is an input, and leaves anything else
// to the extension if one is set. An output pin does not offer IMemInputPin, because samples flow
// towards inputs.
STDMETHODIMP MediaPin::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == kPinInternal) {
    *object = this;
    return S_OK;
  }
  if (riid == IID_IUnknown || riid == __uuidof(IPin)) {
    return GetInterface(static_cast<IPin*>(this), object);
  }
  if (riid == __uuidof(IMemInputPin) && m_direction == PINDIR_INPUT) {
    return GetInterface(static_cast<IMemInputPin*>(&m_memInput), object);
  }
  // The extension gives the final answer, failure included, so it has to set the object pointer
  // itself.
  if (m_extension) return m_extension->Query(riid, object);
  *object = nullptr;
  return E_NOINTERFACE;
}

// Requests other than IMemInputPin go to the pin, IUnknown among them. That gives the pin and its
// memory input one COM identity, as comparing IUnknown pointers requires.
STDMETHODIMP MediaPin::MemInput::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == __uuidof(IMemInputPin)) {
    return GetInterface(static_cast<IMemInputPin*>(this), object);
  }
  return m_pin->QueryInterface(riid, object);
}

// A new allocator on each call; the pin keeps none itself, so the connecting side decides which
// one is used and for how long.
STDMETHODIMP MediaPin::MemInput::GetAllocator(IMemAllocator** allocator) {
  if (!allocator) return E_POINTER;
  *allocator = new CMemAllocator();
  return S_OK;
}

// The samples are copied into the pipeline's own buffers: any allocator will do.
STDMETHODIMP MediaPin::MemInput::NotifyAllocator(IMemAllocator* allocator, BOOL) {
  return allocator ? S_OK : E_POINTER;
}

// Runs on the thread of the delivering filter. A stopped filter refuses the sample; one that is
// paused or running passes it to the receiver, or swallows it with S_OK when none is set, so the
// sender carries on.
STDMETHODIMP MediaPin::MemInput::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  FILTER_STATE state;
  m_pin->m_filter->GetState(0, &state);
  if (state == State_Stopped) return VFW_E_WRONG_STATE;
  // Held during the whole callback, so SetReceiver waits for a sample in progress. The mutex is
  // not recursive: a receiver that called SetReceiver on its own pin would deadlock.
  std::lock_guard<std::mutex> lock(m_pin->m_receiverMutex);
  return m_pin->m_receive ? m_pin->m_receive(sample) : S_OK;
}

STDMETHODIMP MediaPin::MemInput::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) {
  if (!samples || !processed) return E_POINTER;
  HRESULT hr = S_OK;
  for (*processed = 0; *processed < count; ++*processed) {
    hr = Receive(samples[*processed]);
    // Any answer but S_OK ends the batch, S_FALSE included. The refused sample is not counted: if
    // the third of five is refused, processed is 2.
    if (hr != S_OK) break;
  }
  return hr;
}

// Takes the same lock as Receive, so the end is not announced while a sample is still being
// handled, nor while the callbacks are being exchanged.
STDMETHODIMP MediaPin::EndOfStream() {
  std::lock_guard<std::mutex> lock(m_receiverMutex);
  if (m_end) m_end();
  return S_OK;
}

// The input's requirements, raised to a buffer that holds a decoded picture or a second of sound of the
// connection's format, or 256 KiB for a compressed stream of unknown size.
HRESULT MediaPin::DecideAllocator() {
  // The reference taken here stays in m_peerInput for DeliverToPeer, until DropAllocator gives it
  // back.
  if (FAILED(m_peer->QueryInterface(__uuidof(IMemInputPin), reinterpret_cast<void**>(&m_peerInput))))
    return E_NOINTERFACE;
  ALLOCATOR_PROPERTIES request{};
  // The result is not needed: a peer without requirements leaves the request at zero, and the
  // minimums below fill it in.
  m_peerInput->GetAllocatorRequirements(&request);
  LONG size = 256 * 1024;
  if (m_type.formattype == FORMAT_VideoInfo && m_type.cbFormat >= sizeof(VIDEOINFOHEADER)) {
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(m_type.pbFormat);
    size = std::max<LONG>(size, static_cast<LONG>(info->bmiHeader.biSizeImage));
  } else if (m_type.formattype == FORMAT_WaveFormatEx && m_type.cbFormat >= sizeof(WAVEFORMATEX)) {
    const auto* format = reinterpret_cast<const WAVEFORMATEX*>(m_type.pbFormat);
    // The cap of 16 MiB keeps an absurd byte rate from asking for a huge buffer. At 192000 bytes a
    // second the 262144 of the default still wins; at 384000 the buffer grows to a full second.
    size = std::max<LONG>(size, static_cast<LONG>(std::min<DWORD>(format->nAvgBytesPerSec, 16u << 20)));
  }
  request.cbBuffer = std::max(request.cbBuffer, size);
  request.cBuffers = std::max<LONG>(request.cBuffers, 4);
  // An alignment of 1 means any address will do; zero is what a peer that states none leaves
  // behind.
  if (request.cbAlign <= 0) request.cbAlign = 1;
  // The peer's own allocator is tried first, since the peer may need its buffers in memory of its
  // own kind.
  HRESULT hr = m_peerInput->GetAllocator(&m_allocator);
  ALLOCATOR_PROPERTIES actual{};
  if (SUCCEEDED(hr)) hr = m_allocator->SetProperties(&request, &actual);
  if (FAILED(hr)) {
    // Either the peer gave no allocator or its allocator refused the sizes. Its reference must go
    // before the pointer is overwritten, or it would leak.
    if (m_allocator) m_allocator->Release();
    m_allocator = new CMemAllocator();
    hr = m_allocator->SetProperties(&request, &actual);
  }
  // The peer has to learn which allocator was chosen in the end, even when it is its own. FALSE
  // tells it that the samples are not read-only.
  if (SUCCEEDED(hr)) hr = m_peerInput->NotifyAllocator(m_allocator, FALSE);
  if (FAILED(hr)) DropAllocator();
  return hr;
}

// Undoes DecideAllocator. Pointers are cleared as they are released, so a second call does
// nothing; a failed Connect relies on that, as both DecideAllocator and Disconnect may come here.
void MediaPin::DropAllocator() {
  if (m_allocator) {
    // Decommitting comes before the release so that a thread waiting in GetBuffer wakes with a
    // failure instead of waiting on.
    m_allocator->Decommit();
    m_allocator->Release();
    m_allocator = nullptr;
  }
  if (m_peerInput) {
    m_peerInput->Release();
    m_peerInput = nullptr;
  }
}

// Without an allocator there is nothing to do, as for an input pin or for a connection between two
// of the library's own filters.
void MediaPin::CommitAllocator(bool commit) {
  if (!m_allocator) return;
  if (commit)
    m_allocator->Commit();
  else
    m_allocator->Decommit();
}

// Sends one block of data to a peer outside the library, cut into as many samples as the buffers
// require: 600000 bytes through buffers of 262144 go out as 262144, 262144 and 75712. A negative
// start leaves the sample without times, and a negative stop gives it a start time alone. S_FALSE
// means that delivery should end.
HRESULT MediaPin::DeliverToPeer(const BYTE* data, size_t length, REFERENCE_TIME start, REFERENCE_TIME stop, bool sync,
                                bool discontinuity) {
  if (!m_allocator || !m_peerInput) return VFW_E_NOT_CONNECTED;
  bool first = true;
  // The test stands at the end, so a block of length zero still sends one empty sample, with its
  // times and flags.
  do {
    IMediaSample* sample = nullptr;
    if (FAILED(m_allocator->GetBuffer(&sample, nullptr, nullptr, 0))) return S_FALSE;  // stopping
    BYTE* buffer = nullptr;
    sample->GetPointer(&buffer);
    // GetSize is the room in the buffer, not the data in it; the allocator may have granted a
    // different size from the one requested.
    size_t piece = std::min(length, static_cast<size_t>(sample->GetSize()));
    if (piece) std::memcpy(buffer, data, piece);
    sample->SetActualDataLength(static_cast<LONG>(piece));
    // The times, the sync point and the discontinuity belong to the first piece of the data.
    if (first && start >= 0) sample->SetTime(&start, stop >= 0 ? &stop : nullptr);
    sample->SetSyncPoint(first && sync);
    sample->SetDiscontinuity(first && discontinuity);
    HRESULT hr = m_peerInput->Receive(sample);
    sample->Release();
    // The peer's refusal and its errors are folded into S_FALSE; the rest of the block is dropped.
    if (hr != S_OK) return S_FALSE;
    data += piece;
    length -= piece;
    first = false;
  } while (length > 0);
  return S_OK;
}

// Passes the end of the stream on to the peer; the sending side calls it after its last
// DeliverToPeer so that the end does not overtake data.
HRESULT MediaPin::PeerEndOfStream() { return m_peer ? m_peer->EndOfStream() : VFW_E_NOT_CONNECTED; }

// The graph's way of changing the state, with the work that goes with it. Stop, Pause and Run
// assign m_state and commit nothing.
void MediaFilter::SetState(FILTER_STATE state) {
  // Allocators change only when the border between stopped and not stopped is crossed, so going
  // from paused to running leaves them alone. On stopping, the decommit also frees a delivery that
  // waits for a buffer.
  if ((m_state == State_Stopped) != (state == State_Stopped))
    for (const auto& pin : m_pins) pin->CommitAllocator(state != State_Stopped);
  // Capture starts counting frames afresh with each start. This test and the one above need the
  // old state, so m_state must be assigned last.
  if (m_capture && m_state == State_Stopped && state != State_Stopped) m_capture->frames.Reset();
  m_state = state;
}

// Exchanges both callbacks under the lock. Once it returns, no call of the old ones is still
// running, so the caller may then destroy what they captured. Empty functions detach the receiver.
void MediaPin::SetReceiver(std::function<HRESULT(IMediaSample*)> receive, std::function<void()> end) {
  std::lock_guard<std::mutex> lock(m_receiverMutex);
  m_receive = std::move(receive);
  m_end = std::move(end);
}
// A pin has no count of its own: a reference to it is a reference to its filter and keeps the
// whole filter alive. Two connected filters therefore hold each other until their pins are
// disconnected.
STDMETHODIMP_(ULONG) MediaPin::AddRef() { return m_filter->AddRef(); }
STDMETHODIMP_(ULONG) MediaPin::Release() { return m_filter->Release(); }

std::vector<CMediaType> MediaPin::OfferedTypes() const {
  if (m_direction != PINDIR_OUTPUT) return {};
  return m_filter->OutputTypes(*this);
}

// Looks for the description of the stream upstream: a pin that carries one answers itself, an
// input asks the pin it is connected to, and an output asks the input of its own filter. A
// decoder's output thus reaches the splitter's output through the decoder's input. Null means that
// the chain breaks off before a description is found.
const StreamInfo* MediaPin::Stream() const {
  if (m_hasStream) return &m_stream;
  if (m_direction == PINDIR_INPUT) {
    MediaPin* peer = AsMediaPin(m_peer);
    return peer ? peer->Stream() : nullptr;
  }
  MediaPin* input = m_filter->InputPin();
  return input ? input->Stream() : nullptr;
}

// Tries the offered types in order until the input accepts one. A type given by the caller narrows
// the list but is not itself proposed, so the connection ends up with a complete type from this
// pin.
STDMETHODIMP MediaPin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) {
  if (!receivePin) return E_POINTER;
  if (m_direction != PINDIR_OUTPUT) return VFW_E_INVALID_DIRECTION;
  if (m_peer) return VFW_E_ALREADY_CONNECTED;
  PIN_DIRECTION other;
  if (FAILED(receivePin->QueryDirection(&other)) || other != PINDIR_INPUT) return VFW_E_INVALID_DIRECTION;
  std::vector<CMediaType> offered = OfferedTypes();
  // A decoder, tee or encoder whose input is not connected knows no output type yet, so a chain
  // has to be connected from the source downwards.
  if (offered.empty()) return VFW_E_NOT_CONNECTED;
  HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
  for (const CMediaType& candidate : offered) {
    if (type) {
      // Fields left at GUID_NULL in the caller's type match anything, so a type with just a major
      // type already selects the candidates of that kind.
      CMediaType partial(*type);
      if (!candidate.MatchesPartial(&partial)) continue;
    }
    // The input side records the connection first, and its filter may already build its output
    // pins during this call, while m_peer here is still null.
    HRESULT hr = receivePin->ReceiveConnection(this, &candidate);
    if (SUCCEEDED(hr)) {
      m_peer = receivePin;
      m_peer->AddRef();
      m_type = candidate;
      m_peerIsOwn = AsMediaPin(receivePin) != nullptr;
      // Data between two of the library's own pins does not travel as samples over this
      // connection, so no allocator is needed.
      if (m_peerIsOwn) return S_OK;
      hr = DecideAllocator();
      if (SUCCEEDED(hr)) return S_OK;
      // The input has accepted already, so both sides must be undone before the next type is
      // tried; otherwise it would answer that it is already connected.
      receivePin->Disconnect();
      Disconnect();
    }
    // An input that is already connected is reported as such. Other refusals are covered by the
    // general answer that no type was acceptable.
    last = hr == VFW_E_ALREADY_CONNECTED ? hr : last;
  }
  return last;
}

STDMETHODIMP MediaPin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  if (!connector || !type) return E_POINTER;
  if (m_direction != PINDIR_INPUT) return VFW_E_INVALID_DIRECTION;
  if (m_peer) return VFW_E_ALREADY_CONNECTED;
  if (QueryAccept(type) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
  m_peer = connector;
  m_peer->AddRef();
  m_type = *type;
  m_peerIsOwn = AsMediaPin(connector) != nullptr;
  // A base-class filter's pin: its connection type describes the stream (one of its kind).
  if (!m_peerIsOwn) {
    // The peer cannot be asked for a stream through Stream(), so the pin gets a description of its
    // own, which Disconnect drops again.
    StreamInfo stream;
    stream.video = type->majortype == MEDIATYPE_Video;
    stream.type = *type;
    SetStream(stream);
  }
  // Comes last because the filter reads the peer, and possibly the stream, of this pin when it
  // builds its outputs.
  m_filter->InputChanged(*this);
  return S_OK;
}

// Undoes this side alone; whoever breaks a connection must call it on the peer as well. S_FALSE
// means that there was nothing to undo.
STDMETHODIMP MediaPin::Disconnect() {
  if (!m_peer) return S_FALSE;
  // The peer is kept aside and m_peer cleared first, so that the pin already counts as unconnected
  // by the time the peer is released and the filter told.
  IPin* peer = m_peer;
  m_peer = nullptr;
  m_type = CMediaType();
  // Must run before m_peerIsOwn is cleared. A description made from an outside connection ends
  // with it, while one set on a splitter's output stays with the pin.
  if (m_direction == PINDIR_INPUT && !m_peerIsOwn) m_hasStream = false;
  m_peerIsOwn = false;
  DropAllocator();
  peer->Release();
  // With the peer gone, a splitter reacts to this by dropping its output pins.
  if (m_direction == PINDIR_INPUT) m_filter->InputChanged(*this);
  return S_OK;
}

STDMETHODIMP MediaPin::ConnectedTo(IPin** pin) {
  if (!pin) return E_POINTER;
  *pin = m_peer;
  if (!m_peer) return VFW_E_NOT_CONNECTED;
  m_peer->AddRef();
  return S_OK;
}

STDMETHODIMP MediaPin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  if (!m_peer) {
    // A zeroed type has no format block, so a caller that frees it regardless of the result does
    // no harm.
    std::memset(type, 0, sizeof *type);
    return VFW_E_NOT_CONNECTED;
  }
  return CopyMediaType(type, &m_type);
}

// The filter in the answer carries a reference that the caller must release, as FindPin does.
STDMETHODIMP MediaPin::QueryPinInfo(PIN_INFO* info) {
  if (!info) return E_POINTER;
  info->pFilter = m_filter;
  m_filter->AddRef();
  info->dir = m_direction;
  CopyName(info->achName, MAX_PIN_NAME, m_name);
  return S_OK;
}

STDMETHODIMP MediaPin::QueryDirection(PIN_DIRECTION* direction) {
  if (!direction) return E_POINTER;
  *direction = m_direction;
  return S_OK;
}

// An input goes by the class table, an output by what it offers at the moment. Neither looks at
// the format block, so a type that differs only in picture size is accepted.
STDMETHODIMP MediaPin::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  if (m_direction == PINDIR_INPUT) return m_filter->Accepts(*type) ? S_OK : S_FALSE;
  for (const CMediaType& offered : OfferedTypes())
    if (offered.majortype == type->majortype && offered.subtype == type->subtype) return S_OK;
  return S_FALSE;
}

STDMETHODIMP MediaPin::EnumMediaTypes(IEnumMediaTypes** types) {
  if (!types) return E_POINTER;
  std::vector<CMediaType> list;
  if (m_direction == PINDIR_OUTPUT) {
    list = OfferedTypes();
  } else if (const FilterClass* entry = FindClass(m_filter->ClassId())) {
    for (const TypePair& pair : entry->inputs) {
      CMediaType type(&pair.major);
      type.SetSubtype(&pair.subtype);
      list.push_back(type);
    }
  }
  *types = new Enumerator<IEnumMediaTypes, AM_MEDIA_TYPE, CMediaType>(std::move(list));
  return S_OK;
}

// ---- filters ----

MediaFilter::MediaFilter(const CLSID& clsid, FilterRole role) : m_clsid(clsid), m_role(role) {
  switch (role) {
    case FilterRole::FileSource:
      m_pins.push_back(std::make_unique<MediaPin>(this, PINDIR_OUTPUT, u"Output", 0));
      break;
    // Only the input exists at first, and InputChanged adds the outputs. It must stay at position
    // 0, because InputChanged takes everything after it for an output.
    case FilterRole::Splitter:
      m_pins.push_back(std::make_unique<MediaPin>(this, PINDIR_INPUT, u"Input", 0));
      break;
    case FilterRole::VideoDecoder:
    case FilterRole::AudioDecoder:
      m_pins.push_back(std::make_unique<MediaPin>(this, PINDIR_INPUT, u"XForm In", 0));
      m_pins.push_back(std::make_unique<MediaPin>(this, PINDIR_OUTPUT, u"XForm Out", 0));
      break;
    case FilterRole::AudioDiscard:
    case FilterRole::AudioRenderer:
      m_pins.push_back(std::make_unique<MediaPin>(this, PINDIR_INPUT, u"Audio Input pin (rendered)", 0));
      break;
    case FilterRole::VideoRenderer:
      m_pins.push_back(std::make_unique<MediaPin>(this, PINDIR_INPUT, u"Input", 0));
      break;
    // One input to begin with; InputChanged adds another whenever the last free one is taken.
    case FilterRole::AviMux:
      m_pins.push_back(std::make_unique<MediaPin>(this, PINDIR_OUTPUT, u"AVI Out", 0));
      m_pins.push_back(std::make_unique<MediaPin>(this, PINDIR_INPUT, u"Input 01", 0));
      break;
    case FilterRole::FileWriter:
      m_pins.push_back(std::make_unique<MediaPin>(this, PINDIR_INPUT, u"in", 0));
      break;
    case FilterRole::SmartTee:
      m_pins.push_back(std::make_unique<MediaPin>(this, PINDIR_INPUT, u"Input", 0));
      m_pins.push_back(std::make_unique<MediaPin>(this, PINDIR_OUTPUT, u"Capture", 0));
      // The index counts pins of the same direction, so the second output gets 1 although it is
      // the third pin.
      m_pins.push_back(std::make_unique<MediaPin>(this, PINDIR_OUTPUT, u"Preview", 1));
      m_pins[1]->SetCategory(PIN_CATEGORY_CAPTURE);
      m_pins[2]->SetCategory(PIN_CATEGORY_PREVIEW);
      break;
    case FilterRole::VideoEncoder:
    case FilterRole::AudioEncoder:
      m_pins.push_back(std::make_unique<MediaPin>(this, PINDIR_INPUT, u"Input", 0));
      m_pins.push_back(std::make_unique<MediaPin>(this, PINDIR_OUTPUT, u"Output", 0));
      break;
    // Their pins depend on the device and are added through AddPin.
    case FilterRole::VideoCapture:  // pins of the device, made by the capture side
    case FilterRole::AudioCapture:
    case FilterRole::Crossbar:
      break;
  }
}

MediaFilter::~MediaFilter() {
  for (auto& pin : m_pins) {
    // Pins hold their peers; the peers' references to these pins ended with the graph's disconnection.
    IPin* peer = pin->Peer();
    if (peer) pin->Disconnect();
  }
}

STDMETHODIMP MediaFilter::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == kFilterInternal) {
    *object = this;
    return S_OK;
  }
  if (riid == IID_IUnknown || riid == __uuidof(IBaseFilter)) {
    return GetInterface(static_cast<IBaseFilter*>(this), object);
  }
  // Settings are offered for this one splitter class; the other splitters have the same role, so
  // the class identifier has to be tested.
  if (riid == __uuidof(IMpeg2SplitterSettings) && m_clsid == CLSID_MPEG2StreamSplitter) {
    return GetInterface(static_cast<IMpeg2SplitterSettings*>(&m_settings), object);
  }
  if (m_role == FilterRole::AviMux) {
    if (riid == __uuidof(IConfigAviMux)) return GetInterface(static_cast<IConfigAviMux*>(&m_aviSettings), object);
    if (riid == __uuidof(IConfigInterleaving))
      return GetInterface(static_cast<IConfigInterleaving*>(&m_aviSettings), object);
  }
  if (m_role == FilterRole::VideoRenderer && riid == __uuidof(IVMRAspectRatioControl))
    return GetInterface(static_cast<IVMRAspectRatioControl*>(&m_aspect), object);
  if (m_role == FilterRole::FileWriter) {
    if (riid == __uuidof(IFileSinkFilter)) return GetInterface(static_cast<IFileSinkFilter*>(&m_fileSink), object);
    if (riid == __uuidof(IFileSinkFilter2)) return GetInterface(static_cast<IFileSinkFilter2*>(&m_fileSink), object);
  }
  if (m_extension) return m_extension->Query(riid, object);
  *object = nullptr;
  return E_NOINTERFACE;
}

// The value -1 stands for no master stream. There is no upper check against the inputs, whose
// number changes as streams are connected.
STDMETHODIMP MediaFilter::AviSettings::SetMasterStream(LONG stream) {
  if (stream < -1) return E_INVALIDARG;
  m_master = stream;
  return S_OK;
}
STDMETHODIMP MediaFilter::AviSettings::GetMasterStream(LONG* stream) {
  if (!stream) return E_POINTER;
  *stream = m_master;
  return S_OK;
}
STDMETHODIMP MediaFilter::AviSettings::SetOutputCompatibilityIndex(BOOL oldIndex) {
  m_oldIndex = oldIndex;
  return S_OK;
}
STDMETHODIMP MediaFilter::AviSettings::GetOutputCompatibilityIndex(BOOL* oldIndex) {
  if (!oldIndex) return E_POINTER;
  *oldIndex = m_oldIndex;
  return S_OK;
}
STDMETHODIMP MediaFilter::AviSettings::put_Mode(InterleavingMode mode) {
  // A plain range test suffices because the modes are consecutive values from INTERLEAVE_NONE to
  // INTERLEAVE_NONE_BUFFERED.
  if (mode < INTERLEAVE_NONE || mode > INTERLEAVE_NONE_BUFFERED) return E_INVALIDARG;
  m_mode = mode;
  return S_OK;
}
STDMETHODIMP MediaFilter::AviSettings::get_Mode(InterleavingMode* mode) {
  if (!mode) return E_POINTER;
  *mode = m_mode;
  return S_OK;
}
// Either pointer may be null, which leaves that value as it was. Both are in units of 100
// nanoseconds, so one second is 10000000.
STDMETHODIMP MediaFilter::AviSettings::put_Interleaving(const REFERENCE_TIME* leaving, const REFERENCE_TIME* preroll) {
  if (leaving) m_leaving = *leaving;
  if (preroll) m_preroll = *preroll;
  return S_OK;
}
STDMETHODIMP MediaFilter::AviSettings::get_Interleaving(REFERENCE_TIME* leaving, REFERENCE_TIME* preroll) {
  if (!leaving || !preroll) return E_POINTER;
  *leaving = m_leaving;
  *preroll = m_preroll;
  return S_OK;
}

STDMETHODIMP MediaFilter::AspectControl::GetAspectRatioMode(LPDWORD mode) {
  if (!mode) return E_POINTER;
  *mode = m_filter->m_letterBox ? VMR_ARMODE_LETTER_BOX : VMR_ARMODE_NONE;
  return S_OK;
}
// Only these two modes are known, and they come down to one flag on the filter; any other value is
// refused and leaves the flag unchanged.
STDMETHODIMP MediaFilter::AspectControl::SetAspectRatioMode(DWORD mode) {
  if (mode != VMR_ARMODE_NONE && mode != VMR_ARMODE_LETTER_BOX) return E_INVALIDARG;
  m_filter->m_letterBox = mode == VMR_ARMODE_LETTER_BOX;
  return S_OK;
}

// Just notes the name, and only while the filter is stopped. The file is not touched, and whether
// it may be written is tested by CheckOutputFile.
STDMETHODIMP MediaFilter::FileSink::SetFileName(LPCWSTR fileName, const AM_MEDIA_TYPE*) {
  if (!fileName) return E_POINTER;
  if (m_filter->m_state != State_Stopped) return VFW_E_NOT_STOPPED;
  m_filter->m_fileName = fileName;
  return S_OK;
}
// The caller receives a copy and frees it with CoTaskMemFree. Without a name the call fails and
// leaves a null pointer.
STDMETHODIMP MediaFilter::FileSink::GetCurFile(LPWSTR* fileName, AM_MEDIA_TYPE* type) {
  if (!fileName) return E_POINTER;
  *fileName = nullptr;
  if (m_filter->m_fileName.empty()) return E_FAIL;
  // The terminating zero is counted in: a name of 5 characters needs 6 * 2 = 12 bytes.
  const size_t bytes = (m_filter->m_fileName.size() + 1) * sizeof(WCHAR);
  *fileName = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (!*fileName) return E_OUTOFMEMORY;
  std::memcpy(*fileName, m_filter->m_fileName.c_str(), bytes);
  if (type) {
    CMediaType stream(&MEDIATYPE_Stream);
    stream.SetSubtype(&MEDIASUBTYPE_Avi);
    return CopyMediaType(type, &stream);
  }
  return S_OK;
}
STDMETHODIMP MediaFilter::FileSink::SetMode(DWORD flags) {
  // Any bit other than the overwrite flag is refused, and the old mode stays.
  if (flags & ~static_cast<DWORD>(AM_FILE_OVERWRITE)) return E_INVALIDARG;
  m_mode = flags;
  return S_OK;
}
STDMETHODIMP MediaFilter::FileSink::GetMode(DWORD* flags) {
  if (!flags) return E_POINTER;
  *flags = m_mode;
  return S_OK;
}

// Tests whether writing may begin, without creating anything. Filters of other roles pass, so it
// can be called on any filter of a graph.
HRESULT MediaFilter::CheckOutputFile() const {
  if (m_role != FilterRole::FileWriter) return S_OK;
  const std::string path = NativeFileName();
  if (path.empty()) return E_FAIL;
  std::error_code error;
  // The form with an error code does not throw; a path that cannot be examined counts as not
  // existing here.
  if (!(m_fileSink.Mode() & AM_FILE_OVERWRITE) && std::filesystem::exists(path, error))
    return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
  return S_OK;
}

// An empty result stands both for no name set and for a name that could not be mapped to a path;
// CheckOutputFile treats the two alike.
std::string MediaFilter::NativeFileName() const {
  std::string native;
  if (m_fileName.empty() || !NativePath(Utf16ToCp1252(m_fileName.c_str()).c_str(), &native, true)) return std::string();
  return native;
}

STDMETHODIMP MediaFilter::Settings::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == __uuidof(IMpeg2SplitterSettings)) {
    return GetInterface(static_cast<IMpeg2SplitterSettings*>(this), object);
  }
  return m_filter->QueryInterface(riid, object);  // one identity with the filter
}

// The pipeline's demuxer reads a stored file and a stream that grows while it plays alike (the source
// decides how far it can read), so either mode is taken as it is.
STDMETHODIMP MediaFilter::Settings::SetStreamMode(LONG value) {
  if (value != 0 && value != 1) return E_INVALIDARG;
  return S_OK;
}

STDMETHODIMP_(ULONG) MediaFilter::AddRef() { return ++m_refs; }
STDMETHODIMP_(ULONG) MediaFilter::Release() {
  // The count is kept in a local variable because the members are gone after the delete.
  ULONG refs = --m_refs;
  if (refs == 0) delete this;
  return refs;
}

STDMETHODIMP MediaFilter::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = m_clsid;
  return S_OK;
}

// A standard filter plays as part of its graph's pipeline: the graph changes the state of all of them
// together, so the filter's own state calls only record what the graph set.
STDMETHODIMP MediaFilter::Stop() {
  m_state = State_Stopped;
  return S_OK;
}
STDMETHODIMP MediaFilter::Pause() {
  m_state = State_Paused;
  return S_OK;
}
STDMETHODIMP MediaFilter::Run(REFERENCE_TIME) {
  m_state = State_Running;
  return S_OK;
}
STDMETHODIMP MediaFilter::GetState(DWORD, FILTER_STATE* state) {
  if (!state) return E_POINTER;
  *state = m_state;
  return S_OK;
}

// The pointers carry no references and are good for as long as the filter lives; a later change of
// the pins does not show in the list.
std::vector<MediaPin*> MediaFilter::Pins() const {
  std::vector<MediaPin*> pins;
  for (const auto& pin : m_pins) pins.push_back(pin.get());
  return pins;
}

// The first input in pin order, which for the AVI multiplexer is just one of several. Null for
// filters without inputs, such as a file source.
MediaPin* MediaFilter::InputPin() const {
  for (const auto& pin : m_pins)
    if (pin->Direction() == PINDIR_INPUT) return pin.get();
  return nullptr;
}

// Lists the pins of this moment: those a splitter or multiplexer adds later do not appear in it.
STDMETHODIMP MediaFilter::EnumPins(IEnumPins** pins) {
  if (!pins) return E_POINTER;
  std::vector<IPin*> list;
  for (const auto& pin : m_pins) list.push_back(pin.get());
  *pins = new Enumerator<IEnumPins, IPin, CComPtr<IPin>>(Held(list));
  return S_OK;
}

// Pins are found by the name that QueryPinInfo shows, and the first match wins. The pin comes with
// a reference for the caller.
STDMETHODIMP MediaFilter::FindPin(LPCWSTR id, IPin** pin) {
  if (!id || !pin) return E_POINTER;
  *pin = nullptr;
  for (const auto& candidate : m_pins) {
    PIN_INFO info;
    candidate->QueryPinInfo(&info);
    // QueryPinInfo added a reference to this filter, which would otherwise keep it alive for good.
    info.pFilter->Release();
    if (std::u16string(info.achName) == id) {
      *pin = candidate.get();
      candidate->AddRef();
      return S_OK;
    }
  }
  return VFW_E_NOT_FOUND;
}

STDMETHODIMP MediaFilter::QueryFilterInfo(FILTER_INFO* info) {
  if (!info) return E_POINTER;
  CopyName(info->achName, MAX_FILTER_NAME, m_name);
  info->pGraph = m_graph;
  if (m_graph) m_graph->AddRef();
  return S_OK;
}

// A null graph is how a filter is told that it has left; a null name clears the old one.
STDMETHODIMP MediaFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  m_graph = graph;
  m_name = name ? std::u16string(name) : std::u16string();
  return S_OK;
}

bool MediaFilter::Accepts(const AM_MEDIA_TYPE& type) const { return ClassAccepts(m_clsid, type); }

// What an output offers right now, which Connect proposes and QueryAccept checks against. An empty
// list means that the type is not known yet or that the role has no outputs.
std::vector<CMediaType> MediaFilter::OutputTypes(const MediaPin& output) const {
  switch (m_role) {
    case FilterRole::FileSource:
      return {m_source.type};
    case FilterRole::Splitter: {
      const StreamInfo* stream = output.Stream();
      if (!stream) return {};
      return {stream->type};
    }
    case FilterRole::VideoDecoder:
    case FilterRole::AudioDecoder: {
      MediaPin* input = InputPin();
      // Without a connected input there is no stream to decode, so nothing is offered.
      const StreamInfo* stream = input && input->Peer() ? input->Stream() : nullptr;
      if (!stream) return {};
      return {DecodedType(*stream)};
    }
    case FilterRole::AviMux: {
      CMediaType file(&MEDIATYPE_Stream);
      file.SetSubtype(&MEDIASUBTYPE_Avi);
      return {file};
    }
    case FilterRole::VideoCapture:
    case FilterRole::AudioCapture:
      // SetCapture must have run before the pins of a capture filter are asked for their types.
      return {m_capture->format};
    case FilterRole::Crossbar:
      return {CMediaType(&MEDIATYPE_AnalogVideo)};
    case FilterRole::SmartTee:
    case FilterRole::VideoEncoder:
    case FilterRole::AudioEncoder: {
      MediaPin* input = InputPin();
      if (!input || !input->Peer()) return {};
      // The tee hands its input type on unchanged, while an encoder derives a compressed type from
      // it according to its class.
      return {m_role == FilterRole::SmartTee ? input->Type() : EncodedType(m_clsid, input->Type())};
    }
    default:
      return {};
  }
}

// Numbers the pin among those of its direction: with one input and two outputs, a new output gets
// index 2. The returned pointer stays valid when the list grows, because the list holds pointers
// to the pins.
MediaPin* MediaFilter::AddPin(PIN_DIRECTION direction, std::u16string name) {
  int index = 0;
  for (const auto& pin : m_pins) index += pin->Direction() == direction;
  m_pins.push_back(std::make_unique<MediaPin>(this, direction, std::move(name), index));
  return m_pins.back().get();
}

void MediaFilter::SetCapture(std::unique_ptr<CaptureState> capture) { m_capture = std::move(capture); }

// To be called before the source's output is connected, since a splitter reads the streams once,
// at the moment its input is connected.
void MediaFilter::SetSource(std::string path, SourceInfo info) {
  m_path = std::move(path);
  m_source = std::move(info);
}

// Called by an input pin after its connection was made or broken, which it tells apart by the
// pin's peer. Only the AVI multiplexer and the splitters change their pins in answer.
void MediaFilter::InputChanged(const MediaPin& input) {
  if (m_role == FilterRole::AviMux) {
    // One stream per input: a free input is always there for the next one.
    int inputs = 0;
    bool free = false;
    for (const auto& pin : m_pins) {
      if (pin->Direction() != PINDIR_INPUT) continue;
      ++inputs;
      free = free || !pin->Peer();
    }
    // A disconnected input simply counts as free again, so pins are added but not removed. When
    // the only input is taken, inputs is 1 and the new pin is called Input 02 with index 1.
    if (!free) {
      char16_t name[] = u"Input 00";
      name[6] = static_cast<char16_t>(u'0' + (inputs + 1) / 10 % 10);
      name[7] = static_cast<char16_t>(u'0' + (inputs + 1) % 10);
      m_pins.push_back(std::make_unique<MediaPin>(this, PINDIR_INPUT, name, inputs));
    }
    return;
  }
  if (m_role != FilterRole::Splitter) return;
  // Output pins follow the file: dropped (disconnected first) when the input goes, made from the source's
  // streams, video first, when it comes. The pin order (video 0, audio 1) is what players rely on.
  for (size_t i = 1; i < m_pins.size(); ++i) {
    // Disconnect works on one side only, so both ends are called. The peer goes first, while this
    // pin still holds the reference that keeps it alive.
    if (IPin* peer = m_pins[i]->Peer()) {
      peer->Disconnect();
      m_pins[i]->Disconnect();
    }
  }
  // Callers may still hold the old pins (their references are the filter's): they stay alive, unconnected,
  // as long as the filter.
  for (size_t i = 1; i < m_pins.size(); ++i) m_retired.push_back(std::move(m_pins[i]));
  // The entries moved above are empty now; cutting the list to the input removes them before new
  // outputs are appended.
  m_pins.resize(1);
  m_source = SourceInfo();  // what a pull source of the base classes gave before
  if (!input.Peer()) return;
  MediaPin* peer = AsMediaPin(input.Peer());
  if (!peer) {
    // A pull source of the base classes: what it holds is read through its pin.
    CComPtr<IAsyncReader> reader;
    // If the source cannot be read or recognised, the input stays connected but the splitter has
    // no outputs.
    if (FAILED(input.Peer()->QueryInterface(__uuidof(IAsyncReader), reinterpret_cast<void**>(&reader))) ||
        FAILED(Backend().ProbeReader(reader, *this, &m_source)))
      return;
  }
  // A source of the library knows its streams already, and they are read from its filter; for any
  // other the result of the probe is used.
  const SourceInfo& source = peer ? peer->Filter()->Source() : m_source;
  int outputs = 0;
  // The first pass takes the video streams and the second the rest. A file with audio, video,
  // audio gives outputs 0 for the video and 1 and 2 for the two audio streams, in file order.
  for (int pass = 0; pass < 2; ++pass) {
    for (const StreamInfo& stream : source.streams) {
      if (stream.video != (pass == 0)) continue;
      std::u16string name = m_clsid == CLSID_AviSplitter ? std::u16string(u"Stream 0") + char16_t(u'0' + outputs)
                            : stream.video                ? std::u16string(u"Video")
                                                          : std::u16string(u"Audio");
      if (!stream.video && stream.index > 0) name += char16_t(u'0' + stream.index % 10);
      auto pin = std::make_unique<MediaPin>(this, PINDIR_OUTPUT, name, outputs++);
      // With its own description the output can answer Stream() and offer a type by itself.
      pin->SetStream(stream);
      m_pins.push_back(std::move(pin));
    }
  }
}

// The number of bytes a growing source has ready, or -1 when the source is not live or cannot be
// asked.
LONGLONG MediaFilter::LiveBytes() const {
  MediaPin* input = InputPin();
  CComPtr<IAsyncReader> reader;
  if (!m_source.live || !input || !input->Peer() ||
      FAILED(input->Peer()->QueryInterface(__uuidof(IAsyncReader), reinterpret_cast<void**>(&reader))))
    return -1;
  LONGLONG total = 0, available = 0;
  reader->Length(&total, &available);
  // Keeps a negative length from being mistaken for the -1 above; a failed Length call leaves 0.
  return std::max<LONGLONG>(available, 0);
}

// The counterpart of AsMediaPin for filters: null for a null pointer or a foreign filter, and no
// reference added.
MediaFilter* AsMediaFilter(IBaseFilter* filter) {
  void* inner = nullptr;
  if (!filter || FAILED(filter->QueryInterface(kFilterInternal, &inner))) return nullptr;
  return static_cast<MediaFilter*>(inner);
}

MediaPin* AsMediaPinOf(IPin* pin) { return AsMediaPin(pin); }

// Looks at the major type and subtype alone. An unknown class accepts nothing.
bool ClassAccepts(REFCLSID clsid, const AM_MEDIA_TYPE& type) {
  const FilterClass* entry = FindClass(clsid);
  if (!entry) return false;
  for (const TypePair& pair : entry->inputs)
    if (pair.major == type.majortype && pair.subtype == type.subtype) return true;
  return false;
}

// The enumerator takes its own references, so the caller's pointers need to be valid only during
// this call.
IEnumFilters* MakeFilterEnumerator(std::vector<IBaseFilter*> filters) {
  return new Enumerator<IEnumFilters, IBaseFilter, CComPtr<IBaseFilter>>(Held(filters));
}

IEnumPins* MakePinEnumerator(std::vector<IPin*> pins) {
  return new Enumerator<IEnumPins, IPin, CComPtr<IPin>>(Held(pins));
}

IEnumMediaTypes* MakeTypeEnumerator(std::vector<CMediaType> types) {
  return new Enumerator<IEnumMediaTypes, AM_MEDIA_TYPE, CMediaType>(std::move(types));
}

// Creates a filter if the class is in the table and the backend can provide it. On failure the
// result is null, set before anything can go wrong.
HRESULT CreateStandardFilter(REFCLSID clsid, MediaFilter** filter) {
  *filter = nullptr;
  const FilterClass* entry = FindClass(clsid);
  if (!entry) return CLASS_E_CLASSNOTAVAILABLE;
  HRESULT hr = Backend().CanCreate(clsid);
  if (FAILED(hr)) return hr;
  *filter = new MediaFilter(clsid, entry->role);
  return S_OK;
}

// Worked out once from the table, in its order, so a change to a row's flag is enough to add or
// remove a class here.
const std::vector<CLSID>& AutomaticFilterClasses() {
  static const std::vector<CLSID> classes = [] {
    std::vector<CLSID> list;
    for (const FilterClass& entry : Classes())
      if (entry.automatic) list.push_back(entry.clsid);
    return list;
  }();
  return classes;
}

// An empty result means that no file was given or that its name could not be mapped to a native
// path.
std::string NativeFilePath(LPCWSTR file) {
  std::string native;
  if (!file || !NativePath(Utf16ToCp1252(file).c_str(), &native)) return std::string();
  return native;
}

std::u16string WideFromAscii(const char* text) {
  std::u16string out;
  // The step through unsigned char prevents sign extension: byte 0xE9 becomes U+00E9, not U+FFE9.
  for (; *text; ++text) out += static_cast<char16_t>(static_cast<unsigned char>(*text));
  return out;
}

}  // namespace platform::media
