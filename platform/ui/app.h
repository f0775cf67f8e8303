// The application object, the framework's thread class and the UI thread's message loop.
//
// One CWinApp per program, usually a global. The toolkit is started by AfxWinInit (or AfxWinMain, which
// also runs InitInstance, Run and ExitInstance); the start-up leaves LC_NUMERIC and LC_TIME at "C", so
// numbers and times are formatted and parsed the same way under every user locale.
#pragma once

#include <string_view>
#include <vector>

#include "platform/base/collections.h"
#include "platform/base/globalmem.h"
#include "platform/base/thread.h"
#include "platform/ui/window.h"
#include "platform/ui/winhelp.h"

class CDocTemplate;
class CDocument;
class CPrintDialog;
class CRecentFileList;
struct PRINTDLG;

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

// What the program's command line asks for. ParseCommandLine hands each argument to ParseParam; the
// base turns switches and plain arguments into a shell command and its file, printer, driver and port.
class CCommandLineInfo : public CObject {
 public:
  CCommandLineInfo() = default;
  ~CCommandLineInfo() override = default;

  // pszParam without its leading "-" or "/" when bFlag; bLast for the last argument.
  virtual void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast);

  enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 };
  BOOL m_bShowSplash = TRUE;
  BOOL m_bRunEmbedded = FALSE;
  BOOL m_bRunAutomated = FALSE;
  int m_nShellCommand = FileNew;
  CString m_strFileName;
  CString m_strPrinterName;
  CString m_strDriverName;
  CString m_strPortName;

 protected:
  // Switches, compared without regard to case: "p" print, "pt" print to (file, printer, driver and port
  // follow), "dde", "Embedding", "Automation", "Register"/"Regserver", "Unregister"/"Unregserver".
  // Others are ignored.
  void ParseParamFlag(const char* pszParam);
  // The file name first, then (for print-to) the printer, the driver and the port.
  void ParseParamNotFlag(const char* pszParam);
  // After the last argument: a file name without another command opens that file.
  void ParseLast(BOOL bLast);
};

// Splits a command line into ParseParam calls, as CWinApp::ParseCommandLine does with the program's
// arguments (argv[0], the program, is skipped). An argument beginning with "-" is a switch; one beginning
// with "/" is a switch only when it names no existing file or folder and holds no second "/", so that
// "/ReadOnly" and "/p" stay switches while "/home/ana/x.sig" is a file. Arguments are UTF-8 and reach the
// parser as Windows-1252.
void AfxParseCommandLine(CCommandLineInfo& rCmdInfo, int argc, const char* const* argv);

class CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)
 public:
  explicit CWinApp(LPCSTR lpszAppName = nullptr);
  // Deletes the document templates and the recent-file list; ends the shell's DDE service.
  virtual ~CWinApp();

  HINSTANCE m_hInstance = nullptr;
  LPCSTR m_pszAppName = nullptr;
  // The profile: "<executable>.INI" (relative to the current folder) until the program names another or
  // SetRegistryKey chooses the registry store.
  LPCSTR m_pszProfileName = nullptr;
  LPCSTR m_pszRegistryKey = nullptr;
  LPCSTR m_pszExeName = nullptr;
  // The help file handed to ::WinHelp: the executable's path with the extension ".HLP".
  LPCSTR m_pszHelpFilePath = nullptr;
  LPSTR m_lpCmdLine = nullptr;
  int m_nCmdShow = SW_SHOWNORMAL;
  // While a shell print command runs, the command line (or the DDE command's printer, driver and port).
  CCommandLineInfo* m_pCmdInfo = nullptr;
  // Null until LoadStdProfileSettings makes one (or the program installs its own).
  CRecentFileList* m_pRecentFileList = nullptr;
  UINT m_nNumPreviewPages = 0;

  virtual BOOL InitApplication() { return TRUE; }
  BOOL InitInstance() override { return TRUE; }
  // Writes the standard profile settings (unless the program was unregistering itself), then the base's.
  int ExitInstance() override;
  // The base's idle work, then the idle work of every open document.
  BOOL OnIdle(LONG lCount) override;

  // The wait cursor is shown over every window of the program until the matching EndWaitCursor.
  void DoWaitCursor(int nCode);  // 1 begin, -1 end, 0 restore
  HCURSOR LoadStandardCursor(LPCSTR lpszCursorName) const { return LoadCursor(nullptr, lpszCursorName); }

  // Documents. The application owns the templates it is given.
  void AddDocTemplate(CDocTemplate* pTemplate);
  POSITION GetFirstDocTemplatePosition() const;
  CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
  int GetOpenDocumentCount() const;
  // Opens the file with the template that matches it best; a document already open on the same path is
  // activated instead of opened twice. Null when it cannot be opened.
  virtual CDocument* OpenDocumentFile(LPCSTR lpszFileName);
  // Asks every modified document whether to save it; FALSE when the user cancelled.
  virtual BOOL SaveAllModified();
  void CloseAllDocuments(BOOL bEndSession);
  // The file dialog of File Open and Save As (commdlg.h): the template's filter (every template's when
  // none is given) and all files; fileName holds the initial name and receives the chosen path. FALSE
  // when cancelled. nIDSTitle is a string id of the caption (0: the dialog's own).
  virtual BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                                CDocTemplate* pTemplate);
  // Adds the path to the recent-file list, when there is one.
  virtual void AddToRecentFileList(LPCSTR lpszPathName);

  // The printer selection (printdlg.h): moveable blocks of the chosen printer's DEVMODE and DEVNAMES,
  // owned by the application; null until first needed, then the default printer's.
  HGLOBAL m_hDevMode = nullptr;
  HGLOBAL m_hDevNames = nullptr;
  // Gives the selection's blocks (not copies) to the PRINTDLG; FALSE when there is no printer.
  BOOL GetPrinterDeviceDefaults(PRINTDLG* pPrintDlg);
  // Takes the default printer when forced or when the chosen one is gone.
  void UpdatePrinterSelection(BOOL bForceDefaults);
  void SelectPrinter(HGLOBAL hDevNames, HGLOBAL hDevMode, BOOL bFreeOld = TRUE);
  // Runs the print or print set-up dialog on the selection; what it chose becomes the selection.
  virtual INT_PTR DoPrintDialog(CPrintDialog* pPD);
  afx_msg void OnFilePrintSetup();

  // The command line and the shell's commands.
  void ParseCommandLine(CCommandLineInfo& rCmdInfo);
  // Carries out the command: FileNew makes a new document (through ID_FILE_NEW when a handler exists),
  // FileOpen opens the file, FilePrint and FilePrintTo open it hidden and send its view
  // ID_FILE_PRINT_DIRECT, FileDDE hides the program until the shell's DDE command comes. FALSE when the
  // program is to end: a failure, a print command, registering or unregistering.
  BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);
  // Serves the shell's DDE commands: the service named by the executable, topic "System".
  void EnableShellOpen();
  // "[open("path")]", "[print("path")]" and "[printto("path","printer","driver","port")]"; TRUE when the
  // command was understood and carried out.
  virtual BOOL OnDDECommand(LPSTR lpszCommand);

  // Profile values: the registry store under HKEY_CURRENT_USER\Software\<key>\<application>\<section>
  // after SetRegistryKey, else the ini file named by m_pszProfileName.
  void SetRegistryKey(LPCSTR lpszRegistryKey);
  UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
  CString GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = nullptr);
  BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);
  // A null entry removes the section, a null value the entry.
  BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue);
  // *ppData is allocated with new[] for the caller; FALSE (and null, 0) when the value is missing or
  // damaged. In an ini file the bytes are stored as two letters "A" to "P" each, low half first.
  BOOL GetProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, LPBYTE* ppData, UINT* pBytes);
  BOOL WriteProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, LPBYTE pData, UINT nBytes);

  // Help through ::WinHelp with the help file of the application.
  virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);

  afx_msg void OnFileNew();
  afx_msg void OnFileOpen();
  afx_msg BOOL OnOpenRecentFile(UINT nID);
  afx_msg void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);
  afx_msg void OnAppExit();
  afx_msg void OnHelpFinder();
  afx_msg void OnHelp();

 protected:
  // The recent-file list of nMaxMRU entries ("Recent File List", "File%d"; none for 0) and "PreviewPages"
  // of "Settings".
  void LoadStdProfileSettings(UINT nMaxMRU = 4);
  void SaveStdProfileSettings();

  DECLARE_MESSAGE_MAP()

 private:
  // AfxWinMain ends the shell services when the run ends, while the toolkit still lives.
  friend int AfxWinMain(int argc, char** argv);
  // Ends the DDE service and deletes the templates (with their documents) and the recent-file list.
  void EndShellServices();
  void FreePrinterSelection();
  BOOL PrintDocumentFile(LPCSTR lpszFileName, CCommandLineInfo* pInfo);

  CString m_appName;
  CString m_exeName;
  CString m_profileName;
  CString m_registryKey;
  CString m_helpPath;
  int m_nWaitCursorCount = 0;
  CList<CDocTemplate*, CDocTemplate*> m_templateList;
  DWORD m_ddeInstance = 0;
  int m_nShellCmdShow = SW_SHOWNORMAL;  // the show command to use when a FileDDE start gets its command
};

CWinApp* AfxGetApp();

// The wait cursor for the life of the object.
class CWaitCursor {
 public:
  CWaitCursor() { Call(1); }
  ~CWaitCursor() { Call(-1); }
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  void Restore() { Call(0); }

 private:
  static void Call(int code) {
    if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(code);
  }
};

CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
// The module whose resources (strings, dialogs) the calling code loads by default: the program's, unless
// set otherwise.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);
// The module to load a resource from: the first of the resource search that holds it, else the resource
// module. The search is the resource module (the program's) first, then the modules of the chain of
// extension modules in the order they joined it (system modules after the others). Inside a
// CResourceModuleScope (moduleresources.h) the scope's module alone is searched. The string lookup behind
// CString::LoadString follows the same search.
HINSTANCE AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType);
void AfxPostQuitMessage(int nExitCode);

// The chain of extension modules: libraries whose resources the framework's loaders find as they find the
// program's. A library joins by initialising its module record (AfxInitExtensionModule, in its entry
// function at attach) and making a CDynLinkLibrary of it, which the chain owns from then on; terminating
// the record (at detach) takes the module's links out again. A library that does not join is never
// searched. A module that joins with a string id that the program or a module already in the chain
// defines is reported (platform::ReportFault) with the id and both modules' names; the earlier one's text
// is the one found. Thread-safe.
struct AFX_EXTENSION_MODULE {
  BOOL bInitialized = FALSE;
  HMODULE hModule = nullptr;
  HMODULE hResource = nullptr;
};
// Fills the record for the module (its own resources); FALSE for a null module. A second call for an
// initialised record does nothing.
BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule);
// Takes every link of the record's module out of the chain and deletes it. bAll is accepted for the
// framework's signature; all links of the module go either way.
void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll = FALSE);

class CDynLinkLibrary : public CCmdTarget {
  DECLARE_DYNAMIC(CDynLinkLibrary)
 public:
  // Appends the module of the record to the chain; a system module is searched after the others.
  explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem = FALSE);
  // Takes the link out of the chain.
  ~CDynLinkLibrary() override;

  HMODULE m_hModule = nullptr;
  HMODULE m_hResource = nullptr;
  BOOL m_bSystem = FALSE;
};

// Starts the toolkit on the calling thread (which becomes the UI thread) once per process, with the
// program's arguments; later calls do nothing. Restores LC_NUMERIC and LC_TIME to "C" afterwards.
BOOL AfxWinInit(int argc, char** argv);
// A program's whole run: AfxWinInit, InitApplication and InitInstance of the application object, then Run
// (or ExitInstance when InitInstance fails). Returns the exit code.
int AfxWinMain(int argc, char** argv);

namespace platform::ui {
// The modules the resource search goes through now, in order: the resource module, then (unless a
// CResourceModuleScope pins the search to it) the chain's modules, system modules last; each module once.
std::vector<HINSTANCE> ResourceSearchOrder();
// The bytes of a binary profile value kept in an ini file (two letters 'A'..'P' per byte, the low half
// first). False, with nothing kept, for a text of odd length or with another character.
bool DecodeProfileBinary(std::string_view text, std::vector<BYTE>* bytes);
}  // namespace platform::ui
