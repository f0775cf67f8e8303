// Fuzz target of the alarm states the acquisition program writes back: the input up to its first NUL is the
// "States" text, the rest the "Names" text of the section "Graph Alarms" of the program's profile, written as
// the acquisition program writes the file (any byte but CR and LF stays on its line), and read back through
// CLPWorkspace::ApplyAlarmStates over a workspace of three graphs: a read-out "HR", the trend graphs "SpO2"
// and "HR, links" (a name with a comma), and an unplaced module "A".
//
// Every module ends with its own status or one the states give (1 not active, 2 active), the module list
// and the places stay as they were, and the workspace is marked modified exactly when "States" is not empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "bedrock/assertion.h"
#include "bedrock/testsupport/privateroot.h"
#include "kitmodule.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/base/privateprofile.h"
#include "platform/base/replacefile.h"

namespace {

int Quiet(const char*, LONG, BOOL) { return 0; }

CLivePlotDoc* g_document = nullptr;
CLPWorkspace* g_workspace = nullptr;
// The statuses the modules start every input with.
constexpr int kStatuses[] = {0, 2, 1, 0};

std::unique_ptr<CKitModule> Kit(const char* name, int graphType) {
  auto module = std::make_unique<CKitModule>();
  module->SetDefaults();
  module->SetName(name);
  module->SetSource(0, 0, "C3");
  module->SetGraphType(graphType);
  return module;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  KvtSetAssertHook(&Quiet);
  testsupport::PrivateUserRoot();
  g_document = new CLivePlotDoc;
  g_document->m_bAutoDelete = FALSE;
  if (CLPWorkspace::Create(g_document, &g_workspace) != 0 || !g_workspace->Load("Standard-Arbeitsbereich")) std::abort();
  g_workspace->AddModule(Kit("HR", 3).release());
  g_workspace->AddModule(Kit("SpO2", 0).release());
  g_workspace->AddModule(Kit("HR, links", 0).release());
  g_workspace->AddModule(Kit("A", 0).release());
  const int digital[] = {0}, trend[] = {1, 2};
  g_workspace->SetGraphLists(1, digital, 2, trend);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string states = input.substr(0, split);
  const std::string names = split == std::string::npos ? std::string() : input.substr(split + 1);
  const std::string file = "[" + std::string(CLPWorkspace::kAlarmSection) + "]\r\nStates=" + states +
                           "\r\nNames=" + names + "\r\n";
  const CString profile = CLivePlotApp::GetProfilePath();
  if (!platform::ReplaceFileContents(profile, file.data(), file.size())) std::abort();
  for (int m = 0; m < 4; ++m) g_workspace->GetModule(m)->SetAlarmStatus(kStatuses[m]);
  g_workspace->SetModified(FALSE);

  g_workspace->ApplyAlarmStates();

  char stored[2] = {};
  const bool applied = GetPrivateProfileString(CLPWorkspace::kAlarmSection, "States", "", stored, sizeof stored, profile) > 0;
  if (g_workspace->IsModified() != (applied ? TRUE : FALSE)) std::abort();
  if (g_workspace->GetNumModules() != 4 || g_workspace->GetNumDigitalGraphs() != 1 ||
      g_workspace->GetNumTrendGraphs() != 2 || g_workspace->GetDigitalPlace(0) != 0 ||
      g_workspace->GetTrendPlace(0) != 1 || g_workspace->GetTrendPlace(1) != 2)
    std::abort();
  for (int m = 0; m < 4; ++m) {
    const int status = g_workspace->GetModule(m)->GetAlarmStatus();
    if (status != kStatuses[m] && status != 1 && status != 2) std::abort();
  }
  return 0;
}
