// The system's capture devices: Video4Linux devices (inputs, standards), the audio capture sources that
// GStreamer's device monitor finds (input lines: the capture elements of their sound card's mixer), and
// the test sources the media settings may enable.
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <gst/gst.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/base/registry.h"
#include "platform/media/internal/capturedevices.h"
#include "platform/media/internal/v4l2text.h"

namespace platform::media {
namespace {

// Lists the capture devices present and lets callers question and set them through two interfaces,
// one for video and one for audio. The two functions at the end build fresh lists, test sources
// first, and return shared device objects. Those objects hold only an identity, a device path or a
// GstDevice with a card number: each question about inputs, standards or levels opens the V4L2
// node or the ALSA mixer, asks, and closes it again. MakeSource is separate from that and hands a
// pipeline a new GStreamer source element. V4L2 requests go through Control, which repeats an
// ioctl that a signal interrupted.
int Control(int fd, unsigned long request, void* argument) {
  int result;
  do result = ioctl(fd, request, argument);
  while (result < 0 && errno == EINTR);
  return result;
}

// Answers false when the key or the value is missing, so test sources stay off unless the setting
// turns them on. Both list functions ask anew on each call, so a changed setting shows in the next
// list.
bool TestSourcesEnabled() {
  HKEY key;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kMediaSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  DWORD value = 0, size = sizeof value, type = 0;
  // The type is checked as well as the result, since a short value of another type would also fit
  // the four bytes. A longer value fails the query itself.
  bool on = RegQueryValueEx(key, kTestSourcesValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                ERROR_SUCCESS &&
            type == REG_DWORD && value != 0;
  RegCloseKey(key);
  return on;
}

// A moving test picture: no inputs, no standards, a preview pin; frames numbered by the source.
class TestPattern final : public VideoDevice {
 public:
  std::string Name() const override { return "Test Pattern Video Source"; }
  std::vector<DeviceInput> Inputs() override { return {}; }
  int Input() override { return 0; }
  // Inputs() is empty, so no index can be valid.
  HRESULT SelectInput(int) override { return E_INVALIDARG; }
  long Standards() override { return 0; }
  long Standard() override { return AnalogVideo_None; }
  HRESULT SelectStandard(long) override { return E_FAIL; }
  bool HasPreview() override { return true; }
  GstElement* MakeSource() const override {
    EnsureInitialised();
    GstElement* source = gst_element_factory_make("videotestsrc", nullptr);
    // A live source produces frames in step with the clock, as a camera would, instead of as fast
    // as the pipeline takes them.
    if (source) g_object_set(source, "is-live", TRUE, "pattern", 18 /* ball */, nullptr);
    return source;
  }
};

// A tone without input lines.
class ToneSource final : public AudioDevice {
 public:
  std::string Name() const override { return "Test Tone Audio Source"; }
  std::vector<std::string> Lines() override { return {}; }
  HRESULT Enable(int, bool) override { return E_INVALIDARG; }
  HRESULT Enabled(int, bool*) override { return E_INVALIDARG; }
  HRESULT SetLevel(int, double) override { return E_INVALIDARG; }
  HRESULT Level(int, double*) override { return E_INVALIDARG; }
  GstElement* MakeSource() const override {
    EnsureInitialised();
    GstElement* source = gst_element_factory_make("audiotestsrc", nullptr);
    if (source) g_object_set(source, "is-live", TRUE, "freq", 440.0, "volume", 0.3, nullptr);
    return source;
  }
};

// A Video4Linux device, opened for each question (the device may be in use by a pipeline meanwhile).
class V4l2Device final : public VideoDevice {
 public:
  // Only the path is kept, not a descriptor, so constructing the object does not touch the device.
  V4l2Device(std::string path, std::string name) : m_path(std::move(path)), m_name(std::move(name)) {}
  std::string Name() const override { return m_name; }
  std::vector<DeviceInput> Inputs() override {
    std::vector<DeviceInput> inputs;
    int fd = Open();
    if (fd < 0) return inputs;
    // V4L2 numbers inputs from 0 without gaps and fails the request past the last one, which ends
    // the loop. The limit stops a driver that never fails. The position in the vector is therefore
    // the index that SelectInput expects.
    for (__u32 i = 0; i < kMaxEntries; ++i) {
      v4l2_input input{};
      input.index = i;
      if (Control(fd, VIDIOC_ENUMINPUT, &input) < 0) break;
      std::string name = V4l2Text(input.name, sizeof input.name);
      inputs.push_back({name, ConnectorOfInput(name, input.type == V4L2_INPUT_TYPE_TUNER)});
    }
    close(fd);
    return inputs;
  }
  // Gives 0 when the device cannot be opened, so 0 does not prove that the first input is
  // selected.
  int Input() override {
    int fd = Open();
    int index = 0;
    if (fd >= 0) {
      Control(fd, VIDIOC_G_INPUT, &index);
      close(fd);
    }
    return index;
  }
  HRESULT SelectInput(int index) override {
    int fd = Open();
    if (fd < 0) return E_FAIL;
    HRESULT hr = Control(fd, VIDIOC_S_INPUT, &index) == 0 ? S_OK : E_FAIL;
    close(fd);
    return hr;
  }
  // Each driver entry is mapped by its name to AnalogVideoStandard bits and the results are
  // merged, so several entries may share one bit. Zero means that the device has no standards,
  // that none was recognised, or that it could not be opened.
  long Standards() override {
    long bits = 0;
    int fd = Open();
    if (fd < 0) return bits;
    for (__u32 i = 0; i < kMaxEntries; ++i) {
      v4l2_standard standard{};
      standard.index = i;
      if (Control(fd, VIDIOC_ENUMSTD, &standard) < 0) break;
      bits |= StandardOfName(V4l2Text(standard.name, sizeof standard.name));
    }
    close(fd);
    return bits;
  }
  long Standard() override {
    int fd = Open();
    if (fd < 0) return AnalogVideo_None;
    v4l2_std_id id = 0;
    long standard = AnalogVideo_None;
    if (Control(fd, VIDIOC_G_STD, &id) == 0) standard = StandardOfId(id);
    close(fd);
    return standard;
  }
  HRESULT SelectStandard(long standard) override {
    const v4l2_std_id id = IdOfStandard(standard);
    // The first test accepts exactly one known standard: NTSC_M together with PAL_B is 0x11, which
    // matches no case and gives id 0. The second asks the device, and Standards() has closed its
    // own descriptor before the one below is opened.
    if (!id || !(Standards() & standard)) return E_INVALIDARG;
    int fd = Open();
    if (fd < 0) return E_FAIL;
    v4l2_std_id value = id;
    HRESULT hr = Control(fd, VIDIOC_S_STD, &value) == 0 ? S_OK : E_FAIL;
    close(fd);
    return hr;
  }
  // The driver gives one stream; the preview is a second branch of it.
  bool HasPreview() override { return true; }
  // The element gets the path and opens the device itself, independently of the descriptors used
  // for questions here.
  GstElement* MakeSource() const override {
    EnsureInitialised();
    GstElement* source = gst_element_factory_make("v4l2src", nullptr);
    if (source) g_object_set(source, "device", m_path.c_str(), nullptr);
    return source;
  }

 private:
  static constexpr __u32 kMaxEntries = 64;
  // The caller closes the descriptor. O_CLOEXEC keeps it out of programs the process starts, and a
  // negative result means the open failed.
  int Open() const { return open(m_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC); }
  // StandardOfId searches this same mapping backwards, so a standard added here must also join the
  // list there. 0 serves as "no such standard".
  static v4l2_std_id IdOfStandard(long standard) {
    switch (standard) {
      case AnalogVideo_NTSC_M:
        return V4L2_STD_NTSC_M;
      case AnalogVideo_PAL_B:
        return V4L2_STD_PAL_B;
      case AnalogVideo_SECAM_B:
        return V4L2_STD_SECAM_B;
      case AnalogVideo_SECAM_G:
        return V4L2_STD_SECAM_G;
      default:
        return 0;
    }
  }
  // The comparison is for equality, not for shared bits: an id that combines several V4L2
  // standards gives AnalogVideo_None.
  static long StandardOfId(v4l2_std_id id) {
    for (long standard : {AnalogVideo_NTSC_M, AnalogVideo_PAL_B, AnalogVideo_SECAM_B, AnalogVideo_SECAM_G})
      if (id == IdOfStandard(standard)) return standard;
    return AnalogVideo_None;
  }
  std::string m_path;
  std::string m_name;
};

// ALSA reports a missing card on stderr; the caller learns it from the failed open instead.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

// An audio capture source; its input lines are the capture elements of its sound card, when the source
// names one.
class CaptureSourceDevice final : public AudioDevice {
 public:
  // Takes its own reference to the device, because SystemAudioDevices releases the monitor's list
  // while these objects live on. The destructor gives it back. A negative card means there is no
  // mixer to ask, hence no input lines.
  CaptureSourceDevice(GstDevice* device, std::string name, int card)
      : m_device(GST_DEVICE(gst_object_ref(device))), m_name(std::move(name)), m_card(card) {}
  ~CaptureSourceDevice() override { gst_object_unref(m_device); }
  std::string Name() const override { return m_name; }
  std::vector<std::string> Lines() override {
    std::vector<std::string> lines;
    // The name belongs to the mixer, which closes when WithElements returns, so it is copied into
    // a string here. Answering false keeps the walk going through all elements.
    WithElements([&](snd_mixer_elem_t* element) {
      lines.push_back(snd_mixer_selem_get_name(element));
      return false;
    });
    return lines;
  }
  HRESULT Enable(int line, bool enable) override {
    return OnLine(line, [&](snd_mixer_elem_t* element) {
      // A line without a switch is permanently on: enabling it succeeds with nothing to do, and
      // disabling it cannot be done.
      if (!snd_mixer_selem_has_capture_switch(element)) return enable ? S_OK : E_NOTIMPL;
      return snd_mixer_selem_set_capture_switch_all(element, enable ? 1 : 0) == 0 ? S_OK : E_FAIL;
    });
  }
  HRESULT Enabled(int line, bool* enabled) override {
    return OnLine(line, [&](snd_mixer_elem_t* element) {
      // Stays 1 for a line without a capture switch, in keeping with Enable. Otherwise the front
      // left channel speaks for the whole line.
      int value = 1;
      if (snd_mixer_selem_has_capture_switch(element))
        snd_mixer_selem_get_capture_switch(element, SND_MIXER_SCHN_FRONT_LEFT, &value);
      *enabled = value != 0;
      return S_OK;
    });
  }
  // Automatic gain is the card's "Auto Gain Control" switch, where it has one.
  HRESULT SetLevel(int line, double level) override {
    return OnLine(line, [&](snd_mixer_elem_t* element) {
      snd_mixer_elem_t* gain = FindGain();
      // The exact comparison is sound because the automatic setting is the constant -1.0, outside
      // the 0.0 to 1.0 range of levels.
      if (level == AMF_AUTOMATICGAIN) {
        if (!gain) return E_NOTIMPL;
        return snd_mixer_selem_set_playback_switch_all(gain, 1) == 0 ? S_OK : E_FAIL;
      }
      // A level set by hand ends automatic gain first, so that the card does not go on adjusting
      // it. The result is ignored, as the volume can still be set.
      if (gain) snd_mixer_selem_set_playback_switch_all(gain, 0);
      long minimum = 0, maximum = 0;
      if (!snd_mixer_selem_has_capture_volume(element) ||
          snd_mixer_selem_get_capture_volume_range(element, &minimum, &maximum) != 0)
        return E_NOTIMPL;
      // Scales the level onto the card's own steps and rounds. With a range of 0 to 31, level 0.5
      // is 15.5 and becomes step 16, which Level then reads back as 16/31, about 0.516.
      const long value = minimum + std::lround(level * static_cast<double>(maximum - minimum));
      return snd_mixer_selem_set_capture_volume_all(element, value) == 0 ? S_OK : E_FAIL;
    });
  }
  // Reverses SetLevel's scaling from the front left channel. A range without width gives 0.0
  // instead of a division by zero.
  HRESULT Level(int line, double* level) override {
    return OnLine(line, [&](snd_mixer_elem_t* element) {
      long minimum = 0, maximum = 0, value = 0;
      if (!snd_mixer_selem_has_capture_volume(element) ||
          snd_mixer_selem_get_capture_volume_range(element, &minimum, &maximum) != 0 ||
          snd_mixer_selem_get_capture_volume(element, SND_MIXER_SCHN_FRONT_LEFT, &value) != 0)
        return E_NOTIMPL;
      *level = maximum > minimum ? static_cast<double>(value - minimum) / static_cast<double>(maximum - minimum) : 0.0;
      return S_OK;
    });
  }
  GstElement* MakeSource() const override { return gst_device_create_element(m_device, nullptr); }

 private:
  // Calls the function on each capture element of the card until it answers true.
  template <class Function>
  void WithElements(Function function) {
    // No card, or a mixer that does not open, means the function is never called: Lines() stays
    // empty and OnLine keeps its E_INVALIDARG.
    if (m_card < 0) return;
    // ALSA keeps one handler for the library, and it is not put back afterwards, so later ALSA
    // errors elsewhere in the process are silent too.
    snd_lib_error_set_handler(&Quiet);
    snd_mixer_t* mixer = nullptr;
    const std::string name = "hw:" + std::to_string(m_card);
    if (snd_mixer_open(&mixer, 0) != 0) return;
    m_mixer = mixer;
    // The order is ALSA's: attach the card, register the simple element class, then load. Only
    // after the load are there elements to walk. A failed step skips the walk but still reaches
    // the close below.
    if (snd_mixer_attach(mixer, name.c_str()) == 0 && snd_mixer_selem_register(mixer, nullptr, nullptr) == 0 &&
        snd_mixer_load(mixer) == 0) {
      // The function comes last in the condition, so it sees only active elements with a capture
      // volume or switch. Both Lines() and OnLine number lines by these calls, so changing the
      // filter changes what a line index means.
      for (snd_mixer_elem_t* element = snd_mixer_first_elem(mixer); element; element = snd_mixer_elem_next(element))
        if (snd_mixer_selem_is_active(element) &&
            (snd_mixer_selem_has_capture_volume(element) || snd_mixer_selem_has_capture_switch(element)) &&
            function(element))
          break;
    }
    // Cleared before the close, which frees the mixer and its elements. No element pointer may be
    // kept beyond the callback.
    m_mixer = nullptr;
    snd_mixer_close(mixer);
  }
  template <class Function>
  HRESULT OnLine(int line, Function function) {
    // This answer remains when no element has the wanted number, which covers negative lines and
    // lines past the end.
    HRESULT hr = E_INVALIDARG;
    int index = 0;
    WithElements([&](snd_mixer_elem_t* element) {
      if (index++ != line) return false;
      hr = function(element);
      return true;
    });
    return hr;
  }
  // The card's automatic-gain switch, while WithElements has its mixer open.
  snd_mixer_elem_t* FindGain() {
    // Searches all the card's elements, not only the capture ones, because this control shows up
    // as a playback switch. The match is on part of the name. m_mixer must be set, so call it only
    // from a function that WithElements is running.
    for (snd_mixer_elem_t* element = snd_mixer_first_elem(m_mixer); element;
         element = snd_mixer_elem_next(element))
      if (std::string(snd_mixer_selem_get_name(element)).find("Auto Gain") != std::string::npos &&
          snd_mixer_selem_has_playback_switch(element))
        return element;
    return nullptr;
  }

  GstDevice* m_device;
  std::string m_name;
  int m_card;
  // Set only during WithElements. Nested or simultaneous calls on one object would overwrite it,
  // and nothing here locks it.
  snd_mixer_t* m_mixer = nullptr;
};

}  // namespace

std::vector<std::shared_ptr<VideoDevice>> SystemVideoDevices() {
  std::vector<std::shared_ptr<VideoDevice>> devices;
  if (TestSourcesEnabled()) devices.push_back(std::make_shared<TestPattern>());
  for (int i = 0; i < 64; ++i) {
    const std::string path = "/dev/video" + std::to_string(i);
    int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // Node numbers can have gaps, so a missing or unopenable node is passed over rather than
    // ending the search.
    if (fd < 0) continue;
    v4l2_capability capability{};
    // One piece of hardware may have several nodes. Where the driver fills in device_caps, it
    // describes this node alone, while capabilities covers the whole device, so a node that does
    // not capture video is left out.
    const bool capture = Control(fd, VIDIOC_QUERYCAP, &capability) == 0 &&
                         ((capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps
                                                                           : capability.capabilities) &
                             V4L2_CAP_VIDEO_CAPTURE;
    close(fd);
    if (capture)
      devices.push_back(std::make_shared<V4l2Device>(path, V4l2Text(capability.card, sizeof capability.card)));
  }
  return devices;
}

std::vector<std::shared_ptr<AudioDevice>> SystemAudioDevices() {
  std::vector<std::shared_ptr<AudioDevice>> devices;
  if (TestSourcesEnabled()) devices.push_back(std::make_shared<ToneSource>());
  // GStreamer must be initialised before the monitor is made.
  EnsureInitialised();
  GstDeviceMonitor* monitor = gst_device_monitor_new();
  gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
  // If the monitor does not start, the list holds at most the test tone.
  if (gst_device_monitor_start(monitor)) {
    GList* found = gst_device_monitor_get_devices(monitor);
    for (GList* item = found; item; item = item->next) {
      auto* device = GST_DEVICE(item->data);
      gchar* description = gst_device_get_display_name(device);
      // Remains -1 when the source has no properties.
      int card = -1;
      if (GstStructure* properties = gst_device_get_properties(device)) {
        // The string belongs to the structure and is null when the property is absent, so the
        // number is taken before the structure is freed.
        card = CardNumber(gst_structure_get_string(properties, "alsa.card"));
        gst_structure_free(properties);
      }
      std::string name = description ? V4l2Text(description, std::strlen(description)) : std::string();
      devices.push_back(std::make_shared<CaptureSourceDevice>(device, name, card));
      g_free(description);
    }
    // Releases the list and the monitor's references. The devices created above hold their own.
    g_list_free_full(found, gst_object_unref);
    gst_device_monitor_stop(monitor);
  }
  gst_object_unref(monitor);
  return devices;
}

}  // namespace platform::media
