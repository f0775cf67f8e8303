// CSelectionTool: what the selection marker and the selection eraser share. Two presses give a range of
// display points (the first boundary at the first release, the second at the next one), a double click
// takes the shown section under the pointer. While the reader works a red line shows the boundary, and the
// status bar and the read-out show the time, the pending length and the total duration and estimated size
// of the marked selections (the file set's selection list with the pending range applied).
//
// The two tools differ only in what a range does to the selections (added or taken out) and in whether a
// range of one point counts. Main thread only.
#pragma once

#include "tracescope/tools/tracetool.h"

class CDspFile;
class CVSigFile;

class CSelectionTool : public CTraceTool {
  DECLARE_DYNAMIC(CSelectionTool)
 public:
  void Show(BOOL bShow) override;
  // The marked selections brought up to the boundary under the pointer.
  void OnMarkChanged() override;
  // Sets the boundary of the press; the second one applies the range.
  void OnEndDrag(BOOL bCompleted) override;
  // Takes the shown section under x (a menu of their groups where several overlap). TRUE when taken.
  BOOL OnDoubleClick(int x, int y) override;

 protected:
  // The range lo..hi of display points (lo <= hi) applied to the selection list.
  virtual void ApplyRange(CDspFile* file, LONG lo, LONG hi) = 0;
  // The marked selections set to the selection list with the range applied, unless firstOnly.
  virtual void PreviewRange(CDspFile* file, LONG lo, LONG hi, BOOL firstOnly) = 0;
  // The samples first..last of a section applied to the selection list.
  virtual void ApplySection(CVSigFile* fileSet, LONG first, LONG last) = 0;
};
