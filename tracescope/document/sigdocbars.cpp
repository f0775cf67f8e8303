// The review document's dialog bars: the events bar and the display-montage bar, their state as the
// workspace and the program's profile keep it, and the events list's refresh.
#include "bedrock/assertion.h"
#include "platform/ui/dockbar.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/shell/dlgbarssettings.h"
#include "tracescope/shell/traceframe.h"
#include "tracescope/traceview/tvdisplaymtgdlginfo.h"
#include "workbench/reviewbars/displaymtgdlg.h"

namespace {

// Reads the layout of the two dialog bars into a CDlgBarsSettings and puts such a layout back on
// them. GetBarsState measures the live windows and, where a bar's present state cannot give a
// value, takes it from m_pBarsSettings, the layout the document keeps. ApplyBarsState goes the
// other way: it stores the incoming layout in m_pBarsSettings first, then hands over sizes, and
// only then shows, hides or places the bars. Both need the bars made by CreateDialogBars; without
// them they report and stop early.
bool IsDocked(CControlBar* bar) { return bar && bar->GetSafeHwnd() && !bar->IsFloating(); }
bool IsShownDocked(CControlBar* bar) { return IsDocked(bar) && bar->IsVisible(); }

CRect WindowRect(CWnd* wnd) {
  CRect rect;
  wnd->GetWindowRect(&rect);
  return rect;
}

// A floating, visible bar's place: its floating frame's top-left corner and its own size.
bool FloatingRect(CControlBar* bar, int& x, int& y, int& width, int& height) {
  // On false the four outputs are untouched, and the caller fills them from the kept settings.
  if (!bar || !bar->GetSafeHwnd() || !bar->IsFloating() || !bar->IsVisible()) return false;
  // The corner comes from the frame around the bar, because that is what the user drags; without a
  // parent frame the bar's own window stands in.
  const CRect frame = WindowRect(bar->GetParentFrame() ? static_cast<CWnd*>(bar->GetParentFrame()) : bar);
  const CRect own = WindowRect(bar);
  x = frame.left;
  y = frame.top;
  width = own.Width();
  height = own.Height();
  return true;
}

// Hidden: its floating frame (when floating) and the bar; otherwise placed in the frame.
void PlaceBar(CControlBar* bar, int hidden, int floating, CFrameWnd* frame) {
  if (hidden) {
    // The frame is hidden only for a floating bar. A docked bar's parent frame is the window it is
    // docked in, which must stay on screen.
    if (bar->IsFloating() && bar->GetParentFrame()) bar->GetParentFrame()->ShowWindow(SW_HIDE);
    bar->ShowWindow(SW_HIDE);
    return;
  }
  // With no frame, or one that is not a CTraceFrame, the cast gives null and the bar stays as it
  // is.
  if (auto* traceFrame = dynamic_cast<CTraceFrame*>(frame)) traceFrame->PlaceDialogBar(bar, floating, TRUE);
}

}  // namespace

CControlBar* CSigDoc::GetMontageBar() const { return m_pDisplayMtgDlgInfo->GetDisplayMtgDlg(); }

void CSigDoc::CreateDialogBars() {
  CFrameWnd* frame = GetLastViewFrame();
  if (frame == nullptr) return;
  CreateEventsBar(frame);
  m_pDisplayMtgDlgInfo->CreateDisplayMtgDialog(frame);
}

void CSigDoc::GetBarsState(CDlgBarsSettings& out) {
  CDisplayMtgDlg* montageBar = m_pDisplayMtgDlgInfo->GetDisplayMtgDlg();
  CControlBar* eventsBar = GetEventsBar();
  // Checked before the first write, so on this early return the caller's settings are unchanged.
  if (!HasEventsBarState() || montageBar == nullptr) {
    Report(2321);
    return;
  }
  GetEventsBarState(out);
  out.m_bShowArrow = m_pDisplayMtgDlgInfo->GetShowArrow();
  out.m_bHideMtgDialog = montageBar->IsVisible() ? 0 : 1;
  out.m_bMtgDlgFloating = montageBar->IsFloating() ? 1 : 0;

  // One width serves both bars and the events bar has precedence: docked at 240 beside a montage
  // bar of 200, it gives 240. Visibility does not matter here, so a docked but hidden bar still
  // counts.
  if (IsDocked(eventsBar))
    out.m_nDockedWidth = WindowRect(eventsBar).Width();
  else if (IsDocked(montageBar))
    out.m_nDockedWidth = WindowRect(montageBar).Width();
  else
    out.m_nDockedWidth = m_pBarsSettings->m_nDockedWidth;

  if (!FloatingRect(eventsBar, out.m_nEvFloatX, out.m_nEvFloatY, out.m_nEvFloatWidth, out.m_nEvFloatHeight)) {
    out.m_nEvFloatX = m_pBarsSettings->m_nEvFloatX;
    out.m_nEvFloatY = m_pBarsSettings->m_nEvFloatY;
    out.m_nEvFloatWidth = m_pBarsSettings->m_nEvFloatWidth;
    out.m_nEvFloatHeight = m_pBarsSettings->m_nEvFloatHeight;
  }
  // A docked or hidden montage bar has no floating place to measure, so its last known one is
  // carried over instead of being lost.
  if (!FloatingRect(montageBar, out.m_nMtgFloatX, out.m_nMtgFloatY, out.m_nMtgFloatWidth, out.m_nMtgFloatHeight)) {
    out.m_nMtgFloatX = m_pBarsSettings->m_nMtgFloatX;
    out.m_nMtgFloatY = m_pBarsSettings->m_nMtgFloatY;
    out.m_nMtgFloatWidth = m_pBarsSettings->m_nMtgFloatWidth;
    out.m_nMtgFloatHeight = m_pBarsSettings->m_nMtgFloatHeight;
  }
  // The order can only be seen while both bars are docked and visible. Screen coordinates grow
  // downwards: montage top 100 against events top 400 gives 1, equal tops give 0.
  if (IsShownDocked(eventsBar) && IsShownDocked(montageBar))
    out.m_bMtgDlgOnTop = WindowRect(montageBar).top < WindowRect(eventsBar).top ? 1 : 0;
  else
    out.m_bMtgDlgOnTop = m_pBarsSettings->m_bMtgDlgOnTop;
}

void CSigDoc::ApplyBarsState(const CDlgBarsSettings& in) {
  // The kept settings may themselves be passed in to apply them again; then there is nothing to
  // copy.
  if (&in != m_pBarsSettings) {
    // Every field, the group lists included.
    CDlgBarsSettings& kept = *m_pBarsSettings;
    kept.m_nHdrItemAstWidth = in.m_nHdrItemAstWidth;
    kept.m_nHdrItemNameWidth = in.m_nHdrItemNameWidth;
    kept.m_nHdrItemTypeWidth = in.m_nHdrItemTypeWidth;
    kept.m_nHdrItemTimeWidth = in.m_nHdrItemTimeWidth;
    kept.m_nHdrItemDurationWidth = in.m_nHdrItemDurationWidth;
    kept.m_nEvFloatX = in.m_nEvFloatX;
    kept.m_nEvFloatY = in.m_nEvFloatY;
    kept.m_nEvFloatWidth = in.m_nEvFloatWidth;
    kept.m_nEvFloatHeight = in.m_nEvFloatHeight;
    kept.m_bHideEvDialog = in.m_bHideEvDialog;
    kept.m_bEvDlgFloating = in.m_bEvDlgFloating;
    kept.m_bHideEvGroups = in.m_bHideEvGroups;
    kept.m_nGroupsNum = in.m_nGroupsNum;
    kept.m_groupFlags.Copy(in.m_groupFlags);
    kept.m_groupNames.Copy(in.m_groupNames);
    kept.m_bShowArrow = in.m_bShowArrow;
    kept.m_bHideMtgDialog = in.m_bHideMtgDialog;
    kept.m_bMtgDlgFloating = in.m_bMtgDlgFloating;
    kept.m_nMtgFloatX = in.m_nMtgFloatX;
    kept.m_nMtgFloatY = in.m_nMtgFloatY;
    kept.m_nMtgFloatWidth = in.m_nMtgFloatWidth;
    kept.m_nMtgFloatHeight = in.m_nMtgFloatHeight;
    kept.m_nDockedWidth = in.m_nDockedWidth;
    kept.m_bMtgDlgOnTop = in.m_bMtgDlgOnTop;
  }
  const CDlgBarsSettings& settings = *m_pBarsSettings;
  ApplyEventsBarSettings(settings);
  m_pDisplayMtgDlgInfo->SetShowArrow(settings.m_bShowArrow);
  m_pDisplayMtgDlgInfo->SetFloatingX(settings.m_nMtgFloatX);
  m_pDisplayMtgDlgInfo->SetFloatingY(settings.m_nMtgFloatY);

  CDisplayMtgDlg* montageBar = m_pDisplayMtgDlgInfo->GetDisplayMtgDlg();
  // By now the settings are kept and partly handed over; without the bars only the sizes and the
  // placing are left out.
  if (!HasEventsBarState() || montageBar == nullptr) {
    Report(2455);
    return;
  }
  // The sizes are set before PlaceBar, so that a bar already carries them when it is placed.
  montageBar->m_nDockedSize = settings.m_nDockedWidth;
  montageBar->m_nFloatingWidth = settings.m_nMtgFloatWidth;
  montageBar->m_nFloatingHeight = settings.m_nMtgFloatHeight;
  ApplyEventsBarSizes(settings);

  CFrameWnd* frame = GetLastViewFrame();
  if (CControlBar* eventsBar = GetEventsBar())
    PlaceBar(eventsBar, settings.m_bHideEvDialog, settings.m_bEvDlgFloating, frame);
  PlaceBar(montageBar, settings.m_bHideMtgDialog, settings.m_bMtgDlgFloating, frame);
  // One layout pass after both bars have changed. Without a frame a bar can still be hidden, but
  // not placed.
  if (frame) frame->RecalcLayout();
}
