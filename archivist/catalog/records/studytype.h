// CStudyTypeInfo: one entry of the list of study types (a row of "StudyType"), and CStudyTypeInfoSet, the
// set of its table, which may be a clone.
#pragma once

#include "archivist/catalog/database/dbobject.h"
#include "archivist/catalog/records/infoset.h"

class CStudyTypeInfoSet;

class CStudyTypeInfo : public CDbObject {
 public:
  static constexpr size_t kMaxStudyTypeLength = 80;

  CStudyTypeInfo() = default;
  // Copies everything, the object id and both times included.
  CStudyTypeInfo(const CStudyTypeInfo& other) = default;
  // Copies the study type only; the target keeps its own id and times.
  CStudyTypeInfo& operator=(const CStudyTypeInfo& other);

  LPCSTR GetStudyType() const { return m_strStudyType; }
  // Over 80 characters is a failed precondition; the text is kept whole all the same (null as empty).
  void SetStudyType(const char* studyType);

 protected:
  friend class CStudyTypeInfoSet;
  // The set's current row into the record, as read. 1.
  int Retrieve(CStudyTypeInfoSet* set);
  // The record into the current row (a new id first when it has none), without writing the row. 1.
  int Store(CStudyTypeInfoSet* set);
  using CDbObject::ResetDbObjId;

 private:
  CString m_strStudyType;
};

class CStudyTypeInfoSet : public CInfoSet {
  DECLARE_DYNAMIC(CStudyTypeInfoSet)
 public:
  explicit CStudyTypeInfoSet(CKorvantaDatabase* database, CStudyTypeInfoSet* parent = nullptr)
      : CInfoSet(database, parent) {}

  // The table and its own column bear the same name.
  static LPCSTR GetTableNameStudyType() { return "StudyType"; }
  static LPCSTR GetFieldNameStudyType() { return "StudyType"; }

  CString GetDefaultSQL() override;
  // The current row into the record, without testing the cursor first. 1.
  int Retrieve(CStudyTypeInfo* studyType);
  // As CFileStatisticSet::Update; 0 for a clone.
  int Update(CStudyTypeInfo* studyType);
  using CInfoSet::Update;
  // 0 for a clone, and after the database error message when the server refuses the deletion.
  int Delete();
};
