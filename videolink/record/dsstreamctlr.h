// The stream controller: the filter at the end of the MPEG-4 capture graph. Its two input pins ("Video In",
// "Audio In") put every compressed sample into one queue ordered by start time; a worker thread takes them
// out in that order and writes them through a private file graph (two media sources fed by buffer pool
// links, the AVI multiplexer and the file writer) into AVI files of a fixed duration, each cut at a video key
// frame: base path + number + ".avi", from 0. Each closed file is reported to the file callback with its
// frame counts; every sample is also passed to the sample callback as a network stream message.
//
// Network stream messages (type, 16-bit length, bytes; the bytes are valid during the call only):
//   0   format header: the video source's type as a 72-byte AM_MEDIA_TYPE record of the 32-bit layout, its
//       format block, then the audio source's record and format block; 144 + both format lengths
//   10  video sample: its 48-byte AM_SAMPLE2_PROPERTIES record of the 32-bit layout, then its data
//   11  audio sample: the same
// Pointer fields of the records are 0. A message longer than 65,535 bytes or the 250,000-byte scratch buffer
// is not passed on (the sample still goes into its file).
//
// Threading: the capture graph's streaming threads call Receive (one per pin), the worker runs from
// construction until the finish request that Stop (or the destructor) sends, the file graph's sources read
// the links on their own threads. The filter lock guards the queue and the pins; the callback mutex
// serialises the two callbacks. A controller records once: its worker is never started again.
//
// The worker waits for room in a link only while that link's source takes from it: a file graph that does
// not run, or whose multiplexer refused a sample, takes nothing, and the worker then leaves out what it
// cannot put (traced), closes the file with what the graph took and stops that graph, so a stop always
// ends the worker. A file graph that does not run is traced, and Run and Pause report its failure.
#pragma once

#include <map>
#include <memory>

#include "platform/media/baseclasses.h"
#include "platform/media/capture.h"
#include "videolink/record/dsmediasource.h"
#include "videolink/record/kviolink.h"

class CDShowRecorder;
class CDSStreamCtlr;

constexpr CLSID CLSID_DSStreamCtlr = platform::GuidFromText("{0AF94238-48F7-4A4F-8F19-9CC7FC524958}");

// What a filter would tell the system when it registers (the platform registers no filter).
struct AMOVIESETUP_FILTER {
  const CLSID* clsID;
  const WCHAR* strName;
  DWORD dwMerit;
  UINT nPins;
  const void* lpPin;
};
#define MERIT_DO_NOT_USE 0x200000

// (first frame, dropped frames, total frames, file name without its folder)
typedef void (*DSFileCallback)(LONGLONG firstFrame, LONGLONG droppedFrames, LONGLONG totalFrames, const WCHAR* fileName);
// (message type, length, message bytes) -> ignored
typedef int (*DSSampleCallback)(BYTE type, WORD length, const void* data);

// Sizes of the 32-bit records in network stream messages.
constexpr int kNetMediaTypeBytes = 72;
constexpr int kNetSampleBytes = 48;
constexpr int kNetScratchBytes = 250'000;

struct SampleRecord {
  int kind;                    // 1 video, 0 audio
  REFERENCE_TIME start;        // from the sample's time stamps; 0 without
  IMediaSample* sample;        // one reference
  BOOL sync;                   // a key frame
};

// The most an input pin's pool may hold: its buffers are seconds of media, and a pool beyond this comes of a
// settings file's queue size or sound format, which the machine would give (if at all) only as it runs out.
constexpr ULONGLONG kLargestPoolBytes = 1ull << 30;

class CDSStreamCtlrAllocator : public CMemAllocator {
 public:
  CDSStreamCtlrAllocator(int minimumBuffers, class CDSStreamCtlrInpPin* pin)
      : m_minimumBuffers(minimumBuffers), m_pPin(pin) {}
  // Raises the count to the minimum, refuses a negative size (E_FAIL) and a pool of more than
  // kLargestPoolBytes (E_OUTOFMEMORY), else as CMemAllocator.
  STDMETHOD(SetProperties)(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
  class CDSStreamCtlrInpPin* OwningPin() const { return m_pPin; }

 private:
  int m_minimumBuffers;
  class CDSStreamCtlrInpPin* m_pPin;  // the owning pin
};

class CDSStreamCtlrInpPin : public CBaseInputPin {
 public:
  CDSStreamCtlrInpPin(const char* objectName, CDSStreamCtlr* filter, CCritSec* lock, HRESULT* result, LPCWSTR name,
                      const GUID& majorType, int minimumBuffers);
  ~CDSStreamCtlrInpPin() override;

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  STDMETHOD(GetAllocator)(IMemAllocator** allocator) override;
  STDMETHOD(NotifyAllocator)(IMemAllocator* allocator, BOOL readOnly) override;
  STDMETHOD(GetAllocatorRequirements)(ALLOCATOR_PROPERTIES* properties) override;
  STDMETHOD(Receive)(IMediaSample* sample) override;

  BOOL IsVideo() const { return m_majorType == MEDIATYPE_Video; }
  LONGLONG FrameCounter() const { return m_frameCounter; }
  LONGLONG DroppedTotal() const { return m_droppedTotal; }

 private:
  CDSStreamCtlr* m_pCtlr;
  GUID m_majorType;
  CDSStreamCtlrAllocator* m_pOwnAllocator;  // one reference
  BOOL m_directUse = FALSE;
  BOOL m_firstVideoSample = TRUE;
  LONGLONG m_frameCounter = 0;
  LONGLONG m_droppedTotal = 0;
  int m_minimumBuffers;
};

// Accepts every type and asks for one buffer of 8,096 bytes; not exposed by GetPin.
class CDummyOutputPin : public CBaseOutputPin {
 public:
  CDummyOutputPin(CBaseFilter* filter, CCritSec* lock, HRESULT* result);
  HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
  HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
};

class CDSStreamCtlr : public CAMThread, public CBaseFilter {
 public:
  // basePath: the folder and stem of the files ("...\DV"); fileDuration in seconds; the result tells whether
  // the file graph was built and the worker started.
  CDSStreamCtlr(const char* basePath, LONGLONG fileDuration, int queueSize, HRESULT* result, IUnknown* outer,
                CDShowRecorder* owner);
  ~CDSStreamCtlr() override;

  DWORD ThreadProc() override;
  virtual void StopWorker();

  int GetPinCount() override { return 2; }
  CBasePin* GetPin(int n) override;
  const AMOVIESETUP_FILTER* GetSetupData();
  STDMETHOD(GetClassID)(CLSID* clsid) override;
  STDMETHOD(Pause)() override;
  STDMETHOD(Run)(REFERENCE_TIME start) override;
  STDMETHOD(Stop)() override;

  // Set by the capture recorder before the graph runs.
  DSSampleCallback m_pfnSampleCallback = nullptr;
  DSFileCallback m_pfnFileCallback = nullptr;

  // The dummy pin (not among GetPin's) and the records queued now.
  CDummyOutputPin* DummyPin() const { return m_pDummyPin; }
  size_t QueueLength();

 private:
  friend class CDSStreamCtlrInpPin;

  void NetStreamSamples(SampleRecord* record);
  void SendFormatHeader();
  HRESULT ConnectSourceForType(const CMediaType* type);
  // The file graph's source of the major type (none for another type).
  CDSMediaSource* SourceFor(const GUID& majorType) const;
  // Tells the file graph's source of the major type the largest sample its link may carry.
  void SetLargestSample(const GUID& majorType, LONG bytes);
  void QueueSample(SampleRecord* record);
  void ReleaseFileGraph();
  // The file graph's change to the next file (or the last one's close, with `finish`).
  void ChangeFile(const SampleRecord* record, bool finish);
  void Deliver(SampleRecord* record);
  // The link of the kind (1 video, 0 audio) and the file graph's source pin it feeds (null before the graph).
  CKvIOLink* LinkOf(int kind) const;
  CDSMediaSourcePin* SourcePinOf(int kind) const;
  // A free buffer of the link of the kind, or null when none is free while the link's source takes nothing.
  LinkBuffer* FreeBufferFor(int kind);
  // The source pin of the kind, when it is connected to the multiplexer.
  CDSMediaSourcePin* ConnectedSource(int kind) const;
  // Releases what is left in the link (with the samples it holds); the number of buffers it took.
  static int DropWhatIsLeft(CKvIOLink* link);
  // Samples left out since the last file change because the file graph took nothing.
  int m_leftOut = 0;
  // Calls the sample callback under the callback mutex with `length` bytes of the scratch buffer.
  void SendMessage(BYTE type, size_t length);
  // The dropped count last seen on the capture pin, per controller.
  LONGLONG m_lastDropped = 0;

  DWORD m_rotRegistration = 0;
  CCritSec m_filterLock;
  CDSStreamCtlrInpPin* m_pVideoPin = nullptr;
  CDSStreamCtlrInpPin* m_pAudioPin = nullptr;
  CDummyOutputPin* m_pDummyPin = nullptr;
  IGraphBuilder* m_pFileGraph = nullptr;
  ICaptureGraphBuilder2* m_pBuilder = nullptr;
  IMediaControl* m_pControl = nullptr;
  IMediaEvent* m_pEvent = nullptr;
  CDSMediaSource* m_pVideoSource = nullptr;
  CDSMediaSource* m_pAudioSource = nullptr;
  IBaseFilter* m_pMux = nullptr;
  IFileSinkFilter* m_pFileSink = nullptr;
  int m_fileIndex = 0;
  int m_baseLength = 0;
  WCHAR m_basePath[260] = {};
  REFERENCE_TIME m_fileDuration;
  LONGLONG m_prevFrameCounter = 0;
  LONGLONG m_prevDropped = 0;
  std::unique_ptr<CKvIOLink> m_audioLink;
  std::unique_ptr<CKvIOLink> m_videoLink;
  std::multimap<REFERENCE_TIME, SampleRecord> m_queue;
  std::atomic<DWORD> m_request{0};
  int m_queueSize;
  HANDLE m_callbackMutex = nullptr;
  std::unique_ptr<BYTE[]> m_scratch;
  CDShowRecorder* m_pOwner;
};
