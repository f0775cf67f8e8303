/*
 * Draws a map of values interpolated between electrodes, with a colour bar, an optional comment
 * line and two cursors. Create loads electrodes, mesh and colours and makes the window and an
 * off-screen bitmap; setters change this state and invalidate, and OnPaint brings the bitmap up to
 * date and copies it to the window. RefreshMapInfo computes the geometry behind the coordinate
 * conversions, so it must run first whenever the target or its size changes. Cursors are drawn in
 * XOR on the bitmap and must be erased before the map under them is redrawn.
 */
#include "workbench/reviewbars/kvtmap.h"

#include <algorithm>
#include <cmath>

#include "bedrock/assertion.h"
#include "platform/ui/app.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowclass.h"
#include "platform/ui/windowdc.h"

using kvtmap::kPi;

namespace {

constexpr char kKvtMapUnit[] = "KvtMap";
constexpr UINT kMinResolution = 1600;
constexpr UINT kMaxResolution = 25600;
constexpr COLORREF kKvtMapWhite = RGB(255, 255, 255);
constexpr COLORREF kKvtMapBlack = RGB(0, 0, 0);
constexpr COLORREF kElectrodeColor = RGB(255, 255, 0);

// Right and bottom edges are exclusive: ranges 0 to 10 and 10 to 20 do not meet.
bool Meets(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

// ---- CMapCursor ----

void CMapCursor::Clear() {
  m_nSize = 0;
  m_nPenWidth = 0;
  m_nStyle = 0;
  m_bCrossDrawn = 0;
  m_bCircleDrawn = 0;
  m_nLastX = 0;
  m_nLastY = 0;
  m_nLastSize = 0;
  m_nLastPenWidth = 0;
  m_nX = 0;
  m_nY = 0;
  m_fPhyX = 0;
  m_fPhyY = 0;
}

void CMapCursor::SetSize(WORD size, WORD penWidth) {
  m_nSize = size;
  m_nPenWidth = penWidth;
}

void CMapCursor::SetWndPos(int x, int y) {
  m_nX = x;
  m_nY = y;
}

void CMapCursor::SetPhyPos(float x, float y) {
  m_fPhyX = x;
  m_fPhyY = y;
}

void CMapCursor::GetPhyPos(float& x, float& y) const {
  x = m_fPhyX;
  y = m_fPhyY;
}

void CMapCursor::DrawCross(CDC* dc, int x, int y, int size, int penWidth) const {
  CPen pen(PS_SOLID, penWidth, kKvtMapWhite);
  CPen* previous = dc->SelectObject(&pen);
  dc->MoveTo(x - size, y);
  dc->LineTo(x + size, y);
  dc->MoveTo(x, y - size);
  dc->LineTo(x, y + size);
  dc->SelectObject(previous);
}

void CMapCursor::DrawCircle(CDC* dc, int x, int y, int size, int penWidth) const {
  CPen pen(PS_SOLID, penWidth, kKvtMapWhite);
  CPen* previous = dc->SelectObject(&pen);
  const int half = size / 2;
  // Equal start and end points make Arc draw the full ellipse. The size is its diameter: with size
  // 14 the circle has radius 7, while the arms of the cross reach 14 each way.
  dc->Arc(x - half, y - half, x + half, y + half, x - half, y, x - half, y);
  dc->SelectObject(previous);
}

// Draws the same figures again at the remembered place, size and pen width; the second XOR brings
// back the old pixels. This works only while the pixels below are unchanged since Paint: redrawing
// the map first would leave a cursor-shaped mark.
void CMapCursor::Erase(CDC* dc) {
  if (!IsDrawn()) return;
  const int previous = dc->SetROP2(R2_XORPEN);
  if (m_bCrossDrawn) DrawCross(dc, m_nLastX, m_nLastY, m_nLastSize, m_nLastPenWidth);
  if (m_bCircleDrawn) DrawCircle(dc, m_nLastX, m_nLastY, m_nLastSize, m_nLastPenWidth);
  dc->SetROP2(previous);
  m_bCrossDrawn = 0;
  m_bCircleDrawn = 0;
}

// Takes the old cursor away first, then records exactly what was drawn, as position, size or style
// may change before the next Erase.
void CMapCursor::Paint(CDC* dc) {
  Erase(dc);
  const int previous = dc->SetROP2(R2_XORPEN);
  DrawCross(dc, m_nX, m_nY, m_nSize, m_nPenWidth);
  m_bCrossDrawn = 1;
  if (m_nStyle & 1) {
    DrawCircle(dc, m_nX, m_nY, m_nSize, m_nPenWidth);
    m_bCircleDrawn = 1;
  }
  dc->SetROP2(previous);
  m_nLastX = m_nX;
  m_nLastY = m_nY;
  m_nLastSize = m_nSize;
  m_nLastPenWidth = m_nPenWidth;
}

// A print is not erased later, so the pen copies its white directly; the last-drawn fields stay
// untouched because they describe the window's bitmap.
void CMapCursor::Print(CDC* dc) {
  const int previous = dc->SetROP2(R2_COPYPEN);
  DrawCross(dc, m_nX, m_nY, m_nSize, m_nPenWidth);
  if (m_nStyle & 1) DrawCircle(dc, m_nX, m_nY, m_nSize, m_nPenWidth);
  dc->SetROP2(previous);
}

// Tests both the coming and the last painted place, since OnPaint must also erase a cursor that
// has already been given a new position.
BOOL CMapCursor::IntersectsRect(const RECT& rect) const {
  // A pen wider than one pixel reaches half its width beyond the arms.
  const int reach = m_nSize + m_nPenWidth;
  const CRect now(m_nX - reach, m_nY - reach, m_nX + reach + 1, m_nY + reach + 1);
  if (Meets(now, rect)) return TRUE;
  if (!IsDrawn()) return FALSE;
  const int drawnReach = m_nLastSize + m_nLastPenWidth;
  const CRect drawn(m_nLastX - drawnReach, m_nLastY - drawnReach, m_nLastX + drawnReach + 1, m_nLastY + drawnReach + 1);
  return Meets(drawn, rect) ? TRUE : FALSE;
}

// ---- CKvtMap ----

BEGIN_MESSAGE_MAP(CKvtMap, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CKvtMap::CKvtMap()
    : m_rcOutput(0, 0, 0, 0),
      m_rcComment(0, 0, 0, 0),
      m_pColorScale(new CColorScale),
      m_pElectrodes(new CElectrodeArray),
      m_pMesh(new CMapMesh),
      m_pCursor1(new CMapCursor),
      m_pCursor2(new CMapCursor) {}

CKvtMap::~CKvtMap() {
  // The window goes first, while the objects its handlers use still exist. The memory context goes
  // before the bitmap, because GDI does not delete a bitmap that is selected into a context.
  if (GetSafeHwnd()) DestroyWindow();
  delete m_pMemDC;
  delete m_pBitmap;
  delete m_pColorScale;
  delete m_pElectrodes;
  delete m_pMesh;
  delete m_pCursor1;
  delete m_pCursor2;
}

int CKvtMap::Create(CWnd* parent, RECT& rect, UINT numElectrodes, CPolar3D* positions, float* values, float min,
                    float max, UINT numColors, COLORREF* colors, UINT shape, float width, float height,
                    UINT resolution, DWORD style, int showColorScale, const char* windowName, UINT id) {
  // Refuses a second window while one exists. min equal to max is allowed, and !(width > 0) also
  // turns away a NaN. Both arrays must hold numElectrodes entries.
  if (GetSafeHwnd() || numElectrodes == 0 || !positions || !values || max < min || shape == 0 || shape > 2 ||
      !(width > 0) || !(height > 0) || resolution < kMinResolution || resolution > kMaxResolution)
    return 0;

  m_pElectrodes->RemoveAll();
  for (UINT i = 0; i < numElectrodes; ++i) {
    POINT3DSPH sphere{};
    GetSphereCoord(positions[i], sphere);
    m_pElectrodes->Add(sphere.radius, sphere.azimuth, sphere.polar, values[i]);
  }
  m_pMesh->SetShape(shape);
  m_pMesh->SetSize(width, height);
  m_pMesh->SetResolution(resolution);
  m_pMesh->SetElectrodes(m_pElectrodes);
  // Build follows the shape, size and resolution, ComputeValues the electrode values; so
  // SetResolution repeats both and SetElectrodeValues only the second.
  m_pMesh->Build();
  m_pMesh->ComputeValues();

  if (numColors > 0 && colors) {
    m_pColorScale->Clear();
    for (UINT i = 0; i < numColors; ++i) m_pColorScale->AppendColor(colors[i]);
  } else {
    m_pColorScale->SetDefaultColors();
  }

  m_fMin = min;
  m_fMax = max;
  m_bShowColorScale = showColorScale;
  m_bRedrawMap = 1;
  m_bShowCursor1 = m_bShowCursor2 = 0;
  m_bRemoveCursor1 = m_bRemoveCursor2 = 0;
  m_pCursor1->Clear();
  m_pCursor2->Clear();
  m_strComment.Empty();

  BOOL made = FALSE;
  if (style & WS_CHILD) {
    made = CWnd::Create(nullptr, windowName, style, rect, parent, id);
  } else {
    made = CWnd::CreateEx(WS_EX_CLIENTEDGE, AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW), windowName, style, rect.left,
                          rect.top, rect.right - rect.left, rect.bottom - rect.top,
                          parent ? parent->GetSafeHwnd() : nullptr, nullptr);
  }
  if (!made) return 0;

  GetClientRect(&m_rcOutput);
  // Made once for the object and used again by a later window. The bitmap is made from the
  // window's context, since one compatible with a new memory context would be monochrome.
  if (!m_bBitmapMade) {
    CClientDC dc(this);
    m_pBitmap = new CBitmap;
    m_pBitmap->CreateCompatibleBitmap(&dc, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    m_pMemDC = new CDC;
    m_pMemDC->CreateCompatibleDC(&dc);
    m_pMemDC->SelectObject(m_pBitmap);
    m_bBitmapMade = 1;
  }
  m_bMapChanged = 1;
  RefreshMapInfo(m_pMemDC, nullptr);
  return 1;
}

// ---- Changes ----

int CKvtMap::SetElectrodeValues(float* values, UINT count) {
  if (!GetSafeHwnd() || !values) return 0;
  // Surplus values are ignored; with fewer values than electrodes, the rest keep their old ones.
  const UINT n = std::min(count, m_pElectrodes->GetCount());
  for (UINT i = 0; i < n; ++i) m_pElectrodes->SetValueAt(i, values[i]);
  m_pMesh->SetElectrodes(m_pElectrodes);
  m_pMesh->ComputeValues();
  UpdateMap();
  return 1;
}

int CKvtMap::SetResolution(UINT resolution) {
  if (!GetSafeHwnd() || resolution < kMinResolution || resolution > kMaxResolution) return 0;
  if (resolution != m_pMesh->GetNumCells()) {
    m_pMesh->SetResolution(resolution);
    m_pMesh->Build();
    m_pMesh->ComputeValues();
    UpdateMap();
  }
  return 1;
}

int CKvtMap::SetColorScale(UINT count, COLORREF* colors) {
  if (!GetSafeHwnd() || count == 0 || !colors) return 0;
  m_pColorScale->Clear();
  for (UINT i = 0; i < count; ++i) m_pColorScale->AppendColor(colors[i]);
  UpdateClient();
  return 1;
}

int CKvtMap::SetColorScale(const CColorScale& scale) {
  if (!GetSafeHwnd()) return 0;
  *m_pColorScale = scale;
  UpdateClient();
  return 1;
}

int CKvtMap::SetMinMaxValue(float min, float max) {
  if (!GetSafeHwnd() || max < min) return 0;
  m_fMin = min;
  m_fMax = max;
  UpdateClient();
  return 1;
}

int CKvtMap::SetComment(const char* text) {
  if (!GetSafeHwnd() || !(GetStyle() & CommentStyle)) return 0;
  m_strComment = text ? text : "";
  m_bRedrawMap = 0;
  InvalidateRect(&m_rcComment, FALSE);
  return 1;
}

UINT CKvtMap::GetCurrentResolution() const { return GetSafeHwnd() ? m_pMesh->GetNumCells() : 0; }

int CKvtMap::GetCurrentMinMaxValue(float& min, float& max) const {
  if (!GetSafeHwnd()) return 0;
  min = m_fMin;
  max = m_fMax;
  return 1;
}

int CKvtMap::GetCurrentColorScale(CColorScale& scale) const {
  if (!GetSafeHwnd()) return 0;
  scale = *m_pColorScale;
  return 1;
}

// Converts a window point to a direction in degrees. Returns 0 and leaves position unset for a
// point outside the map: beyond half the width or height for shape 2, farther than 1 from the
// centre for shape 1.
int CKvtMap::GetPhyCoordinate(CPoint point, CPolar3D& position) {
  if (!GetSafeHwnd()) return 0;
  POINT2D plane{};
  GetPhyCoord2D(point, plane);
  if (m_pMesh->GetShape() == 2) {
    const float w = m_pMesh->GetWidth() / 2;
    const float h = m_pMesh->GetHeight() / 2;
    if (plane.x < -w || plane.x > w || plane.y < -h || plane.y > h) return 0;
  } else if (std::sqrt(plane.x * plane.x + plane.y * plane.y) > 1) {
    return 0;
  }
  POINT3DSPH sphere{};
  m_pMesh->PlaneToSphere(plane, sphere);
  position = CPolar3D(sphere.radius, sphere.polar * 180 / kPi, sphere.azimuth * 180 / kPi);
  return 1;
}

int CKvtMap::GetValue(CPolar3D position, float& value) {
  if (!GetSafeHwnd()) return 0;
  POINT3DSPH sphere{};
  GetSphereCoord(position, sphere);
  m_pMesh->Interpolate(sphere, value);
  return 1;
}

int CKvtMap::ShowColorScale(int show) {
  if (!GetSafeHwnd()) return 0;
  m_bShowColorScale = show;
  UpdateClient();
  return 1;
}

int CKvtMap::ShowCursorAt(CMapCursor* cursor, int& shown, CPolar3D position) {
  if (!GetSafeHwnd()) return 0;
  POINT3DSPH sphere{};
  GetSphereCoord(position, sphere);
  POINT2D plane{};
  m_pMesh->SphereToPlane(sphere, plane);
  // The plane position is kept besides the pixels, because RefreshMapInfo works out the pixels
  // anew from it after a resize.
  cursor->SetPhyPos(plane.x, plane.y);
  CPoint point;
  GetWndCoord(plane, point);
  cursor->SetWndPos(point.x, point.y);
  shown = 1;
  UpdateCursor();
  return 1;
}

int CKvtMap::ShowCursor1At(CPolar3D position) { return ShowCursorAt(m_pCursor1, m_bShowCursor1, position); }
int CKvtMap::ShowCursor2At(CPolar3D position) { return ShowCursorAt(m_pCursor2, m_bShowCursor2, position); }

// Only sets the flags; the erasing happens in OnPaint, on the bitmap. A cursor already hidden
// counts as success and causes no repaint.
int CKvtMap::HideCursor(int& shown, int& remove) {
  if (!GetSafeHwnd()) return 0;
  if (!shown) return 1;
  shown = 0;
  remove = 1;
  UpdateCursor();
  return 1;
}

int CKvtMap::HideCursor1() { return HideCursor(m_bShowCursor1, m_bRemoveCursor1); }
int CKvtMap::HideCursor2() { return HideCursor(m_bShowCursor2, m_bRemoveCursor2); }

void CKvtMap::SetCursorStyle(CMapCursor* cursor, int shown, UINT style) {
  cursor->SetStyle(style);
  if (GetSafeHwnd() && shown) UpdateCursor();
}

void CKvtMap::SetCursor1Style(UINT style) { SetCursorStyle(m_pCursor1, m_bShowCursor1, style); }
void CKvtMap::SetCursor2Style(UINT style) { SetCursorStyle(m_pCursor2, m_bShowCursor2, style); }

void CKvtMap::UpdateClient() {
  m_bMapChanged = 1;
  Invalidate(FALSE);
}

// Changed electrode values leave the colour bar as it is, so the map's rectangle is enough; new
// colours or limits change the bar too and need UpdateClient.
void CKvtMap::UpdateMap() {
  m_bMapChanged = 1;
  const CRect map(0, m_nOriginY, m_nMapWidth, m_nOriginY + m_nMapHeight);
  InvalidateRect(&map, FALSE);
}

// m_bMapChanged is left alone, so a map change still waiting for its paint is not lost; otherwise
// the next paint redraws just the cursors and the comment.
void CKvtMap::UpdateCursor() {
  m_bRedrawMap = 0;
  Invalidate(FALSE);
}

// ---- Geometry ----

void CKvtMap::GetSphereCoord(CPolar3D position, POINT3DSPH& sphere) {
  sphere.radius = static_cast<float>(position.radius);
  sphere.azimuth = static_cast<float>(position.phi) * kPi / 180;
  sphere.polar = static_cast<float>(position.theta) * kPi / 180;
}

// Scales around the map's centre and flips y, which grows upwards in the plane. On a 200 by 200
// map at origin 0 with a plane 2 by 2, (0.5, 0.5) gives x = 100 + 50 = 150 and y = 100 - 50 = 50.
void CKvtMap::GetWndCoord(POINT2D plane, CPoint& point) {
  const int wm = m_nMapWidth;
  const int hm = m_nMapHeight;
  const float w = m_pMesh->GetWidth();
  const float h = m_pMesh->GetHeight();
  point.x = m_nOriginX + wm / 2 + static_cast<int>((plane.x + w / 2) * static_cast<float>(wm) / w - static_cast<float>(wm) / 2 + 0.5f);
  point.y = m_nOriginY + hm / 2 - static_cast<int>((plane.y + h / 2) * static_cast<float>(hm) / h - static_cast<float>(hm) / 2 + 0.5f);
}

// The inverse of GetWndCoord: on a 200 by 200 map of a 2 by 2 plane, (150, 50) gives 150 * 2 / 200
// - 1 = 0.5 and -(50 * 2 / 200 - 1) = 0.5.
void CKvtMap::GetPhyCoord2D(CPoint point, POINT2D& plane) {
  KVT_ASSERT(m_nMapWidth > 0 && m_nMapHeight > 0, kKvtMapUnit);
  const float w = m_pMesh->GetWidth();
  const float h = m_pMesh->GetHeight();
  const float wm = m_nMapWidth > 0 ? m_nMapWidth : 1;
  const float hm = m_nMapHeight > 0 ? m_nMapHeight : 1;
  plane.x = static_cast<float>(point.x - m_nOriginX) * w / wm - w / 2;
  plane.y = -(static_cast<float>(point.y - m_nOriginY) * h / hm - h / 2);
}

// Lays out comment line, map and colour bar in the rectangle, or in the client area without one,
// and places both cursors to match. The context serves only to measure text, so it must be the one
// that is drawn on.
void CKvtMap::RefreshMapInfo(CDC* dc, const RECT* rect) {
  CRect area;
  if (rect)
    area = *rect;
  else
    GetClientRect(&area);
  m_nOriginX = area.left;
  m_nOriginY = area.top;
  int w = std::max(0, area.Width());
  int h = std::max(0, area.Height());
  if (GetStyle() & CommentStyle) {
    TEXTMETRIC metrics{};
    const int c = dc->GetTextMetrics(&metrics) ? static_cast<int>(1.2 * metrics.tmHeight) : 0;
    m_rcComment = CRect(area.left, area.top + static_cast<int>(0.3 * c), area.right, area.top + c);
    m_nOriginY += c;
    h = std::max(0, h - c);
  }
  m_nAreaWidth = w;
  m_nAreaHeight = h;
  // An area of 400 by 300 gives a bar of 80, taken from the width when the bar is shown; the map
  // then starts at 319 by 299 and, for an aspect of 1, ends at 299 by 299.
  const int t = std::max(w, h) * 20 / 100;
  m_nColorBarThickness = static_cast<WORD>(t);
  m_bLandscape = w >= h;
  int mw = w ? w - 1 : 0;
  int mh = h ? h - 1 : 0;
  if (m_bShowColorScale) {
    if (m_bLandscape)
      mw = std::max(0, mw - t);
    else
      mh = std::max(0, mh - t);
  }
  // The plane's aspect ratio: the longer side shrinks pixel by pixel until the ratios agree or both sides
  // have given way once.
  const float aspect = m_pMesh->GetWidth() / m_pMesh->GetHeight();
  bool widthReduced = false;
  bool heightReduced = false;
  // Exact equality may not come up, so a step on each side ends the loop: with an aspect of 1.5,
  // 100 by 80 shrinks to 100 by 66 (1.515), then to 99 by 66.
  while (mw > 0 && mh > 0 && !(widthReduced && heightReduced)) {
    const float ratio = static_cast<float>(mw) / static_cast<float>(mh);
    if (ratio == aspect) break;
    if (ratio > aspect) {
      --mw;
      widthReduced = true;
    } else {
      --mh;
      heightReduced = true;
    }
  }
  m_nMapWidth = static_cast<WORD>(mw);
  m_nMapHeight = static_cast<WORD>(mh);

  const int size = std::min(mw, mh) * 5 / 100;
  int pen = size * 10 / 100;
  if (size != 0 && pen == 0) pen = 1;
  for (CMapCursor* cursor : {m_pCursor1, m_pCursor2}) {
    cursor->SetSize(static_cast<WORD>(size), static_cast<WORD>(pen));
    POINT2D plane{};
    cursor->GetPhyPos(plane.x, plane.y);
    CPoint point;
    GetWndCoord(plane, point);
    cursor->SetWndPos(point.x, point.y);
  }
}

// ---- Drawing ----

void CKvtMap::DrawMap(CDC* dc) {
  CWaitCursor wait;
  // FillSolidRect leaves its colour behind as the background colour, and OnPaint takes the fill
  // for empty areas from there, so it is restored at the end.
  const COLORREF background = dc->GetBkColor();
  KVT_ASSERT(m_pColorScale->GetNumColors() > 0, kKvtMapUnit);
  if (m_nMapWidth > 0 && m_nMapHeight > 0 && m_pColorScale->GetNumColors() > 0) {
    const UINT cells = m_pMesh->GetNumCells();
    for (UINT i = 0; i < cells; ++i) {
      POINT2D leftTop{}, rightBottom{};
      float value = 0;
      m_pMesh->GetCell(i, leftTop, rightBottom, value);
      CPoint from, to;
      // Converting both corners, instead of a corner and a size, lets cells with a common edge
      // meet without gaps or overlap from rounding.
      GetWndCoord(leftTop, from);
      GetWndCoord(rightBottom, to);
      dc->FillSolidRect(from.x, from.y, to.x - from.x, to.y - from.y, m_pColorScale->GetColor(value, m_fMin, m_fMax));
    }
  }
  if (m_bShowElectrodes && m_nMapWidth > 0 && m_nMapHeight > 0) {
    const int side = std::min<int>(m_nMapWidth, m_nMapHeight) * 2 / 100;
    const int half = side / 2;
    const UINT count = m_pElectrodes->GetCount();
    for (UINT i = 0; i < count; ++i) {
      POINT3DSPH sphere{};
      float value = 0;
      m_pElectrodes->GetAt(i, sphere.radius, sphere.azimuth, sphere.polar, value);
      POINT2D plane{};
      m_pMesh->SphereToPlane(sphere, plane);
      CPoint point;
      GetWndCoord(plane, point);
      const CRect mark(point.x - half, point.y - half, point.x + half, point.y + half);
      dc->FillSolidRect(&mark, kElectrodeColor);
      dc->Draw3dRect(&mark, kKvtMapWhite, kKvtMapBlack);
    }
  }
  dc->SetBkColor(background);
  if (m_bShowColorScale) DrawColorBar(dc);
}

void CKvtMap::DrawColorBar(CDC* dc) {
  const CRect area(m_nOriginX, m_nOriginY, m_nOriginX + m_nAreaWidth, m_nOriginY + m_nAreaHeight);
  const BOOL measured =
      DrawColorBarWithLabels(dc, area, m_nColorBarThickness, m_bLandscape, *m_pColorScale, m_fMin, m_fMax);
  KVT_ASSERT(measured, kKvtMapUnit);
}

void CKvtMap::OnPaint() {
  CPaintDC dc(this);
  CRect update(dc.m_ps.rcPaint);
  const int before[6] = {m_nOriginX, m_nOriginY, m_nMapWidth, m_nMapHeight, m_nAreaWidth, m_nAreaHeight};
  RefreshMapInfo(m_pMemDC, nullptr);
  // A new size moves everything on the bitmap: the whole map is drawn again.
  const int after[6] = {m_nOriginX, m_nOriginY, m_nMapWidth, m_nMapHeight, m_nAreaWidth, m_nAreaHeight};
  const bool moved = !std::equal(before, before + 6, after);
  CRect client;
  GetClientRect(&client);
  if (moved) update = client;
  if (m_bRedrawMap || m_bMapChanged || moved) {
    // Erasing comes before the clipping, so that a cursor partly inside the update area disappears
    // whole; otherwise half of it would remain and the next XOR would restore the wrong pixels.
    for (CMapCursor* cursor : {m_pCursor1, m_pCursor2}) {
      if (cursor->IntersectsRect(update)) cursor->Erase(m_pMemDC);
    }
    // What lies outside the update area stays as it is on the bitmap, cursors included.
    m_pMemDC->IntersectClipRect(&update);
    const COLORREF background = m_pMemDC->GetBkColor();
    m_pMemDC->FillSolidRect(&update, background);
    m_pMemDC->SetBkColor(background);
    DrawMap(m_pMemDC);
    // Cursors may reach past the update area, and the clipping would otherwise stay on the context
    // for later paints.
    m_pMemDC->SelectClipRgn(nullptr);
  }
  // Runs even when the map was not redrawn; Paint erases the old place first, which is how a
  // cursor moves.
  if (m_bShowCursor1) m_pCursor1->Paint(m_pMemDC);
  if (m_bShowCursor2) m_pCursor2->Paint(m_pMemDC);
  if (m_bRemoveCursor1) m_pCursor1->Erase(m_pMemDC);
  if (m_bRemoveCursor2) m_pCursor2->Erase(m_pMemDC);
  m_bRemoveCursor1 = m_bRemoveCursor2 = 0;
  if (GetStyle() & CommentStyle) {
    const COLORREF background = m_pMemDC->GetBkColor();
    m_pMemDC->FillSolidRect(&m_rcComment, background);
    m_pMemDC->SetBkColor(background);
    CRect text(m_rcComment);
    m_pMemDC->DrawText(m_strComment, &text, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
  }
  dc.BitBlt(0, 0, client.Width(), client.Height(), m_pMemDC, 0, 0, SRCCOPY);
  // Back to the default: a paint that no setter asked for, such as after being uncovered, redraws
  // the map. UpdateCursor and SetComment turn this off for one paint.
  m_bRedrawMap = 1;
  m_bMapChanged = 0;
}

// ---- Printing ----

void CKvtMap::OnBeginPrinting(CDC*, CPrintInfo*, RECT rect) {
  if (GetSafeHwnd()) m_rcOutput = rect;
}

void CKvtMap::OnPrint(CDC* dc, CPrintInfo* info) {
  if (!GetSafeHwnd() || !dc || !info) return;
  CRect out(m_rcOutput);
  const CRect& page = info->m_rectDraw;
  // An output rectangle that is inverted or reaches beyond the page is replaced by the whole page;
  // touching the page's edges is allowed.
  const bool inside = out.left <= out.right && out.top <= out.bottom && out.left >= page.left &&
                      out.right <= page.right && out.top >= page.top && out.bottom <= page.bottom;
  if (!inside) out = page;
  m_rcOutput = out;
  TEXTMETRIC metrics{};
  dc->GetTextMetrics(&metrics);
  const int line = metrics.tmHeight;
  out.top = std::min(out.top + line, out.bottom);

  // Switches the shared geometry, cursor sizes included, to the printer's units. It has to be set
  // back at the end, or points in the window would be converted with the printer's measures.
  RefreshMapInfo(dc, &out);
  DrawMap(dc);
  if (m_bShowCursor1) m_pCursor1->Print(dc);
  if (m_bShowCursor2) m_pCursor2->Print(dc);
  if (GetStyle() & CommentStyle) {
    CRect text(m_rcComment);
    dc->DrawText(m_strComment, &text, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
  }
  if (GetStyle() & (WS_BORDER | WS_DLGFRAME)) {
    CBrush frame(kKvtMapBlack);
    dc->FrameRect(&out, &frame);
    CRect title(out.left, out.top - line, out.right, out.top);
    dc->FrameRect(&title, &frame);
    CString text;
    GetWindowText(text);
    // Cuts by average width: a title 800 wide at 10 a character keeps 80 characters.
    if (metrics.tmAveCharWidth > 0) text = text.Left(title.Width() / metrics.tmAveCharWidth);
    dc->DrawText(text, &title, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
  }
  // The window's own geometry again, measured on the window's bitmap.
  RefreshMapInfo(m_pMemDC, nullptr);
}

// OnPrint restores the window's geometry itself, so nothing is left to undo.
void CKvtMap::OnEndPrinting(CDC*, CPrintInfo*) {}
