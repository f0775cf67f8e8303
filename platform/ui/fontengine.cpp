/*
 * Turns a Windows font request into a Qt font and whole-pixel metrics. Resolve maps the requested
 * face to one of three font families and works out an em size in pixels; MetricsOf and ToQFont
 * then work from the resulting FontSpec. Vertical sizes scale from each family's proportions,
 * while character widths are measured through Qt. Proportions and finished metrics are cached for
 * the life of the process, and one mutex guards both caches.
 */
#include "platform/ui/internal/fontengine.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QRawFont>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "platform/base/encoding.h"
#include "platform/ui/guiapplication.h"

namespace platform::ui::fonts {

namespace {

const char* const kSans = "Liberation Sans";
const char* const kSerif = "Liberation Serif";
const char* const kMono = "Liberation Mono";

struct FaceMapping {
  const char* face;
  const char* family;
};
const FaceMapping kFaces[] = {
    {"MS Sans Serif", kSans}, {"Microsoft Sans Serif", kSans}, {"MS Shell Dlg", kSans},
    {"MS Shell Dlg 2", kSans}, {"Arial", kSans},               {"Helvetica", kSans},
    {"Tahoma", kSans},         {"Verdana", kSans},             {"System", kSans},
    {"Small Fonts", kSans},    {"Liberation Sans", kSans},     {"Courier New", kMono},
    {"Courier", kMono},        {"Lucida Console", kMono},      {"Fixedsys", kMono},
    {"Terminal", kMono},       {"Liberation Mono", kMono},     {"Times New Roman", kSerif},
    {"Times", kSerif},         {"MS Serif", kSerif},           {"Georgia", kSerif},
    {"Liberation Serif", kSerif},
};

// Font-unit proportions of a family, read once: everything else scales from them.
struct Design {
  double ascent = 0;   // per em
  double descent = 0;  // per em
  double lineGap = 0;  // per em
};

using Key = std::tuple<std::string, int, int, bool, bool, bool, int>;

// Not recursive: DesignOf and ToQFont run while a caller holds it, so neither may lock it.
std::mutex g_fontMutex;
std::map<std::string, Design> g_designs;
// Entries are never erased, so the references MetricsOf hands out stay valid while the cache
// exists.
std::map<Key, std::unique_ptr<Metrics>> g_metrics;

QFont MakeFont(const std::string& family, int pixels, int weight, bool italic) {
  QFont font(QString::fromStdString(family));
  font.setPixelSize(std::max(pixels, 1));
  // Zero is replaced before the clamp, which would otherwise turn it into 100, a very thin weight,
  // instead of 400.
  font.setWeight(static_cast<QFont::Weight>(std::clamp(weight == 0 ? FW_NORMAL : weight, 100, 900)));
  font.setItalic(italic);
  // MetricsOf measures each character alone, so pair kerning would make a drawn string differ from
  // the sum of its widths.
  font.setKerning(false);
  font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

// The caller must hold g_fontMutex. The returned reference survives later insertions because map
// nodes do not move.
const Design& DesignOf(const std::string& family) {
  auto it = g_designs.find(family);
  if (it != g_designs.end()) return it->second;
  EnsureGuiApplication();
  // A large size keeps the rounding of the toolkit's pixel metrics out of the proportions.
  const int size = 2048;
  QRawFont raw = QRawFont::fromFont(MakeFont(family, size, FW_NORMAL, false));
  Design design;
  if (raw.isValid()) {
    design.ascent = raw.ascent() / size;
    design.descent = raw.descent() / size;
    design.lineGap = raw.leading() / size;
  } else {
    // Resolve divides by ascent plus descent, so these must not stay zero when no raw font is
    // available.
    design = Design{0.905, 0.212, 0.033};
  }
  return g_designs.emplace(family, design).first->second;
}

// The scaler rounds the ascent and descent of the em box up to whole pixels; their sum is the cell.
int AscentOf(const Design& d, int em) { return static_cast<int>(std::ceil(em * d.ascent - 1e-6)); }
// The small subtraction keeps floating-point noise on a whole product from adding a pixel.
int DescentOf(const Design& d, int em) { return static_cast<int>(std::ceil(em * d.descent - 1e-6)); }

}  // namespace

std::string FamilyFor(const char* faceName, BYTE pitchAndFamily) {
  if (faceName && *faceName) {
    for (const FaceMapping& mapping : kFaces)
      if (platform::CompareNoCase1252(faceName, mapping.face) == 0) return mapping.family;
  }
  // Reached for an unknown face as well as an empty one. Pitch is tested before the roman family,
  // so a fixed-pitch roman request gets the monospaced font.
  if ((pitchAndFamily & 0x03) == FIXED_PITCH || (pitchAndFamily & 0xF0) == FF_MODERN) return kMono;
  if ((pitchAndFamily & 0xF0) == FF_ROMAN) return kSerif;
  return kSans;
}

FontSpec Resolve(const LOGFONT& font, int deviceHeight) {
  FontSpec chosen;
  // The bounded length covers a name that fills the array without a terminator.
  chosen.faceName.assign(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
  chosen.family = FamilyFor(chosen.faceName.c_str(), font.lfPitchAndFamily);
  chosen.weight = font.lfWeight == FW_DONTCARE ? FW_NORMAL : font.lfWeight;
  chosen.italic = font.lfItalic != 0;
  chosen.underline = font.lfUnderline != 0;
  chosen.strikeOut = font.lfStrikeOut != 0;
  chosen.escapement = font.lfEscapement;
  std::lock_guard<std::mutex> lock(g_fontMutex);
  const Design& design = DesignOf(chosen.family);
  // A negative height asks for the character (em) height, a positive one for the cell height (ascent plus
  // descent); zero asks for the default size, a 16-pixel cell.
  // For a cell height, the largest em whose cell is not taller.
  const int cell = deviceHeight > 0 ? deviceHeight : 16;
  if (deviceHeight < 0) {
    chosen.emPixels = -deviceHeight;
  } else {
    // Rounding up can only enlarge the cell, so the search starts just above the unrounded answer
    // and walks down. With proportions 0.905 and 0.212 and a cell of 16, it starts at 15, whose
    // cell is 14 + 4 = 18, and stops at 14, where 13 + 3 = 16 fits.
    int em = static_cast<int>(cell / (design.ascent + design.descent)) + 1;
    while (em > 1 && AscentOf(design, em) + DescentOf(design, em) > cell) --em;
    chosen.emPixels = em;
  }
  chosen.emPixels = std::max(chosen.emPixels, 1);
  return chosen;
}

const Metrics& MetricsOf(const FontSpec& font) {
  std::lock_guard<std::mutex> lock(g_fontMutex);
  // Face name and escapement are left out because nothing measured here depends on them: two faces
  // mapped to the same family share an entry.
  Key key{font.family, font.emPixels, font.weight, font.italic, font.underline, font.strikeOut, font.widthPixels};
  auto it = g_metrics.find(key);
  if (it != g_metrics.end()) return *it->second;
  EnsureGuiApplication();
  const Design& design = DesignOf(font.family);
  auto metrics = std::make_unique<Metrics>();
  const int em = font.emPixels;
  metrics->ascent = AscentOf(design, em);
  metrics->descent = DescentOf(design, em);
  metrics->height = metrics->ascent + metrics->descent;
  // For example, a 16-pixel cell with an em of 14 leaves 2.
  metrics->internalLeading = std::max(metrics->height - em, 0);
  metrics->externalLeading = std::max(static_cast<int>(std::lround(em * design.lineGap)), 0);
  QFont qfont = ToQFont(font);
  QFontInfo info(qfont);
  metrics->family = info.family().toStdString();
  metrics->fixedPitch = info.fixedPitch();
  // Design advances rounded to whole pixels, character by character.
  QFontMetricsF qmetrics(qfont);
  int widest = 0;
  for (int c = 0; c < 256; ++c) {
    const char32_t cp = platform::Cp1252ToCodePoint(static_cast<unsigned char>(c));
    // Control characters get no width.
    const int w = c < 0x20 ? 0 : static_cast<int>(std::lround(qmetrics.horizontalAdvance(QString::fromUcs4(&cp, 1))));
    metrics->widths[c] = w;
    widest = std::max(widest, w);
  }
  QRawFont raw = QRawFont::fromFont(qfont);
  metrics->aveCharWidth = raw.isValid() ? static_cast<int>(std::lround(raw.averageCharWidth())) : 0;
  if (metrics->aveCharWidth <= 0) metrics->aveCharWidth = metrics->widths['x'];
  // Taking the larger value keeps the maximum from falling below any entry in the width table.
  metrics->maxCharWidth = std::max(raw.isValid() ? static_cast<int>(std::lround(raw.maxCharWidth())) : 0, widest);
  // Taken before the move, which passes on ownership but leaves the object where it is.
  const Metrics& result = *metrics;
  g_metrics.emplace(key, std::move(metrics));
  return result;
}

QFont ToQFont(const FontSpec& font) {
  QFont qfont = MakeFont(font.family, font.emPixels, font.weight, font.italic);
  qfont.setUnderline(font.underline);
  qfont.setStrikeOut(font.strikeOut);
  if (font.widthPixels > 0) {
    // The average is measured on the unstretched font, since stretch is a percentage of the
    // natural width: a requested 10 over a natural 8 gives 125.
    QFontMetricsF natural(MakeFont(font.family, font.emPixels, font.weight, font.italic));
    const double average = natural.averageCharWidth();
    if (average > 0) qfont.setStretch(std::clamp(static_cast<int>(std::lround(font.widthPixels * 100.0 / average)), 1, 4000));
  }
  return qfont;
}

}  // namespace platform::ui::fonts
