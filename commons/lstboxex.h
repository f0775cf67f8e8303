// CListBoxEx: the suite's multi-column list box. Each item's text holds one field per column, separated by
// tabs; a column's width is a percentage of the control's width, and the column titles are painted in a
// header band that lies in the non-client area above the items.
//
// A field is plain text, a colour swatch ("\x01" and the COLORREF in decimal) or a check box ("\x02", the
// state letter 'T' or 'F', then the label). A click within 14 pixels of a check-box field's left edge
// toggles the box; the owner reads the states with GetCheckBoxVal when it needs them. An item whose data
// is non-zero draws its texts and labels bold: the item data is the bold flag.
//
// The list box must be owner-drawn with fixed item heights and have strings (LBS_OWNERDRAWFIXED |
// LBS_HASSTRINGS); the owner fills it with the ordinary list-box operations. The header height is taken
// from the list box's font at the first frame calculation after the class is attached, and kept for the
// control's life; a control made from a dialog template is attached after its font is set.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/msgmap.h"
#include "platform/ui/windowplace.h"

class CListBoxEx : public CListBox {
 public:
  CListBoxEx();
  ~CListBoxEx() override;

  // Appends a column; widthPercent of the control's width. The format is kept per column; every title,
  // label and text is drawn left-aligned at the top of its cell whatever the format.
  void AddColumn(const char* title, UINT widthPercent, UINT format);
  // Removes every column; the header shows it at its next repaint.
  void RemoveColumn();

  // The item a command of a multiple-selection list works on: the caret's item when it is selected, else the
  // first selected item (one the owner selected itself leaves the caret where the user left it); -1 without
  // a selected item.
  int GetCurrentItem() const;

  // Sets the item's data to the bold flag; FALSE for an item that does not exist.
  BOOL BoldItem(int item, int bold);

  // The accessors take an existing item. A column outside the columns, or one the item has no field for,
  // reads as a missing field: FALSE, an empty text, type 0.
  // TRUE when the column's field is a check box with the letter 'T'.
  BOOL GetCheckBoxVal(int item, int column);
  // Sets a check-box field's letter and redraws the item (which loses its selection); other fields are
  // left alone.
  void SetCheckBoxVal(int item, int column, BOOL check);
  // The check-box field without its marker: the state letter followed by the label. A field that is not a
  // check box is a failed precondition and gives an empty text.
  CString GetCheckBoxText(int item, int column);
  // The field without its marker: the letter and label of a check box, the number of a colour, a text
  // whole. An item with fewer fields than columns gives its last field for the further columns, as drawn.
  CString GetFieldString(int item, int column);
  // 0 plain text, 1 colour, 2 check box.
  UINT GetFieldType(int item, int column);

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 protected:
  afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
  afx_msg void OnNcPaint();
  afx_msg void OnNcDestroy();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 protected:
  // Bit 1: column separators in the header and a line under it; bit 2: grid lines in the items.
  int m_nStyle;
  // Pixels; 0 until measured.
  int m_nHeaderHeight;
  CUIntArray m_arrColumnFormats;
  CStringArray m_arrColumnTitles;
  CUIntArray m_arrColumnWidths;

 private:
  // The right edge of the column over a width, from the cumulative percentages.
  int ColumnEnd(int column, int width) const;
  // Deletes the item and inserts the text at its place with the same item data; invalidates it.
  void ReplaceItem(int item, const CString& text);
};
