// CAppCfg: the review program's display configuration, every default that the trace views, bars, tools and
// dialogs start from and that survives from one run to the next. Loaded once at start-up from the
// program ini in the user folder (with "hwsetup.ini" and "glancer.ini" beside it), changed through its
// accessors during the run, saved once at exit. Main thread only.
//
// Counts read from the program ini ("FilterPerChSet_Size", "NumMMSecTimeScales", "NumSecPgTimeScales")
// are used only up to the number of entry keys their section holds, and a negative count reads as 0: a
// damaged file cannot make the start build a list without end. Every file that Save writes reads back
// exactly.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/collections.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/types.h"

class CProfile;
class CWnd;

struct FILTER_perCH_SETTINGS {
  CString strLabel;
  CString strLowFilter;
  CString strHighFilter;
  int nNotch = 0;
};

class CAppCfg : public CObject {
  DECLARE_DYNAMIC(CAppCfg)
 public:
  // Channel types run from 1 to 32; index 0 of the per-type arrays is never used.
  static constexpr int kNumTypes = 32;

  CAppCfg();
  ~CAppCfg() override;

  // Reads the program ini, "hwsetup.ini" and, in the browse edition, "glancer.ini" of the user folder.
  void Load();
  // Writes the three files; nothing at all when the program ini cannot be opened for writing.
  void Save();
  // Shows the Options dialog on this configuration, modally: CGlancerOptionsDlg in the browse edition, else
  // COptionsDlg with the context value (the application mode). TRUE when the user closed it with OK.
  BOOL EditOptions(int context, CWnd* parent);

  // ---- Trace-View flags and scalars
  int GetQuickStagingOn() const { return m_bQuickStagingOn; }
  void SetQuickStagingOn(int on) { m_bQuickStagingOn = on; }
  double GetTimeLineInterval() const { return m_dTimeLineInterval; }
  void SetTimeLineInterval(double interval) { m_dTimeLineInterval = interval; }
  int GetTimelinesInSeconds() const { return m_bTimelinesInSeconds; }
  void SetTimelinesInSeconds(int on) { m_bTimelinesInSeconds = on; }
  UINT GetMaximumTimelines() const { return m_nMaximumTimelines; }
  void SetMaximumTimelines(UINT count) { m_nMaximumTimelines = count; }
  int GetDisplayEventsOn() const { return m_bDisplayEventsOn; }
  void SetDisplayEventsOn(int on) { m_bDisplayEventsOn = on; }
  int GetDisplaySectionsOn() const { return m_bDisplaySectionsOn; }
  void SetDisplaySectionsOn(int on) { m_bDisplaySectionsOn = on; }
  int GetDisplayStagesOn() const { return m_bDisplayStagesOn; }
  void SetDisplayStagesOn(int on) { m_bDisplayStagesOn = on; }
  int GetPageEraseOn() const { return m_bPageEraseOn; }
  void SetPageEraseOn(int on) { m_bPageEraseOn = on; }
  WORD GetRulerTicksPerSecond() const { return m_wRulerTicksPerSecond; }
  void SetRulerTicksPerSecond(WORD ticks) { m_wRulerTicksPerSecond = ticks; }
  WORD GetPauseLength() const { return m_wPauseLength; }
  void SetPauseLength(WORD ms) { m_wPauseLength = ms; }
  WORD GetChannelBarStyle() const { return m_wChannelBarStyle; }
  // In the browse edition a style of 0 is stored as 17.
  void SetChannelBarStyle(WORD style);
  UINT GetTypeForFilter() const { return m_nTypeForFilter; }
  void SetTypeForFilter(UINT type) { m_nTypeForFilter = type; }
  UINT GetTypeForSensitivity() const { return m_nTypeForSensitivity; }
  void SetTypeForSensitivity(UINT type) { m_nTypeForSensitivity = type; }
  int GetShowAllTimeScale() const { return m_bShowAllTimeScale; }
  void SetShowAllTimeScale(int on) { m_bShowAllTimeScale = on; }
  int GetLastTimeScaleUsed() const { return m_nLastTimeScaleUsed; }
  void SetLastTimeScaleUsed(int value) { m_nLastTimeScaleUsed = value; }
  float GetGoToCursorPoz() const { return m_fGoToCursorPoz; }
  void SetGoToCursorPoz(float position) { m_fGoToCursorPoz = position; }
  int GetDisplayDetectionsOn() const { return m_bDisplayDetectionsOn; }
  void SetDisplayDetectionsOn(int on) { m_bDisplayDetectionsOn = on; }
  int GetClipTraces() const { return m_bClipTraces; }
  void SetClipTraces(int on) { m_bClipTraces = on; }
  int GetElapsedTime() const { return m_bElapsedTime; }
  void SetElapsedTime(int on) { m_bElapsedTime = on; }
  int GetColorTraces() const { return m_bColorTraces; }
  void SetColorTraces(int on) { m_bColorTraces = on; }
  int GetStartWithRefMtg() const { return m_bStartWithRefMtg; }
  void SetStartWithRefMtg(int on) { m_bStartWithRefMtg = on; }
  int GetUseGroupFile() const { return m_bUseGroupFile; }
  void SetUseGroupFile(int on) { m_bUseGroupFile = on; }
  LPCSTR GetGroupFileName() const { return m_strGroupFileName; }
  void SetGroupFileName(LPCSTR name) { m_strGroupFileName = name; }
  LPCSTR GetFileOpenDirectory() const { return m_strFileOpenDirectory; }
  void SetFileOpenDirectory(LPCSTR folder) { m_strFileOpenDirectory = folder; }
  LPCSTR GetFileArchiveDirectory() const { return m_strFileArchiveDirectory; }
  void SetFileArchiveDirectory(LPCSTR folder) { m_strFileArchiveDirectory = folder; }
  int GetViewTracesAsObservedOn() const { return m_bViewTracesAsObservedOn; }
  void SetViewTracesAsObservedOn(int on) { m_bViewTracesAsObservedOn = on; }
  int GetTracesAsObservedMontageOn() const { return m_bTracesAsObserved[0]; }
  void SetTracesAsObservedMontageOn(int on) { m_bTracesAsObserved[0] = on; }
  int GetTracesAsObservedChannelOn() const { return m_bTracesAsObserved[1]; }
  void SetTracesAsObservedChannelOn(int on) { m_bTracesAsObserved[1] = on; }
  int GetTracesAsObservedSensitivityOn() const { return m_bTracesAsObserved[2]; }
  void SetTracesAsObservedSensitivityOn(int on) { m_bTracesAsObserved[2] = on; }
  int GetTracesAsObservedFilterOn() const { return m_bTracesAsObserved[3]; }
  void SetTracesAsObservedFilterOn(int on) { m_bTracesAsObserved[3] = on; }
  int GetTracesAsObservedTimeScaleOn() const { return m_bTracesAsObserved[4]; }
  void SetTracesAsObservedTimeScaleOn(int on) { m_bTracesAsObserved[4] = on; }
  int GetTracesAsObservedBaseLineOn() const { return m_bTracesAsObserved[5]; }
  void SetTracesAsObservedBaseLineOn(int on) { m_bTracesAsObserved[5] = on; }
  int GetTracesAsObservedGridOn() const { return m_bTracesAsObserved[6]; }
  void SetTracesAsObservedGridOn(int on) { m_bTracesAsObserved[6] = on; }
  int GetHorizontalAnnotation() const { return m_bHorizontalAnnotation; }
  void SetHorizontalAnnotation(int on) { m_bHorizontalAnnotation = on; }
  void GetZoomSettings(UINT& zoom, float& cursorX, float& cursorY, int& showToolbar) const;
  void SetZoomSettings(UINT zoom, float cursorX, float cursorY, int showToolbar);
  void GetChannelZoomSettings(UINT& zoom, float& cursorX, float& cursorY, int& showToolbar) const;
  void SetChannelZoomSettings(UINT zoom, float cursorX, float cursorY, int showToolbar);
  int GetApplyEventsFilter() const { return m_bApplyEventsFilter; }
  void SetApplyEventsFilter(int on) { m_bApplyEventsFilter = on; }
  int GetShowArrow() const { return m_bShowArrow; }
  void SetShowArrow(int on) { m_bShowArrow = on; }
  COLORREF GetStageWatermarkColor() const { return m_crStageWatermark; }
  void SetStageWatermarkColor(COLORREF color) { m_crStageWatermark = color; }
  COLORREF GetTimelineColor() const { return m_crTimeline; }
  void SetTimelineColor(COLORREF color) { m_crTimeline = color; }
  COLORREF GetBackgroundColor() const { return m_crBackground; }
  void SetBackgroundColor(COLORREF color) { m_crBackground = color; }
  COLORREF GetGridColor() const { return m_crGrid; }
  void SetGridColor(COLORREF color) { m_crGrid = color; }
  int GetWatermarkOn() const { return m_bWatermarkOn; }
  void SetWatermarkOn(int on) { m_bWatermarkOn = on; }
  UINT GetNotchType() const { return m_nNotchType; }
  void SetNotchType(UINT type) { m_nNotchType = type; }
  int GetWheelScrollOnePage() const { return m_bWheelScrollOnePage; }
  void SetWheelScrollOnePage(int on) { m_bWheelScrollOnePage = on; }
  int GetDrawAllSamples() const { return m_nDrawAllSamples; }
  void SetDrawAllSamples(int value) { m_nDrawAllSamples = value; }
  // Run-time only: the message that a section holds similar detections was shown in this run.
  int GetDetectionWarningShown() const { return m_bDetectionWarningShown; }
  void SetDetectionWarningShown(int shown) { m_bDetectionWarningShown = shown; }

  // ---- Per channel type (1..32); another type is reported ("APPCFG") and reads 0 / changes nothing.
  float GetSensitivity(int type) const;
  void SetSensitivity(int type, float value);
  float GetBaseLine(int type) const;
  void SetBaseLine(int type, float value);
  int GetGridOn(int type) const;
  void SetGridOn(int type, int on);
  int GetDigitalROOn(int type) const;
  void SetDigitalROOn(int type, int on);
  int GetWidthNormal(int type) const;
  void SetWidthNormal(int type, int on);
  int GetNegativeUp(int type) const;
  void SetNegativeUp(int type, int on);
  LPCSTR GetLFPerType(int type) const;
  void SetLFPerType(int type, LPCSTR filter);
  LPCSTR GetHFPerType(int type) const;
  void SetHFPerType(int type, LPCSTR filter);
  int GetNotchPerType(int type) const;
  void SetNotchPerType(int type, int on);

  // ---- Per channel label
  // Replaces the filters of the first record with exactly this label, or appends a record.
  void SetFilterPerChannel(LPCSTR label, LPCSTR lowFilter, LPCSTR highFilter, int notch);
  INT_PTR GetFilterPerChannelCount() const { return m_filterPerChannel.GetSize(); }
  const FILTER_perCH_SETTINGS& GetFilterPerChannelAt(INT_PTR index) const { return m_filterPerChannel[index]; }
  void RemoveAllFiltersPerChannel() { m_filterPerChannel.RemoveAll(); }
  // The record of the label goes (nothing when there is none).
  void RemoveFilterPerChannel(LPCSTR label);

  // ---- Time scales
  // The entry (0..3) of the ascending copy of the active kind; another index is reported ("APPCFG") and
  // answers 0.
  WORD GetTimeScale(int index);
  WORD GetFirstTimeScale() const { return m_bTimeScaleTypeMMs ? m_wTimeScaleMM[0] : m_wTimeScale[0]; }
  void MoveTimeScaleToFront(WORD value);
  int GetTimeScaleTypeMMs() const { return m_bTimeScaleTypeMMs; }
  void SetTimeScaleTypeMMs(int on);
  // The four recent values of a kind, most recent first (index 0..3).
  WORD GetRecentTimeScale(BOOL mms, int index) const { return (mms ? m_wTimeScaleMM : m_wTimeScale)[index & 3]; }
  void SetRecentTimeScale(BOOL mms, int index, WORD value) { (mms ? m_wTimeScaleMM : m_wTimeScale)[index & 3] = value; }
  void SortMMSecTimeScales();
  void SortSecPgTimeScales();
  int GetNumMMSecTimeScales() const { return static_cast<int>(m_mmSecTimeScales.GetSize()); }
  void SetNumMMSecTimeScales(int count);
  WORD GetMMSecTimeScaleAt(int index) const { return m_mmSecTimeScales[index]; }
  void SetMMSecTimeScaleAt(int index, WORD value) { m_mmSecTimeScales[index] = value; }
  int GetNumSecPgTimeScales() const { return static_cast<int>(m_secPgTimeScales.GetSize()); }
  void SetNumSecPgTimeScales(int count);
  WORD GetSecPgTimeScaleAt(int index) const { return m_secPgTimeScales[index]; }
  void SetSecPgTimeScaleAt(int index, WORD value) { m_secPgTimeScales[index] = value; }

  // The program ini of the user folder, and the two others beside it.
  static CString ProgramIniPath();

 private:
  bool TypeOk(int type) const;
  void ReadProgramIni(CProfile& ini);
  void WriteProgramIni(CProfile& ini) const;
  static void SortFour(const WORD* values, WORD* sorted);

  // 1. the per-channel filter list
  CArray<FILTER_perCH_SETTINGS, const FILTER_perCH_SETTINGS&> m_filterPerChannel;
  // 2. Trace-View flags and scalars
  int m_bQuickStagingOn = 1;
  double m_dTimeLineInterval = 1.0;
  int m_bTimelinesInSeconds = 1;
  UINT m_nMaximumTimelines = 20;
  int m_bDisplayEventsOn = 1;
  int m_bDisplaySectionsOn = 1;
  int m_bDisplayStagesOn = 1;
  int m_bPageEraseOn = 0;
  WORD m_wRulerTicksPerSecond = 5;
  WORD m_wPauseLength = 1000;
  WORD m_wChannelBarStyle = 17;
  UINT m_nTypeForFilter = 0;
  UINT m_nTypeForSensitivity = 1;
  int m_bTimeScaleTypeMMs = 1;
  int m_bShowAllTimeScale = 0;
  int m_nLastTimeScaleUsed = 10;
  float m_fGoToCursorPoz = 1.0f / 3.0f;
  int m_bDisplayDetectionsOn = 1;
  int m_bClipTraces = 0;
  int m_bElapsedTime = 0;
  int m_bColorTraces = 1;
  int m_bStartWithRefMtg = 0;
  int m_bUseGroupFile = 0;
  CString m_strGroupFileName;
  CString m_strFileOpenDirectory{"D:\\ZoroVoz"};
  CString m_strFileArchiveDirectory{"D:\\ZoroVoz"};
  int m_bViewTracesAsObservedOn = 0;
  // Montage, channel, sensitivity, filter, time scale, baseline, grid.
  int m_bTracesAsObserved[7] = {1, 1, 1, 1, 1, 1, 1};
  int m_bHorizontalAnnotation = 0;
  UINT m_nZoomFactor = 2;
  float m_fCursorFactorX = 0.0f;
  float m_fCursorFactorY = 0.0f;
  UINT m_nChannelZoomFactor = 1;
  float m_fChannelCursorFactorX = 0.0f;
  float m_fChannelCursorFactorY = 0.0f;
  int m_bShowZoomToolbar = 1;
  int m_bApplyEventsFilter = 1;
  int m_bShowArrow = 1;
  // 3. recent time scales and their ascending copies
  WORD m_wTimeScale[4] = {10, 30, 90, 180};
  WORD m_wTimeScaleMM[4] = {10, 15, 20, 30};
  WORD m_wSortedTimeScale[4] = {10, 30, 90, 180};
  WORD m_wSortedTimeScaleMM[4] = {10, 15, 20, 30};
  // 4. per channel type
  float m_fSensitivity[kNumTypes + 1];
  float m_fBaseLine[kNumTypes + 1];
  int m_bGridOn[kNumTypes + 1];
  int m_bDigitalROOn[kNumTypes + 1];
  int m_bWidthNormal[kNumTypes + 1];
  int m_bNegativeUp[kNumTypes + 1];
  CString m_strLFPerType[kNumTypes + 1];
  CString m_strHFPerType[kNumTypes + 1];
  int m_bNotchPerType[kNumTypes + 1];
  // 5. the editable time-scale lists
  CWordArray m_mmSecTimeScales;
  CWordArray m_secPgTimeScales;
  // 6. colours and the remaining settings
  COLORREF m_crStageWatermark = 0xEBEBEB;
  COLORREF m_crTimeline = 0x00FF00;
  COLORREF m_crBackground = 0;
  COLORREF m_crGrid = 0x7300E6;
  int m_bWatermarkOn = 1;
  UINT m_nNotchType = 1;
  int m_bWheelScrollOnePage = 1;
  int m_nDrawAllSamples = 1;
  // 7. run-time only
  int m_bDetectionWarningShown = 0;
};
