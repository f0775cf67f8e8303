// The trace view's mouse, driven as the reader drives it: presses, moves and releases on the view's window.
// The left button's hand-over to the section tool, the active tool and the video tool, the go-to mark's
// drag, the moving and resizing of events with the drops that are refused, the pointer's shapes, the tool
// tip's text and the resize read-out.
//
// The recordings are shown with "Show All Data" on a page wider than them: one display point a sample and
// one pixel a display point, so a pixel column is a sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/dde.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/testdriver.h"
#include "traceviewtest.h"
#include "tracescope/shell/tracepane.h"
#include "tracescope/tools/channelsselectortool.h"
#include "tracescope/tools/eventmarkertool.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/reviewbars/verticallayout.h"

namespace {

using traceviewtest::GroupSpec;
using traceviewtest::ItemSpec;
using traceviewtest::ProbeView;
using traceviewtest::SignalSpec;

constexpr const char* kMouseMarks = "5D1C7A22-3B4E-4F60-9A8B-7C6D5E4F3A2B";

// The clicks a tool of the tests was given.
struct Click {
  std::string tool;
  int x, y;
  BOOL doubleClick;
};
std::vector<Click>& Clicks() {
  static std::vector<Click> clicks;
  return clicks;
}

// Tools of the tests that keep their clicks.
class ClickTool : public CTraceTool {
 public:
  BOOL OnLButtonDown(int x, int y, BOOL bDoubleClick) override {
    Clicks().push_back({"tool", x, y, bDoubleClick});
    return TRUE;
  }
};
// The program's event marker, keeping the presses that reach its drag.
class MarkerTool : public CEventMarkerTool {
 public:
  BOOL OnBeginDrag(int x, int y, BOOL bDoubleClick) override {
    Clicks().push_back({"marker", x, y, bDoubleClick});
    return CEventMarkerTool::OnBeginDrag(x, y, bDoubleClick);
  }
};
class VideoTool : public CDvSyncTool {
 public:
  BOOL OnLButtonDown(int x, int y, BOOL bDoubleClick) override {
    Clicks().push_back({"video", x, y, bDoubleClick});
    return TRUE;
  }
  void PauseIfShown() override { ++pauses; }
  int pauses = 0;
};
class SectionTool : public CTraceTool {
 public:
  BOOL OnLButtonDown(int x, int y, BOOL bDoubleClick) override {
    Clicks().push_back({"sections", x, y, bDoubleClick});
    return TRUE;
  }
};
class MouseSelectorTool : public CChannelsSelectorTool {
 public:
  void OnMouseMove(int x, int y) override { moves.emplace_back(x, y); }
  std::vector<CPoint> moves;
};

// An annotation group whose events have a duration, bound to the channel given.
GroupSpec MarkGroup(UINT access = 7) {
  GroupSpec group{kMouseMarks, "Marken", 3, 0, access, 1};
  return group;
}

class TraceViewMouse : public traceviewtest::TraceViewTest {
 protected:
  void SetUp() override {
    TraceViewTest::SetUp();
    Clicks().clear();
    uitest::TakeBeeps();
  }
  // A recording of `records` records of 64 samples with the events, shown whole on the page.
  ProbeView* OpenMarks(LONG records, std::vector<ItemSpec> items, std::vector<GroupSpec> groups = {MarkGroup()},
                       const SignalSpec& signal = SignalSpec()) {
    app.GetAppCfg().SetShowAllTimeScale(1);
    app.GetAppCfg().SetDisplayEventsOn(1);
    MakeProgram();
    ProbeView* view = Open(records, std::move(groups), std::move(items), signal);
    if (!view) return nullptr;
    // The events' tips are placed by hand (RowOf).
    view->SilenceItemPainters();
    view->SetFocus();
    Repaint(view);
    return view;
  }
  std::vector<CStatusItem*> Events() const {
    std::vector<CStatusItem*> found;
    CVSigFile* set = doc->GetVSigFile();
    for (int i = 0; i < set->GetNumStatusItems(); ++i) {
      CStatusItem* item = set->GetStatusItemAt(i);
      if (item->GetGroup() && item->GetGroup()->GetGroupID() == kMouseMarks) found.push_back(item);
    }
    return found;
  }
  // The pixel column of a sample (one pixel a sample on these pages).
  static int XOf(ProbeView* view, LONG sample) {
    return static_cast<int>(view->PointToX(view->GetDspFile()->SampleToDisplayPoint(sample)));
  }
  // The event's annotation on the page, as its drawer leaves it in the tip list: over its samples, pixel rows
  // 100 to 120 (the page shows one pixel a display point). The row in its middle.
  static int RowOf(ProbeView* view, const CStatusItem* item) {
    const CRect rc(XOf(view, item->GetBeginSample()), 100, XOf(view, item->GetEndSample()), 120);
    view->GetAnnTipList().Add(1, rc, CRect(), item->GetName(), "", "", item->GetBeginSample(), item);
    return 110;
  }
  // The first pixel column in the row whose hit is of the kind (0 body, 1 begin edge, 2 end edge).
  static int EdgeOf(ProbeView* view, int y, UINT wanted) {
    CRect client;
    view->GetClientRect(&client);
    for (int x = 0; x < client.right; ++x) {
      int newTip = 0;
      UINT kind = 9;
      if (view->GetAnnTipList().HitTest(CPoint(x, y), 1, view->GetPointsPerPixel(), newTip, kind) && kind == wanted) return x;
    }
    return -1;
  }
  HWND Wnd(ProbeView* view) const { return view->GetSafeHwnd(); }
  void Move(ProbeView* view, int x, int y, UINT keys = 0, UINT buttons = 0) {
    uitest::MouseMove(Wnd(view), POINT{x, y}, buttons, keys);
    uitest::PumpMessages();
  }
  void Press(ProbeView* view, int x, int y, UINT keys = 0) {
    Move(view, x, y, keys);
    uitest::MouseDown(Wnd(view), POINT{x, y}, MK_LBUTTON, keys);
    uitest::PumpMessages();
  }
  void Release(ProbeView* view, int x, int y) {
    uitest::MouseUp(Wnd(view), POINT{x, y});
    uitest::PumpMessages();
  }
  // Press at x0 on the row, drag to x1 and release there.
  void Drag(ProbeView* view, int y, int x0, int x1) {
    Press(view, x0, y);
    Move(view, x1, y, 0, MK_LBUTTON);
    Release(view, x1, y);
  }
  static bool CursorIs(LPCSTR shape) { return ::GetCursor() == ::LoadCursor(nullptr, shape); }
};

// ---- Left button -----------------------------------------------------------------------------------------

TEST_F(TraceViewMouse, ThePressGoesToTheSectionToolTheMarkOrTheActiveTool) {
  ProbeView* view = OpenMarks(8, {{0, 100, 199, "Eins"}});
  ASSERT_NE(view, nullptr);
  CVerticalLayout* layout = view->GetLayout();
  layout->SetSectionsOn(1);
  layout->SetEnlargedSectionsOn(1);
  Repaint(view);
  UINT sectionsTop = 0, sectionsBottom = 0, tracesTop = 0, tracesBottom = 0;
  layout->GetSectionsBand(sectionsTop, sectionsBottom);
  layout->GetTracesBand(tracesTop, tracesBottom);
  ASSERT_GT(sectionsBottom, sectionsTop);
  const int sectionsY = static_cast<int>(sectionsTop + sectionsBottom) / 2;
  const int tracesY = static_cast<int>(tracesBottom) - 5;
  const int markX = view->GetGoToCursorX();
  const int markTop = view->GetGoToMarkTop();
  struct Case {
    const char* name;
    bool sectionTool;
    int x, y;
    const char* takenBy;  // "" nobody, "mark" the go-to mark
  } cases[] = {
      {"sections band with Edit Sections", true, 30, sectionsY, "sections"},
      {"sections band without it", false, 30, sectionsY, "tool"},
      {"6 right and 6 below the handle", false, markX + 6, markTop + 6, "mark"},
      {"7 right of the handle", false, markX + 7, markTop, "tool"},
      {"7 below the handle", false, markX, markTop + 7, "tool"},
      {"traces band", true, 30, tracesY, "tool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clicks().clear();
    view->SetTool2(c.sectionTool ? new SectionTool : nullptr);
    view->SetToolRaw(new ClickTool);
    Press(view, c.x, c.y);
    const std::string taken = Clicks().empty() ? std::string(view->IsDraggingGoToMark() ? "mark" : "") : Clicks()[0].tool;
    EXPECT_EQ(taken, c.takenBy);
    EXPECT_LE(Clicks().size(), 1u);
    Release(view, c.x, c.y);
    EXPECT_FALSE(view->IsDraggingGoToMark());
    delete view->GetTool2();
    view->SetTool2(nullptr);
    view->SetTool(nullptr);
  }
}

TEST_F(TraceViewMouse, TheEventMarkerLeavesAPlainPressOnAnEventToTheMoveAndShiftPressesToItself) {
  ProbeView* view = OpenMarks(8, {{0, 100, 199, "Eins"}});
  ASSERT_NE(view, nullptr);
  CStatusItem* item = Events().at(0);
  const int y = RowOf(view, item);
  ASSERT_GE(y, 0);
  const int x = XOf(view, 150);
  auto* marker = new MarkerTool;
  ASSERT_TRUE(marker->AttachGroup(item->GetGroup(), view, CTraceView::kFirstEventMarkerCmd));
  view->SetToolRaw(marker);
  // Plain: the pointer over the body takes the event, the press starts its move.
  Press(view, x, y);
  EXPECT_TRUE(Clicks().empty());
  EXPECT_EQ(view->GetDragItem(), item);
  EXPECT_TRUE(view->DragMove());
  EXPECT_TRUE(view->IsEventMarking());
  Release(view, x, y);
  EXPECT_FALSE(view->IsEventMarking());
  EXPECT_EQ(Events().size(), 1u);
  // With Shift the marker has the press: it marks a new event from there.
  {
    uitest::QueuedInput queued;
    uitest::MouseMove(Wnd(view), POINT{x, y}, 0, MK_SHIFT);
    uitest::MouseDown(Wnd(view), POINT{x, y}, MK_LBUTTON, MK_SHIFT);
    uitest::MouseMove(Wnd(view), POINT{x + 60, y}, MK_LBUTTON, MK_SHIFT);
    uitest::MouseUp(Wnd(view), POINT{x + 60, y});
  }
  uitest::PumpMessages();
  ASSERT_EQ(Clicks().size(), 1u);
  EXPECT_EQ(Clicks()[0].tool, "marker");
  EXPECT_FALSE(view->DragMove());
  EXPECT_FALSE(view->IsEventMarking());
  EXPECT_EQ(Events().size(), 2u);
  view->SetTool(nullptr);
}

TEST_F(TraceViewMouse, TheVideoToolTakesShiftPressesAfterARedrawAndTheActiveToolThePlainOnes) {
  ProbeView* view = OpenMarks(8, {});
  ASSERT_NE(view, nullptr);
  auto* video = new VideoTool;
  view->SetDvSyncTool(video);
  view->SetToolRaw(new ClickTool);
  UINT top = 0, bottom = 0;
  view->GetLayout()->GetTracesBand(top, bottom);
  const int y = static_cast<int>(top + bottom) / 2;
  const int draws = view->draws;
  Press(view, 40, y, MK_SHIFT);
  ASSERT_EQ(Clicks().size(), 1u);
  EXPECT_EQ(Clicks()[0].tool, "video");
  EXPECT_GT(view->draws, draws);
  EXPECT_EQ(video->pauses, 1);
  Release(view, 40, y);
  Clicks().clear();
  Press(view, 40, y);
  ASSERT_EQ(Clicks().size(), 1u);
  EXPECT_EQ(Clicks()[0].tool, "tool");
  EXPECT_EQ(video->pauses, 2);
  Release(view, 40, y);
  // A double click goes to the active tool with its flag.
  Clicks().clear();
  uitest::DoubleClick(Wnd(view), POINT{41, y});
  uitest::PumpMessages();
  ASSERT_FALSE(Clicks().empty());
  EXPECT_EQ(Clicks().back().tool, "tool");
  EXPECT_EQ(Clicks().back().x, 41);
  EXPECT_EQ(Clicks().back().doubleClick, 1);
  view->SetTool(nullptr);
}

// ---- Dropping an event -------------------------------------------------------------------------------------

TEST_F(TraceViewMouse, DropsOutsideTheRecordingOrOverAProtectedItemAreRefused) {
  // 512 samples; a protected item of the first group at 300.
  GroupSpec start = filesettest::StartGroup();
  struct Case {
    const char* name;
    UINT hit;     // 0 move, 2 end edge
    int to;       // the sample the pointer is released over, relative to where it was pressed
    bool accepted;
    LONG begin, end;  // the event afterwards
  } cases[] = {
      // Pressed on sample 150 of the event 100..199: a move by d ends at 199 + d.
      {"move ending at the total", 0, 512 - 199, false, 100, 199},
      {"move ending on the last sample", 0, 511 - 199, true, 100 + 312, 511},
      {"move over the protected item", 0, 150, false, 100, 199},
      {"move before sample 0", 0, -120, false, 100, 199},
      {"end edge past the recording", 2, 400, true, 100, 511},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool overProtected = std::string(c.name).find("protected") != std::string::npos;
    std::vector<ItemSpec> items = {{1, 100, 199, "Eins"}};
    if (overProtected) items.push_back({0, 300, 300, "Beginn"});
    ProbeView* view = OpenMarks(8, items, {start, MarkGroup()});
    ASSERT_NE(view, nullptr);
    CStatusItem* item = Events().at(0);
    const int y = RowOf(view, item);
    ASSERT_GE(y, 0);
    const int x0 = c.hit == 0 ? XOf(view, 150) : EdgeOf(view, y, 2);
    ASSERT_GE(x0, 0);
    view->hints.clear();
    {
      uitest::DrawingRecorder drawing(Wnd(view));
      Drag(view, y, x0, x0 + c.to);
      // The yellow outlines in exclusive or: a refused drop draws the last one once more, which takes it away.
      std::vector<std::vector<POINT>> outlines;
      for (const auto& record : drawing.Records()) {
        if (record.kind == platform::ui::DrawRecord::Kind::Polyline && record.state.rop2 == R2_XORPEN &&
            record.pen.color == RGB(255, 255, 0))
          outlines.push_back(record.points);
      }
      ASSERT_FALSE(outlines.empty());
      const auto same = [](const std::vector<POINT>& a, const std::vector<POINT>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](POINT p, POINT q) { return p.x == q.x && p.y == q.y; });
      };
      const auto times = std::count_if(outlines.begin(), outlines.end(),
                                       [&](const std::vector<POINT>& o) { return same(o, outlines.back()); });
      EXPECT_EQ(times, c.accepted ? 1 : 2);
    }
    const std::vector<UINT> beeps = uitest::TakeBeeps();
    EXPECT_EQ(beeps, c.accepted ? std::vector<UINT>{} : std::vector<UINT>{MB_ICONWARNING});
    ASSERT_EQ(Events().size(), 1u);
    const CStatusItem* now = Events().at(0);
    EXPECT_EQ(now->GetBeginSample(), c.begin);
    EXPECT_EQ(now->GetEndSample(), c.end);
    EXPECT_EQ(now->GetBeginTime().GetValue(), filesettest::TimeOf(c.begin).GetValue());
    EXPECT_NEAR(now->GetEndTime().GetValue(), filesettest::TimeOf(c.end).GetValue(), 1e-9);
    EXPECT_EQ(now->GetName(), CString("Eins"));
    if (c.accepted) {
      // Notified, deleted (removed, then gone) and added as a copy.
      std::vector<LPARAM> itemHints;
      for (LPARAM hint : view->hints)
        if (hint == 33 || hint == 14 || hint == 12 || hint == 13) itemHints.push_back(hint);
      EXPECT_EQ(itemHints, (std::vector<LPARAM>{33, 14, 12, 13}));
      EXPECT_EQ(now->GetRuntimeClass(), RUNTIME_CLASS(CStatusItem));
    }
    EXPECT_EQ(view->GetDragItem(), nullptr);
    EXPECT_FALSE(view->DragMove() || view->DragEnd() || view->DragBegin());
    app.CloseAllDocuments(TRUE);
    uitest::PumpMessages();
  }
}

TEST_F(TraceViewMouse, DraggingTheVisibleEndOfASectionKeepsItsSkippedBeginning) {
  // The section 0-639 displayed from sample 320 on: the sequence holds its last five records.
  const GroupSpec sections{"566C42BA-7D61-4E14-B164-A6C0E292EA63", "Kalibrationsabschnitt", 1, 0, 7, 1};
  ProbeView* view = OpenMarks(16, {{0, 0, 639, "K"}}, {sections});
  ASSERT_NE(view, nullptr);
  CVSigFile* set = doc->GetVSigFile();
  const auto sectionsOf = [&](const char* groupName) {
    std::vector<std::pair<LONG, LONG>> out;
    for (UINT i = 0; i < set->GetSigFile()->GetNumStatusItems(); ++i) {
      const CStatusItem* item = set->GetSigFile()->GetStatusItemAt(i);
      if (item->GetGroup()->GetGroupName() == groupName) out.emplace_back(item->GetBeginSample(), item->GetEndSample());
    }
    return out;
  };
  for (UINT g = 0; g < set->GetNumGroups(); ++g)
    if (set->GetGroupAt(g)->GetGroupName() == "Sampleabschnitt")
      set->ShowSectionGroup(set->GetSectionGroupNumber(set->GetGroupAt(g)), FALSE);
  ASSERT_EQ(set->GetNumShownSections(), 1);
  set->SetShownSectionRange(0, filesettest::TimeOf(320), filesettest::TimeOf(639));
  set->ApplySectionLayout(nullptr);
  ASSERT_EQ(set->GetNumRecords(), 5);
  Repaint(view);
  CStatusItem* copy = nullptr;
  for (int i = 0; i < set->GetNumStatusItems(); ++i)
    if (set->GetStatusItemAt(i)->GetGroup()->GetGroupName() == "Kalibrationsabschnitt") copy = set->GetStatusItemAt(i);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetEndSample(), 319);
  const int y = RowOf(view, copy);
  const int end = EdgeOf(view, y, 2);
  ASSERT_GE(end, 0);
  // Its end dragged back by 119 samples, to sample 200 of the sequence: file sample 520, in the record that
  // ends at 575.
  Drag(view, y, end, end - 119);
  EXPECT_TRUE(uitest::TakeBeeps().empty());
  EXPECT_EQ(sectionsOf("Kalibrationsabschnitt"), (std::vector<std::pair<LONG, LONG>>{{0, 575}}));
  EXPECT_EQ(set->GetShownSectionDisplayBegin(0), 320);
  EXPECT_EQ(set->GetShownSectionDisplayEnd(0), 575);
}

TEST_F(TraceViewMouse, DroppingTheMarkStoresItsPlaceAndTellsALinkedTrendProgram) {
  // The main frame's timer waits for the test's clock.
  platform::SetClock(&clock);
  ProbeView* view = OpenMarks(8, {});
  ASSERT_NE(view, nullptr);
  CRect client;
  view->GetClientRect(&client);
  const int top = view->GetGoToMarkTop();
  // Without a link: stored in the view and the configuration, nothing sent.
  Press(view, view->GetGoToCursorX(), top);
  ASSERT_TRUE(view->IsDraggingGoToMark());
  Move(view, 200, top, 0, MK_LBUTTON);
  EXPECT_EQ(view->GetGoToCursorX(), 200);
  Release(view, 200, top);
  EXPECT_FALSE(view->IsDraggingGoToMark());
  EXPECT_FLOAT_EQ(view->GetGoToCursorPos(), 200.0f / client.Width());
  EXPECT_FLOAT_EQ(app.GetAppCfg().GetGoToCursorPoz(), 200.0f / client.Width());
  EXPECT_TRUE(main->GetPendingCursorCommand().IsEmpty());
  // With one: the clock time under the mark goes through the main frame's timer.
  shelltest::LinkTrendPartner(app, instance);
  Press(view, 200, top);
  Move(view, 256, top, 0, MK_LBUTTON);
  Release(view, 256, top);
  CString expected;
  expected.Format("<REVMOVECURSOR> %f", view->GetDspFile()->GetClockTimeAtPoint(256).GetValue());
  EXPECT_EQ(main->GetPendingCursorCommand(), expected);
  clock.Advance(100);
  uitest::PumpUntil([] { return !shelltest::TrendReceived().empty(); });
  EXPECT_EQ(shelltest::TrendReceived(), std::vector<std::string>{expected.GetString()});
  EXPECT_TRUE(main->GetPendingCursorCommand().IsEmpty());
  // Leaving the window while dragging: the view keeps the new place, the configuration the old one.
  Press(view, 256, top);
  Move(view, -30, top, 0, MK_LBUTTON);
  EXPECT_EQ(view->GetGoToCursorX(), 0);
  view->SendMessage(WM_MOUSELEAVE);
  EXPECT_FALSE(view->IsDraggingGoToMark());
  EXPECT_FLOAT_EQ(view->GetGoToCursorPos(), 0.0f);
  EXPECT_FLOAT_EQ(app.GetAppCfg().GetGoToCursorPoz(), 256.0f / client.Width());
  Release(view, 0, top);
}

// ---- Moves and hover ---------------------------------------------------------------------------------------

TEST_F(TraceViewMouse, ThePointerShowsWhatMayBeDoneWithTheEventUnderIt) {
  struct Case {
    const char* name;
    bool readOnly;
    int tool;  // 0 none, 1 event marker, 2 another tool
    UINT keys;
    bool menu;
    bool editable;
  } cases[] = {
      {"no tool", false, 0, 0, false, true},
      {"event marker", false, 1, 0, false, true},
      {"event marker with Shift", false, 1, MK_SHIFT, false, false},
      {"another tool", false, 2, 0, false, false},
      {"context menu open", false, 0, 0, true, false},
      {"read-only recording", true, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.RequestReadOnly(c.readOnly);
    ProbeView* view = OpenMarks(8, {{0, 100, 199, "Eins"}});
    ASSERT_NE(view, nullptr);
    const CStatusItem* item = Events().at(0);
    const int y = RowOf(view, item);
    ASSERT_GE(y, 0);
    const int begin = EdgeOf(view, y, 1);
    const int end = EdgeOf(view, y, 2);
    ASSERT_GE(begin, 0);
    ASSERT_GT(end, begin);
    if (c.tool == 1) view->SetToolRaw(new MarkerTool);
    if (c.tool == 2) view->SetToolRaw(new ClickTool);
    view->SetInContextMenu(c.menu);
    Move(view, 5, 5);
    ::SetCursor(nullptr);
    Move(view, XOf(view, 150), y, c.keys);
    EXPECT_EQ(CursorIs(IDC_HAND), c.editable);
    EXPECT_EQ(view->GetDragItem() == item, c.editable);
    Move(view, begin, y, c.keys);
    EXPECT_EQ(CursorIs(IDC_SIZEWE), c.editable);
    Move(view, end, y, c.keys);
    EXPECT_EQ(CursorIs(IDC_SIZEWE), c.editable);
    if (!c.menu) {
      // The tip names the event wherever it may be edited.
      EXPECT_NE(CString(view->GetAnnTipList().GetCurrentTipText()).Find("Eins"), -1);
    }
    view->SetInContextMenu(FALSE);
    view->SetTool(nullptr);
    app.CloseAllDocuments(TRUE);
    uitest::PumpMessages();
  }
  app.RequestReadOnly(FALSE);
}

TEST_F(TraceViewMouse, TheTipTextIsGivenOnlyWhileThePointerIsInside) {
  ProbeView* view = OpenMarks(8, {{0, 100, 199, "Eins"}});
  ASSERT_NE(view, nullptr);
  const int y = RowOf(view, Events().at(0));
  // Asked as a tool tip asks (a window of id 0): the view, or the pane that holds it.
  CWnd* pane = view->GetParent();
  CToolTipCtrl tip;
  ASSERT_TRUE(tip.Create(view));
  const auto ask = [&](UINT code, CWnd* asked = nullptr) {
    NMTTDISPINFOA info{};
    info.hdr = NMHDR{tip.GetSafeHwnd(), 0, code};
    (asked ? asked : pane)->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    return info.lpszText ? std::string(info.lpszText) : std::string("(none)");
  };
  Move(view, XOf(view, 150), y);
  EXPECT_EQ(ask(TTN_NEEDTEXTA), std::string(view->GetAnnTipList().GetCurrentTipText()));
  EXPECT_NE(ask(TTN_NEEDTEXTA).find("Eins"), std::string::npos);
  EXPECT_NE(ask(TTN_NEEDTEXTA, view).find("Eins"), std::string::npos);
  {
    NMTTDISPINFOW wide{};
    wide.hdr = NMHDR{tip.GetSafeHwnd(), 0, TTN_NEEDTEXTW};
    pane->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&wide));
    ASSERT_NE(wide.lpszText, nullptr);
    EXPECT_EQ(std::u16string(wide.lpszText).substr(0, 4), u"Eins");
  }
  CRect client;
  view->GetClientRect(&client);
  Move(view, client.right + 40, y);
  EXPECT_EQ(ask(TTN_NEEDTEXTA), "(none)");
  EXPECT_EQ(ask(TTN_NEEDTEXTA, view), "(none)");
}

TEST_F(TraceViewMouse, TheMarkFollowsThePointerWithinTheClientAndTheSelectorHearsEqualMoves) {
  ProbeView* view = OpenMarks(8, {});
  ASSERT_NE(view, nullptr);
  auto* selector = new MouseSelectorTool;
  view->SetToolRaw(selector);
  const int top = view->GetGoToMarkTop();
  const int x = view->GetGoToCursorX();
  view->SetDragGoToMark(TRUE);
  // The same x: the mark stays and the move goes on to the tool.
  Move(view, x, top + 40, 0, MK_LBUTTON);
  ASSERT_EQ(selector->moves.size(), 1u);
  EXPECT_EQ(selector->moves[0], CPoint(x, top + 40));
  // Another x: the mark moves, the tool hears nothing; left of the client the mark stops at its edge.
  Move(view, x + 20, top, 0, MK_LBUTTON);
  EXPECT_EQ(view->GetGoToCursorX(), x + 20);
  Move(view, -50, top, 0, MK_LBUTTON);
  EXPECT_EQ(view->GetGoToCursorX(), 0);
  EXPECT_EQ(selector->moves.size(), 1u);
  view->SetDragGoToMark(FALSE);
  view->SetTool(nullptr);
}

TEST_F(TraceViewMouse, AResizeShowsItsReadOutAndStopsWhereTheEdgesMeet) {
  DefaultScreen();
  SignalSpec signal;
  signal.channels = {{"Fp1", 1, 256}, {"Fp2", 1, 256}};
  GroupSpec bound = MarkGroup();
  // At 256 Hz: the event from 10:00:01 to 10:00:01.5 of channel Fp2 (its label in another case).
  ProbeView* view = OpenMarks(16, {{0, 256, 383, "Eins", -1, "fp2"}}, {bound}, signal);
  ASSERT_NE(view, nullptr);
  CStatusGroup* group = Events().at(0)->GetGroup();
  const struct {
    UINT type;
    const char* groupChannel;
    const char* channel;
  } cases[] = {{0, "FP2", "Fp2"}, {0, "nirgends", "Fp1"}, {0xFFFFFFFE, "", "Fp2"}, {0xFFFFFFFF, "", "<All>"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    group->SetGroupChannelAndType(c.groupChannel, c.type);
    Repaint(view);
    const int levels = main->GetStatusLevelCount();
    CStatusItem* item = Events().at(0);
    const int y = RowOf(view, item);
    ASSERT_GE(y, 0);
    const int end = EdgeOf(view, y, 2);
    ASSERT_GE(end, 0);
    Press(view, end, y);
    ASSERT_TRUE(view->DragEnd());
    // To 10:00:03.500: end grab kept.
    const int to = end + (896 - 383);
    Move(view, to, y, 0, MK_LBUTTON);
    EXPECT_EQ(main->GetStatusLevelCount(), levels + 1);
    CString expected;
    expected.Format("Channel %s  Begin 10:00:01.000  End 10:00:03.500  Length 00:00:02.500", c.channel);
    EXPECT_EQ(StatusText(), expected);
    Move(view, to - 10, y, 0, MK_LBUTTON);
    EXPECT_EQ(main->GetStatusLevelCount(), levels + 1);
    // Left of the begin: the resize stops, the read-out stays.
    const CString last = StatusText();
    Move(view, XOf(view, 200), y, 0, MK_LBUTTON);
    EXPECT_FALSE(view->DragEnd());
    EXPECT_EQ(view->GetDragItem(), nullptr);
    EXPECT_EQ(StatusText(), last);
    Release(view, XOf(view, 200), y);
    EXPECT_EQ(main->GetStatusLevelCount(), levels);
    EXPECT_EQ(Events().at(0)->GetEndSample(), 383);
  }
}

TEST_F(TraceViewMouse, TheFirstOutlineOfAMoveStopsAtTheFirstSampleAndTheSecondDoesNot) {
  ProbeView* view = OpenMarks(8, {{0, 64, 191, "Eins"}});
  ASSERT_NE(view, nullptr);
  CStatusItem* item = Events().at(0);
  // Drawn in two runs: the first over samples 128 to 191, the second from 64 a row lower.
  const CRect first(XOf(view, 128), 100, XOf(view, 191), 120);
  const CRect second(XOf(view, 64), 130, XOf(view, 250), 150);
  view->GetAnnTipList().Add(2, first, second, "Eins", "", "", 64, item);
  // Pressed on sample 184: 56 samples right of the first run's left edge, 120 of the second's.
  Press(view, XOf(view, 184), 110);
  ASSERT_TRUE(view->DragMove());
  Move(view, XOf(view, 100), 110, 0, MK_LBUTTON);
  EXPECT_EQ(view->DragRect1().left, XOf(view, 44));
  EXPECT_EQ(view->DragRect2().left, XOf(view, 100) - 120);
  Move(view, XOf(view, 10), 110, 0, MK_LBUTTON);
  EXPECT_EQ(view->DragRect1().left, 0);
  EXPECT_EQ(view->DragRect1().Width(), first.Width());
  EXPECT_EQ(view->DragRect2().left, XOf(view, 10) - 120);
  EXPECT_EQ(view->DragRect2().Width(), second.Width());
  Release(view, XOf(view, 10), 110);
  EXPECT_EQ(uitest::TakeBeeps(), std::vector<UINT>{MB_ICONWARNING});
}

TEST_F(TraceViewMouse, TheOutlineOfAMoveStopsAtTheFirstSample) {
  ProbeView* view = OpenMarks(8, {{0, 64, 191, "Eins"}});
  ASSERT_NE(view, nullptr);
  CStatusItem* item = Events().at(0);
  const int y = RowOf(view, item);
  ASSERT_GE(y, 0);
  // Pressed 120 samples into the event, moved to sample 10: the outline starts at sample 0.
  Press(view, XOf(view, 184), y);
  ASSERT_TRUE(view->DragMove());
  const int width = view->DragRect1().Width();
  Move(view, XOf(view, 10), y, 0, MK_LBUTTON);
  EXPECT_EQ(view->DragRect1().left, 0);
  EXPECT_EQ(view->DragRect1().Width(), width);
  // Released there the move is refused.
  Release(view, XOf(view, 10), y);
  EXPECT_EQ(uitest::TakeBeeps(), std::vector<UINT>{MB_ICONWARNING});
  EXPECT_EQ(Events().at(0)->GetBeginSample(), 64);
}

}  // namespace
