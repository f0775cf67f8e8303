// CSelectionEraserTool: The selection eraser ("Section &Eraser"): two clicks take a range out of the recording's selections; a
// double click takes out the whole section under the pointer. Ranges of either kind go.
#pragma once

#include "tracescope/tools/selectiontool.h"

class CSelectionEraserTool : public CSelectionTool {
  DECLARE_DYNCREATE(CSelectionEraserTool)
 protected:
  // A range of one point takes out that point.
  void ApplyRange(CDspFile* file, LONG lo, LONG hi) override;
  void PreviewRange(CDspFile* file, LONG lo, LONG hi, BOOL firstOnly) override;
  void ApplySection(CVSigFile* fileSet, LONG first, LONG last) override;
};
