// The default sound card's mixer through ALSA's simple mixer interface. Under a sound server the "default"
// device is the server's, so its "Master" element is the server's volume and mute.
#include <alsa/asoundlib.h>

#include <cmath>

#include "platform/media/internal/soundoutput.h"

namespace platform::media {
namespace {

// ALSA reports a machine without a card on stderr; the caller learns it from the null mixer instead.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

// Owns the mixer handle from construction and closes it on destruction. Each call looks its
// element up by name again, so no element pointer is kept between calls.
class AlsaMixer final : public SoundMixer {
 public:
  explicit AlsaMixer(snd_mixer_t* mixer) : m_mixer(mixer) {}
  ~AlsaMixer() override { snd_mixer_close(m_mixer); }

  bool HasVolume(const std::string& name) override {
    snd_mixer_elem_t* element = Find(name);
    return element && snd_mixer_selem_has_playback_volume(element);
  }
  bool HasSwitch(const std::string& name) override {
    snd_mixer_elem_t* element = Find(name);
    return element && snd_mixer_selem_has_playback_switch(element);
  }
  bool SetVolume(const std::string& name, double fraction) override {
    long minimum = 0, maximum = 0;
    snd_mixer_elem_t* element = Range(name, &minimum, &maximum);
    if (!element) return false;
    // Rounds to the nearest step: with a range of 0 to 87, a fraction of 0.5 gives 43.5 and sets
    // 44, which GetVolume then reads back as about 0.506.
    const long value = minimum + std::lround(fraction * static_cast<double>(maximum - minimum));
    return snd_mixer_selem_set_playback_volume_all(element, value) == 0;
  }
  bool GetVolume(const std::string& name, double* fraction) override {
    long minimum = 0, maximum = 0, value = 0;
    snd_mixer_elem_t* element = Range(name, &minimum, &maximum);
    // The front left channel stands for all of them, as SetVolume writes the same value to each.
    // On failure the caller's fraction stays untouched; a range without width reads as 0.0, which
    // avoids a division by zero.
    if (!element || snd_mixer_selem_get_playback_volume(element, SND_MIXER_SCHN_FRONT_LEFT, &value) != 0) return false;
    *fraction = maximum > minimum ? static_cast<double>(value - minimum) / static_cast<double>(maximum - minimum) : 0.0;
    return true;
  }
  bool SetSwitch(const std::string& name, bool on) override {
    snd_mixer_elem_t* element = Find(name);
    return element && snd_mixer_selem_has_playback_switch(element) &&
           snd_mixer_selem_set_playback_switch_all(element, on ? 1 : 0) == 0;
  }
  bool GetSwitch(const std::string& name, bool* on) override {
    snd_mixer_elem_t* element = Find(name);
    // ALSA's playback switch is 1 for sounding and 0 for muted.
    int value = 1;
    if (!element || !snd_mixer_selem_has_playback_switch(element) ||
        snd_mixer_selem_get_playback_switch(element, SND_MIXER_SCHN_FRONT_LEFT, &value) != 0)
      return false;
    *on = value != 0;
    return true;
  }

 private:
  snd_mixer_elem_t* Find(const std::string& name) {
    // Takes in pending changes from other programs first, as they can alter values and add or
    // remove elements before the lookup.
    snd_mixer_handle_events(m_mixer);
    snd_mixer_selem_id_t* id = nullptr;
    if (snd_mixer_selem_id_malloc(&id) != 0) return nullptr;
    snd_mixer_selem_id_set_index(id, 0);
    snd_mixer_selem_id_set_name(id, name.c_str());
    snd_mixer_elem_t* element = snd_mixer_find_selem(m_mixer, id);
    // The id is only the search key; the element found belongs to the mixer and outlives it.
    snd_mixer_selem_id_free(id);
    return element;
  }
  // The bounds are meaningful only when the result is not null.
  snd_mixer_elem_t* Range(const std::string& name, long* minimum, long* maximum) {
    snd_mixer_elem_t* element = Find(name);
    if (!element || !snd_mixer_selem_has_playback_volume(element) ||
        snd_mixer_selem_get_playback_volume_range(element, minimum, maximum) != 0)
      return nullptr;
    return element;
  }

  snd_mixer_t* m_mixer;
};

}  // namespace

std::unique_ptr<SoundMixer> OpenSystemMixer() {
  // Set before the first ALSA call here, so that a failing open is already silent.
  snd_lib_error_set_handler(Quiet);
  snd_mixer_t* mixer = nullptr;
  if (snd_mixer_open(&mixer, 0) != 0) return nullptr;
  // The order matters: loading fills the mixer with simple elements only once their class is
  // registered.
  if (snd_mixer_attach(mixer, "default") != 0 || snd_mixer_selem_register(mixer, nullptr, nullptr) != 0 ||
      snd_mixer_load(mixer) != 0) {
    // No AlsaMixer owns the handle yet, so it is closed here.
    snd_mixer_close(mixer);
    return nullptr;
  }
  return std::make_unique<AlsaMixer>(mixer);
}

}  // namespace platform::media
