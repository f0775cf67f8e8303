// CEcgPremGroupEditDlg: the editor of ECG premature beat groups.
#pragma once

#include "workbench/processing/detgrpeditdlg.h"

#define IDD_ECGPREM_GROUP_EDIT_DLG 29064

class CEcgPremGroupEditDlg : public CDetectorGroupEditDlg {
 public:
  // index: an element of the array, or negative for a new group from the detector's defaults.
  CEcgPremGroupEditDlg(CObArray* groups, int index, CWnd* parent);
};
