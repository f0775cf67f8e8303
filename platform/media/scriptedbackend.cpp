// The scripted backend of the tests: graphs that play nothing. A state change takes the scripted number of
// GetState answers; the position moves with the platform's clock at the set rate while running and stops
// at the stop position, where the completion event comes.
#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/base/systime.h"
#include "platform/media/internal/capturedevices.h"

namespace platform::media {

void MediaScript::FailClass(REFCLSID clsid) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (std::find(m_failing.begin(), m_failing.end(), clsid) == m_failing.end()) m_failing.push_back(clsid);
}

void MediaScript::AllowClass(REFCLSID clsid) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_failing.erase(std::remove(m_failing.begin(), m_failing.end(), clsid), m_failing.end());
}

bool MediaScript::Fails(REFCLSID clsid) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return std::find(m_failing.begin(), m_failing.end(), clsid) != m_failing.end();
}

void MediaScript::RaiseEvent(LONG code, LONG_PTR param1, LONG_PTR param2) {
  std::vector<Listener*> listeners;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    listeners = m_listeners;
  }
  for (Listener* listener : listeners) listener->Scripted(code, param1, param2);
}

void MediaScript::Update() {
  std::vector<Listener*> listeners;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    listeners = m_listeners;
  }
  for (Listener* listener : listeners) listener->CatchUp();
}

void MediaScript::Attach(Listener* listener) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_listeners.push_back(listener);
}

void MediaScript::Detach(Listener* listener) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

namespace {

REFERENCE_TIME ClockNow() { return static_cast<REFERENCE_TIME>(CurrentClock().MonotonicNanoseconds() / 100); }

class ScriptedSession : public PlaybackSession, public MediaScript::Listener {
 public:
  ScriptedSession(MediaScript* script, PlaybackEvents* events) : m_script(script), m_events(events) {
    m_script->Attach(this);
  }
  ~ScriptedSession() override {
    EndDeliveries();
    m_script->Detach(this);
  }

  HRESULT Build(const std::vector<MediaFilter*>& filters) override {
    EndDeliveries();
    m_filters = filters;
    // Samples from base-class pins get the script's answer; once every such input got the end of its
    // stream in a run, the graph completes, as a file writer's does.
    m_pushInputs = 0;
    for (MediaFilter* filter : m_filters)
      for (MediaPin* pin : filter->Pins())
        if (pin->Direction() == PINDIR_INPUT && pin->ForeignPeer()) {
          ++m_pushInputs;
          pin->SetReceiver([script = m_script](IMediaSample*) { return script->receiveResult; },
                           [this] {
                             if (++m_pushEnds == m_pushInputs) m_events->Event(EC_COMPLETE, S_OK, 0);
                           });
        }
    return S_OK;
  }

  HRESULT SetState(FILTER_STATE state) override {
    if (state == State_Running && m_script->refuseRun) return E_FAIL;
    if (state == State_Stopped)
      EndDeliveries();
    else if (m_deliveries.empty())
      StartDeliveries();
    std::lock_guard<std::mutex> lock(m_mutex);
    Advance();
    if (state != State_Stopped && m_target == State_Stopped) m_pushEnds = 0;
    if (state == m_target && m_pending == 0) return S_OK;
    m_target = state;
    m_pending = m_script->intermediateAnswers;
    m_announcePause = false;
    if (state == State_Paused && m_pending == 0) m_events->Event(EC_PAUSED, S_OK, 0);
    if (state == State_Running) m_runStart = ClockNow();
    if (state == State_Stopped) m_completed = false;
    return S_OK;
  }

  HRESULT GetState(DWORD, FILTER_STATE* state) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    Advance();
    *state = m_target;
    if (m_pending > 0) {
      m_announcePause = --m_pending == 0 && m_target == State_Paused;
      return VFW_S_STATE_INTERMEDIATE;
    }
    // A pause that took intermediate answers is announced with the first answer that it is done.
    if (m_announcePause) m_events->Event(EC_PAUSED, S_OK, 0);
    m_announcePause = false;
    return S_OK;
  }

  HRESULT Seek(const REFERENCE_TIME* current, bool, const REFERENCE_TIME* stop, double rate) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    Advance();
    if (current) m_position = *current;
    if (stop) m_stop = *stop;
    m_rate = rate;
    m_completed = false;
    m_runStart = ClockNow();
    return S_OK;
  }

  REFERENCE_TIME Position() override {
    std::lock_guard<std::mutex> lock(m_mutex);
    Advance();
    return m_position;
  }

  REFERENCE_TIME Duration() override { return m_script->duration; }

  bool AvailableInFormat(LONGLONG* earliest, LONGLONG* latest) override {
    if (!m_script->available) return false;
    *earliest = m_script->available->first;
    *latest = m_script->available->second;
    return true;
  }

  void Scripted(LONG code, LONG_PTR param1, LONG_PTR param2) override {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (code == EC_ERRORABORT) {
        Advance();
        m_target = State_Stopped;
        m_pending = 0;
      }
    }
    m_events->Event(code, param1, param2);
  }

  void CatchUp() override { Position(); }

 private:
  // Every output connected to an input pin of the base classes gets the file's stream from a thread of its
  // own, as fast as the input takes it: a video sample per frame with start and stop, a sync point every
  // twelfth; a sound sample per frame time with a start only, each a sync point. The bytes are the sample's
  // number. The stream ends (EndOfStream) at the duration.
  void StartDeliveries() {
    m_ending = false;
    // A capture device's frames of the run reach its capture pin at once, counted by their numbers.
    for (MediaFilter* filter : m_filters)
      if (CaptureState* capture = filter->Capture(); capture && capture->video && filter->Role() == FilterRole::VideoCapture)
        for (int frame : capture->video->ScriptedFrames()) capture->frames.Frame(static_cast<std::uint64_t>(frame));
    for (MediaFilter* filter : m_filters)
      for (MediaPin* pin : filter->Pins())
        if (pin->Direction() == PINDIR_OUTPUT && pin->ForeignPeer() && pin->Stream())
          m_deliveries.emplace_back([this, pin, video = pin->Stream()->video] { Deliver(pin, video); });
  }
  void Deliver(MediaPin* pin, bool video) {
    REFERENCE_TIME step = m_script->frameTime > 0 ? m_script->frameTime : 400'000;
    std::vector<BYTE> data(188);
    for (REFERENCE_TIME i = 0; i * step < m_script->duration; ++i) {
      if (m_ending) return;
      std::fill(data.begin(), data.end(), static_cast<BYTE>(i));
      HRESULT hr = pin->DeliverToPeer(data.data(), data.size(), i * step, video ? (i + 1) * step : -1,
                                      !video || i % 12 == 0, false);
      if (hr != S_OK) return;  // stopped or refused
    }
    pin->PeerEndOfStream();
  }
  // The graph decommits the allocators before it stops the session, which wakes a delivery that waits.
  void EndDeliveries() {
    m_ending = true;
    for (std::thread& delivery : m_deliveries) delivery.join();
    m_deliveries.clear();
  }

  // Moves the position by the clock time that passed while running, up to the stop position, and queues
  // the completion when it gets there.
  void Advance() {
    REFERENCE_TIME now = ClockNow();
    if (m_target == State_Running && m_pending == 0 && !m_completed) {
      REFERENCE_TIME end = m_stop >= 0 ? std::min(m_stop, m_script->duration) : m_script->duration;
      m_position += static_cast<REFERENCE_TIME>(static_cast<double>(now - m_runStart) * m_rate);
      if (m_position >= end) {
        m_position = end;
        if (m_script->completeAtStop) {
          m_completed = true;
          m_events->Event(EC_COMPLETE, S_OK, 0);
        }
      }
    }
    m_runStart = now;
  }

  MediaScript* m_script;
  PlaybackEvents* m_events;
  std::mutex m_mutex;
  FILTER_STATE m_target = State_Stopped;
  int m_pending = 0;
  bool m_announcePause = false;
  REFERENCE_TIME m_position = 0;
  REFERENCE_TIME m_stop = -1;
  REFERENCE_TIME m_runStart = 0;
  double m_rate = 1.0;
  bool m_completed = false;
  std::vector<MediaFilter*> m_filters;  // held by the graph
  int m_pushInputs = 0;                  // inputs fed by base-class pins
  std::atomic<int> m_pushEnds{0};        // of those, the ones whose stream ended in this run
  std::vector<std::thread> m_deliveries;
  std::atomic<bool> m_ending{false};
};

class ScriptedBackend : public PlaybackBackend {
 public:
  explicit ScriptedBackend(MediaScript* script) : m_script(script) {}

  HRESULT Probe(const std::string&, SourceInfo* info) override {
    const MediaScript& s = *m_script;
    info->type = CMediaType(&MEDIATYPE_Stream);
    info->type.SetSubtype(&s.container);
    info->duration = s.duration;
    info->bytes = s.bytes;
    info->streams.clear();
    bool avi = s.container == MEDIASUBTYPE_Avi;
    if (s.hasVideo && s.container != MEDIASUBTYPE_WAVE) {
      StreamInfo video;
      video.video = true;
      video.type = CMediaType(&MEDIATYPE_Video);
      const GUID& subtype = avi                                             ? MEDIASUBTYPE_MP4V
                            : s.container == MEDIASUBTYPE_MPEG1System ? MEDIASUBTYPE_MPEG1Payload
                                                                            : MEDIASUBTYPE_MPEG2_VIDEO;
      video.type.SetSubtype(&subtype);
      video.type.SetFormatType(&FORMAT_VideoInfo);
      VIDEOINFOHEADER format{};
      format.AvgTimePerFrame = s.frameTime;
      format.bmiHeader.biSize = sizeof format.bmiHeader;
      format.bmiHeader.biWidth = s.width;
      format.bmiHeader.biHeight = s.height;
      format.rcSource = {0, 0, s.width, s.height};
      video.type.SetFormat(reinterpret_cast<const BYTE*>(&format), sizeof format);
      info->streams.push_back(video);
    }
    if (s.hasAudio) {
      StreamInfo audio;
      audio.type = CMediaType(&MEDIATYPE_Audio);
      const GUID& subtype =
          s.container == MEDIASUBTYPE_WAVE ? MEDIASUBTYPE_PCM : MEDIASUBTYPE_MPEG1AudioPayload;
      audio.type.SetSubtype(&subtype);
      audio.type.SetFormatType(&FORMAT_WaveFormatEx);
      WAVEFORMATEX format{};
      format.wFormatTag = s.container == MEDIASUBTYPE_WAVE ? WAVE_FORMAT_PCM : WAVE_FORMAT_MPEG;
      format.nChannels = 2;
      format.nSamplesPerSec = 48000;
      format.wBitsPerSample = 16;
      audio.type.SetFormat(reinterpret_cast<const BYTE*>(&format), sizeof format);
      info->streams.push_back(audio);
    }
    return S_OK;
  }

  HRESULT ProbeReader(IAsyncReader*, const MediaFilter&, SourceInfo* info) override { return Probe(std::string(), info); }

  HRESULT CanCreate(REFCLSID clsid) override {
    if (!m_script->Fails(clsid)) return S_OK;
    return clsid == CLSID_DSoundRender ? VFW_E_NO_AUDIO_HARDWARE : CLASS_E_CLASSNOTAVAILABLE;
  }

  std::unique_ptr<PlaybackSession> CreateSession(PlaybackEvents* events) override {
    return std::make_unique<ScriptedSession>(m_script, events);
  }
  std::vector<std::shared_ptr<VideoDevice>> VideoDevices() override { return ScriptedVideoDevices(m_script); }
  std::vector<std::shared_ptr<AudioDevice>> AudioDevices() override { return ScriptedAudioDevices(m_script); }

 private:
  MediaScript* m_script;
};

}  // namespace

std::unique_ptr<PlaybackBackend> MakeScriptedBackend(MediaScript* script) {
  return std::make_unique<ScriptedBackend>(script);
}

}  // namespace platform::media
