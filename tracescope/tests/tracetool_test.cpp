/*
 * Checks the base class of the trace tools and the tool classes built on it, without running a
 * drag loop. A probe tool records the calls the base makes and opens up its fields, so the idle
 * state, the hiding and showing around display changes and the handling of double clicks can be
 * tested with no window. A second fixture builds a main frame, a child frame and a trace view, in
 * that order, because attaching a tool looks up the main frame through the view. With it each
 * listed tool class is looked up by name, created where it can be, and attached.
 */
#include "tracescope/tools/tracetool.h"

#include <vector>

#include "platform/ui/frameids.h"
#include "platform/ui/mdi.h"
#include "shelltest.h"
#include "shippedlayout.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/tools/amplitudecursortool.h"
#include "tracescope/tools/channelsselectortool.h"
#include "tracescope/tools/channelzoomtool.h"
#include "tracescope/tools/durationcursortool.h"
#include "tracescope/tools/dvsynctool.h"
#include "tracescope/tools/eegzoomtool.h"
#include "tracescope/tools/eventerasertool.h"
#include "tracescope/tools/eventmarkertool.h"
#include "tracescope/tools/freqcursortool.h"
#include "tracescope/tools/propertytool.h"
#include "tracescope/tools/sectionmarkertool.h"
#include "tracescope/tools/selectionerasertool.h"
#include "tracescope/tools/selectionmarkertool.h"
#include "tracescope/tools/tracecursortool.h"
#include "tracescope/tools/voltagemapcursortool.h"
#include "tracescope/traceview/tracevw.h"

namespace {

// A tool of the tests' own: it keeps what the base asks of it and shows the base's fields.
class ProbeTool : public CTraceTool {
 public:
  // Only records and does not call the base, so the tests see the plain sequence of requests.
  void Show(BOOL bShow) override { shown.push_back(bShow); }
  // Records the point and then passes on the base's answer, so the base's own result stays
  // testable.
  BOOL OnDoubleClick(int x, int y) override {
    doubleClicks.emplace_back(x, y);
    return CTraceTool::OnDoubleClick(x, y);
  }

  std::vector<BOOL> shown;
  std::vector<CPoint> doubleClicks;
  using CTraceTool::m_bCapturing;
  using CTraceTool::m_bDragging;
  using CTraceTool::m_nClicks;
  using CTraceTool::m_nCommandId;
  using CTraceTool::m_nPoint;
  using CTraceTool::m_nRow;
  using CTraceTool::m_pMainFrame;
  using CTraceTool::m_pReadOut;
  using CTraceTool::m_pView;
};

TEST(TraceTool, ANewToolIsIdleAndTakesNoPressYet) {
  ProbeTool tool;
  EXPECT_EQ(tool.m_pView, nullptr);
  EXPECT_EQ(tool.m_pMainFrame, nullptr);
  EXPECT_EQ(tool.m_pReadOut, nullptr);
  EXPECT_FALSE(tool.IsDragging());
  EXPECT_EQ(tool.m_nClicks, 0);
  // Without an attached view a press is refused, single or double, and leaves no trace in the
  // tool: no drag, no Show and no OnDoubleClick.
  EXPECT_FALSE(tool.OnLButtonDown(10, 20, FALSE));
  EXPECT_FALSE(tool.OnLButtonDown(10, 20, TRUE));
  EXPECT_FALSE(tool.IsDragging());
  EXPECT_TRUE(tool.shown.empty());
  EXPECT_TRUE(tool.doubleClicks.empty());
}

TEST(TraceTool, DisplayChangesHideTheMarksBeforeAndShowThemAfter) {
  ProbeTool tool;
  tool.OnDisplayChanging();
  tool.OnDisplayChanged();
  EXPECT_EQ(tool.shown, (std::vector<BOOL>{FALSE, TRUE}));
}

TEST(TraceTool, ADoubleClickGoesToOnDoubleClickAndStartsNoDrag) {
  const struct {
    BOOL doubleClick;
    BOOL starts;
    size_t doubleClicks;
  } cases[] = {{FALSE, TRUE, 0}, {TRUE, FALSE, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.doubleClick);
    ProbeTool tool;
    // A single press answers TRUE and the drag may start. A double click is passed on with its
    // point and answers FALSE, so no drag follows.
    EXPECT_EQ(tool.OnBeginDrag(30, 40, c.doubleClick), c.starts);
    ASSERT_EQ(tool.doubleClicks.size(), c.doubleClicks);
    if (c.doubleClicks) {
      EXPECT_EQ(tool.doubleClicks[0], CPoint(30, 40));
    }
  }
  EXPECT_TRUE(ProbeTool().OnDoubleClick(1, 2));
}

// A trace view inside a child frame of the main frame, as the program holds it.
class TraceToolInFrameTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    shelltest::TestUserRoot::Get();
    shelltest::PutShippedBarLayout();
    profile = CAppCfg::ProgramIniPath();
    // The application holds a bare pointer into this string, so `profile` is a member and must not
    // be changed while the application uses it.
    app.m_pszProfileName = profile.GetString();
    main = new CMainFrame;
    ASSERT_TRUE(main->LoadFrame(2, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    // The main window has to be known to the application before the child frame and the view are
    // built in it.
    app.m_pMainWnd = main;
    child = new CMDIChildWnd;
    ASSERT_TRUE(child->Create(nullptr, "Probe", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault,
                              main));
    view = new CTraceView;
    // The qualified call goes past CTraceView's own Create, so the view sits directly in the child
    // frame with no pane between them.
    ASSERT_TRUE(view->CView::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), child,
                                    AFX_IDW_PANE_FIRST, nullptr));
  }
  // Destroying the main frame takes the child frame and the view with it. The quit message this
  // can leave in the queue is discarded, as it would end the message loop of a later test.
  void TearDown() override {
    if (main && IsWindow(main->GetSafeHwnd())) main->DestroyWindow();
    uitest::PumpMessages();
    uitest::DiscardQuit();
  }

  CSigApp app;
  CString profile;
  CMainFrame* main = nullptr;
  CMDIChildWnd* child = nullptr;
  CTraceView* view = nullptr;
};

TEST_F(TraceToolInFrameTest, AttachKeepsTheViewTheMainFrameAndTheCommand) {
  ProbeTool tool;
  EXPECT_TRUE(tool.Attach(view, 32898));
  EXPECT_EQ(tool.m_pView, view);
  EXPECT_EQ(tool.m_pMainFrame, main);
  EXPECT_EQ(tool.m_nCommandId, 32898u);
  EXPECT_TRUE(tool.shown.empty());

  // A view outside any frame has no main frame to give.
  CTraceView loose;
  // Attaching still succeeds here; a tool must therefore expect a null main frame even after
  // Attach returned TRUE.
  ProbeTool other;
  EXPECT_TRUE(other.Attach(&loose, 32940));
  EXPECT_EQ(other.m_pView, &loose);
  EXPECT_EQ(other.m_pMainFrame, nullptr);
}

// Every tool class the view names: made from its class record where it is dynamic, registered by name,
// derived from the tool base; every one attaches.
// The event marker has no dynamic creation: the view makes it and attaches it with its group.
TEST_F(TraceToolInFrameTest, EveryToolClassIsKnownAndTheBuiltToolsAttach) {
  const struct {
    CRuntimeClass* runtimeClass;
    bool dynamic;
    BOOL attaches;
  } cases[] = {
      {RUNTIME_CLASS(CAmplitudeCursorTool), true, TRUE},   {RUNTIME_CLASS(CDurationCursorTool), true, TRUE},
      {RUNTIME_CLASS(CTraceCursorTool), true, TRUE},       {RUNTIME_CLASS(CFreqCursorTool), true, TRUE},
      {RUNTIME_CLASS(CEEGZoomTool), true, TRUE},           {RUNTIME_CLASS(CChannelZoomTool), true, TRUE},
      {RUNTIME_CLASS(CSelectionMarkerTool), true, TRUE},   {RUNTIME_CLASS(CSelectionEraserTool), true, TRUE},
      {RUNTIME_CLASS(CVoltageMapCursorTool), true, TRUE},  {RUNTIME_CLASS(CPropertyTool), true, TRUE},
      {RUNTIME_CLASS(CChannelsSelectorTool), true, TRUE},  {RUNTIME_CLASS(CEventEraserTool), true, TRUE},
      {RUNTIME_CLASS(CDvSyncTool), true, TRUE},            {RUNTIME_CLASS(CSectionMarkerTool), true, TRUE},
      {RUNTIME_CLASS(CEventMarkerTool), false, TRUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.runtimeClass->m_lpszClassName);
    EXPECT_EQ(CRuntimeClass::FromName(c.runtimeClass->m_lpszClassName), c.runtimeClass);
    EXPECT_TRUE(c.runtimeClass->IsDerivedFrom(RUNTIME_CLASS(CTraceTool)));
    // CreateObject gives null for a class without dynamic creation, which is how the table's
    // `dynamic` column is checked.
    CObject* made = c.runtimeClass->CreateObject();
    EXPECT_EQ(made != nullptr, c.dynamic);
    if (!made) continue;
    auto* tool = static_cast<CTraceTool*>(made);
    EXPECT_TRUE(tool->IsKindOf(c.runtimeClass));
    EXPECT_EQ(tool->Attach(view, 32898), c.attaches);
    // The tool was attached but not handed to the view with SetTool, so it still belongs to the
    // test.
    delete tool;
  }
  CEventMarkerTool marker;
  // A null group is accepted when attaching.
  EXPECT_TRUE(marker.AttachGroup(nullptr, view, 32706));
}

TEST(TraceTool, ZoomToolsWithoutAWindowGiveEmptyPlacements) {
  auto placement = [](auto&& tool) {
    // Both rectangles start out non-empty, 2 by 2, so an empty result proves that the tool wrote
    // them.
    CRect window(1, 2, 3, 4);
    CRect cursor(5, 6, 7, 8);
    tool.GetZoomPlacement(window, cursor);
    return window.IsRectEmpty() && cursor.IsRectEmpty();
  };
  EXPECT_TRUE(placement(CEEGZoomTool()));
  EXPECT_TRUE(placement(CChannelZoomTool()));
}

}  // namespace
