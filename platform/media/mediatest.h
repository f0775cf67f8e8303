// Test hooks of the filter graphs: the scripted backend, which plays nothing and moves its positions with
// the platform's clock, and the image callback that sees every frame a video window shows.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/dshow.h"

namespace platform::media {

// One frame as a video window shows it: 32-bit BGRX pixels, top row first, `stride` bytes per row.
struct VideoFrame {
  LONG width = 0;
  LONG height = 0;
  LONG stride = 0;
  const BYTE* bits = nullptr;  // valid during the call only
  REFERENCE_TIME time = 0;     // the frame's position in the stream
};

// Receives each frame a visible video window shows, on the graph's streaming thread (null removes it).
// For the whole process.
void SetImageCallback(std::function<void(const VideoFrame&)> callback);

// A capture device of the scripted backend; the filters write the device's state back into it.
struct ScriptedVideoDevice {
  struct Input {
    std::string name;    // as the driver names it ("Composite1", "S-Video")
    bool tuner = false;  // else a camera input
  };
  std::string name;                    // the friendly name
  std::vector<Input> inputs;           // none: the device has no crossbar
  std::vector<std::string> standards;  // the driver's names ("NTSC-M", "PAL-B", "SECAM-B", "SECAM-G")
  bool preview = true;                 // whether it has a preview pin
  // The frames of a run, by the driver's sequence numbers 0 to frames-1, less the dropped ones.
  int frames = 20;
  std::vector<int> dropped;
  // State: the selected input (an index into inputs) and standard (empty: none).
  int input = 0;
  std::string standard;
};
struct ScriptedAudioDevice {
  struct Line {
    std::string name;  // the capture mixer element ("Mic", "Line")
    bool automaticGain = false;  // whether the line has an automatic-gain switch
    // State.
    bool enabled = false;
    double level = 0.0;  // 0.0 to 1.0 of the element's range
    bool gainOn = false;
  };
  std::string name;
  std::vector<Line> lines;
};

// The script of the scripted backend. Graphs made while it is in use play nothing: RenderFile finds the
// streams the script describes (whatever the file holds), states change when asked (after the scripted
// number of intermediate answers), the position moves with the platform's clock at the set rate while
// running, and the completion event comes when it reaches the stop position (or the duration).
// The script's members may be changed between graph operations, not during them.
class MediaScript {
 public:
  // What a rendered file holds.
  GUID container = MEDIASUBTYPE_MPEG2_PROGRAM;  // or MEDIASUBTYPE_MPEG1System, MEDIASUBTYPE_Avi, MEDIASUBTYPE_WAVE
  bool hasVideo = true;
  bool hasAudio = true;
  LONG width = 352;
  LONG height = 288;
  REFERENCE_TIME frameTime = 400'000;  // 25 frames per second
  REFERENCE_TIME duration = 100'000'000;
  LONGLONG bytes = 10'000'000;
  // How many times GetState answers VFW_S_STATE_INTERMEDIATE after each state change.
  int intermediateAnswers = 0;
  // Whether completion comes by itself at the stop position (else only as a scripted event).
  bool completeAtStop = true;
  // Whether the graph refuses to run (its Run fails; pausing still works).
  bool refuseRun = false;
  // What the graph's own filters answer to each sample a base-class pin delivers to them (a failure: the
  // pipeline takes no more).
  HRESULT receiveResult = S_OK;
  // What IMediaSeeking::GetAvailable answers (earliest, latest), as they are, in whatever time format the
  // graph has: the range a live source holds. Unset: 0 and the duration.
  std::optional<std::pair<LONGLONG, LONGLONG>> available;

  // The capture devices the system device enumerator lists, in this order.
  std::vector<ScriptedVideoDevice> videoDevices;
  std::vector<ScriptedAudioDevice> audioDevices;

  // CoCreateInstance of the class fails (VFW_E_NO_AUDIO_HARDWARE for the audio renderer, else
  // CLASS_E_CLASSNOTAVAILABLE) until Allow.
  void FailClass(REFCLSID clsid);
  void AllowClass(REFCLSID clsid);
  bool Fails(REFCLSID clsid) const;

  // Queues the event on every graph made under this script, as the graph's own playback would; an
  // EC_ERRORABORT also stops the graph.
  void RaiseEvent(LONG code, LONG_PTR param1 = 0, LONG_PTR param2 = 0);
  // Lets every graph of the script catch up with the clock (completion at the stop position). Graphs also
  // catch up whenever they are asked for their state, position or events.
  void Update();

  // Bookkeeping of the backend: the graphs made under this script.
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void Scripted(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;
    virtual void CatchUp() = 0;
  };
  void Attach(Listener* listener);
  void Detach(Listener* listener);

 private:
  mutable std::mutex m_mutex;
  std::vector<GUID> m_failing;
  std::vector<Listener*> m_listeners;
};

// Makes graphs created from now on use the script (null: GStreamer again). Graphs made before keep their
// backend. The script must outlive the graphs made under it.
void UseScriptedBackend(MediaScript* script);

// Files for tests and benchmarks, written with GStreamer's own encoders: by default 25 frames per second of a
// moving test picture, with a key frame every 12 frames; one second of 48 kHz stereo MPEG-1 layer 2 tone per
// second of video. Wave files are 44.1 kHz mono 16-bit tone. Returns an empty text when the file was written,
// else why not ("GStreamer element x is not installed" when an encoder is missing).
enum class TestMedia {
  ProgramStream,  // MPEG-2 video and MPEG audio in an MPEG-2 program stream, its system header right after
                  // the first pack header, its first packet right after that (no program stream map)
  Avi,            // MPEG-4 video and MPEG audio in an AVI file
  Wave,
  Mpeg4Video,  // the MPEG-4 video alone, as an elementary stream
  MpegAudio,   // the MPEG-1 layer 2 audio alone, as an elementary stream
  Mpeg1Video,  // MPEG-1 video alone, as an elementary stream
  Mpeg2Video,  // MPEG-2 video alone (Main Profile at Main Level, 4:2:0, no size, bit-rate or buffer extension)
};
struct TestMediaOptions {
  // 29.97 frames per second (30000/1001, frame_rate_code 4) instead of 25 (code 3).
  bool ntsc = false;
  // MPEG-1 and MPEG-2 video: groups of 15 pictures with two B-pictures between the anchors (IBBPBB...)
  // instead of 12 pictures.
  bool longGops = false;
  // Bit rates in kbit/s; 0 leaves them to the encoders.
  int videoKbps = 0;
  int audioKbps = 0;
  // Instead of the moving picture, a uniform grey picture per frame whose level tells the frame's number
  // (TestFrameNumber reads it back from a shown frame).
  bool numberedFrames = false;
};
std::string WriteTestMedia(TestMedia kind, const std::string& path, int seconds, LONG width = 320, LONG height = 240,
                           const TestMediaOptions& options = {});
// The frames of numbered test media repeat their numbers after this many frames.
constexpr int kTestFrameNumbers = 22;
// The number (0 to kTestFrameNumbers - 1) of a numbered test picture as a video window shows it, from the
// grey of its centre; -1 when the centre is not grey.
int TestFrameNumber(const VideoFrame& frame);

// The audio renderer plays through the output named by the value "AudioOutput" (REG_SZ) of the key
// HKEY_CURRENT_USER\Software\Quilmara\Media: empty or missing is the system's automatic choice, otherwise
// the name of a GStreamer audio sink ("fakeaudiosink" is a silent one). A name that is no audio sink, or an
// output that cannot be opened, makes the creation of CLSID_DSoundRender fail.
constexpr const char* kMediaSettingsKey = "Software\\Quilmara\\Media";
constexpr const char* kAudioOutputValue = "AudioOutput";
// Non-zero (REG_DWORD): the input categories list a test-pattern video source and a tone source first.
constexpr const char* kTestSourcesValue = "TestSources";

// The recording backend of the sounds (mmsystem.h and the beeps of dialog.h): plays nothing and lists every
// sound, tone, volume and mute, and stands in for the sound card's mixer with its own elements.
struct SoundEvent {
  enum Kind { File, DefaultSound, Stop, Tone, Alert, OutputVolume, MixerVolume, MixerSwitch };
  Kind kind;
  std::string name;   // File: the native path; MixerVolume, MixerSwitch: the element
  bool loop = false;  // File, DefaultSound: repeated until stopped
  bool wait = false;  // File, DefaultSound: played synchronously
  DWORD value = 0;    // Tone: Hz; Alert: the MessageBeep type; OutputVolume: both channels; MixerVolume: the
                      // element's value; MixerSwitch: 1 on, 0 muted
  DWORD duration = 0;  // Tone: ms
  bool operator==(const SoundEvent&) const = default;
};

class SoundRecorder {
 public:
  struct Element {
    LONG minimum = 0;
    LONG maximum = 0;
    LONG value = 0;
    bool on = true;  // the element's playback switch
  };
  // The mixer starts with "Master" (0 to 64) and "PCM" (0 to 255), both at their maximum and on.
  SoundRecorder();
  // Everything since the last call, oldest first.
  std::vector<SoundEvent> Take();
  // The asynchronous sound that plays now: its path, "(default)" for the default sound, empty for none.
  std::string Playing() const;
  // Files that exist but cannot be played (a broken wave file).
  void RefuseFile(const std::string& nativePath);
  // An output that cannot play at all: neither a file nor the default sound starts, so PlaySound fails.
  void RemoveOutput();
  // A machine without a sound card: mixerOpen fails.
  void RemoveMixer();
  Element MixerElement(const std::string& name) const;
  // Replaces the mixer element of that name (or adds it): a card whose range differs.
  void SetMixerElement(const std::string& name, const Element& element);

 private:
  friend class RecordingSoundOutput;
  mutable std::mutex m_mutex;
  std::vector<SoundEvent> m_events;
  std::string m_playing;
  std::vector<std::string> m_refused;
  bool m_hasMixer = true;
  bool m_hasOutput = true;
  std::vector<std::pair<std::string, Element>> m_elements;
};

// Sounds from now on go to the recorder (null: GStreamer and the sound card again). Not owned; it must
// stay until it is replaced, and is replaced only while no sound call runs and no mixer is open.
void UseSoundRecorder(SoundRecorder* recorder);

// Of the GStreamer sound output: how often a looping file has started again since the process began.
int SoundRestarts();

}  // namespace platform::media
