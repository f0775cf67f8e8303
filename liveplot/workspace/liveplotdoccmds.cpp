// The trend document's commands: the message map of its menu, toolbar and context-menu commands with their
// update handlers, the graph commands inside the refresh protocol, the time axis, the refresh of a stored
// recording's trends and the catalogue report with its picture.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "bedrock/userroot.h"
#include "commons/commonsutil.h"
#include "commons/datetime.h"
#include "commons/extdirw.h"
#include "liveplot/dialogs/dlgworkspace.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/shell/mainfrm.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/liveplotview.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/base/filesystem.h"
#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/menu.h"
#include "platform/ui/metafile.h"
#include "platform/ui/printing.h"
#include "platform/ui/window.h"
#include "prompter/kvmsgbox.h"
#include "wavestore/files/sigfile.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr UINT kCmdsCaption = 61473;
constexpr UINT kCmdsRefreshQuestion = 61540;
constexpr UINT kCmdsReportNoCatalogue = 61529;
constexpr UINT kCmdsReportNotRegistered = 61530;
constexpr LPARAM kCmdsHintGraphs = 3;
constexpr int kCmdsFirstTick = 5;
// The first graph of the graph menu; one command for each of the 30 graphs a workspace shows.
constexpr UINT kCmdsFirstGraph = 1001;
// The sum of both kinds of places less one, so 30 places give the ids 1001 to 1030. The range has
// to end below 2000, where the ids of the saved workspaces begin.
constexpr UINT kCmdsLastGraph = kCmdsFirstGraph + CLPWorkspace::kDigitalPlaces + CLPWorkspace::kTrendPlaces - 1;
// The saved workspaces of the workspace menu, and the default workspace's entry.
constexpr UINT kCmdsFirstWorkspace = 2000;
constexpr UINT kCmdsLastWorkspace = 2029;
constexpr UINT kCmdsDefaultWorkspace = 32954;
constexpr UINT kCmdsDefaultName = 61491;
// The date and the time of a report's range.
constexpr UINT kCmdsDateForm = 16;
constexpr UINT kCmdsTimeForm = 2;

// A local name for the map below, where the id stands as a range of one: OnTimeScale takes the
// command id as its argument, which ON_COMMAND would not hand it.
constexpr UINT kCmdsFitToWindow = CLivePlotDoc::kFitToWindow;

// Joins date and time with a comma and no blank, which is the form OnCreateReport passes for both
// ends of a marked section.
CString RangeText(const CSDateTime& time) {
  CString text = time.AsString(kCmdsDateForm);
  text += ",";
  text += time.AsString(kCmdsTimeForm);
  return text;
}

// True for a folder as well as for a file; WriteReportPicture asks it about both.
bool Exists(const CString& path) { return ::GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

BEGIN_MESSAGE_MAP(CLivePlotDoc, CDocument)
  ON_COMMAND(32959, OnFileClose)
  ON_COMMAND(32949, OnExportData)
  ON_UPDATE_COMMAND_UI(32949, OnUpdateExportData)
  ON_COMMAND(32950, OnCreateReport)
  ON_COMMAND(32817, OnRecordedTime)
  ON_UPDATE_COMMAND_UI(32817, OnUpdateRecordedTime)
  ON_COMMAND(32818, OnElapsedTime)
  ON_UPDATE_COMMAND_UI(32818, OnUpdateElapsedTime)
  ON_COMMAND(32966, OnStandardPlacement)
  ON_UPDATE_COMMAND_UI(32966, OnUpdateStandardPlacement)
  ON_COMMAND(32962, OnSaveGraphList)
  ON_UPDATE_COMMAND_UI(32962, OnUpdateSaveGraphList)
  ON_COMMAND(32782, OnAddRemoveGraphs)
  ON_UPDATE_COMMAND_UI(32782, OnUpdateAddRemoveGraphs)
  ON_COMMAND(32810, OnSelectGraphs)
  ON_UPDATE_COMMAND_UI(32810, OnUpdateSelectGraphs)
  ON_COMMAND(32783, OnEditYScales)
  ON_UPDATE_COMMAND_UI(32783, OnUpdateEditYScales)
  ON_COMMAND(32983, OnEditAlarms)
  ON_UPDATE_COMMAND_UI(32983, OnUpdateEditAlarms)
  ON_COMMAND(32891, OnEditColors)
  ON_UPDATE_COMMAND_UI(32891, OnUpdateEditColors)
  ON_COMMAND(32993, OnEditDigitalFlash)
  ON_UPDATE_COMMAND_UI(32993, OnUpdateEditDigitalFlash)
  ON_COMMAND_RANGE(kCmdsFirstGraph, kCmdsLastGraph, OnSelectGraph)
  ON_UPDATE_COMMAND_UI_RANGE(kCmdsFirstGraph, kCmdsLastGraph, OnUpdateSelectGraph)
  ON_COMMAND(32960, OnRefreshTrends)
  ON_UPDATE_COMMAND_UI(32960, OnUpdateRefreshTrends)
  ON_COMMAND(32987, OnEditColorScale)
  ON_UPDATE_COMMAND_UI(32987, OnUpdateEditColorScale)
  ON_COMMAND_RANGE(32795, 32798, OnTimeScale)
  ON_UPDATE_COMMAND_UI_RANGE(32795, 32798, OnUpdateTimeScale)
  ON_COMMAND_RANGE(32811, 32816, OnTimeScale)
  ON_UPDATE_COMMAND_UI_RANGE(32811, 32816, OnUpdateTimeScale)
  ON_COMMAND_RANGE(kCmdsFitToWindow, kCmdsFitToWindow, OnTimeScale)
  ON_UPDATE_COMMAND_UI(kCmdsFitToWindow, OnUpdateTimeScale)
  ON_COMMAND(32791, OnCursorTool)
  ON_UPDATE_COMMAND_UI(32791, OnUpdateTool)
  ON_COMMAND(32792, OnSectionTool)
  ON_UPDATE_COMMAND_UI(32792, OnUpdateTool)
  ON_COMMAND(32793, OnClearSection)
  ON_UPDATE_COMMAND_UI(32793, OnUpdateClearSection)
  ON_COMMAND(32965, OnMoveResizeTool)
  ON_UPDATE_COMMAND_UI(32965, OnUpdateTool)
  ON_COMMAND(32843, OnZoomInSelected)
  ON_UPDATE_COMMAND_UI(32843, OnUpdateZoomSelected)
  ON_COMMAND(32844, OnZoomOutSelected)
  ON_UPDATE_COMMAND_UI(32844, OnUpdateZoomSelected)
  ON_COMMAND(32840, OnEditSelectedYScale)
  ON_UPDATE_COMMAND_UI(32840, OnUpdateZoomSelected)
  ON_COMMAND(32892, OnEditSelectedColor)
  ON_UPDATE_COMMAND_UI(32892, OnUpdateEditSelectedColor)
  ON_COMMAND_RANGE(kCmdsFirstWorkspace, kCmdsLastWorkspace, OnSelectWorkspace)
  ON_UPDATE_COMMAND_UI_RANGE(kCmdsFirstWorkspace, kCmdsLastWorkspace, OnUpdateSelectWorkspace)
  ON_COMMAND(kCmdsDefaultWorkspace, OnDefaultWorkspace)
  ON_UPDATE_COMMAND_UI(kCmdsDefaultWorkspace, OnUpdateDefaultWorkspace)
  ON_COMMAND(32823, OnSaveWorkspace)
  ON_COMMAND(32961, OnSaveWorkspaceAs)
  ON_COMMAND(32956, OnDeleteWorkspace)
  ON_COMMAND(32957, OnRenameWorkspace)
  ON_COMMAND(33002, OnCloseWorkspace)
  ON_UPDATE_COMMAND_UI(32956, OnUpdateNamedWorkspace)
  ON_UPDATE_COMMAND_UI(32957, OnUpdateNamedWorkspace)
  ON_UPDATE_COMMAND_UI(33002, OnUpdateNamedWorkspace)
  ON_UPDATE_COMMAND_UI(57648, OnUpdateNewWindow)
  ON_UPDATE_COMMAND_UI(57650, OnUpdateWindowArrange)
  ON_UPDATE_COMMAND_UI(57651, OnUpdateWindowArrange)
  ON_UPDATE_COMMAND_UI(57649, OnUpdateWindowArrange)
END_MESSAGE_MAP()

// ---- The refresh protocol and the items ------------------------------------------------------------------------

template <class On>
void CLivePlotDoc::EnableItem(CCmdUI* ui, bool off, On on) {
  // The switch-off wins and the workspace is not even asked. Without an active workspace neither
  // branch calls Enable, so the item's state is then left to the framework.
  if (off) {
    ui->Enable(FALSE);
    return;
  }
  if (CLPWorkspace* workspace = GetActiveWorkspace()) ui->Enable(on(*workspace) ? TRUE : FALSE);
}

namespace {

bool Hidden() { return CLivePlotApp::IsWorkspaceHidden() != FALSE; }
bool HiddenOrBrowsing() { return Hidden() || CLivePlotApp::IsBrowseMode(); }
// One graph of either kind is enough. HasModules below counts modules instead, so a workspace can
// pass one test and fail the other.
bool HasGraphs(CLPWorkspace& w) { return w.GetNumDigitalGraphs() > 0 || w.GetNumTrendGraphs() > 0; }
bool HasTrendGraphs(CLPWorkspace& w) { return w.GetNumTrendGraphs() > 0; }
bool HasModules(CLPWorkspace& w) { return w.GetNumModules() != 0; }

}  // namespace

void CLivePlotDoc::StartAutoRefreshTimer(int milliseconds) {
  // The timer belongs to the first view, so a document without a view gets none and no error is
  // raised.
  if (CLivePlotView* view = GetFirstView()) view->SetAutoRefreshTimer(milliseconds);
}

// ---- Documents and files ---------------------------------------------------------------------------------------

void CLivePlotDoc::OnFileClose() {
  auto* main = dynamic_cast<CMDIFrameWnd*>(MainFrameOfViews());
  // The message goes to the active child of the main frame, which is looked up and not taken from
  // this document. SendMessage returns only after the close has run, which can destroy the
  // document with its last frame, so no member may be touched after it.
  if (CMDIChildWnd* child = main ? main->MDIGetActive() : nullptr) child->SendMessage(WM_CLOSE);
}

void CLivePlotDoc::OnExportData() {
  Bracketed([this] {
    if (CLPWorkspace* workspace = GetActiveWorkspace()) workspace->ExportText();
  });
}

void CLivePlotDoc::OnUpdateExportData(CCmdUI* ui) { EnableItem(ui, HiddenOrBrowsing(), HasGraphs); }

void CLivePlotDoc::OnSaveGraphList() {
  CLPWorkspace* workspace = GetActiveWorkspace();
  // The rights are asked only when there is a workspace to save, and before the dialog, so nobody
  // types a name in vain.
  if (!workspace || !CLivePlotApp::CheckGraphListRights()) return;
  CDlgWorkspaceSaveGraphList dialog(nullptr, GetGraphListFolder(), m_strActiveWorkspace);
  if (dialog.DoModal() != IDOK) return;
  try {
    workspace->SaveGraphList(dialog.GetName());
  } catch (CException* e) {
    // The list stays as it was stored; the person is told why.
    char text[512] = {};
    e->GetErrorMessage(text, sizeof text);
    // The text is copied out first, because Delete frees the exception together with its message.
    e->Delete();
    CWnd* main = AfxGetMainWnd();
    KvMsgBox(main ? main->m_hWnd : nullptr, text, KvtLoadString(kCmdsCaption), MB_OK | MB_ICONSTOP);
  }
}

void CLivePlotDoc::OnUpdateSaveGraphList(CCmdUI* ui) { EnableItem(ui, HiddenOrBrowsing(), HasModules); }

// ---- Graph lists and single graphs -------------------------------------------------------------------------------

void CLivePlotDoc::OnAddRemoveGraphs() {
  // In state 2 of the file manager the command ends silently, before the refresh protocol is
  // entered. A document without a manager goes on.
  if (m_pSigFileManager && m_pSigFileManager->GetState() == 2) return;
  Bracketed([this] {
    CLPWorkspace* workspace = GetActiveWorkspace();
    // The views are told only when the edit reports a change, and still inside the bracket, so a
    // cancelled dialog causes no redraw from here.
    if (workspace && workspace->EditGraphList()) NotifyViews(nullptr, kCmdsHintGraphs, nullptr);
  });
}

void CLivePlotDoc::OnUpdateAddRemoveGraphs(CCmdUI* ui) {
  // This handler only switches off and asks for no modules, unlike the one of OnSelectGraphs: a
  // workspace that is still empty must be able to receive its first graphs.
  if (HiddenOrBrowsing()) ui->Enable(FALSE);
}

void CLivePlotDoc::OnSelectGraphs() {
  if (m_pSigFileManager && m_pSigFileManager->GetState() == 2) return;
  Bracketed([this] {
    CLPWorkspace* workspace = GetActiveWorkspace();
    if (workspace && workspace->SelectGraphs()) NotifyViews(nullptr, kCmdsHintGraphs, nullptr);
  });
}

void CLivePlotDoc::OnUpdateSelectGraphs(CCmdUI* ui) { EnableItem(ui, HiddenOrBrowsing(), HasModules); }

void CLivePlotDoc::InsertGraph(BOOL digital, int x, int y, const CString& name) {
  Bracketed([&] {
    if (CLPWorkspace* workspace = GetActiveWorkspace()) workspace->InsertGraph(digital, x, y, name);
  });
}

void CLivePlotDoc::RemoveGraph(const CString& name) {
  Bracketed([&] {
    if (CLPWorkspace* workspace = GetActiveWorkspace()) workspace->RemoveGraph(name);
  });
}

void CLivePlotDoc::OnEditYScales() {
  CLPWorkspace* workspace = GetActiveWorkspace();
  // The scale, alarm, colour and flash editors run outside Bracketed, unlike the commands that
  // change the graph list. They share one pattern: the views hear of it only when the editor
  // reports a change.
  if (workspace && workspace->EditYScales()) NotifyViews(nullptr, kCmdsHintGraphs, nullptr);
}

void CLivePlotDoc::OnUpdateEditYScales(CCmdUI* ui) { EnableItem(ui, Hidden(), HasModules); }

void CLivePlotDoc::OnEditAlarms() {
  CLPWorkspace* workspace = GetActiveWorkspace();
  if (workspace && workspace->EditAlarms()) NotifyViews(nullptr, kCmdsHintGraphs, nullptr);
}

void CLivePlotDoc::OnUpdateEditAlarms(CCmdUI* ui) {
  EnableItem(ui, Hidden(), [this](CLPWorkspace& w) {
    // Two conditions must hold: observer or live mode, and at least one alarmed graph. In a stored
    // recording outside observer mode the item stays off however many alarms are set.
    return (CLivePlotApp::IsObserverMode() || m_bLiveMode) && w.CountAlarmedGraphs() != 0;
  });
}

void CLivePlotDoc::OnEditColors() {
  CLPWorkspace* workspace = GetActiveWorkspace();
  if (workspace && workspace->EditColors()) NotifyViews(nullptr, kCmdsHintGraphs, nullptr);
}

void CLivePlotDoc::OnUpdateEditColors(CCmdUI* ui) { EnableItem(ui, Hidden(), HasModules); }

void CLivePlotDoc::OnEditDigitalFlash() {
  CLPWorkspace* workspace = GetActiveWorkspace();
  if (workspace && workspace->EditDigitalFlash()) NotifyViews(nullptr, kCmdsHintGraphs, nullptr);
}

void CLivePlotDoc::OnUpdateEditDigitalFlash(CCmdUI* ui) {
  EnableItem(ui, Hidden(), [this](CLPWorkspace& w) {
    return (CLivePlotApp::IsObserverMode() || m_bLiveMode) && w.GetNumDigitalGraphs() > 0;
  });
}

void CLivePlotDoc::OnEditColorScale() {
  CLPWorkspace* workspace = GetActiveWorkspace();
  if (workspace && workspace->EditColorScale()) NotifyViews(nullptr, kCmdsHintGraphs, nullptr);
}

void CLivePlotDoc::OnUpdateEditColorScale(CCmdUI* ui) {
  EnableItem(ui, Hidden(), [](CLPWorkspace& w) { return w.GetNumCDSAModules() != 0; });
}

void CLivePlotDoc::OnSelectGraph(UINT id) {
  CLPWorkspace* workspace = GetActiveWorkspace();
  if (!workspace) return;
  // Turns the command id into a zero-based index: 1001 gives 0 and 1030 gives 29. The message map
  // lets no id below the first one in, so the unsigned subtraction cannot wrap.
  workspace->SetSelectedGraph(static_cast<int>(id - kCmdsFirstGraph));
  NotifyViews(nullptr, kCmdsHintGraphs, nullptr);
}

void CLivePlotDoc::OnUpdateSelectGraph(CCmdUI* ui) {
  // Goes the opposite way and adds the first id to the index. With no selection the index is -1,
  // as SetLargeFont sets it, which gives 1000; no item of the range has that id, so none is
  // checked.
  if (CLPWorkspace* workspace = GetActiveWorkspace())
    ui->SetCheck(static_cast<int>(ui->m_nID) == workspace->GetSelectedGraph() + static_cast<int>(kCmdsFirstGraph));
}

void CLivePlotDoc::OnStandardPlacement() {
  CLPWorkspace* workspace = GetActiveWorkspace();
  if (!workspace) return;
  workspace->ApplyDefaultPlacement();
  NotifyViews(nullptr, kCmdsHintGraphs, nullptr);
}

void CLivePlotDoc::OnUpdateStandardPlacement(CCmdUI* ui) { EnableItem(ui, Hidden(), HasGraphs); }

void CLivePlotDoc::OnZoomInSelected() {
  CLPWorkspace* workspace = GetActiveWorkspace();
  if (!workspace) return;
  workspace->ZoomInSelectedY();
  NotifyViews(nullptr, kCmdsHintGraphs, nullptr);
}

void CLivePlotDoc::OnZoomOutSelected() {
  CLPWorkspace* workspace = GetActiveWorkspace();
  if (!workspace) return;
  workspace->ZoomOutSelectedY();
  NotifyViews(nullptr, kCmdsHintGraphs, nullptr);
}

void CLivePlotDoc::OnEditSelectedYScale() {
  CLPWorkspace* workspace = GetActiveWorkspace();
  if (!workspace) return;
  // No result is looked at here, so the views are notified after the edit whatever came of it. The
  // zoom steps and the colour of the selected graph work the same way.
  workspace->EditSelectedYScale();
  NotifyViews(nullptr, kCmdsHintGraphs, nullptr);
}

void CLivePlotDoc::OnUpdateZoomSelected(CCmdUI* ui) {
  // Serves three items, the two zoom steps and the scale editor of the selected graph, so a change
  // of this condition moves all of them together.
  EnableItem(ui, Hidden(), [](CLPWorkspace& w) { return w.CanZoomSelected() != 0; });
}

void CLivePlotDoc::OnEditSelectedColor() {
  CLPWorkspace* workspace = GetActiveWorkspace();
  if (!workspace) return;
  workspace->EditSelectedColor();
  NotifyViews(nullptr, kCmdsHintGraphs, nullptr);
}

void CLivePlotDoc::OnUpdateEditSelectedColor(CCmdUI* ui) {
  EnableItem(ui, Hidden(), [](CLPWorkspace& w) { return w.HasSelectedColor() != 0; });
}

void CLivePlotDoc::OnUpdateNewWindow(CCmdUI* ui) { ui->Enable(CLivePlotApp::IsObserverMode() ? FALSE : TRUE); }

// The empty body has an effect: a handler found in the map ends the routing of the update, so the
// frame's own handler for these window commands is not reached through this document.
void CLivePlotDoc::OnUpdateWindowArrange(CCmdUI*) {}

// ---- Time axis and tools ---------------------------------------------------------------------------------------

void CLivePlotDoc::ApplyTimeMode(int mode) {
  CLPWorkspace* workspace = GetActiveWorkspace();
  if (!workspace) return;
  workspace->SetTimeMode(mode);
  // The mode is read back and not copied from the argument, so the document holds what the
  // workspace really took over.
  m_nTimeMode = workspace->GetTimeMode();
  for (POSITION pos = GetFirstViewPosition(); pos;) {
    CView* view = GetNextView(pos);
    if (!view || !::IsWindow(view->m_hWnd)) continue;
    CRect client;
    view->GetClientRect(&client);
    // Sends each view its present client size again, which runs its size handling under the new
    // time mode although the window has not changed. For 800 by 600 pixels the low word is 800 and
    // the high word 600.
    view->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
  }
}

// The time modes are 1 for recorded and 0 for elapsed time; the check marks of the two update
// handlers rely on the same numbers.
void CLivePlotDoc::OnRecordedTime() { ApplyTimeMode(1); }

void CLivePlotDoc::OnElapsedTime() { ApplyTimeMode(0); }

void CLivePlotDoc::OnUpdateRecordedTime(CCmdUI* ui) {
  if (Hidden()) return ui->Enable(FALSE);
  if (CLPWorkspace* workspace = GetActiveWorkspace()) {
    ui->Enable(HasTrendGraphs(*workspace) ? TRUE : FALSE);
    // The update also refreshes the document's copy of the mode, so the check mark follows a
    // switch to another workspace. Without an active workspace the last known mode decides the
    // mark.
    m_nTimeMode = workspace->GetTimeMode();
  }
  ui->SetCheck(m_nTimeMode == 1 ? 1 : 0);
}

void CLivePlotDoc::OnUpdateElapsedTime(CCmdUI* ui) {
  if (Hidden()) return ui->Enable(FALSE);
  if (CLPWorkspace* workspace = GetActiveWorkspace()) {
    ui->Enable(HasTrendGraphs(*workspace) ? TRUE : FALSE);
    m_nTimeMode = workspace->GetTimeMode();
  }
  ui->SetCheck(m_nTimeMode == 0 ? 1 : 0);
}

float CLivePlotDoc::HoursOfCommand(UINT id) {
  // Looks the id up in the table of time scales. The -1 after the loop means that the id is not in
  // it, which works as long as no table entry holds negative hours.
  for (const TimeScaleCommand& command : kTimeScales)
    if (command.command == id) return command.hours;
  return -1;
}

void CLivePlotDoc::SetTimeScale(float hours) {
  Bracketed([&] {
    if (CLPWorkspace* workspace = GetActiveWorkspace()) workspace->SetTimeScale(hours);
  });
}

void CLivePlotDoc::OnTimeScale(UINT id) {
  const float hours = HoursOfCommand(id);
  // Drops an id the table does not know. Zero passes, so an entry of 0 hours counts as a real
  // scale.
  if (hours >= 0) SetTimeScale(hours);
}

void CLivePlotDoc::OnUpdateTimeScale(CCmdUI* ui) {
  const bool fit = ui->m_nID == kCmdsFitToWindow;
  // Fitting to the window is off in live mode, and this is settled before the workspace is looked
  // up so that it also holds without one. The test is repeated further down, or the Enable there
  // would switch the item on again.
  if (fit && m_bLiveMode) ui->Enable(FALSE);
  CLPWorkspace* workspace = GetActiveWorkspace();
  if (!workspace) return;
  if (!(fit && m_bLiveMode)) ui->Enable(HasTrendGraphs(*workspace) ? TRUE : FALSE);
  // The hours are compared exactly, so a workspace whose scale equals none of the table's values
  // leaves these items unchecked.
  ui->SetCheck(workspace->GetTimeScale() == HoursOfCommand(ui->m_nID) ? 1 : 0);
}

void CLivePlotDoc::OnCursorTool() {
  if (CLPWorkspace* workspace = GetActiveWorkspace()) workspace->ToggleCursorTool();
}

void CLivePlotDoc::OnSectionTool() {
  if (CLPWorkspace* workspace = GetActiveWorkspace()) workspace->ToggleSectionTool();
}

void CLivePlotDoc::OnMoveResizeTool() {
  if (CLPWorkspace* workspace = GetActiveWorkspace()) workspace->ToggleMoveTool();
}

void CLivePlotDoc::OnUpdateTool(CCmdUI* ui) {
  if (Hidden()) return ui->Enable(FALSE);
  CLPWorkspace* workspace = GetActiveWorkspace();
  if (!workspace) return;
  // Maps the three tool commands to the workspace's tool numbers: 32791 to 1, 32792 to 2 and the
  // remaining one, 32965, to 3. MoveObserverCursor depends on the same number 1. A further tool
  // command routed here would be taken for 3 unless it gets its own case.
  const int tool = ui->m_nID == 32791 ? 1 : ui->m_nID == 32792 ? 2 : 3;
  ui->Enable(HasTrendGraphs(*workspace) ? TRUE : FALSE);
  ui->SetCheck(workspace->GetTool() == tool ? 1 : 0);
}

void CLivePlotDoc::OnClearSection() {
  if (CLPWorkspace* workspace = GetActiveWorkspace()) workspace->ClearSection();
}

void CLivePlotDoc::OnUpdateClearSection(CCmdUI* ui) {
  // A section can be cleared only while one is marked and a trend graph is there to show it.
  EnableItem(ui, Hidden(), [](CLPWorkspace& w) { return HasTrendGraphs(w) && w.IsSectionMarked(); });
}

// ---- Refreshing the trends -------------------------------------------------------------------------------------

void CLivePlotDoc::OnRefreshTrends() {
  CLPWorkspace* active = GetActiveWorkspace();
  // In live mode the same command has another meaning: it edits the refresh rate and reads no file
  // again. From here on the document therefore shows a stored recording.
  if (m_bLiveMode) {
    if (active) active->EditRefreshRate();
    return;
  }
  if (!m_bSkipQuestion) {
    CWnd* main = AfxGetMainWnd();
    // The mask keeps only the button part of the answer, so other bits in the result cannot spoil
    // the comparison with KVID_YES.
    const int answer = KvMsgBox(main ? main->m_hWnd : nullptr, KvtLoadString(kCmdsRefreshQuestion),
                                KvtLoadString(kCmdsCaption), MB_YESNO | MB_ICONEXCLAMATION) & KVID_BUTTONMASK;
    if (answer != KVID_YES) return;
  }
  // The permission to skip the question holds for one refresh; left set, it would also silence the
  // question of the next refresh the user asks for.
  m_bSkipQuestion = FALSE;
  // Unchanged files end the command here, before the refresh is interrupted for nothing.
  if (!m_pSigFileManager || m_pSigFileManager->CheckFilesChanged() == 0) return;
  Bracketed([this] {
    // Only a result of 1 leads on to the calculation. Any other leaves the trends of the
    // workspaces as they were.
    if (m_pSigFileManager->Open(m_bLiveMode, m_strSigFilePath, TRUE) != 1) return;
    // Every workspace of the document is recalculated, not just the active one, since they all
    // draw on the file just opened again. GetNext moves the position on, so the loop needs no step
    // of its own.
    for (POSITION pos = m_workspaces.GetHeadPosition(); pos;) m_workspaces.GetNext(pos)->RecalculateTrends();
  });
}

void CLivePlotDoc::OnUpdateRefreshTrends(CCmdUI* ui) {
  // A stored recording can be refreshed without a graph; in live mode, where the command edits the
  // rate, at least one graph is required.
  EnableItem(ui, HiddenOrBrowsing(), [this](CLPWorkspace& w) { return !m_bLiveMode || HasGraphs(w); });
}

void CLivePlotDoc::OnAutoRefresh() {
  // A nonzero result gives up this automatic refresh. Otherwise the flag below spares the question
  // and OnRefreshTrends does the rest, including the test for changed files.
  if (CLivePlotApp::CloseModalWindows(FALSE)) return;
  m_bSkipQuestion = TRUE;
  OnRefreshTrends();
}

// ---- Workspaces ------------------------------------------------------------------------------------------------

BOOL CLivePlotDoc::IsDefaultWorkspaceActive() const {
  // The default workspace is known by its name alone, as the resource text gives it. Once
  // PrepareShownDefault has given it the temporary name, it no longer counts as the default.
  return m_strActiveWorkspace == KvtLoadString(kCmdsDefaultName) ? TRUE : FALSE;
}

void CLivePlotDoc::OnUpdateSelectWorkspace(CCmdUI* ui) {
  CString text;
  // The id does not tell which workspace an entry stands for, so the entry's text is compared with
  // the active name. It has to match exactly: an added mnemonic or shortcut text would lose the
  // check mark. An item without a menu, such as a toolbar button, is passed over.
  if (ui->m_pMenu && ui->m_pMenu->GetMenuString(ui->m_nIndex, text, MF_BYPOSITION) >= 0)
    ui->SetCheck(text == m_strActiveWorkspace ? 1 : 0);
}

void CLivePlotDoc::OnUpdateDefaultWorkspace(CCmdUI* ui) { ui->SetCheck(IsDefaultWorkspaceActive() ? 1 : 0); }

// Shared by delete, rename and close, which are refused for the default workspace.
void CLivePlotDoc::OnUpdateNamedWorkspace(CCmdUI* ui) { ui->Enable(IsDefaultWorkspaceActive() ? FALSE : TRUE); }

// ---- Menus -----------------------------------------------------------------------------------------------------

CMenu* CLivePlotDoc::FindMenuWithCommand(CMenu* menu, UINT id) {
  // The handle is tested before the count is taken: GetMenuItemCount gives -1 for an invalid menu,
  // and as an unsigned number that would send the loop through some four billion positions.
  if (!menu || !::IsMenu(menu->GetSafeHmenu())) return nullptr;
  const UINT count = menu->GetMenuItemCount();
  for (UINT position = 0; position < count; ++position) {
    // Searches depth first and returns the menu that directly holds the command, not the one the
    // search began with. An entry with a submenu has no command id of its own, so only the others
    // are compared.
    if (CMenu* sub = menu->GetSubMenu(static_cast<int>(position))) {
      if (CMenu* found = FindMenuWithCommand(sub, id)) return found;
    } else if (menu->GetMenuItemID(static_cast<int>(position)) == id) {
      return menu;
    }
  }
  return nullptr;
}

// ---- The catalogue report --------------------------------------------------------------------------------------

void CLivePlotDoc::OnCreateReport() {
  CSigFile* file = m_pSigFileManager ? m_pSigFileManager->GetSigFile() : nullptr;
  if (!file) return Report(__LINE__);
  file->Flush();
  const CString fileName = file->GetFileName();
  // Filled by GetFileInfo and owned by this method from then on: it is deleted by hand on the
  // failure path and handed to a unique_ptr after the block.
  CFileInfo* info = nullptr;
  {
    // The block ends the life of this catalogue object before the picture is drawn and a second
    // database object writes the report.
    CKorvantaDatabase catalogue;
    if (!catalogue.OpenDb(nullptr, 0, 1, 1)) {
      AfxMessageBox(kCmdsReportNoCatalogue, MB_OK);
      return;
    }
    CString fileId;
    // The file id must be found first, since the next call looks the record up by it. A lookup
    // that succeeds without a record counts as not registered, and deleting a null pointer does
    // nothing.
    if (!catalogue.GetDbFileId(fileName, fileId) || !catalogue.GetFileInfo(fileId, info) || !info) {
      delete info;
      catalogue.Close();
      AfxMessageBox(kCmdsReportNotRegistered, MB_OK);
      return;
    }
    catalogue.Close();
  }
  // Declared ahead of the reporter and so destroyed after it, which keeps the record valid for the
  // whole life of the object that gets its bare pointer.
  const std::unique_ptr<CFileInfo> owned(info);
  CLPWorkspace* workspace = GetActiveWorkspace();
  unsigned int marked = 0;
  CString begin, end;
  // Without a marked section the flag stays 0 and both texts stay empty. The file manager needs no
  // test inside, because the signal file found at the top came from it.
  if (workspace && workspace->IsSectionMarked()) {
    const CSDateTime start = m_pSigFileManager->GetStartTime();
    double from = 0, to = 0;
    workspace->GetSection(&from, &to);
    // The section is held as offsets from the start of the recording, so the start time is added
    // to get dates and times of day.
    begin = RangeText(start + CSTimeSpan(from));
    end = RangeText(start + CSTimeSpan(to));
    marked = 1;
  }
  if (workspace && workspace->GetNumTrendGraphs() > 0) {
    CLivePlotView* view = GetFirstView();
    if (!view) {
      Report(__LINE__);
    } else {
      // Pending painting is carried out first, so the picture is taken from a view that is up to
      // date. The picture's result is not looked at: the report is made even when no picture could
      // be written.
      view->UpdateWindow();
      WriteReportPicture();
    }
  }
  CKorvantaDatabase reporter;
  reporter.CreateReport(owned.get(), marked, begin, end, nullptr);
}

CString CLivePlotDoc::GetReportPictureFolder() {
  CString root;
  if (IsAppRootFolderWritable()) {
    root = KvtGetModuleDir();
  } else {
    char user[MAX_PATH] = {};
    // Without a user root the folder is empty, which WriteReportPicture takes as a sign to write
    // no picture.
    if (!GetUserRootPath(user, sizeof user)) return CString();
    root = user;
  }
  // No separator is put in between, so both sources of the root have to end with a backslash.
  return root + "ReportManager\\Temp";
}

CString CLivePlotDoc::WriteReportPicture() {
  CSigFile* file = m_pSigFileManager ? m_pSigFileManager->GetSigFile() : nullptr;
  CLivePlotView* view = GetFirstView();
  if (!file || !view || !::IsWindow(view->m_hWnd)) {
    Report(__LINE__);
    return CString();
  }
  const CString folder = GetReportPictureFolder();
  if (folder.IsEmpty()) return CString();
  // CreateDirectory makes one level at a time, so the parent comes first: cutting five characters
  // removes "\Temp" and leaves the path ending in "ReportManager". The parent's result is ignored
  // since it may exist already; only a failure for the folder itself ends the method.
  if (!Exists(folder)) {
    ::CreateDirectory(folder.Left(folder.GetLength() - 5), nullptr);
    if (!::CreateDirectory(folder, nullptr)) return CString();
  }
  char name[MAX_PATH] = {};
  char folderName[MAX_PATH] = {};
  if (IsFolderBasedStorage(file->GetFileName(), folderName, sizeof folderName)) {
    CString stored = folderName;
    // Takes the last four characters off the folder's name, so "Night1.abc" becomes "Night1". The
    // lower bound of zero keeps a name shorter than four characters from giving a negative length.
    stored = stored.Left(std::max(0, stored.GetLength() - 4));
    std::snprintf(name, sizeof name, "%s", stored.GetString());
  } else {
    ExtractFName(file->GetFileName(), name, sizeof name);
  }
  CString path;
  path.Format("%s\\%s_SG.emf", folder.GetString(), name);
  // An earlier picture of the same recording goes before the new one is begun, so a failure below
  // does not leave an outdated one under this name.
  if (Exists(path)) ::DeleteFile(path);

  // From here on every way out has to give the device context back, the failure of CreateEnhanced
  // included.
  CDC* reference = view->GetDC();
  if (!reference) return CString();
  // The frame of an enhanced metafile is given in hundredths of a millimetre while the device
  // tells whole millimetres: a width of 520 mm becomes 52000.
  const CRect frame(0, 0, reference->GetDeviceCaps(HORZSIZE) * 100, reference->GetDeviceCaps(VERTSIZE) * 100);
  CMetaFileDC picture;
  const BOOL made = picture.CreateEnhanced(reference, path, &frame, nullptr);
  if (!made) {
    Report(__LINE__);
    view->ReleaseDC(reference);
    return CString();
  }
  // These are pixels, unlike the millimetres of the frame above; they size the white ground and
  // the window extent.
  const int width = reference->GetDeviceCaps(HORZRES);
  const int height = reference->GetDeviceCaps(VERTRES);
  // The view prints on it as on a page of a printer.
  picture.m_bPrinting = TRUE;
  // A metafile starts without a background, so white is painted first. The former brush is
  // selected again afterwards, because the white one is destroyed before the picture and must not
  // still be selected then.
  CBrush white(RGB(255, 255, 255));
  CBrush* old = picture.SelectObject(&white);
  picture.PatBlt(0, 0, width, height, PATCOPY);
  picture.SelectObject(old);
  picture.SetWindowExt(width, height);
  {
    CPrintInfo info;
    // The view's printing start has to run before OnPrint, with the same print information, as in
    // a real print job.
    view->OnBeginPrinting(&picture, &info);
    view->OnPrint(&picture, &info);
  }
  HENHMETAFILE closed = picture.CloseEnhanced();
  // Frees only the handle in memory; the file that CloseEnhanced completed stays on disk for the
  // report.
  if (closed) DeleteEnhMetaFile(closed);
  view->ReleaseDC(reference);
  // The path is given back only when the metafile was closed properly, so an empty text means that
  // there is no usable picture.
  return closed ? path : CString();
}
