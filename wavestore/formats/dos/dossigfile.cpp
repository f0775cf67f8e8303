/*
 * Opens, creates, reads and writes back a legacy recording. An open either converts the legacy
 * files into objects in memory or loads those objects from an earlier ".STS"; both paths leave
 * them in a CDosStsFile, which CDosSigFile reaches through DosSts, and then open the ".EEG"
 * samples. Layout, storage and begin time must be known before SetDosCoDec builds the codec,
 * because its record size fixes each file offset in Load and Save. Flush writes samples first and
 * status data second, and the write mode decides whether that data goes to the ".STS" or the
 * ".STA".
 */
#include "wavestore/formats/dos/dossigfile.h"

#include <cstring>
#include <new>

#include "bedrock/assertion.h"
#include "platform/base/archive.h"
#include "platform/base/exceptions.h"
#include "platform/base/lasterror.h"
#include "wavestore/files/foreignfile.h"
#include "wavestore/files/intstsfile.h"
#include "wavestore/files/sigcodec.h"
#include "wavestore/formats/dos/dosbytes.h"
#include "wavestore/formats/dos/doscodec.h"
#include "wavestore/formats/dos/dosconv.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/stsitm.h"

IMPLEMENT_DYNAMIC(CDosSigFile, CIntSigFile)

namespace {

constexpr char kDosSigFileUnit[] = "dossigfile";
constexpr WORD kStsVersion = 1;
constexpr int kDosSigFileArchiveBuffer = 4096;
constexpr size_t kDosSigFileTimeBytes = sizeof(CSDateTime);  // the computed record time beside a stored record

using wavestore::EegBasePath;
using wavestore::OpenFrame;

}  // namespace

// The status data of a legacy recording in memory, and its companion ".STS". The signal file decides when
// the archive is written (Flush here writes nothing), and reads it with the legacy codec.
class CDosStsFile : public wavestore::CForeignStsFile {
 public:
  using CForeignStsFile::CForeignStsFile;

  // Reads the open ".STS"; raises what the archive raises. False when the content does not describe a
  // legacy recording this handle can serve (the last error is then 11).
  bool Load() {
    // The file handle stays open between uses and the archive reads from the current position, so
    // it has to be rewound first.
    m_file.SeekToBegin();
    CArchive ar(&m_file, CArchive::load, kDosSigFileArchiveBuffer);
    const WORD version = LoadStsArchive(ar, kStsVersion, RUNTIME_CLASS(CDosCoDec), m_pFileHeader, m_pPatientInfo,
                                        m_pSigCoDec, m_pCalibration, m_pPhysicalMontage, m_nNumRecords, m_groups,
                                        *m_pStatusItems);
    ar.Close();
    // The archive can be readable and still hold values that the record arithmetic cannot use, so
    // the check comes before anything works with the loaded objects.
    if (!IsConsistent()) {
      SetLastError(ERROR_BAD_FORMAT);
      return false;
    }
    // Passes on the version found in the archive, whereas a conversion passes kStsVersion because
    // it has no archive to read one from.
    PatchStsInfo(version);
    return true;
  }

  // What every record operation relies on: all five objects, a codec of 1 to 64 channels of 64 samples in
  // 1 or 2 bytes of a known header type, as many calibrated channels and a record count not below 0.
  bool IsConsistent() const {
    const CDosCoDec* codec = static_cast<const CDosCoDec*>(m_pSigCoDec);
    if (!m_pFileHeader || !m_pPatientInfo || !codec || !m_pCalibration || !m_pPhysicalMontage) return false;
    const UINT channels = codec->GetNumChannels();
    const short storage = codec->GetStorage();
    // The channel range is tested first, so the later tests work with a bounded count of at least
    // 1. The record size must equal the product of its parts: 21 channels of 64 samples in 2 bytes
    // give 2 * 64 * 21 = 2688 bytes. The frequency must be above 0 because CDosSigFile::Load
    // divides by it.
    return channels >= 1 && channels <= dosfmt::kMaxChannels && codec->GetSamplesRecord() == dosfmt::kSamplesRecord &&
           (storage == 1 || storage == 2) && codec->GetTbqFmt() >= 0 && codec->GetTbqFmt() <= 3 &&
           codec->GetCompRecSize() == storage * dosfmt::kSamplesRecord * channels &&
           m_pCalibration->GetNumChannels() == channels && m_pCalibration->GetTrueFrequency() > 0.0 &&
           m_nNumRecords >= 0 && SamplesPerChannelAre64(*codec);
  }

  // A missing sample table fails on the first channel. With no channels the loop would not run and
  // the result would be true, but IsConsistent has ruled that count out before it calls this.
  static bool SamplesPerChannelAre64(const CDosCoDec& codec) {
    const WORD* samples = codec.GetSamplesChannel();
    for (UINT c = 0; c < codec.GetNumChannels(); ++c)
      if (samples == nullptr || samples[c] != dosfmt::kSamplesRecord) return false;
    return true;
  }

  // Writes the archive (safely, see CIntStsFile::RewriteStsFile) and clears the changed flag.
  BOOL Write() {
    // After a failed write the changed flag stays set, so the next flush does not take the
    // recording for unchanged.
    if (!WriteStsFile()) return FALSE;
    ClearChanged();
    return TRUE;
  }

  // CDosSigFile fills and detaches the object pointers directly while it converts or creates a
  // recording.
  friend class CDosSigFile;
};

// 0 is itself a valid header type, so the zero-filled copy is given -1 until Create stores the
// real header.
CDosSigFile::CDosSigFile() { m_hdrCopy.type = -1; }

CDosSigFile::~CDosSigFile() = default;

// The cast holds because each path that sets m_pStsFile in this class stores a CDosStsFile. The
// result is null until one of them has run.
CDosStsFile* CDosSigFile::DosSts() const { return static_cast<CDosStsFile*>(m_pStsFile); }

void CDosSigFile::SetHour(int hour) {
  KVT_ASSERT(hour >= 0 && hour <= 23, kDosSigFileUnit);
  m_nHour = hour;
}

// ---- Opening ----------------------------------------------------------------------------------------------

CDosSigFile* CDosSigFile::Open(LPCSTR path, BOOL readOnly, LONG* error) {
  // The path is tested for null and empty before it is used. A path equal to its own base has
  // nothing stripped from it, so it skips the ".STS" lookup and goes to the conversion, which
  // rejects names without ".EEG".
  if (path != nullptr && *path != 0 && EegBasePath(path) != CString(path).MakeUpper() &&
      FileExists(EegBasePath(path) + ".STS"))
    return OpenEegWithSts(path, readOnly, error);
  CDosSigFile* file = OpenFrame<CDosSigFile>(path, error, [] { return new CDosSigFile; },
                                [&](CDosSigFile& f) { return f.InitFromConversion(path, readOnly); });
  // A writer's ".STS" is made at once, so that the next opening reads it. Its failure leaves the handle
  // usable; the next flush tries again.
  if (file != nullptr) file->Flush();
  return file;
}

CDosSigFile* CDosSigFile::OpenEegWithSts(LPCSTR path, BOOL readOnly, LONG* error) {
  return OpenFrame<CDosSigFile>(path, error, [] { return new CDosSigFile; },
                   [&](CDosSigFile& f) { return f.InitFromSts(path, readOnly); });
}

bool CDosSigFile::InitFromConversion(LPCSTR path, BOOL readOnly) {
  CString upper(path);
  upper.MakeUpper();
  if (upper.Find(".EEG") < 0) return false;
  CDosFileConverter converter;
  CFileException openError;
  if (!converter.Create(path, &openError)) {
    // Some open failures carry no system code; the fallback makes sure that the caller still finds
    // an error other than 0.
    SetLastError(static_cast<DWORD>(openError.m_lOsError > 0 ? openError.m_lOsError : ERROR_OPEN_FAILED));
    return false;
  }
  m_bReadOnly = readOnly;
  m_nWriteMode = 0;
  m_strBasePath = converter.GetBasePath();
  m_strFileName = m_strBasePath + ".EEG";
  CDosStsFile* sts = new CDosStsFile(m_strBasePath + ".STS", readOnly);
  m_pStsFile = sts;
  // Every object is the status file's as soon as it is made.
  if (!converter.ReadFileHeader(&sts->m_pFileHeader) || !converter.ReadPtntInfo(&sts->m_pPatientInfo)) return false;
  // Storage and header type are taken over only after the header has been read; the type then
  // selects the branch below and the codec's times.
  m_nStorage = converter.GetStorage();
  m_nTbqFmt = converter.GetTypeEegFile();
  // Has to precede the status items, since ReadStsItems takes the physical montage as input.
  if (!converter.ReadMontagesCalibration(&sts->m_pPhysicalMontage, &sts->m_pCalibration)) return false;
  if (m_nTbqFmt == 1) {
    if (!converter.ReadStsItems(*sts->m_pStatusItems, sts->m_pPhysicalMontage, sts->m_groups)) return false;
    m_dtBegin = converter.GetBeginDateTime();
    m_dtEnd = converter.GetEndDateTime();
  } else {
    // Other header types get created items instead of a read index. Their begin is the creation
    // time, and m_dtEnd keeps its default.
    if (!converter.CreateStsItems(*sts->m_pStatusItems, sts->m_groups)) return false;
    m_dtBegin = converter.GetCreationDateTime();
  }
  if (!converter.ReadStages(*sts->m_pStatusItems, sts->m_groups, 1)) return false;
  sts->PatchStsInfo(kStsVersion);
  m_lCurrentRecord = 0;
  sts->m_nNumRecords = converter.GetNumRecords();
  SetDosCoDec();
  // SetDosCoDec leaves the codec null when there is no recording montage, so that case is caught
  // here. A frequency of 0 or less would spoil the record times computed in Load.
  if (sts->m_pSigCoDec == nullptr || sts->m_pCalibration->GetTrueFrequency() <= 0.0) return false;
  return OpenEeg(readOnly);
}

bool CDosSigFile::InitFromSts(LPCSTR path, BOOL readOnly) {
  m_bReadOnly = readOnly;
  m_nWriteMode = 0;
  m_strBasePath = EegBasePath(path);
  m_strFileName = m_strBasePath + ".EEG";
  CDosStsFile* sts = new CDosStsFile(m_strBasePath + ".STS", readOnly);
  m_pStsFile = sts;
  // The order matters: Load reads through the file that OpenStsFile opens. The layout and times
  // below come from the loaded codec, which Load has checked for null.
  if (!sts->OpenStsFile() || !sts->Load()) return false;
  const CDosCoDec* codec = static_cast<const CDosCoDec*>(sts->m_pSigCoDec);
  m_lCurrentRecord = 0;
  m_nStorage = codec->GetStorage();
  m_nTbqFmt = codec->GetTbqFmt();
  m_dtBegin = codec->GetDateBeg();
  m_dtEnd = codec->GetDateEnd();
  return OpenEeg(readOnly);
}

bool CDosSigFile::OpenEeg(BOOL readOnly) {
  if (!wavestore::OpenSampleFile(m_file, m_strFileName, readOnly)) return false;
  return true;
}

// Uses m_nTbqFmt, m_nStorage, m_dtBegin and m_dtEnd as they stand, so callers set them first.
// Without a recording montage it returns and leaves the present codec in place.
void CDosSigFile::SetDosCoDec() {
  CDosStsFile* sts = DosSts();
  KVT_ASSERT(m_nStorage == 1 || m_nStorage == 2, kDosSigFileUnit);
  const CPhysicalMontage* montage = sts->m_pPhysicalMontage;
  if (montage == nullptr || montage->GetNumRecordingMontages() == 0) return;
  CDosCoDec* codec = new CDosCoDec(montage->GetRecordingMontageAt(0), m_nStorage);
  const CSDateTime created = sts->m_pFileHeader->GetCreationDateTime();
  codec->SetDate(created);
  codec->SetTbqFmt(m_nTbqFmt);
  codec->SetStorage(m_nStorage);
  // Only type 1 has a begin of its own; the other types start at the creation time and get no end
  // time.
  codec->SetDateBeg(m_nTbqFmt == 1 ? m_dtBegin : created);
  if (m_nTbqFmt == 1) codec->SetDateEnd(m_dtEnd);
  // The old codec goes only once the new one is fully set up, so an exception on the way leaves
  // the status file with a valid pointer.
  delete sts->m_pSigCoDec;
  sts->m_pSigCoDec = codec;
}

// ---- Creating ---------------------------------------------------------------------------------------------

CDosSigFile* CDosSigFile::Create(LPCSTR path, CFileHeader* header, CPatientInfo* patient, CPhysicalMontage* montage,
                                 CCalibration* calibration, LONG* error) {
  const bool complete = header && patient && montage && calibration && montage->GetNumRecordingMontages() > 0;
  // An incomplete set of objects is turned into a null path and so is reported like a missing one.
  // The initializer below uses the objects without testing them again.
  const LPCSTR checked = complete ? path : nullptr;
  return OpenFrame<CDosSigFile>(checked, error, [] { return new CDosSigFile; }, [&](CDosSigFile& f) {
    HDR hdr{};
    hdr.type = -1;
    const CRecordingMontage* recording = montage->GetRecordingMontageAt(0);
    // All conversions run on a local header before any file of the recording is touched, so
    // unsuitable input leaves an existing recording of that name as it was.
    if (!CDosFileConverter::WtoDFileHeader(header, &hdr) || !CDosFileConverter::WtoDPtntInfo(patient, &hdr) ||
        !CDosFileConverter::WtoDCalibration(calibration, &hdr, recording) ||
        !CDosFileConverter::WtoDMontages(montage, &hdr) || !CDosFileConverter::WtoDSetHdrParm(&hdr))
      return false;
    f.m_strBasePath = EegBasePath(path);
    f.m_strFileName = f.m_strBasePath + ".EEG";
    f.m_nWriteMode = 1;
    // A ".STS" left by a recording of this name that was opened for writing describes other records, and
    // openings read it in place of the new header and status index. A failed removal raises, and fails the
    // create before the ".EEG" is touched.
    const CString earlierSts = f.m_strBasePath + ".STS";
    if (FileExists(earlierSts)) CFile::Remove(earlierSts);
    CFileException openError;
    if (!f.m_file.Open(f.m_strFileName,
                       CFile::modeCreate | CFile::modeReadWrite | CFile::shareDenyWrite | CFile::typeBinary,
                       &openError)) {
      SetLastError(static_cast<DWORD>(openError.m_lOsError > 0 ? openError.m_lOsError : ERROR_OPEN_FAILED));
      return false;
    }
    f.m_file.Write(hdr.bytes, sizeof hdr.bytes);
    f.m_hdrCopy = hdr;
    // These values and the begin time must be set before SetDosCoDec, which copies them into the
    // codec.
    f.m_nTbqFmt = 1;
    f.m_nStorage = 2;
    // Records read back once they left the cache carry their times from the recording's begin.
    f.m_dtBegin = header->GetCreationDateTime();
    CDosStsFile* sts = new CDosStsFile(f.m_strBasePath + ".STS", FALSE);
    f.m_pStsFile = sts;
    // From here the status file holds the caller's four objects, so each later failure has to
    // detach them again, as the handler below does.
    sts->m_pFileHeader = header;
    sts->m_pPatientInfo = patient;
    sts->m_pPhysicalMontage = montage;
    sts->m_pCalibration = calibration;
    try {
      f.SetDosCoDec();
    } catch (...) {
      // The objects stay the caller's when the create fails after all.
      sts->m_pFileHeader = nullptr;
      sts->m_pPatientInfo = nullptr;
      sts->m_pPhysicalMontage = nullptr;
      sts->m_pCalibration = nullptr;
      throw;
    }
    f.m_lCurrentRecord = 0;
    f.m_bChanged = TRUE;
    return true;
  });
}

// ---- Records ----------------------------------------------------------------------------------------------

void CDosSigFile::MoveTo(LONG record) { m_lCurrentRecord = record; }

void CDosSigFile::SetPhysicalMontage(CPhysicalMontage* montage) {
  const CPhysicalMontage* current = GetPhysicalMontage();
  // The conditions run from left to right: both montages and their counts are tested before
  // element 0 of either is used.
  KVT_ASSERT(montage != nullptr && current != nullptr && montage->GetNumRecordingMontages() > 0 &&
                 current->GetNumRecordingMontages() > 0 &&
                 montage->GetRecordingMontageAt(0)->GetNumChannels() ==
                     current->GetRecordingMontageAt(0)->GetNumChannels(),
             kDosSigFileUnit);
  CIntSigFile::SetPhysicalMontage(montage);
}

LONGLONG CDosSigFile::GetFileSize() {
  // Widened before multiplying, so long recordings do not overflow 32 bits. Without a codec the
  // size is 0.
  return static_cast<LONGLONG>(GetNumRecords()) * (GetSigCoDec() ? GetSigCoDec()->GetCompRecSize() : 0);
}

// Fills the buffer in the form the codec decodes. A record past the end returns 0 without raising
// the I/O error, while an unknown header type or a failed read sets it. Exceptions do not leave
// the method.
int CDosSigFile::Load(DWORD record, CByteArray* bytes) {
  const CSigCoDec* codec = GetSigCoDec();
  if (codec == nullptr || record >= static_cast<DWORD>(GetNumRecords())) return 0;
  const UINT size = codec->GetCompRecSize();
  const ULONGLONG header = dosfmt::HeaderSize(m_nTbqFmt);
  const bool timed = m_nTbqFmt == 0 || m_nTbqFmt == 2 || m_nTbqFmt == 3;
  if (!timed && m_nTbqFmt != 1) {
    SetIOError();
    return 0;
  }
  try {
    bytes->SetSize(timed ? size + kDosSigFileTimeBytes : size);
    BYTE* data = bytes->GetData();
    // For type 0 the time comes first and the samples follow it; for types 2 and 3 the time
    // follows the samples. With a record of 2688 bytes and an 8-byte time, the time sits at offset
    // 0 or at 2688.
    BYTE* stored = m_nTbqFmt == 0 ? data + kDosSigFileTimeBytes : data;
    if (timed) {
      // The time is computed from the record number, not read from the file: at 200 Hz, record 10
      // starts 10 * 64 / 200 = 3.2 seconds after the begin. The cast to double keeps the fraction.
      const CSDateTime time =
          m_dtBegin + CSTimeSpan(static_cast<double>(record) * dosfmt::kSamplesRecord / GetTrueFrequency());
      memcpy(m_nTbqFmt == 0 ? data : data + size, &time, kDosSigFileTimeBytes);
    }
    // Only stored bytes count in the offset, not the added time. The product is formed in 64 bits,
    // since record and size are both 32-bit values.
    m_file.Seek(static_cast<LONGLONG>(header + static_cast<ULONGLONG>(record) * size), CFile::begin);
    // A short read counts as a failure, so a truncated file does not deliver a partly filled
    // record.
    if (m_file.Read(stored, size) != size) {
      SetIOError();
      return 0;
    }
  } catch (CException* e) {
    e->Delete();
    SetIOError();
    return 0;
  }
  return 1;
}

int CDosSigFile::Save(DWORD record, CByteArray* bytes) {
  const CSigCoDec* codec = GetSigCoDec();
  const UINT size = codec ? codec->GetCompRecSize() : 0;
  // A size of 0 means there is no codec; a buffer shorter than one record is refused before the
  // write could read past its end.
  if (size == 0 || static_cast<UINT>(bytes->GetSize()) < size) {
    SetIOError();
    return 0;
  }
  try {
    const ULONGLONG at = dosfmt::HeaderSize(1) + static_cast<ULONGLONG>(record) * size;
    // After one record is written the file already stands at the next, so consecutive records need
    // no seek.
    if (m_file.GetPosition() != at) m_file.Seek(static_cast<LONGLONG>(at), CFile::begin);
    m_file.Write(bytes->GetData(), size);
  } catch (CException* e) {
    e->Delete();
    SetIOError();
    return 0;
  }
  return 1;
}

// ---- Write-back -------------------------------------------------------------------------------------------

int CDosSigFile::Flush() {
  if (IsReadOnly()) return 1;
  CDosStsFile* sts = DosSts();
  // A freshly converted recording has no open ".STS" yet, so it passes this test and gets written
  // even though nothing has changed.
  if (m_nWriteMode == 0 && sts->IsStsFileOpen() && !IsChanged()) return 1;
  int recordsSaved = 0;
  try {
    // Samples go out before the status data, and a failure here ends the flush, so the status data
    // is not written after records that could not be saved.
    recordsSaved = m_pCache->Flush();
    if (m_file.IsOpen()) m_file.Flush();
  } catch (CException* e) {
    e->Delete();
    SetIOError();
    return 0;
  }
  if (!recordsSaved) return 0;
  if (m_nWriteMode == 1) {
    if (!m_bStaWritten) {
      if (!WriteStatusIndex()) return 0;
      // Set only after success, so a failed index is tried again, while later flushes do not write
      // it a second time.
      m_bStaWritten = TRUE;
    }
    ClearChanged();
    return 1;
  }
  // The codec carries the begin and end times into the archive.
  if (!sts->Write()) return 0;
  ClearChanged();
  return 1;
}
