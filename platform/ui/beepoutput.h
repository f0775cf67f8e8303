// Where MessageBeep and Beep (dialog.h) sound. Both are always recorded for the test driver; the media
// library installs its sound output when it loads, and from then on MessageBeep plays the alert sound of
// its type (returning at once) and Beep plays its tone. Beep returns when the tone has ended, after its
// duration on the platform's clock, with or without an output.
#pragma once

#include "platform/base/types.h"

namespace platform::ui {

// Calls come from any thread; both start the sound and return at once.
class BeepOutput {
 public:
  virtual ~BeepOutput() = default;
  virtual void Alert(UINT type) = 0;
  virtual void Tone(DWORD frequency, DWORD milliseconds) = 0;
};
// Not owned; null removes it.
void SetBeepOutput(BeepOutput* output);

}  // namespace platform::ui
