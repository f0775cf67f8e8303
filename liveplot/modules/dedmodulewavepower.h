// CDedModuleSpectral: the spectral function, a trend of the power values that the events of a
// spectral-analysis group carry (group identifier "6fa6eddb-5d7f-4662-b54a-ebad88bd4f0f"). Each such event
// bears a "Duration" property (samples) and numeric properties holding powers; the module sums one set of
// them ("wave 1") or two, takes the sum as it is, its square root or its natural logarithm, and combines two
// sets as their sum, difference or ratio. It does no spectral analysis of its own. The value of an event
// fills L seconds from its start second, L being the first event's "Duration" in whole seconds cut to a
// multiple of ten; the trend is drawn as bars or a line (CLivePlotWnd, graph type 0) or as a digital
// read-out (CDigitalBaseWnd, graph type 3) and tested against alarm limits like the standard module's single
// values.
//
// Type code 5, registered as "CDedModuleSpectral" with schema 0. The class is written in two parts: its
// settings, stored form, texts and windows (dedmodulewavepower.cpp) and its binding to the recording, the
// calculation over the file's status items and its alarms (dedmodulewavepowercalc.cpp).
//
// Settings record (after the class record; integers 4 bytes, doubles 8, texts length-prefixed): the marker
// 5, the version (2 when storing), the type code, the name, the event group index, the event group name, the
// single-waveform flag, the wave 1 count n1, the wave 2 count n2, n1 and then n2 (property index, key)
// pairs, the colour twice (the second one is kept), the power measure, the reserved flag, the combination,
// the display type, the Y unit, the bar Y minimum, maximum (doubles) and zoom step, the line Y minimum,
// maximum and zoom step, the decimals, the graph type, the line-drawing flag, the placement top and height
// (doubles), then from version 2 on Amax, Amin (doubles), T1, T2, the alarm status and the flash flag. A
// record of version 1 or below ends after the placement and loads the default alarm settings. A first field
// other than 5 ends the load with the archive error of an unknown layout, so that the workspace reader does
// not go on reading inside the record; each count is checked against the bytes left.
//
// The calculation walks the file's status items with a position q and a count c of the group's events
// consumed: a block that brings new records evaluates the events from where the last one left them, an
// event for which fewer than L seconds of data remain fills the seconds up to the data's end and is
// evaluated again with the next block, and once the data have caught up with the recording as it was last
// scanned the next block finds its place again from the first status item by passing over the c consumed
// events (the status items may have been read anew; while the same file stays open, that is where the walk
// stood, and it goes on there at once). Seconds between sections hold the gap marker and the
// current value starts again from 0 after them; seconds no event covers hold the no-value marker.
//
// Alarms: the seconds up to ten behind the filled ones are final; CheckAlarm tests those that became final
// since the last check with the single-value detector, never those that were in the recording at the first
// block, and reports alarms through the alarm sink only while the alarm status is 2.
//
// Threads as every module's (module.h). Failed preconditions are reported under the source unit
// "DedModuleSpectral".
#pragma once

#include <vector>

#include "liveplot/modules/modulealarm.h"
#include "liveplot/modules/moduleblock.h"
#include "liveplot/modules/moduledialogs.h"
#include "liveplot/modules/modulerecord.h"
#include "liveplot/modules/modulesteps.h"
#include "liveplot/modules/plotmodule.h"
#include "liveplot/modules/valuearray.h"

class CDigitalBaseWnd;
class CLivePlotWnd;
class CStatusGroup;
class CStatusItem;

// The codes of the spectral function's settings.
enum SpectralPowerMeasure { kSpectralPower = 0, kSpectralAmplitude = 1, kSpectralLogPower = 2 };
enum SpectralCombination { kSpectralSum = 0, kSpectralDifference = 1, kSpectralRatio = 2, kSpectralNegated = 3 };
enum SpectralDisplayType { kSpectralBars = 0, kSpectralLine = 1, kSpectralDigital = 2 };
enum SpectralGraphType { kSpectralTrendWindow = 0, kSpectralDigitalWindow = 3 };

// The identifier of the spectral-analysis event groups.
constexpr char kSpectralGroupId[] = "6fa6eddb-5d7f-4662-b54a-ebad88bd4f0f";

// Every stored setting, with its default (SetDefaults), but the name, which a new module has empty.
struct tagSPECTRALSETTINGS {
  int nVersion = 2;
  int nType = kModuleSpectral;
  CString strName;
  int nEventGroupIndex = 0;
  CString strEventGroupName;
  int bSingleWaveform = 1;
  tagINDEXEDNAMES wave1;  // property indexes among the group's keys, and the keys
  tagINDEXEDNAMES wave2;
  COLORREF crColor = 0xFF0000;
  int nPowerMeasure = kSpectralPower;
  int bReserved = 1;
  int nCombination = kSpectralSum;
  CString strYUnit;
  int nDisplayType = -1;  // -1 until the dialog has been accepted once
  tagDLGYSCALES scales;
  int nDecimals = 2;
  tagALARMLIMITS limits;
  int bFlash = 0;
  // Set at construction, not by SetDefaults.
  int nGraphType = -1;
  int bLineDrawing = 0;
  int nAlarmStatus = 2;
  double dTop = -1, dHeight = -1;
  bool operator==(const tagSPECTRALSETTINGS&) const = default;
};

class CDedModuleSpectral : public CPlotModule {
  DECLARE_SERIAL(CDedModuleSpectral)

 public:
  CDedModuleSpectral();
  // Destroys and deletes the windows; the arrays go with the module.
  ~CDedModuleSpectral() override;

  // Takes the settings of another spectral module (the add/remove dialog's copy): every stored setting
  // (with one wave the second set empty) but the placement, which becomes (-1, -1), with the compatible
  // flag, the recording manager, the workspace name and the live flag. Computed values and windows stay.
  void CopySettings(const CDedModuleSpectral& source);

  // What the tests read and set.
  const tagSPECTRALSETTINGS& GetSettings() const { return m_s; }
  tagSPECTRALSETTINGS& Settings() { return m_s; }
  // The value of a second (0 beyond the array), the array itself, and where the calculation stands: the
  // filled-up-to second F, the item position q, the consumed events c and the fill length L.
  double GetValueAt(UINT second) const { return m_values.Get(second); }
  CStepArray<double>& Values() { return m_values; }
  UINT GetFilled() const { return m_nFilled; }
  UINT GetItemPosition() const { return m_nItem; }
  UINT GetConsumed() const { return m_nConsumed; }
  UINT GetFillLength() const { return m_nFillLength; }
  // Where the walk goes on (the protocol of FindNextItem: the caller moves q past an event it processed).
  void SetItemPosition(UINT q) { m_nItem = q; }
  UINT GetLastFinal() const { return m_alarms.Range().GetLastFinal(); }
  CLivePlotWnd* GetTrendWnd() const { return m_pTrendWnd; }
  CDigitalBaseWnd* GetDigitalWnd() const { return m_pDigitalWnd; }

  // The next event of the module's group from the item position q on: the group's identifier is the
  // spectral-analysis one and, with a group name set, the group bears that name. At q = 0 the c consumed
  // events are passed over first. A match leaves q on it and counts it consumed (c + 1); none leaves q at
  // the number of status items. The caller advances q past an event it processed, or gives it back
  // (GiveBack) to find it again.
  bool FindNextItem();
  void GiveBack() {
    if (m_nConsumed > 0) --m_nConsumed;
  }
  // The value of an event: the sums of the wave properties' values (each read as a decimal number), as
  // power, amplitude or log power, one wave's alone or two combined (a ratio with W2 = 0 gives 0; a
  // combination other than sum, difference and ratio is reported and gives 0).
  double SumProperties(const CStatusItem& item) const;

  void Serialize(CArchive& ar) override;

  int EditSettings(int graphIndex, int flag) override;
  int GetName(CString& name) override;
  // Type 5 and montage -1; the channel stays as it was.
  int GetTypeAndSource(int* type, int* montage, int* channel) override;
  void SetName(CString name) override { m_s.strName = name; }
  int GetDisplayStyle() override;
  void GetYRange(double* min, double* max, int* increment) override;
  void GetAlarmSettings(double* amax, double* amin, int* t1, int* t2) override;
  int GetAlarmStatus() override { return m_s.nAlarmStatus; }
  void GetDigitalFlash(int* flash) override { *flash = m_s.bFlash; }
  COLORREF GetColor() override { return m_s.crColor; }
  // These three change nothing unless the window of the graph type exists.
  void SetColor(COLORREF color) override;
  void SetYRange(double min, double max, int increment) override;
  void SetDigitalFlash(int flash) override;
  void SetAlarmSettings(double amax, double amin, int t1, int t2) override;
  void SetAlarmStatus(int status) override;
  void SetSigFileManager(CSigFileManager* manager) override { m_pManager = manager; }
  void SetWorkspaceName(CString name) override { m_strWorkspace = name; }
  // Every setting to its default, the name to "Spektralfunktion"; graph type, line drawing, alarm status
  // and placement stay.
  void SetDefaults() override;
  void SetLiveMode(int live) override { m_bLive = live; }
  void SetCurrentTool(int tool) override;
  void SetTimeScale(float hours) override;
  void SetTimeMode(int mode) override;
  void SetColorScale(int, int, int) override {}
  void GetColorScale(int*, int*, int*) override {}

  // Starts a run: the recording's rate, no value, no event consumed, nothing filled or tested. 0 when the
  // recording's rate is no positive number, which no second can be computed from.
  int InitCalculation() override;
  void ClearInitialized() override { m_bInitialized = 0; }
  int IsInitialized() override { return m_bInitialized; }
  // The first offered group of the spectral-analysis kind with the module's group name (exactly) that has
  // every wave key among its property keys makes the module compatible and gives the property indexes.
  void AttachToRecording() override;
  void SetCompatible(int compatible) override { m_bCompatible = compatible; }
  int IsCompatible() override { return m_bCompatible; }

  int CreateGraphWindow(RECT rect, int hScroll, CWnd* parent, int reconfigure, int hideAlarm) override;
  void DestroyGraphWindow() override;
  // The trend window's cursor at x; the read-out shows the value at x.
  void DisplayCursor(double x, double y) override;
  void MarkSection(double from, double to, int flag) override;
  void SendKeyDown(int key) override;
  double GetCursor() override;
  void GetXDataRange(double* first, double* last, double* step) override;
  int GetDataLength() override { return static_cast<int>(m_frame.nDataLength); }
  int GetNumValuesPerStep() override { return 1; }
  int GetGraphType() override;
  int GetXAxisPlacement() override;
  void MoveGraph(int left, int top, int right, int bottom) override;
  void SetPlacement(double top, double height) override;
  void GetPlacement(double* top, double* height) override;
  UINT PrGetXAxisPlacement(CDC* dc) override;
  CFont* GetPrBaseFont(CDC* dc) override;
  void OnBeginPrinting(CDC* dc, CPrintInfo* info, RECT rect, UINT mode) override;
  void OnPrint(CDC* dc, CPrintInfo* info) override;
  int GetValueTextWidth() override;
  void SetLargeFont(int large) override;

  void GetDescription(CString& description) override;
  // "0" without data; "UNTERBRECHUNG", "Keine", else the value floored to a millionth ("%f"). A second at
  // or beyond the data length is a failed precondition.
  void GetValueText(CString& text, UINT step, int column) override;

  // The number of the file's status items, which this block's walk stops at.
  void Calculate(UINT firstRecord, UINT records) override;
  int ProcessBlock(UINT firstRecord, UINT records) override;
  int GetCalcState() override { return m_frame.nCalcState; }
  // 0 also empties capacity, seconds in file, current value, processed end, q, c and F, so that the next
  // block allocates a fresh array.
  void SetCalcState(int state) override;
  UINT GetProcessedEnd() override { return m_frame.nProcessedEnd; }
  // Frees what growth retired, then tests the seconds made final since the last check.
  void CheckAlarm() override;

 protected:
  CRawBaseWnd* GetPlotWindow() override;

 private:
  static void Report(LONG line);
  void ReadSettings(CArchive& ar);
  void WriteSettings(CArchive& ar) const;
  // The window of the current graph type, when it exists.
  CWnd* CurrentWindow() const;
  // Step 4 of a block: the array grown to the seconds in file; false when it cannot grow (reported).
  bool GrowValues();
  // Step 5: the events laid over the sections from the filled-up-to second on.
  void ComputeValues();
  // The second at which the value of an event starts (its begin less half its duration) in a section, and
  // the seconds [from, to) given a value (within the array).
  long long StartSecondOf(const CStatusItem& item, long long half, const tagSTEPSECTION& section) const;
  void Fill(long long from, long long to, double value);
  const CStatusItem* ItemAt(UINT i) const;
  bool Matches(const CStatusItem* item);
  // The "Duration" property of an event, in samples.
  static long long DurationOf(const CStatusItem& item);

  tagSPECTRALSETTINGS m_s;

  // Run-time state, never stored.
  CSigFileManager* m_pManager = nullptr;
  CString m_strWorkspace;
  int m_bLive = 0;
  int m_bCompatible = 0;
  int m_bInitialized = 0;
  int m_bLargeFont = 0;

  // The calculation.
  tagBLOCKFRAME m_frame;
  double m_dFrequency = 0;
  UINT m_nSecondsInFile = 0;
  CStepSections m_sections;
  UINT m_nItems = 0;         // the file's status items at this block
  // Whether the events of a group are the module's, for the groups met in this block's walk.
  struct GroupVerdict {
    const CStatusGroup* group;
    bool matches;
  };
  std::vector<GroupVerdict> m_groupVerdicts;
  CStepArray<double> m_values;
  UINT m_nFilled = 0;        // F
  UINT m_nItem = 0;          // q
  UINT m_nConsumed = 0;      // c
  UINT m_nFillLength = 0;    // L
  // Where the walk stood when the data caught up, and the accessor's open count then.
  bool m_bResume = false;
  UINT m_nResumeItem = 0;
  UINT m_nResumeOpen = 0;
  double m_dValue = kNoValueMarker;  // v
  CStepArray<tagMAXMIN> m_noPairs;   // the alarm check's pair array, which this kind never fills
  CModuleAlarms m_alarms;

  CLivePlotWnd* m_pTrendWnd = nullptr;
  CDigitalBaseWnd* m_pDigitalWnd = nullptr;
};
