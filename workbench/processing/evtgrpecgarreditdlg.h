// CEcgArrGroupEditDlg: the editor of ECG arrhythmia groups.
#pragma once

#include "workbench/processing/detgrpeditdlg.h"

#define IDD_ECGARR_GROUP_EDIT_DLG 29065

class CEcgArrGroupEditDlg : public CDetectorGroupEditDlg {
 public:
  // index: an element of the array, or negative for a new group from the detector's defaults.
  CEcgArrGroupEditDlg(CObArray* groups, int index, CWnd* parent);
};
