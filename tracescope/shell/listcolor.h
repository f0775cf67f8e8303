// CListColor: a check list box whose rows each carry a colour, shown as a small filled square at the left of
// the row's text. Colours belong to row positions, not to texts: a caller that inserts or deletes rows sets
// the colours again. The rows are laid out in as many columns as the box needs (LBS_MULTICOLUMN), and a text
// wider than its column is shortened with "...". The box is owner-drawn with fixed rows and strings (LBS_OWNERDRAWFIXED |
// LBS_HASSTRINGS); its check boxes follow the check list's style and states. Main thread only.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/ui/checklistbox.h"

class CListColor : public CCheckListBox {
 public:
  CListColor() = default;
  ~CListColor() override = default;
  CListColor(const CListColor&) = delete;
  CListColor& operator=(const CListColor&) = delete;

  // The colour of the row at the position (the colours grow as needed).
  void SetItemColor(int nIndex, COLORREF color);
  // The colour of the row at the position; CLR_INVALID when none was set.
  COLORREF GetItemColor(int nIndex) const;

  // The list box's operations; each change of the rows recomputes the column width.
  int AddString(LPCSTR lpszItem);
  int InsertString(int nIndex, LPCSTR lpszItem);
  int DeleteString(UINT nIndex);

  // The column width for the rows and the client size: the client width divided by one more than the
  // number of whole columns the rows fill, at least 120 pixels. Nothing without rows.
  void RecalcColumnWidth();

  // The text shortened to the width with the device context's font: the longest beginning of it followed
  // by "..." that fits; unchanged when it fits or the width is below 1, "..." when nothing shorter fits.
  static void ShortenText(CDC* pDC, CString& text, int width);

  // The row's text (grey when the box or the row is disabled, highlighted when selected), its focus frame
  // and its colour square, right of the check box the check list drew.
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 protected:
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  CDWordArray m_colors;
};
