/*
 * Supplies the three kinds of scale levels with their built-in defaults and their editor. Building
 * a holder runs SetDefault, which computes the default table and then reads the profile section
 * chosen by the holder's flag. Edit hands the current lists to a modal dialog that works on
 * copies, and only OK brings them back through TakeEdited. Stepping and storage come from the base
 * classes.
 */
#include "workbench/display/scalesettings.h"

#include "commons/commonsutil.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr UINT kKinds = 3;
constexpr UINT kLevelsPerKind = 25;
// Texts of the editor (Workbench's string table).
constexpr UINT kScaleSettingsEmptyList = 23139;    // "Für jede Kurve sollte mindestens eine Empfindlichkeitsstufe ..."
constexpr UINT kScaleSettingsAddCaption = 23147;   // "Bereich hinzufügen"
constexpr UINT kScaleSettingsAddPrompt = 23148;    // "Bereich (Fließkomma):"
constexpr UINT kSensitivityCaption = 23151;
constexpr UINT kScaleCaption = 23152;
constexpr UINT kSensitivityLabel = 23153;
constexpr UINT kScaleLabel = 23154;
constexpr UINT kScaleSettingsUnits = 23155;  // 23155 to 23157: the kinds' units, "Leistung" first

LPCSTR Section(int sensitivity) { return sensitivity ? "Sensitivity" : "Scale"; }

}  // namespace

IMPLEMENT_DYNAMIC(CScaleSettings, CLevelSteps)

CScaleSettings* CScaleSettings::GetInstance(const char* profilePath, int sensitivity) {
  // Each static is built only when its own branch is first reached, so asking for one holder does
  // not read the other's section. Any nonzero flag counts as set.
  if (sensitivity) {
    static CScaleSettings sensitivityRanges(profilePath, 1);
    return &sensitivityRanges;
  }
  static CScaleSettings scaleRanges(profilePath, 0);
  return &scaleRanges;
}

CScaleSettings::CScaleSettings(const char* profilePath, int sensitivity)
    : CLevelSteps(kKinds, "ScaleSet", CString(KvtGetUserPath()) + "default.scl", profilePath, "SPC_%d"),
      m_bSensitivity(sensitivity ? 1 : 0) {
  SetDefault();
}

CScaleSettings::~CScaleSettings() = default;

void CScaleSettings::SetDefault() {
  // Power 1, 10 to 50 by 10, 100 to 1000 by 50; Root Power 1 to 5, 7, 10 to 100 by 5; Log Power 5 to 125
  // by 5.
  float table[kKinds][kLevelsPerKind] = {{1, 10, 20, 30, 40, 50}, {1, 2, 3, 4, 5, 7}, {}};
  // Places 0 to 5 come from the initializer and the rest follow a rule: place 6 gives 100 and 10,
  // place 24 gives 100 + 50 * 18 = 1000 and 10 + 5 * 18 = 100.
  for (UINT i = 6; i < kLevelsPerKind; ++i) {
    table[0][i] = 100.0f + 50.0f * static_cast<float>(i - 6);
    table[1][i] = 10.0f + 5.0f * static_cast<float>(i - 6);
  }
  for (UINT i = 0; i < kLevelsPerKind; ++i) table[2][i] = 5.0f + 5.0f * static_cast<float>(i);
  // Must come before ReadProfile, which copies these defaults for each kind without usable levels
  // in the profile.
  SetDefaultTable(&table[0][0], kLevelsPerKind);
  ReadProfile(Section(m_bSensitivity));
}

int CScaleSettings::Edit(CWnd* parent, UINT kind, int sensitivity, int threeDecimals) {
  kind = Checked(kind);
  // A refused kind ends here, before a dialog is built.
  if (kind == 0) return 0;
  CScaleSettingDlg editor(LevelData(), m_defaults.data(), this, kind, parent, sensitivity, threeDecimals);
  if (editor.DoModal() != IDOK) return 0;
  // The section follows the argument and not m_bSensitivity, so the two must agree for the holder
  // to find its levels again when it next reads the profile.
  TakeEdited(editor, Section(sensitivity));
  return 1;
}

// ---------------------------------------------------------------------------------------------------------

CScaleSettingDlg::CScaleSettingDlg(const CFloatArray* levels, const CFloatArray*, CScaleSettings* holder,
                                   UINT kind, CWnd* parent, int sensitivity, int threeDecimals)
    : CLevelListDlg(IDD, parent, holder, levels, kKinds, kind, threeDecimals ? "%.3f" : "%.1f", kScaleSettingsEmptyList,
                    "WORKBENCH_IDD_SCALESETTINGDLG"),
      m_bSensitivity(sensitivity) {}

BOOL CScaleSettingDlg::OnInitDialog() {
  CLevelListDlg::OnInitDialog();
  SetWindowText(KvtLoadString(m_bSensitivity ? kSensitivityCaption : kScaleCaption));
  SetDlgItemText(IDC_LEVEL_LABEL, KvtLoadString(m_bSensitivity ? kSensitivityLabel : kScaleLabel));
  // Kinds count from 1, hence the - 1: kind 1 takes string 23155 and kind 3 takes 23157.
  SetDlgItemText(IDC_LEVEL_UNIT, KvtLoadString(kScaleSettingsUnits + m_nCurrent - 1));
  return TRUE;
}

void CScaleSettingDlg::OnAdd() { AddPositiveLevel(kScaleSettingsAddCaption, kScaleSettingsAddPrompt); }
