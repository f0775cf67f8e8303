/*
 * Answers metric, colour and work area queries from one process-wide record that the setters
 * change. A metric without a pinned value is worked out anew from the screen's size and DPI on
 * each query, so a screen change leaves no stale results. Brushes are made on first request and
 * later recoloured in place, which keeps handles already given out current.
 */
#include "platform/ui/sysmetrics.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "platform/ui/gdiobjectdata.h"

namespace {

struct Source {
  int width = 1920;
  int height = 1080;
  int dpi = 96;
  std::array<int, SM_CMETRICS> fixed{};
  // A flag of its own, so that a metric can be pinned to 0 or a negative number.
  std::array<bool, SM_CMETRICS> isFixed{};
  std::array<COLORREF, COLOR_COUNT> colors{};
  std::array<HBRUSH, COLOR_COUNT> brushes{};
  RECT work{0, 0, 0, 0};  // empty: the default work area
};

// The classic desktop's colours, by COLOR_ index.
constexpr COLORREF kDefaultColors[COLOR_COUNT] = {
    RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240), RGB(192, 192, 192), RGB(10, 36, 106),
    RGB(212, 208, 200),
};

// Guards the whole record. It is not recursive, so code holding it must not call a function here
// that locks it again.
std::mutex g_metricsMutex;
// Call with g_metricsMutex held. The record is never deleted, so it stays usable while static
// objects are being destroyed.
Source& State() {
  static Source* source = [] {
    auto* s = new Source;
    for (int i = 0; i < COLOR_COUNT; ++i) s->colors[i] = kDefaultColors[i];
    return s;
  }();
  return *source;
}

// Metrics at 96 DPI that scale with the resolution.
int Scaled(int value, int dpi) { return static_cast<int>(std::lround(value * dpi / 96.0)); }

// The caller holds the lock. Scaled rounds halves away from zero: at 144 DPI the caption is 19 *
// 1.5 = 28.5, giving 29, and the frame is 6.
int Compute(const Source& s, int index) {
  const int d = s.dpi;
  const int caption = Scaled(19, d), frame = Scaled(4, d);
  switch (index) {
    case SM_CXSCREEN: case SM_CXVIRTUALSCREEN: return s.width;
    case SM_CYSCREEN: case SM_CYVIRTUALSCREEN: return s.height;
    case SM_XVIRTUALSCREEN: case SM_YVIRTUALSCREEN: return 0;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return Scaled(16, d);
    case SM_CYVTHUMB: case SM_CXHTHUMB: return Scaled(16, d);
    case SM_CYCAPTION: return caption;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return Scaled(3, d);
    case SM_CXFRAME: case SM_CYFRAME: return frame;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return Scaled(32, d);
    case SM_CXSMICON: case SM_CYSMICON: return Scaled(16, d);
    case SM_CYMENU: return Scaled(19, d);
    case SM_CXFULLSCREEN: return s.width;
    // The work area above a 30-pixel task bar, less a caption.
    case SM_CYFULLSCREEN: return s.height - Scaled(30, d) - caption;
    // The frame counts on both sides: by default 1920 + 2 * 4 = 1928 wide and 1080 - 30 + 8 = 1058
    // high.
    case SM_CXMAXIMIZED: return s.width + 2 * frame;
    case SM_CYMAXIMIZED: return s.height - Scaled(30, d) + 2 * frame;
    case SM_CXMAXTRACK: return s.width + 2 * frame + 12;
    case SM_CYMAXTRACK: return s.height + 2 * frame + 12;
    case SM_MOUSEPRESENT: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_CXMIN: return Scaled(112, d);
    case SM_CYMIN: return Scaled(27, d);
    case SM_CXSIZE: case SM_CYSIZE: return Scaled(18, d);
    case SM_CXMINTRACK: return Scaled(112, d);
    case SM_CYMINTRACK: return Scaled(27, d);
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_CXICONSPACING: case SM_CYICONSPACING: return Scaled(75, d);
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CYSMCAPTION: return Scaled(15, d);
    case SM_CXSMSIZE: case SM_CYSMSIZE: return Scaled(15, d);
    case SM_CXMENUSIZE: case SM_CYMENUSIZE: return Scaled(18, d);
    case SM_CXMINIMIZED: return Scaled(160, d);
    case SM_CYMINIMIZED: return Scaled(24, d);
    case SM_CXMENUCHECK: case SM_CYMENUCHECK: return Scaled(13, d);
    case SM_CMONITORS: return 1;
    // Indexes without a case, such as SM_SWAPBUTTON, read as 0 unless pinned.
    default: return 0;
  }
}

}  // namespace

int GetSystemMetrics(int index) {
  if (index < 0 || index >= SM_CMETRICS) return 0;
  std::lock_guard<std::mutex> lock(g_metricsMutex);
  const Source& s = State();
  return s.isFixed[index] ? s.fixed[index] : Compute(s, index);
}

DWORD GetSysColor(int index) {
  if (index < 0 || index >= COLOR_COUNT) return 0;
  std::lock_guard<std::mutex> lock(g_metricsMutex);
  return State().colors[index];
}

HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= COLOR_COUNT) return nullptr;
  std::lock_guard<std::mutex> lock(g_metricsMutex);
  Source& s = State();
  // Made under the lock, so threads asking at the same time share one handle.
  if (!s.brushes[index]) {
    auto data = std::make_unique<platform::ui::detail::GdiObjectData>();
    data->type = OBJ_BRUSH;
    data->stock = true;
    data->brush = LOGBRUSH{BS_SOLID, s.colors[index], 0};
    s.brushes[index] = static_cast<HBRUSH>(platform::ui::detail::Register(std::move(data)));
  }
  return s.brushes[index];
}

HRESULT OleTranslateColor(OLE_COLOR color, HPALETTE palette, COLORREF* rgb) {
  if (!rgb || palette) return E_INVALIDARG;
  const DWORD form = color & 0xFF000000u;
  if (form == 0) {
    *rgb = color;
    return S_OK;
  }
  const DWORD index = color & 0x00FFFFFFu;
  // 0x8000000F is index 15, COLOR_BTNFACE, and passes; 0x8000001F is index 31, one past the last,
  // and is refused before *rgb is written.
  if (form != 0x80000000u || index >= COLOR_COUNT) return E_INVALIDARG;
  *rgb = GetSysColor(static_cast<int>(index));
  return S_OK;
}

// The caller holds the lock. The table and any existing brush change together; a brush made later
// takes its colour from the table.
static void SetColorLocked(Source& s, int index, COLORREF color) {
  s.colors[index] = color & 0xFFFFFF;
  if (auto* data = platform::ui::detail::Lookup(s.brushes[index])) data->brush.lbColor = color & 0xFFFFFF;
}

// One lock covers the whole batch, so no reader sees it half applied. Elements out of range are
// skipped and the result is still TRUE; for a repeated element the last value wins.
BOOL SetSysColors(int count, const int* elements, const COLORREF* values) {
  if (count < 0 || (count > 0 && (!elements || !values))) return FALSE;
  std::lock_guard<std::mutex> lock(g_metricsMutex);
  Source& s = State();
  for (int i = 0; i < count; ++i)
    if (elements[i] >= 0 && elements[i] < COLOR_COUNT) SetColorLocked(s, elements[i], values[i]);
  return TRUE;
}

namespace platform::ui {

void SetScreen(int width, int height, int dpi) {
  std::lock_guard<std::mutex> lock(g_metricsMutex);
  Source& s = State();
  s.width = width;
  s.height = height;
  // A DPI of 0 would turn every scaled metric into 0.
  s.dpi = dpi > 0 ? dpi : 96;
}

int GetScreenWidth() {
  std::lock_guard<std::mutex> lock(g_metricsMutex);
  return State().width;
}

int GetScreenHeight() {
  std::lock_guard<std::mutex> lock(g_metricsMutex);
  return State().height;
}

int GetScreenDpi() {
  std::lock_guard<std::mutex> lock(g_metricsMutex);
  return State().dpi;
}

// Pins this index alone: with SM_CXSCREEN pinned, SM_CXVIRTUALSCREEN and GetScreenWidth still give
// the screen's width.
void SetSystemMetric(int index, int value) {
  if (index < 0 || index >= SM_CMETRICS) return;
  std::lock_guard<std::mutex> lock(g_metricsMutex);
  State().fixed[index] = value;
  State().isFixed[index] = true;
}

void UseToolkitScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  // Qt gives the size in device-independent pixels: 1280 x 720 at a ratio of 1.5 becomes 1920 x
  // 1080.
  const QSize size = screen->size() * screen->devicePixelRatio();
  SetScreen(size.width(), size.height(), static_cast<int>(std::lround(screen->logicalDotsPerInchY())));
}

void SetWorkArea(const RECT& area) {
  std::lock_guard<std::mutex> lock(g_metricsMutex);
  State().work = area;
}

RECT GetWorkArea() {
  std::lock_guard<std::mutex> lock(g_metricsMutex);
  const Source& s = State();
  if (s.work.right > s.work.left && s.work.bottom > s.work.top) return s.work;
  // By default 1080 - 30 leaves a bottom edge of 1050; the max keeps it from going negative on a
  // very low screen.
  return RECT{0, 0, s.width, std::max(0, s.height - Scaled(30, s.dpi))};
}

void ResetSystemMetrics() {
  std::lock_guard<std::mutex> lock(g_metricsMutex);
  Source& s = State();
  s.width = 1920;
  s.height = 1080;
  s.dpi = 96;
  // Clearing the flags is enough, as the old numbers in fixed are then no longer read.
  s.isFixed.fill(false);
  s.work = RECT{0, 0, 0, 0};
  // The brushes are kept and recoloured, because callers may still hold their handles.
  for (int i = 0; i < COLOR_COUNT; ++i) SetColorLocked(s, i, kDefaultColors[i]);
}

}  // namespace platform::ui
