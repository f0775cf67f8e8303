// CRecTemplateEditDialog: the recording template editor, in which the user prepares a recording template
// before a recording. The recorder constructs it with the catalogue's electrode sets, the stored templates'
// names and the study types, and runs it modally.
//
// One layout per application mode (full 29055, routine EEG 29056, long-term monitoring 29057, sleep 29054,
// any other 16534). Every layout holds the same controls; those a mode does not show stand right of the
// OK button, and the window is narrowed to the button, so they are never seen. They are still filled from
// the template at the start and read back on OK, so their values pass through.
//
// Every handler writes its change into the template at once and marks the template modified. OK reads the
// remaining controls (GetValues), checks the whole template, names an unnamed template ("DEFAULT.TEM") with
// the save dialog and saves it, with the electrode set beside it in "<base>.MTG" and the event groups in
// "<base>.GRF" (base: the file name without a final ".TEM"). Cancel reloads a named template from its file.
//
// Without the catalogue (no-database flag) the electrode set comes from the template's ".MTG" file and is
// edited here with the montage editors. Failed preconditions are reported under "RecTemplateEditDlg".
// Used on the user-interface thread only.
#pragma once

#include <memory>

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "workbench/recording/recproclist.h"
#include "workbench/recording/stimuliprotocol.h"

class CPatient;
class CPhysicalMontage;
class CRecordingMontage;
class CRecordingTemplate;
class CProcessorManagerKeyFilteringAdapter;
struct IKvtProcessor;
struct IProcessingServices;
template <class T>
class CKeyBooleanFilter;

#define IDD_RECTEMPLATE_FULL 29055
#define IDD_RECTEMPLATE_EEG 29056
#define IDD_RECTEMPLATE_LTM 29057
#define IDD_RECTEMPLATE_SLEEP 29054
#define IDD_RECTEMPLATE_OTHER 16534

#define IDC_RTE_PATIENT 22297
#define IDC_RTE_STUDYTYPE 23628
#define IDC_RTE_DB_SETS 20132
#define IDC_RTE_PT_SETS 20133
#define IDC_RTE_REC_MONTAGES 20134
#define IDC_RTE_DB_GROUP 23551
#define IDC_RTE_PT_GROUP 23552
#define IDC_RTE_SET_LABEL 23557
#define IDC_RTE_SET_NAME 23555
#define IDC_RTE_SET_EDIT 23554
#define IDC_RTE_REC_EDIT 23578
#define IDC_RTE_REC_CREATE 23579
#define IDC_RTE_ANNOTATIONS 20108
#define IDC_RTE_EVENTS 20111
#define IDC_RTE_BIOCAL 29051
#define IDC_RTE_BIOCAL_SETUP 29052
#define IDC_RTE_PHOTIC 20125
#define IDC_RTE_PHOTIC_SETUP 20126
#define IDC_RTE_DV_ENABLE 23592
#define IDC_RTE_DV_CONTINUOUS 20121
#define IDC_RTE_DV_PUSHBUTTON 20122
#define IDC_RTE_PB_BEFORE 20142
#define IDC_RTE_PB_AFTER 20143
#define IDC_RTE_EVENT_KEY 20104
#define IDC_RTE_MANUAL_BEFORE 20141
#define IDC_RTE_START_ON 20101
#define IDC_RTE_START_DATE 20102
#define IDC_RTE_START_TIME 20103
#define IDC_RTE_STOP_ON 20105
#define IDC_RTE_STOP_DATE 20106
#define IDC_RTE_STOP_TIME 20107
#define IDC_RTE_RESTART_ON 20120
#define IDC_RTE_RESTART_HOURS 20130
#define IDC_RTE_RESTART_COUNT 20131
#define IDC_RTE_TIMECODE 20124
#define IDC_RTE_TRACE_LOCAL 20127
#define IDC_RTE_TRACE_ALL 20128
#define IDC_RTE_ALARMS 23634
#define IDC_RTE_ICU 60165
#define IDC_RTE_PROCESSORS 22002
#define IDC_RTE_PROC_SETUP 22004
#define IDC_RTE_PROC_CLEAR 22005
#define IDC_RTE_CAL_ONLINE 20140
#define IDC_RTE_CAL_FILE 20109
#define IDC_RTE_CAL_DEFAULT 20149
#define IDC_RTE_CAL_LIST 20135
#define IDC_RTE_CAL_NEW 20136
#define IDC_RTE_CAL_EDIT 20137
#define IDC_RTE_CAL_DELETE 20138
#define IDC_RTE_CALIBRATION 3
#define IDC_RTE_VIEW 20139
#define IDC_RTE_HELP 20129

class CRecTemplateEditDialog : public CDialog {
 public:
  // The arrays (of CPhysicalMontage) and the template, patient and services are not owned; the string
  // arrays are copied. An empty base name takes the template's file name. With the no-database flag the
  // electrode set is read from the ".MTG" file of that base name (60066 when there is none).
  CRecTemplateEditDialog(CWnd* pParent, CRecordingTemplate* recTemplate, CPatient* patient,
                         IProcessingServices* services, CObArray* dbMontages, CObArray* patientMontages,
                         const CStringArray& templateNames, const CStringArray& studyTypes, UINT resourceId,
                         int dbLess, int readOnly, CString mtgBaseName);
  ~CRecTemplateEditDialog() override;

  // The working template's file name: never saved under it without a name being chosen.
  static constexpr const char* kDefaultName = "DEFAULT.TEM";
  static constexpr const char* kHelpTopic = "IDD_RECORDING_SESSION_DIALOG";

  // The layout of the current application mode, or of the mode given.
  static UINT GetResourceID();
  static UINT GetResourceID(UINT mode);
  // Non-zero when the editor was made with the layout of the current application mode.
  int ValidateResourceID() const;
  // "<template folder><base>.MTG" and "<template folder><base>.GRF" of a template's file name: the base is
  // the name without a final ".TEM" (any letter case).
  static CString MtgPath(const CString& templateFileName);
  // The electrode set of a ".MTG" file (the caller's), or null when the file does not open or read, or holds
  // an object of another class.
  static CPhysicalMontage* ReadElectrodeSet(const CString& path);
  static CString GrfPath(const CString& templateFileName);

  int IsModified() const { return m_bModified; }
  CObArray& GetEventGroups() { return m_eventGroups; }
  CProcessorManagerKeyFilteringAdapter* GetProcessorAdapter() const { return m_pAdapter.get(); }
  CRecProcListBox& GetProcessorList() { return m_procList; }

  // Reads the controls into the template, checking the automatic start and stop; 1, or 0 after a message.
  UINT GetValues();
  // Loads the event groups from the template's group file; CGroupTemplate::LoadGroups's result.
  int LoadfromGRFfile();
  int SavetoGRFfile();
  // Non-zero when every single-channel event group has its channel in the template's recording montage (or
  // one of its reformatted montages), or the user agreed to drop those that do not.
  int IsGroupChanCompatible();
  // Writes "bposthres.txt" for the sleep staging from the body-position sensor's nominal values.
  int SetCalValuesForBPos();
  // Lists the calibration files of the calibration folder in 20135.
  void FillCalibrationComboBox();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;
  void AdjustSizeForQuilmaraMode();
  void SetupChecks();
  void CheckPushButtons();
  void SetDigitalRecording() {}

  // ---- Processors ----
  void InitProcessorKeyFilter();
  int InitProcessorManager();
  int ProcessorListSetup();
  void SetKeyFilter(CKeyBooleanFilter<IKvtProcessor>* filter);

  afx_msg void CheckStartTime();
  afx_msg void CheckStopTime();
  afx_msg void CheckRestartSession();
  afx_msg void CheckPushButtonsDV();
  afx_msg void OnSelectTimeCode();
  afx_msg void OnSelectPhotic();
  afx_msg void OnSelectBioCal();
  afx_msg void OnSetupAnnotations();
  afx_msg void OnEditProtocols();
  afx_msg void OnEditBioCalibration();
  afx_msg void OnCalibration();
  afx_msg void OnSetupEvent();
  afx_msg void OnICUCheck();
  afx_msg void TraceAsAcquiredLocalConnection();
  afx_msg void TraceAsAcquiredAllConnection();
  afx_msg void OnHelpbuttonsession();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg void OnViewTemplate();
  afx_msg void OnOKandSaveTemplate();
  afx_msg void OnCancelButton();
  afx_msg void OnSelChangeProcList();
  afx_msg void OnDblclkProcList();
  afx_msg void OnCheckChangeProcList();
  afx_msg void OnProcessorSetup();
  afx_msg void OnProcessorClear();
  afx_msg void OnCheckEnableDV();
  afx_msg void OnCheckContinuousDV();
  afx_msg void OnCalibrationOnLine();
  afx_msg void OnCalibrationFile();
  afx_msg void OnCalibrationDefault();
  afx_msg void OnSelchangeCalibrationCombo();
  afx_msg void OnCalibrationNew();
  afx_msg void OnCalibrationEdit();
  afx_msg void OnCalibrationDelete();
  afx_msg void OnSelchangeDbPhyMtgList();
  afx_msg void OnSelchangePtPhyMtgList();
  afx_msg void OnSelchangeRecMtgList();
  afx_msg void OnEditPhyMontage();
  afx_msg void OnEditRecMontage();
  afx_msg void OnCreateRecMontage();
  DECLARE_MESSAGE_MAP()

 private:
  // The traces-as-acquired radio buttons (20127 local, 20128 all) and the calibration radio buttons.
  void TraceAsAcquired(int local);
  // The ICU rule of mode 0.
  void ApplyICURule();
  // The montage lists at the start; false when there is no electrode set at all.
  bool FillMontageLists();
  void LayOutNoDatabase();
  // The electrode-set copy made anew from the set.
  void CopyElectrodeSet(const CPhysicalMontage* set);
  // A database (1) or patient (0) set chosen in its list.
  void ChooseElectrodeSet(int global);
  // The processors set up again after a montage change.
  int SetUpProcessorsAgain();
  // 20134 refilled with the copy's recording montages, the one named like the template's selected.
  void RefillCopyMontages();
  const CRecordingMontage* TemplateRecordingMontage() const;
  // The ICU device check of OK; false after its message.
  bool CheckICUDefaultCalibration();
  // The name of an unnamed template.
  CString MakeTemplateName() const;
  // The ".MTG" and group files after OK's naming step.
  void WriteMtgAndGroups();
  void SaveAndEnd();
  // 1 when checked.
  int Checked(int id) const;
  CString ControlText(int id, int limit) const;
  void EnableIfPresent(int id, BOOL enable);
  void CheckIfPresent(int id, int state);
  // The calibration dialog run online for a new file (no file) or the given one.
  void RunCalibrationDialog(class CSigFile* file);
  void EnableCalibrationButtons(bool enable);
  void Message(UINT id, UINT type = MB_OK, bool errorCaption = false);
  // The control when the layout has it, else null.
  template <class T>
  static T* Bound(T& control) {
    return control.GetSafeHwnd() ? &control : nullptr;
  }

 public:
  CComboBox m_studyTypeCombo;
  CButton m_icuCheck;

 private:
  CWnd* m_pParentWnd;
  CRecordingTemplate* m_pTemplate;
  CPatient* m_pPatient;
  int m_bModified = 0;
  CObArray* m_pPatientMontages;
  CObArray* m_pDbMontages;
  CStringArray m_templateNames;
  CStringArray m_studyTypes;
  int m_bReadOnly;
  int m_bSleepLayout;
  CObArray m_eventGroups;
  int m_nLastRecMontage = 0;
  UINT m_uiResourceID;
  std::unique_ptr<CProcessorManagerKeyFilteringAdapter> m_pAdapter;
  CKeyBooleanFilter<IKvtProcessor>* m_pKeyFilter = nullptr;
  IProcessingServices* m_pServices;
  CRecProcListBox m_procList;
  CListBox m_dbList;
  CListBox m_ptList;
  CListBox m_recList;
  CComboBox m_calList;
  CStimuliProtocolArray m_protocols;
  int m_bDbLess;
  std::unique_ptr<CPhysicalMontage> m_pElectrodeSet;
  // The electrode set the template held when it was handed in (none: it held none). The template's file
  // keeps only the names, so Cancel of a named template puts this set back beside the names it reloads.
  std::unique_ptr<CPhysicalMontage> m_pMontageAtStart;
  int m_nSelectedRecMontage = 0;
  // No-database mode: the array that stands for the database's, holding the set of the ".MTG" file (not
  // owned by the array; the set is the electrode-set copy).
  CObArray m_dbLessMontages;
  CString m_strMtgBaseName;
};
