// The display names of the user fields and the sleep-report data set, on the embedded catalogue and on
// the PostgreSQL test cluster.
#include <gtest/gtest.h>

#include <string>

#include "archivist/catalog/records/slprptdata.h"
#include "archivist/catalog/records/userfields.h"
#include "archivist/testsupport/catalogtest.h"

namespace {

// Exposes the write of one display name.
class UserFields : public CUserFieldsSet {
 public:
  using CUserFieldsSet::CUserFieldsSet;
  using CUserFieldsSet::UpdateAUsrFld;
};

// The same test bodies run on each engine; OnPostgreSQL() tells which one the current run uses,
// and only the trigger set-up has to branch on it.
class ReportData : public cattest::EngineTest {
 protected:
  ReportData() : EngineTest("qm_reportdata") {}
  void SetUp() override {
    EngineTest::SetUp();
    if (!Ready()) return;
    CreateTables();
    // Where the trigger of CountWrites notes each write to UserFields.
    m_db.Execute("CREATE TABLE UserFieldWrites (n INTEGER)");
  }
  // Every row write to UserFields leaves a row in UserFieldWrites.
  void CountWrites() {
    // The trigger fires after UPDATE only, so inserting a row into UserFields leaves no mark. The
    // tests use this to tell a new row from a rewritten one.
    if (!OnPostgreSQL()) {
      m_db.Execute("CREATE TRIGGER LogWrites AFTER UPDATE ON UserFields BEGIN INSERT INTO UserFieldWrites VALUES (1); END");
      return;
    }
    // A failed ASSERT here leaves CountWrites only; the calling test runs on.
    ASSERT_TRUE(cattest::RunAsAdmin(
        m_cluster, m_engineDatabase,
        "CREATE FUNCTION logwrites() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN INSERT INTO userfieldwrites VALUES "
        "(1); RETURN NEW; END$$; CREATE TRIGGER logwrites AFTER UPDATE ON userfields FOR EACH ROW EXECUTE FUNCTION "
        "logwrites()"));
  }
  void InsertReport(const char* recNo, const char* fileId, const char* hypnogram) {
    // recNo is pasted into the statement and must be a plain number; the file id and the hypnogram
    // are bound as parameters, so quotes in them stay data.
    m_db.Execute(CString("INSERT INTO SlpRptData (RecNo, FileDbID, ReportType, PeriodType, Hypnogram) VALUES (") +
                     recNo + ", ?, 'Summary', 'Night', ?)",
                 0, {Ado::Value(fileId), Ado::Value(hypnogram)});
  }
};

TEST_P(ReportData, UserFieldNamesAreReadByTheirExactColumn) {
  UserFields fields(&m_db);
  // Set beforehand to show that Retrieve on an empty table clears old names and does not keep
  // them.
  fields.SetUserFieldNameF1("alt");
  EXPECT_EQ(fields.Retrieve(), 1);
  EXPECT_STREQ(fields.GetUserFieldNameF1(), "") << "emptied";

  // 'userfieldf1' differs from UserFieldF1 in case only and must not be matched; 'Other' belongs
  // to no field and does not disturb the read.
  m_db.Execute("INSERT INTO UserFields VALUES ('userfieldf1', 'klein'), ('UserFieldP5', 'Station'), "
               "('UserFieldF3', 'Labor'), ('Other', 'x')");
  EXPECT_EQ(fields.Retrieve(), 1);
  EXPECT_STREQ(fields.GetUserFieldNameF1(), "");
  EXPECT_STREQ(fields.GetUserFieldNameF3(), "Labor");
  EXPECT_STREQ(fields.GetUserFieldNameP5(), "Station");

  // Without a database every call reports 0 and none may crash.
  UserFields none(nullptr);
  EXPECT_EQ(none.Retrieve(), 0);
  EXPECT_EQ(none.Update(), 0);
  EXPECT_EQ(none.UpdateAUsrFld("UserFieldF1", "x"), 0);
}

TEST_P(ReportData, UpdateWritesOnlyChangedNames) {
  CountWrites();
  UserFields fields(&m_db);
  // The literal is split because \xDF followed directly by e would be read as one longer hex
  // escape.
  fields.SetUserFieldNameF1("Gr\xF6\xDF" "e");
  fields.SetUserFieldNameP2("Gewicht");
  EXPECT_EQ(fields.Update(), 1);
  // Update adds a row for each of the ten names, also for the eight left empty.
  EXPECT_EQ(Rows("UserFields"), 10);
  EXPECT_EQ(Rows("UserFieldWrites"), 0) << "new rows only";

  EXPECT_EQ(fields.UpdateAUsrFld("UserFieldP2", "Gewicht"), 1);
  EXPECT_EQ(Rows("UserFieldWrites"), 0) << "an equal name writes nothing";
  EXPECT_EQ(fields.UpdateAUsrFld("UserFieldP2", "gewicht"), 1);
  EXPECT_EQ(Rows("UserFieldWrites"), 1) << "letter case counts";

  UserFields back(&m_db);
  EXPECT_EQ(back.Retrieve(), 1);
  EXPECT_STREQ(back.GetUserFieldNameF1(), "Gr\xF6\xDF" "e");
  EXPECT_STREQ(back.GetUserFieldNameP2(), "gewicht");
  EXPECT_STREQ(back.GetUserFieldNameF2(), "");

  // A column name with quotes reaches the server as a value.
  EXPECT_EQ(fields.UpdateAUsrFld("X' OR '1'='1", "Neu"), 1);
  // An unknown column name is inserted as a further row: 10 + 1.
  EXPECT_EQ(Rows("UserFields"), 11);

  const UserFields copy(back);
  EXPECT_STREQ(copy.GetUserFieldNameP2(), "gewicht");
  EXPECT_EQ(m_reports.Reports(), 0);
  // 30 characters pass silently; 31 raise one report, but the name is still kept whole.
  fields.SetUserFieldNameP1(std::string(30, 'n').c_str());
  EXPECT_EQ(m_reports.Reports(), 0);
  fields.SetUserFieldNameP1(std::string(31, 'n').c_str());
  EXPECT_EQ(m_reports.Reports(), 1);
  EXPECT_EQ(std::string(fields.GetUserFieldNameP1()), std::string(31, 'n'));
}

TEST_P(ReportData, ReportRowIsFoundByItsFourValues) {
  InsertReport("0", "FILE-0", "Auto");
  InsertReport("7", "F'1\" OR 1=1", "Manuell");
  {
    // An empty fourth value stops OpenSet before any query.
    CSlpRptDataSet set(&m_db, "FILE-0", "Summary", "Night", "");
    EXPECT_EQ(set.OpenSet(), 0);
    EXPECT_EQ(set.IsOpen(), 0) << "nothing asked";
  }
  {
    // No match still counts as opened; RecNo -1 marks the missing row.
    CSlpRptDataSet set(&m_db, "FILE-9", "Summary", "Night", "Auto");
    EXPECT_EQ(set.OpenSet(), 1);
    EXPECT_EQ(set.GetRecNo(), -1);
    EXPECT_EQ(set.IsSleepRptExisting(), 0);
  }
  {
    // The row is found, but its RecNo 0 does not count as an existing report, whereas 7 does
    // further down.
    CSlpRptDataSet set(&m_db, "FILE-0", "Summary", "Night", "Auto");
    EXPECT_EQ(set.OpenSet(), 1);
    EXPECT_EQ(set.GetRecNo(), 0);
    EXPECT_EQ(set.IsSleepRptExisting(), 0);
  }
  {
    // Pasted into the query text, this id would end the string early or match other rows; exactly
    // one record must come back.
    CSlpRptDataSet set(&m_db, "F'1\" OR 1=1", "Summary", "Night", "Manuell");
    EXPECT_EQ(set.OpenSet(), 1);
    EXPECT_EQ(set.GetRecNo(), 7);
    EXPECT_EQ(set.IsSleepRptExisting(), 1);
    EXPECT_EQ(set.GetRecordCount(), 1);
  }
  CSlpRptDataSet none(nullptr, "F", "S", "N", "A");
  EXPECT_EQ(none.OpenSet(), 0);
}

TEST_P(ReportData, AddedColumnsAreReadAndWrittenByNewSets) {
  InsertReport("3", "FILE-1", "Auto");
  // Columns are added through a set that was never opened.
  CSlpRptDataSet adder(&m_db, "FILE-1", "Summary", "Night", "Auto");
  EXPECT_EQ(adder.AddField("Latency_1", Ado::adInteger, 4), 1);
  EXPECT_EQ(adder.AddField("Remark", Ado::adVarWChar, 40), 1);
  EXPECT_EQ(adder.AddField("Latency_1", Ado::adInteger, 4), 0) << "the engine refuses a second column";
  for (const char* bad : {"Lat\"ency", "Lat ency", "Lat'ency", "1Latency", "", "Lat;ency"})
    EXPECT_EQ(adder.AddField(bad, Ado::adInteger, 4), 0) << bad;
  EXPECT_EQ(adder.AddField(std::string(129, 'a').c_str(), Ado::adInteger, 4), 0);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty()) << "nothing shown";
  EXPECT_EQ(m_reports.Reports(), 0);

  CSlpRptDataSet set(&m_db, "FILE-1", "Summary", "Night", "Auto");
  ASSERT_EQ(set.OpenSet(), 1);
  // Six columns from the table's creation plus Latency_1 and Remark; a refused name that slipped
  // through would raise the count.
  EXPECT_EQ(set.GetFieldCount(), 8) << "only the two plain names were added";
  ASSERT_EQ(set.Edit(), 1);
  EXPECT_EQ(set.SetFieldValue("Latency_1", "12"), 1);
  // Null is accepted as a value and reads back as an empty text below.
  EXPECT_EQ(set.SetFieldValue("Remark", nullptr), 1);
  EXPECT_EQ(set.Update(), 1);
  set.SetFieldValue("recno", "1");
  EXPECT_EQ(m_reports.Reports(), 1);
  set.CancelUpdate();

  CSlpRptDataSet reader(&m_db, "FILE-1", "Summary", "Night", "Auto");
  ASSERT_EQ(reader.OpenSet(), 1);
  int type = 0;
  const char* first = reader.GetFieldValue("Latency_1", &type);
  // Checked before the next GetFieldValue, which reuses the same buffer: afterwards first points
  // to the text of Remark. Callers must copy a value they want to keep.
  EXPECT_STREQ(first, "12");
  EXPECT_EQ(type, Ado::adInteger);
  EXPECT_EQ(reader.GetFieldType("Latency_1"), Ado::adInteger);
  const char* second = reader.GetFieldValue("Remark", &type);
  EXPECT_EQ(first, second) << "one text object";
  EXPECT_STREQ(first, "");
  EXPECT_STREQ(reader.GetFieldValue("Missing", &type), "");
  EXPECT_EQ(type, -1);
  EXPECT_EQ(reader.GetFieldType("Missing"), -1);
}

CATTEST_ENGINES(ReportData);

}  // namespace
