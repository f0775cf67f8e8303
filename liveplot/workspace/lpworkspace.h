// CLPWorkspace: one named arrangement of trend graphs over the recording a document follows. It owns a
// list of trend modules (module.h), shows some of them as graphs in the document's view: up to 6 digital
// read-outs in a row at the top (the digital places) and up to 24 trend graphs stacked below them (the
// trend places, top to bottom), and keeps what all its graphs share: the time scale and time mode, the
// refresh interval, the colour scale of the colour density spectral arrays, and the view state (cursor,
// marked section, shown range) that the refresh cycle moves with the data.
//
// Places hold indexes into the module list; places 0 to count - 1 are used, the others hold -1, and every
// used place holds an index below the module count. A graph index counts the digital places first, then
// the trend places (digital count + trend place).
//
// Files. A workspace is stored in a workspace file (.lpw, layout flag 1: modules, places and time
// settings) and its modules alone in a graph-list file (.glf, layout flag 0), both one object stream:
//   current layout   LONG 2 (any value but 0 and 1 selects it), LONG format version (2), LONG layout flag,
//                    LONG module count; with the flag: LONG digital count, LONG trend count, 6 LONG digital
//                    places, 24 LONG trend places, LONG refresh interval (s), float time scale (h, 0 = fit
//                    to window), LONG time mode, LONG current tool (not read back), LONG copy counter,
//                    float reserved; from version 2 LONG colour scale lower, upper and linear flag; then
//                    the module list;
//   old layouts      LONG layout flag (0 or 1), LONG module count; with the flag: LONG digital count, LONG
//                    trend count, 6 LONG digital places, 11 LONG trend places, two texts and two LONGs that
//                    are skipped, LONG refresh interval, float time scale, LONG time mode, LONG current
//                    tool, LONG copy counter, float reserved; then the module list;
//   module list      the count as the object stream writes counts, then one object record per module (its
//                    class, then its settings, module.h).
// A file is refused as unreadable (the load shows "Arbeitsbereich nicht anwendbar" and gives 0) when it
// ends early or holds data of another shape; when its module count differs from the length of its list; a
// digital count outside 0 to 6 or a trend count outside 0 to 24; a used place that holds no index below
// the module count; a time scale outside 0 to 24 hours; a list entry that is not a module, is the null
// object or names a module read before. Places at and beyond a count read as -1. Files are rewritten whole
// through the platform's file replacement, so a save that fails leaves the stored file as it was.
//
// Threads. Everything runs on the main thread but RefreshStep, which the document runs on its calculation
// thread while the main thread keeps its hands off the workspace (no lock). The stop request of the
// document is read between graphs.
//
// Failed preconditions are reported with KvtDumpStack and KvtAssert under the source name "LPWorkspace".
#pragma once

#include <atomic>
#include <vector>

#include "liveplot/graphs/graphlinks.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/types.h"

class CArchive;
class CDC;
class CFont;
class CLivePlotDoc;
class CLivePlotView;
class CModule;
class CPrintInfo;

class CLPWorkspace : public CObject, public IGraphWorkspace {
 public:
  static constexpr int kDigitalPlaces = 6;
  static constexpr int kTrendPlaces = 24;
  // The most channel sources: every placed graph may have one.
  static constexpr int kMostSources = kDigitalPlaces + kTrendPlaces;
  // The digital row's height, and the tallest trend graph of a placement, in pixels.
  static constexpr int kDigitalRow = 80;
  static constexpr int kTallestTrend = 160;
  // Names the workspace gives a meaning of its own.
  static constexpr const char kRestartWorkspace[] = "RestartWorkspace";
  // The registered message that tells the acquisition program the alarm states changed, and the profile
  // section that holds them.
  static constexpr const char kAlarmMessage[] = "LIVEALARM_TOREC";
  static constexpr const char kAlarmSection[] = "Graph Alarms";
  // The source name of the failed preconditions.
  static constexpr const char kUnit[] = "LPWorkspace";
  // The graph kinds (CModule::GetGraphType) and module types (CModule::GetTypeAndSource) the workspace tells
  // apart.
  static constexpr int kLineGraph = 0;
  static constexpr int kPresenceGraph = 1;
  static constexpr int kMaxMinGraph = 2;
  static constexpr int kReadoutGraph = 3;
  static constexpr int kHypnogramGraph = 4;
  static constexpr int kBodyPositionGraph = 5;
  static constexpr int kColorMapGraph = 6;
  static constexpr int kHeartRateType = 2;
  static constexpr int kCdsaType = 7;

  // Makes a workspace of the document; 0 and the workspace (the caller's), or 1 and null when memory runs
  // out.
  static int Create(CLivePlotDoc* document, CLPWorkspace** workspace);
  ~CLPWorkspace() override;
  CLPWorkspace(const CLPWorkspace&) = delete;
  CLPWorkspace& operator=(const CLPWorkspace&) = delete;

  // ---- Model and files ------------------------------------------------------------------------------------

  // The name, also handed to every module (kept for their alarm reports).
  void SetName(const CString& name);
  CString GetName() const { return m_strName; }
  void SetModified(BOOL modified) { m_bModified = modified; }
  BOOL IsModified() const { return m_bModified; }
  int GetFormatVersion() const { return m_nVersion; }
  // The document the workspace belongs to.
  CLivePlotDoc* GetDocument() const { return m_pDocument; }

  // Builds the workspace of that name: the default workspace ("Standard-Arbeitsbereich") empty without a
  // file, any other from its workspace file (the document's path), then bound to the document's
  // recording with every module's calculation started anew, and the view state reset. 1, or 0 after the
  // message of an unreadable file (what was read stays in the workspace, which the caller deletes).
  int Load(const CString& name);
  // Writes the workspace file when the workspace is modified, and then clears the flag. A file that cannot
  // be created, or written whole, raises its CFileException (the stored file as it was, the flag kept).
  void Save();
  // Writes the workspace record to the file (layout flag 1 a workspace, 0 a graph list), creating the
  // folders first. A file that cannot be created raises its CFileException; 0 when writing the record
  // failed (the old file as it was), else 1.
  int Write(const CString& path, int layout);
  // Stores the current layout, or loads any of the three; the layout flag matters only when storing. A file
  // that cannot be read raises its archive or file error (see above).
  void Serialize(CArchive& ar, int layout);
  // No modules (they are not deleted), counts 0, places -1, tool 0, time scale 8 hours, time mode 1,
  // refresh interval 60 s.
  void Reset();
  // Deletes every module, then Reset.
  void Clear();
  // Creates the workspace and graph-list folders that do not exist yet.
  void EnsureFolders();
  // Reads the graph list of that name (the document's path) into the workspace, its modules appended: then
  // every module's calculation starts anew and the view state is reset. A file that cannot be opened or read
  // raises its error (a file error, or the archive's error of a refused file); the modules read so far stay,
  // with no graph placed.
  void LoadGraphList(const CString& name);
  // Writes the workspace's modules and colour scale as the graph list of that name. A file that cannot be
  // created, or written whole, raises its CFileException (the stored list as it was).
  void SaveGraphList(const CString& name);
  // Takes the graphs down and deletes the workspace file: 1, or 0 after a message.
  int DeleteFile();
  // Renames the workspace file and the workspace (the modules keep the name they were given); a file that
  // cannot be renamed keeps both after a message.
  void Rename(const CString& newName);
  // Stops the document's refresh timer, destroys every placed graph's windows (digital places first) and
  // gives the first view an empty layout.
  void TakeDownGraphs();
  // Creates and lays out the graph windows again with the stored view state, then the views' hint 3.
  void BringUpGraphs();

  // ---- Graph lists and layout -----------------------------------------------------------------------------

  // Appends a module (the workspace's from now on); it is not placed.
  void AddModule(CModule* module);
  int GetNumModules() const { return m_nNumModules; }
  int GetNumDigitalGraphs() const { return m_nNumDigital; }
  int GetNumTrendGraphs() const { return m_nNumTrend; }
  // The module at a list index (below the module count).
  CModule* GetModule(int index) const;
  // The module index at a place, -1 for an empty one.
  int GetDigitalPlace(int place) const;
  int GetTrendPlace(int place) const;
  int GetSelectedGraph() const { return m_nSelectedGraph; }
  void SetSelectedGraph(int graph) { m_nSelectedGraph = graph; }
  // Destroys the windows of the module at a list index and deletes it; the places close up over it and the
  // selection follows its graph (-1 when it was the removed one). 1, or 0 (reported) for an index outside
  // the list.
  int RemoveModule(int index);
  // The first module of that name in list order; null (reported) when no module carries it.
  CModule* FindModuleByName(const CString& name) const;
  // The names of the modules at a place, and of the selected graph (empty when none is selected).
  CString GetDigitalGraphName(int place) const;
  CString GetTrendGraphName(int place) const;
  CString GetSelectedGraphName() const;
  // The compatible read-outs outside the digital list, and the compatible modules of the other kinds outside
  // the trend list, as module indexes in list order (the array is the workspace's until the next call);
  // the name of the module of a candidate.
  void GetUnplacedDigitalModules(int* count, const int** candidates);
  void GetUnplacedTrendModules(int* count, const int** candidates);
  CString GetUnplacedDigitalName(int position) const;
  CString GetUnplacedTrendName(int position) const;
  // The Y range (lower, upper, zoom step in percent) and the graph kind of the module at a trend place.
  void GetTrendGraphYRange(int place, double* lower, double* upper, int* zoom) const;
  int GetTrendGraphType(int place) const;
  // The placed graphs whose alarm status is not 0; the modules of type 7 (colour density spectral arrays).
  int CountAlarmedGraphs() const;
  int GetNumCDSAModules() const;
  void SetColorScale(int lower, int upper, int linear);
  int GetCopyCounter() const { return m_nCopyCounter; }
  void SetCopyCounter(int counter) { m_nCopyCounter = counter; }
  void GetColorScale(int* lower, int* upper, int* linear) const;
  int GetRefreshInterval() const { return m_nRefreshInterval; }
  float GetTimeScale() const { return m_fTimeScale; }
  int GetTimeMode() const { return m_nTimeMode; }
  int GetTool() const { return m_nCurrentTool; }
  float GetReservedFloat() const { return m_fReserved; }
  // The height of the X axis under the last trend graph: 0 without trend graphs, else 20 pixels (40 with
  // large fonts), plus a horizontal scroll bar's while the data are longer than the shown seconds.
  int GetXAxisHeight();
  // The graph lists a selection gives: the counts (at most 6 and 24) and the module indexes of the places,
  // the places beyond the counts -1. A count out of range or an index outside the module list is reported
  // and leaves the lists as they were.
  void SetGraphLists(int digitalCount, const int* digitalPlaces, int trendCount, const int* trendPlaces);
  // The standard placement: a digital row of 80 pixels (less in a low view) and the trend graphs sharing
  // the rest, none higher than 160 pixels. Marks the workspace modified.
  void ApplyDefaultPlacement();
  // Turns the placements into pixels of the first view's client area: keeps the digital row at 80 pixels
  // (rescaling the trend graphs), moves every window, lines up the Y axes and hands the view its layout.
  void ArrangeGraphs();
  // Creates the graph windows of every place in the first view (keep: an existing window is re-configured
  // in place), with time scale, time mode and tool, then arranges them when the scroll bar came or went.
  void CreateGraphWindows(BOOL keep);
  // Moves the read-outs of the trend list to the digital list and the other kinds of the digital list to the
  // trend list (those moved unplaced); a list that overflows drops the rest with one message. The selected
  // graph is found again by its name.
  void SortGraphLists();
  // Places every unplaced graph among the placed ones, which stay where they are (squeezed below a new
  // digital row); modules in neither list become unplaced.
  void PlaceNewGraphs();
  // Every module unplaced.
  void ClearPlacements();
  // The large fonts in every placed graph, the last trend graph's X ticks (3 with, 5 without), and the
  // graphs arranged again.
  void SetLargeFont(BOOL large);
  BOOL IsLargeFont() const { return m_bLargeFont; }

  // ---- Cursor, section and time window (IGraphWorkspace) --------------------------------------------------

  // The cursor at the position in every graph (limited to the data), the second value handed on.
  void DisplayCursor(double position, double value) override;
  void DisplayCursorOnDigitalGraphs(double position) override;
  void StoreCursor(double position) override;
  void StoreXRange(double from, double to) override;
  // The shown range of every trend graph; the cursor keeps the second it was shown at.
  void SetXRange(double from, double to) override;
  void MarkSection(double from, double to, int flag) override;
  double GetCursor() const { return m_dCursor; }
  void GetStoredXRange(double* from, double* to) const;
  // Cursor 0, shown range (0, W - 1), no section.
  void ResetViewState();
  // Hands the stored cursor, shown range and section (marked with the flag) to the graphs.
  void ApplyViewState(int sectionFlag);

  // The cursor's clock and elapsed times in pane 1 of the main frame's status bar (the active workspace's,
  // for a position in the data range); the section's start, end and length likewise.
  void ShowCursorTime(double position) override;
  void ShowSectionTimes(double from, double to);
  // The hours shown across the trend graphs (0: fit to window); the cursor keeps its place in the window,
  // and the views arrange the graphs again. Marks the workspace modified.
  void SetTimeScale(float hours);

  // The flag handed to the graphs with every section mark (set: the section's times go to the status bar).
  void SetSectionFlag(int flag) override;
  // Takes over the section the first trend graph shows (none without trend graphs).
  void FetchSection() override;
  int IsSectionMarked() const { return m_nNumTrend > 0 ? m_bSectionMarked : 0; }
  void GetSection(double* from, double* to) const;
  // Hides the marked section in every trend graph and forgets it; nothing when the first trend graph shows
  // none.
  void ClearSection();
  // The newest W seconds read and the cursor at the last of them.
  void ShowLatest();
  // The X axis's time mode (1 recorded clock time, 0 elapsed), handed to every trend graph or only stored.
  void SetTimeMode(int mode);
  void StoreTimeMode(int mode) { m_nTimeMode = mode; }
  // The next of the steps 0.25, 0.5, 1, 2, 4, 8, 12, 16, 20 and 24 hours (after 24 the first; from a scale
  // of no step, as fit to window, 0.5).
  void NextTimeScale();
  // Shows the position as the cursor, scrolling the trend graphs as little as keeps the cursor's distance
  // from the window's edge; then stores window and cursor.
  void ScrollToCursor(double position);
  // The mouse tools (0 none, 1 amplitude-time cursor, 2 section marking, 3 move/resize), handed to every
  // graph. Switching the cursor tool off in a live recording shows the newest data.
  void ToggleCursorTool();
  void ToggleSectionTool();
  void ToggleMoveTool();
  void SetTool(int tool);
  // A key-down of the virtual key in the last trend graph.
  void SendKeyToLastTrendGraph(int key);
  // The Y zoom of the view: the selected graph when it can be zoomed alone, else every trend graph but
  // presence, hypnogram and body-position graphs. Marks the workspace modified.
  void ZoomInY();
  void ZoomOutY();
  // A Y limit within -999999.99 to 999999.99 and, but for 0, at least 0.0001 from 0.
  static double ClampYValue(double value);
  // Whether the data are longer than the shown seconds (the last trend graph's scroll bar).
  int IsScrolling() const { return m_bScroll; }
  // Tests only: the seconds of data the last refresh gave the trend graphs.
  void SetDataLengthForTesting(int seconds) { m_nDataLength = seconds; }
  // Selects the placed graph of that name (digital places first) and has the views arrange the graphs;
  // nothing in the ICU view or without graphs.
  void SelectGraphByName(const CString& name) override;
  // A drag of the top or bottom edge of a trend graph, and of the whole graph, from start y to end y: cut at
  // the neighbours and at the least height (25 pixels, the last graph's with its X axis); the new
  // rectangle and placement are stored, the workspace marked modified and the views arrange the graphs.
  // Nothing for a read-out or an empty drag.
  void ResizeGraphByDrag(const CString& name, BOOL topEdge, int startY, int endY) override;
  void MoveTrendGraphByDrag(const CString& name, int startY, int endY) override;

  // ---- Graph editing --------------------------------------------------------------------------------------
  // The list dialogs (workspacedialogs.h) edit every graph at once; 1 when the views must show a change, 0
  // after Cancel. Without the dialog's entry the operation is a failed precondition and changes nothing.

  // The graph list: every placed graph's window goes first; after OK the lists are sorted, new graphs
  // placed, the calculations prepared and the alarm states sent (0, laid out nothing, while closing).
  int EditGraphList();
  // Which modules are shown where, and the selected graph.
  int SelectGraphs();
  int EditYScales();
  int EditAlarms();
  int EditColors();
  int EditDigitalFlash();
  // The refresh interval of a live recording (marks the workspace modified after OK).
  void EditRefreshRate();
  // The colour scale of the colour density spectral arrays, handed to every such module; 1 when a trend
  // graph shows one and the scale changed.
  int EditColorScale();

  // The selected trend graph's Y range widened or narrowed by its zoom step, and whether it can be zoomed
  // (a line, bar or minimum/maximum graph); its colour editable (no hypnogram or colour-map graph).
  void ZoomOutSelectedY();
  void ZoomInSelectedY();
  int CanZoomSelected() const;
  int HasSelectedColor() const;
  // The Y-scale editor of the selected trend graph, or of the line, bar or minimum/maximum graph of that
  // name (then the views' hint 3).
  void EditSelectedYScale();
  void EditYScaleByName(const CString& name);
  // The colour dialog of the selected graph, or of the first placed graph of that name (then the views'
  // hint 3; a colour the graph refuses sounds a beep and changes nothing).
  void EditSelectedColor();
  void EditColorByName(const CString& name);
  // The flash editor of the read-out of that name (then the views' hint 3).
  void EditDigitalFlashByName(const CString& name);
  // The settings summary of the first module of that name.
  CString GetGraphDescription(const CString& name) const;

  // A graph swapped with its neighbour in its place list (the selection follows it; trend graphs keep the
  // band the pair occupies); nothing at the end of the list. Then the views' hint 3.
  void MoveDigitalGraphUp(const CString& name);
  void MoveDigitalGraphDown(const CString& name);
  void MoveTrendGraphUp(const CString& name);
  void MoveTrendGraphDown(const CString& name);
  // Takes the named graph out of its place list (the module stays); nothing for a name that is not placed.
  void RemoveGraph(const CString& name);
  // Places the candidate of that name (digital: a read-out) at the view's point (x, y).
  void InsertGraph(BOOL digital, int x, int y, const CString& name);
  // After the stored recording was read again: incompatible graphs go, graphs not fed from a channel are
  // computed anew, the calculations are prepared.
  void RecalculateTrends();

  // Printing the trend graphs: the seconds printed (the marked section's, else all read), the base font,
  // the layout over the page from top to bottom (the last graph with its time axis) and the pages.
  int GetPrintSeconds() const;
  // The hours shown across the trend graphs: the time scale, or the fit scale for 0 (fit to window).
  double GetShownHours() const { return ShownHours(); }
  CFont* GetPrintBaseFont(CDC* dc);
  void BeginPrinting(CDC* dc, CPrintInfo* info, int top, int right, int bottom);
  void PrintGraphs(CDC* dc, CPrintInfo* info);

  // ---- Refresh cycle --------------------------------------------------------------------------------------

  // One step on the calculation thread: the next block of records (at most the accessor's block limit, ten
  // times that for a stored recording) read once for every channel source and handed to the module of
  // every placed graph, digital places first; then the next timer period and whether the trends caught up.
  // A record that cannot be read, or the document's stop request, ends the step as if it had not begun.
  void RefreshStep();
  int IsCaughtUp() const { return m_bCaughtUp; }
  int GetNextPeriod() const { return m_nNextPeriod; }
  // The modules' alarm tests after a pass (main thread).
  void CheckAlarms();
  // After a pass (main thread): the data length, the windows laid out anew when the workspace is shown,
  // and the cursor and shown range following the data.
  void UpdateAfterRefresh();
  // Binds every module to the document's recording.
  void AttachModules();
  // Takes the graphs whose module does not fit the recording off both place lists.
  void DropIncompatibleGraphs();
  // Starts every module's calculation anew after a file was read into the workspace; graphs that do not
  // fit the recording, or whose calculation cannot be initialised, leave the place lists.
  void RestartCalculation();
  // The table of distinct channel sources of the placed graphs.
  void CollectSourceChannels();
  // After the graph lists changed: graphs not started are initialised (one that cannot be leaves its list
  // after a message), running ones go on from the smallest record they reached.
  void PrepareCalculation();
  // Binds the modules again and removes the graphs that do not fit the recording (RemoveGraph).
  void RemoveIncompatibleGraphs();
  // The alarm states of the placed graphs for the acquisition program (observer and ICU mode only): the
  // profile section "Graph Alarms" ("States" 1 active / 0 not, "Names" the graph names, a comma in a name
  // written as a blank), removed with clear or without alarmable graphs; then "LIVEALARM_TOREC" to every
  // application. Takes the states the acquisition program wrote there back into the modules of those
  // names, and lays the windows out anew.
  void BroadcastAlarms(BOOL clear);
  void ApplyAlarmStates();
  int GetNumSources() const { return m_nNumSources; }
  void GetSource(int index, int* montage, int* channel, int* heartRate) const;
  UINT GetProcessedEnd() const { return m_nProcessedEnd; }
  int GetDataLength() const { return m_nDataLength; }
  // Set by the document when it closes; stays set.
  void MarkClosing() { m_bClosing = 1; }
  int IsClosing() const { return m_bClosing; }

  // ---- Text export ----------------------------------------------------------------------------------------

  // Writes the values of the placed graphs, one row per second of the marked section (or, after the
  // person agrees, of all data), into the tab-separated text file the person chooses ("<recording>_
  // LivePlot.txt" in the recording's folder offered), and each colour density spectral array into a file
  // of its own beside it ("_ColorDensitySpectra1.txt" ...), all in text mode. 1 when every file is
  // written; 0 when the person cancels, the workspace is closing or a file cannot be created (after its
  // message; files written before stay).
  int ExportText();
  // The main file of a chosen path: its file name cut before its first ".txt", then ".txt".
  static CString ExportFilePath(const CString& chosen);
  // The file of the k-th (from 1) colour density spectral array beside the main file.
  static CString ExportSpectraPath(const CString& mainFile, int k);

 private:
  explicit CLPWorkspace(CLivePlotDoc* document);
  // The object stream's own form: the workspace is no object of a stream (its files are Serialize's above).
  using CObject::Serialize;

  static void Report(LONG line);
  // No graph placed, tool 0, time scale 8 hours, time mode 1.
  void ClearLayout();
  // The message of a file that cannot be read.
  static void ShowUnreadable();
  // A message with the program's caption over the main window; the pressed button (KVID_*).
  static int ShowMessage(const CString& text, UINT style);

  // Reads a workspace or graph-list file (the layout its own); its open and read errors are raised.
  void ReadFrom(const CString& path);
  // Reading the file's parts.
  void ReadPlaces(CArchive& ar, int trendPlaces);
  void ReadModuleElements(CArchive& ar, DWORD_PTR count);
  void CheckLoaded(int moduleCount);
  void WriteModuleList(CArchive& ar);

  // The modules of the places: digital places first, then trend places.
  CModule* DigitalModule(int place) const;
  CModule* TrendModule(int place) const;
  template <class Visit>
  void ForEachGraph(Visit visit) const;
  // Keeps the graphs of one place list for which keep(module) holds, closing up; the freed places -1.
  template <class Keep>
  void KeepGraphs(int* places, int& count, Keep keep);
  bool IsActive() const;
  // Whether the position lies in the data range of the first trend graph (or, unless trendOnly, of the
  // first digital graph when there is no trend graph).
  bool IsInFirstGraphRange(double position, bool trendOnly) const;
  // The accessor's start time (the zero of the scale without a recording).
  CSDateTime RecordingStart() const;

  // Layout: the first view, its client rectangle, and the usable height.
  CLivePlotView* FirstView() const;
  int UsableHeight(const CRect& client);
  // The share of each graph in a placement of that usable height: one part for the read-out row and one for
  // each trend graph, none above 160 pixels.
  double PlacementShare(int height) const;
  // The pixels of a new digital row: 80, or what two pixels for each trend graph leave of a low view.
  int NewRowPixels(int height) const;
  // The X axis's height while the trend graphs hold that many seconds of data.
  int XAxisHeightOver(double dataLength);
  // The trend place of the module of that name, -1 when it stands in none.
  int FindTrendPlace(const CString& name) const;
  // The bottom + 1 of what stands above a trend place (0 for nothing) and the top - 1 of the graph below (the
  // client bottom for the last one).
  void GetDragLimits(int place, const CRect& client, long long* upper, long long* lower);
  // Stores a trend graph's dragged rectangle and placement, marks the change and has the views arrange it.
  void StoreDraggedGraph(int place, const CRect& rect, int xAxis);
  // The graph index of the module of that name (digital places first), -1 when it stands in none.
  int FindGraph(const CString& name) const;
  // The module indexes of one kind outside a place list: read-outs or not.
  void CollectCandidates(std::vector<int>& candidates, const int* places, int count, bool readouts);
  // Sends the document's hint 3 (the graphs arranged again).
  void NotifyGraphs();
  // Shown hours (the time scale, or the fit scale for 0) and shown seconds W.
  double ShownHours() const;
  double ShownSeconds() const { return ShownHours() * 3600.0; }
  // Positions limited to the data.
  double LimitToData(double position) const;
  // The cursor handed to the graphs (SetXRange keeps the trend graphs' cursor on it).
  void ShowCursorOnTrendGraphs();
  // The cursors of RefreshStep, handed to the view's thread.
  void PostRefreshCursor(BOOL wait);
  // Every placed graph's window destroyed.
  void DestroyGraphWindows();
  // A list dialog run: 1 after OK (the workspace marked modified when the answer `edited` says so), 0 after
  // Cancel or, reported at the line, without its entry.
  template <class Dialog>
  int RunListDialog(const typename Dialog::Args& args, int (Dialog::Answers::*edited)() const, LONG line);
  // The modules of the selected graph: any, or a trend graph only (null when there is none).
  CModule* SelectedModule() const;
  CModule* SelectedTrendModule() const;
  // The digital place of the module of that name, -1 when it stands in none.
  int FindDigitalPlace(const CString& name) const;
  // A Y range zoomed by the graph's step, and the Y-scale editor of a graph.
  void ZoomGraphY(CModule& module, bool in);
  bool EditYScaleOf(CModule& module);
  // The colour dialog on a colour: the chosen one after OK.
  static bool ChooseColor(COLORREF initial, COLORREF* chosen);
  // Swaps trend places `upper` and upper + 1 (the lower graph moves up) or digital places.
  void SwapTrendGraphs(int upper);
  void SwapDigitalGraphs(int left);
  // The selection across a swap of graph indexes a and b.
  void FollowSwap(int a, int b);
  // What the list dialogs are handed.
  std::vector<int> DigitalPlaces() const { return std::vector<int>(m_digitalPlaces, m_digitalPlaces + kDigitalPlaces); }
  std::vector<int> TrendPlaces() const { return std::vector<int>(m_trendPlaces, m_trendPlaces + kTrendPlaces); }
  // Posts the alarm message to every application.
  void PostAlarmMessage();

  int m_nVersion = 2;
  CString m_strName;
  BOOL m_bModified = FALSE;
  CTypedPtrList<CObList, CModule*> m_modules{10};
  int m_nNumModules = 0;
  int m_nNumDigital = 0;
  int m_nNumTrend = 0;
  int m_digitalPlaces[kDigitalPlaces];
  int m_trendPlaces[kTrendPlaces];
  int m_nSelectedGraph = -1;
  int m_nCopyCounter = 0;
  int m_nRefreshInterval = 60;
  int m_nColorLower = 0;
  int m_nColorUpper = 0;
  int m_bColorLinear = 1;
  int m_nNextPeriod = 100;
  int m_bCaughtUp = 0;
  UINT m_nProcessedEnd = 0;
  int m_nBlockLimit = 0;
  double m_dXFrom = 0;
  double m_dXTo = 0;
  double m_dSectionStart = 0;
  double m_dSectionEnd = 0;
  double m_dCursor = 0;
  // The position the graphs last showed their cursor at (DisplayCursor), which a new shown range keeps.
  double m_dShownCursor = 0;
  int m_bSectionMarked = 0;
  int m_bScroll = 0;
  UINT m_nLastBlockStart = 0;
  int m_nSecondsRead = 0;
  UINT m_nLastBlockCount = 0;
  int m_nTimeMode = 1;
  float m_fTimeScale = 8.0f;
  float m_fFitScale = 0;
  int m_nCurrentTool = 0;
  int m_nSectionFlag = 0;
  int m_nDataLength = 0;
  float m_fReserved = 0;
  int m_bLargeFont = 0;
  CLivePlotDoc* m_pDocument;
  std::atomic<int> m_bClosing{0};
  // Handed by address to the alarm broadcast: every application.
  DWORD m_nRecipients;
  UINT m_nAlarmMessage;
  int m_sourceMontages[kMostSources] = {};
  int m_sourceChannels[kMostSources] = {};
  int m_sourceHeartRate[kMostSources] = {};
  int m_nNumSources = 0;
  std::vector<int> m_digitalCandidates;
  std::vector<int> m_trendCandidates;
  // Why the last Write failed, for the file error of Save.
  int m_nWriteCause = 0;
  LONG m_nWriteOsError = -1;
};

template <class Visit>
void CLPWorkspace::ForEachGraph(Visit visit) const {
  for (int p = 0; p < m_nNumDigital; ++p)
    if (CModule* module = DigitalModule(p)) visit(*module);
  for (int p = 0; p < m_nNumTrend; ++p)
    if (CModule* module = TrendModule(p)) visit(*module);
}

template <class Keep>
void CLPWorkspace::KeepGraphs(int* places, int& count, Keep keep) {
  int kept = 0;
  for (int p = 0; p < count; ++p) {
    CModule* module = GetModule(places[p]);
    if (module && keep(*module)) places[kept++] = places[p];
  }
  for (int p = kept; p < count; ++p) places[p] = -1;
  count = kept;
}
