/*
 * Connects the wrapper classes to the GDI functions: a creator makes a handle and passes it to
 * Attach, which takes ownership and turns a null handle into FALSE. The destructor deletes only
 * while m_owned is set, and the wrappers shared through FromHandle have it cleared. The bitmap
 * byte functions bypass the handle calls and work on the Surface that Lookup finds, calling
 * PullDib after they write a section's own bytes.
 */
#include "platform/ui/gdiobject.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "platform/ui/dc.h"
#include "platform/ui/gdiobjectdata.h"
#include "platform/ui/sysmetrics.h"

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)

CGdiObject::~CGdiObject() {
  if (m_owned) DeleteObject();
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ handle) { return CGdiObjectTemporaries::Get<CGdiObject>(handle); }
CPen* CPen::FromHandle(HPEN handle) { return CGdiObjectTemporaries::Get<CPen>(handle); }
CBrush* CBrush::FromHandle(HBRUSH handle) { return CGdiObjectTemporaries::Get<CBrush>(handle); }
CFont* CFont::FromHandle(HFONT handle) { return CGdiObjectTemporaries::Get<CFont>(handle); }
CBitmap* CBitmap::FromHandle(HBITMAP handle) { return CGdiObjectTemporaries::Get<CBitmap>(handle); }
CRgn* CRgn::FromHandle(HRGN handle) { return CGdiObjectTemporaries::Get<CRgn>(handle); }

BOOL CGdiObject::Attach(HGDIOBJ handle) {
  // A failed creation arrives here as null and leaves the object already held in place.
  if (!handle) return FALSE;
  if (m_owned && m_hObject) DeleteObject();
  m_hObject = handle;
  m_owned = true;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ handle = m_hObject;
  m_hObject = nullptr;
  return handle;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // Detach runs first, so m_hObject is null whatever the deletion returns and a second call gives
  // FALSE. m_owned is not consulted here.
  return ::DeleteObject(Detach());
}

// The wrapper counts as owner of the stock handle, which does no harm because ::DeleteObject
// reports success for stock objects without freeing them.
BOOL CGdiObject::CreateStockObject(int index) {
  HGDIOBJ handle = ::GetStockObject(index);
  return Attach(handle);
}

CBrush::CBrush(CBitmap* bitmap) { CreatePatternBrush(bitmap); }

BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) {
  return bitmap && Attach(::CreatePatternBrush(static_cast<HBITMAP>(bitmap->m_hObject)));
}

BOOL CBrush::CreateSysColorBrush(int index) { return Attach(::CreateSolidBrush(GetSysColor(index))); }

BOOL CFont::CreatePointFont(int pointSize, LPCSTR faceName, CDC* dc) {
  LOGFONT lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfHeight = pointSize;
  if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
  return CreatePointFontIndirect(&lf, dc);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* logFont, CDC* dc) {
  if (!logFont) return FALSE;
  LOGFONT lf = *logFont;
  // Tenths of a point to device pixels, then to the context's logical units; negative for the character
  // height.
  const int dpiY = dc ? dc->GetDeviceCaps(LOGPIXELSY) : platform::ui::GetScreenDpi();
  // lfHeight holds tenths of a point, 720 to the inch: 120 at 96 dpi gives 120 * 96 / 720 = 16
  // pixels.
  POINT pt{0, static_cast<LONG>(std::lround(lf.lfHeight * dpiY / 720.0))};
  POINT origin{0, 0};
  if (dc) {
    dc->DPtoLP(&pt);
    dc->DPtoLP(&origin);
  }
  // Subtracting the mapped origin removes the context's offset and leaves only its scale; abs
  // makes the result independent of the direction of the y axis.
  lf.lfHeight = -std::abs(pt.y - origin.y);
  return CreateFontIndirect(&lf);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  return Attach(::CreateCompatibleBitmap(dc ? dc->GetSafeHdc() : nullptr, width, height));
}

CSize CBitmap::GetBitmapDimension() const { return CSize(0, 0); }

DWORD CBitmap::GetBitmapBits(DWORD count, LPVOID bits) const {
  auto* data = platform::ui::detail::Lookup(m_hObject);
  if (!data || data->type != OBJ_BITMAP || !bits) return 0;
  const platform::ui::Surface& s = *data->bitmap;
  if (s.Converted()) {
    // A section of another depth gives its bytes in its own layout.
    const DWORD n = std::min<DWORD>(count, static_cast<DWORD>(s.dibStorage.size()));
    std::memcpy(bits, s.dibStorage.data(), n);
    return n;
  }
  const DWORD total = static_cast<DWORD>(s.width) * s.height * 4;
  const DWORD n = std::min(count, total);
  auto* out = static_cast<uint8_t*>(bits);
  for (DWORD i = 0; i < n; i += 4) {
    const int pixel = static_cast<int>(i / 4);
    const uint32_t v = s.Row(pixel / s.width)[pixel % s.width];
    // The last pixel may be cut short: a count of 10 copies two whole pixels and 2 bytes of the
    // third.
    std::memcpy(out + i, &v, std::min<DWORD>(4, n - i));
  }
  return n;
}

DWORD CBitmap::SetBitmapBits(DWORD count, const void* bits) {
  auto* data = platform::ui::detail::Lookup(m_hObject);
  if (!data || data->type != OBJ_BITMAP || !bits) return 0;
  platform::ui::Surface& s = *data->bitmap;
  if (s.Converted()) {
    const DWORD n = std::min<DWORD>(count, static_cast<DWORD>(s.dibStorage.size()));
    std::memcpy(s.dibStorage.data(), bits, n);
    s.PullDib();
    return n;
  }
  const DWORD total = static_cast<DWORD>(s.width) * s.height * 4;
  // Only whole pixels are written, so a count of 10 stores 8 bytes and returns 8. The top byte of
  // each is dropped below.
  const DWORD n = std::min(count, total) & ~3u;
  const auto* in = static_cast<const uint8_t*>(bits);
  for (DWORD i = 0; i < n; i += 4) {
    const int pixel = static_cast<int>(i / 4);
    uint32_t v;
    std::memcpy(&v, in + i, 4);
    s.Row(pixel / s.width)[pixel % s.width] = v & 0xFFFFFF;
  }
  return n;
}
