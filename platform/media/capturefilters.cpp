// The capture side of the filter graphs: the device filters with their pins and controls, the crossbar,
// the compressors' types, the frame counters, and the system device enumerator with its monikers and
// property bags.
#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/base/encoding.h"
#include "platform/media/internal/capturedevices.h"

namespace platform::media {

// ---- counters, names and types ----

void FrameCounter::Reset() {
  // Clearing m_any makes the next frame a new starting point, so whatever number it carries adds
  // no drops.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_any = false;
  m_last = 0;
  m_dropped = 0;
  m_notDropped = 0;
}

// A sequence number at or below the last one (a driver that restarted its count) starts counting anew
// from there without counting drops.
void FrameCounter::Frame(std::uint64_t sequence) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A gap in the numbers is the count of lost frames: after 5, a 9 adds 9 - 5 - 1 = 3 drops. The
  // first frame after a reset has nothing to be compared with, so a count that begins at 100 adds
  // none.
  if (m_any && sequence > m_last + 1) {
    const std::uint64_t gap = sequence - m_last - 1;
    // The sum is formed in 64 bits and capped at 0x7FFFFFFF before it is narrowed, so the total
    // stays at the cap instead of turning negative.
    m_dropped = static_cast<long>(std::min<std::uint64_t>(gap + static_cast<std::uint64_t>(m_dropped), 0x7FFFFFFF));
  }
  m_any = true;
  m_last = sequence;
  if (m_notDropped < 0x7FFFFFFF) ++m_notDropped;
}

// Takes the same lock as Frame, so the count can be read while another thread is adding frames.
long FrameCounter::Dropped() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_dropped;
}

long FrameCounter::NotDropped() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_notDropped;
}

// The tuner flag decides before the name is looked at. The name is lowered and stripped of
// separators first, so "S-Video 1" becomes "svideo1" and is found as S-Video. A name that is not
// recognized counts as composite.
long ConnectorOfInput(const std::string& name, bool tuner) {
  if (tuner) return PhysConn_Video_Tuner;
  std::string lower;
  for (char c : name)
    if (c != '-' && c != ' ' && c != '_') lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower.find("svideo") != std::string::npos ? PhysConn_Video_SVideo : PhysConn_Video_Composite;
}

namespace {

// Read in both directions, by StandardOfName and NameOfStandard, so one row is enough to add a
// standard.
const struct {
  long standard;
  const char* name;
} kStandards[] = {
    {AnalogVideo_NTSC_M, "NTSC-M"},
    {AnalogVideo_PAL_B, "PAL-B"},
    {AnalogVideo_SECAM_B, "SECAM-B"},
    {AnalogVideo_SECAM_G, "SECAM-G"},
};

}  // namespace

// The match is exact, case included. An unknown name gives AnalogVideo_None, which is zero and so
// adds no bit when a device's standards are combined.
long StandardOfName(const std::string& name) {
  for (const auto& entry : kStandards)
    if (name == entry.name) return entry.standard;
  return AnalogVideo_None;
}

// Compares the whole value and not single bits, so a combination of standards has no name and
// gives an empty string.
std::string NameOfStandard(long standard) {
  for (const auto& entry : kStandards)
    if (standard == entry.standard) return entry.name;
  return std::string();
}

// Builds an uncompressed 32-bit picture type. Four bytes a pixel keep the rows DWORD aligned, so
// the size needs no padding: 320 by 240 gives 320 * 240 * 4 = 307200 bytes. The caller must pass a
// positive size small enough for that product to fit a LONG.
CMediaType VideoFormat(LONG width, LONG height, REFERENCE_TIME frameTime) {
  CMediaType type(&MEDIATYPE_Video);
  type.SetSubtype(&MEDIASUBTYPE_RGB32);
  type.SetFormatType(&FORMAT_VideoInfo);
  VIDEOINFOHEADER info{};
  info.rcSource = {0, 0, width, height};
  info.rcTarget = {0, 0, width, height};
  info.AvgTimePerFrame = frameTime;
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biSizeImage = static_cast<DWORD>(width * height * 4);
  type.SetFormat(reinterpret_cast<const BYTE*>(&info), sizeof info);
  type.SetSampleSize(info.bmiHeader.biSizeImage);
  return type;
}

// Derives the block and byte rates, so they agree with the other fields: 2 channels of 16 bits
// make a block of 2 * 16 / 8 = 4 bytes, and 44100 blocks a second make 176400 bytes.
CMediaType PcmFormat(WORD channels, DWORD rate, WORD bits) {
  CMediaType type(&MEDIATYPE_Audio);
  type.SetSubtype(&MEDIASUBTYPE_PCM);
  type.SetFormatType(&FORMAT_WaveFormatEx);
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = channels;
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = bits;
  format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  format.nAvgBytesPerSec = rate * format.nBlockAlign;
  type.SetFormat(reinterpret_cast<const BYTE*>(&format), sizeof format);
  type.SetSampleSize(format.nBlockAlign);
  return type;
}

// The type a compressor puts out for a given input. The MPEG-4 encoder gives video and any other
// class gives audio, with Layer 3 told apart by its class and the rest treated as Layer 2.
CMediaType EncodedType(REFCLSID compressor, const CMediaType& input) {
  if (compressor == CLSID_Mpeg4VideoEncoder) {
    CMediaType type(&MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_MP4V);
    type.SetFormatType(&FORMAT_VideoInfo);
    type.SetTemporalCompression(TRUE);
    VIDEOINFOHEADER info{};
    // The size and frame time carry over from the input. An input of another format, or one too
    // short, leaves them zero instead of being read past its end.
    if (input.formattype == FORMAT_VideoInfo && input.cbFormat >= sizeof info)
      std::memcpy(&info, input.pbFormat, sizeof info);
    info.bmiHeader.biCompression = 0x5634504D;  // 'MP4V'
    info.bmiHeader.biBitCount = 24;
    type.SetFormat(reinterpret_cast<const BYTE*>(&info), sizeof info);
    return type;
  }
  CMediaType type(&MEDIATYPE_Audio);
  const bool layer3 = compressor == CLSID_MpegLayer3Encoder;
  type.SetSubtype(layer3 ? &MEDIASUBTYPE_MP3 : &MEDIASUBTYPE_MPEG1AudioPayload);
  type.SetFormatType(&FORMAT_WaveFormatEx);
  WAVEFORMATEX format{};
  // Channels and sample rate are kept from the input; the fields that describe PCM blocks are
  // replaced below.
  if (input.formattype == FORMAT_WaveFormatEx && input.cbFormat >= sizeof format)
    std::memcpy(&format, input.pbFormat, sizeof format);
  format.wFormatTag = layer3 ? WAVE_FORMAT_MPEGLAYER3 : WAVE_FORMAT_MPEG;
  // The field is in bytes, so 128000 bits a second become 16000.
  format.nAvgBytesPerSec = 128000 / 8;
  format.nBlockAlign = 1;
  format.wBitsPerSample = 0;
  // The input may have announced extra bytes after the structure. They are not copied, so the
  // count has to go back to zero.
  format.cbSize = 0;
  type.SetFormat(reinterpret_cast<const BYTE*>(&format), sizeof format);
  return type;
}

// ---- scripted devices ----

namespace {

// A video device played from the script. It keeps an index and looks the entry up on each call, so
// changes to the script show at once and selections are written back into it. The script is not
// owned and must outlive the device.
class ScriptedVideo final : public VideoDevice {
 public:
  ScriptedVideo(MediaScript* script, size_t index) : m_script(script), m_index(index) {}
  std::string Name() const override { return Device().name; }
  std::vector<DeviceInput> Inputs() override {
    std::vector<DeviceInput> inputs;
    // The script has a name and a tuner flag for an input; the connector type is worked out from
    // these two.
    for (const auto& input : Device().inputs) inputs.push_back({input.name, ConnectorOfInput(input.name, input.tuner)});
    return inputs;
  }
  int Input() override { return Device().input; }
  HRESULT SelectInput(int index) override {
    if (index < 0 || static_cast<size_t>(index) >= Device().inputs.size()) return E_INVALIDARG;
    Device().input = index;
    return S_OK;
  }
  long Standards() override {
    long bits = 0;
    for (const std::string& name : Device().standards) bits |= StandardOfName(name);
    return bits;
  }
  long Standard() override { return StandardOfName(Device().standard); }
  HRESULT SelectStandard(long standard) override {
    if (!(Standards() & standard)) return E_INVALIDARG;
    // The script stores the standard by name, and Standard() turns that name back into its value
    // through the same table.
    Device().standard = NameOfStandard(standard);
    return S_OK;
  }
  bool HasPreview() override { return Device().preview; }
  // There is no live source element behind a scripted device; its pictures are given as numbers by
  // ScriptedFrames.
  _GstElement* MakeSource() const override { return nullptr; }
  std::vector<int> ScriptedFrames() override {
    std::vector<int> frames;
    const ScriptedVideoDevice& device = Device();
    // The remaining frames keep their numbers. With 5 frames and number 2 dropped, the result is
    // 0, 1, 3, 4, a gap that FrameCounter::Frame would count as one drop.
    for (int i = 0; i < device.frames; ++i)
      if (std::find(device.dropped.begin(), device.dropped.end(), i) == device.dropped.end()) frames.push_back(i);
    return frames;
  }

 private:
  // at() throws when the script no longer has an entry at this index, so a shortened list does not
  // lead to a read past its end.
  ScriptedVideoDevice& Device() const { return m_script->videoDevices.at(m_index); }
  MediaScript* m_script;
  size_t m_index;
};

// The audio counterpart of ScriptedVideo, with the same borrowed script and index. The line
// methods go through Line() and answer E_INVALIDARG for a number it does not know.
class ScriptedAudio final : public AudioDevice {
 public:
  ScriptedAudio(MediaScript* script, size_t index) : m_script(script), m_index(index) {}
  std::string Name() const override { return Device().name; }
  std::vector<std::string> Lines() override {
    std::vector<std::string> names;
    for (const auto& line : Device().lines) names.push_back(line.name);
    return names;
  }
  HRESULT Enable(int line, bool enable) override {
    ScriptedAudioDevice::Line* entry = Line(line);
    if (!entry) return E_INVALIDARG;
    entry->enabled = enable;
    return S_OK;
  }
  HRESULT Enabled(int line, bool* enabled) override {
    ScriptedAudioDevice::Line* entry = Line(line);
    if (!entry) return E_INVALIDARG;
    *enabled = entry->enabled;
    return S_OK;
  }
  HRESULT SetLevel(int line, double level) override {
    ScriptedAudioDevice::Line* entry = Line(line);
    if (!entry) return E_INVALIDARG;
    // The automatic gain value is a marker and not a level. It switches the gain on where the line
    // has one and leaves the stored level alone.
    if (level == AMF_AUTOMATICGAIN) {
      if (!entry->automaticGain) return E_NOTIMPL;
      entry->gainOn = true;
      return S_OK;
    }
    // Setting a plain level ends automatic gain; otherwise Level() would go on reporting the
    // marker instead of the new value.
    if (entry->automaticGain) entry->gainOn = false;
    entry->level = level;
    return S_OK;
  }
  HRESULT Level(int line, double* level) override {
    ScriptedAudioDevice::Line* entry = Line(line);
    if (!entry) return E_INVALIDARG;
    *level = entry->gainOn ? AMF_AUTOMATICGAIN : entry->level;
    return S_OK;
  }
  _GstElement* MakeSource() const override { return nullptr; }

 private:
  const ScriptedAudioDevice& Device() const { return m_script->audioDevices.at(m_index); }
  // Returns null for a number outside the list. The pointer leads into the script's vector, so it
  // is used within the call and not kept.
  ScriptedAudioDevice::Line* Line(int line) {
    auto& lines = m_script->audioDevices.at(m_index).lines;
    return line >= 0 && static_cast<size_t>(line) < lines.size() ? &lines[static_cast<size_t>(line)] : nullptr;
  }
  MediaScript* m_script;
  size_t m_index;
};

}  // namespace

// Makes one device for each entry the script has now; entries added later need a new call.
std::vector<std::shared_ptr<VideoDevice>> ScriptedVideoDevices(MediaScript* script) {
  std::vector<std::shared_ptr<VideoDevice>> devices;
  for (size_t i = 0; i < script->videoDevices.size(); ++i) devices.push_back(std::make_shared<ScriptedVideo>(script, i));
  return devices;
}

std::vector<std::shared_ptr<AudioDevice>> ScriptedAudioDevices(MediaScript* script) {
  std::vector<std::shared_ptr<AudioDevice>> devices;
  for (size_t i = 0; i < script->audioDevices.size(); ++i) devices.push_back(std::make_shared<ScriptedAudio>(script, i));
  return devices;
}

// ---- pin and filter controls ----

namespace {

// The further interfaces of a pin or filter: references and identity are the owner's.
template <class... Interfaces>
class Controls : public Extension, public Interfaces... {
 public:
  // The owner is held without a reference. It owns this object through SetExtension, so a counted
  // reference back would keep both alive forever. Since AddRef and Release go to the owner, a
  // client holding one of these interfaces keeps the owner alive.
  explicit Controls(IUnknown* owner) : m_owner(owner) {}
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override { return m_owner->QueryInterface(riid, object); }
  STDMETHOD_(ULONG, AddRef)() override { return m_owner->AddRef(); }
  STDMETHOD_(ULONG, Release)() override { return m_owner->Release(); }

 protected:
  IUnknown* m_owner;
};

// IKsPropertySet answers the pin's category only, and only to be read.
HRESULT CategorySupport(REFGUID set, DWORD id, DWORD* support) {
  if (set != AMPROPSETID_Pin) return E_PROP_SET_UNSUPPORTED;
  if (id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
  if (support) *support = KSPROPERTY_SUPPORT_GET;
  return S_OK;
}

// Copies the 16 bytes of the category. A larger buffer is accepted and `returned` tells how much
// was written, which CategoryOf in the graph builder compares with the size of a GUID.
HRESULT GetCategory(const MediaPin& pin, REFGUID set, DWORD id, LPVOID data, DWORD dataBytes, DWORD* returned) {
  if (const HRESULT hr = CategorySupport(set, id, nullptr); hr != S_OK) return hr;
  if (!data) return E_POINTER;
  if (dataBytes < sizeof(GUID)) return E_UNEXPECTED;
  std::memcpy(data, &pin.Category(), sizeof(GUID));
  if (returned) *returned = sizeof(GUID);
  return S_OK;
}

bool FilterStopped(MediaFilter* filter) {
  FILTER_STATE state;
  // A timeout of 0 asks for the state without waiting for a transition to finish.
  filter->GetState(0, &state);
  return state == State_Stopped;
}

// A capture output pin: its format, its category and (the video capture pin) the frame counters.
class CapturePinControls final : public Controls<IAMStreamConfig, IKsPropertySet, IAMDroppedFrames> {
 public:
  CapturePinControls(MediaPin* pin, bool counts) : Controls(pin), m_pin(pin), m_counts(counts) {}

  HRESULT Query(REFIID riid, void** object) override {
    if (riid == __uuidof(IAMStreamConfig)) return GetInterface(static_cast<IAMStreamConfig*>(this), object);
    if (riid == __uuidof(IKsPropertySet)) return GetInterface(static_cast<IKsPropertySet*>(this), object);
    // The counters are offered where m_counts is set, which is the case for the video capture pin
    // but not for the preview or audio pins.
    if (m_counts && riid == __uuidof(IAMDroppedFrames)) return GetInterface(static_cast<IAMDroppedFrames*>(this), object);
    *object = nullptr;
    return E_NOINTERFACE;
  }

  // Sets the format for the whole filter. The filter must be stopped, its outputs free and the
  // request valid before anything is stored, so a refused call leaves the old format in place.
  STDMETHOD(SetFormat)(AM_MEDIA_TYPE* type) override {
    if (!type) return E_POINTER;
    MediaFilter* filter = m_pin->Filter();
    if (!FilterStopped(filter)) return VFW_E_NOT_STOPPED;
    // The capture and preview pins show one picture: it changes only while neither is connected.
    for (MediaPin* pin : filter->Pins())
      if (pin->Direction() == PINDIR_OUTPUT && pin->Peer()) return VFW_E_ALREADY_CONNECTED;
    CMediaType format;
    if (filter->Role() == FilterRole::VideoCapture) {
      if (type->majortype != MEDIATYPE_Video || type->formattype != FORMAT_VideoInfo || !type->pbFormat ||
          type->cbFormat < sizeof(VIDEOINFOHEADER))
        return VFW_E_INVALIDMEDIATYPE;
      VIDEOINFOHEADER info;
      // Copied out before use, because the block is a plain byte buffer. Whatever follows the
      // header is ignored.
      std::memcpy(&info, type->pbFormat, sizeof info);
      // The target rectangle, when one is given, is the picture's size; else the bitmap's.
      LONG width = info.rcTarget.right - info.rcTarget.left;
      LONG height = info.rcTarget.bottom - info.rcTarget.top;
      // If either side of the rectangle is not positive, both sides come from the bitmap header.
      // An empty rectangle with a bitmap of 640 by -480 gives 640 by 480, as a negative height
      // only marks rows stored from the top.
      if (width <= 0 || height <= 0) {
        width = info.bmiHeader.biWidth;
        height = info.bmiHeader.biHeight < 0 ? -info.bmiHeader.biHeight : info.bmiHeader.biHeight;
      }
      // The largest picture, 4096 * 4096 * 4 = 67108864 bytes, still fits the LONG product in
      // VideoFormat. Frame times are in units of 100 ns, so 10'000'000 is one second and the
      // slowest rate is one frame a second.
      if (width <= 0 || height <= 0 || width > 4096 || height > 4096 || info.AvgTimePerFrame < 0 ||
          info.AvgTimePerFrame > 10'000'000)
        return VFW_E_INVALIDMEDIATYPE;
      REFERENCE_TIME frameTime = info.AvgTimePerFrame;
      if (frameTime == 0) {
        // A zero frame time means no change of rate. The cast holds because a video filter's
        // stored format comes from VideoFormat, here and in CreateVideoCaptureFilter.
        const auto* current = reinterpret_cast<const VIDEOINFOHEADER*>(filter->Capture()->format.pbFormat);
        frameTime = current->AvgTimePerFrame;
      }
      // Built anew from the size and frame time, so the stored type is RGB32 whatever else the
      // request contained.
      format = VideoFormat(width, height, frameTime);
    } else {
      // 16 bytes are enough: PCM may be described by the older structure that lacks cbSize. The
      // same 16 are copied below, and cbSize stays zero.
      if (type->majortype != MEDIATYPE_Audio || type->subtype != MEDIASUBTYPE_PCM ||
          type->formattype != FORMAT_WaveFormatEx || !type->pbFormat || type->cbFormat < 16)
        return VFW_E_INVALIDMEDIATYPE;
      WAVEFORMATEX wave{};
      std::memcpy(&wave, type->pbFormat, 16);
      if (wave.wFormatTag != WAVE_FORMAT_PCM || wave.nChannels < 1 || wave.nChannels > 8 ||
          wave.nSamplesPerSec < 1000 || wave.nSamplesPerSec > 192000 ||
          (wave.wBitsPerSample != 8 && wave.wBitsPerSample != 16))
        return VFW_E_INVALIDMEDIATYPE;
      // The block size and byte rate of the request are not taken over but computed again, so they
      // cannot contradict the other fields.
      format = PcmFormat(wave.nChannels, wave.nSamplesPerSec, wave.wBitsPerSample);
    }
    CaptureState* capture = filter->Capture();
    // The state and the streams of all output pins are set together, so capture and preview offer
    // the same type and GetFormat agrees with both.
    capture->format = format;
    for (MediaPin* pin : filter->Pins()) {
      if (pin->Direction() != PINDIR_OUTPUT) continue;
      StreamInfo stream;
      stream.video = filter->Role() == FilterRole::VideoCapture;
      stream.type = format;
      pin->SetStream(stream);
    }
    return S_OK;
  }
  // The caller receives its own allocated copy and frees it with DeleteMediaType; later format
  // changes do not reach it.
  STDMETHOD(GetFormat)(AM_MEDIA_TYPE** type) override {
    if (!type) return E_POINTER;
    *type = CreateMediaType(&m_pin->Filter()->Capture()->format);
    return *type ? S_OK : E_OUTOFMEMORY;
  }

  // The category is fixed when the filter is built, in line with CategorySupport, which reports
  // reading only.
  STDMETHOD(Set)(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD) override { return E_PROP_ID_UNSUPPORTED; }
  STDMETHOD(Get)(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD dataBytes, DWORD* returned) override {
    return GetCategory(*m_pin, set, id, data, dataBytes, returned);
  }
  STDMETHOD(QuerySupported)(REFGUID set, DWORD id, DWORD* support) override {
    return CategorySupport(set, id, support);
  }

  // The counters belong to the filter's capture state and lock themselves, so they can be read
  // while frames arrive.
  STDMETHOD(GetNumDropped)(long* dropped) override {
    if (!dropped) return E_POINTER;
    *dropped = m_pin->Filter()->Capture()->frames.Dropped();
    return S_OK;
  }
  STDMETHOD(GetNumNotDropped)(long* notDropped) override {
    if (!notDropped) return E_POINTER;
    *notDropped = m_pin->Filter()->Capture()->frames.NotDropped();
    return S_OK;
  }

 private:
  MediaPin* m_pin;
  bool m_counts;
};

// The analog-video-in pin: its category only.
class CategoryPinControls final : public Controls<IKsPropertySet> {
 public:
  explicit CategoryPinControls(MediaPin* pin) : Controls(pin), m_pin(pin) {}
  HRESULT Query(REFIID riid, void** object) override {
    if (riid == __uuidof(IKsPropertySet)) return GetInterface(static_cast<IKsPropertySet*>(this), object);
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD(Set)(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD) override { return E_PROP_ID_UNSUPPORTED; }
  STDMETHOD(Get)(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD dataBytes, DWORD* returned) override {
    return GetCategory(*m_pin, set, id, data, dataBytes, returned);
  }
  STDMETHOD(QuerySupported)(REFGUID set, DWORD id, DWORD* support) override {
    return CategorySupport(set, id, support);
  }

 private:
  MediaPin* m_pin;
};

// An audio input line (an input pin of the audio capture filter).
class LineControls final : public Controls<IAMAudioInputMixer> {
 public:
  // `line` is the index of the line in AudioDevice::Lines(), given by CreateAudioCaptureFilter as
  // it adds the pins.
  LineControls(MediaPin* pin, int line) : Controls(pin), m_pin(pin), m_line(line) {}
  HRESULT Query(REFIID riid, void** object) override {
    if (riid == __uuidof(IAMAudioInputMixer)) return GetInterface(static_cast<IAMAudioInputMixer*>(this), object);
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // A BOOL may hold any nonzero value for true, so it is compared with FALSE and not with TRUE.
  STDMETHOD(put_Enable)(BOOL enable) override { return Device().Enable(m_line, enable != FALSE); }
  STDMETHOD(get_Enable)(BOOL* enable) override {
    if (!enable) return E_POINTER;
    // The value starts as false, so the caller gets FALSE along with the error if the device
    // refuses the line.
    bool on = false;
    HRESULT hr = Device().Enabled(m_line, &on);
    *enable = on;
    return hr;
  }
  STDMETHOD(put_MixLevel)(double level) override {
    // The automatic gain marker lies outside 0.0 to 1.0 and has to be let through before the range
    // check. Whether the line has automatic gain is for the device to say.
    if (level != AMF_AUTOMATICGAIN && (level < 0.0 || level > 1.0)) return E_INVALIDARG;
    return Device().SetLevel(m_line, level);
  }
  STDMETHOD(get_MixLevel)(double* level) override {
    if (!level) return E_POINTER;
    return Device().Level(m_line, level);
  }

 private:
  AudioDevice& Device() { return *m_pin->Filter()->Capture()->audio; }
  MediaPin* m_pin;
  int m_line;
};

// The video capture filter's TV standard.
class DecoderControls final : public Controls<IAMAnalogVideoDecoder> {
 public:
  explicit DecoderControls(MediaFilter* filter) : Controls(filter), m_filter(filter) {}
  HRESULT Query(REFIID riid, void** object) override {
    if (riid == __uuidof(IAMAnalogVideoDecoder))
      return GetInterface(static_cast<IAMAnalogVideoDecoder*>(this), object);
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD(get_AvailableTVFormats)(long* formats) override {
    if (!formats) return E_POINTER;
    *formats = Device().Standards();
    return S_OK;
  }
  STDMETHOD(put_TVFormat)(long format) override {
    // The interface is there even for a device without TV standards. Such a device answers E_FAIL,
    // apart from the error SelectStandard gives for a standard it does not support.
    if (!Device().Standards()) return E_FAIL;
    return Device().SelectStandard(format);
  }
  STDMETHOD(get_TVFormat)(long* format) override {
    if (!format) return E_POINTER;
    *format = Device().Standard();
    return S_OK;
  }

 private:
  VideoDevice& Device() { return *m_filter->Capture()->video; }
  MediaFilter* m_filter;
};

// The crossbar: inputs 0 to n-1 are the device's inputs, output 0 leads to its analog-video-in pin.
class CrossbarControls final : public Controls<IAMCrossbar> {
 public:
  explicit CrossbarControls(MediaFilter* filter) : Controls(filter), m_filter(filter) {}
  HRESULT Query(REFIID riid, void** object) override {
    if (riid == __uuidof(IAMCrossbar)) return GetInterface(static_cast<IAMCrossbar*>(this), object);
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD(get_PinCounts)(long* outputs, long* inputs) override {
    if (!outputs || !inputs) return E_POINTER;
    *outputs = 1;
    *inputs = Inputs();
    return S_OK;
  }
  // Each input can be routed to the single output, so a valid pair of numbers is already a yes.
  // Route makes the same check before it changes the device.
  STDMETHOD(CanRoute)(long output, long input) override {
    if (output != 0 || input < 0 || input >= Inputs()) return E_INVALIDARG;
    return S_OK;
  }
  STDMETHOD(Route)(long output, long input) override {
    if (output != 0 || input < 0 || input >= Inputs()) return E_INVALIDARG;
    // Routing is the device's own input selection. The crossbar and the capture filter share one
    // VideoDevice, so the choice applies to both, and get_IsRoutedTo reads it back from there.
    return Device().SelectInput(static_cast<int>(input));
  }
  STDMETHOD(get_IsRoutedTo)(long output, long* input) override {
    if (!input) return E_POINTER;
    if (output != 0) return E_INVALIDARG;
    *input = Device().Input();
    return S_OK;
  }
  STDMETHOD(get_CrossbarPinInfo)(BOOL isInput, long index, long* related, long* physicalType) override {
    if (!related || !physicalType) return E_POINTER;
    const std::vector<DeviceInput> inputs = Device().Inputs();
    // The range depends on the side: with 2 inputs, input 0 and 1 are valid, while on the output
    // side 0 is the one valid index. A related pin of -1 means there is none.
    if (isInput ? index < 0 || static_cast<size_t>(index) >= inputs.size() : index != 0) return E_INVALIDARG;
    *related = -1;
    *physicalType = isInput ? inputs[static_cast<size_t>(index)].connector : static_cast<long>(PhysConn_Video_VideoDecoder);
    return S_OK;
  }

 private:
  VideoDevice& Device() { return *m_filter->Capture()->video; }
  // Asked of the device on each call and not stored, so the range checks follow its current list.
  long Inputs() { return static_cast<long>(Device().Inputs().size()); }
  MediaFilter* m_filter;
};

void SetOutputStream(MediaPin* pin, const CMediaType& format, bool video) {
  StreamInfo stream;
  stream.video = video;
  stream.type = format;
  pin->SetStream(stream);
}

// Names the connector types that ConnectorOfInput can return; the default case is composite there
// as well.
const char* ConnectorName(long type) {
  switch (type) {
    case PhysConn_Video_Tuner:
      return "Video Tuner";
    case PhysConn_Video_SVideo:
      return "Video SVideo";
    default:
      return "Video Composite";
  }
}

}  // namespace

// The returned filter carries its first reference, which the caller must release, as Bind does.
MediaFilter* CreateVideoCaptureFilter(std::shared_ptr<VideoDevice> device) {
  auto* filter = new MediaFilter(kVideoCaptureClass, FilterRole::VideoCapture);
  auto capture = std::make_unique<CaptureState>();
  // 333'667 units of 100 ns are about 29.97 frames a second. This default stays until SetFormat
  // replaces it.
  capture->format = VideoFormat(320, 240, 333'667);
  // Both answers are taken before the device is moved into the capture state, as the pointer is
  // empty afterwards.
  const bool inputs = !device->Inputs().empty();
  const bool preview = device->HasPreview();
  capture->video = std::move(device);
  // The state has to be in place before the controls are used, since they reach the device, the
  // format and the counters through it.
  filter->SetCapture(std::move(capture));
  MediaPin* pin = filter->AddPin(PINDIR_OUTPUT, u"Capture");
  pin->SetCategory(PIN_CATEGORY_CAPTURE);
  pin->SetExtension(std::make_unique<CapturePinControls>(pin, true));
  SetOutputStream(pin, filter->Capture()->format, true);
  if (preview) {
    pin = filter->AddPin(PINDIR_OUTPUT, u"Preview");
    pin->SetCategory(PIN_CATEGORY_PREVIEW);
    pin->SetExtension(std::make_unique<CapturePinControls>(pin, false));
    SetOutputStream(pin, filter->Capture()->format, true);
  }
  if (inputs) {
    // This pin is where PlaceCrossbar attaches the crossbar. A device without inputs has no such
    // pin and so never gets one.
    pin = filter->AddPin(PINDIR_INPUT, u"Analog Video In");
    pin->SetCategory(PIN_CATEGORY_ANALOGVIDEOIN);
    pin->SetExtension(std::make_unique<CategoryPinControls>(pin));
  }
  filter->SetExtension(std::make_unique<DecoderControls>(filter));
  return filter;
}

// Built like the video filter, with one output and an input pin for each line of the device. The
// returned filter again carries a reference for the caller.
MediaFilter* CreateAudioCaptureFilter(std::shared_ptr<AudioDevice> device) {
  auto* filter = new MediaFilter(kAudioCaptureClass, FilterRole::AudioCapture);
  auto capture = std::make_unique<CaptureState>();
  capture->format = PcmFormat(2, 44100, 16);
  // Read before the device is moved away below; the loop at the end needs the names.
  const std::vector<std::string> lines = device->Lines();
  capture->audio = std::move(device);
  filter->SetCapture(std::move(capture));
  MediaPin* pin = filter->AddPin(PINDIR_OUTPUT, u"Capture");
  pin->SetCategory(PIN_CATEGORY_CAPTURE);
  pin->SetExtension(std::make_unique<CapturePinControls>(pin, false));
  SetOutputStream(pin, filter->Capture()->format, false);
  for (size_t i = 0; i < lines.size(); ++i) {
    // The pin is named after the line, and the position i ties its controls to that line of the
    // device.
    pin = filter->AddPin(PINDIR_INPUT, Cp1252ToUtf16(lines[i]));
    pin->SetExtension(std::make_unique<LineControls>(pin, static_cast<int>(i)));
  }
  return filter;
}

// Puts a crossbar filter in front of the capture filter and connects the two. S_FALSE means there
// was nothing to do: no video device, no analog input, a pin already connected, or a crossbar
// placed before. Repeated calls are therefore harmless, and FindInterface makes one on each search
// from a video capture filter.
HRESULT PlaceCrossbar(MediaFilter* capture) {
  CaptureState* state = capture->Capture();
  if (!state || !state->video || state->crossbarPlaced) return S_FALSE;
  MediaPin* analogIn = nullptr;
  for (MediaPin* pin : capture->Pins())
    if (pin->Category() == PIN_CATEGORY_ANALOGVIDEOIN) analogIn = pin;
  if (!analogIn || analogIn->Peer()) return S_FALSE;
  FILTER_INFO info{};
  capture->QueryFilterInfo(&info);
  CComPtr<IFilterGraph> graph;
  // QueryFilterInfo returns the graph with a reference, which Attach takes over. It is null while
  // the filter is in no graph, and a crossbar could not be connected then.
  graph.Attach(info.pGraph);
  if (!graph) return VFW_E_NOT_IN_GRAPH;

  CComPtr<IBaseFilter> crossbar;
  // Attach takes the new filter's first reference, so an early return frees it. After AddFilter
  // the graph holds one of its own.
  crossbar.Attach(new MediaFilter(kCrossbarClass, FilterRole::Crossbar));
  MediaFilter* model = AsMediaFilter(crossbar);
  auto crossbarState = std::make_unique<CaptureState>();
  // The device is shared but the state is the crossbar's own, so the format and counters of the
  // capture filter are not touched.
  crossbarState->video = state->video;
  model->SetCapture(std::move(crossbarState));
  const std::vector<DeviceInput> inputs = state->video->Inputs();
  for (size_t i = 0; i < inputs.size(); ++i) {
    // The number in the name is the input index that Route expects, as in "0: Video Tuner", and it
    // keeps two inputs of one type apart.
    std::string name = std::to_string(i) + ": " + ConnectorName(inputs[i].connector);
    model->AddPin(PINDIR_INPUT, Cp1252ToUtf16(name));
  }
  MediaPin* output = model->AddPin(PINDIR_OUTPUT, u"0: Video Decoder Out");
  model->SetExtension(std::make_unique<CrossbarControls>(model));
  std::u16string name = Cp1252ToUtf16(state->video->Name()) + u" Crossbar";
  // The crossbar joins the graph before it is connected, because the graph connects pins of
  // filters it contains.
  HRESULT hr = graph->AddFilter(crossbar, name.c_str());
  if (SUCCEEDED(hr)) hr = graph->ConnectDirect(output, analogIn, nullptr);
  if (FAILED(hr)) {
    // Takes the crossbar out again, so a failed attempt leaves no loose filter. The placed flag
    // stays false and a later call can try again.
    graph->RemoveFilter(crossbar);
    return hr;
  }
  state->crossbarPlaced = true;
  return S_OK;
}

// ---- the system device enumerator ----

namespace {

// A device as the enumerator lists it: the name to show and the function that makes a filter for
// it. Nothing is created until `bind` is called, and each call makes a new filter.
struct DeviceEntry {
  std::string name;
  std::function<HRESULT(REFIID, void**)> bind;
};

class PropertyBag final : public UnknownImpl<IPropertyBag> {
 public:
  explicit PropertyBag(std::string name) : m_name(std::move(name)) {}
  STDMETHOD(Read)(LPCOLESTR name, VARIANT* value, IErrorLog*) override {
    if (!name || !value) return E_POINTER;
    // FriendlyName is the one property the bag has, and the comparison is case sensitive.
    if (std::u16string_view(name) != u"FriendlyName") return E_INVALIDARG;
    std::u16string text = Cp1252ToUtf16(m_name);
    value->vt = VT_BSTR;
    // The caller owns the string and frees it with the VARIANT.
    value->bstrVal = SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
    if (!value->bstrVal) {
      // The type is taken back with the failed allocation, so the caller does not find a string
      // type without a string.
      value->vt = VT_EMPTY;
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }
  STDMETHOD(Write)(LPCOLESTR, VARIANT*) override { return E_ACCESSDENIED; }

 private:
  std::string m_name;
};

// Gives a listed device its two uses: BindToStorage reads the name without creating a filter, and
// BindToObject creates one. The bind context and the left moniker are not used.
class DeviceMoniker final : public UnknownImpl<IMoniker> {
 public:
  explicit DeviceMoniker(DeviceEntry entry) : m_entry(std::move(entry)) {}
  STDMETHOD(BindToObject)(IBindCtx*, IMoniker*, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    return m_entry.bind(riid, object);
  }
  STDMETHOD(BindToStorage)(IBindCtx*, IMoniker*, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid != __uuidof(IPropertyBag)) return E_NOINTERFACE;
    *object = static_cast<IPropertyBag*>(new PropertyBag(m_entry.name));
    return S_OK;
  }

 private:
  DeviceEntry m_entry;
};

class MonikerEnumerator final : public UnknownImpl<IEnumMoniker> {
 public:
  explicit MonikerEnumerator(std::vector<CComPtr<IMoniker>> monikers, size_t position = 0)
      : m_monikers(std::move(monikers)), m_position(position) {}
  STDMETHOD(Next)(ULONG count, IMoniker** monikers, ULONG* fetched) override {
    if (!monikers) return E_POINTER;
    // Without `fetched` a caller asking for several could not tell how many it got; for a single
    // one the result code says enough.
    if (count > 1 && !fetched) return E_INVALIDARG;
    ULONG n = 0;
    for (; n < count && m_position < m_monikers.size(); ++n, ++m_position) {
      monikers[n] = m_monikers[m_position];
      // The assignment above copies the bare pointer, so the caller's reference is added here.
      monikers[n]->AddRef();
    }
    if (fetched) *fetched = n;
    // With three monikers, Next(2) returns two and S_OK, then one and S_FALSE.
    return n == count ? S_OK : S_FALSE;
  }
  STDMETHOD(Skip)(ULONG count) override {
    // The position stops at the end of the list, so it stays a valid bound for Next and Clone.
    m_position = std::min(m_monikers.size(), m_position + count);
    return m_position < m_monikers.size() ? S_OK : S_FALSE;
  }
  STDMETHOD(Reset)() override {
    m_position = 0;
    return S_OK;
  }
  STDMETHOD(Clone)(IEnumMoniker** clone) override {
    if (!clone) return E_POINTER;
    *clone = new MonikerEnumerator(m_monikers, m_position);
    return S_OK;
  }

 private:
  std::vector<CComPtr<IMoniker>> m_monikers;
  size_t m_position;
};

// Takes over the filter's first reference. On success the caller's interface keeps the filter
// alive; on failure the Release destroys it.
HRESULT Bind(MediaFilter* filter, REFIID riid, void** object) {
  HRESULT hr = filter->QueryInterface(riid, object);
  filter->Release();
  return hr;
}

std::vector<DeviceEntry> EntriesOf(REFCLSID category) {
  std::vector<DeviceEntry> entries;
  if (category == CLSID_VideoInputDeviceCategory) {
    for (std::shared_ptr<VideoDevice>& device : Backend().VideoDevices())
      entries.push_back({device->Name(), [device](REFIID riid, void** object) {
                           return Bind(CreateVideoCaptureFilter(device), riid, object);
                         }});
  } else if (category == CLSID_AudioInputDeviceCategory) {
    for (std::shared_ptr<AudioDevice>& device : Backend().AudioDevices())
      entries.push_back({device->Name(), [device](REFIID riid, void** object) {
                           return Bind(CreateAudioCaptureFilter(device), riid, object);
                         }});
  } else {
    // The compressors come from a fixed table, which maps a category to the classes listed under
    // it; audio has two.
    static const struct {
      const GUID* category;
      CLSID clsid;
      const char* name;
    } kCompressors[] = {
        {&CLSID_VideoCompressorCategory, CLSID_Mpeg4VideoEncoder, "MPEG-4 Video Encoder"},
        {&CLSID_AudioCompressorCategory, CLSID_MpegLayer2Encoder, "MPEG Layer-2 Audio Encoder"},
        {&CLSID_AudioCompressorCategory, CLSID_MpegLayer3Encoder, "MPEG Layer-3 Audio Encoder"},
    };
    for (const auto& compressor : kCompressors) {
      // A compressor the backend cannot create is left out, so the list does not offer a choice
      // that is known to fail.
      if (*compressor.category != category || FAILED(Backend().CanCreate(compressor.clsid))) continue;
      const CLSID clsid = compressor.clsid;
      entries.push_back({compressor.name, [clsid](REFIID riid, void** object) {
                           MediaFilter* filter = nullptr;
                           HRESULT hr = CreateStandardFilter(clsid, &filter);
                           // If creation fails there is no filter to release, so Bind is skipped
                           // and the error is passed on.
                           return SUCCEEDED(hr) ? Bind(filter, riid, object) : hr;
                         }});
    }
  }
  return entries;
}

class DeviceEnumerator final : public UnknownImpl<ICreateDevEnum> {
 public:
  STDMETHOD(CreateClassEnumerator)(REFCLSID category, IEnumMoniker** monikers, DWORD) override {
    if (!monikers) return E_POINTER;
    *monikers = nullptr;
    // An unknown category is an error, which keeps it apart from a known one that happens to have
    // no devices.
    if (category != CLSID_VideoInputDeviceCategory && category != CLSID_AudioInputDeviceCategory &&
        category != CLSID_VideoCompressorCategory && category != CLSID_AudioCompressorCategory)
      return E_INVALIDARG;
    std::vector<CComPtr<IMoniker>> list;
    for (DeviceEntry& entry : EntriesOf(category)) {
      CComPtr<IMoniker> moniker;
      moniker.Attach(new DeviceMoniker(std::move(entry)));
      list.push_back(moniker);
    }
    // An empty category gives S_FALSE and a null enumerator. SUCCEEDED is true for S_FALSE, so
    // callers must test for S_OK or check the pointer before using it.
    if (list.empty()) return S_FALSE;
    *monikers = new MonikerEnumerator(std::move(list));
    return S_OK;
  }
};

}  // namespace

HRESULT CreateDeviceEnumerator(REFIID riid, void** object) {
  // The first reference is dropped after the query, so the enumerator lives on through the
  // caller's interface or is destroyed when the query fails.
  auto* enumerator = new DeviceEnumerator;
  HRESULT hr = enumerator->QueryInterface(riid, object);
  enumerator->Release();
  return hr;
}

}  // namespace platform::media
