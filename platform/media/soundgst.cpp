// The GStreamer sound output: a file plays through playbin into the audio output of the media settings,
// tones and alert sounds come from a sine source. Each sound has its own pipeline; a thread of its own
// watches its bus, starts a looping file again at its end and takes the pipeline down when it ends.
#include <gst/gst.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/media/internal/graphmodel.h"
#include "platform/media/internal/soundoutput.h"
#include "platform/media/mediatest.h"
#include "platform/ui/dialog.h"

namespace platform::media {
namespace {

std::atomic<int> g_restarts{0};

// How long a file may take to start (found, its type known, the output opened) before it counts as one
// that cannot be played.
constexpr GstClockTime kStartLimit = 5 * GST_SECOND;

struct Sound {
  GstElement* pipeline = nullptr;  // held
  GstElement* gain = nullptr;      // the element with the "volume" property; owned by the pipeline
  bool loop = false;
  std::atomic<bool> stop{false};
  std::atomic<bool> ended{false};
  std::thread watcher;  // for a sound that plays while its caller goes on

  ~Sound() {
    stop = true;
    if (watcher.joinable()) watcher.join();
    if (pipeline) {
      gst_element_set_state(pipeline, GST_STATE_NULL);
      gst_object_unref(pipeline);
    }
  }

  // Until the end (of the file, of its loops, or a stop request); leaves the pipeline stopped.
  void Watch() {
    GstBus* bus = gst_element_get_bus(pipeline);
    while (!stop) {
      GstMessage* message = gst_bus_timed_pop_filtered(bus, 20 * GST_MSECOND,
                                                       static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
      if (!message) continue;
      bool end = true;
      if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS && loop &&
          gst_element_seek_simple(pipeline, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, 0)) {
        ++g_restarts;
        end = false;
      }
      gst_message_unref(message);
      if (end) break;
    }
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    ended = true;
  }
};

// A sine tone of the frequency for the time; null when the output cannot be made.
std::unique_ptr<Sound> MakeTone(DWORD frequency, DWORD milliseconds, double volume) {
  EnsureInitialised();
  GstElement* sink = MakeAudioSink();
  if (!sink) return nullptr;
  auto sound = std::make_unique<Sound>();
  sound->pipeline = gst_pipeline_new(nullptr);
  gst_object_ref_sink(sound->pipeline);
  GstElement* source = gst_element_factory_make("audiotestsrc", nullptr);
  GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
  GstElement* resample = gst_element_factory_make("audioresample", nullptr);
  sound->gain = gst_element_factory_make("volume", nullptr);
  if (!source || !convert || !resample || !sound->gain) {
    for (GstElement* e : {source, convert, resample, sound->gain, sink})
      if (e) gst_object_unref(gst_object_ref_sink(e));
    return nullptr;
  }
  // 10 ms buffers at 44.1 kHz, so the tone's length is a count of buffers.
  g_object_set(source, "freq", static_cast<gdouble>(frequency), "samplesperbuffer", 441, "num-buffers",
               static_cast<gint>((milliseconds + 9) / 10), nullptr);
  g_object_set(sound->gain, "volume", volume, nullptr);
  gst_bin_add_many(GST_BIN(sound->pipeline), source, convert, resample, sound->gain, sink, nullptr);
  if (!gst_element_link_many(source, convert, resample, sound->gain, sink, nullptr)) return nullptr;
  if (gst_element_set_state(sound->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) return nullptr;
  return sound;
}

// The alert sounds by MessageBeep type: frequency (Hz) and length (ms).
struct AlertSound {
  UINT type;
  DWORD frequency;
  DWORD milliseconds;
};
constexpr AlertSound kAlerts[] = {
    {MB_ICONHAND, 440, 400},        {MB_ICONQUESTION, 660, 200}, {MB_ICONEXCLAMATION, 587, 300},
    {MB_ICONASTERISK, 988, 200},    {0xFFFFFFFF, 750, 150},
};
// The default sound, also the alert of MB_OK and of types without their own.
constexpr AlertSound kDefaultSound = {MB_OK, 880, 250};

class GstSoundOutput final : public SoundOutput {
 public:
  bool PlayFile(const std::string& path, bool loop, bool wait, double volume) override {
    EnsureInitialised();
    auto sound = std::make_unique<Sound>();
    sound->loop = loop;
    sound->pipeline = gst_element_factory_make("playbin", nullptr);
    GstElement* sink = MakeAudioSink();
    if (!sound->pipeline || !sink) {
      if (sink) gst_object_unref(gst_object_ref_sink(sink));
      if (sound->pipeline) gst_object_unref(gst_object_ref_sink(sound->pipeline));
      sound->pipeline = nullptr;
      return false;
    }
    gst_object_ref_sink(sound->pipeline);
    sound->gain = sound->pipeline;
    gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
    if (!uri) return false;
    // Audio only (playbin's flag 0x2), with its own volume (0x10): a file's picture is not shown.
    g_object_set(sound->pipeline, "uri", uri, "audio-sink", sink, "flags", 0x2 | 0x10, "volume", volume, nullptr);
    g_free(uri);
    gst_element_set_state(sound->pipeline, GST_STATE_PAUSED);
    GstState state = GST_STATE_NULL;
    if (gst_element_get_state(sound->pipeline, &state, nullptr, kStartLimit) != GST_STATE_CHANGE_SUCCESS ||
        state != GST_STATE_PAUSED)
      return false;
    if (gst_element_set_state(sound->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) return false;
    Start(std::move(sound), wait);
    return true;
  }

  bool PlayDefault(bool wait, double volume) override {
    auto sound = MakeTone(kDefaultSound.frequency, kDefaultSound.milliseconds, volume);
    if (!sound) return false;
    Start(std::move(sound), wait);
    return true;
  }

  void Stop() override {
    std::shared_ptr<Sound> current;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      current.swap(m_current);
    }
    // A sound played synchronously ends on its caller's thread, which drops its own reference.
    if (current) current->stop = true;
  }

  void Tone(DWORD frequency, DWORD milliseconds) override { Detach(MakeTone(frequency, milliseconds, 1.0)); }

  void Alert(UINT type) override {
    AlertSound alert = kDefaultSound;
    for (const AlertSound& a : kAlerts)
      if (a.type == type) alert = a;
    Detach(MakeTone(alert.frequency, alert.milliseconds, Volume()));
  }

  void VolumeChanged(DWORD volume) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_volume = std::max(volume & 0xFFFF, volume >> 16) / 65535.0;
    if (m_current && m_current->gain) g_object_set(m_current->gain, "volume", m_volume, nullptr);
  }

  std::unique_ptr<SoundMixer> OpenMixer() override { return OpenSystemMixer(); }

 private:
  double Volume() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_volume;
  }

  // Makes the sound the playing one; with `wait`, watches it on this thread until it ends.
  void Start(std::unique_ptr<Sound> owned, bool wait) {
    std::shared_ptr<Sound> sound(std::move(owned));
    if (!wait) sound->watcher = std::thread([raw = sound.get()] { raw->Watch(); });
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_current = sound;
    }
    if (!wait) return;
    sound->Watch();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_current == sound) m_current.reset();
  }

  // A tone or an alert plays to its end beside the playing sound; ended ones are taken down here.
  void Detach(std::unique_ptr<Sound> sound) {
    std::vector<std::unique_ptr<Sound>> ended;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      for (auto it = m_beeps.begin(); it != m_beeps.end();) {
        if ((*it)->ended) {
          ended.push_back(std::move(*it));
          it = m_beeps.erase(it);
        } else {
          ++it;
        }
      }
      if (sound) {
        sound->watcher = std::thread([raw = sound.get()] { raw->Watch(); });
        m_beeps.push_back(std::move(sound));
      }
    }
  }

  std::mutex m_mutex;
  std::shared_ptr<Sound> m_current;  // the sound of PlaySound
  std::vector<std::unique_ptr<Sound>> m_beeps;
  double m_volume = 1.0;
};

}  // namespace

SoundOutput& GStreamerSoundOutput() {
  // Never destroyed: sounds may still play while the process's static objects go.
  static GstSoundOutput* output = new GstSoundOutput;
  return *output;
}

int SoundRestarts() { return g_restarts.load(); }

}  // namespace platform::media
