// The rows of a record set as fetched (shared by a set and its clones), and this layer's file format for a
// saved set. The file is little-endian:
//   "QMRSET01"                          8 bytes
//   column count                        u32
//   per column: name (u32 length, bytes), type (i32), defined size (i32), flags (u8: 1 nullable,
//               2 primary key, 4 auto-increment)
//   row count                           u32
//   per row, per column: kind (u8, Value::Kind) and for Bool/Int an i64, for Double 8 bytes,
//               for Text/Binary a u32 length and the bytes; nothing for Empty and Null.
// Texts are Windows-1252, as in memory.
#pragma once

#include <vector>

#include "platform/data/engine.h"

namespace Ado::detail {

struct Row {
  std::vector<Value> values;
  bool deleted = false;
};

struct RowStore {
  std::vector<ColumnMeta> columns;
  std::vector<Row> rows;
  // Rows marked deleted so far: a view that saw this many has none of them left to take out.
  size_t deletions = 0;
};

// Deleted rows are not written. Throws ComError (kEFail) when the file cannot be written.
void WriteRowFile(const CString& path, const RowStore& store);
// Throws ComError (kEFail) when the file cannot be read or is not a saved set; the text names the offset.
ResultData ReadRowFile(const CString& path);

}  // namespace Ado::detail
