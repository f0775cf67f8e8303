// CCalValuesDlg ("Kalibrierungswerte"): one calibration by hand for one or several channels of one unit. The
// channels get the same two points, each a calibration value in the channels' unit and the voltage the
// amplifier delivers for it; or a gain and an offset (CGainDlg), the channels' default points, and for a
// body-position channel the five position thresholds. OK computes each channel's calibration in the
// calibration given and hands the values back through the channel records.
//
// The calibration is changed at once by Default, Gain and Thresholds (Cancel undoes none of it); OK sets
// every channel's points again from the four edits. The caller fills the table with AddChannel before
// DoModal and reads it back after IDOK. A record index outside the table raises CInvalidArgException.
#pragma once

#include "platform/base/collections.h"
#include "platform/ui/dialog.h"
#include "platform/ui/msgmap.h"
#include "workbench/calibration/calchaninfo.h"

class CCalibration;
class CCalibrationDlg;

#define IDD_CAL_VALUES 16604
#define IDC_CALV_CHANNELS 20000
#define IDC_CALV_IN_LOW 20001
#define IDC_CALV_IN_HIGH 20003
#define IDC_CALV_OUT_LOW 20006
#define IDC_CALV_OUT_HIGH 20007
#define IDC_CALV_UNIT_LOW 20011
#define IDC_CALV_UNIT_HIGH 20010
#define IDC_CALV_GAIN_UNIT 20024
#define IDC_CALV_THRESHOLDS 29101
#define IDC_CALV_GAIN 23577
#define IDC_CALV_DEFAULT 5364
#define IDC_CALV_HELP 20028

#define IDD_CAL_GAIN 5275
#define IDC_GAIN_GAIN 20008
#define IDC_GAIN_OFFSET 20009
#define IDC_GAIN_UNIT 20024

class CCalValuesDlg : public CDialog {
  DECLARE_SERIAL(CCalValuesDlg)
 public:
  CCalValuesDlg();
  // A table of `channels` records; offline disables "&Vorgabe". The calibration stays the caller's.
  CCalValuesDlg(CCalibration* calibration, int channels, int offline, CCalibrationDlg* owner);
  ~CCalValuesDlg() override;

  // Fills record `index` (the out-of-range flag stays as it is).
  void AddChannel(UINT index, UINT channel, LPCSTR name, UINT unit, UINT type, float inLow, float inHigh, float outLow,
                  float outHigh, float gain, float offset, float defInLow, float defInHigh, float defOutLow,
                  float defOutHigh);
  CALCHANINFO GetCalibrationFactorsAt(UINT index);
  CCalibration* GetCalibration() { return m_pCalibration; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  afx_msg void OnChangeVmin();
  afx_msg void OnChangeVmax();
  afx_msg void OnSetDefault();
  afx_msg void OnGain();
  afx_msg void OnAdvanced();
  afx_msg void OnHelpbutton();
  afx_msg LRESULT OnRefocus(WPARAM edit, LPARAM);
  DECLARE_MESSAGE_MAP()

 protected:
  // The validation of the four edits in order; 0 after the message (and the focus moved where it says).
  int CurrentValuesValid();
  // 1 for the trace types of direct-current channels: 5, 13 to 22, 25 to 28 and 31.
  static int IsChanDC(UINT type);

  CArray<CALCHANINFO, CALCHANINFO&> m_arrCalInfo;
  CCalibration* m_pCalibration = nullptr;
  CCalibrationDlg* m_pOwner = nullptr;
  int m_nChannels = 0;
  float m_fInLow = 0.0f;
  float m_fInHigh = 0.0f;
  float m_fOutLow = 0.0f;
  float m_fOutHigh = 0.0f;
  float m_fGain = 0.0f;
  float m_fOffset = 0.0f;
  int m_bInitialized = 0;
  int m_bOffline = 0;

 private:
  // Message 23340 when both voltages are equal and not zero: the edit that lost the focus gets one blank
  // and the focus back.
  void CheckEqualVoltages(int leftEdit);
  // The four edits from the values.
  void ShowValues();
  // The value of an edit: the one shown in it while its text is still the one shown (the texts round
  // voltages finer than their four decimals), else its text as a number.
  double EditValue(int id, const CString& text) const;

  // The texts ShowValues put into the edits (input low, input high, output low, output high) and the
  // values behind them.
  CString m_strShown[4];
  float m_fShown[4] = {};
};

// CGainDlg ("Verstärkungsfaktor und Offset setzen"): a gain (volts per unit of the channel) and an offset
// (volts) for the values dialog.
class CGainDlg : public CDialog {
  DECLARE_SERIAL(CGainDlg)
 public:
  CGainDlg();
  CGainDlg(CCalValuesDlg* owner, float gain, float offset, UINT unit);
  ~CGainDlg() override;

  float GetGain() const { return m_fGain; }
  float GetOffset() const { return m_fOffset; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  CCalValuesDlg* m_pOwner = nullptr;
  float m_fGain = 0.0f;
  float m_fOffset = 0.0f;
  UINT m_nUnit = 0;

 private:
  // The texts shown for the gain and the offset: a text left as it was stands for the value given, which
  // its two decimals may round.
  CString m_strShownGain;
  CString m_strShownOffset;
};
