// The calibration of a recording template: the page "Kalibrierung" (16606) behind the template editor's
// "Kalibrierung..." button, and the file operations that the page and the editor's own calibration
// controls share.
//
// A template uses the default calibration factors, calibrates before every recording, or names a
// calibration recording of the calibration folder ("<name>.SIG"; empty: none chosen yet). Every choice on
// the page is written into the template at once; OK only closes the page, Cancel reloads a named template
// from its file. "Neu" records a new calibration file and "Editieren" edits the selected one with the
// calibration dialog in its online mode; "Löschen" deletes the selected file.
#pragma once

#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

class CPatient;
class CPhysicalMontage;
class CRecTemplateEditDialog;
class CRecordingTemplate;
class CSigFile;

#define IDD_RECTEMPLATE_CALIBRATION 16606
#define IDC_RTC_DEFAULT 20149
#define IDC_RTC_ONLINE 23582
#define IDC_RTC_FILE 23581
#define IDC_RTC_LIST 23586
#define IDC_RTC_NEW 23583
#define IDC_RTC_EDIT 23584
#define IDC_RTC_DELETE 23585

namespace templatecal {

// Lists the calibration files of the calibration folder in the combo box (emptied first) by their names
// without extension. Files under the names of the calibration dialogs' working copies ("Tempautofile",
// "Tempcalibrationfile", which the dialogs keep in the user's working folder) are no calibration files: they
// are deleted instead (one that another process holds stays, still unlisted), and "Default Calibration
// Factors" is left out. The first entry that begins with the calibration choice's name (without folder and extension,
// any case) is selected, none for an empty choice. The number of files listed.
int FillCalibrationList(CComboBox& list, const CString& calibrationName);

// What a run of the calibration dialog gave: refused when the acquisition device did not take the montage
// (the dialog did not run), else the dialog's result and, on OK, the calibration file's name (".SIG").
struct CalibrationRun {
  bool refused = false;
  INT_PTR result = IDCANCEL;
  CString fileName;
};

// Runs the calibration dialog online (edit allowed, go mode 1, no preselected channel) on the parent: for a
// new file (file null) of the electrode set with a header "Calibration File" made now, or on the opened
// file, which the dialog closes. The device is first checked against the set (or the file's) with
// `deviceWindow` as its window; on a refusal the device's last error is shown when `showDeviceError`.
CalibrationRun RunOnlineCalibration(CWnd* parent, CWnd* deviceWindow, CSigFile* file, CPhysicalMontage* set,
                                    bool showDeviceError);

// Selects the entry of the calibration file's name without folder and extension: the first that begins
// with it (prefix), else the one equal to it (any case); none when there is no such entry.
void SelectCalibrationFile(CComboBox& list, const CString& fileName, bool prefix);

// Opens the calibration file of that name (with ".SIG") in the calibration folder, read-write; null after
// the file factory's own message.
CSigFile* OpenCalibrationFile(const CString& fileName);

// Asks 23345 with the path of the selected entry and deletes the recording; true when deleted, after which
// the list is filled again without a selection. 23347 with the name when another process holds it.
bool DeleteSelectedCalibration(CWnd* parent, CComboBox& list);

}  // namespace templatecal

class CRecTemplateCalibrationDialog : public CDialog {
 public:
  // The editor is the device check's window; none of the pointers is owned.
  CRecTemplateCalibrationDialog(CWnd* pParent, CRecTemplateEditDialog* editor, CRecordingTemplate* recTemplate,
                                CPatient* patient);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  afx_msg void OnCalibrationDefault();
  afx_msg void OnCalibrationOnLine();
  afx_msg void OnCalibrationFile();
  afx_msg void OnSelchangeCalibrationCombo();
  afx_msg void OnCalibrationNew();
  afx_msg void OnCalibrationEdit();
  afx_msg void OnCalibrationDelete();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  DECLARE_MESSAGE_MAP()

 private:
  void FillCalibrationComboBox();
  // The radio button checked, the other two cleared.
  void Choose(int radio);
  void EnableFileControls(BOOL enable);
  void EnableFileButtons(BOOL enable);
  CComboBox& List() { return m_list; }

  CRecTemplateEditDialog* m_pEditor;
  CRecordingTemplate* m_pTemplate;
  [[maybe_unused]] CPatient* m_pPatient;
  CComboBox m_list;
  // The template's calibration as the page found it; Cancel of a named template puts it back.
  CString m_calibrationAtStart;
};
