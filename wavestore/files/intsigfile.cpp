/*
 * Gives access to the sample records of a recording through a cache of compressed records, keyed
 * by record number. A read takes the current record's entry from the cache, decompresses it with
 * the codec and, for formatted records, applies the calibration; a write goes the opposite way and
 * leaves the entry in the cache until it is written back. Header, montage, calibration, codec,
 * record count and status items live in the attached status file, which must therefore be set
 * before they are used. An I/O error, once latched, stops reads and writes until it is cleared.
 */
#include "wavestore/files/intsigfile.h"

#include <cstring>

#include "commons/commonsutil.h"
#include "wavestore/files/intstsfile.h"
#include "wavestore/files/sigcodec.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/sigrec.h"
#include "bedrock/assertion.h"

IMPLEMENT_DYNAMIC(CIntSigFile, CSigFile)

namespace {
constexpr const char* kIntSigFileUnit = "IntSigFile";
}

CIntSigFile::CIntSigFile() : m_pCache(new CSigFileCache(this, kCacheSize)) {}

// Nothing is flushed here, so changes are kept only when the handle goes through Close. Close also
// clears m_pStsFile beforehand, which makes the delete of it a no-op on that path.
CIntSigFile::~CIntSigFile() {
  delete m_pCache;
  delete m_pScratch;
  delete m_pStsFile;
  m_file.Abort();
}

CSigQuickInfo* CIntSigFile::GetFileQuickInfo(const char* path, LONG* error) {
  return CIntStsFile::GetFileQuickInfo(path, error);
}

BOOL CIntSigFile::FileExists(const char* path) { return KvtCheckFileExist(path); }

const char* CIntSigFile::GetFileRoot(const char* path, CString& root) { return CIntStsFile::GetFileRoot(path, root); }

const char* CIntSigFile::GetFileExt(const char* path, CString& ext) { return CIntStsFile::GetFileExt(path, ext); }

const char* CIntSigFile::GetFilePath(const char* path, CString& folder) {
  return CIntStsFile::GetFilePath(path, folder);
}

// ---------------------------------------------------------------------------------------------------------
// Status file

void CIntSigFile::SetSigCoDec(CSigCoDec* codec) { GetStsFile()->SetSigCoDec(codec); }

// The forwarding methods use this pointer without testing it, so they may be called only while a
// status file is attached.
CIntStsFile* CIntSigFile::GetStsFile() const { return m_pStsFile; }

// The handle takes over the status file: it closes it in Close or deletes it in the destructor. A
// read-only handle refuses the new one, which then stays with the caller.
void CIntSigFile::SetStsFile(CIntStsFile* stsFile) {
  if (m_bReadOnly) {
    KvtDumpStack();
    KvtAssert(nullptr, kIntSigFileUnit, __LINE__);
    return;
  }
  // Setting the same object again must not close it, since it stays in use.
  if (m_pStsFile != nullptr && m_pStsFile != stsFile) m_pStsFile->Close();
  m_pStsFile = stsFile;
  m_bChanged = TRUE;
}

// ---------------------------------------------------------------------------------------------------------
// Flush and close

int CIntSigFile::Flush() {
  // A read-only or unchanged handle counts as flushed, with nothing written.
  if (IsReadOnly() || !IsChanged()) return 1;
  int recordsSaved;
  try {
    // A failing write-back latches the I/O error through Save; its record stays changed in the cache, and
    // the handle stays changed so that the next Flush (or Close) writes it back or reports it lost.
    recordsSaved = m_pCache->Flush();
    if (m_file.IsOpen()) m_file.Flush();
  } catch (CException* e) {
    e->Delete();
    SetIOError();
    return 0;
  }
  // The status file comes after the records because it holds their count. Its Flush stands first
  // in the condition, so it runs even when some records were not saved; either failure leaves
  // m_bChanged set.
  if (!m_pStsFile->Flush() || !recordsSaved) return 0;
  m_bChanged = FALSE;
  return 1;
}

// Closes the status file even when the flush failed, and deletes this handle in every case. The
// handle must therefore come from new and must not be touched afterwards, whatever the result; 1
// means that both steps succeeded.
int CIntSigFile::Close() {
  int flushed;
  try {
    flushed = Flush();
  } catch (CException* e) {
    e->Delete();
    flushed = 0;
  }
  int closed = 1;
  if (m_pStsFile != nullptr) {
    CIntStsFile* stsFile = m_pStsFile;
    // Cleared before the call so that the destructor does not delete the status file a second
    // time, even if its Close raises.
    m_pStsFile = nullptr;
    try {
      closed = stsFile->Close();
    } catch (CException* e) {
      e->Delete();
      closed = 0;
    }
  }
  delete this;
  return flushed && closed ? 1 : 0;
}

LONGLONG CIntSigFile::GetFileSize() {
  // Records still waiting in the cache are written first, so that the length can include them. The
  // result of the flush is not passed on.
  Flush();
  return static_cast<LONGLONG>(m_file.GetLength());
}

// ---------------------------------------------------------------------------------------------------------
// Flags

const char* CIntSigFile::GetFileName() const { return m_strFileName; }
int CIntSigFile::IsReadOnly() const { return m_bReadOnly; }

void CIntSigFile::SetReadOnly() {
  m_bReadOnly = TRUE;
  if (m_pStsFile) m_pStsFile->SetReadOnly();
}

void CIntSigFile::ClearReadOnly() {
  m_bReadOnly = FALSE;
  if (m_pStsFile) m_pStsFile->ClearReadOnly();
}

// A change in the status file alone is enough, so that Flush does not skip it.
int CIntSigFile::IsChanged() const { return m_bChanged || (m_pStsFile && m_pStsFile->IsChanged()) ? 1 : 0; }

void CIntSigFile::SetChanged() {
  m_bChanged = TRUE;
  if (m_pStsFile) m_pStsFile->SetChanged();
}

void CIntSigFile::ClearChanged() {
  m_bChanged = FALSE;
  if (m_pStsFile) m_pStsFile->ClearChanged();
}

int CIntSigFile::IsIOError() const { return m_bIOError; }
// While this flag is set, reads and writes return 0 without going to the cache.
void CIntSigFile::SetIOError() { m_bIOError = TRUE; }
void CIntSigFile::ClearIOError() { m_bIOError = FALSE; }
LONG CIntSigFile::GetIOError() const { return 0; }

// ---------------------------------------------------------------------------------------------------------
// Recording objects, through the status file

const CFileHeader* CIntSigFile::GetFileHeader() const { return GetStsFile()->GetFileHeader(); }
const CPatientInfo* CIntSigFile::GetPatientInfo() const { return GetStsFile()->GetPatientInfo(); }
const CPhysicalMontage* CIntSigFile::GetPhysicalMontage() const { return GetStsFile()->GetPhysicalMontage(); }
const CCalibration* CIntSigFile::GetCalibration() const { return GetStsFile()->GetCalibration(); }
const CSigCoDec* CIntSigFile::GetSigCoDec() const { return GetStsFile()->GetSigCoDec(); }
void CIntSigFile::SetFileHeader(CFileHeader* header) { GetStsFile()->SetFileHeader(header); }
void CIntSigFile::SetPatientInfo(CPatientInfo* patient) { GetStsFile()->SetPatientInfo(patient); }
void CIntSigFile::SetPhysicalMontage(CPhysicalMontage* montage) { GetStsFile()->SetPhysicalMontage(montage); }
void CIntSigFile::SetCalibration(CCalibration* calibration) { GetStsFile()->SetCalibration(calibration); }

double CIntSigFile::GetTrueFrequency() const { return GetCalibration()->GetTrueFrequency(); }
CRawSigRec* CIntSigFile::CreateCompatibleRawCapturon() const { return GetSigCoDec()->CreateCompatibleRawCapturon(); }
CFmtSigRec* CIntSigFile::CreateCompatibleFmtCapturon() const { return GetSigCoDec()->CreateCompatibleFmtCapturon(); }
UINT CIntSigFile::GetNumChannels() const { return GetSigCoDec()->GetNumChannels(); }
UINT CIntSigFile::GetSamplesRecord() const { return GetSigCoDec()->GetSamplesRecord(); }
UINT CIntSigFile::GetSamplesChannel(UINT channel) const { return GetSigCoDec()->GetSamplesChannel()[channel]; }

UINT CIntSigFile::GetNumStatusItems() const { return GetStsFile()->GetNumStatusItems(); }
const CStatusItem* CIntSigFile::GetStatusItemAt(UINT index) const { return GetStsFile()->GetStatusItemAt(index); }
void CIntSigFile::AddStatusItem(CStatusItem* item) { GetStsFile()->AddStatusItem(item); }
void CIntSigFile::UpdateStatusItemAt(UINT index, const CStatusItem* item) { GetStsFile()->UpdateStatusItemAt(index, item); }
void CIntSigFile::DeleteStatusItemAt(UINT index) { GetStsFile()->DeleteStatusItemAt(index); }
UINT CIntSigFile::GetNumGroups() const { return GetStsFile()->GetNumGroups(); }
const CStatusGroup* CIntSigFile::GetGroupAt(UINT index) const { return GetStsFile()->GetGroupAt(index); }
void CIntSigFile::AddGroup(CStatusGroup* group) { GetStsFile()->AddGroup(group); }
void CIntSigFile::UpdateGroupAt(UINT index, const CStatusGroup* group) { GetStsFile()->UpdateGroupAt(index, group); }
void CIntSigFile::DeleteGroupAt(UINT index) { GetStsFile()->DeleteGroupAt(index); }

// ---------------------------------------------------------------------------------------------------------
// Navigation

LONG CIntSigFile::GetCurrentRecord() const { return m_lCurrentRecord; }
LONG CIntSigFile::GetNumRecords() const { return GetStsFile()->GetNumRecords(); }
int CIntSigFile::IsBOF() const { return m_lCurrentRecord == -1; }
int CIntSigFile::IsEOF() const { return m_lCurrentRecord == GetNumRecords(); }

// Positions run from 0 to the record count, and the count itself is the place for appending. With
// 10 records, 0 to 9 can be read and 10 is EOF. MovePrev from 0, or MoveLast with no records, asks
// for -1 and is reported.
void CIntSigFile::MoveTo(LONG record) {
  KVT_ASSERT(record >= 0 && record <= GetNumRecords(), kIntSigFileUnit);
  m_lCurrentRecord = record;
}

void CIntSigFile::MoveFirst() { MoveTo(0); }
void CIntSigFile::MoveLast() { MoveTo(GetNumRecords() - 1); }
void CIntSigFile::MoveNext() { MoveTo(m_lCurrentRecord + 1); }
void CIntSigFile::MovePrev() { MoveTo(m_lCurrentRecord - 1); }

// ---------------------------------------------------------------------------------------------------------
// Records

CByteArray* CIntSigFile::LookUpCurrent(int forWrite) {
  CObject* entry = nullptr;
  // The entry still belongs to the cache, so callers use it at once and do not keep the pointer.
  // The cast relies on the cache having been built for CByteArray objects.
  if (!m_pCache->LookUp(static_cast<DWORD>(m_lCurrentRecord), entry, forWrite)) return nullptr;
  return static_cast<CByteArray*>(entry);
}

CRawSigRec* CIntSigFile::Scratch() {
  // Made at first use because its layout comes from the codec, which has to be attached by then.
  // The one record serves both formatted reads and formatted writes, so its contents last only
  // until the next of them.
  if (m_pScratch == nullptr) m_pScratch = CreateCompatibleRawCapturon();
  return m_pScratch;
}

int CIntSigFile::Read(CByteArray* bytes) {
  CByteArray* entry = m_bIOError ? nullptr : LookUpCurrent(FALSE);
  // The bytes are handed out as the cache holds them, still compressed, and as a copy that the
  // caller may keep.
  if (entry) bytes->Copy(*entry);
  return entry ? 1 : 0;
}

int CIntSigFile::Read(CRawSigRec* record) {
  CByteArray* entry = m_bIOError ? nullptr : LookUpCurrent(FALSE);
  if (entry) GetSigCoDec()->DeCompress(entry, record);
  return entry ? 1 : 0;
}

int CIntSigFile::ReadFormatted(CFmtSigRec* record, bool asVolts) {
  CRawSigRec* scratch = Scratch();
  // When the raw read fails, the caller's record is left as it was.
  if (!Read(scratch)) return 0;
  if (asVolts)
    GetCalibration()->CalibrateAsVolts(*scratch, *record);
  else
    GetCalibration()->Calibrate(*scratch, *record);
  return 1;
}

int CIntSigFile::Read(CFmtSigRec* record) { return ReadFormatted(record, false); }
int CIntSigFile::ReadAsVolts(CFmtSigRec* record) { return ReadFormatted(record, true); }

// Compresses the record into its cache entry; the file itself is written later, by a flush or
// another write-back of the cache. The position does not advance, so a caller that appends several
// records moves on after each.
int CIntSigFile::Write(CRawSigRec* record) {
  KVT_ASSERT(!m_bReadOnly, kIntSigFileUnit);
  if (m_bReadOnly || m_bIOError) return 0;
  LONG n = m_lCurrentRecord;
  CByteArray* entry = LookUpCurrent(TRUE);
  if (entry == nullptr) return 0;
  GetSigCoDec()->Compress(record, entry);
  // Writing at the end adds a record: with 10 records and position 10 the count becomes 11, while
  // at position 4 it stays 10. It grows only once the entry is filled, so a failed lookup leaves
  // it alone.
  if (n == GetNumRecords()) GetStsFile()->SetNumRecords(n + 1);
  m_bChanged = TRUE;
  return 1;
}

int CIntSigFile::WriteFormatted(CFmtSigRec* record, bool asVolts) {
  // Tested here as well as in Write, so that a refused call does no conversion and leaves the
  // scratch record alone.
  if (m_bReadOnly || m_bIOError) return 0;
  CRawSigRec* scratch = Scratch();
  if (asVolts)
    GetCalibration()->DecalibrateAsVolts(*record, *scratch);
  else
    GetCalibration()->Decalibrate(*record, *scratch);
  return Write(scratch);
}

int CIntSigFile::Write(CFmtSigRec* record) { return WriteFormatted(record, false); }
int CIntSigFile::WriteAsVolts(CFmtSigRec* record) { return WriteFormatted(record, true); }

// ---------------------------------------------------------------------------------------------------------

CSigFileCache::CSigFileCache(CIntSigFile* file, UINT size)
    : CCacheDWordToOb(size, RUNTIME_CLASS(CByteArray)), m_pFile(file) {
  // The file owns this cache and is called back by it, so it has to outlive the cache; the file's
  // destructor deletes the cache first.
  KVT_ASSERT(file != nullptr, kIntSigFileUnit);
}

CSigFileCache::~CSigFileCache() = default;

// Called by the cache to fill an entry. The key is the record number that LookUpCurrent passed in.
int CSigFileCache::Load(DWORD key, CObject* object) {
  return m_pFile->Load(key, static_cast<CByteArray*>(object));
}

// The counterpart for writing back. Its result reaches CIntSigFile::Flush through the cache, where
// 0 keeps the handle marked as changed.
int CSigFileCache::Save(DWORD key, CObject* object) {
  return m_pFile->Save(key, static_cast<CByteArray*>(object));
}
