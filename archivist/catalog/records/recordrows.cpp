/*
 * Provides the steps that records and their table sets have in common. Reading checks the set and
 * then takes over the id and the two times; writing runs BeginUpdate before StoreDbObject, since
 * the first clears the id that the second then replaces. The checks report a violation, and only
 * UsableSet also returns the outcome.
 */
#include "archivist/catalog/records/recordrows.h"

#include <cstring>

#include "bedrock/assertion.h"

bool CRecordRows::UsableSet(CInfoSet* set, const char* source, int bSkipDbCheck) {
  if (set && set->IsOpen(bSkipDbCheck)) return true;
  KvtDbTerminate();
  KvtDumpStack();
  KvtDbAssert(nullptr, source, __LINE__);
  return false;
}

void CRecordRows::CheckCurrentRow(CInfoSet* set, int bSkipDbCheck) {
  // The set is used without a null test, so the caller must pass one.
  if (set->IsCurSelValid(bSkipDbCheck)) return;
  KvtDumpStack();
  KvtDbAssert(nullptr, "KvDBSet", __LINE__);
}

void CRecordRows::RetrieveDbObject(CDbObject& record, CAdoRecordSet* set) {
  record.SetDbObjId(set->GetFieldAt(CInfoSet::GetFieldNameDbObjId()));
  record.SetDbObjCreated(set->GetFieldAt(CInfoSet::GetFieldNameDbObjCreated()));
  record.SetDbObjModified(set->GetFieldAt(CInfoSet::GetFieldNameDbObjModified()));
}

void CRecordRows::StoreDbObject(CDbObject& record, CInfoSet* set) {
  if (!record.HasDbObjId()) record.SetDbObjId(set->GetNewRecId());
  set->SetFieldAt(CInfoSet::GetFieldNameDbObjId(), record.GetDbObjId());
  set->SetFieldAt(CInfoSet::GetFieldNameDbObjCreated(), record.GetDbObjCreated().AsString(18));
  set->SetFieldAt(CInfoSet::GetFieldNameDbObjModified(), record.GetDbObjModified().AsString(18));
}

void CRecordRows::BeginUpdate(CInfoSet* set, CDbObject& record) {
  // Edit mode 2 is ADO's adEditAdd, a row being added.
  if (set->GetEditMode() == 2) record.ResetDbObjId();
  record.SetDbObjModified(set->GetFieldAt(CInfoSet::GetFieldNameDbObjModified()));
}

void CRecordRows::CheckLength(const char* text, size_t limit, const char* source) {
  // A text of exactly the limit passes: with a limit of 32, 32 characters are accepted and 33 are
  // reported.
  if (std::strlen(text ? text : "") <= limit) return;
  KvtDumpStack();
  KvtAssert(nullptr, source, __LINE__);
}
