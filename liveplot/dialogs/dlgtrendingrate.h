// CDlgTrendingRate (template 173, "Aktualisierungsrate"): the refresh interval of a workspace in seconds,
// how often a live workspace that has caught up reads the recording again. It accepts 15 seconds and more,
// any interval from 1 second with Shift and Control held down when OK is pressed; more than 4 digits
// cannot be typed. While open the dialog is the application's open dialog (CLivePlotApp::SetOpenDialog), so
// that the remote window commands can close it.
#pragma once

#include "platform/ui/dialog.h"

class CDlgTrendingRate : public CDialog {
 public:
  enum { IDD = 173 };
  enum { kRateEdit = 1187 };
  // The least interval, and the least with Shift and Control held.
  static constexpr int kLeastRate = 15;
  static constexpr int kLeastRateHeld = 1;

  CDlgTrendingRate(CWnd* pParent, int interval);

  // The interval typed (also after a refusal); after IDOK the accepted one.
  int GetRate() const { return m_nRate; }
  // Whether an interval passes, with or without Shift and Control held.
  static bool Accepts(int interval, bool shiftAndControl);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnClose();
  DECLARE_MESSAGE_MAP()

 private:
  int m_nRate;
};
