/*
 * Serves a Nihon Kohden ".EEG" recording as a signal file, with its status data held by a
 * companion object that can be archived as ".STS". Opening either builds the status data through
 * the converter or loads the archive and checks it against the ".EEG"; both ways then read the
 * block layout and set up the codec. Formatted reads find the block of the current record, decode
 * it through the record cache and one scratch record, and calibrate the result. The low-cut filter
 * carries state from record to record, so the codec's last record and the last block read decide
 * whether a read continues or first runs over earlier records. The samples are not written back;
 * Flush stores the status data only.
 */
#include "wavestore/formats/nihonkohden/nksigfile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/base/archive.h"
#include "platform/base/exceptions.h"
#include "platform/base/lasterror.h"
#include "wavestore/files/foreignfile.h"
#include "wavestore/files/intstsfile.h"
#include "wavestore/formats/nihonkohden/nkcodec.h"
#include "wavestore/formats/nihonkohden/nkconv.h"
#include "wavestore/formats/nihonkohden/nknames.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsitm.h"

IMPLEMENT_DYNAMIC(CNkSigFile, CIntSigFile)

namespace {

constexpr char kNkSigFileUnit[] = "nksigfile";
constexpr WORD kNkSigFileStsVersion = 1;
constexpr int kNkSigFileArchiveBuffer = 4096;
// Load appends this many bytes to each record, so its buffers are larger than the codec's record
// size.
constexpr size_t kNkSigFileTimeBytes = sizeof(CSDateTime);  // the record time behind a stored record

CNkSigFile::DecodeHook s_decodeHook = nullptr;

using wavestore::EegBasePath;
using wavestore::LastErrorOr;
using wavestore::OpenFrame;

// A failure that the files themselves explain: the recording cannot be read as described.
bool Unreadable() {
  // Set explicitly so that the caller finds a format error here and not a code left by an earlier
  // system call.
  SetLastError(ERROR_BAD_FORMAT);
  return false;
}

// The low-cut filter value of "nkfile.ini"; 0 when the key or the file is missing.
int SettingsLowFilter() {
  CFileProfile profile;
  int value = 0;
  if (profile.Open(CString(KvtGetUserPath()) + "nkfile.ini", 1))
    profile.Read("Nihon Kohden Initialization", "Low Level Filter", value, 0);
  return value;
}

// The year comes separately because the callers take it from the recording's start. The month is
// tested before DaysInMonth uses it, so a month of 0 or 13 is refused without a lookup. For
// example, 29 February passes only when `year` is a leap year.
bool ValidBlockStart(UINT year, const nkfmt::NKBLOCK& b) {
  return year >= 1 && b.date[1] >= 1 && b.date[1] <= 12 && b.date[2] >= 1 &&
         b.date[2] <= DaysInMonth(year, b.date[1]) && b.time[0] <= 23 && b.time[1] <= 59 && b.time[2] <= 59;
}

}  // namespace

// The status data of a Nihon Kohden recording in memory, and its companion ".STS". The signal file decides
// when the archive is written (Flush here writes nothing).
class CNkStsFile : public wavestore::CForeignStsFile {
 public:
  using CForeignStsFile::CForeignStsFile;

  // The block table and start times written with the archive, and the counts read back from it.
  std::array<std::array<LONG, 3>, nkfmt::kBlockTableEntries> m_table{};
  // Each start is hour, minute, second and a zero byte, as OpenEeg fills it; entries past the last
  // block stay zero.
  std::array<std::array<BYTE, 4>, nkfmt::kMaxDataBlocks> m_starts{};
  LONG m_nStoredChannels = 0;
  LONG m_nDataBlocks = 0;

  // One function serves both directions, so the order of the fields here is the layout in the
  // archive: table, starts, then the two counts. Both arrays go out at full size whatever the
  // number of blocks, which keeps the length fixed. A change to the order or to an array size
  // makes existing archives unreadable unless the version is handled too.
  void ExtraFields(CArchive& ar) {
    if (ar.IsStoring()) {
      for (const auto& entry : m_table) ar << entry[0] << entry[1] << entry[2];
      for (const auto& start : m_starts) ar.Write(start.data(), 4);
      ar << m_nStoredChannels << m_nDataBlocks;
      return;
    }
    // Extraction from the archive raises by itself at the end of the data, but CArchive::Read just
    // returns a short count, hence the explicit check for the start bytes.
    for (auto& entry : m_table) ar >> entry[0] >> entry[1] >> entry[2];
    for (auto& start : m_starts)
      if (ar.Read(start.data(), 4) != 4) AfxThrowArchiveException(CArchiveException::endOfFile);
    ar >> m_nStoredChannels >> m_nDataBlocks;
  }

  // Reads the open ".STS"; raises what the archive raises.
  void Load() {
    // The archive is read from the file's current position, so the position is put at the start
    // first.
    m_file.SeekToBegin();
    CArchive ar(&m_file, CArchive::load, kNkSigFileArchiveBuffer);
    // The codec class is passed in so that the loaded codec is a CNkCoDec, which the cast in
    // CNkSigFile::Codec relies on. ExtraFields runs as a callback to read this format's own
    // fields.
    const WORD version = LoadStsArchive(ar, kNkSigFileStsVersion, RUNTIME_CLASS(CNkCoDec), m_pFileHeader, m_pPatientInfo,
                                        m_pSigCoDec, m_pCalibration, m_pPhysicalMontage, m_nNumRecords, m_groups,
                                        *m_pStatusItems, [this](CArchive& a) { ExtraFields(a); });
    ar.Close();
    PatchStsInfo(version);
  }

  // Writes the archive safely (the previous one stays whole until the new one is on the disk).
  BOOL Write() {
    // The changed mark goes only after a successful write, so after a failure the next Flush tries
    // again.
    if (!WriteStsArchive([this](CArchive& a) { ExtraFields(a); })) return FALSE;
    ClearChanged();
    return TRUE;
  }

  friend class CNkSigFile;
};

// ---- Naming of the calling thread ----------------------------------------------------------------------

namespace {
// Kept per thread, so a probe on one thread leaves the answer of another alone. A thread that has
// probed nothing reports 1.
thread_local int t_bEeg2100 = 1;
}

int CNkSigFile::IsEeg2100() { return t_bEeg2100; }

// Besides its result this sets the calling thread's IsEeg2100 answer, from the first 8 bytes of
// the file. A file that opens and reads but is too short or not recognized sets it to 0, just as
// an EEG-1100 file does, so IsEeg2100 means something only after a result of 1. When the path is
// refused or the file cannot be opened or read, the earlier answer stays.
int CNkSigFile::IsValidFormat(LPCSTR path) {
  CString base, ext, companions[kCompanions];
  if (path == nullptr || *path == 0 || !GetFileNameExtension(path, base, ext, companions)) return 0;
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) return 0;
  BYTE bytes[8] = {};
  UINT read = 0;
  try {
    read = file.Read(bytes, sizeof bytes);
  } catch (CException* e) {
    // An MFC exception caught by pointer belongs to the handler, which must delete it.
    e->Delete();
    return 0;
  }
  const nkfmt::Naming naming = read == sizeof bytes ? nkfmt::RecognizeSignature(bytes, read) : nkfmt::kNotNihonKohden;
  t_bEeg2100 = naming == nkfmt::kNaming2100 ? 1 : 0;
  return naming != nkfmt::kNotNihonKohden ? 1 : 0;
}

LPCSTR CNkSigFile::GetEletrodeName_Eeg1100(UINT code) { return nkfmt::GetElectrodeName1100(code); }

int CNkSigFile::QueryElectrodeNames_Eeg1100(LPCSTR basePath, CString* log) {
  return nkfmt::QueryElectrodeNames1100(basePath, log);
}

int CNkSigFile::ImportReformatMontages_Eeg1100(LPCSTR basePath, CRecordingMontage* montage, int queryNames) {
  return nkfmt::ImportReformatMontages1100(basePath, montage, queryNames);
}

void CNkSigFile::SetDecodeHook(DecodeHook hook) { s_decodeHook = hook; }

// ---- Opening ----------------------------------------------------------------------------------------------

CNkSigFile::~CNkSigFile() = default;

// The cast holds because both Init functions put a CNkStsFile in m_pStsFile.
CNkStsFile* CNkSigFile::NkSts() const { return static_cast<CNkStsFile*>(m_pStsFile); }

// Null while there is no status file or it has no codec yet, as during a conversion before
// SetNkCoDec.
CNkCoDec* CNkSigFile::Codec() const {
  return m_pStsFile != nullptr ? static_cast<CNkCoDec*>(NkSts()->m_pSigCoDec) : nullptr;
}

CNkSigFile* CNkSigFile::Open(LPCSTR path, BOOL readOnly, LONG* error, int archive, int settings, int lowFilter,
                             int queryNames) {
  // With the settings the file's value (0 when missing) stands in place of the caller's.
  const int filter = settings ? SettingsLowFilter() : lowFilter;
  // The archive is taken only when the caller allows it, the path contains ".EEG" in any case and
  // the ".STS" exists; otherwise the recording is converted anew. The null test comes first
  // because the CString is built from the path.
  if (archive && path != nullptr && CString(path).MakeUpper().Find(".EEG") >= 0 &&
      KvtCheckFileExist(EegBasePath(path) + ".STS"))
    return OpenEegWithSts(path, readOnly, filter, error);
  return OpenFrame<CNkSigFile>(path, error, [] { return new CNkSigFile; }, [&](CNkSigFile& f) {
    return f.InitFromConversion(path, readOnly, settings, filter, queryNames);
  });
}

CNkSigFile* CNkSigFile::OpenEegWithSts(LPCSTR path, BOOL readOnly, int lowFilter, LONG* error) {
  return OpenFrame<CNkSigFile>(path, error, [] { return new CNkSigFile; },
                               [&](CNkSigFile& f) { return f.InitFromSts(path, readOnly, lowFilter); });
}

// Recordings of this format cannot be created: the call always fails, with the same code in the
// last error and in `error`.
CNkSigFile* CNkSigFile::Create(LPCSTR, CFileHeader*, CPatientInfo*, CPhysicalMontage*, CCalibration*, LONG* error) {
  SetLastError(ERROR_INVALID_FUNCTION);
  if (error) *error = ERROR_INVALID_FUNCTION;
  return nullptr;
}

// The order matters. The electrode names are filled before the montages are read, the reformat
// montages need the recording montage they are added to, and OpenEeg must have read the layout
// before SetNkCoDec and SetUpCodec use its channel count, codes and blocks.
bool CNkSigFile::InitFromConversion(LPCSTR path, BOOL readOnly, int settings, int lowFilter, int queryNames) {
  CString upper(path);
  upper.MakeUpper();
  if (upper.Find(".EEG") < 0) return false;
  CNkFileConverter converter(settings);
  if (!converter.Create(path)) {
    SetLastError(static_cast<DWORD>(LastErrorOr(ERROR_OPEN_FAILED)));
    return false;
  }
  m_bReadOnly = readOnly;
  // Set before OpenEeg, which looks at it to decide whether the counts come from the ".EEG". It
  // also makes the first Flush of a writable handle write the archive even when nothing was
  // changed.
  m_bFromArchive = FALSE;
  m_strBasePath = converter.GetBasePath();
  m_strFileName = m_strBasePath + ".EEG";
  CNkStsFile* sts = new CNkStsFile(m_strBasePath + ".STS", readOnly);
  m_pStsFile = sts;
  // Every object is the status file's as soon as it is made.
  if (!converter.ReadFileHeader(&sts->m_pFileHeader) || !converter.ReadPtntInfo(&sts->m_pPatientInfo))
    return Unreadable();
  // Called for its side effect: it sets the thread's naming that the next line reads.
  IsValidFormat(path);
  const int eeg2100 = IsEeg2100();
  // Without `queryNames` the table stays as the thread's last fill left it, empty if there was
  // none.
  if (!eeg2100 && queryNames) nkfmt::QueryElectrodeNames1100(m_strBasePath, nullptr);
  if (!converter.ReadMontagesCalibration(&sts->m_pPhysicalMontage, &sts->m_pCalibration, eeg2100))
    return Unreadable();
  // Passes 0 for `queryNames` because any wanted fill has just been done; a second one would only
  // repeat the work.
  if (!eeg2100)
    nkfmt::ImportReformatMontages1100(m_strBasePath, sts->m_pPhysicalMontage->GetRecordingMontageAt(0), 0);
  if (!converter.ReadStsItems(*sts->m_pStatusItems, sts->m_pPhysicalMontage, sts->m_groups)) return Unreadable();
  sts->PatchStsInfo(kNkSigFileStsVersion);
  m_dtStart = converter.GetCreationDateTime();
  m_lCurrentRecord = 0;
  sts->m_nNumRecords = converter.GetNumRecords();
  if (!OpenEeg(readOnly) || !SetNkCoDec()) return false;
  SetUpCodec(lowFilter);
  return true;
}

// Loads the archive first and then the ".EEG", so that what was stored can be compared with what
// the file holds now. An archive that does not fit is refused before the codec is set up.
bool CNkSigFile::InitFromSts(LPCSTR path, BOOL readOnly, int lowFilter) {
  m_bReadOnly = readOnly;
  m_bFromArchive = TRUE;
  m_strBasePath = EegBasePath(path);
  m_strFileName = m_strBasePath + ".EEG";
  CNkStsFile* sts = new CNkStsFile(m_strBasePath + ".STS", readOnly);
  m_pStsFile = sts;
  if (!sts->OpenStsFile()) return false;
  sts->Load();
  m_lCurrentRecord = 0;
  if (!OpenEeg(readOnly)) return false;
  // What every record operation relies on: the five objects, a codec of the ".EEG"'s shape, as many
  // calibrated channels and recording channels as decoded ones, a known frequency and the same records.
  const CNkCoDec* codec = Codec();
  // The pointers are tested before anything is read through them, since an archive can load with
  // objects absent.
  const CCalibration* calibration = sts->m_pCalibration;
  const CPhysicalMontage* montage = sts->m_pPhysicalMontage;
  if (!sts->m_pFileHeader || !sts->m_pPatientInfo || !codec || !calibration || !montage ||
      montage->GetNumRecordingMontages() == 0)
    return Unreadable();
  const UINT channels = codec->GetNumChannels();
  const WORD* samples = codec->GetSamplesChannel();
  bool shaped = channels >= 1 && channels <= static_cast<UINT>(CNkCoDec::kFilterChannels) && samples != nullptr &&
                codec->GetSamplesRecord() == nkfmt::kSamplesRecord &&
                codec->GetNumStoredChannels() == m_layout.storedChannels &&
                codec->GetCompRecSize() == nkfmt::RecordBytes(m_layout.storedChannels) &&
                calibration->GetNumChannels() == channels &&
                montage->GetRecordingMontageAt(0)->GetNumChannels() == channels &&
                calibration->GetTrueFrequency() == m_layout.frequency;
  // Every channel must have the full number of samples per record; the loop stops at the first
  // that differs and is skipped when an earlier test failed.
  for (UINT c = 0; shaped && c < channels; ++c) shaped = samples[c] == nkfmt::kSamplesRecord;
  LONG records = 0;
  for (const nkfmt::NKBLOCK& b : m_blocks) records += b.records;
  // The record total is summed from the blocks of the ".EEG", while the three status values come
  // from the archive, so a ".STS" that belongs to another state of the recording is noticed here.
  if (!shaped || sts->m_nNumRecords != records || sts->m_nStoredChannels != m_layout.storedChannels ||
      sts->m_nDataBlocks != m_layout.blocks)
    return Unreadable();
  m_dtStart = sts->m_pFileHeader->GetCreationDateTime();
  // Load builds record times from these fields, so a block with an impossible date or time is
  // refused at opening.
  for (const nkfmt::NKBLOCK& b : m_blocks)
    if (!ValidBlockStart(m_dtStart.GetYear(), b)) return Unreadable();
  SetUpCodec(lowFilter);
  return true;
}

// Reads the layout and the block list into m_layout and m_blocks, on which the record operations
// depend, and refreshes the table kept for the archive.
bool CNkSigFile::OpenEeg(BOOL readOnly) {
  if (!wavestore::OpenSampleFile(m_file, m_strFileName, readOnly)) return false;
  LONG records = 0;
  if (nkfmt::ReadLayout(m_file, &m_layout) != nkfmt::kLayoutOk ||
      nkfmt::ReadBlocks(m_file, m_layout, &m_blocks, &records) != nkfmt::kLayoutOk)
    return Unreadable();
  // The table the archive carries.
  CNkStsFile* sts = NkSts();
  // Cleared first, so that entries past the present blocks do not keep values loaded from an
  // archive.
  sts->m_table = {};
  sts->m_starts = {};
  for (size_t b = 0; b < m_blocks.size(); ++b) {
    sts->m_table[b] = {static_cast<LONG>(m_blocks[b].address), m_blocks[b].firstRecord, m_blocks[b].records};
    sts->m_starts[b] = {m_blocks[b].time[0], m_blocks[b].time[1], m_blocks[b].time[2], 0};
  }
  // When the status data came from an archive, the stored counts are left alone: InitFromSts still
  // has to compare them with the layout, and overwriting them would make that test always pass.
  if (!m_bFromArchive) {
    sts->m_nStoredChannels = m_layout.storedChannels;
    sts->m_nDataBlocks = m_layout.blocks;
  }
  return true;
}

// Picks the filter coefficients and the run-in length by sampling frequency, then makes the codec.
// Only exactly 100, 200, 500 and 1000 are accepted. At 200, for example, the coefficient set is 2
// and a read out of sequence decodes up to 35 records, the wanted one included.
bool CNkSigFile::SetNkCoDec() {
  CNkStsFile* sts = NkSts();
  const double frequency = sts->m_pCalibration->GetTrueFrequency();
  int cof = 0, back = 0;
  if (frequency == 100) {
    back = 35;
  } else if (frequency == 200) {
    cof = 2;
    back = 35;
  } else if (frequency == 500) {
    cof = 4;
    back = 80;
  } else if (frequency == 1000) {
    cof = 6;
    back = 85;
  } else {
    return Unreadable();
  }
  CNkCoDec* codec = new CNkCoDec(sts->m_pPhysicalMontage->GetRecordingMontageAt(0), 2,
                                 static_cast<WORD>(m_layout.storedChannels));
  codec->SetDate(sts->m_pFileHeader->GetCreationDateTime());
  codec->SetDateBeg(sts->m_pFileHeader->GetCreationDateTime());
  codec->SetStorage(2);
  codec->SetSamplingRate(frequency);
  codec->SetLastRecord(0);
  codec->SetCurrentRecord(0);
  codec->SetnCof(cof);
  codec->SetnBackRec(back);
  // The status file owns its codec, so a previous one is deleted before the pointer is replaced.
  delete sts->m_pSigCoDec;
  sts->m_pSigCoDec = codec;
  return true;
}

// Common end of both ways of opening. It sets what depends on the present file and the caller's
// filter choice, so values loaded with an archived codec do not persist.
void CNkSigFile::SetUpCodec(int lowFilter) {
  CNkCoDec* codec = Codec();
  for (int c = 0; c < m_layout.storedChannels; ++c) codec->SetElectNum(c, m_layout.codes[c]);
  codec->SetFilterSwitchFlag(lowFilter != 0 ? 1 : 0);
  codec->SetDisFlag(m_blocks.size() >= 2 ? 1 : 0);
  codec->SetCurrentRecord(0);
  codec->SetLastRecord(0);
  // No block has this number, so in a filtered recording of several blocks the first read counts
  // as entering a new block and clears the filter.
  m_nLastBlockRead = -1;
}

// ---- Records ----------------------------------------------------------------------------------------------

int CNkSigFile::BlockOf(LONG record) const {
  for (size_t b = 0; b < m_blocks.size(); ++b)
    if (m_blocks[b].firstRecord <= record && record < m_blocks[b].firstRecord + m_blocks[b].records)
      return static_cast<int>(b);
  return -1;
}

// Fills `bytes` with the stored record followed by its CSDateTime. The place in the file is
// counted from the block's own first record: record 25 of a block starting at record 20 lies 5
// record sizes behind that block's first record. Returns 0 for a record outside the recording, and
// also marks the I/O error when the read fails.
int CNkSigFile::Load(DWORD record, CByteArray* bytes) {
  const CNkCoDec* codec = Codec();
  const int b = record < static_cast<DWORD>(GetNumRecords()) ? BlockOf(static_cast<LONG>(record)) : -1;
  if (codec == nullptr || b < 0) return 0;
  const nkfmt::NKBLOCK& block = m_blocks[static_cast<size_t>(b)];
  const UINT size = codec->GetCompRecSize();
  const LONG inBlock = static_cast<LONG>(record) - block.firstRecord;
  const ULONGLONG at = nkfmt::FirstRecordOffset(block.address, m_layout.storedChannels) +
                       static_cast<ULONGLONG>(size) * static_cast<ULONGLONG>(inBlock);
  try {
    // The array is resized only when its size differs, so a reused buffer costs no new allocation.
    if (static_cast<UINT>(bytes->GetSize()) != size + kNkSigFileTimeBytes) bytes->SetSize(size + kNkSigFileTimeBytes);
    if (m_file.ReadAt(at, bytes->GetData(), size) != size) {
      // The mark outlasts this call: the formatted and raw reads return 0 at once while it is set.
      SetIOError();
      return 0;
    }
  } catch (CException* e) {
    e->Delete();
    SetIOError();
    return 0;
  }
  // The block's own day (the recording start's year), its time of day, and the records before this one.
  const CSDateTime time =
      CSDateTime(m_dtStart.GetYear(), block.date[1], block.date[2], block.time[0], block.time[1], block.time[2], 0) +
      CSTimeSpan(static_cast<double>(inBlock) * nkfmt::kSamplesRecord / GetTrueFrequency());
  memcpy(bytes->GetData() + size, &time, kNkSigFileTimeBytes);
  return 1;
}

// Reports success without storing anything, as the Write functions below do, because the samples
// of the ".EEG" are not changed here.
int CNkSigFile::Save(DWORD, CByteArray*) { return 1; }

// No range check is made here; the reads refuse a position outside the recording.
void CNkSigFile::MoveTo(LONG record) { m_lCurrentRecord = record; }

// Counts the stored records only, without headers or the appended times. Both factors are widened
// before the multiplication so that a long recording does not overflow 32 bits.
LONGLONG CNkSigFile::GetFileSize() {
  return static_cast<LONGLONG>(GetNumRecords()) * static_cast<LONGLONG>(GetSigCoDec()->GetCompRecSize());
}

// The new montage must have as many channels in its first recording montage as the current one,
// since the codec and the calibration were set up for that count.
void CNkSigFile::SetPhysicalMontage(CPhysicalMontage* montage) {
  const CPhysicalMontage* current = GetPhysicalMontage();
  KVT_ASSERT(!IsReadOnly() && montage != nullptr && montage->GetNumRecordingMontages() > 0 &&
                 current->GetRecordingMontageAt(0)->GetNumChannels() ==
                     montage->GetRecordingMontageAt(0)->GetNumChannels(),
             kNkSigFileUnit);
  CIntSigFile::SetPhysicalMontage(montage);
}

// Decodes one record into m_pScratch, overwriting the record decoded before. `clear` resets the
// filter before decoding and `priming` sets the codec's init flag for this record alone. Returns
// false when the cache cannot supply the record.
bool CNkSigFile::Decode(LONG record, int priming, int clear) {
  CObject* entry = nullptr;
  if (!m_pCache->LookUp(static_cast<DWORD>(record), entry, FALSE)) return false;
  // Made at the first decode and then reused for every later one.
  if (m_pScratch == nullptr) m_pScratch = CreateCompatibleRawCapturon();
  CNkCoDec* codec = Codec();
  if (s_decodeHook) s_decodeHook(record, priming, clear);
  // The decoded record is tracked here, not by the cache's misses: the filter resets at record 0.
  codec->SetCurrentRecord(record);
  if (clear) codec->nklow_hi_filter(1, 0);
  codec->SetInitial(0);
  codec->SetInitFlag(priming);
  codec->DeCompress(static_cast<CByteArray*>(entry), m_pScratch);
  // Taken back at once, so that the next record continues from the filter state just built up.
  codec->SetInitFlag(0);
  return true;
}

// Decodes the current record and calibrates it into `record`. The filter's output depends on the
// records before, so a read that does not follow the last one first decodes a run of earlier
// records, whose output is dropped.
int CNkSigFile::ReadFormatted(CFmtSigRec* record, bool asVolts) {
  const LONG r = m_lCurrentRecord;
  if (IsIOError() || r < 0 || r >= GetNumRecords()) return 0;
  CNkCoDec* codec = Codec();
  const int b = BlockOf(r);
  if (b < 0) return 0;
  const bool severalBlocks = m_blocks.size() >= 2;
  const bool filter = codec->GetFilterSwitchFlag() == 1;
  // Direct decoding is enough when the codec stands at r and, with several blocks, in the same
  // block; when r is 0; or when the filter is off, since then no earlier record influences the
  // result.
  const bool sequential =
      (codec->GetLastRecord() == r && (!severalBlocks || m_nLastBlockRead == b)) || r == 0 || !filter;
  if (sequential) {
    // A new block starts a new signal.
    const int clear = severalBlocks && b != m_nLastBlockRead && filter ? 1 : 0;
    m_nLastBlockRead = b;
    if (!Decode(r, 0, clear)) return 0;
  } else {
    // The filter settles over the records before r, back to the start of r's block at most.
    const LONG backRecords = std::max(codec->GetBackRec(), 1);
    // With one block the run may reach back to record 0. With several it stops at the block's
    // start, because the signal before it is not continuous with this block.
    const LONG blockFirst = severalBlocks ? m_blocks[static_cast<size_t>(b)].firstRecord : 0;
    const LONG n = std::min<LONG>(backRecords, r - blockFirst + 1);
    m_nLastBlockRead = b;
    // With 35 back records and a block starting at record 100, reading record 200 decodes 166 to
    // 200 and primes at 166. Reading record 110 has only 11 records to use, so it decodes 100 to
    // 110 and clears the filter at 100 instead. The scratch record ends up holding r, which is
    // decoded last.
    for (LONG k = r - n + 1; k <= r; ++k) {
      const bool first = k == r - n + 1;
      if (!Decode(k, first && n == backRecords ? 1 : 0, first && n < backRecords ? 1 : 0)) return 0;
    }
  }
  if (asVolts)
    GetCalibration()->CalibrateAsVolts(*m_pScratch, *record);
  else
    GetCalibration()->Calibrate(*m_pScratch, *record);
  return 1;
}

int CNkSigFile::Read(CFmtSigRec* record) { return ReadFormatted(record, false); }
int CNkSigFile::ReadAsVolts(CFmtSigRec* record) { return ReadFormatted(record, true); }

int CNkSigFile::Read(CRawSigRec* record) {
  if (IsIOError() || m_lCurrentRecord < 0 || m_lCurrentRecord >= GetNumRecords()) return 0;
  // The codec is told the position before the base class reads, as Decode does for formatted
  // reads.
  Codec()->SetCurrentRecord(m_lCurrentRecord);
  return CIntSigFile::Read(record);
}

// Reading the stored bytes through this overload is not offered and always returns 0.
int CNkSigFile::Read(CByteArray*) { return 0; }
int CNkSigFile::Write(CFmtSigRec*) { return 1; }
int CNkSigFile::Write(CRawSigRec*) { return 1; }
int CNkSigFile::WriteAsVolts(CFmtSigRec*) { return 1; }

// ---- Write-back -------------------------------------------------------------------------------------------

int CNkSigFile::Flush() {
  // A read-only handle has nothing to write, which counts as success.
  if (IsReadOnly()) return 1;
  // Unchanged data that came from an archive is already on the disk. Data from a conversion is
  // written even when unchanged, because no archive has been made from it yet.
  if (m_bFromArchive && !IsChanged()) return 1;
  // On failure both marks stay as they are, so a later Flush writes again.
  if (!NkSts()->Write()) return 0;
  ClearChanged();
  // The archive now holds the status data: an unchanged handle has nothing more to write.
  m_bFromArchive = TRUE;
  return 1;
}
