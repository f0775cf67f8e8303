// CDedModuleCFM: the cerebral function monitor, the trend of long neonatal and intensive-care monitoring.
// One EEG channel of the recording is cut into consecutive windows of 5, 10 or 30 s; each window is
// band-filtered (2 to 15 Hz, the gain rising with frequency) and cut into half-second parts, and the largest
// and the smallest peak-to-peak amplitude of the parts are its upper and lower margin (cfmmargins.h). The
// margins of every second of the recording are kept on the semi-logarithmic display scale as a pair (upper
// first) in the value array, drawn by CLPCFMWnd and tested against an upper and a lower alarm limit.
//
// Type code 6, registered as "CDedModuleCFM" with schema 0. The windows are laid over the sections as
// windowlayout.h describes: the window at the end of the data stays pending and is computed again with
// every block until its successor can start, so that the seconds after the last complete window show the
// latest margins; the seconds of a pause between sections hold the gap marker in their lower margin (the
// upper stays as it was, 0 in a fresh array).
//
// The channel is found by its exact label with trace type EEG, first in the recording montage, then in the
// reformatted montages in order, whatever montage was stored; none leaves the module incompatible.
//
// Settings record (after the class record; integers 4 bytes, doubles 8, texts length-prefixed): version
// (2 when storing; any version read loads the same fields and is kept until the next store), type code,
// name, montage index, montage name, channel index, channel name, window length, Y lower, Y upper (display
// units), Y zoom step, colour, placement top and height, Amax, Amin, T1, T2, alarm status. A window length
// other than 5, 10 and 30 s (the dialog's choices) is refused with the archive error: the window loop and
// the work buffer rest on it.
//
// Alarms: after each pass the seconds that became final (before the pending window's) are tested, unless
// they begin before the recording's duration at the first block (a stored recording opened for review never
// alarms). The limits are put on the display scale; the upper margin goes through a high detector against
// Amax and T1 (the gap marker ends its alarm), the lower through a low detector against Amin and T2 (a gap
// second ends its alarm); the times are compared as unsigned, so that a negative T never runs out. A report
// carries the decoded margin that began the run and goes to the alarm sink only while the alarm status is
// 2.
//
// Threads as every module's (module.h). Failed preconditions are reported under the source unit
// "DedModuleCFM".
#pragma once

#include "liveplot/modules/cfmmargins.h"
#include "liveplot/modules/modulealarm.h"
#include "liveplot/modules/moduleblock.h"
#include "liveplot/modules/modulesteps.h"
#include "liveplot/modules/plotmodule.h"
#include "liveplot/modules/valuearray.h"
#include "liveplot/modules/windowlayout.h"

class CLPCFMWnd;

class CDedModuleCFM : public CPlotModule {
  DECLARE_SERIAL(CDedModuleCFM)

 public:
  // The graph type (slot 50) and the window lengths the dialog offers.
  static constexpr int kGraphType = 7;
  static bool IsWindowLength(int seconds) { return seconds == 5 || seconds == 10 || seconds == 30; }

  CDedModuleCFM();
  ~CDedModuleCFM() override;

  // Takes the settings of another monitor (the add/remove dialog's copy): everything stored but the
  // placement, which becomes (-1, -1), with the compatible flag, the recording manager, the workspace name
  // and the live flag. Computed values, window, graph rectangle and large-font flag stay.
  void CopySettings(const CDedModuleCFM& other);

  // What the tests read.
  int GetVersion() const { return m_nVersion; }
  int GetWindowLength() const { return m_nWindowLength; }
  CString GetChannelName() const { return m_strChannel; }
  CString GetMontageName() const { return m_strMontage; }
  // The margins per second, upper first (the tests may write them).
  CStepArray<tagMAXMIN>& Pairs() { return m_pairs; }
  // Seconds whose margins are final.
  UINT GetFinalCount() const { return m_alarm.GetLastFinal(); }
  const CWindowLayout& GetLayout() const { return m_layout; }
  CLPCFMWnd* GetWindow() const { return m_pWnd; }
  int IsLargeFont() const { return m_bLargeFont; }

  void Serialize(CArchive& ar) override;

  int EditSettings(int graphIndex, int flag) override;
  int GetName(CString& name) override;
  int GetTypeAndSource(int* type, int* montage, int* channel) override;
  void SetName(CString name) override { m_strName = name; }
  int GetDisplayStyle() override { return 2; }
  void GetYRange(double* min, double* max, int* increment) override;
  void GetAlarmSettings(double* amax, double* amin, int* t1, int* t2) override;
  int GetAlarmStatus() override { return m_nAlarmStatus; }
  void GetDigitalFlash(int*) override {}
  COLORREF GetColor() override { return m_crColor; }
  void SetColor(COLORREF color) override;
  void SetYRange(double, double, int) override {}
  void SetAlarmSettings(double amax, double amin, int t1, int t2) override;
  void SetAlarmStatus(int status) override;
  void SetDigitalFlash(int) override {}
  void SetSigFileManager(CSigFileManager* manager) override { m_pManager = manager; }
  void SetWorkspaceName(CString name) override { m_strWorkspace = name; }
  void SetDefaults() override;
  void SetLiveMode(int live) override { m_bLive = live; }
  void SetTimeScale(float hours) override;
  void SetTimeMode(int mode) override;
  void SetColorScale(int, int, int) override {}
  void GetColorScale(int*, int*, int*) override {}

  // Reads the channel's rate and sizes the lay-out and the transform; 0 when the channel has no rate or no
  // samples, or the buffers cannot be allocated (the value array is kept either way).
  int InitCalculation() override;
  void ClearInitialized() override { m_bInitialized = 0; }
  int IsInitialized() override { return m_bInitialized; }
  void AttachToRecording() override;
  void SetCompatible(int compatible) override { m_bCompatible = compatible; }
  int IsCompatible() override { return m_bCompatible; }

  int CreateGraphWindow(RECT rect, int hScroll, CWnd* parent, int reconfigure, int hideAlarm) override;
  void DestroyGraphWindow() override;
  int GetDataLength() override { return static_cast<int>(m_frame.nDataLength); }
  int GetNumValuesPerStep() override { return 1; }
  int GetGraphType() override { return kGraphType; }

  void GetDescription(CString& description) override;
  void GetValueText(CString& text, UINT step, int column) override;

  // The channel's samples of the block just read (the recording manager's cache, which begins with the
  // block's first record).
  void Calculate(UINT firstRecord, UINT records) override;
  int ProcessBlock(UINT firstRecord, UINT records) override;
  int GetCalcState() override { return m_frame.nCalcState; }
  // 0 also empties the value array's length and capacity, so that the next block allocates a fresh one.
  void SetCalcState(int state) override;
  UINT GetProcessedEnd() override { return m_frame.nProcessedEnd; }
  void CheckAlarm() override;
  int GetValueTextWidth() override;
  void SetLargeFont(int large) override;

 protected:
  CRawBaseWnd* GetPlotWindow() override;

 private:
  static void Report(LONG line);
  // Grows the value array to the recording's duration at open; false when it cannot (reported).
  bool GrowPairs();
  // The limits on the display scale, the times as the detectors compare them.
  tagALARMLIMITS DisplayLimits() const;

  // Settings.
  int m_nVersion = 2;
  int m_nType = kModuleCfm;
  CString m_strName;
  int m_nMontage = 0;
  CString m_strMontage;
  int m_nChannel = 0;
  CString m_strChannel;
  int m_nWindowLength = 5;
  double m_dYLower = 0;
  double m_dYUpper = 24;
  int m_nZoomStep = 20;
  COLORREF m_crColor = 0xFF0000;
  tagALARMLIMITS m_limits;
  int m_nAlarmStatus = 2;

  // Run-time state.
  CSigFileManager* m_pManager = nullptr;
  CString m_strWorkspace;
  int m_bLive = 0;
  int m_bCompatible = 0;
  int m_bInitialized = 0;
  int m_bLargeFont = 0;

  // The calculation.
  tagBLOCKFRAME m_frame;
  UINT m_nArrayLength = 0;  // its duration at open: the seconds the array may be written
  UINT m_nPerRecord = 0;    // the channel's samples a record
  const float* m_pBlock = nullptr;
  UINT m_nBlock = 0;
  CStepSections m_sections;
  CWindowLayout m_layout{CWindowLayout::Continue::kWithinSecondsAndSamples};
  CCfmMargins m_margins;
  CStepArray<tagMAXMIN> m_pairs;
  CAlarmRange m_alarm;
  CLimitAlarmDetector m_upper{true, true};
  CLimitAlarmDetector m_lower{false};

  CLPCFMWnd* m_pWnd = nullptr;
};
