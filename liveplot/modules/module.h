// CModule: the trend module, the one interface through which the rest of LivePlot (the workspace and its
// files, the refresh cycle, the view, the dialogs) handles every kind of trend.
//
// A module computes one trend of the open recording per second of recording ("step"): step 0 is the start
// of the recording's first section, step n the seconds [n, n + 1) after it, and the pauses between sections
// count as steps too (they hold the gap marker, modulesteps.h). It keeps its values in arrays of its own
// (valuearray.h), lends them to a graph window of its own, tests them against its alarm limits
// (modulealarm.h) and stores its settings, never its values, in workspace and graph-list files
// (modulerecord.h). Each kind derives from CModule, implements every operation below and registers itself
// by its class name with schema 0 (IMPLEMENT_SERIAL(CStdModule, CModule, 0)), so that a workspace file
// re-creates it by name.
//
// The operations are declared in their slot order; CModule has no body for any of them. An operation that
// means nothing to a kind does nothing and returns 0. "The window" is the module's graph window of its
// current graph type: every operation that acts on it does nothing and returns 0 (or leaves its outputs as
// they were) when that window does not exist, so that a module can be edited, stored, copied and calculated
// without ever having one.
//
// Order of calls, which a module may rely on:
//   1. Adding a graph (the add/remove dialog): created by type code; SetSigFileManager; SetWorkspaceName;
//      SetDefaults; GetName, GetTypeAndSource, SetName; for type 7 with a workspace colour scale
//      SetColorScale; EditSettings(-1, flag). A non-zero result deletes the module; on 0, for type 7
//      without a workspace colour scale GetColorScale hands the module's scale to the workspace.
//   2. Loading a workspace or graph-list file: created by class name and Serialize (SetDefaults is not
//      called).
//   3. Binding to the document's recording: SetSigFileManager, SetWorkspaceName, AttachToRecording.
//   4. Before a calculation run (placed modules, digital places first): with GetCalcState non-zero its
//      GetProcessedEnd takes part in choosing where the run resumes (the smallest); otherwise the run
//      resumes at record 0, ClearInitialized when IsInitialized, then InitCalculation (0: the workspace
//      shows "Diagramm kann nicht initialisiert werden." and the graph name).
//   5. Laying out the view: CreateGraphWindow (later layouts with the reconfigure flag), MoveGraph,
//      SetGraphRect, SetPlacement, SetNumXTicks, SetLargeFont, SetYAxisPlacement, SetTimeScale,
//      SetTimeMode; DestroyGraphWindow when the graph leaves the view.
//   6. Each refresh pass, on the document's calculation thread: ProcessBlock(first, count) with the same
//      records for every placed module (count 0 when nothing new was read). The pass may stop between
//      modules.
//   7. After the pass, on the main thread: CheckAlarm for every placed module in the same order.
//   8. The properties command: EditSettings(graph index, flag); a module whose calculated settings
//      changed calls SetCalcState(0) on itself, which is also how the workspace restarts one.
//   9. Saving: Serialize, module by module.
//
// Threads: ProcessBlock (and Calculate, and the growth of the value arrays) runs on the calculation thread,
// every other operation on the main thread while the calculation thread is not running; a module takes no
// lock. Only the graph window's paint reads a module's arrays while a pass runs, which valuearray.h makes
// safe.
//
// A failed precondition (a state the callers never produce, such as a graph type outside the kind's codes)
// is reported with KvtDumpStack and KvtAssert naming the kind's source unit and the line, and the operation
// goes on.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/types.h"

class CArchive;
class CDC;
class CFont;
class CPrintInfo;
class CSigFileManager;
class CWnd;

// The kinds by type code (GetTypeAndSource; the factory creates a kind by it). Each kind registers under the
// class name beside its code.
enum ModuleType {
  kModuleStandard = 0,      // CStdModule
  kModuleHypnogram = 1,     // CDedModuleHyp
  kModuleHeartRate = 2,     // CDedModuleECG
  kModuleBodyPosition = 3,  // CDedModuleBpos
  kModulePap = 4,           // CDedModuleCPAP
  kModuleSpectral = 5,      // CDedModuleSpectral
  kModuleCfm = 6,           // CDedModuleCFM
  kModuleCdsa = 7,          // CDedModuleCDSpectra
};
constexpr int kModuleTypes = 8;

class CModule : public CObject {
  DECLARE_DYNAMIC(CModule)

 public:
  CModule(const CModule&) = delete;
  CModule& operator=(const CModule&) = delete;

  // Slot 1. Destroys and deletes every graph window the module owns and frees its arrays.
  ~CModule() override = default;
  // Slot 2. Stores or loads the module's settings, never its computed values. A record that cannot be
  // loaded raises the object stream's archive error (modulerecord.h).
  void Serialize(CArchive& ar) override = 0;
  // Slot 3 (the framework's diagnostics; slot 4, the dump, has no counterpart here).
  void AssertValid() const override {}

  // ---- Settings -------------------------------------------------------------------------------------------

  // Slot 5. Shows the module's settings dialog (moduledialogs.h) for the graph at that index of the
  // workspace's list (-1 for a graph being added) and takes the changes over; flag: for type 7 whether the
  // colour scale may be edited. 0 when the settings were taken over; non-zero when the dialog was left
  // without completing, or no dialog is registered (reported), with the module unchanged.
  virtual int EditSettings(int graphIndex, int flag) = 0;
  // Slot 6. The graph name; returns 0.
  virtual int GetName(CString& name) = 0;
  // Slot 7. The type code; for a module fed by one channel the montage and channel index of that channel,
  // else montage -1 (and the channel as it was). Returns 0.
  virtual int GetTypeAndSource(int* type, int* montage, int* channel) = 0;
  // Slot 8.
  virtual void SetName(CString name) = 0;
  // Slot 9. The display the user chose (the standard module: 0 bar graph, 1 line graph, 2 digital read-out).
  virtual int GetDisplayStyle() = 0;
  // Slot 10. Y range and zoom step (percent) of the current display style.
  virtual void GetYRange(double* min, double* max, int* increment) = 0;
  // Slot 11. The alarm limits and their times in steps.
  virtual void GetAlarmSettings(double* amax, double* amin, int* t1, int* t2) = 0;
  // Slot 12. 0 alarm off, 2 alarm on (alarms are reported), any other value set up but not reporting.
  virtual int GetAlarmStatus() = 0;
  // Slot 13. Whether the digital read-out flashes on alarm.
  virtual void GetDigitalFlash(int* flash) = 0;
  // Slot 14.
  virtual COLORREF GetColor() = 0;
  // Slot 15. Sets the colour and hands it to the window.
  virtual void SetColor(COLORREF color) = 0;
  // Slot 16. Sets the Y range of the current display style and hands it to the window.
  virtual void SetYRange(double min, double max, int increment) = 0;
  // Slot 17. A digital read-out also gets Amax and Amin.
  virtual void SetAlarmSettings(double amax, double amin, int t1, int t2) = 0;
  // Slot 18. Sets the status and hands it to the window.
  virtual void SetAlarmStatus(int status) = 0;
  // Slot 19. Sets flashing and hands it to a digital read-out.
  virtual void SetDigitalFlash(int flash) = 0;
  // Slot 20. The document's access to the recording: kept, not owned. A module without one is never asked
  // to attach, initialise or calculate.
  virtual void SetSigFileManager(CSigFileManager* manager) = 0;
  // Slot 21. The owning workspace's name, which alarm reports carry.
  virtual void SetWorkspaceName(CString name) = 0;
  // Slot 22. Every setting to the kind's defaults.
  virtual void SetDefaults() = 0;
  // Slot 23. Whether the recording is still being acquired.
  virtual void SetLiveMode(int live) = 0;
  // Slot 24. The view's mouse tool, for the window.
  virtual void SetCurrentTool(int tool) = 0;
  // Slot 25. The window shows a fixed span of that many hours.
  virtual void SetTimeScale(float hours) = 0;
  // Slot 26. The X axis's time display mode, for the window.
  virtual void SetTimeMode(int mode) = 0;
  // Slots 27, 28. The colour scale of a colour density spectral array; other kinds ignore the call and
  // leave the outputs as they were.
  virtual void SetColorScale(int lower, int upper, int linear) = 0;
  virtual void GetColorScale(int* lower, int* upper, int* linear) = 0;

  // ---- Recording and calculation set-up -------------------------------------------------------------------

  // Slot 29. Prepares the calculation from the recording (rates, buffers) and marks the module
  // initialised; 0 when that is impossible.
  virtual int InitCalculation() = 0;
  // Slots 30, 31. The initialised mark.
  virtual void ClearInitialized() = 0;
  virtual int IsInitialized() = 0;
  // Slot 32. Looks the module's source up in the open recording by name and sets the compatible flag.
  virtual void AttachToRecording() = 0;
  // Slots 33, 34. Whether the module fits the open recording (the add/remove dialog shows "Ja"/"Nein").
  virtual void SetCompatible(int compatible) = 0;
  virtual int IsCompatible() = 0;

  // ---- The graph window -----------------------------------------------------------------------------------

  // Slot 35. Creates the window of the current graph type in the parent, or, with reconfigure set and that
  // window present, only hands it fresh data ranges and arrays; hideAlarm shows no alarm state. Returns 0.
  virtual int CreateGraphWindow(RECT rect, int hScroll, CWnd* parent, int reconfigure, int hideAlarm) = 0;
  // Slot 36. Destroys and deletes the window of the current graph type.
  virtual void DestroyGraphWindow() = 0;
  // Slot 37. Shows the cursor at step x (y is not used).
  virtual void DisplayCursor(double x, double y) = 0;
  // Slot 38.
  virtual int IsCursorVisible() = 0;
  // Slots 39 to 42. The marked section.
  virtual void MarkSection(double from, double to, int flag) = 0;
  virtual void HideSection() = 0;
  virtual void GetRectSection(double* from, double* to) = 0;
  virtual int IsSectionMarked() = 0;
  // Slot 43. A key-down message with that virtual key to the window.
  virtual void SendKeyDown(int key) = 0;
  // Slot 44. The window's cursor position.
  virtual double GetCursor() = 0;
  // Slots 45, 46. The shown X range, in steps.
  virtual void GetXRange(double* from, double* to) = 0;
  virtual void SetXRange(double from, double to) = 0;
  // Slot 47. The X range covered by data.
  virtual void GetXDataRange(double* first, double* last, double* step) = 0;
  // Slot 48. The steps of recording known to the module: the recording's duration in seconds at the last
  // block.
  virtual int GetDataLength() = 0;
  // Slot 49. Values per step (1; the colour density spectral array: its spectrum values).
  virtual int GetNumValuesPerStep() = 0;
  // Slot 50. Which window kind is in use; each kind has its own codes.
  virtual int GetGraphType() = 0;
  // Slot 51.
  virtual int GetXAxisPlacement() = 0;
  // Slot 52. Moves the window (width right - left, height bottom - top) and repaints it.
  virtual void MoveGraph(int left, int top, int right, int bottom) = 0;
  // Slot 53. 3 X ticks when set, else 5.
  virtual void SetNumXTicks(int few) = 0;
  // Slots 54, 55. The graph rectangle, kept for the view.
  virtual void SetGraphRect(int left, int top, int right, int bottom) = 0;
  virtual RECT GetGraphRect() = 0;
  // Slots 56, 57. The relative top and height of the graph in the view (-1, -1: not placed).
  virtual void SetPlacement(double top, double height) = 0;
  virtual void GetPlacement(double* top, double* height) = 0;
  // Slots 58 to 61. Printing the window.
  virtual UINT PrGetXAxisPlacement(CDC* dc) = 0;
  virtual CFont* GetPrBaseFont(CDC* dc) = 0;
  virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info, RECT rect, UINT mode) = 0;
  virtual void OnPrint(CDC* dc, CPrintInfo* info) = 0;

  // ---- Texts ----------------------------------------------------------------------------------------------

  // Slot 62. The text describing the module's settings.
  virtual void GetDescription(CString& description) = 0;
  // Slot 63. The text of the value at a step (for cursor read-outs and the text export).
  virtual void GetValueText(CString& text, UINT step, int column) = 0;

  // ---- The calculation ------------------------------------------------------------------------------------

  // Slot 64. Fetches the data of a block; called by ProcessBlock only.
  virtual void Calculate(UINT firstRecord, UINT records) = 0;
  // Slot 65. Takes in the records [first, first + count) that became available and computes the trend
  // (calculation thread). Returns 0.
  virtual int ProcessBlock(UINT firstRecord, UINT records) = 0;
  // Slot 66. 0 not started, 1 the last block brought new records, 2 it brought nothing beyond what was
  // processed.
  virtual int GetCalcState() = 0;
  // Slot 67. 0 discards every computed value: the calculation starts anew at step 0.
  virtual void SetCalcState(int state) = 0;
  // Slot 68. first + count of the last block (a record count).
  virtual UINT GetProcessedEnd() = 0;
  // Slot 69. Tests the newly final values against the alarm limits and reports alarms (main thread, after
  // the pass); it is also where arrays replaced during the pass are freed.
  virtual void CheckAlarm() = 0;
  // Slot 70. The width of the value text in the window's value font (0 without window).
  virtual int GetValueTextWidth() = 0;
  // Slot 71.
  virtual void SetYAxisPlacement(UINT placement) = 0;
  // Slot 72. Normal or large fonts in the window.
  virtual void SetLargeFont(int large) = 0;

 protected:
  CModule() = default;
};

// Reads the object record of one module (any registered kind) from the object stream; the archive errors
// of a damaged record or of a class that is no module pass to the caller.
CArchive& operator>>(CArchive& ar, CModule*& module);
