/*
 * Copies folder records between memory and the rows of their table. The set's Retrieve and Update
 * hand over to the record's own Retrieve and Store, which move the id and times through the base
 * set and then the two texts by column name. An update depends on its order: BeginUpdate settles
 * id and stamp, Store fills the current row, and UpdateCurrent writes it.
 */
#include "archivist/catalog/records/folderinfo.h"

#include "archivist/catalog/records/infoset.h"
#include "archivist/storage/archivistmodule.h"

IMPLEMENT_DYNAMIC(CFolderInfo, CObject)
IMPLEMENT_DYNAMIC(CFolderInfoSet, CInfoSet)

namespace {
constexpr char kFolderInfoSource[] = "FolderInfo";
}  // namespace

CFolderInfo& CFolderInfo::operator=(const CFolderInfo& other) {
  m_strFolderName = other.m_strFolderName;
  m_strFolderOwner = other.m_strFolderOwner;
  return *this;
}

void CFolderInfo::SetFolderName(const char* name) {
  CInfoSet::KeepText(m_strFolderName, name, kMaxFolderNameLength, kFolderInfoSource);
}

void CFolderInfo::SetFolderOwner(const char* ownerId) {
  CInfoSet::KeepText(m_strFolderOwner, ownerId, kMaxDbObjIdLength, kFolderInfoSource);
}

int CFolderInfo::Retrieve(CFolderInfoSet* set) {
  if (!CInfoSet::IsUsableForRecord(set, kFolderInfoSource)) return 1;
  set->RetrieveDbObject(*this);
  // Assigned directly, not through the setters, so a stored text over the limit loads without a
  // failed precondition.
  m_strFolderName = set->GetFieldAt(CFolderInfoSet::GetFieldNameFolderName());
  m_strFolderOwner = set->GetFieldAt(CFolderInfoSet::GetFieldNameFolderOwner());
  return 1;
}

int CFolderInfo::Store(CFolderInfoSet* set) {
  if (!CInfoSet::IsUsableForRecord(set, kFolderInfoSource)) return 1;
  set->StoreDbObject(*this);
  set->SetFieldAt(CFolderInfoSet::GetFieldNameFolderName(), m_strFolderName);
  set->SetFieldAt(CFolderInfoSet::GetFieldNameFolderOwner(), m_strFolderOwner);
  return 1;
}

CString CFolderInfoSet::GetDefaultSQL() { return CString("SELECT * FROM ") + GetTableNameFolderInfo(); }

int CFolderInfoSet::Retrieve(CFolderInfo* folder) {
  if (folder) folder->Retrieve(this);
  return 1;
}

int CFolderInfoSet::Update(CFolderInfo* folder) {
  // Tested before BeginUpdate, which already changes the record: for an added row it clears the
  // id.
  if (!folder || IsClone()) return 0;
  BeginUpdate(*folder);
  folder->Store(this);
  return UpdateCurrent(ArchivistLoadString(61234));
}

int CFolderInfoSet::Delete() { return DeleteCurrent(ArchivistLoadString(61234)); }
