// The workspace's graph lists: graph-list files, deleting and renaming a workspace's file, taking its graphs
// down and bringing them up, removing modules, sorting the lists, placing new graphs, the drags of the
// move/resize tool, the selection by name, the candidates and counts of the menus, and the large fonts.
#include "liveplot/workspace/lpworkspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cdspectrarecord.h"
#include "commons/commonsutil.h"
#include "kitmodule.h"
#include "liveplot/graphs/digitalbasewnd.h"
#include "liveplot/graphs/liveplotwnd.h"
#include "liveplot/modules/dedmodulecdspectra.h"
#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "platform/base/paths.h"
#include "platform/base/replacefile.h"
#include "platform/ui/testdriver.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/tempfolder.h"
#include "workspacetest.h"

namespace {

using workspacetest::Bytes;
using workspacetest::HintDocument;
using workspacetest::kHintGraphs;
using workspacetest::PlacementOf;
using workspacetest::Image;
using workspacetest::KitModule;
using workspacetest::Place;

// Height of the X axis in pixels at the normal font. A layout with trend graphs gives it to the
// last one, so that graph's rectangle is 20 pixels taller than its placement says.
constexpr int kAxis = 20;
// A placement that places nothing.
constexpr double kUnplaced = -1;

// A graph of a test: its name, graph type and placement in pixels of the usable height (top -1: unplaced).
using GraphOrder = workspacetest::GraphOrder;

// Two things end in an empty string here: a path with no native form and a file without bytes. The
// rename test reads an empty result as the file being gone, so the files it checks must have
// content.
std::string NativeBytes(const CString& path) {
  std::string native;
  if (!platform::NativePath(path, &native)) return std::string();
  return testsupport::ReadBytes(native);
}

// The file error that the call raises: its cause, none when it raises nothing.
template <class Call>
int FileErrorOf(Call call) {
  // MFC throws its exceptions as pointers, so the handler reads the cause before Delete destroys
  // the object. Another exception type is not caught here and fails the test that made the call.
  try {
    call();
  } catch (CFileException* e) {
    const int cause = e->m_cause;
    e->Delete();
    return cause;
  }
  return CFileException::none;
}

// Fixture for the tests below. Show builds a workspace from pixel positions. Tests that loop over
// a table call TearDown and SetUp by hand after a case, so that the next one starts from a fresh
// document, view and hint list; the SetUp after the last case leaves a live fixture for gtest to
// tear down.
class WorkspaceGraphs : public workspacetest::WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    // The base class has to be set up first; after that, the hints are recorded for the tests that
    // compare them.
    NoteHints();
  }
  // The default workspace shown in a view `width` wide whose usable height is `usable`, holding the read-outs
  // and trend graphs (each in its list, in order) and then the modules of no list, with the windows of their
  // kinds laid out unless told otherwise.
  CLPWorkspace* Show(int width, int usable, const std::vector<GraphOrder>& digital, const std::vector<GraphOrder>& trend,
                     const std::vector<GraphOrder>& unlisted = {}, bool laidOut = true) {
    OpenRecording({{300, 0}});
    // The client bottom is the last pixel, hence the -1: with trend graphs a usable height of 400
    // gives 400 - 1 + 20 = 419. Without trend graphs no axis is added.
    ShowView(width, usable - 1 + (trend.empty() ? 0 : kAxis));
    CLPWorkspace* workspace = Open(workspacetest::kDefaultWorkspace);
    // The callers assert on the returned pointer, because a fatal gtest assertion cannot be used
    // in a function that returns a value.
    if (!workspace) return nullptr;
    AddGraphs(*workspace, digital, trend, unlisted, [usable](const GraphOrder& graph) {
      // Modules store their placement as fractions of the usable height: top 80 and height 100 at
      // 400 become 0.2 and 0.25. A negative top turns both values into -1, the mark of an unplaced
      // graph, whatever height was given.
      const double top = graph.top < 0 ? -1 : graph.top / usable, height = graph.top < 0 ? -1 : graph.height / usable;
      return KitModule(graph.name, "C3", graph.kind, 0, top, height).release();
    });
    workspace->RestartCalculation();
    // The windows of the modules must exist before CreateGraphWindows lays them out. Tests of
    // placement or of the lists pass laidOut = false and work on the fractions alone.
    if (laidOut) {
      GiveWindows(*workspace);
      workspace->CreateGraphWindows(FALSE);
    }
    // Building the layout may raise hints of its own. Clearing them last lets a test compare the
    // whole list with what its own calls raised.
    hints->clear();
    return workspace;
  }
};

// ---- GraphOrder-list files ---------------------------------------------------------------------------------------

TEST_F(WorkspaceGraphs, AGraphListKeepsTheModulesAndTheColourScale) {
  OpenRecording();
  CLPWorkspace* source = Open(workspacetest::kDefaultWorkspace);
  ASSERT_NE(source, nullptr);
  // An empty list in independent use: marker, version, layout 0, no module, the colour scale 0, 0, linear and
  // the empty module list.
  source->SaveGraphList("Liste1");
  const std::string empty = NativeBytes(CString(KvtGetUserPath()) + "LivePlot\\GraphList\\Liste1.glf");
  // The length 30 is passed explicitly because a string built from a plain literal would end at
  // the first zero byte. It covers seven four-byte values and two bytes for the empty module list.
  EXPECT_EQ(empty, std::string("\x02\0\0\0\x02\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x01\0\0\0\0\0", 30));

  cdspectrarecord::Fields fields;
  fields.name = "CDSA C3";
  fields.label = "C3";
  fields.segment = 20;
  fields.low = 5;
  fields.high = 90;
  source->AddModule(LoadModuleRecord(cdspectrarecord::Record(fields)).release());
  source->AddModule(workspacetest::CfmModule("CFM C4", "C4", 1, 30).release());
  // These values differ from the 0, 0, linear of a fresh list, so finding them in the target later
  // shows that they came from the file.
  source->SetColorScale(5, 80, 0);
  source->SaveGraphList("Paar");

  // A workspace of its own settings, emptied as the graph list dialog empties it.
  std::unique_ptr<CKitModule> kit = KitModule("Alt", "C3", 0, 0, 0, 0.5);
  Image image;
  // The image holds a plain pointer to the module, so kit must outlive the call of Bytes that
  // writes it out.
  image.modules = {kit.get()};
  Place(image, {}, {0});
  // The interval, time scale, time mode and copy counter are set away from what is expected after
  // the load, so that a value that is reset can be told from one that is kept.
  image.interval = 30;
  image.timeScale = 0.5f;
  image.timeMode = 0;
  image.copies = 4;
  PutWorkspaceFile("Ziel", Bytes(image));
  CLPWorkspace* target = Open("Ziel");
  ASSERT_NE(target, nullptr);
  // A stored cursor other than 0 makes the reset to 0 visible after the load.
  target->StoreCursor(120);
  // The list is loaded into an emptied workspace, so the two modules counted afterwards both come
  // from the file.
  target->RemoveModule(0);
  target->LoadGraphList("Paar");
  ASSERT_EQ(target->GetNumModules(), 2);
  // The casts check that the modules come back as their own classes and in the order in which they
  // were saved.
  auto* cdsa = dynamic_cast<CDedModuleCDSpectra*>(target->GetModule(0));
  auto* cfm = dynamic_cast<CDedModuleCFM*>(target->GetModule(1));
  ASSERT_NE(cdsa, nullptr);
  ASSERT_NE(cfm, nullptr);
  CString name;
  cdsa->GetName(name);
  EXPECT_EQ(std::string(name), "CDSA C3");
  cfm->GetName(name);
  EXPECT_EQ(std::string(name), "CFM C4");
  EXPECT_EQ(cfm->GetWindowLength(), 30);
  // Bound to the recording, their calculation started anew.
  EXPECT_TRUE(cdsa->IsCompatible() && cfm->IsCompatible());
  EXPECT_EQ(cdsa->GetCalcState(), 0);
  EXPECT_EQ(cfm->GetCalcState(), 0);
  int lower = 0, upper = 0, linear = 0;
  target->GetColorScale(&lower, &upper, &linear);
  EXPECT_EQ(std::vector<int>({lower, upper, linear}), std::vector<int>({5, 80, 0}));
  // A graph list brings modules but no layout: both lists of graphs are empty after the load, and
  // the first trend place holds -1.
  EXPECT_EQ(target->GetNumDigitalGraphs(), 0);
  EXPECT_EQ(target->GetNumTrendGraphs(), 0);
  EXPECT_EQ(target->GetTrendPlace(0), -1);
  // Loading puts the time scale, time mode, tool, copy counter and cursor back to their starting
  // values, in place of the 0.5, 0, 4 copies and cursor 120 set above.
  EXPECT_EQ(target->GetTimeScale(), 8.0f);
  EXPECT_EQ(target->GetTimeMode(), 1);
  EXPECT_EQ(target->GetTool(), 0);
  EXPECT_EQ(target->GetCopyCounter(), 0);
  // The refresh interval is the exception: the 30 of the workspace file outlives the load.
  EXPECT_EQ(target->GetRefreshInterval(), 30);
  EXPECT_EQ(target->GetCursor(), 0);
  double from = 0, to = 0;
  target->GetStoredXRange(&from, &to);
  EXPECT_EQ(from, 0);
  // The stored range agrees with the time scale of 8: 8 * 3600 - 1 = 28799 is the last second of
  // eight hours counted from 0.
  EXPECT_EQ(to, 8 * 3600 - 1);

  // A list that is not there raises its file error to the caller.
  EXPECT_EQ(FileErrorOf([&] { target->LoadGraphList("Fehlt"); }), CFileException::fileNotFound);
  // The failed load leaves the two modules already in the workspace alone.
  EXPECT_EQ(target->GetNumModules(), 2);

  // A list that cannot be written whole keeps the stored one and says so.
  const CString path = document->GetGraphListPath("Paar");
  const std::string stored = NativeBytes(path);
  // Twenty more modules make the new list far longer than the stored one, so that writing it runs
  // into the limit below.
  for (int i = 0; i < 20; ++i) target->AddModule(KitModule("Mehr", "C4").release());
  {
    // The limit lies 16 bytes above the stored size, so the write fails part way and not at its
    // start. The block ends the limit before the file is read back.
    testsupport::FileSizeLimit limit(stored.size() + 16);
    // Without a working limit the save would succeed and the test would show nothing, so it stops
    // here.
    ASSERT_TRUE(limit.Active());
    EXPECT_EQ(FileErrorOf([&] { target->SaveGraphList("Paar"); }), CFileException::diskFull);
  }
  EXPECT_EQ(NativeBytes(path), stored);
}

TEST_F(WorkspaceGraphs, AListRefusedPartWayPlacesNoGraph) {
  OpenRecording();
  std::unique_ptr<CKitModule> a = KitModule("A", "C3"), b = KitModule("B", "C4");
  Image image;
  image.modules = {a.get(), b.get()};
  // Places that name both modules, and a file that ends before the second one.
  Place(image, {}, {0, 1});
  // The full length is needed first, because cutAt is counted from it. The second call of Bytes
  // further down, with cutAt set, yields the shortened file.
  const std::vector<BYTE> whole = Bytes(image);
  image.cutAt = whole.size() - 4;
  const CString path = document->GetGraphListPath("Kurz");
  CLPWorkspace* workspace = Open(workspacetest::kDefaultWorkspace);
  ASSERT_NE(workspace, nullptr);
  // The file is written straight to its path and not through SaveGraphList, so the folder must be
  // there beforehand.
  workspace->EnsureFolders();
  const std::vector<BYTE> cut = Bytes(image);
  ASSERT_TRUE(platform::ReplaceFileContents(path, cut.data(), cut.size()));
  bool raised = false;
  try {
    // The handler takes the base class CException, as a file that ends too early need not raise a
    // CFileException.
    workspace->LoadGraphList("Kurz");
  } catch (CException* e) {
    raised = true;
    e->Delete();
  }
  EXPECT_TRUE(raised);
  // Module A was read whole and stays in the list. The places 0 and 1 from the file are not taken
  // over, since index 1 would name a module that was never read.
  EXPECT_EQ(workspace->GetNumModules(), 1);
  EXPECT_EQ(workspace->GetNumTrendGraphs(), 0);
  EXPECT_EQ(workspace->GetTrendPlace(0), -1);
}

// ---- The workspace's file -----------------------------------------------------------------------------------

TEST_F(WorkspaceGraphs, DeletingAndRenamingTheFile) {
  std::unique_ptr<CKitModule> a = KitModule("A", "C3", 0, 0, 0, 0.5);
  Image image;
  image.modules = {a.get()};
  Place(image, {}, {0});
  // The same steps run twice: with the file held open, where renaming and deleting must fail, and
  // with it free, where both must succeed.
  for (bool held : {true, false}) {
    SCOPED_TRACE(held ? "held open" : "free");
    OpenRecording();
    ShowView(600, 300);
    PutWorkspaceFile("Demo", Bytes(image));
    CLPWorkspace* workspace = Open("Demo");
    ASSERT_NE(workspace, nullptr);
    // The graph gets a window so that DeleteFile has one to take down.
    GiveWindows(*workspace);
    workspace->CreateGraphWindows(FALSE);
    const CString path = document->GetWorkspacePath("Demo"), renamed = document->GetWorkspacePath("Neu");
    std::unique_ptr<CFile> holder;
    if (held) {
      // An exclusive handle makes both the rename and the delete fail. Each failure shows a
      // message box, so two answers are prepared in advance.
      holder = std::make_unique<CFile>(path, CFile::modeRead | CFile::shareExclusive);
      AnswerBoxes(2);
    }
    // Takes out beeps left from earlier steps, so that the later comparison sees those of the two
    // boxes alone.
    uitest::TakeBeeps();
    workspace->Rename("Neu");
    // The workspace takes the new name only when the file could be renamed; otherwise name and
    // file both stay as they were.
    EXPECT_EQ(std::string(workspace->GetName()), held ? "Demo" : "Neu");
    EXPECT_EQ(NativeBytes(held ? path : renamed).empty(), false);
    EXPECT_EQ(NativeBytes(held ? renamed : path).empty(), true);
    // The modules keep the name they were given.
    EXPECT_EQ(std::string(dynamic_cast<CKitModule*>(workspace->GetModule(0))->GetWorkspaceName()), "Demo");
    EXPECT_EQ(workspace->DeleteFile(), held ? 0 : 1);
    // The window is gone in both runs: a delete that fails has still taken the graphs down.
    EXPECT_EQ(dynamic_cast<CKitModule*>(workspace->GetModule(0))->GetWindow(), nullptr);
    EXPECT_EQ(NativeBytes(held ? path : renamed).empty(), !held);
    if (held) {
      ASSERT_EQ(boxes.size(), 2u);
      EXPECT_EQ(boxes[0].text, "Arbeitsbereich kann nicht umbenannt werdenDemo");
      EXPECT_EQ(boxes[1].text, "Arbeitsbereich kann nicht gel\xF6scht werdenDemo");
      // Both boxes sound their stop icon.
      EXPECT_EQ(uitest::TakeBeeps(), std::vector<UINT>({MB_ICONSTOP, MB_ICONSTOP}));
      // The handle is closed before the fixture is torn down, so the file is no longer locked at
      // that point.
      holder.reset();
    }
    TearDown();
    SetUp();
  }
}

TEST_F(WorkspaceGraphs, GraphsTakenDownAndBroughtUpAgain) {
  // In pixels the read-out covers 0 to 79, T1 80 to 179 and T2 180 to 299. T2, as the last trend
  // graph, also carries the axis.
  CLPWorkspace* workspace = Show(600, 300, {{"R", 3, 0, 80}}, {{"T1", 0, 80, 100}, {"T2", 0, 180, 120}});
  ASSERT_NE(workspace, nullptr);
  std::vector<CKitModule*> kit = KitModules(*workspace);
  StepToEnd(*workspace);
  // Graph numbers count the digital list first and then the trend list, so with one read-out graph
  // 1 is T1.
  workspace->SetSelectedGraph(1);
  workspace->ArrangeGraphs();
  workspace->StoreXRange(0, 299);
  workspace->StoreCursor(42);
  // The timer runs so that taking the graphs down has something to stop.
  document->StartRefreshTimer(1000);

  workspace->TakeDownGraphs();
  EXPECT_FALSE(document->IsRefreshTimerRunning());
  EXPECT_EQ(kit[0]->GetReadout(), nullptr);
  EXPECT_EQ(kit[1]->GetWindow(), nullptr);
  EXPECT_EQ(kit[2]->GetWindow(), nullptr);
  // Only the view loses its selection here. The workspace keeps its own, which is how graph 1 is
  // selected again once the graphs are back.
  EXPECT_EQ(view->GetSelectedGraph(), -1);
  EXPECT_EQ(view->GetXAxisHeight(), 0);

  workspace->BringUpGraphs();
  ASSERT_NE(kit[0]->GetReadout(), nullptr);
  ASSERT_NE(kit[2]->GetWindow(), nullptr);
  // T2 ends at 180 + 119 + 20 = 319, which is also the client bottom: 300 - 1 + 20.
  EXPECT_EQ(CRect(kit[2]->GetGraphRect()), CRect(0, 180, 600, 180 + 119 + kAxis));
  // The cursor stored before the windows were taken down reaches the module again when its graph
  // is brought up.
  EXPECT_EQ(kit[1]->GetCursor(), 42);
  // This is the one hint since Show cleared the list, so arranging the graphs and taking them down
  // added none.
  EXPECT_EQ(*hints, std::vector<LPARAM>({kHintGraphs}));
  EXPECT_EQ(view->GetSelectedGraph(), 1);
}

// ---- Removing, sorting and placing --------------------------------------------------------------------------

TEST_F(WorkspaceGraphs, RemovingAModuleClosesUpThePlacesAndTheSelection) {
  // One removal: the lists before it, the module index to remove, and the digital places and graph
  // number expected afterwards. The digital list {4, 2, 7} without module 2 becomes {3, 6, -1}:
  // the later place moves up, indexes above 2 drop by one and the freed place holds -1.
  struct Case {
    const char* what;
    std::vector<int> digital;
    int trendCount;  // trend places after the digital ones' modules
    // A graph number over both lists, or -1 for none. With digital {0, 1} and trend {2, 3}, number
    // 3 is the second trend graph, module 3; removing module 0 leaves it as number 2.
    int selected;
    int removed;
    std::vector<int> digitalAfter;
    int selectedAfter;
  };
  // Eight modules: list index i is named "M<i>". The trend places hold the modules after the highest digital.
  const std::vector<Case> cases = {
      {"the digital places close up", {4, 2, 7}, 0, -1, 2, {3, 6, -1}, -1},
      {"a selection after the removed graph moves up", {0, 1}, 2, 3, 0, {0, -1}, 2},
      {"the selected graph removed", {0, 1}, 2, 3, 3, {0, 1}, -1},
      {"a selection before the removed graph stays", {0, 1}, 2, 1, 2, {0, 1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenRecording();
    CLPWorkspace* workspace = Open(workspacetest::kDefaultWorkspace);
    ASSERT_NE(workspace, nullptr);
    for (int i = 0; i < 8; ++i) workspace->AddModule(KitModule(("M" + std::to_string(i)).c_str(), "C3").release());
    std::vector<int> trend;
    // Trend places start at module 2, which suits the cases with trend graphs because their
    // digital list holds modules 0 and 1.
    for (int k = 0; k < c.trendCount; ++k) trend.push_back(2 + k);
    workspace->SetGraphLists(static_cast<int>(c.digital.size()), c.digital.data(), c.trendCount, trend.data());
    workspace->SetSelectedGraph(c.selected);
    EXPECT_EQ(workspace->RemoveModule(c.removed), 1);
    EXPECT_EQ(workspace->GetNumModules(), 7);
    std::vector<int> digital;
    // As many places are read as the case lists, so a trailing -1 in the table also checks that
    // the freed place was emptied.
    for (int p = 0; p < static_cast<int>(c.digitalAfter.size()); ++p) digital.push_back(workspace->GetDigitalPlace(p));
    EXPECT_EQ(digital, c.digitalAfter);
    // The count expected is that of the places that hold a module, leaving out the -1 entries.
    EXPECT_EQ(workspace->GetNumDigitalGraphs(),
              static_cast<int>(std::count_if(c.digitalAfter.begin(), c.digitalAfter.end(), [](int i) { return i >= 0; })));
    EXPECT_EQ(workspace->GetSelectedGraph(), c.selectedAfter);
    // No module of the list carries the removed one's name any more.
    for (int i = 0; i < workspace->GetNumModules(); ++i) {
      CString name;
      workspace->GetModule(i)->GetName(name);
      EXPECT_NE(std::string(name), "M" + std::to_string(c.removed));
    }
    TearDown();
    SetUp();
  }
}

TEST_F(WorkspaceGraphs, SortingMovesEachKindToItsListAndSaysOnceWhatOverflows) {
  // One sort: how many graphs of each kind start in each list, which one is selected, and the
  // counts, selection and messages expected afterwards. The counts before may exceed what fits
  // after sorting, which is how the overflow cases arise.
  struct Case {
    const char* what;
    int readoutsInDigital, trendsInDigital, readoutsInTrend, trendsInTrend;
    const char* selected;  // the selected graph's name before
    int digitalAfter, trendAfter;
    int selectedAfter;
    std::vector<std::string> messages;
  };
  // Read-outs are named "R<n>", trend graphs "T<n>", counted over both lists (digital list first).
  const std::string digitalFull =
      "Anzahl ausgew\xE4hlter digitaler Kurven \xFC" "berschreitet Maximum. Einige der Kurven wurden deaktiviert und "
      "werden jetzt angezeigt.";
  const std::string trendFull =
      "Anzahl ausgew\xE4hlter Wellenform-Kurven \xFC" "berschreitet Maximum. Einige der Kurven wurden deaktiviert und "
      "werden jetzt angezeigt.";
  // Order decides who is dropped. A trend graph from the digital list goes in front: T0 becomes
  // graph 1, before T1, and with 24 others behind it T24 falls out. A read-out from the trend list
  // goes to the end: with five in place, R5 takes the sixth place while R6 and R7 are dropped
  // under a single message. A dropped graph that was selected leaves the selection at -1.
  const std::vector<Case> cases = {
      {"a trend graph in the digital list moves down", 1, 1, 0, 1, "T0", 1, 2, 1, {}},
      {"a read-out in the trend list moves up", 2, 0, 1, 1, "R2", 3, 1, 2, {}},
      {"a seventh read-out and an eighth are dropped, said once", 5, 0, 3, 0, "R6", 6, 0, -1, {digitalFull}},
      {"a 25th trend graph is dropped", 0, 1, 0, 24, "T24", 0, 24, -1, {trendFull}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenRecording();
    CLPWorkspace* workspace = Open(workspacetest::kDefaultWorkspace);
    ASSERT_NE(workspace, nullptr);
    int readouts = 0, trends = 0;
    std::vector<int> digital, trend;
    // Adds a module and notes its index in the given list. Graph type 3 makes a read-out and type
    // 0 a trend graph; both start with the placement 0.1, 0.1, so a cleared one stands out.
    const auto add = [&](bool readout, std::vector<int>& places) {
      const std::string name = readout ? "R" + std::to_string(readouts++) : "T" + std::to_string(trends++);
      workspace->AddModule(KitModule(name.c_str(), "C3", readout ? 3 : 0, 0, 0.1, 0.1).release());
      places.push_back(workspace->GetNumModules() - 1);
    };
    for (int i = 0; i < c.readoutsInDigital; ++i) add(true, digital);
    for (int i = 0; i < c.trendsInDigital; ++i) add(false, digital);
    for (int i = 0; i < c.readoutsInTrend; ++i) add(true, trend);
    for (int i = 0; i < c.trendsInTrend; ++i) add(false, trend);
    // The lists as a selection left them (the sort runs on lists of any kinds, each within its size).
    ASSERT_LE(digital.size(), 6u);
    workspace->SetGraphLists(static_cast<int>(digital.size()), digital.data(), static_cast<int>(trend.size()),
                             trend.data());
    // Steps through the graph numbers until the name matches, and leaves that graph selected for
    // the sort.
    for (int g = 0; g < static_cast<int>(digital.size() + trend.size()); ++g) {
      workspace->SetSelectedGraph(g);
      if (std::string(workspace->GetSelectedGraphName()) == c.selected) break;
    }
    AnswerBoxes(static_cast<int>(c.messages.size()));
    uitest::TakeBeeps();
    workspace->SortGraphLists();
    EXPECT_EQ(workspace->GetNumDigitalGraphs(), c.digitalAfter);
    EXPECT_EQ(workspace->GetNumTrendGraphs(), c.trendAfter);
    for (int p = 0; p < workspace->GetNumDigitalGraphs(); ++p)
      EXPECT_EQ(std::string(workspace->GetDigitalGraphName(p))[0], 'R') << p;
    for (int p = 0; p < workspace->GetNumTrendGraphs(); ++p) EXPECT_EQ(std::string(workspace->GetTrendGraphName(p))[0], 'T') << p;
    // Places beyond the new count must be emptied too, or a graph that moved away would still be
    // named there.
    for (int p = c.digitalAfter; p < CLPWorkspace::kDigitalPlaces; ++p) EXPECT_EQ(workspace->GetDigitalPlace(p), -1);
    for (int p = c.trendAfter; p < CLPWorkspace::kTrendPlaces; ++p) EXPECT_EQ(workspace->GetTrendPlace(p), -1);
    EXPECT_EQ(workspace->GetSelectedGraph(), c.selectedAfter);
    if (c.selectedAfter >= 0) {
      EXPECT_EQ(std::string(workspace->GetSelectedGraphName()), c.selected);
    }
    // What moved between the lists is unplaced; what stayed, or was dropped, keeps its placement.
    for (int i = 0; i < workspace->GetNumModules(); ++i) {
      bool nowDigital = false;
      for (int p = 0; p < workspace->GetNumDigitalGraphs(); ++p) nowDigital |= workspace->GetDigitalPlace(p) == i;
      const bool wasDigital = std::find(digital.begin(), digital.end(), i) != digital.end();
      // A read-out counts as moved only if it got a digital place it lacked before, so R6 and R7,
      // which found none, keep 0.1. A trend graph counts as moved if it was in the digital list,
      // as those cases always have room for it at the front.
      const bool moved = workspace->GetModule(i)->GetGraphType() == 3 ? !wasDigital && nowDigital : wasDigital;
      EXPECT_EQ(PlacementOf(*workspace->GetModule(i)), moved ? std::make_pair(-1.0, -1.0) : std::make_pair(0.1, 0.1))
          << i;
    }
    std::vector<std::string> shown;
    for (const auto& box : boxes) shown.push_back(box.text);
    EXPECT_EQ(shown, c.messages);
    // Each with the exclamation icon.
    EXPECT_EQ(uitest::TakeBeeps(), std::vector<UINT>(c.messages.size(), MB_ICONEXCLAMATION));
    TearDown();
    SetUp();
  }
}

TEST_F(WorkspaceGraphs, NewGraphsArePlacedAmongThePlacedOnes) {
  constexpr double U = kUnplaced;
  // One layout before and after PlaceNewGraphs. The modules are added in the order digital, trend,
  // unlisted, so entry i of expected belongs to module i.
  struct Case {
    const char* what;
    int usable;
    std::vector<GraphOrder> digital, trend, unlisted;
    // The placements after, in pixels of the usable height, digital, trend and unlisted graphs in turn; U for
    // unplaced.
    std::vector<std::pair<double, double>> expected;
  };
  // Worked heights: C after B has 600 - 300 = 300 pixels left and gets 160. B has 3 pixels below
  // A, so the two share 100 as 50 and 50. A gap of 4 above a graph ending at 204 gives 102 each. A
  // new read-out row of 80 leaves 520 of 600, so heights of 300 shrink to 300 * 520 / 600 = 260,
  // with tops at 80 and 340. In the gap from 80 to 400 the two new graphs take 150 each and 20
  // pixels stay free.
  const std::vector<Case> cases = {
      {"after the last placed graph, at most 160 pixels", 600, {},
       {{"A", 0, 0, 150}, {"B", 0, 150, 150}, {"C", 0, U, U}}, {}, {{0, 150}, {150, 150}, {300, 160}}},
      {"a share under 6 pixels is shared with the graph above", 100, {}, {{"A", 0, 0, 97}, {"B", 0, U, U}}, {},
       {{0, 50}, {50, 50}}},
      {"before the first placed graph, from the digital row's bottom", 600, {{"R", 3, 0, 80}},
       {{"A", 0, U, U}, {"B", 0, U, U}, {"C", 0, 400, 100}}, {}, {{0, 80}, {80, 150}, {230, 150}, {400, 100}}},
      {"a gap under 6 pixels before the first placed graph", 600, {},
       {{"A", 0, U, U}, {"B", 0, 4, 200}}, {}, {{0, 102}, {102, 102}}},
      {"between two placed graphs", 600, {},
       {{"A", 0, 0, 100}, {"B", 0, U, U}, {"C", 0, 300, 100}}, {}, {{0, 100}, {100, 160}, {300, 100}}},
      {"no trend graph placed", 600, {{"R", 3, 0, 80}, {"S", 3, U, U}}, {{"A", 0, U, U}, {"B", 0, U, U}}, {},
       {{0, 80}, {0, 80}, {80, 160}, {240, 160}}},
      {"a new digital row squeezes the placed trend graphs", 600, {{"R", 3, U, U}},
       {{"A", 0, 0, 300}, {"B", 0, 300, 300}}, {}, {{0, 80}, {80, 260}, {340, 260}}},
      {"modules in neither list", 600, {}, {{"A", 0, 0, 100}}, {{"X", 0, 10, 10}}, {{0, 100}, {U, U}}},
      {"without any graph", 600, {}, {}, {{"X", 0, 10, 10}, {"Y", 3, 0, 80}}, {{U, U}, {U, U}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLPWorkspace* workspace = Show(800, c.usable, c.digital, c.trend, c.unlisted, false);
    ASSERT_NE(workspace, nullptr);
    workspace->PlaceNewGraphs();
    ASSERT_EQ(workspace->GetNumModules(), static_cast<int>(c.expected.size()));
    for (int i = 0; i < workspace->GetNumModules(); ++i) {
      const auto [top, height] = PlacementOf(*workspace->GetModule(i));
      const auto [wantTop, wantHeight] = c.expected[static_cast<size_t>(i)];
      // An unplaced graph holds exactly -1, not a fraction of the height, so it is compared before
      // any scaling.
      if (wantTop == U) {
        EXPECT_EQ(std::make_pair(top, height), std::make_pair(-1.0, -1.0)) << i;
        continue;
      }
      // Fractions such as 80 / 600 have no exact binary form, so the pixels computed back from
      // them need a small tolerance.
      EXPECT_NEAR(top * c.usable, wantTop, 1e-9) << i;
      EXPECT_NEAR(height * c.usable, wantHeight, 1e-9) << i;
    }
    // Clearing reaches the modules in neither list as well, so the loop runs over the whole module
    // list.
    workspace->ClearPlacements();
    for (int i = 0; i < workspace->GetNumModules(); ++i)
      EXPECT_EQ(PlacementOf(*workspace->GetModule(i)), std::make_pair(-1.0, -1.0)) << i;
    TearDown();
    SetUp();
  }
}

// ---- Drags, selection, candidates and fonts -----------------------------------------------------------------

TEST_F(WorkspaceGraphs, DragsAreCutAtTheNeighboursAndTheLeastHeight) {
  enum Kind { kTop, kBottom, kMove };
  // One drag by name, from the pixel start to the pixel end, and the rectangle it should leave.
  // The drag's length counts for a move: B moved from 250 to 170 would go up 80, from 200 to 120,
  // but stops at 150 with its height kept.
  struct Case {
    const char* what;
    std::vector<GraphOrder> digital, trend;
    const char* dragged;
    Kind kind;
    int start, end;
    CRect expected;  // the dragged graph's rectangle after; empty: nothing changes
  };
  // A usable height of 400 pixels in a view 600 wide: the last trend graph reaches the client bottom 419.
  const std::vector<GraphOrder> column = {{"A", 0, 0, 90}, {"B", 0, 100, 100}, {"C", 0, 200, 100}, {"D", 0, 300, 100}};
  // The gap between A and B runs from 150 to 199. It gives room for A to grow or move down and for
  // B to move up, each ending at the neighbour's edge.
  const std::vector<GraphOrder> gapped = {{"A", 0, 0, 150}, {"B", 0, 200, 100}, {"C", 0, 300, 100}};
  const std::vector<Case> cases = {
      {"a top edge down stops at 25 pixels", {}, column, "B", kTop, 100, 300, CRect(0, 174, 600, 199)},
      {"the last graph's least height adds the X axis", {}, column, "D", kTop, 300, 500, CRect(0, 374, 600, 419)},
      {"a top edge up stops under the graph above", {}, column, "B", kTop, 100, 20, CRect(0, 90, 600, 199)},
      {"the first graph's top edge stops under the read-out row", {{"R", 3, 0, 80}},
       {{"A", 0, 100, 100}, {"B", 0, 200, 200}}, "A", kTop, 100, 50, CRect(0, 80, 600, 199)},
      {"the first graph's top edge without a read-out row", {}, column, "A", kTop, 0, -30, CRect()},
      {"a bottom edge up stops at 25 pixels", {}, column, "C", kBottom, 299, 100, CRect(0, 200, 600, 225)},
      {"a bottom edge down stops over the graph below", {}, gapped, "A", kBottom, 149, 400, CRect(0, 0, 600, 199)},
      {"the last graph's bottom edge down", {}, column, "D", kBottom, 419, 500, CRect()},
      {"a move up stops under the graph above", {}, gapped, "B", kMove, 250, 170, CRect(0, 150, 600, 249)},
      {"a move down stops over the graph below", {}, gapped, "A", kMove, 50, 200, CRect(0, 50, 600, 199)},
      {"no move", {}, column, "B", kMove, 150, 150, CRect()},
      {"no resize", {}, column, "B", kTop, 100, 100, CRect()},
      {"a read-out", {{"R", 3, 0, 80}}, {{"A", 0, 100, 300}}, "R", kBottom, 79, 60, CRect()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLPWorkspace* workspace = Show(600, 400, c.digital, c.trend);
    ASSERT_NE(workspace, nullptr);
    std::vector<CRect> before;
    for (int i = 0; i < workspace->GetNumModules(); ++i) before.emplace_back(workspace->GetModule(i)->GetGraphRect());
    // Building the layout may have marked the workspace as changed. Resetting the mark here makes
    // it answer for the drag alone.
    workspace->SetModified(FALSE);
    if (c.kind == kMove)
      workspace->MoveTrendGraphByDrag(c.dragged, c.start, c.end);
    else
      workspace->ResizeGraphByDrag(c.dragged, c.kind == kTop, c.start, c.end);
    const bool changed = !c.expected.IsRectEmpty();
    for (int i = 0; i < workspace->GetNumModules(); ++i) {
      CModule& module = *workspace->GetModule(i);
      CString name;
      module.GetName(name);
      const bool dragged = name == c.dragged;
      // The other graphs must keep their rectangles: a drag is cut at a neighbour and does not
      // push it.
      EXPECT_EQ(CRect(module.GetGraphRect()), dragged && changed ? c.expected : before[static_cast<size_t>(i)]) << i;
      if (dragged && changed) {
        // Show adds the read-outs first and then the trend graphs, so the last module is the last
        // trend graph, the one with the axis.
        const bool last = i == workspace->GetNumModules() - 1;
        const auto [top, height] = PlacementOf(module);
        EXPECT_DOUBLE_EQ(top, c.expected.top / 400.0);
        // The rectangle's bottom is its last pixel, so one is added, and the axis is taken off
        // because the placement leaves it out. B at 174 to 199 gives 26 / 400, and D at 374 to 419
        // gives 46 - 20 = 26, the same.
        EXPECT_DOUBLE_EQ(height, (c.expected.Height() + 1 - (last ? kAxis : 0)) / 400.0);
      }
    }
    // A drag without effect must neither mark the workspace as changed nor raise a hint.
    EXPECT_EQ(workspace->IsModified() != FALSE, changed);
    EXPECT_EQ(*hints, changed ? std::vector<LPARAM>({kHintGraphs}) : std::vector<LPARAM>());
    TearDown();
    SetUp();
  }
}

TEST_F(WorkspaceGraphs, AGraphIsSelectedByItsName) {
  CLPWorkspace* workspace = Show(600, 400, {{"R0", 3, 0, 80}, {"R1", 3, 0, 80}, {"R2", 3, 0, 80}},
                                 {{"T0", 0, 80, 100}, {"T1", 0, 180, 100}});
  ASSERT_NE(workspace, nullptr);
  workspace->SelectGraphByName("R1");
  EXPECT_EQ(workspace->GetSelectedGraph(), 1);
  EXPECT_EQ(view->GetSelectedGraph(), 1);
  workspace->SelectGraphByName("T0");
  // T0 is the first trend graph, but three read-outs come before it, so its graph number is 3.
  EXPECT_EQ(workspace->GetSelectedGraph(), 3);
  EXPECT_EQ(view->GetSelectedGraph(), 3);
  EXPECT_EQ(*hints, std::vector<LPARAM>({kHintGraphs, kHintGraphs}));
  // The ICU view keeps its selection.
  CMainFrame::SetICUViewForTesting(TRUE);
  hints->clear();
  workspace->SelectGraphByName("R0");
  EXPECT_EQ(workspace->GetSelectedGraph(), 3);
  EXPECT_TRUE(hints->empty());
  // The setting is static and would outlast this test, so it is put back.
  CMainFrame::SetICUViewForTesting(FALSE);
  // A workspace without graphs has nothing to select.
  workspace->SetGraphLists(0, nullptr, 0, nullptr);
  workspace->SetSelectedGraph(-1);
  workspace->SelectGraphByName("R0");
  EXPECT_EQ(workspace->GetSelectedGraph(), -1);
  EXPECT_TRUE(hints->empty());
}

TEST_F(WorkspaceGraphs, CandidatesAndCountsForTheMenus) {
  CLPWorkspace* workspace =
      Show(600, 400, {{"R0", 3, 0, 80}}, {{"T0", 0, 80, 100}, {"T1", 0, 180, 100}},
           {{"R1", 3, kUnplaced, kUnplaced}, {"T2", 0, kUnplaced, kUnplaced}, {"R2", 3, kUnplaced, kUnplaced}, {"T3", 0, kUnplaced, kUnplaced}}, false);
  ASSERT_NE(workspace, nullptr);
  // Module indexes follow the order of adding: 0 R0, 1 T0, 2 T1, 3 R1, 4 T2, 5 R2, 6 T3. The first
  // three are placed.
  std::vector<CKitModule*> kit = KitModules(*workspace);
  // R2 and T3 do not fit the recording.
  for (CKitModule* module : kit) module->SetCompatible(1);
  kit[5]->SetCompatible(0);
  kit[6]->SetCompatible(0);
  // Pairs the module index of each candidate with the name the workspace gives for the same
  // position, so that the index list and the name call are checked against each other.
  const auto names = [](int count, const int* candidates, std::function<CString(int)> name) {
    std::vector<std::pair<int, std::string>> listed;
    for (int i = 0; i < count; ++i) listed.emplace_back(candidates[i], std::string(name(i)));
    return listed;
  };
  int count = 0;
  const int* candidates = nullptr;
  // Of the unlisted read-outs R1 and R2, the second is left out as not compatible. The same rule
  // leaves T2 as the single trend candidate.
  workspace->GetUnplacedDigitalModules(&count, &candidates);
  EXPECT_EQ(names(count, candidates, [&](int i) { return workspace->GetUnplacedDigitalName(i); }),
            (std::vector<std::pair<int, std::string>>{{3, "R1"}}));
  workspace->GetUnplacedTrendModules(&count, &candidates);
  EXPECT_EQ(names(count, candidates, [&](int i) { return workspace->GetUnplacedTrendName(i); }),
            (std::vector<std::pair<int, std::string>>{{4, "T2"}}));

  // Alarms count for placed graphs only; type 7 counts placed or not.
  for (CKitModule* module : kit) module->SetAlarmStatus(0);
  kit[0]->SetAlarmStatus(1);
  kit[2]->SetAlarmStatus(2);
  // Module 4 is in no graph list, so its alarm is left out and the count is 2. Module 2 counts
  // with status 2 just as module 0 does with status 1.
  kit[4]->SetAlarmStatus(1);
  EXPECT_EQ(workspace->CountAlarmedGraphs(), 2);
  kit[1]->SetTypeCode(7);
  // Module 6 is neither placed nor compatible and still counts, which makes two together with the
  // placed module 1.
  kit[6]->SetTypeCode(7);
  EXPECT_EQ(workspace->GetNumCDSAModules(), 2);

  kit[2]->SetYRange(-5, 250, 30);
  kit[2]->SetGraphType(2);
  double lower = 0, upper = 0;
  int zoom = 0;
  // The argument is a position in the trend list, not a module index or graph number: position 1
  // is T1, module 2.
  workspace->GetTrendGraphYRange(1, &lower, &upper, &zoom);
  EXPECT_EQ(std::make_tuple(lower, upper, zoom), std::make_tuple(-5.0, 250.0, 30));
  EXPECT_EQ(workspace->GetTrendGraphType(1), 2);
  EXPECT_EQ(workspace->GetTrendGraphType(0), 0);

  workspace->SetColorScale(-3, 40, 0);
  // The variables start with values other than those expected, so an output that is not filled in
  // would show.
  int linear = 1, low = 0, high = 0;
  workspace->GetColorScale(&low, &high, &linear);
  EXPECT_EQ(std::make_tuple(low, high, linear), std::make_tuple(-3, 40, 0));
  workspace->SetCopyCounter(7);
  EXPECT_EQ(workspace->GetCopyCounter(), 7);
  EXPECT_EQ(std::string(workspace->GetTrendGraphName(1)), "T1");
  EXPECT_EQ(std::string(workspace->GetDigitalGraphName(0)), "R0");
  // No graph was selected in this test, and the name is then an empty string instead of an error.
  EXPECT_EQ(workspace->GetSelectedGraphName(), CString());

  // A name no module carries is a failed precondition.
  EXPECT_EQ(workspace->FindModuleByName("T2"), kit[4]);
  EXPECT_EQ(Reports("LPWorkspace"), 0);
  EXPECT_EQ(workspace->FindModuleByName("Keiner"), nullptr);
  EXPECT_EQ(Reports("LPWorkspace"), 1);
}

TEST_F(WorkspaceGraphs, LargeFontsReachEveryGraphAndWidenTheXAxis) {
  CLPWorkspace* workspace = Show(600, 400, {{"R0", 3, 0, 80}}, {{"T0", 0, 80, 150}, {"T1", 0, 230, 150}});
  ASSERT_NE(workspace, nullptr);
  std::vector<CKitModule*> kit = KitModules(*workspace);
  // The second pass switches back from the large font, so it checks that fonts, tick count and
  // axis height all return to their normal values.
  for (BOOL large : {TRUE, FALSE}) {
    SCOPED_TRACE(large);
    workspace->SetLargeFont(large);
    // The read-out's base height doubles with the large font, though its rectangle is expected to
    // keep its bottom at 79 further down.
    EXPECT_EQ(kit[0]->GetReadout()->GetBaseHeight(), large ? 160 : 80);
    for (int i : {1, 2}) EXPECT_EQ(dynamic_cast<CLivePlotWnd*>(kit[static_cast<size_t>(i)]->GetWindow())->IsLargeFont(), large);
    EXPECT_EQ(kit[2]->GetWindow()->GetNumXTicks(), large ? 3u : 5u);
    const int axis = large ? 40 : 20;
    EXPECT_EQ(workspace->GetXAxisHeight(), axis);
    EXPECT_EQ(view->GetXAxisHeight(), axis);
    // The graphs are arranged over what the X axis leaves of the client area: the read-out row keeps its 80
    // pixels and the last trend graph carries the axis.
    const int usable = 420 - axis;
    EXPECT_EQ(kit[0]->GetGraphRect().bottom, 79);
    const auto [top, height] = PlacementOf(*kit[2]);
    const CRect last(kit[2]->GetGraphRect());
    // The fraction is turned into pixels by rounding to the nearest whole number. For example, a
    // top of 230 / 400 and a height of 150 / 400 with the 20 pixel axis give a top of 230 and a
    // bottom of 230 + 150 - 1 + 20 = 399.
    EXPECT_EQ(last.top, static_cast<int>(std::floor(usable * top + 0.5)));
    EXPECT_EQ(last.bottom, last.top + static_cast<int>(std::floor(usable * height + 0.5)) - 1 + axis);
  }
}

}  // namespace
