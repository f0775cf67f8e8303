// Two small modal dialogs: CAutoSaveDlg edits the trace frame's automatic saving (whether it is on, every
// how many minutes; dialog 187), CDeleteItemDlg asks the event eraser which events of the erased
// rectangle go: all it touches or only those wholly inside (dialog 124 of the framework library).
#pragma once

#include "platform/ui/controlcommon.h"
#include "platform/ui/dialog.h"

class CAutoSaveDlg : public CDialog {
 public:
  static constexpr UINT IDD = 187;
  static constexpr int kOn = 2256, kSpin = 2262, kMinutes = 2263;
  static constexpr int kMinMinutes = 1, kMaxMinutes = 120, kDefaultMinutes = 20;

  CAutoSaveDlg(BOOL on, UINT minutes, CWnd* parent);

  UINT GetInterval() const { return m_nMinutes; }
  BOOL IsOn() const { return m_bOn; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnClickedOn();
  DECLARE_MESSAGE_MAP()

 private:
  void EnableMinutes(BOOL enable);

  BOOL m_bOn;
  UINT m_nMinutes;
  CSpinButtonCtrl m_spin;
};

class CDeleteItemDlg : public CDialog {
 public:
  static constexpr UINT IDD = 124;
  static constexpr int kAllTouched = 2057, kOnlyContained = 2058, kHelp = 2198;

  CDeleteItemDlg(UINT touched, UINT contained, CWnd* parent);

  // After OK: only the wholly contained events are to go.
  BOOL OnlyContained() const { return m_bOnlyContained; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  DECLARE_MESSAGE_MAP()

 private:
  UINT m_nTouched;
  UINT m_nContained;
  BOOL m_bOnlyContained = FALSE;
};
