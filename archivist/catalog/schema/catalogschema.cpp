/*
 * Builds the catalogue from one static description: a list of tables with their columns and
 * indexes is walked in order and turned into the data layer's own column and index descriptions.
 * ColumnOf translates one column, CreateTable a whole table with its key and indexes, and
 * CreateCatalogueTables runs them inside a single transaction. The DatabaseInfo row is added
 * afterwards through the record set, outside that transaction, so the tables must be committed
 * first.
 */
#include "archivist/catalog/schema/catalogschema.h"

#include <algorithm>
#include <vector>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/databaseinfo.h"
#include "platform/data/catalog.h"

namespace catalogue {

namespace {

// Widths in characters of the texts the records write: an object id, a date-time text of form 18 (with
// room for the milliseconds CSDateTime also reads), a date text, a time text, a 64-bit decimal text.
constexpr LONG kId = 32;
constexpr LONG kDateTime = 24;
constexpr LONG kDate = 12;
constexpr LONG kTime = 12;
constexpr LONG kNumber = 24;
// Texts the records do not limit, and the least width of every text column: a record whose setter reported
// a text as too long keeps it and stores it whole, which a column of the setter's width would refuse.
constexpr LONG kText = 255;

enum class Kind { kText, kLongText, kBinary, kAutoNumber, kServerTime };

// Kept an aggregate so that the table list can be written in braces; kind comes last with a
// default, so a plain text column needs only its name and width.
struct Column {
  const char* name;
  LONG width;  // kText: the most characters the record's setter allows
  Kind kind = Kind::kText;
};

// The order of the columns counts: an index helps a search on its leading columns, so
// {"DbOwnerId", "FileType"} also serves a search by owner alone.
struct Index {
  std::vector<const char*> columns;
};

struct Table {
  const char* name;
  // The three columns of every catalogue row, "DbObjId" the key; false for the tables that name no object.
  bool objects;
  std::vector<Column> columns;
  // Named by position when created: FileInfo's third index becomes IX_FileInfo_3, so an entry put
  // in the middle changes the names of those after it.
  std::vector<Index> indexes;
};

const std::vector<Table>& Tables() {
  // Built on the first call and shared by later ones. The names are string literals, so the bare
  // pointers stay valid.
  static const std::vector<Table> tables = {
      {"DatabaseInfo",
       true,
       {{"Version", kNumber},
        {"Institute", 48},
        {"Attribute", kNumber},
        {"DbReplicated", kDateTime},
        {"SecurityMode", kNumber},
        {"DomainName", kText},
        {"ClosingRptReqPw", kNumber},
        {"CanOpenClosedRpt", kNumber},
        {"Signature", kText}},
       {}},
      {"VolumeInfo",
       true,
       {{"VolumeName", 16}, {"Comment", 255}, {"DateCreated", kDate}, {"TimeCreated", kTime}},
       {{{"VolumeName"}}}},
      {"PatientInfo",
       true,
       {{"PatientId1", 25},   {"PatientId2", 25},  {"LastName", 24},    {"FirstName", 24},
        {"BirthDate", kDate}, {"Sex", 16},         {"Weight", kNumber}, {"Height", kNumber},
        {"Address", 32},      {"City", 16},        {"State", 16},       {"Zip", 16},
        {"Country", 24},      {"PhoneHome", 32},   {"PhoneWork", 32},   {"Comment", 0, Kind::kLongText},
        {"DbDoctor1Id", kId}, {"DbDoctor2Id", kId}, {"UserFieldP1", 255}, {"UserFieldP2", 255},
        {"UserFieldP3", 255}, {"UserFieldP4", 255}, {"UserFieldP5", 255}},
       {{{"PatientId1"}}}},
      {"StaffInfo",
       true,
       {{"StaffId", 16},
        {"LastName", 24},
        {"FirstName", 24},
        {"Profession", 48},
        {"Institute", 48},
        {"PhoneNumber1", 32},
        {"PhoneNumber2", 32},
        {"FaxNumber", 32},
        {"Comment", 0, Kind::kLongText},
        {"NetworkId", 16},
        {"Status", 64}},
       {{{"StaffId"}}, {{"Status", "LastName", "FirstName"}}}},
      {"FileInfo",
       true,
       {{"FileInstance", kId},    {"FileDescription", 64}, {"FileType", 8},         {"FileSize", kNumber},
        {"VideoSize", kNumber},   {"DateCreated", kDate},  {"TimeCreated", kTime},  {"Path", 255},
        {"StorageStatus", 24},    {"ReadStatus", 16},      {"DbOwnerId", kId},      {"DbTechnicianId", kId},
        {"DbPhysicianId", kId},   {"DbVolumeId", kId},     {"UserFieldF1", 255},    {"UserFieldF2", 255},
        {"UserFieldF3", 255},     {"UserFieldF4", 255},    {"UserFieldF5", 255},    {"StudyType", 80},
        {"DbFolderId", kId}},
       {{{"DbOwnerId", "FileType"}},
        {{"DbVolumeId", "Path"}},
        {{"FileInstance", "StorageStatus"}},
        {{"FileDescription", "FileType"}}}},
      {"FileStatistic", true, {{"DbOwnerId", kId}, {"KeyWord", 16}, {"Info", 16}}, {{{"DbOwnerId"}}}},
      {"MultLangData",
       true,
       {{"KeyCode", 255}, {"LanguageId", kId}, {"Info", 255}},
       {{{"KeyCode", "LanguageId"}}}},
      {"ActionPermit", true, {{"DbAction", kText}, {"Permission", kText}}, {}},
      {"UserFields", false, {{"PhyFieldName", kId}, {"UserFieldName", 30}}, {{{"PhyFieldName"}}}},
      {"FileReport",
       true,
       {{"DbOwnerId", kId},
        {"ReportName", 255},
        {"ReportContents", 0, Kind::kBinary},
        {"DateCreated", kDate},
        {"TimeCreated", kTime},
        {"Attribute", kNumber},
        {"DbAuthorId", kId},
        {"Signature", 64},
        {"ReportType", 255}},
       {{{"DbOwnerId", "ReportName"}}}},
      {"RecordInfo",
       true,
       {{"WorkStation", 32},
        {"Topic", 24},
        {"PatientName", 52},
        {"StartTime", kDateTime},
        {"PatientId", 25},
        {"TechStaffId", 16},
        {"FileDesc", 48},
        {"FileType", kNumber},
        {"FilePath", 255}},
       {{{"WorkStation"}}}},
      {"PhyMontage",
       true,
       {{"DbOwnerId", kId}, {"MontageName", kText}, {"Data", 0, Kind::kBinary}},
       {{{"DbOwnerId", "MontageName"}}}},
      // The sleep-report writers add their columns; a row's number is the server's.
      {"SlpRptData",
       false,
       {{"RecNo", 0, Kind::kAutoNumber},
        {"FileDbID", kText},
        {"PatientDbID", kText},
        {"ReportType", kText},
        {"PeriodType", kText},
        {"Hypnogram", kText}},
       {{{"ReportType", "PeriodType", "Hypnogram", "FileDbID"}}, {{"FileDbID"}}}},
      {"StudyType", true, {{"StudyType", 80}}, {}},
      {"FolderInfo", true, {{"FolderName", 16}, {"DbPatientId", kId}}, {{{"DbPatientId", "FolderName"}}}},
      {"LOG",
       false,
       {{"DbUser", kText}, {"LogDate", 0, Kind::kServerTime}, {"DbAction", 255}},
       {}},
  };
  return tables;
}

Ado::ColumnInfo ColumnOf(const Column& column) {
  Ado::ColumnInfo info;
  info.name = column.name;
  info.definedSize = column.width;
  switch (column.kind) {
    case Kind::kText:
      info.type = Ado::adVarWChar;
      // Raises narrow widths to the common least width: VolumeName's 16 becomes 255. No width in
      // the list exceeds 255, so at present every text column comes out at 255.
      info.definedSize = std::max(column.width, kText);
      break;
    case Kind::kLongText:
      info.type = Ado::adLongVarWChar;
      break;
    case Kind::kBinary:
      info.type = Ado::adLongVarBinary;
      break;
    case Kind::kAutoNumber:
      info.type = Ado::adInteger;
      info.autoIncrement = true;
      // CreateTable puts this column into the primary key, and a key column cannot hold null.
      info.nullable = false;
      break;
    case Kind::kServerTime:
      info.type = Ado::adDBTimeStamp;
      // Takes effect when an insert gives no value for the column.
      info.defaultValue = "GETDATE()";
      break;
  }
  return info;
}

void CreateTable(Ado::Catalog& catalog, const Table& table) {
  std::vector<Ado::ColumnInfo> columns;
  // Gets DbObjId for an object table or the auto-number column of a table that has one; it stays
  // empty for UserFields and LOG, which have neither.
  std::vector<CString> key;
  if (table.objects) {
    Ado::ColumnInfo id = ColumnOf({"DbObjId", kId});
    // Must be set by hand because ColumnOf rules out null only for auto-number columns, and this
    // text column is the key.
    id.nullable = false;
    columns.push_back(id);
    columns.push_back(ColumnOf({"DbObjCreated", kDateTime}));
    columns.push_back(ColumnOf({"DbObjModified", kDateTime}));
    key.push_back("DbObjId");
  }
  for (const Column& column : table.columns) {
    columns.push_back(ColumnOf(column));
    if (column.kind == Kind::kAutoNumber) key.push_back(column.name);
  }
  // The table has to exist before its indexes are created in the loop below.
  catalog.CreateTable(table.name, columns, key);
  int number = 0;
  for (const Index& index : table.indexes) {
    Ado::IndexInfo info;
    info.name.Format("IX_%s_%d", table.name, ++number);
    for (const char* column : index.columns) info.columns.push_back(column);
    catalog.CreateIndex(table.name, info);
  }
}

}  // namespace

void CreateCatalogueTables(const Ado::Connection& connection) {
  // The parameter is const, so the transaction calls and the catalog both work through this local
  // object.
  Ado::Connection session = connection;
  Ado::Catalog catalog(session);
  session.BeginTrans();
  try {
    // An exception from one table ends the loop, and the tables made before it are undone by the
    // rollback.
    for (const Table& table : Tables()) CreateTable(catalog, table);
  } catch (...) {
    try {
      // A failing rollback must not replace the exception that is already being handled, hence the
      // handler of its own.
      session.RollbackTrans();
    } catch (const Ado::ComError&) {
      // The first error is the one to report.
    }
    // The inner handler has finished by now, so this passes on the exception that stopped the
    // creation, not one from the rollback.
    throw;
  }
  session.CommitTrans();
}

int AddDatabaseInfoRow(CKorvantaDatabase& database) {
  CDatabaseInfoSet set(&database);
  if (!set.OpenSet()) return 0;
  CDatabaseInfo info;
  info.SetVersion(kCatalogueVersion);
  info.SetSecurityMode(0);
  // Update runs only after a successful AddNew; otherwise the result is 0. The set is closed in
  // both cases.
  int stored = set.AddNew() ? set.Update(&info) : 0;
  set.Close();
  return stored;
}

int CreateEmptyCatalogue(CKorvantaDatabase& database) {
  try {
    CreateCatalogueTables(database.GetDbConnection());
  } catch (const Ado::ComError&) {
    // Only database errors turn into 0 here; an exception of another type passes on to the caller
    // after the rollback.
    return 0;
  }
  return AddDatabaseInfoRow(database);
}

}  // namespace catalogue
