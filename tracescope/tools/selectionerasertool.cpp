/*
 * Supplies the removing steps that CSelectionTool calls, display points going to the CDspFile and
 * samples to the CVSigFile.
 */
#include "tracescope/tools/selectionerasertool.h"

#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"

IMPLEMENT_DYNCREATE(CSelectionEraserTool, CSelectionTool)

void CSelectionEraserTool::ApplyRange(CDspFile* file, LONG lo, LONG hi) { file->RemoveSelectionRange(lo, hi); }

// The file takes the flag before the range, unlike this method's own parameters.
void CSelectionEraserTool::PreviewRange(CDspFile* file, LONG lo, LONG hi, BOOL firstOnly) {
  file->ClearMarkedSelections(firstOnly, lo, hi);
}

void CSelectionEraserTool::ApplySection(CVSigFile* fileSet, LONG first, LONG last) {
  fileSet->RemoveSelectionRange(first, last);
}
