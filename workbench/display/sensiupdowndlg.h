// The small bar that floats beside the traces: "+" and "-" step the sensitivity of the channels selected in
// the channel bar, and the read-out shows the sensitivity the channel bar hands back.
#pragma once

#include "platform/ui/dialog.h"

class CSensiUpDownDlg;
class CView;

#define IDC_SENSI_PLUS 23930
#define IDC_SENSI_MINUS 23931
#define IDC_SENSI_VALUE 23932

// What the step bar needs of the channel bar: the channel bar keeps the step bar (to place, show and update
// it) and steps its selected channels when the buttons are pressed.
class CSensiStepChannels {
 public:
  virtual ~CSensiStepChannels() = default;
  virtual void SetSensiUpDownDlg(CSensiUpDownDlg* pDlg) = 0;
  virtual void IncreaseSensitivity() = 0;
  virtual void DecreaseSensitivity() = 0;
};

// Create takes the bar's own arguments and hides the dialog's on purpose; clang's warning about that is
// silenced for this class only.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CSensiUpDownDlg : public CDialog {
 public:
  enum { IDD = 16619 };
  explicit CSensiUpDownDlg(CView* pView);
  ~CSensiUpDownDlg() override;

  // Creates the modeless bar in the parent; 0 when the window cannot be made (nothing registered), else
  // the bar is registered with the channel bar and 1 is returned.
  int Create(CWnd* pParent, CSensiStepChannels* pChannelBar);
  // Shows the text (its first 19 characters) in the read-out and fits the bar's width to it.
  void UpdateSensiValue(CString text);

 protected:
  afx_msg void OnPlus();
  afx_msg void OnMinus();

 private:
  CView* m_pView;
  CSensiStepChannels* m_pChannelBar = nullptr;

  DECLARE_MESSAGE_MAP()
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
