// The processor set-up dialog as the processor manager opens it, driven through the UI test driver with the
// scriptable processor of the processing stand-in: first in surroundings without a catalogue, where the
// dialog runs without one, then on a private catalogue of the test (Archivist's catalogue fixtures) whose
// additional parameter files lie on a storage volume mounted for the test.
#include "workbench/processing/sesssetdlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/schema/catalogschema.h"
#include "archivist/testsupport/volumetest.h"
#include "assertcounter.h"
#include "commons/commonsutil.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/base/identity.h"
#include "platform/ui/testdriver.h"
#include "proccatalogue.h"
#include "proctest.h"
#include "testroot.h"
#include "workbench/framework/openaddfiledlg.h"
#include "workbench/processing/procmgr.h"

namespace {

// Deleter for the fixture's m_file: a recording is given up through its own Close() and not with
// delete. unique_ptr skips the deleter for a null pointer, so the check matters just for a direct
// call.
struct FileCloser {
  void operator()(CSigFile* file) const {
    if (file) file->Close();
  }
};

// Fixture for the runs without a catalogue. Member order matters here: m_folder comes first
// because the environment variables and both folder names are initialised from it, and m_script is
// a reference into m_library. Destruction runs the other way, so the recording is closed while the
// library still exists.
class SetUpDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    wbtest::Templates();
    uitest::StartToolkit();
    ASSERT_TRUE(m_library.Ready());
    m_script.name = "Proz";
    m_script.specs.SetRunsDuringRecording(1);
    kvtrecord::SetText(m_script.specs.szSettingsFolder, m_folderName.c_str());
    ASSERT_TRUE(proctest::List("Proz", CLSID_ScriptedProcessors[0]));
    m_file.reset(proctest::MakeRecording(m_folder / "a.eeg"));
    // The processor's folder: a.sng, b.sng, c.sng and a file of another kind.
    CreateDirectory(m_processorFolder.c_str(), nullptr);
    // The processor's folder has to exist by now, since creating a file does not create its
    // directory. The files stay empty; whether one is accepted is set by path in the script.
    for (const char* name : {"a.sng", "b.sng", "c.sng", "d.txt"}) Touch(name);
    // Both results are dropped on purpose: this empties the queues, so boxes left from earlier
    // work cannot turn up in a test's first Boxes() call.
    uitest::TakeMessageBoxes();
    uitest::TakeUnexpectedDialogs();
  }
  // A handler whose dialog never opened would otherwise stay registered and could answer a dialog
  // of the next test.
  void TearDown() override { uitest::ClearScripts(); }

  void Touch(const std::string& name) {
    CFile file((m_processorFolder + name).c_str(), CFile::modeCreate | CFile::modeWrite);
  }
  std::string PathOf(const std::string& name) const { return m_processorFolder + name; }
  // Brings the manager to the state in which the dialog can be opened: processors loaded first,
  // then settings for the recording's montages and patient "P-1". Script specs are set before this
  // call in the tests. A failed ASSERT leaves just this helper, and the calling test runs on.
  void Load(CProcessorManager& manager) {
    CString error;
    ASSERT_EQ(manager.LoadDLLs(1, error), 1);
    ASSERT_EQ(manager.InitSettings(proctest::MontageOf(m_file.get()), "P-1", nullptr, error), 1);
  }
  // The texts of the message boxes shown since the last call.
  static std::vector<std::string> Boxes() { return uitest::TakeMessageBoxTexts(); }

  testsupport::TempFolder m_folder{"setupdialog"};
  // Declared ahead of m_library, so that both variables already point into the temporary folder
  // when the library is constructed.
  testsupport::ScopedVariable m_machine{"QUILMARA_MACHINE_DIR", m_folder / "machine"};
  testsupport::ScopedVariable m_config{"XDG_CONFIG_HOME", m_folder / "config"};
  wbtest::AssertCounter m_reports;
  proctest::ProcessorLibrary m_library;
  ProcessorScript& m_script = m_library.Script(0);
  std::unique_ptr<CSigFile, FileCloser> m_file;
  // The processing settings folder is the user root's, which test processes may share: each test takes a
  // processor folder named after its own temporary folder.
  std::string m_folderName = std::filesystem::path(m_folder.path()).filename().string();
  // Ends in a separator because Touch and PathOf append the bare file name. The settings path must
  // bring its own separator too, as m_folderName is joined to it directly.
  std::string m_processorFolder = std::string(KvtGetProcSettingsPath()) + m_folderName + "\\";
};

// The specs ask for no montage and no files, so the three lists are disabled and OK goes through
// without a choice. The processor then receives montage index -1 and two empty paths, which stand
// for "nothing chosen".
TEST_F(SetUpDialog, AProcessorWithoutMontageAndFilesGoesStraightToItsParameters) {
  CProcessorManager manager;
  Load(manager);
  // Proves that the handler ran. If the dialog never opened, the expectations inside the handler
  // would be skipped without a failure.
  bool shown = false;
  uitest::OnDialog(IDD_SESSETDLG, [&](uitest::DialogDriver& d) {
    shown = true;
    EXPECT_EQ(d.Caption(), CString("Aufnahmeeinstellungen"));
    for (int id : {IDC_SESSET_MONTAGE, IDC_SESSET_GENERAL, IDC_SESSET_ADDITIONAL}) EXPECT_FALSE(d.IsEnabled(id)) << id;
    // Emptied just before OK, so that the front entry checked below is the first call OK causes
    // and not one made while loading or opening.
    m_library.Log().clear();
    d.Click(IDOK);
  });
  EXPECT_EQ(manager.RunSessionSettingsAt(0, nullptr), 1);
  EXPECT_TRUE(shown);
  ASSERT_FALSE(m_library.Log().empty());
  EXPECT_EQ(m_library.Log().front(), "Proz SetParameters -1 \"\" \"\"");
  EXPECT_EQ(manager.GetReadyStateAt(0), 1);
}

// Follows the general file list through a change of montage. With montage 0 it holds a and b, and
// b is preselected from SetParamAt; with montage 1 it is empty. The list shows names without
// folder and extension, while GetParamAt hands back the full path.
TEST_F(SetUpDialog, TheGeneralFilesAreThoseTheProcessorAcceptsForTheMontage) {
  m_script.specs.SetUsesMontage(1);
  m_script.specs.SetUsesGeneralSettingsFile(1);
  // A non-zero result here keeps c.sng out of the list whatever the montage is.
  m_script.generalFileResult[PathOf("c.sng")] = 1;
  // The key is montage index, colon, path. Montage 0 has no entry, so a and b are accepted there.
  // The two files get different statuses so that the message shows which one was sent: status 5,
  // the incompatible montage, belongs to b.
  m_script.setParametersStatusFor["1:" + PathOf("a.sng")] = 3;
  m_script.setParametersStatusFor["1:" + PathOf("b.sng")] = 5;
  CProcessorManager manager;
  Load(manager);
  manager.SetParamAt(0, "Rec", PathOf("b.sng").c_str(), "", 0, nullptr);
  uitest::OnDialog(IDD_SESSETDLG, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Items(IDC_SESSET_MONTAGE), (std::vector<CString>{"Rec", "Extra"}));
    EXPECT_EQ(d.Selection(IDC_SESSET_MONTAGE), 0);
    EXPECT_EQ(d.Items(IDC_SESSET_GENERAL), (std::vector<CString>{"a", "b"}));
    EXPECT_EQ(d.Selection(IDC_SESSET_GENERAL), 1);
    // Montage 1 takes neither file; b stays the chosen file, which the processor then refuses on OK.
    d.Select(IDC_SESSET_MONTAGE, 1);
    EXPECT_TRUE(d.Items(IDC_SESSET_GENERAL).empty());
    d.Click(IDOK);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Die Prozessorparameterdatei ist nicht mit der Montage kompatibel"}));
    // The refused OK left the dialog open, so the same handler can go back to montage 0, where a
    // is listed again at index 0.
    d.Select(IDC_SESSET_MONTAGE, 0);
    d.Select(IDC_SESSET_GENERAL, 0);
    d.Click(IDOK);
  });
  EXPECT_EQ(manager.RunSessionSettingsAt(0, nullptr), 1);
  CString montage, general;
  manager.GetParamAt(0, &montage, &general, nullptr, nullptr, nullptr);
  EXPECT_EQ(montage, "Rec");
  EXPECT_EQ(std::string(general), PathOf("a.sng"));
}

TEST_F(SetUpDialog, SetLetsTheProcessorMakeTheFileOnceAMontageIsChosen) {
  m_script.specs.SetUsesMontage(1);
  m_script.specs.SetUsesGeneralSettingsFile(1);
  // The path the scripted processor hands back from editing. The file must also exist on disk,
  // because the dialog is expected to find it when the list is made again.
  m_script.editedFile = PathOf("neu.sng");
  Touch("neu.sng");
  CProcessorManager manager;
  Load(manager);
  uitest::OnDialog(IDD_SESSETDLG, [&](uitest::DialogDriver& d) {
    d.Click(IDC_SESSET_SET);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Sie m\xFCssen eine Montage w\xE4hlen"}));
    d.Select(IDC_SESSET_MONTAGE, 0);
    d.Click(IDC_SESSET_SET);
    // Four entries: a, b and c, none of them refused in this test, plus neu. d.txt is not among
    // them.
    EXPECT_EQ(d.Items(IDC_SESSET_GENERAL).size(), 4u);
    // Selection can be negative when nothing is chosen, so it is tested before it serves as an
    // index into the items.
    EXPECT_EQ(d.Selection(IDC_SESSET_GENERAL) >= 0 ? std::string(d.Items(IDC_SESSET_GENERAL)[d.Selection(IDC_SESSET_GENERAL)]) : "",
              "neu");
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(manager.RunSessionSettingsAt(0, nullptr), 0);
  // Searched by name because the log also takes other calls to the processor. The first hit must
  // carry montage index 0, which also shows that the click without a montage never reached the
  // processor.
  const auto edit = std::find_if(m_library.Log().begin(), m_library.Log().end(),
                                 [](const std::string& line) { return line.find("EditGeneralSettings") != line.npos; });
  ASSERT_NE(edit, m_library.Log().end());
  EXPECT_EQ(*edit, "Proz EditGeneralSettings " + std::string(KvtGetProcSettingsPath()) + " 0 ");
  // A non-empty start value: finding "" afterwards shows that GetParamAt wrote to the string and
  // did not leave it alone.
  CString general = "alt";
  manager.GetParamAt(0, nullptr, &general, nullptr, nullptr, nullptr);
  EXPECT_EQ(general, "") << "Cancel hands nothing back";
}

// A processor may hand back a buffer of its own in place of the one it was given (and free that one): the
// dialog frees only what it holds afterwards.
TEST_F(SetUpDialog, SetTakesTheFileFromABufferTheProcessorReplaced) {
  m_script.specs.SetUsesMontage(1);
  m_script.specs.SetUsesGeneralSettingsFile(1);
  m_script.editedFile = PathOf("neu.sng");
  m_script.replacesEditedBuffer = true;
  Touch("neu.sng");
  CProcessorManager manager;
  Load(manager);
  uitest::OnDialog(IDD_SESSETDLG, [&](uitest::DialogDriver& d) {
    d.Select(IDC_SESSET_MONTAGE, 0);
    d.Click(IDC_SESSET_SET);
    ASSERT_GE(d.Selection(IDC_SESSET_GENERAL), 0);
    EXPECT_EQ(d.Items(IDC_SESSET_GENERAL)[d.Selection(IDC_SESSET_GENERAL)], "neu");
    d.Click(IDOK);
  });
  EXPECT_EQ(manager.RunSessionSettingsAt(0, nullptr), 1);
  CString general;
  manager.GetParamAt(0, nullptr, &general, nullptr, nullptr, nullptr);
  EXPECT_EQ(std::string(general), PathOf("neu.sng"));
}

// Two parts. The manager's dialog shows the order of the checks made before the processor is
// asked: montage, general file, additional file. A dialog built directly then shows how the
// processor's status is turned into a message.
TEST_F(SetUpDialog, OkChecksTheChoiceInOrderAndNamesTheProcessorsReason) {
  m_script.specs.SetUsesMontage(1);
  m_script.specs.SetUsesGeneralSettingsFile(1);
  m_script.specs.SetUsesAdditionalParameterFile(1);
  CProcessorManager manager;
  Load(manager);
  // Without a catalogue the additional files cannot be listed (reported); the path given stays the choice.
  manager.SetParamAt(0, "Fehlt", "", "", 0, nullptr);
  const struct {
    int status;
    const char* text;
  } statuses[] = {
      {5, "Die Prozessorparameterdatei ist nicht mit der Montage kompatibel"},
      {6, "Die Parameterdatei muss dem aktuellen Patienten zugeordnet sein."},
      {7, "Die Parameterdatei ist mit der Montage nicht kompatibel"},
      {8, "Die Parameterdatei ist nicht mit der Prozessorparameterdatei kompatibel"},
  };
  size_t reportsBefore = 0;
  uitest::OnDialog(IDD_SESSETDLG, [&](uitest::DialogDriver& d) {
    EXPECT_TRUE(d.Items(IDC_SESSET_ADDITIONAL).empty());
    EXPECT_FALSE(d.IsEnabled(IDC_SESSET_SHOW));
    // "Fehlt" is not a montage of the recording, so nothing is selected and the first OK stops at
    // the montage. Each later OK comes after one more choice and stops one check further on; the
    // boxes are collected once at the end, which tests their order as well.
    d.Click(IDOK);
    d.Select(IDC_SESSET_MONTAGE, 1);
    d.Click(IDOK);
    d.Select(IDC_SESSET_GENERAL, 0);
    d.Click(IDOK);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Sie m\xFCssen eine Montage w\xE4hlen",
                                                 "Sie m\xFCssen eine Prozessorparameterdatei ausw\xE4hlen.",
                                                 "Sie m\xFCssen eine Parameterdatei w\xE4hlen"}));
    d.End(IDCANCEL);
  });
  EXPECT_EQ(manager.RunSessionSettingsAt(0, nullptr), 0);
  EXPECT_FALSE(m_reports.Units().empty()) << "the missing catalogue is reported";

  // With an additional file given beforehand, OK reaches the processor.
  CSessionSettingsDialog dialog(nullptr, manager.GetProcessorAt(0), 2, nullptr, "", 0, nullptr, "P-1", 0, 0, 1);
  // Montage -1 and an empty general file do not hold OK back in this dialog, unlike in the one
  // above, so the additional file alone is enough to reach the processor.
  dialog.SetParam(-1, "", "z.sxt", "Vol:Beschreibung");
  uitest::OnDialog(IDD_SESSETDLG, [&](uitest::DialogDriver& d) {
    // Every status in the table refuses the choice and keeps the dialog open, so one dialog serves
    // for all four.
    for (const auto& s : statuses) {
      m_script.setParametersStatus = s.status;
      d.Click(IDOK);
      EXPECT_EQ(Boxes(), (std::vector<std::string>{s.text})) << s.status;
    }
    // Compared as a difference, because the missing catalogue has already added reports of its
    // own.
    reportsBefore = m_reports.Units().size();
    // A status outside the table: it gives a report but no message box, and the dialog stays open
    // for the last OK, which status 0 lets through.
    m_script.setParametersStatus = 9;
    d.Click(IDOK);
    EXPECT_EQ(m_reports.Units().size(), reportsBefore + 1) << "an unknown status is reported";
    EXPECT_TRUE(Boxes().empty());
    m_script.setParametersStatus = 0;
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // Starts at a value the dialog was never given, so that reading -1 proves GetParam filled it in.
  long index = 5;
  CString general, additional, text;
  dialog.GetParam(&index, &general, &additional, &text);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(additional, "z.sxt");
  EXPECT_EQ(text, "Vol:Beschreibung");
}

// ---------------------------------------------------------------------------------------------------------
// On a catalogue

// The processor set-up dialog over the test's catalogue (proccatalogue.h).
class SetUpCatalogue : public proctest::ProcessorCatalogue {};

// Compares what the processor was asked about with what ends up in the list. The refused file is
// in the first but not in the second, and the SIG recording is in neither, since it is no
// parameter file. Entries read as volume, colon, description.
TEST_P(SetUpCatalogue, ListsTheParameterFilesOfTheCatalogueThatTheProcessorAccepts) {
  const std::string a = AddFile(m_anna, "a.sxt", "Schlaf Anna");
  const std::string b = AddFile(m_bernd, "b.sxt", "Schlaf Bernd");
  const std::string refused = AddFile(m_anna, "r.sxt", "Abgelehnt");
  AddFile(m_anna, "s.sig", "Aufnahme", "SIG");
  // The second number makes the difference: 3 drops the file without a word, whereas the 2 used in
  // the next test puts it into the warning.
  m_script.parameterFileResult[refused] = {1, 3};  // refused, not for incompatibility: left out silently

  const struct {
    bool perPatient;
    std::vector<std::string> checked;
    std::vector<CString> listed;
  } cases[] = {
      {false, {a, b, refused}, {"Archiv 3:Schlaf Anna", "Archiv 3:Schlaf Bernd"}},
      // Bernd's file is not Anna's: it is not even offered to the processor.
      {true, {a, refused}, {"Archiv 3:Schlaf Anna"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.perPatient);
    m_script.specs.SetParameterFilesPerPatient(c.perPatient ? 1 : 0);
    CProcessorManager manager;
    Load(manager, m_anna);
    // The file chosen before is selected; the last listed is chosen and handed back on OK.
    manager.SetParamAt(0, "", "", a.c_str(), 0, nullptr);
    m_library.Log().clear();
    uitest::OnDialog(IDD_SESSETDLG, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(Checked(), c.checked);
      EXPECT_EQ(d.Items(IDC_SESSET_ADDITIONAL), c.listed);
      EXPECT_EQ(d.Selection(IDC_SESSET_ADDITIONAL), 0);
      EXPECT_TRUE(d.IsEnabled(IDC_SESSET_SHOW));
      // Without the patient restriction two files are listed, so index 1 picks b; with it one is
      // listed, so index 0 picks a again. The expected path below follows from this.
      d.Select(IDC_SESSET_ADDITIONAL, static_cast<int>(c.listed.size()) - 1);
      d.Click(IDOK);
    });
    EXPECT_EQ(manager.RunSessionSettingsAt(0, nullptr), 1);
    CString additional, text;
    manager.GetParamAt(0, nullptr, nullptr, &additional, &text, nullptr);
    EXPECT_EQ(std::string(additional), c.perPatient ? a : b);
    EXPECT_EQ(text, c.listed.back());
    EXPECT_EQ(manager.GetReadyStateAt(0), 1);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{});
  }
  EXPECT_EQ(m_reports.Reports(), 0);
}

// Both incompatible files must appear in one box, one path to a line, and stay out of the list.
// The files belong to different patients, which works because the specs do not restrict them to
// the current one.
TEST_P(SetUpCatalogue, NamesTheIncompatibleFilesOnceInAWarning) {
  m_script.specs.SetUsesMontage(1);
  m_script.specs.SetUsesGeneralSettingsFile(1);
  const std::string old1 = AddFile(m_anna, "alt1.sxt", "Alt 1");
  AddFile(m_anna, "gut.sxt", "Gut");
  const std::string old2 = AddFile(m_bernd, "alt2.sxt", "Alt 2");
  m_script.parameterFileResult[old1] = {1, 2};
  m_script.parameterFileResult[old2] = {1, 2};
  CProcessorManager manager;
  Load(manager, m_anna);
  // The montage is given beforehand so that the clicks on Set pass the montage check and reach the
  // processor.
  manager.SetParamAt(0, "Rec", "", "", 0, nullptr);
  std::vector<uitest::ShownMessageBox> boxes;
  // The answer has to be ready before the dialog runs: the warning comes up while the dialog
  // initialises, earlier than the handler's first line.
  uitest::AnswerMessageBox(IDOK);
  uitest::OnDialog(IDD_SESSETDLG, [&](uitest::DialogDriver& d) {
    // Taken at once, so that the later check for an empty queue concerns just the two clicks on
    // Set.
    boxes = uitest::TakeMessageBoxes();
    // "&Setzen" initialises the dialog again, twice: the lists are made anew, the warning is not repeated.
    d.Click(IDC_SESSET_SET);
    d.Click(IDC_SESSET_SET);
    EXPECT_EQ(d.Items(IDC_SESSET_ADDITIONAL), (std::vector<CString>{"Archiv 3:Gut"}));
    EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(manager.RunSessionSettingsAt(0, nullptr), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Warnung");
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_EQ(std::string(boxes[0].text),
            "Die folgenden Dateien sind mit dieser Version von Quilmara nicht kompatibel. Sie k\xF6nnen sie aus der "
            "Datenbank entfernen und neu erzeugen lassen.\n\t" + old1 + "\n\t" + old2);
  // Two edit calls prove that both clicks really went through; without this, the absent second
  // warning could simply mean that nothing had happened.
  EXPECT_EQ(std::count_if(m_library.Log().begin(), m_library.Log().end(),
                          [](const std::string& line) { return line.find("EditGeneralSettings") != line.npos; }),
            2);
}

TEST_P(SetUpCatalogue, ShowOpensTheTextOfTheListedFile) {
  AddFile(m_anna, "a.sxt", "Schlaf Anna");
  // The last argument leaves the file in the catalogue but off the volume, so it is listed and can
  // be selected although there is no text to open.
  AddFile(m_anna, "weg.sxt", "Verschwunden", "SXT", false);
  CProcessorManager manager;
  Load(manager, m_anna);
  std::vector<CString> shown;
  uitest::OnDialog(IDD_SESSETDLG, [&](uitest::DialogDriver& d) {
    EXPECT_FALSE(d.IsEnabled(IDC_SESSET_SHOW)) << "nothing chosen yet";
    // Registered from inside the outer handler and before the click on Show, because the text
    // dialog opens and must be closed while that click is still being handled.
    uitest::OnDialog(COpenADDFileDlg::IDD, [&](uitest::DialogDriver& text) {
      shown.push_back(text.Text(22029));
      text.Click(IDOK);
    });
    d.Select(IDC_SESSET_ADDITIONAL, 0);
    EXPECT_TRUE(d.IsEnabled(IDC_SESSET_SHOW));
    d.Click(IDC_SESSET_SHOW);
    // A catalogued file the volume no longer holds shows nothing.
    d.Select(IDC_SESSET_ADDITIONAL, 1);
    d.Click(IDC_SESSET_SHOW);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(manager.RunSessionSettingsAt(0, nullptr), 0);
  // One entry for two clicks on Show: the missing file opened no text dialog.
  EXPECT_EQ(shown, (std::vector<CString>{"Datei Schlaf Anna\r\nElektroden: 19"}));
  CString additional = "alt";
  manager.GetParamAt(0, nullptr, nullptr, &additional, nullptr, nullptr);
  EXPECT_EQ(additional, "") << "Cancel hands nothing back";
}

// The embedded catalogue only: each test makes its own in a folder of its own.
INSTANTIATE_TEST_SUITE_P(Engines, SetUpCatalogue, ::testing::Values("SQLite"), cattest::EngineName);

}  // namespace
