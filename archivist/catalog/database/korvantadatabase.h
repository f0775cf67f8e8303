// CKorvantaDatabase: the catalogue database object, the one object through which the programs and the
// catalogue classes reach the catalogue. It stands on the catalogue connection (CAdoDatabase) and adds what
// is particular to the catalogue: the catalogue's names, held class-wide for the whole process; OpenDb, which
// opens (or switches to) the catalogue, checks rights and version, recognises the build's language in the
// multilingual data and checks the server's data share; the audit log; the catalogue's server folders; and
// the change broadcast "DB_FORCEREAD".
//
// Objects are made and opened on the main thread; the class-wide names, the no-database flag and the
// time-outs are plain process-wide values without locks.
#pragma once

#include <memory>

#include "archivist/catalog/ado/adodatabase.h"
#include "commons/datetime.h"

class CArrayNewWindows;
class CDatabaseInfo;
class CFileInfo;
class CFileReport;
class CFolderInfo;
class CObArray;
class CPatient;
class CPermissions;
class CStaff;
class CVolumeInfo;
struct CKvtDbFieldInfo;

class CKorvantaDatabase : public CAdoDatabase {
 public:
  // Reads the time-outs and names of "KvDBase.Ini" once per process and obtains the process's rights object
  // for the catalogue in use (without one the process works without a catalogue: m_bNoDatabaseMode).
  CKorvantaDatabase();
  ~CKorvantaDatabase() override;

  // Opens the catalogue in use, or switches the process to the one of connect ("<server>$<database>"). The
  // catalogue login and its password setting are those of CAdoDatabase::Open. 1 when open and usable; 0
  // with GetOpenDbErr set otherwise (a connection that opened stays open). Shows its own messages for a
  // computer name over 15 characters, the no-database mode, a database error and a too new catalogue.
  int OpenDb(const char* connect, int bWarnNewerMinor, int bVerifyShare, int bReportNoDatabase);
  // The message of the last opening failure, with the error icon; nothing after a successful opening.
  void ShowOpenDbErr();
  int GetOpenDbErr() const { return m_nOpenDbErr; }
  // A catalogue object's connection stays open until the object is destroyed.
  void Close() override {}

  static CString GetConnectStr();
  // Makes the catalogue the one this user's programs open from now on ("KvDBase.Ini"), as a switch of
  // OpenDb does once the catalogue has opened; the caller has checked that it opens.
  static void UseCatalogue(const char* server, const char* database, const char* trueServer);
  static CString GetDbServerName();
  static CString GetDatabaseName();
  static CString GetDbTrueServerName();
  static unsigned int GetMajorVersion(unsigned int version) { return version / 10; }

  // On a closed connection these raise the database error E_FAIL; else 0. The argument is not used.
  virtual long BeginTrans();
  virtual long CommitTrans(long unused);
  virtual long Rollback();

  const CDatabaseInfo* GetDatabaseInfo() const { return m_pDatabaseInfo.get(); }
  const CPermissions* GetPermissionObj() const { return m_pPermissions; }
  // The id of the catalogue language whose texts are this build's; empty before OpenDb.
  const char* GetLangCode() const { return m_strLangCode; }

  void SetIncludeDV(int value) { m_nIncludeDV = value; }
  // 0 while unset; else the value and 1.
  int GetIncludeDV(int& value) const;
  void SetTargetVolume(const char* first, const char* second);
  // Both outputs emptied; 0 when either stored text is empty, else both copied and 1.
  int GetTargetVolume(CString& first, CString& second) const;
  static void SetVerifyDbShareAccess(int verify) { m_bVerifyDbShareAccess = verify; }

  // Adds a row to the audit table LOG: the user of the rights object, the server's time and the text cut to
  // 255 characters, both as values of the statement. Nothing without a rights object; a row the server
  // refuses is lost; a closed connection raises E_FAIL.
  void AuditLog(const char* text);

  // 1 when the catalogue's scheduled backup is in order (ScheduleBackup.INI in the log folder: scheduled, the
  // last run succeeded, the last success within 3 days); else 0, after a reminder paced by the section
  // [BackupDatabase] of "KvDBase.Ini" (once a day, once in 3 days or never again, as the user chose).
  int CheckScheduleBackup();

  // ---- Single rows: look-ups and registrations ----
  // Look-ups by object id: 1 with a new record of the row (the caller deletes it) in the output; 0, with the
  // output as it was, when the row is not found or the table does not open. GetReportInfo first sets its
  // output to null and gives 0 for a null or empty id. The ids travel as values of the statement.
  int GetPatientInfo(const char* patientId, CPatient*& patient);
  int GetFileInfo(const char* fileId, CFileInfo*& fileInfo);
  int GetFolderInfo(const char* folderId, CFolderInfo*& folderInfo);
  int GetVolumeInfo(const char* volumeId, CVolumeInfo*& volumeInfo);
  int GetStaffInfo(const char* staffId, CStaff*& staff);
  int GetReportInfo(const char* reportId, CFileReport*& report);
  // The object id of the patient with that patient number ("PatientId1"); 1 when found, else 0.
  int GetPatientDbObjId(const char* patientId1, CString& patientId);
  // The montages owned by ownerId (null: by the catalogue's DatabaseInfo row) in a new array (grow step
  // 1) that the caller deletes with the montages in it; 1, also for none. 0, with montages untouched, when
  // the table does not open. A database error ends the list; what was read stays.
  int GetPhysicalMontageList(const char* ownerId, CObArray*& montages);
  // New rows (each with a new object id); the result is that of the set's Update, 0 when the table does
  // not open. RegisterPatient leaves the second doctor empty.
  int RegisterPatient(const char* patientId1, const char* patientId2, const char* lastName, const char* firstName,
                      CSDateTime birthDate, unsigned int sex, const char* address, const char* city,
                      const char* state, const char* country, const char* zip, const char* phoneHome,
                      const char* phoneWork, const char* comment, const char* doctor1Id);
  // The new row's object id; empty when the table does not open or the row is refused.
  CString RegisterVolume(const char* volumeName, const char* comment, CSDateTime created);
  int RegisterFileStatistic(const char* fileId, const char* keyWord, const char* value);
  // The report with its contents.
  int RegisterFileReport(CFileReport* report);
  // Copies every report of one file (fields and contents) as new rows of another. A database error ends the
  // copying. 1.
  int CopyFileReports(const char* fromFileId, const char* toFileId);

  // ---- Reports through the report manager ----
  // Each creates the report manager (an outside in-process server), uses it and releases it within the
  // call, on the caller's thread, which has COM initialised. 1 on success; 0 on every failure, with a
  // message only for a file that is a backup copy, a manager without templates, more marked ranges than the
  // chosen template takes, and empty report contents.
  //
  // A report of a registered file, with the number of marked ranges (0: the whole file) and the single
  // range's start and end as texts; of a folder; of a recording outside the catalogue. The creation dialog
  // is in windows (when given) while it is shown.
  int CreateReport(CFileInfo* file, unsigned int markedRanges, const char* rangeStart, const char* rangeEnd,
                   CArrayNewWindows* windows);
  int CreateReport(CFolderInfo* folder, CArrayNewWindows* windows);
  int CreateNoDbRecordingReport(const char* path, CArrayNewWindows* windows);
  // Opens or prints the stored report; reports on backup copies always read-only.
  int OpenReport(const char* reportId, int readOnly, int option);
  int PrintReport(const char* reportId, int readOnly, int option);
  // Imports the file as a new report of the file id, named reportName unless that is empty or the file's
  // logical name.
  int AddReport(const char* path, const char* reportName, const char* fileId, const char* fourthText);
  // Removes the report unless its file is a backup copy.
  int RemoveReport(const char* reportId);

  // ---- Recording files: which copy is which, and where it lies ----
  // Registers the file at path (drive or share form, or a local path inside a mapped folder) for the patient
  // of that patient number, on the volume of its drive, in a transaction: earlier rows at the same volume and
  // stored path stay as history with their file instance marked deleted, the new row gets storage status 1
  // and read status 1 for type 3 (else 2), the file instance given or a new one, and the patient's
  // "<Default>" folder when folderId is empty. A folder-based file takes the recording folder's name as its
  // description. 1 with fileId; 0, the catalogue unchanged, for a drive without volume file, an unknown
  // patient number, a new volume the user does not create, a row at that place locked by another session
  // (after a message) or a refused row. After the commit "DB_FORCEREAD" is broadcast and the audit log
  // written.
  int RegisterFile(const char* patientId1, const char* technicianId, const char* description, unsigned int fileType,
                   __int64 fileSize, CSDateTime created, const char* path, CString& fileId, const char* folderId,
                   __int64 videoSize, CString fileInstance, const char* physicianId, const char* studyType);
  // The row's new file size, in a transaction, then "DB_FORCEREAD"; 0 for an id without row or a refused
  // change (rolled back).
  int RegisterFileUpdateFileSize(const char* fileId, __int64 fileSize);
  // The row now names the folder-based file of path (a flat path becomes "\ZoroVoz\<name><ext>\<name>.SIG")
  // with the new sizes, storage status, technician and physician; description, volume, owner and instance
  // stay. As RegisterFileUpdateFileSize otherwise.
  int RegisterFileReplaceData(const char* fileId, const char* path, __int64 fileSize, __int64 videoSize,
                              unsigned int storageStatus, const char* technicianId, const char* physicianId);
  // Gives the row the fields RegisterFileReplaceData changes (stored path, sizes, storage status, technician and
  // physician) as they stand in saved, a copy of the row read before: for a replacement that did not take
  // place. As RegisterFileUpdateFileSize otherwise.
  int RegisterFileRestoreData(const char* fileId, const CFileInfo& saved);
  // The storage status of the row registered for the full path, without transaction or broadcast. 1 also
  // when no row is registered there (nothing changes); 0 when the table does not open or the server refuses
  // the change, and for a null or empty path.
  int SetStorageStatus(const char* path, unsigned int storageStatus);
  // A master is a row of storage status 1 (master file) or 5 (edited), a backup one of 2, 3, 4 or 6; both
  // 0 for a null or empty id and an id without row.
  int IsFileMaster(const char* fileId);
  int IsFileBackup(const char* fileId);
  // The first row of the volume and stored path (the path inside the volume); 1 and its id, else 0.
  int GetDbFileId(const char* volumeId, const char* storedPath, CString& fileId);
  // The same for a full path (or a local path inside a mapped folder): its volume's id (read from the volume
  // file of its drive) and its folder and file name.
  int GetDbFileId(const char* path, CString& fileId);
  // The first row of the file instance with that storage status; empty when none.
  CString GetDbFileId(const char* fileInstance, unsigned int storageStatus);
  // The working copy of a file instance: its master file, else its edited copy, else its archive file
  // (none: 0); a copy deleted earlier (its row kept, without volume) is none of them. volumeName receives
  // the copy's volume name; with bFullPath 1, path is the copy's full path where its volume is mounted now;
  // with bFullPath 0 (the volume is on no device), the stored path.
  int GetWorkingFile(const char* fileInstance, CString& volumeName, CString& path, int& bFullPath);

  // ---- Recording files: renaming them and giving them another patient, on disk and in the catalogue ----
  // Errors come back as texts in errorText for the caller to show; the results are 1 on success, else 0.
  //
  // Renames the registered file (newName: no folder, no extension) in its row and on disk, with the folder
  // of a folder-based recording. 0, with errorText unchanged, when its volume is mounted nowhere; 0 with a
  // text for a recording in progress (type 4), a row that cannot be locked or updated, and a rename refused
  // on disk, after which the row holds its previous description and path again.
  int RenameFile(CFileInfo* file, const char* newName, CString& errorText);
  // Gives the registered file the patient of that object id as owner, in its row and, for a recording
  // (type 1 or 4) on a mounted volume, in the patient data inside it. A recording that cannot be rewritten
  // gives its row and the record their previous owner back (0 with a text); a copy whose file instance is
  // deleted, and a file of another type, are done once their row holds the new owner.
  int ChangeDbOwnerId(CFileInfo* file, const char* newOwnerId, CString& errorText);
  // Gives every copy of the file's instance the file's read status, physician, technician and user fields,
  // and, when given, the new name and the new owner. Before a name or owner changes, every copy must be on
  // a mounted volume (else 0 with a text, nothing changed), and more than one copy are listed for the user
  // to confirm: Cancel gives 1 with *cancelled 1 and nothing changed. A copy whose file instance was deleted
  // (its row kept, nothing on disk) is neither checked nor listed nor renamed; it takes the new owner. When
  // one copy cannot be renamed or given the owner, the copies before it get their names and owners back and
  // the result is 0; errorText then holds the last error met. Rows change one by one, without a transaction.
  int UpdateAllFileInstances(const CFileInfo* file, CString& errorText, int* cancelled, const char* newOwnerId,
                             const char* newName);

  // Announces a catalogue change to the top-level windows of the user's running programs.
  static void BroadcastForceRead();

  // 1 when the catalogue's server is this computer.
  static int IsLocalSQLServer();
  // Splits the server name at its first backslash: computer (at least 260 characters) receives the computer
  // part, key (at least 260) "<instance>_<database>" or the database name.
  static void ParseSQLComputerAndInstanceDbNameKey(char* computer, char* key);
  // The catalogue's folders on its server: on this computer below the database files' folder without
  // closing backslash, else on the server's share "\\<computer>\<key>Share\" with closing backslash. A
  // buffer of the operation that its next call overwrites; empty when it cannot be formed.
  static const char* GetSvrDataPath();
  static const char* GetSvrRptTempSubPath();
  static const char* GetSvrFileGenSubPath();
  static const char* GetSvrLogSubPath();

  // The process works without a catalogue; OpenDb then fails.
  static int m_bNoDatabaseMode;

  // A new catalogue object id: the workstation prefix (the first network adapter's address in 12 upper-case
  // hexadecimal digits; without an adapter, a decimal number derived from the computer's machine identity)
  // followed by the local time as "%04d%02d%02d%02d%02d%02d%03d" (year to millisecond), 29 characters with
  // an adapter.
  //
  // Ids are made under the machine-wide named mutex "Global\NewDbObjId", and the time of the last id issued
  // on this computer is kept beside its lock file. An id's time is always later than that one: when the
  // clock shows the same or an earlier millisecond (many ids in one millisecond, the clock set back), the
  // last time plus one millisecond is used. So the ids of one computer, of every user and process, differ
  // and increase. Any thread may call it.
  //
  // Without the machine's shared folder (see platform MachineRuntimeFolder) the ids of this process still
  // differ and increase, but not against other processes; that is reported once per process. When another
  // process holds the mutex for 10 seconds of the platform's clock, the id is made the same way and the
  // catalogue's error is reported (KvtDbAssert), each time.
  static CString GetNewDbObjId();

  // Tests only: the class-wide names and flags as at load.
  static void ResetProcessState();

 protected:
  // Runs the statement with Execute; 1, or 0 when the server refused it. E_FAIL of a closed connection
  // passes to the caller.
  int ExecuteSQL(const char* sql, const std::vector<Ado::Value>& parameters = {});
  // The same without raising: message "OK" and 1, or the error's description and 0.
  int ExecuteSQL(const char* sql, CString& message, const std::vector<Ado::Value>& parameters = {});
  // The share check of a remote catalogue: 1 when checks are off, when the data folder can be read, or when
  // the user logs on to the server's share (CLoginDlg) and the folder can be read then.
  int ConnectRemoteStation();
  static CString GetLocalDatabasePhysicalPath();

  // The catalogue's schema, for maintenance. Names compare without regard to case. FindTable shows a
  // database error and gives 0; FindTableField gives 0 on one.
  int FindTable(CString table);
  int FindTableField(CString table, CString column);
  // Adds the column; 0 after a message naming the column, the table and the error.
  int AddTableField(CString table, CKvtDbFieldInfo& field);
  // The table's columns in order, each "<alias>.<column>" (just the column without alias), separated by
  // commas; empty after a message on a database error.
  CString GetTableFieldList(CString table, CString alias);

 private:
  // One owner of the three (file, folder, or the path of a recording outside the catalogue).
  int InternalCreateReport(CFileInfo* file, CFolderInfo* folder, const char* noDbPath, unsigned int markedRanges,
                           const char* rangeStart, const char* rangeEnd, CArrayNewWindows* windows);
  // Open (slot 11) or print (slot 12).
  int HandReport(const char* reportId, int readOnly, int option, bool print);

  // Recognises (or creates) the catalogue language of this build's texts and keeps its id. 1.
  int UpdateMultLangData(int bAddMissing);
  int ReadDatabaseInfo();
  static void WriteConnectKeys();

  std::unique_ptr<CDatabaseInfo> m_pDatabaseInfo;
  CString m_strLangCode;
  const CPermissions* m_pPermissions = nullptr;
  CString m_strTargetVolume1;
  CString m_strTargetVolume2;
  int m_nIncludeDV = -1;
  int m_nOpenDbErr = 0;

  static CString m_strConnectStr;
  static CString m_strDbServerName;
  static CString m_strDatabaseName;
  static CString m_strDbTrueServerName;
  static int m_bVerifyDbShareAccess;
};
