// CBposThresDlg: the nominal voltages (mV) of a body-position sensor for its five positions, in the order
// supine, right, left, prone, upright; and the static functions that give the nominal values of a sensor
// model to the calibration dialogs and the template editor.
//
// Files, both profiles in the user's template folder (KvtGetUserPath):
// - "hwsetup.ini": key "Bpos Device" of section "Device Information" names the model in use.
// - "bposthres.ini": the models ("Device%d" of "Device Information", 1 to "NumDevices") and per model a
//   section "Device%d" with the default values ("SUPINEDEF" ... "UPRIGHTDEF") and, optionally, values that
//   take their place ("SUPINE" ... "UPRIGHT"). A missing file or one of another major version than 3 is
//   rebuilt from the built-in table of eight models, losing whatever was added to it.
//
// Model numbers are 0-based (model n is section "Device%d" with n + 1); -1 stands for the model in use.
// The static functions answer failure by their result and an error text for the caller to show; the dialog
// shows such texts in error message boxes.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "wavestore/model/calib.h"

class CFileProfile;
class CProfile;

#define IDD_BPOS_THRES 16601
// The edits of the five positions in order, and their labels.
#define IDC_BPOS_SUPINE 23568
#define IDC_BPOS_RIGHT 23569
#define IDC_BPOS_LEFT 23570
#define IDC_BPOS_PRONE 23571
#define IDC_BPOS_UPRIGHT 23572
#define IDC_BPOS_SUPINE_LABEL 23575
#define IDC_BPOS_RIGHT_LABEL 29054
#define IDC_BPOS_LEFT_LABEL 29055
#define IDC_BPOS_PRONE_LABEL 23574
#define IDC_BPOS_UPRIGHT_LABEL 23573
#define IDC_BPOS_DEFAULT 21945

class CBposThresDlg : public CDialog {
  DECLARE_SERIAL(CBposThresDlg)
 public:
  // The dialog of the model in use (-1) without a calibration.
  CBposThresDlg();
  // With the use-calibration flag set, the calibration's body-position entries (one per position, by its
  // identifier 1 to 5) give the values shown, and the values may be edited whatever the model; otherwise
  // only the model "Generic" may be edited. The calibration is copied; null stands for none.
  CBposThresDlg(CWnd* parent, int device, int useCalibration, CCalibration* calibration);
  ~CBposThresDlg() override;

  // The five texts as they stood when OK was accepted.
  CString GetThres1() const { return m_strThres1; }
  CString GetThres2() const { return m_strThres2; }
  CString GetThres3() const { return m_strThres3; }
  CString GetThres4() const { return m_strThres4; }
  CString GetThres5() const { return m_strThres5; }

  // Rebuilds "bposthres.ini" from the built-in table; 1 on success.
  static int CreateBposThresIni();
  // Opens "bposthres.ini" of the current major version into the profile (rebuilding it when it is missing,
  // cannot be opened or is of another version); 1 with the profile open, else 0 with the error text.
  static int OpenBposThresIni(CFileProfile& profile, CString& error);
  // The 0-based number of the model that "hwsetup.ini" names, or -1 with the error text.
  static int GetCurrentBposDev(CString& error);
  // Append the model's five values to the array (a value missing from the file as an empty text): the
  // current ones (each position's value, else its default) or the defaults alone. 1 on success, else 0
  // with the error text and nothing appended.
  static int LoadCurrentNominalValues(int device, CStringArray& values, CString& error);
  static int LoadDefaultNominalValues(int device, CStringArray& values, CString& error);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnDefault();
  DECLARE_MESSAGE_MAP()

 private:
  // Loads the current values (unless the calibration gave them) and the default values, reads the model's
  // name and sets the caption. 0 after showing the error, with no values kept.
  int LoadBposNominalValues(int fromCalibration);
  // Fills the current values from the calibration's entries; false (and no values) unless the entries
  // give all five positions.
  bool TakeCalibrationValues();
  // The five edit texts from the values, when there are five.
  void ShowValues(const CStringArray& values);

  CString m_strThres1;
  CString m_strThres2;
  CString m_strThres3;
  CString m_strThres4;
  CString m_strThres5;
  CStringArray m_arrDefValues;
  CStringArray m_arrCurValues;
  int m_nDevice;
  CString m_strDevName;
  int m_bUseCalibration;
  CCalibration m_Calibration;
  CEdit m_edit[5];
  CStatic m_label[5];
  CButton m_btnDefault;
  CButton m_btnCancel;
};

namespace bposthres {

// The 0-based number of the first model of the thresholds profile whose name equals the text exactly, or
// -1. "NumDevices" counts only as far as the profile's text could hold that many model keys.
int FindDevice(CProfile& thresholds, const CString& name);
// Appends the model's five values to the array: each position's value, else its default (current), or the
// defaults alone; a value the profile lacks as an empty text.
void ReadValues(CProfile& thresholds, int device, bool current, CStringArray& values);

}  // namespace bposthres
