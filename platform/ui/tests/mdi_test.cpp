// MDI frames and children: accelerators and menus of the active child's template, activation through the
// client, maximised children, tiling, the Window menu; splitter windows: pane and scroll-bar ids, splits,
// pane activation and tracking with the mouse and the keyboard.
#include <QWidget>
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/docview.h"
#include "platform/ui/frame.h"
#include "platform/ui/internal/windowinternal.h"
#include "platform/ui/mdi.h"
#include "platform/ui/dialog.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/splitter.h"
#include "platform/ui/windowplace.h"
#include "resources/frames.h"
#include "resources/mdi.h"
#include "uifixture.h"

namespace {

std::vector<std::string> g_mdiLog;

class PaneDoc : public CDocument {
  DECLARE_DYNCREATE(PaneDoc)
};
IMPLEMENT_DYNCREATE(PaneDoc, CDocument)

// A view that notes the keys, commands, activations and scroll messages it receives.
class PaneView : public CView {
  DECLARE_DYNCREATE(PaneView)
 public:
  std::vector<UINT> keys;
  std::vector<UINT> commands;
  std::vector<UINT> scrolls;
  std::vector<BOOL> activations;
  void OnDraw(CDC*) override {}
  void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override {
    activations.push_back(bActivate);
    CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
  }
  afx_msg void OnKeyDown(UINT nChar, UINT, UINT) { keys.push_back(nChar); }
  afx_msg void OnCommandRange(UINT nID) { commands.push_back(nID); }
  afx_msg void OnVScroll(UINT nSBCode, UINT, CScrollBar*) { scrolls.push_back(nSBCode); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(PaneView, CView)
BEGIN_MESSAGE_MAP(PaneView, CView)
  ON_WM_KEYDOWN()
  ON_WM_VSCROLL()
  ON_COMMAND_RANGE(32000, 33999, OnCommandRange)
END_MESSAGE_MAP()

// A splitter whose splits are noted (the overridable operations a program's splitter narrows), with
// its tracking state open to the tests.
class NotingSplitter : public CSplitterWnd {
 public:
  std::vector<std::string> splits;
  BOOL SplitRow(int cyBefore) override {
    splits.push_back("row " + std::to_string(cyBefore));
    return CSplitterWnd::SplitRow(cyBefore);
  }
  BOOL SplitColumn(int cxBefore) override {
    splits.push_back("column " + std::to_string(cxBefore));
    return CSplitterWnd::SplitColumn(cxBefore);
  }
  using CSplitterWnd::GetHitRect;
  using CSplitterWnd::GetInsideRect;
  using CSplitterWnd::HitTest;
  using CSplitterWnd::StartTracking;
  BOOL Tracking() const { return m_bTracking; }
  BOOL Tracking2() const { return m_bTracking2; }
  int TrackedCode() const { return m_htTrack; }
  CRect Tracker() const { return m_rectTracker; }
  CRect Tracker2() const { return m_rectTracker2; }
  CPoint Offset() const { return m_ptTrackOffset; }
  int MaxRows() const { return m_nMaxRows; }
  CSize MinSize() const { return m_sizeMin; }
  BOOL Dynamic() const { return (GetStyle() & SPLS_DYNAMIC_SPLIT) != 0; }
};

// A child frame that holds a dynamic splitter of at most 2 x 2 panes of at least 16 x 16 pixels.
class SplitChild : public CMDIChildWnd {
  DECLARE_DYNCREATE(SplitChild)
 public:
  NotingSplitter splitter;
  BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) override {
    return splitter.Create(this, 2, 2, CSize(16, 16), pContext);
  }
};
IMPLEMENT_DYNCREATE(SplitChild, CMDIChildWnd)

class PlainChild : public CMDIChildWnd {
  DECLARE_DYNCREATE(PlainChild)
};
IMPLEMENT_DYNCREATE(PlainChild, CMDIChildWnd)

class MainFrame : public CMDIFrameWnd {
 public:
  afx_msg void OnFrameKey() { g_mdiLog.push_back("frame key"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MainFrame, CMDIFrameWnd)
  ON_COMMAND(ID_FRAME_KEY, OnFrameKey)
END_MESSAGE_MAP()

class MdiTest : public UiTest {
 protected:
  void SetUp() override {
    g_mdiLog.clear();
    main = new MainFrame;
    ASSERT_TRUE(main->LoadFrame(IDR_MDIMAIN));
    main->MoveWindow(0, 0, 800, 600);
    main->ShowWindow(SW_SHOW);
    app.m_pMainWnd = main;
    review = new CMultiDocTemplate(IDR_REVIEW, RUNTIME_CLASS(PaneDoc), RUNTIME_CLASS(SplitChild), RUNTIME_CLASS(PaneView));
    browse = new CMultiDocTemplate(IDR_BROWSE, RUNTIME_CLASS(PaneDoc), RUNTIME_CLASS(PlainChild), RUNTIME_CLASS(PaneView));
    curves = new CMultiDocTemplate(IDR_MDIDOC, RUNTIME_CLASS(PaneDoc), RUNTIME_CLASS(PlainChild), RUNTIME_CLASS(PaneView));
    app.AddDocTemplate(review);
    app.AddDocTemplate(browse);
    app.AddDocTemplate(curves);
  }
  void TearDown() override {
    app.CloseAllDocuments(TRUE);
    if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    UiTest::TearDown();
  }
  static PaneView* ViewOf(CDocument* doc) {
    POSITION pos = doc->GetFirstViewPosition();
    return pos ? static_cast<PaneView*>(doc->GetNextView(pos)) : nullptr;
  }
  static CMDIChildWnd* ChildOf(CDocument* doc) {
    return static_cast<CMDIChildWnd*>(ViewOf(doc)->GetParentFrame());
  }
  // The child's window rectangle in the client's coordinates.
  CRect PlaceOf(CWnd* child) const {
    CRect r;
    child->GetWindowRect(&r);
    CWnd::FromHandle(main->m_hWndMDIClient)->ScreenToClient(&r);
    return r;
  }
  static bool HasCommand(HMENU menu, UINT id) { return ::GetMenuState(menu, id, MF_BYCOMMAND) != 0xFFFFFFFF; }

  CWinApp app{"Befundung"};
  MainFrame* main = nullptr;
  CMultiDocTemplate* review = nullptr;
  CMultiDocTemplate* browse = nullptr;
  CMultiDocTemplate* curves = nullptr;
};

TEST_F(MdiTest, ActiveChildsTemplateGivesTheMenuAndTranslatesKeysBeforeTheFrame) {
  HMENU own = ::GetMenu(main->m_hWnd);
  ASSERT_NE(own, nullptr);
  // Without a child the frame's own table translates.
  uitest::KeyDown(main->m_hWnd, VK_LEFT, nullptr, MK_CONTROL);
  EXPECT_EQ(g_mdiLog, std::vector<std::string>{"frame key"});

  CDocument* full = review->OpenDocumentFile(nullptr);
  CDocument* glance = browse->OpenDocumentFile(nullptr);
  ASSERT_NE(full, nullptr);
  ASSERT_NE(glance, nullptr);
  const struct {
    CDocument* doc;
    CMultiDocTemplate* tmpl;
    UINT command;
  } cases[] = {{full, review, 32893}, {glance, browse, 32816}};
  for (const auto& c : cases) {
    main->MDIActivate(ChildOf(c.doc));
    EXPECT_EQ(main->MDIGetActive(), ChildOf(c.doc));
    EXPECT_EQ(::GetMenu(main->m_hWnd), c.tmpl->m_hMenuShared);
    PaneView* view = ViewOf(c.doc);
    g_mdiLog.clear();
    view->commands.clear();
    uitest::KeyDown(view->m_hWnd, VK_LEFT, nullptr, MK_CONTROL);
    uitest::KeyUp(view->m_hWnd, VK_LEFT, MK_CONTROL);
    EXPECT_EQ(view->commands, std::vector<UINT>{c.command}) << c.tmpl->GetResourceId();
    EXPECT_TRUE(view->keys.empty());
    // A key only the frame's table has still reaches the frame; so does a key typed to the frame itself.
    uitest::KeyDown(view->m_hWnd, VK_F9);
    uitest::KeyDown(main->m_hWnd, VK_LEFT, nullptr, MK_CONTROL);
    EXPECT_EQ(g_mdiLog, std::vector<std::string>{"frame key"});
    EXPECT_EQ(view->commands, (std::vector<UINT>{c.command, c.command}));
    EXPECT_TRUE(view->keys.empty());
  }

  // F6 and Shift+F6 under 178 move the active view through the splitter's panes, row by row.
  main->MDIActivate(ChildOf(full));
  auto* child = static_cast<SplitChild*>(ChildOf(full));
  ASSERT_TRUE(child->splitter.SplitRow(60));
  ASSERT_TRUE(child->splitter.SplitColumn(80));
  CView* first = child->GetActiveView();
  ASSERT_EQ(first, child->splitter.GetPane(0, 0));
  const struct {
    UINT keys;
    int row, col;
  } steps[] = {{0, 0, 1}, {0, 1, 0}, {MK_SHIFT, 0, 1}, {MK_SHIFT, 0, 0}, {MK_SHIFT, 1, 1}, {0, 0, 0}};
  for (const auto& step : steps) {
    auto* before = static_cast<PaneView*>(child->GetActiveView());
    uitest::KeyDown(before->m_hWnd, VK_F6, nullptr, step.keys);
    EXPECT_EQ(child->GetActiveView(), child->splitter.GetPane(step.row, step.col)) << step.row << step.col;
    EXPECT_TRUE(before->keys.empty());
  }
  // Under 4 F6 is no accelerator: the view has the key.
  PaneView* glanceView = ViewOf(glance);
  main->MDIActivate(ChildOf(glance));
  uitest::KeyDown(glanceView->m_hWnd, VK_F6);
  EXPECT_EQ(glanceView->keys, std::vector<UINT>{VK_F6});

  // The last child gone, the frame's own menu returns.
  app.CloseAllDocuments(TRUE);
  EXPECT_EQ(::GetMenu(main->m_hWnd), own);
  EXPECT_EQ(main->MDIGetActive(), nullptr);
}

// The keyboard stays with the active child's view: the frame passes the focus on to it, a bar takes none
// of its own (a click on it leaves the keyboard where it was), a button of a bar gives it back when it has
// done its work, and a dialog's end gives it back to the window that had it.
TEST_F(MdiTest, TheKeyboardGoesBackToTheActiveViewAfterABarsButtonAndADialog) {
  CDocument* doc = curves->OpenDocumentFile(nullptr);
  ASSERT_NE(doc, nullptr);
  PaneView* view = ViewOf(doc);
  main->MDIActivate(ChildOf(doc));
  main->SetFocus();
  EXPECT_EQ(CWnd::GetFocus(), view) << "the frame kept the keyboard";

  CToolBar bar;
  ASSERT_TRUE(bar.Create(main));
  EXPECT_EQ(platform::ui::WidgetOf(bar.m_hWnd)->focusPolicy(), Qt::NoFocus);
  CButton button;
  ASSERT_TRUE(button.Create("Los", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(2, 2, 40, 20), &bar, 4711));
  button.SetFocus();
  ASSERT_EQ(CWnd::GetFocus(), &button);
  uitest::Click(button.m_hWnd, POINT{10, 8});
  uitest::PumpMessages();
  EXPECT_EQ(CWnd::GetFocus(), view) << "the bar's button kept the keyboard";

  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(AfxMessageBox("Fertig.", MB_OK), IDOK);
  uitest::PumpMessages();
  EXPECT_EQ(CWnd::GetFocus(), view) << "the dialog did not give the keyboard back";
  button.DestroyWindow();
  bar.DestroyWindow();
}

TEST_F(MdiTest, ClosingTheMainFrameWithAnActiveChildClosesItsDocumentsAndEndsTheProgram) {
  CDocument* first = review->OpenDocumentFile(nullptr);
  CDocument* second = curves->OpenDocumentFile(nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  main->MDIActivate(ChildOf(first));
  ASSERT_EQ(main->GetActiveDocument(), first);
  const HWND frame = main->m_hWnd;
  main->SendMessage(WM_CLOSE);
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  EXPECT_FALSE(::IsWindow(frame));
  EXPECT_EQ(app.GetOpenDocumentCount(), 0);
  MSG msg;
  EXPECT_TRUE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(MdiTest, ChildrenOpenMaximisedWhileTheActiveOneIsAndItsButtonsJoinTheMenuBar) {
  CDocument* first = browse->OpenDocumentFile(nullptr);
  ASSERT_NE(first, nullptr);
  CMDIChildWnd* one = ChildOf(first);
  EXPECT_FALSE(one->IsZoomed());
  EXPECT_FALSE(HasCommand(::GetMenu(main->m_hWnd), SC_RESTORE));
  one->ActivateFrame(SW_SHOWMAXIMIZED);
  EXPECT_TRUE(one->IsZoomed());
  // Maximised, only its client area shows: it covers the MDI client's client area.
  CRect area, inner;
  CWnd::FromHandle(main->m_hWndMDIClient)->GetClientRect(&area);
  one->GetClientRect(&inner);
  EXPECT_EQ(inner.Size(), area.Size());
  for (UINT id : {SC_MINIMIZE, SC_RESTORE, SC_CLOSE}) EXPECT_TRUE(HasCommand(::GetMenu(main->m_hWnd), id)) << id;

  CDocument* second = browse->OpenDocumentFile(nullptr);
  CMDIChildWnd* two = ChildOf(second);
  BOOL maximized = FALSE;
  EXPECT_EQ(main->MDIGetActive(&maximized), two);
  EXPECT_TRUE(maximized);
  EXPECT_TRUE(two->IsZoomed());
  EXPECT_FALSE(one->IsZoomed());
  // Activating the first again hands the maximised state back.
  main->MDIActivate(one);
  EXPECT_TRUE(one->IsZoomed());
  EXPECT_FALSE(two->IsZoomed());

  // The restore button of the menu bar restores the child; its buttons leave the bar.
  main->SendMessage(WM_COMMAND, SC_RESTORE);
  EXPECT_FALSE(one->IsZoomed());
  for (UINT id : {SC_MINIMIZE, SC_RESTORE, SC_CLOSE}) EXPECT_FALSE(HasCommand(::GetMenu(main->m_hWnd), id)) << id;
  // A child opening beside a restored active child opens restored.
  CDocument* third = browse->OpenDocumentFile(nullptr);
  EXPECT_FALSE(ChildOf(third)->IsZoomed());
  // The shared menu of the template keeps no buttons once the children are gone.
  main->MDIMaximize(ChildOf(third));
  EXPECT_TRUE(HasCommand(browse->m_hMenuShared, SC_CLOSE));
  // The maximised child closed, the next one takes its place maximised.
  ChildOf(third)->MDIDestroy();
  CMDIChildWnd* next = main->MDIGetActive(&maximized);
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(maximized);
  EXPECT_TRUE(next->IsZoomed());
  app.CloseAllDocuments(TRUE);
  EXPECT_FALSE(HasCommand(browse->m_hMenuShared, SC_CLOSE));
}

TEST_F(MdiTest, ClientActivatesTilesAndListsTheChildren) {
  std::vector<CDocument*> docs;
  for (int i = 0; i < 3; ++i) {
    docs.push_back(curves->OpenDocumentFile(nullptr));
    ASSERT_NE(docs.back(), nullptr);
  }
  EXPECT_EQ(main->MDIGetActive(), ChildOf(docs[2]));

  // WM_MDIACTIVATE to the client: the child becomes active with its view; the views hear of it.
  PaneView* was = ViewOf(docs[2]);
  PaneView* now = ViewOf(docs[0]);
  was->activations.clear();
  now->activations.clear();
  ::SendMessage(main->m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(ChildOf(docs[0])->m_hWnd), 0);
  EXPECT_EQ(main->MDIGetActive(), ChildOf(docs[0]));
  EXPECT_EQ(main->GetActiveFrame(), ChildOf(docs[0]));
  EXPECT_EQ(main->GetActiveFrame()->GetActiveView(), now);
  EXPECT_EQ(main->GetActiveDocument(), docs[0]);
  EXPECT_EQ(was->activations, std::vector<BOOL>{FALSE});
  EXPECT_EQ(now->activations, std::vector<BOOL>{TRUE});
  // Commands sent to the frame reach the active child's view.
  main->SendMessage(WM_COMMAND, 33000);
  EXPECT_EQ(now->commands, std::vector<UINT>{33000});
  EXPECT_TRUE(was->commands.empty());

  // The Window menu lists the children in their order, the active one checked; an entry activates.
  HMENU windows = ::GetSubMenu(::GetMenu(main->m_hWnd), 1);
  ASSERT_NE(windows, nullptr);
  ASSERT_EQ(::GetMenuItemCount(windows), 6);
  for (UINT i = 0; i < 3; ++i) {
    char text[64] = "";
    ::GetMenuString(windows, AFX_IDM_FIRST_MDICHILD + i, text, sizeof text, MF_BYCOMMAND);
    CString title, expected;
    ChildOf(docs[i])->GetWindowText(title);
    expected.Format("&%u %s", i + 1, title.GetString());
    EXPECT_EQ(CString(text), expected);
    EXPECT_EQ((::GetMenuState(windows, AFX_IDM_FIRST_MDICHILD + i, MF_BYCOMMAND) & MF_CHECKED) != 0, i == 0) << i;
  }
  main->SendMessage(WM_COMMAND, AFX_IDM_FIRST_MDICHILD + 2);
  EXPECT_EQ(main->MDIGetActive(), ChildOf(docs[2]));

  // Next and previous go round the stacking order.
  main->MDINext();
  const CMDIChildWnd* afterNext = main->MDIGetActive();
  EXPECT_NE(afterNext, ChildOf(docs[2]));
  main->MDIPrev();
  EXPECT_EQ(main->MDIGetActive(), ChildOf(docs[2]));

  // Tiling: 1 one above the other across the whole width, 0 side by side over the whole height.
  CRect area;
  CWnd::FromHandle(main->m_hWndMDIClient)->GetClientRect(&area);
  const struct {
    int type;
    bool stacked;
  } tiles[] = {{MDITILE_HORIZONTAL, true}, {MDITILE_VERTICAL, false}};
  for (const auto& t : tiles) {
    main->MDITile(t.type);
    for (int i = 0; i < 3; ++i) {
      const CRect r = PlaceOf(ChildOf(docs[static_cast<size_t>(i)]));
      if (t.stacked) {
        EXPECT_EQ(r, CRect(0, area.Height() * i / 3, area.right, area.Height() * (i + 1) / 3)) << i;
      } else {
        EXPECT_EQ(r, CRect(area.Width() * i / 3, 0, area.Width() * (i + 1) / 3, area.bottom)) << i;
      }
    }
  }

  // A child destroyed hands the activation on and leaves the list.
  ChildOf(docs[2])->MDIDestroy();
  ASSERT_NE(main->MDIGetActive(), nullptr);
  EXPECT_NE(main->MDIGetActive()->GetActiveDocument(), docs[2]);
  EXPECT_EQ(::GetMenuItemCount(windows), 5);
}

// ---------------------------------------------------------------------------------------------------------
// Splitters

class SplitterTest : public MdiTest {
 protected:
  SplitChild* OpenSplit() {
    CDocument* doc = review->OpenDocumentFile(nullptr);
    if (!doc) return nullptr;
    auto* child = static_cast<SplitChild*>(ChildOf(doc));
    child->MoveWindow(0, 0, 500, 400);
    return child;
  }
};

TEST_F(SplitterTest, DynamicSplitterHasPaneAndScrollBarIdsThatTheViewsFind) {
  SplitChild* child = OpenSplit();
  ASSERT_NE(child, nullptr);
  NotingSplitter& s = child->splitter;
  EXPECT_EQ(s.MaxRows(), 2);
  EXPECT_EQ(s.MinSize(), CSize(16, 16));
  EXPECT_TRUE(s.Dynamic());
  EXPECT_EQ(s.GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
  // Below the minimum the split is refused.
  EXPECT_FALSE(s.SplitRow(10));
  EXPECT_EQ(s.GetRowCount(), 1);
  ASSERT_TRUE(s.SplitRow(100));
  ASSERT_TRUE(s.SplitColumn(150));
  EXPECT_FALSE(s.SplitRow(50));  // at the maximum
  EXPECT_EQ(s.GetRowCount(), 2);
  EXPECT_EQ(s.GetColumnCount(), 2);
  int size = 0, minimum = 0;
  s.GetRowInfo(0, size, minimum);
  EXPECT_EQ(size, 100);
  EXPECT_EQ(minimum, 16);
  s.GetColumnInfo(0, size, minimum);
  EXPECT_EQ(size, 150);

  CDocument* doc = child->GetActiveDocument();
  for (int id : {59648, 59649, 59664, 59665}) {
    auto* view = dynamic_cast<PaneView*>(s.GetDlgItem(id));
    ASSERT_NE(view, nullptr) << id;
    EXPECT_EQ(view->GetDocument(), doc) << id;
    EXPECT_EQ(s.IdFromRowCol((id - 59648) >> 4, id & 15), id);
    // The rule by which the trace view finds its pane's bars, against what the splitter made.
    CScrollBar* vertical = view->GetScrollBarCtrl(SB_VERT);
    CScrollBar* horizontal = view->GetScrollBarCtrl(SB_HORZ);
    ASSERT_NE(vertical, nullptr) << id;
    ASSERT_NE(horizontal, nullptr) << id;
    EXPECT_EQ(vertical->GetDlgCtrlID(), ((id - 59648) >> 4) + 59920);
    EXPECT_EQ(horizontal->GetDlgCtrlID(), (id & 15) | 59904);
    // Each bar runs along its pane.
    CRect pane, v, h;
    view->GetWindowRect(&pane);
    vertical->GetWindowRect(&v);
    horizontal->GetWindowRect(&h);
    EXPECT_EQ(v.bottom, pane.bottom) << id;
    EXPECT_EQ(h.right, pane.right) << id;
  }
  for (int id : {59904, 59905, 59920, 59921}) EXPECT_NE(dynamic_cast<CScrollBar*>(s.GetDlgItem(id)), nullptr) << id;

  // A row's vertical bar speaks for the views of that row.
  auto* left = static_cast<PaneView*>(s.GetPane(1, 0));
  auto* right = static_cast<PaneView*>(s.GetPane(1, 1));
  s.SendMessage(WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(s.GetDlgItem(59921)->m_hWnd));
  EXPECT_EQ(left->scrolls, std::vector<UINT>{SB_LINEDOWN});
  EXPECT_EQ(right->scrolls, std::vector<UINT>{SB_LINEDOWN});
  EXPECT_TRUE(static_cast<PaneView*>(s.GetPane(0, 0))->scrolls.empty());

  // Deleting the first row: the second moves up with its ids, the active view leaves the row first.
  s.SetActivePane(0, 1);
  EXPECT_EQ(child->GetActiveView(), s.GetPane(0, 1));
  s.DeleteRow(0);
  EXPECT_EQ(s.GetRowCount(), 1);
  EXPECT_EQ(s.GetDlgItem(59648), left);
  EXPECT_EQ(s.GetDlgItem(59649), right);
  EXPECT_EQ(child->GetActiveView(), right);
  EXPECT_NE(s.GetDlgItem(59920), nullptr);
  EXPECT_EQ(s.GetDlgItem(59921), nullptr);
  EXPECT_EQ(s.GetDlgItem(59664), nullptr);
}

TEST_F(SplitterTest, StaticSplitterMakesItsPanesAndRefusesToSplit) {
  CDocument* doc = browse->OpenDocumentFile(nullptr);
  ASSERT_NE(doc, nullptr);
  CMDIChildWnd* child = ChildOf(doc);
  NotingSplitter s;
  ASSERT_TRUE(s.CreateStatic(child, 1, 2, WS_CHILD | WS_VISIBLE, 100));
  CCreateContext context;
  context.m_pCurrentDoc = doc;
  ASSERT_TRUE(s.CreateView(0, 0, RUNTIME_CLASS(PaneView), CSize(120, 0), &context));
  ASSERT_TRUE(s.CreateView(0, 1, RUNTIME_CLASS(PaneView), CSize(0, 0), &context));
  EXPECT_FALSE(s.CreateView(0, 1, RUNTIME_CLASS(PaneView), CSize(0, 0), &context));
  s.MoveWindow(0, 0, 300, 200);
  CRect pane;
  s.GetPane(0, 0)->GetClientRect(&pane);
  EXPECT_EQ(pane.Width(), 120);
  EXPECT_FALSE(s.Dynamic());
  EXPECT_FALSE(s.SplitRow(50));
  EXPECT_EQ(s.GetDlgItem(59904), nullptr);
  s.DestroyWindow();
}

TEST_F(SplitterTest, TrackingEachHitCodeFollowsTheMouseAndEndsInTheSplitOrSize) {
  const struct {
    int ht;
    int splitRows, splitCols;  // the splits made before tracking (0: none)
    bool rows, cols;           // which trackers move
    std::vector<std::string> splits;
    int rowsAfter, colsAfter;
  } cases[] = {
      {1, 0, 0, true, false, {"row 117"}, 2, 1},
      {2, 0, 0, false, true, {"column 177"}, 1, 2},
      {3, 0, 0, true, true, {"row 117", "column 177"}, 2, 2},
      {101, 60, 0, true, false, {"row 60"}, 2, 1},
      {201, 0, 60, false, true, {"column 60"}, 1, 2},
      {301, 60, 60, true, true, {"row 60", "column 60"}, 2, 2},
  };
  for (const auto& c : cases) {
    SplitChild* child = OpenSplit();
    ASSERT_NE(child, nullptr);
    NotingSplitter& s = child->splitter;
    if (c.splitRows) {
      ASSERT_TRUE(s.SplitRow(c.splitRows));
    }
    if (c.splitCols) {
      ASSERT_TRUE(s.SplitColumn(c.splitCols));
    }
    CRect inside;
    s.GetInsideRect(inside);
    s.StartTracking(c.ht);
    ASSERT_TRUE(s.Tracking()) << c.ht;
    EXPECT_EQ(s.TrackedCode(), c.ht);
    EXPECT_EQ(CWnd::GetCapture(), &s);
    EXPECT_EQ(s.Tracking2() != FALSE, c.rows && c.cols) << c.ht;
    // The trackers lie on the bar or box they track: across the panes for rows, down them for columns.
    const CRect rowTracker = s.Tracker();
    const CRect colTracker = s.Tracking2() ? s.Tracker2() : s.Tracker();
    if (c.rows) {
      EXPECT_EQ(rowTracker.left, inside.left) << c.ht;
      EXPECT_EQ(rowTracker.right, inside.right) << c.ht;
      EXPECT_EQ(rowTracker.top, c.splitRows ? inside.top + c.splitRows : inside.top) << c.ht;
    }
    if (c.cols) {
      EXPECT_EQ(colTracker.top, inside.top) << c.ht;
      EXPECT_EQ(colTracker.bottom, inside.bottom) << c.ht;
      EXPECT_EQ(colTracker.left, c.splitCols ? inside.left + c.splitCols : inside.left) << c.ht;
    }
    // Dragged to (180, 120) and released there: the trackers end where the offset puts them.
    const CPoint release(180, 120);
    const CPoint offset = s.Offset();
    uitest::MouseMove(s.m_hWnd, release, MK_LBUTTON);
    uitest::MouseUp(s.m_hWnd, release);
    EXPECT_FALSE(s.Tracking()) << c.ht;
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    if (c.ht < 100) {
      std::vector<std::string> expected;
      if (c.rows) expected.push_back("row " + std::to_string(release.y - offset.y - inside.top));
      if (c.cols) expected.push_back("column " + std::to_string(release.x - offset.x - inside.left));
      EXPECT_EQ(s.splits, expected) << c.ht;
    } else {
      int size = 0, minimum = 0;
      if (c.rows) {
        s.GetRowInfo(0, size, minimum);
        EXPECT_EQ(size, release.y - offset.y - inside.top) << c.ht;
      }
      if (c.cols) {
        s.GetColumnInfo(0, size, minimum);
        EXPECT_EQ(size, release.x - offset.x - inside.left) << c.ht;
      }
    }
    EXPECT_EQ(s.splits, c.splits) << c.ht;
    EXPECT_EQ(s.GetRowCount(), c.rowsAfter) << c.ht;
    EXPECT_EQ(s.GetColumnCount(), c.colsAfter) << c.ht;
    app.CloseAllDocuments(TRUE);
  }
}

TEST_F(SplitterTest, MouseOnTheSplitBoxSplitsWhereReleasedAndEscapeOrABarToTheEdgeUndoes) {
  SplitChild* child = OpenSplit();
  ASSERT_NE(child, nullptr);
  NotingSplitter& s = child->splitter;
  CRect box, inside;
  s.GetHitRect(CSplitterWnd::vSplitterBox, box);
  s.GetInsideRect(inside);
  ASSERT_FALSE(box.IsRectEmpty());
  const CPoint grip(box.left + 2, box.top + 1);
  EXPECT_EQ(s.HitTest(grip), CSplitterWnd::vSplitterBox);
  uitest::MouseDown(s.m_hWnd, grip);
  EXPECT_TRUE(s.Tracking());
  uitest::MouseMove(s.m_hWnd, CPoint(grip.x, 140), MK_LBUTTON);
  uitest::MouseUp(s.m_hWnd, CPoint(grip.x, 140));
  EXPECT_EQ(s.splits, std::vector<std::string>{"row " + std::to_string(140 - 1 - inside.top)});
  EXPECT_EQ(s.GetRowCount(), 2);

  // Escape ends a keyboard split without splitting.
  s.splits.clear();
  ASSERT_TRUE(s.DoKeyboardSplit());
  EXPECT_EQ(s.TrackedCode(), CSplitterWnd::vSplitterBar1);  // one column, two rows: the row bar
  uitest::KeyDown(s.m_hWnd, VK_ESCAPE);
  EXPECT_FALSE(s.Tracking());
  EXPECT_EQ(s.GetRowCount(), 2);

  // The bar dragged to the top edge leaves the upper row too small: the row goes.
  CRect bar;
  s.GetHitRect(CSplitterWnd::vSplitterBar1, bar);
  EXPECT_EQ(s.HitTest(bar.TopLeft()), CSplitterWnd::vSplitterBar1);
  uitest::MouseDown(s.m_hWnd, bar.TopLeft());
  uitest::MouseMove(s.m_hWnd, CPoint(bar.left, 0), MK_LBUTTON);
  uitest::MouseUp(s.m_hWnd, CPoint(bar.left, 0));
  EXPECT_EQ(s.GetRowCount(), 1);
  EXPECT_NE(s.GetPane(0, 0), nullptr);
  EXPECT_EQ(child->GetActiveView(), s.GetPane(0, 0));
}

}  // namespace
