// Where the files, volumes and running recordings of the catalogue lie now, on both catalogue engines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/records/recordinginfo.h"
#include "archivist/catalog/records/volumeinfo.h"
#include "archivist/testsupport/volumetest.h"

namespace {

class RecordLocations : public volumetest::VolumeTest {
 protected:
  RecordLocations() : VolumeTest("qm_recordlocations") {}

  // A FileInfo row; its id.
  std::string AddFile(const char* instance, UINT status, const std::string& volumeId, const char* path) {
    CFileInfo file;
    file.SetFileInstance(instance);
    file.SetStorageStatus(status);
    file.SetDbVolumeId(volumeId.c_str());
    file.SetPath(path);
    return InsertFile(file);
  }
};

TEST_P(RecordLocations, FilesVolumesAndRecordingsAreFoundWhereTheirVolumeIsNow) {
  const std::string moved = Register("Archiv 12");
  const std::string gone = Register("Weg");
  WriteVolumeFile(MapDevice("Y"), moved, "Archiv 12");
  SetDevices({"Y"});

  CFileInfo file;
  file.SetDbVolumeId(moved.c_str());
  file.SetPath("\\ZoroVoz\\Name.SIG\\Name.sig");
  CString path = "as it was";
  EXPECT_EQ(file.GetFullPathFileName(path), 1);
  EXPECT_STREQ(path, "Y:\\ZoroVoz\\Name.SIG\\Name.sig");
  file.SetDbVolumeId(gone.c_str());
  path = "as it was";
  EXPECT_EQ(file.GetFullPathFileName(path), 0);
  EXPECT_STREQ(path, "as it was");

  CVolumeInfo* volume = nullptr;
  ASSERT_EQ(m_db.GetVolumeInfo(moved.c_str(), volume), 1);
  std::unique_ptr<CVolumeInfo> owned(volume);
  CString location;
  EXPECT_EQ(volume->GetVolumeLocation(location), 1);
  EXPECT_STREQ(location, "Y:");
  ASSERT_EQ(m_db.GetVolumeInfo(gone.c_str(), volume), 1);
  owned.reset(volume);
  EXPECT_EQ(volume->GetVolumeLocation(location), 0);

  // A running recording written to X: is found on Y:, where its volume is now; the workstation's catalogue
  // is not configured here, so the look-up goes without it.
  CRecordingInfo recording;
  recording.SetFileDesc(moved.c_str());
  recording.SetFilePath("X:\\ZoroVoz\\Name.SIG\\Name.sig");
  EXPECT_STREQ(recording.GetFilePath(), "Y:\\ZoroVoz\\Name.SIG\\Name.sig");
  recording.SetFilePath("X:\\ZoroVoz\\Flat.sig");
  EXPECT_STREQ(recording.GetFilePath(), "Y:\\ZoroVoz\\Flat.sig");
  recording.SetFileDesc(gone.c_str());
  EXPECT_STREQ(recording.GetFilePath(), "");
  uitest::TakeMessageBoxes();
}

TEST_P(RecordLocations, CopiesOfARecordingAndTheirWorkingFile) {
  const std::string mounted = Register("Archiv 12");
  const std::string gone = Register("Weg");
  WriteVolumeFile(MapDevice("Y"), mounted, "Archiv 12");
  SetDevices({"Y"});
  std::vector<std::string> ids;
  for (UINT status = 1; status <= 6; ++status)
    ids.push_back(AddFile("statuses", status, gone, ("\\ZoroVoz\\S" + std::to_string(status) + ".sig").c_str()));
  for (UINT status = 1; status <= 6; ++status) {
    EXPECT_EQ(m_db.IsFileMaster(ids[status - 1].c_str()), status == 1 || status == 5 ? 1 : 0) << status;
    EXPECT_EQ(m_db.IsFileBackup(ids[status - 1].c_str()), status == 1 || status == 5 ? 0 : 1) << status;
  }
  for (const char* id : {"", "no-such-file"}) {
    EXPECT_EQ(m_db.IsFileMaster(id), 0);
    EXPECT_EQ(m_db.IsFileBackup(id), 0);
  }

  const std::string onY = AddFile("mounted", 5, mounted, "\\ZoroVoz\\Name.SIG\\Name.sig");
  CString fileId;
  EXPECT_EQ(m_db.GetDbFileId(mounted.c_str(), "\\ZoroVoz\\Name.SIG\\Name.sig", fileId), 1);
  EXPECT_EQ(std::string(fileId), onY);
  fileId.Empty();
  EXPECT_EQ(m_db.GetDbFileId("Y:\\ZoroVoz\\Name.SIG\\Name.sig", fileId), 1);
  EXPECT_EQ(std::string(fileId), onY);
  EXPECT_EQ(m_db.GetDbFileId("Y:\\ZoroVoz\\Other.sig", fileId), 0);
  // The path inside the volume without regard to letter case, as the program names a recording it opened.
  fileId.Empty();
  EXPECT_EQ(m_db.GetDbFileId("Y:\\ZOROVOZ\\NAME.SIG\\NAME.SIG", fileId), 1);
  EXPECT_EQ(std::string(fileId), onY);
  EXPECT_EQ(std::string(m_db.GetDbFileId("statuses", 4)), ids[3]);
  EXPECT_STREQ(m_db.GetDbFileId("statuses\"", 4), "");

  // The master before the edited copy, the edited copy before the archive file; backups are never worked on.
  AddFile("edited", 3, gone, "\\ZoroVoz\\Archive.sig");
  AddFile("edited", 5, gone, "\\ZoroVoz\\Edited.sig");
  AddFile("backups", 2, gone, "\\ZoroVoz\\B2.sig");
  AddFile("backups", 6, gone, "\\ZoroVoz\\B6.sig");
  // Copies deleted earlier keep their rows (registered again at their place, or deleted with their entry
  // kept): they have no volume and no path, and are no working file.
  AddFile("again", 1, "", "");
  AddFile("again", 1, mounted, "\\ZoroVoz\\Again.sig");
  AddFile("archived", 1, "", "");
  AddFile("archived", 3, gone, "\\ZoroVoz\\Arch.sig");
  AddFile("deleted", 1, "", "");
  struct Case {
    const char* instance;
    int result;
    const char* name;
    const char* path;
    int fullPath;
  } cases[] = {
      {"statuses", 1, "Weg", "\\ZoroVoz\\S1.sig", 0},
      {"edited", 1, "Weg", "\\ZoroVoz\\Edited.sig", 0},
      {"mounted", 1, "Archiv 12", "Y:\\ZoroVoz\\Name.SIG\\Name.sig", 1},
      {"backups", 0, "", "", -1},
      {"again", 1, "Archiv 12", "Y:\\ZoroVoz\\Again.sig", 1},
      {"archived", 1, "Weg", "\\ZoroVoz\\Arch.sig", 0},
      {"deleted", 0, "", "", -1},
  };
  for (const Case& c : cases) {
    CString name, path;
    int fullPath = -1;
    EXPECT_EQ(m_db.GetWorkingFile(c.instance, name, path, fullPath), c.result) << c.instance;
    EXPECT_STREQ(name, c.name) << c.instance;
    EXPECT_STREQ(path, c.path) << c.instance;
    EXPECT_EQ(fullPath, c.fullPath) << c.instance;
  }
  CString name, path;
  int fullPath = -1;
  EXPECT_EQ(m_db.GetWorkingFile(nullptr, name, path, fullPath), 0);
}

CATTEST_ENGINES(RecordLocations);

}  // namespace
