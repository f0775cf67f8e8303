// The events bar: a dialog bar beside the trace view that lists the events of the open recording (one row
// per event: comment mark, name, type, time, duration) and, below the list, a check list of the event
// groups that chooses which groups are listed. The user goes to an event by selecting its row, steps to
// the previous or next row, deletes the deletable events, filters by group, hides or shows the group list
// and the columns, sorts by a column header and, while the bar is docked, changes its width by dragging its
// left edge. It docks at the right edge below the display-montage bar, with the same width, and takes the
// height that bar leaves.
//
// The bar is made by its settings object (CEventsDlgInfo::CreateEventsDialog), points into the settings'
// records and asks the host through the settings' callbacks; it deletes itself when its window is
// destroyed. Main thread only.
#pragma once

#include <memory>

#include "platform/ui/checklistbox.h"
#include "platform/ui/toolbar.h"
#include "workbench/reviewbars/evtctrllist.h"

class CDisplayMtgDlg;
class CEventsDlgInfo;
struct SGROUPDATA;
struct HELPINFO;

// Create takes the bar's own arguments and hides the dialog bar's on purpose, as the framework's bars do;
// clang's warning about that is silenced for this class only.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CEventsDlg : public CDialogBar {
  DECLARE_DYNAMIC(CEventsDlg)
 public:
  // The template and the bar's id.
  static constexpr UINT kTemplateId = 5002;
  // Controls.
  enum : UINT {
    kPreviousButton = 30,
    kNextButton = 5336,
    kDeleteButton = 5337,
    kHelpButton = 5311,
    kHideGroupsButton = 5338,
    kCloseButton = 2,
    kApplyFilterButton = 5335,
    kMarkAllButton = 60168,
    kUnmarkAllButton = 60169,
    kEventList = 5331,
    kGroupList = 5332,
    kHiddenTypesNotice = 23344,
  };
  // The column menu and its items.
  enum : UINT { kColumnMenu = 5260, kShowTypeItem = 5390, kShowTimeItem = 5391, kShowDurationItem = 5392 };

  explicit CEventsDlg(CEventsDlgInfo* settings);
  ~CEventsDlg() override;
  CEventsDlg(const CEventsDlg&) = delete;
  CEventsDlg& operator=(const CEventsDlg&) = delete;

  // The bar from template 5002 with that id; 0 when the window cannot be made. The dialog's initialisation
  // prepares the list and applies the filter (the host's UpdateEvents runs).
  int Create(CWnd* parent, UINT barStyle);
  CEvtCtrlList* GetEventListCtrl() { return &m_lstEvents; }

  // ---- Groups ----
  // Inserts the group's name at the index with the record as its data and its check.
  void AddGroup(UINT index, const SGROUPDATA* record);
  // Removes the first item whose data is the record.
  void DeleteGroup(const SGROUPDATA* record);
  // Each item's check, by position, into the settings (SetGroupCheckedAt).
  void RefreshGroupFlagsInfo();
  // Each of the settings' checks, by position, into the item's record and its check; then the host's
  // UpdateEvents.
  void ApplyGroupFlagsInfo();
  // The list's five column widths from the settings (the owner restores them after the bar is made).
  void ApplyColumnWidths();
  // Stores the flag, lays the controls out again and repaints.
  void SetHideGroups(int hide);

  // ---- Rows (each holds a pointer to one of the settings' event records) ----
  // A row outside the rows appends; with update the count is published and the row redrawn when visible.
  void AddEvent(UINT row, const SEVENTDATA* record, int update);
  // Replaces the row's record; nothing for a row at or beyond the count.
  void UpdateEvent(UINT row, const SEVENTDATA* record);
  // The row removed, or -1 when the record is not listed.
  int DeleteEvent(const SEVENTDATA* record);
  // Removes every row of that type (exactly), from the last to the first; nothing for a null or empty type.
  void DeleteGroupEvents(const char* type);
  void DeleteAllEvents();
  // Publishes the count after rows were added without update.
  void UpdateEventCount();
  int GetEventCount() const { return m_lstEvents.GetEventCount(); }
  // Sorts the rows again by the present column and direction.
  void RefreshSortEvents();

  // ---- Selection ----
  // Goes to the event of the row (the host's GoToEvent) when the row has a record whose key is not -1, and
  // remembers the row.
  void SelectEvent(LONG row);
  // Copies every field but the mark of the selected row's record; 0 for a null out, a row without record or
  // a key of -1.
  int GetSelEventData(SEVENTDATA* out);
  // Clears every row's selection and focus and, for a row other than -1, focuses the list and selects and
  // focuses the row; 0 for a row below -1 or at or beyond the count.
  int SetCurSel(int row);
  // The first row whose record is valid and has the type, the key and (unless ignoreName) the name,
  // exactly; out (when given) receives the record, or null. -1 when none.
  int FindEvent(const char* name, const char* type, LONG key, int ignoreName, const SEVENTDATA** out);
  // Hides "&ENTF"; the Delete key does nothing then either (a recording open read-only).
  void HideDeleteButton();

  // Docked: the width shared with the display-montage bar and the height left by it; floating: the bar's
  // size. The host's layout reads and writes them directly.
  int m_nDockedWidth = 200;
  int m_nDockedHeight = 800;
  int m_nFloatingWidth = 200;
  int m_nFloatingHeight = 400;

  // Docked: the shared width and the height the display-montage bar leaves (32767 along a stretched
  // side); the most recent floating size; a floating resize between its least size and the screen's.
  // Shows the close button while docked.
  CSize CalcDynamicLayout(int nLength, DWORD dwMode) override;
  void PostNcDestroy() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  virtual BOOL OnInitDialog();
  // Hides the bar (and a floating bar's frame) and gives the focus back to the trace view.
  virtual void OnCancel();

  // Places the controls in the client rectangle from the reference button's size.
  void CustomRecalcLayout(const CRect& client);
  void OnPrevious();
  void OnNext();
  void OnDeleteEvents();
  void OnApplyFilter();
  void OnMarkAll();
  void OnUnmarkAll();
  void OnHideGroups();
  void OnHelpButton();
  void OnShowType();
  void OnShowTime();
  void OnShowDuration();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg LRESULT OnSetCursorMessage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnWindowPosChanged(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnInitDialogMessage(WPARAM wParam, LPARAM lParam);
  afx_msg void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnClickList(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnListKeyDown(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnHeaderWidthsChanged(NMHDR* pNMHDR, LRESULT* pResult);
  // The list fits the column only after it has told of the double click: the widths are stored then.
  afx_msg void OnDividerDoubleClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg LRESULT OnStoreWidths(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 protected:
  CEventsDlgInfo* m_pInfo;
  CEvtCtrlList m_lstEvents;
  std::unique_ptr<CCheckListBox> m_pGroupList;
  CPoint m_ptAnchor{-1, -1};  // where a drag of the left edge began; x -1 when none
  CRect m_rectReference{0, 0, 0, 0};  // "&Vorherige" as the template made it: w and h of the layout
  int m_bHideGroups = 1;
  int m_nSelectedRow = 0;  // the row last handed to GoToEvent
  int m_bDragging = 0;
  // The row last reported selected by the list's item-changed notification, this bar's own.
  int m_nLastChangedRow = -1;

 private:
  // The first selected row, or -1.
  int FirstSelectedRow() const;
  // The neighbour of the first selected row (-1 above, +1 below) becomes the selected row.
  void StepSelection(int step);
  // The button shows the icon of the groups' state.
  void ShowHideGroupsIcon();
  // The column's width in the settings toggles between 0 and 2; the list takes the settings' widths.
  void ToggleColumn(int column);
  // The five widths from the list into the settings.
  void StoreColumnWidths();
  // The display-montage bar when it exists, is visible and is docked.
  CDisplayMtgDlg* DockedDisplayMontageBar() const;
  // Delete acts while "&ENTF" shows.
  void OnDeleteKey();
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
