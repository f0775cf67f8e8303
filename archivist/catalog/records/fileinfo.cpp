/*
 * Moves one row of the "FileInfo" table between a record object and a record set. The set's
 * Retrieve checks its current row and lets the record read the columns; its Update opens the edit,
 * lets the record store its fields and then writes the row, so Store by itself changes nothing on
 * the server. The two statuses are numbers in memory and texts in the table, and both directions
 * of that conversion share two text tables. The catalogue's version feeds back into storing, as it
 * decides how wide a description may be.
 */
#include "archivist/catalog/records/fileinfo.h"

#include <cstdlib>
#include <cstring>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/databaseinfo.h"
#include "archivist/catalog/records/volumeinfo.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/tools.h"
#include "bedrock/assertion.h"
#include "commons/commonsutil.h"

IMPLEMENT_DYNAMIC(CFileInfo, CObject)
IMPLEMENT_DYNAMIC(CFileInfoSet, CInfoSet)

namespace {

constexpr char kFileInfoSource[] = "FileInfo";

// The texts of the storage statuses 0 to 6 and of the read statuses 0 to 2.
const char* const kStorageStatus[] = {"NONE",         "Master File", "Backup of Master", "Archive File",
                                      "Backup of Archive", "Edited", "Backup of Edited"};
// The position in each table is the status code. A changed text would make rows stored with the
// old one read back as 0.
const char* const kReadStatus[] = {"NONE", "Read", "Unread"};

// A text (null as empty) longer than limit is a failed precondition; it is kept all the same.
CString Checked(LPCSTR text, int limit) {
  CInfoSet::CheckTextLength(text, static_cast<size_t>(limit), kFileInfoSource);
  return text ? text : "";
}

// The code whose text equals the column's, without regard to case; 0 when none does.
template <size_t N>
WORD CodeOf(const CString& text, const char* const (&texts)[N]) {
  // Entry 0 is skipped because it is also the fallback: "NONE", an empty column and an unknown
  // text end alike in 0. With kReadStatus, "unread" differs from entry 1, equals entry 2 and gives
  // 2.
  for (size_t code = 1; code < N; ++code)
    if (text.CompareNoCase(texts[code]) == 0) return static_cast<WORD>(code);
  return 0;
}

// Sizes stay 64 bits wide up to the text, so a file of 5000000000 bytes keeps its digits.
CString Decimal(__int64 value) {
  CString text;
  text.Format("%lld", static_cast<long long>(value));
  return text;
}


}  // namespace

CFileInfo::CFileInfo() = default;

// Neither base class's assignment is called, which is what leaves id, file type and creation time
// alone. A member added to the class must be added here too, or copies lose it.
CFileInfo& CFileInfo::operator=(const CFileInfo& other) {
  m_strFileInstance = other.m_strFileInstance;
  m_strFileDescription = other.m_strFileDescription;
  m_nFileSize = other.m_nFileSize;
  m_nVideoSize = other.m_nVideoSize;
  m_strPath = other.m_strPath;
  m_wStorageStatus = other.m_wStorageStatus;
  m_wReadStatus = other.m_wReadStatus;
  m_strOwnerId = other.m_strOwnerId;
  m_strTechnicianId = other.m_strTechnicianId;
  m_strPhysicianId = other.m_strPhysicianId;
  m_strVolumeId = other.m_strVolumeId;
  for (int i = 0; i < 5; ++i) m_strUser[i] = other.m_strUser[i];
  m_strStudyType = other.m_strStudyType;
  m_strFolderId = other.m_strFolderId;
  return *this;
}

void CFileInfo::SetFileInstance(LPCSTR text) { m_strFileInstance = Checked(text, kMaxIdLength); }

void CFileInfo::SetFileDescription(LPCSTR text) {
  // Checked reports a long text but hands it back whole, so the cut to 64 happens here; Store may
  // cut further.
  m_strFileDescription = Checked(text, kMaxDescriptionLength).Left(kMaxDescriptionLength);
}

LPCSTR CFileInfo::GetFileType() const { return KvtGetFileTypeName(GetFileTypeEnum()); }

void CFileInfo::SetFileType(LPCSTR name) {
  static const struct {
    const char* name;
    UINT type;
  } kTypes[] = {{"SIG", 1}, {"EMG", 5}, {"SPC", 2}, {"SXT", 3}, {"REC", 4}};
  const CString text = name ? name : "";
  UINT type = 0;
  // "emg" gives 5 whatever its case; a name outside the table leaves type at 0.
  for (const auto& known : kTypes)
    if (text.CompareNoCase(known.name) == 0) type = known.type;
  // Qualified because the overload taking a name hides the base's numeric one.
  CFileHeader::SetFileType(type);
}

void CFileInfo::SetPath(LPCSTR text) { m_strPath = Checked(text, kMaxPathLength); }
void CFileInfo::SetDbOwnerId(LPCSTR id) { m_strOwnerId = Checked(id, kMaxIdLength); }
void CFileInfo::SetDbTechnicianId(LPCSTR id) { m_strTechnicianId = Checked(id, kMaxIdLength); }
void CFileInfo::SetDbPhysicianId(LPCSTR id) { m_strPhysicianId = Checked(id, kMaxIdLength); }
void CFileInfo::SetDbVolumeId(LPCSTR id) { m_strVolumeId = Checked(id, kMaxIdLength); }
void CFileInfo::SetDbFolderId(LPCSTR id) { m_strFolderId = Checked(id, kMaxIdLength); }
void CFileInfo::SetDbStudyType(LPCSTR text) { m_strStudyType = Checked(text, kMaxStudyTypeLength); }
// The index is not checked: it must be 0 to 4, as the five public setters pass it.
void CFileInfo::SetUserField(int index, LPCSTR text) { m_strUser[index] = Checked(text, kMaxUserFieldLength); }

LPCSTR CFileInfo::Raw_StorageStatus(UINT code) {
  thread_local CString text;
  // A code past the table takes entry 0: with seven storage texts, 7 gives "NONE". Store therefore
  // writes such a status as "NONE", and the next Retrieve reads it as 0.
  text = code < std::size(kStorageStatus) ? kStorageStatus[code] : kStorageStatus[0];
  return text;
}

LPCSTR CFileInfo::Raw_ReadStatus(UINT code) {
  thread_local CString text;
  text = code < std::size(kReadStatus) ? kReadStatus[code] : kReadStatus[0];
  return text;
}

int CFileInfo::GetVolumeLocation(CString& location) const {
  return CTools::ScanVolumeLocation(m_strVolumeId, location, 0);
}

int CFileInfo::GetFullPathFileName(CString& path) const {
  CString location;
  if (!GetVolumeLocation(location)) return 0;
  // Nothing is put between the two parts, so a separator has to come from the location or from the
  // stored path.
  path = location + m_strPath;
  return 1;
}

void CFileInfo::DeleteFileInstance() {
  // The empty volume id is the mark that IsFileInstanceDeleted tests. The change is in memory
  // until the record is stored and its row written.
  m_strVolumeId.Empty();
  m_strPath.Empty();
  m_nFileSize = 0;
  m_nVideoSize = -1;
}

CString CFileInfo::GetFormatedFileSize() const { return KvtFormatFileSize(static_cast<ULONGLONG>(m_nFileSize)); }

CString CFileInfo::GetFormatedVideoSize() const {
  // -1 has to be caught before the cast, which would turn it into the greatest unsigned 64-bit
  // number.
  return m_nVideoSize == -1 ? CString() : KvtFormatFileSize(static_cast<ULONGLONG>(m_nVideoSize));
}

int CFileInfo::Retrieve(CFileInfoSet* set) {
  // An unusable set also gives 1 and leaves the record as it was, so the result does not tell
  // whether anything was read.
  if (!CInfoSet::IsUsableForRecord(set, kFileInfoSource)) return 1;
  // The id and the creation time stamp the modification time; the stored stamp goes back last.
  set->RetrieveDbObject(*this);
  // Texts go straight into the members, past the setters, so an overlong stored text is neither
  // reported nor cut while reading.
  m_strFileInstance = set->GetFieldAt(CFileInfoSet::GetFieldNameFileInstance());
  m_strFileDescription = set->GetFieldAt(CFileInfoSet::GetFieldNameFileDescription());
  SetFileType(set->GetFieldAt(CFileInfoSet::GetFieldNameFileType()));
  // An empty or non-numeric column reads as 0.
  m_nFileSize = std::strtoll(set->GetFieldAt(CFileInfoSet::GetFieldNameFileSize()), nullptr, 10);
  const CString video = set->GetFieldAt(CFileInfoSet::GetFieldNameVideoSize());
  // An empty column means no video size and becomes -1, which keeps it apart from a stored 0;
  // Store does the reverse.
  m_nVideoSize = video.IsEmpty() ? -1 : std::strtoll(video, nullptr, 10);
  // Date and time lie in two columns and are parsed as one text joined by a blank. If that fails,
  // a default time replaces whatever the parse left.
  CSDateTime created;
  if (!created.FromString(set->GetFieldAt(CFileInfoSet::GetFieldNameDateCreated()) + " " +
                          set->GetFieldAt(CFileInfoSet::GetFieldNameTimeCreated())))
    created = CSDateTime();
  SetCreationDateTime(created);
  m_strPath = set->GetFieldAt(CFileInfoSet::GetFieldNamePath());
  // A text missing from the table becomes 0 here, and a later Store replaces it in the row with
  // "NONE".
  m_wStorageStatus = CodeOf(set->GetFieldAt(CFileInfoSet::GetFieldNameStorageStatus()), kStorageStatus);
  m_wReadStatus = CodeOf(set->GetFieldAt(CFileInfoSet::GetFieldNameReadStatus()), kReadStatus);
  m_strOwnerId = set->GetFieldAt(CFileInfoSet::GetFieldNameDbOwnerId());
  m_strTechnicianId = set->GetFieldAt(CFileInfoSet::GetFieldNameDbTechnicianId());
  m_strPhysicianId = set->GetFieldAt(CFileInfoSet::GetFieldNameDbPhysicianId());
  m_strVolumeId = set->GetFieldAt(CFileInfoSet::GetFieldNameDbVolumeId());
  m_strUser[0] = set->GetFieldAt(CFileInfoSet::GetFieldNameUserFieldF1());
  m_strUser[1] = set->GetFieldAt(CFileInfoSet::GetFieldNameUserFieldF2());
  m_strUser[2] = set->GetFieldAt(CFileInfoSet::GetFieldNameUserFieldF3());
  m_strUser[3] = set->GetFieldAt(CFileInfoSet::GetFieldNameUserFieldF4());
  m_strUser[4] = set->GetFieldAt(CFileInfoSet::GetFieldNameUserFieldF5());
  m_strStudyType = set->GetFieldAt(CFileInfoSet::GetFieldNameStudyType());
  m_strFolderId = set->GetFieldAt(CFileInfoSet::GetFieldNameDbFolderId());
  return 1;
}

int CFileInfo::Store(CFileInfoSet* set) {
  if (!CInfoSet::IsUsableForRecord(set, kFileInfoSource)) return 1;
  // Version 21 gives 48 characters, version 22 gives 64. An unknown version counts as 0 and takes
  // the narrow width.
  const int width = set->GetCatalogueVersion() > 21 ? kMaxDescriptionLength : kMaxOldDescriptionLength;
  // The record itself is shortened, not just the column, so both hold the same text afterwards.
  m_strFileDescription = m_strFileDescription.Left(width);
  const CSDateTime created = GetCreationDateTime();
  set->StoreDbObject(*this);
  set->SetFieldAt(CFileInfoSet::GetFieldNameFileInstance(), m_strFileInstance);
  set->SetFieldAt(CFileInfoSet::GetFieldNameFileDescription(), m_strFileDescription);
  set->SetFieldAt(CFileInfoSet::GetFieldNameFileType(), GetFileType());
  set->SetFieldAt(CFileInfoSet::GetFieldNameFileSize(), Decimal(m_nFileSize));
  set->SetFieldAt(CFileInfoSet::GetFieldNameVideoSize(), m_nVideoSize == -1 ? CString() : Decimal(m_nVideoSize));
  // The two format codes split one time over two columns; Retrieve must be able to parse the
  // results joined by a blank.
  set->SetFieldAt(CFileInfoSet::GetFieldNameDateCreated(), created.AsString(16));
  set->SetFieldAt(CFileInfoSet::GetFieldNameTimeCreated(), created.AsString(2));
  set->SetFieldAt(CFileInfoSet::GetFieldNamePath(), m_strPath);
  set->SetFieldAt(CFileInfoSet::GetFieldNameStorageStatus(), Raw_StorageStatus(m_wStorageStatus));
  set->SetFieldAt(CFileInfoSet::GetFieldNameReadStatus(), Raw_ReadStatus(m_wReadStatus));
  set->SetFieldAt(CFileInfoSet::GetFieldNameDbOwnerId(), m_strOwnerId);
  set->SetFieldAt(CFileInfoSet::GetFieldNameDbTechnicianId(), m_strTechnicianId);
  set->SetFieldAt(CFileInfoSet::GetFieldNameDbPhysicianId(), m_strPhysicianId);
  set->SetFieldAt(CFileInfoSet::GetFieldNameDbVolumeId(), m_strVolumeId);
  set->SetFieldAt(CFileInfoSet::GetFieldNameUserFieldF1(), m_strUser[0]);
  set->SetFieldAt(CFileInfoSet::GetFieldNameUserFieldF2(), m_strUser[1]);
  set->SetFieldAt(CFileInfoSet::GetFieldNameUserFieldF3(), m_strUser[2]);
  set->SetFieldAt(CFileInfoSet::GetFieldNameUserFieldF4(), m_strUser[3]);
  set->SetFieldAt(CFileInfoSet::GetFieldNameUserFieldF5(), m_strUser[4]);
  set->SetFieldAt(CFileInfoSet::GetFieldNameStudyType(), m_strStudyType);
  set->SetFieldAt(CFileInfoSet::GetFieldNameDbFolderId(), m_strFolderId);
  return 1;
}

LPCSTR CFileInfoSet::GetTableNameFileInfoAlias() {
  thread_local CString alias;
  alias = ArchivistLoadString(22429);
  return alias;
}

CString CFileInfoSet::GetDefaultSQL() { return CString("SELECT * FROM ") + GetTableNameFileInfo(); }

CString CFileInfoSet::ObjectWord() { return ArchivistLoadString(23590); }

int CFileInfoSet::Retrieve(CFileInfo* info) {
  // The check comes before the null test, so a call without a record still checks the row.
  CheckCurrentRow();
  if (info) info->Retrieve(this);
  return 1;
}

int CFileInfoSet::GetVolumeInfo(CVolumeInfo* volume) {
  CVolumeInfoSet volumes(GetDatabase());
  volumes.SetFilter(CString("[") + GetFieldNameDbObjId() + "] = ?", {Ado::Value(GetFieldAt(GetFieldNameDbVolumeId()))});
  int found = 0;
  // found stays 0 unless the set opens and has a row; Close below runs in either case.
  if (volumes.OpenSet() && !volumes.IsEmpty(0)) found = volumes.Retrieve(volume);
  volumes.Close();
  return found;
}

int CFileInfoSet::Update(CFileInfo* info) {
  if (!info) return 0;
  // BeginUpdate must come before Store, which fills the columns of the row being edited, and
  // UpdateCurrent after it, as that sends the row. The result is UpdateCurrent's, since Store
  // returns 1 on each of its paths.
  BeginUpdate(*info);
  info->Store(this);
  return UpdateCurrent(ObjectWord());
}

UINT CFileInfoSet::GetCatalogueVersion() {
  // OpenDb keeps the version; a connection opened without it (the catalogue tool) reads the row.
  const CKorvantaDatabase* database = GetDatabase();
  // A version of 0 counts as not read yet and falls through to the row.
  if (database && database->GetDatabaseInfo()->GetVersion()) return database->GetDatabaseInfo()->GetVersion();
  // What is read here is not kept, so each call on such a connection opens the set again.
  CDatabaseInfoSet set(GetDatabase());
  if (!set.OpenSet()) return 0;
  CDatabaseInfo info;
  // Without a current row, info keeps its initial version.
  if (set.IsCurSelValid(0)) set.Retrieve(&info);
  set.Close();
  return info.GetVersion();
}
