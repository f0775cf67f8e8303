// The surroundings of the staff tests: a catalogue on each engine with three staff members (two active, one
// inactive) and the user's database-less staff list removed; the rights model's actions through the fixture's
// catalogue object with rights (WithRights).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "archivist/catalog/rights/permissions.h"
#include "archivist/testsupport/catalogtest.h"
#include "platform/ui/sysmetrics.h"

namespace stafftest {

// The members: object id, staff id, last name, first name, status.
struct Member {
  const char* id;
  const char* staffId;
  const char* lastName;
  const char* firstName;
  const char* status;
};
constexpr Member kBerg{"S1", "A1", "Berg", "Anna", "Active"};
constexpr Member kAdler{"S2", "B2", "Adler", "Carl", "Active"};
constexpr Member kZeh{"S3", "C3", "Zeh", "Dora", "Inactive"};

class StaffTest : public cattest::EngineTest {
 protected:
  StaffTest() : EngineTest("qm_staff") {}
  void SetUp() override {
    EngineTest::SetUp();
    if (!Ready()) return;
    CreateTables();
    for (const Member& member : {kBerg, kAdler, kZeh}) AddMember(member);
    m_db.Execute("UPDATE StaffInfo SET Profession = 'Neurologin', Institute = 'Klinik Nord', PhoneNumber1 = '0711 1', "
                 "PhoneNumber2 = '0711 2', FaxNumber = '0711 3', NetworkId = 'aberg', Comment = 'Leitung EEG' "
                 "WHERE DbObjId = 'S1'");
    DeleteFile(DbLessStaffPath());
    uitest::ClearScripts();
    uitest::TakeUnexpectedDialogs();
    uitest::TakeMessageBoxes();
  }
  void TearDown() override {
    DeleteFile(DbLessStaffPath());
    platform::ui::ResetSystemMetrics();
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    uitest::ClearScripts();
    EngineTest::TearDown();
  }

  void AddMember(const Member& member) {
    m_db.Execute("INSERT INTO StaffInfo (DbObjId, StaffId, LastName, FirstName, Status) VALUES (?, ?, ?, ?, ?)", 0,
                 {Ado::Value(member.id), Ado::Value(member.staffId), Ado::Value(member.lastName),
                  Ado::Value(member.firstName), Ado::Value(member.status)});
  }
  static CString DbLessStaffPath() { return CString(KvtGetUserPath()) + "DbLess_Staff.adtg"; }
  // The object id of the member with the staff id, empty when there is none.
  CString IdOfStaffId(LPCSTR staffId) {
    CAdoRecordSet set(&m_db);
    set.SetFilter("[StaffId] = ?", {Ado::Value(staffId)});
    EXPECT_EQ(set.OpenSet("SELECT * FROM StaffInfo", nullptr), 1);
    return set.IsEOF() ? CString() : set.GetFieldAt("DbObjId");
  }
};

inline std::vector<std::string> Strings(const std::vector<CString>& items) {
  std::vector<std::string> out;
  for (const CString& item : items) out.push_back(item.GetString());
  return out;
}

}  // namespace stafftest
