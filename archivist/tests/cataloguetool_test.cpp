// The catalogue tool, run as an installation runs it, on the embedded engine and on the PostgreSQL test
// cluster: the catalogue it makes is listed among the server's catalogues, opens with the catalogue login
// and holds its DatabaseInfo row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archivist/catalog/ado/dbsourceinfo.h"
#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/databaseinfo.h"
#include "archivist/catalog/records/patient.h"
#include "archivist/testsupport/catalogtest.h"
#include "testsupport/buildtree.h"

namespace {

class CatalogueTool : public cattest::CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    UseMessagesAndObjectIds();
  }
  int Run(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{testsupport::BuildProgram("catalogue")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    m_errors.clear();
    const testsupport::ChildEnd end = testsupport::RunProgram(argv, nullptr, &m_errors);
    EXPECT_TRUE(end.exited) << m_errors;
    return end.status;
  }
  bool Listed(const char* server, const char* database) {
    CDbSourceInfo info;
    CString name = server;
    CStringArray databases;
    EXPECT_EQ(info.QueryDatabases(name, databases, 0), 1);
    for (INT_PTR i = 0; i < databases.GetSize(); ++i)
      if (databases[i] == database) return true;
    return false;
  }
  // The DatabaseInfo row of the open catalogue, and that its login may write a patient.
  void ExpectEmptyCatalogue(CKorvantaDatabase& db) {
    CDatabaseInfoSet info(&db);
    ASSERT_EQ(info.OpenSet(), 1);
    EXPECT_EQ(info.DbGetCount(0), 1u);
    CDatabaseInfo row;
    info.Retrieve(&row);
    EXPECT_EQ(row.GetVersion(), 41u);
    EXPECT_EQ(row.GetSecurityMode(), 0u);
    CPatientSet patients(&db);
    ASSERT_EQ(patients.OpenSet(), 1);
    EXPECT_EQ(patients.DbGetCount(0), 0u);
    CPatient patient;
    patient.SetLastName("Erster");
    ASSERT_EQ(patients.AddNew(), 1);
    EXPECT_EQ(patients.Update(&patient), 1);
  }

  std::string m_errors;
};

TEST_F(CatalogueTool, EmbeddedCatalogue) {
  std::filesystem::create_directories(m_temp / "cat");
  WriteProfile("[(local)]\nFolders=" + (m_temp / "cat") + "\n");
  EXPECT_EQ(Run({"create", "(local)", "Clinic"}), 0) << m_errors;
  EXPECT_TRUE(Listed("(local)", "Clinic"));
  CKorvantaDatabase db;
  ASSERT_EQ(db.Open("Clinic", "(local)", "PC7", "sqloledb", "", ""), 1);
  ExpectEmptyCatalogue(db);
  db.CAdoDatabase::Close();

  // A catalogue is never made over another.
  EXPECT_EQ(Run({"create", "(local)", "Clinic"}), 1);
  EXPECT_NE(m_errors.find("already holds tables"), std::string::npos) << m_errors;
  ASSERT_EQ(db.Open("Clinic", "(local)", "PC7", "sqloledb", "", ""), 1);
  CPatientSet patients(&db);
  ASSERT_EQ(patients.OpenSet(), 1);
  EXPECT_EQ(patients.DbGetCount(0), 1u);

  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"create", "(local)"}, {"make", "(local)", "X"}, {"create", "(local)", "X", "--x"}})
    EXPECT_EQ(Run(bad), 2);
  EXPECT_EQ(Run({"create", "NOSUCH", "X"}), 1);
  EXPECT_EQ(Run({"create", "(local)", "../Elsewhere"}), 1);
  EXPECT_FALSE(std::filesystem::exists(m_temp / "Elsewhere.db"));
}

TEST_F(CatalogueTool, ServerCatalogueWithItsLogin) {
  if (!UseCluster()) GTEST_SKIP() << "no PostgreSQL test cluster";
  WriteProfile("[EEGSRV]\nProvider=PostgreSQL\nHost=" + m_cluster + "\nUser=catalogue\nPasswordFile=" + m_cluster +
               "/password\n");
  MakeServerLogin();
  const std::string derived = Own("qm_tool_derived"), setting = Own("qm_tool_setting");
  struct Case {
    std::string database;
    std::string loginSetting;  // the CatalogueLogins line, or none: the derived password
  } cases[] = {{derived, ""}, {setting, "EEGSRV$" + setting + "=Geheim-7'\"x\n"}};
  for (const Case& c : cases) {
    cattest::RunAsAdmin(m_cluster, "postgres", "DROP DATABASE IF EXISTS \"" + c.database + "\" WITH (FORCE)");
    if (!c.loginSetting.empty()) WriteLogins(c.loginSetting);
    EXPECT_EQ(Run({"create", "EEGSRV", c.database}), 0) << m_errors;
    EXPECT_TRUE(Listed("EEGSRV", c.database.c_str())) << c.database;
    CKorvantaDatabase db;
    ASSERT_EQ(db.Open(c.database.c_str(), "EEGSRV", "EEGSRV", "sqloledb", "", ""), 1) << c.database;
    ExpectEmptyCatalogue(db);
    EXPECT_EQ(m_errors.find("Geheim"), std::string::npos);
  }
  // The login keeps the password the catalogue was made with: another setting does not open it.
  WriteLogins("EEGSRV$" + setting + "=Anders-8\n");
  CKorvantaDatabase db;
  EXPECT_EQ(db.Open(setting.c_str(), "EEGSRV", "EEGSRV", "sqloledb", "", ""), 0);

  EXPECT_EQ(Run({"create", "EEGSRV", "Qm-Tool"}), 1);
  EXPECT_NE(m_errors.find("lower-case"), std::string::npos) << m_errors;
  EXPECT_EQ(Run({"create", "EEGSRV", derived}), 1) << "the catalogue is there";
}

}  // namespace
