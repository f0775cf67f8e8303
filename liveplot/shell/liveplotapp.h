// CLivePlotApp: the trend program's application object. The program is started in one of four ways: by the
// acquisition program (observer mode), by the review program (reviewer mode), by a person with one
// recording to open directly ("/D:"), or on its own (plain start); the two last are independent use. The
// browse edition Skimview is the same program under that name (without regard to case); started without
// arguments it ends at once.
//
// The start reads the profile (the user folder + the program's ini name, version 1.0), puts the program's
// colour, file and print dialogs (lpcommondialogs.h) and the workspace's graph dialogs (graphdialogentries.h) into
// the workspace code's dialog registry, creates the document
// template on resource 129 (CLivePlotDoc, CChildFrame, CLivePlotView) and the main frame on resource 128,
// and follows its command line (commandline.h): the direct open restores the main window from the profile,
// opens the recording in a new document (61498 "SIG Datei kann nicht geoeffnet werden!" when it cannot,
// and the program stays open without a document) and applies the workspace named by "Last Open"/"File
// Name" (an empty name, or one that cannot be read, gives the standard workspace); the plain start
// restores the main window and opens nothing. At the end the active workspace's name goes to "Last Open".
// The start also installs the forwarding of the graphs' alarms to the recorder as the modules' alarm sink.
//
// The menu's commands without a document (liveplotappcmds.cpp): "Oeffnen..." opens a recording the same way
// as the direct open (with Shift and Ctrl held a live one chosen in the connect dialog), a recording
// already open activates its frame instead, and a stored one joins the recent-file list of 4 entries,
// whose entries open their recording the same way; the printer set-up, the about box and the exit.
//
// Beside a peer program (observer "/O:", reviewer "/V") the start registers the DDE service "Live Plotting",
// connects to the peer's service, opens the peer's recording and workspace, and places the stripped frame
// as the command line says; the peer's commands are queued by the DDE callback and run by the dispatcher on
// the main thread. The way of starting is the
// process's, answered without an application object (a workspace or document used on its own, as in the
// tests) as independent use; tests set it through the setters below. Main thread only, but the object
// tracker, which is thread-safe.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "liveplot/modules/modulealarm.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/dde.h"
#include "platform/base/types.h"
#include "platform/ui/windowplace.h"
#include "workbench/framework/kvtwinapp.h"

namespace lpdialogs {
class CommonDialogEntries;
}
class CLivePlotDoc;
class CMainFrame;
class CMultiDocTemplate;
class CObjTracker;

// The DDE callback of the program's instance (main thread): the single-conversation filter, the topics
// "Korvanta Observer" and "Korvanta Reviewer", and the queue of the peer's executes.
HDDEDATA CALLBACK LivePlotDdeCallback(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                                      ULONG_PTR data1, ULONG_PTR data2);

// The step of the top-level window enumeration that looks for the recorder's main window: a window whose
// title holds "Kaltwinde Rekorder" (string 60135) in its first 31 characters ends the enumeration, and
// *(BOOL*)lParam is set.
BOOL FindRecorderWindowProc(HWND hWnd, LPARAM lParam);

class CLivePlotApp : public CKvtWinApp {
  DECLARE_DYNAMIC(CLivePlotApp)

 public:
  // The resources of the main frame and of the document template.
  static constexpr UINT kFrameResource = 128;
  static constexpr UINT kDocumentResource = 129;

  CLivePlotApp();
  ~CLivePlotApp() override;

  // Started by the acquisition program.
  static BOOL IsObserverMode();
  // Started by the review program.
  static BOOL IsReviewerMode();
  // The browse edition Skimview.
  static BOOL IsBrowseMode();
  // The graph list dialog is to open at the first view update (set by the observer start).
  static BOOL IsAddRemoveAtStart();
  // Tests only: the way of starting (both FALSE: independent use), the edition and the dialog at start.
  static void SetStartModesForTesting(BOOL observer, BOOL reviewer);
  static void SetBrowseModeForTesting(BOOL browse);
  static void SetAddRemoveAtStartForTesting(BOOL open);
  // The peer program has hidden the workspace frames. The peer link sets it; FALSE without one.
  static BOOL IsWorkspaceHidden();
  static void SetWorkspaceHiddenForTesting(BOOL hidden);

  // The running program's application object, or null.
  static CLivePlotApp* Get();
  // The program's profile: the user folder + the program's ini name.
  static CString GetProfilePath();
  // The documents' tracker (remote commands and completions ask it whether a document is still open).
  static CObjTracker* GetObjTracker();
  // TRUE while the document is tracked and not closed; `otherwise` when it is not tracked.
  static BOOL IsDocumentAlive(const void* document, BOOL otherwise);

  BOOL InitInstance() override;
  // The DDE link closed; status 1 after a start that failed (the observer's recording could not be opened,
  // the main frame could not be loaded).
  int ExitInstance() override;
  // The framework's pass over the documents; then, in independent use, the active workspace of the active
  // child frame's document ("" without one) as "Last Open"/"File Name".
  BOOL SaveAllModified() override;

  // The start with this command line (InitInstance passes platform::ArgumentTextAsGiven). TRUE when the
  // program is to run.
  BOOL Start(const CString& commandLine);
  // The command line's direct open: the flag and the recording.
  BOOL IsDirectOpen() const { return m_bDirectOpen; }
  CString GetDirectOpenPath() const { return m_strDirectOpenPath; }
  // The document the start created (null after its recording failed to open).
  CLivePlotDoc* GetCurrentDocument() const { return m_pCurrentDocument; }
  // The document of the main frame's active child frame, or null.
  CLivePlotDoc* GetActiveDocument() const;
  CMultiDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

  // The modal dialog now open that the remote window commands may have to close (0 when none): each such
  // dialog records itself while open and clears the record however it ends. Process-wide, so that a dialog
  // used without an application object records itself all the same.
  static void SetOpenDialog(HWND dialog);
  static HWND GetOpenDialog();
  // The colour dialog now open (0 when none), recorded the same way in a slot of its own.
  static void SetOpenColorDialog(HWND dialog);
  static HWND GetOpenColorDialog();
  // The program's own message box now open (caption 61473), sought among this process's top-level windows
  // only: a box of another program of the user with the same caption is not this program's. Null when none.
  static HWND FindProgramMessageBox();
  // The modal windows of the program: a print preview in the main frame, the recorded dialog, the recorded
  // colour dialog and the program's message boxes. Without `close`: TRUE when one of them is open. With it:
  // the preview is closed by its close command, the others are sent WM_CLOSE, and the answer is FALSE.
  // Without a main window (before the start made it, or without an application) always TRUE.
  static BOOL CloseModalWindows(BOOL close);
  // Before a graph list is loaded, edited or saved: TRUE when the user may. The browse edition may; a
  // pending log-on failure (the log-on status text) is shown once, with the caption 61473 and the error
  // icon, and refuses; otherwise the catalogue's rights of the user decide action 47 (no rights object
  // refuses), and a refusal says so (41412). The rights decide what the program offers; the catalogue's
  // database enforces what may change in it.
  static BOOL CheckGraphListRights();
  // The text of the last failed log-on, which the main frame fills and the rights check shows once (at
  // most 255 characters are kept; empty: none).
  void SetLogonStatusText(const CString& text);
  CString GetLogonStatusText() const { return m_szStatusText; }
  // The folder last chosen in a SIG-file browse dialog of this run (empty at start).
  static void SetLastSigFolder(const CString& folder);
  static CString GetLastSigFolder();

  // A graph's alarm that started (the modules' alarm sink, installed by the start): in observer mode, when
  // the active child frame's document (if there is one) has its /Y: flag set and the alarm's workspace is
  // its active one (exact name), the text with its terminating zero goes to the recorder's main window as
  // WM_COPYDATA with the data identifier 44419 and the main window as wParam. Without a recorder window
  // nothing is sent and nothing is reported.
  static void SendAlarmToRecorder(const CString& text, const CString& workspace);
  // The alarm path keeps no log file: writes nothing.
  static void WriteAlarmLog(const CString& text);
  // The data identifier of an alarm to the recorder.
  static constexpr ULONG_PTR kAlarmDataId = 44419;

  // The recordings opened by a document of this run, in order; compared with case.
  void AddOpenRecording(const CString& path);
  void RemoveOpenRecording(const CString& path);
  BOOL IsRecordingOpen(const CString& path) const;

  // The command line the start follows; the main frame reads its layout switches from it.
  CString GetCommandLineText() const { return m_strCommandLine; }
  // The DDE instance of a peer start (0 in independent use) and the program's own conversation with its
  // peer (0 when none, or after a disconnect), which every notice to the peer goes over.
  static DWORD GetDdeInstance();
  static HCONV GetDdeConversation();
  static void SetDdeConversation(HCONV conversation);
  // The conversation the peer opened on the program's service "Live Plotting" (0 until it connected).
  static void SetServerConversation(HCONV conversation);
  static HCONV GetServerConversation();
  // Tests link the program to a partner of their own.
  static void SetDdeLinkForTesting(DWORD instance, HCONV conversation);

  // One command of the peer waiting for its turn: its number and its text as received.
  struct DDECommand {
    int number = 0;
    std::string text;
  };
  // Queues the text of an execute (the callback does, on the main thread) and posts its number with
  // WM_USER+2 to the main window. FALSE for a text the queue refuses (500 bytes or more).
  BOOL QueueRemoteCommand(const unsigned char* data, size_t size);
  // WM_USER+2: the queued commands up to this number, from the head, each as its turn comes; timer 3 of
  // the main frame (number -1) takes up again what waited. A document, workspace or ICU command waits at
  // the head while a modal loop runs (those that close the modal windows first close them once), and
  // every later command waits behind it; a number that is not queued does nothing. The text of a command
  // that ran is wiped.
  void RunRemoteCommand(int number);
  // The queued commands, oldest first.
  const std::deque<DDECommand>& GetCommandQueue() const { return m_commandQueue; }
  // Runs one command text: "<" NAME ">" ARGUMENTS; a text that does not read so, or an unknown name, does
  // nothing. OBS names work in reviewer mode and REV names in observer mode.
  void ExecuteRemoteCommand(const char* text);
  // The handler of a command name. The dispatcher hands it the argument text; OBSCLOSE and REVCLOSE post
  // WM_CLOSE to the main window by themselves. A name without a handler is ignored as unknown.
  using RemoteHandler = std::function<void(CLivePlotApp& app, const CString& arguments)>;
  static void SetRemoteHandler(const char* name, RemoteHandler handler);
  // ---- The peer's window and ICU commands (remotewindowcmds.cpp) ----------------------------------------------
  // The window commands' names reach the main frame's operations (mainfrm.h); without a main frame they do
  // nothing. The four ICU commands work on the active document (OBSICUVIEW on the current one) and do
  // nothing of theirs without one.
  //
  // OBSICUCHANGEMODE ("mode,show,top,left,bottom,right,view,user,password,domain#"; a text with fewer than
  // seven fields, or a field of more than 49 characters, is ignored): mode 1 goes back to
  // the identity the program started with and forgets a failed log-on's text; another mode with a user and
  // a domain logs that user on for the catalogue's rights (a failure's text waits for the next rights check,
  // and the identity stays). Then the frame's ICU view or plain view, and large fonts for mode 1.
  void ObsIcuChangeMode(const CString& arguments);
  // OBSICUVIEW ("view"): the ICU view number for the current document while the frame shows the ICU view.
  void ObsIcuView(const CString& arguments);
  // OBSICUSENDWKSP: the ICU local workspace file deleted while the standard workspace is active, else
  // written from the active workspace.
  void ObsIcuSendWorkspace();
  // OBSICURECEIVEWKSP ("view"): after 100 ms the ICU local workspace file in the view given, or, without the
  // file, no workspace and the frame hidden for the peer.
  void ObsIcuReceiveWorkspace(const CString& arguments);
  // The user logged on for the catalogue's rights (the process's rights object takes the identity);
  // FALSE, with the rights model's status text as the log-on status text, when that fails.
  BOOL LogOnUser(const CString& user, const CString& password, const CString& domain);

  // The placement record of the command line ("/S:" with its chain); FALSE without one.
  BOOL GetStartPlacement(WINDOWPLACEMENT* placement) const;

  // The log-on of the recorder's user, taken from the observer's command line and used once by the main
  // frame's parent-process message: user, password and domain (all empty when the user text is).
  void SetLogonTexts(const CString& user, const CString& password, const CString& domain);
  CString GetLogonUser() const { return m_strLogonUser; }
  CString GetLogonPassword() const { return m_strLogonPassword; }
  CString GetLogonDomain() const { return m_strLogonDomain; }
  // The three texts overwritten and emptied.
  void WipeLogonTexts();

 protected:
  // "Oeffnen..." (32958): a stored recording chosen in the file dialog, or, with Shift and Ctrl held, a
  // live one in the connect dialog.
  afx_msg void OnOpenRecording();
  afx_msg void OnUpdateOpenRecording(CCmdUI* pCmdUI);
  // The recent-file entries 57616 to 57619.
  afx_msg BOOL OnOpenRecentFile(UINT nID);
  // "Druckereinrichtung..." (32952): the landscape default once, then the printer set-up.
  afx_msg void OnPrintSetup();
  // "Beenden" (57665): the program's message box closed and the active workspace's alarms cleared for the
  // recorder, then the framework's exit.
  afx_msg void OnExitProgram();
  // "&Ueber LivePlot..." (57664).
  afx_msg void OnAppAbout();
  DECLARE_MESSAGE_MAP()

 private:
  // The profile path and its version; the standard profile settings.
  void PrepareProfile();
  // The start paths of independent use.
  BOOL StartDirectOpen();
  void StartPlain();
  // The peer starts: the DDE service and the connection to the peer's service; the observer's and the
  // reviewer's start paths.
  void StartLink(const char* peerService);
  BOOL StartObserver();
  void StartReviewer();
  // The command line's placement given to the main frame, repainted, its menu off.
  void PlaceFrame();
  // A message with the program's caption and the error icon over the owner.
  static void ShowError(HWND owner, UINT textId);
  // A recording opened in a new document: the path given, recorded as open and opened; on failure the
  // message over the owner (none when null) and the document closed (null).
  CLivePlotDoc* OpenRecording(const CString& path, HWND owner);
  // The same over the main window; then the live mode and the workspace of "Last Open"/"File Name".
  CLivePlotDoc* OpenRecordingDocument(const CString& path, BOOL live, CString* workspace);
  // The workspace of "Last Open"/"File Name" (the standard workspace when that is empty or cannot be
  // opened), whose name goes to *workspace.
  void OpenLastWorkspace(CLivePlotDoc* document, CString* workspace);
  // The document of the first template that has the recording: its child frame activated. FALSE when none.
  BOOL ActivateRecording(const CString& path);

  CMultiDocTemplate* m_pDocTemplate = nullptr;
  CLivePlotDoc* m_pCurrentDocument = nullptr;
  BOOL m_bDirectOpen = FALSE;
  CString m_strDirectOpenPath;
  CStringArray m_openRecordings;
  char m_szStatusText[256] = {};
  // The alarm sink the start replaced, put back at the end.
  ModuleAlarmSink m_previousAlarmSink;
  BOOL m_bAlarmSinkInstalled = FALSE;
  // The program's colour, file and print dialogs in the workspace code's dialog registry, from the start
  // on; the entries they replaced come back at the end.
  std::unique_ptr<lpdialogs::CommonDialogEntries> m_pCommonDialogs;
  char* m_pszProfilePath = nullptr;
  CString m_strCommandLine;
  // The window and ICU commands' handlers, given to the dispatcher by the constructor.
  static void InstallWindowAndIcuHandlers();
  // The start's readings of its command line.
  CString m_strSigPath;
  CString m_strWorkspacePath;
  BOOL m_bIcuView = FALSE;
  BOOL m_bYFlag = TRUE;
  BOOL m_bPlacementGiven = FALSE;
  WINDOWPLACEMENT m_placement = {};
  std::deque<DDECommand> m_commandQueue;
  int m_nNextCommand = 0;
  // The head command's modal windows were closed once already.
  BOOL m_bHeadClosedModal = FALSE;
  // The start failed: the program ends with status 1.
  BOOL m_bStartFailed = FALSE;
  CString m_strLogonUser;
  CString m_strLogonPassword;
  CString m_strLogonDomain;

 public:
  // Started for an ICU station (observer mode with another mode word than the recorder's own). FALSE
  // until the peer link reads the mode word.
  static BOOL IsICUMode();
  static void SetICUModeForTesting(BOOL icu);

  // ---- The peer's document and workspace commands (liveplotappremote.cpp) -----------------------------------
  // The recording to show, its workspace and the window's place beside the peer. Each handler takes the
  // argument text as the dispatcher hands it on; the dispatcher has closed the program's modal windows
  // first where the command asks for it, and runs none of these while a modal loop is active. A recording
  // is found among the documents by its exact path, or opened in a new document (its frame the active
  // child); one that cannot be opened shows 61498 without an owner and leaves no document and no entry in
  // the list of open recordings behind. Workspace paths hold a backslash before the name; a name alone is
  // "EMPTY" (no workspace) or a workspace that cannot be opened (the standard workspace). A command that
  // names a recording no document shows, or comes without a document, skips what it would do to it. A text
  // that lacks what the command reads (the recording's "/F:" or its quoted values, whole) is ignored.
  void ObsOpenDocument(const CString& arguments);
  void ObsOpenDocumentRestart(const CString& arguments);
  void ObsDocumentChange(const CString& arguments);
  void ObsCloseDocument(const CString& arguments);
  void ObsShow(const CString& arguments);
  void ObsHide(const CString& arguments);
  void ObsMoveCursor(const CString& arguments);
  void RevOpenDocument(const CString& arguments);
  void RevDocumentChange(const CString& arguments);
  void RevCloseDocument(const CString& arguments);
  void RevShow(const CString& arguments);
  void RevHide(const CString& arguments);
  void RevMoveCursor(const CString& arguments);
  void RevCreateReport(const CString& arguments);
  void ObsApplyWorkspace(const CString& arguments);
  void RevApplyWorkspace(const CString& arguments);
  void ObsDeleteWorkspace(const CString& arguments);
  void RevDeleteWorkspace(const CString& arguments);
  void ObsRenameWorkspace(const CString& arguments);
  void RevRenameWorkspace(const CString& arguments);
  void ObsCloseWorkspaces(const CString& arguments);
  // The handlers above, OBSSAVEWKSP and REVSAVEWKSP (the active document's saves with the whole text) as
  // the dispatcher's handlers of their names. Every application object does it when it is made.
  static void RegisterDocumentCommands();
  // OBSSHOW, REVSHOW and REVCREATEREPORT are ignored while one of the same name runs: TRUE for such a name
  // now. The queue asks when the command's turn comes, before it waits for a modal loop.
  BOOL IsCommandBusy(const std::string& name) const;
  // The names of the last OBSCLOSEWKSPS.
  const std::vector<CString>& GetWorkspaceNames() const { return m_workspaceNames; }
  // A document is going: the current document forgets it (the document's destructor tells).
  void ForgetDocument(const CLivePlotDoc* document);
  static void SetWorkspaceHidden(BOOL hidden);
  // The observer and ICU-mode flags as OBSOPENDOC reads them again from the program's command line.
  static void SetObserverModes(BOOL observer, BOOL icu);

 private:
  // The order of a new document's steps, by handler: the live flag before the open (OBSOPENDOC), after it
  // and TRUE (the other observer commands), after it and FALSE (the reviewer's).
  enum class OpenOrder { kLiveFirst, kObserver, kReviewer };
  // The first document of the template that shows the recording (exact path), or null.
  CLivePlotDoc* FindRecordingDocument(const CString& path) const;
  // The recording's document, its frame activated when `activate`; or a new one, `beforeOpen` run on it
  // before its path is given. Null when the open failed (after its message) or no child frame is active.
  CLivePlotDoc* FindOrOpenDocument(const CString& path, OpenOrder order, BOOL activate,
                                   const std::function<void(CLivePlotDoc*)>& beforeOpen = nullptr);
  // The named workspace, or the standard workspace when it cannot be opened; a workspace without a file
  // is one that cannot be opened, and needs no message. TRUE when the named one opened.
  BOOL OpenWorkspaceOrStandard(CLivePlotDoc* document, const CString& name);
  // A new document whose recording could not be opened: the message, the document closed, its entry gone.
  void DropUnopened(CLivePlotDoc* document, const CString& path);
  void ActivateDocumentFrame(CLivePlotDoc* document);
  // The close commands' recording (the first quoted value) and its document; null without a main window,
  // without an active child frame, or when no document shows it.
  CLivePlotDoc* ClosedDocument(const CString& arguments, CString* sig) const;
  // Every document's frame shown with the command (SW_HIDE, SW_SHOW, SW_SHOWMAXIMIZED).
  void ShowDocumentFrames(int show);
  // Every frame hidden, the document's views told (hint 2) and the workspaces marked hidden.
  void HideWorkspaceFrames(CLivePlotDoc* document);
  void TakeMenuOff();
  CMainFrame* PeerFrame() const;

  std::vector<CString> m_workspaceNames;
  BOOL m_bReportBusy = FALSE;
};
