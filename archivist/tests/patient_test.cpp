// The catalogue record of a patient through its table set, on the embedded catalogue and on the PostgreSQL
// test cluster.
#include "archivist/catalog/records/patient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/schema/catalogschema.h"
#include "archivist/testsupport/catalogtest.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"

namespace {

class Patient : public cattest::EngineTest {
 protected:
  Patient() : EngineTest("qm_patient") {}
  void SetUp() override {
    EngineTest::SetUp();
    if (!Ready()) return;
    ASSERT_EQ(catalogue::CreateEmptyCatalogue(m_db), 1);
  }

  // Stores the record as a new row and reads the row back into another.
  void StoreAndRead(CPatient& patient, CPatient& back) {
    // After Update the open set is queried again and the row is looked up by identifier, because
    // earlier calls in the same test may have left other rows. An assertion that fails here leaves
    // only this helper, and the second record stays unfilled.
    CPatientSet set(&m_db);
    ASSERT_EQ(set.OpenSet(), 1);
    ASSERT_EQ(set.AddNew(), 1);
    ASSERT_EQ(set.Update(&patient), 1);
    ASSERT_EQ(set.RequerySet(nullptr), 1);
    ASSERT_EQ(set.FindAndSelect(CInfoSet::GetFieldNameDbObjId(), patient.GetDbObjId()), 1);
    EXPECT_EQ(set.Retrieve(&back), 1);
  }
  CString Stored(const CPatient& patient, const char* column) {
    // The value is read with plain SQL, past CPatientSet, so a mistake made alike in writing and
    // reading would still show. A column name cannot be a bound parameter and is joined into the
    // text, while the identifier is bound. The row must exist.
    auto rows = m_db.GetDbConnection().Execute(CString("SELECT ") + column + " FROM PatientInfo WHERE DbObjId = ?",
                                               nullptr, Ado::adCmdText, {Ado::Value(patient.GetDbObjId())});
    return rows->GetField(0).GetValue().AsText();
  }

};

TEST_P(Patient, SexTexts) {
  // Reading looks at the first letters without regard to case: "Malefiz" begins with "male" and
  // gives 1, "femalex" gives 2, while "Mal" and "F" are too short and give 0.
  struct Read {
    const char* text;
    UINT sex;
  } reads[] = {{"Male", 1},    {"mALE", 1},   {"Malefiz", 1}, {"Female", 2}, {"FEMALE ", 2},
               {"femalex", 2}, {"F", 0},      {"", 0},        {"Unknown", 0}, {"Mal", 0}};
  int n = 0;
  for (const Read& r : reads) {
    const CString id = "ID-" + CString(std::to_string(++n).c_str());
    m_db.Execute("INSERT INTO PatientInfo (DbObjId, Sex) VALUES (?, ?)", 0, {Ado::Value(id), Ado::Value(r.text)});
    CPatientSet set(&m_db);
    set.SetFilter("DbObjId = ?", {Ado::Value(id)});
    ASSERT_EQ(set.OpenSet(), 1);
    CPatient patient;
    set.Retrieve(&patient);
    EXPECT_EQ(patient.GetSex(), r.sex) << r.text;
  }
  struct Write {
    UINT sex;
    const char* text;
  } writes[] = {{0, "Unknown"}, {1, "Male"}, {2, "Female"}};
  for (const Write& w : writes) {
    CPatient patient, back;
    patient.SetSex(w.sex);
    StoreAndRead(patient, back);
    EXPECT_STREQ(Stored(patient, "Sex"), w.text);
    EXPECT_EQ(back.GetSex(), w.sex);
  }
  EXPECT_EQ(m_reports.Reports(), 0);
}

TEST_P(Patient, EveryFieldRoundTrips) {
  CPatient patient, back;
  patient.SetPatientId1("P-0001");
  patient.SetPatientId2("Fall 7");
  patient.SetLastName("M\xFCller");
  patient.SetFirstName("J\xF6rg");
  // The time of day is there to be lost: the column keeps 1970-03-04, and the record comes back
  // with midnight.
  patient.SetBirthDate(CSDateTime(1970, 3, 4, 15, 16, 17, 0));
  patient.SetSex(2);
  patient.SetHeight(5.75, 2);  // imperial: the text is kept in metres
  patient.SetWeightText("72.50");
  patient.SetAddress("Hauptstr. 1");
  patient.SetCity("Ulm");
  patient.SetState("BW");
  patient.SetZip("89073");
  patient.SetCountry("Deutschland");
  patient.SetPhoneHome("0731 1");
  patient.SetPhoneWork("0731 2");
  patient.SetComment(std::string(5000, 'c').c_str());
  patient.SetDbDoctor1Id("DOC1");
  patient.SetDbDoctor2Id("DOC2");
  // Only the first and the fifth field are filled; the second is later expected empty, which would
  // show a value that landed in a neighbour's column.
  patient.SetUserFieldP1("U1");
  patient.SetUserFieldP5("U5");
  // Kept as text before storing, so the test need not work out what 5.75 becomes in metres.
  const CString height = patient.GetHeightText();
  StoreAndRead(patient, back);
  EXPECT_STREQ(back.GetPatientId1(), "P-0001");
  EXPECT_STREQ(back.GetPatientId2(), "Fall 7");
  EXPECT_STREQ(back.GetLastName(), "M\xFCller");
  EXPECT_STREQ(back.GetFirstName(), "J\xF6rg");
  EXPECT_STREQ(Stored(patient, "BirthDate"), "1970-03-04");
  EXPECT_EQ(back.GetBirthDate(), CSDateTime(1970, 3, 4, 0, 0, 0, 0)) << "midnight of the day";
  EXPECT_EQ(back.GetSex(), 2u);
  EXPECT_STREQ(back.GetHeightText(), height) << "character for character";
  EXPECT_STREQ(back.GetWeightText(), "72.50");
  EXPECT_STREQ(back.GetAddress(), "Hauptstr. 1");
  EXPECT_STREQ(back.GetCity(), "Ulm");
  EXPECT_STREQ(back.GetState(), "BW");
  EXPECT_STREQ(back.GetZip(), "89073");
  EXPECT_STREQ(back.GetCountry(), "Deutschland");
  EXPECT_STREQ(back.GetPhoneHome(), "0731 1");
  EXPECT_STREQ(back.GetPhoneWork(), "0731 2");
  EXPECT_EQ(back.GetComment().GetLength(), 5000);
  EXPECT_STREQ(back.GetDbDoctor1Id(), "DOC1");
  EXPECT_STREQ(back.GetDbDoctor2Id(), "DOC2");
  EXPECT_STREQ(back.GetUserFieldP1(), "U1");
  EXPECT_STREQ(back.GetUserFieldP2(), "");
  EXPECT_STREQ(back.GetUserFieldP5(), "U5");
  EXPECT_STREQ(back.GetDbObjId(), patient.GetDbObjId());

  // The earliest date stands for "no birth date".
  CPatient unborn, unbornBack;
  CSDateTime none;
  // A missing birth date is stored as a real one, 1 January of the year 1, and code that reads
  // birth dates has to know this value.
  ASSERT_EQ(none.FromString(cszNoneBirthDate), 1);
  unborn.SetBirthDate(none);
  StoreAndRead(unborn, unbornBack);
  EXPECT_STREQ(Stored(unborn, "BirthDate"), cszNoneBirthDate);
  EXPECT_EQ(unbornBack.GetBirthDate(), CSDateTime(1, 1, 1, 0, 0, 0, 0));
  EXPECT_EQ(m_reports.Reports(), 0);
}

TEST_P(Patient, RetrieveAfterTheLastRowAndCloneFail) {
  m_db.Execute("INSERT INTO PatientInfo (DbObjId, LastName) VALUES ('ID-1', 'Alt')");
  CPatientSet set(&m_db);
  ASSERT_EQ(set.OpenSet(), 1);
  CPatient patient;
  set.Retrieve(&patient);
  EXPECT_EQ(m_reports.Reports(), 0);
  set.MoveNext();
  set.Retrieve(&patient);
  EXPECT_GE(m_reports.Reports(), 1) << "no row after the last";

  // The number of reports so far is left open, so the count is taken anew; the 33 characters must
  // then add exactly one.
  const int before = m_reports.Reports();
  patient.SetDbDoctor1Id(std::string(33, 'D').c_str());
  EXPECT_EQ(m_reports.Reports(), before + 1);

  // The set had run past its last row. Back on a valid one, the refusals below can only come from
  // the clone and not from a missing row.
  set.DbGotoFirst();
  CPatientSet clone(&m_db, &set);
  EXPECT_EQ(clone.Update(&patient), 0);
  EXPECT_EQ(clone.Delete(), 0);
  ASSERT_EQ(set.RequerySet(nullptr), 1);
  EXPECT_EQ(set.DbGetCount(0), 1u);
}

TEST_P(Patient, AssignmentCopiesTheDoctorsOnly) {
  CPatient source, target, stored;
  source.SetLastName("Neu");
  source.SetDbDoctor1Id("D1");
  source.SetDbDoctor2Id("D2");
  target.SetLastName("Alt");
  // Storing first gives the target a row of its own. The assignment must leave its identifier
  // alone, or a later update could reach another record.
  StoreAndRead(target, stored);
  const CString id = target.GetDbObjId();
  target = source;
  EXPECT_STREQ(target.GetDbDoctor1Id(), "D1");
  EXPECT_STREQ(target.GetDbDoctor2Id(), "D2");
  EXPECT_STREQ(target.GetLastName(), "Alt");
  EXPECT_STREQ(target.GetDbObjId(), id);
}

TEST_P(Patient, WrittenToAnObjectStreamItIsAPatientInfo) {
  CPatient patient;
  patient.SetLastName("Stream");
  patient.SetDbDoctor1Id("D1");
  CMemFile file;
  {
    CArchive out(&file, CArchive::store);
    out << static_cast<const CObject*>(static_cast<const CPatientInfo*>(&patient));
    // Close writes the archive's buffer out to the memory file. The rewind that follows is needed
    // because the position is then at the end of the data.
    out.Close();
  }
  file.SeekToBegin();
  CArchive in(&file, CArchive::load);
  // The archive creates the object from the class recorded in the stream, and the caller owns it,
  // hence the delete at the end.
  CObject* object = nullptr;
  in >> object;
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetRuntimeClass(), RUNTIME_CLASS(CPatientInfo));
  EXPECT_STREQ(static_cast<CPatientInfo*>(object)->GetLastName(), "Stream");
  delete object;
}

// TEST_P bodies run only for the values listed here: five tests with two engines make ten runs.
INSTANTIATE_TEST_SUITE_P(Engines, Patient, ::testing::Values("SQLite", "PostgreSQL"), cattest::EngineName);

}  // namespace
