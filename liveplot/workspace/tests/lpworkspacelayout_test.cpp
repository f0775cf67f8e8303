// The graphs of a workspace in the view: the standard placement, the digital row kept at 80 pixels, the
// pixel rectangles and windows of the graphs, the Y axes lined up, the X axis under the last trend graph
// and the layout handed to the view.
#include "liveplot/workspace/lpworkspace.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kitmodule.h"
#include "liveplot/graphs/digitalbasewnd.h"
#include "liveplot/modules/module.h"
#include "platform/ui/sysmetrics.h"
#include "workbench/plot/rawbasewnd.h"
#include "workspacetest.h"

namespace {

using workspacetest::Bytes;
using workspacetest::Image;
using workspacetest::KitModule;
using workspacetest::Place;

// The X axis under the last trend graph of these tests: no scroll bar while the data are short.
constexpr int kXAxis = 20;

class WorkspaceLayout : public workspacetest::WorkspaceTest {
 protected:
  // A workspace of `digital` read-outs and `trend` trend graphs (of pairs, in minimum/maximum windows when
  // windows are given), each with the placement the image gives it, opened in a view width x (H - 1 +
  // the X axis) so that its usable height is H.
  CLPWorkspace* Lay(int digital, int trend, int width, int usable, double row = -1, double trendTop = -1,
                    double trendHeight = -1) {
    OpenRecording({{300, 0}});
    Image image;
    std::vector<LONG> digitalPlaces, trendPlaces;
    for (int i = 0; i < digital; ++i) {
      modules.push_back(KitModule("Digital", "C3", 3, 0, 0, row));
      modules.back()->SetName(CString("Digital ") + std::to_string(i).c_str());
      digitalPlaces.push_back(static_cast<LONG>(modules.size() - 1));
    }
    for (int i = 0; i < trend; ++i) {
      modules.push_back(KitModule("Trend", i % 2 ? "C4" : "C3", 2, 0, trendTop < 0 ? -1 : trendTop + i * trendHeight,
                                  trendHeight));
      modules.back()->SetName(CString("Trend ") + std::to_string(i).c_str());
      modules.back()->SetPairs(true);
      trendPlaces.push_back(static_cast<LONG>(modules.size() - 1));
    }
    for (auto& module : modules) image.modules.push_back(module.get());
    Place(image, digitalPlaces, trendPlaces);
    PutWorkspaceFile("Layout", Bytes(image));
    ShowView(width, usable - 1 + (trend > 0 ? kXAxis : 0));
    return Open("Layout");
  }
  // A graph's relative placement in pixels of the usable height.
  static std::pair<double, double> Pixels(CModule& module, int usable) {
    double top = 0, height = 0;
    module.GetPlacement(&top, &height);
    return {top * usable, height * usable};
  }
  // A window's rectangle in the view.
  CRect WindowRect(CWnd* window) const {
    CRect rect;
    window->GetWindowRect(&rect);
    view->ScreenToClient(&rect);
    return rect;
  }
  std::vector<std::unique_ptr<CKitModule>> modules;
};

TEST_F(WorkspaceLayout, TheStandardPlacementSharesTheHeight) {
  struct Case {
    int digital, trend, usable;
    double row, trendHeight;  // pixels
  };
  // No trend graph higher than 160 pixels; a digital row of 80 (or what the trend graphs leave of a low
  // view at 2 pixels each), or the share itself when that is 80.
  const std::vector<Case> cases = {{0, 2, 600, 0, 160}, {3, 4, 500, 80, 105}, {1, 2, 240, 80, 80},
                                   {1, 10, 95, 75, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.digital << " digital, " << c.trend << " trend, H " << c.usable);
    CLPWorkspace* workspace = Lay(c.digital, c.trend, 600, c.usable);
    ASSERT_NE(workspace, nullptr);
    workspace->SetModified(FALSE);
    workspace->ApplyDefaultPlacement();
    EXPECT_TRUE(workspace->IsModified());
    for (int p = 0; p < c.digital; ++p) {
      const auto [top, height] = Pixels(*workspace->GetModule(workspace->GetDigitalPlace(p)), c.usable);
      EXPECT_NEAR(top, 0, 1e-9);
      EXPECT_NEAR(height, c.row, 1e-9);
    }
    for (int p = 0; p < c.trend; ++p) {
      const auto [top, height] = Pixels(*workspace->GetModule(workspace->GetTrendPlace(p)), c.usable);
      EXPECT_NEAR(top, c.row + p * c.trendHeight, 1e-9) << p;
      EXPECT_NEAR(height, c.trendHeight, 1e-9) << p;
    }
    TearDown();
    modules.clear();
    SetUp();
  }
}

TEST_F(WorkspaceLayout, TheDigitalRowStaysAt80Pixels) {
  struct Case {
    int usable, trend;
    double row, arranged;  // the stored row and the arranged one, pixels
  };
  // Lower views leave 2 pixels to each trend graph; the trend graphs share what the row leaves them as
  // they did before ((1 - 80/300) / (1 - 100/300) = 1.1).
  const std::vector<Case> cases = {{120, 10, 50, 80}, {95, 10, 50, 75}, {300, 2, 100, 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "H " << c.usable << ", row " << c.row);
    const double row = c.row / c.usable, share = (1 - row) / c.trend;
    CLPWorkspace* workspace = Lay(1, c.trend, 600, c.usable, row, row, share);
    ASSERT_NE(workspace, nullptr);
    workspace->ArrangeGraphs();
    CModule& digital = *workspace->GetModule(workspace->GetDigitalPlace(0));
    EXPECT_NEAR(Pixels(digital, c.usable).second, c.arranged, 1e-9);
    EXPECT_EQ(digital.GetGraphRect().bottom, static_cast<LONG>(c.arranged) - 1);
    const double factor = (1 - c.arranged / c.usable) / (1 - row);
    if (c.usable == 300) {
      EXPECT_NEAR(factor, 1.1, 1e-12);
    }
    for (int p = 0; p < c.trend; ++p) {
      const auto [top, height] = Pixels(*workspace->GetModule(workspace->GetTrendPlace(p)), c.usable);
      EXPECT_NEAR(height, share * factor * c.usable, 1e-9) << p;
      EXPECT_NEAR(top, c.arranged + p * share * factor * c.usable, 1e-9) << p;
    }
    TearDown();
    modules.clear();
    SetUp();
  }
}

TEST_F(WorkspaceLayout, GraphWindowsStandInTheirRectangles) {
  for (BOOL icu : {FALSE, TRUE}) {
    SCOPED_TRACE(icu ? "ICU view" : "trend view");
    CMainFrame::SetICUViewForTesting(icu);
    // Two read-outs in a row of 80 pixels and three trend graphs of 100 pixels below it, in a view 500
    // pixels wide.
    CLPWorkspace* workspace = Lay(2, 3, 500, 380, 80.0 / 380, 80.0 / 380, 100.0 / 380);
    ASSERT_NE(workspace, nullptr);
    std::vector<CKitModule*> kit = KitModules(*workspace);
    // Value texts of different widths: every Y axis takes the widest.
    GiveWindows(*workspace, [](CKitModule& module) {
      CString name;
      module.GetName(name);
      return name == "Trend 1" ? 57 : 31;
    });
    workspace->SetSelectedGraph(3);
    workspace->CreateGraphWindows(FALSE);

    const int column = icu ? 120 : 83;
    for (int p = 0; p < 2; ++p) {
      CKitModule& readout = *kit[static_cast<size_t>(p)];
      EXPECT_EQ(CRect(readout.GetGraphRect()), CRect(p * column, 0, (p + 1) * column - 1, 79)) << p;
      ASSERT_NE(readout.GetReadout(), nullptr);
      EXPECT_EQ(WindowRect(readout.GetReadout()), CRect(p * column + 2, 2, (p + 1) * column - 3, 75)) << p;
    }
    for (int p = 0; p < 3; ++p) {
      CKitModule& trend = *kit[static_cast<size_t>(2 + p)];
      const bool last = p == 2;
      const int top = 80 + 100 * p, bottom = top + 99 + (last ? kXAxis : 0);
      EXPECT_EQ(CRect(trend.GetGraphRect()), CRect(0, top, 500, bottom)) << p;
      CRawBaseWnd* window = trend.GetWindow();
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(WindowRect(window), CRect(2, top + 2, 498, bottom - 2)) << p;
      EXPECT_EQ(window->GetYAxisPlacement(), 57u) << p;
      // The last trend graph carries the X axis and the scroll bar.
      EXPECT_EQ((window->GetStyle() & 1) != 0, last) << p;
      EXPECT_EQ(window->IsHScrollOn() != FALSE, last) << p;
    }
    EXPECT_EQ(view->GetXAxisHeight(), kXAxis);
    EXPECT_EQ(view->GetSelectedGraph(), 3);
    TearDown();
    modules.clear();
    SetUp();
  }
}

TEST_F(WorkspaceLayout, AGraphPlacedFarBelowTheViewKeepsItsHeight) {
  // A file's placement may lie beyond any view: the graph of 100 pixels (and the X axis) stays that high,
  // out of sight, and its window stands in its rectangle.
  CLPWorkspace* workspace = Lay(0, 1, 500, 380, -1, 1e12, 100.0 / 380);
  ASSERT_NE(workspace, nullptr);
  std::vector<CKitModule*> kit = KitModules(*workspace);
  GiveWindows(*workspace, [](CKitModule&) { return 31; });
  workspace->CreateGraphWindows(FALSE);
  CKitModule& trend = *kit[0];
  const CRect rect(trend.GetGraphRect());
  EXPECT_GT(rect.top, 380);
  EXPECT_EQ(rect.Height(), 99 + kXAxis);
  CRawBaseWnd* window = trend.GetWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(WindowRect(window), CRect(2, rect.top + 2, 498, rect.bottom - 2));
}

TEST_F(WorkspaceLayout, AGraphsShareOfTheHeightIsNeverMoreThanTheView) {
  // A damaged share would ask for a window, and a picture of it, of millions of rows: the graph is at most
  // as high as the view.
  CLPWorkspace* workspace = Lay(0, 1, 500, 380, -1, 0, 1e12);
  ASSERT_NE(workspace, nullptr);
  std::vector<CKitModule*> kit = KitModules(*workspace);
  GiveWindows(*workspace, [](CKitModule&) { return 31; });
  workspace->CreateGraphWindows(FALSE);
  const CRect rect(kit[0]->GetGraphRect());
  EXPECT_EQ(rect.Height(), 379 + kXAxis);
  CRawBaseWnd* window = kit[0]->GetWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(WindowRect(window), CRect(2, rect.top + 2, 498, rect.bottom - 2));
}

TEST_F(WorkspaceLayout, TheXAxisCountsTheScrollBarWhileTheDataAreLonger) {
  platform::ui::SetSystemMetric(SM_CYHSCROLL, 17);
  OpenRecording({{1200, 0}});
  std::unique_ptr<CKitModule> a = KitModule("A", "C3"), b = KitModule("B", "C4");
  a->SetPairs(true);
  b->SetPairs(true);
  Image image;
  image.modules = {a.get(), b.get()};
  Place(image, {}, {0, 1});
  // A quarter of an hour of twenty minutes of data, and an hour of them.
  for (float hours : {0.25f, 1.0f}) {
    SCOPED_TRACE(hours);
    image.timeScale = hours;
    PutWorkspaceFile("Achse", Bytes(image));
    ShowView(600, 400);
    CLPWorkspace* workspace = Open("Achse");
    ASSERT_NE(workspace, nullptr);
    GiveWindows(*workspace);
    workspace->ApplyDefaultPlacement();
    // Shown, as a workspace is brought up.
    workspace->CreateGraphWindows(TRUE);
    EXPECT_EQ(workspace->GetXAxisHeight(), kXAxis);
    EXPECT_EQ(view->GetXAxisHeight(), kXAxis);
    StepToEnd(*workspace);
    EXPECT_EQ(workspace->GetDataLength(), 1200);
    const int expected = hours < 1 ? kXAxis + 17 : kXAxis;
    EXPECT_EQ(workspace->GetXAxisHeight(), expected);
    // The refresh laid the graphs out again for it, the last trend graph reaching the view's bottom.
    EXPECT_EQ(view->GetXAxisHeight(), expected);
    TearDown();
    SetUp();
    platform::ui::SetSystemMetric(SM_CYHSCROLL, 17);
    OpenRecording({{1200, 0}});
  }
}

TEST_F(WorkspaceLayout, AWorkspaceWithoutGraphsGivesTheViewAnEmptyLayout) {
  CLPWorkspace* workspace = Lay(1, 1, 600, 300, 80.0 / 300, 80.0 / 300, 0.5);
  ASSERT_NE(workspace, nullptr);
  workspace->SetSelectedGraph(1);
  workspace->ArrangeGraphs();
  EXPECT_EQ(view->GetSelectedGraph(), 1);
  CLPWorkspace* empty = Open(workspacetest::kDefaultWorkspace);
  ASSERT_NE(empty, nullptr);
  empty->ArrangeGraphs();
  EXPECT_EQ(view->GetXAxisHeight(), 0);
  EXPECT_EQ(view->GetSelectedGraph(), -1);
}

}  // namespace
