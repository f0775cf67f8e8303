/*
 * Drives the window of one open recording: it creates the splitter whose panes hold the trace
 * views, builds the menu, applies and captures workspaces and lays out the docked dialog bars. The
 * document arrives in OnCreateClient; the menu builders and the bar code cast it to CSigDoc.
 * ActivateFrame runs the workspace and trend program start-up once, before the frame is first
 * shown. OnUpdateFrameMenu loads a fresh menu and, on activation, calls the Rebuild methods, which
 * find their popup by a command it holds and replace the changing entries. Views are reached
 * through GetPaneView, which may return null.
 */
#include "tracescope/shell/traceframe.h"

#include <algorithm>
#include <iterator>

#include "bedrock/assertion.h"
#include "platform/ui/app.h"
#include "platform/ui/dockbar.h"
#include "platform/ui/frameids.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "commons/profile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/autosavedlg.h"
#include "tracescope/shell/dlgbarssettings.h"
#include "tracescope/traceview/tracevw.h"
#include "tracescope/traceview/tvdisplaymtgdlginfo.h"
#include "workbench/reviewbars/displaymtgdlg.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/workspace.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/toolbar.h"
#include "workbench/framework/addonmgr.h"

IMPLEMENT_DYNCREATE(CTraceFrame, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CTraceFrame, CMDIChildWnd)
  ON_WM_CREATE()
  ON_WM_SIZING()
  ON_COMMAND(CTraceFrame::kPaneSyncCommand, OnPaneSync)
  ON_UPDATE_COMMAND_UI(CTraceFrame::kPaneSyncCommand, OnUpdatePaneSync)
  ON_UPDATE_COMMAND_UI(CTraceFrame::kRemoveSplitCommand, OnUpdateRemoveSplit)
  ON_COMMAND(33106, OnAutoSave)
  // Absorbed here: their buttons and menu entries stay enabled.
  ON_COMMAND(2, OnAbsorbedCommand)
  ON_COMMAND(30, OnAbsorbedCommand)
  ON_COMMAND(5311, OnAbsorbedCommand)
  ON_COMMAND(5335, OnAbsorbedCommand)
  ON_COMMAND(5336, OnAbsorbedCommand)
  ON_COMMAND(5337, OnAbsorbedCommand)
  ON_COMMAND(5338, OnAbsorbedCommand)
  ON_COMMAND(5361, OnAbsorbedCommand)
  ON_COMMAND(60168, OnAbsorbedCommand)
  ON_COMMAND(60169, OnAbsorbedCommand)
END_MESSAGE_MAP()

namespace {

// The first recent time scale of the Time Scale menu, and Show All Data with its place there.
constexpr UINT kFirstTimeScaleCommand = 32979;
constexpr UINT kShowAllDataCommand = 33172;
// Zero-based and counted after the old entry has been removed, so the entry comes back as the
// sixth of the popup.
constexpr UINT kShowAllDataPosition = 5;

}  // namespace

// When the base reports rows as its orientation while several columns exist, the first column is
// deleted before the rows are made. FALSE in the browse edition leaves the panes untouched, so
// callers must check the outcome rather than assume a second pane.
BOOL CSplitterWndEx::SplitRow(int cyBefore) {
  if (IsBrowseEditionRunning()) return FALSE;
  int rows = 0, columns = 0;
  GetSplitterOrientation(rows, columns);
  if (rows && GetColumnCount() > 1) DeleteColumn(0);
  return CBaseSplitterWndEx::SplitRow(cyBefore);
}

// The mirror of SplitRow: with columns as the orientation and several rows present, row 0 is
// deleted before the columns are made.
BOOL CSplitterWndEx::SplitColumn(int cxBefore) {
  if (IsBrowseEditionRunning()) return FALSE;
  int rows = 0, columns = 0;
  GetSplitterOrientation(rows, columns);
  if (columns && GetRowCount() > 1) DeleteRow(0);
  return CBaseSplitterWndEx::SplitColumn(cxBefore);
}

CTraceFrame::~CTraceFrame() { m_menu.DestroyMenu(); }

int CTraceFrame::OnCreate(LPCREATESTRUCT lpcs) {
  if (CMDIChildWnd::OnCreate(lpcs) == -1) return -1;
  // Creates the dock bars at the frame's edges. PlaceDialogBar and RecalcLayout dock at the
  // right-hand one, so this has to come before either of them docks a bar.
  EnableDocking(CBRS_ALIGN_ANY);
  return 0;
}

void CTraceFrame::OnSizing(UINT fwSide, LPRECT pRect) {
  CMDIChildWnd::OnSizing(fwSide, pRect);
  if (CTraceView* view = GetPaneView(0, 0, 178)) view->OnSizingZoom(fwSide, pRect);
}

BOOL CTraceFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
  // Without a creation context the document stays null. The casts to CSigDoc in the other methods
  // then give null too, and each of those methods tests for it.
  m_pDocument = pContext ? pContext->m_pCurrentDoc : nullptr;
  // The views of a column share its horizontal scroll bar, those of a row its vertical one.
  return m_wndSplitter.Create(this, 2, 2, CSize(16, 16), pContext,
                              WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | SPLS_DYNAMIC_SPLIT, AFX_IDW_PANE_FIRST);
}

void CTraceFrame::ActivateFrame(int nCmdShow) {
  CMDIFrameWnd* main = GetMDIFrame();
  // A missing MDI frame is reported but does not end the activation, which is why main is tested
  // again below.
  if (!main) {
    KvtDumpStack();
    KvtAssert(nullptr, "TRACEFM", 593);
  }
  // This has to be asked before the base call below, which makes this frame the active child;
  // after that call an active child would be found even for the first frame.
  if (main && !main->MDIGetActive()) nCmdShow = SW_SHOWMAXIMIZED;
  CSigApp* app = GetSigApp();
  if (m_bFirstActivation) {
    OnFirstActivation();
    m_bFirstActivation = FALSE;
  }
  // Asked after the first-activation work, so a closing application skips only the showing of the
  // frame and the style change.
  if (app && app->IsClosing()) return;
  CMDIChildWnd::ActivateFrame(nCmdShow);
  ModifyStyle(0, WS_SYSMENU);
}

// Hands the recording to the trend program in one of three ways: with the "EMPTY" workspace when
// no workspace is current, with the named one when a conversation is already open, or by starting
// the program beside the main frame. The last two happen only when the workspace asks for live
// plotting. Without a main frame, application or CSigDoc nothing happens, and the step is not
// tried again because ActivateFrame clears its flag regardless.
void CTraceFrame::OnFirstActivation() {
  CMainFrame* main = GetMainFrameWnd();
  CSigApp* app = GetSigApp();
  auto* doc = dynamic_cast<CSigDoc*>(m_pDocument);
  if (!main || !app || !doc) return;
  const CString recording = doc->GetVSigFile() ? CString(doc->GetVSigFile()->GetFileName()) : CString();
  const CString name = main->GetCurrentWorkspaceName();
  CWorkspace* workspace = main->GetWorkspace();
  // Without a workspace name or object there is nothing to apply. A trend program that is already
  // in conversation still gets the recording; one that is not running is not started.
  if (name.IsEmpty() || !workspace) {
    if (app->GetTrendConversation()) SendOpenDocument(CMainFrame::TrendWorkspacePath("EMPTY"), recording);
    return;
  }
  doc->ApplyWorkspace(*workspace);
  main->UpdateWorkspaceMenu();
  if (!workspace->m_bLivePlotting) return;
  main->SetTrendProgramHidden(FALSE);
  // An open conversation means the program is there already, so it only receives the new document
  // and no window is moved.
  if (app->GetTrendConversation()) {
    SendOpenDocument(CMainFrame::TrendWorkspacePath(name), recording);
    return;
  }
  // The review window above (or left of) the trend program, which starts beside it.
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  // The ratio is the main frame's share of the screen. With 0.5 on a 1920 x 1080 screen, the
  // horizontal layout gives an edge of 540 and the frame takes 1920 x 540; the other layout gives
  // 960 and the frame takes 960 x 1080. The trend program receives the same edge, so the two
  // windows meet there.
  const float ratio = workspace->m_fSizeRatio;
  if (workspace->m_bLivePlHoriz) {
    const int edge = static_cast<int>(ratio * static_cast<float>(height));
    main->PlaceFrame(0, 0, width, edge);
    main->StartTrendProgramBeside(TRUE, edge, SW_SHOWNORMAL, recording, name);
  } else {
    const int edge = static_cast<int>(ratio * static_cast<float>(width));
    main->PlaceFrame(0, 0, edge, height);
    main->StartTrendProgramBeside(FALSE, edge, SW_SHOWNORMAL, recording, name);
  }
}

// Both paths are put in quotes so that blanks in them do not split the arguments. An empty
// recording name still sends its pair of quotes, which keeps the number of arguments at two.
// Without a main frame the command is dropped.
void CTraceFrame::SendOpenDocument(const CString& workspacePath, const CString& recording) {
  CString command;
  command.Format("<REVOPENDOC> \"%s\" \"%s\"", workspacePath.GetString(), recording.GetString());
  if (CMainFrame* main = GetMainFrameWnd()) main->SendOrQueueTrendCommand(command, 2);
}

// Replaces the whole menu, which undoes the entries added or removed by earlier Rebuild calls;
// that is why they run again on each activation. A frame being deactivated also loads its menu,
// but its changing parts are not filled.
void CTraceFrame::OnUpdateFrameMenu(BOOL bActive, CWnd* pActivateWnd, HMENU hMenuAlt) {
  CSigApp* app = GetSigApp();
  CMainFrame* main = GetMainFrameWnd();
  // 1. The loaded workspace's mode, else the application's.
  const int mode = app ? app->GetCurrentMode() : 0;
  const UINT resource = CSigApp::DocResourceFor(IsBrowseEditionRunning(), mode);
  // The new menu goes in place before the previous one is destroyed, so the MDI frame never holds a menu
  // that is gone.
  const HMENU previous = m_menu.Detach();
  // Detach has left m_menu empty, so it can take the new menu. If loading fails, the handle stays
  // null and the base call below falls back to hMenuAlt.
  m_menu.LoadMenu(resource);
  CMDIChildWnd::OnUpdateFrameMenu(bActive, pActivateWnd, m_menu.GetSafeHmenu() ? m_menu.GetSafeHmenu() : hMenuAlt);
  if (previous) ::DestroyMenu(previous);
  // 3.
  if (bActive) {
    RebuildMontageMenu(FALSE);
    RebuildBookmarkMenu(FALSE);
    RebuildAddOnMenu(FALSE);
    if (mode == 0 || mode == 3) RebuildStageMenu(FALSE);
    if (main && !IsBrowseEditionRunning() && main->GetComboBar().GetSafeHwnd()) {
      // Edit Sections on the event bar, but in the routine EEG and sleep modes.
      constexpr UINT kEditSectionsCommand = 33203;
      if (mode == 1 || mode == 3) {
        // The toolbar reads the last argument by style: for a separator it is a width, here 2
        // pixels, and for a button an image index, here 3. The slot at index 4 keeps its command
        // either way, so a later mode change can turn it back.
        main->GetComboBar().SetButtonInfo(4, kEditSectionsCommand, TBBS_SEPARATOR, 2);
      } else {
        main->GetComboBar().SetButtonInfo(4, kEditSectionsCommand, TBBS_BUTTON, 3);
      }
    }
    if (main) main->DrawMenuBar();
  }
  // 4.
  if (main) main->UpdateWorkspaceMenu();
}

// Works by position from the end of the popup and so expects the three sub-menus to be its last
// entries. After a removal for the mode other entries may stand there; if any of the last three is
// not a sub-menu, the method returns without a change.
void CTraceFrame::RebuildAddOnMenu(BOOL redraw) {
  constexpr UINT kProcessorsCommand = 33042;
  constexpr UINT kFirstAddOnCommand = 33065;
  constexpr unsigned int kMaxAddOns = 16;
  // The add-on categories that choose the sub-menu.
  constexpr DWORD kEpilepsyAddOn = 2, kSleepAddOn = 4;
  if (IsBrowseEditionRunning()) return;
  CSigApp* app = GetSigApp();
  CAddOnManager* addOns = app ? app->GetAddOnManager() : nullptr;
  if (!addOns || addOns->GetNumAddOns() == 0) return;
  const HMENU popup = FindMenuWithAnchor(kProcessorsCommand);
  const int count = popup ? ::GetMenuItemCount(popup) : 0;
  if (count < 3) return;
  // 1. The last three entries: the EEG, epilepsy and sleep sub-menus.
  HMENU eeg = ::GetSubMenu(popup, count - 3);
  HMENU epilepsy = ::GetSubMenu(popup, count - 2);
  HMENU sleep = ::GetSubMenu(popup, count - 1);
  if (!eeg || !epilepsy || !sleep) return;
  // The sub-menus are emptied first, so placeholders and add-ons of an earlier call do not remain
  // beside the new entries.
  for (HMENU sub : {eeg, epilepsy, sleep}) {
    while (::GetMenuItemCount(sub) > 0) ::DeleteMenu(sub, 0, MF_BYPOSITION);
  }
  // 2.
  const unsigned int addOnCount = std::min(addOns->GetNumAddOns(), kMaxAddOns);
  for (unsigned int i = 0; i < addOnCount; ++i) {
    CString name, second, third, fourth;
    addOns->GetIDAt(i, &name, &second, &third, &fourth);
    const DWORD flags = addOns->GetCategoryFlagsAt(i);
    // The epilepsy bit is tested first, so an add-on with both bits (flags 6) appears only in that
    // sub-menu. One with neither bit goes to the EEG sub-menu.
    HMENU target = flags & kEpilepsyAddOn ? epilepsy : flags & kSleepAddOn ? sleep : eeg;
    ::AppendMenu(target, MF_STRING, kFirstAddOnCommand + i, name);
  }
  for (int position = count - 3; position < count; ++position) {
    ::EnableMenuItem(popup, static_cast<UINT>(position), MF_BYPOSITION | MF_ENABLED);
  }
  // 3. By the mode (positions from the end, so the earlier removals do not move them).
  CMainFrame* main = GetMainFrameWnd();
  const int mode = app->GetCurrentMode();
  const auto removeAt = [popup](int position) { ::DeleteMenu(popup, static_cast<UINT>(position), MF_BYPOSITION); };
  // Higher positions go first. With 10 entries the sub-menus stand at 7, 8 and 9: mode 3 deletes 8
  // and then 7, which leaves the sleep sub-menu; mode 2 deletes 9; mode 1 deletes 9 and 8 and then
  // the last three that remain, 7, 6 and 5.
  if (mode == 3) {
    removeAt(count - 2);
    removeAt(count - 3);
  } else if (mode == 2) {
    removeAt(count - 1);
  } else if (mode == 1) {
    removeAt(count - 1);
    removeAt(count - 2);
    // The EEG sub-menu, the separator and the Processors entry.
    for (int k = 0; k < 3 && ::GetMenuItemCount(popup) > 0; ++k) removeAt(::GetMenuItemCount(popup) - 1);
  }
  if (redraw && main) main->DrawMenuBar();
}

// The variable entries stand ahead of 13 fixed ones. Clearing deletes the entry just before the
// fixed block until 13 are left: with 21 entries, positions 7 down to 0 go. Each new entry is
// inserted at the count minus 13, directly before the fixed block, so the table's order is kept.
void CTraceFrame::RebuildStageMenu(BOOL redraw) {
  constexpr UINT kPreviousEpochCommand = 32968;
  // The entries that stay at the end of the menu.
  constexpr int kFixedEntries = 13;
  struct StageEntry {
    UINT command;
    UINT text;
  };
  // Each pair is a menu command and the string resource with its text. The two schemes share some
  // texts but no commands, so a command alone tells which scheme it belongs to.
  static constexpr StageEntry kAdult[] = {{32960, 61259}, {32961, 61260}, {32962, 61261}, {32963, 61262},
                                          {32964, 61263}, {32965, 61264}, {32966, 61265}, {32967, 61266}};
  static constexpr StageEntry kNeonatal[] = {{61293, 61259}, {61294, 61260}, {61295, 61267}, {61296, 61269},
                                             {61297, 61270}, {61298, 61283}, {61299, 61268}};
  const HMENU popup = FindMenuWithAnchor(kPreviousEpochCommand);
  if (!popup) return;
  // The entries of an earlier build (and the resource's placeholder) go.
  while (::GetMenuItemCount(popup) > kFixedEntries)
    ::DeleteMenu(popup, static_cast<UINT>(::GetMenuItemCount(popup) - kFixedEntries - 1), MF_BYPOSITION);
  auto* doc = dynamic_cast<CSigDoc*>(m_pDocument);
  // No document counts as scheme 0. The old stage entries have been removed by then, so only the
  // fixed ones are left.
  const int scheme = doc ? doc->GetHypLayout() : 0;
  const StageEntry* entries = scheme == 2 ? kAdult : scheme == 1 ? kNeonatal : nullptr;
  const size_t count = scheme == 2 ? std::size(kAdult) : scheme == 1 ? std::size(kNeonatal) : 0;
  for (size_t i = 0; i < count; ++i) {
    CString text;
    text.LoadString(entries[i].text);
    ::InsertMenu(popup, static_cast<UINT>(::GetMenuItemCount(popup) - kFixedEntries), MF_BYPOSITION | MF_STRING,
                 entries[i].command, text);
  }
  CMDIFrameWnd* main = GetMDIFrame();
  if (redraw && main) main->DrawMenuBar();
}

// Searching by a contained command makes the callers independent of where the popup stands in the
// menu bar. The command used as anchor must therefore stay in the menu resource, or the caller
// finds no popup and does nothing.
HMENU CTraceFrame::FindMenuWithAnchor(UINT command) {
  CMDIFrameWnd* main = GetMDIFrame();
  CMenu* menuBar = main ? main->GetMenu() : nullptr;
  const HMENU popup = CMainFrame::FindMenuWithCommand(menuBar ? menuBar->GetSafeHmenu() : nullptr, command);
  // The frame's own menu, when the main frame does not show it (yet).
  return popup ? popup : CMainFrame::FindMenuWithCommand(m_menu.GetSafeHmenu(), command);
}

void CTraceFrame::RebuildBookmarkMenu(BOOL redraw) {
  constexpr UINT kPlaceBookmark2Command = 33097;
  if (IsBrowseEditionRunning()) return;
  CMDIFrameWnd* main = GetMDIFrame();
  const HMENU popup = FindMenuWithAnchor(kPlaceBookmark2Command);
  auto* doc = dynamic_cast<CSigDoc*>(m_pDocument);
  const CVSigFile* fileSet = doc ? doc->GetVSigFile() : nullptr;
  if (!popup || !fileSet) return;
  // Everything after the anchor goes.
  int anchor = -1;
  // Cutting everything behind the anchor makes the method repeatable: a second call replaces the
  // marker entries instead of adding to them.
  for (int i = 0; i < ::GetMenuItemCount(popup); ++i) {
    if (::GetMenuItemID(popup, i) == kPlaceBookmark2Command) anchor = i;
  }
  while (::GetMenuItemCount(popup) > anchor + 1) ::DeleteMenu(popup, static_cast<UINT>(anchor + 1), MF_BYPOSITION);
  // One entry a markable group, then the automatic entry; the view's update handler gives them their texts.
  const std::vector<CStatusGroup*> groups = CTraceView::GetEventMarkerGroups(fileSet);
  // Commands are given out in sequence. With two groups the popup gains a separator, 32706, 32707
  // and then 32708 for the automatic entry; with no group it gains only 32706, without a
  // separator.
  UINT command = CTraceView::kFirstEventMarkerCmd;
  for (size_t k = 0; k < groups.size(); ++k) {
    if (k == 0) ::AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    ::AppendMenu(popup, MF_STRING, command++, "a");
  }
  ::AppendMenu(popup, MF_STRING, command, "a");
  if (redraw && main) main->DrawMenuBar();
}

// Entries ahead of the edit command are deleted and built again, so repeated calls do not pile up.
// The names come from the first recording montage of the physical montage, and all checks come
// before the first deletion, so a missing recording leaves the popup untouched.
void CTraceFrame::RebuildMontageMenu(BOOL redraw) {
  constexpr UINT kEditMontageCommand = 32891;
  CMDIFrameWnd* main = GetMDIFrame();
  const HMENU popup = FindMenuWithAnchor(kRecordingMontageCommand);
  // Without a recording the menu stays as loaded.
  auto* doc = dynamic_cast<CSigDoc*>(m_pDocument);
  const CVSigFile* fileSet = doc ? doc->GetVSigFile() : nullptr;
  const CPhysicalMontage* physical = fileSet ? fileSet->GetPhysicalMontage() : nullptr;
  const CRecordingMontage* recording =
      physical && physical->GetNumRecordingMontages() > 0 ? physical->GetRecordingMontageAt(0) : nullptr;
  if (!popup || !recording) return;
  // 1.
  while (::GetMenuItemCount(popup) > 0 && ::GetMenuItemID(popup, 0) != kEditMontageCommand)
    ::DeleteMenu(popup, 0, MF_BYPOSITION);
  // 2.
  UINT position = 0;
  CString text;
  text.Format("%s\tCtrl + 1", recording->GetMontageName());
  ::InsertMenu(popup, position++, MF_BYPOSITION | MF_STRING, kRecordingMontageCommand, text);
  ::InsertMenu(popup, position++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  // 3.
  const UINT displays = std::min(recording->GetNumReformatedMontages(), kMaxDisplayMontages);
  for (UINT i = 0; i < displays; ++i) {
    const CReformatedMontage* display = recording->GetReformatedMontageAt(static_cast<int>(i));
    // The shortcut digit runs one ahead of the place in the list, as Ctrl + 1 belongs to the
    // recording montage: index 0 shows 2, index 7 shows 9 and index 8 shows 0. From index 9 on the
    // name stands alone.
    if (i <= 8)
      text.Format("%s\tCtrl + %d", display->GetMontageName(), i <= 7 ? static_cast<int>(i) + 2 : 0);
    else
      text = display->GetMontageName();
    ::InsertMenu(popup, position++, MF_BYPOSITION | MF_STRING, kRecordingMontageCommand + 1 + i, text);
  }
  if (displays > 0) ::InsertMenu(popup, position, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  if (redraw && main) main->DrawMenuBar();
}

// Only the main frame's current menu bar is searched, without the fallback to the frame's own menu
// that FindMenuWithAnchor has. The text is therefore lost when the menu is loaded again and has to
// be set anew.
void CTraceFrame::SetShowAllDataText(LPCSTR text) {
  CMDIFrameWnd* main = GetMDIFrame();
  CMenu* bar = main ? main->GetMenu() : nullptr;
  const HMENU popup = CMainFrame::FindMenuWithCommand(bar ? bar->GetSafeHmenu() : nullptr, kFirstTimeScaleCommand);
  if (!popup) return;
  ::DeleteMenu(popup, kShowAllDataCommand, MF_BYCOMMAND);
  ::InsertMenu(popup, kShowAllDataPosition, MF_BYPOSITION | MF_STRING, kShowAllDataCommand, text);
}

void CTraceFrame::OnPaneSync() { TogglePaneSync(); }

// The caller is passed over so that a view reporting its own move is not moved again; a null
// caller reaches every pane. Nothing happens while pane sync is off or before the splitter has a
// window.
void CTraceFrame::SyncCursorInPanes(CTraceView* caller, int record, float sampleOffset, BOOL syncCursor,
                                   BOOL repaintNow) {
  if (!m_bPaneSync || !m_wndSplitter.GetSafeHwnd()) return;
  for (int row = 0; row < m_wndSplitter.GetRowCount(); ++row) {
    for (int col = 0; col < m_wndSplitter.GetColumnCount(); ++col) {
      CTraceView* view = GetPaneView(row, col, 178);
      if (!view) continue;
      if (view == caller) continue;
      view->SetSyncCursor(syncCursor);
      view->SetFirstRecord(record, sampleOffset);
      if (repaintNow) view->UpdateWindow();
    }
  }
}

CTraceView* CTraceFrame::GetPaneView(int row, int col, LONG line) {
  CWnd* pane = m_wndSplitter.GetSafeHwnd() ? m_wndSplitter.GetPane(row, col) : nullptr;
  // The view is not the pane itself but a child window of it that carries the pane's id. A child
  // of another class fails the cast and is reported like a missing one, under the line number the
  // caller passed.
  auto* view = pane ? dynamic_cast<CTraceView*>(pane->GetDlgItem(m_wndSplitter.IdFromRowCol(row, col))) : nullptr;
  if (!view) {
    KvtDumpStack();
    KvtAssert(nullptr, "TRACEFM", line);
  }
  return view;
}

// Starts from a single pane, so the first settings go to the pane that remains and the split below
// is made from a known state. The workspace is changed as well: a failed split is cleared in it,
// so it matches what the window shows.
void CTraceFrame::ApplyWorkspace(CWorkspace& workspace) {
  // 1.
  if (m_wndSplitter.GetRowCount() > 1 || m_wndSplitter.GetColumnCount() > 1) m_wndSplitter.RemoveSplit();
  if (CTraceView* view = GetPaneView(0, 0, 178)) view->ApplyWorkspaceSettings(&workspace.GetTraceViewSettings(1));
  // 2. A split that cannot be made clears the workspace's split.
  if (workspace.m_bSplitted) {
    auto unsplit = [&workspace] {
      workspace.m_bSplitted = 0;
      workspace.m_nSplitRowCount = 1;
    };
    CRect client;
    GetClientRect(&client);
    if (workspace.m_nSplitRowCount < 2) {
      // The share is turned into pixels of the present client area: 0.25 of a width of 1000 gives
      // 250. A share or a width of zero gives 0, which is treated as a split that cannot be made.
      const int x = static_cast<int>(workspace.m_fPanel1RelSize * static_cast<float>(client.Width()));
      if (x == 0 || !m_wndSplitter.SplitColumn(x) || m_wndSplitter.GetColumnCount() != 2) {
        unsplit();
      } else if (CTraceView* second = GetPaneView(0, 1, 178)) {
        second->ApplyWorkspaceSettings(&workspace.GetTraceViewSettings(2));
      }
    } else {
      const int y = static_cast<int>(workspace.m_fPanel1RelSize * static_cast<float>(client.Height()));
      if (y == 0) {
        unsplit();
      } else {
        m_wndSplitter.SplitRow(y);
        m_wndSplitter.SetSplitterOrientation(1, 0);
        // The row count decides here whether the split was made, since the result of SplitRow is
        // not kept.
        if (m_wndSplitter.GetRowCount() == 2) {
          if (CTraceView* second = GetPaneView(1, 0, 178)) second->ApplyWorkspaceSettings(&workspace.GetTraceViewSettings(2));
        } else {
          workspace.m_bSplitted = 0;
        }
      }
    }
  }
  // 3.
  m_bPaneSync = workspace.m_bPaneSync;
  // Acts as if the frame had just been activated, so the menu, its changing parts and the event
  // bar's button follow the mode in force now.
  OnUpdateFrameMenu(TRUE, this, nullptr);
}

// The counterpart of ApplyWorkspace, with the same numbering: settings 1 belong to the first pane,
// settings 2 to the second. An unsplit frame returns early and leaves the relative size and the
// second settings as they were.
void CTraceFrame::FillWorkspace(CWorkspace& workspace) {
  CSigApp* app = GetSigApp();
  workspace.m_nMode = static_cast<UINT>(app ? app->GetCurrentMode() : 0);
  workspace.m_bPaneSync = m_bPaneSync;
  workspace.m_bSplitted = CBaseSplitterWndEx::IsSplitted();
  workspace.m_nSplitRowCount = static_cast<UINT>(m_wndSplitter.GetRowCount());
  if (CTraceView* view = GetPaneView(0, 0, 178)) view->CaptureWorkspaceSettings(&workspace.GetTraceViewSettings(1));
  if (!workspace.m_bSplitted) return;
  // Side by side the first pane's share of the width, in rows of the height.
  CRect client;
  GetClientRect(&client);
  const bool columns = m_wndSplitter.GetRowCount() < 2;
  CRect first;
  if (CWnd* pane = m_wndSplitter.GetPane(0, 0)) pane->GetWindowRect(&first);
  const int size = columns ? first.Width() : first.Height();
  const int whole = columns ? client.Width() : client.Height();
  // A first pane 250 wide in a client area of 1000 is stored as 0.25, so the split keeps its
  // proportion in a window of another size. The test for zero avoids a division by zero.
  workspace.m_fPanel1RelSize = whole > 0 ? static_cast<float>(size) / static_cast<float>(whole) : 1.0f;
  if (CTraceView* second = columns ? GetPaneView(0, 1, 178) : GetPaneView(1, 0, 178)) {
    second->CaptureWorkspaceSettings(&workspace.GetTraceViewSettings(2));
  }
}

// The check mark shows the flag even without a split; the entry is then only disabled, and the
// flag is kept for the next split.
void CTraceFrame::OnUpdatePaneSync(CCmdUI* pCmdUI) {
  pCmdUI->SetCheck(m_bPaneSync ? 1 : 0);
  pCmdUI->Enable(m_wndSplitter.GetRowCount() > 1 || m_wndSplitter.GetColumnCount() > 1);
}

void CTraceFrame::OnUpdateRemoveSplit(CCmdUI* pCmdUI) { pCmdUI->Enable(CBaseSplitterWndEx::IsSplitted()); }

// Left empty on purpose: the framework disables a menu entry or button for which it finds no
// handler, so the mere presence of this one keeps them enabled.
void CTraceFrame::OnAbsorbedCommand() {}

// ---- The document's dialog bars ----------------------------------------------------------------------

namespace {

// A bar that is null, has no window, is hidden or floats takes no room at the frame's edge and
// counts as not docked.
bool IsShownDockedBar(CControlBar* bar) {
  return bar && bar->GetSafeHwnd() && bar->IsVisible() && !bar->IsFloating();
}

// In screen coordinates, as are the rectangles passed to DockControlBar.
CRect BarRect(CWnd* bar) {
  CRect rect;
  bar->GetWindowRect(&rect);
  return rect;
}


}  // namespace

// The rectangle for docking mainly settles which bar stands above the other; the closing
// RecalcLayout then works out the final places from that order.
void CTraceFrame::PlaceDialogBar(CControlBar* bar, BOOL floating, BOOL keepWidth) {
  auto* doc = dynamic_cast<CSigDoc*>(m_pDocument);
  CControlBar* eventsBar = doc ? doc->GetEventsBar() : nullptr;
  CControlBar* montageBar = doc ? doc->GetMontageBar() : nullptr;
  if (bar == nullptr || (bar != eventsBar && bar != montageBar)) {
    KvtDumpStack();
    KvtAssert(nullptr, "TRACEFM", 1071);
    return;
  }
  // The document cannot be null here: the bar is not null and equals one of the document's two
  // bars, and both are null without a document.
  const CDlgBarsSettings& settings = *doc->GetBarsSettings();
  if (floating) {
    CPoint at;
    if (bar == montageBar) {
      at = CPoint(doc->GetDisplayMtgDlgInfo()->GetFloatingX(), doc->GetDisplayMtgDlgInfo()->GetFloatingY());
    } else {
      at = doc->GetEventsBarFloatingPoint();
    }
    ShowControlBar(bar, TRUE, FALSE);
    FloatControlBar(bar, at, CBRS_ALIGN_TOP);
    return;
  }
  if (!keepWidth) {
    if (bar == montageBar)
      static_cast<CDisplayMtgDlg*>(bar)->m_nDockedSize = settings.m_nDockedWidth;
    else
      doc->SetEventsBarDockedWidth(settings.m_nDockedWidth);
  }
  CControlBar* other = bar == eventsBar ? montageBar : eventsBar;
  if (IsShownDockedBar(other)) {
    CRect rect = BarRect(other);
    if (bar == eventsBar) {
      // One pixel is enough to set the order, because RecalcLayout compares the top edges: +1 puts
      // the events bar below the montage bar, -1 above it.
      rect.OffsetRect(0, settings.m_bMtgDlgOnTop ? 1 : -1);
    } else {
      const int side = keepWidth ? rect.Width() : settings.m_nDockedWidth;
      if (settings.m_bMtgDlgOnTop) {
        rect.top -= 1;
        rect.bottom = rect.top + side;
      } else {
        // Places the montage bar low in the frame so that it is taken as the lower one. With a
        // side of 250 the bottom lies 200 below the frame's edge and the top 50 above it.
        rect.bottom = BarRect(this).bottom + side * 8 / 10;
        rect.top = rect.bottom - side;
      }
      rect.right = rect.left + side;
    }
    DockControlBar(bar, AFX_IDW_DOCKBAR_RIGHT, &rect);
  } else {
    DockControlBar(bar, AFX_IDW_DOCKBAR_RIGHT);
  }
  ShowControlBar(bar, TRUE, FALSE);
  RecalcLayout();
}

// Places the docked bars itself and then lets the base lay out the rest. A single bar is only
// moved to the right edge; two bars also share the client height, where the montage bar keeps its
// height and the events bar takes what is left.
void CTraceFrame::RecalcLayout(BOOL bNotify) {
  auto* doc = dynamic_cast<CSigDoc*>(m_pDocument);
  CControlBar* eventsBar = doc ? doc->GetEventsBar() : nullptr;
  CControlBar* montageBar = doc ? doc->GetMontageBar() : nullptr;
  const bool events = IsShownDockedBar(eventsBar);
  const bool montage = IsShownDockedBar(montageBar);
  // A call that arrives while the bars are being docked goes straight to the base, so docking
  // cannot start another round of this method.
  if (m_bInBarLayout || (!events && !montage)) {
    CMDIChildWnd::RecalcLayout(bNotify);
    return;
  }
  m_bInBarLayout = TRUE;
  CRect client;
  GetClientRect(&client);
  // The bar rectangles are in screen coordinates, so the client area has to be converted before
  // they are compared.
  ClientToScreen(&client);
  CRect eventsRect;
  CRect montageRect;
  if (events) {
    eventsRect = BarRect(eventsBar);
    // Shifts the bar without changing its width: with the client's right edge at 1200 and the
    // bar's at 1195 it moves 5 to the right.
    eventsRect.OffsetRect(client.right - eventsRect.right, 0);
  }
  if (montage) {
    montageRect = BarRect(montageBar);
    montageRect.OffsetRect(client.right - montageRect.right, 0);
  }
  if (events && montage) {
    const int montageHeight = montageRect.Height();
    // With the client from 100 to 900 and a montage bar 300 high, the events bar above gets 100 to
    // 598 and the montage bar 599 to 899. In the other order the montage bar gets 100 to 400 and
    // the events bar 401 to 899.
    if (eventsRect.top < montageRect.top) {
      eventsRect.top = client.top;
      eventsRect.bottom = client.bottom - montageHeight - 2;
      montageRect.top = eventsRect.bottom + 1;
      montageRect.bottom = client.bottom - 1;
    } else {
      montageRect.top = client.top;
      montageRect.bottom = client.top + montageHeight;
      eventsRect.top = montageRect.bottom + 1;
      eventsRect.bottom = client.bottom - 1;
    }
  }
  if (events) DockControlBar(eventsBar, AFX_IDW_DOCKBAR_RIGHT, &eventsRect);
  if (montage) DockControlBar(montageBar, AFX_IDW_DOCKBAR_RIGHT, &montageRect);
  CMDIChildWnd::RecalcLayout(bNotify);
  // Each bar is docked once more at the rectangle worked out above, with a layout of its own after
  // it. The rectangles are not read again from the windows, so the first layout cannot shift them.
  if (events && montage) {
    DockControlBar(eventsBar, AFX_IDW_DOCKBAR_RIGHT, &eventsRect);
    CMDIChildWnd::RecalcLayout(bNotify);
    DockControlBar(montageBar, AFX_IDW_DOCKBAR_RIGHT, &montageRect);
    CMDIChildWnd::RecalcLayout(bNotify);
  }
  m_bInBarLayout = FALSE;
}

// Cancelling leaves everything as it was, the ini file included. A new interval is taken over only
// when saving is on after the dialog; otherwise the main frame's old one stays and is what gets
// written.
void CTraceFrame::OnAutoSave() {
  // The active view's commands: start and stop its automatic saving.
  constexpr UINT kStartAutoSave = 1625, kStopAutoSave = 1626;
  CMainFrame* main = GetMainFrameWnd();
  if (!main) return;
  const BOOL wasOn = main->IsAutoSaveOn();
  CAutoSaveDlg dialog(wasOn, main->GetAutoSaveInterval(), this);
  if (dialog.DoModal() != IDOK) return;
  const BOOL on = dialog.IsOn() ? TRUE : FALSE;
  if (on != wasOn) {
    if (on) {
      // The interval is stored before the start command goes out. SendMessage returns only after
      // the command has been handled, so a view reading the interval at its start finds the new
      // value.
      main->SetAutoSaveInterval(dialog.GetInterval());
      SendMessage(WM_COMMAND, kStartAutoSave);
    } else {
      SendMessage(WM_COMMAND, kStopAutoSave);
    }
    main->SetAutoSaveOn(on);
  } else if (on && dialog.GetInterval() != main->GetAutoSaveInterval()) {
    main->SetAutoSaveInterval(dialog.GetInterval());
    // Saving is already running here, so it is stopped and started again for the changed interval
    // to take effect.
    SendMessage(WM_COMMAND, kStopAutoSave);
    SendMessage(WM_COMMAND, kStartAutoSave);
  }
  CFileProfile ini;
  if (ini.Open(CAppCfg::ProgramIniPath(), FALSE)) {
    ini.Write("Auto Save", "Is Checked", on ? 1 : 0);
    ini.Write("Auto Save", "Interval Time", static_cast<int>(main->GetAutoSaveInterval()));
    ini.Close();
  }
}
