// The large-button bars of the ICU view, the trend program's frame at the bedside: a button that steps the
// time scale with the time scale's text beside it, and two buttons that enlarge and reduce the Y scale.
// CICUToolbar (template and bar 207) stands on the left and spreads its controls along the main window's
// client height; CICUHoriToolbar (215) lies along the top and spreads them along its width. The buttons act
// on the main window's active document; without one they do nothing.
//
// The buttons take their pictures (210, 209 and 208) from the program's own resources, whatever the program
// file is called. The bars are never dragged or floated with the mouse: beside a peer program a double click
// is ignored and a press reaches the bar only on a control. Main thread only.
#pragma once

#include "commons/bitmapdialog.h"
#include "commons/dialogbutton.h"
#include "commons/hmxcontrols.h"

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CICUBar : public CBitmapDlgBar {
  DECLARE_DYNAMIC(CICUBar)
 public:
  static constexpr UINT kYOutButton = 1290;
  static constexpr UINT kYInButton = 1291;
  static constexpr UINT kTimeScaleButton = 1292;
  static constexpr UINT kTimeScaleText = 1294;
  // The time-scale text's colours.
  static constexpr COLORREF kTextColour = RGB(255, 255, 255);
  static constexpr COLORREF kTextBackground = RGB(40, 149, 205);

  // The dialog bar from the template. FALSE when it cannot be made.
  BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID);
  // "<minutes> Minuten" below one hour, else "<hours> Stunde" (both truncated).
  void SetTimeScaleText(float hours);
  static CString TimeScaleText(float hours);
  // The controls spread over the main window's client width (the horizontal bar) or height (the vertical
  // one): the time-scale button and its text at the start, the two Y-scale buttons at the end, the reduce
  // button 3 pixels from the edge. The bar becomes as long as the client area. Nothing without a main window.
  void LayoutControls();

  CDialogButton& GetTimeScaleButton() { return m_btnTimeScale; }
  CDialogButton& GetYInButton() { return m_btnYIn; }
  CDialogButton& GetYOutButton() { return m_btnYOut; }
  CHMXStatic& GetTimeScaleTextControl() { return m_timeScaleText; }

 protected:
  explicit CICUBar(bool horizontal) : m_bHorizontal(horizontal) {}
  void DoDataExchange(CDataExchange* pDX) override;
  // The controls bound and set up, and the time scale of the active document's active workspace shown
  // ("N/A" without one); during the main frame's own creation the text stays as the template has it.
  afx_msg LRESULT OnInitDialogBar(WPARAM, LPARAM);
  afx_msg void OnTimeScale();
  afx_msg void OnYIn();
  afx_msg void OnYOut();
  // Each button is asked for its tip; the request counts as answered.
  afx_msg BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  // The control's rectangle in the bar's client coordinates.
  CRect ControlRect(CWnd& control);
  // After a button's operation: its place repainted with the background.
  void RepaintButton(CDialogButton& button);

  bool m_bHorizontal;
  CDialogButton m_btnTimeScale;
  CDialogButton m_btnYIn;
  CDialogButton m_btnYOut;
  CHMXStatic m_timeScaleText;
};

class CICUToolbar : public CICUBar {
  DECLARE_DYNAMIC(CICUToolbar)
 public:
  static constexpr UINT kTemplate = 207;
  CICUToolbar() : CICUBar(false) {}
};

class CICUHoriToolbar : public CICUBar {
  DECLARE_DYNAMIC(CICUHoriToolbar)
 public:
  static constexpr UINT kTemplate = 215;
  CICUHoriToolbar() : CICUBar(true) {}
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
