// CDedModuleECG: the heart-rate trend of one ECG channel in beats per minute (heartratecalc.h), over a
// sliding time window (window length and step in seconds) or over the sleep-staging epochs, optionally
// leaving out implausible R-R intervals. The beats come from the beat-detection component
// (beatdetector.h), which the module creates at InitCalculation, configures from the channel and its
// coefficients, and feeds record by record on the calculation thread. The rates of every second are kept
// in the value array, shown in a bar or line trend window (CLivePlotWnd, graph type 0, unit "bpm") or a
// digital read-out (CDigitalBaseWnd, graph type 3), and tested against an upper and a lower alarm limit.
//
// Type code 2, registered as "CDedModuleECG" with schema 0. The channel is found by its exact label with
// trace type "EKG", first in the recording montage, then in the reformatted montages in order.
//
// Settings record (after the class record; int32 and DWORD 4 bytes, float 4, double 8, texts
// length-prefixed): the marker 5, version (2 when storing), type code, name, montage index, montage name,
// channel index, channel name, averaging, window length, step, large T-wave elimination, coefficient A,
// detector mode, coefficients B and C, detector switch, exclusion, display type, bar Y min, max and
// increment, line Y min, max and increment, decimals, colour, graph type, bar/line flag, placement top and
// height, then from version 2 on Amax, Amin, T1, T2, alarm status and digital flash (older versions load
// 999999, -999999, 999, 999, 2 and 0). An older record without marker and version starts with its type
// code (0, 1 or 2) and ends with the bar/line flag; its decimals load as 2, its placement as (0, 0). Any
// other first value, and a window length or step outside 1 to 86400 s, are refused with the archive error.
// After any layout the type code is 2.
//
// Alarms: after each pass the seconds written since the last check are tested, unless they begin before the
// recording's duration at the first block (a stored recording opened for review never alarms), with the
// single-value detector; the no-value marker ends an alarm, a gap second keeps an active upper alarm and
// ends a pending one. A report goes to the alarm sink only while the alarm status is 2.
//
// Threads as every module's (module.h). Failed preconditions are reported under the source unit
// "DedModuleECG".
#pragma once

#include "liveplot/modules/heartratecalc.h"
#include "liveplot/modules/modulealarm.h"
#include "liveplot/modules/moduleblock.h"
#include "liveplot/modules/modulerecord.h"
#include "liveplot/modules/modulesteps.h"
#include "liveplot/modules/plotmodule.h"
#include "liveplot/modules/valuearray.h"

class CDigitalBaseWnd;
class CLivePlotWnd;
struct IBeatDetector;

// The detector coefficients the settings dialog sets (A with and without large T-wave elimination, B, C).
constexpr float kEcgCoefALargeT = 17.0f;
constexpr float kEcgCoefA = 12.0f;
constexpr float kEcgCoefB = 0.66f;
constexpr float kEcgCoefC = 0.1f;
struct tagCHANREC;

class CDedModuleECG : public CPlotModule {
  DECLARE_SERIAL(CDedModuleECG)

 public:
  static constexpr int kTrendGraph = 0;
  static constexpr int kDigitalGraph = 3;
  // The stored window length and step the calculation takes (seconds).
  static bool IsWindowSeconds(LONG seconds) { return seconds >= 1 && seconds <= modulerecord::kLongestWindowSeconds; }

  CDedModuleECG();
  ~CDedModuleECG() override;

  // Takes the settings of another heart-rate module (the add/remove dialog's copy): every stored setting
  // but the placement, which becomes (-1, -1), with the epoch length, the compatible flag, the recording
  // manager, the workspace name, the live flag, the graph type and the bar/line flag.
  void CopySettings(const CDedModuleECG& other);

  // What the tests read and set.
  int GetVersion() const { return m_nVersion; }
  CString GetMontageName() const { return m_strMontage; }
  CString GetChannelName() const { return m_strChannel; }
  void SetChannel(int montage, int channel, CString label);
  int GetAveraging() const { return m_nAveraging; }
  void SetAveraging(int averaging, int windowLength, int step);
  double GetEpochLength() const { return m_dEpochLength; }
  int GetLargeTWave() const { return m_bLargeTWave; }
  void SetLargeTWave(int on) { m_bLargeTWave = on; }
  int GetExcludeNoisyRR() const { return m_bExcludeRR; }
  void SetExcludeNoisyRR(int on) { m_bExcludeRR = on; }
  void GetDetector(float* a, float* b, float* c, int* mode, int* detectorSwitch) const;
  void SetDetector(float a, float b, float c, int mode, int detectorSwitch);
  void SetDisplayType(int display) { m_nDisplayType = display; }
  int GetDecimals() const { return m_nDecimals; }
  void SetDecimals(int decimals) { m_nDecimals = decimals; }
  CStepArray<double>& Values() { return m_values; }
  UINT GetOutputEnd() const { return m_alarms.Range().GetLastFinal(); }
  const CHeartRateCalc& GetCalc() const { return m_calc; }
  CLivePlotWnd* GetTrendWindow() const { return m_pTrendWnd; }
  CDigitalBaseWnd* GetReadout() const { return m_pDigitalWnd; }

  void Serialize(CArchive& ar) override;

  int EditSettings(int graphIndex, int flag) override;
  int GetName(CString& name) override;
  int GetTypeAndSource(int* type, int* montage, int* channel) override;
  void SetName(CString name) override { m_strName = name; }
  int GetDisplayStyle() override;
  void GetYRange(double* min, double* max, int* increment) override;
  void GetAlarmSettings(double* amax, double* amin, int* t1, int* t2) override;
  int GetAlarmStatus() override { return m_nAlarmStatus; }
  void GetDigitalFlash(int* flash) override { *flash = m_bFlash; }
  COLORREF GetColor() override { return m_crColor; }
  void SetColor(COLORREF color) override;
  void SetYRange(double min, double max, int increment) override;
  void SetAlarmSettings(double amax, double amin, int t1, int t2) override;
  void SetAlarmStatus(int status) override;
  void SetDigitalFlash(int flash) override;
  void SetSigFileManager(CSigFileManager* manager) override { m_pManager = manager; }
  void SetWorkspaceName(CString name) override { m_strWorkspace = name; }
  void SetDefaults() override;
  void SetLiveMode(int live) override { m_bLive = live; }
  void SetCurrentTool(int tool) override;
  void SetTimeScale(float hours) override;
  void SetTimeMode(int mode) override;
  void SetColorScale(int, int, int) override {}
  void GetColorScale(int*, int*, int*) override {}

  // Creates and configures the beat-detection component and starts a run; 0 when it cannot be created,
  // the channel's unit is none of uV, mV and V, the component refuses the parameters, or the settings give
  // no window.
  int InitCalculation() override;
  // Ends the component's run.
  void ClearInitialized() override;
  int IsInitialized() override { return m_bInitialized; }
  void AttachToRecording() override;
  void SetCompatible(int compatible) override { m_bCompatible = compatible; }
  int IsCompatible() override { return m_bCompatible; }

  int CreateGraphWindow(RECT rect, int hScroll, CWnd* parent, int reconfigure, int hideAlarm) override;
  void DestroyGraphWindow() override;
  void DisplayCursor(double x, double y) override;
  void MarkSection(double from, double to, int flag) override;
  void SendKeyDown(int key) override;
  double GetCursor() override;
  void GetXDataRange(double* first, double* last, double* step) override;
  int GetDataLength() override { return static_cast<int>(m_frame.nDataLength); }
  int GetNumValuesPerStep() override { return 1; }
  int GetGraphType() override { return m_nGraphType; }
  int GetXAxisPlacement() override;
  void MoveGraph(int left, int top, int right, int bottom) override;
  UINT PrGetXAxisPlacement(CDC* dc) override;
  CFont* GetPrBaseFont(CDC* dc) override;
  void OnBeginPrinting(CDC* dc, CPrintInfo* info, RECT rect, UINT mode) override;
  void OnPrint(CDC* dc, CPrintInfo* info) override;

  void GetDescription(CString& description) override;
  void GetValueText(CString& text, UINT step, int column) override;

  // The channel's records of the block (the recording manager's per-record cache).
  void Calculate(UINT firstRecord, UINT records) override;
  int ProcessBlock(UINT firstRecord, UINT records) override;
  int GetCalcState() override { return m_frame.nCalcState; }
  // 0 also empties the value array's capacity, so that the next pass allocates a fresh one.
  void SetCalcState(int state) override;
  UINT GetProcessedEnd() override { return m_frame.nProcessedEnd; }
  void CheckAlarm() override;
  int GetValueTextWidth() override;
  void SetLargeFont(int large) override;

 protected:
  CRawBaseWnd* GetPlotWindow() override;

 private:
  static void Report(LONG line);
  // Creates, configures and starts the component; false on any refusal.
  bool StartDetector();
  void ReleaseDetector();
  // Hands the new records to the component and collects the beats.
  void CollectBeats(UINT firstRecord, UINT records);
  // The current window of the graph type.
  CWnd* CurrentWindow() const;
  void LendValues();

  // Settings.
  int m_nVersion = 2;
  int m_nType = kModuleHeartRate;
  CString m_strName;
  int m_nMontage = 0;
  CString m_strMontage;
  int m_nChannel = 0;
  CString m_strChannel;
  int m_nAveraging = -1;
  int m_nWindowLength = 60;
  int m_nStep = 60;
  double m_dEpochLength = 0;
  int m_bLargeTWave = 0;
  int m_nDetectorMode = 0;
  float m_fCoefA = 0, m_fCoefB = 0, m_fCoefC = 0;
  int m_nDetectorSwitch = 0;
  int m_bExcludeRR = 0;
  int m_nDisplayType = -1;
  double m_dBarYMin = 30, m_dBarYMax = 150;
  int m_nBarIncrement = 20;
  double m_dLineYMin = 30, m_dLineYMax = 150;
  int m_nLineIncrement = 20;
  int m_nDecimals = 2;
  COLORREF m_crColor = 0;
  int m_nGraphType = kTrendGraph;
  int m_bLineGraph = 0;
  tagALARMLIMITS m_limits;
  int m_nAlarmStatus = 2;
  int m_bFlash = 0;

  // Run-time state.
  CSigFileManager* m_pManager = nullptr;
  CString m_strWorkspace;
  int m_bLive = 0;
  int m_bCompatible = 0;
  int m_bInitialized = 0;
  int m_bLargeFont = 0;
  IBeatDetector* m_pDetector = nullptr;

  // The calculation.
  tagBLOCKFRAME m_frame;
  const tagCHANREC* m_pRecords = nullptr;
  UINT m_nRecords = 0;
  CStepSections m_sections;
  CHeartRateCalc m_calc;
  CStepArray<double> m_values;
  CModuleAlarms m_alarms;
  CStepArray<tagMAXMIN> m_noPairs;

  CLivePlotWnd* m_pTrendWnd = nullptr;
  CDigitalBaseWnd* m_pDigitalWnd = nullptr;
};
