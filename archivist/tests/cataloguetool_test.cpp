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
#include "testsupport/childprocess.h"
#include "testsupport/surroundings.h"
#include "testsupport/tempfolder.h"

namespace {

class CatalogueTool : public cattest::CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    UseMessagesAndObjectIds();
  }
  // As in a remote session, the tool keeps its user root in the test's own data folder.
  int Run(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{testsupport::BuildProgram("catalogue")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    m_errors.clear();
    const testsupport::ChildEnd end =
        testsupport::RunProgram(argv, nullptr, &m_errors, {"SSH_CONNECTION=127.0.0.1 50000 127.0.0.1 22"});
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

// Takes seconds: seven runs of the tool, a process each, as an installation runs it.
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

// The first use of a workstation: a drive letter mapped to a folder, a storage medium of the catalogue on it
// and a recording there registered for its patient; what each refuses. Takes seconds: some twenty runs of
// the tool, a process each.
TEST_F(CatalogueTool, DriveMediumAndRegistration) {
  std::filesystem::create_directories(m_temp / "cat");
  WriteProfile("[(local)]\nFolders=" + (m_temp / "cat") + "\n");
  const std::string f = m_temp / "media_f", g = m_temp / "media_g";
  std::filesystem::create_directories(f + "/ZoroVoz/2026");
  std::filesystem::create_directories(g);
  const std::string templates = testsupport::PrivateSurroundings::Current() / "data" + "/Quilmara/TEMPLATE/";

  // Drives: D to Z, onto a folder given by its full path; a letter keeps the folder it names.
  struct Case {
    std::vector<std::string> arguments;
    int status;
  } drives[] = {{{"drive", "C", f}, 2}, {{"drive", "F", "media_f"}, 1}, {{"drive", "F", f + "/none"}, 1},
                {{"drive", "f", f}, 0}, {{"drive", "F:", f + "/"}, 0}, {{"drive", "F", g}, 1},
                {{"drive", "G", g}, 0}, {{"drive", "F"}, 2}};
  for (const Case& c : drives) EXPECT_EQ(Run(c.arguments), c.status) << c.arguments[1] << " " << m_errors;

  // No medium without a catalogue, and no empty catalogue file made by asking.
  EXPECT_EQ(Run({"medium", "(local)", "Clinic", "F", "Studien"}), 1);
  EXPECT_FALSE(std::filesystem::exists(m_temp / "cat/Clinic.db"));
  ASSERT_EQ(Run({"create", "(local)", "Clinic"}), 0) << m_errors;
  EXPECT_EQ(Run({"medium", "(local)", "Clinic", "H", "Studien"}), 1) << "H: is no folder";
  ASSERT_EQ(Run({"medium", "(local)", "Clinic", "F", "Studien"}), 0) << m_errors;
  EXPECT_NE(testsupport::ReadBytes(f + "/ZoroVoz/Volume.Inf").find("Volume Name=Studien"), std::string::npos);
  EXPECT_NE(testsupport::ReadBytes(templates + "Storage.Ini").find("1=F:"), std::string::npos);
  EXPECT_NE(testsupport::ReadBytes(templates + "KvDBase.Ini").find("DbConnectStr=(local)$Clinic"), std::string::npos);
  // One volume a drive, one volume a name.
  EXPECT_EQ(Run({"medium", "(local)", "Clinic", "F", "Archiv"}), 1);
  EXPECT_NE(m_errors.find("carries a volume already"), std::string::npos) << m_errors;
  EXPECT_EQ(Run({"medium", "(local)", "Clinic", "G", "Studien"}), 1);
  EXPECT_FALSE(std::filesystem::exists(g + "/ZoroVoz/Volume.Inf"));

  // A recording on the medium joins the catalogue with its patient; one on a drive without a medium, or
  // on no drive, does not.
  const std::string onF = f + "/ZoroVoz/2026/night.sig", onG = g + "/other.sig", nowhere = m_temp / "loose.sig";
  for (const std::string& path : {onF, onG, nowhere}) {
    std::string errors;
    ASSERT_TRUE(testsupport::RunProgram({testsupport::BuildProgram("sigtool"), "create", path, "--seconds", "2"}, nullptr,
                                        &errors)
                    .Succeeded())
        << errors;
  }
  EXPECT_EQ(Run({"register", "(local)", "Clinic", onF}), 0) << m_errors;
  EXPECT_EQ(Run({"register", "(local)", "Clinic", onG}), 1);
  EXPECT_EQ(Run({"register", "(local)", "Clinic", nowhere}), 1);
  EXPECT_EQ(Run({"register", "(local)", "Clinic", f + "/ZoroVoz/none.sig"}), 1);
  CKorvantaDatabase db;
  ASSERT_EQ(db.Open("Clinic", "(local)", "PC7", "sqloledb", "", ""), 1);
  CString fileId, patientId;
  EXPECT_EQ(db.GetDbFileId("F:\\ZoroVoz\\2026\\NIGHT.SIG", fileId), 1);
  EXPECT_EQ(db.GetPatientDbObjId("SYN-0001", patientId), 1);
  CPatientSet patients(&db);
  ASSERT_EQ(patients.OpenSet(), 1);
  EXPECT_EQ(patients.DbGetCount(0), 1u);
}

// Takes seconds: each run of the tool makes a catalogue database on the server, which is what is tested.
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
  // Neither database is there before the tool makes it (one run of the client for both).
  std::vector<std::string> drops;
  for (const Case& c : cases) drops.push_back("DROP DATABASE IF EXISTS \"" + c.database + "\" WITH (FORCE)");
  cattest::RunAsAdmin(m_cluster, "postgres", drops);
  for (const Case& c : cases) {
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
