// The GStreamer backend: a graph is one pipeline, each standard filter a bin in it, each pin connection a
// pad link. Stopped is the pipeline's ready state, paused its prerolled paused state, running playing.
// Times cross as nanoseconds inside and 100-ns units outside.
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <gst/video/video.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <deque>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "platform/base/registry.h"
#include "platform/media/internal/capturedevices.h"
#include "platform/media/internal/mpegpictureclock.h"

namespace platform::media {

void EnsureInitialised() {
  static const bool initialised = [] {
    GError* error = nullptr;
    bool ok = gst_init_check(nullptr, nullptr, &error);
    if (error) g_error_free(error);
    return ok;
  }();
  (void)initialised;
}

namespace {

bool HasFactory(const char* name) {
  GstElementFactory* factory = gst_element_factory_find(name);
  if (!factory) return false;
  gst_object_unref(factory);
  return true;
}

// The elements of each class's bin, in stream order.
std::vector<std::string> ChainOf(const MediaFilter& filter) {
  const CLSID& clsid = filter.ClassId();
  switch (filter.Role()) {
    case FilterRole::VideoDecoder:
      if (clsid == CLSID_MPEG4VideoDecoder) return {"mpeg4videoparse", "avdec_mpeg4"};
      return {"mpegvideoparse", "mpeg2dec"};
    case FilterRole::AudioDecoder:
      return {"mpegaudioparse", "mpg123audiodec"};
    case FilterRole::AudioDiscard:
      return {"fakesink"};
    case FilterRole::VideoRenderer:
      return {"videoconvert", "appsink"};
    case FilterRole::AudioRenderer:
      return {"audioconvert", "audioresample", "audiosink"};
    case FilterRole::Splitter:
      if (clsid == CLSID_AviSplitter) return {"avidemux"};
      if (clsid == CLSID_WAVEParser) return {"wavparse"};
      return {"mpegpsdemux"};
    case FilterRole::FileSource:
      return {"filesrc"};
    case FilterRole::AviMux:
      return {"avimux"};
    case FilterRole::FileWriter:
      return {"filesink"};
    case FilterRole::VideoEncoder:
      return {"videoconvert", "avenc_mpeg4"};
    case FilterRole::AudioEncoder:
      if (clsid == CLSID_MpegLayer3Encoder) return {"audioconvert", "audioresample", "lamemp3enc"};
      return {"audioconvert", "audioresample", "avenc_mp2"};
    case FilterRole::VideoCapture:  // built from the device (MakeCapture)
    case FilterRole::AudioCapture:
    case FilterRole::SmartTee:  // MakeTee
    case FilterRole::Crossbar:  // routes inside the device: nothing in the pipeline
      break;
  }
  return {};
}

}  // namespace

// The audio output of the setting; empty when the setting names no audio sink.
static std::string AudioOutputName() {
  std::string name = "autoaudiosink";
  HKEY key;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kMediaSettingsKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    char buffer[128] = {};
    DWORD size = sizeof buffer - 1;
    DWORD type = 0;
    if (RegQueryValueEx(key, kAudioOutputValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ && buffer[0])
      name = buffer;
    RegCloseKey(key);
  }
  // Only an audio sink may be named: the setting cannot put any other element into a pipeline.
  GstElementFactory* factory = gst_element_factory_find(name.c_str());
  if (!factory) return std::string();
  const char* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
  bool audioSink = klass && std::strstr(klass, "Sink") && std::strstr(klass, "Audio");
  gst_object_unref(factory);
  return audioSink ? name : std::string();
}

GstElement* MakeAudioSink() {
  std::string name = AudioOutputName();
  if (name.empty()) return nullptr;
  GstElement* sink = gst_element_factory_make(name.c_str(), nullptr);
  if (!sink) return nullptr;
  if (gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
    gst_element_set_state(sink, GST_STATE_NULL);
    gst_object_unref(sink);
    return nullptr;
  }
  gst_element_set_state(sink, GST_STATE_NULL);
  return sink;
}

namespace {

CMediaType StreamTypeOf(const GstCaps* caps, bool video, GstDiscovererStreamInfo* info) {
  CMediaType type(video ? &MEDIATYPE_Video : &MEDIATYPE_Audio);
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  const char* name = gst_structure_get_name(s);
  int version = 0, layer = 0;
  gst_structure_get_int(s, "mpegversion", &version);
  gst_structure_get_int(s, "layer", &layer);
  GUID subtype = GUID_NULL;
  if (video) {
    if (!std::strcmp(name, "video/mpeg"))
      subtype = version == 4 ? MEDIASUBTYPE_MP4V : version == 2 ? MEDIASUBTYPE_MPEG2_VIDEO : MEDIASUBTYPE_MPEG1Payload;
    else if (!std::strcmp(name, "video/x-xvid") || !std::strcmp(name, "video/x-divx"))
      subtype = MEDIASUBTYPE_XVID;
    type.SetSubtype(&subtype);
    type.SetFormatType(&FORMAT_VideoInfo);
    VIDEOINFOHEADER format{};
    int width = 0, height = 0, num = 0, den = 1;
    if (info) {
      auto* videoInfo = GST_DISCOVERER_VIDEO_INFO(info);
      width = static_cast<int>(gst_discoverer_video_info_get_width(videoInfo));
      height = static_cast<int>(gst_discoverer_video_info_get_height(videoInfo));
      num = static_cast<int>(gst_discoverer_video_info_get_framerate_num(videoInfo));
      den = static_cast<int>(gst_discoverer_video_info_get_framerate_denom(videoInfo));
    } else {  // a parsed stream's caps say the same
      gst_structure_get_int(s, "width", &width);
      gst_structure_get_int(s, "height", &height);
      gst_structure_get_fraction(s, "framerate", &num, &den);
    }
    format.rcSource = {0, 0, width, height};
    format.AvgTimePerFrame = num > 0 && den > 0 ? static_cast<REFERENCE_TIME>(10'000'000LL * den / num) : 0;
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = height;
    type.SetFormat(reinterpret_cast<const BYTE*>(&format), sizeof format);
  } else {
    if (!std::strcmp(name, "audio/mpeg") && version == 1)
      subtype = layer == 3 ? MEDIASUBTYPE_MP3 : MEDIASUBTYPE_MPEG1AudioPayload;
    else if (!std::strcmp(name, "audio/x-raw"))
      subtype = MEDIASUBTYPE_PCM;
    type.SetSubtype(&subtype);
    type.SetFormatType(&FORMAT_WaveFormatEx);
    WAVEFORMATEX format{};
    format.wFormatTag = subtype == MEDIASUBTYPE_PCM ? WAVE_FORMAT_PCM
                        : subtype == MEDIASUBTYPE_MP3 ? WAVE_FORMAT_MPEGLAYER3
                                                      : WAVE_FORMAT_MPEG;
    int channels = 0, rate = 0, depth = 16;
    if (info) {
      auto* audioInfo = GST_DISCOVERER_AUDIO_INFO(info);
      channels = static_cast<int>(gst_discoverer_audio_info_get_channels(audioInfo));
      rate = static_cast<int>(gst_discoverer_audio_info_get_sample_rate(audioInfo));
      depth = static_cast<int>(gst_discoverer_audio_info_get_depth(audioInfo));
    } else {
      gst_structure_get_int(s, "channels", &channels);
      gst_structure_get_int(s, "rate", &rate);
    }
    format.nChannels = static_cast<WORD>(channels);
    format.nSamplesPerSec = static_cast<DWORD>(rate);
    format.wBitsPerSample = static_cast<WORD>(depth);
    type.SetFormat(reinterpret_cast<const BYTE*>(&format), sizeof format);
  }
  return type;
}

// The caps of an application source that feeds a connection of the type; null when the type has none.
GstCaps* CapsOf(const CMediaType& type) {
  const GUID& subtype = type.subtype;
  if (type.majortype == MEDIATYPE_Stream) {
    if (subtype == MEDIASUBTYPE_MPEG2_PROGRAM || subtype == MEDIASUBTYPE_MPEG1System)
      return gst_caps_new_simple("video/mpeg", "systemstream", G_TYPE_BOOLEAN, TRUE, "mpegversion", G_TYPE_INT,
                                 subtype == MEDIASUBTYPE_MPEG2_PROGRAM ? 2 : 1, nullptr);
    if (subtype == MEDIASUBTYPE_Avi) return gst_caps_new_empty_simple("video/x-msvideo");
    if (subtype == MEDIASUBTYPE_WAVE) return gst_caps_new_empty_simple("audio/x-wav");
    return nullptr;
  }
  if (type.majortype == MEDIATYPE_Video) {
    int version = subtype == MEDIASUBTYPE_MPEG2_VIDEO ? 2 : subtype == MEDIASUBTYPE_MPEG1Payload ? 1 : 4;
    GstCaps* caps = gst_caps_new_simple("video/mpeg", "mpegversion", G_TYPE_INT, version, "systemstream",
                                        G_TYPE_BOOLEAN, FALSE, nullptr);
    if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER)) {
      const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
      if (info->bmiHeader.biWidth > 0 && info->bmiHeader.biHeight != 0)
        gst_caps_set_simple(caps, "width", G_TYPE_INT, static_cast<int>(info->bmiHeader.biWidth), "height", G_TYPE_INT,
                            static_cast<int>(std::abs(info->bmiHeader.biHeight)), nullptr);
      if (info->AvgTimePerFrame > 0 && info->AvgTimePerFrame <= 10'000'000)
        gst_caps_set_simple(caps, "framerate", GST_TYPE_FRACTION, 10'000'000, static_cast<int>(info->AvgTimePerFrame),
                            nullptr);
    }
    return caps;
  }
  if (type.majortype == MEDIATYPE_Audio) {
    const WAVEFORMATEX* format = type.formattype == FORMAT_WaveFormatEx && type.cbFormat >= sizeof(WAVEFORMATEX)
                                     ? reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat)
                                     : nullptr;
    GstCaps* caps;
    if (subtype == MEDIASUBTYPE_PCM) {
      if (!format || !format->nChannels || !format->nSamplesPerSec) return nullptr;
      return gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, format->wBitsPerSample == 8 ? "U8" : "S16LE",
                                 "layout", G_TYPE_STRING, "interleaved", "rate", G_TYPE_INT,
                                 static_cast<int>(format->nSamplesPerSec), "channels", G_TYPE_INT,
                                 static_cast<int>(format->nChannels), nullptr);
    }
    caps = gst_caps_new_simple("audio/mpeg", "mpegversion", G_TYPE_INT, 1, nullptr);
    if (subtype == MEDIASUBTYPE_MP3) gst_caps_set_simple(caps, "layer", G_TYPE_INT, 3, nullptr);
    return caps;
  }
  return nullptr;
}

GUID ContainerOf(const GstCaps* caps) {
  if (!caps || gst_caps_is_empty(caps)) return GUID_NULL;
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  const char* name = gst_structure_get_name(s);
  if (!std::strcmp(name, "video/mpeg")) {
    int version = 0;
    gboolean system = FALSE;
    gst_structure_get_int(s, "mpegversion", &version);
    gst_structure_get_boolean(s, "systemstream", &system);
    if (system) return version == 2 ? MEDIASUBTYPE_MPEG2_PROGRAM : MEDIASUBTYPE_MPEG1System;
  }
  if (!std::strcmp(name, "video/x-msvideo")) return MEDIASUBTYPE_Avi;
  if (!std::strcmp(name, "audio/x-wav")) return MEDIASUBTYPE_WAVE;
  return GUID_NULL;
}

struct PullFeed {
  CComPtr<IAsyncReader> reader;
  std::atomic<guint64> offset{0};
  // A live source is read forward from the offset it was set to, as far as it holds bytes: a read waits
  // until it has more, or until the pipeline is taken down (`stopping`). `limit` ends a feed at a length
  // (a live source's probe reads what it held then).
  bool live = false;
  LONGLONG limit = -1;
  std::atomic<bool> stopping{false};
};

// A pull pin whose length is an estimate beyond the bytes it has: a source that grows while it plays.
bool IsLive(IAsyncReader* reader, LONGLONG* available) {
  LONGLONG total = 0;
  *available = 0;
  return reader->Length(&total, available) == VFW_S_ESTIMATED && *available < total;
}

// Reads the pull pin at the offsets the element downstream asks for, on its streaming thread, never past
// the length the pin reports. A demuxer that pulls a range takes the buffer it gets as that range (a
// chunk of 40 bytes read as 4096 would carry the next chunks into its decoder): it gets as many bytes as
// it asked for. Without a size asked, blocks of 4096 bytes go. A live source gives what it has, up to
// that.
void OnNeedData(GstAppSrc* source, guint length, gpointer data) {
  auto* pull = static_cast<PullFeed*>(data);
  const auto offset = static_cast<LONGLONG>(pull->offset.load());
  LONGLONG total = 0, available = 0;
  pull->reader->Length(&total, &available);
  if (pull->live) {
    total = pull->limit >= 0 ? pull->limit : available;
    while (pull->limit < 0 && offset >= total && !pull->stopping) {
      g_usleep(10'000);
      LONGLONG length = 0;
      pull->reader->Length(&length, &total);
    }
    if (pull->stopping) {
      gst_app_src_end_of_stream(source);
      return;
    }
  }
  if (offset >= total) {
    gst_app_src_end_of_stream(source);
    return;
  }
  const LONGLONG asked = length > 0 && length != G_MAXUINT ? length : 4096;
  LONG wanted = static_cast<LONG>(std::min<LONGLONG>(asked, total - offset));
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, static_cast<gsize>(wanted), nullptr);
  GstMapInfo map;
  gst_buffer_map(buffer, &map, GST_MAP_WRITE);
  HRESULT hr = pull->reader->SyncRead(offset, wanted, map.data);
  gst_buffer_unmap(buffer, &map);
  if (FAILED(hr)) {
    gst_buffer_unref(buffer);
    gst_app_src_end_of_stream(source);
    return;
  }
  GST_BUFFER_OFFSET(buffer) = static_cast<guint64>(offset);
  pull->offset = static_cast<guint64>(offset + wanted);
  gst_app_src_push_buffer(source, buffer);
}

// Makes the application source a random-access one over the pull pin; a live source's a stream read
// forward (up to `limit` bytes when one is given).
PullFeed* ReadThrough(GstElement* source, IAsyncReader* reader, LONGLONG limit = -1) {
  LONGLONG available = 0;
  const bool live = IsLive(reader, &available);
  if (live) {
    g_object_set(source, "stream-type", GST_APP_STREAM_TYPE_STREAM, "format", GST_FORMAT_BYTES, nullptr);
  } else {
    LONGLONG total = 0;
    reader->Length(&total, &available);
    g_object_set(source, "stream-type", GST_APP_STREAM_TYPE_RANDOM_ACCESS, "format", GST_FORMAT_BYTES, "size",
                 static_cast<gint64>(total), nullptr);
  }
  auto* pull = new PullFeed;
  pull->reader = reader;
  pull->live = live;
  pull->limit = live ? limit : -1;
  GstAppSrcCallbacks callbacks{};
  callbacks.need_data = &OnNeedData;
  callbacks.seek_data = [](GstAppSrc*, guint64 offset, gpointer data) {
    static_cast<PullFeed*>(data)->offset = offset;
    return gboolean(TRUE);
  };
  gst_app_src_set_callbacks(GST_APP_SRC(source), &callbacks, pull,
                            [](gpointer data) { delete static_cast<PullFeed*>(data); });
  return pull;
}

class GstSession : public PlaybackSession {
 public:
  explicit GstSession(PlaybackEvents* events) : m_events(events) {}
  ~GstSession() override { Teardown(); }

  HRESULT Build(const std::vector<MediaFilter*>& filters) override {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Teardown();
    m_filters.clear();
    for (MediaFilter* filter : filters) {
      // Only filters with a connection play; the others sit in the graph unused.
      bool connected = false;
      for (MediaPin* pin : filter->Pins()) connected = connected || pin->Peer();
      if (connected && filter->Role() != FilterRole::Crossbar) m_filters.push_back(filter);
    }
    return S_OK;
  }

  HRESULT SetState(FILTER_STATE state) override {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    TakeAbort();
    if (state != State_Stopped && !m_pipeline) {
      HRESULT hr = MakePipeline();
      if (FAILED(hr)) return hr;
    }
    if (!m_pipeline) {
      m_target = state;
      return S_OK;
    }
    if (m_target == State_Stopped && state != State_Stopped) {
      m_eos = false;  // a new run: the last one's end is behind it
      {
        // The splitters give their streams anew, counted from the first again, however the last run ended.
        std::lock_guard<std::mutex> padLock(m_padMutex);
        m_padCounts.clear();
      }
      // So are the ends the renderers' inputs made at the stop position: without a flush on the way out of
      // the ready state, an input still ended would drop every picture and the pipeline could not preroll.
      for (auto& input : m_inputs) input->ended = false;
      m_showPreroll = true;
      for (MediaFilter* filter : m_filters) {
        if (filter->Role() == FilterRole::FileWriter && !SetOutputFile(m_elements[filter], *filter)) return E_FAIL;
        if (filter->Role() == FilterRole::VideoDecoder) ReopenDecoders(m_elements[filter]);
      }
    }
    if (state == State_Stopped) {
      m_position = QueryPosition();
      m_shownTime = -1;
      m_resume = true;
      FinishFiles();
      for (PullFeed* feed : m_liveFeeds) feed->stopping = true;  // a read waiting for more returns
      gst_element_set_state(m_pipeline, GST_STATE_READY);
      {
        // The splitters give their streams anew on the next run, counted from the first again.
        std::lock_guard<std::mutex> padLock(m_padMutex);
        m_padCounts.clear();
      }
      m_target = state;
      return S_OK;
    }
    // A pipeline fed by push sources of the base classes cannot preroll before they start (after this
    // call): it plays their samples as they come, and positions asked for while stopped do not apply.
    if (!m_pushInputs.empty()) {
      m_pending = Pending();
      m_resume = false;
    }
    // A live source has no preroll to seek in: it is read on from the position asked for while stopped,
    // else from the end of what it holds, and plays what comes as it comes.
    if (m_target == State_Stopped && !m_liveFeeds.empty()) {
      const LONGLONG from = m_pending.hasCurrent ? LiveOffset(m_pending.current) : LiveEnd();
      for (PullFeed* feed : m_liveFeeds) {
        feed->offset = static_cast<guint64>(std::max<LONGLONG>(from, 0));
        feed->stopping = false;
      }
      m_pending = Pending();
      m_resume = false;
    }
    if (m_target == State_Stopped && (m_resume || m_pending.valid)) {
      // Out of the ready state the pipeline must preroll before it can seek: the remembered position
      // and any seek asked for while stopped are applied then.
      if (gst_element_set_state(m_pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) return E_FAIL;
      if (gst_element_get_state(m_pipeline, nullptr, nullptr, 10 * GST_SECOND) == GST_STATE_CHANGE_FAILURE)
        return E_FAIL;
      Pending pending = m_pending;
      m_pending = Pending();
      REFERENCE_TIME current = pending.hasCurrent ? pending.current : m_position;
      REFERENCE_TIME stop = pending.hasStop ? pending.stop : m_stop.load();
      DoSeek(&current, pending.keyFrame, stop >= 0 ? &stop : nullptr, pending.valid ? pending.rate : m_rate);
      m_resume = false;
    }
    GstState target = state == State_Running ? GST_STATE_PLAYING : GST_STATE_PAUSED;
    // A pause is announced once every element got there: now, or when the pipeline's preroll is done
    // (which may come before the call returns).
    const FILTER_STATE previous = m_target;
    m_target = state;
    m_pauseAwaited = state == State_Paused;
    const GstStateChangeReturn result = gst_element_set_state(m_pipeline, target);
    if (result == GST_STATE_CHANGE_FAILURE) {
      m_pauseAwaited = false;
      m_target = previous;
      return E_FAIL;
    }
    if (result != GST_STATE_CHANGE_ASYNC && m_pauseAwaited.exchange(false)) m_events->Event(EC_PAUSED, S_OK, 0);
    return S_OK;
  }

  HRESULT GetState(DWORD timeoutMs, FILTER_STATE* state) override {
    GstElement* pipeline;
    {
      std::lock_guard<std::recursive_mutex> lock(m_mutex);
      TakeAbort();
      *state = m_target;
      if (!m_pipeline || m_target == State_Stopped) return S_OK;
      pipeline = GST_ELEMENT(gst_object_ref(m_pipeline));
    }
    GstClockTime timeout = timeoutMs == INFINITE ? GST_CLOCK_TIME_NONE : GstClockTime(timeoutMs) * GST_MSECOND;
    GstStateChangeReturn result = gst_element_get_state(pipeline, nullptr, nullptr, timeout);
    gst_object_unref(pipeline);
    if (result == GST_STATE_CHANGE_ASYNC) return VFW_S_STATE_INTERMEDIATE;
    if (result == GST_STATE_CHANGE_FAILURE) return E_FAIL;
    return S_OK;
  }

  HRESULT Seek(const REFERENCE_TIME* current, bool keyFrame, const REFERENCE_TIME* stop, double rate) override {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const bool sameRate = rate == m_rate;
    if (stop) m_stop = *stop;
    m_rate = rate;
    if (!m_pipeline || m_target == State_Stopped) {
      if (current) {
        m_pending.hasCurrent = true;
        m_pending.current = *current;
        m_position = *current;
      }
      if (stop) {
        m_pending.hasStop = true;
        m_pending.stop = *stop;
      }
      m_pending.keyFrame = keyFrame;
      m_pending.rate = rate;
      m_pending.valid = true;
      return S_OK;
    }
    // A live source is read on from the new position: stopped and started again there (it cannot change
    // its rate or stop ahead of what comes).
    if (!m_liveFeeds.empty()) {
      if (!current) return S_OK;
      const FILTER_STATE target = m_target;
      SetState(State_Stopped);
      m_pending = Pending();
      m_pending.valid = m_pending.hasCurrent = true;
      m_pending.current = *current;
      return SetState(target);
    }
    // A new stop alone is no seek while no input has got to the old one: the renderers' inputs compare
    // each picture and sound with the stop as it comes. A flush here would only throw away what the
    // pipeline has read ahead.
    if (!current && sameRate && !m_eos && std::none_of(m_inputs.begin(), m_inputs.end(), [](const auto& input) {
          return input->ended.load();
        }))
      return S_OK;
    REFERENCE_TIME from = current ? *current : QueryPosition();
    REFERENCE_TIME end = m_stop;
    return DoSeek(&from, current && keyFrame, end >= 0 ? &end : nullptr, rate);
  }

  REFERENCE_TIME Position() override {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_pipeline || m_target == State_Stopped) return m_position;
    return QueryPosition();
  }

  REFERENCE_TIME Duration() override { return 0; }

 private:
  struct Pending {
    bool valid = false;
    bool hasCurrent = false;
    bool hasStop = false;
    bool keyFrame = false;
    REFERENCE_TIME current = 0;
    REFERENCE_TIME stop = 0;
    double rate = 1.0;
  };

  // The byte of a live source at a time (at the rate it was probed with), and the end of what it holds.
  LONGLONG LiveOffset(REFERENCE_TIME time) const {
    for (MediaFilter* filter : m_filters)
      if (filter->Source().live) return ScaleLinear(time, filter->Source().bytes, filter->Source().duration);
    return 0;
  }
  LONGLONG LiveEnd() const {
    LONGLONG end = 0;
    for (MediaFilter* filter : m_filters) end = std::max(end, filter->LiveBytes());
    return end;
  }

  // Playing, the clock's position; paused, the time of the picture on screen. A pause comes at any time
  // between two pictures, and the clock stands where it came while the window keeps the picture shown
  // before it: the position read back is that picture's, not up to a frame period beyond it.
  REFERENCE_TIME QueryPosition() {
    gint64 position = 0;
    if (m_eos) return m_eosPosition;
    const REFERENCE_TIME shown = m_shownTime;
    if (m_target == State_Paused && shown >= 0) {
      m_position = shown;
      return m_position;
    }
    if (m_pipeline && gst_element_query_position(m_pipeline, GST_FORMAT_TIME, &position) && position >= 0)
      m_position = std::max<REFERENCE_TIME>(0, position / 100 - m_offset);
    return m_position;
  }

  // The stop position is not part of the seek: a program stream's demuxer ends its streams by the system
  // clock reference, ahead of the pictures, so the renderers' inputs end the streams at the stop instead
  // (OnRendererData), and the completion comes when every renderer got there.
  HRESULT DoSeek(const REFERENCE_TIME* current, bool keyFrame, const REFERENCE_TIME* stop, double rate) {
    auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH |
                                           (keyFrame ? GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_BEFORE
                                                     : GST_SEEK_FLAG_ACCURATE));
    m_eos = false;
    if (stop) m_stop = *stop;
    // A picture shown before the flush is not the one of the new position.
    m_shownTime = -1;
    gboolean ok = gst_element_seek(m_pipeline, rate, GST_FORMAT_TIME, flags,
                                   current ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE,
                                   current ? (*current + m_offset) * 100 : 0, GST_SEEK_TYPE_NONE, 0);
    if (!ok) return E_FAIL;
    if (current) m_position = *current;
    return S_OK;
  }

  // One renderer's input: ends its stream at the stop position, and gives the stream's start (the first
  // picture's time, or the first sound's in a graph without pictures) from the first data after the start.
  struct RendererInput {
    GstSession* session;
    bool video;
    std::atomic<bool> ended{false};
    GstSegment segment;
  };

  static GstPadProbeReturn OnRendererData(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    auto* input = static_cast<RendererInput*>(data);
    GstSession* self = input->session;
    if (info->type & GST_PAD_PROBE_TYPE_EVENT_BOTH) {
      GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
      switch (GST_EVENT_TYPE(event)) {
        case GST_EVENT_SEGMENT:
          gst_event_copy_segment(event, &input->segment);
          break;
        case GST_EVENT_FLUSH_STOP:
          input->ended = false;
          if (input->video) {
            self->m_showPreroll = true;
            self->m_shownTime = -1;  // after any picture that was on its way before the flush
          }
          break;
        case GST_EVENT_EOS:
          if (input->ended) return GST_PAD_PROBE_DROP;  // this input ended the stream already
          break;
        default:
          break;
      }
      return GST_PAD_PROBE_OK;
    }
    if (input->ended) return GST_PAD_PROBE_DROP;
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer || !GST_BUFFER_PTS_IS_VALID(buffer) || input->segment.format != GST_FORMAT_TIME)
      return GST_PAD_PROBE_OK;
    guint64 time = gst_segment_to_stream_time(&input->segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    if (!GST_CLOCK_TIME_IS_VALID(time)) return GST_PAD_PROBE_OK;
    REFERENCE_TIME at = static_cast<REFERENCE_TIME>(time / 100);
    if (!self->m_offsetKnown && (input->video || !self->m_hasVideo)) {
      self->m_offset = at;
      self->m_offsetKnown = true;
    }
    REFERENCE_TIME stop = self->m_stop;
    if (stop >= 0 && at - self->m_offset >= stop && self->m_target != State_Stopped) {
      // The end passes this very probe on its way in: the input counts as ended once it is through, so
      // that only the stream's own later end is held back.
      gst_pad_send_event(pad, gst_event_new_eos());
      input->ended = true;
      return GST_PAD_PROBE_DROP;
    }
    return GST_PAD_PROBE_OK;
  }

  void WatchRenderer(GstElement* bin, bool video) {
    auto input = std::make_unique<RendererInput>();
    input->session = this;
    input->video = video;
    gst_segment_init(&input->segment, GST_FORMAT_UNDEFINED);
    GstPad* pad = gst_element_get_static_pad(bin, "sink");
    gst_pad_add_probe(pad,
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                                   GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      &GstSession::OnRendererData, input.get(), nullptr);
    gst_object_unref(pad);
    m_inputs.push_back(std::move(input));
  }

  GstElement* MakeChain(const MediaFilter& filter) {
    std::vector<std::string> chain = ChainOf(filter);
    GstElement* bin = gst_bin_new(nullptr);
    GstElement* previous = nullptr;
    GstElement* first = nullptr;
    for (const std::string& name : chain) {
      GstElement* element = name == "audiosink" ? MakeAudioSink() : gst_element_factory_make(name.c_str(), nullptr);
      if (!element) {
        gst_object_unref(bin);
        return nullptr;
      }
      if (name == "appsink") ConfigureVideoSink(element);
      if (name == "fakesink") g_object_set(element, "sync", TRUE, nullptr);
      gst_bin_add(GST_BIN(bin), element);
      if (previous && !gst_element_link(previous, element)) {
        gst_object_unref(bin);
        return nullptr;
      }
      if (!first) first = element;
      previous = element;
    }
    GstPad* sink = gst_element_get_static_pad(first, "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", sink));
    gst_object_unref(sink);
    if (GstPad* src = gst_element_get_static_pad(previous, "src")) {
      gst_element_add_pad(bin, gst_ghost_pad_new("src", src));
      gst_object_unref(src);
    }
    return bin;
  }

  // A video decoder forgets its output format in the ready state, but libmpeg2's keeps the stream's
  // sequence header there and takes the same header in the next run as a repetition: the format would
  // never be set again and the first picture fails ("output_state"). Taken through the null state, a
  // decoder opens anew and the next run is a new stream to it.
  static void ReopenDecoders(GstElement* bin) {
    GstIterator* children = gst_bin_iterate_elements(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(children, &item) == GST_ITERATOR_OK) {
      auto* element = GST_ELEMENT(g_value_get_object(&item));
      GstState current = GST_STATE_VOID_PENDING;
      if (GST_IS_VIDEO_DECODER(element) &&
          gst_element_get_state(element, &current, nullptr, 0) == GST_STATE_CHANGE_SUCCESS &&
          current == GST_STATE_READY) {
        gst_element_set_state(element, GST_STATE_NULL);
        gst_element_set_state(element, GST_STATE_READY);
      }
      g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(children);
  }

  void ConfigureVideoSink(GstElement* sink) {
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr);
    g_object_set(sink, "caps", caps, "sync", TRUE, "max-buffers", 2, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = [](GstAppSink* appsink, gpointer self) {
      GstSample* sample = gst_app_sink_pull_sample(appsink);
      auto* session = static_cast<GstSession*>(self);
      session->m_showPreroll = false;
      // A picture the sink renders once the graph was told to pause comes too late: paused, the graph
      // holds the picture it showed, and the position read back stays that picture's.
      if (sample && session->m_target == State_Paused)
        gst_sample_unref(sample);
      else if (sample)
        session->ShowSample(sample);
      return GST_FLOW_OK;
    };
    // A paused picture is shown when it is the first after a flush or out of the stopped state (a seek, a
    // step, the start). A pause while playing prerolls the next picture before its time: the window keeps
    // the one it shows, which is the one of the position, and the next comes when playing goes on.
    callbacks.new_preroll = [](GstAppSink* appsink, gpointer self) {
      GstSample* sample = gst_app_sink_pull_preroll(appsink);
      if (!sample) return GST_FLOW_OK;
      if (static_cast<GstSession*>(self)->m_showPreroll.exchange(false))
        static_cast<GstSession*>(self)->ShowSample(sample);
      else
        gst_sample_unref(sample);
      return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
  }

  void ShowSample(GstSample* sample) {
    GstVideoInfo info;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) && buffer &&
        gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      VideoFrame frame;
      frame.width = GST_VIDEO_INFO_WIDTH(&info);
      frame.height = GST_VIDEO_INFO_HEIGHT(&info);
      frame.stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
      frame.bits = map.data;
      guint64 time = GST_BUFFER_PTS(buffer);
      if (const GstSegment* segment = gst_sample_get_segment(sample))
        time = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, time);
      frame.time = GST_CLOCK_TIME_IS_VALID(time) ? static_cast<REFERENCE_TIME>(time / 100) - m_offset : 0;
      if (map.size >= static_cast<gsize>(frame.stride) * static_cast<gsize>(frame.height)) {
        if (GST_CLOCK_TIME_IS_VALID(time)) m_shownTime = std::max<REFERENCE_TIME>(0, frame.time);
        m_events->Frame(frame);
      }
      gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
  }

  HRESULT MakePipeline() {
    m_pipeline = gst_pipeline_new(nullptr);
    m_elements.clear();
    m_offsetKnown = false;
    m_offset = 0;
    m_shownTime = -1;
    m_hasVideo = false;
    for (MediaFilter* filter : m_filters) m_hasVideo = m_hasVideo || filter->Role() == FilterRole::VideoRenderer;
    for (MediaFilter* filter : m_filters) {
      GstElement* element = nullptr;
      if (filter->Role() == FilterRole::FileSource) {
        element = gst_element_factory_make("filesrc", nullptr);
        if (element) g_object_set(element, "location", filter->SourcePath().c_str(), nullptr);
      } else if (filter->Role() == FilterRole::Splitter) {
        element = gst_element_factory_make(ChainOf(*filter)[0].c_str(), nullptr);
        if (element) g_signal_connect(element, "pad-added", G_CALLBACK(&GstSession::OnPadAdded), this);
      } else if (filter->Role() == FilterRole::VideoCapture || filter->Role() == FilterRole::AudioCapture) {
        element = MakeCapture(*filter);
      } else if (filter->Role() == FilterRole::SmartTee) {
        element = MakeTee(*filter);
      } else if (filter->Role() == FilterRole::AviMux || filter->Role() == FilterRole::FileWriter) {
        // The multiplexer takes its streams on request pads, one per input; the writer's file is set each
        // time the graph starts, as a new name may have come while it was stopped.
        element = gst_element_factory_make(ChainOf(*filter)[0].c_str(), nullptr);
        if (element && filter->Role() == FilterRole::FileWriter && !SetOutputFile(element, *filter)) {
          gst_object_unref(element);
          element = nullptr;
        }
        // A file takes what comes when it comes: the writer does not wait for a first sample to pause.
        if (element && filter->Role() == FilterRole::FileWriter) g_object_set(element, "async", FALSE, nullptr);
      } else {
        element = MakeChain(*filter);
        FilterRole role = filter->Role();
        if (element && role == FilterRole::VideoEncoder) KeepPictureTimes(element);
        if (element && role == FilterRole::VideoDecoder && filter->ClassId() != CLSID_MPEG4VideoDecoder)
          TimeMpegPictures(element);
        if (element && (role == FilterRole::VideoRenderer || role == FilterRole::AudioRenderer ||
                        role == FilterRole::AudioDiscard))
          WatchRenderer(element, role == FilterRole::VideoRenderer);
      }
      if (!element) {
        Teardown();
        return filter->Role() == FilterRole::AudioRenderer ? VFW_E_NO_AUDIO_HARDWARE : E_FAIL;
      }
      gst_bin_add(GST_BIN(m_pipeline), element);
      m_elements[filter] = element;
    }
    // Outputs into base-class input pins: an application sink each.
    for (MediaFilter* filter : m_filters) {
      for (MediaPin* pin : filter->Pins()) {
        if (pin->Direction() != PINDIR_OUTPUT || !pin->ForeignPeer()) continue;
        GstElement* sink = MakeDeliverySink(pin);
        if (!sink) {
          Teardown();
          return E_FAIL;
        }
        gst_bin_add(GST_BIN(m_pipeline), sink);
        m_foreignSinks[pin] = sink;
        if (filter->Role() != FilterRole::Splitter && !LinkOutput(*pin, m_elements[filter], sink)) {
          Teardown();
          return VFW_E_CANNOT_CONNECT;
        }
      }
    }
    // Static links: every connection whose output is not a splitter's (those come with the stream).
    for (MediaFilter* filter : m_filters) {
      if (filter->Role() == FilterRole::Splitter) continue;
      for (MediaPin* pin : filter->Pins()) {
        if (pin->Direction() != PINDIR_OUTPUT || !pin->Peer() || pin->ForeignPeer()) continue;
        MediaPin* peer = AsMediaPinOf(pin->Peer());
        if (!peer || !m_elements.count(peer->Filter())) continue;
        if (!LinkOutput(*pin, m_elements[filter], m_elements[peer->Filter()])) {
          Teardown();
          return VFW_E_CANNOT_CONNECT;
        }
      }
    }
    // Inputs fed by filters of the base classes: an application source each.
    for (MediaFilter* filter : m_filters) {
      for (MediaPin* pin : filter->Pins()) {
        if (pin->Direction() != PINDIR_INPUT || !pin->ForeignPeer()) continue;
        GstElement* target = m_elements[filter];
        // The multiplexer wants a sound stream's rate and channels in its caps before the first buffer: a
        // parser in front finds them in the frames' headers. A picture stream's size and rate come with its
        // type, and its samples go into the file as they are.
        // Each stream has its own kind of pad on the multiplexer, asked for by name.
        const char* targetPad = nullptr;
        if (filter->Role() == FilterRole::AviMux) {
          targetPad = pin->Type().majortype == MEDIATYPE_Audio ? "audio_%u" : "video_%u";
          if (pin->Type().majortype == MEDIATYPE_Audio) {
            GstElement* parser = gst_element_factory_make("mpegaudioparse", nullptr);
            if (!parser) {
              Teardown();
              return E_FAIL;
            }
            gst_bin_add(GST_BIN(m_pipeline), parser);
            if (!gst_element_link_pads(parser, "src", target, targetPad)) {
              Teardown();
              return VFW_E_CANNOT_CONNECT;
            }
            target = parser;
            targetPad = nullptr;
          }
        }
        HRESULT hr = FeedFromOwnFilter(pin, target, targetPad);
        if (FAILED(hr)) {
          Teardown();
          return hr;
        }
      }
    }
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, &GstSession::OnBusMessage, this, nullptr);
    gst_object_unref(bus);
    if (gst_element_set_state(m_pipeline, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
      Teardown();
      return E_FAIL;
    }
    return S_OK;
  }

  // The MPEG-4 encoder stamps the pictures it gives with no valid time. It gives them in the order they
  // came (no B-pictures), so each picture leaving it takes the time of the oldest one that entered it,
  // in the segment they came in (the encoder's own is shifted to leave room for decoding times).
  struct PictureTimes {
    std::mutex mutex;
    std::deque<std::pair<GstClockTime, GstClockTime>> times;  // start, duration
    GstSegment segment;
    bool hasSegment = false;
  };
  void KeepPictureTimes(GstElement* bin) {
    GstPad* ghost = gst_element_get_static_pad(bin, "src");
    GstPad* target = ghost ? gst_ghost_pad_get_target(GST_GHOST_PAD(ghost)) : nullptr;
    GstElement* encoder = target ? gst_pad_get_parent_element(target) : nullptr;
    if (encoder) {
      g_object_set(encoder, "max-bframes", 0, nullptr);
      auto times = std::make_unique<PictureTimes>();
      GstPad* in = gst_element_get_static_pad(encoder, "sink");
      gst_pad_add_probe(in,
                        static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                                     GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
                          auto* kept = static_cast<PictureTimes*>(data);
                          std::lock_guard<std::mutex> lock(kept->mutex);
                          if (info->type & GST_PAD_PROBE_TYPE_EVENT_BOTH) {
                            GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
                            if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) kept->times.clear();
                            if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
                              gst_event_copy_segment(event, &kept->segment);
                              kept->hasSegment = true;
                            }
                          } else if (GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info)) {
                            kept->times.emplace_back(GST_BUFFER_PTS(buffer), GST_BUFFER_DURATION(buffer));
                            if (kept->times.size() > 256) kept->times.pop_front();  // a picture the encoder skipped
                          }
                          return GST_PAD_PROBE_OK;
                        },
                        times.get(), nullptr);
      gst_object_unref(in);
      gst_pad_add_probe(target,
                        static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
                          auto* kept = static_cast<PictureTimes*>(data);
                          std::lock_guard<std::mutex> lock(kept->mutex);
                          if (info->type & GST_PAD_PROBE_TYPE_EVENT_BOTH) {
                            GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
                            if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT && kept->hasSegment) {
                              gst_event_unref(event);
                              GST_PAD_PROBE_INFO_DATA(info) = gst_event_new_segment(&kept->segment);
                            }
                            return GST_PAD_PROBE_OK;
                          }
                          if (kept->times.empty()) return GST_PAD_PROBE_OK;
                          GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
                          GST_BUFFER_PTS(buffer) = GST_BUFFER_DTS(buffer) = kept->times.front().first;
                          GST_BUFFER_DURATION(buffer) = kept->times.front().second;
                          kept->times.pop_front();
                          GST_PAD_PROBE_INFO_DATA(info) = buffer;
                          return GST_PAD_PROBE_OK;
                        },
                        times.get(), nullptr);
      m_pictureTimes.push_back(std::move(times));
      gst_object_unref(encoder);
    }
    if (target) gst_object_unref(target);
    if (ghost) gst_object_unref(ghost);
  }

  // Each parsed MPEG-1/2 picture goes into the decoder with its presentation time, so that the decoder does
  // not guess the times of those the program stream gave none (MpegPictureClock).
  //
  // A packet's time belongs to the first picture whose start code begins in it. The parser gives a frame the
  // time of the last packet that began before the frame's picture start code, not at it: where a packet
  // begins right at an I-picture's start code and the sequence and group headers before it closed the
  // packet before, the I-picture gets none and the next picture (a B-picture shown two frames earlier) gets
  // the I-picture's, which the decoder then moves behind the picture it showed last: three pictures shown at
  // the times of others. So the times are taken from the packets here: the parser's input is counted in
  // bytes from the stream's start or the last flush, as the parser counts the offsets it stamps on the
  // frames it gives, and each frame takes the time of the last packet that began at or before its first
  // picture start code and after the last frame's last one (or none).
  struct PacketTime {
    guint64 offset;  // of the packet's first byte in the parser's input
    GstClockTime pts;
  };
  struct MpegPictureTimes {
    std::mutex mutex;
    MpegPictureClock clock;
    guint64 received = 0;               // bytes into the parser since the stream's start or the last flush
    std::deque<PacketTime> packets;     // those with a time whose pictures did not reach the decoder yet
  };
  static constexpr size_t kMaxPendingPacketTimes = 256;  // a parser that drops what it cannot frame
  // What the probes around the parser watch: the buffers and the events that go downstream or flush.
  static constexpr GstPadProbeType kStreamProbe = static_cast<GstPadProbeType>(
      GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH);
  // Whether the event begins the stream afresh (its start, or the end of a flush): what was counted goes.
  static bool RestartsStream(GstEvent* event) {
    return GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP || GST_EVENT_TYPE(event) == GST_EVENT_STREAM_START;
  }
  void TimeMpegPictures(GstElement* bin) {
    GstPad* ghost = gst_element_get_static_pad(bin, "sink");
    GstPad* parserInput = ghost ? gst_ghost_pad_get_target(GST_GHOST_PAD(ghost)) : nullptr;
    if (ghost) gst_object_unref(ghost);
    GstIterator* children = gst_bin_iterate_elements(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(children, &item) == GST_ITERATOR_OK) {
      auto* element = GST_ELEMENT(g_value_get_object(&item));
      if (GST_IS_VIDEO_DECODER(element)) {
        auto times = std::make_unique<MpegPictureTimes>();
        if (parserInput)
          gst_pad_add_probe(
              parserInput, kStreamProbe,
              [](GstPad*, GstPadProbeInfo* info, gpointer data) {
                auto* kept = static_cast<MpegPictureTimes*>(data);
                std::lock_guard<std::mutex> lock(kept->mutex);
                if (info->type & GST_PAD_PROBE_TYPE_EVENT_BOTH) {
                  if (RestartsStream(GST_PAD_PROBE_INFO_EVENT(info))) {
                    kept->received = 0;
                    kept->packets.clear();
                  }
                } else if (GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info)) {
                  if (GST_BUFFER_PTS_IS_VALID(buffer)) {
                    kept->packets.push_back({kept->received, GST_BUFFER_PTS(buffer)});
                    if (kept->packets.size() > kMaxPendingPacketTimes) kept->packets.pop_front();
                  }
                  kept->received += gst_buffer_get_size(buffer);
                }
                return GST_PAD_PROBE_OK;
              },
              times.get(), nullptr);
        GstPad* in = gst_element_get_static_pad(element, "sink");
        gst_pad_add_probe(
            in, kStreamProbe,
            [](GstPad*, GstPadProbeInfo* info, gpointer data) {
              auto* kept = static_cast<MpegPictureTimes*>(data);
              std::lock_guard<std::mutex> lock(kept->mutex);
              if (info->type & GST_PAD_PROBE_TYPE_EVENT_BOTH) {
                GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
                if (RestartsStream(event)) kept->clock.Reset();
                if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
                  GstCaps* caps = nullptr;
                  gst_event_parse_caps(event, &caps);
                  gint num = 0, den = 0;
                  const GstStructure* s = caps && !gst_caps_is_empty(caps) ? gst_caps_get_structure(caps, 0) : nullptr;
                  kept->clock.SetFrameDuration(s && gst_structure_get_fraction(s, "framerate", &num, &den) && num > 0 &&
                                                       den > 0
                                                   ? static_cast<std::int64_t>(gst_util_uint64_scale_int(GST_SECOND, den, num))
                                                   : 0);
                }
                return GST_PAD_PROBE_OK;
              }
              GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
              GstMapInfo map;
              if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ)) return GST_PAD_PROBE_OK;
              GstClockTime pts = GST_BUFFER_PTS(buffer);
              const MpegPictureStarts starts = FindPictureStarts(map.data, map.size);
              // Only where the frame's bytes came through the parser's input as counted (it is pushed; a parser
              // that pulls from a file stamps the times it reckons itself).
              if (starts.first >= 0 && GST_BUFFER_OFFSET_IS_VALID(buffer) &&
                  GST_BUFFER_OFFSET(buffer) + map.size <= kept->received) {
                // The packets that began up to its first picture give it its time (the last of them); those up to
                // its last picture belong to pictures of this frame, which has a single time.
                const guint64 first = GST_BUFFER_OFFSET(buffer) + static_cast<guint64>(starts.first);
                const guint64 last = GST_BUFFER_OFFSET(buffer) + static_cast<guint64>(starts.last);
                pts = GST_CLOCK_TIME_NONE;
                while (!kept->packets.empty() && kept->packets.front().offset <= last) {
                  if (kept->packets.front().offset <= first) pts = kept->packets.front().pts;
                  kept->packets.pop_front();
                }
              }
              const std::int64_t given =
                  GST_CLOCK_TIME_IS_VALID(pts) ? static_cast<std::int64_t>(pts) : MpegPictureClock::kNone;
              const std::int64_t time = kept->clock.Time(map.data, map.size, given);
              gst_buffer_unmap(buffer, &map);
              if (time >= 0) pts = static_cast<GstClockTime>(time);
              if (pts != GST_BUFFER_PTS(buffer)) {
                buffer = gst_buffer_make_writable(buffer);
                GST_BUFFER_PTS(buffer) = pts;
                GST_PAD_PROBE_INFO_DATA(info) = buffer;
              }
              return GST_PAD_PROBE_OK;
            },
            times.get(), nullptr);
        gst_object_unref(in);
        m_mpegPictureTimes.push_back(std::move(times));
      }
      g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(children);
    if (parserInput) gst_object_unref(parserInput);
  }

  // A capture device's bin: its source, converted and scaled to the capture pins' format, then one queue
  // per output pin (ghost pads "src_0", "src_1") so that a slow preview does not hold the capture back.
  // The video source's buffers carry the driver's frame sequence numbers (their offsets), which count the
  // frames and the drops.
  GstElement* MakeCapture(const MediaFilter& filter) {
    CaptureState* capture = filter.Capture();
    const bool video = filter.Role() == FilterRole::VideoCapture;
    GstElement* source = video ? capture->video->MakeSource() : capture->audio->MakeSource();
    if (!source) return nullptr;
    GstElement* bin = gst_bin_new(nullptr);
    gst_bin_add(GST_BIN(bin), source);
    std::vector<const char*> names = video ? std::vector<const char*>{"videoconvert", "videoscale", "videorate"}
                                           : std::vector<const char*>{"audioconvert", "audioresample"};
    GstElement* previous = source;
    bool ok = true;
    for (const char* name : names) {
      GstElement* element = gst_element_factory_make(name, nullptr);
      if (!element) {
        ok = false;
        break;
      }
      gst_bin_add(GST_BIN(bin), element);
      ok = gst_element_link(previous, element);
      previous = element;
      if (!ok) break;
    }
    GstCaps* caps = nullptr;
    const CMediaType& format = capture->format;
    if (video) {
      const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(format.pbFormat);
      // The rate as the nearest small fraction (333,667 per frame is 30000/1001): an encoder's time base
      // must fit its stream's fields.
      const double frameTime = static_cast<double>(info->AvgTimePerFrame > 0 ? info->AvgTimePerFrame : 333'667);
      gint num = 30000, den = 1001;
      gst_util_double_to_fraction(10'000'000.0 / frameTime, &num, &den);
      caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT,
                                 static_cast<int>(info->bmiHeader.biWidth), "height", G_TYPE_INT,
                                 static_cast<int>(std::abs(info->bmiHeader.biHeight)), "framerate", GST_TYPE_FRACTION,
                                 num, den, nullptr);
    } else {
      const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(format.pbFormat);
      caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, wave->wBitsPerSample == 8 ? "U8" : "S16LE",
                                 "layout", G_TYPE_STRING, "interleaved", "rate", G_TYPE_INT,
                                 static_cast<int>(wave->nSamplesPerSec), "channels", G_TYPE_INT,
                                 static_cast<int>(wave->nChannels), nullptr);
    }
    GstElement* filterCaps = gst_element_factory_make("capsfilter", nullptr);
    if (ok && filterCaps) {
      g_object_set(filterCaps, "caps", caps, nullptr);
      gst_bin_add(GST_BIN(bin), filterCaps);
      ok = gst_element_link(previous, filterCaps);
    } else {
      ok = false;
      if (filterCaps) gst_object_unref(filterCaps);
    }
    gst_caps_unref(caps);
    if (!ok || !AddBranches(bin, filterCaps, filter)) {
      gst_object_unref(bin);
      return nullptr;
    }
    if (video) {
      GstPad* pad = gst_element_get_static_pad(source, "src");
      gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER,
                        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
                          GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
                          if (buffer && GST_BUFFER_OFFSET_IS_VALID(buffer))
                            static_cast<FrameCounter*>(data)->Frame(GST_BUFFER_OFFSET(buffer));
                          return GST_PAD_PROBE_OK;
                        },
                        &capture->frames, nullptr);
      gst_object_unref(pad);
    }
    return bin;
  }

  // A tee behind `from` in the bin with a branch of its own (a queue, on its own thread) for each connected
  // output pin of the filter, leaving the bin by the ghost pad "src_<pin number>": one branch waiting for
  // its sink cannot hold the others back. An unconnected branch would stop the stream, so there is none.
  static bool AddBranches(GstElement* bin, GstElement* from, const MediaFilter& filter) {
    GstElement* tee = gst_element_factory_make("tee", nullptr);
    if (!tee) return false;
    gst_bin_add(GST_BIN(bin), tee);
    bool ok = gst_element_link(from, tee);
    int branches = 0;
    for (MediaPin* pin : filter.Pins()) {
      if (!ok || pin->Direction() != PINDIR_OUTPUT || !pin->Peer()) continue;
      GstElement* queue = gst_element_factory_make("queue", nullptr);
      if (!queue) return false;
      g_object_set(queue, "leaky", 2 /* downstream: drop the oldest */, "max-size-buffers", 30u, nullptr);
      gst_bin_add(GST_BIN(bin), queue);
      ok = gst_element_link(tee, queue);
      GstPad* src = gst_element_get_static_pad(queue, "src");
      std::string name = "src_" + std::to_string(pin->Index());
      gst_element_add_pad(bin, gst_ghost_pad_new(name.c_str(), src));
      gst_object_unref(src);
      ++branches;
    }
    return ok && branches > 0;
  }

  // The smart tee: an identity at the input, then the branches.
  static GstElement* MakeTee(const MediaFilter& filter) {
    GstElement* bin = gst_bin_new(nullptr);
    GstElement* input = gst_element_factory_make("identity", nullptr);
    if (!input) {
      gst_object_unref(bin);
      return nullptr;
    }
    gst_bin_add(GST_BIN(bin), input);
    GstPad* sink = gst_element_get_static_pad(input, "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", sink));
    gst_object_unref(sink);
    if (!AddBranches(bin, input, filter)) {
      gst_object_unref(bin);
      return nullptr;
    }
    return bin;
  }

  // The output pins of capture filters and tees leave their bins by the pad of the pin's number; other
  // filters have one.
  static bool LinkOutput(const MediaPin& pin, GstElement* from, GstElement* to) {
    FilterRole role = pin.Filter()->Role();
    if (role == FilterRole::VideoCapture || role == FilterRole::AudioCapture || role == FilterRole::SmartTee) {
      std::string name = "src_" + std::to_string(pin.Index());
      return gst_element_link_pads(from, name.c_str(), to, nullptr);
    }
    return gst_element_link(from, to);
  }

  // The multiplexer writes its header and index when its streams end: a graph stopped before its sources
  // ended ends them first (playing, so that a paused writer takes the rest), and each file is closed
  // whole. Waits a bounded time for a writer that cannot finish.
  void FinishFiles() {
    bool writes = false;
    for (MediaFilter* filter : m_filters) writes = writes || filter->Role() == FilterRole::AviMux;
    if (!writes || m_eos || m_target == State_Stopped) return;
    {
      std::lock_guard<std::mutex> lock(m_finishMutex);
      m_finishing = true;
      m_finished = false;
    }
    gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    gst_element_send_event(m_pipeline, gst_event_new_eos());
    std::unique_lock<std::mutex> lock(m_finishMutex);
    m_finishDone.wait_for(lock, std::chrono::seconds(10), [&] { return m_finished; });
    m_finishing = false;
  }

  // The writer opens its file as it leaves the null state, so a new name takes it back there first.
  static bool SetOutputFile(GstElement* sink, const MediaFilter& writer) {
    const std::string path = writer.NativeFileName();
    if (path.empty()) return false;
    GstState state = GST_STATE_NULL;
    gst_element_get_state(sink, &state, nullptr, 0);
    gchar* current = nullptr;
    g_object_get(sink, "location", &current, nullptr);
    const bool same = current && path == current;
    g_free(current);
    if (same) return true;
    if (state != GST_STATE_NULL) gst_element_set_state(sink, GST_STATE_NULL);
    g_object_set(sink, "location", path.c_str(), nullptr);
    if (state != GST_STATE_NULL) return gst_element_set_state(sink, state) != GST_STATE_CHANGE_FAILURE;
    return true;
  }

  // An application source in front of the element of the pin's filter. A pull pin (IAsyncReader) is read
  // at the offsets the element asks for, on its streaming thread, never past the length the pin reports;
  // a push pin's samples cross as buffers with their times and flags on the pin's own streaming thread.
  HRESULT FeedFromOwnFilter(MediaPin* pin, GstElement* target, const char* targetPad = nullptr) {
    GstElement* source = gst_element_factory_make("appsrc", nullptr);
    if (!source) return E_FAIL;
    GstCaps* caps = CapsOf(pin->Type());
    CComPtr<IAsyncReader> reader;
    pin->Peer()->QueryInterface(__uuidof(IAsyncReader), reinterpret_cast<void**>(&reader));
    if (reader) {
      PullFeed* feed = ReadThrough(source, reader);
      if (feed->live) m_liveFeeds.push_back(feed);
    } else {
      g_object_set(source, "stream-type", GST_APP_STREAM_TYPE_STREAM, "format", GST_FORMAT_TIME, "block", TRUE,
                   "max-bytes", guint64(4 << 20), nullptr);
      gst_object_ref(source);
      pin->SetReceiver([source](IMediaSample* sample) { return PushSample(GST_APP_SRC(source), sample); },
                       [source] { gst_app_src_end_of_stream(GST_APP_SRC(source)); });
      m_pushInputs.push_back({pin, source});
    }
    if (caps) {
      gst_app_src_set_caps(GST_APP_SRC(source), caps);
      gst_caps_unref(caps);
    }
    gst_bin_add(GST_BIN(m_pipeline), source);
    const bool linked = targetPad ? gst_element_link_pads(source, "src", target, targetPad) : gst_element_link(source, target);
    return linked ? S_OK : VFW_E_CANNOT_CONNECT;
  }

  static HRESULT PushSample(GstAppSrc* source, IMediaSample* sample) {
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data))) return E_POINTER;
    LONG length = std::clamp<LONG>(sample->GetActualDataLength(), 0, sample->GetSize());
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, static_cast<gsize>(length), nullptr);
    gst_buffer_fill(buffer, 0, data, static_cast<gsize>(length));
    REFERENCE_TIME start = 0, stop = 0;
    HRESULT times = sample->GetTime(&start, &stop);
    if (SUCCEEDED(times) && start >= 0) {
      GST_BUFFER_PTS(buffer) = static_cast<GstClockTime>(start) * 100;
      if (times == S_OK && stop > start) GST_BUFFER_DURATION(buffer) = static_cast<GstClockTime>(stop - start) * 100;
    }
    if (sample->IsSyncPoint() != S_OK) GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
    if (sample->IsDiscontinuity() == S_OK) GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
    // Blocks while the pipeline's queue is full; a pipeline that stopped answers at once.
    return gst_app_src_push_buffer(source, buffer) == GST_FLOW_OK ? S_OK : S_FALSE;
  }

  // The sink of a connection into a base-class input pin: decoded pictures and sound are converted to the
  // connection's format first. Each buffer crosses as samples of the pin's allocator with its stream times,
  // on the streaming thread, as fast as the input takes them (the input does its own timing).
  static GstElement* MakeDeliverySink(MediaPin* pin) {
    const CMediaType& type = pin->Type();
    GstElement* bin = gst_bin_new(nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    GstElement* convert = nullptr;
    GstCaps* caps = nullptr;
    if (type.subtype == MEDIASUBTYPE_RGB32) {
      convert = gst_element_factory_make("videoconvert", nullptr);
      caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr);
    } else if (type.subtype == MEDIASUBTYPE_PCM) {
      convert = gst_element_factory_make("audioconvert", nullptr);
      caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout", G_TYPE_STRING,
                                 "interleaved", nullptr);
    }
    if (!sink || (caps && !convert)) {
      if (sink) gst_object_unref(sink);
      if (convert) gst_object_unref(convert);
      if (caps) gst_caps_unref(caps);
      gst_object_unref(bin);
      return nullptr;
    }
    g_object_set(sink, "sync", FALSE, nullptr);
    if (caps) {
      g_object_set(sink, "caps", caps, nullptr);
      gst_caps_unref(caps);
    }
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = [](GstAppSink* appsink, gpointer data) {
      GstSample* sample = gst_app_sink_pull_sample(appsink);
      if (sample) DeliverSample(static_cast<MediaPin*>(data), sample);
      return GST_FLOW_OK;
    };
    callbacks.eos = [](GstAppSink*, gpointer data) { static_cast<MediaPin*>(data)->PeerEndOfStream(); };
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, pin, nullptr);
    GstElement* first = convert ? convert : sink;
    gst_bin_add(GST_BIN(bin), sink);
    if (convert) {
      gst_bin_add(GST_BIN(bin), convert);
      gst_element_link(convert, sink);
    }
    GstPad* pad = gst_element_get_static_pad(first, "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", pad));
    gst_object_unref(pad);
    return bin;
  }

  static void DeliverSample(MediaPin* pin, GstSample* sample) {
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      REFERENCE_TIME start = -1, stop = -1;
      // A demuxed stream may carry decoding times only (AVI): they are the samples' times then.
      guint64 time = GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) : GST_BUFFER_DTS(buffer);
      const GstSegment* segment = gst_sample_get_segment(sample);
      if (GST_CLOCK_TIME_IS_VALID(time) && segment) time = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, time);
      if (GST_CLOCK_TIME_IS_VALID(time)) {
        start = static_cast<REFERENCE_TIME>(time / 100);
        if (GST_BUFFER_DURATION_IS_VALID(buffer))
          stop = start + static_cast<REFERENCE_TIME>(GST_BUFFER_DURATION(buffer) / 100);
      }
      pin->DeliverToPeer(map.data, map.size, start, stop, !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT),
                         GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DISCONT));
      gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
  }

  // A splitter's stream appeared: it goes to the filter its output pin is connected to, or is discarded.
  static void OnPadAdded(GstElement* demuxer, GstPad* pad, gpointer data) {
    auto* self = static_cast<GstSession*>(data);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) caps = gst_pad_query_caps(pad, nullptr);
    const char* name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
    bool video = g_str_has_prefix(name, "video/");
    bool audio = g_str_has_prefix(name, "audio/");
    gst_caps_unref(caps);
    // The filters and their elements do not change while the pipeline streams; the session's lock may be
    // held by a caller waiting for this very preroll, so it is not taken here.
    GstElement* target = nullptr;
    for (auto& [filter, element] : self->m_elements) {
      if (element != demuxer) continue;
      int index;
      {
        std::lock_guard<std::mutex> lock(self->m_padMutex);
        index = self->m_padCounts[{demuxer, video}]++;
      }
      for (MediaPin* pin : filter->Pins()) {
        const StreamInfo* stream = pin->Direction() == PINDIR_OUTPUT ? pin->Stream() : nullptr;
        if (!stream || (!video && !audio) || stream->video != video || stream->index != index || !pin->Peer()) continue;
        MediaPin* peer = AsMediaPinOf(pin->Peer());
        if (peer && self->m_elements.count(peer->Filter())) target = self->m_elements[peer->Filter()];
        if (pin->ForeignPeer() && self->m_foreignSinks.count(pin)) target = self->m_foreignSinks[pin];
      }
    }
    if (!target) {
      target = gst_element_factory_make("fakesink", nullptr);
      g_object_set(target, "sync", FALSE, "async", FALSE, nullptr);
      gst_bin_add(GST_BIN(self->m_pipeline), target);
      gst_element_sync_state_with_parent(target);
    }
    // Each stream of a splitter runs on a thread of its own from here on, as a splitter's output pins
    // deliver on threads of their own: without it one sink waiting for its preroll would hold the
    // demuxer's only thread and the other sink would never preroll.
    GstPad* sink = gst_element_get_static_pad(target, "sink");
    GstPad* upstream = sink ? gst_pad_get_peer(sink) : nullptr;
    if (upstream) {
      // The stream comes again after the splitter went through the ready state (a stop and a new run): the
      // queue in front of its target takes it as before.
      GstElement* queue = gst_pad_get_parent_element(upstream);
      GstPad* queueSink = queue ? gst_element_get_static_pad(queue, "sink") : nullptr;
      if (queueSink && !gst_pad_is_linked(queueSink)) gst_pad_link(pad, queueSink);
      if (queueSink) gst_object_unref(queueSink);
      if (queue) gst_object_unref(queue);
      gst_object_unref(upstream);
    } else if (sink) {
      GstElement* queue = gst_element_factory_make("queue", nullptr);
      g_object_set(queue, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time", guint64(3 * GST_SECOND),
                   nullptr);
      gst_bin_add(GST_BIN(self->m_pipeline), queue);
      gst_element_link(queue, target);
      gst_element_sync_state_with_parent(queue);
      GstPad* queueSink = gst_element_get_static_pad(queue, "sink");
      gst_pad_link(pad, queueSink);
      gst_object_unref(queueSink);
    }
    if (sink) gst_object_unref(sink);
  }

  static GstBusSyncReply OnBusMessage(GstBus*, GstMessage* message, gpointer data) {
    auto* self = static_cast<GstSession*>(data);
    switch (GST_MESSAGE_TYPE(message)) {
      case GST_MESSAGE_EOS: {
        // Posted from a streaming thread while a caller may hold the session's lock: only atomics here.
        gint64 position = 0;
        REFERENCE_TIME at = 0;
        if (gst_element_query_position(self->m_pipeline, GST_FORMAT_TIME, &position)) at = position / 100;
        REFERENCE_TIME stop = self->m_stop;
        if (stop >= 0 && (at <= 0 || at > stop)) at = stop;
        {
          // The end a stop asked for (FinishFiles) completes nothing.
          std::lock_guard<std::mutex> lock(self->m_finishMutex);
          if (self->m_finishing) {
            self->m_finished = true;
            self->m_finishDone.notify_all();
            break;
          }
        }
        self->m_eosPosition = at;
        self->m_eos = true;
        self->m_events->Event(EC_COMPLETE, S_OK, 0);
        break;
      }
      case GST_MESSAGE_ASYNC_DONE:
        if (GST_MESSAGE_SRC(message) == GST_OBJECT(self->m_pipeline) && self->m_pauseAwaited.exchange(false) &&
            self->m_target == State_Paused)
          self->m_events->Event(EC_PAUSED, S_OK, 0);
        break;
      case GST_MESSAGE_ERROR: {
        {
          std::lock_guard<std::mutex> lock(self->m_finishMutex);
          if (self->m_finishing) {
            self->m_finished = true;
            self->m_finishDone.notify_all();
          }
        }
        // The state cannot change from a streaming thread: the pipeline stops from GStreamer's own, unless
        // the application's next call took the abort first and stopped it itself (a late stop would end
        // the run that call may have begun since).
        {
          std::lock_guard<std::mutex> lock(self->m_abortGate->mutex);
          self->m_abortGate->stopPending = true;
        }
        self->m_aborted = true;
        self->m_events->Event(EC_ERRORABORT, E_FAIL, 0);
        gst_element_call_async(
            self->m_pipeline,
            [](GstElement* pipeline, gpointer data) {
              AbortGate& gate = **static_cast<std::shared_ptr<AbortGate>*>(data);
              std::lock_guard<std::mutex> lock(gate.mutex);
              if (!gate.stopPending) return;
              gate.stopPending = false;
              gst_element_set_state(pipeline, GST_STATE_READY);
            },
            new std::shared_ptr<AbortGate>(self->m_abortGate),
            [](gpointer data) { delete static_cast<std::shared_ptr<AbortGate>*>(data); });
        break;
      }
      default:
        break;
    }
    return GST_BUS_DROP;
  }

  // An error stopped the playback: the pipeline is stopped here and now (whether or not GStreamer's thread
  // got to it), so that the next run starts from the ready state as after a stop. Under the session's lock.
  void TakeAbort() {
    if (!m_aborted.exchange(false)) return;
    if (m_target != State_Stopped) m_position = QueryPosition();
    {
      std::lock_guard<std::mutex> lock(m_abortGate->mutex);
      m_abortGate->stopPending = false;
      if (m_pipeline) gst_element_set_state(m_pipeline, GST_STATE_READY);
    }
    m_shownTime = -1;
    m_resume = true;
    m_target = State_Stopped;
  }

  void Teardown() {
    if (!m_pipeline) return;
    {
      std::lock_guard<std::mutex> lock(m_abortGate->mutex);
      m_abortGate->stopPending = false;  // the pipeline ends here
    }
    m_aborted = false;
    for (PullFeed* feed : m_liveFeeds) feed->stopping = true;
    gst_element_set_state(m_pipeline, GST_STATE_NULL);  // a push waiting in an application source returns
    m_liveFeeds.clear();
    for (auto& [pin, source] : m_pushInputs) {
      pin->SetReceiver(nullptr, nullptr);
      gst_object_unref(source);
    }
    m_pushInputs.clear();
    m_foreignSinks.clear();
    gst_object_unref(m_pipeline);
    m_pipeline = nullptr;
    m_elements.clear();
    m_padCounts.clear();
    m_inputs.clear();
    m_pictureTimes.clear();
    m_mpegPictureTimes.clear();
  }

  PlaybackEvents* m_events;
  std::recursive_mutex m_mutex;
  std::vector<MediaFilter*> m_filters;  // held by the graph
  GstElement* m_pipeline = nullptr;
  std::map<MediaFilter*, GstElement*> m_elements;
  std::mutex m_padMutex;
  std::map<std::pair<GstElement*, bool>, int> m_padCounts;  // streams of each kind a splitter gave so far
  std::atomic<FILTER_STATE> m_target{State_Stopped};
  std::atomic<bool> m_aborted{false};  // an error stopped the pipeline
  // Whether GStreamer's thread is still to stop the pipeline after an error; shared with that call, which
  // may come after the session ended.
  struct AbortGate {
    std::mutex mutex;
    bool stopPending = false;
  };
  std::shared_ptr<AbortGate> m_abortGate = std::make_shared<AbortGate>();
  std::atomic<bool> m_pauseAwaited{false};  // EC_PAUSED comes with the pipeline's preroll
  std::atomic<bool> m_showPreroll{true};    // the next paused picture is shown (see ConfigureVideoSink)
  std::mutex m_finishMutex;                 // FinishFiles and the end it waits for
  std::condition_variable m_finishDone;
  bool m_finishing = false;
  bool m_finished = false;
  std::vector<std::unique_ptr<RendererInput>> m_inputs;
  std::vector<std::unique_ptr<PictureTimes>> m_pictureTimes;
  std::vector<std::unique_ptr<MpegPictureTimes>> m_mpegPictureTimes;
  std::vector<std::pair<MediaPin*, GstElement*>> m_pushInputs;  // the sources are held
  std::vector<PullFeed*> m_liveFeeds;                            // their application sources'
  std::map<MediaPin*, GstElement*> m_foreignSinks;  // the pipeline's
  // Stream time of the file's first picture (or sound): positions count from there, as the players'
  // frame arithmetic expects position 0 at frame 0.
  std::atomic<REFERENCE_TIME> m_offset{0};
  std::atomic<bool> m_offsetKnown{false};
  bool m_hasVideo = false;
  Pending m_pending;
  bool m_resume = false;
  REFERENCE_TIME m_position = 0;
  std::atomic<REFERENCE_TIME> m_stop{-1};
  double m_rate = 1.0;
  std::atomic<bool> m_eos{false};  // the end was reached: the position stays where it ended
  std::atomic<REFERENCE_TIME> m_eosPosition{0};
  // The time of the picture on screen, from the position's origin; -1 while none was shown since the last
  // start or flush.
  std::atomic<REFERENCE_TIME> m_shownTime{-1};
};

class GstBackend : public PlaybackBackend {
 public:
  HRESULT Probe(const std::string& path, SourceInfo* info) override {
    EnsureInitialised();
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return VFW_E_NOT_FOUND;
    gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
    if (!uri) return VFW_E_NOT_FOUND;
    GstDiscoverer* discoverer = gst_discoverer_new(10 * GST_SECOND, nullptr);
    GstDiscovererInfo* found = discoverer ? gst_discoverer_discover_uri(discoverer, uri, nullptr) : nullptr;
    g_free(uri);
    HRESULT hr = VFW_E_UNSUPPORTED_STREAM;
    if (found && gst_discoverer_info_get_result(found) == GST_DISCOVERER_OK) {
      GstDiscovererStreamInfo* top = gst_discoverer_info_get_stream_info(found);
      GstCaps* caps = top ? gst_discoverer_stream_info_get_caps(top) : nullptr;
      GUID container = ContainerOf(caps);
      if (caps) gst_caps_unref(caps);
      if (top) gst_discoverer_stream_info_unref(top);
      if (container != GUID_NULL) {
        info->type = CMediaType(&MEDIATYPE_Stream);
        info->type.SetSubtype(&container);
        info->duration = static_cast<REFERENCE_TIME>(gst_discoverer_info_get_duration(found) / 100);
        info->bytes = static_cast<LONGLONG>(std::filesystem::file_size(path, error));
        info->streams.clear();
        int counts[2] = {0, 0};
        GList* streams = gst_discoverer_info_get_stream_list(found);
        for (GList* item = streams; item; item = item->next) {
          auto* stream = static_cast<GstDiscovererStreamInfo*>(item->data);
          bool video = GST_IS_DISCOVERER_VIDEO_INFO(stream);
          if (!video && !GST_IS_DISCOVERER_AUDIO_INFO(stream)) continue;
          GstCaps* streamCaps = gst_discoverer_stream_info_get_caps(stream);
          if (!streamCaps) continue;
          StreamInfo entry;
          entry.video = video;
          entry.index = counts[video]++;
          entry.type = StreamTypeOf(streamCaps, video, stream);
          gst_caps_unref(streamCaps);
          info->streams.push_back(std::move(entry));
        }
        gst_discoverer_stream_info_list_free(streams);
        hr = S_OK;
      }
    }
    if (found) gst_discoverer_info_unref(found);
    if (discoverer) g_object_unref(discoverer);
    return hr;
  }

  // The bytes go through the splitter's own demuxer until it announced all its streams, each with its
  // caps; streams are counted per kind in the order they appear, as the splitter's pins will give them.
  HRESULT ProbeReader(IAsyncReader* reader, const MediaFilter& splitter, SourceInfo* info) override {
    EnsureInitialised();
    MediaPin* input = splitter.InputPin();
    if (!input) return E_UNEXPECTED;
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* source = gst_element_factory_make("appsrc", nullptr);
    GstElement* demuxer = gst_element_factory_make(ChainOf(splitter)[0].c_str(), nullptr);
    if (!source || !demuxer) {
      if (source) gst_object_unref(source);
      if (demuxer) gst_object_unref(demuxer);
      gst_object_unref(pipeline);
      return VFW_E_UNSUPPORTED_STREAM;
    }
    // A live source is probed over what it holds now; the times of its pictures and sounds give its rate.
    LONGLONG held = 0;
    const bool live = IsLive(reader, &held);
    ReadThrough(source, reader, live ? held : -1);
    if (GstCaps* caps = CapsOf(input->Type())) {
      gst_app_src_set_caps(GST_APP_SRC(source), caps);
      gst_caps_unref(caps);
    }
    gst_bin_add_many(GST_BIN(pipeline), source, demuxer, nullptr);
    gst_element_link(source, demuxer);
    struct Found {
      GstElement* pipeline;
      std::mutex mutex;
      std::condition_variable done;
      bool all = false;
      std::vector<GstCaps*> caps;  // held
      GstClockTime first = GST_CLOCK_TIME_NONE, last = GST_CLOCK_TIME_NONE;
    } found{pipeline, {}, {}, false, {}};
    g_signal_connect(demuxer, "pad-added", G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer data) {
                       auto* state = static_cast<Found*>(data);
                       GstCaps* caps = gst_pad_get_current_caps(pad);
                       if (!caps) caps = gst_pad_query_caps(pad, nullptr);
                       GstElement* sink = gst_element_factory_make("fakesink", nullptr);
                       g_object_set(sink, "async", FALSE, "sync", FALSE, nullptr);
                       gst_bin_add(GST_BIN(state->pipeline), sink);
                       gst_element_sync_state_with_parent(sink);
                       GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
                       gst_pad_link(pad, sinkPad);
                       gst_object_unref(sinkPad);
                       gst_pad_add_probe(
                           pad, GST_PAD_PROBE_TYPE_BUFFER,
                           +[](GstPad*, GstPadProbeInfo* info, gpointer data) {
                             const GstClockTime time = GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info));
                             auto* state = static_cast<Found*>(data);
                             std::lock_guard<std::mutex> lock(state->mutex);
                             if (GST_CLOCK_TIME_IS_VALID(time)) {
                               if (!GST_CLOCK_TIME_IS_VALID(state->first) || time < state->first) state->first = time;
                               if (!GST_CLOCK_TIME_IS_VALID(state->last) || time > state->last) state->last = time;
                             }
                             return GST_PAD_PROBE_OK;
                           },
                           state, nullptr);
                       std::lock_guard<std::mutex> lock(state->mutex);
                       state->caps.push_back(caps);
                     }),
                     &found);
    g_signal_connect(demuxer, "no-more-pads", G_CALLBACK(+[](GstElement*, gpointer data) {
                       auto* state = static_cast<Found*>(data);
                       std::lock_guard<std::mutex> lock(state->mutex);
                       state->all = true;
                       state->done.notify_all();
                     }),
                     &found);
    // Playing, not paused: a sink waiting in preroll on its first buffer would hold the demuxer's streaming
    // thread, and a demuxer that finds its streams in the data (a program stream) would never find the next.
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    HRESULT hr = VFW_E_UNSUPPORTED_STREAM;
    std::unique_lock<std::mutex> lock(found.mutex);
    // A live source's probe ends with what it held: its streams are the ones found in those bytes (the
    // demuxer may wait for more before it says that it found all), and the span of their times counts
    // once every byte was read.
    bool probed = false;
    if (live) {
      lock.unlock();
      GstBus* bus = gst_element_get_bus(pipeline);
      GstMessage* end = gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND,
                                                   static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
      probed = end && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
      if (end) gst_message_unref(end);
      gst_object_unref(bus);
      lock.lock();
    } else {
      probed = found.done.wait_for(lock, std::chrono::seconds(10), [&] { return found.all; });
    }
    if (probed) {
      info->type = input->Type();
      info->streams.clear();
      info->live = live;
      gint64 duration = 0;
      if (live) {
        info->bytes = held;
        info->duration = GST_CLOCK_TIME_IS_VALID(found.first) && found.last > found.first
                             ? static_cast<REFERENCE_TIME>((found.last - found.first) / 100)
                             : 0;
      } else {
        LONGLONG available = 0;
        reader->Length(&info->bytes, &available);
        info->duration = gst_element_query_duration(demuxer, GST_FORMAT_TIME, &duration) && duration > 0
                             ? static_cast<REFERENCE_TIME>(duration / 100)
                             : 0;
      }
      int counts[2] = {0, 0};
      for (GstCaps* caps : found.caps) {
        const char* name = caps && !gst_caps_is_empty(caps) ? gst_structure_get_name(gst_caps_get_structure(caps, 0)) : "";
        bool video = g_str_has_prefix(name, "video/");
        if (!video && !g_str_has_prefix(name, "audio/")) continue;
        StreamInfo entry;
        entry.video = video;
        entry.index = counts[video]++;
        entry.type = StreamTypeOf(caps, video, nullptr);
        info->streams.push_back(std::move(entry));
      }
      hr = info->streams.empty() ? VFW_E_UNSUPPORTED_STREAM : S_OK;
    }
    lock.unlock();
    gst_element_set_state(pipeline, GST_STATE_NULL);
    for (GstCaps* caps : found.caps)
      if (caps) gst_caps_unref(caps);
    gst_object_unref(pipeline);
    return hr;
  }

  HRESULT CanCreate(REFCLSID clsid) override {
    EnsureInitialised();
    if (clsid == CLSID_DSoundRender) {
      GstElement* sink = MakeAudioSink();
      if (!sink) return VFW_E_NO_AUDIO_HARDWARE;
      gst_object_unref(sink);
      return S_OK;
    }
    // The decoders' elements come with the plugin packages; a class whose elements are missing fails.
    if (clsid == CLSID_MPEG4VideoDecoder) return HasFactory("avdec_mpeg4") ? S_OK : CLASS_E_CLASSNOTAVAILABLE;
    if (clsid == CLSID_MPEG2VideoDecoder || clsid == CLSID_CMpegVideoCodec)
      return HasFactory("mpeg2dec") ? S_OK : CLASS_E_CLASSNOTAVAILABLE;
    if (clsid == CLSID_MPEGAudioDecoder) return HasFactory("mpg123audiodec") ? S_OK : CLASS_E_CLASSNOTAVAILABLE;
    if (clsid == CLSID_Mpeg4VideoEncoder) return HasFactory("avenc_mpeg4") ? S_OK : CLASS_E_CLASSNOTAVAILABLE;
    if (clsid == CLSID_MpegLayer2Encoder) return HasFactory("avenc_mp2") ? S_OK : CLASS_E_CLASSNOTAVAILABLE;
    if (clsid == CLSID_MpegLayer3Encoder) return HasFactory("lamemp3enc") ? S_OK : CLASS_E_CLASSNOTAVAILABLE;
    return S_OK;
  }

  std::unique_ptr<PlaybackSession> CreateSession(PlaybackEvents* events) override {
    EnsureInitialised();
    return std::make_unique<GstSession>(events);
  }
  std::vector<std::shared_ptr<VideoDevice>> VideoDevices() override { return SystemVideoDevices(); }
  std::vector<std::shared_ptr<AudioDevice>> AudioDevices() override { return SystemAudioDevices(); }
};

}  // namespace

PlaybackBackend& GStreamerBackend() {
  static GstBackend backend;
  return backend;
}

}  // namespace platform::media
