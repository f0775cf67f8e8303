// Searching record sets and the row locks between sessions, on the embedded catalogue and on the PostgreSQL
// test cluster.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archivist/catalog/ado/adorecordset.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/testsupport/catalogtest.h"
#include "platform/ui/dialog.h"
#include "platform/ui/testdriver.h"
#include "testsupport/childprocess.h"

namespace {

// Runs its searches and row locks once for each engine named by the test parameter. SetUp opens
// the catalogue in m_db and makes the People table; a test fills it through AddPeople, and OpenOn
// opens a set in name order and can stand it on one person. The lock tests need a second session
// on the same catalogue: one opens another CAdoDatabase, the other starts a child process that
// takes the lock and is then killed.
class RecordSearch : public cattest::CatalogueTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    uitest::StartToolkit();
    uitest::TakeMessageBoxes();
    if (!PrepareEngineCatalogue(GetParam(), "qm_search")) GTEST_SKIP() << "no PostgreSQL test cluster";
    ASSERT_EQ(OpenEngineCatalogue(m_db), 1);
    m_db.Execute("CREATE TABLE People (Id INTEGER PRIMARY KEY, DbObjId NVARCHAR(32), Name NVARCHAR(50))");
    m_db.Execute("CREATE INDEX IX_People_Name ON People (Name)");
  }

  // A name that begins with '-' gets a null DbObjId, which makes a row that cannot be locked.
  // m_rows runs on between calls, so Id stays unique even after a test has deleted the earlier
  // rows.
  void AddPeople(const std::vector<const char*>& names) {
    for (const char* name : names) {
      ++m_rows;
      const CString id = CString("ID") + std::to_string(m_rows).c_str();
      m_db.Execute("INSERT INTO People (Id, DbObjId, Name) VALUES (?, ?, ?)", 0,
                   {Ado::Value(m_rows), *name == '-' ? Ado::Value::MakeNull() : Ado::Value(id), Ado::Value(name)});
    }
  }
  // A set on the people of that name order, standing on the named one.
  static void OpenOn(CAdoRecordSet& set, const char* order, const char* name = nullptr) {
    // A failed ASSERT leaves only this helper, not the calling test, which goes on with a set that
    // may not be open.
    ASSERT_EQ(set.OpenSet(CString("SELECT * FROM People ORDER BY Name ") + order, nullptr), 1);
    if (name) {
      ASSERT_EQ(set.FindFirst(CString("[Name] = '") + name + "'"), 1);
    }
  }

  CAdoDatabase m_db;
  int m_rows = 0;
};

TEST_P(RecordSearch, FindFirstSearchesFromTheTopOfAnOpenSet) {
  AddPeople({"Anna", "Berta", "Carl"});
  CAdoRecordSet set(&m_db);
  OpenOn(set, "ASC");
  set.MoveLast();
  EXPECT_EQ(set.FindFirst("[Name] = \"Berta\""), 1);
  EXPECT_STREQ(set.GetFieldAt("Name"), "Berta");
  // A miss leaves the set past its last row, and from there even Anna, who exists, is not found; a
  // caller cannot simply search again.
  EXPECT_EQ(set.FindFirst("Name = \"Zoe\""), 0);
  EXPECT_TRUE(set.IsEOF());
  EXPECT_EQ(set.FindFirst("[Name] = 'Anna'"), 0) << "past its last row";
  EXPECT_EQ(set.FindFirst("[Nobody] = 'Anna'"), 0);

  CAdoRecordSet none(&m_db);
  ASSERT_EQ(none.OpenSet("SELECT * FROM People WHERE Id < 0", nullptr), 1);
  EXPECT_EQ(none.FindFirst("[Name] = 'Anna'"), 0);
  CAdoRecordSet closed(&m_db);
  EXPECT_EQ(closed.FindFirst("[Name] = 'Anna'"), 0);
}

// Positions count from 0 in the set's own order: descending, Emil, Dora, Carl, Berta, Anna puts
// Berta at 3. On a miss the position is a neighbouring row, not a place to insert: Zoe stops at 2,
// although three names come before her. An empty set gives -1.
TEST_P(RecordSearch, BinSearchReportsTheRowWhereItStopped) {
  struct Case {
    std::vector<const char*> rows;
    const char* order;
    const char* key;
    // With 1 a row matches if it begins with the key, so Ber finds Bernd; with 0 the search stops
    // on the same row but reports a miss.
    int prefix;
    int found;
    int position;
  } cases[] = {
      {{}, "ASC", "Berta", 0, 0, -1},
      {{"Anna", "Berta", "Carl"}, "ASC", "Berta", 0, 1, 1},
      {{"Anna", "Berta", "Carl"}, "ASC", "bERTA", 0, 1, 1},
      {{"Anna", "Berta", "Carl"}, "ASC", "Anna", 0, 1, 0},
      {{"Anna", "Berta", "Carl"}, "ASC", "Carl", 0, 1, 2},
      {{"Anna", "Berta", "Carl"}, "ASC", "Aaron", 0, 0, 0},
      {{"Anna", "Berta", "Carl"}, "ASC", "Zoe", 0, 0, 2},
      {{"Bernd", "Carl"}, "ASC", "Ber", 1, 1, 0},
      {{"Bernd", "Carl"}, "ASC", "Ber", 0, 0, 0},
      {{"Anna", "Berta", "Carl", "Dora", "Emil"}, "DESC", "Berta", 0, 1, 3},
      {{"Anna", "Berta", "Carl", "Dora"}, "ASC", "Bz", 0, 0, 1},
      // The bisection ends between Anna and Carl: the result describes Anna, the row it reports.
      {{"Anna", "Carl"}, "ASC", "Ca", 1, 0, 0},
  };
  for (const Case& c : cases) {
    m_db.Execute("DELETE FROM People");
    AddPeople(c.rows);
    CAdoRecordSet set(&m_db);
    OpenOn(set, c.order);
    // Starts on the last row, so a search that stops elsewhere and does not return shows up
    // against before.
    if (!c.rows.empty()) set.DbMoveTo(static_cast<LONG>(c.rows.size()) - 1);
    const CString before = set.GetFieldAt("Name");
    int position = 99;
    EXPECT_EQ(set.BinSearch("Name", c.key, position, std::string(c.order) == "ASC", c.prefix), c.found) << c.key;
    EXPECT_EQ(position, c.position) << c.key;
    EXPECT_STREQ(set.GetFieldAt("Name"), before) << "back on the row it stood on";
  }
}

TEST_P(RecordSearch, SeekUsesTheIndexOfATableSet) {
  AddPeople({"Anna", "Berta", "Carl"});
  CAdoRecordSet table(&m_db);
  // Opening the table itself lets Seek use the index set next; the statement's set below is
  // refused with the same index name.
  ASSERT_EQ(table.Open(1, "People", 0), 1);
  table.SetCurrentIndex("IX_People_Name");
  const COleVariant berta("Berta");
  EXPECT_EQ(table.Seek("=", &berta), 1);
  EXPECT_STREQ(table.GetFieldAt("Name"), "Berta");
  EXPECT_EQ(table.Seek(">", &berta), 1);
  EXPECT_STREQ(table.GetFieldAt("Name"), "Carl");
  // The last seek ended on Carl; starting from Anna shows that an operator Seek does not accept
  // leaves the set where it was.
  table.MoveFirst();
  EXPECT_EQ(table.Seek("<>", &berta), 0);
  EXPECT_STREQ(table.GetFieldAt("Name"), "Anna") << "nothing sought";
  const COleVariant zoe("Zoe");
  EXPECT_EQ(table.Seek("=", &zoe), 0);

  CAdoRecordSet statement(&m_db);
  OpenOn(statement, "ASC");
  statement.SetCurrentIndex("IX_People_Name");
  EXPECT_EQ(statement.Seek("=", &berta), 0) << "a statement's set offers no index";
}

// On the server each refusal waits out the catalogue's lock time-out of 2 s, three of them: real time that
// PostgreSQL's lock_timeout keeps, which no test clock reaches. The embedded catalogue's lock file is polled
// on the process's clock, which passes the time-outs at once.
TEST_P(RecordSearch, RowLockKeepsOtherSessionsOut) {
  RefusedLocksAtOnce();
  AddPeople({"Anna", "Berta", "-"});
  CAdoDatabase other;
  ASSERT_EQ(OpenEngineCatalogue(other), 1);
  CAdoRecordSet mine(&m_db), theirs(&other);
  OpenOn(mine, "ASC", "Berta");
  OpenOn(theirs, "ASC", "Berta");

  EXPECT_EQ(mine.LockEdit(1), 1);
  EXPECT_EQ(mine.LockEdit(1), 1) << "the session holds it already";
  // The answer has to be queued first, because the refused LockEdit shows its box before it
  // returns.
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(theirs.LockEdit(1), 0);
  std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_STREQ(boxes[0].text, ArchivistLoadString(22432));
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
  EXPECT_EQ(theirs.LockEdit(0), 0);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty()) << "not asked to show it";

  // Another row is free; the row without id cannot be locked, and the server is not asked (it would refuse
  // an empty name, which shows the message).
  ASSERT_EQ(theirs.FindFirst("[Name] = 'Anna'"), 1);
  EXPECT_EQ(theirs.LockEdit(1), 1);
  ASSERT_EQ(theirs.FindFirst("[Name] = '-'"), 1);
  EXPECT_EQ(theirs.LockEdit(1), 0);
  EXPECT_EQ(theirs.UnlockEdit(), 0);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());

  // Taken twice, given back twice.
  EXPECT_EQ(mine.UnlockEdit(), 1);
  ASSERT_EQ(theirs.FindFirst("[Name] = 'Berta'"), 1);
  // One of the two locks taken by mine is still outstanding, so Berta stays refused until the
  // second UnlockEdit.
  EXPECT_EQ(theirs.LockEdit(0), 0);
  EXPECT_EQ(mine.UnlockEdit(), 1);
  EXPECT_EQ(theirs.LockEdit(0), 1);
  // Returns 1 although theirs holds Berta by now, so a 1 does not prove that a lock was given up.
  EXPECT_EQ(mine.UnlockEdit(), 1) << "held by no one of this session";

  CAdoRecordSet clone(&m_db, &mine);
  EXPECT_EQ(clone.LockEdit(0), 0);
  mine.MoveLast();
  mine.MoveNext();
  EXPECT_EQ(mine.LockEdit(0), 0) << "past the last row";
  EXPECT_EQ(CAdoDatabase::IsDbDisconncted(), 0);
}

TEST_P(RecordSearch, LockOfAKilledHolderIsReleased) {
  AddPeople({"Anna", "Berta"});
  testsupport::ChildProcess holder;
  // The child opens its own connection, so its lock belongs to another session. It returns 1 if
  // the catalogue did not open and 2 if the set did not open or the lock was refused.
  ASSERT_TRUE(holder.Start([this] {
    CAdoDatabase db;
    if (OpenEngineCatalogue(db) != 1) return 1;
    CAdoRecordSet set(&db);
    if (set.OpenSet("SELECT * FROM People WHERE Name = 'Berta'", nullptr) != 1 || set.LockEdit(0) != 1) return 2;
    testsupport::TellParent("locked");
    testsupport::AwaitParent();
    return 0;
  }));
  std::string message;
  // Waiting for the message keeps the parent from asking for the row before the child holds it.
  ASSERT_TRUE(holder.Receive(&message));
  ASSERT_EQ(message, "locked");
  CAdoRecordSet set(&m_db);
  OpenOn(set, "ASC", "Berta");
  EXPECT_EQ(set.LockEdit(0), 0);
  // A killed child runs neither UnlockEdit nor its destructors, so the lock has to end with the
  // process itself.
  holder.Kill();
  EXPECT_EQ(set.LockEdit(0), 1);
  EXPECT_EQ(set.UnlockEdit(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordSearch, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
