// The trend view: the graph selection by key, the arrow keys, the command posted at the first update, the
// context menus of the background and the graphs read from the UI test driver's record, and the printed
// pages: their count, header and footer on a recording printer.
#include "liveplot/workspace/liveplotview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "liveplot/workspace/sigfilemanager.h"
#include "platform/base/systime.h"
#include "platform/ui/printdlg.h"
#include "platform/ui/printing.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/testdriver.h"
#include "prompter/kvmsgbox.h"
#include "scriptedgraph.h"
#include "workspacetest.h"

namespace {

using workspacetest::GraphOrder;

// Drives the real view over graphs that a script describes: a test opens a recording, shows the
// view, places the graphs and then sends commands, clicks or print calls. Results come back by
// three roads: the graphs' calls in the log, the menus recorded by the UI test driver, and the
// drawing records. The log and the menu record pile up, so a test empties them before the step it
// wants to judge. The app's modes are static and outlive a document, so a test that changes them
// has to put them back.
class TrendView : public workspacetest::WorkspaceTest {
 protected:
  // The refresh the commands restart ticks only when a test advances this clock.
  void SetUp() override {
    // The clock goes in before the base set-up, so whatever that reads from the clock is already
    // the fixed time.
    platform::SetClock(&clock);
    WorkspaceTest::SetUp();
    NoteHints();
    // Drops menus left in the record; otherwise the first ShownMenu of a test could count them and
    // return an empty list.
    uitest::TakePopupMenus();
  }
  void TearDown() override {
    // Reset here and not at the end of the tests, so that a failed ASSERT, which leaves the test
    // body early, can't pass the mode on to the next test.
    CLivePlotApp::SetBrowseModeForTesting(FALSE);
    CLivePlotApp::SetAddRemoveAtStartForTesting(FALSE);
    WorkspaceTest::TearDown();
    // Comes last: the base tear-down still runs on the test clock, and the clock is a member that
    // dies with the fixture, so the global pointer must not outlast it.
    platform::SetClock(nullptr);
  }
  platform::TestClock clock{SYSTEMTIME{2024, 3, 5, 2, 22, 0, 0, 0}};
  // With both pointers null a CN_COMMAND runs the handler instead of asking about it. The result
  // is dropped, so a command without a handler passes silently and tests have to check its effect.
  void ViewCommand(UINT id) { view->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }
  // The one pop-up menu shown since the last call (empty when none or more were shown).
  static std::vector<uitest::ShownMenuItem> ShownMenu() {
    // Taking empties the record. After several menus in a row a test therefore takes them once by
    // hand before it relies on ShownMenu again.
    const auto menus = uitest::TakePopupMenus();
    return menus.size() == 1 ? menus[0] : std::vector<uitest::ShownMenuItem>{};
  }
};

// An item as "text" with "(grayed)" and "(checked)", a separator as "-".
std::string Described(const uitest::ShownMenuItem& item) {
  // A pop-up's state holds the number of its items above its flags.
  const UINT state = item.state & MF_POPUP ? item.state & 0xFF : item.state;
  // The count must be gone before this test: MF_SEPARATOR is 0x800, and a pop-up of 11 items, such
  // as the time scales, carries 0xB00 in its upper byte, which contains that bit. Unmasked it
  // would read as "-". MF_GRAYED and MF_CHECKED lie in the low byte and survive the mask.
  if (state & MF_SEPARATOR) return "-";
  std::string text = static_cast<const char*>(item.text);
  if (state & MF_GRAYED) text += " (grayed)";
  if (state & MF_CHECKED) text += " (checked)";
  return text;
}

// Describes one level; the items of a pop-up are compared by passing its submenu.
std::vector<std::string> Described(const std::vector<uitest::ShownMenuItem>& items) {
  std::vector<std::string> texts;
  for (const auto& item : items) texts.push_back(Described(item));
  return texts;
}

// Compares the bare text, without the marks Described adds, and returns the first match or null.
// The pointer leads into the caller's vector, so the menu has to be kept in a variable while the
// item is used.
const uitest::ShownMenuItem* Find(const std::vector<uitest::ShownMenuItem>& items, const char* text) {
  for (const auto& item : items)
    if (item.text == text) return &item;
  return nullptr;
}

TEST_F(TrendView, TabStepsTheSelectionThroughEveryGraphAndNone) {
  OpenRecording();
  ShowView(640, 600);
  // Module indexes run through the read-outs first and then the trend graphs: R1 and R2 are 0 and
  // 1, A, B and C are 2 to 4.
  CLPWorkspace* workspace =
      Scripted({{"R1", 3}, {"R2", 3}}, {{"A", 0}, {"B", 0}, {"C", 0}});
  ASSERT_NE(workspace, nullptr);
  workspace->ArrangeGraphs();
  std::vector<int> seen{view->GetSelectedGraph()};
  for (int i = 0; i < 6; ++i) {
    ViewCommand(32947);
    seen.push_back(view->GetSelectedGraph());
    // View and workspace each report a selection; they have to agree after each step, also at -1
    // for none.
    EXPECT_EQ(workspace->GetSelectedGraph(), seen.back());
  }
  // Six steps for five graphs: from none through 0 to 4, and the sixth leads back to none instead
  // of straight to 0.
  EXPECT_EQ(seen, (std::vector<int>{-1, 0, 1, 2, 3, 4, -1}));
  // The selected graph is framed in orange.
  ViewCommand(32947);
  // The second step from none selects index 1, so the frame is sought while a read-out is
  // selected.
  ViewCommand(32947);
  // Has to exist before the redraw, or the paint it should record is already over.
  uitest::DrawingRecorder recorder(view->m_hWnd);
  view->RedrawWindow();
  uitest::PumpMessages();
  const bool framed = std::any_of(recorder.Records().begin(), recorder.Records().end(), [](const auto& r) {
    return r.kind == platform::ui::DrawRecord::Kind::Polyline && r.pen.color == RGB(232, 106, 28) && r.pen.width == 2;
  });
  EXPECT_TRUE(framed);
}

TEST_F(TrendView, ArrowKeysReachTheLastTrendGraphOrMoveTheSelectedOne) {
  OpenRecording();
  ShowView(640, 600);
  CLPWorkspace* workspace = Scripted({}, {{"A", 0, 0, 0.3}, {"B", 0, 0.5, 0.3}});
  ASSERT_NE(workspace, nullptr);
  workspace->ArrangeGraphs();
  workspace->SetTool(1);
  // Drops what the arranging and the choice of tool may have logged.
  log.clear();
  ViewCommand(32968);
  ViewCommand(32967);
  uitest::KeyDown(view->m_hWnd, VK_UP);
  uitest::KeyDown(view->m_hWnd, VK_DOWN);
  // Two commands and two key presses go in, but exactly two entries may come out, so a stroke
  // handled twice fails here. 38 and 40 are VK_UP and VK_DOWN; A, the first trend graph, must get
  // neither.
  EXPECT_EQ(log, (std::vector<std::string>{"B SendKeyDown 38", "B SendKeyDown 40"}));
  // The move tool moves the selected trend graph one pixel up, then down.
  workspace->SetTool(3);
  workspace->SetSelectedGraph(1);
  workspace->ArrangeGraphs();
  // Read after the arranging, which may set the rectangle anew. Without read-outs module 1 is B.
  const LONG top = workspace->GetModule(1)->GetGraphRect().top;
  ViewCommand(32968);
  // No arranging in between: the command itself has to bring the rectangle up to date.
  EXPECT_EQ(workspace->GetModule(1)->GetGraphRect().top, top - 1);
  ViewCommand(32967);
  EXPECT_EQ(workspace->GetModule(1)->GetGraphRect().top, top);
  // Without a tool for them the commands do nothing.
  workspace->SetTool(2);
  log.clear();
  ViewCommand(32968);
  // Log and rectangle are both checked, since the two tools before showed one effect each: a key
  // passed on, or a graph moved.
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(workspace->GetModule(1)->GetGraphRect().top, top);
}

TEST_F(TrendView, TheGraphListOpensAtTheFirstUpdateOfTheDefaultWorkspaceWhenAskedFor) {
  OpenRecording();
  ShowView(640, 480);
  ASSERT_NE(Scripted({}, {{"A", 0}}), nullptr);
  for (const BOOL asked : {FALSE, TRUE}) {
    CLivePlotApp::SetAddRemoveAtStartForTesting(asked);
    // The reports add up over the loop, so each round compares with its own starting count.
    const int before = Reports(CLPWorkspace::kUnit);
    view->OnInitialUpdate();
    // The command is posted during the update and runs when the queue is pumped; without this the
    // count would stay as it was in both rounds.
    uitest::PumpMessages();
    // The graph list dialog has no entry in these tests: its command reports that.
    EXPECT_EQ(Reports(CLPWorkspace::kUnit), before + (asked ? 1 : 0)) << asked;
  }
}

TEST_F(TrendView, TheBackgroundsMenuOffersTheTimeScalesAndTheCandidates) {
  OpenRecording();
  ShowView(640, 480);
  CLPWorkspace* workspace = Scripted({}, {{"A", 0}}, {{"N", 0}, {"NR", 3}});
  ASSERT_NE(workspace, nullptr);
  for (int m = 0; m < workspace->GetNumModules(); ++m) Graph(*workspace, m).SetCompatible(1);
  workspace->ArrangeGraphs();
  workspace->SetTimeScale(1);
  // The answer is laid down before the click, because the menu waits for a choice as soon as it
  // opens. With 0 no entry is chosen.
  uitest::ChooseFromPopupMenu(0);
  uitest::MouseDown(view->m_hWnd, POINT{100, 100}, MK_RBUTTON);
  uitest::MouseUp(view->m_hWnd, POINT{100, 100}, MK_RBUTTON);
  const auto menu = ShownMenu();
  ASSERT_EQ(menu.size(), 3u);
  EXPECT_EQ(Described(menu[0]), "Zeitskala");
  EXPECT_EQ(Described(menu[0].submenu),
            (std::vector<std::string>{"15 Minuten", "30 Minuten", "1 Stunde (checked)", "2 Stunden", "4 Stunden",
                                      "8 Stunden", "12 Stunden", "16 Stunden", "20 Stunden", "24 Stunden",
                                      "In Fenster einpassen"}));
  EXPECT_EQ(Described(menu[1]), "-");
  EXPECT_EQ(Described(menu[2]), "Diagramm einf\xFCgen");
  // The two candidates were scripted as N, then NR, but the menu groups by kind: read-outs above
  // the separator, trend graphs below.
  EXPECT_EQ(Described(menu[2].submenu), (std::vector<std::string>{"NR", "-", "N"}));
  EXPECT_EQ(menu[2].submenu[0].id, 10000u);
  // Each kind numbers its candidates from its own base, 10000 and 20000, so the id alone tells the
  // kind. Index 1 is the separator.
  EXPECT_EQ(menu[2].submenu[2].id, 20000u);
  // The refresh resumed after the menu.
  EXPECT_TRUE(document->IsRefreshTimerRunning());

  // A chosen scale reaches the workspace; a chosen candidate is placed at the click.
  uitest::ChooseFromPopupMenu(32797);
  view->ShowContextMenu("", CPoint(100, 400), 3);
  // The scale is in hours: the chosen entry gives 4.0, as "4 Stunden" says.
  EXPECT_EQ(workspace->GetTimeScale(), 4.0f);
  uitest::ChooseFromPopupMenu(20000);
  view->ShowContextMenu("", CPoint(100, 400), 3);
  EXPECT_EQ(Names(*workspace, false), (std::vector<std::string>{"A", "N"}));
  // On the background the point is kept as given; the menu of a graph shifts it by the graph's
  // position.
  EXPECT_EQ(view->GetContextPosition(), CPoint(100, 400));
  // Two menus were shown since the last taking; left in the record they would make the next
  // ShownMenu return nothing.
  uitest::TakePopupMenus();

  // Live, fit to window is grayed; without trend graphs every scale; no candidates of a kind: its note.
  Again();
  // Repeats the step SetUp takes after the base set-up, now that Again has run.
  NoteHints();
  OpenRecording();
  ShowView(640, 480);
  document->SetLiveMode(TRUE);
  ASSERT_NE(Scripted({{"R", 3}}, {}), nullptr);
  document->GetActiveWorkspace()->ArrangeGraphs();
  uitest::ChooseFromPopupMenu(0);
  view->ShowContextMenu("", CPoint(10, 10), 3);
  const auto live = ShownMenu();
  ASSERT_EQ(live.size(), 3u);
  for (const auto& item : live[0].submenu) EXPECT_TRUE(item.state & MF_GRAYED) << item.text.GetString();
  // A kind without candidates keeps its place in the pop-up: a note stands where its names would
  // be, and the separator stays.
  EXPECT_EQ(Described(live[2].submenu),
            (std::vector<std::string>{"Kein digitales Diagramm", "-", "Kein Wellenf\xF6rmiges Diagramm"}));
  EXPECT_EQ(live[2].submenu[0].id, 1046u);
  EXPECT_EQ(live[2].submenu[2].id, 1047u);
  // Browsing: the time scales only.
  CLivePlotApp::SetBrowseModeForTesting(TRUE);
  uitest::ChooseFromPopupMenu(0);
  view->ShowContextMenu("", CPoint(10, 10), 3);
  EXPECT_EQ(ShownMenu().size(), 2u);
  // Nothing in the ICU view or while the document closes.
  CMainFrame::SetICUViewForTesting(TRUE);
  view->ShowContextMenu("", CPoint(10, 10), 3);
  CMainFrame::SetICUViewForTesting(FALSE);
  document->SetStopRequestForTesting(TRUE);
  view->ShowContextMenu("", CPoint(10, 10), 3);
  document->SetStopRequestForTesting(FALSE);
  // Reads the record directly: ShownMenu is also empty when two menus were shown, which is just
  // what two failures here would leave.
  EXPECT_TRUE(uitest::TakePopupMenus().empty());
}

TEST_F(TrendView, AGraphsMenuOffersItsMovesEditsRemovalAndProperties) {
  OpenRecording();
  ShowView(640, 600);
  CLPWorkspace* workspace = Scripted({{"R1", 3}, {"R2", 3}}, {{"A", 0}, {"H", 4}}, {{"N", 0}});
  ASSERT_NE(workspace, nullptr);
  for (int m = 0; m < workspace->GetNumModules(); ++m) Graph(*workspace, m).SetCompatible(1);
  workspace->ArrangeGraphs();
  struct Row {
    const char* name;
    int kind;
    std::vector<std::string> entries;  // the main menu without its pop-ups' items
  };
  // The rows pair the first and the last graph of each list: the first can't move back and the
  // last can't move on. Kind 3 moves left and right, kinds 0 and 4 up and down; kind 4 also has
  // its scale and colour entries grayed.
  const std::vector<Row> rows = {
      {"R1", 3,
       {"Zeitskala", "-", "Nach links bewegen (grayed)", "Nach rechts bewegen", "Edit Digital Flash...",
        "Farbe bearbeiten...", "-", "Diagramm entfernen", "Diagramm einf\xFCgen", "-", "Eigenschaften"}},
      {"R2", 3,
       {"Zeitskala", "-", "Nach links bewegen", "Nach rechts bewegen (grayed)", "Edit Digital Flash...",
        "Farbe bearbeiten...", "-", "Diagramm entfernen", "Diagramm einf\xFCgen", "-", "Eigenschaften"}},
      {"A", 0,
       {"Zeitskala", "-", "Nach oben (grayed)", "Nach unten", "Y-Skala bearbeiten...", "Farbe bearbeiten...", "-",
        "Diagramm entfernen", "Diagramm einf\xFCgen", "-", "Eigenschaften"}},
      {"H", 4,
       {"Zeitskala", "-", "Nach oben", "Nach unten (grayed)", "Y-Skala bearbeiten... (grayed)",
        "Farbe bearbeiten... (grayed)", "-", "Diagramm entfernen", "Diagramm einf\xFCgen", "-", "Eigenschaften"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    uitest::ChooseFromPopupMenu(0);
    view->ShowContextMenu(row.name, CPoint(5, 5), row.kind);
    const auto menu = ShownMenu();
    EXPECT_EQ(Described(menu), row.entries);
    EXPECT_EQ(view->GetContextGraphName(), CString(row.name));
    // One property entry per line of the graph's description.
    const uitest::ShownMenuItem* properties = Find(menu, "Eigenschaften");
    ASSERT_NE(properties, nullptr);
    const CString description = workspace->GetGraphDescription(row.name);
    int lines = description.IsEmpty() ? 0 : 1;
    // Stops one short of the end, so a closing line break opens no further line: "a\nb\n" starts
    // at 1, counts the break at index 1, skips the one at index 3 and gives 2. An empty
    // description gives 0.
    for (int i = 0; i + 1 < description.GetLength(); ++i) lines += description[i] == '\n' ? 1 : 0;
    EXPECT_EQ(static_cast<int>(properties->submenu.size()), lines);
    for (const auto& item : properties->submenu) EXPECT_EQ(item.id, 1048u);
  }
  // The point of a trend graph's window lies below its top in the view, a read-out's right of its left.
  uitest::ChooseFromPopupMenu(0);
  view->ShowContextMenu("H", CPoint(5, 5), 4);
  // Module 3 is H, after R1, R2 and A. Only y is shifted for a trend graph, and only x for a
  // read-out below.
  EXPECT_EQ(view->GetContextPosition(), CPoint(5, 5 + workspace->GetModule(3)->GetGraphRect().top));
  uitest::ChooseFromPopupMenu(0);
  view->ShowContextMenu("R2", CPoint(5, 5), 3);
  EXPECT_EQ(view->GetContextPosition(), CPoint(5 + workspace->GetModule(1)->GetGraphRect().left, 5));
  uitest::TakePopupMenus();
  // Observing, the read-out's flash is grayed.
  CLivePlotApp::SetStartModesForTesting(TRUE, FALSE);
  uitest::ChooseFromPopupMenu(0);
  view->ShowContextMenu("R1", CPoint(5, 5), 3);
  const auto observed = ShownMenu();
  const uitest::ShownMenuItem* flash = Find(observed, "Edit Digital Flash...");
  ASSERT_NE(flash, nullptr);
  EXPECT_TRUE(flash->state & MF_GRAYED);
  // Put back at once, because the moves that follow are meant for the normal mode.
  CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
  // The chosen commands reach the workspace: a move, then the removal.
  uitest::ChooseFromPopupMenu(1043);
  view->ShowContextMenu("A", CPoint(5, 5), 0);
  // A stood above H, so moving it down swaps the two.
  EXPECT_EQ(Names(*workspace, false), (std::vector<std::string>{"H", "A"}));
  uitest::ChooseFromPopupMenu(1039);
  view->ShowContextMenu("R1", CPoint(5, 5), 3);
  EXPECT_EQ(Names(*workspace, true), (std::vector<std::string>{"R2", "R1"}));
  uitest::ChooseFromPopupMenu(1040);
  view->ShowContextMenu("A", CPoint(5, 5), 0);
  EXPECT_EQ(Names(*workspace, false), (std::vector<std::string>{"H"}));
  uitest::TakePopupMenus();
}

TEST_F(TrendView, FullListsGrayTheirCandidatesAndBothFullTheInsertion) {
  OpenRecording();
  ShowView(640, 900);
  std::vector<GraphOrder> digital, trend;
  // Six read-outs and 24 trend names fill a workspace's places exactly. The first round fills the
  // read-outs alone, the second both lists.
  static const char* const readouts[] = {"D1", "D2", "D3", "D4", "D5", "D6"};
  static const char* const trends[] = {"T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9", "T10", "T11", "T12",
                                       "T13", "T14", "T15", "T16", "T17", "T18", "T19", "T20", "T21", "T22", "T23",
                                       "T24"};
  for (const char* name : readouts) digital.push_back({name, 3});
  CLPWorkspace* workspace = Scripted(digital, {{"T1", 0}}, {{"ND", 3}, {"NT", 0}});
  ASSERT_NE(workspace, nullptr);
  for (int m = 0; m < workspace->GetNumModules(); ++m) Graph(*workspace, m).SetCompatible(1);
  workspace->ArrangeGraphs();
  uitest::ChooseFromPopupMenu(0);
  view->ShowContextMenu("", CPoint(5, 5), 3);
  auto menu = ShownMenu();
  ASSERT_EQ(menu.size(), 3u);
  EXPECT_EQ(Described(menu[2]), "Diagramm einf\xFCgen");
  // The full kind still lists its candidate, grayed, while the other stays open. Once both are
  // full the pop-up itself is grayed.
  EXPECT_EQ(Described(menu[2].submenu), (std::vector<std::string>{"ND (grayed)", "-", "NT"}));

  Again();
  NoteHints();
  OpenRecording();
  ShowView(640, 900);
  for (const char* name : trends) trend.push_back({name, 0});
  workspace = Scripted(digital, trend, {{"ND", 3}, {"NT", 0}});
  ASSERT_NE(workspace, nullptr);
  for (int m = 0; m < workspace->GetNumModules(); ++m) Graph(*workspace, m).SetCompatible(1);
  workspace->ArrangeGraphs();
  uitest::ChooseFromPopupMenu(0);
  view->ShowContextMenu("", CPoint(5, 5), 3);
  menu = ShownMenu();
  ASSERT_EQ(menu.size(), 3u);
  EXPECT_EQ(Described(menu[2]), "Diagramm einf\xFCgen (grayed)");
}

// A raster printer of A4 landscape at 600 dots per inch that records what is drawn on it.
struct RecordedPrinter {
  // Shared with the DC's backend, so the records stay readable from the test while the DC draws
  // into them.
  std::shared_ptr<platform::ui::RecordingBackend> recorder = std::make_shared<platform::ui::RecordingBackend>();
  CDC dc;
  RecordedPrinter() {
    platform::ui::DeviceCaps caps;
    caps.technology = DT_RASPRINTER;
    // A4 is 297 by 210 mm: 297 / 25.4 * 600 gives 7016 dots, 210 / 25.4 * 600 gives 4961.
    caps.width = 7016;
    caps.height = 4961;
    caps.dpiX = caps.dpiY = 600;
    dc.AttachBackend(recorder, caps);
    // Set by hand, as no print loop of the framework runs here to do it.
    dc.m_bPrinting = TRUE;
  }
  // Finds the first record whose text matches whole, or null. The pointer leads into the
  // recorder's own list, so it is for use after the drawing.
  const platform::ui::DrawRecord* Text(const std::string& text) const {
    for (const platform::ui::DrawRecord& r : recorder->Records())
      if (r.kind == platform::ui::DrawRecord::Kind::Text && r.text == text) return &r;
    return nullptr;
  }
};

TEST_F(TrendView, PagesCoverThePrintedSecondsAtTheShownScale) {
  struct Row {
    const char* what;
    int seconds;
    float scale;
    double sectionFrom, sectionTo;  // none when equal
    UINT pages;
  };
  // A page holds one time scale: 7200 s at 3600 s each make 2 pages, and 600 s still take one. The
  // section from 100 to 1899 is 1800 s with both ends counted, so 2 pages of 900 s; the whole
  // recording would take 8. Scale 0 puts everything on one page.
  const std::vector<Row> rows = {
      {"7200 s at 1 hour", 7200, 1, 0, 0, 2},
      {"1800 s marked at a quarter hour", 7200, 0.25f, 100, 1899, 2},
      {"600 s at 1 hour", 600, 1, 0, 0, 1},
      {"fit to window", 600, 0, 0, 0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_NE(Printed(row.seconds, {{"A", 0, 0, 1}}, row.scale, row.sectionFrom, row.sectionTo), nullptr);
    CPrintInfo info;
    // In a preview the framework prepares the printer without opening the print dialog, which
    // would wait for an answer.
    info.m_bPreview = TRUE;
    view->OnPreparePrinting(&info);
    EXPECT_EQ(info.GetMinPage(), 1u);
    EXPECT_EQ(info.GetMaxPage(), row.pages);
    ASSERT_NE(info.m_pPD, nullptr);
    // The mask leaves out other flags, but these three must be set together.
    EXPECT_EQ(info.m_pPD->m_pd.Flags & (PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE),
              static_cast<DWORD>(PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE));
    if (info.m_pPD->m_pd.hDC) ::DeleteDC(info.m_pPD->m_pd.hDC);
    Again();
    NoteHints();
  }
}

TEST_F(TrendView, APageHasTheHeaderAtTheTopTheFooterAtTheBottomAndTheTrendsBetween) {
  OpenRecording();
  ShowView(640, 480);
  CLPWorkspace* workspace = Scripted({}, {{"A", 0, 0, 0.5}, {"B", 0, 0.5, 0.5}});
  ASSERT_NE(workspace, nullptr);
  workspace->StoreTimeMode(0);
  RecordedPrinter printer;
  CPrintInfo info;
  // The page count is given here, not worked out, and returns in the footer as "Page 1 of 2".
  info.SetMaxPage(2);
  info.m_nCurPage = 1;
  log.clear();
  view->OnBeginPrinting(&printer.dc, &info);
  view->OnPrint(&printer.dc, &info);
  // Both graphs are prepared before either prints, and each pass goes in the order of the trend
  // places.
  EXPECT_EQ(log, (std::vector<std::string>{"A OnBeginPrinting", "B OnBeginPrinting", "A OnPrint", "B OnPrint"}));
  const std::string header = std::string("LivePlot Arbeitsbereich: ") + document->GetTitle().GetString() + "   " +
                             document->GetSigFileManager()->GetPatientText().GetString() + "  (Verstrichene Zeit)";
  EXPECT_EQ(std::string(view->GetHeaderText()), header);
  // The header's words at the top, the page number at the bottom right.
  const auto& records = printer.recorder->Records();
  const auto firstText = std::find_if(records.begin(), records.end(), [](const platform::ui::DrawRecord& r) {
    return r.kind == platform::ui::DrawRecord::Kind::Text;
  });
  ASSERT_NE(firstText, records.end());
  ASSERT_FALSE(firstText->points.empty());
  // At 600 dots per inch 200 dots are a third of an inch; the 300 allowed for the footer are half
  // an inch.
  EXPECT_LT(firstText->points[0].y, 200);
  const platform::ui::DrawRecord* page = printer.Text("Page 1 of 2");
  ASSERT_NE(page, nullptr);
  ASSERT_FALSE(page->points.empty());
  EXPECT_GT(page->points[0].y, 4961 - 300);
  EXPECT_GT(page->points[0].x, 7016 / 2);
  // The trends fill the page between header and footer.
  const RECT a = Graph(*workspace, 0).GetPrintRect();
  const RECT b = Graph(*workspace, 1).GetPrintRect();
  EXPECT_GT(a.top, firstText->points[0].y);
  EXPECT_LE(b.bottom, page->points[0].y);
  EXPECT_EQ(a.right, 7016);
}

TEST_F(TrendView, PrintingAllDataIsAskedAndCancelPrintsNothing) {
  OpenRecording();
  ShowView(640, 480);
  ASSERT_NE(Scripted({}, {{"A", 0}}), nullptr);
  // Registered before the command, since the box holds up the command until it is answered.
  uitest::OnDialogCaption(workspacetest::kCaption, [this](uitest::DialogDriver& d) {
    boxes.push_back({static_cast<const char*>(d.Text(101))});
    d.Click(KVID_CANCEL);
  });
  // The catalogue tells of its own failure once in a process.
  uitest::OnDialogCaption("Error", [](uitest::DialogDriver& d) { d.End(IDOK); });
  log.clear();
  ViewCommand(57607);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Es wurde kein Abschnitt markiert. Wollen Sie alle Daten drucken?");
  // No graph was told to begin printing, so the cancel took effect before the pages were started.
  EXPECT_TRUE(log.empty());
  // Without a catalogue the footer names the maker.
  EXPECT_EQ(view->GetInstitution(), CString("Korvanta"));
}

}  // namespace
