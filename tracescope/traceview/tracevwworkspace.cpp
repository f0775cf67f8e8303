// The trace view's part of a review workspace: a pane's settings (montage, per-channel display state,
// filters, options, time scale and bands) applied to the view when a workspace is applied, and the view's
// state captured into a pane's settings when a workspace is saved.
#include <algorithm>

#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/workspace.h"
#include "tracescope/tools/tracetool.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "workbench/display/filterbar.h"
#include "workbench/display/sensitivitysettings.h"
#include "workbench/reviewbars/chnnlbar.h"
#include "workbench/reviewbars/verticallayout.h"

namespace {

// Carries review settings both ways between a CTraceViewSettings object and the running view, its
// display file and the application configuration. Applying runs in a fixed order: tools are closed
// and the montage is chosen first, because the per-channel arrays are indexed by position in that
// montage; filters, options, time scale and bands follow, and the layout, bars and repaint come
// last, when the values they use are in place. Many options are written to several holders at
// once, so that view, file and configuration agree. Capturing reads them back, some from the file
// or the configuration and others from the view's own members.
constexpr int kWorkspaceSleepMode = 3;
constexpr int kRoutineMode = 1;
// Channel types count from 1, so the per-type loops run from 1 to this value inclusive and index
// the settings arrays directly by type.
constexpr int kNumTypes = CTraceViewSettings::kNumTypes;
// "CurrentTimescale" of a view at Show All Data, whose speed and seconds per page are 0.
constexpr UINT kShowAllTimeScale = 64;

// The channel's own filters switched off.
void SwitchOwnFiltersOff(CDspFile* file, int channel) {
  // The filter values are cleared along with the switch, so turning the switch on again does not
  // bring back the channel's earlier filters.
  file->SetFilterPerChannelOn(channel, 0);
  file->SetLowFilterOfChannel(channel, "<NONE>");
  file->SetHighFilterOfChannel(channel, "<NONE>");
  file->SetNotchOfChannel(channel, 0);
}

}  // namespace

// Used when the workspace's montage cannot be found: it drops the per-channel display state and
// per-type filters that no saved values will replace. The channels' own filters are not touched
// here; the caller switches them off afterwards. Without a display file it does nothing.
void CTraceView::ResetDisplayFromSettings() {
  CDspFile* file = GetDspFile();
  if (!file) return;
  file->ShowAllChannels();
  file->ResetSensitivities();
  file->ResetBaseLines();
  file->ResetDigitalRO();
  file->ClearChannelSelection();
  file->ResetGridOn();
  file->ResetWideChannels();
  file->ResetLowFiltersPerType();
  file->ResetHighFiltersPerType();
  file->ResetNotchPerType();
  file->ResetTypeForFilter();
}

// With no display file or no settings it returns before anything has changed. Past that check the
// steps depend on their order: the montage must be current before channel values are written, the
// time scale's unit must be set before its value is limited, and the layout must know its bands
// before the cursor is placed.
void CTraceView::ApplyWorkspaceSettings(CTraceViewSettings* s) {
  CDspFile* file = GetDspFile();
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  if (!file || !s) return;
  CAppCfg& cfg = GetRunningAppCfg();
  CMainFrame* main = GetMainFrameWnd();
  const int mode = GetReviewMode();
  // 1.
  if (CFrameWnd* frame = GetParentFrame()) frame->ShowWindow(SW_SHOWMAXIMIZED);
  // 2.
  if (m_pTool) {
    // This has to be decided while m_nToolId still holds the tool's command, since it is set to 0
    // below. For an event marker the combo bar's buttons are released too, so none stays active
    // for a tool that is gone.
    if (IsEventMarkerCommand(m_nToolId)) {
      if (main && main->GetComboBar().GetSafeHwnd()) main->GetComboBar().SetButtonsActivated(FALSE);
      m_bComboButtons1 = FALSE;
    }
    m_pTool->Show(FALSE);
    delete m_pTool;
    m_pTool = nullptr;
    m_nToolId = 0;
  }
  // No check is needed, as deleting a null pointer does nothing.
  delete m_pTool2;
  m_pTool2 = nullptr;
  // 3.
  ReloadGridLines();
  // 4.
  ClearMontageTraceSettings();
  // 5.
  const CPhysicalMontage* physical = fileSet ? fileSet->GetPhysicalMontage() : nullptr;
  // Only the first recording montage is used for the lookup; it is null when there is no physical
  // montage or its list is empty.
  const CRecordingMontage* recording =
      physical && physical->GetNumRecordingMontages() > 0 ? physical->GetRecordingMontageAt(0) : nullptr;
  int index = -1;
  if (s->FindMontage(recording, &index)) {
    // The index found is an offset from the first display montage command: 0 gives that command
    // itself, 2 the second one after it. The montage is fetched from the file only after this
    // call, so that the loop works on the newly chosen one.
    OnMontage(static_cast<UINT>(static_cast<int>(kFirstDisplayMontageCmd) + index));
    const CLogicalMontage* montage = file->GetMontage();
    // The smaller count bounds both sides: with 21 saved channels and a montage of 19, p runs from
    // 0 to 18, and the last two saved entries are ignored.
    const int channels = static_cast<int>(std::min<UINT>(s->m_nNumChannels, montage->GetNumChannels()));
    for (int p = 0; p < channels; ++p) {
      file->ShowChannel(p, s->m_bChannelIncl[p]);
      file->SetWideChannel(p, s->m_nChannelWidth[p]);
      file->SetSensitivity(p, s->m_fChannelSens[p]);
      // The levels hold the 32 channel types only.
      const UINT type = montage->GetType(static_cast<UINT>(p));
      if (type >= 1 && type <= static_cast<UINT>(kNumTypes)) CSensitivitySettings::GetInstance()->Add(type, s->m_fChannelSens[p]);
      file->SetBaseLine(p, s->m_fChannelBaseline[p]);
      file->SetGridOn(p, s->m_bChannelGrid[p]);
      file->SetDigitalROOn(p, s->m_bChannelDigitRO[p]);
      // The saved flag m_bChannelAutoSensi is the channel's selection; CaptureWorkspaceSettings
      // fills it from IsChannelSelected.
      file->SelectChannel(p, s->m_bChannelAutoSensi[p]);
      // Starts each channel without its own filters; step 6 then brings in the workspace's filter
      // records.
      SwitchOwnFiltersOff(file, p);
    }
  } else {
    // Saved channel values belong to positions in a montage that is not available, so none of them
    // are applied here; the display goes back to its defaults on the recording montage instead.
    OnMontage(kRecordingMontageCmd);
    ResetDisplayFromSettings();
    for (UINT c = 0; c < file->GetMontage()->GetNumChannels(); ++c) SwitchOwnFiltersOff(file, static_cast<int>(c));
    LoadChannelFilterRecords();
  }
  // 6.
  const CLogicalMontage* montage = file->GetMontage();
  // Records are removed by channel label, from the file and the configuration alike, so that
  // neither keeps one for a channel of this montage. Otherwise the workspace's own records are
  // stored. ApplyChannelFilterList follows in both cases, to bring the channels in line with the
  // list.
  if (s->m_bResetChannelFilters) {
    for (UINT c = 0; c < montage->GetNumChannels(); ++c) {
      file->RemoveFilterPerChannel(montage->GetLabel(c));
      cfg.RemoveFilterPerChannel(montage->GetLabel(c));
    }
  } else {
    StoreChannelFilterRecords(s->m_arrFilterPerCh);
  }
  ApplyChannelFilterList();
  // 7.
  for (int t = 1; t <= kNumTypes; ++t) {
    file->SetLowFilterOfType(t, s->m_strLFPerType[t]);
    file->SetHighFilterOfType(t, s->m_strHFPerType[t]);
    file->SetNotchOfType(t, s->m_bNotchPerType[t]);
  }
  // 8.
  file->SetTypeForFilter(static_cast<int>(s->m_nTypeForFilter));
  cfg.SetTypeForFilter(s->m_nTypeForFilter);
  file->SetTypeForSensitivity(static_cast<int>(s->m_nTypeForSensitivity));
  cfg.SetTypeForSensitivity(s->m_nTypeForSensitivity);
  // The bar must follow the file and the configuration, because a capture asks the bar first and
  // falls back on the file only when there is no bar.
  if (CSensitivityBar* bar = GetSensitivityBar()) bar->SetTypeForSensitivity(s->m_nTypeForSensitivity);
  // 9.
  cfg.SetChannelBarStyle(static_cast<WORD>(s->m_nChannelBarShowStyle));
  // The bar's commands toggle the view's flags and store them as the style: they start from the
  // workspace's.
  TakeChannelBarStyle(cfg.GetChannelBarStyle());
  cfg.SetColorTraces(s->m_bColorTrace);
  cfg.SetClipTraces(s->m_bTraceClip);
  file->SetClipTraces(s->m_bTraceClip);
  cfg.SetTimeLineInterval(s->m_fNumTimeLinesSec);
  file->SetTimeLineInterval(s->m_fNumTimeLinesSec);
  cfg.SetMaximumTimelines(s->m_nMaxTimeLine);
  file->SetMaximumTimelines(static_cast<int>(s->m_nMaxTimeLine));
  cfg.SetTimelinesInSeconds(s->m_bIsTimeLineInSec);
  file->SetTimelinesInSeconds(s->m_bIsTimeLineInSec);
  // Must be set before step 10, which reads it to decide whether the saved time scale is a speed
  // or a number of seconds per page.
  m_bTimeScaleMMs = s->m_bTimeScaleUnit;
  cfg.SetTimeScaleTypeMMs(s->m_bTimeScaleUnit);
  m_fGoToCursorPos = s->m_fGoToCursorPoz;
  cfg.SetGoToCursorPoz(s->m_fGoToCursorPoz);
  cfg.SetShowAllTimeScale(s->m_bTimeScaleShowAll);
  cfg.SetElapsedTime(s->m_bElapsedTimeOn);
  cfg.SetDisplayDetectionsOn(s->m_bViewDetections);
  cfg.SetPageEraseOn(s->m_bPageErase);
  cfg.SetPauseLength(static_cast<WORD>(s->m_nPauseLength));
  // The view scrolls at the workspace's pause, as the configuration keeps it, and a workspace saved from
  // it keeps that pause.
  m_nPauseLength = cfg.GetPauseLength();
  cfg.SetRulerTicksPerSecond(static_cast<WORD>(s->m_nRulerTicksPerSecond));
  cfg.SetDisplayEventsOn(s->m_bViewEvents);
  m_bDisplayEvents = s->m_bViewEvents;
  // 10.
  if (s->m_bTimeScaleShowAll) {
    // The saved time scale is not read in this case: the view's speed and seconds per page, and
    // the configuration's recent time scales, stay as they were.
    m_bShowAllData = TRUE;
  } else {
    m_bShowAllData = FALSE;
    UINT used = s->m_nCurrentTimescale;
    if (m_bTimeScaleMMs) {
      // A lower speed puts more time on a page, and so do more seconds per page; hence speed has a
      // lower limit here and seconds an upper one. If GetMinSpeed() gives 5, a saved speed of 3
      // becomes 5, while 30 stays 30.
      used = std::max(used, GetMinSpeed());
      m_nSpeed = used;
    } else {
      used = std::min(used, GetMaxSecondsPerPage());
      m_nSecondsPerPage = used;
    }
    // The limited value is recorded, not the saved one, so the configuration names the scale the
    // view really uses.
    cfg.MoveTimeScaleToFront(static_cast<WORD>(used));
    cfg.SetLastTimeScaleUsed(static_cast<int>(used));
  }
  // 11.
  m_clrStageWatermark = s->m_clrWatermark;
  m_clrTimeline = s->m_clrTimeline;
  m_clrGrid = s->m_clrGrid;
  m_clrBackground = s->m_clrBackground;
  m_bWatermarkOn = s->m_bWaterMarkOn;
  cfg.SetTimelineColor(m_clrTimeline);
  cfg.SetStageWatermarkColor(m_clrStageWatermark);
  cfg.SetBackgroundColor(m_clrBackground);
  cfg.SetGridColor(m_clrGrid);
  cfg.SetWatermarkOn(m_bWatermarkOn);
  // 12. The routine EEG and sleep modes, and a recording without shown section groups, show no sections.
  BOOL sections = s->m_bViewEventsStatus;
  if (mode == kRoutineMode || mode == kWorkspaceSleepMode || m_nSections == 0) sections = FALSE;
  cfg.SetDisplaySectionsOn(sections);
  m_bDisplaySections = sections;
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  // Stages are shown only if the document is a CSigDoc with hypnogram information; the cast gives
  // null for another document class. The configuration still receives the workspace's own choice
  // on the next line, so the two can differ.
  m_bDisplayStages = s->m_bViewStages && doc && doc->GetHypInfo() ? TRUE : FALSE;
  cfg.SetDisplayStagesOn(s->m_bViewStages);
  if (m_pLayout) {
    m_pLayout->SetSectionsOn(sections);
    m_pLayout->SetEnlargedSectionsOn(0);
    m_pLayout->SetSleepStagesOn(m_bDisplayStages);
  }
  // 13.
  file->SetTracesAsObserved(s->m_bViewTraceAsObserved);
  m_bTracesAsObserved = s->m_bViewTraceAsObserved;
  cfg.SetHorizontalAnnotation(s->m_bHorizontalAnnotation);
  if (m_pLayout) m_pLayout->SetHorizAnnotOn(s->m_bHorizontalAnnotation, static_cast<UINT>(m_DrawInfo.m_tmFont1.tmHeight));
  cfg.SetTracesAsObservedMontageOn(s->m_bTAO[CTraceViewSettings::kTAOMontage]);
  cfg.SetTracesAsObservedBaseLineOn(s->m_bTAO[CTraceViewSettings::kTAOBaseLine]);
  cfg.SetTracesAsObservedChannelOn(s->m_bTAO[CTraceViewSettings::kTAOChannel]);
  cfg.SetTracesAsObservedFilterOn(s->m_bTAO[CTraceViewSettings::kTAOFilter]);
  cfg.SetTracesAsObservedGridOn(s->m_bTAO[CTraceViewSettings::kTAOGrid]);
  cfg.SetTracesAsObservedSensitivityOn(s->m_bTAO[CTraceViewSettings::kTAOSensitivity]);
  cfg.SetTracesAsObservedTimeScaleOn(s->m_bTAO[CTraceViewSettings::kTAOTimeScale]);
  // The sections strip and the page rectangle for the bands as they now are.
  RecalcLayout();
  // 14.
  if (CChannelBar* bar = GetChannelBar(); bar && bar->GetSafeHwnd()) {
    bar->SetMode(static_cast<UINT>(mode));
    bar->CreateChanBarMenu();
  }
  CRect client;
  GetClientRect(&client);
  // The cursor position is kept as a fraction of the client width, which makes it independent of
  // the window's size: 0.5 in a client area 1200 pixels wide gives 600.
  m_nGoToCursorX = static_cast<int>(static_cast<float>(client.Width()) * m_fGoToCursorPos);
  SyncHypnogramCursor();
  RefreshChannelBarTime();
  UpdateStatusText();
  ShowEventsDialog(TRUE);
  FillSensitivityBar(TRUE);
  // 15.
  if (IsFrameActiveView()) {
    // The filter bar belongs to the main frame rather than to this view, so only the active view
    // may write its state there.
    UpdateFilterBar();
    CFilterlDlgBar* filters = main && main->GetFilterBar().GetSafeHwnd() ? &main->GetFilterBar() : nullptr;
    if (filters) filters->SetSleepMode(mode == kWorkspaceSleepMode);
    if (mode == kWorkspaceSleepMode) {
      file->SetSleepFilterOn(s->m_bSleepFilterClicked);
      if (filters) filters->ChangeSleepButton(s->m_bSleepFilterClicked);
      // The first argument is the opposite of the sleep filter's switch: FALSE when it is on, TRUE
      // when it is off. In the other modes it is FALSE.
      ApplyFilterChange(s->m_bSleepFilterClicked ? FALSE : TRUE, TRUE);
    } else {
      ApplyFilterChange(FALSE, TRUE);
    }
  }
  // 16.
  FillChannelBar();
  // Invalidate only marks the window for a later paint, so the redraw flag set after it is still
  // in place when that paint comes.
  Invalidate(TRUE);
  m_bRedrawPage = TRUE;
}

// Without a montage, or without a settings object, it returns and leaves the settings as they
// were.
void CTraceView::CaptureWorkspaceSettings(CTraceViewSettings* s) {
  const CDspFile* file = GetDspFile();
  const CLogicalMontage* montage = file ? file->GetMontage() : nullptr;
  if (!montage || !s) return;
  const CAppCfg& cfg = GetRunningAppCfg();
  // Comes first because the loop below takes its channel count from the settings, not from the
  // montage.
  s->SetMontage(montage);
  for (int c = 0; c < static_cast<int>(s->m_nNumChannels); ++c) {
    s->m_bChannelIncl[c] = file->IsChannelShown(c);
    s->m_nChannelWidth[c] = file->IsWideChannel(c);
    s->m_fChannelSens[c] = file->GetSensitivity(c);
    s->m_fChannelBaseline[c] = file->GetBaseLine(c);
    s->m_bChannelGrid[c] = file->GetGridOn(c);
    s->m_bChannelDigitRO[c] = file->GetDigitalROOn(c);
    s->m_bChannelAutoSensi[c] = file->IsChannelSelected(c);
  }
  // Emptied first, so that capturing again into the same settings object replaces the records
  // instead of adding to them.
  s->m_arrFilterPerCh.RemoveAll();
  for (INT_PTR r = 0; r < file->GetFilterPerChannelCount(); ++r) s->m_arrFilterPerCh.Add(file->GetFilterPerChannelAt(r));
  s->m_nFilterPerChSetSize = static_cast<UINT>(s->m_arrFilterPerCh.GetSize());
  for (int t = 1; t <= kNumTypes; ++t) {
    s->m_strLFPerType[t] = file->GetLowFilterOfType(t);
    s->m_strHFPerType[t] = file->GetHighFilterOfType(t);
    s->m_bNotchPerType[t] = file->GetNotchOfType(t);
  }
  s->m_nTypeForFilter = static_cast<UINT>(file->GetTypeForFilter());
  s->m_bSleepFilterClicked = file->GetSleepFilterOn();
  const CSensitivityBar* sensitivityBar = GetSensitivityBar();
  s->m_nTypeForSensitivity =
      sensitivityBar ? sensitivityBar->GetTypeForSensitivity() : static_cast<UINT>(file->GetTypeForSensitivity());
  s->m_nChannelBarShowStyle = cfg.GetChannelBarStyle();
  // The replacement goes into the saved settings only; the configuration keeps its 0.
  if (s->m_nChannelBarShowStyle == 0 && IsBrowseEditionRunning()) s->m_nChannelBarShowStyle = 17;
  s->m_bColorTrace = cfg.GetColorTraces();
  s->m_bTraceClip = file->GetClipTraces();
  s->m_fNumTimeLinesSec = static_cast<float>(cfg.GetTimeLineInterval());
  s->m_bIsTimeLineInSec = cfg.GetTimelinesInSeconds();
  s->m_nMaxTimeLine = cfg.GetMaximumTimelines();
  s->m_bElapsedTimeOn = cfg.GetElapsedTime();
  s->m_bHorizontalAnnotation = cfg.GetHorizontalAnnotation();
  s->m_bViewDetections = cfg.GetDisplayDetectionsOn();
  s->m_bPageErase = cfg.GetPageEraseOn();
  s->m_nRulerTicksPerSecond = cfg.GetRulerTicksPerSecond();
  s->m_bTAO[CTraceViewSettings::kTAOMontage] = cfg.GetTracesAsObservedMontageOn();
  s->m_bTAO[CTraceViewSettings::kTAOBaseLine] = cfg.GetTracesAsObservedBaseLineOn();
  s->m_bTAO[CTraceViewSettings::kTAOChannel] = cfg.GetTracesAsObservedChannelOn();
  s->m_bTAO[CTraceViewSettings::kTAOFilter] = cfg.GetTracesAsObservedFilterOn();
  s->m_bTAO[CTraceViewSettings::kTAOGrid] = cfg.GetTracesAsObservedGridOn();
  s->m_bTAO[CTraceViewSettings::kTAOSensitivity] = cfg.GetTracesAsObservedSensitivityOn();
  s->m_bTAO[CTraceViewSettings::kTAOTimeScale] = cfg.GetTracesAsObservedTimeScaleOn();
  s->m_nPauseLength = m_nPauseLength;
  // These flags are the view's effective state, not the configuration's: sections that step 12
  // turned off for the review mode are saved as off.
  s->m_bViewEvents = m_bDisplayEvents;
  s->m_bViewEventsStatus = m_bDisplaySections;
  s->m_bViewStages = m_bDisplayStages;
  s->m_bViewTraceAsObserved = m_bTracesAsObserved;
  s->m_bTimeScaleUnit = m_bTimeScaleMMs;
  s->m_fGoToCursorPoz = m_fGoToCursorPos;
  s->m_bTimeScaleShowAll = m_bShowAllData;
  s->m_nCurrentTimescale = m_bTimeScaleMMs ? m_nSpeed : m_nSecondsPerPage;
  // At 30 mm/s the value is 30, and at 10 seconds per page it is 10; only a 0 is replaced.
  // Applying a workspace whose show-all flag is set never reads this value.
  if (s->m_nCurrentTimescale == 0) s->m_nCurrentTimescale = kShowAllTimeScale;
  s->m_clrWatermark = m_clrStageWatermark;
  s->m_clrTimeline = m_clrTimeline;
  s->m_clrBackground = m_clrBackground;
  s->m_clrGrid = m_clrGrid;
  s->m_bWaterMarkOn = m_bWatermarkOn;
}
