// The time axis a workspace's graphs share, driven through the graph windows as the user drives them:
// after the last trend graph pages or scrolls with its keys, every graph shows its cursor at one second,
// the workspace keeps that second, and the graphs show the range the workspace keeps.
#include "liveplot/workspace/lpworkspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "kitmodule.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "scriptedgraph.h"
#include "liveplot/graphs/digitalbasewnd.h"
#include "platform/ui/windowdefs.h"
#include "workbench/plot/rawbasewnd.h"
#include "workspacetest.h"

namespace {

using workspacetest::Bytes;
using workspacetest::Image;
using workspacetest::KitModule;
using workspacetest::Place;
using workspacetest::YRangeOf;

class WorkspaceCursor : public workspacetest::WorkspaceTest {};

TEST_F(WorkspaceCursor, TheGraphsKeepOneCursorWhenTheLastTrendGraphScrolls) {
  OpenRecording({{2000, 0}});
  std::vector<std::unique_ptr<CKitModule>> own;
  own.push_back(KitModule("D", "C3", 3));
  own.push_back(KitModule("T1", "C4", 2));
  own.push_back(KitModule("T2", "C3", 2));
  own[1]->SetPairs(true);
  own[2]->SetPairs(true);
  Image image;
  for (auto& module : own) image.modules.push_back(module.get());
  Place(image, {0}, {1, 2});
  // A quarter of an hour shown of more than half an hour of data.
  image.timeScale = 0.25f;
  PutWorkspaceFile("Cursor", Bytes(image));
  ShowView(900, 500);
  CLPWorkspace* workspace = Open("Cursor");
  ASSERT_NE(workspace, nullptr);
  GiveWindows(*workspace);
  workspace->ApplyDefaultPlacement();
  StepToEnd(*workspace);
  std::vector<CKitModule*> kit = KitModules(*workspace);
  ASSERT_NE(kit[0]->GetReadout(), nullptr);
  ASSERT_NE(kit[1]->GetWindow(), nullptr);
  ASSERT_NE(kit[2]->GetWindow(), nullptr);
  ASSERT_TRUE(kit[2]->GetWindow()->IsHScrollOn());

  struct Case {
    UINT key;
    double cursor;          // where the user left the cursor before the key
    double from, to, then;  // the range shown after it, and the cursor
  };
  // A page moves the cursor onto the new range's edge; a cursor that stays in the range keeps its second.
  const std::vector<Case> cases = {{VK_NEXT, 100, 900, 1799, 900},
                                   {VK_RIGHT, 1500, 990, 1889, 1500},
                                   {VK_PRIOR, 1800, 90, 989, 989},
                                   {VK_HOME, 500, 0, 899, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << " from the cursor at " << c.cursor);
    workspace->DisplayCursor(c.cursor, kGraphCursorValue);
    workspace->StoreCursor(c.cursor);
    kit[2]->SendKeyDown(static_cast<int>(c.key));
    for (size_t t = 1; t < 3; ++t) {
      CRawBaseWnd& window = *kit[t]->GetWindow();
      double from = -1, to = -1;
      window.GetXRange(from, to);
      EXPECT_EQ(from, c.from) << t;
      EXPECT_EQ(to, c.to) << t;
      ASSERT_TRUE(window.IsCursorVisible()) << t;
      EXPECT_EQ(window.GetCursor(), c.then) << t;
    }
    EXPECT_EQ(kit[0]->GetReadout()->GetCursor(), c.then);
    EXPECT_EQ(workspace->GetCursor(), c.then);
    double from = -1, to = -1;
    workspace->GetStoredXRange(&from, &to);
    EXPECT_EQ(from, c.from);
    EXPECT_EQ(to, c.to);
  }
  EXPECT_EQ(Reports("rawbaswd"), 0);
}

// ---- The time window, the tools, the section and the Y zoom over scripted graphs ----------------------------------

// The shown range of a graph.
std::pair<double, double> ShownOf(CModule& module) {
  double from = 0, to = 0;
  module.GetXRange(&from, &to);
  return {from, to};
}

TEST_F(WorkspaceCursor, TheTimeScaleAndScrollingToACursorKeepTheCursorInTheWindow) {
  struct Row {
    const char* what;
    float scale;              // the time scale before
    double from, to, cursor;  // the window the graphs show and the cursor, shown and stored
    int data;                 // seconds of data
    std::function<void(CLPWorkspace&)> act;
    float scaleAfter;
    double fromAfter, toAfter, cursorAfter;
    int scrolling;
  };
  const auto scale = [](float hours) { return [hours](CLPWorkspace& w) { w.SetTimeScale(hours); }; };
  const auto next = [](CLPWorkspace& w) { w.NextTimeScale(); };
  const auto scroll = [](double x) { return [x](CLPWorkspace& w) { w.ScrollToCursor(x); }; };
  const std::vector<Row> rows = {
      {"an hour, the cursor mid-window", 8, 1000, 8200, 4600, 20000, scale(1), 1, 2801, 6400, 4600, 1},
      {"the scale it has", 8, 1000, 8200, 4600, 20000, scale(8), 8, 1000, 8200, 4600, 0},
      {"the step after 24 hours", 24, 0, 86399, 0, 20000, next, 0.25f, 0, 899, 0, 1},
      {"the step after fit to window", 0, 0, 86399, 0, 20000, next, 0.5f, 0, 1799, 0, 1},
      {"to 100, the cursor 500 into the window", 1, 1000, 4599, 1500, 20000, scroll(100), 1, 0, 3599, 100, 1},
      {"to 6000 after the window", 1, 1000, 4599, 4000, 20000, scroll(6000), 1, 3000, 6599, 6000, 1},
      {"to 19900 near the end", 1, 1000, 4599, 4000, 20000, scroll(19900), 1, 16400, 19999, 19900, 1},
      {"to 2000 in data shorter than the window", 1, 0, 3599, 10, 3000, scroll(2000), 1, 0, 3599, 2000, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ShowView(900, 500);
    CLPWorkspace* workspace = Scripted({{"R", 3}}, {{"T1", 0, 0, 0.5}, {"T2", 0, 0.5, 0.5}});
    ASSERT_NE(workspace, nullptr);
    workspace->SetDataLengthForTesting(row.data);
    for (int m = 0; m < 3; ++m) Graph(*workspace, m).SetData(row.data - 1);
    workspace->SetTimeScale(row.scale);
    workspace->SetXRange(row.from, row.to);
    workspace->StoreXRange(row.from, row.to);
    workspace->DisplayCursor(row.cursor, kGraphCursorValue);
    workspace->StoreCursor(row.cursor);
    // What the views' new arrangement gives the graphs shows that it came.
    for (int m = 0; m < 3; ++m) Graph(*workspace, m).SetGraphRect(0, 0, 0, 0);
    workspace->SetModified(FALSE);
    log.clear();
    row.act(*workspace);
    EXPECT_EQ(workspace->GetTimeScale(), row.scaleAfter);
    for (int m = 1; m < 3; ++m) {
      EXPECT_EQ(ShownOf(Graph(*workspace, m)), std::make_pair(row.fromAfter, row.toAfter)) << m;
      EXPECT_EQ(Graph(*workspace, m).GetCursor(), row.cursorAfter) << m;
    }
    double from = 0, to = 0;
    workspace->GetStoredXRange(&from, &to);
    EXPECT_EQ(std::make_pair(from, to), std::make_pair(row.fromAfter, row.toAfter));
    EXPECT_EQ(workspace->GetCursor(), row.cursorAfter);
    EXPECT_EQ(workspace->IsScrolling(), row.scrolling);
    const bool rescaled = row.scaleAfter != row.scale;
    EXPECT_EQ(workspace->IsModified(), rescaled ? TRUE : FALSE);
    EXPECT_EQ(Graph(*workspace, 2).GetGraphRect().bottom > 0, rescaled);
    const std::string set = "SetTimeScale " + std::to_string(row.scaleAfter);
    const std::vector<std::string> rescaledGraphs = {"T1 " + set, "T2 " + set};
    EXPECT_EQ(log, rescaled ? rescaledGraphs : std::vector<std::string>());
    Again();
  }
}

TEST_F(WorkspaceCursor, TheToolsReachEveryGraphAndLeavingTheCursorToolLiveShowsTheLatest) {
  // An hour shown of 5000 seconds read; the test's graphs are told that they hold them.
  modulekit::KitRecording& recording = OpenRecording({{5000, 0}});
  document->GetSigFileManager()->UpdateSections(static_cast<UINT>(recording.GetRecords()));
  ASSERT_EQ(document->GetSigFileManager()->GetDuration(), 5000);
  CLPWorkspace* workspace = Scripted({{"R", 3}}, {{"T1", 0}, {"T2", 0}});
  ASSERT_NE(workspace, nullptr);
  workspace->SetDataLengthForTesting(5000);
  for (int m = 0; m < 3; ++m) Graph(*workspace, m).SetData(4999);
  workspace->SetTimeScale(1);
  workspace->SetXRange(100, 3699);
  const auto tools = [&] {
    std::vector<int> each{workspace->GetTool()};
    for (int m = 0; m < 3; ++m) each.push_back(Graph(*workspace, m).GetTool());
    return each;
  };
  struct Step {
    const char* what;
    BOOL live;
    std::function<void()> act;
    int tool;
    std::pair<double, double> shown;
  };
  const std::vector<Step> steps = {
      {"the cursor tool on", FALSE, [&] { workspace->ToggleCursorTool(); }, 1, {100, 3699}},
      {"and off in a stored recording", FALSE, [&] { workspace->ToggleCursorTool(); }, 0, {100, 3699}},
      {"on again", TRUE, [&] { workspace->ToggleCursorTool(); }, 1, {100, 3699}},
      {"and off in a live recording", TRUE, [&] { workspace->ToggleCursorTool(); }, 0, {1400, 4999}},
      {"the section tool", TRUE, [&] { workspace->ToggleSectionTool(); }, 2, {1400, 4999}},
      {"the move tool after it", TRUE, [&] { workspace->ToggleMoveTool(); }, 3, {1400, 4999}},
      {"and off", TRUE, [&] { workspace->ToggleMoveTool(); }, 0, {1400, 4999}},
      {"the section tool on and off", TRUE, [&] { workspace->ToggleSectionTool(), workspace->ToggleSectionTool(); }, 0,
       {1400, 4999}},
      {"a tool set", TRUE, [&] { workspace->SetTool(3); }, 3, {1400, 4999}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    document->SetLiveMode(step.live);
    step.act();
    EXPECT_EQ(tools(), std::vector<int>(4, step.tool));
    EXPECT_EQ(ShownOf(Graph(*workspace, 1)), step.shown);
    EXPECT_EQ(ShownOf(Graph(*workspace, 2)), step.shown);
  }
  EXPECT_EQ(Graph(*workspace, 2).GetCursor(), 4999);
  document->SetLiveMode(FALSE);
}

TEST_F(WorkspaceCursor, TheSectionComesFromTheFirstTrendGraphAndIsClearedInEveryGraph) {
  CLPWorkspace* workspace = Scripted({{"R", 3}}, {{"T1", 0}, {"T2", 0}});
  ASSERT_NE(workspace, nullptr);
  const auto section = [&] {
    double from = -1, to = -1;
    workspace->GetSection(&from, &to);
    return std::make_tuple(workspace->IsSectionMarked(), from, to);
  };
  // Only the first trend graph's section counts.
  Graph(*workspace, 2).SetSectionShown(5, 6);
  workspace->FetchSection();
  EXPECT_EQ(section(), std::make_tuple(0, 0.0, 0.0));
  workspace->ClearSection();
  EXPECT_TRUE(log.empty());
  Graph(*workspace, 1).SetSectionShown(100, 1899);
  Graph(*workspace, 2).SetSectionShown(100, 1899);
  workspace->FetchSection();
  EXPECT_EQ(section(), std::make_tuple(1, 100.0, 1899.0));

  // Cleared: hidden in the trend graphs, the read-outs given the tool again.
  workspace->SetTool(2);
  Graph(*workspace, 0).SetCurrentTool(0);
  workspace->ClearSection();
  EXPECT_EQ(log, (std::vector<std::string>{"T1 HideSection", "T2 HideSection"}));
  EXPECT_EQ(Graph(*workspace, 0).GetTool(), 2);
  EXPECT_EQ(section(), std::make_tuple(0, 0.0, 0.0));

  // The keys reach the last trend graph, the time mode the trend graphs.
  log.clear();
  workspace->SendKeyToLastTrendGraph(VK_NEXT);
  workspace->SetTimeMode(0);
  EXPECT_EQ(workspace->GetTimeMode(), 0);
  workspace->StoreTimeMode(1);
  EXPECT_EQ(workspace->GetTimeMode(), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"T2 SendKeyDown " + std::to_string(VK_NEXT), "T1 SetTimeMode 0",
                                           "T2 SetTimeMode 0"}));

  // Without trend graphs there is no section.
  Again();
  CLPWorkspace* readouts = Scripted({{"R", 3}}, {});
  ASSERT_NE(readouts, nullptr);
  Graph(*readouts, 0).SetSectionShown(1, 2);
  readouts->FetchSection();
  double from = -1, to = -1;
  readouts->GetSection(&from, &to);
  EXPECT_EQ(std::make_tuple(readouts->IsSectionMarked(), from, to), std::make_tuple(0, 0.0, 0.0));
  readouts->SendKeyToLastTrendGraph(VK_NEXT);
  EXPECT_TRUE(log.empty());
}

TEST_F(WorkspaceCursor, TheYZoomTakesTheSelectedGraphOrEveryGraphWithAYRange) {
  // A read-out, then trend graphs of the kinds line, minimum/maximum, CFM, colour map, presence, hypnogram
  // and body position.
  const std::vector<std::string> names = {"R", "L", "M", "C", "S", "P", "H", "B"};
  struct Row {
    const char* what;
    int selected;
    std::vector<std::string> zoomed;
  };
  const std::vector<Row> rows = {
      {"nothing selected", -1, {"L", "M", "C", "S"}},
      {"the read-out selected", 0, {"L", "M", "C", "S"}},
      {"a colour map selected", 4, {"L", "M", "C", "S"}},
      {"a minimum/maximum graph selected", 2, {"M"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CLPWorkspace* workspace =
        Scripted({{"R", 3}}, {{"L", 0}, {"M", 2}, {"C", 7}, {"S", 6}, {"P", 1}, {"H", 4}, {"B", 5}});
    ASSERT_NE(workspace, nullptr);
    for (int m = 0; m < 8; ++m) Graph(*workspace, m).SetYRange(-50, 100, 25);
    workspace->SetSelectedGraph(row.selected);
    workspace->ZoomInY();
    for (int m = 0; m < 8; ++m) {
      const bool zoomed = std::find(row.zoomed.begin(), row.zoomed.end(), names[m]) != row.zoomed.end();
      EXPECT_EQ(YRangeOf(Graph(*workspace, m)), zoomed ? std::make_tuple(-40.0, 80.0, 25) : std::make_tuple(-50.0, 100.0, 25))
          << names[m];
    }
    EXPECT_TRUE(workspace->IsModified());
    // Out again by the step, the upper limit raised to the least distance from 0.
    for (int m = 0; m < 8; ++m) Graph(*workspace, m).SetYRange(0, 0.00005, 25);
    workspace->ZoomOutY();
    const int first = row.selected == 2 ? 2 : 1;
    EXPECT_EQ(YRangeOf(Graph(*workspace, first)), std::make_tuple(0.0, 0.0001, 25));
    EXPECT_EQ(YRangeOf(Graph(*workspace, 5)), std::make_tuple(0.0, 0.00005, 25));
    Again();
  }
  const std::pair<double, double> limits[] = {{-1e7, -999999.99}, {-0.00005, -0.0001}, {0, 0},
                                               {0.00005, 0.0001},  {1e7, 999999.99},    {-20, -20}};
  for (const auto& [value, clamped] : limits) EXPECT_EQ(CLPWorkspace::ClampYValue(value), clamped) << value;
}

TEST_F(WorkspaceCursor, ReadoutsAloneShowTheSecondTheyAreHanded) {
  OpenRecording({{2000, 0}});
  std::vector<std::unique_ptr<CKitModule>> own;
  own.push_back(KitModule("D1", "C3", 3));
  own.push_back(KitModule("D2", "C4", 3));
  Image image;
  for (auto& module : own) image.modules.push_back(module.get());
  Place(image, {0, 1}, {});
  PutWorkspaceFile("Anzeigen", Bytes(image));
  ShowView(900, 500);
  CLPWorkspace* workspace = Open("Anzeigen");
  ASSERT_NE(workspace, nullptr);
  GiveWindows(*workspace);
  StepToEnd(*workspace);
  std::vector<CKitModule*> kit = KitModules(*workspace);
  const auto cursors = [&] {
    std::vector<double> each;
    for (CKitModule* module : kit) each.push_back(module->GetReadout() ? module->GetReadout()->GetCursor() : -2);
    return each;
  };
  // The review program's cursor, the newest second and the stored view state reach the read-outs as they
  // are given: without trend graphs there is no time axis to keep them at its start.
  workspace->ScrollToCursor(100);
  EXPECT_EQ(cursors(), std::vector<double>(2, 100));
  workspace->ShowLatest();
  EXPECT_EQ(cursors(), std::vector<double>(2, 1999));
  workspace->ScrollToCursor(100);
  workspace->ApplyViewState(0);
  EXPECT_EQ(cursors(), std::vector<double>(2, 1999));
  // A live pass shows the newest second; a cursor beyond the data shows the last second there is.
  workspace->ScrollToCursor(100);
  document->SetLiveMode(TRUE);
  workspace->UpdateAfterRefresh();
  document->SetLiveMode(FALSE);
  EXPECT_EQ(cursors(), std::vector<double>(2, 1999));
  workspace->ScrollToCursor(5000);
  EXPECT_EQ(cursors(), std::vector<double>(2, 1999));
}

}  // namespace
