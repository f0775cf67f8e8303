// The surroundings of a catalogue test: private settings folders (the computer's data-source profile and
// the user's "CatalogueLogins"), an empty "KvDBase.Ini", a computer named PC7, and the PostgreSQL test
// cluster with the catalogue's logins when the test command started one.
//
// Archivist's tests share it with the tests of the libraries and stand-ins above. Tests run beside each
// other. Every test process has a user root of its own (Archivist's tests/testroot.cpp, or the test
// program's own), and on the shared cluster every database a test makes has a name of the test's own (Own),
// and so has its catalogue login "Korvanta _ <database>"; both are dropped when the test ends. The one login
// that every catalogue server shares, the server login "Quilmara", keeps the installation's password on the shared
// cluster: a test that changes it, or stops the server, takes a cluster of its own (OwnCluster).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "archivist/catalog/ado/adorecordset.h"
#include "archivist/catalog/ado/kvdbaseini.h"
#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/rights/permissions.h"
#include "archivist/catalog/schema/catalogschema.h"
#include "archivist/testsupport/cataloguestate.h"
#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/base/filesystem.h"
#include "platform/base/identity.h"
#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"
#include "platform/base/registry.h"
#include "platform/base/sysinfo.h"
#include "platform/base/testsupport/identity.h"
#include "platform/base/testsupport/nowaitclock.h"
#include "platform/data/testsupport/clusteradmin.h"
#include "platform/ui/testdriver.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/environment.h"
#include "testsupport/filelock.h"
#include "testsupport/surroundings.h"
#include "testsupport/tempfolder.h"

namespace cattest {

// The server login's password as the installation sets it in the computer's "CatalogueLogins", and as the
// servers that hold catalogues are prepared with it.
constexpr char kInstalledServerPassword[] = "QvKtrmPalXswNeBo7rUd";

// Counts failed preconditions, in place of the assertion dialog, while it lives.
class ReportCounter {
 public:
  ReportCounter() : m_previous(KvtSetAssertHook(&CountReport)) { s_reports = 0; }
  ~ReportCounter() { KvtSetAssertHook(m_previous); }
  ReportCounter(const ReportCounter&) = delete;
  ReportCounter& operator=(const ReportCounter&) = delete;
  int Reports() const { return s_reports; }

 private:
  static int CountReport(const char*, LONG, BOOL) {
    ++s_reports;
    return 0;
  }
  static inline int s_reports = 0;
  KvtAssertHook m_previous;
};

class NamedComputer : public platform::SystemInfo {
 public:
  std::string host = "pc7";
  std::string ComputerName() override {
    std::string name = host.substr(0, 15);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
  }
  std::string DnsHostName() override { return host; }
};

inline std::string ClusterDir() {
  const char* dir = std::getenv("QM_TEST_PGCLUSTER");
  if (!dir || !*dir || !std::filesystem::exists(std::string(dir) + "/password")) return {};
  return dir;
}

// Runs statements on the cluster as its administrator, sent as written (quoted names keep their case, which
// the data layer folds), over the session the test process keeps on the cluster
// (platform/data/testsupport/clusteradmin.h). Each statement is a transaction of its own (as CREATE DATABASE
// and DROP DATABASE must be); the first that fails ends the run. A statement made by ConnectTo moves the run
// to another database: one run can make databases and then their tables.
inline bool RunAsAdmin(const std::string& cluster, const std::string& database, const std::vector<std::string>& sql) {
  std::ifstream in(cluster + "/password");
  std::string password;
  std::getline(in, password);
  std::string errors;
  const bool done = pgtest::RunAsAdministrator(cluster, password, database, sql, &errors);
  if (!done) {
    std::string text;
    for (const std::string& statement : sql) text += statement + "\n";
    ADD_FAILURE() << text << errors;
  }
  return done;
}
inline bool RunAsAdmin(const std::string& cluster, const std::string& database, const std::string& sql) {
  return RunAsAdmin(cluster, database, std::vector<std::string>{sql});
}
// The command that moves a run of RunAsAdmin to the database.
inline std::string ConnectTo(const std::string& database) { return "\\connect \"" + database + "\""; }

// The server login every catalogue server shares.
constexpr char kServerLogin[] = "Quilmara";

// A cluster of the test's own, made from the shared cluster's fresh copy (or anew without one) and removed
// when the object goes: for a test that stops the server, or that changes what the tests on the shared
// cluster rely on. Its administrator is "catalogue", as there. Its folder, which the server's user must
// reach, is named after the test's private folder.
class OwnCluster {
 public:
  explicit OwnCluster(const testsupport::TempFolder& test)
      : m_folder("/tmp/qm-pg-" + std::filesystem::path(test.path()).filename().string()) {}
  ~OwnCluster() { testsupport::RunProgram({testsupport::SourcePath("tools/pgcluster.sh"), "stop", m_folder}); }
  OwnCluster(const OwnCluster&) = delete;
  OwnCluster& operator=(const OwnCluster&) = delete;
  // Makes and starts the cluster (a former one in the folder is removed first).
  bool Start() const {
    std::vector<std::string> argv = {testsupport::SourcePath("tools/pgcluster.sh"), "start", m_folder};
    if (const char* shared = std::getenv("QM_TEST_PGCLUSTER"); shared && *shared) argv.push_back(shared);
    return testsupport::RunProgram(argv).Succeeded();
  }
  bool Stop() const { return testsupport::RunProgram({testsupport::SourcePath("tools/pgcluster.sh"), "stop", m_folder}).Succeeded(); }
  const std::string& Folder() const { return m_folder; }
  std::string Password() const {
    std::ifstream in(m_folder + "/password");
    std::string password;
    std::getline(in, password);
    return password;
  }

 private:
  std::string m_folder;
};

// The accounts of a computer on which anna (1001) alone runs the process (testsupport/identity.h). Tests
// override what they need.
using LoneUser = testsupport::LoneUser;

// The share ("SRV01\ClinicShare") as a folder of this computer in the platform's share table; an empty
// folder takes the share out.
inline void MapShare(const std::string& share, const std::string& folder) {
  HKEY table = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, platform::kShareTableKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &table,
                           nullptr),
            ERROR_SUCCESS);
  if (folder.empty())
    RegDeleteValue(table, share.c_str());
  else
    RegSetValueEx(table, share.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                  static_cast<DWORD>(folder.size() + 1));
  RegCloseKey(table);
}

class CatalogueTest : public ::testing::Test {
 protected:
  // What the test made on the cluster goes after the test's own objects (its connections among them).
  ~CatalogueTest() override {
    DropOwnDatabasesAndLogins();
    if (m_noWait) platform::SetClock(nullptr);
  }
  void SetUp() override {
    platform::SetSystemInfo(&m_computer);
    std::filesystem::create_directories(m_temp / "machine");
    std::filesystem::create_directories(m_temp / "config/quilmara");
    CreateDirectory(KvtGetUserPath(), nullptr);
    DeleteFile(KvDBaseIniPath());
  }
  void TearDown() override {
    DeleteFile(KvDBaseIniPath());
    platform::SetSystemInfo(nullptr);
  }
  // For the rest of the test, a row lock that another session holds is refused without waiting out the
  // two seconds' time-out on the embedded catalogue (the clock moves on by the time instead). The server's
  // time-out runs on the server and is waited out there. Not for a test that waits for a lock to come free.
  void RefusedLocksAtOnce() {
    m_noWait = std::make_unique<testsupport::NoWaitClock>();
    platform::SetClock(m_noWait.get());
  }

  std::string Profile() const { return m_temp / "machine/DataSources.ini"; }
  std::string Logins() const { return m_temp / "config/quilmara/CatalogueLogins"; }
  std::string MachineLogins() const { return m_temp / "machine/CatalogueLogins"; }
  void WriteProfile(const std::string& text) const { testsupport::WriteBytes(Profile(), text); }
  // "CatalogueLogins" with the given lines under [Logins] and the file's mode.
  void WriteLogins(const std::string& lines, std::filesystem::perms mode = std::filesystem::perms::owner_read |
                                                                          std::filesystem::perms::owner_write) const {
    testsupport::WriteBytes(Logins(), "[Logins]\n" + lines);
    std::filesystem::permissions(Logins(), mode);
  }
  // The computer's "CatalogueLogins" with the given lines under [Logins], as the installation writes it.
  void WriteMachineLogins(const std::string& lines,
                          std::filesystem::perms mode = std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write |
                                                        std::filesystem::perms::group_read) const {
    testsupport::WriteBytes(MachineLogins(), "[Logins]\n" + lines);
    std::filesystem::permissions(MachineLogins(), mode);
  }
  static void WriteKvDBase(LPCSTR section, LPCSTR key, LPCSTR value) {
    WritePrivateProfileString(section, key, value, KvDBaseIniPath());
  }
  static CString ReadKvDBase(LPCSTR section, LPCSTR key) { return ReadKvDBaseIni(section, key); }
  // The process's catalogue names and rights objects as at start (the rights cache removed), for the next
  // catalogue object.
  static void Fresh() { ForgetCatalogueState(); }
  // The workstation's catalogue in "KvDBase.Ini", which the next catalogue object opens by default.
  static void UseWorkstationCatalogue(LPCSTR connect, LPCSTR trueServer) {
    WriteKvDBase("Database", "DbConnectStr", connect);
    WriteKvDBase("Database", "DbTrueServerName", trueServer);
    Fresh();
  }
  static std::string KvDBaseText() {
    std::string native;
    platform::NativePath(KvDBaseIniPath(), &native);
    return testsupport::ReadBytes(native);
  }

  // The cluster as the profile's section "EEGSRV", with the computer's server login setting as installed;
  // false (the test is skipped) without a cluster.
  bool UseCluster() { return UseCluster(ClusterDir()); }
  // A cluster of the test's own (OwnCluster, started) in place of the shared one.
  bool UseCluster(const std::string& cluster) {
    m_cluster = cluster;
    if (m_cluster.empty()) return false;
    WriteProfile("[EEGSRV]\nProvider=PostgreSQL\nHost=" + m_cluster + "\n");
    WriteMachineLogins(std::string("ServerLogin=") + kInstalledServerPassword + "\n");
    return true;
  }
  // The test's own name for a database on the cluster: the given name with the mark of the test's process.
  // The database (made by the test or by the code under test) and its catalogue login are dropped when the
  // test ends.
  std::string Own(const std::string& database) {
    const std::string name = testsupport::PrivateSurroundings::OwnName(database);
    if (std::find(m_ownDatabases.begin(), m_ownDatabases.end(), name) == m_ownDatabases.end())
      m_ownDatabases.push_back(name);
    return name;
  }
  // The password of the cluster's administrator "catalogue".
  std::string ClusterPassword() const {
    std::ifstream in(m_cluster + "/password");
    std::string password;
    std::getline(in, password);
    return password;
  }
  // A login role with a password (and the server's roles to grant it), made when missing: a catalogue login
  // of one of the test's own databases, or the server login. Logins are the whole cluster's, and two
  // sessions that change one role at once make one of them fail, so changes take turns (a lock file in the
  // cluster's folder).
  void MakeLogin(const std::string& role, const std::string& password, const std::string& grants = "") {
    const testsupport::ExclusiveFileLock turn(m_cluster + "/logins.lock");
    RunAsAdmin(m_cluster, "postgres", LoginStatement(role, password, grants));
  }
  // The server login with the installation's password (or another) and the server's roles, as the servers that
  // hold catalogues are prepared.
  void MakeServerLogin(const std::string& password = kInstalledServerPassword) {
    MakeLogin(kServerLogin, password, ServerLoginGrants());
  }
  // The server login (as MakeServerLogin), the databases made anew (as MakeDatabase), and then the
  // statements run in the last of them, all in one run of the client.
  void MakeServerLoginAndDatabases(const std::vector<std::string>& databases, const std::string& inTheLast = "") {
    std::vector<std::string> sql = {LoginStatement(kServerLogin, kInstalledServerPassword, ServerLoginGrants())};
    for (const std::string& name : databases) {
      const std::vector<std::string> make = DatabaseStatements(name);
      sql.insert(sql.end(), make.begin(), make.end());
    }
    if (!inTheLast.empty() && !databases.empty()) sql.insert(sql.end(), {ConnectTo(databases.back()), inTheLast});
    const testsupport::ExclusiveFileLock turn(m_cluster + "/logins.lock");
    RunAsAdmin(m_cluster, "postgres", sql);
  }
  // The catalogue login "Korvanta _ <database>" of a database on the cluster "EEGSRV", with the password the
  // catalogue derives for it.
  void MakeCatalogueLogin(const std::string& database, const std::string& grants = "") {
    MakeLogin("Korvanta _ " + database,
              static_cast<LPCSTR>(CPermissions::GetDbPassword(("EEGSRV$" + database).c_str())), grants);
  }
  // A database made anew (its connections ended), owned by the owner role when one is given: one of the
  // test's own (Own). The files of the small template are copied, which takes a third of the time of
  // writing them through the log, the server's default.
  void MakeDatabase(const std::string& name, const std::string& owner = "") {
    RunAsAdmin(m_cluster, "postgres", DatabaseStatements(name, owner));
  }

  // A catalogue for a test that runs on either engine: on "PostgreSQL" a fresh database of that name on the
  // cluster (false without a cluster: the test is skipped), else the embedded catalogue in a folder of the
  // test. OpenEngineCatalogue then opens a connection (a session of its own) to it.
  bool PrepareEngineCatalogue(const std::string& engine, const std::string& database) {
    m_engineDatabase.clear();
    if (engine != "PostgreSQL") {
      std::filesystem::create_directories(m_temp / "cat");
      WriteProfile("[(local)]\nFolders=" + (m_temp / "cat") + "\n");
      return true;
    }
    if (!UseCluster()) return false;
    m_engineDatabase = Own(database);
    MakeDatabase(m_engineDatabase);
    m_enginePassword = ClusterPassword();
    return true;
  }
  template <class Database>
  int OpenEngineCatalogue(Database& db) const {
    if (m_engineDatabase.empty()) return db.Open("Catalog", "(local)", "PC7", "sqloledb", "", "");
    return db.Open(m_engineDatabase.c_str(), "EEGSRV", "EEGSRV", "sqloledb", "catalogue", m_enginePassword.c_str());
  }

  // Message boxes answered by the test driver, and the machine's shared folder in which object ids are made.
  void UseMessagesAndObjectIds() {
    uitest::StartToolkit();
    uitest::TakeMessageBoxes();
    std::filesystem::create_directories(m_temp / "global");
    std::filesystem::permissions(m_temp / "global", std::filesystem::perms(02770));
    m_global = std::make_unique<testsupport::ScopedVariable>("QUILMARA_GLOBAL_DIR", m_temp / "global");
  }

  testsupport::TempFolder m_temp{"archivist"};
  std::unique_ptr<testsupport::NoWaitClock> m_noWait;
  std::unique_ptr<testsupport::ScopedVariable> m_global;
  std::vector<std::string> m_ownDatabases;
  std::string m_engineDatabase;
  std::string m_enginePassword;
  testsupport::ScopedVariable m_machine{"QUILMARA_MACHINE_DIR", m_temp / "machine"};
  testsupport::ScopedVariable m_config{"XDG_CONFIG_HOME", m_temp / "config"};
  NamedComputer m_computer;
  std::string m_cluster;

 private:
  static std::string ServerLoginGrants() { return "pg_read_all_data, pg_read_all_settings"; }
  static std::string LoginStatement(const std::string& role, const std::string& password, const std::string& grants) {
    return "DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '" + role + "') THEN CREATE ROLE \"" +
           role + "\"; END IF; END$$; ALTER ROLE \"" + role + "\" LOGIN PASSWORD '" + password + "'" +
           (grants.empty() ? "" : "; GRANT " + grants + " TO \"" + role + "\"");
  }
  static std::vector<std::string> DatabaseStatements(const std::string& name, const std::string& owner = "") {
    return {"DROP DATABASE IF EXISTS \"" + name + "\" WITH (FORCE)",
            "CREATE DATABASE \"" + name + "\" STRATEGY FILE_COPY" + (owner.empty() ? "" : " OWNER \"" + owner + "\"")};
  }
  void DropOwnDatabasesAndLogins() {
    if (m_cluster.empty() || m_ownDatabases.empty()) return;
    std::vector<std::string> drops;
    for (const std::string& name : m_ownDatabases)
      drops.push_back("DROP DATABASE IF EXISTS \"" + name + "\" WITH (FORCE)");
    for (const std::string& name : m_ownDatabases) drops.push_back("DROP ROLE IF EXISTS \"Korvanta _ " + name + "\"");
    // An own cluster that is already gone takes everything with it.
    if (std::filesystem::exists(m_cluster + "/password")) RunAsAdmin(m_cluster, "postgres", drops);
  }
};

// A test run on each engine ("SQLite", "PostgreSQL") over m_db, open on a fresh catalogue database of the
// given name, with messages and object ids (skipped on PostgreSQL without a cluster). Failed preconditions
// are counted.
class EngineTest : public CatalogueTest, public ::testing::WithParamInterface<const char*> {
 protected:
  explicit EngineTest(const char* database) : m_database(database) {}
  void SetUp() override {
    CatalogueTest::SetUp();
    UseMessagesAndObjectIds();
    if (!PrepareEngineCatalogue(GetParam(), m_database)) GTEST_SKIP() << "no PostgreSQL test cluster";
    ASSERT_EQ(OpenEngineCatalogue(m_db), 1);
  }
  void TearDown() override {
    if (m_rights) {
      m_rights->Close();
      m_rights.reset();
      CPermissions::ResetProcessState();
      CKorvantaDatabase::ResetProcessState();
      DeleteFile(CPermissions::RightsCachePath());
      DeleteFile(CPermissions::GroupCachePath());
      platform::SetIdentityProvider(nullptr);
    }
    CatalogueTest::TearDown();
  }
  // Whether a derived SetUp may go on.
  bool Ready() const { return !IsSkipped() && !HasFatalFailure(); }
  // The catalogue's tables, for a derived SetUp (after Ready).
  void CreateTables() { catalogue::CreateCatalogueTables(m_db.GetDbConnection()); }
  bool OnPostgreSQL() const { return std::string(GetParam()) == "PostgreSQL"; }
  // The text of one column of the table's only row (or of the row of the id), read by a plain set.
  CString Stored(LPCSTR table, LPCSTR column, LPCSTR id = nullptr) {
    CAdoRecordSet set(&m_db);
    if (id) set.SetFilter("[DbObjId] = ?", {Ado::Value(id)});
    EXPECT_EQ(set.OpenSet(CString("SELECT * FROM ") + table, nullptr), 1);
    EXPECT_FALSE(set.IsEOF()) << table;
    return set.IsEOF() ? CString() : set.GetFieldAt(column);
  }
  // The texts of the audit log's actions, in the order of the rows.
  std::vector<std::string> AuditTexts() {
    CAdoRecordSet set(&m_db);
    std::vector<std::string> texts;
    EXPECT_EQ(set.OpenSet("SELECT DbAction FROM LOG", nullptr), 1);
    for (; !set.IsEOF(); set.MoveNext()) texts.push_back(set.GetFieldAt("DbAction").GetString());
    return texts;
  }
  LONG Rows(LPCSTR table) {
    CAdoRecordSet set(&m_db);
    EXPECT_EQ(set.OpenSet(CString("SELECT * FROM ") + table, nullptr), 1);
    return set.GetRecordCount();
  }

  // Makes the server refuse every row of the event ("INSERT", "UPDATE" or "DELETE") on the table.
  void RefuseOn(const std::string& event, const std::string& table) {
    if (!OnPostgreSQL()) {
      m_db.Execute(("CREATE TRIGGER Refuse" + event + table + " BEFORE " + event + " ON " + table +
                    " BEGIN SELECT RAISE(ABORT, 'refused'); END")
                       .c_str());
      return;
    }
    std::string lower = table;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_TRUE(RunAsAdmin(m_cluster, m_engineDatabase,
                           "CREATE OR REPLACE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RAISE "
                           "EXCEPTION 'refused'; END$$; CREATE TRIGGER refuse_" +
                               event + "_" + lower + " BEFORE " + event + " ON " + lower +
                               " FOR EACH ROW EXECUTE FUNCTION refuse()"));
  }

  // A catalogue object on the same catalogue with a rights object of the security mode (the catalogue's
  // DatabaseInfo row is made here): 0 free access (every action allowed), 1 by groups (the process's user,
  // anna, in no group, has no action allowed). It is the workstation's catalogue in "KvDBase.Ini"; all of it
  // is undone at TearDown.
  CKorvantaDatabase& WithRights(int securityMode) {
    // A second call replaces the first: its row, its object and the rights it cached.
    m_rights.reset();
    DeleteFile(CPermissions::RightsCachePath());
    DeleteFile(CPermissions::GroupCachePath());
    m_db.Execute("DELETE FROM DatabaseInfo");
    m_db.Execute("INSERT INTO DatabaseInfo (DbObjId, SecurityMode, DomainName) VALUES ('DB1', ?, '')", 0,
                 {Ado::Value(CString(securityMode ? "1" : "0"))});
    if (OnPostgreSQL()) {
      // The rights model reads the catalogue with the catalogue's own login.
      const std::string connect = "EEGSRV$" + m_engineDatabase;
      MakeCatalogueLogin(m_engineDatabase, "catalogue");
      WriteKvDBase("Database", "DbConnectStr", connect.c_str());
      WriteKvDBase("Database", "DbTrueServerName", "EEGSRV");
    } else {
      WriteKvDBase("Database", "DbConnectStr", "(local)$Catalog");
      WriteKvDBase("Database", "DbTrueServerName", "PC7");
    }
    platform::SetIdentityProvider(&m_user);
    CPermissions::ResetProcessState();
    CKorvantaDatabase::ResetProcessState();
    m_rights = std::make_unique<CKorvantaDatabase>();
    EXPECT_TRUE(m_rights->GetPermissionObj());
    EXPECT_EQ(OpenEngineCatalogue(*m_rights), 1);
    return *m_rights;
  }

  CKorvantaDatabase m_db;
  ReportCounter m_reports;
  LoneUser m_user;
  std::unique_ptr<CKorvantaDatabase> m_rights;

 private:
  std::string m_database;
};

inline std::string EngineName(const ::testing::TestParamInfo<const char*>& info) { return info.param; }

#define CATTEST_ENGINES(suite) \
  INSTANTIATE_TEST_SUITE_P(Engines, suite, ::testing::Values("SQLite", "PostgreSQL"), cattest::EngineName)

}  // namespace cattest
