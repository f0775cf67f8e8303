// The surroundings of the report tests: an empty catalogue on either engine that is also the catalogue in
// use, so that reports read from it load their contents through a connection of their own with the
// catalogue login (made on the cluster), and a second catalogue object m_cat that has a rights object, so
// that it writes the audit log.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/records/filereport.h"
#include "archivist/catalog/rights/permissions.h"
#include "archivist/catalog/schema/catalogschema.h"
#include "archivist/testsupport/catalogtest.h"

namespace reporttest {

using Bytes = std::vector<unsigned char>;

class ReportTest : public cattest::EngineTest {
 protected:
  explicit ReportTest(const char* database) : EngineTest(database) {}
  void SetUp() override {
    EngineTest::SetUp();
    if (!Ready()) return;
    ASSERT_EQ(catalogue::CreateEmptyCatalogue(m_db), 1);
    const std::string server = OnPostgreSQL() ? "EEGSRV" : "(local)";
    const std::string database = OnPostgreSQL() ? m_engineDatabase : "Catalog";
    if (OnPostgreSQL()) MakeCatalogueLogin(database, "catalogue");
    WriteKvDBase("Database", "DbConnectStr", (server + "$" + database).c_str());
    WriteKvDBase("Database", "DbTrueServerName", OnPostgreSQL() ? "EEGSRV" : "PC7");
    Fresh();
    m_cat = std::make_unique<CKorvantaDatabase>();
    ASSERT_EQ(OpenEngineCatalogue(*m_cat), 1);
  }
  void TearDown() override {
    m_cat.reset();
    Fresh();
    CatalogueTest::TearDown();
  }
  static void Fresh() {
    CPermissions::ResetProcessState();
    CKorvantaDatabase::ResetProcessState();
  }

  // Adds the report as a new row through m_cat; its id.
  std::string Add(CFileReport& report) {
    CFileReportSet set(m_cat.get());
    EXPECT_EQ(set.OpenSet(), 1);
    set.AddNew();
    EXPECT_EQ(set.Update(&report), 1);
    set.Close();
    return report.GetDbObjId();
  }
  // A FileInfo row with the description; its id.
  std::string AddFile(const char* description) {
    CFileInfo file;
    file.SetFileDescription(description);
    CFileInfoSet set(m_cat.get());
    EXPECT_EQ(set.OpenSet(), 1);
    set.AddNew();
    EXPECT_EQ(set.Update(&file), 1);
    set.Close();
    return file.GetDbObjId();
  }
  // The stored "ReportContents" of the row; `null` tells a NULL value.
  Bytes StoredContents(const std::string& id, bool* null = nullptr) {
    auto rows = m_db.GetDbConnection().Execute("SELECT ReportContents FROM FileReport WHERE DbObjId = ?", nullptr,
                                               Ado::adCmdText, {Ado::Value(id.c_str())});
    EXPECT_FALSE(rows->IsEOF()) << id;
    if (rows->IsEOF()) return {};
    const Ado::Value value = rows->GetField(0).GetValue();
    if (null) *null = value.IsNullOrEmpty();
    return value.AsBytes();
  }
  void PutContents(const std::string& id, const Bytes& bytes) {
    m_db.Execute("UPDATE FileReport SET ReportContents = ? WHERE DbObjId = ?", 0,
                 {Ado::Value(std::vector<BYTE>(bytes.begin(), bytes.end())), Ado::Value(id.c_str())});
  }
  // A record of the row read through a set, contents not loaded.
  std::unique_ptr<CFileReport> Read(const std::string& id) {
    CFileReportSet set(m_cat.get());
    set.SetFilter("[DbObjId] = ?", {Ado::Value(id.c_str())});
    EXPECT_EQ(set.OpenSet(), 1);
    auto report = std::make_unique<CFileReport>();
    set.Retrieve(report.get());
    set.Close();
    return report;
  }
  std::vector<std::string> LogActions() {
    std::vector<std::string> actions;
    auto rows = m_db.GetDbConnection().Execute("SELECT DbAction FROM LOG", nullptr, Ado::adCmdText, {});
    for (; !rows->IsEOF(); rows->MoveNext()) actions.push_back(std::string(rows->GetField(0).GetValue().AsText()));
    return actions;
  }

  std::unique_ptr<CKorvantaDatabase> m_cat;
};

}  // namespace reporttest
