// Windows of Commons that paint their own background, off-screen and copied in one step: a light blue
// dialog with an optional header band, polyline and shaded border; a dialog bar with a one-colour or
// gradient background and coloured boxes behind chosen controls; and a light blue tab control.
#pragma once

#include <vector>

#include "commons/bitmapfile.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/dialog.h"
#include "platform/ui/toolbar.h"

// A polyline for CBitmapDialog; the dialog copies the points.
struct CPolylineParams {
  POINT* points;
  int count;
  COLORREF colour;
};

// Bit of CBitmapDialog's style: the shaded rounded border.
#define KVT_DLG_SHADED_BORDER 0x01
// Bits of CBitmapDlgBar's style.
#define KVT_BAR_GRADIENT 0x01
#define KVT_BAR_NO_BACKGROUND 0x02

class CBitmapDialog : public CDialog {
  DECLARE_DYNAMIC(CBitmapDialog)
 public:
  // `unused` is kept for the callers' sake; a non-zero `header` draws the dark blue header band.
  CBitmapDialog(UINT templateId, int unused, CWnd* parent, int header);
  ~CBitmapDialog() override;
  BOOL OnInitDialog() override;
  void SetKvtStyle(DWORD style) { m_style = style; }
  // Replaces the polyline by a copy of the given one (null: none); the owner repaints.
  void DrawPolyline(CPolylineParams* polyline);

 protected:
  afx_msg void OnPaint();
  // Everything OnPaint shows, on a picture of the client's size.
  void PaintPicture(CDC& picture, int width, int height);
  DECLARE_MESSAGE_MAP()

 private:
  CBitmapFile m_bitmapFile;
  DWORD m_style = 0;
  int m_header;
  std::vector<POINT> m_polyline;
  COLORREF m_polylineColour = 0;
};

class CBitmapDlgBar : public CDialogBar {
  DECLARE_DYNAMIC(CBitmapDlgBar)
 public:
  CBitmapDlgBar();
  ~CBitmapDlgBar() override;
  void SetKvtBackgrColor(COLORREF colour1, COLORREF colour2) {
    m_colour1 = colour1;
    m_colour2 = colour2;
  }
  void SetKvtBoxesColor(COLORREF colour) { m_boxes = colour; }
  void SetKvtStyle(DWORD style) { m_style = style; }
  // The rectangles stay the caller's and must outlive their entries; a pointer is listed once.
  void AddComboBoxBkgr(RECT* rect);
  void RemoveComboBoxBkgr(RECT* rect);

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  void PaintPicture(CDC& picture, const CRect& client);
  DECLARE_MESSAGE_MAP()

 private:
  // Until their setters run the backgrounds have the button face colour and the boxes are white.
  COLORREF m_colour1;
  COLORREF m_colour2;
  COLORREF m_boxes;
  std::vector<RECT*> m_boxList;
  DWORD m_style = 0;
};

class CBitmapTabCtrl : public CTabCtrl {
  DECLARE_DYNAMIC(CBitmapTabCtrl)
 public:
  CBitmapTabCtrl() = default;
  ~CBitmapTabCtrl() override;

 protected:
  // The whole area light blue; the tabs are not drawn.
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  CBitmapFile m_bitmapFile;
};
