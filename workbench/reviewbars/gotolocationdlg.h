// CGotoLocationDlg ("Ort"): where to go in the recording, as a time of day, a time elapsed since the start
// or an epoch number. The trace view proposes the mode and values of its previous use and, after OK, turns
// the answer into a position (hour 24 and minute or second 60 are valid answers; the view converts them to
// seconds).
#pragma once

#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "platform/ui/msgmap.h"

#define IDD_GOTO_LOCATION 16639
#define IDC_GOTO_TIMEOFDAY 29125
#define IDC_GOTO_ELAPSED 29126
#define IDC_GOTO_EPOCHNUM 29127
#define IDC_GOTO_HOUR 29128
#define IDC_GOTO_MINUTE 29129
#define IDC_GOTO_SECOND 29130
#define IDC_GOTO_EPOCH 29131
#define IDC_GOTO_EPOCHGROUP 29132

class CGotoLocationDlg : public CDialog {
 public:
  // mode: 0 time of day, 1 elapsed time, 2 epoch number (any other value chooses none). Without epochs the
  // epoch choice and its field are disabled.
  CGotoLocationDlg(CWnd* parent, int epochsAvailable, UINT mode, UINT hour, UINT minute, UINT second, UINT epoch);
  ~CGotoLocationDlg() override;

  // The choice and the values after the dialog; values of the modes not chosen keep what was proposed.
  int IsTimeofDayChecked() const { return m_bTimeOfDay; }
  int IsElapedTimeChecked() const { return m_bElapsedTime; }
  int IsEpochNumChecked() const { return m_bEpochNum; }
  UINT GetHour() const { return m_nHour; }
  UINT GetMinute() const { return m_nMinute; }
  UINT GetSecond() const { return m_nSecond; }
  UINT GetEpochNum() const { return m_nEpoch; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  // Checks the fields of the chosen mode; the first fault is shown in a message box and gives 0.
  int ValidateValues();
  // Reads the fields of the chosen mode into the values.
  void GetValues();
  afx_msg void OnTimeOfDay();
  afx_msg void OnElapsedTime();
  afx_msg void OnEpochNum();
  afx_msg LRESULT OnCloseMsg(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void ChooseTimeMode(int timeOfDay);
  void EnableTimeFields(BOOL enable);

  CEdit m_editHour;
  CEdit m_editMinute;
  CEdit m_editSecond;
  CEdit m_editEpoch;
  CButton m_radioTimeOfDay;
  CButton m_radioElapsed;
  CButton m_radioEpoch;
  UINT m_nHour;
  UINT m_nMinute;
  UINT m_nSecond;
  UINT m_nEpoch;
  int m_bTimeOfDay;
  int m_bElapsedTime;
  int m_bEpochNum;
  int m_bEpochsAvailable;
};
