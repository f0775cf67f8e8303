// The review document's part of the section editor window: handing it the active view, refreshing it after
// changes of sections and section groups, and destroying it.
#include "tracescope/document/displaysectiondlg.h"
#include "tracescope/document/sigdoc.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {
const UINT kSectionGroupType = 1;

BOOL IsSectionGroup(const CStatusGroup* group) { return group != nullptr && group->GetGroupType() == kSectionGroupType; }
}  // namespace

void CSigDoc::SetActiveView(CTraceView* view) {
  m_pActiveView = view;
  if (m_pSectionDlg != nullptr && view != nullptr && m_pSectionDlg->GetSafeHwnd() != nullptr) m_pSectionDlg->SetView(view);
}

void CSigDoc::RefreshSectionDlg(int hint, CObject* object) {
  if (m_pSectionDlg == nullptr || m_pSectionDlg->GetSafeHwnd() == nullptr) return;
  switch (hint) {
    case 13:
    case 14:
    case 15: {
      const auto* item = dynamic_cast<const CStatusItem*>(object);
      if (item == nullptr || !IsSectionGroup(item->GetGroup())) return;
      break;
    }
    case 18:
    case 22:
      if (!IsSectionGroup(dynamic_cast<const CStatusGroup*>(object))) return;
      m_pSectionDlg->FillGroupList();
      break;
    case 20:
      // The deleted group is gone: whether it held sections cannot be told, so the list is refilled.
      m_pSectionDlg->FillGroupList();
      break;
    default:
      return;
  }
  m_pSectionDlg->Repaint();
}

void CSigDoc::CloseSectionDlg() {
  if (m_pSectionDlg == nullptr) return;
  CDisplaySectionDlg* dialog = m_pSectionDlg;
  m_pSectionDlg = nullptr;
  if (dialog->GetSafeHwnd() != nullptr) dialog->DestroyWindow();
  delete dialog;
}
