// The inside of the filter graphs: the standard filters and their pins as the graph manager builds and
// connects them, and the playback backend that makes a built graph play (GStreamer, or the scripted one of
// the tests). Plain C++: the GStreamer backend keeps its toolkit types in its own source file.
#pragma once

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/media/baseclasses.h"
#include "platform/media/capture.h"
#include "platform/media/dshow.h"
#include "platform/media/mediatest.h"

struct _GstElement;

namespace platform::media {

// What the filter does in a graph; the backend makes a GStreamer bin for each role.
enum class FilterRole {
  FileSource,
  Splitter,
  VideoDecoder,
  AudioDecoder,
  AudioDiscard,
  AudioRenderer,
  VideoRenderer,
  AviMux,
  FileWriter,
  VideoCapture,
  AudioCapture,
  Crossbar,
  SmartTee,
  VideoEncoder,
  AudioEncoder
};

struct CaptureState;
class VideoDevice;
class AudioDevice;

// Further interfaces of a capture filter or of one of its pins; their references are the filter's.
class Extension {
 public:
  virtual ~Extension() = default;
  // E_NOINTERFACE (object null) when the interface is not offered.
  virtual HRESULT Query(REFIID riid, void** object) = 0;
};

// One elementary stream of a file, as a splitter's output pin offers it.
struct StreamInfo {
  bool video = false;
  int index = 0;  // among the file's streams of the same kind, from 0
  CMediaType type;
};

// What a file holds, found without opening an audio or video output.
struct SourceInfo {
  CMediaType type;  // MEDIATYPE_Stream with the container's subtype
  std::vector<StreamInfo> streams;
  REFERENCE_TIME duration = 0;
  LONGLONG bytes = 0;
  // A pull source that grows while it plays (its length an estimate beyond what it has): `bytes` and
  // `duration` are then what it held when it was probed, which gives its rate, and it is read as a live
  // stream (LiveBytes).
  bool live = false;
};

// value * to / from, rounded, into *result; false when the result lies outside LONGLONG (*result unchanged).
// 0 when `from` is not positive.
inline bool ScaleLinearChecked(LONGLONG value, LONGLONG to, LONGLONG from, LONGLONG* result) {
  if (from <= 0) {
    *result = 0;
    return true;
  }
  const __int128 scaled = (static_cast<__int128>(value) * to + from / 2) / from;
  if (scaled > std::numeric_limits<LONGLONG>::max() || scaled < std::numeric_limits<LONGLONG>::min()) return false;
  *result = static_cast<LONGLONG>(scaled);
  return true;
}
// The same for values that come from the media themselves (a duration, a grown length, a time within them),
// whose scaled value stays in range; one outside it is held at the nearest end.
inline LONGLONG ScaleLinear(LONGLONG value, LONGLONG to, LONGLONG from) {
  LONGLONG result = 0;
  if (!ScaleLinearChecked(value, to, from, &result))
    result = (value < 0) != (to < 0) ? std::numeric_limits<LONGLONG>::min() : std::numeric_limits<LONGLONG>::max();
  return result;
}

// A COM object of one interface that counts its own references.
template <class Interface>
class UnknownImpl : public Interface {
 public:
  virtual ~UnknownImpl() = default;
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == __uuidof(Interface)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++m_refs; }
  STDMETHOD_(ULONG, Release)() override {
    ULONG refs = --m_refs;
    if (refs == 0) delete this;
    return refs;
  }

 private:
  std::atomic<ULONG> m_refs{1};
};

class MediaFilter;

class MediaPin final : public IPin {
 public:
  MediaPin(MediaFilter* filter, PIN_DIRECTION direction, std::u16string name, int index);
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;
  STDMETHOD(Connect)(IPin* receivePin, const AM_MEDIA_TYPE* type) override;
  STDMETHOD(ReceiveConnection)(IPin* connector, const AM_MEDIA_TYPE* type) override;
  STDMETHOD(Disconnect)() override;
  STDMETHOD(ConnectedTo)(IPin** pin) override;
  STDMETHOD(ConnectionMediaType)(AM_MEDIA_TYPE* type) override;
  STDMETHOD(QueryPinInfo)(PIN_INFO* info) override;
  STDMETHOD(QueryDirection)(PIN_DIRECTION* direction) override;
  STDMETHOD(QueryAccept)(const AM_MEDIA_TYPE* type) override;
  STDMETHOD(EnumMediaTypes)(IEnumMediaTypes** types) override;
  // The stream of a standard filter flows inside the pipeline, not through its pins: nothing to pass on.
  // An input pin fed by a push source of the base classes passes the end of its stream to the pipeline.
  STDMETHOD(EndOfStream)() override;
  STDMETHOD(BeginFlush)() override { return S_OK; }
  STDMETHOD(EndFlush)() override { return S_OK; }
  STDMETHOD(NewSegment)(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

  // Where the samples a base-class output pin delivers to this input go while the graph plays; set by the
  // backend (cleared with null functions). Without a receiver the samples are dropped.
  void SetReceiver(std::function<HRESULT(IMediaSample*)> receive, std::function<void()> end);
  // Whether the pin's peer is a pin of another implementation (a filter of the base classes).
  bool ForeignPeer() const { return m_peer && !m_peerIsOwn; }
  // An output pin connected to a base-class input pin: hands the bytes to it as samples of its allocator
  // (several when they do not fit one), on the calling streaming thread. start < 0: no times; stop < 0: no
  // stop time. S_FALSE when the input refused or the allocator was decommitted.
  HRESULT DeliverToPeer(const BYTE* data, size_t length, REFERENCE_TIME start, REFERENCE_TIME stop, bool sync,
                        bool discontinuity);
  HRESULT PeerEndOfStream();
  // Commits (or decommits) the allocator agreed with a base-class input pin.
  void CommitAllocator(bool commit);

  MediaFilter* Filter() const { return m_filter; }
  PIN_DIRECTION Direction() const { return m_direction; }
  int Index() const { return m_index; }
  IPin* Peer() const { return m_peer; }
  const CMediaType& Type() const { return m_type; }
  // The types an output pin offers now (none for an output whose filter's input is not connected).
  std::vector<CMediaType> OfferedTypes() const;
  // The file stream that reaches this pin, for the backend's pad links; null before it is connected.
  const StreamInfo* Stream() const;
  void SetStream(const StreamInfo& stream) { m_stream = stream; m_hasStream = true; }
  // A capture pin's category (PIN_CATEGORY_*; GUID_NULL for none) and its further interfaces.
  const GUID& Category() const { return m_category; }
  void SetCategory(const GUID& category) { m_category = category; }
  void SetExtension(std::unique_ptr<Extension> extension) { m_extension = std::move(extension); }

 private:
  MediaFilter* m_filter;  // owns the pin; the pin's references are the filter's
  PIN_DIRECTION m_direction;
  std::u16string m_name;
  int m_index;
  IPin* m_peer = nullptr;  // held
  CMediaType m_type;
  StreamInfo m_stream;
  bool m_hasStream = false;
  bool m_peerIsOwn = false;
  GUID m_category{};
  std::unique_ptr<Extension> m_extension;

  // IMemInputPin for base-class output pins; its references are the filter's.
  class MemInput final : public IMemInputPin {
   public:
    explicit MemInput(MediaPin* pin) : m_pin(pin) {}
    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD_(ULONG, AddRef)() override { return m_pin->AddRef(); }
    STDMETHOD_(ULONG, Release)() override { return m_pin->Release(); }
    STDMETHOD(GetAllocator)(IMemAllocator** allocator) override;
    STDMETHOD(NotifyAllocator)(IMemAllocator* allocator, BOOL readOnly) override;
    STDMETHOD(GetAllocatorRequirements)(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    STDMETHOD(Receive)(IMediaSample* sample) override;
    STDMETHOD(ReceiveMultiple)(IMediaSample** samples, LONG count, LONG* processed) override;
    STDMETHOD(ReceiveCanBlock)() override { return S_OK; }

   private:
    MediaPin* m_pin;
  };
  MemInput m_memInput{this};
  // Toward a base-class input pin: its IMemInputPin and the allocator agreed with it (both held).
  IMemInputPin* m_peerInput = nullptr;
  IMemAllocator* m_allocator = nullptr;
  HRESULT DecideAllocator();
  void DropAllocator();
  std::mutex m_receiverMutex;  // held while a sample crosses, so a receiver is not cleared under it
  std::function<HRESULT(IMediaSample*)> m_receive;
  std::function<void()> m_end;
};

// One standard filter: its pins follow what its input is connected to.
class MediaFilter : public IBaseFilter {
 public:
  MediaFilter(const CLSID& clsid, FilterRole role);
  virtual ~MediaFilter();
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;
  STDMETHOD(GetClassID)(CLSID* clsid) override;
  STDMETHOD(Stop)() override;
  STDMETHOD(Pause)() override;
  STDMETHOD(Run)(REFERENCE_TIME start) override;
  STDMETHOD(GetState)(DWORD timeoutMs, FILTER_STATE* state) override;
  STDMETHOD(EnumPins)(IEnumPins** pins) override;
  STDMETHOD(FindPin)(LPCWSTR id, IPin** pin) override;
  STDMETHOD(QueryFilterInfo)(FILTER_INFO* info) override;
  STDMETHOD(JoinFilterGraph)(IFilterGraph* graph, LPCWSTR name) override;

  const CLSID& ClassId() const { return m_clsid; }
  FilterRole Role() const { return m_role; }
  const std::u16string& Name() const { return m_name; }
  std::vector<MediaPin*> Pins() const;
  MediaPin* InputPin() const;
  // Whether the input pin takes the type (major type and subtype; the format block is not looked at).
  bool Accepts(const AM_MEDIA_TYPE& type) const;
  // The types the output pin offers, from what reached the input.
  std::vector<CMediaType> OutputTypes(const MediaPin& output) const;
  // The file a source reads (UTF-8) and what it holds.
  void SetSource(std::string path, SourceInfo info);
  const std::string& SourcePath() const { return m_path; }
  const SourceInfo& Source() const { return m_source; }
  // Whether the filter knows a file's contents: a file source, or a splitter fed by a pull source of the
  // base classes.
  bool ReadsFile() const { return m_role == FilterRole::FileSource || !m_source.streams.empty(); }
  // The bytes a live pull source connected to the input holds now; -1 when the filter reads no live source.
  LONGLONG LiveBytes() const;
  // Called when the input pin connected or disconnected: splitters grow or drop their output pins.
  void InputChanged(const MediaPin& input);
  // Output pins that deliver to base-class input pins commit their allocators when the filter leaves the
  // stopped state and decommit them (waking a delivery that waits for a buffer) when it enters it.
  void SetState(FILTER_STATE state);
  // The file writer's file as set (a suite path, UTF-16), and its native path for writing (empty when it
  // has none).
  const std::u16string& FileName() const { return m_fileName; }
  // Whether the video renderer keeps the picture's proportions (IVMRAspectRatioControl).
  bool LetterBox() const { return m_letterBox.load(); }
  std::string NativeFileName() const;
  // Whether the file writer may start: a file of its name is replaced in the overwrite mode only
  // (HRESULT_FROM_WIN32(ERROR_FILE_EXISTS) otherwise, the file left as it is).
  HRESULT CheckOutputFile() const;
  // A capture filter's pins are made by the capture side (capturefilters.cpp), which also gives the
  // filter its device state and further interfaces.
  MediaPin* AddPin(PIN_DIRECTION direction, std::u16string name);
  void SetExtension(std::unique_ptr<Extension> extension) { m_extension = std::move(extension); }
  void SetCapture(std::unique_ptr<CaptureState> capture);
  CaptureState* Capture() const { return m_capture.get(); }

 private:
  // The multiplexer's settings; their references are the filter's.
  class AviSettings final : public IConfigAviMux, public IConfigInterleaving {
   public:
    explicit AviSettings(MediaFilter* filter) : m_filter(filter) {}
    STDMETHOD(QueryInterface)(REFIID riid, void** object) override { return m_filter->QueryInterface(riid, object); }
    STDMETHOD_(ULONG, AddRef)() override { return m_filter->AddRef(); }
    STDMETHOD_(ULONG, Release)() override { return m_filter->Release(); }
    STDMETHOD(SetMasterStream)(LONG stream) override;
    STDMETHOD(GetMasterStream)(LONG* stream) override;
    STDMETHOD(SetOutputCompatibilityIndex)(BOOL oldIndex) override;
    STDMETHOD(GetOutputCompatibilityIndex)(BOOL* oldIndex) override;
    STDMETHOD(put_Mode)(InterleavingMode mode) override;
    STDMETHOD(get_Mode)(InterleavingMode* mode) override;
    STDMETHOD(put_Interleaving)(const REFERENCE_TIME* leaving, const REFERENCE_TIME* preroll) override;
    STDMETHOD(get_Interleaving)(REFERENCE_TIME* leaving, REFERENCE_TIME* preroll) override;

   private:
    MediaFilter* m_filter;
    LONG m_master = -1;
    BOOL m_oldIndex = TRUE;
    InterleavingMode m_mode = INTERLEAVE_CAPTURE;
    REFERENCE_TIME m_leaving = 10'000'000;
    REFERENCE_TIME m_preroll = 0;
  };
  // The video renderer's picture mode; its references are the filter's.
  class AspectControl final : public IVMRAspectRatioControl {
   public:
    explicit AspectControl(MediaFilter* filter) : m_filter(filter) {}
    STDMETHOD(QueryInterface)(REFIID riid, void** object) override { return m_filter->QueryInterface(riid, object); }
    STDMETHOD_(ULONG, AddRef)() override { return m_filter->AddRef(); }
    STDMETHOD_(ULONG, Release)() override { return m_filter->Release(); }
    STDMETHOD(GetAspectRatioMode)(LPDWORD mode) override;
    STDMETHOD(SetAspectRatioMode)(DWORD mode) override;

   private:
    MediaFilter* m_filter;
  };
  // The file writer's file; its references are the filter's.
  class FileSink final : public IFileSinkFilter2 {
   public:
    explicit FileSink(MediaFilter* filter) : m_filter(filter) {}
    STDMETHOD(QueryInterface)(REFIID riid, void** object) override { return m_filter->QueryInterface(riid, object); }
    STDMETHOD_(ULONG, AddRef)() override { return m_filter->AddRef(); }
    STDMETHOD_(ULONG, Release)() override { return m_filter->Release(); }
    STDMETHOD(SetFileName)(LPCWSTR fileName, const AM_MEDIA_TYPE* type) override;
    STDMETHOD(GetCurFile)(LPWSTR* fileName, AM_MEDIA_TYPE* type) override;
    STDMETHOD(SetMode)(DWORD flags) override;
    STDMETHOD(GetMode)(DWORD* flags) override;
    DWORD Mode() const { return m_mode; }

   private:
    MediaFilter* m_filter;
    DWORD m_mode = 0;
  };

  // IMpeg2SplitterSettings of the splitter class that has it; its references are the filter's.
  class Settings final : public IMpeg2SplitterSettings {
   public:
    explicit Settings(MediaFilter* filter) : m_filter(filter) {}
    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD_(ULONG, AddRef)() override { return m_filter->AddRef(); }
    STDMETHOD_(ULONG, Release)() override { return m_filter->Release(); }
    STDMETHOD(Reserved1)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved2)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved3)() override { return E_NOTIMPL; }
    STDMETHOD(SetStreamMode)(LONG value) override;

   private:
    MediaFilter* m_filter;
  };

  std::atomic<ULONG> m_refs{1};
  Settings m_settings{this};
  AviSettings m_aviSettings{this};
  FileSink m_fileSink{this};
  AspectControl m_aspect{this};
  std::u16string m_fileName;
  std::atomic<bool> m_letterBox{false};
  CLSID m_clsid;
  FilterRole m_role;
  std::u16string m_name;
  IFilterGraph* m_graph = nullptr;  // not held: the graph holds the filter
  std::vector<std::unique_ptr<MediaPin>> m_pins;
  std::vector<std::unique_ptr<MediaPin>> m_retired;  // output pins of an earlier input connection
  std::string m_path;
  SourceInfo m_source;
  std::atomic<FILTER_STATE> m_state{State_Stopped};  // read by the streaming threads of base-class pins
  std::unique_ptr<Extension> m_extension;
  std::unique_ptr<CaptureState> m_capture;
};

// The standard filter of the class; CLASS_E_CLASSNOTAVAILABLE for other classes, and the backend's
// refusal (no audio output, a scripted failure) for an available one.
// The library's own filter or pin behind an interface; null for another implementation.
MediaFilter* AsMediaFilter(IBaseFilter* filter);
MediaPin* AsMediaPinOf(IPin* pin);
// Whether an input pin of the standard class takes the type.
bool ClassAccepts(REFCLSID clsid, const AM_MEDIA_TYPE& type);
// An enumerator over the filters, each held by it.
IEnumFilters* MakeFilterEnumerator(std::vector<IBaseFilter*> filters);
IEnumPins* MakePinEnumerator(std::vector<IPin*> pins);
IEnumMediaTypes* MakeTypeEnumerator(std::vector<CMediaType> types);
// The graph manager (CLSID_FilterGraph) as IUnknown.
HRESULT CreateFilterGraph(REFIID riid, void** object);
// The capture graph builder (CLSID_CaptureGraphBuilder2) as the interface asked for.
HRESULT CreateCaptureGraphBuilder(REFIID riid, void** object);
HRESULT CreateStandardFilter(REFCLSID clsid, MediaFilter** filter);
// The classes the graph builder may insert by itself, in the order it tries them.
const std::vector<CLSID>& AutomaticFilterClasses();

// What a backend tells its graph. Called from any thread.
class PlaybackEvents {
 public:
  virtual ~PlaybackEvents() = default;
  virtual void Event(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;
  // A decoded frame reached the video renderer: 32-bit BGRX rows, top row first, stride width * 4.
  virtual void Frame(const VideoFrame& frame) = 0;
};

// The playback of one graph. Positions are 100-ns units of the stream's own time.
class PlaybackSession {
 public:
  virtual ~PlaybackSession() = default;
  // Takes the graph's filters (with their connections) as they are now; called while stopped, before the
  // first state change after a change of the filters.
  virtual HRESULT Build(const std::vector<MediaFilter*>& filters) = 0;
  // Starts the change; GetState then tells whether it is done.
  virtual HRESULT SetState(FILTER_STATE state) = 0;
  // S_OK with the state, or VFW_S_STATE_INTERMEDIATE with the target when the change is not done within
  // the time-out.
  virtual HRESULT GetState(DWORD timeoutMs, FILTER_STATE* state) = 0;
  // Either position may be null (left alone). The stop position and the rate are one seek.
  virtual HRESULT Seek(const REFERENCE_TIME* current, bool keyFrame, const REFERENCE_TIME* stop, double rate) = 0;
  virtual REFERENCE_TIME Position() = 0;
  virtual REFERENCE_TIME Duration() = 0;
  // The seekable range in the graph's time format when the session knows it by itself (a scripted one);
  // false: the graph answers from its duration.
  virtual bool AvailableInFormat(LONGLONG* earliest, LONGLONG* latest) { return false; }
};

class PlaybackBackend {
 public:
  virtual ~PlaybackBackend() = default;
  virtual HRESULT Probe(const std::string& path, SourceInfo* info) = 0;
  // What the bytes of a pull pin connected to the splitter's input hold, read through the pin (up to its
  // length).
  virtual HRESULT ProbeReader(IAsyncReader* reader, const MediaFilter& splitter, SourceInfo* info) = 0;
  // S_OK when an object of the class can be made now.
  virtual HRESULT CanCreate(REFCLSID clsid) = 0;
  virtual std::unique_ptr<PlaybackSession> CreateSession(PlaybackEvents* events) = 0;
  // The capture devices of the input categories as they are now (capturedevices.h).
  virtual std::vector<std::shared_ptr<VideoDevice>> VideoDevices() = 0;
  virtual std::vector<std::shared_ptr<AudioDevice>> AudioDevices() = 0;
};

// The process's backend: the scripted one when a test chose it, else GStreamer.
PlaybackBackend& Backend();
PlaybackBackend& GStreamerBackend();
std::unique_ptr<PlaybackBackend> MakeScriptedBackend(MediaScript* script);

// GStreamer started once for the process (any later call returns at once).
void EnsureInitialised();
// The audio sink element of the media settings (mediatest.h), or null when it names none or the output
// cannot be opened. A floating reference.
::_GstElement* MakeAudioSink();

// The file a graph is asked to render, as the platform's file functions resolve it; empty when none.
std::string NativeFilePath(LPCWSTR file);
std::u16string WideFromAscii(const char* text);

}  // namespace platform::media
