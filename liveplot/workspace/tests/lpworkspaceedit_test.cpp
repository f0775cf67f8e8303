// The workspace's graph editing: the list dialogs (scripted doubles in the dialog registry), the edits of
// one graph, moving, removing and inserting graphs, the layout of printed trends, and the failed
// preconditions of the operations on a selected or named graph.
#include "liveplot/workspace/lpworkspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "commons/commonsutil.h"
#include "kitmodule.h"
#include "liveplot/dialogs/dlgtrendingrate.h"
#include "liveplot/modules/dedmodulecdspectra.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "liveplot/workspace/workspacedialogs.h"
#include "modulekit.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/testdriver.h"
#include "scriptedgraph.h"
#include "workspacetest.h"

namespace {

using workspacetest::HintDocument;
using workspacetest::kHintGraphs;
using workspacetest::PlacementOf;
using workspacetest::GraphOrder;
using workspacetest::YRangeOf;
using workspacetest::KitModule;


// The used places of a list as "count:index,index", with "!" when a place beyond the count is used or the
// list has not its full length.
std::string Listed(int count, const std::vector<int>& places, size_t size) {
  // The text is built so that a wrong list cannot equal a right one. A count of 2 over 24 places
  // holding 1, 2 and then -1 gives "2:1,2". If a place after the second holds anything but -1, or
  // the list has another length than `size`, the same text ends in "!".
  std::string text = std::to_string(count) + ":";
  bool wrong = places.size() != size;
  for (size_t p = 0; p < places.size(); ++p) {
    if (static_cast<int>(p) < count)
      text += (p ? "," : "") + std::to_string(places[p]);
    else
      wrong = wrong || places[p] != -1;
  }
  return text + (wrong ? "!" : "");
}

// Fixture of the editing tests. It notes the hints the document sends, so that a test can tell an
// edit that announces itself from one that does not, and it hides the base class's Scripted with
// one that empties the noted hints after the workspace is built.
class WorkspaceEdit : public workspacetest::WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    NoteHints();
  }
  // The scripted workspace with no hint sent yet.
  CLPWorkspace* Scripted(const std::vector<GraphOrder>& digital, const std::vector<GraphOrder>& trend,
                         const std::vector<GraphOrder>& unplaced = {}) {
    // The qualifier is needed: without it the name finds this method again and the call recurses
    // without end. The hints are cleared after the build, so what a test reads later comes from
    // its own operation.
    CLPWorkspace* workspace = WorkspaceTest::Scripted(digital, trend, unplaced);
    hints->clear();
    return workspace;
  }
};

// ---- The list dialogs ---------------------------------------------------------------------------------------

// Runs the operation with a scripted double of its dialog that ends with `result` and answers `edited`
// through `edit`: the operation's result and the arguments the dialog got, described.
template <class Dialog, class Edit, class Describe>
std::pair<int, std::string> RunList(CLPWorkspace& workspace, int (CLPWorkspace::*operation)(), INT_PTR result,
                                    int edited, Edit edit, Describe describe) {
  // The double has to exist, with its result and answers filled in, before the operation is
  // called, because the dialog opens and closes inside that call.
  modulekit::DialogScript<Dialog> script;
  script.result = result;
  edit(script.answers, edited);
  const int done = (workspace.*operation)();
  // A dialog that did not run, or ran more than once, comes back as text such as "runs 0". The
  // caller's comparison then fails with a readable message, and received[0] is not touched when
  // there is nothing in it.
  if (script.received.size() != 1) return {done, "runs " + std::to_string(script.received.size())};
  const auto& args = script.received[0];
  // The owner adds nothing to the description when it is right. With another parent or workspace
  // the prefix makes the text differ from the row's expected one, so callers need no check of
  // their own.
  const std::string owner = args.pParent == nullptr && args.pWorkspace == &workspace ? "" : "wrong owner ";
  return {done, owner + describe(args)};
}

// Each row is run through three ways of closing its dialog. The row fixes what the dialog is
// given, which must not depend on how it is closed; the close fixes the operation's result and the
// modified flag.
TEST_F(WorkspaceEdit, TheListDialogsGetTheWorkspaceAndItsPlacesAndMarkOnlyWhatTheyEdited) {
  using Run = std::function<std::pair<int, std::string>(CLPWorkspace&, INT_PTR, int)>;
  // `run` hides the dialog type, the edit method and the name of the edited flag behind one
  // signature, so that dialogs with different argument structures fit one table. `given` is the
  // text their descriptions must produce.
  struct Row {
    const char* what;
    BOOL icu;
    Run run;
    std::string given;
  };
  // The places are module indices: the read-out R is module 0, the trend graphs T1 and T2 are 1
  // and 2, which gives "digital 1:0 trend 2:1,2". The digital list has 6 places and the trend list
  // 24. The alarm dialog's flag is the reverse of the ICU mode, 1 outside it and 0 in it.
  const std::vector<Row> rows = {
      {"Y scales", FALSE,
       [](CLPWorkspace& w, INT_PTR result, int edited) {
         return RunList<CWsDlgModYScale>(
             w, &CLPWorkspace::EditYScales, result, edited, [](auto& a, int e) { a.bScaleEdited = e; },
             [](const tagMODYSCALEARGS& a) { return "trend " + Listed(a.nTrend, a.trendPlaces, 24); });
       },
       "trend 2:1,2"},
      {"alarms", FALSE,
       [](CLPWorkspace& w, INT_PTR result, int edited) {
         return RunList<CWsDlgModAlarm>(
             w, &CLPWorkspace::EditAlarms, result, edited, [](auto& a, int e) { a.bAlarmEdited = e; },
             [](const tagMODALARMARGS& a) {
               return "digital " + Listed(a.nDigital, a.digitalPlaces, 6) + " trend " +
                      Listed(a.nTrend, a.trendPlaces, 24) + " flag " + std::to_string(a.bNotIcu);
             });
       },
       "digital 1:0 trend 2:1,2 flag 1"},
      {"alarms in ICU mode", TRUE,
       [](CLPWorkspace& w, INT_PTR result, int edited) {
         return RunList<CWsDlgModAlarm>(
             w, &CLPWorkspace::EditAlarms, result, edited, [](auto& a, int e) { a.bAlarmEdited = e; },
             [](const tagMODALARMARGS& a) { return "flag " + std::to_string(a.bNotIcu); });
       },
       "flag 0"},
      {"colours", FALSE,
       [](CLPWorkspace& w, INT_PTR result, int edited) {
         return RunList<CWsDlgModColor>(
             w, &CLPWorkspace::EditColors, result, edited, [](auto& a, int e) { a.bColorEdited = e; },
             [](const tagMODCOLORARGS& a) {
               return "digital " + Listed(a.nDigital, a.digitalPlaces, 6) + " trend " +
                      Listed(a.nTrend, a.trendPlaces, 24);
             });
       },
       "digital 1:0 trend 2:1,2"},
      {"digital flash", FALSE,
       [](CLPWorkspace& w, INT_PTR result, int edited) {
         return RunList<CWsDlgModDigFlash>(
             w, &CLPWorkspace::EditDigitalFlash, result, edited, [](auto& a, int e) { a.bFlashEdited = e; },
             [](const tagMODDIGFLASHARGS& a) { return "digital " + Listed(a.nDigital, a.digitalPlaces, 6); });
       },
       "digital 1:0"},
  };
  struct Close {
    INT_PTR result;
    int edited;
    int done;
    BOOL modified;
  };
  // The result follows the button and the modified flag needs both: OK with an edit returns 1 and
  // marks the workspace, OK without one returns 1 and marks nothing. Cancel returns 0 and marks
  // nothing even though the dialog reports an edit.
  const Close closes[] = {{IDCANCEL, 1, 0, FALSE}, {IDOK, 1, 1, TRUE}, {IDOK, 0, 1, FALSE}};
  for (const Row& row : rows) {
    for (const Close& close : closes) {
      SCOPED_TRACE(testing::Message() << row.what << (close.result == IDOK ? " OK" : " Cancel")
                                      << (close.edited ? " edited" : ""));
      document->SetIcuMode(row.icu);
      CLPWorkspace* workspace = Scripted({{"R", 3}}, {{"T1", 0}, {"T2", 0}});
      ASSERT_NE(workspace, nullptr);
      const auto [done, given] = row.run(*workspace, close.result, close.edited);
      EXPECT_EQ(done, close.done);
      EXPECT_EQ(given, row.given);
      EXPECT_EQ(workspace->IsModified(), close.modified);
      EXPECT_EQ(Names(*workspace, false), (std::vector<std::string>{"T1", "T2"}));
      Again();
    }
  }
}

// Here the workspace stays alive under a dialog that changes its modules and lists directly.
// Cancel does not take those changes back: the new read-out stays in the trend list where the
// dialog put it. After OK it is sorted by its kind into the digital list.
TEST_F(WorkspaceEdit, TheGraphListIsEditedWithoutWindowsThenSortedPlacedAndPrepared) {
  struct Row {
    const char* what;
    INT_PTR result;
    bool closing;
    int done;
    std::vector<std::string> digital, trend;  // the lists afterwards
  };
  const std::vector<Row> rows = {
      {"OK", IDOK, false, 1, {"R", "Neu"}, {"T1", "T2"}},
      {"Cancel", IDCANCEL, false, 0, {"R"}, {"T1", "T2", "Neu"}},
      {"OK while the document closes", IDOK, true, 0, {"R"}, {"T1", "T2", "Neu"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    OpenRecording({{120, 0}});
    ShowView(600, 400);
    CLPWorkspace* workspace = Open(workspacetest::kDefaultWorkspace);
    ASSERT_NE(workspace, nullptr);
    workspace->AddModule(KitModule("R", "C3", 3, 0, 0, 0.2).release());
    workspace->AddModule(KitModule("T1", "C3", 0, 0, 0.2, 0.4).release());
    workspace->AddModule(KitModule("T2", "C4", 0, 0, 0.6, 0.4).release());
    // These are indices in the order of the AddModule calls above, which holds because the default
    // workspace brings no graphs of its own. The module added in the dialog later becomes number 3
    // for the same reason.
    const int digital[] = {0}, trend[] = {1, 2};
    workspace->SetGraphLists(1, digital, 2, trend);
    workspace->RestartCalculation();
    GiveWindows(*workspace);
    workspace->CreateGraphWindows(FALSE);
    // Building the lists and windows is not the edit under test, so the flag is reset here. What
    // IsModified reports at the end then comes from EditGraphList.
    workspace->SetModified(FALSE);
    std::vector<CKitModule*> kit = KitModules(*workspace);
    ASSERT_NE(kit[0]->GetReadout(), nullptr);
    ASSERT_NE(kit[2]->GetWindow(), nullptr);

    modulekit::DialogScript<CWsDlgModAddRemove> script;
    script.result = row.result;
    script.answers.bGraphEdited = 1;
    // Filled in while the dialog is open. A look after the call would prove nothing about the
    // order, because the windows are still missing then and come back later.
    bool windowsGone = false;
    // The dialog adds a read-out through the module factory, which the trend list receives.
    script.whileOpen = [&](const tagMODADDREMOVEARGS& args) {
      windowsGone = !kit[0]->GetReadout() && !kit[1]->GetWindow() && !kit[2]->GetWindow();
      std::unique_ptr<CKitModule> added = KitModule("Neu", "C4", 3);
      added->SetSigFileManager(args.pManager);
      added->AttachToRecording();
      // release() hands the module over to the workspace, so the unique_ptr must not delete it. It
      // is given its file manager and attached to the recording before that, while this code still
      // holds it.
      args.pWorkspace->AddModule(added.release());
      const int trendAfter[] = {1, 2, 3};
      args.pWorkspace->SetGraphLists(1, digital, 3, trendAfter);
      // The document starts closing while the dialog is still open, so the operation has to look
      // at that state after the dialog returns. The row expects OK to count for nothing then:
      // result 0, no sorting, no layout and no modified flag.
      if (row.closing) args.pWorkspace->MarkClosing();
    };
    EXPECT_EQ(workspace->EditGraphList(), row.done);
    EXPECT_TRUE(windowsGone);
    ASSERT_EQ(script.received.size(), 1u);
    const tagMODADDREMOVEARGS& given = script.received[0];
    EXPECT_EQ(given.nModules, 3);
    EXPECT_EQ(given.bLive, 0);
    EXPECT_EQ(given.strSigFilePath, document->GetSigFilePath());
    EXPECT_EQ(given.pManager, document->GetSigFileManager());
    EXPECT_EQ(given.strGraphListFolder, CString(KvtGetUserPath()) + "LivePlot\\GraphList\\");
    EXPECT_EQ(Names(*workspace, true), row.digital);
    EXPECT_EQ(Names(*workspace, false), row.trend);
    EXPECT_EQ(workspace->IsModified(), row.done ? TRUE : FALSE);
    // Laid out and started only after OK.
    CModule* added = workspace->GetModule(3);
    // A top of -1 means the graph has not been laid out. After OK the new read-out stands in the
    // row at the top of the view, so its top is 0.
    EXPECT_EQ(PlacementOf(*added).first, row.done ? 0.0 : -1.0);
    EXPECT_EQ(added->IsInitialized(), row.done);
    // The windows come back with the next refresh.
    EXPECT_EQ(kit[2]->GetWindow(), nullptr);
    Again();
  }
}

// The modules are A, B, C and R with the indices 0 to 3. The dialog answers with R as read-out and
// A, B, C as trend graphs. The selection is a position counted through the read-outs and then the
// trend graphs, not a module index: 1 means B before the dialog and 3 means C after it, in the
// order R, A, B, C.
TEST_F(WorkspaceEdit, TheSelectionDialogGivesCountsPlacesAndSelectionAndReplacesOnlyAfterAReorder) {
  for (const bool reordered : {false, true}) {
    SCOPED_TRACE(reordered ? "order changed" : "order kept");
    CLPWorkspace* workspace = Scripted({}, {{"A", 0, 0, 0.5}, {"B", 0, 0.5, 0.5}}, {{"C", 0}, {"R", 3}});
    ASSERT_NE(workspace, nullptr);
    workspace->SetSelectedGraph(1);
    modulekit::DialogScript<CWsDlgModSelect> script;
    script.answers.nDigital = 1;
    script.answers.digitalPlaces = {3};
    script.answers.nTrend = 3;
    script.answers.trendPlaces = {0, 1, 2};
    script.answers.nCurrentGraph = 3;
    script.answers.bModified = 1;
    script.answers.bOrderChanged = reordered ? 1 : 0;
    EXPECT_EQ(workspace->SelectGraphs(), 1);
    ASSERT_EQ(script.received.size(), 1u);
    const tagMODSELECTARGS& given = script.received[0];
    EXPECT_EQ(given.nModules, 4);
    EXPECT_EQ(Listed(given.nDigital, given.digitalPlaces, 6), "0:");
    EXPECT_EQ(Listed(given.nTrend, given.trendPlaces, 24), "2:0,1");
    EXPECT_EQ(given.nSelectedGraph, 1);
    // The placed graphs' windows went before the lists changed; then every graph was started.
    EXPECT_EQ(log, (std::vector<std::string>{"A DestroyGraphWindow", "B DestroyGraphWindow", "R InitCalculation",
                                             "A InitCalculation", "B InitCalculation", "C InitCalculation"}));
    EXPECT_EQ(Names(*workspace, true), std::vector<std::string>{"R"});
    EXPECT_EQ(Names(*workspace, false), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(workspace->GetSelectedGraph(), 3);
    EXPECT_TRUE(workspace->IsModified());
    // A kept order keeps the placed graphs where they were; a new one lays every graph out anew, one below the
    // other under the read-out row.
    const double row = PlacementOf(Graph(*workspace, 3)).second;
    const double share = PlacementOf(Graph(*workspace, 2)).second;
    EXPECT_EQ(PlacementOf(Graph(*workspace, 0)), reordered ? std::make_pair(row, share) : std::make_pair(0.0, 0.5));
    if (reordered) {
      EXPECT_DOUBLE_EQ(PlacementOf(Graph(*workspace, 2)).first, row + 2 * share);
    }
    Again();
  }
  // Cancel leaves the log empty, so the graph windows are destroyed after the dialog was accepted
  // and not before it opens. EditGraphList differs here: its windows are already gone while its
  // dialog is open.
  CLPWorkspace* workspace = Scripted({}, {{"A", 0, 0, 0.5}, {"B", 0, 0.5, 0.5}});
  ASSERT_NE(workspace, nullptr);
  modulekit::DialogScript<CWsDlgModSelect> cancelled;
  cancelled.result = IDCANCEL;
  EXPECT_EQ(workspace->SelectGraphs(), 0);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(Names(*workspace, false), (std::vector<std::string>{"A", "B"}));
  EXPECT_FALSE(workspace->IsModified());
}

TEST_F(WorkspaceEdit, TheRefreshRateIsTheOneTypedAfterOK) {
  for (const bool accepted : {true, false}) {
    SCOPED_TRACE(accepted ? "OK" : "Cancel");
    CLPWorkspace* workspace = Scripted({}, {{"A", 0}});
    ASSERT_NE(workspace, nullptr);
    // The handler is registered before the edit starts because EditRefreshRate does not return
    // until the dialog is closed. It types 120 in both passes, so the Cancel pass shows that a
    // typed value is dropped and the interval stays at 60.
    uitest::OnDialog(CDlgTrendingRate::IDD, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(d.Text(CDlgTrendingRate::kRateEdit), CString("60"));
      d.SetText(CDlgTrendingRate::kRateEdit, "120");
      d.Click(accepted ? IDOK : IDCANCEL);
    });
    workspace->EditRefreshRate();
    EXPECT_EQ(workspace->GetRefreshInterval(), accepted ? 120 : 60);
    EXPECT_EQ(workspace->IsModified(), accepted ? TRUE : FALSE);
    Again();
  }
}

// Three outcomes are kept apart. The arrays take a scale when it was accepted and differs from the
// workspace's, the result is 1 when in addition an array is among the placed graphs, and the
// modified flag is set after every OK in the table, even for the same scale.
TEST_F(WorkspaceEdit, AColourScaleReachesEveryColourDensityArrayAndCountsWhereOneIsShown) {
  struct Row {
    const char* what;
    INT_PTR result;
    int lower, upper, linear;
    bool shown;  // the first array is a trend graph
    int done;
    std::tuple<int, int, int> arrays;  // what both arrays hold afterwards
  };
  const std::vector<Row> rows = {
      {"the same scale", IDOK, 0, 100, 1, true, 0, {7, 8, 1}},
      {"a new scale with an array shown", IDOK, -2, 3, 0, true, 1, {-2, 3, 0}},
      {"a new scale with no array shown", IDOK, -2, 3, 0, false, 0, {-2, 3, 0}},
      {"Cancel", IDCANCEL, -2, 3, 0, true, 0, {7, 8, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CLPWorkspace* workspace = Scripted({}, {{"T", 0}});
    ASSERT_NE(workspace, nullptr);
    for (const char* name : {"CDSA 1", "CDSA 2"}) {
      auto* array = new CDedModuleCDSpectra;
      array->SetDefaults();
      array->SetName(name);
      // The arrays start with another scale than the workspace's 0, 100, 1. Without that
      // difference the row with the same scale could not show that the arrays are left untouched.
      array->SetColorScale(7, 8, 1);
      workspace->AddModule(array);
    }
    // Module 0 is the graph T and module 1 the first array, so a count of 2 shows that array and a
    // count of 1 shows none. The second array, module 2, is in no list in any row and must take
    // the new scale all the same.
    const int trend[] = {0, 1};
    workspace->SetGraphLists(0, nullptr, row.shown ? 2 : 1, trend);
    workspace->SetColorScale(0, 100, 1);
    workspace->SetModified(FALSE);
    modulekit::DialogScript<CWsDlgModCDS> script;
    script.result = row.result;
    script.answers = {row.lower, row.upper, row.linear};
    EXPECT_EQ(workspace->EditColorScale(), row.done);
    ASSERT_EQ(script.received.size(), 1u);
    EXPECT_EQ(std::make_tuple(script.received[0].nLower, script.received[0].nUpper, script.received[0].bLinear),
              std::make_tuple(0, 100, 1));
    for (int m = 1; m <= 2; ++m) {
      std::tuple<int, int, int> scale;
      workspace->GetModule(m)->GetColorScale(&std::get<0>(scale), &std::get<1>(scale), &std::get<2>(scale));
      EXPECT_EQ(scale, row.arrays) << m;
    }
    std::tuple<int, int, int> kept;
    workspace->GetColorScale(&std::get<0>(kept), &std::get<1>(kept), &std::get<2>(kept));
    EXPECT_EQ(kept, row.result == IDOK ? std::make_tuple(row.lower, row.upper, row.linear) : std::make_tuple(0, 100, 1));
    EXPECT_EQ(workspace->IsModified(), row.result == IDOK ? TRUE : FALSE);
    Again();
  }
}

// ---- One graph ----------------------------------------------------------------------------------------------

TEST_F(WorkspaceEdit, TheSelectedGraphZoomsByItsStepAndOnlyLineAndMinMaxGraphsZoomAlone) {
  CLPWorkspace* workspace = Scripted({{"R", 3}}, {{"T", 0}});
  ASSERT_NE(workspace, nullptr);
  CScriptedGraph& graph = Graph(*workspace, 1);
  workspace->SetSelectedGraph(1);
  // The step of 25 acts as a percentage on both limits. Zooming out multiplies by 1.25, which
  // takes -50 and 100 to -62.5 and 125; zooming in divides by 1.25 and gives -40 and 80. The range
  // is set anew in between so that both start from the same limits.
  graph.SetYRange(-50, 100, 25);
  workspace->ZoomOutSelectedY();
  EXPECT_EQ(YRangeOf(graph), std::make_tuple(-62.5, 125.0, 25));
  EXPECT_TRUE(workspace->IsModified());
  graph.SetYRange(-50, 100, 25);
  workspace->ZoomInSelectedY();
  EXPECT_EQ(YRangeOf(graph), std::make_tuple(-40.0, 80.0, 25));

  // Nothing and the read-out selected, then a trend graph of each kind.
  struct Row {
    int selected, kind, canZoom, hasColor;
  };
  // A selected read-out has a colour but cannot be zoomed. Of the trend graphs, kinds 0 and 2 can
  // be zoomed alone; kinds 4 and 6 have no single colour to edit, the others listed do. With
  // nothing selected both answers are 0, whatever kind the trend graph has.
  const Row rows[] = {{-1, 0, 0, 0}, {0, 0, 0, 1}, {1, 0, 1, 1}, {1, 1, 0, 1}, {1, 2, 1, 1}, {1, 4, 0, 0},
                      {1, 5, 0, 1},  {1, 6, 0, 0}, {1, 7, 0, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "selected " << row.selected << " of kind " << row.kind);
    graph.SetGraphType(row.kind);
    workspace->SetSelectedGraph(row.selected);
    EXPECT_EQ(workspace->CanZoomSelected(), row.canZoom);
    EXPECT_EQ(workspace->HasSelectedColor(), row.hasColor);
  }
}

// The same editor is reached in two ways, through the selection and through the graph's name. Both
// give it the same texts and store the same values; they differ in the hint to the views, which is
// checked at the end.
TEST_F(WorkspaceEdit, TheYScaleEditorShowsTheLimitsAndStoresWhatIsTyped) {
  for (const bool byName : {false, true}) {
    for (const INT_PTR result : {IDOK, IDCANCEL}) {
      SCOPED_TRACE(testing::Message() << (byName ? "by name" : "selected") << (result == IDOK ? " OK" : " Cancel"));
      CLPWorkspace* workspace = Scripted({{"R", 3}}, {{"T", 2}});
      ASSERT_NE(workspace, nullptr);
      CScriptedGraph& graph = Graph(*workspace, 1);
      graph.SetYRange(-0.5, 1000000, 25);
      workspace->SetSelectedGraph(1);
      modulekit::DialogScript<CWsDlgModYScaleEdit> script;
      script.result = result;
      script.answers = {-5, 250.5, 30};
      if (byName)
        workspace->EditYScaleByName("T");
      else
        workspace->EditSelectedYScale();
      ASSERT_EQ(script.received.size(), 1u);
      const tagYSCALEEDITARGS& given = script.received[0];
      // The limits reach the dialog as text with six significant digits, as %g writes them, so
      // 1000000 arrives as "1e+06" while -0.5 and 25 stay as they are. The answers come back as
      // numbers.
      EXPECT_EQ(std::make_tuple(std::string(given.strLower), std::string(given.strUpper), std::string(given.strStep)),
                std::make_tuple(std::string("-0.5"), std::string("1e+06"), std::string("25")));
      EXPECT_EQ(YRangeOf(graph), result == IDOK ? std::make_tuple(-5.0, 250.5, 30) : std::make_tuple(-0.5, 1000000.0, 25));
      EXPECT_EQ(workspace->IsModified(), result == IDOK ? TRUE : FALSE);
      // An edit by name sends one hint about the graphs after OK. The edit of the selected graph
      // changes the range and marks the workspace without sending one, and Cancel sends none
      // either way.
      EXPECT_EQ(*hints, byName && result == IDOK ? std::vector<LPARAM>{kHintGraphs} : std::vector<LPARAM>{});
      Again();
    }
  }
}

TEST_F(WorkspaceEdit, TheColourDialogOpensOnTheGraphsColourAndAColourRefusedBeeps) {
  CLPWorkspace* workspace = Scripted({{"R", 3}}, {{"T", 0}});
  ASSERT_NE(workspace, nullptr);
  CScriptedGraph& readout = Graph(*workspace, 0);
  CScriptedGraph& trend = Graph(*workspace, 1);
  readout.SetColor(RGB(1, 2, 3));
  trend.SetColor(RGB(4, 5, 6));
  {
    // The program's dialog.
    modulekit::DialogScript<CWsDlgLPColor> script;
    // The double lives in this inner block on purpose. Once it is gone, the edit further down
    // finds no program dialog and has to fall back to the platform's.
    script.answers.crColor = RGB(10, 20, 30);
    workspace->SetSelectedGraph(0);
    workspace->EditSelectedColor();
    ASSERT_EQ(script.received.size(), 1u);
    EXPECT_EQ(script.received[0].crInitial, RGB(1, 2, 3));
    EXPECT_EQ(script.received[0].dwFlags, static_cast<DWORD>(CC_RGBINIT));
    EXPECT_EQ(script.received[0].pParent, nullptr);
    EXPECT_EQ(readout.GetColor(), RGB(10, 20, 30));
    EXPECT_TRUE(workspace->IsModified());
    EXPECT_TRUE(hints->empty());
  }
  // Without it the platform's colour dialog, started on the graph's colour.
  workspace->SetModified(FALSE);
  // The request is copied out of the handler because the driver is there only while the dialog
  // runs. Its flags are compared after the edit has returned.
  uitest::DialogDriver::Request asked;
  uitest::OnDialog(COLORDLGORD, [&](uitest::DialogDriver& d) {
    asked = d.Asked();
    d.AnswerColor(RGB(40, 50, 60));
  });
  workspace->EditColorByName("T");
  EXPECT_EQ(asked.flags, static_cast<DWORD>(CC_RGBINIT));
  EXPECT_EQ(trend.GetColor(), RGB(40, 50, 60));
  EXPECT_TRUE(workspace->IsModified());
  EXPECT_EQ(*hints, std::vector<LPARAM>{kHintGraphs});

  // A colour the graph refuses: a beep of 100 Hz for 100 ms, nothing marked.
  workspace->SetModified(FALSE);
  // The edit just before left its own hint, which would spoil the check for an empty list below.
  // The first TakeTones call does the same for the tones: what it returns is thrown away, so the
  // second one holds just the refusal's beep.
  hints->clear();
  uitest::TakeTones();
  trend.RefuseColors();
  modulekit::DialogScript<CWsDlgLPColor> refused;
  refused.answers.crColor = RGB(70, 80, 90);
  workspace->EditColorByName("T");
  const std::vector<uitest::Tone> tones = uitest::TakeTones();
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_EQ(tones[0].frequency, 100u);
  EXPECT_EQ(tones[0].duration, 100u);
  EXPECT_EQ(trend.GetColor(), RGB(40, 50, 60));
  EXPECT_FALSE(workspace->IsModified());
  EXPECT_TRUE(hints->empty());
}

// Two modules are called R: the placed read-out, module 0, and an unplaced one, module 2. The
// flash edit has to find the placed one, and the description has to come from the first of the
// two.
TEST_F(WorkspaceEdit, AReadOutsFlashIsEditedWithItsAlarmLimitsAndTheDescriptionIsTheFirstModules) {
  CLPWorkspace* workspace = Scripted({{"R", 3}}, {{"T", 0}}, {{"R", 0}});
  ASSERT_NE(workspace, nullptr);
  CScriptedGraph& readout = Graph(*workspace, 0);
  readout.SetAlarmSettings(120, 40, 5, 10);
  readout.SetDigitalFlash(0);
  modulekit::DialogScript<CWsDlgDigFlashEdit> script;
  script.answers.bFlashEnabled = 1;
  workspace->EditDigitalFlashByName("R");
  ASSERT_EQ(script.received.size(), 1u);
  // The dialog is shown the upper limit 120 and the lower limit 40 from the graph's alarm settings
  // next to the current flash state. Of these it can answer the flash alone here, and the graph's
  // flash goes from 0 to 1.
  EXPECT_EQ(std::make_tuple(script.received[0].bFlash, script.received[0].dUpper, script.received[0].dLower,
                            script.received[0].nFlag),
            std::make_tuple(0, 120.0, 40.0, 0));
  int flash = 0;
  readout.GetDigitalFlash(&flash);
  EXPECT_EQ(flash, 1);
  EXPECT_TRUE(workspace->IsModified());
  EXPECT_EQ(*hints, std::vector<LPARAM>{kHintGraphs});

  // Two modules of one name: the first one's settings.
  Graph(*workspace, 2).SetSource(0, 1, "C4");
  // The second R now has the channel C4, so the two descriptions differ. Finding C3 in the
  // expected text makes sure that the comparison really tells the first module from the second.
  CString expected;
  readout.GetDescription(expected);
  EXPECT_EQ(workspace->GetGraphDescription("R"), expected);
  EXPECT_NE(expected.Find("C3"), -1);
}

// ---- Moving, removing and inserting ----------------------------------------------------------------------------

TEST_F(WorkspaceEdit, MovesSwapNeighboursKeepTheirBandAndTheSelectionFollows) {
  // The selection is a position in the read-outs followed by the trend graphs: R1 and R2 are 0 and
  // 1, A, B and C are 2 to 4. It stays with its graph, so moving B below C takes a selected C from
  // 4 to 3.
  struct Row {
    const char* what;
    std::function<void(CLPWorkspace&)> move;
    int selected, selectedAfter;
    std::vector<std::string> digital, trend;
    std::vector<std::pair<double, double>> placements;  // of A, B and C
    bool recreated;                                      // the windows made anew (the last trend graph moved)
  };
  // Top and height as fractions of the view, without gaps: A ends at 0.5, B at 0.6 and C at 1. Two
  // graphs that change places keep their heights and together fill the same band. B above A gives
  // B 0.2 to 0.3 and A 0.3 to 0.6; C above B gives C 0.5 to 0.9 and B 0.9 to 1.
  const std::pair<double, double> a{0.2, 0.3}, b{0.5, 0.1}, c{0.6, 0.4};
  const std::vector<Row> rows = {
      {"the first read-out left", [](CLPWorkspace& w) { w.MoveDigitalGraphUp("R1"); }, 0, 0, {"R1", "R2"},
       {"A", "B", "C"}, {a, b, c}, false},
      {"the last trend graph down", [](CLPWorkspace& w) { w.MoveTrendGraphDown("C"); }, 4, 4, {"R1", "R2"},
       {"A", "B", "C"}, {a, b, c}, false},
      {"a read-out right", [](CLPWorkspace& w) { w.MoveDigitalGraphDown("R1"); }, 0, 1, {"R2", "R1"},
       {"A", "B", "C"}, {a, b, c}, false},
      {"B up above A", [](CLPWorkspace& w) { w.MoveTrendGraphUp("B"); }, 3, 2, {"R1", "R2"}, {"B", "A", "C"},
       {{0.3, 0.3}, {0.2, 0.1}, c}, false},
      {"B down below C, C selected", [](CLPWorkspace& w) { w.MoveTrendGraphDown("B"); }, 4, 3, {"R1", "R2"},
       {"A", "C", "B"}, {a, {0.9, 0.1}, {0.5, 0.4}}, true},
      {"the last trend graph up", [](CLPWorkspace& w) { w.MoveTrendGraphUp("C"); }, 1, 1, {"R1", "R2"},
       {"A", "C", "B"}, {a, {0.9, 0.1}, {0.5, 0.4}}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A usable height of 400 pixels, of which the read-out row takes its 80: laying the graphs out again keeps
    // their placements.
    ShowView(600, 419);
    CLPWorkspace* workspace = Scripted({{"R1", 3, 0, 0.2}, {"R2", 3, 0, 0.2}},
                                       {{"A", 0, a.first, a.second}, {"B", 0, b.first, b.second}, {"C", 0, c.first, c.second}});
    ASSERT_NE(workspace, nullptr);
    workspace->SetSelectedGraph(row.selected);
    row.move(*workspace);
    EXPECT_EQ(Names(*workspace, true), row.digital);
    EXPECT_EQ(Names(*workspace, false), row.trend);
    // A move reorders the lists and leaves the modules where they are, so A, B and C are still
    // modules 2 to 4 after the two read-outs. The comparison allows a tiny difference because sums
    // such as 0.5 + 0.4 are not exact in binary.
    for (int m = 2; m < 5; ++m) {
      EXPECT_NEAR(PlacementOf(Graph(*workspace, m)).first, row.placements[m - 2].first, 1e-12) << m;
      EXPECT_NEAR(PlacementOf(Graph(*workspace, m)).second, row.placements[m - 2].second, 1e-12) << m;
    }
    EXPECT_EQ(workspace->GetSelectedGraph(), row.selectedAfter);
    // A move beyond the end of a list leaves both lists as they were. It must then neither mark
    // the workspace nor send a hint, so both expectations hang on this one flag.
    const bool moved = row.digital != std::vector<std::string>{"R1", "R2"} || row.trend != std::vector<std::string>{"A", "B", "C"};
    EXPECT_EQ(workspace->IsModified(), moved ? TRUE : FALSE);
    EXPECT_EQ(*hints, moved ? std::vector<LPARAM>{kHintGraphs} : std::vector<LPARAM>{});
    EXPECT_EQ(log, row.recreated ? MadeWindows(row.digital, row.trend) : std::vector<std::string>{});
    Again();
  }
}

// Removing takes a graph out of its list but keeps the module, so all six are still there
// afterwards. The selection is lost with its own graph, moves down by one when a graph before it
// goes (3 to 2 without R1) and stays when one behind it goes.
TEST_F(WorkspaceEdit, RemovingAGraphClosesUpItsListAndTheSelection) {
  struct Row {
    const char* what;
    const char* removed;
    int selected, selectedAfter;
    std::vector<std::string> digital, trend;
    bool recreated;
  };
  const std::vector<Row> rows = {
      {"the selected graph", "B", 3, -1, {"R1", "R2"}, {"A", "C"}, false},
      {"a read-out before the selection", "R1", 3, 2, {"R2"}, {"A", "B", "C"}, false},
      {"a graph behind the selection", "C", 3, 3, {"R1", "R2"}, {"A", "B"}, true},
      {"a name not placed", "U", 3, 3, {"R1", "R2"}, {"A", "B", "C"}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ShowView(600, 400);
    CLPWorkspace* workspace =
        Scripted({{"R1", 3, 0, 0.2}, {"R2", 3, 0, 0.2}}, {{"A", 0, 0.2, 0.3}, {"B", 0, 0.5, 0.2}, {"C", 0, 0.7, 0.3}}, {{"U", 0}});
    ASSERT_NE(workspace, nullptr);
    // Collected once beforehand to have a number to compare with. The five placed graphs count and
    // the unplaced U does not, so a removal must bring the number down to 4 by itself.
    workspace->CollectSourceChannels();
    ASSERT_EQ(workspace->GetNumSources(), 5);
    workspace->SetSelectedGraph(row.selected);
    workspace->RemoveGraph(row.removed);
    const bool removed = std::string(row.removed) != "U";
    EXPECT_EQ(Names(*workspace, true), row.digital);
    EXPECT_EQ(Names(*workspace, false), row.trend);
    // The place after the last graph and the final place of the trend list, 23, must read -1. A
    // list that was shortened without clearing its old end would still show the removed graph or
    // its neighbour there.
    EXPECT_EQ(workspace->GetDigitalPlace(static_cast<int>(row.digital.size())), -1);
    EXPECT_EQ(workspace->GetTrendPlace(static_cast<int>(row.trend.size())), -1);
    EXPECT_EQ(workspace->GetTrendPlace(23), -1);
    EXPECT_EQ(workspace->GetNumModules(), 6);
    EXPECT_EQ(workspace->GetSelectedGraph(), row.selectedAfter);
    EXPECT_EQ(workspace->GetNumSources(), removed ? 4 : 5);
    EXPECT_EQ(workspace->IsModified(), removed ? TRUE : FALSE);
    EXPECT_EQ(*hints, removed ? std::vector<LPARAM>{kHintGraphs} : std::vector<LPARAM>{});
    // The removed graph's window goes first. The remaining windows are made anew after it when the
    // last trend graph was the one removed; the other removals leave them alone.
    std::vector<std::string> calls;
    if (removed) calls.push_back(std::string(row.removed) + " DestroyGraphWindow");
    if (row.recreated) {
      const std::vector<std::string> made = MadeWindows(row.digital, row.trend);
      calls.insert(calls.end(), made.begin(), made.end());
    }
    EXPECT_EQ(log, calls);
    Again();
  }
}

// A trend graph's place follows from y and a read-out's from x, as long as it is dropped in the
// row. A y of 300 lies in B (240 to 399), so N comes before B; an x of 400 lies in R2 (320 to
// 639), so NR comes before R2. Dropped below everything in its list, the graph goes to the end.
TEST_F(WorkspaceEdit, AGraphIsInsertedWhereItIsDroppedAndTakesTheTool) {
  struct Row {
    const char* what;
    bool withReadouts, withTrends;
    BOOL digital;
    int x, y;
    std::vector<std::string> digitalAfter, trendAfter;
    int selectedBefore, selectedAfter;
  };
  // Read-outs R1 (0 to 319) and R2 (320 to 639) in a row ending at 79; trend graphs A ending at 239, B at 399.
  const std::vector<Row> rows = {
      {"a trend graph above the row's bottom", true, true, FALSE, 500, 50, {"R1", "R2"}, {"N", "A", "B"}, 3, 4},
      {"a trend graph at 300", true, true, FALSE, 10, 300, {"R1", "R2"}, {"A", "N", "B"}, 3, 4},
      {"a trend graph below every graph", true, true, FALSE, 10, 500, {"R1", "R2"}, {"A", "B", "N"}, 3, 3},
      {"a trend graph into an empty list", true, false, FALSE, 10, 500, {"R1", "R2"}, {"N"}, 1, 1},
      {"a trend graph at 300 without read-outs", false, true, FALSE, 10, 300, {}, {"A", "N", "B"}, 0, 0},
      {"a read-out at 400 in the row", true, true, TRUE, 400, 40, {"R1", "NR", "R2"}, {"A", "B"}, 2, 3},
      {"a read-out below the row", true, true, TRUE, 10, 100, {"R1", "R2", "NR"}, {"A", "B"}, 1, 1},
      {"a read-out into an empty row", false, true, TRUE, 400, 40, {"NR"}, {"A", "B"}, 0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<GraphOrder> digital, trend;
    if (row.withReadouts) digital = {{"R1", 3, 0, 0.2}, {"R2", 3, 0, 0.2}};
    if (row.withTrends) trend = {{"A", 0, 0.2, 0.4}, {"B", 0, 0.6, 0.4}};
    CLPWorkspace* workspace = Scripted(digital, trend, {{"N", 0}, {"NR", 3}});
    ASSERT_NE(workspace, nullptr);
    // The number of read-outs is also the module index of A, because the read-outs are created
    // first. Without read-outs A is module 0.
    const int d = static_cast<int>(digital.size());
    for (int m = 0; m < workspace->GetNumModules(); ++m) Graph(*workspace, m).SetCompatible(1);
    if (row.withReadouts) {
      Graph(*workspace, 0).SetGraphRect(0, 0, 319, 79);
      Graph(*workspace, 1).SetGraphRect(320, 0, 639, 79);
    }
    if (row.withTrends) {
      Graph(*workspace, d).SetGraphRect(0, 80, 639, 239);
      Graph(*workspace, d + 1).SetGraphRect(0, 240, 639, 399);
    }
    // As in the other edits the selection counts through both lists. With B selected at 3, N
    // inserted before it moves it to 4; N added behind it leaves it at 3. A read-out inserted
    // before the trend graphs shifts a selected trend graph too.
    workspace->SetSelectedGraph(row.selectedBefore);
    workspace->SetTool(2);
    // The stored cursor needs a value other than 0, within the 100 seconds of data, so that the
    // check below can show that the insertion puts it back to the start.
    workspace->SetDataLengthForTesting(100);
    workspace->StoreCursor(50);
    log.clear();
    workspace->InsertGraph(row.digital, row.x, row.y, row.digital ? "NR" : "N");
    EXPECT_EQ(Names(*workspace, true), row.digitalAfter);
    EXPECT_EQ(Names(*workspace, false), row.trendAfter);
    EXPECT_EQ(workspace->GetSelectedGraph(), row.selectedAfter);
    EXPECT_EQ(workspace->GetCursor(), 0);
    // N and NR were created last, in this order, so they are the last two modules whatever the row
    // set up before them: N is the last but one and NR the last.
    CScriptedGraph& inserted = Graph(*workspace, workspace->GetNumModules() - (row.digital ? 1 : 2));
    EXPECT_EQ(inserted.GetTool(), 2);
    EXPECT_NE(PlacementOf(inserted).first, -1);
    EXPECT_TRUE(inserted.IsInitialized());
    EXPECT_TRUE(workspace->IsModified());
    EXPECT_EQ(*hints, std::vector<LPARAM>{kHintGraphs});
    // Every graph that stood there lost its window first.
    for (int m = 0; m < d + static_cast<int>(trend.size()); ++m) {
      CString name;
      workspace->GetModule(m)->GetName(name);
      EXPECT_NE(std::find(log.begin(), log.end(), std::string(name) + " DestroyGraphWindow"), log.end()) << name;
    }
    Again();
  }
}

// ---- Printing -----------------------------------------------------------------------------------------------

TEST_F(WorkspaceEdit, PrintedTrendsShareThePageAndTheLastTakesTheTimeAxis) {
  // The rows from 100 to 1099 make 1000. The last graph's axis takes 50 of them, and the remaining
  // 950 give each graph 475: A has 100 to 574, B has 575 to 1099 with its axis included. The
  // read-out gets no part of the page and is not printed.
  modulekit::KitRecording& recording = OpenRecording({{600, 0}});
  CLPWorkspace* workspace = Scripted({{"R", 3, 0, 0.2}}, {{"A", 0, 0, 0.5}, {"B", 0, 0.5, 0.5}});
  ASSERT_NE(workspace, nullptr);
  Graph(*workspace, 2).SetAxisHeight(50);
  workspace->BeginPrinting(nullptr, nullptr, 100, 800, 1099);
  EXPECT_EQ(CRect(Graph(*workspace, 1).GetPrintRect()), CRect(0, 100, 800, 574));
  EXPECT_EQ(CRect(Graph(*workspace, 2).GetPrintRect()), CRect(0, 575, 800, 1099));
  log.clear();
  workspace->PrintGraphs(nullptr, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"A OnPrint", "B OnPrint"}));

  // The seconds read, or those of the section the first trend graph marks.
  CSigFileManager* manager = document->GetSigFileManager();
  // The manager has to take over the recording's records before its duration is 600; the print
  // length without a section is read from there.
  manager->UpdateSections(static_cast<UINT>(recording.GetRecords()));
  ASSERT_EQ(manager->GetDuration(), 600);
  EXPECT_EQ(workspace->GetPrintSeconds(), 600);
  Graph(*workspace, 1).SetSectionShown(100, 1899);
  workspace->FetchSection();
  // Both ends of the section count, so 100 to 1899 makes 1800 seconds. The length is not cut to
  // the 600 seconds of the recording.
  EXPECT_EQ(workspace->GetPrintSeconds(), 1800);
}

// ---- Failed preconditions -----------------------------------------------------------------------------------

TEST_F(WorkspaceEdit, AnOperationWhosePreconditionFailsReportsItAndChangesNothing) {
  // For the rows that name a graph T is selected, a valid choice, so that the failure comes from
  // the name and not from the selection. U exists but is not placed, and P is placed but of a kind
  // without a Y scale to edit.
  struct Row {
    const char* what;
    int selected;
    std::function<void(CLPWorkspace&)> act;
  };
  const std::vector<Row> rows = {
      {"zoom out with nothing selected", -1, [](CLPWorkspace& w) { w.ZoomOutSelectedY(); }},
      {"zoom in with a read-out selected", 0, [](CLPWorkspace& w) { w.ZoomInSelectedY(); }},
      {"the Y-scale editor with a read-out selected", 0, [](CLPWorkspace& w) { w.EditSelectedYScale(); }},
      {"the Y-scale editor of a name not placed", 1, [](CLPWorkspace& w) { w.EditYScaleByName("U"); }},
      {"the Y-scale editor of a presence graph", 1, [](CLPWorkspace& w) { w.EditYScaleByName("P"); }},
      {"the colour of nothing selected", -1, [](CLPWorkspace& w) { w.EditSelectedColor(); }},
      {"the colour of a name not placed", 1, [](CLPWorkspace& w) { w.EditColorByName("U"); }},
      {"the flash of a trend graph", 1, [](CLPWorkspace& w) { w.EditDigitalFlashByName("T"); }},
      {"inserting a graph that is no candidate", 1, [](CLPWorkspace& w) { w.InsertGraph(FALSE, 0, 0, "T"); }},
      {"a list dialog without its entry", 1, [](CLPWorkspace& w) { EXPECT_EQ(w.EditYScales(), 0); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CLPWorkspace* workspace = Scripted({{"R", 3}}, {{"T", 0}, {"P", 1}}, {{"U", 0}});
    ASSERT_NE(workspace, nullptr);
    for (int m = 0; m < 4; ++m) Graph(*workspace, m).SetYRange(-50, 100, 25);
    workspace->SetSelectedGraph(row.selected);
    // The reports add up over the rows, so they are compared with the number just before the call.
    // Exactly one more is expected: an operation that reports twice, or gives up without a report,
    // fails here.
    const int before = Reports("LPWorkspace");
    row.act(*workspace);
    EXPECT_EQ(Reports("LPWorkspace"), before + 1);
    for (int m = 0; m < 4; ++m) EXPECT_EQ(YRangeOf(Graph(*workspace, m)), std::make_tuple(-50.0, 100.0, 25)) << m;
    EXPECT_EQ(Names(*workspace, false), (std::vector<std::string>{"T", "P"}));
    EXPECT_FALSE(workspace->IsModified());
    EXPECT_TRUE(hints->empty());
    EXPECT_TRUE(log.empty());
    Again();
  }
  // Printing asks for trend graphs.
  CLPWorkspace* readouts = Scripted({{"R", 3}}, {});
  ASSERT_NE(readouts, nullptr);
  // Three calls, three reports: the font, the layout and the printing each check for trend graphs
  // themselves and do not rely on an earlier step having failed. The empty log shows that the
  // read-out was not printed in their place.
  const int before = Reports("LPWorkspace");
  EXPECT_EQ(readouts->GetPrintBaseFont(nullptr), nullptr);
  readouts->BeginPrinting(nullptr, nullptr, 0, 100, 100);
  readouts->PrintGraphs(nullptr, nullptr);
  EXPECT_EQ(Reports("LPWorkspace"), before + 3);
  EXPECT_TRUE(log.empty());
}

}  // namespace
