// The list-control grid: a report-view list control used as a small editable grid. The owner declares its
// columns (read-only text, edit box, drop-down list, colour, check box), calls Initialize, then adds rows.
// Cell values are the items' sub-item texts; the row object in each item's data holds one cell record per
// column (its read-only flag and its own choices). A committed value passes OnValueValidate before it is
// stored and is reported to OnValueChange after. Main thread only.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/ui/control.h"
#include "platform/ui/controlcommon.h"

// Column kinds.
enum {
  kGridText = 0,
  kGridEdit = 1,
  kGridCombo = 2,
  kGridColor = 3,
  kGridCheckbox = 4,
};

class CListCtrlColumn {
 public:
  CListCtrlColumn(int kind, UINT width, int format, BOOL readOnly, const char* title)
      : m_nKind(kind), m_nWidth(width), m_nFormat(format), m_bReadOnly(readOnly), m_strTitle(title ? title : "") {}
  virtual ~CListCtrlColumn() = default;
  int m_nKind;
  UINT m_nWidth;
  int m_nFormat;  // LVCFMT_*
  int m_bReadOnly;
  CString m_strTitle;
};

class CListCtrlComboColumn : public CListCtrlColumn {
 public:
  // A copy of the choices; none for null.
  CListCtrlComboColumn(const char* title, UINT width, const CStringArray* choices);
  CStringArray m_arrChoices;
};

class CListCtrlCell {
 public:
  explicit CListCtrlCell(BOOL readOnly) : m_bReadOnly(readOnly) {}
  virtual ~CListCtrlCell() = default;
  // A copy of the choices; null empties them.
  void SetChoices(const CStringArray* choices);
  int m_bReadOnly;
  CStringArray m_arrChoices;  // the cell's own choices; empty: the column's apply
};

class CListCtrlRow {
 public:
  explicit CListCtrlRow(int columns);
  virtual ~CListCtrlRow();
  CListCtrlRow(const CListCtrlRow&) = delete;
  CListCtrlRow& operator=(const CListCtrlRow&) = delete;
  // Stores the cell (owned from now on) into the slot, deleting the one there.
  void SetCell(int column, CListCtrlCell* cell);
  CListCtrlCell* GetCell(int column) const;

 private:
  CPtrArray m_arrCells;
};

class CListCtrlGrid : public CListCtrl {
  DECLARE_DYNAMIC(CListCtrlGrid)
 public:
  CListCtrlGrid();
  ~CListCtrlGrid() override;

  // Columns, before Initialize. alignment: 0 left, 1 centre, 2 right (others left).
  void AddTextColumn(const char* title, UINT width, UINT alignment);
  void AddEditColumn(const char* title, UINT width, UINT alignment);
  void AddCheckboxColumn(const char* title, UINT width, BOOL readOnly);
  void AddColorColumn(const char* title, UINT width, BOOL readOnly);
  void AddComboColumn(const char* title, UINT width, const CStringArray* choices);
  // Inserts the columns into the list control; the grid works in cell mode when a column is editable,
  // in row mode otherwise. Always TRUE.
  BOOL Initialize();

  int AddRow();
  // With an active last row the active row moves up by one, whichever row goes.
  void DeleteRow(int row);
  int GetNumRows() const;
  int GetActiveRow() const;
  int GetActiveCell(int& column) const;
  void SetActiveCell(int row, int column);

  void SetCellTextValue(int row, int column, const char* text);
  CString GetCellTextValue(int row, int column) const;
  // A colour is kept as decimal text; a text not starting with digits reads as 0 (black).
  void SetCellColorValue(int row, int column, COLORREF colour);
  COLORREF GetCellColorValue(int row, int column) const;
  // The state letter "C" or "F" and the label; a null label keeps the present one.
  void SetCellCheckValue(int row, int column, BOOL checked, const char* label);
  BOOL GetCellCheckValue(int row, int column) const;
  // Only for cells of columns that are not read-only.
  void SetCellReadOnly(int row, int column, BOOL readOnly);
  void SetCellComboItems(int row, int column, const CStringArray* choices);

  // In cell mode, Tab (Shift+Tab) while the grid has the focus moves to the next (previous) editable cell
  // and never leaves the grid.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // Draws the row: each cell in its colours (the active cell, or row in row mode, selected), a colour
  // cell's swatch, a check-box cell's box, mark and label, any other cell's text fitted to the column.
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

  // Before a value is stored; FALSE refuses it.
  virtual BOOL OnValueValidate(int row, int column, const char* value);
  // After a value was stored.
  virtual void OnValueChange(int row, int column, const char* value);

 protected:
  // The visible cell under the point (client coordinates): its row, and its column through `column`
  // (column 0 in row mode); -1 when none.
  int HitTestEx(CPoint& point, int& column) const;
  // The cell's rectangle in client coordinates (the whole row in row mode); FALSE for a row outside the
  // visible rows.
  BOOL GetCellRect(int row, int column, CRect& rect) const;
  // The editors, laid over the cell: null (and nothing opened) when the row cannot be brought into view or
  // the column is too narrow. The edit box and the list delete themselves when they close.
  CEdit* ShowInPlaceEdit(int row, int column);
  CComboBox* ShowInPlaceList(int row, int column, const CStringArray* choices, int selection);
  // Runs the colour dialog modally.
  void ShowInPlaceColorEdit(int row, int column);
  // After the active cell moved from (previousRow, previousColumn): brings the active row into view and
  // redraws it and the previous row.
  void RepaintCell(int previousRow, int previousColumn);
  // The next (previous) cell that neither its column nor itself makes read-only, from the active cell
  // (an unset row or column counts as 0) through the following (preceding) rows; FALSE in row mode.
  BOOL GetNextEditableCell(int row, int column, int& foundRow, int& foundColumn) const;
  BOOL GetPrevEditableCell(int row, int column, int& foundRow, int& foundColumn) const;
  // The check box of a cell: `rect` holds the cell's rectangle on entry and the box on return (one pixel in
  // at the top, the bottom edge odd, square; beside a label at the left, alone centred).
  void GetCheckboxRect(int row, int column, CRect& rect) const;
  // Shortens the text in place (at most size - 1 characters) so that it is at most `width` pixels wide in
  // the grid's font: as many leading characters as fit, followed by "..." (a single character keeps one
  // or two dots when three do not fit).
  void ReformatCellText(char* text, int size, int width) const;
  // An editor's end: a null text (cancelled) changes nothing; otherwise the value (in a check-box column
  // its first character) is validated, the whole text stored and the change reported.
  afx_msg void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  // The row objects go with their items, before the list control deletes them.
  afx_msg LRESULT OnDeleteItem(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDeleteAllItems(WPARAM wParam, LPARAM lParam);
  afx_msg void OnDestroy();
  // Scrolling first takes the focus from an open editor, which commits it.
  afx_msg LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  // The first click on a cell makes it active; a click on the active cell opens its editor, toggles its
  // check box, or beeps on a cell locked with SetCellReadOnly.
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  // The hand over cells that can be edited (over a check-box cell only on its box), the arrow elsewhere.
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnKillFocus(CWnd* pNewWnd);

  CPtrArray m_arrColumns;  // CListCtrlColumn*, owned
  BOOL m_bInitialized = FALSE;
  BOOL m_bEditable = FALSE;
  int m_nActiveRow = -1;
  int m_nActiveColumn = -1;
  HCURSOR m_hArrow = nullptr;
  HCURSOR m_hHand = nullptr;
  DECLARE_MESSAGE_MAP()

 private:
  void AddColumn(CListCtrlColumn* column);
  CListCtrlColumn* Column(int column) const;
  CListCtrlCell* Cell(int row, int column) const;
  // The preconditions of a cell access: initialized, row and column in range, the column of a kind in
  // `kinds` (a bit per kind). Failures assert; the caller goes on.
  void CheckCell(int row, int column, unsigned kinds) const;
  bool Editable(int row, int column) const;
  void FreeRow(int item);
  // The rows from the top index to top index + rows per page, at most the last.
  int LastVisibleRow() const;
  // The present width of a column, 0 when it cannot be read.
  int PresentWidth(int column) const;
  // The sum of the present widths of the columns before the column.
  int ColumnOffset(int column) const;
  // Steps 2 to 6 of a click at the point (the list control has had it already).
  void ClickAt(CPoint point);
  // The check box of the visible cell contains the point; false for a cell out of view.
  bool InCheckbox(int row, int column, CPoint point) const;
  // Brings the row into view (partly is enough) and the column's offset with it; FALSE when the row cannot
  // be shown or the column is not wider than `narrowest`. `rect` is the row's bounds, moved back by any
  // horizontal scroll, and `offset` the column's.
  BOOL PlaceEditor(int row, int column, int narrowest, CRect& rect, int& offset);
};
