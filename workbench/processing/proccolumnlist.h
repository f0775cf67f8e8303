// CProcColumnList: the owner-drawn check list under the processor lists (the processors dialog's CProcListBox
// and the recording template editor's CRecProcListBox). Each row is a text of tab-separated fields drawn in
// columns of declared widths (in average character widths of the list's font, two more between columns);
// the selected row carries editing controls that the list lays over its columns. A click keeps the top row
// where it was, Tab moves through the live controls and out of the list, and the controls follow their row
// when the list scrolls.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/checklistbox.h"
#include "platform/ui/gdiobject.h"
#include "workbench/recording/reccombobox.h"

class CProcColumnList : public CCheckListBox {
  DECLARE_DYNAMIC(CProcColumnList)
 public:
  // Appends a column of this width in average character widths.
  void AddColumn(int width) { m_columnWidths.Add(static_cast<DWORD>(width)); }
  // Forgets the column widths and row texts and empties the list (column positions and row extents stay).
  void RemoveAll();
  // Stores the row's text, growing the list of texts.
  void SetTextAt(int row, LPCSTR text);
  CString GetTextAt(int row) const;

  // What the first drawing recorded: x of each column's left edge in the list's client area.
  int GetNumColumnPositions() const { return static_cast<int>(m_columnPositions.GetSize()); }
  int GetColumnPosition(int column) const { return static_cast<int>(m_columnPositions[column]); }

  // A file's name without folder and extension, as a row shows it.
  static CString BaseName(LPCSTR path);

  // The controls measure nothing: the list sets their heights.
  void MeasureItem(LPMEASUREITEMSTRUCT) override {}

 protected:
  // How DrawRow lays out a row.
  struct RowStyle {
    // The background is filled: across an unselected row, and on a selected row up to the left edge of the
    // column `selectedFillEnd` (the controls cover the rest).
    bool fill;
    int selectedFillEnd;
    // A row of fewer fields than columns: the last field stands in every later column (else they are empty).
    bool repeatLastField;
    // The columns a selected row draws.
    int selectedShown[2];
  };
  // Draws the row's fields in the columns (text in the highlight colours on a selected row) and keeps the
  // list's horizontal extent at the widest row's text; records the column positions at the first drawing.
  void DrawRow(LPDRAWITEMSTRUCT item, const RowStyle& style);

  // The controls of the row (-1 or a row beyond the processors: none).
  virtual void PrepareControlsAt(int row) = 0;
  // The row's controls in Tab order; null for those that do not exist.
  virtual std::vector<CWnd*> ControlsInTabOrder() const = 0;
  // The controls now stand on the row at the top: they follow when it changes.
  void ControlsPlaced() { m_nControlsTop = GetTopIndex(); }
  // A drop-down selector over a row, with the list's text metrics; null when it cannot be made.
  std::unique_ptr<CRecComboBox> MakeSelector(UINT id, const CRect& place);
  // The montage selector's font: the list's, 13 high and 11 wide (logical units).
  void MakeMontageFont(CFont& font);
  // How high a selector reaches with its list dropped.
  static constexpr int kDropDownHeight = 100;

  afx_msg UINT OnGetDlgCode();
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  // Posted to itself when the list scrolled under its row controls (the toolkit scrolls without WM_VSCROLL).
  afx_msg LRESULT OnReplaceControls(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 protected:
  CDWordArray m_columnWidths;
  CStringArray m_rowTexts;
  CDWordArray m_columnPositions;  // int values
  CDWordArray m_rowExtents;       // int values: where each row's text ends
  TEXTMETRIC m_metrics{};         // of the list's font at the last drawing

 private:
  bool HasControls() const;
  // Gives the focus to the first of the controls that exists and is enabled, else to the dialog's next
  // control after the list.
  void FocusFirst(const std::vector<CWnd*>& controls);

  int m_nControlsTop = 0;  // the top row when the row controls were placed
  bool m_bReplacePosted = false;
};
