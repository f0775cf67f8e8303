// The child frame of a trend document keeps the main frame's Workspace and graph menus, the graph tool bar
// and the CDS tool bar in step with the active workspace; the program started in this process over a
// recording of the module test kit, with workspaces of the kit in the independent folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "barstest.h"
#include "liveplot/shell/childfrm.h"
#include "liveplot/shell/toolbars.h"
#include "platform/ui/mdi.h"
#include "platform/ui/resource.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowplace.h"
#include "workspacetest.h"

namespace {

using barstest::BarsTest;

struct Item {
  UINT id;
  CString text;
  bool checked;
  bool operator==(const Item&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Item& item) {
  return out << item.id << " \"" << item.text.GetString() << "\"" << (item.checked ? " checked" : "");
}

// The popup's items from `from` on: id (0 for a separator), text and check mark.
std::vector<Item> Items(CMenu* popup, UINT from = 0) {
  std::vector<Item> items;
  for (UINT i = from; popup && i < popup->GetMenuItemCount(); ++i) {
    CString text;
    popup->GetMenuString(i, text, MF_BYPOSITION);
    const UINT id = popup->GetMenuItemID(static_cast<int>(i));
    const bool checked = (popup->GetMenuState(i, MF_BYPOSITION) & MF_CHECKED) != 0;
    items.push_back({id == static_cast<UINT>(-1) ? 0u : id, text, checked});
  }
  return items;
}

std::vector<CString> Rows(CComboBox& list) {
  std::vector<CString> rows;
  for (int i = 0; i < list.GetCount(); ++i) {
    CString text;
    list.GetLBText(i, text);
    rows.push_back(text);
  }
  return rows;
}

class ChildFrame : public BarsTest {
 protected:
  CChildFrame* Child() { return dynamic_cast<CChildFrame*>(Frame()->MDIGetActive()); }
  CMenu* WorkspacePopup() {
    return CChildFrame::FindPopupOfCommand(Frame()->GetMenu(), CChildFrame::kStandardWorkspaceCommand);
  }
  CMenu* GraphPopup() { return CChildFrame::FindPopupOfCommand(Frame()->GetMenu(), CChildFrame::kGraphPopupCommand); }
  // The Workspace popup's entries in front of the standard workspace.
  std::vector<Item> Entries() {
    std::vector<Item> entries;
    for (const Item& item : Items(WorkspacePopup())) {
      if (item.id == CChildFrame::kStandardWorkspaceCommand) break;
      entries.push_back(item);
    }
    return entries;
  }
  // A small file in the independent folder that is no workspace the test opens.
  void PutFile(const std::string& name) {
    PutWorkspace(name.c_str(), {});
  }
};

// ---- The menus of an open document --------------------------------------------------------------------------

TEST_F(ChildFrame, TheDocumentsMenuHoldsTheFixedItemsTheChildFrameReliesOn) {
  PutGraphs("Nacht", 0, {0});
  ASSERT_NE(StartWith("Nacht"), nullptr);
  const std::vector<Item> graphFixed = {
      {32810, "Ausw\xE4hlen f\xFCr Arbeitsbereich...", false},
      {32783, "Y-Skala...", false},
      {32891, "Farbe...", false},
      {32983, "Alarm...", false},
      {32993, "Digitaler Blitz", false},
      {0, "", false},
      {32782, "(Liste) hinzuf\xFCgen/entfernen...", false},
      {32962, "Liste speichern...", false},
      {0, "", false},
      {32960, "Trends aktualisieren/Frequenz aktualisieren...", false},
      {0, "", false},
      {32987, "Farbdichte Spektra...", false},
  };
  std::vector<Item> graphs = Items(GraphPopup());
  ASSERT_GE(graphs.size(), 12u);
  graphs.resize(12);
  EXPECT_EQ(graphs, graphFixed);
  const std::vector<Item> workspaceFixed = {
      {32954, "Standard-Arbeitsbereich", false}, {0, "", false},
      {32823, "S&peichern\tCtrl+S", false},      {32961, "Speichern unter...", false},
      {32956, "L\xF6schen", false},              {32957, "Umbenennen", false},
      {33002, "Schlie\xDF" "en", false},
  };
  std::vector<Item> workspace = Items(WorkspacePopup());
  const auto anchor = std::find_if(workspace.begin(), workspace.end(), [](const Item& i) { return i.id == 32954; });
  ASSERT_NE(anchor, workspace.end());
  EXPECT_EQ(std::vector<Item>(anchor, workspace.end()), workspaceFixed);
}

TEST_F(ChildFrame, TheWorkspaceMenuListsTheSavedWorkspacesInFrontOfTheStandardOne) {
  for (const char* name : {"a", "b", "c", "Nacht.alt", ".verborgen"}) PutGraphs(name, 0, {0});
  CLivePlotDoc* document = StartWith("b");
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(document->GetActiveWorkspaceName(), "b");
  // In the platform's order, by upper-cased name: a, b, c, Nacht.alt; each at the top, the first found
  // directly above the standard workspace; the dot file is not listed.
  const std::vector<Item> expected = {
      {2003, "Nacht", false}, {2002, "c", false}, {2001, "b", true}, {2000, "a", false}};
  EXPECT_EQ(Entries(), expected);
  EXPECT_EQ(document->GetNumSavedWorkspaces(), 4);
  EXPECT_FALSE(WorkspacePopup()->GetMenuState(32954, MF_BYCOMMAND) & MF_CHECKED);
  // Again: one copy of each.
  Child()->UpdateWorkspaceMenu(TRUE);
  EXPECT_EQ(Entries(), expected);
  // The standard workspace active: its entry checked, none of the others.
  document->OnCmdMsg(32954, CN_COMMAND, nullptr, nullptr);
  ASSERT_EQ(document->GetActiveWorkspaceName(), "Standard-Arbeitsbereich");
  Child()->UpdateWorkspaceMenu(TRUE);
  EXPECT_TRUE(WorkspacePopup()->GetMenuState(32954, MF_BYCOMMAND) & MF_CHECKED);
  for (const Item& item : Entries()) EXPECT_FALSE(item.checked) << item;
}

TEST_F(ChildFrame, TheWorkspaceMenuListsThirtyWorkspacesAtMost) {
  for (int i = 1; i <= 31; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "W%02d", i);
    PutFile(name);
  }
  CLivePlotDoc* document = StartWith("");
  ASSERT_NE(document, nullptr);
  const std::vector<Item> entries = Entries();
  ASSERT_EQ(entries.size(), 30u);
  EXPECT_EQ(entries.front(), (Item{2029, "W30", false}));
  EXPECT_EQ(entries.back(), (Item{2000, "W01", false}));
  EXPECT_EQ(document->GetNumSavedWorkspaces(), 30);
}

TEST_F(ChildFrame, TheGraphMenuAndTheGraphBarListTheDigitalThenTheTrendGraphs) {
  PutGraphs("Nacht", 2, {0, 4, 0});
  CLivePlotDoc* document = StartWith("Nacht");
  ASSERT_NE(document, nullptr);
  MakeBars();
  CLPWorkspace* workspace = document->GetActiveWorkspace();
  ASSERT_NE(workspace, nullptr);
  CComboBox& list = Frame()->GetGraphBar()->GetGraphList();
  const char* names[] = {"Digital 1", "Digital 2", "Trend 1", "Trend 2", "Trend 3"};
  for (int selected : {-1, 3, 0}) {
    SCOPED_TRACE(selected);
    workspace->SetSelectedGraph(selected);
    Child()->UpdateGraphMenu(TRUE);
    Child()->UpdateGraphBar();
    std::vector<Item> expected = {{0, "", false}};
    for (int i = 0; i < 5; ++i) expected.push_back({1001u + i, names[i], i == selected});
    EXPECT_EQ(Items(GraphPopup(), 12), expected);
    EXPECT_EQ(Rows(list), (std::vector<CString>{"Keine", "Digital 1", "Digital 2", "Trend 1", "Trend 2", "Trend 3"}));
    EXPECT_EQ(list.GetCurSel(), selected + 1);
  }
  // The bar shows the chosen graph's range: none for a digital read-out or a hypnogram, else its Y range.
  const struct {
    int row;
    const char* lower;
    const char* upper;
  } ranges[] = {{1, "N/A", "N/A"}, {3, "0", "250"}, {4, "N/A", "N/A"}};
  for (const auto& r : ranges) {
    Frame()->GetGraphBar()->SelectGraph(r.row);
    Frame()->GetGraphBar()->OnUpdateCmdUI(Frame(), FALSE);
    CString lower, upper;
    Frame()->GetGraphBar()->GetLowerField().GetWindowText(lower);
    Frame()->GetGraphBar()->GetUpperField().GetWindowText(upper);
    EXPECT_EQ(lower, r.lower) << r.row;
    EXPECT_EQ(upper, r.upper) << r.row;
  }
  workspace->SetSelectedGraph(-1);
}

TEST_F(ChildFrame, AFullWorkspaceGivesThirtyGraphEntriesAndTheLastSelectsGraphTwentyNine) {
  PutGraphs("Voll", 6, std::vector<int>(24, 0));
  CLivePlotDoc* document = StartWith("Voll");
  ASSERT_NE(document, nullptr);
  MakeBars();
  CLPWorkspace* workspace = document->GetActiveWorkspace();
  ASSERT_NE(workspace, nullptr);
  ASSERT_EQ(workspace->GetNumDigitalGraphs(), 6);
  ASSERT_EQ(workspace->GetNumTrendGraphs(), 24);
  const std::vector<Item> items = Items(GraphPopup(), 13);
  ASSERT_EQ(items.size(), 30u);
  for (UINT i = 0; i < 30; ++i) EXPECT_EQ(items[i].id, 1001 + i);
  EXPECT_EQ(items[5].text, "Digital 6");
  EXPECT_EQ(items[29].text, "Trend 24");
  EXPECT_EQ(Frame()->GetGraphBar()->GetGraphCount(), 30);
  EXPECT_TRUE(asserts.Units().empty());
  document->OnCmdMsg(1030, CN_COMMAND, nullptr, nullptr);
  uitest::PumpMessages();
  EXPECT_EQ(workspace->GetSelectedGraph(), 29);
  EXPECT_TRUE(GraphPopup()->GetMenuState(1030, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_EQ(Frame()->GetGraphBar()->GetGraphList().GetCurSel(), 30);
}

TEST_F(ChildFrame, AStrippedFrameRebuildsNeitherMenuButBothBarsAndLosesItsMenu) {
  PutGraphs("Nacht", 0, {0, 0});
  CLivePlotDoc* document = StartWith("Nacht");
  ASSERT_NE(document, nullptr);
  MakeBars();
  CLPWorkspace* workspace = document->GetActiveWorkspace();
  ASSERT_NE(workspace, nullptr);
  const std::vector<Item> graphs = Items(GraphPopup());
  const std::vector<Item> entries = Entries();
  PutGraphs("Abend", 0, {0});
  workspace->SetSelectedGraph(1);
  Frame()->SetStripped(TRUE);
  Child()->UpdateGraphMenu(TRUE);
  Child()->UpdateWorkspaceMenu(TRUE);
  EXPECT_EQ(Items(GraphPopup()), graphs);
  EXPECT_EQ(Entries(), entries);
  Child()->UpdateGraphBar();
  EXPECT_EQ(Frame()->GetGraphBar()->GetGraphList().GetCurSel(), 2);
  // The frame's menu comes off when the child frame is activated.
  EXPECT_FALSE(Frame()->GetMaxBoxMark());
  Child()->OnUpdateFrameMenu(TRUE, Child(), nullptr);
  EXPECT_EQ(Frame()->GetMenu(), nullptr);
  EXPECT_TRUE(Frame()->GetMaxBoxMark());
  Frame()->SetStripped(FALSE);
  workspace->SetSelectedGraph(-1);
}

TEST_F(ChildFrame, BesideAPeerTheCdsBarShowsWhileTheWorkspaceHoldsAColourDensitySpectralArray) {
  PutGraphs("Nacht", 0, {0});
  CLivePlotDoc* document = StartWith("Nacht");
  ASSERT_NE(document, nullptr);
  MakeBars();
  CLPWorkspace* workspace = document->GetActiveWorkspace();
  ASSERT_NE(workspace, nullptr);
  CCDSBar& bar = *Frame()->GetCDSBar();
  Frame()->ShowControlBar(&bar, TRUE, FALSE);
  // Alone the frame leaves the bar as it is.
  Child()->UpdateCDSBar();
  EXPECT_TRUE(bar.IsVisible());
  CLivePlotApp::SetStartModesForTesting(FALSE, TRUE);
  Child()->UpdateCDSBar();
  EXPECT_FALSE(bar.IsVisible());
  // A colour density spectral array added shows it at the next update of the graphs, docked on top.
  workspace->AddModule(workspacetest::KitModule("CDSA C3", "C3", 6, 7).release());
  workspace->AttachModules();
  ASSERT_EQ(workspace->GetNumCDSAModules(), 1);
  document->NotifyViews(nullptr, workspacetest::kHintGraphs, nullptr);
  EXPECT_TRUE(bar.IsVisible());
  EXPECT_TRUE(bar.GetBarStyle() & CBRS_ALIGN_TOP);
  EXPECT_TRUE(bar.GetBarStyle() & CBRS_TOOLTIPS);
  // A stripped frame beside the peer docks it on the left.
  Frame()->SetStripped(TRUE);
  Frame()->SetLayoutFlag(1);
  Child()->UpdateCDSBar();
  EXPECT_TRUE(bar.IsVisible());
  EXPECT_EQ(bar.GetBarStyle() & CBRS_ALIGN_ANY, static_cast<DWORD>(CBRS_ALIGN_LEFT));
  ASSERT_NE(bar.m_pDockBar, nullptr);
  EXPECT_EQ(bar.m_pDockBar->GetDlgCtrlID(), AFX_IDW_DOCKBAR_LEFT);
  // In the ICU view it is left alone.
  CMainFrame::SetICUViewForTesting(TRUE);
  Frame()->ShowControlBar(&bar, FALSE, FALSE);
  Child()->UpdateCDSBar();
  EXPECT_FALSE(bar.IsVisible());
  CMainFrame::SetICUViewForTesting(FALSE);
  Frame()->SetStripped(FALSE);
  Frame()->SetLayoutFlag(0);
  CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
  workspace->SetModified(FALSE);
}

TEST_F(ChildFrame, TheFirstChildFrameIsShownMaximised) {
  PutGraphs("Nacht", 0, {0});
  ASSERT_NE(StartWith("Nacht"), nullptr);
  ASSERT_NE(Child(), nullptr);
  EXPECT_TRUE(::IsZoomed(Child()->m_hWnd));
}

}  // namespace
