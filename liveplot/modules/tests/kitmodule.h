// The module of the module test kit (tests only): a channel trend whose type code, graph type, graph window
// and value texts the test chooses, so that the kit's order of calls, the graph windows and the workspace
// can be tested before the kind they will serve has landed.
//
// It computes, per second of its channel (one record), the mean of every n-th sample (n its stored
// "decimation", at least 1) into its value array, or the largest and the smallest of them into its pair
// array when it is set to pairs; the pauses between sections hold the gap marker (pairs: in the minimum).
// It follows the calculation frame the kinds share: the calculation state, the processed end, the data
// length, the arrays grown to the recording's duration at open, the alarm range and detectors.
//
// Its settings record ("CKitModule", schema 0): the marker 5 (any other first value is a layout it does
// not know), the version 1, the type code, the name, montage index, channel index, channel label, the
// event count and as many (index, name) pairs, the decimation, graph type, pair flag, colour, Y minimum,
// maximum and increment, Amax, Amin, T1, T2, alarm status, flash, placement top and height.
//
// The graph window is a plot window that the test's window maker builds (the module creates it as a child
// window and deletes it); the window operations forward to it, and those a plot window does not have go to
// the test's hooks. With graph type 3 the window is a digital read-out that the test's read-out maker
// constructs and the module sets up as a module builds its read-out: the data range, pair mode, arrays,
// colour, decimals, then Create, fonts, flashing, limits and alarm status; the window operations that a
// read-out has forward to it. Source unit of its failed preconditions: "KitModule".
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "liveplot/modules/modulealarm.h"
#include "liveplot/modules/moduleblock.h"
#include "liveplot/modules/module.h"
#include "liveplot/modules/modulerecord.h"
#include "liveplot/modules/modulesteps.h"
#include "liveplot/modules/plotmodule.h"
#include "liveplot/modules/valuearray.h"

class CDigitalBaseWnd;
class CRawBaseWnd;

class CKitModule : public CPlotModule {
  DECLARE_SERIAL(CKitModule)

 public:
  // What the test chooses that is never stored. Every hook is optional.
  struct Shape {
    // Builds the window of the graph type (not yet created as a window) and lends it the arrays it paints
    // from; null or a null result: the module has no window.
    std::function<CRawBaseWnd*(CKitModule&)> makeWindow;
    // The value text of a step; null: "%f" of the value, "%f/%f" of a pair (maximum first).
    std::function<CString(CKitModule&, UINT step, int column)> valueText;
    // What a plot window does not answer itself.
    std::function<int(CRawBaseWnd&)> valueTextWidth;
    std::function<void(CRawBaseWnd&, int mode)> timeMode;
    std::function<void(CRawBaseWnd&, int large)> largeFont;
    // Constructs the digital read-out of graph type 3 (not yet created as a window; the module lends it
    // the arrays); null or a null result: the module has no read-out.
    std::function<CDigitalBaseWnd*(CKitModule&)> makeReadout;
    // The read-out's decimal places.
    int decimals = 2;
  };

  CKitModule();
  ~CKitModule() override;

  void SetShape(Shape shape) { m_shape = std::move(shape); }
  // The stored choices.
  void SetTypeCode(int type) { m_nType = type; }
  void SetGraphType(int graphType) { m_nGraphType = graphType; }
  void SetPairs(bool pairs) { m_bPairs = pairs; }
  bool IsPairs() const { return m_bPairs; }
  // The channel: its montage and index, and the label AttachToRecording looks it up by.
  void SetSource(int montage, int channel, CString label);
  void SetEvents(tagINDEXEDNAMES events) { m_events = std::move(events); }
  const tagINDEXEDNAMES& GetEvents() const { return m_events; }
  void SetDecimation(int decimation) { m_nDecimation = decimation; }
  int GetDecimation() const { return m_nDecimation; }

  // The computed values and what a window lends of them.
  CStepArray<double>& Values() { return m_values; }
  CStepArray<tagMAXMIN>& Pairs() { return m_pairs; }
  // The steps computed so far (the last final step).
  UINT GetFinalSteps() const { return m_alarms.Range().GetLastFinal(); }
  CRawBaseWnd* GetWindow() const { return m_pWnd; }
  CDigitalBaseWnd* GetReadout() const { return m_pReadout; }
  // How often CreateGraphWindow built a new window.
  int GetWindowsMade() const { return m_nWindowsMade; }

  void Serialize(CArchive& ar) override;

  int EditSettings(int graphIndex, int flag) override;
  int GetName(CString& name) override;
  int GetTypeAndSource(int* type, int* montage, int* channel) override;
  void SetName(CString name) override { m_strName = name; }
  int GetDisplayStyle() override { return m_nGraphType; }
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
  CString GetWorkspaceName() const { return m_strWorkspace; }
  void SetDefaults() override;
  void SetLiveMode(int live) override { m_bLive = live; }
  void SetCurrentTool(int tool) override;
  void SetTimeScale(float hours) override;
  void SetTimeMode(int mode) override;
  void SetColorScale(int, int, int) override {}
  void GetColorScale(int*, int*, int*) override {}

  int InitCalculation() override;
  void ClearInitialized() override { m_bInitialized = 0; }
  int IsInitialized() override { return m_bInitialized; }
  void AttachToRecording() override;
  void SetCompatible(int compatible) override { m_bCompatible = compatible; }
  int IsCompatible() override { return m_bCompatible; }

  int CreateGraphWindow(RECT rect, int hScroll, CWnd* parent, int reconfigure, int hideAlarm) override;
  void DestroyGraphWindow() override;
  void DisplayCursor(double x, double y) override;
  void MarkSection(double from, double to, int flag) override;
  double GetCursor() override;
  void GetXDataRange(double* first, double* last, double* step) override;
  int GetDataLength() override { return static_cast<int>(m_frame.nDataLength); }
  int GetNumValuesPerStep() override { return 1; }
  int GetGraphType() override { return m_nGraphType; }
  void MoveGraph(int left, int top, int right, int bottom) override;

  void GetDescription(CString& description) override;
  void GetValueText(CString& text, UINT step, int column) override;

  void Calculate(UINT firstRecord, UINT records) override;
  int ProcessBlock(UINT firstRecord, UINT records) override;
  int GetCalcState() override { return m_frame.nCalcState; }
  void SetCalcState(int state) override;
  UINT GetProcessedEnd() override { return m_frame.nProcessedEnd; }
  void CheckAlarm() override;
  int GetValueTextWidth() override;
  void SetLargeFont(int large) override;

 protected:
  CRawBaseWnd* GetPlotWindow() override { return m_pWnd; }

 private:
  static void Report(LONG line);
  // Lays the block's records (from the processed end) over the steps; false when the arrays could not
  // grow (reported; the block is taken in again).
  bool Analyse();
  void WriteGap(UINT from, UINT to);

  Shape m_shape;
  // Settings.
  int m_nType = 0;
  CString m_strName;
  int m_nMontage = 0;
  int m_nChannel = 0;
  CString m_strChannel;
  tagINDEXEDNAMES m_events;
  int m_nDecimation = 1;
  int m_nGraphType = 0;
  bool m_bPairs = false;
  COLORREF m_crColor = 0xFF0000;
  double m_dYMin = 0, m_dYMax = 10;
  int m_nYIncrement = 20;
  tagALARMLIMITS m_limits;
  int m_nAlarmStatus = 2;
  int m_bFlash = 0;

  // Run-time state.
  CSigFileManager* m_pManager = nullptr;
  CString m_strWorkspace;
  int m_bLive = 0;
  int m_bCompatible = 0;
  int m_bInitialized = 0;
  tagBLOCKFRAME m_frame;
  int m_bLargeFont = 0;

  // The block being analysed (the accessor's cache) and the sections.
  float* m_pSamples = nullptr;
  UINT m_nSamples = 0;
  UINT m_nBlockRecords = 0;
  CStepSections m_sections;
  int m_nGapsWritten = 0;  // sections whose following pause holds its gap markers

  CStepArray<double> m_values;
  CStepArray<tagMAXMIN> m_pairs;
  CModuleAlarms m_alarms;

  // The read-out's set-up from the module's settings: data range, arrays, flashing and limits.
  void FeedReadout();

  CRawBaseWnd* m_pWnd = nullptr;
  CDigitalBaseWnd* m_pReadout = nullptr;
  int m_nWindowsMade = 0;
};

// The module's object record as a workspace file holds it (its class and its settings), and the module a
// record re-creates by its class name (null for the null object; the archive errors of a record that cannot
// be loaded pass to the caller).
std::vector<BYTE> StoreModuleRecord(CModule& module);
// A record of a module class whose settings the test writes field by field.
std::vector<BYTE> WriteModuleRecord(const CRuntimeClass* kind, const std::function<void(CArchive&)>& fields);
std::unique_ptr<CModule> LoadModuleRecord(const std::vector<BYTE>& record);

// The kit's shape of a graph window kind: its maker, and the fonts, time mode and value text width reaching
// the window (a trend graph window's own).
template <class Window>
CKitModule::Shape KitWindowShape(std::function<Window*(CKitModule&)> make) {
  CKitModule::Shape shape;
  shape.makeWindow = [make](CKitModule& owner) { return make(owner); };
  shape.largeFont = [](CRawBaseWnd& w, int large) { static_cast<Window&>(w).SetLargeFont(large); };
  shape.timeMode = [](CRawBaseWnd& w, int mode) { static_cast<Window&>(w).SetTimeMode(mode); };
  shape.valueTextWidth = [](CRawBaseWnd& w) { return static_cast<Window&>(w).GetValueTextWidth(); };
  return shape;
}
