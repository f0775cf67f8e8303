// The filter base classes: samples and their allocator, the base filter and pins, push sources with their
// streaming threads, and the pull source with its request queue.
#include "platform/media/baseclasses.h"

#include <algorithm>
#include <cstring>

#include "platform/base/thread.h"
#include "platform/media/internal/graphmodel.h"

namespace {

// A null name becomes an empty one; building a string from a null pointer is undefined.
std::u16string WideName(LPCWSTR name) { return name ? std::u16string(name) : std::u16string(); }

// The capacity counts characters, including the closing zero, and must be at least 1. A longer
// text is cut: 200 characters into room for 128 leave 127 and the zero.
void CopyWide(WCHAR* target, size_t capacity, const std::u16string& text) {
  size_t length = std::min(text.size(), capacity - 1);
  std::memcpy(target, text.data(), length * sizeof(WCHAR));
  target[length] = 0;
}

}  // namespace

// ---- CAMThread ----

CAMThread::CAMThread()
    : m_requestEvent(CreateEvent(nullptr, FALSE, FALSE, nullptr)), m_replyEvent(CreateEvent(nullptr, FALSE, FALSE, nullptr)) {}

// Close waits for the thread but does not ask it to leave, so it must have been told to before.
// The events go last because the thread uses them until it ends.
CAMThread::~CAMThread() {
  Close();
  CloseHandle(m_requestEvent);
  CloseHandle(m_replyEvent);
}

// Create passes its own CAMThread pointer as the argument, so the cast back is exact.
DWORD CAMThread::Start(LPVOID self) { return static_cast<CAMThread*>(self)->ThreadProc(); }

// FALSE means either that a thread is already held or that none could be started. The handle stays
// set after ThreadProc has returned, so a second Create needs a Close first.
BOOL CAMThread::Create() {
  CAutoLock lock(&m_AccessLock);
  if (m_thread) return FALSE;
  m_thread = CreateThread(nullptr, 0, &CAMThread::Start, this, 0, nullptr);
  return m_thread != nullptr;
}

// Hands one request to the thread and blocks until it is answered. m_AccessLock is held
// throughout, so callers queue up and a reply cannot reach the wrong one. The thread owes one
// Reply for each request it takes; without it this call waits for good. The thread itself must not
// call this.
DWORD CAMThread::CallWorker(DWORD request) {
  CAutoLock lock(&m_AccessLock);
  if (!m_thread) return static_cast<DWORD>(E_FAIL);
  {
    // This lock covers just the request slot. The thread takes it too, which is why it is given up
    // before the wait for the reply.
    CAutoLock slot(&m_WorkerLock);
    m_request = request;
  }
  SetEvent(m_requestEvent);
  WaitForSingleObject(m_replyEvent, INFINITE);
  // No lock is needed: Reply stores the result before it sets the event that ended the wait.
  return m_result;
}

// The event resets itself when the wait succeeds, so a request is taken once, and whoever took it
// owes the Reply.
DWORD CAMThread::GetRequest() {
  WaitForSingleObject(m_requestEvent, INFINITE);
  CAutoLock slot(&m_WorkerLock);
  return m_request;
}

// Polls with a zero timeout. TRUE means that the request has been taken off the event, so the
// caller must answer it even if it passes no pointer.
BOOL CAMThread::CheckRequest(DWORD* request) {
  if (WaitForSingleObject(m_requestEvent, 0) != WAIT_OBJECT_0) return FALSE;
  CAutoLock slot(&m_WorkerLock);
  if (request) *request = m_request;
  return TRUE;
}

// The result has to be stored before the event is set, since CallWorker reads it as soon as it
// wakes.
void CAMThread::Reply(DWORD result) {
  m_result = result;
  SetEvent(m_replyEvent);
}

// Waits without a time limit and sends no request; a thread still waiting in GetRequest would hold
// this up forever. It must not run on the thread itself, which would wait for its own end.
void CAMThread::Close() {
  HANDLE thread = m_thread;
  if (!thread) return;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  m_thread = nullptr;
}

// ---- CMediaSample ----

CMediaSample::CMediaSample(CMemAllocator* allocator, BYTE* buffer, LONG size)
    : m_allocator(allocator), m_buffer(buffer), m_size(size), m_actual(size) {}

// The buffer is part of the allocator's memory and is not freed here.
CMediaSample::~CMediaSample() {
  if (m_type) DeleteMediaType(m_type);
}

// IUnknown and both sample interfaces are answered with the same IMediaSample2 pointer; for other
// interfaces the caller's pointer is cleared.
STDMETHODIMP CMediaSample::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == __uuidof(IMediaSample) || riid == __uuidof(IMediaSample2)) {
    return GetInterface(static_cast<IMediaSample2*>(this), object);
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CMediaSample::AddRef() { return ++m_refs; }

// The last reference gives the sample back to its allocator instead of deleting it.
STDMETHODIMP_(ULONG) CMediaSample::Release() {
  // The count is kept in a local because the sample may be gone after ReleaseBuffer: another
  // thread may have been given it, or a decommitted allocator may have deleted it.
  ULONG refs = --m_refs;
  if (refs == 0) m_allocator->ReleaseBuffer(this);
  return refs;
}

// GetBuffer calls this before handing a sample out again, so nothing of its last use shows. The
// old times stay in their fields, but with the flags cleared they count as not set.
void CMediaSample::Reset() {
  m_flags = 0;
  m_typeFlags = 0;
  m_actual = m_size;
  m_mediaTimes = false;
  if (m_type) DeleteMediaType(m_type);
  m_type = nullptr;
}

STDMETHODIMP CMediaSample::GetPointer(BYTE** buffer) {
  if (!buffer) return E_POINTER;
  *buffer = m_buffer;
  return S_OK;
}

// With a start but no stop, the stop is given as start + 1 and the answer is VFW_S_NO_STOP_TIME.
// That is a success code too, so callers that need a real stop must test for S_OK.
STDMETHODIMP CMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) {
  if (!start || !stop) return E_POINTER;
  if (!(m_flags & AM_SAMPLE_TIMEVALID)) return VFW_E_SAMPLE_TIME_NOT_SET;
  *start = m_start;
  if (m_flags & AM_SAMPLE_STOPVALID) {
    *stop = m_stop;
    return S_OK;
  }
  *stop = m_start + 1;
  return VFW_S_NO_STOP_TIME;
}

// Both times are forgotten first. A null start therefore clears them, and a stop passed without a
// start is ignored.
STDMETHODIMP CMediaSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) {
  m_flags &= ~(AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID);
  if (!start) return S_OK;
  m_start = *start;
  m_flags |= AM_SAMPLE_TIMEVALID;
  if (stop) {
    m_stop = *stop;
    m_flags |= AM_SAMPLE_STOPVALID;
  }
  return S_OK;
}

// The flag may hold several bits; they are switched together and the others stay.
HRESULT CMediaSample::SetFlag(DWORD flag, BOOL on) {
  m_flags = on ? (m_flags | flag) : (m_flags & ~flag);
  return S_OK;
}

// A length equal to the buffer's size is allowed; a refused one leaves the old length in place.
STDMETHODIMP CMediaSample::SetActualDataLength(LONG length) {
  if (length < 0 || length > m_size) return VFW_E_BUFFER_OVERFLOW;
  m_actual = length;
  return S_OK;
}

// S_FALSE with a null type means that the format has not changed with this sample. Otherwise the
// caller gets a copy of its own and must free it with DeleteMediaType.
STDMETHODIMP CMediaSample::GetMediaType(AM_MEDIA_TYPE** type) {
  if (!type) return E_POINTER;
  *type = nullptr;
  if (!(m_flags & AM_SAMPLE_TYPECHANGED) || !m_type) return S_FALSE;
  *type = CreateMediaType(m_type);
  return *type ? S_OK : E_OUTOFMEMORY;
}

// The flag is cleared before the copy is made, so that a failed copy leaves a sample without a
// type rather than a flag without one. A null type takes back an earlier change.
STDMETHODIMP CMediaSample::SetMediaType(AM_MEDIA_TYPE* type) {
  if (m_type) DeleteMediaType(m_type);
  m_type = nullptr;
  m_flags &= ~AM_SAMPLE_TYPECHANGED;
  if (!type) return S_OK;
  m_type = CreateMediaType(type);
  if (!m_type) return E_OUTOFMEMORY;
  m_flags |= AM_SAMPLE_TYPECHANGED;
  return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaTime(LONGLONG* start, LONGLONG* stop) {
  if (!start || !stop) return E_POINTER;
  if (!m_mediaTimes) return VFW_E_MEDIA_TIME_NOT_SET;
  *start = m_mediaStart;
  *stop = m_mediaStop;
  return S_OK;
}

// A null start clears the media times; with a start, the stop is required as well.
STDMETHODIMP CMediaSample::SetMediaTime(LONGLONG* start, LONGLONG* stop) {
  if (!start) {
    m_mediaTimes = false;
    return S_OK;
  }
  if (!stop) return E_POINTER;
  m_mediaStart = *start;
  m_mediaStop = *stop;
  m_mediaTimes = true;
  return S_OK;
}

// The whole structure is filled in first and then as much of it as the caller has room for is
// copied, so a shorter size gets the leading fields. The type and buffer pointers are the sample's
// own, not copies, and the caller must not free them.
STDMETHODIMP CMediaSample::GetProperties(DWORD size, BYTE* properties) {
  if (!properties) return E_POINTER;
  AM_SAMPLE2_PROPERTIES all{};
  // cbData tells the caller how many bytes were really written.
  all.cbData = std::min<DWORD>(size, sizeof all);
  all.dwTypeSpecificFlags = m_typeFlags;
  all.dwSampleFlags = m_flags;
  all.lActual = m_actual;
  all.tStart = m_start;
  all.tStop = m_stop;
  all.pMediaType = (m_flags & AM_SAMPLE_TYPECHANGED) ? m_type : nullptr;
  all.pbBuffer = m_buffer;
  all.cbBuffer = m_size;
  std::memcpy(properties, &all, all.cbData);
  return S_OK;
}

// Sets flags, actual length and times; the buffer and the type stay the sample's own.
STDMETHODIMP CMediaSample::SetProperties(DWORD size, const BYTE* properties) {
  if (!properties) return E_POINTER;
  AM_SAMPLE2_PROPERTIES all{};
  // The size must reach at least to dwStreamId, which covers the fields read below: flags, length
  // and times. What the caller did not pass stays zero in the local copy.
  if (size < offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId)) return E_INVALIDARG;
  std::memcpy(&all, properties, std::min<DWORD>(size, sizeof all));
  // Checked before the first member is changed, so a refused call leaves the sample as it was.
  if (all.lActual < 0 || all.lActual > m_size) return VFW_E_BUFFER_OVERFLOW;
  m_typeFlags = all.dwTypeSpecificFlags;
  // The type is not taken over here, so its flag must keep the sample's own state; the caller's
  // flag could otherwise announce a type that m_type does not hold.
  m_flags = (all.dwSampleFlags & ~AM_SAMPLE_TYPECHANGED) | (m_flags & AM_SAMPLE_TYPECHANGED);
  m_actual = all.lActual;
  m_start = all.tStart;
  m_stop = all.tStop;
  return S_OK;
}

// ---- CMemAllocator ----

CMemAllocator::CMemAllocator() : m_freeEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}

// GetBuffer takes a reference on the allocator for each sample handed out, so the last reference
// goes after the samples are back. They are deleted before the memory they point into.
CMemAllocator::~CMemAllocator() {
  for (CMediaSample* sample : m_samples) delete sample;
  CloseHandle(m_freeEvent);
}

STDMETHODIMP CMemAllocator::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == __uuidof(IMemAllocator)) {
    return GetInterface(static_cast<IMemAllocator*>(this), object);
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CMemAllocator::Release() {
  ULONG refs = --m_refs;
  if (refs == 0) delete this;
  return refs;
}

// Sizes can change only while decommitted and with no sample out. By then FreeWhenIdle has dropped
// the old samples, so the next Commit builds new ones with the new sizes.
STDMETHODIMP CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
  if (!request || !actual) return E_POINTER;
  CAutoLock lock(&m_lock);
  if (m_committed) return VFW_E_ALREADY_COMMITTED;
  if (m_free.size() != m_samples.size()) return VFW_E_BUFFERS_OUTSTANDING;
  if (request->cBuffers < 0 || request->cbBuffer < 0 || request->cbPrefix < 0) return E_INVALIDARG;
  LONG align = request->cbAlign <= 0 ? 1 : request->cbAlign;
  // True for values that are not a power of two: 16 & 15 is 0, while 12 & 11 is 8 and is refused.
  if (align & (align - 1)) return VFW_E_BADALIGN;
  m_properties = *request;
  m_properties.cbAlign = align;
  // Each buffer keeps its prefix in front and starts aligned.
  LONG whole = request->cbBuffer + request->cbPrefix;
  // The distance between buffers is rounded up, not the buffer alone, so that the following ones
  // stay aligned too. With 1001 bytes, a prefix of 8 and an alignment of 16, the whole 1009
  // becomes 1024 and the buffer 1016.
  m_properties.cbBuffer = (whole + align - 1) / align * align - request->cbPrefix;
  *actual = m_properties;
  return S_OK;
}

STDMETHODIMP CMemAllocator::GetProperties(ALLOCATOR_PROPERTIES* properties) {
  if (!properties) return E_POINTER;
  CAutoLock lock(&m_lock);
  *properties = m_properties;
  return S_OK;
}

// Needs sizes from SetProperties first. Committing twice does nothing.
STDMETHODIMP CMemAllocator::Commit() {
  CAutoLock lock(&m_lock);
  if (m_committed) return S_OK;
  if (m_properties.cBuffers <= 0 || m_properties.cbBuffer <= 0) return VFW_E_SIZENOTSET;
  // Samples still exist if the allocator was decommitted while some were out. They are used again,
  // and their sizes still hold because SetProperties refuses changes in that state.
  if (m_samples.empty()) {
    size_t stride = static_cast<size_t>(m_properties.cbBuffer) + static_cast<size_t>(m_properties.cbPrefix);
    // One alignment's worth of extra bytes leaves room to move the start forward below.
    m_memory.reset(static_cast<BYTE*>(
        std::calloc(stride * static_cast<size_t>(m_properties.cBuffers) + static_cast<size_t>(m_properties.cbAlign), 1)));
    if (!m_memory) return E_OUTOFMEMORY;
    BYTE* base = m_memory.get();
    // The data after the prefix has to be aligned, not the prefix. With an alignment of 16, a
    // prefix of 4 and memory that starts on a multiple of 16, the remainder is 4, the start moves
    // by 12 and the first buffer lies at 16.
    size_t misalign = reinterpret_cast<uintptr_t>(base + m_properties.cbPrefix) % static_cast<size_t>(m_properties.cbAlign);
    if (misalign) base += m_properties.cbAlign - misalign;
    for (LONG i = 0; i < m_properties.cBuffers; ++i) {
      auto* sample = new CMediaSample(this, base + stride * static_cast<size_t>(i) + m_properties.cbPrefix,
                                      m_properties.cbBuffer);
      m_samples.push_back(sample);
      m_free.push_back(sample);
    }
  }
  m_committed = true;
  // Decommit leaves the event set to wake its waiters, so it is brought back in step with the free
  // list here.
  ResetEvent(m_freeEvent);
  if (!m_free.empty()) SetEvent(m_freeEvent);
  return S_OK;
}

// Samples that are still out keep the memory alive; the ReleaseBuffer that brings back the last
// one frees it.
STDMETHODIMP CMemAllocator::Decommit() {
  CAutoLock lock(&m_lock);
  if (!m_committed) return S_OK;
  m_committed = false;
  SetEvent(m_freeEvent);  // waiting GetBuffer calls see the decommit
  FreeWhenIdle();
  return S_OK;
}

// The caller must hold m_lock. Nothing happens while committed or while a sample is out, since its
// holder still uses the memory.
void CMemAllocator::FreeWhenIdle() {
  if (m_committed || m_free.size() != m_samples.size()) return;
  for (CMediaSample* sample : m_samples) delete sample;
  m_samples.clear();
  m_free.clear();
  m_memory.reset();
}

// Blocks until a sample is free or the allocator is decommitted; with AM_GBF_NOWAIT it answers
// VFW_E_TIMEOUT instead of waiting. The caller receives the sample with one reference, and the
// start and stop arguments are not used.
STDMETHODIMP CMemAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                      DWORD flags) {
  if (!sample) return E_POINTER;
  *sample = nullptr;
  // Waking up is no promise of a sample: another thread may have taken it first, or a decommit may
  // have set the event. So the state is looked at again under the lock.
  for (;;) {
    {
      CAutoLock lock(&m_lock);
      if (!m_committed) return VFW_E_NOT_COMMITTED;
      if (!m_free.empty()) {
        CMediaSample* taken = m_free.back();
        m_free.pop_back();
        // The event stays set by itself, so whoever takes the last free sample has to reset it, or
        // the waiters would spin.
        if (m_free.empty()) ResetEvent(m_freeEvent);
        taken->Reset();
        taken->AddRef();
        AddRef();  // an outstanding sample keeps its allocator
        *sample = taken;
        return S_OK;
      }
      if (flags & AM_GBF_NOWAIT) return VFW_E_TIMEOUT;
    }
    // Waits without the lock, because ReleaseBuffer and Decommit need it to set the event.
    WaitForSingleObject(m_freeEvent, INFINITE);
  }
}

// Reached from CMediaSample::Release when the sample's last reference goes. After a decommit,
// FreeWhenIdle may delete this very sample.
STDMETHODIMP CMemAllocator::ReleaseBuffer(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  {
    CAutoLock lock(&m_lock);
    m_free.push_back(static_cast<CMediaSample*>(sample));
    SetEvent(m_freeEvent);
    FreeWhenIdle();
  }
  // Gives back the reference that GetBuffer took. It may delete the allocator and its lock with
  // it, so it has to come after the lock is released.
  Release();
  return S_OK;
}

// ---- CBaseFilter ----

CBaseFilter::CBaseFilter(const char*, IUnknown*, CCritSec* lock, REFCLSID clsid) : m_pLock(lock), m_clsid(clsid) {}

CBaseFilter::~CBaseFilter() = default;

STDMETHODIMP_(ULONG) CBaseFilter::Release() {
  ULONG refs = --m_refs;
  if (refs == 0) delete this;
  return refs;
}

HRESULT CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == __uuidof(IBaseFilter)) {
    return GetInterface(static_cast<IBaseFilter*>(this), object);
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP CBaseFilter::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = m_clsid;
  return S_OK;
}

// Every connected pin goes inactive; the first failure is answered, after all pins were told.
STDMETHODIMP CBaseFilter::Stop() {
  // The lock is held while pins go inactive, and CSourceStream ends its thread there. A streaming
  // thread that waited for this lock would keep Stop from ever finishing.
  CAutoLock lock(m_pLock);
  HRESULT result = S_OK;
  if (m_State != State_Stopped) {
    for (int i = 0; i < GetPinCount(); ++i) {
      CBasePin* pin = GetPin(i);
      // Unconnected pins are passed over; an output pin without an allocator would answer with an
      // error.
      if (!pin || !pin->IsConnected()) continue;
      HRESULT hr = pin->Inactive();
      if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
  }
  m_State = State_Stopped;
  return result;
}

STDMETHODIMP CBaseFilter::Pause() {
  CAutoLock lock(m_pLock);
  // Pins are activated only on the way out of the stopped state; from running to paused they are
  // active already.
  if (m_State == State_Stopped) {
    for (int i = 0; i < GetPinCount(); ++i) {
      CBasePin* pin = GetPin(i);
      if (!pin || !pin->IsConnected()) continue;
      HRESULT hr = pin->Active();
      if (FAILED(hr)) return hr;
    }
  }
  m_State = State_Paused;
  return S_OK;
}

STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME start) {
  CAutoLock lock(m_pLock);
  m_tStart = start;
  if (m_State == State_Stopped) {
    // A stopped filter goes through Pause, so the pins are activated in one place. Pause takes the
    // same lock again, which the owning thread may do.
    HRESULT hr = Pause();
    if (FAILED(hr)) return hr;
  }
  m_State = State_Running;
  return S_OK;
}

// The timeout is not used: Stop, Pause and Run finish their change of state before they return, so
// there is nothing to wait for.
STDMETHODIMP CBaseFilter::GetState(DWORD, FILTER_STATE* state) {
  if (!state) return E_POINTER;
  *state = m_State;
  return S_OK;
}

BOOL CBaseFilter::IsActive() {
  CAutoLock lock(m_pLock);
  return m_State != State_Stopped;
}

// The list is taken as the pins stand at this moment, and positions without a pin are left out.
STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** pins) {
  if (!pins) return E_POINTER;
  std::vector<IPin*> list;
  for (int i = 0; i < GetPinCount(); ++i)
    if (CBasePin* pin = GetPin(i)) list.push_back(pin);
  *pins = platform::media::MakePinEnumerator(std::move(list));
  return S_OK;
}

// A pin's id is its name, compared in full. The pin found is returned with a reference that the
// caller must release.
STDMETHODIMP CBaseFilter::FindPin(LPCWSTR id, IPin** pin) {
  if (!id || !pin) return E_POINTER;
  *pin = nullptr;
  for (int i = 0; i < GetPinCount(); ++i) {
    CBasePin* candidate = GetPin(i);
    if (candidate && candidate->Name() == id) {
      *pin = candidate;
      candidate->AddRef();
      return S_OK;
    }
  }
  return VFW_E_NOT_FOUND;
}

// The graph is handed out with a reference that the caller must release; it is null while the
// filter is in no graph.
STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
  if (!info) return E_POINTER;
  CopyWide(info->achName, MAX_FILTER_NAME, m_pName);
  info->pGraph = m_pGraph;
  if (m_pGraph) m_pGraph->AddRef();
  return S_OK;
}

// A filter leaves its graph through the same call with a null graph, which clears the stored
// pointer. A null name empties the stored one.
STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  CAutoLock lock(m_pLock);
  m_pGraph = graph;
  m_pName = WideName(name);
  return S_OK;
}

// ---- CBasePin ----

CBasePin::CBasePin(const char*, CBaseFilter* filter, CCritSec* lock, HRESULT*, LPCWSTR name, PIN_DIRECTION direction)
    : m_pFilter(filter), m_pLock(lock), m_pName(WideName(name)), m_dir(direction) {}

CBasePin::~CBasePin() {
  if (m_Connected) m_Connected->Release();
}

HRESULT CBasePin::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == __uuidof(IPin)) {
    return GetInterface(static_cast<IPin*>(this), object);
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT CBasePin::SetMediaType(const CMediaType* type) {
  m_mt = *type;
  return S_OK;
}

// The base pin offers no types: EnumMediaTypes stops at the first answer other than S_OK and so
// builds an empty list.
HRESULT CBasePin::GetMediaType(int position, CMediaType*) {
  return position < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
}

// Two pins fit only if their directions differ. Output pins add their own demand to this check.
HRESULT CBasePin::CheckConnect(IPin* pin) {
  PIN_DIRECTION direction;
  if (FAILED(pin->QueryDirection(&direction))) return E_FAIL;
  return direction == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}

// Tries one type: this pin must accept it, then the other pin through ReceiveConnection, and
// CompleteConnect comes last, where an output pin settles the allocator. A failure undoes this
// pin's side and clears the type.
HRESULT CBasePin::AttemptConnection(IPin* receivePin, const CMediaType* type) {
  HRESULT hr = CheckMediaType(type);
  // A CheckMediaType that answers S_FALSE is a refusal too, turned into an error here so that
  // callers testing FAILED notice it.
  if (hr != S_OK) return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
  hr = SetMediaType(type);
  if (FAILED(hr)) return hr;
  m_Connected = receivePin;
  m_Connected->AddRef();
  hr = receivePin->ReceiveConnection(this, type);
  if (SUCCEEDED(hr)) hr = CompleteConnect(receivePin);
  if (SUCCEEDED(hr)) return S_OK;
  // If the other pin was already connected, that connection belongs to a different pin, and
  // disconnecting it here would tear it down.
  if (hr != VFW_E_ALREADY_CONNECTED) receivePin->Disconnect();
  BreakConnect();
  m_Connected->Release();
  m_Connected = nullptr;
  m_mt = CMediaType();
  return hr;
}

// If no type on the list fits the partial one, the answer is VFW_E_NO_ACCEPTABLE_TYPES; otherwise
// a failure is that of the last attempt. A null partial type lets the whole list through.
HRESULT CBasePin::TryTypes(IPin* receivePin, const AM_MEDIA_TYPE* partial, IEnumMediaTypes* types) {
  HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
  AM_MEDIA_TYPE* type = nullptr;
  while (types->Next(1, &type, nullptr) == S_OK) {
    CMediaType candidate(*type);
    // The enumerator hands over ownership of the type. It is freed right after copying, so the
    // ways out of the loop need no clean-up.
    DeleteMediaType(type);
    if (partial) {
      CMediaType wanted(*partial);
      if (!candidate.MatchesPartial(&wanted)) continue;
    }
    HRESULT hr = AttemptConnection(receivePin, &candidate);
    if (SUCCEEDED(hr)) return S_OK;
    // No other type can help when the receiving pin is taken.
    if (hr == VFW_E_ALREADY_CONNECTED) return hr;
    last = hr;
  }
  return last;
}

// Both this pin's filter must be stopped and the pin free. The type may be null (any will do),
// partial (a filter on the types tried) or complete.
STDMETHODIMP CBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) {
  if (!receivePin) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (m_Connected) return VFW_E_ALREADY_CONNECTED;
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  HRESULT hr = CheckConnect(receivePin);
  if (FAILED(hr)) {
    // A derived CheckConnect may already have stored something before it failed, such as the input
    // pin's interface that CBaseOutputPin keeps.
    BreakConnect();
    return hr;
  }
  if (type) {
    CMediaType given(*type);
    // A complete type gets a single attempt and its result is final; the lists of types are not
    // consulted.
    if (!given.IsPartiallySpecified()) {
      hr = AttemptConnection(receivePin, &given);
      if (FAILED(hr)) BreakConnect();
      return hr;
    }
  }
  // The receiving pin's types first, then this pin's own.
  hr = VFW_E_NO_ACCEPTABLE_TYPES;
  for (int pass = 0; pass < 2 && FAILED(hr); ++pass) {
    CComPtr<IEnumMediaTypes> types;
    // A pin that gives no enumerator is passed over.
    if (FAILED((pass == 0 ? receivePin : static_cast<IPin*>(this))->EnumMediaTypes(&types)) || !types) continue;
    hr = TryTypes(receivePin, type, types);
    if (hr == VFW_E_ALREADY_CONNECTED) break;
  }
  if (FAILED(hr)) BreakConnect();
  return hr;
}

// The receiving half of AttemptConnection, called by the connecting pin. It checks and stores the
// type for itself and never calls the connector's Connect; on failure it undoes only its own side
// and the connector undoes the other.
STDMETHODIMP CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  if (!connector || !type) return E_POINTER;
  CAutoLock lock(m_pLock);
  // Refused before anything is changed, so an existing connection survives the attempt.
  if (m_Connected) return VFW_E_ALREADY_CONNECTED;
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  HRESULT hr = CheckConnect(connector);
  if (FAILED(hr)) {
    BreakConnect();
    return hr;
  }
  CMediaType offered(*type);
  hr = CheckMediaType(&offered);
  if (hr != S_OK) {
    BreakConnect();
    return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
  }
  hr = SetMediaType(&offered);
  if (SUCCEEDED(hr)) {
    m_Connected = connector;
    // The two pins now hold references to each other, so neither goes away until Disconnect has
    // been called on both.
    m_Connected->AddRef();
    hr = CompleteConnect(connector);
    if (SUCCEEDED(hr)) return S_OK;
    m_Connected->Release();
    m_Connected = nullptr;
  }
  BreakConnect();
  m_mt = CMediaType();
  return hr;
}

// Undoes this pin's side only; the other pin needs a call of its own. S_FALSE says that there was
// no connection.
STDMETHODIMP CBasePin::Disconnect() {
  CAutoLock lock(m_pLock);
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  if (!m_Connected) return S_FALSE;
  BreakConnect();
  m_Connected->Release();
  m_Connected = nullptr;
  m_mt = CMediaType();
  return S_OK;
}

// The caller must release the pin returned; when unconnected it gets null together with the error.
STDMETHODIMP CBasePin::ConnectedTo(IPin** pin) {
  if (!pin) return E_POINTER;
  *pin = m_Connected;
  if (!m_Connected) return VFW_E_NOT_CONNECTED;
  m_Connected->AddRef();
  return S_OK;
}

// The caller gets a copy that includes the format block and has to free it. An unconnected pin
// clears the structure, so freeing it does no harm.
STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (!m_Connected) {
    std::memset(type, 0, sizeof *type);
    return VFW_E_NOT_CONNECTED;
  }
  return CopyMediaType(type, &m_mt);
}

// The filter comes with a reference that the caller must release.
STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* info) {
  if (!info) return E_POINTER;
  info->pFilter = m_pFilter;
  m_pFilter->AddRef();
  info->dir = m_dir;
  CopyWide(info->achName, MAX_PIN_NAME, m_pName);
  return S_OK;
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION* direction) {
  if (!direction) return E_POINTER;
  *direction = m_dir;
  return S_OK;
}

// Whatever reason CheckMediaType has to refuse is reported as S_FALSE, not as an error.
STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  CMediaType offered(*type);
  HRESULT hr = CheckMediaType(&offered);
  return hr == S_OK ? S_OK : S_FALSE;
}

// Asks GetMediaType for position 0, 1 and so on until it answers something other than S_OK. An
// override must therefore end its list at some position, or this loop does not end.
STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** types) {
  if (!types) return E_POINTER;
  std::vector<CMediaType> list;
  for (int i = 0;; ++i) {
    CMediaType type;
    if (GetMediaType(i, &type) != S_OK) break;
    list.push_back(type);
  }
  *types = platform::media::MakeTypeEnumerator(std::move(list));
  return S_OK;
}

// Only raises the flag; CBaseInputPin::Receive then turns samples away with S_FALSE until
// EndFlush.
STDMETHODIMP CBasePin::BeginFlush() {
  m_bFlushing = true;
  return S_OK;
}

STDMETHODIMP CBasePin::EndFlush() {
  m_bFlushing = false;
  return S_OK;
}

STDMETHODIMP CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  m_tStart = start;
  m_tStop = stop;
  m_dRate = rate;
  return S_OK;
}

// ---- CBaseOutputPin ----

CBaseOutputPin::CBaseOutputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                               LPCWSTR name)
    : CBasePin(objectName, filter, lock, result, name, PINDIR_OUTPUT) {}

// Named with its class because overrides in derived classes are out of reach in a destructor; this
// releases the allocator and the input pin.
CBaseOutputPin::~CBaseOutputPin() { CBaseOutputPin::BreakConnect(); }

// Samples travel through IMemInputPin, so a pin without it cannot be connected. The reference
// obtained by the query is kept in m_pInputPin until BreakConnect.
HRESULT CBaseOutputPin::CheckConnect(IPin* pin) {
  HRESULT hr = CBasePin::CheckConnect(pin);
  if (FAILED(hr)) return hr;
  IMemInputPin* input = nullptr;
  if (FAILED(pin->QueryInterface(__uuidof(IMemInputPin), reinterpret_cast<void**>(&input)))) return E_NOINTERFACE;
  m_pInputPin = input;
  return S_OK;
}

// The connection stands only if both pins agree on an allocator; a failure here makes
// AttemptConnection undo it.
HRESULT CBaseOutputPin::CompleteConnect(IPin*) { return DecideAllocator(m_pInputPin, &m_pAllocator); }

// Also runs on connections that were only half made: each pointer is tested and then cleared, so a
// repeated call releases nothing twice.
HRESULT CBaseOutputPin::BreakConnect() {
  if (m_pAllocator) {
    m_pAllocator->Decommit();
    m_pAllocator->Release();
    m_pAllocator = nullptr;
  }
  if (m_pInputPin) {
    m_pInputPin->Release();
    m_pInputPin = nullptr;
  }
  return S_OK;
}

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** allocator) {
  *allocator = new CMemAllocator();
  return S_OK;
}

// The input pin's requirements fill the request; its allocator is tried first, then one of the pin's own.
HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
  if (!pin || !allocator) return E_POINTER;
  *allocator = nullptr;
  ALLOCATOR_PROPERTIES request{};
  // The result is not looked at: an input pin without requirements leaves the request at zero, and
  // DecideBufferSize has to choose the sizes.
  pin->GetAllocatorRequirements(&request);
  if (request.cbAlign == 0) request.cbAlign = 1;
  HRESULT hr = pin->GetAllocator(allocator);
  if (SUCCEEDED(hr)) {
    hr = DecideBufferSize(*allocator, &request);
    // Tells the input pin which allocator was settled on; the pin takes its own reference.
    if (SUCCEEDED(hr)) hr = pin->NotifyAllocator(*allocator, FALSE);
    if (SUCCEEDED(hr)) return S_OK;
  }
  // GetAllocator may have succeeded and a later step failed. That reference is given back before
  // the pointer is used for the pin's own allocator.
  if (*allocator) {
    (*allocator)->Release();
    *allocator = nullptr;
  }
  hr = InitAllocator(allocator);
  if (SUCCEEDED(hr)) {
    hr = DecideBufferSize(*allocator, &request);
    if (SUCCEEDED(hr)) hr = pin->NotifyAllocator(*allocator, FALSE);
    if (SUCCEEDED(hr)) return S_OK;
  }
  if (*allocator) {
    (*allocator)->Release();
    *allocator = nullptr;
  }
  return hr;
}

// Samples can be had from GetDeliveryBuffer only after this commit; CBaseFilter::Pause calls it.
HRESULT CBaseOutputPin::Active() { return m_pAllocator ? m_pAllocator->Commit() : VFW_E_NO_ALLOCATOR; }

HRESULT CBaseOutputPin::Inactive() { return m_pAllocator ? m_pAllocator->Decommit() : VFW_E_NO_ALLOCATOR; }

// May block until a sample comes back. Inactive decommits the allocator, which ends such a wait
// with an error.
HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                          DWORD flags) {
  if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
  return m_pAllocator->GetBuffer(sample, start, stop, flags);
}

// Receive runs on the caller's thread, and the caller keeps its own reference to the sample and
// must release it afterwards.
HRESULT CBaseOutputPin::Deliver(IMediaSample* sample) {
  if (!m_pInputPin) return VFW_E_NOT_CONNECTED;
  return m_pInputPin->Receive(sample);
}

// The end of the stream goes through the connected IPin, not through the IMemInputPin that takes
// the samples.
HRESULT CBaseOutputPin::DeliverEndOfStream() {
  if (!m_Connected) return VFW_E_NOT_CONNECTED;
  return m_Connected->EndOfStream();
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  if (!m_Connected) return VFW_E_NOT_CONNECTED;
  return m_Connected->NewSegment(start, stop, rate);
}

// ---- CBaseInputPin ----

CBaseInputPin::CBaseInputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                             LPCWSTR name)
    : CBasePin(objectName, filter, lock, result, name, PINDIR_INPUT) {}

CBaseInputPin::~CBaseInputPin() {
  if (m_pAllocator) m_pAllocator->Release();
}

HRESULT CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == __uuidof(IMemInputPin)) {
    return GetInterface(static_cast<IMemInputPin*>(this), object);
  }
  return CBasePin::NonDelegatingQueryInterface(riid, object);
}

// The allocator is created on the first request. The pin keeps one reference and the caller gets
// another.
STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator** allocator) {
  if (!allocator) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (!m_pAllocator) m_pAllocator = new CMemAllocator();
  m_pAllocator->AddRef();
  *allocator = m_pAllocator;
  return S_OK;
}

STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) {
  if (!allocator) return E_POINTER;
  CAutoLock lock(m_pLock);
  // Added before the old one is released, because DecideAllocator first offers the very allocator
  // that GetAllocator handed out, and both may be the same object.
  allocator->AddRef();
  if (m_pAllocator) m_pAllocator->Release();
  m_pAllocator = allocator;
  m_bReadOnly = readOnly;
  return S_OK;
}

HRESULT CBaseInputPin::BreakConnect() {
  if (m_pAllocator) {
    m_pAllocator->Decommit();
    m_pAllocator->Release();
    m_pAllocator = nullptr;
  }
  return S_OK;
}

// Ends a flush that was left open, so that samples are not turned away after the next start, and
// decommits the allocator to wake threads waiting for a buffer.
HRESULT CBaseInputPin::Inactive() {
  m_bFlushing = false;
  return m_pAllocator ? m_pAllocator->Decommit() : S_OK;
}

// Does the common part for derived pins: refuses samples while stopped or flushing, puts the
// sample's properties into m_SampleProps and takes over a changed format. A derived Receive goes
// on only if this answers S_OK.
STDMETHODIMP CBaseInputPin::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  if (IsStopped()) return VFW_E_WRONG_STATE;
  if (m_bFlushing) return S_FALSE;
  IMediaSample2* sample2 = nullptr;
  if (SUCCEEDED(sample->QueryInterface(__uuidof(IMediaSample2), reinterpret_cast<void**>(&sample2)))) {
    // The buffer and type pointers stored here belong to the sample and hold only as long as it is
    // kept.
    HRESULT hr = sample2->GetProperties(sizeof m_SampleProps, reinterpret_cast<BYTE*>(&m_SampleProps));
    sample2->Release();
    if (FAILED(hr)) return hr;
  } else {
    // A sample of another kind: its properties one by one.
    m_SampleProps = AM_SAMPLE2_PROPERTIES{};
    m_SampleProps.cbData = sizeof m_SampleProps;
    HRESULT hr = sample->GetTime(&m_SampleProps.tStart, &m_SampleProps.tStop);
    // GetTime also succeeds when just the start is known, with VFW_S_NO_STOP_TIME. So success
    // marks the start as valid, and S_OK alone marks the stop.
    if (SUCCEEDED(hr)) m_SampleProps.dwSampleFlags |= AM_SAMPLE_TIMEVALID;
    if (hr == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_STOPVALID;
    if (sample->IsSyncPoint() == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_SPLICEPOINT;
    if (sample->IsPreroll() == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_PREROLL;
    if (sample->IsDiscontinuity() == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_DATADISCONTINUITY;
    m_SampleProps.lActual = sample->GetActualDataLength();
    m_SampleProps.cbBuffer = sample->GetSize();
    sample->GetPointer(&m_SampleProps.pbBuffer);
  }
  if ((m_SampleProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) && m_SampleProps.pMediaType) {
    CMediaType changed(*m_SampleProps.pMediaType);
    // The format is checked before it is stored; a sample with a type the pin does not take is
    // refused and the old type stays.
    if (CheckMediaType(&changed) != S_OK) return VFW_E_INVALIDMEDIATYPE;
    SetMediaType(&changed);
  }
  return S_OK;
}

// Stops at the first sample not answered with S_OK, which includes the S_FALSE of a flush.
// *processed counts the accepted ones: if the third of five is refused, it is 2.
STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) {
  if (!samples || !processed) return E_POINTER;
  *processed = 0;
  HRESULT hr = S_OK;
  while (*processed < count) {
    hr = Receive(samples[*processed]);
    if (hr != S_OK) break;
    ++*processed;
  }
  return hr;
}

STDMETHODIMP CBaseInputPin::BeginFlush() { return CBasePin::BeginFlush(); }
STDMETHODIMP CBaseInputPin::EndFlush() { return CBasePin::EndFlush(); }

// ---- CSource ----

CSource::CSource(const char* name, IUnknown* outer, REFCLSID clsid, HRESULT* result)
    : CBaseFilter(name, outer, &m_cStateLock, clsid) {
  if (result) *result = S_OK;
}

CSource::~CSource() {
  // Pins remove themselves as they go.
  while (!m_paStreams.empty()) delete m_paStreams.back();
}

// The base filter calls this with the same lock already held, which works because the owning
// thread may take it again.
int CSource::GetPinCount() {
  CAutoLock lock(&m_cStateLock);
  return m_iPins;
}

// No reference is added. A number outside the list gives null, and numbers move down when an
// earlier pin is removed.
CBasePin* CSource::GetPin(int n) {
  CAutoLock lock(&m_cStateLock);
  if (n < 0 || n >= m_iPins) return nullptr;
  return m_paStreams[static_cast<size_t>(n)];
}

// Called from the stream's constructor, so just the pointer is stored here and no method of the
// pin is called. The source owns its pins from now on and deletes them in its destructor.
HRESULT CSource::AddPin(CSourceStream* stream) {
  CAutoLock lock(&m_cStateLock);
  m_paStreams.push_back(stream);
  m_iPins = static_cast<int>(m_paStreams.size());
  return S_OK;
}

// Takes the pin off the list without deleting it, since this is called from the pin's own
// destructor. The count must follow the list, as GetPin checks against it.
HRESULT CSource::RemovePin(CSourceStream* stream) {
  CAutoLock lock(&m_cStateLock);
  auto it = std::find(m_paStreams.begin(), m_paStreams.end(), stream);
  if (it == m_paStreams.end()) return S_FALSE;
  m_paStreams.erase(it);
  m_iPins = static_cast<int>(m_paStreams.size());
  return S_OK;
}

// ---- CSourceStream ----

CSourceStream::CSourceStream(const char* objectName, HRESULT* result, CSource* filter, LPCWSTR name)
    : CBaseOutputPin(objectName, filter, filter->pStateLock(), result, name), m_pFilter(filter) {
  HRESULT hr = filter->AddPin(this);
  if (result) *result = hr;
}

// The thread has to be told to leave here: CAMThread's destructor only waits for it. The source
// must still exist, because the pin takes itself off its list.
CSourceStream::~CSourceStream() {
  if (ThreadExists()) {
    CallWorker(CMD_EXIT);
    Close();
  }
  m_pFilter->RemovePin(this);
}

// A stream has one type, at position 0, supplied by the overload without a position. A stream with
// several types has to override this and CheckMediaType.
HRESULT CSourceStream::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  return GetMediaType(type);
}

// Accepts nothing but the stream's own type, compared in full.
HRESULT CSourceStream::CheckMediaType(const CMediaType* type) {
  CAutoLock lock(m_pFilter->pStateLock());
  CMediaType own;
  if (FAILED(GetMediaType(&own))) return E_INVALIDARG;
  return own == *type ? S_OK : E_INVALIDARG;
}

// Paused: the allocator is committed and the streaming thread starts and is told to deliver.
HRESULT CSourceStream::Active() {
  HRESULT hr = CBaseOutputPin::Active();
  if (FAILED(hr)) return hr;
  // A thread that is already there keeps delivering and is not started twice.
  if (ThreadExists()) return S_OK;
  if (!Create()) return E_FAIL;
  // The answer is the result of OnThreadCreate, which runs on the new thread.
  hr = static_cast<HRESULT>(CallWorker(CMD_INIT));
  if (FAILED(hr)) {
    // After a failed start ThreadProc waits for one more request before it returns; without this
    // one, Close would wait forever.
    CallWorker(CMD_EXIT);
    Close();
    return hr;
  }
  // ThreadProc answers before it begins to deliver, so this does not wait for the first sample.
  return static_cast<HRESULT>(CallWorker(CMD_PAUSE));
}

// Stopped: the decommit wakes a thread waiting for a buffer, then the thread is stopped and ended.
HRESULT CSourceStream::Inactive() {
  HRESULT hr = CBaseOutputPin::Inactive();
  if (ThreadExists()) {
    // Ends the delivery loop, or is simply answered by ThreadProc if the loop has already ended.
    // In both cases the thread is then back at GetRequest and ready for the exit.
    CallWorker(CMD_STOP);
    CallWorker(CMD_EXIT);
    Close();
  }
  return hr;
}

// Gives the request its type; *command is written only when the answer is TRUE.
BOOL CSourceStream::CheckRequest(Command* command) {
  DWORD request;
  if (!CAMThread::CheckRequest(&request)) return FALSE;
  *command = static_cast<Command>(request);
  return TRUE;
}

// The thread's life: wait for CMD_INIT, run OnThreadCreate, then serve requests until CMD_EXIT.
// Each request taken is answered once, here or in DoBufferProcessingLoop, because CallWorker waits
// for that answer.
DWORD CSourceStream::ThreadProc() {
  // Until initialised (or told to leave) nothing else is answered.
  for (;;) {
    DWORD request = GetRequest();
    if (request == CMD_EXIT) {
      Reply(S_OK);
      return 1;
    }
    if (request == CMD_INIT) break;
    Reply(static_cast<DWORD>(E_UNEXPECTED));
  }
  HRESULT hr = OnThreadCreate();
  Reply(static_cast<DWORD>(hr));
  if (FAILED(hr)) {
    // Called even though OnThreadCreate failed, so an override must cope with a half-made state.
    OnThreadDestroy();
    GetRequest();  // the exit that follows
    Reply(S_OK);
    return 1;
  }
  for (;;) {
    DWORD request = GetRequest();
    switch (request) {
      case CMD_EXIT:
        // The caller is answered first and then waits in Close, which returns only after
        // OnThreadDestroy has finished.
        Reply(S_OK);
        OnThreadDestroy();
        return 0;
      case CMD_RUN:
      case CMD_PAUSE:
        // Answered before delivering, as the loop may run for the whole stream and the caller
        // would be blocked that long.
        Reply(S_OK);
        DoBufferProcessingLoop();
        // The loop has taken a CMD_EXIT off the event but not answered it, so the answer is due
        // here.
        if (m_exitRequested) {
          m_exitRequested = false;
          Reply(S_OK);
          OnThreadDestroy();
          return 0;
        }
        break;
      // Arrives here when delivery has ended by itself, for instance at the end of the stream or
      // after a decommit.
      case CMD_STOP:
        Reply(S_OK);
        break;
      // A second CMD_INIT ends up here as well.
      default:
        Reply(static_cast<DWORD>(E_NOTIMPL));
        break;
    }
  }
}

// Gets, fills and delivers samples until a request, the end of the stream or a refusal downstream.
// Its result is S_OK on all these ways out; only m_exitRequested tells ThreadProc more.
HRESULT CSourceStream::DoBufferProcessingLoop() {
  OnThreadStartPlay();
  Command command;
  for (;;) {
    // Requests are looked for between samples, so one is noticed after the sample in hand has been
    // delivered.
    while (!CheckRequest(&command)) {
      IMediaSample* sample = nullptr;
      HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
      if (FAILED(hr)) return S_OK;  // decommitted: the stop that follows is picked up by ThreadProc
      hr = FillBuffer(sample);
      if (hr == S_OK) {
        hr = Deliver(sample);
        // Released before the result is tested, so the sample goes back to the allocator on a
        // refusal too.
        sample->Release();
        if (hr != S_OK) return S_OK;  // downstream refused or is flushing
      } else {
        sample->Release();
        DeliverEndOfStream();
        return S_OK;  // S_FALSE: the end; a failure ends the stream as well
      }
    }
    // A request came while delivering: run and pause go on; stop ends the loop; exit is answered by
    // ThreadProc once the loop is left.
    if (command == CMD_EXIT) {
      // Left unanswered on purpose: ThreadProc sends the reply, and a second one here would be
      // taken for the answer to a later request.
      m_exitRequested = true;
      return S_OK;
    }
    Reply(S_OK);
    if (command == CMD_STOP) return S_OK;
  }
}

// ---- CAsyncOutputPin ----

CAsyncOutputPin::CAsyncOutputPin(HRESULT* result, CAsyncReader* reader, CAsyncStream* stream, CCritSec* lock)
    : CBasePin(nullptr, reader, lock, result, u"Output", PINDIR_OUTPUT),
      m_pReader(reader),
      m_pStream(stream),
      m_requestReady(CreateEvent(nullptr, TRUE, FALSE, nullptr)),
      m_doneReady(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}

// The worker has to end before the queues are emptied, as it uses them. Each entry in either queue
// holds one reference to its sample.
CAsyncOutputPin::~CAsyncOutputPin() {
  StopWorker();
  for (auto* queue : {&m_requests, &m_done})
    for (Pending& pending : *queue) pending.sample->Release();
  CloseHandle(m_requestReady);
  CloseHandle(m_doneReady);
}

HRESULT CAsyncOutputPin::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == __uuidof(IAsyncReader)) {
    return GetInterface(static_cast<IAsyncReader*>(this), object);
  }
  return CBasePin::NonDelegatingQueryInterface(riid, object);
}

// Compares the major type and subtype only; a difference in the format block does not matter.
HRESULT CAsyncOutputPin::CheckMediaType(const CMediaType* type) {
  const CMediaType* own = m_pReader->LoadType();
  return own->majortype == type->majortype && own->subtype == type->subtype ? S_OK : S_FALSE;
}

HRESULT CAsyncOutputPin::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  *type = *m_pReader->LoadType();
  return S_OK;
}

// The worker finishes the requests already queued before it ends. Their results stay in m_done for
// WaitForNext or the destructor.
HRESULT CAsyncOutputPin::Inactive() {
  StopWorker();
  return S_OK;
}

// Uses the caller's allocator if it accepts the sizes, otherwise a new one. In both cases *actual
// carries a reference that the caller must release.
STDMETHODIMP CAsyncOutputPin::RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* properties,
                                               IMemAllocator** actual) {
  if (!properties || !actual) return E_POINTER;
  *actual = nullptr;
  ALLOCATOR_PROPERTIES wanted = *properties;
  LONG alignment = static_cast<LONG>(m_pStream->Alignment());
  // The alignment is raised to what the stream needs and never lowered.
  if (wanted.cbAlign < alignment) wanted.cbAlign = alignment;
  ALLOCATOR_PROPERTIES granted{};
  if (preferred && SUCCEEDED(preferred->SetProperties(&wanted, &granted))) {
    preferred->AddRef();
    *actual = preferred;
    return S_OK;
  }
  auto* own = new CMemAllocator();
  HRESULT hr = own->SetProperties(&wanted, &granted);
  if (FAILED(hr)) {
    own->Release();
    return hr;
  }
  *actual = own;
  return S_OK;
}

// Reads a byte range for the worker and the direct reads alike. S_OK means the full length,
// S_FALSE less than that because the stream ended. With 1000 bytes in total, 200 from position 900
// give *done = 100 and S_FALSE; from position 1000 on, *done is 0.
HRESULT CAsyncOutputPin::ReadRange(LONGLONG position, LONG length, BYTE* buffer, LONG* done) {
  *done = 0;
  if (position < 0 || length < 0) return E_INVALIDARG;
  LONGLONG available = 0;
  LONGLONG total = m_pStream->Size(&available);
  LONG wanted = length;
  if (position >= total) return S_FALSE;
  if (position + length > total) length = static_cast<LONG>(total - position);
  // The stream has one position, shared by the worker and the callers of SyncRead. The lock must
  // cover setting it and reading, or another read could move it in between.
  m_pStream->Lock();
  HRESULT hr = m_pStream->SetPointer(position);
  DWORD read = 0;
  if (SUCCEEDED(hr)) hr = m_pStream->Read(buffer, static_cast<DWORD>(length), FALSE, &read);
  m_pStream->Unlock();
  if (FAILED(hr)) return hr;
  *done = static_cast<LONG>(std::min<DWORD>(read, static_cast<DWORD>(length)));
  return *done == wanted ? S_OK : S_FALSE;
}

// The sample's times carry the byte range, multiplied by UNITS (10,000,000): bytes 4096 to 8192
// are the times 40,960,000,000 to 81,920,000,000. The request is only queued here; its result
// comes from WaitForNext.
STDMETHODIMP CAsyncOutputPin::Request(IMediaSample* sample, DWORD_PTR user) {
  if (!sample) return E_POINTER;
  REFERENCE_TIME start, stop;
  HRESULT hr = sample->GetTime(&start, &stop);
  if (FAILED(hr)) return hr;
  // The range must fit the sample's buffer, since the worker reads straight into it.
  if (start < 0 || stop < start || (stop - start) / UNITS > sample->GetSize()) return E_INVALIDARG;
  CAutoLock lock(&m_queueLock);
  if (m_flushing) return VFW_E_WRONG_STATE;
  // The worker is started by the first request, so a pin used only for direct reads has no thread.
  if (!m_worker) {
    m_exit = false;
    m_worker = CreateThread(nullptr, 0, &CAsyncOutputPin::Worker, this, 0, nullptr);
    if (!m_worker) return E_OUTOFMEMORY;
  }
  // The reference belongs to the queue. It moves on to m_done with the entry and is passed to the
  // caller of WaitForNext.
  sample->AddRef();
  m_requests.push_back({sample, user, S_OK});
  SetEvent(m_requestReady);
  return S_OK;
}

DWORD CAsyncOutputPin::Worker(LPVOID self) {
  auto* pin = static_cast<CAsyncOutputPin*>(self);
  for (;;) {
    WaitForSingleObject(pin->m_requestReady, INFINITE);
    Pending pending;
    {
      CAutoLock lock(&pin->m_queueLock);
      // The exit flag counts only once the queue is empty, so requests queued before a stop are
      // still read.
      if (pin->m_requests.empty()) {
        if (pin->m_exit) return 0;
        // Reset under the lock: a request added afterwards sets the event again and cannot be
        // missed.
        ResetEvent(pin->m_requestReady);
        continue;
      }
      pending = pin->m_requests.front();
      pin->m_requests.pop_front();
    }
    REFERENCE_TIME start = 0, stop = 0;
    // Request has already checked the times, so they are not checked again.
    pending.sample->GetTime(&start, &stop);
    BYTE* buffer = nullptr;
    pending.sample->GetPointer(&buffer);
    LONG done = 0;
    // Read without holding the queue's lock, so that new requests and finished ones can pass
    // meanwhile.
    pending.result = pin->ReadRange(start / UNITS, static_cast<LONG>((stop - start) / UNITS), buffer, &done);
    // Set before the entry is queued, because the caller may take the sample as soon as it is in
    // m_done.
    pending.sample->SetActualDataLength(done);
    CAutoLock lock(&pin->m_queueLock);
    pin->m_done.push_back(pending);
    SetEvent(pin->m_doneReady);
  }
}

// The handle is taken out under the lock, but the wait happens outside it, since the worker needs
// the lock to finish. A second call finds no handle and returns at once.
void CAsyncOutputPin::StopWorker() {
  HANDLE worker;
  {
    CAutoLock lock(&m_queueLock);
    worker = m_worker;
    m_worker = nullptr;
    m_exit = true;
    SetEvent(m_requestReady);
  }
  if (!worker) return;
  WaitForSingleObject(worker, INFINITE);
  CloseHandle(worker);
}

// Hands out finished requests in the order they were finished, with the read's own result, which
// is S_FALSE for a short read. The time limit applies to each wait, and the loop looks again after
// waking because another caller may have been faster.
STDMETHODIMP CAsyncOutputPin::WaitForNext(DWORD timeoutMs, IMediaSample** sample, DWORD_PTR* user) {
  if (!sample || !user) return E_POINTER;
  *sample = nullptr;
  *user = 0;
  for (;;) {
    {
      CAutoLock lock(&m_queueLock);
      if (!m_done.empty()) {
        Pending pending = m_done.front();
        m_done.pop_front();
        // During a flush the event stays set, so that callers do not sleep but see the flush.
        if (m_done.empty() && !m_flushing) ResetEvent(m_doneReady);
        *sample = pending.sample;  // the queue's reference goes to the caller
        *user = pending.user;
        return m_flushing ? VFW_E_WRONG_STATE : pending.result;
      }
      // Flushing with nothing left: the null sample tells the caller that it has had them all.
      if (m_flushing) return VFW_E_WRONG_STATE;
    }
    if (WaitForSingleObject(m_doneReady, timeoutMs) != WAIT_OBJECT_0) return VFW_E_TIMEOUT;
  }
}

// The same range in the sample's times as Request takes, but read on the caller's thread, past the
// queue and the worker.
STDMETHODIMP CAsyncOutputPin::SyncReadAligned(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  REFERENCE_TIME start, stop;
  HRESULT hr = sample->GetTime(&start, &stop);
  if (FAILED(hr)) return hr;
  if (start < 0 || stop < start || (stop - start) / UNITS > sample->GetSize()) return E_INVALIDARG;
  BYTE* buffer = nullptr;
  sample->GetPointer(&buffer);
  LONG done = 0;
  hr = ReadRange(start / UNITS, static_cast<LONG>((stop - start) / UNITS), buffer, &done);
  sample->SetActualDataLength(done);
  return hr;
}

// The number of bytes read is not passed on; S_FALSE is the sign that the buffer was not filled
// completely.
STDMETHODIMP CAsyncOutputPin::SyncRead(LONGLONG position, LONG length, BYTE* buffer) {
  if (!buffer) return E_POINTER;
  LONG done = 0;
  return ReadRange(position, length, buffer, &done);
}

// VFW_S_ESTIMATED says that part of the total is not available yet.
STDMETHODIMP CAsyncOutputPin::Length(LONGLONG* total, LONGLONG* available) {
  if (!total || !available) return E_POINTER;
  *total = m_pStream->Size(available);
  return *total == *available ? S_OK : VFW_S_ESTIMATED;
}

// Requests not yet read come back from WaitForNext with VFW_E_WRONG_STATE until the flush ends.
STDMETHODIMP CAsyncOutputPin::BeginFlush() {
  CAutoLock lock(&m_queueLock);
  m_flushing = true;
  for (Pending& pending : m_requests) {
    pending.result = VFW_E_WRONG_STATE;
    // The entry moves with its reference, so the count does not change, and the order of the
    // requests is kept.
    m_done.push_back(pending);
  }
  m_requests.clear();
  // Set even if nothing was moved, so that a caller waiting in WaitForNext wakes up and sees the
  // flush.
  SetEvent(m_doneReady);
  return S_OK;
}

STDMETHODIMP CAsyncOutputPin::EndFlush() {
  CAutoLock lock(&m_queueLock);
  m_flushing = false;
  // The event was held set during the flush and must match the queue again. Entries not yet
  // fetched stay there for the next WaitForNext.
  if (m_done.empty()) ResetEvent(m_doneReady);
  return S_OK;
}

// ---- CAsyncReader ----

CAsyncReader::CAsyncReader(const char* name, IUnknown* outer, CAsyncStream* stream, HRESULT* result, REFCLSID clsid)
    : CBaseFilter(name, outer, &m_csFilter, clsid), m_pStream(stream), m_OutputPin(result, this, stream, &m_csFilter) {
  if (result) *result = S_OK;
}

CAsyncReader::~CAsyncReader() = default;

// Adds IAMovieSetup to what the base filter answers.
HRESULT CAsyncReader::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == __uuidof(IAMovieSetup)) {
    return GetInterface(static_cast<IAMovieSetup*>(this), object);
  }
  return CBaseFilter::NonDelegatingQueryInterface(riid, object);
}
