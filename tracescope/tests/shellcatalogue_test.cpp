// The save dialog and the processing plug-ins' services with the workstation's catalogue: the names the
// catalogue holds, the staff lists, and the registration of a plug-in's file. The drive X: is a folder of the
// test carrying a volume file of the catalogue.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cataloguetest.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "saveastest.h"
#include "tracescope/shell/processingservices.h"
#include "wavestore/model/ptntinfo.h"

namespace {

namespace fs = std::filesystem;

// Checks the save dialog and a plug-in's file registration against a live catalogue, by writing
// rows first, running the code under test and then reading back rows, message boxes or the
// dialog's ini. The fixture joins a catalogue connection (m_db) with a running program, and both
// must be up before a test body starts. Dialog tests pass a script to RunDialog, which drives the
// controls and leaves the message boxes in the shared list. The registration test works on an
// opened recording and compares stored columns instead.
class ShellCatalogue : public tscatalogue::CatalogueTest, public saveastest::Program {
 protected:
  ShellCatalogue() : CatalogueTest("qm_tsshell") {}
  void SetUp() override {
    CatalogueTest::SetUp();
    // Without a ready catalogue the program is not started and dialogProfile stays empty; TearDown
    // asks the same question so that it undoes only what was done here.
    if (!Ready()) return;
    Start();
    dialogProfile = CString(KvtGetUserPath()) + KvtGetAppIniFileName();
    // The dialog remembers choices in this ini, so one left by an earlier run would preselect
    // staff members.
    fs::remove(shelltest::Native(dialogProfile));
  }
  void TearDown() override {
    if (Ready()) {
      fs::remove(shelltest::Native(dialogProfile));
      Stop();
    }
    CatalogueTest::TearDown();
  }
  // A file entry of the kind's type name with the description, as the catalogue keeps it.
  void Catalogue(UINT kind, const char* description) {
    // Static, so the ids F-1, F-2 and so on stay distinct across all tests of the process, not
    // just within one.
    static int next = 0;
    m_db.Execute("INSERT INTO FileInfo (DbObjId, FileType, FileDescription) VALUES (?, ?, ?)", 0,
                 {Ado::Value(("F-" + std::to_string(++next)).c_str()), Ado::Value(KvtGetFileTypeName(kind)),
                  Ado::Value(description)});
  }
  // Runs the dialog with the catalogue over X:\Studien\ABC.SIG; `shown` receives the message boxes.
  INT_PTR RunDialog(CSaveAsDlg& dialog, const uitest::DialogScript& script) {
    return saveastest::RunDialog(dialog, "X:\\Studien\\ABC.SIG", 1000, script, shown);
  }

  CString dialogProfile;
  std::vector<std::string> shown;
};

TEST_P(ShellCatalogue, ANewNameTheCatalogueHoldsForTheKindIsRefused) {
  Catalogue(1, "NEU");
  Catalogue(2, "ANDERS");
  Catalogue(1, "Ab\"c");
  const struct Case {
    const char* name;
    int format;
    int backup;  // "Make Original Backup of Edited" chosen before "New Original" (the check is skipped)
    bool refused;
  } cases[] = {
      {"NEU", 0, 0, true},
      {"NEU", 2, 0, false},       // an EDF file of that name is another kind
      {"ANDERS", 0, 0, false},    // the legacy EEG file's name
      {"Ab\"c", 0, 0, true},      // exactly the described name
      {"Ab\" OR \"1\"=\"1", 0, 0, false},
      {"Ab", 0, 0, false},
  };
  // Format 0 collides with entries of kind 1 only, so ANDERS, held under kind 2, passes. The
  // quoted names show that the whole name is compared as plain data: Ab"c matches its own row,
  // while Ab alone and the name that reads like a condition match none.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSaveAsDlg dialog(nullptr, nullptr, nullptr, 0, 0, &m_db);
    const INT_PTR result = RunDialog(dialog, [&](uitest::DialogDriver& d) {
      d.Click(CSaveAsDlg::kNewOriginal);
      d.Select(CSaveAsDlg::kFormat, c.format);
      d.SetText(CSaveAsDlg::kName, c.name);
    });
    // A refused name does not end the dialog with IDOK; the run then comes back as IDCANCEL with
    // exactly one message box.
    EXPECT_EQ(result, c.refused ? IDCANCEL : IDOK);
    if (c.refused) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0], "A file with the same name already exists in the database\nPlease use another file name.");
    } else {
      EXPECT_TRUE(shown.empty());
    }
    // Clears the target's folder so that the next case does not meet what this one left on the
    // drive.
    fs::remove_all(fs::path(shelltest::Native(dialog.GetTargetPath())).parent_path());
  }
}

TEST_P(ShellCatalogue, TheStaffListsShowAndKeepTheChosenMembers) {
  for (const auto& [id, last, first] : {std::tuple{"S1", "Berg", "Anna"}, std::tuple{"S2", "Adler", "Carl"}})
    m_db.Execute("INSERT INTO StaffInfo (DbObjId, StaffId, LastName, FirstName, Status) VALUES (?, ?, ?, ?, 'Active')",
                 0, {Ado::Value(id), Ado::Value(id), Ado::Value(last), Ado::Value(first)});
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // dialog reads it. The ini holds staff ids, which the dialog has to turn into list positions.
  std::ofstream(shelltest::Native(dialogProfile)) << "[Save As Dialog]\nCreated By Id=S2\nAssign To Id=S1\n";
  CSaveAsDlg dialog(nullptr, nullptr, nullptr, 0, 0, &m_db);
  std::vector<CString> createdBy, assignTo;
  int createdSelection = -1, assignSelection = -1;
  ASSERT_EQ(RunDialog(dialog,
                      [&](uitest::DialogDriver& d) {
                        // The lists and selections are copied out before the script changes
                        // anything, because the checks run after the dialog has closed.
                        createdBy = d.Items(CSaveAsDlg::kCreatedBy);
                        assignTo = d.Items(CSaveAsDlg::kAssignTo);
                        createdSelection = d.Selection(CSaveAsDlg::kCreatedBy);
                        assignSelection = d.Selection(CSaveAsDlg::kAssignTo);
                        d.Click(CSaveAsDlg::kNewOriginal);
                        d.SetText(CSaveAsDlg::kName, "NEU");
                        // Anna Berg creates it; nobody is assigned.
                        d.Select(CSaveAsDlg::kCreatedBy, 2);
                        d.Select(CSaveAsDlg::kAssignTo, 0);
                      }),
            IDOK);
  // Entry 0 stands for nobody. S2 comes before S1 although it was inserted second, since the order
  // goes by last name; hence the stored S2 is selection 1 and S1 is selection 2.
  ASSERT_EQ(createdBy.size(), 3u);
  EXPECT_EQ(createdBy[1], "Carl Adler");
  EXPECT_EQ(createdBy[2], "Anna Berg");
  EXPECT_EQ(assignTo.size(), 3u);
  EXPECT_EQ(createdSelection, 1);
  EXPECT_EQ(assignSelection, 2);
  EXPECT_EQ(dialog.GetCreatedById(), "S1");
  EXPECT_EQ(dialog.GetAssignToId(), "");
  CFileProfile ini;
  ASSERT_TRUE(ini.Open(dialogProfile, TRUE));
  CString created, assigned;
  ini.Read("Save As Dialog", "Created By Id", created, "");
  ini.Read("Save As Dialog", "Assign To Id", assigned, "");
  ini.Close();
  EXPECT_EQ(created, "S1");
  // The ini named S1 here before the run, so an empty value shows that choosing nobody overwrites
  // the earlier choice.
  EXPECT_EQ(assigned, "");
  fs::remove_all(shelltest::Native("X:\\ZoroVoz\\NEU.SIG"));
}

TEST_P(ShellCatalogue, APluginsFileIsRegisteredForTheRecordingsPatient) {
  CSigDoc* doc = Open("X:\\Studien\\ABC.SIG", {});
  ASSERT_NE(doc, nullptr);
  const_cast<CPatientInfo*>(doc->GetVSigFile()->GetPatientInfo())->SetPatientId1("P-1");
  // A second folder of the patient, where a file lies already.
  CFolderInfo other;
  other.SetFolderName("Studie");
  other.SetFolderOwner(m_patient.c_str());
  CFolderInfoSet folders(&m_db);
  ASSERT_EQ(folders.OpenSet(), 1);
  folders.AddNew();
  ASSERT_EQ(folders.Update(&other), 1);
  folders.Close();
  const std::string otherFolder = other.GetDbObjId();
  CString knownId;
  // Puts ALT.SPC into the second folder beforehand; knownId is kept to tell this entry from the
  // one the service makes later.
  ASSERT_EQ(m_db.RegisterFile("P-1", "", "ALT", 2, 10, filesettest::Start(), "X:\\ZoroVoz\\ALT.SPC\\ALT.SPC", knownId,
                              otherFolder.c_str(), 0, "", "", ""),
            1);

  // Reference counted: the AddRef here is balanced by the Release at the end, which must return 0
  // and so proves that no other reference is left.
  auto* services = new CProcessingServices(doc->GetVSigFile());
  services->AddRef();
  SYSTEMTIME written{};
  written.wYear = 2024;
  written.wMonth = 5;
  written.wDay = 6;
  written.wHour = 7;
  const struct Case {
    const char* path;
    const char* description;
    const std::string& folder;
  } cases[] = {{"X:\\ZoroVoz\\SPEKTRUM.SPC\\SPEKTRUM.SPC", "SPEKTRUM", m_folder},
               {"X:\\ZoroVoz\\ALT.SPC\\ALT.SPC", "ALT", otherFolder}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(services->RegisterFile(c.path, 2, 1234.9, written), S_OK);
    CString id;
    ASSERT_EQ(m_db.GetDbFileId(c.path, id), 1);
    // For ALT the path now leads to a new entry, yet its folder is still the second one; a path
    // not registered before goes to m_folder.
    EXPECT_NE(id, knownId);
    EXPECT_EQ(Stored("FileInfo", "DbOwnerId", id), m_patient.c_str());
    EXPECT_EQ(Stored("FileInfo", "DbFolderId", id), c.folder.c_str());
    EXPECT_EQ(Stored("FileInfo", "FileDescription", id), c.description);
    EXPECT_EQ(Stored("FileInfo", "FileType", id), KvtGetFileTypeName(2));
    // The size is passed as 1234.9 and stored without its fraction, not rounded to 1235.
    EXPECT_EQ(atoll(Stored("FileInfo", "FileSize", id)), 1234);
    EXPECT_EQ(Stored("FileInfo", "DbTechnicianId", id), "");
  }
  // A patient the catalogue does not know: nothing is registered.
  const_cast<CPatientInfo*>(doc->GetVSigFile()->GetPatientInfo())->SetPatientId1("P-unbekannt");
  // The services object was made while the id was still P-1, so this failure shows that the
  // patient is looked up at each call rather than once at construction.
  EXPECT_EQ(services->RegisterFile("X:\\ZoroVoz\\NEU.SPC\\NEU.SPC", 2, 1, written), E_FAIL);
  CString none;
  EXPECT_EQ(m_db.GetDbFileId("X:\\ZoroVoz\\NEU.SPC\\NEU.SPC", none), 0);
  EXPECT_EQ(services->Release(), 0u);
}

// TEST_P only defines the test bodies; they run once the suite is instantiated with its
// parameters.
CATTEST_ENGINES(ShellCatalogue);

}  // namespace
