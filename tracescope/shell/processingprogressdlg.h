// CProcessingProgressDlg: the progress and the log of a processors run over a recording (dialog 166
// "Processing Status"). It is modeless while the run works on the main thread: the run adds log lines, sets
// the percentage after each record and asks whether the reader pressed "&Stop"; those calls dispatch the
// waiting messages, so that the dialog and its button stay responsive. At the end the button reads "Close"
// and the dialog stays, with a message loop of its own, until the reader closes it.
//
// The parent window given at construction is disabled while the dialog is up and enabled again when it
// closes. Escape never closes the dialog; only the button does. Main thread only.
#pragma once

#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/dialog.h"

class CSDateTime;

class CProcessingProgressDlg : public CDialog {
 public:
  static constexpr UINT IDD = 166;
  static constexpr int kProgress = 2071;
  static constexpr int kLog = 2180;
  static constexpr int kHelp = 2211;

  // Creates and shows the window at once.
  explicit CProcessingProgressDlg(CWnd* parent);
  ~CProcessingProgressDlg() override;
  CProcessingProgressDlg(const CProcessingProgressDlg&) = delete;
  CProcessingProgressDlg& operator=(const CProcessingProgressDlg&) = delete;

  // Appends the log line "<time>\t<source>\t<text>", the time of day as "hh:mm:ss" (empty without a time);
  // a line wider than every earlier one widens the log's horizontal extent. Nothing once the window is gone.
  void AddMessage(const CSDateTime* time, LPCSTR source, LPCSTR text);
  // The bar at (i + 1) * 100 / n percent, then the waiting messages are dispatched. Nothing once the
  // window is gone.
  void SetProgress(UINT i, UINT n);
  // Dispatches the waiting messages; non-zero once the reader pressed "&Stop" (or the run finished).
  int IsStopped();
  // The finished state: what the first press of the button does, unless it was pressed already.
  void Finish();
  // Finish, then waits in a loop of its own until the reader closes the dialog. A quit message that comes
  // meanwhile does not end the wait; it is posted again once the dialog is closed.
  void WaitForClose();

 protected:
  BOOL OnInitDialog() override;
  // First press: the stopped state, the button reads "Close". Second press: the dialog closes.
  void OnOK() override;
  // Escape and the like do not close the dialog.
  void OnCancel() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // "&Help" and F1: the topic "IDD_PROCESSING".
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  // The parent enabled again and the window destroyed.
  void Close();

  CWnd* m_pParent;
  int m_bStopped = 0;
  // The widest log line so far in pixels: the log's horizontal extent.
  int m_nWidest = 0;
  CListBox m_log;
  CProgressCtrl m_progress;
};
