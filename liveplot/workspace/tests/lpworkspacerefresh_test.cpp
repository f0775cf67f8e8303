// The refresh of a stored recording, step by step: the blocks every placed module is handed, the periods
// and the caught-up mark, the channel sources read once per block, the view state while the data are short,
// a stop request, a record that cannot be read, an accessor that offers fewer records than were processed,
// the trends of the dedicated modules against the module test kit's, and the binding of a workspace's
// modules to the recording.
#include "liveplot/workspace/lpworkspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cdspectrarecord.h"
#include "kitmodule.h"
#include "liveplot/modules/dedmodulecdspectra.h"
#include "liveplot/modules/dedmodulecfm.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "modulekit.h"
#include "notingmodule.h"
#include "platform/base/filesystem.h"
#include "platform/ui/dialog.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"
#include "workbench/plot/rawbasewnd.h"
#include "workspacetest.h"

namespace {

using Block = CNotingKitModule::Block;
using workspacetest::Bytes;
using workspacetest::Image;
using workspacetest::KitModule;
using workspacetest::Place;

// The blocks of a step handed to the read-out D and the trend graphs T1 and T2, in that order.
std::vector<Block> Handed(UINT first, UINT count) { return {{"D", first, count}, {"T1", first, count}, {"T2", first, count}}; }

class WorkspaceRefresh : public workspacetest::WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    CNotingKitModule::TakeBlocks();
  }
  void TearDown() override {
    CNotingKitModule::StopAt(nullptr, "");
    WorkspaceTest::TearDown();
  }
  // A workspace of noting modules over a recording of `seconds`: the read-out D on C3 and the trend graphs
  // T1 on C4 and T2 on C3.
  CLPWorkspace* OpenNoting(LONG seconds) {
    OpenRecording({{seconds, 0}});
    modules.push_back(KitModule<CNotingKitModule>("D", "C3", 3));
    modules.push_back(KitModule<CNotingKitModule>("T1", "C4"));
    modules.push_back(KitModule<CNotingKitModule>("T2", "C3"));
    Image image;
    for (auto& module : modules) image.modules.push_back(module.get());
    Place(image, {0}, {1, 2});
    PutWorkspaceFile("Notiz", Bytes(image));
    return Open("Notiz");
  }
  static std::vector<std::vector<std::string>> ValueTextsOf(CLPWorkspace& workspace) {
    std::vector<std::vector<std::string>> texts;
    for (CKitModule* module : KitModules(workspace)) texts.push_back(modulekit::ValueTexts(*module));
    return texts;
  }
  std::vector<std::unique_ptr<CKitModule>> modules;
};

TEST_F(WorkspaceRefresh, AStoredRecordingIsHandedOverInBlocksOfTenLimits) {
  CLPWorkspace* workspace = OpenNoting(2000);
  ASSERT_NE(workspace, nullptr);
  // The accessor's limit: the records of 60 s and 20 more; a stored recording's steps take ten times that.
  ASSERT_EQ(document->GetSigFileManager()->GetBlockLimit(), 80);
  struct Expected {
    UINT first, count;
    int caughtUp;
  };
  // The step that hands the last block still reports that it has not caught up; the next hands nothing.
  for (const Expected& e : std::vector<Expected>{{0, 800, 0}, {800, 800, 0}, {1600, 400, 0}, {2000, 0, 1}}) {
    Step(*workspace);
    EXPECT_EQ(CNotingKitModule::TakeBlocks(), Handed(e.first, e.count)) << e.first;
    EXPECT_EQ(workspace->IsCaughtUp(), e.caughtUp) << e.first;
    EXPECT_EQ(workspace->GetNextPeriod(), 50) << e.first;
    EXPECT_EQ(workspace->GetProcessedEnd(), e.first + e.count);
  }
  EXPECT_EQ(workspace->GetDataLength(), 2000);
  // The modules took in every record (their arrays hold the last second).
  EXPECT_EQ(KitModules(*workspace)[1]->GetFinalSteps(), 2000u);
}

TEST_F(WorkspaceRefresh, AWorkspaceWithoutGraphsWaitsForItsIntervalWithoutTheRecording) {
  // No recording was opened: the document has no accessor to touch.
  CLPWorkspace* workspace = Open(workspacetest::kDefaultWorkspace);
  ASSERT_NE(workspace, nullptr);
  ASSERT_EQ(document->GetSigFileManager(), nullptr);
  modulekit::KitWorkspace::OnWorker([&] { workspace->RefreshStep(); });
  EXPECT_EQ(workspace->GetNextPeriod(), 60 * 1000);
  EXPECT_EQ(workspace->IsCaughtUp(), 1);
  EXPECT_EQ(Reports("LPWorkspace"), 0);
}

TEST_F(WorkspaceRefresh, EachChannelSourceIsReadOncePerBlock) {
  OpenRecording({{120, 0}});
  struct Case {
    const char* name;
    std::vector<int> types;  // of the trend graphs, on one channel
    int sources;
  };
  // Heart-rate graphs (type 2) of one channel share their source, others do not.
  const std::vector<Case> cases = {{"two heart rates", {2, 2}, 1}, {"two standard", {0, 0}, 2}, {"one of each", {2, 0}, 2}};
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<CKitModule>> own;
    Image image;
    std::vector<LONG> places;
    for (int type : c.types) {
      own.push_back(KitModule("EKG", "EKG", 0, type));
      own.back()->SetName(CString("EKG ") + std::to_string(own.size()).c_str());
      image.modules.push_back(own.back().get());
      places.push_back(static_cast<LONG>(places.size()));
    }
    Place(image, {}, places);
    PutWorkspaceFile(c.name, Bytes(image));
    CLPWorkspace* workspace = Open(c.name);
    ASSERT_NE(workspace, nullptr) << c.name;
    EXPECT_EQ(workspace->GetNumSources(), c.sources) << c.name;
    int montage = -1, channel = -1, heartRate = -1;
    workspace->GetSource(0, &montage, &channel, &heartRate);
    EXPECT_EQ(std::vector<int>({montage, channel, heartRate}), std::vector<int>({0, 2, c.types[0] == 2 ? 1 : 0}))
        << c.name;
  }
  // Every place taken: thirty sources.
  std::vector<std::unique_ptr<CKitModule>> own;
  Image full;
  std::vector<LONG> digital, trend;
  for (int i = 0; i < CLPWorkspace::kMostSources; ++i) {
    own.push_back(KitModule("Kurve", i % 3 == 0 ? "C3" : i % 3 == 1 ? "C4" : "EKG", i < 6 ? 3 : 0));
    own.back()->SetName(CString("Kurve ") + std::to_string(i).c_str());
    full.modules.push_back(own.back().get());
    (i < 6 ? digital : trend).push_back(i);
  }
  Place(full, digital, trend);
  PutWorkspaceFile("Voll", Bytes(full));
  CLPWorkspace* workspace = Open("Voll");
  ASSERT_NE(workspace, nullptr);
  EXPECT_EQ(workspace->GetNumSources(), 30);
  Step(*workspace);
  EXPECT_EQ(workspace->GetProcessedEnd(), 120u);
}

TEST_F(WorkspaceRefresh, TheCursorRestsAtTheStartWhileTheDataAreShorterThanTheWindow) {
  CLPWorkspace* workspace = OpenNoting(2000);
  ASSERT_NE(workspace, nullptr);
  ShowView(800, 400);
  GiveWindows(*workspace);
  StepToEnd(*workspace);
  const double shown = 8 * 3600;
  double from = -1, to = -1;
  workspace->GetStoredXRange(&from, &to);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, shown - 1);
  EXPECT_EQ(workspace->GetCursor(), 0);
  for (int p = 0; p < workspace->GetNumTrendGraphs(); ++p) {
    CRawBaseWnd* window = KitModules(*workspace)[static_cast<size_t>(workspace->GetTrendPlace(p))]->GetWindow();
    ASSERT_NE(window, nullptr);
    window->GetXRange(from, to);
    EXPECT_EQ(from, 0) << p;
    EXPECT_EQ(to, shown - 1) << p;
    ASSERT_TRUE(window->IsCursorVisible()) << p;
    EXPECT_EQ(window->GetCursor(), 0) << p;
  }
}

TEST_F(WorkspaceRefresh, AStopRequestBetweenTwoGraphsEndsTheStepUndone) {
  CLPWorkspace* workspace = OpenNoting(900);
  ASSERT_NE(workspace, nullptr);
  Step(*workspace);
  CNotingKitModule::TakeBlocks();
  CNotingKitModule::StopAt(document.get(), "T1");
  modulekit::KitWorkspace::OnWorker([&] { workspace->RefreshStep(); });
  // T2 was not called; the step left what the first step had set.
  EXPECT_EQ(CNotingKitModule::TakeBlocks(), (std::vector<Block>{{"D", 800, 100}, {"T1", 800, 100}}));
  EXPECT_EQ(workspace->GetProcessedEnd(), 800u);
  EXPECT_EQ(workspace->IsCaughtUp(), 0);
  EXPECT_EQ(workspace->GetNextPeriod(), 50);
  document->SetStopRequestForTesting(FALSE);
  Step(*workspace);
  EXPECT_EQ(CNotingKitModule::TakeBlocks(), Handed(800, 100));
  EXPECT_EQ(workspace->GetProcessedEnd(), 900u);
}

TEST_F(WorkspaceRefresh, ABlockThatCannotBeReadIsAskedForAgain) {
  CLPWorkspace* workspace = OpenNoting(2000);
  ASSERT_NE(workspace, nullptr);
  Step(*workspace);
  CNotingKitModule::TakeBlocks();
  const std::vector<std::vector<std::string>> before = ValueTextsOf(*workspace);
  // The records from 1000 on go behind the accessor's back.
  const std::string signal = recording->GetPath();
  const std::string bytes = testsupport::ReadBytes(signal);
  testsupport::WriteBytes(signal, bytes.substr(0, bytes.size() / 2));
  Step(*workspace);
  EXPECT_TRUE(CNotingKitModule::TakeBlocks().empty());
  EXPECT_EQ(workspace->GetProcessedEnd(), 800u);
  EXPECT_EQ(ValueTextsOf(*workspace), before);
  // Back in place, the block is read and handed over.
  testsupport::WriteBytes(signal, bytes);
  Step(*workspace);
  EXPECT_EQ(CNotingKitModule::TakeBlocks(), Handed(800, 800));
  EXPECT_EQ(workspace->GetProcessedEnd(), 1600u);
}

TEST_F(WorkspaceRefresh, AnAccessorOfferingLessThanWasProcessedOffersNothing) {
  CLPWorkspace* workspace = OpenNoting(1000);
  ASSERT_NE(workspace, nullptr);
  StepToEnd(*workspace);
  ASSERT_EQ(workspace->GetProcessedEnd(), 1000u);
  CNotingKitModule::TakeBlocks();
  // The recording is shorter when it is opened again.
  recording = std::make_unique<modulekit::KitRecording>(recording->GetPath(), std::vector<modulekit::SectionSpec>{{500, 0}},
                                                        modulekit::PerSecond({1, 2, 3}));
  ASSERT_TRUE(recording->IsWritten());
  ASSERT_TRUE(recording->Open(*document->GetSigFileManager()));
  ASSERT_EQ(document->GetSigFileManager()->GetNumRecordsAvailable(), 500u);
  Step(*workspace);
  EXPECT_EQ(CNotingKitModule::TakeBlocks(), Handed(1000, 0));
  EXPECT_EQ(workspace->GetProcessedEnd(), 1000u);
  EXPECT_EQ(Reports("SigFileManager"), 0);
}

// What the colour density spectral array and the cerebral function monitor compute in a workspace: the same
// as the module test kit's passes over the same recording compute.
TEST_F(WorkspaceRefresh, TheDedicatedModulesComputeAsTheKitsPassesDo) {
  const modulekit::SampleValue varied = [](UINT, LONG second, LONG sample) {
    const double t = second + sample / 256.0;
    return static_cast<float>(15 * std::sin(2 * 3.14159265358979 * (4 + second % 9) * t) + 3 * std::sin(0.37 * second));
  };
  OpenRecording({{1300, 0}}, varied);
  cdspectrarecord::Fields fields;
  fields.label = "C3";
  const std::vector<BYTE> record = cdspectrarecord::Record(fields);
  std::unique_ptr<CModule> cdsa = LoadModuleRecord(record);
  std::unique_ptr<CDedModuleCFM> cfm = workspacetest::CfmModule("CFM C3", "C3", 0, 5);
  const std::vector<BYTE> cfmRecord = StoreModuleRecord(*cfm);
  Image image;
  image.modules = {cdsa.get(), cfm.get()};
  Place(image, {}, {0, 1});
  PutWorkspaceFile("Spektren", Bytes(image));
  CLPWorkspace* workspace = Open("Spektren");
  ASSERT_NE(workspace, nullptr);
  StepToEnd(*workspace);

  std::unique_ptr<CModule> alone = LoadModuleRecord(record);
  std::unique_ptr<CModule> cfmAlone = LoadModuleRecord(cfmRecord);
  CSigFileManager manager;
  ASSERT_TRUE(recording->Open(manager));
  modulekit::KitWorkspace kit(manager);
  kit.Add(*alone);
  kit.Add(*cfmAlone);
  kit.Bind();
  ASSERT_TRUE(kit.Prepare());
  kit.PassToEnd(80);

  auto& inWorkspace = dynamic_cast<CDedModuleCDSpectra&>(*workspace->GetModule(0));
  auto& byKit = dynamic_cast<CDedModuleCDSpectra&>(*alone);
  ASSERT_EQ(inWorkspace.GetDataLength(), 1300);
  ASSERT_EQ(byKit.GetDataLength(), 1300);
  ASSERT_GT(inWorkspace.GetNumSpectra(), 40u);
  EXPECT_EQ(inWorkspace.GetNumSpectra(), byKit.GetNumSpectra());
  for (UINT s = 0; s < 1300; ++s) ASSERT_EQ(inWorkspace.Columns().Get(s), byKit.Columns().Get(s)) << s;
  const UINT values = inWorkspace.GetNumSpectra() * static_cast<UINT>(inWorkspace.GetNumValuesPerStep());
  for (UINT i = 0; i < values; ++i) ASSERT_EQ(inWorkspace.Spectra().Get(i), byKit.Spectra().Get(i)) << i;

  auto& cfmInWorkspace = dynamic_cast<CDedModuleCFM&>(*workspace->GetModule(1));
  auto& cfmByKit = dynamic_cast<CDedModuleCFM&>(*cfmAlone);
  ASSERT_EQ(cfmInWorkspace.GetDataLength(), 1300);
  ASSERT_EQ(cfmByKit.GetDataLength(), 1300);
  for (UINT s = 0; s < 1300; ++s) {
    ASSERT_EQ(cfmInWorkspace.Pairs().Get(s).dMax, cfmByKit.Pairs().Get(s).dMax) << s;
    ASSERT_EQ(cfmInWorkspace.Pairs().Get(s).dMin, cfmByKit.Pairs().Get(s).dMin) << s;
  }
  // Margins of the signal, not of silence.
  EXPECT_GT(cfmInWorkspace.Pairs().Get(600).dMax, cfmInWorkspace.Pairs().Get(600).dMin);
}

TEST_F(WorkspaceRefresh, BindingDropsTheGraphsThatDoNotFitAndRestartsEveryModule) {
  struct Case {
    BOOL observer, reviewer;
    bool warned;
  };
  for (const Case& c : std::vector<Case>{{FALSE, FALSE, true}, {TRUE, FALSE, false}, {FALSE, TRUE, false}}) {
    SCOPED_TRACE(c.observer ? "observer" : c.reviewer ? "reviewer" : "independent");
    CLivePlotApp::SetStartModesForTesting(c.observer, c.reviewer);
    const std::string observerFolder = folder / "Observer";
    testsupport::RemoveTree(observerFolder);
    ::CreateDirectory(observerFolder.c_str(), nullptr);
    document->SetWorkspaceFolder((observerFolder + "\\").c_str());
    OpenRecording({{300, 0}});
    std::vector<std::unique_ptr<CKitModule>> own;
    own.push_back(KitModule<CNotingKitModule>("A", "C3"));
    own.push_back(KitModule<CNotingKitModule>("Fremd", "FP1"));
    own.push_back(KitModule<CNotingKitModule>(CNotingKitModule::kWithoutInit, "C4", 3));
    own.push_back(KitModule<CNotingKitModule>("Abseits", "C4"));
    Image image;
    for (auto& module : own) image.modules.push_back(module.get());
    Place(image, {2}, {1, 0});
    PutWorkspaceFile("Bindung", Bytes(image));
    AnswerBoxes(1);
    uitest::TakeBeeps();
    CLPWorkspace* workspace = Open("Bindung");
    ASSERT_NE(workspace, nullptr);
    // While it is read the workspace is not shown yet: only the graph that cannot start is reported.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::string("Diagramm kann nicht initialisiert werden.") + CNotingKitModule::kWithoutInit);
    EXPECT_EQ(uitest::TakeBeeps(), std::vector<UINT>{MB_ICONEXCLAMATION});
    EXPECT_EQ(workspace->GetNumDigitalGraphs(), 0);
    EXPECT_EQ(workspace->GetNumTrendGraphs(), 1);
    EXPECT_EQ(workspace->GetTrendPlace(0), 0);
    EXPECT_EQ(workspace->GetModule(3)->IsCompatible(), 1);
    EXPECT_EQ(workspace->GetModule(1)->IsCompatible(), 0);

    Step(*workspace);
    ASSERT_NE(workspace->GetModule(0)->GetCalcState(), 0);
    boxes.clear();
    AnswerBoxes(1);
    workspace->RestartCalculation();
    EXPECT_EQ(boxes.size(), c.warned ? 1u : 0u);
    if (c.warned && !boxes.empty()) {
      EXPECT_EQ(boxes[0].text, "Achtung! Mindestens ein Diagramm ist nicht kompatibel mit der SIG Datei.");
    }
    for (int i = 0; i < workspace->GetNumModules(); ++i) EXPECT_EQ(workspace->GetModule(i)->GetCalcState(), 0) << i;
    EXPECT_EQ(workspace->GetProcessedEnd(), 0u);
    uitest::ClearScripts();
    TearDown();
    SetUp();
  }
}

// ---- Preparing the calculations after the graph lists changed ------------------------------------------------

TEST_F(WorkspaceRefresh, PreparingKeepsRunningGraphsStartsNewOnesAndDropsOneThatCannotStart) {
  CLPWorkspace* workspace = OpenNoting(300);
  ASSERT_NE(workspace, nullptr);
  StepToEnd(*workspace);
  ASSERT_TRUE(workspace->IsCaughtUp());
  ASSERT_EQ(workspace->GetProcessedEnd(), 300u);
  // A new trend graph, and one that cannot start placed before T2, which is selected.
  workspace->AddModule(KitModule<CNotingKitModule>("Neu", "C4").release());
  workspace->AddModule(KitModule<CNotingKitModule>(CNotingKitModule::kWithoutInit, "C4").release());
  workspace->AttachModules();
  const int digital[] = {0}, trend[] = {1, 4, 2, 3};
  workspace->SetGraphLists(1, digital, 4, trend);
  workspace->SetSelectedGraph(3);
  AnswerBoxes(1);
  uitest::TakeBeeps();
  workspace->PrepareCalculation();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, std::string("Diagramm kann nicht initialisiert werden.") + CNotingKitModule::kWithoutInit);
  EXPECT_EQ(uitest::TakeBeeps(), std::vector<UINT>{MB_ICONEXCLAMATION});
  EXPECT_EQ(Names(*workspace, false), (std::vector<std::string>{"T1", "T2", "Neu"}));
  EXPECT_EQ(workspace->GetTrendPlace(3), -1);
  EXPECT_EQ(workspace->GetNumModules(), 5);
  EXPECT_EQ(std::string(workspace->GetSelectedGraphName()), "T2");
  // The new graph started; the running ones go on, the refresh from the first record with the new one.
  EXPECT_EQ(workspace->GetModule(3)->IsInitialized(), 1);
  EXPECT_NE(workspace->GetModule(1)->GetCalcState(), 0);
  EXPECT_EQ(workspace->GetModule(1)->GetProcessedEnd(), 300u);
  EXPECT_EQ(workspace->GetProcessedEnd(), 0u);
  EXPECT_EQ(workspace->IsCaughtUp(), 0);
  EXPECT_EQ(workspace->GetNumSources(), 4);
}

TEST_F(WorkspaceRefresh, RunningGraphsAloneResumeAtTheSmallestRecordTheyReached) {
  CLPWorkspace* workspace = Scripted({{"R", 3}}, {{"A", 0}, {"B", 0}});
  ASSERT_NE(workspace, nullptr);
  const UINT ends[] = {120, 200, 80};
  for (int m = 0; m < 3; ++m) {
    Graph(*workspace, m).SetCalcState(1);
    Graph(*workspace, m).SetProcessedEnd(ends[m]);
  }
  workspace->PrepareCalculation();
  EXPECT_EQ(workspace->GetProcessedEnd(), 80u);
  EXPECT_TRUE(log.empty());
}

TEST_F(WorkspaceRefresh, RecalculatingRemovesWhatNoLongerFitsAndComputesGraphsWithoutAChannelAnew) {
  OpenRecording({{120, 0}});
  ShowView(600, 400);
  CLPWorkspace* workspace =
      Scripted({{"R1", 3, 0, 0.2}, {"RF", 3, 0, 0.2}}, {{"A", 0, 0.2, 0.2}, {"F1", 0, 0.4, 0.2}, {"N", 0, 0.6, 0.2}, {"F2", 0, 0.8, 0.2}});
  ASSERT_NE(workspace, nullptr);
  for (int m : {1, 3, 5}) Graph(*workspace, m).SetSource(0, 0, "FP1");
  Graph(*workspace, 4).SetNoChannel();
  for (int m = 0; m < 6; ++m) {
    Graph(*workspace, m).SetCalcState(1);
    Graph(*workspace, m).SetProcessedEnd(120);
  }
  workspace->RecalculateTrends();
  EXPECT_EQ(Names(*workspace, true), std::vector<std::string>{"R1"});
  EXPECT_EQ(Names(*workspace, false), (std::vector<std::string>{"A", "N"}));
  // Removed from the last place to the first, read-outs first; the graph without a channel started anew.
  std::vector<std::string> removals;
  for (const std::string& call : log)
    if (call.find("DestroyGraphWindow") != std::string::npos) removals.push_back(call);
  EXPECT_EQ(removals, (std::vector<std::string>{"RF DestroyGraphWindow", "F2 DestroyGraphWindow", "F1 DestroyGraphWindow"}));
  EXPECT_NE(std::find(log.begin(), log.end(), "N InitCalculation"), log.end());
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& c) { return c.find("InitCalculation") != std::string::npos; }), 1);
  EXPECT_EQ(Graph(*workspace, 2).GetCalcState(), 1);
  EXPECT_EQ(workspace->GetProcessedEnd(), 0u);
  EXPECT_EQ(workspace->GetNumModules(), 6);
  EXPECT_TRUE(workspace->IsModified());
}

}  // namespace
