// Painting windows: each window's image of its client area, the update region, the window device
// contexts, and showing the image in the window's toolkit widget.
#include "platform/ui/windowdc.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <cstring>

#include "platform/ui/dcdata.h"
#include "platform/ui/rasterbackend.h"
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

// A context drawing on the window's image, limited to `visible`; delete it with DeleteDC.
HDC NewWindowDc(WindowRecord* rec, const Region& visible) {
  CDC dc;
  dc.AttachBackend(std::make_shared<RasterBackend>(rec->image), ScreenCaps());
  const HDC hDC = dc.Detach();
  SetVisibleRegion(hDC, &visible);
  return hDC;
}

// Paints the part `area` of the image onto the widget; call it inside the widget's paint event only.
void ShowImage(WindowRecord* rec, QWidget* widget, const RECT& area) {
  const Surface& image = *rec->image;
  const int left = std::max<int>(area.left, 0), top = std::max<int>(area.top, 0);
  const int right = std::min<int>(area.right, image.width), bottom = std::min<int>(area.bottom, image.height);
  if (left >= right || top >= bottom) return;
  // The image's unused top byte is 0; the toolkit wants it opaque.
  QImage shown(right - left, bottom - top, QImage::Format_RGB32);
  for (int y = top; y < bottom; ++y) {
    const uint32_t* in = image.Row(y) + left;
    auto* out = reinterpret_cast<uint32_t*>(shown.scanLine(y - top));
    for (int x = 0; x < right - left; ++x) out[x] = in[x] | 0xFF000000u;
  }
  QPainter painter(widget);
  painter.drawImage(left, top, shown);
}

// The widget shows the image again after drawing outside its paint event.
void ScheduleShow(WindowRecord* rec, const RECT* rect) {
  if (PaintingWidget() == rec->widget) return;
  if (rect) {
    rec->widget->update(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
  } else {
    rec->widget->update();
  }
}

bool PaintsItself(const WindowRecord* rec) { return rec->windowClass && rec->windowClass->paintsItself; }

HDC BeginWidgetPaint(QWidget* widget) {
  WindowRecord* rec = Record(WindowOfWidget(widget));
  if (!rec || rec->widget != widget) return nullptr;
  EnsureImage(rec);
  rec->updateRegion = Region();
  rec->eraseNeeded = false;
  return NewWindowDc(rec, Region(ClientBounds(rec)));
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

// The toolkit shows the window's image; the window paints it through WM_PAINT from its thread's queue.
void PaintFromToolkit(HWND hWnd, const RECT& area) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return;
  EnsureImage(rec);
  ShowImage(rec, rec->widget, area);
}

bool NeedsPaint(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (!rec || PaintsItself(rec) || !rec->widget->isVisible()) return false;
  EnsureImage(rec);
  return !rec->updateRegion.IsEmpty();
}

void UpdateWindowTree(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return;
  if (NeedsPaint(hWnd)) Dispatch(hWnd, WM_PAINT, 0, 0);
  rec = Record(hWnd);
  if (!rec) return;
  for (HWND child : std::vector<HWND>(rec->children)) UpdateWindowTree(child);
}

ItemPaint::ItemPaint(const QRect& rect, COLORREF background)
    : m_rect{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1} {
  if (rect.width() <= 0 || rect.height() <= 0) return;
  m_image = Surface::Create(rect.width(), rect.height(), 32, false);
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
}

ItemPaint::~ItemPaint() {
  if (m_dc) ::DeleteDC(m_dc);
}

void ItemPaint::Show(QPainter* painter) const {
  if (!m_image || !painter) return;
  QImage shown(m_image->width, m_image->height, QImage::Format_RGB32);
  for (int y = 0; y < m_image->height; ++y) {
    const uint32_t* in = m_image->Row(y);
    auto* out = reinterpret_cast<uint32_t*>(shown.scanLine(y));
    for (int x = 0; x < m_image->width; ++x) out[x] = in[x] | 0xFF000000u;
  }
  painter->drawImage(m_rect.left, m_rect.top, shown);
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

void DefaultPaint(HWND hWnd) {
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
  // The region is taken (validated) before the erase, so that invalidations made while painting are kept.
  const Region region = rec->updateRegion;
  const bool erase = rec->eraseNeeded;
  rec->updateRegion = Region();
  rec->eraseNeeded = false;
  *lpPaint = PAINTSTRUCT{};
  lpPaint->rcPaint = region.IsEmpty() ? RECT{0, 0, 0, 0} : region.Bounds();
  lpPaint->hdc = platform::ui::NewWindowDc(rec, region);
  if (erase) {
    lpPaint->fErase = platform::ui::Dispatch(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(lpPaint->hdc), 0) == 0;
  }
  return lpPaint->hdc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  if (!lpPaint) return FALSE;
  ::DeleteDC(lpPaint->hdc);
  WindowRecord* rec = Record(hWnd);
  if (!rec) return FALSE;
  platform::ui::ScheduleShow(rec, &lpPaint->rcPaint);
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
  return platform::ui::NewWindowDc(rec, Region(platform::ui::ClientBounds(rec)));
}

HDC GetWindowDC(HWND hWnd) {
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
  if (!::DeleteDC(hDC)) return 0;
  if (WindowRecord* rec = Record(hWnd)) platform::ui::ScheduleShow(rec, nullptr);
  return 1;
}

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return FALSE;
  if (platform::ui::PaintsItself(rec)) {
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

BOOL UpdateWindow(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return FALSE;
  if (!rec->widget->isVisible()) return TRUE;
  if (platform::ui::PaintsItself(rec)) {
    rec->widget->repaint();
    return TRUE;
  }
  platform::ui::EnsureImage(rec);
  if (!rec->updateRegion.IsEmpty()) platform::ui::Dispatch(hWnd, WM_PAINT, 0, 0);
  return TRUE;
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
    const HDC hDC = platform::ui::NewWindowDc(rec, rec->updateRegion);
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

BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, void*, UINT) {
  ::InvalidateRect(m_hWnd, lpRectUpdate, TRUE);
  ::UpdateWindow(m_hWnd);
  return TRUE;
}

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
