// CDedModuleHyp: the recording's sleep staging as a hypnogram, drawn by CLPHypWnd. It computes nothing from
// samples: it takes the recording's sleep-stage events in the order of its status-item list as consecutive
// epochs from the first second of the recording (their own times are not consulted) and writes, for every
// second, three ints:
//   stage code      the code of the epoch's stage text (StageCode): "Stage" of the event for the main
//                   hypnogram, "Stage1" for the second one; -1 between sections and after the last stage
//                   event; 9 (unscored) for the seconds of an epoch cut by a section's end that go on after
//                   the pause;
//   epoch number    the epoch's ordinal from 1, numbered on through the pauses (an epoch length each); -1
//                   only when the recording has no stage event at all;
//   REM period      1 inside a REM period, 0 outside, -1 between sections: REM seconds (code 5) separated by
//                   fewer than the maximum REM separation of non-REM seconds form one period; the run of
//                   that many non-REM seconds that ends a period is not part of it; a period still open at
//                   a section's end keeps its trailing non-REM seconds.
// Every pass with new data lays the epochs again from the first second (stage events may have been added or
// changed anywhere). Compatible only with a recording that has sleep staging.
//
// Type code 1, registered as "CDedModuleHyp" with schema 0. Settings record (after the class record;
// integers 4 bytes, doubles 8, texts length-prefixed): the layout 5, the version (2 when storing), the type
// code, name, hypnogram type (0 main, 1 second, -1 not chosen), a reserved value carried as it is (0 for a
// new module), the graph type, the colour flag, the maximum REM separation in minutes, placement top and
// height. Layouts 0, 1 and 2 hold the name and the five ints from the hypnogram type on after their first
// number and load with the placement (0, 0). Any other first number ends the load with the archive error.
//
// Threads as every module's (module.h): the window paints from the three lent arrays. Failed preconditions
// are reported under the source unit "DedModuleHyp".
#pragma once

#include "liveplot/modules/moduleblock.h"
#include "liveplot/modules/modulesteps.h"
#include "liveplot/modules/plotmodule.h"
#include "liveplot/modules/valuearray.h"

class CLPHypWnd;

class CDedModuleHyp : public CPlotModule {
  DECLARE_SERIAL(CDedModuleHyp)

 public:
  static constexpr int kGraphType = 4;
  // The stage code of REM sleep, of an unscored second, and the code of a second without a stage.
  static constexpr int kRemStage = 5;
  static constexpr int kUnscored = 9;
  static constexpr int kNoStage = -1;

  CDedModuleHyp();
  ~CDedModuleHyp() override;

  // Takes the settings of another module (the add/remove dialog's copy): everything stored but the
  // placement, which becomes (-1, -1), with the compatible flag, the recording manager, the workspace name
  // and the live flag. Computed values, the window and the font flag are not copied.
  void CopySettings(const CDedModuleHyp& other);

  // The code of a stage text: the names of the table ("Up" 1, "Down" -1, "Unknown" 0, "ActiveWake" 1,
  // "QuietWake" 2, "Desynchronized" 3, "Phasic" 4, "SlowWaveSleep" 5, "None" 6), else the text's leading
  // decimal number (blanks and a sign before it as a C reader takes them, cut to the int range), 0 without
  // one.
  static int StageCode(const char* text);

  // What the tests read and set.
  int GetHypnogramType() const { return m_nHypType; }
  int GetColorHypnogram() const { return m_bColorHyp; }
  int GetMaxRemSeparation() const { return m_nMaxRemSeparation; }
  int GetReserved() const { return m_nReserved; }
  int GetVersion() const { return m_nVersion; }
  void SetHypnogram(int hypType, int color, int maxRemSeparation);
  CStepArray<int>& Stages() { return m_stages; }
  CStepArray<int>& Epochs() { return m_epochs; }
  CStepArray<int>& RemPeriods() { return m_remPeriods; }
  int GetStageType() const { return m_nStageType; }
  CLPHypWnd* GetWindow() const { return m_pWnd; }
  int IsLargeFont() const { return m_bLargeFont; }

  void Serialize(CArchive& ar) override;

  int EditSettings(int graphIndex, int flag) override;
  int GetName(CString& name) override;
  int GetTypeAndSource(int* type, int* montage, int* channel) override;
  void SetName(CString name) override { m_strName = name; }
  int GetDisplayStyle() override { return 1; }
  void GetYRange(double* min, double* max, int* increment) override;
  void GetAlarmSettings(double*, double*, int*, int*) override {}
  int GetAlarmStatus() override { return 0; }
  void GetDigitalFlash(int*) override {}
  COLORREF GetColor() override { return 0; }
  void SetColor(COLORREF) override {}
  void SetYRange(double, double, int) override {}
  void SetAlarmSettings(double, double, int, int) override {}
  void SetAlarmStatus(int) override {}
  void SetDigitalFlash(int) override {}
  void SetSigFileManager(CSigFileManager* manager) override { m_pManager = manager; }
  void SetWorkspaceName(CString name) override { m_strWorkspace = name; }
  void SetDefaults() override;
  void SetLiveMode(int live) override { m_bLive = live; }
  void SetTimeScale(float hours) override;
  void SetTimeMode(int mode) override;
  void SetColorScale(int, int, int) override {}
  void GetColorScale(int*, int*, int*) override {}

  // The staging, its epoch length and stage type; the pass starts at the first second. Always 1.
  int InitCalculation() override;
  void ClearInitialized() override { m_bInitialized = 0; }
  int IsInitialized() override { return m_bInitialized; }
  // Compatible when the recording has sleep staging.
  void AttachToRecording() override;
  void SetCompatible(int compatible) override { m_bCompatible = compatible; }
  int IsCompatible() override { return m_bCompatible; }

  int CreateGraphWindow(RECT rect, int hScroll, CWnd* parent, int reconfigure, int hideAlarm) override;
  void DestroyGraphWindow() override;
  int GetDataLength() override { return static_cast<int>(m_frame.nDataLength); }
  int GetNumValuesPerStep() override { return 1; }
  int GetGraphType() override { return m_nGraphType; }
  // The window's own placement (the device context is not used).
  UINT PrGetXAxisPlacement(CDC* dc) override;

  void GetDescription(CString& description) override;
  // The stage name (CLPHypWnd::GetStageName with the stage type), a tab and the epoch number ("N/A" for
  // -1), padded with blanks to 10 characters.
  void GetValueText(CString& text, UINT step, int column) override;

  // Takes the manager's number of status items.
  void Calculate(UINT firstRecord, UINT records) override;
  int ProcessBlock(UINT firstRecord, UINT records) override;
  int GetCalcState() override { return m_frame.nCalcState; }
  // 0 also puts the pass back to the first second and lets the next pass allocate fresh arrays.
  void SetCalcState(int state) override;
  UINT GetProcessedEnd() override { return m_frame.nProcessedEnd; }
  // No alarms; frees the arrays replaced during the pass.
  void CheckAlarm() override;
  int GetValueTextWidth() override;
  void SetLargeFont(int large) override;

 protected:
  CRawBaseWnd* GetPlotWindow() override;

 private:
  static void Report(LONG line);
  // The pass over the sections: grows the arrays, then lays the epochs.
  void RunPass();
  void StagePass();
  // The code of the next stage event from the scan index on (the epoch counter grows), -1 without one.
  int NextStage();
  // Seconds [from, to) below the capacity get the values.
  void Write(UINT from, UINT to, int stage, int epoch);
  void WriteRem(UINT from, UINT to, int flag);
  // The REM periods over a section's seconds [from, to).
  void MarkRemPeriods(UINT from, UINT to);
  // The REM periods anew over every section the latest pass laid stages in.
  void MarkLaidRemPeriods();

  // Settings.
  int m_nVersion = 2;
  int m_nType = kModuleHypnogram;
  CString m_strName;
  int m_nHypType = -1;
  int m_nReserved = 0;
  int m_nGraphType = kGraphType;
  int m_bColorHyp = 0;
  int m_nMaxRemSeparation = 15;

  // Run-time state.
  CSigFileManager* m_pManager = nullptr;
  CString m_strWorkspace;
  int m_bLive = 0;
  int m_bCompatible = 0;
  int m_bInitialized = 0;
  int m_bLargeFont = 0;

  // The calculation: staging, epoch length (whole seconds), stage type, the sections and items of the
  // latest block.
  tagBLOCKFRAME m_frame;
  int m_bStaging = 0;
  UINT m_nEpochLength = 0;
  int m_nStageType = 0;
  int m_nStatusItems = 0;
  CStepSections m_sections;
  // The three arrays share one capacity.
  CStepArray<int> m_stages;
  CStepArray<int> m_epochs;
  CStepArray<int> m_remPeriods;
  // The pass: seconds written, the current stage, the epoch being written, the seconds of an epoch cut at a
  // section's end still to come, where the next stage event is looked for, the duration at open of the
  // latest pass.
  UINT m_nFilled = 0;
  double m_dCurrentStage = kUnscored;
  long long m_nEpochCounter = 0;
  UINT m_nRemainder = 0;
  int m_nScanIndex = 0;
  UINT m_nDurationAtOpen = 0;
  // The latest pass laid stage events over its sections (without any, every second holds -1).
  bool m_bStagesLaid = false;

  CLPHypWnd* m_pWnd = nullptr;
};
