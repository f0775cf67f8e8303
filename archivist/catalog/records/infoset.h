// CInfoSet: the base of every catalogue table's record set. It keeps the catalogue object the set belongs
// to, an index of the current row (m_nCurSel) that survives moves, requeries and re-selection so that list
// dialogs keep their selection, and the open state with which a lost connection is noticed: a set that was
// opened and is found closed without Close marks the process as disconnected (CAdoDatabase::SetDbDisconncted).
//
// Queries that take bSkipDbCheck answer for a closed catalogue without asking the set (0, 1 or -1 as each
// says) unless it is non-zero. Database errors while moving, counting, finding or requerying are swallowed
// and give the failure value. A clone (constructed with a parent) shares the parent's rows and refuses
// opening, requerying, editing, deleting and new ids. Used on the thread that made it.
#pragma once

#include <cstddef>

#include "archivist/catalog/ado/adorecordset.h"
#include "archivist/catalog/database/dbobject.h"

class CKorvantaDatabase;

class CInfoSet : public CAdoRecordSet {
  DECLARE_DYNAMIC(CInfoSet)
 public:
  // database: not owned, may be null (nothing opens); parent makes a clone of its open rows.
  explicit CInfoSet(CKorvantaDatabase* database, CInfoSet* parent = nullptr);
  ~CInfoSet() override = default;

  // The columns every catalogue table has: the object id and the times in text form 18 of CSDateTime.
  static LPCSTR GetFieldNameDbObjId() { return kDbObjIdColumn; }
  static LPCSTR GetFieldNameDbObjCreated() { return "DbObjCreated"; }
  static LPCSTR GetFieldNameDbObjModified() { return "DbObjModified"; }

  CKorvantaDatabase* GetDatabase() const { return m_pDatabase; }

  // Opens the set's default statement (or the given one) with its filter, whose placeholders take the
  // filter's values, and sort. 0 for a clone or on failure; on success the current row is 0 (-1 when
  // empty). The open type is ignored.
  virtual int OpenSet(UINT openType, LPCSTR sql, int* timedOut);
  virtual int OpenSet(LPCSTR sql, int* timedOut);
  virtual int OpenSet(UINT openType, int* timedOut);
  virtual int OpenSet(int* timedOut = nullptr);
  // Closes without raising; a set closed so never reports a lost connection.
  virtual void Close();
  virtual int IsOpen(int bSkipDbCheck) const;
  using CAdoRecordSet::Close;  // the record set's forms stay callable on a const set
  using CAdoRecordSet::IsOpen;

  int IsEmpty(int bSkipDbCheck);
  int IsCurSelValid(int bSkipDbCheck);
  int GetCurSel(int bSkipDbCheck);
  // Leaves the set on the remembered row.
  UINT DbGetCount(int bSkipDbCheck);
  // 0, with the cursor kept, for an index outside the rows.
  int DbSetCurSel(int index, int bSkipDbCheck);
  // 0 on an empty set. Next on the last row and Previous on the first give 0 and stay there.
  int DbGotoFirst();
  int DbGotoLast();
  int DbGotoNext();
  int DbGotoPrevious();
  // Moves the set back to the remembered row (row 0 when that is gone); its index, -1 when empty.
  int RestoreCurSel();
  // Selects the first row whose column text equals value exactly (case counts); else restores the
  // remembered row and gives 0.
  int FindAndSelect(LPCSTR column, LPCSTR value);
  // Requeries and selects the row of the same object id again (when it is gone, the row now at the
  // remembered index, or row 0). The requery's result, 0 for a clone.
  int RequerySet(int* timedOut);
  // 1 when the server's rows differ from the set's in their ids or order; the set is requeried.
  int DbIsSetChanged();
  int CanEdit();
  int CanDelete() { return CanEdit(); }
  // Empty for a clone.
  CString GetNewRecId();

  // The precondition of every record's Retrieve and Store: the set is given and open (with the catalogue
  // open unless bSkipDbCheck is non-zero). Otherwise a failed precondition under the record's source name,
  // and false.
  static bool IsUsableForRecord(CInfoSet* set, LPCSTR source, int bSkipDbCheck = 0);
  // The length check of the record setters: a text (null counts as empty) longer than limit characters is a
  // failed precondition under source; the setter keeps the text all the same.
  static void CheckTextLength(LPCSTR text, size_t limit, LPCSTR source);
  // A setter's whole work: the length check above, then the text (null as empty) into field.
  static void KeepText(CString& field, LPCSTR text, size_t limit, LPCSTR source);
  // The three columns every row has, for the records' Retrieve and Store. Retrieving sets the id and the
  // creation time before the modification time, since the first two stamp it. Storing gives a record
  // without id a new one, then writes the three in text form 18.
  void RetrieveDbObject(CDbObject& record);
  void StoreDbObject(CDbObject& record);

 protected:
  // The precondition of the table sets' Retrieve: a set without a current row is a failed precondition; the
  // caller goes on.
  void CheckCurrentRow(int bSkipDbCheck = 0);
  // The first step of the table sets' Update, before the record is stored into the current row: a row added
  // with AddNew gives the record a fresh id even when it carried one, and the record takes the row's
  // modification time (an edited row keeps its stamp).
  void BeginUpdate(CDbObject& record);
  // The last step of the table sets' Update, after the record was stored into the current row: writes the
  // row; a refused row shows the database error with the table's object word and gives 0.
  int UpdateCurrent(LPCSTR objectWord);
  // The table sets' Delete: deletes the current row; a refused deletion shows the database error with the
  // table's object word and gives 0, so that callers do not go on as if the row were gone.
  int DeleteCurrent(LPCSTR objectWord);
  // Whether the set is a clone.
  int IsClone() const { return m_bClone; }

 private:
  // The catalogue's open state; 1 when bSkipDbCheck is set.
  int DatabaseOpen(int bSkipDbCheck) const;
  // Whether the record set is open, noting a lost connection.
  int CheckOpen() const;
  int Opened(int result);

  CKorvantaDatabase* m_pDatabase;
  int m_nCurSel;
  int m_bOpened;
  int m_bClone;
};
