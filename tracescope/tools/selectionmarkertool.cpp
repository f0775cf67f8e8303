/*
 * Supplies the adding steps that CSelectionTool calls, with the flag read from the view at each
 * call.
 */
#include "tracescope/tools/selectionmarkertool.h"

#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/traceview/tracevw.h"

IMPLEMENT_DYNCREATE(CSelectionMarkerTool, CSelectionTool)

int CSelectionMarkerTool::SelectionFlag() const { return m_pView && m_pView->IsMarkingForDvSave() ? 1 : 0; }

// Points 100 and 101 that both fall on sample 40 pass the first test and fail the second.
void CSelectionMarkerTool::ApplyRange(CDspFile* file, LONG lo, LONG hi) {
  // Two points of one sample (a page zoomed beyond the samples) make no range either.
  if (lo != hi && file->DisplayPointToSample(lo) < file->DisplayPointToSample(hi)) file->AddSelection(lo, hi, SelectionFlag());
}

// Equal points leave the marked selections as they were.
void CSelectionMarkerTool::PreviewRange(CDspFile* file, LONG lo, LONG hi, BOOL firstOnly) {
  if (lo != hi) file->ReplaceMarkedSelections(lo, hi, firstOnly, SelectionFlag());
}

void CSelectionMarkerTool::ApplySection(CVSigFile* fileSet, LONG first, LONG last) {
  fileSet->AddSelection(first, last, SelectionFlag());
}
