// The catalogue's schema and the table sets' names, on the embedded catalogue and on the PostgreSQL test
// cluster.
#include "archivist/catalog/schema/catalogschema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/databaseinfo.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/records/filereport.h"
#include "archivist/catalog/records/filestatistic.h"
#include "archivist/catalog/records/folderinfo.h"
#include "archivist/catalog/records/montage.h"
#include "archivist/catalog/records/multlangdata.h"
#include "archivist/catalog/records/patient.h"
#include "archivist/catalog/records/recordinginfo.h"
#include "archivist/catalog/records/staff.h"
#include "archivist/catalog/records/studytype.h"
#include "archivist/catalog/records/volumeinfo.h"
#include "archivist/catalog/rights/actionpermit.h"
#include "archivist/testsupport/catalogtest.h"
#include "platform/data/catalog.h"
#include "platform/data/recordset.h"

namespace {

// The tests that walk this list cover a table only if it is named here. A table without DbObjId as
// its key must also be named among the exceptions in the key test.
const char* const kTables[] = {"DatabaseInfo", "VolumeInfo",   "PatientInfo", "StaffInfo",  "FileInfo",
                               "FileStatistic", "MultLangData", "ActionPermit", "UserFields", "FileReport",
                               "RecordInfo",   "PhyMontage",   "SlpRptData",  "StudyType",  "FolderInfo",
                               "LOG"};

// Case is ignored because engines may report names differently; PostgreSQL, for one, folds
// unquoted names to lower case.
bool Has(const std::vector<CString>& names, const CString& name) {
  return std::any_of(names.begin(), names.end(), [&](const CString& n) { return n.CompareNoCase(name) == 0; });
}

// Each test creates the tables itself, either with the information row through
// CreateEmptyCatalogue or without it through CreateCatalogueTables.
class CatalogueSchema : public cattest::EngineTest {
 protected:
  CatalogueSchema() : EngineTest("qm_schema") {}

  // Asks the database itself on each call, so the answer is the schema as it stands and not what
  // the record classes believe.
  std::vector<CString> Columns(const char* table) {
    std::vector<CString> names;
    for (const Ado::ColumnInfo& column : Ado::Catalog(m_db.GetDbConnection()).GetColumns(table))
      names.push_back(column.name);
    return names;
  }
  Ado::ColumnInfo Column(const char* table, const char* name) {
    for (const Ado::ColumnInfo& column : Ado::Catalog(m_db.GetDbConnection()).GetColumns(table))
      if (column.name.CompareNoCase(name) == 0) return column;
    // The missing column is reported by name and a default description is returned, so the
    // remaining checks of the test still run.
    ADD_FAILURE() << table << "." << name << " is missing";
    return {};
  }
  long Count(const CString& sql) {
    auto rows = m_db.GetDbConnection().Execute(sql);
    // A result without rows gives -1, which cannot be mistaken for a count of 0.
    return rows->IsEOF() ? -1 : static_cast<long>(rows->GetField(0).GetValue().AsInt());
  }

};

TEST_P(CatalogueSchema, EmptyCatalogueHasEveryTableAndItsInformation) {
  ASSERT_EQ(catalogue::CreateEmptyCatalogue(m_db), 1);
  const std::vector<CString> tables = Ado::Catalog(m_db.GetDbConnection()).GetTables();
  // EXPECT goes on after a failure, so one run names all missing tables.
  for (const char* table : kTables) EXPECT_TRUE(Has(tables, table)) << table;

  CDatabaseInfoSet set(&m_db);
  ASSERT_EQ(set.OpenSet(), 1);
  // A new catalogue holds exactly one information row, and the values below are read from it.
  EXPECT_EQ(set.DbGetCount(0), 1u);
  CDatabaseInfo info;
  set.Retrieve(&info);
  EXPECT_EQ(info.GetVersion(), 41u);
  EXPECT_EQ(info.GetSecurityMode(), 0u);
  // The row has been given an object id, which is 29 characters long.
  EXPECT_EQ(std::string(info.GetDbObjId()).size(), 29u);
  set.Close();

  // A second schema on the same catalogue is refused and the first stays whole.
  EXPECT_EQ(catalogue::CreateEmptyCatalogue(m_db), 0);
  // The refusal is a return value of 0. The count of one shows that the failed attempt has neither
  // added a second information row nor removed the first.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM DatabaseInfo"), 1);
  EXPECT_EQ(m_reports.Reports(), 0);
}

TEST_P(CatalogueSchema, KeysIndexesAndTypes) {
  catalogue::CreateCatalogueTables(m_db.GetDbConnection());
  Ado::Catalog catalog(m_db.GetDbConnection());
  // The object id is the key of the tables that use it.
  for (const char* table : kTables) {
    // Only a primary key made of DbObjId alone counts; a key of several columns that includes it
    // would not.
    bool keyed = false;
    for (const Ado::IndexInfo& index : catalog.GetIndexes(table))
      keyed |= index.primaryKey && index.columns.size() == 1 && index.columns[0].CompareNoCase("DbObjId") == 0;
    // These three tables have no such key. The comparison works both ways, so a key that turns up
    // on one of them fails the test just as a missing one elsewhere does.
    const bool objects = std::string(table) != "UserFields" && std::string(table) != "SlpRptData" &&
                         std::string(table) != "LOG";
    EXPECT_EQ(keyed, objects) << table;
  }
  // The columns rows are found by lead an index.
  struct Found {
    const char* table;
    const char* column;
  } found[] = {{"PatientInfo", "PatientId1"},  {"FileInfo", "DbOwnerId"},     {"FileInfo", "DbVolumeId"},
               {"FileInfo", "FileInstance"},   {"FileInfo", "FileDescription"}, {"FileReport", "DbOwnerId"},
               {"StaffInfo", "StaffId"},       {"StaffInfo", "Status"},      {"VolumeInfo", "VolumeName"},
               {"FileStatistic", "DbOwnerId"}, {"MultLangData", "KeyCode"},  {"UserFields", "PhyFieldName"},
               {"RecordInfo", "WorkStation"},  {"PhyMontage", "DbOwnerId"},  {"SlpRptData", "ReportType"},
               {"SlpRptData", "FileDbID"},     {"FolderInfo", "DbPatientId"}};
  for (const Found& f : found) {
    bool led = false;
    // A database can use an index to find rows by its first column, while a column further back
    // does not help on its own. So only the first column is compared. The primary key is left out,
    // since it is checked above.
    for (const Ado::IndexInfo& index : catalog.GetIndexes(f.table))
      led |= !index.primaryKey && index.columns[0].CompareNoCase(f.column) == 0;
    EXPECT_TRUE(led) << f.table << "." << f.column;
  }
  // Texts as wide as the records allow.
  EXPECT_GE(Column("FileInfo", "FileDescription").definedSize, 64);
  // The sizes are lower bounds, because an engine may make a column wider. A narrower one could
  // not hold the longest text a record allows.
  EXPECT_GE(Column("FileInfo", "Path").definedSize, 255);
  EXPECT_GE(Column("DatabaseInfo", "Institute").definedSize, 48);
  EXPECT_GE(Column("RecordInfo", "PatientName").definedSize, 52);
  // Comments, report contents and montage data have no fixed limit, so their type is checked
  // instead of a width.
  EXPECT_EQ(Column("PatientInfo", "Comment").type, Ado::adLongVarWChar);
  EXPECT_EQ(Column("FileReport", "ReportContents").type, Ado::adLongVarBinary);
  EXPECT_EQ(Column("PhyMontage", "Data").type, Ado::adLongVarBinary);

  // The server numbers the sleep-report rows and dates the audit rows.
  m_db.Execute("INSERT INTO SlpRptData (FileDbID, ReportType) VALUES (?, ?)", 0, {Ado::Value("F1"), Ado::Value("A")});
  m_db.Execute("INSERT INTO SlpRptData (FileDbID, ReportType) VALUES (?, ?)", 0, {Ado::Value("F2"), Ado::Value("A")});
  // The inserts above do not mention RecNo. Two different numbers above zero can therefore only
  // come from the database.
  EXPECT_EQ(Count("SELECT COUNT(DISTINCT RecNo) FROM SlpRptData WHERE RecNo > 0"), 2);
  // GETDATE() is the SQL Server function, so this statement also checks that it is understood on
  // both engines.
  m_db.Execute("INSERT INTO LOG (DbUser, LogDate, DbAction) VALUES (?, GETDATE(), ?)", 0,
               {Ado::Value("anna"), Ado::Value("Offene Datenbank durchsuchen")});
  CAdoRecordSet log(&m_db);
  ASSERT_EQ(log.OpenSet("SELECT * FROM LOG", nullptr), 1);
  CSDateTime logged;
  // The date is read as text, and FromString must be able to parse the form in which each engine's
  // value arrives.
  EXPECT_EQ(logged.FromString(log.GetFieldAt("LogDate")), 1) << log.GetFieldAt("LogDate").GetString();
  // The row is stamped by the database and compared with the test's clock read a little later, so
  // the two need only be close.
  EXPECT_LT(std::abs(logged.GetValue() - CSDateTime::GetTickCount().GetValue()), 600.0);
}

// Writes one row per text column, with blanks in that column, and reads it back. The table must be
// empty before each round, since the last check counts all rows in which the column is null.
TEST_P(CatalogueSchema, EmptyTextInAnyColumnIsStoredAsNull) {
  catalogue::CreateCatalogueTables(m_db.GetDbConnection());
  for (const char* table : kTables) {
    for (const Ado::ColumnInfo& column : Ado::Catalog(m_db.GetDbConnection()).GetColumns(table)) {
      // Numbers, dates and binary columns are passed over, as blanks are no value for them.
      const bool text = column.type == Ado::adVarWChar || column.type == Ado::adLongVarWChar ||
                        column.type == Ado::adVarChar;
      // The object id is the key and needs a value, so it cannot be stored as null.
      if (!text || column.name.CompareNoCase("DbObjId") == 0) continue;
      CAdoRecordSet set(&m_db);
      ASSERT_EQ(set.OpenSet(CString("SELECT * FROM ") + table, nullptr), 1) << table;
      ASSERT_EQ(set.AddNew(), 1);
      // A table with an object id needs one for the row to be accepted. Tables such as LOG have no
      // such column and get none.
      if (Has(Columns(table), "DbObjId")) set.SetFieldAt("DbObjId", "ID-" + column.name);
      // Two blanks are written and not an empty string, so text of nothing but blanks must count
      // as empty too.
      EXPECT_EQ(set.SetFieldAt(column.name, "  "), 1) << table << "." << column.name;
      ASSERT_EQ(set.Update(), 1) << table << "." << column.name;
      // The row is fetched again, so that the checks see what was stored and not what was just
      // set.
      ASSERT_EQ(set.Requery(), 1);
      ASSERT_EQ(set.IsEOF(), 0);
      EXPECT_STREQ(set.GetFieldAt(column.name), "") << table << "." << column.name;
      // Reading gives an empty string, which alone would not tell null from empty text. The count
      // asks the database directly which of the two it holds.
      EXPECT_EQ(Count(CString("SELECT COUNT(*) FROM ") + table + " WHERE [" + column.name + "] IS NULL"), 1)
          << table << "." << column.name;
      set.Close();
      // The row just written also has nulls in columns it did not set. If it stayed, the next
      // column's count could be 2 instead of 1.
      m_db.Execute(CString("DELETE FROM ") + table);
    }
  }
}

// Compares the names the record sets give out with the schema actually created. A column renamed,
// added or dropped on one side only makes this fail.
TEST_P(CatalogueSchema, TableSetsNameTheirTablesAndColumns) {
  catalogue::CreateCatalogueTables(m_db.GetDbConnection());
  // The statement is kept as a CString because it comes from a temporary set that is gone once the
  // entry is built. The table and column names come from static functions and need no set.
  struct Case {
    LPCSTR table;
    CString sql;
    std::vector<LPCSTR> columns;
  } cases[] = {
      {CFileInfoSet::GetTableNameFileInfo(),
       CFileInfoSet(&m_db).GetDefaultSQL(),
       {CFileInfoSet::GetFieldNameFileInstance(), CFileInfoSet::GetFieldNameFileDescription(),
        CFileInfoSet::GetFieldNameFileType(), CFileInfoSet::GetFieldNameFileSize(),
        CFileInfoSet::GetFieldNameVideoSize(), CFileInfoSet::GetFieldNameDateCreated(),
        CFileInfoSet::GetFieldNameTimeCreated(), CFileInfoSet::GetFieldNamePath(),
        CFileInfoSet::GetFieldNameStorageStatus(), CFileInfoSet::GetFieldNameReadStatus(),
        CFileInfoSet::GetFieldNameDbOwnerId(), CFileInfoSet::GetFieldNameDbTechnicianId(),
        CFileInfoSet::GetFieldNameDbPhysicianId(), CFileInfoSet::GetFieldNameDbVolumeId(),
        CFileInfoSet::GetFieldNameUserFieldF1(), CFileInfoSet::GetFieldNameUserFieldF2(),
        CFileInfoSet::GetFieldNameUserFieldF3(), CFileInfoSet::GetFieldNameUserFieldF4(),
        CFileInfoSet::GetFieldNameUserFieldF5(), CFileInfoSet::GetFieldNameStudyType(),
        CFileInfoSet::GetFieldNameDbFolderId()}},
      {CPatientSet::GetTableNamePatientInfo(),
       CPatientSet(&m_db).GetDefaultSQL(),
       {CPatientSet::GetFieldNamePatientId1(), CPatientSet::GetFieldNamePatientId2(),
        CPatientSet::GetFieldNameLastName(), CPatientSet::GetFieldNameFirstName(),
        CPatientSet::GetFieldNameBirthDate(), CPatientSet::GetFieldNameSex(), CPatientSet::GetFieldNameWeight(),
        CPatientSet::GetFieldNameHeight(), CPatientSet::GetFieldNameAddress(), CPatientSet::GetFieldNameCity(),
        CPatientSet::GetFieldNameState(), CPatientSet::GetFieldNameZip(), CPatientSet::GetFieldNameCountry(),
        CPatientSet::GetFieldNamePhoneHome(), CPatientSet::GetFieldNamePhoneWork(),
        CPatientSet::GetFieldNameComment(), CPatientSet::GetFieldNameDbDoctor1Id(),
        CPatientSet::GetFieldNameDbDoctor2Id(), CPatientSet::GetFieldNameUserFieldP1(),
        CPatientSet::GetFieldNameUserFieldP2(), CPatientSet::GetFieldNameUserFieldP3(),
        CPatientSet::GetFieldNameUserFieldP4(), CPatientSet::GetFieldNameUserFieldP5()}},
      {CFileReportSet::GetTableNameFileReport(),
       CFileReportSet(&m_db).GetDefaultSQL(),
       {CFileReportSet::GetFieldNameDbFileId(), CFileReportSet::GetFieldNameReportName(),
        CFileReportSet::GetFieldNameContents(), CFileReportSet::GetFieldNameDateCreated(),
        CFileReportSet::GetFieldNameTimeCreated(), CFileReportSet::GetFieldNameAttribute(),
        CFileReportSet::GetFieldNameDbAuthorId(), CFileReportSet::GetFieldNameSignature(),
        CFileReportSet::GetFieldNameReportType()}},
      {CDatabaseInfoSet::GetTableNameDatabaseInfo(),
       CDatabaseInfoSet(&m_db).GetDefaultSQL(),
       {CDatabaseInfoSet::GetFieldNameVersion(), CDatabaseInfoSet::GetFieldNameInstitute(),
        CDatabaseInfoSet::GetFieldNameAttribute(), CDatabaseInfoSet::GetFieldNameDbReplicated(),
        CDatabaseInfoSet::GetFieldNameSecurityMode(), CDatabaseInfoSet::GetFieldNameDomainName(),
        CDatabaseInfoSet::GetFieldNameClosingRptReqPw(), CDatabaseInfoSet::GetFieldNameCanOpenClosedRpt(),
        CDatabaseInfoSet::GetFieldNameSignature()}},
      {CFileStatisticSet::GetTableNameFileStatistic(),
       CFileStatisticSet(&m_db).GetDefaultSQL(),
       {CFileStatisticSet::GetFieldNameDbFileId(), CFileStatisticSet::GetFieldNameKeyWord(),
        CFileStatisticSet::GetFieldNameValue()}},
      {CFolderInfoSet::GetTableNameFolderInfo(),
       CFolderInfoSet(&m_db).GetDefaultSQL(),
       {CFolderInfoSet::GetFieldNameFolderName(), CFolderInfoSet::GetFieldNameFolderOwner()}},
      {CMultLangDataSet::GetTableNameMultLangData(),
       CMultLangDataSet(&m_db).GetDefaultSQL(),
       {CMultLangDataSet::GetFieldNameKeyCode(), CMultLangDataSet::GetFieldNameLanguageId(),
        CMultLangDataSet::GetFieldNameValue()}},
      {CStudyTypeInfoSet::GetTableNameStudyType(),
       CStudyTypeInfoSet(&m_db).GetDefaultSQL(),
       {CStudyTypeInfoSet::GetFieldNameStudyType()}},
      {CStaffSet::GetTableNameStaffInfo(),
       CStaffSet(&m_db).GetDefaultSQL(),
       {CStaffSet::GetFieldNameStaffId(), CStaffSet::GetFieldNameLastName(), CStaffSet::GetFieldNameFirstName(),
        CStaffSet::GetFieldNameProfession(), CStaffSet::GetFieldNameInstitute(),
        CStaffSet::GetFieldNamePhoneNumber1(), CStaffSet::GetFieldNamePhoneNumber2(),
        CStaffSet::GetFieldNameFaxNumber(), CStaffSet::GetFieldNameComment(), CStaffSet::GetFieldNameNetworkId(),
        CStaffSet::GetFieldNameStatus()}},
      {CVolumeInfoSet::GetTableNameVolumeInfo(),
       CVolumeInfoSet(&m_db).GetDefaultSQL(),
       {CVolumeInfoSet::GetFieldNameVolumeName(), CVolumeInfoSet::GetFieldNameComment(),
        CVolumeInfoSet::GetFieldNameDateCreated(), CVolumeInfoSet::GetFieldNameTimeCreated()}},
      {CRecordingInfoSet::GetTableNameRecordInfo(),
       CRecordingInfoSet(&m_db).GetDefaultSQL(),
       {CRecordingInfoSet::GetFieldNameWorkStation(), CRecordingInfoSet::GetFieldNameTopic(),
        CRecordingInfoSet::GetFieldNamePatientName(), CRecordingInfoSet::GetFieldNameStartTime(),
        CRecordingInfoSet::GetFieldNamePatientId1(), CRecordingInfoSet::GetFieldNameTechStaffId(),
        CRecordingInfoSet::GetFieldNameFileDesc(), CRecordingInfoSet::GetFieldNameFileType(),
        CRecordingInfoSet::GetFieldNameFilePath()}},
      {CMontageSet::GetTableNamePhyMontage(),
       CMontageSet(&m_db).GetDefaultSQL(),
       {CMontageSet::GetFieldNameDbOwnerId(), CMontageSet::GetFieldNameMontageName(),
        CMontageSet::GetFieldNameData()}},
      {CActionPermitSet::GetTableNameActionPermit(),
       CActionPermitSet(&m_db).GetDefaultSQL(),
       {CActionPermitSet::GetFieldNameAction(), CActionPermitSet::GetFieldNamePermission()}},
  };
  // The list above has 13 of the 16 tables. UserFields, SlpRptData and LOG, the ones without an
  // object id as key, have no entry.
  for (const Case& c : cases) {
    // The default statement is compared exactly, so a set that adds a filter or an order to it
    // would fail.
    EXPECT_STREQ(c.sql, CString("SELECT * FROM ") + c.table);
    // Example: VolumeInfo has four names of its own, so seven columns are expected, and StudyType
    // with one name has four.
    const std::vector<CString> columns = Columns(c.table);
    // The three common columns and the set's own, nothing more.
    EXPECT_EQ(columns.size(), c.columns.size() + 3) << c.table;
    // Together with the count this rules out a column that no set names: the number fits and each
    // name is found.
    for (LPCSTR column : c.columns) EXPECT_TRUE(Has(columns, column)) << c.table << "." << column;
  }
  // Here the function's name and the column differ: the file's id is stored in DbOwnerId, and
  // statements must use that name.
  EXPECT_STREQ(CFileReportSet::GetFieldNameDbFileId(), "DbOwnerId");
  // The aliases are German texts for the patient list and the file list, and differ from the table
  // names used in the statements.
  EXPECT_STREQ(CPatientSet::GetTableNamePatientInfoAlias(), "Patientenliste");
  EXPECT_STREQ(CFileInfoSet::GetTableNameFileInfoAlias(), "Dateiliste");
}

// Runs each test of the suite once per engine. The string is the test's parameter, and EngineName
// makes the test's suffix from it.
INSTANTIATE_TEST_SUITE_P(Engines, CatalogueSchema, ::testing::Values("SQLite", "PostgreSQL"), cattest::EngineName);

}  // namespace
