/*
 * Tests the record set on an open catalogue database: building its statement, moving, reading,
 * editing, cloning, saving to a file and timing out. Apart from the statement test, the cases are
 * set up once per engine, embedded and PostgreSQL, and the fixture gives each run a new Staff
 * table of three rows on which the expected numbers build. The record sets work on the fixture's
 * database object, so they must go away first, which they do as locals of the test bodies.
 */
#include "archivist/catalog/ado/adorecordset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archivist/testsupport/catalogtest.h"
#include "platform/base/oleauto.h"
#include "platform/ui/dialog.h"
#include "platform/ui/testdriver.h"

namespace {

TEST(AdoRecordSetStatement, FilterAndSortJoinTheStatement) {
  struct Case {
    const char* sql;
    const char* filter;
    const char* sort;
    const char* opened;
    const char* storedFilter;
    const char* storedSort;
  } cases[] = {
      {"SELECT * FROM PatientInfo", "Name = 'x' ORDER BY Name", "",
       "SELECT * FROM PatientInfo WHERE Name = 'x' ORDER BY Name", "Name = 'x'", "Name"},
      {"SELECT * FROM T", " WHERE A = 1", "ORDER BY A", "SELECT * FROM T WHERE A = 1 ORDER BY A", " WHERE A = 1",
       "ORDER BY A"},
      {"SELECT * FROM T", "Date =NULL", "", "SELECT * FROM T WHERE Date  IS NULL", "Date =NULL", ""},
      {"SELECT DISTINCTROW A FROM T", "B = \"O'Hara\" AND C LIKE 'a*'", "", 
       "SELECT DISTINCT A FROM T WHERE B = 'O''Hara' AND C LIKE 'a%'", "B = \"O'Hara\" AND C LIKE 'a*'", ""},
  };
  for (const Case& c : cases) {
    // Copies, because BuildStatement may change both: from the filter Name = 'x' ORDER BY Name it
    // moves the sort into the second string and leaves Name = 'x' in the first.
    CString filter = c.filter;
    CString sort = c.sort;
    EXPECT_STREQ(CAdoRecordSet::BuildStatement(c.sql, filter, sort), c.opened) << c.filter;
    EXPECT_STREQ(filter, c.storedFilter);
    EXPECT_STREQ(sort, c.storedSort);
    // Building again, as Requery does, gives the same statement.
    EXPECT_STREQ(CAdoRecordSet::BuildStatement(c.sql, filter, sort), c.opened) << c.filter;
  }
}

// The same cases on the embedded catalogue and on the PostgreSQL test cluster.
class AdoRecordSet : public cattest::CatalogueTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    // Skipping here also keeps the test body from running.
    if (!PrepareEngineCatalogue(GetParam(), "qm_recordset")) GTEST_SKIP() << "no PostgreSQL test cluster";
    ASSERT_EQ(OpenEngineCatalogue(m_db), 1);
    // The rows below leave Notes and Data unset, so reading them meets NULL; CHAR(8) is there for
    // the padding.
    m_db.Execute("CREATE TABLE Staff (Id INTEGER PRIMARY KEY, Name NVARCHAR(50), Code CHAR(8), Notes NTEXT, "
                 "Score NUMERIC(10,1), Data IMAGE)");
    // Gives Name1 with 1.5 up to Name3 with 3.5; the digit is made from one character, so the ids
    // have to stay below 10.
    for (int id = 1; id <= 3; ++id)
      m_db.Execute("INSERT INTO Staff (Id, Name, Code, Score) VALUES (?, ?, ?, ?)", 0,
                   {Ado::Value(id), Ado::Value(CString("Name") + char('0' + id)), Ado::Value("AB"),
                    Ado::Value(id + 0.5)});
  }

  CAdoDatabase m_db;
};

TEST_P(AdoRecordSet, MovesAndColumns) {
  CAdoRecordSet set(&m_db);
  ASSERT_EQ(set.OpenSet("SELECT * FROM Staff ORDER BY Id", nullptr), 1);
  EXPECT_EQ(set.GetRecordCount(), 3);
  EXPECT_EQ(set.GetAbsolutePosition(), 0);
  EXPECT_STREQ(set.GetFieldAt("Code"), "AB") << "no padding";
  EXPECT_STREQ(set.GetFieldAt("Notes"), "") << "NULL";
  EXPECT_STREQ(set.GetFieldAt("Score"), "1.5");
  EXPECT_STREQ(set.GetFieldAt("NoSuchColumn"), "");
  struct Type {
    const char* column;
    short code;
  } types[] = {{"Name", 10}, {"Notes", 12}, {"Score", 20}, {"Data", 11}};
  for (const Type& t : types) {
    int index = 0;
    while (index < set.GetFieldCount() && CString(set.GetFieldName(index)).CompareNoCase(t.column) != 0) ++index;
    EXPECT_EQ(set.GetFieldType(index), t.code) << t.column;
  }
  // Positions count from 0, so 2 is the third and last record.
  EXPECT_EQ(set.DbMoveTo(2), 1);
  EXPECT_STREQ(set.GetFieldAt("Name"), "Name3");
  // Stepping off the last record still succeeds; it is EOF and the position -1 that show there is
  // no record any more.
  EXPECT_EQ(set.MoveNext(), 1);
  EXPECT_EQ(set.IsEOF(), 1);
  EXPECT_EQ(set.GetAbsolutePosition(), -1);
}

TEST_P(AdoRecordSet, EditingAndItsModes) {
  CAdoRecordSet set(&m_db);
  set.SetFilter("Id = ?", {Ado::Value(2)});
  ASSERT_EQ(set.OpenSet("SELECT * FROM Staff", nullptr), 1);
  EXPECT_EQ(set.GetEditMode(), 0);
  // Setting a field starts an edit by itself, which is why the mode goes from 0 to 1 without a
  // call of Edit.
  EXPECT_EQ(set.SetFieldAt("Name", "   "), 1);
  EXPECT_EQ(set.GetEditMode(), 1);
  EXPECT_EQ(set.UpdateSet(), 1);
  EXPECT_EQ(set.Requery(), 1);
  EXPECT_TRUE(set.GetFieldValue("Name").vt == VT_NULL) << "blanks only store NULL";

  set.SetFilter("");
  ASSERT_EQ(set.Requery(), 1);
  EXPECT_EQ(set.AddNew(), 1);
  EXPECT_EQ(set.GetEditMode(), 2);
  EXPECT_EQ(set.SetFieldValue("Id", COleVariant(static_cast<LONG>(9))), 1);
  EXPECT_EQ(set.SetFieldAt("Name", " Neu "), 1);
  EXPECT_EQ(set.Update(), 1);
  EXPECT_EQ(set.GetEditMode(), 0);
  // After Update the set stands on the new row, and the value has lost its outer blanks.
  EXPECT_STREQ(set.GetFieldAt("Name"), "Neu");

  // A copy of the row into a second set.
  m_db.Execute("CREATE TABLE StaffCopy (Id INTEGER PRIMARY KEY, Name NVARCHAR(50), Code CHAR(8), Notes NTEXT, "
               "Score NUMERIC(10,1), Data IMAGE)");
  CAdoRecordSet copy(&m_db);
  ASSERT_EQ(copy.OpenSet("SELECT * FROM StaffCopy", nullptr), 1);
  EXPECT_EQ(set.CopyCurrentRecord(&copy), 0) << "the target stands at its end";
  ASSERT_EQ(copy.AddNew(), 1);
  EXPECT_EQ(set.CopyCurrentRecord(&copy), 1);
  EXPECT_EQ(copy.Update(), 1);
  ASSERT_EQ(copy.Requery(), 1);
  EXPECT_STREQ(copy.GetFieldAt("Id"), "9");
  EXPECT_STREQ(copy.GetFieldAt("Name"), "Neu");

  // A row another connection deleted cannot be deleted again; the change is cancelled.
  ASSERT_EQ(set.MoveFirst(), 1);
  // Runs past the record set, which still stands on the row and meets the loss only when DeleteSet
  // finds nothing to delete.
  m_db.Execute("DELETE FROM Staff WHERE Id = 1");
  EXPECT_EQ(set.DeleteSet(), 0);
  EXPECT_EQ(set.GetEditMode(), 0);
  EXPECT_EQ(set.MoveNext(), 1);
  EXPECT_EQ(set.DeleteSet(), 1);
  EXPECT_EQ(set.GetEditMode(), 8);
}

TEST_P(AdoRecordSet, CloneMovesAndReadsButChangesNothing) {
  CAdoRecordSet parent(&m_db);
  ASSERT_EQ(parent.OpenSet("SELECT * FROM Staff ORDER BY Id", nullptr), 1);
  // Built from its parent, the clone reads the same rows but keeps its own position. Calls that
  // would open, requery or change it report 0, or E_FAIL where the method gives an HRESULT.
  CAdoRecordSet clone(&m_db, &parent);
  EXPECT_EQ(clone.Open(0, "SELECT * FROM Staff", 0), 0);
  EXPECT_EQ(clone.OpenSet("SELECT * FROM Staff", nullptr), 0);
  EXPECT_EQ(clone.Requery(), 0);
  EXPECT_EQ(clone.AddNew(), 0);
  EXPECT_EQ(clone.Edit(), 0);
  EXPECT_EQ(clone.Update(), 0);
  EXPECT_EQ(clone.UpdateSet(), 0);
  EXPECT_EQ(clone.DeleteSet(), 0);
  EXPECT_EQ(clone.SetFieldAt("Name", "x"), 0);
  EXPECT_EQ(clone.SetFieldValue("Name", COleVariant("x")), 0);
  EXPECT_EQ(clone.SetFieldValueNull(COleVariant("Name")), E_FAIL);
  EXPECT_EQ(clone.GetEditMode(), 0);
  EXPECT_EQ(clone.MoveLast(), 1);
  EXPECT_STREQ(clone.GetFieldAt("Name"), "Name3");
  EXPECT_STREQ(parent.GetFieldAt("Name"), "Name1") << "the clone has its own position";
}

TEST_P(AdoRecordSet, RefusedOperations) {
  uitest::StartToolkit();
  // Discards boxes left over from earlier tests, so that the count of one below is this test's
  // own.
  uitest::TakeMessageBoxes();
  CAdoRecordSet set(&m_db);
  int timedOut = 7;
  EXPECT_EQ(set.Requery(&timedOut), 0) << "never opened";
  EXPECT_EQ(timedOut, 0);
  ASSERT_EQ(set.OpenSet("SELECT * FROM Staff ORDER BY Id", &timedOut), 1);
  EXPECT_EQ(set.OpenSet("SELECT * FROM Staff", &timedOut), 0) << "already open";
  EXPECT_EQ(CAdoDatabase::IsDbDisconncted(), 0);

  // A key that exists already: the server's description is shown.
  ASSERT_EQ(set.AddNew(), 1);
  set.SetFieldValue("Id", COleVariant(static_cast<LONG>(1)));
  // The answer has to be waiting before UpdateSet, which shows the modal box itself.
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(set.UpdateSet(), 0);
  std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(boxes[0].text.IsEmpty());
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
}

TEST_P(AdoRecordSet, SavedSetAndLongBinaryChunks) {
  std::vector<BYTE> bytes(1 << 20);
  // Runs through 256 different values before it repeats. A piece starts 300000 bytes after the one
  // before, which is 224 steps into the pattern, so a piece read twice in place of the next shows
  // in the comparison.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i * 31 + 7);
  m_db.Execute("UPDATE Staff SET Data = ? WHERE Id = 2", 0, {Ado::Value(bytes)});
  CAdoRecordSet set(&m_db);
  set.SetFilter("Id = 2");
  ASSERT_EQ(set.OpenSet("SELECT Id, Data FROM Staff", nullptr), 1);
  LONG size = 0;
  EXPECT_EQ(set.get_FieldSize(COleVariant("Data"), &size), S_OK);
  EXPECT_EQ(size, 1 << 20);
  std::vector<BYTE> read;
  const LONG piece = 300000;
  COleVariant chunk;
  chunk.vt = VT_ARRAY | VT_UI1;
  chunk.parray = SafeArrayCreateVector(VT_UI1, 0, piece);
  while (read.size() < bytes.size()) {
    ASSERT_EQ(set.GetChunk("Data", piece, chunk), S_OK);
    // Three pieces of 300000 leave 148576 of the 1048576 bytes; of the last piece just that many
    // elements are taken.
    const size_t count = std::min<size_t>(piece, bytes.size() - read.size());
    for (LONG i = 0; i < static_cast<LONG>(count); ++i) {
      BYTE byte = 0;
      SafeArrayGetElement(chunk.parray, &i, &byte);
      read.push_back(byte);
    }
  }
  EXPECT_TRUE(read == bytes);

  const std::string path = m_temp / "DbLess_Staff.adtg";
  // An older file stands in the way, so Save has to replace it.
  testsupport::WriteBytes(path, "older file");
  CAdoRecordSet all(&m_db);
  ASSERT_EQ(all.OpenSet("SELECT Id, Name FROM Staff", nullptr), 1);
  EXPECT_EQ(all.Save(path.c_str()), 1);
  // Opened from the file with no database; the sort given beforehand puts Name3 first.
  CAdoRecordSet saved(nullptr);
  saved.SetSort("Name DESC");
  ASSERT_EQ(saved.Open(path.c_str()), 1);
  EXPECT_EQ(saved.GetRecordCount(), 3);
  EXPECT_STREQ(saved.GetFieldAt("Name"), "Name3");
}

TEST_P(AdoRecordSet, QueryTimeOutIsReported) {
  if (std::string(GetParam()) != "PostgreSQL") GTEST_SKIP() << "the embedded catalogue's queries do not wait";
  // One second against a sleep of three, so the query cannot finish in time.
  m_db.GetDbConnection().PutCommandTimeout(1);
  CAdoRecordSet set(&m_db);
  int timedOut = 0;
  EXPECT_EQ(set.OpenSet("SELECT pg_sleep(3) AS Pause", &timedOut), 0);
  EXPECT_EQ(timedOut, 1);
  // A time-out leaves the connection usable: it is not marked as lost, and the same set opens
  // below.
  EXPECT_EQ(CAdoDatabase::IsDbDisconncted(), 0);
  m_db.GetDbConnection().PutCommandTimeout(30);
  EXPECT_EQ(set.OpenSet("SELECT 1 AS One", &timedOut), 1);
  EXPECT_EQ(timedOut, 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, AdoRecordSet, ::testing::Values("SQLite", "PostgreSQL"));

}  // namespace
