/*
 * Draws the frames around a workspace's graphs and turns timers, keys, menu choices and print
 * requests into calls on the document and its active workspace. The view holds little itself: the
 * axis height, the selected graph, the last context menu with its position, and the institute's
 * name for the printed footer. Graph rectangles and counts are fetched from the workspace whenever
 * they are needed. Printing goes from the command through page counting and measuring to one
 * OnPrint call a page. The context menu runs with the document's refresh suspended, from building
 * the menu to carrying out the choice.
 */
#include "liveplot/workspace/liveplotview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/databaseinfo.h"
#include "bedrock/assertion.h"
#include "liveplot/shell/childfrm.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/shell/mainfrm.h"
#include "platform/ui/printdlg.h"
#include "platform/ui/printing.h"
#include "prompter/kvmsgbox.h"
#include "workbench/framework/workbenchmodule.h"
#include "liveplot/modules/module.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/lpworkspace.h"
#include "liveplot/workspace/workspacedialogs.h"
#include "platform/base/exceptions.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/window.h"

// Lets the framework create the view from its run-time class, for which the class must keep a
// constructor without arguments.
IMPLEMENT_DYNCREATE(CLivePlotView, CView)

BEGIN_MESSAGE_MAP(CLivePlotView, CView)
  ON_WM_SIZE()
  ON_WM_KEYDOWN()
  ON_WM_TIMER()
  ON_WM_RBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_MESSAGE(kRefreshCursor, OnRefreshCursor)
  ON_COMMAND(57607, OnPrintCommand)
  ON_UPDATE_COMMAND_UI(57607, OnUpdatePrint)
  ON_COMMAND(32951, OnPrintPreviewCommand)
  ON_UPDATE_COMMAND_UI(32951, OnUpdatePrint)
  ON_COMMAND(32947, OnNextGraph)
  ON_COMMAND(32968, OnLeft)
  ON_COMMAND(32967, OnRight)
  ON_COMMAND(33003, OnNextWindow)
END_MESSAGE_MAP()

namespace {

constexpr COLORREF kViewFrameColour = RGB(180, 180, 180);
constexpr COLORREF kViewSelectionColour = RGB(232, 106, 28);
constexpr UINT kViewCaption = 61473;
constexpr UINT kViewDefaultWorkspace = 61491;
constexpr UINT kViewPrintAll = 41408;
constexpr UINT kViewHeader = 61475;
constexpr UINT kViewRecordedTime = 41410;
constexpr UINT kViewElapsedTime = 41411;
constexpr char kViewNoInstitute[] = "Korvanta";
constexpr UINT kViewAddRemove = 32782;
// The hint values are a contract with whoever notifies the views. The document's workspace
// commands pass 5 from a constant of their own after a save under a name or a rename, so a change
// here has to be made there too.
constexpr LPARAM kViewHintBarsOn = 1;
constexpr LPARAM kViewHintBarsOff = 2;
constexpr LPARAM kViewHintGraphs = 3;
constexpr LPARAM kViewHintWorkspace = 5;
constexpr DWORD kViewBeepTone = 100;
constexpr DWORD kViewBeepLength = 100;

// The context menu: the candidates' first commands, and the entries.
constexpr UINT kViewDigitalCandidates = 10000;
constexpr UINT kViewTrendCandidates = 20000;
// A candidate's command is its block's first command plus its index, so the blocks run from 10000
// to 10099 and from 20000 to 20099. Other commands of the context menu must stay outside them.
constexpr UINT kViewCandidateRange = 100;
enum : UINT {
  // These values come back from TrackPopupMenu as its result and are not sent as WM_COMMAND, which
  // is why the message map has no entries for them.
  kMenuLeft = 1038,
  kMenuRight = 1039,
  kMenuRemove = 1040,
  kMenuYScale = 1041,
  kMenuUp = 1042,
  kMenuDown = 1043,
  kMenuColor = 1045,
  kMenuNoDigital = 1046,
  kMenuNoTrend = 1047,
  kMenuProperty = 1048,
  kMenuFlash = 1049,
};
enum : UINT {
  kTextTimeScale = 41562,
  kTextLeft = 41563,
  kTextRight = 41564,
  kTextRemove = 41565,
  kTextYScale = 41567,
  kTextUp = 41568,
  kTextDown = 41569,
  kTextInsert = 41570,
  kTextNoDigital = 41571,
  kTextNoTrend = 41572,
  kTextColor = 41575,
  kTextProperties = 41582,
  kTextFlash = 32994,
};

// The outline of the rectangle: top left, top right, bottom right, bottom left, back.
void Outline(CDC* dc, const CRect& r) {
  // LineTo leaves out its end point, and the next side begins with it, so the four sides close
  // without a gap. The right and bottom sides lie on r.right and r.bottom themselves.
  dc->MoveTo(r.left, r.top);
  dc->LineTo(r.right, r.top);
  dc->LineTo(r.right, r.bottom);
  dc->LineTo(r.left, r.bottom);
  dc->LineTo(r.left, r.top);
}

}  // namespace

CLivePlotView::CLivePlotView() = default;

CLivePlotView::~CLivePlotView() { DestroyContextMenu(); }

// Gives null while no document is attached or when it is of another class. Callers test for that,
// or have already obtained a workspace, which takes a document.
CLivePlotDoc* CLivePlotView::GetDocument() const { return dynamic_cast<CLivePlotDoc*>(m_pDocument); }

// Only the axis height and the selection are kept; the other arguments are ignored because OnDraw
// asks the modules for their rectangles. The background is erased too, so that frames at former
// positions disappear.
void CLivePlotView::SetLayout(int, int, const int*, const int*, int xAxisHeight, int selectedGraph) {
  m_nXAxisHeight = xAxisHeight;
  m_nSelectedGraph = selectedGraph;
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}


void CLivePlotView::SetRefreshTimer(int milliseconds) {
  // Setting a timer again under the same id replaces the running one, so a second call only
  // changes the interval. The returned id is kept for KillRefreshTimer.
  if (::IsWindow(m_hWnd)) m_nRefreshTimer = SetTimer(CLivePlotDoc::kRefreshTimer, static_cast<UINT>(milliseconds), nullptr);
}

void CLivePlotView::KillRefreshTimer() {
  try {
    if (::IsWindow(m_hWnd)) KillTimer(m_nRefreshTimer);
  } catch (CException* e) {
    e->Delete();
    ::Beep(100, 100);
  }
}

void CLivePlotView::SetAutoRefreshTimer(int milliseconds) {
  // It has an id of its own, so it runs beside the refresh timer and OnTimer can tell the two
  // apart.
  if (::IsWindow(m_hWnd)) SetTimer(CLivePlotDoc::kAutoRefreshTimer, static_cast<UINT>(milliseconds), nullptr);
}

void CLivePlotView::OnTimer(UINT_PTR id) {
  CLivePlotDoc* document = GetDocument();
  if (!document) return;
  // Any id other than the automatic refresh counts as a tick of the refresh timer.
  if (id == CLivePlotDoc::kAutoRefreshTimer)
    document->OnAutoRefresh();
  else
    document->OnRefreshTimer();
}

void CLivePlotView::OnSize(UINT type, int cx, int cy) {
  CView::OnSize(type, cx, cy);
  CLivePlotDoc* document = GetDocument();
  // The graphs are placed anew after the base class has handled the size; without an active
  // workspace there is nothing to arrange.
  if (CLPWorkspace* workspace = document ? document->GetActiveWorkspace() : nullptr) workspace->ArrangeGraphs();
}

void CLivePlotView::OnDraw(CDC* dc) {
  CLivePlotDoc* document = GetDocument();
  CLPWorkspace* workspace = document ? document->GetActiveWorkspace() : nullptr;
  if (!workspace) return;
  const int digital = workspace->GetNumDigitalGraphs();
  const int trend = workspace->GetNumTrendGraphs();
  // Turns a place on the screen into a module index and then into that module's rectangle. A place
  // without a module gives an empty rectangle, for which Outline draws nothing.
  const auto rectOf = [&](int place, bool isDigital) {
    CModule* module = workspace->GetModule(isDigital ? workspace->GetDigitalPlace(place) : workspace->GetTrendPlace(place));
    return module ? CRect(module->GetGraphRect()) : CRect(0, 0, 0, 0);
  };
  CPen frame(PS_SOLID, 0, kViewFrameColour);
  CPen* old = dc->SelectObject(&frame);
  for (int p = 0; p < digital; ++p) Outline(dc, rectOf(p, true));
  if (digital > 0) {
    CRect client;
    GetClientRect(&client);
    // A rule three pixels high closes the digital row over the full client width. With the last
    // read-out's bottom at 100 it fills rows 98, 99 and 100.
    const int bottom = rectOf(digital - 1, true).bottom;
    for (int row = bottom - 2; row <= bottom; ++row) {
      dc->MoveTo(0, row);
      dc->LineTo(client.right, row);
    }
  }
  for (int p = 0; p < trend; ++p) Outline(dc, rectOf(p, false));
  // The former pen goes back before the frame pen is destroyed at the end of the function, since a
  // pen must not be deleted while it is selected.
  dc->SelectObject(old);
  // One index runs over the digital graphs first and the trend graphs after them, and -1 means no
  // selection. With 2 digital and 3 trend graphs the valid values are -1 to 4; anything else is
  // reported and no selection is drawn.
  if (m_nSelectedGraph < -1 || m_nSelectedGraph >= digital + trend) {
    KvtDumpStack();
    KvtAssert(nullptr, "LivePlotView", __LINE__);
    return;
  }
  if (m_nSelectedGraph == -1) return;
  CPen selection(PS_SOLID, 2, kViewSelectionColour);
  old = dc->SelectObject(&selection);
  if (m_nSelectedGraph < digital) {
    // The lower side is drawn two pixels higher than the frame's, so for the last read-out it
    // falls on the top row of the rule and not on its bottom row.
    const CRect r = rectOf(m_nSelectedGraph, true);
    dc->MoveTo(r.left, r.top);
    dc->LineTo(r.right, r.top);
    dc->LineTo(r.right, r.bottom - 2);
    dc->LineTo(r.left, r.bottom - 2);
    dc->LineTo(r.left, r.top);
  } else {
    Outline(dc, rectOf(m_nSelectedGraph - digital, false));
  }
  dc->SelectObject(old);
}

LRESULT CLivePlotView::OnRefreshCursor(WPARAM wait, LPARAM) {
  ::SetCursor(::LoadCursor(nullptr, wait ? IDC_WAIT : IDC_ARROW));
  return 0;
}

CLPWorkspace* CLivePlotView::ActiveWorkspace() const {
  CLivePlotDoc* document = GetDocument();
  return document ? document->GetActiveWorkspace() : nullptr;
}

// ---- Updates and keys --------------------------------------------------------------------------------------------

void CLivePlotView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  CLivePlotDoc* document = GetDocument();
  // The command is posted, not sent, so it is handled only after the initial update has returned.
  // It applies only when the default workspace is the active one.
  if (CLivePlotApp::IsAddRemoveAtStart() && document &&
      document->GetActiveWorkspaceName() == KvtLoadString(kViewDefaultWorkspace))
    PostMessage(WM_COMMAND, kViewAddRemove, 0);
}

void CLivePlotView::OnUpdate(CView*, LPARAM hint, CObject*) {
  CMainFrame* main = CMainFrame::Get();
  auto* child = main ? dynamic_cast<CChildFrame*>(main->MDIGetActive()) : nullptr;
  // In observer and reviewer mode the graph and workspace menus are left alone, while the bars are
  // brought up to date in every mode.
  const BOOL independent = !CLivePlotApp::IsObserverMode() && !CLivePlotApp::IsReviewerMode();
  if (child && (hint == kViewHintBarsOn || hint == kViewHintBarsOff)) {
    child->EnableBars(hint == kViewHintBarsOn ? TRUE : FALSE);
  } else if (child && hint == kViewHintGraphs) {
    if (independent) child->UpdateGraphMenu(TRUE);
    child->UpdateGraphBar(TRUE);
    child->UpdateCDSBar(TRUE);
  } else if (child && hint == kViewHintWorkspace) {
    if (independent) child->UpdateWorkspaceMenu(TRUE);
    child->UpdateCDSBar(TRUE);
  }
  // Every hint ends in a repaint, including unknown ones and those that arrive without an active
  // child frame. The background is not erased.
  if (::IsWindow(m_hWnd)) Invalidate(FALSE);
}

void CLivePlotView::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  // Up and down are dropped before the translation below; tested after it, they would swallow left
  // and right as well. The trend graph therefore receives VK_UP for the left key and VK_DOWN for
  // the right one.
  if (key == VK_UP || key == VK_DOWN) return;
  if (key == VK_LEFT) key = VK_UP;
  if (key == VK_RIGHT) key = VK_DOWN;
  if (CLPWorkspace* workspace = ActiveWorkspace()) workspace->SendKeyToLastTrendGraph(static_cast<int>(key));
  CView::OnKeyDown(key, repeat, flags);
}

void CLivePlotView::OnMouseMove(UINT flags, CPoint point) {
  CLPWorkspace* workspace = ActiveWorkspace();
  if (workspace && workspace->GetTool() == 3) ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
  CView::OnMouseMove(flags, point);
}

void CLivePlotView::OnRButtonDown(UINT flags, CPoint point) {
  CView::OnRButtonDown(flags, point);
  // An empty name asks for the menu of the view as a whole. The graph kind has no effect then,
  // because it is read only for a named graph.
  ShowContextMenu(CString(), point, CLPWorkspace::kReadoutGraph);
}

void CLivePlotView::OnNextGraph() {
  CLivePlotDoc* document = GetDocument();
  CLPWorkspace* workspace = ActiveWorkspace();
  if (!workspace) return;
  const int graphs = workspace->GetNumDigitalGraphs() + workspace->GetNumTrendGraphs();
  // Steps through the graphs and then through no selection: with 3 graphs the values run -1, 0, 1,
  // 2 and back to -1. Without graphs it stays at -1. The workspace is given the same value so that
  // both agree.
  m_nSelectedGraph = m_nSelectedGraph + 1 < graphs ? m_nSelectedGraph + 1 : -1;
  workspace->SetSelectedGraph(m_nSelectedGraph);
  document->NotifyViews(nullptr, kViewHintGraphs, nullptr);
  Invalidate();
}

void CLivePlotView::StepSelected(bool up) {
  CLPWorkspace* workspace = ActiveWorkspace();
  if (!workspace) return;
  // With this tool the command acts like the arrow key and goes through the translation in
  // OnKeyDown.
  if (workspace->GetTool() == 1) return OnKeyDown(up ? VK_LEFT : VK_RIGHT, 1, 0);
  const int digital = workspace->GetNumDigitalGraphs();
  // Only trend graphs are moved here. The comparison also turns away -1, no selection, so the
  // subtraction below cannot give a negative place.
  if (workspace->GetTool() != 3 || m_nSelectedGraph < digital) return;
  workspace->MoveTrendGraphByDrag(workspace->GetTrendGraphName(m_nSelectedGraph - digital), 0, up ? -1 : 1);
  GetDocument()->NotifyViews(nullptr, kViewHintGraphs, nullptr);
  Invalidate();
}

void CLivePlotView::OnLeft() { StepSelected(true); }

void CLivePlotView::OnRight() { StepSelected(false); }

// Ctrl+Tab ends here, so that no frame takes it for the next window.
void CLivePlotView::OnNextWindow() {}

// ---- The context menu --------------------------------------------------------------------------------------------

void CLivePlotView::DestroyContextMenu() {
  if (m_contextMenu.GetSafeHmenu()) m_contextMenu.DestroyMenu();
}

void CLivePlotView::ShowContextMenu(const CString& name, CPoint point, int kind) {
  CLivePlotDoc* document = GetDocument();
  if (!document || CMainFrame::IsICUView() || document->IsStopRequested()) return;
  // Suspending and resuming are paired here, around the whole run, so that each early return in
  // RunContextMenu still leads to the resume.
  document->SuspendRefresh();
  RunContextMenu(name, point, kind);
  document->ResumeRefresh();
}

void CLivePlotView::RunContextMenu(const CString& name, CPoint point, int kind) {
  CLivePlotDoc* document = GetDocument();
  CLPWorkspace* workspace = document->GetActiveWorkspace();
  CRect client;
  GetClientRect(&client);
  // No menu appears when the time axis is higher than the client area: with a client bottom of 40,
  // that is from an axis height of 41.
  if (!workspace || m_nXAxisHeight >= client.bottom + 1) return;
  m_strContextGraph = name;
  const int digital = workspace->GetNumDigitalGraphs();
  const int trend = workspace->GetNumTrendGraphs();
  const bool browse = CLivePlotApp::IsBrowseMode() != FALSE;

  CMenu scales;
  scales.CreatePopupMenu();
  const float scale = workspace->GetTimeScale();
  for (const CLivePlotDoc::TimeScaleCommand& entry : CLivePlotDoc::kTimeScales) {
    UINT flags = MF_STRING;
    // The comparison is exact, so a time scale that equals none of the table's entries leaves them
    // all unchecked.
    if (scale == entry.hours) flags |= MF_CHECKED;
    // Without trend graphs every scale is greyed; fitting to the window is greyed in live mode as
    // well.
    if (trend == 0 || (entry.command == CLivePlotDoc::kFitToWindow && document->IsLiveMode())) flags |= MF_GRAYED;
    scales.AppendMenu(flags, entry.command, KvtLoadString(entry.text));
  }

  CMenu insert;
  insert.CreatePopupMenu();
  int candidates = 0;
  const int* indexes = nullptr;
  // Only the count is used from this call; the names are fetched by index. The index also becomes
  // part of the command, so RunContextCommand depends on the list keeping its order until the
  // choice is made.
  workspace->GetUnplacedDigitalModules(&candidates, &indexes);
  if (candidates == 0) insert.AppendMenu(MF_STRING, kMenuNoDigital, KvtLoadString(kTextNoDigital));
  // Entries beyond the first hundred are left out, because their commands would leave the block.
  // When all digital places are taken the candidates are still listed, but greyed.
  for (int i = 0; i < candidates && i < static_cast<int>(kViewCandidateRange); ++i)
    insert.AppendMenu(MF_STRING | (digital >= CLPWorkspace::kDigitalPlaces ? MF_GRAYED : 0), kViewDigitalCandidates + i,
                      workspace->GetUnplacedDigitalName(i));
  insert.AppendMenu(MF_SEPARATOR);
  workspace->GetUnplacedTrendModules(&candidates, &indexes);
  if (candidates == 0) insert.AppendMenu(MF_STRING, kMenuNoTrend, KvtLoadString(kTextNoTrend));
  for (int i = 0; i < candidates && i < static_cast<int>(kViewCandidateRange); ++i)
    insert.AppendMenu(MF_STRING | (trend >= CLPWorkspace::kTrendPlaces ? MF_GRAYED : 0), kViewTrendCandidates + i,
                      workspace->GetUnplacedTrendName(i));

  // The graph's position v, from 1, over the digital places, then the trend places.
  int v = 0;
  CMenu properties;
  if (!name.IsEmpty()) {
    properties.CreatePopupMenu();
    const CString description = workspace->GetGraphDescription(name);
    // Each line of the description becomes an entry of its own. For "A\nB" the start moves from 0
    // to 2 and then to 4, past the end; a line break at the very end adds no empty entry.
    for (int start = 0; start < description.GetLength();) {
      int end = description.Find('\n', start);
      if (end < 0) end = description.GetLength();
      properties.AppendMenu(MF_STRING, kMenuProperty, description.Mid(start, end - start));
      start = end + 1;
    }
    for (int p = 0; p < digital && v == 0; ++p)
      if (workspace->GetDigitalGraphName(p) == name) v = p + 1;
    // With 2 digital graphs, the second trend graph has p = 1 and gets v = 4; subtracting the
    // digital count later gives its place 2, counted from 1.
    for (int p = 0; p < trend && v == 0; ++p)
      if (workspace->GetTrendGraphName(p) == name) v = digital + p + 1;
    // A name that is in no place gets no menu. The properties menu has not been attached to a
    // parent yet, so it is destroyed here.
    if (v == 0) {
      KvtDumpStack();
      KvtAssert(nullptr, "LivePlotView", __LINE__);
      properties.DestroyMenu();
      return;
    }
  }

  // The menu of the previous call is kept after use and has to go before the member takes a new
  // one.
  DestroyContextMenu();
  m_contextMenu.CreatePopupMenu();
  // Detach gives up the local object's hold on the handle. From then on the submenu belongs to the
  // context menu and is destroyed together with it.
  m_contextMenu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(scales.Detach()), KvtLoadString(kTextTimeScale));
  m_contextMenu.AppendMenu(MF_SEPARATOR);
  if (!name.IsEmpty()) {
    const bool observer = CLivePlotApp::IsObserverMode() != FALSE;
    if (v <= digital) {
      m_contextMenu.AppendMenu(MF_STRING | (v == 1 ? MF_GRAYED : 0), kMenuLeft, KvtLoadString(kTextLeft));
      m_contextMenu.AppendMenu(MF_STRING | (v == digital ? MF_GRAYED : 0), kMenuRight, KvtLoadString(kTextRight));
      m_contextMenu.AppendMenu(MF_STRING | (observer ? MF_GRAYED : 0), kMenuFlash, KvtLoadString(kTextFlash));
    } else {
      const int place = v - digital;
      m_contextMenu.AppendMenu(MF_STRING | (place == 1 ? MF_GRAYED : 0), kMenuUp, KvtLoadString(kTextUp));
      m_contextMenu.AppendMenu(MF_STRING | (place == trend ? MF_GRAYED : 0), kMenuDown, KvtLoadString(kTextDown));
      const bool scalable = kind == CLPWorkspace::kLineGraph || kind == CLPWorkspace::kMaxMinGraph;
      m_contextMenu.AppendMenu(MF_STRING | (scalable ? 0 : MF_GRAYED), kMenuYScale, KvtLoadString(kTextYScale));
    }
    const bool colour = kind != CLPWorkspace::kHypnogramGraph && kind != CLPWorkspace::kColorMapGraph;
    m_contextMenu.AppendMenu(MF_STRING | (colour ? 0 : MF_GRAYED), kMenuColor, KvtLoadString(kTextColor));
    m_contextMenu.AppendMenu(MF_SEPARATOR);
    if (!browse) m_contextMenu.AppendMenu(MF_STRING, kMenuRemove, KvtLoadString(kTextRemove));
  }
  if (!browse) {
    // The whole submenu is greyed only when both kinds are full. If one kind still has room, the
    // submenu opens and just the other kind's candidates are greyed.
    const bool full = digital >= CLPWorkspace::kDigitalPlaces && trend >= CLPWorkspace::kTrendPlaces;
    m_contextMenu.AppendMenu(MF_POPUP | (full ? MF_GRAYED : 0), reinterpret_cast<UINT_PTR>(insert.Detach()),
                             KvtLoadString(kTextInsert));
  } else {
    // In browse mode the submenu is not attached to a parent, so nothing else would destroy its
    // handle.
    insert.DestroyMenu();
  }
  if (!name.IsEmpty()) {
    m_contextMenu.AppendMenu(MF_SEPARATOR);
    m_contextMenu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(properties.Detach()),
                             KvtLoadString(kTextProperties));
  }

  // In the view's coordinates: a trend graph's point lies below its rectangle's top, a read-out's right of
  // its rectangle's left.
  if (!name.IsEmpty()) {
    CModule* module = workspace->FindModuleByName(name);
    const RECT rect = module ? module->GetGraphRect() : RECT{0, 0, 0, 0};
    if (v <= digital)
      point.x += rect.left;
    else
      point.y += rect.top;
  }
  // Kept before the conversion to screen coordinates, because InsertGraph is given the position in
  // the view's coordinates.
  m_contextPosition = point;
  ClientToScreen(&point);
  // The call returns only once the menu has closed, with the chosen command, or with 0 if nothing
  // was chosen.
  const UINT command = static_cast<UINT>(
      m_contextMenu.TrackPopupMenu(TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, point.x, point.y, this));
  RunContextCommand(command, name);
}

void CLivePlotView::RunContextCommand(UINT command, const CString& name) {
  CLivePlotDoc* document = GetDocument();
  // The workspace is asked for again after the menu has closed, and a missing one ends the command
  // like an empty choice.
  CLPWorkspace* workspace = document->GetActiveWorkspace();
  if (!workspace || command == 0) return;
  switch (command) {
    case kMenuLeft:
      return workspace->MoveDigitalGraphUp(name);
    case kMenuRight:
      return workspace->MoveDigitalGraphDown(name);
    case kMenuUp:
      return workspace->MoveTrendGraphUp(name);
    case kMenuDown:
      return workspace->MoveTrendGraphDown(name);
    case kMenuYScale:
      return workspace->EditYScaleByName(name);
    case kMenuFlash:
      return workspace->EditDigitalFlashByName(name);
    case kMenuColor:
      return workspace->EditColorByName(name);
    case kMenuRemove:
      return document->RemoveGraph(name);
    default:
      break;
  }
  if (command >= kViewDigitalCandidates && command < kViewDigitalCandidates + kViewCandidateRange) {
    // The candidate's name is looked up again from the command: in the trend block below, 20003
    // stands for the candidate with index 3.
    const CString candidate = workspace->GetUnplacedDigitalName(static_cast<int>(command - kViewDigitalCandidates));
    return document->InsertGraph(TRUE, m_contextPosition.x, m_contextPosition.y, candidate);
  }
  if (command >= kViewTrendCandidates && command < kViewTrendCandidates + kViewCandidateRange) {
    const CString candidate = workspace->GetUnplacedTrendName(static_cast<int>(command - kViewTrendCandidates));
    return document->InsertGraph(FALSE, m_contextPosition.x, m_contextPosition.y, candidate);
  }
  // What is left is tried as a time scale. A negative result changes nothing, while 0 is passed on
  // as a scale.
  const float hours = CLivePlotDoc::HoursOfCommand(command);
  if (hours >= 0) document->SetTimeScale(hours);
}

// ---- Printing ----------------------------------------------------------------------------------------------------

CString CLivePlotView::CatalogueInstitute() {
  CKorvantaDatabase catalogue;
  if (!catalogue.OpenDb(nullptr, 0, 1, 1)) return kViewNoInstitute;
  const CDatabaseInfo* info = catalogue.GetDatabaseInfo();
  // The name is copied into a string of its own while the catalogue is still open. A catalogue
  // that does not open, or has no information record, gives the fixed name.
  const CString institute = info ? CString(info->GetInstitute()) : CString(kViewNoInstitute);
  catalogue.Close();
  return institute;
}

void CLivePlotView::OnUpdatePrint(CCmdUI* ui) {
  // Print and print preview share this handler. Both are greyed while the workspace is hidden or
  // has no trend graph.
  if (CLivePlotApp::IsWorkspaceHidden()) return ui->Enable(FALSE);
  if (CLPWorkspace* workspace = ActiveWorkspace()) ui->Enable(workspace->GetNumTrendGraphs() > 0 ? TRUE : FALSE);
}

void CLivePlotView::OnPrintCommand() {
  // Read once for the whole job; OnPrint takes the footer's text from this member for each page.
  m_strInstitution = CatalogueInstitute();
  CLPWorkspace* workspace = ActiveWorkspace();
  if (!workspace || workspace->GetNumTrendGraphs() == 0) {
    KvtDumpStack();
    KvtAssert(nullptr, "LivePlotView", __LINE__);
    return;
  }
  // Without a marked section the user has to confirm first, and any answer but OK ends the
  // command. The mask takes the button out of the message box's result.
  if (!workspace->IsSectionMarked()) {
    CWnd* main = AfxGetMainWnd();
    const int answer = KvMsgBox(main ? main->m_hWnd : nullptr, KvtLoadString(kViewPrintAll),
                                KvtLoadString(kViewCaption), MB_OKCANCEL | MB_ICONEXCLAMATION) & KVID_BUTTONMASK;
    if (answer != KVID_OK) return;
  }
  try {
    CView::OnFilePrint();
  } catch (CException* e) {
    e->Delete();
    ::Beep(kViewBeepTone, kViewBeepLength);
  }
}

void CLivePlotView::OnPrintPreviewCommand() {
  m_strInstitution = CatalogueInstitute();
  // The control bars stay hidden for the length of the preview; OnEndPrintPreview shows them
  // again.
  if (CMainFrame* main = CMainFrame::Get()) main->ShowControlBars(FALSE);
  CView::OnFilePrintPreview();
}

void CLivePlotView::OnEndPrintPreview(CDC* dc, CPrintInfo* info, POINT point, CView* view) {
  if (CMainFrame* main = CMainFrame::Get()) main->ShowControlBars(TRUE);
  CView::OnEndPrintPreview(dc, info, point, view);
}

BOOL CLivePlotView::OnPreparePrinting(CPrintInfo* info) {
  if (CLivePlotApp* app = CLivePlotApp::Get()) app->SetLandscapeOnce();
  // The dialog that came with the print information is replaced, so it is deleted first. The new
  // one, registered or plain, belongs to the print information afterwards, hence the release of
  // the unique pointer.
  delete info->m_pPD;
  tagLPPRINTARGS args;
  args.dwFlags = PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE;
  std::unique_ptr<CWsDlgLPPrint> registered = CModuleDialogs::Create<CWsDlgLPPrint>(args);
  info->m_pPD = registered ? registered.release() : new CPrintDialog(args.bPrintSetupOnly, args.dwFlags, args.pParent);
  UINT pages = 1;
  if (CLPWorkspace* workspace = ActiveWorkspace()) {
    const double shown = workspace->GetShownHours() * 3600.0;
    const double seconds = workspace->GetPrintSeconds();
    // A page holds as much time as the screen shows, and a started page counts in full: 20 hours
    // to print at 8 hours shown give 72000 / 28800 = 2.5, so 3 pages. There is at least one page,
    // also when the shown span is 0.
    if (shown > 0) pages = static_cast<UINT>(std::max(1.0, std::ceil(seconds / shown)));
  }
  // The page range has to be set before DoPreparePrinting, which shows the print dialog with it.
  info->SetMinPage(1);
  info->SetMaxPage(pages);
  return DoPreparePrinting(info);
}

CString CLivePlotView::GetHeaderText() {
  CLivePlotDoc* document = GetDocument();
  CLPWorkspace* workspace = ActiveWorkspace();
  if (!document) return CString();
  // Without a workspace the header names elapsed time, as for every mode other than 1.
  const UINT mode = workspace && workspace->GetTimeMode() == 1 ? kViewRecordedTime : kViewElapsedTime;
  return KvtLoadString(kViewHeader) + document->GetTitle() + "   " + document->GetPatientText() + "  (" +
         KvtLoadString(mode) + ")";
}

void CLivePlotView::HeaderFooterRects(CDC* dc, const CString& header, const CString& footer, CRect* headerRect,
                                      CRect* footerRect) {
  CLPWorkspace* workspace = ActiveWorkspace();
  if (!dc->IsPrinting() || !workspace || workspace->GetNumTrendGraphs() == 0) {
    KvtDumpStack();
    KvtAssert(nullptr, "LivePlotView", __LINE__);
    return;
  }
  const int width = dc->GetDeviceCaps(HORZRES);
  const int height = dc->GetDeviceCaps(VERTRES);
  // The text is measured in the same font that OnPrint draws with; another font would break lines
  // elsewhere and make the heights wrong.
  CFont* font = workspace->GetPrintBaseFont(dc);
  CFont* old = font ? dc->SelectObject(font) : nullptr;
  // Measured for their height; both keep the page's width.
  const auto measure = [&](const CString& text) {
    CRect rect(4, 0, width - 4, 1);
    dc->DrawText(text, &rect, DT_CALCRECT | DT_WORDBREAK);
    return CRect(4, 0, width - 4, rect.Height());
  };
  *headerRect = measure(header);
  // The footer is set against the bottom of the page: with a page height of 3000 and a text height
  // of 60 it runs from 2939 to 2999.
  const CRect footerMeasured = measure(footer);
  *footerRect = CRect(4, height - 1 - footerMeasured.Height(), width - 4, height - 1);
  if (old) dc->SelectObject(old);
}

void CLivePlotView::OnBeginPrinting(CDC* dc, CPrintInfo* info) {
  CLPWorkspace* workspace = ActiveWorkspace();
  if (!workspace || workspace->GetNumTrendGraphs() == 0) return;
  CRect header, footer;
  // The page text does not exist yet, so a single letter stands in for it; only the height of one
  // line matters here.
  HeaderFooterRects(dc, GetHeaderText(), "X", &header, &footer);
  // The graphs get the space between header and footer, with a fifth of the header's height as a
  // gap: a header 60 high lets them begin at 72.
  workspace->BeginPrinting(dc, info, header.bottom + header.Height() / 5, dc->GetDeviceCaps(HORZRES),
                           footer.top - 1);
}

// Runs once for each page and does not call the base class, whose OnPrint would draw the screen's
// frames through OnDraw.
void CLivePlotView::OnPrint(CDC* dc, CPrintInfo* info) {
  CLPWorkspace* workspace = ActiveWorkspace();
  if (!workspace || workspace->GetNumTrendGraphs() == 0) return;
  CString page;
  page.Format("Page %d of %d", static_cast<int>(info->m_nCurPage), static_cast<int>(info->GetMaxPage()));
  const CString header = GetHeaderText();
  CRect headerRect, footerRect;
  HeaderFooterRects(dc, header, page, &headerRect, &footerRect);
  CFont* font = workspace->GetPrintBaseFont(dc);
  CFont* old = font ? dc->SelectObject(font) : nullptr;
  dc->DrawText(header, headerRect, DT_WORDBREAK);
  dc->MoveTo(headerRect.left, headerRect.bottom);
  dc->LineTo(headerRect.right, headerRect.bottom);
  // The footer's rectangle is in device pixels from the page's corner, so mapping mode and origin
  // are reset before it is drawn.
  dc->SetMapMode(MM_TEXT);
  dc->SetViewportOrg(0, 0);
  dc->SetTextAlign(TA_LEFT);
  // Institute and page number share one rectangle, aligned to its left and right edges, each on a
  // single line.
  dc->DrawText(m_strInstitution, footerRect, DT_LEFT | DT_BOTTOM | DT_SINGLELINE);
  dc->DrawText(page, footerRect, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
  dc->MoveTo(footerRect.left, footerRect.top);
  dc->LineTo(footerRect.right, footerRect.top);
  // The former font is put back before the workspace draws its graphs on the same device context.
  if (old) dc->SelectObject(old);
  workspace->PrintGraphs(dc, info);
}
