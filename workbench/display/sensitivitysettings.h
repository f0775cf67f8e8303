// CSensitivitySettings: the process-wide sensitivity levels of the 32 trace types, through which the review
// program steps a trace's sensitivity (signal units per millimetre, the sign being the trace's polarity),
// with CSensitivitySettingDlg, the editor of the lists ("Empfindlichkeitsbereiche", template 16406).
//
// Files in the user's template folder: the profile "SensiSet.Ini" (section "Sensitivity Settings", keys TT_1
// to TT_32), read when the holder is built, and the archive "default.sns", written after every accepted edit
// and read only by Refresh. Failed preconditions are reported under "SensiSet". User-interface thread only.
#pragma once

#include "workbench/display/levellistdlg.h"
#include "workbench/display/levellists.h"

class CSensitivitySettings : public CLevelSteps {
  DECLARE_DYNAMIC(CSensitivitySettings)
 public:
  // The holder of the user's template folder, built on the first call; never null.
  static CSensitivitySettings* GetInstance();
  ~CSensitivitySettings() override;

  // Runs the level editor on the type set by SetChanType. 1 when the user accepted: the lists are the
  // editor's, the profile's section is rewritten and the archive written (failures of the files are not
  // reported); 0 when cancelled, nothing changed.
  int Edit(CWnd* parent, int threeDecimals);
  // The type the editor shows first (0: the first type).
  void SetChanType(UINT type);

 protected:
  // The holder of "SensiSet.Ini" and "default.sns" in the folder (given with its trailing separator).
  explicit CSensitivitySettings(LPCSTR folder);

 private:
  UINT m_nChanType = 0;
};

class CSensitivitySettingDlg : public CLevelListDlg {
 public:
  enum { IDD = 16406 };
  // levels: the holder's 33 lists (by trace type); the defaults are asked of the holder; type: the type
  // shown first (0: type 1); threeDecimals: levels shown with "%.3f" instead of "%.2f".
  CSensitivitySettingDlg(const CFloatArray* levels, const CFloatArray* defaults, CSensitivitySettings* holder,
                         CWnd* parent, int threeDecimals, UINT type);

 protected:
  BOOL OnInitDialog() override;
  void OnAdd() override;
};
