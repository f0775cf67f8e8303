/*
 * Tests how a catalogue database is opened and how its statements reach the server. The first test
 * checks the rewriting of Jet's SQL as plain text; the others open catalogues through the fixture,
 * embedded in a folder of the test or on a PostgreSQL server, and those on the shared test cluster
 * skip when there is none. A profile has to be written before Open, because it decides where a
 * server name leads. Several tests read the failure record afterwards to see that errors are kept
 * and passwords are not.
 */
#include "archivist/catalog/ado/adodatabase.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "archivist/catalog/ado/adorecordset.h"
#include "archivist/catalog/rights/permissions.h"
#include "archivist/testsupport/catalogtest.h"
#include "platform/data/recordset.h"

namespace {

using cattest::CatalogueTest;

// Needs no database, since text goes in and text comes out. A LIKE pattern without wildcards
// becomes a comparison, so LIKE 'abc' turns into = 'abc', but a lower-case like is left alone. The
// wildcards * and ? become % and _ inside a quoted pattern; a bare ? is a placeholder and has to
// survive.
TEST(AdoRewrite, JetStatementsBecomeTheServers) {
  struct Case {
    const char* given;
    const char* executed;
  } cases[] = {
      // Literals stay as written; Jet's double-quoted ones become the server's.
      {"DELETE * FROM Staff WHERE Name = 'O''Hara'", "DELETE FROM Staff WHERE Name = 'O''Hara'"},
      {"SELECT * FROM T WHERE A = 'say \"hi\"' AND [B \"x\"] = \"it's \"\"x\"\"\"",
       "SELECT * FROM T WHERE A = 'say \"hi\"' AND [B \"x\"] = 'it''s \"x\"'"},
      {"SELECT * FROM T WHERE A LIKE 'x*'", "SELECT * FROM T WHERE A LIKE 'x%'"},
      {"SELECT * FROM T WHERE A LIKE 'abc'", "SELECT * FROM T WHERE A = 'abc'"},
      {"SELECT * FROM T WHERE A like 'abc'", "SELECT * FROM T WHERE A like 'abc'"},
      {"SELECT DISTINCTROW Name FROM T", "SELECT DISTINCT Name FROM T"},
      {"SELECT * FROM T WHERE A LIKE 'a?[!b]' AND B = \"c\"", "SELECT * FROM T WHERE A LIKE 'a_[^b]' AND B = 'c'"},
      {"UPDATE T SET A = 'x', B = 'it''s', C = '''' WHERE D IN ('a','b')",
       "UPDATE T SET A = 'x', B = 'it''s', C = '''' WHERE D IN ('a','b')"},
      {"SELECT * FROM T WHERE A LIKE 'O''*'", "SELECT * FROM T WHERE A LIKE 'O''%'"},
      // Placeholders stay placeholders, and a pattern given as a parameter keeps its LIKE.
      {"SELECT * FROM T WHERE A LIKE ? AND [DbVolumeId] = ?", "SELECT * FROM T WHERE A LIKE ? AND [DbVolumeId] = ?"},
      {"SELECT * FROM T WHERE A LIKE 'x?' AND B = ?", "SELECT * FROM T WHERE A LIKE 'x_' AND B = ?"},
      {"SELECT * FROM T WHERE A LIKE 'x' AND B IN (SELECT * FROM U)",
       "SELECT * FROM T WHERE A = 'x' AND B IN (SELECT * FROM U)"},
  };
  for (const Case& c : cases) EXPECT_STREQ(CAdoDatabase::RewriteStatement(c.given), c.executed) << c.given;
}

class AdoDatabase : public CatalogueTest {
 protected:
  // The embedded catalogue "Catalog" in a folder of the test.
  void UseEmbedded() {
    // The (local) section's Folders entry leads Open into this folder, where Catalog.db then
    // appears.
    std::filesystem::create_directories(m_temp / "cat");
    WriteProfile("[(local)]\nFolders=" + (m_temp / "cat") + "\n");
  }
  static std::vector<CString> Names(CAdoDatabase& db) {
    std::vector<CString> names;
    auto set = db.GetDbConnection().Execute("SELECT Name FROM Staff ORDER BY Name");
    for (set->MoveFirst(); !set->IsEOF(); set->MoveNext()) names.push_back(set->GetField(0).GetValue().AsText());
    return names;
  }
  // Gives the code of the _com_error that the statement raises, or S_OK when it raises none; the
  // description is filled in only on an error.
  static HRESULT Raised(CAdoDatabase& db, LPCSTR statement, CString* description = nullptr) {
    try {
      db.Execute(statement);
    } catch (const _com_error& e) {
      if (description) *description = e.Description();
      return e.Error();
    }
    return S_OK;
  }
};

TEST_F(AdoDatabase, EmbeddedCatalogueRunsRewrittenStatementsAndRaisesErrors) {
  UseEmbedded();
  CAdoDatabase db;
  // A marker that success must not leave behind: Open has to overwrite it with 0.
  LONG result = 77;
  ASSERT_EQ(db.Open("Catalog", "(local)", "PC7", "SQLOLEDB.1", "", "", &result), 1);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(std::filesystem::exists(m_temp / "cat/Catalog.db"));
  db.Execute("CREATE TABLE Staff (Name NVARCHAR(50))");
  db.Execute("INSERT INTO Staff (Name) VALUES (?)", 0, {Ado::Value("O'Hara")});
  // A parameter is not SQL text, so both quotes are stored; within a literal they would stand for
  // one.
  db.Execute("INSERT INTO Staff (Name) VALUES (?)", 0, {Ado::Value("a''b")});
  // A constant in Jet's double quotes becomes the server's literal.
  db.Execute("INSERT INTO Staff (Name) VALUES (\"O'Brien\")");
  EXPECT_EQ(Names(db), (std::vector<CString>{"O'Brien", "O'Hara", "a''b"}));
  // A quoted "?" matches one character; a pattern passed for a placeholder is matched as a pattern.
  const auto count = [&db](LPCSTR where, const std::vector<Ado::Value>& parameters) {
    // Counts matches by marking them: each matching name gets a + at its end, the marked names are
    // counted, and the next UPDATE cuts the mark off so that the following call starts from the
    // same rows.
    db.Execute(CString("UPDATE Staff SET Name = Name || '+' WHERE ") + where, 0, parameters);
    int changed = 0;
    for (const CString& name : Names(db)) changed += name.Right(1) == "+" ? 1 : 0;
    db.Execute("UPDATE Staff SET Name = substr(Name, 1, length(Name) - 1) WHERE Name LIKE '*+'");
    return changed;
  };
  EXPECT_EQ(count("Name LIKE 'O''H?ra'", {}), 1);
  // The pattern stands for five characters, O'_ra, and O'Hara has six, so nothing matches.
  EXPECT_EQ(count("Name LIKE 'O''?ra'", {}), 0);
  // O% fits both O' names and the second condition takes out O'Brien, which leaves one.
  EXPECT_EQ(count("Name LIKE ? AND Name <> ?", {Ado::Value("O%"), Ado::Value("O'Brien")}), 1);
  EXPECT_EQ(Names(db), (std::vector<CString>{"O'Brien", "O'Hara", "a''b"}));
  db.Execute("DELETE * FROM Staff WHERE Name = 'O''Hara'");
  EXPECT_EQ(Names(db), (std::vector<CString>{"O'Brien", "a''b"}));

  CString description;
  EXPECT_EQ(Raised(db, "INSERT INTO Missing (Name) VALUES ('x')", &description), Ado::kNoSuchTable);
  EXPECT_FALSE(description.IsEmpty());
  // A failed statement is not a lost connection, so the database still counts as available.
  EXPECT_EQ(KvtIsDatabaseAvailable(), 1);
  db.Close();
  EXPECT_EQ(db.IsOpen(), 0);
  EXPECT_EQ(Raised(db, "DELETE FROM Staff"), E_FAIL);
}

// Names that are empty or hold a double quote make Open give up before it leaves a trace: the
// result keeps its 77, no failure is recorded and the folder stays empty.
TEST_F(AdoDatabase, RefusedNamesTouchNothing) {
  UseEmbedded();
  struct Case {
    const char* database;
    const char* server;
    const char* trueServer;
  } cases[] = {
      {"Catalog", "(local)", ""},
      {"", "(local)", "PC7"},
      {"Cata\"log", "(local)", "PC7"},
      {"Catalog", "EEG\"SRV", "PC7"},
  };
  for (const Case& c : cases) {
    CAdoDatabase db;
    LONG result = 77;
    EXPECT_EQ(db.Open(c.database, c.server, c.trueServer, "SQLOLEDB.1", "", "", &result), 0) << c.database;
    EXPECT_EQ(result, 77);
    EXPECT_EQ(db.IsOpen(), 0);
  }
  EXPECT_EQ(KvDBaseText(), "");
  EXPECT_TRUE(std::filesystem::is_empty(m_temp / "cat"));
}

TEST_F(AdoDatabase, FailedOpenIsRecordedWithoutThePassword) {
  if (!UseCluster()) GTEST_SKIP() << "no PostgreSQL test cluster";
  const std::string eeg = Own("EEG"), login = "Korvanta _ " + eeg, connect = "EEGSRV$" + eeg;
  // The login exists, but with a password other than the derived one, so the server is reached and
  // refuses it.
  MakeLogin(login, "Anders9");
  CAdoDatabase db;
  LONG result = 0;
  // The catalogue login with its derived password, which the server does not take.
  const std::string derived = CPermissions::GetDbPassword(connect.c_str());
  EXPECT_EQ(db.Open(eeg.c_str(), "EEGSRV", "EEGSRV", "sqloledb", "", "", &result), 0);
  EXPECT_EQ(result, Ado::kLoginRefused);
  const std::string time = ReadKvDBase("ADODatabase", "OpenFailTime").GetString();
  EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << time;
  const std::string message = ReadKvDBase("ADODatabase", "OpenFailMSG").GetString();
  // The prefix is eight hexadecimal digits, a blank and a colon, ten characters; the next check
  // asks for some text after it.
  EXPECT_EQ(message.substr(0, 10), "80040e4d :");
  EXPECT_GT(message.size(), 10u);
  EXPECT_EQ(KvDBaseText().find(derived), std::string::npos);

  // An explicit password is no more kept than the derived one.
  EXPECT_EQ(db.Open(eeg.c_str(), "EEGSRV", "EEGSRV", "sqloledb", login.c_str(), "Falsch7", &result), 0);
  EXPECT_EQ(KvDBaseText().find("Falsch7"), std::string::npos);
  EXPECT_EQ(db.Open(eeg.c_str(), "EEGSRV", "EEGSRV", "", "", "", &result), 0) << "no provider";
}

TEST_F(AdoDatabase, CatalogueLoginTakesItsPasswordFromTheSettingOrTheDerivation) {
  if (!UseCluster()) GTEST_SKIP() << "no PostgreSQL test cluster";
  const std::string eeg = Own("EEG"), login = "Korvanta _ " + eeg, connect = "EEGSRV$" + eeg;
  const std::string derived = CPermissions::GetDbPassword(connect.c_str());
  MakeLogin(login, derived);
  MakeDatabase(eeg, login);
  auto loggedInAs = [](CAdoDatabase& db) {
    auto set = db.GetDbConnection().Execute("SELECT current_user");
    return CString(set->GetField(0).GetValue().AsText());
  };
  {
    CAdoDatabase db;
    ASSERT_EQ(db.Open(eeg.c_str(), "EEGSRV", "EEGSRV", "SQLOLEDB.1", "", ""), 1);
    EXPECT_STREQ(loggedInAs(db), login.c_str());
    // The connection string must not give the password away after logging in; leaving out the
    // first letter finds both Password and password.
    const CString kept = db.GetDbConnection().GetConnectionString();
    EXPECT_EQ(std::string(kept.GetString()).find(derived), std::string::npos);
    EXPECT_LT(kept.Find("assword"), 0) << kept.GetString();
  }
  // The setting wins over the derivation once it holds the catalogue.
  MakeLogin(login, "Eigenes5");
  // The server now wants Eigenes5, so the next open succeeds only if the password comes from this
  // setting.
  WriteLogins(connect + "=Eigenes5\n");
  {
    CAdoDatabase db;
    EXPECT_EQ(db.Open(eeg.c_str(), "EEGSRV", "EEGSRV", "SQLOLEDB.1", "", ""), 1);
  }
  // Settings that others may read are not used at all.
  WriteLogins(connect + "=Eigenes5\n", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                          std::filesystem::perms::others_read);
  {
    CAdoDatabase db;
    LONG result = 0;
    EXPECT_EQ(db.Open(eeg.c_str(), "EEGSRV", "EEGSRV", "SQLOLEDB.1", "", "", &result), 0);
    // Had the file been used, its password would have been accepted; the refusal shows that it was
    // passed over.
    EXPECT_EQ(result, Ado::kLoginRefused);
    EXPECT_EQ(KvDBaseText().find("Eigenes5"), std::string::npos);
  }
}

// Takes seconds: two starts and stops of a server of its own, the stop being what the test is about.
TEST_F(AdoDatabase, StoppedServerMarksTheProcessDisconnected) {
  // A cluster of its own, made anew for each round.
  const cattest::OwnCluster cluster(m_temp);
  WriteProfile("[STOPSRV]\nProvider=PostgreSQL\nHost=" + cluster.Folder() + "\n");
  // The statement runs on the connection, or opens a record set on it.
  for (bool throughSet : {false, true}) {
    SCOPED_TRACE(throughSet ? "record set" : "statement");
    ASSERT_TRUE(cluster.Start());
    const std::string password = cluster.Password();
    // The flag is the process's for good: the child holds it, not the test program.
    const testsupport::ChildEnd end = testsupport::RunInChild([&] {
      CAdoDatabase db;
      // The exit codes 10 to 14 tell the parent which step failed; 12 stands for the wrong outcome
      // on either path.
      if (!db.Open("postgres", "STOPSRV", "STOPSRV", "sqloledb", "catalogue", password.c_str())) return 10;
      if (!cluster.Stop()) return 11;
      if (throughSet) {
        CAdoRecordSet set(&db);
        int timedOut = 7;
        // Losing the server is not a time-out: the set must fail to open and also put 0 in place
        // of the 7.
        if (set.OpenSet("SELECT 1 AS One", &timedOut) != 0 || timedOut != 0) return 12;
      } else {
        HRESULT raised = S_OK;
        try {
          db.Execute("SELECT 1");
        } catch (const _com_error& e) {
          raised = e.Error();
        }
        if (raised != Ado::kConnectionBroken) return 12;
      }
      if (CAdoDatabase::IsDbDisconncted() != 1 || KvtIsDatabaseAvailable() != 0) return 13;
      CAdoDatabase again;
      // The outcome of this second open does not matter; what counts is that trying again does not
      // make the process available.
      again.Open("postgres", "STOPSRV", "STOPSRV", "sqloledb", "catalogue", password.c_str());
      return KvtIsDatabaseAvailable() == 0 ? 0 : 14;
    });
    EXPECT_TRUE(end.Succeeded()) << "child status " << end.status;
  }
}

}  // namespace
