/*
 * Keeps the row that describes a running recording and works out where its file lies. The set's
 * Retrieve and Update pass the current row to CRecordingInfo's Retrieve and Store, which convert
 * the start time and the file type to and from text. Independently of any set, GetFilePath
 * combines the stored volume id with the stored path to build a location for this workstation,
 * while GetFileDesc uses the path alone. Both return text held per thread.
 */
#include "archivist/catalog/records/recordinginfo.h"

#include <cstdlib>
#include <vector>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/infoset.h"
#include "archivist/storage/tools.h"
#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "commons/extdirw.h"

IMPLEMENT_DYNAMIC(CRecordingInfoSet, CInfoSet)

namespace {

constexpr char kRecordingInfoSource[] = "RecInfo";
constexpr int kMaxFolderLength = 32768;

void KeepRecordingField(CString& field, const char* text, size_t limit) {
  CInfoSet::KeepText(field, text, limit, kRecordingInfoSource);
}

}  // namespace

LPCSTR CRecordingInfo::GetFileDesc() const {
  thread_local char name[MAX_PATH];
  // The buffer still holds the name from the thread's previous call, so a failed split has to
  // clear it.
  if (!ExtractLogicalFName(m_strFilePath, name, sizeof name)) name[0] = '\0';
  return name;
}

LPCSTR CRecordingInfo::GetFilePath() const {
  thread_local CString result;
  // Cleared first because the text survives between calls; otherwise the early returns below would
  // hand out the previous recording's path.
  result.Empty();
  CString location;
  if (!CTools::ScanVolumeLocation(m_strVolumeId, location, 0)) return result;
  CKorvantaDatabase catalogue;
  // A null pointer tells the folder look-up to do without the catalogue, so a failed open does not
  // end the search.
  CKorvantaDatabase* opened = catalogue.OpenDb(nullptr, 0, 1, 1) ? &catalogue : nullptr;
  // Room for any folder the platform can name, not only MAX_PATH characters.
  std::vector<char> folder(kMaxFolderLength);
  if (!CTools::GetDriveVolDirToSave(opened, location, folder.data(), kMaxFolderLength)) return result;
  // Built in up to three parts. With the folder "D:\Save\", the recording folder "Rec1" and the
  // file name "a.dat", the result is "D:\Save\Rec1\a.dat"; without a recording folder it is
  // "D:\Save\a.dat". No separator is added after the first part, so the save folder is expected to
  // end with one.
  result = folder.data();
  char name[MAX_PATH] = {};
  if (IsFolderBasedStorage(m_strFilePath, name, sizeof name)) result += CString(name) + "\\";
  if (ExtractFNameExt(m_strFilePath, name, sizeof name)) result += name;
  return result;
}

void CRecordingInfo::SetWorkStation(const char* text) { KeepRecordingField(m_strWorkStation, text, kMaxWorkStationLength); }
void CRecordingInfo::SetTopic(const char* text) { KeepRecordingField(m_strTopic, text, kMaxTopicLength); }
void CRecordingInfo::SetPatientName(const char* text) { KeepRecordingField(m_strPatientName, text, kMaxPatientNameLength); }
void CRecordingInfo::SetPatientId1(const char* text) { KeepRecordingField(m_strPatientId1, text, kMaxPatientIdLength); }
void CRecordingInfo::SetTechStaffId(const char* text) { KeepRecordingField(m_strTechStaffId, text, kMaxTechStaffIdLength); }
void CRecordingInfo::SetFileDesc(const char* volumeId) { KeepRecordingField(m_strVolumeId, volumeId, kMaxFileDescLength); }
void CRecordingInfo::SetFilePath(const char* path) { KeepRecordingField(m_strFilePath, path, kMaxFilePathLength); }

int CRecordingInfo::Retrieve(CRecordingInfoSet* set) {
  if (!CInfoSet::IsUsableForRecord(set, kRecordingInfoSource)) return 1;
  // Past the last row there are no fields to read, so the record stays unchanged; the caller still
  // receives 1.
  if (set->IsEOF()) {
    KvtDbTerminate();
    KvtDumpStack();
    KvtDbAssert(nullptr, kRecordingInfoSource, __LINE__);
    return 1;
  }
  set->RetrieveDbObject(*this);
  m_strWorkStation = set->GetFieldAt(CRecordingInfoSet::GetFieldNameWorkStation());
  m_strTopic = set->GetFieldAt(CRecordingInfoSet::GetFieldNameTopic());
  m_strPatientName = set->GetFieldAt(CRecordingInfoSet::GetFieldNamePatientName());
  m_dtStart.FromString(set->GetFieldAt(CRecordingInfoSet::GetFieldNameStartTime()));
  m_strPatientId1 = set->GetFieldAt(CRecordingInfoSet::GetFieldNamePatientId1());
  m_strTechStaffId = set->GetFieldAt(CRecordingInfoSet::GetFieldNameTechStaffId());
  m_strVolumeId = set->GetFieldAt(CRecordingInfoSet::GetFieldNameFileDesc());
  // A decimal text as the C conversion reads it: what is no number reads as 0.
  m_nFileType = static_cast<UINT>(std::strtoul(set->GetFieldAt(CRecordingInfoSet::GetFieldNameFileType()), nullptr, 10));
  m_strFilePath = set->GetFieldAt(CRecordingInfoSet::GetFieldNameFilePath());
  return 1;
}

int CRecordingInfo::Store(CRecordingInfoSet* set) {
  if (!CInfoSet::IsUsableForRecord(set, kRecordingInfoSource)) return 1;
  set->StoreDbObject(*this);
  CString fileType;
  // Written in decimal because Retrieve parses it in base 10: 12 becomes "12" and reads back as
  // 12.
  fileType.Format("%u", m_nFileType);
  set->SetFieldAt(CRecordingInfoSet::GetFieldNameWorkStation(), m_strWorkStation);
  set->SetFieldAt(CRecordingInfoSet::GetFieldNameTopic(), m_strTopic);
  set->SetFieldAt(CRecordingInfoSet::GetFieldNamePatientName(), m_strPatientName);
  // The same text form that the creation and modification stamps of a row use.
  set->SetFieldAt(CRecordingInfoSet::GetFieldNameStartTime(), m_dtStart.AsString(18));
  set->SetFieldAt(CRecordingInfoSet::GetFieldNamePatientId1(), m_strPatientId1);
  set->SetFieldAt(CRecordingInfoSet::GetFieldNameTechStaffId(), m_strTechStaffId);
  set->SetFieldAt(CRecordingInfoSet::GetFieldNameFileDesc(), m_strVolumeId);
  set->SetFieldAt(CRecordingInfoSet::GetFieldNameFileType(), fileType);
  set->SetFieldAt(CRecordingInfoSet::GetFieldNameFilePath(), m_strFilePath);
  return 1;
}

CString CRecordingInfoSet::GetDefaultSQL() { return CString("SELECT * FROM ") + GetTableNameRecordInfo(); }

int CRecordingInfoSet::Retrieve(CRecordingInfo* info) {
  // Only checks the set; the copying is left to the record, and a null record is skipped with the
  // result still 1.
  CheckCurrentRow();
  if (info) info->Retrieve(this);
  return 1;
}

int CRecordingInfoSet::Update(CRecordingInfo* info) {
  if (!info) return 0;
  // Prepares id and modification stamp before Store copies them into the row; after Store the
  // change would miss the row.
  BeginUpdate(*info);
  info->Store(this);
  return UpdateCurrent(ArchivistLoadString(23594));
}

int CRecordingInfoSet::Delete() { return DeleteCurrent(ArchivistLoadString(23594)); }
