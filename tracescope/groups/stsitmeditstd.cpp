/*
 * Runs the standard event dialog modally and turns its result into 1 or 0.
 */
#include "tracescope/groups/stsitmeditstd.h"

#include "bedrock/assertion.h"
#include "tracescope/groups/edititemdlg.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/stsitm.h"

int CStsItmEditStd::Edit(CStatusItem* item, int readOnly, CView* view, CArrayNewWindows*) {
  // A view of another type casts to null, so it ends like a missing file.
  auto* traceView = dynamic_cast<CTraceView*>(view);
  CDspFile* file = traceView ? traceView->GetDspFile() : nullptr;
  KVT_ASSERT(item && item->GetGroup() && file, "StsItmStd");
  if (!item || !item->GetGroup() || !file) return 0;
  CEditItemDlg dialog(item, readOnly, file, view);
  return dialog.DoModal() == IDOK ? 1 : 0;
}
