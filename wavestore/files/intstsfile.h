// CStsFile: the status data of a recording (file header, patient, physical montage, calibration, record
// codec, record count, event groups and events) behind an abstract interface. CIntStsFile keeps all of it
// in memory and reads and writes it as one ".STS" file, an object-stream archive.
//
// The .STS archive (little-endian; objects, counts and texts as the object stream stores them):
//   WORD     file version: 1 from CIntStsFile, 2 from the native signal file (same layout)
//   object   CFileHeader            (null reference allowed for each of the five objects)
//   object   CPatientInfo
//   object   the codec              (CStdCoDec for native records)
//   object   CCalibration
//   object   CPhysicalMontage       with its recording and reformatted montages
//   LONG     record count
//   count    groups, then each CStatusGroup
//   count    events, then each CStatusItem (its group as a back-reference)
// Bytes after the event array are not part of the archive: a status file may be longer than its archive.
//
// Rewriting. A status file is never written in place: the new archive goes into a new file beside it,
// as long as the old file at least, written through a handle with the writer's own share mode, handed to
// the disk and renamed over the old file while that handle stays open; that handle then is the writer's.
// A writer that dies during a rewrite leaves the previous file whole (and perhaps its unfinished new file,
// "<name>.<process>-<number>~", which the next writer to open the status file removes, as do deleting
// and renaming a native recording), so a reader always finds a whole archive and a second writer is
// refused at every moment. The content and the rename are on the disk when the rewrite returns.
//
// Results follow the suite's convention: 1 (TRUE) for done, 0 for refused or failed. Precondition
// violations (an index out of range, a change of a read-only file, an update that changes an event's range
// or a group's kind) are reported under the unit "IntStsFile".
#pragma once

#include <functional>
#include <vector>

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/file.h"
#include "platform/base/object.h"
#include "platform/base/types.h"

class CArchive;
class CFileHeader;
class CPatientInfo;
class CPhysicalMontage;
class CCalibration;
class CSigCoDec;
class CStatusGroup;
class CStatusItem;
class CStatusItemArray;
class CSigQuickInfo;

class CStsFile : public CObject {
  DECLARE_DYNAMIC(CStsFile)
 public:
  CStsFile() = default;
  CStsFile(const CStsFile&) = delete;
  CStsFile& operator=(const CStsFile&) = delete;

  // Flushes, destroys this object (the pointer is invalid afterwards) and returns the flush's result.
  virtual BOOL Close() = 0;
  // Writes the status data when it changed and the file is not read-only; TRUE at once otherwise.
  virtual BOOL Flush() = 0;
  // Flushes, then the length of the status file in bytes.
  virtual LONG GetFileSize() = 0;
  virtual LPCSTR GetFileName() const = 0;
  virtual BOOL IsReadOnly() const = 0;
  virtual void SetReadOnly() = 0;
  virtual void ClearReadOnly() = 0;
  virtual BOOL IsChanged() const = 0;
  virtual void SetChanged() = 0;
  virtual void ClearChanged() = 0;
  virtual BOOL IsIOError() const = 0;
  virtual void SetIOError() = 0;
  virtual void ClearIOError() = 0;
  virtual LONG GetIOError() const = 0;

  // The recording objects stay the status file's; each may be null.
  virtual const CFileHeader* GetFileHeader() const = 0;
  virtual const CPatientInfo* GetPatientInfo() const = 0;
  virtual const CPhysicalMontage* GetPhysicalMontage() const = 0;
  virtual const CCalibration* GetCalibration() const = 0;
  virtual const CSigCoDec* GetSigCoDec() const = 0;
  virtual LONG GetNumRecords() const = 0;
  // Each setter deletes the old object, takes the new one and sets changed; refused on a read-only file.
  virtual void SetFileHeader(CFileHeader* header) = 0;
  virtual void SetPatientInfo(CPatientInfo* patient) = 0;
  // First removes the groups and events bound to channels the new montage does not have.
  virtual void SetPhysicalMontage(CPhysicalMontage* montage) = 0;
  virtual void SetCalibration(CCalibration* calibration) = 0;
  virtual void SetSigCoDec(CSigCoDec* codec) = 0;
  virtual void SetNumRecords(LONG numRecords) = 0;

  // Events, in order of begin sample, then end sample.
  virtual UINT GetNumStatusItems() const = 0;
  virtual const CStatusItem* GetStatusItemAt(UINT index) const = 0;
  // Copies the given event over event i (same class, group, samples, times and channel); the caller keeps
  // the given object.
  virtual void UpdateStatusItemAt(UINT index, const CStatusItem* item) = 0;
  // Takes the event and inserts it in order.
  virtual void AddStatusItem(CStatusItem* item) = 0;
  virtual void DeleteStatusItemAt(UINT index) = 0;

  // Event groups, in file order.
  virtual UINT GetNumGroups() const = 0;
  virtual const CStatusGroup* GetGroupAt(UINT index) const = 0;
  // Takes the group and inserts it after the last group whose type is lower or equal.
  virtual void AddGroup(CStatusGroup* group) = 0;
  // Copies the given group over group i (same class, type and channel); the caller keeps it.
  virtual void UpdateGroupAt(UINT index, const CStatusGroup* group) = 0;
  // Deletes the group's events, last to first, then the group.
  virtual void DeleteGroupAt(UINT index) = 0;

  // Before a new physical montage is set: deletes the channel-bound groups (channel type 0) whose channel
  // no recording or reformatted montage of the new montage uses, with their events; then, when a group
  // was deleted or a group lets each event name its channel (channel type -2), deletes every event whose
  // channel is not empty and used by none of those montages. A null montage uses no channel. Works
  // through the virtual operations above, so it serves every kind of status file.
  void UpdateNewPhyMtgToStsGrpsItms(const CPhysicalMontage* newMontage);
};

class CIntStsFile : public CStsFile {
  DECLARE_DYNAMIC(CIntStsFile)
 public:
  // Empty: no file name, flags clear, no objects, no groups or events. The deriving class sets the file
  // name (and the read-only flag) before the first open.
  CIntStsFile();
  // Deletes all data held and closes the file, without writing.
  ~CIntStsFile() override;

  BOOL Close() override;
  BOOL Flush() override;
  LONG GetFileSize() override;
  LPCSTR GetFileName() const override { return m_strFileName; }
  BOOL IsReadOnly() const override { return m_bReadOnly; }
  void SetReadOnly() override { m_bReadOnly = TRUE; }
  void ClearReadOnly() override { m_bReadOnly = FALSE; }
  BOOL IsChanged() const override { return m_bChanged; }
  void SetChanged() override { m_bChanged = TRUE; }
  void ClearChanged() override { m_bChanged = FALSE; }
  BOOL IsIOError() const override { return m_bIOError; }
  void SetIOError() override { m_bIOError = TRUE; }
  void ClearIOError() override { m_bIOError = FALSE; }
  // This status file keeps no error code: always 0.
  LONG GetIOError() const override { return 0; }

  const CFileHeader* GetFileHeader() const override { return m_pFileHeader; }
  const CPatientInfo* GetPatientInfo() const override { return m_pPatientInfo; }
  const CPhysicalMontage* GetPhysicalMontage() const override { return m_pPhysicalMontage; }
  const CCalibration* GetCalibration() const override { return m_pCalibration; }
  const CSigCoDec* GetSigCoDec() const override { return m_pSigCoDec; }
  LONG GetNumRecords() const override { return m_nNumRecords; }
  void SetFileHeader(CFileHeader* header) override;
  void SetPatientInfo(CPatientInfo* patient) override;
  void SetPhysicalMontage(CPhysicalMontage* montage) override;
  void SetCalibration(CCalibration* calibration) override;
  void SetSigCoDec(CSigCoDec* codec) override;
  void SetNumRecords(LONG numRecords) override;

  UINT GetNumStatusItems() const override;
  const CStatusItem* GetStatusItemAt(UINT index) const override;
  void UpdateStatusItemAt(UINT index, const CStatusItem* item) override;
  void AddStatusItem(CStatusItem* item) override;
  void DeleteStatusItemAt(UINT index) override;
  UINT GetNumGroups() const override;
  const CStatusGroup* GetGroupAt(UINT index) const override;
  void AddGroup(CStatusGroup* group) override;
  void UpdateGroupAt(UINT index, const CStatusGroup* group) override;
  void DeleteGroupAt(UINT index) override;

  // Deletes every object, group and event held and sets the record count to 0; TRUE.
  virtual BOOL ResetStatusData();
  // Opens the status file unless it is open: read-only, for reading and letting others read and write;
  // otherwise for reading and writing, denying others write access, and then removes what a killed
  // writer's rewrite left beside it (DeleteRewriteLeftovers). Never creates the file: a missing file gives
  // FALSE with the last error 2. An empty file name is a precondition violation (FALSE).
  virtual BOOL OpenStsFile();
  // Replaces the data held by the archive of the file (versions 0 and 1; the codec must be a CStdCoDec)
  // and brings it to the current form (PatchStsInfo). A read-only status file is opened anew, so that a
  // reader following a growing recording sees the latest archive. FALSE when the file cannot be opened
  // (the I/O error stays clear, the last error tells why: 2 for a missing file); FALSE with the I/O error
  // set for a damaged, truncated or too new archive (last error 11) and for a read error. What was read
  // before a failure stays held.
  virtual BOOL ReadStsFile();
  // Writes the data held as a version 1 archive with RewriteStsFile, creating the file when it does not
  // exist. FALSE with the I/O error set when it fails (the old file is then left as it was), and on a
  // read-only status file (last error 5).
  virtual BOOL WriteStsFile();
  virtual BOOL IsStsFileOpen() const { return m_file.IsOpen(); }
  // Brings the data held to the current form with the upgrade steps below (the version is the file's);
  // ReadStsFile calls it after every read. Deriving status files may add steps of their own. TRUE.
  virtual BOOL PatchStsInfo(WORD version);

  // Summary of the recording at the path from the header and patient of the status file beside it (the
  // path's drive, folder and name, upper-cased, with ".STS"); the caller deletes it. Null on failure, with
  // the code in *error (when given) and in the last error: 87 for an empty path, 206 for a path too long
  // to split, 11 for a damaged or too new archive (version above 1), 14 out of memory, the file error's cause for a file failure (2 file not
  // found, 5 access denied, 11 sharing violation, ...), else the last error or -1. 0 on success.
  static CSigQuickInfo* GetFileQuickInfo(LPCSTR path, LONG* error);

  // Path helpers: whether a file (not a folder) exists; drive, folder and name without extension; the
  // extension with its point; drive and folder. Each fills the text and returns it; a path that cannot be
  // split (longer than MAX_PATH when made absolute) gives the empty text and null.
  static BOOL FileExists(LPCSTR path);
  static LPCSTR GetFileRoot(LPCSTR path, CString& root);
  static LPCSTR GetFileExt(LPCSTR path, CString& ext);
  static LPCSTR GetFilePath(LPCSTR path, CString& folder);

  // ---- Events and groups, for every holder of status data (this class and the native signal file) -----
  // One set of rules: a change of a read-only holder is reported and refused, and an object handed to a
  // refused Add is deleted (it passed to the holder with the call); an index at or past the count is
  // reported and then raises CInvalidArgException; an update that would move an event or change a group's
  // kind is reported and still made. Each change returns whether it changed the lists: the holder then sets
  // its changed flag.
  static const CStatusItem* StatusItemIn(const CStatusItemArray& items, UINT index);
  // Inserts the event in order of begin sample, then end sample.
  static bool AddStatusItemTo(CStatusItemArray& items, BOOL readOnly, CStatusItem* item);
  // Same class, group, samples, times (CSDateTime's equality) and channel (ignoring case); the caller keeps
  // the given event.
  static bool UpdateStatusItemIn(CStatusItemArray& items, BOOL readOnly, UINT index, const CStatusItem* item);
  static bool DeleteStatusItemFrom(CStatusItemArray& items, BOOL readOnly, UINT index);
  static const CStatusGroup* GroupIn(const CObArray& groups, UINT index);
  // Inserts the group after the last group whose type is lower or equal.
  static bool AddGroupTo(CObArray& groups, BOOL readOnly, CStatusGroup* group);
  // Same class, type and channel (ignoring case); the caller keeps the given group.
  static bool UpdateGroupIn(CObArray& groups, BOOL readOnly, UINT index, const CStatusGroup* group);
  // Deletes the group's events, last to first, then the group.
  static bool DeleteGroupFrom(CObArray& groups, CStatusItemArray& items, BOOL readOnly, UINT index);

  // ---- The status archive, for every writer and reader of .STS files ---------------------------------

  // A format's own fields between the record count and the groups (formats whose archive carries more than
  // the layout above); empty for the native layout.
  using StsExtraFields = std::function<void(CArchive&)>;
  // Writes the whole archive (layout above). Storing a file header sets its last-modified-by text.
  static void StoreStsArchive(CArchive& ar, WORD version, CFileHeader* header, CPatientInfo* patient,
                              CSigCoDec* codec, CCalibration* calibration, CPhysicalMontage* montage,
                              LONG numRecords, const CObArray& groups, const CStatusItemArray& items,
                              const StsExtraFields& extra = nullptr);
  // The archive of StoreStsArchive as bytes in memory. Raises what the objects' storing raises.
  static std::vector<BYTE> MakeStsArchive(WORD version, CFileHeader* header, CPatientInfo* patient,
                                          CSigCoDec* codec, CCalibration* calibration, CPhysicalMontage* montage,
                                          LONG numRecords, const CObArray& groups, const CStatusItemArray& items,
                                          const StsExtraFields& extra = nullptr);
  // Reads an archive into the given places, which must be empty (null pointers, empty arrays); each object
  // is placed as soon as it is read, so what was read before a failure is there for the caller, who owns
  // it. A version above maxVersion fails with bad schema; a codec that is not of codecClass (or derived
  // from it), a group that is not a CStatusGroup or an event that is not a CStatusItem with bad class.
  // The arrays are read in stored order. Returns the version read. Raises what the archive raises.
  static WORD LoadStsArchive(CArchive& ar, WORD maxVersion, const CRuntimeClass* codecClass,
                             CFileHeader*& header, CPatientInfo*& patient, CSigCoDec*& codec,
                             CCalibration*& calibration, CPhysicalMontage*& montage, LONG& numRecords,
                             CObArray& groups, CStatusItemArray& items, const StsExtraFields& extra = nullptr);

  // The safe rewrite of a status file, used by CIntStsFile and by the native signal file.
  // `file` is the writer's handle of the status file at `path` (open or closed; a missing file is
  // created; a handle open for reading only is refused with access denied, 5), `openFlags` the writer's
  // open mode for it (access and share mode). The archive is built in memory (StoreStsArchive) and
  // written, through a new handle opened with `openFlags`, to a new file beside `path`
  // (platform::FileReplacement) sized to the larger of the archive and the old file (a file made
  // pre-sized keeps its size; bytes behind the archive are zero); that file is flushed to the disk and
  // renamed over `path` while its handle stays open, the handle moves into `file`, and only then is the
  // handle of the replaced file closed. So the file at the path is held with the writer's share mode at
  // every moment, and a second writer's open is refused throughout (32). `file` is left at the end of the
  // archive, where a writer that cuts the file on closing cuts it. Raises CFileException,
  // CArchiveException or CMemoryException on failure; the old file is then untouched, the new one
  // removed, and `file` as it was.
  static void RewriteStsFile(CFile& file, LPCSTR path, UINT openFlags, WORD version, CFileHeader* header,
                             CPatientInfo* patient, CSigCoDec* codec, CCalibration* calibration,
                             CPhysicalMontage* montage, LONG numRecords, const CObArray& groups,
                             const CStatusItemArray& items);
  // The same rewrite with an archive already made (MakeStsArchive), for formats with fields of their own.
  static void RewriteStsFile(CFile& file, LPCSTR path, UINT openFlags, const std::vector<BYTE>& archive);
  // Removes what a writer killed during a rewrite may have left beside the status file at the path: the
  // new file not yet renamed ("<path>~", or "<path>.<anything>~"). 1 when none is left, 0 when one could
  // not be removed. Deleting and renaming a recording call it; copying never takes such a file.
  static int DeleteRewriteLeftovers(LPCSTR path);
  // For tests: called by RewriteStsFile with the new file's path once it is written, before the rename
  // (null: none).
  using RewriteHook = void (*)(LPCSTR newFilePath);
  static void SetRewriteHook(RewriteHook hook);
  // For tests: called by RewriteStsFile with the status file's path once the new file is in place and the
  // writer's handle holds it, before the replaced file's handle is closed (null: none).
  static void SetRenamedHook(RewriteHook hook);

  // ---- The upgrade of status data written by older versions (run after every read) -------------------
  // `groups` holds the CStatusGroup pointers in file order, `items` the events; the steps replace, add and
  // remove elements of both and delete what they replace. Each step leaves data it already upgraded alone.

  // Runs, in order: PatchGroupIDs, PatchGroupProperties, PatchGroupQualifiers, PatchPatientSex,
  // PatchStageEventProperties, PatchBookmarkEventProperties, PatchSectionEvents (with the calibration's
  // true frequency); TRUE. The version and the header are not used by these steps.
  static BOOL PatchStsInfo(CFileHeader* header, CPatientInfo* patient, CPhysicalMontage* montage,
                           CCalibration* calibration, CObArray& groups, CStatusItemArray& items,
                           WORD version);
  static BOOL PatchGroupIDs(CObArray& groups);
  static BOOL PatchGroupProperties(CObArray& groups);
  static BOOL PatchGroupQualifiers(CObArray& groups);
  static BOOL PatchPatientSex(CPatientInfo* patient);
  static void PatchStageEventProperties(CObArray& groups, CStatusItemArray& items);
  static void PatchBookmarkEventProperties(CObArray& groups, CStatusItemArray& items,
                                           const CPhysicalMontage* montage);
  static void PatchSectionEvents(CObArray& groups, CStatusItemArray& items, double trueFrequency);
  // The processing-section group of a detection group ("Spike Detection" -> the first type 1 group named
  // "Spike Section"), or null.
  static CStatusGroup* FindCorrespPrcSecGroup(const CObArray& groups, LPCSTR detectionGroupName);

 protected:
  // The open mode of the status file for this object's read-only flag.
  UINT GetOpenFlags() const;
  // WriteStsFile with the format's own fields between the record count and the groups.
  BOOL WriteStsArchive(const StsExtraFields& extra);

  CFile m_file;
  CString m_strFileName;  // full path of the .STS file
  BOOL m_bReadOnly = FALSE;
  BOOL m_bChanged = FALSE;
  BOOL m_bIOError = FALSE;
  CFileHeader* m_pFileHeader = nullptr;
  CPatientInfo* m_pPatientInfo = nullptr;
  CPhysicalMontage* m_pPhysicalMontage = nullptr;
  CCalibration* m_pCalibration = nullptr;
  CSigCoDec* m_pSigCoDec = nullptr;
  LONG m_nNumRecords = 0;
  CStatusItemArray* m_pStatusItems;  // owned array of owned events, grown 2048 at a time
  CObArray m_groups;                 // owned groups, grown 16 at a time
};
