/*
 * Wraps one data-layer recordset: it composes a statement from SQL, filter and sort, opens it,
 * moves over the rows, reads and writes fields, searches, and locks the current row by its id. The
 * statement, its parameters and the filter are kept as members, so Requery can run them again. An
 * object built with a parent works on a read-only clone and refuses opening, adding, updating and
 * deleting. Errors take two routes: Quiet and the local handlers turn them into 0, while
 * KvtDbRaising passes them on as _com_error. Several handlers also set the process-wide
 * disconnected flag when the link broke.
 */
#include "archivist/catalog/ado/adorecordset.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "archivist/catalog/ado/jetsql.h"
#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "platform/data/command.h"
#include "platform/data/variant.h"
#include "platform/ui/dialog.h"

IMPLEMENT_DYNAMIC(CAdoRecordSet, CObject)

namespace {

bool IsBroken(HRESULT code) { return code == 3043 || code == 3566; }
// The literal 0x80040E31 is unsigned; the cast gives it the sign of an HRESULT, so that equal bit
// patterns compare equal.
bool IsTimeout(HRESULT code) {
  return code == static_cast<HRESULT>(0x80040E31) || code == static_cast<HRESULT>(0x0012F3D8);
}


// Runs a data-layer call whose errors become the result 0.
template <typename Call>
int Quiet(Call call) {
  try {
    call();
    return 1;
  } catch (const Ado::ComError&) {
    return 0;
  }
}

// Takes its text by value, so the caller's string keeps its case. Positions found in the result
// are used on the original.
CString RecordsetUpper(CString text) { return text.MakeUpper(); }

}  // namespace

CAdoRecordSet::CAdoRecordSet(CAdoDatabase* database, CAdoRecordSet* parent) : m_bClone(parent ? 1 : 0) {
  // Without a database there is no connection and OpenBuilt returns 0; a set saved to a file can
  // still be opened by path.
  if (database) m_connection = std::make_unique<Ado::Connection>(database->GetDbConnection());
  if (!parent) {
    m_set = std::make_unique<Ado::Recordset>();
    return;
  }
  m_strSort = parent->m_strSort;
  m_strFilter = parent->m_strFilter;
  m_filterParameters = parent->m_filterParameters;
  // Clone leaves m_set null when the parent is itself a clone or is not open. The methods test
  // m_set for that reason.
  parent->Clone(m_set);
}

CAdoRecordSet::~CAdoRecordSet() {
  // A failing close is swallowed, because an exception that leaves a destructor ends the program.
  if (m_set && m_set->GetState() == Ado::adStateOpen) Quiet([&] { m_set->Close(); });
}

void CAdoRecordSet::SetFilter(LPCSTR filter, const std::vector<Ado::Value>& parameters) {
  // Takes effect at the next open or Requery. Text and parameters are replaced together so that
  // the placeholders keep matching their values.
  m_strFilter = filter ? filter : "";
  m_filterParameters = parameters;
}

CString CAdoRecordSet::BuildStatement(const CString& sql, CString& filter, CString& sort) {
  CString statement = sql;
  // Read before the split below. Seven characters hold "WHERE " with at most one leading blank, so
  // both "WHERE A = 1" and " where A = 1" count as bringing their own keyword.
  const CString keyword = RecordsetUpper(filter).Left(7);
  const int order = RecordsetUpper(filter).Find(" ORDER BY ");
  // Moves a sort order written into the filter to sort, replacing what was there. For "Kind = 3
  // ORDER BY Name" order is 8, the filter becomes "Kind = 3" and Mid(18) gives "Name". OpenBuilt
  // passes the members by reference, so the split lasts and a later Requery builds the same
  // statement from the two parts.
  if (order > 0) {
    sort = filter.Mid(order + 10);
    filter = filter.Left(order);
  }
  CString where = jetsql::ApostropheLiterals(filter);
  statement = jetsql::ApostropheLiterals(statement);
  // In standard SQL a comparison with = NULL is true for no row, so it is turned into IS NULL, in
  // the statement as well as in the filter.
  for (LPCSTR equalsNull : {"= NULL", "=NULL"}) {
    statement.Replace(equalsNull, " IS NULL");
    where.Replace(equalsNull, " IS NULL");
  }
  statement.Replace("DISTINCTROW", "DISTINCT");
  // A part that brings its own keyword still needs a blank before it.
  auto append = [&statement](const CString& part, bool hasKeyword, LPCSTR keywordText) {
    // Both callers check that part is not empty, so part[0] exists. "SELECT * FROM T" with the
    // filter "Kind = 3" and the sort "Name" becomes "SELECT * FROM T WHERE Kind = 3 ORDER BY
    // Name".
    if (!hasKeyword)
      statement += keywordText;
    else if (part[0] != ' ' && statement.Right(1) != " ")
      statement += " ";
    statement += part;
  };
  if (!where.IsEmpty()) append(where, keyword.Find("WHERE ") >= 0, " WHERE ");
  if (!sort.IsEmpty()) append(sort, RecordsetUpper(sort).Left(10).Find("ORDER BY ") >= 0, " ORDER BY ");
  return jetsql::RewriteLike(statement);
}

int CAdoRecordSet::OpenBuilt(LPCSTR sql, Ado::CursorTypeEnum cursor, Ado::LockTypeEnum lock, LONG options,
                             const std::vector<Ado::Value>& parameters, int* timedOut, bool latchBroken) {
  if (timedOut) *timedOut = 0;
  if (!m_set || !m_connection) return 0;
  std::vector<Ado::Value> values = parameters;
  // Placeholders are matched by position. The filter's text follows the statement's, so its values
  // must come after the statement's own: one value from the SQL and two from the filter are sent
  // as 1, 2, 3 in that order.
  values.insert(values.end(), m_filterParameters.begin(), m_filterParameters.end());
  try {
    m_set->Open(BuildStatement(sql ? sql : "", m_strFilter, m_strSort), m_connection.get(), cursor, lock, options,
                values);
    return 1;
  } catch (const Ado::ComError& error) {
    // Only callers that pass latchBroken, here OpenSet, let a failed open mark the database as
    // disconnected for the whole process.
    if (latchBroken && IsBroken(error.Error())) CAdoDatabase::SetDbDisconncted(1);
    if (timedOut && IsTimeout(error.Error())) *timedOut = 1;
    return 0;
  }
}

int CAdoRecordSet::Open(int openType, LPCSTR sql, int options) {
  if (m_bClone) return 0;
  m_strSql = sql ? sql : "";
  // Values left from an earlier OpenSet must not be sent with this statement when Requery runs it.
  m_sqlParameters.clear();
  return OpenBuilt(m_strSql, openType == 1 ? Ado::adOpenKeyset : Ado::adOpenDynamic,
                   options == 4 ? Ado::adLockReadOnly : Ado::adLockOptimistic,
                   openType == 1 ? Ado::adCmdTableDirect : Ado::adCmdText, {}, nullptr, false);
}

int CAdoRecordSet::OpenSet(int* timedOut, const std::vector<Ado::Value>& parameters) {
  return OpenSet(GetDefaultSQL(), timedOut, parameters);
}

int CAdoRecordSet::OpenSet(LPCSTR sql, int* timedOut, const std::vector<Ado::Value>& parameters) {
  // Cleared ahead of the clone test, so that a refused call does not leave an old time-out
  // showing.
  if (timedOut) *timedOut = 0;
  if (m_bClone) return 0;
  m_strSql = sql ? sql : "";
  // Kept with the SQL for Requery.
  m_sqlParameters = parameters;
  return OpenBuilt(m_strSql, Ado::adOpenDynamic, Ado::adLockOptimistic, Ado::adCmdText, m_sqlParameters, timedOut,
                   true);
}

int CAdoRecordSet::Requery(int* timedOut) {
  if (timedOut) *timedOut = 0;
  if (m_bClone || !m_set || m_set->GetState() != Ado::adStateOpen) return 0;
  // The set must be closed before it can be opened again. If the second open fails it stays
  // closed, and the earlier rows are gone. A filter set since the last open is applied here.
  if (!Quiet([&] { m_set->Close(); })) return 0;
  return OpenBuilt(m_strSql, Ado::adOpenDynamic, Ado::adLockOptimistic, Ado::adCmdText, m_sqlParameters, timedOut,
                   false);
}

int CAdoRecordSet::Open(LPCSTR path) {
  if (m_bClone || !m_set || !path) return 0;
  return Quiet([&] {
    // The rows come from the file, so no connection is passed. As no statement carries the sort
    // order, it is applied to the loaded set afterwards; if that fails the result is 0 although
    // the set is open.
    m_set->Open(path, nullptr, Ado::adOpenForwardOnly, Ado::adLockBatchOptimistic, Ado::adCmdFile);
    if (!m_strSort.IsEmpty()) m_set->PutSort(m_strSort);
  });
}

int CAdoRecordSet::Save(LPCSTR path) {
  // The data layer replaces an existing file whole, so a failed save leaves the old one.
  if (!m_set || !path) return 0;
  return Quiet([&] { m_set->Save(path); });
}

int CAdoRecordSet::IsOpen() const {
  return m_set && KvtDbRaising([&] { return m_set->GetState(); }) == Ado::adStateOpen ? 1 : 0;
}

int CAdoRecordSet::Close() const {
  if (!m_set) return 0;
  // A set that is already closed counts as success; only a missing set or a failing close gives 0.
  return m_set->GetState() == Ado::adStateOpen ? Quiet([&] { m_set->Close(); }) : 1;
}

int CAdoRecordSet::MoveNext() const { return m_set ? Quiet([&] { m_set->MoveNext(); }) : 0; }
int CAdoRecordSet::MovePrev() const { return m_set ? Quiet([&] { m_set->MovePrevious(); }) : 0; }
int CAdoRecordSet::MoveFirst() const { return m_set ? Quiet([&] { m_set->MoveFirst(); }) : 0; }
int CAdoRecordSet::MoveLast() const { return m_set ? Quiet([&] { m_set->MoveLast(); }) : 0; }

int CAdoRecordSet::Move(LONG rows) const {
  // Both ends at once means that there are no rows to move over.
  if (!m_set || !IsOpen() || (IsBOF() && IsEOF())) return 0;
  return Quiet([&] { m_set->Move(rows); });
}

int CAdoRecordSet::DbMoveTo(LONG index) {
  if (!m_set || !IsOpen() || (IsBOF() && IsEOF())) return 0;
  try {
    // index is zero-based and counts from the first row. MoveFirst and Move swallow the data
    // layer's errors, and a move may run past the end, so 1 does not prove that a row was reached;
    // callers check IsEOF, as BinSearch does.
    MoveFirst();
    if (!IsEOF()) Move(index);
    return 1;
  } catch (const _com_error& error) {
    if (IsBroken(error.Error())) CAdoDatabase::SetDbDisconncted(1);
    return 0;
  }
}

// A missing set reports both ends, which makes it look empty to loops that run until IsEOF.
int CAdoRecordSet::IsEOF() const { return !m_set || KvtDbRaising([&] { return m_set->IsEOF(); }) ? 1 : 0; }
int CAdoRecordSet::IsBOF() const { return !m_set || KvtDbRaising([&] { return m_set->IsBOF(); }) ? 1 : 0; }

LONG CAdoRecordSet::GetAbsolutePosition() const {
  if (!m_set) return -1;
  const LONG position = KvtDbRaising([&] { return m_set->GetAbsolutePosition(); });
  // The data layer counts from 1 and uses values below 1 when there is no current row. Position 5
  // becomes 4, the index that DbMoveTo takes to return to the same row.
  return position > 0 ? position - 1 : -1;
}

LONG CAdoRecordSet::GetRecordCount() { return m_set ? KvtDbRaising([&] { return m_set->GetRecordCount(); }) : 0; }

int CAdoRecordSet::AddNew() { return m_bClone || !m_set ? 0 : Quiet([&] { m_set->AddNew(); }); }

// Only tells whether editing is allowed; the data layer is not called, and changes start with the
// field setters.
int CAdoRecordSet::Edit() { return m_bClone || !m_set ? 0 : 1; }

int CAdoRecordSet::Update() { return m_bClone || !m_set ? 0 : Quiet([&] { m_set->Update(); }); }

int CAdoRecordSet::UpdateSet() {
  if (m_bClone || !m_set) return 0;
  try {
    m_set->Update();
    return 1;
  } catch (const Ado::ComError& error) {
    // A broken link sets the flag without a message. Other failures show their description, and
    // the call waits until the user closes the box.
    if (IsBroken(error.Error()))
      CAdoDatabase::SetDbDisconncted(1);
    else if (!error.Description().IsEmpty())
      MessageBox(nullptr, error.Description(), nullptr, MB_OK);
    return 0;
  }
}

int CAdoRecordSet::CancelUpdate() { return m_set ? Quiet([&] { m_set->CancelUpdate(); }) : 0; }

int CAdoRecordSet::DeleteSet() {
  if (m_bClone || !m_set) return 0;
  try {
    m_set->Delete();
    return 1;
  } catch (const Ado::ComError& error) {
    if (IsBroken(error.Error())) CAdoDatabase::SetDbDisconncted(1);
    // Drops the change left pending by the failed delete, so the set can be used further; a
    // failure of the cancel itself is ignored.
    Quiet([&] { m_set->CancelUpdate(); });
    return 0;
  }
}

short CAdoRecordSet::GetEditMode() {
  if (m_bClone || !m_set) return 0;
  const Ado::EditModeEnum mode = KvtDbRaising([&] { return m_set->GetEditMode(); });
  // Deletion is reported as 8, the other modes with their ADO numbers. CopyCurrentRecord relies on
  // this when it compares with 2, adEditAdd.
  return static_cast<short>(mode == Ado::adEditDelete ? 8 : mode);
}

short CAdoRecordSet::GetFieldCount() {
  return m_set ? static_cast<short>(KvtDbRaising([&] { return m_set->GetFieldCount(); })) : 0;
}

LPCSTR CAdoRecordSet::GetFieldName(int index) {
  if (!m_set) return nullptr;
  if (index < 0 || index >= GetFieldCount()) {
    KvtDumpStack();
    KvtDbAssert(nullptr, "AdoRecordSet", __LINE__);
  }
  // The name lives in a buffer of the calling thread that the next call overwrites; copy it before
  // asking for another.
  thread_local CString name;
  name = KvtDbRaising([&] { return m_set->GetField(index).GetName(); });
  return name;
}

short CAdoRecordSet::GetFieldType(int index) {
  if (!m_set) return 10;
  if (index < 0 || index >= GetFieldCount()) {
    KvtDumpStack();
    KvtDbAssert(nullptr, "AdoRecordSet", __LINE__);
  }
  switch (KvtDbRaising([&] { return m_set->GetField(index).GetType(); })) {
    case Ado::adBoolean: return 1;
    case Ado::adUnsignedTinyInt: return 2;
    case Ado::adSmallInt: return 3;
    case Ado::adInteger: return 4;
    case Ado::adCurrency: return 5;
    case Ado::adSingle: return 6;
    case Ado::adDouble: return 7;
    case Ado::adDate: return 8;
    case Ado::adBinary: return 9;
    case Ado::adLongVarBinary: return 11;
    case Ado::adLongVarWChar: return 12;
    case Ado::adGUID: return 15;
    case Ado::adDecimal:
    case Ado::adNumeric: return 20;
    // Types without a case of their own share 10, among them adVarWChar, adVarChar and adChar. A
    // missing set gives 10 too.
    default: return 10;
  }
}

CString CAdoRecordSet::GetFieldAt(LPCSTR column) {
  if (!m_set || !column) return CString();
  try {
    const Ado::Value value = m_set->GetCollect(column);
    CString text = value.AsText();
    // A byte-array column's bytes come whole: trailing blanks and line ends are data there.
    if (value.GetKind() != Ado::Value::Binary) text.TrimRight(" \t\r\n");
    return text;
  } catch (const Ado::ComError&) {
    // A failed read looks the same as an empty field. Use GetFieldValue where the value's type
    // matters.
    return CString();
  }
}

int CAdoRecordSet::SetFieldAt(LPCSTR column, LPCSTR text) {
  if (m_bClone || !m_set || !column) return 0;
  CString value = text ? text : "";
  value.Trim();
  try {
    // Text that is blank after trimming is stored as NULL, not as an empty string: "  " gives
    // NULL, " 12 " gives "12".
    m_set->PutCollect(column, value.IsEmpty() ? Ado::Value::MakeNull() : Ado::Value(value));
    return 1;
  } catch (const Ado::ComError& error) {
    if (IsBroken(error.Error())) CAdoDatabase::SetDbDisconncted(1);
    return 0;
  }
}

COleVariant CAdoRecordSet::GetFieldValue(LPCSTR column) {
  if (!m_set || !column) return COleVariant();
  try {
    return Ado::ToVariant(m_set->GetCollect(column));
  } catch (const Ado::ComError&) {
    return COleVariant();
  }
}

int CAdoRecordSet::SetFieldValue(LPCSTR column, const COleVariant& value) {
  if (m_bClone || !m_set || !column) return 0;
  // Errors of the data layer are raised here, where SetFieldAt returns 0; the result 0 means only
  // that the call was refused beforehand.
  KvtDbRaising([&] { m_set->PutCollect(column, Ado::FromVariant(value)); });
  return 1;
}

HRESULT CAdoRecordSet::SetFieldValueNull(const COleVariant& column) {
  if (m_bClone || !m_set) return E_FAIL;
  KvtDbRaising([&] {
    if (column.vt == VT_BSTR) {
      m_set->GetField(CString(column.bstrVal)).PutValue(Ado::Value::MakeNull());
    } else {
      // column is constant, so the conversion to an index works on a copy. A string is taken as a
      // column name, even one made of digits.
      COleVariant index(column);
      index.ChangeType(VT_I4);
      m_set->GetField(static_cast<int>(index.lVal)).PutValue(Ado::Value::MakeNull());
    }
  });
  return S_OK;
}

HRESULT CAdoRecordSet::get_FieldSize(const COleVariant& column, LONG* size) {
  if (!m_set || column.vt != VT_BSTR || !size) return E_FAIL;
  *size = KvtDbRaising([&] { return m_set->GetField(CString(column.bstrVal)).GetActualSize(); });
  return S_OK;
}

HRESULT CAdoRecordSet::GetChunk(LPCSTR column, LONG length, COleVariant& destination) {
  if (!m_set || !column || length < 0) return E_FAIL;
  // The caller supplies the byte array. Elements are written from index 0, so its bounds must
  // start there and cover the bytes read. An element that does not fit stops the loop with its
  // error, and the bytes before it stay written.
  if (destination.vt != (VT_ARRAY | VT_UI1) || !destination.parray) return E_INVALIDARG;
  std::vector<BYTE> bytes = KvtDbRaising([&] { return m_set->GetField(column).GetChunk(length); });
  HRESULT result = S_OK;
  for (LONG i = 0; i < static_cast<LONG>(bytes.size()) && SUCCEEDED(result); ++i)
    result = SafeArrayPutElement(destination.parray, &i, &bytes[static_cast<size_t>(i)]);
  return result;
}

LONG CAdoRecordSet::GetChunk(LPCSTR column, LONG length, BYTE* destination) {
  // The return value is a byte count, so bad arguments are raised and not returned as a code.
  if (!m_set || !column || length < 0 || !destination) KvtDbThrowException(E_FAIL);
  const std::vector<BYTE> bytes = KvtDbRaising([&] { return m_set->GetField(column).GetChunk(length); });
  // destination must have room for length bytes; the result tells how many were really written.
  std::copy(bytes.begin(), bytes.end(), destination);
  return static_cast<LONG>(bytes.size());
}

void CAdoRecordSet::AppendChunk(LPCSTR column, const BYTE* bytes, LONG length) {
  // A null pointer is accepted with length 0 and appends an empty chunk.
  if (!m_set || !column || length < 0 || (!bytes && length > 0)) KvtDbThrowException(E_FAIL);
  KvtDbRaising([&] { m_set->GetField(column).AppendChunk(std::vector<BYTE>(bytes, bytes + length)); });
}

int CAdoRecordSet::CopyCurrentRecord(CAdoRecordSet* target) {
  // A target on a row being added stands on that row, even where the data layer reports its end.
  if (!target || !IsOpen() || !target->IsOpen() || IsBOF() || IsEOF() ||
      (target->GetEditMode() != 2 && (target->IsBOF() || target->IsEOF())))
    return 0;
  bool failed = false;
  for (int i = 0; i < GetFieldCount(); ++i) {
    // Copied at once, because GetFieldName returns a buffer that is reused.
    const CString name = GetFieldName(i);
    try {
      if (!target->SetFieldValue(name, GetFieldValue(name))) failed = true;
    } catch (const _com_error& error) {
      KvtDbDeleteException(error);
      // The loop goes on after a failure, for example a column that the target lacks. On 0 the
      // target may therefore hold part of the row. The row is not written here; Update or
      // CancelUpdate is left to the caller.
      failed = true;
    }
  }
  return failed ? 0 : 1;
}

int CAdoRecordSet::Clone(std::unique_ptr<Ado::Recordset>& clone) const {
  // A clone of a clone is refused, and the caller's pointer stays as it was on each 0.
  if (m_bClone || !m_set || !IsOpen()) return 0;
  clone = KvtDbRaising([&] { return m_set->Clone(Ado::adLockReadOnly); });
  return 1;
}

// ---- Search ----------------------------------------------------------------------------------------------

int CAdoRecordSet::FindFirst(LPCSTR criterion) {
  if (!m_set || !criterion) return 0;
  CString text = criterion;
  // Criteria arrive with Jet's double quotes, while the data layer's Find gets single ones: Name =
  // "Smith" is passed on as Name = 'Smith'.
  text.Replace('"', '\'');
  try {
    if (m_set->IsEOF() || m_set->IsBOF()) return 0;
    // The search covers the set from its first row, so the old position is lost; without a match
    // the set stands at its end.
    m_set->MoveFirst();
    m_set->Find(text, 0, Ado::adSearchForward);
    return m_set->IsEOF() ? 0 : 1;
  } catch (const Ado::ComError&) {
    return 0;
  }
}

int CAdoRecordSet::BinSearch(LPCSTR column, LPCSTR key, int& position, int ascending, int prefix) {
  // Expects the rows sorted by column, in the direction that ascending names, ignoring case.
  // position is the zero-based row last read, also on a miss, and stays -1 when nothing could be
  // read. The cursor is moved during the search and put back afterwards.
  position = -1;
  if (!m_set || !column || !key) return 0;
  if (!IsOpen()) {
    KvtDumpStack();
    KvtDbAssert(nullptr, "AdoRecordSet", __LINE__);
  }
  const CString wanted = key;
  // <0 when the value lies before the key in the set's order, >0 after it.
  auto order = [&](const CString& value) {
    const int c = value.CompareNoCase(wanted);
    return ascending ? c : -c;
  };
  try {
    const LONG saved = GetAbsolutePosition();
    const bool savedAtEnd = m_set->IsEOF();
    auto restore = [&] {
      if (saved >= 0) {
        DbMoveTo(saved);
      } else if (savedAtEnd && m_set->GetRecordCount() > 0) {
        m_set->MoveLast();
        m_set->MoveNext();
      }
    };
    LONG lo = 0;
    LONG hi = GetRecordCount() - 1;
    // Covers an empty set and a record count of -1, which ADO gives when it cannot tell the
    // number.
    if (hi < 0) return 0;
    const int type = m_set->GetField(column).GetType();
    // The comparison works on text, so the column must be text: numbers sort 9 before 10, strings
    // the other way round.
    if (type != Ado::adVarWChar && type != Ado::adLongVarWChar && type != Ado::adVarChar &&
        type != Ado::adLongVarChar && type != Ado::adChar) {
      KvtDumpStack();
      KvtAssert(nullptr, "AdoRecordSet", __LINE__);
    }
    CString value;
    LONG stop = -1;
    auto readAt = [&](LONG index) {
      // DbMoveTo may return 1 past the last row, hence the tests for both ends. value and stop
      // change together, so they describe the same row.
      if (!DbMoveTo(index) || m_set->IsEOF() || m_set->IsBOF()) return false;
      value = GetFieldAt(column);
      stop = index;
      return true;
    };
    // Both borders are tested before the middle. Rows Adams, Baker, Clark, Davis, key Clark: mid 1
    // is Baker, so lo becomes 1; mid 2 is Clark, not before the key, so hi becomes 2; the next
    // pass finds Clark at hi and reports 2. For Bell it ends with lo 1, hi 2, mid 1: position 1,
    // result 0. Among equal values the row reported need not be the first: A, B, B, B with key B
    // gives 3.
    while (lo <= hi) {
      if (m_set->IsBOF() || m_set->IsEOF()) break;
      if (!readAt(lo)) {
        restore();
        return 0;
      }
      if (order(value) >= 0) break;
      if (!readAt(hi)) {
        restore();
        return 0;
      }
      if (order(value) <= 0) break;
      const LONG mid = (lo + hi) / 2;
      // Where the bisection can go no further, the result describes the row at mid, the one reported.
      if (!readAt(mid)) {
        restore();
        return 0;
      }
      if (mid == lo || mid == hi) break;
      if (order(value) < 0)
        lo = mid;
      else
        hi = mid;
    }
    position = static_cast<int>(stop);
    restore();
    if (stop < 0) return 0;
    if (value.CompareNoCase(wanted) == 0) return 1;
    return prefix && value.Left(wanted.GetLength()).CompareNoCase(wanted) == 0 ? 1 : 0;
  } catch (const Ado::ComError&) {
    return 0;
  } catch (const _com_error&) {
    return 0;
  }
}

int CAdoRecordSet::Seek(LPCSTR comparison, const COleVariant* keys, unsigned short count) {
  if (!m_set || !comparison || !keys || count == 0) return 0;
  static const struct {
    const char* text;
    Ado::SeekEnum option;
  } kOptions[] = {{"<", Ado::adSeekBefore},       {"<=", Ado::adSeekBeforeEQ}, {"=", Ado::adSeekFirstEQ},
                  {">=", Ado::adSeekAfterEQ}, {">", Ado::adSeekAfter}};
  try {
    // Seek needs a provider with index support, and the index has to be chosen with
    // SetCurrentIndex beforehand. The keys follow the order of the index's columns. A comparison
    // not in the table gives 0.
    if (!m_set->Supports(Ado::adIndex) || !m_set->Supports(Ado::adSeek)) return 0;
    for (const auto& o : kOptions) {
      if (std::strcmp(comparison, o.text) != 0) continue;
      std::vector<Ado::Value> values;
      for (unsigned short i = 0; i < count; ++i) values.push_back(Ado::FromVariant(keys[i]));
      m_set->Seek(values, o.option);
      return m_set->IsEOF() || m_set->IsBOF() ? 0 : 1;
    }
    return 0;
  } catch (const Ado::ComError&) {
    return 0;
  }
}

int CAdoRecordSet::Seek(LPCSTR comparison, const COleVariant* key1, const COleVariant* key2,
                        const COleVariant* key3) {
  if (!key1) return 0;
  COleVariant keys[3];
  unsigned short count = 0;
  for (const COleVariant* key : {key1, key2, key3}) {
    // The first null ends the list, so key3 is ignored when key2 is null.
    if (!key) break;
    keys[count++] = *key;
  }
  return Seek(comparison, keys, count);
}

void CAdoRecordSet::SetCurrentIndex(LPCSTR index) {
  if (!m_set) return;
  KvtDbRaising([&] {
    // A provider without index support is passed over silently; Seek then returns 0 by the same
    // test.
    if (m_set->Supports(Ado::adIndex)) m_set->PutIndex(index ? index : "");
  });
}

// ---- Row locks ---------------------------------------------------------------------------------------------

bool CAdoRecordSet::RunAppLock(bool get, int* returnValue) {
  if (m_bClone || !m_set || !m_connection || m_set->GetState() != Ado::adStateOpen || m_set->IsBOF() ||
      m_set->IsEOF())
    return false;
  // The lock is taken on the id text of the current row, not on the row itself, so it holds back
  // only those who ask for the same resource. Releasing needs the set to stand on the same row
  // again.
  const CString resource = GetFieldAt(kDbObjIdColumn);
  if (resource.IsEmpty()) return false;
  Ado::Command command;
  command.PutActiveConnection(*m_connection);
  command.PutCommandText(get ? "sp_getapplock" : "sp_releaseapplock");
  command.PutCommandType(Ado::adCmdStoredProc);
  struct Input {
    const char* name;
    int type;
    LONG size;
    Ado::Value value;
  };
  std::vector<Input> inputs = {{"@Resource", Ado::adVarChar, 255, Ado::Value(resource)}};
  if (get) inputs.push_back({"@LockMode", Ado::adVarChar, 32, Ado::Value("Exclusive")});
  // Owned by the session, the lock does not end with a transaction; it lasts until it is released
  // or the session ends.
  inputs.push_back({"@LockOwner", Ado::adVarChar, 32, Ado::Value("Session")});
  // The wait is in milliseconds: the server gives up after two seconds.
  if (get) inputs.push_back({"@LockTimeout", Ado::adInteger, 4, Ado::Value(2000)});
  // ADO expects the return value ahead of the input parameters, which then follow in the
  // procedure's own order.
  command.AppendParameter(
      command.CreateParameter("@RETURN_VALUE", Ado::adInteger, Ado::adParamReturnValue, 4, Ado::Value(0)));
  for (const Input& input : inputs)
    command.AppendParameter(command.CreateParameter(input.name, input.type, Ado::adParamInput, input.size, input.value));
  command.Execute(nullptr, Ado::adCmdStoredProc);
  const Ado::Value result = command.GetParameter("@RETURN_VALUE").value;
  *returnValue = result.GetKind() == Ado::Value::Int ? static_cast<int>(result.AsInt()) : 0;
  return true;
}

int CAdoRecordSet::LockEdit(int showMessage) {
  auto refused = [showMessage] {
    if (showMessage) MessageBox(nullptr, ArchivistLoadString(22432), nullptr, MB_OK);
    return 0;
  };
  try {
    int result = 0;
    if (!RunAppLock(true, &result)) return 0;
    // sp_getapplock returns 0 or 1 when the lock is granted, 1 meaning after a wait, and negative
    // numbers otherwise; a test for anything but 0 would refuse a lock already held.
    return result < 0 ? refused() : 1;
  } catch (const Ado::ComError& error) {
    if (IsBroken(error.Error())) CAdoDatabase::SetDbDisconncted(1);
    // A command that times out counts as a refusal like a negative result, with the same message.
    // Other errors, and a set without a current row, return 0 without one.
    if (error.Error() == Ado::kTimeout) return refused();
    return 0;
  }
}

int CAdoRecordSet::UnlockEdit() {
  try {
    int result = 0;
    // Call it on the row that LockEdit was called on, before moving away, since the id is read
    // from the current row again.
    return RunAppLock(false, &result) ? 1 : 0;
  } catch (const Ado::ComError& error) {
    if (IsBroken(error.Error())) CAdoDatabase::SetDbDisconncted(1);
    return 0;
  }
}
