/*
 * Chooses a pressure popup by matching the event's name with texts its group supplies, and passes
 * on how the popup ended.
 */
#include "tracescope/groups/stsitmeditpap.h"

#include "bedrock/assertion.h"
#include "platform/ui/docview.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/processing/papdlgs.h"

int CStsItmEditPap::Edit(CStatusItem* item, int readOnly, CView* view, CArrayNewWindows*) {
  KVT_ASSERT(item && item->GetGroup(), "StsItmStd");
  if (!item || !item->GetGroup()) return 0;
  const CString name = item->GetPropertyValueAt("Name");
  // Tested first, so if both group properties hold the event's name, the CPAP popup opens.
  if (name == item->GetGroup()->GetGroupPropertyValueAt("CPAP")) {
    CCPapDlg dialog(item, readOnly, view);
    return dialog.DoModal() == IDOK ? 1 : 0;
  }
  if (name == item->GetGroup()->GetGroupPropertyValueAt("BILEVEL")) {
    CBilevelDlg dialog(item, readOnly, view);
    return dialog.DoModal() == IDOK ? 1 : 0;
  }
  return 0;
}
