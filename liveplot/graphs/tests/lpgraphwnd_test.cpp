// The common behaviour of the family graph windows (the cerebral function monitor, the minimum/maximum,
// the hypnogram, the body position, the presence window and the line and bar trend), each in a view over a
// workspace: the mouse tools, the context menu, the scroll bar and the keys through the workspace, the
// paint through a memory bitmap, the X axis and the printed title.
#include "liveplot/graphs/lpgraphwnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphlinkstest.h"
#include "graphtest.h"
#include "liveplot/graphs/liveplotwnd.h"
#include "liveplot/graphs/lpbposwnd.h"
#include "liveplot/graphs/lpcfmwnd.h"
#include "liveplot/graphs/lphypwnd.h"
#include "liveplot/graphs/lpmaxminwnd.h"
#include "liveplot/graphs/lppresencewnd.h"
#include "liveplot/graphs/lptimefreqwnd.h"
#include "platform/base/exceptions.h"
#include "platform/base/systime.h"
#include "plotwindowtest.h"
#include "testsupport/tempfolder.h"

// Named, not anonymous, and holding the tests: the fixture holds its types, and the tests share a
// translation unit with others.
namespace graphbehaviour {

// SentAt adds this time of day as 22.5 * 3600 and its date as 738,945 days, so a change here has
// to be made there too or each expected SendMoveCursor call stops matching.
const CSDateTime kStart(2024, 3, 1, 22, 30, 0, 0);
const CString kNames[3] = {"Apnoe", "Hypopnoe", "Arousal"};

// The cursor time the peer program is sent for a cursor at x: its date and time in seconds from the
// zero CSDateTime, 1 January of year 1 (738,945 days before 1 March 2024), whatever the time mode.
std::string SentAt(double x) {
  CString call;
  // With x = 20 this gives 63,844,848,000 + 81,000 + 20 = 63,844,929,020, far past 32 bits. A
  // double still holds it exactly, and %.0f writes it without decimals or exponent.
  call.Format("SendMoveCursor %.0f", 738945.0 * 86400 + 22.5 * 3600 + x);
  return static_cast<const char*>(call);
}

// A family window under test, seen through what the tests ask of every kind.
class GraphProbe {
 public:
  // The fixture deletes its windows through a unique_ptr to this base, so the destructor must be
  // virtual for the window part of a probe to be destroyed as well.
  virtual ~GraphProbe() = default;
  virtual CRawBaseWnd& Wnd() = 0;
  // Built as its module builds it, in `parent`: style 31, the data 0 to last, all of it shown, the
  // recording's start, normal fonts; with `scroll` the scroll bar on.
  virtual void Build(CWnd& parent, double last, const CRect& rect, bool scroll) = 0;
  // This and the next two calls forward to the window's own drawing and layout steps, so a test
  // can run one of them on a device context of its choice instead of going through a whole paint.
  virtual void PrintTitle(CDC* dc) = 0;
  virtual UINT PrinterYAxis(CDC* dc) = 0;
  virtual void XAxis(CDC* dc) = 0;
  // The release sent to the window as a message, which an exception may leave.
  void Release(CPoint point) { Wnd().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y)); }

  // The plots each paint asked for ("plot", "overflow"; the hypnogram's with its colour mode).
  std::vector<std::string> plots;
  // The window's default processing of the release throws.
  bool failDefault = false;
};

// One object is both the real window and its test handle: it derives from the window class and
// from GraphProbe, so the tests can hold different window classes in one pointer type. The window
// is a dependent base here, hence the this-> before its members.
template <class Window>
class Probe : public Window, public GraphProbe {
 public:
  // The window constructors take different argument lists, from a title and label alone to an
  // event count and a name table, so the arguments are passed on unchanged.
  template <class... Args>
  explicit Probe(Args&&... args) : Window(std::forward<Args>(args)...) {}

  CRawBaseWnd& Wnd() override { return *this; }
  // Style, data range and start time are set before Create; the scroll switch, the font and the
  // shown range follow once the window exists. The step is 1, so last = 99 means 100 items. A
  // failed ASSERT_TRUE leaves this function only, and the caller still runs on.
  void Build(CWnd& parent, double last, const CRect& rect, bool scroll) override {
    this->SetStyle(31);
    this->SetXDataRange(0, last, 1);
    this->SetStartTime(kStart);
    this->SetAutoModeOn(FALSE);
    ASSERT_TRUE(this->Create("Graph", WS_CHILD | WS_VISIBLE | WS_HSCROLL, rect, &parent, 10));
    this->SetHScrollOn(scroll);
    this->SetLargeFont(0);
    this->SetXRange(0, last);
  }
  void PrintTitle(CDC* dc) override { this->PrDisplayWindowTitle(dc); }
  UINT PrinterYAxis(CDC* dc) override { return this->PrGetYAxisPlacement(dc); }
  void XAxis(CDC* dc) override { this->RedrawXAxis(dc); }

  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The exception is tied to the button release alone, so presses, moves and paints keep working
    // while failDefault is set. AfxThrowUserException throws a pointer, which whoever catches it
    // has to Delete.
    if (failDefault && message == WM_LBUTTONUP) AfxThrowUserException();
    return Window::DefWindowProc(message, wParam, lParam);
  }
};

// The windows whose plots take the dc alone.
template <class Window>
class PlotProbe : public Probe<Window> {
 public:
  using Probe<Window>::Probe;

 protected:
  // The name is noted before the window's own drawing runs, so a test sees which of the two plots
  // was chosen, and how often, even if that drawing puts out nothing.
  void DoDrawPlot(CDC* dc) override {
    this->plots.push_back("plot");
    Window::DoDrawPlot(dc);
  }
  void DoDrawOverflowPlot(CDC* dc) override {
    this->plots.push_back("overflow");
    Window::DoDrawOverflowPlot(dc);
  }
};

// The hypnogram's plot functions take a colour mode as a second parameter, so the overrides in
// PlotProbe would not match them. The mode goes into the noted text, which is why this kind
// expects "plot 1" and not "plot".
class HypProbe : public Probe<CLPHypWnd> {
 public:
  using Probe::Probe;

  void DoDrawPlot(CDC* dc, int colorMode) override {
    plots.push_back("plot " + std::to_string(colorMode));
    CLPHypWnd::DoDrawPlot(dc, colorMode);
  }
  void DoDrawOverflowPlot(CDC* dc, int colorMode) override {
    plots.push_back("overflow " + std::to_string(colorMode));
    CLPHypWnd::DoDrawOverflowPlot(dc, colorMode);
  }
};

// One kind of the family: its name and title, how to make it and where its behaviour differs.
struct GraphKind {
  const char* name;
  const char* title;
  // The Y axis label, which the printed title puts out as its first text, ahead of the title.
  const char* label;
  // The number the window passes as the third value of ShowContextMenu, after the x and y of the
  // click.
  int kind;
  // Whether the cursor tool stores the shown range after the cursor, both at the press and at the
  // release. This does not touch scrolling, where the range is stored for each kind.
  bool storesXRange;
  // Whether letting go moves the cursor to the release point first. If not, the peer is sent the
  // place of the last mouse move, while StoreCursor still gets the release point.
  bool cursorAtRelease;
  // Whether an exception from the default processing of the release is caught and turned into a
  // beep, or passes out to the sender of the message.
  bool guardsRelease;
  // Returns a new window on each call and hands its ownership to the caller. Make calls it twice,
  // for the window under test and for its neighbour.
  std::function<GraphProbe*()> make;
  // The entries expected in GraphProbe::plots when the shown items fit the pixel columns, and, in
  // the next field, when there are more items than columns.
  const char* plot = "plot";
  const char* overflow = "overflow";
  // A paint without room for the plot shows the window colour; else it draws nothing.
  bool blanksUnmapped = true;
};

// The order counts: the thumb test takes entry 0 and the printed title test takes entry 3 as the
// body position. The list is built anew on each call, so a single entry kept longer than one
// statement has to be copied.
std::vector<GraphKind> Kinds() {
  return {
      {"cerebral function monitor", "CFM", " ", 7, true, true, true,
       [] { return new PlotProbe<CLPCFMWnd>("CFM", " "); }},
      {"minimum/maximum", "PAP", "cmH2O", 2, true, true, true,
       [] { return new PlotProbe<CLPMaxMinWnd>("PAP", "cmH2O"); }},
      {"hypnogram", "Hypnogramm", "Schlafstadium", 4, true, true, true,
       [] { return new HypProbe("Hypnogramm", "Schlafstadium", 1, 2); }, "plot 1", "overflow 1"},
      {"body position", "Lage", "Bpos", 5, false, false, true,
       [] { return new PlotProbe<CLPBposWnd>("Lage", "Bpos", 3, kNames); }},
      {"presence", "Ereignisse", "Atmung", 1, true, true, false,
       [] { return new PlotProbe<CLPPresenceWnd>("Ereignisse", "Atmung", 3, "Atmung", kNames); }},
      {"line and bar trend", "Puls", "bpm", 0, true, true, true,
       [] { return new PlotProbe<CLivePlotWnd>("Puls", "bpm", 1); }, "plot", "overflow", false},
  };
}

class GraphWindowBehaviour : public graphtest::GraphTest {
 protected:
  // A window of the kind in the view over the workspace, showing the data 0 to last; the workspace shows
  // it and a second window of the same kind below it (every graph of the workspace).
  void Make(const GraphKind& kind, double last = 99, bool scroll = false, int width = 600) {
    // The windows of the previous kind go before the links are replaced, because they are children
    // of the view that the links hold.
    probe.reset();
    other.reset();
    links = std::make_unique<graphtest::GraphLinks>(host);
    probe.reset(kind.make());
    other.reset(kind.make());
    // The second window starts 10 pixels below the first and never gets the scroll bar switched
    // on. Its part is to show that what the first window does reaches it through the workspace.
    probe->Build(*links->view, last, CRect(0, 0, width, 120), scroll);
    other->Build(*links->view, last, CRect(0, 130, width, 250), false);
    // The workspace gets plain pointers and owns neither window, so the list is valid only as long
    // as probe and other are.
    links->workspace.graphs = {&probe->Wnd(), &other->Wnd()};
    Paint(*links->view);
    Paint(probe->Wnd());
    Paint(other->Wnd());
  }
  // The order runs from child to parent: windows, then the links with their view, then the base
  // fixture with the host the links were built on. Left to the destructor, the members would
  // outlive GraphTest::TearDown, which runs earlier.
  void TearDown() override {
    probe.reset();
    other.reset();
    links.reset();
    GraphTest::TearDown();
  }
  HWND Window() { return probe->Wnd().m_hWnd; }
  CRawBaseWnd& Wnd() { return probe->Wnd(); }
  // The X value under a client column, as the window has it.
  double X(int column) { return Wnd().ClientToXValue(column); }

  std::unique_ptr<graphtest::GraphLinks> links;
  // Declared after links so that, members being destroyed in reverse order, the windows also go
  // first if only the destructor runs.
  std::unique_ptr<GraphProbe> probe, other;
};

TEST_F(GraphWindowBehaviour, TheCursorToolMovesTheWorkspacesCursorAndTellsThePeerWhenLetGo) {
  using graphtest::Call;
  for (const GraphKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    // A Y axis of 60 pixels and 500 for 100 seconds: 5 pixels a second.
    Make(kind, 99, false, 560);
    Wnd().SetCurrentTool(1);
    other->Wnd().SetCurrentTool(1);
    // Set after Make so that the columns are known: 560 - 60 leaves 500 pixels for 100 items.
    // Column 160 is then second 20, column 260 second 40 and column 310 second 50.
    Wnd().SetYAxisPlacement(60);
    other->Wnd().SetYAxisPlacement(60);
    // The mouse positions below rest on this scale, so a wrong one stops the test here instead of
    // showing up as a string of wrong cursor values.
    ASSERT_EQ(X(60 + 100), 20);

    uitest::MouseDown(Window(), CPoint(60 + 100, 50));
    std::vector<std::string> expected = {Call("DisplayCursor", {20, -1}), Call("StoreCursor", {20})};
    if (kind.storesXRange) expected.push_back(Call("StoreXRange", {0, 99}));
    EXPECT_EQ(links->Take(), expected);
    EXPECT_EQ(::GetCapture(), Window());
    // Only the first window got the press. The second has the cursor at 20 because the
    // DisplayCursor call went through the workspace to its graphs.
    for (GraphProbe* graph : {probe.get(), other.get()}) {
      EXPECT_TRUE(graph->Wnd().IsCursorVisible());
      EXPECT_EQ(graph->Wnd().GetCursor(), 20);
    }

    uitest::MouseMove(Window(), CPoint(60 + 200, 50), MK_LBUTTON);
    // A move during the drag only displays the cursor. Storing it and telling the peer wait for
    // the release, so a long drag does not flood the peer with times.
    EXPECT_EQ(links->Take(), (std::vector<std::string>{Call("DisplayCursor", {40, -1})}));
    EXPECT_EQ(other->Wnd().GetCursor(), 40);

    uitest::MouseUp(Window(), CPoint(60 + 250, 50));
    expected.clear();
    if (kind.cursorAtRelease) expected.push_back(Call("DisplayCursor", {50, -1}));
    // For the body position the sent time is that of second 40, the last move, although the button
    // is let go over second 50; the other kinds display 50 first and send that.
    expected.push_back(SentAt(kind.cursorAtRelease ? 50 : 40));
    expected.push_back(Call("StoreCursor", {50}));
    if (kind.storesXRange) expected.push_back(Call("StoreXRange", {0, 99}));
    EXPECT_EQ(links->Take(), expected);
    EXPECT_EQ(::GetCapture(), nullptr);

    // Without the button the mouse does nothing with this tool.
    uitest::MouseMove(Window(), CPoint(100, 50));
    EXPECT_TRUE(links->Take().empty());
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(GraphWindowBehaviour, TheSectionToolMarksAFrameWhileDraggingAndTheSectionWhenLetGo) {
  using graphtest::Call;
  for (const GraphKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Make(kind, 99, false, 560);
    // Only the window under test gets the section tool. The second window must show the frame and
    // the section from the workspace's calls alone.
    Wnd().SetCurrentTool(2);
    Wnd().SetYAxisPlacement(60);
    other->Wnd().SetYAxisPlacement(60);
    uitest::MouseDown(Window(), CPoint(60 + 250, 50));
    // The press opens an empty section, from 50 to 50. The last value of MarkSection is 1 for the
    // frame shown during the drag and 0 for the finished section, and SetSectionFlag follows it.
    EXPECT_EQ(links->Take(), (std::vector<std::string>{Call("MarkSection", {50, 50, 1}), Call("SetSectionFlag", {1}),
                                                       "FetchSection"}));
    EXPECT_TRUE(other->Wnd().IsFrameSectionActive());
    // The anchor stays where the drag began, whichever way it goes.
    uitest::MouseMove(Window(), CPoint(60 + 100, 50), MK_LBUTTON);
    EXPECT_EQ(links->Take(), (std::vector<std::string>{Call("MarkSection", {50, 20, 1})}));
    uitest::MouseUp(Window(), CPoint(60 + 150, 50));
    EXPECT_EQ(links->Take(), (std::vector<std::string>{Call("MarkSection", {50, 30, 0}), Call("SetSectionFlag", {0}),
                                                       "FetchSection"}));
    EXPECT_EQ(::GetCapture(), nullptr);
    for (GraphProbe* graph : {probe.get(), other.get()}) {
      double from = 0, to = 0;
      ASSERT_TRUE(graph->Wnd().IsSectionMarked());
      // The drag ran leftwards and was handed on as 50 to 30, but the window gives the section in
      // rising order, 30 to 50.
      graph->Wnd().GetRectSection(from, to);
      EXPECT_EQ(from, 30);
      EXPECT_EQ(to, 50);
    }
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(GraphWindowBehaviour, TheMoveResizeToolDragsAnEdgeInItsZoneAndTheGraphBetweenThem) {
  using graphtest::Call;
  const HCURSOR sizeAll = ::LoadCursor(nullptr, IDC_SIZEALL), sizeNorthSouth = ::LoadCursor(nullptr, IDC_SIZENS);
  for (const GraphKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Make(kind);
    Wnd().SetCurrentTool(3);
    CRect client;
    Wnd().GetClientRect(&client);
    // Read from the window, as the client height need not be the 120 pixels of its rectangle. It
    // is read once for five drags, so they count on the workspace noting the calls without
    // resizing the window.
    const int bottom = client.bottom;
    const struct {
      // The rows stand on both sides of each border: 8 still takes the top edge and 9 the graph,
      // bottom - 9 the graph and bottom - 8 the bottom edge. The first value of ResizeGraphByDrag
      // is 1 for the top edge and 0 for the bottom one. The last drag ends 20 pixels below the
      // client area and is expected unclipped.
      int pressed, released;
      std::string call;
      HCURSOR pointer;
    } drags[] = {
        {5, 35, Call("ResizeGraphByDrag", {1, 5, 35}, kind.title), sizeNorthSouth},
        {8, 0, Call("ResizeGraphByDrag", {1, 8, 0}, kind.title), sizeNorthSouth},
        {9, 49, Call("MoveTrendGraphByDrag", {9, 49}, kind.title), sizeAll},
        {bottom - 9, bottom - 30, Call("MoveTrendGraphByDrag", {bottom - 9.0, bottom - 30.0}, kind.title), sizeAll},
        {bottom - 8, bottom + 20, Call("ResizeGraphByDrag", {0, bottom - 8.0, bottom + 20.0}, kind.title),
         sizeNorthSouth},
    };
    for (const auto& drag : drags) {
      SCOPED_TRACE(drag.pressed);
      // A move without the button comes first, because the pointer shape has to tell the user the
      // zone before anything is pressed.
      uitest::MouseMove(Window(), CPoint(200, drag.pressed));
      EXPECT_EQ(::GetCursor(), drag.pointer);
      uitest::MouseDown(Window(), CPoint(200, drag.pressed));
      EXPECT_EQ(::GetCapture(), Window());
      uitest::MouseMove(Window(), CPoint(200, drag.released), MK_LBUTTON);
      EXPECT_TRUE(links->Take().empty()) << "the drag goes to the workspace when let go";
      EXPECT_EQ(::GetCapture(), Window());
      uitest::MouseUp(Window(), CPoint(200, drag.released));
      EXPECT_EQ(links->Take(), std::vector<std::string>{drag.call});
      EXPECT_EQ(::GetCapture(), nullptr);
    }
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(GraphWindowBehaviour, ADoubleClickSelectsTheGraphAndARightClickOpensTheViewsMenuWithTheKind) {
  using graphtest::Call;
  for (const GraphKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Make(kind);
    for (int tool : {0, 1, 3}) {
      Wnd().SetCurrentTool(tool);
      uitest::DoubleClick(Window(), CPoint(200, 40));
      const std::vector<std::string> taken = links->Take();
      ASSERT_FALSE(taken.empty());
      // Only the last call is compared, since the clicks that make up the double click also work
      // the current tool. With tool 1, for example, the first press already displays and stores
      // the cursor.
      EXPECT_EQ(taken.back(), Call("SelectGraphByName", {}, kind.title));
      EXPECT_EQ(::GetCapture(), nullptr);
    }
    // Tool 3 is still set from the loop, and the right click must open the menu all the same. The
    // point is handed on as clicked, in the window's own coordinates.
    uitest::Click(Window(), CPoint(210, 44), MK_RBUTTON);
    EXPECT_EQ(links->Take(),
              (std::vector<std::string>{Call("ShowContextMenu", {210, 44, double(kind.kind)}, kind.title)}));
  }
}

TEST_F(GraphWindowBehaviour, ACreatedWindowHasNoToolNoAnnotationsAndFiveTicks) {
  for (const GraphKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    // Made without Build, since the test is after the values a window has straight after Create,
    // before anything else sets them.
    std::unique_ptr<GraphProbe> made(kind.make());
    CRawBaseWnd& window = made->Wnd();
    window.SetStyle(30);
    window.SetXDataRange(0, 99, 1);
    ASSERT_TRUE(window.Create("Graph", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 100), &host, 10));
    EXPECT_EQ(window.GetCurrentTool(), 0);
    EXPECT_FALSE(window.IsShowAnnotationsOn());
    EXPECT_EQ(window.GetNumXTicks(), 5u);
    // The handle is destroyed while the probe still exists; the unique_ptr then deletes an object
    // that has no window left.
    window.DestroyWindow();
  }
  // The presence window's rows: one an event, one for a whole group.
  for (int events : {3, 0}) {
    CLPPresenceWnd presence("Ereignisse", "Atmung", events, "Atmung", kNames);
    presence.SetXDataRange(0, 99, 1);
    ASSERT_TRUE(presence.Create("Graph", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 100), &host, 10));
    // With 3 events each has its row. With 0 the whole group shares a single row, so the count
    // never falls to 0.
    EXPECT_EQ(presence.GetNumYDataItem(), events == 0 ? 1u : 3u);
    presence.DestroyWindow();
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(GraphWindowBehaviour, TheScrollBarMovesEveryGraphByLinesPagesAndToTheEnds) {
  using graphtest::Call;
  // After each code the workspace shows and stores the window's cursor, which a move of the shown range
  // keeps in its place on the screen.
  const struct {
    const char* what;
    // A line moves the range by a tenth of the shown items, but by at least one: 5 items move by
    // 1, 100 items by 10. A page moves it by the number of shown items, so 0 to 99 becomes 100 to
    // 199. At either end of the data a move that would change nothing makes no calls at all.
    double last, from, to, cursor;
    // The last row uses 9, which lies just past SB_ENDSCROLL, the highest scroll code, and must be
    // ignored.
    UINT code;
    // A cursor outside the new range is first put on its nearest edge. For the page right 50
    // becomes 100, which the old range does not show, so its old offset of 50 holds and it ends at
    // 150. For the line left 195 becomes 189, still shown in the old range at offset 89, so it
    // ends at 90 + 89 = 179. DisplayCursorOnDigitalGraphs gets the value from before the shift.
    std::vector<std::string> calls;
  } cases[] = {
      {"5 items, a line right", 99, 0, 4, 2, SB_LINERIGHT,
       {Call("SetXRange", {1, 5}), Call("DisplayCursorOnDigitalGraphs", {2}), Call("StoreXRange", {1, 5}),
        Call("ShowCursorTime", {3}), Call("StoreCursor", {3})}},
      {"100 items, a line right", 999, 0, 99, 50, SB_LINERIGHT,
       {Call("SetXRange", {10, 109}), Call("DisplayCursorOnDigitalGraphs", {50}), Call("StoreXRange", {10, 109}),
        Call("ShowCursorTime", {60}), Call("StoreCursor", {60})}},
      {"100 items, a page right", 999, 0, 99, 50, SB_PAGERIGHT,
       {Call("DisplayCursor", {100, -1}), Call("SetXRange", {100, 199}), Call("DisplayCursorOnDigitalGraphs", {100}),
        Call("StoreXRange", {100, 199}), Call("ShowCursorTime", {150}), Call("StoreCursor", {150})}},
      {"100 items, a line left", 999, 100, 199, 195, SB_LINELEFT,
       {Call("DisplayCursor", {189, -1}), Call("SetXRange", {90, 189}), Call("DisplayCursorOnDigitalGraphs", {189}),
        Call("StoreXRange", {90, 189}), Call("ShowCursorTime", {179}), Call("StoreCursor", {179})}},
      {"100 items, a page left", 999, 150, 249, 200, SB_PAGELEFT,
       {Call("DisplayCursor", {149, -1}), Call("SetXRange", {50, 149}), Call("DisplayCursorOnDigitalGraphs", {149}),
        Call("StoreXRange", {50, 149}), Call("ShowCursorTime", {100}), Call("StoreCursor", {100})}},
      {"to the left end", 999, 500, 599, 550, SB_LEFT,
       {Call("DisplayCursor", {99, -1}), Call("SetXRange", {0, 99}), Call("DisplayCursorOnDigitalGraphs", {99}),
        Call("StoreXRange", {0, 99}), Call("ShowCursorTime", {50}), Call("StoreCursor", {50})}},
      {"to the right end", 999, 0, 99, 20, SB_RIGHT,
       {Call("DisplayCursor", {900, -1}), Call("SetXRange", {900, 999}), Call("DisplayCursorOnDigitalGraphs", {900}),
        Call("StoreXRange", {900, 999}), Call("ShowCursorTime", {920}), Call("StoreCursor", {920})}},
      {"a line left at the left end", 999, 0, 99, 20, SB_LINELEFT, {}},
      {"a page right at the right end", 999, 900, 999, 950, SB_PAGERIGHT, {}},
      {"to the right end there", 999, 900, 999, 950, SB_RIGHT, {}},
      {"the thumb tracked", 999, 100, 199, 150, SB_THUMBTRACK,
       {Call("ShowCursorTime", {150}), Call("StoreCursor", {150})}},
      {"the end of the scroll", 999, 100, 199, 150, SB_ENDSCROLL,
       {SentAt(150), Call("ShowCursorTime", {150}), Call("StoreCursor", {150})}},
      {"another code", 999, 100, 199, 150, 9, {}},
  };
  for (const GraphKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Make(kind, 99, true);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      for (GraphProbe* graph : {probe.get(), other.get()}) {
        // The rows follow one another on the same windows, so data range, shown range and cursor
        // are set afresh on both graphs, the data range first because the shown range has to lie
        // in it.
        graph->Wnd().SetXDataRange(0, c.last, 1);
        graph->Wnd().SetXRange(c.from, c.to);
        graph->Wnd().DisplayCursor(c.cursor, -1);
      }
      // Drops whatever the setup above left in the record, so that the comparison sees the calls
      // of the scroll message only.
      links->Take();
      // The high word, which carries the thumb position for the thumb codes, is 0 here. The
      // tracked thumb must therefore leave the range at 100 to 199 and only show and store the
      // cursor.
      Wnd().SendMessage(WM_HSCROLL, MAKEWPARAM(c.code, 0), 0);
      EXPECT_EQ(links->Take(), c.calls);
    }
    // With scrolling off the bar does nothing.
    Wnd().SetHScrollOn(FALSE);
    Wnd().SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
    EXPECT_TRUE(links->Take().empty());
  }
  EXPECT_EQ(Reports(), 0);
}

// A day's trend of which an hour is shown: the thumb released beyond second 65,535, which the message's 16
// bits cannot carry, shows the hour from where the thumb was let go.
TEST_F(GraphWindowBehaviour, TheThumbReleasedLateInADayShowsTheHourFromThere) {
  using graphtest::Call;
  // A copy, because the list returned by Kinds is gone at the end of this statement.
  const GraphKind kind = Kinds()[0];
  Make(kind, 86399, true, 900);
  for (GraphProbe* graph : {probe.get(), other.get()}) {
    graph->Wnd().SetXRange(0, 3599);
    graph->Wnd().DisplayCursor(100, -1);
  }
  Paint(Wnd());
  links->Take();
  CRect client;
  Wnd().GetClientRect(&client);
  // The scroll bar lies outside the client area, directly below it. Half its height past the
  // client bottom hits its middle, still counted in client coordinates.
  const int barY = client.bottom + GetSystemMetrics(SM_CYHSCROLL) / 2;
  // The left arrow button is as wide as SM_CXHSCROLL. With the range at the start of the data the
  // thumb stands right beside it, so 4 pixels further lies on the thumb.
  const CPoint thumb(GetSystemMetrics(SM_CXHSCROLL) + 4, barY);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  uitest::MouseDown(Window(), thumb);
  int x = thumb.x + 100;
  // The thumb is dragged 10 pixels at a time until its position passes 70,000, and the loop ends
  // before it reaches the right arrow. If that position was never reached, the assertion after the
  // loop stops the test.
  for (; x < client.right - GetSystemMetrics(SM_CXHSCROLL) - 20; x += 10) {
    uitest::MouseMove(Window(), CPoint(x, barY), MK_LBUTTON);
    // SIF_TRACKPOS gives the full 32-bit position, unlike the message. Cut to 16 bits, 70,001
    // would arrive as 70,001 - 65,536 = 4,465 and show an hour early in the day.
    ASSERT_TRUE(Wnd().GetScrollInfo(SB_HORZ, &info, SIF_TRACKPOS | SIF_RANGE));
    if (info.nTrackPos > 70000) break;
  }
  // Taken at the last move. The release below happens at the same x, so the range has to begin at
  // exactly this position.
  const int at = info.nTrackPos;
  ASSERT_GT(at, 70000);
  ASSERT_LT(at, info.nMax);
  double from = -1, to = -1;
  Wnd().GetXRange(from, to);
  EXPECT_EQ(from, 0) << "the range does not follow the thumb while it is dragged";
  // rfind with position 0 can only match at the beginning, so this checks that no call starts with
  // SetXRange; other calls during the drag are allowed.
  for (const std::string& call : links->Take()) EXPECT_EQ(call.rfind("SetXRange", 0), std::string::npos) << call;

  uitest::MouseUp(Window(), CPoint(x, barY));
  std::vector<std::string> calls = links->Take();
  const std::vector<std::string> moved = {
      Call("DisplayCursor", {double(at), -1}), Call("SetXRange", {double(at), at + 3599.0}),
      Call("DisplayCursorOnDigitalGraphs", {double(at)}), Call("StoreXRange", {double(at), at + 3599.0})};
  ASSERT_GE(calls.size(), moved.size());
  // Only the first four calls are fixed, in their order. The ones after them carry the cursor,
  // whose value is read from the window instead, and the sent time may stand anywhere among them.
  // The size check above keeps the iterator range valid.
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + moved.size()), moved);
  EXPECT_NE(std::find(calls.begin(), calls.end(), SentAt(Wnd().GetCursor())), calls.end())
      << "the end of the scroll sends the cursor time";
  for (GraphProbe* graph : {probe.get(), other.get()}) {
    graph->Wnd().GetXRange(from, to);
    EXPECT_EQ(from, at);
    EXPECT_EQ(to, at + 3599);
  }
  EXPECT_EQ(Wnd().GetScrollPos(SB_HORZ), at);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(GraphWindowBehaviour, KeysPageAndStepTheCursorThroughTheWorkspaceAndSendItsTime) {
  using graphtest::Call;
  const struct {
    const char* what;
    // Without scrolling the paging keys leave range and cursor alone, while Up and Down still ask
    // for a step of the cursor.
    bool scroll;
    double from, to, cursor;
    UINT key;
    // Each row ends with the time sent to the peer, even for a key that moves nothing. Up at the
    // left edge turns the page: the cursor goes to 99, the shift to 0 to 99 carries it to 0 by its
    // offset, and it is then put on 99, next to where it was. Without scrolling 99 is asked for as
    // well, but the time sent stays that of 100, the item still shown.
    std::vector<std::string> calls;
  } cases[] = {
      {"Up on the first shown item", true, 100, 199, 100, VK_UP,
       {Call("DisplayCursor", {99, -1}), Call("SetXRange", {0, 99}), Call("DisplayCursorOnDigitalGraphs", {99}),
        Call("StoreXRange", {0, 99}), Call("ShowCursorTime", {0}), Call("StoreCursor", {0}),
        Call("DisplayCursor", {99, -1}), SentAt(99)}},
      {"Up inside", true, 100, 199, 150, VK_UP, {Call("DisplayCursor", {149, -1}), SentAt(149)}},
      {"Down on the last shown item", true, 100, 199, 199, VK_DOWN,
       {Call("DisplayCursor", {200, -1}), Call("SetXRange", {200, 299}), Call("DisplayCursorOnDigitalGraphs", {200}),
        Call("StoreXRange", {200, 299}), Call("ShowCursorTime", {299}), Call("StoreCursor", {299}),
        Call("DisplayCursor", {200, -1}), SentAt(200)}},
      {"Left", true, 100, 199, 150, VK_LEFT,
       {Call("SetXRange", {90, 189}), Call("DisplayCursorOnDigitalGraphs", {150}), Call("StoreXRange", {90, 189}),
        Call("ShowCursorTime", {140}), Call("StoreCursor", {140}), SentAt(140)}},
      {"Right", true, 100, 199, 150, VK_RIGHT,
       {Call("SetXRange", {110, 209}), Call("DisplayCursorOnDigitalGraphs", {150}), Call("StoreXRange", {110, 209}),
        Call("ShowCursorTime", {160}), Call("StoreCursor", {160}), SentAt(160)}},
      {"Home", true, 100, 199, 150, VK_HOME,
       {Call("DisplayCursor", {99, -1}), Call("SetXRange", {0, 99}), Call("DisplayCursorOnDigitalGraphs", {99}),
        Call("StoreXRange", {0, 99}), Call("ShowCursorTime", {50}), Call("StoreCursor", {50}), SentAt(50)}},
      {"End", true, 100, 199, 150, VK_END,
       {Call("DisplayCursor", {900, -1}), Call("SetXRange", {900, 999}), Call("DisplayCursorOnDigitalGraphs", {900}),
        Call("StoreXRange", {900, 999}), Call("ShowCursorTime", {950}), Call("StoreCursor", {950}), SentAt(950)}},
      {"Page Down at the right end", true, 900, 999, 950, VK_NEXT, {SentAt(950)}},
      {"Page Up", true, 100, 199, 150, VK_PRIOR,
       {Call("DisplayCursor", {99, -1}), Call("SetXRange", {0, 99}), Call("DisplayCursorOnDigitalGraphs", {99}),
        Call("StoreXRange", {0, 99}), Call("ShowCursorTime", {50}), Call("StoreCursor", {50}), SentAt(50)}},
      {"another key", true, 100, 199, 150, 'A', {SentAt(150)}},
      {"Up on the first item without scrolling", false, 100, 199, 100, VK_UP,
       {Call("DisplayCursor", {99, -1}), SentAt(100)}},
      {"Down without scrolling", false, 100, 199, 150, VK_DOWN, {Call("DisplayCursor", {151, -1}), SentAt(151)}},
      {"Page Down without scrolling", false, 100, 199, 150, VK_NEXT, {SentAt(150)}},
      {"Home without scrolling", false, 100, 199, 150, VK_HOME, {SentAt(150)}},
  };
  for (const GraphKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Make(kind, 999, true);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      // Set in each row because the rows share the windows: the later ones switch scrolling off,
      // and it must be on again for the first row.
      Wnd().SetHScrollOn(c.scroll);
      for (GraphProbe* graph : {probe.get(), other.get()}) {
        graph->Wnd().SetXRange(c.from, c.to);
        graph->Wnd().DisplayCursor(c.cursor, -1);
      }
      links->Take();
      uitest::TypeKey(Window(), c.key);
      EXPECT_EQ(links->Take(), c.calls);
    }
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(GraphWindowBehaviour, APaintDrawsPlotAndAxesInABitmapThenTheCursorAndTheSectionOnTheWindow) {
  using platform::ui::DrawRecord;
  // The index of the first record of a kind after `from` (-1 when none).
  const auto find = [](const std::vector<DrawRecord>& records, size_t from,
                       const std::function<bool(const DrawRecord&)>& is) {
    // The index is returned so that the order of drawing can be compared. As copied is at least 0,
    // a missing cursor, at -1, also fails the check that it comes later.
    for (size_t i = from; i < records.size(); ++i)
      if (is(records[i])) return static_cast<int>(i);
    return -1;
  };
  const auto copy = [](const DrawRecord& r) { return r.kind == DrawRecord::Kind::Blt && r.rop == SRCCOPY; };
  // The cursor and the marked section are both drawn by inverting the window with a brush, and
  // only the brush colour tells them apart in the records.
  const auto cursor = [](const DrawRecord& r) {
    return r.kind == DrawRecord::Kind::Blt && r.rop == PATINVERT && r.brush.color == RGB(255, 50, 50);
  };
  const auto section = [](const DrawRecord& r) {
    return r.kind == DrawRecord::Kind::Blt && r.rop == PATINVERT && r.brush.color == RGB(40, 40, 40);
  };
  const auto frame = [](const DrawRecord& r) {
    return r.kind == DrawRecord::Kind::Polyline && r.pen.color == RGB(255, 128, 64);
  };
  for (const GraphKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Make(kind, 999);
    Wnd().SetYAxisPlacement(60);
    CRect client;
    Wnd().GetClientRect(&client);

    // 540 pixel columns: 100 items fit them, 1,000 do not.
    Wnd().SetXRange(0, 99);
    Wnd().DisplayCursor(50, -1);
    Wnd().SetRectSection(20, 30);
    probe->plots.clear();
    std::vector<DrawRecord> records = Painted(Wnd());
    // The whole list is compared, so a plot drawn twice in one paint fails as well as a wrong one.
    EXPECT_EQ(probe->plots, std::vector<std::string>{kind.plot});
    const int copied = find(records, 0, copy);
    ASSERT_GE(copied, 0);
    // The copy covers the whole client area, so a cursor or section drawn on the window before it
    // would be wiped out.
    EXPECT_EQ(CRect(records[copied].rect), client);
    const int cursorAt = find(records, 0, cursor), sectionAt = find(records, 0, section);
    EXPECT_GT(cursorAt, copied) << "the cursor is drawn on the window after the copy";
    EXPECT_GT(sectionAt, cursorAt);
    EXPECT_FALSE(graphtest::TextsOf(records).empty()) << "the title row";

    // A frame section while one is active, instead of the marked one.
    Wnd().MarkSection(40, 40, TRUE);
    Wnd().MarkSection(40, 60, TRUE);
    records = Painted(Wnd());
    EXPECT_GT(find(records, 0, frame), find(records, 0, copy));
    EXPECT_EQ(find(records, 0, section), -1);
    Wnd().HideSection();

    // More items than columns: the overflow plot; the cursor outside the shown range is hidden, not drawn.
    Wnd().SetXRange(100, 999);
    probe->plots.clear();
    records = Painted(Wnd());
    EXPECT_EQ(probe->plots, std::vector<std::string>{kind.overflow});
    EXPECT_FALSE(Wnd().IsCursorVisible());
    EXPECT_EQ(find(records, 0, cursor), -1);

    // No higher than the X axis: blank in the window colour, or not drawn into at all.
    Wnd().MoveWindow(0, 0, 600, 20);
    // One paint goes ahead at the new size, so that the recorded paint that follows shows the
    // settled state and not the change of size.
    Paint(Wnd());
    probe->plots.clear();
    records = Painted(Wnd());
    EXPECT_TRUE(probe->plots.empty());
    EXPECT_TRUE(graphtest::TextsOf(records).empty());
    if (!kind.blanksUnmapped) {
      EXPECT_EQ(find(records, 0, copy), -1);
      continue;
    }
    const uitest::WindowPicture picture = uitest::GrabWindow(Wnd().m_hWnd);
    // Without this check an empty picture would pass the loop below, which would have no pixel to
    // look at.
    ASSERT_GT(picture.width * picture.height, 0);
    for (COLORREF pixel : picture.pixels) ASSERT_EQ(pixel, ::GetSysColor(COLOR_WINDOW));
  }
}

TEST_F(GraphWindowBehaviour, TheXAxisTicksAndTimesStandWhereTheItemsAre) {
  for (const GraphKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Make(kind, 999);
    CRawBaseWnd& window = Wnd();
    window.SetYAxisPlacement(60);
    window.SetXRange(0, 99);
    CRect client;
    window.GetClientRect(&client);
    ASSERT_EQ(client.Width(), 600);
    const int axis = client.bottom - static_cast<int>(window.GetXAxisPlacement());
    CClientDC measure(&window);
    measure.SelectObject(window.GetWndFont());
    TEXTMETRIC metrics{};
    measure.GetTextMetrics(&metrics);
    // The length of a tick follows the font: a height of 16, for example, gives 16 / 3 + 1 = 6
    // pixels. The times are written at the lower end of the ticks.
    const int tick = metrics.tmHeight / 3 + 1;
    // Measured with the window's own font, so that the places of the right-aligned and centred
    // times can be worked out exactly.
    const auto width = [&](const CString& text) { return measure.GetTextExtent(text).cx; };

    for (UINT ticks : {5u, 1u}) {
      SCOPED_TRACE(ticks);
      window.SetNumXTicks(ticks);
      std::vector<platform::ui::DrawRecord> records;
      {
        // The recorder stands in a block of its own, so it and the device context are gone before
        // the times are measured again with the other one.
        uitest::DrawingRecorder recorder(window.m_hWnd);
        CClientDC dc(&window);
        probe->XAxis(&dc);
        records = recorder.Records();
      }
      std::vector<int> at;
      for (const auto& [from, to] : plottest::Lines(records))
        if (from.x == to.x && from.y == axis) {
          EXPECT_EQ(to.y, axis + tick);
          at.push_back(from.x);
        }
      // 540 pixels for 100 items are 5.4 each. The middle of the first item is 60 + 2.7, cut to
      // 62, and that of the last 60 + 534.6 + 2.7, cut to 597. The quarter ticks step by (597 -
      // 62) / 4 = 133 whole pixels: 195, 328, 461. The two ends are drawn first, hence the order,
      // and a single tick is the one at the minimum.
      const std::vector<int> expected = ticks == 5 ? std::vector<int>{62, 597, 195, 328, 461} : std::vector<int>{62};
      EXPECT_EQ(at, expected);
      // The times: the X minimum's from the first tick, the maximum's up to the second, the quarter points'
      // centred.
      const std::vector<graphtest::DrawnText> texts = graphtest::TextsOf(records);
      ASSERT_EQ(texts.size(), expected.size());
      // In the order of the ticks above: the minimum, the maximum, then the quarters of 99.
      const double shown[5] = {0, 99, 24.75, 49.5, 74.25};
      for (size_t j = 0; j < texts.size(); ++j) {
        const CString time = window.FormatXValue(shown[j]);
        EXPECT_EQ(texts[j].text, std::string(time));
        const int left = j == 0 ? 62 : j == 1 ? 597 - width(time) : expected[j] - width(time) / 2;
        EXPECT_EQ(texts[j].at.x, left) << texts[j].text;
        EXPECT_EQ(texts[j].at.y, axis + tick);
      }
    }
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(GraphWindowBehaviour, ThePrintedTitleNeedsTheTitleAndTheYAxis) {
  testsupport::TempFolder folder("liveplot-printedtitle");
  for (const GraphKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Make(kind);
    // The full style prints the title; the other two, 15 and 27, each lack one of the needed bits
    // and must print nothing.
    for (DWORD style : {31u, 31u & ~0x10u, 31u & ~0x04u}) {
      SCOPED_TRACE(style);
      Wnd().SetStyle(style);
      plottest::PdfPrinter printer(folder);
      probe->PrintTitle(&printer.dc);
      const std::vector<graphtest::DrawnText> texts = graphtest::TextsOf(printer.recorder->Records());
      if (style != 31) {
        EXPECT_TRUE(texts.empty());
        continue;
      }
      const int x = static_cast<int>(probe->PrinterYAxis(&printer.dc));
      // From the screen's 96 dots to the inch to the printer's 600: a Y axis of 60 pixels, for
      // example, stands at 375 on paper.
      EXPECT_EQ(x, static_cast<int>(Wnd().GetYAxisPlacement() * 600 / 96));
      CDC measure;
      // The measuring context gets a recorder of its own and so stays apart from the one that
      // holds the printed texts.
      printer.Attach(measure, std::make_shared<platform::ui::RecordingBackend>());
      measure.SelectObject(Wnd().GetPrBaseFont(&printer.dc));
      // The title starts to the right of the label by the width of this fixed text in the print
      // font, whatever the label's own length is.
      const int gap = measure.GetTextExtent("BBBBBGGGGGHHHHHFFFFFRRRRR").cx;
      ASSERT_GT(gap, 0);
      ASSERT_EQ(texts.size(), 2u);
      EXPECT_EQ(texts[0].text, kind.label);
      EXPECT_EQ(texts[0].at.x, x);
      EXPECT_EQ(texts[0].at.y, 0);
      EXPECT_EQ(texts[1].text, kind.title);
      EXPECT_EQ(texts[1].at.x, x + gap);
      EXPECT_EQ(texts[1].at.y, 0);
    }
  }
  // A body-position window without positions prints none.
  Make(Kinds()[3]);
  // The row count is 0, so the missing name table has nothing to be read for. The window sits
  // below the two that Make built and is not in the workspace's list.
  PlotProbe<CLPBposWnd> none("Lage", "Bpos", 0, nullptr);
  none.Build(*links->view, 99, CRect(0, 260, 600, 380), false);
  plottest::PdfPrinter printer(folder);
  none.PrintTitle(&printer.dc);
  EXPECT_TRUE(graphtest::TextsOf(printer.recorder->Records()).empty());
  // The fixture takes down the view only after the test body, so this local window is closed
  // first, while its parent still exists.
  none.DestroyWindow();
}

TEST_F(GraphWindowBehaviour, AnExceptionOfTheReleasesDefaultProcessingBeepsButInThePresenceWindow) {
  using graphtest::Call;
  // The beep's 100 ms pass on the test clock.
  platform::TestClock clock(SYSTEMTIME{2024, 3, 1, 5, 22, 30, 0, 0});
  platform::SetClock(&clock);
  // Empties the list of tones, so that a beep from before does not count for the first kind.
  uitest::TakeTones();
  for (const GraphKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Make(kind);
    Wnd().SetCurrentTool(3);
    uitest::MouseDown(Window(), CPoint(200, 40));
    links->Take();
    probe->failDefault = true;
    // A guarded window gives a single tone and the message returns normally. In the presence
    // window the exception comes out of the SendMessage call in Release, has to be caught here and
    // is freed with Delete; a release that returns normally is a failure there.
    if (kind.guardsRelease) {
      probe->Release(CPoint(200, 60));
      EXPECT_EQ(uitest::TakeTones(), (std::vector<uitest::Tone>{{100, 100}}));
    } else {
      try {
        probe->Release(CPoint(200, 60));
        ADD_FAILURE() << "the exception passes";
      } catch (CException* e) {
        e->Delete();
      }
      EXPECT_TRUE(uitest::TakeTones().empty());
    }
    probe->failDefault = false;
    // The drag was handed on and the window goes on.
    EXPECT_EQ(links->Take(), (std::vector<std::string>{Call("MoveTrendGraphByDrag", {40, 60}, kind.title)}));
    EXPECT_EQ(::GetCapture(), nullptr);
    // A second drag, now on the top edge, shows that nothing of the first one is left: a kept
    // start point or zone would give a move from 40 instead of a resize from 5.
    uitest::MouseDown(Window(), CPoint(200, 5));
    uitest::MouseUp(Window(), CPoint(200, 25));
    EXPECT_EQ(links->Take(), (std::vector<std::string>{Call("ResizeGraphByDrag", {1, 5, 25}, kind.title)}));
  }
}

TEST_F(GraphWindowBehaviour, WithoutAnActiveWorkspaceTheWindowDoesItsDefaultProcessingOnly) {
  for (const GraphKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Make(kind, 999, true);
    // The windows and their list stay as they are; only the document's active workspace is taken
    // away, which the handlers need for their work.
    links->document.active = nullptr;
    // These go to the window directly and not through a workspace, so they put the values in place
    // that must still be there at the end.
    Wnd().SetXRange(100, 199);
    Wnd().DisplayCursor(150, -1);
    for (int tool : {1, 2, 3}) {
      Wnd().SetCurrentTool(tool);
      uitest::MouseDown(Window(), CPoint(200, 40));
      EXPECT_EQ(::GetCapture(), nullptr);
      uitest::MouseMove(Window(), CPoint(300, 40), MK_LBUTTON);
      uitest::MouseUp(Window(), CPoint(300, 40));
    }
    uitest::DoubleClick(Window(), CPoint(200, 40));
    uitest::TypeKey(Window(), VK_NEXT);
    Wnd().SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
    EXPECT_TRUE(links->Take().empty());
    double from = 0, to = 0;
    Wnd().GetXRange(from, to);
    EXPECT_EQ(from, 100) << "nothing scrolls the window by itself";
    EXPECT_EQ(Wnd().GetCursor(), 150);
    // The view's menu is the view's.
    uitest::Click(Window(), CPoint(20, 30), MK_RBUTTON);
    EXPECT_EQ(links->Take().size(), 1u);
  }
}

// The time-frequency window keeps handlers of its own, which take the same steps as the others'.
template <class Window>
class StepProbe : public Window {
 public:
  using Window::Window;
  using Window::BeginMoveResize;
  using Window::EndMoveResize;
  using Window::ScrollShownRange;
  using Window::StepByKey;
};

TEST_F(GraphWindowBehaviour, TheLineAndTheTimeFrequencyWindowsTakeTheSameSteps) {
  using graphtest::Call;
  graphtest::GraphLinks shared(host);
  // The windows are local and declared after the links, so they would be destroyed before the
  // view; they are nevertheless closed by hand at the end of the test.
  StepProbe<CLivePlotWnd> line("Puls", "bpm", 1);
  StepProbe<CLPTimeFreqWnd> map("CDSA", " ");
  map.SetYGrid(0, 32, 1);
  map.SetYRange(0, 32);
  const COLORREF colours[2] = {RGB(0, 0, 255), RGB(255, 0, 0)};
  // The number of colours is set before the table and has to agree with the two entries of the
  // array.
  map.SetNumColors(2);
  map.SetColorTable(colours);
  map.SetValueRange(0, 100);
  CRawBaseWnd* windows[] = {&line, &map};
  for (int i = 0; i < 2; ++i) {
    CRawBaseWnd& window = *windows[i];
    window.SetStyle(31);
    window.SetXDataRange(0, 999, 1);
    window.SetAutoModeOn(FALSE);
    ASSERT_TRUE(window.Create("Graph", WS_CHILD | WS_VISIBLE | WS_HSCROLL, CRect(0, 130 * i, 600, 130 * i + 120),
                              shared.view, 10));
    window.SetXRange(100, 199);
    window.DisplayCursor(150, -1);
  }
  // With both windows in the list, a step taken by one moves the other, which the next steps build
  // on.
  shared.workspace.graphs = {&line, &map};
  shared.Take();
  // Called directly, without a scroll message. The page right takes 100 to 199 to 200 to 299, and
  // the cursor goes from 150 over the edge at 200 to 250.
  line.ScrollShownRange(shared.workspace, SB_PAGERIGHT);
  EXPECT_EQ(shared.Take(), (std::vector<std::string>{Call("DisplayCursor", {200, -1}), Call("SetXRange", {200, 299}),
                                                     Call("DisplayCursorOnDigitalGraphs", {200}),
                                                     Call("StoreXRange", {200, 299}), Call("ShowCursorTime", {250}),
                                                     Call("StoreCursor", {250})}));
  // Without a start time the date and time sent is the cursor's second itself.
  map.StepByKey(shared.workspace, VK_UP);
  EXPECT_EQ(shared.Take(), (std::vector<std::string>{Call("DisplayCursor", {249, -1}), "SendMoveCursor 249"}));
  // The same zones as with the mouse: 3 lies in the top edge and gives a resize with 1 as the
  // first value, while 60 lies in the middle and gives a move of the graph.
  map.BeginMoveResize(3);
  map.EndMoveResize(shared.workspace, 40);
  line.BeginMoveResize(60);
  line.EndMoveResize(shared.workspace, 70);
  EXPECT_EQ(shared.Take(), (std::vector<std::string>{Call("ResizeGraphByDrag", {1, 3, 40}, "CDSA"),
                                                     Call("MoveTrendGraphByDrag", {60, 70}, "Puls")}));
  line.DestroyWindow();
  map.DestroyWindow();
}

}  // namespace graphbehaviour
