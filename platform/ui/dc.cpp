/*
 * Implements device contexts: an HDC is the address of a DcData kept in a table of live handles,
 * and CDC is a wrapper that looks this record up again on each call. Drawing methods map logical
 * coordinates to device pixels with Mapper, turn the selected pen, brush, font and modes into
 * plain specs, and pass these to the context's DrawingBackend, which paints. Measuring, mapping
 * and clipping queries work from the record alone and need no backend. Attributes sit in one
 * DcState value, so saving and restoring copies it whole, while the visible region, the backend
 * and the print job live beside it. A printer context draws only between StartPage and EndPage,
 * which in turn need a started document.
 */
#include "platform/ui/dc.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "platform/base/encoding.h"
#include "platform/base/workpool.h"
#include "platform/ui/dcdata.h"
#include "platform/ui/dibformat.h"
#include "platform/ui/internal/fontengine.h"
#include "platform/ui/internal/livehandles.h"
#include "platform/ui/gdiobjectdata.h"
#include "platform/ui/rasterops.h"
#include "platform/ui/sysmetrics.h"

using platform::ui::BlitSource;
using platform::ui::BrushSpec;
using platform::ui::DcData;
using platform::ui::DcState;
using platform::ui::DeviceCaps;
using platform::ui::DrawState;
using platform::ui::PenSpec;
using platform::ui::Region;
using platform::ui::Surface;
using platform::ui::detail::GdiObjectData;
using platform::ui::detail::Lookup;

IMPLEMENT_DYNAMIC(CDC, CObject)

namespace {

platform::ui::detail::LiveHandles<DcData>& LiveDcs() {
  // The table is allocated once and not deleted, so it outlives static destructors: a wrapper
  // destroyed at program exit can still look up and free its context.
  static auto* live = new platform::ui::detail::LiveHandles<DcData>;
  return *live;
}

DcData* DcFromHandle(HDC dc) { return LiveDcs().Find(dc); }

// Ownership passes from the unique_ptr to the handle. From here on the record lives until FreeDc
// gets it back, which DeleteDC does for a handle found in the table.
HDC NewDc(std::unique_ptr<DcData> data) {
  DcData* raw = data.release();
  LiveDcs().Add(raw);
  return reinterpret_cast<HDC>(raw);
}

void FreeDc(DcData* data) {
  // The entry goes before the record does, so the table does not hold a pointer to a deleted
  // context.
  LiveDcs().Remove(data);
  delete data;
}

// Batches of lines with fewer points are mapped to device pixels on the caller's thread.
const size_t kPooledMapping = 65536;

// The 1 x 1 monochrome bitmap every memory context starts with.
HGDIOBJ DefaultBitmap() {
  // Made on first use and then shared by the memory contexts, which therefore begin on the same
  // one-pixel surface until a bitmap of their own is selected.
  static HGDIOBJ bitmap = [] {
    HGDIOBJ handle = ::CreateBitmap(1, 1, 1, 1, nullptr);
    Lookup(handle)->stock = true;
    return handle;
  }();
  return bitmap;
}

// To the nearest integer, halves up, kept within LONG's range. Within the range the floor is the truncation,
// one less where that rounded a negative value up (a call of floor for every point of a line costs more
// than the rest of its mapping).
inline LONG Round(double v) {
  // For example -2.7 gives t = -2.2, which truncates to -2; that is above t, so the result is -3.
  // For -2.5, t is exactly -2.0 and the result stays -2, the upper of the two neighbours.
  const double t = v + 0.5;
  if (t >= -2147483648.0 && t < 2147483648.0) {
    const LONG i = static_cast<LONG>(t);
    return static_cast<double>(i) > t ? i - 1 : i;
  }
  // Reached for values outside LONG's range, where the plain cast above would be undefined.
  // Clamping pins them to the nearest end, so a huge coordinate stays on its own side instead of
  // wrapping round.
  return static_cast<LONG>(std::clamp(std::floor(t), -2147483648.0, 2147483647.0));
}

RECT Normalized(RECT r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

// Rectangles that do not overlap, or only touch, give the zero rectangle rather than one with
// crossed edges, so the caller's test of right against left is enough to detect emptiness.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) return RECT{0, 0, 0, 0};
  return r;
}

// Metric extents of the fixed mapping modes: logical units per HORZSIZE/VERTSIZE millimetres.
SIZE FixedWindowExt(int mode, int horzSize, int vertSize) {
  // Paired with a viewport extent of the device's pixel size, these give the scale of the mode. A
  // device 1920 pixels wide at 96 dpi is 508 mm wide, so MM_LOENGLISH gets 508 * 1000 / 254 = 2000
  // units for 1920 pixels: 100 units, one inch, become 96 pixels. The factors over 254 are units
  // per inch times ten, since an inch is 25.4 mm.
  switch (mode) {
    case MM_LOMETRIC: return SIZE{horzSize * 10, vertSize * 10};
    case MM_HIMETRIC: return SIZE{horzSize * 100, vertSize * 100};
    case MM_LOENGLISH: return SIZE{MulDiv(horzSize, 1000, 254), MulDiv(vertSize, 1000, 254)};
    case MM_HIENGLISH: return SIZE{MulDiv(horzSize, 10000, 254), MulDiv(vertSize, 10000, 254)};
    case MM_TWIPS: return SIZE{MulDiv(horzSize, 14400, 254), MulDiv(vertSize, 14400, 254)};
    default: return SIZE{1, 1};
  }
}

// Derived from the pixel count and the resolution, not from a measured size: 1920 pixels at 96 dpi
// give 1920 * 25.4 / 96 = 508 mm. The fixed mapping modes rely on this, because it makes their
// inches agree with dpiX and dpiY up to the rounding to whole millimetres.
int HorzSize(const DeviceCaps& c) { return static_cast<int>(std::lround(c.width * 25.4 / c.dpiX)); }
int VertSize(const DeviceCaps& c) { return static_cast<int>(std::lround(c.height * 25.4 / c.dpiY)); }

void SelectInto(DcData& d, HGDIOBJ handle);

// Resets the attributes and selects the default objects. The memory flag and the raster backend
// must be set before this call, since SelectInto hands the default bitmap's surface to the raster
// backend only if there is one. Saved states, the visible region and the backend are left alone.
void InitState(DcData& d) {
  d.s = DcState();
  SelectInto(d, GetStockObject(BLACK_PEN));
  SelectInto(d, GetStockObject(WHITE_BRUSH));
  SelectInto(d, GetStockObject(SYSTEM_FONT));
  if (d.memory) SelectInto(d, DefaultBitmap());
}

// Copies what the context needs of the object, so that later changes to the object do not reach it.
void SelectInto(DcData& d, HGDIOBJ handle) {
  // A handle that Lookup does not know changes nothing, so the object selected before stays in
  // force.
  GdiObjectData* data = Lookup(handle);
  if (!data) return;
  switch (data->type) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
      d.s.pen = handle;
      d.s.penDesc = data->pen;
      d.s.extPen = data->type == OBJ_EXTPEN;
      d.s.penBrush = data->brush;
      d.s.penPattern = data->pattern;
      break;
    case OBJ_BRUSH:
      d.s.brush = handle;
      d.s.brushDesc = data->brush;
      d.s.brushPattern = data->pattern;
      break;
    case OBJ_FONT:
      d.s.font = handle;
      d.s.fontDesc = data->font;
      break;
    case OBJ_BITMAP:
      // The state keeps the surface as well as the handle, so a saved state brings its own surface
      // back. The raster backend has to be told at once, or it would go on painting into the
      // bitmap selected before.
      d.s.bitmap = handle;
      d.s.surface = data->bitmap;
      if (d.raster) d.raster->SetSurface(d.s.surface);
      break;
    default: break;
  }
}

// Hands the backend the region it may paint: the application's clip cut down to the visible
// region, or whichever of the two exists, or a null pointer for no limit. The two are kept apart
// in the record and combined only here, so either can change without losing the other. Whoever
// changes the clip, the visible region or the backend must call this afterwards, or painting goes
// on with the old limit.
void ApplyClip(DcData& d) {
  if (!d.backend) return;
  if (d.hasVisible) {
    const Region clip = d.s.hasClip ? d.s.clip.Combine(d.visible, RGN_AND) : d.visible;
    d.backend->SetClip(&clip);
  } else {
    d.backend->SetClip(d.s.hasClip ? &d.s.clip : nullptr);
  }
}

// Converts between logical units and device pixels. It holds a reference to the state, not a copy,
// so it follows later changes of the mapping and must not outlive the state. Device = (logical -
// window origin) * viewport extent / window extent + viewport origin. Both extents must be
// non-zero, which the setters of the extents ensure by refusing zero. A negative extent turns its
// axis round.
struct Mapper {
  const DcState& s;
  double sx() const { return double(s.viewportExt.cx) / s.windowExt.cx; }
  double sy() const { return double(s.viewportExt.cy) / s.windowExt.cy; }
  POINT ToDevice(POINT p) const {
    // Only the scaled distance is rounded; the viewport origin is a whole number of pixels added
    // afterwards. Scrolling by moving that origin therefore shifts every mapped point by the same
    // amount, without one-pixel jitter.
    return POINT{Round((p.x - s.windowOrg.x) * sx()) + s.viewportOrg.x, Round((p.y - s.windowOrg.y) * sy()) + s.viewportOrg.y};
  }
  // ToDevice of n points, the factors taken once; out may be in. A point's x and y as the two lanes of a
  // vector, each rounded as Round rounds within LONG's range; a point with a lane outside it by Round itself.
  void ToDevice(const POINT* in, POINT* out, int n) const {
    const double fx = sx(), fy = sy();
    const POINT window = s.windowOrg, viewport = s.viewportOrg;
    const __m128i origin = _mm_setr_epi32(window.x, window.y, 0, 0), shift = _mm_setr_epi32(viewport.x, viewport.y, 0, 0);
    const __m128d factor = _mm_setr_pd(fx, fy), half = _mm_set1_pd(0.5);
    const __m128d lowest = _mm_set1_pd(-2147483648.0), beyond = _mm_set1_pd(2147483648.0);
    for (int k = 0; k < n; ++k) {
      // Loads eight bytes, so a POINT has to be exactly two 32-bit integers, x first. The point is
      // read completely before its result is stored, which is what lets out be the same array as
      // in.
      const __m128i p = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + k));
      const __m128d t = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_sub_epi32(p, origin)), factor), half);
      // The mask has one bit per lane, so 3 means that both x and y are within range. Outside it
      // the truncating conversion below would yield a fixed invalid value instead of the clamped
      // one Round gives.
      if (_mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(t, lowest), _mm_cmplt_pd(t, beyond))) != 3) {
        out[k] = ToDevice(in[k]);
        continue;
      }
      // Truncated towards zero: one less where that rounded a negative value up (the comparison's -1).
      const __m128i i = _mm_cvttpd_epi32(t);
      // The comparison leaves a 64-bit mask per lane, while the integers to correct are 32 bits
      // wide. The shuffle picks 32-bit elements 0 and 2, one half of each mask, into the two low
      // places, so x and y line up with the values they are added to.
      const __m128i up = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpgt_pd(_mm_cvtepi32_pd(i), t)), 0x08);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_add_epi32(_mm_add_epi32(i, up), shift));
    }
  }
  POINT ToLogical(POINT p) const {
    // Multiplies before dividing, so the intermediate keeps its precision in double. Going to
    // logical units and back need not return the same pixel when a logical unit is larger than a
    // pixel.
    return POINT{Round((p.x - s.viewportOrg.x) * double(s.windowExt.cx) / s.viewportExt.cx) + s.windowOrg.x,
                 Round((p.y - s.viewportOrg.y) * double(s.windowExt.cy) / s.viewportExt.cy) + s.windowOrg.y};
  }
  // Maps two opposite corners and sorts the edges afterwards. The sorting matters in the modes
  // whose y axis points up, where the logical top can land below the logical bottom, and for
  // callers passing negative widths or heights.
  RECT ToDevice(int l, int t, int r, int b) const {
    POINT a = ToDevice(POINT{l, t}), c = ToDevice(POINT{r, b});
    return Normalized(RECT{a.x, a.y, c.x, c.y});
  }
  // Lengths take no origin and lose their sign, so a turned axis still gives a positive width. The
  // result can be 0 for a small length; callers that need at least one pixel raise it themselves.
  int WidthToDevice(int w) const { return Round(std::abs(w * sx())); }
  int HeightToDevice(int h) const { return Round(std::abs(h * sy())); }
  int WidthToLogical(int w) const { return Round(std::abs(w / sx())); }
  int HeightToLogical(int h) const { return Round(std::abs(h / sy())); }
};

}  // namespace

namespace platform::ui {

DeviceCaps ScreenCaps() {
  DeviceCaps caps;
  caps.technology = DT_RASDISPLAY;
  caps.width = GetScreenWidth();
  caps.height = GetScreenHeight();
  caps.dpiX = caps.dpiY = GetScreenDpi();
  caps.bitsPixel = 32;
  return caps;
}

// Limits painting to a part of the device; a null pointer lifts the limit, whereas an empty region
// hides everything. The region is copied. It is not part of the saved state, so SaveDC and
// RestoreDC do not affect it.
BOOL SetVisibleRegion(HDC dc, const Region* visible) {
  DcData* d = DcFromHandle(dc);
  if (!d) return FALSE;
  d->hasVisible = visible != nullptr;
  d->visible = visible ? *visible : Region();
  ApplyClip(*d);
  return TRUE;
}

DcData* DcDataOf(HDC dc) { return DcFromHandle(dc); }

void ApplyDcClip(DcData& d) { ApplyClip(d); }

}  // namespace platform::ui

// Wrappers handed out by CDC::FromHandle, per thread; they never own the context.
struct CDCTemporaries {
  static CDC* Get(HDC dc) {
    if (!dc) return nullptr;
    thread_local std::map<HDC, std::unique_ptr<CDC>> temporaries;
    std::unique_ptr<CDC>& slot = temporaries[dc];
    if (!slot) slot = std::make_unique<CDC>();
    // Set again on each call, since code that got the wrapper earlier may have attached or
    // detached it. A non-null handle that is not in the table still gets a wrapper; its methods
    // then find no record and report failure. Staying unowned keeps the wrapper's destructor from
    // deleting the context when the thread ends.
    slot->m_hDC = slot->m_hAttribDC = dc;
    slot->m_owned = false;
    if (DcData* d = DcFromHandle(dc)) slot->m_bPrinting = d->printer != nullptr;
    return slot.get();
  }
};

CDC::CDC() = default;

CDC::~CDC() {
  if (m_owned) DeleteDC();
}

// Callers must allow for null: the wrapper may hold no handle, or the context may have been
// deleted through its handle or another wrapper.
DcData* CDC::Data() const { return DcFromHandle(m_hDC); }

CDC* CDC::FromHandle(HDC dc) { return CDCTemporaries::Get(dc); }

// Takes ownership: the destructor will delete the context unless Detach is called first. Use
// FromHandle for a context that belongs to someone else.
BOOL CDC::Attach(HDC dc) {
  if (!dc) return FALSE;
  m_hDC = m_hAttribDC = dc;
  m_owned = true;
  DcData* d = Data();
  m_bPrinting = d && d->printer != nullptr;
  return TRUE;
}

HDC CDC::Detach() {
  HDC dc = m_hDC;
  m_hDC = m_hAttribDC = nullptr;
  m_owned = false;
  return dc;
}

// Passing no context asks for one compatible with the screen. On failure the wrapper is left as it
// was.
BOOL CDC::CreateCompatibleDC(CDC* dc) {
  HDC handle = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
  return handle ? Attach(handle) : FALSE;
}

HDC CreateCompatibleDC(HDC dc) {
  DcData* reference = DcFromHandle(dc);
  if (dc && !reference) return nullptr;
  auto data = std::make_unique<DcData>();
  data->caps = reference ? reference->caps : platform::ui::ScreenCaps();
  data->memory = true;
  // The backend starts without a surface and gets one from InitState, which selects the default
  // bitmap. Hence the order: memory flag and raster backend first, InitState second. The same
  // object is held twice, as the backend that draws and as the raster that takes new surfaces.
  data->raster = std::make_shared<platform::ui::RasterBackend>(nullptr);
  data->backend = data->raster;
  InitState(*data);
  return NewDc(std::move(data));
}

BOOL DeleteDC(HDC dc) {
  DcData* data = DcFromHandle(dc);
  if (!data) return FALSE;
  // A job still running is abandoned rather than ended, and this has to happen while the record
  // still holds the printer.
  if (data->printer && data->printing) data->printer->AbortDoc();
  FreeDc(data);
  return TRUE;
}

BOOL CDC::CreateDC(LPCSTR driverName, LPCSTR deviceName, LPCSTR output, const void* initData) {
  auto data = std::make_unique<DcData>();
  // A display context gets the screen's measures but no backend, so it serves for mapping and for
  // measuring text, while drawing calls on it fail. Any other driver name, or none, opens a
  // printer; if that fails, the wrapper is not touched.
  if (driverName && platform::CompareNoCase1252(driverName, "DISPLAY") == 0) {
    data->caps = platform::ui::ScreenCaps();
  } else {
    data->printer = platform::ui::OpenPrinterDevice(deviceName, output, static_cast<const DEVMODE*>(initData));
    if (!data->printer) return FALSE;
    data->caps = data->printer->Caps();
    data->backend = data->printer;
  }
  InitState(*data);
  const bool printer = data->printer != nullptr;
  Attach(NewDc(std::move(data)));
  m_bPrinting = printer;
  return TRUE;
}

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  // Detach empties the wrapper before the context is deleted, so the destructor does not delete it
  // a second time.
  const BOOL ok = ::DeleteDC(Detach());
  return ok;
}

// Directs the drawing of this context to another backend, creating a context first if the wrapper
// has none. The mapping is not recomputed for the new caps, so a mode whose extents depend on the
// device should be set afterwards.
void CDC::AttachBackend(std::shared_ptr<platform::ui::DrawingBackend> backend, const DeviceCaps& caps) {
  if (!m_hDC) {
    auto data = std::make_unique<DcData>();
    InitState(*data);
    Attach(NewDc(std::move(data)));
  }
  DcData* d = Data();
  d->backend = std::move(backend);
  d->caps = caps;
  // Without this, selecting a bitmap or restoring a state would still hand surfaces to the earlier
  // raster backend. The clip has to be applied again because the new backend has not been given
  // it.
  d->raster.reset();
  ApplyClip(*d);
}

platform::ui::DrawingBackend* CDC::GetBackend() const {
  DcData* d = Data();
  return d ? d->backend.get() : nullptr;
}

int GetDeviceCaps(HDC dc, int index) {
  DcData* d = DcFromHandle(dc);
  if (!d) return 0;
  const DeviceCaps& c = d->caps;
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return c.technology;
    case HORZSIZE: return HorzSize(c);
    case VERTSIZE: return VertSize(c);
    case HORZRES: return c.width;
    case VERTRES: return c.height;
    case LOGPIXELSX: return c.dpiX;
    case LOGPIXELSY: return c.dpiY;
    case BITSPIXEL: return c.bitsPixel;  // the device's, also for memory contexts, whatever bitmap they hold
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case NUMBRUSHES: case NUMPENS: return -1;
    case NUMFONTS: return 0;
    case SIZEPALETTE: return 0;
    case ASPECTX: case ASPECTY: return 36;
    case ASPECTXY: return 51;
    // Paper size and unprintable margins exist only for printers; other devices report 0, so
    // callers can use the values without asking for the technology first.
    case PHYSICALWIDTH: return c.technology == DT_RASPRINTER ? c.physicalWidth : 0;
    case PHYSICALHEIGHT: return c.technology == DT_RASPRINTER ? c.physicalHeight : 0;
    case PHYSICALOFFSETX: return c.technology == DT_RASPRINTER ? c.offsetX : 0;
    case PHYSICALOFFSETY: return c.technology == DT_RASPRINTER ? c.offsetY : 0;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    default: return 0;
  }
}

int CDC::GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  return CDC::FromHandle(dc) ? CDC::FromHandle(dc)->SelectObject(object) : nullptr;
}

// ---- state ----

int CDC::SaveDC() {
  DcData* d = Data();
  if (!d) return 0;
  // The number returned is the depth of the stack after the push, so the first save gives 1.
  // RestoreDC takes the same number back.
  d->saved.push_back(d->s);
  return static_cast<int>(d->saved.size());
}

BOOL CDC::RestoreDC(int savedDC) {
  DcData* d = Data();
  if (!d || savedDC == 0) return FALSE;
  const int count = static_cast<int>(d->saved.size());
  // Positive numbers name a level, negative ones count back from the newest. With three states
  // saved, 1 gives index 0, the oldest, and -1 gives index 2, the newest; 4 and -4 fall outside
  // and fail.
  const int index = savedDC < 0 ? count + savedDC : savedDC - 1;
  if (index < 0 || index >= count) return FALSE;
  d->s = d->saved[static_cast<size_t>(index)];
  // Drops the restored state and those saved after it, so a level can be restored only once. The
  // copy above must come first, because shrinking the vector destroys its source.
  d->saved.resize(static_cast<size_t>(index));
  // The saved state may hold another bitmap and another clip than the ones in force, and the
  // backend keeps its own idea of both. The visible region was not saved, so ApplyClip combines
  // the restored clip with the current one.
  if (d->raster) d->raster->SetSurface(d->s.surface);
  ApplyClip(*d);
  return TRUE;
}

// ---- mapping ----

static void FixIsotropic(DcData& d) {
  DcState& s = d.s;
  if (s.mapMode != MM_ISOTROPIC) return;
  // Physical length of one logical unit along each axis; the longer one is shrunk to the shorter.
  const double xdim = std::fabs(double(s.viewportExt.cx) / (double(s.windowExt.cx) * d.caps.dpiX));
  const double ydim = std::fabs(double(s.viewportExt.cy) / (double(s.windowExt.cy) * d.caps.dpiY));
  // With a window of 100 x 100, a viewport of 200 x 100 and equal resolutions, a unit is twice as
  // long in x as in y, so the viewport becomes 100 x 100. Only the viewport extent is altered, and
  // only ever made smaller.
  if (xdim > ydim) {
    const LONG sign = s.viewportExt.cx < 0 ? -1 : 1;
    s.viewportExt.cx = Round(s.viewportExt.cx * ydim / xdim);
    // Rounding could bring a very small extent to 0, which ToLogical would then divide by. One
    // pixel with the old sign keeps the mapping invertible and the axis pointing the same way.
    if (s.viewportExt.cx == 0) s.viewportExt.cx = sign;
  } else if (ydim > xdim) {
    const LONG sign = s.viewportExt.cy < 0 ? -1 : 1;
    s.viewportExt.cy = Round(s.viewportExt.cy * xdim / ydim);
    if (s.viewportExt.cy == 0) s.viewportExt.cy = sign;
  }
}

int CDC::SetMapMode(int mapMode) {
  DcData* d = Data();
  if (!d || mapMode < MM_TEXT || mapMode > MM_ANISOTROPIC) return 0;
  DcState& s = d->s;
  const int previous = s.mapMode;
  // Setting the current mode again is therefore not a way to reset its extents. The return value 0
  // is left for a missing context or an unknown mode, as the modes themselves start at MM_TEXT.
  if (mapMode == previous) return previous;  // the extents stay as they were set
  const int horz = HorzSize(d->caps), vert = VertSize(d->caps);
  switch (mapMode) {
    case MM_TEXT:
      s.windowExt = SIZE{1, 1};
      s.viewportExt = SIZE{1, 1};
      break;
    case MM_ANISOTROPIC:
      break;  // keeps the extents of the mode before
    case MM_ISOTROPIC:
      // Starts from the extents of MM_LOMETRIC.
      s.windowExt = FixedWindowExt(MM_LOMETRIC, horz, vert);
      s.viewportExt = SIZE{d->caps.width, -d->caps.height};
      break;
    default:
      s.windowExt = FixedWindowExt(mapMode, horz, vert);
      // The negative height makes logical y grow upwards. With both origins at 0, the visible part
      // of the device then lies at negative y. The origins themselves are not changed by a new
      // mode.
      s.viewportExt = SIZE{d->caps.width, -d->caps.height};
      break;
  }
  s.mapMode = mapMode;
  return previous;
}

int CDC::GetMapMode() const { return Data() ? Data()->s.mapMode : 0; }

CPoint CDC::SetWindowOrg(int x, int y) {
  DcData* d = Data();
  if (!d) return CPoint();
  CPoint previous(d->s.windowOrg);
  d->s.windowOrg = POINT{x, y};
  return previous;
}

CPoint CDC::GetWindowOrg() const { return Data() ? CPoint(Data()->s.windowOrg) : CPoint(); }

CPoint CDC::OffsetWindowOrg(int width, int height) {
  CPoint origin = GetWindowOrg();
  return SetWindowOrg(origin.x + width, origin.y + height);
}

CSize CDC::SetWindowExt(int cx, int cy) {
  DcData* d = Data();
  if (!d) return CSize();
  CSize previous(d->s.windowExt);
  // Only the scalable modes have extents of their own; zero extents are refused.
  if ((d->s.mapMode != MM_ISOTROPIC && d->s.mapMode != MM_ANISOTROPIC) || cx == 0 || cy == 0) return previous;
  d->s.windowExt = SIZE{cx, cy};
  // In MM_ISOTROPIC this may shrink the viewport for good, so the order of calls counts. After a
  // window of 100 x 100 and a viewport of 200 x 100 the viewport is 100 x 100; a window of 200 x
  // 100 set next makes it 100 x 50, whereas setting that window first would have kept 200 x 100.
  FixIsotropic(*d);
  return previous;
}

CSize CDC::GetWindowExt() const { return Data() ? CSize(Data()->s.windowExt) : CSize(); }

// Returns the extent from before the scaling. The new one goes through SetWindowExt and so obeys
// the same rules: no effect in the fixed modes, none if a scaled value comes out as 0, and a new
// fit in MM_ISOTROPIC.
CSize CDC::ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom) {
  CSize ext = GetWindowExt();
  if (xDenom == 0 || yDenom == 0) return ext;
  SetWindowExt(MulDiv(ext.cx, xNum, xDenom), MulDiv(ext.cy, yNum, yDenom));
  return ext;
}

CPoint CDC::SetViewportOrg(int x, int y) {
  DcData* d = Data();
  if (!d) return CPoint();
  CPoint previous(d->s.viewportOrg);
  d->s.viewportOrg = POINT{x, y};
  return previous;
}

CPoint CDC::GetViewportOrg() const { return Data() ? CPoint(Data()->s.viewportOrg) : CPoint(); }

CPoint CDC::OffsetViewportOrg(int width, int height) {
  CPoint origin = GetViewportOrg();
  return SetViewportOrg(origin.x + width, origin.y + height);
}

CSize CDC::SetViewportExt(int cx, int cy) {
  DcData* d = Data();
  if (!d) return CSize();
  CSize previous(d->s.viewportExt);
  if ((d->s.mapMode != MM_ISOTROPIC && d->s.mapMode != MM_ANISOTROPIC) || cx == 0 || cy == 0) return previous;
  d->s.viewportExt = SIZE{cx, cy};
  FixIsotropic(*d);
  return previous;
}

CSize CDC::GetViewportExt() const { return Data() ? CSize(Data()->s.viewportExt) : CSize(); }

CSize CDC::ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom) {
  CSize ext = GetViewportExt();
  if (xDenom == 0 || yDenom == 0) return ext;
  SetViewportExt(MulDiv(ext.cx, xNum, xDenom), MulDiv(ext.cy, yNum, yDenom));
  return ext;
}

void CDC::LPtoDP(LPPOINT points, int count) const {
  DcData* d = Data();
  if (!d || !points) return;
  Mapper{d->s}.ToDevice(points, points, count);
}

void CDC::DPtoLP(LPPOINT points, int count) const {
  DcData* d = Data();
  if (!d || !points) return;
  Mapper m{d->s};
  for (int i = 0; i < count; ++i) points[i] = m.ToLogical(points[i]);
}

void CDC::LPtoDP(LPSIZE size) const {
  DcData* d = Data();
  if (!d || !size) return;
  // A size is a distance, so the origins play no part, and the absolute extents keep its sign in
  // modes whose y axis points up. MulDiv multiplies in 64 bits and rounds to the nearest.
  size->cx = MulDiv(size->cx, std::abs(d->s.viewportExt.cx), std::abs(d->s.windowExt.cx));
  size->cy = MulDiv(size->cy, std::abs(d->s.viewportExt.cy), std::abs(d->s.windowExt.cy));
}

void CDC::DPtoLP(LPSIZE size) const {
  DcData* d = Data();
  if (!d || !size) return;
  size->cx = MulDiv(size->cx, std::abs(d->s.windowExt.cx), std::abs(d->s.viewportExt.cx));
  size->cy = MulDiv(size->cy, std::abs(d->s.windowExt.cy), std::abs(d->s.viewportExt.cy));
}

void CDC::HIMETRICtoLP(LPSIZE size) const {
  if (!size) return;
  // 2540 hundredths of a millimetre make an inch, so this first step gives device pixels, which
  // DPtoLP then turns into logical units. At 96 dpi, 2540 becomes 96 pixels; in MM_TEXT that is
  // also the logical size.
  size->cx = MulDiv(size->cx, GetDeviceCaps(LOGPIXELSX), 2540);
  size->cy = MulDiv(size->cy, GetDeviceCaps(LOGPIXELSY), 2540);
  DPtoLP(size);
}

void CDC::LPtoHIMETRIC(LPSIZE size) const {
  if (!size) return;
  LPtoDP(size);
  size->cx = MulDiv(size->cx, 2540, GetDeviceCaps(LOGPIXELSX));
  size->cy = MulDiv(size->cy, 2540, GetDeviceCaps(LOGPIXELSY));
}

// ---- objects ----

HGDIOBJ CDC::SelectObject(HGDIOBJ object) {
  DcData* d = Data();
  GdiObjectData* data = Lookup(object);
  if (!d || !data) return nullptr;
  // Returns the handle replaced, read before SelectInto overwrites it, so the caller can select it
  // back. Null means failure and leaves the context as it was.
  HGDIOBJ previous = nullptr;
  switch (data->type) {
    case OBJ_PEN: case OBJ_EXTPEN: previous = d->s.pen; break;
    case OBJ_BRUSH: previous = d->s.brush; break;
    case OBJ_FONT: previous = d->s.font; break;
    case OBJ_BITMAP:
      // Only memory contexts hold bitmaps.
      if (!d->memory) return nullptr;
      previous = d->s.bitmap;
      break;
    case OBJ_REGION: {
      CRgn* region = CRgn::FromHandle(static_cast<HRGN>(object));
      // For regions the result is not a handle but the complexity code from SelectClipRgn, carried
      // in the pointer type. It must not be selected back or deleted.
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(region)));
    }
    default: return nullptr;
  }
  SelectInto(*d, object);
  return previous;
}

CPen* CDC::SelectObject(CPen* pen) { return CPen::FromHandle(static_cast<HPEN>(SelectObject(pen ? pen->m_hObject : nullptr))); }
CBrush* CDC::SelectObject(CBrush* brush) {
  return CBrush::FromHandle(static_cast<HBRUSH>(SelectObject(brush ? brush->m_hObject : nullptr)));
}
CFont* CDC::SelectObject(CFont* font) { return CFont::FromHandle(static_cast<HFONT>(SelectObject(font ? font->m_hObject : nullptr))); }
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  return CBitmap::FromHandle(static_cast<HBITMAP>(SelectObject(bitmap ? bitmap->m_hObject : nullptr)));
}
CGdiObject* CDC::SelectObject(CGdiObject* object) {
  return CGdiObject::FromHandle(SelectObject(object ? object->m_hObject : nullptr));
}
// The typed overloads wrap the previous handle in a temporary object. The wrappers' own lifetime
// does not matter to the context, which holds the handle and a copy of the description.
CGdiObject* CDC::SelectStockObject(int index) { return CGdiObject::FromHandle(SelectObject(GetStockObject(index))); }

CPen* CDC::GetCurrentPen() const { return Data() ? CPen::FromHandle(static_cast<HPEN>(Data()->s.pen)) : nullptr; }
CBrush* CDC::GetCurrentBrush() const { return Data() ? CBrush::FromHandle(static_cast<HBRUSH>(Data()->s.brush)) : nullptr; }
CFont* CDC::GetCurrentFont() const { return Data() ? CFont::FromHandle(static_cast<HFONT>(Data()->s.font)) : nullptr; }
CBitmap* CDC::GetCurrentBitmap() const {
  return Data() ? CBitmap::FromHandle(static_cast<HBITMAP>(Data()->s.bitmap)) : nullptr;
}

// ---- attributes ----

#define QM_DC_ATTRIBUTE(Type, Set, Get, field, fail)  \
  Type CDC::Set(Type value) {                          \
    DcData* d = Data();                                \
    if (!d) return fail;                               \
    Type previous = d->s.field;                        \
    d->s.field = value;                                \
    return previous;                                   \
  }                                                    \
  Type CDC::Get() const { return Data() ? Data()->s.field : fail; }

// The first macro makes a setter that stores the value unchecked and returns the one before, and a
// getter; both return the given failure value without a context. The second does the same for
// modes but refuses values outside the given range with 0 and leaves the mode unchanged.
QM_DC_ATTRIBUTE(COLORREF, SetTextColor, GetTextColor, textColor, CLR_INVALID)
QM_DC_ATTRIBUTE(COLORREF, SetBkColor, GetBkColor, bkColor, CLR_INVALID)
QM_DC_ATTRIBUTE(UINT, SetTextAlign, GetTextAlign, textAlign, GDI_ERROR)
QM_DC_ATTRIBUTE(int, SetTextCharacterExtra, GetTextCharacterExtra, charExtra, 0)
#undef QM_DC_ATTRIBUTE

#define QM_DC_MODE(Set, Get, field, low, high)        \
  int CDC::Set(int value) {                          \
    DcData* d = Data();                              \
    if (!d || value < (low) || value > (high)) return 0; \
    int previous = d->s.field;                       \
    d->s.field = value;                              \
    return previous;                                 \
  }                                                  \
  int CDC::Get() const { return Data() ? Data()->s.field : 0; }

QM_DC_MODE(SetBkMode, GetBkMode, bkMode, TRANSPARENT, OPAQUE)
QM_DC_MODE(SetROP2, GetROP2, rop2, R2_BLACK, R2_WHITE)
QM_DC_MODE(SetPolyFillMode, GetPolyFillMode, polyFillMode, ALTERNATE, WINDING)
QM_DC_MODE(SetStretchBltMode, GetStretchBltMode, stretchMode, BLACKONWHITE, HALFTONE)
QM_DC_MODE(SetArcDirection, GetArcDirection, arcDirection, AD_COUNTERCLOCKWISE, AD_CLOCKWISE)
#undef QM_DC_MODE

// ---- clipping ----

static Region DeviceBounds(const DcData& d) {
  if (d.hasVisible) return d.visible;
  if (d.memory && d.s.surface) return Region(RECT{0, 0, d.s.surface->width, d.s.surface->height});
  return Region(RECT{0, 0, d.caps.width, d.caps.height});
}

// A region in a preview's screen units as the printer pixels it covers: each edge goes to the first
// printer pixel whose screen pixel lies on or after it, so that the region comes back to the screen as
// given (exactly while a printer pixel is at most a screen pixel).
static Region FromPreviewOutput(const DcData& d, const Region& screen) {
  const DcData::OutputScale& o = d.output;
  auto back = [&](LONG v, LONG offset) {
    // The division rounds up for either sign, given a positive num. With num 3, den 10 and offset
    // 10, edge 11 gives n = 10 and q = 12 / 3 = 4: printer pixel 4 lies at 1.2 on the screen,
    // pixel 3 still at 0.9. Widening to 64 bits before the product avoids overflow.
    const long long n = (static_cast<long long>(v) - offset) * o.den;
    const long long q = n >= 0 ? (n + o.num - 1) / o.num : -((-n) / o.num);
    // Half the integer range is kept free, so that the width between two clamped edges still fits
    // in 32 bits.
    return static_cast<LONG>(std::clamp<long long>(q, INT32_MIN / 2, INT32_MAX / 2));
  };
  Region printer;
  for (const RECT& r : screen.Rects()) {
    const RECT p{back(r.left, o.offset.x), back(r.top, o.offset.y), back(r.right, o.offset.x), back(r.bottom, o.offset.y)};
    // A rectangle that covers no whole printer step collapses to nothing and is left out.
    if (p.right > p.left && p.bottom > p.top) printer = printer.Combine(Region(p), RGN_OR);
  }
  return printer;
}

int CDC::SelectClipRgn(CRgn* region) { return SelectClipRgn(region, RGN_COPY); }

int CDC::SelectClipRgn(CRgn* region, int mode) {
  DcData* d = Data();
  if (!d) return ERROR;
  // The region is taken in device units and is not mapped, unlike the rectangles of
  // IntersectClipRect and ExcludeClipRect. Its contents are copied, so the caller may change or
  // delete the object afterwards.
  GdiObjectData* data = region ? Lookup(region->m_hObject) : nullptr;
  Region selected = data ? data->region : Region();
  if (data && d->previewOutput) selected = FromPreviewOutput(*d, selected);
  if (mode == RGN_COPY) {
    // A null region in copy mode removes the clip altogether. That differs from an empty region,
    // which sets a clip that lets nothing through.
    d->s.hasClip = data != nullptr;
    d->s.clip = selected;
  } else {
    if (!data) return ERROR;
    // The combining modes need something to start from; without a clip that is the whole paintable
    // area. RGN_DIFF, for instance, then leaves the device less the region.
    const Region current = d->s.hasClip ? d->s.clip : DeviceBounds(*d);
    d->s.clip = current.Combine(selected, mode);
    d->s.hasClip = true;
  }
  ApplyClip(*d);
  // The code returned describes what can really be painted, the clip within the device bounds,
  // whereas the stored clip keeps parts that lie outside them.
  return d->s.hasClip ? d->s.clip.Combine(DeviceBounds(*d), RGN_AND).Complexity() : SIMPLEREGION;
}

int CDC::IntersectClipRect(int x1, int y1, int x2, int y2) {
  DcData* d = Data();
  if (!d) return ERROR;
  const Region rect(Mapper{d->s}.ToDevice(x1, y1, x2, y2));
  // Without an earlier clip the rectangle itself becomes the clip; it is not cut to the device
  // here, since the backend gets the intersection with the visible region from ApplyClip.
  d->s.clip = d->s.hasClip ? d->s.clip.Combine(rect, RGN_AND) : rect;
  d->s.hasClip = true;
  ApplyClip(*d);
  return d->s.clip.Complexity();
}

int CDC::ExcludeClipRect(int x1, int y1, int x2, int y2) {
  DcData* d = Data();
  if (!d) return ERROR;
  const Region rect(Mapper{d->s}.ToDevice(x1, y1, x2, y2));
  // Removing a rectangle needs a region to remove it from, so a context without a clip starts from
  // its device bounds. The result is fixed to those bounds from then on, even if the visible
  // region grows later.
  d->s.clip = (d->s.hasClip ? d->s.clip : DeviceBounds(*d)).Combine(rect, RGN_DIFF);
  d->s.hasClip = true;
  ApplyClip(*d);
  return d->s.clip.Complexity();
}

int CDC::OffsetClipRgn(int x, int y) {
  DcData* d = Data();
  if (!d) return ERROR;
  if (!d->s.hasClip) return SIMPLEREGION;
  Mapper m{d->s};
  // The scales keep their sign, so a positive y moves the clip up the device in modes whose y axis
  // points up. Only the distance is mapped, without the origins. With no clip there is nothing to
  // move, and the call succeeds.
  d->s.clip.Offset(Round(x * m.sx()), Round(y * m.sy()));
  ApplyClip(*d);
  return d->s.clip.Complexity();
}

int CDC::GetClipBox(LPRECT rect) const {
  DcData* d = Data();
  if (!d || !rect) return ERROR;
  const Region visible = d->s.hasClip ? d->s.clip.Combine(DeviceBounds(*d), RGN_AND) : DeviceBounds(*d);
  // The box is the bounds of the paintable area, found in pixels and converted last, so it depends
  // on the current mapping. Sorting the edges gives top <= bottom even where logical y grows
  // upwards.
  RECT box = visible.Bounds();
  Mapper m{d->s};
  POINT a = m.ToLogical(POINT{box.left, box.top}), b = m.ToLogical(POINT{box.right, box.bottom});
  *rect = Normalized(RECT{a.x, a.y, b.x, b.y});
  return visible.Complexity();
}

BOOL CDC::PtVisible(int x, int y) const {
  DcData* d = Data();
  if (!d) return FALSE;
  POINT p = Mapper{d->s}.ToDevice(POINT{x, y});
  return DeviceBounds(*d).Contains(p.x, p.y) && (!d->s.hasClip || d->s.clip.Contains(p.x, p.y));
}

BOOL CDC::RectVisible(LPCRECT rect) const {
  DcData* d = Data();
  if (!d || !rect) return FALSE;
  Region visible = d->s.hasClip ? d->s.clip.Combine(DeviceBounds(*d), RGN_AND) : DeviceBounds(*d);
  return !visible.Combine(Region(Mapper{d->s}.ToDevice(rect->left, rect->top, rect->right, rect->bottom)), RGN_AND).IsEmpty();
}

// ---- drawing helpers ----

namespace {

// Gathers the modes a backend needs for one operation. Callers that must ignore the drawing mode,
// such as FillRect, overwrite rop2 in their copy; the context's own state is not affected. The op
// string names the call the drawing came from.
DrawState StateOf(const DcState& s, const char* op) {
  DrawState state;
  state.op = op;
  state.rop2 = s.rop2;
  state.bkMode = s.bkMode;
  state.bkColor = s.bkColor;
  state.textColor = s.textColor;
  state.polyFillMode = s.polyFillMode;
  state.stretchMode = s.stretchMode;
  return state;
}

PenSpec PenOf(const DcState& s) {
  PenSpec pen;
  const DWORD style = s.penDesc.lopnStyle;
  pen.style = static_cast<int>(style & PS_STYLE_MASK);
  pen.color = s.penDesc.lopnColor;
  const bool geometric = s.extPen && (style & PS_TYPE_MASK) == PS_GEOMETRIC;
  const bool cosmetic = s.extPen && !geometric;
  const int logicalWidth = s.penDesc.lopnWidth.x;
  // Widths are logical and scaled by the horizontal factor only. Width 0 and cosmetic pens give
  // one pixel whatever the mapping, and a scaled width does not fall below one: width 2 at a scale
  // of 0.1 rounds to 0 and is raised to 1.
  pen.width = cosmetic || logicalWidth <= 0 ? 1 : std::max(1, Mapper{s}.WidthToDevice(logicalWidth));
  pen.geometric = geometric;
  if (s.extPen) {
    pen.endCap = style & PS_ENDCAP_MASK;
    pen.join = style & PS_JOIN_MASK;
  }
  pen.brush.color = pen.color;
  if (geometric) {
    pen.brush.style = s.penBrush.lbStyle;
    pen.brush.hatch = static_cast<int>(s.penBrush.lbHatch);
    pen.brush.pattern = s.penPattern;
  }
  // Pens from CreatePen draw styles only one pixel wide; wider ones are solid.
  if (pen.style == PS_INSIDEFRAME || (pen.width > 1 && !geometric && pen.style != PS_NULL)) pen.style = PS_SOLID;
  return pen;
}

BrushSpec BrushOf(const DcState& s) {
  BrushSpec brush;
  brush.style = s.brushDesc.lbStyle;
  brush.color = s.brushDesc.lbColor;
  brush.hatch = static_cast<int>(s.brushDesc.lbHatch);
  brush.pattern = s.brushPattern;
  return brush;
}

BrushSpec SolidBrush(COLORREF color) {
  BrushSpec brush;
  brush.style = BS_SOLID;
  brush.color = color & 0xFFFFFF;
  return brush;
}

BrushSpec BrushFromHandle(HGDIOBJ handle) {
  BrushSpec brush;
  // The result stays a null brush when the handle is unknown or belongs to another kind of object,
  // so a fill gets a valid description in that case too.
  brush.style = BS_NULL;
  GdiObjectData* data = Lookup(handle);
  if (!data || data->type != OBJ_BRUSH) return brush;
  brush.style = data->brush.lbStyle;
  brush.color = data->brush.lbColor;
  brush.hatch = static_cast<int>(data->brush.lbHatch);
  brush.pattern = data->pattern;
  return brush;
}

// The common test before drawing. A printer context takes output only while a page is open; other
// contexts need just a backend, which a plain display context does not have.
bool Drawable(const DcData* d) { return d && d->backend && (!d->printer || d->inPage); }

// Points of the ellipse inscribed in the device rectangle, from angle a0 through a1 (radians,
// counter-clockwise as seen on the screen), both ends included.
std::vector<POINT> EllipseArc(const RECT& r, double a0, double a1) {
  // The rectangle excludes its right and bottom edges, hence the -1: one from 0 to 11 has its
  // centre at 5 and a radius of 5, so the points run from pixel 0 to pixel 10.
  const double cx = (r.left + r.right - 1) / 2.0, cy = (r.top + r.bottom - 1) / 2.0;
  const double rx = (r.right - r.left - 1) / 2.0, ry = (r.bottom - r.top - 1) / 2.0;
  const double span = std::fabs(a1 - a0);
  // The number of steps grows with the arc's length in pixels, within 8 to 4096. The full circle
  // of radius 5 gets 10 * 6.28 / 2 = 31, plus 8, so 39 steps. Neighbouring steps that round to the
  // same pixel are merged below, so the result can be as short as one point.
  const int n = std::clamp(static_cast<int>((rx + ry) * span / 2) + 8, 8, 4096);
  std::vector<POINT> points;
  points.reserve(static_cast<size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const double a = a0 + (a1 - a0) * i / n;
    // The sine is subtracted because device y grows downwards; this is what makes increasing
    // angles run counter-clockwise on the screen.
    POINT p{Round(cx + rx * std::cos(a)), Round(cy - ry * std::sin(a))};
    if (points.empty() || points.back().x != p.x || points.back().y != p.y) points.push_back(p);
  }
  return points;
}

}  // namespace

// ---- lines and shapes ----

CPoint CDC::MoveTo(int x, int y) {
  DcData* d = Data();
  if (!d) return CPoint();
  CPoint previous(d->s.current);
  d->s.current = POINT{x, y};
  return previous;
}

CPoint CDC::GetCurrentPosition() const { return Data() ? CPoint(Data()->s.current) : CPoint(); }

BOOL CDC::LineTo(int x, int y) {
  DcData* d = Data();
  if (!d) return FALSE;
  Mapper m{d->s};
  POINT points[2] = {m.ToDevice(d->s.current), m.ToDevice(POINT{x, y})};
  // The position moves before the test for a drawable context, so a path of LineTo calls keeps its
  // place even while nothing can be painted. Both ends are mapped first, as the old position is
  // needed for the start.
  d->s.current = POINT{x, y};
  if (!Drawable(d)) return FALSE;
  const PenSpec pen = PenOf(d->s);
  if (pen.style != PS_NULL) d->backend->Polyline(points, 2, pen, StateOf(d->s, "LineTo"));
  return TRUE;
}

BOOL CDC::Polyline(const POINT* points, int count) {
  DcData* d = Data();
  if (!Drawable(d) || !points || count < 2) return FALSE;
  Mapper m{d->s};
  std::vector<POINT> device(points, points + count);
  for (POINT& p : device) p = m.ToDevice(p);
  const PenSpec pen = PenOf(d->s);
  if (pen.style != PS_NULL) d->backend->Polyline(device.data(), count, pen, StateOf(d->s, "Polyline"));
  return TRUE;
}

// Draws many lines, each in its own pen if pens gives one and otherwise in the current pen, with
// one call to the backend. It works in three steps: collect the usable lines and their pens, place
// them in one buffer of device points, then map them, in parallel for large batches. Lines without
// points, with fewer than two, or with a null pen are skipped.
BOOL CDC::Polylines(const POINT* const* lines, const int* counts, CPen* const* pens, int n) {
  DcData* d = Data();
  if (!Drawable(d) || !lines || !counts || n <= 0) return FALSE;
  const PenSpec current = PenOf(d->s);
  std::vector<platform::ui::DrawingBackend::PolylineItem> items;
  std::vector<const POINT*> logical;
  items.reserve(static_cast<size_t>(n));
  logical.reserve(static_cast<size_t>(n));
  size_t total = 0;
  // The pen of the line before, taken once for a run of lines in one pen.
  CPen* taken = nullptr;
  PenSpec takenSpec = current;
  for (int i = 0; i < n; ++i) {
    if (!lines[i] || counts[i] < 2) continue;
    PenSpec pen = current;
    if (pens && pens[i]) {
      // Pens are compared by address, so only neighbouring lines share the work: the sequence A A
      // B A resolves a pen three times. Each resolution selects the pen for a moment, because
      // PenOf reads it from the state and scales its width by the current mapping.
      if (pens[i] != taken) {
        const HGDIOBJ old = d->s.pen;
        if (SelectObject(pens[i]->m_hObject)) {
          takenSpec = PenOf(d->s);
          SelectInto(*d, old);
        } else {
          takenSpec = current;
        }
        taken = pens[i];
      }
      pen = takenSpec;
    }
    if (pen.style == PS_NULL) continue;
    items.push_back({nullptr, counts[i], pen});
    logical.push_back(lines[i]);
    total += static_cast<size_t>(counts[i]);
  }
  // The device points of all lines in one buffer kept for the next batch of this thread.
  thread_local std::vector<POINT> device;
  // The buffer gets its full size before pointers into it are taken; resizing after that could
  // move it and leave the items dangling.
  device.resize(total);
  size_t at = 0;
  for (platform::ui::DrawingBackend::PolylineItem& item : items) {
    item.points = device.data() + at;
    at += static_cast<size_t>(item.count);
  }
  const Mapper m{d->s};
  // Each item writes only its own stretch of the buffer and reads the shared mapping, so items can
  // be mapped in any order and at the same time. The lambda goes through the stored pointers, not
  // through the thread-local buffer, which on a pool thread would be a different one.
  const auto map = [&](size_t i) { m.ToDevice(logical[i], const_cast<POINT*>(items[i].points), items[i].count); };
  // Few points are mapped on this thread: handing them to the pool costs more than mapping them.
  if (total < kPooledMapping) {
    for (size_t i = 0; i < items.size(); ++i) map(i);
  } else {
    platform::WorkPool::Shared().For(items.size(), map);
  }
  if (!items.empty()) d->backend->Polylines(items.data(), static_cast<int>(items.size()), StateOf(d->s, "Polyline"));
  return TRUE;
}

BOOL CDC::PolyPolyline(const POINT* points, const DWORD* counts, int polylines) {
  DcData* d = Data();
  if (!Drawable(d) || !points || !counts || polylines <= 0) return FALSE;
  Mapper m{d->s};
  const PenSpec pen = PenOf(d->s);
  size_t start = 0;
  for (int i = 0; i < polylines; ++i) {
    std::vector<POINT> device(points + start, points + start + counts[i]);
    for (POINT& p : device) p = m.ToDevice(p);
    // A line of one point draws nothing, but its points still count towards the start of the next
    // one.
    if (pen.style != PS_NULL && device.size() >= 2)
      d->backend->Polyline(device.data(), static_cast<int>(device.size()), pen, StateOf(d->s, "PolyPolyline"));
    start += counts[i];
  }
  return TRUE;
}

// Fills a device outline with the brush and draws it closed with the pen.
static void FillAndFrame(DcData* d, std::vector<POINT> outline, const char* op) {
  if (outline.size() < 2) return;
  const DrawState state = StateOf(d->s, op);
  const BrushSpec brush = BrushOf(d->s);
  const int count = static_cast<int>(outline.size());
  if (brush.style != BS_NULL && outline.size() >= 3) d->backend->FillPolygon(outline.data(), &count, 1, brush, state);
  const PenSpec pen = PenOf(d->s);
  if (pen.style != PS_NULL) {
    outline.push_back(outline.front());
    d->backend->Polyline(outline.data(), static_cast<int>(outline.size()), pen, state);
  }
}

BOOL CDC::Polygon(const POINT* points, int count) {
  DcData* d = Data();
  if (!Drawable(d) || !points || count < 2) return FALSE;
  Mapper m{d->s};
  std::vector<POINT> device(points, points + count);
  for (POINT& p : device) p = m.ToDevice(p);
  FillAndFrame(d, std::move(device), "Polygon");
  return TRUE;
}

BOOL CDC::PolyPolygon(const POINT* points, const INT* counts, int polygons) {
  DcData* d = Data();
  if (!Drawable(d) || !points || !counts || polygons <= 0) return FALSE;
  Mapper m{d->s};
  int total = 0;
  for (int i = 0; i < polygons; ++i) total += counts[i];
  std::vector<POINT> device(points, points + total);
  for (POINT& p : device) p = m.ToDevice(p);
  const DrawState state = StateOf(d->s, "PolyPolygon");
  const BrushSpec brush = BrushOf(d->s);
  // The rings go to the backend in one call, so the polygon fill mode decides about overlaps
  // between them, and an inner ring can become a hole. Filling them one by one would lose that.
  // The frames are drawn ring by ring, as each has to be closed separately.
  if (brush.style != BS_NULL) d->backend->FillPolygon(device.data(), counts, polygons, brush, state);
  const PenSpec pen = PenOf(d->s);
  if (pen.style != PS_NULL) {
    int start = 0;
    for (int i = 0; i < polygons; ++i) {
      std::vector<POINT> ring(device.begin() + start, device.begin() + start + counts[i]);
      if (!ring.empty()) ring.push_back(ring.front());
      if (ring.size() >= 2) d->backend->Polyline(ring.data(), static_cast<int>(ring.size()), pen, state);
      start += counts[i];
    }
  }
  return TRUE;
}

// The device box a shape is drawn in: inside-frame pens keep their whole width inside it.
static RECT ShapeBox(const DcData* d, int x1, int y1, int x2, int y2) {
  RECT box = Mapper{d->s}.ToDevice(x1, y1, x2, y2);
  const PenSpec pen = PenOf(d->s);
  // PenOf has already turned this style into a solid one, so the test reads the state. A pen 5
  // wide moves the edges in by 2 on both sides; one 4 wide by 2 at the left and top and by 1 at
  // the right and bottom, the odd pixel being split off by pen.width - 1 - inset.
  if ((d->s.penDesc.lopnStyle & PS_STYLE_MASK) == PS_INSIDEFRAME && pen.width > 1) {
    const int inset = pen.width / 2;
    box.left += inset;
    box.top += inset;
    box.right -= pen.width - 1 - inset;
    box.bottom -= pen.width - 1 - inset;
  }
  return box;
}

BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) {
  DcData* d = Data();
  if (!Drawable(d)) return FALSE;
  const RECT r = ShapeBox(d, x1, y1, x2, y2);
  const DrawState state = StateOf(d->s, "Rectangle");
  const PenSpec pen = PenOf(d->s);
  const BrushSpec brush = BrushOf(d->s);
  if (pen.style == PS_NULL) {
    // Without a pen the rectangle is a pixel narrower and shorter, as GDI draws it.
    if (brush.style != BS_NULL) d->backend->FillRect(RECT{r.left, r.top, r.right - 1, r.bottom - 1}, brush, state);
    return TRUE;
  }
  // Fills only inside the one-pixel outline, which the pen covers anyway. This keeps the drawing
  // mode from acting twice on the outline's pixels. A box two pixels wide or high has no inside.
  if (brush.style != BS_NULL && r.right - r.left > 2 && r.bottom - r.top > 2)
    d->backend->FillRect(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, brush, state);
  if (r.right - r.left < 1 || r.bottom - r.top < 1) return TRUE;
  // The right and bottom edges are exclusive, so the line runs along the pixels just before them.
  // The first corner is repeated to close the frame.
  POINT frame[5] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}, {r.left, r.top}};
  d->backend->Polyline(frame, 5, pen, state);
  return TRUE;
}

BOOL CDC::Ellipse(int x1, int y1, int x2, int y2) {
  DcData* d = Data();
  if (!Drawable(d)) return FALSE;
  const RECT r = ShapeBox(d, x1, y1, x2, y2);
  std::vector<POINT> outline = EllipseArc(r, 0, 2 * M_PI);
  // The full turn ends where it began. FillAndFrame closes the outline itself, so the repeated
  // point is removed.
  if (outline.size() > 1 && outline.back().x == outline.front().x && outline.back().y == outline.front().y) outline.pop_back();
  FillAndFrame(d, std::move(outline), "Ellipse");
  return TRUE;
}

BOOL CDC::RoundRect(int x1, int y1, int x2, int y2, int width, int height) {
  DcData* d = Data();
  if (!Drawable(d)) return FALSE;
  const RECT r = ShapeBox(d, x1, y1, x2, y2);
  Mapper m{d->s};
  // The corner ellipse is limited to the box. At the full width and height the four quarters meet
  // and the shape becomes an ellipse.
  const int w = std::min<int>(m.WidthToDevice(width), r.right - r.left);
  const int h = std::min<int>(m.HeightToDevice(height), r.bottom - r.top);
  std::vector<POINT> outline;
  // Quarter ellipses of the corner ellipse (w x h) at each corner, counter-clockwise from the top right.
  const RECT corners[4] = {{r.right - w, r.top, r.right, r.top + h},
                           {r.left, r.top, r.left + w, r.top + h},
                           {r.left, r.bottom - h, r.left + w, r.bottom},
                           {r.right - w, r.bottom - h, r.right, r.bottom}};
  // Quarter q covers the angles from q * 90 to (q + 1) * 90 degrees, starting at the right. The
  // straight sides are not stored: they arise where the last point of one quarter is joined to the
  // first of the next, which is why the corners must be in this order.
  for (int q = 0; q < 4; ++q) {
    std::vector<POINT> arc = EllipseArc(corners[q], q * M_PI / 2, (q + 1) * M_PI / 2);
    outline.insert(outline.end(), arc.begin(), arc.end());
  }
  FillAndFrame(d, std::move(outline), "RoundRect");
  return TRUE;
}

namespace {
enum class ArcKind { Arc, Pie, Chord };

BOOL DrawArc(CDC* dc, DcData* d, ArcKind kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  if (!Drawable(d)) return FALSE;
  Mapper m{d->s};
  const RECT r = ShapeBox(d, x1, y1, x2, y2);
  const double cx = (r.left + r.right - 1) / 2.0, cy = (r.top + r.bottom - 1) / 2.0;
  // A box one pixel wide or high would have a radius of 0, which the angle computation divides by;
  // half a pixel avoids that.
  const double rx = std::max((r.right - r.left - 1) / 2.0, 0.5), ry = std::max((r.bottom - r.top - 1) / 2.0, 0.5);
  const POINT start = m.ToDevice(POINT{x3, y3}), end = m.ToDevice(POINT{x4, y4});
  // Where the radials through the two points meet the ellipse, as angles of its parametric form.
  double a0 = std::atan2(-(start.y - cy) / ry, (start.x - cx) / rx);
  // Dividing by the radii turns the direction to the point into the parametric angle EllipseArc
  // expects. With radii 20 and 10 and a point up and right at 45 degrees, atan2(1, 0.5) gives 63.4
  // degrees, and the ellipse's point at that angle is 8.94 right and 8.94 up, again on the 45
  // degree line.
  double a1 = std::atan2(-(end.y - cy) / ry, (end.x - cx) / rx);
  // The direction is as seen on the device, whatever the mapping does to the logical axes.
  const bool counterClockwise = d->s.arcDirection == AD_COUNTERCLOCKWISE;
  // Moves the end angle by whole turns until it lies beyond the start in the drawing direction.
  // Equal angles are moved as well, so two points on the same radial give the full ellipse and not
  // an empty arc.
  if (counterClockwise) {
    while (a1 <= a0) a1 += 2 * M_PI;
  } else {
    while (a1 >= a0) a1 -= 2 * M_PI;
  }
  std::vector<POINT> arc = EllipseArc(r, a0, a1);
  const char* op = kind == ArcKind::Arc ? "Arc" : kind == ArcKind::Pie ? "Pie" : "Chord";
  if (kind == ArcKind::Arc) {
    const PenSpec pen = PenOf(d->s);
    if (pen.style != PS_NULL && arc.size() >= 2)
      d->backend->Polyline(arc.data(), static_cast<int>(arc.size()), pen, StateOf(d->s, op));
    return TRUE;
  }
  // The centre becomes one more corner, so closing the outline draws the two radii. A chord has no
  // such point, and the closing line joins the ends of the arc directly.
  if (kind == ArcKind::Pie) arc.push_back(POINT{Round(cx), Round(cy)});
  FillAndFrame(d, std::move(arc), op);
  return TRUE;
}
}  // namespace

BOOL CDC::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  return DrawArc(this, Data(), ArcKind::Arc, x1, y1, x2, y2, x3, y3, x4, y4);
}
BOOL CDC::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  return DrawArc(this, Data(), ArcKind::Pie, x1, y1, x2, y2, x3, y3, x4, y4);
}
BOOL CDC::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  return DrawArc(this, Data(), ArcKind::Chord, x1, y1, x2, y2, x3, y3, x4, y4);
}

// ---- fills and frames ----

int CDC::FillRect(LPCRECT rect, HBRUSH brush) {
  DcData* d = Data();
  if (!Drawable(d) || !rect) return 0;
  // FillRect paints the brush as it is, whatever the drawing mode.
  DrawState state = StateOf(d->s, "FillRect");
  state.rop2 = R2_COPYPEN;
  d->backend->FillRect(Mapper{d->s}.ToDevice(rect->left, rect->top, rect->right, rect->bottom), BrushFromHandle(brush), state);
  return 1;
}

void CDC::FillRect(LPCRECT rect, CBrush* brush) { FillRect(rect, brush ? static_cast<HBRUSH>(brush->m_hObject) : nullptr); }

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
  // The colour is passed through the background colour, which stays changed afterwards. ExtTextOut
  // without text paints just the opaque rectangle.
  SetBkColor(color);
  ExtTextOut(0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  RECT rect{x, y, x + cx, y + cy};
  FillSolidRect(&rect, color);
}

void CDC::FrameRect(LPCRECT rect, CBrush* brush) {
  DcData* d = Data();
  if (!Drawable(d) || !rect || !brush) return;
  DrawState state = StateOf(d->s, "FrameRect");
  state.rop2 = R2_COPYPEN;
  const BrushSpec chosen = BrushFromHandle(brush->m_hObject);
  const RECT r = Mapper{d->s}.ToDevice(rect->left, rect->top, rect->right, rect->bottom);
  if (r.right <= r.left || r.bottom <= r.top) return;
  // Four strips one device pixel thick, whatever the mapping. The side strips leave out the rows
  // already painted at the top and bottom, and the tests keep strips of a frame one or two pixels
  // high or one wide from covering each other.
  d->backend->FillRect(RECT{r.left, r.top, r.right, r.top + 1}, chosen, state);
  if (r.bottom - r.top > 1) d->backend->FillRect(RECT{r.left, r.bottom - 1, r.right, r.bottom}, chosen, state);
  if (r.bottom - r.top > 2) {
    d->backend->FillRect(RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, chosen, state);
    if (r.right - r.left > 1) d->backend->FillRect(RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, chosen, state);
  }
}

void CDC::InvertRect(LPCRECT rect) {
  DcData* d = Data();
  if (!Drawable(d) || !rect) return;
  // DSTINVERT depends on the destination alone, so the empty source and the current brush have no
  // influence. Inverting the same rectangle twice restores it.
  d->backend->Blt(Mapper{d->s}.ToDevice(rect->left, rect->top, rect->right, rect->bottom), BlitSource{}, DSTINVERT,
                  BrushOf(d->s), StateOf(d->s, "InvertRect"), nullptr, POINT{0, 0});
}

// The region's rectangles are used as device pixels without mapping; the callers pass region data
// as it is. The drawing mode is given by the caller and replaces the context's.
static void FillRegion(DcData* d, const Region& region, const BrushSpec& brush, int rop2, const char* op) {
  DrawState state = StateOf(d->s, op);
  state.rop2 = rop2;
  for (const RECT& r : region.Rects()) d->backend->FillRect(r, brush, state);
}

BOOL CDC::FillRgn(CRgn* region, CBrush* brush) {
  DcData* d = Data();
  GdiObjectData* data = region ? Lookup(region->m_hObject) : nullptr;
  if (!Drawable(d) || !data || !brush) return FALSE;
  FillRegion(d, data->region, BrushFromHandle(brush->m_hObject), R2_COPYPEN, "FillRgn");
  return TRUE;
}

BOOL CDC::PaintRgn(CRgn* region) {
  DcData* d = Data();
  GdiObjectData* data = region ? Lookup(region->m_hObject) : nullptr;
  if (!Drawable(d) || !data) return FALSE;
  FillRegion(d, data->region, BrushOf(d->s), d->s.rop2, "PaintRgn");
  return TRUE;
}

BOOL CDC::InvertRgn(CRgn* region) {
  DcData* d = Data();
  GdiObjectData* data = region ? Lookup(region->m_hObject) : nullptr;
  if (!Drawable(d) || !data) return FALSE;
  // R2_NOT inverts what is there and ignores the brush, so its colour does not matter.
  FillRegion(d, data->region, SolidBrush(0), R2_NOT, "InvertRgn");
  return TRUE;
}

BOOL CDC::FrameRgn(CRgn* region, CBrush* brush, int width, int height) {
  DcData* d = Data();
  GdiObjectData* data = region ? Lookup(region->m_hObject) : nullptr;
  if (!Drawable(d) || !data || !brush || width <= 0 || height <= 0) return FALSE;
  // The frame is the region less the region shrunk by the frame's width and height.
  Region inner = data->region;
  // Intersecting the region with copies of itself shifted both ways shrinks it. A region from 0 to
  // 10 with width 1 meets its copies at 0 to 9 and 1 to 10, which leaves 1 to 9; the frame is then
  // the outermost column on each side. Width and height are device pixels, like the region.
  for (int dx : {-width, width}) {
    Region shifted = data->region;
    shifted.Offset(dx, 0);
    inner = inner.Combine(shifted, RGN_AND);
  }
  for (int dy : {-height, height}) {
    Region shifted = data->region;
    shifted.Offset(0, dy);
    inner = inner.Combine(shifted, RGN_AND);
  }
  FillRegion(d, data->region.Combine(inner, RGN_DIFF), BrushFromHandle(brush->m_hObject), R2_COPYPEN, "FrameRgn");
  return TRUE;
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight) {
  if (rect) Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
  FillSolidRect(x, y, cx - 1, 1, topLeft);
  FillSolidRect(x, y, 1, cy - 1, topLeft);
  // The width of -1 reaches back from the right edge, and ToDevice sorts the corners, so in
  // MM_TEXT this fills column x + cx - 1. The top and left strips stop one short, which gives the
  // top-right and bottom-left corners to the second colour.
  FillSolidRect(x + cx, y, -1, cy, bottomRight);
  FillSolidRect(x, y + cy, cx, -1, bottomRight);
}

BOOL CDC::DrawEdge(LPRECT rect, UINT edge, UINT flags) {
  DcData* d = Data();
  if (!Drawable(d) || !rect) return FALSE;
  DrawState state = StateOf(d->s, "DrawEdge");
  state.rop2 = R2_COPYPEN;
  Mapper m{d->s};
  RECT r = m.ToDevice(rect->left, rect->top, rect->right, rect->bottom);
  struct Border {
    UINT raised, sunken;
    int raisedTopLeft, raisedBottomRight, sunkenTopLeft, sunkenBottomRight;
  };
  const Border borders[2] = {
      {BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DSHADOW, COLOR_3DHILIGHT},
      {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_3DHILIGHT, COLOR_3DSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
  };
  // Draws up to two rings, the outer first. A ring that is present narrows r on the sides drawn,
  // so the inner one lies directly within; a ring in neither style is skipped without narrowing,
  // and the next takes its place. Raised wins if both styles are set.
  for (int i = 0; i < 2; ++i) {
    const Border& b = borders[i];
    int tl, br;
    if (edge & b.raised) {
      tl = b.raisedTopLeft;
      br = b.raisedBottomRight;
    } else if (edge & b.sunken) {
      tl = b.sunkenTopLeft;
      br = b.sunkenBottomRight;
    } else {
      continue;
    }
    if (flags & BF_MONO) tl = br = i == 0 ? COLOR_WINDOWFRAME : COLOR_WINDOW;
    else if (flags & BF_FLAT) tl = br = i == 0 ? COLOR_3DSHADOW : COLOR_3DFACE;
    const BrushSpec tlb = SolidBrush(GetSysColor(tl)), brb = SolidBrush(GetSysColor(br));
    if (r.right <= r.left || r.bottom <= r.top) break;
    if (flags & BF_LEFT) d->backend->FillRect(RECT{r.left, r.top, r.left + 1, r.bottom}, tlb, state);
    if (flags & BF_TOP) d->backend->FillRect(RECT{r.left, r.top, r.right, r.top + 1}, tlb, state);
    // Right and bottom are painted after left and top, so the corners they share get the
    // bottom-right colour.
    if (flags & BF_RIGHT) d->backend->FillRect(RECT{r.right - 1, r.top, r.right, r.bottom}, brb, state);
    if (flags & BF_BOTTOM) d->backend->FillRect(RECT{r.left, r.bottom - 1, r.right, r.bottom}, brb, state);
    if (flags & BF_LEFT) ++r.left;
    if (flags & BF_TOP) ++r.top;
    if (flags & BF_RIGHT) --r.right;
    if (flags & BF_BOTTOM) --r.bottom;
  }
  if ((flags & BF_MIDDLE) && r.right > r.left && r.bottom > r.top)
    d->backend->FillRect(r, SolidBrush(GetSysColor((flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE)), state);
  // Returns what is left inside the rings, in logical units, so the caller can fill or draw there.
  // DrawFrameControl uses this for the inside of its check box.
  if (flags & BF_ADJUST) {
    POINT a = m.ToLogical(POINT{r.left, r.top}), b = m.ToLogical(POINT{r.right, r.bottom});
    *rect = Normalized(RECT{a.x, a.y, b.x, b.y});
  }
  return TRUE;
}

void CDC::DrawFocusRect(LPCRECT rect) {
  DcData* d = Data();
  if (!Drawable(d) || !rect) return;
  const RECT r = Mapper{d->s}.ToDevice(rect->left, rect->top, rect->right, rect->bottom);
  if (r.right - r.left < 1 || r.bottom - r.top < 1) return;
  // Every other pixel of the outline is inverted, so drawing it again takes it away.
  PenSpec pen;
  pen.style = PS_ALTERNATE;
  pen.color = 0;
  DrawState state = StateOf(d->s, "DrawFocusRect");
  state.rop2 = R2_NOT;
  state.bkMode = TRANSPARENT;
  // As in Rectangle, the outline runs along the last pixels inside the exclusive right and bottom
  // edges.
  POINT frame[5] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}, {r.left, r.top}};
  d->backend->Polyline(frame, 5, pen, state);
}

BOOL CDC::DrawFrameControl(LPRECT rect, UINT type, UINT state) {
  DcData* d = Data();
  if (!Drawable(d) || !rect) return FALSE;
  CRect r(rect);
  const bool pushed = (state & (DFCS_PUSHED | DFCS_CHECKED)) != 0;
  const COLORREF glyph = GetSysColor((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  // The calls below change pens, brushes and the current position, so each way out restores this
  // level, including the one for an unknown type. Local pens and brushes may be destroyed while
  // still selected, because the context works from copies of their descriptions.
  const int saved = SaveDC();
  SelectStockObject(NULL_PEN);
  auto solid = [&](COLORREF color) { return CreateSolidBrush(color); };
  if (type == DFC_BUTTON && (state & 0x1F) == DFCS_BUTTONPUSH) {
    DrawEdge(r, (pushed ? EDGE_SUNKEN : EDGE_RAISED), BF_RECT | BF_MIDDLE | BF_SOFT | ((state & DFCS_FLAT) ? BF_FLAT : 0));
  } else if (type == DFC_BUTTON && ((state & 0x1F) == DFCS_BUTTONCHECK || (state & 0x1F) == DFCS_BUTTON3STATE)) {
    const int size = std::min(r.Width(), r.Height());
    // The box is a square at the left edge, centred vertically. In a rectangle 13 wide and 21 high
    // it is 13 on a side and starts 4 below the top. The radio button uses the same placement.
    CRect box(r.left, r.top + (r.Height() - size) / 2, r.left + size, r.top + (r.Height() - size) / 2 + size);
    // BF_ADJUST shrinks the box to the area within the sunken edge, so the fill and the tick below
    // stay clear of it.
    DrawEdge(box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    HBRUSH fill = solid(GetSysColor((state & (DFCS_INACTIVE | DFCS_PUSHED)) ? COLOR_3DFACE : COLOR_WINDOW));
    FillRect(box, fill);
    ::DeleteObject(fill);
    if (state & DFCS_CHECKED) {
      // The tick scales with the control: a box of 13 gets a pen 1 wide, one of 21 a pen 3 wide.
      // The three points are fractions of the box already shrunk by the edge.
      CPen pen(PS_SOLID, std::max(1, size / 7), (state & DFCS_BUTTON3STATE) ? GetSysColor(COLOR_GRAYTEXT) : glyph);
      SelectObject(&pen);
      POINT tick[3] = {{box.left + box.Width() / 5, box.top + box.Height() / 2},
                       {box.left + box.Width() * 2 / 5, box.bottom - box.Height() / 4},
                       {box.right - box.Width() / 5, box.top + box.Height() / 5}};
      Polyline(tick, 3);
      SelectStockObject(NULL_PEN);
    }
  } else if (type == DFC_BUTTON && ((state & 0x1F) == DFCS_BUTTONRADIO)) {
    const int size = std::min(r.Width(), r.Height());
    CRect box(r.left, r.top + (r.Height() - size) / 2, r.left + size, r.top + (r.Height() - size) / 2 + size);
    CPen ring(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
    CBrush inside(GetSysColor((state & (DFCS_INACTIVE | DFCS_PUSHED)) ? COLOR_3DFACE : COLOR_WINDOW));
    SelectObject(&ring);
    SelectObject(&inside);
    Ellipse(box);
    if (state & DFCS_CHECKED) {
      CBrush dot(glyph);
      SelectStockObject(NULL_PEN);
      SelectObject(&dot);
      CRect centre = box;
      // Taking a third off each side leaves a dot about a third of the ring's width.
      centre.DeflateRect(size / 3, size / 3);
      Ellipse(centre);
      SelectStockObject(WHITE_BRUSH);
    }
    SelectStockObject(BLACK_PEN);
  } else if (type == DFC_CAPTION || type == DFC_SCROLL) {
    DrawEdge(r, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_SOFT);
    CRect g = r;
    g.DeflateRect(r.Width() / 4 + 1, r.Height() / 4 + 1);
    // Shifting the glyph by one while the button is down makes it appear to move with the sunken
    // edge.
    if (pushed) g.OffsetRect(1, 1);
    CBrush brush(glyph);
    SelectObject(&brush);
    CPen pen(PS_SOLID, std::max(1, r.Width() / 8), glyph);
    const UINT kind = state & 0xFF;
    if (type == DFC_CAPTION) {
      SelectObject(&pen);
      if (kind == DFCS_CAPTIONCLOSE) {
        MoveTo(g.left, g.top);
        LineTo(g.right, g.bottom);
        MoveTo(g.right - 1, g.top);
        LineTo(g.left - 1, g.bottom);
      } else if (kind == DFCS_CAPTIONMIN) {
        MoveTo(g.left, g.bottom - 1);
        LineTo(g.right, g.bottom - 1);
      } else {
        SelectStockObject(NULL_BRUSH);
        Rectangle(g);
      }
    } else {
      const CPoint c = g.CenterPoint();
      // Half the triangle's base; its height is about the same as h, from h / 2 on one side of the
      // centre to h / 2 on the other. Unknown scroll kinds fall to the default, which points
      // right.
      const int h = std::max(1, std::min(g.Width(), g.Height()) / 2);
      POINT tri[3];
      switch (kind) {
        case DFCS_SCROLLUP: tri[0] = {c.x - h, c.y + h / 2}; tri[1] = {c.x + h, c.y + h / 2}; tri[2] = {c.x, c.y - h / 2}; break;
        case DFCS_SCROLLDOWN: tri[0] = {c.x - h, c.y - h / 2}; tri[1] = {c.x + h, c.y - h / 2}; tri[2] = {c.x, c.y + h / 2}; break;
        case DFCS_SCROLLLEFT: tri[0] = {c.x + h / 2, c.y - h}; tri[1] = {c.x + h / 2, c.y + h}; tri[2] = {c.x - h / 2, c.y}; break;
        default: tri[0] = {c.x - h / 2, c.y - h}; tri[1] = {c.x - h / 2, c.y + h}; tri[2] = {c.x + h / 2, c.y}; break;
      }
      Polygon(tri, 3);
    }
    RestoreDC(saved);
    return TRUE;
  } else {
    RestoreDC(saved);
    return FALSE;
  }
  RestoreDC(saved);
  return TRUE;
}

// ---- pixels and blits ----

COLORREF CDC::SetPixel(int x, int y, COLORREF color) {
  DcData* d = Data();
  if (!Drawable(d)) return CLR_INVALID;
  POINT p = Mapper{d->s}.ToDevice(POINT{x, y});
  return d->backend->SetPixel(p.x, p.y, color & 0xFFFFFF, StateOf(d->s, "SetPixel"));
}

COLORREF CDC::GetPixel(int x, int y) const {
  DcData* d = Data();
  if (!d || !d->backend) return CLR_INVALID;
  POINT p = Mapper{d->s}.ToDevice(POINT{x, y});
  // Unlike drawing, reading does not need an open page, only a backend. A pixel outside the clip
  // or the visible region counts as unreadable.
  if (d->s.hasClip && !d->s.clip.Contains(p.x, p.y)) return CLR_INVALID;
  if (d->hasVisible && !d->visible.Contains(p.x, p.y)) return CLR_INVALID;
  return d->backend->GetPixel(p.x, p.y);
}

// Whether a ternary operation reads the source, the pattern.
static bool UsesSource(DWORD rop) {
  // The code's bit for each input is at index 4 * pattern + 2 * source + destination. Bits two
  // apart therefore differ only in the source, and comparing them shows whether it matters.
  // SRCCOPY, 0xCC, gives 0x33 against 0x00 and needs a source; PATCOPY, 0xF0, gives 0x30 on both
  // sides and does not.
  const BYTE code = static_cast<BYTE>(rop >> 16);
  return ((code >> 2) & 0x33) != (code & 0x33);
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop) {
  DcData* d = Data();
  // Operations that read a source are refused, as there is none to give. BitBlt and StretchBlt
  // send the others here, so they work with a null source context.
  if (!Drawable(d) || UsesSource(rop)) return FALSE;
  const RECT dest = Mapper{d->s}.ToDevice(x, y, x + width, y + height);
  d->backend->Blt(dest, BlitSource{}, rop, BrushOf(d->s), StateOf(d->s, "PatBlt"), nullptr, POINT{0, 0});
  return TRUE;
}

// Describes a rectangle of the source context for a blit, or returns false if that context has no
// backend or no surface to read. The rectangle goes through the source's own mapping, which may
// differ from the destination's.
static bool SourceOf(CDC* source, int x, int y, int width, int height, BlitSource& out) {
  DcData* s = source ? DcFromHandle(source->m_hDC) : nullptr;
  if (!s || !s->backend || !s->backend->GetSurface()) return false;
  Surface* surface = s->backend->GetSurface();
  // A section's pixels as its bytes hold them now; its bytes stay as they are.
  surface->PullDib();
  out.surface = surface;
  out.rect = Mapper{s->s}.ToDevice(x, y, x + width, y + height);
  out.bkColor = s->s.bkColor;
  return true;
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop) {
  if (!UsesSource(rop)) return PatBlt(x, y, width, height, rop);
  DcData* d = Data();
  BlitSource src;
  if (!Drawable(d) || !SourceOf(source, xSrc, ySrc, width, height, src)) return FALSE;
  RECT dest = Mapper{d->s}.ToDevice(x, y, x + width, y + height);
  // Without stretching, the destination has the source's device size.
  dest.right = dest.left + (src.rect.right - src.rect.left);
  dest.bottom = dest.top + (src.rect.bottom - src.rect.top);
  d->backend->Blt(dest, src, rop, BrushOf(d->s), StateOf(d->s, "BitBlt"), nullptr, POINT{0, 0});
  return TRUE;
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth, int srcHeight,
                     DWORD rop) {
  if (!UsesSource(rop)) return PatBlt(x, y, width, height, rop);
  DcData* d = Data();
  BlitSource src;
  if (!Drawable(d) || !SourceOf(source, xSrc, ySrc, srcWidth, srcHeight, src)) return FALSE;
  d->backend->Blt(Mapper{d->s}.ToDevice(x, y, x + width, y + height), src, rop, BrushOf(d->s), StateOf(d->s, "StretchBlt"),
                  nullptr, POINT{0, 0});
  return TRUE;
}

BOOL CDC::TransparentBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                         int srcHeight, UINT transparent) {
  DcData* d = Data();
  BlitSource src;
  if (!Drawable(d) || !SourceOf(source, xSrc, ySrc, srcWidth, srcHeight, src)) return FALSE;
  d->backend->TransparentBlt(Mapper{d->s}.ToDevice(x, y, x + width, y + height), src, transparent & 0xFFFFFF,
                             StateOf(d->s, "TransparentBlt"));
  return TRUE;
}

BOOL CDC::MaskBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, CBitmap& mask, int xMask,
                  int yMask, DWORD rop) {
  DcData* d = Data();
  BlitSource src;
  GdiObjectData* maskData = Lookup(mask.m_hObject);
  // Only a monochrome bitmap serves as a mask; its offset is passed on as given, in the mask's own
  // pixels.
  if (!Drawable(d) || !maskData || maskData->type != OBJ_BITMAP || maskData->bitmap->bitsPixel != 1) return FALSE;
  if (!SourceOf(source, xSrc, ySrc, width, height, src)) return FALSE;
  RECT dest = Mapper{d->s}.ToDevice(x, y, x + width, y + height);
  d->backend->Blt(dest, src, rop, BrushOf(d->s), StateOf(d->s, "MaskBlt"), maskData->bitmap.get(), POINT{xMask, yMask});
  return TRUE;
}

int CDC::StretchDIBits(int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth, int srcHeight,
                       const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  DcData* d = Data();
  if (!Drawable(d) || !bits || !info) return 0;
  platform::ui::DibLayout layout;
  if (!platform::ui::ReadCallerDibHeader(info, usage, layout)) return 0;
  const int rows = layout.height;
  auto surface = Surface::Create(layout.width, rows, 32, false);
  if (!surface) return 0;
  const std::vector<uint32_t> pixels = platform::ui::DibToPixels(layout, static_cast<const uint8_t*>(bits));
  surface->storage.assign(pixels.begin(), pixels.end());
  surface->storage.push_back(0);
  // Taken only after the storage has its final size, since adding to the vector can move its
  // memory.
  surface->top = reinterpret_cast<uint8_t*>(surface->storage.data());
  // Source coordinates count from the DIB's lower-left corner for bottom-up images.
  BlitSource src;
  src.surface = surface.get();
  // Turns a count from the bottom into a row from the top. In an image of 100 rows, ySrc 10 with
  // height 20 covers the rows from 70 up to 90. The surface is local and must last until the blit
  // has returned.
  const int top = layout.bottomUp ? rows - (ySrc + srcHeight) : ySrc;
  src.rect = RECT{xSrc, top, xSrc + srcWidth, top + srcHeight};
  d->backend->Blt(Mapper{d->s}.ToDevice(x, y, x + width, y + height), src, rop, BrushOf(d->s), StateOf(d->s, "StretchDIBits"),
                  nullptr, POINT{0, 0});
  return srcHeight;
}

// The surface whose colour table the two calls below work on: the bitmap selected into a memory
// context, provided it is a converted one. Otherwise the result is null and they return 0.
static Surface* SectionOf(HDC dc) {
  DcData* d = DcFromHandle(dc);
  return d && d->memory && d->s.surface && d->s.surface->Converted() ? d->s.surface.get() : nullptr;
}

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colours) {
  Surface* s = SectionOf(dc);
  if (!s || !colours || start >= s->dibColours.size()) return 0;
  // Requests beyond the end are cut short and the number really handled is returned: with 16
  // entries, start 10 and count 20 give 6. Entries are held with blue in the low byte and red in
  // the third.
  const UINT n = std::min<UINT>(count, static_cast<UINT>(s->dibColours.size()) - start);
  for (UINT i = 0; i < n; ++i) {
    const uint32_t c = s->dibColours[start + i];
    colours[i] = RGBQUAD{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0};
  }
  return n;
}

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours) {
  Surface* s = SectionOf(dc);
  if (!s || !colours || start >= s->dibColours.size()) return 0;
  const UINT n = std::min<UINT>(count, static_cast<UINT>(s->dibColours.size()) - start);
  for (UINT i = 0; i < n; ++i)
    s->dibColours[start + i] = colours[i].rgbBlue | (colours[i].rgbGreen << 8) | (colours[i].rgbRed << 16);
  // The indices stay; the pixels they stand for change.
  s->PullDib();
  return n;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  DcData* d = DcFromHandle(dc);
  // A memory context still holding its first bitmap is monochrome, and so are bitmaps made compatible with
  // it, as in GDI.
  const bool mono = d && d->memory && d->s.surface && d->s.surface->bitsPixel == 1;
  return CreateBitmap(width, height, 1, mono ? 1 : 32, nullptr);
}

// ---- text ----

namespace {

struct CurrentFont {
  platform::ui::FontSpec chosen;
  const platform::ui::fonts::Metrics* metrics;
};

CurrentFont FontOf(const DcState& s) {
  Mapper m{s};
  const LOGFONT& lf = s.fontDesc;
  int height = 0;
  // HeightToDevice drops the sign, which has a meaning of its own for fonts: negative asks for the
  // character height, positive for the cell height. It is therefore put back. The minimum of one
  // pixel keeps a small height from becoming 0, the value passed on when no height was asked for.
  if (lf.lfHeight != 0) height = (lf.lfHeight < 0 ? -1 : 1) * std::max(1, m.HeightToDevice(lf.lfHeight));
  CurrentFont font;
  font.chosen = platform::ui::fonts::Resolve(lf, height);
  if (lf.lfWidth != 0) font.chosen.widthPixels = std::max(1, m.WidthToDevice(lf.lfWidth));
  font.metrics = &platform::ui::fonts::MetricsOf(font.chosen);
  return font;
}

std::vector<int> Advances(const CurrentFont& font, const std::string& text, int extra) {
  std::vector<int> advances(text.size());
  // The cast matters: characters from 0x80 up may be negative as char and would index before the
  // table. The extra spacing is added after each character, the last included.
  for (size_t i = 0; i < text.size(); ++i) advances[i] = font.metrics->widths[static_cast<unsigned char>(text[i])] + extra;
  return advances;
}

int Sum(const std::vector<int>& v) {
  int total = 0;
  for (int a : v) total += a;
  return total;
}

void FillBackground(DcData* d, const RECT& box, const char* op, const RECT* clip) {
  RECT r = clip ? Intersect(box, *clip) : box;
  if (r.right <= r.left || r.bottom <= r.top) return;
  DrawState state = StateOf(d->s, op);
  state.rop2 = R2_COPYPEN;
  d->backend->FillRect(r, SolidBrush(d->s.bkColor), state);
}

}  // namespace

BOOL CDC::TextOut(int x, int y, LPCSTR text, int count) {
  // A negative count draws nothing here, whereas GetTextExtent and DrawText take it as a request
  // to use the terminating zero.
  return ExtTextOut(x, y, 0, nullptr, text, count < 0 ? 0 : static_cast<UINT>(count), nullptr);
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCSTR text, UINT count, LPINT dx) {
  DcData* d = Data();
  if (!Drawable(d)) return FALSE;
  Mapper m{d->s};
  RECT box{};
  if (rect) box = m.ToDevice(rect->left, rect->top, rect->right, rect->bottom);
  if (rect && (options & ETO_OPAQUE)) FillBackground(d, box, "ExtTextOut", nullptr);
  // The opaque rectangle has been painted by now, so a call without text is a plain fill;
  // FillSolidRect relies on this.
  if (!text || count == 0) return TRUE;
  const std::string str(text, count);
  const CurrentFont font = FontOf(d->s);
  std::vector<int> advances;
  if (dx) {
    // Logical advances become device ones through the positions they add up to, so rounding does not
    // accumulate.
    int logical = 0, previous = 0;
    for (UINT i = 0; i < count; ++i) {
      logical += dx[i];
      // At a scale of 0.5, advances of 3, 3 and 3 reach 3, 6 and 9, which become pixels 2, 3 and
      // 5, hence 2, 1 and 2. Rounding each one by itself would give 6 pixels in total instead of
      // 5.
      const int device = m.WidthToDevice(logical);
      advances.push_back(device - previous);
      previous = device;
    }
  } else {
    advances = Advances(font, str, m.WidthToDevice(d->s.charExtra));
  }
  const int total = Sum(advances);
  const UINT align = d->s.textAlign;
  const bool updateCp = (align & TA_UPDATECP) != 0;
  POINT p = m.ToDevice(updateCp ? d->s.current : POINT{x, y});
  int left = p.x;
  // TA_CENTER contains the bit of TA_RIGHT, so it is tested first and in full; the same goes for
  // TA_BASELINE and TA_BOTTOM below.
  if ((align & TA_CENTER) == TA_CENTER) left -= total / 2;
  else if (align & TA_RIGHT) left -= total;
  int top = p.y;
  if ((align & TA_BASELINE) == TA_BASELINE) top -= font.metrics->ascent;
  else if (align & TA_BOTTOM) top -= font.metrics->height;
  const RECT* clip = (rect && (options & ETO_CLIPPED)) ? &box : nullptr;
  // The cell behind the text is painted only if the opaque rectangle has not already been;
  // otherwise the rectangle serves as the background.
  if (d->s.bkMode == OPAQUE && !(rect && (options & ETO_OPAQUE)))
    FillBackground(d, RECT{left, top, left + total, top + font.metrics->height}, "ExtTextOut", clip);
  d->backend->Text(left, top, str, advances, font.chosen, StateOf(d->s, dx || rect || options ? "ExtTextOut" : "TextOut"), clip);
  if (updateCp) {
    // The position moves on from the reference point: forwards for left-aligned text, backwards
    // for right-aligned, and not at all for centred. It is converted back to logical units, so a
    // series of calls can gather rounding where a unit is not a whole number of pixels.
    int next = p.x;
    if ((align & TA_CENTER) != TA_CENTER) next = (align & TA_RIGHT) ? p.x - total : p.x + total;
    d->s.current = m.ToLogical(POINT{next, p.y});
  }
  return TRUE;
}

CSize CDC::GetTextExtent(LPCSTR text, int count) const {
  DcData* d = Data();
  if (!d || !text) return CSize();
  const std::string str(text, count < 0 ? std::strlen(text) : static_cast<size_t>(count));
  const CurrentFont font = FontOf(d->s);
  Mapper m{d->s};
  // Measured as ExtTextOut would place it, in whole device pixels with the scaled extra spacing,
  // and only the sum is converted. The font is resolved for the current mapping, so the result may
  // not scale exactly between modes.
  const int width = Sum(Advances(font, str, m.WidthToDevice(d->s.charExtra)));
  return CSize(m.WidthToLogical(width), m.HeightToLogical(font.metrics->height));
}

BOOL CDC::GetTextExtentPoint32(LPCSTR text, int count, LPSIZE size) const {
  if (!Data() || !size) return FALSE;
  *size = GetTextExtent(text, count);
  return TRUE;
}

BOOL CDC::GetTextMetrics(LPTEXTMETRIC metrics) const {
  DcData* d = Data();
  if (!d || !metrics) return FALSE;
  const CurrentFont font = FontOf(d->s);
  const platform::ui::fonts::Metrics& fm = *font.metrics;
  Mapper m{d->s};
  TEXTMETRIC tm{};
  tm.tmHeight = m.HeightToLogical(fm.height);
  tm.tmAscent = m.HeightToLogical(fm.ascent);
  tm.tmDescent = m.HeightToLogical(fm.descent);
  tm.tmInternalLeading = m.HeightToLogical(fm.internalLeading);
  tm.tmExternalLeading = m.HeightToLogical(fm.externalLeading);
  tm.tmAveCharWidth = m.WidthToLogical(fm.aveCharWidth);
  tm.tmMaxCharWidth = m.WidthToLogical(fm.maxCharWidth);
  tm.tmWeight = font.chosen.weight;
  tm.tmDigitizedAspectX = d->caps.dpiX;
  tm.tmDigitizedAspectY = d->caps.dpiY;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = font.chosen.italic ? 0xFF : 0;
  tm.tmUnderlined = font.chosen.underline ? 0xFF : 0;
  tm.tmStruckOut = font.chosen.strikeOut ? 0xFF : 0;
  // The low bit set means variable pitch (GDI's inverted sense); all three families are TrueType.
  const BYTE family = fm.fixedPitch ? FF_MODERN : (font.chosen.family == "Liberation Serif" ? FF_ROMAN : FF_SWISS);
  tm.tmPitchAndFamily = static_cast<BYTE>(family | TMPF_TRUETYPE | TMPF_VECTOR | (fm.fixedPitch ? 0 : TMPF_FIXED_PITCH));
  tm.tmCharSet = ANSI_CHARSET;
  *metrics = tm;
  return TRUE;
}

BOOL CDC::GetCharWidth(UINT first, UINT last, LPINT widths) const {
  DcData* d = Data();
  // The width table is indexed by single bytes, so codes above 0xFF are refused. The caller's
  // array needs last - first + 1 entries.
  if (!d || !widths || first > last || last > 0xFF) return FALSE;
  const CurrentFont font = FontOf(d->s);
  Mapper m{d->s};
  for (UINT c = first; c <= last; ++c) widths[c - first] = m.WidthToLogical(font.metrics->widths[c]);
  return TRUE;
}

int CDC::GetTextFace(int count, LPSTR faceName) const {
  DcData* d = Data();
  if (!d) return 0;
  const char* face = d->s.fontDesc.lfFaceName;
  // The name may fill the whole array without a terminating zero, so the search is bounded. The
  // name is the one asked for in the selected font, not that of the face found for it. Without a
  // buffer the result is the size needed, including the zero; otherwise it is the number of
  // characters copied, without it.
  const int length = static_cast<int>(strnlen(face, LF_FACESIZE));
  if (!faceName) return length + 1;
  if (count <= 0) return 0;
  const int n = std::min(length, count - 1);
  std::memcpy(faceName, face, static_cast<size_t>(n));
  faceName[n] = 0;
  return n;
}

int CDC::GetTextFace(CString& faceName) const {
  char buffer[LF_FACESIZE] = {};
  const int n = GetTextFace(LF_FACESIZE, buffer);
  faceName = buffer;
  return n;
}

// DrawText: lines, prefixes, word breaks, alignment and ellipses, measured and drawn in device pixels.
int CDC::DrawText(LPCSTR text, int count, LPRECT rect, UINT format) {
  // A context without a backend is accepted here, since DT_CALCRECT only measures; the test for
  // drawing comes later.
  DcData* d = Data();
  if (!d || !text || !rect) return 0;
  const std::string all = count < 0 ? std::string(text) : std::string(text, static_cast<size_t>(count));
  const CurrentFont font = FontOf(d->s);
  const auto& fm = *font.metrics;
  Mapper m{d->s};
  const RECT box = m.ToDevice(rect->left, rect->top, rect->right, rect->bottom);
  const int avail = box.right - box.left;
  const int lineHeight = fm.height + ((format & DT_EXTERNALLEADING) ? fm.externalLeading : 0);
  auto width = [&](const std::string& s) {
    int w = 0;
    for (unsigned char c : s) w += fm.widths[c];
    return w;
  };

  struct Line {
    std::string text;
    int underline = -1;  // index of the character the prefix underlines
  };
  // Paragraphs, with prefixes resolved and tabs expanded.
  std::vector<Line> paragraphs(1);
  for (size_t i = 0; i < all.size(); ++i) {
    const char c = all[i];
    if (c == '\r' || c == '\n') {
      // A carriage return followed by a line feed counts as one break. With DT_SINGLELINE breaks
      // are dropped, and the text on both sides is joined.
      if (c == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
      if (!(format & DT_SINGLELINE)) paragraphs.emplace_back();
      continue;
    }
    Line& line = paragraphs.back();
    if (c == '&' && !(format & DT_NOPREFIX)) {
      if (i + 1 < all.size() && all[i + 1] == '&') {
        line.text += '&';
        ++i;
      } else if (i + 1 < all.size()) {
        // Marks the character about to be appended; a later prefix in the same paragraph replaces
        // an earlier one. A lone ampersand at the very end is dropped, as no character follows it
        // to underline.
        line.underline = static_cast<int>(line.text.size());
      }
      continue;
    }
    if (c == '\t' && (format & DT_EXPANDTABS)) {
      // Stops count characters, not pixels, and with DT_TABSTOP their distance is in the second
      // byte of the format. At least one space is added: with stops of 8, a line of 3 characters
      // grows to 8 and one of 8 to 16.
      const int stops = (format & DT_TABSTOP) ? std::max<int>((format >> 8) & 0xFF, 1) : 8;
      do line.text += ' ';
      while (line.text.size() % static_cast<size_t>(stops) != 0);
      continue;
    }
    line.text += c;
  }

  std::vector<Line> lines;
  for (const Line& paragraph : paragraphs) {
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
      lines.push_back(paragraph);
      continue;
    }
    // Breaks between words; a word wider than the rectangle stays whole on a line of its own.
    const std::string& s = paragraph.text;
    size_t start = 0;
    // The loop runs at least once, so an empty paragraph still yields an empty line and takes up
    // its height.
    do {
      size_t end = start, lastFit = std::string::npos;
      int w = 0;
      while (end < s.size()) {
        // With characters 10 wide and 75 available, "aaa bbb ccc" fits up to the second space,
        // which is remembered although it reaches 80, as spaces may hang over. The c after it
        // breaks the loop; the line is cut at that space and the next one starts at the c.
        // Requiring end > start means each cut moves forward.
        if (s[end] == ' ' && end > start) lastFit = end;
        w += fm.widths[static_cast<unsigned char>(s[end])];
        if (w > avail && s[end] != ' ') break;
        ++end;
      }
      size_t cut = end, next = end;
      if (end < s.size()) {
        if (lastFit != std::string::npos) {
          cut = lastFit;
          next = lastFit;
        } else {
          while (cut < s.size() && s[cut] != ' ') ++cut;
          next = cut;
        }
        while (cut > start && s[cut - 1] == ' ') --cut;
        while (next < s.size() && s[next] == ' ') ++next;
      }
      Line line;
      line.text = s.substr(start, cut - start);
      // The mark is an index into the paragraph, so it goes to the one line that contains it, made
      // relative to that line's start.
      if (paragraph.underline >= static_cast<int>(start) && paragraph.underline < static_cast<int>(cut))
        line.underline = paragraph.underline - static_cast<int>(start);
      lines.push_back(line);
      start = next;
    } while (start < s.size());
  }

  if (format & DT_END_ELLIPSIS) {
    for (Line& line : lines) {
      // Applies to each line that is too wide, not only the last. Characters go until the rest and
      // the dots fit; in a very narrow rectangle the dots remain alone and may overhang.
      if (width(line.text) <= avail) continue;
      const int dots = width("...");
      while (!line.text.empty() && width(line.text) + dots > avail) line.text.pop_back();
      line.text += "...";
      // The marked character has been cut off, and its index now points at the dots or past the
      // end, so the underline is dropped.
      if (line.underline >= static_cast<int>(line.text.size()) - 3) line.underline = -1;
    }
  }

  int widest = 0;
  for (const Line& line : lines) widest = std::max(widest, width(line.text));
  const int textHeight = lineHeight * static_cast<int>(lines.size());
  int top = box.top;
  // Vertical alignment is for single lines only. If the text is taller than the rectangle, top
  // comes out above it.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) top = box.top + (box.bottom - box.top - textHeight) / 2;
    else if (format & DT_BOTTOM) top = box.bottom - textHeight;
  }
  // The height returned after drawing runs from the rectangle's top to the bottom of the text, so
  // with DT_VCENTER or DT_BOTTOM it includes the gap above.
  const int logicalHeight = m.HeightToLogical(top + textHeight - box.top);

  if (format & DT_CALCRECT) {
    int left = box.left, right = box.left + widest;
    if (format & DT_CENTER) {
      left = box.left + (avail - widest) / 2;
      right = left + widest;
    } else if (format & DT_RIGHT) {
      left = box.right - widest;
      right = box.right;
    }
    POINT a = m.ToLogical(POINT{left, box.top}), b = m.ToLogical(POINT{right, box.top + textHeight});
    // The rectangle keeps its logical orientation (left < right stays so, top keeps its side).
    if (rect->left <= rect->right) {
      rect->left = std::min(a.x, b.x);
      rect->right = std::max(a.x, b.x);
    }
    // The difference keeps its sign, so where logical y grows upwards the bottom ends up below the
    // top in value. The top is not changed.
    rect->bottom = rect->top + (b.y - a.y);
    return m.HeightToLogical(textHeight);
  }
  if (!Drawable(d)) return 0;

  const RECT* clip = (format & DT_NOCLIP) ? nullptr : &box;
  DrawState state = StateOf(d->s, "DrawText");
  int y = top;
  for (const Line& line : lines) {
    const int w = width(line.text);
    int x = box.left;
    if (format & DT_CENTER) x = box.left + (avail - w) / 2;
    else if (format & DT_RIGHT) x = box.right - w;
    if (!(format & DT_PREFIXONLY)) {
      if (d->s.bkMode == OPAQUE) FillBackground(d, RECT{x, y, x + w, y + fm.height}, "DrawText", clip);
      if (!line.text.empty()) d->backend->Text(x, y, line.text, Advances(font, line.text, 0), font.chosen, state, clip);
    }
    if (line.underline >= 0 && !(format & DT_HIDEPREFIX)) {
      int ux = x;
      // The underline starts after the widths of the characters before it, the same widths the
      // text is laid out with.
      for (int i = 0; i < line.underline; ++i) ux += fm.widths[static_cast<unsigned char>(line.text[static_cast<size_t>(i)])];
      const int uw = fm.widths[static_cast<unsigned char>(line.text[static_cast<size_t>(line.underline)])];
      PenSpec pen;
      pen.color = d->s.textColor;
      DrawState underline = state;
      underline.rop2 = R2_COPYPEN;
      POINT points[2] = {{ux, y + fm.ascent + 1}, {ux + uw, y + fm.ascent + 1}};
      // Polyline takes no clip rectangle, unlike the text call, so the row is tested here: an
      // underline that falls below or above the rectangle is left out.
      if (!clip || (points[0].y >= clip->top && points[0].y < clip->bottom)) d->backend->Polyline(points, 2, pen, underline);
    }
    y += lineHeight;
  }
  return logicalHeight;
}

// ---- printing ----

int CDC::StartDoc(LPDOCINFO docInfo) {
  DcData* d = Data();
  // Only one document may be open on a context. The flag is set only for a positive job number, so
  // after a failure the call can be repeated.
  if (!d || !d->printer || d->printing) return SP_ERROR;
  const int job = d->printer->StartDoc(docInfo ? docInfo->lpszDocName : nullptr, docInfo ? docInfo->lpszOutput : nullptr);
  if (job > 0) d->printing = true;
  return job;
}

int CDC::StartDoc(LPCSTR docName) {
  DOCINFO info{};
  info.cbSize = sizeof(DOCINFO);
  info.lpszDocName = docName;
  return StartDoc(&info);
}

int CDC::StartPage() {
  DcData* d = Data();
  // Pages do not nest and need an open document. Until this succeeds, Drawable refuses output to
  // the printer.
  if (!d || !d->printer || !d->printing || d->inPage) return SP_ERROR;
  const int result = d->printer->StartPage();
  if (result > 0) {
    d->inPage = true;
    // Each page starts with the context's state as it was; GDI keeps attributes across pages.
    ApplyClip(*d);
  }
  return result;
}

int CDC::EndPage() {
  DcData* d = Data();
  if (!d || !d->printer || !d->inPage) return SP_ERROR;
  // Cleared before the printer is asked, so drawing stops even if ending the page fails.
  d->inPage = false;
  const int result = d->printer->EndPage();
  // The abort procedure is asked once after each page that ended well. Its refusal is only
  // reported: the document stays open, and the caller still has to end or abort it.
  if (result > 0 && d->abortProc && !d->abortProc(m_hDC, 0)) return SP_APPABORT;
  return result;
}

int CDC::SetAbortProc(ABORTPROC abortProc) {
  DcData* d = Data();
  if (!d || !d->printer) return SP_ERROR;
  d->abortProc = abortProc;
  return 1;
}

int CDC::EndDoc() {
  DcData* d = Data();
  if (!d || !d->printer || !d->printing) return SP_ERROR;
  // An open page is finished first, which also asks the abort procedure. The flag is cleared
  // before the printer's result is known, so a new document can be started either way.
  if (d->inPage) EndPage();
  d->printing = false;
  return d->printer->EndDoc();
}

int CDC::AbortDoc() {
  DcData* d = Data();
  if (!d || !d->printer || !d->printing) return SP_ERROR;
  d->printing = false;
  // The open page is abandoned with the job, without EndPage and so without asking the abort
  // procedure.
  d->inPage = false;
  return d->printer->AbortDoc();
}
