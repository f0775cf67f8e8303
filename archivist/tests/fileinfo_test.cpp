// The catalogue record of a recording file through its table set, on the embedded catalogue and on the
// PostgreSQL test cluster.
#include "archivist/catalog/records/fileinfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/volumeinfo.h"
#include "archivist/catalog/schema/catalogschema.h"
#include "archivist/testsupport/catalogtest.h"
#include "commons/commonsutil.h"

namespace {

// Checks the conversion between catalogue rows and CFileInfo records one direction at a time.
// Insert writes a row with plain SQL and Read fetches it through CFileInfoSet, which shows how
// stored text is understood; StoreAndRead saves through CFileInfoSet and fetches the column with
// plain SQL, which shows what text is written. Tests that need both directions store a record and
// then Read it back by its id. They all work on the catalogue that SetUp creates in m_db, and each
// body runs once per engine.
class FileInfo : public cattest::EngineTest {
 protected:
  FileInfo() : EngineTest("qm_fileinfo") {}
  void SetUp() override {
    EngineTest::SetUp();
    // Without a ready engine there is nothing to create the catalogue in, so set-up ends before
    // m_db is used.
    if (!Ready()) return;
    ASSERT_EQ(catalogue::CreateEmptyCatalogue(m_db), 1);
  }

  // A row as another program wrote it: the id, then column and text pairs.
  void Insert(const char* id, const std::vector<std::pair<const char*, const char*>>& values) {
    // The column list, the marks and the parameters grow in step, so the nth mark belongs to the
    // nth column. Two pairs, FileType and ReadStatus, give "DbObjId, FileType, ReadStatus" with
    // "?, ?, ?" and three parameters. Only column names become part of the statement; the values
    // are bound.
    CString columns = "DbObjId", marks = "?";
    std::vector<Ado::Value> parameters{Ado::Value(id)};
    for (const auto& [column, text] : values) {
      columns += CString(", ") + column;
      marks += ", ?";
      parameters.push_back(Ado::Value(text));
    }
    m_db.Execute("INSERT INTO FileInfo (" + columns + ") VALUES (" + marks + ")", 0, parameters);
  }
  // The record of the row with the id.
  void Read(const char* id, CFileInfo& info) {
    CFileInfoSet set(&m_db);
    // The filter has to be in place before OpenSet, so that the current row is the one with this
    // id and Retrieve fills the record from it.
    set.SetFilter("DbObjId = ?", {Ado::Value(id)});
    EXPECT_EQ(set.OpenSet(), 1);
    EXPECT_EQ(set.Retrieve(&info), 1);
  }
  // Stores the record as a new row; its column's text as the server holds it ("<NULL>" for NULL).
  CString StoreAndRead(CFileInfo& info, const char* column) {
    CFileInfoSet set(&m_db);
    EXPECT_EQ(set.OpenSet(), 1);
    // AddNew starts the row and Update fills it from the record. Update takes the record by
    // pointer and may change it: the description test finds its text shortened afterwards.
    EXPECT_EQ(set.AddNew(), 1);
    EXPECT_EQ(set.Update(&info), 1);
    // Reads past CFileInfoSet on purpose, since its conversions could hide a wrongly stored text.
    // The column name is joined into the statement because a name cannot be bound; the id is
    // bound.
    auto rows = m_db.GetDbConnection().Execute(CString("SELECT ") + column + " FROM FileInfo WHERE DbObjId = ?",
                                               nullptr, Ado::adCmdText, {Ado::Value(info.GetDbObjId())});
    const Ado::Value value = rows->GetField(0).GetValue();
    return value.IsNull() ? CString("<NULL>") : value.AsText();
  }

};

// Two limits apply in turn. The setter cuts 70 characters to 64, then storing cuts to the width
// that goes with the catalogue's version: 64 stays 64 for "22" but becomes 48 for "21", in the row
// and in the record alike.
TEST_P(FileInfo, DescriptionIsCutToTheCataloguesWidth) {
  const std::string seventy(70, 'D');
  for (const auto& [version, width] : {std::pair{"22", 64}, std::pair{"21", 48}}) {
    m_db.Execute("UPDATE DatabaseInfo SET Version = ?", 0, {Ado::Value(version)});
    CFileInfo info;
    info.SetFileDescription(seventy.c_str());
    EXPECT_EQ(std::string(info.GetFileDescription()), std::string(64, 'D')) << "the setter keeps 64";
    EXPECT_EQ(std::string(StoreAndRead(info, "FileDescription")), std::string(width, 'D')) << version;
    EXPECT_EQ(std::string(info.GetFileDescription()), std::string(width, 'D')) << version;
  }
  // One report per pass, both from the setter; the further cut from 64 to 48 while storing adds
  // none.
  EXPECT_EQ(m_reports.Reports(), 2) << "70 characters are too many for the setter";
}

TEST_P(FileInfo, TypesAndStatusesReadAndWriteTheirTexts) {
  struct Column {
    const char* type;
    const char* storage;
    const char* read;
    UINT typeNumber, storageCode, readCode;
  };
  const Column reads[] = {
      {"sig", "bACKUP OF mASTER", "unread", 1, 2, 2},
      {"XYZ", "Master", "Read", 0, 0, 1},
      {"Emg", "edited", "Gelesen", 5, 5, 0},
      {"", "", "", 0, 0, 0},
  };
  int n = 0;
  for (const Column& r : reads) {
    // Gives ID-1 to ID-4, so that the rows can stay side by side and Read still finds exactly one.
    const CString id = "ID-" + CString(std::to_string(++n).c_str());
    Insert(id, {{"FileType", r.type}, {"StorageStatus", r.storage}, {"ReadStatus", r.read}});
    CFileInfo info;
    Read(id, info);
    EXPECT_EQ(info.GetFileTypeEnum(), r.typeNumber) << r.type;
    EXPECT_EQ(info.GetStorageStatus(), r.storageCode) << r.storage;
    EXPECT_EQ(info.GetReadStatus(), r.readCode) << r.read;
  }
  struct Write {
    UINT typeNumber, storageCode, readCode;
    const char* type;
    const char* storage;
    const char* read;
  } writes[] = {
      {0, 0, 0, "NONE", "NONE", "NONE"},
      {9, 7, 3, "???", "NONE", "NONE"},
      {4, 6, 2, "REC", "Backup of Edited", "Unread"},
  };
  for (const Write& w : writes) {
    CFileInfo info;
    // The setter that takes a number is reached through the base class; SetFileType called
    // directly on a CFileInfo takes the type's text elsewhere in these tests.
    info.CFileHeader::SetFileType(w.typeNumber);
    info.SetStorageStatus(w.storageCode);
    info.SetReadStatus(w.readCode);
    EXPECT_STREQ(StoreAndRead(info, "FileType"), w.type);
    EXPECT_STREQ(StoreAndRead(info, "StorageStatus"), w.storage);
    EXPECT_STREQ(StoreAndRead(info, "ReadStatus"), w.read);
  }
  EXPECT_STREQ(CFileInfo::Raw_StorageStatus(3), "Archive File");
  EXPECT_STREQ(CFileInfo::Raw_ReadStatus(1), "Read");
}

// A video size of -1 means that none is known and is stored as NULL, which keeps it apart from a
// real size of 0. The sizes of 5 and 7 thousand million exceed 32 bits, so a narrowing anywhere on
// the way would show.
TEST_P(FileInfo, SizesAndVideoSize) {
  struct Case {
    __int64 video;
    const char* stored;
  } cases[] = {{-1, "<NULL>"}, {0, "0"}, {7000000000LL, "7000000000"}};
  for (const Case& c : cases) {
    CFileInfo info;
    info.SetFileSize(5000000000LL);
    info.SetVideoSize(c.video);
    EXPECT_STREQ(StoreAndRead(info, "VideoSize"), c.stored);
    CFileInfo back;
    Read(info.GetDbObjId(), back);
    EXPECT_EQ(back.GetVideoSize(), c.video);
    EXPECT_EQ(back.GetFileSize(), 5000000000LL);
    EXPECT_STREQ(back.GetFormatedVideoSize(), c.video == -1 ? CString() : KvtFormatFileSize(c.video));
  }
  // A new record has no video size and formats it as empty text, but its file size starts at 0 and
  // is formatted as a number.
  EXPECT_STREQ(CFileInfo().GetFormatedVideoSize(), "");
  EXPECT_STREQ(CFileInfo().GetFormatedFileSize(), KvtFormatFileSize(0));
}

// The type comes back in capitals, "spc" as "SPC", while the path keeps its mixed case.
TEST_P(FileInfo, EveryFieldRoundTrips) {
  CFileInfo info;
  info.SetFileInstance("INST-1");
  info.SetFileDescription("Schlaf 1");
  info.SetFileType("spc");
  info.SetDateTimeCreated(CSDateTime(2024, 2, 29, 23, 59, 58, 0));
  info.SetPath("\\ZoroVoz\\Old.SIG\\Old.sig");
  info.SetStorageStatus(3);
  info.SetReadStatus(1);
  info.SetDbOwnerId("OWNER");
  info.SetDbTechnicianId("TECH");
  info.SetDbPhysicianId("PHYS");
  info.SetDbVolumeId("VOL");
  info.SetDbFolderId("FOLDER");
  info.SetDbStudyType("Routine");
  const char* fields[] = {"F1", "F2", "F3", "F4", "F5"};
  info.SetUserFieldF1(fields[0]);
  info.SetUserFieldF2(fields[1]);
  info.SetUserFieldF3(fields[2]);
  info.SetUserFieldF4(fields[3]);
  info.SetUserFieldF5(fields[4]);
  EXPECT_STREQ(StoreAndRead(info, "DateCreated"), "2024-02-29");
  CFileInfo back;
  Read(info.GetDbObjId(), back);
  EXPECT_STREQ(back.GetFileInstance(), "INST-1");
  EXPECT_STREQ(back.GetFileDescription(), "Schlaf 1");
  EXPECT_STREQ(back.GetFileType(), "SPC");
  EXPECT_EQ(back.GetDateTimeCreated(), CSDateTime(2024, 2, 29, 23, 59, 58, 0));
  EXPECT_STREQ(back.GetPath(), "\\ZoroVoz\\Old.SIG\\Old.sig");
  EXPECT_EQ(back.GetStorageStatus(), 3u);
  EXPECT_EQ(back.GetReadStatus(), 1u);
  EXPECT_STREQ(back.GetDbOwnerId(), "OWNER");
  EXPECT_STREQ(back.GetDbTechnicianId(), "TECH");
  EXPECT_STREQ(back.GetDbPhysicianId(), "PHYS");
  EXPECT_STREQ(back.GetDbVolumeId(), "VOL");
  EXPECT_STREQ(back.GetDbFolderId(), "FOLDER");
  EXPECT_STREQ(back.GetDbStudyType(), "Routine");
  EXPECT_STREQ(back.GetUserFieldF1(), "F1");
  EXPECT_STREQ(back.GetUserFieldF5(), "F5");
  // Compared as text because the stored time is only expected to agree to the second.
  const std::string created = info.GetDbObjCreated().AsString(18);
  EXPECT_EQ(back.GetDbObjCreated().AsString(18), created) << "to the second";
  EXPECT_EQ(back.IsFileInstanceDeleted(), 0);

  // A creation time the catalogue cannot read gives the default time.
  Insert("ID-BAD", {{"DateCreated", "gestern"}, {"TimeCreated", "12:00:00"}});
  CFileInfo bad;
  Read("ID-BAD", bad);
  EXPECT_EQ(bad.GetDateTimeCreated(), CSDateTime());
  EXPECT_EQ(m_reports.Reports(), 0);
}

// Deleting the instance resets path and sizes, with the video size going to -1 rather than 0.
// Assignment copies descriptive fields such as instance and owner, but the target keeps its own
// id, type and creation time.
TEST_P(FileInfo, DeletedInstanceAndAssignment) {
  CFileInfo info;
  info.SetDbVolumeId("VOL");
  info.SetPath("\\a.sig");
  info.SetFileSize(10);
  info.SetVideoSize(20);
  info.DeleteFileInstance();
  EXPECT_EQ(info.IsFileInstanceDeleted(), 1);
  EXPECT_STREQ(info.GetPath(), "");
  EXPECT_EQ(info.GetFileSize(), 0);
  EXPECT_EQ(info.GetVideoSize(), -1);

  CFileInfo source;
  source.SetFileInstance("I2");
  source.SetDbOwnerId("O2");
  source.SetFileType("REC");
  source.SetDateTimeCreated(CSDateTime(2001, 1, 1, 0, 0, 0, 0));
  CFileInfo target;
  target.SetFileType("SIG");
  target.SetDateTimeCreated(CSDateTime(2010, 5, 5, 5, 5, 5, 0));
  // Called for its effect, not its result: the target now stands for a stored row, whose id must
  // survive the assignment.
  StoreAndRead(target, "FileType");
  const CString id = target.GetDbObjId();
  target = source;
  EXPECT_STREQ(target.GetFileInstance(), "I2");
  EXPECT_STREQ(target.GetDbOwnerId(), "O2");
  EXPECT_STREQ(target.GetDbObjId(), id);
  EXPECT_EQ(target.GetFileTypeEnum(), 1u);
  EXPECT_EQ(target.GetDateTimeCreated(), CSDateTime(2010, 5, 5, 5, 5, 5, 0));
}

// These limits only report: 32 and 255 characters pass silently, 33, 256 and 81 give one report
// each, and the long owner id is kept whole, unlike the description, which its setter cuts.
TEST_P(FileInfo, SetterLimitsAndSetPreconditions) {
  CFileInfo info;
  info.SetDbOwnerId(std::string(32, 'O').c_str());
  info.SetPath(std::string(255, 'P').c_str());
  EXPECT_EQ(m_reports.Reports(), 0);
  info.SetDbOwnerId(std::string(33, 'O').c_str());
  info.SetPath(std::string(256, 'P').c_str());
  info.SetDbStudyType(std::string(81, 'S').c_str());
  EXPECT_EQ(m_reports.Reports(), 3);
  EXPECT_EQ(std::string(info.GetDbOwnerId()), std::string(33, 'O')) << "kept all the same";

  CFileInfoSet set(&m_db);
  ASSERT_EQ(set.OpenSet(), 1);
  // No row was inserted in this test, so the set opens successfully but empty, and Retrieve adds
  // the fourth report.
  set.Retrieve(&info);
  EXPECT_EQ(m_reports.Reports(), 4) << "an empty set has no current row";
}

TEST_P(FileInfo, VolumeOfTheCurrentRow) {
  m_db.Execute("INSERT INTO VolumeInfo (DbObjId, VolumeName, Comment, DateCreated, TimeCreated) VALUES (?, ?, ?, ?, ?)",
               0,
               {Ado::Value("VOL1"), Ado::Value("EEG0042"), Ado::Value("Band 7"), Ado::Value("2005-03-01"),
                Ado::Value("14:05:09")});
  // The last volume id would match every row if it reached the server inside the statement.
  const struct {
    const char* volumeId;
    int found;
  } cases[] = {{"VOL1", 1}, {"VOL2", 0}, {"", 0}, {"x\" OR \"1\" = \"1", 0}, {"x' OR '1' = '1", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.volumeId);
    // Each pass starts from an empty table, so F1 can be inserted again with the next volume id.
    m_db.Execute("DELETE FROM FileInfo", 0);
    Insert("F1", {{"DbVolumeId", c.volumeId}, {"Path", "\\a.sig"}});
    CFileInfoSet files(&m_db);
    files.SetFilter("DbObjId = ?", {Ado::Value("F1")});
    ASSERT_EQ(files.OpenSet(), 1);
    CVolumeInfo volume;
    // A name set beforehand shows that a failed lookup leaves the record as it was instead of
    // clearing it.
    volume.SetVolumeName("BEFORE");
    EXPECT_EQ(files.GetVolumeInfo(&volume), c.found);
    EXPECT_STREQ(volume.GetVolumeName(), c.found ? "EEG0042" : "BEFORE");
    EXPECT_STREQ(volume.GetDbObjId(), c.found ? "VOL1" : "");
    EXPECT_STREQ(volume.GetComment(), c.found ? "Band 7" : "");
    EXPECT_EQ(files.IsOpen(0), 1) << "the file set stays open on its row";
  }
}

// Runs every test of the suite once per engine; EngineName supplies the ending of the test names.
INSTANTIATE_TEST_SUITE_P(Engines, FileInfo, ::testing::Values("SQLite", "PostgreSQL"), cattest::EngineName);

}  // namespace
