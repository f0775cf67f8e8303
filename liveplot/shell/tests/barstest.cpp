/*
 * Builds what the bar tests start from: a workspace file of kit graphs, the program started over a
 * recording, and docked tool bars filled from the active child frame. PutGraphs comes before a
 * StartWith that names its workspace, and MakeBars after the start, since it needs the main frame.
 */
#include "barstest.h"

#include <string>

#include "liveplot/shell/childfrm.h"
#include "liveplot/shell/toolbars.h"
#include "platform/ui/dockbar.h"
#include "platform/ui/testdriver.h"
#include "workspacetest.h"

namespace barstest {

// Places are indices into modules, digital read-outs first: digital 2 with kinds {0, 4, 0} gives
// digital places 0, 1 and trend places 2, 3, 4.
void BarsTest::PutGraphs(const CString& name, int digital, const std::vector<int>& trendKinds) {
  modules.clear();
  std::vector<const CObject*> list;
  std::vector<LONG> digitalPlaces, trendPlaces;
  for (int d = 0; d < digital; ++d) {
    const std::string text = "Digital " + std::to_string(d + 1);
    modules.push_back(workspacetest::KitModule(text.c_str(), "C3", 3));
    digitalPlaces.push_back(static_cast<LONG>(modules.size() - 1));
  }
  for (size_t t = 0; t < trendKinds.size(); ++t) {
    const std::string text = "Trend " + std::to_string(t + 1);
    // Every negative kind, not just -1, becomes kind 6 with a last argument of 7.
    const bool cdsa = trendKinds[t] < 0;
    modules.push_back(workspacetest::KitModule(text.c_str(), "C4", cdsa ? 6 : trendKinds[t], cdsa ? 7 : 0));
    modules.back()->SetYRange(0, 250, 10);
    trendPlaces.push_back(static_cast<LONG>(modules.size() - 1));
  }
  // The list only borrows the pointers; modules owns the graphs until the next call clears it.
  for (const auto& module : modules) list.push_back(module.get());
  PutWorkspace(name, list, digitalPlaces, trendPlaces);
}

CLivePlotDoc* BarsTest::StartWith(const CString& workspace) {
  const std::string path = MakeRecording(600);
  SetLastOpen(workspace);
  // A fatal ASSERT needs a void function, so a failed start is recorded and Document() is still
  // returned.
  EXPECT_TRUE(Start(CString("/D:\"") + path.c_str() + "\""));
  return Document();
}

void BarsTest::MakeBars() {
  CMainFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY;
  // A bar that already has a window is neither created nor docked again, so repeated calls only
  // refill it.
  if (!frame->GetGraphBar()->GetSafeHwnd()) {
    ASSERT_TRUE(frame->GetGraphBar()->Create(frame, style, 32848));
    frame->GetGraphBar()->EnableDocking(CBRS_ALIGN_ANY);
    frame->DockControlBar(frame->GetGraphBar());
  }
  if (!frame->GetCDSBar()->GetSafeHwnd()) {
    // Unlike the graph bar, this one is created hidden.
    ASSERT_TRUE(frame->GetCDSBar()->Create(frame, (style & ~WS_VISIBLE) | CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT,
                                           32992));
    frame->GetCDSBar()->EnableDocking(CBRS_ALIGN_TOP);
    frame->DockControlBar(frame->GetCDSBar());
  }
  // As when the child frame became active with the bars in place.
  if (auto* child = dynamic_cast<CChildFrame*>(frame->MDIGetActive())) {
    child->EnableBars(TRUE);
    child->UpdateGraphBar();
    child->UpdateCDSBar();
  }
  frame->RecalcLayout();
  uitest::PumpMessages();
}

}  // namespace barstest
