/*
 * Builds the graph windows' fonts through one helper that fills a LOGFONT, so the two public
 * makers differ only in the attributes they pass.
 */
#include "liveplot/graphs/graphfonts.h"

#include <cstdio>

#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"

namespace {

CFont* MakeFont(int height, int weight, BYTE charSet, BYTE quality, BYTE family, const char* face) {
  LOGFONT description{};
  description.lfHeight = height;
  description.lfWeight = weight;
  description.lfCharSet = charSet;
  description.lfOutPrecision = OUT_DEFAULT_PRECIS;
  description.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  description.lfQuality = quality;
  description.lfPitchAndFamily = family;
  // Cuts a face name too long for the fixed field and still ends it with a null.
  std::snprintf(description.lfFaceName, sizeof description.lfFaceName, "%s", face);
  auto* font = new CFont;
  font->CreateFontIndirect(&description);
  return font;
}

}  // namespace

int GraphFontHeight(CDC& dc, bool large) {
  // Truncates: 96 pixels per inch give 15 or 30, 120 give 18 or 37.
  return static_cast<int>(dc.GetDeviceCaps(LOGPIXELSY) * (large ? 0.3125 : 0.15625));
}

CFont* MakeGraphFont(int height) {
  return MakeFont(height, FW_NORMAL, ANSI_CHARSET, DEFAULT_QUALITY, FF_SWISS, "Arial");
}

CFont* MakeGraphBoldFont(int height) {
  return MakeFont(height, FW_BOLD, DEFAULT_CHARSET, PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial Bold");
}
