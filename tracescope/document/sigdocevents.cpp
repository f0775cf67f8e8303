// The review document's events bar. The bar and its information object come with the events bar itself;
// until then the document has no events bar and its state is the settings' alone.
#include "tracescope/document/sigdoc.h"
#include "tracescope/shell/dlgbarssettings.h"

CControlBar* CSigDoc::GetEventsBar() const { return nullptr; }
void CSigDoc::CreateEventsBar(CFrameWnd*) {}
BOOL CSigDoc::HasEventsBarState() const { return TRUE; }
void CSigDoc::GetEventsBarState(CDlgBarsSettings& out) const {
  const CDlgBarsSettings& kept = *m_pBarsSettings;
  out.m_nHdrItemAstWidth = kept.m_nHdrItemAstWidth;
  out.m_nHdrItemNameWidth = kept.m_nHdrItemNameWidth;
  out.m_nHdrItemTypeWidth = kept.m_nHdrItemTypeWidth;
  out.m_nHdrItemTimeWidth = kept.m_nHdrItemTimeWidth;
  out.m_nHdrItemDurationWidth = kept.m_nHdrItemDurationWidth;
  out.m_bHideEvGroups = kept.m_bHideEvGroups;
  out.m_bEvDlgFloating = kept.m_bEvDlgFloating;
  out.m_bHideEvDialog = kept.m_bHideEvDialog;
  out.m_nGroupsNum = kept.m_nGroupsNum;
  out.m_groupFlags.Copy(kept.m_groupFlags);
  out.m_groupNames.Copy(kept.m_groupNames);
}
void CSigDoc::ApplyEventsBarSettings(const CDlgBarsSettings&) {}
void CSigDoc::ApplyEventsBarSizes(const CDlgBarsSettings&) {}
void CSigDoc::RequestEventsRefresh() {}
CPoint CSigDoc::GetEventsBarFloatingPoint() const { return CPoint(m_pBarsSettings->m_nEvFloatX, m_pBarsSettings->m_nEvFloatY); }
void CSigDoc::SetEventsBarDockedWidth(int) {}
