// CVolumeInfo: a storage volume (a disk or removable medium carrying recordings), a row of "VolumeInfo";
// every catalogued copy of a recording names its volume by the volume's id. CVolumeInfoSet is the set of
// the table, which may be a clone.
#pragma once

#include "archivist/catalog/database/dbobject.h"
#include "archivist/catalog/records/infoset.h"
#include "commons/datetime.h"

class CVolumeInfoSet;

class CVolumeInfo : public CDbObject {
 public:
  static constexpr size_t kMaxVolumeNameLength = 16;
  static constexpr size_t kMaxCommentLength = 255;

  CVolumeInfo() = default;
  // Both copy everything: object id, both row times, name, comment and creation time.
  CVolumeInfo(const CVolumeInfo& other) = default;
  CVolumeInfo& operator=(const CVolumeInfo& other) = default;

  LPCSTR GetVolumeName() const { return m_strVolumeName; }
  LPCSTR GetComment() const { return m_strComment; }
  CSDateTime GetDateTimeCreated() const { return m_dtCreated; }
  // A name over 16 or a comment over 255 characters is a failed precondition; the text is kept whole all
  // the same (null as empty).
  void SetVolumeName(const char* name);
  void SetComment(const char* comment);
  void SetDateTimeCreated(CSDateTime created) { m_dtCreated = created; }
  // The storage device on which this volume is mounted now (the saved media list first, then one scan); 0
  // when it is on none.
  int GetVolumeLocation(CString& location) const;

 protected:
  friend class CVolumeInfoSet;
  // The set's current row into the record; name and comment as read, without the setters' checks; the
  // creation time from "DateCreated", a blank and "TimeCreated" (a text that does not parse gives a
  // default-constructed time). 1.
  int Retrieve(CVolumeInfoSet* set);
  // The record into the current row (a new id first when it has none), the creation time as a date text
  // and a time text to the second, without writing the row. 1.
  int Store(CVolumeInfoSet* set);
  using CDbObject::ResetDbObjId;

 private:
  CString m_strVolumeName;
  CString m_strComment;
  CSDateTime m_dtCreated;
};

class CVolumeInfoSet : public CInfoSet {
  DECLARE_DYNAMIC(CVolumeInfoSet)
 public:
  explicit CVolumeInfoSet(CKorvantaDatabase* database, CVolumeInfoSet* parent = nullptr)
      : CInfoSet(database, parent) {}

  static LPCSTR GetTableNameVolumeInfo() { return "VolumeInfo"; }
  static LPCSTR GetFieldNameVolumeName() { return "VolumeName"; }
  static LPCSTR GetFieldNameComment() { return "Comment"; }
  static LPCSTR GetFieldNameDateCreated() { return "DateCreated"; }
  static LPCSTR GetFieldNameTimeCreated() { return "TimeCreated"; }

  CString GetDefaultSQL() override;
  // The current row into the record; a set without a current row is a failed precondition. 1.
  int Retrieve(CVolumeInfo* volume);
  // As CFileStatisticSet::Update; 0 for a clone.
  int Update(CVolumeInfo* volume);
  using CInfoSet::Update;
  // 0 for a clone, and after the database error message when the server refuses the deletion.
  int Delete();
};
