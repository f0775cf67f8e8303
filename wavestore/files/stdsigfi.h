// CStdSigFile: the native recording, a sample file ".SIG" beside a status file ".STS".
//
// Files of one recording (base = drive, folder and name of the path, upper-cased; an upper-cased name finds
// an existing file of any case through the platform's lookup, a new file takes the upper-cased name):
//   base.SIG      the stored records one after another (layout of the codec), nothing else;
//   base.STS      the status archive: WORD version 2, file header, patient, codec, calibration, physical
//                 montage (objects), LONG record count, groups array, events array. Readers take versions
//                 0 to 2; bytes after the events array are not part of the archive. A status file made by
//                 Create is pre-sized to 0x80000 bytes and cut back to the archive's end on Close;
//   base.000-999  numbered status companions, which travel with the status file;
//   video         base.MPX and base.MPG, or DV\DV.MPX with DV\DV.MPG or DV\*.AVI beside a folder-based
//                 recording (...\NAME.SIG\FILE.SIG).
//
// The whole status archive is held in memory: it is read once by Open and rewritten whole by every Flush,
// into a new file that replaces the old one only when it is complete, so that a reader opening the
// recording meanwhile gets the old or the new archive, never a part. Records move through a 32-entry
// write-back cache; a record reaches the sample file when its entry is written back (a later miss, Flush,
// Close). A reader going forward (a miss on the record after the one read before) gets up to kReadAhead
// following records with it in one read, as far as the recording has them. Flush writes the records first and the status last, so every record that a status archive counts
// is already in the sample file for any process that reads it. The records are handed to the system, not
// forced to the disk: after a crash of the whole system the sample file may hold fewer records than the
// status counts, which the short-read rule below covers. Close catches what its flush raises and reports
// it by its result; the handle ends in every case.
//
// Sharing: a writer holds both files denying other writers (a second writer is refused with a sharing
// violation, 32); readers open for reading and share everything, also while a writer appends.
//
// I/O errors: a failed record transfer, a short read from the sample file, or less than 2 MiB of free space
// after a write-back latch the I/O error with its system code (112 for a full disk). While it is latched
// record reads and writes return 0; the next Flush first cuts the record count to the whole records in the
// sample file and cuts or drops the events that reach past the last stored sample. ClearIOError opens the
// sample file again for reading and drops the cache. A handle opened for reading opens it sharing
// everything, as Open did, and keeps its old one when that open fails (the error stays latched then); a
// writer's handle closes it first and opens it denying every other process. The records only the cache
// held are then gone, and the count and events of a handle that has written records are cut to the sample
// file in the same way. A handle that only read keeps its count: a sample file that was already short when
// it was opened stays a read error past its end, which the reader is told, and the recording it opened
// stays as it was.
//
// Open refuses (11) a status archive whose parts disagree: the codec's table must be one a built codec
// could have (CStdCoDec::IsBuildable), and the calibration and the first recording montage must have as
// many channels as the codec, every per-channel list of that montage whole.
//
// Codes of Open, Create and GetFileQuickInfo: 11 bad or too new status archive, 14 out of memory, 87 empty
// path or missing object, 123 invalid file name, 206 a path too long to split (nothing is made then),
// otherwise the system code of the failed file operation (-1 when unknown). They go to the error pointer and the system's last error.
//
// Events and groups are changed by the status file's rules (CIntStsFile): a read-only handle reports and
// refuses every change of them. The recording objects' setters on a read-only handle are reported and
// change only memory.
//
// One thread uses a handle at a time.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/file.h"
#include "wavestore/files/cachedwo.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

class CFileHeader;
class CPatientInfo;
class CPhysicalMontage;
class CCalibration;
class CSigCoDec;
class CRawSigRec;
class CFmtSigRec;
class CProgressInfo;
class CSigQuickInfo;
class CStdSigFileCache;

class CStdSigFile : public CSigFile {
  DECLARE_DYNAMIC(CStdSigFile)
  friend class CStdSigFileCache;

 public:
  // Status archive version written by this handle; Open reads 0 to this.
  static constexpr WORD kStsVersion = 2;
  // Length to which Create extends a new status file.
  static constexpr ULONGLONG kStsPresize = 0x80000;
  // Free space below which a write-back latches the full-disk error.
  static constexpr ULONGLONG kMinFreeSpace = 0x200000;
  // Most bytes written back between two questions for the free space.
  static constexpr ULONGLONG kSpaceAskInterval = 0x100000;
  static constexpr UINT kCacheSize = 32;
  // Most records read ahead of a forward reader's miss.
  static constexpr UINT kReadAhead = 8;

  static CStdSigFile* Open(const char* path, int readOnly, LONG* error);
  // Ownership: the four objects pass to Create when it is called, whatever it returns. On success the
  // handle owns them; on every failure (a null among them included) Create has deleted those given, so the
  // caller never deletes any of them. A montage without a recording montage, or whose first one the codec
  // cannot describe (record size 0), is refused with 87. A failure removes by name each file Create made or
  // emptied (".STS", ".SIG") and the folder of a folder-based recording that it made, when that is empty.
  static CStdSigFile* Create(const char* path, CFileHeader* header, CPatientInfo* patient,
                             CPhysicalMontage* montage, CCalibration* calibration, LONG* error);
  // Sample file, then the status file and its companions, then what a writer killed during a status
  // rewrite left beside the status file (CIntStsFile::DeleteRewriteLeftovers); stops at the first failure.
  static int Delete(const char* path);
  // Status file with companions, then the sample file; a failure removes what was copied. Video stays, and
  // so does an unfinished new status file of a killed writer (never copied).
  static int Copy(const char* source, const char* destination, CProgressInfo* progress);
  // Status file with companions, then the sample file; a failed sample rename renames the status back. An
  // unfinished new status file of a killed writer is removed, not renamed.
  static int Rename(const char* oldPath, const char* newPath);
  // 1 for a non-empty path whose extension is ".SIG" (any case); the content is not read.
  static int IsValidFormat(const char* path);
  static ULONGLONG GetDVSize(const char* path);
  static ULONGLONG GetDVIdxSize(const char* path);
  static int HasDV(const char* path);
  // Header and patient of the status file only; the caller deletes the result.
  static CSigQuickInfo* GetFileQuickInfo(const char* path, LONG* error);

  int Close() override;
  int Flush() override;
  LONGLONG GetFileSize() override;
  const char* GetFileName() const override;
  int IsReadOnly() const override;
  void SetReadOnly() override;
  void ClearReadOnly() override;
  int IsChanged() const override;
  void SetChanged() override;
  void ClearChanged() override;
  int IsIOError() const override;
  void SetIOError() override;
  void ClearIOError() override;
  LONG GetIOError() const override;
  const CFileHeader* GetFileHeader() const override;
  const CPatientInfo* GetPatientInfo() const override;
  const CPhysicalMontage* GetPhysicalMontage() const override;
  const CCalibration* GetCalibration() const override;
  const CSigCoDec* GetSigCoDec() const override;
  void SetFileHeader(CFileHeader* header) override;
  void SetPatientInfo(CPatientInfo* patient) override;
  void SetPhysicalMontage(CPhysicalMontage* montage) override;
  void SetCalibration(CCalibration* calibration) override;
  double GetTrueFrequency() const override;
  CRawSigRec* CreateCompatibleRawCapturon() const override;
  CFmtSigRec* CreateCompatibleFmtCapturon() const override;
  UINT GetNumChannels() const override;
  UINT GetSamplesRecord() const override;
  UINT GetSamplesChannel(UINT channel) const override;
  LONG GetCurrentRecord() const override;
  LONG GetNumRecords() const override;
  int IsBOF() const override;
  int IsEOF() const override;
  void MoveTo(LONG record) override;
  void MoveFirst() override;
  void MoveLast() override;
  void MoveNext() override;
  void MovePrev() override;
  int Read(CFmtSigRec* record) override;
  int Read(CRawSigRec* record) override;
  int Read(CByteArray* bytes) override;
  int Write(CFmtSigRec* record) override;
  int Write(CRawSigRec* record) override;
  int ReadAsVolts(CFmtSigRec* record) override;
  // Offered where the stored bytes hold the samples as a record does (the standard codec).
  int CanReadChannels(const UINT* channels, const UINT* counts, size_t n) const override;
  int ReadChannels(const UINT* channels, const UINT* counts, float* const* to, size_t n, CSDateTime& time) override;
  int ReadChannelsOfBytes(const CByteArray& bytes, const UINT* channels, const UINT* counts, float* const* to, size_t n,
                          CSDateTime& time) const override;
  int WriteAsVolts(CFmtSigRec* record) override;
  // 1 when the other file stores its records as this one does (the same codec class and record layout),
  // so that its stored bytes are records of this file too.
  int StoresRecordsAs(const CStdSigFile& other) const;
  // Writes count stored records of the source, from its record `first` on, at the current record, byte for
  // byte and through the kernel where it can, and moves the current record past them; records at the end
  // are added. The source must store its records as this file does, hold them all, and the current record
  // must lie within or at the end of this file (otherwise a precondition violation, 0). 0 on a failure,
  // with the I/O error latched: the source's (ERROR_HANDLE_EOF) when its sample file ends early, else this
  // file's (too little free space as for every write, or the failed transfer); the records copied before
  // the failure are counted.
  int CopyRecordsFrom(CStdSigFile& source, LONG first, LONG count);
  UINT GetNumStatusItems() const override;
  const CStatusItem* GetStatusItemAt(UINT index) const override;
  void AddStatusItem(CStatusItem* item) override;
  void UpdateStatusItemAt(UINT index, const CStatusItem* item) override;
  void DeleteStatusItemAt(UINT index) override;
  UINT GetNumGroups() const override;
  const CStatusGroup* GetGroupAt(UINT index) const override;
  void AddGroup(CStatusGroup* group) override;
  void UpdateGroupAt(UINT index, const CStatusGroup* group) override;
  void DeleteGroupAt(UINT index) override;

 protected:
  ~CStdSigFile() override;

 private:
  CStdSigFile();

  // base := drive, folder and name; extension := the path's extension upper-cased; 1 with status extension
  // ".STS" when that is ".SIG", else 0 with it empty.
  static int GetFileNameExtension(const char* path, CString& base, CString& extension, CString& stsExtension);

  // Record transfer between the sample file and a cache entry (record size bytes).
  int Load(DWORD record, CByteArray* bytes);
  int Save(DWORD record, CByteArray* bytes);
  // The records of a miss on record after previous (see CCacheDWordToOb::RunLength), and their transfer in
  // one read into the entries (LoadRun): a short read or a failure of the first record is the single
  // record's, a following record that the sample file does not hold whole is left out.
  UINT ReadAheadRun(DWORD record, DWORD previous) const;
  UINT LoadRun(DWORD record, CObject* const* entries, UINT count);
  // Asks for the free space of the sample file's volume; false, with the disk-full error (or the failed
  // question's) latched, when less than kMinFreeSpace would be left after `writing` more bytes. The free
  // space goes to freeBytes where one is given.
  bool AskFreeSpace(ULONGLONG writing, ULONGLONG* freeBytes = nullptr);
  // Runs a transfer; an exception it raises latches the I/O error with the system's last error (0).
  template <class Body>
  int GuardTransfer(Body body);

  // Cuts the record count to the whole records in the sample file and the events to its last sample.
  void ReconcileWithSamples();
  // Writes the status archive over the status file (safe rewrite); raises the file error on failure.
  void WriteStatusArchive();
  // Reads the status archive from the start of the open status file into the members.
  void ReadStatusArchive();
  // The lookup of the current record; null (and the I/O error latch untouched) when it fails.
  CByteArray* LookUpCurrent(int forWrite);
  // The current record's entry for reading; null while the I/O error is latched or when the lookup fails.
  CByteArray* ReadCurrent();
  template <class T>
  void TakeObject(T*& member, T* object, int line);
  int ReadFormatted(CFmtSigRec* record, bool asVolts);
  int WriteFormatted(CFmtSigRec* record, bool asVolts);
  void LatchIOError(LONG code);
  void ReadOnlyViolation(int line) const;
  CRawSigRec* Scratch();
  void DeleteContents();

  CFileHeader* m_pFileHeader = nullptr;
  CPatientInfo* m_pPatientInfo = nullptr;
  CSigCoDec* m_pSigCoDec = nullptr;
  CCalibration* m_pCalibration = nullptr;
  CPhysicalMontage* m_pPhysicalMontage = nullptr;
  CObArray m_groups;              // CStatusGroup*, ascending type
  CStatusItemArray m_statusItems;  // CStatusItem*, begin sample then end sample
  CString m_strFileName;          // base + ".SIG"
  BOOL m_bReadOnly = FALSE;
  BOOL m_bChanged = FALSE;
  BOOL m_bIOError = FALSE;
  // Bytes that may still be written before the free space is asked again (see Save).
  ULONGLONG m_spaceUnasked = 0;
  LONG m_lIOError = 0;
  BOOL m_bCreated = FALSE;
  // Records went into the cache to be written: only then can dropping the cache lose records.
  BOOL m_bRecordsWritten = FALSE;
  LONG m_lCurrentRecord = 0;
  LONG m_lNumRecords = 0;
  CStdSigFileCache* m_pCache = nullptr;
  CRawSigRec* m_pScratch = nullptr;
  mutable std::vector<WORD> m_storedStart;  // the records' start table, made by the first CanReadChannels
  CFile m_stsFile;
  CFile m_sigFile;
};

// The record cache of the native file: each entry holds one record's stored bytes (a CByteArray); misses
// and write-backs go to the file's Load and Save. The file is not owned.
class CStdSigFileCache : public CCacheDWordToOb {
 public:
  CStdSigFileCache(CStdSigFile* file, UINT size);
  ~CStdSigFileCache() override;

 protected:
  int Load(DWORD key, CObject* object) override;
  int Save(DWORD key, CObject* object) override;
  UINT RunLength(DWORD key, DWORD previous) override;
  UINT LoadRun(DWORD key, CObject* const* objects, UINT count) override;

 private:
  CStdSigFile* m_pFile;
};
