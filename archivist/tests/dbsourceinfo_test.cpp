/*
 * Checks how the catalogue's server and database are found: connect texts are split, the local
 * server is recognised, servers and databases are listed, and a server login is tried. The tests
 * write settings, a profile, registry values or login files and then ask CDbSourceInfo for the
 * outcome. The same questions are put to the embedded catalogue, where databases are files in a
 * folder, and to a PostgreSQL cluster, where a test is skipped if there is none. A database counts
 * as a catalogue only with its full set of tables, so complete and partial ones are made side by
 * side.
 */
#include "archivist/catalog/ado/dbsourceinfo.h"

#include <cstdio>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archivist/catalog/ado/adodatabase.h"
#include "archivist/catalog/schema/catalogschema.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/testsupport/catalogtest.h"
#include "bedrock/bedrockmodule.h"
#include "platform/base/registry.h"
#include "platform/ui/dialog.h"
#include "platform/ui/testdriver.h"
#include "testsupport/buildtree.h"

namespace {

using cattest::CatalogueTest;

// Copying into a vector lets a test compare the whole list with ==, its order and length included.
std::vector<CString> List(const CStringArray& array) {
  std::vector<CString> list;
  for (INT_PTR i = 0; i < array.GetSize(); ++i) list.push_back(array[i]);
  return list;
}

const char* const kEightTables[] = {"DatabaseInfo", "PatientInfo",  "StaffInfo",     "PhyMontage",
                                    "FileInfo",     "FileReport",   "FileStatistic", "VolumeInfo"};

// Statements that make the catalogue tables but VolumeInfo: a database that is no catalogue.
std::string PartOfTheCatalogueTables() {
  // Every statement ends in a semicolon and has none inside, because the embedded test below cuts
  // the text at each one.
  std::string sql;
  for (const char* table : kEightTables)
    if (std::string(table) != "VolumeInfo") sql += "CREATE TABLE " + std::string(table) + " (DbObjId CHAR(29));";
  return sql;
}

// Only the first dollar separates, so "A$B" survives as a database name. Without a dollar both
// parts are empty: the text isn't taken as a bare server name.
TEST(DbSourceNames, ConnectTextSplitsAtTheFirstDollar) {
  struct Case {
    const char* text;
    const char* server;
    const char* database;
  } cases[] = {
      {"EEGSRV$Catalog", "EEGSRV", "Catalog"},
      {"EEGSRV", "", ""},
      {"SRV01\\SQLEXPRESS$A$B", "SRV01\\SQLEXPRESS", "A$B"},
      {"$Catalog", "", "Catalog"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(CDbSourceInfo::GetServerName(c.text), c.server) << c.text;
    EXPECT_STREQ(CDbSourceInfo::GetDatabaseName(c.text), c.database) << c.text;
  }
}

class DbSourceInfo : public CatalogueTest {};

TEST_F(DbSourceInfo, SettingsOfTheCatalogueName) {
  EXPECT_STREQ(CDbSourceInfo::GetDefaultConnectStr(), "");
  WriteKvDBase("Database", "DbConnectStr", "EEGSRV$Catalog");
  // As long as no true name is set, the server part of the connect text stands in for it; once
  // DbTrueServerName is written, it wins.
  EXPECT_STREQ(CDbSourceInfo::GetTrueServerName(), "EEGSRV");
  WriteKvDBase("Database", "DbTrueServerName", "SRV-7");
  EXPECT_STREQ(CDbSourceInfo::GetTrueServerName(), "SRV-7");
}

// Case, leading backslashes, an instance after a backslash and a domain after a dot don't count,
// but what remains must equal the host name. So SQLPC7 and PC77 aren't pc7, although they contain
// it or begin with it, and (local) in the connect text is enough by itself.
TEST_F(DbSourceInfo, TheLocalServerIsDecidedOnTheWholeHostName) {
  // Two stations whose names share their first 15 characters both store RADIOLOGYSTATIO.
  struct Case {
    const char* host;
    const char* connect;
    const char* trueServer;
    int local;
  } cases[] = {
      {"pc7", "EEGSRV$Catalog", "SRV-7", 0},
      {"pc7", "EEGSRV$Catalog", "PC7\\SQLEXPRESS", 1},
      {"pc7", "EEGSRV$Catalog", "\\\\Pc7", 1},
      {"pc7", "EEGSRV$Catalog", "pc7.klinik.local", 1},
      {"pc7", "EEGSRV$Catalog", "SQLPC7", 0},
      {"pc7", "EEGSRV$Catalog", "PC77", 0},
      {"pc7", "(local)$Catalog", "SRV-7", 1},
      {"radiologystation01", "EEGSRV$Catalog", "RADIOLOGYSTATION01\\SQLEXPRESS", 1},
      {"radiologystation01", "EEGSRV$Catalog", "RADIOLOGYSTATIO", 0},
      {"radiologystation02", "EEGSRV$Catalog", "radiologystation01", 0},
  };
  for (const Case& c : cases) {
    // The host and both settings are in place before info is made, and each case gets an info of
    // its own, so nothing carries over from the case before.
    m_computer.host = c.host;
    WriteKvDBase("Database", "DbConnectStr", c.connect);
    WriteKvDBase("Database", "DbTrueServerName", c.trueServer);
    CDbSourceInfo info;
    EXPECT_EQ(info.IsLocalSQLServer(), c.local) << c.host << " " << c.trueServer;
  }
}

TEST_F(DbSourceInfo, LoginTimeoutIsWrittenOnceAndReadAtTheNextStart) {
  // The setting is read once in a program's life, so each reading needs a process of its own; the
  // helper prints the value it found.
  auto run = [] {
    std::string output;
    EXPECT_TRUE(testsupport::RunProgram(
                    {testsupport::BuildProgram("archivist_logintimeout_helper"), bedrock::ModuleFolder()}, &output)
                    .Succeeded());
    return output;
  };
  // The first run finds no setting, prints -1 and leaves a "5" behind, which the second run
  // prints. A stored 0 also gives -1, but it stays 0 and isn't replaced by the 5.
  EXPECT_EQ(run(), "-1\n");
  EXPECT_STREQ(ReadKvDBase("Database", "LoginTimeout"), "5");
  EXPECT_EQ(run(), "5\n");
  WriteKvDBase("Database", "LoginTimeout", "0");
  EXPECT_EQ(run(), "-1\n");
  EXPECT_STREQ(ReadKvDBase("Database", "LoginTimeout"), "0");
}

// The profile goes before the installed instances, which are registered for all four cases but
// show only with the empty profile. (local) becomes PC7 in whatever case it is written, and adds
// no entry of its own once an instance on PC7 is listed.
TEST_F(DbSourceInfo, ServerListFromTheProfileOrTheInstalledInstances) {
  struct Case {
    const char* profile;
    std::vector<CString> servers;
  } cases[] = {
      {"[(local)]\n", {"PC7"}},
      {"[EEGSRV]\nProvider=PostgreSQL\n[(LOCAL)]\n", {"EEGSRV", "PC7"}},
      {"[(local)]\n[PC7\\SQLEXPRESS]\nProvider=PostgreSQL\n", {"PC7\\SQLEXPRESS"}},
      {"", {"PC7", "PC7\\SQLEXPRESS", "SQLPC7"}},
  };
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Microsoft SQL Server", 0, nullptr, 0,
                           KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The last name holds the computer's name after its first character, so it stands for itself.
  const char instances[] = "MSSQLSERVER\0SQLEXPRESS\0 SQLPC7 \0";
  // A REG_MULTI_SZ value ends with an empty string. The written \0 after the last name and the
  // literal's own terminator provide that, and sizeof counts both.
  ASSERT_EQ(RegSetValueEx(key, "InstalledInstances", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(instances),
                          sizeof instances),
            ERROR_SUCCESS);
  RegCloseKey(key);
  CDbSourceInfo info;
  for (const Case& c : cases) {
    WriteProfile(c.profile);
    CStringArray servers;
    // The old entry must be gone afterwards: the query replaces the list and doesn't add to it.
    servers.Add("old");
    EXPECT_EQ(info.QuerySQLServer(servers), 1);
    EXPECT_EQ(List(servers), c.servers) << c.profile;
  }
}

TEST_F(DbSourceInfo, EmbeddedCatalogueDatabasesAndFolder) {
  const std::string folder = m_temp / "cat";
  std::filesystem::create_directories(folder);
  WriteProfile("[(local)]\nFolders=" + folder + "\n");
  for (const char* name : {"Full", "Part"}) {
    // db lives for one round of the loop, so both databases are closed before they are looked for.
    CAdoDatabase db;
    ASSERT_EQ(db.Open(name, "(local)", "PC7", "sqloledb", "", ""), 1);
    if (std::string(name) == "Full") {
      catalogue::CreateCatalogueTables(db.GetDbConnection());
      continue;
    }
    // The tables are made one at a time, each Execute getting a single statement without its
    // semicolon. VolumeInfo is left out, which is what keeps "Part" off the list below.
    std::string sql = PartOfTheCatalogueTables();
    for (size_t at = 0, end; (end = sql.find(';', at)) != std::string::npos; at = end + 1)
      db.Execute(sql.substr(at, end - at).c_str());
  }
  // A file that has the right ending but holds no database must be passed over without making the
  // whole query fail.
  testsupport::WriteBytes(folder + "/Broken.db", "no catalogue");
  CDbSourceInfo info;
  // The server name goes in as (local) and comes back as the computer's name, so it can't be a
  // constant.
  CString server = "(local)";
  CStringArray databases;
  EXPECT_EQ(info.QueryDatabases(server, databases, 0), 1);
  EXPECT_STREQ(server, "PC7");
  EXPECT_EQ(List(databases), (std::vector<CString>{"Full"}));

  char path[260] = {};
  EXPECT_EQ(info.GetLocalDatabasePhyPath("(local)$Full", path), 1);
  EXPECT_EQ(std::string(path), folder);
  EXPECT_EQ(info.GetLocalDatabasePhyPath("(local)$Missing", path), 0);
}

TEST_F(DbSourceInfo, RemoteServerHasNoLocalFolder) {
  uitest::StartToolkit();
  // This throws away boxes left from earlier, so that the check at the end speaks for this test
  // alone. The host in the profile doesn't exist, so a connection couldn't succeed if one were
  // tried.
  uitest::TakeMessageBoxes();
  WriteProfile("[EEGSRV]\nProvider=PostgreSQL\nHost=/nonexistent\n");
  WriteKvDBase("Database", "DbConnectStr", "EEGSRV$Catalog");
  CDbSourceInfo info;
  char path[260] = "unchanged";
  EXPECT_EQ(info.GetLocalDatabasePhyPath("EEGSRV$Catalog", path), 0);
  EXPECT_STREQ(path, "unchanged");
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty()) << "no connection was tried";
}

// Takes seconds: the start of a server of its own (see below) is most of its time.
TEST_F(DbSourceInfo, ServerLoginFromTheUsersOrTheComputersSetting) {
  if (cattest::ClusterDir().empty()) GTEST_SKIP() << "no PostgreSQL test cluster";
  // The server login's password changes, which the tests on the shared cluster rely on: a cluster of its own.
  const cattest::OwnCluster own(m_temp);
  ASSERT_TRUE(own.Start());
  ASSERT_TRUE(UseCluster(own.Folder()));
  uitest::StartToolkit();
  uitest::TakeMessageBoxes();
  MakeServerLogin();
  CDbSourceInfo info;
  char name[128] = "eegsrv";
  // The second argument decides whether a failure is shown: with 0 a refused login stays silent,
  // with 1 it brings up a message box. The name is written back in capitals, so the buffer must be
  // writable.
  EXPECT_EQ(info.ConnectToServer(name, 1), 1) << "the computer's setting as installed";
  EXPECT_STREQ(name, "EEGSRV");

  // The server now has another password while the computer's file still holds the installed one,
  // so the login fails until the user's file supplies the new one.
  MakeServerLogin("Server8");
  std::snprintf(name, sizeof name, "%s", "EEGSRV");
  EXPECT_EQ(info.ConnectToServer(name, 0), 0) << "the installation's password no longer fits";
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
  WriteLogins("ServerLogin=Server8\n");
  EXPECT_EQ(info.ConnectToServer(name, 1), 1) << "the user's setting before the computer's";

  WriteLogins("ServerLogin=Falsch\n");
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(info.ConnectToServer(name, 1), 0);
  std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_STREQ(boxes[0].text, ArchivistLoadString(22435));
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));

  // Which file's password is taken, and which file is refused: the program holds no password of its own.
  MakeServerLogin();
  using std::filesystem::perms;
  const perms mine = perms::owner_read | perms::owner_write;
  const perms installed = mine | perms::group_read;
  const std::string password = std::string("ServerLogin=") + cattest::kInstalledServerPassword + "\n";
  struct Case {
    const char* what;
    std::string userLines;  // empty: no user file
    // The two modes matter only if the lines before them aren't empty, since otherwise the file
    // isn't written at all.
    perms userMode;
    std::string machineLines;  // empty: no computer's file
    perms machineMode;
    int connected;
  } cases[] = {
      {"the computer's file alone", "", mine, password, installed, 1},
      {"no file", "", mine, "", installed, 0},
      {"the computer's file without the key", "", mine, "EEGSRV$Catalog=Anders\n", installed, 0},
      {"a computer's file that others may read", "", mine, password, installed | perms::others_read, 0},
      {"a computer's file that its group may write", "", mine, password, installed | perms::group_write, 0},
      {"a user's file without the key", "EEGSRV$Catalog=Anders\n", mine, password, installed, 1},
      {"the user's file alone", password, mine, "", installed, 1},
      {"a user's file that others may read", password, mine | perms::others_read, password, installed, 0},
  };
  // A user's file without the ServerLogin key passes the question on to the computer's file. One
  // that others may read ends the attempt, even though the computer's file beside it would have
  // fitted.
  for (const Case& c : cases) {
    // Both files are removed first, because an empty text in a case means that the file must be
    // absent, not left over from the case before.
    std::filesystem::remove(Logins());
    std::filesystem::remove(MachineLogins());
    if (!c.userLines.empty()) WriteLogins(c.userLines, c.userMode);
    if (!c.machineLines.empty()) WriteMachineLogins(c.machineLines, c.machineMode);
    std::snprintf(name, sizeof name, "%s", "EEGSRV");
    EXPECT_EQ(info.ConnectToServer(name, 0), c.connected) << c.what;
  }
}

TEST_F(DbSourceInfo, ServerCatalogueDatabasesAndDataFolder) {
  if (!UseCluster()) GTEST_SKIP() << "no PostgreSQL test cluster";
  const std::string full = Own("qm_cat_full"), part = Own("qm_cat_part");
  MakeServerLoginAndDatabases({full, part}, PartOfTheCatalogueTables());
  {
    // The block ends the connection before the databases are queried.
    CAdoDatabase db;
    ASSERT_EQ(db.Open(full.c_str(), "EEGSRV", "EEGSRV", "sqloledb", "catalogue", ClusterPassword().c_str()), 1);
    catalogue::CreateCatalogueTables(db.GetDbConnection());
  }
  CDbSourceInfo info;
  CString server = "EEGSRV";
  CStringArray databases;
  ASSERT_EQ(info.QueryDatabases(server, databases, 0), 1);
  const std::vector<CString> listed = List(databases);
  // The cluster may hold databases of other tests, so the list is searched for these two names and
  // not compared as a whole.
  EXPECT_NE(std::find(listed.begin(), listed.end(), CString(full.c_str())), listed.end());
  EXPECT_EQ(std::find(listed.begin(), listed.end(), CString(part.c_str())), listed.end());

  // The same server as this computer's: its data folder is the catalogue's.
  WriteProfile("[PC7]\nProvider=PostgreSQL\nHost=" + m_cluster + "\n");
  // PC7 is this computer's name, which makes the server a local one and lets its folder be given
  // out. The profile leads PC7 to the same cluster as before.
  WriteKvDBase("Database", "DbTrueServerName", "PC7");
  char path[260] = {};
  EXPECT_EQ(info.GetLocalDatabasePhyPath(("PC7$" + full).c_str(), path), 1);
  // Both paths are resolved first, so a symbolic link on the way to the folder doesn't make them
  // differ.
  EXPECT_EQ(std::filesystem::canonical(path), std::filesystem::canonical(m_cluster + "/data"));
  EXPECT_EQ(info.GetLocalDatabasePhyPath("PC7$qm_no_such", path), 0);
}

}  // namespace
