// CSigApp: TraceScope's application object. It decides the edition by the executable's name (a program
// named "glancer", in any letter case, is the browse edition Glancer), prepares the profiles, creates the
// main frame, reads the user's rights, loads the review add-ons and follows the command line; during the
// run it owns the display configuration (CAppCfg), the link state to the trend program and the queue of
// commands for it.
//
// Until the DDE service of the review program is registered, the DDE instance is 0 and the trend
// conversation null, so every send to the trend program is skipped, as after a failed registration.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/dde.h"
#include "tracescope/shell/appcfg.h"
#include "workbench/framework/kvtwinapp.h"

class CAddOnManager;
class CSigDocTemplate;

// A command for the trend program that waits in the application's queue.
struct DDECMD {
  CString strCommand;
};

class CSigApp : public CKvtWinApp {
  DECLARE_DYNAMIC(CSigApp)
 public:
  CSigApp();
  ~CSigApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;

  CAppCfg& GetAppCfg() { return m_appCfg; }
  BOOL IsBrowseEdition() const { return m_bBrowseEdition; }
  BOOL IsReadOnlyUser() const { return m_bReadOnlyUser; }
  BOOL IsClosing() const { return m_bClosing; }
  void SetClosing(BOOL closing) { m_bClosing = closing; }
  CAddOnManager* GetAddOnManager() const { return m_pAddOnManager; }
  BOOL IsElectrodeViewerAvailable() const { return m_bElectrodeViewer; }
  HCONV GetTrendConversation() const { return m_hPeerConversation; }
  void SetTrendConversation(HCONV conversation) { m_hPeerConversation = conversation; }
  HCONV GetServerConversation() const { return m_hServerConversation; }
  void SetServerConversation(HCONV conversation) { m_hServerConversation = conversation; }
  DWORD GetDdeInstance() const { return m_dwDdeInstance; }
  BOOL GetTrendLayout() const { return m_bTrendLayout; }
  void SetTrendLayout(BOOL below) { m_bTrendLayout = below; }
  // The application mode: 0 full, 1 routine EEG, 2 LTM, 3 sleep; -1 in the browse edition.
  int GetAppMode() const { return m_nAppMode; }
  // The mode of the main frame's current workspace, or the application mode when none is loaded.
  int GetCurrentMode() const;
  // The resource set of the edition and mode: document template, menu and accelerators (4, 184, 183, 182
  // or 178) and the main frame's (177 or 2).
  static UINT DocResourceFor(BOOL browse, int mode);
  static UINT FrameResourceFor(BOOL browse) { return browse ? 177 : 2; }
  // Keeps the text for a later send to the trend program; the queue is never cut.
  void QueueTrendCommand(DWORD instance, HCONV conversation, LPCSTR text);
  // Sends the text to the linked trend program; when the send fails it is queued. FALSE when queued.
  BOOL SendTrendCommand(LPCSTR text);
  // The commands waiting for the trend program, oldest first.
  const CPtrList& GetTrendQueue() const { return m_trendQueue; }

  // The document template of the edition and mode (null before the start-up made it).
  CSigDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
  // Builds the document template of the edition and mode with the review document, the trace frame and
  // the trace view, and adds it to the application.
  void AddSigDocTemplate();

  // The first time in a run: the default printer's device mode is set to landscape. Later changes of the
  // orientation by the user stay.
  void SetLandscapeOnce();

  // The entries of the file-type server for Open External's filter: per offered type "*.PAT (description)|
  // *.PAT|". Empty without a registered server and when the enumeration ended with a failing call.
  CString GetExternalFileFilter();

  // For tests: the DDE instance that a test registered itself.
  void SetDdeInstanceForTest(DWORD instance) { m_dwDdeInstance = instance; }

 protected:
  // Start-up steps 1 to 7, before the main frame: edition, profile name, first-run defaults, profile
  // versions, COM and the standard profile settings, help path.
  void PrepareProfiles();
  // The rights of the user: read-only when the rights cache "PD.Dat" exists and refuses action 17 or
  // gives no permission object.
  void ReadUserRights();
  void EmptyTrendQueue();
  // TRUE when ten or more recordings are open: message 61404 was shown.
  BOOL IsDocumentLimitReached();
  // Removes the shell's new-file entry ".SIG\\ShellNew" of the classes root; without it nothing happens.
  void RemoveShellNewKey();
  afx_msg void OnFileOpen();
  afx_msg void OnFilePrintSetup();
  afx_msg void OnAppAbout();
  afx_msg void OnFileOpenExternal();
  afx_msg void OnUpdateFileOpenExternal(CCmdUI* pCmdUI);

  CAppCfg m_appCfg;
  BOOL m_bPrinterLandscapeSet = FALSE;
  CString m_strHelpFilePath;
  CAddOnManager* m_pAddOnManager = nullptr;
  CSigDocTemplate* m_pDocTemplate = nullptr;
  CCommandLineInfo* m_pSavedCmdInfo = nullptr;
  BOOL m_bBrowseEdition = FALSE;
  BOOL m_bReadOnlyUser = FALSE;
  BOOL m_bTrendLayout = TRUE;
  BOOL m_bClosing = FALSE;
  BOOL m_bElectrodeViewer = FALSE;
  HCONV m_hPeerConversation = nullptr;
  HCONV m_hServerConversation = nullptr;
  DWORD m_dwDdeInstance = 0;
  CPtrList m_trendQueue{10};
  BOOL m_bQueueTimerArmed = FALSE;
  int m_nAppMode = 0;

 private:
  // The profile file name handed to the framework (261 bytes, as the framework's own).
  char* m_pszIniPath = nullptr;
  CKvtCommandLineInfo m_cmdInfo;

  DECLARE_MESSAGE_MAP()
};

// The application object as CSigApp (null when the program's application is another kind).
CSigApp* GetSigApp();
// TRUE while the browse edition runs (FALSE without a CSigApp).
BOOL IsBrowseEditionRunning();
// The running program's configuration; outside the program (tools, tests without an application) one set
// of defaults.
CAppCfg& GetRunningAppCfg();
