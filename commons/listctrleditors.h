// The list-control grid's in-place editors: an edit box over an edit cell, a drop-down list over a combo
// cell and the colour dialog for a colour cell. Each ends its edit by sending the grid's parent the
// list-view end-of-edit notification (NMLVDISPINFO, LVN_ENDLABELEDIT) in the grid's name, with the row,
// the column and the text, or a null text when the edit was cancelled; the framework reflects it to the
// grid, which validates and stores the value. The edit box and the list are children of the grid that
// commit when they lose the focus, close themselves and delete their own objects when their windows go:
// nothing else holds a pointer to them. Main thread only.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/control.h"
#include "platform/ui/gdiobject.h"

class CListCtrlEdit : public CEdit {
 public:
  CListCtrlEdit(int row, int column, const char* text);
  // Set to true when the object deletes itself (a creation that failed after the window existed).
  bool* m_pGone = nullptr;
  // Return, Delete, Escape and Tab, and every key with Ctrl, go straight to the box, so that the dialog
  // around the grid does not take them as its default button, cancel, navigation or accelerators.
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnNcDestroy();
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  DECLARE_MESSAGE_MAP()

 private:
  // Widens the box to its text in the grid's font (plus 5 pixels), at most to the grid's right edge.
  void FitToText();
  int m_nRow;
  int m_nColumn;
  CString m_strInitial;
  BOOL m_bCancelled = FALSE;
};

class CListCtrlList : public CComboBox {
 public:
  // The choices belong to the grid's cell or column record and must outlive the list.
  CListCtrlList(int row, int column, const CStringArray* choices, int selection);
  // Set to true when the object deletes itself (a creation that failed after the window existed).
  bool* m_pGone = nullptr;
  // Return, Tab and Escape go straight to the list.
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnNcDestroy();
  // The dropped list closed (a choice made or not): the grid takes the focus, which ends the edit.
  afx_msg void OnCloseUp();
  DECLARE_MESSAGE_MAP()

 private:
  int m_nRow;
  int m_nColumn;
  int m_nInitialSelection;
  BOOL m_bCancelled = FALSE;
  const CStringArray* m_pChoices;
  CFont m_font;  // light 9-unit "MS Shell Dlg 2"
};

// Run modally; OK sends the chosen colour as decimal text, Cancel sends nothing.
class CListCtrlColorEdit : public CColorDialog {
 public:
  CListCtrlColorEdit(int row, int column, const char* text, CWnd* grid);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  int m_nRow;
  int m_nColumn;
  CString m_strInitial;
  CWnd* m_pGrid;
};
