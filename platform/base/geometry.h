// CPoint, CSize and CRect: the framework's geometry classes over POINT, SIZE and RECT.
//
// Coordinates are LONG (32-bit). A rectangle is normal when left <= right and top <= bottom; its right and
// bottom edges lie outside it (PtInRect excludes them), as in the framework. Plain C++, no toolkit.
#pragma once

#include <algorithm>

#include "platform/base/types.h"

// CPoint declares operators that return these two types by value. A declaration may name an
// incomplete type; the bodies follow once the classes are complete.
class CSize;
class CRect;

// Adds no data to POINT, so the two have the same layout; CRect relies on this when it hands out
// its corners as CPoint references.
class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int initX, int initY) : POINT{initX, initY} {}
  CPoint(POINT pt) : POINT(pt) {}
  explicit CPoint(SIZE size) : POINT{size.cx, size.cy} {}
  // Low word is x, high word is y, both signed (the layout of a mouse message's lParam).
  explicit CPoint(LPARAM dwPoint)
      : POINT{static_cast<SHORT>(LOWORD(dwPoint)), static_cast<SHORT>(HIWORD(dwPoint))} {}

  void Offset(int xOffset, int yOffset) {
    x += xOffset;
    y += yOffset;
  }
  void Offset(POINT point) { Offset(point.x, point.y); }
  void SetPoint(int X, int Y) {
    x = X;
    y = Y;
  }

  BOOL operator==(POINT point) const { return x == point.x && y == point.y; }
  BOOL operator!=(POINT point) const { return !(*this == point); }
  void operator+=(POINT point) { Offset(point); }
  void operator-=(POINT point) { Offset(-point.x, -point.y); }
  void operator+=(SIZE size) { Offset(size.cx, size.cy); }
  void operator-=(SIZE size) { Offset(-size.cx, -size.cy); }
  CPoint operator+(POINT point) const { return CPoint(x + point.x, y + point.y); }
  CPoint operator+(SIZE size) const { return CPoint(x + size.cx, y + size.cy); }
  CPoint operator-(SIZE size) const { return CPoint(x - size.cx, y - size.cy); }
  CPoint operator-() const { return CPoint(-x, -y); }
  // The distance between two points is a size, while a point minus a SIZE is again a point: (10,
  // 10) minus the point (4, 3) gives the size (6, 7).
  inline CSize operator-(POINT point) const;
  inline CRect operator+(const RECT* rect) const;
  inline CRect operator-(const RECT* rect) const;
};

class CSize : public SIZE {
 public:
  CSize() : SIZE{0, 0} {}
  CSize(int initCX, int initCY) : SIZE{initCX, initCY} {}
  CSize(SIZE size) : SIZE(size) {}
  explicit CSize(POINT pt) : SIZE{pt.x, pt.y} {}

  BOOL operator==(SIZE size) const { return cx == size.cx && cy == size.cy; }
  BOOL operator!=(SIZE size) const { return !(*this == size); }
  void operator+=(SIZE size) {
    cx += size.cx;
    cy += size.cy;
  }
  void operator-=(SIZE size) {
    cx -= size.cx;
    cy -= size.cy;
  }
  void SetSize(int CX, int CY) {
    cx = CX;
    cy = CY;
  }
  CSize operator+(SIZE size) const { return CSize(cx + size.cx, cy + size.cy); }
  CSize operator-(SIZE size) const { return CSize(cx - size.cx, cy - size.cy); }
  CSize operator-() const { return CSize(-cx, -cy); }
  CPoint operator+(POINT point) const { return CPoint(cx + point.x, cy + point.y); }
  // Subtracts the point's coordinates from the extents, not the other way round: size (10, 10)
  // minus point (4, 3) is the point (6, 7).
  CPoint operator-(POINT point) const { return CPoint(cx - point.x, cy - point.y); }
};

inline CSize CPoint::operator-(POINT point) const { return CSize(x - point.x, y - point.y); }

// Like CPoint, it adds no data to its base. The constructors and SetRect do not order the edges,
// so a rectangle may be inverted until NormalizeRect is called.
class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& rect) : RECT(rect) {}
  // The pointer is dereferenced at once, so it must not be null; the free functions below test for
  // null before they come here.
  CRect(const RECT* rect) : RECT(*rect) {}
  CRect(POINT point, SIZE size) : RECT{point.x, point.y, point.x + size.cx, point.y + size.cy} {}
  CRect(POINT topLeft, POINT bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

  // Negative when right lies left of left; Height behaves the same way for top and bottom.
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  // References into the rectangle itself, as the framework gives them.
  CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
  // Works because right and bottom lie next to each other in RECT, in the order x, y. Writing
  // through the reference moves the edges, and it is good only as long as the rectangle lives.
  CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
  const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(&left); }
  const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
  // Integer division truncates toward zero: edges 0 and 5 give 2, edges -5 and 0 give -2.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }

  // Empty: no area (width or height <= 0). Null: all four coordinates 0.
  BOOL IsRectEmpty() const { return left >= right || top >= bottom; }
  // Every null rectangle is empty, but not the reverse: {5, 5, 5, 5} is empty and not null.
  BOOL IsRectNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
  BOOL PtInRect(POINT point) const {
    // For {0, 0, 10, 10} the point (0, 0) is inside and (10, 9) is not; an empty or inverted
    // rectangle holds no point.
    return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
  }

  void SetRect(int x1, int y1, int x2, int y2) {
    left = x1;
    top = y1;
    right = x2;
    bottom = y2;
  }
  void SetRect(POINT topLeft, POINT bottomRight) { SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  void CopyRect(LPCRECT src) { *static_cast<RECT*>(this) = *src; }
  BOOL EqualRect(LPCRECT rect) const {
    return left == rect->left && top == rect->top && right == rect->right && bottom == rect->bottom;
  }

  void InflateRect(int x, int y) {
    left -= x;
    top -= y;
    right += x;
    bottom += y;
  }
  void InflateRect(SIZE size) { InflateRect(size.cx, size.cy); }
  // The four fields are read as amounts per side, not as coordinates: {1, 2, 3, 4} pushes left out
  // by 1, top by 2, right by 3 and bottom by 4.
  void InflateRect(LPCRECT rect) {
    left -= rect->left;
    top -= rect->top;
    right += rect->right;
    bottom += rect->bottom;
  }
  void InflateRect(int l, int t, int r, int b) {
    left -= l;
    top -= t;
    right += r;
    bottom += b;
  }
  // Too large an amount turns the rectangle inside out instead of stopping at zero: {0, 0, 10, 10}
  // deflated by 6 becomes {6, 6, 4, 4}.
  void DeflateRect(int x, int y) { InflateRect(-x, -y); }
  void DeflateRect(SIZE size) { InflateRect(-size.cx, -size.cy); }
  void DeflateRect(LPCRECT rect) {
    left += rect->left;
    top += rect->top;
    right -= rect->right;
    bottom -= rect->bottom;
  }
  void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
  void OffsetRect(int x, int y) {
    left += x;
    top += y;
    right += x;
    bottom += y;
  }
  void OffsetRect(POINT point) { OffsetRect(point.x, point.y); }
  void OffsetRect(SIZE size) { OffsetRect(size.cx, size.cy); }
  void MoveToX(int x) {
    // The right edge has to move first, while left still holds the old value: edges 10 and 30
    // moved to 15 give right 35, then left 15, so the width stays 20.
    right += x - left;
    left = x;
  }
  void MoveToY(int y) {
    bottom += y - top;
    top = y;
  }
  void MoveToXY(int x, int y) {
    MoveToX(x);
    MoveToY(y);
  }
  void MoveToXY(POINT point) { MoveToXY(point.x, point.y); }
  void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }

  // Intersection and union as the system computes them: an empty result is set to all zeros and FALSE
  // returned; empty inputs do not contribute to a union.
  BOOL IntersectRect(LPCRECT a, LPCRECT b) {
    // Built in a local so that a or b may point to this rectangle, as in operator&=.
    CRect r(std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
            std::min(a->bottom, b->bottom));
    if (r.IsRectEmpty()) {
      SetRectEmpty();
      return FALSE;
    }
    *this = r;
    return TRUE;
  }
  BOOL UnionRect(LPCRECT a, LPCRECT b) {
    // Both tests are taken before anything is written, since a or b may be this rectangle
    // (operator|= passes it as a).
    const BOOL emptyA = CRect(a).IsRectEmpty(), emptyB = CRect(b).IsRectEmpty();
    if (emptyA && emptyB) {
      SetRectEmpty();
      return FALSE;
    }
    if (emptyA) {
      *this = *b;
    } else if (emptyB) {
      *this = *a;
    } else {
      // SetRect takes its values as arguments, so all four are computed before the first edge
      // changes.
      SetRect(std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
              std::max(a->bottom, b->bottom));
    }
    return TRUE;
  }

  CRect& operator=(const RECT& rect) {
    *static_cast<RECT*>(this) = rect;
    return *this;
  }
  BOOL operator==(const RECT& rect) const { return EqualRect(&rect); }
  BOOL operator!=(const RECT& rect) const { return !EqualRect(&rect); }
  void operator+=(POINT point) { OffsetRect(point); }
  void operator+=(SIZE size) { OffsetRect(size); }
  void operator-=(POINT point) { OffsetRect(-point.x, -point.y); }
  void operator-=(SIZE size) { OffsetRect(-size.cx, -size.cy); }
  void operator&=(const RECT& rect) { IntersectRect(this, &rect); }
  void operator|=(const RECT& rect) { UnionRect(this, &rect); }
  CRect operator+(POINT point) const {
    CRect r(*this);
    r.OffsetRect(point);
    return r;
  }
  CRect operator-(POINT point) const {
    CRect r(*this);
    r.OffsetRect(-point.x, -point.y);
    return r;
  }
  CRect operator+(SIZE size) const {
    CRect r(*this);
    r.OffsetRect(size);
    return r;
  }
  CRect operator-(SIZE size) const {
    CRect r(*this);
    r.OffsetRect(-size.cx, -size.cy);
    return r;
  }
  CRect operator&(const RECT& rect) const {
    CRect r;
    r.IntersectRect(this, &rect);
    return r;
  }
  CRect operator|(const RECT& rect) const {
    CRect r;
    r.UnionRect(this, &rect);
    return r;
  }
};

inline CRect CPoint::operator+(const RECT* rect) const { return CRect(*rect) + *this; }
// Moves the rectangle back by the point and does not subtract the rectangle from the point: (2, 3)
// minus {10, 10, 20, 20} gives {8, 7, 18, 17}.
inline CRect CPoint::operator-(const RECT* rect) const { return CRect(*rect) - *this; }

// The system's rectangle and point functions over the plain structures.
inline BOOL SetRect(LPRECT rect, int l, int t, int r, int b) {
  if (!rect) return FALSE;
  *rect = RECT{l, t, r, b};
  return TRUE;
}
inline BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }
inline BOOL CopyRect(LPRECT dst, LPCRECT src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}
// A null pointer counts as empty here, while PtInRect and EqualRect answer FALSE for it.
inline BOOL IsRectEmpty(LPCRECT rect) { return !rect || CRect(rect).IsRectEmpty(); }
inline BOOL PtInRect(LPCRECT rect, POINT point) { return rect && CRect(rect).PtInRect(point); }
inline BOOL EqualRect(LPCRECT a, LPCRECT b) { return a && b && CRect(a).EqualRect(b); }
inline BOOL OffsetRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  *rect = CRect(rect) + CPoint(dx, dy);
  return TRUE;
}
inline BOOL InflateRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  CRect r(rect);
  r.InflateRect(dx, dy);
  *rect = r;
  return TRUE;
}
inline BOOL IntersectRect(LPRECT dst, LPCRECT a, LPCRECT b) {
  if (!dst || !a || !b) return FALSE;
  CRect r;
  // The result goes through a local, so dst may be the same as a or b. With no overlap dst is
  // still written, with zeros; only null arguments leave it alone.
  const BOOL ok = r.IntersectRect(a, b);
  *dst = r;
  return ok;
}
inline BOOL UnionRect(LPRECT dst, LPCRECT a, LPCRECT b) {
  if (!dst || !a || !b) return FALSE;
  CRect r;
  const BOOL ok = r.UnionRect(a, b);
  *dst = r;
  return ok;
}
