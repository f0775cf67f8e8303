// catalogue: makes a catalogue, and gives this workstation a storage medium of it.
//
//   catalogue create SERVER DATABASE [--true-server NAME]
//       SERVER is a section of the data-source profile (see archivist/catalog/ado/catalogsource.h): the
//       embedded catalogue ("(local)" or this computer's name) gets the file "<DATABASE>.db", its folder made
//       when missing; a PostgreSQL server gets the database DATABASE (lower-case letters, digits and "_",
//       beginning with a letter),
//       made when it is missing, through the profile's login of that section (User, PasswordFile), which
//       must be allowed to create databases and roles. The catalogue's tables and its DatabaseInfo row
//       (version 41, security mode 0) are added; a database that already holds tables is left alone.
//       On PostgreSQL the catalogue's login "Korvanta _ <DATABASE>" is made (or given its password anew)
//       with the password the suite logs in with: the setting of "<SERVER>$<DATABASE>" in
//       "CatalogueLogins", else the default derived from "<true server>$<DATABASE>" (the true server is
//       SERVER unless given). The login may read and write every table of the catalogue and add columns to
//       SlpRptData; anything further is the administrator's to grant.
//   catalogue drive LETTER FOLDER
//       The computer's drive LETTER: (D to Z) is the folder FOLDER from now on, in the drive table of the
//       computer's settings (HKEY_LOCAL_MACHINE\System\Quilmara\Drives), which the programs of every user
//       read; a letter that names another folder already is left alone.
//   catalogue medium SERVER DATABASE LETTER NAME [--true-server NAME]
//       The drive (a mapped one) becomes a storage medium of the catalogue: a new volume NAME registered in
//       it and written into the drive's volume file ("ZoroVoz/Volume.Inf"); the drive joins the user's
//       storage devices, the saved media list is dropped so that the programs scan the media afresh, and the
//       catalogue becomes the one the user's programs open.
//   catalogue register SERVER DATABASE PATH.SIG [--true-server NAME]
//       Registers the recording, which lies on a medium of the catalogue, for its patient (the patient
//       registered first from the recording's patient record when the catalogue has no patient of its first
//       patient id).
//
// Exit code 0 when it was done, 1 on a failure (printed), 2 on bad usage. No password is printed.
#include <cstdarg>
#include <cstdio>
#include <string>

#include <memory>
#include <vector>

#include "archivist/catalog/ado/catalogsource.h"
#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/schema/catalogschema.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/diskvolume.h"
#include "archivist/storage/newvolumedlg.h"
#include "archivist/storage/storagedevices.h"
#include "archivist/storage/storagequery.h"
#include "archivist/storage/tools.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "platform/base/encoding.h"
#include "platform/base/filesystem.h"
#include "platform/base/paths.h"
#include "platform/base/userfolders.h"
#include "platform/base/registry.h"
#include "platform/data/catalog.h"
#include "platform/data/datasources.h"
#include "platform/data/recordset.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/ptntinfo.h"

namespace {

void Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Error(const char* format, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  std::fputs(("catalogue: " + platform::Cp1252ToUtf8(buffer) + "\n").c_str(), stderr);
}

int Usage() {
  std::fputs(
      "usage: catalogue create SERVER DATABASE [--true-server NAME]\n"
      "       catalogue drive LETTER FOLDER\n"
      "       catalogue medium SERVER DATABASE LETTER NAME [--true-server NAME]\n"
      "       catalogue register SERVER DATABASE PATH.SIG [--true-server NAME]\n",
      stderr);
  return 2;
}

// A PostgreSQL database name the data layer passes unchanged: it folds names to lower case.
bool IsPlainName(const CString& name) {
  const std::string& text = name.str();
  if (text.empty() || text.size() > 63 || text[0] < 'a' || text[0] > 'z') return false;
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

bool HoldsTables(const Ado::Connection& connection) { return !Ado::Catalog(connection).GetTables().empty(); }

// The catalogue's DatabaseInfo row, written through the catalogue's own login.
int AddInfoRow(const CString& server, const CString& trueServer, const CString& database) {
  CKorvantaDatabase catalogueDb;
  if (!catalogueDb.Open(database, server, trueServer, "sqloledb", "", "")) {
    Error("the catalogue login cannot open %s on %s", database.GetString(), server.GetString());
    return 1;
  }
  if (!catalogue::AddDatabaseInfoRow(catalogueDb)) {
    Error("the DatabaseInfo row was not stored");
    return 1;
  }
  return 0;
}

// Makes the folder and the folders it lies in, as far as they are missing.
bool MakeFolders(const CString& folder) {
  const std::string path = folder.GetString();
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = slash == std::string::npos ? path : path.substr(0, slash);
    const DWORD attributes = GetFileAttributes(part.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES && !CreateDirectory(part.c_str(), nullptr)) return false;
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    if (slash == std::string::npos) return true;
  }
}

int CreateEmbedded(const Ado::DataSource& source, const CString& server, const CString& trueServer,
                   const CString& database) {
  // The name becomes a file name in the catalogue folder, never a path elsewhere.
  if (database.FindOneOf("/\\") >= 0 || database == "." || database == "..") {
    Error("an embedded catalogue is named without folders");
    return 1;
  }
  const CString file = catalogue::EmbeddedCatalogueFile(source, database);
  const int slash = file.ReverseFind('/');
  if (slash > 0 && !MakeFolders(file.Left(slash))) {
    Error("the catalogue's folder %s cannot be made", file.Left(slash).GetString());
    return 1;
  }
  CKorvantaDatabase db;
  if (!db.Open(database, server, trueServer, "sqloledb", "", "")) {
    Error("the embedded catalogue %s cannot be opened", database.GetString());
    return 1;
  }
  try {
    if (HoldsTables(db.GetDbConnection())) {
      Error("%s already holds tables; nothing was changed", database.GetString());
      return 1;
    }
    catalogue::CreateCatalogueTables(db.GetDbConnection());
  } catch (const Ado::ComError& error) {
    Error("the tables were not made: %s", error.Description().GetString());
    return 1;
  }
  db.CAdoDatabase::Close();  // the session ends before the row is added on a connection of its own
  return AddInfoRow(server, trueServer, database);
}

// Makes the catalogue's login or gives it its password anew, and grants it the catalogue's tables. The
// login's name and password travel as parameters and are quoted by the server itself.
void GrantLogin(const Ado::Connection& connection, const CString& login, CString& password) {
  Ado::Connection session = connection;
  session.Execute("SELECT set_config('quilmara.login', ?, false), set_config('quilmara.secret', ?, false)", nullptr,
                  Ado::adCmdText, {Ado::Value(login), Ado::Value(password)});
  catalogue::WipeText(password);
  try {
    session.Execute(
        "DO 'DECLARE login text := current_setting(''quilmara.login''); "
        "secret text := current_setting(''quilmara.secret''); "
        "BEGIN "
        "IF EXISTS (SELECT FROM pg_roles WHERE rolname = login) THEN "
        "EXECUTE format(''ALTER ROLE %I LOGIN PASSWORD %L'', login, secret); "
        "ELSE EXECUTE format(''CREATE ROLE %I LOGIN PASSWORD %L'', login, secret); END IF; "
        "EXECUTE format(''GRANT CONNECT ON DATABASE %I TO %I'', current_database(), login); "
        "EXECUTE format(''GRANT USAGE ON SCHEMA public TO %I'', login); "
        "EXECUTE format(''GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %I'', login); "
        "EXECUTE format(''GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO %I'', login); "
        "EXECUTE format(''ALTER TABLE slprptdata OWNER TO %I'', login); "
        "END'",
        nullptr, Ado::adCmdText | Ado::adExecuteNoRecords);
  } catch (const Ado::ComError&) {
    session.Execute("SELECT set_config('quilmara.secret', '', false)");
    // The server's text may quote the statement that carried the password.
    Ado::ThrowError(Ado::kEFail, "the login " + login + " could not be made or granted the catalogue");
  }
  session.Execute("SELECT set_config('quilmara.secret', '', false)");
}

int CreateOnServer(const Ado::DataSource& source, const CString& server, const CString& trueServer,
                   const CString& database) {
  if (!IsPlainName(database)) {
    Error("a catalogue on PostgreSQL is named by lower-case letters, digits and _, beginning with a letter");
    return 1;
  }
  CString password;
  if (!catalogue::CatalogueLoginPassword(server, trueServer, database, &password)) {
    Error("CatalogueLogins may be read by others; it is not used");
    return 1;
  }
  try {
    {
      Ado::Connection admin;
      admin.Open(Ado::DataSourceConnectionString(source, "postgres"));
      auto known = admin.Execute("SELECT datname FROM pg_database WHERE datname = ?", nullptr, Ado::adCmdText,
                                 {Ado::Value(database)});
      if (known->IsEOF()) admin.Execute("CREATE DATABASE " + database, nullptr, Ado::adExecuteNoRecords);
    }
    Ado::Connection connection;
    connection.Open(Ado::DataSourceConnectionString(source, database));
    if (HoldsTables(connection)) {
      catalogue::WipeText(password);
      Error("%s already holds tables; nothing was changed", database.GetString());
      return 1;
    }
    catalogue::CreateCatalogueTables(connection);
    GrantLogin(connection, "Korvanta _ " + database, password);
  } catch (const Ado::ComError& error) {
    catalogue::WipeText(password);
    Error("%s", error.Description().GetString());
    return 1;
  }
  return AddInfoRow(server, trueServer, database);
}

// The catalogue opened through its own login, for the commands that work in it; null after a message.
std::unique_ptr<CKorvantaDatabase> OpenCatalogue(const CString& server, const CString& trueServer,
                                                 const CString& database) {
  Ado::DataSource source;
  if (!catalogue::FindDataSource(server, &source)) {
    Error("the data-source profile %s names no server %s", catalogue::DataSourceProfile().GetString(),
          server.GetString());
    return nullptr;
  }
  // Opening an embedded catalogue that is not there would make an empty file of that name.
  const bool embedded = source.provider.CompareNoCase("PostgreSQL") != 0;
  if (!embedded || GetFileAttributes(catalogue::EmbeddedCatalogueFile(source, database)) != INVALID_FILE_ATTRIBUTES) {
    auto db = std::make_unique<CKorvantaDatabase>();
    try {
      if (db->Open(database, server, trueServer, "sqloledb", "", "") && HoldsTables(db->GetDbConnection())) return db;
    } catch (const Ado::ComError&) {
    }
  }
  Error("the catalogue %s on %s cannot be opened (made with \"catalogue create\"?)", database.GetString(),
        server.GetString());
  return nullptr;
}

// "X:" of a drive letter D to Z, in either case; empty for anything else.
CString DriveOf(const CString& letter) {
  if (letter.GetLength() != 1 && !(letter.GetLength() == 2 && letter[1] == ':')) return CString();
  const char upper = static_cast<char>(letter[0] >= 'a' && letter[0] <= 'z' ? letter[0] - 'a' + 'A' : letter[0]);
  if (upper < 'D' || upper > 'Z') return CString();
  return CString(upper) + ":";
}

// The folder the drive table maps the drive to; empty when it maps none.
CString MappedFolder(const CString& drive) {
  std::string folder;
  return platform::NativePath(drive + "\\", &folder) ? CString(folder.c_str()) : CString();
}

int MapDrive(const CString& letter, const CString& folder) {
  const CString drive = DriveOf(letter);
  if (drive.IsEmpty()) {
    Error("a drive is a letter from D to Z");
    return 2;
  }
  const DWORD attributes = GetFileAttributes(folder);
  if (folder.IsEmpty() || folder[0] != '/' || attributes == INVALID_FILE_ATTRIBUTES ||
      !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    Error("%s is no folder given by its full path", folder.GetString());
    return 1;
  }
  CString wanted = folder;
  wanted.TrimRight('/');
  const CString mapped = MappedFolder(drive);
  if (!mapped.IsEmpty()) {
    CString known = mapped;
    known.TrimRight('/');
    if (known == wanted) return 0;
    Error("%s is the folder %s already; nothing was changed", drive.GetString(), mapped.GetString());
    return 1;
  }
  HKEY key = nullptr;
  LONG rc = RegCreateKeyEx(HKEY_LOCAL_MACHINE, platform::kDriveTableKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr);
  if (rc == ERROR_SUCCESS) {
    rc = RegSetValueEx(key, drive.Left(1), 0, REG_SZ, reinterpret_cast<const BYTE*>(wanted.GetString()),
                       static_cast<DWORD>(wanted.GetLength() + 1));
    RegCloseKey(key);
  }
  if (rc != ERROR_SUCCESS) {
    Error("the computer's drive table cannot be written (error %d): its settings are %s", static_cast<int>(rc),
          platform::MachineSettingsFolder().c_str());
    return 1;
  }
  return 0;
}

int MakeMedium(const CString& server, const CString& trueServer, const CString& database, const CString& letter,
               const CString& name) {
  const CString drive = DriveOf(letter);
  if (drive.IsEmpty()) {
    Error("a drive is a letter from D to Z");
    return 2;
  }
  if (MappedFolder(drive).IsEmpty()) {
    Error("%s is no folder of this computer yet (\"catalogue drive\" maps it)", drive.GetString());
    return 1;
  }
  std::unique_ptr<CKorvantaDatabase> db = OpenCatalogue(server, trueServer, database);
  if (!db) return 1;
  CDiskVolume present(drive, 1);
  CString presentId;
  if (present.GetVolumeId(presentId) && !presentId.IsEmpty()) {
    Error("%s carries a volume already; nothing was changed", drive.GetString());
    return 1;
  }
  if (const UINT refusal = RefuseNewVolumeName(db.get(), name)) {
    Error("%s", ArchivistLoadString(refusal).GetString());
    return 1;
  }
  CString volumeId;
  switch (WriteVolumeFile(db.get(), drive, name, "", volumeId)) {
    case VolumeFileWrite::kWritten:
      break;
    case VolumeFileWrite::kNotWritable:
      Error("the volume file of %s cannot be written", drive.GetString());
      return 1;
    case VolumeFileWrite::kNotRegistered:
      Error("the catalogue did not take the volume %s", name.GetString());
      return 1;
  }
  {
    CStorageDevices devices;
    bool listed = false;
    for (UINT i = 0; i < devices.GetNumStorageDevices(); ++i)
      listed = listed || devices.GetStorageDevicePathAt(i).CompareNoCase(drive) == 0;
    if (!listed) devices.AddStorageDevice(drive);
  }
  DeleteFile(KvtGetStorageDeviceQueryIniFilePath());
  CKorvantaDatabase::UseCatalogue(server, database, trueServer);
  return 0;
}

int Register(const CString& server, const CString& trueServer, const CString& database, const CString& given) {
  // The catalogue keeps the file's name as the file system has it (the suite writes its files' names in
  // upper case), in its drive's form.
  std::string native, drivePath;
  if (!platform::NativePath(given, &native) || GetFileAttributes(given) == INVALID_FILE_ATTRIBUTES) {
    Error("%s is no recording of this computer", given.GetString());
    return 1;
  }
  if (!platform::DriveFormPath(platform::SuitePath(native).c_str(), &drivePath)) {
    Error("%s lies on no drive of this computer", given.GetString());
    return 1;
  }
  const CString path = drivePath.c_str();
  std::unique_ptr<CKorvantaDatabase> db = OpenCatalogue(server, trueServer, database);
  if (!db) return 1;
  CString volumeId;
  CDiskVolume volume(drivePath.c_str(), 1);
  if (!volume.GetVolumeId(volumeId) || !CTools::IsVolumeIdInDatabase(volumeId, db.get())) {
    Error("%s lies on no medium of the catalogue (\"catalogue medium\" makes one)", path.GetString());
    return 1;
  }
  LONG error = 0;
  CSigFile* file = CSigFile::Open(path, 1, &error, 0);
  if (!file) {
    Error("%s cannot be read (error %d)", path.GetString(), static_cast<int>(error));
    return 1;
  }
  const CPatientInfo patient = *file->GetPatientInfo();
  const CSDateTime created = file->GetFileHeader()->GetCreationDateTime();
  file->Close();
  if (patient.GetPatientId1().IsEmpty()) {
    Error("the recording's patient has no patient id");
    return 1;
  }
  CString patientId;
  if (!db->GetPatientDbObjId(patient.GetPatientId1(), patientId) &&
      !db->RegisterPatient(patient.GetPatientId1(), patient.GetPatientId2(), patient.GetLastName(),
                           patient.GetFirstName(), patient.GetBirthDate(), patient.GetSex(), patient.GetAddress(),
                           patient.GetCity(), patient.GetState(), patient.GetCountry(), patient.GetZip(),
                           patient.GetPhoneHome(), patient.GetPhoneWork(), patient.GetComment(), "")) {
    Error("the patient %s was not registered", patient.GetPatientId1().GetString());
    return 1;
  }
  char logical[MAX_PATH] = {};
  ExtractLogicalFName(path, logical, sizeof logical);
  const CString status = path.Left(path.ReverseFind('.'));
  const __int64 size = static_cast<__int64>(KvtGetFileSize(path) + KvtGetFileSize(status + ".STS"));
  CString fileId;
  if (!db->RegisterFile(patient.GetPatientId1(), "", logical, 1, size, created, path, fileId, "", 0, CString(), "",
                        "")) {
    Error("the catalogue did not take %s", path.GetString());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "drive") {
    if (argc != 4) return Usage();
    return MapDrive(platform::Utf8ToCp1252(argv[2]).c_str(), platform::Utf8ToCp1252(argv[3]).c_str());
  }
  // SERVER DATABASE, then the command's own arguments and --true-server.
  const size_t own = command == "create" ? 0 : (command == "medium" ? 2 : (command == "register" ? 1 : 99));
  if (own == 99 || argc < static_cast<int>(4 + own)) return Usage();
  const CString server = argv[2];
  const CString database = argv[3];
  CString trueServer = server;
  std::vector<CString> arguments;
  for (int i = 4; i < argc; ++i) {
    if (std::string(argv[i]) == "--true-server" && i + 1 < argc)
      trueServer = argv[++i];
    else if (arguments.size() < own)
      arguments.push_back(platform::Utf8ToCp1252(argv[i]).c_str());
    else
      return Usage();
  }
  if (server.IsEmpty() || database.IsEmpty() || trueServer.IsEmpty() || arguments.size() != own) return Usage();
  if (command == "medium") return MakeMedium(server, trueServer, database, arguments[0], arguments[1]);
  if (command == "register") return Register(server, trueServer, database, arguments[0]);
  Ado::DataSource source;
  if (!catalogue::FindDataSource(server, &source)) {
    Error("the data-source profile %s names no server %s", catalogue::DataSourceProfile().GetString(),
          server.GetString());
    return 1;
  }
  if (source.provider.CompareNoCase("PostgreSQL") == 0) return CreateOnServer(source, server, trueServer, database);
  return CreateEmbedded(source, server, trueServer, database);
}
