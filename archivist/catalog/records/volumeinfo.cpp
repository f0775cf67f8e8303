/*
 * Moves volume rows between the set and a record, and looks up where a volume is mounted. The
 * creation time is one value in the record but two text columns in the table, which Store splits
 * and Retrieve joins again. The set's Retrieve and Update call these two; in Update, BeginUpdate
 * comes before Store and UpdateCurrent after it.
 */
#include "archivist/catalog/records/volumeinfo.h"

#include "archivist/catalog/records/infoset.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/tools.h"

IMPLEMENT_DYNAMIC(CVolumeInfoSet, CInfoSet)

namespace {
constexpr char kVolumeInfoSource[] = "VolInfo";
}  // namespace

void CVolumeInfo::SetVolumeName(const char* name) {
  CInfoSet::KeepText(m_strVolumeName, name, kMaxVolumeNameLength, kVolumeInfoSource);
}

void CVolumeInfo::SetComment(const char* comment) {
  CInfoSet::KeepText(m_strComment, comment, kMaxCommentLength, kVolumeInfoSource);
}

int CVolumeInfo::Retrieve(CVolumeInfoSet* set) {
  if (!CInfoSet::IsUsableForRecord(set, kVolumeInfoSource)) return 1;
  set->RetrieveDbObject(*this);
  m_strVolumeName = set->GetFieldAt(CVolumeInfoSet::GetFieldNameVolumeName());
  m_strComment = set->GetFieldAt(CVolumeInfoSet::GetFieldNameComment());
  const CString created = set->GetFieldAt(CVolumeInfoSet::GetFieldNameDateCreated()) + " " +
                          set->GetFieldAt(CVolumeInfoSet::GetFieldNameTimeCreated());
  // Reset first, so that a text that does not parse cannot leave the time of a row read earlier
  // into the same record.
  m_dtCreated = CSDateTime();
  m_dtCreated.FromString(created);
  return 1;
}

int CVolumeInfo::Store(CVolumeInfoSet* set) {
  if (!CInfoSet::IsUsableForRecord(set, kVolumeInfoSource)) return 1;
  set->StoreDbObject(*this);
  set->SetFieldAt(CVolumeInfoSet::GetFieldNameVolumeName(), m_strVolumeName);
  set->SetFieldAt(CVolumeInfoSet::GetFieldNameComment(), m_strComment);
  // The two texts have to stay in forms that FromString reads once Retrieve has joined them with a
  // blank.
  set->SetFieldAt(CVolumeInfoSet::GetFieldNameDateCreated(), m_dtCreated.AsString(16));
  set->SetFieldAt(CVolumeInfoSet::GetFieldNameTimeCreated(), m_dtCreated.AsString(2));
  return 1;
}

CString CVolumeInfoSet::GetDefaultSQL() { return CString("SELECT * FROM ") + GetTableNameVolumeInfo(); }

int CVolumeInfoSet::Retrieve(CVolumeInfo* volume) {
  CheckCurrentRow();
  if (volume) volume->Retrieve(this);
  return 1;
}

int CVolumeInfoSet::Update(CVolumeInfo* volume) {
  if (!volume || IsClone()) return 0;
  BeginUpdate(*volume);
  volume->Store(this);
  return UpdateCurrent(ArchivistLoadString(23596));
}

int CVolumeInfoSet::Delete() { return DeleteCurrent(ArchivistLoadString(23596)); }

int CVolumeInfo::GetVolumeLocation(CString& location) const {
  // The search goes by the object id, so the record must already carry the id of its row; the name
  // plays no part.
  return CTools::ScanVolumeLocation(GetDbObjId(), location, 0);
}
