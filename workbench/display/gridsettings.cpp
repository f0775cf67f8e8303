#include "workbench/display/gridsettings.h"

#include "commons/commonsutil.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr UINT kTraceTypes = 32;
constexpr UINT kMaxLines = 10;
constexpr char kSection[] = "Grid Settings";
// Texts of the editor (Workbench's string table).
constexpr UINT kEmptyList = 22215;   // "Die Liste muss mindestens eine Amplitudenlinie enthalten."
constexpr UINT kTooMany = 22216;     // "Bitte tragen sie nicht mehr als 10 Gitternetzlinien in die Liste ein."
constexpr UINT kNotNumber = 22219;   // "Bitte geben Sie einen positiven Zahlenwert ein."
constexpr UINT kDefined = 23361;     // "Dieseer Amplitudenlinienpegel ist bereits definiert."
constexpr UINT kAddCaption = 23149;  // "Amplitudenlinie hinzufügen"
constexpr UINT kAddPrompt = 23150;   // "Neue Gitterebene eingeben:"

// The built-in lines, row k for trace type k + 1; 0 marks an empty place.
constexpr float kDefaultLines[kTraceTypes][kMaxLines] = {
    {-37.5f, 37.5f, -50, 50},                     // EEG
    {-37.5f, 37.5f, -50, 50},                     // SEEG
    {-50, 50, -100, 100},                         // EMG
    {-37.5f, 37.5f, -50, 50},                     // ESP
    {80, 90, 100},                                // SpO2
    {-50, 50, -100, 100},                         // MOV
    {-50, 50, -100, 100},                         // EOG
    {-500, 500, -1000, 1000},                     // EKG
    {-50, 50, -100, 100},                         // X1
    {-50, 50, -100, 100},                         // X2
    {-50, 50, -100, 100},                         // X3
    {-50, 50, -100, 100},                         // X4
    {-50, 50, -100, 100},                         // X5
    {-50, 50, -100, 100},                         // X6
    {-50, 50, -100, 100},                         // X7
    {-50, 50, -100, 100},                         // X8
    {100, 250, 500, 750},                         // PHOT
    {5, 7.5f, 10, 12.5f},                         // PRES
    {100, 250, 500, 750},                         // VOL
    {6, 8, 5, 9},                                 // ACID
    {36.5f, 37.5f, 36, 38},                       // TEMP
    {250, 500, 750, 1000},                        // POS
    {-30000, 30000, -60000, 60000},               // FLOW
    {-50, 50, -100, 100},                         // EFF
    {50, 60, 70, 80, 90, 100, 110, 120, 130, 140},  // RATE
    {10, 15, 20, 25},                             // LENG
    {15, 150, 1500, 3000},                        // LIGH
    {1, 2, 4, 8},                                 // DINP
    {-50, 50},                                    // MIC
    {-37.5f, 37.5f, -50, 50},                     // ECoG
    {30, 35, 45, 50},                             // CO2
    {},                                           // PLTH
};
constexpr const char* kUnits[kTraceTypes] = {
    "uV", "uV", "uV", "uV", "%",  "uV",    "uV", "uV", "uV", "uV", "uV", "uV", "uV", "uV",  "uV", "uV",
    "mV", "cmH2O", "cc", "pH", "C", "mV", "mL", "uV", "BPM", "cm", "LUX", "AD", "uV", "uV", "mmHg", ""};

}  // namespace

IMPLEMENT_DYNAMIC(CGridSettings, CLevelLists)

CGridSettings* CGridSettings::GetInstance() {
  static CGridSettings instance(KvtGetUserPath());
  return &instance;
}

CGridSettings::CGridSettings(LPCSTR folder)
    : CLevelLists(kTraceTypes, "GridSet", CString(folder) + "default.gri", CString(folder) + "Gridset.Ini", "TT_%d"),
      m_units(kTraceTypes + 1) {
  for (UINT type = 1; type <= kTraceTypes; ++type) m_units[type] = kUnits[type - 1];
  SetDefaultTable(&kDefaultLines[0][0], kMaxLines);
  ReadProfile(kSection);
}

CGridSettings::~CGridSettings() = default;

void CGridSettings::SetChanType(UINT type) { m_nChanType = type == 0 ? 0 : Checked(type); }

int CGridSettings::Edit(CWnd* parent) {
  CGridSettingDlg editor(this, LevelData(), m_defaults.data(), parent, m_nChanType);
  if (editor.DoModal() != IDOK) return 0;
  TakeEdited(editor, kSection);
  return 1;
}

// ---------------------------------------------------------------------------------------------------------

CGridSettingDlg::CGridSettingDlg(CGridSettings* holder, const CFloatArray* lines, const CFloatArray*, CWnd* parent,
                                 UINT type)
    : CLevelListDlg(IDD, parent, holder, lines, kTraceTypes, type, "%.2f", kEmptyList, "WORKBENCH_IDD_GRIDSETTINGDLG"),
      m_pGrid(holder) {}

BOOL CGridSettingDlg::OnInitDialog() {
  CLevelListDlg::OnInitDialog();
  InitTypeCombo();
  OnTypeChanged();
  return TRUE;
}

void CGridSettingDlg::OnTypeChanged() {
  SetDlgItemText(IDC_LEVEL_UNIT, CString(m_pGrid->GetGridLevelUnit(m_nCurrent)) + ":");
}

void CGridSettingDlg::OnAdd() {
  if (static_cast<UINT>(Current().GetSize()) >= kMaxLines) {
    AfxMessageBox(KvtLoadString(kTooMany), MB_ICONWARNING);
    return;
  }
  float value = 0;
  if (!AskLevel(kAddCaption, kAddPrompt, "0123456789.-", false, kNotNumber, &value)) return;
  // The lines are not sorted: a line equal to the new one may stand anywhere in the list.
  const CFloatArray& lines = Current();
  for (int i = 0; i < lines.GetSize(); ++i) {
    if (lines[i] == value) {
      MessageBox(KvtLoadString(kDefined));
      return;
    }
  }
  InsertLevel(value);
}
