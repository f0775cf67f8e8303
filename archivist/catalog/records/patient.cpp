/*
 * Carries a patient between the record object and the current row of the patient table.
 * CPatientSet's Retrieve and Update check the set and then hand the work to CPatient, whose
 * Retrieve and Store are mirror images: a column added to one needs its line in the other. Sex and
 * birth date change form on the way, since the row holds them as text. Store only fills the fields
 * of the row; UpdateCurrent writes it afterwards.
 */
#include "archivist/catalog/records/patient.h"

#include <cstring>

#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"

IMPLEMENT_DYNAMIC(CPatientSet, CInfoSet)

namespace {

constexpr char kPatientSource[] = "Patient";

// Reports a failed precondition. The line number passed is the one in this helper, so only the
// stack dump shows which call led here.
void Failed() {
  KvtDbTerminate();
  KvtDumpStack();
  KvtDbAssert(nullptr, kPatientSource, __LINE__);
}


// "Male" and "Female" are recognised by their first four and six letters, in any case.
UINT SexOf(const CString& text) {
  // The order of the two tests does not matter: the first four letters of "Female" are "Fema",
  // which never equals "Male". A shorter text such as "M" matches neither and gives 0.
  if (text.Left(4).CompareNoCase("Male") == 0) return 1;
  if (text.Left(6).CompareNoCase("Female") == 0) return 2;
  return 0;
}

// Inverse of SexOf for 1 and 2. Any other value is written as "Unknown", which SexOf reads back as
// 0, so a 7 would return from the table as 0.
LPCSTR SexText(UINT sex) { return sex == 1 ? "Male" : sex == 2 ? "Female" : "Unknown"; }

}  // namespace

// The base class assignments are not called, which is why neither the patient data nor the object
// id moves across.
CPatient& CPatient::operator=(const CPatient& other) {
  m_strDoctor1Id = other.m_strDoctor1Id;
  m_strDoctor2Id = other.m_strDoctor2Id;
  return *this;
}

void CPatient::SetDbDoctor1Id(LPCSTR id) {
  CInfoSet::KeepText(m_strDoctor1Id, id, kMaxDoctorIdLength, kPatientSource);
}

void CPatient::SetDbDoctor2Id(LPCSTR id) {
  CInfoSet::KeepText(m_strDoctor2Id, id, kMaxDoctorIdLength, kPatientSource);
}

int CPatient::Retrieve(CPatientSet* set) {
  // An unusable set leaves the record as it was and still gives 1, so the result does not tell
  // whether anything was read.
  if (!CInfoSet::IsUsableForRecord(set, kPatientSource)) return 1;
  if (set->IsEOF()) Failed();
  // The id and the creation time stamp the modification time; the stored stamp goes back last.
  set->RetrieveDbObject(*this);
  SetPatientId1(set->GetFieldAt(CPatientSet::GetFieldNamePatientId1()));
  SetPatientId2(set->GetFieldAt(CPatientSet::GetFieldNamePatientId2()));
  SetLastName(set->GetFieldAt(CPatientSet::GetFieldNameLastName()));
  SetFirstName(set->GetFieldAt(CPatientSet::GetFieldNameFirstName()));
  CSDateTime birth;
  birth.FromString(set->GetFieldAt(CPatientSet::GetFieldNameBirthDate()));
  SetBirthDate(birth);
  SetSex(SexOf(set->GetFieldAt(CPatientSet::GetFieldNameSex())));
  SetHeightText(set->GetFieldAt(CPatientSet::GetFieldNameHeight()));
  SetWeightText(set->GetFieldAt(CPatientSet::GetFieldNameWeight()));
  SetAddress(set->GetFieldAt(CPatientSet::GetFieldNameAddress()));
  SetCity(set->GetFieldAt(CPatientSet::GetFieldNameCity()));
  SetState(set->GetFieldAt(CPatientSet::GetFieldNameState()));
  SetCountry(set->GetFieldAt(CPatientSet::GetFieldNameCountry()));
  SetZip(set->GetFieldAt(CPatientSet::GetFieldNameZip()));
  SetPhoneHome(set->GetFieldAt(CPatientSet::GetFieldNamePhoneHome()));
  SetPhoneWork(set->GetFieldAt(CPatientSet::GetFieldNamePhoneWork()));
  SetComment(set->GetFieldAt(CPatientSet::GetFieldNameComment()));
  // The doctor ids go through their setters, so an id of more than 32 characters in the row is
  // reported on reading too, not only when a caller sets it.
  SetDbDoctor1Id(set->GetFieldAt(CPatientSet::GetFieldNameDbDoctor1Id()));
  SetDbDoctor2Id(set->GetFieldAt(CPatientSet::GetFieldNameDbDoctor2Id()));
  SetUserFieldP1(set->GetFieldAt(CPatientSet::GetFieldNameUserFieldP1()));
  SetUserFieldP2(set->GetFieldAt(CPatientSet::GetFieldNameUserFieldP2()));
  SetUserFieldP3(set->GetFieldAt(CPatientSet::GetFieldNameUserFieldP3()));
  SetUserFieldP4(set->GetFieldAt(CPatientSet::GetFieldNameUserFieldP4()));
  SetUserFieldP5(set->GetFieldAt(CPatientSet::GetFieldNameUserFieldP5()));
  return 1;
}

int CPatient::Store(CPatientSet* set) {
  if (!CInfoSet::IsUsableForRecord(set, kPatientSource)) return 1;
  // Goes first and may change the record as well as the row: a record without an id has its new
  // one afterwards.
  set->StoreDbObject(*this);
  set->SetFieldAt(CPatientSet::GetFieldNamePatientId1(), GetPatientId1());
  set->SetFieldAt(CPatientSet::GetFieldNamePatientId2(), GetPatientId2());
  set->SetFieldAt(CPatientSet::GetFieldNameLastName(), GetLastName());
  set->SetFieldAt(CPatientSet::GetFieldNameFirstName(), GetFirstName());
  // The text form chosen here has to stay one that FromString in Retrieve can read back.
  set->SetFieldAt(CPatientSet::GetFieldNameBirthDate(), GetBirthDate().AsString(16));
  set->SetFieldAt(CPatientSet::GetFieldNameSex(), SexText(GetSex()));
  set->SetFieldAt(CPatientSet::GetFieldNameHeight(), GetHeightText());
  set->SetFieldAt(CPatientSet::GetFieldNameWeight(), GetWeightText());
  set->SetFieldAt(CPatientSet::GetFieldNameAddress(), GetAddress());
  set->SetFieldAt(CPatientSet::GetFieldNameCity(), GetCity());
  set->SetFieldAt(CPatientSet::GetFieldNameState(), GetState());
  set->SetFieldAt(CPatientSet::GetFieldNameCountry(), GetCountry());
  set->SetFieldAt(CPatientSet::GetFieldNameZip(), GetZip());
  set->SetFieldAt(CPatientSet::GetFieldNamePhoneHome(), GetPhoneHome());
  set->SetFieldAt(CPatientSet::GetFieldNamePhoneWork(), GetPhoneWork());
  set->SetFieldAt(CPatientSet::GetFieldNameComment(), GetComment());
  set->SetFieldAt(CPatientSet::GetFieldNameDbDoctor1Id(), m_strDoctor1Id);
  set->SetFieldAt(CPatientSet::GetFieldNameDbDoctor2Id(), m_strDoctor2Id);
  set->SetFieldAt(CPatientSet::GetFieldNameUserFieldP1(), GetUserFieldP1());
  set->SetFieldAt(CPatientSet::GetFieldNameUserFieldP2(), GetUserFieldP2());
  set->SetFieldAt(CPatientSet::GetFieldNameUserFieldP3(), GetUserFieldP3());
  set->SetFieldAt(CPatientSet::GetFieldNameUserFieldP4(), GetUserFieldP4());
  set->SetFieldAt(CPatientSet::GetFieldNameUserFieldP5(), GetUserFieldP5());
  return 1;
}

LPCSTR CPatientSet::GetTableNamePatientInfoAlias() {
  // Kept per thread so that the returned pointer outlives the call and threads do not overwrite
  // each other's text. Two calls on one thread return the same buffer, so copy the text if it must
  // last.
  thread_local CString alias;
  alias = ArchivistLoadString(22430);
  return alias;
}

CString CPatientSet::GetDefaultSQL() { return CString("SELECT * FROM ") + GetTableNamePatientInfo(); }

CString CPatientSet::ObjectWord() { return ArchivistLoadString(23591); }

int CPatientSet::Retrieve(CPatient* patient) {
  CheckCurrentRow();
  if (patient) patient->Retrieve(this);
  return 1;
}

int CPatientSet::Update(CPatient* patient) {
  // Tested before BeginUpdate, so that a refused call changes neither the record nor the row.
  if (!patient || IsClone()) return 0;
  BeginUpdate(*patient);
  patient->Store(this);
  return UpdateCurrent(ObjectWord());
}
