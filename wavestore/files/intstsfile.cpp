/*
 * Keeps a recording's describing objects, record count, groups and events in memory and moves them
 * to and from one archive file. Edits only touch memory and set the changed flag; Flush later
 * turns the whole state into a byte archive, which replaces the file on disk through a second
 * handle. Static helpers that take the arrays and a read-only flag hold the rules for groups and
 * events, and the members pass their own arrays and mark the change when a helper returns true.
 * Events point to their group by address, so deleting a group takes its events along. The static
 * archive functions throw; the members that read and write catch this, latch the I/O error and
 * return FALSE.
 */
#include "wavestore/files/intstsfile.h"

#include <algorithm>
#include <new>
#include <vector>

#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "platform/base/archive.h"
#include "platform/base/exceptions.h"
#include "platform/base/filesystem.h"
#include "platform/base/lasterror.h"
#include "platform/base/replacefile.h"
#include "wavestore/files/montageprune.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/files/stdcodec.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/ownedobject.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "bedrock/assertion.h"

IMPLEMENT_DYNAMIC(CStsFile, CObject)
IMPLEMENT_DYNAMIC(CIntStsFile, CStsFile)

namespace {

const char kIntStsFileUnit[] = "IntStsFile";
// Written at the head of each archive saved here and also the highest version accepted on reading:
// a file marked 0 or 1 loads, one marked 2 is refused. The version found goes on to PatchStsInfo.
const WORD kStsFileVersion = 1;
const int kArchiveBuffer = 4096;
// Passed to SetSize as the grow-by argument, so that adding one object after another does not
// reallocate the array each time.
const INT_PTR kGroupGrowth = 16;
const INT_PTR kItemGrowth = 2048;

// Shared by all status files of the process, and null means no call. The first gets the path of
// the new file once it is fully written but not yet in place, the second the final path after the
// replacement succeeded.
CIntStsFile::RewriteHook s_rewriteHook = nullptr;
CIntStsFile::RewriteHook s_renamedHook = nullptr;

// The file version at the start of every status archive; a version above `maxVersion` is a bad schema.
WORD ReadStsVersion(CArchive& ar, WORD maxVersion) {
  WORD version;
  ar >> version;
  if (version > maxVersion) AfxThrowArchiveException(CArchiveException::badSchema);
  return version;
}

// The count goes first because LoadObjects has no end marker to look for. Array order is kept on
// disk.
void StoreObjects(CArchive& ar, const CObArray& objects) {
  ar.WriteCount(static_cast<DWORD_PTR>(objects.GetSize()));
  for (INT_PTR i = 0; i < objects.GetSize(); ++i) ar.WriteObject(objects[i]);
}

// Appends each object as it is read, so that those read before a failure stay in the array. A null
// reference of a damaged stream is no group or event: the arrays hold none.
void LoadObjects(CArchive& ar, CObArray& objects, const CRuntimeClass* objectClass) {
  // Events pass through here as well: they are appended with Add in stored order, not sorted in by
  // Insert as in AddStatusItemTo. The array is not presized from the stream's count; if the count
  // exceeds the data, the archive throws when the stream runs out.
  DWORD_PTR count = ar.ReadCount();
  for (DWORD_PTR i = 0; i < count; ++i)
    if (CObject* object = ReadOwnedObject(ar, objectClass)) objects.Add(object);
}

template <class T>
T* ReadTyped(CArchive& ar) {
  // Handing the expected class to ReadObject is what justifies the static_cast. The result can be
  // null, since unset members are stored too.
  return static_cast<T*>(ar.ReadObject(RUNTIME_CLASS(T)));
}

}  // namespace

// ---- CStsFile -------------------------------------------------------------------------------------------

void CStsFile::UpdateNewPhyMtgToStsGrpsItms(const CPhysicalMontage* newMontage) {
  wavestore::PruneForNewMontage(*this, newMontage);
}

// ---- CIntStsFile: life and flags ------------------------------------------------------------------------

CIntStsFile::CIntStsFile() : m_pStatusItems(new CStatusItemArray) {
  // Size 0 leaves the array empty; only the growth step is set.
  m_pStatusItems->SetSize(0, kItemGrowth);
  m_groups.SetSize(0, kGroupGrowth);
}

// Writes nothing: changes not flushed before are lost. The data must be reset before the event
// array goes, because ResetStatusData walks that array.
CIntStsFile::~CIntStsFile() {
  ResetStatusData();
  delete m_pStatusItems;
}

// Deletes the object whether or not the flush worked, so it must live on the heap and the caller
// must drop the pointer afterwards. After FALSE the unsaved changes are gone; call Flush first if
// a failure must be handled.
BOOL CIntStsFile::Close() {
  BOOL ok = Flush();
  delete this;
  return ok;
}

BOOL CIntStsFile::Flush() {
  // A read-only or unchanged file has nothing to write, which counts as success.
  if (m_bReadOnly || !m_bChanged) return TRUE;
  if (!WriteStsFile()) return FALSE;
  try {
    m_file.Flush();
  } catch (CException* e) {
    e->Delete();
    SetIOError();
    return FALSE;
  }
  // Cleared only after both the rewrite and the file's own flush succeeded, so after a failure the
  // next Flush tries again.
  ClearChanged();
  return TRUE;
}

LONG CIntStsFile::GetFileSize() {
  // Pending changes are written first so that the size covers them; a failed flush does not stop
  // the query. The size can exceed that of the current archive, because a rewrite never shortens
  // the file. Without an open handle the file is looked up by name, and 0 means it was not found.
  Flush();
  try {
    if (m_file.IsOpen()) return static_cast<LONG>(m_file.GetLength());
  } catch (CException* e) {
    e->Delete();
    return 0;
  }
  CFileStatus status;
  return CFile::GetStatus(m_strFileName, status) ? static_cast<LONG>(status.m_size) : 0;
}

// ---- Recording objects ----------------------------------------------------------------------------------

namespace {

// The setters' common rule: refused on a read-only file; otherwise the old object goes, the new one stays.
template <class T>
bool Replace(BOOL readOnly, T*& member, T* object) {
  // The new object must not be the one already held, since that is deleted first. On refusal the
  // new object is neither stored nor deleted, unlike in AddStatusItemTo and AddGroupTo.
  KVT_ASSERT(!readOnly, kIntStsFileUnit);
  if (readOnly) return false;
  delete member;
  member = object;
  return true;
}

}  // namespace

void CIntStsFile::SetFileHeader(CFileHeader* header) {
  if (Replace(m_bReadOnly, m_pFileHeader, header)) SetChanged();
}

void CIntStsFile::SetPatientInfo(CPatientInfo* patient) {
  if (Replace(m_bReadOnly, m_pPatientInfo, patient)) SetChanged();
}

void CIntStsFile::SetPhysicalMontage(CPhysicalMontage* montage) {
  // Has to run before Replace, which deletes the old montage. The guard leaves groups and events
  // alone when the montage itself is going to be refused.
  if (!m_bReadOnly) UpdateNewPhyMtgToStsGrpsItms(montage);
  if (Replace(m_bReadOnly, m_pPhysicalMontage, montage)) SetChanged();
}

void CIntStsFile::SetCalibration(CCalibration* calibration) {
  if (Replace(m_bReadOnly, m_pCalibration, calibration)) SetChanged();
}

void CIntStsFile::SetSigCoDec(CSigCoDec* codec) {
  if (Replace(m_bReadOnly, m_pSigCoDec, codec)) SetChanged();
}

void CIntStsFile::SetNumRecords(LONG numRecords) {
  KVT_ASSERT(!m_bReadOnly, kIntStsFileUnit);
  if (m_bReadOnly) return;
  m_nNumRecords = numRecords;
  SetChanged();
}

// ---- Events and groups ----------------------------------------------------------------------------------

UINT CIntStsFile::GetNumStatusItems() const { return static_cast<UINT>(m_pStatusItems->GetSize()); }

const CStatusItem* CIntStsFile::GetStatusItemAt(UINT index) const { return StatusItemIn(*m_pStatusItems, index); }

void CIntStsFile::UpdateStatusItemAt(UINT index, const CStatusItem* item) {
  if (UpdateStatusItemIn(*m_pStatusItems, m_bReadOnly, index, item)) SetChanged();
}

void CIntStsFile::AddStatusItem(CStatusItem* item) {
  if (AddStatusItemTo(*m_pStatusItems, m_bReadOnly, item)) SetChanged();
}

void CIntStsFile::DeleteStatusItemAt(UINT index) {
  if (DeleteStatusItemFrom(*m_pStatusItems, m_bReadOnly, index)) SetChanged();
}

UINT CIntStsFile::GetNumGroups() const { return static_cast<UINT>(m_groups.GetSize()); }

const CStatusGroup* CIntStsFile::GetGroupAt(UINT index) const { return GroupIn(m_groups, index); }

void CIntStsFile::AddGroup(CStatusGroup* group) {
  if (AddGroupTo(m_groups, m_bReadOnly, group)) SetChanged();
}

void CIntStsFile::UpdateGroupAt(UINT index, const CStatusGroup* group) {
  if (UpdateGroupIn(m_groups, m_bReadOnly, index, group)) SetChanged();
}

void CIntStsFile::DeleteGroupAt(UINT index) {
  if (DeleteGroupFrom(m_groups, *m_pStatusItems, m_bReadOnly, index)) SetChanged();
}

// ---- Events and groups of every holder ------------------------------------------------------------------

const CStatusItem* CIntStsFile::StatusItemIn(const CStatusItemArray& items, UINT index) {
  // The range is only asserted, so callers must keep the index below the count; for an empty array
  // no index is valid.
  KVT_ASSERT(index < static_cast<UINT>(items.GetSize()), kIntStsFileUnit);
  return static_cast<const CStatusItem*>(items.GetAt(static_cast<INT_PTR>(index)));
}

// Takes the event over in both cases: it is stored, or deleted when the file is read-only. After
// false the caller must not use the pointer again.
bool CIntStsFile::AddStatusItemTo(CStatusItemArray& items, BOOL readOnly, CStatusItem* item) {
  KVT_ASSERT(!readOnly, kIntStsFileUnit);
  if (readOnly) {
    delete item;
    return false;
  }
  items.Insert(item);
  return true;
}

bool CIntStsFile::UpdateStatusItemIn(CStatusItemArray& items, BOOL readOnly, UINT index,
                                     const CStatusItem* item) {
  // Copies the values into the stored event; the passed one stays the caller's. The const_cast is
  // confined to these helpers, as callers get const pointers and must come through here to change
  // an event.
  KVT_ASSERT(!readOnly, kIntStsFileUnit);
  if (readOnly) return false;
  CStatusItem* stored = const_cast<CStatusItem*>(StatusItemIn(items, index));
  // Only what does not move the event in the sorted array may change.
  KVT_ASSERT(item->GetRuntimeClass() == stored->GetRuntimeClass(), kIntStsFileUnit);
  KVT_ASSERT(item->GetGroup() == stored->GetGroup(), kIntStsFileUnit);
  KVT_ASSERT(item->GetBeginSample() == stored->GetBeginSample(), kIntStsFileUnit);
  KVT_ASSERT(item->GetEndSample() == stored->GetEndSample(), kIntStsFileUnit);
  KVT_ASSERT(item->GetBeginTime() == stored->GetBeginTime(), kIntStsFileUnit);
  KVT_ASSERT(item->GetEndTime() == stored->GetEndTime(), kIntStsFileUnit);
  // Case does not count here: an event for "c3" may update one stored for "C3".
  KVT_ASSERT(item->GetChannel().CompareNoCase(stored->GetChannel()) == 0, kIntStsFileUnit);
  // A caller may pass the very pointer it got from GetStatusItemAt; then there is nothing to copy,
  // but the call still reports a change.
  if (item != stored) *stored = *item;
  return true;
}

bool CIntStsFile::DeleteStatusItemFrom(CStatusItemArray& items, BOOL readOnly, UINT index) {
  KVT_ASSERT(!readOnly, kIntStsFileUnit);
  if (readOnly) return false;
  // The pointer is fetched before RemoveAt, which only closes the gap in the array and frees no
  // object. Events behind the deleted one move down by one index.
  CObject* item = const_cast<CStatusItem*>(StatusItemIn(items, index));
  items.RemoveAt(static_cast<INT_PTR>(index));
  delete item;
  return true;
}

const CStatusGroup* CIntStsFile::GroupIn(const CObArray& groups, UINT index) {
  KVT_ASSERT(index < static_cast<UINT>(groups.GetSize()), kIntStsFileUnit);
  return static_cast<const CStatusGroup*>(groups.GetAt(static_cast<INT_PTR>(index)));
}

bool CIntStsFile::AddGroupTo(CObArray& groups, BOOL readOnly, CStatusGroup* group) {
  KVT_ASSERT(!readOnly, kIntStsFileUnit);
  if (readOnly) {
    delete group;
    return false;
  }
  // Finds the place behind the last group whose type is not greater, which keeps the array
  // ascending by type and equal types in order of arrival. With types 1, 2, 2, 5 a new group of
  // type 2 moves the place to 1, 2 and 3 and goes in at index 3, before the 5; a new type 0 stays
  // at index 0.
  INT_PTR at = 0;
  for (INT_PTR i = 0; i < groups.GetSize(); ++i)
    if (static_cast<const CStatusGroup*>(groups[i])->GetGroupType() <= group->GetGroupType()) at = i + 1;
  groups.InsertAt(at, group);
  return true;
}

bool CIntStsFile::UpdateGroupIn(CObArray& groups, BOOL readOnly, UINT index, const CStatusGroup* group) {
  KVT_ASSERT(!readOnly, kIntStsFileUnit);
  if (readOnly) return false;
  // The stored object keeps its address and only its values change, so the events pointing to it
  // remain attached. The type must match because it decides the group's place in the array.
  CStatusGroup* stored = const_cast<CStatusGroup*>(GroupIn(groups, index));
  KVT_ASSERT(group->GetRuntimeClass() == stored->GetRuntimeClass(), kIntStsFileUnit);
  KVT_ASSERT(group->GetGroupType() == stored->GetGroupType(), kIntStsFileUnit);
  KVT_ASSERT(group->GetGroupChannel().CompareNoCase(stored->GetGroupChannel()) == 0, kIntStsFileUnit);
  if (group != stored) *stored = *group;
  return true;
}

bool CIntStsFile::DeleteGroupFrom(CObArray& groups, CStatusItemArray& items, BOOL readOnly, UINT index) {
  KVT_ASSERT(!readOnly, kIntStsFileUnit);
  if (readOnly) return false;
  CObject* group = const_cast<CStatusGroup*>(GroupIn(groups, index));
  // Runs from the end so that RemoveAt shifts only events already looked at: with three events the
  // indexes are 2, 1, 0. For an empty array the test fails at once. The events go before the
  // group, as they hold its address.
  for (INT_PTR i = items.GetSize(); i-- > 0;) {
    CStatusItem* item = static_cast<CStatusItem*>(items.GetAt(i));
    if (item->GetGroup() != group) continue;
    items.RemoveAt(i);
    delete item;
  }
  groups.RemoveAt(static_cast<INT_PTR>(index));
  delete group;
  return true;
}

// ---- The file -------------------------------------------------------------------------------------------

BOOL CIntStsFile::ResetStatusData() {
  // The pointers are cleared after the deletes because the object lives on: ReadStsFile may fail
  // before it fills them again, and the destructor runs this once more. File name, handle and
  // flags are not touched.
  delete m_pFileHeader;
  delete m_pPatientInfo;
  delete m_pPhysicalMontage;
  delete m_pCalibration;
  delete m_pSigCoDec;
  m_pFileHeader = nullptr;
  m_pPatientInfo = nullptr;
  m_pPhysicalMontage = nullptr;
  m_pCalibration = nullptr;
  m_pSigCoDec = nullptr;
  m_nNumRecords = 0;
  // RemoveAll frees only the slots, so the objects the array owns are deleted one by one
  // beforehand.
  for (INT_PTR i = 0; i < m_groups.GetSize(); ++i) delete m_groups[i];
  m_groups.RemoveAll();
  for (INT_PTR i = 0; i < m_pStatusItems->GetSize(); ++i) delete m_pStatusItems->GetAt(i);
  m_pStatusItems->RemoveAll();
  return TRUE;
}

UINT CIntStsFile::GetOpenFlags() const {
  // A reader denies nothing and can therefore open the file while a writer holds it; a writer
  // admits readers but keeps out a second writer.
  return m_bReadOnly ? CFile::modeRead | CFile::shareDenyNone : CFile::modeReadWrite | CFile::shareDenyWrite;
}

BOOL CIntStsFile::OpenStsFile() {
  KVT_ASSERT(!m_strFileName.IsEmpty(), kIntStsFileUnit);
  if (m_strFileName.IsEmpty()) return FALSE;
  if (m_file.IsOpen()) return TRUE;
  // Never creates the file. The failure is not latched here, and the system's error code is left
  // for WriteStsArchive, which treats a missing file differently from a locked one.
  if (!m_file.Open(m_strFileName, GetOpenFlags())) return FALSE;
  // The only writer now: an unfinished new file beside the status file is a killed writer's.
  if (!m_bReadOnly) DeleteRewriteLeftovers(m_strFileName);
  return TRUE;
}

BOOL CIntStsFile::ReadStsFile() {
  // The old data is gone even if the read fails. Objects are put into the members as they are
  // read, so after a failure the first part of the file may be present; it is owned as usual and
  // freed by the next reset.
  ResetStatusData();
  // A writer replaces the status file on every rewrite; a reader takes the file that is there now.
  if (m_bReadOnly && m_file.IsOpen()) m_file.Abort();
  if (!OpenStsFile()) return FALSE;
  try {
    // A writer's handle stays open between calls and stands wherever the last read or write left
    // it.
    m_file.SeekToBegin();
    CArchive ar(&m_file, CArchive::load, kArchiveBuffer);
    WORD version = LoadStsArchive(ar, kStsFileVersion, RUNTIME_CLASS(CStdCoDec), m_pFileHeader,
                                  m_pPatientInfo, m_pSigCoDec, m_pCalibration, m_pPhysicalMontage,
                                  m_nNumRecords, m_groups, *m_pStatusItems);
    PatchStsInfo(version);
    ar.Close();
  } catch (CArchiveException* e) {
    // This handler must stand before the one for CException, its base class, or damaged and too
    // new files would no longer be reported as a bad format.
    e->Delete();
    SetLastError(ERROR_BAD_FORMAT);
    SetIOError();
    return FALSE;
  } catch (CException* e) {
    e->Delete();
    SetIOError();
    return FALSE;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_OUTOFMEMORY);
    SetIOError();
    return FALSE;
  }
  return TRUE;
}

// A null function means that no additional fields go between the record count and the groups.
BOOL CIntStsFile::WriteStsFile() { return WriteStsArchive(nullptr); }

BOOL CIntStsFile::WriteStsArchive(const StsExtraFields& extra) {
  if (m_bReadOnly) {
    // The file is open for reading only; replacing it would break that promise to the other readers.
    SetLastError(ERROR_ACCESS_DENIED);
    SetIOError();
    return FALSE;
  }
  // Only writing creates a status file: a missing one is made by the rewrite.
  if (!OpenStsFile() && (m_strFileName.IsEmpty() || GetLastError() != ERROR_FILE_NOT_FOUND)) {
    // Reached when the file exists but cannot be opened, for instance because another writer has
    // it, and for an empty name. The name is tested first because OpenStsFile then returns without
    // an open attempt, and the last error would be an older one.
    SetIOError();
    return FALSE;
  }
  try {
    // m_file may still be closed here if there was no status file; on return it is the open handle
    // of the new one.
    RewriteStsFile(m_file, m_strFileName, GetOpenFlags(),
                   MakeStsArchive(kStsFileVersion, m_pFileHeader, m_pPatientInfo, m_pSigCoDec, m_pCalibration,
                                  m_pPhysicalMontage, m_nNumRecords, m_groups, *m_pStatusItems, extra));
  } catch (CException* e) {
    e->Delete();
    SetIOError();
    return FALSE;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_OUTOFMEMORY);
    SetIOError();
    return FALSE;
  }
  return TRUE;
}

BOOL CIntStsFile::PatchStsInfo(WORD version) {
  return PatchStsInfo(m_pFileHeader, m_pPatientInfo, m_pPhysicalMontage, m_pCalibration, m_groups,
                      *m_pStatusItems, version);
}

// ---- The status archive ---------------------------------------------------------------------------------

void CIntStsFile::StoreStsArchive(CArchive& ar, WORD version, CFileHeader* header, CPatientInfo* patient,
                                  CSigCoDec* codec, CCalibration* calibration, CPhysicalMontage* montage,
                                  LONG numRecords, const CObArray& groups, const CStatusItemArray& items,
                                  const StsExtraFields& extra) {
  // This order is the file format, and LoadStsArchive must follow it step by step. Header and
  // patient have to stay directly behind the version, since GetFileQuickInfo reads just these and
  // stops. Unset objects are written as null references, so each place in the sequence is always
  // filled.
  ar << version;
  ar.WriteObject(header);
  ar.WriteObject(patient);
  ar.WriteObject(codec);
  ar.WriteObject(calibration);
  ar.WriteObject(montage);
  ar << numRecords;
  // The storing and the loading function must move the same fields, or the group count would be
  // read from the wrong place.
  if (extra) extra(ar);
  StoreObjects(ar, groups);
  StoreObjects(ar, items);
}

WORD CIntStsFile::LoadStsArchive(CArchive& ar, WORD maxVersion, const CRuntimeClass* codecClass,
                                 CFileHeader*& header, CPatientInfo*& patient, CSigCoDec*& codec,
                                 CCalibration*& calibration, CPhysicalMontage*& montage, LONG& numRecords,
                                 CObArray& groups, CStatusItemArray& items, const StsExtraFields& extra) {
  // The pointers are overwritten without a delete and the arrays are appended to, so the caller
  // must pass null pointers and empty arrays, as ReadStsFile does by resetting first. Each result
  // is assigned as soon as it is read, so that the caller can free it when a later read throws.
  WORD version = ReadStsVersion(ar, maxVersion);
  header = ReadTyped<CFileHeader>(ar);
  patient = ReadTyped<CPatientInfo>(ar);
  // The caller names the codec class it can work with; ReadStsFile asks for CStdCoDec.
  codec = static_cast<CSigCoDec*>(ar.ReadObject(codecClass));
  calibration = ReadTyped<CCalibration>(ar);
  montage = ReadTyped<CPhysicalMontage>(ar);
  ar >> numRecords;
  if (extra) extra(ar);
  LoadObjects(ar, groups, RUNTIME_CLASS(CStatusGroup));
  LoadObjects(ar, items, RUNTIME_CLASS(CStatusItem));
  return version;
}

void CIntStsFile::SetRewriteHook(RewriteHook hook) { s_rewriteHook = hook; }
void CIntStsFile::SetRenamedHook(RewriteHook hook) { s_renamedHook = hook; }

void CIntStsFile::RewriteStsFile(CFile& file, LPCSTR path, UINT openFlags, WORD version, CFileHeader* header,
                                 CPatientInfo* patient, CSigCoDec* codec, CCalibration* calibration,
                                 CPhysicalMontage* montage, LONG numRecords, const CObArray& groups,
                                 const CStatusItemArray& items) {
  // The archive is made in memory first: a failure of an object leaves the disk untouched, and the new
  // file is written with one call, which returns when the bytes are on the disk.
  RewriteStsFile(file, path, openFlags,
                 MakeStsArchive(version, header, patient, codec, calibration, montage, numRecords, groups, items));
}

std::vector<BYTE> CIntStsFile::MakeStsArchive(WORD version, CFileHeader* header, CPatientInfo* patient,
                                              CSigCoDec* codec, CCalibration* calibration,
                                              CPhysicalMontage* montage, LONG numRecords, const CObArray& groups,
                                              const CStatusItemArray& items, const StsExtraFields& extra) {
  CMemFile memory;
  CArchive ar(&memory, CArchive::store, kArchiveBuffer);
  StoreStsArchive(ar, version, header, patient, codec, calibration, montage, numRecords, groups, items, extra);
  // The archive must be closed before the length is taken: a small stream could still sit entirely
  // in its 4096-byte buffer, and the memory file would report 0 bytes.
  ar.Close();
  std::vector<BYTE> archive(static_cast<size_t>(memory.GetLength()));
  memory.SeekToBegin();
  if (!archive.empty()) memory.Read(archive.data(), static_cast<UINT>(archive.size()));
  return archive;
}

// Takes a writer's open handle, or a closed one when no file exists yet, and leaves it open on the
// new file, positioned behind the archive. Failures are thrown, and up to Commit the file at the
// path is unchanged. The access bits are masked and compared because modeRead is zero in MFC and
// cannot be found with a plain AND.
void CIntStsFile::RewriteStsFile(CFile& file, LPCSTR path, UINT openFlags, const std::vector<BYTE>& archive) {
  // Only a writer's handle replaces the file. One opened for reading (perhaps while another program
  // writes the file) is refused, as a write through it would be: the new file would carry none of the
  // writer's share locks, and the writer would go on writing a file that is no longer at the path.
  if (file.IsOpen() && (file.GetOpenFlags() & 3) == CFile::modeRead) {
    SetLastError(ERROR_ACCESS_DENIED);
    CFileException::ThrowOsError(ERROR_ACCESS_DENIED, path);
  }
  // Stays 0 when there is no old file.
  ULONGLONG oldLength = 0;
  if (file.IsOpen()) {
    oldLength = file.GetLength();
  } else {
    CFileStatus status;
    if (CFile::GetStatus(path, status)) oldLength = status.m_size;
  }

  // The new file is written through a handle with the writer's own access and share mode, put in place
  // while that handle stays open, and that handle becomes the writer's: no moment passes in which the file
  // at the path is open for writing by nobody, so a second writer is refused throughout.
  platform::FileReplacement replacement;
  CFileException error;
  // The creation flags are taken out, so that the writer's access and share bits go to the new
  // handle without them.
  if (!replacement.Open(path, openFlags & ~(CFile::modeCreate | CFile::modeNoTruncate), &error))
    AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
  try {
    // The new file is at least as long as the old one. If the old file had 6000 bytes and the
    // archive has 5000, the new file gets 6000; the last 1000 do no harm to a load, which stops
    // after the counted events.
    replacement.File().SetLength(std::max<ULONGLONG>(archive.size(), oldLength));
    replacement.File().Write(archive.data(), static_cast<UINT>(archive.size()));
  } catch (CException*) {
    // The new file is given up and the old one stays in place. The exception is passed on
    // undeleted, for the caller to delete.
    replacement.Abandon();
    throw;
  }
  if (s_rewriteHook) s_rewriteHook(replacement.File().GetFilePath());
  if (!replacement.Commit(&file, &error))
    AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
  if (s_renamedHook) s_renamedHook(path);
  // What the writer held before: the replaced file, closed only now.
  replacement.File().Abort();
  file.Seek(static_cast<LONGLONG>(archive.size()), CFile::begin);
}

int CIntStsFile::DeleteRewriteLeftovers(LPCSTR path) {
  char nameBuffer[MAX_PATH];
  char folderBuffer[MAX_PATH];
  // Returns 0 when the path cannot be split or a deletion fails, and 1 otherwise, also when there
  // was nothing to delete.
  if (!ExtractFNameExt(path, nameBuffer, sizeof nameBuffer) ||
      !ExtractDriveDir(path, folderBuffer, sizeof folderBuffer)) {
    return 0;
  }
  const CString name = nameBuffer;
  const CString folder = folderBuffer;
  int ok = 1;
  WIN32_FIND_DATA found;
  // The pattern is wider than wanted, hence the name check below. For REC.STS it finds REC.STS~
  // and REC.STS.1~, which are deleted, but also REC.STSX~, whose first eight characters are not
  // "REC.STS.", so it is kept.
  HANDLE search = FindFirstFile(CString(path) + "*~", &found);
  if (search == INVALID_HANDLE_VALUE) return 1;
  do {
    // In a do-while loop continue goes to the condition, so the search still advances.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    CString leftover = found.cFileName;
    // Only the status file's own: its name and "~", or its name, a point, anything and "~".
    bool own = leftover.CompareNoCase(name + "~") == 0 ||
               (leftover.GetLength() > name.GetLength() + 1 &&
                leftover.Left(name.GetLength() + 1).CompareNoCase(name + ".") == 0);
    // The search returns bare names, so the folder is put in front. A file that cannot be deleted
    // does not stop the loop.
    if (own && !DeleteFile(folder + leftover)) ok = 0;
  } while (FindNextFile(search, &found));
  FindClose(search);
  return ok;
}

// ---- Quick information and paths ------------------------------------------------------------------------

CSigQuickInfo* CIntStsFile::GetFileQuickInfo(LPCSTR path, LONG* error) {
  // Clears an older error, so that a nonzero value found in the general handler below comes from
  // this call.
  SetLastError(0);
  LONG code = 0;
  CSigQuickInfo* info = nullptr;
  CFileHeader* header = nullptr;
  CPatientInfo* patient = nullptr;
  CString stsPath;
  if (!path || !*path) {
    code = ERROR_INVALID_PARAMETER;
  } else if (!GetFileRoot(path, stsPath)) {
    code = ERROR_FILENAME_EXCED_RANGE;
  } else {
    try {
      info = new CSigQuickInfo;
      // The path names the sample file, and the status file is the one beside it with the same
      // root: c:\data\rec1.dat leads to C:\DATA\REC1.STS. The result keeps the path as it was
      // passed.
      stsPath.MakeUpper();
      stsPath += ".STS";
      CFile file;
      CFileException fileError;
      if (!file.Open(stsPath, CFile::modeRead | CFile::shareDenyNone, &fileError))
        AfxThrowFileException(fileError.m_cause, fileError.m_lOsError, fileError.m_strFileName);
      ULONGLONG stsLength = file.GetLength();
      {
        // The inner block ends the archive's life before that of the file it reads from. Codec,
        // calibration, montage, groups and events are not loaded, which keeps the query short for
        // long recordings.
        CArchive ar(&file, CArchive::load, kArchiveBuffer);
        ReadStsVersion(ar, kStsFileVersion);
        header = ReadTyped<CFileHeader>(ar);
        patient = ReadTyped<CPatientInfo>(ar);
        ar.Close();
      }
      info->m_strPath = path;
      // Either object may be null in the archive; its fields in the result then keep their initial
      // values.
      if (patient) {
        info->m_strLastName = patient->GetLastName();
        info->m_strFirstName = patient->GetFirstName();
        info->m_strPatientId1 = patient->GetPatientId1();
        info->m_strPatientId2 = patient->GetPatientId2();
      }
      if (header) info->m_dtCreation = header->GetCreationDateTime();
      info->m_ullVideoSize = 0;
      // Status file and sample file together.
      info->m_ullTotalSize = stsLength + KvtGetFileSize(path);
    } catch (CArchiveException* e) {
      e->Delete();
      code = ERROR_BAD_FORMAT;
    } catch (CFileException* e) {
      code = e->m_cause;
      e->Delete();
    } catch (CMemoryException* e) {
      e->Delete();
      code = ERROR_OUTOFMEMORY;
    } catch (CException* e) {
      e->Delete();
      // The fallback of -1 keeps the code from being 0, which would be taken for success below.
      code = GetLastError() ? static_cast<LONG>(GetLastError()) : -1;
    } catch (const std::bad_alloc&) {
      code = ERROR_OUTOFMEMORY;
    }
  }
  // Both are declared outside the try block so that they are freed here on every path, including a
  // failure between the two reads.
  delete header;
  delete patient;
  if (code != 0) {
    delete info;
    info = nullptr;
    // Set after the deletes, so that they cannot overwrite the code. On success the caller owns
    // the returned object; on failure it gets null and finds the code here and, if it passed a
    // pointer, in error.
    SetLastError(static_cast<DWORD>(code));
  }
  if (error) *error = code;
  return info;
}

BOOL CIntStsFile::FileExists(LPCSTR path) { return KvtCheckFileExist(path); }

namespace {

// The text filled from one of the split functions, and returned; the empty text and null when the path
// cannot be split. Every part of a path that can be split is shorter than MAX_PATH.
LPCSTR FillPathPart(LPCSTR (*extract)(LPCSTR, LPSTR, size_t), LPCSTR path, CString& text) {
  char buffer[MAX_PATH];
  LPCSTR part = extract(path, buffer, sizeof buffer);
  text = part ? part : "";
  // The returned pointer leads into the caller's string and is valid only until that string
  // changes or goes; the local buffer is not exposed.
  return part ? text.GetString() : nullptr;
}

}  // namespace

// Gives everything before the extension, point excluded, which is why GetFileQuickInfo can append
// ".STS" to it.
LPCSTR CIntStsFile::GetFileRoot(LPCSTR path, CString& root) { return FillPathPart(ExtractDriveDirFName, path, root); }

LPCSTR CIntStsFile::GetFileExt(LPCSTR path, CString& ext) { return FillPathPart(ExtractExt, path, ext); }

LPCSTR CIntStsFile::GetFilePath(LPCSTR path, CString& folder) { return FillPathPart(ExtractDriveDir, path, folder); }
