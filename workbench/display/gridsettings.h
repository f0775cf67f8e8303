// CGridSettings: the process-wide amplitude (grid) lines of the 32 trace types, up to 10 signal values per
// type at which the review program draws horizontal lines, kept in list order (not sorted), with a unit
// text per type and CGridSettingDlg, the editor of the lines ("Amplitudenlinie", template 16547).
//
// Files in the user's template folder: the profile "Gridset.Ini" (section "Grid Settings", keys TT_1 to
// TT_32), read when the holder is built, and the archive "default.gri", written after every accepted edit
// and read only by Refresh. Failed preconditions are reported under "GridSet". User-interface thread only.
#pragma once

#include <vector>

#include "workbench/display/levellistdlg.h"
#include "workbench/display/levellists.h"

class CGridSettings : public CLevelLists {
  DECLARE_DYNAMIC(CGridSettings)
 public:
  // The holder of the user's template folder, built on the first call; never null.
  static CGridSettings* GetInstance();
  ~CGridSettings() override;

  UINT GetNumGridLine(UINT type) const { return GetCount(type); }
  // The line at the index; 0 for an index beyond the list (reported).
  float GetGridAmplitudeAt(UINT type, UINT index) const { return GetLevelAt(type, index); }
  // Replaces the line at the index, in any order; an index beyond the list is reported and changes nothing.
  void SetGridAmplitudeAt(UINT type, UINT index, float value) { SetLevelAt(type, index, value, false); }
  // The type's unit ("uV", "%", ...; empty for PLTH), owned by the holder.
  const char* GetGridLevelUnit(UINT type) const { return m_units[Checked(type)]; }

  // Runs the editor on the type set by SetChanType. 1 when the user accepted: the lists are the editor's,
  // the profile's section is rewritten and the archive written (failures of the files are not reported);
  // 0 when cancelled, nothing changed.
  int Edit(CWnd* parent);
  // The type the editor shows first (0: the first type).
  void SetChanType(UINT type);

 protected:
  // The holder of "Gridset.Ini" and "default.gri" in the folder (given with its trailing separator).
  explicit CGridSettings(LPCSTR folder);

 private:
  std::vector<CString> m_units;  // by type; 0 empty
  UINT m_nChanType = 0;
};

class CGridSettingDlg : public CLevelListDlg {
 public:
  enum { IDD = 16547 };
  // The holder's lists (by trace type) are copied; the defaults are asked of the holder; type: the type
  // shown first (0: type 1).
  CGridSettingDlg(CGridSettings* holder, const CFloatArray* lines, const CFloatArray* defaults, CWnd* parent,
                  UINT type);

 protected:
  BOOL OnInitDialog() override;
  // Shows the new type's unit.
  void OnTypeChanged() override;
  void OnAdd() override;

 private:
  CGridSettings* m_pGrid;
};
