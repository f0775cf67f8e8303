// One graph of every kind over one recording, refreshed on a calculation thread while every graph window
// paints in a loop on the main thread, as the program paints during a refresh pass. Run once more under
// ThreadSanitizer by the test command.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "allkinds.h"
#include "assertcounter.h"
#include "beatstandin.h"
#include "modulekit.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowplace.h"
#include "testsupport/tempfolder.h"

TEST(AllModuleKindsThreads, EveryGraphWindowPaintsWhileTheKindsCalculate) {
  uitest::StartToolkit();
  wbtest::AssertCounter asserts;
  const modulekit::BeatStandIn standIn;
  ASSERT_TRUE(standIn.IsReady());
  testsupport::TempFolder folder{"liveplot-allkinds"};
  CSigFileManager manager;
  // Ten minutes, taken in a minute a pass.
  modulekit::AllKindsRecording recording(folder / "alle.sig", 600);
  ASSERT_TRUE(recording.Open(manager));
  std::vector<std::unique_ptr<CModule>> modules = modulekit::AllKindsModules(manager, "Alle");
  ASSERT_EQ(modules.size(), static_cast<size_t>(kModuleTypes));
  modulekit::KitWorkspace workspace(manager, "Alle");
  for (const std::unique_ptr<CModule>& module : modules) workspace.Add(*module);
  workspace.Bind();
  ASSERT_TRUE(workspace.Prepare());

  platform::ui::SetScreen(1920, 1080, 96);
  // The graphs in two rows of four without scroll bars, in a host as small as the toolkit shows in one piece
  // (a larger picture, and the scroll bars' look, it makes on threads of its own, whose locks
  // ThreadSanitizer cannot follow).
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 200), nullptr, 0));
  const auto place = [](size_t k) {
    const int left = static_cast<int>(k % 4) * 160, top = static_cast<int>(k / 4) * 100;
    return CRect(left, top, left + 160, top + 100);
  };
  for (size_t k = 0; k < modules.size(); ++k) modules[k]->CreateGraphWindow(place(k), 0, &host, 0, 0);
  // Every graph window painted anew.
  int paints = 0;
  const auto paintAll = [&] {
    for (HWND child = ::GetWindow(host.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
      ::InvalidateRect(child, nullptr, TRUE);
    uitest::PumpMessages();
    ++paints;
  };
  int passes = 0;
  while (workspace.GetNextRecord() < manager.GetNumRecordsAvailable() && workspace.Pass(60, paintAll) > 0) {
    ++passes;
    // After each pass, as the view does: the windows get the data ranges and arrays anew.
    for (size_t k = 0; k < modules.size(); ++k) modules[k]->CreateGraphWindow(place(k), 0, &host, 1, 0);
  }
  EXPECT_EQ(passes, 10);
  EXPECT_GE(paints, passes);
  for (const std::unique_ptr<CModule>& module : modules) {
    EXPECT_EQ(module->GetDataLength(), 600);
    EXPECT_EQ(module->GetCalcState(), 1);
    CString text;
    module->GetValueText(text, 599, 0);
    EXPECT_FALSE(text.IsEmpty());
    double first = 0, last = 0, step = 0;
    module->GetXDataRange(&first, &last, &step);
    EXPECT_EQ(last, 599);
  }
  paintAll();
  EXPECT_TRUE(asserts.Units().empty()) << asserts.Units().front();
  for (const std::unique_ptr<CModule>& module : modules) module->DestroyGraphWindow();
  host.DestroyWindow();
  uitest::PumpMessages();
  platform::ui::ResetSystemMetrics();
}
