/*
 * Finds catalogue servers and their databases, and holds the connection through which they are
 * asked. ConnectToServer resolves a name, logs in where the server is not embedded, and stores the
 * result in one link that all objects of the process share; QueryDatabases and
 * GetLocalDatabasePhyPath work on that link, and Disconnect ends it. Each object remembers in
 * m_bConnected whether it made a link, while connecting through one object replaces the link the
 * others see. Connect texts have the form "<server>$<database>". Failures of the data layer are
 * caught here and come out as 0 or as a shorter list.
 */
#include "archivist/catalog/ado/dbsourceinfo.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "archivist/catalog/ado/catalogsource.h"
#include "archivist/catalog/ado/kvdbaseini.h"
#include "archivist/storage/archivistmodule.h"
#include "commons/profile.h"
#include "platform/base/filesystem.h"
#include "platform/base/registry.h"
#include "platform/data/catalog.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"
#include "platform/ui/dialog.h"

// INT_MAX marks a setting not read yet. The first object constructed replaces it with the seconds,
// or with -1 when there is no usable value.
int CDbSourceInfo::m_iLoginTimeout = INT_MAX;

namespace {

// The tables that make a database a catalogue.
const char* const kCatalogueTables[] = {"DatabaseInfo", "PatientInfo",  "StaffInfo",     "PhyMontage",
                                        "FileInfo",     "FileReport",   "FileStatistic", "VolumeInfo"};

// The server the process is connected to (shared by every CDbSourceInfo).
struct ServerLink {
  // Kept apart from the connection's own state, because the embedded catalogue counts as connected
  // while the connection stays closed.
  bool connected = false;
  Ado::DataSource source;
  Ado::Connection connection;  // the maintenance database; closed for the embedded catalogue
};

ServerLink& Link() {
  static ServerLink link;
  return link;
}

// Copies at most size - 1 characters and ends the text.
void CopyBounded(char* target, size_t size, const CString& text) {
  // size must be at least 1, since size - 1 would wrap at 0. With 128, up to 127 characters are
  // copied.
  const size_t length = std::min(static_cast<size_t>(text.GetLength()), size - 1);
  std::memcpy(target, text.GetString(), length);
  target[length] = '\0';
}

// A connection to one database of a PostgreSQL server under the server login.
void OpenAsServerLogin(Ado::Connection& connection, Ado::DataSource source, const CString& database,
                       const CString& password) {
  // The server login replaces the user and password file of the profile's section. source is a
  // copy, so the caller's stays as it was. Errors of Open reach the caller.
  source.user = "Quilmara";
  source.passwordFile.Empty();
  const int timeout = CDbSourceInfo::GetLoginTimeout();
  // Without a positive setting the connection keeps its own default time-out.
  if (timeout > 0) connection.PutConnectionTimeout(timeout);
  connection.Open(Ado::DataSourceConnectionString(source, database), password);
}

bool IsCatalogue(const Ado::Connection& connection) {
  int found = 0;
  for (const CString& table : Ado::Catalog(connection).GetTables())
    for (const char* name : kCatalogueTables)
      if (table.CompareNoCase(name) == 0) ++found;
  // Must equal the number of names in kCatalogueTables; adding a table there without raising it
  // would reject every complete catalogue.
  return found == 8;
}

// The installed server instances of this computer, as the machine's registry lists them.
std::vector<CString> InstalledInstances() {
  std::vector<CString> names;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Microsoft SQL Server", 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS)
    return names;
  DWORD size = 0;
  DWORD type = 0;
  std::vector<BYTE> data;
  // The first call asks for the size alone and the second fetches the data. If the second fails,
  // size 0 empties the buffer and no names result.
  if (RegQueryValueEx(key, "InstalledInstances", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size > 0) {
    data.resize(size);
    if (RegQueryValueEx(key, "InstalledInstances", nullptr, &type, data.data(), &size) != ERROR_SUCCESS) size = 0;
    data.resize(size);
  }
  RegCloseKey(key);
  // Names end at the list's terminators or at blanks.
  CString name;
  for (BYTE byte : data) {
    if (byte == 0 || byte == ' ') {
      // Empty names are dropped, so the double terminator closing the list adds nothing: "A", 0,
      // "B", 0, 0 gives A and B.
      if (!name.IsEmpty()) names.push_back(name);
      name.Empty();
    } else {
      name += static_cast<char>(byte);
    }
  }
  // Takes a last name that no terminator follows.
  if (!name.IsEmpty()) names.push_back(name);
  return names;
}

CString Upper(CString text) { return text.MakeUpper(); }

}  // namespace

CDbSourceInfo::CDbSourceInfo() {
  if (m_iLoginTimeout != INT_MAX) return;
  // Set before the profile is opened, so a profile that cannot be opened is not tried again by
  // later objects.
  m_iLoginTimeout = -1;
  CFileProfile profile;
  if (!profile.Open(KvDBaseIniPath(), 0)) return;
  CString value;
  profile.Read("Database", "LoginTimeout", value);
  if (value.IsEmpty()) {
    // Takes effect from the next start of a process.
    profile.Write("Database", "LoginTimeout", "5");
  } else {
    int seconds = 0;
    if (profile.Read("Database", "LoginTimeout", seconds) && seconds > 0) m_iLoginTimeout = seconds;
  }
  profile.Close();
}

CDbSourceInfo::~CDbSourceInfo() = default;

CString CDbSourceInfo::GetDefaultConnectStr() { return ReadKvDBaseIni("Database", "DbConnectStr"); }

// Splits at the first dollar sign: "PC7$Catalog" gives "PC7" here and "Catalog" from
// GetDatabaseName. Without one, both are empty.
CString CDbSourceInfo::GetServerName(LPCSTR connectText) {
  const CString text = connectText ? connectText : "";
  const int dollar = text.Find('$');
  return dollar < 0 ? CString() : text.Left(dollar);
}

CString CDbSourceInfo::GetDatabaseName(LPCSTR connectText) {
  const CString text = connectText ? connectText : "";
  const int dollar = text.Find('$');
  return dollar < 0 ? CString() : text.Mid(dollar + 1);
}

CString CDbSourceInfo::GetTrueServerName() {
  const CString name = ReadKvDBaseIni("Database", "DbTrueServerName");
  return name.IsEmpty() ? GetServerName(GetDefaultConnectStr()) : name;
}

// Either test is enough: the true server name is this computer's, or the default connect text
// contains "(local)" in any case.
int CDbSourceInfo::IsLocalSQLServer() {
  return catalogue::IsThisComputer(GetTrueServerName()) || Upper(GetDefaultConnectStr()).Find("(LOCAL)") >= 0 ? 1 : 0;
}

int CDbSourceInfo::QuerySQLServer(CStringArray& servers) {
  servers.RemoveAll();
  const CString computer = catalogue::ComputerName();
  bool local = false;
  for (const Ado::DataSource& source : Ado::QueryDataSources(catalogue::DataSourceProfile())) {
    if (catalogue::IsEmbeddedServer(source.name))
      local = true;
    else
      servers.Add(source.name.Left(127));
  }
  // The embedded catalogue is listed under the computer's name, unless a listed server's name
  // already contains it.
  if (local) {
    bool named = false;
    for (INT_PTR i = 0; i < servers.GetSize(); ++i) named = named || servers[i].Find(computer) >= 0;
    if (!named) servers.Add(computer);
  }
  // The registry's instances are consulted only when the profile yields no server at all.
  if (servers.GetSize() > 0) return 1;
  for (const CString& instance : InstalledInstances()) {
    if (instance.CompareNoCase("MSSQLServer") == 0)
      servers.Add(computer);
    else if (Upper(instance).Find(Upper(computer)) > 0)
      servers.Add(instance);
    else
      servers.Add(computer + "\\" + instance);
  }
  return 1;
}

// serverName is read and written: it must have room for 128 bytes, and on success it receives the
// name of the source found, or the computer's name for the embedded catalogue. On failure it is
// left unchanged.
int CDbSourceInfo::ConnectToServer(char* serverName, int showMessage) {
  if (!serverName) return 0;
  if (m_bConnected) Disconnect();
  ServerLink& link = Link();
  // Closed even if this object had not connected, since another object may have opened the shared
  // link.
  link.connection.Close();
  link.connected = false;
  Ado::DataSource source;
  bool connected = catalogue::FindDataSource(serverName, &source);
  if (connected && !catalogue::IsEmbeddedServer(source.name)) {
    CString password;
    connected = catalogue::ServerLoginPassword(&password);
    // A failed log-in is tried once more; the second failure clears connected, which leads to the
    // message below.
    for (int attempt = 0; connected && attempt < 2; ++attempt) {
      try {
        OpenAsServerLogin(link.connection, source, "postgres", password);
        break;
      } catch (const Ado::ComError&) {
        if (attempt == 1) connected = false;
      }
    }
    // Reached after success and failure alike, as errors of the log-in are caught inside the loop.
    catalogue::WipeText(password);
  }
  if (!connected) {
    if (showMessage) MessageBox(nullptr, ArchivistLoadString(22435), nullptr, MB_ICONERROR | MB_OK);
    return 0;
  }
  link.source = source;
  link.connected = true;
  CopyBounded(serverName, 128,
              catalogue::IsEmbeddedServer(source.name) ? catalogue::ComputerName() : source.name);
  m_bConnected = 1;
  return 1;
}

// An empty serverName asks the server already linked, and gives 0 when there is none. Otherwise
// the server is connected first and serverName receives the name ConnectToServer wrote.
int CDbSourceInfo::QueryDatabases(CString& serverName, CStringArray& databases, int showMessage) {
  databases.RemoveAll();
  if (!serverName.IsEmpty()) {
    char name[128];
    CopyBounded(name, sizeof name, serverName);
    if (!ConnectToServer(name, showMessage)) return 0;
    serverName = name;
  }
  ServerLink& link = Link();
  if (!link.connected) return 0;
  if (catalogue::IsEmbeddedServer(link.source.name)) {
    for (const CString& file : Ado::QueryDatabases(link.source)) {
      // The try stands inside the loop so that one file that fails to open does not end the
      // search.
      try {
        Ado::Connection connection;
        connection.Open(Ado::DataSourceConnectionString(link.source, file));
        if (IsCatalogue(connection)) databases.Add(catalogue::EmbeddedDatabaseName(file));
      } catch (const Ado::ComError&) {
        // A file that is no catalogue is left out.
      }
    }
    return 1;
  }
  CString password;
  // Read again because ConnectToServer wiped its copy and the link keeps none.
  if (!catalogue::ServerLoginPassword(&password)) return 0;
  // This outer try covers the listing itself. An error there still gives 1, with the databases
  // found so far.
  try {
    Ado::DataSource source = link.source;
    source.user = "Quilmara";
    source.passwordFile.Empty();
    for (const CString& database : Ado::QueryDatabases(source, password)) {
      if (database == "postgres") continue;  // the server's own
      try {
        Ado::Connection connection;
        OpenAsServerLogin(connection, link.source, database, password);
        if (IsCatalogue(connection)) databases.Add(database);
      } catch (const Ado::ComError&) {
        // A database the login may not enter is no catalogue of its.
      }
    }
  } catch (const Ado::ComError&) {
    // The list stays as far as it got.
  }
  catalogue::WipeText(password);
  return 1;
}

// folder must have room for 260 bytes. Past the first check the shared link is replaced and then
// closed, so a link made earlier, by whichever object, is gone afterwards.
int CDbSourceInfo::GetLocalDatabasePhyPath(LPCSTR connectText, char* folder) {
  const CString server = GetServerName(connectText);
  const CString database = GetDatabaseName(connectText);
  if (!folder || (!catalogue::IsThisComputer(GetTrueServerName()) && !catalogue::IsEmbeddedServer(server))) return 0;
  char name[128];
  CopyBounded(name, sizeof name, server);
  if (!ConnectToServer(name, 1)) return 0;
  ServerLink& link = Link();
  CString path;
  if (catalogue::IsEmbeddedServer(link.source.name)) {
    const CString file = catalogue::EmbeddedCatalogueFile(link.source, database);
    // EmbeddedCatalogueFile also returns a path when no file exists; path then stays empty and the
    // result is 0.
    if (GetFileAttributes(file) != INVALID_FILE_ATTRIBUTES)
      path = file.Left(std::max(file.ReverseFind('/'), file.ReverseFind('\\')));
  } else {
    try {
      // An unknown database gives no row, and path stays empty. The folder found is the server's
      // data directory, the same for all its databases.
      auto known = link.connection.Execute("SELECT datname FROM pg_database WHERE datname = ?", nullptr,
                                           Ado::adCmdText, {Ado::Value(database)});
      if (!known->IsEOF()) {
        auto setting = link.connection.Execute("SELECT current_setting('data_directory')");
        if (!setting->IsEOF()) path = setting->GetField(0).GetValue().AsText();
      }
    } catch (const Ado::ComError&) {
      // The server does not tell this login where its data lies.
    }
  }
  while (path.GetLength() > 1 && (path.Right(1) == "/" || path.Right(1) == "\\")) path = path.Left(path.GetLength() - 1);
  // Comes before the test of path, so the link is closed whether or not a folder was found.
  Disconnect();
  if (path.IsEmpty()) return 0;
  CopyBounded(folder, 260, path);
  return 1;
}

int CDbSourceInfo::Disconnect() {
  // An object that has not connected leaves the shared link alone, as it may belong to another.
  if (m_bConnected) {
    Link().connection.Close();
    Link().connected = false;
    m_bConnected = 0;
  }
  return 1;
}
