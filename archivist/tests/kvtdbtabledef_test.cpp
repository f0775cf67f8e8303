// Reading and extending a table's definition, on the embedded catalogue and on the PostgreSQL test cluster.
#include "archivist/catalog/ado/kvtdbtabledef.h"

#include <gtest/gtest.h>

#include <string>

#include "archivist/catalog/ado/adorecordset.h"
#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/testsupport/catalogtest.h"
#include "platform/ui/dialog.h"
#include "platform/ui/testdriver.h"

namespace {

// Checks how a table definition turns field type codes into data types, numbers columns and
// indexes, and adds both to a real table. The type mapping needs no database; the other tests run
// once for each engine on the three-column Staff table that SetUp creates. Changes go in through
// CKvtDbTableDef, and Column reads the result back from the schema, so the checks of a column's
// attributes do not rest on the definition's own answers. Unknown type codes show up in a report
// counter, refused statements as _com_error.
TEST(KvtDbTableDefTypes, FieldTypeCodesMapToDataTypes) {
  cattest::ReportCounter reports;
  const struct {
    short code;
    int type;
  } cases[] = {{1, Ado::adBoolean},      {2, Ado::adUnsignedTinyInt}, {3, Ado::adSmallInt},
               {4, Ado::adInteger},      {5, Ado::adCurrency},        {6, Ado::adSingle},
               {7, Ado::adDouble},       {8, Ado::adDate},            {9, Ado::adBinary},
               {10, Ado::adVarWChar},    {11, Ado::adLongVarBinary},  {12, Ado::adLongVarWChar},
               {15, Ado::adGUID},        {20, Ado::adDecimal}};
  for (const auto& c : cases) EXPECT_EQ(CKvtDbTableDef::ConvertFldTypeToAdo(c.code), c.type) << c.code;
  EXPECT_EQ(reports.Reports(), 0);
  // Codes in the gaps of the table and outside it fall back to text, each with one report: five
  // codes, five reports, after none for the known ones.
  for (short unknown : {0, 13, 14, 16, -1}) EXPECT_EQ(CKvtDbTableDef::ConvertFldTypeToAdo(unknown), Ado::adVarWChar);
  EXPECT_EQ(reports.Reports(), 5);
}

class KvtDbTableDef : public cattest::CatalogueTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    uitest::StartToolkit();
    // Discards boxes left by earlier tests, so that a later count of one box means the call under
    // test.
    uitest::TakeMessageBoxes();
    // The skip returns from SetUp, and the test body is then not run.
    if (!PrepareEngineCatalogue(GetParam(), "qm_tabledef")) GTEST_SKIP() << "no PostgreSQL test cluster";
    ASSERT_EQ(OpenEngineCatalogue(m_db), 1);
    m_db.Execute("CREATE TABLE Staff (DbObjId NVARCHAR(32) PRIMARY KEY, Name NVARCHAR(50), Code CHAR(8))");
  }
  // The column as the schema reports it.
  Ado::ColumnInfo Column(const char* name) {
    // The catalogue is asked anew on each call, so columns just added are found. Case is ignored
    // because PostgreSQL folds unquoted names to lower case.
    for (const auto& column : Ado::Catalog(m_db.GetDbConnection()).GetColumns("Staff"))
      if (column.name.CompareNoCase(name) == 0) return column;
    ADD_FAILURE() << "no column " << name;
    return {};
  }

  CKorvantaDatabase m_db;
  cattest::ReportCounter m_reports;
};

TEST_P(KvtDbTableDef, WithoutTableNothingIsReported) {
  CKvtDbTableDef def(&m_db);
  EXPECT_EQ(def.GetFieldCount(), -1);
  EXPECT_EQ(def.GetIndexCount(), -1);
  EXPECT_EQ(def.GetFieldName(0), nullptr);
  EXPECT_EQ(def.GetIndexName(0), nullptr);
  // An empty name leaves the definition without a table, as if never opened; the two creations
  // below then change nothing, and Staff keeps its 3 columns.
  def.Open("");
  EXPECT_EQ(def.GetFieldCount(), -1);
  def.CreateField("Extra", 10, 20, 2);
  CKvtDbIndexInfo index;
  index.m_strName = "IX_Staff_Name";
  index.m_pFieldInfos.push_back({"Name", FALSE});
  index.m_nFields = 1;
  def.CreateIndex(index);
  EXPECT_EQ(Ado::Catalog(m_db.GetDbConnection()).GetColumns("Staff").size(), 3u);
  // A name the database lacks throws and still leaves no table open.
  EXPECT_THROW(def.Open("Missing"), _com_error);
  EXPECT_EQ(def.GetFieldCount(), -1);

  // On a database that was never opened, Open returns without throwing, unlike the missing table
  // above.
  CKorvantaDatabase closed;
  CKvtDbTableDef none(&closed);
  none.Open("Staff");
  EXPECT_EQ(none.GetFieldCount(), -1);
}

TEST_P(KvtDbTableDef, ColumnsAndIndexesByNumber) {
  CKvtDbTableDef def(&m_db);
  def.Open("Staff");
  ASSERT_EQ(def.GetFieldCount(), 3);
  const char* expected[] = {"DbObjId", "Name", "Code"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CString(def.GetFieldName(i)).CompareNoCase(expected[i]), 0) << i;
  // With a table open, a number past the end throws (3 columns have the numbers 0 to 2), whereas
  // without a table the same call gives null.
  EXPECT_THROW(def.GetFieldName(3), _com_error);
  ASSERT_EQ(def.GetIndexCount(), 1) << "the key";
  EXPECT_NE(def.GetIndexName(0), nullptr);
}

TEST_P(KvtDbTableDef, AddedColumnsTakeTheirAttributes) {
  CKvtDbTableDef def(&m_db);
  def.Open("Staff");
  // An unknown type code makes a text column after the report.
  def.CreateField("Unknown", 13, 40, 2);
  EXPECT_EQ(m_reports.Reports(), 1);
  EXPECT_EQ(Column("Unknown").type, Ado::adVarWChar);
  EXPECT_FALSE(Column("Unknown").fixedLength);
  EXPECT_EQ(Column("Unknown").definedSize, 40);

  // Fixed size and not required: nullable in the description form, fixed in the value form.
  CKvtDbFieldInfo info;
  // This one info is reused for the next columns: type, size and default carry over unless they
  // are set again.
  info.m_strName = "Described";
  info.m_nType = 10;
  info.m_lSize = 6;
  info.m_lAttributes = 1;
  info.m_bRequired = FALSE;
  info.m_strDefaultValue = "'AB'";
  def.CreateField(info);
  EXPECT_TRUE(Column("Described").nullable);
  EXPECT_FALSE(Column("Described").fixedLength);
  // Same type, size and attribute as "Described", yet this form makes the column fixed and not
  // nullable.
  def.CreateField("Valued", 10, 6, 1);
  EXPECT_FALSE(Column("Valued").nullable);
  EXPECT_TRUE(Column("Valued").fixedLength);

  info.m_strName = "Required";
  info.m_bRequired = TRUE;
  info.m_lAttributes = 2;
  def.CreateField(info);
  EXPECT_FALSE(Column("Required").nullable);
  EXPECT_FALSE(Column("Required").fixedLength);

  info.m_strName = "Injected";
  info.m_bRequired = FALSE;
  info.m_strDefaultValue = "1); DROP TABLE Staff; --";
  // The default text must not get through as further statements. The count of 7 below is the 3
  // original columns plus Unknown, Described, Valued and Required, so the table survived and
  // nothing was added.
  EXPECT_THROW(def.CreateField(info), _com_error);
  EXPECT_EQ(def.GetFieldCount(), 7);

  // SQLite numbers only a table's key; PostgreSQL numbers an added column too.
  if (std::string(GetParam()) == "PostgreSQL") {
    def.CreateField("Counter", 4, 0, 16);
    EXPECT_TRUE(Column("Counter").autoIncrement);
  } else {
    EXPECT_THROW(def.CreateField("Counter", 4, 0, 16), _com_error);
    // A plain integer column in its place brings both engines to the 8 columns expected below.
    def.CreateField("Counter", 4, 0, 0);
  }

  // A set opened afterwards sees the new columns, the default among them.
  m_db.Execute("INSERT INTO Staff (DbObjId, Valued, Required) VALUES ('X1', 'v', 'r')");
  CAdoRecordSet set(&m_db);
  ASSERT_EQ(set.OpenSet("SELECT * FROM Staff", nullptr), 1);
  EXPECT_EQ(set.GetFieldCount(), 8);
  // The row left this column out, so its default filled it; the quotes in 'AB' belong to the SQL
  // literal, not to the value.
  EXPECT_STREQ(set.GetFieldAt("Described"), "AB");
  EXPECT_STREQ(set.GetFieldAt("Unknown"), "");
}

TEST_P(KvtDbTableDef, IndexOnAMissingColumnIsShownAndNotMade) {
  CKvtDbTableDef def(&m_db);
  def.Open("Staff");
  CKvtDbIndexInfo index;
  // m_nFields is not set yet although a field is pushed: the count decides, not the vector's size,
  // so no index is made.
  index.m_strName = "IX_Staff_Name";
  index.m_pFieldInfos.push_back({"Name", FALSE});
  def.CreateIndex(index);
  EXPECT_EQ(def.GetIndexCount(), 1) << "no index fields counted";

  index.m_pFieldInfos.push_back({"Missing", FALSE});
  index.m_nFields = 2;
  // The answer is queued before the call, because the box is modal and would otherwise wait inside
  // CreateIndex.
  uitest::AnswerMessageBox(IDOK);
  def.CreateIndex(index);
  std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(std::string(boxes[0].text.GetString()).find("Missing"), std::string::npos) << boxes[0].text.GetString();
  EXPECT_EQ(def.GetIndexCount(), 1);

  // Counting one field leaves out "Missing", which is still second in the vector, so the index is
  // made on Name alone.
  index.m_nFields = 1;
  index.m_bUnique = TRUE;
  def.CreateIndex(index);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
  ASSERT_EQ(def.GetIndexCount(), 2);
  bool found = false;
  // Both numbers are searched, as the engines need not list the key first.
  for (int i = 0; i < 2; ++i) found = found || CString(def.GetIndexName(i)).CompareNoCase("IX_Staff_Name") == 0;
  EXPECT_TRUE(found);
  // Unique now: a second row of the same name is refused.
  m_db.Execute("INSERT INTO Staff (DbObjId, Name) VALUES ('A', 'Anna')");
  EXPECT_THROW(m_db.Execute("INSERT INTO Staff (DbObjId, Name) VALUES ('B', 'Anna')"), _com_error);
}

// The engine name is both the parameter that SetUp and the tests read and the suffix of the test's
// name.
INSTANTIATE_TEST_SUITE_P(Engines, KvtDbTableDef, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
