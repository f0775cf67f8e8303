/*
 * Lets the reader drag a box over rows and time and deletes the erasable events in it. Show
 * redraws the box during the drag; the end of the drag counts the events, asks through a dialog
 * and deletes on OK.
 */
#include "tracescope/tools/eventerasertool.h"

#include <algorithm>

#include "platform/ui/app.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/autosavedlg.h"
#include "tracescope/traceview/tracevw.h"

IMPLEMENT_DYNCREATE(CEventEraserTool, CTraceTool)

namespace {
// The events that the eraser may delete: those of groups with access bit 4.
constexpr UINT kErasable = 4;
}  // namespace

void CEventEraserTool::Show(BOOL) {
  if (!IsDragging() || !m_pView) return;
  RestoreOffscreen();
  int top = 0, bottom = 0;
  GetRowsSpan(&top, &bottom);
  DrawRangeBox(top, bottom);
}

void CEventEraserTool::OnEndDrag(BOOL bCompleted) {
  CDspFile* file = m_pView ? m_pView->GetDspFile() : nullptr;
  if (bCompleted && file) {
    LONG lo = 0, hi = 0;
    int r1 = 0, r2 = 0;
    GetOrderedRect(&lo, &r1, &hi, &r2);
    int touched = 0, contained = 0;
    // The two counts feed the dialog; with nothing erasable in the box no question is asked.
    if (file->CountItemsInRect(lo, r1, hi, r2, kErasable, &touched, &contained, TRUE) > 0) {
      CDeleteItemDlg dialog(static_cast<UINT>(touched), static_cast<UINT>(contained), nullptr);
      const INT_PTR answer = dialog.DoModal();
      if (answer == IDOK) {
        CWaitCursor wait;
        // Either answer clears the selected items; after OK this comes before the deletion.
        file->GetVSigFile()->ClearSelectedItems();
        file->DeleteItemsInRect(lo, r1, hi, r2, dialog.OnlyContained());
      } else {
        file->GetVSigFile()->ClearSelectedItems();
      }
    }
  }
  // Repaints after a cancelled drag too, which removes the box.
  if (m_pView) m_pView->Invalidate(TRUE);
}
