// The list-control grid: a report-view list control used as a small editable grid. The owner declares its
// columns (read-only text, edit box, drop-down list, colour, check box), calls Initialize, then adds rows.
// Cell values are the items' sub-item texts; the row object in each item's data holds one cell record per
// column (its read-only flag and its own choices). A committed value passes OnValueValidate before it is
// stored and is reported to OnValueChange after. Main thread only.
#pragma once

#include "platform/base/coll_ob.h"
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
  CListCtrlGrid() = default;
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

  // Draws the row: each cell in its colours (the active cell, or row in row mode, selected), a colour
  // cell's swatch, a check-box cell's box, mark and label, any other cell's text fitted to the column.
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

  // Before a value is stored; FALSE refuses it.
  virtual BOOL OnValueValidate(int row, int column, const char* value);
  // After a value was stored.
  virtual void OnValueChange(int row, int column, const char* value);

 protected:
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

  CPtrArray m_arrColumns;  // CListCtrlColumn*, owned
  BOOL m_bInitialized = FALSE;
  BOOL m_bEditable = FALSE;
  int m_nActiveRow = -1;
  int m_nActiveColumn = -1;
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
};
