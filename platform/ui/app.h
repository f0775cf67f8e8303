// The application object and the UI thread's message loop.
//
// One CWinApp per program, usually a global. The toolkit is started by AfxWinInit (or AfxWinMain, which
// also runs InitInstance, Run and ExitInstance); the start-up leaves LC_NUMERIC and LC_TIME at "C", so
// numbers and times are formatted and parsed the same way under every user locale.
#pragma once

#include "platform/ui/window.h"

class CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)
 public:
  CWinThread() = default;

  CWnd* m_pMainWnd = nullptr;
  CWnd* GetMainWnd() { return m_pMainWnd; }

  virtual BOOL InitInstance() { return FALSE; }
  virtual int ExitInstance();
  // The message loop: handles messages until WM_QUIT, calling OnIdle whenever the queue is empty (lCount
  // 0 after a message that IsIdleMessage accepts, counting up while OnIdle asks for more). Returns
  // ExitInstance's result; m_nExitCode is WM_QUIT's exit code.
  virtual int Run();
  // Takes one message from the thread's queue (waiting for it) into m_msgCur and handles it:
  // PreTranslateMessage from its window up to the application, else TranslateMessage and DispatchMessage.
  // FALSE on WM_QUIT.
  virtual BOOL PumpMessage();
  // Whether the message starts idle processing again (not painting, nor a mouse move that moved nothing).
  virtual BOOL IsIdleMessage(MSG* pMsg);
  // Idle-time work; TRUE asks for another call before the loop waits. The base brings the main window's
  // bars up to date (WM_IDLEUPDATECMDUI) when lCount is 0 and returns FALSE.
  virtual BOOL OnIdle(LONG lCount);
  virtual BOOL PreTranslateMessage(MSG* pMsg);

  int m_nExitCode = 0;
  MSG m_msgCur = {};
};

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
