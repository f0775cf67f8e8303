// CFileInfoList: the list of recordings of the file-open dialog (CFileOpenInfoDlg). One row per recording
// found on a medium, eight columns (names, patient identifiers, file name, recording date, sizes) that the
// user may hide, reorder by dragging their headers and sort by in either direction. A virtual, owner-drawn
// report list: the rows' texts live in the record array, which the list owns.
//
// Threads: the dialog's folder scan adds records from its worker thread. Every operation on the record
// array (add, copy, remove, sort, the texts handed out) takes the list's lock first and releases it before
// returning, also when it raises. The window is touched only on the user-interface thread: a record added
// from another thread posts kCountMessage to the list, whose handler publishes the new row count (and
// selects the first row once the list holds any).
#pragma once

#include <vector>

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/types.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/msgmap.h"

class CSigQuickInfo;

class CFileInfoList : public CListCtrl {
 public:
  static constexpr int kColumns = 8;
  // Texts are handed out in buffers of this many characters plus the terminator; a longer text shows as its
  // first kTextLimit - 3 characters and "...".
  static constexpr int kTextLimit = 256;
  // Sort the rows: wParam the data index (0 to 7), lParam 1 ascending or 0 descending.
  static constexpr UINT kSortMessage = WM_USER + 400;
  // Posted by AddItem on another thread than the window's: the rows' count changed.
  static constexpr UINT kCountMessage = WM_USER + 401;
  // The bitmap of the sort arrows: image 1 ascending, image 2 descending.
  static constexpr UINT kSortArrowsBitmap = 120;

  CFileInfoList();
  ~CFileInfoList() override;
  CFileInfoList(const CFileInfoList&) = delete;
  CFileInfoList& operator=(const CFileInfoList&) = delete;

  // Once, after the window exists: the extended styles, the arrows, the eight columns (all visible), no
  // rows. Later calls return at once.
  void CreateColumns();
  BOOL AreColumnsCreated() const { return m_bColumnsCreated; }

  // ---- Records (any thread) ----
  // Appends the record, which the list owns from now on.
  void AddItem(CSigQuickInfo* info);
  // Copies the record of the row into *info; a row outside the array raises CInvalidArgException (the lock
  // is released first).
  void GetItemAt(int index, CSigQuickInfo* info);
  // Deletes every row and record.
  void RemoveAllItems();
  int GetRecordCount();

  // ---- Columns (user-interface thread) ----
  // Shows or hides the column of data index d. Showing puts it at the display position of the reference
  // column, or after the shown columns when that one is hidden. Hiding the sort column first moves the
  // sort mark to column 0. Refused (FALSE) above 7; column 0 and a column already so are left alone (TRUE).
  BOOL ShowColumn(int d, BOOL show, int reference);
  // Marks the sort column in the header with its arrow (a data index outside 0 to 7 keeps the column)
  // and stores the column and direction. FALSE when the header refused the change.
  BOOL SortBy(int d, BOOL ascending);
  BOOL IsColumnVisible(int d) const;
  // The default width of the column (0 above 7).
  int GetColumnWidth(int d) const;
  // The column's descriptor, read back from the control first when the column is shown; null above 7.
  LVCOLUMN* GetColumnDescriptor(int d);
  // Writes the stored descriptor (width, format, title, image) to the shown column.
  BOOL SetColumnDescriptor(int d);
  int GetSortColumn() const { return m_nSortColumn; }
  int GetSortDirection() const { return m_nSortDirection; }
  // The display position of a shown column (-1 when hidden), and the data index at a display position (-1
  // when there is none).
  int GetDisplayPosition(int d) const;
  int GetDataIndexAt(int displayPosition) const;
  // The data index of a control column (the control counts only the shown columns).
  int DataIndexOfColumn(int controlColumn) const;

  // ---- Rows ----
  // The first selected row or -1.
  int GetSelectedItem() const;
  // Focus to the list; the row selected and focused, after deselecting every row when asked.
  void SelectItem(int index, BOOL clearOthers);

  // The cell text of a record by data index, before fitting (at most kTextLimit characters).
  static CString CellText(const CSigQuickInfo& info, int d);
  // The order of two records by data index: texts without regard to case, date-times, sizes. <0 when a
  // goes first ascending.
  static int CompareRecords(const CSigQuickInfo& a, const CSigQuickInfo& b, int d);
  // What of the text shows in `room` pixels as `measure` gives widths: the text when it fits; else the
  // first character with ".", "..", "..." as far as they fit, then the longest prefix followed by "..."
  // that fits, never longer than three characters short of the whole text.
  template <class Measure>
  static CString FitText(const CString& text, int room, Measure measure);

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 protected:
  afx_msg void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnGetDispInfoWide(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg LRESULT OnSortItems(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnCountChanged(WPARAM wParam, LPARAM lParam);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  DECLARE_MESSAGE_MAP()

 private:
  // Locks the record array for the scope.
  class Lock {
   public:
    explicit Lock(const CFileInfoList& list);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    HANDLE m_hMutex;
  };

  // The control column of a shown data index (the number of shown columns before it), -1 when hidden.
  int ControlColumn(int d) const;
  int InsertItemColumn(int at, const LVCOLUMN& column);
  // The text of a row's cell under the lock; false for a row outside the array, and when the columns do
  // not exist yet (reported).
  bool RowText(int row, int controlColumn, CString& text);
  int ShownCount() const;
  // The descriptor of data index d with or without the sort arrow.
  LVCOLUMN Descriptor(int d, bool arrow) const;
  // Publishes the record count to the control and selects the first row when rows appeared.
  void PublishCount();
  static void Report(int line);

  CImageList m_images;
  LVCOLUMN m_columns[kColumns] = {};
  char m_titles[kColumns][kTextLimit + 1] = {};
  WORD m_widths[kColumns];
  DWORD m_formats[kColumns];
  BOOL m_visible[kColumns];
  int m_nSortColumn = 0;
  int m_nSortDirection = 1;
  BOOL m_bColumnsCreated = FALSE;
  CPoint m_ptMouse{-1, -1};
  int m_nHotItem = -1;
  // The rows the control was last told of (user-interface thread).
  int m_nPublished = 0;

  std::vector<CSigQuickInfo*> m_records;  // owned; guarded by m_hMutex
  HANDLE m_hMutex;
};

template <class Measure>
CString CFileInfoList::FitText(const CString& text, int room, Measure measure) {
  if (measure(text) <= room) return text;
  const CString first = text.Left(1);
  // The short forms in turn: the first that does not fit leaves the one before.
  const CString shortForms[4] = {first, first + ".", first + "..", first + "..."};
  for (int i = 1; i < 4; ++i) {
    if (measure(shortForms[i]) > room) return shortForms[i - 1];
  }
  // "..." fits after the first character: grow the prefix while it fits, up to three characters short of
  // the whole text.
  CString shown = shortForms[3];
  for (int k = 2; k <= text.GetLength() - 3; ++k) {
    const CString candidate = text.Left(k) + "...";
    if (measure(candidate) > room) break;
    shown = candidate;
  }
  return shown;
}
