// CDbBrowseDialog: the servers of the data-source profile, the catalogue databases of the chosen or typed
// server (on the PostgreSQL test cluster), the results and the messages of a server that cannot be reached.
#include "archivist/storage/opendbdlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "archivist/catalog/ado/adodatabase.h"
#include "archivist/catalog/schema/catalogschema.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/testsupport/catalogtest.h"
#include "bedrock/bedrockmodule.h"
#include "platform/ui/dialog.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/winhelp.h"
#include "testsupport/filelock.h"

namespace {

using cattest::CatalogueTest;

struct Results {
  INT_PTR result = 0;
  CString server, database, trueServer;
};

// Tests that only need a server out of reach point the profile at a host path that does not exist;
// the two that need real databases call UseCluster and are skipped when it fails.
class DbBrowse : public CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    uitest::StartToolkit();
    uitest::ClearScripts();
    uitest::TakeMessageBoxes();
    uitest::TakeUnexpectedDialogs();
  }
  void TearDown() override {
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    uitest::ClearScripts();
    CatalogueTest::TearDown();
  }
  // The script is registered before DoModal, which blocks until the script has ended the dialog;
  // nothing here cancels one left open. The getters are asked after the window has closed, so they
  // must answer from the object and not from the controls.
  Results Run(LPCSTR server, LPCSTR database, LPCSTR trueServer, uitest::DialogScript script) {
    uitest::OnDialog(IDD_OPENDATABASE, std::move(script));
    CDbBrowseDialog dialog(server, database, trueServer);
    Results r;
    r.result = dialog.DoModal();
    r.server = dialog.GetServer();
    r.database = dialog.GetDatabase();
    r.trueServer = dialog.GetTrueServer();
    return r;
  }
  // As the user: the server field's text changes (the box tells the dialog, CBN_EDITCHANGE).
  static void TypeServer(uitest::DialogDriver& d, const char* text) {
    // A Windows combo box sends no CBN_EDITCHANGE for text set by a program, so the notification
    // is sent by hand; without it the dialog would not learn that a server was typed.
    const HWND box = ::GetDlgItem(d.Handle(), IDC_OPENDB_SERVER);
    d.SetText(IDC_OPENDB_SERVER, text);
    ::SendMessage(d.Handle(), WM_COMMAND, MAKEWPARAM(IDC_OPENDB_SERVER, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(box));
  }
  // As the user: opens the database list and closes it again.
  static void OpenDatabaseList(uitest::DialogDriver& d) {
    // Dropping the list down makes the box send CBN_DROPDOWN to the dialog, the moment at which a
    // typed server is queried. The list is closed at once so that it does not stay open over the
    // next step.
    const HWND list = ::GetDlgItem(d.Handle(), IDC_OPENDB_DATABASE);
    ::SendMessage(list, CB_SHOWDROPDOWN, TRUE, 0);
    ::SendMessage(list, CB_SHOWDROPDOWN, FALSE, 0);
  }
  static CString Selected(uitest::DialogDriver& d, int id) {
    const int at = d.Selection(id);
    return at < 0 ? CString() : d.Items(id)[static_cast<size_t>(at)];
  }
  static bool Holds(const std::vector<CString>& items, LPCSTR text) {
    return std::find(items.begin(), items.end(), CString(text)) != items.end();
  }
  // A catalogue database on the cluster (m_full), and one that lacks VolumeInfo (m_part).
  void MakeCatalogues() {
    m_full = Own("qm_browse_full");
    m_part = Own("qm_browse_part");
    std::string part;
    // Seven tables, each with just its identifier column: a check that looked at only some of the
    // names could take this database for a catalogue.
    for (const char* table : {"DatabaseInfo", "PatientInfo", "StaffInfo", "PhyMontage", "FileInfo", "FileReport",
                              "FileStatistic"})
      part += std::string("CREATE TABLE ") + table + " (DbObjId CHAR(29));";
    MakeServerLoginAndDatabases({m_full, m_part}, part);
    CAdoDatabase full;
    ASSERT_EQ(full.Open(m_full.c_str(), "EEGSRV", "EEGSRV", "sqloledb", "catalogue", ClusterPassword().c_str()), 1);
    catalogue::CreateCatalogueTables(full.GetDbConnection());
  }
  std::string m_full, m_part;
};

TEST_F(DbBrowse, TheGivenServerAndDatabaseAreChosenAtStart) {
  // SRVB comes first in the profile but SRVA first in every expected list, so the entries do not
  // follow the file's order; EEGX, added from outside, is sorted ahead of both.
  WriteProfile("[SRVB]\nProvider=PostgreSQL\nHost=/nonexistent\n[SRVA]\nProvider=PostgreSQL\nHost=/nonexistent\n");
  // EEGX is in no section and becomes an entry of its own; srva picks the existing entry SRVA
  // instead of adding a second; SRVQ comes without a database, so it is neither added nor chosen.
  struct Case {
    const char* server;
    const char* database;
    std::vector<CString> servers;
    const char* selected;
    std::vector<CString> databases;
  } cases[] = {
      {"EEGX", "Kat", {"EEGX", "SRVA", "SRVB"}, "EEGX", {"Kat"}},
      {"srva", "Kat", {"SRVA", "SRVB"}, "SRVA", {"Kat"}},  // an entry that equals it without regard to case
      {"SRVQ", "", {"SRVA", "SRVB"}, "", {}},              // both are needed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    std::vector<CString> servers, databases;
    CString selected, database;
    const Results r = Run(c.server, c.database, "WAHR", [&](uitest::DialogDriver& d) {
      // The literal is split because a hexadecimal escape takes every hex digit that follows: in
      // one piece, \xF6 would swallow the two letters f.
      EXPECT_EQ(d.Caption(), "Datenbank \xF6" "ffnen");
      servers = d.Items(IDC_OPENDB_SERVER);
      databases = d.Items(IDC_OPENDB_DATABASE);
      selected = Selected(d, IDC_OPENDB_SERVER);
      database = Selected(d, IDC_OPENDB_DATABASE);
      d.End(IDCANCEL);
    });
    EXPECT_EQ(r.result, IDCANCEL);
    EXPECT_EQ(servers, c.servers);
    EXPECT_EQ(databases, c.databases);
    EXPECT_EQ(selected, c.selected);
    EXPECT_EQ(database, c.databases.empty() ? "" : c.database);
  }
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

TEST_F(DbBrowse, OkWithoutServerTextKeepsWhatWasGiven) {
  WriteProfile("[SRVA]\nProvider=PostgreSQL\nHost=/nonexistent\n");
  struct Case {
    const char* server;
    const char* database;
  } cases[] = {{"SRVQ", ""}, {"", "Kat"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    // Both rows give just one half of the pair, so the dialog takes nothing over at the start and
    // OK finds an empty server field. The true name WAHR survives because no server is asked for
    // another.
    const Results r = Run(c.server, c.database, "WAHR", [](uitest::DialogDriver& d) { d.Click(IDOK); });
    EXPECT_EQ(r.result, IDOK);
    EXPECT_EQ(r.server, c.server);
    EXPECT_EQ(r.database, c.database);
    EXPECT_EQ(r.trueServer, "WAHR");
  }
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty()) << "no connection was tried";
}

TEST_F(DbBrowse, AServerThatCannotBeReachedIsReportedAndOkStillEnds) {
  WriteProfile("[EEGSRV]\nProvider=PostgreSQL\nHost=/nonexistent\n");
  std::vector<uitest::ShownMessageBox> opened;
  std::vector<CString> databases;
  const Results r = Run("", "", "", [&](uitest::DialogDriver& d) {
    // Chosen from the list, the failure shows nothing.
    d.Select(IDC_OPENDB_SERVER, 0);
    EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
    TypeServer(d, "EEGSRV");
    // One answer for each of the two boxes that opening the list brings up: the failed connection,
    // then the lack of databases.
    uitest::AnswerMessageBox(IDOK);
    uitest::AnswerMessageBox(IDOK);
    OpenDatabaseList(d);
    // Taken inside the script, so that the boxes read after Run are those of the OK click alone.
    opened = uitest::TakeMessageBoxes();
    databases = d.Items(IDC_OPENDB_DATABASE);
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
  });
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_STREQ(opened[0].text, ArchivistLoadString(22435));
  EXPECT_STREQ(opened[1].text, "Keine Datenbank verf\xFC" "gbar");
  EXPECT_EQ(opened[1].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  EXPECT_TRUE(databases.empty());

  const std::vector<uitest::ShownMessageBox> atOk = uitest::TakeMessageBoxes();
  ASSERT_EQ(atOk.size(), 1u);
  EXPECT_STREQ(atOk[0].text, ArchivistLoadString(22435));
  EXPECT_EQ(r.result, IDOK);
  EXPECT_EQ(r.server, "EEGSRV");
  // No server could be asked for its own name, so the true name equals the typed one.
  EXPECT_EQ(r.trueServer, "EEGSRV");
}

TEST_F(DbBrowse, ChoosingTheInitialServerChoosesTheInitialDatabase) {
  if (!UseCluster()) GTEST_SKIP() << "no PostgreSQL test cluster";
  MakeCatalogues();
  std::vector<CString> databases;
  CString chosen;
  std::vector<CString> known;
  int boxes = -1;
  const Results r = Run("EEGSRV", m_full.c_str(), "", [&](uitest::DialogDriver& d) {
    d.Select(IDC_OPENDB_SERVER, 0);
    databases = d.Items(IDC_OPENDB_DATABASE);
    chosen = Selected(d, IDC_OPENDB_DATABASE);
    // The server is gone now: opening the list uses the names already known, and asks nobody.
    WriteProfile("[EEGSRV]\nProvider=PostgreSQL\nHost=/nonexistent\n");
    // A new query would now fail and show boxes, as in the test above. No box and an unchanged
    // list together show that nobody was asked.
    OpenDatabaseList(d);
    known = d.Items(IDC_OPENDB_DATABASE);
    boxes = static_cast<int>(uitest::TakeMessageBoxes().size());
    d.Select(IDC_OPENDB_DATABASE,
             static_cast<int>(std::find(known.begin(), known.end(), CString(m_full.c_str())) - known.begin()));
    d.End(IDCANCEL);
  });
  EXPECT_TRUE(Holds(databases, m_full.c_str()));
  EXPECT_FALSE(Holds(databases, m_part.c_str())) << "a database without all eight tables";
  EXPECT_EQ(chosen, m_full.c_str());
  EXPECT_EQ(known, databases);
  EXPECT_EQ(boxes, 0);
  EXPECT_EQ(r.result, IDCANCEL);
}

TEST_F(DbBrowse, ATypedServerIsQueriedAndConnectedAtOk) {
  if (!UseCluster()) GTEST_SKIP() << "no PostgreSQL test cluster";
  MakeCatalogues();
  std::vector<CString> databases;
  const Results r = Run("", "", "", [&](uitest::DialogDriver& d) {
    TypeServer(d, "eegsrv");
    // Typing alone starts no query: the list stays empty until it is opened.
    EXPECT_TRUE(d.Items(IDC_OPENDB_DATABASE).empty());
    EXPECT_EQ(d.Text(IDC_OPENDB_SERVER), "eegsrv");
    OpenDatabaseList(d);
    databases = d.Items(IDC_OPENDB_DATABASE);
    const auto at = std::find(databases.begin(), databases.end(), CString(m_full.c_str()));
    ASSERT_NE(at, databases.end());
    d.Select(IDC_OPENDB_DATABASE, static_cast<int>(at - databases.begin()));
    d.Click(IDOK);
  });
  EXPECT_FALSE(Holds(databases, m_part.c_str()));
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
  EXPECT_EQ(r.result, IDOK);
  // The toolkit's box may take the list's entry for the typed text when the list opens, as the system's does.
  EXPECT_EQ(r.server.CompareNoCase("eegsrv"), 0) << r.server.GetString();
  EXPECT_EQ(r.trueServer, "EEGSRV") << "the server's own name";
  EXPECT_EQ(r.database, m_full.c_str());
}

ULONG_PTR g_openDbHelpContext = 0;
int g_openDbHelpRequests = 0;
// A free function keeps nothing of its own between calls, so the topic and the number of requests
// go to the globals, and the test sets the counter back itself.
BOOL RecordOpenDbHelp(HWND, LPCSTR, UINT, ULONG_PTR context) {
  g_openDbHelpContext = context;
  ++g_openDbHelpRequests;
  return TRUE;
}

TEST_F(DbBrowse, HelpButtonAndF1ShowTheDialogsTopic) {
  WriteProfile("");
  // The map is written beside the program, where other test processes started from the same folder
  // would see it; the lock object lasts until the test returns.
  const testsupport::ExclusiveFileLock helpMap = testsupport::LockHelpMap();
  const std::string program = bedrock::ModuleFile(nullptr);
  const std::string map = program.substr(0, program.find_last_of('/') + 1) + "QUILMARA.HH";
  // The temporary stream is destroyed at the end of the statement, which writes out and closes the
  // file before the dialog needs it.
  std::ofstream(map) << "x HS_ARCHIVIST_IDD_OPENDATABASE 57\n";
  const platform::ui::HelpHandler previous = platform::ui::SetHelpHandler(RecordOpenDbHelp);
  g_openDbHelpRequests = 0;
  std::vector<ULONG_PTR> contexts;
  Run("", "", "", [&](uitest::DialogDriver& d) {
    d.Click(IDC_OPENDB_HELP);
    contexts.push_back(g_openDbHelpContext);
    // Cleared so that the second 57 must come from F1 and cannot be left over from the button.
    g_openDbHelpContext = 0;
    uitest::TypeKey(d.Handle(), VK_F1);
    contexts.push_back(g_openDbHelpContext);
    d.End(IDCANCEL);
  });
  platform::ui::SetHelpHandler(previous);
  std::remove(map.c_str());
  EXPECT_EQ(g_openDbHelpRequests, 2);
  EXPECT_EQ(contexts, (std::vector<ULONG_PTR>{57, 57}));
}

}  // namespace
