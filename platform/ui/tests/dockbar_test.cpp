// Control bars in frames: docking in rows, floating frames, dragging, the dynamic layout protocol and the
// bar layout records. The tool bar's own layout is tested in toolbar_test.cpp.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/file.h"
#include "platform/base/privateprofile.h"
#include "platform/ui/app.h"
#include "platform/ui/dockbar.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowplace.h"
#include "resources/pictures.h"
#include "testsupport/tempfolder.h"
#include "uifixture.h"

namespace {

// The small dialog template of the test resources (resources/sample.h, whose command ids clash with the
// frame's standard ones).
const UINT kSmallDialog = 102;

// The review program's bars: id, title, docking sides.
struct BarDef {
  UINT id;
  const char* title;
  DWORD docking;
};
const BarDef kNineBars[] = {
    {32931, "Main Toolbar", CBRS_ALIGN_ANY},
    {59392, "Trace Toolbar", CBRS_ALIGN_ANY},
    {33063, "Go To Toolbar", CBRS_ALIGN_ANY},
    {32930, "Event Toolbar", CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM | CBRS_FLOAT_MULTI},
    {61216, "Bookmarks Toolbar", CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM | CBRS_FLOAT_MULTI},
    {32945, "Sensitivity Toolbar", CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM},
    {32946, "Filter Toolbar", CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM},
    {33156, "Review Speed Slider Tool Bar", CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM},
    {32977, "Hypno Toolbar", CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM},
};
const UINT kDockOrder[] = {32931, 59392, 33063, 32930, 32945, 32946, 33156, 32977, 61216};

// A main frame with the nine bars; the filter bar is a dialog bar. It deletes itself with its window.
class BarFrame : public CFrameWnd {
 public:
  CToolBar toolBars[8];
  CDialogBar filterBar;

  bool Build(const CRect& place) {
    if (!Create(nullptr, "Bars", WS_OVERLAPPEDWINDOW | WS_VISIBLE, place)) return false;
    int tool = 0;
    for (const BarDef& def : kNineBars) {
      CControlBar* bar = nullptr;
      if (def.id == 32946) {
        if (!filterBar.Create(this, kSmallDialog, CBRS_TOP, def.id)) return false;
        bar = &filterBar;
      } else {
        CToolBar& b = toolBars[tool++];
        if (!b.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY, def.id)) return false;
        const UINT buttons[] = {def.id + 1, 0, def.id + 2};
        b.SetButtons(buttons, 3);
        bar = &b;
      }
      bar->SetWindowText(def.title);
      bar->EnableDocking(def.docking);
    }
    EnableDocking(CBRS_ALIGN_ANY);
    for (UINT id : kDockOrder) DockControlBar(GetControlBar(id), AFX_IDW_DOCKBAR_TOP);
    RecalcLayout();
    return true;
  }
  CControlBar* Bar(UINT id) { return GetControlBar(id); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(BarFrame, CFrameWnd)
  ON_COMMAND_EX(32931, OnBarCheck)
  ON_UPDATE_COMMAND_UI(32931, OnUpdateControlBarMenu)
  ON_COMMAND_EX(32946, OnBarCheck)
  ON_UPDATE_COMMAND_UI(32946, OnUpdateControlBarMenu)
END_MESSAGE_MAP()

// A bar that answers the dynamic layout as the review's events bar does: the whole length when docked and
// stretched, its floating size for the most recent size, and the dragged length while its floating frame
// is sized.
class SizingBar : public CDialogBar {
 public:
  int dockedWidth = 120, dockedHeight = 90;
  int floatingWidth = 210, floatingHeight = 160;
  struct Call {
    int length;
    DWORD mode;
  };
  std::vector<Call> calls;
  CSize CalcDynamicLayout(int nLength, DWORD dwMode) override {
    calls.push_back({nLength, dwMode});
    if (dwMode & (LM_HORZDOCK | LM_VERTDOCK)) {
      if (dwMode & LM_STRETCH) return (dwMode & LM_HORZDOCK) ? CSize(32767, dockedHeight) : CSize(dockedWidth, 32767);
      return CSize(dockedWidth, dockedHeight);
    }
    if (dwMode & LM_MRUWIDTH) return CSize(floatingWidth, floatingHeight);
    if (dwMode & LM_LENGTHY) {
      floatingHeight = std::max(50, nLength);
    } else {
      floatingWidth = std::max(80, nLength);
    }
    return CSize(floatingWidth, floatingHeight);
  }
};

CRect ClientOnScreen(CWnd& wnd) {
  CRect rect;
  wnd.GetClientRect(&rect);
  wnd.ClientToScreen(&rect);
  return rect;
}

class DockBarTest : public UiTest {
 protected:
  void SetUp() override {
    saved = AfxGetResourceHandle();
    AfxSetResourceHandle(QmThisModule());
    ini = folder / "Bars.INI";
    app.m_pszProfileName = ini.c_str();
    frame = NewFrame();
    ASSERT_NE(frame, nullptr);
  }
  void TearDown() override {
    // Not the main window any more, so that its end does not end the test's message loop.
    app.m_pMainWnd = nullptr;
    for (BarFrame* f : {frame, second}) {
      if (f && ::IsWindow(f->m_hWnd)) f->DestroyWindow();
    }
    platform::ui::ResetSystemMetrics();
    AfxSetResourceHandle(saved);
    UiTest::TearDown();
  }
  BarFrame* NewFrame() {
    auto* f = new BarFrame;
    if (!f->Build(CRect(40, 30, 1040, 730))) return nullptr;
    return f;
  }
  // A point of the bar outside its buttons: the middle of its separator.
  static CPoint Grip(CControlBar* bar) {
    CRect separator;
    static_cast<CToolBar*>(bar)->GetItemRect(1, &separator);
    return separator.CenterPoint();
  }
  // The docked bars of a dock bar in the order they show: row by row, left to right.
  static std::vector<UINT> ShownOrder(HWND frame, UINT dockBar) {
    std::vector<uitest::BarPlace> places = uitest::BarLayout(frame);
    places.erase(std::remove_if(places.begin(), places.end(),
                                [&](const uitest::BarPlace& p) { return p.dockBar != dockBar || !p.visible; }),
                 places.end());
    std::sort(places.begin(), places.end(), [](const uitest::BarPlace& a, const uitest::BarPlace& b) {
      return a.rect.top != b.rect.top ? a.rect.top < b.rect.top : a.rect.left < b.rect.left;
    });
    std::vector<UINT> ids;
    for (const auto& p : places) ids.push_back(p.id);
    return ids;
  }

  testsupport::TempFolder folder{"qm-dockbar"};
  std::string ini;
  CWinApp app{"Bars"};
  HINSTANCE saved = nullptr;
  BarFrame* frame = nullptr;
  BarFrame* second = nullptr;
};

TEST_F(DockBarTest, NineBarsShowInDockingOrderAndTheViewMenuTogglesThem) {
  EXPECT_EQ(ShownOrder(frame->m_hWnd, AFX_IDW_DOCKBAR_TOP), std::vector<UINT>(std::begin(kDockOrder), std::end(kDockOrder)));
  // The bars stack under each other from the client area's top, the rest is left.
  const CRect client = ClientOnScreen(*frame);
  CRect top;
  frame->GetControlBar(AFX_IDW_DOCKBAR_TOP)->GetWindowRect(&top);
  EXPECT_EQ(top.top, client.top);
  CRect last;
  frame->Bar(61216)->GetWindowRect(&last);
  EXPECT_EQ(top.bottom, last.bottom);

  // The View menu: the show/hide-bar command hides and shows the bar, and the check mark follows.
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 32931, "&Main Toolbar");
  menu.AppendMenu(MF_STRING, 32946, "&Filter Toolbar");
  menu.AppendMenu(MF_STRING, ID_VIEW_TOOLBAR, "&Tools Toolbar");
  auto checked = [&](UINT id) {
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu.m_hMenu), 0);
    return (menu.GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) != 0;
  };
  for (UINT id : {32931u, 32946u, static_cast<UINT>(ID_VIEW_TOOLBAR)}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(checked(id));
    frame->SendMessage(WM_COMMAND, id);
    EXPECT_FALSE(frame->Bar(id)->IsWindowVisible());
    EXPECT_FALSE(checked(id));
    std::vector<UINT> rest = ShownOrder(frame->m_hWnd, AFX_IDW_DOCKBAR_TOP);
    EXPECT_EQ(std::find(rest.begin(), rest.end(), id), rest.end());
    frame->SendMessage(WM_COMMAND, id);
    EXPECT_TRUE(frame->Bar(id)->IsWindowVisible());
    EXPECT_TRUE(checked(id));
  }
  EXPECT_EQ(ShownOrder(frame->m_hWnd, AFX_IDW_DOCKBAR_TOP), std::vector<UINT>(std::begin(kDockOrder), std::end(kDockOrder)));

  // A delayed hide waits for the idle update.
  frame->ShowControlBar(frame->Bar(33063), FALSE, TRUE);
  EXPECT_TRUE(frame->Bar(33063)->IsWindowVisible());
  EXPECT_FALSE(frame->Bar(33063)->IsVisible());
  app.m_pMainWnd = frame;
  app.OnIdle(0);
  EXPECT_FALSE(frame->Bar(33063)->IsWindowVisible());
}

TEST_F(DockBarTest, BarsDockOnlyOnTheirSidesAndFloatTogetherWhenAllowed) {
  CControlBar* event = frame->Bar(32930);
  CControlBar* bookmark = frame->Bar(61216);
  CControlBar* main = frame->Bar(32931);
  // Top and bottom only: the left dock bar refuses it, the bottom takes it.
  frame->DockControlBar(event, AFX_IDW_DOCKBAR_LEFT);
  EXPECT_EQ(uitest::BarLayout(frame->m_hWnd)[3].dockBar, UINT(AFX_IDW_DOCKBAR_TOP));
  frame->DockControlBar(event, AFX_IDW_DOCKBAR_BOTTOM);
  EXPECT_EQ(event->m_pDockBar->GetDlgCtrlID(), AFX_IDW_DOCKBAR_BOTTOM);
  frame->DockControlBar(main, AFX_IDW_DOCKBAR_LEFT);
  EXPECT_EQ(main->m_pDockBar->GetDlgCtrlID(), AFX_IDW_DOCKBAR_LEFT);
  // Docked on the left a tool bar stands upright.
  CRect upright;
  main->GetWindowRect(&upright);
  EXPECT_GT(upright.Height(), upright.Width());

  // Two bars with CBRS_FLOAT_MULTI floated at the same place share one floating frame, captioned with the
  // first one's title; a bar without it gets a frame of its own.
  const CPoint at(300, 300);
  frame->FloatControlBar(event, at);
  frame->FloatControlBar(bookmark, at);
  frame->FloatControlBar(main, at);
  ASSERT_TRUE(event->IsFloating());
  ASSERT_TRUE(bookmark->IsFloating());
  EXPECT_EQ(event->GetDockingFrame(), bookmark->GetDockingFrame());
  EXPECT_NE(main->GetDockingFrame(), event->GetDockingFrame());
  CString caption;
  event->GetDockingFrame()->GetWindowText(caption);
  EXPECT_EQ(caption, "Event Toolbar");
  CRect a, b;
  event->GetWindowRect(&a);
  bookmark->GetWindowRect(&b);
  EXPECT_GE(b.top, a.bottom);
  // The bar remembers where it came from, and back there it takes the place it kept.
  EXPECT_EQ(main->m_uMRUDockID, UINT(AFX_IDW_DOCKBAR_LEFT));
  frame->DockControlBar(bookmark, AFX_IDW_DOCKBAR_TOP);
  EXPECT_FALSE(bookmark->IsFloating());
  EXPECT_TRUE(event->GetDockingFrame()->IsWindowVisible());
  // Closing a floating frame hides its bars.
  event->GetDockingFrame()->SendMessage(WM_CLOSE);
  EXPECT_FALSE(event->IsVisible());
  EXPECT_FALSE(event->GetDockingFrame()->IsWindowVisible());
}

TEST_F(DockBarTest, DraggedBarsDockWhereDroppedOrFloat) {
  CControlBar* go = frame->Bar(33063);
  CControlBar* event = frame->Bar(32930);
  const CRect client = ClientOnScreen(*frame);
  // Dropped in the middle of the frame it floats there.
  uitest::DragControlBar(go->m_hWnd, Grip(go), POINT{client.left + 400, client.top + 450});
  ASSERT_TRUE(go->IsFloating());
  CRect floating;
  go->GetDockingFrame()->GetWindowRect(&floating);
  EXPECT_TRUE(floating.PtInRect(CPoint(client.left + 400, client.top + 450)));
  const std::vector<UINT> docked = ShownOrder(frame->m_hWnd, AFX_IDW_DOCKBAR_TOP);
  EXPECT_EQ(std::count(docked.begin(), docked.end(), 33063u), 0);
  // Dragged onto the right edge it docks on the right dock bar.
  uitest::DragControlBar(go->m_hWnd, Grip(go), POINT{client.right - 3, client.top + 300});
  ASSERT_FALSE(go->IsFloating());
  EXPECT_EQ(go->m_pDockBar->GetDlgCtrlID(), AFX_IDW_DOCKBAR_RIGHT);
  // A top/bottom bar dropped on the left edge floats instead; dropped on the top row of the main bar it
  // joins that row to the main bar's right.
  uitest::DragControlBar(event->m_hWnd, Grip(event), POINT{client.left + 2, client.top + 400});
  EXPECT_TRUE(event->IsFloating());
  CRect mainRect;
  frame->Bar(32931)->GetWindowRect(&mainRect);
  uitest::DragControlBar(event->m_hWnd, Grip(event), POINT{mainRect.right + 40, mainRect.top + 5});
  ASSERT_FALSE(event->IsFloating());
  CRect eventRect;
  event->GetWindowRect(&eventRect);
  EXPECT_EQ(eventRect.top, mainRect.top);
  EXPECT_GE(eventRect.left, mainRect.right);
  EXPECT_EQ(ShownOrder(frame->m_hWnd, AFX_IDW_DOCKBAR_TOP).at(1), 32930u);
}

TEST_F(DockBarTest, DynamicBarsDockAtTheirSizeFloatAtTheirSizeAndFollowTheDraggedEdge) {
  SizingBar bar;
  ASSERT_TRUE(bar.Create(frame, kSmallDialog, CBRS_ALIGN_RIGHT | CBRS_FLOAT_MULTI | CBRS_SIZE_DYNAMIC, 5002));
  bar.EnableDocking(CBRS_ALIGN_ANY);
  frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_RIGHT);
  CRect right, rect;
  frame->GetControlBar(AFX_IDW_DOCKBAR_RIGHT)->GetWindowRect(&right);
  bar.GetWindowRect(&rect);
  // A dock bar asks its bars for their docked size, not stretched; the dock bar spans the side all the
  // same, and a bar answering 32767 takes what is left of its column.
  EXPECT_EQ(rect.TopLeft(), right.TopLeft());
  EXPECT_EQ(rect.Size(), CSize(bar.dockedWidth, bar.dockedHeight));
  EXPECT_EQ(right.Width(), bar.dockedWidth);
  EXPECT_EQ(right.bottom, ClientOnScreen(*frame).bottom);
  ASSERT_FALSE(bar.calls.empty());
  EXPECT_EQ(bar.calls.back().length, -1);
  EXPECT_EQ(bar.calls.back().mode, DWORD(LM_VERTDOCK));
  SizingBar below;
  below.dockedHeight = 32767;
  ASSERT_TRUE(below.Create(frame, kSmallDialog, CBRS_ALIGN_RIGHT | CBRS_SIZE_DYNAMIC, 5003));
  below.EnableDocking(CBRS_ALIGN_RIGHT);
  CRect under(rect.left, rect.bottom + 5, rect.right, rect.bottom + 50);
  frame->DockControlBar(&below, AFX_IDW_DOCKBAR_RIGHT, &under);
  CRect rest;
  below.GetWindowRect(&rest);
  EXPECT_EQ(rest.top, rect.bottom);
  EXPECT_EQ(rest.bottom, right.bottom);
  below.DestroyWindow();

  frame->FloatControlBar(&bar, CPoint(200, 200));
  ASSERT_TRUE(bar.IsFloating());
  bar.GetWindowRect(&rect);
  EXPECT_EQ(rect.Size(), CSize(210, 160));
  const HWND mini = bar.GetDockingFrame()->m_hWnd;
  bar.calls.clear();
  uitest::DragFloatingFrameEdge(mini, WMSZ_BOTTOM, 40);
  auto asked = std::find_if(bar.calls.begin(), bar.calls.end(), [](const SizingBar::Call& c) {
    return (c.mode & LM_LENGTHY) && (c.mode & LM_COMMIT);
  });
  ASSERT_NE(asked, bar.calls.end());
  EXPECT_EQ(asked->length, 200);
  bar.GetWindowRect(&rect);
  EXPECT_EQ(rect.Size(), CSize(210, 200));
  uitest::DragFloatingFrameEdge(mini, WMSZ_RIGHT, -30);
  bar.GetWindowRect(&rect);
  EXPECT_EQ(rect.Size(), CSize(180, 200));
  bar.DestroyWindow();
}

// The shape of the review's event list: a command-update object of its own over a range of commands,
// asked during the idle update after the ordinary buttons.
class EventCmdUI : public CCmdUI {
 public:
  std::vector<std::string>* log = nullptr;
  void Enable(BOOL) override {}
  void SetCheck(int nCheck) override { log->push_back("check " + std::to_string(m_nIndex) + " " + std::to_string(nCheck)); }
  void SetRadio(BOOL) override {}
  void SetText(LPCSTR text) override { log->push_back("text " + std::to_string(m_nIndex) + " " + text); }
};
class ListBar : public CToolBar {
 public:
  std::vector<std::string> log;
  UINT unhandled = 0;
  void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) override {
    CToolBar::OnUpdateCmdUI(pTarget, bDisableIfNoHndler);
    EventCmdUI state;
    state.log = &log;
    state.m_pOther = this;
    for (UINT id = 32706; id <= 32753; ++id) {
      state.m_nID = id;
      state.m_nIndex = id - 32706 + 1;
      if (!state.DoUpdate(pTarget, FALSE)) {
        unhandled = id;
        break;
      }
    }
  }
};
class GroupView : public CView {
 public:
  void OnDraw(CDC*) override {}
  afx_msg void OnUpdateGroup(CCmdUI* pCmdUI) {
    static const char* const names[] = {"Arousal", "Apnoe", "<Auto>"};
    pCmdUI->SetText(names[pCmdUI->m_nID - 32706]);
    pCmdUI->SetCheck(pCmdUI->m_nID == 32707 ? 1 : 0);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(GroupView, CView)
  ON_UPDATE_COMMAND_UI_RANGE(32706, 32708, OnUpdateGroup)
END_MESSAGE_MAP()

TEST_F(DockBarTest, ABarsOwnCommandUpdateObjectHearsTheViewsHandlersInTheIdleUpdate) {
  auto* view = new GroupView;
  ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), frame, AFX_IDW_PANE_FIRST,
                           nullptr));
  frame->SetActiveView(view);
  ListBar bar;
  ASSERT_TRUE(bar.Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, 32930 + 1));
  const UINT buttons[] = {32702, 32703};
  bar.SetButtons(buttons, 2);
  bar.EnableDocking(CBRS_ALIGN_TOP);
  frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
  app.m_pMainWnd = frame;
  app.OnIdle(0);
  EXPECT_EQ(bar.log, (std::vector<std::string>{"text 1 Arousal", "check 1 0", "text 2 Apnoe", "check 2 1",
                                               "text 3 <Auto>", "check 3 0"}));
  EXPECT_EQ(bar.unhandled, 32709u);
  // The ordinary buttons have no handler and are disabled.
  EXPECT_TRUE(bar.GetButtonStyle(0) & TBBS_DISABLED);

  // Floating, the bar is still brought up to date.
  bar.log.clear();
  frame->FloatControlBar(&bar, CPoint(500, 500));
  app.OnIdle(0);
  EXPECT_EQ(bar.log.size(), 6u);
  bar.DestroyWindow();
}

TEST_F(DockBarTest, PicturesOfDockedFloatingAndWrappedBarsAreSaved) {
  // A bar in three rows, docked on top beside the main bar; the go-to and event bars float in frames of
  // their own (the event bar asked for the left side first, which it may not use).
  CToolBar rows;
  ASSERT_TRUE(rows.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER, CRect(0, 0, 0, 0), 32990));
  const UINT ids[] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9};
  ASSERT_TRUE(rows.SetButtons(ids, 11));
  rows.SetSizes(CSize(23, 22), CSize(16, 16));
  ASSERT_TRUE(rows.LoadBitmap(IDB_ARROWS));
  rows.SetButtonInfo(3, 0, TBBS_SEPARATOR | TBBS_WRAPPED, 5);
  rows.SetButtonInfo(7, 0, TBBS_SEPARATOR | TBBS_WRAPPED, 5);
  rows.SetButtonStyle(1, TBBS_CHECKBOX | TBBS_CHECKED);
  rows.SetButtonStyle(5, TBBS_DISABLED);
  rows.EnableDocking(CBRS_ALIGN_ANY);
  CRect mainRect;
  frame->Bar(32931)->GetWindowRect(&mainRect);
  const CRect beside(mainRect.right + 10, mainRect.top, mainRect.right + 90, mainRect.bottom);
  frame->DockControlBar(&rows, static_cast<CDockBar*>(frame->GetControlBar(AFX_IDW_DOCKBAR_TOP)), &beside);
  CRect shown;
  rows.GetWindowRect(&shown);
  EXPECT_EQ(shown.Height(), 3 * rows.GetButtonSize().cy + 4);
  frame->FloatControlBar(frame->Bar(33063), CPoint(300, 400));
  frame->DockControlBar(frame->Bar(32930), AFX_IDW_DOCKBAR_LEFT);
  frame->FloatControlBar(frame->Bar(32930), CPoint(600, 400));
  uitest::PumpMessages();
  const std::string framePicture = folder / "frame.png", floatingPicture = folder / "floating.png";
  EXPECT_TRUE(uitest::SaveWindowImage(frame->m_hWnd, framePicture.c_str()));
  EXPECT_TRUE(uitest::SaveWindowImage(frame->Bar(33063)->GetDockingFrame()->m_hWnd, floatingPicture.c_str()));
  rows.DestroyWindow();
}

// ---------------------------------------------------------------------------------------------------------
// The bar layout records

TEST_F(DockBarTest, SavedLayoutComesBackInANewFrameWithTheRecordsFields) {
  CControlBar* go = frame->Bar(33063);
  CControlBar* filter = frame->Bar(32946);
  CRect dockedBefore;
  go->GetWindowRect(&dockedBefore);
  frame->FloatControlBar(go, CPoint(600, 500));
  frame->ShowControlBar(filter, FALSE, FALSE);
  // The slider bar joins the main bar's row.
  CRect mainRect;
  frame->Bar(32931)->GetWindowRect(&mainRect);
  const CRect beside(mainRect.right + 30, mainRect.top, mainRect.right + 130, mainRect.bottom);
  frame->DockControlBar(frame->Bar(33156), static_cast<CDockBar*>(frame->GetControlBar(AFX_IDW_DOCKBAR_TOP)), &beside);

  CDockState state;
  frame->GetDockState(state);
  auto record = [&](UINT id) -> const CControlBarInfo* {
    for (INT_PTR i = 0; i < state.m_arrBarInfo.GetSize(); ++i) {
      auto* info = static_cast<CControlBarInfo*>(state.m_arrBarInfo[i]);
      if (info->m_nBarID == id) return info;
    }
    return nullptr;
  };
  const CControlBarInfo* goInfo = record(33063);
  ASSERT_NE(goInfo, nullptr);
  EXPECT_TRUE(goInfo->m_bFloating);
  EXPECT_TRUE(goInfo->m_bVisible);
  EXPECT_TRUE(goInfo->m_bHorz);
  EXPECT_TRUE(goInfo->m_bDocking);
  EXPECT_EQ(goInfo->m_pointPos, CPoint(600, 500));
  EXPECT_EQ(goInfo->m_uMRUDockID, UINT(AFX_IDW_DOCKBAR_TOP));
  EXPECT_EQ(goInfo->m_rectMRUDockPos, dockedBefore);
  EXPECT_EQ(goInfo->m_ptMRUFloatPos, CPoint(600, 500));
  EXPECT_EQ(goInfo->m_dwMRUFloatStyle, DWORD(CBRS_ALIGN_TOP));
  ASSERT_NE(record(32946), nullptr);
  EXPECT_FALSE(record(32946)->m_bVisible);
  EXPECT_FALSE(record(32946)->m_bFloating);
  const CControlBarInfo* top = record(AFX_IDW_DOCKBAR_TOP);
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(top->m_bDockBar);
  std::vector<DWORD> list;
  for (INT_PTR i = 0; i < top->m_arrBarID.GetSize(); ++i) list.push_back(top->m_arrBarID[i]);
  // Rows end with 0; the go-to bar's place is kept while it floats; the hidden filter bar keeps its row.
  EXPECT_EQ(list, (std::vector<DWORD>{32931, 33156, 0, 59392, 0, 33063 + 0x10000, 0, 32930, 0, 32945, 0, 32946, 0,
                                      32977, 0, 61216, 0}));

  frame->SaveBarState("General");
  EXPECT_EQ(GetPrivateProfileInt("General-Summary", "Bars", -1, ini.c_str()), 10u);
  const std::vector<uitest::BarPlace> before = uitest::BarLayout(frame->m_hWnd);
  frame->DestroyWindow();
  frame = nullptr;

  // A new frame with the bars as made, then the saved layout.
  second = NewFrame();
  ASSERT_NE(second, nullptr);
  second->LoadBarState("General");
  const std::vector<uitest::BarPlace> after = uitest::BarLayout(second->m_hWnd);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(after[i].id);
    EXPECT_EQ(after[i].id, before[i].id);
    EXPECT_EQ(after[i].visible, before[i].visible);
    EXPECT_EQ(after[i].dockBar, before[i].dockBar);
    EXPECT_EQ(after[i].floatingFrame != nullptr, before[i].floatingFrame != nullptr);
    if (after[i].visible) {
      EXPECT_EQ(after[i].rect, before[i].rect);
    }
  }
  // Docked again, the go-to bar goes back to the place it kept.
  second->DockControlBar(second->Bar(33063), AFX_IDW_DOCKBAR_TOP);
  EXPECT_EQ(ShownOrder(second->m_hWnd, AFX_IDW_DOCKBAR_TOP),
            (std::vector<UINT>{32931, 33156, 59392, 33063, 32930, 32945, 32977, 61216}));
}

TEST_F(DockBarTest, PositionsAreScaledFromTheScreenTheLayoutWasTakenOn) {
  platform::ui::SetSystemMetric(SM_CXSCREEN, 1600);
  platform::ui::SetSystemMetric(SM_CYSCREEN, 1200);
  frame->FloatControlBar(frame->Bar(33063), CPoint(800, 600));
  CDockState state;
  frame->GetDockState(state);
  EXPECT_EQ(state.GetScreenSize(), CSize(1600, 1200));
  state.SaveState("Scaled");
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    state.Serialize(ar);
  }
  platform::ui::SetSystemMetric(SM_CXSCREEN, 1024);
  platform::ui::SetSystemMetric(SM_CYSCREEN, 768);
  auto floating = [](const CDockState& s) {
    for (INT_PTR i = 0; i < s.m_arrBarInfo.GetSize(); ++i) {
      auto* info = static_cast<CControlBarInfo*>(s.m_arrBarInfo[i]);
      if (info->m_nBarID == 33063) return info;
    }
    return static_cast<CControlBarInfo*>(nullptr);
  };
  CDockState fromProfile;
  ASSERT_TRUE(fromProfile.LoadState("Scaled"));
  ASSERT_NE(floating(fromProfile), nullptr);
  EXPECT_EQ(floating(fromProfile)->m_pointPos, CPoint(512, 384));
  EXPECT_EQ(floating(fromProfile)->m_ptMRUFloatPos, CPoint(512, 384));
  EXPECT_EQ(fromProfile.GetScreenSize(), CSize(1024, 768));
  file.SeekToBegin();
  CDockState fromArchive;
  {
    CArchive ar(&file, CArchive::load);
    fromArchive.Serialize(ar);
  }
  ASSERT_NE(floating(fromArchive), nullptr);
  EXPECT_EQ(floating(fromArchive)->m_pointPos, CPoint(512, 384));
  EXPECT_EQ(fromArchive.m_arrBarInfo.GetSize(), state.m_arrBarInfo.GetSize());
  // Applied, the floating frame stands at the scaled place.
  frame->SetDockState(fromArchive);
  CRect rect;
  frame->Bar(33063)->GetDockingFrame()->GetWindowRect(&rect);
  EXPECT_EQ(rect.TopLeft(), CPoint(512, 384));
}

TEST_F(DockBarTest, DamagedStoredLayoutsAreRefusedAndChangeNothing) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"negative count", "[D-Summary]\nBars=-1\n"},
      {"count beyond the limit", "[D-Summary]\nBars=5000\n"},
      {"count beyond the sections", "[D-Summary]\nBars=3\n[D-Bar0]\nBarID=32931\n[D-Bar1]\nBarID=59392\n"},
      {"list count beyond its entries", "[D-Summary]\nBars=1\n[D-Bar0]\nBarID=59419\nBars=4\nBar#0=32931\nBar#1=0\n"},
      {"negative list count", "[D-Summary]\nBars=1\n[D-Bar0]\nBarID=59419\nBars=-2\n"},
      {"no screen", "[D-Summary]\nBars=0\nScreenCX=0\nScreenCY=768\n"},
      {"position beyond any screen",
       "[D-Summary]\nBars=1\nScreenCX=100\nScreenCY=100\n[D-Bar0]\nBarID=59419\nDocking=1\n"
       "MRUDockLeftPos=-2000000000\nMRUDockRightPos=2000000000\n"},
  };
  const std::vector<UINT> order = ShownOrder(frame->m_hWnd, AFX_IDW_DOCKBAR_TOP);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFile file;
    ASSERT_TRUE(file.Open(ini.c_str(), CFile::modeCreate | CFile::modeWrite));
    file.Write(c.text, static_cast<UINT>(std::string(c.text).size()));
    file.Close();
    CDockState state;
    CString error;
    EXPECT_FALSE(state.LoadState("D", &error));
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(state.m_arrBarInfo.GetSize(), 0);
    frame->LoadBarState("D");
    EXPECT_EQ(ShownOrder(frame->m_hWnd, AFX_IDW_DOCKBAR_TOP), order);
  }

  // Archives: a short one, another version, a count beyond what follows.
  CDockState good;
  frame->GetDockState(good);
  CMemFile stored;
  {
    CArchive ar(&stored, CArchive::store);
    good.Serialize(ar);
  }
  const ULONGLONG length = stored.GetLength();
  BYTE* bytes = stored.Detach();
  std::vector<BYTE> whole(bytes, bytes + length);
  free(bytes);
  auto load = [](std::vector<BYTE> data) {
    CMemFile file(data.data(), static_cast<UINT>(data.size()));
    CArchive ar(&file, CArchive::load);
    CDockState state;
    try {
      state.Serialize(ar);
    } catch (CArchiveException* e) {
      e->Delete();
      return state.m_arrBarInfo.GetSize() == 0;
    }
    return false;
  };
  std::vector<BYTE> cut(whole.begin(), whole.end() - 3);
  EXPECT_TRUE(load(cut));
  std::vector<BYTE> version = whole;
  version[0] = 2;
  EXPECT_TRUE(load(version));
  std::vector<BYTE> count = whole;
  count[10] = 0xFE;  // the record count after version and screen size
  EXPECT_TRUE(load(count));
}

}  // namespace
