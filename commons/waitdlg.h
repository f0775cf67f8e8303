// Please-wait notes: CWaitDialog, shown from its construction to its destruction, with an optional
// progress bar; and CDelayedWaitDlg, shown by a user-interface thread of its own only when the operation
// takes longer than a delay, so that it shows while the caller's thread is busy.
#pragma once

#include "commons/commonsmodule.h"
#include "platform/base/sync.h"
#include "platform/ui/app.h"

class CWaitDialog : public CCommonsDialog {
  DECLARE_DYNAMIC(CWaitDialog)
 public:
  // Creates and shows the note (topmost when it has a parent); with a non-empty caption as title; with
  // progress 40 pixels taller, uncovering the bar. A null message is a failed precondition.
  CWaitDialog(LPCSTR message, LPCSTR caption = nullptr, CWnd* parent = nullptr, int withProgress = 0);
  ~CWaitDialog() override;
  // Both do nothing when the note's window could not be made.
  void SetMessageText(LPCSTR text);
  // Advances the bar, held at 100; a note without bar is a failed precondition.
  void StepProgressBar(UINT step);

 protected:
  BOOL OnInitDialog() override;
  // The note cannot be closed by the user.
  afx_msg void OnClose() {}
  DECLARE_MESSAGE_MAP()

 private:
  CWnd* m_progress = nullptr;
  CWnd* m_message = nullptr;
  int m_withProgress;
  int m_position = 0;
};

// The thread of a delayed note: it waits for the end event at most the delay; when the delay passes
// first, it shows the note (without owner, not taking messages) until the end event comes.
class CWaitWindowThread : public CWinThread {
  DECLARE_DYNCREATE(CWaitWindowThread)
 public:
  CWaitWindowThread();
  ~CWaitWindowThread() override;
  // Before the thread is resumed. An empty caption or message keeps the template's.
  void SetWaitParams(LPCSTR message, LPCSTR caption, UINT delayMs);
  void StopWaiting();
  BOOL InitInstance() override;
  // The application's main window when the note was shown (for the creator to bring it forward again
  // once the thread has ended), else null.
  HWND ShownOver() const { return m_shownOver; }

 private:
  HANDLE m_end;
  CString m_caption;
  CString m_message;
  UINT m_delay = 1000;
  HWND m_shownOver = nullptr;
};

class CDelayedWaitDlg {
 public:
  // A null caption is the application's name.
  CDelayedWaitDlg(LPCSTR message, LPCSTR caption = nullptr, UINT delayMs = 1000);
  // Ends the wait, removing the note if it shows, and returns when the thread has ended.
  virtual ~CDelayedWaitDlg();
  CDelayedWaitDlg(const CDelayedWaitDlg&) = delete;
  CDelayedWaitDlg& operator=(const CDelayedWaitDlg&) = delete;

 private:
  CWaitWindowThread* m_thread;
};
