// Behaviour that only a server shows: log-in refusals, a server that stops under an open connection, and the
// discovery of servers and databases.
#include <sys/stat.h>

#include <fstream>

#include "dbtest.h"
#include "platform/data/datasources.h"
#include "testsupport/buildtree.h"
#include "testsupport/tempfolder.h"
#include "testsupport/childprocess.h"
#include "platform/data/testsupport/clusteradmin.h"

using namespace Ado;

namespace {

HRESULT OpenCode(const CString& description) {
  try {
    Connection c;
    c.Open(description);
  } catch (const ComError& e) {
    return e.Error();
  }
  return 0;
}

void WriteFile(const std::string& path, const std::string& text, mode_t mode) {
  std::ofstream(path) << text;
  chmod(path.c_str(), mode);
}

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_cluster = dbtest::ClusterDir();
    if (m_cluster.empty()) GTEST_SKIP() << "no PostgreSQL test cluster configured (QM_TEST_PGCLUSTER)";
  }
  testsupport::TempFolder m_folder{"qmdata"};
  std::string m_cluster, m_temp = m_folder.path();
};

}  // namespace

TEST_F(ServerTest, LoginIsRefusedWithoutTheRightSecret) {
  WriteFile(m_temp + "/wrong", "not-the-password\n", 0600);
  WriteFile(m_temp + "/open", "whatever\n", 0644);
  struct Case {
    std::string passwordFile;
    HRESULT code;
  } cases[] = {
      {m_cluster + "/password", 0},
      {m_temp + "/wrong", kLoginRefused},
      {m_temp + "/open", kLoginRefused},  // readable by others: not used at all
      {m_temp + "/missing", kLoginRefused},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OpenCode(dbtest::PgConnectionString(m_cluster, "postgres", c.passwordFile)), c.code) << c.passwordFile;

  // The catalogue's own provider names reach the server; an unknown provider reaches nothing.
  CString described = dbtest::PgConnectionString(m_cluster, "postgres");
  struct ProviderCase {
    const char* provider;
    HRESULT code;
  } providers[] = {{"SQLOLEDB.1", 0}, {"sqloledb", 0}, {"Oracle", kEFail}};
  for (const ProviderCase& p : providers) {
    CString text = described;
    text.Replace("Provider=PostgreSQL", CString("Provider=") + p.provider);
    EXPECT_EQ(OpenCode(text), p.code) << p.provider;
  }

  Connection c;
  try {
    c.Open(dbtest::PgConnectionString(m_cluster, "postgres", m_temp + "/wrong"));
  } catch (const ComError&) {
  }
  ASSERT_FALSE(c.GetErrors().empty());
  EXPECT_EQ(c.GetErrors()[0].number, kLoginRefused);
  EXPECT_EQ(c.GetErrors()[0].description.Find("not-the-password"), -1);
  c.Open(dbtest::PgConnectionString(m_cluster, "postgres"));
  EXPECT_EQ(c.GetConnectionString().Find("password\""), -1);
  EXPECT_NE(c.GetConnectionString().Find("Password File="), -1);
}

// Takes seconds: a server of its own started and stopped under the connection, the stop being what is tested.
TEST_F(ServerTest, ServerStoppedUnderAConnectionGivesTheBrokenLinkCodeOnce) {
  // A private cluster, so that stopping it disturbs no other test: a copy of the shared one's fresh state.
  std::string cluster = m_temp + "/cluster";
  chmod(m_temp.c_str(), 0711);  // the server's user must reach its folder
  ASSERT_TRUE(testsupport::RunProgram({testsupport::SourcePath("tools/pgcluster.sh"), "start", cluster, m_cluster})
                  .Succeeded());
  Connection c;
  c.Open(dbtest::PgConnectionString(cluster, "postgres"));
  Recordset set;
  set.Open("SELECT 1 AS one", &c, adOpenStatic, adLockReadOnly, adCmdText);
  ASSERT_TRUE(testsupport::RunProgram({testsupport::SourcePath("tools/pgcluster.sh"), "stop", cluster}).Succeeded());
  HRESULT first = 0, second = 0;
  try {
    c.Execute("SELECT 1", nullptr, adExecuteNoRecords);
  } catch (const ComError& e) {
    first = e.Error();
  }
  try {
    c.Execute("SELECT 1", nullptr, adExecuteNoRecords);
  } catch (const ComError& e) {
    second = e.Error();
  }
  EXPECT_EQ(first, kConnectionBroken);
  EXPECT_EQ(second, kEFail);
  EXPECT_EQ(c.GetState(), adStateClosed);
  EXPECT_EQ(set.GetCollect("one").AsInt(), 1) << "rows already fetched stay readable";
}

TEST_F(ServerTest, DataSourcesListServersAndTheirDatabases) {
  std::string folder = m_temp + "/catalogues";
  std::filesystem::create_directory(folder);
  for (const char* name : {"b.db", "a.db", "notes.txt"}) std::ofstream(folder + "/" + name) << "";
  std::string profile = m_temp + "/sources.ini";
  std::ofstream(profile) << "[Ward network]\nProvider=PostgreSQL\nHost=" << m_cluster
                         << "\nUser=catalogue\nPasswordFile=" << m_cluster << "/password\n"
                         << "[This computer]\nProvider=SQLite\nFolders=" << folder << ";" << m_temp << "/none\n";
  auto sources = QueryDataSources(profile.c_str());
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].name, "Ward network");
  EXPECT_EQ(sources[1].folders.size(), 2u);

  auto files = QueryDatabases(sources[1]);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], CString((folder + "/a.db").c_str()));

  auto databases = QueryDatabases(sources[0]);
  EXPECT_NE(std::find(databases.begin(), databases.end(), CString("postgres")), databases.end());
  EXPECT_TRUE(QueryDataSources((m_temp + "/missing.ini").c_str()).empty());
}

// The data source's SSL settings reach the connection: an unknown mode is refused by name. The test cluster
// listens on its Unix-domain socket only, where the client library does not use SSL (nor asks for it), so
// "require" connects there; over the network it would refuse a server without SSL.
TEST_F(ServerTest, TheDataSourcesSslModeReachesTheConnection) {
  std::string profile = m_temp + "/sources.ini";
  const auto sourceWith = [&](const std::string& lines) {
    std::ofstream(profile) << "[Ward network]\nProvider=PostgreSQL\nHost=" << m_cluster
                           << "\nUser=catalogue\nPasswordFile=" << m_cluster << "/password\n" << lines;
    auto sources = QueryDataSources(profile.c_str());
    EXPECT_EQ(sources.size(), 1u);
    return sources.empty() ? DataSource() : sources[0];
  };
  const DataSource bogus = sourceWith("SslMode=sometimes\nSslRootCert=/etc/ca.pem\n");
  EXPECT_EQ(bogus.sslMode, "sometimes");
  const CString described = DataSourceConnectionString(bogus, "postgres");
  EXPECT_NE(described.Find(";SSL Mode=sometimes;SSL Root Certificate=/etc/ca.pem"), -1) << described;
  Connection refused;
  EXPECT_THROW(refused.Open(described), ComError);
  ASSERT_FALSE(refused.GetErrors().empty());
  EXPECT_NE(refused.GetErrors()[0].description.Find("sslmode"), -1) << refused.GetErrors()[0].description;

  for (const char* mode : {"", "SslMode=require\n", "SslMode=disable\n"}) {
    Connection c;
    EXPECT_NO_THROW(c.Open(DataSourceConnectionString(sourceWith(mode), "postgres"))) << mode;
  }
}

// The tests' administrator session: statements sent as written (a quoted name keeps its case), a run that
// stops at its first failure, and the kept session opened anew once the server has ended it.
TEST_F(ServerTest, AdministratorRunsKeepNamesStopAtAFailureAndOutliveTheirSession) {
  std::string password, errors;
  std::getline(std::ifstream(m_cluster + "/password"), password);
  const std::string role = "Qm Admin " + std::to_string(getpid());
  const std::string count = "SELECT count(*) AS n FROM pg_roles WHERE rolname = '" + role + "'";
  auto roles = [&] {
    Connection c;
    c.Open(dbtest::PgConnectionString(m_cluster, "postgres"));
    return std::string(c.Execute(CString(count.c_str()))->GetCollect("n").AsText().str());
  };

  EXPECT_FALSE(pgtest::RunAsAdministrator(m_cluster, password, "postgres",
                                          {"SELECT 1/0", "CREATE ROLE \"" + role + "\""}, &errors));
  EXPECT_NE(errors.find("division by zero"), std::string::npos) << errors;
  EXPECT_EQ(roles(), "0");

  ASSERT_TRUE(pgtest::RunAsAdministrator(m_cluster, password, "postgres", {"CREATE ROLE \"" + role + "\""}, &errors))
      << errors;
  EXPECT_EQ(roles(), "1");
  // The server ends the kept session (waiting until it is gone); the next run opens another.
  {
    Connection c;
    c.Open(dbtest::PgConnectionString(m_cluster, "postgres"));
    // OFFSET 0 keeps the choice of sessions apart from the call, which would otherwise see every session.
    const std::string terminate = "SELECT count(*) AS n FROM (SELECT pid FROM pg_stat_activity WHERE "
                                  "application_name = '" + pgtest::SessionName() +
                                  "' OFFSET 0) AS s WHERE pg_terminate_backend(s.pid, 10000)";
    EXPECT_EQ(std::string(c.Execute(CString(terminate.c_str()))->GetCollect("n").AsText().str()), "1");
  }
  EXPECT_TRUE(pgtest::RunAsAdministrator(m_cluster, password, "postgres", {"DROP ROLE \"" + role + "\""}, &errors))
      << errors;
  EXPECT_EQ(roles(), "0");
}
