/*
 * Marks a section by a horizontal drag; the box fills the height of the sections band whatever row
 * the pointer is on. OnEndDrag first refuses unusable ranges, then settles the group and hands the
 * recording a new item. Both ends are converted from display points to samples and clock times on
 * the way.
 */
#include "tracescope/tools/sectionmarkertool.h"

#include <algorithm>

#include "platform/ui/menu.h"
#include "platform/ui/dialog.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/reviewbars/verticallayout.h"

IMPLEMENT_DYNCREATE(CSectionMarkerTool, CTraceTool)

namespace {
constexpr UINT kSectionMarkerAllChannels = 5126;
}  // namespace

BOOL CSectionMarkerTool::Attach(CTraceView* pView, UINT nCommandId) {
  return CTraceTool::Attach(pView, nCommandId);
}

BOOL CSectionMarkerTool::IsBesideTool() { return TRUE; }

void CSectionMarkerTool::Show(BOOL bShow) {
  if (!IsDragging() || !m_pView || !m_pView->GetDspFile() || !m_pView->GetVerticalLayout()) return;
  RestoreOffscreen();
  UINT top = 0, bottom = 0;
  m_pView->GetVerticalLayout()->GetSectionsBand(top, bottom);
  DrawRangeBox(static_cast<int>(top), static_cast<int>(bottom));
  if (bShow) SetStatusText(RangeStatusText(LoadText(kSectionMarkerAllChannels)));
}

void CSectionMarkerTool::OnEndDrag(BOOL bCompleted) {
  CDspFile* file = m_pView ? m_pView->GetDspFile() : nullptr;
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  if (!fileSet) return;
  const LONG p1 = m_nAnchorPoint;
  const LONG p2 = m_nPoint;
  // 1.-3. Refusals, whether the drag was completed or not.
  if (p1 < 0 || p2 < 0) {
    Beep(400, 100);
    return;
  }
  // A press and release on one display point would give a section without length.
  if (p1 == p2) {
    MessageBeep(MB_ICONWARNING);
    return;
  }
  const LONG lo = std::min(p1, p2);
  const LONG hi = std::max(p1, p2);
  if (!file->CanMarkRange(lo, hi) || fileSet->IsReadOnly()) {
    MessageBeep(MB_ICONWARNING);
    return;
  }
  if (!bCompleted) return;
  // 5. The group.
  const CPtrArray& groups = fileSet->GetShownSectionGroups();
  // OnLButtonDown clears the drag flag only after OnEndDrag has returned, so Show still draws the
  // box here instead of returning at once.
  const auto giveUp = [this] {
    Show(TRUE);
    m_pView->Invalidate(TRUE);
  };
  if (groups.GetSize() == 0) return giveUp();
  // A single group is taken without asking.
  if (groups.GetSize() == 1) {
    m_pGroup = static_cast<CStatusGroup*>(groups[0]);
  } else {
    CMenu menu;
    if (!menu.CreatePopupMenu()) return giveUp();
    for (INT_PTR i = 0; i < groups.GetSize(); ++i)
      menu.AppendMenu(MF_STRING, static_cast<UINT_PTR>(i + 1), static_cast<CStatusGroup*>(groups[i])->GetGroupName());
    const UINT chosen = ChooseFromMenu(menu);
    // 0 is a dismissed menu. The ids run from 1, so with three groups the answer 3 picks
    // groups[2].
    if (chosen == 0 || chosen > static_cast<UINT>(groups.GetSize())) return giveUp();
    m_pGroup = static_cast<CStatusGroup*>(groups[chosen - 1]);
  }
  // 6. The recording takes the new section over.
  file->AddStatusItem(new CStatusItem(m_pGroup, file->DisplayPointToSample(lo), file->GetClockTimeAtPoint(lo), file->DisplayPointToSample(hi),
                   file->GetClockTimeAtPoint(hi), "", "", "", m_pGroup->GetGroupColor(), 1));
}
