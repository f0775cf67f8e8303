// CUserFieldsSet: the display names of the ten site-defined fields of the catalogue (the file fields
// "UserFieldF1" to "UserFieldF5" of "FileInfo" and the patient fields "UserFieldP1" to "UserFieldP5" of
// "PatientInfo"), read from and written to the table "UserFields", whose rows pair "PhyFieldName" (the
// column named) with "UserFieldName" (its display name) and carry no object id. A plain value class.
#pragma once

#include "platform/base/cstring.h"

class CKorvantaDatabase;

class CUserFieldsSet {
 public:
  static constexpr int kFields = 10;
  static constexpr size_t kMaxNameLength = 30;

  // The catalogue is not owned; null makes Retrieve and Update fail.
  explicit CUserFieldsSet(CKorvantaDatabase* database) : m_pDatabase(database) {}
  // Both copy the catalogue pointer and the ten names.
  CUserFieldsSet(const CUserFieldsSet& other) = default;
  CUserFieldsSet& operator=(const CUserFieldsSet& other) = default;

  static LPCSTR GetTableNameUserFields() { return "UserFields"; }
  static LPCSTR GetFieldNamePhyFieldName() { return "PhyFieldName"; }
  static LPCSTR GetFieldNameUserFieldName() { return "UserFieldName"; }

  // Empties the ten names and reads them: a row whose "PhyFieldName" is one of the ten column names
  // (exactly, letter case counts) names that field, a later row for the same column overriding an earlier
  // one; other rows are ignored. 1, or 0 without catalogue or when the table cannot be read.
  int Retrieve();
  // Writes the ten names (all ten even when one fails); 1 when every write gave 1.
  int Update();

  LPCSTR GetUserFieldNameF1() const { return m_names[0]; }
  LPCSTR GetUserFieldNameF2() const { return m_names[1]; }
  LPCSTR GetUserFieldNameF3() const { return m_names[2]; }
  LPCSTR GetUserFieldNameF4() const { return m_names[3]; }
  LPCSTR GetUserFieldNameF5() const { return m_names[4]; }
  LPCSTR GetUserFieldNameP1() const { return m_names[5]; }
  LPCSTR GetUserFieldNameP2() const { return m_names[6]; }
  LPCSTR GetUserFieldNameP3() const { return m_names[7]; }
  LPCSTR GetUserFieldNameP4() const { return m_names[8]; }
  LPCSTR GetUserFieldNameP5() const { return m_names[9]; }
  // A name over 30 characters is a failed precondition; it is kept whole all the same (null as empty).
  void SetUserFieldNameF1(const char* name) { SetName(0, name); }
  void SetUserFieldNameF2(const char* name) { SetName(1, name); }
  void SetUserFieldNameF3(const char* name) { SetName(2, name); }
  void SetUserFieldNameF4(const char* name) { SetName(3, name); }
  void SetUserFieldNameF5(const char* name) { SetName(4, name); }
  void SetUserFieldNameP1(const char* name) { SetName(5, name); }
  void SetUserFieldNameP2(const char* name) { SetName(6, name); }
  void SetUserFieldNameP3(const char* name) { SetName(7, name); }
  void SetUserFieldNameP4(const char* name) { SetName(8, name); }
  void SetUserFieldNameP5(const char* name) { SetName(9, name); }

 protected:
  // The row of the column gets the name: a new row when there is none, the row edited when its name
  // differs (letter case counts), nothing written when it is equal. 1 once the table was opened (whether
  // the row was written is not checked); 0 without catalogue or when the table cannot be opened.
  int UpdateAUsrFld(const char* column, const char* name);

 private:
  void SetName(int index, const char* name);

  CKorvantaDatabase* m_pDatabase;
  CString m_names[kFields];
};
