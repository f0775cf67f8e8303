/*
 * Turns the recording's groups and events into rows of the events bar and keeps them in step.
 * Rebuild makes the group list and one record per grouped event; m_arrEventData holds the records,
 * and the bar gets pointers to those that IsEventShown lets through. A change to an event runs as
 * SetReplaceMode, RemoveEvent, AddEventItem: the old record is parked in m_pReplacedRecord while
 * its row waits, and the new record takes over the row. GoToEvent and DeleteEventItem carry
 * requests from the bar to the view and the recording.
 */
#include "tracescope/traceview/tvevdlginfo.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/dlgbarssettings.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/traceview/tracevw.h"
#include "tracescope/traceview/tvdisplaymtgdlginfo.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/hypno/hypinfo.h"
#include "workbench/reviewbars/chnnlbar.h"
#include "workbench/reviewbars/displaymtgdlg.h"
#include "workbench/reviewbars/eventsdlg.h"

namespace {

constexpr char kEvDlgInfoUnit[] = "TraceViewEvDlgInfo";

void ReportEvDlgLine(LONG line) {
  KvtDumpStack();
  KvtAssert(nullptr, kEvDlgInfoUnit, line);
}

}  // namespace

// A parked record is no longer in m_arrEventData, so whatever frees that array would miss it.
CTraceViewEvDlgInfo::~CTraceViewEvDlgInfo() { delete m_pReplacedRecord; }

void CTraceViewEvDlgInfo::SetView(CTraceView* view) {
  if (view == nullptr) {
    ReportEvDlgLine(49);
    return;
  }
  m_pView = view;
  const CVSigFile* set = m_pDoc->GetVSigFile();
  if (set && set->IsReadOnly() && GetEventsDlg()) GetEventsDlg()->HideDeleteButton();
}

void CTraceViewEvDlgInfo::ViewGoes(const CTraceView* view, CTraceView* next) {
  // Another view may have taken over through SetView already; then the view that goes changes
  // nothing.
  if (m_pView == view) m_pView = next;
}

void CTraceViewEvDlgInfo::SetReplaceMode(BOOL replacing) {
  if (GetEventsDlg() && GetEventsDlg()->IsVisible()) m_bReplacing = replacing;
}

SEVENTDATA* CTraceViewEvDlgInfo::MakeRecord(const CStatusItem* item, bool fullRebuild) const {
  const CStatusGroup* group = item->GetGroup();
  const bool stage = fullRebuild ? group->GetGroupID().CompareNoCase(StsGroupId::kSleepStages) == 0
                                 : group->GetGroupID() == StsGroupId::kSleepStages;
  auto* record = new SEVENTDATA;
  record->m_strComment = item->GetComments().IsEmpty() ? " " : "*";
  record->m_strName = item->GetName();
  if (fullRebuild && stage) {
    // An empty stage is one not scored (9), as the hypnogram counts it.
    const CString stageText = item->GetPropertyValueAt(m_bFirstHypno ? "Stage" : "Stage1");
    // A text of "2" gives 2; a text that does not start with a number gives 0, as atoi does.
    const int number = stageText.IsEmpty() ? 9 : std::atoi(stageText);
    // Before the first hypnogram the document's layout (0) names no staging.
    const CHypInfo* hyp = m_pDoc->GetHypInfo();
    const LPCSTR name = KvtGetSleepStageName(static_cast<UINT>(number), hyp ? hyp->GetStageType() : m_pDoc->GetHypLayout());
    record->m_strName = name ? name : "";
  }
  record->m_strType = group->GetGroupName();
  const CSTimeSpan half(0.5);
  const CDspFile* dsp = m_pView ? m_pView->GetDspFile() : nullptr;
  // Elapsed time is read from the display file at the event's display point. With the setting off,
  // or without a view, the event's own begin time serves instead.
  if (GetRunningAppCfg().GetElapsedTime() && dsp) {
    record->m_time = dsp->GetTimeAtPoint(dsp->SampleToDisplayPoint(item->GetBeginSample())) + half;
  } else {
    record->m_time = item->GetBeginTime() + half;
  }
  // Events of a group with extent 0 are listed without length. Others get the same half on top as
  // the begin time, so a span of 2.0 is recorded as 2.5.
  record->m_duration = group->GetGroupExtent() != 0 ? (item->GetEndTime() - item->GetBeginTime()) + half : CSTimeSpan(0.0);
  record->m_strChannel = item->GetChannel();
  record->m_pEvent = const_cast<CStatusItem*>(item);
  // The begin sample is the key: RemoveEvent looks a row up by it, and GoToEvent turns it back
  // into a display point.
  record->m_nKey = item->GetBeginSample();
  record->m_bDeletable = !stage && (group->GetGroupAccess() & 0x4) != 0 ? 1 : 0;
  return record;
}

int CTraceViewEvDlgInfo::IsEventShown(const SEVENTDATA& record) const {
  // The filter concerns events that name a channel; one without a channel depends on its group's
  // check mark alone. With the filter on and no view, an event with a channel is not shown.
  if (GetRunningAppCfg().GetApplyEventsFilter() && !record.m_strChannel.IsEmpty()) {
    const CDspFile* dsp = m_pView ? m_pView->GetDspFile() : nullptr;
    if (!dsp || !dsp->IsLabelShown(record.m_strChannel)) return 0;
  }
  for (UINT i = 0; i < GetGroupsNum(); ++i) {
    if (GetGroupNameAt(static_cast<int>(i)) == record.m_strType) return GetGroupCheckedAt(static_cast<int>(i));
  }
  return 0;
}

void CTraceViewEvDlgInfo::UpdateGroups() {
  // Rebuild uses the bar without testing it, so this check has to stay ahead of the call.
  if (GetEventsDlg() == nullptr) return;
  m_bGroupListBuilt = FALSE;
  Rebuild();
  m_bGroupListBuilt = TRUE;
}

void CTraceViewEvDlgInfo::Rebuild() {
  if (m_pView == nullptr) ReportEvDlgLine(80);
  CEventsDlg* bar = GetEventsDlg();
  const CVSigFile* set = m_pDoc->GetVSigFile();
  if (set == nullptr) return;
  // The parked record is outside m_arrEventData, so the loop that frees the records below would
  // not reach it, and its row index means nothing once the list is emptied.
  DropReplacedRow();

  // The bar's marks, kept by name while the groups are made again.
  bar->RefreshGroupFlagsInfo();
  struct Kept {
    CString name;
    int checked;
  };
  std::vector<Kept> kept;
  for (int i = static_cast<int>(m_arrGroupData.GetSize()); i-- > 0;)
    kept.push_back({GetGroupNameAt(i), GetGroupCheckedAt(i)});
  RemoveAllGroups();
  for (UINT g = 0; g < set->GetNumGroups(); ++g) {
    const CStatusGroup* group = set->GetGroupAt(g);
    if (group->GetGroupVisibility() != 1) continue;
    int checked = 1;
    // With nothing kept, the saved flags decide. Otherwise a group found by name keeps its mark
    // and a new one starts checked: if A was unchecked and B is new, A gets 0 and B gets 1.
    if (kept.empty()) {
      checked = m_pDoc->GetBarsSettings()->GetGroupFlag(group->GetGroupName());
    } else {
      for (const Kept& k : kept) {
        if (k.name == group->GetGroupName()) {
          checked = k.checked;
          break;
        }
      }
    }
    AddGroup(group->GetGroupName(), checked);
  }

  for (INT_PTR i = 0; i < m_arrEventData.GetSize(); ++i) delete m_arrEventData[i];
  m_arrEventData.RemoveAll();
  bar->DeleteAllEvents();
  UINT row = 0;
  for (int i = 0; i < set->GetNumStatusItems(); ++i) {
    const CStatusItem* item = set->GetStatusItemAt(i);
    // MakeRecord reads the group without a test, so an event without one must be passed over here.
    if (item->GetGroup() == nullptr) continue;
    SEVENTDATA* record = MakeRecord(item, true);
    m_arrEventData.Add(record);
    // The row number advances for shown records only, so the bar's rows stay consecutive.
    if (IsEventShown(*record)) bar->AddEvent(row++, record, 0);
  }
  bar->UpdateEventCount();
  bar->RefreshSortEvents();
}

void CTraceViewEvDlgInfo::UpdateEvents() {
  CEventsDlg* bar = GetEventsDlg();
  if (bar == nullptr) return;
  DropReplacedRow();
  bar->DeleteAllEvents();
  UINT row = 0;
  // The records made earlier are listed again as they are; a changed check mark or filter needs no
  // new reading of the recording.
  for (INT_PTR i = 0; i < m_arrEventData.GetSize(); ++i) {
    if (IsEventShown(*m_arrEventData[i])) bar->AddEvent(row++, m_arrEventData[i], 0);
  }
  bar->UpdateEventCount();
  bar->RefreshSortEvents();
}

BOOL CTraceViewEvDlgInfo::IsStageGroupName(const char* type) const {
  const CVSigFile* set = m_pDoc->GetVSigFile();
  if (set == nullptr || type == nullptr) return FALSE;
  for (UINT g = 0; g < set->GetNumGroups(); ++g) {
    const CStatusGroup* group = set->GetGroupAt(g);
    if (group->GetGroupName() == type && group->GetGroupID().CompareNoCase(StsGroupId::kSleepStages) == 0) return TRUE;
  }
  return FALSE;
}

void CTraceViewEvDlgInfo::RemoveEvent(const char* name, const char* type, LONG key, int ignoreName) {
  // A full rebuild names a stage's row by its stage, which need not be the event's own name: a stage is
  // found by its group and begin sample, one epoch each.
  if (IsStageGroupName(type)) ignoreName = 1;
  CEventsDlg* bar = GetEventsDlg();
  const SEVENTDATA* found = nullptr;
  const int row = bar ? bar->FindEvent(name, type, key, ignoreName, &found) : -1;
  if (m_bReplacing) {
    DropReplacedRow();
    // Set after DropReplacedRow, which puts the index back to -1.
    m_nReplaceIndex = row;
  }
  if (row >= 0 && found) {
    if (m_bReplacing) {
      // The row stays for the replacement; its record lives until the row shows the new one.
      for (INT_PTR i = 0; i < m_arrEventData.GetSize(); ++i) {
        if (m_arrEventData[i] != found) continue;
        m_pReplacedRecord = m_arrEventData[i];
        // Taken out of the array but not deleted, because the bar's row still points to it.
        m_arrEventData.RemoveAt(i);
        break;
      }
    } else {
      DeleteEvent(found, 1);
    }
  } else {
    DeleteEvent(name, type, key, ignoreName);
  }
}

BOOL CTraceViewEvDlgInfo::AddEventItem(const CStatusItem* item) {
  const CStatusGroup* group = item ? item->GetGroup() : nullptr;
  if (!group || group->GetGroupVisibility() != 1 || item->GetVisibility() != 1) {
    // An event that is not going to be listed still ends a pending replacement: the waiting row
    // goes with its record, and the next addition is an ordinary one.
    DropReplacedRow();
    m_bReplacing = FALSE;
    return FALSE;
  }
  SEVENTDATA* record = MakeRecord(item, false);
  // Kept even when the row is not shown now, so that UpdateEvents can list it once its group is
  // checked.
  m_arrEventData.Add(record);
  CEventsDlg* bar = GetEventsDlg();
  if (bar && IsEventShown(*record)) {
    if (m_bReplacing) {
      if (m_nReplaceIndex >= 0) {
        // The row must point to the new record before the old one is deleted. Clearing the pointer
        // afterwards leaves nothing for DropReplacedRow below to remove.
        bar->UpdateEvent(static_cast<UINT>(m_nReplaceIndex), record);
        delete m_pReplacedRecord;
        m_pReplacedRecord = nullptr;
        m_nReplaceIndex = -1;
      }
    } else {
      bar->AddEvent(static_cast<UINT>(bar->GetEventCount()), record, 1);
    }
  }
  // When the new record is filtered out, the old row is still waiting and is removed here.
  DropReplacedRow();
  m_bReplacing = FALSE;
  return TRUE;
}

void CTraceViewEvDlgInfo::DropReplacedRow() {
  // The row goes first, since the bar is given the record itself to find it by.
  if (m_pReplacedRecord && GetEventsDlg()) GetEventsDlg()->DeleteEvent(m_pReplacedRecord);
  delete m_pReplacedRecord;
  m_pReplacedRecord = nullptr;
  m_nReplaceIndex = -1;
}

void CTraceViewEvDlgInfo::GoToEvent(LONG key, LONG) {
  CDspFile* file = m_pView ? m_pView->GetDspFile() : nullptr;
  if (!file) return;
  // The event lands under the go-to cursor; one closer to the start than that goes to record 0.
  const LONG point = file->SampleToDisplayPoint(key);
  // At least 1, because the start position is divided by it.
  const LONG points = std::max(file->GetPointsPerRecord(), 1);
  CRect client;
  m_pView->GetClientRect(&client);
  // For point 5000, 2 points per pixel and the cursor at 0.5 of a 1000-pixel view, this is 5000 -
  // 2 * 500 = 4000; with 200 points per record the view then starts at record 20.
  const double before = static_cast<double>(point) -
                        m_pView->GetPointsPerPixel() * (m_pView->GetGoToCursorPos() * client.Width());
  const int first = before >= 0 ? static_cast<int>(before / points) : 0;
  m_pView->MoveCursor(first, 0, TRUE, TRUE);
  // The video follows.
  m_pView->SeekVideo(file->GetClockTimeAtPoint(point + points * 13 / 48));
  CChannelBar* bar = m_pView->GetChannelBar();
  if (bar && bar->GetSafeHwnd()) bar->ClearSelectedChan(TRUE);
}

int CTraceViewEvDlgInfo::DeleteEventItem(const SEVENTDATA* record) {
  CVSigFile* set = m_pDoc->GetVSigFile();
  if (record == nullptr || set == nullptr) return 0;
  for (int i = 0; i < set->GetNumStatusItems(); ++i) {
    CStatusItem* item = set->GetStatusItemAt(i);
    // The record's event pointer is compared, not followed, so a record whose event has already
    // left the recording simply matches nothing.
    if (item != record->m_pEvent) continue;
    set->DeleteStatusItem(item, TRUE);
    return 1;
  }
  return 0;
}

void CTraceViewEvDlgInfo::SetFocusToView() {
  if (m_pView) m_pView->SetFocus();
}

CControlBar* CTraceViewEvDlgInfo::GetDisplayMtgDialog() { return m_pDoc->GetDisplayMtgDlgInfo()->GetDisplayMtgDlg(); }
