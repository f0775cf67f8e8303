// A fixture that gives each test a fresh catalogue on one engine: a file in a new temporary folder for
// SQLite, a new database in the test cluster for PostgreSQL (skipped when no cluster is configured).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/data/catalog.h"
#include "platform/data/command.h"
#include "platform/data/recordset.h"
#include "platform/data/testsupport/clusteradmin.h"
#include "testsupport/tempfolder.h"

namespace dbtest {

inline std::string ClusterDir() {
  const char* dir = std::getenv("QM_TEST_PGCLUSTER");
  if (!dir || !*dir || !std::filesystem::exists(std::string(dir) + "/password")) return {};
  return dir;
}

inline CString PgConnectionString(const std::string& cluster, const std::string& database,
                                  const std::string& passwordFile = {}) {
  return CString(("Provider=PostgreSQL;Data Source=" + cluster + ";Initial Catalog=" + database +
                  ";User Id=catalogue;Password File=" + (passwordFile.empty() ? cluster + "/password" : passwordFile))
                     .c_str());
}

class EngineTest : public ::testing::TestWithParam<std::string> {
 protected:
  bool Pg() const { return GetParam() == "PostgreSQL"; }

  void SetUp() override {
    if (Pg()) {
      m_cluster = ClusterDir();
      if (m_cluster.empty()) GTEST_SKIP() << "no PostgreSQL test cluster configured (QM_TEST_PGCLUSTER)";
      static int counter = 0;
      m_database = "t" + std::to_string(getpid()) + "_" + std::to_string(++counter);
      Admin("CREATE DATABASE " + m_database);
    }
  }

  void TearDown() override {
    if (!m_database.empty()) Admin("DROP DATABASE IF EXISTS " + m_database + " WITH (FORCE)");
  }

  // A statement on the cluster's "postgres" database as its administrator, over the session the test process
  // keeps there.
  void Admin(const std::string& statement) const {
    std::ifstream in(m_cluster + "/password");
    std::string password, errors;
    std::getline(in, password);
    ASSERT_TRUE(pgtest::RunAsAdministrator(m_cluster, password, "postgres", {statement}, &errors))
        << statement << ": " << errors;
  }

  CString ConnectionString() const {
    if (Pg()) return PgConnectionString(m_cluster, m_database);
    return CString(("Provider=SQLite;Data Source=" + m_temp + "/catalogue.db").c_str());
  }

  Ado::Connection Open() const {
    Ado::Connection c;
    c.Open(ConnectionString());
    return c;
  }

  // Items(Id auto-increment key, Name NVARCHAR(50), Score INTEGER, Data long binary) with five rows.
  static void MakeItems(Ado::Connection& c) {
    Ado::Catalog catalog(c);
    catalog.CreateTable("Items",
                        {{"Id", Ado::adInteger, 0, false, true, ""},
                         {"Name", Ado::adVarWChar, 50, true, false, ""},
                         {"Score", Ado::adInteger, 0, true, false, "0"},
                         {"Data", Ado::adLongVarBinary, 0, true, false, ""}},
                        {"Id"});
    const char* names[] = {"Anna", "Berta", "Carl", "Dora", "Emil"};
    const int scores[] = {30, 10, 50, 20, 40};
    for (int i = 0; i < 5; ++i)
      c.Execute("INSERT INTO [Items] ([Name], [Score]) VALUES (?, ?)", nullptr, Ado::adExecuteNoRecords,
                {Ado::Value(names[i]), Ado::Value(scores[i])});
  }

  testsupport::TempFolder m_folder{"qmdata"};
  std::string m_temp = m_folder.path();
  std::string m_cluster;
  std::string m_database;
};

inline std::vector<std::string> Names(Ado::Recordset& set) {
  std::vector<std::string> names;
  if (set.GetRecordCount() == 0) return names;
  for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) names.push_back(set.GetCollect("Name").AsText().str());
  return names;
}

}  // namespace dbtest
