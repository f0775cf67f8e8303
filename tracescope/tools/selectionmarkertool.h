// CSelectionMarkerTool: The selection marker ("Section &Marker", "Section Marker for Saving &DV"): two clicks add a range to
// the recording's selections; a double click takes the whole section under the pointer. Started by "Section Marker for
// Saving &DV" it adds ranges whose video is saved with them.
#pragma once

#include "tracescope/tools/selectiontool.h"

class CSelectionMarkerTool : public CSelectionTool {
  DECLARE_DYNCREATE(CSelectionMarkerTool)
 protected:
  // A range of one point adds nothing.
  void ApplyRange(CDspFile* file, LONG lo, LONG hi) override;
  void PreviewRange(CDspFile* file, LONG lo, LONG hi, BOOL firstOnly) override;
  void ApplySection(CVSigFile* fileSet, LONG first, LONG last) override;

 private:
  // 1 for ranges saved with their video, else 0.
  int SelectionFlag() const;
};
