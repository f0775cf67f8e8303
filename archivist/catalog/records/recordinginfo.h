// CRecordingInfo: the row of "RecordInfo" a workstation keeps while it records (which station, for which
// patient, since when, by which technician, and where the recording is written), and CRecordingInfoSet,
// the set of its table.
#pragma once

#include "archivist/catalog/database/dbobject.h"
#include "archivist/catalog/records/infoset.h"
#include "commons/datetime.h"

class CRecordingInfoSet;

class CRecordingInfo : public CDbObject {
 public:
  static constexpr size_t kMaxWorkStationLength = 32;
  static constexpr size_t kMaxTopicLength = 24;
  static constexpr size_t kMaxPatientNameLength = 52;
  static constexpr size_t kMaxPatientIdLength = 25;
  static constexpr size_t kMaxTechStaffIdLength = 16;
  static constexpr size_t kMaxFileDescLength = 48;
  static constexpr size_t kMaxFilePathLength = 255;

  CRecordingInfo() = default;
  // Both copy every field, the object id and both row times.
  CRecordingInfo(const CRecordingInfo& other) = default;
  CRecordingInfo& operator=(const CRecordingInfo& other) = default;

  LPCSTR GetWorkStation() const { return m_strWorkStation; }
  LPCSTR GetTopic() const { return m_strTopic; }
  LPCSTR GetPatientName() const { return m_strPatientName; }
  CSDateTime GetStartTime() const { return m_dtStart; }
  LPCSTR GetPatientId1() const { return m_strPatientId1; }
  LPCSTR GetTechStaffId() const { return m_strTechStaffId; }
  UINT GetFileType() const { return m_nFileType; }
  // The logical file name of the file path (of a folder-based recording, the recording's name), in a
  // buffer of the calling thread that its next call overwrites; empty when the path cannot be split. The
  // volume id given to SetFileDesc is not read back here.
  LPCSTR GetFileDesc() const;
  // Where the recording lies as seen from this workstation now: the save folder of the device that carries
  // the recording's volume, the recording's own folder when it is stored in one, and its file name. Empty
  // when the volume is on no device or its folder cannot be determined. The catalogue is opened for the
  // look-up when it can be; the look-up works without it. The text is the calling thread's until its next
  // call.
  LPCSTR GetFilePath() const;

  // A text over its field's limit is a failed precondition ("RecInfo"); it is kept whole all the same
  // (null as empty). SetFileDesc takes the object id of the volume the recording is written to.
  void SetWorkStation(const char* text);
  void SetTopic(const char* text);
  void SetPatientName(const char* text);
  void SetPatientId1(const char* text);
  void SetTechStaffId(const char* text);
  void SetFileDesc(const char* volumeId);
  void SetFilePath(const char* path);
  void SetStartTime(CSDateTime start) { m_dtStart = start; }
  void SetFileType(UINT fileType) { m_nFileType = fileType; }

 protected:
  friend class CRecordingInfoSet;
  // The set's current row into the record, the texts as read (without the setters' checks), the start
  // time parsed, the file type as a decimal number. A set that is missing, closed or past its last row is
  // a failed precondition. 1.
  int Retrieve(CRecordingInfoSet* set);
  // The record into the current row (a new id first when it has none), without writing the row. 1.
  int Store(CRecordingInfoSet* set);
  using CDbObject::ResetDbObjId;

 private:
  CString m_strWorkStation;
  CString m_strTopic;
  CString m_strPatientName;
  CSDateTime m_dtStart;
  CString m_strPatientId1;
  CString m_strTechStaffId;
  CString m_strVolumeId;
  UINT m_nFileType = 0;
  CString m_strFilePath;
};

class CRecordingInfoSet : public CInfoSet {
  DECLARE_DYNAMIC(CRecordingInfoSet)
 public:
  explicit CRecordingInfoSet(CKorvantaDatabase* database) : CInfoSet(database) {}

  static LPCSTR GetTableNameRecordInfo() { return "RecordInfo"; }
  static LPCSTR GetFieldNameWorkStation() { return "WorkStation"; }
  static LPCSTR GetFieldNameTopic() { return "Topic"; }
  static LPCSTR GetFieldNamePatientName() { return "PatientName"; }
  static LPCSTR GetFieldNameStartTime() { return "StartTime"; }
  static LPCSTR GetFieldNamePatientId1() { return "PatientId"; }
  static LPCSTR GetFieldNameTechStaffId() { return "TechStaffId"; }
  // Holds the id of the volume the recording is written to.
  static LPCSTR GetFieldNameFileDesc() { return "FileDesc"; }
  static LPCSTR GetFieldNameFileType() { return "FileType"; }
  static LPCSTR GetFieldNameFilePath() { return "FilePath"; }

  CString GetDefaultSQL() override;
  // The current row into the record; a set without a current row is a failed precondition. 1.
  int Retrieve(CRecordingInfo* info);
  // As CFileStatisticSet::Update.
  int Update(CRecordingInfo* info);
  using CInfoSet::Update;
  int Delete();
};
