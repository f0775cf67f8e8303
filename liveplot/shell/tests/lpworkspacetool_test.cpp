// The workspace tool run as its users run it: the workspace it writes into the program's user folder, read
// back by the workspace reader, and the options it refuses.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "liveplot/modules/dedmodulebpos.h"
#include "liveplot/modules/dedmodulecpap.h"
#include "liveplot/modules/dedmoduleecg.h"
#include "liveplot/modules/dedmodulehyp.h"
#include "liveplot/modules/dedmodulewavepower.h"
#include "liveplot/modules/module.h"
#include "liveplot/modules/stdmodule.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/startedprogram.h"
#include "persontest.h"

namespace {

using shelltest::kRemoteSession;

// The arguments come by value, so putting the program's path in front leaves the caller's list as
// it was. A caller that passes no string for the output hands on null. What the tool writes to its
// error stream lands in a local string and is dropped, so tests judge a run by its end and, where
// asked for, its output.
testsupport::ChildEnd Tool(std::vector<std::string> arguments, std::string* out = nullptr) {
  arguments.insert(arguments.begin(), testsupport::BuildProgram("lpworkspace"));
  std::string errors;
  return testsupport::RunProgram(arguments, out, &errors, {kRemoteSession});
}

using persontest::ReadWorkspace;

// Reads the written file straight through the workspace's own Serialize, then checks the graphs in
// command-line order and the profile entry that names the workspace.
TEST(LivePlotWorkspaceTool, WritesTheWorkspaceOfItsGraphsAndNamesItLastOpen) {
  // The folder must end with its separator, since the paths below are joined to it without one.
  const std::string user = shelltest::StartedProgramUserFolder();
  const std::string file = user + "LivePlot/Workspace/Independent/Demo.lpw";
  std::string out;
  const testsupport::ChildEnd end = Tool({"create", "Demo", "--cdsa", "C3", "--cfm", "C3", "--window", "30", "--last-open"}, &out);
  // Exited is tested along with the status, so a run that ended some other way cannot pass as a
  // success. Without a successful run there is no file to read, hence the assertion that ends the
  // test.
  ASSERT_TRUE(end.exited && end.status == 0);
  EXPECT_EQ(out, file + "\n");

  CLivePlotDoc document;
  // The document lives on the stack, so the framework must not delete it as it would one made on
  // the heap.
  document.m_bAutoDelete = FALSE;
  CLPWorkspace* made = nullptr;
  ASSERT_EQ(CLPWorkspace::Create(&document, &made), 0);
  // Create hands the workspace back through a pointer. From here the unique_ptr owns it, and
  // because it is declared after the document it is destroyed before it.
  std::unique_ptr<CLPWorkspace> workspace(made);
  {
    // The inner scope closes both before the checks start. The archive is declared after the file
    // and so goes first, while the file it reads from is still open.
    CFile stored(platform::SuitePath(file).c_str(), CFile::modeRead);
    CArchive ar(&stored, CArchive::load);
    workspace->Serialize(ar, 1);
  }
  // The loop below asks for places 0 and 1, so wrong counts end the test here.
  ASSERT_EQ(workspace->GetNumModules(), 2);
  EXPECT_EQ(workspace->GetNumDigitalGraphs(), 0);
  ASSERT_EQ(workspace->GetNumTrendGraphs(), 2);
  EXPECT_EQ(workspace->GetTimeScale(), 0.0f);
  // The colour-mapping dialog edits the workspace's scale, which is the spectral array's.
  int lower = -1, upper = -1, linear = -1;
  workspace->GetColorScale(&lower, &upper, &linear);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 100);
  EXPECT_EQ(linear, 1);
  struct Expected {
    const char* name;
    const char* className;
    int type;
    double top;
  };
  // Two graphs share the height evenly: each takes 0.5, the first from 0 and the second from 0.5,
  // so together they fill 0 to 1.
  const Expected expected[] = {{"CDSA C3", "CDedModuleCDSpectra", kModuleCdsa, 0}, {"CFM C3", "CDedModuleCFM", kModuleCfm, 0.5}};
  for (int place = 0; place < 2; ++place) {
    // A graph's position among the trend graphs is not used as a module index directly;
    // GetTrendPlace translates it first.
    CModule* module = workspace->GetModule(workspace->GetTrendPlace(place));
    ASSERT_NE(module, nullptr);
    CString name;
    module->GetName(name);
    EXPECT_EQ(name, expected[place].name);
    EXPECT_STREQ(module->GetRuntimeClass()->m_lpszClassName, expected[place].className);
    int type = -1, montage = -1, channel = -1;
    module->GetTypeAndSource(&type, &montage, &channel);
    EXPECT_EQ(type, expected[place].type);
    double top = -1, height = -1;
    module->GetPlacement(&top, &height);
    EXPECT_DOUBLE_EQ(top, expected[place].top);
    EXPECT_DOUBLE_EQ(height, 0.5);
  }
  char last[64] = {};
  // The empty default makes a missing file or entry fail the comparison. The entry holds the bare
  // name, without folder or extension.
  GetPrivateProfileString("Last Open", "File Name", "", last, sizeof last, platform::SuitePath(user + "LivePlot.ini").c_str());
  EXPECT_STREQ(last, "Demo");
}

// Each case creates a workspace with one graph, reads it back and compares first what all modules
// share, then the settings of its own class.
TEST(LivePlotWorkspaceTool, EachKindReadsBackWithItsSettings) {
  struct Case {
    std::vector<std::string> options;
    const char* className;
    int type;
    const char* name;
    int graphType;
    double yMin, yMax;  // the Y range the module answers (not asked when yMin > yMax)
    // Gets the module as its base class and casts it by reference, so a module of another class
    // throws std::bad_cast instead of giving a null pointer.
    std::function<void(CModule&)> settings;
  };
  const Case cases[] = {
      {{"--std", "C3"}, "CStdModule", kModuleStandard, "STD mean C3", kStdTrendWindow, 0, 10,
       [](CModule& m) {
         // Only the channel is given on this command line, so these are the values the tool fills
         // in by itself.
         const tagSTDSETTINGS& s = dynamic_cast<CStdModule&>(m).GetSettings();
         EXPECT_EQ(s.nDataType, kStdDataChannel);
         EXPECT_EQ(s.strChannelLabel, "C3");
         EXPECT_EQ(s.analysis.nAnalysisType, kStdValue);
         EXPECT_EQ(s.analysis.nValueMode, kStdValueWindow);
         EXPECT_EQ(s.analysis.nValueWindowLength, 10);
         EXPECT_EQ(s.analysis.nValueStepLength, 5);
         EXPECT_EQ(s.analysis.nWindowValueStatistic, kStdMean);
         EXPECT_EQ(s.nDisplayStyle, kStdLineGraph);
         EXPECT_EQ(s.bOutline, 1);
       }},
      {{"--std", "F4", "--statistic", "maxmin", "--window", "60", "--step", "30", "--range", "-60:60.5"}, "CStdModule",
       kModuleStandard, "STD maxmin F4", kStdMaxMinWindow, -60, 60.5,
       [](CModule& m) {
         // The statistic also decides the graph type and the middle word of the name. The range
         // -60:60.5 covers a negative lower end and a fractional upper one.
         const tagSTDSETTINGS& s = dynamic_cast<CStdModule&>(m).GetSettings();
         EXPECT_EQ(s.strChannelLabel, "F4");
         EXPECT_EQ(s.analysis.nValueWindowLength, 60);
         EXPECT_EQ(s.analysis.nValueStepLength, 30);
         EXPECT_EQ(s.analysis.nWindowValueStatistic, kStdMaxMin);
       }},
      {{"--std", "C3", "--statistic", "sd", "--name", "Streuung"}, "CStdModule", kModuleStandard, "Streuung",
       kStdTrendWindow, 0, 10,
       [](CModule& m) {
         EXPECT_EQ(dynamic_cast<CStdModule&>(m).GetSettings().analysis.nWindowValueStatistic, kStdDeviation);
       }},
      {{"--pap", "PRES", "--window", "20", "--range", "2:18"}, "CDedModuleCPAP", kModulePap, "PAP PRES",
       CDedModuleCPAP::kMaxMinWindow, 2, 18,
       [](CModule& m) {
         const auto& pap = dynamic_cast<CDedModuleCPAP&>(m);
         EXPECT_EQ(pap.GetSource(), CDedModuleCPAP::kSourceChannel);
         EXPECT_EQ(pap.GetChannelName(), "PRES");
         EXPECT_EQ(pap.GetWindowLength(), 20);
         EXPECT_EQ(pap.GetOverStageEpoch(), 0);
       }},
      {{"--spectral", "Spektrum", "--wave", "Alpha,Alpha2"}, "CDedModuleSpectral", kModuleSpectral,
       "SPECTRAL Spektrum", kSpectralTrendWindow, 0, 10,
       [](CModule& m) {
         const tagSPECTRALSETTINGS& s = dynamic_cast<CDedModuleSpectral&>(m).GetSettings();
         EXPECT_EQ(s.strEventGroupName, "Spektrum");
         EXPECT_EQ(s.bSingleWaveform, 1);
         // The comma list becomes separate names in the order given. The extra parentheses keep
         // the preprocessor from splitting the macro's argument at the comma inside the braces.
         EXPECT_EQ(s.wave1.names, (std::vector<CString>{"Alpha", "Alpha2"}));
         EXPECT_EQ(s.nPowerMeasure, kSpectralPower);
         EXPECT_EQ(s.nDisplayType, kSpectralLine);
       }},
      {{"--ecg", "EKG", "--window", "30", "--step", "10"}, "CDedModuleECG", kModuleHeartRate, "ECG EKG",
       CDedModuleECG::kTrendGraph, 30, 150,
       [](CModule& m) {
         const auto& ecg = dynamic_cast<CDedModuleECG&>(m);
         EXPECT_EQ(ecg.GetChannelName(), "EKG");
         EXPECT_EQ(ecg.GetAveraging(), 0);
         EXPECT_EQ(ecg.GetExcludeNoisyRR(), 1);
         float a = 0, b = 0, c = 0;
         int mode = -1, detectorSwitch = -1;
         ecg.GetDetector(&a, &b, &c, &mode, &detectorSwitch);
         EXPECT_EQ(a, kEcgCoefA);
         EXPECT_EQ(b, kEcgCoefB);
         EXPECT_EQ(c, kEcgCoefC);
         EXPECT_EQ(detectorSwitch, 1);
         // The window and step as the description gives them.
         CString description;
         m.GetDescription(description);
         EXPECT_NE(std::string(description).find("30"), std::string::npos) << description;
         EXPECT_NE(std::string(description).find("10"), std::string::npos) << description;
       }},
      {{"--bpos", "POS"}, "CDedModuleBpos", kModuleBodyPosition, "BPOS POS", CDedModuleBpos::kGraphType, 1, 0,
       [](CModule& m) {
         const auto& bpos = dynamic_cast<CDedModuleBpos&>(m);
         EXPECT_EQ(bpos.GetSource(), CDedModuleBpos::kSourceChannel);
         EXPECT_EQ(bpos.GetChannelName(), "POS");
         EXPECT_EQ(bpos.GetOverEpoch(), 0);
       }},
      {{"--hyp", "second", "--name", "Nacht"}, "CDedModuleHyp", kModuleHypnogram, "Nacht", CDedModuleHyp::kGraphType, 1, 0,
       [](CModule& m) {
         const auto& hyp = dynamic_cast<CDedModuleHyp&>(m);
         // The word second on the command line is stored as type 1.
         EXPECT_EQ(hyp.GetHypnogramType(), 1);
         EXPECT_EQ(hyp.GetColorHypnogram(), 1);
         EXPECT_EQ(hyp.GetMaxRemSeparation(), 15);
       }},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"create", "Art"};
    std::string line;
    // The comma operator keeps both steps in the loop body, which has no braces. The joined line
    // serves only to label failures.
    for (const std::string& option : c.options) arguments.push_back(option), line += option + " ";
    SCOPED_TRACE(line);
    const testsupport::ChildEnd end = Tool(arguments);
    // A failed assertion leaves the whole test, so the cases after it do not run.
    ASSERT_TRUE(end.exited && end.status == 0);
    CLivePlotDoc document;
    document.m_bAutoDelete = FALSE;
    const std::unique_ptr<CLPWorkspace> workspace = ReadWorkspace(document, "Art");
    ASSERT_TRUE(workspace);
    ASSERT_EQ(workspace->GetNumTrendGraphs(), 1);
    CModule* module = workspace->GetModule(workspace->GetTrendPlace(0));
    ASSERT_NE(module, nullptr);
    EXPECT_STREQ(module->GetRuntimeClass()->m_lpszClassName, c.className);
    int type = -1, montage = -1, channel = -1;
    module->GetTypeAndSource(&type, &montage, &channel);
    EXPECT_EQ(type, c.type);
    CString name;
    module->GetName(name);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(module->GetGraphType(), c.graphType);
    // The body position and hypnogram cases carry 1 and 0, so they skip this block.
    if (c.yMin <= c.yMax) {
      double min = -1, max = -1;
      int increment = -1;
      module->GetYRange(&min, &max, &increment);
      EXPECT_DOUBLE_EQ(min, c.yMin);
      EXPECT_DOUBLE_EQ(max, c.yMax);
    }
    c.settings(*module);
  }
}

// Each command line must end with status 2; the message that goes with it is not checked.
TEST(LivePlotWorkspaceTool, RefusesWhatNoWorkspaceHolds) {
  // Many entries differ from an accepted command line in one point. For example, --pap takes a
  // window of 20 above but not 0 here, and --step 10 is accepted after --ecg but refused after
  // --pap. The range 10:10 has equal ends, 5 has no second end, and the list Alpha, leaves an
  // empty name after its comma.
  const std::vector<std::vector<std::string>> refused = {
      {"create"},
      {"create", "X", "--cfm"},
      {"create", "X", "--cfm", "C3", "--window", "7"},
      {"create", "X", "--cdsa", "C3", "--segment", "0"},
      {"create", "X", "--cdsa", "C3", "--window", "10"},
      {"create", "X", "--cfm", "C3", "--cfm", "C3"},
      {"create", "X", "--time-scale", "25"},
      {"create", "X", "--name", "ohne Diagramm"},
      {"create", "X", "--std", "C3", "--statistic", "median"},
      {"create", "X", "--std", "C3", "--step", "0"},
      {"create", "X", "--std", "C3", "--window", "86401"},
      {"create", "X", "--std", "C3", "--range", "10:10"},
      {"create", "X", "--std", "C3", "--range", "5"},
      {"create", "X", "--std", "C3", "--std", "C3"},
      {"create", "X", "--pap", "PRES", "--window", "0"},
      {"create", "X", "--pap", "PRES", "--step", "10"},
      {"create", "X", "--spectral", "Spektrum"},
      {"create", "X", "--spectral", "Spektrum", "--wave", "Alpha,"},
      {"create", "X", "--ecg", "EKG", "--statistic", "mean"},
      {"create", "X", "--bpos", "POS", "--range", "0:5"},
      {"create", "X", "--bpos", "POS", "--window", "30"},
      {"create", "X", "--hyp", "Stage"},
      {"remove", "X"},
  };
  for (const auto& arguments : refused) {
    std::string line;
    for (const std::string& a : arguments) line += a + " ";
    SCOPED_TRACE(line);
    const testsupport::ChildEnd end = Tool(arguments);
    // An expectation, not an assertion, so one line that is wrongly accepted does not hide the
    // results of the rest.
    EXPECT_TRUE(end.exited && end.status == 2);
  }
}

}  // namespace
