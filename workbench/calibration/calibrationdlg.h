// CCalibrationDlg: the calibration of every channel of a recording montage, shown as a list and changed
// by type or unit, by hand (the values dialog) or automatically, and stored.
//
// Three modes, each with its own template:
// - online (16605): the calibration belongs to a calibration file, a native recording in the calibration
//   folder (the program folder's "calibration"). Without a file the dialog makes a new one from the
//   acquisition device's description; with one it edits it. All work is done on the working copy
//   "Tempcalibrationfile.SIG" in the user's private working folder (WorkingFolder), which a save moves into
//   the calibration folder under the file's name (or copies into the edited file when that is replaced) and
//   a cancel deletes. The dialog owns the given file: it closes it.
// - offline (29058): the calibration of an open recording is changed in place; OK stores it with
//   SetCalibration, Cancel and the private close message give back the calibration as it was. The caller
//   keeps the recording.
// - view-only (29059): a calibration handed to the dialog is shown; "&OK" only cleans up.
//
// DoModal answers IDOK when a save stored the calibration, IDCANCEL otherwise (also when a preparation
// failed during the initialisation: the hardware profile, the device or the working copy). The private
// message WM_USER + 197 ends the dialog as Cancel does. Messages are Workbench's string resources.
//
// The working copies lie where no other user can name or reach them: the calibration folder is shared by
// the computer's recording users, and a working copy there under its fixed name could be replaced by a link
// to anybody's file. The fixed name makes the working copy one per user: while one dialog holds it, a
// second one of the same user (in any process) cannot make its own and ends at once.
#pragma once

#include <memory>
#include <vector>

#include "auxio/kvtadd.h"
#include "auxio/recaqcdev.h"
#include "commons/editfilename.h"
#include "commons/numarray.h"
#include "platform/base/coll_ob.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "platform/ui/msgmap.h"
#include "wavestore/model/calib.h"
#include "workbench/calibration/callistbox.h"

class CSigFile;
class CPhysicalMontage;
class CRecordingMontage;
class CFileHeader;
class CStatusGroup;
class CDC;
class CProgressDlg;
struct HELPINFO;

#define IDD_CALIBRATION_ONLINE 16605
#define IDD_CALIBRATION_OFFLINE 29058
#define IDD_CALIBRATION_VIEW 29059
#define IDC_CAL_CHANNELS 20040
#define IDC_CAL_FILENAME 20032
#define IDC_CAL_BY_TYPE 5208
#define IDC_CAL_BY_UNIT 5212
#define IDC_CAL_SELECTION 20022
#define IDC_CAL_EDIT_VALUES 22067
#define IDC_CAL_AUTOMATIC 20019
#define IDC_CAL_SAVE 20033
#define IDC_CAL_GO 20036
#define IDC_CAL_PRINT 20037
#define IDC_CAL_HELP 20028

class CCalibrationDlg : public CDialog {
  DECLARE_DYNCREATE(CCalibrationDlg)
 public:
  // Points the dialogs of this process at another folder of calibration files (a suite path with a trailing
  // separator; empty: the program folder's again), so that test programs running side by side each keep
  // their own working copies.
  static void SetCalibrationFolder(const CString& folder);
  // The calibration folder with a trailing backslash: the program folder's "calibration\\" unless a test
  // named another. The recording templates' checks look for calibration recordings there too.
  static CString CalibrationFolder();
  // The user's private folder of the dialogs' working copies (the temporary folder that only this user may
  // name or write), with a trailing separator; empty when there is none (the dialog then makes no working
  // copy).
  static CString WorkingFolder();

  // Without a template; for dynamic creation only.
  CCalibrationDlg();
  // The calibration is given exactly in view-only mode (offline wins over view-only). The file may be null
  // online (a new file: the montage and header then describe it; the dialog works on copies of them). Edit
  // allowed 0 disables printing, help and every change. Go mode: below 0 the current factors only (Go), above
  // 0 a save to a named file (Save and continue), 0 both. The preselected row is selected at the start
  // (-1: none).
  CCalibrationDlg(CWnd* parent, CSigFile* file, CPhysicalMontage* montage, CFileHeader* header, int offline,
                  int viewOnly, CCalibration* calibration, int editAllowed, int goMode, int preselected);
  ~CCalibrationDlg() override;

  // The name a save gave the calibration file (online), with ".SIG".
  CString GetCalFileName() const { return m_strCalFileName; }
  // The working calibration: what every command changes and every save stores. Valid while the dialog
  // object lives.
  CCalibration* GetCalibration() { return m_pCalibration; }
  // The acquisition driver named in "hwsetup.ini" (online, once read).
  CString GetADDeviceName() const { return m_strADDeviceName; }
  // 1 for the units 1 to 3 ("uV", "mV", "V").
  static int IsVoltUnit(UINT unit);

  // Copies one channel's calibration points from the calibration into the working calibration, with its
  // gain and offset for a channel of a volt unit.
  void UpdateCalibrationAt(const CCalibration* calibration, UINT channel);
  // 1 when the array holds a text equal to the text (case-sensitive).
  static int SearchArrayForCalValues(LPCSTR text, const CStringArray& array);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // Enter does not end the dialog: only a save or Cancel does.
  void OnOK() override;
  void OnCancel() override;

  afx_msg void OnByType();
  afx_msg void OnByUnit();
  afx_msg void OnSelchangeSelection();
  afx_msg void OnEditValues();
  // The automatic calibration of the selected modifiable channels, recorded into a copy of the working copy
  // whose records and label events are taken over after OK.
  afx_msg void OnAutomatic();
  afx_msg void OnSaveContinue();
  afx_msg void OnGo();
  // Prints the list of every channel on the default printer, without asking; nothing without one.
  afx_msg void OnPrint();
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg LRESULT OnPrivateClose(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 protected:
  // ---- Calibration files (calibrationfiles.cpp) ----------------------------------------------------
  // Sets up the working copy of a new file; 1 on success.
  int PrepareNewFile(const CPhysicalMontage* montage, const CFileHeader* header);
  // Sets up the working copy of the edited file, with its records and its calibration events; 1 on success.
  int PrepareToEditFile();
  // The recording's montage, header and calibration; the calibration's backup. 0 for a recording without a
  // calibration.
  int PrepareToEditOfflineFile();
  // A new calibration recording of that name in the working folder, from the dialog's montage and header and
  // a calibration made from the device's description (it becomes the working calibration); null after the
  // message of the failure.
  CSigFile* CreateTempSigFileNew(LPCSTR name);
  // An empty copy (no records, no events) of the recording under that name in the working folder; null
  // after message 22186.
  CSigFile* CreateTempSigFileCopy(const CSigFile* source, LPCSTR name);
  // Record moves: every record to its own index; every record behind the target's; the source's records
  // beyond the target's count behind the target's.
  void CopyRecords(CSigFile* source, CSigFile* target);
  void Append(CSigFile* source, CSigFile* target);
  void AppendOverFlow(CSigFile* source, CSigFile* target);
  // Copies the events of the three calibration groups into the target's groups of the same identifiers;
  // with shift, the label events move behind the target's records.
  void CopyStatusItems(const CSigFile* source, CSigFile* target, int shift);
  // The recording-start event (for a new file) and the section event over all records of the working copy.
  void WriteSections();
  // Removes the label events of the channel from the working copy.
  void UpdateStatusLabelAt(UINT channel);
  // Fills the working calibration's five body-position entries from the sensor's nominal values; 1 on
  // success, 0 after showing the error.
  int SetCalValuesForBPos();
  int ReadAdcDLLName();
  int ReadExtCalFlag();

  // ---- Printout (calibrationprint.cpp) ---------------------------------------------------------------
  // Prints the list as one document on the printer context, moving the progress (may be null) from channel
  // to channel. Online the acquisition card is named in the heading; a driver that cannot be opened aborts
  // the document. 1 when the document was printed.
  int PrintList(CDC& dc, CProgressDlg* progress);

  // ---- Checks ----------------------------------------------------------------------------------------
  // 1 when the gain lies more than 30 % of its magnitude away from the channel's default gain, for a
  // channel with default values.
  int IsGainOutOfRange(float gain, UINT channel) const;
  int VerifyChannelsSameUnit();
  int VerifyChannelsSameInputs();

  // A file of the calibration folder with ".SIG".
  static CString CalibrationPath(LPCSTR name);
  // A working copy of the working folder with ".SIG" (empty when there is no working folder).
  static CString WorkingCopyPath(LPCSTR name);

  CCalListBox m_lstChannels;
  CComboBox m_cmbSelection;
  CEditFileName m_edtFileName;
  CButton m_btnUnit;
  CButton m_btnType;
  CSigFile* m_pSigFile = nullptr;
  CSigFile* m_pTempSigFile = nullptr;
  const CPhysicalMontage* m_pPhyMontage = nullptr;
  const CRecordingMontage* m_pRecMontage = nullptr;
  const CFileHeader* m_pHeader = nullptr;
  CString m_strFileName;
  CString m_strADDeviceName;
  int m_bExtCal = 0;
  CRecAqcDev m_AqcDev;
  CStatusGroup* m_pStartGroup = nullptr;
  CStatusGroup* m_pSectionGroup = nullptr;
  CStatusGroup* m_pLabelGroup = nullptr;
  int m_nFirstRecord = 0;
  CCalibration* m_pCalibration = nullptr;
  // What the working calibration was when the file holding it was closed: GetCalibration gives it then.
  CCalibration m_ReturnedCalibration;
  std::unique_ptr<CCalibration> m_pOffLineBackup;
  int m_bNewFile = 0;
  int m_bOffLine = 0;
  CString m_strSelection;
  CString m_strCalFileName;
  int m_bEditAllowed = 1;
  int m_nGoMode = 0;
  int m_nPreselected = -1;
  int m_bViewOnly = 0;
  // One set-up record per channel of the recording montage.
  std::vector<_KVTADD_Channel_Properties> m_arrChanProps;
  CStringArray m_arrTypeNames;
  CStringArray m_arrUnitNames;
  int m_nSelectionMode = 1;
  CFloatArray m_arrDefGain;

 private:
  // The dialog's own copies of a new file's header and montage until the working copy takes them.
  std::unique_ptr<CFileHeader> m_pOwnHeader;
  std::unique_ptr<CPhysicalMontage> m_pOwnMontage;

  // The steps of the initialisation after the files are prepared; false when it had to end the dialog.
  bool InitChannels();
  // Loads the type (0) or unit (1) names into the combo box and selects the channels.
  void LoadSelectionList(int mode);
  void SelectChannels();
  // The rows of the channels, and the buttons as the modes and the list leave them.
  void AddRows();
  void SetButtons();
  // The buttons after the values of channels changed (by the automatic calibration, or by hand).
  void UpdateButtonsAfterCalibration(bool automatic = false);
  void EnableItem(int id, BOOL enable);
  // The save; true when the calibration was stored (the dialog has then ended with IDOK).
  bool Save();
  bool StoreOnline(const CString& target, bool replace);
  // Cancel's clean-up: the working copy closed and deleted and the edited file closed (online, view-only),
  // the recording's calibration given back (offline).
  void CleanUp();
  // The working copy's groups, montage and calibration become the dialog's.
  void AttachWorkingCopy(CSigFile* file);
  // Closes the working copy, keeping the working calibration's values for GetCalibration.
  void CloseWorkingCopy();
  // Ends an initialisation that could not go on, with Cancel's clean-up.
  void EndInitialisation();
  // The rows that are selected and modifiable, in list order.
  std::vector<UINT> SelectedModifiable();
  int IsModifiable(UINT channel) const;
  bool HasBodyPositionChannel() const;
  UINT ChannelCount() const;
};
