/*
 * Stores a series of time-stamped spectra as a pair of files with one base name: ".SPH" for the
 * header and ".SPC" for records of one fixed size. Creating or opening a pair settles the montage,
 * and the channel count, values per channel and record size all follow from it. Records are then
 * read and appended at a current position through a cache, which calls back into the file object
 * to load and save them. Discontinuities, annotations and the record count stay in memory until
 * Close writes the header, so an object dropped without Close leaves the header on disk as it was.
 * The static operations work on paths alone and treat a folder-based storage as one unit.
 */
#include "wavestore/files/csafile.h"

#include <cmath>
#include <new>
#include <string>

#include "bedrock/assertion.h"
#include "bedrock/worktools/folders.h"
#include "commons/extdirw.h"
#include "platform/base/archive.h"
#include "platform/base/filesystem.h"
#include "platform/base/replacefile.h"
#include "wavestore/files/filecopy.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

IMPLEMENT_DYNAMIC(CCsaFileCache, CCacheDWordToOb)
IMPLEMENT_DYNAMIC(CCsaFile, CObject)

namespace {

constexpr const char* kCsaFileUnit = "Csafile";
// A writer lets others read but not write, and a reader denies nothing, so readers can open a pair
// that a writer has reopened. A pair still being created is held exclusively instead.
constexpr UINT kWriterShare = CFile::modeReadWrite | CFile::shareDenyWrite;
constexpr UINT kReaderShare = CFile::modeRead | CFile::shareDenyNone;
constexpr UINT kHeaderBuffer = 4096;

// CFile::Open reports failure by its result. Raising it here lets the steps run under Guarded
// simply stop at the first file that does not open.
void OpenOrThrow(CFile& file, LPCSTR path, UINT flags) {
  CFileException error;
  if (!file.Open(path, flags, &error)) AfxThrowFileException(error.m_cause, error.m_lOsError, path);
}

// The pair of a path: the upper-cased path without extension; FALSE unless the extension is ".SPC".
BOOL PairBase(LPCSTR path, CString& base) {
  if (path == nullptr || *path == '\0') return FALSE;
  // Upper-casing first makes the extension test ignore case and gives both files of the pair the
  // same spelling: "c:\data\night.spc" yields the base "C:\DATA\NIGHT".
  CString upper(path);
  upper.MakeUpper();
  char ext[MAX_PATH];
  char root[MAX_PATH];
  if (!ExtractExt(upper, ext, sizeof ext) || CString(ext) != ".SPC") return FALSE;
  if (!ExtractDriveDirFName(upper, root, sizeof root)) return FALSE;
  base = root;
  return TRUE;
}

// The storage folder of a folder-based path (volume folder and the folder's name, or else the folder the
// path names); FALSE for a path that is not folder-based.
BOOL StorageFolder(LPCSTR path, CString& folder) {
  char name[MAX_PATH];
  if (!IsFolderBasedStorage(path, name, sizeof name)) return FALSE;
  char buffer[MAX_PATH];
  if (LPCSTR volume = ExtractDriveVolDir(path, buffer, sizeof buffer)) {
    folder = CString(volume) + name;
  } else {
    if (!ExtractDriveDir(path, buffer, sizeof buffer)) return FALSE;
    folder = buffer;
    // Callers append a backslash and a file name, and Copy compares two folders as text, so the
    // closing backslash must go.
    folder.TrimRight("\\");
  }
  return !folder.IsEmpty();
}

// The base name (file name without extension) of a path.
CString BaseName(LPCSTR path) {
  char name[MAX_PATH];
  return ExtractFName(path, name, sizeof name) ? CString(name) : CString();
}

// Keeps, visiting from the last entry to the first, the first whose name equals `name` ignoring case, and
// deletes every other entry; the index of the kept one or -1.
template <class GetName, class DeleteAt>
int Thin(UINT count, LPCSTR name, GetName getName, DeleteAt deleteAt) {
  // Going downwards, a deletion never moves an entry still to be visited, but it does shift the
  // kept one, which lies above. For A, B, A, C and the name "a": C is deleted, index 2 is kept,
  // deleting B makes it 1, and deleting the first A makes it 0. Of several equal names the last
  // one therefore survives.
  int kept = -1;
  for (UINT i = count; i-- > 0;) {
    if (kept < 0 && CString(getName(i)).CompareNoCase(name) == 0) {
      kept = static_cast<int>(i);
      continue;
    }
    deleteAt(i);
    if (kept > 0) --kept;
  }
  return kept;
}

// Deletes, from the last to the first, every channel whose label none of the labels equals.
template <class MONTAGE>
void KeepLabels(MONTAGE& montage, const std::vector<CString>& labels) {
  // Every channel bearing a wanted label stays, so a montage with duplicate labels can keep more
  // channels than were chosen. The order in which the labels were given plays no part.
  for (UINT c = montage.GetNumChannels(); c-- > 0;) {
    CString label = montage.GetLabel(c);
    bool wanted = false;
    for (const CString& l : labels) wanted = wanted || label.CompareNoCase(l) == 0;
    if (!wanted) montage.DeleteChannel(c);
  }
}

// A copy of the physical montage owning `logical`, reduced to that montage and the labels of the chosen
// channels; null after a report when a thinning finds no match or nothing is left.
CPhysicalMontage* ReduceMontage(const CLogicalMontage* logical, UINT n, const UINT* channels) {
  const CRecordingMontage* recording = logical->GetRecordingMontage();
  if (recording == nullptr || recording->GetPhysicalMontage() == nullptr) {
    KVT_ASSERT(FALSE, kCsaFileUnit);
    return nullptr;
  }
  std::vector<CString> labels;
  // The choice is carried over by label, because the channels are deleted from a copy of the
  // montage. An index out of range is reported and skipped; the call fails only if no channel is
  // left in the end.
  for (UINT i = 0; i < n; ++i) {
    KVT_ASSERT(channels[i] < logical->GetNumChannels(), kCsaFileUnit);
    if (channels[i] < logical->GetNumChannels()) labels.emplace_back(logical->GetLabel(channels[i]));
  }
  // The thinning deletes montages and channels, so it must work on a copy; the caller's physical
  // montage stays as it is.
  auto copy = std::make_unique<CPhysicalMontage>();
  *copy = *recording->GetPhysicalMontage();
  int r = Thin(
      copy->GetNumRecordingMontages(), recording->GetMontageName(),
      [&](UINT i) { return copy->GetRecordingMontageAt(static_cast<int>(i))->GetMontageName(); },
      [&](UINT i) { copy->DeleteRecordingMontageAt(static_cast<int>(i)); });
  KVT_ASSERT(r >= 0 && copy->GetNumRecordingMontages() == 1, kCsaFileUnit);
  if (r < 0 || copy->GetNumRecordingMontages() != 1) return nullptr;
  CRecordingMontage* kept = copy->GetRecordingMontageAt(0);
  UINT left = 0;
  // When the chosen montage is the recording montage itself, all its reformatted montages must go,
  // because SetUpLayout takes the first reformatted montage whenever there is one.
  if (logical == recording) {
    while (kept->GetNumReformatedMontages() > 0) kept->DeleteReformatedMontageAt(0);
    KeepLabels(*kept, labels);
    left = kept->GetNumChannels();
  } else {
    int f = Thin(
        kept->GetNumReformatedMontages(), logical->GetMontageName(),
        [&](UINT i) { return kept->GetReformatedMontageAt(static_cast<int>(i))->GetMontageName(); },
        [&](UINT i) { kept->DeleteReformatedMontageAt(static_cast<int>(i)); });
    KVT_ASSERT(f >= 0 && kept->GetNumReformatedMontages() == 1, kCsaFileUnit);
    if (f < 0 || kept->GetNumReformatedMontages() != 1) return nullptr;
    // Only the reformatted montage is reduced to the chosen labels; the recording montage above it
    // keeps all its channels.
    CReformatedMontage* reformated = kept->GetReformatedMontageAt(0);
    KeepLabels(*reformated, labels);
    left = reformated->GetNumChannels();
  }
  KVT_ASSERT(left > 0, kCsaFileUnit);
  return left > 0 ? copy.release() : nullptr;
}

// Runs the step; false when it fails or raises a file, archive or memory error (which ends there).
template <class Step>
bool Guarded(Step&& step) {
  // A step can fail by returning false or by raising, and callers see the same false, so their
  // clean-up has one path. MFC exceptions are caught by pointer and must be released with Delete.
  // Exceptions of other types pass through.
  try {
    return step();
  } catch (CException* e) {
    e->Delete();
  } catch (const std::bad_alloc&) {
  }
  return false;
}

// The text of GetAnnotationAt, one per thread.
thread_local CString t_annotation;

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The record cache

CCsaFileCache::CCsaFileCache(CCsaFile* file, UINT size)
    : CCacheDWordToOb(size, RUNTIME_CLASS(CSpecRec)), m_pFile(file) {}

// The casts hold because the cache is built with the runtime class of CSpecRec. The cache keeps a
// plain pointer to the file object that owns it, so it must not outlive that object.
int CCsaFileCache::Load(DWORD key, CObject* object) { return m_pFile->Load(key, static_cast<CSpecRec*>(object)); }

int CCsaFileCache::Save(DWORD key, CObject* object) { return m_pFile->Save(key, static_cast<CSpecRec*>(object)); }

// ---------------------------------------------------------------------------------------------------------
// Creating, opening and closing

CCsaFile::CCsaFile() = default;

CCsaFile::~CCsaFile() { CloseFiles(); }

// Abort closes a handle without raising and does nothing on a file that was never opened, so this
// also suits an object whose creation failed half-way. It flushes no cached record; that is the
// work of Close.
void CCsaFile::CloseFiles() {
  m_headerFile.Abort();
  m_recordFile.Abort();
}

// Needs the montage and the FFT epoch to be set already, and serves both Create and ReadHeader. A
// missing montage is refused here, which is how a null result of ReduceMontage ends a creation.
BOOL CCsaFile::SetUpLayout() {
  if (!m_pMontage || m_pMontage->GetNumRecordingMontages() == 0) return FALSE;
  CRecordingMontage* recording = m_pMontage->GetRecordingMontageAt(0);
  m_pLogical = recording->GetNumReformatedMontages() > 0
                   ? static_cast<const CLogicalMontage*>(recording->GetReformatedMontageAt(0))
                   : recording;
  const UINT n = m_pLogical->GetNumChannels();
  // The negated comparison also refuses a NaN epoch, which "epoch <= 0" would let through. The
  // epoch may come from a header on disk, so it is checked here and not only in Create.
  if (n == 0 || n > kMaxChannels || !(m_fFftEpoch > 0) || !std::isfinite(m_fFftEpoch)) return FALSE;
  m_counts.assign(n, 0);
  for (UINT c = 0; c < n; ++c) {
    // Half the sampling frequency divided by the step of 1 / epoch, rounded to nearest by adding
    // 0.5 and truncating. At 200 Hz with an epoch of 2, 100 * 2 + 0.5 = 200.5 gives 200 values,
    // 0.5 Hz apart. Counts are kept as WORD, hence the limit before the cast.
    double count = m_pLogical->GetFrequency(c) / 2.0 * m_fFftEpoch + 0.5;
    if (count >= 65536.0) return FALSE;
    m_counts[c] = static_cast<WORD>(count);
  }
  if (!m_layout.Create(1.0f / m_fFftEpoch, n, m_counts.data())) return FALSE;
  // Eight bytes for the time as a double, then four for each value of all channels: 400 values in
  // total make a record of 1608 bytes. Load and Save find a record by multiplying with this size,
  // so it must not change while the file is open.
  m_dwRecordSize = 8 + 4 * m_layout.GetTotalValues();
  return TRUE;
}

// Returns a new object that the caller ends with Close, or null after removing what this call
// made. The header file stays empty until Close, so the pair cannot be opened before then.
CCsaFile* CCsaFile::Create(LPCSTR path, LPCSTR sigFilePath, LPCSTR sigFileId, const CPatientInfo& patient,
                           float fftEpoch, UINT preprocessing, UINT tapering, UINT overlap, float csaEpoch,
                           float restartInterval, const CLogicalMontage* montage, UINT n, const UINT* channels) {
  KVT_ASSERT(overlap < 100, kCsaFileUnit);
  KVT_ASSERT(fftEpoch > 0 && fftEpoch <= csaEpoch, kCsaFileUnit);
  KVT_ASSERT(restartInterval > 0, kCsaFileUnit);
  KVT_ASSERT(n >= 1 && n <= kMaxChannels && channels != nullptr && montage != nullptr, kCsaFileUnit);
  if (n < 1 || n > kMaxChannels || channels == nullptr || montage == nullptr || !(fftEpoch > 0)) return nullptr;

  // Set only when the folder did not exist before, so that a failure never removes a folder that
  // was already there.
  CString made;  // the storage folder when this call made it
  CString folder;
  if (path != nullptr && StorageFolder(path, folder) && !IsPathExist(folder)) {
    if (!CreateDirectory(folder, nullptr)) return nullptr;
    made = folder;
  }
  CString base;
  if (!PairBase(path, base)) {
    if (!made.IsEmpty()) RemoveDirectory(made);
    return nullptr;
  }
  CCsaFile* file = nullptr;
  CString madeHeader, madeRecords;
  const bool ok = Guarded([&] {
    file = new CCsaFile;
    file->m_strHeaderPath = base + ".SPH";
    // An existing pair of the same name is emptied by modeCreate.
    const UINT flags = CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive;
    OpenOrThrow(file->m_headerFile, file->m_strHeaderPath, flags);
    // Noted only after the open has succeeded, so the clean-up does not delete a file that this
    // call could not open, such as one in use elsewhere.
    madeHeader = file->m_strHeaderPath;
    OpenOrThrow(file->m_recordFile, base + ".SPC", flags);
    madeRecords = base + ".SPC";
    char name[MAX_PATH] = {};
    char ext[MAX_PATH] = {};
    if (sigFilePath != nullptr && ExtractLogicalFName(sigFilePath, name, sizeof name))
      ExtractExt(sigFilePath, ext, sizeof ext);
    file->m_strSigFileName = CString(name) + ext;
    file->m_strSigFileId = sigFileId != nullptr ? sigFileId : "";
    file->m_patient = patient;
    file->m_fFftEpoch = fftEpoch;
    file->m_nPreprocessing = static_cast<WORD>(preprocessing);
    file->m_nTapering = static_cast<WORD>(tapering);
    file->m_nOverlap = static_cast<WORD>(overlap);
    file->m_fCsaEpoch = csaEpoch;
    file->m_fRestartInterval = restartInterval;
    file->m_pMontage.reset(ReduceMontage(montage, n, channels));
    file->m_discontinuities.reserve(10);
    if (!file->SetUpLayout()) return false;
    file->m_pCache = std::make_unique<CCsaFileCache>(file, kCacheSize);
    return true;
  });
  if (ok) return file;
  // The object must go first: it holds both files open exclusively, and they could not be deleted
  // meanwhile. The folder comes last because RemoveDirectory takes only an empty one.
  delete file;
  if (!madeHeader.IsEmpty()) DeleteFile(madeHeader);
  if (!madeRecords.IsEmpty()) DeleteFile(madeRecords);
  if (!made.IsEmpty()) RemoveDirectory(made);
  return nullptr;
}

// Returns null when either file cannot be opened, the header cannot be read or the record file is
// too short. A record file longer than the header's count is accepted: the surplus is not counted,
// and later appends overwrite it.
CCsaFile* CCsaFile::Open(LPCSTR path, BOOL readOnly) {
  CString base;
  if (!PairBase(path, base)) return nullptr;
  CCsaFile* file = nullptr;
  const bool ok = Guarded([&] {
    file = new CCsaFile;
    file->m_bReadOnly = readOnly ? TRUE : FALSE;
    file->m_strHeaderPath = base + ".SPH";
    const UINT flags = readOnly ? kReaderShare : kWriterShare;
    OpenOrThrow(file->m_headerFile, file->m_strHeaderPath, flags);
    OpenOrThrow(file->m_recordFile, base + ".SPC", flags);
    CArchive ar(&file->m_headerFile, CArchive::load, kHeaderBuffer);
    file->ReadHeader(ar);
    ar.Close();
    // Every record the header counts must be in the record file.
    if (ULONGLONG(file->m_dwNumRecords) * file->m_dwRecordSize > file->m_recordFile.GetLength()) return false;
    file->m_pCache = std::make_unique<CCsaFileCache>(file, kCacheSize);
    return true;
  });
  if (ok) return file;
  delete file;
  return nullptr;
}

// Reads the fields in exactly the order in which WriteHeader stores them; the archive carries no
// field names, so a change to one needs the same change in the other. Failures are raised and end
// in the Guarded step of Open.
void CCsaFile::ReadHeader(CArchive& ar) {
  WORD version = 0;
  ar >> version;
  if (version < 1) AfxThrowArchiveException(CArchiveException::badSchema);
  ar >> m_strSigFileName >> m_strSigFileId;
  m_patient.Serialize(ar);
  ar >> m_fFftEpoch >> m_nPreprocessing >> m_nTapering >> m_nOverlap >> m_fCsaEpoch >> m_fRestartInterval;
  m_pMontage.reset(static_cast<CPhysicalMontage*>(ar.ReadObject(RUNTIME_CLASS(CPhysicalMontage))));
  // Must follow the epoch and the montage, from which it computes the record size. Open needs that
  // size right after this method to check the length of the record file.
  if (!SetUpLayout()) AfxThrowArchiveException(CArchiveException::genericException);
  // ReadCount refuses a count beyond the bytes left; each entry is checked again by the reads themselves.
  DWORD_PTR count = ar.ReadCount();
  m_discontinuities.clear();
  for (DWORD_PTR i = 0; i < count; ++i) {
    DWORD record;
    ar >> record;
    m_discontinuities.push_back(record);
  }
  m_annotations.RemoveAll();
  m_annotations.Serialize(ar);
  ar >> m_dwNumRecords;
}

// Stores the reduced montage but neither the value counts nor the record size, which ReadHeader
// derives again. A different rounding in SetUpLayout would therefore misread the records of
// existing files.
void CCsaFile::WriteHeader(CArchive& ar) {
  ar << kVersion << m_strSigFileName << m_strSigFileId;
  m_patient.Serialize(ar);
  ar << m_fFftEpoch << m_nPreprocessing << m_nTapering << m_nOverlap << m_fCsaEpoch << m_fRestartInterval;
  ar.WriteObject(m_pMontage.get());
  ar.WriteCount(m_discontinuities.size());
  for (DWORD record : m_discontinuities) ar << record;
  m_annotations.Serialize(ar);
  ar << m_dwNumRecords;
}

// Ends the object: the caller must not use the pointer afterwards, even when the header could not
// be written. The one exception is a failed cache flush, which returns FALSE with the object still
// alive, so that Close can be tried again.
BOOL CCsaFile::Close() {
  if (m_bReadOnly) {
    delete this;
    return TRUE;
  }
  // The records go out before the header that counts them, so a failure here cannot leave a header
  // that promises records missing from the file.
  if (!m_pCache->Flush()) return FALSE;
  // The new header goes to a new file renamed over the old one: a failure keeps the previous header.
  const bool written = Guarded([&] {
    platform::FileReplacement replacement;
    if (!replacement.Open(m_strHeaderPath, kWriterShare)) return false;
    CArchive ar(&replacement.File(), CArchive::store, kHeaderBuffer);
    WriteHeader(ar);
    ar.Close();
    if (!replacement.Commit(&m_headerFile)) return false;
    replacement.File().Abort();  // the replaced header
    // Close raises on failure where the destructor's Abort stays silent, so an error in closing
    // the records still turns the result to FALSE.
    m_recordFile.Close();
    return true;
  });
  delete this;
  return written ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------------------------------------
// Header and channels

void CCsaFile::SetPatientInfo(const CPatientInfo& patient) {
  // Only memory changes here; the new data reach the disk with the header that Close writes.
  KVT_ASSERT(!m_bReadOnly, kCsaFileUnit);
  if (m_bReadOnly) return;
  m_patient = patient;
  m_bChanged = TRUE;
}

// Channels are numbered within the reduced montage, not within the one given to Create: after
// choosing channels 2 and 5 with distinct labels, the valid indexes are 0 and 1. As in the getters
// below, an index out of range is reported and gives a neutral value.
LPCSTR CCsaFile::GetChannelLabel(UINT channel) const {
  KVT_ASSERT(channel < GetNumChannels(), kCsaFileUnit);
  return channel < GetNumChannels() ? m_pLogical->GetLabel(channel) : "";
}

float CCsaFile::GetChannelSourceFreq(UINT channel) const {
  KVT_ASSERT(channel < GetNumChannels(), kCsaFileUnit);
  return channel < GetNumChannels() ? static_cast<float>(m_pLogical->GetFrequency(channel)) : 0.0f;
}

UINT CCsaFile::GetChannelUnit(UINT channel) const {
  KVT_ASSERT(channel < GetNumChannels(), kCsaFileUnit);
  return channel < GetNumChannels() ? m_pLogical->GetUnit(channel) : 0;
}

UINT CCsaFile::GetChannelType(UINT channel) const {
  KVT_ASSERT(channel < GetNumChannels(), kCsaFileUnit);
  return channel < GetNumChannels() ? m_pLogical->GetType(channel) : 0;
}

// Half the sampling frequency, the highest one a sampled signal can represent: 100 for a channel
// sampled at 200 Hz.
float CCsaFile::GetChannelMaxFreq(UINT channel) const { return GetChannelSourceFreq(channel) / 2; }

UINT CCsaFile::GetChannelNumFreq(UINT channel) const {
  KVT_ASSERT(channel < GetNumChannels(), kCsaFileUnit);
  return channel < GetNumChannels() ? m_counts[channel] : 0;
}

float CCsaFile::GetMaxFreq() const {
  float highest = 0;
  for (UINT c = 0; c < GetNumChannels(); ++c) highest = std::fmax(highest, GetChannelSourceFreq(c));
  return highest / 2;
}

// ---------------------------------------------------------------------------------------------------------
// Records

void CCsaFile::MoveNext() {
  KVT_ASSERT(m_dwCurrent < m_dwNumRecords, kCsaFileUnit);
  if (m_dwCurrent < m_dwNumRecords) ++m_dwCurrent;
}

void CCsaFile::MovePrev() {
  KVT_ASSERT(m_dwCurrent > 0, kCsaFileUnit);
  if (m_dwCurrent > 0) --m_dwCurrent;
}

// The position may equal the record count. That place just past the last record cannot be read,
// but it is the only one where Write accepts a record.
void CCsaFile::MoveTo(DWORD record) {
  KVT_ASSERT(record <= m_dwNumRecords, kCsaFileUnit);
  if (record <= m_dwNumRecords) m_dwCurrent = record;
}

// The record returned belongs to the cache, so Read and Write copy it or finish with it before the
// next look-up. Null means that the cache could not supply the record, for example because Load
// failed.
CSpecRec* CCsaFile::LookUp(DWORD record, BOOL forWrite) {
  CObject* object = nullptr;
  if (!m_pCache->LookUp(record, object, forWrite)) return nullptr;
  return static_cast<CSpecRec*>(object);
}

// Leaves the position where it is; the caller moves on with MoveNext.
BOOL CCsaFile::Read(CSpecRec& rec) {
  KVT_ASSERT(m_dwCurrent < m_dwNumRecords, kCsaFileUnit);
  if (m_dwCurrent >= m_dwNumRecords) return FALSE;
  CSpecRec* cached = LookUp(m_dwCurrent, FALSE);
  if (cached == nullptr) return FALSE;
  rec = *cached;
  return TRUE;
}

// Appends only. The record count goes up but the position stays on the record just written: after
// writing at position 4 the count is 5, and the next Write is refused until MoveNext has brought
// the position to 5.
BOOL CCsaFile::Write(const CSpecRec& rec) {
  KVT_ASSERT(!m_bReadOnly && m_dwCurrent == m_dwNumRecords, kCsaFileUnit);
  KVT_ASSERT(rec.IsCompatible(m_layout), kCsaFileUnit);
  if (m_bReadOnly || m_dwCurrent != m_dwNumRecords || !rec.IsCompatible(m_layout)) return FALSE;
  if (m_dwCurrent > 0) {
    CSpecRec* previous = LookUp(m_dwCurrent - 1, FALSE);
    if (previous == nullptr) return FALSE;
    double gap = rec.GetTime().GetValue() - previous->GetTime().GetValue();
    // The record after the gap is the one marked. With a restart interval of 10, a distance of 15
    // or more from the previous record marks it, while 14.9 does not. The first record has no
    // predecessor and is not marked.
    if (gap >= 1.5 * m_fRestartInterval) m_discontinuities.push_back(m_dwCurrent);
  }
  CSpecRec* entry = LookUp(m_dwCurrent, TRUE);
  if (entry == nullptr) return FALSE;
  *entry = rec;
  // Raised last, so that a failed look-up leaves the count as it was.
  ++m_dwNumRecords;
  return TRUE;
}

// The caller owns the record and deletes it. Copying the layout gives it the shape that Write
// tests for.
CSpecRec* CCsaFile::CreateCompatibleSpecRec() const {
  auto* rec = new CSpecRec;
  *rec = m_layout;
  return rec;
}

// Called by the cache for a record it does not hold; 0 tells it that the load failed. File
// exceptions end here and become that 0.
int CCsaFile::Load(DWORD record, CSpecRec* rec) {
  KVT_ASSERT(record < m_dwNumRecords, kCsaFileUnit);
  if (record >= m_dwNumRecords) return 0;
  try {
    // Gives a cache object of another shape room for all the values before they are read straight
    // into its buffer.
    if (!rec->IsCompatible(m_layout)) *rec = m_layout;
    // Computed in 64 bits, as the product can exceed 32. With records of 1608 bytes, record 3
    // starts at 4824. Reading in sequence finds the file already there and saves the seek.
    const ULONGLONG position = ULONGLONG(record) * m_dwRecordSize;
    if (m_recordFile.GetPosition() != position) m_recordFile.Seek(static_cast<LONGLONG>(position), CFile::begin);
    double time = 0;
    const UINT valueBytes = m_dwRecordSize - 8;
    if (m_recordFile.Read(&time, 8) != 8 || m_recordFile.Read(rec->GetValues(), valueBytes) != valueBytes) return 0;
    CSDateTime when;
    when.SetValue(time);
    rec->SetTime(when);
  } catch (CException* e) {
    e->Delete();
    return 0;
  }
  return 1;
}

int CCsaFile::Save(DWORD record, CSpecRec* rec) {
  // Unlike in Load, a number equal to the count is allowed, because Write obtains the cache entry
  // of a new record before it raises the count.
  KVT_ASSERT(record <= m_dwNumRecords && rec->IsCompatible(m_layout), kCsaFileUnit);
  if (record > m_dwNumRecords || !rec->IsCompatible(m_layout)) return 0;
  try {
    const ULONGLONG position = ULONGLONG(record) * m_dwRecordSize;
    if (m_recordFile.GetPosition() != position) m_recordFile.Seek(static_cast<LONGLONG>(position), CFile::begin);
    // Time first and then the values, the order that Load expects.
    double time = rec->GetTime().GetValue();
    m_recordFile.Write(&time, 8);
    m_recordFile.Write(rec->GetValues(), m_dwRecordSize - 8);
  } catch (CException* e) {
    e->Delete();
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Discontinuities and annotations

BOOL CCsaFile::IsDiscontinuityAt(DWORD record) const {
  KVT_ASSERT(record < m_dwNumRecords, kCsaFileUnit);
  for (DWORD d : m_discontinuities)
    if (d == record) return TRUE;
  return FALSE;
}

// Gives the number of the first record after a gap. The 0 for a bad index cannot be taken for a
// mark set by Write, which never marks record 0.
DWORD CCsaFile::GetDiscontinuityAt(UINT index) const {
  KVT_ASSERT(index < m_discontinuities.size(), kCsaFileUnit);
  return index < m_discontinuities.size() ? m_discontinuities[index] : 0;
}

void CCsaFile::AddAnnotationAt(DWORD record, LPCSTR text) {
  KVT_ASSERT(!m_bReadOnly && record < m_dwNumRecords, kCsaFileUnit);
  if (m_bReadOnly || record >= m_dwNumRecords) return;
  // A record has one text, and further ones are joined to it: "noise" followed by "movement" gives
  // "noise, movement".
  CString* entry = m_annotations[record];
  if (entry->IsEmpty())
    *entry = text;
  else
    *entry += CString(", ") + text;
}

BOOL CCsaFile::DeleteAnnotationAt(DWORD record) { return m_annotations.RemoveKey(record); }

BOOL CCsaFile::IsAnnotationAt(DWORD record) const {
  CString text;
  return m_annotations.Lookup(record, text);
}

// The pointer leads into a buffer shared by all files on this thread, so the next call replaces
// the text; a caller that needs it longer must copy it. Without an annotation the buffer is
// emptied, or the previous answer would come back.
LPCSTR CCsaFile::GetAnnotationAt(DWORD record) const {
  KVT_ASSERT(record < m_dwNumRecords, kCsaFileUnit);
  if (!m_annotations.Lookup(record, t_annotation)) t_annotation.Empty();
  return t_annotation;
}

void CCsaFile::GetPairAnnotRecIxAt(UINT index, DWORD& record, CString& text) const {
  KVT_ASSERT(index < GetNumPairsAnnotRecIx(), kCsaFileUnit);
  record = 0;
  text.Empty();
  // The index counts in the map's own order, which need not be the order of the records, and the
  // walk starts afresh at each call. An index holds only while no annotation is added or deleted.
  POSITION position = m_annotations.GetStartPosition();
  for (UINT i = 0; position != nullptr; ++i) {
    m_annotations.GetNextAssoc(position, record, text);
    if (i == index) return;
  }
  // The walk has overwritten both results with the last pair it passed, so they are cleared again
  // when the index was too high.
  record = 0;
  text.Empty();
}

// ---------------------------------------------------------------------------------------------------------
// Copying, renaming and deleting pairs

namespace {

// What a folder copy wrote, so that a failure removes only that.
struct FolderCopy {
  CProgressInfo* progress = nullptr;
  std::vector<CString> written;
};
// CopyOneFile is a plain function called by CopyDirTree and reaches the state of the current copy
// through this pointer. It is set only while Copy runs CopyDirTree on this thread.
thread_local FolderCopy* t_folderCopy = nullptr;

int CopyOneFile(const char* source, const char* target, int, int) {
  // Noted before the copy starts, so that a file left half-written by a failure is removed as
  // well.
  t_folderCopy->written.emplace_back(target);
  return KvtCopyFile(source, target, t_folderCopy->progress, FALSE);
}

// The folder holding a path, without its closing backslash.
CString FolderOf(LPCSTR path) {
  char folder[MAX_PATH];
  CString result = ExtractDriveDir(path, folder, sizeof folder) ? folder : "";
  result.TrimRight("\\");
  return result;
}

// Removes the files and then every folder between them and `top` (exclusive) that is left empty.
void RemoveWritten(const std::vector<CString>& files, const CString& top) {
  // The files must go first, since RemoveDirectory succeeds only on an empty folder. For
  // "D:\S\A\B\X.SPC" with the top "D:\S", the second loop tries "D:\S\A\B" and then "D:\S\A", and
  // stops at the top or at the first folder that still holds something.
  for (const CString& file : files) DeleteFile(file);
  for (const CString& file : files)
    for (CString folder = FolderOf(file); folder.GetLength() > top.GetLength() && RemoveDirectory(folder);)
      folder = FolderOf(folder);
}

}  // namespace

// The source decides the way: a folder-based one is copied as a whole folder and needs a
// folder-based destination, while a plain pair is copied into the folder-based storage built from
// the destination path.
BOOL CCsaFile::Copy(LPCSTR source, LPCSTR destination, CProgressInfo* progress) {
  CString sourceBase, destBase;
  if (!PairBase(source, sourceBase) || !PairBase(destination, destBase)) return FALSE;
  CString sourceFolder, destFolder;
  if (StorageFolder(source, sourceFolder)) {
    // A folder copied into itself would copy each file onto itself, and a failure would then remove them.
    if (!StorageFolder(destination, destFolder) || destFolder.CompareNoCase(sourceFolder) == 0) return FALSE;
    // Must be asked before the copy, which may make the folder. On failure, a folder that was
    // there loses only the files written by this call, while a new one is removed whole.
    const bool existed = IsPathExist(destFolder) != 0;
    FolderCopy copy{progress, {}};
    t_folderCopy = &copy;
    int copied = CopyDirTree(sourceFolder, destFolder, CopyOneFile, 0, TRUE, TRUE, FALSE);
    t_folderCopy = nullptr;
    // The pair keeps the source's name in the copied folder; it takes the destination's, as the destination
    // path names it, replacing a pair of that name as the copy replaced the other files.
    const CString from = destFolder + "\\" + BaseName(sourceBase);
    // Copying a storage of NIGHT to one named DAY first yields NIGHT.SPH and NIGHT.SPC in the new
    // folder, which are then moved to DAY.SPH and DAY.SPC. The new names join the written list, so
    // that a later failure removes them too.
    const CString to = destFolder + "\\" + BaseName(destBase);
    if (copied && from.CompareNoCase(to) != 0) {
      for (const char* ext : {".SPH", ".SPC"}) {
        if (!copied) break;
        copied = MoveFileEx(from + ext, to + ext, MOVEFILE_REPLACE_EXISTING);
        if (copied) copy.written.emplace_back(to + ext);
      }
    }
    if (copied) return TRUE;
    if (existed)
      RemoveWritten(copy.written, destFolder);
    else
      DeleteDirTree(destFolder);
    return FALSE;
  }
  char target[MAX_PATH];
  if (!BuildFolderBasedPath(destination, target, sizeof target)) return FALSE;
  const CString folder = FolderOf(target);
  const CString name = BaseName(destBase);
  const std::vector<CString> written = {folder + "\\" + name + ".SPH", folder + "\\" + name + ".SPC"};
  if (KvtCopyFile(sourceBase + ".SPH", written[0], progress, TRUE) &&
      KvtCopyFile(sourceBase + ".SPC", written[1], progress, TRUE))
    return TRUE;
  // The storage folder goes too when nothing else is in it (it was made for this copy, or was empty).
  for (const CString& file : written) DeleteFile(file);
  RemoveDirectory(folder);
  return FALSE;
}

BOOL CCsaFile::Rename(LPCSTR source, LPCSTR destination) {
  CString sourceBase, destBase;
  if (!PairBase(source, sourceBase) || !PairBase(destination, destBase)) return FALSE;
  CString sourceFolder, destFolder;
  if (StorageFolder(source, sourceFolder)) {
    if (!StorageFolder(destination, destFolder)) return FALSE;
    // The pair is renamed inside the source folder first and the folder moved last, so each step
    // that fails can be undone by moving the names back. MoveFile does not replace an existing
    // file, so a pair already bearing the new name makes the call fail.
    const CString from = sourceFolder + "\\" + BaseName(sourceBase);
    const CString to = sourceFolder + "\\" + BaseName(destBase);
    if (!MoveFile(from + ".SPH", to + ".SPH")) return FALSE;
    if (!MoveFile(from + ".SPC", to + ".SPC")) {
      MoveFile(to + ".SPH", from + ".SPH");
      return FALSE;
    }
    if (MoveFile(sourceFolder, destFolder)) return TRUE;
    // The folder stays: its pair goes back to the name its path gives, or neither path would find it.
    MoveFile(to + ".SPC", from + ".SPC");
    MoveFile(to + ".SPH", from + ".SPH");
    return FALSE;
  }
  if (!MoveFile(sourceBase + ".SPH", destBase + ".SPH")) return FALSE;
  // A header without its records is of no use to Open, so the first move is taken back when the
  // second fails.
  if (!MoveFile(sourceBase + ".SPC", destBase + ".SPC")) {
    MoveFile(destBase + ".SPH", sourceBase + ".SPH");
    return FALSE;
  }
  return TRUE;
}

BOOL CCsaFile::Delete(LPCSTR path) {
  CString base;
  if (!PairBase(path, base)) return FALSE;
  CString folder;
  // A folder-based storage goes with everything in it, not just the pair.
  if (StorageFolder(path, folder)) return DeleteDirTree(folder) ? TRUE : FALSE;
  // The records go first: if they cannot be deleted, perhaps because they are in use, the header
  // is still there and the pair stays whole.
  if (!DeleteFile(base + ".SPC")) return FALSE;
  return DeleteFile(base + ".SPH");
}
