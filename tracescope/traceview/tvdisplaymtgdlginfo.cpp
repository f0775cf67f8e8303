/*
 * Passes a montage and its name to the display-montage bar and has it repainted; a missing bar is
 * reported, and the call then returns with nothing changed.
 */
#include "tracescope/traceview/tvdisplaymtgdlginfo.h"

#include "bedrock/assertion.h"
#include "tracescope/document/sigdoc.h"
#include "workbench/reviewbars/displaymtgdlg.h"

void CTraceVwDisplayMtgDlgInfo::ShowMontage(const CPhysicalMontage* montage, const char* montageName) {
  CDisplayMtgDlg* bar = GetDisplayMtgDlg();
  KVT_ASSERT(bar != nullptr, "TraceVwDisplayMtgDlgInfo");
  if (bar == nullptr) return;
  bar->SetMontage(montage, montageName);
  bar->Invalidate(TRUE);
}

CControlBar* CTraceVwDisplayMtgDlgInfo::GetEventsDialog() { return m_pDoc->GetEventsBar(); }
