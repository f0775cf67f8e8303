// CWorkspace and CTraceViewSettings: a review workspace, the named snapshot of how the review program looks
// (the frame-level values, the application mode, the dialog bars, the display state of each of the at most
// two trace panes and the two time-scale lists), written as an ini-format profile (".rwk" in the user
// folder).
//
// The file's sections in writing order: "Version" ("Major" "1.0", "Minor" "2.0"), one "Toolbars-Bar%d" per
// saved control bar, "Toolbars-SummarySection", "FrameLevelSetgs", "DialogBarsSettings", "Traceview1" and
// "DvLookBackPlayer1" (with the number 2 too when the trace window is split), then the two time-scale
// lists back in "FrameLevelSetgs". Every section the writer fills is deleted and made anew first, so no key
// of an earlier save survives. Main thread only.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/collections.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/types.h"
#include "platform/ui/dockbar.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/dlgbarssettings.h"

class CLogicalMontage;
class CProfile;
class CRecordingMontage;

// The display state of one trace pane as a workspace keeps it (section "Traceview%d").
class CTraceViewSettings : public CObject {
  DECLARE_DYNAMIC(CTraceViewSettings)
 public:
  static constexpr int kMaxChannels = 128;
  static constexpr int kNumTypes = 32;
  // The traces-as-observed parts, in the order of m_bTAO.
  enum { kTAOMontage, kTAOBaseLine, kTAOChannel, kTAOFilter, kTAOGrid, kTAOSensitivity, kTAOTimeScale, kTAOParts };

  // No montage, no channels, time-scale unit mm/s, the go-to cursor at a third, the default colours, the
  // watermark on and the per-channel filters not reset; the rest comes from SetDefaults or a read.
  CTraceViewSettings();
  ~CTraceViewSettings() override = default;

  // Every value its default, the per-channel ones for the channels 0 .. count-1; montage name, channel
  // count and formulas stay. Sets m_bResetChannelFilters.
  void SetDefaults();
  // The montage's name, channel count (at most 128) and formulas.
  void SetMontage(const CLogicalMontage* montage);
  // The montage the settings describe: the recording montage (index -1) when the name is its name and
  // count and formulas are equal, else the first reformatted montage of that name, count and formulas.
  // FALSE for an empty name or when none matches.
  BOOL FindMontage(const CRecordingMontage* recording, int* index) const;
  // Sections "Traceview<pane>" and "DvLookBackPlayer<pane>" (the look-back player's keys empty). FALSE on a
  // failed write, with string 61333 in error; the rest is then not written.
  virtual BOOL Write(CProfile& profile, int pane, CString& error) const;
  // Sections "Traceview<pane>" and "DvLookBackPlayer<pane>"; missing keys take their reading defaults, a
  // missing "TimeScaleShowAll" keeps the present value. The channel count is at most 128 (a negative one
  // reads as 0); the per-channel filter records and the rebar bands are read only up to the entries their
  // section holds. In the browse edition a bar style of 0 reads as 17.
  virtual void Read(CProfile& profile, int pane);
  // Every stored value of the other settings: the per-channel values of its channels and its per-channel
  // filter records one by one.
  void Copy(const CTraceViewSettings& other);

  CString m_strMontageName;
  UINT m_nNumChannels = 0;
  CStringArray m_arrChannelFormulas;
  int m_bChannelIncl[kMaxChannels] = {};
  int m_nChannelWidth[kMaxChannels] = {};
  float m_fChannelSens[kMaxChannels] = {};
  float m_fChannelBaseline[kMaxChannels] = {};
  int m_bChannelGrid[kMaxChannels] = {};
  int m_bChannelDigitRO[kMaxChannels] = {};
  int m_bChannelAutoSensi[kMaxChannels] = {};
  UINT m_nChannelBarShowStyle = 17;
  int m_bColorTrace = 0;
  int m_bTraceClip = 0;
  int m_bElapsedTimeOn = 0;
  int m_bHorizontalAnnotation = 0;
  UINT m_nCurrentTimescale = 10;
  UINT m_nTypeForSensitivity = 1;
  // Per channel type 1..32 (index 0 unused).
  CString m_strLFPerType[kNumTypes + 1];
  CString m_strHFPerType[kNumTypes + 1];
  int m_bNotchPerType[kNumTypes + 1] = {};
  UINT m_nTypeForFilter = 0;
  int m_bSleepFilterClicked = 0;
  CArray<FILTER_perCH_SETTINGS, const FILTER_perCH_SETTINGS&> m_arrFilterPerCh;
  UINT m_nFilterPerChSetSize = 0;
  // Not stored: applying the settings removes the montage's labels from the per-channel filter lists
  // instead of taking the workspace's list.
  int m_bResetChannelFilters = 0;
  UINT m_nPauseLength = 1000;
  UINT m_nRulerTicksPerSecond = 5;
  int m_bViewEvents = 1;
  int m_bViewEventsStatus = 0;
  int m_bViewStages = 1;
  int m_bViewDetections = 1;
  int m_bPageErase = 0;
  int m_bTimeScaleUnit = 1;
  int m_bTimeScaleShowAll = 0;
  float m_fGoToCursorPoz = 1.0f / 3.0f;
  int m_bViewTraceAsObserved = 0;
  int m_bTAO[kTAOParts] = {1, 1, 1, 1, 1, 1, 1};
  int m_bDVActive = 0;
  int m_nReBarNbBands = 0;
  CString m_strMainFrame;
  CString m_strSizeToView;
  CString m_strToolsToView;
  CStringArray m_arrReBarBands;
  COLORREF m_clrWatermark = 0xEBEBEB;
  COLORREF m_clrTimeline = 0x00FF00;
  COLORREF m_clrBackground;
  COLORREF m_clrGrid = 0x7300E6;
  int m_bWaterMarkOn = 1;
  float m_fNumTimeLinesSec = 1.0f;
  int m_bIsTimeLineInSec = 1;
  UINT m_nMaxTimeLine = 20;
};

// The default bar layout, the file "RevDockState.cfg" in the user folder (a dock state in the platform's
// archive form), with its positions scaled to the present screen. FALSE (the state emptied) when the file
// cannot be opened or is damaged or short.
BOOL LoadDefaultDockState(CDockState& state);

class CWorkspace : public CObject {
  DECLARE_DYNAMIC(CWorkspace)
 public:
  // The values of a new workspace; its bar layout holds no bars and belongs to the present screen.
  CWorkspace();
  ~CWorkspace() override = default;

  // Pane 1 or 2; another number is reported (source "workspace") and answers pane 1.
  CTraceViewSettings& GetTraceViewSettings(int pane);
  const CTraceViewSettings& GetTraceViewSettings(int pane) const;
  BOOL IsSplitted() const { return m_bSplitted; }
  UINT GetSplitRowCount() const { return m_nSplitRowCount; }
  // Writes the whole workspace into the profile, section by section in the file's order (the versions set
  // to "1.0" and "2.0" first). FALSE on a failed write, with string 61333 in error (a failed "Version"
  // leaves error as it was); the results of the pane and dialog-bar sections are not looked at.
  BOOL Save(CProfile& profile, CString& error);
  // Reads the whole workspace from the profile. A file of the older layout (another version, or none)
  // takes its bars from the default bar layout (LoadDefaultDockState); FALSE, with string 61349 in error,
  // when that cannot be read. Missing keys take their defaults; counts are used only up to the entries the
  // file holds, and the bar positions are scaled from the stored screen size to the present one.
  BOOL Load(CProfile& profile, CString& error);
  // The values of a new workspace, but the present application mode, the standard time-scale lists and
  // both panes and the dialog bars at their defaults.
  void Reset();
  // Every stored value of the other workspace; its bar records are scaled from its screen size to the
  // present one.
  void Copy(const CWorkspace& other);

  CString m_strMajor{"1.0"};
  CString m_strMinor{"2.0"};
  // Set when the file had no bar count in "Toolbars-SummarySection"; the main frame clears it before saving.
  int m_bNoToolbarSummary = 0;
  CDockState m_dockState;
  UINT m_nMode = 0;
  int m_bPaneSync = 0;
  int m_bSplitted = 0;
  int m_bLivePlotting = 0;
  UINT m_nSplitRowCount = 1;
  float m_fPanel1RelSize = 1.0f;
  float m_fSizeRatio = 0.6f;
  UINT m_nShowCmd = 1;
  int m_bLivePlHoriz = 1;
  CDlgBarsSettings m_dlgBarsSettings;
  CTraceViewSettings m_traceViewSettings1;
  CTraceViewSettings m_traceViewSettings2;
  CWordArray m_arrMMSecScales;
  CWordArray m_arrSecPgScales;
};
