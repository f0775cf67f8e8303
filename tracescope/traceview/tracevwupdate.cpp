// The trace view's activation and document updates: what the shared bars of the main frame and the
// application configuration take from the view that becomes active, the hypnogram bar that follows it, and
// the view's reaction to each hint its document sends.
#include <algorithm>

#include "bedrock/assertion.h"
#include "platform/ui/app.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/tracepane.h"
#include "tracescope/shell/traceframe.h"
#include "tracescope/tools/dvsynctool.h"
#include "tracescope/tools/tracetool.h"
#include "tracescope/traceview/tracevw.h"
#include "tracescope/traceview/tvdisplaymtgdlginfo.h"
#include "tracescope/traceview/tvevdlginfo.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/hypno/hypinfo.h"
#include "workbench/reviewbars/chnnlbar.h"
#include "workbench/reviewbars/verticallayout.h"

namespace {

// The document's hints that reach the view.
enum : LPARAM {
  // OnUpdate compares these numbers with the hint it receives, so they must match what the
  // document sends. The changing, deleting and replacing hints come as the first half of a pair,
  // whose second half tells that the change is done.
  kFilterSetEdited = 1,
  kOptionsChanged = 2,
  kLayout = 11,
  kItemAdded = 13,
  kItemRemoved = 14,
  kItemSelection = 15,
  kGroupAdded = 18,
  kGroupDeleting = 19,
  kGroupDeleted = 20,
  kGroupReplacing = 21,
  kGroupReplaced = 22,
  kMontageChanging = 23,
  kMontageChanged = 24,
  kSelectionCut = 25,
  kSelectionRange = 27,
  kHypnogramBuilt = 29,
  kFirstHypnogram = 31,
  kSecondHypnogram = 32,
  kItemChanged = 33,
};

// A section group's type, and the type of the groups whose events the events bar finds without their name.
constexpr UINT kUpdateSectionGroupType = 1;
constexpr UINT kNamelessGroupType = 4;

// A failed precondition of the view, reported with its line.
void ReportUpdateLine(LONG line) {
  // The caller passes a fixed number that marks the failed check. Reporting does not itself leave
  // the caller, which decides whether to go on.
  KvtDumpStack();
  KvtAssert(nullptr, "tracevw", line);
}

// Gives null while the bar has no window, so callers need only one test before they use it.
CHypBar* CurrentHypnogramBar() {
  CMainFrame* main = GetMainFrameWnd();
  return main && main->GetHypBar().GetSafeHwnd() ? &main->GetHypBar() : nullptr;
}

}  // namespace

// ---- Activation ------------------------------------------------------------------------------------------

void CTraceView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
  CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
  CMainFrame* main = GetMainFrameWnd();
  CChannelBar* bar = GetChannelBar();
  // 1.
  if (bar && bar->GetSafeHwnd()) bar->Activate(bActivate);
  ActivateHypnogramBar(bActivate);
  // 2.
  if (!bActivate) {
    // The slider is shared by the views, so a view that loses activation lets go of it here and
    // takes it again in step 7.
    if (main && main->GetSliderBar().GetSafeHwnd()) main->GetSliderBar().DetachView();
    // The framework passes the same view twice when only the window's activation changes and the
    // active view stays. The status text and the sensitivity bar then still describe the right
    // view and are kept.
    if (pActivateView != pDeactiveView) {
      ClearStatusText();
      if (CSensitivityBar* sensitivity = GetSensitivityBar()) sensitivity->Clear();
    }
    if (bar && bar->GetSafeHwnd()) bar->ClearSelectedChan(1);
    return;
  }
  // 3. The configuration takes the view's state.
  CAppCfg& cfg = GetRunningAppCfg();
  CDspFile* file = GetDspFile();
  if (file) {
    cfg.SetTimeScaleTypeMMs(file->GetTimeScaleTypeMMs());
    cfg.SetShowAllTimeScale(m_bShowAllData);
    // When the whole recording is shown there is no speed or page length to bring within limits,
    // and the configuration keeps its last time scale.
    if (!m_bShowAllData) {
      // The time scale within the screen's limits first: the least speed, the most seconds per page.
      UINT value = 0;
      // The two scales are limited in opposite directions. A speed of 10 with a least speed of 15
      // becomes 15; a page of 60 seconds with a limit of 30 becomes 30. The limited value is
      // stored in the view as well as in the configuration.
      if (file->GetTimeScaleTypeMMs() == 1) {
        m_nSpeed = std::max(m_nSpeed, GetMinSpeed());
        if (m_nSpeed == 0) ReportUpdateLine(3999);
        value = m_nSpeed;
      } else {
        m_nSecondsPerPage = std::min(m_nSecondsPerPage, GetMaxSecondsPerPage());
        if (m_nSecondsPerPage == 0) ReportUpdateLine(4010);
        value = m_nSecondsPerPage;
      }
      cfg.MoveTimeScaleToFront(static_cast<WORD>(value));
      cfg.SetLastTimeScaleUsed(static_cast<int>(value));
    }
    cfg.SetGoToCursorPoz(m_fGoToCursorPos);
    cfg.SetClipTraces(file->GetClipTraces());
    cfg.SetDisplaySectionsOn(m_bDisplaySections);
    cfg.SetDisplayEventsOn(m_bDisplayEvents);
    // Here the view's flag goes to its display file, not to the configuration.
    file->SetTracesAsObserved(m_bTracesAsObserved);
  }
  // 4.
  UpdateStatusText();
  FillSensitivityBar(TRUE);
  ShowComboButtons();
  if (main) main->SetActiveSigDoc(GetDocument());
  // 5.
  CSigApp* app = GetSigApp();
  // While the application closes, the filter bar, the slider and the document's dialogs are left
  // alone.
  if (app && app->IsClosing()) return;
  // 6.
  if (main && main->GetFilterBar().GetSafeHwnd()) main->GetFilterBar().SetSleepMode(GetReviewMode() == 3);
  UpdateFilterBar();
  // 7. The slider stands at the view's pause length.
  if (main && main->GetSliderBar().GetSafeHwnd()) {
    CSliderBar& slider = main->GetSliderBar();
    slider.AttachView(this);
    // The slider runs the other way round from the pause lengths: with a range maximum of 9, a
    // pause length that converts to 2 puts the thumb at 7.
    slider.GetSlider().SetPos(slider.GetSlider().GetRangeMax() - PauseLengthToSliderPos(static_cast<int>(m_nPauseLength)));
    slider.SetRange(0, GetNumPauseLengths() - 1);
  }
  // 8. The events bar and the display-montage bar work for this view from now on.
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  // The two dialogs belong to the document and serve one view at a time. Their contents are
  // rebuilt only when another view takes over, so coming back to the same view costs nothing.
  if (doc && doc->GetActiveView() != this) {
    CWaitCursor wait;
    if (CTraceViewEvDlgInfo* events = doc->GetEventsDlgInfo()) {
      // The view is set first, so that the groups are listed for the new view and not for the one
      // before.
      events->SetView(this);
      events->UpdateGroups();
    }
    CTraceVwDisplayMtgDlgInfo* montages = doc->GetDisplayMtgDlgInfo();
    const CVSigFile* fileSet = doc->GetVSigFile();
    if (montages && montages->GetDisplayMtgDlg() && fileSet && file && file->GetMontage())
      montages->ShowMontage(fileSet->GetPhysicalMontage(), file->GetMontage()->GetMontageName());
    doc->SetActiveView(this);
  }
  // 9.
  if (m_pDrawInfo) PostTrendCursor(m_pDrawInfo->m_nFirstRecord);
}

// Only activation does anything; a view being deactivated leaves the bar as it is for the next
// view to change.
void CTraceView::ActivateHypnogramBar(BOOL bActivate) {
  KVT_ASSERT(GetMainFrameWnd() != nullptr, "tracevw");
  CHypBar* bar = CurrentHypnogramBar();
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  if (!bActivate || !bar || !doc) return;
  CHypInfo* info = doc->GetHypInfo();
  // A document without a hypnogram passes null here, which takes the previous document's hypnogram
  // off the bar before the function leaves.
  if (bar->GetActiveInfo() != info) bar->ActivateHypInfo(info);
  if (!info) return;
  SyncHypnogramCursor();
  if (bar->GetOneLineMode())
    bar->RestoreOneLineState(info->GetStageType());
  else
    bar->RestoreThreeLineState(info->GetStageType());
}

void CTraceView::SyncHypnogramCursor() {
  CFrameWnd* frame = GetParentFrame();
  // The bar is shared, so a view moves its cursor only while it is the active view of its frame
  // and its document is the frame's active one.
  if (!frame || frame->GetActiveDocument() != GetDocument() || frame->GetActiveView() != this) return;
  CHypBar* bar = CurrentHypnogramBar();
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  CDspFile* file = GetDspFile();
  if (!bar || !doc || !file || !m_pDrawInfo) return;
  CHypInfo* info = doc->GetHypInfo();
  if (bar->GetActiveInfo() != info) bar->ActivateHypInfo(info);
  // Without displayed sections there is no page point whose time the cursor could take.
  if (!info || doc->GetVSigFile()->GetNumDisplayedSections() == 0) return;
  const LONG first = GetFirstPoint(TRUE);
  // The cursor goes to the start of the stage found for the page, otherwise to the page's first
  // point. For a page starting at 22:00:10 within a stage that began at 22:00:00, it stands at
  // 22:00:00.
  const CStatusItem* stage = file->FindStageItem(first, GetLastPoint());
  bar->SetCursorPos(stage ? stage->GetBeginTime() : file->GetClockTimeAtPoint(first));
  // The configuration stores elapsed time and the bar wants real time, so the flag is turned
  // round; the bar is told only when its state differs.
  const BOOL realTime = GetRunningAppCfg().GetElapsedTime() ? FALSE : TRUE;
  if (bar->GetRealTimeOn() != realTime) bar->SetRealTimeOn(realTime);
}

// ---- Document updates ------------------------------------------------------------------------------------

void CTraceView::RedrawAll() {
  // Invalidate only asks for a later paint, so the flag set after it is in place when the page is
  // painted.
  Invalidate(TRUE);
  m_bRedrawPage = TRUE;
}

void CTraceView::ShowComboButtons() {
  CMainFrame* main = GetMainFrameWnd();
  if (!main || !main->GetComboBar().GetSafeHwnd()) return;
  CComboBar& combo = main->GetComboBar();
  // Copies this view's own marking state to the shared combo bar; code that changes
  // m_bComboButtons1 or m_nEventEntry must do so before calling this.
  combo.SetButtonsActivated(m_bComboButtons1);
  combo.SetButtonsSelection(static_cast<int>(m_nEventEntry));
  combo.RepaintButtons();
}

BOOL CTraceView::IsFrameActiveView() const {
  // Every view of a document receives its updates. The handlers below use this test so that views
  // in the background keep away from bars and menus that show the active view.
  const CFrameWnd* frame = GetParentFrame();
  return frame && frame->GetActiveView() == this;
}

void CTraceView::RecountSections() {
  const CDspFile* file = GetDspFile();
  const CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  // Counts from zero each time, so a missing file or file set gives 0 sections and the section
  // display is switched off below.
  m_nSections = 0;
  for (UINT g = 0; fileSet && g < fileSet->GetNumGroups(); ++g) {
    const CStatusGroup* group = fileSet->GetGroupAt(g);
    if (group && group->GetGroupType() == kUpdateSectionGroupType && group->GetGroupVisibility() == 1) ++m_nSections;
  }
  if (!m_pLayout) return;
  m_pLayout->SetNumSections(m_nSections);
  // With the last visible section group gone, the layout, the display flag and the second tool
  // must go together; otherwise space would stay reserved for sections that no longer exist.
  if (m_nSections != 0) return;
  m_pLayout->SetSectionsOn(0);
  m_pLayout->SetEnlargedSectionsOn(0);
  m_bDisplaySections = 0;
  delete m_pTool2;
  m_pTool2 = nullptr;
}

void CTraceView::InvalidateSampleColumns(LONG first, LONG last) {
  CDspFile* file = GetDspFile();
  // The points per pixel are a divisor below, so a view that has not been scaled yet has no
  // columns to invalidate.
  if (!file || !m_pDrawInfo || m_dPointsPerPixel <= 0.0) return;
  // A sample beyond the page (a range to the recording's end) is taken at the page's edge, so that no column
  // passes what an int holds.
  const double left = m_pDrawInfo->m_rcPage.left - 1, right = m_pDrawInfo->m_rcPage.right;
  // With 2 points per pixel, page point 300 falls on column 150. On a page from 40 to 840, a
  // sample at column 500000 is taken as 840. The limit is applied to the double, before the
  // conversion to int.
  const auto column = [&](LONG sample) {
    const double x = static_cast<double>(PointToPagePoint(file->SampleToDisplayPoint(sample))) / m_dPointsPerPixel;
    return static_cast<int>(std::clamp(x, left, right));
  };
  // A rectangle's right side is exclusive, so 1 is added to include the last sample's column; a
  // range of a single sample is still one pixel wide.
  const CRect strip(column(first), m_pDrawInfo->m_rcPage.top, column(last) + 1, m_pDrawInfo->m_rcPage.bottom);
  InvalidateRect(&strip, TRUE);
  m_bRedrawPage = TRUE;
}

void CTraceView::OnUpdate(CView* /*pSender*/, LPARAM lHint, CObject* pHint) {
  // Updates reach only a view that was attached to its document.
  if (!m_pDrawInfo) return;
  // The video tool asks the recording for its sections again only after a change.
  if (m_pDvSyncTool) m_pDvSyncTool->OnDocumentChanged(lHint);
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  CDspFile* file = GetDspFile();
  switch (lHint) {
    case kFilterSetEdited:
      OnFilterBarChanged(0, 1);
      if (IsFrameActiveView()) GetTraceFrame(6602);
      FillChannelBar();
      InvalidateRect(&m_pDrawInfo->m_rcPage, FALSE);
      m_bRedrawPage = TRUE;
      break;
    case kOptionsChanged:
      if (m_pLayout) m_pLayout->SetHorizAnnotOn(GetRunningAppCfg().GetHorizontalAnnotation(),
                                                static_cast<UINT>(m_pDrawInfo->m_tmFont1.tmHeight));
      UpdateStatusText();
      SyncHypnogramCursor();
      RefreshChannelBarTime();
      FillChannelBar();
      RedrawAll();
      // The cached page was made under the old options and must go before the next paint, which
      // comes only after this handler returns.
      if (file) file->EmptyPageCache();
      InvalidateRect(&m_pDrawInfo->m_rcPage, FALSE);
      ShowEventsDialog(TRUE);
      if (doc && doc->GetVSigFile()) ShowMontageInDisplayMtgDlg(doc->GetVSigFile()->GetPhysicalMontage());
      break;
    case kLayout:
      OnLayoutHint();
      break;
    case kItemAdded:
    case kItemRemoved:
    case kItemSelection:
    case kItemChanged:
      OnItemHint(lHint, pHint);
      break;
    case kGroupAdded:
    case kGroupDeleting:
    case kGroupDeleted:
    case kGroupReplacing:
    case kGroupReplaced:
      OnGroupHint(lHint, pHint);
      break;
    case kMontageChanging:
    case kMontageChanged:
      OnMontageHint(lHint, pHint);
      break;
    case kSelectionCut:
    case kSelectionRange:
      // A hint object of another type, or none, gives null and nothing is invalidated.
      if (auto* range = dynamic_cast<CSelectionHint*>(pHint)) InvalidateSampleColumns(range->m_sel.nFirst, range->m_sel.nLast);
      break;
    case kHypnogramBuilt:
      // The first call hands the new hypnogram to the bar even if it is null; ActivateHypnogramBar
      // then places the cursor and restores the one-line or three-line state for it.
      if (IsFrameActiveView()) {
        if (CHypBar* bar = CurrentHypnogramBar()) bar->ActivateHypInfo(doc ? doc->GetHypInfo() : nullptr);
        ActivateHypnogramBar(TRUE);
        if (CTraceFrame* frame = GetTraceFrame(6640)) frame->RebuildStageMenu(TRUE);
      }
      break;
    case kFirstHypnogram:
    case kSecondHypnogram:
      if (doc && doc->GetHypInfo() && doc->GetEventsDlgInfo()) {
        doc->GetEventsDlgInfo()->SetFirstHypno(lHint == kFirstHypnogram ? 1 : 0);
        CWaitCursor wait;
        doc->GetEventsDlgInfo()->UpdateGroups();
      }
      break;
    default:
      break;
  }
}

void CTraceView::OnLayoutHint() {
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  // Records have new places, so cached pages no longer match their positions and are dropped
  // before anything is drawn. m_pDrawInfo is used without a test because OnUpdate has already
  // checked it.
  if (CDspFile* file = GetDspFile()) file->EmptyPageCache();
  // The new record sequence is shown from its start: record 0 from its first point, and the read-outs of
  // the page start say so, as a page move would have them say.
  m_pDrawInfo->m_nFirstRecord = 0;
  m_nPointOffset = 0;
  if (CScrollBar* bar = GetPageScrollBar()) bar->SetScrollPos(0, TRUE);
  RefreshChannelBarTime();
  UpdateStatusText();
  if (doc) {
    // The bar lets go of the hypnogram before it is rebuilt.
    CHypBar* bar = CurrentHypnogramBar();
    if (bar && doc->GetHypInfo() && bar->GetActiveInfo() == doc->GetHypInfo()) bar->ActivateHypInfo(nullptr);
    doc->RebuildHypInfo();
  }
  // Must follow the rebuild: in the active view it hands the new hypnogram to the bar, which had
  // let go of the old one.
  SyncHypnogramCursor();
  RedrawAll();
  if (doc && doc->GetEventsDlgInfo()) {
    CWaitCursor wait;
    doc->GetEventsDlgInfo()->UpdateGroups();
  }
}

void CTraceView::OnItemHint(LPARAM hint, CObject* object) {
  auto* item = dynamic_cast<CStatusItem*>(object);
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  if (!item || !doc) return;
  // A removed event's annotation tip goes in every view, before the event is deleted.
  if (hint == kItemRemoved) {
    // This part stands before the test for running processors, because pointers to a deleted event
    // must go in any case.
    m_AnnTipList.RemoveAll();
    // The event under the pointer is no longer there to be deleted by the Delete key, nor to be dragged or
    // to be acted on from its menu.
    if (m_AnnTipList.GetCurrentEvent() == item) m_AnnTipList.ClearCurrent();
    if (m_pDragItem == item) m_pDragItem = nullptr;
  }
  // While processors run, events may arrive in great numbers; neither the dialog nor the page
  // follows each one.
  if (doc->IsProcessorsRunning()) return;
  // A changed event only refreshes its annotation tip; it causes no redraw here.
  if (hint == kItemChanged) {
    m_AnnTipList.SetItemToUpdate(item);
    return;
  }
  CTraceViewEvDlgInfo* events = doc->GetEventsDlgInfo();
  // The document has one events dialog and each view gets the hint, so only the view the dialog
  // serves passes it on. Otherwise two views would add the same event twice.
  if (events && events->GetView() == this) {
    if (hint == kItemAdded) {
      events->AddEventItem(item);
      m_AnnTipList.SetUpdatedItem(item);
    } else if (hint == kItemRemoved) {
      const CStatusGroup* group = item->GetGroup();
      // The event is still whole at this point, so its name, group and first sample can be read to
      // find its entry. The last argument is 1 for groups of type 4, whose events are found
      // without the group's name.
      events->RemoveEvent(item->GetName(), group ? group->GetGroupName() : "", item->GetBeginSample(),
                          group && group->GetGroupType() == kNamelessGroupType ? 1 : 0);
    }
  }
  RedrawAll();
}

void CTraceView::OnGroupHint(LPARAM hint, CObject* object) {
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  auto* group = dynamic_cast<CStatusGroup*>(object);
  CTraceViewEvDlgInfo* events = doc ? doc->GetEventsDlgInfo() : nullptr;
  if (hint == kGroupReplacing) {
    // After the replacement only the new name can be read from the group, while the dialog still
    // lists it under the old one; the name is kept here for the kGroupReplaced hint.
    if (group) m_strOldGroupName = group->GetGroupName();
    return;
  }
  if (hint == kGroupDeleting) {
    // Losing the sleep stages ends the hypnogram, so the bar lets go of it and the stage display
    // is switched off in the view, the layout and the configuration before the layout is worked
    // out again.
    if (group && group->GetGroupID() == StsGroupId::kSleepStages && IsFrameActiveView()) {
      if (CHypBar* bar = CurrentHypnogramBar()) bar->ActivateHypInfo(nullptr);
      m_bDisplayStages = 0;
      if (m_pLayout) m_pLayout->SetSleepStagesOn(0);
      GetRunningAppCfg().SetDisplayStagesOn(0);
      FillChannelBar();
      RecalcLayout();
      RedrawAll();
    }
    if (group && events) events->DeleteGroup(group->GetGroupName());
    // Any marking in progress ends, whichever group it was for: the tool may hold the group about
    // to be deleted, and the entries' offsets shift once it is gone.
    if (IsEventMarkerCommand(m_nToolId)) {
      m_bComboButtons1 = 0;
      m_nEventEntry = 0;
      ShowComboButtons();
      m_nEventMarkerCmd = 0;
      delete m_pTool;
      m_pTool = nullptr;
    }
    // The sections are counted only at the kGroupDeleted hint, since the group is still in the
    // file set now.
    return;
  }
  // Added, deleted or replaced.
  if (IsFrameActiveView()) {
    if (CTraceFrame* frame = GetTraceFrame(6627)) frame->RebuildBookmarkMenu(TRUE);
    if (hint == kGroupAdded && group && events) events->AddGroup(group->GetGroupName(), 1);
    // A replacement is passed on only while the dialog exists, with the name saved at
    // kGroupReplacing as the key to the old entry.
    if (hint == kGroupReplaced && group && events && events->GetEventsDlg())
      events->ReplaceGroup(m_strOldGroupName, group->GetGroupName(), group->GetGroupVisibility());
  }
  // The count comes first because it can switch the section display off, and the channel bar and
  // the pane's layout are then built from the result.
  RecountSections();
  FillChannelBar();
  if (auto* pane = dynamic_cast<CTracePane*>(GetParent())) pane->RecalcLayout();
  RedrawAll();
}

void CTraceView::OnMontageHint(LPARAM hint, CObject* object) {
  auto* montage = dynamic_cast<CPhysicalMontage*>(object);
  CDspFile* file = GetDspFile();
  if (hint == kMontageChanging) {
    if (!montage) ReportUpdateLine(6682);
    // SyncMontage answers whether this view's file took over the change; if not, there is nothing
    // to fill or redraw.
    if (!montage || !file || !file->SyncMontage(montage)) return;
    FillChannelBar();
    FillSensitivityBar(TRUE);
    RedrawAll();
    return;
  }
  // A missing montage is reported but does not stop the update; only the display-montage dialog is
  // left out.
  if (!montage) ReportUpdateLine(6692);
  const BOOL active = IsFrameActiveView();
  if (active) {
    if (CTraceFrame* frame = GetTraceFrame(6696)) {
      frame->RebuildMontageMenu(TRUE);
      frame->RebuildBookmarkMenu(TRUE);
    }
  }
  // The tool was started on the old channels, so it is hidden, then deleted, and must be chosen
  // again.
  if (m_pTool) {
    m_bComboButtons1 = 0;
    ShowComboButtons();
    m_pTool->Show(FALSE);
    delete m_pTool;
    m_pTool = nullptr;
    m_nToolId = 0;
  }
  {
    CWaitCursor wait;
    ShowEventsDialog(TRUE);
    if (montage) ShowMontageInDisplayMtgDlg(montage);
  }
  CChannelBar* bar = GetChannelBar();
  const CLogicalMontage* shown = file ? file->GetMontage() : nullptr;
  if (bar && bar->GetSafeHwnd() && file) {
    bar->SetRecMontage(file->IsRecordingMontage());
    bar->SetCurrentMontage(file->GetMontage());
  }
  // The kept channel order: as many places as the montage has channels, taken from the channel bar's
  // reference montage when it has one; the channels' display state follows it, or the document's order
  // kept for a montage of the view's name.
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  if (doc && shown) {
    const UINT channels = shown->GetNumChannels();
    // The document's order gets its size before the places are filled in the loop below.
    doc->SetChannelOrderSize(static_cast<int>(channels));
    CWordArray order;
    if (bar && bar->GetSafeHwnd() && bar->GetReferenceMtgFlag()) {
      order.SetSize(channels);
      for (UINT i = 0; i < channels; ++i) {
        // Each place i takes the reference montage's channel index. Indices 2, 0, 1 are stored in
        // that order in the document and in the local array, which then rearranges the channels'
        // display state.
        order[i] = static_cast<WORD>(bar->GetRefChanIndex(i));
        doc->SetChannelOrderAt(static_cast<int>(i), order[i]);
      }
      if (order.GetSize() > 0) ReorderChannelDisplayState(order);
    } else if (doc->IsChannelOrderOn() && doc->GetChannelOrderMontage() == shown->GetMontageName()) {
      // The document's kept order is used only if it was made for a montage of the same name, as
      // indices from another montage would point to other channels.
      order.SetSize(doc->GetChannelOrderSize());
      for (int i = 0; i < doc->GetChannelOrderSize(); ++i) order[i] = doc->GetChannelOrderAt(i);
      if (order.GetSize() > 0) ReorderChannelDisplayState(order);
    }
  }
  if (bar && bar->GetSafeHwnd()) bar->ClearSelectedChan(1);
  // The filter bar shows the active view's filters, so a view in the background does not change it
  // and is only filled and redrawn below.
  if (active) {
    UpdateFilterBar();
    ApplyFilterChange(FALSE, TRUE);
  }
  FillChannelBar();
  RedrawAll();
}
