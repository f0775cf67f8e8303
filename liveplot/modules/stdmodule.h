// CStdModule: the standard trend module (type code 0), the general trend of the program. The user picks a
// source (one channel, the events of an event group, or a numeric property of such events), an analysis
// (event presence, event count, event duration or value statistics, per second, per time window or per
// staged epoch) and a display (bar graph, line graph or digital read-out).
//
// The class is written in parts: its settings with their stored form and copy (stdmodule.cpp), the binding
// to the open recording and the calculation cycle (blocks of records laid over the recording's sections,
// gaps marked, the per-step arrays grown; stdmodulecycle.cpp), the event analyses (stdmoduleevents.cpp),
// the value analyses of a channel's samples and of an event property (stdmodulevalues.cpp), the editing of
// its settings in the property sheet (stdmoduleedit.cpp), its description and value texts
// (stdmoduletexts.cpp), and its alarm check and graph windows (stdmodulewindows.cpp). It registers as
// "CStdModule" with schema 0, so that a workspace file re-creates it by that name.
//
// Settings (tagSTDSETTINGS) are stored in a workspace or graph-list file as:
//   5 (format marker), 2 (version), the type code, the name, the description, the data type, the montage
//   index, the montage name, the channel index, the channel label, the group id (40 single bytes), the event
//   group index, the event group name, the event count N and N (index, name) pairs, the property group
//   index and name, the property event count M and M pairs, the property index and name, the sixteen
//   analysis settings, the display style, the Y unit, bar Y minimum, maximum (doubles) and increment, line Y
//   minimum, maximum and increment, the decimals, the colour, the graph type, outline flag and pair mode,
//   the epoch flag, the placement top and height (doubles), Amax, Amin (doubles), T1, T2, the alarm status
//   and the flash flag; ints and the colour 4 bytes, doubles 8, little-endian, texts in the object stream's
//   string form. An older layout without marker and version (its first value the type code 0, 1 or 2, then
//   the same fields up to the epoch flag) is still read: it loads with 2 decimals, placement (0, 0) and the
//   default alarm settings; a format-5 record of version 0 or 1 has no alarm fields. A first value other
//   than 0, 1, 2 and 5, a count beyond the bytes left and a window or step the chosen analysis cannot work
//   with (below 1 or above a day) end the load with the object stream's archive error. After any load the
//   type code is 0: the class decides the kind.
//
// Time base and markers: modulesteps.h. A step's value is a double, or a pair (maximum, minimum) for the
// minimum/maximum statistic (graph type 2, or the read-out in pair mode). The gaps between sections hold
// the gap marker (in the minimum of a pair; -1 in the presence trend), a window not complete yet the
// no-value marker (in both members of a pair).
//
// Threads: ProcessBlock and Calculate run on the document's calculation thread, every other operation on
// the main thread while no pass runs (module.h). Failed preconditions are reported under the source name
// "StdModule".
#pragma once

#include <span>
#include <vector>

#include "liveplot/modules/modulealarm.h"
#include "liveplot/modules/moduledialogs.h"
#include "liveplot/modules/module.h"
#include "liveplot/modules/modulerecord.h"
#include "liveplot/modules/modulesteps.h"
#include "liveplot/modules/valuearray.h"
#include "platform/base/cstring.h"
#include "platform/base/types.h"

class CDigitalBaseWnd;
class CLivePlotWnd;
class CLPMaxMinWnd;
class CLPPresenceWnd;

// Codes of the standard module's settings.
enum StdDataType { kStdDataChannel = 0, kStdDataEvent = 1, kStdDataProperty = 2 };
enum StdAnalysisType { kStdPresence = 0, kStdCount = 1, kStdDuration = 2, kStdValue = 3 };
enum StdCountMode { kStdCountTotal = 0, kStdCountAverage = 1, kStdCountWindow = 2, kStdCountEpoch = 3 };
enum StdCountUnit { kStdPerHour = 0, kStdPerMinute = 1, kStdPerEpoch = 2, kStdPerSeconds = 3 };
enum StdDurationMode { kStdDurationSingle = 0, kStdDurationAll = 1, kStdDurationWindow = 2 };
enum StdValueMode { kStdValueIndividual = 0, kStdValueWindow = 1, kStdValueEpoch = 2 };
enum StdStatistic { kStdMean = 0, kStdMaxMin = 1, kStdDeviation = 2 };
enum StdDisplayStyle { kStdBarGraph = 0, kStdLineGraph = 1, kStdDigital = 2 };
enum StdGraphType { kStdTrendWindow = 0, kStdPresenceWindow = 1, kStdMaxMinWindow = 2, kStdDigitalWindow = 3 };

// The bytes of the stored group id: a NUL-terminated GUID text.
constexpr int kStdGroupIdBytes = 40;

// Every stored setting. A new module holds these values, but for the name (empty until SetDefaults).
struct tagSTDSETTINGS {
  int nVersion = 0;  // the settings format read; 2 whenever stored
  // Identification.
  CString strName;
  CString strDescription;
  int nDataType = kStdDataChannel;
  int nMontageIndex = -1;  // -1 none, 0 the recording montage, n >= 1 reformatted montage n - 1
  int nChannelIndex = -1;
  CString strMontageName;
  CString strChannelLabel;
  char szGroupId[kStdGroupIdBytes] = {};  // the event group's (data type 1) or the property's group (2)
  int nEventGroupIndex = -1;
  CString strEventGroupName;
  tagINDEXEDNAMES events;  // the selected events (none: every event of the group)
  int nPropertyGroupIndex = -1;
  CString strPropertyGroupName;
  tagINDEXEDNAMES propertyEvents;
  int nPropertyIndex = -1;
  CString strPropertyName;
  // Analysis (times in seconds).
  tagSTDANALYSIS analysis;
  // Display and alarm.
  int nDisplayStyle = -1;
  CString strYUnit;
  tagDLGYSCALES scales;
  int nDecimals = 2;
  COLORREF crColor = 0xFF0000;
  // Derived from the display and analysis chosen (the settings dialog sets them) and stored with the rest.
  int nGraphType = kStdTrendWindow;
  int bOutline = 0;    // the trend window draws a line through the values (else bars)
  int bPairMode = 0;   // the read-out shows minimum and maximum
  int bEpochFlag = 0;  // the analysis needs the recording's sleep staging
  double dPlacementTop = -1;
  double dPlacementHeight = -1;
  tagALARMLIMITS limits;
  int nAlarmStatus = 2;
  int bFlash = 0;

  // The group id as text (at most its 40 bytes, a record's bytes need not end in NUL).
  CString GetGroupId() const;
  void SetGroupId(const char* id);
  bool operator==(const tagSTDSETTINGS&) const = default;
};

// An event of the module's source as the analyses see it: which of the selected events it is (bit l, l
// modulo 32, for each selected event l whose name it bears, its name being the group's when it has none),
// its first sample, its length in samples (last - first + 1) and the step of its begin; for a property
// module also the property's value.
struct tagSTDRECORD {
  DWORD nSelected = 0;
  LONG nFirstSample = 0;
  LONGLONG nSamples = 0;
  UINT nStep = 0;
  double dValue = 0;
};

// A statistic's result: a value, or a pair (maximum, minimum) for the minimum/maximum statistic.
struct tagSTDRESULT {
  double dValue = 0;
  tagMAXMIN pair{0, 0};
};

class CStdModule : public CModule {
  DECLARE_SERIAL(CStdModule)

 public:
  // Texts empty, counts 0, no arrays, the group id 40 zero bytes, graph type 0, placement (-1, -1), alarm
  // status 2; the defaults are SetDefaults' or a load's.
  CStdModule();
  // Frees the arrays and destroys and deletes each graph window that exists.
  ~CStdModule() override;

  // Makes this module a copy of the source's settings (new arrays of the selected events), its compatible
  // flag, recording manager, workspace name and live flag; placement (-1, -1). The copy keeps its own
  // computed values (none), calculation state and windows.
  void CopySettings(const CStdModule& source);

  const tagSTDSETTINGS& GetSettings() const { return m_settings; }
  // A step's value and pair as the analyses wrote them (0 and (0, 0) beyond the arrays).
  double GetValueAt(UINT step) const { return m_values.Get(step); }
  tagMAXMIN GetPairAt(UINT step) const { return m_pairs.Get(step); }
  // Whether the module keeps pairs (graph type 2, or the read-out in pair mode) rather than values.
  bool UsesPairs() const;
  // The end (exclusive) of the steps the alarm check may test.
  UINT GetLastFinalStep() const { return m_alarms.Range().GetLastFinal(); }
  // The graph windows, one per graph type (null while that one does not exist).
  CLivePlotWnd* GetTrendWnd() const { return m_pTrendWnd; }
  CLPPresenceWnd* GetPresenceWnd() const { return m_pPresenceWnd; }
  CLPMaxMinWnd* GetMaxMinWnd() const { return m_pMaxMinWnd; }
  CDigitalBaseWnd* GetDigitalWnd() const { return m_pDigitalWnd; }

  // Stores or loads the settings (the layouts above). Loading starts the calculation anew.
  void Serialize(CArchive& ar) override;

  // ---- Settings -------------------------------------------------------------------------------------------

  // Runs the property sheet (CModDlgStdSheet) with the settings. 1, with nothing changed, when the sheet
  // cannot be opened or its identification page was not completed; else the sheet's settings are taken over
  // (the names from the recording manager), the graph type, pair mode and outline flag derived from the
  // display and the analysis, the alarm status 0 when the sheet does not enable the alarm, the module
  // compatible and to be initialised again, and the calculation started anew when its source or analysis
  // changed; then 0. The flag is not used.
  int EditSettings(int graphIndex, int flag) override;
  int GetName(CString& name) override;
  // The type code 0; for data type 0 the montage and channel index, else montage -1 and the channel as it
  // was.
  int GetTypeAndSource(int* type, int* montage, int* channel) override;
  void SetName(CString name) override { m_settings.strName = name; }
  int GetDisplayStyle() override { return m_settings.nDisplayStyle; }
  // Display styles 0 and 2 the bar range, style 1 the line range; otherwise the outputs stay as they were.
  void GetYRange(double* min, double* max, int* increment) override;
  void GetAlarmSettings(double* amax, double* amin, int* t1, int* t2) override;
  int GetAlarmStatus() override { return m_settings.nAlarmStatus; }
  void GetDigitalFlash(int* flash) override { *flash = m_settings.bFlash; }
  COLORREF GetColor() override { return m_settings.crColor; }
  // Change nothing unless the window of the graph type exists; then the value is stored and handed on (the
  // flash to a read-out only).
  void SetColor(COLORREF color) override;
  void SetDigitalFlash(int flash) override;
  // Style 0 stores the bar range, style 1 the line range (style 2, a read-out, has none: a failed
  // precondition); the trend or minimum/maximum window of the graph type then gets minimum and maximum.
  void SetYRange(double min, double max, int increment) override;
  // Stored; a read-out of graph type 3 gets Amax and Amin.
  void SetAlarmSettings(double amax, double amin, int t1, int t2) override;
  // Stored and handed to the window of the graph type.
  void SetAlarmStatus(int status) override;
  void SetSigFileManager(CSigFileManager* manager) override { m_pManager = manager; }
  void SetWorkspaceName(CString name) override { m_strWorkspace = name; }
  // Every setting with a default to it, the name to "Standarddiagramm"; the version, group id, derived
  // settings, placement and alarm status keep their values.
  void SetDefaults() override;
  void SetLiveMode(int live) override { m_bLive = live; }
  // To the window of graph types 0 to 2; the read-out's own tool for graph type 3.
  void SetCurrentTool(int tool) override;
  // To the window of graph types 0 to 2; nothing for a read-out.
  void SetTimeScale(float hours) override;
  void SetTimeMode(int mode) override;
  void SetColorScale(int, int, int) override {}
  void GetColorScale(int*, int*, int*) override {}

  // ---- Recording and calculation set-up -------------------------------------------------------------------

  // Prepares a run from the recording (its rate and staging; for a channel its rate, decimation and
  // buffers): 0 when the recording's rate or the channel's samples cannot carry a calculation.
  int InitCalculation() override;
  void ClearInitialized() override { m_bInitialized = 0; }
  int IsInitialized() override { return m_bInitialized; }
  // Looks the source up by name: the channel label in the recording montage, then in each reformatted
  // montage; the event group by id and name with every selected event among its default events; the
  // property's group likewise with the property among its keys. Not compatible with the epoch flag on a
  // recording without staging.
  void AttachToRecording() override;
  void SetCompatible(int compatible) override { m_bCompatible = compatible; }
  int IsCompatible() override { return m_bCompatible; }

  // ---- The graph windows ----------------------------------------------------------------------------------

  // Graph type 0: a line or bar trend window (CLivePlotWnd) of the values; 1: the presence window
  // (CLPPresenceWnd) of the selected events; 2: the minimum/maximum window (CLPMaxMinWnd) of the pairs; 3:
  // the digital read-out (CDigitalBaseWnd) of the values, or of the pairs in pair mode. With reconfigure
  // set and the window there, the window only gets the data range, the arrays, its style with the scroll
  // bar and the recording's start (a read-out its data range, arrays, flashing and limits); else a new
  // window replaces the old one of the graph type. hideAlarm shows the alarm status 0. Returns 0.
  int CreateGraphWindow(RECT rect, int hScroll, CWnd* parent, int reconfigure, int hideAlarm) override;
  void DestroyGraphWindow() override;
  // The window's cursor at step x; the read-out's at index x.
  void DisplayCursor(double x, double y) override;
  // The following reach the window of graph types 0 to 2 and answer 0 (or leave the outputs as they were)
  // for a read-out, unless said otherwise.
  int IsCursorVisible() override;
  // The read-out's own operation for graph type 3.
  void MarkSection(double from, double to, int flag) override;
  void HideSection() override;
  void GetRectSection(double* from, double* to) override;
  int IsSectionMarked() override;
  // A key-down message to the window of any graph type.
  void SendKeyDown(int key) override;
  // A module of display style 2 with a plot window is a failed precondition.
  double GetCursor() override;
  void GetXRange(double* from, double* to) override;
  void SetXRange(double from, double to) override;
  // The read-out's first and last index with the step 1 for graph type 3.
  void GetXDataRange(double* first, double* last, double* step) override;
  int GetDataLength() override { return static_cast<int>(m_nDataLength); }
  int GetNumValuesPerStep() override { return 1; }
  int GetGraphType() override { return m_settings.nGraphType; }
  // A read-out has no X axis and does not print: a failed precondition for graph type 3, and 0.
  int GetXAxisPlacement() override;
  // Moves and repaints the window of any graph type.
  void MoveGraph(int left, int top, int right, int bottom) override;
  // 3 X ticks when set, else 5.
  void SetNumXTicks(int few) override;
  void SetGraphRect(int left, int top, int right, int bottom) override { m_rcGraph = {left, top, right, bottom}; }
  RECT GetGraphRect() override { return m_rcGraph; }
  void SetPlacement(double top, double height) override;
  void GetPlacement(double* top, double* height) override;
  UINT PrGetXAxisPlacement(CDC* dc) override;
  CFont* GetPrBaseFont(CDC* dc) override;
  void OnBeginPrinting(CDC* dc, CPrintInfo* info, RECT rect, UINT mode) override;
  void OnPrint(CDC* dc, CPrintInfo* info) override;
  int GetValueTextWidth() override;
  void SetYAxisPlacement(UINT placement) override;
  // Kept whatever the window, and handed to the window of any graph type.
  void SetLargeFont(int large) override;

  // ---- Texts ----------------------------------------------------------------------------------------------

  // The settings as lines joined by CRLF: name, type and description; the source; the analysis with its
  // modes, windows and statistics; the Y unit and the display with its scale or decimals; for analyses
  // other than event presence the alarm limits and times.
  void GetDescription(CString& description) override;
  // "0" before any data; else the step's value cut to six decimals ("%f"), a pair as "maximum/minimum"
  // ("%f/%f"), "UNTERBRECHUNG" in a pause, "Keine" without a value; a presence module the presence window's
  // text of the step ("0" without the window). A step at or beyond the data length is a failed
  // precondition. The column is not used.
  void GetValueText(CString& text, UINT step, int column) override;

  // ---- The calculation ------------------------------------------------------------------------------------

  // The channel's samples of the block from the processed end, or, when the module holds no records, the
  // events (or property values) of its group read anew.
  void Calculate(UINT firstRecord, UINT records) override;
  // Takes in the records [first, first + count): nothing is computed while the recording's duration is 0 or
  // when the block brings nothing beyond the processed end (state 2); else the sections are fetched, the
  // data of the block taken in and the analysis run. Once the data have caught up with the recording as it
  // was last read whole, the event records are dropped, so that the next block reads them anew and the
  // event trends are computed again from step 0. Returns 0.
  int ProcessBlock(UINT firstRecord, UINT records) override;
  int GetCalcState() override { return m_nCalcState; }
  // 0 discards every computed value: the calculation starts anew at step 0.
  void SetCalcState(int state) override;
  UINT GetProcessedEnd() override { return m_nProcessedEnd; }
  // Frees the array storage a pass retired, then tests the steps that became final since the last check:
  // the pairs' maxima against Amax and T1 and minima against Amin and T2 (graph type 2, or 3 in pair mode),
  // else the values against both. Each alarm that starts is reported when the alarm status is 2 (main
  // thread, after the pass).
  void CheckAlarm() override;

 protected:
  tagSTDSETTINGS& Settings() { return m_settings; }
  // The arrays the analyses write and the windows are lent.
  CStepArray<double>& Values() { return m_values; }
  CStepArray<tagMAXMIN>& Pairs() { return m_pairs; }
  // Frees array storage that growth retired during a pass (main thread, after the pass).
  void FreeRetiredArrays();

  // The graph windows, one per graph type, made on demand; null while they do not exist.
  CLivePlotWnd* m_pTrendWnd = nullptr;
  CLPPresenceWnd* m_pPresenceWnd = nullptr;
  CLPMaxMinWnd* m_pMaxMinWnd = nullptr;
  CDigitalBaseWnd* m_pDigitalWnd = nullptr;
  // Whether the window of the current graph type exists.
  bool HasWindow() const;

  // Reports a failed precondition of this unit at the line.
  static void Report(LONG line);

 private:
  void ReadSettings(CArchive& ar);
  void WriteSettings(CArchive& ar) const;
  // Data type 1 and 2: the group's events (with the selected names) read into the records.
  void ReadRecords();
  // Step 8 of a block: grows the arrays and dispatches the analysis; false when the arrays could not grow.
  bool RunAnalysis();
  void RunEventAnalysis();
  // The value analyses of data types 0 and 2 (stdmodulevalues.cpp).
  void AnalyseValues();
  // After a count, duration or property analysis the steps up to 120 behind the run's end are final.
  void RaiseEventFinal();

  // The event analyses (stdmoduleevents.cpp), which the property analyses share. What a step of the
  // per-step analyses holds.
  enum class StepRule { kPresence, kTotal, kAverage, kSingle, kAll };
  void AnalysePerStep(StepRule rule, double unitSeconds, int statistic);
  template <StepRule kRule>
  void AnalyseStepsAs(double unitSeconds, int statistic);
  // statistic -1: the count of each window; else the statistic of its records' measures.
  void AnalysePerWindow(UINT window, UINT step, int statistic);
  // statistic -1: the count of each staged epoch; else the statistic of its records' measures.
  void AnalysePerEpoch(int statistic);
  // What a record brings to a duration or a property analysis: its duration in seconds, or the property's
  // value.
  double MeasureOf(const tagSTDRECORD& record) const;
  // Section i is complete: its pause gets the gap marker, the running values start again and the run goes
  // on at the next section.
  void EndSection(int i, bool presence, bool pairs);
  // Moves the next-record index past the records whose first sample lies before the section's.
  void PassRecordsBefore(const tagSTEPSECTION& section);
  // The running count, durations and channel windows of a new section.
  void RestartSection();
  void AddDuration(const tagSTDRECORD& record);
  void UpdateDurationResult(int statistic);
  // A step's value (in both members of a pair); the gap marker (-1 in the presence trend, the minimum of a
  // pair); without records 0 in every section step and the gap marker in every pause, from step 0.
  void WriteValue(UINT step, double value, bool pairs);
  void WriteGap(UINT from, UINT to, bool presence, bool pairs);
  void WriteWithoutRecords(bool presence, bool pairs);
  // A window's or an epoch's result into the steps [from, to).
  void WriteResult(ULONGLONG from, ULONGLONG to, const tagSTDRESULT& result, bool pairs);

  // The channel analyses (stdmodulevalues.cpp): windows of `window` seconds every `step` seconds, each
  // shown on the steps that follow its end, or with epochs set consecutive epochs of `window` seconds, each
  // shown on its own steps and the last one after it.
  void AnalyseChannel(UINT window, UINT step, int statistic, bool epochs);
  // The channel sample at which a sample of the recording lies.
  ULONGLONG ChannelSampleOf(DWORD sample) const;
  // Joins the block's samples to those carried from earlier blocks.
  void TakeInChannelBlock();
  // The statistic of the channel samples [first, first + count) in hand; false when they are not all in
  // hand yet.
  bool ChannelStatistic(ULONGLONG first, ULONGLONG count, int statistic, tagSTDRESULT* result) const;
  // Keeps the samples in hand from `first` on for the next block.
  void CarryChannelSamples(ULONGLONG first);
  // Keeps the block's samples, as many as an hour of the channel, while the recording has no section.
  void KeepChannelBlock();

  // The settings sheet (stdmoduleedit.cpp): the sheet's pages taken over, and the settings that follow
  // from them.
  void TakeOverSheet(const CModDlgStdSheet& sheet);
  void DeriveGraphType();

  // The graph windows (stdmodulewindows.cpp): calls f with the window of graph type 0, 1 or 2 when it
  // exists; false without one.
  template <class F>
  bool WithPlotWindow(F&& f);
  // The window of the current graph type (null while it does not exist).
  CWnd* CurrentWindow() const;
  // Destroys and deletes the window of a graph type, when it exists.
  void DestroyWindowOf(int graphType);
  // The read-out's data range, arrays, flashing and limits; a plot window's data range and arrays.
  void FeedReadout();
  void LendArrays();

  tagSTDSETTINGS m_settings;

  // Run-time state, never stored.
  CSigFileManager* m_pManager = nullptr;
  CString m_strWorkspace;
  int m_bLive = 0;
  int m_bCompatible = 0;
  int m_bInitialized = 0;
  int m_nCalcState = 0;
  int m_bLargeFont = 0;
  UINT m_nProcessedEnd = 0;         // end (exclusive, in records) of the last block taken in
  UINT m_nDataLength = 0;           // the recording's duration in seconds at the last block
  UINT m_nDurationAtFullRead = 0;   // the recording's duration when it was last read whole
  RECT m_rcGraph{};
  // The event names the presence window shows, the module's copy for as long as the window lives.
  std::vector<CString> m_presenceNames;

  // The recording, from InitCalculation and each block.
  double m_dRate = 0;  // the recording's sampling rate (Hz)
  int m_bStaging = 0;
  UINT m_nEpochLength = 0;  // seconds, cut to an integer
  CStepSections m_sections;

  // The computed values and the run's position.
  CStepArray<double> m_values;
  CStepArray<tagMAXMIN> m_pairs;
  UINT m_nOutputIx = 0;  // the next step to compute
  int m_nSectionsDone = 0;  // the sections the run has left behind
  std::vector<tagSTDRECORD> m_records;
  size_t m_nNextRecord = 0;
  LONGLONG m_nRunningCount = 0;  // events counted since the section began
  // The durations of the all-durations statistic since the section began, as running values: their count,
  // sum (in the list's order), extremes, and sums of their differences from the first one and of those
  // differences' squares; and the statistic as it stands.
  struct RunningDurations {
    UINT n = 0;
    double sum = 0;
    float high = 0, low = 0;
    float first = 0;
    double shifted = 0, shiftedSquares = 0;
    double value = 0;
    tagMAXMIN pair{0, 0};
  } m_durations;
  int m_nEpochIndex = 0;
  double m_dLastWinOutput = 0;
  tagMAXMIN m_maxminLastWinOutput{0, 0};
  size_t m_nLastWindowRecord = 0;  // where the walk of the last window began
  std::vector<float> m_windowMeasures;  // the durations or property values of the window being computed

  // A channel's data (data type 0): its rate, its samples per record and the recording's, the block's
  // samples (the manager's) from channel sample m_ulChanDataStartIx on, the samples carried from earlier
  // blocks from channel sample m_ulChanDataBufStartIx on, and within the section the window (or epoch)
  // whose steps are not all written yet and where it starts.
  double m_dChanRate = 0;
  UINT m_ulNumChanSamp = 0;
  UINT m_nSamplesRecord = 0;
  float* m_pChanData = nullptr;
  UINT m_ulChanDataLength = 0;
  ULONGLONG m_ulChanDataStartIx = 0;
  std::vector<float> m_carryOver;
  ULONGLONG m_ulChanDataBufStartIx = 0;
  ULONGLONG m_ulChanNextStartIx = 0;
  UINT m_nWindowIndex = 0;

  // The alarm check: the steps made final and the detectors.
  CModuleAlarms m_alarms;
};

// Whether a code is one of the statistics below.
bool IsStdStatistic(int statistic);
// The statistics of the standard module over n single-precision numbers: the mean (the sum in double
// precision divided by n), the maximum and minimum, and the standard deviation (the square root of the
// mean of the squared differences from the mean, each difference rounded to single precision before it is
// squared); 0 and (0, 0) for n = 0. False, with nothing written, for another statistic code.
bool ComputeStdStatistic(int statistic, const float* x, size_t n, tagSTDRESULT* result);
// The same over the numbers of a and then those of b.
bool ComputeStdStatistic(int statistic, std::span<const float> a, std::span<const float> b, tagSTDRESULT* result);

// The value of an event property's text: "Up" 1, "Down" -1, "Unknown" 0, "ActiveWake" 1, "QuietWake" 2,
// "Desynchronized" 3, "Phasic" 4, "SlowWaveSleep" 5, "None" 6; any other text read as a decimal number with
// a point (its leading number; 0 when it holds none or no finite number).
double StdPropertyValue(const char* text);
