// CDC: a device context with GDI's semantics, computed here and drawn by a back end in device coordinates.
//
// Coordinates: logical points go through the window and viewport origins and extents of the mapping mode
// with GDI's rounding (device = round((logical - windowOrg) * viewportExt / windowExt) + viewportOrg, to
// the nearest integer, halves up); DPtoLP inverts with the same rounding. Fixed modes take their extents
// from HORZSIZE/VERTSIZE and HORZRES/VERTRES as GDI does; MM_ISOTROPIC shrinks one viewport extent so a
// logical unit is as long in x as in y.
//
// Edge rules: rectangles and fills exclude their right and bottom edge, LineTo and Polyline do not draw
// their end point, Rectangle/Ellipse draw their outline inside the rectangle.
//
// Contexts: memory contexts (CreateCompatibleDC) draw on the selected bitmap through the raster back end;
// printer contexts (CreateDC with a printer name, see printing.h) print through the toolkit; tests attach a
// back end of their own (AttachBackend), typically the recording back end. Window contexts (CPaintDC,
// CClientDC, CWindowDC) belong to the window layer, which attaches the window's image the same way.
//
// A context is used by one thread at a time.
#pragma once

#include <memory>

#include "platform/base/cstring.h"
#include "platform/base/geometry.h"
#include "platform/base/object.h"
#include "platform/ui/drawbackend.h"
#include "platform/ui/gdiobject.h"

// Icons are declared by the window layer; a forward declaration keeps both headers usable together.
struct HICON__;
typedef HICON__* HICON;

struct DOCINFOA {
  int cbSize;
  LPCSTR lpszDocName;
  LPCSTR lpszOutput;    // a file to print to, or null for the printer
  LPCSTR lpszDatatype;
  DWORD fwType;
};
typedef DOCINFOA DOCINFO;
typedef DOCINFO* LPDOCINFO;
#define SP_ERROR (-1)
#define SP_APPABORT (-2)
// Asked by EndPage whether the job goes on (the application's Cancel); FALSE ends the page with
// SP_APPABORT, after which the caller aborts the document.
typedef BOOL (*ABORTPROC)(HDC, int);

namespace platform::ui {
struct DcData;
class PrinterDevice;
}

class CDC : public CObject {
  DECLARE_DYNAMIC(CDC)
 public:
  HDC m_hDC = nullptr;
  HDC m_hAttribDC = nullptr;
  BOOL m_bPrinting = FALSE;

  CDC();
  ~CDC() override;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  operator HDC() const { return m_hDC; }
  HDC GetSafeHdc() const { return m_hDC; }
  static CDC* FromHandle(HDC dc);
  BOOL Attach(HDC dc);
  HDC Detach();

  // A memory context compatible with dc (the screen when null); a 1 x 1 monochrome bitmap is selected.
  BOOL CreateCompatibleDC(CDC* dc);
  // A printer context: deviceName names a printer from the printer list (printing.h); null, empty or the
  // PDF printer's name prints to a PDF file (the DOCINFO's output, or output here). initData, when given,
  // is the printer's DEVMODE (printing.h): its orientation, paper and copies apply. driverName is accepted
  // and ignored. "DISPLAY" as driver gives a screen information context.
  BOOL CreateDC(LPCSTR driverName, LPCSTR deviceName, LPCSTR output, const void* initData);
  BOOL CreateIC(LPCSTR driverName, LPCSTR deviceName, LPCSTR output, const void* initData) {
    return CreateDC(driverName, deviceName, output, initData);
  }
  BOOL DeleteDC();
  // Makes this context draw through backend on a device described by caps (tests, the window layer).
  void AttachBackend(std::shared_ptr<platform::ui::DrawingBackend> backend, const platform::ui::DeviceCaps& caps);
  platform::ui::DrawingBackend* GetBackend() const;
  BOOL IsPrinting() const { return m_bPrinting; }

  int GetDeviceCaps(int index) const;

  // State.
  int SaveDC();
  BOOL RestoreDC(int savedDC);

  // Mapping.
  int SetMapMode(int mapMode);
  int GetMapMode() const;
  CPoint SetWindowOrg(int x, int y);
  CPoint SetWindowOrg(POINT point) { return SetWindowOrg(point.x, point.y); }
  CPoint GetWindowOrg() const;
  CPoint OffsetWindowOrg(int width, int height);
  CSize SetWindowExt(int cx, int cy);
  CSize SetWindowExt(SIZE size) { return SetWindowExt(size.cx, size.cy); }
  CSize GetWindowExt() const;
  CSize ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom);
  CPoint SetViewportOrg(int x, int y);
  CPoint SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
  CPoint GetViewportOrg() const;
  CPoint OffsetViewportOrg(int width, int height);
  CSize SetViewportExt(int cx, int cy);
  CSize SetViewportExt(SIZE size) { return SetViewportExt(size.cx, size.cy); }
  CSize GetViewportExt() const;
  CSize ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom);
  void LPtoDP(LPPOINT points, int count = 1) const;
  void LPtoDP(LPRECT rect) const { LPtoDP(reinterpret_cast<LPPOINT>(rect), 2); }
  void LPtoDP(LPSIZE size) const;
  void DPtoLP(LPPOINT points, int count = 1) const;
  void DPtoLP(LPRECT rect) const { DPtoLP(reinterpret_cast<LPPOINT>(rect), 2); }
  void DPtoLP(LPSIZE size) const;
  // HIMETRIC sizes to and from the context's logical units.
  void HIMETRICtoLP(LPSIZE size) const;
  void LPtoHIMETRIC(LPSIZE size) const;

  // Objects. The Select functions return the object selected before (a temporary wrapper), or null.
  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  CFont* SelectObject(CFont* font);
  CBitmap* SelectObject(CBitmap* bitmap);
  CGdiObject* SelectObject(CGdiObject* object);
  int SelectObject(CRgn* region) { return SelectClipRgn(region); }
  HGDIOBJ SelectObject(HGDIOBJ object);
  CGdiObject* SelectStockObject(int index);
  CPen* GetCurrentPen() const;
  CBrush* GetCurrentBrush() const;
  CFont* GetCurrentFont() const;
  CBitmap* GetCurrentBitmap() const;

  // Attributes.
  COLORREF SetTextColor(COLORREF color);
  COLORREF GetTextColor() const;
  COLORREF SetBkColor(COLORREF color);
  COLORREF GetBkColor() const;
  int SetBkMode(int mode);
  int GetBkMode() const;
  int SetROP2(int drawMode);
  int GetROP2() const;
  int SetPolyFillMode(int mode);
  int GetPolyFillMode() const;
  int SetStretchBltMode(int mode);
  int GetStretchBltMode() const;
  UINT SetTextAlign(UINT flags);
  UINT GetTextAlign() const;
  int SetTextCharacterExtra(int extra);
  int GetTextCharacterExtra() const;
  int SetArcDirection(int direction);
  int GetArcDirection() const;

  // Clipping (regions are in device units, rectangles in logical units).
  int SelectClipRgn(CRgn* region);
  int SelectClipRgn(CRgn* region, int mode);
  int IntersectClipRect(int x1, int y1, int x2, int y2);
  int IntersectClipRect(LPCRECT rect) { return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom); }
  int ExcludeClipRect(int x1, int y1, int x2, int y2);
  int ExcludeClipRect(LPCRECT rect) { return ExcludeClipRect(rect->left, rect->top, rect->right, rect->bottom); }
  int OffsetClipRgn(int x, int y);
  int GetClipBox(LPRECT rect) const;
  BOOL PtVisible(int x, int y) const;
  BOOL PtVisible(POINT point) const { return PtVisible(point.x, point.y); }
  BOOL RectVisible(LPCRECT rect) const;

  // Lines and shapes.
  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
  BOOL LineTo(int x, int y);
  BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
  CPoint GetCurrentPosition() const;
  BOOL Polyline(const POINT* points, int count);
  BOOL PolyPolyline(const POINT* points, const DWORD* counts, int polylines);
  // Draws lines[i] (counts[i] points) as Polyline would, one after the other, with pens[i] or, where that is
  // null (or pens is), the selected pen; on a bitmap the lines may be drawn at once.
  BOOL Polylines(const POINT* const* lines, const int* counts, CPen* const* pens, int n);
  BOOL Polygon(const POINT* points, int count);
  BOOL PolyPolygon(const POINT* points, const INT* counts, int polygons);
  BOOL Rectangle(int x1, int y1, int x2, int y2);
  BOOL Rectangle(LPCRECT rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
  BOOL RoundRect(int x1, int y1, int x2, int y2, int width, int height);
  BOOL RoundRect(LPCRECT rect, POINT point) { return RoundRect(rect->left, rect->top, rect->right, rect->bottom, point.x, point.y); }
  BOOL Ellipse(int x1, int y1, int x2, int y2);
  BOOL Ellipse(LPCRECT rect) { return Ellipse(rect->left, rect->top, rect->right, rect->bottom); }
  BOOL Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  BOOL Arc(LPCRECT rect, POINT start, POINT end) { return Arc(rect->left, rect->top, rect->right, rect->bottom, start.x, start.y, end.x, end.y); }
  BOOL Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  BOOL Pie(LPCRECT rect, POINT start, POINT end) { return Pie(rect->left, rect->top, rect->right, rect->bottom, start.x, start.y, end.x, end.y); }
  BOOL Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  BOOL Chord(LPCRECT rect, POINT start, POINT end) { return Chord(rect->left, rect->top, rect->right, rect->bottom, start.x, start.y, end.x, end.y); }

  // Fills and frames.
  void FillRect(LPCRECT rect, CBrush* brush);
  int FillRect(LPCRECT rect, HBRUSH brush);
  // Fills with a colour; like the framework, leaves the background colour set to it.
  void FillSolidRect(LPCRECT rect, COLORREF color);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
  void FrameRect(LPCRECT rect, CBrush* brush);
  void InvertRect(LPCRECT rect);
  BOOL FillRgn(CRgn* region, CBrush* brush);
  BOOL FrameRgn(CRgn* region, CBrush* brush, int width, int height);
  BOOL InvertRgn(CRgn* region);
  BOOL PaintRgn(CRgn* region);
  void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
  BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags);
  // The icon at its own size through its masks (icon.h).
  BOOL DrawIcon(int x, int y, HICON icon);
  BOOL DrawIcon(POINT point, HICON icon) { return DrawIcon(point.x, point.y, icon); }
  void DrawFocusRect(LPCRECT rect);
  BOOL DrawFrameControl(LPRECT rect, UINT type, UINT state);

  // Pixels and blits.
  COLORREF SetPixel(int x, int y, COLORREF color);
  COLORREF SetPixel(POINT point, COLORREF color) { return SetPixel(point.x, point.y, color); }
  BOOL SetPixelV(int x, int y, COLORREF color) { return SetPixel(x, y, color) != CLR_INVALID; }
  COLORREF GetPixel(int x, int y) const;
  COLORREF GetPixel(POINT point) const { return GetPixel(point.x, point.y); }
  BOOL PatBlt(int x, int y, int width, int height, DWORD rop);
  BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop);
  BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth, int srcHeight,
                  DWORD rop);
  BOOL TransparentBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                      int srcHeight, UINT transparent);
  BOOL MaskBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, CBitmap& mask, int xMask,
               int yMask, DWORD rop);
  // Draws DIB pixels (32- or 24-bit BI_RGB) stretched onto the destination.
  int StretchDIBits(int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth, int srcHeight,
                    const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

  // Text.
  BOOL TextOut(int x, int y, LPCSTR text, int count);
  BOOL TextOut(int x, int y, const CString& text) { return TextOut(x, y, text, text.GetLength()); }
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCSTR text, UINT count, LPINT dx);
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, LPINT dx) {
    return ExtTextOut(x, y, options, rect, text, static_cast<UINT>(text.GetLength()), dx);
  }
  int DrawText(LPCSTR text, int count, LPRECT rect, UINT format);
  int DrawText(const CString& text, LPRECT rect, UINT format) { return DrawText(text, text.GetLength(), rect, format); }
  CSize GetTextExtent(LPCSTR text, int count) const;
  CSize GetTextExtent(const CString& text) const { return GetTextExtent(text, text.GetLength()); }
  CSize GetOutputTextExtent(LPCSTR text, int count) const { return GetTextExtent(text, count); }
  CSize GetOutputTextExtent(const CString& text) const { return GetTextExtent(text, text.GetLength()); }
  BOOL GetTextExtentPoint32(LPCSTR text, int count, LPSIZE size) const;
  BOOL GetTextMetrics(LPTEXTMETRIC metrics) const;
  BOOL GetOutputTextMetrics(LPTEXTMETRIC metrics) const { return GetTextMetrics(metrics); }
  BOOL GetCharWidth(UINT first, UINT last, LPINT widths) const;
  int GetTextFace(int count, LPSTR faceName) const;
  int GetTextFace(CString& faceName) const;

  // Printing (printer contexts only); return values as GDI's: > 0 on success, SP_ERROR or <= 0 on failure.
  int StartDoc(LPDOCINFO docInfo);
  int StartDoc(LPCSTR docName);
  int StartPage();
  int EndPage();
  int EndDoc();
  int AbortDoc();
  int SetAbortProc(ABORTPROC abortProc);

 private:
  platform::ui::DcData* Data() const;
  bool m_owned = false;
  friend struct CDCTemporaries;
};

HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
