#include "archivist/catalog/rights/actionpermit.h"

#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"

IMPLEMENT_DYNAMIC(CActionPermitSet, CInfoSet)

namespace {

// A record's set must be there and open.
bool UsableSet(CInfoSet* set) {
  if (set && set->IsOpen(0)) return true;
  KvtDbTerminate();
  KvtDumpStack();
  KvtDbAssert(nullptr, "ActionPermit", __LINE__);
  return false;
}

}  // namespace

int CActionPermit::Retrieve(CActionPermitSet* set) {
  if (!UsableSet(set)) return 1;
  SetDbObjId(set->GetFieldAt(CInfoSet::GetFieldNameDbObjId()));
  SetDbObjCreated(set->GetFieldAt(CInfoSet::GetFieldNameDbObjCreated()));
  SetDbObjModified(set->GetFieldAt(CInfoSet::GetFieldNameDbObjModified()));
  m_strAction = set->GetFieldAt(CActionPermitSet::GetFieldNameAction());
  m_strPermission = set->GetFieldAt(CActionPermitSet::GetFieldNamePermission());
  return 1;
}

int CActionPermit::Store(CActionPermitSet* set) {
  if (!UsableSet(set)) return 1;
  if (!HasDbObjId()) SetDbObjId(set->GetNewRecId());
  set->SetFieldAt(CInfoSet::GetFieldNameDbObjId(), GetDbObjId());
  set->SetFieldAt(CInfoSet::GetFieldNameDbObjCreated(), GetDbObjCreated().AsString(18));
  set->SetFieldAt(CInfoSet::GetFieldNameDbObjModified(), GetDbObjModified().AsString(18));
  set->SetFieldAt(CActionPermitSet::GetFieldNameAction(), m_strAction);
  set->SetFieldAt(CActionPermitSet::GetFieldNamePermission(), m_strPermission);
  return 1;
}

CString CActionPermitSet::GetDefaultSQL() { return CString("SELECT * FROM ") + GetTableNameActionPermit(); }

int CActionPermitSet::Retrieve(CActionPermit* permit) {
  if (!IsCurSelValid(0)) {
    KvtDumpStack();
    KvtDbAssert(nullptr, "KvDBSet", __LINE__);
  }
  if (permit) permit->Retrieve(this);
  return 1;
}

int CActionPermitSet::Update(CActionPermit* permit) {
  if (!permit) return 0;
  if (GetEditMode() == 2) permit->ResetDbObjId();
  permit->SetDbObjModified(GetFieldAt(GetFieldNameDbObjModified()));
  permit->Store(this);
  return UpdateCurrent(ArchivistLoadString(23679));
}

int CActionPermitSet::Delete() { return DeleteCurrent(ArchivistLoadString(23679)); }
