// Commons' coloured text controls: a static, a check box, a list box and a list-view control that keep
// text and background colours, a font of their own and a tooltip, and (all but the static) an editing
// lock that swallows the user's input.
#pragma once

#include "platform/ui/control.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/controlextra.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"

// The operations the four share: the font (remade by each font operation, given to the control with
// WM_SETFONT) and the tooltip, made on first use. Every operation returns true.
template <class Base>
class CHMXControl : public Base {
 public:
  // Height -MulDiv(points, the control's vertical pixels per inch, 72); weight 700 or 0; the face name cut
  // to 31 characters.
  bool SetTextFont(long points, bool bold, bool italic, const CString& face);
  bool SetTextFont(const LOGFONT& font);
  // The font the control uses; the system's default font for a control that reports none.
  bool GetTextFont(LOGFONT* out);
  bool SetFontBold(bool bold);
  bool SetFontItalic(bool italic);
  bool SetFontHeight(int points);
  bool SetFontFaceName(const CString& face);
  // Adds the control as tool 1 over its client area when it has no tool yet, sets the text and
  // activates or deactivates the tooltip.
  bool SetToolTipText(const CString& text, bool activate = true);
  // False when the tooltip has no tool yet.
  bool ActivateToolTip(bool activate = true);
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  // Makes the tooltip when it has no window yet: active, at most 400 pixels wide.
  void InitToolTip();
  int PixelsPerInch();

  CToolTipCtrl m_tooltip;
  CFont m_font;
};

// Text and background colours, the background as a solid brush (remade by SetBkClr, which invalidates).
template <class Base>
class CHMXColoured : public CHMXControl<Base> {
 public:
  bool SetBkClr(COLORREF colour);
  bool GetBkClr(COLORREF& out) const;
  bool SetTextClr(COLORREF colour);
  bool GetTextClr(COLORREF& out) const;

 protected:
  // The brush is made here, or (brushFirst false) by the first SetBkClr.
  explicit CHMXColoured(bool brushFirst = true);
  COLORREF m_text;
  COLORREF m_back;
  CBrush m_backBrush;
};

// A coloured control whose background may show through (transparent, the default).
template <class Base>
class CHMXSeeThrough : public CHMXColoured<Base> {
 public:
  bool SetTransparent(bool transparent);
  bool GetTransparent() const { return m_transparent; }

 protected:
  CHMXSeeThrough();
  // The reflected WM_CTLCOLOR: the DC's colours and the brush the background is painted with (hollow when
  // transparent).
  HBRUSH SeeThroughColour(CDC* dc);
  // WM_ERASEBKGND before the default: a transparent background mode, or the background colour.
  void PrepareErase(CDC* dc);
  CBrush m_hollow;
  bool m_transparent = true;
};

// The editing lock: disabled, key presses and left clicks (with rightButtons also right clicks) are
// swallowed before they reach the control.
template <class Base, bool rightButtons>
class CHMXEditLock : public Base {
 public:
  using Base::Base;
  bool EnableEditing(bool enable) {
    m_editing = enable;
    return true;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool m_editing = true;
};

class CHMXStatic : public CHMXSeeThrough<CStatic> {
  DECLARE_DYNAMIC(CHMXStatic)
 public:
  // Escapement and orientation of degrees x 10.
  bool SetFontRotation(int degrees);
  // Sets the text and has the parent repaint the static's place (widened by 2 pixels left and up), so that
  // a transparent static's background is painted anew first.
  void SetText(const CString& text);

 protected:
  afx_msg HBRUSH CtlColor(CDC* dc, UINT ctlColor) { return SeeThroughColour(dc); }
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  // A transparent static with a bitmap shows the window behind it wherever the bitmap is magenta.
  afx_msg void OnPaint();
  // That painting, onto a context of the static's client size that shows what is behind it.
  void PaintTransparent(CDC& screen, int width, int height, HBITMAP bitmap);
  // The copy of the image onto the screen where the mask is 0 (MaskBlt); when it fails, OnPaint composes
  // the same with AND and OR.
  virtual BOOL MaskCopy(CDC& target, int width, int height, CDC& image, CBitmap& mask);
  DECLARE_MESSAGE_MAP()

 private:
  void ComposeThroughMask(CDC& target, int width, int height, CDC& image, CBitmap& mask);
};

class CHMXCheckBox : public CHMXEditLock<CHMXSeeThrough<CButton>, false> {
  DECLARE_DYNAMIC(CHMXCheckBox)

 protected:
  afx_msg HBRUSH CtlColor(CDC* dc, UINT ctlColor) { return SeeThroughColour(dc); }
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  DECLARE_MESSAGE_MAP()
};

class CHMXListBox : public CHMXEditLock<CHMXColoured<CListBox>, true> {
  DECLARE_DYNAMIC(CHMXListBox)
 public:
  CHMXListBox();
  // Owner drawn, DrawItem writes each item's data, taken as a text, in "Arial" 21 on yellow.
  void SetOwnerDrawn(BOOL ownerDrawn) { m_ownerDrawn = ownerDrawn; }
  void DrawItem(LPDRAWITEMSTRUCT item) override;

 protected:
  // The background brush once SetBkClr made one; before that none, so the owner's colouring applies.
  afx_msg HBRUSH CtlColor(CDC* dc, UINT ctlColor);
  DECLARE_MESSAGE_MAP()

 private:
  BOOL m_ownerDrawn = FALSE;
};

class CHMXListCtrl : public CHMXEditLock<CHMXControl<CListCtrl>, true> {
  DECLARE_DYNAMIC(CHMXListCtrl)
 public:
  CHMXListCtrl();
  // The list's own colours: background and text background, or text.
  bool SetBkClr(COLORREF colour);
  bool GetBkClr(COLORREF& out) const;
  bool SetTextClr(COLORREF colour);
  bool GetTextClr(COLORREF& out) const;

 private:
  COLORREF m_back;
  COLORREF m_text;
};
