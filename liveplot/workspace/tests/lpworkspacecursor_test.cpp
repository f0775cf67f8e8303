// The time axis a workspace's graphs share, driven through the graph windows as the user drives them:
// after the last trend graph pages or scrolls with its keys, every graph shows its cursor at one second,
// the workspace keeps that second, and the graphs show the range the workspace keeps.
#include "liveplot/workspace/lpworkspace.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kitmodule.h"
#include "liveplot/graphs/digitalbasewnd.h"
#include "platform/ui/windowdefs.h"
#include "workbench/plot/rawbasewnd.h"
#include "workspacetest.h"

namespace {

using workspacetest::Bytes;
using workspacetest::Image;
using workspacetest::KitModule;
using workspacetest::Place;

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

}  // namespace
