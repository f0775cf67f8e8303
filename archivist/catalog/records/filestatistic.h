// CFileStatistic: one keyword and value pair attached to a recording file (a row of "FileStatistic"), and
// CFileStatisticSet, the set of its table.
#pragma once

#include "archivist/catalog/database/dbobject.h"
#include "archivist/catalog/records/infoset.h"

class CFileStatisticSet;

class CFileStatistic : public CDbObject {
 public:
  static constexpr size_t kMaxKeyWordLength = 16;
  static constexpr size_t kMaxValueLength = 16;

  CFileStatistic() = default;
  // Copies everything, the object id and both times included.
  CFileStatistic(const CFileStatistic& other) = default;
  CFileStatistic& operator=(const CFileStatistic& other) = default;

  LPCSTR GetDbFileId() const { return m_strDbFileId; }
  LPCSTR GetKeyWord() const { return m_strKeyWord; }
  LPCSTR GetValue() const { return m_strValue; }
  // A text over its limit (the file id 32, keyword and value 16) is a failed precondition; it is kept
  // whole all the same (null as empty).
  void SetDbFileId(const char* id);
  void SetKeyWord(const char* keyWord);
  void SetValue(const char* value);

 protected:
  friend class CFileStatisticSet;
  // The set's current row into the record, as read. 1.
  int Retrieve(CFileStatisticSet* set);
  // The record into the current row (a new id first when it has none), without writing the row. 1.
  int Store(CFileStatisticSet* set);
  using CDbObject::ResetDbObjId;

 private:
  CString m_strDbFileId;
  CString m_strKeyWord;
  CString m_strValue;
};

class CFileStatisticSet : public CInfoSet {
  DECLARE_DYNAMIC(CFileStatisticSet)
 public:
  explicit CFileStatisticSet(CKorvantaDatabase* database) : CInfoSet(database) {}

  static LPCSTR GetTableNameFileStatistic() { return "FileStatistic"; }
  // The file's id is kept in "DbOwnerId".
  static LPCSTR GetFieldNameDbFileId() { return "DbOwnerId"; }
  static LPCSTR GetFieldNameKeyWord() { return "KeyWord"; }
  static LPCSTR GetFieldNameValue() { return "Info"; }

  CString GetDefaultSQL() override;
  // The current row into the record; a set without a current row is a failed precondition. 1.
  int Retrieve(CFileStatistic* statistic);
  // The record into the current row and the row written: a row added with AddNew gets a new id. 0, after
  // the database error message, when the server refuses the row.
  int Update(CFileStatistic* statistic);
  using CInfoSet::Update;
  // 0, after the database error message, when the server refuses the deletion.
  int Delete();
};
