// CDigitalBaseWnd: the digital read-out, a small plain window that shows one trend module's value at the
// cursor as large digits: the graph name at the top left (ending in "......" where it is wider than the
// window), the unit under it, the value (or a pair of values, "minimum \ maximum") centred, and, while
// alarm flashing is on or the module's alarm status is 2, the upper and lower alarm limit in the right-hand
// corners. While the value lies at or beyond a limit the digits flash between the graph colour and white
// every 500 ms (window timer 3).
//
// The window is lent the module's array of values or of pairs (valuearray.h, tagMAXMIN: the maximum first)
// and reads it at the cursor each time it paints. It reads only within the data range the module gave it
// (SetXDataRange: 0 to n - 1 for n values): a cursor outside it, negative included, shows no value. An
// entry equal to the gap marker (the largest single-precision value) shows "UNTERBRECHUNG" (string 41385),
// one equal to the no-value marker (1e-7 in single precision) "Keine" (string 41378); in pair mode the
// minimum is the one tested.
//
// With the mouse the read-out works on its place in the workspace's layout (graphlinks.h): a double click
// selects its graph, a right click opens the view's context menu (window kind 3) and, with the move/resize
// tool (3), a drag resizes its place's bottom edge from the row pressed to the row let go; the pointer
// shows the north-south sizing cursor in the bottom 10 pixels and the arrow above them. Without a document
// or an active workspace the window does its default processing only.
//
// Built by the module in this order: construct with the graph name and the unit; SetXDataRange;
// SetPairMode; SetValueBuffers; SetColor; SetNumDecimals; Create (child, visible, clip siblings, control id
// 1); SetLargeFont; SetFlashAlarm; SetAlarmLimits; SetAlarmStatus. The cursor comes through DisplayCursor,
// the tool through SetCurrentTool, section marks through MarkSection.
//
// Everything runs on the window's thread.
#pragma once

#include "liveplot/modules/valuearray.h"
#include "platform/base/cstring.h"
#include "platform/ui/window.h"

class CFont;

class CDigitalBaseWnd : public CWnd {
 public:
  // The flash timer's id and period.
  static constexpr UINT_PTR kFlashTimer = 3;
  static constexpr UINT kFlashPeriod = 500;

  // 2 decimals, alarm limits 100 and 0, no arrays, no alarm status.
  CDigitalBaseWnd(CString caption, CString unit);
  // Deletes the fonts.
  ~CDigitalBaseWnd() override;

  // Creates the window; makes the caption font (Arial of 0.15625 x the vertical pixels per inch) when
  // there is none yet; both line heights become the text height + 1 of the window's context as it comes.
  virtual BOOL Create(LPCSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  using CWnd::Create;

  // One value a second (FALSE) or a pair. No repaint.
  void SetPairMode(BOOL pairs) { m_bPairMode = pairs; }
  void SetNumDecimals(int decimals) { m_nDecimals = decimals; }
  // Lends the window the module's arrays (either may be null); later storage reaches it through the loans.
  // No repaint.
  void SetValueBuffers(CStepArray<double>* values, CStepArray<tagMAXMIN>* pairs);
  // The data range, its ends in either order.
  void SetXDataRange(double a, double b);
  void GetXDataRange(double& first, double& last) const;
  // Shows the value at that index: stores it and repaints the whole window.
  void DisplayCursor(double index);
  double GetCursor() const { return m_dCursor; }
  // A marked section sets the shown text to "-------", which the next paint builds anew: the read-out
  // goes on showing the value. No repaint.
  void MarkSection(double from, double to, int flag);
  // The graph colour: the digits' colour and the first of the two flash colours (white the other). No
  // repaint.
  void SetColor(COLORREF color);
  void SetCurrentTool(int tool) { m_nCurrentTool = tool; }
  int GetCurrentTool() const { return m_nCurrentTool; }
  // 2: the alarm limits are shown beside the value. No repaint.
  void SetAlarmStatus(int status) { m_nAlarmStatus = status; }
  int GetAlarmStatus() const { return m_nAlarmStatus; }
  // The limits the value is tested against while flashing is on. No repaint.
  void SetAlarmLimits(double upper, double lower);
  // Flashing on or off; off stops it at once.
  void SetFlashAlarm(BOOL on);
  BOOL IsFlashAlarm() const { return m_bFlash; }
  // Normal or large fonts: the value line height becomes the height of "000000.00" in Arial of 0.15625
  // (large: 0.3125) x the vertical pixels per inch; repaints the window when it exists.
  void SetLargeFont(BOOL on);
  // 160 with large fonts, else 80: the bound of the fonts, in tenths of a point.
  int GetBaseHeight() const { return m_bLargeFont ? 160 : 80; }
  // Sets window timer 3 with the period; StopFlash kills it and gives the digits the graph colour again.
  void StartFlash(UINT period);
  void StopFlash();

  // The read-out text the last paint built, and the colour the digits are drawn in now.
  const CString& GetShownText() const { return m_strShown; }
  COLORREF GetTextColor() const { return m_crText; }
  // The number text of d decimals: three significant digits ("%.3g", the exponent with its sign and at
  // least two digits) for |v| >= 10000 and for |v| < 10^-d, 0 included; else v rounded half up to d
  // decimals.
  static CString FormatNumber(double v, int decimals);

 protected:
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnRButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  // The entry at the cursor, when the cursor lies in the data range.
  bool GetReading(double& value, tagMAXMIN& pair) const;
  // The text of a reading: the markers' texts, the number (pair: "minimum \ maximum").
  CString FormatReading(double value, const tagMAXMIN& pair) const;
  // Whether a reading lies at or beyond a limit (never a marker).
  bool IsAlarm(double value, const tagMAXMIN& pair) const;
  void DrawReadout();
  // The digits' font: in large mode "Arial Bold" of 1.2 x the large height, else the largest Arial point
  // size at which the text fits the window. Selected into dc.
  void MakeValueFont(CDC& dc, const CString& text, int width, int height);
  // Whether a client row lies in the bottom zone, where a drag resizes.
  bool InResizeZone(int y) const;

  CString m_strCaption;
  CString m_strUnit;
  CString m_strShown;
  double m_dDataFirst = 0;
  double m_dDataLast = 0;
  double m_dCursor = 0;
  CFont* m_pCaptionFont = nullptr;
  CFont* m_pValueFont = nullptr;
  COLORREF m_crText = 0;
  int m_nValueLineHeight = 0;
  int m_nCaptionLineHeight = 0;
  BOOL m_bPairMode = FALSE;
  int m_nDecimals = 2;
  CLentArray<double> m_values;
  CLentArray<tagMAXMIN> m_pairs;
  int m_nCurrentTool = 0;
  // The move/resize drag: set from the press to the release, with the rows it began and ended at.
  BOOL m_bDrag = FALSE;
  int m_nDragStartY = 0;
  int m_nDragEndY = 0;
  BOOL m_bFlash = FALSE;
  double m_dUpperLimit = 100.0;
  double m_dLowerLimit = 0.0;
  UINT_PTR m_nFlashTimer = 0;
  COLORREF m_crFlash[2] = {0, RGB(255, 255, 255)};
  int m_nFlashPhase = 0;
  int m_nAlarmStatus = 0;
  BOOL m_bLargeFont = FALSE;
};
