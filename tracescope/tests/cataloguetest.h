// The workstation's catalogue for the review program's tests: the drive X: is a folder of the test carrying the
// volume file of the catalogue's volume "Archiv 1", patient P-1 has its "<Default>" folder, and access is free
// (the program's own dialogs and documents open the catalogue themselves); the review program over it; and a
// window that counts the catalogue's change announcements.
#pragma once

#include <filesystem>
#include <string>
#include <tuple>

#include "archivist/testsupport/volumetest.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "shelltest.h"
#include "traceviewtest.h"

namespace tscatalogue {

class CatalogueTest : public volumetest::VolumeTest {
 protected:
  explicit CatalogueTest(const char* database) : VolumeTest(database) {}
  void SetUp() override {
    VolumeTest::SetUp();
    if (!Ready()) return;
    UseMessagesAndObjectIds();
    shelltest::TestUserRoot::Get();
    const std::string volume = Register("Archiv 1");
    m_x = MapDevice("X");
    WriteVolumeFile(m_x, volume, "Archiv 1");
    SetDevices({"X"});
    std::tie(m_patient, m_folder) = PatientWithDefaultFolder("P-1");
    WithRights(0);
  }

  // P-1's row and its "<Default>" folder; the local folder of X:.
  std::string m_patient, m_folder, m_x;
};

// The review program over that catalogue: its main frame and the trace view's document template (with the
// trace view of the view tests), the program ini removed before and after.
class CatalogueProgram : public CatalogueTest {
 protected:
  explicit CatalogueProgram(const char* database) : CatalogueTest(database) {}
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    CatalogueTest::SetUp();
    if (!Ready()) return;
    shelltest::PutShippedBarLayout();
    profile = CAppCfg::ProgramIniPath();
    std::filesystem::remove(shelltest::Native(profile));
    app.m_pszProfileName = profile.GetString();
    app.GetAppCfg().SetUseGroupFile(0);
    main = new CMainFrame;
    ASSERT_TRUE(main->LoadFrame(2, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    app.m_pMainWnd = main;
    docTemplate = new CSigDocTemplate(178, RUNTIME_CLASS(CSigDoc), RUNTIME_CLASS(CTraceFrame),
                                      RUNTIME_CLASS(traceviewtest::ProbeView));
    app.AddDocTemplate(docTemplate);
    uitest::TakeMessageBoxes();
  }
  void TearDown() override {
    if (Ready()) {
      app.CloseAllDocuments(TRUE);
      if (main && IsWindow(main->GetSafeHwnd())) main->DestroyWindow();
      uitest::PumpMessages();
      uitest::DiscardQuit();
      uitest::ClearScripts();
      std::filesystem::remove(shelltest::Native(profile));
    }
    CatalogueTest::TearDown();
  }

  traceviewtest::TestApp app;
  CString profile;
  CMainFrame* main = nullptr;
  CSigDocTemplate* docTemplate = nullptr;
  CSigDoc* doc = nullptr;
};

// A top-level window of this process that counts "DB_FORCEREAD".
class ForceReadListener : public CWnd {
 public:
  ~ForceReadListener() override {
    if (GetSafeHwnd()) DestroyWindow();
  }
  bool Start() {
    m_message = RegisterWindowMessage("DB_FORCEREAD");
    return CreateEx(0, nullptr, "Katalogleser", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 80), nullptr, 0) != FALSE;
  }
  int received = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (m_message != 0 && message == m_message) {
      ++received;
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  UINT m_message = 0;
};

}  // namespace tscatalogue
