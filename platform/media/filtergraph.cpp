// The filter graph manager: holds the filters under their names, connects and renders pins the way the
// players expect (the graph's own filters first, newest first, then the standard ones), and plays the
// result through the process's playback backend.
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>

#include "platform/base/systime.h"
#include "platform/media/internal/graphmodel.h"
#include "platform/media/internal/videooutput.h"
#include "platform/ui/window.h"

// The video-window and basic-video calls of a graph without a video renderer.
#define RETURN_IF_NO_VIDEO()               \
  do {                                     \
    if (!HasVideo()) return E_NOINTERFACE; \
  } while (0)

namespace platform::media {
namespace {

struct QueuedEvent {
  LONG code;
  LONG_PTR param1;
  LONG_PTR param2;
};

struct GraphEntry {
  IBaseFilter* filter;  // held
  std::u16string name;
};

class FilterGraph : public IGraphBuilder,
                    public IMediaControl,
                    public IMediaSeeking,
                    public IMediaEventEx,
                    public IVideoWindow,
                    public IBasicVideo,
                    public PlaybackEvents {
 public:
  FilterGraph() : m_session(Backend().CreateSession(this)) {}
  virtual ~FilterGraph() {
    if (m_state != State_Stopped) {
      // Deliveries waiting for a buffer wake first; then the streaming threads of the filters end.
      for (const GraphEntry& entry : m_filters)
        if (MediaFilter* filter = AsMediaFilter(entry.filter)) filter->SetState(State_Stopped);
      ChangeOwnFilters(State_Stopped);
    }
    m_session.reset();  // no more events or frames after this
    while (!m_filters.empty()) RemoveEntry(m_filters.size() - 1);
  }

  // IUnknown (one identity for all the interfaces)
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == __uuidof(IFilterGraph) || riid == __uuidof(IGraphBuilder))
      *object = static_cast<IGraphBuilder*>(this);
    else if (riid == __uuidof(IMediaControl))
      *object = static_cast<IMediaControl*>(this);
    else if (riid == __uuidof(IMediaSeeking))
      *object = static_cast<IMediaSeeking*>(this);
    else if (riid == __uuidof(IMediaEvent) || riid == __uuidof(IMediaEventEx))
      *object = static_cast<IMediaEventEx*>(this);
    else if (riid == __uuidof(IVideoWindow))
      *object = static_cast<IVideoWindow*>(this);
    else if (riid == __uuidof(IBasicVideo))
      *object = static_cast<IBasicVideo*>(this);
    else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++m_refs; }
  STDMETHOD_(ULONG, Release)() override {
    ULONG refs = --m_refs;
    if (refs == 0) delete this;
    return refs;
  }

  // ---- IFilterGraph ----
  STDMETHOD(AddFilter)(IBaseFilter* filter, LPCWSTR name) override {
    if (!filter) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (State() != State_Stopped) return VFW_E_NOT_STOPPED;
    if (Find(filter) >= 0) return VFW_E_ALREADY_CONNECTED;
    std::u16string unique = name && *name ? std::u16string(name) : std::u16string(u"Filter");
    HRESULT result = S_OK;
    if (FindByName(unique) >= 0 || !(name && *name)) {
      if (name && *name) result = VFW_S_DUPLICATE_NAME;
      for (int n = 1;; ++n) {
        std::u16string candidate = unique + u" " + WideFromAscii(std::to_string(n).c_str());
        if (FindByName(candidate) < 0) {
          unique = candidate;
          break;
        }
      }
    }
    HRESULT hr = filter->JoinFilterGraph(this, unique.c_str());
    if (FAILED(hr)) return hr;
    filter->AddRef();
    m_filters.push_back({filter, unique});
    m_dirty = true;
    return result;
  }

  STDMETHOD(RemoveFilter)(IBaseFilter* filter) override {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    int index = Find(filter);
    if (index < 0) return VFW_E_NOT_FOUND;
    if (State() != State_Stopped) return VFW_E_NOT_STOPPED;
    RemoveEntry(static_cast<size_t>(index));
    m_dirty = true;
    return S_OK;
  }

  STDMETHOD(EnumFilters)(IEnumFilters** filters) override;

  STDMETHOD(FindFilterByName)(LPCWSTR name, IBaseFilter** filter) override {
    if (!name || !filter) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    int index = FindByName(name);
    *filter = index >= 0 ? m_filters[index].filter : nullptr;
    if (!*filter) return VFW_E_NOT_FOUND;
    (*filter)->AddRef();
    return S_OK;
  }

  STDMETHOD(ConnectDirect)(IPin* output, IPin* input, const AM_MEDIA_TYPE* type) override {
    if (!output || !input) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (State() != State_Stopped) return VFW_E_NOT_STOPPED;
    if (!InGraph(output) || !InGraph(input)) return VFW_E_NOT_IN_GRAPH;
    m_dirty = true;
    NoteNewSource(input);
    return output->Connect(input, type);
  }

  STDMETHOD(Disconnect)(IPin* pin) override {
    if (!pin) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (State() != State_Stopped) return VFW_E_NOT_STOPPED;
    m_dirty = true;
    return pin->Disconnect();
  }

  // ---- IGraphBuilder ----
  STDMETHOD(Connect)(IPin* output, IPin* input) override {
    if (!output || !input) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (State() != State_Stopped) return VFW_E_NOT_STOPPED;
    if (!InGraph(output) || !InGraph(input)) return VFW_E_NOT_IN_GRAPH;
    m_dirty = true;
    NoteNewSource(input);
    return ConnectThrough(output, input, 0) ? S_OK : VFW_E_CANNOT_CONNECT;
  }

  STDMETHOD(Render)(IPin* output) override {
    if (!output) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (State() != State_Stopped) return VFW_E_NOT_STOPPED;
    if (!InGraph(output)) return VFW_E_NOT_IN_GRAPH;
    IPin* peer = nullptr;
    if (SUCCEEDED(output->ConnectedTo(&peer))) {
      peer->Release();
      return VFW_E_ALREADY_CONNECTED;
    }
    m_dirty = true;
    return RenderPin(output, 0) ? S_OK : VFW_E_CANNOT_RENDER;
  }

  STDMETHOD(RenderFile)(LPCWSTR file, LPCWSTR) override {
    if (!file) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (State() != State_Stopped) return VFW_E_NOT_STOPPED;
    std::string path = NativeFilePath(file);
    if (path.empty()) return VFW_E_NOT_FOUND;
    SourceInfo info;
    HRESULT hr = Backend().Probe(path, &info);
    if (FAILED(hr)) return hr;
    auto* source = new MediaFilter(CLSID_AsyncReader, FilterRole::FileSource);
    source->SetSource(path, std::move(info));
    hr = AddFilter(source, file);
    source->Release();
    if (FAILED(hr)) return hr;
    m_dirty = true;
    MediaPin* output = source->Pins()[0];
    if (!RenderPin(output, 0)) {
      RemoveFilter(source);
      return VFW_E_CANNOT_RENDER;
    }
    // Which of the file's streams reached a renderer: the others are told as partial success.
    bool videoMissing = false, audioMissing = false;
    for (const StreamInfo& stream : source->Source().streams) {
      if (Rendered(stream)) continue;
      (stream.video ? videoMissing : audioMissing) = true;
    }
    if (videoMissing && audioMissing) return VFW_S_PARTIAL_RENDER;
    if (audioMissing) return VFW_S_AUDIO_NOT_RENDERED;
    if (videoMissing) return VFW_S_VIDEO_NOT_RENDERED;
    return S_OK;
  }

  // ---- IMediaControl ----
  STDMETHOD(Run)() override { return ChangeState(State_Running); }
  STDMETHOD(Pause)() override { return ChangeState(State_Paused); }
  STDMETHOD(Stop)() override { return ChangeState(State_Stopped); }
  STDMETHOD(StopWhenReady)() override {
    HRESULT hr = ChangeState(State_Paused);
    if (FAILED(hr)) return hr;
    // The renderers show their data once paused; a graph that cannot get there in a few seconds stops
    // all the same.
    FILTER_STATE state;
    m_session->GetState(5000, &state);
    return ChangeState(State_Stopped);
  }
  STDMETHOD(GetState)(LONG timeoutMs, OAFilterState* state) override {
    if (!state) return E_POINTER;
    FILTER_STATE current;
    HRESULT hr = m_session->GetState(static_cast<DWORD>(timeoutMs), &current);
    {
      std::lock_guard<std::recursive_mutex> lock(m_mutex);
      State();
    }
    *state = current;
    return hr;
  }

  // ---- IMediaSeeking ----
  STDMETHOD(IsFormatSupported)(const GUID* format) override {
    if (!format) return E_POINTER;
    if (*format == TIME_FORMAT_MEDIA_TIME) return S_OK;
    if (*format == TIME_FORMAT_FRAME) return FrameTime() > 0 ? S_OK : S_FALSE;
    if (*format == TIME_FORMAT_BYTE) {
      std::lock_guard<std::recursive_mutex> lock(m_mutex);
      return Bytes() > 0 && Duration() > 0 ? S_OK : S_FALSE;
    }
    return S_FALSE;
  }
  STDMETHOD(GetTimeFormat)(GUID* format) override {
    if (!format) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    *format = m_timeFormat;
    return S_OK;
  }
  STDMETHOD(SetTimeFormat)(const GUID* format) override {
    if (!format) return E_POINTER;
    if (IsFormatSupported(format) != S_OK) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_timeFormat = *format;
    return S_OK;
  }
  STDMETHOD(GetDuration)(LONGLONG* duration) override {
    if (!duration) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    REFERENCE_TIME time = Duration();
    if (time <= 0) return E_NOTIMPL;
    *duration = ToFormat(time);
    return S_OK;
  }
  STDMETHOD(GetStopPosition)(LONGLONG* stop) override {
    if (!stop) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    *stop = ToFormat(m_stop >= 0 ? m_stop : Duration());
    return S_OK;
  }
  STDMETHOD(GetCurrentPosition)(LONGLONG* current) override {
    if (!current) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    *current = ToFormat(m_session->Position());
    return S_OK;
  }
  STDMETHOD(SetPositions)(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    REFERENCE_TIME newCurrent = 0, newStop = 0;
    const REFERENCE_TIME* pCurrent = nullptr;
    const REFERENCE_TIME* pStop = nullptr;
    DWORD currentMode = currentFlags & AM_SEEKING_PositioningBitsMask;
    DWORD stopMode = stopFlags & AM_SEEKING_PositioningBitsMask;
    if (currentMode != AM_SEEKING_NoPositioning) {
      if (!current) return E_POINTER;
      if (!FromFormat(*current, &newCurrent)) return E_INVALIDARG;
      if (currentMode == AM_SEEKING_RelativePositioning &&
          __builtin_add_overflow(newCurrent, m_session->Position(), &newCurrent))
        return E_INVALIDARG;
      newCurrent = std::clamp<REFERENCE_TIME>(newCurrent, 0, std::max<REFERENCE_TIME>(Duration(), 0));
      pCurrent = &newCurrent;
    }
    if (stopMode != AM_SEEKING_NoPositioning) {
      if (!stop) return E_POINTER;
      if (!FromFormat(*stop, &newStop)) return E_INVALIDARG;
      if ((stopMode == AM_SEEKING_RelativePositioning || stopMode == AM_SEEKING_IncrementalPositioning) &&
          __builtin_add_overflow(newStop,
                                 stopMode == AM_SEEKING_IncrementalPositioning && pCurrent
                                     ? newCurrent
                                     : (m_stop >= 0 ? m_stop : Duration()),
                                 &newStop))
        return E_INVALIDARG;
      pStop = &newStop;
    }
    if (!pCurrent && !pStop) return S_OK;
    PrepareSession();
    HRESULT hr = m_session->Seek(pCurrent, (currentFlags & AM_SEEKING_SeekToKeyFrame) != 0, pStop, m_rate);
    if (FAILED(hr)) return hr;
    if (pStop) m_stop = newStop;
    if ((currentFlags & AM_SEEKING_ReturnTime) && current) *current = pCurrent ? newCurrent : m_session->Position();
    if ((stopFlags & AM_SEEKING_ReturnTime) && stop) *stop = m_stop;
    return S_OK;
  }
  STDMETHOD(GetAvailable)(LONGLONG* earliest, LONGLONG* latest) override {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    LONGLONG first = 0, last = 0;
    if (m_session && m_session->AvailableInFormat(&first, &last)) {
      if (earliest) *earliest = first;
      if (latest) *latest = last;
      return S_OK;
    }
    if (earliest) *earliest = 0;
    if (latest) *latest = ToFormat(Duration());
    return S_OK;
  }
  STDMETHOD(SetRate)(double rate) override {
    if (rate == 0.0) return E_INVALIDARG;
    if (rate < 0.0) return E_NOTIMPL;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    PrepareSession();
    HRESULT hr = m_session->Seek(nullptr, false, m_stop >= 0 ? &m_stop : nullptr, rate);
    if (FAILED(hr)) return hr;
    m_rate = rate;
    return S_OK;
  }
  STDMETHOD(GetRate)(double* rate) override {
    if (!rate) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    *rate = m_rate;
    return S_OK;
  }

  // ---- IMediaEvent(Ex) ----
  STDMETHOD(GetEvent)(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG timeoutMs) override {
    if (!code || !param1 || !param2) return E_POINTER;
    m_session->Position();  // lets a scripted session catch up with its clock
    std::unique_lock<std::mutex> lock(m_eventMutex);
    auto ready = [&] { return !m_events.empty(); };
    if (timeoutMs < 0 || static_cast<DWORD>(timeoutMs) == INFINITE)
      m_eventReady.wait(lock, ready);
    else if (!m_eventReady.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready))
      return E_ABORT;
    QueuedEvent event = m_events.front();
    m_events.pop_front();
    *code = event.code;
    *param1 = event.param1;
    *param2 = event.param2;
    return S_OK;
  }
  STDMETHOD(CancelDefaultHandling)(LONG code) override {
    std::lock_guard<std::mutex> lock(m_eventMutex);
    // Display changes need no handling here (dshow.h), so there is nothing to cancel for them.
    if (code == EC_DISPLAY_CHANGED) return S_OK;
    if (code != EC_COMPLETE) return S_FALSE;
    m_completePerRenderer = true;
    return S_OK;
  }
  // No event of this graph carries allocated parameters.
  STDMETHOD(FreeEventParams)(LONG, LONG_PTR, LONG_PTR) override { return S_OK; }
  STDMETHOD(SetNotifyWindow)(OAHWND window, LONG message, LONG_PTR param) override {
    std::lock_guard<std::mutex> lock(m_eventMutex);
    if (window && !::IsWindow(reinterpret_cast<HWND>(window))) return E_INVALIDARG;
    m_notifyWindow = window;
    m_notifyMessage = static_cast<UINT>(message);
    m_notifyParam = param;
    // Events already waiting are announced too, as each new one would be.
    if (m_notifyWindow && !m_events.empty())
      ::PostMessage(reinterpret_cast<HWND>(m_notifyWindow), m_notifyMessage, 0, m_notifyParam);
    return S_OK;
  }

  // ---- IVideoWindow ----
  STDMETHOD(put_Caption)(BSTR caption) override {
    RETURN_IF_NO_VIDEO();
    m_video.SetCaption(caption ? std::u16string(caption) : std::u16string());
    return S_OK;
  }
  STDMETHOD(put_WindowStyle)(LONG style) override {
    RETURN_IF_NO_VIDEO();
    m_video.SetStyle(style);
    return S_OK;
  }
  STDMETHOD(put_WindowStyleEx)(LONG style) override {
    RETURN_IF_NO_VIDEO();
    m_video.SetStyleEx(style);
    return S_OK;
  }
  STDMETHOD(put_AutoShow)(LONG autoShow) override {
    RETURN_IF_NO_VIDEO();
    m_video.SetAutoShow(autoShow != OAFALSE);
    return S_OK;
  }
  STDMETHOD(put_Visible)(LONG visible) override {
    RETURN_IF_NO_VIDEO();
    return m_video.SetVisible(visible != OAFALSE);
  }
  STDMETHOD(get_Visible)(LONG* visible) override {
    if (!visible) return E_POINTER;
    RETURN_IF_NO_VIDEO();
    *visible = m_video.Visible() ? OATRUE : OAFALSE;
    return S_OK;
  }
  STDMETHOD(put_Owner)(OAHWND owner) override {
    RETURN_IF_NO_VIDEO();
    return m_video.SetOwner(owner);
  }
  STDMETHOD(put_MessageDrain)(OAHWND drain) override {
    RETURN_IF_NO_VIDEO();
    m_video.SetDrain(drain);
    return S_OK;
  }
  STDMETHOD(SetWindowPosition)(LONG left, LONG top, LONG width, LONG height) override {
    RETURN_IF_NO_VIDEO();
    return m_video.SetPosition(left, top, width, height);
  }
  STDMETHOD(GetWindowPosition)(LONG* left, LONG* top, LONG* width, LONG* height) override {
    if (!left || !top || !width || !height) return E_POINTER;
    RETURN_IF_NO_VIDEO();
    m_video.GetPosition(left, top, width, height);
    return S_OK;
  }

  // ---- IBasicVideo ----
  STDMETHOD(get_AvgTimePerFrame)(REFTIME* time) override {
    if (!time) return E_POINTER;
    VIDEOINFOHEADER info;
    if (!VideoInfo(&info)) return E_NOINTERFACE;
    *time = static_cast<double>(info.AvgTimePerFrame) / 10'000'000.0;
    return S_OK;
  }
  STDMETHOD(get_SourceWidth)(LONG* width) override { return VideoSize(width, nullptr); }
  STDMETHOD(get_SourceHeight)(LONG* height) override { return VideoSize(nullptr, height); }
  STDMETHOD(get_VideoWidth)(LONG* width) override { return VideoSize(width, nullptr); }
  STDMETHOD(get_VideoHeight)(LONG* height) override { return VideoSize(nullptr, height); }
  STDMETHOD(GetVideoSize)(LONG* width, LONG* height) override {
    if (!width || !height) return E_POINTER;
    return VideoSize(width, height);
  }

  // ---- PlaybackEvents ----
  void Event(LONG code, LONG_PTR param1, LONG_PTR param2) override {
    std::lock_guard<std::mutex> lock(m_eventMutex);
    int copies = 1;
    if (code == EC_COMPLETE && m_completePerRenderer) copies = std::max(1, m_renderers.load());
    for (int i = 0; i < copies; ++i) {
      m_events.push_back({code, param1, param2});
      if (m_notifyWindow) ::PostMessage(reinterpret_cast<HWND>(m_notifyWindow), m_notifyMessage, 0, m_notifyParam);
    }
    m_eventReady.notify_all();
    if (code == EC_ERRORABORT) m_abortPending = true;
  }
  void Frame(const VideoFrame& frame) override {
    MediaFilter* renderer = m_renderer.load();
    m_video.Frame(frame, renderer && renderer->LetterBox());
  }

 private:

  // The state the application set, unless an error abort stopped the playback since.
  FILTER_STATE State() {
    if (m_abortPending.exchange(false)) {
      m_state = State_Stopped;
      for (const GraphEntry& entry : m_filters)
        if (MediaFilter* filter = AsMediaFilter(entry.filter)) filter->SetState(State_Stopped);
    }
    return m_state;
  }

  int Find(IBaseFilter* filter) const {
    for (size_t i = 0; i < m_filters.size(); ++i)
      if (m_filters[i].filter == filter) return static_cast<int>(i);
    return -1;
  }
  int FindByName(const std::u16string& name) const {
    for (size_t i = 0; i < m_filters.size(); ++i)
      if (m_filters[i].name == name) return static_cast<int>(i);
    return -1;
  }
  bool InGraph(IPin* pin) const {
    PIN_INFO info;
    if (FAILED(pin->QueryPinInfo(&info)) || !info.pFilter) return false;
    bool found = Find(info.pFilter) >= 0;
    info.pFilter->Release();
    return found;
  }
  void RemoveEntry(size_t index) {
    IBaseFilter* filter = m_filters[index].filter;
    IEnumPins* pins = nullptr;
    if (SUCCEEDED(filter->EnumPins(&pins))) {
      IPin* pin = nullptr;
      while (pins->Next(1, &pin, nullptr) == S_OK) {
        IPin* peer = nullptr;
        if (SUCCEEDED(pin->ConnectedTo(&peer))) {
          peer->Disconnect();
          peer->Release();
          pin->Disconnect();
        }
        pin->Release();
      }
      pins->Release();
    }
    filter->JoinFilterGraph(nullptr, nullptr);
    m_filters.erase(m_filters.begin() + static_cast<std::ptrdiff_t>(index));
    filter->Release();
  }

  // The filters that may take the pin's stream, in the order the builder tries them: the graph's own,
  // newest first, with a free input pin; then new standard filters.
  std::vector<IPin*> FreeInputs(IBaseFilter* filter) const {
    std::vector<IPin*> inputs;
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins))) return inputs;
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
      PIN_DIRECTION direction;
      IPin* peer = nullptr;
      if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_INPUT &&
          FAILED(pin->ConnectedTo(&peer))) {
        inputs.push_back(pin);  // keeps the enumeration's reference
        continue;
      }
      if (peer) peer->Release();
      pin->Release();
    }
    pins->Release();
    return inputs;
  }
  // The filter's pins of the direction, each held.
  static std::vector<IPin*> PinsOf(IBaseFilter* filter, PIN_DIRECTION wanted) {
    std::vector<IPin*> found;
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins))) return found;
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
      PIN_DIRECTION direction;
      if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted)
        found.push_back(pin);
      else
        pin->Release();
    }
    pins->Release();
    return found;
  }
  static std::vector<IPin*> Outputs(IBaseFilter* filter) { return PinsOf(filter, PINDIR_OUTPUT); }
  static void ReleaseAll(std::vector<IPin*>& pins) {
    for (IPin* pin : pins) pin->Release();
    pins.clear();
  }
  IBaseFilter* FilterOf(IPin* pin) const {
    PIN_INFO info;
    if (FAILED(pin->QueryPinInfo(&info))) return nullptr;
    if (info.pFilter) info.pFilter->Release();  // the graph holds it
    return info.pFilter;
  }

  // Tries to connect the output pin into the filter (already in the graph) and, for a filter with outputs,
  // to render each of them; undoes what it did when that fails.
  bool RenderInto(IPin* output, IBaseFilter* filter, int depth) {
    std::vector<IPin*> inputs = FreeInputs(filter);
    bool done = false;
    for (IPin* input : inputs) {
      if (done || FAILED(output->Connect(input, nullptr))) continue;
      std::vector<IPin*> outputs = Outputs(filter);
      // A filter without outputs ends the stream; one with outputs counts when any of them renders (a file
      // whose audio finds no renderer still plays its video).
      bool open = false, anyRendered = false;
      for (IPin* next : outputs) {
        IPin* peer = nullptr;
        if (SUCCEEDED(next->ConnectedTo(&peer))) {
          peer->Release();
          continue;
        }
        open = true;
        if (RenderPin(next, depth + 1)) anyRendered = true;
      }
      // A splitter stays connected even when none of its streams found a renderer: the file is then
      // known to the graph (its duration above all) and RenderFile tells which kinds were not rendered.
      MediaFilter* own = AsMediaFilter(filter);
      bool splitter = own && own->Role() == FilterRole::Splitter;
      if (!open || anyRendered || splitter) {
        done = true;
      } else {
        input->Disconnect();
        output->Disconnect();
      }
      ReleaseAll(outputs);
    }
    ReleaseAll(inputs);
    return done;
  }

  // Offers the output's stream to candidate filters until the attempt succeeds with one: the graph's own
  // filters first, newest first (the filters the players added choose the decoders), then new standard
  // filters that take the stream, each added for its attempt and taken out again when it leads nowhere.
  template <class Attempt>
  bool TryFilters(IPin* output, IBaseFilter* skip, Attempt attempt) {
    std::vector<IBaseFilter*> own;
    for (auto it = m_filters.rbegin(); it != m_filters.rend(); ++it) own.push_back(it->filter);
    IBaseFilter* self = FilterOf(output);
    for (IBaseFilter* filter : own) {
      if (filter == self || filter == skip || Find(filter) < 0) continue;
      if (attempt(filter)) return true;
    }
    for (const CLSID& clsid : AutomaticFilterClasses()) {
      if (!AcceptsAny(clsid, output)) continue;
      MediaFilter* filter = nullptr;
      if (FAILED(CreateStandardFilter(clsid, &filter))) continue;
      if (SUCCEEDED(AddFilter(filter, nullptr)) && attempt(filter)) {
        filter->Release();
        return true;
      }
      int index = Find(filter);
      if (index >= 0) RemoveEntry(static_cast<size_t>(index));
      filter->Release();
    }
    return false;
  }

  bool RenderPin(IPin* output, int depth) {
    if (depth > 6) return false;
    return TryFilters(output, nullptr, [&](IBaseFilter* filter) { return RenderInto(output, filter, depth); });
  }

  static bool AcceptsAny(const CLSID& clsid, IPin* output) {
    MediaPin* pin = AsMediaPinOf(output);
    if (!pin) return true;  // another implementation's pin: let the connection decide
    for (const CMediaType& type : pin->OfferedTypes())
      if (ClassAccepts(clsid, type)) return true;
    return false;
  }

  // Connects directly, or through one or more transform filters (the graph's first, then standard ones).
  bool ConnectThrough(IPin* output, IPin* input, int depth) {
    if (SUCCEEDED(output->Connect(input, nullptr))) return true;
    if (depth > 3) return false;
    return TryFilters(output, FilterOf(input),
                      [&](IBaseFilter* filter) { return ConnectVia(output, filter, input, depth); });
  }
  bool ConnectVia(IPin* output, IBaseFilter* filter, IPin* input, int depth) {
    std::vector<IPin*> inputs = FreeInputs(filter);
    bool done = false;
    for (IPin* middle : inputs) {
      if (done || FAILED(output->Connect(middle, nullptr))) continue;
      std::vector<IPin*> outputs = Outputs(filter);
      for (IPin* next : outputs)
        if (!done && ConnectThrough(next, input, depth + 1)) done = true;
      ReleaseAll(outputs);
      if (!done) {
        middle->Disconnect();
        output->Disconnect();
      }
    }
    ReleaseAll(inputs);
    return done;
  }

  // Whether the stream reaches a renderer, the discarding filter or a filter of the base classes through
  // connected pins.
  bool Rendered(const StreamInfo& stream) const {
    for (const GraphEntry& entry : m_filters) {
      MediaFilter* filter = AsMediaFilter(entry.filter);
      if (!filter) continue;
      // A filter of the base classes takes a stream in as a renderer does.
      for (MediaPin* pin : filter->Pins()) {
        const StreamInfo* given = pin->Direction() == PINDIR_OUTPUT && pin->ForeignPeer() ? pin->Stream() : nullptr;
        if (given && given->video == stream.video && given->index == stream.index) return true;
      }
      FilterRole role = filter->Role();
      if (role != FilterRole::AudioRenderer && role != FilterRole::VideoRenderer && role != FilterRole::AudioDiscard)
        continue;
      MediaPin* input = filter->InputPin();
      const StreamInfo* reached = input && input->Peer() ? input->Stream() : nullptr;
      if (reached && reached->video == stream.video && reached->index == stream.index) return true;
    }
    return false;
  }

  MediaFilter* VideoRenderer() const {
    for (const GraphEntry& entry : m_filters) {
      MediaFilter* filter = AsMediaFilter(entry.filter);
      if (filter && filter->Role() == FilterRole::VideoRenderer) return filter;
    }
    return nullptr;
  }
  bool HasVideo() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return VideoRenderer() != nullptr;
  }
  bool VideoInfo(VIDEOINFOHEADER* info) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    MediaFilter* renderer = VideoRenderer();
    MediaPin* input = renderer ? renderer->InputPin() : nullptr;
    if (!input || !input->Peer()) return false;
    const CMediaType& type = input->Type();
    if (type.formattype != FORMAT_VideoInfo || type.cbFormat < sizeof(VIDEOINFOHEADER)) return false;
    std::memcpy(info, type.pbFormat, sizeof *info);
    return true;
  }
  HRESULT VideoSize(LONG* width, LONG* height) {
    if (!width && !height) return E_POINTER;
    VIDEOINFOHEADER info;
    if (!VideoInfo(&info)) return E_NOINTERFACE;
    if (width) *width = info.bmiHeader.biWidth;
    if (height) *height = std::abs(info.bmiHeader.biHeight);
    return S_OK;
  }

  // The longest of the graph's files, and the frame time of the first video stream. A live source lasts
  // as long as what it holds now, at the rate it was probed with.
  static REFERENCE_TIME DurationOf(const MediaFilter& filter, LONGLONG* bytes) {
    const SourceInfo& source = filter.Source();
    const LONGLONG live = filter.LiveBytes();
    *bytes = live >= 0 ? live : source.bytes;
    return live >= 0 ? ScaleLinear(live, source.duration, source.bytes) : source.duration;
  }
  REFERENCE_TIME Duration() const {
    REFERENCE_TIME duration = 0;
    for (const GraphEntry& entry : m_filters) {
      MediaFilter* filter = AsMediaFilter(entry.filter);
      LONGLONG bytes = 0;
      if (filter && filter->ReadsFile()) duration = std::max(duration, DurationOf(*filter, &bytes));
    }
    return duration;
  }
  // The byte length of the file that gives the duration; 0 when the graph reads no file.
  LONGLONG Bytes() const {
    REFERENCE_TIME duration = 0;
    LONGLONG bytes = 0;
    for (const GraphEntry& entry : m_filters) {
      MediaFilter* filter = AsMediaFilter(entry.filter);
      LONGLONG length = 0;
      const REFERENCE_TIME time = filter && filter->ReadsFile() ? DurationOf(*filter, &length) : -1;
      if (time < duration) continue;
      duration = time;
      bytes = length;
    }
    return bytes;
  }
  REFERENCE_TIME FrameTime() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (const GraphEntry& entry : m_filters) {
      MediaFilter* filter = AsMediaFilter(entry.filter);
      if (!filter || !filter->ReadsFile()) continue;
      for (const StreamInfo& stream : filter->Source().streams) {
        if (!stream.video || stream.type.cbFormat < sizeof(VIDEOINFOHEADER)) continue;
        return reinterpret_cast<const VIDEOINFOHEADER*>(stream.type.pbFormat)->AvgTimePerFrame;
      }
    }
    return 0;
  }
  // Byte positions map linearly onto the file's time: the file reader reads its whole length in the time
  // the file lasts.
  LONGLONG ToFormat(REFERENCE_TIME time) {
    if (m_timeFormat == TIME_FORMAT_FRAME) {
      REFERENCE_TIME frame = FrameTime();
      return frame > 0 ? (time + frame / 2) / frame : 0;
    }
    if (m_timeFormat == TIME_FORMAT_BYTE) return ScaleLinear(time, Bytes(), Duration());
    return time;
  }
  // A position in the time format set, as media time; false when it cannot be represented (a frame number or
  // byte position from a damaged index far beyond any file): the caller refuses it rather than wrapping it.
  bool FromFormat(LONGLONG value, REFERENCE_TIME* time) {
    if (m_timeFormat == TIME_FORMAT_FRAME) return !__builtin_mul_overflow(value, FrameTime(), time);
    if (m_timeFormat == TIME_FORMAT_BYTE) return ScaleLinearChecked(value, Duration(), Bytes(), time);
    *time = value;
    return true;
  }

  // A changed set of filters or connections reaches the backend before it plays.
  HRESULT PrepareSession() {
    if (!m_dirty) return S_OK;
    std::vector<MediaFilter*> filters;
    int renderers = 0;
    for (const GraphEntry& entry : m_filters) {
      MediaFilter* filter = AsMediaFilter(entry.filter);
      if (!filter) {
        // Filters of the base classes play by themselves; the pipeline carries what passes between them
        // and the standard filters.
        continue;
      }
      filters.push_back(filter);
      MediaPin* input = filter->InputPin();
      if ((filter->Role() == FilterRole::AudioRenderer || filter->Role() == FilterRole::VideoRenderer ||
           filter->Role() == FilterRole::FileWriter) &&
          input && input->Peer())
        ++renderers;
    }
    HRESULT hr = m_session->Build(filters);
    if (FAILED(hr)) return hr;
    m_renderer = VideoRenderer();
    m_renderers = renderers;
    m_dirty = false;
    return S_OK;
  }

  // A splitter connected to a source (while stopped) reads it from its beginning to its end: the positions
  // of a stream it read before do not apply to this one.
  void NoteNewSource(IPin* input) {
    MediaPin* pin = AsMediaPinOf(input);
    if (!pin || pin->Direction() != PINDIR_INPUT || pin->Filter()->Role() != FilterRole::Splitter) return;
    if (m_stop < 0 && m_session->Position() == 0) return;  // at the beginning already
    m_stop = -1;
    const REFERENCE_TIME start = 0, none = -1;
    m_session->Seek(&start, false, &none, m_rate);
  }

  // The filters connected to the pins of the direction (not held: the graph holds them).
  std::vector<IBaseFilter*> Neighbours(IBaseFilter* filter, PIN_DIRECTION direction) const {
    std::vector<IBaseFilter*> found;
    std::vector<IPin*> pins = PinsOf(filter, direction);
    for (IPin* pin : pins) {
      IPin* peer = nullptr;
      if (SUCCEEDED(pin->ConnectedTo(&peer))) {
        if (IBaseFilter* other = FilterOf(peer)) found.push_back(other);
        peer->Release();
      }
    }
    ReleaseAll(pins);
    return found;
  }

  // The base-class filters of the graph, each after every filter downstream of it: pausing in this order
  // makes every input ready before the samples come; stopping goes the other way.
  std::vector<IBaseFilter*> OwnFiltersDownstreamFirst() const {
    std::vector<IBaseFilter*> pending, ordered;
    for (const GraphEntry& entry : m_filters)
      if (!AsMediaFilter(entry.filter)) pending.push_back(entry.filter);
    while (!pending.empty()) {
      size_t before = pending.size();
      for (auto it = pending.begin(); it != pending.end();) {
        bool ready = true;
        for (IBaseFilter* downstream : Neighbours(*it, PINDIR_OUTPUT))
          if (std::find(pending.begin(), pending.end(), downstream) != pending.end()) ready = false;
        if (ready) {
          ordered.push_back(*it);
          it = pending.erase(it);
        } else {
          ++it;
        }
      }
      if (pending.size() == before) {  // a loop of connections: the rest in the order they were added
        ordered.insert(ordered.end(), pending.begin(), pending.end());
        break;
      }
    }
    return ordered;
  }

  // Which of the base-class filters a change takes: those that deliver into standard filters (feeders),
  // the others, or all.
  enum class Own { Feeders, Others, All };
  bool Feeds(IBaseFilter* filter) const {
    for (IBaseFilter* downstream : Neighbours(filter, PINDIR_OUTPUT))
      if (AsMediaFilter(downstream)) return true;
    return false;
  }
  // A filter run from the stopped state is paused first, as every filter expects: its own Run need not
  // pause it (and one that does its work for the pause after that for the run would undo the run).
  HRESULT ChangeOwnFilters(FILTER_STATE state, Own which = Own::All) {
    std::vector<IBaseFilter*> filters = OwnFiltersDownstreamFirst();
    if (state == State_Stopped) std::reverse(filters.begin(), filters.end());
    const bool fromStopped = m_state == State_Stopped;
    HRESULT result = S_OK;
    for (IBaseFilter* filter : filters) {
      if (which != Own::All && Feeds(filter) != (which == Own::Feeders)) continue;
      HRESULT hr = S_OK;
      if (state == State_Stopped) {
        hr = filter->Stop();
      } else {
        if (state == State_Paused || fromStopped) hr = filter->Pause();
        if (SUCCEEDED(hr) && state == State_Running) hr = filter->Run(0);
      }
      if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    return result;
  }

  HRESULT ChangeState(FILTER_STATE state) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (state != State_Stopped) {
      HRESULT hr = PrepareSession();
      if (FAILED(hr)) return hr;
    }
    if (m_state == State_Stopped && state != State_Stopped)
      for (const GraphEntry& entry : m_filters)
        if (MediaFilter* filter = AsMediaFilter(entry.filter); filter && FAILED(filter->CheckOutputFile()))
          return filter->CheckOutputFile();
    // The standard filters before the pipeline and the base-class filters: their input pins take samples
    // only while they are not stopped, and their outputs' allocators toward base-class pins are committed
    // before the pipeline streams and decommitted (waking a delivery waiting for a buffer) before it stops.
    auto setStandard = [&](FILTER_STATE to) {
      for (const GraphEntry& entry : m_filters)
        if (MediaFilter* filter = AsMediaFilter(entry.filter)) filter->SetState(to);
    };
    setStandard(state);
    // Leaving the stopped state, the base-class filters that take samples from the pipeline get ready
    // before it streams, and those that feed it start after.
    HRESULT own = state == State_Stopped ? S_OK : ChangeOwnFilters(state, Own::Others);
    HRESULT hr = SUCCEEDED(own) ? m_session->SetState(state) : own;
    if (FAILED(hr)) {
      ChangeOwnFilters(State_Stopped);
      setStandard(m_state);
      return hr;
    }
    own = ChangeOwnFilters(state, state == State_Stopped ? Own::All : Own::Feeders);
    if (FAILED(own) && state != State_Stopped) {
      ChangeOwnFilters(State_Stopped);
      m_session->SetState(State_Stopped);
      setStandard(State_Stopped);
      m_state = State_Stopped;
      return own;
    }
    m_state = state;
    return hr;
  }

  std::atomic<ULONG> m_refs{1};
  std::recursive_mutex m_mutex;  // the filters, their connections and the seeking values
  std::vector<GraphEntry> m_filters;
  bool m_dirty = true;
  FILTER_STATE m_state = State_Stopped;
  GUID m_timeFormat = TIME_FORMAT_MEDIA_TIME;
  REFERENCE_TIME m_stop = -1;  // none set: the end
  double m_rate = 1.0;
  std::atomic<int> m_renderers{0};
  // The video renderer of the built graph, whose picture mode the frames follow; the graph holds it.
  std::atomic<MediaFilter*> m_renderer{nullptr};

  std::mutex m_eventMutex;
  std::condition_variable m_eventReady;
  std::deque<QueuedEvent> m_events;
  OAHWND m_notifyWindow = 0;
  UINT m_notifyMessage = 0;
  LONG_PTR m_notifyParam = 0;
  bool m_completePerRenderer = false;
  std::atomic<bool> m_abortPending{false};  // the backend stopped after an error abort

  VideoOutput m_video;
  std::unique_ptr<PlaybackSession> m_session;  // last: ends before the rest
};

STDMETHODIMP FilterGraph::EnumFilters(IEnumFilters** filters) {
  if (!filters) return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  std::vector<IBaseFilter*> list;
  for (auto it = m_filters.rbegin(); it != m_filters.rend(); ++it) list.push_back(it->filter);
  *filters = MakeFilterEnumerator(std::move(list));
  return S_OK;
}

}  // namespace
}  // namespace platform::media

namespace platform::media {

HRESULT CreateFilterGraph(REFIID riid, void** object) {
  auto* graph = new FilterGraph();
  HRESULT hr = graph->QueryInterface(riid, object);
  graph->Release();
  return hr;
}

}  // namespace platform::media
