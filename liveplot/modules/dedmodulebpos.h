// CDedModuleBpos: the patient's body position over the whole recording, one position code per second
// drawn as a step line by CLPBposWnd. The codes index the module's position table; -1 marks a second in a
// pause between sections (and, from epoch markers, a second after the last marker). Three sources:
//   0  a "POS" channel of the recording montage, classified against the calibration's nominal value of
//      each position: per sleep-staging epoch (the option on) or per second, every fourth sample of the
//      window votes for the position of the nearest value (the lower index on a tie) and the most votes
//      win (the lower index on a tie). The epochs are laid over the sections as windowlayout.h describes;
//      the newest complete epoch's code stands for the seconds up to the section's end, and a new block
//      first sets those seconds back to 0 until the next epoch is complete.
//   1  the events of one body-position group of the recording, each named after a position: a second takes
//      the code of the latest event up to it (two events in one second: the first there, the second from
//      the next second on); names that are no position leave the code; a pause sets it back to 0.
//   2  the "Bpos" property of the sleep-staging epoch markers, one marker per epoch in status-item order:
//      6 upright, 5 prone, 4 left, 3 right, anything else supine; an epoch that does not fit into its
//      section goes on after the pause, with code 4 when there was one.
// Sources 1 and 2 without events or markers give 0 for every second of every section.
//
// Type code 3, registered as "CDedModuleBpos" with schema 0. Settings record (after the class record;
// integers 4 bytes, doubles 8, texts length-prefixed): the layout 5, the settings schema (2 when storing),
// the type code, name, source, channel index, channel name, over-epoch flag, group index, group name,
// colour, graph type, placement top and height. Layouts 0, 1 and 2 hold after their first number the name,
// source, channel index, channel name, flag, group index, colour and graph type, and load with an empty
// group name and the placement (0, 0). Any other first number ends the load with the archive error.
//
// Threads as every module's (module.h); the graph window paints from the lent codes and the position
// names, which stay allocated while it exists. Failed preconditions are reported under the source unit
// "DedModuleBpos".
#pragma once

#include <memory>
#include <vector>

#include "liveplot/modules/modulealarm.h"
#include "liveplot/modules/moduleblock.h"
#include "liveplot/modules/modulesteps.h"
#include "liveplot/modules/plotmodule.h"
#include "liveplot/modules/valuearray.h"
#include "liveplot/modules/windowlayout.h"

class CLPBposWnd;
class CStatusItem;

class CDedModuleBpos : public CPlotModule {
  DECLARE_SERIAL(CDedModuleBpos)

 public:
  static constexpr int kGraphType = 5;
  // The sources.
  enum Source { kSourceNone = -1, kSourceChannel = 0, kSourceEvents = 1, kSourceMarkers = 2 };

  CDedModuleBpos();
  ~CDedModuleBpos() override;

  // Takes the settings of another module (the add/remove dialog's copy): everything stored but the
  // placement, which becomes (-1, -1), with the compatible flag, the recording manager, the workspace name
  // and the live flag. Computed values and the window are not copied.
  void CopySettings(const CDedModuleBpos& other);

  // What the tests read and set.
  int GetSource() const { return m_nSource; }
  int GetChannelIndex() const { return m_nChannel; }
  CString GetChannelName() const { return m_strChannel; }
  int GetOverEpoch() const { return m_bOverEpoch; }
  int GetGroupIndex() const { return m_nGroup; }
  CString GetGroupName() const { return m_strGroup; }
  int GetSchema() const { return m_nSchema; }
  void SetSource(int source, int channel, CString channelName, int overEpoch, int group, CString groupName);
  // The codes per second and the position table.
  CStepArray<int>& Codes() { return m_codes; }
  UINT GetPositionCount() const { return static_cast<UINT>(m_names.size()); }
  const std::vector<CString>& GetPositionNames() const { return m_names; }
  const std::vector<int>& GetNominalValues() const { return m_nominal; }
  // The first second whose code is not final yet.
  UINT GetFillPosition() const;
  CLPBposWnd* GetWindow() const { return m_pWnd; }
  int IsLargeFont() const { return m_bLargeFont; }

  // The classification of a window of samples against nominal values (votes: one counter per value).
  static int Classify(const float* samples, UINT count, const int* nominal, UINT positions, UINT* votes);
  // The code of an epoch marker's "Bpos" value.
  static int MarkerCode(const char* bpos);

  void Serialize(CArchive& ar) override;

  int EditSettings(int graphIndex, int flag) override;
  int GetName(CString& name) override;
  int GetTypeAndSource(int* type, int* montage, int* channel) override;
  void SetName(CString name) override { m_strName = name; }
  int GetDisplayStyle() override { return -1; }
  void GetYRange(double*, double*, int*) override {}
  void GetAlarmSettings(double*, double*, int*, int*) override {}
  int GetAlarmStatus() override { return 0; }
  void GetDigitalFlash(int*) override {}
  COLORREF GetColor() override { return m_crColor; }
  void SetColor(COLORREF color) override;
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

  // Fills the position table of the source and puts the calculation back to the first second; always 1.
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
  int GetGraphType() override { return m_nGraphType; }
  // The window's own placement (the device context is not used).
  UINT PrGetXAxisPlacement(CDC* dc) override;

  void GetDescription(CString& description) override;
  void GetValueText(CString& text, UINT step, int column) override;

  void Calculate(UINT firstRecord, UINT records) override;
  int ProcessBlock(UINT firstRecord, UINT records) override;
  int GetCalcState() override { return m_frame.nCalcState; }
  // 0 drops every computed value and the events read; the next block starts from the first second with a
  // fresh code array.
  void SetCalcState(int state) override;
  UINT GetProcessedEnd() override { return m_frame.nProcessedEnd; }
  // Frees the code arrays replaced during the pass.
  void CheckAlarm() override { m_codes.FreeRetired(); }
  int GetValueTextWidth() override;
  void SetLargeFont(int large) override;

 protected:
  CRawBaseWnd* GetPlotWindow() override;

 private:
  // A body-position event: its position name (the group's when it has none), first sample and step.
  struct Event {
    CString strName;
    LONG nBeginSample = 0;
    UINT nStep = 0;
  };
  class CodeOutput;

  static void Report(LONG line);
  // The position names from a table (kept apart while a window paints from the old ones).
  void SetPositions(const CString* names, UINT count);
  // Grows the code array to the recording's duration at open; false when it cannot (reported).
  bool GrowCodes();
  // The fills of the sources over the sections.
  void FillFromChannel();
  void FillFromEvents();
  void FillFromMarkers();
  void FillDefault();
  // Codes [from, to) below the capacity become `code`.
  void WriteCodes(UINT from, UINT to, int code);
  void ApplyEvent(const Event& event);
  // The index of the first epoch marker at or after `from` among the items, -1 when there is none.
  int FindMarker(int from) const;

  // Settings.
  int m_nSchema = 2;
  int m_nType = kModuleBodyPosition;
  CString m_strName;
  int m_nSource = kSourceNone;
  int m_nChannel = -1;
  CString m_strChannel;
  int m_bOverEpoch = 1;
  int m_nGroup = -1;
  CString m_strGroup;
  COLORREF m_crColor = 0xFF0000;
  int m_nGraphType = kGraphType;

  // Run-time state.
  CSigFileManager* m_pManager = nullptr;
  CString m_strWorkspace;
  int m_bLive = 0;
  int m_bCompatible = 0;
  int m_bInitialized = 0;
  int m_bLargeFont = 0;

  // The position table: names, the calibration's values (source 0), the vote counters, the group id
  // (source 1).
  std::vector<CString> m_names;
  std::vector<std::unique_ptr<std::vector<CString>>> m_paintedNames;
  std::vector<int> m_nominal;
  std::vector<UINT> m_votes;
  CString m_strGroupId;

  // The calculation.
  tagBLOCKFRAME m_frame;
  CAlarmRange m_noAlarms;
  CStepSections m_sections;
  CStepArray<int> m_codes;
  UINT m_nDurationAtOpen = 0;
  UINT m_nFill = 0;  // sources 1 and 2: the first second not final
  // Source 0: the channel's samples of the block and the epochs' lay-out.
  const float* m_pBlock = nullptr;
  UINT m_nBlock = 0;
  UINT m_nPerRecord = 0;
  CWindowLayout m_layout{CWindowLayout::Continue::kWithinSamples, CWindowLayout::Resume::kZero};
  // Source 1: the events read (collected again once the trend has caught up with the file).
  std::vector<Event> m_events;
  bool m_bEventsRead = false;
  // Sources 1 and 2: the next event or status item, the code applied last; source 2: the items of the
  // recording, whether a marker was found, the seconds of the last epoch that did not fit its section.
  UINT m_nNextItem = 0;
  int m_nCurrentCode = 0;
  int m_nStatusItems = 0;
  UINT m_bMarkerFound = 0;
  UINT m_nOverflow = 0;
  UINT m_nEpochSeconds = 0;

  CLPBposWnd* m_pWnd = nullptr;
};
