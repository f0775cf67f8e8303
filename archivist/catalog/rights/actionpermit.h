// CActionPermit: one row of the catalogue's ActionPermit table (an action's title and the letters of the
// groups allowed to take it), and CActionPermitSet, the set of its table, for the tools that edit permits.
// The rights model reads the table through a plain record set.
#pragma once

#include "archivist/catalog/database/dbobject.h"
#include "archivist/catalog/records/infoset.h"

class CActionPermitSet;

class CActionPermit : public CDbObject {
 public:
  CActionPermit() = default;
  CActionPermit(const CActionPermit& other) = default;
  CActionPermit& operator=(const CActionPermit& other) = default;
  ~CActionPermit() = default;

  LPCSTR GetAction() const { return m_strAction; }
  LPCSTR GetPermission() const { return m_strPermission; }
  // Null gives an empty text.
  void SetAction(const char* action) { m_strAction = action ? action : ""; }
  void SetPermission(const char* permission) { m_strPermission = permission ? permission : ""; }
  using CDbObject::ResetDbObjId;

 protected:
  friend class CActionPermitSet;
  // The set's current row into the record. A missing or closed set is a failed precondition (the record
  // stays as it was). 1.
  int Retrieve(CActionPermitSet* set);
  // The record into the set's current row (a new id first when it has none), without writing the row. A
  // missing or closed set is a failed precondition. 1.
  int Store(CActionPermitSet* set);

 private:
  CString m_strAction;
  CString m_strPermission;
};

class CActionPermitSet : public CInfoSet {
  DECLARE_DYNAMIC(CActionPermitSet)
 public:
  explicit CActionPermitSet(CKorvantaDatabase* database) : CInfoSet(database) {}

  static LPCSTR GetTableNameActionPermit() { return "ActionPermit"; }
  static LPCSTR GetFieldNameAction() { return "DbAction"; }
  static LPCSTR GetFieldNamePermission() { return "Permission"; }

  CString GetDefaultSQL() override;
  // The current row into the record; a set without a current row is a failed precondition. 1.
  int Retrieve(CActionPermit* permit);
  // The record into the current row: a row added with AddNew gets a new id, an edited row keeps its
  // modification stamp. 0, after the database error message, when the server refuses the row.
  int Update(CActionPermit* permit);
  using CInfoSet::Update;
  // Deletes the current row; 0, after the database error message, when the server refuses.
  int Delete();
};
