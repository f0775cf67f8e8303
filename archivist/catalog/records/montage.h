// CMontage: a physical montage kept in the catalogue (a row of "PhyMontage"), with the row's id and times
// and the id of the row it belongs to (a patient, or the DatabaseInfo row for the montages of the whole
// catalogue). The "Data" column holds the montage as one object of the suite's object stream; a CMontage
// streams as a CPhysicalMontage.
//
// CMontageSet is the set of the table (it may be a clone); CPhyMtgSet lists montages without editing
// through itself: it may be opened without the "Data" column and reaches the whole row through a second
// set of its own.
#pragma once

#include <cstddef>
#include <memory>

#include "archivist/catalog/database/dbobject.h"
#include "archivist/catalog/records/infoset.h"
#include "wavestore/model/physmtg.h"

class CMontageSet;

class CMontage : public CPhysicalMontage, public CDbObject {
 public:
  CMontage() = default;
  ~CMontage() override = default;
  // The physical montage (deep), the object id, both times and the owner id.
  CMontage& operator=(const CMontage& other);

  LPCSTR GetDbOwnerId() const { return m_strDbOwnerId; }
  // Over 32 characters is a failed precondition; the id is kept whole all the same (null as empty).
  void SetDbOwnerId(const char* ownerId);

  // Reads the montage from the bytes of a "Data" value (one object stream holding a physical montage),
  // taking its name from the stream. The stream is checked as it is read: a damaged or truncated stream
  // raises the archive's exception (CArchiveException*) with the montage unchanged; a stream holding no
  // object gives 0 with the montage unchanged; 1 when read.
  int ReadMontageData(const BYTE* bytes, size_t length);

  // Stores a copy of the montage as a new montage of the owner. While its name is that of a montage row of
  // the catalogue (any owner, ignoring case), the user is asked for another one in the rename dialog, with
  // the warning that another workstation changed the montage; the previous attempt is offered each time.
  // 1 with the new row's id and name; 1 with both left alone and nothing stored when the user cancels;
  // 0 when the table cannot be opened, holds no row or the row cannot be written.
  int SaveAsPhysicalMontage(CKorvantaDatabase* database, const char* ownerId, CString& newId, CString& newName);

 protected:
  friend class CMontageSet;
  // The set's current row into the record: ids, owner and name; then "Data": NULL keeps the montage's
  // content (with the new name), a value that cannot be read gives 0, a stream that cannot be read raises
  // the archive's exception. 1 when read.
  int Retrieve(CMontageSet* set);
  // The record into the current row (a new id first when it has none) with the montage streamed into
  // "Data", without writing the row. 0 when the stream cannot be made, or (after the database error in a
  // message box) when the server refuses "Data".
  int Store(CMontageSet* set);
  using CDbObject::ResetDbObjId;

 private:
  CString m_strDbOwnerId;
};

class CMontageSet : public CInfoSet {
  DECLARE_DYNAMIC(CMontageSet)
 public:
  explicit CMontageSet(CKorvantaDatabase* database, CMontageSet* parent = nullptr) : CInfoSet(database, parent) {}

  static LPCSTR GetTableNamePhyMontage() { return "PhyMontage"; }
  static LPCSTR GetFieldNameDbOwnerId() { return "DbOwnerId"; }
  static LPCSTR GetFieldNameMontageName() { return "MontageName"; }
  static LPCSTR GetFieldNameData() { return "Data"; }

  CString GetDefaultSQL() override;
  // The current row into the record; a set without a current row is a failed precondition. The record's
  // result: 0 when "Data" cannot be read.
  int Retrieve(CMontage* montage);
  // As CFileStatisticSet::Update; 0 for a clone and when the record cannot be stored.
  int Update(CMontage* montage);
  using CInfoSet::Update;
  // 0 for a clone, and after the database error message when the server refuses the deletion.
  int Delete();
  // 1 when the montage of the current row differs from the given one (CPhysicalMontage's comparison);
  // a set without a current row is a failed precondition.
  int IsPhyMtgChanged(CMontage* montage);

 protected:
  // A second set on the same catalogue opened on the row of the given id; null when it cannot be opened.
  std::unique_ptr<CMontageSet> OpenRow(const CString& id);
};

class CPhyMtgSet : public CMontageSet {
  DECLARE_DYNAMIC(CPhyMtgSet)
 public:
  explicit CPhyMtgSet(CKorvantaDatabase* database, CPhyMtgSet* parent = nullptr) : CMontageSet(database, parent) {}

  // "Data" (any case) is fetched through a second set on the current row's id (empty when the row is
  // gone); every other column is this set's.
  CString GetFieldAt(LPCSTR column) override;
  // This set is not edited through itself: 0, nothing done.
  int SetFieldAt(LPCSTR column, LPCSTR text) override;
  int AddNew() override;
  int Edit() override;
  int Update() override;
  int Update(CMontage* montage);
  // The whole row of the current row's id into the record through a second set: 1, or 0 when the row is
  // gone or the set cannot be opened. A set without a current row is a failed precondition.
  int Retrieve(CMontage* montage);
  // Adds the montage as a new row through a second set; 1 when written. 0 for a clone.
  virtual int AddNewPhyMtg(CMontage* montage);
  // Writes the montage into the current row's row through a second set: a pending change of this set is
  // cancelled and its row lock released, the row is locked (without a message), written and unlocked. 1,
  // also when the write fails; 0 for a clone, for a row that is gone, or when the lock is not granted.
  virtual int EditPhyMtg(CMontage* montage);
};
