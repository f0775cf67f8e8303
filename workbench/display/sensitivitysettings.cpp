/*
 * Supplies the sensitivity levels of the 32 trace types with their defaults and their editor. The
 * single holder picks one of two built-in level rows for each type by its name, then lets the
 * profile override them. SetChanType only remembers which type the next Edit shows first. Edit
 * runs the dialog on copies and takes all the lists back after OK.
 */
#include "workbench/display/sensitivitysettings.h"

#include <cstring>

#include "commons/commonsutil.h"

namespace {

constexpr UINT kSensSettingsTraceTypes = 32;
constexpr char kSensSettingsSection[] = "Sensitivity Settings";
// Texts of the editor (Workbench's string table).
constexpr UINT kSensSettingsEmptyList = 23139;    // "Für jede Kurve sollte mindestens eine Empfindlichkeitsstufe ..."
constexpr UINT kSensSettingsAddCaption = 23145;   // "Empfindlichkeit hinzufügen"
constexpr UINT kSensSettingsAddPrompt = 23146;    // "Empfindlichkeit (Fließkomma):"

constexpr float kSpO2Levels[] = {0.01f, 0.02f, 0.05f, 0.1f, 0.2f, 0.5f, 1, 2, 3, 4, 5, 10, 15, 20, 30, 50};
constexpr float kLevels[] = {0.01f, 0.02f, 0.05f, 0.1f, 0.2f, 0.5f, 1,  1.5f, 2,   3,   5,  7.5f,
                             10,    15,    20,    30,   50,   75,   100, 200,  300, 500, 1000};
// The width comes from the longer row, 23 values. The other has 16, so its types keep 7 zeros at
// the end, which SetDefaultTable drops.
constexpr UINT kWidth = sizeof kLevels / sizeof kLevels[0];

}  // namespace

IMPLEMENT_DYNAMIC(CSensitivitySettings, CLevelSteps)

CSensitivitySettings* CSensitivitySettings::GetInstance() {
  // The folder is asked for once, on the first call, and both file paths stay fixed from then on.
  static CSensitivitySettings instance(KvtGetUserPath());
  return &instance;
}

CSensitivitySettings::CSensitivitySettings(LPCSTR folder)
    : CLevelSteps(kSensSettingsTraceTypes, "SensiSet", CString(folder) + "default.sns",
                  CString(folder) + "SensiSet.Ini", "TT_%d") {
  // Every type whose name is "SpO2" has the oximetry levels, all others the general ones.
  float table[kSensSettingsTraceTypes][kWidth] = {};
  for (UINT type = 1; type <= kSensSettingsTraceTypes; ++type) {
    // The comparison is exact, including case; a name spelled otherwise gets the general levels.
    if (std::strcmp(KvtGetTraceTypeName(type), "SpO2") == 0)
      std::memcpy(table[type - 1], kSpO2Levels, sizeof kSpO2Levels);
    else
      std::memcpy(table[type - 1], kLevels, sizeof kLevels);
  }
  SetDefaultTable(&table[0][0], kWidth);
  ReadProfile(kSensSettingsSection);
}

CSensitivitySettings::~CSensitivitySettings() = default;

// 0 is a valid choice here and bypasses Checked, which would report it. Another type out of range
// is reported and also stored as 0.
void CSensitivitySettings::SetChanType(UINT type) { m_nChanType = type == 0 ? 0 : Checked(type); }

int CSensitivitySettings::Edit(CWnd* parent, int threeDecimals) {
  CSensitivitySettingDlg editor(LevelData(), m_defaults.data(), this, parent, threeDecimals, m_nChanType);
  if (editor.DoModal() != IDOK) return 0;
  // Takes the lists of all 32 types, not just the one shown first, because the user can switch
  // types in the combo and edit several before OK.
  TakeEdited(editor, kSensSettingsSection);
  return 1;
}

// ---------------------------------------------------------------------------------------------------------

CSensitivitySettingDlg::CSensitivitySettingDlg(const CFloatArray* levels, const CFloatArray*,
                                               CSensitivitySettings* holder, CWnd* parent, int threeDecimals, UINT type)
    : CLevelListDlg(IDD, parent, holder, levels, kSensSettingsTraceTypes, type, threeDecimals ? "%.3f" : "%.2f",
                    kSensSettingsEmptyList, "WORKBENCH_IDD_SENSISETTINGDLG") {}

BOOL CSensitivitySettingDlg::OnInitDialog() {
  CLevelListDlg::OnInitDialog();
  InitTypeCombo();
  return TRUE;
}

void CSensitivitySettingDlg::OnAdd() { AddPositiveLevel(kSensSettingsAddCaption, kSensSettingsAddPrompt); }
