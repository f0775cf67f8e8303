// CFileInfo: the catalogue record of one stored copy of a recording file (a row of "FileInfo"): the
// recording's description, file type and creation time (kept in the file header part) with the catalogue's
// bookkeeping: which copy it is, whether it was read, where it lies, whom it belongs to, its sizes, study
// type, folder and five site-defined fields. CFileInfoSet is the record set of its table.
#pragma once

#include "archivist/catalog/database/dbobject.h"
#include "archivist/catalog/records/infoset.h"
#include "wavestore/model/fileheader.h"

class CFileInfoSet;
class CVolumeInfo;

class CFileInfo : public CFileHeader, public CDbObject {
  DECLARE_DYNAMIC(CFileInfo)
 public:
  // Greatest lengths of the record's texts; a longer text given to a setter is a failed precondition
  // (source "FileInfo") and is kept all the same, except the description, which keeps its first 64.
  static constexpr int kMaxDescriptionLength = 64;
  // The description's width in catalogues of version 21 and older.
  static constexpr int kMaxOldDescriptionLength = 48;
  static constexpr int kMaxIdLength = 32;
  static constexpr int kMaxPathLength = 255;
  static constexpr int kMaxUserFieldLength = 255;
  static constexpr int kMaxStudyTypeLength = 80;

  // Empty texts, file size 0, no video size (-1), both statuses 0 ("NONE").
  CFileInfo();
  ~CFileInfo() override = default;
  // Copies the catalogue's fields; the header part (type, creation time) and the id stay the target's.
  CFileInfo& operator=(const CFileInfo& other);

  LPCSTR GetFileInstance() const { return m_strFileInstance; }
  void SetFileInstance(LPCSTR text);
  LPCSTR GetFileDescription() const { return m_strFileDescription; }
  void SetFileDescription(LPCSTR text);
  UINT GetFileTypeEnum() const { return CFileHeader::GetFileType(); }
  // "NONE", "SIG", "SPC", "SXT", "REC", "EMG"; "???" for any other number.
  LPCSTR GetFileType() const;
  // From a name in any case; anything else (empty, null) gives 0.
  void SetFileType(LPCSTR name);
  __int64 GetFileSize() const { return m_nFileSize; }
  void SetFileSize(__int64 bytes) { m_nFileSize = bytes; }
  // -1: no video size.
  __int64 GetVideoSize() const { return m_nVideoSize; }
  void SetVideoSize(__int64 bytes) { m_nVideoSize = bytes; }
  CSDateTime GetDateTimeCreated() const { return GetCreationDateTime(); }
  void SetDateTimeCreated(CSDateTime created) { SetCreationDateTime(created); }
  LPCSTR GetPath() const { return m_strPath; }
  void SetPath(LPCSTR text);
  // 0 "NONE", 1 master, 2 backup of master, 3 archive, 4 backup of archive, 5 edited, 6 backup of edited.
  UINT GetStorageStatus() const { return m_wStorageStatus; }
  void SetStorageStatus(UINT status) { m_wStorageStatus = static_cast<WORD>(status); }
  // 0 "NONE", 1 read, 2 unread.
  UINT GetReadStatus() const { return m_wReadStatus; }
  void SetReadStatus(UINT status) { m_wReadStatus = static_cast<WORD>(status); }
  LPCSTR GetDbOwnerId() const { return m_strOwnerId; }
  void SetDbOwnerId(LPCSTR id);
  LPCSTR GetDbTechnicianId() const { return m_strTechnicianId; }
  void SetDbTechnicianId(LPCSTR id);
  LPCSTR GetDbPhysicianId() const { return m_strPhysicianId; }
  void SetDbPhysicianId(LPCSTR id);
  // Empty when this copy's file was deleted.
  LPCSTR GetDbVolumeId() const { return m_strVolumeId; }
  void SetDbVolumeId(LPCSTR id);
  LPCSTR GetDbFolderId() const { return m_strFolderId; }
  void SetDbFolderId(LPCSTR id);
  LPCSTR GetUserFieldF1() const { return m_strUser[0]; }
  LPCSTR GetUserFieldF2() const { return m_strUser[1]; }
  LPCSTR GetUserFieldF3() const { return m_strUser[2]; }
  LPCSTR GetUserFieldF4() const { return m_strUser[3]; }
  LPCSTR GetUserFieldF5() const { return m_strUser[4]; }
  void SetUserFieldF1(LPCSTR text) { SetUserField(0, text); }
  void SetUserFieldF2(LPCSTR text) { SetUserField(1, text); }
  void SetUserFieldF3(LPCSTR text) { SetUserField(2, text); }
  void SetUserFieldF4(LPCSTR text) { SetUserField(3, text); }
  void SetUserFieldF5(LPCSTR text) { SetUserField(4, text); }
  LPCSTR GetDbStudyType() const { return m_strStudyType; }
  void SetDbStudyType(LPCSTR text);

  // The texts of the statuses ("NONE" for any other code), in a buffer of the calling thread that the next
  // call of the same function overwrites.
  static LPCSTR Raw_StorageStatus(UINT code);
  static LPCSTR Raw_ReadStatus(UINT code);

  // The storage device on which the file's volume is mounted now (the saved media list first, then one
  // scan); 0 when it is on none.
  int GetVolumeLocation(CString& location) const;
  // That device followed directly by the stored path; 0, with the path untouched, when the volume is on none.
  int GetFullPathFileName(CString& path) const;

  // Marks this copy's file as deleted; the row stays.
  void DeleteFileInstance();
  int IsFileInstanceDeleted() const { return m_strVolumeId.IsEmpty() ? 1 : 0; }

  CString GetFormatedFileSize() const;
  // Empty without a video size.
  CString GetFormatedVideoSize() const;

 protected:
  friend class CFileInfoSet;
  // The set's current row into the record. 1.
  int Retrieve(CFileInfoSet* set);
  // The record into the set's current row, the description first cut to the width of the set's catalogue
  // (a new id first when the record has none), without writing the row. 1.
  int Store(CFileInfoSet* set);
  void ResetDbObjId() { CDbObject::ResetDbObjId(); }

 private:
  void SetUserField(int index, LPCSTR text);

  CString m_strFileInstance;
  CString m_strFileDescription;
  __int64 m_nFileSize = 0;
  __int64 m_nVideoSize = -1;
  CString m_strPath;
  WORD m_wStorageStatus = 0;
  WORD m_wReadStatus = 0;
  CString m_strOwnerId;
  CString m_strTechnicianId;
  CString m_strPhysicianId;
  CString m_strVolumeId;
  CString m_strUser[5];
  CString m_strStudyType;
  CString m_strFolderId;
};

class CFileInfoSet : public CInfoSet {
  DECLARE_DYNAMIC(CFileInfoSet)
 public:
  explicit CFileInfoSet(CKorvantaDatabase* database) : CInfoSet(database) {}

  static LPCSTR GetTableNameFileInfo() { return "FileInfo"; }
  // "Dateiliste", in a buffer of the calling thread that the next call overwrites.
  static LPCSTR GetTableNameFileInfoAlias();
  static LPCSTR GetFieldNameFileInstance() { return "FileInstance"; }
  static LPCSTR GetFieldNameFileDescription() { return "FileDescription"; }
  static LPCSTR GetFieldNameFileType() { return "FileType"; }
  static LPCSTR GetFieldNameFileSize() { return "FileSize"; }
  static LPCSTR GetFieldNameVideoSize() { return "VideoSize"; }
  static LPCSTR GetFieldNameDateCreated() { return "DateCreated"; }
  static LPCSTR GetFieldNameTimeCreated() { return "TimeCreated"; }
  static LPCSTR GetFieldNamePath() { return "Path"; }
  static LPCSTR GetFieldNameStorageStatus() { return "StorageStatus"; }
  static LPCSTR GetFieldNameReadStatus() { return "ReadStatus"; }
  static LPCSTR GetFieldNameDbOwnerId() { return "DbOwnerId"; }
  static LPCSTR GetFieldNameDbTechnicianId() { return "DbTechnicianId"; }
  static LPCSTR GetFieldNameDbPhysicianId() { return "DbPhysicianId"; }
  static LPCSTR GetFieldNameDbVolumeId() { return "DbVolumeId"; }
  static LPCSTR GetFieldNameUserFieldF1() { return "UserFieldF1"; }
  static LPCSTR GetFieldNameUserFieldF2() { return "UserFieldF2"; }
  static LPCSTR GetFieldNameUserFieldF3() { return "UserFieldF3"; }
  static LPCSTR GetFieldNameUserFieldF4() { return "UserFieldF4"; }
  static LPCSTR GetFieldNameUserFieldF5() { return "UserFieldF5"; }
  static LPCSTR GetFieldNameStudyType() { return "StudyType"; }
  static LPCSTR GetFieldNameDbFolderId() { return "DbFolderId"; }

  CString GetDefaultSQL() override;
  // The current row into the record; a set without a current row is a failed precondition. 1.
  int Retrieve(CFileInfo* info);
  // The record into the current row and the row written: a row added with AddNew gets a new id, an edited
  // row keeps its modification stamp. 0, after the database error message, when the server refuses it.
  int Update(CFileInfo* info);
  using CInfoSet::Update;
  // Deletes the current row; 0, after the database error message, when the server refuses it.
  int Delete() { return DeleteCurrent(ObjectWord()); }
  // The row of "VolumeInfo" whose id is the current row's "DbVolumeId" into volume, read through a set of
  // its own on the same catalogue (the id reaches the server as a parameter): 1. 0, with volume unchanged,
  // when there is no such row or the volume set does not open.
  int GetVolumeInfo(CVolumeInfo* volume);

  // The "Version" of the catalogue's DatabaseInfo row (0 without one), which decides the width of the
  // descriptions the records store: as the catalogue object's OpenDb read it, else read from the row.
  UINT GetCatalogueVersion();

 private:
  static CString ObjectWord();
};
