#include "workspacetest.h"

#include <algorithm>

#include "commons/commonsutil.h"
#include "liveplot/graphs/digitalbasewnd.h"
#include "liveplot/graphs/liveplotwnd.h"
#include "liveplot/graphs/lpmaxminwnd.h"
#include "liveplot/modules/module.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/base/filesystem.h"
#include "platform/base/paths.h"
#include "platform/base/replacefile.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"

namespace workspacetest {

std::unique_ptr<CDedModuleCFM> CfmModule(const char* name, const char* label, int channel, int window) {
  modulekit::DialogScript<CModDlgCFM> dialog;
  dialog.answers.strGraphName = name;
  dialog.answers.nMontageIndex = 0;
  dialog.answers.nChannel = channel;
  dialog.answers.strMontageName = "Rec";
  dialog.answers.strChannelName = label;
  dialog.answers.nWindowSize = window;
  dialog.answers.crColor = RGB(0, 128, 0);
  auto module = std::make_unique<CDedModuleCFM>();
  module->SetDefaults();
  EXPECT_EQ(module->EditSettings(-1, 0), 0);
  return module;
}

void WorkspaceTest::SetUp() {
  platform::ui::SetScreen(1920, 1080, 96);
  uitest::ClearScripts();
  boxes.clear();
  uitest::TakeUnexpectedDialogs();
  uitest::TakeBeeps();
  CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
  CMainFrame::SetICUViewForTesting(FALSE);
  // The program's folders of an earlier case of the suite go.
  std::string user;
  ASSERT_TRUE(platform::NativePath(KvtGetUserPath(), &user));
  testsupport::RemoveTree(user + "/LivePlot");
  document = std::make_unique<CLivePlotDoc>();
  document->m_bAutoDelete = FALSE;
}

void WorkspaceTest::TearDown() {
  if (::IsWindow(host.m_hWnd)) host.DestroyWindow();
  uitest::PumpMessages();
  document.reset();
  CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
  CMainFrame::SetICUViewForTesting(FALSE);
  platform::ui::ResetSystemMetrics();
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
}

modulekit::KitRecording& WorkspaceTest::OpenRecording(std::vector<modulekit::SectionSpec> sections,
                                                      modulekit::SampleValue value) {
  if (!value) value = [](UINT channel, LONG second, LONG sample) {
    return static_cast<float>(channel * 10 + second % 7 + (sample % 4) * 0.5);
  };
  recording = std::make_unique<modulekit::KitRecording>(folder / "TREND.SIG", std::move(sections), std::move(value));
  EXPECT_TRUE(recording->IsWritten());
  document->SetSigFilePath(recording->GetPath().c_str());
  EXPECT_TRUE(document->OpenSigFile());
  return *recording;
}

CLivePlotView& WorkspaceTest::ShowView(int width, int height) {
  EXPECT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr, 0));
  view = new CLivePlotView;
  EXPECT_TRUE(view->Create(nullptr, "view", WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), &host,
                           AFX_IDW_PANE_FIRST, nullptr));
  document->AddView(view);
  return *view;
}

CString WorkspaceTest::PutWorkspaceFile(const CString& name, const std::vector<BYTE>& bytes) {
  const CString path = document->GetWorkspacePath(name);
  CString folderPath, file;
  CLivePlotDoc::SplitPath(path, folderPath, file);
  std::string native;
  EXPECT_TRUE(platform::NativePath(folderPath, &native, true));
  for (size_t at = native.find('/', 1); at != std::string::npos; at = native.find('/', at + 1))
    ::CreateDirectory(platform::SuitePath(native.substr(0, at)).c_str(), nullptr);
  ::CreateDirectory(platform::SuitePath(native).c_str(), nullptr);
  EXPECT_TRUE(platform::ReplaceFileContents(path, bytes.data(), bytes.size())) << path.GetString();
  return path;
}

std::string WorkspaceTest::WorkspaceFileBytes(const CString& name) const {
  std::string native;
  if (!platform::NativePath(document->GetWorkspacePath(name), &native)) return std::string();
  return testsupport::ReadBytes(native);
}

CLPWorkspace* WorkspaceTest::Open(const CString& name) {
  const BOOL opened = document->OpenWorkspace(name);
  // The tests take the refresh steps themselves: the view's timer, which a workspace shown starts, is stopped.
  document->StopRefreshTimer();
  return opened ? document->FindWorkspace(name) : nullptr;
}

void WorkspaceTest::AnswerBoxes(int count) {
  for (int i = 0; i < count; ++i)
    uitest::OnDialogCaption(kCaption, [this](uitest::DialogDriver& d) {
      // The suite's box shows its text in control 101, the Commons box (template 3022) in 3029.
      const bool commons = d.TemplateId() == 3022;
      boxes.push_back({static_cast<const char*>(d.Text(commons ? 3029 : 101)), commons});
      d.End(IDOK);
    });
}

std::vector<CKitModule*> WorkspaceTest::KitModules(CLPWorkspace& workspace) {
  std::vector<CKitModule*> modules;
  for (int i = 0; i < workspace.GetNumModules(); ++i)
    modules.push_back(dynamic_cast<CKitModule*>(workspace.GetModule(i)));
  return modules;
}

namespace {

// The kit's shape of a trend window kind, whose value text width is that `width` gives of the module when
// given.
template <class Window>
CKitModule::Shape TrendShape(std::function<Window*(CKitModule&)> make, std::function<int(CKitModule&)> width,
                             CKitModule& module) {
  CKitModule::Shape shape = KitWindowShape(make);
  if (width) shape.valueTextWidth = [width, &module](CRawBaseWnd&) { return width(module); };
  return shape;
}

}  // namespace

void WorkspaceTest::GiveWindows(CLPWorkspace& workspace, std::function<int(CKitModule&)> width) {
  for (CKitModule* module : KitModules(workspace)) {
    if (!module) continue;
    CString name;
    module->GetName(name);
    if (module->GetGraphType() == 3) {
      CKitModule::Shape shape;
      shape.makeReadout = [name](CKitModule&) { return new CDigitalBaseWnd(name, "uV"); };
      module->SetShape(std::move(shape));
    } else if (module->IsPairs()) {
      module->SetShape(TrendShape<CLPMaxMinWnd>(
          [name](CKitModule& owner) {
            auto* window = new CLPMaxMinWnd(name, "uV");
            window->SetValueBuffer(&owner.Pairs());
            window->SetYRange(0, 100);
            return window;
          },
          width, *module));
    } else {
      module->SetShape(TrendShape<CLivePlotWnd>(
          [name](CKitModule& owner) {
            auto* window = new CLivePlotWnd(name, "uV", 1);
            window->SetValueBuffer(&owner.Values());
            window->SetYRange(0, 100);
            return window;
          },
          width, *module));
    }
  }
}

void WorkspaceTest::Step(CLPWorkspace& workspace) {
  modulekit::KitWorkspace::OnWorker([&] { workspace.RefreshStep(); });
  workspace.CheckAlarms();
  workspace.UpdateAfterRefresh();
  uitest::PumpMessages();
}

int WorkspaceTest::StepToEnd(CLPWorkspace& workspace, int most) {
  int steps = 0;
  while (steps < most && !workspace.IsCaughtUp()) {
    Step(workspace);
    ++steps;
  }
  return steps;
}

void WorkspaceTest::NoteHints() {
  auto noting = std::make_unique<HintDocument>();
  hints = &noting->hints;
  document = std::move(noting);
  document->m_bAutoDelete = FALSE;
}

void WorkspaceTest::AddGraphs(CLPWorkspace& workspace, const std::vector<GraphOrder>& digital, const std::vector<GraphOrder>& trend,
                              const std::vector<GraphOrder>& unplaced, const std::function<CModule*(const GraphOrder&)>& make) {
  std::vector<int> digitalPlaces, trendPlaces;
  const auto add = [&](const GraphOrder& order, std::vector<int>* places) {
    workspace.AddModule(make(order));
    if (places) places->push_back(workspace.GetNumModules() - 1);
  };
  for (const GraphOrder& order : digital) add(order, &digitalPlaces);
  for (const GraphOrder& order : trend) add(order, &trendPlaces);
  for (const GraphOrder& order : unplaced) add(order, nullptr);
  workspace.SetGraphLists(static_cast<int>(digitalPlaces.size()), digitalPlaces.data(),
                          static_cast<int>(trendPlaces.size()), trendPlaces.data());
}

CLPWorkspace* WorkspaceTest::Scripted(const std::vector<GraphOrder>& digital, const std::vector<GraphOrder>& trend,
                                      const std::vector<GraphOrder>& unplaced) {
  CLPWorkspace* workspace = Open(kDefaultWorkspace);
  if (!workspace) return nullptr;
  AddGraphs(*workspace, digital, trend, unplaced, [this](const GraphOrder& order) {
    return new CScriptedGraph(order.name, order.kind, &log, order.top, order.height);
  });
  workspace->SetModified(FALSE);
  log.clear();
  return workspace;
}

CLPWorkspace* WorkspaceTest::Printed(int seconds, const std::vector<GraphOrder>& trend, float scale, double from,
                                      double to) {
  modulekit::KitRecording& written = OpenRecording({{seconds, 0}});
  ShowView(640, 480);
  CLPWorkspace* workspace = Scripted({}, trend);
  if (!workspace) return nullptr;
  document->GetSigFileManager()->UpdateSections(static_cast<UINT>(written.GetRecords()));
  workspace->SetTimeScale(scale);
  if (to > from) {
    Graph(*workspace, 0).SetSectionShown(from, to);
    workspace->FetchSection();
  }
  return workspace;
}

CScriptedGraph& WorkspaceTest::Graph(CLPWorkspace& workspace, int index) {
  return *dynamic_cast<CScriptedGraph*>(workspace.GetModule(index));
}

std::vector<std::string> WorkspaceTest::Names(CLPWorkspace& workspace, bool digital) {
  std::vector<std::string> names;
  const int count = digital ? workspace.GetNumDigitalGraphs() : workspace.GetNumTrendGraphs();
  for (int p = 0; p < count; ++p)
    names.emplace_back(digital ? workspace.GetDigitalGraphName(p) : workspace.GetTrendGraphName(p));
  return names;
}

int WorkspaceTest::Reports(const char* unit) const {
  return static_cast<int>(std::count(asserts.Units().begin(), asserts.Units().end(), std::string(unit)));
}

}  // namespace workspacetest
