// CDedModuleCPAP: the PAP pressure of a titration night, one pair of pressures
// in "cmH2O" per second of the recording, from one of three sources:
//   0  the pressure channel (trace type "PRES") of the recording montage: the
//   largest and the smallest raw
//      sample of each window of the window length (or of the staging epoch),
//      laid over the sections as windowlayout.h describes (the loop goes on
//      while the next window starts within the section's samples); the seconds
//      after the last complete window show its pair;
//   1  the events of one PAP event group: the pressures written in each event's
//   name after its first ":"
//      ("CPAP:8", "Bilevel:14,6", "CPAP:12.5"), held from the event's second
//      until the next event's; an event's second is its begin time's step
//      (modulesteps.h); seconds before the first event show (0, 0);
//   2  the "PAP" property of the sleep-staging markers ("7" or "7.5,5"): the
//   n-th marker in the recording's
//      item order gives the pressures of the n-th epoch, the epochs laid end to
//      end from second 0 over the recorded seconds, whatever the markers' own
//      times; epochs without a marker show (-1, -1).
// The pressures are decimal numbers with a point (fractions allowed, whatever
// the user's locale); a single number gives both, an unreadable one 0. The
// second of a pause between sections holds the gap marker in its second value;
// after a pause sources 1 and 2 start again at (0, 0), and the rest of an epoch
// cut by the pause continues with (0, 0). Once the data have caught up with the
// recording's duration at open, sources 1 and 2 lay their trend anew from
// second 0 at every pass, so that events and markers added or changed anywhere
// show up; source 0 goes on from its pending window.
//
// Type code 4, registered as "CDedModuleCPAP" with schema 0. The pairs are
// drawn by the minimum/maximum window (graph type 2, display type 0) or shown
// by the digital read-out in pair mode (graph type 3, display type 1); the
// module has no alarms.
//
// Settings record (after the class record; integers 4 bytes, doubles 8, texts
// length-prefixed): the marker 5, version (2 when storing), type code, name,
// source, channel index, channel name, over stage epoch flag, window length,
// event group index, event group name, display type, graph type, Y min, Y max,
// Y increment, decimals, colour, placement top and height. A first value of 0,
// 1 or 2 is the older layout: that value is the type code, then name, source,
// channel index, channel name, epoch flag, window length, event group index,
// display type, graph type, Y min, Y max, Y increment, decimals and colour; it
// loads with placement (0, 0) and version 0. Any other first value, and a
// window length of source 0 without the epoch flag outside 1 to 86,400 s (the
// window loop and the work buffer rest on it), end the load with the archive
// error. After either layout the type code is 4.
//
// Threads as every module's (module.h). Failed preconditions are reported under
// the source unit "DedModuleCPAP".
#pragma once

#include <vector>

#include "commons/datetime.h"
#include "liveplot/modules/modulealarm.h"
#include "liveplot/modules/moduleblock.h"
#include "liveplot/modules/modulesteps.h"
#include "liveplot/modules/plotmodule.h"
#include "liveplot/modules/valuearray.h"
#include "liveplot/modules/windowlayout.h"

class CDigitalBaseWnd;
class CLPMaxMinWnd;

class CDedModuleCPAP : public CPlotModule {
  DECLARE_SERIAL(CDedModuleCPAP)

 public:
  // The sources, display types and graph types.
  enum Source { kSourceChannel = 0, kSourceEvents = 1, kSourceMarkers = 2 };
  static constexpr int kLineGraph = 0;
  static constexpr int kDigital = 1;
  static constexpr int kMaxMinWindow = 2;
  static constexpr int kReadoutWindow = 3;
  // The longest window a record may ask for: a day, the longest staging epoch.
  static constexpr LONG kLongestWindow = 86400;

  // The two pressures written in a text: one decimal number (both) or two
  // separated by ","; each read up to the first character that cannot continue
  // it, no number giving 0.
  static tagMAXMIN ReadPressures(const char *text);

  CDedModuleCPAP();
  ~CDedModuleCPAP() override;

  // Takes the settings of another PAP module (the add/remove dialog's copy):
  // everything stored but the channel name, which AttachToRecording sets again,
  // and the placement, which becomes (-1, -1), with the compatible flag, the
  // recording manager, the workspace name and the live flag.
  void CopySettings(const CDedModuleCPAP &other);

  // What the tests read.
  int GetVersion() const { return m_nVersion; }
  int GetSource() const { return m_nSource; }
  int GetWindowLength() const { return m_nWindowLength; }
  int GetOverStageEpoch() const { return m_bOverStageEpoch; }
  int GetEventGroupIndex() const { return m_nEventGroup; }
  CString GetEventGroupName() const { return m_strEventGroup; }
  CString GetChannelName() const { return m_strChannel; }
  int GetDecimals() const { return m_nDecimals; }
  // The pairs per second, the first value (source 0: the maximum) first.
  CStepArray<tagMAXMIN> &Pairs() { return m_pairs; }
  CLPMaxMinWnd *GetMaxMinWindow() const { return m_pMaxMinWnd; }
  CDigitalBaseWnd *GetReadout() const { return m_pReadout; }
  int IsLargeFont() const { return m_bLargeFont; }

  void Serialize(CArchive &ar) override;

  int EditSettings(int graphIndex, int flag) override;
  int GetName(CString &name) override;
  int GetTypeAndSource(int *type, int *montage, int *channel) override;
  void SetName(CString name) override { m_strName = name; }
  int GetDisplayStyle() override;
  void GetYRange(double *min, double *max, int *increment) override;
  void GetAlarmSettings(double *, double *, int *, int *) override {}
  int GetAlarmStatus() override { return 0; }
  void GetDigitalFlash(int *) override {}
  COLORREF GetColor() override { return m_crColor; }
  void SetColor(COLORREF color) override;
  void SetYRange(double min, double max, int increment) override;
  void SetAlarmSettings(double, double, int, int) override {}
  void SetAlarmStatus(int) override {}
  void SetDigitalFlash(int) override {}
  void SetSigFileManager(CSigFileManager *manager) override { m_pManager = manager; }
  void SetWorkspaceName(CString name) override { m_strWorkspace = name; }
  void SetDefaults() override;
  void SetLiveMode(int live) override { m_bLive = live; }
  void SetCurrentTool(int tool) override;
  void SetTimeScale(float hours) override;
  void SetTimeMode(int mode) override;
  void SetColorScale(int, int, int) override {}
  void GetColorScale(int *, int *, int *) override {}

  // Prepares the source's calculation from second 0. 0 when source 0's channel
  // gives no window (no rate, no samples, no epoch to lay over) or its buffer
  // cannot be allocated.
  int InitCalculation() override;
  void ClearInitialized() override { m_bInitialized = 0; }
  int IsInitialized() override { return m_bInitialized; }
  void AttachToRecording() override;
  void SetCompatible(int compatible) override { m_bCompatible = compatible; }
  int IsCompatible() override { return m_bCompatible; }

  int CreateGraphWindow(RECT rect, int hScroll, CWnd *parent, int reconfigure, int hideAlarm) override;
  // Destroys the module's window (at most one exists, the one of the graph type
  // it was made for).
  void DestroyGraphWindow() override;
  void DisplayCursor(double x, double y) override;
  void MarkSection(double from, double to, int flag) override;
  void SendKeyDown(int key) override;
  void GetXDataRange(double *first, double *last, double *step) override;
  // A read-out has no X axis and does not print: asking one is a failed
  // precondition.
  int GetXAxisPlacement() override;
  UINT PrGetXAxisPlacement(CDC *dc) override;
  CFont *GetPrBaseFont(CDC *dc) override;
  void OnBeginPrinting(CDC *dc, CPrintInfo *info, RECT rect, UINT mode) override;
  void OnPrint(CDC *dc, CPrintInfo *info) override;
  void MoveGraph(int left, int top, int right, int bottom) override;
  int GetDataLength() override { return static_cast<int>(m_frame.nDataLength); }
  int GetNumValuesPerStep() override { return 1; }
  int GetGraphType() override;

  void GetDescription(CString &description) override;
  void GetValueText(CString &text, UINT step, int column) override;

  // Source 0: the channel's samples of the block; source 1: the event records
  // when there are none; source 2: the recording's count of status items.
  void Calculate(UINT firstRecord, UINT records) override;
  int ProcessBlock(UINT firstRecord, UINT records) override;
  int GetCalcState() override { return m_frame.nCalcState; }
  // 0 also empties the pair array's capacity, the processed end and every
  // source's position, so that the next calculation starts at second 0 in a
  // fresh array.
  void SetCalcState(int state) override;
  UINT GetProcessedEnd() override { return m_frame.nProcessedEnd; }
  // No alarms: only frees the arrays a pass replaced.
  void CheckAlarm() override;
  int GetValueTextWidth() override;
  void SetLargeFont(int large) override;

 protected:
  CRawBaseWnd *GetPlotWindow() override;

 private:
  // A usable event of the PAP group: its begin sample and second, its pressures
  // and its name.
  struct tagPAPEVENT {
    LONG nBeginSample = 0;
    UINT nSecond = 0;
    tagMAXMIN pressures{0, 0};
    CSDateTime begin;
    CString strName;
  };

  static void Report(LONG line);
  // Puts every source back to second 0 (the event records are released).
  void RestartSources();
  // Grows the pair array to the recording's duration at open, keeping the pairs
  // before `filled`; false when it cannot (reported).
  bool GrowPairs(UINT filled);
  // The sources' calculations over the sections built for the block.
  bool LayChannel(UINT firstRecord, UINT records);
  void BuildEvents();
  void LayEvents();
  void LayMarkers();
  // Sections [0, t1) of (0, 0) and pauses of the gap marker, from second 0: a
  // source without events or markers.
  void LayEmpty();
  // The pairs [from, to) below the array length become `pair`.
  void Fill(UINT from, UINT to, const tagMAXMIN &pair);
  // The index of the first staging marker at or after `from` (the count of
  // items when there is none).
  int NextMarker(int from) const;

  // Settings.
  int m_nVersion = 2;
  int m_nType = kModulePap;
  CString m_strName;
  int m_nSource = -1;
  int m_nChannel = -1;
  CString m_strChannel;
  int m_bOverStageEpoch = 1;
  int m_nWindowLength = 30;
  int m_nEventGroup = -1;
  CString m_strEventGroup;
  int m_nDisplayType = -1;
  int m_nGraphType = -1;
  double m_dYMin = 0, m_dYMax = 10;
  int m_nYIncrement = 20;
  int m_nDecimals = 2;
  COLORREF m_crColor = 0xFF0000;

  // Run-time state.
  CSigFileManager *m_pManager = nullptr;
  CString m_strWorkspace;
  int m_bLive = 0;
  int m_bCompatible = 0;
  int m_bInitialized = 0;
  int m_bLargeFont = 0;

  // The calculation.
  tagBLOCKFRAME m_frame;
  CAlarmRange m_alarmStart;  // what the block frame notes; the module has no alarms
  UINT m_nArrayLength = 0;   // the duration at open: the seconds the array may be written
  CStepSections m_sections;
  CStepArray<tagMAXMIN> m_pairs;
  // Source 0.
  UINT m_nPerRecord = 0;
  const float *m_pBlock = nullptr;
  UINT m_nBlock = 0;
  CWindowLayout m_layout{CWindowLayout::Continue::kWithinSamples};
  // Sources 1 and 2: the next second to lay and the pair it continues with.
  UINT m_nNextSecond = 0;
  tagMAXMIN m_current{0, 0};
  bool m_bRestart = false;  // lay the trend anew from second 0 at the next pass
  // Source 1.
  CString m_strGroupId;
  std::vector<tagPAPEVENT> m_events;
  size_t m_nEventIndex = 0;
  // Source 2.
  UINT m_nEpoch = 0;
  int m_nItems = 0;
  int m_nMarkerIndex = 0;
  UINT m_nCarried = 0;

  CLPMaxMinWnd *m_pMaxMinWnd = nullptr;
  CDigitalBaseWnd *m_pReadout = nullptr;
};
