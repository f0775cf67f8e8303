// CAdoRecordSet: one record set on the catalogue connection of a CAdoDatabase. It keeps the set's statement,
// filter and sort as texts and joins them into the statement it opens (BuildStatement), opens in the modes
// of the catalogue (every cursor is client-side), requeries, saves and opens saved sets, moves, and reads and
// writes columns by name as text or as variants. Failures of the data layer come out as 0 results; a broken
// link to the server sets the process's disconnected flag where the catalogue relies on it.
//
// Values from outside never enter the SQL text: SetFilter and the OpenSet forms take values for "?"
// placeholders, which travel to the data layer as parameters.
//
// A set constructed with a parent is a clone: it moves and reads its own position over the parent's rows and
// refuses every operation that opens, requeries, adds, edits, updates or deletes. Used on one thread.
#pragma once

#include <memory>
#include <vector>

#include "archivist/catalog/ado/adodatabase.h"
#include "platform/base/object.h"
#include "platform/base/olevariant.h"
#include "platform/data/recordset.h"

class CAdoRecordSet : public CObject {
  DECLARE_DYNAMIC(CAdoRecordSet)
 public:
  // database may be null (no connection: every open fails); parent makes a clone of its open rows.
  CAdoRecordSet(CAdoDatabase* database, CAdoRecordSet* parent = nullptr);
  ~CAdoRecordSet() override;
  CAdoRecordSet(const CAdoRecordSet&) = delete;
  CAdoRecordSet& operator=(const CAdoRecordSet&) = delete;

  void SetSql(LPCSTR sql) { m_strSql = sql ? sql : ""; }
  // The WHERE part (with or without the keyword), with the values of its "?" placeholders.
  void SetFilter(LPCSTR filter, const std::vector<Ado::Value>& parameters = {});
  CString GetFilter() const { return m_strFilter; }
  virtual CString GetSort() const { return m_strSort; }
  virtual void SetSort(LPCSTR sort) { m_strSort = sort ? sort : ""; }
  // Empty here; each table set gives its SELECT statement.
  virtual CString GetDefaultSQL() { return CString(); }

  // The statement an open runs: the statement with " WHERE " and the filter and " ORDER BY " and the sort
  // (a keyword the text already begins with is not repeated, but a blank is put before it), rewritten as the connection rewrites (see
  // CAdoDatabase::RewriteStatement; "= NULL" becomes " IS NULL"). An " ORDER BY " inside the filter moves
  // into the sort: filter and sort are changed only by that split, so building again gives the same text.
  static CString BuildStatement(const CString& sql, CString& filter, CString& sort);

  // Open type 1 opens the table of that name; options 4 open read-only.
  virtual int Open(int openType, LPCSTR sql, int options);
  // Opens GetDefaultSQL() / the statement; the time-out flag (may be null) is 1 after a query time-out.
  // The parameters are those of the statement's placeholders, followed by the filter's.
  int OpenSet(int* timedOut, const std::vector<Ado::Value>& parameters = {});
  int OpenSet(LPCSTR sql, int* timedOut, const std::vector<Ado::Value>& parameters = {});
  // Closes and opens the stored statement again; 0 for a set never opened.
  virtual int Requery(int* timedOut = nullptr);
  // A set saved by Save (the data layer's own file format), read-only; the stored sort applies.
  int Open(LPCSTR path);
  // Replaces an existing file.
  int Save(LPCSTR path);
  virtual int IsOpen() const;
  virtual int Close() const;

  virtual int MoveNext() const;
  virtual int MovePrev() const;
  virtual int MoveFirst() const;
  virtual int MoveLast() const;
  virtual int Move(LONG rows) const;
  // To the row of zero-based index n.
  int DbMoveTo(LONG index);
  virtual int IsEOF() const;
  virtual int IsBOF() const;
  // Zero-based; -1 at either end or when unknown.
  virtual LONG GetAbsolutePosition() const;
  virtual LONG GetRecordCount();

  virtual int AddNew();
  virtual int Edit();
  virtual int Update();
  // Update that shows the error's description when the server refuses the row.
  int UpdateSet();
  virtual int CancelUpdate();
  // Deletes the current row; a refused delete is cancelled.
  int DeleteSet();
  // 0 none, 1 editing, 2 new row, 8 deleted row.
  virtual short GetEditMode();

  virtual short GetFieldCount();
  // In a buffer of the calling thread that its next call overwrites; null without rows.
  LPCSTR GetFieldName(int index);
  // 1 boolean, 2 byte, 3 short, 4 long, 5 currency, 6 single, 7 double, 8 date, 9 binary, 11 long binary,
  // 12 long text, 15 GUID, 20 decimal; 10 for every other type (bounded text among them).
  short GetFieldType(int index);
  // The value as text without trailing white space; numbers in the "C" notation; empty for NULL; a byte
  // array's bytes whole, one character each.
  virtual CString GetFieldAt(LPCSTR column);
  // Stores the text trimmed at both ends; a text of blanks only stores NULL.
  virtual int SetFieldAt(LPCSTR column, LPCSTR text);
  virtual COleVariant GetFieldValue(LPCSTR column);
  virtual int SetFieldValue(LPCSTR column, const COleVariant& value);
  // column: a name (text) or an index.
  virtual HRESULT SetFieldValueNull(const COleVariant& column);
  // The actual size in bytes of the column's value in the current row.
  HRESULT get_FieldSize(const COleVariant& column, LONG* size);
  // The next `length` bytes of a long binary column of the current row into destination, whose byte array
  // the caller made with at least `length` bytes; fewer bytes at the end of the value. S_OK, or the error
  // of the first byte that cannot be stored.
  HRESULT GetChunk(LPCSTR column, LONG length, COleVariant& destination);
  // The same into a plain buffer of at least `length` bytes; the number of bytes given (0 at the end).
  // Raises the database error (E_FAIL for a set that is not open).
  LONG GetChunk(LPCSTR column, LONG length, BYTE* destination);
  // Appends bytes to a long binary column of the current row (which is then being edited); the first append
  // after moving to a row replaces the value. Raises the database error (E_FAIL for a set that is not open).
  void AppendChunk(LPCSTR column, const BYTE* bytes, LONG length);
  // Every column of the current row into the target's current row; 0 when a column fails.
  virtual int CopyCurrentRecord(CAdoRecordSet* target);
  // A read-only clone of the open rows.
  virtual int Clone(std::unique_ptr<Ado::Recordset>& clone) const;

  // ---- Search ----
  // Moves to the first row that matches one criterion ("[Name] = \"Anna\"": double quotes become
  // apostrophes) and gives 1 there; 0 when none matches (the set then stands past its end), when the set
  // stands at either end before the search (callers search right after opening), or on an error.
  virtual int FindFirst(LPCSTR criterion);
  // Bisects a set sorted on a text column (ascending when `ascending` is non-zero), comparing without regard
  // to case. `position` receives the index of the row where the search stopped (-1 when it never read a
  // row); the result is 1 when that row's value equals the key, or with `prefix` begins with it. The set
  // returns to the row it stood on. 0 on an empty set and on every error.
  virtual int BinSearch(LPCSTR column, LPCSTR key, int& position, int ascending, int prefix);
  // Seeks the current index (SetCurrentIndex) for the keys, in the index's column order. The comparison is
  // one of "<", "<=", "=", ">=", ">"; any other seeks nothing. 1 when the set stands on a found row; 0 when
  // none was found, the set offers no index (only sets opened on a table do), or on an error.
  virtual int Seek(LPCSTR comparison, const COleVariant* keys, unsigned short count);
  // The same with one to three keys; the later ones may be null.
  virtual int Seek(LPCSTR comparison, const COleVariant* key1, const COleVariant* key2 = nullptr,
                   const COleVariant* key3 = nullptr);
  // Chooses the index Seek uses; nothing on a set without index support. Errors reach the caller.
  virtual void SetCurrentIndex(LPCSTR index);

  // ---- Row locks ----
  // The application lock named by the current row's object id ("DbObjId"), taken for the session of the
  // set's connection, so that no other session (another workstation, or another connection) edits the row
  // meanwhile. Waits up to 2 s for another holder. 1 when locked; 0 for a clone, a closed set, a set at
  // either end, a row without id, or a lock not granted, after string 22432 when showMessage is non-zero.
  int LockEdit(int showMessage);
  // Gives the current row's lock back; 1 once the server was asked, even when the session held no lock.
  // 0 where LockEdit gives 0 before asking, and on an error. Shows nothing.
  int UnlockEdit();
  // The object id column that names every catalogue row.
  static constexpr const char* kDbObjIdColumn = "DbObjId";

 protected:
  Ado::Recordset* RecordSet() const { return m_set.get(); }

 private:
  // Runs "sp_getapplock" (get) or "sp_releaseapplock" on the current row's id; the procedure's return value,
  // or no value when nothing was asked (see LockEdit). Raises the data layer's errors.
  bool RunAppLock(bool get, int* returnValue);
  int OpenBuilt(LPCSTR sql, Ado::CursorTypeEnum cursor, Ado::LockTypeEnum lock, LONG options,
                const std::vector<Ado::Value>& parameters, int* timedOut, bool latchBroken);

  int m_bClone;
  std::unique_ptr<Ado::Connection> m_connection;
  std::unique_ptr<Ado::Recordset> m_set;
  CString m_strSql;
  CString m_strSort;
  CString m_strFilter;
  std::vector<Ado::Value> m_filterParameters;
  std::vector<Ado::Value> m_sqlParameters;
};
