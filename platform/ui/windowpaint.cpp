// Painting windows: each window's image of its client area, the update region, the window device
// contexts, and showing the image in the window's toolkit widget.
#include "platform/ui/windowdc.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "platform/ui/dcdata.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/gdiobjectdata.h"
#include "platform/ui/windowplace.h"
#include "platform/ui/rasterbackend.h"
#include "platform/ui/rasterops.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/internal/windowinternal.h"

namespace platform::ui {

namespace {

RECT ClientBounds(const WindowRecord* rec) { return RECT{0, 0, rec->image->width, rec->image->height}; }

// The window's image, made or resized to the widget's size. A new size keeps the pixels that still fit and
// makes the whole client area invalid, to be erased.
void EnsureImage(WindowRecord* rec) {
  const int width = std::max(rec->widget->width(), 0);
  const int height = std::max(rec->widget->height(), 0);
  if (rec->image && rec->image->width == width && rec->image->height == height) return;
  std::shared_ptr<Surface> image = Surface::Create(width, height, 32, false);
  // A window's image is at most a screen's; without memory for it the program cannot go on.
  if (!image) throw std::bad_alloc();
  if (rec->image) {
    const int w = std::min(width, rec->image->width);
    const int h = std::min(height, rec->image->height);
    for (int y = 0; y < h; ++y) std::memcpy(image->Row(y), rec->image->Row(y), static_cast<size_t>(w) * 4);
  }
  const int oldWidth = rec->image ? rec->image->width : -1, oldHeight = rec->image ? rec->image->height : -1;
  rec->image = std::move(image);
  rec->eraseNeeded = true;
  // A window of a program's class without CS_HREDRAW (CS_VREDRAW) keeps what stays valid when only its
  // width (height) changes: the uncovered part becomes invalid. Other windows repaint whole.
  const UINT classStyle = rec->registered ? rec->registered->style : CS_HREDRAW | CS_VREDRAW;
  const bool whole = oldWidth < 0 || (width != oldWidth && (classStyle & CS_HREDRAW)) ||
                     (height != oldHeight && (classStyle & CS_VREDRAW));
  if (whole) {
    rec->updateRegion = Region(ClientBounds(rec));
    return;
  }
  const Region uncovered = Region(ClientBounds(rec)).Combine(Region(RECT{0, 0, oldWidth, oldHeight}), RGN_DIFF);
  rec->updateRegion = rec->updateRegion.Combine(uncovered, RGN_OR).Combine(Region(ClientBounds(rec)), RGN_AND);
}

// The back end of a context on the window's pixels; it lists what it draws while a test records, and notes
// where it draws in `drawn` when given.
std::shared_ptr<DrawingBackend> WindowBackend(const WindowRecord* rec, std::shared_ptr<Surface> pixels,
                                              std::shared_ptr<DrawnArea> drawn = nullptr) {
  auto raster = std::make_shared<RasterBackend>(std::move(pixels));
  raster->NoteDrawnIn(std::move(drawn));
  if (!rec->drawingLog) return raster;
  return std::make_shared<RecordingTee>(std::move(raster), rec->drawingLog);
}

// A context drawing on the window's image, limited to `visible`; delete it with DeleteDC. A client context
// notes what it draws, for ReleaseDC to show that part; a paint context's part is its update region.
HDC NewWindowDc(WindowRecord* rec, const Region& visible, bool client) {
  CDC dc;
  dc.AttachBackend(WindowBackend(rec, rec->image, client ? rec->drawn : nullptr), ScreenCaps());
  const HDC hDC = dc.Detach();
  SetVisibleRegion(hDC, &visible);
  return hDC;
}

// The part of a surface in the toolkit's form, valid until the next call on this thread. The surface's
// unused top byte is 0 and the toolkit wants it opaque: it is set while the pixels are copied, into a buffer
// of the thread kept for the next shows (windows show their images again and again).
const QImage& OpaqueCopy(const Surface& image, int left, int top, int width, int height) {
  thread_local std::vector<uint32_t> t_pixels;
  thread_local QImage t_shown;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (t_pixels.size() < count) t_pixels.resize(count);
  // The toolkit's image over the buffer: opaque pixels, drawn without blending.
  t_shown = QImage(reinterpret_cast<uchar*>(t_pixels.data()), width, height, static_cast<qsizetype>(width) * 4,
                   QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    CopyPixels(t_pixels.data() + static_cast<size_t>(y) * width, image.Row(top + y) + left, width, 0xFFFFFFFFu,
               0xFF000000u);
  return t_shown;
}

// The part `part` of the surface copied straight into the toolkit's image that the painter paints on, made
// opaque on the way, where drawing it would copy the pixels unchanged: a painter on a 32-bit image of one
// device pixel a pixel, moved by whole pixels only, without a clip or opacity of its own, whose paint
// limits it to a region (the part of the widget being painted; the pixels outside it, other widgets'
// among them, stay as they are). False, copying nothing, for any other painter.
bool CopyIntoToolkitImage(QPainter* painter, const Surface& image, const QRect& part) {
  QPaintEngine* engine = painter->paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice()) return false;
  if (engine->paintDevice()->devType() != QInternal::Image) return false;
  auto* target = static_cast<QImage*>(engine->paintDevice());
  if (target->format() != QImage::Format_RGB32 && target->format() != QImage::Format_ARGB32_Premultiplied)
    return false;
  if (target->devicePixelRatio() != 1.0 || !target->isDetached() || painter->hasClipping() ||
      painter->opacity() != 1.0 || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
    return false;
  const QTransform transform = painter->deviceTransform();
  if (transform.type() > QTransform::TxTranslate) return false;
  const int dx = static_cast<int>(transform.dx()), dy = static_cast<int>(transform.dy());
  if (dx != transform.dx() || dy != transform.dy()) return false;
  const QRegion clip = engine->systemClip();
  if (clip.isEmpty()) return false;
  const QRegion reached = clip.intersected(part.translated(dx, dy).intersected(target->rect()));
  uchar* bits = target->bits();
  const qsizetype stride = target->bytesPerLine();
  for (const QRect& r : reached) {
    for (int y = r.top(); y <= r.bottom(); ++y)
      CopyPixels(reinterpret_cast<uint32_t*>(bits + y * stride) + r.left(), image.Row(y - dy) + (r.left() - dx),
                 r.width(), 0xFFFFFFFFu, 0xFF000000u);
  }
  return true;
}

// Paints the parts `areas` of the image onto the widget; call it inside the widget's paint event only.
void ShowImage(WindowRecord* rec, QWidget* widget, const std::vector<RECT>& areas) {
  QPainter painter(widget);
  for (const RECT& area : areas) ShowSurfacePart(&painter, *rec->image, area);
}

void ShowImage(WindowRecord* rec, QWidget* widget, const RECT& area) {
  ShowImage(rec, widget, std::vector<RECT>{area});
}

// The widget shows the part `area` of the image again after drawing outside its paint event.
void ScheduleShow(WindowRecord* rec, const QRegion& area) {
  if (PaintingWidget() == rec->widget || area.isEmpty()) return;
  rec->widget->update(area);
  // A control that scrolls (a list view, a list box) shows its contents in a viewport of its own, which
  // an update of the control alone leaves as it is.
  if (auto* scrolled = qobject_cast<QAbstractScrollArea*>(rec->widget))
    scrolled->viewport()->update(area.translated(-scrolled->viewport()->pos()));
}

void ScheduleShow(WindowRecord* rec, const RECT* rect) {
  if (rect) {
    ScheduleShow(rec, QRegion(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
  } else {
    ScheduleShow(rec, QRegion(0, 0, rec->widget->width(), rec->widget->height()));
  }
}

QRegion ToolkitRegion(const std::vector<RECT>& rects) {
  QRegion area;
  for (const RECT& r : rects) area += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
  return area;
}

bool PaintsItself(const WindowRecord* rec) { return rec->windowClass && rec->windowClass->paintsItself; }

// Set while a control's own WM_PAINT handler runs from its widget's paint event: whether the handler
// took the update region (BeginPaint).
struct ControlPaint {
  HWND hWnd;
  bool painted;
};
thread_local ControlPaint* t_controlPaint = nullptr;

HDC BeginWidgetPaint(QWidget* widget) {
  WindowRecord* rec = Record(WindowOfWidget(widget));
  if (!rec || rec->widget != widget) return nullptr;
  EnsureImage(rec);
  rec->updateRegion = Region();
  rec->eraseNeeded = false;
  return NewWindowDc(rec, Region(ClientBounds(rec)), false);
}

void EndWidgetPaint(QWidget* widget, HDC hDC) {
  ::DeleteDC(hDC);
  WindowRecord* rec = Record(WindowOfWidget(widget));
  if (rec && rec->widget == widget && rec->image) ShowImage(rec, widget, ClientBounds(rec));
}

const bool g_hooksInstalled = [] {
  g_beginWidgetPaint = &BeginWidgetPaint;
  g_endWidgetPaint = &EndWidgetPaint;
  g_qmDcFromHandle = [](HDC hDC) { return CDC::FromHandle(hDC); };
  return true;
}();

}  // namespace

HDC FrameDc(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (!rec || !rec->frameWidget || !rec->frameImage) return nullptr;
  CDC dc;
  dc.AttachBackend(WindowBackend(rec, rec->frameImage), ScreenCaps());
  const HDC hDC = dc.Detach();
  const Region visible(RECT{0, 0, rec->frameImage->width, rec->frameImage->height});
  SetVisibleRegion(hDC, &visible);
  // The image starts where the window manager's part of a top-level window's frame ends.
  if (rec->outsideFrame.left || rec->outsideFrame.top) {
    CDC::FromHandle(hDC)->SetViewportOrg(-rec->outsideFrame.left, -rec->outsideFrame.top);
  }
  return hDC;
}

// The toolkit shows the window's image; the window paints it through WM_PAINT from its thread's queue.
void PaintFromToolkit(HWND hWnd, const std::vector<RECT>& areas) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return;
  EnsureImage(rec);
  ShowImage(rec, rec->widget, areas);
}

bool NeedsPaint(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (!rec || PaintsItself(rec) || !rec->widget->isVisible() || rec->redrawOff) return false;
  EnsureImage(rec);
  return !rec->updateRegion.IsEmpty() || rec->frameInvalid;
}

void UpdateWindowTree(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return;
  if (NeedsPaint(hWnd)) Dispatch(hWnd, WM_PAINT, 0, 0);
  rec = Record(hWnd);
  if (!rec) return;
  for (HWND child : std::vector<HWND>(rec->children)) UpdateWindowTree(child);
}

int FontTextHeight(void* font) {
  const HDC dc = ::CreateCompatibleDC(nullptr);
  if (!dc) return 0;
  const HGDIOBJ old = ::SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(SYSTEM_FONT));
  TEXTMETRIC metrics{};
  const int height = CDC::FromHandle(dc)->GetTextMetrics(&metrics) ? static_cast<int>(metrics.tmHeight) : 0;
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  return height;
}

ItemPaint::ItemPaint(const QRect& rect, COLORREF background, void* font)
    : m_rect{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1} {
  if (rect.width() <= 0 || rect.height() <= 0) return;
  m_image = Surface::Create(rect.width(), rect.height(), 32, false);
  if (!m_image) throw std::bad_alloc();
  // Surface pixels are 0x00RRGGBB; COLORREF is 0x00BBGGRR.
  const uint32_t fill = (static_cast<uint32_t>(GetRValue(background)) << 16) |
                        (static_cast<uint32_t>(GetGValue(background)) << 8) | GetBValue(background);
  for (int y = 0; y < m_image->height; ++y) std::fill_n(m_image->Row(y), m_image->width, fill);
  CDC dc;
  dc.AttachBackend(std::make_shared<RasterBackend>(m_image), ScreenCaps());
  dc.SetViewportOrg(-rect.left(), -rect.top());
  m_dc = dc.Detach();
  const Region visible(RECT{0, 0, m_image->width, m_image->height});
  SetVisibleRegion(m_dc, &visible);
  if (font) ::SelectObject(m_dc, static_cast<HGDIOBJ>(font));
}

ItemPaint::~ItemPaint() {
  if (m_dc) ::DeleteDC(m_dc);
}

void ShowSurfacePart(QPainter* painter, const Surface& image, const RECT& area) {
  const int left = std::max<int>(area.left, 0), top = std::max<int>(area.top, 0);
  const int right = std::min<int>(area.right, image.width), bottom = std::min<int>(area.bottom, image.height);
  if (left >= right || top >= bottom) return;
  if (CopyIntoToolkitImage(painter, image, QRect(left, top, right - left, bottom - top))) return;
  painter->drawImage(left, top, OpaqueCopy(image, left, top, right - left, bottom - top));
}

void ItemPaint::Show(QPainter* painter) const {
  if (!m_image || !painter) return;
  if (m_image->width <= 0 || m_image->height <= 0) return;
  painter->drawImage(m_rect.left, m_rect.top, OpaqueCopy(*m_image, 0, 0, m_image->width, m_image->height));
}

void ItemPaint::PaintWith(const std::function<void(QPainter*)>& paint) {
  if (!m_image) return;
  {
    QImage image(reinterpret_cast<uchar*>(m_image->Row(0)), m_image->width, m_image->height,
                 static_cast<qsizetype>(m_image->stride), QImage::Format_RGB32);
    QPainter painter(&image);
    painter.translate(-m_rect.left, -m_rect.top);
    paint(&painter);
  }
  // The toolkit sets the unused top byte; the raster back end keeps it 0.
  for (int y = 0; y < m_image->height; ++y) {
    uint32_t* row = m_image->Row(y);
    for (int x = 0; x < m_image->width; ++x) row[x] &= 0x00FFFFFFu;
  }
}

bool PaintControlFromToolkit(HWND hWnd, const RECT& area) {
  WindowRecord* rec = Record(hWnd);
  if (!rec || rec->redrawOff) return false;
  EnsureImage(rec);
  // The part the toolkit paints is what the handler finds to paint, with the parts invalidated before.
  rec->updateRegion =
      rec->updateRegion.Combine(Region(area), RGN_OR).Combine(Region(ClientBounds(rec)), RGN_AND);
  ControlPaint paint{hWnd, false};
  ControlPaint* previous = std::exchange(t_controlPaint, &paint);
  Dispatch(hWnd, WM_PAINT, 0, 0);
  t_controlPaint = previous;
  rec = Record(hWnd);
  if (!rec) return true;
  if (!paint.painted) {
    // The handler passed the message on untouched: the toolkit draws the control as it always does.
    rec->updateRegion = Region();
    rec->eraseNeeded = false;
    return false;
  }
  EnsureImage(rec);
  ShowImage(rec, rec->widget, area);
  return true;
}

void DefaultPaint(HWND hWnd) {
  // A control's own handler that did not paint leaves the drawing to the toolkit.
  if (t_controlPaint && t_controlPaint->hWnd == hWnd && !t_controlPaint->painted) return;
  PAINTSTRUCT ps;
  if (::BeginPaint(hWnd, &ps)) ::EndPaint(hWnd, &ps);
}

LRESULT DefaultErase(HWND hWnd, HDC hDC) {
  WindowRecord* rec = Record(hWnd);
  CDC* dc = CDC::FromHandle(hDC);
  if (!rec || !dc || !rec->image) return 0;
  const bool dialog = rec->className.CompareNoCase("#32770") == 0;
  const RECT client = ClientBounds(rec);
  HBRUSH brush = GetSysColorBrush(dialog ? COLOR_3DFACE : COLOR_WINDOW);
  if (rec->registered) {
    // The class's brush, or a system colour index plus one; without one nothing is erased.
    brush = rec->registered->brush;
    const auto value = reinterpret_cast<UINT_PTR>(brush);
    if (value > 0 && value <= 64) brush = GetSysColorBrush(static_cast<int>(value - 1));
    if (!brush) return 0;
  }
  dc->FillRect(&client, brush);
  return 1;
}

}  // namespace platform::ui

using platform::ui::Record;
using platform::ui::Region;
using platform::ui::WindowRecord;

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  WindowRecord* rec = Record(hWnd);
  if (!rec || !lpPaint) return nullptr;
  platform::ui::EnsureImage(rec);
  if (platform::ui::t_controlPaint && platform::ui::t_controlPaint->hWnd == hWnd) {
    platform::ui::t_controlPaint->painted = true;
  }
  // The frame is painted first when it was asked for.
  if (rec->frameInvalid) {
    rec->frameInvalid = false;
    platform::ui::Dispatch(hWnd, WM_NCPAINT, 1, 0);
    if (!(rec = Record(hWnd))) return nullptr;
  }
  // The region is taken (validated) before the erase, so that invalidations made while painting are kept.
  const Region region = rec->updateRegion;
  const bool erase = rec->eraseNeeded;
  rec->updateRegion = Region();
  rec->eraseNeeded = false;
  *lpPaint = PAINTSTRUCT{};
  lpPaint->rcPaint = region.IsEmpty() ? RECT{0, 0, 0, 0} : region.Bounds();
  lpPaint->hdc = platform::ui::NewWindowDc(rec, region, false);
  if (erase) {
    lpPaint->fErase = platform::ui::Dispatch(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(lpPaint->hdc), 0) == 0;
  }
  return lpPaint->hdc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  if (!lpPaint) return FALSE;
  // The paint reached its update region only: that part is shown.
  std::vector<RECT> painted{lpPaint->rcPaint};
  if (const platform::ui::DcData* d = platform::ui::DcDataOf(lpPaint->hdc); d && d->hasVisible)
    painted = d->visible.Rects();
  ::DeleteDC(lpPaint->hdc);
  WindowRecord* rec = Record(hWnd);
  if (!rec) return FALSE;
  platform::ui::ScheduleShow(rec, platform::ui::ToolkitRegion(painted));
  return TRUE;
}

HDC GetDC(HWND hWnd) {
  if (!hWnd) {
    // The screen: an information context (GetDeviceCaps and text metrics); there is no desktop to draw on.
    CDC screen;
    return screen.CreateDC("DISPLAY", nullptr, nullptr, nullptr) ? screen.Detach() : nullptr;
  }
  WindowRecord* rec = Record(hWnd);
  if (!rec) return nullptr;
  platform::ui::EnsureImage(rec);
  return platform::ui::NewWindowDc(rec, Region(platform::ui::ClientBounds(rec)), true);
}

HDC GetWindowDC(HWND hWnd) {
  // A child window with a frame of its own: a context on the frame's pixels.
  if (const HDC frame = platform::ui::FrameDc(hWnd)) return frame;
  const HDC hDC = GetDC(hWnd);
  WindowRecord* rec = Record(hWnd);
  if (hDC && rec && (rec->frame.left || rec->frame.top)) {
    // The context's origin is the window's top-left corner; the client area lies past the frame, which
    // the window manager draws (nothing drawn there shows).
    CDC::FromHandle(hDC)->SetViewportOrg(-rec->frame.left, -rec->frame.top);
  }
  return hDC;
}

int ReleaseDC(HWND hWnd, HDC hDC) {
  WindowRecord* rec = Record(hWnd);
  const platform::ui::DcData* d = platform::ui::DcDataOf(hDC);
  const bool frame = rec && d && d->backend && rec->frameImage && d->backend->GetSurface() == rec->frameImage.get();
  if (!::DeleteDC(hDC)) return 0;
  if (!rec) return 1;
  if (frame) {
    rec->frameWidget->update();
  } else {
    // The part of the client area that the window's client contexts drew on.
    platform::ui::ScheduleShow(rec, platform::ui::ToolkitRegion(rec->drawn->Take()));
  }
  return 1;
}

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return FALSE;
  if (platform::ui::IsHeadless(rec)) return TRUE;  // nothing of it is ever painted
  if (platform::ui::PaintsItself(rec)) {
    // Kept for a handler of the control's own that paints it (BeginPaint erases first).
    if (bErase) rec->eraseNeeded = true;
    platform::ui::ScheduleShow(rec, lpRect);
    return TRUE;
  }
  platform::ui::EnsureImage(rec);
  const Region client(platform::ui::ClientBounds(rec));
  const Region added = lpRect ? client.Combine(Region(*lpRect), RGN_AND) : client;
  if (added.IsEmpty()) return TRUE;
  rec->updateRegion = rec->updateRegion.Combine(added, RGN_OR);
  if (bErase) rec->eraseNeeded = true;
  platform::ui::ScheduleShow(rec, lpRect);
  return TRUE;
}

BOOL ValidateRect(HWND hWnd, const RECT* lpRect) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return FALSE;
  if (!rec->image) return TRUE;
  rec->updateRegion = lpRect ? rec->updateRegion.Combine(Region(*lpRect), RGN_DIFF) : Region();
  if (rec->updateRegion.IsEmpty()) rec->eraseNeeded = false;
  return TRUE;
}

// The window and its child windows that have something to paint get WM_PAINT now.
BOOL UpdateWindow(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return FALSE;
  if (platform::ui::IsHeadless(rec)) return TRUE;
  if (!rec->widget->isVisible() || rec->redrawOff) return TRUE;
  if (platform::ui::PaintsItself(rec)) rec->widget->repaint();
  platform::ui::UpdateWindowTree(hWnd);
  return TRUE;
}

namespace {

using platform::ui::detail::GdiObjectData;

GdiObjectData* RegionOf(HRGN hRgn) {
  GdiObjectData* data = platform::ui::detail::Lookup(hRgn);
  return data && data->type == OBJ_REGION ? data : nullptr;
}

// Adds or takes away a region (client coordinates) of the update region; plain windows only.
void ChangeUpdate(WindowRecord* rec, const Region& region, bool invalidate, bool erase) {
  platform::ui::EnsureImage(rec);
  const Region client(platform::ui::ClientBounds(rec));
  if (invalidate) {
    const Region added = client.Combine(region, RGN_AND);
    if (added.IsEmpty()) return;
    rec->updateRegion = rec->updateRegion.Combine(added, RGN_OR);
    if (erase) rec->eraseNeeded = true;
    const RECT bounds = added.Bounds();
    platform::ui::ScheduleShow(rec, &bounds);
  } else {
    rec->updateRegion = rec->updateRegion.Combine(region, RGN_DIFF);
    if (rec->updateRegion.IsEmpty()) rec->eraseNeeded = false;
  }
}

void Redraw(HWND hWnd, const Region* region, UINT flags, bool top) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return;
  if (!platform::ui::PaintsItself(rec)) {
    const Region whole(platform::ui::ClientBounds((platform::ui::EnsureImage(rec), rec)));
    const Region& area = region ? *region : whole;
    if (flags & RDW_INVALIDATE) {
      ChangeUpdate(rec, area, true, (flags & RDW_ERASE) != 0);
      if (flags & RDW_FRAME) rec->frameInvalid = true;
    } else if (flags & RDW_VALIDATE) {
      ChangeUpdate(rec, area, false, false);
      if (flags & RDW_NOERASE) rec->eraseNeeded = false;
      if (flags & RDW_NOFRAME) rec->frameInvalid = false;
    }
  } else if (flags & RDW_INVALIDATE) {
    platform::ui::ScheduleShow(rec, nullptr);
  }
  if (!(flags & RDW_ALLCHILDREN) || (flags & RDW_NOCHILDREN)) return;
  for (HWND child : std::vector<HWND>(rec->children)) {
    WindowRecord* c = Record(child);
    if (!c || !Record(hWnd)) continue;
    if (!region) {
      Redraw(child, nullptr, flags, false);
      continue;
    }
    // The part of the region over the child, in the child's coordinates.
    Region over = *region;
    const QPoint origin = c->widget->mapTo(rec->widget, QPoint(0, 0));
    over.Offset(-origin.x(), -origin.y());
    if (!over.Combine(Region(RECT{0, 0, c->widget->width(), c->widget->height()}), RGN_AND).IsEmpty()) {
      Redraw(child, &over, flags, false);
    }
  }
  (void)top;
}

}  // namespace

BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return FALSE;
  if (!hRgn) return InvalidateRect(hWnd, nullptr, bErase);
  GdiObjectData* data = RegionOf(hRgn);
  if (!data) return FALSE;
  if (platform::ui::PaintsItself(rec)) {
    platform::ui::ScheduleShow(rec, nullptr);
    return TRUE;
  }
  ChangeUpdate(rec, data->region, true, bErase != FALSE);
  return TRUE;
}

BOOL ValidateRgn(HWND hWnd, HRGN hRgn) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return FALSE;
  if (!hRgn) return ValidateRect(hWnd, nullptr);
  GdiObjectData* data = RegionOf(hRgn);
  if (!data) return FALSE;
  if (!rec->image) return TRUE;
  ChangeUpdate(rec, data->region, false, false);
  return TRUE;
}

int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
  WindowRecord* rec = Record(hWnd);
  GdiObjectData* data = RegionOf(hRgn);
  if (!rec || !data) return ERROR;
  if (platform::ui::PaintsItself(rec)) {
    data->region = Region();
    return NULLREGION;
  }
  RECT ignored;
  GetUpdateRect(hWnd, &ignored, bErase);  // erases when asked
  if (!(rec = Record(hWnd))) return ERROR;
  data->region = rec->updateRegion;
  return data->region.Complexity();
}

BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return FALSE;
  Region area;
  const Region* region = nullptr;
  if (hrgnUpdate) {
    GdiObjectData* data = RegionOf(hrgnUpdate);
    if (!data) return FALSE;
    area = data->region;
    region = &area;
  } else if (lprcUpdate) {
    area = Region(*lprcUpdate);
    region = &area;
  }
  Redraw(hWnd, region, flags, true);
  if (!Record(hWnd)) return TRUE;
  if (flags & RDW_UPDATENOW) {
    if (flags & RDW_ALLCHILDREN) {
      UpdateWindow(hWnd);
    } else if (platform::ui::NeedsPaint(hWnd)) {
      platform::ui::Dispatch(hWnd, WM_PAINT, 0, 0);
    }
  } else if (flags & RDW_ERASENOW) {
    RECT ignored;
    GetUpdateRect(hWnd, &ignored, TRUE);
  }
  return TRUE;
}

int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* prcScroll, const RECT* prcClip, HRGN hrgnUpdate,
                   LPRECT prcUpdate, UINT flags) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return ERROR;
  platform::ui::EnsureImage(rec);
  const RECT client = platform::ui::ClientBounds(rec);
  RECT area = client, clip = client;
  if (prcScroll) IntersectRect(&area, prcScroll, &client);
  if (prcClip) IntersectRect(&clip, prcClip, &client);
  // Where moved pixels land: the scrolled part moved, within the part itself and the clip.
  RECT moved = area;
  OffsetRect(&moved, dx, dy);
  RECT target{0, 0, 0, 0};
  IntersectRect(&target, &moved, &area);
  IntersectRect(&target, &target, &clip);
  platform::ui::Surface& image = *rec->image;
  if (!platform::ui::PaintsItself(rec) && !IsRectEmpty(&target)) {
    // The source is copied first, so that overlapping moves come out right.
    const int width = static_cast<int>(target.right - target.left);
    const int height = static_cast<int>(target.bottom - target.top);
    std::vector<uint32_t> source(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
      std::memcpy(&source[static_cast<size_t>(y) * width], image.Row(target.top + y - dy) + (target.left - dx),
                  static_cast<size_t>(width) * 4);
    }
    for (int y = 0; y < height; ++y) {
      std::memcpy(image.Row(target.top + y) + target.left, &source[static_cast<size_t>(y) * width],
                  static_cast<size_t>(width) * 4);
    }
  }
  // The update region moves along inside the clip; the uncovered strip is what the move left.
  const Region clipRegion(clip);
  Region shifted = rec->updateRegion.Combine(Region(area), RGN_AND);
  shifted.Offset(dx, dy);
  rec->updateRegion = rec->updateRegion.Combine(Region(area).Combine(clipRegion, RGN_AND), RGN_DIFF)
                          .Combine(shifted.Combine(clipRegion, RGN_AND).Combine(Region(area), RGN_AND), RGN_OR);
  const Region uncovered = Region(area).Combine(clipRegion, RGN_AND).Combine(Region(target), RGN_DIFF);
  if (hrgnUpdate) {
    if (GdiObjectData* data = RegionOf(hrgnUpdate)) data->region = uncovered;
  }
  if (prcUpdate) *prcUpdate = uncovered.IsEmpty() ? RECT{0, 0, 0, 0} : uncovered.Bounds();
  if (flags & SW_SCROLLCHILDREN) {
    for (HWND child : std::vector<HWND>(rec->children)) {
      WindowRecord* c = Record(child);
      if (!c) continue;
      RECT r{0, 0, 0, 0};
      GetWindowRect(child, &r);
      POINT at{r.left, r.top};
      const QPoint local = rec->widget->mapFromGlobal(QPoint(at.x, at.y));
      // Only the children in the scrolled part move.
      if (prcScroll && !PtInRect(&area, POINT{local.x(), local.y()})) continue;
      SetWindowPos(child, nullptr, local.x() + dx, local.y() + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (!(rec = Record(hWnd))) return ERROR;
  if ((flags & SW_INVALIDATE) && !uncovered.IsEmpty()) ChangeUpdate(rec, uncovered, true, (flags & SW_ERASE) != 0);
  platform::ui::ScheduleShow(rec, nullptr);
  return uncovered.Complexity();
}

BOOL ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT* lpRect, const RECT* lpClipRect) {
  const UINT children = lpRect ? 0 : SW_SCROLLCHILDREN;
  return ScrollWindowEx(hWnd, XAmount, YAmount, lpRect, lpClipRect, nullptr, nullptr,
                        SW_INVALIDATE | SW_ERASE | children) != ERROR;
}

BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return FALSE;
  if (platform::ui::PaintsItself(rec)) {
    if (lpRect) *lpRect = RECT{0, 0, 0, 0};
    return FALSE;
  }
  platform::ui::EnsureImage(rec);
  const bool empty = rec->updateRegion.IsEmpty();
  if (lpRect) *lpRect = empty ? RECT{0, 0, 0, 0} : rec->updateRegion.Bounds();
  if (!empty && bErase && rec->eraseNeeded) {
    const HDC hDC = platform::ui::NewWindowDc(rec, rec->updateRegion, false);
    rec->eraseNeeded = false;
    platform::ui::Dispatch(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hDC), 0);
    ::DeleteDC(hDC);
  }
  return empty ? FALSE : TRUE;
}

// ---- the framework's classes ----

void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }

void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) { ::InvalidateRect(m_hWnd, lpRect, bErase); }

void CWnd::ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }

void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }

BOOL CWnd::GetUpdateRect(LPRECT lpRect, BOOL bErase) { return ::GetUpdateRect(m_hWnd, lpRect, bErase); }

BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, CRgn* prgnUpdate, UINT flags) {
  return ::RedrawWindow(m_hWnd, lpRectUpdate, prgnUpdate ? static_cast<HRGN>(prgnUpdate->m_hObject) : nullptr, flags);
}

void CWnd::InvalidateRgn(CRgn* pRgn, BOOL bErase) {
  ::InvalidateRgn(m_hWnd, pRgn ? static_cast<HRGN>(pRgn->m_hObject) : nullptr, bErase);
}

void CWnd::ValidateRgn(CRgn* pRgn) { ::ValidateRgn(m_hWnd, pRgn ? static_cast<HRGN>(pRgn->m_hObject) : nullptr); }

int CWnd::GetUpdateRgn(CRgn* pRgn, BOOL bErase) {
  return pRgn ? ::GetUpdateRgn(m_hWnd, static_cast<HRGN>(pRgn->m_hObject), bErase) : ERROR;
}

void CWnd::ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect, LPCRECT lpClipRect) {
  ::ScrollWindow(m_hWnd, xAmount, yAmount, lpRect, lpClipRect);
}

int CWnd::ScrollWindowEx(int dx, int dy, LPCRECT lpRectScroll, LPCRECT lpRectClip, CRgn* prgnUpdate,
                         LPRECT lpRectUpdate, UINT flags) {
  return ::ScrollWindowEx(m_hWnd, dx, dy, lpRectScroll, lpRectClip,
                          prgnUpdate ? static_cast<HRGN>(prgnUpdate->m_hObject) : nullptr, lpRectUpdate, flags);
}

void CWnd::SetRedraw(BOOL bRedraw) { ::SendMessage(m_hWnd, WM_SETREDRAW, bRedraw, 0); }

CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }

CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }

int CWnd::ReleaseDC(CDC* pDC) { return pDC ? ::ReleaseDC(m_hWnd, pDC->m_hDC) : 0; }

CDC* CWnd::BeginPaint(LPPAINTSTRUCT lpPaint) { return CDC::FromHandle(::BeginPaint(m_hWnd, lpPaint)); }

void CWnd::EndPaint(const PAINTSTRUCT* lpPaint) { ::EndPaint(m_hWnd, lpPaint); }

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) { Attach(::BeginPaint(m_hWnd, &m_ps)); }

CPaintDC::~CPaintDC() {
  if (Detach()) ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) { Attach(::GetDC(m_hWnd)); }

CClientDC::~CClientDC() {
  if (HDC hDC = Detach()) ::ReleaseDC(m_hWnd, hDC);
}

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) { Attach(::GetWindowDC(m_hWnd)); }

CWindowDC::~CWindowDC() {
  if (HDC hDC = Detach()) ::ReleaseDC(m_hWnd, hDC);
}
