/*
 * Records two capture streams into numbered AVI files through a second filter graph. Each input
 * pin keeps a reference to a sample, or a copy, and puts it into one queue ordered by start time.
 * A worker thread takes the earliest, offers it to the sample callback, and hands the reference
 * through the stream's link to that graph's media source. At a video sync sample past the file
 * duration the worker ends the streams, waits for the file to be finished and starts the next. The
 * filter lock guards the queue and the frame counters; the callback mutex is held around the
 * callbacks.
 */
#include "videolink/record/dsstreamctlr.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/base/encoding.h"
#include "platform/base/systime.h"
#include "videolink/record/dshowrecorder.h"
#include "videolink/record/graphrot.h"

namespace {

// Requests of the worker.
constexpr DWORD kFinish = 1;

// Little-endian fields of the 32-bit records of the network stream messages.
BYTE* Put32(BYTE* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(value >> (8 * i));
  return at + 4;
}
BYTE* Put64(BYTE* at, uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<BYTE>(value >> (8 * i));
  return at + 8;
}
BYTE* PutGuid(BYTE* at, const GUID& guid) {
  at = Put32(at, guid.Data1);
  *at++ = static_cast<BYTE>(guid.Data2);
  *at++ = static_cast<BYTE>(guid.Data2 >> 8);
  *at++ = static_cast<BYTE>(guid.Data3);
  *at++ = static_cast<BYTE>(guid.Data3 >> 8);
  std::memcpy(at, guid.Data4, 8);
  return at + 8;
}
// The AM_MEDIA_TYPE record and its format block; the pointer fields are 0.
BYTE* PutMediaType(BYTE* at, const CMediaType& type) {
  // The fixed part comes to 72 bytes: three GUIDs of 16 and six 32-bit fields. SendFormatHeader
  // reckons with kNetMediaTypeBytes for it, so a field added here must be counted there too.
  at = PutGuid(at, type.majortype);
  at = PutGuid(at, type.subtype);
  at = Put32(at, static_cast<uint32_t>(type.bFixedSizeSamples));
  at = Put32(at, static_cast<uint32_t>(type.bTemporalCompression));
  at = Put32(at, type.lSampleSize);
  at = PutGuid(at, type.formattype);
  at = Put32(at, 0);
  at = Put32(at, type.pbFormat ? type.cbFormat : 0);
  at = Put32(at, 0);
  if (type.pbFormat && type.cbFormat) std::memcpy(at, type.pbFormat, type.cbFormat);
  return at + (type.pbFormat ? type.cbFormat : 0);
}

std::u16string Widened(const char* text) { return platform::Cp1252ToUtf16(text ? text : ""); }

}  // namespace

// ---- allocator ----

STDMETHODIMP CDSStreamCtlrAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
  if (!request || !actual) return E_POINTER;
  if (request->cbBuffer < 0) return E_FAIL;
  ALLOCATOR_PROPERTIES raised = *request;
  if (raised.cBuffers < m_minimumBuffers) raised.cBuffers = m_minimumBuffers;
  // The sum is made in 64 bits, and the limit is divided instead of the product being formed, so
  // neither step can overflow. A pool of exactly the limit still passes.
  const ULONGLONG stride = static_cast<ULONGLONG>(raised.cbBuffer) + static_cast<ULONGLONG>(std::max<LONG>(raised.cbPrefix, 0));
  if (raised.cBuffers > 0 && stride > kLargestPoolBytes / static_cast<ULONGLONG>(raised.cBuffers)) return E_OUTOFMEMORY;
  return CMemAllocator::SetProperties(&raised, actual);
}

// ---- input pins ----

CDSStreamCtlrInpPin::CDSStreamCtlrInpPin(const char* objectName, CDSStreamCtlr* filter, CCritSec* lock,
                                         HRESULT* result, LPCWSTR name, const GUID& majorType, int minimumBuffers)
    : CBaseInputPin(objectName, filter, lock, result, name),
      m_pCtlr(filter),
      m_majorType(majorType),
      m_pOwnAllocator(new CDSStreamCtlrAllocator(minimumBuffers, this)),
      m_minimumBuffers(minimumBuffers) {
  m_mt.InitMediaType();
  m_mt.SetType(&majorType);
}

CDSStreamCtlrInpPin::~CDSStreamCtlrInpPin() {
  m_pOwnAllocator->Decommit();
  m_pOwnAllocator->Release();
}

HRESULT CDSStreamCtlrInpPin::CheckMediaType(const CMediaType* type) {
  if (!type) return E_POINTER;
  return type->majortype == m_majorType ? S_OK : S_FALSE;
}

// Accepting the capture's type also connects the matching source in the file graph, so the source
// offers the very type the capture delivers.
HRESULT CDSStreamCtlrInpPin::SetMediaType(const CMediaType* type) {
  HRESULT hr = CBaseInputPin::SetMediaType(type);
  if (FAILED(hr)) return hr;
  return m_pCtlr->ConnectSourceForType(type);
}

// The pin proposes no format of its own.
HRESULT CDSStreamCtlrInpPin::GetMediaType(int position, CMediaType* type) {
  if (!type) return E_POINTER;
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  *type = CMediaType();  // frees a format block the caller's type held
  return S_OK;
}

STDMETHODIMP CDSStreamCtlrInpPin::GetAllocator(IMemAllocator** allocator) {
  if (!allocator) return E_POINTER;
  m_pOwnAllocator->AddRef();
  *allocator = m_pOwnAllocator;
  return S_OK;
}

STDMETHODIMP CDSStreamCtlrInpPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) {
  if (!allocator) return E_POINTER;
  // Direct use means that samples can be queued by reference, since they lie in this pin's own
  // pool. A read-only connection is excluded because Receive writes media times into the sample it
  // keeps; such samples, and those from another allocator, are copied.
  m_directUse = allocator == static_cast<IMemAllocator*>(m_pOwnAllocator) && !readOnly;
  // Without its pool the pin could queue nothing: the connection fails, and with it the recorder's build.
  const HRESULT committed = m_pOwnAllocator->Commit();
  if (FAILED(committed)) return committed;
  // Every sample this pin queues lies in a buffer of its own allocator (given to the upstream pin, or
  // copied into): the file graph's source of this stream takes delivery buffers that large.
  ALLOCATOR_PROPERTIES own{};
  m_pOwnAllocator->GetProperties(&own);
  m_pCtlr->SetLargestSample(m_majorType, own.cbBuffer);
  return CBaseInputPin::NotifyAllocator(allocator, readOnly);
}

STDMETHODIMP CDSStreamCtlrInpPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) {
  if (!properties) return E_POINTER;
  properties->cBuffers = m_minimumBuffers;
  return S_OK;
}

STDMETHODIMP CDSStreamCtlrInpPin::Receive(IMediaSample* sample) {
  CAutoLock lock(m_pLock);
  HRESULT result = CBaseInputPin::Receive(sample);
  if (result != S_OK) return result;
  IMediaSample* kept = nullptr;
  if (m_directUse) {
    sample->AddRef();
    kept = sample;
  } else {
    // This call must not wait. The thread holds the filter lock, and the worker needs that lock to
    // take samples off the queue, which is what lets pool buffers become free again; waiting here
    // could stop both.
    HRESULT hr = m_pOwnAllocator->GetBuffer(&kept, nullptr, nullptr, AM_GBF_NOWAIT);
    if (FAILED(hr)) return hr;  // the sample is lost
    hr = MediaSampleCopy(sample, kept);
    if (FAILED(hr)) {
      kept->Release();
      return hr;
    }
  }
  SampleRecord record{};
  record.kind = IsVideo() ? 1 : 0;
  record.sync = sample->IsSyncPoint() == S_OK;
  REFERENCE_TIME start = 0, stop = 0;
  HRESULT times = sample->GetTime(&start, &stop);
  // A sample without a time sorts as 0 and cannot open a new file, since that needs a start above
  // 0.
  record.start = times == S_OK || times == VFW_S_NO_STOP_TIME ? start : 0;
  record.sample = kept;

  if (IsVideo()) {
    ++m_frameCounter;
    if (m_firstVideoSample) {
      m_firstVideoSample = FALSE;
    } else {
      int notDropped = 0, dropped = 0;
      if (m_pCtlr->m_pOwner) m_pCtlr->m_pOwner->GetFrameCounts(&notDropped, &dropped);
      // The dropped count is a running total, so only its growth is added. With m_lastDropped 3, a
      // new total of 5 and a counter of 100, the counter becomes 102: it covers received and
      // dropped frames together.
      if (dropped > m_pCtlr->m_lastDropped) {
        m_frameCounter += dropped - m_pCtlr->m_lastDropped;
        m_pCtlr->m_lastDropped = dropped;
      }
      m_droppedTotal = dropped;
      // The media times carry counts, not times: 5 and 102 in the example above. ChangeFile reads
      // them back when this sample reaches the worker; by then the pin's own counters may have run
      // ahead by the samples still queued.
      LONGLONG mediaStart = m_droppedTotal, mediaStop = m_frameCounter;
      kept->SetMediaTime(&mediaStart, &mediaStop);
    }
  }
  // From here the kept reference belongs to the queue; whoever takes the record out must release
  // it or pass it on.
  m_pCtlr->QueueSample(&record);
  return result;
}

// ---- dummy pin ----

CDummyOutputPin::CDummyOutputPin(CBaseFilter* filter, CCritSec* lock, HRESULT* result)
    : CBaseOutputPin("Dummy Out", filter, lock, result, u"Dummy Out") {}

HRESULT CDummyOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
  if (!pin || !allocator) return E_POINTER;
  *allocator = nullptr;
  return S_OK;
}

HRESULT CDummyOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  if (!allocator || !request) return E_POINTER;
  request->cBuffers = 1;
  request->cbBuffer = 8096;
  ALLOCATOR_PROPERTIES actual{};
  HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  return actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
}

// ---- the filter ----

CDSStreamCtlr::CDSStreamCtlr(const char* basePath, LONGLONG fileDuration, int queueSize, HRESULT* result,
                             IUnknown* outer, CDShowRecorder* owner)
    : CBaseFilter(basePath ? basePath : "", outer, &m_filterLock, CLSID_DSStreamCtlr),
      m_fileDuration(fileDuration * UNITS),
      m_queueSize(queueSize),
      m_pOwner(owner) {
  // The worker lets more than queueSize samples gather before it takes one, and others wait in the
  // links, all of them holding pool buffers. A queue size of 12 gives 48 buffers in each pin's
  // pool and 48 in each link.
  const int buffers = 4 * queueSize;
  // A link buffer carries one sample reference: the pointer's bytes. A link without buffers would keep
  // the worker waiting for one for ever (a queue size of 0), so each has at least one.
  const int linkBuffers = std::max(buffers, 1);
  m_audioLink = std::make_unique<CKvIOLink>(linkBuffers, static_cast<int>(sizeof(IMediaSample*)));
  m_videoLink = std::make_unique<CKvIOLink>(linkBuffers, static_cast<int>(sizeof(IMediaSample*)));
  const std::u16string base = Widened(basePath);
  m_baseLength = static_cast<int>(std::min<size_t>(base.size(), 259));
  std::copy(base.begin(), base.begin() + m_baseLength, m_basePath);
  m_basePath[m_baseLength] = 0;
  m_scratch.reset(new BYTE[kNetScratchBytes]);
  HRESULT hr = S_OK;

  m_pVideoPin = new CDSStreamCtlrInpPin("Video In", this, &m_filterLock, &hr, u"Video In", MEDIATYPE_Video, buffers);
  if (SUCCEEDED(hr))
    m_pAudioPin = new CDSStreamCtlrInpPin("Audio In", this, &m_filterLock, &hr, u"Audio In", MEDIATYPE_Audio, buffers);
  HRESULT dummy = S_OK;
  m_pDummyPin = new CDummyOutputPin(this, &m_filterLock, &dummy);

  if (SUCCEEDED(hr))
    hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IGraphBuilder),
                          reinterpret_cast<void**>(&m_pFileGraph));
  if (SUCCEEDED(hr))
    hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, __uuidof(ICaptureGraphBuilder2),
                          reinterpret_cast<void**>(&m_pBuilder));
  if (SUCCEEDED(hr)) {
    // The builder needs the graph first: SetOutputFileName adds the multiplexer and the file
    // writer to it and connects them.
    m_pBuilder->SetFiltergraph(m_pFileGraph);
    const std::u16string first = std::u16string(m_basePath) + u"0.avi";
    hr = m_pBuilder->SetOutputFileName(&MEDIASUBTYPE_Avi, first.c_str(), &m_pMux, &m_pFileSink);
  }
  if (SUCCEEDED(hr)) {
    IFileSinkFilter2* sink2 = nullptr;
    if (SUCCEEDED(m_pMux->QueryInterface(__uuidof(IFileSinkFilter2), reinterpret_cast<void**>(&sink2))) ||
        SUCCEEDED(m_pFileSink->QueryInterface(__uuidof(IFileSinkFilter2), reinterpret_cast<void**>(&sink2)))) {
      sink2->SetMode(AM_FILE_OVERWRITE);
      sink2->Release();
    }
    IConfigAviMux* aviConfig = nullptr;
    if (SUCCEEDED(m_pMux->QueryInterface(__uuidof(IConfigAviMux), reinterpret_cast<void**>(&aviConfig)))) {
      aviConfig->SetMasterStream(1);  // the audio stream, whose pin is connected second
      aviConfig->SetOutputCompatibilityIndex(TRUE);
      aviConfig->Release();
    }
    IConfigInterleaving* interleaving = nullptr;
    if (SUCCEEDED(m_pMux->QueryInterface(__uuidof(IConfigInterleaving), reinterpret_cast<void**>(&interleaving)))) {
      InterleavingMode mode = INTERLEAVE_NONE;
      interleaving->get_Mode(&mode);
      interleaving->put_Mode(INTERLEAVE_NONE_BUFFERED);
      interleaving->Release();
    }
  }
  if (SUCCEEDED(hr)) {
    m_pVideoSource = new CDSMediaSource(nullptr, nullptr, &hr);
    if (SUCCEEDED(hr)) {
      m_pFileGraph->AddFilter(m_pVideoSource, u"Video Media Source 0");
      m_pVideoSource->SetLink(m_videoLink.get());
    }
  }
  if (SUCCEEDED(hr)) {
    m_pAudioSource = new CDSMediaSource("DSAudioSource", nullptr, &hr);
    if (SUCCEEDED(hr)) {
      m_pFileGraph->AddFilter(m_pAudioSource, u"Audio Media Source 0");
      m_pAudioSource->SetLink(m_audioLink.get());
    }
  }
  if (SUCCEEDED(hr)) {
    AddGraphToRot(m_pFileGraph, &m_rotRegistration);
    hr = m_pFileGraph->QueryInterface(__uuidof(IMediaControl), reinterpret_cast<void**>(&m_pControl));
  }
  if (SUCCEEDED(hr)) hr = m_pFileGraph->QueryInterface(__uuidof(IMediaEvent), reinterpret_cast<void**>(&m_pEvent));
  // The worker starts only when the graph, the links and the control interfaces it uses exist.
  if (SUCCEEDED(hr) && !Create()) hr = E_FAIL;

  m_callbackMutex = CreateMutex(nullptr, FALSE, nullptr);
  if (FAILED(hr)) {
    // The pointers are nulled along the way, so the destructor can go through the same steps again
    // and find nothing to release.
    ReleaseFileGraph();
    delete m_pVideoPin;
    m_pVideoPin = nullptr;
    delete m_pAudioPin;
    m_pAudioPin = nullptr;
  }
  if (result) *result = hr;
}

CDSStreamCtlr::~CDSStreamCtlr() {
  if (ThreadExists()) {
    // The worker answers one finish request and then ends, while ThreadExists stays true until
    // Close; a second request would wait for its reply for ever. Close waits for the thread, so
    // the steps below have the queue, the links and the graph to themselves.
    if (m_request == 0) CallWorker(kFinish);
    Close();
  }
  RemoveGraphFromRot(m_rotRegistration);
  // The file graph goes first, so that its sources no longer read the links. The samples still
  // held lie in buffers of the input pins' allocators, so links and queue are emptied before the
  // pins are deleted.
  ReleaseFileGraph();
  DropWhatIsLeft(m_audioLink.get());
  DropWhatIsLeft(m_videoLink.get());
  for (auto& entry : m_queue) entry.second.sample->Release();
  m_queue.clear();
  delete m_pVideoPin;
  delete m_pAudioPin;
  delete m_pDummyPin;
  if (m_callbackMutex) {
    if (m_pfnSampleCallback || m_pfnFileCallback) {
      WaitForSingleObject(m_callbackMutex, INFINITE);
      ReleaseMutex(m_callbackMutex);
    }
    CloseHandle(m_callbackMutex);
  }
}

CBasePin* CDSStreamCtlr::GetPin(int n) {
  CAutoLock lock(&m_filterLock);
  if (n == 0) return m_pVideoPin;
  if (n == 1) return m_pAudioPin;
  return nullptr;
}

const AMOVIESETUP_FILTER* CDSStreamCtlr::GetSetupData() {
  // This merit keeps the filter out of automatic graph building; it takes part only where it is
  // added explicitly.
  static const AMOVIESETUP_FILTER setup = {&CLSID_DSStreamCtlr, u"Stream Controller", MERIT_DO_NOT_USE, 0, nullptr};
  return &setup;
}

STDMETHODIMP CDSStreamCtlr::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_DSStreamCtlr;
  return S_OK;
}

STDMETHODIMP CDSStreamCtlr::Pause() {
  CAutoLock lock(&m_filterLock);
  HRESULT hr = CBaseFilter::Pause();
  if (SUCCEEDED(hr) && m_pControl) {
    // Pausing the file graph starts the source pins' threads. A failure is handed on, so the
    // capture graph learns that its samples would not be written.
    const HRESULT paused = m_pControl->Pause();
    if (FAILED(paused)) {
      DebugPrintf("DSStreamCtlr: the file graph could not be paused (0x%08x)\n", static_cast<unsigned>(paused));
      hr = paused;
    }
  }
  return hr;
}

STDMETHODIMP CDSStreamCtlr::Run(REFERENCE_TIME start) {
  if (m_pControl) {
    // An earlier pause left its notice in the queue; the next file change must wait for the completion of
    // the run that follows, not for that.
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    while (m_pEvent->GetEvent(&code, &p1, &p2, 0) == S_OK) m_pEvent->FreeEventParams(code, p1, p2);
    const HRESULT hr = m_pControl->Run();
    if (FAILED(hr)) {
      DebugPrintf("DSStreamCtlr: the file graph could not be run (0x%08x)\n", static_cast<unsigned>(hr));
      return hr;
    }
  }
  SendFormatHeader();
  return CBaseFilter::Run(start);
}

STDMETHODIMP CDSStreamCtlr::Stop() {
  // The call returns on the worker's reply, which comes before the worker closes the last file.
  // The wait for the thread's end is the Close in the destructor.
  StopWorker();
  return CBaseFilter::Stop();
}

void CDSStreamCtlr::StopWorker() {
  if (m_request == 0 && ThreadExists()) CallWorker(kFinish);
}

size_t CDSStreamCtlr::QueueLength() {
  CAutoLock lock(&m_filterLock);
  return m_queue.size();
}

void CDSStreamCtlr::QueueSample(SampleRecord* record) {
  // Sound and video arrive separately, and the start time puts them in order: a sound sample at
  // 350000 that arrives after a picture at 400000 is still taken first, if both are queued.
  CAutoLock lock(&m_filterLock);
  // Equal times go after those already there.
  m_queue.emplace(record->start, *record);
}

HRESULT CDSStreamCtlr::ConnectSourceForType(const CMediaType* type) {
  if (!type || !m_pFileGraph || !m_pBuilder) return S_OK;
  CDSMediaSource* source = SourceFor(type->majortype);
  if (!source) return S_OK;
  // The type must be stored before the connection is tried, because the source's pin checks the
  // proposed type against it.
  source->SetStreamType(type);
  IPin* input = nullptr;
  // This asks for the first input not yet connected, and the multiplexer adds a fresh one after
  // each connection. The order in which the capture pins connect therefore numbers the streams:
  // video first gives video 0 and sound 1, the master stream set in the constructor.
  HRESULT hr = m_pBuilder->FindPin(m_pMux, PINDIR_INPUT, nullptr, nullptr, TRUE, 0, &input);
  if (SUCCEEDED(hr)) {
    // With exactly the capture's type: the multiplexer's inputs offer bare types without format blocks,
    // which the source's pin (matching major types only) would otherwise take first.
    hr = m_pFileGraph->ConnectDirect(source->Pin(), input, type);
    input->Release();
  }
  // The capture connection stands whatever the file graph answers.
  if (FAILED(hr)) DebugPrintf("DSStreamCtlr: the media source could not be connected to the multiplexer (0x%08x)\n",
                              static_cast<unsigned>(hr));
  return S_OK;
}

CDSMediaSource* CDSStreamCtlr::SourceFor(const GUID& majorType) const {
  return majorType == MEDIATYPE_Video ? m_pVideoSource : majorType == MEDIATYPE_Audio ? m_pAudioSource : nullptr;
}

void CDSStreamCtlr::SetLargestSample(const GUID& majorType, LONG bytes) {
  if (CDSMediaSource* source = SourceFor(majorType)) source->SetLargestSample(bytes);
}

void CDSStreamCtlr::ReleaseFileGraph() {
  // Serves both the failed constructor and the destructor. The sources leave the graph before
  // their references are given up, and the graph itself is released last.
  for (CDSMediaSource** source : {&m_pVideoSource, &m_pAudioSource}) {
    if (!*source) continue;
    if (m_pFileGraph) m_pFileGraph->RemoveFilter(*source);
    (*source)->Release();
    *source = nullptr;
  }
  auto release = [](auto** object) {
    if (*object) (*object)->Release();
    *object = nullptr;
  };
  release(&m_pEvent);
  release(&m_pControl);
  release(&m_pMux);
  release(&m_pFileSink);
  release(&m_pBuilder);
  release(&m_pFileGraph);
}

void CDSStreamCtlr::SendMessage(BYTE type, size_t length) {
  // The callback takes the length as a 16-bit value, so anything above 65535 would arrive
  // shortened.
  if (length > 0xFFFF || length > static_cast<size_t>(kNetScratchBytes)) return;
  WaitForSingleObject(m_callbackMutex, INFINITE);
  if (m_pfnSampleCallback) m_pfnSampleCallback(type, static_cast<WORD>(length), m_scratch.get());
  ReleaseMutex(m_callbackMutex);
}

void CDSStreamCtlr::NetStreamSamples(SampleRecord* record) {
  if (!m_pfnSampleCallback) return;
  IMediaSample2* sample2 = nullptr;
  if (FAILED(record->sample->QueryInterface(__uuidof(IMediaSample2), reinterpret_cast<void**>(&sample2)))) return;
  AM_SAMPLE2_PROPERTIES props{};
  HRESULT hr = sample2->GetProperties(sizeof props, reinterpret_cast<BYTE*>(&props));
  BYTE* data = nullptr;
  if (SUCCEEDED(hr)) hr = sample2->GetPointer(&data);
  // The data pointer stays valid after this release, because the record holds its own reference to
  // the sample.
  sample2->Release();
  if (FAILED(hr) || !data) return;
  const LONG actual = record->sample->GetActualDataLength();
  const size_t length = kNetSampleBytes + static_cast<size_t>(std::max<LONG>(actual, 0));
  if (length > 0xFFFF || length > static_cast<size_t>(kNetScratchBytes)) {
    DebugPrintf("DSStreamCtlr: a sample of %d bytes is too large for a stream message and is not passed on\n",
                static_cast<int>(actual));
    return;
  }
  BYTE* at = m_scratch.get();
  // The fixed fields up to the data take 48 bytes: eight of 4 and two of 8. The length above
  // reckons with kNetSampleBytes for them, so the two must change together.
  at = Put32(at, kNetSampleBytes);
  at = Put32(at, props.dwTypeSpecificFlags);
  at = Put32(at, props.dwSampleFlags);
  at = Put32(at, static_cast<uint32_t>(actual));
  at = Put64(at, static_cast<uint64_t>(props.tStart));
  at = Put64(at, static_cast<uint64_t>(props.tStop));
  at = Put32(at, props.dwStreamId);
  at = Put32(at, 0);  // media type
  at = Put32(at, 0);  // buffer
  at = Put32(at, static_cast<uint32_t>(props.cbBuffer));
  if (actual > 0) std::memcpy(at, data, static_cast<size_t>(actual));
  SendMessage(record->kind == 1 ? 10 : 11, length);
}

void CDSStreamCtlr::SendFormatHeader() {
  if (!m_pfnSampleCallback || !m_pVideoSource || !m_pAudioSource) return;
  CMediaType video, audio;
  m_pVideoSource->GetStreamType(&video);
  m_pAudioSource->GetStreamType(&audio);
  // With an 88-byte video format and an 18-byte sound format, PutMediaType writes 72 + 88 + 72 +
  // 18 = 250 bytes. A type without a format block adds only its fixed part.
  const size_t length = 2 * kNetMediaTypeBytes + (video.pbFormat ? video.cbFormat : 0) +
                        (audio.pbFormat ? audio.cbFormat : 0);
  if (length > 0xFFFF || length > static_cast<size_t>(kNetScratchBytes)) {
    DebugPrintf("DSStreamCtlr: the format header of %u bytes is too large for a stream message\n",
                static_cast<unsigned>(length));
    return;
  }
  BYTE* at = PutMediaType(m_scratch.get(), video);
  PutMediaType(at, audio);
  SendMessage(0, length);
}

CKvIOLink* CDSStreamCtlr::LinkOf(int kind) const { return kind == 1 ? m_videoLink.get() : m_audioLink.get(); }

CDSMediaSourcePin* CDSStreamCtlr::SourcePinOf(int kind) const {
  CDSMediaSource* source = kind == 1 ? m_pVideoSource : m_pAudioSource;
  return source ? source->Pin() : nullptr;
}

LinkBuffer* CDSStreamCtlr::FreeBufferFor(int kind) {
  CDSMediaSourcePin* pin = SourcePinOf(kind);
  // The wait has no time limit, but it also ends when the source's thread goes idle; without that,
  // a file graph that stopped taking samples would hold the worker here. Null means that the
  // source takes nothing more. Without a source pin the link is only tried once.
  return pin ? LinkOf(kind)->GetFreeBufferUnless(pin->IdleEvent(), INFINITE) : LinkOf(kind)->GetFreeBuffer(0);
}

CDSMediaSourcePin* CDSStreamCtlr::ConnectedSource(int kind) const {
  CDSMediaSourcePin* pin = SourcePinOf(kind);
  return pin && pin->IsConnected() ? pin : nullptr;
}

int CDSStreamCtlr::DropWhatIsLeft(CKvIOLink* link) {
  int dropped = 0;
  // Call this only while no source thread reads the link, since both would take from it. Empty
  // end-of-stream buffers count as dropped too, which is how ChangeFile notices an end that was
  // not taken.
  while (LinkBuffer* buffer = link->GetUsedBuffer(0)) {
    IMediaSample* held = nullptr;
    if (buffer->code == 0 && buffer->length >= static_cast<int>(sizeof held)) {
      std::memcpy(&held, buffer->read, sizeof held);
      if (held) held->Release();
    }
    link->ReleaseBuffer(buffer);
    ++dropped;
  }
  return dropped;
}

void CDSStreamCtlr::Deliver(SampleRecord* record) {
  LinkBuffer* buffer = FreeBufferFor(record->kind);
  if (!buffer) {
    ++m_leftOut;  // the file graph takes nothing: the sample is not written
    record->sample->Release();
    return;
  }
  std::memcpy(buffer->data(), &record->sample, sizeof record->sample);
  buffer->length = static_cast<int>(sizeof record->sample);
  LinkOf(record->kind)->PutUsedBuffer(buffer);  // the sample's reference now travels with the buffer
}

void CDSStreamCtlr::ChangeFile(const SampleRecord* record, bool finish) {
  OAFilterState state = State_Stopped;
  // A paused graph counts as writing. When it is stopped, as after a failed Run, there is nothing
  // to finish: the closing steps and the file callback are skipped, but the file number still
  // moves on.
  m_pControl->GetState(0, &state);
  const bool writing = state != State_Stopped;
  if (writing) {
    // End of stream on both sources; the multiplexer then finishes the file. Each source's thread leaves
    // its loop once it took its end, or as soon as the multiplexer refuses a sample; what it left in its
    // link was not taken, and a graph that did not take both ends will not complete the file.
    // A source not connected to the multiplexer takes nothing and has no end to take.
    bool ended = true;
    for (int kind : {1, 0}) {
      CDSMediaSourcePin* source = ConnectedSource(kind);
      if (!source) continue;
      LinkBuffer* buffer = FreeBufferFor(kind);
      if (!buffer) {
        // No buffer means that this source left its loop early, so the multiplexer will not get a
        // regular end and the wait for completion below must be skipped.
        ended = false;
        continue;
      }
      buffer->length = 0;
      LinkOf(kind)->PutUsedBuffer(buffer);
    }
    // The waiting begins only after both ends were queued, so neither source is waited for while
    // the other still lacks its end.
    for (int kind : {1, 0})
      if (CDSMediaSourcePin* source = ConnectedSource(kind)) WaitForSingleObject(source->IdleEvent(), INFINITE);
    // This also leaves both links empty, so no sample or end meant for the closed file reaches the
    // next one.
    for (int kind : {1, 0})
      if (DropWhatIsLeft(LinkOf(kind)) > 0 && ConnectedSource(kind)) ended = false;
    if (m_leftOut > 0)
      DebugPrintf("DSStreamCtlr: %d samples of file %d were left out: the file graph took none\n", m_leftOut,
                  m_fileIndex);
    m_leftOut = 0;
    while (ended) {
      LONG code = 0;
      LONG_PTR p1 = 0, p2 = 0;
      if (m_pEvent->GetEvent(&code, &p1, &p2, INFINITE) != S_OK) continue;
      m_pEvent->FreeEventParams(code, p1, p2);
      // A graph that aborted has stopped itself: no completion will come.
      if (code == EC_COMPLETE || code == EC_PAUSED || code == EC_ERRORABORT) break;
    }
    if (!ended)
      DebugPrintf("DSStreamCtlr: the file graph stopped taking samples; file %d is closed with what it took\n",
                  m_fileIndex);
    m_pControl->Stop();
    // Stop may return before the graph has stopped. The file writer takes a new name only in a
    // stopped graph, so the state is asked for, up to 10 ms at a time, until it is.
    for (;;) {
      OAFilterState now = State_Running;
      if (m_pControl->GetState(10, &now) == S_OK && now == State_Stopped) break;
    }
  }

  // The closed file's counts: from the record's media times, else (no video record, or the first video
  // sample) the video pin's counters now.
  LONGLONG dropped = 0, frames = 0;
  if (!record || record->sample->GetMediaTime(&dropped, &frames) != S_OK) {
    CAutoLock lock(&m_filterLock);
    dropped = m_pVideoPin ? m_pVideoPin->DroppedTotal() : 0;
    frames = m_pVideoPin ? m_pVideoPin->FrameCounter() : 0;
  }
  if (writing && m_pfnFileCallback) {
    const std::u16string path = std::u16string(m_basePath) + platform::Cp1252ToUtf16(std::to_string(m_fileIndex)) + u".avi";
    const size_t slash = path.find_last_of(u"\\/");
    const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    WaitForSingleObject(m_callbackMutex, INFINITE);
    // The arguments are the frame count at the file's start, the frames dropped in it and its
    // frames in all. With m_prevFrameCounter 300, m_prevDropped 4 and media times of 6 and 610
    // they are 300, 2 and 310.
    if (m_pfnFileCallback) m_pfnFileCallback(m_prevFrameCounter, dropped - m_prevDropped, frames - m_prevFrameCounter, name.c_str());
    ReleaseMutex(m_callbackMutex);
  }
  m_prevDropped = dropped;
  m_prevFrameCounter = frames;
  ++m_fileIndex;
  if (!finish) {
    const std::u16string next = std::u16string(m_basePath) + platform::Cp1252ToUtf16(std::to_string(m_fileIndex)) + u".avi";
    m_pFileSink->SetFileName(next.c_str(), nullptr);
    // Notices left from the closed file are thrown away; a late one could otherwise end the next
    // change's wait for completion too early.
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    while (m_pEvent->GetEvent(&code, &p1, &p2, 0) == S_OK) m_pEvent->FreeEventParams(code, p1, p2);
    // A graph that does not run takes nothing: the samples until the next change are left out.
    const HRESULT hr = m_pControl->Run();
    if (FAILED(hr))
      DebugPrintf("DSStreamCtlr: the file graph could not be run for file %d (0x%08x)\n", m_fileIndex,
                  static_cast<unsigned>(hr));
  }
}

DWORD CDSStreamCtlr::ThreadProc() {
  REFERENCE_TIME nextChange = m_fileDuration;
  m_request = 0;
  for (;;) {
    DWORD request = 0;
    if (CheckRequest(&request)) {
      // Stored before the reply, so once CallWorker has returned, StopWorker and the destructor
      // see that the finish was already asked for.
      m_request = request;
      Reply(request);
    }
    const bool finish = m_request == kFinish;
    // Holding back m_queueSize samples gives late ones time to sort in: with 12, the worker takes
    // the earliest when a thirteenth is queued. Only this thread removes samples, so the queue
    // cannot shrink between this test and the taking below.
    if (!finish && QueueLength() <= static_cast<size_t>(m_queueSize)) {
      Sleep(5);
      continue;
    }
    SampleRecord record{};
    bool taken = false;
    {
      // The lock covers only the taking. The callbacks, the file change and the delivery can wait
      // for long, and the input pins need this lock to queue samples meanwhile.
      CAutoLock lock(&m_filterLock);
      while (!m_queue.empty()) {
        auto first = m_queue.begin();
        SampleRecord candidate = first->second;
        m_queue.erase(first);
        // At the finish only the first queued picture is looked for, because its media times give
        // the last file's counts. It is released and not written; what stays in the queue is
        // released by the destructor.
        if (!finish || candidate.kind == 1) {
          record = candidate;
          taken = true;
          break;
        }
        candidate.sample->Release();  // audio passed over at the finish
      }
    }
    if (taken) NetStreamSamples(&record);
    // A file changes only at a video sync sample, so the next one begins with a picture that can
    // be decoded alone. With 120 seconds, or 1,200,000,000 units, a sync sample at 1,203,000,000
    // opens the next file and sets nextChange to 2,403,000,000.
    const bool change = finish || (taken && record.kind == 1 && record.sync && record.start > 0 && record.start >= nextChange);
    if (change) {
      if (taken) nextChange = record.start + m_fileDuration;
      // The change comes before the delivery, which makes this picture the first sample of the new
      // file.
      ChangeFile(taken ? &record : nullptr, finish);
      if (finish) {
        if (taken) record.sample->Release();
        return 0;
      }
    }
    if (taken) Deliver(&record);
    Sleep(5);
  }
}
