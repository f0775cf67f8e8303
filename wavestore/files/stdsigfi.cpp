#include "wavestore/files/stdsigfi.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "bedrock/worktools/folders.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "platform/base/archive.h"
#include "platform/base/filesystem.h"
#include "platform/base/lasterror.h"
#include "platform/base/undolasterror.h"
#include "wavestore/files/cachedwo.h"
#include "wavestore/files/filecopy.h"
#include "wavestore/files/intstsfile.h"
#include "wavestore/files/stdcodec.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/sigrec.h"
#include "bedrock/assertion.h"

IMPLEMENT_DYNAMIC(CStdSigFile, CSigFile)

namespace {

constexpr const char* kStdSigFiUnit = "STDSIGFI";
constexpr UINT kStdSigFiWriterShare = CFile::modeReadWrite | CFile::shareDenyWrite;
constexpr UINT kStdSigFiReaderShare = CFile::modeRead | CFile::shareDenyNone;

// Opens the file or raises the file error with the system's code.
void OpenPartOrThrow(CFile& file, LPCSTR path, UINT flags) {
  CFileException error;
  if (!file.Open(path, flags, &error)) AfxThrowFileException(error.m_cause, error.m_lOsError, path);
}

// The code that Open, Create and GetFileQuickInfo report for an exception raised on their way.
LONG CodeOf(CException* e) {
  LONG code;
  if (e->IsKindOf(RUNTIME_CLASS(CArchiveException))) {
    code = ERROR_BAD_FORMAT;
  } else if (e->IsKindOf(RUNTIME_CLASS(CMemoryException))) {
    code = ERROR_OUTOFMEMORY;
  } else if (e->IsKindOf(RUNTIME_CLASS(CFileException))) {
    code = static_cast<CFileException*>(e)->m_lOsError;
  } else {
    code = static_cast<LONG>(GetLastError());
    if (code == 0) code = -1;
  }
  e->Delete();
  return code;
}

// Reads the whole status file from its start into memory, as one read of its length plus a tenth (the file
// may have grown meanwhile); the archive then runs over the bytes read.
std::vector<BYTE> ReadWholeFile(CFile& file) {
  ULONGLONG length = file.GetLength();
  std::vector<BYTE> buffer(static_cast<size_t>(length + length / 10));
  file.SeekToBegin();
  UINT got = buffer.empty() ? 0 : file.Read(buffer.data(), static_cast<UINT>(buffer.size()));
  buffer.resize(got);
  return buffer;
}

WORD ReadVersion(CArchive& ar) {
  WORD version;
  ar >> version;
  if (version > CStdSigFile::kStsVersion) AfxThrowArchiveException(CArchiveException::badSchema);
  return version;
}

template <class T>
T* ReadTypedRecord(CArchive& ar) {
  return static_cast<T*>(ar.ReadObject(RUNTIME_CLASS(T)));
}

// Whether the objects read from a status archive can serve records together: a codec whose table a built
// codec could have (at least one channel, each with samples, at most 32,763 in all, and the record size
// that they make), a calibration of as many channels, and a first recording montage (when there is one)
// of as many channels whose every per-channel list is whole.
bool PartsAgree(const CSigCoDec* codec, const CCalibration* calibration, const CPhysicalMontage* montage) {
  if (codec == nullptr || calibration == nullptr) return false;
  if (!CStdCoDec::IsBuildable(*codec)) return false;
  const UINT channels = codec->GetNumChannels();
  if (calibration->GetNumChannels() != channels) return false;
  if (montage != nullptr && montage->GetNumRecordingMontages() > 0) {
    const CRecordingMontage* recording = montage->GetRecordingMontageAt(0);
    if (recording->GetNumChannels() != channels || !recording->HasWholeChannelLists()) return false;
  }
  return true;
}

void ReportFailure(LONG* error, LONG code) {
  if (error) *error = code;
  SetLastError(static_cast<DWORD>(code));
}

}  // namespace

CStdSigFile::CStdSigFile() {
  m_groups.SetSize(0, 16);
  m_statusItems.SetSize(0, 2048);
}

CStdSigFile::~CStdSigFile() {
  DeleteContents();
}

void CStdSigFile::DeleteContents() {
  delete m_pCache;
  m_pCache = nullptr;
  delete m_pScratch;
  m_pScratch = nullptr;
  for (INT_PTR i = 0; i < m_statusItems.GetSize(); ++i) delete m_statusItems[i];
  m_statusItems.RemoveAll();
  for (INT_PTR i = 0; i < m_groups.GetSize(); ++i) delete m_groups[i];
  m_groups.RemoveAll();
  delete m_pFileHeader;
  delete m_pPatientInfo;
  delete m_pSigCoDec;
  delete m_pCalibration;
  delete m_pPhysicalMontage;
  m_pFileHeader = nullptr;
  m_pPatientInfo = nullptr;
  m_pSigCoDec = nullptr;
  m_pCalibration = nullptr;
  m_pPhysicalMontage = nullptr;
  m_stsFile.Abort();
  m_sigFile.Abort();
}

int CStdSigFile::GetFileNameExtension(const char* path, CString& base, CString& extension, CString& stsExtension) {
  bool split = CIntStsFile::GetFileRoot(path, base) && CIntStsFile::GetFileExt(path, extension);
  extension.MakeUpper();
  if (split && extension == ".SIG") {
    stsExtension = ".STS";
    return 1;
  }
  stsExtension.Empty();
  return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Opening and creating

void CStdSigFile::ReadStatusArchive() {
  std::vector<BYTE> bytes = ReadWholeFile(m_stsFile);
  CMemFile memory(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&memory, CArchive::load, 4096);
  LONG count = 0;
  WORD version =
      CIntStsFile::LoadStsArchive(ar, kStsVersion, RUNTIME_CLASS(CSigCoDec), m_pFileHeader, m_pPatientInfo,
                                  m_pSigCoDec, m_pCalibration, m_pPhysicalMontage, count, m_groups, m_statusItems);
  ar.Close();
  m_lNumRecords = count;
  // Records are read only through parts that agree; a status file whose parts do not, or that lacks the
  // header or the patient record every reader of a recording takes, is refused as damaged.
  if (m_pFileHeader == nullptr || m_pPatientInfo == nullptr || !PartsAgree(m_pSigCoDec, m_pCalibration, m_pPhysicalMontage))
    AfxThrowArchiveException(CArchiveException::genericException);
  // A count below 0 is damage: the records that exist are served, and a writer latches the end of the file,
  // so that its next flush writes the status of the samples on disk. (A count beyond them stays: reading a
  // record that is not there latches the end of the file then, as for a sample file cut short.)
  if (count < 0) {
    const ULONGLONG onDisk = m_sigFile.GetLength() / m_pSigCoDec->GetCompRecSize();
    m_lNumRecords = static_cast<LONG>(std::min<ULONGLONG>(onDisk, std::numeric_limits<LONG>::max()));
    if (!m_bReadOnly) LatchIOError(ERROR_HANDLE_EOF);
  }
  CIntStsFile::PatchStsInfo(m_pFileHeader, m_pPatientInfo, m_pPhysicalMontage, m_pCalibration, m_groups,
                            m_statusItems, version);
}

CStdSigFile* CStdSigFile::Open(const char* path, int readOnly, LONG* error) {
  SetLastError(0);
  if (path == nullptr || *path == '\0') {
    ReportFailure(error, ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  CString base;
  if (!CIntStsFile::GetFileRoot(path, base)) {
    ReportFailure(error, ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  CStdSigFile* file = nullptr;
  LONG code = 0;
  try {
    base.MakeUpper();
    file = new CStdSigFile;
    file->m_strFileName = base + ".SIG";
    file->m_bReadOnly = readOnly ? TRUE : FALSE;
    UINT flags = readOnly ? kStdSigFiReaderShare : kStdSigFiWriterShare;
    OpenPartOrThrow(file->m_stsFile, base + ".STS", flags);
    OpenPartOrThrow(file->m_sigFile, file->m_strFileName, flags);
    // The only writer now: an unfinished new status file beside the status file is a killed writer's.
    if (!readOnly) CIntStsFile::DeleteRewriteLeftovers(base + ".STS");
    file->ReadStatusArchive();
    file->m_pCache = new CStdSigFileCache(file, kCacheSize);
    file->m_lCurrentRecord = 0;
  } catch (CException* e) {
    code = CodeOf(e);
  } catch (const std::bad_alloc&) {
    code = ERROR_OUTOFMEMORY;
  }
  if (code != 0) {
    delete file;
    ReportFailure(error, code);
    return nullptr;
  }
  if (error) *error = 0;
  return file;
}

CStdSigFile* CStdSigFile::Create(const char* path, CFileHeader* header, CPatientInfo* patient,
                                 CPhysicalMontage* montage, CCalibration* calibration, LONG* error) {
  // The four objects are this function's from here on: a failure frees them (see the header).
  std::unique_ptr<CFileHeader> ownHeader(header);
  std::unique_ptr<CPatientInfo> ownPatient(patient);
  std::unique_ptr<CPhysicalMontage> ownMontage(montage);
  std::unique_ptr<CCalibration> ownCalibration(calibration);
  SetLastError(0);
  if (path == nullptr || *path == '\0' || header == nullptr || patient == nullptr || montage == nullptr ||
      calibration == nullptr) {
    ReportFailure(error, ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  CString base;
  char name[MAX_PATH];
  if (!CIntStsFile::GetFileRoot(path, base) || !ExtractFName(path, name, sizeof name)) {
    ReportFailure(error, ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  if (!ValidateFName(name)) {
    ReportFailure(error, ERROR_INVALID_NAME);
    return nullptr;
  }
  // The records are shaped by the first recording montage; one that the codec's 16-bit fields cannot
  // describe leaves the codec empty (record size 0), and such a recording could store no sample.
  std::unique_ptr<CStdCoDec> codec;
  try {
    if (montage->GetNumRecordingMontages() > 0)
      codec = std::make_unique<CStdCoDec>(montage->GetRecordingMontageAt(0));
  } catch (const std::bad_alloc&) {
    ReportFailure(error, ERROR_OUTOFMEMORY);
    return nullptr;
  }
  if (!codec || codec->GetCompRecSize() == 0) {
    ReportFailure(error, ERROR_INVALID_PARAMETER);
    return nullptr;
  }

  // What this call made on the disk, removed by name again when it fails: a file opened with modeCreate
  // was made or emptied, so what it held is gone either way.
  CString madeFolder, madeSts, madeSig;
  char folderName[MAX_PATH] = {};
  if (IsFolderBasedStorage(path, folderName, sizeof folderName)) {
    char logicalName[MAX_PATH];
    if (!ValidateFName(ExtractLogicalFName(path, logicalName, sizeof logicalName))) {
      ReportFailure(error, ERROR_INVALID_NAME);
      return nullptr;
    }
    // The recording's own folder: under the volume folder of a storage tree, or else the folder that the
    // path names for the file.
    char driveVolume[MAX_PATH];
    LPCSTR volume = ExtractDriveVolDir(path, driveVolume, sizeof driveVolume);
    CString folder;
    if (volume != nullptr) {
      folder = CString(volume) + folderName;
    } else {
      CIntStsFile::GetFilePath(path, folder);
      folder.TrimRight("\\");
    }
    if (!IsPathExist(folder)) {
      if (!CreateDirectory(folder, nullptr)) {
        ReportFailure(error, ERROR_INVALID_NAME);
        return nullptr;
      }
      madeFolder = folder;
    }
  }

  CStdSigFile* file = nullptr;
  LONG code = 0;
  try {
    base.MakeUpper();
    file = new CStdSigFile;
    file->m_strFileName = base + ".SIG";
    file->m_bCreated = TRUE;
    OpenPartOrThrow(file->m_stsFile, base + ".STS", CFile::modeCreate | kStdSigFiWriterShare);
    madeSts = base + ".STS";
    OpenPartOrThrow(file->m_sigFile, file->m_strFileName, CFile::modeCreate | kStdSigFiWriterShare);
    madeSig = file->m_strFileName;
    file->m_stsFile.SetLength(kStsPresize);
    file->m_pFileHeader = ownHeader.release();
    file->m_pPatientInfo = ownPatient.release();
    file->m_pPhysicalMontage = ownMontage.release();
    file->m_pCalibration = ownCalibration.release();
    file->m_pSigCoDec = codec.release();
    file->m_pCache = new CStdSigFileCache(file, kCacheSize);
    file->m_lNumRecords = 0;
    file->m_lCurrentRecord = 0;
    file->m_bChanged = TRUE;
    file->Flush();
  } catch (CException* e) {
    code = CodeOf(e);
  } catch (const std::bad_alloc&) {
    code = ERROR_OUTOFMEMORY;
  }
  if (code != 0) {
    // The handle frees the objects it took; the unique pointers those it had not taken yet.
    delete file;
    if (!madeSts.IsEmpty()) DeleteFile(madeSts);
    if (!madeSig.IsEmpty()) DeleteFile(madeSig);
    // Only when empty: a folder holding anything else is not this call's to remove.
    if (!madeFolder.IsEmpty()) RemoveDirectory(madeFolder);
    ReportFailure(error, code);
    return nullptr;
  }
  if (error) *error = 0;
  return file;
}

// ---------------------------------------------------------------------------------------------------------
// Flush and close

void CStdSigFile::ReconcileWithSamples() {
  ULONGLONG recordSize = m_pSigCoDec->GetCompRecSize();
  // After a failed ClearIOError the sample file is closed; its length is then asked by its name.
  ULONGLONG length;
  if (m_sigFile.IsOpen()) {
    length = m_sigFile.GetLength();
  } else {
    CFileStatus status;
    if (!CFile::GetStatus(m_strFileName, status))
      CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    length = status.m_size;
  }
  m_lNumRecords = static_cast<LONG>(length / recordSize);
  LONG lastSample = static_cast<LONG>(m_pSigCoDec->GetSamplesRecord()) * m_lNumRecords - 1;
  double period = 1.0 / GetTrueFrequency();
  for (INT_PTR i = m_statusItems.GetSize() - 1; i >= 0; --i) {
    CStatusItem* item = static_cast<CStatusItem*>(m_statusItems[i]);
    if (item->GetBeginSample() > lastSample) {
      DeleteStatusItemAt(static_cast<UINT>(i));
    } else if (item->GetEndSample() > lastSample) {
      item->SetSampleRange(item->GetBeginSample(), lastSample);
      CSDateTime begin = item->GetBeginTime();
      item->SetTimeRange(begin, begin + CSTimeSpan((lastSample - item->GetBeginSample()) * period));
    }
  }
}

void CStdSigFile::WriteStatusArchive() {
  CString stsPath = m_strFileName.Left(m_strFileName.GetLength() - 4) + ".STS";
  CIntStsFile::RewriteStsFile(m_stsFile, stsPath, kStdSigFiWriterShare, kStsVersion, m_pFileHeader, m_pPatientInfo,
                              m_pSigCoDec, m_pCalibration, m_pPhysicalMontage, m_lNumRecords, m_groups,
                              m_statusItems);
}

int CStdSigFile::Flush() {
  if (m_bReadOnly || !m_bChanged) return 1;
  // A failed write-back has latched the I/O error; the reconciliation below covers it.
  m_pCache->Flush();
  try {
    m_sigFile.Flush();
  } catch (CException* e) {
    e->Delete();
    LatchIOError(static_cast<LONG>(GetLastError()));
    return 0;
  }
  if (m_bIOError) ReconcileWithSamples();
  WriteStatusArchive();
  m_bChanged = FALSE;
  return 1;
}

int CStdSigFile::Close() {
  int result = 1;
  if (!m_bReadOnly) {
    // The handle ends here whatever happens, so a failed status write is told by the result only.
    try {
      result = Flush();
    } catch (CException* e) {
      e->Delete();
      result = 0;
    } catch (const std::bad_alloc&) {
      result = 0;
    }
    if ((m_bCreated || m_bChanged) && m_stsFile.IsOpen()) {
      try {
        m_stsFile.SetLength(m_stsFile.GetPosition());
      } catch (CException* e) {
        e->Delete();
      }
    }
  }
  delete this;
  return result;
}

LONGLONG CStdSigFile::GetFileSize() {
  Flush();
  return static_cast<LONGLONG>(m_stsFile.GetPosition()) +
         static_cast<LONGLONG>(m_lNumRecords) * m_pSigCoDec->GetCompRecSize();
}

// ---------------------------------------------------------------------------------------------------------
// Record transfer

void CStdSigFile::LatchIOError(LONG code) {
  m_lIOError = code;
  m_bIOError = TRUE;
}

template <class Body>
int CStdSigFile::GuardTransfer(Body body) {
  try {
    return body();
  } catch (CException* e) {
    e->Delete();
  } catch (const std::bad_alloc&) {
  }
  LatchIOError(static_cast<LONG>(GetLastError()));
  return 0;
}

int CStdSigFile::Load(DWORD record, CByteArray* bytes) {
  KVT_ASSERT(record < static_cast<DWORD>(m_lNumRecords), kStdSigFiUnit);
  if (m_bIOError) return 0;
  return GuardTransfer([&] {
    UINT size = m_pSigCoDec->GetCompRecSize();
    if (static_cast<UINT>(bytes->GetSize()) != size) bytes->SetSize(size);
    const ULONGLONG position = static_cast<ULONGLONG>(record) * size;
    UINT got = m_sigFile.ReadAt(position, bytes->GetData(), size);
    if (got < size) {
      // The sample file ends inside the record: the entry must not keep another record's bytes.
      std::memset(bytes->GetData() + got, 0, size - got);
      LatchIOError(ERROR_HANDLE_EOF);
      return 0;
    }
    return 1;
  });
}

UINT CStdSigFile::ReadAheadRun(DWORD record, DWORD previous) const {
  if (previous == CCacheDWordToOb::kEmptyKey || previous + 1 != record || record >= static_cast<DWORD>(m_lNumRecords))
    return 1;
  return static_cast<UINT>(std::min<DWORD>(1 + kReadAhead, static_cast<DWORD>(m_lNumRecords) - record));
}

UINT CStdSigFile::LoadRun(DWORD record, CObject* const* entries, UINT count) {
  KVT_ASSERT(record < static_cast<DWORD>(m_lNumRecords) && count <= static_cast<DWORD>(m_lNumRecords) - record, kStdSigFiUnit);
  if (m_bIOError) return 0;
  UINT filled = 0;
  GuardTransfer([&] {
    const UINT size = m_pSigCoDec->GetCompRecSize();
    CFile::ScatterPart parts[1 + kReadAhead];
    count = std::min<UINT>(count, 1 + kReadAhead);
    for (UINT i = 0; i < count; ++i) {
      auto* bytes = static_cast<CByteArray*>(entries[i]);
      if (static_cast<UINT>(bytes->GetSize()) != size) bytes->SetSize(size);
      parts[i] = {bytes->GetData(), size};
    }
    const ULONGLONG got = m_sigFile.ReadScatterAt(static_cast<ULONGLONG>(record) * size, parts, count);
    if (got < size) {
      // As Load: the sample file ends inside the record.
      std::memset(static_cast<BYTE*>(parts[0].buffer) + got, 0, size - static_cast<UINT>(got));
      LatchIOError(ERROR_HANDLE_EOF);
      return 0;
    }
    filled = static_cast<UINT>(got / size);
    return 1;
  });
  return filled;
}

int CStdSigFile::Save(DWORD record, CByteArray* bytes) {
  return GuardTransfer([&] {
    UINT size = m_pSigCoDec->GetCompRecSize();
    if (static_cast<UINT>(bytes->GetSize()) != size) bytes->SetSize(size);
    m_sigFile.WriteAt(static_cast<ULONGLONG>(record) * size, bytes->GetData(), size);
    // The record is written; now the space left. Asking costs more than writing a record, so after an
    // answer well above the limit the next records are written without asking: at most half the margin
    // the answer left, and never more than a mebibyte, so that this writer alone can never pass below the
    // limit unnoticed and a disk filled by others is seen within a mebibyte.
    if (size <= m_spaceUnasked) {
      m_spaceUnasked -= size;
      return 1;
    }
    m_spaceUnasked = 0;
    ULONGLONG freeBytes = 0;
    if (!AskFreeSpace(0, &freeBytes)) return 0;
    m_spaceUnasked = std::min<ULONGLONG>(kSpaceAskInterval, (freeBytes - kMinFreeSpace) / 2);
    return 1;
  });
}

bool CStdSigFile::AskFreeSpace(ULONGLONG writing, ULONGLONG* freeBytes) {
  // A local path has no drive, so its folder is asked.
  char drive[MAX_PATH];
  CString volume = ExtractDrive(m_strFileName, drive, sizeof drive) ? drive : "";
  if (volume.IsEmpty()) CIntStsFile::GetFilePath(m_strFileName, volume);
  SetLastError(0);
  ULARGE_INTEGER answer{};
  if (!KvtGetStorageDeviceFreeSpace(volume, answer)) answer.QuadPart = 0;
  if (freeBytes) *freeBytes = answer.QuadPart;
  if (answer.QuadPart < kMinFreeSpace || answer.QuadPart - kMinFreeSpace < writing) {
    LONG code = static_cast<LONG>(GetLastError());
    LatchIOError(code != 0 ? code : ERROR_DISK_FULL);
    return false;
  }
  return true;
}

int CStdSigFile::StoresRecordsAs(const CStdSigFile& other) const {
  const CSigCoDec& mine = *m_pSigCoDec;
  const CSigCoDec& theirs = *other.m_pSigCoDec;
  if (mine.GetRuntimeClass() != theirs.GetRuntimeClass() || mine.GetCompRecSize() != theirs.GetCompRecSize() ||
      mine.GetNumChannels() != theirs.GetNumChannels() || mine.GetSamplesRecord() != theirs.GetSamplesRecord())
    return 0;
  const WORD* a = mine.GetSamplesChannel();
  const WORD* b = theirs.GetSamplesChannel();
  const UINT channels = mine.GetNumChannels();
  return channels == 0 || (a && b && std::equal(a, a + channels, b)) ? 1 : 0;
}

int CStdSigFile::CopyRecordsFrom(CStdSigFile& source, LONG first, LONG count) {
  if (m_bReadOnly) ReadOnlyViolation(__LINE__);
  const bool valid = &source != this && first >= 0 && count >= 0 && first <= source.m_lNumRecords - count &&
                     m_lCurrentRecord >= 0 && m_lCurrentRecord <= m_lNumRecords && StoresRecordsAs(source);
  KVT_ASSERT(valid, kStdSigFiUnit);
  if (!valid || m_bIOError || source.m_bIOError) return 0;
  if (count == 0) return 1;
  // The source's records still in its cache go to its file first; this file's cached records are written
  // back and dropped, since the copy writes beneath them.
  if (!source.m_bReadOnly && !source.m_pCache->Flush()) return 0;
  if (!m_pCache->Empty()) return 0;
  m_bChanged = TRUE;
  const UINT size = m_pSigCoDec->GetCompRecSize();
  const ULONGLONG bytes = static_cast<ULONGLONG>(count) * size;
  return GuardTransfer([&] {
    m_spaceUnasked = 0;
    if (!AskFreeSpace(bytes)) return 0;
    const ULONGLONG copied =
        m_sigFile.CopyRangeFrom(source.m_sigFile, source.m_pSigCoDec->GetRecordOffset(static_cast<DWORD>(first)),
                                m_pSigCoDec->GetRecordOffset(static_cast<DWORD>(m_lCurrentRecord)), bytes);
    m_lCurrentRecord += static_cast<LONG>(copied / size);
    m_lNumRecords = std::max(m_lNumRecords, m_lCurrentRecord);
    if (copied < bytes) {
      source.LatchIOError(ERROR_HANDLE_EOF);
      return 0;
    }
    return 1;
  });
}

CByteArray* CStdSigFile::LookUpCurrent(int forWrite) {
  CObject* entry = nullptr;
  if (!m_pCache->LookUp(static_cast<DWORD>(m_lCurrentRecord), entry, forWrite)) return nullptr;
  if (forWrite) m_bRecordsWritten = TRUE;
  return static_cast<CByteArray*>(entry);
}

CRawSigRec* CStdSigFile::Scratch() {
  if (m_pScratch == nullptr) m_pScratch = m_pSigCoDec->CreateCompatibleRawCapturon();
  return m_pScratch;
}

CByteArray* CStdSigFile::ReadCurrent() {
  return m_bIOError ? nullptr : LookUpCurrent(FALSE);
}

int CStdSigFile::Read(CByteArray* bytes) {
  CByteArray* entry = ReadCurrent();
  if (entry) bytes->Copy(*entry);
  return entry ? 1 : 0;
}

int CStdSigFile::Read(CRawSigRec* record) {
  CByteArray* entry = ReadCurrent();
  if (entry) m_pSigCoDec->DeCompress(entry, record);
  return entry ? 1 : 0;
}

int CStdSigFile::ReadFormatted(CFmtSigRec* record, bool asVolts) {
  if (m_bIOError) return 0;
  CByteArray* entry = ReadCurrent();
  if (entry == nullptr) return 0;
  // Where the stored bytes hold the samples as a record does, they are converted where they lie.
  CSDateTime time;
  if (const short* samples = m_pSigCoDec->StoredSamples(*entry, record->GetStartTable(), time)) {
    m_pCalibration->CalibrateSamples(samples, time, *record, asVolts);
    return 1;
  }
  CRawSigRec* scratch = Scratch();
  m_pSigCoDec->DeCompress(entry, scratch);
  if (asVolts)
    m_pCalibration->CalibrateAsVolts(*scratch, *record);
  else
    m_pCalibration->Calibrate(*scratch, *record);
  return 1;
}

int CStdSigFile::Read(CFmtSigRec* record) {
  return ReadFormatted(record, false);
}

int CStdSigFile::CanReadChannels(const UINT* channels, const UINT* counts, size_t n) const {
  const UINT have = m_pSigCoDec->GetNumChannels();
  const WORD* table = m_pSigCoDec->GetSamplesChannel();
  if (have == 0 || table == nullptr || m_pCalibration == nullptr) return 0;
  if (m_storedStart.size() != have + 1) {
    std::vector<WORD> start(have + 1, 0);
    for (UINT c = 0; c < have; ++c) {
      if (start[c] + static_cast<UINT>(table[c]) > 0xFFFF) return 0;
      start[c + 1] = static_cast<WORD>(start[c] + table[c]);
    }
    m_storedStart = std::move(start);
  }
  for (size_t k = 0; k < n; ++k) {
    if (channels[k] >= have || channels[k] >= m_pCalibration->GetNumChannels() || counts[k] != table[channels[k]])
      return 0;
  }
  return 1;
}

int CStdSigFile::ReadChannels(const UINT* channels, const UINT* counts, float* const* to, size_t n, CSDateTime& time) {
  if (m_bIOError || m_storedStart.empty()) return 0;
  CByteArray* entry = ReadCurrent();
  if (entry == nullptr) return 0;
  // As ReadFormatted: the stored samples where they lie, else the record decompressed.
  if (const short* samples = m_pSigCoDec->StoredSamples(*entry, m_storedStart, time))
    return m_pCalibration->CalibrateChannels(samples, m_storedStart, channels, counts, to, n) ? 1 : 0;
  CRawSigRec* scratch = Scratch();
  m_pSigCoDec->DeCompress(entry, scratch);
  time = scratch->GetTime();
  const std::vector<WORD>& start = scratch->GetStartTable();
  if (scratch->GetNumChannels() == 0 || start.empty()) return 0;
  return m_pCalibration->CalibrateChannels(scratch->GetAt(0) - start[0], start, channels, counts, to, n) ? 1 : 0;
}

int CStdSigFile::ReadChannelsOfBytes(const CByteArray& bytes, const UINT* channels, const UINT* counts, float* const* to,
                                     size_t n, CSDateTime& time) const {
  // The start table is CanReadChannels': empty until it offered channels. The samples only where they lie,
  // as the file's scratch record (for compressed bytes) is no thread's to share.
  if (m_storedStart.empty() || m_pCalibration == nullptr) return 0;
  CSDateTime stored;
  const short* samples = m_pSigCoDec->StoredSamples(bytes, m_storedStart, stored);
  if (samples == nullptr || !m_pCalibration->CalibrateChannels(samples, m_storedStart, channels, counts, to, n)) return 0;
  time = stored;
  return 1;
}

int CStdSigFile::ReadAsVolts(CFmtSigRec* record) {
  return ReadFormatted(record, true);
}

int CStdSigFile::Write(CRawSigRec* record) {
  if (m_bReadOnly) ReadOnlyViolation(__LINE__);
  if (!m_bIOError) {
    CByteArray* entry = LookUpCurrent(TRUE);
    if (entry != nullptr) {
      m_pSigCoDec->Compress(record, entry);
      if (m_lCurrentRecord == m_lNumRecords) ++m_lNumRecords;
    }
    m_bChanged = TRUE;
  }
  return m_bIOError ? 0 : 1;
}

int CStdSigFile::WriteFormatted(CFmtSigRec* record, bool asVolts) {
  if (m_bReadOnly) ReadOnlyViolation(__LINE__);
  if (!m_bIOError) {
    CByteArray* entry = LookUpCurrent(TRUE);
    if (entry != nullptr) {
      CRawSigRec* scratch = Scratch();
      if (asVolts)
        m_pCalibration->DecalibrateAsVolts(*record, *scratch);
      else
        m_pCalibration->Decalibrate(*record, *scratch);
      m_pSigCoDec->Compress(scratch, entry);
      if (m_lCurrentRecord == m_lNumRecords) ++m_lNumRecords;
    }
    m_bChanged = TRUE;
  }
  return m_bIOError ? 0 : 1;
}

int CStdSigFile::Write(CFmtSigRec* record) {
  return WriteFormatted(record, false);
}

int CStdSigFile::WriteAsVolts(CFmtSigRec* record) {
  return WriteFormatted(record, true);
}

// ---------------------------------------------------------------------------------------------------------
// Flags and recording objects

void CStdSigFile::ReadOnlyViolation(int line) const {
  KvtDumpStack();
  KvtAssert(nullptr, kStdSigFiUnit, line);
}

const char* CStdSigFile::GetFileName() const { return m_strFileName; }
int CStdSigFile::IsReadOnly() const { return m_bReadOnly; }
void CStdSigFile::SetReadOnly() { m_bReadOnly = TRUE; }
void CStdSigFile::ClearReadOnly() { m_bReadOnly = FALSE; }
int CStdSigFile::IsChanged() const { return m_bChanged; }
void CStdSigFile::SetChanged() { m_bChanged = TRUE; }
void CStdSigFile::ClearChanged() { m_bChanged = FALSE; }
int CStdSigFile::IsIOError() const { return m_bIOError; }
void CStdSigFile::SetIOError() { m_bIOError = TRUE; }
LONG CStdSigFile::GetIOError() const { return m_lIOError; }

void CStdSigFile::ClearIOError() {
  SetLastError(0);
  // A sample file that Open opened for reading is opened anew the same way, sharing everything, and the new
  // handle takes the old one's place only when its open succeeded: a reader goes on reading a recording
  // that its writer holds, locks no other program out, and keeps its (latched) handle when the file cannot
  // be opened. A writer's handle is closed first and the file opened for reading only, denying every other
  // process.
  const bool reader = m_sigFile.GetOpenFlags() == kStdSigFiReaderShare;
  if (!reader) m_sigFile.Abort();
  // Entries not written back are dropped with the cache.
  delete m_pCache;
  m_pCache = nullptr;
  try {
    CFileException error;
    CFile reopened;
    if (reopened.Open(m_strFileName, reader ? kStdSigFiReaderShare : CFile::modeRead | CFile::shareExclusive,
                      &error)) {
      m_sigFile.Swap(reopened);
      reopened.Abort();
      m_bIOError = FALSE;
      m_spaceUnasked = 0;
      m_lIOError = 0;
      // Records that only the dropped cache held are gone: the status counts only those in the sample
      // file, as the flush after a latched error would have made it. A handle that wrote none lost none.
      if (!m_bReadOnly && m_bRecordsWritten &&
          m_sigFile.GetLength() / m_pSigCoDec->GetCompRecSize() < static_cast<ULONGLONG>(m_lNumRecords)) {
        ReconcileWithSamples();
        m_bChanged = TRUE;
      }
    } else {
      LatchIOError(error.m_lOsError);
    }
  } catch (CException* e) {
    e->Delete();
  }
  m_pCache = new CStdSigFileCache(this, kCacheSize);
}

const CFileHeader* CStdSigFile::GetFileHeader() const { return m_pFileHeader; }
const CPatientInfo* CStdSigFile::GetPatientInfo() const { return m_pPatientInfo; }
const CPhysicalMontage* CStdSigFile::GetPhysicalMontage() const { return m_pPhysicalMontage; }
const CCalibration* CStdSigFile::GetCalibration() const { return m_pCalibration; }
const CSigCoDec* CStdSigFile::GetSigCoDec() const { return m_pSigCoDec; }

// The handle takes the object (a read-only handle too: the change stays in memory) and deletes the old one.
template <class T>
void CStdSigFile::TakeObject(T*& member, T* object, int line) {
  if (m_bReadOnly) ReadOnlyViolation(line);
  if (member != object) delete member;
  member = object;
  m_bChanged = TRUE;
}

void CStdSigFile::SetFileHeader(CFileHeader* header) { TakeObject(m_pFileHeader, header, __LINE__); }
void CStdSigFile::SetPatientInfo(CPatientInfo* patient) { TakeObject(m_pPatientInfo, patient, __LINE__); }
void CStdSigFile::SetCalibration(CCalibration* calibration) { TakeObject(m_pCalibration, calibration, __LINE__); }

namespace {
// Channels of the first recording montage; 0 without a montage or without a recording montage.
UINT RecordedChannels(const CPhysicalMontage* montage) {
  if (montage == nullptr || montage->GetNumRecordingMontages() == 0) return 0;
  return montage->GetRecordingMontageAt(0)->GetNumChannels();
}
}  // namespace

void CStdSigFile::SetPhysicalMontage(CPhysicalMontage* montage) {
  if (m_bReadOnly) ReadOnlyViolation(__LINE__);
  // The stored records keep their shape: the new montage must record as many channels.
  KVT_ASSERT(RecordedChannels(montage) == RecordedChannels(m_pPhysicalMontage), kStdSigFiUnit);
  // A read-only handle keeps its events and groups (they refuse every change).
  if (!m_bReadOnly) UpdateNewPhyMtgToStsGrpsItms(montage);
  if (m_pPhysicalMontage != montage) delete m_pPhysicalMontage;
  m_pPhysicalMontage = montage;
  m_bChanged = TRUE;
}

double CStdSigFile::GetTrueFrequency() const { return m_pCalibration->GetTrueFrequency(); }
CRawSigRec* CStdSigFile::CreateCompatibleRawCapturon() const { return m_pSigCoDec->CreateCompatibleRawCapturon(); }
CFmtSigRec* CStdSigFile::CreateCompatibleFmtCapturon() const { return m_pSigCoDec->CreateCompatibleFmtCapturon(); }
UINT CStdSigFile::GetNumChannels() const { return m_pSigCoDec->GetNumChannels(); }
UINT CStdSigFile::GetSamplesRecord() const { return m_pSigCoDec->GetSamplesRecord(); }
UINT CStdSigFile::GetSamplesChannel(UINT channel) const { return m_pSigCoDec->GetSamplesChannel()[channel]; }

// ---------------------------------------------------------------------------------------------------------
// Navigation

LONG CStdSigFile::GetCurrentRecord() const { return m_lCurrentRecord; }
LONG CStdSigFile::GetNumRecords() const { return m_lNumRecords; }
int CStdSigFile::IsBOF() const { return m_lCurrentRecord == -1; }
int CStdSigFile::IsEOF() const { return m_lCurrentRecord == m_lNumRecords; }
void CStdSigFile::MoveTo(LONG record) { m_lCurrentRecord = record; }
void CStdSigFile::MoveFirst() { MoveTo(0); }
void CStdSigFile::MoveLast() { MoveTo(m_lNumRecords - 1); }

void CStdSigFile::MoveNext() {
  KVT_ASSERT(m_lCurrentRecord < m_lNumRecords, kStdSigFiUnit);
  ++m_lCurrentRecord;
}

void CStdSigFile::MovePrev() {
  KVT_ASSERT(m_lCurrentRecord >= 0, kStdSigFiUnit);
  --m_lCurrentRecord;
}

// ---------------------------------------------------------------------------------------------------------
// Events and groups

// The status file's rules serve here too (CIntStsFile): a read-only handle refuses every change.

UINT CStdSigFile::GetNumStatusItems() const { return static_cast<UINT>(m_statusItems.GetSize()); }

const CStatusItem* CStdSigFile::GetStatusItemAt(UINT index) const {
  return CIntStsFile::StatusItemIn(m_statusItems, index);
}

void CStdSigFile::AddStatusItem(CStatusItem* item) {
  if (CIntStsFile::AddStatusItemTo(m_statusItems, m_bReadOnly, item)) m_bChanged = TRUE;
}

void CStdSigFile::UpdateStatusItemAt(UINT index, const CStatusItem* item) {
  if (CIntStsFile::UpdateStatusItemIn(m_statusItems, m_bReadOnly, index, item)) m_bChanged = TRUE;
}

void CStdSigFile::DeleteStatusItemAt(UINT index) {
  if (CIntStsFile::DeleteStatusItemFrom(m_statusItems, m_bReadOnly, index)) m_bChanged = TRUE;
}

UINT CStdSigFile::GetNumGroups() const { return static_cast<UINT>(m_groups.GetSize()); }

const CStatusGroup* CStdSigFile::GetGroupAt(UINT index) const { return CIntStsFile::GroupIn(m_groups, index); }

void CStdSigFile::AddGroup(CStatusGroup* group) {
  if (CIntStsFile::AddGroupTo(m_groups, m_bReadOnly, group)) m_bChanged = TRUE;
}

void CStdSigFile::UpdateGroupAt(UINT index, const CStatusGroup* group) {
  if (CIntStsFile::UpdateGroupIn(m_groups, m_bReadOnly, index, group)) m_bChanged = TRUE;
}

void CStdSigFile::DeleteGroupAt(UINT index) {
  if (CIntStsFile::DeleteGroupFrom(m_groups, m_statusItems, m_bReadOnly, index)) m_bChanged = TRUE;
}

// ---------------------------------------------------------------------------------------------------------
// Operations on the files of a recording

int CStdSigFile::IsValidFormat(const char* path) {
  if (path == nullptr || *path == '\0') return 0;
  CString extension;
  CIntStsFile::GetFileExt(path, extension);
  extension.MakeUpper();
  return extension == ".SIG" ? 1 : 0;
}

int CStdSigFile::Delete(const char* path) {
  CString base, extension, stsExtension;
  if (!GetFileNameExtension(path, base, extension, stsExtension)) return 0;
  if (!DeleteFile(base + extension)) return 0;
  if (!DeleteStsFile(base + stsExtension)) return 0;
  // A status file that a killed writer was rewriting may have its new file beside it.
  return CIntStsFile::DeleteRewriteLeftovers(base + stsExtension);
}

int CStdSigFile::Copy(const char* source, const char* destination, CProgressInfo* progress) {
  CString sourceBase, destBase, extension, stsExtension;
  if (!GetFileNameExtension(source, sourceBase, extension, stsExtension)) return 0;
  if (!GetFileNameExtension(destination, destBase, extension, stsExtension)) return 0;
  CString destSts = destBase + ".STS";
  if (!CopyStsFile(sourceBase + ".STS", destSts, progress)) {
    DeleteStsFile(destSts);
    return 0;
  }
  if (!KvtCopyFile(sourceBase + ".SIG", destBase + ".SIG", progress, TRUE)) {
    DeleteStsFile(destSts);
    DeleteFile(destBase + ".SIG");
    return 0;
  }
  return 1;
}

int CStdSigFile::Rename(const char* oldPath, const char* newPath) {
  CString oldBase, newBase, extension, stsExtension;
  if (!GetFileNameExtension(oldPath, oldBase, extension, stsExtension)) return 0;
  if (!GetFileNameExtension(newPath, newBase, extension, stsExtension)) return 0;
  // The status file's companions before the move: a move that stops at a companion whose new name is taken
  // keeps those already moved (RenameStsFile), which then take their old names again, so that the status
  // file and its companions do not stay apart from the recording. Only what was there under the old name
  // and is gone from it is moved back: a file of the new name that was there before stays where it is.
  const bool hadStatus = IsPathExist(oldBase + ".STS") != 0;
  CStringArray companions;
  GetStsExtensions(oldBase + ".STS", &companions);
  if (!RenameStsFile(oldBase + ".STS", newBase + ".STS")) {
    platform::UndoKeepingLastError([&] {
      if (!hadStatus || IsPathExist(oldBase + ".STS")) return;
      MoveFile(newBase + ".STS", oldBase + ".STS");
      for (INT_PTR i = 0; i < companions.GetSize(); ++i) {
        if (!IsPathExist(oldBase + companions[i])) MoveFile(newBase + companions[i], oldBase + companions[i]);
      }
    });
    return 0;
  }
  if (!MoveFile(oldBase + ".SIG", newBase + ".SIG")) {
    platform::UndoKeepingLastError([&] { RenameStsFile(newBase + ".STS", oldBase + ".STS"); });
    return 0;
  }
  // The unfinished new status file of a killed writer does not travel: it is removed under the old name.
  return CIntStsFile::DeleteRewriteLeftovers(oldBase + ".STS");
}

namespace {

// Names of the video companions of a recording; all empty when the path cannot be split.
struct DVNames {
  bool folderBased = false;
  CString index;   // frame index
  CString stream;  // MPEG stream
  CString avi;     // pattern of the AVI files of a folder-based recording
};

DVNames DVNamesOf(const char* path) {
  DVNames names;
  names.folderBased = IsFolderBasedStorage(path, nullptr, 0) != 0;
  if (names.folderBased) {
    CString folder;
    if (!CIntStsFile::GetFilePath(path, folder)) return names;
    names.index.Format("%s%s\\%s%s", (LPCSTR)folder, "DV", "DV", ".MPX");
    names.stream.Format("%s%s\\%s%s", (LPCSTR)folder, "DV", "DV", ".MPG");
    names.avi.Format("%s%s\\*%s", (LPCSTR)folder, "DV", ".AVI");
  } else {
    CString base;
    if (!CIntStsFile::GetFileRoot(path, base)) return names;
    names.index.Format("%s%s", (LPCSTR)base, ".MPX");
    names.stream.Format("%s%s", (LPCSTR)base, ".MPG");
  }
  return names;
}

// The sizes of the files matching the pattern, summed; `any` stops at the first.
ULONGLONG SumOfMatches(LPCSTR pattern, bool any) {
  ULONGLONG total = 0;
  WIN32_FIND_DATA found;
  HANDLE search = FindFirstFile(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    total += (static_cast<ULONGLONG>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    if (any) {
      total = total ? total : 1;
      break;
    }
  } while (FindNextFile(search, &found));
  FindClose(search);
  return total;
}

}  // namespace

ULONGLONG CStdSigFile::GetDVIdxSize(const char* path) {
  if (path == nullptr) return 0;
  return KvtGetFileSize(DVNamesOf(path).index);
}

ULONGLONG CStdSigFile::GetDVSize(const char* path) {
  if (path == nullptr) return 0;
  DVNames names = DVNamesOf(path);
  if (!KvtCheckFileExist(names.index)) return 0;
  if (!names.folderBased || KvtCheckFileExist(names.stream)) return KvtGetFileSize(names.stream);
  return SumOfMatches(names.avi, false);
}

int CStdSigFile::HasDV(const char* path) {
  if (path == nullptr) return 0;
  DVNames names = DVNamesOf(path);
  if (!KvtCheckFileExist(names.index)) return 0;
  if (KvtCheckFileExist(names.stream)) return 1;
  return names.folderBased && SumOfMatches(names.avi, true) != 0 ? 1 : 0;
}

CSigQuickInfo* CStdSigFile::GetFileQuickInfo(const char* path, LONG* error) {
  SetLastError(0);
  if (path == nullptr || *path == '\0') {
    ReportFailure(error, ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  CString base;
  if (!CIntStsFile::GetFileRoot(path, base)) {
    ReportFailure(error, ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  CSigQuickInfo* info = nullptr;
  CFileHeader* header = nullptr;
  CPatientInfo* patient = nullptr;
  LONG code = 0;
  try {
    info = new CSigQuickInfo;
    base.MakeUpper();
    CFile sts;
    OpenPartOrThrow(sts, base + ".STS", kStdSigFiReaderShare);
    std::vector<BYTE> bytes = ReadWholeFile(sts);
    ULONGLONG total = sts.GetLength();
    CMemFile memory(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&memory, CArchive::load, 4096);
    ReadVersion(ar);
    header = ReadTypedRecord<CFileHeader>(ar);
    patient = ReadTypedRecord<CPatientInfo>(ar);
    ar.Close();
    if (header == nullptr || patient == nullptr) AfxThrowArchiveException(CArchiveException::genericException);
    info->m_strPath = path;
    info->m_strLastName = patient->GetLastName();
    info->m_strFirstName = patient->GetFirstName();
    info->m_strPatientId1 = patient->GetPatientId1();
    info->m_strPatientId2 = patient->GetPatientId2();
    info->m_dtCreation = header->GetCreationDateTime();
    info->m_ullVideoSize = GetDVSize(path);
    info->m_ullTotalSize = total + KvtGetFileSize(path);
  } catch (CException* e) {
    code = CodeOf(e);
  } catch (const std::bad_alloc&) {
    code = ERROR_OUTOFMEMORY;
  }
  delete header;
  delete patient;
  if (code != 0) {
    delete info;
    ReportFailure(error, code);
    return nullptr;
  }
  if (error) *error = 0;
  return info;
}

// ---------------------------------------------------------------------------------------------------------

CStdSigFileCache::CStdSigFileCache(CStdSigFile* file, UINT size)
    : CCacheDWordToOb(size, RUNTIME_CLASS(CByteArray)), m_pFile(file) {}

CStdSigFileCache::~CStdSigFileCache() = default;

int CStdSigFileCache::Load(DWORD key, CObject* object) {
  return m_pFile->Load(key, static_cast<CByteArray*>(object));
}

int CStdSigFileCache::Save(DWORD key, CObject* object) {
  return m_pFile->Save(key, static_cast<CByteArray*>(object));
}

UINT CStdSigFileCache::RunLength(DWORD key, DWORD previous) { return m_pFile->ReadAheadRun(key, previous); }

UINT CStdSigFileCache::LoadRun(DWORD key, CObject* const* objects, UINT count) {
  return m_pFile->LoadRun(key, objects, count);
}
