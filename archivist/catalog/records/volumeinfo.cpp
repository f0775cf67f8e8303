#include "archivist/catalog/records/volumeinfo.h"

#include "archivist/catalog/records/recordrows.h"
#include "archivist/storage/archivistmodule.h"

IMPLEMENT_DYNAMIC(CVolumeInfoSet, CInfoSet)

namespace {
constexpr char kSource[] = "VolInfo";
}  // namespace

void CVolumeInfo::SetVolumeName(const char* name) {
  CRecordRows::CheckLength(name, kMaxVolumeNameLength, kSource);
  m_strVolumeName = name ? name : "";
}

void CVolumeInfo::SetComment(const char* comment) {
  CRecordRows::CheckLength(comment, kMaxCommentLength, kSource);
  m_strComment = comment ? comment : "";
}

int CVolumeInfo::Retrieve(CVolumeInfoSet* set) {
  if (!CRecordRows::UsableSet(set, kSource)) return 1;
  CRecordRows::RetrieveDbObject(*this, set);
  m_strVolumeName = set->GetFieldAt(CVolumeInfoSet::GetFieldNameVolumeName());
  m_strComment = set->GetFieldAt(CVolumeInfoSet::GetFieldNameComment());
  const CString created = set->GetFieldAt(CVolumeInfoSet::GetFieldNameDateCreated()) + " " +
                          set->GetFieldAt(CVolumeInfoSet::GetFieldNameTimeCreated());
  m_dtCreated = CSDateTime();
  m_dtCreated.FromString(created);
  return 1;
}

int CVolumeInfo::Store(CVolumeInfoSet* set) {
  if (!CRecordRows::UsableSet(set, kSource)) return 1;
  CRecordRows::StoreDbObject(*this, set);
  set->SetFieldAt(CVolumeInfoSet::GetFieldNameVolumeName(), m_strVolumeName);
  set->SetFieldAt(CVolumeInfoSet::GetFieldNameComment(), m_strComment);
  set->SetFieldAt(CVolumeInfoSet::GetFieldNameDateCreated(), m_dtCreated.AsString(16));
  set->SetFieldAt(CVolumeInfoSet::GetFieldNameTimeCreated(), m_dtCreated.AsString(2));
  return 1;
}

CString CVolumeInfoSet::GetDefaultSQL() { return CString("SELECT * FROM ") + GetTableNameVolumeInfo(); }

int CVolumeInfoSet::Retrieve(CVolumeInfo* volume) {
  CRecordRows::CheckCurrentRow(this);
  if (volume) volume->Retrieve(this);
  return 1;
}

int CVolumeInfoSet::Update(CVolumeInfo* volume) {
  if (!volume || IsClone()) return 0;
  CRecordRows::BeginUpdate(this, *volume);
  volume->Store(this);
  return UpdateCurrent(ArchivistLoadString(23596));
}

int CVolumeInfoSet::Delete() { return DeleteCurrent(ArchivistLoadString(23596)); }
