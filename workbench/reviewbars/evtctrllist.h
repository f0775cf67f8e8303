// The list of the events bar: a virtual report list of five columns (comment mark, name, type, time,
// duration) over an array of event records that it does not own. The list view holds only the row count;
// the texts are handed out when it asks for them, each row is drawn here, and a click on a column header
// sorts the rows by that column.
//
// Main thread only. The records must outlive their rows: whoever deletes a record removes its row first.
#pragma once

#include "commons/datetime.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/msgmap.h"

// One event as the events bar lists it; the review program makes and fills the records, the events bar's
// settings object owns them.
struct SEVENTDATA {
  // Every valid record carries the mark; searches and deletions skip records without it.
  static constexpr int kValidMark = 0xABCD;

  int m_nMark = kValidMark;
  CString m_strComment;  // "*" when the event has comments (column 0)
  CString m_strName;     // column 1
  CString m_strType;     // the name of the event's group (column 2)
  // The event's time (column 3, shown to the second); the review program stores the begin plus half a
  // second, so the whole-second text shows the begin rounded.
  CSDateTime m_time;
  // The event's length in seconds (column 4); 0 for groups without duration, -1 when not available.
  CSTimeSpan m_duration;
  CString m_strChannel;
  void* m_pEvent = nullptr;  // the review program's event object; opaque here
  LONG m_nKey = 0;           // the event's first sample; -1 for a row that cannot be gone to
  int m_bDeletable = 0;
  // Carried along when a record is copied, not interpreted here.
  int m_nReserved1 = 0;
  int m_nReserved2 = 0;
};

class CEvtCtrlList : public CListCtrl {
 public:
  static constexpr int kColumns = 5;
  // Column numbers.
  enum { kCommentColumn = 0, kNameColumn = 1, kTypeColumn = 2, kTimeColumn = 3, kDurationColumn = 4 };
  // Texts are handed out and drawn in buffers of this many characters (the terminating zero included); a
  // longer text is cut to kTextLimit - 3 characters and "...".
  static constexpr int kTextLimit = 256;
  // The sort request, posted by the list to itself: wParam the column (0 to 4), lParam the direction (1
  // ascending, 0 descending); (-1, -1) sorts again by the present column and direction. Returns 0.
  static constexpr UINT kSortMessage = WM_USER + 401;

  CEvtCtrlList();
  ~CEvtCtrlList() override;
  CEvtCtrlList(const CEvtCtrlList&) = delete;
  CEvtCtrlList& operator=(const CEvtCtrlList&) = delete;

  // Once, after the window exists: full-row selection and two-click activation, the five columns with their
  // titles and default widths, sorting by time ascending, no rows. Does nothing the second time.
  void Prepare();
  int IsPrepared() const { return m_bPrepared; }

  // ---- Rows (the events bar's row operations act on these) ----
  // Inserts the record at the row, or appends it when the row is at or beyond the count. With update the
  // list view's count is published and the row redrawn when it is in the visible page; without, the
  // caller publishes the count once when it has added all it adds (UpdateEventCount).
  int AddEvent(UINT row, const SEVENTDATA* event, int update);
  // Replaces the record of the row and redraws the row when it is visible; a row outside the rows raises
  // CInvalidArgException.
  void ReplaceEvent(int row, const SEVENTDATA* event);
  // Removes the record's row and publishes the count; the row, or -1 when the record has no row.
  int DeleteEvent(const SEVENTDATA* event);
  // Removes the row and publishes the count; nothing for a row outside the rows.
  void DeleteEventAt(int row);
  void DeleteAllEvents();
  // Publishes the row count to the list view, keeping the scroll position and repainting nothing beyond
  // the rows that change in the visible page.
  void UpdateEventCount();
  int GetEventCount() const { return static_cast<int>(m_rows.GetSize()); }
  // The record of the row; null at or beyond the count.
  const SEVENTDATA* GetEvent(int row) const;

  // ---- Columns ----
  // The column's description as the list view has it now (format, width, title, sub-item, order) with the
  // format set back to the stored one, for the caller to read and change; null for a column of 5 or more.
  // The pointer stays valid while the list lives; SetColumnDescription writes it back.
  LVCOLUMN* GetColumnDescription(int column);
  BOOL SetColumnDescription(int column);
  int GetSortColumn() const { return m_nSortColumn; }
  int GetSortDirection() const { return m_nSortDirection; }

  // The order of two records by a column: texts (columns 0 to 2) without regard to case, equal texts by
  // time; the time; the duration as a number (-1 counts as -1). <0 when a goes first in ascending order.
  static int CompareEvents(const SEVENTDATA& a, const SEVENTDATA& b, int column);

  // Owner drawing of a row: highlight colours for a selected or focused row, the five cells fitted to
  // their widths, a focus rectangle when the row has the focus and the list the keyboard focus.
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 protected:
  // The cell text of a record (at most kTextLimit - 1 characters, cut with "..." beyond).
  static CString CellText(const SEVENTDATA& event, int column);
  // What of the text is drawn in a cell of the width: the text when it fits (or when the cell leaves no
  // room at all), else the longest of "first character", "first character and .", "... and ..", "first k
  // characters and ..." (k = 1 .. length - 2; for texts of more than three characters) whose next longer
  // form no longer fits. At most kTextLimit - 1 characters.
  CString FitCellText(const CString& text, int width) const;
  // The list view's text request, in either character width.
  afx_msg void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnGetDispInfoWide(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg LRESULT OnSortEvents(WPARAM wParam, LPARAM lParam);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  DECLARE_MESSAGE_MAP()

 protected:
  // The sort: column and direction; the rows are sorted again by them after every refill.
  int m_nSortColumn = kTimeColumn;
  int m_nSortDirection = 1;

 private:
  // The text of the row's cell, or false when there is none to give (a row at or beyond the count, or the
  // list not prepared, which is reported).
  bool RowText(int row, int column, CString& text) const;
  bool IsRowInPage(int row) const;

  LVCOLUMN m_columns[kColumns] = {};
  char m_titles[kColumns][kTextLimit] = {};
  WORD m_widths[kColumns] = {15, 40, 40, 40, 60};
  int m_bPrepared = 0;
  CPtrArray m_rows;  // const SEVENTDATA*, not owned
};
