// CFolderInfo: a folder in which a patient's recordings are filed (a row of "FolderInfo"; files name it by
// "DbFolderId"), and CFolderInfoSet, the set of its table, which may be a clone.
#pragma once

#include "archivist/catalog/database/dbobject.h"
#include "archivist/catalog/records/infoset.h"

class CFolderInfoSet;

class CFolderInfo : public CDbObject {
 public:
  // Run-time class information; the class is reported as derived from CObject.
  static CRuntimeClass classCFolderInfo;
  static CRuntimeClass* GetThisClass();
  virtual CRuntimeClass* GetRuntimeClass() const;

  static constexpr size_t kMaxFolderNameLength = 16;

  CFolderInfo() = default;
  CFolderInfo(const CFolderInfo& other) = default;
  // Callers own the records the catalogue's look-ups hand out and delete them as CFolderInfo.
  virtual ~CFolderInfo() = default;
  // Copies folder name and owner; the target keeps its own id and times.
  CFolderInfo& operator=(const CFolderInfo& other);

  LPCSTR GetFolderName() const { return m_strFolderName; }
  LPCSTR GetFolderOwner() const { return m_strFolderOwner; }
  // A name over 16 or an owner id over 32 characters is a failed precondition; the text is kept whole all
  // the same (null as empty).
  void SetFolderName(const char* name);
  void SetFolderOwner(const char* ownerId);

 protected:
  friend class CFolderInfoSet;
  // The set's current row into the record, as read. 1.
  int Retrieve(CFolderInfoSet* set);
  // The record into the current row (a new id first when it has none), without writing the row. 1.
  int Store(CFolderInfoSet* set);
  using CDbObject::ResetDbObjId;

 private:
  CString m_strFolderName;
  CString m_strFolderOwner;
};

class CFolderInfoSet : public CInfoSet {
  DECLARE_DYNAMIC(CFolderInfoSet)
 public:
  explicit CFolderInfoSet(CKorvantaDatabase* database, CFolderInfoSet* parent = nullptr)
      : CInfoSet(database, parent) {}

  static LPCSTR GetTableNameFolderInfo() { return "FolderInfo"; }
  static LPCSTR GetFieldNameFolderName() { return "FolderName"; }
  // The owning patient's id is kept in "DbPatientId".
  static LPCSTR GetFieldNameFolderOwner() { return "DbPatientId"; }

  CString GetDefaultSQL() override;
  // The current row into the record, without testing the cursor first. 1.
  int Retrieve(CFolderInfo* folder);
  // As CFileStatisticSet::Update; 0 for a clone.
  int Update(CFolderInfo* folder);
  using CInfoSet::Update;
  // 0 for a clone, and after the database error message when the server refuses the deletion.
  int Delete();
};
