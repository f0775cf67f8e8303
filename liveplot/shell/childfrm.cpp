/*
 * Rebuilds the main frame's menu entries and tool bars from the active workspace of this child's
 * document when the child is shown or becomes active. ActivateFrame and OnUpdateFrameMenu are the
 * entry points; the Update methods they call fetch main frame, document and workspace afresh and
 * return when one they need is absent. Menu entries added by one run are deleted at the start of
 * the next, so repeated calls leave a single set. Menu, bar and the workspace's selected index
 * share one numbering: digital graphs first, trend graphs after them.
 */
#include "liveplot/shell/childfrm.h"

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "liveplot/shell/mainfrm.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/base/filesystem.h"
#include "platform/ui/app.h"
#include "workbench/framework/workbenchmodule.h"

IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)

namespace {

// "Standard-Arbeitsbereich".
constexpr UINT kChildStandardWorkspace = 61491;
// The kind of a digital read-out.
constexpr int kChildDigitalKind = 3;

CMainFrame* ChildMainFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

// The main frame for the bars; a main window of another kind is reported.
CMainFrame* BarsMainFrame(int line) {
  // Without a main window the result is null and nothing is reported; only a window that fails the
  // cast is, under the caller's line.
  CWnd* main = AfxGetMainWnd();
  auto* frame = dynamic_cast<CMainFrame*>(main);
  if (main && !frame) {
    KvtDumpStack();
    KvtAssert(nullptr, "ChildFrm", line);
  }
  return frame;
}

}  // namespace

CChildFrame::CChildFrame() = default;

CChildFrame::~CChildFrame() = default;

void CChildFrame::Report(int line) {
  KvtDumpStack();
  KvtAssert(nullptr, "ChildFrm", line);
}

CLivePlotDoc* CChildFrame::TakeDocument() {
  // The member is overwritten even by null, so it does not keep a document from an earlier call.
  m_pDocument = dynamic_cast<CLivePlotDoc*>(GetActiveDocument());
  return m_pDocument;
}

void CChildFrame::ActivateFrame(int nCmdShow) {
  // Asked before the base call, which activates this child: afterwards the child itself could be
  // the answer and the first one would not be maximised.
  CMDIFrameWnd* frame = GetMDIFrame();
  if (!frame) {
    Report(__LINE__);
  } else if (!frame->MDIGetActive()) {
    nCmdShow = SW_SHOWMAXIMIZED;
  }
  CMDIChildWnd::ActivateFrame(nCmdShow);
  EnableBars(TRUE);
  UpdateGraphBar(FALSE);
  UpdateGraphMenu(FALSE);
  UpdateWorkspaceMenu(FALSE);
}

void CChildFrame::OnUpdateFrameMenu(BOOL bActive, CWnd* pActivateWnd, HMENU hMenuAlt) {
  // The base call comes first because it installs the frame's menu; the entries below have to go
  // into that one.
  CMDIChildWnd::OnUpdateFrameMenu(bActive, pActivateWnd, hMenuAlt);
  if (bActive && pActivateWnd == this) {
    UpdateGraphMenu(FALSE);
    UpdateWorkspaceMenu(FALSE);
    UpdateGraphBar(FALSE);
    UpdateCDSBar(FALSE);
  }
  // Outside the condition above, so a stripped frame loses the menu again on deactivation too.
  CMainFrame* main = ChildMainFrame();
  if (main && main->IsStripped()) {
    if (main->GetMenu()) main->SetMenu(nullptr);
    main->SetMaxBoxMark(TRUE);
  }
}

CMenu* CChildFrame::FindPopupOfCommand(CMenu* menu, UINT id) { return CLivePlotDoc::FindMenuWithCommand(menu, id); }

void CChildFrame::UpdateWorkspaceMenu(BOOL redraw) {
  CMainFrame* main = ChildMainFrame();
  if (!main || main->IsStripped()) return;
  CLivePlotDoc* document = TakeDocument();
  if (!document) return;
  const CString active = document->GetActiveWorkspaceName();
  // The popup is found by a command it holds, so the loop below, which deletes up to that command,
  // has a place to stop.
  CMenu* popup = FindPopupOfCommand(main->GetMenu(), kStandardWorkspaceCommand);
  if (!popup) return;
  // The entries of the previous run stand in front of the standard workspace.
  while (popup->GetMenuItemCount() > 0 && popup->GetMenuItemID(0) != kStandardWorkspaceCommand) {
    popup->DeleteMenu(0, MF_BYPOSITION);
  }
  int entries = 0;
  CFileFind finder;
  BOOL more = finder.FindFile(CString(KvtGetUserPath()) + "LivePlot\\Workspace\\Independent\\*.lpw");
  // `more` tells whether another file follows the one just fetched, so the last file is still
  // handled in the pass that sets it false. Skipped names do not count towards the limit.
  while (more && entries < kMaxWorkspaceEntries) {
    more = finder.FindNextFile();
    const CString name = finder.GetFileName();
    if (finder.IsDirectory() || name.IsEmpty() || name[0] == '.') continue;
    const int point = name.Find('.');
    // The name is cut at its first point: "Night.v2.lpw" is listed, and compared with the active
    // name, as "Night".
    const CString text = point < 0 ? name : name.Left(point);
    const UINT command = kFirstWorkspaceCommand + static_cast<UINT>(entries);
    // Inserting at the top reverses the order: files A, B, C read C, B, A in the popup, while A
    // keeps command 2000.
    popup->InsertMenu(0, MF_BYPOSITION | MF_STRING, command, text);
    if (text == active) popup->CheckMenuItem(command, MF_BYCOMMAND | MF_CHECKED);
    ++entries;
  }
  // This item outlives the rebuild, so its mark has to be cleared explicitly; the new entries
  // start unchecked.
  const BOOL standard = active == KvtLoadString(kChildStandardWorkspace);
  popup->CheckMenuItem(kStandardWorkspaceCommand, MF_BYCOMMAND | (standard ? MF_CHECKED : MF_UNCHECKED));
  if (redraw) main->DrawMenuBar();
  document->SetNumSavedWorkspaces(entries);
}

void CChildFrame::UpdateGraphMenu(BOOL redraw) {
  CMainFrame* main = ChildMainFrame();
  if (!main || main->IsStripped()) return;
  CLivePlotDoc* document = TakeDocument();
  CLPWorkspace* workspace = document ? document->GetActiveWorkspace() : nullptr;
  if (!workspace) return;
  CMenu* popup = FindPopupOfCommand(main->GetMenu(), kGraphPopupCommand);
  if (!popup) return;
  while (popup->GetMenuItemCount() > kGraphFixedItems) popup->DeleteMenu(kGraphFixedItems, MF_BYPOSITION);
  const int digital = workspace->GetNumDigitalGraphs();
  const int trend = workspace->GetNumTrendGraphs();
  if (digital == 0 && trend == 0) return;
  popup->InsertMenu(kGraphFixedItems, MF_BYPOSITION | MF_SEPARATOR);
  for (int i = 0; i < digital + trend; ++i) {
    const CString name = i < digital ? workspace->GetDigitalGraphName(i) : workspace->GetTrendGraphName(i - digital);
    // The fixed items hold positions 0 to 11 and the separator 12. With two digital graphs, i = 2
    // is trend graph 0, at position 15 with command 1003.
    popup->InsertMenu(kGraphFixedItems + 1 + static_cast<UINT>(i), MF_BYPOSITION | MF_STRING,
                      kFirstGraphCommand + static_cast<UINT>(i), name);
  }
  const int selected = workspace->GetSelectedGraph();
  // -1 means no selection and leaves all entries unchecked; other values outside the list are
  // reported.
  if (selected < -1 || selected >= digital + trend) {
    Report(__LINE__);
  } else if (selected >= 0) {
    popup->CheckMenuItem(kFirstGraphCommand + static_cast<UINT>(selected), MF_BYCOMMAND | MF_CHECKED);
  }
  if (redraw) main->DrawMenuBar();
}

void CChildFrame::UpdateGraphBar(BOOL) {
  CLivePlotDoc* document = TakeDocument();
  CLPWorkspace* workspace = document ? document->GetActiveWorkspace() : nullptr;
  if (!workspace) return;
  CMainFrame* main = BarsMainFrame(__LINE__);
  if (!main) return;
  CGraphBar* bar = main->GetGraphBar();
  // Emptied before the graphs are counted, so a workspace without graphs leaves an empty list.
  // Without a workspace the old list stays.
  bar->ResetGraphList();
  const int digital = workspace->GetNumDigitalGraphs();
  const int trend = workspace->GetNumTrendGraphs();
  if (digital == 0 && trend == 0) return;
  for (int j = 0; j < digital; ++j) {
    bar->AddGraph(workspace->GetDigitalGraphName(j), CGraphBar::kNoRange, CGraphBar::kNoRange, kChildDigitalKind);
  }
  for (int k = 0; k < trend; ++k) {
    double lower = 0, upper = 0;
    int zoom = 0;
    workspace->GetTrendGraphYRange(k, &lower, &upper, &zoom);
    bar->AddGraph(workspace->GetTrendGraphName(k), lower, upper, workspace->GetTrendGraphType(k));
  }
  const int selected = workspace->GetSelectedGraph();
  if (selected < -1 || selected >= digital + trend) return Report(__LINE__);
  // The bar's rows are one ahead of the workspace's index: no selection (-1) chooses row 0, graph
  // 0 row 1.
  bar->SelectGraph(selected + 1);
}

void CChildFrame::UpdateCDSBar(BOOL) {
  CLivePlotDoc* document = TakeDocument();
  CLPWorkspace* workspace = document ? document->GetActiveWorkspace() : nullptr;
  if (!workspace) return;
  CMainFrame* main = BarsMainFrame(__LINE__);
  if (!main) return;
  main->ShowCDSBar(workspace->GetNumCDSAModules() != 0);
}

void CChildFrame::EnableBars(BOOL enable) {
  CMainFrame* main = BarsMainFrame(__LINE__);
  if (!main) return;
  main->GetGraphBar()->EnableGraphControls(enable);
  main->GetCDSBar()->EnableCDSControls(enable);
}
