// CXListBox: an owner-drawn list box that shows its rows in columns under a header of column titles. The
// header lies in the non-client area above the rows, so it stays put while the rows scroll vertically and
// follows them when they scroll sideways.
//
// Unbound, each item's text holds the row's cells separated by tabs. Bound, each item stands for one record
// of a catalogue record set (not owned; it must outlive the binding) and its cells are read from the
// record's fields when the item is drawn, after the column list given to Load:
// "Field:length,Field:length", at most `length` characters of each field. An item of the list
// without a colon is ignored; field names are cut to 63 characters, lengths to 15 digits and the row text
// to 511 characters.
//
// An optional last item, the dummy, invites the user to make a new entry ("Hier doppelklicken fuer neuen
// Eintrag" on the button face colour); GetCount and the selection checks leave it out.
//
// The list box must be owner-drawn with fixed item heights (LBS_OWNERDRAWFIXED); an unbound one keeps
// strings (LBS_HASSTRINGS). Widths are per cent of the row. UI thread only.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/msgmap.h"
#include "platform/ui/windowplace.h"

class CDC;
class CInfoSet;

class CXListBox : public CListBox {
 public:
  // bound: rows come from a record set; dummyEnabled: the dummy item may be shown.
  CXListBox();
  CXListBox(int bound, int dummyEnabled);
  ~CXListBox() override;

  // Takes over the dialog's control (before items are added) and gives its items the height of the
  // dialog's font.
  virtual BOOL SubclassDlgItem(UINT controlId, CWnd* parent);

  // Appends a column unless the column set is locked; the format is kept but every title and cell is drawn
  // left-aligned.
  void AddColumn(LPCSTR title, UINT widthPercent, UINT format);
  // An index at or past the titles is ignored.
  void UpdateColumnTitleAt(int index, LPCSTR title);
  void RemoveColumn();
  void LockColumnSet() { m_bColumnSetLocked = 1; }
  void UnLockColumnSet() { m_bColumnSetLocked = 0; }

  // Bound: binds to the open record set and fills the items (1); a missing or closed set shows the
  // catalogue's access message and gives 0. Unbound: 1, nothing done.
  int Load(CInfoSet* recordSet, LPCSTR columnList);
  // Bound: one item per record, then the dummy when enabled; the record set's current record is selected.
  // A missing or closed set is a failed precondition after which only the dummy remains. Unbound: 0.
  int Refresh();
  // Unbound with the dummy enabled and not yet shown: appends it (1); otherwise 0.
  int AddDummyItem();

  int IsCurSelDummyItem();
  // The items without the dummy.
  virtual int GetCount() const;
  int IsTheSelValid(int index);
  int IsCurSelValid();
  // Any item selected, the dummy included.
  int IsCurSelInside();
  // Selects a valid index, else the first item, else clears the selection; -1 when the list box reports
  // an error (as clearing does), else the index selected.
  virtual int SetCurSel(int index);
  virtual void ResetContent();
  // factor > 0: rows and header become the client width times factor and scroll sideways (1); else 0.
  int SetHScrollWidth(float factor);

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  // The height measured by SubclassDlgItem; the list box's own answer before.
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;

 protected:
  afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
  afx_msg void OnNcPaint();
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  DECLARE_MESSAGE_MAP()

 protected:
  // Paints the header on a context whose origin is the window's top-left corner.
  void PaintHeader(CDC& dc);

  int m_bColumnSetLocked = 0;
  int m_bDummyItemPresent = 0;
  int m_bHScroll = 0;
  int m_bBound;
  int m_bDummyEnabled;
  CInfoSet* m_pRecordSet = nullptr;
  CString m_strColumnList;
  CStringArray m_arrColumnTitles;
  CUIntArray m_arrColumnFormats;
  CUIntArray m_arrColumnWidths;
  // Pixels; 0 until the first frame calculation measures the font.
  int m_nHeaderHeight = 0;
  // The horizontal scroll position the header was last painted at.
  int m_nHeaderScroll = 0;
  // Pixels; 0 until SubclassDlgItem measures the dialog's font.
  int m_nItemHeight = 0;
  // Bit 0: header separators and the line under the header; bit 1: grid lines of the rows.
  UINT m_nDrawFlags = 3;

 private:
  // The row text of a bound item: the record's fields after the column list, joined by tabs.
  CString BoundRowText(int record);
  // The right edge of a column over a width, from the running sum of the widths.
  int ColumnRight(int column, int width) const;
};
