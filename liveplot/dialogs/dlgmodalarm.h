// The alarm settings of the graphs: the upper and lower limits Amax and Amin and the times T1 and T2 (whole
// seconds) of each module's alarm check.
//
// CDlgModAlarm (template 203, "Alarm") lists every graph of a workspace whose alarm status is not 0, the
// digital read-outs first, with whether its alarm is active ("N/A" outside ICU mode), its limits ("%g") and
// its times, and changes those of the selected rows at once through CDlgModAlarmEdit. Each row keeps its
// graph's values as numbers beside its texts, so OK writes exactly what was entered, and only into the
// graphs whose rows were edited (limits nobody touched keep all their digits). While open it is the
// application's open dialog; its close box closes an alarm-limit dialog open over it first and writes
// nothing. Help: "IDD_MODULE_ALARM".
//
// CDlgModAlarmEdit (template 202, "Alarmeinstellungen bearbeiten") edits one set of limits and times; the
// opener reads them back after OK and the dialog itself writes to no module. A caller editing several graphs
// passes kMixedLimit for a limit and kMixedTime for a time that differ among them: a mixed Amax shows
// "999999.0" in both limit fields, a mixed Amin alone in the Amin field; a mixed T1 shows "999" in both
// time fields, a mixed T2 alone in the T2 field. OK refuses an empty limit (130, 131), an Amax not above
// Amin (134) and an empty time or one outside 0 to 999 (132, 133). From its initialisation until it ends it
// is the open dialog of its owner, the parent's record (IOpenDialogRecord): when it was opened from the
// alarm list, or by the dialog of an owner kind below; for any other kind nobody is told.
// Help: "IDD_MODULE_ALARM_EDIT". Main thread only.
#pragma once

#include <vector>

#include "liveplot/dialogs/numericedit.h"
#include "liveplot/dialogs/opendialogrecord.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/dialog.h"

class CLPWorkspace;

class CDlgModAlarm : public CDialog, public IOpenDialogRecord {
 public:
  enum { IDD = 203 };
  enum { kList = 1162, kEdit = 1279, kHelp = 1280 };
  // The most graphs of each list.
  static constexpr UINT kDigitalPlaces = 6, kWaveformPlaces = 24;

  // notApplicable: TRUE outside ICU mode, where no alarm state is shown.
  CDlgModAlarm(CWnd* pParent, CLPWorkspace* workspace, UINT digitalCount, const int* digitalGraphs,
               UINT waveformCount, const int* waveformGraphs, BOOL notApplicable);

  // TRUE once rows were changed through the alarm-limit dialog.
  BOOL WasAlarmEdited() const { return m_bEdited; }
  // Records the alarm-limit dialog open over the list (null when it closes).
  void SetOpenDialog(HWND dialog) override { m_hOpenDialog = dialog; }
  HWND GetOpenDialog() const { return m_hOpenDialog; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnClose();
  afx_msg void OnEditRows();
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  struct Row {
    int module;
    double amax, amin;
    int t1, t2;
    bool edited = false;
  };
  void AddRows(const std::vector<int>& graphs, bool digital);
  void ShowRow(int row);

  CLPWorkspace* m_pWorkspace;
  std::vector<int> m_digital;
  std::vector<int> m_waveform;
  BOOL m_bNotApplicable;
  std::vector<Row> m_rows;
  CListCtrl m_list;
  BOOL m_bEdited = FALSE;
  HWND m_hOpenDialog = nullptr;
};

class CDlgModAlarmEdit : public CDialog {
 public:
  enum { IDD = 202 };
  enum { kAmax = 1277, kAmin = 1278, kT1 = 1279, kT2 = 1280, kPicture = 1264, kHelp = 9 };
  // The owner kinds: the module type code of the settings dialog that opens it (the standard module's
  // property sheet, the heart-rate, spectral and cerebral function monitor dialogs).
  enum { kOwnerStandard = 0, kOwnerHeartRate = 2, kOwnerSpectral = 5, kOwnerCfm = 6 };
  // What a caller passes for a limit or a time that differs among the graphs edited.
  static constexpr double kMixedLimit = 3.4028234663852886e38;
  static constexpr int kMixedTime = 1000;

  CDlgModAlarmEdit(CWnd* pParent, double amax, double amin, int t1, int t2, int fromAlarmList, int ownerKind);

  // The values entered, after OK (before, the ones given).
  double GetAmax() const { return m_dAmax; }
  double GetAmin() const { return m_dAmin; }
  int GetT1() const { return m_nT1; }
  int GetT2() const { return m_nT2; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  // The owner told while the dialog is open, or null.
  IOpenDialogRecord* Owner() const;
  void Record(HWND dialog);

  CWnd* m_pOwner;
  double m_dAmax, m_dAmin;
  int m_nT1, m_nT2;
  int m_bFromList;
  int m_nOwnerKind;
  CNumericEdit m_amax, m_amin;
};
