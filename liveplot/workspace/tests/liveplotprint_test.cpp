// The trend view's print command run as a print job: the pages of the shown time scale (or of the marked
// section) written by the PDF printer, and the beep that ends a run whose printing throws.
#include "liveplot/workspace/liveplotview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "liveplot/workspace/sigfilemanager.h"
#include "platform/base/systime.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/printing.h"
#include "platform/ui/testdriver.h"
#include "prompter/kvmsgbox.h"
#include "scriptedgraph.h"
#include "testsupport/environment.h"
#include "testsupport/pdfpages.h"
#include "workspacetest.h"

namespace {

constexpr UINT kPrint = 57607;

class TrendPrinting : public workspacetest::WorkspaceTest {
 protected:
  // The refresh the print command restarts ticks only when a test advances this clock; the print system
  // offers no printer of its own, so the PDF printer is the application's printer. The application object
  // (not started) holds the printer selection.
  void SetUp() override {
    platform::SetClock(&clock);
    app = std::make_unique<CLivePlotApp>();
    platform::ui::SetPrintSystemForTesting(&none);
    WorkspaceTest::SetUp();
    std::filesystem::create_directories(folder / "Documents");
    uitest::TakeTones();
  }
  void TearDown() override {
    WorkspaceTest::TearDown();
    app.reset();
    platform::ui::SetPrintSystemForTesting(nullptr);
    platform::SetClock(nullptr);
  }
  // The print command with its questions answered: all data (when asked) and OK in the print dialog.
  void Print() {
    uitest::OnDialogCaption(workspacetest::kCaption, [this](uitest::DialogDriver& d) {
      boxes.push_back({static_cast<const char*>(d.Text(101))});
      d.Click(KVID_OK);
    });
    // The catalogue tells of its own failure once in a process.
    uitest::OnDialogCaption("Error", [](uitest::DialogDriver& d) { d.End(IDOK); });
    uitest::OnDialog(PRINTDLGORD, [](uitest::DialogDriver& d) { d.Click(IDOK); });
    view->OnCmdMsg(kPrint, CN_COMMAND, nullptr, nullptr);
    uitest::PumpMessages();
  }
  // The PDF files the jobs wrote into the documents folder.
  std::vector<std::string> PrintedFiles() const {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "Documents"))
      if (entry.path().extension() == ".pdf") files.push_back(entry.path());
    return files;
  }

  platform::TestClock clock{SYSTEMTIME{2024, 3, 5, 2, 22, 0, 0, 0}};
  std::unique_ptr<CLivePlotApp> app;
  const std::vector<platform::ui::PrinterDescription> none{};
  // A job without a file of its own goes to the user's documents folder: the test's.
  testsupport::ScopedVariable home{"HOME", folder.path()};
};

TEST_F(TrendPrinting, AJobWritesThePagesOfTheShownScaleOrOfTheMarkedSection) {
  struct Row {
    const char* what;
    float scale;
    double sectionFrom, sectionTo;  // none when equal
    int pages;
    size_t asked;  // whether all data was asked for
  };
  const Row rows[] = {
      {"7200 s at 1 hour", 1, 0, 0, 2, 1},
      {"1800 s marked at a quarter hour", 0.25f, 100, 1899, 2, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_NE(Printed(7200, {{"A", 0, 0, 0.5}, {"B", 0, 0.5, 0.5}}, row.scale, row.sectionFrom, row.sectionTo),
              nullptr);
    log.clear();
    Print();
    EXPECT_EQ(boxes.size(), row.asked);
    // Each page printed both graphs.
    std::vector<std::string> expected = {"A OnBeginPrinting", "B OnBeginPrinting"};
    for (int page = 0; page < row.pages; ++page) expected.insert(expected.end(), {"A OnPrint", "B OnPrint"});
    EXPECT_EQ(log, expected);
    const std::vector<std::string> files = PrintedFiles();
    ASSERT_EQ(files.size(), 1u);
    // Landscape pages, as the program sets its printer.
    const pdfpages::PdfPages pages = pdfpages::PagesOf(files[0]);
    EXPECT_EQ(pages.count, row.pages);
    EXPECT_TRUE(pages.landscape);
    // The header and footer are on the last page too.
    EXPECT_TRUE(pdfpages::HasInk(files[0], row.pages, folder.path()));
    std::filesystem::remove(files[0]);
    Again();
  }
  EXPECT_TRUE(uitest::TakeTones().empty());
}

TEST_F(TrendPrinting, ARunWhosePrintingThrowsEndsWithABeep) {
  OpenRecording();
  ShowView(640, 480);
  CLPWorkspace* workspace = Scripted({}, {{"A", 0}});
  ASSERT_NE(workspace, nullptr);
  Graph(*workspace, 0).RefusePrinting();
  Print();
  EXPECT_EQ(log, (std::vector<std::string>{"A OnBeginPrinting", "A OnPrint"}));
  EXPECT_EQ(uitest::TakeTones(), (std::vector<uitest::Tone>{{100, 100}}));
}

}  // namespace
