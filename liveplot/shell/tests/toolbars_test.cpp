// The main frame's tool bars beside its main tool bar (the graph, CDS and compact tool bars) and the two ICU
// bars, in the frame of the program started in this process on the offscreen platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "barstest.h"
#include "liveplot/modules/cdsacolortable.h"
#include "liveplot/shell/childfrm.h"
#include "liveplot/shell/icutoolbars.h"
#include "liveplot/shell/toolbars.h"
#include "platform/base/encoding.h"
#include "platform/ui/dockbar.h"
#include "platform/ui/mdi.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowplace.h"

namespace {

using barstest::BarsTest;

// Exercises control bars inside a running main frame: bars are created and docked, or fitted to
// the frame's client area, then driven by simulated mouse input and read back as rectangles,
// texts, pixels and recorded commands. Tests that use the frame start the program first, because
// Frame() is the parent of the bars. Docked geometry is read after RecalcLayout and a run of the
// message queue, since sizes and repaints arrive as messages. The helpers bring child windows and
// tool bar items into the bar's client coordinates, so the two can be compared directly. Tests
// that switch the program's start modes set both back to FALSE at the end.
constexpr DWORD kBarStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY;

// Takes the commands a bar sends to its owner.
class CommandProbe : public CWnd {
 public:
  // The window lacks WS_VISIBLE and is one pixel in size, so it neither shows nor covers a point
  // that a test clicks. It exists only to have a handle that WM_COMMAND can be sent to.
  BOOL Make(CWnd* parent) { return Create(nullptr, "", WS_CHILD, CRect(0, 0, 1, 1), parent, 0xFFFE); }
  // Keeps the command id from the low word of wParam. Returning TRUE marks the command as handled,
  // so it is not routed on and the program does not carry it out during a test.
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    commands.push_back(LOWORD(wParam));
    return TRUE;
  }
  std::vector<UINT> commands;
};

// The rectangle is in the bar's client coordinates. Separators count as items too, so the index of
// a button includes the separators in front of it.
CRect ItemRect(CToolBar& bar, int index) {
  CRect rect;
  bar.GetItemRect(index, &rect);
  return rect;
}

// Goes through screen coordinates to express the child's place in the parent's client area, the
// same coordinates that ItemRect returns.
CRect ChildRect(CWnd& parent, CWnd& child) {
  CRect rect;
  child.GetWindowRect(&rect);
  parent.ScreenToClient(&rect);
  return rect;
}

CString TextOf(CWnd& window) {
  CString text;
  window.GetWindowText(text);
  return text;
}

CString RowText(CComboBox& list, int row) {
  CString text;
  list.GetLBText(row, text);
  return text;
}

// The size of the text in the font.
CSize Extent(CWnd& window, CFont& font, LPCSTR text) {
  CClientDC dc(&window);
  CFont* old = dc.SelectObject(&font);
  const CSize size = dc.GetTextExtent(CString(text));
  // The font belongs to the caller and may be deleted or replaced later, so it must not stay
  // selected when the device context is released.
  dc.SelectObject(old);
  return size;
}

// Starting the program is left to each test, because some need a plain start and others a document
// with graphs.
class ToolBars : public BarsTest {
 protected:
  // A plain start without a document: a frame for the bars.
  void StartPlain() {
    ASSERT_TRUE(Start(""));
  }
  // EnableDocking comes first, since a bar can only be docked on a side it allows. A dockBar of 0
  // leaves the choice of the side to the frame. The layout and the pumped messages give the bar
  // its final size before a caller measures it. A second call with other sides moves a bar that is
  // already docked.
  void Dock(CControlBar& bar, DWORD sides = CBRS_ALIGN_ANY, UINT dockBar = 0) {
    bar.EnableDocking(sides);
    Frame()->DockControlBar(&bar, dockBar);
    Frame()->RecalcLayout();
    uitest::PumpMessages();
  }
};

// ---- Graph tool bar ---------------------------------------------------------------------------------------------

TEST_F(ToolBars, TheGraphBarsControlsSitInItsSeparatorsMeasuredInItsFont) {
  StartPlain();
  CGraphBar bar;
  ASSERT_TRUE(bar.Create(Frame(), kBarStyle, 32848));
  Dock(bar);
  // Seven separators in front of the four buttons of resource 165.
  ASSERT_EQ(bar.GetCount(), 11);
  // The buttons follow the separators 0 to 6, so they have the indexes 7 to 10, in this order.
  const UINT buttons[] = {32843, 32844, 32840, 32892};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bar.GetItemID(7 + i), buttons[i]);
  // The font: the largest Arial whose "B" is at most the item height less 6 pixels high.
  const int itemHeight = ItemRect(bar, 0).Height();
  CFont& font = bar.GetBarFont();
  ASSERT_NE(font.GetSafeHandle(), nullptr);
  LOGFONT shown{};
  font.GetLogFont(&shown);
  EXPECT_STREQ(shown.lfFaceName, "Arial");
  EXPECT_LE(Extent(bar, font, "B").cy, itemHeight - 6);
  CFont larger;
  CClientDC dc(&bar);
  // Searches downwards, so the first size that fits is also the largest. With items 22 pixels
  // high, for example, the search starts at 16 points and stops once "B" is at most 16 pixels
  // high. CreatePointFont takes tenths of a point, hence the factor 10.
  for (int points = itemHeight - 6; points > 0; --points) {
    // A CFont that still holds a handle cannot take a new one, so the font of the previous round
    // goes first. After the break the fitting font stays in `larger` for the comparison of
    // heights.
    larger.DeleteObject();
    ASSERT_TRUE(larger.CreatePointFont(points * 10, "Arial", &dc));
    if (Extent(bar, larger, "B").cy <= itemHeight - 6) break;
  }
  LOGFONT expected{};
  larger.GetLogFont(&expected);
  EXPECT_EQ(shown.lfHeight, expected.lfHeight);
  // Each control at its separator's place, as wide as its sample text; the list and the fields keep the
  // separator's own width behind them.
  const int gap = 6;
  // One expected control per separator, in the order of the items. Its width comes from the sample
  // text, not from the text it shows. The vertical offsets are added to the item's edges: with 3
  // and -3, a label in an item from 0 to 22 reaches from 3 to 19.
  struct Case {
    CWnd* control;
    const char* sample;
    int separatorExtra;
    int top, bottom;  // from the item's top and bottom
  } cases[] = {
      {&bar.GetLabel(0), "BBBBBGGGGGHHHH", 0, 3, -3},
      {&bar.GetGraphList(), "BBBBBGGGGGHHHHHDDDDDRRRR", gap, 0, 200},
      {&bar.GetLabel(1), "BBBBBGGG", 0, 3, -3},
      {&bar.GetLabel(2), "BBBB", 0, 3, -3},
      {&bar.GetLowerField(), "BBBBBGGG", gap, 0, 0},
      {&bar.GetLabel(3), "BBBB", 0, 3, -3},
      {&bar.GetUpperField(), "BBBBBGGG", gap, 0, 0},
  };
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    const int width = Extent(bar, font, c.sample).cx;
    const CRect item = ItemRect(bar, i);
    EXPECT_EQ(item.Width(), width + c.separatorExtra);
    const CRect rect = ChildRect(bar, *c.control);
    EXPECT_EQ(rect.left, item.left);
    EXPECT_EQ(rect.Width(), width);
    EXPECT_EQ(rect.top, item.top + c.top);
    // A combo box is as high as its edit part; its dropped list reaches 200 pixels below the item.
    if (c.control != &bar.GetGraphList()) {
      EXPECT_EQ(rect.bottom, item.bottom + c.bottom);
    }
    // Comparing handles, not font properties, proves that the controls share the bar's one font.
    // That font must therefore live as long as the controls use it.
    EXPECT_EQ(c.control->GetFont()->GetSafeHandle(), font.GetSafeHandle());
  }
  EXPECT_EQ(TextOf(bar.GetLabel(0)), "Aktives Diagramm:");
  EXPECT_EQ(TextOf(bar.GetLabel(1)), "Y-Skala:");
  EXPECT_EQ(TextOf(bar.GetLabel(2)), "Min:");
  EXPECT_EQ(TextOf(bar.GetLabel(3)), "Max:");
}

TEST_F(ToolBars, TheGraphBarShowsTheChosenGraphsYRangeOrNA) {
  StartPlain();
  CGraphBar bar;
  ASSERT_TRUE(bar.Create(Frame(), kBarStyle, 32848));
  Dock(bar);
  // Calls the update handler directly instead of waiting for idle time. It is the step that brings
  // the chosen graph's range into the two fields, so they are read only after it.
  auto fields = [&] {
    bar.OnUpdateCmdUI(Frame(), FALSE);
    return std::vector<CString>{TextOf(bar.GetLowerField()), TextOf(bar.GetUpperField())};
  };
  using Fields = std::vector<CString>;
  // No graphs: "Keine" and "N/A".
  ASSERT_EQ(bar.GetGraphList().GetCount(), 1);
  EXPECT_EQ(RowText(bar.GetGraphList(), 0), "Keine");
  EXPECT_EQ(bar.GetGraphList().GetCurSel(), 0);
  EXPECT_EQ(fields(), (Fields{"N/A", "N/A"}));

  // The kind decides along with the range: the kinds 4, 5 and 1 show "N/A" although their limits
  // are ordinary numbers, and the graph of kind 3 shows it because its limits are kNoRange. The
  // last two rows fix the number format, in which 1e6 appears as "1e+06" and -2.5 keeps its
  // decimal.
  struct Case {
    const char* name;
    double lower, upper;
    int kind;
    Fields shown;
  } cases[] = {
      {"Hypnogramm", 0, 5, 4, {"N/A", "N/A"}},
      {"Lage", 0, 5, 5, {"N/A", "N/A"}},
      {"Anwesenheit", 0, 1, 1, {"N/A", "N/A"}},
      {"Digital", CGraphBar::kNoRange, CGraphBar::kNoRange, 3, {"N/A", "N/A"}},
      {"Puls", 0, 250, 0, {"0", "250"}},
      {"Spanne", -2.5, 1e6, 2, {"-2.5", "1e+06"}},
  };
  // "Keine" keeps row 0, so cases[i] lands in row i + 1 and the six graphs make seven rows.
  for (const Case& c : cases) bar.AddGraph(c.name, c.lower, c.upper, c.kind);
  ASSERT_EQ(bar.GetGraphList().GetCount(), 7);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(RowText(bar.GetGraphList(), i + 1), cases[i].name);
    bar.SelectGraph(i + 1);
    EXPECT_EQ(fields(), cases[i].shown);
  }
  bar.SelectGraph(0);
  EXPECT_EQ(fields(), (Fields{"N/A", "N/A"}));
  // No row chosen: the fields stay.
  bar.SelectGraph(5);
  // Called for its effect on the fields. Row 5 is "Puls", so they now hold 0 and 250, and the next
  // check can tell kept values from a fresh "N/A".
  fields();
  bar.SelectGraph(-1);
  EXPECT_EQ(fields(), (Fields{"0", "250"}));

  // Thirty entries at most: the thirty-first is reported and not stored.
  for (int i = 6; i < 30; ++i) bar.AddGraph("Mehr", 0, 1, 0);
  // The six graphs of the table and 24 more make exactly 30, which is still accepted without an
  // assertion.
  EXPECT_TRUE(asserts.Units().empty());
  bar.AddGraph("Zuviel", 0, 1, 0);
  EXPECT_EQ(asserts.Units(), std::vector<std::string>{"GraphBar"});
  // The refused graph changes neither count: 30 graphs and the row "Keine" give 31 rows.
  EXPECT_EQ(bar.GetGraphCount(), 30);
  EXPECT_EQ(bar.GetGraphList().GetCount(), 31);

  // The reset empties the list.
  bar.ResetGraphList();
  EXPECT_EQ(bar.GetGraphCount(), 0);
  ASSERT_EQ(bar.GetGraphList().GetCount(), 1);
  EXPECT_EQ(fields(), (Fields{"N/A", "N/A"}));

  bar.EnableGraphControls(FALSE);
  for (CWnd* control : {static_cast<CWnd*>(&bar.GetGraphList()), static_cast<CWnd*>(&bar.GetLowerField()),
                        static_cast<CWnd*>(&bar.GetUpperField())}) {
    EXPECT_FALSE(control->IsWindowEnabled());
  }
  bar.EnableGraphControls(TRUE);
  EXPECT_TRUE(bar.GetGraphList().IsWindowEnabled());
  EXPECT_TRUE(bar.GetUpperField().IsWindowEnabled());
}

TEST_F(ToolBars, ChoosingAGraphInTheListMakesItTheSelectedGraphAndTellsTheViews) {
  PutGraphs("Nacht", 1, {0, 0, 4});
  CLivePlotDoc* document = StartWith("Nacht");
  ASSERT_NE(document, nullptr);
  CLPWorkspace* workspace = document->GetActiveWorkspace();
  ASSERT_NE(workspace, nullptr);
  MakeBars();
  CGraphBar& bar = *Frame()->GetGraphBar();
  CMenu* graphs = CChildFrame::FindPopupOfCommand(Frame()->GetMenu(), CChildFrame::kGraphPopupCommand);
  ASSERT_NE(graphs, nullptr);
  ASSERT_EQ(bar.GetGraphList().GetCount(), 5);
  // As the user chooses a row of the dropped list.
  for (const auto& [row, graph] : std::vector<std::pair<int, int>>{{3, 2}, {0, -1}, {4, 3}}) {
    SCOPED_TRACE(row);
    // The rows can only be clicked while the list is open, so it is dropped anew for every choice.
    bar.GetGraphList().ShowDropDown(TRUE);
    uitest::ClickDroppedItem(bar.GetGraphList().m_hWnd, row);
    uitest::PumpMessages();
    EXPECT_EQ(workspace->GetSelectedGraph(), graph);
    // The views heard of the changed graph: the graph menu checks it, the bar was refilled with it chosen.
    for (int i = 0; i < 4; ++i) {
      // For graph -1 no index matches, so none of the four entries may be checked. An entry that
      // did not exist would fail here as well, because GetMenuState then returns all bits set,
      // MF_CHECKED among them.
      EXPECT_EQ(graphs->GetMenuState(CChildFrame::kFirstGraphCommand + i, MF_BYCOMMAND) & MF_CHECKED,
                i == graph ? static_cast<UINT>(MF_CHECKED) : 0u);
    }
    // Rows run one ahead of graph indexes because row 0 stands for no graph: row 3 is graph 2. The
    // unchanged count of 5 shows that refilling replaces the rows and does not append to them.
    EXPECT_EQ(bar.GetGraphList().GetCurSel(), row);
    EXPECT_EQ(bar.GetGraphList().GetCount(), 5);
  }
}

TEST_F(ToolBars, TheGraphBarsButtonsShowTheTipsOfTheirPrompts) {
  StartPlain();
  CGraphBar bar;
  ASSERT_TRUE(bar.Create(Frame(), kBarStyle, 32848));
  Dock(bar);
  const struct {
    int index;
    const char* tip;
  } cases[] = {{7, "Sensibilit\xE4t erh\xF6hen, Schnelltaste: +"},
               {8, "Sensibilit\xE4t verringern, Schnelltaste: -"},
               {9, " Y-Skala bearbeiten"},
               {10, " Farbe bearbeiten"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tip);
    uitest::HoverToolBarButton(bar.m_hWnd, c.index);
    // Moves the test's clock forward past the delay of the tip, so that no real time has to pass.
    clock.Advance(600);
    uitest::PumpMessages();
    EXPECT_EQ(uitest::ShownToolTip(), CString(c.tip));
    // Takes the pointer off the bar, so that the next button's tip has to appear anew and the text
    // read is not left over from the previous one.
    uitest::MouseMove(Frame()->m_hWnd, POINT{700, 500});
    uitest::PumpMessages();
  }
}

// ---- CDS tool bar -----------------------------------------------------------------------------------------------

TEST_F(ToolBars, TheCdsLegendPaintsTheColourScaleAsARowOnTopAndAsAColumnOnTheLeft) {
  StartPlain();
  CCDSBar bar;
  ASSERT_TRUE(bar.Create(Frame(), kBarStyle | CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT, 32992));
  ASSERT_EQ(bar.GetCount(), 3);
  EXPECT_EQ(bar.GetItemID(2), 32987u);
  EXPECT_EQ(bar.GetLegend().GetColorCount(), 32u);
  EXPECT_EQ(bar.GetLegend().GetColors(), kCdsaColorTable);
  EXPECT_EQ(kCdsaColorTable[0], RGB(11, 0, 0));
  EXPECT_EQ(kCdsaColorTable[12], RGB(255, 11, 0));
  EXPECT_EQ(kCdsaColorTable[31], RGB(255, 255, 239));

  // On top: 240 pixels wide beside the button, a row from the first colour at the left.
  Dock(bar, CBRS_ALIGN_TOP | CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_TOP);
  // The picture is taken from the window's pixels, so painting has to be finished before it is
  // grabbed.
  bar.RedrawWindow();
  uitest::PumpMessages();
  EXPECT_TRUE(bar.GetLegend().IsHorizontal());
  CRect legend = ChildRect(bar, bar.GetLegend());
  const CRect button = ItemRect(bar, 2);
  EXPECT_EQ(legend.Width(), 240);
  EXPECT_EQ(legend.left, ItemRect(bar, 0).left);
  EXPECT_LE(legend.right, button.left);
  // The legend may end short of the button, but by no more than the width of two separators.
  EXPECT_LE(button.left - legend.right, 2 * ItemRect(bar, 0).Width());
  uitest::WindowPicture picture = uitest::GrabWindow(bar.m_hWnd);
  const int y = ItemRect(bar, 0).CenterPoint().y;
  // The 32 colours share 240 pixels, 7.5 for each, and the sample is taken in the middle of a
  // colour's stretch: colour 0 at offset 3, colour 12 at 93 and colour 31 at 236. This stays clear
  // of the borders, where rounding could pick the neighbour.
  for (int i : {0, 12, 31}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(picture.At(legend.left + (2 * i + 1) * 240 / 64, y), kCdsaColorTable[i]);
  }

  // On the left: a column below the button, the last colour at the top.
  Dock(bar, CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_LEFT);
  bar.RedrawWindow();
  uitest::PumpMessages();
  EXPECT_FALSE(bar.GetLegend().IsHorizontal());
  legend = ChildRect(bar, bar.GetLegend());
  EXPECT_EQ(legend.Height(), 240);
  EXPECT_GE(legend.top, ItemRect(bar, 2).bottom);
  CRect client;
  bar.GetClientRect(&client);
  EXPECT_LE(legend.bottom, client.bottom);
  picture = uitest::GrabWindow(bar.m_hWnd);
  const int x = legend.CenterPoint().x;
  for (int i : {0, 12, 31}) {
    SCOPED_TRACE(i);
    // Counts the same offsets upwards from the lowest row, which is bottom - 1 because a
    // rectangle's bottom edge lies outside it. Colour 0 is read at bottom - 4 and colour 31 at
    // bottom - 237, near the top.
    EXPECT_EQ(picture.At(x, legend.bottom - 1 - (2 * i + 1) * 240 / 64), kCdsaColorTable[i]);
  }
}

// ---- Mouse on the bars ----------------------------------------------------------------------------------------

TEST_F(ToolBars, HeldBarsStayDockedWhenDraggedWhileTheirButtonsStillWork) {
  StartPlain();
  CommandProbe probe;
  ASSERT_TRUE(probe.Make(Frame()));
  struct Case {
    const char* name;
    BOOL peer;
    int bar;  // 0 graph, 1 CDS, 2 compact
    bool held;
  } cases[] = {
      {"graph bar beside a peer", TRUE, 0, true},  {"CDS bar beside a peer", TRUE, 1, true},
      {"compact bar beside a peer", TRUE, 2, true}, {"graph bar alone", FALSE, 0, false},
      {"CDS bar alone", FALSE, 1, false},          {"compact bar alone", FALSE, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The graph and CDS bars are expected to stay docked only when the program runs beside a peer,
    // the compact bar in either mode. The mode is set before the round's bar is created.
    CLivePlotApp::SetStartModesForTesting(FALSE, c.peer);
    CGraphBar graph;
    CCDSBar cds;
    COnlineCompactBar compact;
    // The casts give the three branches one common type, which the conditional operator needs. All
    // three objects exist in every round, but only the chosen one gets a window.
    CHeldToolBar* bar = c.bar == 0 ? static_cast<CHeldToolBar*>(&graph)
                        : c.bar == 1 ? static_cast<CHeldToolBar*>(&cds)
                                     : static_cast<CHeldToolBar*>(&compact);
    const BOOL made = c.bar == 0 ? graph.Create(Frame(), kBarStyle, 32848)
                      : c.bar == 1 ? cds.Create(Frame(), kBarStyle, 32992)
                                   : compact.Create(Frame(), kBarStyle, 20001);
    ASSERT_TRUE(made);
    Dock(*bar, CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_TOP);
    // A tool bar sends its commands to its owner, so from here on the probe receives them in place
    // of the frame.
    bar->SetOwner(&probe);
    // The gripper is the bar's background.
    const POINT grip{2, 8};
    // A point on a button would press the button and not move the bar, and the following steps
    // would then prove nothing about dragging.
    ASSERT_FALSE(bar->HitsButton(grip));
    uitest::DoubleClick(bar->m_hWnd, grip);
    uitest::PumpMessages();
    // Holds in all six cases: a double click does not float even the two bars that the following
    // drag takes off the dock.
    EXPECT_FALSE(bar->IsFloating());
    uitest::DragControlBar(bar->m_hWnd, grip, POINT{700, 600});
    uitest::PumpMessages();
    EXPECT_EQ(bar->IsFloating() != FALSE, !c.held);
    // The last button still sends its command.
    const int last = bar->GetCount() - 1;
    // Measured after the drag, because a bar that now floats may have arranged its items
    // differently.
    const CPoint centre = ItemRect(*bar, last).CenterPoint();
    probe.commands.clear();
    uitest::Click(bar->m_hWnd, centre);
    uitest::PumpMessages();
    EXPECT_EQ(probe.commands, std::vector<UINT>{bar->GetItemID(last)});
    // The window goes before the bar object leaves its scope. Destroying the floating frames then
    // clears what a bar dragged off its dock leaves behind, so the next round starts with an
    // unchanged frame.
    bar->DestroyWindow();
    Frame()->DestroyFloatingFrames();
  }
  CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
}

// ---- ICU bars ---------------------------------------------------------------------------------------------------

TEST(ICUBarTexts, TheTimeScaleShowsInMinutesBelowAnHourElseInHours) {
  uitest::StartToolkit();
  const struct {
    float hours;
    const char* text;
  } cases[] = {{0.25f, "15 Minuten"}, {0.5f, "30 Minuten"}, {0.99f, "59 Minuten"}, {1, "1 Stunde"},
               {8, "8 Stunde"},     {12.5f, "12 Stunde"},  {24, "24 Stunde"}};
  // Fractions are cut off, not rounded: 0.99 hours are 59.4 minutes and show as 59, and 12.5 hours
  // show as 12. From one hour on the unit is "Stunde" for any of these numbers.
  for (const auto& c : cases) EXPECT_EQ(CICUBar::TimeScaleText(c.hours), c.text) << c.hours;
}

class ICUBars : public BarsTest {
 protected:
  // The template number serves both as the dialog template and as the bar's control id. The style
  // carries the side, CBRS_TOP or CBRS_LEFT. The background colour is set before the messages are
  // pumped, so the first painting already uses it.
  template <class Bar>
  void Make(Bar& bar, UINT style) {
    ASSERT_TRUE(bar.Create(Frame(), Bar::kTemplate, WS_CHILD | WS_VISIBLE | style | CBRS_TOOLTIPS, Bar::kTemplate));
    bar.SetKvtBackgrColor(RGB(0, 99, 165), RGB(0, 99, 165));
    uitest::PumpMessages();
  }
  // The frame's client area `length` pixels wide (or high).
  void SizeClient(bool wide, int length) {
    CRect window, client;
    Frame()->GetWindowRect(&window);
    Frame()->GetClientRect(&client);
    // Only the client area has a wanted size, while SetWindowPos takes that of the whole window.
    // Adding the missing client pixels keeps the share of borders, caption and menu: a window 816
    // wide with a client area of 800 needs 916 for a client area of 900.
    const int cx = window.Width() + (wide ? length - client.Width() : 0);
    const int cy = window.Height() + (wide ? 0 : length - client.Height());
    Frame()->SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    uitest::PumpMessages();
    Frame()->GetClientRect(&client);
    // Measured again, because the frame does not have to end up at the size asked for, and the
    // positions expected by the caller depend on the exact length.
    ASSERT_EQ(wide ? client.Width() : client.Height(), length);
  }
};

TEST_F(ICUBars, TheTextIsWhiteAndBoldOnBlueAndTheButtonsHaveTheirTipsAndPictures) {
  ASSERT_TRUE(Start(""));
  CICUHoriToolbar bar;
  Make(bar, CBRS_TOP);
  CHMXStatic& text = bar.GetTimeScaleTextControl();
  // Made with no document open: "N/A".
  EXPECT_EQ(TextOf(text), "N/A");
  COLORREF colour = 0;
  ASSERT_TRUE(text.GetTextClr(colour));
  EXPECT_EQ(colour, RGB(255, 255, 255));
  ASSERT_TRUE(text.GetBkClr(colour));
  EXPECT_EQ(colour, RGB(40, 149, 205));
  EXPECT_FALSE(text.GetTransparent());
  LOGFONT font{};
  ASSERT_TRUE(text.GetTextFont(&font));
  EXPECT_EQ(font.lfWeight, 700);
  // The tips contain characters of code page 1252 as hex escapes. The literal with \xDF is split
  // in two because the "e" after it is a hex digit and would otherwise be read as part of the
  // escape.
  const struct {
    CDialogButton* button;
    const char* tip;
    COLORREF mark;  // a colour of its picture
  } cases[] = {{&bar.GetTimeScaleButton(), "Zeitskala \xE4ndern", RGB(0, 0, 128)},
               {&bar.GetYInButton(), "&YSkala vergr\xF6\xDF" "ern", RGB(0, 128, 0)},
               {&bar.GetYOutButton(), "YS&kala verkleinern", RGB(255, 0, 0)}};
  // Serves only as the sender of the notifications. No tool is registered with it, so it does not
  // ask for texts by itself.
  CToolTipCtrl tip;
  ASSERT_TRUE(tip.Create(&bar, TTS_ALWAYSTIP));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tip);
    // A tip window (control id 0) asks the bar, in either character width, with the pointer over the button.
    CRect client;
    c.button->GetClientRect(&client);
    CPoint over = client.CenterPoint();
    c.button->ClientToScreen(&over);
    // With the id 0 the request does not say which button is meant, so the answer depends on the
    // pointer's place, which SetCursorPos takes in screen coordinates.
    ASSERT_TRUE(SetCursorPos(over.x, over.y));
    TOOLTIPTEXTA narrow{};
    narrow.hdr = NMHDR{tip.m_hWnd, 0, TTN_NEEDTEXTA};
    bar.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&narrow.hdr));
    ASSERT_NE(narrow.lpszText, nullptr);
    EXPECT_STREQ(narrow.lpszText, c.tip);
    TOOLTIPTEXTW wide{};
    wide.hdr = NMHDR{tip.m_hWnd, 0, TTN_NEEDTEXTW};
    bar.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&wide.hdr));
    ASSERT_NE(wide.lpszText, nullptr);
    // The wide answer is converted to code page 1252, so that one expected literal serves both
    // requests.
    EXPECT_EQ(platform::Utf16ToCp1252(std::u16string(wide.lpszText)), c.tip);
    // The picture comes from the program's own resources, whatever the program file is called.
    const uitest::WindowPicture picture = uitest::GrabWindow(c.button->m_hWnd);
    // Counts the pixels of a colour typical of the picture. Requiring more than 20 rules out a
    // blank button or a few pixels that match by chance.
    int marks = 0;
    for (COLORREF pixel : picture.pixels) marks += pixel == c.mark;
    EXPECT_GT(marks, 20);
  }
}

TEST_F(ICUBars, TheControlsSpreadOverTheMainWindowsClientArea) {
  ASSERT_TRUE(Start(""));
  CICUHoriToolbar horizontal;
  CICUToolbar vertical;
  Make(horizontal, CBRS_TOP);
  Make(vertical, CBRS_LEFT);
  struct Case {
    CICUBar* bar;
    bool wide;
  } cases[] = {{&horizontal, true}, {&vertical, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wide ? "horizontal" : "vertical");
    CICUBar& bar = *c.bar;
    SizeClient(c.wide, 800);
    // Buttons 44 pixels long and a text 48 pixels long, along the bar.
    auto resize = [&](CWnd& control, int length) {
      // Moves only the far edge along the bar, right or bottom, so the control keeps its start and
      // its size across the bar.
      CRect rect = ChildRect(bar, control);
      (c.wide ? rect.right : rect.bottom) = (c.wide ? rect.left : rect.top) + length;
      control.MoveWindow(&rect);
    };
    resize(bar.GetTimeScaleButton(), 44);
    resize(bar.GetYInButton(), 44);
    resize(bar.GetYOutButton(), 44);
    resize(bar.GetTimeScaleTextControl(), 48);
    // Both rectangles are taken before LayoutControls moves the controls, as they are the
    // reference for the positions across the bar.
    const CRect textBefore = ChildRect(bar, bar.GetTimeScaleTextControl());
    const CRect first = ChildRect(bar, bar.GetTimeScaleButton());
    bar.LayoutControls();
    auto start = [&](CWnd& control) {
      const CRect rect = ChildRect(bar, control);
      return c.wide ? rect.left : rect.top;
    };
    // (800 - 3 x 44 - 48 - 15) / 2 = 302.
    EXPECT_EQ(start(bar.GetYOutButton()), 753);
    // From the near end: the button covers 7 to 51, the text 57 to 105, then a gap of 302 leads to
    // 407. This button ends at 451, and a second gap of 302 leads to 753, where the last button
    // ends at 797. The gap is half of 605 with the fraction dropped.
    EXPECT_EQ(start(bar.GetYInButton()), 407);
    EXPECT_EQ(start(bar.GetTimeScaleTextControl()), 57);
    EXPECT_EQ(start(bar.GetTimeScaleButton()), 7);
    // Across the bar the buttons keep the first button's place, the text its own.
    for (CWnd* button : {static_cast<CWnd*>(&bar.GetYOutButton()), static_cast<CWnd*>(&bar.GetYInButton())}) {
      const CRect rect = ChildRect(bar, *button);
      EXPECT_EQ(c.wide ? rect.top : rect.left, c.wide ? first.top : first.left);
      EXPECT_EQ(c.wide ? rect.Height() : rect.Width(), c.wide ? first.Height() : first.Width());
    }
    const CRect text = ChildRect(bar, bar.GetTimeScaleTextControl());
    EXPECT_EQ(c.wide ? text.top : text.left, c.wide ? textBefore.top : textBefore.left);
    // The bar reaches over the whole length.
    const CSize size = bar.CalcFixedLayout(FALSE, c.wide);
    EXPECT_EQ(c.wide ? size.cx : size.cy, 800);
  }
}

TEST_F(ICUBars, TheButtonsStepTheTimeScaleAndZoomTheActiveWorkspace) {
  PutGraphs("Nacht", 0, {0, 0});
  CLivePlotDoc* document = StartWith("Nacht");
  ASSERT_NE(document, nullptr);
  CLPWorkspace* workspace = document->GetActiveWorkspace();
  ASSERT_NE(workspace, nullptr);
  // Starts at 24 hours so that the first press shows the wrap to the smallest step: 24 is followed
  // by 0.25 and then 0.5. It is set before the bar is made, since the bar takes its first text
  // from the document at creation.
  document->SetTimeScale(24);
  CICUHoriToolbar bar;
  Make(bar, CBRS_TOP);
  EXPECT_EQ(TextOf(bar.GetTimeScaleTextControl()), "24 Stunde");
  auto press = [&](CWnd& button) {
    CRect client;
    button.GetClientRect(&client);
    uitest::Click(button.m_hWnd, client.CenterPoint());
    uitest::PumpMessages();
  };
  press(bar.GetTimeScaleButton());
  EXPECT_FLOAT_EQ(workspace->GetTimeScale(), 0.25f);
  EXPECT_EQ(TextOf(bar.GetTimeScaleTextControl()), "15 Minuten");
  press(bar.GetTimeScaleButton());
  EXPECT_EQ(TextOf(bar.GetTimeScaleTextControl()), "30 Minuten");
  // The Y scale of every trend graph narrows and widens again.
  double lower = 0, upper = 0;
  int zoom = 0;
  workspace->GetTrendGraphYRange(0, &lower, &upper, &zoom);
  const double span = upper - lower;
  press(bar.GetYInButton());
  workspace->GetTrendGraphYRange(0, &lower, &upper, &zoom);
  // Only the direction is checked here. The step back below may miss the first span by up to 5
  // percent, so an exact inverse is not required.
  EXPECT_LT(upper - lower, span);
  press(bar.GetYOutButton());
  workspace->GetTrendGraphYRange(0, &lower, &upper, &zoom);
  EXPECT_NEAR(upper - lower, span, span * 0.05);
  // The presses have changed the workspace. Clearing the flag keeps the shutdown from asking
  // whether to save it.
  workspace->SetModified(FALSE);
}

TEST_F(ICUBars, TheBarsAreNeverDraggedAway) {
  ASSERT_TRUE(Start(""));
  for (BOOL peer : {TRUE, FALSE}) {
    SCOPED_TRACE(peer);
    // Unlike the graph and CDS bars, this bar has to stay docked in both modes.
    CLivePlotApp::SetStartModesForTesting(peer, FALSE);
    CICUHoriToolbar bar;
    Make(bar, CBRS_TOP);
    bar.EnableDocking(CBRS_ALIGN_TOP);
    Frame()->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
    Frame()->RecalcLayout();
    uitest::PumpMessages();
    const CRect text = ChildRect(bar, bar.GetTimeScaleTextControl());
    // Beside the text, on the bar's background.
    const POINT background{text.right + 4, text.top};
    // The point must miss the child controls, which would take the mouse themselves. Four pixels
    // right of the text lies in the space before the next button.
    uitest::DoubleClick(bar.m_hWnd, background);
    uitest::DragControlBar(bar.m_hWnd, background, POINT{700, 600});
    uitest::PumpMessages();
    EXPECT_FALSE(bar.IsFloating());
    bar.DestroyWindow();
    Frame()->DestroyFloatingFrames();
  }
  CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
}

TEST_F(ICUBars, WithoutADocumentTheButtonsDoNothingAndTheTextShowsNA) {
  // Made before there is a main window, the text stays as the template has it.
  CFrameWnd* lone = new CFrameWnd;
  ASSERT_TRUE(lone->Create(nullptr, "Ohne"));
  {
    // The inner block ends the life of this bar before its parent window is destroyed.
    CICUToolbar early;
    ASSERT_TRUE(early.Create(lone, CICUToolbar::kTemplate, WS_CHILD | WS_VISIBLE | CBRS_LEFT, CICUToolbar::kTemplate));
    EXPECT_EQ(TextOf(early.GetTimeScaleTextControl()), "Static");
  }
  // A CFrameWnd deletes its own object when its window is destroyed, which is why it is created
  // with new and has no delete.
  lone->DestroyWindow();

  ASSERT_TRUE(Start(""));
  // A child window without a document is active.
  auto* child = new CMDIChildWnd;
  ASSERT_TRUE(child->Create(nullptr, "Ohne Dokument", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                            CFrameWnd::rectDefault, Frame()));
  child->ActivateFrame();
  uitest::PumpMessages();
  ASSERT_EQ(Frame()->MDIGetActive(), child);
  CICUToolbar bar;
  Make(bar, CBRS_LEFT);
  CHMXStatic& text = bar.GetTimeScaleTextControl();
  EXPECT_EQ(TextOf(text), "N/A");
  // Writes a text that the bar would not show by itself here. If a press refreshed the display it
  // would change, so finding it untouched after three clicks shows that nothing was done.
  text.SetWindowText("8 Stunde");
  for (CDialogButton* button : {&bar.GetTimeScaleButton(), &bar.GetYInButton(), &bar.GetYOutButton()}) {
    CRect client;
    button->GetClientRect(&client);
    uitest::Click(button->m_hWnd, client.CenterPoint());
    uitest::PumpMessages();
  }
  EXPECT_EQ(TextOf(text), "8 Stunde");
  // Like the lone frame above, the child frame frees itself when its window goes.
  child->DestroyWindow();
}

}  // namespace
