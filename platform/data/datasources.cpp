/*
 * Turns an ini profile into server descriptions, and each description into connection texts and a
 * list of its databases. QueryDataSources reads one entry per section, and the caller hands an
 * entry back to QueryDatabases or DataSourceConnectionString. For PostgreSQL, QueryDatabases
 * builds its own connection text through the latter and asks the server; for any other provider it
 * scans folders on disk. Nothing is kept between calls.
 */
#include "platform/data/datasources.h"

#include <dirent.h>

#include <algorithm>
#include <string>

#include "platform/base/encoding.h"
#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace Ado {
namespace {

// A missing key reads as an empty string, which callers take as "not set". The buffer holds 1023
// characters and the terminator.
CString Read(LPCSTR section, LPCSTR key, LPCSTR file) {
  char buffer[1024];
  GetPrivateProfileString(section, key, "", buffer, sizeof buffer, file);
  return CString(buffer);
}

std::vector<CString> SplitList(const CString& text, char separator) {
  std::vector<CString> parts;
  int start = 0;
  // With "<=", empty text still makes one pass, whose blank part is dropped. For "a;b" start goes
  // 0, 2, 4, and 4 > 3 ends the loop.
  while (start <= text.GetLength()) {
    int end = text.Find(separator, start);
    if (end < 0) end = text.GetLength();
    CString part = text.Mid(start, end - start);
    part.Trim();
    if (!part.IsEmpty()) parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::vector<DataSource> QueryDataSources(LPCSTR profilePath) {
  std::vector<char> names(32768);
  DWORD length = GetPrivateProfileSectionNames(names.data(), static_cast<DWORD>(names.size()), profilePath);
  std::vector<DataSource> sources;
  // The names lie end to end, each closed by a NUL, so the step is the length plus one: "A", "BC"
  // start at 0 and 2.
  for (DWORD i = 0; i < length;) {
    CString name(names.data() + i);
    i += static_cast<DWORD>(name.GetLength()) + 1;
    if (name.IsEmpty()) break;
    DataSource s;
    s.name = name;
    s.provider = Read(name, "Provider", profilePath);
    if (s.provider.IsEmpty()) s.provider = "SQLite";
    s.host = Read(name, "Host", profilePath);
    s.port = Read(name, "Port", profilePath);
    s.user = Read(name, "User", profilePath);
    s.passwordFile = Read(name, "PasswordFile", profilePath);
    s.sslMode = Read(name, "SslMode", profilePath);
    s.sslRootCert = Read(name, "SslRootCert", profilePath);
    s.folders = SplitList(Read(name, "Folders", profilePath), ';');
    sources.push_back(s);
  }
  return sources;
}

CString DataSourceConnectionString(const DataSource& source, const CString& database) {
  // A name or path from the profile cannot end its value early and add a key.
  const auto quoted = QuoteConnectionValue;
  if (source.provider.CompareNoCase("PostgreSQL") != 0)
    return "Provider=SQLite;Data Source=" + quoted(database);
  // Host and database are written even when empty; the settings below are left out when empty, so
  // that the connection's defaults apply.
  CString text = "Provider=PostgreSQL;Data Source=" + quoted(source.host) + ";Initial Catalog=" + quoted(database);
  if (!source.port.IsEmpty()) text += ";Port=" + quoted(source.port);
  if (!source.user.IsEmpty()) text += ";User Id=" + quoted(source.user);
  if (!source.passwordFile.IsEmpty()) text += ";Password File=" + quoted(source.passwordFile);
  if (!source.sslMode.IsEmpty()) text += ";SSL Mode=" + quoted(source.sslMode);
  if (!source.sslRootCert.IsEmpty()) text += ";SSL Root Certificate=" + quoted(source.sslRootCert);
  return text;
}

std::vector<CString> QueryDatabases(const DataSource& source, const CString& password) {
  std::vector<CString> names;
  if (source.provider.CompareNoCase("PostgreSQL") == 0) {
    Connection connection;
    if (password.IsEmpty())
      connection.Open(DataSourceConnectionString(source, "postgres"));
    else
      connection.Open(DataSourceConnectionString(source, "postgres"), password);
    auto set = connection.Execute("SELECT datname FROM pg_database WHERE NOT datistemplate ORDER BY datname");
    for (set->MoveFirst(); !set->IsEOF(); set->MoveNext()) names.push_back(set->GetField(0).GetValue().AsText());
    return names;
  }
  for (const CString& folder : source.folders) {
    std::string native;
    // A folder that cannot be mapped or opened is skipped, so the others are still listed.
    if (!platform::NativePath(folder, &native)) continue;
    DIR* dir = opendir(native.c_str());
    if (!dir) continue;
    while (dirent* entry = readdir(dir)) {
      std::string file = entry->d_name;
      // The size test leaves out a file named just ".db"; the match is case-sensitive, so "X.DB"
      // is not listed.
      if (file.size() > 3 && file.compare(file.size() - 3, 3, ".db") == 0)
        names.push_back(CString(platform::Utf8ToCp1252(native + "/" + file)));
    }
    closedir(dir);
  }
  // readdir gives no set order; sorting full paths makes the list stable, whatever the order of
  // the folders.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace Ado
