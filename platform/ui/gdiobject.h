// The framework's wrappers of GDI objects: CGdiObject, CPen, CBrush, CFont, CBitmap, CRgn.
//
// A wrapper owns the handle it created and deletes it when destroyed; Attach/Detach move ownership.
// FromHandle gives a wrapper that does not own the handle; it stays valid for the calling thread's life
// (the framework frees such temporaries at idle time; here they are kept per handle and reused).
#pragma once

#include <map>
#include <memory>

#include "platform/base/object.h"
#include "platform/ui/gdi.h"
#include "platform/ui/windowdefs.h"

class CDC;

class CGdiObject : public CObject {
  DECLARE_DYNAMIC(CGdiObject)
 public:
  HGDIOBJ m_hObject = nullptr;

  CGdiObject() = default;
  ~CGdiObject() override;
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  operator HGDIOBJ() const { return m_hObject; }
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  static CGdiObject* FromHandle(HGDIOBJ handle);
  BOOL Attach(HGDIOBJ handle);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  BOOL CreateStockObject(int index);
  int GetObject(int size, LPVOID buffer) const { return ::GetObject(m_hObject, size, buffer); }
  UINT GetObjectType() const { return static_cast<UINT>(::GetObjectType(m_hObject)); }
  BOOL UnrealizeObject() { return m_hObject != nullptr; }
  BOOL operator==(const CGdiObject& other) const { return m_hObject == other.m_hObject; }
  BOOL operator!=(const CGdiObject& other) const { return m_hObject != other.m_hObject; }

 private:
  bool m_owned = true;
  friend struct CGdiObjectTemporaries;
};

// Wrappers handed out by FromHandle, one per class and handle on each thread; they never own the handle.
// Wrapper classes of other libraries hand theirs out through it too.
struct CGdiObjectTemporaries {
  template <class T>
  static T* Get(HGDIOBJ handle) {
    if (!handle) return nullptr;
    thread_local std::map<HGDIOBJ, std::unique_ptr<T>> temporaries;
    std::unique_ptr<T>& slot = temporaries[handle];
    if (!slot) {
      slot = std::make_unique<T>();
      slot->m_hObject = handle;
      slot->m_owned = false;
    }
    return slot.get();
  }
};

class CPen : public CGdiObject {
  DECLARE_DYNAMIC(CPen)
 public:
  CPen() = default;
  CPen(int penStyle, int width, COLORREF color) { CreatePen(penStyle, width, color); }
  CPen(int penStyle, int width, const LOGBRUSH* brush, int styleCount = 0, const DWORD* style = nullptr) {
    CreatePen(penStyle, width, brush, styleCount, style);
  }
  static CPen* FromHandle(HPEN handle);
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }
  BOOL CreatePen(int penStyle, int width, COLORREF color) { return Attach(::CreatePen(penStyle, width, color)); }
  BOOL CreatePen(int penStyle, int width, const LOGBRUSH* brush, int styleCount = 0, const DWORD* style = nullptr) {
    return Attach(::ExtCreatePen(static_cast<DWORD>(penStyle), static_cast<DWORD>(width), brush,
                                 static_cast<DWORD>(styleCount), style));
  }
  BOOL CreatePenIndirect(LPLOGPEN logPen) { return Attach(::CreatePenIndirect(logPen)); }
  int GetLogPen(LOGPEN* logPen) const { return GetObject(sizeof(LOGPEN), logPen); }
  int GetExtLogPen(EXTLOGPEN* logPen) const { return GetObject(sizeof(EXTLOGPEN), logPen); }
};

class CBrush : public CGdiObject {
  DECLARE_DYNAMIC(CBrush)
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  CBrush(int hatchIndex, COLORREF color) { CreateHatchBrush(hatchIndex, color); }
  explicit CBrush(class CBitmap* bitmap);
  static CBrush* FromHandle(HBRUSH handle);
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
  BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
  BOOL CreateHatchBrush(int index, COLORREF color) { return Attach(::CreateHatchBrush(index, color)); }
  BOOL CreateBrushIndirect(const LOGBRUSH* logBrush) { return Attach(::CreateBrushIndirect(logBrush)); }
  BOOL CreatePatternBrush(class CBitmap* bitmap);
  // A solid brush of the system colour as it is now (the framework's brush follows later changes; this
  // one does not).
  BOOL CreateSysColorBrush(int index);
  int GetLogBrush(LOGBRUSH* logBrush) const { return GetObject(sizeof(LOGBRUSH), logBrush); }
};

class CFont : public CGdiObject {
  DECLARE_DYNAMIC(CFont)
 public:
  static CFont* FromHandle(HFONT handle);
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
  BOOL CreateFontIndirect(const LOGFONT* logFont) { return Attach(::CreateFontIndirect(logFont)); }
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                  BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                  BYTE pitchAndFamily, LPCSTR faceName) {
    return Attach(::CreateFont(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                               outPrecision, clipPrecision, quality, pitchAndFamily, faceName));
  }
  // A font of pointSize tenths of a point: the height is converted with the device's vertical resolution
  // (the screen's when dc is null) into a character height, as the framework does.
  BOOL CreatePointFont(int pointSize, LPCSTR faceName, CDC* dc = nullptr);
  BOOL CreatePointFontIndirect(const LOGFONT* logFont, CDC* dc = nullptr);
  int GetLogFont(LOGFONT* logFont) const { return GetObject(sizeof(LOGFONT), logFont); }
};

class CBitmap : public CGdiObject {
  DECLARE_DYNAMIC(CBitmap)
 public:
  static CBitmap* FromHandle(HBITMAP handle);
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
  // From the bitmap resource found by the resource search (AfxFindResourceHandle); FALSE when it is missing.
  BOOL LoadBitmap(LPCSTR lpszResourceName);
  BOOL LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }
  // The same with colours replaced, as CreateMappedBitmap does.
  BOOL LoadMappedBitmap(UINT nIDBitmap, UINT nFlags = 0, struct COLORMAP* lpColorMap = nullptr, int nMapSize = 0);
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
  }
  BOOL CreateBitmapIndirect(LPBITMAP bitmap) {
    return bitmap && CreateBitmap(bitmap->bmWidth, bitmap->bmHeight, bitmap->bmPlanes, bitmap->bmBitsPixel, bitmap->bmBits);
  }
  BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
  int GetBitmap(BITMAP* bitmap) const { return GetObject(sizeof(BITMAP), bitmap); }
  CSize GetBitmapDimension() const;
  DWORD GetBitmapBits(DWORD count, LPVOID bits) const;
  DWORD SetBitmapBits(DWORD count, const void* bits);
};

class CRgn : public CGdiObject {
  DECLARE_DYNAMIC(CRgn)
 public:
  static CRgn* FromHandle(HRGN handle);
  operator HRGN() const { return static_cast<HRGN>(m_hObject); }
  BOOL CreateRectRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateRectRgn(x1, y1, x2, y2)); }
  BOOL CreateRectRgnIndirect(LPCRECT rect) { return Attach(::CreateRectRgnIndirect(rect)); }
  BOOL CreatePolygonRgn(const POINT* points, int count, int mode) {
    return Attach(::CreatePolygonRgn(points, count, mode));
  }
  int CombineRgn(const CRgn* a, const CRgn* b, int mode) {
    return ::CombineRgn(static_cast<HRGN>(m_hObject), a ? static_cast<HRGN>(a->m_hObject) : nullptr,
                        b ? static_cast<HRGN>(b->m_hObject) : nullptr, mode);
  }
  int CopyRgn(const CRgn* source) { return CombineRgn(source, nullptr, RGN_COPY); }
  BOOL EqualRgn(const CRgn* other) const { return other && ::EqualRgn(*this, *other); }
  int OffsetRgn(int x, int y) { return ::OffsetRgn(*this, x, y); }
  int OffsetRgn(POINT point) { return ::OffsetRgn(*this, point.x, point.y); }
  BOOL PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }
  BOOL PtInRegion(POINT point) const { return ::PtInRegion(*this, point.x, point.y); }
  int GetRgnBox(LPRECT rect) const { return ::GetRgnBox(*this, rect); }
  void SetRectRgn(int x1, int y1, int x2, int y2) { ::SetRectRgn(*this, x1, y1, x2, y2); }
  void SetRectRgn(LPCRECT rect) { ::SetRectRgn(*this, rect->left, rect->top, rect->right, rect->bottom); }
};
