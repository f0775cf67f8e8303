// The trend document's report over the embedded catalogue with its recording registered, through the
// report manager stand-in (its call log): the range of a marked section, the whole file without one, and
// a recording the catalogue does not know.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archivist/catalog/records/addreportdlg.h"
#include "archivist/testsupport/rptmgrtest.h"
#include "archivist/testsupport/volumetest.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/base/systime.h"
#include "platform/ui/testdriver.h"
#include "scriptedgraph.h"
#include "workspacetest.h"

namespace {

using workspacetest::GraphOrder;

constexpr UINT kReport = 32950;

// The document, its view and the scripted graphs of the workspace tests, for a test whose own fixture is the
// catalogue's.
class Trends : public workspacetest::WorkspaceTest {
 public:
  void TestBody() override {}
  void Begin() {
    SetUpTestSuite();
    SetUp();
  }
  void End() { TearDown(); }
  using WorkspaceTest::document;
  using WorkspaceTest::folder;
  using WorkspaceTest::log;
  using WorkspaceTest::Graph;
  using WorkspaceTest::Scripted;
  using WorkspaceTest::ShowView;
};

class TrendReport : public rptmgrtest::ReportManagerTest {
 protected:
  TrendReport() : ReportManagerTest("qm_lpreport") {}
  // The recording "E:\ZoroVoz\TREND.SIG" on the volume "Archiv" (drive E: a folder of the test), the volume
  // and the file registered, an author and a template of SIG files; the document opened over it.
  void SetUp() override {
    ReportManagerTest::SetUp();
    if (!Ready()) return;
    rptmgrtest::StartScripts();
    trends.Begin();
    began = true;
    platform::SetClock(&clock);
    m_db.Execute("INSERT INTO StaffInfo (DbObjId, StaffId, LastName, FirstName, Status) VALUES "
                 "('S1', 'A1', 'Berg', 'Anna', 'Active')");
    AddTemplate("shared", "Befund.doc", "doc", 0x100);
    volume = m_db.RegisterVolume("Archiv", "", CSDateTime::GetTickCount());
    ASSERT_FALSE(volume.IsEmpty());
    const std::string drive = trends.folder / "drive_E";
    volumetest::MapDeviceTo("E", drive);
    volumetest::WriteVolumeFile(drive, volume.GetString(), "Archiv");
    volumetest::SetDevices({"E"});
    recording = std::make_unique<modulekit::KitRecording>(
        drive + "/ZoroVoz/TREND.SIG", std::vector<modulekit::SectionSpec>{{600, 0}},
        [](UINT channel, LONG second, LONG) { return static_cast<float>(channel * 10 + second % 7); });
    ASSERT_TRUE(recording->IsWritten());
    trends.document->SetSigFilePath("E:\\ZoroVoz\\TREND.SIG");
    ASSERT_TRUE(trends.document->OpenSigFile());
    trends.ShowView(640, 480);
  }
  void TearDown() override {
    if (began) {
      trends.End();
      platform::SetClock(nullptr);
      volumetest::MapDeviceTo("E", "");
      rptmgrtest::FinishScripts();
    }
    ReportManagerTest::TearDown();
  }
  // The recording as a file of the catalogue, on the volume at its place there; its id.
  std::string Register() {
    CFileInfo file;
    file.SetFileDescription("Trend");
    file.SetStorageStatus(1);
    file.CFileHeader::SetFileType(1);
    file.SetDbVolumeId(volume);
    file.SetPath("\\ZoroVoz\\TREND.SIG");
    CFileInfoSet set(&m_db);
    EXPECT_EQ(set.OpenSet(), 1);
    set.AddNew();
    EXPECT_EQ(set.Update(&file), 1);
    set.Close();
    return file.GetDbObjId();
  }
  // The report command, its add-report dialog answered with the first template and author and OK.
  void CreateReport() {
    uitest::OnDialog(IDD_ADDREPORT, [](uitest::DialogDriver& dialog) {
      if (!dialog.Items(IDC_ADDREPORT_AUTHOR).empty()) dialog.Select(IDC_ADDREPORT_AUTHOR, 0);
      dialog.Click(IDOK);
    });
    trends.document->OnCmdMsg(kReport, CN_COMMAND, nullptr, nullptr);
    uitest::PumpMessages();
  }

  platform::TestClock clock{SYSTEMTIME{2024, 3, 5, 2, 22, 0, 0, 0}};
  Trends trends;
  bool began = false;
  CString volume;
  std::unique_ptr<modulekit::KitRecording> recording;
};

TEST_P(TrendReport, AMarkedSectionGivesTheReportItsRangeAndNoneTheWholeFile) {
  if (!Ready()) return;
  const std::string id = Register();
  CLPWorkspace* workspace = trends.Scripted({}, {{"A", 0, 0, 1}});
  ASSERT_NE(workspace, nullptr);
  struct Case {
    const char* what;
    double from, to;  // no section when equal
    const char* wholeFile;
    const char* begin;
    const char* end;
  };
  const Case cases[] = {
      // The kit's recordings start on 2020-05-04 at 10:00:00.
      {"seconds 100 to 159 marked", 100, 159, "0", "2020-05-04,10:01:40", "2020-05-04,10:02:39"},
      {"no section", 0, 0, "1", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.to > c.from) {
      trends.Graph(*workspace, 0).SetSectionShown(c.from, c.to);
      workspace->FetchSection();
    } else {
      workspace->ClearSection();
    }
    ClearCalls();
    trends.log.clear();
    CreateReport();
    EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
    EXPECT_EQ(CallsOf("manager 10"), (std::vector<std::string>{"manager 10\t0\t" + id + "\tS1\t0\t" + c.wholeFile +
                                                                "\t" + c.begin + "\t" + c.end}));
    // The picture of the trends was drawn for it.
    EXPECT_EQ(trends.log, (std::vector<std::string>{"A OnBeginPrinting", "A OnPrint"}));
  }
  EXPECT_EQ(Rows("FileReport"), 2);
}

TEST_P(TrendReport, AWorkspaceWithoutTrendGraphsReportsWithoutAPicture) {
  if (!Ready()) return;
  const std::string id = Register();
  ASSERT_NE(trends.Scripted({{"R", 3}}, {}), nullptr);
  CreateReport();
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
  EXPECT_EQ(CallsOf("manager 10"), (std::vector<std::string>{"manager 10\t0\t" + id + "\tS1\t0\t1\t\t"}));
  EXPECT_TRUE(trends.log.empty());
}

TEST_P(TrendReport, ARecordingTheCatalogueDoesNotKnowGetsNoReport) {
  if (!Ready()) return;
  ASSERT_NE(trends.Scripted({}, {{"A", 0, 0, 1}}), nullptr);
  uitest::AnswerMessageBox(IDOK);
  trends.log.clear();
  CreateReport();
  const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(std::string(boxes[0].text), "Bericht kann nicht erstellt werden.\nDatei ist nicht in Datenbank registriert.");
  EXPECT_EQ(boxes[0].type & MB_TYPEMASK, static_cast<UINT>(MB_OK));
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(Rows("FileReport"), 0);
  EXPECT_TRUE(trends.log.empty());
  // The add-report dialog was not shown.
  uitest::ClearScripts();
}

INSTANTIATE_TEST_SUITE_P(Embedded, TrendReport, ::testing::Values("SQLite"), cattest::EngineName);

}  // namespace
