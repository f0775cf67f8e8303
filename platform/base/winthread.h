// The framework's thread class and AfxBeginThread.
//
// A worker thread runs a function (AfxBeginThread with an AFX_THREADPROC); a thread class derived from
// CWinThread runs InitInstance and then, when that returns TRUE, its message loop (Run) until WM_QUIT,
// and ExitInstance; windows' messages reach such a thread through platform::DispatchWindowMessage
// (msgqueue.h). The class derives from CObject directly: command routing belongs to the window layer. The
// window layer does not derive from it: its application and user-interface threads have a CWinThread of
// their own (platform/ui/app.h, the base of CWinApp), and only platform/base's tests derive from this one.
// Until the two become one, no new class derives from either.
//
// m_bAutoDelete (TRUE by default): the object deletes itself when its thread ends. Turn it off right
// after the thread starts only when the thread cannot end before (it waits for the caller); otherwise
// create the thread suspended, turn it off, and resume it.
#pragma once

#include "platform/base/msgqueue.h"
#include "platform/base/object.h"
#include "platform/base/thread.h"

typedef UINT (*AFX_THREADPROC)(LPVOID parameter);

class CWinThread : public CObject {
  DECLARE_DYNAMIC(CWinThread)
 public:
  CWinThread();
  CWinThread(AFX_THREADPROC proc, LPVOID parameter);
  // Closes the thread's handle (if still held); does not wait for the thread.
  ~CWinThread() override;

  // Starts the thread (see ::CreateThread for the stack size). FALSE when it cannot be created.
  BOOL CreateThread(DWORD createFlags = 0, UINT stackSize = 0, LPSECURITY_ATTRIBUTES attributes = nullptr);
  operator HANDLE() const { return m_hThread; }

  int GetThreadPriority();
  BOOL SetThreadPriority(int priority);
  DWORD ResumeThread();
  BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);

  // On the thread: InitInstance, then Run when it returned TRUE, else ExitInstance.
  virtual BOOL InitInstance();
  // Takes and handles messages until WM_QUIT, then returns ExitInstance().
  virtual int Run();
  // Returns the exit code of the thread: the wParam of the WM_QUIT that ended Run, or 0.
  virtual int ExitInstance();
  // TRUE when the message was handled and must not be dispatched.
  virtual BOOL PreTranslateMessage(MSG* msg);
  // Takes one message and handles it: PreTranslateMessage, then window messages go to the window layer.
  // FALSE on WM_QUIT.
  virtual BOOL PumpMessage();
  // Called by Run while the queue is empty, with a count that starts at 0 after each message; FALSE
  // when there is no more idle work.
  virtual BOOL OnIdle(LONG count);
  // Deletes the object when m_bAutoDelete is set.
  virtual void Delete();

  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  BOOL m_bAutoDelete = TRUE;
  MSG m_msgCur = {};
  AFX_THREADPROC m_pfnThreadProc = nullptr;
  LPVOID m_pThreadParams = nullptr;

 private:
  static DWORD ThreadEntry(LPVOID self);
};

// Starts a worker thread running proc(parameter). Returns the thread object, or null when the thread
// cannot be created.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID parameter, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD createFlags = 0, LPSECURITY_ATTRIBUTES attributes = nullptr);
// Starts a thread of a class derived from CWinThread and made by its run-time class (DECLARE_DYNCREATE).
CWinThread* AfxBeginThread(CRuntimeClass* threadClass, int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                           DWORD createFlags = 0, LPSECURITY_ATTRIBUTES attributes = nullptr);
