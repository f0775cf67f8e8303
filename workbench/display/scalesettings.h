// CScaleSettings: the scale levels of the spectral displays, one ascending list for each of the three
// measures (kind 1 "Power", 2 "Root Power", 3 "Log Power"), stepped as the sensitivity levels are, with
// CScaleSettingDlg, the editor of one kind's list (template 16544).
//
// Files: the profile the first caller names (section "Sensitivity" or "Scale" by the holder's flag, keys
// SPC_1 to SPC_3), read when the holder is built, and "default.scl" in the user's template folder, which
// both holders write after an accepted edit and read only by Refresh. Failed preconditions are reported
// under "ScaleSet". User-interface thread only.
#pragma once

#include "workbench/display/levellistdlg.h"
#include "workbench/display/levellists.h"

class CScaleSettings : public CLevelSteps {
  DECLARE_DYNAMIC(CScaleSettings)
 public:
  // One holder for a set flag and one for a clear flag, each built by the first call with its flag and
  // bound to the path of that call; later calls return it whatever path they pass. Never null.
  static CScaleSettings* GetInstance(const char* profilePath, int sensitivity);
  // A holder of the profile at the path: a set flag keeps the lists in section "Sensitivity", a clear one
  // in "Scale".
  CScaleSettings(const char* profilePath, int sensitivity);
  ~CScaleSettings() override;

  // The default lists from the built-in table again, and every list from the profile again (a missing or
  // empty key giving the default list).
  void SetDefault();
  // Runs the editor on the kind (1 to 3); the flag chooses the editor's wording and the profile's section
  // (callers pass the holder's own). 1 when accepted: the lists are the editor's, the section is rewritten
  // with all three keys and "default.scl" written (failures of the files are not reported); 0 when
  // cancelled, nothing changed.
  int Edit(CWnd* parent, UINT kind, int sensitivity, int threeDecimals);

 private:
  int m_bSensitivity;
};

class CScaleSettingDlg : public CLevelListDlg {
 public:
  enum { IDD = 16544 };
  // levels: the holder's lists by kind; the defaults are asked of the holder; kind: the one kind edited;
  // sensitivity: speaks of sensitivity ranges instead of scale ranges; threeDecimals: levels shown with
  // "%.3f" instead of "%.1f".
  CScaleSettingDlg(const CFloatArray* levels, const CFloatArray* defaults, CScaleSettings* holder, UINT kind,
                   CWnd* parent, int sensitivity, int threeDecimals);

 protected:
  BOOL OnInitDialog() override;
  void OnAdd() override;

 private:
  int m_bSensitivity;
};
