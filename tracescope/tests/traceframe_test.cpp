#include "tracescope/shell/traceframe.h"

#include <set>
#include <string>

#include "platform/ui/docview.h"
#include "platform/ui/menu.h"
#include "shelltest.h"
#include "shippedlayout.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/sigdoctemplate.h"

namespace {

class PaneDoc : public CDocument {
  DECLARE_DYNCREATE(PaneDoc)
};
IMPLEMENT_DYNCREATE(PaneDoc, CDocument)

// The window a view sits in, as the trace view's pane holds it: the view is its child with its own id.
class PaneWnd : public CWnd {
 public:
  // The view carries the pane's own id, which is how it is found here. A size message that arrives
  // while the pane is still being created finds no view and is passed over.
  afx_msg void OnSize(UINT, int cx, int cy) {
    if (CWnd* view = GetDlgItem(GetDlgCtrlID())) view->MoveWindow(0, 0, cx, cy);
  }
  // The pane is made with new and nothing else keeps it, so it deletes itself once its window is
  // gone.
  void PostNcDestroy() override { delete this; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(PaneWnd, CWnd)
  ON_WM_SIZE()
END_MESSAGE_MAP()

// Stands in for the trace view: it makes its pane with the arguments the splitter gave it and sits inside.
class PaneView : public CView {
  DECLARE_DYNCREATE(PaneView)
 public:
  // Style, rectangle and id meant for the view go to the pane, so the splitter finds the pane
  // under the id it asked for. The view takes the same id inside it, which both PaneWnd::OnSize
  // and ViewAt rely on.
  BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
              void* context) override {
    auto* pane = new PaneWnd;
    if (!pane->Create(className, windowName, style, rect, parent, id, nullptr)) {
      delete pane;
      return FALSE;
    }
    // The context goes to the view, which needs it to join its document; the pane gets none. The
    // view starts with no size and fills the pane at the pane's next size message.
    return CView::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), pane, id,
                         context);
  }
  void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(PaneView, CView)

// The application with the edition and the mode a test chooses.
class ModeApp : public CSigApp {
 public:
  void Choose(BOOL browse, int mode) {
    m_bBrowseEdition = browse;
    m_nAppMode = mode;
  }
};

// The menu's entries, one line each ("text id", sub-menus indented). Separators and the entries the MDI
// frame adds (the maximised child's buttons, the window list) are left out.
std::string Describe(HMENU menu, const std::string& indent = "") {
  std::string out;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    const HMENU sub = GetSubMenu(menu, i);
    const UINT id = GetMenuItemID(menu, i);
    // The test for a sub-menu has to come first: GetMenuItemID gives 0xFFFFFFFF for a popup, which
    // would fall under the 0xF000 rule and drop the whole sub-menu.
    if (!sub && (id == 0 || id >= 0xF000)) continue;
    CString text;
    CMenu::FromHandle(menu)->GetMenuString(i, text, MF_BYPOSITION);
    out += indent + text.GetString() + " " + (sub ? std::string("popup") : std::to_string(id)) + "\n";
    if (sub) out += Describe(sub, indent + "  ");
  }
  return out;
}

class TraceFrameTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    shelltest::TestUserRoot::Get();
    shelltest::PutShippedBarLayout();
    CBaseSplitterWndEx::SetSplitted(FALSE);
    // The framework's profile in the test's user folder, not in the current folder.
    profile = CAppCfg::ProgramIniPath();
    // The application is given a bare pointer, so the string is a member of the fixture and
    // outlives SetUp.
    app.m_pszProfileName = profile.GetString();
    main = new CMainFrame;
    ASSERT_TRUE(main->LoadFrame(2, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    app.m_pMainWnd = main;
    main->ShowWindow(SW_SHOWNORMAL);
    docTemplate = new CSigDocTemplate(178, RUNTIME_CLASS(PaneDoc), RUNTIME_CLASS(CTraceFrame), RUNTIME_CLASS(PaneView));
    app.AddDocTemplate(docTemplate);
  }
  void TearDown() override {
    // A test may have left the closing state on. The documents then go before the main frame that
    // holds their windows.
    app.SetClosing(FALSE);
    app.CloseAllDocuments(TRUE);
    if (main && IsWindow(main->GetSafeHwnd())) main->DestroyWindow();
    uitest::PumpMessages();
    // Destroying the main window can post a quit message; left in the queue, it would end a
    // message loop of the next test.
    uitest::DiscardQuit();
    CBaseSplitterWndEx::SetSplitted(FALSE);
  }
  // Opens a new document; its frame, or null.
  CTraceFrame* Open() {
    // A null file name asks the template for a new, empty document. Pumping afterwards lets posted
    // messages finish, so tests see the frame in its settled state.
    CDocument* opened = docTemplate->OpenDocumentFile(nullptr);
    uitest::PumpMessages();
    if (!opened) return nullptr;
    POSITION pos = opened->GetFirstViewPosition();
    CView* view = opened->GetNextView(pos);
    return view ? dynamic_cast<CTraceFrame*>(view->GetParentFrame()) : nullptr;
  }
  // The view of a pane: the pane window's child with the pane's id.
  static CWnd* ViewAt(CTraceFrame* frame, int row, int col) {
    CSplitterWndEx& splitter = frame->GetSplitter();
    CWnd* pane = splitter.GetPane(row, col);
    return pane ? pane->GetDlgItem(splitter.IdFromRowCol(row, col)) : nullptr;
  }
  // What the frame's update handler makes of a command (disabled when it has none).
  using State = shelltest::CommandState;
  static State Update(CFrameWnd* frame, UINT id) { return shelltest::UpdateCommand(frame, id, TRUE); }

  ModeApp app;
  CString profile;
  CMainFrame* main = nullptr;
  CSigDocTemplate* docTemplate = nullptr;
};

TEST_F(TraceFrameTest, TheFirstFrameOpensMaximisedAndLaterOnesInTheStateOfTheActiveOne) {
  CTraceFrame* first = Open();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsZoomed());
  EXPECT_NE(first->GetFrameDocument(), nullptr);
  EXPECT_EQ(first->GetFrameDocument(), first->GetActiveDocument());
  CTraceFrame* second = Open();
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, first);
  EXPECT_TRUE(second->IsZoomed());
  EXPECT_EQ(main->MDIGetActive(), second);
  // A new frame follows the active frame's state at the time it opens. That state is now restored,
  // so the third frame must not be maximised.
  second->MDIRestore();
  uitest::PumpMessages();
  ASSERT_FALSE(second->IsZoomed());
  CTraceFrame* third = Open();
  ASSERT_NE(third, nullptr);
  EXPECT_FALSE(third->IsZoomed());
  EXPECT_TRUE(third->IsWindowVisible());
  EXPECT_TRUE(third->GetStyle() & WS_SYSMENU);
}

TEST_F(TraceFrameTest, NothingIsShownWhileTheApplicationCloses) {
  // Set before the document opens: the frame is still created and Open succeeds, but it is neither
  // shown nor activated.
  app.SetClosing(TRUE);
  CTraceFrame* frame = Open();
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(frame->IsWindowVisible());
  EXPECT_EQ(main->MDIGetActive(), nullptr);
}

TEST_F(TraceFrameTest, PaneSyncNeedsTwoPanesAndRemoveSplitASplit) {
  CTraceFrame* frame = Open();
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(Update(frame, CTraceFrame::kPaneSyncCommand).enabled);
  EXPECT_EQ(Update(frame, CTraceFrame::kPaneSyncCommand).check, 0);
  EXPECT_FALSE(Update(frame, CTraceFrame::kRemoveSplitCommand).enabled);
  CRect client;
  frame->GetSplitter().GetClientRect(&client);
  ASSERT_TRUE(frame->GetSplitter().SplitColumn(client.Width() / 2));
  EXPECT_EQ(frame->GetSplitter().GetColumnCount(), 2);
  EXPECT_TRUE(Update(frame, CTraceFrame::kRemoveSplitCommand).enabled);
  EXPECT_EQ(Update(frame, CTraceFrame::kPaneSyncCommand).check, 0);
  // The command toggles: this message checks it and the second one below clears it. The split
  // alone leaves it unchecked.
  frame->SendMessage(WM_COMMAND, CTraceFrame::kPaneSyncCommand);
  const State on = Update(frame, CTraceFrame::kPaneSyncCommand);
  EXPECT_TRUE(on.enabled);
  EXPECT_EQ(on.check, 1);
  EXPECT_TRUE(frame->IsPaneSync());
  frame->SendMessage(WM_COMMAND, CTraceFrame::kPaneSyncCommand);
  EXPECT_EQ(Update(frame, CTraceFrame::kPaneSyncCommand).check, 0);
}

TEST_F(TraceFrameTest, ASplitIntoColumnsAfterRowsKeepsTheLowerPane) {
  CTraceFrame* frame = Open();
  ASSERT_NE(frame, nullptr);
  CSplitterWndEx& splitter = frame->GetSplitter();
  CRect client;
  splitter.GetClientRect(&client);
  shelltest::ReportedAssertions reported;
  ASSERT_TRUE(splitter.SplitRow(client.Height() / 2));
  ASSERT_EQ(splitter.GetRowCount(), 2);
  // Kept as a pointer so that the check after the column split can tell this very window, moved to
  // row 0, column 0, from a newly made one. The upper pane is the one that goes.
  CWnd* lower = ViewAt(frame, 1, 0);
  ASSERT_NE(lower, nullptr);
  // As "Split Vertical" asks for it: the column orientation first, then the split.
  splitter.SetSplitterOrientation(0, 1);
  ASSERT_TRUE(splitter.SplitColumn(client.Width() / 2));
  EXPECT_EQ(splitter.GetRowCount(), 1);
  EXPECT_EQ(splitter.GetColumnCount(), 2);
  EXPECT_EQ(ViewAt(frame, 0, 0), lower);
  EXPECT_NE(ViewAt(frame, 0, 1), nullptr);
  // And back: a row split with the row orientation set loses the left column.
  CWnd* right = ViewAt(frame, 0, 1);
  splitter.SetSplitterOrientation(1, 0);
  ASSERT_TRUE(splitter.SplitRow(client.Height() / 2));
  EXPECT_EQ(splitter.GetColumnCount(), 1);
  EXPECT_EQ(splitter.GetRowCount(), 2);
  EXPECT_EQ(ViewAt(frame, 0, 0), right);
  EXPECT_TRUE(CBaseSplitterWndEx::IsSplitted());
  EXPECT_TRUE(reported.Sources().empty());
}

TEST_F(TraceFrameTest, TheBrowseEditionDoesNotSplit) {
  CTraceFrame* frame = Open();
  ASSERT_NE(frame, nullptr);
  // The edition changes only after the frame is open, so the splitter must go by it at the moment
  // of the split.
  app.Choose(TRUE, -1);
  CRect client;
  frame->GetSplitter().GetClientRect(&client);
  EXPECT_FALSE(frame->GetSplitter().SplitColumn(client.Width() / 2));
  EXPECT_FALSE(frame->GetSplitter().SplitRow(client.Height() / 2));
  EXPECT_EQ(frame->GetSplitter().GetColumnCount(), 1);
  EXPECT_EQ(frame->GetSplitter().GetRowCount(), 1);
  EXPECT_FALSE(CBaseSplitterWndEx::IsSplitted());
  // Starting from -1, a call that wrote nothing would give a sum of -2 and fail.
  int rows = -1, columns = -1;
  frame->GetSplitter().GetSplitterOrientation(rows, columns);
  EXPECT_EQ(rows + columns, 0);
}

TEST_F(TraceFrameTest, TheAbsorbedCommandsStayEnabled) {
  CTraceFrame* frame = Open();
  ASSERT_NE(frame, nullptr);
  for (UINT id : {2u, 30u, 5311u, 5335u, 5336u, 5337u, 5338u, 5361u, 60168u, 60169u}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(Update(frame, id).enabled);
    EXPECT_TRUE(frame->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr));
  }
  // An id outside the list stays disabled, which shows that the loop above would not pass for just
  // any command.
  EXPECT_FALSE(Update(frame, 5312).enabled);
}

TEST_F(TraceFrameTest, TheMenuFollowsTheEditionAndTheMode) {
  const struct {
    BOOL browse;
    int mode;
    UINT resource;
  } cases[] = {{FALSE, 1, 184}, {FALSE, 2, 183}, {FALSE, 3, 182}, {FALSE, 0, 178}, {FALSE, 4, 178}, {TRUE, -1, 4}};
  CTraceFrame* frame = Open();
  ASSERT_NE(frame, nullptr);
  // The menus must differ, or the comparison would prove nothing: each of the five differs from the others
  // (182 holds the entries of 178 but the spectral ones).
  std::set<std::string> seen;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resource);
    app.Choose(c.browse, c.mode);
    // Choose only sets the two members, so the menu is renewed by calling the handler by hand.
    frame->OnUpdateFrameMenu(TRUE, frame, nullptr);
    uitest::PumpMessages();
    CMenu expected;
    ASSERT_TRUE(expected.LoadMenu(c.resource));
    ASSERT_NE(main->GetMenu(), nullptr);
    const std::string shown = Describe(main->GetMenu()->GetSafeHmenu());
    // The menus are compared as text because each load makes a new handle, even for the same
    // resource.
    EXPECT_EQ(shown, Describe(expected.GetSafeHmenu()));
    seen.insert(shown);
  }
  // Modes 0 and 4 share menu 178, so the six cases give five different texts.
  EXPECT_EQ(seen.size(), 5u);
  // The last frame going gives the main frame its own menu back.
  app.CloseAllDocuments(TRUE);
  uitest::PumpMessages();
  CMenu own;
  ASSERT_TRUE(own.LoadMenu(2));
  ASSERT_NE(main->GetMenu(), nullptr);
  EXPECT_EQ(Describe(main->GetMenu()->GetSafeHmenu()), Describe(own.GetSafeHmenu()));
}

TEST_F(TraceFrameTest, ShowAllDataTakesItsNewTextAtPositionFive) {
  CTraceFrame* frame = Open();
  ASSERT_NE(frame, nullptr);
  frame->OnUpdateFrameMenu(TRUE, frame, nullptr);
  const HMENU popup = CMainFrame::FindMenuWithCommand(main->GetMenu()->GetSafeHmenu(), 32979);
  ASSERT_NE(popup, nullptr);
  const int count = GetMenuItemCount(popup);
  // The second text shows that the entry is replaced, not added: the count stays the same and
  // position 5 keeps the command 33172.
  for (const char* text : {"Show All Data (3 h 20 min)", "Show All Data (20 min)"}) {
    frame->SetShowAllDataText(text);
    EXPECT_EQ(GetMenuItemCount(popup), count);
    EXPECT_EQ(GetMenuItemID(popup, 5), 33172u);
    CString shown;
    CMenu::FromHandle(popup)->GetMenuString(5, shown, MF_BYPOSITION);
    EXPECT_EQ(shown, text);
  }
  // A menu bar without 32979 stays as it is.
  CMenu frameMenu;
  ASSERT_TRUE(frameMenu.LoadMenu(2));
  ASSERT_EQ(CMainFrame::FindMenuWithCommand(frameMenu.GetSafeHmenu(), 32979), nullptr);
  main->SetMenu(&frameMenu);
  const std::string before = Describe(frameMenu.GetSafeHmenu());
  frame->SetShowAllDataText("Show All Data (1 h)");
  EXPECT_EQ(Describe(frameMenu.GetSafeHmenu()), before);
  // Takes frameMenu off the window before its destructor destroys the menu at the end of the test.
  main->SetMenu(nullptr);
}

TEST(FindMenuWithCommand, SearchesDepthFirstByPosition) {
  CMenu bar, first, inner, second;
  ASSERT_TRUE(bar.CreateMenu() && first.CreatePopupMenu() && inner.CreatePopupMenu() && second.CreatePopupMenu());
  inner.AppendMenu(MF_STRING, 7, "Innen");
  // A menu appended with MF_POPUP belongs to its parent and is destroyed with it; Detach keeps the
  // CMenu object from destroying it a second time.
  first.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(inner.Detach()), "Unter");
  first.AppendMenu(MF_STRING, 8, "Acht");
  second.AppendMenu(MF_STRING, 7, "Auch sieben");
  // Read before the Detach calls below, after which the CMenu objects hold no handle.
  const HMENU firstHandle = first.GetSafeHmenu(), secondHandle = second.GetSafeHmenu();
  const HMENU innerHandle = ::GetSubMenu(firstHandle, 0);
  bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(first.Detach()), "Eins");
  bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(second.Detach()), "Zwei");
  bar.AppendMenu(MF_STRING, 9, "Neun");
  // 7 stands twice, in "Unter" inside "Eins" and directly in "Zwei". The search goes to the bottom
  // of the first popup before it looks at the second, so the inner menu is found.
  EXPECT_EQ(CMainFrame::FindMenuWithCommand(bar.GetSafeHmenu(), 7), innerHandle);
  EXPECT_EQ(CMainFrame::FindMenuWithCommand(bar.GetSafeHmenu(), 8), firstHandle);
  // A command that sits in the bar itself gives the bar. The result is the menu that directly
  // holds the command, at whatever depth.
  EXPECT_EQ(CMainFrame::FindMenuWithCommand(bar.GetSafeHmenu(), 9), bar.GetSafeHmenu());
  EXPECT_EQ(CMainFrame::FindMenuWithCommand(secondHandle, 7), secondHandle);
  EXPECT_EQ(CMainFrame::FindMenuWithCommand(bar.GetSafeHmenu(), 10), nullptr);
  EXPECT_EQ(CMainFrame::FindMenuWithCommand(nullptr, 7), nullptr);
}

}  // namespace
