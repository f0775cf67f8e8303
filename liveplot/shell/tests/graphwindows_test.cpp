// The graph windows of the five family kinds (the cerebral function monitor, the minimum/maximum, the
// hypnogram, the body position and the event presence) in the running program in this process: made by
// modules of the module test kit in the view of the program's child frame, over its workspace and
// document, and driven with the mouse and the keys as the user drives them, the tools chosen with the
// document's commands through the main frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commons/datetime.h"
#include "ddepeer.h"
#include "kitmodule.h"
#include "liveplot/graphs/digitalbasewnd.h"
#include "liveplot/graphs/lpbposwnd.h"
#include "liveplot/graphs/lpcfmwnd.h"
#include "liveplot/graphs/lphypwnd.h"
#include "liveplot/graphs/lpmaxminwnd.h"
#include "liveplot/graphs/lppresencewnd.h"
#include "liveplot/workspace/liveplotview.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/ui/testdriver.h"
#include "shelltest.h"
#include "workspacetest.h"

// Named, not anonymous: the tests share a translation unit with others.
namespace familygraphs {

using shelltest::ShellTest;

constexpr LONG kSeconds = 600;
// The document's tool commands.
constexpr UINT kCursorTool = 32791, kMoveTool = 32965;

const CString kEvents[2] = {"Apnoe", "Hypopnoe"};
const CString kPositions[5] = {"Aufrecht", "Bauch", "Links", "Rechts", "R\xFC" "cken"};

// A family kind as the test's module makes its window, and what the view's context menu offers for it.
struct FamilyKind {
  const char* name;
  int graphType;
  bool pairs;
  bool yScale;  // "Y-Skala bearbeiten..." enabled
  bool colour;  // "Farbe bearbeiten..." enabled
};
const FamilyKind kKinds[] = {
    {"CFM C3", 7, true, false, true},
    {"PAP C3", 2, true, true, true},
    {"Hypnogramm", 4, false, false, false},
    {"Lage", 5, false, false, true},
    {"Ereignisse", 1, false, false, true},
};

// The menu item of that text, searched through the sub-menus; null when the menu has none.
const uitest::ShownMenuItem* FindItem(const std::vector<uitest::ShownMenuItem>& items, const char* text) {
  for (const uitest::ShownMenuItem& item : items) {
    if (item.text == text) return &item;
    if (const uitest::ShownMenuItem* found = FindItem(item.submenu, text)) return found;
  }
  return nullptr;
}

// A rectangle's left, top, right and bottom, as the failures print them.
std::vector<LONG> Corners(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// The read-outs the workspace holds unplaced.
const char* const kReadouts[2] = {"Mittel C3", "Mittel C4"};

// The program started over 600 s of the kit's recording with a workspace of the five kinds' graphs, one
// below the other in the kinds' order, computed to the end and shown whole, and two read-outs that are not
// placed.
class FamilyGraphs : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    const std::string path = MakeRecording(kSeconds);
    std::vector<std::unique_ptr<CKitModule>> made;
    std::vector<const CObject*> modules;
    for (const FamilyKind& kind : kKinds) {
      made.push_back(workspacetest::KitModule(kind.name, "C3", kind.graphType, 0, 0.2 * made.size(), 0.2));
      made.back()->SetPairs(kind.pairs);
      modules.push_back(made.back().get());
    }
    for (const char* name : kReadouts) {
      made.push_back(workspacetest::KitModule(name, "C3", 3));
      modules.push_back(made.back().get());
    }
    PutWorkspace("Nacht", modules, 5);
    SetLastOpen("Nacht");
    ASSERT_TRUE(Start(CString("/D:\"") + path.c_str() + "\""));
    ASSERT_NE(Document(), nullptr);
    workspace = Document()->GetActiveWorkspace();
    ASSERT_NE(workspace, nullptr);
    ASSERT_EQ(workspace->GetNumTrendGraphs(), 5);
    start = Document()->GetSigFileManager()->GetStartTime();
    FillArrays();
    for (int i = 0; i < 5; ++i) {
      auto* module = dynamic_cast<CKitModule*>(workspace->GetModule(workspace->GetTrendPlace(i)));
      ASSERT_NE(module, nullptr);
      module->SetShape(ShapeOf(i));
      kit.push_back(module);
    }
    for (const char* name : kReadouts) {
      auto* module = dynamic_cast<CKitModule*>(workspace->FindModuleByName(name));
      ASSERT_NE(module, nullptr);
      CKitModule::Shape shape;
      shape.makeReadout = [name](CKitModule&) { return new CDigitalBaseWnd(name, "uV"); };
      module->SetShape(std::move(shape));
      readouts.push_back(module);
    }
    // The first pass's follow-up makes the windows.
    RunRefresh();
    for (CKitModule* module : kit) ASSERT_NE(module->GetWindow(), nullptr);
    view = Document()->GetFirstView();
    ASSERT_NE(view, nullptr);
    // The whole recording across the windows.
    workspace->SetTimeScale(kSeconds / 3600.0f);
    workspace->SetModified(FALSE);
  }

  void FillArrays() {
    ASSERT_TRUE(present.Grow(kSeconds, 0, 0.0));
    ASSERT_TRUE(stages.Grow(kSeconds, 0, 0));
    ASSERT_TRUE(epochs.Grow(kSeconds, 0, 0));
    ASSERT_TRUE(rems.Grow(kSeconds, 0, 0));
    ASSERT_TRUE(positions.Grow(kSeconds, 0, 0));
    for (UINT s = 0; s < static_cast<UINT>(kSeconds); ++s) {
      present.Set(s, (s / 23) % 3);
      stages.Set(s, static_cast<int>((s / 60) % 6));
      epochs.Set(s, static_cast<int>(s / 30 + 1));
      rems.Set(s, (s / 60) % 6 == 5 ? 1 : 0);
      positions.Set(s, static_cast<int>((s / 100) % 5));
    }
  }

  CKitModule::Shape ShapeOf(int kind) {
    const CString name = kKinds[kind].name;
    const CSDateTime at = start;
    switch (kKinds[kind].graphType) {
      case 7:
        return KitWindowShape<CLPCFMWnd>([name, at](CKitModule& owner) {
          auto* window = new CLPCFMWnd(name, " ");
          window->SetStartTime(at);
          window->SetValueBuffer(&owner.Pairs());
          // The monitor's semi-logarithmic scale, up to 200 uV.
          window->SetYRange(0, 25);
          return window;
        });
      case 2:
        return KitWindowShape<CLPMaxMinWnd>([name, at](CKitModule& owner) {
          auto* window = new CLPMaxMinWnd(name, "uV");
          window->SetStartTime(at);
          window->SetValueBuffer(&owner.Pairs());
          window->SetYRange(0, 100);
          return window;
        });
      case 4:
        return KitWindowShape<CLPHypWnd>([this, name, at](CKitModule&) {
          auto* window = new CLPHypWnd(name, "Schlafstadium", 1, 2);
          window->SetStartTime(at);
          window->SetValueBuffers(&stages, &epochs, &rems);
          return window;
        });
      case 5:
        return KitWindowShape<CLPBposWnd>([this, name, at](CKitModule&) {
          auto* window = new CLPBposWnd(name, "Bpos", 5, kPositions);
          window->SetStartTime(at);
          window->SetValueBuffer(&positions);
          window->SetNumYDataItem(5);
          return window;
        });
      default:
        return KitWindowShape<CLPPresenceWnd>([this, name, at](CKitModule&) {
          auto* window = new CLPPresenceWnd(name, "Atmung", 2, "Atmung", kEvents);
          window->SetStartTime(at);
          window->SetValueBuffer(&present);
          return window;
        });
    }
  }

  CRawBaseWnd& Window(int kind) { return *kit[kind]->GetWindow(); }
  HWND Handle(int kind) { return Window(kind).m_hWnd; }
  CPoint Middle(int kind) {
    CRect client;
    Window(kind).GetClientRect(&client);
    return client.CenterPoint();
  }
  // A command of the menu, through the main frame to the active view and its document.
  void Choose(UINT command) { Frame()->SendMessage(WM_COMMAND, command, 0); }
  CString CursorText(double at) {
    CString text;
    text.Format("Aufgezeichnete Zeit %s  Verstrichene Zeit %s ", CString((start + CSTimeSpan(at)).AsString(2)).GetString(),
                CString(CSTimeSpan(at).AsString(6)).GetString());
    return text;
  }

  CLPWorkspace* workspace = nullptr;
  CLivePlotView* view = nullptr;
  CSDateTime start;
  std::vector<CKitModule*> kit, readouts;
  CStepArray<double> present;
  CStepArray<int> stages, epochs, rems, positions;
};

TEST_F(FamilyGraphs, ADoubleClickSelectsTheGraphAndARightClickOpensTheViewsMenuOfTheWindowsKind) {
  for (int k = 0; k < 5; ++k) {
    const FamilyKind& kind = kKinds[k];
    SCOPED_TRACE(kind.name);
    const CRect rect = kit[k]->GetGraphRect();
    // The view frames the selected graph's rectangle with the orange pen of 2 pixels.
    uitest::DrawingRecorder recorder(view->m_hWnd);
    uitest::DoubleClick(Handle(k), Middle(k));
    EXPECT_EQ(workspace->GetSelectedGraph(), k);
    EXPECT_EQ(view->GetSelectedGraph(), k);
    view->UpdateWindow();
    CRect framed(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    for (const platform::ui::DrawRecord& record : recorder.Records()) {
      if (record.kind != platform::ui::DrawRecord::Kind::Polyline || record.pen.color != RGB(232, 106, 28) ||
          record.pen.width != 2)
        continue;
      for (const POINT& p : record.points) {
        framed.left = std::min(framed.left, p.x);
        framed.top = std::min(framed.top, p.y);
        framed.right = std::max(framed.right, p.x);
        framed.bottom = std::max(framed.bottom, p.y);
      }
    }
    EXPECT_EQ(Corners(framed), Corners(rect));

    // The menu of the graph, at the click in the view's coordinates, with what the kind allows.
    uitest::ChooseFromPopupMenu(0);
    const CPoint click(Middle(k).x + 7, Middle(k).y - 3);
    uitest::MouseDown(Handle(k), click, MK_RBUTTON);
    uitest::MouseUp(Handle(k), click, MK_RBUTTON);
    const std::vector<std::vector<uitest::ShownMenuItem>> menus = uitest::TakePopupMenus();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(view->GetContextGraphName(), kind.name);
    EXPECT_EQ(view->GetContextPosition(), CPoint(click.x, click.y + rect.top));
    const uitest::ShownMenuItem* yScale = FindItem(menus[0], "Y-Skala bearbeiten...");
    const uitest::ShownMenuItem* colour = FindItem(menus[0], "Farbe bearbeiten...");
    ASSERT_NE(yScale, nullptr);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ((yScale->state & MF_GRAYED) == 0, kind.yScale);
    EXPECT_EQ((colour->state & MF_GRAYED) == 0, kind.colour);
    // The refresh that the open menu suspended runs again.
    EXPECT_TRUE(Document()->IsRefreshTimerRunning() || CaughtUp(*Document()));
  }
  EXPECT_TRUE(asserts.Units().empty());
}

TEST_F(FamilyGraphs, AReadOutsDoubleClickSelectsItsGraphAndItsRightClickOpensTheViewsMenuOfAReadOut) {
  // The two read-outs placed from the view's menu, the second right of the first.
  Document()->SuspendRefresh();
  workspace->InsertGraph(TRUE, 0, 0, kReadouts[0]);
  workspace->InsertGraph(TRUE, 10000, 0, kReadouts[1]);
  Document()->ResumeRefresh();
  // The graphs computed anew make their windows.
  RunRefresh();
  ASSERT_EQ(workspace->GetNumDigitalGraphs(), 2);
  CDigitalBaseWnd* readout = readouts[1]->GetReadout();
  ASSERT_NE(readout, nullptr);
  const CRect rect = readouts[1]->GetGraphRect();
  ASSERT_GT(rect.left, 0);
  CRect client;
  readout->GetClientRect(&client);

  // Selected, the read-out is framed in orange down to 2 pixels above its rectangle's bottom.
  uitest::DrawingRecorder recorder(view->m_hWnd);
  uitest::DoubleClick(readout->m_hWnd, client.CenterPoint());
  EXPECT_EQ(workspace->GetSelectedGraph(), 1);
  view->UpdateWindow();
  CRect framed(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
  for (const platform::ui::DrawRecord& record : recorder.Records()) {
    if (record.kind != platform::ui::DrawRecord::Kind::Polyline || record.pen.color != RGB(232, 106, 28)) continue;
    for (const POINT& p : record.points) {
      framed.left = std::min(framed.left, p.x);
      framed.top = std::min(framed.top, p.y);
      framed.right = std::max(framed.right, p.x);
      framed.bottom = std::max(framed.bottom, p.y);
    }
  }
  EXPECT_EQ(Corners(framed), Corners(CRect(rect.left, rect.top, rect.right, rect.bottom - 2)));

  // The menu of a read-out at the click in the view's coordinates: the last of the row moves left only.
  uitest::ChooseFromPopupMenu(0);
  const CPoint click(client.right / 3, client.bottom / 2);
  uitest::MouseDown(readout->m_hWnd, click, MK_RBUTTON);
  uitest::MouseUp(readout->m_hWnd, click, MK_RBUTTON);
  const std::vector<std::vector<uitest::ShownMenuItem>> menus = uitest::TakePopupMenus();
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(view->GetContextGraphName(), kReadouts[1]);
  EXPECT_EQ(view->GetContextPosition(), CPoint(click.x + rect.left, click.y));
  const uitest::ShownMenuItem* left = FindItem(menus[0], "Nach links bewegen");
  const uitest::ShownMenuItem* right = FindItem(menus[0], "Nach rechts bewegen");
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(left->state & MF_GRAYED, 0u);
  EXPECT_NE(right->state & MF_GRAYED, 0u);
  EXPECT_EQ(FindItem(menus[0], "Y-Skala bearbeiten..."), nullptr);
  EXPECT_TRUE(asserts.Units().empty());
  workspace->SetModified(FALSE);
}

// The program linked to a peer, as the peer link links it.
class FamilyGraphsWithPeer : public FamilyGraphs {
 protected:
  // The partner is started before the program and its test clock: its start is waited for on the real
  // clock.
  void SetUp() override {
    peer = std::make_unique<workspacetest::DdePeer>(folder / "peer.log", "PeerOfTheGraphs");
    ASSERT_TRUE(peer->IsLinked());
    FamilyGraphs::SetUp();
  }
  void TearDown() override {
    peer.reset();
    FamilyGraphs::TearDown();
  }
  // What the peer is sent for a cursor at x seconds: the cursor's date and time.
  std::string Sent(double x) {
    CString text;
    text.Format("<LPMOVECURSOR> %.6f#", start.GetValue() + x - CSDateTime().GetValue());
    return text.GetString();
  }

  std::unique_ptr<workspacetest::DdePeer> peer;
};

// Each command is acknowledged before the handler goes on, so the peer's log holds it once the input is
// handled.
TEST_F(FamilyGraphsWithPeer, ACursorMovedInAGraphWindowIsSentToThePeer) {
  Choose(kCursorTool);
  // A click in the monitor's window: the release sends where the cursor was let go.
  const CPoint point(Middle(0).x + 11, Middle(0).y);
  uitest::MouseDown(Handle(0), point);
  EXPECT_TRUE(peer->Received().empty()) << "the press sends nothing";
  uitest::MouseUp(Handle(0), point);
  const double at = Window(0).ClientToXValue(point.x);
  ASSERT_EQ(Window(0).GetCursor(), at);
  EXPECT_EQ(peer->Received(), std::vector<std::string>{Sent(at)});
  // Down in the presence window steps the cursor a second on in every graph and sends it.
  Window(4).SetFocus();
  uitest::KeyDown(Handle(4), VK_DOWN);
  EXPECT_EQ(Window(0).GetCursor(), at + 1);
  EXPECT_EQ(peer->Received(), std::vector<std::string>{Sent(at + 1)});
  EXPECT_TRUE(asserts.Units().empty());
}

// The frame's keys make Left and Right commands of the view, which a graph window does not see: with the
// cursor tool they step the cursor of every graph a second through the last trend graph, and with the
// move tool they move the selected graph a pixel.
TEST_F(FamilyGraphs, LeftAndRightInAGraphWindowAreTheViewsCommandsThroughTheFramesKeys) {
  // Six minutes shown from second 120, the cursor at 200.
  workspace->SetTimeScale(0.1f);
  workspace->SetXRange(120, 479);
  Choose(kCursorTool);
  EXPECT_EQ(workspace->GetTool(), 1);
  for (CKitModule* module : kit) EXPECT_EQ(module->GetWindow()->GetCurrentTool(), 1);
  workspace->DisplayCursor(200, kGraphCursorValue);
  Window(0).SetFocus();
  struct Step {
    UINT key;
    double cursor;
  };
  for (const Step& step : {Step{VK_LEFT, 199}, Step{VK_LEFT, 198}, Step{VK_RIGHT, 199}}) {
    SCOPED_TRACE(step.key);
    uitest::KeyDown(Handle(0), step.key);
    uitest::KeyUp(Handle(0), step.key);
    for (CKitModule* module : kit) EXPECT_EQ(module->GetWindow()->GetCursor(), step.cursor);
    EXPECT_EQ(Frame()->GetStatusText(1), CursorText(step.cursor));
    // A line's scroll would have shown 36 seconds more or less.
    double from = 0, to = 0;
    Window(0).GetXRange(from, to);
    EXPECT_EQ(from, 120);
    EXPECT_EQ(to, 479);
  }

  // The move tool: a top edge dragged 30 pixels down leaves room above it, into which the graph above it,
  // selected by a double click, moves a pixel with Right and back with Left.
  Choose(kMoveTool);
  EXPECT_EQ(Window(4).GetCurrentTool(), 3);
  const CRect last = kit[4]->GetGraphRect();
  uitest::MouseDown(Handle(4), CPoint(Middle(4).x, 3));
  EXPECT_EQ(::GetCapture(), Handle(4));
  uitest::MouseUp(Handle(4), CPoint(Middle(4).x, 33));
  EXPECT_EQ(::GetCapture(), nullptr);
  EXPECT_EQ(CRect(kit[4]->GetGraphRect()).top, last.top + 30);
  EXPECT_EQ(CRect(kit[4]->GetGraphRect()).bottom, last.bottom);
  uitest::DoubleClick(Handle(3), Middle(3));
  ASSERT_EQ(view->GetSelectedGraph(), 3);
  const CRect above = kit[3]->GetGraphRect();
  Window(3).SetFocus();
  uitest::KeyDown(Handle(3), VK_RIGHT);
  EXPECT_EQ(Corners(kit[3]->GetGraphRect()), Corners(CRect(above.left, above.top + 1, above.right, above.bottom + 1)));
  uitest::KeyDown(Handle(3), VK_LEFT);
  EXPECT_EQ(Corners(kit[3]->GetGraphRect()), Corners(above));
  EXPECT_EQ(Window(0).GetCursor(), 199) << "the move tool's keys leave the cursor";
  EXPECT_TRUE(asserts.Units().empty());
  workspace->SetModified(FALSE);
}

}  // namespace familygraphs
