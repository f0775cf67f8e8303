// The trend view's print preview in the running program: the main frame's bars go while the preview shows
// and come back when it ends.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kitmodule.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/shell/mainfrm.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/liveplotview.h"
#include "platform/ui/preview.h"
#include "platform/ui/printing.h"
#include "platform/ui/testdriver.h"
#include "shelltest.h"
#include "workspacetest.h"

namespace {

constexpr UINT kPrintPreview = 32951;

class TrendPrintPreview : public shelltest::ShellTest {
 protected:
  // The print system offers no printer of its own: the preview shows the PDF printer's pages.
  void SetUp() override {
    platform::ui::SetPrintSystemForTesting(&none);
    ShellTest::SetUp();
  }
  void TearDown() override {
    ShellTest::TearDown();
    platform::ui::SetPrintSystemForTesting(nullptr);
  }
  const std::vector<platform::ui::PrinterDescription> none{};
};

TEST_F(TrendPrintPreview, TheFramesBarsGoWhileThePreviewShowsAndComeBackAtItsEnd) {
  const std::string path = MakeRecording(600);
  const std::unique_ptr<CKitModule> graph = workspacetest::KitModule("Trend C3", "C3", 0, 0, 0, 1);
  PutWorkspace("Nacht", {graph.get()});
  SetLastOpen("Nacht");
  ASSERT_TRUE(Start(CString("/D:\"") + path.c_str() + "\""));
  ASSERT_NE(Document(), nullptr);
  POSITION pos = Document()->GetFirstViewPosition();
  CView* view = pos ? Document()->GetNextView(pos) : nullptr;
  ASSERT_NE(view, nullptr);
  CWnd* bar = Frame()->GetDlgItem(CMainFrame::kStatusBarId);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->IsWindowVisible());

  // The catalogue tells of its own failure once in a process.
  uitest::OnDialogCaption("Error", [](uitest::DialogDriver& d) { d.End(IDOK); });
  view->SendMessage(WM_COMMAND, kPrintPreview);
  uitest::PumpMessages();
  CView* preview = Frame()->GetActiveView();
  ASSERT_NE(dynamic_cast<CPreviewView*>(preview), nullptr);
  EXPECT_FALSE(bar->IsWindowVisible());

  preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE);
  uitest::PumpMessages();
  EXPECT_EQ(dynamic_cast<CPreviewView*>(Frame()->GetActiveView()), nullptr);
  EXPECT_TRUE(bar->IsWindowVisible());
}

}  // namespace
