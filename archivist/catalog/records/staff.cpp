/*
 * Carries staff rows between the open set and a record through one table that ties a column name
 * to the getter and setter of its text. The set's Retrieve tests the cursor and hands itself to
 * the record, which takes id and times first and then the texts. Update runs the other way:
 * BeginUpdate, the record's Store, then UpdateCurrent, whose result goes to the caller.
 */
#include "archivist/catalog/records/staff.h"

#include "archivist/catalog/records/infoset.h"
#include "archivist/storage/archivistmodule.h"

IMPLEMENT_DYNAMIC(CStaffInfo, CObject)
IMPLEMENT_DYNAMIC(CStaffSet, CInfoSet)

namespace {

constexpr char kStaffSource[] = "stafinfo";

void Keep(CString& field, const char* text, size_t limit) {
  CInfoSet::KeepText(field, text, limit, kStaffSource);
}

// The columns in their order, with the record's getter and setter.
struct StaffColumn {
  LPCSTR (*name)();
  LPCSTR (CStaffInfo::*get)() const;
  void (CStaffInfo::*set)(const char*);
};

// Both loops below run over this table, so a text without an entry is neither read nor written.
// The getters share one type and so do the setters, so the compiler accepts a pair that does not
// belong together.
const StaffColumn kStaffColumns[] = {
    {&CStaffSet::GetFieldNameStaffId, &CStaffInfo::GetStaffId, &CStaffInfo::SetStaffId},
    {&CStaffSet::GetFieldNameLastName, &CStaffInfo::GetLastName, &CStaffInfo::SetLastName},
    {&CStaffSet::GetFieldNameFirstName, &CStaffInfo::GetFirstName, &CStaffInfo::SetFirstName},
    {&CStaffSet::GetFieldNameProfession, &CStaffInfo::GetProfession, &CStaffInfo::SetProfession},
    {&CStaffSet::GetFieldNameInstitute, &CStaffInfo::GetInstitute, &CStaffInfo::SetInstitute},
    {&CStaffSet::GetFieldNamePhoneNumber1, &CStaffInfo::GetPhoneNumber1, &CStaffInfo::SetPhoneNumber1},
    {&CStaffSet::GetFieldNamePhoneNumber2, &CStaffInfo::GetPhoneNumber2, &CStaffInfo::SetPhoneNumber2},
    {&CStaffSet::GetFieldNameFaxNumber, &CStaffInfo::GetFaxNumber, &CStaffInfo::SetFaxNumber},
    {&CStaffSet::GetFieldNameComment, &CStaffInfo::GetComment, &CStaffInfo::SetComment},
    {&CStaffSet::GetFieldNameNetworkId, &CStaffInfo::GetNetworkId, &CStaffInfo::SetNetworkId},
    {&CStaffSet::GetFieldNameStatus, &CStaffInfo::GetStatus, &CStaffInfo::SetStatus},
};

}  // namespace

void CStaffInfo::SetStaffId(const char* text) { Keep(m_strStaffId, text, kMaxStaffIdLength); }
void CStaffInfo::SetLastName(const char* text) { Keep(m_strLastName, text, kMaxNameLength); }
void CStaffInfo::SetFirstName(const char* text) { Keep(m_strFirstName, text, kMaxNameLength); }
void CStaffInfo::SetProfession(const char* text) { Keep(m_strProfession, text, kMaxProfessionLength); }
void CStaffInfo::SetInstitute(const char* text) { Keep(m_strInstitute, text, kMaxInstituteLength); }
void CStaffInfo::SetPhoneNumber1(const char* text) { Keep(m_strPhoneNumber1, text, kMaxPhoneLength); }
void CStaffInfo::SetPhoneNumber2(const char* text) { Keep(m_strPhoneNumber2, text, kMaxPhoneLength); }
void CStaffInfo::SetFaxNumber(const char* text) { Keep(m_strFaxNumber, text, kMaxPhoneLength); }
void CStaffInfo::SetComment(const char* text) { Keep(m_strComment, text, kMaxCommentLength); }
void CStaffInfo::SetNetworkId(const char* text) { Keep(m_strNetworkId, text, kMaxNetworkIdLength); }
void CStaffInfo::SetStatus(const char* text) { Keep(m_strStatus, text, kMaxStatusLength); }

int CStaff::Retrieve(CStaffSet* set, int bSkipDbCheck) {
  // An unusable set also gives 1, with the record left as it was, so the result does not tell
  // whether anything was read.
  if (!CInfoSet::IsUsableForRecord(set, "Staff", bSkipDbCheck)) return 1;
  set->RetrieveDbObject(*this);
  // A last name of 30 characters in the table exceeds the limit of 24: the setter reports it, and
  // the record still holds all 30.
  for (const StaffColumn& column : kStaffColumns) (this->*column.set)(set->GetFieldAt(column.name()));
  return 1;
}

int CStaff::Store(CStaffSet* set) {
  if (!CInfoSet::IsUsableForRecord(set, "Staff")) return 1;
  set->StoreDbObject(*this);
  // The getters check no limits, so a text that its setter kept overlong is passed to the set at
  // full length.
  for (const StaffColumn& column : kStaffColumns) set->SetFieldAt(column.name(), (this->*column.get)());
  return 1;
}

CString CStaffSet::GetDefaultSQL() { return CString("SELECT * FROM ") + GetTableNameStaffInfo(); }

int CStaffSet::Retrieve(CStaff* staff, int bSkipDbCheck) {
  CheckCurrentRow(bSkipDbCheck);
  if (staff) staff->Retrieve(this, bSkipDbCheck);
  return 1;
}

int CStaffSet::Update(CStaff* staff) {
  // Tested before BeginUpdate, so that a refused call leaves the row alone.
  if (!staff || IsClone()) return 0;
  BeginUpdate(*staff);
  staff->Store(this);
  return UpdateCurrent(ArchivistLoadString(23595));
}

int CStaffSet::Delete() { return DeleteCurrent(ArchivistLoadString(23595)); }
