// The trace view's ways through the recording and its remaining commands: find next and previous event,
// go to a time of day, an elapsed time or a sleep epoch, the events and display-montage dialog bars, the
// window splits, the character and destroy handlers and the voltage-map cursor steps.
#include <algorithm>

#include "commons/datetime.h"
#include "platform/ui/dialog.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/tracepane.h"
#include "tracescope/shell/traceframe.h"
#include "tracescope/tools/dvsynctool.h"
#include "tracescope/tools/voltagemapcursortool.h"
#include "tracescope/traceview/tracevw.h"
#include "tracescope/traceview/tvdisplaymtgdlginfo.h"
#include "tracescope/traceview/tvevdlginfo.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/display/sensiupdowndlg.h"
#include "workbench/framework/basesplitterwndex.h"
#include "workbench/hypno/hypinfo.h"
#include "workbench/reviewbars/chnnlbar.h"
#include "workbench/reviewbars/displaymtgdlg.h"
#include "workbench/reviewbars/eventsdlg.h"
#include "workbench/reviewbars/gotolocationdlg.h"

namespace {

// Turns menu and key commands into cursor moves, bar toggles and splits. The find and go-to
// handlers work out a display point or a sample, divide it by the points or samples of one record,
// and hand the resulting record number to MoveCursor. The last go-to entries stay in m_nLocate and
// fill the dialog the next time. The two dialog bars are reached through info objects of the
// document, which its views share, so a view must bind the events bar to itself before use and
// pass it on in OnDestroy.
constexpr UINT kNotFound = 23092;
constexpr LONG kSecondsPerDay = 86400;
constexpr char kEscape = 27;
constexpr char kCtrlA = 1;

// Seconds since midnight with the date dropped: 22:30:15 gives 79200 + 1800 + 15 = 81015. Two
// results can therefore be compared only within one day; OnGoToLocation adds the day itself.
LONG TimeOfDay(const CSDateTime& time) {
  return static_cast<LONG>(time.GetHour() * 3600 + time.GetMinute() * 60 + time.GetSecond());
}

void NotFound() { AfxMessageBox(kNotFound, MB_OK); }

// The display point of a time that a displayed section of the recording holds; -1 for any other time (the
// file set answers those with the nearest section's edge).
LONG LocationPoint(const CDspFile* file, const CVSigFile* fileSet, const CSDateTime& time) {
  int found = 0;
  const LONG sample = fileSet->GetSampleAtTime(time, &found);
  return sample < 0 || !found ? -1 : file->SampleToDisplayPoint(sample);
}

}  // namespace

// ---- Find next and previous -------------------------------------------------------------------------------

void CTraceView::FindEvent(BOOL forward) {
  CDspFile* file = GetDspFile();
  // The points per record are a divisor below, so a file without them ends the search here.
  if (!file || file->GetPointsPerRecord() <= 0) return;
  const LONG ppr = file->GetPointsPerRecord();
  // 1.
  CRect client;
  GetClientRect(&client);
  // How many whole records from the left edge of the page the found event should land. With 2
  // points per pixel, a client 1000 pixels wide, m_fGoToCursorPos at 0.5 and 200 points per
  // record, that is 1000 / 200 = 5 records.
  const int offset = static_cast<int>(m_dPointsPerPixel * client.Width() * m_fGoToCursorPos / ppr);
  // 2, 3.
  const LONG from = forward ? GetLastPoint() : GetFirstPoint(TRUE);
  const LONG found = forward ? file->FindNextEventPoint(from) : file->FindPreviousEventPoint(from);
  // 4.
  if (found == -1) {
    Beep(400, 100);
    return;
  }
  // 5.
  if (forward ? found <= from : found >= from) return;
  // Reached only when the event lies strictly beyond the page edge in the search direction. An
  // event at point 12000 with 200 points per record is in record 60; with an offset of 5 the move
  // goes to record 55, which leaves the event inside the page.
  MoveCursor(static_cast<int>(found / ppr) - offset, 0, TRUE, TRUE);
  // The player goes to the time of the event itself, not to the start of the page.
  if (m_pDvSyncTool) m_pDvSyncTool->SeekPlayer(file->GetClockTimeAtPoint(found));
}

void CTraceView::OnFindNext() { FindEvent(TRUE); }

void CTraceView::OnFindPrevious() { FindEvent(FALSE); }

// ---- Go to location ---------------------------------------------------------------------------------------

CStatusItem* CTraceView::FindEpochStageItem(UINT epoch) const {
  // The hypnogram translates the epoch into an ordinal among the sleep-stage items, and the loop
  // at the end looks that item up. Without a hypnogram, a file set or valid epochs the result is
  // null, which OnGoToLocation reports as not found.
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  const CHypInfo* hyp = doc ? doc->GetHypInfo() : nullptr;
  const CVSigFile* fileSet = doc ? doc->GetVSigFile() : nullptr;
  if (!hyp || !fileSet) return nullptr;
  const UINT valid = hyp->GetNumValidEpochs();
  if (valid == 0) return nullptr;
  int stage = -1;
  if (epoch >= valid) {
    stage = hyp->GetRealEpochIx(valid - 1);
  } else {
    const int r = hyp->GetRealEpochIx(epoch) - 1;
    if (r >= 0 && r <= fileSet->GetNumStatusItems()) {
      stage = r;
    } else {
      // The nearest epoch with a scored stage, forwards on a tie.
      int back = -1;
      // Searches backwards down to epoch 1; epoch 0 is not tried.
      for (int e = static_cast<int>(epoch) - 1; e >= 1 && back < 0; --e)
        if (hyp->GetRealEpochIx(static_cast<UINT>(e)) > 0) back = e;
      int ahead = -1;
      for (UINT e = epoch; e < valid && ahead < 0; ++e)
        if (hyp->GetRealEpochIx(e) > 0) ahead = static_cast<int>(e);
      if (back < 0 && ahead < 0) return nullptr;
      // With epoch 10 unscored and scored neighbours at 8 and 12, both distances are 2 and 12 is
      // chosen; with neighbours at 9 and 12 it is 9. A side without any scored epoch is -1 and
      // leaves the choice to the other.
      const int chosen = ahead >= 0 && (back < 0 || ahead - static_cast<int>(epoch) <= static_cast<int>(epoch) - back) ? ahead : back;
      stage = hyp->GetRealEpochIx(static_cast<UINT>(chosen));
    }
  }
  if (stage < 0) return nullptr;
  // Counts sleep-stage items only, because the list holds the items of all groups mixed. The
  // ordinal is zero-based: stage 2 returns the third sleep-stage item in list order.
  int seen = 0;
  for (int i = 0; i < fileSet->GetNumStatusItems(); ++i) {
    CStatusItem* item = fileSet->GetStatusItemAt(i);
    const CStatusGroup* group = item ? item->GetGroup() : nullptr;
    if (!group || group->GetGroupID() != StsGroupId::kSleepStages) continue;
    if (seen++ == stage) return item;
  }
  return nullptr;
}

void CTraceView::OnGoToLocation() {
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  CDspFile* file = GetDspFile();
  CVSigFile* fileSet = doc ? doc->GetVSigFile() : nullptr;
  if (!file || !fileSet || file->GetPointsPerRecord() <= 0) return;
  // 1.
  BOOL stages = FALSE;
  // The dialog is told whether the recording has a sleep-stage group; the scan stops at the first
  // one.
  for (UINT g = 0; g < fileSet->GetNumGroups() && !stages; ++g) {
    const CStatusGroup* group = fileSet->GetGroupAt(g);
    stages = group && group->GetGroupID().CompareNoCase(StsGroupId::kSleepStages) == 0;
  }
  // 2.
  CGotoLocationDlg dialog(this, stages, static_cast<UINT>(m_nLocate[0]), static_cast<UINT>(m_nLocate[1]),
                          static_cast<UINT>(m_nLocate[2]), static_cast<UINT>(m_nLocate[3]),
                          static_cast<UINT>(m_nLocate[4]));
  if (dialog.DoModal() != IDOK) return;
  const LONG ppr = file->GetPointsPerRecord();
  // 3.
  const CSDateTime start = file->GetClockTimeAtPoint(0);
  const LONG s0 = TimeOfDay(start);
  if (dialog.IsTimeofDayChecked()) {
    // 4.
    m_nLocate[0] = 0;
    m_nLocate[1] = static_cast<int>(dialog.GetHour());
    m_nLocate[2] = static_cast<int>(dialog.GetMinute());
    m_nLocate[3] = static_cast<int>(dialog.GetSecond());
    const LONG target = m_nLocate[1] * 3600 + m_nLocate[2] * 60 + m_nLocate[3];
    // A time of day earlier than the start belongs to the next day. For a start at 22:00 (79200)
    // and a target of 01:30 (5400) the difference is -73800; adding 86400 gives 12600 seconds,
    // three and a half hours in.
    LONG span = target - s0;
    if (s0 > target) span += kSecondsPerDay;
    const LONG point = LocationPoint(file, fileSet, start + CSTimeSpan(static_cast<double>(span)));
    // Point 0 is accepted here, since the start of the recording is a valid time of day to go to.
    if (point < 0) return NotFound();
    MoveCursor(static_cast<int>(point / ppr), 1, TRUE, TRUE);
  } else if (dialog.IsElapedTimeChecked()) {
    // 5.
    m_nLocate[0] = 1;
    m_nLocate[1] = static_cast<int>(dialog.GetHour());
    m_nLocate[2] = static_cast<int>(dialog.GetMinute());
    m_nLocate[3] = static_cast<int>(dialog.GetSecond());
    // One second is added to the entry, so 0:00:00 looks up the time one second after the start.
    const LONG span = m_nLocate[1] * 3600 + m_nLocate[2] * 60 + m_nLocate[3] + 1;
    const LONG point = LocationPoint(file, fileSet, start + CSTimeSpan(static_cast<double>(span)));
    if (point < 1) return NotFound();
    MoveCursor(static_cast<int>(point / ppr), 1, TRUE, TRUE);
  } else if (dialog.IsEpochNumChecked()) {
    // 6.
    m_nLocate[0] = 2;
    // The epoch has its own slot; slots 1 to 3 are shared by the two time modes and keep their
    // last entry.
    m_nLocate[4] = static_cast<int>(dialog.GetEpochNum());
    const CStatusItem* stage = FindEpochStageItem(dialog.GetEpochNum());
    const LONG spr = static_cast<LONG>(fileSet->GetSamplesRecord());
    if (!stage || stage->GetBeginSample() < 1 || spr <= 0) return NotFound();
    MoveCursor(static_cast<int>(stage->GetBeginSample() / spr), 1, TRUE, TRUE);
  }
}

// ---- Dialog bars ------------------------------------------------------------------------------------------

void CTraceView::ShowEventsDialog(BOOL rebuild) {
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  CTraceViewEvDlgInfo* events = doc ? doc->GetEventsDlgInfo() : nullptr;
  if (!events) return;
  // The bar is bound to this view even when its groups are not rebuilt.
  events->SetView(this);
  if (!rebuild) return;
  // Shows the hourglass until the method returns, which covers the group update.
  CWaitCursor wait;
  events->UpdateGroups();
}

void CTraceView::ShowMontageInDisplayMtgDlg(const CPhysicalMontage* montage) {
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  CTraceVwDisplayMtgDlgInfo* montages = doc ? doc->GetDisplayMtgDlgInfo() : nullptr;
  const CDspFile* file = GetDspFile();
  if (!montages || !montages->GetDisplayMtgDlg() || !montage || !file || !file->GetMontage()) return;
  // The channels come from the montage passed in, the name from the montage now on display.
  montages->ShowMontage(montage, file->GetMontage()->GetMontageName());
}

void CTraceView::ToggleDialogBar(BOOL events) {
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  if (!doc) return;
  CFrameWnd* frame = GetParentFrame();
  CTraceViewEvDlgInfo* eventsInfo = doc->GetEventsDlgInfo();
  CTraceVwDisplayMtgDlgInfo* montageInfo = doc->GetDisplayMtgDlgInfo();
  CControlBar* bar = nullptr;
  if (events)
    bar = eventsInfo ? eventsInfo->GetEventsDlg() : nullptr;
  else
    bar = montageInfo ? montageInfo->GetDisplayMtgDlg() : nullptr;
  // The bar object can exist before its window does; without a window there is nothing to show or
  // hide.
  if (!bar || !bar->GetSafeHwnd()) return;
  // 1.
  if (bar->IsVisible()) {
    // A floating bar sits in a small frame of its own, which has to be hidden too or it would stay
    // on screen empty. A docked bar instead leaves a gap in the main frame, which the new layout
    // closes.
    const BOOL floating = bar->IsFloating();
    if (floating && bar->GetParentFrame()) bar->GetParentFrame()->ShowWindow(SW_HIDE);
    bar->ShowWindow(SW_HIDE);
    if (!floating && frame) frame->RecalcLayout();
    return;
  }
  // 2.
  if (events) {
    const CDisplayMtgDlg* montageBar = montageInfo ? montageInfo->GetDisplayMtgDlg() : nullptr;
    // The display-montage bar can hold the events bar hidden; the command then does nothing.
    if (montageBar && montageBar->IsEventsDlgHidden()) return;
    // The group list is built on first opening only; later openings just bind the view. The info
    // object cannot be null here, because the bar was obtained from it.
    ShowEventsDialog(eventsInfo->IsGroupListBuilt() ? FALSE : TRUE);
  } else if (const CVSigFile* fileSet = doc->GetVSigFile()) {
    ShowMontageInDisplayMtgDlg(fileSet->GetPhysicalMontage());
  }
  if (CTraceFrame* traceFrame = dynamic_cast<CTraceFrame*>(frame)) traceFrame->PlaceDialogBar(bar, 0, 1);
}

void CTraceView::OnFindInList() { ToggleDialogBar(TRUE); }

void CTraceView::OnDisplayMontageBar() { ToggleDialogBar(FALSE); }

void CTraceView::OnUpdateFindInList(CCmdUI* pCmdUI) {
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  const CControlBar* bar = doc && doc->GetEventsDlgInfo() ? doc->GetEventsDlgInfo()->GetEventsDlg() : nullptr;
  pCmdUI->SetCheck(bar && bar->GetSafeHwnd() && bar->IsVisible() ? 1 : 0);
}

void CTraceView::OnUpdateDisplayMontageBar(CCmdUI* pCmdUI) {
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  const CControlBar* bar = doc && doc->GetDisplayMtgDlgInfo() ? doc->GetDisplayMtgDlgInfo()->GetDisplayMtgDlg() : nullptr;
  pCmdUI->SetCheck(bar && bar->GetSafeHwnd() && bar->IsVisible() ? 1 : 0);
}

// ---- Splits -----------------------------------------------------------------------------------------------

namespace {

// The view's parent is its pane and the pane's parent the splitter. Null when the view is not
// nested this way, and the split commands then do nothing.
CBaseSplitterWndEx* SplitterOf(CWnd* view) {
  CWnd* pane = view->GetParent();
  return pane ? dynamic_cast<CBaseSplitterWndEx*>(pane->GetParent()) : nullptr;
}

}  // namespace

void CTraceView::OnSplitVertical() {
  if (CBaseSplitterWndEx* splitter = SplitterOf(this)) {
    // The orientation must be set before the split starts, as the split is made with it.
    splitter->SetSplitterOrientation(0, 1);
    splitter->DoKeyboardSplit();
  }
}

void CTraceView::OnSplitHorizontal() {
  if (CBaseSplitterWndEx* splitter = SplitterOf(this)) {
    splitter->SetSplitterOrientation(1, 0);
    splitter->DoKeyboardSplit();
  }
}

void CTraceView::OnRemoveSplit() {
  if (CBaseSplitterWndEx* splitter = SplitterOf(this)) splitter->RemoveSplit();
}

// Leaves the command's state untouched, so the framework's default enabling applies.
void CTraceView::OnUpdateSplitCommand(CCmdUI*) {}

void CTraceView::OnCommand32949() {}

// ---- Characters, destruction and the voltage-map steps ----------------------------------------------------

void CTraceView::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == static_cast<UINT>(kEscape)) {
    // Escape is passed on as a cancel-mode message, so whatever handles that message ends the
    // running operation.
    SendMessage(WM_CANCELMODE);
  } else if (nChar == static_cast<UINT>(kCtrlA)) {
    // Ctrl+A arrives as character 1. A marker command of 0 means none is set, and nothing is sent.
    if (m_nEventMarkerCmd) SendMessage(WM_COMMAND, m_nEventMarkerCmd, 0);
  }
  (void)nRepCnt;
  (void)nFlags;
}

void CTraceView::OnDestroy() {
  // A view that goes before its pane (a split removed) is no longer the pane's to stop.
  if (auto* pane = dynamic_cast<CTracePane*>(GetParent()); pane && pane->GetView() == this) pane->SetView(nullptr);
  // A new pane's view takes the events bar without being activated, so a split removed again can take the
  // bar's view while another stays active: the bar works for the document's active view from now on, or
  // for another of its trace views.
  m_bGoing = true;
  // The going mark is set before this loop, so the search skips this view and any other one
  // already being destroyed.
  if (auto* doc = dynamic_cast<CSigDoc*>(GetDocument()); doc && doc->GetEventsDlgInfo()) {
    CTraceView* next = nullptr;
    for (POSITION at = doc->GetFirstViewPosition(); at != nullptr;) {
      auto* view = dynamic_cast<CTraceView*>(doc->GetNextView(at));
      if (view == nullptr || view->m_bGoing) continue;
      // The first remaining view is the fallback and the active one overrides it: with B and C
      // left and C active, C gets the bar. When no view remains, null is passed on.
      if (next == nullptr || view == doc->GetActiveView()) next = view;
    }
    doc->GetEventsDlgInfo()->ViewGoes(this, next);
  }
  if (m_pSensiUpDownDlg) {
    // The channel bar, which may outlive the view, forgets the dialog first.
    auto* pane = dynamic_cast<CTracePane*>(GetParent());
    if (pane && pane->GetChannelBar().GetSafeHwnd()) pane->GetChannelBar().SetSensiUpDownDlg(nullptr);
    // The window goes before its object is deleted, and the pointer is cleared so that later code
    // finds no dialog.
    if (m_pSensiUpDownDlg->GetSafeHwnd()) m_pSensiUpDownDlg->DestroyWindow();
    delete m_pSensiUpDownDlg;
    m_pSensiUpDownDlg = nullptr;
  }
  CView::OnDestroy();
}

// Null unless the recording has at least one record and the current tool is the voltage-map
// cursor. The runtime class check is what makes the static cast valid.
CVoltageMapCursorTool* CTraceView::GetMapCursorTool() const {
  const CDspFile* file = GetDspFile();
  const CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  if (!fileSet || fileSet->GetNumRecords() < 1 || !m_pTool) return nullptr;
  return m_pTool->IsKindOf(RUNTIME_CLASS(CVoltageMapCursorTool)) ? static_cast<CVoltageMapCursorTool*>(m_pTool) : nullptr;
}

void CTraceView::StepMapCursorBack() {
  if (CVoltageMapCursorTool* tool = GetMapCursorTool()) {
    tool->MoveCursor(0, -1);
    // The page move of the step may have replaced the tool.
    if (GetMapCursorTool() == tool) tool->Show(1);
    // The repaint is wanted in either case, whether the tool survived the step or was replaced.
    Invalidate(TRUE);
  }
}

void CTraceView::StepMapCursorForward() {
  if (CVoltageMapCursorTool* tool = GetMapCursorTool()) {
    tool->MoveCursor(0, 1);
    // The old pointer is only compared, not used, until the current tool proves to be the same
    // one.
    if (GetMapCursorTool() == tool) tool->Show(1);
    Invalidate(TRUE);
  }
}
