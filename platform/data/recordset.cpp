/*
 * Fetches the whole result of a query, table or row file into memory and serves it as an updatable
 * cursor. The rows sit in a store that clones share, while each set has its own view, a list of
 * row indexes, and its own position in that view. Open loads the store, works out how rows can be
 * identified in the base table and builds the view. Edits gather in a pending row until Update
 * writes them to the database and then to the store. Moves and searches first save a pending edit,
 * then drop deleted rows from the view, and only then change the position.
 */
#include "platform/data/recordset.h"

#include <algorithm>

#include "platform/base/encoding.h"
#include "platform/data/connstate.h"
#include "platform/data/criteria.h"
#include "platform/data/rowstore.h"
#include "platform/data/sqldialect.h"

namespace Ado {

using detail::ColumnMeta;

// The state of one set, copyable as a whole: Clone assigns it member by member, so the copy shares
// the store but gets its own view, position and edit state.
struct Recordset::Impl {
  std::shared_ptr<detail::ConnectionState> conn;  // null for a set opened from a file
  bool open = false;
  // Rows are appended or marked deleted but not erased, so an index held in a view or a bookmark
  // keeps naming the same row for the life of the store.
  std::shared_ptr<detail::RowStore> store;
  std::vector<size_t> view;  // indexes into store->rows, after filter, sort and index
  LONG pos = 0;              // index into view; -1 is BOF, view.size() is EOF
  CString source;
  LONG options = adCmdText;
  std::vector<Value> params;
  CursorTypeEnum cursor = adOpenForwardOnly;
  LockTypeEnum lock = adLockReadOnly;
  // Empty for a file or where no single table can be written to; with a connection, an empty name
  // makes the set read-only.
  CString baseTable;
  std::vector<int> keyColumns;      // result columns that identify a row of the base table
  std::vector<bool> tableColumn;    // result column exists in the base table
  CString filter, sort, index;
  // Result column numbers in the order of the index's key; Seek pairs its key values with them one
  // by one.
  std::vector<int> indexColumns;
  EditModeEnum edit = adEditNone;
  // The row as it will be after the edit, one value per column. During AddNew an Empty value means
  // the column was not assigned, since PutValue stores Null in place of Empty.
  std::vector<Value> pending;
  // Marks the columns assigned during this edit; only these go into the INSERT or UPDATE.
  std::vector<bool> changed;
  // Store index of the row that the chunk offsets belong to. The value -1 means no row yet, and
  // GetChunk uses -2 for a row being added, so the two do not match each other.
  size_t chunkRow = static_cast<size_t>(-1);
  std::vector<size_t> chunkOffset;
  std::vector<bool> chunkAppended;
  // The store's deletion count when this view was last cleaned. A deletion through a clone raises
  // the shared count, and the difference tells Prune there is work to do.
  size_t prunedDeletions = 0;

  void RequireOpen() const {
    if (!open) ThrowError(kObjectClosed, "The record set is not open");
  }
  bool AtRow() const { return pos >= 0 && pos < static_cast<LONG>(view.size()); }
  // Returns a reference into the store's row vector, so it must not be held across an append to
  // that vector.
  detail::Row& Current() {
    if (!AtRow()) ThrowError(kNoCurrentRecord, "Either BOF or EOF is true, or the current record has been deleted");
    detail::Row& row = store->rows[view[static_cast<size_t>(pos)]];
    if (row.deleted && edit != adEditAdd) ThrowError(kDeletedRow, "The current record has been deleted");
    return row;
  }
  // Compares without regard to case and returns the first match, so of two result columns with the
  // same name only the first is reachable by name.
  int ColumnIndex(LPCSTR name) const {
    for (size_t i = 0; i < store->columns.size(); ++i)
      if (store->columns[i].name.CompareNoCase(name) == 0) return static_cast<int>(i);
    return -1;
  }
  // A set without a connection needs only a writable lock, as its changes stay in memory. With a
  // connection it also needs a base table, which FindKeys clears when no row could be identified.
  bool Updatable() const { return lock != adLockReadOnly && (!conn || !baseTable.IsEmpty()); }

  // Takes rows deleted through this set or a clone out of the view, keeping the position on the same row or
  // on the one that followed a deleted current row.
  void Prune() {
    // Every move prunes; only a deletion since the last pruning gives it something to do.
    if (prunedDeletions == store->deletions) return;
    prunedDeletions = store->deletions;
    size_t keep = 0;
    LONG newPos = pos;
    for (size_t i = 0; i < view.size(); ++i) {
      if (store->rows[view[i]].deleted) {
        // Each deleted row ahead of the position shifts it down by one. With view 4, 7, 9 and
        // position 2, deleting rows 4 and 7 leaves view 9 and position 0, still on row 9. If the
        // current row itself is deleted, the position stays and the next row slides into it.
        if (static_cast<LONG>(i) < pos) --newPos;
        continue;
      }
      view[keep++] = view[i];
    }
    view.resize(keep);
    pos = std::clamp<LONG>(newPos, -1, static_cast<LONG>(view.size()));
  }

  // Rebuilds the view from all rows of the store, so rows added through a clone show up here, and
  // puts the position on the first row. The old view is cleared before the filter is parsed, so
  // callers must deal with criteria that fail to parse.
  void BuildView() {
    view.clear();
    prunedDeletions = store->deletions;
    std::unique_ptr<detail::Criteria> criteria;
    if (!filter.IsEmpty()) criteria = detail::Criteria::Parse(filter, store->columns);
    for (size_t i = 0; i < store->rows.size(); ++i) {
      if (store->rows[i].deleted) continue;
      if (criteria && !criteria->Matches(store->rows[i].values)) continue;
      view.push_back(i);
    }
    std::vector<std::pair<int, bool>> order;
    // A chosen index overrides the sort text, which stays stored and takes effect again once the
    // index is cleared. Index columns are all sorted ascending.
    if (!index.IsEmpty()) {
      for (int c : indexColumns) order.emplace_back(c, false);
    } else if (!sort.IsEmpty()) {
      order = detail::ParseSort(sort, store->columns);
    }
    if (!order.empty()) {
      auto& rows = store->rows;
      // Columns are compared in turn until one differs. With order (2, ascending), (0,
      // descending), rows equal in column 2 are placed by column 0, highest first. Being stable,
      // the sort leaves full ties in store order.
      std::stable_sort(view.begin(), view.end(), [&](size_t a, size_t b) {
        for (auto [c, desc] : order) {
          int r = CompareValues(rows[a].values[static_cast<size_t>(c)], rows[b].values[static_cast<size_t>(c)]);
          if (r != 0) return desc ? r > 0 : r < 0;
        }
        return false;
      });
    }
    pos = 0;
  }

  // Makes a new store rather than refilling the old one, so clones made earlier keep the rows they
  // had.
  void Load(detail::ResultData data) {
    store = std::make_shared<detail::RowStore>();
    store->columns = std::move(data.columns);
    store->rows.reserve(data.rows.size());
    for (auto& values : data.rows) store->rows.push_back(detail::Row{std::move(values), false});
  }

  // Decides which columns the WHERE clause will compare, and copies key, nullable and
  // auto-increment facts from the table to the result columns. It needs the connection, lock and
  // loaded columns in place, and skips the lookup for read-only sets.
  void FindKeys() {
    keyColumns.clear();
    tableColumn.assign(store->columns.size(), false);
    if (baseTable.IsEmpty() || lock == adLockReadOnly) return;
    auto tableColumns = conn->Guard([&](detail::Engine& e) { return e.Columns(baseTable); });
    if (tableColumns.empty()) {
      baseTable.Empty();
      return;
    }
    bool allKeys = true;
    int keysInTable = 0;
    for (auto& tc : tableColumns) {
      int i = ColumnIndex(tc.name);
      if (i >= 0) tableColumn[static_cast<size_t>(i)] = true;
      if (tc.primaryKey) {
        ++keysInTable;
        // A key of several columns counts only if all of them were selected. With key (a, b) and a
        // query returning only a and c, comparing a alone could hit several rows, so the fallback
        // below is used.
        if (i < 0) allKeys = false;
        else keyColumns.push_back(i);
        if (i >= 0) store->columns[static_cast<size_t>(i)].autoIncrement = tc.autoIncrement;
      }
      if (i >= 0) {
        store->columns[static_cast<size_t>(i)].nullable = tc.nullable;
        store->columns[static_cast<size_t>(i)].primaryKey = tc.primaryKey;
      }
    }
    if (keysInTable == 0 || !allKeys) {
      // Without the key among the columns, a row is identified by every original value it has.
      keyColumns.clear();
      for (size_t i = 0; i < store->columns.size(); ++i)
        if (tableColumn[i] && store->columns[i].type != adLongVarBinary && store->columns[i].type != adLongVarWChar)
          keyColumns.push_back(static_cast<int>(i));
    }
    if (keyColumns.empty()) baseTable.Empty();  // nothing identifies a row: the set stays read-only
  }

  // Moving away from an edited row saves it. If Update throws, the caller stops before it has
  // changed the position, and the edit stays open to be corrected or cancelled.
  void FlushEdit(Recordset& self) {
    if (edit == adEditInProgress || edit == adEditAdd) self.Update();
  }

  void ResetChunks() {
    chunkRow = static_cast<size_t>(-1);
    chunkOffset.assign(store ? store->columns.size() : 0, 0);
    chunkAppended.assign(store ? store->columns.size() : 0, false);
  }

  // Starts an edit by copying the current row, or does nothing if one is running, so assignments
  // to several fields end up in one statement. The mode is set last: if there is no current row,
  // the set stays out of edit mode.
  void BeginEdit() {
    if (edit != adEditNone) return;
    if (!Updatable()) ThrowError(kNotUpdatable, "The record set cannot be updated");
    pending = Current().values;
    changed.assign(pending.size(), false);
    edit = adEditInProgress;
  }

  // Builds the condition from the values the row had when last read or written, not from the
  // edited ones. A row that someone else has changed in these columns then matches nothing, which
  // the caller sees in the affected count.
  CString Where(detail::Engine& e, const std::vector<Value>& original, std::vector<Value>& args) const {
    CString where;
    for (int k : keyColumns) {
      if (!where.IsEmpty()) where += " AND ";
      where += detail::QuoteIdentifier(store->columns[static_cast<size_t>(k)].name, e.GetDialect());
      const Value& v = original[static_cast<size_t>(k)];
      // In SQL a comparison with "= NULL" is not true for any row, so a null needs IS NULL and
      // takes no argument.
      if (v.IsNullOrEmpty()) {
        where += " IS NULL";
      } else {
        where += e.GetDialect() == detail::Dialect::PostgreSQL ? " = $" + CString(std::to_string(args.size() + 1)) : " = ?";
        // Arguments are appended after those already present, which keeps the PostgreSQL numbers
        // in step. After an UPDATE with two SET values, the first key column gets $3.
        args.push_back(v);
      }
    }
    return where;
  }
};

namespace {
CString Placeholder(detail::Dialect d, size_t n) {
  return d == detail::Dialect::PostgreSQL ? "$" + CString(std::to_string(n)) : CString("?");
}
}  // namespace

Recordset::Recordset() : m_impl(std::make_unique<Impl>()) {}
Recordset::~Recordset() = default;

// The filter and sort set while the set was closed are kept and applied by BuildView, but any
// index is dropped. Opening a file needs no connection, as that branch returns before the check.
void Recordset::Open(const CString& source, const Connection* connection, CursorTypeEnum cursorType,
                     LockTypeEnum lockType, LONG options, const std::vector<Value>& parameters) {
  Impl& m = *m_impl;
  if (m.open) ThrowError(kObjectOpen, "The record set is already open");
  m.edit = adEditNone;
  m.cursor = cursorType;
  m.index.Empty();
  m.indexColumns.clear();
  if (options == adCmdFile) {
    m.conn.reset();
    m.Load(detail::ReadRowFile(source));
    // A file set gets a writable lock whatever was asked for. Its edits change only the rows in
    // memory; Save writes them out.
    m.lock = adLockBatchOptimistic;
    m.baseTable.Empty();
    m.keyColumns.clear();
    m.source = source;
    m.options = options;
    m.open = true;
    m.BuildView();
    m.ResetChunks();
    return;
  }
  if (!connection) ThrowError(kInvalidArgument, "A record set needs a connection");
  m.conn = connection->State();
  m.conn->errors.clear();
  m.lock = lockType == adLockUnspecified ? adLockReadOnly : lockType;
  m.source = source;
  m.options = options == adCmdUnspecified ? adCmdText : options;
  m.params = parameters;
  bool table = m.options == adCmdTable || m.options == adCmdTableDirect;
  auto data = m.conn->Guard([&](detail::Engine& e) {
    // For a table, the source is a name and is quoted as an identifier, and the parameters are not
    // used. Otherwise it is a statement and passes through Rewrite for the dialect.
    CString sql = table ? "SELECT * FROM " + detail::QuoteIdentifier(source, e.GetDialect())
                        : m.conn->Rewrite(source, e.GetDialect());
    return e.Run(sql, table ? std::vector<Value>{} : parameters);
  });
  m.baseTable = table ? source : detail::SingleTableOf(source);
  m.Load(std::move(data));
  // Must follow Load, whose columns it matches against the table, and may clear the base table
  // name set just above.
  m.FindKeys();
  m.open = true;
  m.BuildView();
  m.ResetChunks();
}

// Discards a pending edit without saving it. Only this set's hold on the store is released, so
// clones keep working.
void Recordset::Close() {
  Impl& m = *m_impl;
  m.RequireOpen();
  m.open = false;
  m.edit = adEditNone;
  m.store.reset();
  m.view.clear();
}

LONG Recordset::GetState() const { return m_impl->open ? adStateOpen : adStateClosed; }

// Runs the same source again with the options and lock already settled by the first Open, and
// discards a pending edit. The index is saved because Open clears it. The set is marked closed so
// that Open accepts it, and stays closed if the query fails. Bookmarks taken earlier refer to the
// old store.
void Recordset::Requery() {
  Impl& m = *m_impl;
  m.RequireOpen();
  if (!m.conn) ThrowError(kNotUpdatable, "A record set read from a file cannot be fetched again");
  CString source = m.source;
  LONG options = m.options;
  auto params = m.params;
  CString index = m.index;
  m.open = false;
  Connection handle(m.conn);
  Open(source, &handle, m.cursor, m.lock, options, params);
  if (!index.IsEmpty()) PutIndex(index);
}

// Hands over the store, not the view, so filter and sort do not limit what is passed on, and a
// pending edit is not part of it.
void Recordset::Save(const CString& path) const {
  const Impl& m = *m_impl;
  m.RequireOpen();
  detail::WriteRowFile(path, *m.store);
}

std::unique_ptr<Recordset> Recordset::Clone(LockTypeEnum lockType) const {
  const Impl& m = *m_impl;
  m.RequireOpen();
  auto clone = std::make_unique<Recordset>();
  Impl& c = *clone->m_impl;
  c = m;
  c.lock = lockType == adLockUnspecified ? m.lock : lockType;
  c.edit = adEditNone;
  c.pending.clear();
  c.pos = 0;
  // The copied view may still hold rows that were deleted but not yet taken out; without this the
  // clone could start on one of them.
  c.Prune();
  c.ResetChunks();
  return clone;
}

CursorTypeEnum Recordset::GetCursorType() const {
  // Rows are fetched whole at the client: whatever was asked, the cursor is static.
  return m_impl->open ? adOpenStatic : m_impl->cursor;
}
LockTypeEnum Recordset::GetLockType() const { return m_impl->lock; }

// The option may combine several flags, and all of them must be supported for the answer to be
// true. Index and seek need a set opened with adCmdTableDirect, not merely adCmdTable.
bool Recordset::Supports(LONG option) const {
  const Impl& m = *m_impl;
  if (!m.open) return false;
  LONG supported = adMovePrevious | adBookmark | adFind;
  if (m.Updatable()) supported |= adAddNew | adDelete | adUpdate;
  if (m.options == adCmdTableDirect && m.conn) supported |= adIndex | adSeek;
  return (supported & option) == option;
}

bool Recordset::IsBOF() const {
  const Impl& m = *m_impl;
  m.RequireOpen();
  // An empty view is at both ends at once, whatever the position says.
  return m.view.empty() || m.pos < 0;
}

bool Recordset::IsEOF() const {
  const Impl& m = *m_impl;
  m.RequireOpen();
  return m.view.empty() || m.pos >= static_cast<LONG>(m.view.size());
}

void Recordset::MoveFirst() {
  Impl& m = *m_impl;
  m.RequireOpen();
  m.FlushEdit(*this);
  m.Prune();
  m.pos = 0;
}

void Recordset::MoveLast() {
  Impl& m = *m_impl;
  m.RequireOpen();
  m.FlushEdit(*this);
  m.Prune();
  m.pos = m.view.empty() ? 0 : static_cast<LONG>(m.view.size()) - 1;
}

void Recordset::MoveNext() {
  Impl& m = *m_impl;
  m.RequireOpen();
  m.FlushEdit(*this);
  if (m.pos >= static_cast<LONG>(m.view.size())) ThrowError(kNoCurrentRecord, "Already at the end of the record set");
  // This must be read before Prune, which already puts the position on the row after a deleted
  // one. With view 4, 7, 9, standing on deleted row 7 at position 1, pruning leaves 4, 9 and
  // position 1 is row 9; one more step would skip it.
  bool onDeleted = m.AtRow() && m.store->rows[m.view[static_cast<size_t>(m.pos)]].deleted;
  m.Prune();
  if (!onDeleted) ++m.pos;
}

void Recordset::MovePrevious() {
  Impl& m = *m_impl;
  m.RequireOpen();
  m.FlushEdit(*this);
  if (m.pos < 0) ThrowError(kNoCurrentRecord, "Already at the beginning of the record set");
  // No special case is needed for a deleted current row here: pruning leaves the position on its
  // successor, and one step back reaches its predecessor.
  m.Prune();
  --m.pos;
  if (m.pos < -1) m.pos = -1;
}

void Recordset::Move(LONG rows) {
  Impl& m = *m_impl;
  m.RequireOpen();
  m.FlushEdit(*this);
  m.Prune();
  if (rows != 0 && m.view.empty()) ThrowError(kNoCurrentRecord, "The record set is empty");
  LONG target = m.pos + rows;
  // Going too far stops at an end instead of failing. In a view of 5 rows at position 2, Move(-10)
  // gives -1, which is BOF, and Move(10) gives 5, which is EOF.
  m.pos = std::clamp<LONG>(target, -1, static_cast<LONG>(m.view.size()));
}

LONG Recordset::GetAbsolutePosition() const {
  const Impl& m = *m_impl;
  m.RequireOpen();
  if (m.view.empty() || m.pos < 0) return adPosBOF;
  if (m.pos >= static_cast<LONG>(m.view.size())) return adPosEOF;
  return m.pos + 1;
}

void Recordset::PutAbsolutePosition(LONG position) {
  Impl& m = *m_impl;
  m.RequireOpen();
  m.FlushEdit(*this);
  m.Prune();
  if (position < 1 || position > static_cast<LONG>(m.view.size()))
    ThrowError(kInvalidArgument, "The position lies outside the record set");
  m.pos = position - 1;
}

LONG Recordset::GetRecordCount() const {
  const Impl& m = *m_impl;
  m.RequireOpen();
  LONG count = 0;
  // Counts rather than taking the view's size, because a deleted row stays in the view until the
  // next move.
  for (size_t i : m.view) count += !m.store->rows[i].deleted;
  return count;
}

// The bookmark is the row's index in the store, not its place in the view, so it survives a new
// sort or filter and also works in a clone sharing the store.
Value Recordset::GetBookmark() const {
  Impl& m = *m_impl;
  m.RequireOpen();
  m.Current();
  return Value(static_cast<int64_t>(m.view[static_cast<size_t>(m.pos)]));
}

void Recordset::PutBookmark(const Value& bookmark) {
  Impl& m = *m_impl;
  m.RequireOpen();
  m.FlushEdit(*this);
  m.Prune();
  // A row hidden by the filter or deleted is not in the view, so its bookmark is refused even
  // though the store still has it.
  auto it = std::find(m.view.begin(), m.view.end(), static_cast<size_t>(bookmark.AsInt()));
  if (bookmark.GetKind() != Value::Int || it == m.view.end())
    ThrowError(kInvalidArgument, "The bookmark names no row of this record set");
  m.pos = static_cast<LONG>(it - m.view.begin());
}

int Recordset::GetFieldCount() const {
  const Impl& m = *m_impl;
  return m.store ? static_cast<int>(m.store->columns.size()) : 0;
}

Field Recordset::GetField(int index) {
  Impl& m = *m_impl;
  m.RequireOpen();
  if (index < 0 || index >= GetFieldCount()) ThrowError(kItemNotFound, "No column of that number");
  return Field(this, index);
}

Field Recordset::GetField(LPCSTR name) {
  Impl& m = *m_impl;
  m.RequireOpen();
  int index = m.ColumnIndex(name);
  if (index < 0) ThrowError(kItemNotFound, CString("No column named ") + name);
  return Field(this, index);
}

// The position does not move until Update has stored the row, so cancelling returns to the row
// that was current before.
void Recordset::AddNew() {
  Impl& m = *m_impl;
  m.RequireOpen();
  if (!m.Updatable()) ThrowError(kNotUpdatable, "The record set cannot be updated");
  m.FlushEdit(*this);
  m.pending.assign(m.store->columns.size(), Value());
  m.changed.assign(m.store->columns.size(), false);
  m.edit = adEditAdd;
  m.ResetChunks();
}

// Writes the pending row to the database first and to the store only when that succeeded. On
// failure it throws with the edit still open, so the caller can correct it or call CancelUpdate.
void Recordset::Update() {
  Impl& m = *m_impl;
  m.RequireOpen();
  if (m.edit == adEditNone) return;
  if (!m.Updatable()) ThrowError(kNotUpdatable, "The record set cannot be updated");
  auto& columns = m.store->columns;
  if (!m.conn) {
    // A set read from a file keeps its changes to itself.
    if (m.edit == adEditAdd) {
      m.store->rows.push_back(detail::Row{m.pending, false});
      m.view.push_back(m.store->rows.size() - 1);
      m.pos = static_cast<LONG>(m.view.size()) - 1;
    } else {
      m.Current().values = m.pending;
    }
    m.edit = adEditNone;
    return;
  }
  for (size_t i = 0; i < columns.size(); ++i)
    if (m.changed[i] && !m.tableColumn[i]) ThrowError(kNotUpdatable, "Column " + columns[i].name + " cannot be written");
  if (m.edit == adEditAdd) {
    auto data = m.conn->Guard([&](detail::Engine& e) {
      CString names, marks;
      std::vector<Value> args;
      for (size_t i = 0; i < columns.size(); ++i) {
        // Unassigned columns are left out so that the engine fills in their defaults. If only name
        // and city were set, PostgreSQL gets (name, city) VALUES ($1, $2); if nothing was set,
        // DEFAULT VALUES is sent.
        if (!m.changed[i]) continue;
        if (!names.IsEmpty()) names += ", ", marks += ", ";
        names += detail::QuoteIdentifier(columns[i].name, e.GetDialect());
        args.push_back(m.pending[i]);
        marks += Placeholder(e.GetDialect(), args.size());
      }
      CString sql = "INSERT INTO " + detail::QuoteIdentifier(m.baseTable, e.GetDialect());
      sql += names.IsEmpty() ? CString(" DEFAULT VALUES") : " (" + names + ") VALUES (" + marks + ")";
      return e.Run(sql + " RETURNING *", args);
    });
    // The row as stored, with the numbers and defaults the engine gave it.
    std::vector<Value> values = m.pending;
    if (!data.rows.empty()) {
      // Returned columns are matched by name, because RETURNING * follows the table's order while
      // the set may hold only some of the columns, in another order.
      for (size_t i = 0; i < columns.size(); ++i)
        for (size_t r = 0; r < data.columns.size(); ++r)
          if (data.columns[r].name.CompareNoCase(columns[i].name) == 0) values[i] = data.rows[0][r];
    }
    for (auto& v : values)
      if (v.IsEmpty()) v = Value::MakeNull();
    m.store->rows.push_back(detail::Row{std::move(values), false});
    // The new row goes to the end of the view whatever the filter and sort say; they apply to it
    // at the next BuildView.
    m.view.push_back(m.store->rows.size() - 1);
    m.pos = static_cast<LONG>(m.view.size()) - 1;
  } else {
    detail::Row& row = m.Current();
    bool any = std::find(m.changed.begin(), m.changed.end(), true) != m.changed.end();
    if (any) {
      auto data = m.conn->Guard([&](detail::Engine& e) {
        CString set;
        std::vector<Value> args;
        for (size_t i = 0; i < columns.size(); ++i) {
          if (!m.changed[i]) continue;
          if (!set.IsEmpty()) set += ", ";
          args.push_back(m.pending[i].IsEmpty() ? Value::MakeNull() : m.pending[i]);
          set += detail::QuoteIdentifier(columns[i].name, e.GetDialect()) + " = " + Placeholder(e.GetDialect(), args.size());
        }
        // Must come after the SET loop, since the key values are bound behind the new values.
        CString where = m.Where(e, row.values, args);
        return e.Run("UPDATE " + detail::QuoteIdentifier(m.baseTable, e.GetDialect()) + " SET " + set + " WHERE " + where,
                     args);
      });
      // The statement itself succeeds when no row matches, so the count is the only sign of a lost
      // row. The row in memory keeps its old values.
      if (data.affected != 1) {
        ComError error(Error{kRowNotFound, "The row to update was changed or deleted by someone else", "Data", "", 0});
        m.conn->Record(error);
        throw error;
      }
      for (size_t i = 0; i < columns.size(); ++i)
        if (m.changed[i]) row.values[i] = m.pending[i].IsEmpty() ? Value::MakeNull() : m.pending[i];
    }
  }
  m.edit = adEditNone;
  m.pending.clear();
  m.ResetChunks();
}

void Recordset::CancelUpdate() {
  Impl& m = *m_impl;
  m.RequireOpen();
  m.edit = adEditNone;
  m.pending.clear();
  m.ResetChunks();
}

// During AddNew it only drops the new row. Otherwise it discards an edit in progress, deletes in
// the database and then marks the row. The row stays in the view until the next pruning, so the
// position holds, GetEditMode reports adEditDelete and MoveNext reaches the right neighbour.
void Recordset::Delete() {
  Impl& m = *m_impl;
  m.RequireOpen();
  if (m.edit == adEditAdd) {
    CancelUpdate();
    return;
  }
  if (!m.Updatable()) ThrowError(kNotUpdatable, "The record set cannot be updated");
  m.edit = adEditNone;
  detail::Row& row = m.Current();
  if (m.conn) {
    auto data = m.conn->Guard([&](detail::Engine& e) {
      std::vector<Value> args;
      CString where = m.Where(e, row.values, args);
      return e.Run("DELETE FROM " + detail::QuoteIdentifier(m.baseTable, e.GetDialect()) + " WHERE " + where, args);
    });
    if (data.affected != 1) {
      ComError error(Error{kRowNotFound, "The row to delete was changed or deleted by someone else", "Data", "", 0});
      m.conn->Record(error);
      throw error;
    }
  }
  row.deleted = true;
  // Without this count, neither this set nor its clones would notice the deletion when they prune.
  ++m.store->deletions;
}

EditModeEnum Recordset::GetEditMode() const {
  const Impl& m = *m_impl;
  if (!m.open) return adEditNone;
  if (m.edit == adEditNone && m.AtRow() && m.store->rows[m.view[static_cast<size_t>(m.pos)]].deleted)
    return adEditDelete;
  return m.edit;
}

void Recordset::PutFilter(const CString& criteria) {
  Impl& m = *m_impl;
  CString trimmed = criteria;
  trimmed.Trim();
  if (m.open) {
    m.FlushEdit(*this);
    CString previous = m.filter;
    m.filter = trimmed;
    try {
      m.BuildView();
    } catch (...) {
      // BuildView has already emptied the view when the criteria prove unreadable, so the old
      // filter is put back and the view rebuilt, with the position on the first row. The original
      // error then goes on to the caller.
      m.filter = previous;
      m.BuildView();
      throw;
    }
  } else {
    m.filter = trimmed;
  }
}
CString Recordset::GetFilter() const { return m_impl->filter; }

void Recordset::PutSort(const CString& sort) {
  Impl& m = *m_impl;
  CString trimmed = sort;
  trimmed.Trim();
  if (m.open) {
    m.FlushEdit(*this);
    detail::ParseSort(trimmed, m.store->columns);  // refuse an unknown column before changing anything
    m.sort = trimmed;
    m.BuildView();
  } else {
    m.sort = trimmed;
  }
}
CString Recordset::GetSort() const { return m_impl->sort; }

void Recordset::Find(const CString& criteria, LONG skip, SearchDirectionEnum direction) {
  Impl& m = *m_impl;
  m.RequireOpen();
  m.FlushEdit(*this);
  auto parsed = detail::Criteria::Parse(criteria, m.store->columns);
  m.Prune();
  LONG count = static_cast<LONG>(m.view.size());
  LONG step = direction == adSearchBackward ? -1 : 1;
  // A skip of 0 tests the current row first, while 1 starts with its neighbour in the search
  // direction. From position 2, a backward search with skip 1 begins at position 1.
  LONG i = m.pos + skip * step;
  for (; i >= 0 && i < count; i += step) {
    if (parsed->Matches(m.store->rows[m.view[static_cast<size_t>(i)]].values)) {
      m.pos = i;
      return;
    }
  }
  // With no match, a forward search ends at EOF and a backward one at BOF.
  m.pos = step > 0 ? count : -1;
}

void Recordset::PutIndex(const CString& index) {
  Impl& m = *m_impl;
  m.RequireOpen();
  m.FlushEdit(*this);
  if (index.IsEmpty()) {
    m.index.Empty();
    m.indexColumns.clear();
    m.BuildView();
    return;
  }
  if (!Supports(adIndex)) ThrowError(kNotUpdatable, "Indexes are offered on sets opened on a table");
  auto indexes = m.conn->Guard([&](detail::Engine& e) { return e.Indexes(m.baseTable); });
  for (auto& ix : indexes) {
    if (ix.name.CompareNoCase(index) != 0) continue;
    std::vector<int> cols;
    for (auto& name : ix.columns) {
      int c = m.ColumnIndex(name);
      // An index can serve only if the set has all its columns. The index in force is replaced
      // after this check, so a refusal leaves it as it was.
      if (c < 0) ThrowError(kItemNotFound, "Index column " + name + " is not in the record set");
      cols.push_back(c);
    }
    m.index = index;
    m.indexColumns = cols;
    m.BuildView();
    return;
  }
  ThrowError(kItemNotFound, "No index named " + index);
}
CString Recordset::GetIndex() const { return m_impl->index; }

// Fewer keys than index columns are allowed and compare only the leading ones, so every row
// sharing that prefix counts as equal. An index must have been chosen with PutIndex.
void Recordset::Seek(const std::vector<Value>& keys, SeekEnum option) {
  Impl& m = *m_impl;
  m.RequireOpen();
  if (m.index.IsEmpty()) ThrowError(kInvalidArgument, "Seek needs an index");
  if (keys.empty() || keys.size() > m.indexColumns.size()) ThrowError(kInvalidArgument, "Wrong number of key values");
  m.FlushEdit(*this);
  m.Prune();
  auto compare = [&](size_t row) {
    for (size_t k = 0; k < keys.size(); ++k) {
      int r = CompareValues(m.store->rows[row].values[static_cast<size_t>(m.indexColumns[k])], keys[k]);
      if (r != 0) return r;
    }
    return 0;
  };
  LONG count = static_cast<LONG>(m.view.size());
  // The view is in index order: the first row at or after the key, and the first row after it.
  LONG lower = 0, upper = 0;
  while (lower < count && compare(m.view[static_cast<size_t>(lower)]) < 0) ++lower;
  upper = lower;
  while (upper < count && compare(m.view[static_cast<size_t>(upper)]) == 0) ++upper;
  LONG found = count;
  // With index values 3, 5, 5, 8 and key 5, lower is 1 and upper is 3: FirstEQ gives 1, LastEQ 2,
  // AfterEQ 1, After 3, BeforeEQ 2 and Before 0. With key 6 both are 3, so the EQ options find
  // nothing. Nothing found means EOF, also for the options that look backwards.
  switch (option) {
    case adSeekFirstEQ: found = lower < upper ? lower : count; break;
    case adSeekLastEQ: found = lower < upper ? upper - 1 : count; break;
    case adSeekAfterEQ: found = lower; break;
    case adSeekAfter: found = upper; break;
    case adSeekBeforeEQ: found = upper > 0 ? upper - 1 : count; break;
    case adSeekBefore: found = lower > 0 ? lower - 1 : count; break;
    default: ThrowError(kInvalidArgument, "Unknown seek option");
  }
  m.pos = found;
}

// ---- fields ----

CString Field::GetName() const { return m_set->m_impl->store->columns[static_cast<size_t>(m_index)].name; }
int Field::GetType() const { return m_set->m_impl->store->columns[static_cast<size_t>(m_index)].type; }
LONG Field::GetDefinedSize() const {
  return m_set->m_impl->store->columns[static_cast<size_t>(m_index)].definedSize;
}
LONG Field::GetActualSize() const {
  auto& m = *m_set->m_impl;
  m.RequireOpen();
  // Measured in place: a long value is not copied to learn its size.
  const size_t i = static_cast<size_t>(m_index);
  return (m.edit != adEditNone ? m.pending[i] : m.Current().values[i]).ActualSize();
}

Value Field::GetValue() const {
  auto& m = *m_set->m_impl;
  m.RequireOpen();
  // During an edit the field shows the unsaved value. In a row being added, an unassigned column
  // therefore reads as Empty.
  if (m.edit != adEditNone) return m.pending[static_cast<size_t>(m_index)];
  return m.Current().values[static_cast<size_t>(m_index)];
}

void Field::PutValue(const Value& value) {
  auto& m = *m_set->m_impl;
  m.RequireOpen();
  m.BeginEdit();
  m.pending[static_cast<size_t>(m_index)] = value.IsEmpty() ? Value::MakeNull() : value;
  m.changed[static_cast<size_t>(m_index)] = true;
}

// Returns the next piece of a long value, continuing where the last call for this column stopped.
// A value of 10 bytes read with length 4 gives 4, 4, 2 and then 0 bytes. A value that is neither
// binary nor text gives an empty result.
std::vector<BYTE> Field::GetChunk(LONG length) {
  auto& m = *m_set->m_impl;
  m.RequireOpen();
  // The value in place: copying a long value for every chunk would make reading it quadratic.
  const Value& value =
      m.edit != adEditNone ? m.pending[static_cast<size_t>(m_index)] : m.Current().values[static_cast<size_t>(m_index)];
  // A row being added has no place in the view yet.
  size_t row = m.AtRow() && m.edit != adEditAdd ? m.view[static_cast<size_t>(m.pos)] : static_cast<size_t>(-2);
  // Being on another row than at the last read restarts all columns. Each column has its own
  // offset, so reads of two long columns can alternate.
  if (m.chunkRow != row) {
    m.ResetChunks();
    m.chunkRow = row;
  }
  size_t& offset = m.chunkOffset[static_cast<size_t>(m_index)];
  std::vector<BYTE> bytes;
  if (value.GetKind() == Value::Binary) {
    const auto& all = value.AsBytes();
    size_t n = std::min(all.size() - std::min(offset, all.size()), static_cast<size_t>(std::max<LONG>(length, 0)));
    bytes.assign(all.begin() + static_cast<std::ptrdiff_t>(offset),
                 all.begin() + static_cast<std::ptrdiff_t>(offset + n));
    offset += n;
  } else if (value.GetKind() == Value::Text) {
    CString text = value.AsText();
    const std::string& all = text.str();
    // Text is cut by bytes, not characters, so a piece can end inside a multi-byte character; join
    // the pieces before decoding them.
    size_t n = std::min(all.size() - std::min(offset, all.size()), static_cast<size_t>(std::max<LONG>(length, 0)));
    bytes.assign(all.begin() + static_cast<std::ptrdiff_t>(offset),
                 all.begin() + static_cast<std::ptrdiff_t>(offset + n));
    offset += n;
  }
  return bytes;
}

// The first chunk of an edit replaces the old value and later ones extend it: over an old value X,
// chunks AB and CD give AB and then ABCD. The result is binary whatever kind the field held
// before.
void Field::AppendChunk(const std::vector<BYTE>& bytes) {
  auto& m = *m_set->m_impl;
  m.RequireOpen();
  m.BeginEdit();
  size_t i = static_cast<size_t>(m_index);
  if (m.chunkAppended.size() != m.pending.size()) m.chunkAppended.assign(m.pending.size(), false);
  // Appended in place, so that writing a long value in chunks does not copy it for every chunk.
  if (m.chunkAppended[i] && m.pending[i].GetKind() == Value::Binary)
    m.pending[i].AppendBytes(bytes);
  else
    m.pending[i] = Value(bytes);
  m.changed[i] = true;
  m.chunkAppended[i] = true;
}

}  // namespace Ado
