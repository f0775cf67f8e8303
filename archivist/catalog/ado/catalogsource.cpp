/*
 * Resolves a server name to a data source and finds the password for logging in to it.
 * FindDataSource reads the data-source profile and decides between a PostgreSQL section and the
 * embedded SQLite catalogue, whose files EmbeddedCatalogueFile then locates in the source's
 * folders. The password functions check a login file's access rights before reading a key from it,
 * and fall back to the computer's file or a derived password when the user's setting is missing,
 * but not when it is refused. Nothing is cached, so each call reads the files again.
 */
#include "archivist/catalog/ado/catalogsource.h"

#include <algorithm>
#include <cstring>

#include "archivist/catalog/rights/permissions.h"
#include "bedrock/userroot.h"
#include "platform/base/filesystem.h"
#include "platform/base/privateprofile.h"
#include "platform/base/sysinfo.h"
#include "platform/base/userfolders.h"

namespace catalogue {

namespace {

constexpr char kLoginsSection[] = "Logins";

// The key's text in [Logins] of a settings file already found fit to hold it; kMissing when it is empty.
LoginSetting ReadLoginKey(const CString& file, LPCSTR key, CString* password) {
  char buffer[512] = {};
  // An absent key and an empty value both read as "" and so both count as missing. The buffer
  // limits a password to 511 characters.
  GetPrivateProfileString(kLoginsSection, key, "", buffer, sizeof buffer, file);
  *password = buffer;
  std::fill(std::begin(buffer), std::end(buffer), '\0');
  return password->IsEmpty() ? LoginSetting::kMissing : LoginSetting::kFound;
}

CString UserRootFolder() {
  char root[261] = {};
  GetUserRootPath(root, sizeof root);
  return CString(root);
}

bool FileExists(const CString& path) {
  const DWORD attributes = GetFileAttributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

CString InFolder(CString folder, const CString& name) {
  // An empty folder gets no slash, since that would turn a relative name into a path from the
  // root.
  if (!folder.IsEmpty() && folder.Right(1) != "/" && folder.Right(1) != "\\") folder += "/";
  return folder + name;
}

}  // namespace

bool IsEmbeddedServer(const CString& server) { return server.CompareNoCase("(local)") == 0; }

CString ComputerName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  return GetComputerName(name, &size) ? CString(name) : CString();
}

// Leading backslashes go first, then the rest is cut at the first backslash and the first dot:
// "\\PC7\SQLEXPRESS" becomes "PC7\SQLEXPRESS" and then "PC7". An empty name gives false, because
// the host name is known to be non-empty by then.
bool IsThisComputer(const CString& name) {
  char host[256] = {};
  DWORD size = sizeof host;
  if (!GetComputerNameEx(ComputerNameDnsHostname, host, &size) || !host[0]) return false;
  int start = 0;
  while (start < name.GetLength() && name[start] == '\\') ++start;
  CString computer = name.Mid(start);
  for (const char end : {'\\', '.'}) {
    const int at = computer.Find(end);
    if (at >= 0) computer = computer.Left(at);
  }
  return computer.CompareNoCase(host) == 0;
}

CString DataSourceProfile() { return CString(platform::MachineSettingsFolder().c_str()) + "DataSources.ini"; }

bool FindDataSource(const CString& server, Ado::DataSource* source) {
  // ComputerName is empty when it fails, so an empty server name would otherwise match it below
  // and select the embedded catalogue.
  if (server.IsEmpty()) return false;
  const std::vector<Ado::DataSource> sources = Ado::QueryDataSources(DataSourceProfile());
  auto named = [&](const CString& name) {
    return std::find_if(sources.begin(), sources.end(),
                        [&](const Ado::DataSource& s) { return s.name.CompareNoCase(name) == 0; });
  };
  auto found = named(server);
  // The section "(local)" is passed over here so that it takes the path below, which sets its
  // provider to SQLite whatever the section says. For another section with a provider other than
  // PostgreSQL the result is false, although *source has been filled.
  if (found != sources.end() && !IsEmbeddedServer(found->name)) {
    *source = *found;
    return source->provider.CompareNoCase("PostgreSQL") == 0;
  }
  // On the computer PC7, the name "PC7" without a section of its own goes on to "(local)"; an
  // unknown name such as "PC8" ends here.
  if (!IsEmbeddedServer(server) && server.CompareNoCase(ComputerName()) != 0) return false;
  found = named("(local)");
  if (found != sources.end()) {
    *source = *found;
  } else {
    *source = Ado::DataSource{};
    source->name = "(local)";
    source->folders.push_back(UserRootFolder() + "Catalogue");
  }
  source->provider = "SQLite";
  return !source->folders.empty();
}

// With folders A and B and the file only in B, the result is the path in B. When no folder holds
// it, the path in A is returned although nothing exists there, so a caller must test for the file
// itself.
CString EmbeddedCatalogueFile(const Ado::DataSource& source, const CString& database) {
  const CString name = database + ".db";
  for (const CString& folder : source.folders)
    if (FileExists(InFolder(folder, name))) return InFolder(folder, name);
  return source.folders.empty() ? name : InFolder(source.folders.front(), name);
}

CString EmbeddedDatabaseName(const CString& file) {
  int slash = std::max(file.ReverseFind('/'), file.ReverseFind('\\'));
  CString name = file.Mid(slash + 1);
  // ".DB" is cut as well, but a file named just ".db" keeps its name, as the result would be
  // empty.
  if (name.GetLength() > 3 && name.Right(3).CompareNoCase(".db") == 0) name = name.Left(name.GetLength() - 3);
  return name;
}

CString CatalogueLoginsFile() { return CString(platform::UserSettingsFolder().c_str()) + "CatalogueLogins"; }

CString MachineCatalogueLoginsFile() {
  return CString(platform::MachineSettingsFolder().c_str()) + "CatalogueLogins";
}

LoginSetting ReadLoginPassword(LPCSTR key, CString* password) {
  // Emptied first, so that a missing or refused setting leaves no earlier password behind.
  WipeText(*password);
  const CString file = CatalogueLoginsFile();
  switch (platform::CheckPrivateFile(file)) {
    case platform::FilePrivacy::kMissing:
      return LoginSetting::kMissing;
    case platform::FilePrivacy::kExposed:
      return LoginSetting::kRefused;
    case platform::FilePrivacy::kPrivate:
      break;
  }
  return ReadLoginKey(file, key, password);
}

bool ServerLoginPassword(CString* password) {
  switch (ReadLoginPassword("ServerLogin", password)) {
    case LoginSetting::kFound:
      return true;
    // A refused user file ends the search; the computer's password does not stand in for it.
    case LoginSetting::kRefused:
      return false;
    case LoginSetting::kMissing:
      break;
  }
  const CString file = MachineCatalogueLoginsFile();
  if (platform::CheckSharedSecretFile(file) != platform::FilePrivacy::kPrivate) return false;
  return ReadLoginKey(file, "ServerLogin", password) == LoginSetting::kFound;
}

bool CatalogueLoginPassword(const CString& server, const CString& trueServer, const CString& database,
                            CString* password) {
  switch (ReadLoginPassword(server + "$" + database, password)) {
    case LoginSetting::kFound:
      return true;
    case LoginSetting::kMissing: {
      const CString connect = trueServer + "$" + database;
      char* derived = const_cast<char*>(CPermissions::GetDbPassword(connect));
      *password = derived;
      // This clears the buffer GetDbPassword returned, so it must be writable and the copy into
      // *password has to come first.
      std::fill(derived, derived + std::strlen(derived), '\0');
      return true;
    }
    case LoginSetting::kRefused:
      break;
  }
  return false;
}

void WipeText(CString& text) {
  const int length = text.GetLength();
  if (length > 0) {
    char* bytes = text.GetBuffer(length);
    std::fill(bytes, bytes + length, '\0');
    // The length is given as 0 because the buffer now begins with a zero character and holds no
    // text.
    text.ReleaseBuffer(0);
  }
  text.Empty();
}

}  // namespace catalogue
