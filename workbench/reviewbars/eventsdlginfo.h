// The settings and data of the events bar: the event records and the event groups of one recording, the
// widths of the list's columns, whether the group list shows, and where the host floats the bar. The object
// creates the bar and outlives it; the review program derives its own class (one object per document),
// fills the records and answers the six callbacks: rebuild the groups, rebuild the rows, go to an event,
// delete an event, give the focus back to the trace view, and hand out the display-montage bar.
//
// Main thread only.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "workbench/reviewbars/evtctrllist.h"

class CControlBar;
class CEventsDlg;
class CWnd;

// One event group as the bar's check list shows it; the settings object owns the records.
struct SGROUPDATA {
  CString m_strName;  // the group's name, as the list's type column shows it
  int m_bChecked = 0;  // non-zero when the group's events are listed
};

class CEventsDlgInfo {
 public:
  CEventsDlgInfo();
  // Deletes every event record and every group record; the bar is not destroyed with its settings: whoever
  // deletes them destroys the bar's window first.
  virtual ~CEventsDlgInfo();
  CEventsDlgInfo(const CEventsDlgInfo&) = delete;
  CEventsDlgInfo& operator=(const CEventsDlgInfo&) = delete;

  // Creates the bar as a child of the parent frame, hidden, docking at the right edge only, with every group
  // record in its check list in order; 1 on success, 0 when the bar cannot be made (no bar is left then). A
  // second bar for the same settings is a failed precondition (and is made all the same).
  virtual int CreateEventsDialog(CWnd* parent);
  // The host rebuilds the group records and the bar's group list from its document.
  virtual void UpdateGroups() = 0;
  // The host rebuilds the rows from the event records of the checked groups: all rows removed, the records
  // that pass its filter added without update, the count published, the rows sorted again
  // (CEventsDlg::RefreshSortEvents). The bar calls it when the filter is applied.
  virtual void UpdateEvents() = 0;
  // The host scrolls the trace view to the event of the record with that key (its first sample) shown at
  // that row.
  virtual void GoToEvent(LONG key, LONG row) = 0;
  // The host removes the record's event from the recording, and with it the record (DeleteEvent with from
  // list set), and possibly records of events that depend on it. The result is not used.
  virtual int DeleteEventItem(const SEVENTDATA* record) = 0;
  // The host gives the keyboard focus back to the trace view; called when the bar is closed.
  virtual void SetFocusToView() = 0;
  // The host's display-montage bar, or null.
  virtual CControlBar* GetDisplayMtgDialog() = 0;

  // The bar; null before it is made and after its window is destroyed.
  CEventsDlg* GetEventsDlg() const { return m_pEventsDlg; }

  // The five column widths in pixels: comment mark, name, type, time, duration.
  void SetHdrAstWidth(UINT width) { m_nHdrWidths[0] = width; }
  void SetHdrNameWidth(UINT width) { m_nHdrWidths[1] = width; }
  void SetHdrTypeWidth(UINT width) { m_nHdrWidths[2] = width; }
  void SetHdrTimeWidth(UINT width) { m_nHdrWidths[3] = width; }
  void SetHdrDurationWidth(UINT width) { m_nHdrWidths[4] = width; }
  UINT GetHdrAstWidth() const { return m_nHdrWidths[0]; }
  UINT GetHdrNameWidth() const { return m_nHdrWidths[1]; }
  UINT GetHdrTypeWidth() const { return m_nHdrWidths[2]; }
  UINT GetHdrTimeWidth() const { return m_nHdrWidths[3]; }
  UINT GetHdrDurationWidth() const { return m_nHdrWidths[4]; }
  // The screen position at which the host floats the bar.
  void SetFloatingX(int x) { m_nFloatingX = x; }
  void SetFloatingY(int y) { m_nFloatingY = y; }
  int GetFloatingX() const { return m_nFloatingX; }
  int GetFloatingY() const { return m_nFloatingY; }

  // The group list and its buttons are hidden; handed on to a bar that has its window.
  void SetHideGroups(int hide);
  int GetHideGroups() const { return m_bHideGroups; }
  // Some group is unchecked, so the list does not show every type.
  int GetHiddenGroups() const { return m_bHiddenGroups; }
  // Kept for the host (which hypnogram its groups follow); the bar does not read it.
  void SetFirstHypno(int first) { m_bFirstHypno = first; }

  // ---- Groups ----
  UINT GetGroupsNum() const { return static_cast<UINT>(m_nGroupsNum); }
  // An index outside the records raises CInvalidArgException.
  CString GetGroupNameAt(int index) const;
  unsigned char GetGroupCheckedAt(int index) const;
  // Stores the check; the hidden-groups flag becomes 1 for an unchecked group, otherwise whether any group
  // is unchecked. An index outside the records raises CInvalidArgException.
  void SetGroupCheckedAt(int index, int checked);
  // Appends a group (unchecked ones set the hidden-groups flag, which is never cleared here) and adds it to
  // the bar's list when the bar exists.
  void AddGroup(const char* name, int checked);
  // Removes the first group of that name (exactly) from the bar's list and deletes it; the hidden-groups
  // flag stays.
  void DeleteGroup(const char* name);
  // Requires the bar. The bar's checks go into the records first; the first group named oldName leaves the
  // bar's list and, with keep, comes back at its place as newName. Every event record of type oldName takes
  // the type newName and leaves the list; with keep, a listed one comes back at its row. Without keep the
  // group and the records stay here, the bar no longer shows them.
  void ReplaceGroup(const char* oldName, const char* newName, int keep);
  // Removes each group from the bar's list and deletes it; the hidden-groups flag stays.
  void RemoveAllGroups();

  // ---- Event records ----
  // Deletes the record when it is one of the records (removing its row first with fromList); nothing
  // otherwise.
  void DeleteEvent(const SEVENTDATA* record, int fromList);
  // Deletes the first record with the key and the type and, unless ignoreName, the name (texts exactly); its
  // row is not touched.
  void DeleteEvent(const char* name, const char* type, LONG key, int ignoreName);
  // The record has the key and the type and, unless ignoreName, the name (texts exactly, case-sensitive);
  // the mark is not looked at.
  static bool IsEvent(const SEVENTDATA& record, const char* name, const char* type, LONG key, int ignoreName);

 protected:
  // The records of the document's events, owned; the host appends them directly.
  CTypedPtrArray<CPtrArray, SEVENTDATA*> m_arrEventData;
  // The group records, owned, and how many of them the bar was given.
  CTypedPtrArray<CPtrArray, SGROUPDATA*> m_arrGroupData;
  int m_nGroupsNum = 0;
  int m_bHideGroups = 1;
  int m_bHiddenGroups = 0;
  int m_bFirstHypno = 1;

 private:
  // Forgets itself here when its window is destroyed, and has the hidden-groups flag follow the filter it
  // applies.
  friend class CEventsDlg;

  // The group's record; CInvalidArgException for an index outside the records.
  SGROUPDATA* GroupAt(int index) const;
  // The hidden-groups flag set when any group record is unchecked, cleared when none is.
  void RefreshHiddenGroups();

  CEventsDlg* m_pEventsDlg = nullptr;  // not owned
  UINT m_nHdrWidths[CEvtCtrlList::kColumns] = {15, 40, 40, 40, 60};
  int m_nFloatingX = 500;
  int m_nFloatingY = 200;
};
