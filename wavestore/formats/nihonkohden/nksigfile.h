// CNkSigFile: the recording handle of a Nihon Kohden recording (see nkfiles.h), served to the suite through
// CSigFile like a native one.
//
// The samples are read from the ".EEG" file through the 32-entry record cache of CIntSigFile; a cached
// record holds the stored waveform record followed by the 8-byte CSDateTime of its first sample. CNkCoDec
// decodes it, with the low-cut filter warmed up over the records before it whenever records are read out of
// order. The Nihon Kohden files are never written: records written are accepted and dropped.
//
// The header, patient, montages, calibration, codec, groups and events live in memory. The first opening
// converts them from the file set (CNkFileConverter); the first flush of a writable handle writes them,
// and every change after it, into the companion ".STS" (rewritten safely, see CIntStsFile::RewriteStsFile),
// and later openings read that archive instead of converting again:
//   WORD version 1, CFileHeader, CPatientInfo, CNkCoDec, CCalibration, CPhysicalMontage, LONG records,
//   256 x (LONG block address, LONG first record, LONG records) (unused entries zero), 43 x 4 bytes block
//   start (hour, minute, second, hundredths), LONG stored channels, LONG data blocks, the groups, the events.
// The electrode codes and the block table are read from the ".EEG" at every opening; an archive that does
// not describe the same records (record count, stored channels, data blocks, codec shape) is refused (11).
//
// The electrode naming (EEG-2100 or EEG-1100) and the EEG-1100 name table belong to the calling thread: a
// probe (IsValidFormat) on another thread, as the file-open dialog makes, does not change the naming of a
// conversion running here.
//
// Codes of the static operations (through the out-parameter and the last error): 87 missing argument,
// 14 out of memory, 11 a damaged or too new ".STS" or a recording that cannot be read, the system code of a
// failed file open, else the last error or -1. One thread uses a handle at a time.
#pragma once

#include <vector>

#include "commons/datetime.h"
#include "platform/base/cstring.h"
#include "wavestore/files/intsigfile.h"
#include "wavestore/formats/nihonkohden/nkfiles.h"

class CCalibration;
class CFileHeader;
class CNkCoDec;
class CNkStsFile;
class CPatientInfo;
class CPhysicalMontage;
class CProgressInfo;
class CRecordingMontage;

class CNkSigFile : public CIntSigFile {
  DECLARE_DYNAMIC(CNkSigFile)

 public:
  // The companions of the ".EEG" that the file-set operations handle, in their order.
  static constexpr int kCompanions = 5;

  // Deleting a handle without Close releases it without writing anything.
  ~CNkSigFile() override;

  // ---- Opening ------------------------------------------------------------------------------------------
  // The recording at `path`, which must contain ".EEG" (any case). With `archive` and an existing ".STS"
  // the status data come from it (OpenEegWithSts); otherwise they are converted from the file set, with
  // "nkfile.ini" when `settings` is set. The low-cut filter is on when `lowFilter` is not 0; with
  // `settings` the value of "Low Level Filter" in "nkfile.ini" (0 when missing) stands in its place. With
  // `queryNames` an EEG-1100 conversion first fills the thread's name table from the registry and the
  // ".21E" file and afterwards imports the registry's montage patterns. The factory passes 1, 1, 0, 1.
  static CNkSigFile* Open(LPCSTR path, BOOL readOnly, LONG* error, int archive, int settings, int lowFilter,
                          int queryNames);
  static CNkSigFile* OpenEegWithSts(LPCSTR path, BOOL readOnly, int lowFilter, LONG* error);
  // Nihon Kohden recordings are not created: null with the code 1.
  static CNkSigFile* Create(LPCSTR path, CFileHeader* header, CPatientInfo* patient, CPhysicalMontage* montage,
                            CCalibration* calibration, LONG* error);

  // ---- The recording as a set of files: ".EEG" with ".STS", ".STA", ".PNT", ".LOG" and ".CND" -----------
  // base = drive, folder and file name; ext = the extension in upper case; for ".EEG" the five companions
  // in the order above and 1, else they are emptied and 0.
  static int GetFileNameExtension(LPCSTR path, CString& base, CString& ext, CString (&companions)[kCompanions]);
  // 1 for a ".EEG" path whose first 8 bytes are a Nihon Kohden signature; sets the calling thread's naming
  // from them (EEG-2100 for "EEG-2100" and "DAE-2100", else EEG-1100, also for an invalid file). A file that
  // cannot be opened or read leaves the naming as it was.
  static int IsValidFormat(LPCSTR path);
  // 1 while the calling thread's naming is EEG-2100 (the value of its last probe; 1 before any).
  static int IsEeg2100();
  // The summary from the ".STS" (header and patient) or null with the code (2 when there is none).
  static CSigQuickInfo* GetFileQuickInfo(LPCSTR path, LONG* error);
  // 1 when every file of the set that exists was removed, copied or renamed. A failed copy removes every
  // file of the destination set; a failed rename puts the old names back.
  static int Delete(LPCSTR path);
  static int Copy(LPCSTR source, LPCSTR destination, CProgressInfo* progress);
  static int Rename(LPCSTR oldPath, LPCSTR newPath);
  static ULONGLONG GetDVSize(LPCSTR) { return 0; }
  static ULONGLONG GetDVIdxSize(LPCSTR) { return 0; }
  static int HasDV(LPCSTR) { return 0; }

  // ---- EEG-1100 electrode names (the calling thread's table, see nknames.h) ------------------------------
  static LPCSTR GetEletrodeName_Eeg1100(UINT code);
  static int QueryElectrodeNames_Eeg1100(LPCSTR basePath, CString* log);
  static int ImportReformatMontages_Eeg1100(LPCSTR basePath, CRecordingMontage* montage, int queryNames);

  // ---- CSigFile ----------------------------------------------------------------------------------------
  // Read-only: 1. Status data read from the ".STS" and unchanged since: 1. Otherwise the ".STS" is written;
  // 0 when that fails (the previous one stays whole, and the next flush tries again).
  int Flush() override;
  // Records x stored record size (the heads of the data blocks not counted).
  LONGLONG GetFileSize() override;
  // The current record is set without a check (MoveLast of an empty recording gives -1).
  void MoveTo(LONG record) override;
  // The new montage's first recording montage must have as many channels as the current one.
  void SetPhysicalMontage(CPhysicalMontage* montage) override;
  // Calibrated reads of the current record, the filter warmed up as needed; 0 after an I/O error, for a
  // record outside the recording or one that cannot be read.
  int Read(CFmtSigRec* record) override;
  int ReadAsVolts(CFmtSigRec* record) override;
  // Decodes the current record with the filter as it stands.
  int Read(CRawSigRec* record) override;
  // Not supported: 0.
  int Read(CByteArray* bytes) override;
  // The recording is read only: 1, nothing changes.
  int Write(CFmtSigRec* record) override;
  int Write(CRawSigRec* record) override;
  int WriteAsVolts(CFmtSigRec* record) override;

  // For tests: called before each record a calibrated read decodes, with the record, whether the decode
  // primes the filter and whether the filter state was cleared before it (null: none).
  using DecodeHook = void (*)(LONG record, int priming, int cleared);
  static void SetDecodeHook(DecodeHook hook);

 protected:
  CNkSigFile() = default;

  int Load(DWORD record, CByteArray* bytes) override;
  int Save(DWORD record, CByteArray* bytes) override;

 private:
  CNkStsFile* NkSts() const;
  CNkCoDec* Codec() const;
  bool InitFromConversion(LPCSTR path, BOOL readOnly, int settings, int lowFilter, int queryNames);
  bool InitFromSts(LPCSTR path, BOOL readOnly, int lowFilter);
  // Opens the ".EEG" and reads its layout and block table.
  bool OpenEeg(BOOL readOnly);
  // Builds the codec from the first recording montage; false for an unknown frequency.
  bool SetNkCoDec();
  // Gives the codec the electrode codes and the filter switch.
  void SetUpCodec(int lowFilter);
  // The data block of a record (the first whose records hold it).
  int BlockOf(LONG record) const;
  int ReadFormatted(CFmtSigRec* record, bool asVolts);
  // Decodes record r (from the cache) into the scratch record; false when it cannot be loaded.
  bool Decode(LONG record, int priming, int clear);

  CString m_strBasePath;
  BOOL m_bFromArchive = FALSE;
  nkfmt::NKLAYOUT m_layout{};
  std::vector<nkfmt::NKBLOCK> m_blocks;
  CSDateTime m_dtStart;
  int m_nLastBlockRead = -1;
};
