/*
 * Moves the study type, with the row's id and times, between the set's current row and a record,
 * the set's Retrieve and Update calling the record's Retrieve and Store.
 */
#include "archivist/catalog/records/studytype.h"

#include "archivist/catalog/records/infoset.h"
#include "archivist/storage/archivistmodule.h"

IMPLEMENT_DYNAMIC(CStudyTypeInfoSet, CInfoSet)

namespace {
constexpr char kStudyTypeSource[] = "StudyTypeInfo";
}  // namespace

CStudyTypeInfo& CStudyTypeInfo::operator=(const CStudyTypeInfo& other) {
  // The base part is not assigned: giving the entry with id 3 the value of the one with id 7
  // changes its text and leaves id 3. A field added to the class must be copied here if assignment
  // is to carry it.
  m_strStudyType = other.m_strStudyType;
  return *this;
}

void CStudyTypeInfo::SetStudyType(const char* studyType) {
  CInfoSet::KeepText(m_strStudyType, studyType, kMaxStudyTypeLength, kStudyTypeSource);
}

int CStudyTypeInfo::Retrieve(CStudyTypeInfoSet* set) {
  if (!CInfoSet::IsUsableForRecord(set, kStudyTypeSource)) return 1;
  set->RetrieveDbObject(*this);
  // Set without KeepText, so a stored text over 80 characters is read without a failed
  // precondition.
  m_strStudyType = set->GetFieldAt(CStudyTypeInfoSet::GetFieldNameStudyType());
  return 1;
}

int CStudyTypeInfo::Store(CStudyTypeInfoSet* set) {
  if (!CInfoSet::IsUsableForRecord(set, kStudyTypeSource)) return 1;
  set->StoreDbObject(*this);
  set->SetFieldAt(CStudyTypeInfoSet::GetFieldNameStudyType(), m_strStudyType);
  return 1;
}

CString CStudyTypeInfoSet::GetDefaultSQL() { return CString("SELECT * FROM ") + GetTableNameStudyType(); }

int CStudyTypeInfoSet::Retrieve(CStudyTypeInfo* studyType) {
  if (studyType) studyType->Retrieve(this);
  return 1;
}

int CStudyTypeInfoSet::Update(CStudyTypeInfo* studyType) {
  if (!studyType || IsClone()) return 0;
  BeginUpdate(*studyType);
  studyType->Store(this);
  return UpdateCurrent(ArchivistLoadString(61233));
}

int CStudyTypeInfoSet::Delete() { return DeleteCurrent(ArchivistLoadString(61233)); }
