#include "workspacetest.h"

#include <algorithm>

#include "commons/commonsutil.h"
#include "liveplot/modules/module.h"
#include "platform/base/filesystem.h"
#include "platform/base/paths.h"
#include "platform/base/replacefile.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"

namespace workspacetest {

std::unique_ptr<CKitModule> KitModule(const char* name, const char* label, int graphType, int type, double top,
                                      double height) {
  auto module = std::make_unique<CKitModule>();
  module->SetDefaults();
  module->SetName(name);
  module->SetSource(0, 0, label);
  module->SetGraphType(graphType);
  module->SetTypeCode(type);
  module->SetPlacement(top, height);
  return module;
}

void WorkspaceTest::SetUp() {
  platform::ui::SetScreen(1920, 1080, 96);
  uitest::ClearScripts();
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
  return document->OpenWorkspace(name) ? document->FindWorkspace(name) : nullptr;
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

int WorkspaceTest::Reports(const char* unit) const {
  return static_cast<int>(std::count(asserts.Units().begin(), asserts.Units().end(), std::string(unit)));
}

}  // namespace workspacetest
