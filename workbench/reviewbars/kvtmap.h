// CKvtMap: a window that shows a map of values measured at electrodes on the head. The head's area is divided
// into small cells (mapmesh.h); each takes a value interpolated from the electrode values and is filled with
// the colour the colour scale (colrscal.h) gives it between a minimum and a maximum. Electrode marks, a
// colour bar with the minimum and maximum, a one-line comment above the map and two cursors (a cross, with
// a circle in style bit 0) can be shown. The review program's voltage map derives from this window.
//
// Coordinates: window pixels; the map plane ("physical" coordinates, x right, y up, the vertex at the origin);
// the head as CPolar3D (degrees: polar angle from the vertex, azimuth from the right ear counter-clockwise).
// The map occupies the top left of its area with the plane's aspect ratio; the colour bar stands beside it
// (landscape areas) or below it.
//
// Drawing goes to an off-screen bitmap as large as the screen, made at the first creation and kept until the
// object goes; a paint copies it in one block. Cursor moves and comment changes repaint without drawing the
// cells again. Cursors are drawn by exclusive-or on the bitmap, so drawing one twice erases it.
//
// Style: besides the window styles, bit 0x1 shows a comment line above the map; WS_BORDER or WS_DLGFRAME
// frame and title the printout.
//
// Every operation but SetRedrawMap returns 0 and does nothing while the window does not exist. Failed
// preconditions are reported with the source name "KvtMap" and the call goes on. Window thread only.
#pragma once

#include "platform/ui/gdi.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/dc.h"
#include "platform/ui/printing.h"
#include "platform/ui/window.h"
#include "wavestore/model/physmtg.h"
#include "workbench/reviewbars/colrscal.h"
#include "workbench/reviewbars/mapmesh.h"

// A map cursor: a cross of arms `size` long, with a circle of diameter `size` in style bit 0, drawn with a
// white pen. On the screen bitmap it is drawn by exclusive-or and remembers what of it is drawn where.
class CMapCursor {
 public:
  CMapCursor() { Clear(); }
  // Every field 0.
  void Clear();
  void SetStyle(UINT style) { m_nStyle = static_cast<int>(style); }
  UINT GetStyle() const { return static_cast<UINT>(m_nStyle); }
  void SetSize(WORD size, WORD penWidth);
  void SetWndPos(int x, int y);
  void SetPhyPos(float x, float y);
  void GetPhyPos(float& x, float& y) const;
  CPoint GetWndPos() const { return CPoint(m_nX, m_nY); }
  // Erases what is drawn of it, then draws it (by exclusive-or) at the current position.
  void Paint(CDC* dc);
  // Draws it plainly at the current position (printing).
  void Print(CDC* dc);
  // Erases what is drawn of it by drawing it again where it was drawn.
  void Erase(CDC* dc);
  // Whether the box of what is drawn of it, or of where it stands now, meets the rectangle.
  BOOL IntersectsRect(const RECT& rect) const;
  BOOL IsDrawn() const { return m_bCrossDrawn || m_bCircleDrawn; }

 private:
  void DrawCross(CDC* dc, int x, int y, int size, int penWidth) const;
  void DrawCircle(CDC* dc, int x, int y, int size, int penWidth) const;

  WORD m_nSize;
  WORD m_nPenWidth;
  int m_nStyle;
  int m_bCrossDrawn;
  int m_bCircleDrawn;
  int m_nLastX;
  int m_nLastY;
  // The size and pen width it was drawn with, so that it is erased exactly after the map's size changed.
  WORD m_nLastSize;
  WORD m_nLastPenWidth;
  int m_nX;
  int m_nY;
  float m_fPhyX;
  float m_fPhyY;
};

class CKvtMap : public CWnd {
 public:
  // Style bit of the comment line.
  enum : DWORD { CommentStyle = 0x1 };

  CKvtMap();
  ~CKvtMap() override;

  // Makes the map: 0 when the window exists already, there are no electrodes, positions or values is null,
  // max < min, shape is not 1 (disc) or 2 (rectangle), width or height is not above 0, or resolution lies
  // outside 1,600 to 25,600 cells. The colours are the numColors given (with colors not null), else the 64
  // defaults. Without WS_CHILD the window is a pop-up with a sunken client edge at rect (screen), owned by
  // the parent, and id is not used; with WS_CHILD a child of the parent with the id. 1 when made.
  int Create(CWnd* parent, RECT& rect, UINT numElectrodes, CPolar3D* positions, float* values, float min, float max,
             UINT numColors, COLORREF* colors, UINT shape, float width, float height, UINT resolution, DWORD style,
             int showColorScale, const char* windowName, UINT id);
  using CWnd::Create;

  // New values for the first min(count, electrodes) electrodes; the cells are computed again and the map
  // repainted.
  int SetElectrodeValues(float* values, UINT count);
  // 0 outside 1,600 to 25,600; the grid is made again when the resolution differs from the cell count.
  int SetResolution(UINT resolution);
  // 0 when count is 0 or colors is null.
  int SetColorScale(UINT count, COLORREF* colors);
  int SetColorScale(const CColorScale& scale);
  // 0 when max < min.
  int SetMinMaxValue(float min, float max);
  // 0 without the comment style; a null text empties the comment. The map is not drawn again.
  int SetComment(const char* text);
  // Whether the next paint draws the map (works without a window too).
  void SetRedrawMap(int redraw) { m_bRedrawMap = redraw; }
  // The number of cells kept.
  UINT GetCurrentResolution() const;
  int GetCurrentMinMaxValue(float& min, float& max) const;
  int GetCurrentColorScale(CColorScale& scale) const;
  // The map's own scale (the voltage map hands it to the head model).
  CColorScale* GetColorScale() { return m_pColorScale; }
  // The head position under a window point: 0 outside the shape (the unit circle for the disc, whatever
  // its size).
  int GetPhyCoordinate(CPoint point, CPolar3D& position);
  // The interpolated value at a head position.
  int GetValue(CPolar3D position, float& value);
  int ShowColorScale(int show);
  int ShowCursor1At(CPolar3D position);
  int ShowCursor2At(CPolar3D position);
  int HideCursor1();
  int HideCursor2();
  void SetCursor1Style(UINT style);
  void SetCursor2Style(UINT style);
  // Shows or hides the electrode marks from the next drawing of the map.
  void SetShowElec(int show) { m_bShowElectrodes = show; }

  // Printing into a rectangle of the page: OnBeginPrinting keeps rect as the output rectangle; OnPrint draws
  // the map there (within the print info's drawing rectangle), with the shown cursors, the comment and, with
  // WS_BORDER or WS_DLGFRAME, a frame and a title box holding the window text; the window's geometry is
  // back afterwards.
  virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info, RECT rect);
  virtual void OnPrint(CDC* dc, CPrintInfo* info);
  virtual void OnEndPrinting(CDC* dc, CPrintInfo* info);

 protected:
  // The geometry of the area (the rectangle given, or the client area) for this context: comment line,
  // colour bar, map size and the cursors' size and window positions.
  void RefreshMapInfo(CDC* dc, const RECT* rect);
  // The cells, the electrode marks, the colour bar and its labels.
  void DrawMap(CDC* dc);
  void GetPhyCoord2D(CPoint point, POINT2D& plane);
  void GetWndCoord(POINT2D plane, CPoint& point);
  static void GetSphereCoord(CPolar3D position, POINT3DSPH& sphere);
  // Invalidate the whole window or the map, with the map drawn again at the paint; UpdateCursor invalidates
  // the whole window without drawing the map again.
  void UpdateClient();
  void UpdateMap();
  void UpdateCursor();

  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 protected:
  CBitmap* m_pBitmap = nullptr;
  CDC* m_pMemDC = nullptr;
  int m_bRedrawMap = 1;
  int m_bShowColorScale = 0;
  int m_bShowCursor1 = 0;
  int m_bShowCursor2 = 0;
  int m_bRemoveCursor1 = 0;
  int m_bRemoveCursor2 = 0;
  int m_bShowElectrodes = 1;
  // The geometry from RefreshMapInfo.
  WORD m_nMapWidth = 0;
  WORD m_nMapHeight = 0;
  int m_bLandscape = 1;
  int m_nAreaWidth = 0;
  int m_nAreaHeight = 0;
  WORD m_nColorBarThickness = 0;
  int m_nOriginX = 0;
  int m_nOriginY = 0;
  CRect m_rcOutput;
  float m_fMin = 0;
  float m_fMax = 0;
  CString m_strComment;
  CRect m_rcComment;
  CColorScale* m_pColorScale;
  CElectrodeArray* m_pElectrodes;
  CMapMesh* m_pMesh;
  CMapCursor* m_pCursor1;
  CMapCursor* m_pCursor2;
  int m_bBitmapMade = 0;

 private:
  int ShowCursorAt(CMapCursor* cursor, int& shown, CPolar3D position);
  int HideCursor(int& shown, int& remove);
  void SetCursorStyle(CMapCursor* cursor, int shown, UINT style);
  void DrawColorBar(CDC* dc);
  // The map changed since the last paint: set by UpdateMap and UpdateClient, so that a cursor or comment
  // change before the paint does not keep the new map from being drawn.
  int m_bMapChanged = 0;
};
