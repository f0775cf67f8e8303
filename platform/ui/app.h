// The application object, the framework's thread class and the UI thread's message loop.
//
// One CWinApp per program, usually a global. The toolkit is started by AfxWinInit (or AfxWinMain, which
// also runs InitInstance, Run and ExitInstance); the start-up leaves LC_NUMERIC and LC_TIME at "C", so
// numbers and times are formatted and parsed the same way under every user locale.
#pragma once

#include "platform/base/thread.h"
#include "platform/ui/window.h"

typedef UINT (*AFX_THREADPROC)(LPVOID parameter);

// The framework's thread class: the base of the application object and of every user-interface thread.
// A worker thread runs a function (AfxBeginThread with an AFX_THREADPROC); a thread of a class derived
// from CWinThread runs InitInstance and then, when that returns TRUE, its message loop (Run) until
// WM_QUIT, and ExitInstance; when InitInstance returns FALSE, ExitInstance ends the thread. A thread of a
// class has its message queue from its creation, so PostThreadMessage reaches it even while suspended.
// A new user-interface thread starts with the application's main window as its m_pMainWnd.
//
// m_bAutoDelete (TRUE by default): the object deletes itself when its thread ends. Turn it off right
// after the thread starts only when the thread cannot end before (it waits for the caller); otherwise
// create the thread suspended, turn it off, and resume it. The application object runs on the thread
// that started the toolkit and is never deleted this way.
class CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)
 public:
  CWinThread() = default;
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

  CWnd* m_pMainWnd = nullptr;
  CWnd* GetMainWnd() { return m_pMainWnd; }

  virtual BOOL InitInstance() { return FALSE; }
  // Returns m_nExitCode: the wParam of the WM_QUIT that ended Run, or 0.
  virtual int ExitInstance();
  // The message loop: handles messages until WM_QUIT, calling OnIdle whenever the queue is empty (lCount
  // 0 after a message that IsIdleMessage accepts, counting up while OnIdle asks for more). Returns
  // ExitInstance's result; m_nExitCode is WM_QUIT's exit code.
  virtual int Run();
  // Takes one message from the thread's queue (waiting for it) into m_msgCur and handles it:
  // PreTranslateMessage from its window up to this thread's, else TranslateMessage and DispatchMessage.
  // FALSE on WM_QUIT.
  virtual BOOL PumpMessage();
  // Whether the message starts idle processing again (not painting, nor a mouse move that moved nothing).
  virtual BOOL IsIdleMessage(MSG* pMsg);
  // Idle-time work; TRUE asks for another call before the loop waits. The base brings the main window's
  // bars up to date (WM_IDLEUPDATECMDUI) when lCount is 0 and the window is the thread's own, and returns
  // FALSE.
  virtual BOOL OnIdle(LONG lCount);
  virtual BOOL PreTranslateMessage(MSG* pMsg);

  // Deletes the object when m_bAutoDelete is set (at the end of its thread).
  virtual void Delete();

  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  BOOL m_bAutoDelete = TRUE;
  AFX_THREADPROC m_pfnThreadProc = nullptr;
  LPVOID m_pThreadParams = nullptr;
  int m_nExitCode = 0;
  MSG m_msgCur = {};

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
// The thread object of the calling thread: its CWinThread, the application on the thread that started
// the program, else null.
CWinThread* AfxGetThread();

class CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)
 public:
  explicit CWinApp(LPCSTR lpszAppName = nullptr);
  virtual ~CWinApp();

  HINSTANCE m_hInstance = nullptr;
  LPCSTR m_pszAppName = nullptr;
  LPCSTR m_pszProfileName = nullptr;
  LPCSTR m_pszExeName = nullptr;
  LPSTR m_lpCmdLine = nullptr;
  int m_nCmdShow = SW_SHOWNORMAL;

  virtual BOOL InitApplication() { return TRUE; }
  BOOL InitInstance() override { return TRUE; }

  // The wait cursor is shown over every window of the program until the matching EndWaitCursor.
  void DoWaitCursor(int nCode);  // 1 begin, -1 end, 0 restore
  HCURSOR LoadStandardCursor(LPCSTR lpszCursorName) const { return LoadCursor(nullptr, lpszCursorName); }

 private:
  CString m_appName;
  CString m_exeName;
  CString m_profileName;
  int m_nWaitCursorCount = 0;
};

CWinApp* AfxGetApp();

// The wait cursor for the life of a scope: the application's BeginWaitCursor when made, EndWaitCursor when
// destroyed. Without an application object it does nothing.
class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  // Shows the wait cursor again after something (a message box) changed the cursor.
  void Restore();
};

CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
// The module whose resources (strings, dialogs) the calling code loads by default: the program's, unless
// set otherwise.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);
// The module to search for a resource: the current resource module (modules never search each other).
HINSTANCE AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType);
void AfxPostQuitMessage(int nExitCode);

// Starts the toolkit on the calling thread (which becomes the UI thread) once per process, with the
// program's arguments; later calls do nothing. Restores LC_NUMERIC and LC_TIME to "C" afterwards.
BOOL AfxWinInit(int argc, char** argv);
// A program's whole run: AfxWinInit, InitApplication and InitInstance of the application object, then Run
// (or ExitInstance when InitInstance fails). Returns the exit code.
int AfxWinMain(int argc, char** argv);
