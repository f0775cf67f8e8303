// The filter base classes: what the suite's own source and sink filters derive from so that they take part
// in filter graphs. Media samples and their allocator, the base filter and pins (output pins negotiate an
// allocator with the input pin and deliver samples to it through IMemInputPin), push sources with one
// streaming thread per output pin (CSource, CSourceStream), and the pull source over a byte stream
// (CAsyncReader over a CAsyncStream) whose output pin serves IAsyncReader with a request queue and a worker
// thread of its own.
//
// Reference counting is COM-lite's: every object starts with one reference, its creator's. Pins are owned
// by their filter and count their references on it. Threading follows the classes' names: a push source's
// FillBuffer runs on its pin's streaming thread, an input pin's Receive on the thread of the output pin
// that delivers to it, the async reader's stream is read on the reader's worker thread under the stream's
// lock. Times are 100-ns units; byte positions of the pull pin cross as times of UNITS per byte.
#pragma once

#include <atomic>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/sync.h"
#include "platform/media/dshow.h"

#define UNITS 10000000LL

#define VFW_S_NO_MORE_ITEMS ((HRESULT)0x00040103)
#define VFW_S_NO_STOP_TIME ((HRESULT)0x00040270)
#define VFW_E_NO_ALLOCATOR ((HRESULT)0x8004020A)
#define VFW_E_RUNTIME_ERROR ((HRESULT)0x8004020B)
#define VFW_E_BADALIGN ((HRESULT)0x8004020E)
#define VFW_E_ALREADY_COMMITTED ((HRESULT)0x80040210)
#define VFW_E_SIZENOTSET ((HRESULT)0x80040212)
#define VFW_E_BUFFERS_OUTSTANDING ((HRESULT)0x80040215)
#define VFW_E_TIMEOUT ((HRESULT)0x8004022E)
#define VFW_E_SAMPLE_TIME_NOT_SET ((HRESULT)0x80040249)
#define VFW_E_BUFFER_OVERFLOW ((HRESULT)0x8004020D)

// IMemAllocator::GetBuffer: fail with VFW_E_TIMEOUT instead of waiting for a free buffer.
#define AM_GBF_NOWAIT 4

// Sample flags of AM_SAMPLE2_PROPERTIES.
#define AM_SAMPLE_SPLICEPOINT 0x01  // sync point
#define AM_SAMPLE_PREROLL 0x02
#define AM_SAMPLE_DATADISCONTINUITY 0x04
#define AM_SAMPLE_TYPECHANGED 0x08
#define AM_SAMPLE_TIMEVALID 0x10
#define AM_SAMPLE_TIMEDISCONTINUITY 0x40
#define AM_SAMPLE_STOPVALID 0x100
#define AM_SAMPLE_ENDOFSTREAM 0x200

struct ALLOCATOR_PROPERTIES {
  LONG cBuffers;
  LONG cbBuffer;  // bytes
  LONG cbAlign;
  LONG cbPrefix;
};

struct AM_SAMPLE2_PROPERTIES {
  DWORD cbData;  // the size of this structure the caller knows
  DWORD dwTypeSpecificFlags;
  DWORD dwSampleFlags;
  LONG lActual;
  REFERENCE_TIME tStart;
  REFERENCE_TIME tStop;
  DWORD dwStreamId;
  AM_MEDIA_TYPE* pMediaType;  // the sample's, not a copy; null when the type did not change
  BYTE* pbBuffer;
  LONG cbBuffer;
};

struct IMediaSample : IUnknown {
  STDMETHOD(GetPointer)(BYTE** buffer) PURE;
  STDMETHOD_(LONG, GetSize)() PURE;
  // VFW_E_SAMPLE_TIME_NOT_SET without times; VFW_S_NO_STOP_TIME with a start only (stop = start + 1).
  STDMETHOD(GetTime)(REFERENCE_TIME* start, REFERENCE_TIME* stop) PURE;
  // A null start clears both times; a null stop sets the start alone.
  STDMETHOD(SetTime)(REFERENCE_TIME* start, REFERENCE_TIME* stop) PURE;
  STDMETHOD(IsSyncPoint)() PURE;  // S_OK or S_FALSE, as the other Is... operations
  STDMETHOD(SetSyncPoint)(BOOL sync) PURE;
  STDMETHOD(IsPreroll)() PURE;
  STDMETHOD(SetPreroll)(BOOL preroll) PURE;
  STDMETHOD_(LONG, GetActualDataLength)() PURE;
  // VFW_E_BUFFER_OVERFLOW beyond the buffer's size.
  STDMETHOD(SetActualDataLength)(LONG length) PURE;
  // S_FALSE and null when the type did not change; otherwise a copy the caller frees with DeleteMediaType.
  STDMETHOD(GetMediaType)(AM_MEDIA_TYPE** type) PURE;
  STDMETHOD(SetMediaType)(AM_MEDIA_TYPE* type) PURE;
  STDMETHOD(IsDiscontinuity)() PURE;
  STDMETHOD(SetDiscontinuity)(BOOL discontinuity) PURE;
  // VFW_E_MEDIA_TIME_NOT_SET without media times.
  STDMETHOD(GetMediaTime)(LONGLONG* start, LONGLONG* stop) PURE;
  STDMETHOD(SetMediaTime)(LONGLONG* start, LONGLONG* stop) PURE;
};
QM_DEFINE_IID(IMediaSample, "{56A8689A-0AD4-11CE-B03A-0020AF0BA770}");
#define VFW_E_MEDIA_TIME_NOT_SET ((HRESULT)0x80040251)

struct IMediaSample2 : IMediaSample {
  // The first `size` bytes of the properties (at most sizeof(AM_SAMPLE2_PROPERTIES)).
  STDMETHOD(GetProperties)(DWORD size, BYTE* properties) PURE;
  STDMETHOD(SetProperties)(DWORD size, const BYTE* properties) PURE;
};
QM_DEFINE_IID(IMediaSample2, "{36B73884-C2C8-11CF-8B46-00805F6CEF60}");

struct IMemAllocator : IUnknown {
  // Only while decommitted with no sample out (VFW_E_ALREADY_COMMITTED, VFW_E_BUFFERS_OUTSTANDING).
  STDMETHOD(SetProperties)(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) PURE;
  STDMETHOD(GetProperties)(ALLOCATOR_PROPERTIES* properties) PURE;
  STDMETHOD(Commit)() PURE;
  // Wakes every waiting GetBuffer (VFW_E_NOT_COMMITTED); samples still out keep their buffers.
  STDMETHOD(Decommit)() PURE;
  // A free sample, waiting for one unless AM_GBF_NOWAIT (then VFW_E_TIMEOUT).
  STDMETHOD(GetBuffer)(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop, DWORD flags) PURE;
  // Called by a sample whose last reference went.
  STDMETHOD(ReleaseBuffer)(IMediaSample* sample) PURE;
};
QM_DEFINE_IID(IMemAllocator, "{56A8689C-0AD4-11CE-B03A-0020AF0BA770}");

struct IMemInputPin : IUnknown {
  STDMETHOD(GetAllocator)(IMemAllocator** allocator) PURE;
  STDMETHOD(NotifyAllocator)(IMemAllocator* allocator, BOOL readOnly) PURE;
  STDMETHOD(GetAllocatorRequirements)(ALLOCATOR_PROPERTIES* properties) PURE;
  STDMETHOD(Receive)(IMediaSample* sample) PURE;
  STDMETHOD(ReceiveMultiple)(IMediaSample** samples, LONG count, LONG* processed) PURE;
  STDMETHOD(ReceiveCanBlock)() PURE;
};
QM_DEFINE_IID(IMemInputPin, "{56A8689D-0AD4-11CE-B03A-0020AF0BA770}");

// The pull pin of a source: the downstream filter asks for byte ranges. A sample's start and stop times
// give the range as bytes times UNITS.
struct IAsyncReader : IUnknown {
  STDMETHOD(RequestAllocator)(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* properties,
                              IMemAllocator** actual) PURE;
  // Queues the read of the sample's range; WaitForNext hands the sample back when it is done.
  STDMETHOD(Request)(IMediaSample* sample, DWORD_PTR user) PURE;
  // The next finished request; VFW_E_TIMEOUT when none came in time, VFW_E_WRONG_STATE while flushing.
  STDMETHOD(WaitForNext)(DWORD timeoutMs, IMediaSample** sample, DWORD_PTR* user) PURE;
  STDMETHOD(SyncReadAligned)(IMediaSample* sample) PURE;
  // S_FALSE when fewer bytes than asked were there.
  STDMETHOD(SyncRead)(LONGLONG position, LONG length, BYTE* buffer) PURE;
  // The total length and the bytes available now; VFW_S_ESTIMATED when they differ.
  STDMETHOD(Length)(LONGLONG* total, LONGLONG* available) PURE;
  STDMETHOD(BeginFlush)() PURE;
  STDMETHOD(EndFlush)() PURE;
};
QM_DEFINE_IID(IAsyncReader, "{56A868AA-0AD4-11CE-B03A-0020AF0BA770}");
#define VFW_S_ESTIMATED ((HRESULT)0x00040260)

// Quality messages: a renderer tells the filter upstream how late its samples come, and a pin that
// implements the interface answers them. The graphs here send none themselves.
enum QualityMessageType { Famine = 0, Flood = 1 };
struct Quality {
  QualityMessageType Type;
  LONG Proportion;  // 1000 is the rate as it is
  REFERENCE_TIME Late;
  REFERENCE_TIME TimeStamp;
};
struct IQualityControl : IUnknown {
  STDMETHOD(Notify)(IBaseFilter* self, Quality quality) PURE;
  STDMETHOD(SetSink)(IQualityControl* sink) PURE;
};
QM_DEFINE_IID(IQualityControl, "{56A868A5-0AD4-11CE-B03A-0020AF0BA770}");

// Registration with the system: the suite's filters are never registered (Register/Unregister do nothing).
struct IAMovieSetup : IUnknown {
  STDMETHOD(Register)() PURE;
  STDMETHOD(Unregister)() PURE;
};
QM_DEFINE_IID(IAMovieSetup, "{A3D8CEC0-7E5A-11CF-BBC5-00805F6CEF20}");

// Hands out the interface with a reference of the caller's: the common answer of QueryInterface.
inline HRESULT GetInterface(IUnknown* unknown, void** object) {
  *object = unknown;
  unknown->AddRef();
  return S_OK;
}

// ---- locks and threads ----

// A recursive lock of the process.
class CCritSec {
 public:
  CCritSec() { InitializeCriticalSection(&m_section); }
  ~CCritSec() { DeleteCriticalSection(&m_section); }
  CCritSec(const CCritSec&) = delete;
  CCritSec& operator=(const CCritSec&) = delete;
  void Lock() { EnterCriticalSection(&m_section); }
  void Unlock() { LeaveCriticalSection(&m_section); }

 private:
  CRITICAL_SECTION m_section;
};

class CAutoLock {
 public:
  explicit CAutoLock(CCritSec* lock) : m_lock(lock) { m_lock->Lock(); }
  ~CAutoLock() { m_lock->Unlock(); }
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

 private:
  CCritSec* m_lock;
};

// A worker thread that takes requests from its owner: CallWorker posts one and waits for the worker's
// Reply; the worker's ThreadProc picks requests up with GetRequest or CheckRequest.
class CAMThread {
 public:
  CAMThread();
  virtual ~CAMThread();  // the owner ends the thread (Close) before
  CAMThread(const CAMThread&) = delete;
  CAMThread& operator=(const CAMThread&) = delete;

  // FALSE when the thread exists already or cannot be started.
  BOOL Create();
  // Posts the request and waits for the reply; E_FAIL without a thread.
  DWORD CallWorker(DWORD request);
  // On the worker: waits for the next request.
  DWORD GetRequest();
  // On the worker: TRUE with the request when one waits.
  BOOL CheckRequest(DWORD* request);
  void Reply(DWORD result);
  // Waits for the thread's end (after the request that ends it).
  void Close();
  BOOL ThreadExists() const { return m_thread != nullptr; }
  virtual DWORD ThreadProc() = 0;

  CCritSec m_AccessLock;  // one caller at a time
  CCritSec m_WorkerLock;  // the request slot

 private:
  static DWORD Start(LPVOID self);
  HANDLE m_thread = nullptr;
  HANDLE m_requestEvent;  // auto-reset
  HANDLE m_replyEvent;    // auto-reset
  DWORD m_request = 0;
  DWORD m_result = 0;
};

// ---- samples and allocators ----

class CMemAllocator;

// A sample of a CMemAllocator: a buffer of the allocator's and the sample's properties. The last Release
// gives it back to its allocator, which keeps the buffer for it until then, even when decommitted.
class CMediaSample : public IMediaSample2 {
 public:
  CMediaSample(CMemAllocator* allocator, BYTE* buffer, LONG size);
  virtual ~CMediaSample();
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;
  STDMETHOD(GetPointer)(BYTE** buffer) override;
  STDMETHOD_(LONG, GetSize)() override { return m_size; }
  STDMETHOD(GetTime)(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
  STDMETHOD(SetTime)(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
  STDMETHOD(IsSyncPoint)() override { return Flag(AM_SAMPLE_SPLICEPOINT); }
  STDMETHOD(SetSyncPoint)(BOOL sync) override { return SetFlag(AM_SAMPLE_SPLICEPOINT, sync); }
  STDMETHOD(IsPreroll)() override { return Flag(AM_SAMPLE_PREROLL); }
  STDMETHOD(SetPreroll)(BOOL preroll) override { return SetFlag(AM_SAMPLE_PREROLL, preroll); }
  STDMETHOD_(LONG, GetActualDataLength)() override { return m_actual; }
  STDMETHOD(SetActualDataLength)(LONG length) override;
  STDMETHOD(GetMediaType)(AM_MEDIA_TYPE** type) override;
  STDMETHOD(SetMediaType)(AM_MEDIA_TYPE* type) override;
  STDMETHOD(IsDiscontinuity)() override { return Flag(AM_SAMPLE_DATADISCONTINUITY); }
  STDMETHOD(SetDiscontinuity)(BOOL discontinuity) override { return SetFlag(AM_SAMPLE_DATADISCONTINUITY, discontinuity); }
  STDMETHOD(GetMediaTime)(LONGLONG* start, LONGLONG* stop) override;
  STDMETHOD(SetMediaTime)(LONGLONG* start, LONGLONG* stop) override;
  STDMETHOD(GetProperties)(DWORD size, BYTE* properties) override;
  STDMETHOD(SetProperties)(DWORD size, const BYTE* properties) override;

  // What a sample handed out anew starts with: no times, no flags, the whole buffer as actual length.
  void Reset();

 private:
  HRESULT Flag(DWORD flag) const { return (m_flags & flag) ? S_OK : S_FALSE; }
  HRESULT SetFlag(DWORD flag, BOOL on);

  CMemAllocator* m_allocator;
  BYTE* m_buffer;
  LONG m_size;
  LONG m_actual;
  DWORD m_flags = 0;
  DWORD m_typeFlags = 0;
  REFERENCE_TIME m_start = 0, m_stop = 0;
  LONGLONG m_mediaStart = 0, m_mediaStop = 0;
  bool m_mediaTimes = false;
  AM_MEDIA_TYPE* m_type = nullptr;
  std::atomic<ULONG> m_refs{0};
};

// An allocator of cBuffers samples of cbBuffer bytes each (CLSID_MemoryAllocator).
class CMemAllocator : public IMemAllocator {
 public:
  CMemAllocator();
  virtual ~CMemAllocator();
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
  STDMETHOD_(ULONG, AddRef)() override { return ++m_refs; }
  STDMETHOD_(ULONG, Release)() override;
  STDMETHOD(SetProperties)(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
  STDMETHOD(GetProperties)(ALLOCATOR_PROPERTIES* properties) override;
  STDMETHOD(Commit)() override;
  STDMETHOD(Decommit)() override;
  STDMETHOD(GetBuffer)(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop, DWORD flags) override;
  STDMETHOD(ReleaseBuffer)(IMediaSample* sample) override;

 private:
  void FreeWhenIdle();  // the buffers go once decommitted with every sample back

  std::atomic<ULONG> m_refs{1};
  CCritSec m_lock;
  HANDLE m_freeEvent;  // manual-reset: a sample came back or the allocator was decommitted
  ALLOCATOR_PROPERTIES m_properties{0, 0, 1, 0};
  bool m_committed = false;
  std::vector<CMediaSample*> m_samples;  // all of them
  std::vector<CMediaSample*> m_free;
  // Zeroed by calloc: the pages of a large block come zeroed when first written, as committed virtual memory
  // does, so a commit does not touch every buffer (a recorder's queue holds dozens of pictures).
  struct FreeMemory {
    void operator()(BYTE* block) const { std::free(block); }
  };
  std::unique_ptr<BYTE, FreeMemory> m_memory;
};
constexpr CLSID CLSID_MemoryAllocator = platform::GuidFromText("{1E651CC0-B199-11D0-8212-00C04FC32C45}");

// ---- filters and pins ----

class CBasePin;

// A filter of the suite's own: its pins (GetPinCount, GetPin), its state and the graph it is in. State
// changes reach the connected pins (Active when leaving the stopped state, Inactive when entering it).
class CBaseFilter : public IBaseFilter {
 public:
  // `lock` guards the filter's state and is shared with its pins.
  CBaseFilter(const char* name, IUnknown* outer, CCritSec* lock, REFCLSID clsid);
  virtual ~CBaseFilter();
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override { return NonDelegatingQueryInterface(riid, object); }
  STDMETHOD_(ULONG, AddRef)() override { return ++m_refs; }
  STDMETHOD_(ULONG, Release)() override;
  virtual HRESULT NonDelegatingQueryInterface(REFIID riid, void** object);

  STDMETHOD(GetClassID)(CLSID* clsid) override;
  STDMETHOD(Stop)() override;
  STDMETHOD(Pause)() override;
  STDMETHOD(Run)(REFERENCE_TIME start) override;
  STDMETHOD(GetState)(DWORD timeoutMs, FILTER_STATE* state) override;
  STDMETHOD(EnumPins)(IEnumPins** pins) override;
  STDMETHOD(FindPin)(LPCWSTR id, IPin** pin) override;
  STDMETHOD(QueryFilterInfo)(FILTER_INFO* info) override;
  STDMETHOD(JoinFilterGraph)(IFilterGraph* graph, LPCWSTR name) override;

  virtual int GetPinCount() = 0;
  virtual CBasePin* GetPin(int n) = 0;
  BOOL IsActive();
  BOOL IsStopped() { return m_State == State_Stopped; }
  CCritSec* pStateLock() { return m_pLock; }

 protected:
  FILTER_STATE m_State = State_Stopped;
  REFERENCE_TIME m_tStart = 0;
  CCritSec* m_pLock;
  CLSID m_clsid;
  IFilterGraph* m_pGraph = nullptr;  // not held
  std::u16string m_pName;

 private:
  std::atomic<ULONG> m_refs{1};
};

// A pin: connection with media-type negotiation (the type given, else the receiving pin's types, then the
// pin's own from GetMediaType), its connection type, the stream notices. Counts its references on its filter.
class CBasePin : public IPin {
 public:
  CBasePin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR name,
           PIN_DIRECTION direction);
  virtual ~CBasePin();
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override { return NonDelegatingQueryInterface(riid, object); }
  STDMETHOD_(ULONG, AddRef)() override { return m_pFilter->AddRef(); }
  STDMETHOD_(ULONG, Release)() override { return m_pFilter->Release(); }
  virtual HRESULT NonDelegatingQueryInterface(REFIID riid, void** object);

  STDMETHOD(Connect)(IPin* receivePin, const AM_MEDIA_TYPE* type) override;
  STDMETHOD(ReceiveConnection)(IPin* connector, const AM_MEDIA_TYPE* type) override;
  STDMETHOD(Disconnect)() override;
  STDMETHOD(ConnectedTo)(IPin** pin) override;
  STDMETHOD(ConnectionMediaType)(AM_MEDIA_TYPE* type) override;
  STDMETHOD(QueryPinInfo)(PIN_INFO* info) override;
  STDMETHOD(QueryDirection)(PIN_DIRECTION* direction) override;
  STDMETHOD(QueryAccept)(const AM_MEDIA_TYPE* type) override;
  STDMETHOD(EnumMediaTypes)(IEnumMediaTypes** types) override;
  STDMETHOD(EndOfStream)() override { return S_OK; }
  STDMETHOD(BeginFlush)() override;
  STDMETHOD(EndFlush)() override;
  STDMETHOD(NewSegment)(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

  // S_OK when the pin takes the type.
  virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
  virtual HRESULT SetMediaType(const CMediaType* type);
  // The type at the position; VFW_S_NO_MORE_ITEMS past the last (the default offers none).
  virtual HRESULT GetMediaType(int position, CMediaType* type);
  virtual HRESULT CheckConnect(IPin* pin);
  virtual HRESULT CompleteConnect(IPin* receivePin) { return S_OK; }
  virtual HRESULT BreakConnect() { return S_OK; }
  virtual HRESULT Active() { return S_OK; }
  virtual HRESULT Inactive() { return S_OK; }

  BOOL IsConnected() const { return m_Connected != nullptr; }
  IPin* GetConnected() const { return m_Connected; }
  const CMediaType& CurrentMediaType() const { return m_mt; }
  BOOL IsStopped() const { return m_pFilter->IsStopped(); }
  BOOL IsFlushing() const { return m_bFlushing; }
  const std::u16string& Name() const { return m_pName; }

 protected:
  // Offers the type to the receiving pin; on success the connection is made.
  HRESULT AttemptConnection(IPin* receivePin, const CMediaType* type);
  HRESULT TryTypes(IPin* receivePin, const AM_MEDIA_TYPE* partial, IEnumMediaTypes* types);

  CBaseFilter* m_pFilter;
  CCritSec* m_pLock;
  std::u16string m_pName;
  PIN_DIRECTION m_dir;
  IPin* m_Connected = nullptr;  // held
  CMediaType m_mt;
  std::atomic<bool> m_bFlushing{false};
  REFERENCE_TIME m_tStart = 0, m_tStop = 0;
  double m_dRate = 1.0;
};

// An output pin that delivers samples through IMemInputPin: on connection it decides the allocator (the
// input pin's when it has one that the buffer sizes fit, else a CMemAllocator), committed while active.
class CBaseOutputPin : public CBasePin {
 public:
  CBaseOutputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR name);
  ~CBaseOutputPin() override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT BreakConnect() override;
  HRESULT CheckConnect(IPin* pin) override;
  HRESULT Active() override;
  HRESULT Inactive() override;

  virtual HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator);
  // Sets the allocator's properties from the input pin's requirements in `request`.
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
  virtual HRESULT InitAllocator(IMemAllocator** allocator);
  virtual HRESULT GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop, DWORD flags);
  virtual HRESULT Deliver(IMediaSample* sample);
  virtual HRESULT DeliverEndOfStream();
  virtual HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);
  STDMETHOD(EndOfStream)() override { return E_UNEXPECTED; }  // only input pins receive these
  STDMETHOD(BeginFlush)() override { return E_UNEXPECTED; }
  STDMETHOD(EndFlush)() override { return E_UNEXPECTED; }

 protected:
  IMemAllocator* m_pAllocator = nullptr;  // held while connected
  IMemInputPin* m_pInputPin = nullptr;    // held while connected
};

// An input pin that receives samples on the delivering thread. The allocator is the one the output pin
// notified (GetAllocator makes a CMemAllocator when none was).
class CBaseInputPin : public CBasePin, public IMemInputPin {
 public:
  CBaseInputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR name);
  ~CBaseInputPin() override;
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override { return NonDelegatingQueryInterface(riid, object); }
  STDMETHOD_(ULONG, AddRef)() override { return m_pFilter->AddRef(); }
  STDMETHOD_(ULONG, Release)() override { return m_pFilter->Release(); }
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;

  STDMETHOD(GetAllocator)(IMemAllocator** allocator) override;
  STDMETHOD(NotifyAllocator)(IMemAllocator* allocator, BOOL readOnly) override;
  // E_NOTIMPL: no requirements.
  STDMETHOD(GetAllocatorRequirements)(ALLOCATOR_PROPERTIES* properties) override { return E_NOTIMPL; }
  // The base checks the state (VFW_E_WRONG_STATE while stopped, S_FALSE while flushing) and takes a type
  // change along; derived pins call it first, then use the sample.
  STDMETHOD(Receive)(IMediaSample* sample) override;
  STDMETHOD(ReceiveMultiple)(IMediaSample** samples, LONG count, LONG* processed) override;
  STDMETHOD(ReceiveCanBlock)() override { return S_OK; }
  STDMETHOD(BeginFlush)() override;
  STDMETHOD(EndFlush)() override;
  HRESULT BreakConnect() override;
  HRESULT Inactive() override;
  BOOL IsReadOnly() const { return m_bReadOnly; }

 protected:
  IMemAllocator* m_pAllocator = nullptr;  // held
  BOOL m_bReadOnly = FALSE;
  AM_SAMPLE2_PROPERTIES m_SampleProps{};  // of the sample Receive is handling
};

// ---- push sources ----

class CSourceStream;

// A source filter whose output pins (CSourceStream) each deliver on a thread of their own. The pins add
// themselves at construction and the filter deletes them.
class CSource : public CBaseFilter {
 public:
  CSource(const char* name, IUnknown* outer, REFCLSID clsid, HRESULT* result = nullptr);
  ~CSource() override;
  int GetPinCount() override;
  CBasePin* GetPin(int n) override;
  HRESULT AddPin(CSourceStream* stream);
  HRESULT RemovePin(CSourceStream* stream);
  CCritSec* pStateLock() { return &m_cStateLock; }

 protected:
  int m_iPins = 0;
  std::vector<CSourceStream*> m_paStreams;
  CCritSec m_cStateLock;
};

// An output pin of a CSource with its streaming thread: while the filter is paused or running the thread
// gets a buffer, has FillBuffer fill it and delivers it, until FillBuffer answers S_FALSE (end of stream,
// sent downstream) or fails, or the filter stops.
class CSourceStream : public CAMThread, public CBaseOutputPin {
 public:
  CSourceStream(const char* objectName, HRESULT* result, CSource* filter, LPCWSTR name);
  ~CSourceStream() override;

  // On the streaming thread: fills the sample (data, actual length, times, flags). S_FALSE ends the stream.
  virtual HRESULT FillBuffer(IMediaSample* sample) = 0;
  virtual HRESULT OnThreadCreate() { return S_OK; }
  virtual HRESULT OnThreadDestroy() { return S_OK; }
  virtual HRESULT OnThreadStartPlay() { return S_OK; }
  // The one type of the pin (the default of GetMediaType(int) offers it at position 0).
  virtual HRESULT GetMediaType(CMediaType* type) { return E_UNEXPECTED; }
  HRESULT GetMediaType(int position, CMediaType* type) override;
  // Takes the types GetMediaType offers.
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT Active() override;
  HRESULT Inactive() override;

 protected:
  enum Command { CMD_INIT, CMD_PAUSE, CMD_RUN, CMD_STOP, CMD_EXIT };
  DWORD ThreadProc() override;
  virtual HRESULT DoBufferProcessingLoop();
  BOOL CheckRequest(Command* command);

  CSource* m_pFilter;

 private:
  bool m_exitRequested = false;  // an exit came while delivering
};

// ---- the pull source ----

// The byte stream a CAsyncReader serves. The reader calls Lock, SetPointer, Read, Unlock for each read on
// its worker thread.
class CAsyncStream {
 public:
  virtual ~CAsyncStream() = default;
  virtual HRESULT SetPointer(LONGLONG position) = 0;
  virtual HRESULT Read(BYTE* buffer, DWORD bytes, BOOL aligned, LPDWORD bytesRead) = 0;
  // The total length; *available gets the bytes that can be read now.
  virtual LONGLONG Size(LONGLONG* available = nullptr) = 0;
  virtual DWORD Alignment() = 0;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
};

class CAsyncReader;

// The reader's output pin: IAsyncReader over the filter's stream. Reads never go past the total length
// the stream's Size reports (a stream that grows reports what it has as its total).
class CAsyncOutputPin : public CBasePin, public IAsyncReader {
 public:
  CAsyncOutputPin(HRESULT* result, CAsyncReader* reader, CAsyncStream* stream, CCritSec* lock);
  ~CAsyncOutputPin() override;
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override { return NonDelegatingQueryInterface(riid, object); }
  STDMETHOD_(ULONG, AddRef)() override { return CBasePin::AddRef(); }
  STDMETHOD_(ULONG, Release)() override { return CBasePin::Release(); }
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  // Stopped: the worker ends (after the requests it has) and is started again by the next request.
  HRESULT Inactive() override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  STDMETHOD(EndOfStream)() override { return E_UNEXPECTED; }

  STDMETHOD(RequestAllocator)(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* properties,
                              IMemAllocator** actual) override;
  STDMETHOD(Request)(IMediaSample* sample, DWORD_PTR user) override;
  STDMETHOD(WaitForNext)(DWORD timeoutMs, IMediaSample** sample, DWORD_PTR* user) override;
  STDMETHOD(SyncReadAligned)(IMediaSample* sample) override;
  STDMETHOD(SyncRead)(LONGLONG position, LONG length, BYTE* buffer) override;
  STDMETHOD(Length)(LONGLONG* total, LONGLONG* available) override;
  STDMETHOD(BeginFlush)() override;
  STDMETHOD(EndFlush)() override;

 private:
  struct Pending {
    IMediaSample* sample;  // held by the queue
    DWORD_PTR user;
    HRESULT result;
  };
  // Reads the range under the stream's lock; the count read goes to *done.
  HRESULT ReadRange(LONGLONG position, LONG length, BYTE* buffer, LONG* done);
  static DWORD Worker(LPVOID self);
  void StopWorker();

  CAsyncReader* m_pReader;
  CAsyncStream* m_pStream;
  CCritSec m_queueLock;
  HANDLE m_requestReady;  // manual-reset: requests wait, or the worker is to end
  HANDLE m_doneReady;     // manual-reset: finished requests wait, or a flush began
  std::deque<Pending> m_requests;
  std::deque<Pending> m_done;
  bool m_flushing = false;
  bool m_exit = false;
  HANDLE m_worker = nullptr;
};

// A pull source filter over a byte stream (CLSID_AsyncReader unless a derived filter says otherwise), with
// one output pin offering the media type given at construction.
class CAsyncReader : public CBaseFilter, public IAMovieSetup {
 public:
  CAsyncReader(const char* name, IUnknown* outer, CAsyncStream* stream, HRESULT* result,
               REFCLSID clsid = CLSID_AsyncReader);
  ~CAsyncReader() override;
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override { return NonDelegatingQueryInterface(riid, object); }
  STDMETHOD_(ULONG, AddRef)() override { return CBaseFilter::AddRef(); }
  STDMETHOD_(ULONG, Release)() override { return CBaseFilter::Release(); }
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;
  STDMETHOD(Register)() override { return S_OK; }
  STDMETHOD(Unregister)() override { return S_OK; }
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &m_OutputPin : nullptr; }
  const CMediaType* LoadType() const { return &m_mt; }

 protected:
  CCritSec m_csFilter;
  CAsyncStream* m_pStream;  // the derived filter's
  CMediaType m_mt;          // the type the output pin offers; set by the derived filter
  CAsyncOutputPin m_OutputPin;
};
