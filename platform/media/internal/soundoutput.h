// The backends behind PlaySound, the beeps and the mixer: GStreamer and the default sound card's mixer,
// or the recording backend of the tests. Plain C++: the toolkits stay in their source files.
#pragma once

#include <memory>
#include <string>

#include "platform/base/types.h"

namespace platform::media {

// One mixer element of a sound card, by its name ("Master", "PCM").
class SoundMixer {
 public:
  virtual ~SoundMixer() = default;
  // Whether the element has a playback volume, a playback switch.
  virtual bool HasVolume(const std::string& element) = 0;
  virtual bool HasSwitch(const std::string& element) = 0;
  // The volume as a fraction of the element's range (0 its minimum, 1 its maximum).
  virtual bool SetVolume(const std::string& element, double fraction) = 0;
  virtual bool GetVolume(const std::string& element, double* fraction) = 0;
  // On: the element sounds; off: it is muted.
  virtual bool SetSwitch(const std::string& element, bool on) = 0;
  virtual bool GetSwitch(const std::string& element, bool* on) = 0;
};

// The process's sound output. Calls come from any thread, serialised by the caller.
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Plays the file (a native path) at the volume (0 to 1), repeating it while `loop`; with `wait`, returns
  // when it has ended. False when it cannot be played; nothing plays then.
  virtual bool PlayFile(const std::string& path, bool loop, bool wait, double volume) = 0;
  // The default sound, when a file cannot be played. False when the output cannot play it either.
  virtual bool PlayDefault(bool wait, double volume) = 0;
  // Ends the sound that PlayFile or PlayDefault started.
  virtual void Stop() = 0;
  // Starts a tone of the frequency (Hz) for the time (ms), or the alert sound of a MessageBeep type;
  // both return at once and do not end the playing sound.
  virtual void Tone(DWORD frequency, DWORD milliseconds) = 0;
  virtual void Alert(UINT type) = 0;
  // The process's output volume was set (the wave output's two channels, 0 to 0xFFFF each).
  virtual void VolumeChanged(DWORD volume) = 0;
  // The mixer of the default sound card; null when there is none.
  virtual std::unique_ptr<SoundMixer> OpenMixer() = 0;
};

SoundOutput& GStreamerSoundOutput();
// The default card's mixer through the system's sound library; null without a card.
std::unique_ptr<SoundMixer> OpenSystemMixer();

}  // namespace platform::media
