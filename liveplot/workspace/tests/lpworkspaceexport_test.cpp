// The text export of a workspace's trends as a person runs it: the question without a marked section, the
// save dialog answered with a path, the files read back byte for byte (tabs, CR LF), the marked section's
// rows, the colour density spectral arrays' own files, and the ends without a file.
#include "liveplot/workspace/lpworkspace.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cdspectrarecord.h"
#include "kitmodule.h"
#include "platform/base/paths.h"
#include "platform/base/systime.h"
#include "platform/ui/commdlg.h"
#include "prompter/kvmsgbox.h"
#include "testsupport/buildtree.h"
#include "workspacetest.h"

namespace {

using workspacetest::Bytes;
using workspacetest::Image;
using workspacetest::KitModule;
using workspacetest::Place;

constexpr char kNoSection[] = "Es ist kein Bereich markiert. Wollen Sie alle Daten exportieren?";
constexpr char kNotCreated[] = "Datendatei konnte nicht erstellt werden!";

std::string Replace(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// The cells of the file's lines (tab-separated, each line's last tab before its CR LF); the line ends are
// checked as they are split.
std::vector<std::vector<std::string>> Cells(const std::string& bytes) {
  std::vector<std::vector<std::string>> lines;
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t end = bytes.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF";
    if (end == std::string::npos) break;
    std::vector<std::string> cells;
    const std::string line = bytes.substr(at, end - at);
    size_t from = 0;
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', from)) {
      cells.push_back(line.substr(from, tab - from));
      from = tab + 1;
    }
    if (from < line.size()) cells.push_back(line.substr(from) + "<no tab>");
    lines.push_back(cells);
    at = end + 2;
  }
  return lines;
}

class WorkspaceExport : public workspacetest::WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    CLivePlotApp::SetOpenDialog(nullptr);
  }
  void TearDown() override {
    platform::SetClock(nullptr);
    uitest::ClearScripts();
    WorkspaceTest::TearDown();
  }

  // Opens the workspace of the modules (digital places and trend places by list index) over the recording.
  CLPWorkspace* Workspace(const std::vector<CObject*>& modules, const std::vector<LONG>& digital,
                          const std::vector<LONG>& trend) {
    Image image;
    image.modules.assign(modules.begin(), modules.end());
    Place(image, digital, trend);
    PutWorkspaceFile("Export", Bytes(image));
    CLPWorkspace* workspace = Open("Export");
    EXPECT_NE(workspace, nullptr);
    return workspace;
  }
  // Answers the next message of the program with the button (KVID_*), keeping its text in `boxes`.
  void Answer(int button) {
    uitest::OnDialogCaption(workspacetest::kCaption, [this, button](uitest::DialogDriver& d) {
      boxes.push_back({static_cast<const char*>(d.Text(101))});
      d.Click(button);
    });
  }
  // Runs the export with the test clock at 22:05:07 local time, Tuesday 5 March 2024, the next message of
  // the program answered with `answer` (0: none expected) and the save dialog with the path (empty: none
  // expected); its result.
  int Export(CLPWorkspace& workspace, int answer, const std::string& path) {
    if (answer != 0) Answer(answer);
    if (!path.empty()) {
      uitest::OnDialog(FILEOPENORD, [this, path](uitest::DialogDriver& d) {
        asked = d.Asked();
        d.AnswerPath(platform::SuitePath(path).c_str());
      });
    }
    SYSTEMTIME utc{2024, 3, 2, 5, 21, 5, 7, 0};
    platform::TestClock clock(utc, 3600);
    platform::SetClock(&clock);
    const int result = workspace.ExportText();
    platform::SetClock(nullptr);
    return result;
  }
  std::string Read(const std::string& name) const { return testsupport::ReadBytes(folder / name); }
  std::string Sig() const { return platform::SuitePath(recording->GetPath()); }

  uitest::DialogDriver::Request asked;
};

TEST_F(WorkspaceExport, AllDataOfReadOutsTrendsAndAHypnogramAsTheGoldenFileHasThem) {
  OpenRecording({{4, 0}});
  auto hr = KitModule("HR", "EKG", 3);
  auto spo2 = KitModule("SpO2", "C3");
  auto hyp = KitModule("Hyp", "C4", 4, 1);
  CLPWorkspace* workspace = Workspace({hr.get(), spo2.get(), hyp.get()}, {0}, {1, 2});
  ASSERT_NE(workspace, nullptr);
  StepToEnd(*workspace);
  // The hypnogram's value text: its stage and the epoch number, parted by a tab.
  CKitModule::Shape stages;
  stages.valueText = [](CKitModule&, UINT step, int) {
    CString text;
    text.Format("%s\t%u", step < 2 ? "Wach" : "REM", step / 2 + 1);
    return text;
  };
  KitModules(*workspace)[2]->SetShape(stages);
  // A dialog recorded as open: the export's save dialog clears the record.
  CLivePlotApp::SetOpenDialog(reinterpret_cast<HWND>(0x10));
  // The export does not follow the user's locale.
  const std::string locale = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  const int result = Export(*workspace, KVID_OK, folder / "bericht");
  std::setlocale(LC_ALL, locale.c_str());
  EXPECT_EQ(result, 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kNoSection);
  EXPECT_FALSE(asked.open);
  EXPECT_EQ(asked.fileName, CString("TREND_LivePlot.txt"));
  EXPECT_EQ(asked.folder, CString(platform::SuitePath(folder.path()).c_str()));
  EXPECT_EQ(asked.filter, CString("Test Files (*.txt)|*.txt| All Files (*.*)|*.*"));
  EXPECT_EQ(asked.flags & 0x80004u, 0x80004u);
  EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
  const std::string golden = testsupport::ReadBytes(testsupport::SourcePath("liveplot/workspace/tests/golden/export.txt"));
  EXPECT_EQ(Read("bericht.txt"), Replace(golden, "@SIG@", Sig()));
}

TEST_F(WorkspaceExport, AMarkedSectionGivesItsStepsNumberedFromOne) {
  OpenRecording({{200, 0}});
  auto hr = KitModule("HR", "EKG", 3);
  auto spo2 = KitModule("SpO2", "C3");
  ShowView(900, 500);
  CLPWorkspace* workspace = Workspace({hr.get(), spo2.get()}, {0}, {1});
  ASSERT_NE(workspace, nullptr);
  GiveWindows(*workspace);
  workspace->ApplyDefaultPlacement();
  StepToEnd(*workspace);
  workspace->MarkSection(100.0, 159.0, 0);
  workspace->FetchSection();
  ASSERT_TRUE(workspace->IsSectionMarked());
  // No question: the section is exported.
  EXPECT_EQ(Export(*workspace, 0, folder / "abschnitt.txt"), 1);
  EXPECT_TRUE(boxes.empty());
  const auto lines = Cells(Read("abschnitt.txt"));
  ASSERT_EQ(lines.size(), 4u + 60u);
  EXPECT_EQ(lines[3], (std::vector<std::string>{"Index", "Record Time", "HR", "SpO2"}));
  const std::vector<CKitModule*> kit = KitModules(*workspace);
  const CSDateTime start = document->GetSigFileManager()->GetStartTime();
  for (int j = 0; j < 60; ++j) {
    CString hrText, spo2Text;
    kit[0]->GetValueText(hrText, static_cast<UINT>(100 + j), 0);
    kit[1]->GetValueText(spo2Text, static_cast<UINT>(100 + j), 0);
    const std::vector<std::string> row = {std::to_string(j + 1), (start + CSTimeSpan(100.0 + j)).AsString(2),
                                          hrText.GetString(), spo2Text.GetString()};
    EXPECT_EQ(lines[4 + j], row) << j;
  }
}

TEST_F(WorkspaceExport, ReadOutsAloneTakeTheirLengthFromTheFirst) {
  OpenRecording({{6, 0}});
  auto hr = KitModule("HR", "EKG", 3);
  auto pulse = KitModule("Puls", "C3", 3);
  CLPWorkspace* workspace = Workspace({hr.get(), pulse.get()}, {0, 1}, {});
  ASSERT_NE(workspace, nullptr);
  StepToEnd(*workspace);
  ASSERT_EQ(KitModules(*workspace)[0]->GetDataLength(), 6);
  EXPECT_EQ(Export(*workspace, KVID_OK, folder / "digital.txt"), 1);
  const auto lines = Cells(Read("digital.txt"));
  ASSERT_EQ(lines.size(), 4u + 6u);
  EXPECT_EQ(lines[3], (std::vector<std::string>{"Index", "Record Time", "HR", "Puls"}));
  EXPECT_EQ(lines[9][0], "6");
}

TEST_F(WorkspaceExport, TheChosenNameEndsInOneTxtOfItsFileNameAlone) {
  const struct {
    const char* chosen;
    const char* written;
  } cases[] = {
      {"C:\\Daten\\report.txt.txt", "C:\\Daten\\report.txt"},
      {"C:\\Daten\\report", "C:\\Daten\\report.txt"},
      {"C:\\Daten\\report.TXT", "C:\\Daten\\report.TXT.txt"},
      {"C:\\Daten\\alt.txtsicherung\\report", "C:\\Daten\\alt.txtsicherung\\report.txt"},
      {"/daten/alt.txt/bericht.txtalt", "/daten/alt.txt/bericht.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(CLPWorkspace::ExportFilePath(c.chosen), CString(c.written)) << c.chosen;
  EXPECT_EQ(CLPWorkspace::ExportSpectraPath("C:\\Daten\\report.txt", 2),
            CString("C:\\Daten\\report_ColorDensitySpectra2.txt"));
}

TEST_F(WorkspaceExport, EachSpectralArrayGetsAFileOfItsOwnAndNoColumnsInTheMainFile) {
  OpenRecording({{120, 0}});
  auto spo2 = KitModule("SpO2", "C3");
  cdspectrarecord::Fields fields;
  fields.name = "CDSA C3";
  fields.label = "C3";
  std::unique_ptr<CModule> first = LoadModuleRecord(cdspectrarecord::Record(fields));
  fields.name = "CDSA C4";
  fields.channel = 1;
  fields.label = "C4";
  fields.maximum = 40;
  std::unique_ptr<CModule> second = LoadModuleRecord(cdspectrarecord::Record(fields));
  ASSERT_TRUE(first && second);
  CLPWorkspace* workspace = Workspace({spo2.get(), first.get(), second.get()}, {}, {0, 1, 2});
  ASSERT_NE(workspace, nullptr);
  ASSERT_EQ(workspace->GetNumTrendGraphs(), 3);
  StepToEnd(*workspace);
  std::filesystem::create_directories(folder / "alt.txtsicherung");
  EXPECT_EQ(Export(*workspace, KVID_OK, folder / "alt.txtsicherung/report"), 1);
  const auto main = Cells(Read("alt.txtsicherung/report.txt"));
  ASSERT_EQ(main.size(), 4u + 120u);
  EXPECT_EQ(main[3], (std::vector<std::string>{"Index", "Record Time", "SpO2"}));
  EXPECT_EQ(main[4].size(), 3u);
  const CSDateTime start = document->GetSigFileManager()->GetStartTime();
  for (int k = 1; k <= 2; ++k) {
    SCOPED_TRACE(k);
    CModule* spectra = workspace->GetModule(k);
    const int values = spectra->GetNumValuesPerStep();
    ASSERT_GT(values, 1);
    const auto lines = Cells(Read("alt.txtsicherung/report_ColorDensitySpectra" + std::to_string(k) + ".txt"));
    ASSERT_EQ(lines.size(), 4u + 120u);
    // The header's first two lines end without a tab.
    EXPECT_EQ(lines[0], (std::vector<std::string>{"SIG file name:", Sig() + "<no tab>"}));
    EXPECT_EQ(lines[1], (std::vector<std::string>{"Create time:", "22:05:07, Tuesday, March 05, 2024<no tab>"}));
    EXPECT_TRUE(lines[2].empty());
    std::vector<std::string> head = {"Index", "Record Time"};
    for (int c = 1; c <= values; ++c) head.push_back(std::to_string(c));
    EXPECT_EQ(lines[3], head);
    for (int j : {0, 61, 119}) {
      std::vector<std::string> row = {std::to_string(j + 1), (start + CSTimeSpan(static_cast<double>(j))).AsString(2)};
      for (int c = 0; c < values; ++c) {
        CString text;
        spectra->GetValueText(text, static_cast<UINT>(j), c);
        row.push_back(text.GetString());
      }
      EXPECT_EQ(lines[4 + j], row) << j;
    }
  }
  EXPECT_EQ(Reports("DedModuleCDSpectra"), 0);
  EXPECT_EQ(Reports("KitModule"), 0);
}

TEST_F(WorkspaceExport, EndsWithoutAFileWhenCancelledClosingOrTheFileCannotBeMade) {
  OpenRecording({{4, 0}});
  auto spo2 = KitModule("SpO2", "C3");
  CLPWorkspace* workspace = Workspace({spo2.get()}, {}, {0});
  ASSERT_NE(workspace, nullptr);
  StepToEnd(*workspace);
  // Cancel in the question: no save dialog (an unexpected one would be listed).
  EXPECT_EQ(Export(*workspace, KVID_CANCEL, ""), 0);
  // A file that cannot be created: its message after the question.
  Answer(KVID_OK);
  Answer(KVID_OK);
  EXPECT_EQ(Export(*workspace, 0, folder / "fehlt/bericht.txt"), 0);
  EXPECT_FALSE(std::filesystem::exists(folder / "fehlt"));
  // A file whose rows do not all reach it (a full disk): the same message, and no success.
  std::vector<std::string> expected{kNoSection, kNoSection, kNotCreated};
  if (std::filesystem::exists("/dev/full")) {
    std::filesystem::create_symlink("/dev/full", folder / "voll.txt");
    Answer(KVID_OK);
    Answer(KVID_OK);
    EXPECT_EQ(Export(*workspace, 0, folder / "voll.txt"), 0);
    expected.insert(expected.end(), {kNoSection, kNotCreated});
  }
  // Cancel in the save dialog.
  Answer(KVID_OK);
  uitest::OnDialog(FILEOPENORD, [](uitest::DialogDriver& d) { d.Click(IDCANCEL); });
  EXPECT_EQ(workspace->ExportText(), 0);
  std::vector<std::string> texts;
  for (const auto& box : boxes) texts.push_back(box.text);
  expected.push_back(kNoSection);
  EXPECT_EQ(texts, expected);
  // A workspace that is closing asks, then ends.
  workspace->MarkClosing();
  boxes.clear();
  EXPECT_EQ(Export(*workspace, KVID_OK, ""), 0);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
}

}  // namespace
