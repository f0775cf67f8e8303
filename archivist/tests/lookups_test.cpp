// The catalogue object's single-row look-ups and registrations on the embedded catalogue and on the
// PostgreSQL test cluster.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "archivist/catalog/records/databaseinfo.h"
#include "archivist/catalog/records/filestatistic.h"
#include "archivist/catalog/records/folderinfo.h"
#include "archivist/catalog/records/montage.h"
#include "archivist/catalog/records/patient.h"
#include "archivist/catalog/records/staff.h"
#include "archivist/catalog/records/volumeinfo.h"
#include "archivist/testsupport/reporttest.h"
#include "platform/base/coll_ob.h"

namespace {

// Checks the catalogue object's look-ups, montage lists, registrations and report copying against
// real tables. A test writes rows either through a record set opened on m_cat, as AddRow does, or
// through the registering call under test. It then reads them back through m_cat or as stored
// column text through Stored, so writing and reading check each other. Objects and lists handed
// out by a look-up belong to the test, which frees them. Two tests end by dropping a table to
// force a failure, so that step has to stay last in them.
class LookUps : public reporttest::ReportTest {
 protected:
  LookUps() : ReportTest("qm_lookups") {}

  // Record is written through Set, which must be constructible from the catalogue pointer. The
  // record is taken by non-const reference because Update puts the new row's id into it, and that
  // id is what the caller gets back.
  template <class Record, class Set>
  std::string AddRow(Record& record) {
    Set set(m_cat.get());
    EXPECT_EQ(set.OpenSet(), 1);
    // AddNew must come before Update: it begins the new row that Update then fills from the
    // record.
    set.AddNew();
    EXPECT_EQ(set.Update(&record), 1);
    set.Close();
    return record.GetDbObjId();
  }
  std::string AddMontage(const char* owner, const char* name) {
    CMontage montage;
    montage.SetDbOwnerId(owner);
    montage.SetMontageName(name);
    return AddRow<CMontage, CMontageSet>(montage);
  }
  // Collecting into a set makes the comparison independent of the order in which the rows were
  // listed. The cast is unchecked, so the array may hold nothing but CMontage objects.
  std::set<std::string> Names(CObArray* montages) {
    std::set<std::string> names;
    for (INT_PTR i = 0; i < montages->GetSize(); ++i)
      names.insert(static_cast<CMontage*>(montages->GetAt(i))->GetMontageName());
    return names;
  }
  // The array holds bare pointers and does not delete what they point to, so the elements go first
  // and the array after them.
  static void Free(CObArray* montages) {
    for (INT_PTR i = 0; i < montages->GetSize(); ++i) delete montages->GetAt(i);
    delete montages;
  }
};

TEST_P(LookUps, FindSingleRowsByIdIntoNewRecords) {
  CStaff staff;
  staff.SetStaffId("DR7");
  staff.SetLastName("Wendt");
  staff.SetProfession("Neurologin");
  // The staff row is written first because its generated id becomes the owner of the folder and
  // the first doctor of the patient below.
  const std::string staffId = AddRow<CStaff, CStaffSet>(staff);
  CFolderInfo folder;
  folder.SetFolderName("Schlaflabor");
  folder.SetFolderOwner(staffId.c_str());
  const std::string folderId = AddRow<CFolderInfo, CFolderInfoSet>(folder);
  CVolumeInfo volume;
  volume.SetVolumeName("ARCHIV01");
  volume.SetComment("Band 1");
  volume.SetDateTimeCreated(CSDateTime(2024, 3, 1, 8, 5, 9, 0));
  const std::string volumeId = AddRow<CVolumeInfo, CVolumeInfoSet>(volume);
  CPatient patient;
  // The number contains a double quote on purpose: the look-up by number further down must find it
  // unaltered.
  patient.SetPatientId1("12\"34");
  patient.SetLastName("Adler");
  patient.SetBirthDate(CSDateTime(1980, 1, 2, 0, 0, 0, 0));
  patient.SetDbDoctor1Id(staffId.c_str());
  const std::string patientId = AddRow<CPatient, CPatientSet>(patient);

  CStaff* foundStaff = nullptr;
  ASSERT_EQ(m_cat->GetStaffInfo(staffId.c_str(), foundStaff), 1);
  // The look-up creates the object and leaves it to the caller. The owner is set up only after the
  // ASSERT, when the pointer is known to be filled, and frees the object however the test ends.
  std::unique_ptr<CStaff> ownedStaff(foundStaff);
  EXPECT_EQ(std::string(foundStaff->GetDbObjId()), staffId);
  EXPECT_STREQ(foundStaff->GetStaffId(), "DR7");
  EXPECT_STREQ(foundStaff->GetLastName(), "Wendt");
  EXPECT_STREQ(foundStaff->GetProfession(), "Neurologin");
  CFolderInfo* foundFolder = nullptr;
  ASSERT_EQ(m_cat->GetFolderInfo(folderId.c_str(), foundFolder), 1);
  std::unique_ptr<CFolderInfo> ownedFolder(foundFolder);
  EXPECT_STREQ(foundFolder->GetFolderName(), "Schlaflabor");
  EXPECT_EQ(std::string(foundFolder->GetFolderOwner()), staffId);
  CVolumeInfo* foundVolume = nullptr;
  ASSERT_EQ(m_cat->GetVolumeInfo(volumeId.c_str(), foundVolume), 1);
  std::unique_ptr<CVolumeInfo> ownedVolume(foundVolume);
  EXPECT_STREQ(foundVolume->GetVolumeName(), "ARCHIV01");
  EXPECT_STREQ(foundVolume->GetComment(), "Band 1");
  EXPECT_TRUE(foundVolume->GetDateTimeCreated() == CSDateTime(2024, 3, 1, 8, 5, 9, 0));
  CPatient* foundPatient = nullptr;
  ASSERT_EQ(m_cat->GetPatientInfo(patientId.c_str(), foundPatient), 1);
  std::unique_ptr<CPatient> ownedPatient(foundPatient);
  // The cast selects the comparison of CPatientInfo; the doctor's id gets a check of its own on
  // the next line.
  EXPECT_TRUE(static_cast<const CPatientInfo&>(*foundPatient) == patient);
  EXPECT_EQ(std::string(foundPatient->GetDbDoctor1Id()), staffId);

  CString id;
  ASSERT_EQ(m_cat->GetPatientDbObjId("12\"34", id), 1) << "a patient number holding a double quote";
  EXPECT_EQ(std::string(id), patientId);
  // The same digits without the quote must find nothing, which shows that the quote counts as part
  // of the number and is not dropped.
  EXPECT_EQ(m_cat->GetPatientDbObjId("1234", id), 0);

  // An address that is never dereferenced serves as a marker: it tells a pointer left alone from
  // one set to null. GetFileInfo must leave it alone when no row has the id.
  CFileInfo* const kept = reinterpret_cast<CFileInfo*>(0x1);
  CFileInfo* file = kept;
  EXPECT_EQ(m_cat->GetFileInfo("NOROW", file), 0);
  EXPECT_EQ(file, kept);
  CFileReport* report = reinterpret_cast<CFileReport*>(0x1);
  // GetReportInfo differs from GetFileInfo here: for a null or an empty id it returns 0 and also
  // sets the pointer to null.
  EXPECT_EQ(m_cat->GetReportInfo(nullptr, report), 0);
  EXPECT_EQ(report, nullptr);
  report = reinterpret_cast<CFileReport*>(0x1);
  EXPECT_EQ(m_cat->GetReportInfo("", report), 0);
  EXPECT_EQ(report, nullptr);
}

TEST_P(LookUps, ListsTheMontagesOfAnOwnerOrOfTheCatalogue) {
  // The catalogue's own row is read for its id, since the montages that belong to the catalogue as
  // a whole carry that id as their owner.
  CDatabaseInfoSet info(m_cat.get());
  ASSERT_EQ(info.OpenSet(), 1);
  CDatabaseInfo catalogue;
  info.Retrieve(&catalogue);
  info.Close();
  ASSERT_TRUE(catalogue.HasDbObjId());
  AddMontage(catalogue.GetDbObjId(), "Standard");
  AddMontage(catalogue.GetDbObjId(), "Schlaf");
  AddMontage("P1", "Eigene");

  CObArray* montages = nullptr;
  // A null owner stands for the catalogue itself, so the two montages stored under its id are
  // listed and "Eigene", owned by P1, is not.
  ASSERT_EQ(m_cat->GetPhysicalMontageList(nullptr, montages), 1);
  ASSERT_NE(montages, nullptr);
  EXPECT_EQ(Names(montages), (std::set<std::string>{"Standard", "Schlaf"}));
  Free(montages);
  ASSERT_EQ(m_cat->GetPhysicalMontageList("P1", montages), 1);
  EXPECT_EQ(Names(montages), (std::set<std::string>{"Eigene"}));
  Free(montages);
  // An owner without montages is no failure: the call returns 1 with an empty array, which still
  // has to be freed.
  ASSERT_EQ(m_cat->GetPhysicalMontageList("P2", montages), 1);
  EXPECT_EQ(montages->GetSize(), 0);
  Free(montages);

  // Without the table the query fails. The call must then return 0 and leave the caller's pointer
  // as it was, with no array to free.
  m_db.Execute("DROP TABLE PhyMontage");
  CObArray* const kept = reinterpret_cast<CObArray*>(0x1);
  montages = kept;
  EXPECT_EQ(m_cat->GetPhysicalMontageList("P1", montages), 0);
  EXPECT_EQ(montages, kept);
  // Discards whatever boxes the failure brought up, so that they do not stay recorded.
  uitest::TakeMessageBoxes();
}

TEST_P(LookUps, RegistersPatientsVolumesAndStatistics) {
  ASSERT_EQ(m_cat->RegisterPatient("P-1", "P-2", "Adler", "Anna", CSDateTime(1970, 5, 6, 0, 0, 0, 0), 2, "Weg 1",
                                   "Bern", "BE", "CH", "3000", "031 1", "031 2", "Notiz", "DR7"),
            1);
  // RegisterPatient returns a result code and no id, so the row is found again by its patient
  // number.
  CString patientId;
  ASSERT_EQ(m_cat->GetPatientDbObjId("P-1", patientId), 1);
  CPatient* patient = nullptr;
  ASSERT_EQ(m_cat->GetPatientInfo(patientId, patient), 1);
  std::unique_ptr<CPatient> owned(patient);
  // The expected record is built with named setters. As the text arguments all differ, down to
  // "031 1" and "031 2", two values swapped between columns would show.
  CPatientInfo expected;
  expected.SetPatientId1("P-1");
  expected.SetPatientId2("P-2");
  expected.SetLastName("Adler");
  expected.SetFirstName("Anna");
  expected.SetBirthDate(CSDateTime(1970, 5, 6, 0, 0, 0, 0));
  expected.SetSex(2);
  expected.SetAddress("Weg 1");
  expected.SetCity("Bern");
  expected.SetState("BE");
  expected.SetCountry("CH");
  expected.SetZip("3000");
  expected.SetPhoneHome("031 1");
  expected.SetPhoneWork("031 2");
  expected.SetComment("Notiz");
  EXPECT_TRUE(static_cast<const CPatientInfo&>(*patient) == expected);
  EXPECT_STREQ(patient->GetDbDoctor1Id(), "DR7");
  // One doctor is passed in the call, so the second must stay empty.
  EXPECT_STREQ(patient->GetDbDoctor2Id(), "");

  // RegisterVolume returns the new row's id instead of a code; an empty string means failure, as
  // the last step of this test shows.
  const CString volumeId = m_cat->RegisterVolume("ARCHIV02", "Band 2", CSDateTime(2024, 3, 1, 8, 5, 9, 0));
  ASSERT_FALSE(volumeId.IsEmpty());
  EXPECT_EQ(std::string(Stored("VolumeInfo", "VolumeName", volumeId)), "ARCHIV02");
  // This column keeps the day alone: 2024-03-01 08:05:09 is stored as 2024-03-01. The time of day
  // is covered by the volume comparison in the first test.
  EXPECT_EQ(std::string(Stored("VolumeInfo", "DateCreated", volumeId)), "2024-03-01");

  ASSERT_EQ(m_cat->RegisterFileStatistic("F1", "Dauer", "3600"), 1);
  EXPECT_EQ(std::string(Stored("FileStatistic", "DbOwnerId")), "F1");
  EXPECT_EQ(std::string(Stored("FileStatistic", "KeyWord")), "Dauer");
  EXPECT_EQ(std::string(Stored("FileStatistic", "Info")), "3600");

  m_db.Execute("DROP TABLE VolumeInfo");
  EXPECT_TRUE(m_cat->RegisterVolume("ARCHIV03", "", CSDateTime()).IsEmpty());
  uitest::TakeMessageBoxes();
}

TEST_P(LookUps, RegistersAndCopiesReportsWithTheirContents) {
  CFileReport report;
  report.SetDbFileId("F1");
  report.SetReportName("Befund");
  report.SetReportType(".doc");
  report.SetSignature("Dr. Wendt");
  report.SetAttributes(2);
  ASSERT_EQ(report.SetContentsAsString("Inhalt 1"), 1);
  ASSERT_EQ(m_cat->RegisterFileReport(&report), 1);
  CFileReport* found = nullptr;
  ASSERT_EQ(m_cat->GetReportInfo(report.GetDbObjId(), found), 1);
  std::unique_ptr<CFileReport> owned(found);
  CString text;
  ASSERT_EQ(found->GetContentsAsString(text), 1);
  EXPECT_EQ(std::string(text), "Inhalt 1");
  for (const char* name : {"Verlauf", "Brief"}) {
    CFileReport more;
    more.SetDbFileId("F1");
    more.SetReportName(name);
    more.SetReportType(".txt");
    // These two reports have their own name as contents, so a copy can later be checked by
    // comparing its text with its name.
    ASSERT_EQ(more.SetContentsAsString(name), 1);
    ASSERT_EQ(m_cat->RegisterFileReport(&more), 1);
  }
  const LONG before = Rows("FileReport");
  // Holds the stored name of the source row, compared again at the end to show that copying left
  // the source alone.
  const std::string sourceContents = std::string(Stored("FileReport", "ReportName", report.GetDbObjId()));

  // A source file without reports counts as success and adds no row.
  EXPECT_EQ(m_cat->CopyFileReports("F0", "F2"), 1);
  EXPECT_EQ(Rows("FileReport"), before);

  EXPECT_EQ(m_cat->CopyFileReports("F1", "F2"), 1);
  EXPECT_EQ(Rows("FileReport"), before + 3);
  CFileReportSet copies(m_cat.get());
  // The owner column holds the report's file id, so this filter selects the copies made for F2 and
  // leaves out the sources of F1.
  copies.SetFilter("[DbOwnerId] = ?", {Ado::Value("F2")});
  ASSERT_EQ(copies.OpenSet(), 1);
  std::set<std::string> ids, names;
  for (; !copies.IsEOF(); copies.MoveNext()) {
    CFileReport copy;
    copies.Retrieve(&copy);
    ids.insert(copy.GetDbObjId());
    names.insert(copy.GetReportName());
    // Retrieve does not deliver the contents by itself here: they are fetched from the set's
    // current row, so this must happen before MoveNext.
    ASSERT_EQ(copy.RetrieveContentsField(&copies), 1);
    ASSERT_EQ(copy.GetContentsAsString(text), 1);
    if (std::string(copy.GetReportName()) == "Befund") {
      EXPECT_EQ(std::string(text), "Inhalt 1");
      EXPECT_STREQ(copy.GetReportType(), ".doc");
      EXPECT_STREQ(copy.GetSignature(), "Dr. Wendt");
      EXPECT_EQ(copy.GetAttributes(), 2u);
    } else {
      EXPECT_EQ(std::string(text), std::string(copy.GetReportName()));
    }
  }
  copies.Close();
  EXPECT_EQ(names, (std::set<std::string>{"Befund", "Verlauf", "Brief"}));
  // Three distinct ids show that no two copies share one; the next check shows that the first
  // source's id was not reused either.
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids.count(report.GetDbObjId()), 0u) << "copies have new ids";
  EXPECT_EQ(std::string(Stored("FileReport", "DbOwnerId", report.GetDbObjId())), "F1");
  EXPECT_EQ(std::string(Stored("FileReport", "ReportName", report.GetDbObjId())), sourceContents);
}

CATTEST_ENGINES(LookUps);

}  // namespace
