// CProgressDlg: the modeless progress dialog (template 1 of Wavestore): a bar, the percentage done, the
// estimated remaining time, a message line and a Cancel button. While it lives its parent is disabled, so
// it is modal in effect while the caller's loop goes on and drives it with SetPos and IsCanceled.
//
// CProgressInfoSTD: the standard progress reporter that shows such a dialog from Started until Aborted,
// Completed, the next Started or its destruction. Without an open dialog it reports itself canceled.
//
// Both run on the thread that owns the parent window; SetPos, GetPos and IsCanceled handle that thread's
// waiting messages.
#pragma once

#include "platform/base/cstring.h"
#include "wavestore/files/progressinfo.h"
#include "wavestore/files/progressstate.h"
#include "wavestore/files/wavestoredialog.h"

class CProgressDlg : public CWavestoreDialog {
 public:
  CProgressDlg();
  CProgressDlg(LPCSTR title, LONGLONG lower, LONGLONG upper, BOOL showCancel, CWnd* parent);
  ~CProgressDlg() override;

  using CWavestoreDialog::Create;
  // Makes the window; upper becomes lower + 1 when both are equal. FALSE when the window cannot be made.
  BOOL Create(LPCSTR title, LONGLONG lower, LONGLONG upper, BOOL showCancel, CWnd* parent);

  void SetPos(LONGLONG position);
  LONGLONG GetPos();
  // The Cancel button was pressed since the last call (the flag is cleared by reading).
  BOOL IsCanceled();
  void SetMessage(const CString& message);
  void ShowCancel();
  void HideCancel();

  BOOL OnInitDialog() override;
  // The Cancel button and the Escape key mark the dialog canceled; it stays open.
  void OnCancel() override;
  // Enables the parent again, then destroys the window.
  BOOL DestroyWindow() override;

 private:
  CProgressState m_state;
  CString m_strMessage;
  BOOL m_bShowCancel = TRUE;
  CWnd* m_pProgressParent = nullptr;
  bool m_bWaitCursor = false;
};

class CProgressInfoSTD : public CProgressInfo {
 public:
  explicit CProgressInfoSTD(CWnd* parent = nullptr);
  // A copy takes the parent, title and range; never the dialog of its source.
  CProgressInfoSTD(const CProgressInfoSTD& other);
  CProgressInfoSTD& operator=(const CProgressInfoSTD& other);
  virtual ~CProgressInfoSTD();

  void Started() override;
  void Aborted() override { Close(); }
  void Resumed() override {}
  void Completed() override { Close(); }
  void SetRange(LONGLONG lower, LONGLONG upper) override;
  void SetPos(LONGLONG position) override;
  void SetTitle(LPCSTR title) override { m_strTitle = title; }
  void SetMessage(LPCSTR message) override;
  BOOL IsCanceled() override;
  BOOL IsResumed() override { return FALSE; }

  // The open dialog, or null.
  CProgressDlg* GetDialog() const { return m_pDialog; }

 private:
  void Close();

  CProgressDlg* m_pDialog = nullptr;
  CWnd* m_pParent;
  CString m_strTitle;
  LONGLONG m_nLower = 0, m_nUpper = 0;
};
