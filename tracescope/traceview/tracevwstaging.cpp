// The trace view's sleep staging: the stage commands of the hypnogram bar and the numeric keypad give the
// page's epoch its stage (a changed copy replaces the epoch, so every view and the hypnogram hear of it),
// quick staging steps on to the next epoch, the epoch steps and the timed epoch paging, the go to the
// hypnogram cursor, and the View menu's toggles beside them.
#include <algorithm>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/tools/tracetool.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/stsitm.h"
#include "workbench/hypno/hypbar.h"
#include "workbench/hypno/hypinfo.h"
#include "workbench/reviewbars/verticallayout.h"

namespace {

// The stage commands: adult from 32960, neonatal from 61293 (61300 is the bar's "Unstage").
constexpr UINT kFirstAdultStage = 32960;
constexpr UINT kLastAdultStage = 32967;
constexpr UINT kFirstNeonatalStage = 61293;
constexpr UINT kUnstage = 61300;
// The stage codes of the commands, in command order.
constexpr int kAdultCodes[] = {9, 6, 0, 5, 1, 2, 3, 4};
// Seven codes for commands 61293 to 61299. kUnstage comes directly after them and would index past
// the end, so OnStageCommand has to test for it before using the table.
constexpr int kNeonatalCodes[] = {9, 6, 0, 1, 2, 3, 5};
constexpr int kUndefinedStage = 9;
// The stage keys 33119 .. 33128 (keypad 0 .. 9): the stage command of each, 0 where the key has none.
constexpr UINT kFirstStageKey = 33119;
// Indexed by digit. Each adult digit ends at the stage code of the same number: digit 5 gives
// 32963, whose entry in kAdultCodes is 5. Digits 7 and 8 have no command.
constexpr UINT kAdultKeys[] = {32962, 32964, 32965, 32966, 32967, 32963, 32961, 0, 0, 32960};
// Here digit 7 breaks that pattern: it gives 61298, which stands for code 3. Digits 3, 4 and 8
// have no command.
constexpr UINT kNeonatalKeys[] = {61295, 61296, 61297, 0, 0, 61299, 61294, 61298, 0, 61293};
// The hypnogram's stage types.
constexpr int kNeonatalType = 1;
constexpr int kAdultType = 2;
constexpr int kRefusedNeonatalCode = 4;
// The hypnogram timer and its period; the epoch scroll timers.
constexpr UINT_PTR kStagingHypnogramTimer = 6;
constexpr UINT kHypnogramTimerMs = 100;
// These values serve both as timer ids and as the contents of m_nFastScroll, which lets
// StopFastScroll kill the timer by that field.
constexpr int kEpochFastBackward = 3;
constexpr int kEpochFastForward = 4;

// Null also when the bar exists as an object but has no window yet, so callers need a single test.
CHypBar* HypnogramBar() {
  CMainFrame* main = GetMainFrameWnd();
  return main && main->GetHypBar().GetSafeHwnd() ? &main->GetHypBar() : nullptr;
}

}  // namespace

// ---- Stages --------------------------------------------------------------------------------------------------

CStatusItem* CTraceView::GetPageStageItem() const {
  const CDspFile* file = GetDspFile();
  // Null covers both a missing file and a page without an epoch; the staging methods take either
  // as nothing to stage.
  if (!file || !file->GetVSigFile() || !m_pDrawInfo) return nullptr;
  return file->FindStageItem(GetFirstPoint(), GetLastPoint());
}

// Returns FALSE without changing anything when the file is read-only, the page has no epoch or the
// code is refused. A negative code is refused too, which makes -1 usable as "no stage" in
// m_nQuickStage. The edit is made on a copy that ReplaceEvent puts in the epoch's place, so
// pointers to the old item should be looked up again.
BOOL CTraceView::AssignStage(int code) {
  CDspFile* file = GetDspFile();
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  CHypInfo* info = doc ? doc->GetHypInfo() : nullptr;
  if (!fileSet || fileSet->IsReadOnly() || !info || code < 0) return FALSE;
  CStatusItem* epoch = GetPageStageItem();
  if (!epoch) return FALSE;
  const int type = info->GetStageType();
  if (type == kNeonatalType && code == kRefusedNeonatalCode) return FALSE;
  CStatusItem* copy = CopyEvent(*epoch);
  copy->SetName(KvtGetSleepStageName(static_cast<UINT>(code), type));
  CString text;
  text.Format("%d", code);
  // The second hypnogram keeps its stage under a property of its own, so staging there leaves the
  // first one's "Stage" value alone. The item's name is changed in either case.
  copy->SetPropertyValueAt(doc->IsSecondHypnogram() ? "Stage1" : "Stage", text);
  ReplaceEvent(epoch, copy);
  return TRUE;
}

// In quick staging the code is noted and GoToNextEpoch assigns it to the present epoch before
// moving on. Both fields have to be set before that call. Otherwise the stage is assigned at once
// and the page stays.
void CTraceView::StageOrQueue(int code) {
  if (!GetPageStageItem()) return;
  if (m_bQuickStaging) {
    m_nQuickStage = code;
    m_bQuickStagePending = 1;
    GoToNextEpoch();
  } else {
    AssignStage(code);
  }
}

void CTraceView::OnStageCommand(UINT nID) {
  const BOOL adult = nID >= kFirstAdultStage && nID <= kLastAdultStage;
  CDspFile* file = GetDspFile();
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  CHypInfo* info = doc ? doc->GetHypInfo() : nullptr;
  // 1.
  if (!fileSet || fileSet->IsReadOnly() || !info) return;
  // Refuses a command from the other age group's set, because the two tables give different codes
  // for the same position.
  if (info->GetStageType() == (adult ? kNeonatalType : kAdultType)) return;
  // 2.
  if (!GetPageStageItem()) {
    Beep(400, 100);
    return;
  }
  // 3. Outside one-line mode further stages wait until the hypnogram has painted the last one.
  CHypBar* bar = HypnogramBar();
  if (bar && !bar->GetOneLineMode()) {
    // The command is dropped here, not stored, so the reader has to give it again once the flag is
    // cleared.
    if (info->GetWaitForPaint()) return;
    if (adult) {
      SetTimer(kStagingHypnogramTimer, kHypnogramTimerMs, nullptr);
      m_bTimer6On = 1;
    }
    info->SetWaitForPaint(1);
  }
  // 4.
  int code = kUndefinedStage;
  // Subtracting the first command gives the table index: 32964 - 32960 is 4, which is code 1.
  if (adult) {
    code = kAdultCodes[nID - kFirstAdultStage];
  } else if (nID == kUnstage) {
    // The bar's "Unstage" has no code of its own: it leaves the epoch undefined.
    KvtDumpStack();
    KvtAssert(nullptr, "tracevw", 13717);
  } else {
    code = kNeonatalCodes[nID - kFirstNeonatalStage];
  }
  StageOrQueue(code);
}

// Checks just for a writable file and a hypnogram. The stage type and the page's epoch are tested
// when the command runs, so an enabled command can still do nothing.
void CTraceView::OnUpdateStageCommand(CCmdUI* pCmdUI) {
  const CDspFile* file = GetDspFile();
  const CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  pCmdUI->Enable(fileSet && !fileSet->IsReadOnly() && doc && doc->GetHypInfo());
  pCmdUI->SetCheck(0);
}

void CTraceView::OnStageKey(UINT nID) {
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  const CHypInfo* info = doc ? doc->GetHypInfo() : nullptr;
  // The subtraction is unsigned, so an id below the first key wraps to a huge number and the one
  // test below catches both ends.
  const UINT key = nID - kFirstStageKey;
  if (key > 9) return;
  // Without hypnogram information the adult table is used; OnStageCommand then returns because it
  // needs that information.
  const UINT command = info && info->GetStageType() == kNeonatalType ? kNeonatalKeys[key] : kAdultKeys[key];
  if (command) OnStageCommand(command);
}

// ---- Epochs --------------------------------------------------------------------------------------------------

void CTraceView::PositionAtEpoch(const CStatusItem* epoch) {
  const CDspFile* file = GetDspFile();
  const CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  const LONG spr = fileSet ? static_cast<LONG>(fileSet->GetSamplesRecord()) : 0;
  // Also guards the division and the remainder by the samples per record further down.
  if (!epoch || spr <= 0) return;
  const LONG begin = epoch->GetBeginSample();
  if (m_bShowAllData || m_bTimeScaleMMs) {
    // In these two modes the page starts on a record boundary, so the epoch may begin somewhat to
    // the right of the left edge.
    m_nPointOffset = 0;
  } else {
    const int ppr = file->GetPointsPerRecord();
    const double offset = static_cast<double>(begin % spr);
    // Sample 1000 at 256 samples and 200 points per record lies 232 samples into record 3, which
    // rounds to point 181. The limit matters near a record's end: 255 of 256 samples at 100 points
    // would round to 100, one too many.
    m_nPointOffset = std::min(static_cast<int>(offset / spr * ppr + 0.5), std::max(ppr - 1, 0));
  }
  // MoveCursor reads the offset from m_nPointOffset, so the field must be set before this call.
  MoveCursor(static_cast<int>(begin / spr), 0, TRUE, TRUE);
}

// A pending quick stage belongs to the epoch now on the page, so it is assigned before anything
// moves.
void CTraceView::GoToNextEpoch() {
  if (m_bQuickStaging && m_bQuickStagePending) AssignStage(m_nQuickStage);
  // Cleared whether or not the assignment worked, so the stage cannot carry over to the next
  // epoch.
  m_bQuickStagePending = 0;
  CDspFile* file = GetDspFile();
  if (!file || !file->GetVSigFile() || !m_pDrawInfo) return;
  // Fetched after AssignStage, which may have replaced the item with a copy.
  const CStatusItem* epoch = GetPageStageItem();
  // The search starts just behind the current epoch or, on a page without one, just behind the
  // page. If nothing is found, the page stays where it is.
  const LONG start = epoch ? file->SampleToDisplayPoint(epoch->GetEndSample() + 1) : GetLastPoint() + 1;
  if (const CStatusItem* target = file->FindStageItem(start, -1)) PositionAtEpoch(target);
}

void CTraceView::GoToPreviousEpoch() {
  if (m_bQuickStaging && m_bQuickStagePending) AssignStage(m_nQuickStage);
  m_bQuickStagePending = 0;
  CDspFile* file = GetDspFile();
  if (!file || !file->GetVSigFile() || !m_pDrawInfo) return;
  // Searches back from the point before the page; at the start of the recording this is held at 0.
  const LONG point = std::max<LONG>(GetFirstPoint() - 1, 0);
  if (const CStatusItem* target = file->FindStageItemBackward(0, point)) PositionAtEpoch(target);
}

// The first call takes one step and starts the timer, and a second call in the same direction
// stops it. A call in the other direction while the timer runs is ignored.
void CTraceView::ToggleEpochScroll(BOOL forward) {
  const int kind = forward ? kEpochFastForward : kEpochFastBackward;
  if (m_nFastScroll == 0) {
    // Drops a waiting stage, so that the step below does not assign it to the epoch being left.
    m_bQuickStagePending = 0;
    if (forward)
      GoToNextEpoch();
    else
      GoToPreviousEpoch();
    // The added millisecond keeps the period above zero when the pause length is 0.
    SetTimer(static_cast<UINT_PTR>(kind), m_nPauseLength + 1, nullptr);
    m_nFastScroll = kind;
  } else if (m_nFastScroll == kind) {
    KillTimer(static_cast<UINT_PTR>(kind));
    m_nFastScroll = 0;
    m_bAutoScroll = 0;
  }
}

void CTraceView::OnPreviousEpoch() { GoToPreviousEpoch(); }
void CTraceView::OnNextEpoch() { GoToNextEpoch(); }
void CTraceView::OnEpochFastBackward() { EpochFastBackward(); }
void CTraceView::OnEpochFastForward() { EpochFastForward(); }

void CTraceView::OnUpdateEpochStep(CCmdUI* pCmdUI) {
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  pCmdUI->Enable(doc && doc->GetHypInfo());
}

void CTraceView::OnUpdateEpochFastScroll(CCmdUI* pCmdUI) {
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  pCmdUI->Enable(!IsBrowseEditionRunning() && doc && doc->GetHypInfo());
  // Two command ids mean backward; any other id sent here is taken as forward.
  const BOOL backward = pCmdUI->m_nID == 32970 || pCmdUI->m_nID == 61303;
  pCmdUI->SetCheck(m_nFastScroll == (backward ? kEpochFastBackward : kEpochFastForward));
}

void CTraceView::OnQuickStaging() {
  m_bQuickStaging = !m_bQuickStaging;
  GetRunningAppCfg().SetQuickStagingOn(m_bQuickStaging);
  // Forgets the last code: AssignStage turns down -1, so an old stage cannot be assigned after the
  // mode is switched.
  m_nQuickStage = -1;
}

void CTraceView::OnUpdateQuickStaging(CCmdUI* pCmdUI) {
  const CDspFile* file = GetDspFile();
  const CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  pCmdUI->Enable(!IsBrowseEditionRunning() && doc && doc->GetHypInfo() && fileSet && !fileSet->IsReadOnly());
  pCmdUI->SetCheck(m_bQuickStaging);
}

void CTraceView::OnGoToHypnogramCursor() {
  const CDspFile* file = GetDspFile();
  const CHypBar* bar = HypnogramBar();
  if (!file || !file->GetVSigFile() || !bar) return;
  // If there is no epoch at the cursor, the page does not move.
  if (const CStatusItem* target = file->GetStageItemAt(static_cast<int>(bar->GetCursorRPos()))) PositionAtEpoch(target);
}

// ---- The View menu's toggles ---------------------------------------------------------------------------------

void CTraceView::OnClipTraces() {
  CDspFile* file = GetDspFile();
  if (!file || !m_pDrawInfo) return;
  file->SetClipTraces(!file->GetClipTraces());
  // Read back from the file, so the saved setting matches what the file now holds.
  GetRunningAppCfg().SetClipTraces(file->GetClipTraces());
  InvalidateRect(&m_pDrawInfo->m_rcPage, TRUE);
  m_bRedrawPage = TRUE;
  RefreshZoomTool();
}

void CTraceView::OnUpdateClipTraces(CCmdUI* pCmdUI) {
  const CDspFile* file = GetDspFile();
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(file && file->GetClipTraces());
}

void CTraceView::OnTracesAsObservedCommand() {
  m_bTracesAsObserved = !m_bTracesAsObserved;
  CDspFile* file = GetDspFile();
  if (file) file->SetTracesAsObserved(m_bTracesAsObserved);
  // Switching off leaves the present page as it is; switching on applies the observed settings
  // right away instead of at the next page move.
  if (!m_bTracesAsObserved || !file || !m_pDrawInfo) return;
  if (ApplyTracesAsObserved(GetFirstPoint())) {
    InvalidateRect(&m_pDrawInfo->m_rcPage, TRUE);
    InvalidateRect(&m_pDrawInfo->m_rcSectionStrip, TRUE);
    m_bRedrawPage = TRUE;
  }
}

void CTraceView::OnUpdateTracesAsObserved(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(m_bTracesAsObserved);
}

void CTraceView::OnSleepStages() {
  m_bDisplayStages = !m_bDisplayStages;
  // The layout must know the new state before the channel bar is filled and the layout
  // recalculated, and the repaint comes last so that it uses the result.
  if (m_pLayout) m_pLayout->SetSleepStagesOn(m_bDisplayStages);
  GetRunningAppCfg().SetDisplayStagesOn(m_bDisplayStages);
  FillChannelBar();
  RecalcLayout();
  Invalidate(TRUE);
  m_bRedrawPage = TRUE;
}

void CTraceView::OnUpdateSleepStages(CCmdUI* pCmdUI) {
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  pCmdUI->Enable(doc && doc->GetHypInfo());
  pCmdUI->SetCheck(m_bDisplayStages);
}

void CTraceView::OnDisplayEvents() {
  m_bDisplayEvents = !m_bDisplayEvents;
  if (!m_bDisplayEvents) {
    CMainFrame* main = GetMainFrameWnd();
    if (main && main->GetComboBar().GetSafeHwnd()) main->GetComboBar().SetButtonsActivated(0);
    m_bComboButtons1 = 0;
    // Whatever tool is active goes with the events.
    DeleteActiveTool();
    // Cleared along with the deleted tool, so no id is left for a tool that is gone. Switching the
    // events on again does not bring the tool back.
    m_nToolId = 0;
  }
  GetRunningAppCfg().SetDisplayEventsOn(m_bDisplayEvents);
  if (m_pDrawInfo) InvalidateRect(&m_pDrawInfo->m_rcPage, TRUE);
  m_bRedrawPage = TRUE;
}

void CTraceView::OnUpdateDisplayEvents(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(m_bDisplayEvents);
}

void CTraceView::OnUpdatePrintPreview(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }

// Marks the page for redrawing but invalidates nothing, so the change shows with the next paint
// that the caller or the system causes.
void CTraceView::SetSectionIncluded(BOOL included) {
  m_bSectionIncluded = included;
  m_bRedrawPage = TRUE;
}
