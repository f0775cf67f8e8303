// The staff, volume and recording-station records through their table sets, on the embedded catalogue and
// on the PostgreSQL test cluster.
#include <gtest/gtest.h>

#include <string>

#include "archivist/catalog/records/recordinginfo.h"
#include "archivist/catalog/records/staff.h"
#include "archivist/catalog/records/volumeinfo.h"
#include "archivist/testsupport/catalogtest.h"

namespace {

class StationRecords : public cattest::EngineTest {
 protected:
  // The tests here share the engine fixture but not the staff members of stafftest.h: each one
  // starts from empty tables and writes its own rows.
  StationRecords() : EngineTest("qm_stationrecords") {}
  void SetUp() override {
    EngineTest::SetUp();
    if (!Ready()) return;
    CreateTables();
  }
};

TEST_P(StationRecords, StaffTextsAreCheckedAtTheirLimits) {
  // Pointers to members let one loop drive four text fields. A further field needs just its
  // setter, its getter and its limit here.
  struct Case {
    void (CStaffInfo::*set)(const char*);
    LPCSTR (CStaffInfo::*get)() const;
    size_t limit;
  };
  const Case cases[] = {{&CStaffInfo::SetLastName, &CStaffInfo::GetLastName, 24},
                        {&CStaffInfo::SetComment, &CStaffInfo::GetComment, 64000},
                        {&CStaffInfo::SetStaffId, &CStaffInfo::GetStaffId, 16},
                        {&CStaffInfo::SetStatus, &CStaffInfo::GetStatus, 64}};
  for (const Case& c : cases) {
    CStaff staff;
    // The reports add up over the cases, so each case compares with the count it started from.
    const int before = m_reports.Reports();
    // With the limit 24, a text of 24 characters passes silently and one of 25 gives exactly one
    // report.
    const std::string fits(c.limit, 'x'), over(c.limit + 1, 'x');
    (staff.*c.set)(fits.c_str());
    EXPECT_EQ(m_reports.Reports(), before) << c.limit;
    (staff.*c.set)(over.c_str());
    EXPECT_EQ(m_reports.Reports(), before + 1) << c.limit;
    // The limit is reported, not enforced: the text is not cut, so a caller can still hold one
    // longer than the limit.
    EXPECT_EQ(std::string((staff.*c.get)()), over) << "kept whole";
  }
}

TEST_P(StationRecords, StaffRowsRoundTripAndAssignmentCopiesTheId) {
  CStaffSet set(&m_db);
  ASSERT_EQ(set.OpenSet(), 1);
  CStaff staff;
  staff.SetStaffId("T01");
  staff.SetLastName("M\xFCller");
  staff.SetFirstName("J\xFCrgen");
  staff.SetProfession("MTA");
  staff.SetNetworkId("jmueller");
  staff.SetStatus("Aktiv");
  ASSERT_EQ(set.AddNew(), 1);
  ASSERT_EQ(set.Update(&staff), 1);
  // The set has to be read again, so that Retrieve sees the row as stored and not what was just
  // handed to Update.
  ASSERT_EQ(set.RequerySet(nullptr), 1);
  CStaff back;
  EXPECT_EQ(set.Retrieve(&back, 0), 1);
  // The test sets no object id; the one `staff` carries after Update has to be that of the stored
  // row.
  EXPECT_STREQ(back.GetDbObjId(), staff.GetDbObjId());
  EXPECT_STREQ(back.GetLastName(), "M\xFCller");
  EXPECT_STREQ(back.GetFirstName(), "J\xFCrgen");
  EXPECT_STREQ(back.GetNetworkId(), "jmueller");
  EXPECT_STREQ(back.GetStatus(), "Aktiv");
  EXPECT_STREQ(back.GetComment(), "");
  // A CStaff answers with the runtime class of CStaffInfo, so the two cannot be told apart by it.
  EXPECT_EQ(back.GetRuntimeClass(), RUNTIME_CLASS(CStaffInfo));

  CStaff other;
  other.SetLastName("Alt");
  // Assignment also takes over the object id and both timestamps: the target then stands for the
  // same row, not for a new record with equal texts.
  other = back;
  EXPECT_STREQ(other.GetDbObjId(), staff.GetDbObjId());
  EXPECT_EQ(other.GetDbObjCreated(), back.GetDbObjCreated());
  EXPECT_EQ(other.GetDbObjModified(), back.GetDbObjModified());
  EXPECT_STREQ(other.GetLastName(), "M\xFCller");

  // A name longer than its limit in the table reaches the record through its setter.
  m_db.Execute("UPDATE StaffInfo SET LastName = 'Abcdefghijklmnopqrstuvwxyz'");
  ASSERT_EQ(set.RequerySet(nullptr), 1);
  // Pins the count at 0 after the requery, so that the report below stems from Retrieve. The name
  // has 26 letters, two over the limit of 24.
  EXPECT_EQ(m_reports.Reports(), 0);
  set.Retrieve(&back, 0);
  EXPECT_EQ(m_reports.Reports(), 1);
  EXPECT_STREQ(back.GetLastName(), "Abcdefghijklmnopqrstuvwxyz");
}

TEST_P(StationRecords, StaffSetIsReadWithoutTheCatalogueOnlyWhenAskedTo) {
  m_db.Execute("INSERT INTO StaffInfo (DbObjId, StaffId, LastName) VALUES ('S1', 'T01', 'Berg')");
  CStaffSet set(&m_db);
  ASSERT_EQ(set.OpenSet(), 1);
  // The qualified call goes straight to the base class's Close, past an override in a derived
  // class. The set was opened before and keeps the rows it has read.
  m_db.CAdoDatabase::Close();
  CStaff staff;
  // The second argument permits reading from a set whose catalogue is closed; with 0, as further
  // down, the same row is reported as an error.
  EXPECT_EQ(set.Retrieve(&staff, 1), 1);
  EXPECT_EQ(m_reports.Reports(), 0);
  EXPECT_STREQ(staff.GetLastName(), "Berg");
  EXPECT_STREQ(staff.GetDbObjId(), "S1");

  // A new record is needed: `staff` already holds "Berg", which would hide that nothing was read.
  CStaff closed;
  set.Retrieve(&closed, 0);
  EXPECT_GE(m_reports.Reports(), 1);
  EXPECT_STREQ(closed.GetLastName(), "");
}

TEST_P(StationRecords, VolumeCreationTimeIsKeptAsDateAndTimeTexts) {
  CVolumeInfoSet set(&m_db);
  ASSERT_EQ(set.OpenSet(), 1);
  CVolumeInfo volume;
  volume.SetVolumeName("EEG0042");
  volume.SetComment(std::string(255, 'c').c_str());
  EXPECT_EQ(m_reports.Reports(), 0);
  volume.SetDateTimeCreated(CSDateTime(2005, 3, 1, 14, 5, 9, 0));
  ASSERT_EQ(set.AddNew(), 1);
  ASSERT_EQ(set.Update(&volume), 1);
  // One value is split over two text columns, both padded with zeros: month 3 becomes "03" and
  // minute 5 becomes "05".
  EXPECT_EQ(Stored("VolumeInfo", "DateCreated"), "2005-03-01");
  EXPECT_EQ(Stored("VolumeInfo", "TimeCreated"), "14:05:09");

  ASSERT_EQ(set.RequerySet(nullptr), 1);
  CVolumeInfo back;
  set.Retrieve(&back);
  EXPECT_EQ(back.GetDateTimeCreated(), CSDateTime(2005, 3, 1, 14, 5, 9, 0));
  EXPECT_STREQ(back.GetVolumeName(), "EEG0042");
  CVolumeInfo copy(back);
  CVolumeInfo assigned;
  assigned = back;
  // Copy construction and assignment are separate code paths, and both have to carry the id and
  // the times along.
  for (const CVolumeInfo* v : {&copy, &assigned}) {
    EXPECT_STREQ(v->GetDbObjId(), volume.GetDbObjId());
    EXPECT_EQ(v->GetDbObjCreated(), back.GetDbObjCreated());
    EXPECT_EQ(v->GetDateTimeCreated(), back.GetDateTimeCreated());
  }

  // One character more than the 255 that passed above. The two reports made here are the base for
  // the count after the next read.
  volume.SetComment(std::string(256, 'c').c_str());
  EXPECT_EQ(m_reports.Reports(), 1);
  volume.SetVolumeName(std::string(17, 'v').c_str());
  EXPECT_EQ(m_reports.Reports(), 2);

  // A long name in the table is read as it is; a creation time that does not parse reads as the default.
  m_db.Execute("UPDATE VolumeInfo SET VolumeName = 'A_VERY_LONG_VOLUME_NAME', TimeCreated = 'later'");
  ASSERT_EQ(set.RequerySet(nullptr), 1);
  set.Retrieve(&back);
  // The name of 23 characters adds no report, although the setter complained about 17: reading a
  // volume bypasses the setter's check, unlike a staff member's last name.
  EXPECT_EQ(m_reports.Reports(), 2);
  EXPECT_STREQ(back.GetVolumeName(), "A_VERY_LONG_VOLUME_NAME");
  // The date column still holds a valid date, but a time that does not parse discards the whole
  // value.
  EXPECT_EQ(back.GetDateTimeCreated(), CSDateTime());
}

TEST_P(StationRecords, RecordingStationRowRoundTrips) {
  CRecordingInfoSet set(&m_db);
  ASSERT_EQ(set.OpenSet(), 1);
  CRecordingInfo info;
  info.SetWorkStation("PC7");
  info.SetPatientName(std::string(52, 'p').c_str());
  EXPECT_EQ(m_reports.Reports(), 0);
  info.SetPatientName(std::string(53, 'p').c_str());
  EXPECT_EQ(m_reports.Reports(), 1);
  EXPECT_EQ(std::string(info.GetPatientName()), std::string(53, 'p'));
  // Replaces the overlong name before the row is stored; its one report stays in the count until
  // the end.
  info.SetPatientName("Anna Berg");
  info.SetStartTime(CSDateTime(2024, 11, 2, 22, 30, 1, 0));
  info.SetPatientId1("P-0815");
  info.SetFileDesc("VOLUME-ID-0001");
  info.SetFileType(12);
  info.SetFilePath("D:\\ZoroVoz01\\Nacht7.SIG\\Data.sig");
  ASSERT_EQ(set.AddNew(), 1);
  ASSERT_EQ(set.Update(&info), 1);
  // The type is set and read as a number but kept as text in the table.
  EXPECT_EQ(Stored("RecordInfo", "FileType"), "12");
  EXPECT_EQ(Stored("RecordInfo", "FileDesc"), "VOLUME-ID-0001");
  EXPECT_EQ(Stored("RecordInfo", "StartTime"), "2024-11-02 22:30:01");

  ASSERT_EQ(set.RequerySet(nullptr), 1);
  CRecordingInfo back;
  set.Retrieve(&back);
  EXPECT_EQ(back.GetFileType(), 12u);
  EXPECT_EQ(back.GetStartTime(), CSDateTime(2024, 11, 2, 22, 30, 1, 0));
  EXPECT_STREQ(back.GetPatientName(), "Anna Berg");
  EXPECT_STREQ(back.GetPatientId1(), "P-0815");
  // The recording's logical name, from its folder, not the volume id nor the file's own name.
  EXPECT_STREQ(back.GetFileDesc(), "Nacht7");
  // With no .sig folder around the file, the file's own name without its extension becomes the
  // logical name.
  info.SetFilePath("D:\\ZoroVoz01\\Nacht8.sig");
  EXPECT_STREQ(info.GetFileDesc(), "Nacht8");
  CRecordingInfo copy(back);
  EXPECT_STREQ(copy.GetDbObjId(), info.GetDbObjId());

  // Stored again unchanged, the file type is the same text; a row past the last is refused.
  ASSERT_EQ(set.Edit(), 1);
  ASSERT_EQ(set.Update(&back), 1);
  EXPECT_EQ(Stored("RecordInfo", "FileType"), "12");
  EXPECT_EQ(m_reports.Reports(), 1);
  // The table has one row, so this moves behind the last one. Retrieve then reports and leaves the
  // record at its defaults.
  set.MoveNext();
  CRecordingInfo none;
  set.Retrieve(&none);
  EXPECT_GE(m_reports.Reports(), 2);
  EXPECT_EQ(none.GetFileType(), 0u);
  // Brings the set back from behind the end, as Delete needs a current row.
  ASSERT_EQ(set.RequerySet(nullptr), 1);
  ASSERT_EQ(set.Delete(), 1);
  EXPECT_EQ(Rows("RecordInfo"), 0);
}

CATTEST_ENGINES(StationRecords);

}  // namespace
