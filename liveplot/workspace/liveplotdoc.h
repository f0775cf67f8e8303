// CLivePlotDoc: the trend program's document. It follows one recording through its accessor
// (sigfilemanager.h) and holds the open workspaces (lpworkspace.h) in the order they were opened; the one
// named by the active workspace name is shown in the document's view (liveplotview.h). A calculation pass
// lets every workspace take its next refresh step; the document also names the files of workspaces and
// graph lists, which depend on how the program was started (liveplotapp.h).
//
// Paths (the user folder is KvtGetUserPath's, ending with a backslash):
//   workspace "RestartWorkspace"  user folder + "LivePlot\Workspace\Observer\RestartWorkspace.lpw", always;
//   other workspaces              observer mode: the workspace folder + name + ".lpw"; reviewer mode: user
//                                 folder + "LivePlot\Workspace\Reviewer\" + name + ".lpw"; otherwise user
//                                 folder + "LivePlot\Workspace\Independent\" + name + ".lpw";
//   graph lists                   the graph-list folder + name + ".glf".
// An observer's folders come from the workspace folder the acquisition program names (it ends with
// "LivePlot\Workspace\Observer\"): its graph-list folder is that folder less its last two folder names,
// followed by "GraphList\", and its root (under which the folders are made) the folder less its last
// three; a cut never reaches into the drive or the first separator, whatever the folder holds.
//
// Refresh. The view's timer 3 ticks (OnRefreshTimer): the timer is stopped and one calculation pass starts
// on the calculation thread (RunCalculationPass), which posts WM_USER+1 to the main frame when it ends; the
// main frame hands it back (OnCalculationDone), and the document starts the timer again with the period the
// workspaces chose while one of them has not caught up (a stored recording worked through stays idle until
// a command restarts the timer). Commands that change workspaces bracket their work with SuspendRefresh
// and ResumeRefresh. The document owns the thread's handle and joins it; a completion that arrives after
// the document closed is dropped through the application's object tracker, which the document joins when
// made and leaves, closed, when destroyed.
//
// A live recording (one the acquisition program still writes) is read again whenever every workspace has
// caught up: the pass's follow-up closes the accessor (state 0) and keeps the timer going; the next tick sets
// state 2, starts the background open (OpenSigFileThread, below normal priority, joined through its handle)
// and ticks again 10 ms later; ticks do nothing while the state is 2; the first tick after the open takes the
// graphs that the re-read recording no longer suits off every workspace and then runs the pass. Whatever
// opens the recording on the main thread (a workspace opened, a calculation prepared) and SuspendRefresh
// first wait while a background open runs, in steps of 50 ms (Sleep), as the close does, so that no two
// opens of the accessor overlap.
//
// Closing in independent use asks 61500 "Standard-Arbeitsbereich wurde geändert. Wollen Sie die Änderungen
// speichern?" when the default workspace is modified (Yes saves it under the name the save-as dialog gives)
// and then 61469 "Wollen Sie den Arbeitsbereich speichern?" when a workspace with a name of its own is
// modified: Yes saves them, No saves nothing; Cancel of either keeps the document open and refreshing. Started by the acquisition or the review program, the close asks nothing, clears the active
// workspace's alarms with the recorder and saves nothing. An ICU station's document deletes the copy of its
// workspace when it closes and writes it again whenever a workspace opens (see SaveIcuLocalWorkspace).
//
// Commands (liveplotdoccmds.cpp). The document handles the commands of its menu (resource 129), of the
// toolbars and of the view's context menu, each with its update handler: most act on the active workspace
// (without one they do nothing, and an update handler leaves its item as it was); those that change graphs,
// the time scale or the recording stop the refresh and wait for a running pass, then restart it after 5 ms
// (unless the document began to close meanwhile). The report command creates the catalogue report of the
// recording, with a picture of the active workspace's trends when it has trend graphs: an enhanced metafile
// "<recording>_SG.emf" in "ReportManager\Temp" of the library folder (KvtGetModuleDir) where the program
// folder can be written, else of the user root that Bedrock gives an installed program, so that an
// installed program's reports have their picture too. An older picture of that name is replaced; a folder
// that cannot be made drops the picture only.
//
// Threads. The document's own operations run on the main thread, RunCalculationPass on the calculation
// thread and OpenSigFile also on the background open thread; the stop request and the accessor's state are
// the fields that the threads share while they run. Failed preconditions are
// reported with KvtDumpStack and KvtAssert under the source name "LivePlotDoc".
#pragma once

#include <atomic>

#include "liveplot/graphs/graphlinks.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/docview.h"

class CSigFileManager;
class CLivePlotView;
class CWinThread;
class CCmdUI;
class CMenu;

class CLivePlotDoc : public CDocument, public IGraphDocument {
  DECLARE_DYNCREATE(CLivePlotDoc)

 public:
  // The message the pass posts to the main frame when it ends (lParam: the document).
  static constexpr UINT kCalculationDone = WM_USER + 1;

  // The refresh timer of the view.
  static constexpr UINT_PTR kRefreshTimer = 3;

  // Joins the object tracker.
  CLivePlotDoc();
  // Joins a calculation thread that still runs, deletes the workspaces and the accessor and tells the tracker.
  ~CLivePlotDoc() override;
  CLivePlotDoc(const CLivePlotDoc&) = delete;
  CLivePlotDoc& operator=(const CLivePlotDoc&) = delete;

  // One open document more for the main frame.
  BOOL OnNewDocument() override;
  // Stops the refresh and closes (asking about modified workspaces in independent use, see above).
  void OnCloseDocument() override;
  // The logical name of the recording, its volume, its drive in brackets and the active workspace, parted by
  // two blanks (empty in observer mode); unchanged without an accessor. The argument is not used.
  void SetTitle(LPCSTR title) override;

  // ---- Recording ------------------------------------------------------------------------------------------

  // The recording's .SIG file; it must not be empty.
  void SetSigFilePath(const CString& path);
  CString GetSigFilePath() const { return m_strSigFilePath; }
  void SetLiveMode(BOOL live) { m_bLiveMode = live; }
  BOOL IsLiveMode() const { return m_bLiveMode; }
  // Opens the recording in the accessor (made on the first call); 1 on success, 0 without a path or when
  // the open fails. Sets the recording hours. An accessor that cannot be made ends the program with exit
  // status 1, after the main frame's close notice to the peer program.
  BOOL OpenSigFile();
  // Null before the first open.
  CSigFileManager* GetSigFileManager() const { return m_pSigFileManager; }
  // The accessor's patient line for print headers (empty without an accessor).
  CString GetPatientText() const;
  // Returns once no background open runs: waits while the accessor's state is 2, 50 ms at a time, and
  // joins the thread.
  void WaitForBackgroundOpen();
  // (Seconds present at the last open + 2) / 3600.
  float GetRecordingHours() const { return m_fRecordingHours; }
  void SetIcuMode(BOOL icu) { m_bIcuMode = icu; }
  BOOL IsIcuMode() const { return m_bIcuMode; }

  // ---- Workspaces -----------------------------------------------------------------------------------------

  // The first workspace of that name (exact comparison), or null.
  CLPWorkspace* FindWorkspace(const CString& name) const;
  // The workspace shown in the view, null when it is not open.
  CLPWorkspace* GetActiveWorkspace() override;
  BOOL IsWorkspaceOpen(const CString& name) const { return FindWorkspace(name) != nullptr; }
  CString GetActiveWorkspaceName() const { return m_strActiveWorkspace; }
  // Stores the name and notifies the views with hint 5 (the title).
  void SetActiveWorkspaceName(const CString& name);
  // The name made active (hint 5) and the refresh started 5 ms later.
  void ActivateWorkspace(const CString& name);
  int GetNumWorkspaces() const { return m_nNumWorkspaces; }
  // The workspace at that list position; a position at or beyond the count is reported and answers null.
  CLPWorkspace* GetWorkspace(int index) const;
  // CLPWorkspace::Save, a failure shown over the main window with its file error's text; FALSE then, and
  // the workspace keeps its changes, still marked modified.
  BOOL SaveTelling(CLPWorkspace* workspace);
  // The count of saved workspace files that the child frame's workspace menu lists.
  void SetNumSavedWorkspaces(int count) { m_nNumSavedWorkspaces = count; }
  int GetNumSavedWorkspaces() const { return m_nNumSavedWorkspaces; }
  // Appends the workspace (the document's from now on).
  void AddWorkspace(CLPWorkspace* workspace);
  // Makes and loads the workspace of that name and makes it the active one; 0 (the list as it was) when it
  // cannot be made or read, or a live recording cannot be opened.
  BOOL OpenWorkspace(const CString& name);
  void SetWorkspaceFolder(const CString& folder) { m_strWorkspaceFolder = folder; }
  CString GetWorkspaceFolder() const { return m_strWorkspaceFolder; }
  // The files of a workspace and of a graph list of that name, and the folders they lie in.
  CString GetWorkspacePath(const CString& name) const;
  CString GetGraphListPath(const CString& name) const;
  CString GetGraphListFolder() const;
  // The folder under which an observer's "LivePlot\Workspace\Observer" lies.
  CString GetObserverRootFolder() const;
  // The folder (with its last separator) and the name after it; the path must hold a separator.
  static void SplitPath(const CString& path, CString& folder, CString& name);
  // The index of the path's last separator ("\" or "/", both separate the platform's paths), -1 without one.
  static int LastSeparator(const CString& path);
  // The file that a save under a chosen path writes: its file name cut before its first occurrence of the
  // extension (".txt", exact, with case), then the extension. The folders are kept as they are.
  static CString WithExtension(const CString& chosen, const CString& extension);

  // ---- Refresh --------------------------------------------------------------------------------------------

  // A tick of the view's timer 3: the timer stops and a calculation pass starts (nothing after a stop request).
  void OnRefreshTimer();
  // The end of a pass, from the main frame: alarms and layout of every workspace, then the timer again while
  // a workspace has not caught up.
  void OnCalculationDone();
  // The first view's timer 3 with that period, and stopped.
  void StartRefreshTimer(int milliseconds);
  void StopRefreshTimer();
  BOOL IsRefreshTimerRunning() const { return m_bTimerRunning; }
  int GetNextPeriod() const { return m_nNextPeriod; }
  void SetCommandActive(BOOL active) { m_bCommandActive = active; }
  // The timer stopped and the running pass waited for; resumed with a tick 5 ms later.
  void SuspendRefresh();
  void ResumeRefresh();
  // The stop request, and every workspace's closing mark.
  void RequestStop();
  void SetCalculating(BOOL calculating) { m_bCalculating.store(calculating); }

  // One pass on the calculation thread: every workspace's refresh step in list order, then the completion
  // posted to the main frame window; nothing is posted when the stop request is (or becomes) set.
  void RunCalculationPass(HWND mainFrame);
  BOOL IsStopRequested() const { return m_bStopRequest.load(); }
  BOOL IsCalculating() const { return m_bCalculating.load(); }
  // Tests only: the stop request the document sets when it closes.
  void SetStopRequestForTesting(BOOL stop) { m_bStopRequest.store(stop); }
  // Whether a calculation thread was started and not yet joined.
  BOOL HasCalculationThread() const { return m_pCalculationThread != nullptr; }
  // Whether a background open was started and its workspaces are still to be checked against the re-read
  // recording (the first tick after the open does it).
  BOOL IsReopened() const { return m_bReopened; }

  // The first view, or null.
  CLivePlotView* GetFirstView() const;

  // ---- Views ----------------------------------------------------------------------------------------------

  // Nothing without a view or an active workspace. Hints 1 and 2 enable and disable the bars of the main
  // frame's active child frame, hint 3 arranges the active workspace's graphs, hint 5 sets the title; then
  // every view's update with the hint.
  virtual void NotifyViews(CView* sender, LPARAM hint, CObject* object);

  // ---- Commands (liveplotdoccmds.cpp) ----------------------------------------------------------------------

  // The view's auto-refresh timer.
  static constexpr UINT_PTR kAutoRefreshTimer = 10;
  // The first view's timer 10 with that period (the shell's auto-refresh interval).
  void StartAutoRefreshTimer(int milliseconds);
  // A tick of timer 10: the refresh-trends command without its question, unless a modal window is open.
  void OnAutoRefresh();
  // The candidate of that name placed at the view's point, and the named graph taken out of its list, each
  // inside the refresh protocol.
  void InsertGraph(BOOL digital, int x, int y, const CString& name);
  void RemoveGraph(const CString& name);
  // The active workspace's time scale (hours, 0 fit to window), inside the refresh protocol.
  void SetTimeScale(float hours);
  // The pop-up of the menu, at any depth (depth first, by position), that holds the command itself; null
  // without one or for a menu that is not valid.
  static CMenu* FindMenuWithCommand(CMenu* menu, UINT id);
  // The folder of the report pictures (see above), with no separator at its end.
  static CString GetReportPictureFolder();
  // Writes the picture of the active workspace's trends for the report; its path, empty when none was
  // written (no open recording, no view, or a folder that cannot be made).
  CString WriteReportPicture();
  // The time-scale commands in the menus' order: command, text (string id) and hours (0 fit to window).
  struct TimeScaleCommand {
    UINT command;
    UINT text;
    float hours;
  };
  static constexpr TimeScaleCommand kTimeScales[] = {
      {32816, 41552, 0.25f}, {32815, 41553, 0.5f}, {32795, 41554, 1},  {32796, 41555, 2},
      {32797, 41556, 4},     {32798, 41557, 8},    {32811, 41558, 12}, {32812, 41559, 16},
      {32813, 41560, 20},    {32814, 41561, 24},   {32948, 61477, 0},
  };
  static constexpr UINT kFitToWindow = 32948;
  // The hours of a time-scale command (0 fit to window; -1 for another id).
  static float HoursOfCommand(UINT id);
  // The time mode the menu shows (1 recorded, 0 elapsed): the active workspace's, as last seen.
  int GetTimeMode() const { return m_nTimeMode; }

  // ---- Remote commands (liveplotdocremote.cpp) --------------------------------------------------------------
  // What the acquisition program (OBS commands, observer mode) and the review program (REV commands,
  // reviewer mode) have the document do. Workspace paths are full paths without extension, cut by SplitPath;
  // the observer's commands take the folder as the workspace folder. A command whose text the document
  // refuses (a path without a backslash, "EMPTY" named to a delete or rename, a rename of another workspace
  // than the active one, an ICU view other than 1 and 2, the ICU copy sent from an ICU station) changes
  // nothing: its reason goes on Bedrock's status stack under kRefusedCommand, and no dialog appears in front
  // of the peer's user. Every command that changes workspaces or their graphs stops the refresh and waits
  // for a running pass first (SuspendRefresh); the refresh resumes 5 ms after it unless said otherwise.

  // Names with a meaning of their own: no workspace, the workspace in which the peer's user picks graphs
  // (any workspace of that name leaves the list when another one is applied), and the ICU station's copy of
  // its workspace (its file in the workspace folder).
  static constexpr const char kNoWorkspace[] = "EMPTY";
  static constexpr const char kTempWorkspace[] = "onlinetemp";
  static constexpr const char kIcuLocalWorkspace[] = "ICULocalWksp";
  // The status code of a refused remote command.
  static constexpr DWORD kRefusedCommand = 0xA1300001;

  // The path of a save command's text: what follows its first double quote, less the last character (the
  // closing quote). FALSE, and nothing, for a text without a quote.
  static BOOL ReadCommandPath(const CString& text, CString* path);

  // OBSSAVEWKSP and REVSAVEWKSP (the command text): the active workspace saved under the path's name. The
  // default workspace takes the name (an open workspace of that name loses its file and leaves the list
  // first); a workspace with a name of its own is renamed so, unless the file of an open workspace of that
  // name cannot be deleted.
  void SaveObserverWorkspace(const CString& text);
  void SaveReviewerWorkspace(const CString& text);
  // OBSAPPLYWKSP (name "EMPTY": the default workspace, emptied when it is active): the workspace of the
  // path shown, its alarm states sent and its fonts large in the ICU view; for the active workspace's own
  // name only the fonts, the alarm states and the title.
  void ApplyObserverWorkspace(const CString& path);
  // REVAPPLYWKSP: the active default workspace emptied, then the workspace of the path shown; the name
  // "EMPTY" ends the command with the refresh stopped (the review program hides the frames with it).
  void ApplyReviewerWorkspace(const CString& path);
  // OBSDELETEWKSP and REVDELETEWKSP: the active workspace of that name loses its file (when it has one) and
  // leaves the list, and the default workspace is shown; nothing for another name.
  void DeleteObserverWorkspace(const CString& path);
  void DeleteReviewerWorkspace(const CString& path);
  // OBSRENAMEWKSP and REVRENAMEWKSP: the active workspace and its file renamed; the observer's takes the new
  // path's folder.
  void RenameObserverWorkspace(const CString& oldPath, const CString& newPath);
  void RenameReviewerWorkspace(const CString& oldPath, const CString& newPath);
  // OBSOPENDOCR: the restart workspace opened (the default workspace under its name when it cannot be read).
  void ApplyRestartWorkspace(const CString& name);
  // OBSCLOSEDOC: the active workspace saved as the restart workspace; the active name stays.
  void SaveRestartWorkspace();
  // OBSMOVECURSOR: the cursor to the time while the workspace's cursor tool is on; FALSE for a document that
  // closed. REVMOVECURSOR: the same whatever the tool, and 1 January of year 1 meaning the end of the data.
  BOOL MoveObserverCursor(const CSDateTime& at);
  void MoveReviewerCursor(const CSDateTime& at);
  // OBSSHOW: a new default workspace named "onlinetemp" (the active default workspace emptied instead), with
  // the alarm states sent; REVSHOW: the same without the name and the alarm states.
  void PrepareTempWorkspace();
  void PrepareEmptyDefaultWorkspace();
  // OBSCLOSEWKSPS: the first `count` named workspaces cleared and off the list; the refresh stays stopped. A
  // closed active workspace leaves no workspace active.
  void CloseWorkspaces(int count, const CString* names);
  // Large fonts (recorded time first), no section and no selected graph.
  void SetLargeFont(BOOL large);
  // The ICU views: 1 follows the newest data, 2 the cursor tool.
  void SetIcuView(int view);
  // The acquisition station writes the active workspace as the ICU station's copy; the ICU station keeps
  // its copy after every change and deletes it when it closes.
  void SendIcuWorkspace();
  void SaveIcuLocalWorkspace();
  void DeleteIcuLocalWorkspace();
  // The ICU station takes its copy in place of the active workspace, in the view given (1 or 2); a copy
  // that cannot be read leaves the active workspace as it was.
  void ReceiveIcuWorkspace(int view);
  // REVCREATEREPORT: the report command.
  void CreateReport();
  // The ICU toolbars: the next time scale, and the Y zoom, of the active workspace.
  void NextTimeScale();
  void ZoomInY();
  void ZoomOutY();

  // The cursor's date and time (seconds from the zero of CSDateTime) for the peer program: the main frame's
  // activation timer stops, and "<LPMOVECURSOR> %f#" goes over the application's DDE conversation when
  // there is one.
  void SendMoveCursor(const CSTimeSpan& at) override;

  // Tests only: called on the main thread when SuspendRefresh is about to wait for a running pass.
  static void SetPassWaitHookForTesting(void (*hook)(CLivePlotDoc*));

 private:
  static void Report(LONG line);
  static UINT CalculationThread(LPVOID parameter);
  static UINT OpenSigFileThread(LPVOID parameter);
  // Waits for the calculation thread, if one was started, and lets it go; the same for the background open.
  void JoinCalculationThread();
  void JoinOpenThread();
  // A worker of the document: started at below-normal priority, not deleting itself (null when it could
  // not be started); joined and deleted.
  static CWinThread* StartThread(UINT (*procedure)(LPVOID), LPVOID parameter);
  static void JoinThread(CWinThread*& thread);
  // The accessor, made when there is none yet; the program ends when it cannot be made.
  CSigFileManager* MakeSigFileManager();
  // The questions of a close in independent use; FALSE when the close is abandoned, also when a save
  // failed. The default workspace saved under the name the save-as dialog gives (nothing on its Cancel);
  // FALSE when that save failed, the workspace then keeping the default name.
  BOOL AskToSaveWorkspaces();
  BOOL SaveDefaultWorkspaceAs(CLPWorkspace& workspace);
  // What every close ends with: the workspaces and the accessor gone, one document less.
  void FinishClose();
  // Deletes every workspace and empties the list.
  void DeleteWorkspaces();
  // The main frame: the parent frame of the first view's frame.
  CWnd* MainFrameOfViews() const;

  // Command handlers (liveplotdoccmds.cpp).
  afx_msg void OnFileClose();
  afx_msg void OnExportData();
  afx_msg void OnUpdateExportData(CCmdUI* ui);
  afx_msg void OnCreateReport();
  afx_msg void OnRecordedTime();
  afx_msg void OnUpdateRecordedTime(CCmdUI* ui);
  afx_msg void OnElapsedTime();
  afx_msg void OnUpdateElapsedTime(CCmdUI* ui);
  afx_msg void OnStandardPlacement();
  afx_msg void OnUpdateStandardPlacement(CCmdUI* ui);
  afx_msg void OnSaveGraphList();
  afx_msg void OnUpdateSaveGraphList(CCmdUI* ui);
  afx_msg void OnAddRemoveGraphs();
  afx_msg void OnUpdateAddRemoveGraphs(CCmdUI* ui);
  afx_msg void OnSelectGraphs();
  afx_msg void OnUpdateSelectGraphs(CCmdUI* ui);
  afx_msg void OnEditYScales();
  afx_msg void OnUpdateEditYScales(CCmdUI* ui);
  afx_msg void OnEditAlarms();
  afx_msg void OnUpdateEditAlarms(CCmdUI* ui);
  afx_msg void OnEditColors();
  afx_msg void OnUpdateEditColors(CCmdUI* ui);
  afx_msg void OnEditDigitalFlash();
  afx_msg void OnUpdateEditDigitalFlash(CCmdUI* ui);
  afx_msg void OnSelectGraph(UINT id);
  afx_msg void OnUpdateSelectGraph(CCmdUI* ui);
  afx_msg void OnRefreshTrends();
  afx_msg void OnUpdateRefreshTrends(CCmdUI* ui);
  afx_msg void OnEditColorScale();
  afx_msg void OnUpdateEditColorScale(CCmdUI* ui);
  afx_msg void OnTimeScale(UINT id);
  afx_msg void OnUpdateTimeScale(CCmdUI* ui);
  afx_msg void OnCursorTool();
  afx_msg void OnSectionTool();
  afx_msg void OnMoveResizeTool();
  afx_msg void OnUpdateTool(CCmdUI* ui);
  afx_msg void OnClearSection();
  afx_msg void OnUpdateClearSection(CCmdUI* ui);
  afx_msg void OnZoomInSelected();
  afx_msg void OnZoomOutSelected();
  afx_msg void OnUpdateZoomSelected(CCmdUI* ui);
  afx_msg void OnEditSelectedYScale();
  afx_msg void OnEditSelectedColor();
  afx_msg void OnUpdateEditSelectedColor(CCmdUI* ui);
  afx_msg void OnSelectWorkspace(UINT id);
  afx_msg void OnDefaultWorkspace();
  afx_msg void OnSaveWorkspace();
  afx_msg void OnSaveWorkspaceAs();
  afx_msg void OnDeleteWorkspace();
  afx_msg void OnRenameWorkspace();
  afx_msg void OnCloseWorkspace();
  afx_msg void OnUpdateSelectWorkspace(CCmdUI* ui);
  afx_msg void OnUpdateDefaultWorkspace(CCmdUI* ui);
  afx_msg void OnUpdateNamedWorkspace(CCmdUI* ui);
  afx_msg void OnUpdateNewWindow(CCmdUI* ui);
  afx_msg void OnUpdateWindowArrange(CCmdUI* ui);
  DECLARE_MESSAGE_MAP()

  // The workspace operation inside the refresh protocol: the refresh stopped and the pass waited for, then
  // restarted after 5 ms unless the document began to close meanwhile.
  template <class Operation>
  void Bracketed(Operation operation);
  // An item disabled while `off`; else, with an active workspace, enabled as `on` answers for it.
  template <class On>
  void EnableItem(CCmdUI* ui, bool off, On on);
  // The workspace off the list, and deleted (its graph windows went before).
  void DropWorkspace(CLPWorkspace* workspace);
  // The end of every switch: the target activated or opened (the default workspace when it cannot be
  // read), its graphs brought up, and the refresh resumed.
  void OpenTarget(const CString& name);
  // The active workspace named, marked, saved and the views told; a save that fails is told.
  void SaveActiveAs(CLPWorkspace* workspace, const CString& name);
  // Saving under a name the save-as dialog asks for, within the limit of saved workspaces; an open
  // workspace of that name loses its file and leaves the list. FALSE when nothing was saved.
  BOOL SaveUnderNewName(CLPWorkspace* workspace);
  // The active workspace saved under the name, with the refresh suspended: an open workspace of that name
  // loses its file and leaves the list first. FALSE, after the message, when that file cannot be deleted.
  BOOL SaveActiveUnder(CLPWorkspace* workspace, const CString& name);
  // Whether the active workspace is the default workspace ("Standard-Arbeitsbereich").
  BOOL IsDefaultWorkspaceActive() const;
  // Recorded (1) or elapsed (0) time for the workspace, its mirror here, and every view laid out anew.
  void ApplyTimeMode(int mode);

  // Remote commands (liveplotdocremote.cpp). A refused command's reason on the status stack.
  static void Refuse(LONG line, const CString& reason);
  // The path cut for a remote command: FALSE (refused) for a path without a backslash.
  static BOOL SplitRemotePath(LONG line, const CString& path, CString& folder, CString& name);
  // Every module removed, one after the other from the first.
  static void EmptyWorkspace(CLPWorkspace* workspace);
  // The workspaces of that name off the list, and deleted, but `keep`.
  void DropWorkspaces(const CString& name, const CLPWorkspace* keep);
  // The target of an apply: activated when it is open, else opened, and the default workspace (the open
  // one, when there is one) when it cannot be read; the active workspace after it.
  CLPWorkspace* OpenApplied(const CString& name);
  // The steps of the commands that both programs send.
  void SaveRemoteWorkspace(const CString& text, BOOL observer);
  void DeleteRemoteWorkspace(const CString& path, BOOL observer);
  void RenameRemoteWorkspace(const CString& oldPath, const CString& newPath, BOOL observer);
  void PrepareShownDefault(BOOL temporary);
  // The cursor position of a date-time: seconds after the recording's start, at most the data read at the
  // last open.
  double CursorPosition(const CSDateTime& at) const;
  // The active workspace written under that name (the ICU copy, the restart workspace), under its own name
  // and modified flag again afterwards, so that the document still finds it by its active name.
  void WriteActiveCopy(const CString& name);
  // A workspace operation of the ICU toolbars, then the ICU copy.
  template <class Operation>
  void IcuToolbarStep(Operation operation);

  CSigFileManager* m_pSigFileManager = nullptr;
  CString m_strSigFilePath;
  BOOL m_bLiveMode = FALSE;
  float m_fRecordingHours = 0;
  CTypedPtrList<CObList, CLPWorkspace*> m_workspaces{10};
  int m_nNumWorkspaces = 0;
  int m_nNumSavedWorkspaces = 0;
  CString m_strActiveWorkspace;
  CString m_strWorkspaceFolder;
  std::atomic<BOOL> m_bStopRequest{FALSE};
  std::atomic<BOOL> m_bCalculating{FALSE};
  BOOL m_bIcuMode = FALSE;
  int m_nNextPeriod = 0;
  BOOL m_bTimerRunning = FALSE;
  BOOL m_bCommandActive = FALSE;
  // The menu's mirror of the active workspace's time mode, and the refresh-trends command's question
  // skipped once (the auto-refresh tick).
  int m_nTimeMode = 1;
  BOOL m_bSkipQuestion = FALSE;
  BOOL m_bReopened = FALSE;
  // The calculation thread's object (not deleting itself), joined before the next pass and at close; the
  // background open's, joined once its open has ended.
  CWinThread* m_pCalculationThread = nullptr;
  CWinThread* m_pOpenThread = nullptr;
  // What the calculation thread is handed.
  struct ThreadBlock {
    CLivePlotDoc* document = nullptr;
    HWND mainFrame = nullptr;
  } m_threadBlock;
};

template <class Operation>
void CLivePlotDoc::Bracketed(Operation operation) {
  SuspendRefresh();
  operation();
  // A document that began to close keeps its refresh stopped.
  if (IsStopRequested()) return;
  ResumeRefresh();
}
