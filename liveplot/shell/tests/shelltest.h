// What the tests of the trend program's shell share: the application object started in this process with
// a command line, over a recording of the module test kit, with the workspaces it is to find in the
// independent folder; the program's message boxes answered and kept, and the refresh run on the test clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/shell/mainfrm.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/lpworkspace.h"
#include "modulekit.h"
#include "platform/base/object.h"
#include "platform/base/systime.h"
#include "testsupport/tempfolder.h"

namespace shelltest {

constexpr char kCaption[] = "LivePlot Message Box";
constexpr char kDefaultWorkspace[] = "Standard-Arbeitsbereich";

// A message box of the program: its text and the button that answered it.
struct ShownBox {
  std::string text;
  int button = 0;
};

class ShellTest : public testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The kit's recording of one section of that many seconds, at `name` in the test's folder (a name with a
  // folder has it made).
  std::string MakeRecording(LONG seconds, const std::string& name = "TREND.SIG");
  // The workspace file of the independent folder with these modules, the first `placed` of them (all when
  // -1) as its trend graphs (placed by the standard placement).
  void PutWorkspace(const CString& name, const std::vector<const CObject*>& modules, int placed = -1);
  // The same with the modules' places as digital read-outs and as trend graphs (module indexes).
  void PutWorkspace(const CString& name, const std::vector<const CObject*>& modules, const std::vector<LONG>& digital,
                    const std::vector<LONG>& trend);
  // The profile's "Last Open"/"File Name".
  void SetLastOpen(const CString& name);
  CString LastOpen();
  // The next message box of the program is answered with the button (KVID_...), and kept.
  void AnswerBox(int button);
  // Starts the application with the command line; its result.
  BOOL Start(const CString& commandLine);
  // The document the start made.
  CLivePlotDoc* Document() { return app->GetCurrentDocument(); }
  CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(app->m_pMainWnd); }
  // The refresh on the test clock until the document is idle: every period the document asks for passes
  // (each tick but the one at the period's end is seen to start nothing), and each pass is waited for.
  // The periods, in order.
  std::vector<int> RunRefresh(int most = 50);
  // Whether every workspace of the document caught up.
  static bool CaughtUp(CLivePlotDoc& document);

  testsupport::TempFolder folder{"liveplot-shell"};
  wbtest::AssertCounter asserts;
  std::unique_ptr<modulekit::KitRecording> recording;
  std::vector<ShownBox> boxes;
  platform::TestClock clock{SYSTEMTIME{2026, 12, 6, 19, 20, 0, 0, 0}};
  std::unique_ptr<CLivePlotApp> app;
};

// After a test of a start beside a peer: the program's DDE instance closed and the process-wide modes of the
// start (way of starting, ICU mode and view, the graph list at start, the hidden workspaces) as before it.
void EndPeerStart();

}  // namespace shelltest
