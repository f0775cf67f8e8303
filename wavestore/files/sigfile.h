// CSigFile: the handle of an open recording, whatever format it is stored in, and the format factory that
// creates, opens, deletes, copies and renames recordings by path. CSigQuickInfo: the summary of a recording
// read without opening its samples.
//
// Formats, as GetSigFileFormat numbers them:
//   0 not a recording            1 native (".SIG" sample file beside a ".STS" status file)
//   2 legacy DOS (".EEG")        3 Nihon Kohden (".EEG")      4 BMSI                5 outside server
//
// Error codes of the factory are Win32 codes and keep their numbers on every platform: 0 success, -1 a
// failure without a known cause, 1 a format that cannot be created (4), 11 not a recording of a known
// format (or a damaged or newer status archive), 14 out of memory, 24 the recording lasts longer than 24
// hours (only when asked for), 87 invalid argument, 112 disk full, 123 invalid file name; any other code is
// the code of the failed file operation (2 file not found, 5 access denied, 32 sharing violation, ...).
// A factory operation given an error pointer stores the code there and shows nothing; given null, it shows
// a failure (any code but 0 and -1) with ErrorMessageBox.
//
// Ownership: a handle returned by Create or Open belongs to the caller until the caller calls Close, which
// flushes the handle and deletes it; a handle is never deleted in any other way (the destructor is
// protected). Objects given to the setters and Add operations pass to the handle; objects returned by the
// getters stay the handle's. A handle is used by one thread at a time.
#pragma once

#include "commons/datetime.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/types.h"

class CByteArray;
class CStringArray;
class CFileHeader;
class CPatientInfo;
class CPhysicalMontage;
class CCalibration;
class CSigCoDec;
class CRawSigRec;
class CFmtSigRec;
class CStatusItem;
class CStatusGroup;
class CProgressInfo;

// Summary of a recording for lists and dialogs. The readers leave the display name empty; the caller fills
// it. The total size is the status file's size plus the size of the file at the path; the video size is
// that of the video companion (0 for formats without video).
class CSigQuickInfo {
 public:
  CSigQuickInfo() = default;
  CSigQuickInfo(const CSigQuickInfo&) = default;
  CSigQuickInfo& operator=(const CSigQuickInfo&) = default;

  CString m_strDisplayName;
  CString m_strPath;
  CString m_strLastName;
  CString m_strFirstName;
  CString m_strPatientId1;
  CString m_strPatientId2;
  ULONGLONG m_ullTotalSize = 0;
  ULONGLONG m_ullVideoSize = 0;
  CSDateTime m_dtCreation;  // from the file header; CSDateTime's default when not read
};

class CSigFile : public CObject {
  DECLARE_DYNAMIC(CSigFile)
 public:
  CSigFile() = default;
  CSigFile(const CSigFile&) = delete;
  CSigFile& operator=(const CSigFile&) = delete;

  // ---- The handle. Every format implements all of these. ---------------------------------------------

  // Flushes unless read-only, closes the files and deletes this object in every case (the pointer is
  // invalid afterwards). A failure that the flush raises is caught here: Close then returns 0. 1 when the
  // flush and the closing of the status data succeeded (always 1 for a read-only native handle).
  virtual int Close() = 0;
  // Writes the cached records and the status data: 1 at once when read-only or unchanged, 0 on failure.
  virtual int Flush() = 0;
  // Flushes, then the size in bytes of the recording's stored data.
  virtual LONGLONG GetFileSize() = 0;
  // The path kept for the sample file.
  virtual LPCSTR GetFileName() const = 0;

  // A read-only handle refuses changes (a change is a failed precondition) and its flush writes nothing.
  virtual int IsReadOnly() const = 0;
  virtual void SetReadOnly() = 0;
  virtual void ClearReadOnly() = 0;
  // Whether anything changed since the last successful flush.
  virtual int IsChanged() const = 0;
  virtual void SetChanged() = 0;
  virtual void ClearChanged() = 0;
  // A latched I/O failure: while it is set, record reads and writes fail. GetIOError gives the system
  // error code of the failure, 0 when there is none or the format keeps none.
  virtual int IsIOError() const = 0;
  virtual void SetIOError() = 0;
  virtual void ClearIOError() = 0;
  virtual LONG GetIOError() const = 0;

  // The recording objects; they stay the handle's.
  virtual const CFileHeader* GetFileHeader() const = 0;
  virtual const CPatientInfo* GetPatientInfo() const = 0;
  virtual const CPhysicalMontage* GetPhysicalMontage() const = 0;
  virtual const CCalibration* GetCalibration() const = 0;
  virtual const CSigCoDec* GetSigCoDec() const = 0;
  // Each setter deletes the old object, takes the new one and sets changed; not allowed when read-only.
  // SetPhysicalMontage first removes the groups and events bound to channels that the new montage no
  // longer has (UpdateNewPhyMtgToStsGrpsItms).
  virtual void SetFileHeader(CFileHeader* header) = 0;
  virtual void SetPatientInfo(CPatientInfo* patient) = 0;
  virtual void SetPhysicalMontage(CPhysicalMontage* montage) = 0;
  virtual void SetCalibration(CCalibration* calibration) = 0;
  // The calibration's true sampling frequency of the base rate, in Hz.
  virtual double GetTrueFrequency() const = 0;

  // New records shaped like this recording's records; the caller owns them.
  virtual CRawSigRec* CreateCompatibleRawCapturon() const = 0;
  virtual CFmtSigRec* CreateCompatibleFmtCapturon() const = 0;
  virtual UINT GetNumChannels() const = 0;
  // Samples of the base rate per record.
  virtual UINT GetSamplesRecord() const = 0;
  virtual UINT GetSamplesChannel(UINT channel) const = 0;

  // The current record: -1 is before the first, the record count past the last. Reading and writing never
  // move it; the caller reads or writes, then calls MoveNext.
  virtual LONG GetCurrentRecord() const = 0;
  virtual LONG GetNumRecords() const = 0;
  virtual int IsBOF() const = 0;
  virtual int IsEOF() const = 0;
  virtual void MoveTo(LONG record) = 0;
  virtual void MoveFirst() = 0;
  virtual void MoveLast() = 0;
  virtual void MoveNext() = 0;
  virtual void MovePrev() = 0;

  // Record transfer of the current record; 1 on success, 0 on failure.
  // Calibrated to world units.
  virtual int Read(CFmtSigRec* record) = 0;
  // Raw AD counts.
  virtual int Read(CRawSigRec* record) = 0;
  // The record's stored bytes.
  virtual int Read(CByteArray* bytes) = 0;
  // Decalibrates and writes.
  virtual int Write(CFmtSigRec* record) = 0;
  // Writing at the record count appends a record.
  virtual int Write(CRawSigRec* record) = 0;
  virtual int ReadAsVolts(CFmtSigRec* record) = 0;
  virtual int WriteAsVolts(CFmtSigRec* record) = 0;
  // Channels of the current record calibrated to world units as Read gives them, each written to a place
  // of its own: channel channels[k]'s counts[k] samples to to[k], with the record's time. Offered
  // (CanReadChannels 1) only where every channel is one of the file's with counts[k] samples per record;
  // ReadChannels 1 on success, 0 on failure as Read or for channels not offered. The base offers none.
  virtual int CanReadChannels(const UINT* channels, const UINT* counts, size_t n) const;
  virtual int ReadChannels(const UINT* channels, const UINT* counts, float* const* to, size_t n, CSDateTime& time);
  // As ReadChannels, from a record's stored bytes as Read(CByteArray*) gave them, with the time they hold:
  // 1 on success; 0 for channels not offered, or for bytes that do not hold the samples as they lie (of
  // another length, or compressed), when nothing is written. It reads only the file's layout and
  // calibration and changes nothing, so that several threads may convert records read before at once,
  // beside a thread reading the next records (after a CanReadChannels that offered the channels, and while
  // nothing writes to the file). The base converts none.
  virtual int ReadChannelsOfBytes(const CByteArray& bytes, const UINT* channels, const UINT* counts, float* const* to,
                                  size_t n, CSDateTime& time) const;

  // Events, in order of begin sample, then end sample. AddStatusItem takes the event and sets changed;
  // UpdateStatusItemAt copies the given event (the caller keeps it); DeleteStatusItemAt deletes event i.
  virtual UINT GetNumStatusItems() const = 0;
  virtual const CStatusItem* GetStatusItemAt(UINT index) const = 0;
  virtual void AddStatusItem(CStatusItem* item) = 0;
  virtual void UpdateStatusItemAt(UINT index, const CStatusItem* item) = 0;
  virtual void DeleteStatusItemAt(UINT index) = 0;

  // Event groups, in ascending order of group type; AddGroup takes the group and inserts it after the
  // groups of lower or equal type; DeleteGroupAt deletes the group's events, then the group.
  virtual UINT GetNumGroups() const = 0;
  virtual const CStatusGroup* GetGroupAt(UINT index) const = 0;
  virtual void AddGroup(CStatusGroup* group) = 0;
  virtual void UpdateGroupAt(UINT index, const CStatusGroup* group) = 0;
  virtual void DeleteGroupAt(UINT index) = 0;

  // ---- The format factory. ----------------------------------------------------------------------------

  // Opens the recording in the format that the path has; read-write unless readOnly. A read-write open
  // that fails is tried once more read-only (the handle then says IsReadOnly with code 0); the code of the
  // last attempt is reported. With within24h, a recording whose latest range event ends more than 86,400 s
  // after its creation is closed again and reported with code 24 (not retried).
  static CSigFile* Open(LPCSTR path, int readOnly, LONG* error, int within24h);
  // Creates a recording of the given format (1 native, 2 legacy DOS, 5 outside server). The four objects
  // pass to Create when it is called: on success the handle owns them, on every failure they have been
  // deleted, so the caller deletes none of them either way. Format 4 cannot be created (code 1); any other
  // number is a failed precondition with code 11. A message box is shown only when no handle was made.
  static CSigFile* Create(LPCSTR path, CFileHeader* header, CPatientInfo* patient, CPhysicalMontage* montage,
                          CCalibration* calibration, UINT format, LONG* error);
  // Delete, copy and rename by the format of the (source) path: 1 on success, 0 on failure or for a path of
  // no known format. Copy refuses, touching nothing, a destination that names the source's own file: the
  // same path but for letter case, or any other spelling of it.
  static int Delete(LPCSTR path);
  static int Copy(LPCSTR source, LPCSTR destination, CProgressInfo* progress);
  static int Rename(LPCSTR oldPath, LPCSTR newPath);
  // 1 when the path is a recording of a known format.
  static int IsValidFormat(LPCSTR path);
  // Sizes of the video companion and of its frame index, and whether there is a video; 0 for every format
  // but the native one.
  static ULONGLONG GetDVSize(LPCSTR path);
  static ULONGLONG GetDVIdxSize(LPCSTR path);
  static int HasDV(LPCSTR path);
  // A new summary that the caller deletes, or null with the error code set; null with the error untouched
  // for a path of no known format.
  static CSigQuickInfo* GetFileQuickInfo(LPCSTR path, LONG* error);

  // A status file and its numbered companions: the files beside it with the same drive, folder and base
  // name and the extensions ".000" to ".999". Copy, rename and delete treat the status file first, then
  // the companions in ascending order, and stop at the first failure (what was done stays); 1 on success.
  static int CopyStsFile(LPCSTR source, LPCSTR destination, CProgressInfo* progress);
  static int RenameStsFile(LPCSTR oldPath, LPCSTR newPath);
  static int DeleteStsFile(LPCSTR path);
  // Empties the array, then lists the extensions (".000" ...) of the existing companions, ascending.
  static void GetStsExtensions(LPCSTR path, CStringArray* extensions);

  // The message box for a failed open or create of the file at the path: the reason for the code in a
  // sentence that names the file; nothing for a null or empty path.
  static void ErrorMessageBox(LPCSTR path, LONG code);

 protected:
  ~CSigFile() override = default;

  // For the formats' SetPhysicalMontage, before they replace the montage: deletes the groups bound to a
  // channel that no montage of the new physical montage uses, and then the events of such channels.
  void UpdateNewPhyMtgToStsGrpsItms(CPhysicalMontage* newMontage);

  // 1 when the latest end of the file's range events is less than 86,401 s after the file's creation
  // (also when there are no range events); 0 for a null file or a longer recording.
  static int IsDurationWithin24hrs(const CSigFile* file);
};

// The format number (0 to 5) of the recording at the path.
UINT GetSigFileFormat(LPCSTR path);
// 1 when every event of the file keeps the consistency rules of events, sections and records; else 0.
// Reads records to compare the events' times with theirs, but none at or past the record count (an event
// there already breaks a rule), so checking a recording that is being written leaves its I/O error clear.
int ValidateStatusItems(CSigFile* file);
