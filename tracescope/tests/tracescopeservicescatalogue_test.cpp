// The catalogue operations of the services a review add-on gets from a trace view, against the
// workstation's catalogue: the drive X: is a folder of the test carrying a volume file of the catalogue, on
// which the open recording is catalogued for patient P-1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "archivist/storage/catalogfiledlgs.h"
#include "cataloguetest.h"
#include "platform/ui/testdriver.h"
#include "traceviewtest.h"
#include "tracescope/shell/tracescopeservices.h"

namespace {

// Takes over a string handed out through an out parameter: it copies the text and frees the block
// with CoTaskMemFree. A null pointer gives "" and is harmless to free. The caller's pointer
// dangles afterwards, so it has to be filled or reset before it is looked at again.
std::string CatalogueTaken(char* text) {
  std::string value = text ? text : "";
  CoTaskMemFree(text);
  return value;
}

class AddOnCatalogue : public tscatalogue::CatalogueProgram {
 protected:
  AddOnCatalogue() : CatalogueProgram("qm_tsaddon") {}
  // Gives back the reference taken in Open before the base class tears down. The pointer is still
  // null when Open returned early or was not called.
  void TearDown() override {
    if (services) services->Release();
    CatalogueProgram::TearDown();
  }
  // Writes and opens the recording at the path (catalogued for P-1 when `catalogued`); the services over its
  // view.
  ITraceScopeServices* Open(const char* path, bool catalogued) {
    std::filesystem::create_directories(std::filesystem::path(shelltest::Native(path)).parent_path());
    // The one section runs from sample 0 to 8 * 64 - 1 = 511, the last sample of 8 records of 64
    // samples.
    EXPECT_TRUE(filesettest::MakeRecording(path, 8, {filesettest::SectionGroup()},
                                           {{0, 0, 8 * 64 - 1, "Abschnitt"}}));
    doc = dynamic_cast<CSigDoc*>(docTemplate->OpenDocumentFile(path));
    uitest::PumpMessages();
    if (!doc) return nullptr;
    if (catalogued) {
      CString id;
      // The catalogue hands out the id of the new row in `id`; it is kept in m_recording so that
      // the tests can compare against it and read the row's columns.
      EXPECT_EQ(m_db.RegisterFile("P-1", "T-1", "Original", 1, 1000, filesettest::Start(),
                                  doc->GetVSigFile()->GetFileName(), id, m_folder.c_str(), 0, "", "D-1", "PSG"),
                1);
      m_recording = static_cast<LPCSTR>(id);
    }
    POSITION pos = doc->GetFirstViewPosition();
    services = new CTraceScopeServices(dynamic_cast<CTraceView*>(doc->GetNextView(pos)));
    // This reference is the one TearDown releases.
    services->AddRef();
    // Drops the message boxes gathered while opening, so that a later check sees just those of the
    // calls under test.
    uitest::TakeMessageBoxes();
    return services;
  }
  int FileRows() {
    CAdoRecordSet set(&m_db);
    EXPECT_EQ(set.OpenSet("SELECT DbObjId FROM FileInfo", nullptr), 1);
    int rows = 0;
    // The rows are counted by walking the set to its end.
    for (; !set.IsEOF(); set.MoveNext()) ++rows;
    return rows;
  }

  ITraceScopeServices* services = nullptr;
  std::string m_recording;
};

TEST_P(AddOnCatalogue, ACataloguedPathIsLookedUpAndItsSizeUpdated) {
  ITraceScopeServices* s = Open("X:\\ZoroVoz\\ABC.SIG", true);
  ASSERT_NE(s, nullptr);
  const CString path = doc->GetVSigFile()->GetFileName();
  EXPECT_EQ(s->IsDatabaseAvailable(), S_OK);

  char* text = nullptr;
  ASSERT_EQ(s->GetDbFileId(path, &text), S_OK);
  EXPECT_EQ(CatalogueTaken(text), m_recording);
  ASSERT_EQ(s->GetFileInstance(path, &text), S_OK);
  EXPECT_EQ(CatalogueTaken(text), std::string(Stored("FileInfo", "FileInstance", m_recording.c_str())));
  ASSERT_EQ(s->GetFileVolumeName(path, &text), S_OK);
  EXPECT_EQ(CatalogueTaken(text), "Archiv 1");
  int volumes = 0;
  ASSERT_EQ(s->GetNumVolumes(&volumes), S_OK);
  EXPECT_EQ(volumes, 1);
  ASSERT_EQ(s->GetVolumeName(0, &text), S_OK);
  EXPECT_EQ(CatalogueTaken(text), "Archiv 1");
  // Indexes start at 0, so with one volume index 1 is already past the end.
  EXPECT_EQ(s->GetVolumeName(1, &text), E_FAIL);
  ASSERT_EQ(s->GetSaveDirectory(path, &text), S_OK);
  EXPECT_EQ(CatalogueTaken(text), "X:\\ZoroVoz\\");

  // A path the catalogue does not know gives nothing.
  text = nullptr;
  const char* unknown = "X:\\ZoroVoz\\UNBEKANNT.SIG";
  EXPECT_EQ(s->GetDbFileId(unknown, &text), E_FAIL);
  EXPECT_EQ(s->GetFileInstance(unknown, &text), E_FAIL);
  EXPECT_EQ(s->GetFileVolumeName(unknown, &text), E_FAIL);
  EXPECT_EQ(s->UpdateFileSize(unknown, 10), E_FAIL);
  // Still null after three failed lookups: a call that fails must leave the out parameter alone,
  // as a caller would otherwise free something it was not given.
  EXPECT_EQ(text, nullptr);

  // The size is cut toward zero.
  ASSERT_EQ(s->UpdateFileSize(path, 4096.9), S_OK);
  EXPECT_EQ(Stored("FileInfo", "FileSize", m_recording.c_str()), CString("4096"));
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

TEST_P(AddOnCatalogue, AFileIsRegisteredForTheRecordingsPatientAndFolder) {
  ITraceScopeServices* s = Open("X:\\ZoroVoz\\ABC.SIG", true);
  ASSERT_NE(s, nullptr);
  const SYSTEMTIME created = static_cast<SYSTEMTIME>(CSDateTime(2021, 3, 9, 8, 30, 0, 0));
  // The recording beside it supplies the patient and the folder, which are not passed in. The size
  // is cut as in UpdateFileSize, 1234.9 to 1234.
  ASSERT_EQ(s->RegisterFile("X:\\ZoroVoz\\ABC.SPC", 2, 1234.9, created), S_OK);
  char* text = nullptr;
  ASSERT_EQ(s->GetDbFileId("X:\\ZoroVoz\\ABC.SPC", &text), S_OK);
  const std::string id = CatalogueTaken(text);
  EXPECT_EQ(Stored("FileInfo", "DbOwnerId", id.c_str()), CString(m_patient.c_str()));
  EXPECT_EQ(Stored("FileInfo", "DbFolderId", id.c_str()), CString(m_folder.c_str()));
  EXPECT_EQ(Stored("FileInfo", "FileType", id.c_str()), CString("SPC"));
  EXPECT_EQ(Stored("FileInfo", "FileSize", id.c_str()), CString("1234"));
  EXPECT_EQ(Stored("FileInfo", "VideoSize", id.c_str()), CString(""));  // no video
  EXPECT_EQ(Stored("FileInfo", "FileDescription", id.c_str()), CString("ABC"));
  EXPECT_EQ(Stored("FileInfo", "DbTechnicianId", id.c_str()), CString(""));
}

TEST_P(AddOnCatalogue, NothingIsRegisteredForARecordingTheCatalogueDoesNotKnow) {
  ITraceScopeServices* s = Open("X:\\ZoroVoz\\FREMD.SIG", false);
  ASSERT_NE(s, nullptr);
  // Counted before and after, so that a call which fails but still leaves a row behind is noticed.
  const int rows = FileRows();
  // SYSTEMTIME has the day of the week before the day: 2 is Tuesday and 9 the day of the month.
  EXPECT_EQ(s->RegisterFile("X:\\ZoroVoz\\FREMD.SPC", 2, 100, SYSTEMTIME{2021, 3, 2, 9, 8, 30, 0, 0}), E_FAIL);
  EXPECT_EQ(FileRows(), rows);
}

TEST_P(AddOnCatalogue, CancelledDialogsGiveNoPath) {
  ITraceScopeServices* s = Open("X:\\ZoroVoz\\ABC.SIG", true);
  ASSERT_NE(s, nullptr);
  int shown = 0;
  // The answers are set up before the calls, because each call returns only once its dialog is
  // closed.
  for (int dialog : {IDD_FILESAVE, IDD_OPENPATIENTFILE})
    uitest::OnDialog(dialog, [&](uitest::DialogDriver& d) {
      ++shown;
      d.Click(IDCANCEL);
    });
  char* path = nullptr;
  EXPECT_EQ(s->SaveFileDialog(main->GetSafeHwnd(), 2, "ABC", &path), E_FAIL);
  EXPECT_EQ(s->OpenPatientFileDialog(main->GetSafeHwnd(), 1, &path), E_FAIL);
  EXPECT_EQ(path, nullptr);
  // Both dialogs really came up, so the two E_FAIL results stem from the cancelling and not from a
  // dialog that never opened.
  EXPECT_EQ(shown, 2);
}

CATTEST_ENGINES(AddOnCatalogue);

}  // namespace
