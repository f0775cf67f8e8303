// The review document's events bar: its creation with the document's groups, its part of the bars' state,
// and the refresh the change handler asks of it.
#include "tracescope/document/sigdoc.h"
#include "platform/ui/frame.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/dlgbarssettings.h"
#include "tracescope/traceview/tvevdlginfo.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/reviewbars/eventsdlg.h"

// Ties the document to the events bar through m_pEventsDlgInfo, which keeps the bar's pointer
// beside the header widths, group checks and floating position. Creating the bar also enters the
// visible groups of the file set. The state leaves as one CDlgBarsSettings and comes back in two
// steps: ApplyEventsBarSettings fills the info and needs no bar, then ApplyEventsBarSizes works on
// the bar itself and needs one.
CControlBar* CSigDoc::GetEventsBar() const { return m_pEventsDlgInfo->GetEventsDlg(); }

void CSigDoc::CreateEventsBar(CFrameWnd* frame) {
  m_pEventsDlgInfo->CreateEventsDialog(frame);
  for (UINT g = 0; g < m_pVSigFile->GetNumGroups(); ++g) {
    const CStatusGroup* group = m_pVSigFile->GetGroupAt(g);
    // Groups with another visibility are passed over, so a position in the info is not a group
    // index of the file set.
    if (group->GetGroupVisibility() == 1) m_pEventsDlgInfo->AddGroup(group->GetGroupName(), 1);
  }
}

// Ask this before GetEventsBarState, which uses the bar's pointer without testing it.
BOOL CSigDoc::HasEventsBarState() const { return m_pEventsDlgInfo->GetEventsDlg() != nullptr; }

void CSigDoc::GetEventsBarState(CDlgBarsSettings& out) const {
  CTraceViewEvDlgInfo& info = *m_pEventsDlgInfo;
  CEventsDlg* bar = info.GetEventsDlg();
  out.m_nHdrItemAstWidth = info.GetHdrAstWidth();
  out.m_nHdrItemNameWidth = info.GetHdrNameWidth();
  out.m_nHdrItemTypeWidth = info.GetHdrTypeWidth();
  out.m_nHdrItemTimeWidth = info.GetHdrTimeWidth();
  out.m_nHdrItemDurationWidth = info.GetHdrDurationWidth();
  out.m_bHideEvGroups = info.GetHideGroups();
  out.m_bEvDlgFloating = bar->IsFloating() ? 1 : 0;
  out.m_bHideEvDialog = bar->IsVisible() ? 0 : 1;
  // The loop below reads the checks from the info, not from the bar, so the bar refreshes them
  // there first.
  bar->RefreshGroupFlagsInfo();
  const int groups = static_cast<int>(info.GetGroupsNum());
  out.m_nGroupsNum = groups;
  out.m_groupFlags.SetSize(groups);
  out.m_groupNames.SetSize(groups);
  for (int i = 0; i < groups; ++i) {
    out.m_groupFlags[i] = info.GetGroupCheckedAt(i);
    out.m_groupNames[i] = info.GetGroupNameAt(i);
  }
}

void CSigDoc::ApplyEventsBarSettings(const CDlgBarsSettings& in) {
  CTraceViewEvDlgInfo& info = *m_pEventsDlgInfo;
  // Checks are matched by group name, so settings saved with the groups in another order still
  // reach the right ones.
  for (int i = 0; i < static_cast<int>(info.GetGroupsNum()); ++i)
    info.SetGroupCheckedAt(i, in.GetGroupFlag(info.GetGroupNameAt(i)));
  info.SetHdrAstWidth(in.m_nHdrItemAstWidth);
  info.SetHdrNameWidth(in.m_nHdrItemNameWidth);
  info.SetHdrTypeWidth(in.m_nHdrItemTypeWidth);
  info.SetHdrTimeWidth(in.m_nHdrItemTimeWidth);
  info.SetHdrDurationWidth(in.m_nHdrItemDurationWidth);
  info.SetHideGroups(in.m_bHideEvGroups);
  info.SetFloatingX(in.m_nEvFloatX);
  info.SetFloatingY(in.m_nEvFloatY);
}

void CSigDoc::ApplyEventsBarSizes(const CDlgBarsSettings& in) {
  CEventsDlg* bar = m_pEventsDlgInfo->GetEventsDlg();
  bar->m_nDockedWidth = in.m_nDockedWidth;
  bar->m_nFloatingWidth = in.m_nEvFloatWidth;
  bar->m_nFloatingHeight = in.m_nEvFloatHeight;
  // The list took the widths of the settings when the bar was made, before they were restored.
  bar->ApplyColumnWidths();
  // Has the bar take the checks that ApplyEventsBarSettings left in the info, so that call comes
  // first.
  bar->ApplyGroupFlagsInfo();
}

// Nothing is refilled here; only the mode is set, when UpdateAllViews gets hint 33.
void CSigDoc::RequestEventsRefresh() { m_pEventsDlgInfo->SetReplaceMode(TRUE); }

CPoint CSigDoc::GetEventsBarFloatingPoint() const {
  return CPoint(m_pEventsDlgInfo->GetFloatingX(), m_pEventsDlgInfo->GetFloatingY());
}

void CSigDoc::SetEventsBarDockedWidth(int width) {
  if (CEventsDlg* bar = m_pEventsDlgInfo->GetEventsDlg()) bar->m_nDockedWidth = width;
}
