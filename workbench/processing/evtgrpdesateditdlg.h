// CDesatGroupEditDlg: the editor of desaturation groups; the channel goes to the property "Channel".
#pragma once

#include "workbench/processing/detgrpeditdlg.h"

#define IDD_DESAT_GROUP_EDIT_DLG 29063

class CDesatGroupEditDlg : public CDetectorGroupEditDlg {
 public:
  // index: an element of the array, or negative for a new group from the detector's defaults.
  CDesatGroupEditDlg(CObArray* groups, int index, CWnd* parent);
};
