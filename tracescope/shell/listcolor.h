// CListColor: a check list box whose rows each carry a colour, shown as a small filled square at the left of
// the row's text. Colours belong to row positions, not to texts: a caller that inserts or deletes rows sets
// the colours again. The box is owner-drawn with fixed rows and strings (LBS_OWNERDRAWFIXED |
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

  // The row's text (grey when the box or the row is disabled, highlighted when selected), its focus frame
  // and its colour square, right of the check box the check list drew.
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 private:
  CDWordArray m_colors;
};
