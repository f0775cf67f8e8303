// CTraceViewEvDlgInfo: the review document's side of the events bar. One per document; it builds the bar's
// groups and event records from the recording, keeps them in step when single events are added, changed or
// removed, deletes an event on request and works for one trace view at a time (the one last given). Main
// thread only.
#pragma once

#include "workbench/reviewbars/eventsdlginfo.h"

class CSigDoc;
class CStatusItem;
class CTraceView;

class CTraceViewEvDlgInfo : public CEventsDlgInfo {
 public:
  explicit CTraceViewEvDlgInfo(CSigDoc* doc) : m_pDoc(doc) {}
  // Deletes a record kept for a replacement.
  ~CTraceViewEvDlgInfo() override;
  CTraceViewEvDlgInfo(const CTraceViewEvDlgInfo&) = delete;
  CTraceViewEvDlgInfo& operator=(const CTraceViewEvDlgInfo&) = delete;

  // The view the bar works for (a null view is reported); a recording open read-only hides the bar's Delete
  // button.
  void SetView(CTraceView* view);
  CTraceView* GetView() const { return m_pView; }
  // A view that goes: when the bar works for it, it works for `next` from now on (none when null).
  void ViewGoes(const CTraceView* view, CTraceView* next);
  BOOL IsGroupListBuilt() const { return m_bGroupListBuilt; }
  // Before an event is changed: its row is updated in place by the removal and addition that follow. Only
  // while the bar is visible.
  void SetReplaceMode(BOOL replacing);
  BOOL IsReplacing() const { return m_bReplacing; }
  // The record of a removed event goes (its row too, unless a replacement takes the row).
  void RemoveEvent(const char* name, const char* type, LONG key, int ignoreName);
  // A record for an added event, listed when shown; FALSE when the event or its group is not visible.
  BOOL AddEventItem(const CStatusItem* item);
  // The record's channel is on a shown row of the view (with the events filter on) and its group is checked.
  int IsEventShown(const SEVENTDATA& record) const;

  // Rebuilds the groups (keeping the bar's check marks; the saved ones on the first build) and the records.
  void UpdateGroups() override;
  // Lists again the records that are shown.
  void UpdateEvents() override;
  void GoToEvent(LONG key, LONG row) override;
  // Deletes the record's event, with its dependent events, from the recording; 0 when it is gone already.
  int DeleteEventItem(const SEVENTDATA* record) override;
  void SetFocusToView() override;
  CControlBar* GetDisplayMtgDialog() override;

 private:
  // A record of the event as the bar lists it; a full rebuild names stages by their stage.
  SEVENTDATA* MakeRecord(const CStatusItem* item, bool fullRebuild) const;
  void Rebuild();
  // The recording has a sleep-stage group of this name.
  BOOL IsStageGroupName(const char* type) const;
  // A replacement that does not come: the row kept for it goes with its record.
  void DropReplacedRow();

  CSigDoc* m_pDoc;
  CTraceView* m_pView = nullptr;
  BOOL m_bGroupListBuilt = FALSE;
  BOOL m_bReplacing = FALSE;
  int m_nReplaceIndex = -1;
  // The record of the row being replaced: out of the records, alive until its row shows the new one.
  SEVENTDATA* m_pReplacedRecord = nullptr;
};
