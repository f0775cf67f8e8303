// The capture devices behind the capture filters: what a device offers (inputs, TV standards, preview,
// input lines) and the calls that change it, for the system's devices (Video4Linux, the sound cards'
// capture sources, the test sources) and for the scripted ones of the tests; the frame counters; and the
// state a capture filter keeps (capturefilters.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/media/devices.h"
#include "platform/media/internal/graphmodel.h"

namespace platform::media {

// The classes of the device filters and of the crossbar (made by monikers and the capture graph builder,
// not by CoCreateInstance), and the analog types between crossbar and device.
constexpr CLSID kVideoCaptureClass = platform::GuidFromText("{6D0F4A31-2E7B-4C58-9F1A-7B3E2C51D811}");
constexpr CLSID kAudioCaptureClass = platform::GuidFromText("{6D0F4A31-2E7B-4C58-9F1A-7B3E2C51D812}");
constexpr CLSID kCrossbarClass = platform::GuidFromText("{6D0F4A31-2E7B-4C58-9F1A-7B3E2C51D813}");
constexpr GUID MEDIATYPE_AnalogVideo = platform::GuidFromText("{0482DDE1-7817-11CF-8A03-00AA006ECB65}");

// Counts a capture pin's frames by the driver's sequence numbers: a gap between two frames is the number
// of frames the device dropped. Called from the streaming thread, read from any.
class FrameCounter {
 public:
  void Reset();
  void Frame(std::uint64_t sequence);
  long Dropped() const;
  long NotDropped() const;

 private:
  mutable std::mutex m_mutex;
  bool m_any = false;
  std::uint64_t m_last = 0;
  long m_dropped = 0;
  long m_notDropped = 0;
};

// A video input of a device and its connector type (PhysConn_*).
struct DeviceInput {
  std::string name;
  long connector = PhysConn_Video_Composite;
};
// A tuner input is the tuner connector; a camera input whose name says S-Video the S-Video connector, any
// other the composite connector.
long ConnectorOfInput(const std::string& name, bool tuner);

// The driver's standard names and the analog video standards of the same names (AnalogVideo_None for a
// name that is none of them).
long StandardOfName(const std::string& name);
std::string NameOfStandard(long standard);

class VideoDevice {
 public:
  virtual ~VideoDevice() = default;
  virtual std::string Name() const = 0;
  virtual std::vector<DeviceInput> Inputs() = 0;
  virtual int Input() = 0;
  virtual HRESULT SelectInput(int index) = 0;
  // The standards as AnalogVideoStandard bits; 0 for a device without standards.
  virtual long Standards() = 0;
  virtual long Standard() = 0;
  virtual HRESULT SelectStandard(long standard) = 0;
  virtual bool HasPreview() = 0;
  // The GStreamer element that captures from the device (a floating reference); null for a scripted one.
  virtual ::_GstElement* MakeSource() const = 0;
  // A scripted device's frame sequence numbers of one run; empty for a real one.
  virtual std::vector<int> ScriptedFrames() { return {}; }
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual std::string Name() const = 0;
  virtual std::vector<std::string> Lines() = 0;
  virtual HRESULT Enable(int line, bool enable) = 0;
  virtual HRESULT Enabled(int line, bool* enabled) = 0;
  // 0.0 to 1.0, or AMF_AUTOMATICGAIN (E_NOTIMPL when the line has no automatic gain).
  virtual HRESULT SetLevel(int line, double level) = 0;
  virtual HRESULT Level(int line, double* level) = 0;
  virtual ::_GstElement* MakeSource() const = 0;
};

// The devices a script describes (the script outlives them; its device lists keep their sizes while
// they are in use).
std::vector<std::shared_ptr<VideoDevice>> ScriptedVideoDevices(MediaScript* script);
std::vector<std::shared_ptr<AudioDevice>> ScriptedAudioDevices(MediaScript* script);
// The system's devices: the test sources first when the setting enables them.
std::vector<std::shared_ptr<VideoDevice>> SystemVideoDevices();
std::vector<std::shared_ptr<AudioDevice>> SystemAudioDevices();

// What a capture, tee or compressor filter keeps: its device, its pins' formats and its frame counter.
struct CaptureState {
  std::shared_ptr<VideoDevice> video;
  std::shared_ptr<AudioDevice> audio;
  CMediaType format;  // the capture pins' format (IAMStreamConfig); the preview pin shows the same
  FrameCounter frames;
  bool crossbarPlaced = false;
};

// The default formats: 32-bit RGB pictures, and PCM sound.
CMediaType VideoFormat(LONG width, LONG height, REFERENCE_TIME frameTime);
CMediaType PcmFormat(WORD channels, DWORD rate, WORD bits);

// What a compressor of the class makes of its input's type: MPEG-4 video of the picture's size and frame
// time, or MPEG audio (layer 2 or 3) of the sound's channels and rate.
CMediaType EncodedType(REFCLSID compressor, const CMediaType& input);

// A new filter of the device (held once).
MediaFilter* CreateVideoCaptureFilter(std::shared_ptr<VideoDevice> device);
MediaFilter* CreateAudioCaptureFilter(std::shared_ptr<AudioDevice> device);
// The crossbar of a video capture filter whose device has inputs, put into the filter's graph and
// connected to its analog-video-in pin; S_FALSE when there is none to place (or it was placed before).
HRESULT PlaceCrossbar(MediaFilter* capture);
// The system device enumerator (CLSID_SystemDeviceEnum) as the interface asked for.
HRESULT CreateDeviceEnumerator(REFIID riid, void** object);

}  // namespace platform::media
