// Schema queries and changes on a connection: tables, columns (type, nullability, default, auto-increment),
// indexes; creating tables and indexes and adding columns. Names are quoted in the generated statements and
// defaults are checked to be literals, so no caller text becomes SQL. On PostgreSQL names come back in lower
// case (the server folds unquoted names and the catalogue writes them unquoted).
#pragma once

#include <vector>

#include "platform/data/connection.h"

namespace Ado {

struct ColumnInfo {
  CString name;
  int type = adVarWChar;    // DataTypeEnum
  LONG definedSize = 0;     // characters for texts (0: 255); ignored for other types
  bool nullable = true;
  // Numbered by the engine. SQLite numbers only a table's whole key; PostgreSQL also a column added later.
  bool autoIncrement = false;
  // A literal: a number, a text in apostrophes (inner ones doubled), NULL or GETDATE(). Empty: none.
  CString defaultValue;
  // A text of fixed length (padded by the engine that pads).
  bool fixedLength = false;
};

struct IndexInfo {
  CString name;
  std::vector<CString> columns;
  bool unique = false;
  bool primaryKey = false;
  // Neither engine orders a table by an index; the flag is kept with the index and reported back.
  bool clustered = false;
};

class Catalog {
 public:
  explicit Catalog(const Connection& connection) : m_connection(connection) {}

  std::vector<CString> GetTables() const;
  bool HasTable(const CString& table) const;
  std::vector<ColumnInfo> GetColumns(const CString& table) const;
  std::vector<IndexInfo> GetIndexes(const CString& table) const;

  // primaryKey names the key columns (none: no key). An auto-increment column must be the whole key.
  void CreateTable(const CString& table, const std::vector<ColumnInfo>& columns,
                   const std::vector<CString>& primaryKey);
  void CreateIndex(const CString& table, const IndexInfo& index);
  void AddColumn(const CString& table, const ColumnInfo& column);

 private:
  Connection m_connection;
};

}  // namespace Ado
