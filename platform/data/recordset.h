// Record sets with client-side cursors: the rows are fetched whole when the set opens and moved through here;
// additions, changes and deletions are written back at once to the set's one base table, by its primary key
// (by every original value when the table has none). Filter, Sort, Find and Seek work on the fetched rows.
//
// Values compare as the server's default collation does (texts without regard to case). Positions follow
// the catalogue's conventions: AbsolutePosition counts from 1, adPosBOF/adPosEOF at the ends. A set is used
// on one thread; its clones share its rows (a change through one is seen by all).
#pragma once

#include <memory>
#include <vector>

#include "platform/data/connection.h"

namespace Ado {

enum CursorTypeEnum { adOpenUnspecified = -1, adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3 };
enum LockTypeEnum { adLockUnspecified = -1, adLockReadOnly = 1, adLockPessimistic = 2, adLockOptimistic = 3,
                    adLockBatchOptimistic = 4 };
enum EditModeEnum { adEditNone = 0, adEditInProgress = 1, adEditAdd = 2, adEditDelete = 4 };
enum PositionEnum { adPosUnknown = -1, adPosBOF = -2, adPosEOF = -3 };
enum SearchDirectionEnum { adSearchBackward = -1, adSearchForward = 1 };
enum SeekEnum { adSeekFirstEQ = 1, adSeekLastEQ = 2, adSeekAfterEQ = 4, adSeekAfter = 8, adSeekBeforeEQ = 16,
                adSeekBefore = 32 };
enum CursorOptionEnum : LONG { adMovePrevious = 0x200, adBookmark = 0x2000, adFind = 0x80000, adSeek = 0x400000,
                               adIndex = 0x800000, adAddNew = 0x1000400, adDelete = 0x1000800,
                               adUpdate = 0x1008000 };

class Recordset;

// One column of the set's current row.
class Field {
 public:
  CString GetName() const;
  int GetType() const;            // DataTypeEnum
  LONG GetDefinedSize() const;
  LONG GetActualSize() const;     // bytes of the current value
  Value GetValue() const;
  void PutValue(const Value& value);
  // The next `length` bytes of a long binary value, continuing where the last GetChunk on this field of this
  // row stopped; fewer (or none) at the end.
  std::vector<BYTE> GetChunk(LONG length);
  // Appends bytes to the value being edited; the first call after moving to a row replaces the value.
  void AppendChunk(const std::vector<BYTE>& bytes);

 private:
  friend class Recordset;
  Field(Recordset* set, int index) : m_set(set), m_index(index) {}
  Recordset* m_set;
  int m_index;
};

class Recordset {
 public:
  Recordset();
  ~Recordset();
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  // Opens a statement (adCmdText), a table (adCmdTable, adCmdTableDirect) or a saved set (adCmdFile; the
  // connection may then be null). Client cursors are static whatever type is asked; the lock type decides
  // whether rows can be changed. "?" placeholders in a statement take the parameters in order.
  void Open(const CString& source, const Connection* connection, CursorTypeEnum cursorType, LockTypeEnum lockType,
            LONG options, const std::vector<Value>& parameters = {});
  void Close();
  LONG GetState() const;
  // Fetches the rows again with the same statement and parameters; filter and sort stay.
  void Requery();
  // Writes the set's columns and rows (as seen through no filter) to a file of this layer's own format.
  void Save(const CString& path) const;
  // A new set on the same rows with its own position; read-only when asked so.
  std::unique_ptr<Recordset> Clone(LockTypeEnum lockType = adLockUnspecified) const;

  CursorTypeEnum GetCursorType() const;
  LockTypeEnum GetLockType() const;
  bool Supports(LONG option) const;

  bool IsBOF() const;
  bool IsEOF() const;
  void MoveFirst();
  void MoveLast();
  void MoveNext();
  void MovePrevious();
  void Move(LONG rows);
  LONG GetAbsolutePosition() const;
  void PutAbsolutePosition(LONG position);
  LONG GetRecordCount() const;
  Value GetBookmark() const;
  void PutBookmark(const Value& bookmark);

  int GetFieldCount() const;
  Field GetField(int index);
  Field GetField(LPCSTR name);  // without regard to case; throws kItemNotFound
  Value GetCollect(LPCSTR name) { return GetField(name).GetValue(); }
  void PutCollect(LPCSTR name, const Value& value) { GetField(name).PutValue(value); }

  void AddNew();
  void Update();
  void CancelUpdate();
  void Delete();
  EditModeEnum GetEditMode() const;

  // Filter: criteria "column op value" joined by AND / OR, op one of = <> < > <= >= LIKE; values in
  // apostrophes, '#' or plain numbers, NULL with = and <>; LIKE takes * or % and ? or _. Empty: every row.
  void PutFilter(const CString& criteria);
  CString GetFilter() const;
  // Sort: "column [ASC|DESC], ...". Empty: the order fetched.
  void PutSort(const CString& sort);
  CString GetSort() const;
  // Searches from the current row (skipping `skip` rows) for one criterion "column op value"; stands on the
  // match, or at EOF (forward) / BOF (backward) when none matches.
  void Find(const CString& criteria, LONG skip = 0, SearchDirectionEnum direction = adSearchForward);
  // Index of the base table to Seek on; sets opened on a table (adCmdTableDirect) support it.
  void PutIndex(const CString& index);
  CString GetIndex() const;
  void Seek(const std::vector<Value>& keys, SeekEnum option = adSeekFirstEQ);

  struct Impl;

 private:
  friend class Field;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace Ado
