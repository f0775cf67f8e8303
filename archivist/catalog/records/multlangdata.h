// CMultLangData: one translation of a catalogue text (a row of "MultLangData": key, language code and the
// text in that language), and CMultLangDataSet, the set of its table.
#pragma once

#include "archivist/catalog/database/dbobject.h"
#include "archivist/catalog/records/infoset.h"

class CMultLangDataSet;

class CMultLangData : public CDbObject {
 public:
  static constexpr size_t kMaxKeyCodeLength = 255;
  static constexpr size_t kMaxLanguageIdLength = 32;
  static constexpr size_t kMaxValueLength = 255;

  CMultLangData() = default;
  // Copies everything, the object id and both times included.
  CMultLangData(const CMultLangData& other) = default;
  CMultLangData& operator=(const CMultLangData& other) = default;

  LPCSTR GetKeyCode() const { return m_strKeyCode; }
  LPCSTR GetLanguageId() const { return m_strLanguageId; }
  LPCSTR GetValue() const { return m_strValue; }
  // A text over its limit is a failed precondition; it is kept whole all the same (null as empty).
  void SetKeyCode(const char* keyCode);
  void SetLanguageId(const char* languageId);
  void SetValue(const char* value);

 protected:
  friend class CMultLangDataSet;
  // The set's current row into the record, as read.
  void Retrieve(CMultLangDataSet* set);
  // The record into the current row (a new id first when it has none), without writing the row.
  void Store(CMultLangDataSet* set);
  using CDbObject::ResetDbObjId;

 private:
  CString m_strKeyCode;
  CString m_strLanguageId;
  CString m_strValue;
};

class CMultLangDataSet : public CInfoSet {
  DECLARE_DYNAMIC(CMultLangDataSet)
 public:
  explicit CMultLangDataSet(CKorvantaDatabase* database) : CInfoSet(database) {}

  static LPCSTR GetTableNameMultLangData() { return "MultLangData"; }
  static LPCSTR GetFieldNameKeyCode() { return "KeyCode"; }
  static LPCSTR GetFieldNameLanguageId() { return "LanguageId"; }
  static LPCSTR GetFieldNameValue() { return "Info"; }

  CString GetDefaultSQL() override;
  // The current row into the record; a set without a current row is a failed precondition. 1.
  int Retrieve(CMultLangData* data);
  // As CFileStatisticSet::Update.
  int Update(CMultLangData* data);
  using CInfoSet::Update;
  int Delete();
};
