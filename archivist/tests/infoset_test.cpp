// The record-set base of the catalogue tables, on the embedded catalogue and on the PostgreSQL test cluster.
#include "archivist/catalog/records/infoset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/testsupport/catalogtest.h"
#include "platform/ui/testdriver.h"

namespace {

// A table set as the catalogue's own are made.
class PeopleSet : public CInfoSet {
 public:
  using CInfoSet::CInfoSet;
  CString GetDefaultSQL() override { return "SELECT * FROM People"; }
  // Makes the base's deletion callable from the tests. "Person" is the word that appears in the
  // message shown when a deletion is refused.
  int Delete() { return DeleteCurrent("Person"); }
};

class InfoSet : public cattest::CatalogueTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    uitest::StartToolkit();
    // Throws away boxes left by earlier tests, so that a test counts only its own.
    uitest::TakeMessageBoxes();
    // The flag is shared by the whole process, and one test here ends with it set. It is cleared
    // before and after each test so that no other test starts with a lost link.
    CAdoDatabase::SetDbDisconncted(0);
    if (!PrepareEngineCatalogue(GetParam(), "qm_infoset")) GTEST_SKIP() << "no PostgreSQL test cluster";
    ASSERT_EQ(OpenEngineCatalogue(m_db), 1);
    // The second connection plays another session: what it writes reaches an open set only when
    // that set asks the database again.
    ASSERT_EQ(OpenEngineCatalogue(m_other), 1);
    m_db.Execute("CREATE TABLE People (DbObjId NVARCHAR(32) PRIMARY KEY, Name NVARCHAR(50))");
    for (const char* name : {"Anna", "Berta", "Carl"}) Add(name);
  }
  void TearDown() override {
    CAdoDatabase::SetDbDisconncted(0);
    CatalogueTest::TearDown();
  }
  // A row added by another session.
  void Add(const char* name) {
    m_other.Execute("INSERT INTO People (DbObjId, Name) VALUES (?, ?)", 0,
                    {Ado::Value(CString("ID-") + name), Ado::Value(name)});
  }
  void Open(PeopleSet& set) {
    // Sorted by name, the three starting rows have fixed indexes: Anna 0, Berta 1, Carl 2.
    set.SetSort("Name");
    ASSERT_EQ(set.OpenSet(), 1);
  }
  static CString Name(PeopleSet& set) { return set.GetFieldAt("Name"); }

  CKorvantaDatabase m_db;
  CKorvantaDatabase m_other;
};

TEST_P(InfoSet, EmptySetOpensWithoutCurrentRow) {
  PeopleSet set(&m_db);
  // Without a current row the index is -1, both before opening and after opening on no rows.
  EXPECT_EQ(set.GetCurSel(0), -1);
  set.SetFilter("Name = ?", {Ado::Value("Nobody")});
  ASSERT_EQ(set.OpenSet(), 1);
  EXPECT_EQ(set.GetCurSel(0), -1);
  EXPECT_EQ(set.DbGetCount(0), 0u);
  EXPECT_EQ(set.DbGotoFirst(), 0);
  EXPECT_EQ(set.DbGotoNext(), 0);
  EXPECT_EQ(set.IsEmpty(0), 1);
  EXPECT_EQ(set.IsCurSelValid(0), 0);
  EXPECT_EQ(set.RestoreCurSel(), -1);
}

TEST_P(InfoSet, MovesKeepTheCurrentRowInsideTheSet) {
  PeopleSet set(&m_db);
  Open(set);
  EXPECT_EQ(set.GetCurSel(0), 0);
  EXPECT_EQ(set.DbGotoLast(), 1);
  // A refused move leaves the row where it was, at index 2, and not behind the end.
  EXPECT_EQ(set.DbGotoNext(), 0);
  EXPECT_EQ(set.GetCurSel(0), 2);
  EXPECT_STREQ(Name(set), "Carl");
  EXPECT_EQ(set.DbGotoPrevious(), 1);
  EXPECT_EQ(set.GetCurSel(0), 1);
  EXPECT_EQ(set.DbGotoFirst(), 1);
  EXPECT_EQ(set.DbGotoPrevious(), 0);
  EXPECT_EQ(set.GetCurSel(0), 0);
  EXPECT_STREQ(Name(set), "Anna");

  // Starting in the middle shows that an index outside 0 to 2 is refused and not moved to the
  // nearest end.
  ASSERT_EQ(set.DbSetCurSel(1, 0), 1);
  for (int outside : {-1, 3}) {
    EXPECT_EQ(set.DbSetCurSel(outside, 0), 0) << outside;
    EXPECT_EQ(set.GetCurSel(0), 1);
    EXPECT_STREQ(Name(set), "Berta");
  }
  EXPECT_EQ(set.DbGetCount(0), 3u);
  EXPECT_STREQ(Name(set), "Berta") << "counting comes back to the row";
  // MoveFirst moves the rows without touching the remembered index, so RestoreCurSel can return to
  // 1.
  set.MoveFirst();
  EXPECT_EQ(set.RestoreCurSel(), 1);
  EXPECT_STREQ(Name(set), "Berta");
}

TEST_P(InfoSet, FindAndSelectComparesExactText) {
  PeopleSet set(&m_db);
  Open(set);
  // Starts away from the first row, so a failed search that did not come back would be noticed.
  ASSERT_EQ(set.DbGotoLast(), 1);
  EXPECT_EQ(set.FindAndSelect("Name", "berta"), 0);
  EXPECT_EQ(set.GetCurSel(0), 2);
  EXPECT_STREQ(Name(set), "Carl") << "the previous row again";
  // A matching beginning is not enough; the whole text has to be equal.
  EXPECT_EQ(set.FindAndSelect("Name", "Bert"), 0);
  EXPECT_EQ(set.FindAndSelect("Name", "Berta"), 1);
  EXPECT_EQ(set.GetCurSel(0), 1);
  EXPECT_STREQ(Name(set), "Berta");
}

TEST_P(InfoSet, RequeryFollowsTheRowOrItsIndex) {
  PeopleSet set(&m_db);
  Open(set);
  ASSERT_EQ(set.DbSetCurSel(1, 0), 1);
  // Aaron sorts before Anna, which pushes Berta from index 1 to 2. The requery finds her by her id
  // and not by her old place.
  Add("Aaron");
  EXPECT_EQ(set.RequerySet(nullptr), 1);
  EXPECT_STREQ(Name(set), "Berta") << "the same row, now at index 2";
  EXPECT_EQ(set.GetCurSel(0), 2);

  // The rows are now Aaron, Anna and Carl. The current one is gone, so the old index 2 decides and
  // gives Carl.
  m_other.Execute("DELETE FROM People WHERE Name = 'Berta'");
  EXPECT_EQ(set.RequerySet(nullptr), 1);
  EXPECT_EQ(set.GetCurSel(0), 2);
  EXPECT_STREQ(Name(set), "Carl") << "the row now at that index";

  // Only indexes 0 and 1 remain, so neither the row nor its index exists; the set falls back to
  // the first row, not the last.
  m_other.Execute("DELETE FROM People WHERE Name = 'Carl'");
  EXPECT_EQ(set.RequerySet(nullptr), 1);
  EXPECT_EQ(set.GetCurSel(0), 0);
  EXPECT_STREQ(Name(set), "Aaron");
}

TEST_P(InfoSet, ChangeTestComparesIdsInOrder) {
  PeopleSet set(&m_db);
  Open(set);
  ASSERT_EQ(set.DbSetCurSel(1, 0), 1);
  EXPECT_EQ(set.DbIsSetChanged(), 0);
  EXPECT_STREQ(Name(set), "Berta");
  Add("Dora");
  EXPECT_EQ(set.DbIsSetChanged(), 1);
  // The test takes the state it has just found as its new basis, so the same change is announced
  // once.
  EXPECT_EQ(set.DbIsSetChanged(), 0);
  m_other.Execute("DELETE FROM People WHERE Name = 'Dora'");
  EXPECT_EQ(set.DbIsSetChanged(), 1);
  // The ids and their number stay the same, but the order turns from Anna, Berta, Carl into Berta,
  // Carl, Zeno. Comparing the count alone would miss this.
  m_other.Execute("UPDATE People SET Name = 'Zeno' WHERE Name = 'Anna'");
  EXPECT_EQ(set.DbIsSetChanged(), 1);
  EXPECT_STREQ(Name(set), "Berta");
}

TEST_P(InfoSet, CloneOnlyReads) {
  PeopleSet set(&m_db);
  Open(set);
  // The clone is open at once through the set it is made from, so that set has to be open before.
  PeopleSet clone(&m_db, &set);
  EXPECT_EQ(clone.IsOpen(0), 1);
  EXPECT_EQ(clone.OpenSet(), 0);
  EXPECT_EQ(clone.RequerySet(nullptr), 0);
  EXPECT_EQ(clone.CanEdit(), 0);
  EXPECT_EQ(clone.CanDelete(), 0);
  EXPECT_EQ(clone.Delete(), 0);
  EXPECT_STREQ(clone.GetNewRecId(), "");
  // Refusing to write does not stop the clone from moving and reading.
  EXPECT_EQ(clone.DbGotoLast(), 1);
  EXPECT_STREQ(Name(clone), "Carl");
  EXPECT_EQ(set.CanEdit(), 1);
  EXPECT_EQ(set.DbGetCount(0), 3u) << "the clone deleted nothing";
}

TEST_P(InfoSet, ClosedCatalogueAndLostSets) {
  PeopleSet set(&m_db);
  Open(set);
  ASSERT_EQ(set.DbSetCurSel(2, 0), 1);
  // The qualified name runs the base class's Close even if the derived class has its own.
  m_db.CAdoDatabase::Close();
  EXPECT_EQ(set.IsOpen(0), 0);
  EXPECT_EQ(set.IsEmpty(0), 1);
  EXPECT_EQ(set.GetCurSel(0), -1);
  EXPECT_EQ(set.IsCurSelValid(0), 0);
  EXPECT_EQ(set.CanEdit(), 0);
  // With 0 the answers also depend on the catalogue being open; with 1 they come from the rows
  // alone, which still stand at index 2.
  EXPECT_EQ(set.IsOpen(1), 1) << "the rows are still there";
  EXPECT_EQ(set.IsEmpty(1), 0);
  EXPECT_EQ(set.GetCurSel(1), 2);
  EXPECT_EQ(CAdoDatabase::IsDbDisconncted(), 0);
  ASSERT_EQ(OpenEngineCatalogue(m_db), 1);

  // Closed with Close: nothing is lost.
  set.Close();
  EXPECT_EQ(set.IsOpen(0), 0);
  EXPECT_EQ(set.GetCurSel(0), -1);
  EXPECT_EQ(CAdoDatabase::IsDbDisconncted(), 0);
  // Found closed while it counts as open: the link is taken for lost.
  Open(set);
  // Closes the rows beneath the set, which goes on counting itself as open. The flag stays 0 until
  // IsOpen(0) notices the difference, so the order of the next three checks matters.
  set.CAdoRecordSet::Close();
  EXPECT_EQ(CAdoDatabase::IsDbDisconncted(), 0);
  EXPECT_EQ(set.IsOpen(0), 0);
  EXPECT_EQ(CAdoDatabase::IsDbDisconncted(), 1);
}

TEST_P(InfoSet, RefusedDeleteIsShownAndReported) {
  PeopleSet set(&m_db);
  Open(set);
  ASSERT_EQ(set.FindAndSelect("Name", "Berta"), 1);
  EXPECT_EQ(set.Delete(), 1);
  ASSERT_EQ(set.FindAndSelect("Name", "Carl"), 1);
  // The open set still shows Carl, but the row has gone, so the deletion below finds nothing to
  // delete.
  m_other.Execute("DELETE FROM People WHERE Name = 'Carl'");
  // The answer is queued first, since the box is shown while Delete is running.
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(set.Delete(), 0);
  std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  CString expected;
  expected.Format(ArchivistLoadString(23092), "L\xF6schen", "Person");
  EXPECT_STREQ(boxes[0].text, expected);
  EXPECT_EQ(set.RequerySet(nullptr), 1);
  // Of three rows, Berta was deleted by the set and Carl by the other session; Anna is left.
  EXPECT_EQ(set.DbGetCount(0), 1u);
}

// The engine's name is both the parameter that picks the catalogue and the ending of the test's
// name, where only letters, digits and underscores are allowed.
INSTANTIATE_TEST_SUITE_P(Engines, InfoSet, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
