// The catalogue servers this workstation knows, from a data-source profile (an ini file), and the catalogue
// databases on each. One section per server:
//   [Ward network]
//   Provider=PostgreSQL
//   Host=db.ward.local        (or the folder of the server's socket)
//   Port=5432
//   User=catalogue
//   PasswordFile=/home/eeg/.config/catalogue.pw   (optional; see connection.h for its rules)
//   SslMode=verify-full       (optional: disable, allow, prefer (the default), require, verify-ca, verify-full)
//   SslRootCert=/etc/quilmara/catalogue-ca.pem    (optional: the certificate authority verify-ca/-full trust)
//
//   [This computer]
//   Provider=SQLite
//   Folders=/home/eeg/catalogue;/srv/catalogue   (catalogue files "*.db" in these folders)
#pragma once

#include <vector>

#include "platform/base/cstring.h"

namespace Ado {

struct DataSource {
  CString name;          // the section name
  CString provider;      // "SQLite" or "PostgreSQL"
  CString host;
  CString port;
  CString user;
  CString passwordFile;
  CString sslMode;       // PostgreSQL: how the connection uses SSL; empty for "prefer"
  CString sslRootCert;   // PostgreSQL: the trusted certificate authority's file
  std::vector<CString> folders;
};

// The servers of the profile, in the profile's order; none when the file is missing.
std::vector<DataSource> QueryDataSources(LPCSTR profilePath);

// The connection description for one database of a server (a file path for SQLite).
CString DataSourceConnectionString(const DataSource& source, const CString& database);

// PostgreSQL: the databases of the server (connecting to its "postgres" database, with the password when one
// is given; see Connection::Open). SQLite: the catalogue files of the folders, as full paths, sorted. Throws
// Ado::ComError when the server cannot be reached.
std::vector<CString> QueryDatabases(const DataSource& source, const CString& password = CString());

}  // namespace Ado
