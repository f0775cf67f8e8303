// The workspace tool run as its users run it: the workspace it writes into the program's user folder, read
// back by the workspace reader, and the options it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "liveplot/modules/module.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/startedprogram.h"

namespace {

using shelltest::kRemoteSession;

testsupport::ChildEnd Tool(std::vector<std::string> arguments, std::string* out = nullptr) {
  arguments.insert(arguments.begin(), testsupport::BuildProgram("lpworkspace"));
  std::string errors;
  return testsupport::RunProgram(arguments, out, &errors, {kRemoteSession});
}

TEST(LivePlotWorkspaceTool, WritesTheWorkspaceOfItsGraphsAndNamesItLastOpen) {
  const std::string user = shelltest::StartedProgramUserFolder();
  const std::string file = user + "LivePlot/Workspace/Independent/Demo.lpw";
  std::string out;
  const testsupport::ChildEnd end = Tool({"create", "Demo", "--cdsa", "C3", "--cfm", "C3", "--window", "30", "--last-open"}, &out);
  ASSERT_TRUE(end.exited && end.status == 0);
  EXPECT_EQ(out, file + "\n");

  CLivePlotDoc document;
  document.m_bAutoDelete = FALSE;
  CLPWorkspace* made = nullptr;
  ASSERT_EQ(CLPWorkspace::Create(&document, &made), 0);
  std::unique_ptr<CLPWorkspace> workspace(made);
  {
    CFile stored(platform::SuitePath(file).c_str(), CFile::modeRead);
    CArchive ar(&stored, CArchive::load);
    workspace->Serialize(ar, 1);
  }
  ASSERT_EQ(workspace->GetNumModules(), 2);
  EXPECT_EQ(workspace->GetNumDigitalGraphs(), 0);
  ASSERT_EQ(workspace->GetNumTrendGraphs(), 2);
  EXPECT_EQ(workspace->GetTimeScale(), 0.0f);
  struct Expected {
    const char* name;
    const char* className;
    int type;
    double top;
  };
  const Expected expected[] = {{"CDSA C3", "CDedModuleCDSpectra", kModuleCdsa, 0}, {"CFM C3", "CDedModuleCFM", kModuleCfm, 0.5}};
  for (int place = 0; place < 2; ++place) {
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
  GetPrivateProfileString("Last Open", "File Name", "", last, sizeof last, platform::SuitePath(user + "LivePlot.ini").c_str());
  EXPECT_STREQ(last, "Demo");
}

TEST(LivePlotWorkspaceTool, RefusesWhatNoWorkspaceHolds) {
  const std::vector<std::vector<std::string>> refused = {
      {"create"},
      {"create", "X", "--cfm"},
      {"create", "X", "--cfm", "C3", "--window", "7"},
      {"create", "X", "--cdsa", "C3", "--segment", "0"},
      {"create", "X", "--cdsa", "C3", "--window", "10"},
      {"create", "X", "--cfm", "C3", "--cfm", "C3"},
      {"create", "X", "--time-scale", "25"},
      {"create", "X", "--name", "ohne Diagramm"},
      {"remove", "X"},
  };
  for (const auto& arguments : refused) {
    std::string line;
    for (const std::string& a : arguments) line += a + " ";
    SCOPED_TRACE(line);
    const testsupport::ChildEnd end = Tool(arguments);
    EXPECT_TRUE(end.exited && end.status == 2);
  }
}

}  // namespace
