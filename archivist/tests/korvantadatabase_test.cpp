// The catalogue database object on the embedded catalogue and on the PostgreSQL test cluster: opening and
// its refusals, switching catalogues, the multilingual data, the audit log, transactions and the server
// folders.
#include "archivist/catalog/database/korvantadatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "archivist/catalog/ado/dbsourceinfo.h"
#include "archivist/catalog/ado/kvtdbtabledef.h"
#include "archivist/catalog/records/databaseinfo.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/rights/permissions.h"
#include "archivist/catalog/schema/catalogschema.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/testsupport/catalogtest.h"
#include "platform/base/identity.h"
#include "platform/base/paths.h"
#include "platform/base/registry.h"
#include "platform/base/systime.h"
#include "prompter/kvmsgbox.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/remotewindows.h"
#include "testsupport/childprocess.h"
#include "testsupport/raises.h"

namespace {

// The computer's accounts: anna (1001) is in no group of the product, bernd (1002) a reviewer.
class Accounts : public cattest::LoneUser {
 public:
  // Group 5003 stands in the group list, but only bernd's entry in groupsOfUser refers to it. The
  // security mode test rests on this difference between the two users.
  Accounts() {
    users = {{1001, "anna"}, {1002, "bernd"}};
    groups = {{5003, "quilmara-reviewers"}};
    groupsOfUser = {{1002, {5003}}};
  }
  // Refuses share connections unless a share to map on connection is set.
  DWORD ConnectShare(const std::string& remote, const std::string&, const std::string&) override {
    // Recorded before the outcome is decided, so a refused connection counts as an attempt too and
    // an empty list proves that none was made.
    remotes.push_back(remote);
    if (mapShare.empty()) return ERROR_BAD_NET_NAME;
    // The share becomes readable only at this moment, so a test can have it fail first and succeed
    // once the log-on has gone through.
    cattest::MapShare(mapShare, mapFolder);
    return NO_ERROR;
  }
  std::string mapShare, mapFolder;
  std::vector<std::string> remotes;
};

// The message map below refers to this variable, not to a constant, because a registered message
// gets its number at run time. It must be filled before the window is to receive the message.
UINT g_forceRead = 0;

// Counts the messages it receives, so a test can wait for a broadcast by watching the count.
class ForceReadWnd : public CWnd {
 public:
  int received = 0;
  afx_msg LRESULT OnForceRead(WPARAM, LPARAM) {
    ++received;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ForceReadWnd, CWnd)
ON_REGISTERED_MESSAGE(g_forceRead, OnForceRead)
END_MESSAGE_MAP()

class NamedAs : public platform::SystemInfo {
 public:
  // PC7 is also the true server name under which the fixture opens the embedded catalogue. Change
  // it before making the database object that is to see the new name.
  std::string name = "PC7";
  std::string ComputerName() override { return name; }
  std::string DnsHostName() override { return name; }
};

// Gives the time-outs of the connection class to the test.
class TimeoutProbe : public CKorvantaDatabase {
 public:
  // The time-outs are static and outlive an object. INT_MAX takes them back to unset, so that the
  // next object made has to fetch them from the configuration.
  static void Unset() { m_iConTimeout = m_iCmdTimeout = INT_MAX; }
  static int ConTimeout() { return m_iConTimeout; }
  static int CmdTimeout() { return m_iCmdTimeout; }
};

// Gives the schema checks to the test.
class SchemaProbe : public CKorvantaDatabase {
 public:
  using CKorvantaDatabase::AddTableField;
  using CKorvantaDatabase::FindTable;
  using CKorvantaDatabase::FindTableField;
  using CKorvantaDatabase::GetTableFieldList;
};

// The parameter names the engine. SetUp turns it into m_server and m_database, and the helpers
// work from these two, so the test bodies are the same for both engines.
class KorvantaDb : public cattest::CatalogueTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    // The computer name and the accounts are put in place before the first database object is
    // made, since opening looks at both.
    platform::SetSystemInfo(&m_named);
    UseMessagesAndObjectIds();
    platform::SetIdentityProvider(&m_accounts);
    CPermissions::ResetProcessState();
    CKorvantaDatabase::ResetProcessState();
    // The rights cache is a file, so resetting the process state does not remove it; rights left
    // by an earlier test would otherwise reach this one.
    DeleteFile(CPermissions::RightsCachePath());
    if (std::string(GetParam()) == "PostgreSQL") {
      // GTEST_SKIP leaves SetUp at once and the test body does not run, but TearDown still does.
      if (!UseCluster()) GTEST_SKIP() << "no PostgreSQL test cluster";
      // Set before MakeCatalogue, which asks OnCluster and so depends on m_server; with the name
      // still empty it would take the branch of the embedded catalogue.
      m_server = "EEGSRV";
      MakeCatalogue("qm_kdb");
    } else {
      std::filesystem::create_directories(m_temp / "cat");
      // The profile has to name the catalogue folder before MakeCatalogue opens "(local)".
      WriteProfile("[(local)]\nFolders=" + (m_temp / "cat") + "\n");
      m_server = "(local)";
      MakeCatalogue("Catalog");
    }
    // The connect text is server and database joined by a dollar sign, here "(local)$Catalog" for
    // the embedded engine.
    UseCatalogue(m_server + "$" + m_database);
  }
  void TearDown() override {
    CPermissions::ResetProcessState();
    CKorvantaDatabase::ResetProcessState();
    DeleteFile(CPermissions::RightsCachePath());
    // The provider is a member of this fixture, so the platform must let go of the pointer before
    // the fixture is destroyed.
    platform::SetIdentityProvider(nullptr);
    CatalogueTest::TearDown();
  }

  bool OnCluster() const { return m_server == "EEGSRV"; }
  // A new catalogue of the name (on the cluster the test's own) on the engine of the test, with its login on
  // the cluster.
  void MakeCatalogue(const std::string& name) {
    // m_database changes to the new catalogue, so Run and Column work on that one from then on. A
    // failed ASSERT leaves only this helper, not the calling test.
    CKorvantaDatabase db;
    if (OnCluster()) {
      m_database = Own(name);
      // The login has to exist before the Open below, which connects to the catalogue on the
      // cluster.
      MakeCatalogueLogin(m_database);
      MakeDatabase(m_database, "Korvanta _ " + m_database);
      ASSERT_EQ(db.Open(m_database.c_str(), "EEGSRV", "EEGSRV", "sqloledb", "", ""), 1);
    } else {
      m_database = name;
      ASSERT_EQ(db.Open(name.c_str(), "(local)", "PC7", "sqloledb", "", ""), 1);
    }
    ASSERT_EQ(catalogue::CreateEmptyCatalogue(db), 1);
  }
  void UseCatalogue(const std::string& connect) {
    WriteKvDBase("Database", "DbConnectStr", connect.c_str());
    WriteKvDBase("Database", "DbTrueServerName", OnCluster() ? "EEGSRV" : "PC7");
    // The reset comes after both keys are written, so that the next object takes up the new values
    // and not the state of the catalogue used before.
    CKorvantaDatabase::ResetProcessState();
  }
  // Runs a statement on a connection of its own.
  void Run(const CString& sql, const std::vector<Ado::Value>& values = {}) {
    // Uses Open and not OpenDb, so the statement gets through even while the catalogue has a
    // version or security mode that OpenDb refuses. The tests that step through such values depend
    // on it.
    CKorvantaDatabase db;
    ASSERT_EQ(db.Open(m_database.c_str(), m_server.c_str(), OnCluster() ? "EEGSRV" : "PC7", "sqloledb", "", ""), 1);
    db.Execute(sql, 0, values);
  }
  // The texts of a column of a query.
  std::vector<std::string> Column(const CString& sql, const std::vector<Ado::Value>& values = {}) {
    CKorvantaDatabase db;
    // EXPECT instead of ASSERT, because a fatal assertion can only stand in a function that
    // returns void.
    EXPECT_EQ(db.Open(m_database.c_str(), m_server.c_str(), OnCluster() ? "EEGSRV" : "PC7", "sqloledb", "", ""), 1);
    std::vector<std::string> texts;
    auto rows = db.GetDbConnection().Execute(sql, nullptr, Ado::adCmdText, values);
    // Reads the first column only. The connection is a separate one, so it sees what other
    // connections have committed and nothing of a transaction still open.
    for (; !rows->IsEOF(); rows->MoveNext()) texts.push_back(std::string(rows->GetField(0).GetValue().AsText()));
    return texts;
  }
  // The process's catalogue state and rights objects as at start, for the next new object.
  static void Fresh() {
    CPermissions::ResetProcessState();
    CKorvantaDatabase::ResetProcessState();
  }

  NamedAs m_named;
  Accounts m_accounts;
  std::string m_server;
  std::string m_database;
};

TEST_P(KorvantaDb, OpensTheCatalogueInUse) {
  CKorvantaDatabase db;
  ASSERT_TRUE(db.GetPermissionObj());
  // A null connect text means the catalogue named in the configuration, here the one SetUp wrote.
  EXPECT_EQ(db.OpenDb(nullptr, 1, 0, 1), 1);
  EXPECT_EQ(db.GetOpenDbErr(), 0);
  EXPECT_TRUE(db.IsOpen());
  EXPECT_EQ(db.GetDatabaseInfo()->GetVersion(), catalogue::kCatalogueVersion);
  // Changed behind the back of the open object: if the file set asked the table again it would get
  // 21 and the comparison below would fail.
  Run("UPDATE DatabaseInfo SET Version = '21'");
  CFileInfoSet files(&db);
  EXPECT_EQ(files.GetCatalogueVersion(), catalogue::kCatalogueVersion) << "the version OpenDb read";
  // With error 0 this must stay silent.
  db.ShowOpenDbErr();
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
  db.Close();
  EXPECT_TRUE(db.IsOpen()) << "the connection stays open until the object goes";
  EXPECT_EQ(std::string(CKorvantaDatabase::GetConnectStr()), m_server + "$" + m_database);
}

TEST_P(KorvantaDb, RefusesAComputerNameOverFifteenCharacters) {
  // The names have 15 and 16 letters, so the pair sits on both sides of the limit: 15 still opens,
  // 16 does not.
  for (const auto& [name, opens] : {std::pair{"ABCDEFGHIJKLMNO", 1}, std::pair{"ABCDEFGHIJKLMNOP", 0}}) {
    m_named.name = name;
    CKorvantaDatabase db;
    EXPECT_EQ(db.OpenDb(nullptr, 0, 0, 1), opens) << name;
    EXPECT_EQ(db.IsOpen(), opens) << name;
    // Taking the boxes also empties the list, so each pass counts its own.
    const auto boxes = uitest::TakeMessageBoxes();
    if (!opens) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(std::string(boxes[0].text),
                "Quilmara kann auf diesem Computer nicht ausgef\xFChrt werden, da der Computername l\xE4nger als 15 "
                "Zeichn ist.");
      EXPECT_TRUE(boxes[0].type & MB_ICONERROR);
    }
  }
}

TEST_P(KorvantaDb, ConnectTextsThatNameNoCatalogueOrTheOneInUse) {
  const std::string inUse = m_server + "$" + m_database;
  // One text without the separator, one with a blank database and one with a blank server. All
  // three give error 8, so blanks do not count as a name.
  for (const char* bad : {"NOSRV", "NOSRV$   ", "  $Catalog"}) {
    CKorvantaDatabase db;
    EXPECT_EQ(db.OpenDb(bad, 0, 0, 1), 0) << bad;
    EXPECT_EQ(db.GetOpenDbErr(), 8) << bad;
    EXPECT_FALSE(db.IsOpen()) << bad;
  }
  // The catalogue in use, written with blanks around both parts and in capitals. It must be
  // recognised as the same one: the stored text keeps its spelling and no switch is logged.
  CString other = CString(" ") + m_server.c_str() + " $ " + m_database.c_str() + "  ";
  other.MakeUpper();
  CKorvantaDatabase db;
  EXPECT_EQ(db.OpenDb(other, 0, 0, 1), 1);
  EXPECT_EQ(std::string(CKorvantaDatabase::GetConnectStr()), inUse) << "nothing changes";
  EXPECT_TRUE(Column("SELECT DbAction FROM LOG").empty());
}

TEST_P(KorvantaDb, SwitchesCataloguesAndComesBackFromAnUnreachableOne) {
  const std::string first = m_server + "$" + m_database;
  {
    CKorvantaDatabase db;
    // The text is well formed but the server cannot be reached, hence error 5 and not the 8 of a
    // malformed text.
    EXPECT_EQ(db.OpenDb("NOSRV$Clinic", 0, 0, 1), 0);
    EXPECT_EQ(db.GetOpenDbErr(), 5);
  }
  // The failed switch must be undone in both places, the process state and the stored key;
  // otherwise the next start would try the unreachable catalogue.
  EXPECT_EQ(std::string(CKorvantaDatabase::GetConnectStr()), first);
  EXPECT_EQ(std::string(CKorvantaDatabase::GetDatabaseName()), m_database);
  EXPECT_EQ(std::string(ReadKvDBase("Database", "DbConnectStr")), first);

  const std::string firstDatabase = m_database;
  // From here m_database names the second catalogue, so the Column calls below read the log of the
  // catalogue switched to, not of the one left.
  MakeCatalogue(OnCluster() ? "qm_kdb2" : "Second");
  const std::string second = m_server + "$" + m_database;
  {
    CKorvantaDatabase db;
    EXPECT_EQ(db.OpenDb(second.c_str(), 0, 0, 1), 1);
  }
  EXPECT_EQ(std::string(CKorvantaDatabase::GetConnectStr()), second);
  EXPECT_EQ(std::string(ReadKvDBase("Database", "DbConnectStr")), second);
  // Exactly one entry, giving the new connect text and the former one in brackets. The failed
  // attempt above left no trace here.
  EXPECT_EQ(Column("SELECT DbAction FROM LOG"),
            std::vector<std::string>{"Offene Datenbank durchsuchen: " + second + " (" + first + ")."});
  EXPECT_EQ(Column("SELECT DbUser FROM LOG"), std::vector<std::string>{"anna"});
}

TEST_P(KorvantaDb, AWorkstationWithoutCatalogueComesBackFromAnUnreachableOne) {
  // No catalogue configured yet: a first choice that cannot be reached leaves none configured, and the
  // next choice opens.
  const std::string catalogue = m_server + "$" + m_database;
  // Both keys are emptied and the state reset afterwards, as the process would otherwise still
  // hold the catalogue set up by the fixture.
  WriteKvDBase("Database", "DbConnectStr", "");
  WriteKvDBase("Database", "DbTrueServerName", "");
  Fresh();
  {
    CKorvantaDatabase db;
    EXPECT_EQ(db.OpenDb("NOSRV$Clinic", 0, 0, 1), 0);
    EXPECT_EQ(db.GetOpenDbErr(), 5);
  }
  // There is no former catalogue to go back to, so the way back must restore the empty text and
  // not leave the unreachable choice stored.
  EXPECT_EQ(std::string(ReadKvDBase("Database", "DbConnectStr")), "");
  EXPECT_EQ(std::string(CKorvantaDatabase::GetConnectStr()), "");
  Fresh();
  CKorvantaDatabase db;
  EXPECT_EQ(db.OpenDb(catalogue.c_str(), 0, 0, 1), 1);
  EXPECT_EQ(db.GetOpenDbErr(), 0);
  EXPECT_EQ(std::string(ReadKvDBase("Database", "DbConnectStr")), catalogue);
  uitest::TakeMessageBoxes();
}

TEST_P(KorvantaDb, RefusesCataloguesOfANewerMajorVersion) {
  struct Case {
    const char* version;
    int opens;
    int error;
    size_t boxes;
  };
  // Version 50 is refused with error 7 and a box, 42 opens with a box, 41 opens silently. 85818581
  // opens silently too although it is larger than 50 as a number, so the check is no plain
  // comparison of size.
  for (const Case& c : {Case{"50", 0, 7, 1}, Case{"85818581", 1, 0, 0}, Case{"42", 1, 0, 1}, Case{"41", 1, 0, 0}}) {
    Run("UPDATE DatabaseInfo SET Version = ?", {Ado::Value(c.version)});
    // Comes after Run, which makes a database object of its own; the object below is then the
    // first one since the reset.
    Fresh();
    CKorvantaDatabase db;
    EXPECT_EQ(db.OpenDb(nullptr, 1, 0, 1), c.opens) << c.version;
    EXPECT_EQ(db.GetOpenDbErr(), c.error) << c.version;
    EXPECT_EQ(uitest::TakeMessageBoxes().size(), c.boxes) << c.version;
  }
}

TEST_P(KorvantaDb, SecurityModesDecideWhoMayOpen) {
  // In the domain-based mode 2 a user outside the catalogue's domain gets no rights object at all: the
  // process then works without a catalogue and says so.
  struct Case {
    const char* mode;
    uint32_t user;
    int opens;
    int error;
    size_t boxes;
  };
  // In mode 1 the same catalogue refuses anna and admits bernd, the reviewer, so group membership
  // decides. Mode 3 refuses even bernd. Mode 2 is the odd one: OpenDb returns 0 with error 0, and
  // only the box tells of the failure.
  for (const Case& c : {Case{"0", 1001, 1, 0, 0}, Case{"3", 1002, 0, 2, 0}, Case{"1", 1001, 0, 2, 0},
                        Case{"2", 1001, 0, 0, 1}, Case{"1", 1002, 1, 0, 0}}) {
    Run("UPDATE DatabaseInfo SET SecurityMode = ?", {Ado::Value(c.mode)});
    // Set before the object is made, because the rights are taken for the process's user at that
    // time and not in OpenDb alone.
    m_accounts.processUser = c.user;
    Fresh();
    CKorvantaDatabase db;
    EXPECT_EQ(db.OpenDb(nullptr, 0, 0, 1), c.opens) << c.mode << " " << c.user;
    EXPECT_EQ(db.GetOpenDbErr(), c.error) << c.mode << " " << c.user;
    EXPECT_EQ(uitest::TakeMessageBoxes().size(), c.boxes) << c.mode << " " << c.user;
  }
}

TEST_P(KorvantaDb, TransactionsNeedAnOpenConnection) {
  CKorvantaDatabase db;
  // The plus sign turns each lambda into a plain function pointer. Without it the three have
  // different types and cannot share one initializer list.
  for (auto call : {+[](CKorvantaDatabase& d) { d.BeginTrans(); }, +[](CKorvantaDatabase& d) { d.CommitTrans(0); },
                    +[](CKorvantaDatabase& d) { d.Rollback(); }}) {
    try {
      call(db);
      ADD_FAILURE() << "no error on a closed connection";
    } catch (const _com_error& error) {
      EXPECT_EQ(error.Error(), E_FAIL);
    }
  }
  ASSERT_EQ(db.OpenDb(nullptr, 0, 0, 1), 1);
  EXPECT_EQ(db.BeginTrans(), 0);
  // The entry goes through the connection that holds the transaction, so the rollback takes it
  // away again.
  db.AuditLog("rolled back");
  EXPECT_EQ(db.Rollback(), 0);
  EXPECT_EQ(db.BeginTrans(), 0);
  db.AuditLog("kept");
  EXPECT_EQ(db.CommitTrans(0), 0);
  // Column reads on another connection, so finding "kept" alone shows that the second entry was
  // really committed and the first really dropped.
  EXPECT_EQ(Column("SELECT DbAction FROM LOG"), std::vector<std::string>{"kept"});
}

TEST_P(KorvantaDb, AuditLogKeepsItsTextVerbatimUpTo255Characters) {
  CKorvantaDatabase db;
  ASSERT_EQ(db.OpenDb(nullptr, 0, 0, 1), 1);
  // Single and paired apostrophes, commas and brackets: the text must come back unchanged, with no
  // apostrophe doubled, lost or ending the statement.
  const std::string tricky = "O' Brien's file, 'x' (copy) , ''";
  db.AuditLog(std::string(300, 'a').c_str());
  db.AuditLog(tricky.c_str());
  // The 300 letters come back as 255, cut and not refused. The expected order puts the capital O
  // before the small a.
  EXPECT_EQ(Column("SELECT DbAction FROM LOG ORDER BY DbAction"),
            (std::vector<std::string>{"O' Brien's file, 'x' (copy) , ''", std::string(255, 'a')}));
}

TEST_P(KorvantaDb, RecognisesOrCreatesTheBuildsLanguage) {
  Fresh();
  CKorvantaDatabase first;
  ASSERT_EQ(first.OpenDb(nullptr, 0, 0, 1), 1);
  const std::string language = first.GetLangCode();
  ASSERT_FALSE(language.empty());
  // The language found is also stored in the configuration, and further down the key must follow
  // when the language changes.
  EXPECT_EQ(std::string(ReadKvDBase("Database", "LanguageCode")), language);
  EXPECT_EQ(Column("SELECT KeyCode FROM MultLangData WHERE LanguageId = ?", {Ado::Value(language.c_str())}).size(),
            12u);

  // Another language's rows first: the build's is still recognised; a text differing in case matches.
  const char* const keys[] = {"NONE",   "Master File",      "Backup of Master", "Archive File", "Backup of Archive",
                              "Edited", "Backup of Edited", "Read",             "Unread",       "Unknown",
                              "Male",   "Female"};
  // Numbers the object ids EN1 to EN12, so that each inserted row has its own.
  int n = 0;
  for (const char* key : keys)
    Run("INSERT INTO MultLangData (DbObjId, KeyCode, LanguageId, Info) VALUES (?, ?, 'ENGLISH', ?)",
        {Ado::Value(CString("EN") + std::to_string(++n).c_str()), Ado::Value(key), Ado::Value(key)});
  Run("UPDATE MultLangData SET Info = 'ORIGINAL' WHERE LanguageId = ? AND KeyCode = 'Master File'",
      {Ado::Value(language.c_str())});
  // Counted after the ENGLISH rows went in, so any difference later can come only from the next
  // opening.
  const std::vector<std::string> rowsBefore = Column("SELECT DbObjId FROM MultLangData");
  Fresh();
  CKorvantaDatabase again;
  ASSERT_EQ(again.OpenDb(nullptr, 0, 0, 1), 1);
  EXPECT_EQ(std::string(again.GetLangCode()), language);
  EXPECT_EQ(Column("SELECT DbObjId FROM MultLangData").size(), rowsBefore.size()) << "nothing added";

  // A changed "Male" text: a new language with its own twelve rows.
  Run("UPDATE MultLangData SET Info = 'Mann' WHERE LanguageId = ? AND KeyCode = 'Male'",
      {Ado::Value(language.c_str())});
  Fresh();
  CKorvantaDatabase changed;
  ASSERT_EQ(changed.OpenDb(nullptr, 0, 0, 1), 1);
  const std::string newLanguage = changed.GetLangCode();
  // A language whose texts no longer match is not repaired or reused: a new id is made with the
  // build's own texts, and the changed rows keep theirs.
  EXPECT_NE(newLanguage, language);
  EXPECT_EQ(std::string(ReadKvDBase("Database", "LanguageCode")), newLanguage);
  EXPECT_EQ(Column("SELECT Info FROM MultLangData WHERE LanguageId = ? AND KeyCode = 'Male'",
                   {Ado::Value(newLanguage.c_str())}),
            std::vector<std::string>{"M\xE4nnlich"});
}

TEST_P(KorvantaDb, RefusedLoginAndUnreachableShare) {
  if (!OnCluster()) GTEST_SKIP() << "the embedded catalogue has neither login nor share";
  // The object takes its rights with the right password; its own log-in then meets the wrong one.
  CKorvantaDatabase refused;
  // Written after the object was made and before OpenDb. Made later, the object would meet the
  // wrong password already when taking its rights.
  WriteLogins(m_server + "$" + m_database + "=wrong\n");
  EXPECT_EQ(refused.OpenDb(nullptr, 0, 0, 1), 0);
  EXPECT_EQ(refused.GetOpenDbErr(), 9);
  refused.ShowOpenDbErr();
  auto boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // rfind from position 0 tests only the beginning of the text. The literal is split after \xD6
  // because the following f is a hexadecimal digit and would be read as part of the escape.
  EXPECT_EQ(std::string(boxes[0].text).rfind("Ein Fehler ist beim \xD6" "ffnen der Datenbank", 0), 0u);
  // Without this the wrong password would also meet the openings below, and they would fail before
  // the share is looked at.
  std::filesystem::remove(Logins());

  // The share cannot be read: the log-on to the server is offered, and cancelled.
  Fresh();
  std::vector<CString> offered;
  CString caption;
  // Registered before OpenDb, because the dialog appears inside that call and has to be answered
  // there.
  uitest::OnDialogCaption(ArchivistLoadString(61245), [&](uitest::DialogDriver& dialog) {
    offered = dialog.Items(4010);
    caption = dialog.Caption();
    dialog.End(IDCANCEL);
  });
  CKorvantaDatabase share;
  EXPECT_EQ(share.OpenDb(nullptr, 0, 1, 1), 0);
  // The share's name is the database name with "Share" added, on the true server. It is offered as
  // a full path ending in a backslash.
  EXPECT_EQ(offered, std::vector<CString>{CString("\\\\EEGSRV\\") + m_database.c_str() + "Share\\"});
  EXPECT_EQ(caption, ArchivistLoadString(61245));
  EXPECT_EQ(share.GetOpenDbErr(), 4);
  share.ShowOpenDbErr();
  boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(std::string(boxes[0].text).find("- Auf den Computer, auf dem sich die Datenbank befindet kann "
                                            "m\xF6glicherweise nicht zugegriffen werden."),
            std::string::npos);
  // The share mapped to a folder of this computer: the check passes without a log-on.
  std::filesystem::create_directories(m_temp / "share");
  const std::string shareName = "EEGSRV\\" + m_database + "Share";
  cattest::MapShare(shareName, m_temp / "share");
  Fresh();
  CKorvantaDatabase reachable;
  EXPECT_EQ(reachable.OpenDb(nullptr, 0, 1, 1), 1);
  // An empty folder takes the mapping away, so that the parts below start with an unreadable share
  // again.
  cattest::MapShare(shareName, "");

  Fresh();
  // Set after Fresh, which puts the static state of the class back. With the check switched off
  // the share stays unreadable and the catalogue opens all the same.
  CKorvantaDatabase::SetVerifyDbShareAccess(0);
  CKorvantaDatabase unchecked;
  EXPECT_EQ(unchecked.OpenDb(nullptr, 0, 1, 1), 1);
  // The list covers the whole test so far, so this also shows that cancelling the first dialog
  // made no connection.
  EXPECT_TRUE(m_accounts.remotes.empty()) << "no log-on offered";

  // A log-on to the server makes the share readable: the catalogue opens.
  uitest::TakeUnexpectedDialogs();
  Fresh();
  // From now on ConnectShare maps the share when it is called, so the check fails before the
  // log-on and passes after it.
  m_accounts.mapShare = shareName;
  m_accounts.mapFolder = m_temp / "share";
  uitest::OnDialogCaption(ArchivistLoadString(61245), [&](uitest::DialogDriver& dialog) {
    dialog.SetText(4003, "anna");
    dialog.SetText(4004, "geheim");
    dialog.Click(IDOK);
  });
  CKorvantaDatabase loggedOn;
  EXPECT_EQ(loggedOn.OpenDb(nullptr, 0, 1, 1), 1);
  // One connection, made to the server itself and not to the share.
  EXPECT_EQ(m_accounts.remotes, std::vector<std::string>{"\\\\EEGSRV"});
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  // The connection belongs to the process and not to the database object, so it has to be dropped
  // by hand before the next test.
  WNetCancelConnection2("\\\\EEGSRV", 0, TRUE);
  cattest::MapShare(shareName, "");
}

TEST_P(KorvantaDb, AShareNotReachedKeepsTheTrueServerName) {
  if (!OnCluster()) GTEST_SKIP() << "the embedded catalogue has no share";
  // The server is configured by another name than its own; the catalogue's login is made for its own.
  WriteProfile("[SQLSRV]\nProvider=PostgreSQL\nHost=" + m_cluster + "\n");
  WriteKvDBase("Database", "DbConnectStr", ("SQLSRV$" + m_database).c_str());
  WriteKvDBase("Database", "DbTrueServerName", "EEGSRV");
  Fresh();
  uitest::OnDialogCaption(ArchivistLoadString(61245), [](uitest::DialogDriver& dialog) { dialog.End(IDCANCEL); });
  {
    CKorvantaDatabase unreachable;
    EXPECT_EQ(unreachable.OpenDb(nullptr, 0, 1, 1), 0);
  }
  // The failed opening must not store the alias as the true name. The catalogue's login belongs to
  // EEGSRV, and with that name lost the second opening would not find it.
  EXPECT_EQ(std::string(ReadKvDBase("Database", "DbConnectStr")), "SQLSRV$" + m_database);
  EXPECT_EQ(std::string(ReadKvDBase("Database", "DbTrueServerName")), "EEGSRV");
  EXPECT_EQ(std::string(CKorvantaDatabase::GetDbTrueServerName()), "EEGSRV");

  // The share is back: the catalogue opens with its login as before.
  Fresh();
  CKorvantaDatabase::SetVerifyDbShareAccess(0);
  CKorvantaDatabase again;
  EXPECT_EQ(again.OpenDb(nullptr, 0, 1, 1), 1);
  EXPECT_EQ(again.GetOpenDbErr(), 0);
  uitest::TakeMessageBoxes();
}

TEST_P(KorvantaDb, SchemaChecksIgnoreCase) {
  SchemaProbe db;
  ASSERT_EQ(db.OpenDb(nullptr, 0, 0, 1), 1);
  EXPECT_EQ(db.FindTable("fileinfo"), 1);
  EXPECT_EQ(db.FindTable("NoSuchTable"), 0);
  EXPECT_EQ(db.FindTableField("FileInfo", "filedescription"), 1);
  EXPECT_EQ(db.FindTableField("FileInfo", "NoSuchColumn"), 0);
  EXPECT_EQ(db.FindTableField("NoSuchTable", "FileDescription"), 0);

  CKvtDbTableDef definition(&db);
  definition.Open("FileInfo");
  std::string expected;
  // Builds the list the long way from the table definition: fields A and B would give "F.A,F.B",
  // with the comma before every field but the first.
  for (short i = 0; i < definition.GetFieldCount(); ++i)
    expected += (i ? ",F." : "F.") + std::string(definition.GetFieldName(i));
  // With a single field the separator would not be tested at all.
  ASSERT_GT(definition.GetFieldCount(), 1);
  EXPECT_EQ(std::string(db.GetTableFieldList("FileInfo", "F")), expected);
  EXPECT_EQ(std::string(db.GetTableFieldList("NoSuchTable", "F")), "");
  // Counts all boxes since the start of the test, so the unsuccessful lookups above must have
  // stayed silent.
  EXPECT_EQ(uitest::TakeMessageBoxes().size(), 1u) << "the missing table is reported";

  CKvtDbFieldInfo field;
  field.m_strName = "Extra";
  field.m_nType = 10;
  field.m_lSize = 20;
  EXPECT_EQ(db.AddTableField("FileInfo", field), 1);
  // The catalogue holds no files, so an empty result is right. A missing column would make the
  // query itself fail.
  EXPECT_TRUE(Column("SELECT Extra FROM FileInfo").empty()) << "a new set sees the column";
  EXPECT_EQ(db.AddTableField("FileInfo", field), 0) << "the column is there";
  const auto boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // Only the beginning is compared, since the reason after the colon need not read the same on
  // both engines.
  EXPECT_EQ(std::string(boxes[0].text).rfind("Failed to create new Extra field in FileInfo: ", 0), 0u);
}

// Runs every TEST_P above once for each engine. On a computer without the cluster the second run
// is skipped in SetUp.
INSTANTIATE_TEST_SUITE_P(Engines, KorvantaDb, ::testing::Values("SQLite", "PostgreSQL"), cattest::EngineName);

class KorvantaDbSettings : public cattest::CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    // These tests write their own keys and mostly open no catalogue, so the static state has to be
    // clean before the first object or static call.
    CKorvantaDatabase::ResetProcessState();
  }
  void TearDown() override {
    CKorvantaDatabase::ResetProcessState();
    CatalogueTest::TearDown();
  }
};

TEST_F(KorvantaDbSettings, AnEmptyTimeoutKeyGetsItsDefaultButNoTimeoutThisRun) {
  // One key set and one missing, so a single object shows both cases.
  WriteKvDBase("Database", "CmdTimeout", "45");
  TimeoutProbe::Unset();
  CKorvantaDatabase db;
  // Making the object writes the default 30 for the missing key, yet this run works with 0; the 30
  // counts once the key is read anew. The key that was set gives its 45 at once.
  EXPECT_EQ(std::string(ReadKvDBase("Database", "ConTimeout")), "30");
  EXPECT_EQ(TimeoutProbe::ConTimeout(), 0);
  EXPECT_EQ(TimeoutProbe::CmdTimeout(), 45);
  EXPECT_FALSE(db.GetPermissionObj()) << "no catalogue named";
}

TEST_F(KorvantaDbSettings, ChangesReachTheWindowsOfOtherProcesses) {
  // Windows are found in the runtime folder of the test process, which the user's programs never see.
  uitest::StartToolkit();
  // Another name first, so that the id of "DB_FORCEREAD" in this process is not the one a fresh process gives.
  RegisterWindowMessage("QM_KORVANTA_FILLER");
  // Must follow the filler and precede the window. The child gets its number by the name, so a
  // number fixed in the code or assumed from the order of registration would miss this window.
  g_forceRead = RegisterWindowMessage("DB_FORCEREAD");
  ForceReadWnd window;
  ASSERT_TRUE(window.CreateEx(0, nullptr, "Catalogue Reader", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 80), nullptr, 0));
  // The broadcast comes from a real second process; within the same one the test would not show
  // that the message crosses over.
  EXPECT_TRUE(testsupport::RunInChild([] {
                CKorvantaDatabase::BroadcastForceRead();
                return 0;
              }).Succeeded());
  // The message waits in this process's queue until it is pumped. At least one is asked for, since
  // a repeated broadcast would do no harm.
  EXPECT_TRUE(uitest::PumpUntil([&] { return window.received >= 1; }, 5000));
  window.DestroyWindow();
}

TEST_F(KorvantaDbSettings, KeepsTheCallersChoices) {
  CKorvantaDatabase db;
  // 7 is a value the object never gets, so the later 0 must have been written by the call. The
  // return value tells a stored 0 from nothing stored.
  int include = 7;
  EXPECT_EQ(db.GetIncludeDV(include), 0);
  db.SetIncludeDV(0);
  EXPECT_EQ(db.GetIncludeDV(include), 1);
  EXPECT_EQ(include, 0);
  CString first = "old", second = "old";
  // Half a target counts as none: the call returns 0 and empties both texts, so that neither the X
  // nor the callers' "old" remains.
  db.SetTargetVolume("X", "");
  EXPECT_EQ(db.GetTargetVolume(first, second), 0);
  EXPECT_TRUE(first.IsEmpty() && second.IsEmpty());
  db.SetTargetVolume("X", "Y");
  EXPECT_EQ(db.GetTargetVolume(first, second), 1);
  EXPECT_EQ(std::string(first) + std::string(second), "XY");
}

TEST_F(KorvantaDbSettings, ServerFoldersOfARemoteCatalogue) {
  struct Case {
    const char* connect;
    const char* computer;
    const char* key;
    const char* data;
  };
  // A named instance comes after a backslash in the server part. The computer is then SRV01 alone,
  // and the instance goes in front of the database name, so that equal names on two instances get
  // separate shares.
  for (const Case& c : {Case{"SRV01$Clinic", "SRV01", "Clinic", "\\\\SRV01\\ClinicShare\\"},
                        Case{"SRV01\\SQLEXPRESS$Clinic", "SRV01", "SQLEXPRESS_Clinic",
                             "\\\\SRV01\\SQLEXPRESS_ClinicShare\\"}}) {
    WriteKvDBase("Database", "DbConnectStr", c.connect);
    WriteKvDBase("Database", "DbTrueServerName", "");
    // The paths are static and come from the process state, so each case has to reset it after
    // writing its keys.
    CKorvantaDatabase::ResetProcessState();
    char computer[260], key[260];
    CKorvantaDatabase::ParseSQLComputerAndInstanceDbNameKey(computer, key);
    EXPECT_STREQ(computer, c.computer);
    EXPECT_STREQ(key, c.key);
    EXPECT_EQ(std::string(CKorvantaDatabase::GetSvrDataPath()), c.data);
    // The remote data path ends in a backslash, so the sub-folder is simply added:
    // "\\SRV01\ClinicShare\" becomes "\\SRV01\ClinicShare\Log\".
    EXPECT_EQ(std::string(CKorvantaDatabase::GetSvrLogSubPath()), std::string(c.data) + "Log\\");
    EXPECT_EQ(std::string(CKorvantaDatabase::GetSvrRptTempSubPath()), std::string(c.data) + "ReportTemplates\\");
  }
}

TEST_F(KorvantaDbSettings, ServerFoldersOfTheEmbeddedCatalogue) {
  std::filesystem::create_directories(m_temp / "cat");
  WriteProfile("[(local)]\nFolders=" + (m_temp / "cat") + "\n");
  // An empty file is enough, as the test asks for paths and never opens the catalogue.
  testsupport::WriteBytes(m_temp / "cat/Clinic.db", "");
  WriteKvDBase("Database", "DbConnectStr", "(local)$Clinic");
  CKorvantaDatabase::ResetProcessState();
  char base[260] = {};
  CDbSourceInfo source;
  // The expected folder is asked from CDbSourceInfo and not built from m_temp, so a different
  // spelling of the same path does not matter.
  ASSERT_EQ(source.GetLocalDatabasePhyPath("(local)$Clinic", base), 1);
  // Unlike the remote paths these have no backslash at the end; code that adds a file name must
  // allow for both forms.
  EXPECT_EQ(std::string(CKorvantaDatabase::GetSvrLogSubPath()), std::string(base) + "\\ClinicData\\Log");
  EXPECT_EQ(std::string(CKorvantaDatabase::GetSvrDataPath()), std::string(base) + "\\ClinicData");
}

// The backup check of the embedded catalogue "Clinic" at 2026-03-10 12:00 local time.
class BackupCheck : public KorvantaDbSettings {
 protected:
  void SetUp() override {
    KorvantaDbSettings::SetUp();
    uitest::StartToolkit();
    uitest::TakeMessageBoxes();
    // All dates in these tests are counted from this clock, so it has to be in place before the
    // first check.
    platform::SetClock(&m_clock);
    std::filesystem::create_directories(m_temp / "cat/ClinicData/Log");
    WriteProfile("[(local)]\nFolders=" + (m_temp / "cat") + "\n");
    testsupport::WriteBytes(m_temp / "cat/Clinic.db", "");
    WriteKvDBase("Database", "DbConnectStr", "(local)$Clinic");
    // Last, so that the check finds the log folder of the Clinic catalogue just configured.
    CKorvantaDatabase::ResetProcessState();
  }
  void TearDown() override {
    platform::SetClock(nullptr);
    KorvantaDbSettings::TearDown();
  }
  // Replaces the whole file, so a key left out of the text is really missing and does not linger
  // from an earlier call.
  void WriteSchedule(const std::string& text) { testsupport::WriteBytes(m_temp / "cat/ClinicData/Log/ScheduleBackup.INI", text); }
  // Runs the check; the reminder shown (empty for none), answered by ticking the check boxes given.
  std::string Check(int expected, std::vector<int> ticks = {}) {
    std::string shown;
    const CWinApp* app = AfxGetApp();
    // The reminder is recognised by its caption, the application's name, and the script has to be
    // ready before the check shows it.
    uitest::OnDialogCaption(app && app->m_pszAppName ? app->m_pszAppName : "", [&](uitest::DialogDriver& d) {
      shown = std::string(d.Text(101));
      // The boxes are ticked before the button is clicked, because that closes the dialog.
      for (int id : ticks) d.Click(id);
      d.Click(KVID_OK);
    });
    CKorvantaDatabase db;
    EXPECT_EQ(db.CheckScheduleBackup(), expected);
    // When no reminder came up the script is still waiting. It refers to local variables of this
    // function, so it must not outlive the call.
    uitest::ClearScripts();
    // A plain message box is reported like the dialog; if there are several, the text of the last
    // one is returned.
    for (const auto& box : uitest::TakeMessageBoxes()) shown = std::string(box.text);
    return shown;
  }
  // The cast comes before the multiplication: 30 days are 2,592,000,000 milliseconds, more than a
  // 32-bit int can hold.
  void Days(int days) { m_clock.Advance(static_cast<ULONGLONG>(days) * 24 * 3600 * 1000); }

  // The third value of SYSTEMTIME is the day of the week, so 2 is Tuesday and 10 the day of the
  // month.
  platform::TestClock m_clock{SYSTEMTIME{2026, 3, 2, 10, 12, 0, 0, 0}};
};

TEST_F(BackupCheck, RemindsOfStaleBackupsAtMostOnceADay) {
  // Exactly two days old at the clock's noon: still fresh enough, so the check returns 1 and shows
  // nothing.
  WriteSchedule("[Schedule]\nScheduleState=1\n[Backup]\nLastBackupState=1\nLastSuccessfulBackupDate=2026-03-08 12:00:00\n");
  EXPECT_EQ(Check(1), "");
  WriteSchedule("[Schedule]\nScheduleState=1\n[Backup]\nLastBackupState=1\nLastSuccessfulBackupDate=2026-03-06 12:00:00\n");
  // The backup is four days old here and five after Days(1), yet both texts say 3: the number is
  // the limit and not the age.
  EXPECT_NE(Check(0).find("seit 3 Tagen"), std::string::npos);
  // The result stays 0 although nothing is shown: it tells the state of the backup, not whether
  // the user was reminded.
  EXPECT_EQ(Check(0), "") << "reminded today already";
  Days(1);
  EXPECT_NE(Check(0).find("seit 3 Tagen"), std::string::npos);
}

TEST_F(BackupCheck, FailedRunsAreRemindedDailyWhateverTheThreeDayBoxSaid) {
  WriteKvDBase("BackupDatabase", "NotShowWarning", "1");
  // 25 hours before the clock, well within the three days the box asks for. A reminder of the
  // ordinary kind would be held back.
  WriteKvDBase("BackupDatabase", "CheckDate", "2026-03-09 11:00:00");
  // The last success is only 34 hours old, so age gives no reason to remind; LastBackupState=0
  // alone does.
  WriteSchedule("[Schedule]\nScheduleState=1\n[Backup]\nLastBackupState=0\nLastBackupDate=2026-03-10 02:00:00\n"
                "LastBackupMsg=Disk full\nLastSuccessfulBackupDate=2026-03-09 02:00:00\n");
  EXPECT_EQ(Check(0),
            "Die geplante Datenbanksicherung 2026-03-10 02:00:00 war nicht erfolgreich. Bitte informieren Sie Ihren "
            "Quilmara-Administrator\n\n  Fehler: Disk full\n\nDie letzte erfolgreiche Datenbanksicherung war am "
            "2026-03-09 02:00:00.");
  EXPECT_EQ(std::string(ReadKvDBase("BackupDatabase", "CheckDate")), "2026-03-10 12:00:00");
  // The failure passes over the user's choice without deleting it, so it holds again for ordinary
  // reminders.
  EXPECT_EQ(std::string(ReadKvDBase("BackupDatabase", "NotShowWarning")), "1") << "kept";
  Days(1);
  EXPECT_NE(Check(0), "");
}

TEST_F(BackupCheck, TheUsersChoicesPaceTheReminder) {
  // No Schedule section, so no backup is planned although the last one succeeded.
  WriteSchedule("[Backup]\nLastBackupState=1\n");
  EXPECT_EQ(Check(0, {KVID_USERCHECK}),
            "Es wurde keine Datenbanksicherung festgelegt. Bitte informieren Sie Ihren Quilmaraadminstrator. Bitte.");
  // Two days after the tick nothing appears; one more day completes the three and the reminder
  // returns.
  Days(2);
  EXPECT_EQ(Check(0), "") << "three days asked for";
  Days(1);
  EXPECT_NE(Check(0, {KVID_SHOWAGAIN}), "");
  EXPECT_EQ(std::string(ReadKvDBase("BackupDatabase", "NotShowWarningAgain")), "1");
  // Ten times the three-day pause, so the silence can only come from the lasting choice.
  Days(30);
  EXPECT_EQ(Check(0), "") << "never again";
}

TEST_F(BackupCheck, MissingFileFolderOrKeys) {
  const std::string missing =
      "Quilmara hat gesehen, dass keine Datenbanksicherung geplant ist. Bitte informieren Sie Ihren "
      "Quilmara-Administrator.";
  // SetUp made the log folder but no file in it.
  EXPECT_EQ(Check(0), missing);
  // Moves past the once-a-day limit, which would otherwise hide the next reminder and leave an
  // empty text.
  Days(1);
  WriteKvDBase("Database", "DbConnectStr", "");
  CKorvantaDatabase::ResetProcessState();
  // This file would pass: its backup is 36 hours old at the clock's time. The reminder therefore
  // shows that it was not read, as no configured catalogue leads to its folder.
  WriteSchedule("[Schedule]\nScheduleState=1\n[Backup]\nLastBackupState=1\nLastSuccessfulBackupDate=2026-03-10 00:00:00\n");
  EXPECT_EQ(Check(0), missing) << "no log folder";
  Days(1);
  WriteKvDBase("Database", "DbConnectStr", "(local)$Clinic");
  CKorvantaDatabase::ResetProcessState();
  // Again a success 36 hours old, so neither its age nor the schedule calls for a reminder, and
  // the missing state must be what counts as a failure.
  WriteSchedule("[Schedule]\nScheduleState=1\n[Backup]\nLastSuccessfulBackupDate=2026-03-11 00:00:00\n");
  EXPECT_EQ(Check(0).rfind("Die geplante Datenbanksicherung", 0), 0u) << "no LastBackupState: failed";
}
}  // namespace
