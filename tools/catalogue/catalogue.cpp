// catalogue: creates an empty catalogue.
//
//   catalogue create SERVER DATABASE [--true-server NAME]
//       SERVER is a section of the data-source profile (see archivist/catalog/ado/catalogsource.h): the
//       embedded catalogue ("(local)" or this computer's name) gets the file "<DATABASE>.db"; a PostgreSQL
//       server gets the database DATABASE (lower-case letters, digits and "_", beginning with a letter),
//       made when it is missing, through the profile's login of that section (User, PasswordFile), which
//       must be allowed to create databases and roles. The catalogue's tables and its DatabaseInfo row
//       (version 41, security mode 0) are added; a database that already holds tables is left alone.
//       On PostgreSQL the catalogue's login "Korvanta _ <DATABASE>" is made (or given its password anew)
//       with the password the suite logs in with: the setting of "<SERVER>$<DATABASE>" in
//       "CatalogueLogins", else the default derived from "<true server>$<DATABASE>" (the true server is
//       SERVER unless given). The login may read and write every table of the catalogue and add columns to
//       SlpRptData; anything further is the administrator's to grant.
//
// Exit code 0 when the catalogue was made, 1 on a failure (printed), 2 on bad usage. No password is printed.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "archivist/catalog/ado/catalogsource.h"
#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/schema/catalogschema.h"
#include "platform/base/encoding.h"
#include "platform/data/catalog.h"
#include "platform/data/datasources.h"
#include "platform/data/recordset.h"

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
  std::fputs("usage: catalogue create SERVER DATABASE [--true-server NAME]\n", stderr);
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

int CreateEmbedded(const CString& server, const CString& trueServer, const CString& database) {
  // The name becomes a file name in the catalogue folder, never a path elsewhere.
  if (database.FindOneOf("/\\") >= 0 || database == "." || database == "..") {
    Error("an embedded catalogue is named without folders");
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::string(argv[1]) != "create") return Usage();
  const CString server = argv[2];
  const CString database = argv[3];
  CString trueServer = server;
  for (int i = 4; i < argc; ++i) {
    if (std::string(argv[i]) == "--true-server" && i + 1 < argc)
      trueServer = argv[++i];
    else
      return Usage();
  }
  if (server.IsEmpty() || database.IsEmpty() || trueServer.IsEmpty()) return Usage();
  Ado::DataSource source;
  if (!catalogue::FindDataSource(server, &source)) {
    Error("the data-source profile %s names no server %s", catalogue::DataSourceProfile().GetString(),
          server.GetString());
    return 1;
  }
  if (source.provider.CompareNoCase("PostgreSQL") == 0) return CreateOnServer(source, server, trueServer, database);
  return CreateEmbedded(server, trueServer, database);
}
