// CLmPlmGroupEditDlg: the editor of periodic limb movement groups.
#pragma once

#include "workbench/processing/detgrpeditdlg.h"

#define IDD_LMPLM_GROUP_EDIT_DLG 29066

class CLmPlmGroupEditDlg : public CDetectorGroupEditDlg {
 public:
  // index: an element of the array, or negative for a new group from the detector's defaults.
  CLmPlmGroupEditDlg(CObArray* groups, int index, CWnd* parent);
};
