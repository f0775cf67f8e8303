// Fonts for the drawing code: how a LOGFONT becomes a font on the device, its metrics and character
// widths as GDI reports them. Internal to platform/ui.
//
// The suite's face names map to the Liberation families, which have the metrics of the faces the suite
// was laid out with. Widths are whole pixels per character, added up without kerning, as GDI measures
// and draws text; drawing places every character at the position these widths give, so measured and
// drawn text agree.
#pragma once

#include <array>
#include <string>

#include "platform/ui/drawbackend.h"

class QFont;

namespace platform::ui::fonts {

struct Metrics {
  int height = 0;
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
  bool fixedPitch = false;
  std::string family;  // the family the font system actually gave
  std::array<int, 256> widths{};
};

// The Liberation family for a face name and pitch-and-family byte.
std::string FamilyFor(const char* faceName, BYTE pitchAndFamily);
// Resolves a LOGFONT whose height is already in device pixels.
FontSpec Resolve(const LOGFONT& font, int deviceHeight);
// Metrics of a resolved font; cached, thread-safe.
const Metrics& MetricsOf(const FontSpec& font);
// The toolkit font for drawing a resolved font.
QFont ToQFont(const FontSpec& font);

}  // namespace platform::ui::fonts
