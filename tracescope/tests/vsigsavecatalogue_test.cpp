// Saving selections as a new recording registered in a catalogue of the test's own: the drive X: is a
// folder of the test carrying a volume file of the catalogue.
#include <string>
#include <vector>

#include "archivist/catalog/records/fileinfo.h"
#include "archivist/testsupport/volumetest.h"
#include "filesettest.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/sigapp.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

// Saves a selection of an opened recording under another name and reads the catalogue's rows back
// to see what was registered. The fixture's preparation maps the drive and creates the patient's
// folder, so it has to succeed before a recording can be written. OpenOriginal then leaves the
// open recording in set and, for a registered one, its row id in m_original. The tests compare
// that id and its row with the row found under the new path. Expected and unexpected message boxes
// are checked through the list of texts that the preparation empties.
class SaveIntoCatalogue : public volumetest::VolumeTest {
 protected:
  SaveIntoCatalogue() : VolumeTest("qm_tssave") {}
  void SetUp() override {
    VolumeTest::SetUp();
    if (!Ready()) return;
    const std::string volume = Register("Archiv 1");
    // The value Register returned goes into the file on X:, which ties the mapped folder to the
    // volume registered under the same label.
    WriteVolumeFile(MapDevice("X"), volume, "Archiv 1");
    SetDevices({"X"});
    const auto [patient, folder] = PatientWithDefaultFolder("P-1");
    m_folder = folder;
    // The document is a member of the fixture, so it must not delete itself when it is closed.
    doc.m_bAutoDelete = FALSE;
    uitest::TakeMessageBoxTexts();
  }
  void TearDown() override {
    // set is still null when a test stopped before opening a recording. An open one is closed
    // before the base class takes its environment down.
    if (set) set->Close();
    set = nullptr;
    uitest::ClearScripts();
    VolumeTest::TearDown();
  }
  // Writes and opens X:\ZoroVoz\<name>; registered for patient P-1 when asked.
  void OpenOriginal(const char* name, bool registered) {
    const std::string path = std::string("X:\\ZoroVoz\\") + name;
    // ASSERT macros return from this helper, not from the test that called it.
    ASSERT_TRUE(filesettest::MakeRecording(path, 4, {filesettest::StartGroup(), filesettest::SectionGroup()},
                                           {{1, 0, 255, "Abschnitt"}}));
    LONG error = 0;
    set = CVSigFile::Open(&doc, path.c_str(), 0, &error);
    ASSERT_NE(set, nullptr) << error;
    // Registered under the name the opened recording gives itself.
    if (registered) {
      CString id;
      ASSERT_EQ(m_db.RegisterFile("P-1", "T-1", "Original", 1, 1000, filesettest::Start(), set->GetFileName(), id,
                                  m_folder.c_str(), 0, "", "D-1", "PSG"),
                1);
      m_original = static_cast<LPCSTR>(id);
    }
    set->AddSelection(0, 100, 0);
  }
  std::string FileId(const char* path) {
    CString id;
    // The answer is 1 for a path with a row and 0 for one without, which the replacing test uses
    // to show that a row is absent.
    EXPECT_EQ(m_db.GetDbFileId(path, id), 1) << path;
    return static_cast<LPCSTR>(id);
  }
  CString Status(const std::string& id) { return Stored("FileInfo", "StorageStatus", id.c_str()); }

  // Declared before the document, so the application object is constructed first and destroyed
  // last.
  CSigApp app;
  CSigDoc doc;
  CVSigFile* set = nullptr;
  std::string m_folder;
  std::string m_original;
};

TEST_P(SaveIntoCatalogue, AnOriginalOutsideTheCatalogueIsNotRegistered) {
  OpenOriginal("LOOSE.SIG", false);
  EXPECT_FALSE(set->SaveAsRecording(&m_db, "Neu", "X:\\ZoroVoz\\NEW.SIG", 1, m_folder.c_str(), "T-2", "D-2", 0, FALSE));
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{KvtLoadString(5006)});
}

TEST_P(SaveIntoCatalogue, NewAndEditedRecordingsAreRegisteredWithTheirStatus) {
  OpenOriginal("ORIG.SIG", true);
  // A new original: a row of its own for the patient, a master file (status 1).
  ASSERT_TRUE(set->SaveAsRecording(&m_db, "Neu", "X:\\ZoroVoz\\NEW.SIG", 1, m_folder.c_str(), "T-2", "D-2", 0, FALSE));
  const std::string fresh = FileId("X:\\ZoroVoz\\NEW.SIG");
  EXPECT_NE(fresh, m_original);
  EXPECT_EQ(Status(fresh), CString("Master File"));
  EXPECT_EQ(Stored("FileInfo", "FileDescription", fresh.c_str()), CString("Neu"));
  // The study type is not among the arguments of the save; the new row has to agree with the
  // original's.
  EXPECT_EQ(Stored("FileInfo", "DbStudyType", fresh.c_str()), Stored("FileInfo", "DbStudyType", m_original.c_str()));
  EXPECT_EQ(Status(m_original), CString("Master File"));
  // An edited copy with a copy status: edited (5), and the original becomes a backup of it (6).
  ASSERT_TRUE(set->SaveAsRecording(&m_db, "Bearb", "X:\\ZoroVoz\\EDIT.SIG", 1, m_folder.c_str(), "T-2", "D-2", 3, TRUE));
  const std::string edited = FileId("X:\\ZoroVoz\\EDIT.SIG");
  EXPECT_EQ(Status(edited), CString("Edited"));
  // Edited copy and original share one file instance but keep separate rows, told apart by their
  // status.
  EXPECT_EQ(Stored("FileInfo", "FileInstance", edited.c_str()), Stored("FileInfo", "FileInstance", m_original.c_str()));
  EXPECT_EQ(Status(m_original), CString("Backup of Edited"));
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
}

TEST_P(SaveIntoCatalogue, ReplacingInPlaceRewritesTheOriginalsRow) {
  OpenOriginal("SAME.SIG", true);
  // Copy status 0 together with TRUE selects the replacement: the original's id stays valid, its
  // row takes the new technician, and the temporary name gets no row.
  ASSERT_TRUE(set->SaveAsRecording(&m_db, "Bearb", "X:\\ZoroVoz\\TEMP_EDITED.SIG", 1, m_folder.c_str(), "T-3", "D-3", 0,
                                   TRUE));
  EXPECT_EQ(Status(m_original), CString("Edited"));
  EXPECT_EQ(Stored("FileInfo", "DbTechnicianId", m_original.c_str()), CString("T-3"));
  CString none;
  EXPECT_EQ(m_db.GetDbFileId("X:\\ZoroVoz\\TEMP_EDITED.SIG", none), 0);
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
}

// TEST_P bodies run only once their suite is instantiated with parameters.
CATTEST_ENGINES(SaveIntoCatalogue);

}  // namespace
