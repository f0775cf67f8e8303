// CSigApp: TraceScope's application object. It decides the edition by the executable's name (a program
// named "glancer", in any letter case, is the browse edition Glancer), prepares the profiles, creates the
// main frame, reads the user's rights, loads the review add-ons and follows the command line; during the
// run it owns the display configuration (CAppCfg), the link state to the trend program and the queue of
// commands for it.
//
// DDE: the service "Korvanta Reviewer" (registered at start-up, callback AppDdeCallback) takes the commands
// of the trend program on the topic "LivePlotting"; the program starts and links the trend program
// (StartTrendProgram) and the grid-electrode viewer (StartElectrodeViewer), each with a conversation of its
// own. Without a registered service the DDE instance is 0, and every send to a partner is skipped.
#pragma once

#include "platform/base/coll_ob.h"
#include "commons/datetime.h"
#include "platform/base/dde.h"
#include "tracescope/shell/appcfg.h"
#include "workbench/framework/kvtwinapp.h"

class CAddOnManager;
class CSigDocTemplate;

// A command for the trend program that waits in the application's queue.
struct DDECMD {
  int nTries = 50;  // tries left; one per pass of the queue
  DWORD dwInstance = 0;
  HCONV hConversation = nullptr;
  CString strCommand;
};

// The main frame's timer that sends the queued commands.
constexpr UINT_PTR kTrendQueueTimer = 1;
// At most this many commands wait; a further one is dropped.
constexpr int kMaxQueuedTrendCommands = 100;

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
  // The outgoing conversation with the grid-electrode viewer (null when it is not linked).
  HCONV GetViewerConversation() const { return m_hViewerConversation; }
  void SetViewerConversation(HCONV conversation) { m_hViewerConversation = conversation; }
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
  // Keeps the text for a later send over the conversation: only while the main window exists, at most 100
  // commands (a further one is dropped). Stops the main frame's activation timer; the first command of the
  // run starts the queue timer with 200 ms.
  void QueueTrendCommand(DWORD instance, HCONV conversation, LPCSTR text);
  // One pass over the queue from the front: a command that is acknowledged leaves the queue; the first one
  // that is not loses a try (and leaves after its 50th) and ends the pass, so the order holds.
  void SendQueuedTrendCommands();
  // Sends the text to the linked trend program; when the send fails it is queued. FALSE when queued.
  BOOL SendTrendCommand(LPCSTR text);
  // The shell's DDE commands: the framework's, then "[tile] " and "[openAt("path","time")]". TRUE when
  // handled.
  BOOL OnDDECommand(LPSTR lpszCommand) override;
  // Opens the recording with the view's time cursor at the time (the nearest section edge when the time
  // lies between sections; the start, after message 5141, when the recording has no section). Null when
  // the recording cannot be opened.
  CDocument* OpenDocumentAt(LPCSTR path, const CSDateTime& time);
  // The folder of the partner programs: the program folder (tests name another).
  CString GetProgramFolder() const;
  void SetProgramFolderForTest(LPCSTR folder) { m_strProgramFolderForTest = folder ? folder : ""; }
  // The commands waiting for the trend program, oldest first.
  const CPtrList& GetTrendQueue() const { return m_trendQueue; }

  // The document template of the edition and mode (null before the start-up made it).
  CSigDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
  // Builds the document template of the edition and mode with the review document, the trace frame and
  // the trace view, and adds it to the application.
  void AddSigDocTemplate();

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
  // Moves the first view's time cursor of the opened recording to the time (OpenDocumentAt).
  void PlaceCursorAtTime(CDocument* document, const CSDateTime& time);
  // Shows the main window as for the shell's open; with tile, in the lower half of the desktop.
  void ShowForShellOpen(BOOL tile);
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
  HCONV m_hViewerConversation = nullptr;
  CPtrList m_trendQueue{10};
  BOOL m_bQueueTimerArmed = FALSE;
  int m_nAppMode = 0;
  // Set once the configuration was read at start-up; only then does the exit write it back.
  BOOL m_bAppCfgLoaded = FALSE;

 private:
  // The profile file name handed to the framework (261 bytes, as the framework's own).
  char* m_pszIniPath = nullptr;
  CKvtCommandLineInfo m_cmdInfo;
  // The show command of a start for the shell's DDE command (the framework hides the window until then).
  int m_nDdeStartShow = -1;
  CString m_strProgramFolderForTest;

  DECLARE_MESSAGE_MAP()
};

// The callback of the service "Korvanta Reviewer": connections on "LivePlotting" only; executes of the
// trend program's server conversation under 500 bytes go to OnTrendCommand.
HDDEDATA CALLBACK AppDdeCallback(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                                 ULONG_PTR data1, ULONG_PTR data2);
// One command of the trend program: "<LPPLACEMENT>", "<LPMOVECURSOR>", "<LPACTIVATE>" or "<LPCLOSE>" with
// its argument text; anything else is ignored.
void OnTrendCommand(LPCSTR text);
// Connects to the trend program ("Live Plotting", topic "Korvanta Reviewer"; the browse edition's program
// is Skimview), started from the program folder with the argument text when it does not answer, and keeps
// the conversation (null when it cannot be reached). Nothing starts when a quoted value of the argument
// text holds a quotation mark.
void StartTrendProgram(LPCSTR arguments);
// The same for the grid-electrode viewer ("Korvanta Orvelle"); its conversation is kept apart from the
// trend program's (CSigApp::GetViewerConversation).
void StartElectrodeViewer(LPCSTR arguments);
// TRUE when the text, whose format quotes `values` values, holds exactly their 2 * values quotation marks:
// the trend program's texts have no escape, so a value with a quotation mark would end early and let the
// rest of it stand for further values. Every text with quoted values for the trend program is checked.
BOOL HasSoundQuotedValues(LPCSTR text, int values);

// The parts of a received trend command: the name between "<" and ">" (at most 49 characters) and the
// argument text after it. FALSE for a text that does not start with "<", a longer name, or no ">".
BOOL SplitTrendCommand(LPCSTR text, CString& name, CString& arguments);
// The decimal fields of a placement or close text ("a,b,c#"), each cut to a whole number: `count` fields
// separated by commas, the last ended by "#" (or the end). FALSE for a field over 49 characters, an empty
// first field, too few fields, or a value beyond the int range.
BOOL ParseTrendFields(LPCSTR text, int count, int* values);
// The parts of the shell's "[tile] [openAt("path","time")]" (texts of at most 4096 bytes, a path of at
// most MAX_PATH characters, a time text of at most 64); FALSE when it is not of that form or the time does
// not parse.
BOOL ParseOpenAtCommand(LPCSTR text, BOOL& tile, CString& path, CSDateTime& time);

// The application object as CSigApp (null when the program's application is another kind).
CSigApp* GetSigApp();
// TRUE while the browse edition runs (FALSE without a CSigApp).
BOOL IsBrowseEditionRunning();
// The running program's configuration; outside the program (tools, tests without an application) one set
// of defaults.
CAppCfg& GetRunningAppCfg();
