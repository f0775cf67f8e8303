// Where the catalogue's servers are and with which passwords the catalogue logs in to them.
//
// Servers: the data-source profile "DataSources.ini" in the computer's settings folder (beside the
// registry's machine hive), one section per server (see the data layer's datasources.h). The server name
// "(local)", in any case, or this computer's name when no section carries it, names the embedded
// catalogue: SQLite files "<database>.db" in the folders of the section "(local)", by default the folder
// "Catalogue" under the user root. Any other server name is the PostgreSQL server of the section of that
// name.
//
// Passwords: the catalogue's own logins keep their names ("Korvanta _ <database>" per catalogue, "Quilmara"
// for the server), but their passwords are settings. The file "CatalogueLogins" in the user's settings
// folder holds, in section [Logins], one key per catalogue connect text ("<server>$<database>") and the
// key "ServerLogin". It must be readable and writable by its owner alone (mode 0600); a file of another
// user or one that others may read is refused as a whole and every log-in that needs it fails. The server
// login's password, which every catalogue server of a site shares, is otherwise the computer's: "ServerLogin"
// in [Logins] of "CatalogueLogins" in the computer's settings folder, which the installation writes (root's,
// read by the group of the suite's users alone, mode 0640); without either, or with a machine file that
// another user owns, that its group may write or that others may read, no server log-in is made. A password
// is never written to a log, an error text, a message or a settings file of the suite, and the callers
// wipe their copies once the connection is made.
#pragma once

#include "platform/base/cstring.h"
#include "platform/data/datasources.h"

namespace catalogue {

// "(local)" in any case.
bool IsEmbeddedServer(const CString& server);
// The computer's name as the catalogue stores and shows it (upper case, at most 15 characters).
CString ComputerName();
// Whether a server or workstation name ("PC7", "PC7\SQLEXPRESS", "\\PC7", "pc7.klinik.local") names this
// computer: its computer part, up to the first dot, equals the whole host name up to its first dot, without
// regard to case. Never decided on the 15-character form alone, so that two computers whose names share
// their first 15 characters are not taken for one another. False when the host name cannot be read.
bool IsThisComputer(const CString& name);
// The data-source profile's path.
CString DataSourceProfile();
// The section of the server (see above); false when the profile has none for it.
bool FindDataSource(const CString& server, Ado::DataSource* source);
// The embedded catalogue's file of a database: the first folder of the source that holds
// "<database>.db", else that name in the first folder.
CString EmbeddedCatalogueFile(const Ado::DataSource& source, const CString& database);
// The database name of an embedded catalogue file ("Catalog" of ".../Catalog.db").
CString EmbeddedDatabaseName(const CString& file);

enum class LoginSetting { kFound, kMissing, kRefused };
CString CatalogueLoginsFile();
// The computer's "CatalogueLogins" (above).
CString MachineCatalogueLoginsFile();
// The password kept for the key; kMissing (password emptied) when the file or the key is missing,
// kRefused when the file may be read by others.
LoginSetting ReadLoginPassword(LPCSTR key, CString* password);
// The server login's password: the user's setting "ServerLogin", else the computer's. false when neither
// holds one, or when the user's "CatalogueLogins" or, without its key, the computer's is refused.
bool ServerLoginPassword(CString* password);
// The password of the catalogue login "Korvanta _ <database>" on a server: the setting of the connect text
// "<server>$<database>", else the default derived from "<true server>$<database>" (CPermissions). false,
// with the password emptied, when "CatalogueLogins" is refused.
bool CatalogueLoginPassword(const CString& server, const CString& trueServer, const CString& database,
                            CString* password);
// Overwrites the text's characters before emptying it, so that a password does not linger in freed memory.
void WipeText(CString& text);

}  // namespace catalogue
