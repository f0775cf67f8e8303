// The catalogue's DatabaseInfo row through its record and set, on the embedded catalogue and on the
// PostgreSQL test cluster.
#include "archivist/catalog/records/databaseinfo.h"

#include <gtest/gtest.h>

#include <string>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/schema/catalogschema.h"
#include "archivist/testsupport/catalogtest.h"

namespace {

// Each test runs once for each engine named at the end of the file. SetUp lets the base class go
// first and makes the catalogue tables only if Ready() holds, since the connection of m_db is
// handed straight to CreateCatalogueTables.
class DatabaseInfo : public cattest::EngineTest {
 protected:
  DatabaseInfo() : EngineTest("qm_databaseinfo") {}
  void SetUp() override {
    EngineTest::SetUp();
    if (Ready()) catalogue::CreateCatalogueTables(m_db.GetDbConnection());
  }

};

TEST_P(DatabaseInfo, RowReadsAsTheCatalogueWroteIt) {
  // The row is written in plain SQL, so reading is tested apart from Update. No columns are named,
  // so the values must stand in the table's own column order; the '5' and the NULL near the end
  // come back as 1 and 0 below.
  m_db.Execute("INSERT INTO DatabaseInfo VALUES ('ID1', '2001-02-03 04:05:06', '2002-03-04 05:06:07', '41', "
               "'Klinik', '2', '2003-04-05 06:07:08', '1', 'LAB', '5', NULL, 'sig')");
  CDatabaseInfoSet set(&m_db);
  ASSERT_EQ(set.OpenSet(), 1);
  CDatabaseInfo info;
  EXPECT_EQ(set.Retrieve(&info), 1);
  EXPECT_STREQ(info.GetDbObjId(), "ID1");
  EXPECT_EQ(info.GetDbObjCreated(), CSDateTime(2001, 2, 3, 4, 5, 6, 0));
  EXPECT_EQ(info.GetDbObjModified(), CSDateTime(2002, 3, 4, 5, 6, 7, 0)) << "the stored stamp";
  EXPECT_EQ(info.GetVersion(), 41u);
  EXPECT_STREQ(info.GetInstitute(), "Klinik");
  EXPECT_EQ(info.GetAttribute(), 2u);
  EXPECT_EQ(info.GetDbReplicated(), CSDateTime(2003, 4, 5, 6, 7, 8, 0));
  EXPECT_EQ(info.GetSecurityMode(), 1u);
  EXPECT_STREQ(info.GetDomainName(), "LAB");
  EXPECT_EQ(info.GetClosingRptReqPw(), 1) << "any non-zero number";
  EXPECT_EQ(info.GetCanOpenClosedRpt(), 0) << "empty";
  EXPECT_STREQ(info.GetSignature(), "sig");
  EXPECT_EQ(m_reports.Reports(), 0);

  // The table holds one row, so these moves leave it behind, and Retrieve then raises the first
  // report of this test.
  set.DbGotoNext();
  set.MoveNext();
  set.Retrieve(&info);
  EXPECT_EQ(m_reports.Reports(), 1) << "no current row";
}

TEST_P(DatabaseInfo, StoredRecordKeepsItsIdAndStamp) {
  CDatabaseInfoSet set(&m_db);
  ASSERT_EQ(set.OpenSet(), 1);
  CDatabaseInfo info;
  info.SetVersion(41);
  info.SetInstitute("Klinik");
  ASSERT_EQ(set.AddNew(), 1);
  ASSERT_EQ(set.Update(&info), 1);
  // No id was set on info, so it is Update that put one there; it is kept to compare with after
  // the edit.
  const CString id = info.GetDbObjId();
  EXPECT_FALSE(id.IsEmpty());

  ASSERT_EQ(set.RequerySet(nullptr), 1);
  // A stamp from 2002 can't be mistaken for the time of the edit below. info isn't retrieved again
  // after this, so the 2002 stamp found at the end comes from the row and not from this record.
  m_db.Execute("UPDATE DatabaseInfo SET DbObjModified = '2002-03-04 05:06:07'");
  ASSERT_EQ(set.RequerySet(nullptr), 1);
  info.SetSecurityMode(2);
  ASSERT_EQ(set.Edit(), 1);
  ASSERT_EQ(set.Update(&info), 1);
  EXPECT_STREQ(info.GetDbObjId(), id);
  ASSERT_EQ(set.RequerySet(nullptr), 1);
  CDatabaseInfo back;
  set.Retrieve(&back);
  EXPECT_STREQ(back.GetDbObjId(), id);
  EXPECT_EQ(back.GetSecurityMode(), 2u);
  EXPECT_EQ(back.GetDbObjModified(), CSDateTime(2002, 3, 4, 5, 6, 7, 0)) << "an edited row keeps its stamp";
  EXPECT_EQ(back.GetClosingRptReqPw(), 1);

  // A record added again is a new row with a fresh id, whatever id it carried.
  ASSERT_EQ(set.AddNew(), 1);
  ASSERT_EQ(set.Update(&back), 1);
  EXPECT_STRNE(back.GetDbObjId(), id);
  ASSERT_EQ(set.RequerySet(nullptr), 1);
  EXPECT_EQ(set.DbGetCount(0), 2u);
  EXPECT_EQ(m_reports.Reports(), 0);
}

TEST_P(DatabaseInfo, SettersCheckTheirValuesAndAssignmentKeepsTheId) {
  CDatabaseInfo info;
  info.SetInstitute(std::string(48, 'I').c_str());
  info.SetAttribute(1);
  info.SetAttribute(2);
  EXPECT_EQ(m_reports.Reports(), 0);
  // 48 characters pass and 49 raise a report, yet the longer text is kept whole. The report count
  // runs on through the test, so the 3 given to SetAttribute further down brings it to 2.
  info.SetInstitute(std::string(49, 'I').c_str());
  EXPECT_EQ(m_reports.Reports(), 1);
  EXPECT_EQ(std::string(info.GetInstitute()), std::string(49, 'I'));
  info.SetAttribute(3);
  EXPECT_EQ(m_reports.Reports(), 2);
  info.SetDomainName(nullptr);
  EXPECT_STREQ(info.GetDomainName(), "");

  CDatabaseInfoSet set(&m_db);
  ASSERT_EQ(set.OpenSet(), 1);
  CDatabaseInfo stored;
  ASSERT_EQ(set.AddNew(), 1);
  info.SetInstitute("Klinik");
  info.SetVersion(41);
  // The signature is set so that the assignment has something to overwrite: info has none, so
  // "alt" gives way to an empty text, while the id that Update gave to stored stays.
  stored.SetSignature("alt");
  ASSERT_EQ(set.Update(&stored), 1);
  const CString id = stored.GetDbObjId();
  stored = info;
  EXPECT_STREQ(stored.GetDbObjId(), id);
  EXPECT_STREQ(stored.GetInstitute(), "Klinik");
  EXPECT_EQ(stored.GetVersion(), 41u);
  EXPECT_STREQ(stored.GetSignature(), "");
}

TEST_P(DatabaseInfo, RefusedRowIsShownAndReported) {
  if (std::string(GetParam()) != "PostgreSQL") GTEST_SKIP() << "SQLite keeps texts of any length";
  CDatabaseInfoSet set(&m_db);
  ASSERT_EQ(set.OpenSet(), 1);
  CDatabaseInfo info;
  info.SetSignature(std::string(300, 'S').c_str());
  ASSERT_EQ(set.AddNew(), 1);
  // The answers are queued before Update, because the message boxes come up while it runs. The
  // number of boxes isn't checked, only that there is one and that the last holds the word looked
  // for.
  uitest::AnswerMessageBox(IDOK);
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(set.Update(&info), 0);
  const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(std::string(boxes.back().text.GetString()).find("Datenbank"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Engines, DatabaseInfo, ::testing::Values("SQLite", "PostgreSQL"), cattest::EngineName);

}  // namespace
