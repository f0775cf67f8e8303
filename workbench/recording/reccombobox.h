// CRecComboBox: the owner-drawn drop-down list that an editable list places over a row. It draws its items
// in a font made from the text metrics it was given, and keeps the Tab key for its owner as CRecCheck does.
// The owner creates it as a child with CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL |
// WS_TABSTOP and sets the item heights itself.
#pragma once

#include "platform/ui/control.h"
#include "platform/ui/gdi.h"

class CRecComboBox : public CComboBox {
  DECLARE_DYNAMIC(CRecComboBox)
 public:
  // The owner (not owned) must not be null (reported under the unit RecComboBox).
  CRecComboBox(CWnd* pOwner, TEXTMETRIC metrics);

  // Selected items in the highlight colours, the others in the window's; a disabled box on light grey.
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  // Nothing: the owner sets the heights.
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override {}

 protected:
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  DECLARE_MESSAGE_MAP()

 private:
  CWnd* m_pOwner;
  TEXTMETRIC m_metrics;
};
