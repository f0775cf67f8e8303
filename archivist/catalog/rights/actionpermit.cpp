/*
 * Moves an action and its permission letters between the set's current row and a record: the set's
 * Retrieve and Update check or prepare the row and then call the record's Retrieve and Store.
 */
#include "archivist/catalog/rights/actionpermit.h"

#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"

IMPLEMENT_DYNAMIC(CActionPermitSet, CInfoSet)

int CActionPermit::Retrieve(CActionPermitSet* set) {
  if (!CInfoSet::IsUsableForRecord(set, "ActionPermit")) return 1;
  set->RetrieveDbObject(*this);
  m_strAction = set->GetFieldAt(CActionPermitSet::GetFieldNameAction());
  m_strPermission = set->GetFieldAt(CActionPermitSet::GetFieldNamePermission());
  return 1;
}

int CActionPermit::Store(CActionPermitSet* set) {
  if (!CInfoSet::IsUsableForRecord(set, "ActionPermit")) return 1;
  set->StoreDbObject(*this);
  set->SetFieldAt(CActionPermitSet::GetFieldNameAction(), m_strAction);
  set->SetFieldAt(CActionPermitSet::GetFieldNamePermission(), m_strPermission);
  return 1;
}

CString CActionPermitSet::GetDefaultSQL() { return CString("SELECT * FROM ") + GetTableNameActionPermit(); }

int CActionPermitSet::Retrieve(CActionPermit* permit) {
  CheckCurrentRow();
  // A null record still gives 1, after the cursor test.
  if (permit) permit->Retrieve(this);
  return 1;
}

int CActionPermitSet::Update(CActionPermit* permit) {
  // The constructor takes no parent set, so unlike a set that may be a clone this one tests the
  // record alone.
  if (!permit) return 0;
  BeginUpdate(*permit);
  permit->Store(this);
  return UpdateCurrent(ArchivistLoadString(23679));
}

int CActionPermitSet::Delete() { return DeleteCurrent(ArchivistLoadString(23679)); }
