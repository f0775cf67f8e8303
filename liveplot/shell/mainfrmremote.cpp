// The main frame's window commands of the peer program and the layouts they switch between.
#include <algorithm>
#include <climits>
#include <vector>

#include "liveplot/shell/liveplotapp.h"
#include "liveplot/shell/mainfrm.h"
#include "liveplot/shell/remotecommand.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/ui/dockbar.h"
#include "platform/ui/windowplace.h"

namespace {

// The fields of a PLACEMENT, MOVE or ICU-mode text: FALSE when the text ends before `count` fields or a field
// is too long. Window coordinates are held to the window systems' range (ReadCoordinate).
BOOL ReadFields(const CString& text, int from, size_t count, std::vector<CString>* fields) {
  // Extra fields are accepted and left unread, so after TRUE a caller may index 0 to `count` - 1
  // and no further.
  return lpremote::CommaFields(text, from, false, fields) && fields->size() >= count;
}
int Coordinate(const CString& field) { return lpremote::ReadCoordinate(field); }

}  // namespace

// ---- The layouts' steps -------------------------------------------------------------------------------------

void CMainFrame::TakeMenuOff() {
  // Without the menu check a second call would save null over the menu kept by the first. SetMenu
  // with null only detaches the menu and does not destroy it, so the saved handle stays usable.
  if (!GetSafeHwnd() || !::GetMenu(m_hWnd)) return;
  SaveMenu();
  ::SetMenu(m_hWnd, nullptr);
}

void CMainFrame::StripFrame(BOOL takeMenu) {
  // On a frame already stripped nothing happens, not even for `takeMenu`: a frame first stripped
  // with FALSE keeps its menu through a later call with TRUE.
  if (m_bStripped) return;
  // SWP_FRAMECHANGED makes the window recompute its non-client area; without it the old caption
  // could stay drawn after the style bit is gone.
  ModifyStyle(WS_CAPTION, 0, SWP_FRAMECHANGED);
  if (takeMenu) TakeMenuOff();
  for (CControlBar* bar : {static_cast<CControlBar*>(&m_wndToolBar), static_cast<CControlBar*>(&m_wndStatusBar),
                           static_cast<CControlBar*>(&m_wndCompactBar), static_cast<CControlBar*>(&m_wndGraphBar)})
    ShowBar(*bar, FALSE);
  m_bStripped = TRUE;
}

// Touches neither the compact bars nor the CDS tool bar, so the callers hide the compact pair
// themselves. `takeMenu` does not give the menu back: it takes off one that is still attached, as
// the full frame beside a peer has a caption but no menu.
void CMainFrame::UnstripFrame(BOOL takeMenu) {
  if (!m_bStripped) return;
  m_bStripped = FALSE;
  ModifyStyle(0, WS_CAPTION, SWP_FRAMECHANGED);
  if (takeMenu) TakeMenuOff();
  ShowBar(m_wndToolBar, FALSE);
  for (CControlBar* bar : {static_cast<CControlBar*>(&m_wndStatusBar), static_cast<CControlBar*>(&m_wndCompactBar),
                           static_cast<CControlBar*>(&m_wndGraphBar)})
    ShowBar(*bar, TRUE);
}

// Any layout other than 1 counts as the horizontal one, so exactly one pair is asked to show and
// the other to hide.
void CMainFrame::ShowCompactPair(int layout) {
  const BOOL beside = layout == 1;
  ShowBar(m_wndSplitBar1Vert, beside);
  ShowBar(m_wndSplitBar2Vert, beside);
  ShowBar(m_wndSplitBar1Horz, !beside);
  ShowBar(m_wndSplitBar2Horz, !beside);
}

void CMainFrame::HideCompactPairs() {
  for (CControlBar* bar : {static_cast<CControlBar*>(&m_wndSplitBar1Vert), static_cast<CControlBar*>(&m_wndSplitBar2Vert),
                           static_cast<CControlBar*>(&m_wndSplitBar1Horz), static_cast<CControlBar*>(&m_wndSplitBar2Horz)})
    ShowBar(*bar, FALSE);
}

void CMainFrame::HideIcuBars() {
  ShowBar(m_wndICUBar, FALSE);
  ShowBar(m_wndICUHoriBar, FALSE);
}

void CMainFrame::ShowIcuLayout(BOOL beside) {
  HideCompactPairs();
  ShowBar(m_wndCDSBar, FALSE);
  CICUBar& shown = beside ? static_cast<CICUBar&>(m_wndICUBar) : static_cast<CICUBar&>(m_wndICUHoriBar);
  CICUBar& other = beside ? static_cast<CICUBar&>(m_wndICUHoriBar) : static_cast<CICUBar&>(m_wndICUBar);
  ShowBar(shown, TRUE);
  shown.LayoutControls();
  DockOn(shown, beside ? AFX_IDW_DOCKBAR_LEFT : AFX_IDW_DOCKBAR_TOP);
  ShowBar(other, FALSE);
}

// `besideDocking` matters only in the beside layout; the other one docks the CDS tool bar on top
// whatever is passed.
void CMainFrame::ShowStrippedLayout(BOOL beside, DWORD besideDocking) {
  ShowCompactPair(beside ? 1 : 0);
  if (beside)
    DockCDSBar(CBRS_ALIGN_LEFT, besideDocking);
  else
    DockCDSBarOnTop();
  HideIcuBars();
}

void CMainFrame::ShowIcuTimeScale() {
  CLivePlotDoc* document = GetActiveLivePlotDoc();
  CLPWorkspace* workspace = document ? document->GetActiveWorkspace() : nullptr;
  // Without an active workspace both bars keep the text they had.
  if (!workspace) return;
  for (CICUBar* bar : {static_cast<CICUBar*>(&m_wndICUBar), static_cast<CICUBar*>(&m_wndICUHoriBar)})
    if (bar->GetSafeHwnd()) bar->SetTimeScaleText(workspace->GetTimeScale());
}

BOOL CMainFrame::ReadPlacement(WINDOWPLACEMENT* placement) const {
  *placement = {};
  // GetWindowPlacement and SetWindowPlacement both check this length, so it must be set before the
  // read; the same structure can then be written back.
  placement->length = sizeof *placement;
  return GetSafeHwnd() && GetWindowPlacement(placement);
}

// GetWindowPlacement reports a hidden window as normal, minimised or maximised, not as SW_HIDE, so
// writing its answer back unchanged would make the window appear.
void CMainFrame::KeepHidden(WINDOWPLACEMENT* placement) const {
  // A hidden window's placement that keeps its show state moves the window without showing it.
  if (!IsWindowVisible()) placement->showCmd = SW_HIDE;
}

// ---- Placement and move -------------------------------------------------------------------------------------

void CMainFrame::RemotePlacement(const CString& text, BOOL observer) {
  std::vector<CString> fields;
  WINDOWPLACEMENT placement;
  if (!ReadFields(text, 0, 3, &fields) || !ReadPlacement(&placement)) return;
  RECT& normal = placement.rcNormalPosition;
  normal.top = Coordinate(fields[0]);
  normal.left = Coordinate(fields[1]);
  // With "10,20,500#" the top becomes 10 and the left 20 in either layout. Layout 1 then sets the
  // right edge to 500 and keeps the bottom; otherwise the bottom becomes 500 and the right edge
  // stays.
  if (m_nLayout == 1)
    normal.right = Coordinate(fields[2]);
  else
    normal.bottom = Coordinate(fields[2]);
  KeepHidden(&placement);
  WritePlacement(placement);
  // This follows the write of the placement, so that the bar is laid out in a frame that already
  // has its new size.
  if (observer && IsICUView()) {
    if (m_nLayout == 1)
      m_wndICUBar.LayoutControls();
    else
      m_wndICUHoriBar.LayoutControls();
  }
}

void CMainFrame::RemoteMove(const CString& text) {
  std::vector<CString> fields;
  WINDOWPLACEMENT placement;
  // The first field holds the blank after the name: one of blanks alone is empty.
  if (!ReadFields(text, 0, 2, &fields) || fields[0].Trim().IsEmpty() || !ReadPlacement(&placement)) return;
  RECT& normal = placement.rcNormalPosition;
  // The peer's numbers may lie anywhere in the int range: the far edges stay within it.
  const auto edge = [](LONG from, LONGLONG extent) {
    // The sum is formed in 64 bits, as `extent` is a LONGLONG, and so cannot wrap before it is
    // clamped: 2147483000 + 800 gives 2147483647.
    return static_cast<LONG>(std::clamp<LONGLONG>(from + extent, INT_MIN, INT_MAX));
  };
  // The size must be taken before the top and left are overwritten. A rectangle from left 100 to
  // right 900 is 800 wide; "50,30#" moves its left to 30 and its right edge to 830. The
  // subtraction is widened because the difference of two LONGs may not fit in one.
  const LONGLONG width = static_cast<LONGLONG>(normal.right) - normal.left;
  const LONGLONG height = static_cast<LONGLONG>(normal.bottom) - normal.top;
  normal.top = Coordinate(fields[0]);
  normal.left = Coordinate(fields[1]);
  normal.right = edge(normal.left, width);
  normal.bottom = edge(normal.top, height);
  KeepHidden(&placement);
  WritePlacement(placement);
}

// ---- Tiling -------------------------------------------------------------------------------------------------

void CMainFrame::RemoteTileHorz(const CString& text) {
  // The layout, the stripping and the bars apply even when the text lacks a switch; only the
  // placement at the end is then skipped.
  m_nLayout = 1;
  StripFrame(FALSE);
  ShowCompactPair(1);
  DockCDSBar(CBRS_ALIGN_LEFT, CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
  PlaceShownNormal(text);
}

void CMainFrame::RemoteTileVert(const CString& text) {
  m_nLayout = 0;
  StripFrame(FALSE);
  ShowCompactPair(0);
  DockCDSBarOnTop();
  PlaceShownNormal(text);
}

void CMainFrame::PlaceShownNormal(const CString& text) {
  lpremote::Placement switches;
  WINDOWPLACEMENT placement;
  // The current placement is read first so that its flags and its minimised and maximised
  // positions go back unchanged; only the show state and the normal rectangle are replaced.
  if (!lpremote::PlacementChain(text, false, &switches) || !ReadPlacement(&placement)) return;
  placement.showCmd = SW_SHOWNORMAL;
  placement.rcNormalPosition = {switches.left, switches.top, switches.right, switches.bottom};
  WritePlacement(placement);
}

// ---- Maximise, restore, minimise, activate ------------------------------------------------------------------

void CMainFrame::RemoteMaximize() {
  // A frame that has its caption already skips the bar changes and is only maximised.
  if (m_bStripped) {
    UnstripFrame(FALSE);
    if (m_nLayout == 1) {
      ShowBar(m_wndSplitBar1Vert, FALSE);
      ShowBar(m_wndSplitBar2Vert, FALSE);
    } else {
      ShowBar(m_wndSplitBar1Horz, FALSE);
      ShowBar(m_wndSplitBar2Horz, FALSE);
    }
    DockCDSBarOnTop();
  }
  WINDOWPLACEMENT placement;
  if (!ReadPlacement(&placement)) return;
  placement.showCmd = SW_SHOWMAXIMIZED;
  WritePlacement(placement);
  // Without the boxes the title bar offers no button to minimise or restore the frame.
  // RemoteRestore puts them back when the frame is not minimised.
  ModifyStyle(WS_MAXIMIZEBOX | WS_MINIMIZEBOX, 0, SWP_FRAMECHANGED);
}

void CMainFrame::RemoteRestore() {
  WINDOWPLACEMENT placement;
  if (!ReadPlacement(&placement)) return;
  // A minimised frame gets only its show state back; caption, bars and boxes stay as they are.
  // After MAXIMIZE and MINIMIZE, a first RESTORE thus shows the frame maximised again, and only a
  // second one strips it and shows it normal.
  if (placement.showCmd == SW_SHOWMINIMIZED) {
    placement.showCmd = m_nSavedShowState;
    WritePlacement(placement);
    return;
  }
  placement.showCmd = SW_SHOWNORMAL;
  if (!m_bStripped) {
    StripFrame(TRUE);
    ShowCompactPair(m_nLayout);
    if (m_nLayout == 1)
      DockCDSBar(CBRS_ALIGN_LEFT, CBRS_ALIGN_LEFT);
    else
      DockCDSBarOnTop();
  }
  ModifyStyle(0, WS_MAXIMIZEBOX | WS_MINIMIZEBOX, SWP_FRAMECHANGED);
  WritePlacement(placement);
}

void CMainFrame::RemoteMinimize() {
  CLivePlotApp::CloseModalWindows(TRUE);
  WINDOWPLACEMENT placement;
  if (!ReadPlacement(&placement)) return;
  // A second MINIMIZE keeps the show state that RESTORE is to bring back.
  if (placement.showCmd != SW_SHOWMINIMIZED) m_nSavedShowState = placement.showCmd;
  // SW_MINIMIZE is only a request; a later GetWindowPlacement reports the state as
  // SW_SHOWMINIMIZED, which is why the comparisons here and in RemoteRestore use that value.
  placement.showCmd = SW_MINIMIZE;
  WritePlacement(placement);
}

void CMainFrame::RemoteActivate() {
  if (!GetSafeHwnd() || !m_bStripped) return;
  ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  // The activation timer that the raise may have started sends nothing back.
  m_bAppActive = FALSE;
}

// ---- Hiding and showing beside the peer ---------------------------------------------------------------------

void CMainFrame::HideForPeer() {
  if (!GetSafeHwnd()) return;
  // The notice carries the bottom and right edges of the normal rectangle, so it goes out before
  // the SetWindowPos call, which is given neither SWP_NOSIZE nor SWP_NOMOVE and so changes the
  // rectangle too.
  SendCloseCommand();
  ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_HIDEWINDOW);
}

void CMainFrame::ShowBesidePeer(const CString& text, BOOL observer) {
  m_nLayout = 1;
  StripFrame(FALSE);
  if (observer) SetICUView(FALSE);
  ShowCompactPair(1);
  if (observer) HideIcuBars();
  // The numbers start after the first blank and run left, top, right, bottom, unlike PLACEMENT,
  // which starts with the top. In "X 0,10,400,900" the blank is at 1 and reading starts at 2: left
  // 0, top 10, right 400, bottom 900. With no blank or fewer than four fields the layout above
  // still applies, but the frame is not placed or shown.
  const int blank = text.Find(' ');
  std::vector<CString> fields;
  WINDOWPLACEMENT placement;
  if (blank < 0 || !ReadFields(text, blank + 1, 4, &fields) || !ReadPlacement(&placement)) return;
  placement.showCmd = SW_SHOWNORMAL;
  placement.rcNormalPosition = {Coordinate(fields[0]), Coordinate(fields[1]), Coordinate(fields[2]),
                                Coordinate(fields[3])};
  WritePlacement(placement);
}

// ---- The apply commands' placements ---------------------------------------------------------------------------

void CMainFrame::ApplyObserverPlacement(int layout, const WINDOWPLACEMENT& placement) {
  ShowIcuTimeScale();
  m_nLayout = layout;
  const BOOL beside = layout == 1;
  if (placement.showCmd == SW_SHOWNORMAL) {
    StripFrame(FALSE);
    // Written after the caption is gone and before the bars are laid out, so that they are fitted
    // to the frame's final size.
    WritePlacement(placement);
    if (IsICUView())
      ShowIcuLayout(beside);
    else
      ShowStrippedLayout(beside, CBRS_ALIGN_LEFT);
    RecalcLayout();
  } else if (placement.showCmd == SW_SHOWMAXIMIZED) {
    WritePlacement(placement);
    if (IsICUView()) {
      // UnstripFrame would also bring back the caption and the standard bars. Clearing the flag
      // alone leaves them as they are and lets the next StripFrame run in full.
      m_bStripped = FALSE;
      ShowIcuLayout(TRUE);
    } else {
      if (m_bStripped) {
        UnstripFrame(TRUE);
        HideCompactPairs();
      }
      DockCDSBarOnTop();
      RecalcLayout();
    }
    ModifyStyle(WS_MAXIMIZEBOX | WS_MINIMIZEBOX, 0, SWP_FRAMECHANGED);
  }
}

// Unlike the observer's version this has no ICU branch and leaves the ICU time scale alone, and it
// takes the menu off when it strips the frame.
void CMainFrame::ApplyReviewerPlacement(int layout, const WINDOWPLACEMENT& placement) {
  m_nLayout = layout;
  if (placement.showCmd == SW_SHOWNORMAL) {
    StripFrame(TRUE);
    ShowCompactPair(layout);
    if (layout == 1)
      DockCDSBar(CBRS_ALIGN_LEFT, CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
    else
      DockCDSBarOnTop();
    WritePlacement(placement);
  } else if (placement.showCmd == SW_SHOWMAXIMIZED) {
    if (m_bStripped) {
      UnstripFrame(TRUE);
      HideCompactPairs();
    }
    WritePlacement(placement);
    ModifyStyle(WS_MAXIMIZEBOX | WS_MINIMIZEBOX, 0, SWP_FRAMECHANGED);
  }
}

void CMainFrame::ApplyIcuLayout() {
  if (!GetSafeHwnd()) return;
  ShowIcuTimeScale();
  const BOOL beside = m_nLayout == 1;
  if (m_bStripped) {
    if (IsICUView()) {
      ShowIcuLayout(beside);
      // Without WS_THICKFRAME the user cannot resize the frame by dragging its border.
      ModifyStyle(WS_THICKFRAME, 0, SWP_FRAMECHANGED);
    } else {
      ShowStrippedLayout(beside, CBRS_ALIGN_LEFT);
    }
    ModifyStyle(WS_CAPTION, 0, SWP_FRAMECHANGED);
  } else if (IsICUView()) {
    StripFrame(FALSE);
    m_wndICUBar.LayoutControls();
  } else {
    HideIcuBars();
    HideCompactPairs();
    // The first argument is removed and the second added: the caption comes back without the two
    // boxes.
    ModifyStyle(WS_MAXIMIZEBOX | WS_MINIMIZEBOX, WS_CAPTION, SWP_FRAMECHANGED);
    DockCDSBarOnTop();
  }
  RecalcLayout();
}

// ---- The ICU view -----------------------------------------------------------------------------------------------

void CMainFrame::ApplyIcuMode(const CString& text) {
  std::vector<CString> fields;
  WINDOWPLACEMENT placement;
  if (!ReadFields(text, 0, 7, &fields) || !ReadPlacement(&placement)) return;
  const BOOL icu = lpremote::ReadInteger(fields[0]) == 1;
  SetICUView(icu);
  // The ICU view ignores the show field. In the plain view the number is used as it comes, and
  // everything but SW_SHOWNORMAL leads to the full-frame branch below.
  placement.showCmd = icu ? SW_SHOWNORMAL : static_cast<UINT>(lpremote::ReadInteger(fields[1]));
  // The text gives top, left, bottom, right, but a RECT is filled left, top, right, bottom, hence
  // the crossed indices. "1,3,50,40,900,1200,2#" gives the ICU view shown normal with left 40, top
  // 50, right 1200, bottom 900 and view number 2.
  placement.rcNormalPosition = {Coordinate(fields[3]), Coordinate(fields[2]), Coordinate(fields[5]),
                                Coordinate(fields[4])};
  ShowIcuTimeScale();
  const BOOL beside = m_nLayout == 1;
  if (placement.showCmd == SW_SHOWNORMAL) {
    // Done directly and not through StripFrame, whose flag check would skip the work on a frame
    // already marked as stripped.
    for (CControlBar* bar : {static_cast<CControlBar*>(&m_wndGraphBar), static_cast<CControlBar*>(&m_wndCompactBar),
                             static_cast<CControlBar*>(&m_wndStatusBar)})
      ShowBar(*bar, FALSE);
    if (icu)
      ShowIcuLayout(beside);
    else
      ShowStrippedLayout(beside, CBRS_ALIGN_LEFT);
    ModifyStyle(WS_CAPTION, 0, SWP_FRAMECHANGED);
    // The frame has no caption and no standard bars: it is the stripped frame, which MAXIMIZE gives its
    // caption back.
    m_bStripped = TRUE;
  } else {
    m_bStripped = FALSE;
    ModifyStyle(WS_MAXIMIZEBOX | WS_MINIMIZEBOX, WS_CAPTION, SWP_FRAMECHANGED);
    for (CControlBar* bar : {static_cast<CControlBar*>(&m_wndStatusBar), static_cast<CControlBar*>(&m_wndCompactBar),
                             static_cast<CControlBar*>(&m_wndGraphBar)})
      ShowBar(*bar, TRUE);
    ShowBar(m_wndToolBar, FALSE);
    HideCompactPairs();
    DockCDSBarOnTop();
    HideIcuBars();
  }
  RecalcLayout();
  WritePlacement(placement);
  // Both bars are laid out again once the placement has given the frame its new size, whichever of
  // them is shown.
  m_wndICUBar.LayoutControls();
  m_wndICUHoriBar.LayoutControls();
  if (icu)
    ModifyStyle(WS_THICKFRAME, 0, SWP_FRAMECHANGED);
  else
    ModifyStyle(0, WS_THICKFRAME, SWP_FRAMECHANGED);
  // The view number is passed on for the plain view too; without an active document it is dropped.
  if (CLivePlotDoc* document = GetActiveLivePlotDoc()) document->SetIcuView(lpremote::ReadInteger(fields[6]));
}
